// The toolbar manager: drop-down menus, galleries, the colour drop-down and
// the combo-box handlers.
#include "ui/shell/ToolbarManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/containers/StringList.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/DrawingUtils.h"
#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/DateTimeFormats.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "operations/Typing.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/MenuHandlers.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ToolbarComboBoxes.h"
#include "ui/shell/ToolbarComboLists.h"
#include "ui/shell/ToolbarComboPreview.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"

namespace {

// Fills the pop-up menus behind toolbar buttons at the moment they open, shows the colour palette
// and carries out what is chosen in the toolbar's combo boxes. DropDownPopup takes the command id
// from the button's Tag and passes control to the builder for that id; the items it makes run
// commands through CommandManager when clicked. Data and actions from elsewhere come through the
// functions in ToolbarDropDownSources, which are tested before use, so a menu can open without
// them. CreateToolbarManager makes the one instance held here, and CreateMenus must run before a
// menu can open.
TToolbarManager* manager = nullptr;

constexpr std::int32_t DropSound = 400;
// The first two are used as item tags, so itemClick can serve those items; cmInsertClip is
// executed directly by a quick table's click.
constexpr TCommandId cmClearClipboardHistory = 355, cmEditQuickTables = 5260, cmInsertClip = 5200;
// A date or time item's tag is this base plus the format's number, so format 3 has tag 4263.
constexpr TCommandId cmDateFormatBase = 4260;
constexpr std::uint32_t cmfFromGallery = 0x200;

// Buttons whose menu is loaded from a resource by name. Null means there is none, and buildGeneral
// then leaves the menu empty for DropDownPopup to fill with a placeholder.
const char* resourceMenuOf(TCommandId Id) {
  switch (Id) {
    case 100: return "NEW";
    case 120: return "OPEN";
    case 200: return "SAVEDOCAS";
    case 300: return "EMAIL";
    case 640: return "SETTINGS";
    case 850: return "AUTOCORRECT";
    case 1260: return "FAVORITES";
    case 3485: return "CLIPPYBANKCOLLECTSDATA";
    case 3580: return "SYMBOL";
    case 3740: return "SELECT";
    case 4040: return "CASE";
    case 9235: return "SPACEBEFOREAFTER";
    case 15049: return "REDUCEPICTUREQUALITY";
    case 15640: return "SECTBREAK";
    case 15670: return "INSSECTBREAK";
    case 15810: return "FMTPALEDIT";
    case 15940: return "INSERTTABLEITEM";
    case 15950: return "TABLESELECT";
    case 16170: return "CELLALIGN";
    case 100000: return "HELP";
    case 101120: return "WEB";
    default: return nullptr;
  }
}

// These ids open the colour palette in place of a menu.
bool isColorId(TCommandId Id) { return Id == 704 || Id == 705 || Id == 12150 || Id == 16180; }

// The item belongs to the root's owner, or to the root when it has none. It is not yet in the
// menu: the caller adds or inserts it, and so decides its place.
TMenuItem* newItem(TMenuItem* Root, const std::string& Caption, std::int32_t Tag) {
  auto* item = new TMenuItem(Root->Owner ? Root->Owner : Root);
  item->Caption = Caption;
  item->Tag = Tag;
  return item;
}

// A caption of "-" is what makes an item a separator.
void addSeparator(TMenuItem* Root) { Root->Add(newItem(Root, "-", 0)); }

// Delete only takes the item out of the list, so it must be freed as well. Working from the end
// keeps the remaining positions unchanged.
void clear(TMenuItem* Root) {
  while (Root->GetCount() > 0) {
    TMenuItem* item = Root->GetItem(Root->GetCount() - 1);
    Root->Delete(Root->GetCount() - 1);
    item->Free();
  }
}

void warn(const std::string& Text) { ShowWarning(Text); }

// The limits are passed as text so that they can carry a unit, as in "10%" and "500%".
void rangeWarning(const std::string& Low, const std::string& High) {
  warn("The number must be between " + Low + " and " + High + ".");
}

TColor schemeColor(int Index) { return static_cast<TColor>(Options.Colors.Scheme.GetColor(Index)); }

// Answers 0 while the state hook is not installed, which matches none of the tools tested for in
// this code.
std::int32_t currentMouseTool() {
  return CommandHooks().State ? CommandHooks().State(TShellState::MouseTool) : 0;
}
bool brushActive() { return currentMouseTool() == 2; }

// The current character format: the Format Brush's while it is the tool,
// else the target document's.
const TCharFormat* currentCharFormat() {
  // When the brush has no format to offer, the document's is used instead.
  if (brushActive() && CommandHooks().BrushCharFormat)
    if (const TCharFormat* f = CommandHooks().BrushCharFormat()) return f;
  TDoc* doc = CommandManager().GetTargetDoc();
  if (!doc) return nullptr;
  // The format is brought up to date before its address is returned. The pointer leads into the
  // document, so use it at once and do not keep it.
  UpdateCurrentFormat(*doc);
  return &doc->CurrentCharFormat;
}

// For commands that need a number only; those that take a mode, text or target fill their own
// TCommandParam.
void runWithParam(TCommandId Id, std::int32_t Value) {
  TCommandParam p;
  p.Value = Value;
  CommandManager().ExecuteWithParam(Id, &p);
}

// Shared click handler for items whose Tag is a command id.
void itemClick(TObject* Sender) { MenuItemClick(CommandManager(), Sender); }

// The work area's bottom and the screen's width.
RECT workArea() {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT w{};
  // The whole screen stands in when the call fails or reports an area without height, so the menu
  // layout has room to work with.
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &w, 0) && w.bottom > w.top) r = w;
  return r;
}

// Keeps a recent list's markers filled when a menu made from a resource holds them.
void fillDynamicList(TMenuItem* Root, std::uint32_t Bit,
                     void (*Update)(TCommandManager&, TMenuItem*, TComponent*)) {
  TCommandManager& c = CommandManager();
  // The flag is raised just for this update and then put back, so filling this menu does not
  // change whether the flag was pending for other menus.
  const bool was = c.HasFlag(Bit);
  c.SetFlags(Bit, true);
  Update(c, Root, Root->Owner);
  c.SetFlags(Bit, was);
}

}  // namespace

