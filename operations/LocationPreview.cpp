/*
 * Keeps, per document serial number, two pieces of work that advance in small steps: a temporary
 * jump to a target and a search for the selected text. Beginning a preview saves the caret,
 * selection, scroll origin and symbol display; a later step shows the target, and the preview ends
 * by restoring that place or by letting it go. The search uses Doc.OccurrenceState as its cursor
 * (the next paragraph, -1 for none, -2 when finished) and collects its finds in
 * Doc.OccurrenceSelection. Painting swaps these with the real selection in pairs of calls.
 */
#include "operations/LocationPreview.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "core/text/CharClasses.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/layout/ViewServices.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "platform/nls/Nls.h"

namespace {

// The longest selection whose occurrences are searched for.
constexpr std::int32_t MaxOccurrenceText = 1024;
// The steps a shown target of several fragments stays on one fragment.
constexpr std::int32_t LastPreviewStep = 6;
// The slice time is both the longest a slice goes on starting paragraphs and the rest required
// between two slices.
constexpr std::int32_t SearchSliceMs = 100, SearchReportMs = 301;
// Marks a report clock that has not started; the first search step replaces it with its own start
// time.
constexpr std::int32_t NoReport = static_cast<std::int32_t>(0x80000000u);
// The cell-end and row-end characters.
constexpr std::uint8_t CellEndChar = 4, RowEndChar = 5;

struct TPreviewState {
  std::int32_t State = 0;
  // Stays set when a new target is armed over a displayed one, although State then falls back to
  // 1.
  bool Shown = false;
  std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> Target{AllocCompoundFragment(),
                                                                          ReleaseCompoundFragment};
  bool Symbols = false;
  TTextPos SavedCaret{};
  std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> SavedSelection{AllocCompoundFragment(),
                                                                                  ReleaseCompoundFragment};
  TDocPoint SavedOrigin{};
  bool SavedSymbols = false;
  std::int32_t Time = 0;
  bool SwitchingSymbols = false;
  // The occurrences of the remembered text.
  std::u16string OccurrenceText;
  // When the last paragraph was finished; 0 lets a new search begin without waiting out the rest.
  std::int32_t StepTime = 0;
  std::int32_t ReportTime = NoReport;
  std::int32_t ReportCount = 0;
  // The real selection's fragment while the occurrences stand in for it; meaningful only with
  // HasSwapped.
  TFragment Swapped{};
  bool HasSwapped = false;
};

// The state of each document by its serial number.
std::unordered_map<std::int32_t, TPreviewState>& states() {
  static std::unordered_map<std::int32_t, TPreviewState> s;
  return s;
}

// Creates a default entry for an unknown document, which is why the pure queries use find instead.
// The reference survives the adding of other documents but not ForgetLocationPreview for this one.
TPreviewState& stateOf(const TDoc& doc) { return states()[doc.Serial]; }

void refreshInterface() {
  if (PreviewServices().RefreshInterface) PreviewServices().RefreshInterface();
}

bool symbolsShown(TDoc& doc) { return PreviewServices().SymbolsShown && PreviewServices().SymbolsShown(doc); }

// Shows or hides special symbols through their command.
void setSymbols(TDoc& doc, TPreviewState& s, bool show) {
  // The command only toggles, so calling it when the display already matches would switch it the
  // wrong way.
  if (symbolsShown(doc) == show || !PreviewServices().ToggleSymbols) return;
  // Should the command lead back into EndLocationPreview or KeepPreviewLocation, this flag makes
  // them return at once, so the preview outlives its own toggle.
  s.SwitchingSymbols = true;
  PreviewServices().ToggleSymbols(doc);
  s.SwitchingSymbols = false;
}

void selectTarget(TDoc& doc, const TCompoundFragment& target) {
  doc.Selection->Assign(target);
  UpdateCurrentFormat(doc);
}

}  // namespace

TPreviewServices& PreviewServices() {
  static TPreviewServices services;
  return services;
}

