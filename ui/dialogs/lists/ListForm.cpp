// The list dialog (see ListForm.h).
#include "ui/dialogs/lists/ListForm.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/Exceptions.h"
#include "core/text/CharClasses.h"
#include "core/ui/Scaling.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"
#include "operations/ListNumbering.h"
#include "operations/ListOperations.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/lists/BulPicSize.h"
#include "ui/dialogs/lists/LevelTextEdit.h"
#include "ui/dialogs/lists/ListGallery.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ListPreview.h"

namespace {

// The colours of the level numbers (0x00BBGGRR).
constexpr std::array<std::uint32_t, ListLevelCount> levelColors = {0xC0C0C0, 0x00FFFF, 0x00FF00, 0xFF80FF, 0xFF99CC,
                                                                   0xFFCC99, 0x00A6FF, 0x00CC99, 0x99CCFF};
constexpr std::uint32_t galleryMark = 0x80000000u;

// A token is the character whose code is the level's index, so level 1 is U+0000. The search works
// on the string's length and is not stopped by that zero.
bool hasToken(const std::u16string& Text, std::int32_t Level) {
  return Text.find(static_cast<char16_t>(Level)) != std::u16string::npos;
}

// Codes 0 to 8 are number tokens and must not count as separators; the upper bound keeps the index
// within the codes looked up in WordSeparators.
bool isSeparator(char16_t C) { return C >= 9 && C <= 255 && WordSeparators[C] != 0; }

const char* const duplicateQuestion =
    "The List Gallery already contains a list with identical formatting. Adding this list would create a duplicate "
    "entry in the List Gallery. Do you still want to add this list to the List Gallery?";
const char* const deleteQuestion = "Are you sure that you want to delete the selected list from the List Gallery?";
const char* const defaultRefused =
    "The selected list cannot be deleted because it is the default %s list in the List Gallery.";
const char* const restoreQuestion = "Are you sure that you want to restore the default List Gallery?";

// Finds a list by its ListId, not by its position in the document; null when the document has none
// with that id.
TAutoList* galleryTemplateList(const TDoc& Doc, std::int32_t Id) {
  for (std::int32_t i = 0; i < Doc.Lists->Count; ++i)
    if (Doc.Lists->Get<TAutoList>(i)->ListId == Id) return Doc.Lists->Get<TAutoList>(i);
  return nullptr;
}

}  // namespace

// Keeps the style and the text in step: with nsNoNumber the level's own token is taken out of the
// text, and with another style it is put in when missing. Tokens of other levels stay.
// SetLevelText does the same in the opposite direction, from text to style.
void SetLevelNumberStyle(TListLevel& L, std::int32_t Level, std::int32_t Style) {
  L.NumberStyle = Style;
  const auto token = static_cast<char16_t>(Level);
  std::u16string& t = L.LevelText;
  if (Style == nsNoNumber) {
    const auto at = t.find(token);
    if (at != std::u16string::npos) t.erase(at, 1);
    return;
  }
  if (hasToken(t, Level)) return;
  if (!t.empty()) {
    const char16_t last = t.back();
    const bool lastSeparator = last > 8 && isSeparator(last);
    // The token goes before a closing separator when that separator is the whole text or follows
    // another one: with brackets as separators, "()" becomes "(1)" and ")" becomes "1)". A
    // separator after a token does not qualify, since tokens are below 9, so at level 2 the text
    // "1." gets its number at the end, as "1.1".
    if (lastSeparator && (t.size() == 1 || (t[t.size() - 2] > 8 && isSeparator(t[t.size() - 2])))) {
      t.insert(t.size() - 1, 1, token);
      return;
    }
  }
  t += token;
}

// Text without the level's own token cannot show a number, so a numbered style drops to
// nsNoNumber. Bullet styles have no token and are left as they are. The style is not restored here
// when a token is present; InsertLevelNumber does that.
void SetLevelText(TListLevel& L, std::int32_t Level, const std::u16string& Text) {
  L.LevelText = Text;
  if (!hasToken(Text, Level) && L.NumberStyle != nsNoNumber && !IsBulletNumberStyle(L.NumberStyle))
    L.NumberStyle = nsNoNumber;
}

