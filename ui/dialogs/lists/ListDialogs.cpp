// The runners of the list dialogs, filled at start-up.
#include "ui/dialogs/lists/ListDialogs.h"

#include <filesystem>
#include <memory>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "operations/ListOperations.h"
#include "operations/Pictures.h"
#include "core/graphics/Graphics.h"
#include "core/ui/Scaling.h"
#include "ui/framework/controls/Control.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/lists/ListForm.h"
#include "ui/dialogs/lists/ListGallery.h"
#include "ui/dialogs/lists/ListPreviewDrawing.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/ToolbarManager.h"

namespace {

// Links the list dialog, the bullet pickers and the toolbar's list gallery to the commands.
// InstallListDialogs stores the functions in shared tables of runners, hooks and drop-down
// sources, through which other code calls them. The two dialog runners hand ShowListDialog a list
// pointer and read the outcome from what comes back: null for no list, the marker of several
// lists, or a list with the edited levels. The pickers change the given level in place and leave
// it alone when nothing is chosen. A gallery entry takes effect by becoming its kind's default
// before a command is executed.
constexpr std::int32_t noLevel = -1;

// The List command and the Lists page: the list dialog on a copy.
bool listDialog(TAutoList& List, std::int32_t& Level, TDoc& Doc, const std::string& Title, bool& WholeList,
                std::int32_t Mode) {
  // Mode 0 asks for the gallery, the no-list item and the choice of what to apply to; another
  // value is passed on as the dialog flags themselves.
  const std::int32_t flags = Mode == 0 ? ldShowGallery | ldNoListItem | ldShowApplyTo : Mode;
  List.Doc = &Doc;
  TAutoList* given = &List;
  TGenerateListPreviewOptions options;
  if (Mode == 0) {
    const std::int32_t id = Doc.CurrentParFormat.List;
    TAutoList* current = id == FormatUnset || id == 0 ? nullptr : Doc.Refs.GetAs<TAutoList>(id);
    options.List = current;
    // The paragraph format decides what the dialog opens with: an unset list number means several
    // lists, 0 or a number without a list means none, and otherwise the caller's List is edited
    // while the document's own list goes along in the options.
    given = id == FormatUnset ? MixedListMarker() : current ? &List : nullptr;
  }
  std::int32_t level = Level < 0 || Level >= ListLevelCount ? 0 : Level;
  std::int32_t applyTo = 0;
  TAutoList* result = given;
  if (!ShowListDialog(result, level, Doc, flags, &options, &applyTo, Title) || IsMixedList(result)) return false;
  if (!result) {
    // Null is a real answer, the no-list choice: the caller gets true with Level -1 and the levels
    // of List as they were.
    Level = noLevel;
    return true;
  }
  // The dialog releases its working list to the caller, so it is freed here once its levels are
  // copied into List; the test keeps List itself from being deleted.
  std::unique_ptr<TAutoList> owned(result != &List ? result : nullptr);
  if (result != &List) List.AssignLevels(*result);
  List.Doc = &Doc;
  Level = level;
  WholeList = applyTo == 1;
  return true;
}

// The list format of a style: the gallery with its "no list" item.
bool styleListDialog(TDoc& Doc, const std::string& Caption, std::int32_t FirstLevel, TAutoList*& List,
                     std::int32_t& Level, TStyle* Style, std::int32_t StyleIndex) {
  TGenerateListPreviewOptions options;
  options.List = List;
  options.Style = Style;
  options.StyleIndex = StyleIndex;
  TAutoList* result = List;
  std::int32_t level = FirstLevel;
  if (!ShowListDialog(result, level, Doc, ldShowGallery | ldNoListItem, &options, nullptr, Caption)) return false;
  // The list itself goes to the caller here: a new one to take over, a list that another style
  // already uses, or null.
  if (result) result->Doc = &Doc;
  List = result;
  Level = level;
  return true;
}

std::string levelFontName(const TListLevel& Level) {
  const TFontManager& fonts = *GetFontManager();
  const std::int32_t n = Level.LabelCharFormat.Font;
  if (n == FormatUnset || n < 0 || n >= fonts.Fonts.Count) return "Arial";
  return fonts.Fonts.Get<TRegFont>(n)->Name;
}

// The command manager's flag that the list gallery commands read: the
// command comes from a toolbar gallery and applies its entry.
constexpr std::uint32_t fromToolbarGallery = 0x200;
constexpr std::int32_t galleryColumns = 4;

// The toolbar's gallery drop-down of a kind: each entry drawn as its list,
// four to a row; a click makes the entry its kind's default and applies it.
void fillListGallery(std::int32_t Kind, TMenuItem* Root) {
  const std::vector<TAutoList*>& group = ListGalleryGroup(Kind);
  for (std::size_t i = 0; i < group.size(); ++i) {
    auto* item = new TMenuItem(Root->Owner ? Root->Owner : Root);
    item->Tag = static_cast<std::intptr_t>(i);
    if (i > 0 && i % galleryColumns == 0) item->Break = mbBreak;
    item->OnMeasureItem = [](TObject*, TCanvas*, std::int32_t& Height, std::int32_t& Width) {
      Width = ScaleUI(90);
      Height = ScaleUI(110);
    };
    item->OnDrawItem = [Kind](TObject* Sender, TCanvas* Canvas, RECT R, bool Selected) {
      // The group is looked up again at each drawing and the index checked, because the gallery
      // can lose entries after the menu was filled.
      const auto& entries = ListGalleryGroup(Kind);
      const auto index = static_cast<std::size_t>(static_cast<TMenuItem*>(Sender)->Tag);
      if (index >= entries.size()) return;
      const TAutoList* list = entries[index];
      DrawListPreview(list, NoPreviewLevel, ListGalleryDoc(), *Canvas, RECT{R.left + 3, R.top + 3, R.right - 3, R.bottom - 3},
                      AutoPreviewRows, IsDefaultGalleryList(*list) ? lpDefaultMark : 0, nullptr, nullptr, 0xFFFFFF);
      Canvas->Brush->WriteStyle(bsSolid);
      Canvas->Brush->WriteColor(Selected ? clHighlight : clWindow);
      Canvas->FrameRect(RECT{R.left + 1, R.top + 1, R.right - 1, R.bottom - 1});
      Canvas->FrameRect(RECT{R.left + 2, R.top + 2, R.right - 2, R.bottom - 2});
    };
    item->OnClick = [Kind](TObject* Sender) {
      const auto index = static_cast<std::int32_t>(static_cast<TMenuItem*>(Sender)->Tag);
      if (index >= static_cast<std::int32_t>(ListGalleryGroup(Kind).size())) return;
      DefaultGalleryIndex(Kind) = index;
      TCommandManager& commands = CommandManager();
      commands.SetFlags(fromToolbarGallery, true);
      try {
        // Kinds 0, 1 and 2 give commands 9320, 9321 and 9322. The flag must be lowered on an
        // exception too, or later gallery commands would be taken as coming from the toolbar.
        commands.Execute(9320 + Kind);
      } catch (...) {
        commands.SetFlags(fromToolbarGallery, false);
        throw;
      }
      commands.SetFlags(fromToolbarGallery, false);
    };
    Root->Add(item);
  }
}

}  // namespace