// One shared set of functions for the whole program, created empty at first use. Whoever owns the
// feature fills in its entry.
TToolbarDropDownSources& ToolbarDropDownSources() {
  static TToolbarDropDownSources sources;
  return sources;
}

// Buttons that open a menu without being split buttons. MenuFor accepts both kinds.
bool IsMenuButtonId(TCommandId Id) {
  for (TCommandId m : {4040, 9235, 12150, 15049, 15640, 15670, 15810, 15940, 15950, 16170, 16180})
    if (m == Id) return true;
  return false;
}

TToolbarManager::TToolbarManager() = default;

TToolbarManager::~TToolbarManager() {
  // The palette is created without an owner, so it is freed here. The menus belong to the owner
  // given to CreateMenus and are left to it.
  if (ColorDropDown) ColorDropDown->Free();
}

void TToolbarManager::CreateMenus(TComponent* Owner) {
  // All six menus share one handler, which finds out from the button what to build. It holds a
  // pointer to this manager, so no menu may pop up after the manager is deleted.
  for (TPopupMenu** m : {&GeneralMenu, &FormatBrushMenu, &ColumnsMenu, &QuickTablesMenu, &UnderlineMenu, &LanguageMenu}) {
    *m = new TPopupMenu(Owner);
    (*m)->OnPopup = [this](TObject* Sender) { DropDownPopup(static_cast<TPopupMenu*>(Sender)); };
  }
}

// Null means the button has no drop-down. The colour ids 12150 and 16180 get GeneralMenu as well:
// its pop-up event is what opens the palette for them.
TPopupMenu* TToolbarManager::MenuFor(TCommandId Id) const {
  switch (Id) {
    case 702: return FormatBrushMenu;
    case 12160: return UnderlineMenu;
    case 12440: return LanguageMenu;
    case 15600: return ColumnsMenu;
    case 15900: return QuickTablesMenu;
    default: break;
  }
  if (IsSplitButtonId(Id) || IsMenuButtonId(Id)) return GeneralMenu;
  return nullptr;
}

const TToolbarSettings& TToolbarManager::GetCurrentSettings() const { return CurrentToolbarSettings(); }

// Runs just before a menu shows, so its contents reflect the document, files and settings of that
// moment.
void TToolbarManager::DropDownPopup(TPopupMenu* Menu) {
  TControl* button = Menu->PopupComponent;
  // The sound belongs to toolbar buttons; a menu opened from another control stays silent.
  if (dynamic_cast<TCommandBarButton*>(button)) GetMessageBoxHost().PlaySoundEvent(DropSound);
  // Kept in a field because the palette code reads it later, when a colour is chosen. Without a
  // button it is 0, for which no menu is known.
  CurrentDropDownId = button ? static_cast<TCommandId>(button->Tag) : 0;
  const TCommandId id = CurrentDropDownId;
  // GeneralMenu is emptied whichever menu opens: buildLanguages loads through it, and for a colour
  // id it has to stay empty.
  if (GeneralMenu) clear(GeneralMenu->Items);
  switch (id) {
    case 702: buildFormatBrush(); return;
    case 12160: buildUnderline(); return;
    case 12440: buildLanguages(); return;
    case 15600: buildColumns(); return;
    case 15900: buildQuickTables(); return;
    default: break;
  }
  // The palette opens and closes inside this call, before the event returns, and no items are
  // added to the menu.
  if (isColorId(id)) {
    openColorDropDown(button);
    return;
  }
  buildGeneral(id);
  // An empty menu gets one disabled line, so that the user sees why there is nothing to choose.
  // For 3620 this is reached when no files are remembered.
  if (GeneralMenu && GeneralMenu->Items->GetCount() == 0) {
    TMenuItem* empty = newItem(GeneralMenu->Items, id == 3620 ? "(No history)" : "(Empty)", 0);
    empty->Enabled = false;
    GeneralMenu->Items->Add(empty);
  }
}

// The resource's items have to exist before PrepareMenu and UpdateMenu can work on them. Items
// that a caller adds afterwards do not pass through either.
void TToolbarManager::loadResourceMenu(TMenuItem* Root, const std::string& Name) {
  LoadMenuFromResource(Root, Name, Root->Owner);
  PrepareMenu(CommandManager(), Root);
  UpdateMenu(CommandManager(), Root, true);
}

// Ids with computed contents go to their own builder, the rest to a menu resource. Returning
// without adding items is allowed: DropDownPopup then shows its placeholder.
void TToolbarManager::buildGeneral(TCommandId Id) {
  if (!GeneralMenu) return;
  TMenuItem* root = GeneralMenu->Items;
  switch (Id) {
    case 3360: buildPaste(); return;
    case 3600: buildFileHistory(true); return;
    case 3620: buildFileHistory(false); return;
    case 3540: buildDateTime(true); return;
    case 3560: buildDateTime(false); return;
    case 3960: buildLayoutPairs(); return;
    // The list galleries come from the list dialogs; without them the
    // gallery shows as empty.
    case 9320:
    case 9321:
    case 9322:
      // The gallery number is the distance from 9320, so 9321 asks for gallery 1.
      if (ToolbarDropDownSources().FillListGallery) ToolbarDropDownSources().FillListGallery(Id - 9320, root);
      return;
    default: break;
  }
  const char* name = resourceMenuOf(Id);
  if (!name) return;
  LoadMenuFromResource(root, name, root->Owner);
  PrepareMenu(CommandManager(), root);
  // The list is filled after loading, because its place is marked by an item from the resource,
  // and before UpdateMenu below, so that the new items are updated too.
  if (Id == 120) fillDynamicList(root, cmfRecentChanged, UpdateRecentMenu);
  if (Id == 1260) {
    fillDynamicList(root, cmfFavoritesChanged, UpdateFavoritesMenu);
    RemoveExtraSeparators(root);
  }
  // This menu is a set of pictures. An item's image is the strip cell of its command, which is
  // also its place in the menus' image list, and every item has the same fixed size.
  if (Id == 16170)
    for (std::int32_t i = 0; i < root->GetCount(); ++i) {
      TMenuItem* item = root->GetItem(i);
      item->ImageIndex = GetCommandImageIndex(static_cast<TCommandId>(item->Tag));
      item->OnMeasureItem = [](TObject*, TCanvas*, std::int32_t& Height, std::int32_t& Width) {
        Width = ScaleUI(23);
        Height = ScaleUI(33);
      };
    }
  UpdateMenu(CommandManager(), root, true);
}

