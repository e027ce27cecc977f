// The Control Board's Bookmarks page (see BookmarkPanel.h).
#include "ui/panels/BookmarkPanel.h"

#include <algorithm>
#include <map>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "operations/Bookmarks.h"
#include "operations/Hyperlinks.h"
#include "operations/LocationPreview.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/NameChecks.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Shows the active document's bookmarks as an owner-drawn list and runs the go to, rename, delete
// and link commands on them. RefreshBookmarkPage copies fields and names from the document into
// the parallel vectors Bookmarks and Names, and the other methods work by row on those. Each
// document has a TBookmarkPageState with its highlighted field and top row; a negative TopIndex is
// the complement of the row and asks the next refresh to bring the highlight into view. Commands
// that change bookmarks clear PageRefreshed, which keeps painting from overwriting that request
// until the refresh has run.
constexpr std::int32_t bookmarksPage = 1, bookmarkNameLength = 40;
constexpr TCommandId cmDeleteBookmark = 4533;
const char16_t* const noBookmarks = u"<No bookmark in document>";

// The length test comes first, so a prefix longer than the text never matches. For "Intro" and a
// prefix of three letters, just "Int" is compared.
bool startsWithFolded(const std::u16string& Text, const std::u16string& Prefix) {
  return Prefix.size() <= Text.size() && LocaleCompareTextW(Text.substr(0, Prefix.size()), Prefix) == 0;
}

// Returns the first match in the order shown, so the result depends on the current sorting. An
// empty prefix gives -1, although it would match any name.
std::int32_t bestPrefixRow(const std::vector<std::u16string>& Names, const std::u16string& Prefix) {
  if (Prefix.empty()) return -1;
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (startsWithFolded(Names[i], Prefix)) return static_cast<std::int32_t>(i);
  return -1;
}

// Inserting into a std::map does not move its other entries, so a reference from BookmarkPageState
// stays valid while further documents are added.
std::map<const TDoc*, TBookmarkPageState>& pageStates() {
  static std::map<const TDoc*, TBookmarkPageState> states;
  return states;
}

// An empty target means a link within this document; a link that names a target is left out even
// if its bookmark has the same name.
bool isLinkToBookmark(const TField& F, const std::u16string& Bookmark) {
  if (F.Kind != FieldKindCode || F.FieldType != ftHyperlink) return false;
  std::u16string target, bookmark, tip;
  ParseHyperlinkInstruction(F.Instruction, target, bookmark, tip);
  return target.empty() && LocaleCompareTextW(bookmark, Bookmark) == 0;
}

// The operations a rename or a deletion runs carry the bookmarks' undo name.
template <typename F>
void underUndoName(TDoc& Doc, std::uint8_t Name, F&& Run) {
  // Both exits reset to NoUndoNameOverride, not to the value found on entry, so calls must not be
  // nested: the inner one would end the outer one's name.
  Doc.UndoNameOverride = Name;
  try {
    Run();
  } catch (...) {
    Doc.UndoNameOverride = NoUndoNameOverride;
    throw;
  }
  Doc.UndoNameOverride = NoUndoNameOverride;
}

}  // namespace

TBookmarkPageState& BookmarkPageState(const TDoc& Doc) { return pageStates()[&Doc]; }

// Looks for a surviving row from Current downwards, then from the end upwards. With rows 1 and 2
// of four selected and Current 1 it gives 3; with rows 1 and 2 of three it gives 0. If all rows
// go, or there are none, the result is -1. A Current of -1 starts at row 0.
std::int32_t BookmarkRowAfterDeletion(const std::vector<bool>& Selected, std::int32_t Current) {
  const std::int32_t count = static_cast<std::int32_t>(Selected.size());
  for (std::int32_t i = std::max(0, Current); i < count; ++i)
    if (!Selected[static_cast<std::size_t>(i)]) return i;
  for (std::int32_t i = count - 1; i >= 0; --i)
    if (!Selected[static_cast<std::size_t>(i)]) return i;
  return -1;
}

// ---- TBookmarkPanel --------------------------------------------------------------

