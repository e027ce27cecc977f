// The search commands of the Find / Replace window: validation, the search
// scope, continuing at the other end, Find Next, Replace, Find & Select All
// and Replace All.
//
// A Replace All pass that restarts at the other end of the document stops
// where the first pass began (that place is carried through the
// replacements), so that each occurrence is replaced once and the question
// is asked once: the forward scan has no end of its own, and a second pass
// over the whole text would otherwise meet its own replacements again.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "document/history/Operation.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "document/model/TextAccess.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/framework/forms/MethodThunk.h"
#include "ui/panels/FindForm.h"
#include "ui/panels/find/DocSearchText.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/panels/find/Pattern.h"

namespace {

// While this flag is set a search is silent: AskWrap declines without asking, and findNextIn
// neither returns to the search start nor reports a failure.
constexpr std::uint32_t cmfBrowseStep = 0x00000004;
constexpr int SoundTextFound = 2500;
// The two message indexes go to ShowOptionalMessage with the question asked: this one at an end of
// the document or header/footer, the next one at the end of a searched selection.
constexpr std::uint8_t OptMsgWrapDocument = 19;
constexpr std::uint8_t OptMsgWrapSelection = 37;
// A selection of one paragraph becomes the scope from this many characters or words on.
constexpr std::int32_t ScopeMinChars = 128, ScopeMinWords = 6;
// Replace All shows its progress over more paragraphs than this.
constexpr std::int32_t ProgressMinPars = 100;

const char* const NotFoundMessage = "No (other) instance of the search item could be found.";
const char* const ProgressText = "Searching... Press Esc to cancel.";

TTextPos at(std::int32_t par, std::int32_t offset) {
  TTextPos p;
  p.Par = par;
  p.Offset = offset;
  return p;
}

// A paragraph index out of range counts as length 0, so callers may pass the end of a range
// unchecked.
std::int32_t parLength(const TDoc& doc, std::int32_t par) {
  return par >= 0 && par < doc.GetParCount() ? doc.GetPar(par)->GetLength() : 0;
}

bool cancelled() { return (CommandManagerFlags & cmfCancelRequested) != 0; }
// Direction is read from the shared flags at each call, so FindAgain and ReplaceNext can turn a
// search round by changing the flags for its duration.
bool backward() { return (FindWindowState.FindTextFlags & ftfBackward) != 0; }

TFragment storyRange(const TDoc& doc) {
  TFragment r;
  GetMainAndNotesRange(doc, r);
  return r;
}

// An empty scope means the whole story range. With several fragments the bounds also span the gaps
// between them, so they serve for edges and not as a test of what is in scope.
TFragment scopeBounds(const TDoc& doc) {
  TFragment b;
  if (doc.FindSelection->GetCount() == 0 || doc.FindSelection->IsEmpty()) return storyRange(doc);
  doc.FindSelection->GetBounds(b);
  return b;
}

TFragment fragmentOf(const TFindResult& r) {
  TFragment f;
  MakeFragment(r.StartPar, r.StartOffset, r.EndPar, r.EndOffset, f);
  return f;
}

bool sameFragment(const TFragment& a, const TFragment& b) {
  return CompareTextPos(a.StartPos, b.StartPos) == 0 && CompareTextPos(a.EndPos, b.EndPos) == 0;
}

// The last character of the story range's last paragraph.
TTextPos storyEndChar(const TDoc& doc) {
  const TFragment r = storyRange(doc);
  return at(r.EndPos.Par, std::max(0, parLength(doc, r.EndPos.Par) - 1));
}

// Whether a range takes in the paragraph mark that ends its story.
bool reachesStoryEnd(const TDoc& doc, const TFragment& f) {
  // With a last paragraph of length 4, mark included, a range ending at offset 4 takes in the mark
  // and one ending at 3 does not.
  const std::int32_t last = doc.GetStoryLastPar(doc.GetStoryOfPar(f.StartPos.Par));
  if (f.EndPos.Par > last) return true;
  if (f.EndPos.Par < last) return false;
  const TPar* p = doc.GetPar(last);
  const std::int32_t len = p->GetLength();
  return len > 0 && p->CharAt(len - 1) == scParagraphMark && f.EndPos.Offset >= len;
}

// The handle is tested first because GetActiveWindow may return null, which would equal the handle
// of a form that has no window yet.
bool isWindowActive(TForm& f) { return f.Handle && GetActiveWindow() == f.Handle; }

void playSound(int event) {
  if (FrameworkHooks().PlaySoundEvent) FrameworkHooks().PlaySoundEvent(event);
}

// The selection, caret and found state a search may have to put back.
struct TSavedPlace {
  TCompoundFragment* Selection = AllocCompoundFragment();
  TTextPos Caret{};
  TDocPoint View{};
  bool FromFind = false;
  ~TSavedPlace() { ReleaseCompoundFragment(Selection); }
  TSavedPlace() = default;
  TSavedPlace(const TSavedPlace&) = delete;
  TSavedPlace& operator=(const TSavedPlace&) = delete;
};

// Points to the local of the findNextIn or FindAll now running, so that AskWrap can put the place
// back when the user declines. It must be cleared before that local goes away, on the exception
// path too.
TSavedPlace* savedPlace = nullptr;

void savePlace(TDoc& doc, TSavedPlace& s, bool fromFind) {
  s.Selection->Assign(*doc.Selection);
  s.Caret = doc.Caret;
  s.View = doc.ViewOrigin;
  s.FromFind = fromFind;
}

// The order matters: the collapsing caret move comes first, then the selection is assigned, then
// the caret is set again without collapsing so that the selection survives. Scrolling comes last,
// so the saved view wins over any scrolling the caret moves caused.
void restorePlace(TDoc& doc, const TSavedPlace& s) {
  MoveCaretTo(doc, s.Caret.Par, s.Caret.Offset, PlaceCaretCollapse, LastLineHint);
  if (!s.Selection->IsEmpty()) {
    doc.Selection->Assign(*s.Selection);
    UpdateCurrentFormat(doc);
    MoveCaretTo(doc, s.Caret.Par, s.Caret.Offset, 0, LastLineHint);
  }
  doc.ScrollTo(s.View);
}

// The remembered start of this run of searches becomes the caret.
void returnToSearchStart(TDoc& doc) {
  // The remembered position is clamped to the current story range, because it may lie outside it
  // by now, for instance after replacements have shortened the text.
  if (!doc.IsSearchStartSet()) return;
  TTextPos p = doc.SearchStart->GetItem(0)->StartPos;
  const TFragment r = storyRange(doc);
  if (CompareTextPos(p, r.StartPos) < 0) p = r.StartPos;
  if (CompareTextPos(p, r.EndPos) > 0) p = r.EndPos;
  MoveCaretTo(doc, p.Par, p.Offset, PlaceCaretCollapse, LastLineHint);
  ScrollCaretIntoView(doc, ScrollOrdinary);
}

}  // namespace