// Standard paste choices come first, then the clipboard history with a command to clear it.
// Without history the menu ends after the standard part, with no separator left hanging.
void TToolbarManager::buildPaste() {
  TMenuItem* root = GeneralMenu->Items;
  loadResourceMenu(root, "PASTEOPTIONS");
  const auto& src = ToolbarDropDownSources();
  const std::vector<std::u16string> history = src.ClipboardHistory ? src.ClipboardHistory() : std::vector<std::u16string>{};
  if (history.empty()) return;
  addSeparator(root);
  for (std::size_t i = 0; i < history.size(); ++i) {
    // The tag is the entry's position in the history and is what the click hands back. The text
    // goes in WideCaption because history entries are UTF-16.
    TMenuItem* item = newItem(root, "", static_cast<std::int32_t>(i));
    item->WideCaption = history[i];
    item->OnClick = [](TObject* Sender) {
      if (ToolbarDropDownSources().PasteHistoryEntry)
        ToolbarDropDownSources().PasteHistoryEntry(static_cast<TMenuItem*>(Sender)->Tag);
    };
    root->Add(item);
  }
  addSeparator(root);
  TMenuItem* clearItem = newItem(root, "Cl&ear Clipboard History", cmClearClipboardHistory);
  clearItem->OnClick = itemClick;
  root->Add(clearItem);
}

// Recent files are placed above the items from the resource. Pictures selects both the file list
// and the action of a click.
void TToolbarManager::buildFileHistory(bool Pictures) {
  TMenuItem* root = GeneralMenu->Items;
  TDocDispatcher* d = GetDocDispatcher();
  std::vector<std::string> files;
  if (d) {
    // The names are copied into a vector, so the rest of the method does not depend on the
    // dispatcher or its list.
    const TStringList& list =
        d->RecentLists[Pictures ? TDocDispatcher::InsertPictureFiles : TDocDispatcher::InsertDocFiles].Items;
    for (std::int32_t i = 0; i < list.GetCount(); ++i) files.push_back(list.Get(i));
  }
  // The picture menu is still useful without recent files, since its resource items remain. The
  // other is left empty so that it shows "(No history)".
  if (!Pictures && files.empty()) return;
  loadResourceMenu(root, Pictures ? "INSPIC" : "INSFILE");
  const auto& src = ToolbarDropDownSources();
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string caption = src.ShortenPath ? src.ShortenPath(files[i]) : files[i];
    std::string doubled;
    for (char c : caption) {
      doubled += c;
      // A single ampersand in a caption marks the shortcut letter, so it is doubled to show as
      // itself: "R&D" becomes "R&&D".
      if (c == '&') doubled += '&';
    }
    // A caption that is just "-" would turn into a separator; the added space prevents that.
    if (doubled == "-") doubled = "- ";
    TMenuItem* item = newItem(root, doubled, static_cast<std::int32_t>(i));
    // The click gets its own copy of the full path, as the vector is gone by then and the caption
    // may be shortened.
    const std::string file = files[i];
    item->OnClick = [file, Pictures](TObject*) {
      const auto& s = ToolbarDropDownSources();
      if (Pictures && s.InsertPicture) s.InsertPicture(file);
      if (!Pictures && s.InsertFile) s.InsertFile(file);
    };
    // Inserting at i keeps the files in list order and pushes the resource items down.
    root->Insert(static_cast<std::int32_t>(i), item);
  }
}

// Lists the formats of one language, each shown as the present date or time written in it. Dates
// asks for format kind 1, times for kind 2.
void TToolbarManager::buildDateTime(bool Dates) {
  TMenuItem* root = GeneralMenu->Items;
  TDoc* doc = GetActiveDoc();
  // 1033 is used when there is no document or the caret's language is not a positive number.
  std::int32_t lang = 1033;
  if (doc) {
    UpdateCurrentFormat(*doc);
    // The formats of the language a chosen item is inserted in.
    if (const std::int32_t caret = GetCaretLanguage(*doc); caret > 0) lang = caret;
  }
  TLangDateTimeFormatInfo* info = Options.DateTime.GetLangInfo(lang);
  if (!info) return;
  const std::unique_ptr<TStringList> formats = info->GetFormats(Dates ? 1 : 2, true);
  // The time is read once, so all the samples show the same moment.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::int32_t count = formats->GetCount();
  for (std::int32_t j = 0; j < count; ++j) {
    // The object slot holds a number, not an address: the format's own index. That number, and not
    // the position j, goes into the tag and is compared with the default.
    const auto index = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(formats->GetObject(j)));
    TMenuItem* item = newItem(root, "", cmDateFormatBase + index);
    item->WideCaption = FormatDateTimeForLanguage(formats->Get(j), lang, now);
    item->Default = index == (Dates ? info->DefDateFmt : info->DefTimeFmt);
    item->OnClick = itemClick;
    // Dates are split into two columns. With nine formats the second starts at j = 4, giving four
    // and five; a single format gets no break because j is then 0.
    if (Dates && j == count / 2 && j > 0) item->Break = mbBarBreak;
    root->Add(item);
  }
}