const TClassInfo& TBookmarkPanel::StaticClass() {
  static const TClassInfo info{"TBookmarkPanel", &TListBoxEx::StaticClass(), nullptr, {}};
  return info;
}

TBookmarkPanel::TBookmarkPanel(TComponent* AOwner) : TListBoxEx(AOwner) {
  // The list's own strings stay empty: DrawItem paints from Names, which keeps the wide text
  // intact.
  Style = lbOwnerDrawFixed;
  IntegralHeight = true;
  MultiSelect = true;
  Font->WriteName("Arial");
  Font->WriteSize(9);
  ItemHeight = ScaleUI(20);
  OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); };
  OnDblClick = [this](TObject*) { GoToBookmark(); };
  // A click can change the selection, on which the state of the bookmark commands depends.
  OnClick = [](TObject*) { invalidateUI(); };
}

std::vector<TField*> TBookmarkPanel::SelectedBookmarks() {
  std::vector<TField*> out;
  // Both bounds are needed: an empty document still has one list row, the placeholder, with no
  // bookmark behind it.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(Bookmarks.size()) && i < Items->GetCount(); ++i)
    if (GetSelected(i)) out.push_back(Bookmarks[static_cast<std::size_t>(i)]);
  return out;
}

TField* TBookmarkPanel::highlighted() {
  const std::int32_t row = ReadItemIndex();
  return row >= 0 && row < static_cast<std::int32_t>(Bookmarks.size()) ? Bookmarks[static_cast<std::size_t>(row)]
                                                                         : nullptr;
}

void TBookmarkPanel::DrawItem(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas* c = Canvas.get();
  const bool selected = (State & odSelected) != 0;
  c->Brush->WriteColor(selected ? clHighlight : Color);
  c->Font->WriteColor(selected ? clHighlightText : (Enabled ? textColor() : clGrayText));
  c->FillRect(R);
  // A clear brush keeps the text output from painting a background over the row; the solid style
  // is put back afterwards for the next fill.
  c->Brush->WriteStyle(bsClear);
  // This is the single placeholder row that the refresher adds for a document without bookmarks.
  if (Bookmarks.empty()) {
    c->TextOutW(R.left + 3, R.top + 1, noBookmarks);
    c->Brush->WriteStyle(bsSolid);
    return;
  }
  if (Index < 0 || Index >= static_cast<std::int32_t>(Names.size())) return;
  const std::u16string& name = Names[static_cast<std::size_t>(Index)];
  if (!TypeAhead.empty() && startsWithFolded(name, TypeAhead)) {
    const std::u16string head = name.substr(0, TypeAhead.size());
    c->TextOutW(R.left + 3, R.top + 1, head);
    // The name is drawn in two pieces so that the inverted box ends exactly where the typed
    // letters do.
    const std::int32_t headWidth = c->TextWidthW(head);
    c->TextOutW(R.left + 3 + headWidth, R.top + 1, name.substr(TypeAhead.size()));
    // The typed letters show inverted.
    RECT mark{R.left + 3, R.top + 2, R.left + 3 + headWidth, R.bottom - 2};
    InvertRect(c->DeviceContext(), &mark);
  } else {
    c->TextOutW(R.left + 3, R.top + 1, name);
  }
  c->Brush->WriteStyle(bsSolid);
  // The document remembers what the page shows (not while the list waits
  // for the refresh after a change of the bookmarks).
  if (TDoc* doc = GetActiveDoc(); doc && PageRefreshed) {
    if (TField* h = highlighted()) {
      TBookmarkPageState& state = BookmarkPageState(*doc);
      state.Highlighted = h;
      state.TopIndex = GetTopIndex();
    }
  }
}

void TBookmarkPanel::ClearTypeAhead() {
  if (TypeAhead.empty()) return;
  TypeAhead.clear();
  Invalidate();
}

