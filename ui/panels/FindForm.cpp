// The Find / Replace window: its controls, layout, histories and settings,
// the way the user reaches it, and the services it installs.
#include "ui/panels/FindForm.h"

#include <algorithm>
#include <string>

#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/CharClasses.h"
#include "core/text/Languages.h"
#include "core/utils/Locale.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "document/model/FormatWords.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/LocationPreview.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandRunners.h"
#include "platform/controls/ListBoxes.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/panels/PanelCommon.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/panels/find/Pattern.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/ToolWindows.h"

// Builds and drives the single Find / Replace window held in this global. Its controls are looked
// up by name once the form is loaded, and both tabs share one panel that moves to the active
// sheet. Search options and format criteria live in FindWindowState rather than in the controls:
// handlers write the state and then call UpdateLayout, which draws the controls from it.
// LayoutReady keeps that drawing from being taken for user input. Commands, saved settings and
// toolbar changes reach the window through hooks that look at this pointer when they are called,
// so it may be nil at that time.
TFindReplaceForm* FindReplaceForm = nullptr;

namespace {

// The special-symbol menu: the letter after '^' and its caption.
struct TSymbolItem {
  char16_t Letter;
  const char* Caption;
};
// The order here is the menu's order. SymBtnClick shows an entry when its letter is among those
// SpecialSymbolLetters returns for the box, so a new symbol has to be known there as well to
// appear.
constexpr TSymbolItem SymbolItems[] = {
    {u'p', "&Paragraph End Mark"}, {u'l', "&Line Break"},         {u'n', "Col&umn Break"},
    {u'm', "P&age Break"},         {u'b', "Section &Break"},      {u't', "&Tab"},
    {u'g', "Pi&cture"},            {u'f', "&Footnote Mark"},      {u'e', "Endnote Mar&k"},
    {u'w', "&White Space"},        {u's', "Nonbreaking &Space"},  {u'~', "Nonbreaking &Hyphen"},
    {u'-', "Optio&nal Hyphen"},    {u'+', "Long &Dash"},          {u'=', "Sho&rt Dash"},
    {u'^', "L&id Symbol"},         {u'?', "An&y Character"},      {u'#', "Any Di&git"},
    {u'$', "Any L&etter"},         {u'U', "Any Uppercase Letter"}, {u'L', "Any Lowercase Letter"},
    {u'&', "Find What Text"},      {u'c', "Clipboard Contents"},
};

// Edit option "Find word at cursor".
constexpr std::int32_t EditFindWordAtCursor = 0x08;
// Flags of GetFragmentText for the Find box: one line, search notation.
constexpr std::uint8_t BoxTextFlags = rtSingleLine | rtSearchNotation;
// The longest selection that goes into the Find box.
constexpr std::size_t MaxSelectionForBox = 64;

// The format buttons under the Find box and under the Replace box.
const std::vector<TCommandId> FindFormatIds{12001, 9001, 9301, 12441};
// Both id lists must keep the order font, paragraph, style, language, because placeFormatBars
// pairs the buttons with the strings of FormatHints by index.
const std::vector<TCommandId> ReplaceFormatIds{12002, 9002, 9302, 12442};

// With exact set, the texts must match unit for unit; otherwise whatever LocaleCompareTextW ranks
// as equal counts as the same history entry.
bool textsEqual(const std::u16string& a, const std::u16string& b, bool exact) {
  return exact ? a == b : LocaleCompareTextW(a, b) == 0;
}

}  // namespace

const TClassInfo& TFindReplaceForm::StaticClass() {
  static const TClassInfo info{"TFindReplaceForm", &TFloatingNonModalForm::StaticClass(), nullptr, {}};
  return info;
}