// A running search: the document's find flag raised, the other windows
// disabled, the command manager busy and Escape its cancel key; all undone
// when the search ends, whichever way.
struct TSearchRun {
  TFindReplaceForm& Form;
  TDoc& Doc;
  std::unique_ptr<TDisabledWindows> Disabled;
  // The mfFindRunning flag is not handled here: findNextIn and FindAll push it before they make
  // the run and pop it themselves.
  TSearchRun(TFindReplaceForm& F, TDoc& D) : Form(F), Doc(D) {
    Form.Busy = true;
    Disabled = DisableThreadWindows(Form.Visible ? Form.Handle : nullptr);
    CommandManagerFlags |= cmfLongOperation;
    RegisterEscapeHotKey();
    PumpFindMessages(Doc);
  }
  ~TSearchRun() {
    UnregisterEscapeHotKey();
    // The cancel request is cleared together with the busy flag, so callers must read cancelled()
    // while the run still exists.
    CommandManagerFlags &= ~(cmfLongOperation | cmfCancelRequested);
    EnableThreadWindows(std::move(Disabled));
    Form.Busy = false;
  }
  TSearchRun(const TSearchRun&) = delete;
  TSearchRun& operator=(const TSearchRun&) = delete;
};

// ---- validation ------------------------------------------------------------------------

bool TFindReplaceForm::Validate() {
  const std::u16string text = FindText();
  const bool wildcards = (FindWindowState.FindTextFlags & ftfWildcards) != 0;
  // Shows a hidden window before trying the focus, since a hidden box cannot take it. It returns
  // false so that each check can refuse and leave in one statement.
  auto refuse = [this](const std::string& message, TComboBoxW* box) {
    if (!Visible) ShowFindReplace(box == ReplaceCmbBx ? 1 : ActivePage);
    if (box->CanFocus()) box->SetFocus();
    ShowInformation(message);
    return false;
  };
  // An empty Find box is accepted only for a pure format search: the Format box is checked and the
  // find format is not empty. Otherwise the message depends on which of the format controls the
  // user can see.
  if (text.empty() && !(FindFmtChkBx->ReadChecked() && !FindWindowState.FindFormats[0].IsEmpty())) {
    if (!MoreOptions) return refuse("Please specify text to find.", FindCmbBx);
    if (!FindFmtChkBx->ReadChecked())
      return refuse(
          "Please either specify text to find, or check \"Format\" below the \"Find\" box and specify a format "
          "pattern to search for.",
          FindCmbBx);
    return refuse(
        "Please either specify text to find, or use the buttons below the \"Find\" box to specify a format pattern "
        "to search for.",
        FindCmbBx);
  }
  std::int32_t pos = 1;
  if (!CompilePattern(*FindPattern, text, pos, 0, false, wildcards))
    return refuse(InvalidPatternMessage(false), FindCmbBx);
  return true;
}