// The letter extends the text typed so far; if no name begins with that, the search starts afresh
// with this letter alone. After "in", a "t" looks for "int" and then, failing that, for "t". If
// this fails too, the highlight stays and the single letter remains as the start of the next
// search.
void TBookmarkPanel::KeyPress(char16_t Char) {
  TypeAhead.push_back(Char);
  std::int32_t row = bestPrefixRow(Names, TypeAhead);
  if (row < 0) {
    TypeAhead = std::u16string(1, Char);
    row = bestPrefixRow(Names, TypeAhead);
  }
  const std::int32_t current = ReadItemIndex();
  if (row >= 0 && row != current) {
    const bool noneSelected = SelectedBookmarks().empty();
    const bool currentMatches = current >= 0 && current < static_cast<std::int32_t>(Names.size()) &&
                                startsWithFolded(Names[static_cast<std::size_t>(current)], TypeAhead);
    // A current row that already matches keeps its place and the multiple selection, even if an
    // earlier row matches as well. Otherwise the selection shrinks to the row found.
    if (noneSelected || !currentMatches) {
      for (std::int32_t i = 0; i < Items->GetCount(); ++i) SetSelected(i, false);
      WriteItemIndex(row);
      SetSelected(row, true);
      invalidateUI();
    }
  }
  Invalidate();
}

void TBookmarkPanel::GoToBookmark() {
  TDoc* doc = GetActiveDoc();
  TField* bookmark = highlighted();
  // While a refresh is pending the rows may stand for fields that no longer exist, so the jump is
  // refused.
  if (!doc || !PageRefreshed || !bookmark) return;
  // A preview still in progress is settled before the real jump. The call after it needs the
  // leading "::", as the plain name would find this method itself.
  if (LocationPreviewState(*doc) != 0) KeepPreviewLocation(*doc, false);
  ::GoToBookmark(*doc, bookmark->Instruction, false, nullptr);
  focusDocument(*doc);
}

// Returns true if the rename dialog may accept the name. The empty test must stay first because
// the digit test reads Name[0].
bool TBookmarkPanel::ValidateName(const std::string& Name) {
  if (Name.empty()) {
    ShowInformation("Please specify a name for the bookmark.");
    return false;
  }
  if (IsReservedBookmarkName(Name)) return false;
  if (Name[0] >= '0' && Name[0] <= '9') {
    ShowInformation("Sorry but bookmark names must begin with a letter.");
    return false;
  }
  // The comparison uses the name as it will be stored, without the forbidden characters, since two
  // different inputs can end up as the same name.
  const std::string copy = WithoutForbiddenBookmarkCharacters(Name);
  const std::u16string wanted = wide(copy);
  const std::int32_t current = ReadItemIndex();
  // The current row is skipped: it is the bookmark being renamed, and a name that compares equal
  // to its own old one is no clash.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(Names.size()); ++i)
    if (i != current && LocaleCompareTextW(Names[static_cast<std::size_t>(i)], wanted) == 0) {
      ShowInformation("Bookmark \"" + copy + "\" already exists. Please choose another name.");
      return false;
    }
  return true;
}

