// The Control Board's Index page (see IndexPanel.h).
#include "ui/panels/IndexPanel.h"

#include <algorithm>
#include <map>

#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "operations/Fields.h"
#include "operations/LocationPreview.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

constexpr std::int32_t indexPage = 2;
constexpr TCommandId cmDeleteEntry = 5310;
const char16_t* const noEntries = u"<No index entries in document>";

// Each byte becomes one code unit of the same value. Reading through unsigned char keeps bytes
// above 127 from being sign-extended into 0xFFxx.
std::u16string utf16(const std::string& S) {
  std::u16string out;
  for (unsigned char c : S) out.push_back(c);
  return out;
}

// Folds the ASCII letters alone ('A', 65, becomes 'a', 97); an accented letter matches just
// itself.
char16_t folded(char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C; }

// An empty Prefix matches every text, so callers test for an empty search first.
bool startsWithFolded(const std::u16string& Text, const std::u16string& Prefix) {
  if (Prefix.size() > Text.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i)
    if (folded(Text[i]) != folded(Prefix[i])) return false;
  return true;
}

// One blank replaces each line break, so the length stays the same and DrawEntry can cut the
// result at SearchText.size().
std::u16string shown(std::u16string Text) {
  std::replace(Text.begin(), Text.end(), u'\r', u' ');
  return Text;
}

// Adding a document to a std::map leaves references to the other states valid, so callers may hold
// one across further calls.
std::map<const TDoc*, TIndexPageState>& indexPageStates() {
  static std::map<const TDoc*, TIndexPageState> states;
  return states;
}

}  // namespace

// A document asked for the first time gets a default state: nothing highlighted, first line on
// top.
TIndexPageState& IndexPageState(const TDoc& Doc) { return indexPageStates()[&Doc]; }

// A cross-reference takes precedence over a bookmark, and the emphasis is appended to either. Text
// "Cat" with bookmark "B1" and bold gives Cat, a line break, then (page range - bookmark "B1",
// bold).
std::u16string IndexEntryLine(std::u16string_view Instruction) {
  TXEOptions xe;
  ParseXEInstruction(Instruction, xe);
  std::u16string detail;
  if (!xe.SeeAlso.empty()) detail = u"cross-reference: \"" + xe.SeeAlso + u"\"";
  else if (!xe.Bookmark.empty()) detail = u"page range - bookmark \"" + utf16(xe.Bookmark) + u"\"";
  const char16_t* emphasis = xe.Bold && xe.Italic ? u"bold & italic" : xe.Bold ? u"bold" : xe.Italic ? u"italic" : nullptr;
  if (emphasis) {
    if (!detail.empty()) detail += u", ";
    detail += emphasis;
  }
  return detail.empty() ? xe.Text : xe.Text + u"\r(" + detail + u")";
}

// Scans the whole list because it need not be in document order. Entries at 40, 10 and 30 with the
// caret at 35 give index 2 (the one at 30); with the caret at 5, nothing lies before it and index
// 1 (the one at 10) is returned. Among entries at the same place before the caret the last wins,
// after it the first.
std::int32_t IndexFallbackEntry(const std::vector<TField*>& Entries, const TTextPos& Caret) {
  std::int32_t before = -1, after = -1;
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    const TTextPos& at = Entries[i]->Range.StartPos;
    if (CompareTextPos(at, Caret) <= 0) {
      if (before < 0 || CompareTextPos(at, Entries[static_cast<std::size_t>(before)]->Range.StartPos) >= 0)
        before = static_cast<std::int32_t>(i);
    } else if (after < 0 || CompareTextPos(at, Entries[static_cast<std::size_t>(after)]->Range.StartPos) < 0) {
      after = static_cast<std::int32_t>(i);
    }
  }
  return before >= 0 ? before : after;
}

std::int32_t FindBestPrefixRow(const std::vector<std::u16string>& Rows, const std::u16string& Prefix) {
  if (Prefix.empty()) return -1;
  for (std::size_t i = 0; i < Rows.size(); ++i)
    if (startsWithFolded(shown(Rows[i]), Prefix)) return static_cast<std::int32_t>(i);
  return -1;
}

