// The object commands: pictures and horizontal lines, templates, the Format
// Brush, columns, sections, page numbers, the Format Palette, similar and
// compared formatting (see ObjectCommands.h); the table commands of the same
// range are in TableCommands.cpp.
#include "ui/commands/ObjectCommands.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/PooledList.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/TableCommands.h"

namespace {

// The reasons below go to SetDisabledReason through disableWith, which the enabled tests call when
// they refuse a command.
constexpr std::uint8_t reasonHeaderFooterEdited = 24;
constexpr std::uint8_t reasonOneSection = 65, reasonNoSectionHighlighted = 66, reasonFirstSection = 67,
                       reasonLastSection = 68;
constexpr std::uint8_t reasonPaletteEmpty = 74, reasonDefaultPalette = 75;
constexpr std::uint8_t reasonNoPicture = 87, reasonTooFewColors = 88, reasonNoSectionBreak = 89;
// These are tested as bits, and just the kindsLines bit is looked at: a value with it means
// horizontal lines, a value without it pictures. Passing 3 would therefore give lines, not both.
constexpr std::uint8_t kindsPictures = 1, kindsLines = 2;
constexpr std::uint8_t undoNameHorizontalLine = 66;
constexpr std::int32_t soundFormatBrush = 10080, soundDeletion = 2300;
constexpr std::int32_t sectionsPage = 3;
constexpr TCommandId cmNormalPointer = 700, cmShowControlBoard = 6500;
constexpr TCommandId cmSelectPicture = 15045, cmSelectLine = 15115;

TObjectCommandHooks& objectHooks() { return ObjectCommandHooks(); }
TCommandRunners& objectRunners() { return CommandRunners(); }

void playSound(std::int32_t Event) { GetMessageBoxHost().PlaySoundEvent(Event); }

// Without a State hook the brush counts as off, so the commands that brushOff guards are not
// refused for it.
bool brushActive() {
  const auto& h = CommandHooks();
  return h.State && h.State(TShellState::MouseTool) == MouseToolFormatBrush;
}

// Returns false so that an enabled test can record its reason and answer in a single return
// statement.
bool disableWith(TCommandManager& m, std::uint8_t reason) {
  m.SetDisabledReason(reason);
  return false;
}

// ---- Objects of the selection

// Whether the document holds an object of the kinds at all.
bool docHasObjects(const TDoc& doc, std::uint8_t kinds) {
  // Walks the object list instead of the text, so collectObjects can leave early when nothing of
  // the kind exists. Entries marked Deleted are still in the list and must be passed over, or a
  // document whose last picture was deleted would still seem to hold one.
  if (!doc.Objects) return false;
  for (std::int32_t i = 0; i < doc.Objects->Count; ++i) {
    const auto* o = doc.Objects->Get<TDocObject>(i);
    if (o && !o->Deleted && ((kinds & kindsLines) ? o->IsHorizontalRule() : !o->IsHorizontalRule())) return true;
  }
  return false;
}

// The pictures (Kinds 1) or horizontal lines (Kinds 2) of the selection, or
// the one at the caret; the caret's first. Fragments, when given, gets one
// fragment per object in the same order. The search stops at the first
// object Enough answers true for.
std::vector<TDocObject*> collectObjects(const TDoc& doc, std::uint8_t kinds, std::vector<TFragment>* fragments,
                                        const std::function<bool(TDocObject*)>& enough = nullptr) {
  std::vector<TDocObject*> found;
  std::vector<TFragment> places;
  if (fragments) fragments->clear();
  if (!docHasObjects(doc, kinds)) return found;
  // Also takes the null that a position without an object may give, so add can hand over the
  // result of the lookup unchecked.
  auto fits = [kinds](const TDocObject* o) {
    return o && ((kinds & kindsLines) ? o->IsHorizontalRule() : !o->IsHorizontalRule());
  };
  bool done = false;
  // Both searches below go through add, which keeps found and places in step: entry i of one
  // belongs to entry i of the other. An object at the caret is met again when the selection is
  // scanned, and the duplicate test drops it there.
  auto add = [&](std::int32_t par, std::int32_t offset) {
    TDocObject* o = GetObjectAt(doc, TTextPos{par, offset, 0, 0});
    if (!fits(o) || std::find(found.begin(), found.end(), o) != found.end()) return;
    // An object fills one character, so an object at offset 5 gets the fragment 5 to 6.
    TFragment place;
    MakeFragment(par, offset, par, offset + 1, place);
    // Although the document is const here, the object is written to. Even an enabled test that
    // gets this far refreshes the index.
    o->ParIndex = par;  // the paragraph the formatting step lays out again
    found.push_back(o);
    places.push_back(place);
    // Without an Enough function this stays false and the search runs to the end. When the search
    // is stopped, the object that stopped it is the last in found; canReduceColors relies on that.
    done = enough && enough(o);
  };
  // The object at the caret comes first; with a selection, only when the
  // caret lies in it.
  const bool caretValid = doc.Caret.Par >= 0 && doc.Caret.Par < doc.GetParCount();
  if (caretValid && (!HasSelection(doc) || IsPosInSelection(doc, doc.Caret))) add(doc.Caret.Par, doc.Caret.Offset);
  if (HasSelection(doc) && !done) {
    // Object characters are looked up in the character text with memchr: a
    // selection may span the whole document, and enabled tests run on every
    // update of the interface.
    std::vector<std::int32_t> offsets;
    for (std::int32_t k = 0; k < doc.Selection->GetCount() && !done; ++k) {
      const TFragment& f = *doc.Selection->GetItem(k);
      for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < doc.GetParCount() && !done; ++par) {
        const std::string_view text = doc.GetPar(par)->CharText().View();
        // The offsets of a fragment bound just its first and last paragraph. A fragment from
        // paragraph 2, offset 5, to paragraph 4, offset 3, searches paragraph 2 from 5 to its end,
        // the whole of paragraph 3 and offsets 0 to 2 of paragraph 4. Negative offsets become 0
        // before the cast, which would otherwise turn them into huge sizes.
        const std::size_t from = par == f.StartPos.Par ? static_cast<std::size_t>(std::max(0, f.StartPos.Offset)) : 0;
        const std::size_t to =
            par == f.EndPos.Par ? std::min(text.size(), static_cast<std::size_t>(std::max(0, f.EndPos.Offset))) : text.size();
        // Also needed for the arithmetic below: with from beyond to, the length given to memchr
        // would wrap around to a huge unsigned number and the search would leave the text.
        if (from >= to) continue;
        offsets.clear();
        // One pass for each of the two characters. After a hit the pointer steps past it and the
        // remaining length is worked out anew, down to 0 when the hit was the last character of
        // the range.
        for (const char c : {static_cast<char>(ctPicture), static_cast<char>(ctObject)})
          for (const char* at = text.data() + from;
               (at = static_cast<const char*>(std::memchr(at, c, to - static_cast<std::size_t>(at - text.data())))) != nullptr;
               ++at)
            offsets.push_back(static_cast<std::int32_t>(at - text.data()));
        // The two passes leave the offsets grouped by character: pictures at 2 and 9 and an object
        // at 5 arrive as 2, 9, 5. Sorting restores text order, which the order of the results and
        // the early stop depend on.
        std::sort(offsets.begin(), offsets.end());
        for (std::size_t i = 0; i < offsets.size() && !done; ++i) add(par, offsets[i]);
      }
    }
  }
  if (fragments) *fragments = places;
  return found;
}