void TBookmarkPanel::RenameBookmark() {
  TDoc* doc = GetActiveDoc();
  // A pending refresh runs first, so that the highlighted row and its field belong to the
  // document's present state.
  updateUIWhenMarked();
  TField* bookmark = highlighted();
  if (!doc || !bookmark || !CommandRunners().ShowStrEditDialog) return;
  // A copy is needed: the operation changes the field's instruction, and the old name is still
  // wanted to find the links.
  const std::u16string oldName = bookmark->Instruction;
  std::string text = utf8(oldName);
  // A renamed bookmark keeps to the length a new one has.
  const bool ok = CommandRunners().ShowStrEditDialog(text, "Rename bookmark", bookmarkNameLength,
                                                     [this](std::string& t) { return ValidateName(t); });
  if (!ok || wide(text) == oldName) return;
  std::u16string newName = wide(WithoutForbiddenBookmarkCharacters(text));
  PageRefreshed = false;
  underUndoName(*doc, unFormatBookmarks, [&] { doc->PerformOperation(okEditField, {bookmark, &newName}); });
  doc->UpdateFieldIndex();
  TBookmarkPageState& state = BookmarkPageState(*doc);
  state.Highlighted = bookmark;
  // The complement marks the row as a request: top row 5 is stored as -6, and even row 0 becomes
  // -1, so each row can be marked.
  state.TopIndex = ~std::max(0, GetTopIndex());
  // Links to the old name lead nowhere now: the user may take them along.
  std::vector<TField*> links;
  // The links are gathered before any is edited, so the scan does not walk the field list while
  // edits are being made to it.
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i)
    if (TField* f = doc->Fields->Get<TField>(i); isLinkToBookmark(*f, oldName)) links.push_back(f);
  const TDocServices& s = DocServices();
  if (!links.empty() && s.AskOptionalMessage &&
      s.AskOptionalMessage(
          45, "The bookmark that you just renamed was the target of one or several hypertext links present in this "
              "document. As a consequence, these hyperlinks are now inoperative.\r\rWould you like Quillora to update "
              "these hypertext links so that in the future they use the renamed bookmark as a target?")) {
    // One operation covers all the links. Each is parsed and built again with the new bookmark
    // name, which keeps its tip.
    RunAsOperation(*doc, unFormatHyperlinks, [&] {
      for (TField* link : links) {
        std::u16string target, bookmarkName, tip, instruction;
        ParseHyperlinkInstruction(link->Instruction, target, bookmarkName, tip);
        BuildHyperlinkInstruction(u"", newName, tip, instruction);
        EditField(*doc, link, instruction);
      }
    });
  }
  SelectBrokenHyperlinks(*doc);
  invalidateUI();
}

void TBookmarkPanel::DeleteBookmarks() {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  updateUIWhenMarked();
  const std::int32_t count = std::min(static_cast<std::int32_t>(Bookmarks.size()), Items->GetCount());
  // The selection, the row to highlight next and the names are all taken before the first
  // deletion, while rows and fields still agree.
  std::vector<bool> selected;
  for (std::int32_t i = 0; i < count; ++i) selected.push_back(GetSelected(i));
  if (std::find(selected.begin(), selected.end(), true) == selected.end()) return;
  const std::int32_t next = BookmarkRowAfterDeletion(selected, ReadItemIndex());
  TField* nextBookmark = next >= 0 ? Bookmarks[static_cast<std::size_t>(next)] : nullptr;
  std::vector<std::u16string> names;
  for (std::int32_t i = 0; i < count; ++i)
    if (selected[static_cast<std::size_t>(i)]) names.push_back(Names[static_cast<std::size_t>(i)]);
  // Until the refresh the rows stand for bookmarks that are gone.
  PageRefreshed = false;
  std::int32_t first = -1;
  for (std::u16string& name : names) {
    // An unchanged HistoryIndex means that nothing was recorded, so there is no operation to
    // chain. If three deletions take the index from 4 to 7, operation 5 stays unchained and 6 and
    // 7 are chained to it.
    const std::int32_t before = doc->HistoryIndex;
    underUndoName(*doc, unFormatBookmarks, [&] { doc->PerformOperation(okRemoveBookmark, {&name}); });
    if (doc->HistoryIndex == before) continue;
    // One undo brings them all back.
    if (first < 0) first = doc->HistoryIndex;
    else doc->GetOperation(doc->HistoryIndex)->Chained = 1;
  }
  TBookmarkPageState& state = BookmarkPageState(*doc);
  // The field is remembered instead of a row number, because the rows after the deleted ones move
  // up. Null lets the refresh choose a bookmark near the caret.
  state.Highlighted = nextBookmark;
  state.TopIndex = ~std::max(0, GetTopIndex());
  SelectBrokenHyperlinks(*doc);
  invalidateUI();
}