// ---- TIndexPanel -----------------------------------------------------------------

const TClassInfo& TIndexPanel::StaticClass() {
  static const TClassInfo info{"TIndexPanel", &TListBoxEx::StaticClass(), nullptr, {}};
  return info;
}

TIndexPanel::TIndexPanel(TComponent* AOwner) : TListBoxEx(AOwner) {
  // RefreshIndexPage adds the rows as empty strings; what the user reads is painted by DrawEntry
  // from Lines.
  Style = lbOwnerDrawFixed;
  IntegralHeight = true;
  MultiSelect = true;
  Font->WriteName("Arial");
  Font->WriteSize(9);
  ItemHeight = ScaleUI(20);
  OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawEntry(i, r, s); };
  OnDblClick = [this](TObject*) { GoToEntry(); };
  OnClick = [](TObject*) { invalidateUI(); };
}

std::vector<TField*> TIndexPanel::SelectedEntries() {
  std::vector<TField*> out;
  // Bounded by both counts: the placeholder row of a document without entries has no field behind
  // it, so selecting it yields nothing.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(Entries.size()) && i < Items->GetCount(); ++i)
    if (GetSelected(i)) out.push_back(Entries[static_cast<std::size_t>(i)]);
  return out;
}

void TIndexPanel::DrawEntry(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas* c = Canvas.get();
  const bool selected = (State & odSelected) != 0;
  c->Brush->WriteColor(selected ? clHighlight : Color);
  c->Font->WriteColor(selected ? clHighlightText : (Enabled ? textColor() : clGrayText));
  c->FillRect(R);
  // No entries means the single row is the placeholder, and the document's state is left alone.
  if (Entries.empty()) {
    c->TextOutW(R.left + 3, R.top + 1, noEntries);
    return;
  }
  if (Index < 0 || Index >= static_cast<std::int32_t>(Lines.size())) return;
  const std::u16string text = shown(Lines[static_cast<std::size_t>(Index)]);
  // The matched head is drawn and its rectangle inverted, then the rest follows from the right
  // edge of that rectangle. The head comes from the line rather than from SearchText, so it keeps
  // its own capitals.
  if (!SearchText.empty() && startsWithFolded(text, SearchText)) {
    const std::u16string head = text.substr(0, SearchText.size());
    c->TextOutW(R.left + 3, R.top + 1, head);
    RECT mark{R.left + 3, R.top + 1, R.left + 3 + c->TextWidthW(head), R.bottom - 1};
    InvertRect(c->DeviceContext(), &mark);
    c->TextOutW(mark.right, R.top + 1, text.substr(SearchText.size()));
  } else {
    c->TextOutW(R.left + 3, R.top + 1, text);
  }
  // The document remembers what the page shows (not while the list waits
  // for the refresh after a change of the entries).
  if (TDoc* doc = GetActiveDoc(); doc && Ready) {
    // GetTopIndex gives a plain index, which would overwrite a pending ~t request; the Ready test
    // above keeps that request intact until RefreshIndexPage has used it.
    TIndexPageState& state = IndexPageState(*doc);
    const std::int32_t row = ReadItemIndex();
    state.Highlighted = row >= 0 && row < static_cast<std::int32_t>(Entries.size()) ? Entries[static_cast<std::size_t>(row)] : nullptr;
    state.TopIndex = GetTopIndex();
  }
}

void TIndexPanel::clearSearch() {
  // Leaving early spares a repaint on each click or arrow key when no search is under way.
  if (SearchText.empty()) return;
  SearchText.clear();
  Invalidate();
}

