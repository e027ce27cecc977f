// The navigation, bookmark, hyperlink, field and note commands (see
// NavigationCommands.h).
#include "ui/commands/NavigationCommands.h"

#include <algorithm>
#include <vector>

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/DocServices.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/ModeFlags.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "operations/Bookmarks.h"
#include "operations/Notes.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/NameChecks.h"

namespace {

// Reason numbers that the enabled tests below give to SetDisabledReason to tell why a command is
// unavailable. They are shared with the manager, so they must not be renumbered here alone.
constexpr std::uint8_t reasonNoMoreHistory = 32;
constexpr std::uint8_t reasonSeveralHyperlinks = 34;
constexpr std::uint8_t reasonShowsAddresses = 35;
constexpr std::uint8_t reasonSeveralNotes = 36;
constexpr std::uint8_t reasonNoPageReferences = 58;
constexpr std::uint8_t reasonNoBookmarks = 64;
constexpr std::uint8_t reasonNoFootnote = 81, reasonNoEndnote = 82, reasonNoNote = 83;
constexpr std::uint8_t reasonSeveralBookmarksListed = 94;
constexpr std::uint8_t reasonNoToc = 97;
constexpr std::uint8_t reasonNoBookmarkListed = 102;
constexpr std::uint8_t optMsgOpenSeveralLinks = 51;
constexpr std::int32_t bookmarkNameLimit = 40;
constexpr std::uint8_t undoNameDeleteText = 20;

// The runners are hooks to dialogs and panels and may be unset. The command bodies below call most
// of them without a test, relying on the command's enabled test having asked RunnerReady for the
// same hook; keep the two in step when adding a call.
TCommandRunners& navigationRunners() { return CommandRunners(); }

void invalidateUI() {
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}
void updateUI() {
  if (EditCommandHooks().UpdateUI) EditCommandHooks().UpdateUI();
}

// Window work only where the document has a window.
void repaint(TDoc& doc) {
  if (doc.Form) RepaintDocument(doc);
}
void scrollToCaret(TDoc& doc, std::int32_t mode) {
  if (doc.Form) ScrollCaretIntoView(doc, mode);
}

// The lists the manager collected at the selection.
const TList& atSelection(TDoc& doc, TFieldsAtSelection which) {
  // Stands in when the document has no list of that kind, so callers can read Count without a null
  // test. It is static because a reference to it is returned, and shared, so nothing may be added
  // to it. A list that does exist is the document's own, which is why callers that change the
  // document usually copy it first.
  static TList empty;
  const TList* l = doc.FieldLists[which];
  return l ? *l : empty;
}

bool headerFooterEdited(TDoc& doc) { return doc.EditedHeaderFooter != nullptr; }

// Enabled test for commands that need the main text: false, with the reason set, while a header or
// footer is being edited.
bool notInHeaderFooter(TCommandManager& m, TDoc& doc) {
  if (!headerFooterEdited(doc)) return true;
  m.SetDisabledReason(ReasonHeaderFooterEdited);
  return false;
}

// Sets the reason and returns false, so a test can be written as "condition || fail(m, reason)".
bool fail(TCommandManager& m, std::uint8_t reason) {
  m.SetDisabledReason(reason);
  return false;
}

// Collapses the selection at Pos with the caret there.
void caretTo(TDoc& doc, const TTextPos& pos) {
  SetSelection(doc, pos.Par, pos.Offset, pos.Par, pos.Offset, 0);
  MoveCaretTo(doc, pos.Par, pos.Offset, PlaceCaretCollapse, 0);
}

// Selects a range with the caret at its start.
void selectRange(TDoc& doc, const TFragment& r) {
  // The caret goes first because placing it collapses the selection; the range is set afterwards
  // and so survives.
  caretTo(doc, r.StartPos);
  SetSelection(doc, r.StartPos.Par, r.StartPos.Offset, r.EndPos.Par, r.EndPos.Offset, 0);
}

// A note consists of a reference field and a text field that point to each other. When the field's
// own flag is not set, the partner's flag decides, so either half gives the right answer. Without
// a partner the note counts as a footnote.
bool isEndnote(const TField& f) {
  if (f.IsEndnote) return true;
  if (f.Kind == FieldKindNoteText && f.Reference) return f.Reference->IsEndnote != 0;
  if (f.Kind == FieldKindNoteReference && f.NoteText) return f.NoteText->IsEndnote != 0;
  return false;
}

// Everything but the headers and footers story, so browsing covers the notes as well as the body.
bool inMainOrNotes(TDoc& doc, std::int32_t par) { return doc.GetStoryOfPar(par) != StoryHeadersFooters; }

// ---- browsing ---------------------------------------------------------------

// Does a field start count as an object of the browse kind?
bool fieldMatches(const TField& f, std::uint8_t kind) {
  switch (kind) {
    case bkField:
      // Hyperlinks are code fields too, but they have a browse kind of their own; index entries
      // and symbols are left out as well.
      return f.Kind == FieldKindCode && f.FieldType != FieldTypeIndexEntry && f.FieldType != FieldTypeSymbol &&
             f.FieldType != ftHyperlink;
    case bkHyperlink: return f.Kind == FieldKindCode && f.FieldType == ftHyperlink;
    // Private bookmarks are passed over, here and in the other users of this test: the previous
    // and next bookmark commands and hasBookmarks.
    case bkBookmark: return f.Kind == FieldKindBookmark && !f.IsPrivateBookmark();
    // Notes are matched by their reference, not by their text field, so a note counts once.
    case bkFootnote: return f.Kind == FieldKindNoteReference && !isEndnote(f);
    case bkEndnote: return f.Kind == FieldKindNoteReference && isEndnote(f);
    default: return false;
  }
}

// Keeps a repeated search from standing still. A found object is selected with the caret at its
// start, so a forward search from there would meet the same object again.
bool sameAsSelection(TDoc& doc, const TFragment& r) {
  if (!HasSingleSelection(doc)) return false;
  const TFragment& s = *doc.Selection->GetItem(0);
  return CompareTextPos(s.StartPos, r.StartPos) == 0 && CompareTextPos(s.EndPos, r.EndPos) == 0;
}

// The next (previous) field of the kind from the caret, in the main text and notes.
bool findField(TDoc& doc, std::uint8_t kind, bool backward, TFragment& found) {
  doc.UpdateFieldIndex();
  const TTextPos caret = doc.Caret;
  TField* best = nullptr;
  TFragment bestRange{};
  // All fields are looked at and the nearest match is kept, so the result does not depend on the
  // order of the field list.
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    if (!fieldMatches(*f, kind) || !inMainOrNotes(doc, f->Range.StartPos.Par)) continue;
    TFragment r;
    doc.GetFieldRange(f, r);
    // A note reference is cut down to its first character. The same cut range is what gets
    // selected, so sameAsSelection recognizes it on the next search.
    if (kind == bkFootnote || kind == bkEndnote) r.EndPos = {r.StartPos.Par, r.StartPos.Offset + 1, 0, 0};
    const int c = CompareTextPos(r.StartPos, caret);
    if (sameAsSelection(doc, r)) continue;
    // A field that starts exactly at the caret counts when going forward but not when going
    // backward. With the caret at offset 10, forward takes starts from 10 on, backward takes
    // starts up to 9.
    if (backward ? c >= 0 : c < 0) continue;
    // Backward keeps the match with the greatest start, forward the one with the smallest; on
    // equal starts the first one met stays.
    if (backward ? (!best || CompareTextPos(r.StartPos, bestRange.StartPos) > 0)
                 : (!best || CompareTextPos(r.StartPos, bestRange.StartPos) < 0)) {
      best = f;
      bestRange = r;
    }
  }
  if (best) found = bestRange;
  return best != nullptr;
}