void BeginLocationPreview(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Fragment, bool Symbols) {
  TPreviewState& s = stateOf(Doc);
  TCompoundFragment* target = AllocCompoundFragment();
  if (Fragments) {
    target->Assign(*Fragments);
  } else if (Fragment) {
    target->SetFragment(Fragment->StartPos.Par, Fragment->StartPos.Offset, Fragment->EndPos.Par,
                        Fragment->EndPos.Offset);
  }
  // Asking again for the target already armed or shown changes nothing, so the rest period is not
  // restarted.
  const bool same = s.State != 0 && s.Target->Equals(*target);
  if (!same) {
    // The place is saved only when no preview is active. Going from item A straight to item B
    // keeps the place from before A, not A's.
    if (s.State == 0) {
      s.SavedCaret = Doc.Caret;
      s.SavedSelection->Assign(*Doc.Selection);
      s.SavedOrigin = Doc.ViewOrigin;
      s.SavedSymbols = symbolsShown(Doc);
    }
    s.Target->Assign(*target);
    s.Symbols = Symbols;
    s.State = 1;
    s.Time = GetPositiveTickCount();
  }
  ReleaseCompoundFragment(target);
}

bool LocationPreviewDue(TDoc& Doc) {
  const auto found = states().find(Doc.Serial);
  return found != states().end() && found->second.State != 0 &&
         GetPositiveTickCount() - found->second.Time > PreviewRestMs;
}

std::int32_t LocationPreviewState(TDoc& Doc) {
  const auto found = states().find(Doc.Serial);
  return found == states().end() ? 0 : found->second.State;
}

void StepLocationPreview(TDoc& Doc) {
  TPreviewState& s = stateOf(Doc);
  if (s.State == 0) return;
  // An empty target never gets past state 1: the step then only restarts the timer.
  if (s.State == 1 && s.Target->GetCount() > 0) {
    s.State = 2;
    Doc.PushFlag(mfPreviewSetsSelection);
    try {
      selectTarget(Doc, *s.Target);
      const TFragment& first = *s.Target->GetItem(0);
      Doc.PushFlag(mfNoScrollToCaret);
      Doc.PushFlag(mfKeepPanelItems);
      // The caret moves without scrolling; whether the view must follow is decided below from the
      // end of the last fragment.
      MoveCaretTo(Doc, first.StartPos.Par, first.StartPos.Offset, 0, 0);
      Doc.PopFlags(2);
      const TFragment& last = *s.Target->GetItem(s.Target->GetCount() - 1);
      if (!IsRangeVisible(Doc, TFragment{last.EndPos, last.EndPos})) ScrollCaretIntoView(Doc, ScrollHalfWay);
      RepaintDocument(Doc);
      refreshInterface();
      // Without a request for symbols they are hidden only if they were hidden at the start, which
      // undoes what an earlier target may have switched on.
      if (s.Symbols)
        setSymbols(Doc, s, true);
      else if (!s.SavedSymbols)
        setSymbols(Doc, s, false);
    } catch (...) {
      Doc.PopFlag();
      throw;
    }
    Doc.PopFlag();
    s.Shown = true;
  } else if (s.State >= LastPreviewStep) {
    // A target of several fragments is shown piece by piece.
    s.State = 2;
    ScrollToNextFragment(Doc);
  } else if (s.State > 1) {
    // Four steps take the state from 2 to 6, and the fifth wraps it to 2 and scrolls. With over
    // 500 ms before each step, a fragment stays for more than 2.5 seconds.
    ++s.State;
    RepaintDocument(Doc);
  }
  s.Time = GetPositiveTickCount();
}

void EndLocationPreview(TDoc& Doc) {
  TPreviewState& s = stateOf(Doc);
  if (s.SwitchingSymbols) return;
  // A preview that was only waiting has changed nothing, so there is nothing to restore. Shown
  // covers a new target still waiting while the previous one is on display.
  if (s.State > 1 || s.Shown) {
    Doc.PushFlag(mfPreviewSetsSelection);
    try {
      setSymbols(Doc, s, s.SavedSymbols);
      Doc.ScrollTo(s.SavedOrigin);
      Doc.PushFlag(mfStoreScrollOnly);
      Doc.PushFlag(mfNoScrollToCaret);
      Doc.PushFlag(mfKeepPanelItems);
      MoveCaretTo(Doc, s.SavedCaret.Par, s.SavedCaret.Offset, 0, s.SavedCaret.Line);
      Doc.PopFlags(3);
      // Assigned after the caret move, so the selection ends up as saved whatever the move did to
      // it.
      Doc.Selection->Assign(*s.SavedSelection);
      UpdateCurrentFormat(Doc);
      refreshInterface();
      RepaintDocument(Doc);
    } catch (...) {
      Doc.PopFlag();
      throw;
    }
    Doc.PopFlag();
  }
  s.State = 0;
  s.Shown = false;
}