// Extends the search, or starts it anew with Char when the longer text matches no line. With
// "apple" and "banana", "a" finds row 0; a following "b" makes "ab", which fails, so the search
// becomes "b" and finds row 1. If that fails too, the selection stays and the single character
// remains as the search.
void TIndexPanel::TypeAhead(char16_t Char) {
  SearchText.push_back(Char);
  std::int32_t row = FindBestPrefixRow(Lines, SearchText);
  if (row < 0) {
    SearchText = std::u16string(1, Char);
    row = FindBestPrefixRow(Lines, SearchText);
  }
  const std::int32_t current = ReadItemIndex();
  if (row >= 0 && row != current) {
    const bool noneSelected = SelectedEntries().empty();
    const bool currentMatches = current >= 0 && current < static_cast<std::int32_t>(Lines.size()) &&
                                startsWithFolded(shown(Lines[static_cast<std::size_t>(current)]), SearchText);
    // A selected current line that still matches is kept even if an earlier one matches as well:
    // with "car" and "cat", typing "c" while on "cat" does not jump back to "car".
    if (noneSelected || !currentMatches) {
      // The list is multi-select, so the old selection has to be cleared by hand before the found
      // row becomes current and selected.
      for (std::int32_t i = 0; i < Items->GetCount(); ++i) SetSelected(i, false);
      WriteItemIndex(row);
      SetSelected(row, true);
      invalidateUI();
    }
  }
  Invalidate();
}

void TIndexPanel::GoToEntry() {
  TDoc* doc = GetActiveDoc();
  const std::vector<TField*> selected = SelectedEntries();
  // Does nothing unless exactly one line is selected and the lines are up to date; while Ready is
  // false an entry may point to a removed field.
  if (!doc || !Ready || selected.size() != 1) return;
  TField* entry = selected.front();
  if (LocationPreviewState(*doc) != 0) KeepPreviewLocation(*doc, false);
  if (doc->EditedHeaderFooter) CommandManager().Execute(cmLeaveHeaderFooter);
  const TTextPos at = entry->Range.StartPos;
  // Holds back scrolling during the move; the flag is popped on the exception path too, so pushes
  // and pops stay paired. The scroll is then done once, explicitly, after the pop.
  doc->PushFlag(mfNoScrollToCaret);
  try {
    MoveCaretTo(*doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
  } catch (...) {
    doc->PopFlag();
    throw;
  }
  doc->PopFlag();
  ScrollCaretIntoView(*doc, 0);
  // Recorded here so that the next RefreshIndexPage selects this entry's row again.
  IndexPageState(*doc).Highlighted = entry;
  RepaintDocument(*doc);
  focusDocument(*doc);
}

void TIndexPanel::EditEntry() {
  TDoc* doc = GetActiveDoc();
  const std::vector<TField*> selected = SelectedEntries();
  if (!doc || selected.size() != 1 || !CommandRunners().ShowIndexEntryDialog) return;
  TField* entry = selected.front();
  // The dialog works on a copy, so any result other than 1 leaves the field as it was.
  std::u16string instruction = entry->Instruction;
  if (CommandRunners().ShowIndexEntryDialog(*doc, instruction, 1) != 1) return;
  // EntryTexts no longer agrees with the field from here on; RefreshIndexPage notices the
  // difference, rebuilds the lines and sets Ready again.
  Ready = false;
  doc->PerformOperation(okEditField, {entry, &instruction});
  TIndexPageState& state = IndexPageState(*doc);
  state.Highlighted = entry;
  // The complement marks the index as "bring the highlighted entry into view": 5 is stored as -6
  // and read back as 5, and 0 becomes -1. The max guards against complementing a value that is
  // already marked.
  state.TopIndex = ~std::max(0, state.TopIndex);
  invalidateUI();
}

void TIndexPanel::DeleteEntries() {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  // A pending update is run before the selection is read, so the steps below work on the list as
  // that update left it.
  if (TMainForm* main = GetMainForm(); main && main->UIDirty) main->UpdateUI();
  const std::vector<TField*> selected = SelectedEntries();
  if (selected.empty()) return;
  // The entry highlighted afterwards: the first unselected one below the
  // current line, else above it.
  const std::int32_t count = static_cast<std::int32_t>(Entries.size());
  TField* next = nullptr;
  // With five entries, rows 2 and 3 selected and row 2 current, this finds row 4. If row 4 is
  // selected too, the loop below finds row 1. If all are selected, next stays null and the refresh
  // chooses by the caret.
  for (std::int32_t i = std::max(0, ReadItemIndex()); i < count && !next; ++i)
    if (!GetSelected(i)) next = Entries[static_cast<std::size_t>(i)];
  for (std::int32_t i = count - 1; i >= 0 && !next; --i)
    if (!GetSelected(i)) next = Entries[static_cast<std::size_t>(i)];
  TList fields;
  for (TField* f : selected) fields.Add(f);
  // Until the refresh the lines stand for fields that are gone.
  Ready = false;
  // The override applies to this one operation; both the normal and the exception path reset it,
  // or later operations would carry the index name in the undo list.
  doc->UndoNameOverride = unIndex;
  try {
    doc->PerformOperation(okRemoveFields, {&fields});
  } catch (...) {
    doc->UndoNameOverride = NoUndoNameOverride;
    throw;
  }
  doc->UndoNameOverride = NoUndoNameOverride;
  TIndexPageState& state = IndexPageState(*doc);
  state.Highlighted = next;
  state.TopIndex = ~std::max(0, state.TopIndex);
  invalidateUI();
}

void TIndexPanel::hover(std::int32_t Y) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  // No preview while the mouse is captured, the program is inactive, or a header or footer is
  // being edited.
  const bool can = Ready && (Options.View.Flags & hoverPreviews) && !GetCapture() && (!App || App->Active) &&
                   Enabled && !doc->EditedHeaderFooter && !Entries.empty();
  // With row height 20 and first visible row 3, Y = 45 gives 3 + 2 = row 5. The max avoids a
  // division by zero.
  const std::int32_t row = GetTopIndex() + Y / std::max(1, ReadItemHeight());
  if (can && row >= 0 && row < static_cast<std::int32_t>(Entries.size())) {
    // An entry shows nothing: its empty range is widened by a character on
    // each side.
    TFragment range = Entries[static_cast<std::size_t>(row)]->Range;
    // Taken before the widening, which may move the start of the range; the comparison below needs
    // the entry's own position. An entry at the caret gets no preview.
    const TTextPos start = range.StartPos;
    WidenEmptyPreviewRange(*doc, range);
    if (CompareTextPos(start, doc->Caret) != 0) {
      BeginLocationPreview(*doc, nullptr, &range, false);
      return;
    }
  }
  // Reached whenever no preview was begun, including over the blank area below the last row, so an
  // earlier one does not linger.
  EndLocationPreview(*doc);
}