// The next (previous) picture or object character from the caret.
bool findGraphic(TDoc& doc, bool backward, TFragment& found) {
  const std::int32_t count = doc.GetParCount();
  const auto isGraphic = [](char c) { return c == static_cast<char>(ctPicture) || c == static_cast<char>(ctObject); };
  std::int32_t par = doc.Caret.Par;
  std::int32_t from = doc.Caret.Offset;
  while (par >= 0 && par < count) {
    if (inMainOrNotes(doc, par)) {
      const std::string_view text = doc.GetPar(par)->CharText().View();
      const std::int32_t len = static_cast<std::int32_t>(text.size());
      if (backward) {
        // Begins with the character before the caret: from offset 5 the first one tested is 4. The
        // minimum also brings the large start value of earlier paragraphs down to the paragraph's
        // length.
        for (std::int32_t i = std::min(from, len) - 1; i >= 0; --i) {
          TFragment r{{par, i, 0, 0}, {par, i + 1, 0, 0}};
          if (isGraphic(text[static_cast<std::size_t>(i)]) && !sameAsSelection(doc, r)) return found = r, true;
        }
      } else {
        for (std::int32_t i = std::max(from, 0); i < len; ++i) {
          TFragment r{{par, i, 0, 0}, {par, i + 1, 0, 0}};
          if (isGraphic(text[static_cast<std::size_t>(i)]) && !sameAsSelection(doc, r)) return found = r, true;
        }
      }
    }
    par += backward ? -1 : 1;
    // After the caret's paragraph the search takes whole paragraphs. Backward, the largest value
    // stands for the end of the text and is limited by std::min above; forward starts at 0.
    from = backward ? 0x7FFFFFFF : 0;
  }
  return false;
}

bool isHeadingPar(TDoc& doc, std::int32_t par) {
  const std::int32_t style = doc.GetPar(par)->ParFormat().StyleIndex;
  // A negative style index or a document without styles gives no style, and the paragraph is then
  // no heading.
  const TStyle* s = style >= 0 && doc.Styles ? doc.Styles->GetStyle(style) : nullptr;
  return s && s->IsHeading();
}

// The next (previous) heading paragraph after (before) the caret's.
bool findHeading(TDoc& doc, bool backward, std::int32_t& found) {
  // Starts at the neighbouring paragraph, so a caret anywhere inside a heading moves on to another
  // one.
  for (std::int32_t p = doc.Caret.Par + (backward ? -1 : 1); p >= 0 && p < doc.GetParCount(); p += backward ? -1 : 1)
    if (inMainOrNotes(doc, p) && isHeadingPar(doc, p)) return found = p, true;
  return false;
}

// The first paragraph of the next (previous) section; the caret's own
// paragraph past the last (before the first) section.
std::int32_t findSection(TDoc& doc, bool backward) {
  const TSection* own = doc.GetSectionOfPar(doc.Caret.Par);
  if (!own || !doc.Sections) return doc.Caret.Par;
  const std::int32_t index = doc.Sections->IndexOfItem(const_cast<TSection*>(own));
  const std::int32_t target = index + (backward ? -1 : 1);
  // Going past either end is not a failure: with three sections and the caret in the last (index
  // 2), the next one would be 3, and the caret's own paragraph is returned.
  if (index < 0 || target < 0 || target >= doc.Sections->Count) return doc.Caret.Par;
  return doc.Sections->Get<TSection>(target)->FirstPar;
}

// The first paragraph of the next (previous) table from the caret's table or paragraph.
bool findTable(TDoc& doc, bool backward, std::int32_t& found) {
  std::int32_t p = doc.Caret.Par;
  // Inside a table the search starts from the table's edge, or the next paragraph of the same
  // table would be taken for another table. In a table of paragraphs 10 to 20, going backward
  // starts at 9 and going forward at 21.
  if (IsParInTable(doc, p)) {
    TFragment t;
    GetTableRange(doc, p, t);
    p = backward ? t.StartPos.Par : t.EndPos.Par;
  }
  for (p += backward ? -1 : 1; p >= 0 && p < doc.GetParCount(); p += backward ? -1 : 1) {
    if (!inMainOrNotes(doc, p) || !IsParInTable(doc, p)) continue;
    TFragment t;
    GetTableRange(doc, p, t);
    // Going backward enters a table at its last paragraph, so the table's range is asked for to
    // give its first one. Coming from paragraph 25 to a table of 10 to 20, paragraph 20 is met and
    // 10 is returned.
    return found = t.StartPos.Par, true;
  }
  return false;
}

// In a notes story: the note before (after) the one holding the caret.
bool findNoteInStory(TDoc& doc, std::int32_t story, bool backward, TFragment& found) {
  TList notes;
  CollectStoryNotes(doc, notes, story);
  // Stays -1 when the caret is in none of the collected notes; the function then reports nothing
  // found instead of stepping from a made-up place.
  std::int32_t current = -1;
  for (std::int32_t i = 0; i < notes.Count; ++i) {
    TFragment r;
    doc.GetFieldRange(notes.Get<TField>(i), r);
    // Both ends count as inside, so a caret right behind the last character still belongs to the
    // note. The loop goes on after a hit, so where two ranges meet at the caret the later note
    // wins.
    if (CompareTextPos(r.StartPos, doc.Caret) <= 0 && CompareTextPos(doc.Caret, r.EndPos) <= 0) current = i;
  }
  const std::int32_t target = current + (backward ? -1 : 1);
  // There is no wrapping: before the first and after the last note the search fails.
  if (current < 0 || target < 0 || target >= notes.Count) return false;
  doc.GetFieldRange(notes.Get<TField>(target), found);
  return true;
}

// Shows a found range: select it, scroll, then paint. Going backward scrolls with the near-top
// mode, going forward with the ordinary one.
void showFound(TDoc& doc, const TFragment& r, bool backward) {
  selectRange(doc, r);
  scrollToCaret(doc, backward ? ScrollNearTop : ScrollOrdinary);
  repaint(doc);
}

// Paginates until page Page exists or the document ends.
void paginateTo(TDoc& doc, std::int32_t page) {
  // Page is an index, so page 4 exists once Count is 5 or more.
  while (!doc.Flag(mfLayoutComplete) && doc.Pages->Count <= page) {
    const std::int32_t count = doc.Pages->Count;
    PaginateRange(doc, count, page);
    // A call that added no page would be repeated forever, so the loop gives up.
    if (doc.Pages->Count == count) break;
  }
}

// The first line of the page's body text, or null when it has none. The page must already exist in
// Pages.
TLine* firstBodyLine(TDoc& doc, std::int32_t page) {
  return doc.Pages->Get<TPage>(page)->FindFirstLine(StoriesBody);
}

// Browsing by pages: the next (previous) page, the one after (before) it
// when it holds no lines, comes into view 10 pixels below its top; the
// caret goes to its first line (extending the selection while Shift is
// held) unless a header or footer is edited.
void browsePage(TDoc& doc, bool backward) {
  const bool editing = headerFooterEdited(doc);
  // While a header or footer is edited, its page is the starting point instead of the caret's. A
  // negative page is taken as the first.
  const std::int32_t from = std::max(0, editing ? doc.EditedPage : doc.Caret.Page);
  const std::int32_t step = backward ? -1 : 1;
  // Two pages ahead, because an empty next page is skipped in favour of the one after it, and both
  // must be laid out to decide that.
  paginateTo(doc, from + 2);
  const std::int32_t last = doc.Pages->Count - 1;
  if (last < 0) return;
  // At either end the target stays on the first or last page, so from page 0 going backward gives
  // page 0 again.
  std::int32_t target = std::clamp(from + step, 0, last);
  // Skips one page without body lines, provided there is another one beyond it. From page 3
  // forward, an empty page 4 leads to page 5; if page 4 is the last, it is shown although it is
  // empty.
  if (!firstBodyLine(doc, target) && target + step >= 0 && target + step <= last) target += step;
  TPageRect r;
  GetPageRect(doc, target, r);
  // Held during the scroll alone and popped right after. The test at the end of the function must
  // see the caller's setting of this flag, not this one.
  doc.PushFlag(mfStoreScrollOnly);
  doc.ScrollToY(r.Top - 10);
  doc.PopFlag();
  if (!editing) {
    if (TLine* line = firstBodyLine(doc, target)) {
      // The view has just been placed at the top of the page; moving the caret must not scroll it
      // again.
      doc.PushFlag(mfNoScrollToCaret);
      // GetKeyState returns a negative value while the key is down.
      const bool extend = GetKeyState(VK_SHIFT) < 0;
      MoveCaretExtending(doc, TTextPos{line->Par->Index, line->FirstChar, target, line->Index}, extend ? 0 : 1, 0);
      doc.PopFlag();
    }
  }
  // A caller that holds painting back (the page keys) paints once itself.
  if (!doc.Flag(mfStoreScrollOnly)) repaint(doc);
}

}  // namespace