// Needs the Find pattern compiled, because MarkWantedCaptures works on both patterns together.
// Callers therefore run Validate first and come here only when it succeeded.
bool TFindReplaceForm::ValidateReplace() {
  const bool wildcards = (FindWindowState.FindTextFlags & ftfWildcards) != 0;
  std::int32_t pos = 1;
  if (!CompilePattern(*ReplacePattern, ReplaceText(), pos, 0, true, wildcards)) {
    if (!Visible) ShowFindReplace(1);
    if (ReplaceCmbBx->CanFocus()) ReplaceCmbBx->SetFocus();
    ShowInformation(InvalidPatternMessage(true));
    return false;
  }
  MarkWantedCaptures(*FindPattern, *ReplacePattern);
  return true;
}

// ---- the found selection ---------------------------------------------------------------

bool TFindReplaceForm::SelectionFromFind(TDoc& Doc) {
  // The operation serial guards against edits: after any new operation the remembered range no
  // longer counts as a find, even if the selection has the same positions. The document pointer is
  // only compared, never followed.
  return foundDoc_ == &Doc && foundSerial_ == Doc.GetLastOperationSerial() && HasSingleSelection(Doc) &&
         sameFragment(*Doc.Selection->GetItem(0), found_);
}

// With Value true the selection must already be the found item, since its first fragment is copied
// here. With false, forgetting the document is enough to make SelectionFromFind fail.
void TFindReplaceForm::MarkSelectionFromFind(TDoc& Doc, bool Value) {
  foundDoc_ = Value ? &Doc : nullptr;
  if (!Value) return;
  found_ = *Doc.Selection->GetItem(0);
  foundSerial_ = Doc.GetLastOperationSerial();
}

// ---- the search scope ------------------------------------------------------------------

std::uint8_t TFindReplaceForm::GetScopeMode(TDoc& Doc) {
  // The modes are 0 for the whole story range, 1 for the selection and 2 for the remainder outside
  // a searched selection. A mode already under way is kept, so repeated searches stay in the scope
  // they began with.
  if (Doc.SearchScopeMode != 0) return Doc.SearchScopeMode;
  if (!HasSelection(Doc) || SelectionFromFind(Doc)) return 0;
  TFragment bounds;
  Doc.Selection->GetBounds(bounds);
  const TFragment whole = storyRange(Doc);
  // A selection that covers the whole story range limits nothing, so it counts as no scope.
  if (CompareTextPos(bounds.StartPos, whole.StartPos) <= 0 && CompareTextPos(bounds.EndPos, whole.EndPos) >= 0)
    return 0;
  const TFragment& f = *Doc.Selection->GetItem(0);
  // The cheap tests come first, and words are counted only when they fail. Inside one paragraph,
  // 40 characters with 7 words make a scope through the word count, while 30 characters with 3
  // words do not.
  bool large = Doc.Selection->GetCount() > 1 || f.StartPos.Par != f.EndPos.Par ||
               f.EndPos.Offset - f.StartPos.Offset >= ScopeMinChars;
  if (!large) {
    TDocStatistics stats;
    ComputeStatistics(Doc, false, stats);
    large = stats.WordCount >= ScopeMinWords;
  }
  if (!large) return 0;
  // A selection whose text equals the Find box is taken as the search item, not as the place to
  // search, however long it is.
  if (Doc.Selection->GetCount() == 1) {
    std::u16string text;
    GetFragmentText(Doc, f, rtSingleLine | rtSearchNotation, text);
    if (text == FindText()) return 0;
  }
  return 1;
}