const TClassInfo& TListForm::StaticClass() {
  static const TClassInfo info{"TListForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

// Registers the form's event handlers by name. Those that fill or change controls rely on Updating
// to tell a user's change from one made by Refresh or Setup.
TListForm::TListForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("TabCtrl1Change", TNotifyEvent([this](TObject*) {
                   // The tab's position is not the list kind: when the dialog keeps the given kind
                   // just one tab is left, and position 0 may then stand for kind 2. TabKinds
                   // translates.
                   const std::int32_t i = TabCtrl1->GetTabIndex();
                   if (!Updating && i >= 0 && i < static_cast<std::int32_t>(TabKinds.size()))
                     SelectKind(TabKinds[static_cast<std::size_t>(i)]);
                 }));
  RegisterMethod("TabCtrl2Change", TNotifyEvent([this](TObject*) {
                   if (!Updating) RefillGallery();
                 }));
  RegisterMethod("BulSymBtnClick", TNotifyEvent([this](TObject*) {
                   TListLevel* l = EditedLevel();
                   // The chooser is reached through the runner table, which InstallListDialogs
                   // fills; with an empty entry the button does nothing. Refresh is needed after a
                   // choice because the level's font, picture and style may all have changed.
                   if (l && CommandRunners().ChooseBulletSymbol && CommandRunners().ChooseBulletSymbol(*l)) Refresh();
                 }));
  RegisterMethod("BulPicBtnClick", TNotifyEvent([this](TObject*) {
                   TListLevel* l = EditedLevel();
                   if (l && OwnerDoc && CommandRunners().ChooseBulletPicture &&
                       CommandRunners().ChooseBulletPicture(*l, *OwnerDoc))
                     Refresh();
                 }));
  RegisterMethod("BulPicSizeBtnClick", TNotifyEvent([this](TObject*) {
                   if (CurrentList && HasList() && OwnerDoc &&
                       ShowBulletPictureSizeDialog(*CurrentList, CurrentLevel, *OwnerDoc, lpSingleItem)) {
                     PreviewPntBx->Invalidate();
                     BulPntBx->Invalidate();
                   }
                 }));
  RegisterMethod("FontBtnClick", TNotifyEvent([this](TObject*) {
                   TListLevel* l = EditedLevel();
                   if (!l) return;
                   // The font dialog works on a copy, so cancelling it leaves the level's label
                   // format untouched.
                   TCharFormat f = l->LabelCharFormat;
                   // The dialog previews the level's own label.
                   std::u16string label;
                   if (CurrentList && OwnerDoc)
                     label = ListPreviewLabel(CurrentList->Doc ? *CurrentList->Doc : *OwnerDoc, *CurrentList,
                                              CurrentLevel, false);
                   FontPreviewSample sample(label);
                   if (ShowFontFormatDialog(f, 5, 9000)) {
                     l->LabelCharFormat = f;
                     Refresh();
                   }
                 }));
  RegisterMethod("GalleryCommandClick", TNotifyEvent([this](TObject* s) {
                   // The button's Tag holds its command number, set in AfterLoad, so one handler
                   // serves the whole row.
                   if (auto* b = dynamic_cast<TButton*>(s)) RunGalleryCommand(static_cast<std::int32_t>(b->Tag));
                 }));
  RegisterMethod("GalleryClick", TNotifyEvent([this](TObject*) { UpdateGalleryButtons(); }));
  RegisterMethod("GalleryDblClick", TNotifyEvent([this](TObject*) {
                   // The list box's Tag holds the command for a double click. RefillGallery sets
                   // it to 9501 on the gallery page and to 9520 on the page of style-controlled
                   // lists.
                   RunGalleryCommand(static_cast<std::int32_t>(LstBx->Tag));
                 }));
  RegisterMethod("DrawGalleryItem",
                 TDrawItemEvent([this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) {
                   DrawGalleryItem(i, r, (s & odSelected) != 0);
                 }));
  RegisterMethod("DrawLevelItem", TDrawItemEvent([this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) {
                   TCanvas& c = *LvlLstBx->Canvas;
                   c.Brush->WriteStyle(bsSolid);
                   c.Brush->WriteColor((s & odSelected) ? clHighlight : clWindow);
                   c.FillRect(r);
                   c.Font->WriteColor((s & odSelected) ? clHighlightText : clWindowText);
                   c.Brush->WriteStyle(bsClear);
                   const std::string t = std::to_string(i + 1);
                   c.TextOut(r.left + (r.right - r.left - c.MeasureTextWidth(t)) / 2,
                             r.top + (r.bottom - r.top - c.LineHeight()) / 2, t);
                 }));
  RegisterMethod("DrawPrevLevelItem",
                 TDrawItemEvent([this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState) {
                   TCanvas& c = *PrevLvlNumCmbBx->Canvas;
                   c.Brush->WriteStyle(bsSolid);
                   // The index is -1 while no level is chosen in the box, which Refresh and
                   // InsertLevelNumber bring about on purpose; the clamp keeps the colour lookup
                   // inside the table, and the text is left out below.
                   c.Brush->WriteColor(static_cast<TColor>(levelColors[static_cast<std::size_t>(std::clamp(i, 0, 8))]));
                   c.FillRect(r);
                   c.Font->WriteColor(clWindowText);
                   c.Brush->WriteStyle(bsClear);
                   if (i >= 0 && i < PrevLvlNumCmbBx->Items->GetCount())
                     c.TextOut(r.left + 2, r.top + (r.bottom - r.top - c.LineHeight()) / 2, PrevLvlNumCmbBx->Items->Get(i));
                 }));
}

// Setup registers preview hosts whose functions capture this form, so they must be taken out
// before the form goes, or they would be called on a dead object. The controls are null when
// AfterLoad has not run.
TListForm::~TListForm() {
  if (LstBx) RemoveListPreviewHost(LstBx);
  if (PreviewPntBx) RemoveListPreviewHost(PreviewPntBx);
}

// Resolves the controls by name and completes what needs code: the command tags, the paint
// handlers, the level text editor and the units. It has to run before Setup, which uses these
// pointers without testing them.
void TListForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  PreviewPntBx = FindComponentAs<TPaintBox>("PreviewPntBx");
  TabCtrl1 = FindComponentAs<TTabControl>("TabCtrl1");
  TabCtrl2 = FindComponentAs<TTabControl>("TabCtrl2");
  LvlPanel = FindComponentAs<TPanel>("LvlPanel");
  LvlTypePanel = FindComponentAs<TPanel>("LvlTypePanel");
  BulLvlPanel = FindComponentAs<TPanel>("BulLvlPanel");
  NumLvlPanel = FindComponentAs<TPanel>("NumLvlPanel");
  NoListPanel = FindComponentAs<TPanel>("NoListPanel");
  LvlLstBx = FindComponentAs<TListBox>("LvlLstBx");
  BulLvlRadBtn = FindComponentAs<TRadioButton>("BulLvlRadBtn");
  NumLvlRadBtn = FindComponentAs<TRadioButton>("NumLvlRadBtn");
  BulPntBx = FindComponentAs<TPaintBox>("BulPntBx");
  BulFntBtn = FindComponentAs<TButton>("BulFntBtn");
  BulPicSizeBtn = FindComponentAs<TButton>("BulPicSizeBtn");
  FollowBulCmbBx = FindComponentAs<TComboBox>("FollowBulCmbBx");
  FollowNumCmbBx = FindComponentAs<TComboBox>("FollowNumCmbBx");
  NumStyleCmbBx = FindComponentAs<TComboBox>("NumStyleCmbBx");
  PrevLvlNumCmbBx = FindComponentAs<TComboBox>("PrevLvlNumCmbBx");
  NumAlignCmbBx = FindComponentAs<TComboBox>("NumAlignCmbBx");
  ApplyCmbBx = FindComponentAs<TComboBox>("ApplyCmbBx");
  IndentBulUpDnEdt = FindComponentAs<TUpDownEdit>("IndentBulUpDnEdt");
  IndentTextUpDnEdt = FindComponentAs<TUpDownEdit>("IndentTextUpDnEdt");
  StartAtUpDnEdt = FindComponentAs<TUpDownEdit>("StartAtUpDnEdt");
  NumAlignUpDnEdt = FindComponentAs<TUpDownEdit>("NumAlignUpDnEdt");
  IndentParTextUpDnEdt = FindComponentAs<TUpDownEdit>("IndentParTextUpDnEdt");
  LvlTxtLbl = FindComponentAs<TLabel>("LvlTxtLbl");
  PrevLvlNumLbl = FindComponentAs<TLabel>("PrevLvlNumLbl");
  ApplyLbl = FindComponentAs<TLabel>("ApplyLbl");
  StyleHintLbl = FindComponentAs<TLabel>("StyleHintLbl");
  for (std::size_t i = 0; i < NoListLbls.size(); ++i)
    NoListLbls[i] = FindComponentAs<TLabel>("NoListLbl" + std::to_string(i + 1));
  RestartChkBx = FindComponentAs<TCheckBox>("RestartChkBx");
  LegalNumChkBx = FindComponentAs<TCheckBox>("LegalNumChkBx");
  LstBx = FindComponentAs<TListBox>("LstBx");
  // The order matters: RefillGallery takes the first button, 9500, as the add bar and treats the
  // rest by their numbers, where those from 9520 on belong to the page of style-controlled lists.
  for (std::int32_t id : {9500, 9501, 9502, 9503, 9504, 9505, 9506, 9507, 9508, 9520, 9521}) {
    TButton* b = FindComponentAs<TButton>("GalleryBtn" + std::to_string(id));
    b->Tag = id;
    GalleryButtons.push_back(b);
  }
  PreviewPntBx->OnPaint = [this](TObject* s) { PaintPreview(s); };
  BulPntBx->OnPaint = [this](TObject* s) { PaintBullet(s); };
  for (TPanel* p : {LvlPanel, LvlTypePanel, BulLvlPanel, NumLvlPanel, NoListPanel}) p->SetBevelOuter(bvNone);
  // The level text editor, 150 wide, on the row of its label.
  LevelTextEditor = new TLevelTextEdit(this);
  LevelTextEditor->SetParent(NumLvlPanel);
  LevelTextEditor->SetBounds(90, 52, 150, 21);
  LevelTextEditor->OnTextChange = [this] { LevelTextChanged(); };
  LevelTextEditor->OnGetToken = [this](char16_t Token, std::uint32_t& Color, std::u16string& Shown) {
    // Tokens run from 0 to 8, one for each colour; a larger value would take the last colour
    // instead of reading past the table.
    Color = levelColors[std::min<std::size_t>(Token, 8)];
    Shown.clear();
    if (!HasList() || !OwnerDoc) return;
    TStringList parts;
    std::u16string label;
    BuildLevelPreviewText(*OwnerDoc, *CurrentList, CurrentLevel, label, &parts);
    for (std::int32_t i = 0; i < parts.GetCount(); ++i)
      if (reinterpret_cast<std::intptr_t>(parts.GetObject(i)) == Token) {
        Utf8ToWide(parts.Get(i), Shown);
        break;
      }
  };
  LvlTxtLbl->FocusControl = LevelTextEditor;
  // The unit is read once and kept, so that setIndent and readIndent convert with the same one for
  // as long as the dialog is open.
  unit_ = Options.General.Measurements;
  // 31680 twips are 22 inches at 1440 to the inch. The limit applies in both directions, since a
  // first line may hang to the left.
  const std::int32_t limit = TwipsToUnits100(31680, unit_);
  for (TUpDownEdit* e : {IndentBulUpDnEdt, IndentTextUpDnEdt, NumAlignUpDnEdt, IndentParTextUpDnEdt}) {
    e->WriteTailString(GetUnitSuffix(unit_));
    e->Min = -limit;
    e->Max = limit;
  }
  for (TComboBox* c : {FollowBulCmbBx, FollowNumCmbBx, NumAlignCmbBx})
    if (c->Items->GetCount() == 0) c->Items->SetTextStr("");
}

// The mixed marker is a non-null pointer that must not be edited as a list, so code here asks
// HasList rather than testing CurrentList alone.
bool TListForm::HasList() const { return CurrentList && !IsMixedList(CurrentList); }

std::int32_t TListForm::CurrentKind() const { return HasList() ? CurrentList->GetListKind() : -1; }