void BrowseCommand(TCommandManager& Manager, TDoc& Doc, bool Backward) {
  struct TFlag {
    TCommandManager& M;
    // Set for the lifetime of the local object, so the flag is cleared on each return below and
    // also when a command throws.
    explicit TFlag(TCommandManager& m) : M(m) { M.SetFlags(cmfBrowsing, true); }
    ~TFlag() { M.SetFlags(cmfBrowsing, false); }
  } flag(Manager);
  const std::uint8_t kind = Options.Internal.NavObjType;
  auto& r = navigationRunners();
  switch (kind) {
    case bkFind:
      // Repeats the last search. A hit resets the search start; without the hook or without a hit,
      // command 3640 is run instead.
      if (r.FindAgain && r.FindAgain(Doc, Backward)) {
        Doc.ResetSearchStart();
      } else {
        Manager.Execute(3640);
      }
      return;
    case bkRepetition:
    case bkOverlongSentence:
      // The first argument tells the two kinds apart: 0 for repetitions, 1 for overlong sentences.
      if (r.StepOverusedWords) r.StepOverusedWords(kind == bkRepetition ? 0 : 1, Backward);
      return;
    // Handled before the header and footer test below, because paging also works while one of them
    // is edited and must not end that.
    case bkPage: browsePage(Doc, Backward); return;
    default: break;
  }
  // The remaining kinds search from the caret in the main text and notes, so command 7200 runs
  // first when a header or footer is edited. Caret and story are read after it.
  if (headerFooterEdited(Doc)) Manager.Execute(7200);
  Doc.UpdateFieldIndex();
  const std::int32_t story = Doc.GetStoryOfPar(Doc.Caret.Par);
  TFragment found{};
  bool ok = false;
  // Two kinds of result share the code below: searches for headings, sections and tables fill par,
  // the others fill found and leave par at -1.
  std::int32_t par = -1;
  switch (kind) {
    case bkFootnote:
    case bkEndnote:
      // With the caret inside a note of the wanted kind, browsing goes from note text to note
      // text. Anywhere else it falls through and looks for the note references as fields.
      if (story == (kind == bkFootnote ? StoryFootnotes : StoryEndnotes)) {
        ok = findNoteInStory(Doc, story, Backward, found);
        break;
      }
      [[fallthrough]];
    case bkField:
    case bkHyperlink:
    case bkBookmark: ok = findField(Doc, kind, Backward, found); break;
    case bkGraphic: ok = findGraphic(Doc, Backward, found); break;
    case bkHeading: ok = findHeading(Doc, Backward, par); break;
    case bkSection:
      par = findSection(Doc, Backward);
      // findSection gives a paragraph in every case, so at the last section the caret goes to the
      // start of its own paragraph.
      ok = true;
      break;
    case bkTable: ok = findTable(Doc, Backward, par); break;
    default: return;
  }
  if (ok && par >= 0) found = {{par, 0, 0, 0}, {par, 0, 0, 0}};
  if (ok) {
    // Paragraph results get a bare caret at the paragraph's start; found objects are selected
    // instead.
    if (par >= 0) {
      caretTo(Doc, found.StartPos);
      scrollToCaret(Doc, Backward ? ScrollNearTop : ScrollOrdinary);
      repaint(Doc);
    } else {
      showFound(Doc, found, Backward);
    }
    return;
  }
  // Nothing further: the object kinds do nothing; the others keep the caret in view.
  const bool objectKind = kind == bkGraphic || (kind >= bkField && kind <= bkEndnote);
  if (!objectKind && Doc.Form && !IsCaretVisible(Doc)) scrollToCaret(Doc, ScrollOrdinary);
}

// Makes the ranges of the fields the selection, which may then have several parts. An empty list
// leaves caret and selection as they are. The list is read completely before the selection
// changes, so the document's own list may be passed in.
void SelectFieldRanges(TDoc& Doc, const TList& Fields) {
  if (Fields.Count == 0) return;
  TCompoundFragment* s = AllocCompoundFragment();
  s->SetCount(0);
  for (std::int32_t i = 0; i < Fields.Count; ++i) {
    TFragment r;
    Doc.GetFieldRange(Fields.Get<TField>(i), r);
    s->Insert(s->GetCount(), r);
  }
  // Run before the first range is read, as the parts were added in the order of the list. After
  // it, item 0 serves as the place for the caret and the anchor.
  s->Normalize();
  const TFragment first = *s->GetItem(0);
  bool caretInside = false;
  for (std::int32_t i = 0; i < s->GetCount() && !caretInside; ++i) {
    const TFragment& f = *s->GetItem(i);
    caretInside = CompareTextPos(f.StartPos, Doc.Caret) <= 0 && CompareTextPos(Doc.Caret, f.EndPos) <= 0;
  }
  // The caret stays where it is when it already lies in one of the ranges. Otherwise it moves to
  // the first one, and that has to come before the Assign because this way of placing the caret
  // collapses the selection.
  if (!caretInside) MoveCaretTo(Doc, first.StartPos.Par, first.StartPos.Offset, PlaceCaretCollapse, 0);
  Doc.Selection->Assign(*s);
  Doc.SelectionAnchor = first.StartPos;
  // Fragments from AllocCompoundFragment are handed back by hand. The first range was copied out
  // as a value, so it can still be used.
  ReleaseCompoundFragment(s);
  UpdateCurrentFormat(Doc);
  if (Doc.Form && IsSelectionOutOfView(Doc)) scrollToCaret(Doc, ScrollOrdinary);
  repaint(Doc);
  invalidateUI();
}

// Copies the fields by selecting them for a moment and running the ordinary copy command, then
// puts the user's selection, caret and anchor back.
void CopyFieldRanges(TCommandManager& Manager, TDoc& Doc, const TList& Fields) {
  TCompoundFragment* saved = AllocCompoundFragment();
  saved->Assign(*Doc.Selection);
  const TTextPos caret = Doc.Caret, anchor = Doc.SelectionAnchor;
  SelectFieldRanges(Doc, Fields);
  Manager.Execute(cmCopy);
  Doc.Selection->Assign(*saved);
  // Caret and anchor are assigned directly instead of through MoveCaretTo, which could collapse
  // the selection just restored. The current format is then brought up to date by the call below,
  // since it followed the temporary selection.
  Doc.Caret = caret;
  Doc.SelectionAnchor = anchor;
  ReleaseCompoundFragment(saved);
  UpdateCurrentFormat(Doc);
  repaint(Doc);
}

void DeleteSelectedText(TDoc& Doc) {
  std::uint16_t flags = 0;
  Doc.PerformOperation(okDeleteText, {Doc.Selection, nullptr, nullptr, &flags});
}

// Runs an operation and a follow-up so that both undo as one step. Success is judged by the
// history growing. If the index goes from 4 to 5 and After takes it to 6, entry 6 is marked as
// chained; if either step records nothing, no mark is set, since the entry would otherwise be tied
// to an unrelated earlier one.
void RunChained(TDoc& Doc, std::uint8_t Kind, void* const* Args, std::int32_t Count, void (*After)(TDoc&)) {
  const std::int32_t before = Doc.HistoryIndex;
  Doc.PerformOperation(Kind, Args, Count);
  const bool first = Doc.HistoryIndex > before;
  if (!After) return;
  const std::int32_t middle = Doc.HistoryIndex;
  After(Doc);
  if (first && Doc.HistoryIndex > middle) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
}

void DeleteFieldRanges(TDoc& Doc, const TList& Fields) {
  if (Fields.Count == 0) return;
  // A copy, because Fields may be the document's own list for the selection, and both the new
  // selection and the operation can change that.
  TList fields;
  fields.AppendList(Fields);
  SelectFieldRanges(Doc, fields);
  // Tested on the new selection, which stays on the fields when the deletion is refused.
  if (SelectionTouchesNoteEnd(Doc)) {
    ShowNoteEndMessage();
    return;
  }
  Doc.UndoNameOverride = undoNameDeleteText;
  void* args[] = {&fields};
  // First the fields go, then the text they covered. The selection made above marks that text, so
  // it has to be made while the fields can still give their ranges.
  RunChained(Doc, okRemoveFields, args, 1, [](TDoc& d) {
    if (HasSelection(d)) DeleteSelectedText(d);
  });
  Doc.UndoNameOverride = NoUndoNameOverride;
}