void TBookmarkPanel::LinkSelectionToBookmark() {
  TDoc* doc = GetActiveDoc();
  TField* bookmark = highlighted();
  if (!doc || !bookmark) return;
  // The links the selection meets stop being links first.
  const std::int32_t before = doc->HistoryIndex;
  doc->PerformOperation(okDeactivateHyperlinks, {});
  // The index grows just when there was a link to deactivate. The insertion is chained to that
  // step if both were recorded, so one undo takes back the pair.
  const bool deactivated = doc->HistoryIndex > before;
  if (deactivated) doc->GetOperation(doc->HistoryIndex)->UndoName = unFormatHyperlinks;
  std::u16string instruction, display;
  BuildHyperlinkInstruction(u"", bookmark->Instruction, u"", instruction);
  const std::int32_t linked = doc->HistoryIndex;
  doc->PerformOperation(okInsertHyperlink, {&instruction, &display});
  if (deactivated && doc->HistoryIndex > linked) doc->GetOperation(doc->HistoryIndex)->Chained = 1;
  BookmarkPageState(*doc).Highlighted = bookmark;
  invalidateUI();
}

// Y is in client coordinates: with top row 10 and rows 20 high, Y 45 gives 10 + 2 = row 12.
// Whenever no preview is due, control falls through to the end and a running preview is closed.
void TBookmarkPanel::hover(std::int32_t Y) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  const bool can = PageRefreshed && (Options.View.Flags & hoverPreviews) && !GetCapture() && (!App || App->Active) &&
                   Enabled && !doc->EditedHeaderFooter && !Bookmarks.empty();
  // The refresh may scroll or rebuild the list, so it has to come before the row is worked out.
  if (can) updateUIWhenMarked();
  const std::int32_t row = GetTopIndex() + Y / std::max(1, ReadItemHeight());
  if (can && row >= 0 && row < static_cast<std::int32_t>(Bookmarks.size())) {
    TFragment range = Bookmarks[static_cast<std::size_t>(row)]->Range;
    // The start is kept before the range is widened; the test against the caret is about the
    // bookmark's own place.
    const TTextPos start = range.StartPos;
    // A bookmark without text shows the characters around it.
    if (CompareTextPos(range.StartPos, range.EndPos) == 0) WidenEmptyPreviewRange(*doc, range);
    // Special symbols show during the preview: a bookmark often marks one.
    if (CompareTextPos(start, doc->Caret) != 0) {
      BeginLocationPreview(*doc, nullptr, &range, true);
      return;
    }
  }
  EndLocationPreview(*doc);
}

void TBookmarkPanel::placeHint(THintInfo& Info) {
  updateUIWhenMarked();
  const std::int32_t row = GetTopIndex() + Info.CursorPos.y / std::max(1, ReadItemHeight());
  Info.HintStr.clear();
  if (Bookmarks.empty() || row < 0 || row >= static_cast<std::int32_t>(Names.size())) return;
  const std::u16string& name = Names[static_cast<std::size_t>(row)];
  Canvas->Font->Assign(Font.get());
  const std::int32_t width = Canvas->TextWidthW(name);
  std::int32_t room = GetClientWidth();
  // A name that fits needs no hint. The 6 covers the 3 pixel text offset of DrawItem and the same
  // again at the right; WM_MOUSEMOVE uses the same limit and the two must agree.
  if (width + 6 < room) return;
  // The hint lies over the row, its text where the row's is, moved left
  // as far as the screen's right edge asks.
  const POINT at = ClientToScreenPoint(POINT{0, (row - GetTopIndex()) * ReadItemHeight()});
  const std::int32_t hintWidth = width + 2 * 4 + 2;
  // For a name 210 wide the hint is 220 wide. With the list at x 1750 on a 1920 screen, left
  // starts at 1748, would end at 1968 and is therefore moved to 1700. It never goes below 0.
  std::int32_t left = at.x - 2;
  const std::int32_t screenRight = GetSystemMetrics(SM_CXSCREEN);
  if (left + hintWidth > screenRight) left = std::max(0, screenRight - hintWidth);
  Info.HintStr = name;
  Info.HintPos = POINT{left, at.y - 1};
  Info.HintMaxWidth = std::max(Info.HintMaxWidth, hintWidth + 16);
  // The hint lies under the pointer, which then rests on it: it is not
  // looked at again until the pointer leaves it.
  Info.HintData = reinterpret_cast<void*>(static_cast<std::intptr_t>(row) + 1);
}