// The names and the active index come from the hook when it is installed, otherwise from the
// layout manager. LayoutPairItems turns them into items with their captions, tags and breaks.
void TToolbarManager::buildLayoutPairs() {
  TMenuItem* root = GeneralMenu->Items;
  std::vector<std::string> names;
  std::int32_t active = 0;
  if (ToolbarDropDownSources().KeyboardLayouts) {
    names = ToolbarDropDownSources().KeyboardLayouts(active);
  } else if (TLayoutManager* layouts = GetLayoutManager()) {
    // The layouts are loaded first, as the count and the names are read from the result.
    layouts->LoadLayouts();
    for (std::int32_t i = 0; i < layouts->Layouts.Count; ++i) names.push_back(layouts->GetLayout(i)->LanguageName);
    active = layouts->ActiveIndex;
  }
  for (const TLayoutPairItem& pair : LayoutPairItems(names, active)) {
    if (pair.SeparatorBefore) addSeparator(root);
    TMenuItem* item = newItem(root, pair.Caption, pair.Tag);
    item->Default = pair.Default;
    if (pair.StartsColumn) item->Break = mbBarBreak;
    item->OnClick = [](TObject* Sender) {
      // The tag packs two numbers below 256 as first * 256 + second: 515 gives Value 2 and Target
      // 3.
      const std::int32_t tag = static_cast<TMenuItem*>(Sender)->Tag;
      TCommandParam p;
      p.Mode = 2;
      p.Value = tag / 256;
      p.Target = tag % 256;
      CommandManager().ExecuteWithParam(204000, &p);
    };
    root->Add(item);
  }
}

void TToolbarManager::buildFormatBrush() {
  // The Format Palette belongs to the formatting dialogs, which add its items.
  TMenuItem* root = FormatBrushMenu->Items;
  // Unlike GeneralMenu, this menu is not emptied by DropDownPopup, so the items of the last
  // opening are removed here.
  clear(root);
  PrepareMenu(CommandManager(), root);
  if (ToolbarDropDownSources().FillFormatBrush) ToolbarDropDownSources().FillFormatBrush(root);
  if (root->GetCount() == 0) {
    TMenuItem* empty = newItem(root, "(Empty)", 0);
    empty->Enabled = false;
    root->Add(empty);
    // The placeholder stands alone, so there are no columns to arrange and no commands to update.
    return;
  }
  // 28 is the item height before scaling, from which the number of rows per column is worked out.
  // It has to fit the height the added items really have.
  arrangeColumns(root, FormatBrushMenu->PopupComponent, 28);
  UpdateMenu(CommandManager(), root, true);
}

// Each item draws its own line sample, and the kind of the current format is checked. The format
// comes from the Format Brush when that is the active tool.
void TToolbarManager::buildUnderline() {
  TMenuItem* root = UnderlineMenu->Items;
  clear(root);
  const TCharFormat* f = currentCharFormat();
  const std::int32_t current = f ? f->Underline : FormatUnset;
  // The menu shows the kinds in this order. The number is also the item's tag and the value passed
  // to command 212400, so reordering is harmless but renumbering is not.
  for (std::int32_t kind : {0, 2, 1, 3, 6, 4, 20, 7, 23, 39, 55, 9, 25, 10, 26, 11, 27, 43}) {
    TMenuItem* item = newItem(root, " ", kind);
    item->Checked = kind == current;
    item->OnMeasureItem = [](TObject*, TCanvas* Canvas, std::int32_t& Height, std::int32_t& Width) {
      // One text line with three scaled pixels above and below: a line of 15 gives 21 at normal
      // scale. 13 replaces the line height when there is no canvas to measure with.
      Height = 2 * ScaleUI(3) + (Canvas ? Canvas->LineHeight() : 13);
      Width = ScaleUI(100);
    };
    // The kind is captured by value because drawing happens long after the loop has ended.
    item->OnDrawItem = [kind](TObject*, TCanvas* Canvas, RECT R, bool Selected) {
      Canvas->Brush->WriteColor(Selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_MENU));
      Canvas->FillRect(R);
      Canvas->Brush->WriteColor(Selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT));
      DrawUnderlineSample(Canvas, RECT{R.left + ScaleUI(6), R.top, R.right - ScaleUI(6), R.bottom}, kind, true);
    };
    item->OnClick = [](TObject* Sender) { runWithParam(212400, static_cast<TMenuItem*>(Sender)->Tag); };
    root->Add(item);
  }
}

void TToolbarManager::buildLanguages() {
  TMenuItem* root = LanguageMenu->Items;
  clear(root);
  TMenuItem* general = GeneralMenu->Items;
  // GeneralMenu serves as a stopover: DropDownPopup has just emptied it, so after loading it holds
  // only this resource's items, which then move to the language menu.
  LoadMenuFromResource(general, "LNGHIST", general->Owner);
  while (general->GetCount() > 0) {
    TMenuItem* item = general->GetItem(0);
    // Delete takes the item out without freeing it, so it can be added to the other menu. Taking
    // the first one each time keeps the order.
    general->Delete(0);
    root->Add(item);
  }
  PrepareMenu(CommandManager(), root);
  UpdateMenu(CommandManager(), root, true);
  TLangManager* langs = GetLangManager();
  if (!langs) return;
  // Walking backwards while inserting at the top leaves the history in its own order: for A, B, C
  // the inserts are C, B, A and the menu reads A, B, C.
  for (std::int32_t i = langs->History.Count - 1; i >= 0; --i) {
    const auto lang = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(langs->History.GetItem(i)));
    // The negative tag keeps a language apart from the positive command ids of the other items,
    // and the click turns it back. These items are added after UpdateMenu, which therefore does
    // not meet them.
    TMenuItem* item = newItem(root, langs->GetLanguageName(lang), -lang);
    item->OnClick = [](TObject* Sender) {
      SetLanguageFromMenu(static_cast<std::int32_t>(-static_cast<TMenuItem*>(Sender)->Tag), true);
    };
    root->Insert(0, item);
  }
}

namespace {

// A column preset of the gallery on page parameters: "Left" and "Right" are
// the Columns dialog's patterns, the others equal columns 720 twips apart.
TSectFormat columnPreset(std::int32_t Index, const TPageParams& Page) {
  // Column counts in the order of the captions in buildColumns; the two lists must change
  // together. The entries at 3 and 7 are not read, since those indexes return a pattern first.
  static const std::int32_t counts[] = {1, 3, 5, 2, 2, 4, 6, 2};
  TColumnPresets patterns{};
  SetColumnPresets(patterns, Page);
  if (Index == 3) return patterns[cpLeft];
  if (Index == 7) return patterns[cpRight];
  // Starting from the one-column pattern gives the equal columns their common settings; only the
  // count differs.
  TSectFormat f = patterns[cpOne];
  f.ColumnCount = counts[Index];
  return f;
}

// The page's shape fitted into a square of Side.
SIZE pageThumbnail(const TPageParams& Page, std::int32_t Side) {
  // A page without a size, as when there is no document, counts as 1 by 1, so the divisions below
  // stay valid.
  const std::int32_t w = std::max(1, Page.PageWidth), h = std::max(1, Page.PageHeight);
  // The longer side fills the square and the other follows: a page of 12240 by 15840 in a square
  // of 72 becomes 56 by 72. Neither side falls below 1.
  if (w >= h) return SIZE{Side, std::max(1, MulDiv(Side, h, w))};
  return SIZE{std::max(1, MulDiv(Side, w, h)), Side};
}

}  // namespace