// Registers the event handlers under their names. The strings are looked up as text, so renaming a
// method here without its string goes unnoticed by the compiler.
TFindReplaceForm::TFindReplaceForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner) {
  RegisterMethod("PageControlChange", TNotifyEvent([this](TObject* s) { PageControlChange(s); }));
  RegisterMethod("FindNextBtnClick", TNotifyEvent([this](TObject* s) { FindNextBtnClick(s); }));
  RegisterMethod("FindAllBtnClick", TNotifyEvent([this](TObject* s) { FindAllBtnClick(s); }));
  RegisterMethod("RplcBtnClick", TNotifyEvent([this](TObject* s) { RplcBtnClick(s); }));
  RegisterMethod("RplcAllBtnClick", TNotifyEvent([this](TObject* s) { RplcAllBtnClick(s); }));
  RegisterMethod("MoreLessSpdBtnClick", TNotifyEvent([this](TObject* s) { MoreLessSpdBtnClick(s); }));
  RegisterMethod("CloseBtnClick", TNotifyEvent([this](TObject* s) { CloseBtnClick(s); }));
  RegisterMethod("OptionClick", TNotifyEvent([this](TObject* s) { OptionClick(s); }));
  RegisterMethod("FmtChkBxClick", TNotifyEvent([this](TObject* s) { FmtChkBxClick(s); }));
  RegisterMethod("ScopeRadBtnClick", TNotifyEvent([this](TObject* s) { ScopeRadBtnClick(s); }));
  RegisterMethod("BoxChange", TNotifyEvent([this](TObject* s) { BoxChange(s); }));
  RegisterMethod("FormActivate", TNotifyEvent([this](TObject* s) { FormActivate(s); }));
  RegisterMethod("FormDeactivate", TNotifyEvent([this](TObject* s) { FormDeactivate(s); }));
  RegisterMethod("FormClose",
                 TCloseEvent([this](TObject* s, TCloseAction& a) { FormClose(s, a); }));
}

// Fills the control fields by component name. Much of the later code, UpdateLayout above all, uses
// these fields without a nil test, so the names must match the form's components.
void TFindReplaceForm::AfterLoad() {
  TFloatingNonModalForm::AfterLoad();
  PageControl = FindComponentAs<TPageControl>("PageControl");
  FindSheet = FindComponentAs<TTabSheet>("FindSheet");
  ReplaceSheet = FindComponentAs<TTabSheet>("ReplaceSheet");
  Panel = FindComponentAs<TPanel>("Panel");
  FindLbl = FindComponentAs<TLabel>("FindLbl");
  FindCmbBx = FindComponentAs<TComboBoxW>("FindCmbBx");
  FindFmtChkBx = FindComponentAs<TCheckBox>("FindFmtChkBx");
  ReplaceLbl = FindComponentAs<TLabel>("ReplaceLbl");
  ReplaceCmbBx = FindComponentAs<TComboBoxW>("ReplaceCmbBx");
  RplcFmtChkBx = FindComponentAs<TCheckBox>("RplcFmtChkBx");
  FindNextBtn = FindComponentAs<TButton>("FindNextBtn");
  FindAllBtn = FindComponentAs<TButton>("FindAllBtn");
  RplcBtn = FindComponentAs<TButton>("RplcBtn");
  RplcAllBtn = FindComponentAs<TButton>("RplcAllBtn");
  MoreLessSpdBtn = FindComponentAs<TButton>("MoreLessSpdBtn");
  CloseBtn = FindComponentAs<TButton>("CloseBtn");
  OptPanel = FindComponentAs<TGroupBox>("OptPanel");
  WholeWordsChkBx = FindComponentAs<TCheckBox>("WholeWordsChkBx");
  MatchChkBx = FindComponentAs<TCheckBox>("MatchChkBx");
  WildcardChkBx = FindComponentAs<TCheckBox>("WildcardChkBx");
  DirectionLbl = FindComponentAs<TLabel>("DirectionLbl");
  DirectionCmbBx = FindComponentAs<TComboBox>("DirectionCmbBx");
  SearchScopeLbl = FindComponentAs<TLabel>("SearchScopeLbl");
  SearchScopeLbl2 = FindComponentAs<TLabel>("SearchScopeLbl2");
  SelRadBtn = FindComponentAs<TRadioButton>("SelRadBtn");
  WholeDocRadBtn = FindComponentAs<TRadioButton>("WholeDocRadBtn");
  // The panel lies on the active tab's sheet.
  if (Panel && FindSheet) {
    // The panel starts on the Find sheet; PageControlChange moves it when the other tab becomes
    // active.
    Panel->SetParent(FindSheet);
    Panel->SetBounds(0, 0, Panel->Width, Panel->Height);
  }
  // Owned by the form from here on and released in BeforeDestruction.
  passStop_ = AllocCompoundFragment();
}

// Releases the fragment and clears the field, then drops the global pointer if it still points
// here, so the installed hooks find nil instead of a destroyed form.
void TFindReplaceForm::BeforeDestruction() {
  if (passStop_) ReleaseCompoundFragment(passStop_);
  passStop_ = nullptr;
  if (FindReplaceForm == this) FindReplaceForm = nullptr;
  TFloatingNonModalForm::BeforeDestruction();
}

std::u16string TFindReplaceForm::FindText() { return FindCmbBx ? FindCmbBx->GetTextW() : std::u16string(); }
std::u16string TFindReplaceForm::ReplaceText() {
  return ReplaceCmbBx ? ReplaceCmbBx->GetTextW() : std::u16string();
}