// The function given as Enough accepts any object, so the search ends at the first hit; this test
// runs often and needs no full list.
bool hasObjects(TCommandManager& m, TDoc& doc, std::uint8_t kinds) {
  if (!collectObjects(doc, kinds, nullptr, [](TDocObject*) { return true; }).empty()) return true;
  return disableWith(m, reasonNoPicture);
}

// Makes Fragments the selection (a multiple selection when there are several).
void selectFragments(TDoc& doc, const std::vector<TFragment>& fragments) {
  // The first fragment replaces the selection; each later one is added to it, after
  // RememberSelection. An empty list leaves the selection as it was, so callers must deal with
  // that case themselves.
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    const TFragment& f = fragments[i];
    if (i > 0) RememberSelection(doc);
    SetSelection(doc, f.StartPos.Par, f.StartPos.Offset, f.EndPos.Par, f.EndPos.Offset, i > 0 ? ssAddFragment : 0);
  }
}

// 15045, 15115: the objects become the selection; the caret and the view follow it.
void selectObjects(TDoc& doc, std::uint8_t kinds) {
  // The places are gathered before the selection changes, because collectObjects reads the
  // selection to know where to look.
  std::vector<TFragment> places;
  collectObjects(doc, kinds, &places);
  // With nothing found the old selection stays. Command 15115 has no test for lines, so it counts
  // on this return.
  if (places.empty()) return;
  selectFragments(doc, places);
  UpdateCurrentFormat(doc);
  // A caret already within the new selection keeps its place; one outside moves to the start.
  if (!IsPosInSelection(doc, doc.Caret)) CaretToSelectionStart(doc);
  if (doc.Form && IsSelectionOutOfView(doc)) ScrollToNextFragment(doc);
}

void deleteSelection(TDoc& doc) {
  std::uint16_t flags = 0;
  doc.PerformOperation(okDeleteText, {doc.Selection, nullptr, nullptr, &flags});
}

// 15046: copies the pictures and gives the selection back.
void copyPictures(TCommandManager& m, TDoc& doc) {
  // The contents are copied, not the pointer, since the commands run below replace what
  // doc.Selection holds.
  TCompoundFragment* saved = AllocCompoundFragment();
  saved->Assign(*doc.Selection);
  const TTextPos caret = doc.Caret, anchor = doc.SelectionAnchor;
  // The order matters: the copy command works on the selection that the first command has just
  // made.
  m.Execute(cmSelectPicture);
  m.Execute(cmCopy);
  // The fragments are copied out by value so that the saved compound fragment can be released
  // before the selection is rebuilt from them.
  std::vector<TFragment> fragments;
  if (!saved->IsEmpty())
    for (std::int32_t i = 0; i < saved->GetCount(); ++i) fragments.push_back(*saved->GetItem(i));
  ReleaseCompoundFragment(saved);
  // There was no selection before. selectFragments does nothing for an empty list and would leave
  // the pictures selected, so the selection is collapsed at the old caret instead.
  if (fragments.empty()) {
    SetSelection(doc, caret.Par, caret.Offset, caret.Par, caret.Offset, 0);
  } else {
    selectFragments(doc, fragments);
  }
  // Written back last, because the calls above may have moved both, and the caret need not have
  // been at an end of the selection.
  doc.Caret = caret;
  doc.SelectionAnchor = anchor;
}