namespace {

// ---- notes ------------------------------------------------------------------

// The notes of the kind (reference fields) in document order.
std::vector<TField*> notesOfKind(TDoc& doc, bool endnotes) {
  doc.UpdateFieldIndex();
  std::vector<TField*> notes;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    // References without a text field are left out, so callers can use NoteText without a null
    // test.
    if (f->Kind == FieldKindNoteReference && isEndnote(*f) == endnotes && f->NoteText) notes.push_back(f);
  }
  // The callers rely on this order: they take the neighbours in the vector as the previous and
  // next note.
  std::sort(notes.begin(), notes.end(), [&](TField* a, TField* b) {
    TFragment ra, rb;
    doc.GetFieldRange(a, ra);
    doc.GetFieldRange(b, rb);
    return CompareTextPos(ra.StartPos, rb.StartPos) < 0;
  });
  return notes;
}

// 5065-5070: Step -1 previous, 0 current, 1 next.
void findAdjacentNotes(TDoc& doc, bool endnotes, int step, bool goTo) {
  const std::vector<TField*> notes = notesOfKind(doc, endnotes);
  if (notes.empty()) return;
  const std::int32_t story = endnotes ? StoryEndnotes : StoryFootnotes;
  const bool inside = doc.GetStoryOfPar(doc.Caret.Par) == story;
  const std::int32_t n = static_cast<std::int32_t>(notes.size());
  auto refRange = [&](std::int32_t i) {
    TFragment r;
    doc.GetFieldRange(notes[static_cast<std::size_t>(i)], r);
    return r;
  };
  std::int32_t chosen = 0;
  if (!inside) {
    // As the notes are sorted, the last one before the caret ends up in prev and the first one
    // behind it in next. With references at 10, 20 and 30 and the caret at 20, prev is the first,
    // at the second and next the third.
    std::int32_t prev = -1, next = -1, at = -1;
    for (std::int32_t i = 0; i < n; ++i) {
      const int c = CompareTextPos(refRange(i).StartPos, doc.Caret);
      if (c < 0) prev = i;
      if (c > 0 && next < 0) next = i;
      if (c == 0) at = i;
    }
    // Without a note on one side, the nearest end is used: before the first reference, "previous"
    // gives the first note, and behind the last one, "next" gives the last.
    if (prev < 0) prev = 0;
    if (next < 0) next = n - 1;
    std::int32_t current = at >= 0 ? at : next;
    // A caret directly behind a reference means that note, not the following one. If the second
    // reference ends at 21 and the caret is there, current first points to the third note and is
    // taken back by one.
    if (goTo && at < 0 && current > 0 && CompareTextPos(refRange(current - 1).EndPos, doc.Caret) == 0) --current;
    chosen = step < 0 ? prev : step > 0 ? next : current;
  } else {
    std::int32_t current = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      TFragment t;
      doc.GetFieldRange(notes[static_cast<std::size_t>(i)]->NoteText, t);
      // Finds the note text holding the caret; without a match the first note is assumed.
      if (CompareTextPos(t.StartPos, doc.Caret) <= 0 && CompareTextPos(doc.Caret, t.EndPos) <= 0) current = i;
    }
    // The neighbour is limited to the first and last note, so there is no wrapping.
    chosen = std::clamp(current + step, 0, n - 1);
  }
  TField* ref = notes[static_cast<std::size_t>(chosen)];
  TFragment target;
  // The jump crosses over: from a note's text to behind a reference in the main text, and from the
  // main text to the start of a note's text. This holds for the previous and next steps too.
  if (inside) {
    doc.GetFieldRange(ref, target);
    caretTo(doc, target.EndPos);
  } else {
    doc.GetFieldRange(ref->NoteText, target);
    caretTo(doc, target.StartPos);
  }
  scrollToCaret(doc, ScrollOrdinary);
}

// The notes at the selection as reference fields.
std::vector<TField*> referencesOf(const TList& notes) {
  std::vector<TField*> refs;
  for (std::int32_t i = 0; i < notes.Count; ++i) {
    TField* f = notes.Get<TField>(i);
    // The list may hold either half of a note. A text field is replaced by its reference, and one
    // without a reference is dropped.
    TField* ref = f->Kind == FieldKindNoteText ? f->Reference : f;
    if (ref) refs.push_back(ref);
  }
  return refs;
}

void selectFields(TDoc& doc, const std::vector<TField*>& fields) {
  TList list;
  for (TField* f : fields) list.Add(f);
  SelectFieldRanges(doc, list);
}

// 5062-5064: the references of the notes are selected and deleted.
void deleteNotes(TDoc& doc, const TList& notes) {
  const std::vector<TField*> refs = referencesOf(notes);
  // Stops here because the deletion below works on the selection: with no fields selected it would
  // delete whatever the user had selected.
  if (refs.empty()) return;
  selectFields(doc, refs);
  DeleteSelectedText(doc);
}

// 5051, 5052.
void insertNoteCommand(TDoc& doc, bool endnote) {
  const std::int32_t story = doc.GetStoryOfPar(doc.Caret.Par);
  if (story == StoryFootnotes || story == StoryEndnotes) {
    // Inside a note: to the end of its reference in the main text.
    TList notes;
    CollectStoryNotes(doc, notes, story);
    for (std::int32_t i = 0; i < notes.Count; ++i) {
      TField* text = notes.Get<TField>(i);
      TFragment r;
      doc.GetFieldRange(text, r);
      // Skips notes that do not hold the caret, and also one without a reference, as there would
      // be nowhere to go.
      if (CompareTextPos(r.StartPos, doc.Caret) > 0 || CompareTextPos(doc.Caret, r.EndPos) > 0 || !text->Reference)
        continue;
      TFragment ref;
      doc.GetFieldRange(text->Reference, ref);
      caretTo(doc, ref.EndPos);
      scrollToCaret(doc, ScrollOrdinary);
      return;
    }
    return;
  }
  TInsertNote_Options options;
  options.Story = endnote ? 2 : 1;
  doc.PerformOperation(okInsertNote, {&options});
}

// ---- hyperlinks and tables of contents ----------------------------------------------

// The address a hyperlink would show: its target, with "#" and the bookmark.
std::u16string hyperlinkAddress(const TField& link) {
  std::u16string target, bookmark, tip;
  ParseHyperlinkInstruction(link.Instruction, target, bookmark, tip);
  // A target "page" with the bookmark "part" gives "page#part"; a link within the document, having
  // no target, gives "#part".
  if (!bookmark.empty()) target += u"#" + bookmark;
  return target;
}

std::u16string fieldResultText(TDoc& doc, TField& f) {
  TFragment r;
  doc.GetFieldRange(&f, r);
  std::u16string text;
  // A result that runs over several paragraphs is not collected. The lone return character stands
  // for it, which keeps it from matching an ordinary address.
  if (r.StartPos.Par != r.EndPos.Par) return u"\r";
  const std::string_view chars = doc.GetPar(r.StartPos.Par)->CharText().View();
  // The end is also limited by the paragraph's text length. Going through unsigned char keeps high
  // bytes from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (std::int32_t i = r.StartPos.Offset; i < r.EndPos.Offset && i < static_cast<std::int32_t>(chars.size()); ++i)
    text += static_cast<char16_t>(static_cast<unsigned char>(chars[static_cast<std::size_t>(i)]));
  return text;
}

bool tocHasPageReferences(TDoc& doc, TField& toc) {
  TFragment range;
  doc.GetFieldRange(&toc, range);
  TList inside;
  doc.GetFieldsInRange(range, inside);
  for (std::int32_t i = 0; i < inside.Count; ++i) {
    const TField* f = inside.Get<TField>(i);
    // The table is itself a code field and may be among the fields of its own range, so it is
    // passed over.
    if (f != &toc && f->Kind == FieldKindCode && f->FieldType == ftPageRef) return true;
  }
  return false;
}