// ---- showing -------------------------------------------------------------------------

void TFindReplaceForm::ShowFindReplace(std::int32_t Page) {
  // With the edit option set, the Find box is filled from the document first: from the selection
  // if there is one, otherwise from the word at the caret. When neither gives a text, the box
  // keeps what it had.
  TDoc* doc = activeDoc();
  if (doc && (Options.Edit.Flags & EditFindWordAtCursor)) {
    std::u16string text;
    if (HasSelection(*doc)) {
      const TFragment& f = *doc->Selection->GetItem(0);
      // A selection of several fragments, or one that crosses a paragraph end, is not taken over,
      // since the box holds a single line.
      if (doc->Selection->GetCount() == 1 && f.StartPos.Par == f.EndPos.Par) {
        GetFragmentText(*doc, f, BoxTextFlags, text);
        // An overlong selection is dropped rather than cut: 64 units are taken over, 65 leave the
        // box as it was.
        if (text.size() > MaxSelectionForBox) text.clear();
      }
    } else {
      TTextSpan word;
      GetWordAt(*doc, doc->Caret, word);
      if (word.Length > 0) GetRangeText(*doc, word, BoxTextFlags, text);
    }
    if (!text.empty()) FindCmbBx->SetTextW(text);
  }
  // Page numbers other than 1 open the Find tab.
  ActivePage = Page == 1 ? 1 : 0;
  if (PageControl) PageControl->WriteActivePage(ActivePage == 1 ? ReplaceSheet : FindSheet);
  // The window is sized on its first showing only; later showings keep the height that the More /
  // Less button gave it.
  UpdateLayout(!LaidOut);
  LaidOut = true;
  // Called directly so that the shared panel moves to the chosen sheet even if setting the active
  // page raised no change event.
  PageControlChange(nullptr);
  ShowFloating();
  WriteActiveControl(FindCmbBx);
  BringToFront();
  if (Handle) SetForegroundWindow(Handle);
  if (FindCmbBx && FindCmbBx->CanFocus()) FindCmbBx->SetFocus();
}

// Runs a command by number: 0 find next, 1 replace next, 2 repeat the last one, 3 replace all.
// Until a search or replace has been done in the window (FindDone, ReplaceDone) there is nothing
// to continue, so the window opens on the matching tab instead.
void TFindReplaceForm::RunCommand(std::int32_t Kind) {
  if (Busy) return;
  switch (Kind) {
    case 0:
      if (FindDone) FindNext();
      else ShowFindReplace(0);
      break;
    case 1:
      if (ReplaceDone) ReplaceNext();
      else ShowFindReplace(1);
      break;
    // Without an earlier command this acts as find next. Replace all is mapped to 3; other
    // LastCommand values are passed on as they are, so their numbers must agree with the cases of
    // this switch.
    case 2: RunCommand(LastCommand == flcNone ? 0 : LastCommand == flcReplaceAll ? 3 : LastCommand); break;
    case 3:
      if (ReplaceDone) FindAll(true);
      else ShowFindReplace(1);
      break;
    default: break;
  }
}

// ---- layout --------------------------------------------------------------------------

void TFindReplaceForm::makeSymbolButtons() {
  // Made at the first layout and kept. The Find button stands for all three objects in this test,
  // so they have to be created together.
  if (FindSymBtn || !Panel) return;
  auto make = [this](TComboBoxW* box) {
    auto* b = new TSpeedButton(this);
    b->SetParent(Panel);
    b->SetText("^");
    b->WriteHint("Add special symbol");
    b->OnClick = [this](TObject* s) { SymBtnClick(s); };
    // A square as high as the box, 3 scaled units to its right.
    b->SetBounds(box->Left + box->Width + ScaleUI(3), box->Top, box->Height, box->Height);
    return b;
  };
  FindSymBtn = make(FindCmbBx);
  ReplaceSymBtn = make(ReplaceCmbBx);
  SymbolMenu = new TPopupMenu(this);
}