// Kind 23 on the objects with the new parameters (the worker takes the object list over).
void formatObjects(TDoc& doc, const std::vector<TDocObject*>& objects, std::vector<TDocObjFormatParams*>& params) {
  // The two lists run in parallel: entry i of the parameters is for entry i of the objects. The
  // parameter list is local and its items still belong to the caller's TParamsCopies, while the
  // acquired object list must not be released here.
  TList paramList;
  for (TDocObjFormatParams* p : params) paramList.Add(p);
  TList* objectList = AcquireList();
  for (TDocObject* o : objects) objectList->Add(o);
  doc.PerformOperation(okFormatPictures, {&paramList, objectList});
}

// Owns one copy of the parameters for each object, under the same index. Dialogs work on the
// copies, so the document stays unchanged until formatObjects runs, and leaving early just frees
// them.
struct TParamsCopies {
  std::vector<TDocObjFormatParams*> Items;
  explicit TParamsCopies(const std::vector<TDocObject*>& Objects) {
    for (const TDocObject* o : Objects) {
      auto* p = new TDocObjFormatParams;
      // An object without parameters gets a freshly constructed set, so Items has no gaps and its
      // indexes still match the objects.
      if (o->Params) p->Assign(*o->Params);
      Items.push_back(p);
    }
  }
  ~TParamsCopies() {
    for (TDocObjFormatParams* p : Items) delete p;
  }
  // A copied instance would hold the same pointers and delete them a second time.
  TParamsCopies(const TParamsCopies&) = delete;
  TParamsCopies& operator=(const TParamsCopies&) = delete;
};

// The pictures are collected again, as the enabled test keeps no result. When the dialog answers
// false the function returns before any operation, so no undo step arises.
void pictureFormat(TDoc& doc) {
  const std::vector<TDocObject*> pictures = collectObjects(doc, kindsPictures, nullptr);
  if (pictures.empty() || !objectRunners().PictureFormatDialog) return;
  TParamsCopies copies(pictures);
  if (!objectRunners().PictureFormatDialog(doc, pictures, copies.Items)) return;
  formatObjects(doc, pictures, copies.Items);
}

// The text width (page width less the side margins) of a section.
std::int32_t textWidthOf(const TSection& s) {
  return s.PageParams.PageWidth - s.PageParams.LeftMargin - s.PageParams.RightMargin;
}

void horizontalLineFormat(TDoc& doc) {
  const std::vector<TDocObject*> lines = collectObjects(doc, kindsLines, nullptr);
  if (lines.empty() || !objectRunners().HorizontalLineDialog) return;
  // The dialog gets the widest text width among the sections the selection touches: sections of
  // 400 and 480 give 480. Without a selection it is the width of the caret's section, or 0 if
  // there is none.
  std::int32_t width = 0;
  if (HasSelection(doc)) {
    const TPooledList sections(doc.GetSectionsOfFragments(*doc.Selection));
    for (std::int32_t i = 0; i < sections->Count; ++i) width = std::max(width, textWidthOf(*sections->Get<TSection>(i)));
  } else if (const TSection* s = doc.GetSectionOfPar(doc.Caret.Par)) {
    width = textWidthOf(*s);
  }
  TParamsCopies copies(lines);
  // One set of settings is edited for all lines, starting from the first line found, which is the
  // one at the caret if it qualifies. Index 0 exists because an empty list has already returned.
  if (!objectRunners().HorizontalLineDialog(*copies.Items[0], width)) return;
  SetHorizontalLineDefaults(*copies.Items[0]);
  // The other lines take over the whole set, so settings in which they differed from the first are
  // replaced too.
  for (std::size_t i = 1; i < copies.Items.size(); ++i) copies.Items[i]->Assign(*copies.Items[0]);
  // Pictures and lines share one operation kind, so the undo name is overridden, and this has to
  // happen before the operation runs.
  doc.UndoNameOverride = undoNameHorizontalLine;
  formatObjects(doc, lines, copies.Items);
}

// 15050-15057: enabled while a selected picture has more colours than the target.
bool canReduceColors(TCommandManager& m, TDoc& doc, TCommandId id) {
  // The limit doubles with each id: 15050 gives 1 << 1 = 2 colours, 15053 gives 16 and 15057 gives
  // 256. A picture with exactly that many is not above the limit and does not enable the command.
  const std::int32_t limit = 1 << (id - 15049);
  // A picture whose image is absent does not count as having too many colours.
  auto colorful = [limit](TDocObject* p) { return p->Image && p->Image->CountColors() > limit; };
  const std::vector<TDocObject*> pictures = collectObjects(doc, kindsPictures, nullptr, colorful);
  if (pictures.empty()) return disableWith(m, reasonNoPicture);
  // The search stopped at the first picture above the limit, if there was one, so looking at the
  // last result is enough: if that one is not above the limit, none of the pictures is.
  if (!colorful(pictures.back())) return disableWith(m, reasonTooFewColors);
  return OperationReady(m, okProcessPictures);
}

// ---- Sections

TSection* sectionAt(TDoc& doc, std::int32_t index) {
  if (!doc.Sections || index < 0 || index >= doc.Sections->Count) return nullptr;
  return doc.Sections->Get<TSection>(index);
}

std::int32_t sectionCount(const TDoc& doc) { return doc.Sections ? doc.Sections->Count : 0; }