// A simple list has its format in level 0 whatever CurrentLevel says. The pointer leads into
// CurrentList, so it is stale once another list becomes current.
TListLevel* TListForm::EditedLevel() {
  if (!HasList()) return nullptr;
  return &CurrentList->LevelDefs[static_cast<std::size_t>(CurrentList->SingleLevel ? 0 : CurrentLevel)];
}

// Files each level under its own type, bulleted in row 0 and numbered in row 1. The other row
// keeps what it had, so SwitchLevelType still finds a template for the type the outline does not
// use at that level.
void TListForm::storeTemplates(const TAutoList& Outline) {
  for (std::int32_t i = 0; i < ListLevelCount; ++i) {
    const TListLevel& l = Outline.LevelDefs[static_cast<std::size_t>(i)];
    LevelTemplates[IsBulletNumberStyle(l.NumberStyle) ? 0 : 1][static_cast<std::size_t>(i)] = l;
  }
}

// Prepares the form for one run: options and texts first, then the style-controlled lists, the
// optional parts, the working copies and templates, the tabs and the preview hosts. Updating stays
// on until the end, so that the handlers ignore these changes, and the closing Refresh shows the
// result.
void TListForm::Setup(TAutoList* List, std::int32_t Level, TDoc& Doc, std::int32_t Flags,
                      const TGenerateListPreviewOptions* Options, const std::string& Caption) {
  Updating = true;
  LoadListGallery();
  OwnerDoc = &Doc;
  DialogFlags = Flags;
  // Without a single real list there is nothing to apply changes to. Clearing the flag also
  // protects the code further down, which dereferences List when the flag is set.
  if (!List || IsMixedList(List)) DialogFlags &= ~ldShowApplyTo;
  if (Options) {
    PreviewOptions.List = Options->List;
    PreviewOptions.Style = Options->Style;
    PreviewOptions.StyleIndex = Options->StyleIndex;
    PreviewOptions.HideStyleNames = Options->HideStyleNames;
    PreviewOptions.UseInitialLevel = Options->UseInitialLevel;
    PreviewOptions.CallerAssociatedList = Options->CallerAssociatedList;
  }
  SetText(Caption);
  // The level is used as an index into the level arrays, so a value such as -1 becomes 0 and one
  // past the end becomes the last level. InitialLevel keeps the starting value for previews that
  // must not follow the selection.
  InitialLevel = CurrentLevel = std::clamp(Level, 0, ListLevelCount - 1);

  // The number styles in words, in the language at the selection.
  {
    // The caret's paragraph is forced into the document's range, and an empty document passes a
    // null paragraph on.
    const std::int32_t par = std::clamp(Doc.Caret.Par, 0, std::max(0, Doc.GetParCount() - 1));
    const TPar* p = Doc.GetParCount() > 0 ? Doc.GetPar(par) : nullptr;
    for (std::int32_t item = 6; item <= 8; ++item) {
      std::string text;
      for (std::int32_t n = 1; n <= 3; ++n) {
        std::u16string w;
        ListNumberToText(Doc, p, n, w, ListDialogNumberStyles[static_cast<std::size_t>(item)]);
        std::string u;
        WideToUtf8(w, u);
        text += u + ", ";
      }
      // The words for 1, 2 and 3 are each followed by a comma and a space, so adding the dots
      // gives an entry of the form "one, two, three, ...".
      NumStyleCmbBx->Items->Put(item, text + "...");
    }
  }

  // Style-controlled formats.
  TStyle* style = PreviewOptions.Style;
  // Collects the lists that other styles use, which the second tab offers for sharing. This is
  // left out when the caller already passed its associated list, as the gallery's own edit dialog
  // may do.
  if (style && style->Owner && !PreviewOptions.CallerAssociatedList) {
    const TStyleList& styles = *style->Owner;
    for (std::int32_t i = 0; i < styles.Count(); ++i) {
      const TStyle* s = styles.GetStyle(i);
      if (i == PreviewOptions.StyleIndex || !s->HasList() || !styles.Refs) continue;
      auto* list = styles.Refs->GetAs<TAutoList>(s->ParFormat.List);
      // Several styles can share one list, so a list is added once, however many styles refer to
      // it.
      if (list && std::find(StyleControlledLists.begin(), StyleControlledLists.end(), list) == StyleControlledLists.end())
        StyleControlledLists.push_back(list);
    }
    // The given list is already shared with another style: from now on the edits are meant for
    // that shared list, and TakeResult will write them into it.
    if (List && std::find(StyleControlledLists.begin(), StyleControlledLists.end(), List) != StyleControlledLists.end())
      AssociatedList = List;
  }
  if (StyleControlledLists.empty()) {
    // With the second tab gone the page stays 0, which also keeps command 9520 disabled, as it
    // requires page 1.
    TabCtrl2->Tabs->Delete(1);
  } else if (AssociatedList) {
    TabCtrl2->SetTabIndex(1);
  }

  // Without the gallery the dialog buttons take its place.
  if (!(DialogFlags & ldShowGallery)) {
    TabCtrl2->WriteVisible(false);
    // The form shrinks by the height of the hidden gallery plus a gap of 6 before the buttons are
    // rebuilt.
    WriteClientHeight(GetClientHeight() - (TabCtrl2->Height + 6));
    Buttons->RebuildButtons();
  }

  // "Apply changes to:"
  const bool apply = (DialogFlags & ldShowApplyTo) != 0;
  ApplyLbl->WriteVisible(apply);
  ApplyCmbBx->WriteVisible(apply);
  if (apply) {
    const bool selection = HasSelection(Doc);
    ApplyCmbBx->Items->Add(selection ? "selected paragraphs" : "current paragraph");
    ApplyCmbBx->Items->Add("whole list");
    // Item 0 stands for the paragraphs and item 1 for the whole list, and ShowListDialog reports
    // this index. A list used by a style is fixed to 0 and a fully selected list to 1. Otherwise
    // the user may choose, starting with 0 when something is selected and with 1 when there is
    // just a caret.
    if (IsListUsedByStyle(Doc, *List)) {
      ApplyCmbBx->SetItemIndex(0);
      ApplyCmbBx->WriteEnabled(false);
    } else if (IsWholeListSelected(Doc, *List, static_cast<std::int32_t>(0x80000000u))) {
      ApplyCmbBx->SetItemIndex(1);
      ApplyCmbBx->WriteEnabled(false);
    } else {
      ApplyCmbBx->SetItemIndex(selection ? 0 : 1);
    }
  }

  // Working lists: the given list for its kind, the gallery's defaults for the others.
  const std::int32_t givenKind = List && !IsMixedList(List) ? List->GetListKind() : -1;
  // One list is kept for each kind, so that changing tabs does not lose the edits made under
  // another. All are copies: the caller's list is not touched while the dialog is open.
  for (std::int32_t kind = 0; kind < 3; ++kind) {
    auto list = std::make_unique<TAutoList>();
    if (kind == givenKind) {
      list->AssignLevels(*List);
      list->Doc = List->Doc ? List->Doc : &Doc;
    } else if (const TAutoList* d = DefaultGalleryList(kind)) {
      list->AssignToDoc(*d, Doc);
    }
    WorkingLists[static_cast<std::size_t>(kind)] = std::move(list);
  }
  // Without a single given list, CurrentList takes List as it is, null or the mixed marker.
  // HasList is then false until the user picks a tab or a gallery entry.
  CurrentList = givenKind >= 0 ? WorkingLists[static_cast<std::size_t>(givenKind)].get() : List;

  // Level templates: the gallery's bulleted and numbered outline lists.
  {
    TDoc templates(true);
    TDocOpeningOptions o;
    // The load options point into this string, so it must stay alive until LoadDocument has
    // returned.
    const std::string rtf = BuiltInListGalleryText();
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    if (LoadDocument(templates, o)) {
      // The levels are copied out, because the temporary document and its lists are gone at the
      // end of this block. When loading fails the templates stay as they were.
      if (const TAutoList* b = galleryTemplateList(templates, 65552)) LevelTemplates[0] = b->LevelDefs;
      if (const TAutoList* n = galleryTemplateList(templates, 65551)) LevelTemplates[1] = n->LevelDefs;
    }
    // Done after loading, so that the levels of the given outline replace the built-in ones:
    // switching a level's type and back then restores the user's own format.
    if (givenKind == lkOutline) storeTemplates(*List);
  }

  // The upper tabs: only the given kind's with option 4.
  TabKinds = {0, 1, 2};
  if ((DialogFlags & ldKeepKind) && givenKind >= 0) {
    // Deleting from the highest tab down keeps the positions of those still to be checked equal to
    // their kinds.
    for (std::int32_t k = 2; k >= 0; --k)
      if (k != givenKind) TabCtrl1->Tabs->Delete(k);
    TabKinds = {givenKind};
  }

  // The full-size previews of the preview box and the gallery.
  TListPreviewHost host;
  host.Control = LstBx;
  host.Hit = [this](POINT Mouse, TListPreviewItem& Item) {
    POINT p = LstBx->ScreenToClientPoint(Mouse);
    const std::int32_t i = LstBx->ItemAtPos(p);
    // PreviewMetrics has the preview box in slot 0 and gallery item i in slot i + 1. The drawing
    // code fills the slots, and an item whose list fits its box, without overflow, offers no
    // full-size view.
    if (i < 0 || static_cast<std::size_t>(i + 1) >= PreviewMetrics.size()) return false;
    const TListPreviewMetrics& m = PreviewMetrics[static_cast<std::size_t>(i + 1)];
    if (!m.Overflow) return false;
    const RECT r = LstBx->ItemRect(i);
    Item.Button = LstBx->ClientToScreenPoint(POINT{r.right - ScaleUI(32), r.bottom - ScaleUI(32)});
    Item.Data = i;
    // The two extra pixels are a border of one on each side, matching the inset rectangle that
    // Paint draws into; the offset below adds the same single pixel at the top.
    Item.Extent = SIZE{m.Width - m.Left + 2, m.Height - m.Top + 2};
    Item.ItemOffset = m.ScrollY + 1;
    return true;
  };
  host.Paint = [this](TForm& Window, const TListPreviewItem& Item) {
    const std::int32_t i = Item.Data;
    if (i < 0 || i >= static_cast<std::int32_t>(GalleryItems.size()) || !OwnerDoc) return;
    TAutoList* list = GalleryItems[static_cast<std::size_t>(i)];
    // The associated list still has its old levels until OK, so the working copy with the current
    // edits is drawn in its place.
    if (list == AssociatedList && AssociatedList) list = CurrentList;
    RECT r{1, 1, Window.GetClientWidth() - 1, Window.GetClientHeight() - 1};
    TGenerateListPreviewOptions o;
    CollectStyleNames(list, o);
    DrawListPreview(list, CurrentLevel, list && list->Doc ? *list->Doc : *OwnerDoc, *Window.Canvas, r, AutoPreviewRows,
                    0, &o, nullptr, static_cast<std::uint32_t>(ResolveColorToRGB(clWindow)));
  };
  AddListPreviewHost(host);

  TListPreviewHost preview;
  preview.Control = PreviewPntBx;
  preview.Hit = [this](POINT Mouse, TListPreviewItem& Item) {
    const POINT p = PreviewPntBx->ScreenToClientPoint(Mouse);
    if (PreviewMetrics.empty() || p.x < 0 || p.y < 0 || p.x >= PreviewPntBx->Width || p.y >= PreviewPntBx->Height)
      return false;
    const TListPreviewMetrics& m = PreviewMetrics[0];
    if (!m.Overflow) return false;
    Item.Button = PreviewPntBx->ClientToScreenPoint(
        POINT{PreviewPntBx->Width - ScaleUI(32), PreviewPntBx->Height - ScaleUI(32)});
    // The preview box has no item index, and its Paint function does not read this value.
    Item.Data = -1;
    Item.Extent = SIZE{m.Width - m.Left + 2, m.Height - m.Top + 2};
    Item.ItemOffset = m.ScrollY + 1;
    return true;
  };
  preview.Paint = [this](TForm& Window, const TListPreviewItem&) {
    if (!OwnerDoc) return;
    RECT r{1, 1, Window.GetClientWidth() - 1, Window.GetClientHeight() - 1};
    TGenerateListPreviewOptions o;
    CollectStyleNames(CurrentList, o);
    DrawListPreview(CurrentList, HasList() ? CurrentLevel : NoPreviewLevel, *OwnerDoc, *Window.Canvas, r,
                    AutoPreviewRows, 0, &o, nullptr, static_cast<std::uint32_t>(ResolveColorToRGB(clWindow)));
  };
  AddListPreviewHost(preview);

  // Switched off before the call on purpose: Refresh restores the value it finds, so the form
  // would otherwise stay deaf to the user's changes.
  Updating = false;
  Refresh();
}