// This test is looser than GetScopeMode: it has no minimum of words and refuses only up to one
// character or a part of one word. With a word at offsets 10 to 16, selecting 11 to 14 offers no
// choice, but 11 to 18 does.
bool TFindReplaceForm::SelectionOffersScopeChoice(TDoc& Doc) {
  if (!HasSelection(Doc)) return false;
  if (Doc.Selection->GetCount() > 1) return true;
  const TFragment& f = *Doc.Selection->GetItem(0);
  if (f.StartPos.Par != f.EndPos.Par) return true;
  if (f.EndPos.Offset - f.StartPos.Offset <= 1) return false;
  TTextSpan word;
  GetWordAt(Doc, f.StartPos, word);
  const bool inWord = word.Length > 0 && word.Pos.Par == f.StartPos.Par && word.Pos.Offset <= f.StartPos.Offset &&
                      word.Pos.Offset + word.Length >= f.EndPos.Offset;
  return !inWord;
}

void TFindReplaceForm::SetupScope(TDoc& Doc) {
  std::uint8_t mode = GetScopeMode(Doc);
  // A visible scope choice overrules the computed mode, except in mode 2, where the remainder of
  // an earlier search is still being worked through.
  if (ScopeChoiceShown && Visible && Doc.SearchScopeMode != 2) mode = SelRadBtn->ReadChecked() ? 1 : 0;
  const TFragment whole = storyRange(Doc);
  // The selection is copied into the scope only on entering mode 1. Later searches find the last
  // match selected, and copying that would shrink the scope to it. Collapsing the caret to the
  // near edge makes searchStart begin there.
  if (mode == 1 && Doc.SearchScopeMode == 0) {
    Doc.FindSelection->Assign(*Doc.Selection);
    TFragment b;
    Doc.Selection->GetBounds(b);
    const TTextPos p = backward() ? b.EndPos : b.StartPos;
    MoveCaretTo(Doc, p.Par, p.Offset, PlaceCaretCollapse, LastLineHint);
  } else if (mode == 0) {
    Doc.FindSelection->SetFragment(whole.StartPos.Par, whole.StartPos.Offset, whole.EndPos.Par, whole.EndPos.Offset);
    // With exactly the whole story selected, a forward search would start at the selection's end,
    // behind all the text, so the selection is collapsed to the start.
    if (HasSingleSelection(Doc) && sameFragment(*Doc.Selection->GetItem(0), whole))
      MoveCaretTo(Doc, whole.StartPos.Par, whole.StartPos.Offset, PlaceCaretCollapse, LastLineHint);
  }
  Doc.SearchScopeMode = mode;
}

// ---- continuing at the other end ---------------------------------------------------------

bool TFindReplaceForm::AskWrap(TDoc& Doc) {
  if (WrapCount >= MaxSearchRestarts) return false;
  if ((CommandManagerFlags & cmfBrowseStep) || cancelled()) return false;
  // Escape is released while the question is open, so that the key can answer the message box, and
  // registered again right after it.
  UnregisterEscapeHotKey();
  const std::uint8_t mode = Doc.SearchScopeMode;
  const TFragment searched = mode == 1 ? scopeBounds(Doc) : storyRange(Doc);
  const TTextPos edge = backward() ? searched.StartPos : searched.EndPos;
  MoveCaretTo(Doc, edge.Par, edge.Offset, PlaceCaretCollapse, LastLineHint);
  const bool headerFooter = Doc.EditedHeaderFooter != nullptr;
  const TFragment story = storyRange(Doc);
  bool yes = false;
  // A story with next to no text gets no question: "yes" stays false and the search ends as if the
  // user had declined. A single paragraph of length 1 is such a case.
  if (story.EndPos.Par - story.StartPos.Par > 1 || parLength(Doc, story.StartPos.Par) > 1) {
    std::string question;
    std::uint8_t index;
    if (mode == 1) {
      question = headerFooter ? "Quillora has finished searching the selection.\rWould you like to search the "
                                "remainder of the Header/Footer?"
                              : "Quillora has finished searching the selection.\rWould you like to search the "
                                "remainder of this document?";
      index = OptMsgWrapSelection;
    } else {
      question = headerFooter ? "Quillora has reached one end of the Header/Footer.\rWould you like to relaunch "
                                "searching from the other end of the Header/Footer?"
                              : "Quillora has reached one end of the document.\rWould you like to relaunch "
                                "searching from the other end of this document?";
      index = OptMsgWrapDocument;
    }
    yes = ShowOptionalMessage(question, mkConfirmation, index) == mrYes;
  }
  RegisterEscapeHotKey();
  if (yes) {
    const TTextPos p = backward() ? storyEndChar(Doc) : story.StartPos;
    MoveCaretTo(Doc, p.Par, p.Offset, PlaceCaretCollapse, LastLineHint);
    // Each yes moves the scope on: the selection (1) gives way to the rest of the story (2), and
    // that to the whole story (0). Only a restart in mode 0 raises WrapCount, so MaxSearchRestarts
    // limits those restarts alone.
    if (mode == 1) {
      TCompoundFragment* rest = Doc.FindSelection;
      ComplementFragments(Doc, *rest, story);
      Doc.SearchScopeMode = 2;
    } else if (mode == 2) {
      Doc.FindSelection->SetFragment(story.StartPos.Par, story.StartPos.Offset, story.EndPos.Par, story.EndPos.Offset);
      Doc.SearchScopeMode = 0;
    } else {
      ++WrapCount;
    }
  } else if (savedPlace) {
    // On a no, the caret has already been moved to the edge for the question, so the saved place
    // and its found mark are put back.
    restorePlace(Doc, *savedPlace);
    MarkSelectionFromFind(Doc, savedPlace->FromFind);
  }
  UpdateScopeLabel();
  return yes;
}