// Draws the whole window from ActivePage, MoreOptions and FindWindowState. Resize also sets the
// heights, and is passed when the More / Less state may have changed or the window has not been
// laid out yet.
void TFindReplaceForm::UpdateLayout(bool Resize) {
  // Setting a check box below can raise its click event. OptionClick and FmtChkBxClick return
  // while this is false; otherwise they would read half-updated controls back into the search
  // state.
  LayoutReady = false;
  const bool replacePage = ActivePage == 1;
  const bool more = MoreOptions != 0;
  FindFmtChkBx->WriteVisible(more);
  ReplaceLbl->WriteVisible(replacePage);
  ReplaceCmbBx->WriteVisible(replacePage);
  RplcFmtChkBx->WriteVisible(replacePage && more);
  RplcBtn->WriteVisible(replacePage);
  RplcAllBtn->WriteVisible(replacePage);
  FindAllBtn->WriteVisible(!replacePage);
  OptPanel->WriteVisible(more);
  // MoreOptions is 0 or 1, so the label lies at 52 or, below the row of the Find format box, at 92
  // (before scaling). The box and the check box under it are placed from the label, so this order
  // matters.
  ReplaceLbl->WriteTop(ScaleUI(MoreOptions * 40 + 52));
  ReplaceCmbBx->WriteTop(ReplaceLbl->Top + ScaleUI(16));
  RplcFmtChkBx->WriteTop(ReplaceCmbBx->Top + ReplaceCmbBx->Height + ScaleUI(4));
  makeSymbolButtons();
  if (FindSymBtn) {
    FindSymBtn->WriteVisible(true);
    ReplaceSymBtn->WriteVisible(replacePage);
    ReplaceSymBtn->WriteTop(ReplaceCmbBx->Top);
  }
  // A format bar needs the extended view and its ticked check box; the Replace bar also needs the
  // Replace tab.
  placeFormatBars(more && FindFmtChkBx->ReadChecked(), more && replacePage && RplcFmtChkBx->ReadChecked());
  const std::uint8_t flags = FindWindowState.FindTextFlags;
  WildcardChkBx->WriteChecked((flags & ftfWildcards) != 0);
  WholeWordsChkBx->WriteChecked((flags & ftfWholeWords) && !(flags & ftfWildcards));
  WholeWordsChkBx->WriteEnabled(!(flags & ftfWildcards));
  MatchChkBx->WriteChecked((flags & ftfExactMatch) != 0);
  // Item 0 of the list is backward and item 1 stands for the other direction; OptionClick reads it
  // the same way.
  DirectionCmbBx->SetItemIndex((flags & ftfBackward) ? 0 : 1);
  MoreLessSpdBtn->SetText(more ? "Less" : "More");
  if (Resize) {
    // The extended view adds 80 units to the three heights: the client area is 145 high, or 225
    // with the options shown.
    const std::int32_t extra = MoreOptions * 80;
    const std::int32_t oldHeight = Height;
    Panel->WriteHeight(ScaleUI(extra + 97));
    PageControl->WriteHeight(ScaleUI(extra + 130));
    SetClientSize(GetClientWidth(), ScaleUI(extra + 145));
    // The window keeps its bottom above the main window's bottom; shrunk
    // from there, it moves down to stay on it.
    if (App && App->MainForm && App->MainForm != this && ShowCount > 0) {
      // Applies only to a window that has been shown and is not itself the main form.
      const std::int32_t mainBottom = App->MainForm->Top + App->MainForm->Height;
      // For example, with the main window's bottom at 900, a window at top 600 that grows to 400
      // would end at 1000 and moves up to 500. The lower limit of 0 keeps its top on the screen's
      // coordinates when it is taller than that room.
      if (Height > oldHeight && Top + Height > mainBottom) SetPos(Left, std::max(0, mainBottom - Height));
      else if (Height < oldHeight && Top + oldHeight == mainBottom) SetPos(Left, Top + ScaleUI(80));
    }
  }
  LayoutReady = true;
}

// Returns four hints in the order font, paragraph, style, language, one for each button of a
// format bar. The formats are copied before fields are unset, so the criteria themselves stay as
// they are.
std::vector<std::string> TFindReplaceForm::FormatHints(bool Replace) {
  const TFindFormat& f = FindWindowState.FindFormats[Replace ? 1 : 0];
  std::vector<std::string> hints;
  // The font: every set character field but the language, which has its
  // own button.
  TCharFormat chars = f.CharFormat;
  chars.Language = FormatUnset;
  std::string text;
  DescribeFormat(chars, UnsetParFormat, ", ", text, 0);
  if (text.empty())
    hints.push_back(Replace ? "No font format specified to format found text with"
                            : "No font format specified to search for");
  else
    hints.push_back((Replace ? "Format found text with " : "Search for ") + text);
  // The paragraph, without its style, tab table and list fields.
  TParFormat par = f.ParFormat;
  for (int field : {14, 16, 17, 18, 19}) par.Field(field) = FormatUnset;
  DescribeFormat(UnsetCharFormat, par, ", ", text, 0);
  if (text.empty())
    hints.push_back(Replace ? "No paragraph format specified to format found text with"
                            : "No paragraph format specified to search for");
  else
    hints.push_back((Replace ? "Format found text with " : "Search for ") + text);
  const std::string style = utf8(f.StyleName);
  if (style.empty())
    hints.push_back(Replace ? "No style specified to apply to found text" : "No style specified to search for");
  else
    hints.push_back(Replace ? "Apply \"" + style + "\" style to found text" : "Search for \"" + style + "\" style");
  const std::int32_t lang = f.CharFormat.Language;
  if (lang == FormatUnset) {
    hints.push_back(Replace ? "No language specified to mark found text with"
                            : "No language specified to search for");
  } else {
    // Without a language manager the hint shows the language's number.
    const std::string name = GetLangManager() ? GetLangManager()->GetLanguageName(lang) : std::to_string(lang);
    hints.push_back(Replace ? "Mark found text with the \"" + name + "\" language"
                            : "Search for text marked with the \"" + name + "\" language");
  }
  return hints;
}