// The remembered table-of-contents options of each open document.
// The program-wide table-of-contents choices as generation options and back.
TGenerateTOC_Options keptTocOptions() {
  const TGenerateTOCDlgOptions& kept = Options.Internal.TOC;
  TGenerateTOC_Options o;
  o.PageNum = kept.PageNum;
  o.RightAlign = kept.RightAlign;
  // The kept setting uses a negative number for "no leader", the generation options use 255.
  // keepTocOptions turns 255 back into -1, so the value survives the round trip.
  o.TabLeader = kept.TabLeader < 0 ? 255 : static_cast<std::uint8_t>(kept.TabLeader);
  o.Levels = kept.Levels;
  o.ShowTitle = kept.ShowTitle;
  o.Title = kept.TitleW;
  o.Template = kept.Template;
  return o;
}

void keepTocOptions(const TGenerateTOC_Options& o) {
  TGenerateTOCDlgOptions& kept = Options.Internal.TOC;
  kept.PageNum = o.PageNum;
  kept.RightAlign = o.RightAlign;
  // Values 0 to 3 are kept as they are; anything above, 255 included, becomes -1.
  kept.TabLeader = o.TabLeader > 3 ? -1 : static_cast<std::int8_t>(o.TabLeader);
  kept.Levels = o.Levels;
  kept.ShowTitle = o.ShowTitle;
  kept.TitleW = o.Title;
  kept.Template = o.Template;
}

// The options of the first table of contents at the selection, over the
// program-wide template.
TGenerateTOC_Options selectedTocOptions(TDoc& doc) {
  TGenerateTOC_Options options = keptTocOptions();
  const TList& tocs = atSelection(doc, faTablesOfContents);
  if (tocs.Count > 0) ParseTocInstruction(tocs.Get<TField>(0)->Instruction, options);
  return options;
}

// 4600, 4601: the dialog on the program-wide choices, then kind 38. A
// modification reads the table's own options and afterwards gives back the
// choices of before, all but the template.
void tocDialogCommand(TDoc& doc, bool modify) {
  const TGenerateTOC_Options saved = keptTocOptions();
  TGenerateTOC_Options options = saved;
  if (modify) {
    if (atSelection(doc, faTablesOfContents).Count == 0) return;
    options = selectedTocOptions(doc);
  }
  // A cancelled dialog leaves the program-wide choices untouched, as they are written after it.
  if (!navigationRunners().ShowTocDialog(options)) return;
  keepTocOptions(options);
  std::uint8_t updateInPlace = modify ? 1 : 0;
  try {
    doc.PerformOperation(okTableOfContents, {&options, &updateInPlace});
  } catch (...) {
    // The choices are given back on failure as well, or the options of this one table would become
    // the program-wide ones. For a new table there is nothing to give back: the choices made in
    // the dialog stay.
    if (modify) {
      TGenerateTOC_Options restored = saved;
      restored.Template = options.Template;
      keepTocOptions(restored);
    }
    throw;
  }
  if (modify) {
    TGenerateTOC_Options restored = saved;
    restored.Template = options.Template;
    keepTocOptions(restored);
  }
}

// Field types whose results come from the laid-out pages.
bool needsPages(std::uint8_t type) {
  return type == ftPage || type == ftNumPages || type == ftPageRef || type == ftSection || type == ftSectionPages;
}

// 4900.
void updateFieldsCommand(TDoc& doc) {
  const TList& fields = atSelection(doc, faRequested);
  // Without a field at the selection the one around the caret is taken; if there is none either,
  // the command does nothing.
  TField* first = fields.Count ? fields.Get<TField>(0) : doc.FindFieldAtCaret(nullptr, 255);
  if (!first) return;
  TFieldTypeSet types;
  // The first field's type decides, so fields of other types in the selection are not updated.
  types.set(first->FieldType);
  // Results such as page numbers are read from the layout, so it has to be complete before the
  // update.
  if (needsPages(first->FieldType)) PaginateIfNeeded(doc);
  TFragment range;
  if (HasSelection(doc)) {
    // With a selection, every field of that type in it is updated; without one, the range is just
    // that of the field found.
    doc.PerformOperation(okUpdateFields, {doc.Selection, nullptr, &types});
  } else {
    doc.GetFieldRange(first, range);
    doc.PerformOperation(okUpdateFields, {nullptr, &range, &types});
  }
}

// 5000: every field of the selection, or of the main text and notes.
void refreshFields(TDoc& doc) {
  TFieldTypeSet all;
  all.set();
  if (HasSelection(doc)) {
    doc.PerformOperation(okUpdateFields, {doc.Selection, nullptr, &all});
  } else {
    TFragment range;
    GetMainAndNotesRange(doc, range);
    doc.PerformOperation(okUpdateFields, {nullptr, &range, &all});
  }
}

// What follows the field word of an instruction.
std::u16string argumentText(const std::u16string& instruction) {
  // Skips leading blanks, then the field word, then the blanks behind it. For "  REF abc" the
  // positions are 2, 5 and 6, which leaves "abc". An empty instruction or one with the word alone
  // gives an empty string.
  std::size_t i = instruction.find_first_not_of(u' ');
  if (i == std::u16string::npos) return {};
  i = instruction.find(u' ', i);
  if (i == std::u16string::npos) return {};
  i = instruction.find_first_not_of(u' ', i);
  return i == std::u16string::npos ? std::u16string() : instruction.substr(i);
}

// 4930: the selected fields of the first one's type take the code and the
// argument text of the dialog; every undo entry of the change is named
// "Insert field" and undoes as one.
void modifyFieldCommand(TDoc& doc) {
  const TList& selected = atSelection(doc, faRequested);
  TField* first = selected.Count ? selected.Get<TField>(0) : doc.FindFieldAtCaret(nullptr, 255);
  if (!first) return;
  TList fields;
  for (std::int32_t i = 0; i < selected.Count; ++i)
    if (selected.Get<TField>(i)->FieldType == first->FieldType) fields.Add(selected.Get<TField>(i));
  // Happens when the field was found around the caret and not in the list at the selection.
  if (fields.Count == 0) fields.Add(first);
  std::uint8_t type = first->FieldType;
  std::vector<std::u16string> edited;
  // The texts run parallel to the fields: entry i belongs to field i. That is why the answer is
  // dropped below when the dialog returns a different number of them.
  for (std::int32_t i = 0; i < fields.Count; ++i) edited.push_back(argumentText(fields.Get<TField>(i)->Instruction));
  if (!navigationRunners().ShowFieldDialog(doc, type, edited) || edited.size() != static_cast<std::size_t>(fields.Count)) return;
  TWideStringList texts;
  for (const std::u16string& text : edited) texts.Add(text);
  doc.UndoNameOverride = unInsertField;
  doc.PerformOperation(okFieldFormats, {&fields, &type, &texts});
  doc.UndoNameOverride = NoUndoNameOverride;
}

// 4531: a new bookmark named in the dialog.
void newBookmarkCommand(TDoc& doc) {
  // A selection of several parts gives its first part; without a selection, the range is empty at
  // the caret. It serves to propose a name.
  TFragment range = HasSelection(doc) ? *doc.Selection->GetItem(0) : TFragment{doc.Caret, doc.Caret};
  std::string name;
  MakeBookmarkName(doc, range, name);
  // The dialog runs the full name check on what is typed, against the names in this document.
  auto check = [&doc](std::string& n) { return ValidateBookmarkName(&doc, n); };
  if (!navigationRunners().ShowStrEditDialog(name, "New bookmark", bookmarkNameLimit, check)) return;
  // Repeated on the final name, so that it contains no blanks whatever string the check was given.
  std::replace(name.begin(), name.end(), ' ', '_');
  TField* made = nullptr;
  doc.PerformOperation(okAddBookmark, {&name, &made});
  // The index must know the new bookmark before the bookmark page is asked to select it.
  doc.UpdateFieldIndex();
  // The new bookmark becomes the current one of the bookmark page.
  if (made && NameCheckHooks().SelectBookmarkOnBoard) NameCheckHooks().SelectBookmarkOnBoard(name);
  updateUI();
}