// An unset indent is shown as 0, the same value that the calculations in Refresh and ControlChange
// use for it.
void TListForm::setIndent(TUpDownEdit* Edit, std::int32_t Twips) {
  Edit->WriteValue(TwipsToUnits100(Twips == FormatUnset ? 0 : Twips, unit_));
}

// With text that is not valid it answers false and leaves Twips alone, so a half-typed number does
// not reach the level.
bool TListForm::readIndent(TUpDownEdit* Edit, std::int32_t& Twips) {
  if (!Edit->IsValid()) return false;
  Twips = Units100ToTwips(Edit->ReadValue(), unit_);
  return true;
}

void TListForm::loadLevelText() {
  const TListLevel* l = EditedLevel();
  if (!l) return;
  // The editor places its caret before the level's own number, which in a simple list is token 0
  // even when CurrentLevel is higher.
  const std::int32_t own = CurrentList->SingleLevel ? 0 : CurrentLevel;
  LevelTextEditor->Text.Load(l->LevelText, static_cast<char16_t>(own));
  LevelTextEditor->Layout(0);
}

// Brings the controls in line with CurrentList and CurrentLevel. Setting a control can fire its
// change handler, so Updating is on meanwhile; the former value comes back at the end, which lets
// a caller that is itself updating use it. With a list present the edited level is not null, which
// the code below relies on.
void TListForm::Refresh() {
  const bool was = Updating;
  Updating = true;
  const bool list = HasList();
  const bool outline = list && !CurrentList->SingleLevel;
  TListLevel* l = EditedLevel();
  const bool bullet = l && IsBulletNumberStyle(l->NumberStyle);
  if (list) {
    LvlLstBx->WriteItemIndex(CurrentLevel);
    BulLvlRadBtn->WriteChecked(bullet);
    NumLvlRadBtn->WriteChecked(!bullet);
    const TParFormat& p = l->LevelParFormat;
    const std::int32_t left = p.LeftIndent == FormatUnset ? 0 : p.LeftIndent;
    const std::int32_t first = p.FirstIndent == FormatUnset ? 0 : p.FirstIndent;
    if (!bullet) {
      const auto it = std::find(ListDialogNumberStyles.begin(), ListDialogNumberStyles.end(), l->NumberStyle);
      // A style that the box does not offer is shown as item 1, while the level itself keeps its
      // style.
      NumStyleCmbBx->SetItemIndex(it == ListDialogNumberStyles.end() ? 1
                                                                     : static_cast<std::int32_t>(it - ListDialogNumberStyles.begin()));
      NumStyleCmbBx->WriteEnabled(!(outline && l->Legal));
      const std::int32_t style = l->NumberStyle;
      // For these styles the start box is given the level's own notation; for others it uses plain
      // decimal numbers.
      const bool lettered = (style >= 1 && style <= 4) || style == nsDecimalLeadingZero;
      StartAtUpDnEdt->NumberStyle = lettered ? style : nsDecimalNumber;
      StartAtUpDnEdt->Min = style >= 1 && style <= 7 ? 1 : 0;
      // Styles 1 to 7 start at 1 here, so a stored 0 is raised in the level itself, not just in
      // the box, and box and preview agree.
      if (StartAtUpDnEdt->Min == 1 && l->StartAt < 1) l->StartAt = 1;
      StartAtUpDnEdt->WriteValue(l->StartAt);
      StartAtUpDnEdt->WriteEnabled(style != nsNoNumber);
      loadLevelText();
      PrevLvlNumCmbBx->Items->Clear();
      // A level's text may include its own number and those of the levels above it, so at level 3
      // the box offers levels 1 to 3.
      for (std::int32_t i = 0; i <= CurrentLevel; ++i) PrevLvlNumCmbBx->Items->Add("Level " + std::to_string(i + 1));
      PrevLvlNumCmbBx->SetItemIndex(-1);
      FollowNumCmbBx->SetItemIndex(std::min<std::int32_t>(l->Follow, 2));
      RestartChkBx->WriteChecked(l->NoRestart == 0);
      LegalNumChkBx->WriteChecked(l->Legal != 0);
      NumAlignCmbBx->SetItemIndex(std::clamp(l->LabelAlignment, 0, 2));
      setIndent(IndentParTextUpDnEdt, left);
      // The box shows where the number stands, while the format stores an offset from the text: a
      // left indent of 720 with a first line of -360 gives 360. ControlChange does the reverse.
      setIndent(NumAlignUpDnEdt, left + first);
    } else {
      BulPntBx->Invalidate();
      BulFntBtn->WriteEnabled(l->PictureBullet == 0);
      BulPicSizeBtn->WriteEnabled(l->PictureBullet != 0);
      FollowBulCmbBx->SetItemIndex(std::min<std::int32_t>(l->Follow, 2));
      setIndent(IndentTextUpDnEdt, left);
      setIndent(IndentBulUpDnEdt, left + first);
    }
  }
  StyleHintLbl->WriteVisible(outline && PreviewOptions.Style && !AssociatedList);
  NoListPanel->WriteVisible(!list);
  if (!list) {
    // Picks one of the four explanations: 0 for no list, 1 for several lists, and for a style 2 or
    // 3, depending on whether other styles have lists to share.
    std::size_t shown = 0;
    if (PreviewOptions.Style) {
      shown = StyleControlledLists.empty() ? 2 : 3;
    } else {
      shown = CurrentList ? 1 : 0;
    }
    for (std::size_t i = 0; i < NoListLbls.size(); ++i) NoListLbls[i]->WriteVisible(i == shown);
  }
  LvlPanel->WriteVisible(outline);
  LvlTypePanel->WriteVisible(outline);
  PrevLvlNumLbl->WriteVisible(outline);
  PrevLvlNumCmbBx->WriteVisible(outline);
  LegalNumChkBx->WriteVisible(outline);
  RestartChkBx->WriteVisible(outline && CurrentLevel >= 1);
  BulLvlPanel->WriteVisible(list && bullet);
  NumLvlPanel->WriteVisible(list && !bullet);
  // Simple lists: the panels move up.
  const std::int32_t top = outline ? 52 : 30;
  BulLvlPanel->WriteTop(top);
  NumLvlPanel->WriteTop(top);
  BulLvlPanel->WriteLeft(outline ? 62 : 10);
  NumLvlPanel->WriteLeft(outline ? 62 : 10);
  if (DialogFlags & ldShowGallery) {
    if (!KeepGalleryItems) RefillGallery();
    UpdateGalleryButtons();
  } else if (TDlgButton* ok = Buttons->ButtonsByKind[dbOK]) {
    // Without a gallery there is no no-list item to pick, so OK needs a list unless the kind was
    // fixed by the caller.
    ok->WriteEnabled(list || (DialogFlags & ldKeepKind));
  }
  if (list) {
    const auto it = std::find(TabKinds.begin(), TabKinds.end(), CurrentKind());
    TabCtrl1->SetTabIndex(it == TabKinds.end() ? 0 : static_cast<std::int32_t>(it - TabKinds.begin()));
  } else {
    // No tab is marked while there is no single list; clicking one then calls SelectKind and
    // brings in that kind's working list.
    TabCtrl1->SetTabIndex(-1);
  }
  PreviewPntBx->Invalidate();
  Updating = was;
}