// ---- Find Next ---------------------------------------------------------------------------

namespace {

// Where a search starts, and whether that is the scope's edge.
void searchStart(TDoc& doc, TTextPos& start, bool& atEdge) {
  const TFragment scope = scopeBounds(doc);
  // Going forward from the end of the selection keeps the current match from being found again;
  // going backward, the start steps back from the selection's beginning for the same reason. With
  // a scope ending at offset 20, a backward start at 19 or later is at the edge.
  if (!backward()) {
    start = HasSelection(doc) ? doc.Selection->LastFragment->EndPos : doc.Caret;
    atEdge = CompareTextPos(start, scope.StartPos) == 0;
  } else {
    start = HasSelection(doc) ? doc.Selection->GetItem(0)->StartPos : doc.Caret;
    StepBack(doc, start);
    atEdge = start.Par == scope.EndPos.Par && start.Offset >= scope.EndPos.Offset - 1;
  }
}

// findNextIn reads this again on each turn, because AskWrap moves the caret between turns.
TTextPos searchLimit(const TDoc& doc) {
  return HasSelection(doc) ? doc.Selection->GetItem(0)->StartPos : doc.Caret;
}

}  // namespace

void TFindReplaceForm::FindNext() {
  TDoc* doc = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
  if (doc && Validate()) findNextIn(*doc);
}

void TFindReplaceForm::findNextIn(TDoc& d) {
  const bool wasActive = isWindowActive(*this);
  d.PushFlag(mfFindRunning);
  TSavedPlace saved;
  savedPlace = &saved;
  try {
    // The start of this run of searches must be noted before SetupScope or a match moves the
    // caret; returnToSearchStart goes back to it.
    d.SetSearchStartIfUnset();
    // Saved before SetupScope, which may collapse the selection to an edge of the scope.
    savePlace(d, saved, SelectionFromFind(d));
    WrapCount = 0;
    AddToHistory(FindCmbBx, FindText());
    SetupScope(d);
    {
      // The inner block ends the run before searchFinished, so the other windows are enabled again
      // by the time the focus is taken back.
      TSearchRun run(*this, d);
      TTextPos start;
      bool atEdge = false;
      searchStart(d, start, atEdge);
      for (;;) {
        TFindResult r;
        FindFrom(d, start, searchLimit(d), r, 0, false);
        if (r.Found) {
          MoveCaretTo(d, r.StartPar, r.StartOffset, PlaceCaretCollapse, LastLineHint);
          SetSelection(d, r.StartPar, r.StartOffset, r.EndPar, r.EndOffset, 0);
          ScrollCaretIntoView(d, Visible ? ScrollHalfWay : ScrollRequested);
          // The mark copies the current selection, so it has to follow SetSelection. The caret
          // then goes to the match's end without collapsing it.
          MarkSelectionFromFind(d, true);
          MoveCaretTo(d, r.EndPar, r.EndOffset, 0, LastLineHint);
          playSound(SoundTextFound);
          break;
        }
        // A search that began at the edge in mode 0 has seen everything and ends unasked. One that
        // began in a selection can ask twice, going from mode 1 to 2 and from 2 to 0, and then
        // stops because atEdge is true.
        if ((!atEdge || d.SearchScopeMode != 0) && AskWrap(d)) {
          start = backward() ? storyEndChar(d) : storyRange(d).StartPos;
          atEdge = true;
          continue;
        }
        const bool wasCancelled = cancelled();
        // The place is restored only if the selection has changed and was not itself a find.
        if (!saved.FromFind && !saved.Selection->Equals(*d.Selection)) restorePlace(d, saved);
        if (!(CommandManagerFlags & cmfBrowseStep)) {
          returnToSearchStart(d);
          if (!wasCancelled) ShowInformation(NotFoundMessage);
        }
        break;
      }
    }
  } catch (...) {
    savedPlace = nullptr;
    d.PopFlag();
    throw;
  }
  savedPlace = nullptr;
  d.PopFlag();
  searchFinished(d, wasActive);
  FindDone = true;
  LastCommand = flcFindNext;
}