std::u16string TIndexPanel::cutOffLine(std::int32_t Row, std::int32_t& Width) {
  Width = 0;
  if (!Ready || Row < 0 || Row >= static_cast<std::int32_t>(Lines.size())) return {};
  // The line as drawn on one row: its line breaks as blanks.
  std::u16string text = Lines[static_cast<std::size_t>(Row)];
  std::replace(text.begin(), text.end(), u'\r', u' ');
  // The canvas must carry the list's font before measuring, or Width would not match the drawn
  // line.
  Canvas->Font->Assign(Font.get());
  Width = Canvas->TextWidthW(text);
  // The 6 pixels are the 3-pixel left margin used by DrawEntry and as much again on the right.
  return Width < GetClientWidth() - 6 ? std::u16string() : text;
}

void TIndexPanel::placeHint(THintInfo& Info) {
  Info.HintStr.clear();
  const std::int32_t row = GetTopIndex() + Info.CursorPos.y / std::max(1, ReadItemHeight());
  std::int32_t width = 0;
  const std::u16string text = cutOffLine(row, width);
  if (text.empty()) return;
  // Over the row, where its text stands, moved left as far as the screen's
  // right edge asks.
  const POINT at = ClientToScreenPoint(POINT{0, (row - GetTopIndex()) * ReadItemHeight()});
  // Room for the text plus 10 pixels. A text 300 wide gives 310; on a screen 1920 wide a left edge
  // of 1698 would end at 2008, so it is moved to 1610.
  const std::int32_t hintWidth = width + 2 * 4 + 2;
  std::int32_t left = at.x - 2;
  const std::int32_t screenRight = GetSystemMetrics(SM_CXSCREEN);
  if (left + hintWidth > screenRight) left = std::max(0, screenRight - hintWidth);
  Info.HintStr = text;
  Info.HintPos = POINT{left, at.y - 1};
  Info.HintMaxWidth = std::max(Info.HintMaxWidth, hintWidth + 16);
  // One is added so that row 0 does not look like a null pointer.
  Info.HintData = reinterpret_cast<void*>(static_cast<std::intptr_t>(row) + 1);
}