// Rebuilds the items of the current gallery page and keeps the highlight where it can. LstBx gets
// empty strings, because the drawing handler takes its content from GalleryItems; both must have
// the same number and order of entries.
void TListForm::RefillGallery() {
  const std::int32_t page = TabCtrl2->GetTabIndex() < 0 ? 0 : TabCtrl2->GetTabIndex();
  // The pointer may belong to an entry that was just deleted from the gallery. It is compared with
  // the new entries but not followed, so this does no harm.
  TAutoList* keep = HighlightedList();
  GalleryItems.clear();
  if (page == 0) {
    // A null entry is the no-list item. It takes position 0 and shifts the gallery's lists by one,
    // so an item index is not an index into the gallery group.
    if (DialogFlags & ldNoListItem) GalleryItems.push_back(nullptr);
    if (HasList()) {
      // With a list defined the page shows its kind alone; without one it offers the lists of all
      // kinds.
      for (TAutoList* l : ListGalleryGroup(CurrentKind())) GalleryItems.push_back(l);
    } else {
      TDoc& g = ListGalleryDoc();
      for (std::int32_t i = 0; i < g.Lists->Count; ++i) GalleryItems.push_back(g.Lists->Get<TAutoList>(i));
    }
    LstBx->Tag = 9501;
  } else {
    GalleryItems = StyleControlledLists;
    keep = AssociatedList;
    LstBx->Tag = 9520;
  }
  // One slot more than there are items, since slot 0 belongs to the preview box.
  PreviewMetrics.assign(GalleryItems.size() + 1, TListPreviewMetrics{});
  LstBx->Items->Clear();
  for (std::size_t i = 0; i < GalleryItems.size(); ++i) LstBx->Items->Add("");
  const auto it = std::find(GalleryItems.begin(), GalleryItems.end(), keep);
  LstBx->WriteItemIndex(keep && it != GalleryItems.end() ? static_cast<std::int32_t>(it - GalleryItems.begin()) : -1);
  // The add bar shows on the gallery page while a list is defined.
  GalleryButtons[0]->WriteVisible(page == 0 && HasList());
  for (std::size_t i = 1; i < GalleryButtons.size(); ++i) {
    const std::int32_t id = static_cast<std::int32_t>(GalleryButtons[i]->Tag);
    // Commands below 9520 belong to the gallery page and the others to the second page; a button
    // shows when both sides of the comparison agree.
    GalleryButtons[i]->WriteVisible((page == 0) == (id < 9520));
  }
}

std::int32_t TListForm::HighlightedItem() const {
  if (!LstBx) return -1;
  const std::int32_t i = LstBx->ReadItemIndex();
  return i >= 0 && i < static_cast<std::int32_t>(GalleryItems.size()) ? i : -1;
}

// Null has two meanings here: nothing is highlighted, or the no-list item is. Code that must tell
// them apart asks HighlightedItem as well.
TAutoList* TListForm::HighlightedList() const {
  const std::int32_t i = HighlightedItem();
  return i < 0 ? nullptr : GalleryItems[static_cast<std::size_t>(i)];
}

// The one place that decides whether a command may run. UpdateGalleryButtons uses it for the
// buttons and RunGalleryCommand asks again, because a double click does not go through a button.
// The branches of that method depend on it for a non-null list.
bool TListForm::GalleryCommandEnabled(std::int32_t Command) {
  const std::int32_t page = TabCtrl2->GetTabIndex() < 0 ? 0 : TabCtrl2->GetTabIndex();
  const std::int32_t item = HighlightedItem();
  TAutoList* list = HighlightedList();
  const bool real = page == 0 && list != nullptr;
  switch (Command) {
    case 9500: return page == 0 && HasList();
    case 9501:
      if (page != 0 || item < 0) return false;
      // An item without a list is the no-list entry, which has something to do only while a list
      // is defined.
      if (!list) return HasList();
      // Loading an entry whose levels equal the current ones would change nothing, so the command
      // is off.
      return !HasList() || !ListLevelsEqual(*list, *CurrentList, 0);
    case 9502: return page == 0;
    case 9503: return real;
    case 9504: return real;
    case 9507: return real && !IsDefaultGalleryList(*list);
    case 9505: return real && GalleryIndexInGroup(*list) > 0;
    case 9506:
      // The last entry cannot move down: with four entries, index 3 gives 3 + 1 < 4, which is
      // false.
      return real && GalleryIndexInGroup(*list) + 1 < static_cast<std::int32_t>(ListGalleryGroup(list->GetListKind()).size());
    case 9508: return ListGalleryChanged();
    case 9520: return page == 1 && list && list != AssociatedList;
    case 9521: return AssociatedList != nullptr;
    default: return false;
  }
}