// Keys and hints are dealt with before the inherited handling, and those fully handled return
// early. The second switch needs the list to have acted on the message already, such as the new
// top row after a paint.
void TBookmarkPanel::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN:
      if (M.WParam == VK_DELETE) {
        // Set before the command runs, so that a refresh which finds the list empty knows where
        // the focus should go.
        DeletedByKey = true;
        CommandManager().Execute(cmDeleteBookmark);
        M.Result = 0;
        return;
      }
      if (M.WParam == VK_PRIOR || M.WParam == VK_NEXT || M.WParam == VK_END || M.WParam == VK_HOME ||
          M.WParam == VK_UP || M.WParam == VK_DOWN)
        ClearTypeAhead();
      break;
    case WM_CHAR:
      // Control characters and the space are left to the list box itself.
      if (M.WParam > 32 && !Bookmarks.empty()) {
        KeyPress(static_cast<char16_t>(M.WParam));
        M.Result = 0;
        return;
      }
      break;
    case WM_KILLFOCUS: ClearTypeAhead(); break;
    case cmHintShow:
      if (auto* info = reinterpret_cast<THintInfo*>(M.LParam)) {
        placeHint(*info);
        // A nonzero result means that no hint is to be shown.
        M.Result = info->HintStr.empty() ? 1 : 0;
      }
      return;
    default: break;
  }
  TListBoxEx::Dispatch(M);
  switch (M.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: ClearTypeAhead(); break;
    case WM_PAINT:
      if (TDoc* doc = GetActiveDoc(); doc && PageRefreshed && highlighted())
        BookmarkPageState(*doc).TopIndex = GetTopIndex();
      break;
    case WM_MOUSEMOVE: {
      // The cast to 16 bits keeps the sign: with the mouse captured, the pointer can be above the
      // list and Y negative.
      const std::int32_t y = static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF);
      // Only a control with a hint text is asked for its hint: the name
      // under the pointer when the page cuts it off.
      const std::int32_t row = GetTopIndex() + y / std::max(1, ReadItemHeight());
      Hint.clear();
      if (!Bookmarks.empty() && row >= 0 && row < static_cast<std::int32_t>(Names.size())) {
        Canvas->Font->Assign(Font.get());
        const std::u16string& name = Names[static_cast<std::size_t>(row)];
        if (Canvas->TextWidthW(name) + 6 >= GetClientWidth()) Hint = utf8(name);
      }
      hover(y);
      break;
    }
    case cmMouseLeave:
    case WM_MOUSELEAVE:
      if (TDoc* doc = GetActiveDoc()) EndLocationPreview(*doc);
      break;
    default: break;
  }
}

// ---- the refresher ---------------------------------------------------------------