// 4510, 4511: the bookmark before (after) the caret.
void goToAdjacentBookmark(TDoc& doc, bool next) {
  doc.UpdateFieldIndex();
  TField* best = nullptr;
  TFragment bestRange{};
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    if (!fieldMatches(*f, bkBookmark)) continue;
    TFragment r;
    doc.GetFieldRange(f, r);
    const int c = CompareTextPos(r.StartPos, doc.Caret);
    // Strict on both sides, unlike findField. A bookmark reached this way has the caret at its
    // start, so the next call passes over it without comparing selections.
    if (next ? c <= 0 : c >= 0) continue;
    if (!best || (next ? CompareTextPos(r.StartPos, bestRange.StartPos) < 0
                       : CompareTextPos(r.StartPos, bestRange.StartPos) > 0)) {
      best = f;
      bestRange = r;
    }
  }
  if (!best) return;
  selectRange(doc, bestRange);
  scrollToCaret(doc, ScrollOrdinary);
  repaint(doc);
}

bool hasBookmarks(TDoc& doc) {
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (fieldMatches(*doc.Fields->Get<TField>(i), bkBookmark)) return true;
  return false;
}

// ---- registration -------------------------------------------------------------

using TExec = std::function<void(TCommandManager&, TDoc&, TCommandId)>;
using TTest = std::function<bool(TCommandManager&, TDoc&, TCommandId)>;

// Registers the commands first to last with one set of handlers. It wraps functions that take a
// document reference into the manager's form with a pointer: without a document nothing runs, and
// a command with a test counts as disabled. Without a test, IsEnabled stays unset.
void row(TCommandManager& m, TCommandId first, TCommandId last, TExec run, TTest test = nullptr,
         std::function<std::uint8_t(TCommandManager&, TDoc*, TCommandId)> check = nullptr,
         TEditTargetRule target = TEditTargetRule::NeedsTarget) {
  TEditCommand c;
  // The function is moved into the closure, so the registered command keeps its own copy after
  // this call returns.
  c.Execute = [run = std::move(run)](TCommandManager& mm, TDoc* doc, TCommandId id) {
    if (doc) run(mm, *doc, id);
  };
  if (test)
    c.IsEnabled = [test = std::move(test)](TCommandManager& mm, TDoc* doc, TCommandId id) {
      return doc && test(mm, *doc, id);
    };
  c.CheckState = std::move(check);
  c.Target = target;
  PlugEditCommand(m, first, last, c);
}
void row(TCommandManager& m, TCommandId id, TExec run, TTest test = nullptr) {
  row(m, id, id, std::move(run), std::move(test));
}

bool bookmarksExist(TCommandManager& m, TDoc& doc) { return hasBookmarks(doc) || fail(m, reasonNoBookmarks); }

// 4530, 4532, 4536: exactly one bookmark selected on the Control Board.
bool oneListedBookmark(TCommandManager& m, TDoc& doc) {
  // The hooks are tested first because SelectedBookmarkCount is called right below. The order also
  // decides which reason is given: no bookmarks at all comes before none or several listed.
  if (!bookmarksExist(m, doc) || !RunnerReady(m, navigationRunners().SelectedBookmarkCount) ||
      !RunnerReady(m, navigationRunners().RunBookmarkListCommand))
    return false;
  const std::int32_t n = navigationRunners().SelectedBookmarkCount();
  if (n > 1) return fail(m, reasonSeveralBookmarksListed);
  if (n < 1) return fail(m, reasonNoBookmarkListed);
  return true;
}

bool anyHyperlink(TCommandManager&, TDoc& doc, TCommandId = 0) { return atSelection(doc, faHyperlinks).Count > 0; }

bool aToc(TCommandManager& m, TDoc& doc, TCommandId = 0) {
  return atSelection(doc, faTablesOfContents).Count > 0 || fail(m, reasonNoToc);
}

// Requires footnotes and no endnotes. With two footnotes and one endnote at the selection, both
// this test and endnotesOnly fail, while anyNote still holds.
bool footnotesOnly(TCommandManager& m, TDoc& doc) {
  return (atSelection(doc, faFootnotes).Count > 0 && atSelection(doc, faEndnotes).Count == 0) ||
         fail(m, reasonNoFootnote);
}
bool endnotesOnly(TCommandManager& m, TDoc& doc) {
  return (atSelection(doc, faEndnotes).Count > 0 && atSelection(doc, faFootnotes).Count == 0) ||
         fail(m, reasonNoEndnote);
}
bool anyNote(TCommandManager& m, TDoc& doc) { return atSelection(doc, faNotes).Count > 0 || fail(m, reasonNoNote); }

bool withOperation(TCommandManager& m, std::uint8_t kind) { return OperationReady(m, kind); }

}  // namespace