void KeepPreviewLocation(TDoc& Doc, bool Collapse) {
  TPreviewState& s = stateOf(Doc);
  if (s.SwitchingSymbols) return;
  if (s.State > 1 || s.Shown) {
    // Only the symbol display goes back; the saved caret, selection and origin are left unused,
    // and state 0 makes the next preview save them afresh.
    setSymbols(Doc, s, s.SavedSymbols);
    if (Collapse && HasSelection(Doc)) {
      // Copied before the selection is cleared, since the fragment it comes from goes with it.
      const TTextPos start = Doc.Selection->GetItem(0)->StartPos;
      Doc.Selection->Clear();
      MoveCaretTo(Doc, start.Par, start.Offset, 0, LastLineHint);
    }
    RepaintDocument(Doc);
  }
  s.State = 0;
  s.Shown = false;
}

// ---- Occurrences ------------------------------------------------------------

void RememberOccurrenceText(TDoc& Doc) {
  // The previous search is dropped before the tests, so each early return leaves no text, no
  // occurrences and state -1.
  TPreviewState& s = stateOf(Doc);
  // 1.
  Doc.OccurrenceState = -1;
  s.ReportCount = 0;
  s.StepTime = 0;
  s.ReportTime = NoReport;
  s.OccurrenceText.clear();
  Doc.OccurrenceSelection->SetCount(0);
  // 2.
  const TPreviewServices& services = PreviewServices();
  if (services.ModalActionRunning && services.ModalActionRunning()) return;
  if (!services.HighlightInstances || !services.HighlightInstances() || Doc.IsSpotlightOn()) return;
  if (Doc.Selection->GetCount() != 1 || Doc.Selection->IsEmpty()) return;
  TFragment f = *Doc.Selection->GetItem(0);
  if (f.StartPos.Par != f.EndPos.Par || f.EndPos.Offset - f.StartPos.Offset > MaxOccurrenceText) return;
  // A word before or after an apostrophe counts as whole: apostrophes
  // separate words for the rest of this step.
  struct TApostrophesSeparate {
    TApostrophesSeparate() { DisableApostropheWordChars(); }
    // Runs on every way out of the function, so the returns below need no cleanup of their own.
    ~TApostrophesSeparate() { EnableApostropheWordChars(); }
  } apostrophes;
  if (!IsWholeWordsFragment(Doc, f)) return;
  // 3. A cell or row end closing the selection is not searched for.
  if (f.EndPos.Offset > f.StartPos.Offset) {
    const auto last = static_cast<std::uint8_t>(
        Doc.GetPar(f.EndPos.Par)->CharText().View()[static_cast<std::size_t>(f.EndPos.Offset - 1)]);
    // A selection of just a cell end, say offsets 3 to 4, shrinks to 3 to 3; its text has no
    // letter or digit, so no search starts.
    if (last == CellEndChar || last == RowEndChar) --f.EndPos.Offset;
  }
  std::u16string text;
  GetRangeText(Doc, TTextSpan{f.StartPos, f.EndPos.Offset - f.StartPos.Offset}, rtSearchNotation, text);
  // 4. Only a text with a letter or digit outside the escapes is searched for.
  bool wordy = false;
  for (std::size_t i = 0; i < text.size() && !wordy; ++i) {
    if (text[i] == u'^') {
      // Together with the loop's own increment this skips the caret and the character after it:
      // "^p" alone does not count as wordy, "a^p" does.
      ++i;
      continue;
    }
    wordy = IsCharAlphaNumericW(text[i]);
  }
  if (wordy) {
    s.OccurrenceText = text;
    TFragment range;
    GetMainAndNotesRange(Doc, range);
    // A state of 0 or more means a running search, which the idle steps carry on from this
    // paragraph.
    Doc.OccurrenceState = range.StartPos.Par;
  }
  // 5.
  refreshInterface();
}