void RefreshBookmarkPage(TBookmarkPanel& Page) {
  TDoc* doc = GetActiveDoc();
  if (!doc || LocationPreviewState(*doc) != 0) return;
  Page.PageRefreshed = false;
  Page.SetColor(panelColor());
  doc->UpdateFieldIndex();
  const bool byName = (Options.Internal.Flags & BookmarksByNameFlag) != 0;
  // A TopIndex that is already negative is left alone, as a second complement would remove the
  // mark.
  if (byName != Page.ShownByName) {
    // Sorted the other way: every document's highlighted bookmark is
    // brought into view at its next showing.
    for (auto& [shownDoc, shownState] : pageStates())
      if (shownState.TopIndex >= 0) shownState.TopIndex = ~shownState.TopIndex;
    Page.ShownByName = byName;
  }
  const TStringList& source = byName ? doc->SortedBookmarkNames : doc->BookmarkNames;
  const std::int32_t count = source.GetCount();
  TBookmarkPageState& state = BookmarkPageState(*doc);
  if (count == 0) {
    // The placeholder is built once; further refreshes of an empty document leave the list as it
    // is.
    if (!Page.Bookmarks.empty() || Page.Items->GetCount() != 1) {
      Page.Bookmarks.clear();
      Page.Names.clear();
      Page.TypeAhead.clear();
      ++Page.Rebuilds;
      Page.Items->SetUpdateState(true);
      Page.Items->Clear();
      Page.Items->Add("");
      Page.Items->SetUpdateState(false);
    }
    // The focus must leave before the list is disabled, or keystrokes would go to a window that
    // cannot take them. After the Delete key it goes to the page's parent, otherwise to the
    // document.
    if (Page.Enabled) {
      if (Page.IsFocused()) {
        if (Page.DeletedByKey && Page.Parent) Page.Parent->SetFocus();
        else focusDocument(*doc);
      }
      Page.WriteEnabled(false);
    }
    Page.DeletedByKey = false;
    Page.PageRefreshed = true;
    Page.StoredSelCount = 0;
    return;
  }
  // Fields and names are both compared: a rename keeps the field but changes its name, and a field
  // can be replaced by another of the same name.
  bool changed = static_cast<std::int32_t>(Page.Bookmarks.size()) != count || Page.Items->GetCount() != count;
  for (std::int32_t i = 0; i < count && !changed; ++i)
    changed = Page.Bookmarks[static_cast<std::size_t>(i)] != source.GetObject(i) ||
              Page.Names[static_cast<std::size_t>(i)] != wide(source.Get(i));
  std::vector<TField*> bookmarks;
  std::vector<std::u16string> names;
  for (std::int32_t i = 0; i < count; ++i) {
    bookmarks.push_back(static_cast<TField*>(source.GetObject(i)));
    names.push_back(wide(source.Get(i)));
  }
  auto found = std::find(bookmarks.begin(), bookmarks.end(), state.Highlighted);
  std::int32_t row = found != bookmarks.end() ? static_cast<std::int32_t>(found - bookmarks.begin()) : -1;
  const std::int32_t visible = std::max(1, Page.GetClientHeight() / std::max(1, Page.ReadItemHeight()));
  // Nothing is touched if the list is the same and the highlighted row is current and in view,
  // which leaves the user's scrolling and selection alone.
  if (!changed && row >= 0 && row == Page.ReadItemIndex() && row >= Page.GetTopIndex() &&
      row < Page.GetTopIndex() + visible) {
    if (!Page.Enabled) Page.WriteEnabled(true);
  } else {
    bool bringIntoView = state.TopIndex < 0;
    // Undoes the complement: -6 becomes top row 5 again.
    std::int32_t top = bringIntoView ? ~state.TopIndex : state.TopIndex;
    if (row < 0) {
      // The last bookmark at or before the caret, else the first.
      TField* pick = nullptr;
      // This walks the names in document order whatever the page's sorting. With bookmarks at 10,
      // 50 and 90 and the caret at 60 it picks 50 and stops at 90; with the caret at 5 it picks
      // 10.
      for (std::int32_t i = 0; i < doc->BookmarkNames.GetCount(); ++i) {
        auto* f = static_cast<TField*>(doc->BookmarkNames.GetObject(i));
        if (!pick || CompareTextPos(f->Range.StartPos, doc->Caret) <= 0) pick = f;
        if (CompareTextPos(f->Range.StartPos, doc->Caret) > 0) break;
      }
      found = std::find(bookmarks.begin(), bookmarks.end(), pick);
      row = found != bookmarks.end() ? static_cast<std::int32_t>(found - bookmarks.begin()) : 0;
      bringIntoView = true;
    }
    if (bringIntoView) {
      // Scrolls just far enough. With 10 visible rows and top 0, row 14 gives top 5, so rows 5 to
      // 14 show; row 3 with top 5 gives top 3; row 9 with top 0 changes nothing.
      if (row < top) top = row;
      else if (row - visible >= top) top = row - visible + 1;
      Page.TypeAhead.clear();
    }
    top = std::clamp(top, 0, std::max(0, count - 1));
    if (changed || Page.ReadItemIndex() != row || Page.GetTopIndex() != top) {
      // The multiple selection survives if the rows are the same. After a rebuild the old row
      // numbers mean nothing, so the highlighted row alone is selected.
      std::vector<bool> kept;
      if (!changed)
        for (std::int32_t i = 0; i < count; ++i) kept.push_back(Page.GetSelected(i));
      Page.Items->SetUpdateState(true);
      if (changed) {
        ++Page.Rebuilds;
        Page.Bookmarks = std::move(bookmarks);
        Page.Names = std::move(names);
        Page.Items->Clear();
        for (std::int32_t i = 0; i < count; ++i) Page.Items->Add("");
      }
      Page.Items->SetUpdateState(false);
      if (!changed)
        for (std::int32_t i = 0; i < count; ++i) Page.SetSelected(i, kept[static_cast<std::size_t>(i)]);
      // The top row is set last because making a row current can scroll the list.
      Page.WriteItemIndex(row);
      Page.SetSelected(row, true);
      Page.SetTopIndex(top);
    }
    // Read from the page, since the local vector has been moved from after a rebuild.
    state.Highlighted = Page.Bookmarks[static_cast<std::size_t>(row)];
    state.TopIndex = top;
    if (!Page.Enabled) Page.WriteEnabled(true);
  }
  Page.DeletedByKey = false;
  Page.PageRefreshed = true;
  Page.StoredSelCount = static_cast<std::int32_t>(Page.SelectedBookmarks().size());
}