// Registers the commands of this unit with the manager, each with its action and mostly with a
// test that enables it. The tests do more than control the display: many actions take the first
// item of a list or call a hook without asking, and count on the test having confirmed it.
void PlugNavigationCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;

  // Browsing.
  row(
      m, CmdBrowsePrevious, CmdBrowseNext,
      [](TCommandManager& mm, TDoc& doc, TCommandId id) { BrowseCommand(mm, doc, id == CmdBrowsePrevious); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        // The test follows the browse kind chosen at the moment: pages need the print layout,
        // repetitions and long sentences need their hook, and the rest can be tried at any time.
        switch (Options.Internal.NavObjType) {
          case bkPage:
            if (doc.ViewMode != vmPrintLayout) return fail(mm, ReasonNotPrintLayout);
            return true;
          case bkRepetition:
          case bkOverlongSentence: return RunnerReady(mm, navigationRunners().StepOverusedWords);
          default: return true;
        }
      });
  row(
      m, 4227, [](TCommandManager&, TDoc& doc, TCommandId) { navigationRunners().ShowBrowseToolbar(doc); },
      [](TCommandManager& mm, TDoc&, TCommandId) { return RunnerReady(mm, navigationRunners().ShowBrowseToolbar); });
  row(
      m, CmdBrowseKindFirst, CmdBrowseKindFirst + bkTable,
      [](TCommandManager&, TDoc&, TCommandId id) {
        // The command number carries the kind: the third command of the block (first + 2) sets
        // kind 2. The kinds therefore have to run without gaps from 0 to bkTable.
        Options.Internal.NavObjType = static_cast<std::uint8_t>(id - CmdBrowseKindFirst);
        if (navigationRunners().HideBrowseToolbar) navigationRunners().HideBrowseToolbar();
        invalidateUI();
      },
      nullptr,
      [](TCommandManager&, TDoc*, TCommandId id) {
        // Compared with the stored kind, so one command of the block is checked and the others are
        // not.
        return Options.Internal.NavObjType == id - CmdBrowseKindFirst ? csChecked : csUnchecked;
      });

  // Going to places and bookmarks.
  row(
      m, 4500, [](TCommandManager&, TDoc&, TCommandId) { navigationRunners().ShowGoToWindow(); },
      [](TCommandManager& mm, TDoc&, TCommandId) { return RunnerReady(mm, navigationRunners().ShowGoToWindow); });
  row(
      m, 4510, 4511, [](TCommandManager&, TDoc& doc, TCommandId id) { goToAdjacentBookmark(doc, id == 4511); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return notInHeaderFooter(mm, doc) && bookmarksExist(mm, doc); });
  for (TCommandId id : {4530, 4532, 4536})
    row(
        m, id, [](TCommandManager&, TDoc&, TCommandId i) { navigationRunners().RunBookmarkListCommand(i); },
        [](TCommandManager& mm, TDoc& doc, TCommandId i) {
          // Command 4536 also needs a selection in the document; the other two are content with
          // the one listed bookmark.
          return oneListedBookmark(mm, doc) && (i != 4536 || RequireSelection(mm, doc));
        });
  row(
      m, 4533, [](TCommandManager&, TDoc&, TCommandId i) { navigationRunners().RunBookmarkListCommand(i); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        if (!bookmarksExist(mm, doc) || !RunnerReady(mm, navigationRunners().SelectedBookmarkCount) ||
            !RunnerReady(mm, navigationRunners().RunBookmarkListCommand))
          return false;
        // Unlike the three commands above, this one accepts several listed bookmarks.
        return navigationRunners().SelectedBookmarkCount() > 0 || fail(mm, reasonNoBookmarkListed);
      });
  for (TCommandId id : {4531, 4537})
    row(
        m, id, [](TCommandManager&, TDoc& doc, TCommandId) { newBookmarkCommand(doc); },
        [](TCommandManager& mm, TDoc& doc, TCommandId) {
          // Row ends alone cannot take a bookmark, and headers and footers are excluded. The name
          // dialog must be present, as newBookmarkCommand calls it without a test.
          return RequireNotRowEndsOnly(mm, doc) && notInHeaderFooter(mm, doc) &&
                 RunnerReady(mm, navigationRunners().ShowStrEditDialog) && withOperation(mm, okAddBookmark);
        });
  row(
      m, 4534, 4535,
      [](TCommandManager&, TDoc&, TCommandId id) {
        if (id == 4534) {
          Options.Internal.Flags |= BookmarksByNameFlag;
        } else {
          Options.Internal.Flags &= ~BookmarksByNameFlag;
        }
        // The bookmark page sorts its list again when the interface is updated.
        invalidateUI();
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return bookmarksExist(mm, doc); },
      [](TCommandManager&, TDoc*, TCommandId id) {
        const bool byName = (Options.Internal.Flags & BookmarksByNameFlag) != 0;
        // The two commands act as a pair: with sorting by name on, 4534 is checked and 4535 is
        // not; with it off, the other way round.
        return (id == 4534) == byName ? csChecked : csUnchecked;
      });
  row(
      m, 4538, [](TCommandManager&, TDoc& doc, TCommandId) { navigationRunners().ShowBookmarks(doc); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return bookmarksExist(mm, doc) && RunnerReady(mm, navigationRunners().ShowBookmarks);
      });

  // Hyperlinks.
  row(
      m, 4540, 4541, [](TCommandManager&, TDoc& doc, TCommandId id) { navigationRunners().RunHyperlinkDialog(doc, id == 4541); },
      [](TCommandManager& mm, TDoc& doc, TCommandId id) {
        // Editing needs exactly one hyperlink at the selection; inserting (4540) has no such
        // condition.
        if (id == 4541 && atSelection(doc, faHyperlinks).Count != 1) return fail(mm, reasonSeveralHyperlinks);
        return RunnerReady(mm, navigationRunners().RunHyperlinkDialog);
      });
  row(
      m, 4545,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        TList links;
        // Following a link may move the caret and so change the document's own list, so the loop
        // runs over a copy.
        links.AppendList(atSelection(doc, faHyperlinks));
        if (links.Count > 1 &&
            ShowOptionalMessage("Opening multiple hyperlinks at once may take a long time and cause your computer to "
                                "respond slowly.\r\rDo you want to proceed?",
                                mkConfirmation, optMsgOpenSeveralLinks) != mrYes)
          return;
        for (std::int32_t i = 0; i < links.Count; ++i) navigationRunners().FollowHyperlink(doc, *links.Get<TField>(i));
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return anyHyperlink(mm, doc) && RunnerReady(mm, navigationRunners().FollowHyperlink);
      });
  row(
      m, 4546, 4547, [](TCommandManager&, TDoc& doc, TCommandId id) { navigationRunners().GoHyperlinkHistory(doc, id == 4547); },
      [](TCommandManager& mm, TDoc& doc, TCommandId id) {
        // Both hooks are needed: the first is called by this test, the second by the action.
        if (!RunnerReady(mm, navigationRunners().CanGoHyperlinkHistory) || !RunnerReady(mm, navigationRunners().GoHyperlinkHistory))
          return false;
        return navigationRunners().CanGoHyperlinkHistory(doc, id == 4547) || fail(mm, reasonNoMoreHistory);
      });
  {
    TEditCommand close;
    // Plugged in directly, because row leaves the target rule at NeedsTarget unless told otherwise
    // and this command has no test. The hook is therefore checked inside the action.
    close.Target = TEditTargetRule::Always;
    close.Execute = [](TCommandManager&, TDoc* doc, TCommandId) {
      if (doc && navigationRunners().CloseHyperlinkHistory) navigationRunners().CloseHyperlinkHistory(*doc);
    };
    PlugEditCommand(m, 4548, close);
  }
  row(
      m, 4550, [](TCommandManager&, TDoc& doc, TCommandId) { SelectFieldRanges(doc, atSelection(doc, faHyperlinks)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anyHyperlink(mm, doc); });
  row(
      m, 4555,
      [](TCommandManager& mm, TDoc& doc, TCommandId) { CopyFieldRanges(mm, doc, atSelection(doc, faHyperlinks)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anyHyperlink(mm, doc); });
  row(
      m, 4560,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        TList links;
        // The operation gets a list of its own, since the one at the selection may change while
        // hyperlinks are being removed.
        links.AppendList(atSelection(doc, faHyperlinks));
        doc.PerformOperation(okDeactivateHyperlinks, {&links});
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return anyHyperlink(mm, doc) && withOperation(mm, okDeactivateHyperlinks);
      });
  row(
      m, 4561,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        TList links;
        links.AppendList(atSelection(doc, faHyperlinks));
        doc.PerformOperation(okShowHyperlinkAddresses, {&links});
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        const TList& links = atSelection(doc, faHyperlinks);
        bool differs = false;
        // One link whose text is not its address is enough to enable the command. With no links at
        // all, nothing differs and it is disabled.
        for (std::int32_t i = 0; i < links.Count && !differs; ++i) {
          TField& link = *links.Get<TField>(i);
          differs = fieldResultText(doc, link) != hyperlinkAddress(link);
        }
        if (!differs) return fail(mm, reasonShowsAddresses);
        return withOperation(mm, okShowHyperlinkAddresses);
      });
  row(
      m, 4565, [](TCommandManager&, TDoc& doc, TCommandId) { DeleteFieldRanges(doc, atSelection(doc, faHyperlinks)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anyHyperlink(mm, doc); });

  // Table of contents.
  row(
      m, 4600, [](TCommandManager&, TDoc& doc, TCommandId) { tocDialogCommand(doc, false); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return RequireNotRowEndsOnly(mm, doc) && notInHeaderFooter(mm, doc) &&
               RunnerReady(mm, navigationRunners().ShowTocDialog) && withOperation(mm, okTableOfContents);
      });
  row(
      m, 4601, [](TCommandManager&, TDoc& doc, TCommandId) { tocDialogCommand(doc, true); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return aToc(mm, doc) && RunnerReady(mm, navigationRunners().ShowTocDialog) && withOperation(mm, okTableOfContents);
      });
  row(
      m, 4620,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        // Builds the table again without a dialog, from the options in its own instruction.
        TGenerateTOC_Options options = selectedTocOptions(doc);
        std::uint8_t updateInPlace = 1;
        doc.PerformOperation(okTableOfContents, {&options, &updateInPlace});
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return aToc(mm, doc) && withOperation(mm, okTableOfContents); });
  row(
      m, 4630,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        TFragment range;
        doc.GetFieldRange(atSelection(doc, faTablesOfContents).Get<TField>(0), range);
        TFieldTypeSet types;
        // The update is limited to page references inside the table, so its entries stay and just
        // the page numbers are renewed.
        types.set(ftPageRef);
        // Page references take their values from the layout, so it is completed first.
        PaginateIfNeeded(doc);
        doc.PerformOperation(okUpdateFields, {nullptr, &range, &types});
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        if (!aToc(mm, doc)) return false;
        // The first table may be read without a test, as aToc has confirmed that there is one.
        if (!tocHasPageReferences(doc, *atSelection(doc, faTablesOfContents).Get<TField>(0)))
          return fail(mm, reasonNoPageReferences);
        return withOperation(mm, okUpdateFields);
      });
  row(
      m, 4640,
      [](TCommandManager&, TDoc& doc, TCommandId) { SelectFieldRanges(doc, atSelection(doc, faTablesOfContents)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return aToc(mm, doc); });
  row(
      m, 4645,
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        CopyFieldRanges(mm, doc, atSelection(doc, faTablesOfContents));
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return aToc(mm, doc); });
  row(
      m, 4650, [](TCommandManager&, TDoc& doc, TCommandId) { doc.PerformOperation(okRemoveTableOfContents, {}); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return aToc(mm, doc) && withOperation(mm, okRemoveTableOfContents);
      });
  row(
      m, 4655,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        TList toc;
        toc.AppendList(atSelection(doc, faTablesOfContents));
        // Selected before the operation, because once the table is removed as a field it could no
        // longer give its range. The text left behind is then deleted through this selection, and
        // both steps undo together.
        SelectFieldRanges(doc, toc);
        doc.UndoNameOverride = undoNameDeleteText;
        RunChained(doc, okRemoveTableOfContents, nullptr, 0, [](TDoc& d) {
          if (HasSelection(d)) DeleteSelectedText(d);
        });
        doc.UndoNameOverride = NoUndoNameOverride;
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return aToc(mm, doc) && withOperation(mm, okRemoveTableOfContents);
      });

  // Fields (the FIELD menu over the fields at the selection).
  auto fieldsOf = [](TDoc& doc) -> const TList& { return atSelection(doc, faRequested); };
  row(
      m, 4900, [](TCommandManager&, TDoc& doc, TCommandId) { updateFieldsCommand(doc); },
      [](TCommandManager& mm, TDoc&, TCommandId) { return withOperation(mm, okUpdateFields); });
  row(m, 4910, [fieldsOf](TCommandManager&, TDoc& doc, TCommandId) { SelectFieldRanges(doc, fieldsOf(doc)); });
  row(m, 4915, [fieldsOf](TCommandManager& mm, TDoc& doc, TCommandId) { CopyFieldRanges(mm, doc, fieldsOf(doc)); });
  row(
      m, 4920,
      [fieldsOf](TCommandManager&, TDoc& doc, TCommandId) {
        TList fields;
        fields.AppendList(fieldsOf(doc));
        // The command can be enabled with no field at the selection, so the empty list is caught
        // here.
        if (fields.Count) doc.PerformOperation(okRemoveFields, {&fields});
      },
      [](TCommandManager& mm, TDoc&, TCommandId) { return withOperation(mm, okRemoveFields); });
  row(m, 4925, [fieldsOf](TCommandManager&, TDoc& doc, TCommandId) { DeleteFieldRanges(doc, fieldsOf(doc)); });
  row(
      m, 4930, [](TCommandManager&, TDoc& doc, TCommandId) { modifyFieldCommand(doc); },
      [](TCommandManager& mm, TDoc&, TCommandId) {
        return RunnerReady(mm, navigationRunners().ShowFieldDialog) && withOperation(mm, okFieldFormats);
      });
  row(
      m, 5000, [](TCommandManager&, TDoc& doc, TCommandId) { refreshFields(doc); },
      [](TCommandManager& mm, TDoc&, TCommandId) { return withOperation(mm, okUpdateFields); });

  // Footnotes and endnotes.
  for (TCommandId id : {5050, 5074})
    row(
        m, id,
        [](TCommandManager&, TDoc& doc, TCommandId i) {
          TInsertNote_Options options;
          // The serial number is read before and after the dialog to learn whether the dialog
          // itself recorded an operation for new settings.
          const std::int32_t before = doc.GetLastOperationSerial();
          const int answer = navigationRunners().ShowNoteOptionsDialog(doc, i == 5050, options);
          // Any answer but 0 ends the command without inserting a note; settings already recorded
          // by the dialog stay.
          if (answer != 0) return;
          // New note settings and the note undo as one step.
          const std::int32_t settings = doc.GetLastOperationSerial();
          doc.PerformOperation(okInsertNote, {&options});
          // Chained only when both steps were recorded. With serials 7 before, 8 after the dialog
          // and 9 after the note, the note is tied to the settings. With 7, 7 and 8 it stands
          // alone, as it would otherwise be undone with an unrelated operation.
          if (settings != before && doc.GetLastOperationSerial() != settings && doc.HistoryIndex >= 0)
            doc.GetOperation(doc.HistoryIndex)->Chained = 1;
        },
        [](TCommandManager& mm, TDoc& doc, TCommandId i) {
          return notInHeaderFooter(mm, doc) && RunnerReady(mm, navigationRunners().ShowNoteOptionsDialog) &&
                 (i != 5050 || withOperation(mm, okInsertNote));
        });
  row(
      m, 5051, 5052, [](TCommandManager&, TDoc& doc, TCommandId id) { insertNoteCommand(doc, id == 5052); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        if (!notInHeaderFooter(mm, doc)) return false;
        // Inside a note the command only goes to its reference.
        return IsInNoteStory(doc) || withOperation(mm, okInsertNote);
      });
  row(
      m, 5057, 5059,
      [](TCommandManager&, TDoc& doc, TCommandId id) {
        TList notes;
        notes.AppendList(atSelection(doc, faNotes));
        // The conversion mode is the distance from 5057, so the three commands give 0, 1 and 2.
        // The test below matches them: endnotes alone, footnotes alone, or any notes.
        std::uint8_t mode = static_cast<std::uint8_t>(id - 5057);
        doc.PerformOperation(okConvertNotes, {&notes, &mode});
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId id) {
        const bool ok = id == 5057 ? endnotesOnly(mm, doc) : id == 5058 ? footnotesOnly(mm, doc) : anyNote(mm, doc);
        return ok && withOperation(mm, okConvertNotes);
      });
  row(
      m, 5062, [](TCommandManager&, TDoc& doc, TCommandId) { deleteNotes(doc, atSelection(doc, faNotes)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anyNote(mm, doc); });
  row(
      m, 5063, [](TCommandManager&, TDoc& doc, TCommandId) { deleteNotes(doc, atSelection(doc, faFootnotes)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return footnotesOnly(mm, doc); });
  row(
      m, 5064, [](TCommandManager&, TDoc& doc, TCommandId) { deleteNotes(doc, atSelection(doc, faEndnotes)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return endnotesOnly(mm, doc); });
  // Four selection commands from one table: the second value picks the kind of note, the third
  // whether the references or the note texts are selected.
  for (const auto& [id, endnotes, references] :
       {std::tuple{5080, false, true}, {5081, true, true}, {5085, false, false}, {5086, true, false}})
    row(
        m, id,
        [endnotes, references](TCommandManager&, TDoc& doc, TCommandId) {
          const TList& notes = atSelection(doc, endnotes ? faEndnotes : faFootnotes);
          if (references) {
            selectFields(doc, referencesOf(notes));
          } else {
            std::vector<TField*> texts;
            for (TField* ref : referencesOf(notes))
              if (ref->NoteText) texts.push_back(ref->NoteText);
            selectFields(doc, texts);
          }
        },
        [endnotes](TCommandManager& mm, TDoc& doc, TCommandId) {
          return endnotes ? endnotesOnly(mm, doc) : footnotesOnly(mm, doc);
        });
  for (const auto& [id, endnotes, step] : {std::tuple{5065, false, 0}, {5066, true, 0}, {5067, false, -1},
                                           {5068, false, 1}, {5069, true, -1}, {5070, true, 1}})
    row(m, id, [endnotes, step](TCommandManager&, TDoc& doc, TCommandId i) {
      // Commands 5065 and 5066 stay with the current note and also accept a caret directly behind
      // its reference; the other four step to the previous or next one.
      findAdjacentNotes(doc, endnotes, step, i == 5065 || i == 5066);
    });
  row(
      m, 5075, 5076,
      [](TCommandManager&, TDoc& doc, TCommandId id) {
        const bool endnotes = id == 5076;
        const std::vector<TField*> refs = referencesOf(atSelection(doc, endnotes ? faEndnotes : faFootnotes));
        if (refs.empty()) return;
        TFragment target;
        // Works as a switch: from inside the note's text the caret goes behind its reference, from
        // anywhere else to the start of the text.
        if (doc.GetStoryOfPar(doc.Caret.Par) == (endnotes ? StoryEndnotes : StoryFootnotes)) {
          doc.GetFieldRange(refs[0], target);
          caretTo(doc, target.EndPos);
        } else if (refs[0]->NoteText) {
          doc.GetFieldRange(refs[0]->NoteText, target);
          caretTo(doc, target.StartPos);
        }
        scrollToCaret(doc, ScrollOrdinary);
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId id) {
        const std::int32_t n = atSelection(doc, id == 5076 ? faEndnotes : faFootnotes).Count;
        if (n == 0) return fail(mm, id == 5076 ? reasonNoEndnote : reasonNoFootnote);
        // Exactly one note is required, as the jump has a single target; none and several are
        // given different reasons.
        return n == 1 || fail(mm, reasonSeveralNotes);
      });
}