// Shows or hides the two format bars. A bar is created when it is first needed and afterwards just
// placed again, with fresh hints and button states.
void TFindReplaceForm::placeFormatBars(bool ShowFind, bool ShowReplace) {
  if (!Panel) return;
  const TToolbarMetrics& m = ToolbarMetrics();
  const std::int32_t height = m.Button + 2 * m.Spacing;
  // Room for four buttons with a gap each and a margin on both sides: buttons of 22 with a spacing
  // of 2 give a bar 100 wide and 26 high.
  const std::int32_t width = 4 * (m.Button + m.Spacing) + 2 * m.Spacing;
  // The bar is taken by reference, so a new one is stored in the form's own field and found again
  // at the next layout.
  auto place = [&](TCommandBar*& bar, TCheckBox* check, bool show, bool replace) {
    if (!show) {
      if (bar) bar->WriteVisible(false);
      return;
    }
    if (!bar) {
      bar = new TCommandBar(this);
      bar->SetParent(Panel);
      bar->SetBounds(0, 0, width, height);
      bar->BuildButtons(replace ? ReplaceFormatIds : FindFormatIds, 0, 0, 0, 1, width);
    }
    // Centres the bar on its check box. A bar 26 high beside a box 17 high starts 4 above the
    // box's top, as -9 / 2 rounds towards zero.
    bar->SetBounds(check->Left + check->Width, check->Top + (check->Height - height) / 2, width, height);
    const std::vector<std::string> hints = FormatHints(replace);
    for (std::size_t i = 0; i < bar->Items.size() && i < hints.size(); ++i) bar->Items[i]->Hint = hints[i];
    bar->UpdateButtons();
    bar->WriteVisible(true);
  };
  place(FindFmtBar, FindFmtChkBx, ShowFind, false);
  place(RplcFmtBar, RplcFmtChkBx, ShowReplace, true);
}

// Frees both bars and clears their fields, which makes placeFormatBars build new ones with the
// current toolbar metrics. A layout has to follow for them to appear again.
void TFindReplaceForm::FreeFormatBars() {
  for (TCommandBar** bar : {&FindFmtBar, &RplcFmtBar}) {
    if (*bar) (*bar)->Free();
    *bar = nullptr;
  }
}

// Takes ActivePage from the tab control and moves the shared panel to that sheet. It also runs
// with a nil sender from ShowFindReplace.
void TFindReplaceForm::PageControlChange(TObject*) {
  if (PageControl && PageControl->ActivePage) {
    ActivePage = PageControl->ActivePage == ReplaceSheet ? 1 : 0;
    if (Panel && Panel->Parent != PageControl->ActivePage) {
      Panel->SetParent(PageControl->ActivePage);
      Panel->SetBounds(0, 0, Panel->Width, Panel->Height);
    }
  }
  UpdateLayout(false);
}

// Shows either the two scope buttons, when the document's selection offers a choice, or a line of
// text naming the scope. Without a document the mode is 0 and the line is empty.
void TFindReplaceForm::UpdateScopeLabel() {
  TDoc* doc = activeDoc();
  ScopeChoiceShown = doc && doc->SearchScopeMode != 2 && SelectionOffersScopeChoice(*doc);
  const std::uint8_t mode = doc ? GetScopeMode(*doc) : 0;
  SearchScopeLbl2->WriteVisible(ScopeChoiceShown);
  SelRadBtn->WriteVisible(ScopeChoiceShown);
  WholeDocRadBtn->WriteVisible(ScopeChoiceShown);
  if (ScopeChoiceShown) {
    SearchScopeLbl->SetText("");
    SelRadBtn->WriteChecked(mode == 1);
    WholeDocRadBtn->WriteChecked(mode != 1);
  } else {
    SearchScopeLbl->SetText(mode == 1 ? "Searching selection" : mode == 2 ? "Searching document remainder" : "");
  }
  // The buttons can be used just while this window is the active one; FormDeactivate disables them
  // again.
  const bool active = Handle && GetActiveWindow() == Handle;
  SelRadBtn->WriteEnabled(active);
  WholeDocRadBtn->WriteEnabled(active);
}