// Offers eight column layouts, each drawn as a small page. A click applies the layout to the part
// of the document that the Columns choices name as the default.
void TToolbarManager::buildColumns() {
  TMenuItem* root = ColumnsMenu->Items;
  clear(root);
  static const char* const captions[] = {"1 column", "3 columns", "5 columns", "Left",
                                         "2 columns", "4 columns", "6 columns", "Right"};
  // Each item shows its preset on the caret's page.
  TPageParams page{};
  if (TDoc* doc = CommandManager().GetTargetDoc()) doc->GetCaretPageParams(page);
  for (std::int32_t i = 0; i < 8; ++i) {
    TMenuItem* item = newItem(root, captions[i], i);
    // The fifth item starts the second column, so the menu shows two columns of four.
    if (i == 4) item->Break = mbBarBreak;
    item->OnMeasureItem = [page](TObject* Sender, TCanvas* Canvas, std::int32_t& Height, std::int32_t& Width) {
      const SIZE thumb = pageThumbnail(page, ScaleUI(72));
      // The caption is drawn bold, so it must be measured bold; otherwise the width could come out
      // too small.
      Canvas->Font->WriteStyle(fsBold);
      // The extra 30 scaled pixels are the caption's band below the page, and the drawing code
      // uses the same number.
      Height = thumb.cy + ScaleUI(30);
      Width = std::max<std::int32_t>(thumb.cx, Canvas->MeasureText(static_cast<TMenuItem*>(Sender)->Caption).cx + ScaleUI(4));
    };
    item->OnDrawItem = [page, i](TObject* Sender, TCanvas* Canvas, RECT R, bool Selected) {
      auto* it = static_cast<TMenuItem*>(Sender);
      Canvas->Brush->WriteStyle(bsSolid);
      Canvas->Brush->WriteColor(Selected ? schemeColor(1) : schemeColor(3));
      Canvas->FillRect(R);
      const TSectFormat preset = columnPreset(i, page);
      const HDC dc = Canvas->DeviceContext();
      // The clip is set on the device context itself, so the context is saved and restored around
      // it. Without that the caption below would be clipped as well.
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, R.left + 3, R.top + 3, R.right - 3, R.bottom - 3);
      const std::int32_t band = ScaleUI(30);
      // The preview's rectangle is larger than the item on the left, top and right, and the clip
      // trims what lies beyond the item's inner edge.
      PaintPagePreview(*Canvas, RECT{R.left - 8, R.top - 6, R.right + 8, R.bottom - (band - 8)}, page, &preset,
                       nullptr, atWholeDocument, 0);
      RestoreDC(dc, saved);
      Canvas->Brush->WriteStyle(bsClear);
      Canvas->Font->WriteColor(schemeColor(0));
      Canvas->Font->WriteStyle(fsBold);
      const SIZE t = Canvas->MeasureText(it->Caption);
      Canvas->TextOut(R.left + (R.right - R.left - t.cx) / 2, R.bottom - band + (band - t.cy) / 2, it->Caption);
    };
    item->OnClick = [i](TObject*) {
      TDoc* doc = CommandManager().GetTargetDoc();
      if (!doc) return;
      doc->SetViewMode(0);
      TSectFormat current;
      doc->GetSelectionSectionFormat(current);
      TSectionSettings s;
      // The page is read again at the click, so the widths are worked out for the caret's page as
      // it is now and not for the one the menu was drawn with.
      doc->GetCaretPageParams(s.Page);
      const TSectFormat preset = columnPreset(i, s.Page);
      // The settings start as the selection's own section format and only column fields are
      // replaced, so the section's other properties carry over.
      s.Sect = current;
      s.Sect.ColumnCount = preset.ColumnCount;
      // Equal columns are passed as -1 when there is more than one: a preset of 3 with
      // EqualColumns 1 gives -1, while a single column keeps its 1.
      s.Sect.EqualColumns = preset.EqualColumns == 1 && preset.ColumnCount > 1 ? -1 : preset.EqualColumns;
      s.Sect.ColumnSpacing = preset.ColumnSpacing;
      s.Sect.BreakKind = 255;
      // Only "Left" and "Right" can have columns of unequal width. They have two, so there is one
      // gap, stored with the first column.
      if (!preset.EqualColumns) {
        s.Sect.Columns[0].Width = preset.Columns[0].Width;
        s.Sect.Columns[0].Gap = preset.Columns[0].Gap;
        s.Sect.Columns[1].Width = preset.Columns[1].Width;
      }
      TApplyToState state;
      state.HasSelection = HasSelection(*doc);
      // A document without a section list counts as having one section.
      state.SectionCount = doc->Sections ? doc->Sections->Count : 1;
      state.OneSection = state.SectionCount == 1;
      TStringList choices;
      std::uint8_t def = 255;
      FillApplyToChoices(akColumns, state, choices, def);
      std::uint8_t target = atWholeDocument;
      if (choices.GetCount() > 0) {
        // 255 means that no default was given, and the first choice is taken. Any other value is
        // held within the list.
        const std::int32_t at = def == 255 ? 0 : std::min<std::int32_t>(def, choices.GetCount() - 1);
        // The object slot of a choice holds its target code as a number, not a pointer.
        target = static_cast<std::uint8_t>(reinterpret_cast<std::intptr_t>(choices.GetObject(at)));
      }
      doc->ApplySectionSettings(target, nullptr, s, sskColumns);
    };
    root->Add(item);
  }
}