void TListForm::UpdateGalleryButtons() {
  for (TButton* b : GalleryButtons) b->WriteEnabled(GalleryCommandEnabled(static_cast<std::int32_t>(b->Tag)));
  if (TAutoList* list = HighlightedList(); list && GalleryButtons.size() > 5)
    GalleryButtons[5]->WriteHint(FormatMessage("Set as default %s list format", GalleryKindName(list->GetListKind())));
}

// Gallery commands change the gallery itself and not a copy, so leaving the dialog does not take
// them back. The button therefore reads "Close" after the first change.
void TListForm::markGalleryChanged() {
  MarkListGalleryChanged();
  if (TDlgButton* cancel = Buttons->ButtonsByKind[dbCancel]) cancel->SetText("Close");
}

// Null means the no-list item and also ends the association with a shared list. An entry is copied
// into the working list of its kind, so that editing the levels afterwards does not change the
// gallery.
void TListForm::LoadList(const TAutoList* Entry) {
  if (!Entry) {
    CurrentList = nullptr;
    AssociatedList = nullptr;
    Refresh();
    return;
  }
  const std::int32_t kind = Entry->GetListKind();
  TAutoList& working = *WorkingLists[static_cast<std::size_t>(kind)];
  working.AssignToDoc(*Entry, *OwnerDoc);
  if (kind == lkOutline) storeTemplates(working);
  CurrentList = &working;
  // While this is set Refresh does not rebuild the gallery items. It is cleared right after, so
  // that later calls fill the gallery again.
  KeepGalleryItems = AssociatedList == nullptr && HasList() && (DialogFlags & ldNoListItem) == 0;
  Refresh();
  KeepGalleryItems = false;
}

void TListForm::RunGalleryCommand(std::int32_t Command) {
  if (!GalleryCommandEnabled(Command)) return;
  TAutoList* list = HighlightedList();
  switch (Command) {
    case 9500: {
      // The boxes are checked first, as invalid text has not reached the list and the entry would
      // be added without it.
      if (!ValidateLevelBoxes()) return;
      const auto& group = ListGalleryGroup(CurrentKind());
      const auto same = std::find_if(group.begin(), group.end(),
                                     [&](const TAutoList* g) { return ListLevelsEqual(*g, *CurrentList, 0); });
      if (same != group.end()) {
        const auto it = std::find(GalleryItems.begin(), GalleryItems.end(), *same);
        // The existing entry is highlighted before the question, so that the user sees which list
        // would be duplicated.
        if (it != GalleryItems.end()) LstBx->WriteItemIndex(static_cast<std::int32_t>(it - GalleryItems.begin()));
        if (ShowMessageBox(duplicateQuestion, mkConfirmation, mbYesNo) == mrNo) return;
      }
      TAutoList* added = AddToListGallery(*CurrentList);
      markGalleryChanged();
      RefillGallery();
      const auto it = std::find(GalleryItems.begin(), GalleryItems.end(), added);
      if (it != GalleryItems.end()) LstBx->WriteItemIndex(static_cast<std::int32_t>(it - GalleryItems.begin()));
      break;
    }
    case 9501: LoadList(list); break;
    case 9502:
    case 9503: {
      const bool edit = Command == 9503;
      const std::int32_t kind = HasList() ? CurrentKind() : lkBulleted;
      const TAutoList* source = edit ? list : DefaultGalleryList(kind);
      // A kind without a default list gives nothing to start a new entry from.
      if (!source) return;
      TAutoList copy;
      copy.AssignToDoc(*source, ListGalleryDoc());
      TAutoList* edited = &copy;
      std::int32_t level = CurrentLevel;
      TGenerateListPreviewOptions o;
      o.Style = PreviewOptions.Style;
      o.StyleIndex = PreviewOptions.StyleIndex;
      o.List = PreviewOptions.List;
      // The nested dialog edits a gallery entry and not the style, so style names are hidden and
      // the style's position stays at the level the dialog opened with.
      o.HideStyleNames = 1;
      o.UseInitialLevel = 1;
      o.CallerAssociatedList = AssociatedList;
      // A new or edited entry keeps the current kind. When no list is defined, a new entry may be
      // of another kind, and the tabs stay available.
      if (!ShowListDialog(edited, level, ListGalleryDoc(), edit || HasList() ? ldKeepKind : 0, &o, nullptr,
                          edit ? "Edit List Format" : "New List Format") ||
          !edited)
        return;
      // The dialog may return another list than the copy, and that one belongs to this code. The
      // local copy must not be given to the pointer, since it lives on the stack.
      std::unique_ptr<TAutoList> result(edited == &copy ? nullptr : edited);
      if (edit) {
        ReplaceGalleryEntry(*list, *edited);
      } else {
        AddToListGallery(*edited);
      }
      markGalleryChanged();
      RefillGallery();
      break;
    }
    case 9504: {
      if (IsDefaultGalleryList(*list)) {
        ShowInformation(FormatMessage(defaultRefused, GalleryKindName(list->GetListKind())));
        return;
      }
      if (ShowMessageBox(deleteQuestion, mkConfirmation, mbYesNo) != mrYes) return;
      // Taken before the deletion, so that the highlight can stay at the same place: after
      // deleting item 4 of five, four remain and item 3 is highlighted.
      const std::int32_t item = HighlightedItem();
      DeleteFromListGallery(*list);
      markGalleryChanged();
      RefillGallery();
      const std::int32_t count = static_cast<std::int32_t>(GalleryItems.size());
      LstBx->WriteItemIndex(count == 0 ? -1 : std::min(item, count - 1));
      break;
    }
    case 9505:
    case 9506: {
      MoveInListGallery(*list, Command == 9505 ? -1 : 1);
      markGalleryChanged();
      RefillGallery();
      // The moved list is found by its pointer, so the highlight follows it and repeated clicks
      // keep moving the same entry.
      const auto it = std::find(GalleryItems.begin(), GalleryItems.end(), list);
      if (it != GalleryItems.end()) LstBx->WriteItemIndex(static_cast<std::int32_t>(it - GalleryItems.begin()));
      break;
    }
    case 9507:
      SetDefaultGalleryList(*list);
      markGalleryChanged();
      LstBx->Invalidate();
      break;
    case 9508:
      if (ShowMessageBox(restoreQuestion, mkConfirmation, mbYesNo) != mrYes) return;
      RestoreDefaultListGallery();
      if (TDlgButton* cancel = Buttons->ButtonsByKind[dbCancel]) cancel->SetText("Close");
      Refresh();
      break;
    case 9520: {
      // From here on TakeResult writes the edits into this shared list. The dialog itself goes on
      // with a copy of its levels, so cancelling leaves the other styles' format unchanged.
      AssociatedList = list;
      const std::int32_t kind = list->GetListKind();
      TAutoList& working = *WorkingLists[static_cast<std::size_t>(kind)];
      working.AssignLevels(*list);
      if (kind == lkOutline) storeTemplates(working);
      CurrentList = &working;
      Refresh();
      if (PreviewOptions.Style) {
        const TStyle& s = *PreviewOptions.Style;
        const std::string& name = s.DisplayName.empty() ? s.Name : s.DisplayName;
        ShowOptionalMessage(
            FormatMessage(
                "A word of caution. You have associated the \"%s\" style with the highlighted list format. From now on, "
                "the list-formatting properties of the target style will automatically be used in combination with "
                "those of any other style(s) already associated with the chosen list format.\r\rOf course, you can use "
                "the top panel in this dialog to make changes to any level belonging to this list format. But be aware "
                "that such changes might affect other styles already associated with this list format.\r\rIf you want "
                "to adjust the list formatting options of the target style without affecting other related styles, you "
                "must first dissociate the target style from the highlighted list format. Use the dedicated buttons on "
                "the right (bottom half of this dialog).",
                name.c_str()),
            mkInformation, 35);
      }
      break;
    }
    case 9521:
      AssociatedList = nullptr;
      // The page must be changed before Refresh, as RefillGallery reads it to choose the items.
      // CurrentList stays the working copy, so the levels are kept while the link to the shared
      // list ends.
      TabCtrl2->SetTabIndex(0);
      Refresh();
      break;
    default: break;
  }
  UpdateGalleryButtons();
}