// ---- histories and settings ----------------------------------------------------------

void TFindReplaceForm::AddToHistory(TComboBoxW* Combo, const std::u16string& Text) {
  // Moves the text to the top of the box's list, adding it if it is new. Empty texts are not
  // remembered.
  if (!Combo || Text.empty()) return;
  TWideStringList items;
  Combo->GetItemsW(items);
  const bool exact = (FindWindowState.FindTextFlags & ftfExactMatch) != 0;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < items.Count && found < 0; ++i)
    if (textsEqual(items.GetString(i), Text, exact)) found = i;
  if (found >= 0) {
    // The old entry is removed and the new spelling inserted, so without exact match a text that
    // differs in case alone, if the comparison ignores case, replaces the earlier one.
    items.Delete(found);
  } else {
    const bool starting = FindServices().StartingUp && FindServices().StartingUp();
    // Trimming stops one below the limit to leave room for the insertion: with 10 to keep and 10
    // present, the last is deleted and the new text makes 10 again. At least one entry is kept.
    const std::int32_t keep = std::max(1, Options.General.DocsToKeep);
    // While the program starts, saved lists are loaded without trimming.
    if (!starting)
      while (items.Count >= keep) items.Delete(items.Count - 1);
  }
  items.Insert(0, Text);
  Combo->SetItemsW(items);
  Combo->SetItemIndex(0);
}

// Shortens both histories to the new limit, at least 1, dropping the oldest entries at the end.
// Lists already short enough are not touched.
void TFindReplaceForm::TruncateHistories(std::int32_t Keep) {
  const std::int32_t keep = std::max(1, Keep);
  for (TComboBoxW* combo : {FindCmbBx, ReplaceCmbBx}) {
    TWideStringList items;
    combo->GetItemsW(items);
    if (items.Count <= keep) continue;
    // The typed text is saved and written back, because replacing the list may disturb the edit
    // field.
    const std::u16string text = combo->GetTextW();
    while (items.Count > keep) items.Delete(items.Count - 1);
    combo->SetItemsW(items);
    combo->SetTextW(text);
  }
}

// Takes over saved settings. Position goes to SavedLeft and SavedTop and does not move the window
// here.
void TFindReplaceForm::ApplySettings(const TFindReplaceState& State) {
  SavedLeft = State.x;
  SavedTop = State.y;
  MoreOptions = State.Size ? 1 : 0;
  // Set before the histories are loaded, since AddToHistory compares texts by the exact match
  // flag.
  FindWindowState.FindTextFlags = static_cast<std::uint8_t>(State.FindTextFlags);
  for (auto [combo, list] : {std::pair{FindCmbBx, &State.Find}, std::pair{ReplaceCmbBx, &State.Replace}}) {
    // AddToHistory inserts at the top, so the list is walked from its end: saved a, b, c go in as
    // c, b, a and read a, b, c again.
    for (auto it = list->rbegin(); it != list->rend(); ++it) AddToHistory(combo, *it);
    // AddToHistory selects its entry; the box is emptied so that a restored history leaves no
    // search text in it.
    combo->SetTextW(u"");
  }
  // A window not laid out yet gets its size at its first showing.
  UpdateLayout(LaidOut);
}

// The counterpart of ApplySettings. If the window was not shown, State keeps the position it came
// with; the histories are replaced in full.
void TFindReplaceForm::ReadSettings(TFindReplaceState& State) {
  if (ShowCount > 0) {
    State.x = Left;
    State.y = Top;
  }
  State.Size = MoreOptions;
  State.FindTextFlags = FindWindowState.FindTextFlags;
  for (auto [combo, list] : {std::pair{FindCmbBx, &State.Find}, std::pair{ReplaceCmbBx, &State.Replace}}) {
    TWideStringList items;
    combo->GetItemsW(items);
    list->clear();
    for (std::int32_t i = 0; i < items.Count; ++i) list->push_back(items.GetString(i));
  }
}

// ---- handlers ------------------------------------------------------------------------

void TFindReplaceForm::FindNextBtnClick(TObject*) {
  // The four search buttons do nothing while Busy is set, as RunCommand does, so a second run
  // cannot start inside the first.
  if (!Busy) FindNext();
}
void TFindReplaceForm::FindAllBtnClick(TObject*) {
  if (!Busy) FindAll(false);
}
void TFindReplaceForm::RplcBtnClick(TObject*) {
  if (!Busy) ReplaceNext();
}
void TFindReplaceForm::RplcAllBtnClick(TObject*) {
  if (!Busy) FindAll(true);
}