// Shows each quick table file as a picture with its name. Pictures are kept between openings, and
// the menu is cut to what fits across the screen, with a last item leading to the rest.
void TToolbarManager::buildQuickTables() {
  TMenuItem* root = QuickTablesMenu->Items;
  clear(root);
  // With no clip folder set the path stays empty; adding "/Tables" would point to the root of the
  // drive.
  const std::string folder = Options.ClipLib.Folder.empty() ? std::string() : Options.ClipLib.Folder + "/Tables";
  std::vector<TQuickTableFile> files = ListQuickTableFiles(folder);
  if (files.empty()) {
    // The cached files go too, so when files appear later the lists differ and the pictures are
    // made anew.
    QuickTableFiles.clear();
    QuickTablePreviews.clear();
    TMenuItem* empty = newItem(root, "(Empty)", 0);
    empty->Enabled = false;
    root->Add(empty);
    return;
  }
  const std::int32_t w = ScaleUI(250), h = ScaleUI(100);
  // Rendering is the slow part, so it is repeated only at the first opening or when the list of
  // files has changed.
  if (!QuickTablesCached || files != QuickTableFiles) {
    QuickTableFiles = files;
    QuickTablesCached = true;
    QuickTablePreviews.clear();
    for (const TQuickTableFile& f : files) {
      std::unique_ptr<TBitmap> preview;
      if (ToolbarDropDownSources().RenderQuickTable) {
        preview = std::make_unique<TBitmap>();
        preview->SetSize(w, h);
        if (!ToolbarDropDownSources().RenderQuickTable(f.Path, *preview)) preview.reset();
      }
      // A failed or unavailable picture is stored as null, not skipped, so that preview i always
      // belongs to file i.
      QuickTablePreviews.push_back(std::move(preview));
    }
  }
  // Picture, caption band and four pixels for the frame. "Edit" and "More" use it too, which keeps
  // all the rows equally high for the column arithmetic below.
  const auto measure = [](TObject*, TCanvas*, std::int32_t& Height, std::int32_t& Width) {
    Width = ScaleUI(250) + 4;
    Height = ScaleUI(100) + ScaleUI(30) + 4;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The caption is the file name without folder and extension: "Tables/Invoice.docx" shows as
    // "Invoice".
    const std::string name = std::filesystem::path(files[i].Path).stem().string();
    TMenuItem* item = newItem(root, name, static_cast<std::int32_t>(i));
    item->OnMeasureItem = measure;
    item->OnDrawItem = [this](TObject* Sender, TCanvas* Canvas, RECT R, bool Selected) {
      auto* it = static_cast<TMenuItem*>(Sender);
      const TColor back = schemeColor(3);
      Canvas->Brush->WriteColor(back);
      Canvas->FillRect(R);
      const auto index = static_cast<std::size_t>(it->Tag);
      // A table without a picture still shows its name and frame.
      if (index < QuickTablePreviews.size() && QuickTablePreviews[index])
        Canvas->Draw(R.left + 8, R.top + 2, QuickTablePreviews[index].get());
      Canvas->Font->WriteColor(schemeColor(0));
      Canvas->Font->WriteStyle(fsBold);
      const SIZE t = Canvas->MeasureText(it->Caption);
      const std::int32_t band = ScaleUI(30);
      Canvas->TextOut(R.left + (R.right - R.left - t.cx) / 2, R.bottom - 2 - band + (band - t.cy) / 2, it->Caption);
      // Selection is shown by a frame two pixels thick. An unselected item gets the same frame in
      // the background colour, and so looks unframed.
      Canvas->Brush->WriteColor(Selected ? schemeColor(1) : back);
      Canvas->FrameRect(R);
      Canvas->FrameRect(RECT{R.left + 1, R.top + 1, R.right - 1, R.bottom - 1});
    };
    item->OnClick = [this](TObject* Sender) {
      const auto index = static_cast<std::size_t>(static_cast<TMenuItem*>(Sender)->Tag);
      if (index >= QuickTableFiles.size()) return;
      // The insert command takes its file from RecentClip. The path is lent to it for this one
      // call and the user's own recent clip is put back afterwards.
      const std::string saved = Options.ClipLib.RecentClip;
      Options.ClipLib.RecentClip = QuickTableFiles[index].Path;
      CommandManager().Execute(cmInsertClip);
      Options.ClipLib.RecentClip = saved;
    };
    root->Add(item);
  }
  TMenuItem* edit = newItem(root, "Edit Quick Tables...", cmEditQuickTables);
  edit->Default = true;
  edit->OnClick = itemClick;
  edit->OnMeasureItem = measure;
  root->Add(edit);
  // This is the unscaled height of an item as measured above, 100 + 30 + 4; the two must agree.
  arrangeColumns(root, QuickTablesMenu->PopupComponent, 100 + 30 + 4);
  // How many pictures fit side by side, at least one: 1920 / 250 gives 7.
  const std::int32_t perRow = std::max<std::int32_t>(1, (workArea().right - workArea().left) / w);
  // A break starts a new column, so there is one column more than there are breaks.
  std::int32_t columns = 1;
  for (std::int32_t i = 0; i < root->GetCount(); ++i)
    if (root->GetItem(i)->Break != mbNone) ++columns;
  if (columns > perRow) {
    // The first column is full when there are several, so its length is the number of rows.
    std::int32_t rows = 0;
    for (std::int32_t i = 0; i < root->GetCount() && root->GetItem(i)->Break == mbNone; ++i) ++rows;
    // Items go from the end until one place is free in the last column that fits: 7 columns of 5
    // rows leave 34 items and "More...". The "Edit" item is last and goes first, but "More..."
    // runs the same command.
    while (root->GetCount() > 0 && root->GetCount() >= perRow * rows) {
      TMenuItem* last = root->GetItem(root->GetCount() - 1);
      root->Delete(root->GetCount() - 1);
      last->Free();
    }
    TMenuItem* more = newItem(root, "More...", cmEditQuickTables);
    more->Default = true;
    more->OnClick = itemClick;
    more->OnMeasureItem = measure;
    root->Add(more);
  }
}