// The index comes from a hook and is checked against the current sections, so one that no longer
// exists gives -1, just like a missing hook.
std::int32_t highlightedSection(TDoc& doc) {
  const std::int32_t i = objectHooks().HighlightedSection ? objectHooks().HighlightedSection(doc) : -1;
  return sectionAt(doc, i) ? i : -1;
}

// A section break belongs to the paragraph that ends the section, so the caret may be anywhere in
// that paragraph.
bool caretParEndsSection(const TDoc& doc) {
  const std::int32_t par = doc.Caret.Par;
  return par >= 0 && par < doc.GetParCount() && doc.GetPar(par)->GetSectionBreak() != nullptr;
}

void noteSection(TDoc& doc, TSection* section) {
  if (objectHooks().NoteSection) objectHooks().NoteSection(doc, section);
}

void leaveHeaderFooter(TDoc& doc) {
  if (doc.EditedHeaderFooter && objectHooks().LeaveHeaderFooterEditing) objectHooks().LeaveHeaderFooterEditing(doc);
}

void focusWindow(TDoc& doc) {
  if (objectHooks().FocusDocWindow) objectHooks().FocusDocWindow(doc);
}

// The two sections are not interchangeable: commands 15641 and 15642 differ just in passing them
// the other way round.
void mergeSections(TDoc& doc, TSection* target, TSection* source) {
  doc.PerformOperation(okMergeSections, {target, source});
}

void changeBreak(TDoc& doc, TCommandId id) {
  std::int32_t par = doc.Caret.Par;
  // Ids 15650 to 15653 become kinds 0 to 3; a new id in this range has to keep to that numbering.
  std::uint8_t kind = static_cast<std::uint8_t>(id - 15650);
  doc.PerformOperation(okSectionBreak, {&par, &kind});
  const bool sectionsShown = objectHooks().SectionsPageCurrent && objectHooks().SectionsPageCurrent();
  if (sectionsShown) {
    // Looked up after the operation, so that the hook is given a section of the list as it is now.
    const std::int32_t h = highlightedSection(doc);
    if (h >= 0) noteSection(doc, sectionAt(doc, h));
  }
}

void sectionProperties(TCommandManager& m, TDoc& doc) {
  // The section is noted before the page is brought up. The show command runs just when the board
  // is not known to be visible; a missing visibility hook counts as not visible.
  noteSection(doc, doc.GetSectionOfPar(doc.Caret.Par));
  if (!(objectHooks().ControlBoardVisible && objectHooks().ControlBoardVisible())) m.Execute(cmShowControlBoard);
  if (objectHooks().ShowControlBoardPage) objectHooks().ShowControlBoardPage(sectionsPage);
}

// 15660, 15675: the caret goes to the highlighted section.
void goToSection(TDoc& doc, TCommandId id) {
  // Header or footer editing ends first, so the caret read below is the one left after that
  // editing.
  leaveHeaderFooter(doc);
  TSection* s = sectionAt(doc, highlightedSection(doc));
  if (!s) return;
  const bool inside = doc.Caret.Par >= s->FirstPar && doc.Caret.Par <= s->LastPar;
  // Command 15660 leaves a caret already in the section where it is; 15675 goes to the start
  // regardless. For a section of paragraphs 10 to 20 and the caret in 14, the first stays in 14
  // and the second goes to paragraph 10, offset 0.
  const TTextPos to = id == 15660 && inside ? doc.Caret : TTextPos{s->FirstPar, 0, 0, 0};
  SetSelection(doc, to.Par, to.Offset, to.Par, to.Offset, 0);
  MoveCaretTo(doc, to.Par, to.Offset, 0, LastLineHint);
  if (objectHooks().ScrollCaretIntoView) objectHooks().ScrollCaretIntoView(doc);
  focusWindow(doc);
}

void selectSection(TDoc& doc) {
  leaveHeaderFooter(doc);
  TSection* s = sectionAt(doc, highlightedSection(doc));
  if (!s) return;
  // LastPar is limited to the last existing paragraph because it is used as an index into the
  // paragraphs on the next line.
  const std::int32_t last = std::min(s->LastPar, doc.GetParCount() - 1);
  SetSelection(doc, s->FirstPar, 0, last, doc.GetPar(last)->GetLength(), 0);
  CaretToSelectionStart(doc);
  focusWindow(doc);
}