std::u16string RememberedOccurrenceText(TDoc& Doc) { return stateOf(Doc).OccurrenceText; }

void OccurrenceSearchStep(TDoc& Doc) {
  if (Doc.OccurrenceState < 0) return;
  TPreviewState& s = stateOf(Doc);
  const std::int32_t start = GetPositiveTickCount();
  if (s.ReportTime == NoReport) s.ReportTime = start;
  if (start - s.StepTime <= SearchSliceMs) return;
  TFragment range;
  // Read again for each slice, because the paragraphs may have changed since the last one.
  GetMainAndNotesRange(Doc, range);
  while (Doc.OccurrenceState <= range.EndPos.Par) {
    if (PreviewServices().FindInstancesStep)
      PreviewServices().FindInstancesStep(Doc, s.OccurrenceText, Doc.OccurrenceState);
    ++Doc.OccurrenceState;
    s.StepTime = GetPositiveTickCount();
    // Tested after the paragraph, so a slice finishes at least one and a slow paragraph can carry
    // it past the limit.
    if (s.StepTime - start >= SearchSliceMs) break;
  }
  if (Doc.OccurrenceState > range.EndPos.Par) {
    Doc.OccurrenceState = -2;
    // CanSwapOccurrenceSelection asks for at least two occurrences, so with fewer there is nothing
    // new to paint.
    if (Doc.OccurrenceSelection->GetCount() > 1) RepaintDocument(Doc);
    refreshInterface();
    return;
  }
  if (GetPositiveTickCount() - s.ReportTime >= SearchReportMs) {
    s.ReportTime = GetPositiveTickCount();
    ++s.ReportCount;
    refreshInterface();
  }
}

std::int32_t OccurrenceSearchReports(const TDoc& Doc) {
  if (Doc.OccurrenceState < 0) return 0;
  const auto found = states().find(Doc.Serial);
  return found == states().end() ? 0 : found->second.ReportCount;
}

void SelectRememberedOccurrences(TDoc& Doc) {
  // Ends any preview first; otherwise a later EndLocationPreview would put the old selection back
  // over the occurrences.
  KeepPreviewLocation(Doc, false);
  Doc.Selection->Assign(*Doc.OccurrenceSelection);
  UpdateCurrentFormat(Doc);
  // With -1 instead of -2 the occurrences, now the selection itself, no longer qualify as a second
  // one.
  Doc.OccurrenceState = -1;
  RepaintDocument(Doc);
  refreshInterface();
}

bool CanSwapOccurrenceSelection(const TDoc& Doc) {
  const auto found = states().find(Doc.Serial);
  if (found != states().end() && found->second.HasSwapped) return true;  // the second call brings it back
  return Doc.OccurrenceState == -2 && Doc.OccurrenceSelection->GetCount() >= 2 && Doc.Selection->GetCount() == 1 &&
         !Doc.Selection->IsEmpty();
}

// The first call needs a selection with a fragment, which CanSwapOccurrenceSelection checks. Calls
// must come in pairs, or the document is left with the occurrences as its selection.
void SwapOccurrenceSelection(TDoc& Doc) {
  TPreviewState& s = stateOf(Doc);
  if (!s.HasSwapped) {
    s.Swapped = *Doc.Selection->GetItem(0);
    s.HasSwapped = true;
    Doc.Selection->Assign(*Doc.OccurrenceSelection);
    // The occurrence that contains the real selection is taken out, so it is not painted as one of
    // the others.
    const std::int32_t own = Doc.Selection->IndexOfContaining(s.Swapped);
    if (own >= 0) Doc.Selection->Delete(own);
  } else {
    Doc.Selection->SetFragment(s.Swapped.StartPos.Par, s.Swapped.StartPos.Offset, s.Swapped.EndPos.Par,
                               s.Swapped.EndPos.Offset);
    s.HasSwapped = false;
  }
}

void ForgetLocationPreview(const TDoc& Doc) { states().erase(Doc.Serial); }

void InstallLocationPreview() {
  ViewServices().RememberOccurrenceText = RememberOccurrenceText;
  ViewServices().CanSwapOccurrenceSelection = CanSwapOccurrenceSelection;
}