bool ChooseBulletSymbol(TListLevel& Level) {
  std::string font = levelFontName(Level);
  std::int32_t code = 32;
  if (!Level.LevelText.empty()) {
    const char16_t c = Level.LevelText[0];
    if (c >= 0xD800 && c <= 0xDBFF && Level.LevelText.size() > 1) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((c - 0xD800) << 10) + (Level.LevelText[1] - 0xDC00);
    } else {
      code = c;
    }
  }
  const std::int32_t chosen = ChooseSymbol(font, code, nullptr, 1);
  if (chosen <= 0) return false;
  if (chosen > 0xFFFF) {
    const std::int32_t v = chosen - 0x10000;
    Level.LevelText = {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
  } else {
    Level.LevelText = std::u16string(1, static_cast<char16_t>(chosen));
  }
  TFontManager& fonts = *GetFontManager();
  std::int32_t number = fonts.IndexOfFont(font);
  if (number < 0) number = fonts.FindOrAddFont(font, 1, false);
  Level.LabelCharFormat.Font = number;
  // A picture number other than 0 makes the list dialog treat the bullet as a picture, so a symbol
  // has to clear it.
  Level.PictureBullet = 0;
  if (!IsBulletNumberStyle(Level.NumberStyle)) Level.NumberStyle = nsFirstBullet;
  return true;
}

bool ChooseBulletPicture(TListLevel& Level, TDoc& Doc) {
  std::string& last = Options.Internal.LastBulPic;
  std::error_code error;
  std::string folder;
  // The overload with an error code does not throw, so a path that cannot be checked falls back to
  // the gallery's bullet folder.
  if (!last.empty() && std::filesystem::exists(last, error)) {
    folder = std::filesystem::path(last).parent_path().string();
  } else {
    folder = ListGalleryBulletFolder();
  }
  std::vector<std::string> files;
  if (!RunOpenPictureDialog(folder, files) || files.empty()) return false;
  // last refers to the stored option, so the file is remembered even when it then fails to load as
  // a picture.
  last = files.front();
  TDocObject* picture = LoadPictureFile(Doc, last, pkDetect, 0);
  if (!picture) return false;
  Level.PictureBullet = Doc.Refs.IdOf(picture);
  if (!IsBulletNumberStyle(Level.NumberStyle)) Level.NumberStyle = nsFirstBullet;
  return true;
}

void InstallListDialogs() {
  InstallListGallery();
  TCommandRunners& r = CommandRunners();
  r.ListDialog = listDialog;
  r.ChooseBulletSymbol = ChooseBulletSymbol;
  r.ChooseBulletPicture = ChooseBulletPicture;
  r.EditStyleListFormat = [](TDoc& Doc, std::int32_t Style) {
    EditStyleListFormat(Doc, Style);
    return true;
  };
  ListDialogHooks().ShowListDialog = styleListDialog;
  ToolbarDropDownSources().FillListGallery = fillListGallery;
}