// 15664: the highlighted section's text goes, as one "delete text" step.
// The last section first gives its settings to the section before it, whose
// break then gives way, so the text before keeps its own page settings.
void deleteSection(TDoc& doc) {
  leaveHeaderFooter(doc);
  const std::int32_t index = highlightedSection(doc);
  TSection* s = sectionAt(doc, index);
  // The sole section of a document cannot be deleted: for the last section the code needs one
  // before it to merge with.
  if (!s || sectionCount(doc) < 2) return;
  const std::int32_t lastPar = std::min(s->LastPar, doc.GetParCount() - 1);
  // The history length before any change, from which the loop at the end finds the operations
  // added here.
  const std::int32_t count = doc.History->Count;
  const bool last = index == sectionCount(doc) - 1;
  // Taken before the merge, which may change the sections; s is not read after it.
  const std::int32_t from = s->FirstPar;
  if (last) {
    // The section before takes over the end of the text with its own
    // settings; its break gives way to a paragraph mark, which goes with
    // the deleted text.
    doc.UndoNameOverride = unDeleteText;
    mergeSections(doc, s, sectionAt(doc, index - 1));
  }
  // Set again for the deletion, so that both operations are given the same undo name.
  doc.UndoNameOverride = unDeleteText;
  // After a merge the end of the main text is asked for anew instead of using the paragraph number
  // worked out before it.
  const std::int32_t end = last ? doc.GetStoryLastPar(StoryMain) : lastPar;
  // When the last section goes, the selection starts one character early to take in the mark that
  // ends the paragraph before: if that paragraph has length 8, it starts at offset 7. An empty
  // paragraph gives 0 rather than -1.
  const std::int32_t before = from - 1;
  if (last && before >= 0)
    SetSelection(doc, before, std::max(0, doc.GetPar(before)->GetLength() - 1), end, doc.GetPar(end)->GetLength(), 0);
  else
    SetSelection(doc, from, 0, end, doc.GetPar(end)->GetLength(), 0);
  deleteSelection(doc);
  // The first new operation stays unchained and heads the step; the later ones are chained to it.
  // If the history held 5 entries and the merge and the deletion became entries 5 and 6, just 6 is
  // marked. A deletion alone needs no mark, and the loop does not run.
  for (std::int32_t i = count + 1; i < doc.History->Count; ++i) doc.GetOperation(i)->Chained = 1;
  playSound(soundDeletion);
  focusWindow(doc);
}

// The first rule that fails supplies the reason, so the general ones come before those of a single
// id. Merging with the section before needs a section above the highlighted one, merging with the
// next needs one below, and deletion needs neither.
bool sectionsRule(TCommandManager& m, TDoc& doc, TCommandId id) {
  if (sectionCount(doc) < 2) return disableWith(m, reasonOneSection);
  const std::int32_t h = highlightedSection(doc);
  if (h < 0) return disableWith(m, reasonNoSectionHighlighted);
  if (id == 15662 && h == 0) return disableWith(m, reasonFirstSection);
  if (id == 15663 && h == sectionCount(doc) - 1) return disableWith(m, reasonLastSection);
  return true;
}

// ---- Page numbers

void pageNumberingFormat(TDoc& doc) {
  TSection* s = nullptr;
  // During header or footer editing the section is that of the edited page, not that of the caret.
  // A page index that is out of range, or a page without a section, falls back to the caret's
  // paragraph.
  if (doc.EditedHeaderFooter && doc.Pages && doc.EditedPage >= 0 && doc.EditedPage < doc.Pages->Count)
    s = doc.GetSectionOfPage(doc.EditedPage);
  if (!s) s = doc.GetSectionOfPar(doc.Caret.Par);
  if (!s || !objectRunners().PageNumberingFormatDialog) return;
  // The dialog changes both numbers in place, and the operation expects them in this order:
  // format, then start.
  std::int32_t settings[2] = {s->PageNumberFormat, s->PageNumberStart};
  if (!objectRunners().PageNumberingFormatDialog(settings[0], settings[1])) return;
  doc.PerformOperation(okPageNumbers, {settings});
}

// ---- Compare formatting

std::map<std::int32_t, TCompareFormatting>& compareStates() {
  // The state is keyed by the document's serial number. Looking up an unknown document creates an
  // empty entry, and references to entries of a std::map stay valid when others are added, so
  // callers can hold on to one.
  static std::map<std::int32_t, TCompareFormatting> states;
  return states;
}

void compareFormatting(TDoc& doc) {
  TCompareFormatting& c = compareStates()[doc.Serial];
  const std::int32_t count = HasSelection(doc) ? doc.Selection->GetCount() : 0;
  // From state 0 or 3, two fragments are stored together and give state 3, while one is stored
  // alone and gives state 2. All other cases clear what was stored and give state 1: a second run
  // straight after storing one fragment does so, and so does a run without a selection.
  if ((c.State == 0 || c.State == 3) && (count == 1 || count == 2)) {
    c.Stored[0] = *doc.Selection->GetItem(0);
    if (count == 2) {
      c.Stored[1] = *doc.Selection->GetItem(1);
      c.State = 3;
    } else {
      c.Stored[1] = TFragment{};
      c.State = 2;
      // The stored fragment is a copy, so collapsing the selection to its start does not lose it.
      const TTextPos start = c.Stored[0].StartPos;
      SetSelection(doc, start.Par, start.Offset, start.Par, start.Offset, 0);
      MoveCaretTo(doc, start.Par, start.Offset, 0, LastLineHint);
    }
  } else {
    c = TCompareFormatting{};
    c.State = 1;
  }
}

// ---- The frame

// An enabled test for ids that need a target document.
using TDocTest = std::function<bool(TCommandManager&, TDoc&, TCommandId)>;
using TDocRun = std::function<void(TCommandManager&, TDoc&, TCommandId)>;

// The frame common to all commands plugged here. Before the command runs, editing time is added up
// and a pending multiple overtype is ended on the target document, if there is one; afterwards the
// interface is told to update. Commands must therefore not count on overtype still being in
// progress.
void plugFrame(TCommandManager& m, TCommandId first, TCommandId last, std::function<void(TCommandManager&, TCommandId)> run,
               std::function<bool(TCommandManager&, TCommandId)> enabled) {
  TCommandHandler h;
  h.Execute = [run = std::move(run)](TCommandManager& mm, TCommandId id) {
    if (TDoc* doc = mm.GetTargetDoc()) {
      if (objectHooks().AccumulateEditingTime) objectHooks().AccumulateEditingTime(*doc);
      doc->EndMultiOvertype();
    }
    run(mm, id);
    InvalidateCommandUI();
  };
  h.IsEnabled = std::move(enabled);
  m.Plug(first, last, h);
}