void TIndexPanel::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cmHintShow:
      if (auto* info = reinterpret_cast<THintInfo*>(M.LParam)) {
        placeHint(*info);
        // An empty hint is answered with 1, a hint to show with 0.
        M.Result = info->HintStr.empty() ? 1 : 0;
        return;
      }
      break;
    case WM_KEYDOWN:
      if (M.WParam == VK_DELETE) {
        // Set before the command runs: if the last entry goes, RefreshIndexPage uses it to decide
        // where the focus moves.
        DeletedByKey = true;
        CommandManager().Execute(cmDeleteEntry);
        M.Result = 0;
        return;
      }
      // These keys move the current line, so the typed search ends; the list itself still handles
      // the key below.
      if (M.WParam == VK_PRIOR || M.WParam == VK_NEXT || M.WParam == VK_END || M.WParam == VK_HOME ||
          M.WParam == VK_UP || M.WParam == VK_DOWN)
        clearSearch();
      break;
    case WM_CHAR:
      // Blanks and control characters go to the list's own handling, so a search never contains a
      // blank.
      if (M.WParam > 32 && !Entries.empty()) {
        TypeAhead(static_cast<char16_t>(M.WParam));
        M.Result = 0;
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KILLFOCUS:
      clearSearch();
      break;
    default:
      break;
  }
  TListBoxEx::Dispatch(M);
  if (M.Msg == WM_MOUSEMOVE) {
    // The high word is signed: with the mouse captured the pointer can be above the control, and
    // 0xFFFB must read as -5.
    const std::int32_t y = static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF);
    // Only a control with a hint text is asked for its hint: the line under
    // the pointer when the page cuts it off.
    std::int32_t width = 0;
    Hint = utf8(cutOffLine(GetTopIndex() + y / std::max(1, ReadItemHeight()), width));
    hover(y);
  }
  else if (M.Msg == cmMouseLeave || M.Msg == WM_MOUSELEAVE) {
    if (TDoc* doc = GetActiveDoc()) EndLocationPreview(*doc);
  }
}

// ---- the refresher ---------------------------------------------------------------

