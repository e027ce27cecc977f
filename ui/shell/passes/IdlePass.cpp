// The idle pass (see IdlePass.h).
#include "ui/shell/passes/IdlePass.h"

#include <vector>

#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "operations/LocationPreview.h"
#include "ui/shell/passes/Counting.h"
#include "ui/shell/passes/HookCalls.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/UpdatePass.h"

// A function-local static is built on the first call, so code in other files can set flags or
// install hooks during start-up whatever the order in which files initialise.
TPassState& PassState() {
  static TPassState state;
  return state;
}

TPassHooks& PassHooks() {
  static TPassHooks hooks;
  return hooks;
}

// Slices and pauses are differences of two readings, so both readings must come from here;
// installing another Now between them would mix two clocks.
std::int32_t PassNow() { return PassHooks().Now ? PassHooks().Now() : GetPositiveTickCount(); }

std::vector<TQueuedMessage>& MessageQueue() {
  static std::vector<TQueuedMessage> queue;
  return queue;
}

namespace {

// The flag is cleared before the work runs, so a step that cannot finish may set it again for the
// next pass, as refreshMouseHover does when no document window is under the mouse.
bool take(bool& Flag) {
  const bool was = Flag;
  Flag = false;
  return was;
}

// Step 3: the deferred work of each open document, last opened first.
void documentRequests(TDoc* Active) {
  TPassHooks& h = PassHooks();
  const std::vector<TDoc*> docs = ask(h.OpenDocuments, std::vector<TDoc*>{});
  // Other documents scroll to their caret only while the active window is neither maximised nor
  // minimised. Otherwise the && below stops before the Take call, and their request stays pending.
  const bool activeNormal = Active && ask(h.WindowNormal, true, Active);
  for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
    TDoc* d = *it;
    if (ask(h.TakeRelayoutRequest, false, d) && h.RelayoutView) h.RelayoutView(d);
    if (ask(h.TakeScrollBarRequest, false, d) && h.RefreshScrollBars) h.RefreshScrollBars(d);
    if ((d == Active || activeNormal) && ask(h.TakeCaretIntoViewRequest, false, d)) {
      // The caret gets a margin so that it does not end at the very edge: a rectangle of 100-102
      // by 200-220 becomes 70-132 by 150-240.
      RECT r = GetCaretRect(*d);
      r.left -= 30;
      r.right += 30;
      r.top -= 50;
      r.bottom += 20;
      d->ScrollTo(ScrollPosForRect(*d, r, ScrollOrdinary, true));
    }
    if (ask(h.CaretWanted, false, d) && h.ShowCaret) h.ShowCaret(d);
    if (h.StepLocationPreview) h.StepLocationPreview(d);
  }
}

}  // namespace