// A command on the target document: without one it is disabled (reason 0).
void plugDoc(TCommandManager& m, TCommandId first, TCommandId last, TDocRun run, TDocTest enabled) {
  // The document is asked for at each run and each test, not captured when plugging, so the
  // command follows a change of target.
  plugFrame(
      m, first, last,
      [run = std::move(run)](TCommandManager& mm, TCommandId id) {
        // Tested again although the enabled test refuses this case, since a command may be run
        // without that test.
        if (TDoc* doc = mm.GetTargetDoc()) run(mm, *doc, id);
      },
      [enabled = std::move(enabled)](TCommandManager& mm, TCommandId id) {
        TDoc* doc = mm.GetTargetDoc();
        if (!doc) return disableWith(mm, ReasonNoDocument);
        // An empty test means the command is enabled whenever a document exists; passing nullptr
        // gives such an empty function.
        return !enabled || enabled(mm, *doc, id);
      });
}

// For ids that need an enabled state but do no work of their own. Running one still goes through
// the frame.
const TDocRun nothing = [](TCommandManager&, TDoc&, TCommandId) {};

bool notEditingHeaderFooter(TCommandManager& m, const TDoc& doc) {
  return doc.EditedHeaderFooter ? disableWith(m, reasonHeaderFooterEdited) : true;
}

bool brushOff(TCommandManager& m) { return brushActive() ? disableWith(m, ReasonFormatBrushOn) : true; }

bool paletteHasItems(TCommandManager& m) {
  // Whether the runner is there has to be settled before it is called on the next line.
  if (!RunnerReady(m, objectRunners().FormatPaletteCount)) return false;
  return objectRunners().FormatPaletteCount() > 0 ? true : disableWith(m, reasonPaletteEmpty);
}

// Without a runner that tells the highlighted item, the first index, 0, is used.
std::int32_t paletteHighlighted() {
  return objectRunners().FormatPaletteHighlighted ? objectRunners().FormatPaletteHighlighted() : 0;
}

void plugPictures(TCommandManager& m) {
  plugDoc(m, 15000, 15000, [](TCommandManager&, TDoc& doc, TCommandId) { pictureFormat(doc); },
          [](TCommandManager& mm, TDoc& doc, TCommandId) {
            // The tests stop at the first failure, so the reason reported is the earliest one: no
            // picture comes before a missing dialog.
            return hasObjects(mm, doc, kindsPictures) && RunnerReady(mm, objectRunners().PictureFormatDialog) &&
                   OperationReady(mm, okFormatPictures);
          });
  plugDoc(m, 15110, 15110, [](TCommandManager&, TDoc& doc, TCommandId) { horizontalLineFormat(doc); },
          [](TCommandManager& mm, TDoc&, TCommandId) {
            // The test does not look for a line, so the command can be enabled without one;
            // horizontalLineFormat then returns without opening the dialog.
            return RunnerReady(mm, objectRunners().HorizontalLineDialog) && OperationReady(mm, okFormatPictures);
          });
  plugDoc(m, cmSelectPicture, cmSelectPicture,
          [](TCommandManager&, TDoc& doc, TCommandId) { selectObjects(doc, kindsPictures); },
          [](TCommandManager& mm, TDoc& doc, TCommandId) { return hasObjects(mm, doc, kindsPictures); });
  plugDoc(m, cmSelectLine, cmSelectLine, [](TCommandManager&, TDoc& doc, TCommandId) { selectObjects(doc, kindsLines); },
          nullptr);
  plugDoc(m, 15046, 15046, [](TCommandManager& mm, TDoc& doc, TCommandId) { copyPictures(mm, doc); },
          [](TCommandManager& mm, TDoc& doc, TCommandId) { return hasObjects(mm, doc, kindsPictures); });
  plugDoc(
      m, 15047, 15047,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        selectObjects(doc, kindsPictures);
        if (HasSelection(doc)) deleteSelection(doc);
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        // The picture test also protects the text: without a picture, selectObjects would leave
        // the user's own selection in place and the run would delete it.
        return hasObjects(mm, doc, kindsPictures) && OperationReady(mm, okDeleteText);
      });
  plugDoc(
      m, 15120, 15120,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        // The enabled test does not look for lines, so this check has to be made here. Without it,
        // selectObjects would find nothing, keep the selected text selected, and the deletion
        // would remove that text.
        if (collectObjects(doc, kindsLines, nullptr).empty()) return;
        selectObjects(doc, kindsLines);
        deleteSelection(doc);
      },
      [](TCommandManager& mm, TDoc&, TCommandId) { return OperationReady(mm, okDeleteText); });
  plugDoc(m, 15049, 15049, nothing,
          [](TCommandManager& mm, TDoc& doc, TCommandId) { return hasObjects(mm, doc, kindsPictures); });
  plugDoc(
      m, 15050, 15057,
      [](TCommandManager&, TDoc& doc, TCommandId id) {
        // The operation gets 0 to 7, one less than the exponent in canReduceColors: id 15053
        // passes 3 where the limit is 1 << 4 = 16.
        std::uint8_t bits = static_cast<std::uint8_t>(id - 15050);
        doc.PerformOperation(okProcessPictures, {&bits});
      },
      canReduceColors);
}