// Going back to the short view clears both format criteria along with their check boxes, since
// criteria that can no longer be seen would still restrict the search.
void TFindReplaceForm::MoreLessSpdBtnClick(TObject*) {
  MoreOptions = MoreOptions ? 0 : 1;
  if (!MoreOptions) {
    FindFmtChkBx->WriteChecked(false);
    RplcFmtChkBx->WriteChecked(false);
    FindWindowState.FindFormats[0].Clear();
    FindWindowState.FindFormats[1].Clear();
  }
  UpdateLayout(true);
}

void TFindReplaceForm::CloseBtnClick(TObject*) { Close(); }

// Rebuilds the option flags from the controls. Wildcards are read before whole words because they
// decide where the whole words bit comes from: the check box, or the old flags while the box is
// switched off.
void TFindReplaceForm::OptionClick(TObject*) {
  if (!LayoutReady) return;
  std::uint8_t flags = 0;
  if (MatchChkBx->ReadChecked()) flags |= ftfExactMatch;
  if (WildcardChkBx->ReadChecked()) flags |= ftfWildcards;
  if (WholeWordsChkBx->ReadChecked() && !(flags & ftfWildcards)) flags |= ftfWholeWords;
  // Whole words stay remembered while wildcards switch them off.
  else if (flags & ftfWildcards) flags |= (FindWindowState.FindTextFlags & ftfWholeWords);
  if (DirectionCmbBx->GetItemIndex() == 0) flags |= ftfBackward;
  FindWindowState.FindTextFlags = flags;
  UpdateLayout(false);
}

// Unticking a format box discards its criteria; ticking it just brings up the bar on which they
// are chosen.
void TFindReplaceForm::FmtChkBxClick(TObject* Sender) {
  if (!LayoutReady) return;
  if (Sender == FindFmtChkBx && !FindFmtChkBx->ReadChecked()) FindWindowState.FindFormats[0].Clear();
  if (Sender == RplcFmtChkBx && !RplcFmtChkBx->ReadChecked()) FindWindowState.FindFormats[1].Clear();
  UpdateLayout(false);
}

void TFindReplaceForm::ScopeRadBtnClick(TObject*) {}

// Turns tab characters, for instance from pasted text, into the search notation: a tab between a
// and b becomes a^tb. Setting the text may raise this event again, which ends at the test for tabs
// because none are left.
void TFindReplaceForm::BoxChange(TObject* Sender) {
  auto* box = dynamic_cast<TComboBoxW*>(Sender);
  if (!box) return;
  const std::u16string text = box->GetTextW();
  if (text.find(u'\t') == std::u16string::npos) return;
  std::u16string fixed;
  for (char16_t c : text) {
    if (c == u'\t') fixed += u"^t";
    else fixed += c;
  }
  box->SetTextW(fixed);
}

// Opens the symbol menu under the button. The menu is rebuilt at each click, because the letters
// offered depend on the box, and symbolBox_ remembers that box for insertSymbol.
void TFindReplaceForm::SymBtnClick(TObject* Sender) {
  symbolBox_ = Sender == ReplaceSymBtn ? ReplaceCmbBx : FindCmbBx;
  const std::u16string letters = SpecialSymbolLetters(symbolBox_ == ReplaceCmbBx);
  while (SymbolMenu->Items->GetCount() > 0) SymbolMenu->Items->GetItem(0)->Free();
  for (const TSymbolItem& item : SymbolItems) {
    if (letters.find(item.Letter) == std::u16string::npos) continue;
    auto* mi = new TMenuItem(SymbolMenu);
    mi->WriteCaption(item.Caption);
    // Copied into the handler by value, as the click comes after this loop has ended.
    const char16_t letter = item.Letter;
    mi->OnClick = [this, letter](TObject*) { insertSymbol(letter); };
    SymbolMenu->Items->Add(mi);
  }
  auto* button = static_cast<TControl*>(Sender);
  POINT p{0, button->Height};
  if (button->Parent && button->Parent->Handle) {
    p.x = button->Left;
    p.y = button->Top + button->Height;
    ClientToScreen(button->Parent->Handle, &p);
  }
  SymbolMenu->Popup(p.x, p.y);
}

