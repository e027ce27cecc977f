// The main window's timers (see Timers.h).
#include "ui/shell/passes/Timers.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "ui/shell/passes/Counting.h"
#include "ui/shell/passes/HookCalls.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/UpdatePass.h"

namespace {

// Marks are keyed by the document's address. References into an unordered_map survive later
// insertions, so backups() can keep one mark while a write is under way.
std::unordered_map<const TDoc*, TBackupMark>& backupMarks() {
  static std::unordered_map<const TDoc*, TBackupMark> marks;
  return marks;
}

// Time slices and idle thresholds (ms).
constexpr std::int32_t paginationIdle = 300, paginationSlice = 50, fieldsIdle = 5000, longIdle = 10000;
constexpr std::int32_t pagesPerStep = 5;
constexpr std::int32_t bigDocument = 16384;  // paragraphs: backups and safe copies wait for a long pause

// The active document goes first, then the side-by-side ones, with nulls and repeats dropped so
// that no document gets two slices in one tick.
void paginationTimer() {
  TPassHooks& h = PassHooks();
  TDoc* active = ask(h.ActiveDoc, static_cast<TDoc*>(nullptr));
  std::vector<TDoc*> docs;
  if (active) docs.push_back(active);
  for (TDoc* d : ask(h.SideBySideDocuments, std::vector<TDoc*>{}))
    if (d && std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
  for (TDoc* d : docs) PaginationTick(*d);
  if (active && !ask(h.IsPrinting, false, active) && h.ApplyColorMode) h.ApplyColorMode(active);
}

void spellTimer() {
  TPassHooks& h = PassHooks();
  TPassState& s = PassState();
  TDoc* active = ask(h.ActiveDoc, static_cast<TDoc*>(nullptr));
  // 1.
  if (active && h.BackgroundSpellPass) h.BackgroundSpellPass(active);
  // 2.
  if (s.PressDownPending && IsIdleFor(100)) {
    // Cleared before the hook runs, so a nested tick or a throwing hook does not press the key a
    // second time.
    s.PressDownPending = false;
    run(h.PressDownKey);
  }
  // 3. The reached writing target blinks at most every 500 ms.
  if (active && CountingOf(*active).TargetProgress == MaxInt && ask(h.WritingTargetPanelShown, false) &&
      PassNow() - s.BlinkTime >= 500) {
    s.BlinkTime = PassNow();
    s.BlinkPhase = !s.BlinkPhase;
    if (h.BlinkWritingTarget) h.BlinkWritingTarget(s.BlinkPhase);
  }
}

// Each document is backed up on its own clock, kept in its TBackupMark. LongIdle says that the
// user has paused long enough for documents of 16384 paragraphs or more to be included.
void backups(bool LongIdle) {
  TPassHooks& h = PassHooks();
  TPassState& s = PassState();
  if (!(Options.LoadSave.Flags & 0x10) || s.BackupRunning || !h.WriteBackup) return;
  // The setting is an index, not minutes: 3 gives 10 minutes, or 600000 ms, and 40 is clamped to
  // the last entry, 1440 minutes.
  const std::int32_t index = std::clamp<std::int32_t>(Options.LoadSave.Backup_MinDiff, 0,
                                                      static_cast<std::int32_t>(std::size(BackupIntervals)) - 1);
  const std::int64_t interval = static_cast<std::int64_t>(BackupIntervals[index]) * 60 * 1000;
  // A timer tick that arrives while a backup is being written returns at the check above. Both
  // ways out of the loop must reset this, or no backup would run again.
  s.BackupRunning = true;
  try {
    for (TDoc* d : ask(h.OpenDocuments, std::vector<TDoc*>{})) {
      if (!LongIdle && d->GetParCount() >= bigDocument) continue;
      TBackupMark& mark = BackupMarkOf(*d);
      const std::int32_t now = PassNow();
      // Read before the write and stored after it, so an edit made during the write still differs
      // from the mark and gets its own backup later.
      const std::int32_t change = d->GetLastOperationSerial();
      // Three things must hold: more than the interval has passed, the document is modified, and
      // its last operation is not the one already backed up.
      if (now - mark.Time <= interval || !d->Modified || change == mark.Change) continue;
      if (d->IsClippyBank && ask(h.IsEmptyClippyBank, false, d)) continue;
      if (!h.WriteBackup(d)) {
        // A failed write waits for the interval again; the pass ends.
        mark.Time = now;
        // Change stays as it was, so the same edit is tried again once the interval has passed.
        // The documents after this one wait for the next tick.
        break;
      }
      mark.Time = PassNow();
      mark.Change = change;
    }
  } catch (...) {
    s.BackupRunning = false;
    throw;
  }
  s.BackupRunning = false;
}

// One clock serves all the documents here, unlike the marks in backups(). The first call only
// starts it, so with AutoSave at 10 the first copies come ten minutes later.
void safeCopies(bool LongIdle) {
  TPassHooks& h = PassHooks();
  TPassState& s = PassState();
  const std::int32_t now = PassNow();
  if (!s.SafeCopyTimeSet) {
    s.LastSafeCopyTime = now;
    s.SafeCopyTimeSet = true;
  }
  if (Options.LoadSave.AutoSave <= 0 || s.LastSafeCopyTime == MaxInt) return;
  // Worked out in 64 bits, because more than 35791 minutes in milliseconds would overflow 32 bits.
  if (static_cast<std::int64_t>(now) - s.LastSafeCopyTime < static_cast<std::int64_t>(Options.LoadSave.AutoSave) * 60000)
    return;
  // MaxInt marks a round in progress: a nested tick sees it above and returns. The real time goes
  // back on success and on an exception alike, so a failed round also waits a full interval.
  s.LastSafeCopyTime = MaxInt;
  try {
    for (TDoc* d : ask(h.OpenDocuments, std::vector<TDoc*>{}))
      if ((LongIdle || d->GetParCount() < bigDocument) && h.WriteSafeCopy) h.WriteSafeCopy(d);
    run(h.SaveClippyBank);
  } catch (...) {
    s.LastSafeCopyTime = PassNow();
    throw;
  }
  s.LastSafeCopyTime = PassNow();
}

void housekeepingTimer() {
  TPassHooks& h = PassHooks();
  TPassState& s = PassState();
  // 1, 2.
  run(h.UpdatePrintDialogControls);
  // Taken once, so backups and safe copies apply the same answer to big documents even if input
  // arrives in between.
  const bool idle = IsIdleFor(longIdle);
  // 3-5.
  backups(idle);
  run(h.ThesaurusWindowStep);
  safeCopies(idle);
  // 6. A held zoom button steps after 350 ms, then every 50 ms.
  const std::uint8_t part = ask(h.PressedZoomPart, std::uint8_t{0});
  if (part == 1 || part == 2) {
    const std::int32_t now = PassNow();
    // The first delay counts from the last tick that saw no button held. If that was at 1000, the
    // first step comes on a tick after 1350, and the next more than 50 ms after that step.
    if (now - s.ZoomRepeatTime > (s.ZoomRepeatCount == 0 ? 350 : 50)) {
      run(h.StepZoom);
      ++s.ZoomRepeatCount;
      s.ZoomRepeatTime = now;
    }
  } else {
    // Moving the clock along while nothing is pressed makes the next press start with the long
    // delay again.
    s.ZoomRepeatCount = 0;
    s.ZoomRepeatTime = PassNow();
  }
  // 7.
  if (IsIdleFor(5000) && ask(h.MainWindowEnabled, true) && !ask(h.MouseCaptured, false) &&
      !ask(h.PopupMenuOpen, false) && ask(h.OfferSpellcheckerDownloads, false))
    run(h.CloseMainWindow);
}

}  // namespace

// A document met for the first time is marked as of now with change -1, so its first backup is due
// one full interval later and not at once.
TBackupMark& BackupMarkOf(TDoc& Doc) {
  auto it = backupMarks().find(&Doc);
  if (it == backupMarks().end()) it = backupMarks().emplace(&Doc, TBackupMark{PassNow(), -1}).first;
  return it->second;
}

// Lays out a bounded slice of pages and keeps no position of its own: the next tick resumes from
// the page count the document has reached.
void PaginationTick(TDoc& Doc) {
  TPassHooks& h = PassHooks();
  // 1.
  if (Doc.IsWindowTracking() || Doc.Flag(mfSpellcheckInPaint)) return;
  // 2. (No full repagination is ever left pending: a change of the fonts
  // lays the documents out again at once.)
  // 3. Five pages at a time within 50 ms, never beyond the limit.
  if (!Doc.Flag(mfLayoutComplete) && IsIdleFor(paginationIdle)) {
    if (Doc.Pages->Count >= BackgroundPageLimit) {
      // The flag limits the interface update to the tick that first finds the limit reached; later
      // ticks change nothing.
      if (!Doc.Flag(mfPaginationHeld)) {
        Doc.SetFlag(mfPaginationHeld, true);
        InvalidatePassUI();
      }
    } else {
      // A step that would end beyond the slice (as long as the last one took) waits for the next tick.
      const std::int32_t start = PassNow();
      std::int32_t step = 0;
      // With steps of 20 ms, the first leaves 20 + 20 < 50 and a second runs; after it 40 + 20
      // passes 50 and the loop ends. At least one step runs per tick, however slow.
      do {
        const std::int32_t n = Doc.Pages->Count;
        const std::int32_t stepStart = PassNow();
        // From 20 pages the target is 25; from 998 it is cut to 999, one below the limit.
        PaginateRange(Doc, n, std::min(n + pagesPerStep, BackgroundPageLimit - 1));
        step = PassNow() - stepStart;
        // A step that added no page would be repeated to no effect, so the tick ends here.
        if (Doc.Pages->Count == n) break;
      } while (!Doc.Flag(mfLayoutComplete) && Doc.Pages->Count < BackgroundPageLimit &&
               PassNow() - start + step < paginationSlice);
    }
  }
  // 4.
  if (IsIdleFor(fieldsIdle) && h.UpdatePageDependentFields) h.UpdatePageDependentFields(&Doc);
}

// While any of these four states holds, the tick is dropped and not queued; the work waits for a
// later tick of the same timer.
void RunTimer(std::uintptr_t Id) {
  TPassHooks& h = PassHooks();
  if (ask(h.Terminated, false) || ask(h.HandlingException, false) || ask(h.StartingUp, false) ||
      ask(h.LongOperation, false))
    return;
  TPassState& s = PassState();
  switch (Id) {
    case PaginationTimer: paginationTimer(); break;
    case FontCacheTimer:
      if (h.SortSharedFonts) h.SortSharedFonts();
      else if (TFontManager* m = GetFontManager()) m->SortSharedFontsByUse();
      break;
    case SpellTimer: spellTimer(); break;
    case AnimationTimer:
      if (TDoc* active = ask(h.ActiveDoc, static_cast<TDoc*>(nullptr))) {
        // The cycle counts 0 to 5 and wraps. It advances with an active document whatever the
        // spelling state, but only state 5 asks for an interface update.
        s.AnimationCycle = (s.AnimationCycle + 1) % 6;
        if (ask(h.SpellcheckState, std::uint8_t{0}, active) == 5) InvalidatePassUI();
      }
      break;
    case AutoScrollTimer:
      run(h.AutoScrollStep);
      run(h.FileDialogCleanUp);
      break;
    case CallbackTimer: run(h.Timer12Callback); break;
    case DocBarDragTimer:
      run(h.DocBarDragActivate);
      // The update runs straight away instead of waiting for an idle pass, since the hook may have
      // changed the active document.
      RunUpdateUI();
      break;
    case HousekeepingTimer: housekeepingTimer(); break;
    default: break;
  }
}