void TFindReplaceForm::searchFinished(TDoc&, bool WasActive) {
  // The window takes the focus back when it had it (re-enabling the other
  // windows may have activated one of them).
  if (Visible && WasActive && Handle) {
    SetForegroundWindow(Handle);
    if (FindCmbBx->CanFocus()) FindCmbBx->SetFocus();
  }
  UpdateScopeLabel();
}

// Validate is not used, because it would open the window and show a message. An empty Find box
// returns false even when a format is set. The question and the not-found message can still come
// from findNextIn.
bool TFindReplaceForm::FindAgain(TDoc& Doc, bool Backward) {
  const std::u16string text = FindText();
  if (text.empty()) return false;
  const std::uint8_t flags = FindWindowState.FindTextFlags;
  std::int32_t pos = 1;
  if (!CompilePattern(*FindPattern, text, pos, 0, false, (flags & ftfWildcards) != 0)) return false;
  // The direction holds for this one search only; the user's flags are put back on both the normal
  // and the exception path.
  FindWindowState.FindTextFlags = static_cast<std::uint8_t>(Backward ? flags | ftfBackward : flags & ~ftfBackward);
  try {
    findNextIn(Doc);
  } catch (...) {
    FindWindowState.FindTextFlags = flags;
    throw;
  }
  FindWindowState.FindTextFlags = flags;
  return true;
}

// ---- Replace -----------------------------------------------------------------------------

void TFindReplaceForm::ReplaceNext() {
  TDoc* doc = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
  if (!doc || !Validate() || !ValidateReplace()) return;
  TDoc& d = *doc;
  d.SetSearchStartIfUnset();
  WrapCount = 0;
  AddToHistory(FindCmbBx, FindText());
  AddToHistory(ReplaceCmbBx, ReplaceText());
  // The selection is replaced only if a search from its start finds exactly that range. A
  // selection the user made by hand is thus replaced when it matches, and otherwise the command
  // just finds the next match.
  if (HasSingleSelection(d)) {
    const TFragment selected = *d.Selection->GetItem(0);
    const bool fromFind = SelectionFromFind(d);
    const TTextPos from = fromFind ? d.LastMatch.StartPos : selected.StartPos;
    const TTextPos limit = fromFind ? d.LastMatch.EndPos : selected.StartPos;
    // The match is looked for forward from there, whatever the direction.
    const std::uint8_t flags = FindWindowState.FindTextFlags;
    FindWindowState.FindTextFlags &= static_cast<std::uint8_t>(~ftfBackward);
    const std::uint8_t scopeMode = d.SearchScopeMode;
    // Mode 0 keeps an active scope from affecting this check of the selection; the old mode and
    // the direction are put back right after it.
    d.SearchScopeMode = 0;
    TFindResult r;
    d.PushFlag(mfFindRunning);
    FindFrom(d, from, limit, r, 0, false);
    d.PopFlag();
    d.SearchScopeMode = scopeMode;
    FindWindowState.FindTextFlags = flags;
    if (r.Found && sameFragment(fragmentOf(r), selected)) {
      // With an empty Replace box and a replace format set, only formatting is applied, so the
      // checks on paragraph marks below are skipped.
      const bool formatOnly = ReplaceText().empty() && !FindWindowState.FindFormats[1].IsEmpty();
      if (!formatOnly && FragmentTouchesNoteEnd(d, selected)) {
        ShowInformation(
            "This operation is not possible when the selection includes the last paragraph mark of a "
            "footnote/endnote.");
        return;
      }
      if (!formatOnly && reachesStoryEnd(d, selected)) {
        ShowInformation("Sorry but the selected paragraph end marks cannot be replaced.");
        return;
      }
      ReplaceFoundAsOperation(d, selected);
    }
  }
  findNextIn(d);
  ReplaceDone = true;
  // Set after findNextIn, which records flcFindNext; the other way round, repeating the last
  // command would not repeat the Replace.
  LastCommand = flcReplace;
}

// ---- Find & Select All and Replace All -----------------------------------------------------