// Replaces the box's selected text with '^' and the letter: in "abc" with the b selected, p gives
// "a^pc" with the caret at 3, behind the symbol.
void TFindReplaceForm::insertSymbol(char16_t Letter) {
  TComboBoxW* box = symbolBox_ ? symbolBox_ : FindCmbBx;
  std::u16string text = box->GetTextW();
  // Without a window handle both stay 0 and the symbol goes to the front of the text.
  DWORD start = 0, end = 0;
  if (box->Handle) SendMessageW(box->Handle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Both ends are limited to the text's length, and the end is not let before the start, since
  // replace throws for a position beyond the text.
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::max<DWORD>(start, std::min<DWORD>(end, static_cast<DWORD>(text.size())));
  text.replace(start, end - start, std::u16string{u'^', Letter});
  box->SetTextW(text);
  const DWORD caret = start + 2;
  // Sent after the text is set, because setting it loses the old caret position. Equal start and
  // end mean a caret without a selection.
  if (box->Handle) SendMessageW(box->Handle, CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
  if (box->CanFocus()) box->SetFocus();
}

// The document's selection may have changed while the window was inactive, so the scope is worked
// out anew.
void TFindReplaceForm::FormActivate(TObject*) { UpdateScopeLabel(); }

void TFindReplaceForm::FormDeactivate(TObject*) {
  SelRadBtn->WriteEnabled(false);
  WholeDocRadBtn->WriteEnabled(false);
}

// Closing hides the window, so its texts and histories are there at the next showing. The search
// starts are reset through the service if installed, otherwise for the active document alone.
void TFindReplaceForm::FormClose(TObject*, TCloseAction& Action) {
  Action = caHide;
  // A new run of searches starts where the caret will be.
  if (FindServices().ResetSearchStarts) FindServices().ResetSearchStarts();
  else if (TDoc* doc = activeDoc()) doc->ResetSearchStart();
}

// ---- the one window and its services ---------------------------------------------------

void CreateFindReplaceForm() {
  // Further calls keep the existing window and its criteria.
  if (FindReplaceForm) return;
  FindReplaceForm = CreateForm<TFindReplaceForm>(nullptr);
  FindReplaceForm->LastCommand = flcNone;
  FindWindowState.FindFormats[0].Clear();
  FindWindowState.FindFormats[1].Clear();
}

// The global is cleared before the form is freed, so a hook called during destruction finds no
// window.
void FreeFindReplaceForm() {
  if (TFindReplaceForm* f = FindReplaceForm) {
    FindReplaceForm = nullptr;
    f->Free();
  }
}

// Connects the window to the program's commands, options and previews. The functions look up
// FindReplaceForm when called, so they may be installed before the window exists and stay valid
// after it is freed.
void InstallFindWindowServices() {
  RegisterFloatingToolWindow("FindReplace", [] { return static_cast<TForm*>(FindReplaceForm); });
  TCommandRunners& r = CommandRunners();
  r.ShowFindReplace = [](std::int32_t Page) {
    if (FindReplaceForm) FindReplaceForm->ShowFindReplace(Page);
  };
  r.RunFindReplaceCommand = [](std::int32_t Kind) {
    if (FindReplaceForm) FindReplaceForm->RunCommand(Kind);
  };
  r.FindAgain = [](TDoc& Doc, bool Backward) { return FindReplaceForm && FindReplaceForm->FindAgain(Doc, Backward); };
  TOptionsHooks& o = OptionsHooks();
  o.ApplyFindReplace = [](const TFindReplaceState& State) {
    if (FindReplaceForm) FindReplaceForm->ApplySettings(State);
  };
  // Returns false without a window and leaves State untouched.
  o.GetFindReplace = [](TFindReplaceState& State) {
    if (!FindReplaceForm) return false;
    FindReplaceForm->ReadSettings(State);
    return true;
  };
  o.TruncateFindHistories = [](std::int32_t Keep) {
    if (FindReplaceForm) FindReplaceForm->TruncateHistories(Keep);
  };
  InstallFindCriteria();
  // A new toolbar size: the format bars are made again at the next layout.
  auto& freeToolbars = ToolbarLayoutHooks().FreeOtherToolbars;
  // The earlier hook is copied into the new one and runs first. Installing the services twice
  // would chain this step twice.
  freeToolbars = [previous = freeToolbars] {
    if (previous) previous();
    if (FindReplaceForm) {
      // The bars must be gone before the layout, which otherwise would reuse them at their old
      // size.
      FindReplaceForm->FreeFormatBars();
      FindReplaceForm->UpdateLayout(false);
    }
  };
  PreviewServices().FindInstancesStep = [](TDoc& Doc, const std::u16string& Text, std::int32_t Par) {
    if (FindReplaceForm) FindReplaceForm->FindInstancesStep(Doc, Text, Par);
  };
}