// Moves to the working list of the kind with whatever was edited there before. This is also the
// way from no list or several lists to a defined one.
void TListForm::SelectKind(std::int32_t Kind) {
  if (Kind < 0 || Kind > 2) return;
  CurrentList = WorkingLists[static_cast<std::size_t>(Kind)].get();
  CurrentLevel = std::clamp(CurrentLevel, 0, ListLevelCount - 1);
  Refresh();
}

// Applies to outline lists, where each level chooses its own type; a simple list changes its type
// through the tabs.
void TListForm::SwitchLevelType(bool Bulleted) {
  if (!HasList() || CurrentList->SingleLevel) return;
  TListLevel& l = CurrentList->LevelDefs[static_cast<std::size_t>(CurrentLevel)];
  const bool now = IsBulletNumberStyle(l.NumberStyle);
  if (now == Bulleted) return;
  // The level is saved under its present type before it is overwritten, so switching to a bullet
  // and back returns the same number format, indents included.
  LevelTemplates[now ? 0 : 1][static_cast<std::size_t>(CurrentLevel)] = l;
  l = LevelTemplates[Bulleted ? 0 : 1][static_cast<std::size_t>(CurrentLevel)];
  Refresh();
}

void TListForm::ChooseNumberStyle(std::int32_t Style) {
  TListLevel* l = EditedLevel();
  if (!l) return;
  SetLevelNumberStyle(*l, CurrentList->SingleLevel ? 0 : CurrentLevel, Style);
  Refresh();
}

// Runs after every edit in the level text box. It updates the few affected controls itself instead
// of calling Refresh, which would load the text again and move the caret while the user types.
void TListForm::LevelTextChanged() {
  TListLevel* l = EditedLevel();
  if (!l || Updating) return;
  const std::int32_t before = l->NumberStyle;
  SetLevelText(*l, CurrentList->SingleLevel ? 0 : CurrentLevel, LevelTextEditor->Text.Text());
  if (l->NumberStyle != before) {
    Updating = true;
    // Deleting the level's own number has switched numbering off, so the style box shows its first
    // item and the start value is locked.
    NumStyleCmbBx->SetItemIndex(0);
    StartAtUpDnEdt->NumberStyle = nsDecimalNumber;
    StartAtUpDnEdt->WriteEnabled(false);
    Updating = false;
  }
  PreviewPntBx->Invalidate();
}

// Puts the number of a level into the text at the caret; PutToken moves it when it is there
// already. Levels below the current one are refused, since their numbers cannot be part of this
// label.
void TListForm::InsertLevelNumber(std::int32_t Index) {
  TListLevel* l = EditedLevel();
  if (!l || Index < 0 || Index > CurrentLevel) return;
  LevelTextEditor->Text.PutToken(static_cast<char16_t>(Index));
  l->LevelText = LevelTextEditor->Text.Text();
  const std::int32_t own = CurrentList->SingleLevel ? 0 : CurrentLevel;
  // Inserting the level's own number turns numbering on again, the counterpart of what
  // LevelTextChanged does when that number is deleted.
  if (hasToken(l->LevelText, own) && l->NumberStyle == nsNoNumber) {
    l->NumberStyle = nsDecimal;
    Updating = true;
    NumStyleCmbBx->SetItemIndex(1);
    StartAtUpDnEdt->WriteEnabled(true);
    Updating = false;
  }
  LevelTextEditor->Layout(LevelTextEditor->FirstVisible);
  Updating = true;
  // Clearing the choice makes the box work like a menu: picking the same level again is a change
  // once more.
  PrevLvlNumCmbBx->SetItemIndex(-1);
  Updating = false;
  PreviewPntBx->Invalidate();
}

// Carries a user's change from a control into the edited level. Branches that return early leave
// the updating to the method they call, or drop invalid input. The others end in a full Refresh
// when further controls depend on the value, and otherwise in a repaint.
void TListForm::ControlChange(TObject* Sender) {
  if (Updating) return;
  TListLevel* l = EditedLevel();
  bool reload = false;
  // Tested before the level is checked for null, because choosing another level does not need one.
  if (Sender == LvlLstBx) {
    const std::int32_t i = LvlLstBx->ReadItemIndex();
    if (i >= 0) CurrentLevel = i;
    reload = true;
  } else if (!l) {
    return;
  } else if (Sender == BulLvlRadBtn || Sender == NumLvlRadBtn) {
    // Both radio buttons can report a change when one is clicked, so the one that was switched off
    // is ignored.
    if (dynamic_cast<TRadioButton*>(Sender)->ReadChecked()) SwitchLevelType(Sender == BulLvlRadBtn);
    return;
  } else if (Sender == FollowBulCmbBx || Sender == FollowNumCmbBx) {
    const std::int32_t i = static_cast<TComboBox*>(Sender)->GetItemIndex();
    if (i >= 0) l->Follow = static_cast<std::uint8_t>(i);
    reload = true;
  } else if (Sender == IndentTextUpDnEdt || Sender == IndentParTextUpDnEdt) {
    std::int32_t left = 0;
    if (!readIndent(static_cast<TUpDownEdit*>(Sender), left)) return;
    TParFormat& p = l->LevelParFormat;
    const std::int32_t oldLeft = p.LeftIndent == FormatUnset ? 0 : p.LeftIndent;
    const std::int32_t oldFirst = p.FirstIndent == FormatUnset ? 0 : p.FirstIndent;
    p.LeftIndent = left;
    // Moving the text must leave the number in place: with 720 and -360 the number stands at 360,
    // and a new left indent of 1080 gives a first line of 720 - 360 - 1080 = -720, again 360.
    p.FirstIndent = oldLeft + oldFirst - left;
  } else if (Sender == IndentBulUpDnEdt || Sender == NumAlignUpDnEdt) {
    std::int32_t at = 0;
    if (!readIndent(static_cast<TUpDownEdit*>(Sender), at)) return;
    TParFormat& p = l->LevelParFormat;
    if (p.LeftIndent == FormatUnset) p.LeftIndent = 0;
    // The box holds the number's position, so the text indent is subtracted: 360 with a left
    // indent of 720 is stored as -360.
    p.FirstIndent = at - p.LeftIndent;
  } else if (Sender == NumStyleCmbBx) {
    const std::int32_t i = NumStyleCmbBx->GetItemIndex();
    if (i >= 0) ChooseNumberStyle(ListDialogNumberStyles[static_cast<std::size_t>(i)]);
    return;
  } else if (Sender == StartAtUpDnEdt) {
    if (!StartAtUpDnEdt->IsValid()) return;
    l->StartAt = StartAtUpDnEdt->ReadValue();
  } else if (Sender == PrevLvlNumCmbBx) {
    const std::int32_t i = PrevLvlNumCmbBx->GetItemIndex();
    if (i >= 0) InsertLevelNumber(i);
    return;
  } else if (Sender == RestartChkBx) {
    l->NoRestart = RestartChkBx->ReadChecked() ? 0 : 1;
  } else if (Sender == LegalNumChkBx) {
    l->Legal = LegalNumChkBx->ReadChecked() ? 1 : 0;
    reload = true;
  } else if (Sender == NumAlignCmbBx) {
    const std::int32_t i = NumAlignCmbBx->GetItemIndex();
    if (i >= 0) l->LabelAlignment = i;
  }
  if (reload) {
    Refresh();
  } else {
    PreviewPntBx->Invalidate();
    // The second page draws the associated item from CurrentList, so it has to follow each edit
    // too.
    if (TabCtrl2->GetTabIndex() == 1) LstBx->Invalidate();
  }
}

// Checks just the boxes that belong to the level's type, as the other panel is hidden and may hold
// old text. Disabled boxes are skipped, and the first invalid one is reported.
bool TListForm::ValidateLevelBoxes() {
  TListLevel* l = EditedLevel();
  if (!l) return true;
  const bool bullet = IsBulletNumberStyle(l->NumberStyle);
  std::vector<TUpDownEdit*> boxes;
  if (bullet) {
    boxes = {IndentBulUpDnEdt, IndentTextUpDnEdt};
  } else {
    boxes = {StartAtUpDnEdt, NumAlignUpDnEdt, IndentParTextUpDnEdt};
  }
  for (TUpDownEdit* e : boxes) {
    if (!e->ReadEnabled()) continue;
    if (!e->IsValid()) {
      e->ReportInvalid();
      return false;
    }
  }
  return true;
}