void RefreshIndexPage(TIndexPanel& Page) {
  TDoc* doc = GetActiveDoc();
  // While a preview is under way the page, its state and Ready stay as they are.
  if (!doc || LocationPreviewState(*doc) != 0) return;
  // Keeps DrawEntry from storing half-built rows in the document's state until the end of the
  // refresh.
  Page.Ready = false;
  Page.SetColor(panelColor());
  UpdateIndexEntryList(*doc);
  TList* list = doc->IndexEntries;
  const std::int32_t count = list ? list->Count : 0;
  TIndexPageState& state = IndexPageState(*doc);
  if (count == 0) {
    // Skipped when the placeholder is already showing, so repeated refreshes do not rebuild the
    // list.
    if (!Page.Entries.empty() || Page.Items->GetCount() != 1) {
      Page.Entries.clear();
      Page.EntryTexts.clear();
      Page.Lines.clear();
      Page.SearchText.clear();
      ++Page.Rebuilds;
      Page.Items->SetUpdateState(true);
      Page.Items->Clear();
      Page.Items->Add("");
      Page.Items->SetUpdateState(false);
    }
    if (Page.Enabled) {
      // The focus is moved before the page is disabled, since a disabled window cannot take
      // keyboard input. After the Delete key it goes to the parent, otherwise to the document.
      if (Page.IsFocused()) {
        if (Page.DeletedByKey && Page.Parent) Page.Parent->SetFocus();
        else focusDocument(*doc);
      }
      Page.WriteEnabled(false);
    }
    Page.DeletedByKey = false;
    Page.Ready = true;
    Page.StoredSelCount = 0;
    return;
  }
  // The count is compared first, so the loop cannot index past Entries. An edited entry keeps its
  // field pointer, hence the comparison of the instructions as well.
  bool changed = static_cast<std::int32_t>(Page.Entries.size()) != count || Page.Items->GetCount() != count;
  for (std::int32_t i = 0; i < count && !changed; ++i) {
    const TField* f = list->Get<TField>(i);
    changed = Page.Entries[static_cast<std::size_t>(i)] != f || Page.EntryTexts[static_cast<std::size_t>(i)] != f->Instruction;
  }
  if (changed) {
    Page.Entries.clear();
    Page.EntryTexts.clear();
    Page.Lines.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      TField* f = list->Get<TField>(i);
      Page.Entries.push_back(f);
      Page.EntryTexts.push_back(f->Instruction);
      Page.Lines.push_back(IndexEntryLine(f->Instruction));
    }
  }
  // The highlighted entry: the document's, else the one nearest the caret.
  auto found = std::find(Page.Entries.begin(), Page.Entries.end(), state.Highlighted);
  std::int32_t row = found != Page.Entries.end() ? static_cast<std::int32_t>(found - Page.Entries.begin()) : -1;
  // A negative TopIndex is the marked form left by EditEntry and DeleteEntries; ~ restores the
  // index.
  bool bringIntoView = state.TopIndex < 0;
  std::int32_t top = bringIntoView ? ~state.TopIndex : state.TopIndex;
  if (row < 0) {
    row = IndexFallbackEntry(Page.Entries, doc->Caret);
    bringIntoView = true;
    Page.SearchText.clear();
  }
  if (bringIntoView && row >= 0) {
    // With 10 visible rows and top 0, row 12 moves top to 3, showing rows 3 to 12; row 9 already
    // fits and moves nothing.
    const std::int32_t visible = std::max(1, Page.GetClientHeight() / std::max(1, Page.ReadItemHeight()));
    if (row < top) top = row;
    else if (row - visible >= top) top = row - visible + 1;
  }
  top = std::clamp(top, 0, std::max(0, count - 1));
  // The list is touched just when something differs, which avoids flicker and lost selections on
  // routine refreshes.
  if (changed || Page.ReadItemIndex() != row || Page.GetTopIndex() != top) {
    std::vector<bool> kept;
    // Saved only if the rows are the same; after a rebuild the old row numbers mean nothing.
    if (!changed)
      for (std::int32_t i = 0; i < count; ++i) kept.push_back(Page.GetSelected(i));
    Page.Items->SetUpdateState(true);
    if (changed) {
      ++Page.Rebuilds;
      Page.Items->Clear();
      for (std::int32_t i = 0; i < count; ++i) Page.Items->Add("");
    }
    Page.Items->SetUpdateState(false);
    // The other lines keep their selected state; the highlighted line is
    // current and selected.
    if (!changed)
      for (std::int32_t i = 0; i < count; ++i) Page.SetSelected(i, kept[static_cast<std::size_t>(i)]);
    Page.WriteItemIndex(row);
    if (row >= 0) Page.SetSelected(row, true);
    Page.SetTopIndex(top);
  }
  state.Highlighted = row >= 0 ? Page.Entries[static_cast<std::size_t>(row)] : nullptr;
  state.TopIndex = top;
  if (!Page.Enabled) Page.WriteEnabled(true);
  Page.DeletedByKey = false;
  Page.Ready = true;
  Page.StoredSelCount = static_cast<std::int32_t>(Page.SelectedEntries().size());
}

// Null when the Control Board gives no page or one of another class, so callers must test the
// result.
TIndexPanel* IndexPage() { return dynamic_cast<TIndexPanel*>(ControlBoardPage(indexPage)); }