void RunIdlePass() {
  TPassHooks& h = PassHooks();
  TPassState& s = PassState();
  // Leaving here consumes nothing, so the deferred flags wait for a later pass.
  if (ask(h.Terminated, false) || !ask(h.HasMainForm, true) || ask(h.StartingUp, false) ||
      ask(h.HandlingException, false))
    return;
  // Read once for the whole pass: the later steps keep working on this document even if step 16
  // activates another.
  TDoc* active = ask(h.ActiveDoc, static_cast<TDoc*>(nullptr));
  // 1, 2. The clipboard: new contents collected, the viewer chain repaired.
  if (s.NewClipboardContents && IsIdleFor(50)) run(h.CollectClipboard);
  run(h.RepairClipboardChain);
  // 3.
  documentRequests(active);
  // 4.
  const bool printing = active && ask(h.IsPrinting, false, active);
  // While the active document prints, UIDirty stays set and the update follows in a later pass.
  if (!printing) {
    // With auto-hiding toolbars, equality below means a mismatch: the band is visible but should
    // hide, or hidden but should show.
    const bool bandVisible = ask(h.Band, TBandFacts{}).Visible;
    if (s.UIDirty || (s.StylesChanged && bandVisible) ||
        (ToolbarsAutoHide() && bandVisible == ShouldHideToolbars()))
      RunUpdateUI();
  }
  // 5-8.
  if (take(s.RefreshMouseHover) && active && !active->IsWindowTracking()) run(h.RefreshMouseHover);
  if (take(s.ActivateSideBySide) && !s.Closing) run(h.ActivateSideBySide);
  if (take(s.ShowClippyBankWindow)) run(h.ShowClippyBankWindow);
  // Unlike the flags passed to take, this one stays set until a hook is there to answer it.
  if (s.UpdateClipLibraryPreview && h.UpdateClipLibraryPreview) {
    s.UpdateClipLibraryPreview = false;
    h.UpdateClipLibraryPreview();
  }
  // 9. One queued message per pass.
  if (!MessageQueue().empty() && !s.MessageQueueBusy) {
    // Blocks a nested idle pass from showing a second message while this one is open. The message
    // is copied and removed first, so the handler may queue more.
    s.MessageQueueBusy = true;
    const TQueuedMessage m = MessageQueue().front();
    MessageQueue().erase(MessageQueue().begin());
    try {
      if (h.ShowQueuedMessage) h.ShowQueuedMessage(m);
    } catch (...) {
      s.MessageQueueBusy = false;
      throw;
    }
    s.MessageQueueBusy = false;
  }
  // 10.
  if (take(s.RelayoutAll)) run(h.RelayoutAllDocuments);
  // 11. One repaint request per pass, the last opened first.
  if (h.TakeRepaintRequest) {
    const std::vector<TDoc*> docs = ask(h.OpenDocuments, std::vector<TDoc*>{});
    // Documents after the first one with a request are not asked, so they keep theirs for the next
    // passes.
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
      if (h.TakeRepaintRequest(*it)) {
        RepaintDocument(**it);
        break;
      }
  }
  // 12, 13.
  if (ask(h.MainWindowEnabled, true)) s.ProgressShown = false;
  if (!ask(h.MouseCaptured, false)) run(h.TrackListPreview);
  // 14.
  if (s.RecheckSpelling && IsIdleFor(10)) {
    s.RecheckSpelling = false;
    if (ask(h.ApplicationActive, true) && active) {
      const bool left = ask(h.SpellcheckIdleStep, false);
      if (!left && ask(h.SpellcheckState, std::uint8_t{0}, active) == 5) s.RecheckSpelling = true;
    }
    RecordUserActivity();
  }
  // 15. Counting, for the writing target or the status bar's count panels.
  if (active) {
    // TargetProgress is MaxInt once the target is reached; from then on only visible count panels
    // keep the counting going.
    const bool target = active->WritingTarget > 0 && CountingOf(*active).TargetProgress != MaxInt;
    const bool panels = Options.View.StatusBar && (!ask(h.FullScreen, false) || (Options.View.FS_GUI & 0x40)) &&
                        (Options.View.SBarPanels3 & 0x380) != 0;
    if (target || panels) CountingStep();
  }
  // 16.
  if (s.DocToActivate) {
    TDoc* d = s.DocToActivate;
    // The pointer is only compared until it is found among the open documents, so a closed
    // document is never passed to the hooks.
    const std::vector<TDoc*> docs = ask(h.OpenDocuments, std::vector<TDoc*>{});
    for (TDoc* open : docs)
      if (open == d) {
        if (h.ActivateDocument) h.ActivateDocument(d);
        s.DocToActivate = nullptr;
        if (h.SyncScrollPartner) h.SyncScrollPartner(d);
        break;
      }
  }
  // 17. (18: the document bar queues its refused-drop message itself.)
  run(h.DocBarHoverCheck);
  // 19. The language data of the overused-words tools, once per run.
  if (!s.LanguageDataPrepared && (Options.Edit.Flags & 0x1000) && IsIdleFor(5000)) {
    // Set before the call, so the preparation is not tried again even if it throws.
    s.LanguageDataPrepared = true;
    run(h.PrepareLanguageData);
  }
  // 20, 21.
  if (ask(h.CustomizationMode, false)) run(h.SyncCustomizeToolbars);
  // Step 4 is already past, so this update runs in the next pass at the earliest.
  if (ask(h.ControlBoardSelectionChanged, false)) InvalidatePassUI();
  // 22, 23. A slice of the search for the instances of the selected text.
  if (active) {
    OccurrenceSearchStep(*active);
    if (h.StepSpotlightRequest) h.StepSpotlightRequest(active);
  }
}