// Gives null if the board's page is absent or of another class, so callers test the result.
TBookmarkPanel* BookmarkPage() { return dynamic_cast<TBookmarkPanel*>(ControlBoardPage(bookmarksPage)); }

// Enters the page in the board's table and connects the command runners and name checks to it. The
// runners look the page up at each call, so they can be registered before it is made.
void RegisterBookmarkPage() {
  TBoardPageEntry& entry = ControlBoardPages()[bookmarksPage];
  entry.Make = [](TComponent* Owner) -> TControl* { return new TBookmarkPanel(Owner); };
  entry.Refresh = [](TControl& Page) { RefreshBookmarkPage(static_cast<TBookmarkPanel&>(Page)); };
  entry.WheelTarget = [](TControl& Page) -> TControl* { return &Page; };

  TCommandRunners& r = CommandRunners();
  r.SelectedBookmarkCount = [] {
    TBookmarkPanel* page = BookmarkPage();
    return page ? static_cast<std::int32_t>(page->SelectedBookmarks().size()) : 0;
  };
  r.RunBookmarkListCommand = [](TCommandId Id) {
    TBookmarkPanel* page = BookmarkPage();
    if (!page) return;
    switch (Id) {
      case 4530: page->GoToBookmark(); break;
      case 4532: page->RenameBookmark(); break;
      case 4533: page->DeleteBookmarks(); break;
      case 4536: page->LinkSelectionToBookmark(); break;
      default: break;
    }
  };
  NameCheckHooks().RefreshBookmarks = [](TDoc& Doc) { Doc.UpdateFieldIndex(); };
  NameCheckHooks().SelectBookmarkOnBoard = [](const std::string& Name) {
    TDoc* doc = GetActiveDoc();
    if (!doc) return;
    doc->UpdateFieldIndex();
    if (TField* f = FindBookmark(*doc, wide(Name))) {
      TBookmarkPageState& state = BookmarkPageState(*doc);
      state.Highlighted = f;
      // A marked value is decoded before it is marked again: -4 gives 3 and then -4. Without this,
      // max would turn it into 0 and lose the scroll position.
      state.TopIndex = ~std::max(0, state.TopIndex < 0 ? ~state.TopIndex : state.TopIndex);
      if (TBookmarkPanel* page = BookmarkPage()) {
        // The refresh keeps the selection of an unchanged list, so the old rows are cleared here
        // to leave just the new bookmark selected.
        for (std::int32_t i = 0; i < page->Items->GetCount(); ++i) page->SetSelected(i, false);
        page->PageRefreshed = false;
      }
    }
    invalidateUI();
  };
}