void plugTemplatesBrushColumns(TCommandManager& m) {
  plugDoc(
      m, 15500, 15500, [](TCommandManager&, TDoc& doc, TCommandId) { objectRunners().ApplyTemplateDialog(doc); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return notEditingHeaderFooter(mm, doc) && RunnerReady(mm, objectRunners().ApplyTemplateDialog);
      });
  plugDoc(
      m, cmApplyFormatBrush, cmApplyFormatBrush,
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        doc.PerformOperation(okFormatBrush, {});
        // The selection is kept while a palette item is being applied, which the flag tells;
        // otherwise it collapses once the brush has been used.
        if (!mm.HasFlag(cmfApplyingPaletteItem)) CollapseSelection(doc, 0);
        playSound(soundFormatBrush);
      },
      [](TCommandManager& mm, TDoc&, TCommandId) { return OperationReady(mm, okFormatBrush); });
  plugDoc(
      m, 15600, 15600, [](TCommandManager&, TDoc& doc, TCommandId) { objectRunners().ColumnsDialog(doc); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return notEditingHeaderFooter(mm, doc) && RunnerReady(mm, objectRunners().ColumnsDialog);
      });
}

void plugSections(TCommandManager& m) {
  // The rule common to the commands on the break at the caret. The lambdas below capture it by
  // value, because they outlive this function.
  const TDocTest breakSelected = [](TCommandManager& mm, TDoc& doc, TCommandId) {
    return caretParEndsSection(doc) ? true : disableWith(mm, reasonNoSectionBreak);
  };
  plugDoc(
      m, 15640, 15640,
      [](TCommandManager&, TDoc&, TCommandId id) {
        if (objectHooks().DropDownToolbarMenu) objectHooks().DropDownToolbarMenu(id);
      },
      breakSelected);
  plugDoc(
      m, 15641, 15642,
      [](TCommandManager&, TDoc& doc, TCommandId id) {
        const std::int32_t par = doc.Caret.Par;
        // The last paragraph has no section after it to merge with.
        if (par + 1 >= doc.GetParCount()) return;
        TSection* here = doc.GetSectionOfPar(par);
        TSection* next = doc.GetSectionOfPar(par + 1);
        // If both paragraphs are in one section, there is no boundary to remove and nothing is
        // done.
        if (!here || !next || here == next) return;
        if (id == 15641)
          mergeSections(doc, next, here);
        else
          mergeSections(doc, here, next);
      },
      [breakSelected](TCommandManager& mm, TDoc& doc, TCommandId id) {
        return breakSelected(mm, doc, id) && OperationReady(mm, okMergeSections);
      });
  plugDoc(m, 15643, 15643, [](TCommandManager& mm, TDoc& doc, TCommandId) { sectionProperties(mm, doc); },
          breakSelected);
  plugDoc(m, 15650, 15653, [](TCommandManager&, TDoc& doc, TCommandId id) { changeBreak(doc, id); },
          [breakSelected](TCommandManager& mm, TDoc& doc, TCommandId id) {
            return breakSelected(mm, doc, id) && OperationReady(mm, okSectionBreak);
          });
  plugDoc(m, 15670, 15670, nothing,
          [](TCommandManager& mm, TDoc& doc, TCommandId) { return notEditingHeaderFooter(mm, doc); });

  const TDocTest highlighted = [](TCommandManager& mm, TDoc& doc, TCommandId) {
    return highlightedSection(doc) >= 0 ? true : disableWith(mm, reasonNoSectionHighlighted);
  };
  // The two ids are plugged one by one: a single range from 15660 to 15675 would also cover 15661
  // to 15664 and 15670, which have handlers of their own.
  for (TCommandId id : {15660, 15675})
    plugDoc(m, id, id, [](TCommandManager&, TDoc& doc, TCommandId i) { goToSection(doc, i); }, highlighted);
  plugDoc(m, 15661, 15661, [](TCommandManager&, TDoc& doc, TCommandId) { selectSection(doc); }, highlighted);
  plugDoc(
      m, 15662, 15663,
      [](TCommandManager&, TDoc& doc, TCommandId id) {
        leaveHeaderFooter(doc);
        const std::int32_t h = highlightedSection(doc);
        TSection* other = sectionAt(doc, id == 15662 ? h - 1 : h + 1);
        // The test of h is needed besides that of other: with no section highlighted h is -1, and
        // for 15663 h + 1 = 0 would name the first section as a valid neighbour.
        if (h >= 0 && other) mergeSections(doc, sectionAt(doc, h), other);
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId id) {
        return sectionsRule(mm, doc, id) && OperationReady(mm, okMergeSections);
      });
  plugDoc(m, 15664, 15664, [](TCommandManager&, TDoc& doc, TCommandId) { deleteSection(doc); },
          [](TCommandManager& mm, TDoc& doc, TCommandId id) {
            // Both operations must be ready, because deleting the last section merges before it
            // deletes.
            return sectionsRule(mm, doc, id) && OperationReady(mm, okDeleteText) &&
                   OperationReady(mm, okMergeSections);
          });
}