void TFindReplaceForm::FindAll(bool Replace) {
  TDoc* doc = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
  if (!doc || !Validate() || (Replace && !ValidateReplace())) return;
  TDoc& d = *doc;
  const bool wasActive = isWindowActive(*this);
  const bool wasVisible = Visible;
  d.PushFlag(mfFindRunning);
  TSavedPlace saved;
  savedPlace = &saved;
  std::int32_t total = 0;
  bool wasCancelled = false;
  std::vector<TFragment> selected;
  std::int32_t flagsPushed = 0;
  // Undoes the pushes in reverse order, the counted mode flags first and the find flag last.
  // Resetting the scope mode makes the next search choose its scope afresh.
  auto finish = [&] {
    d.PopFlags(flagsPushed);
    flagsPushed = 0;
    d.SearchScopeMode = 0;
    savedPlace = nullptr;
    d.PopFlag();
  };
  try {
    d.SetSearchStartIfUnset();
    SetupScope(d);
    // Visibility and activity were noted above, since hiding changes both. The run is made after
    // hiding and so gets no window of this form to keep enabled.
    if (Visible) Hide();
    TSearchRun run(*this, d);
    savePlace(d, saved, SelectionFromFind(d));
    AddToHistory(FindCmbBx, FindText());
    // Counting each push lets finish pop the right number even if an exception comes halfway.
    for (TModeFlag f : {mfStoreScrollOnly, mfSelectionSwitch17, mfNoScrollToCaret}) {
      d.PushFlag(f);
      ++flagsPushed;
    }
    const TFragment scope = scopeBounds(d);
    const bool back = backward();
    TTextPos start;
    // Find & Select All starts at the scope's edge and needs one pass. Replace All starts at the
    // selection or caret, so text on the other side may be left for a second pass.
    if (!back)
      start = !Replace ? scope.StartPos : HasSelection(d) ? d.Selection->GetItem(0)->StartPos : d.Caret;
    else
      start = !Replace ? scope.EndPos : HasSelection(d) ? d.Selection->LastFragment->EndPos : d.Caret;
    bool atEdge = !back ? CompareTextPos(start, scope.StartPos) == 0
                        : start.Par == scope.EndPos.Par && start.Offset >= scope.EndPos.Offset - 1;
    d.PopFlag();  // the caret may scroll again
    --flagsPushed;
    const bool formatOnly = Replace && ReplaceText().empty() && !FindWindowState.FindFormats[1].IsEmpty();
    // Both end paragraphs count: paragraphs 0 to 99 make 100 and show no progress, 0 to 100 make
    // 101 and do.
    const std::int32_t scopePars = scope.EndPos.Par - scope.StartPos.Par + 1;
    const bool progress = Replace && scopePars > ProgressMinPars;
    // A pass of Replace All: one operation, undone with the passes before it.
    TOperation* pass = nullptr;
    bool passCommitted = false;
    std::int32_t inPass = 0;
    auto openPass = [&] {
      pass = new TOperation(&d, unFindReplace);
      d.BeginOperation(pass);
      inPass = 0;
      if (progress && FindServices().BeginProgress) FindServices().BeginProgress(ProgressText, d.GetParCount() + 1);
    };
    auto closePass = [&] {
      d.EndOperation();
      // The pointer is cleared before the operation is settled, so the handler below cannot roll
      // back or delete it a second time.
      TOperation* op = pass;
      pass = nullptr;
      // A pass that replaced nothing is rolled back and deleted, leaving no empty step to undo. A
      // committed operation is handed to the document and not deleted here; from the second one on
      // it is chained to the pass before.
      if (op->IsEmpty() || inPass == 0 || d.IsHidden()) {
        op->Rollback();
        delete op;
      } else {
        op->SnapshotAfter();
        d.RefreshAfterOperation();
        d.CommitOperation(op);
        if (passCommitted) op->Chained = 1;
        passCommitted = true;
      }
      if (progress && FindServices().EndProgress) FindServices().EndProgress();
    };
    WrapCount = 0;
    bool stopAtFirstStart = false;
    passStop_->SetFragment(start.Par, start.Offset, start.Par, start.Offset);
    if (Replace) {
      AddToHistory(ReplaceCmbBx, ReplaceText());
      openPass();
    }
    TTextPos cur = start, limit = start;
    // The text read by one scan serves the next (read again after a replacement).
    TDocSearchText view(d);
    try {
      for (;;) {
        TTextPos from = cur;
        // A backward scan starts one step before the last match's start, which is kept in limit; a
        // forward scan goes on from cur.
        if (back) {
          from = limit;
          StepBack(d, from);
        }
        TFindResult r;
        // Once 32767 fragments are collected no further search is made; the result stays "not
        // found" and the loop ends.
        const bool room = Replace || static_cast<std::int32_t>(selected.size()) < MaxSelectedFinds;
        if (room) FindFrom(d, from, limit, r, d.GetParCount(), progress, &view);
        if (r.Found && stopAtFirstStart) {
          const TTextPos stop = passStop_->GetItem(0)->StartPos;
          const TTextPos s = at(r.StartPar, r.StartOffset);
          // If the first forward pass began at paragraph 5, offset 0, the second takes a match in
          // paragraph 4 and ends at one that starts at 5, 0 or later. Backward, a match starting
          // before the stop ends the pass.
          if (!back ? CompareTextPos(s, stop) >= 0 : CompareTextPos(s, stop) < 0) r.Found = false;
        }
        if (r.Found && room) {
          const TFragment found = fragmentOf(r);
          limit = found.StartPos;
          if (Replace && !formatOnly && (reachesStoryEnd(d, found) || FragmentTouchesNoteEnd(d, found))) {
            // A match that must not be replaced is stepped over. Backward needs nothing here,
            // because limit already stands at its start.
            if (!back) cur = found.EndPos;
            continue;
          }
          if (Replace) {
            ReplaceFound(d, found);
            view.Invalidate();
            // Continuing at the caret, behind the inserted text, keeps a replacement from being
            // searched again; changing "a" to "aa" would otherwise never end.
            cur = d.Caret;
            TFragment inserted;
            inserted.StartPos = found.StartPos;
            inserted.EndPos = d.Caret;
            // Replacing "cat" with "horse" ahead of the stop in its paragraph moves the text there
            // by two characters, so the stop has to move as well.
            passStop_->AdjustForReplace(found, inserted);
          } else {
            selected.push_back(found);
            cur = found.EndPos;
          }
          ++total;
          ++inPass;
          continue;
        }
        if (!Replace) break;
        // The operation is closed before AskWrap, so no operation or progress display is open
        // while the question waits.
        closePass();
        // A pass over the rest of the document, or the second pass over the
        // whole of it, ends the command.
        const std::uint8_t mode = d.SearchScopeMode;
        if ((atEdge && mode == 0) || stopAtFirstStart || mode == 2) break;
        if (!AskWrap(d)) break;
        if (mode == 0) stopAtFirstStart = true;
        // The end position itself is used here, not storyEndChar, because the top of the loop
        // steps back once for a backward scan.
        cur = back ? storyRange(d).EndPos : storyRange(d).StartPos;
        limit = cur;
        atEdge = true;
        openPass();
      }
    } catch (...) {
      // Only the pass still open is rolled back; passes committed earlier remain in the document.
      if (pass) {
        d.EndOperation();
        pass->Rollback();
        delete pass;
        if (progress && FindServices().EndProgress) FindServices().EndProgress();
      }
      throw;
    }
    wasCancelled = cancelled();
    if (!Replace && !selected.empty()) {
      // A backward scan collects matches from last to first; the selection is filled in document
      // order.
      if (back) std::reverse(selected.begin(), selected.end());
      TCompoundFragment& sel = *d.Selection;
      sel.SetCount(static_cast<std::int32_t>(selected.size()));
      for (std::size_t k = 0; k < selected.size(); ++k) *sel.GetItem(static_cast<std::int32_t>(k)) = selected[k];
      if (selected.size() == 1) MarkSelectionFromFind(d, true);
      UpdateCurrentFormat(d);
      const TTextPos first = selected.front().StartPos;
      MoveCaretTo(d, first.Par, first.Offset, 0, LastLineHint);
      RepaintFragments(d, sel);
    }
  } catch (...) {
    finish();
    throw;
  }
  if (total == 0) {
    restorePlace(d, saved);
    MarkSelectionFromFind(d, saved.FromFind);
    if (!wasCancelled) ShowInformation(NotFoundMessage);
  } else if (Replace) {
    returnToSearchStart(d);
    if (!wasCancelled) ShowInformation(FormatMessage("Search complete. Replaced %d occurrence(s).", total));
  } else {
    ScrollCaretIntoView(d, ScrollOrdinary);
    if (!wasCancelled) {
      if (total >= MaxSelectedFinds)
        ShowInformation(FormatMessage(
            "Quillora found too many items. They cannot all be selected together.\rOnly the first %d items were "
            "actually selected.",
            MaxSelectedFinds));
      else
        ShowInformation(FormatMessage("Search complete. Quillora found and selected %d occurrence(s).", total));
    }
  }
  finish();
  // Only Replace All brings the hidden window back; after Find & Select All it stays hidden. Show
  // comes before searchFinished, which returns the focus only to a visible window.
  if (Replace) {
    ReplaceDone = true;
    LastCommand = flcReplaceAll;
    if (wasVisible) Show();
  }
  searchFinished(d, wasActive);
}