// Breaks the menu into columns so that it fits above or below the button. Call it when all items
// are in the menu, since the number of items decides the breaks.
void TToolbarManager::arrangeColumns(TMenuItem* Root, TControl* Button, std::int32_t ItemHeight) {
  const RECT work = workArea();
  std::int32_t space = work.bottom - work.top;
  if (Button) {
    const POINT top = Button->ClientToScreenPoint(POINT{0, 0});
    // A menu may open either way, so the larger space counts. With the work area ending at 1040
    // and a button 24 high at y = 60, that is 956 below against 60 above.
    space = std::max(work.bottom - (top.y + Button->Height), top.y);
  }
  const TMenuColumns c = ComputeMenuColumns(Root->GetCount(), space, ScaleUI(6), ScaleUI(ItemHeight));
  // Old breaks are cleared first, so the method can run again on the same menu.
  for (std::int32_t i = 0; i < Root->GetCount(); ++i) Root->GetItem(i)->Break = mbNone;
  for (std::int32_t i : c.FirstOfColumn) Root->GetItem(i)->Break = mbBarBreak;
}

// Sets up the palette for the command in CurrentDropDownId, places it by the button and waits
// until it closes. A chosen colour is handled by colorChosen during that wait.
void TToolbarManager::openColorDropDown(TControl* Button) {
  // The form is made on first use and then reused, so its handler is connected once.
  if (!ColorDropDown) {
    ColorDropDown = new TColorPalForm(nullptr);
    ColorDropDown->Pal->OnColorSelected = [this](TObject*) { colorChosen(); };
  }
  TColorPal* pal = ColorDropDown->Pal;
  const TCommandId id = CurrentDropDownId;
  // The first special entry is the choice without a definite colour. It gives AutoColorMarker for
  // every command; only its caption and swatch change.
  PalSpecialItem& special = pal->SpecialItems[0];
  special.Color = AutoColorMarker;
  const TCharFormat* f = currentCharFormat();
  switch (id) {
    case 704:
      special.SwatchColor = static_cast<std::uint32_t>(schemeColor(3));
      special.Caption = "(None)";
      // With the Format Brush active the palette starts at the brush's own colour, otherwise at
      // the one last used with this tool.
      pal->CurrentColor = brushActive() && f ? static_cast<std::uint32_t>(f->Highlight) : LastHighlightColor;
      break;
    case 705:
      special.SwatchColor = static_cast<std::uint32_t>(schemeColor(0));
      special.Caption = "Auto";
      pal->CurrentColor = brushActive() && f ? static_cast<std::uint32_t>(f->Color) : LastFontColor;
      break;
    case 16180:
      special.SwatchColor = static_cast<std::uint32_t>(schemeColor(3));
      special.Caption = "(None)";
      pal->CurrentColor = NoColorMarker;
      break;
    // This is the underline colour, 12150. Its "Auto" swatch shows the text's colour at the caret,
    // or the scheme's colour when that is unset or automatic itself.
    default: {
      const TDoc* doc = GetActiveDoc();
      const std::int32_t font = doc ? doc->CurrentCharFormat.Color : FormatUnset;
      special.SwatchColor = font == FormatUnset || static_cast<std::uint32_t>(font) == AutoColorMarker
                                ? static_cast<std::uint32_t>(schemeColor(0))
                                : static_cast<std::uint32_t>(font);
      special.Caption = "Auto";
      pal->CurrentColor = f ? static_cast<std::uint32_t>(f->UnderlineColor) : NoColorMarker;
      break;
    }
  }
  // An unset format value is not a colour, so it is replaced before the palette uses it.
  if (static_cast<std::int32_t>(pal->CurrentColor) == FormatUnset) pal->CurrentColor = NoColorMarker;
  pal->CommandId = id;
  // The entries and the command id must be in place before the palette is rebuilt from them.
  pal->Rebuild();
  POINT at{0, 0};
  std::int32_t buttonHeight = 0;
  if (Button) {
    at = Button->ClientToScreenPoint(POINT{0, 0});
    buttonHeight = Button->Height;
  }
  const RECT work = workArea();
  // The palette is moved left when it would pass the right edge of the work area.
  std::int32_t left = std::min<std::int32_t>(at.x, work.right - ColorDropDown->Width);
  std::int32_t top = at.y + buttonHeight;
  // With no room below, the palette goes above the button: for a button at y = 980, 24 high, and a
  // palette of 200, 1004 + 200 passes 1040, so the top becomes 780.
  if (top + ColorDropDown->Height > work.bottom) top = at.y - ColorDropDown->Height;
  // The toolbar's overflow pop-up would cover the palette.
  if (TCommandBarBand* band = GetCommandBarBand()) band->CloseOverflowMenus();
  // The left edge wins when the palette is wider than the room it has.
  ColorDropDown->ShowAt(std::max<std::int32_t>(left, work.left), top);
  // Returns when the form is hidden, by a choice or otherwise. The lines after it therefore run in
  // both cases and give the focus back to the document.
  ColorDropDown->RunUntilHidden();
  if (TCommandBarBand* band = GetCommandBarBand()) band->CloseOverflowMenus();
  if (Button) Button->Invalidate();
  if (ToolbarDropDownSources().FocusDocument) ToolbarDropDownSources().FocusDocument();
}

// Turns the colour into the command of the button that opened the palette. Hiding the form at the
// end is what lets openColorDropDown continue.
void TToolbarManager::colorChosen() {
  const std::uint32_t c = ColorDropDown->Pal->CurrentColor;
  const auto value = static_cast<std::int32_t>(c);
  const TCommandId id = CurrentDropDownId;
  if (id == 12150) {
    runWithParam(212500, value);
    TDoc* doc = CommandManager().GetTargetDoc();
    // A colour alone would show nothing on text that is not underlined, so at a plain caret a
    // single underline is switched on with it.
    if (doc && !HasSelection(*doc) && doc->CurrentCharFormat.Underline == 0) runWithParam(212400, 1);
  } else if (id == 16180) {
    runWithParam(215100, value);
  } else if (id == 704 || id == 705) {
    ApplyToolColor(id, c);
  }
  ColorDropDown->Hide();
}