// Fills O for drawing one list, with the names of the styles that use it and their levels. A style
// being edited brings its own style table; without one the names come from the list's document.
void TListForm::CollectStyleNames(const TAutoList* List, TGenerateListPreviewOptions& O) const {
  O.List = PreviewOptions.List;
  O.Style = PreviewOptions.Style;
  O.StyleIndex = PreviewOptions.StyleIndex;
  O.HideStyleNames = PreviewOptions.HideStyleNames;
  O.UseInitialLevel = PreviewOptions.UseInitialLevel;
  O.StyleNames.clear();
  if (!List || IsMixedList(List)) return;
  // Simple lists have a single level, so multiplying by 0 puts the names at level 0 whatever level
  // a style has stored.
  const std::int32_t factor = List->SingleLevel ? 0 : 1;
  auto nameOf = [](const TStyle& S) { return S.DisplayName.empty() ? S.Name : S.DisplayName; };
  if (const TStyle* edited = PreviewOptions.Style; edited && edited->Owner) {
    const TStyleList& styles = *edited->Owner;
    for (std::int32_t i = 0; i < styles.Count(); ++i) {
      const TStyle& s = *styles.GetStyle(i);
      if (i == PreviewOptions.StyleIndex) {
        if (List == CurrentList)
          O.StyleNames.emplace_back(nameOf(s), (PreviewOptions.UseInitialLevel ? InitialLevel : CurrentLevel) * factor);
        continue;
      }
      if (!s.HasList() || !styles.Refs) continue;
      const TAutoList* its = styles.Refs->GetAs<TAutoList>(s.ParFormat.List);
      // The working copy is another object than the shared list, so styles linked to the shared
      // list must be matched through the association.
      const bool associated =
          List == CurrentList && its && (its == AssociatedList || its == PreviewOptions.CallerAssociatedList);
      if (its == List || associated)
        O.StyleNames.emplace_back(nameOf(s), (s.ParFormat.ListLevel == FormatUnset ? 0 : s.ParFormat.ListLevel) * factor);
    }
    return;
  }
  const TDoc* doc = List->Doc;
  if (!doc || !doc->Styles) return;
  const std::int32_t id = doc->Refs.IdOf(List);
  // An id of 0 ends the loop at once: it would otherwise match the styles that have no list.
  for (std::int32_t i = 0; id && i < doc->Styles->Count(); ++i) {
    const TStyle& s = *doc->Styles->GetStyle(i);
    if (s.ParFormat.List == id)
      O.StyleNames.emplace_back(nameOf(s), (s.ParFormat.ListLevel == FormatUnset ? 0 : s.ParFormat.ListLevel) * factor);
  }
}

void TListForm::PaintPreview(TObject*) {
  if (!OwnerDoc) return;
  TCanvas& c = *PreviewPntBx->Canvas;
  const RECT r{0, 0, PreviewPntBx->Width, PreviewPntBx->Height};
  TGenerateListPreviewOptions o;
  CollectStyleNames(CurrentList, o);
  // The drawing stores its measurements in slot 0, where the preview host looks for overflow, so
  // the slot must exist even before the gallery was filled.
  if (PreviewMetrics.empty()) PreviewMetrics.resize(1);
  DrawListPreview(CurrentList, HasList() ? CurrentLevel : NoPreviewLevel, *OwnerDoc, c, r, AutoPreviewRows, 0, &o,
                  &PreviewMetrics[0], static_cast<std::uint32_t>(ResolveColorToRGB(clBtnFace)));
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(clBtnShadow);
  c.FrameRect(r);
}

void TListForm::PaintBullet(TObject*) {
  if (!OwnerDoc || !HasList()) return;
  TCanvas& c = *BulPntBx->Canvas;
  const RECT r{0, 0, BulPntBx->Width, BulPntBx->Height};
  DrawListPreview(CurrentList, CurrentLevel, *OwnerDoc, c, RECT{1, 1, r.right - 1, r.bottom - 1}, 1, lpSingleItem,
                  nullptr, nullptr, static_cast<std::uint32_t>(ResolveColorToRGB(clWindow)));
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(clWindowText);
  c.FrameRect(r);
}

void TListForm::DrawGalleryItem(std::int32_t Index, RECT Rect, bool Selected) {
  if (Index < 0 || Index >= static_cast<std::int32_t>(GalleryItems.size()) || !OwnerDoc) return;
  TAutoList* list = GalleryItems[static_cast<std::size_t>(Index)];
  // Shows the edits in the item of the shared list although that list is not changed before OK.
  if (list && list == AssociatedList) list = CurrentList;
  const std::int32_t page = TabCtrl2->GetTabIndex() < 0 ? 0 : TabCtrl2->GetTabIndex();
  TGenerateListPreviewOptions o;
  CollectStyleNames(list, o);
  o.HideStyleNames = page == 0 ? 1 : 0;
  const bool isDefault = list && list->Doc == &ListGalleryDoc() && IsDefaultGalleryList(*list);
  // Resized before the reference below is taken, since growing the vector would leave the
  // reference dangling.
  if (PreviewMetrics.size() < GalleryItems.size() + 1) PreviewMetrics.resize(GalleryItems.size() + 1);
  TListPreviewMetrics& m = PreviewMetrics[static_cast<std::size_t>(Index + 1)];
  TCanvas& c = *LstBx->Canvas;
  DrawListPreview(list, CurrentLevel, list && list->Doc ? *list->Doc : *OwnerDoc, c, Rect, AutoPreviewRows,
                  isDefault ? lpDefaultMark : 0, &o, &m, static_cast<std::uint32_t>(ResolveColorToRGB(clWindow)));
  m.EntryIndex = Index;
  c.Brush->WriteStyle(bsSolid);
  // FrameRect draws with the brush, so an unselected item gets its two inner frames in the window
  // colour.
  c.Brush->WriteColor(Selected ? clHighlight : clWindow);
  c.FrameRect(RECT{Rect.left + 1, Rect.top + 1, Rect.right - 1, Rect.bottom - 1});
  c.FrameRect(RECT{Rect.left + 2, Rect.top + 2, Rect.right - 2, Rect.bottom - 2});
  c.Brush->WriteColor(clBtnFace);
  c.FrameRect(Rect);
}

void TListForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Cancel and the other buttons need no check of the boxes, so wrong input cannot keep the user
  // in the dialog.
  if (button && button->Kind != dbOK) return;
  if (!ValidateLevelBoxes()) {
    // With ModalResult at 0 the dialog stays open for the user to correct the value.
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

// Hands over the outcome after OK and may be called once for a run, because releasing the working
// list empties its slot. CurrentList still points at the released list, which now belongs to the
// caller. Level is 0 for a simple list, for several lists and for no list.
TAutoList* TListForm::TakeResult(std::int32_t& Level) {
  Level = 0;
  // Several lists left as they were stay several lists.
  if (IsMixedList(CurrentList)) return CurrentList;
  if (!HasList()) return nullptr;
  if (!CurrentList->SingleLevel) Level = CurrentLevel;
  if (AssociatedList) {
    // Here the edits reach the shared list and with it the other styles that use it. This list is
    // not a new one, so the caller does not get ownership.
    AssociatedList->AssignLevels(*CurrentList);
    return AssociatedList;
  }
  const std::int32_t kind = CurrentKind();
  return WorkingLists[static_cast<std::size_t>(kind)].release();
}

// Runs the dialog once. List and Level change only after OK, and a returned working list is the
// caller's to delete. The form is freed on every way out, an exception included.
bool ShowListDialog(TAutoList*& List, std::int32_t& Level, TDoc& Doc, std::int32_t Flags,
                    const TGenerateListPreviewOptions* Options, std::int32_t* ApplyTo, const std::string& Caption) {
  auto* form = CreateForm<TListForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(List, Level, Doc, Flags, Options, Caption);
    ok = form->RunModal() == mrOk;
    if (ok) {
      // Asks the form's flags and not the given ones, as Setup drops the choice when there is no
      // single list; the answer is then 0. The box must be read before the form is freed.
      if (ApplyTo) *ApplyTo = (form->DialogFlags & ldShowApplyTo) ? form->ApplyCmbBx->GetItemIndex() : 0;
      List = form->TakeResult(Level);
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