void plugPageNumbers(TCommandManager& m) {
  plugDoc(m, 15700, 15700, [](TCommandManager&, TDoc& doc, TCommandId) { pageNumberingFormat(doc); },
          [](TCommandManager& mm, TDoc&, TCommandId) {
            return RunnerReady(mm, objectRunners().PageNumberingFormatDialog) && OperationReady(mm, okPageNumbers);
          });
  plugDoc(m, 15750, 15750, [](TCommandManager&, TDoc& doc, TCommandId) { doc.InsertPageNumbers(); },
          [](TCommandManager& mm, TDoc&, TCommandId) {
            // The dialog belongs to the section services and not to the command runners, so it is
            // tested there and not with RunnerReady.
            if (SectionServices().PageNumbersDialog) return true;
            SetNotAvailable(mm);
            return false;
          });
}

// The Format Palette commands are answered without a document.
void plugPalette(TCommandManager& m) {
  plugFrame(
      m, 15800, 15800, [](TCommandManager&, TCommandId) { objectRunners().FormatPaletteAdd(); },
      [](TCommandManager& mm, TCommandId) { return brushOff(mm) && RunnerReady(mm, objectRunners().FormatPaletteAdd); });
  plugFrame(
      m, 15810, 15810, [](TCommandManager&, TCommandId) {},
      [](TCommandManager& mm, TCommandId) { return brushOff(mm) && paletteHasItems(mm); });
  plugFrame(
      m, 15811, 15814, [](TCommandManager&, TCommandId id) { objectRunners().FormatPaletteEdit(id); },
      [](TCommandManager& mm, TCommandId) {
        return brushOff(mm) && paletteHasItems(mm) && RunnerReady(mm, objectRunners().FormatPaletteEdit);
      });
  plugFrame(
      m, 15820, 15820, [](TCommandManager&, TCommandId) { objectRunners().FormatPaletteDelete(); },
      [](TCommandManager& mm, TCommandId) {
        return brushOff(mm) && paletteHasItems(mm) && RunnerReady(mm, objectRunners().FormatPaletteDelete);
      });
  plugFrame(
      m, 15825, 15825, [](TCommandManager&, TCommandId) { objectRunners().FormatPaletteRestore(); },
      [](TCommandManager& mm, TCommandId) {
        // Two runners are involved: one tells whether the palette differs from the default, and is
        // called for the test, the other does the restoring. An unchanged palette has its own
        // reason.
        if (!brushOff(mm) || !RunnerReady(mm, objectRunners().FormatPaletteChanged)) return false;
        if (!objectRunners().FormatPaletteChanged()) return disableWith(mm, reasonDefaultPalette);
        return RunnerReady(mm, objectRunners().FormatPaletteRestore);
      });
  plugFrame(
      m, 15830, 15830,
      [](TCommandManager& mm, TCommandId) {
        // The command is a switch: with the brush active it goes back to the normal pointer,
        // otherwise it loads the brush from the highlighted item. That is why its test leaves out
        // brushOff, which would block switching off.
        if (brushActive())
          mm.Execute(cmNormalPointer);
        else
          objectRunners().LoadFormatBrushFromPalette(paletteHighlighted());
      },
      [](TCommandManager& mm, TCommandId) {
        return paletteHasItems(mm) && RunnerReady(mm, objectRunners().LoadFormatBrushFromPalette);
      });
  plugFrame(
      m, 15835, 15835, [](TCommandManager&, TCommandId) { objectRunners().FormatPaletteApply(paletteHighlighted()); },
      [](TCommandManager& mm, TCommandId) {
        return brushOff(mm) && paletteHasItems(mm) && RunnerReady(mm, objectRunners().FormatPaletteApply);
      });
}

void plugFormatting(TCommandManager& m) {
  plugDoc(
      m, 17000, 17002,
      [](TCommandManager&, TDoc& doc, TCommandId id) {
        // The two flags come from the id: 17000 passes true and false, 17001 false and true, and
        // 17002 true for both.
        objectRunners().SelectSimilarFormatting(doc, id != 17001, id != 17000);
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        if (IsAtRowEnd(doc)) return disableWith(mm, ReasonRowEndsOnly);
        return RunnerReady(mm, objectRunners().SelectSimilarFormatting);
      });
  plugDoc(m, cmCompareFormatting, cmCompareFormatting,
          [](TCommandManager&, TDoc& doc, TCommandId) { compareFormatting(doc); }, nullptr);
}

}  // namespace

// A local static is built at first use, so hooks may be set from other static initialisation
// without regard to its order.
TObjectCommandHooks& ObjectCommandHooks() {
  static TObjectCommandHooks h;
  return h;
}

// The hook of this module takes precedence; the document service is asked just when it is not set,
// so the two are not both called.
void InvalidateCommandUI() {
  if (objectHooks().InvalidateUI)
    objectHooks().InvalidateUI();
  else if (DocServices().InvalidateUI)
    DocServices().InvalidateUI();
}

// Reading is not free of effect: asking about a document without a state creates an empty entry,
// and the reference returned shows later changes made by the command or through
// EditCompareFormatting.
const TCompareFormatting& GetCompareFormatting(const TDoc& Doc) { return compareStates()[Doc.Serial]; }
TCompareFormatting& EditCompareFormatting(const TDoc& Doc) { return compareStates()[Doc.Serial]; }

void PlugObjectCommands(TCommandManager& Manager) {
  plugPictures(Manager);
  plugTemplatesBrushColumns(Manager);
  plugSections(Manager);
  plugPageNumbers(Manager);
  plugPalette(Manager);
  plugFormatting(Manager);
  PlugTableCommands(Manager);
}