void TToolbarManager::ApplyToolColor(TCommandId Id, std::uint32_t Color) {
  (Id == 704 ? LastHighlightColor : LastFontColor) = Color;
  // The colour is stored first, so the buttons are updated with the new one.
  if (TCommandBarBand* band = GetCommandBarBand()) band->UpdateAll();
  // The tool starts with the colour; a running tool gives it to the selection.
  const std::int32_t tool = Id == 704 ? 4 : 5;
  if (currentMouseTool() != tool) CommandManager().Execute(Id);
  else if (TDoc* doc = CommandManager().GetTargetDoc(); doc && HasSelection(*doc))
    CommandManager().Execute(Id == 704 ? 12500 : 12520);
}

// Called after each handled choice, also after a warning, so the focus leaves the box and the
// interface is redrawn from the document's real state.
void TToolbarManager::afterComboBox() {
  const auto& src = ToolbarDropDownSources();
  if (src.FocusDocument) src.FocusDocument();
  if (src.InvalidateUI) src.InvalidateUI();
}

// Runs the command of the box named by its Tag with the chosen item or typed text. Bad input
// warns, runs nothing and still ends in afterComboBox.
void TToolbarManager::ComboBoxClick(TComboBox* Box) {
  if (!Box) return;
  // Notes that Return closed an open list, so that ComboBoxKeyPress can ignore the same key press.
  // GetKeyState is negative while the key is down.
  ChosenByReturn = Box->GetDroppedDown() && GetKeyState(VK_RETURN) < 0 ? Box : nullptr;
  switch (static_cast<TCommandId>(Box->Tag)) {
    case 206100: {
      TCommandParam p;
      const std::int32_t index = Box->GetItemIndex();
      TDoc* doc = GetActiveDoc();
      // The index is only meaningful in the list made for the same view, so the list is built
      // again here. Having no document counts as the draft view.
      const std::vector<TComboItem> items =
          ZoomListItems(!doc || doc->ViewMode == vmDraft ? TZoomView::Draft
                        : doc->ViewMode == vmDraftWrapped ? TZoomView::WrappedDraft
                                                          : TZoomView::PrintLayout);
      // A chosen list item counts while the text is still its text.
      if (index >= 0 && index < static_cast<std::int32_t>(items.size()) &&
          Box->GetText() == items[static_cast<std::size_t>(index)].first) {
        const std::int32_t v = items[static_cast<std::size_t>(index)].second;
        // A list value of 65536 or more holds a mode in its upper half: 3 * 65536 gives Mode 3. A
        // smaller one, such as 150, is passed as Value.
        if (v >= 1 << 16) p.Mode = static_cast<std::uint8_t>(v >> 16);
        else p.Value = v;
      } else {
        // Reached for typed text and for a list item whose text was edited afterwards.
        const TTypedNumber n = ReadZoomText(Box->GetText());
        if (n.Check != TNumberCheck::Ok) {
          if (n.Check == TNumberCheck::OutOfRange) rangeWarning("10%", "500%");
          else warn("The specified number is invalid.");
          break;
        }
        p.Value = n.Value;
      }
      CommandManager().ExecuteWithParam(206100, &p);
      break;
    }
    case 209050: {
      TCommandParam p;
      p.Text = Box->GetText();
      CommandManager().ExecuteWithParam(209050, &p);
      break;
    }
    case 209150: {
      const std::int32_t index = Box->GetItemIndex();
      const std::vector<TComboItem> items = OutlineLevelItems();
      // Only an item from the list counts here; with none selected the index is negative and no
      // command runs.
      if (index >= 0 && index < static_cast<std::int32_t>(items.size()))
        runWithParam(209150, items[static_cast<std::size_t>(index)].second);
      break;
    }
    case 212100: {
      TCommandParam p;
      p.Text = Box->GetText();
      CommandManager().ExecuteWithParam(212100, &p);
      break;
    }
    case 212200: {
      const std::string text = Box->GetText();
      // The user's decimal separator is passed along so that sizes with a fraction are read as
      // they are written locally.
      const TTypedNumber n = ReadFontSizeText(text, LocaleDecimalSeparator());
      // An empty box is no error for the Format Brush, where it sends a special value in place of
      // a size.
      if (n.Check == TNumberCheck::Empty) {
        if (brushActive()) {
          runWithParam(212200, static_cast<std::int32_t>(0x80000000u));
          break;
        }
        TDoc* doc = GetActiveDoc();
        // The selection has no single size, so the box was empty to begin with and needs no
        // warning.
        if (doc && doc->CurrentCharFormat.Size == FormatUnset) break;
        warn("The specified number is invalid.");
        break;
      }
      if (n.Check == TNumberCheck::Invalid) warn("The specified number is invalid.");
      else if (n.Check == TNumberCheck::OutOfRange) rangeWarning("1", "1000");
      else runWithParam(212200, n.Value);
      break;
    }
    default:
      break;
  }
  afterComboBox();
}

// Return runs the box's command and Escape leaves without running it. Both keys are cleared so
// that the box does not handle them as well.
void TToolbarManager::ComboBoxKeyPress(TComboBox* Box, char& Key) {
  if (Key == '\r') {
    Key = 0;
    // Return in an open list already chose through the list's closing, which
    // gave the focus back to the document: the box's text is then no longer
    // the user's and must not run a second time.
    if (ChosenByReturn == Box) ChosenByReturn = nullptr;
    else ComboBoxClick(Box);
  } else if (Key == 27) {
    Key = 0;
    // Nothing is applied; the focus just goes back to the document.
    if (ToolbarDropDownSources().FocusDocument) ToolbarDropDownSources().FocusDocument();
  }
}

// Null before CreateToolbarManager and after FreeToolbarManager, so callers must test it.
TToolbarManager* GetToolbarManager() { return manager; }

void CreateToolbarManager() {
  // A second call keeps the existing manager and its menus.
  if (!manager) manager = new TToolbarManager();
  InstallToolbarComboPreview();
}

void FreeToolbarManager() {
  // The banner of the toolbars' pop-ups and their extended tip go with them.
  if (TCommandBarCatHintWindow* banner = ToolbarBanner(false)) banner->Free();
  if (TCommandBarExtHintWindow* tip = ExtendedTipWindow(false)) tip->Free();
  delete manager;
  // Clearing the pointer makes GetToolbarManager answer null and lets CreateToolbarManager start
  // afresh.
  manager = nullptr;
  // The preview function was installed together with the manager and is removed with it.
  ToolbarComboPreview() = nullptr;
}
