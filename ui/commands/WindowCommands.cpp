// The window commands (see WindowCommands.h).
#include "ui/commands/WindowCommands.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "platform/window/Mdi.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ViewCommandHooks.h"

namespace {

// Connects the window command ids 90000 to 92999 to the document windows. Each row plugged at the
// end pairs an action with a test that decides whether it is enabled and may give the reason why
// not. Both reach the windows through ViewCommandHooks(), whose members may be unset. Minimize-all
// leaves a mark on each window for its undo to read, while the side-by-side commands share one
// TSideBySideState and flags in Options.Internal. Switching synchronized scrolling stores an
// offset in each of the two documents, which SyncSideBySideScroll then uses to move the partner.
constexpr std::uint8_t reasonNeedsTwoDocuments = 29, reasonNothingToMinimize = 84, reasonNothingMinimized = 85,
                       reasonNoSuchDocument = 104;
constexpr std::uint8_t stNormal = 0, stMinimized = 1;
constexpr std::int32_t activateHelpContext = 35000;
constexpr const char* activateCaption = "Activate Window";
constexpr const char* sideBySideCaption = "View Side by Side With ...";

TViewCommandHooks& windowHooks() { return ViewCommandHooks(); }

// For actions only: an unset hook is skipped and a result is dropped. Queries go through the
// helpers below, which supply a default.
template <class F, class... A>
void callIfSet(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

std::vector<TDoc*> openDocuments() { return windowHooks().OpenDocuments ? windowHooks().OpenDocuments() : std::vector<TDoc*>{}; }
std::vector<TDoc*> windows() { return windowHooks().DocumentWindows ? windowHooks().DocumentWindows() : std::vector<TDoc*>{}; }
// Without the hook every window counts as normal, hence as not minimized.
std::uint8_t stateOf(TDoc* Doc) { return windowHooks().WindowState ? windowHooks().WindowState(Doc) : stNormal; }
TSideBySideState* sideBySide() { return windowHooks().SideBySide ? windowHooks().SideBySide() : nullptr; }
// A state object may exist with one or both documents missing, so both are tested. Once this is
// true, callers may use sideBySide() without testing for null.
bool sideBySideOn() {
  const TSideBySideState* s = sideBySide();
  return s && s->First && s->Second;
}

// Meant for the enabled tests: it also records the reason when it answers false.
bool needTargetDoc(TCommandManager& M) {
  if (M.GetTargetDoc()) return true;
  M.SetDisabledReason(ReasonNoDocument);
  return false;
}

// Window-state changes run with the system's window animation off.
class TNoAnimation {
 public:
  // Was is read before the body switches animation off. If the user already had it off, the
  // destructor leaves it off.
  TNoAnimation() : Was(GetWindowAnimation()) { DisableWindowAnimation(); }
  ~TNoAnimation() {
    if (Was) RestoreWindowAnimation();
  }
  TNoAnimation(const TNoAnimation&) = delete;
  TNoAnimation& operator=(const TNoAnimation&) = delete;

 private:
  bool Was;
};

bool anyWindowNotMinimized() {
  for (TDoc* doc : windows())
    if (stateOf(doc) != stMinimized) return true;
  return false;
}

// The state written to before is not needed here; only the presence of a mark counts.
bool anyMinimizedByMinimizeAll() {
  for (TDoc* doc : windows()) {
    std::uint8_t before = 0;
    if (windowHooks().MinimizeAllMark && windowHooks().MinimizeAllMark(doc, before)) return true;
  }
  return false;
}

// Works in two passes: the first records every window's state and mark, the second minimizes.
// Minimizing in the first pass could alter the state of a window not yet recorded, and
// undoMinimizeAll would then restore the wrong one.
void minimizeAllDocuments() {
  const TNoAnimation noAnimation;
  const std::vector<TDoc*> all = windows();
  std::vector<TDoc*> list;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    const std::uint8_t state = stateOf(*it);
    // A window that is already minimized gets no new mark, so the undo does not open it on account
    // of this run.
    if (state == stMinimized) continue;
    callIfSet(windowHooks().SetMinimizeAllMark, *it, true, state);
    list.push_back(*it);
  }
  // The list was gathered backwards and is walked backwards again, so the windows are minimized in
  // the order that windows() gave.
  for (auto it = list.rbegin(); it != list.rend(); ++it) callIfSet(windowHooks().SetWindowState, *it, stMinimized);
  if (!list.empty()) callIfSet(windowHooks().UpdateUI);
}

// Collects the marked windows first and restores them afterwards, in the order of windows(). Every
// mark found is cleared, so a second undo finds nothing until minimize-all runs again.
void undoMinimizeAll() {
  const TNoAnimation noAnimation;
  const std::vector<TDoc*> all = windows();
  std::vector<std::pair<TDoc*, std::uint8_t>> list;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    std::uint8_t before = 0;
    if (!windowHooks().MinimizeAllMark || !windowHooks().MinimizeAllMark(*it, before)) continue;
    // A window the user has already brought back is left alone: marked with 0 and now in state 0,
    // it only loses its mark.
    if (stateOf(*it) != before) list.emplace_back(*it, before);
    callIfSet(windowHooks().SetMinimizeAllMark, *it, false, before);
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) callIfSet(windowHooks().SetWindowState, it->first, it->second);
  if (!list.empty()) callIfSet(windowHooks().UpdateUI);
}

// A pair of nulls switches the view off. To switch it on, two open documents need no question, as
// the partner is the one that is not the target; with any other number the list dialog asks.
void toggleSideBySide(TCommandManager& M) {
  if (sideBySideOn()) {
    callIfSet(windowHooks().SetSideBySide, nullptr, nullptr);
    return;
  }
  TDoc* doc = M.GetTargetDoc();
  if (!doc) return;
  const std::vector<TDoc*> open = openDocuments();
  TDoc* other = nullptr;
  if (open.size() == 2) {
    other = open[0] == doc ? open[1] : open[0];
  } else if (CommandRunners().ShowDocumentListDialog) {
    other = CommandRunners().ShowDocumentListDialog(sideBySideCaption, doc, 0);
  }
  // No partner, or the document itself, leaves everything as it is.
  if (!other || other == doc) return;
  callIfSet(windowHooks().SetSideBySide, doc, other);
}

// Sets the same pair again so that it is laid out anew. When side by side is off this passes
// nulls, the same call that switches it off.
void rearrangeSideBySide() {
  const TSideBySideState* s = sideBySide();
  callIfSet(windowHooks().SetSideBySide, s ? s->First : nullptr, s ? s->Second : nullptr);
}

void toggleSyncScrolling() {
  Options.Internal.Flags ^= InternalSyncScrolling;
  if (sideBySideOn()) {
    TSideBySideState* s = sideBySide();
    // Keeps the distance the windows have at this moment. With the first at 1000 and the second at
    // 1500, the offsets are 500 and -500.
    s->First->SyncOffset = s->Second->ViewOrigin.Y - s->First->ViewOrigin.Y;
    s->Second->SyncOffset = -s->First->SyncOffset;
  }
  callIfSet(windowHooks().InvalidateUI);
}

// The documents trade places on the screen and in the record. Afterwards First again names the
// document in the first place, which is now the former second one.
void swapSideBySideWindows() {
  if (!sideBySideOn()) return;
  TSideBySideState* s = sideBySide();
  WINDOWPLACEMENT first{}, second{};
  // Windows requires length to be filled in before a placement is read.
  first.length = second.length = sizeof(WINDOWPLACEMENT);
  // Both placements must be read before either is set; with only one of them, nothing is moved.
  const bool placed = windowHooks().GetPlacement && windowHooks().GetPlacement(s->First, first) &&
                      windowHooks().GetPlacement(s->Second, second);
  if (placed) {
    callIfSet(windowHooks().SetPlacement, s->First, second);
    callIfSet(windowHooks().SetPlacement, s->Second, first);
  }
  std::swap(s->First, s->Second);
  // These arrays run parallel to First and Second, so they must be swapped along with them or each
  // document would get the other's saved values. SyncOffset lives in the document and needs no
  // swap.
  std::swap(s->States[0], s->States[1]);
  std::swap(s->Rects[0], s->Rects[1]);
  std::swap(s->Zooms[0], s->Zooms[1]);
  std::swap(s->ZoomKinds[0], s->ZoomKinds[1]);
}

using TWindowRun = std::function<void(TCommandManager&, TCommandId)>;
using TTest = std::function<bool(TCommandManager&, TCommandId)>;

// One handler serves the whole range First to Last, and its functions receive the id, so a row can
// work out an index from it. Without Checked the command gets no check state.
void plugWindowCommand(TCommandManager& M, TCommandId First, TCommandId Last, TWindowRun Run, TTest Test,
          std::function<bool()> Checked = nullptr) {
  TCommandHandler h;
  h.Execute = std::move(Run);
  h.IsEnabled = std::move(Test);
  if (Checked)
    h.CheckState = [Checked = std::move(Checked)](TCommandManager&, TCommandId) {
      return Checked() ? csChecked : csUnchecked;
    };
  M.Plug(First, Last, h);
}

}  // namespace

// Moves the partner of the document that scrolled; a document outside the pair does nothing. With
// an offset of 500, scrolling the first to 1200 takes the second to 1700, and its own offset of
// -500 leads back to 1200.
void SyncSideBySideScroll(TDoc& Doc) {
  static bool syncing = false;
  if (syncing || !(Options.Internal.Flags & InternalSyncScrolling) || !sideBySideOn()) return;
  const TSideBySideState* s = sideBySide();
  TDoc* other = &Doc == s->First ? s->Second : &Doc == s->Second ? s->First : nullptr;
  if (!other) return;
  // Scrolling the partner may call this function again for the partner. The flag ends that at
  // once, so the two windows do not keep moving each other.
  syncing = true;
  try {
    other->ScrollToY(Doc.ViewOrigin.Y + Doc.SyncOffset);
  } catch (...) {
    // The flag is static, so leaving it set after an exception would stop synchronized scrolling
    // for the rest of the run.
    syncing = false;
    throw;
  }
  syncing = false;
}

void PlugWindowCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;
  const TTest doc = [](TCommandManager& mm, TCommandId) { return needTargetDoc(mm); };
  // Ids without a row of their own: enabled with a document, nothing to do.
  plugWindowCommand(m, 90000, 92999, nullptr, doc);
  plugWindowCommand(m, 90000, 90000, [](TCommandManager&, TCommandId) { callIfSet(windowHooks().Cascade); }, doc);
  plugWindowCommand(m, 90020, 90020, [](TCommandManager&, TCommandId) { callIfSet(windowHooks().Tile, MDITILE_HORIZONTAL); }, doc);
  plugWindowCommand(m, 90040, 90040, [](TCommandManager&, TCommandId) { callIfSet(windowHooks().Tile, MDITILE_VERTICAL); }, doc);
  plugWindowCommand(m, 90060, 90060, [](TCommandManager&, TCommandId) { minimizeAllDocuments(); },
       [](TCommandManager& mm, TCommandId) {
         if (anyWindowNotMinimized()) return true;
         mm.SetDisabledReason(reasonNothingToMinimize);
         return false;
       });
  plugWindowCommand(m, 90080, 90080, [](TCommandManager&, TCommandId) { undoMinimizeAll(); },
       [](TCommandManager& mm, TCommandId) {
         if (anyMinimizedByMinimizeAll()) return true;
         mm.SetDisabledReason(reasonNothingMinimized);
         return false;
       });
  plugWindowCommand(
      m, 90100, 90100,
      [](TCommandManager&, TCommandId) {
        if (TDoc* chosen = CommandRunners().ShowDocumentListDialog(activateCaption, nullptr, activateHelpContext))
          callIfSet(windowHooks().ActivateDocument, chosen);
      },
      [](TCommandManager& mm, TCommandId) {
        return needTargetDoc(mm) && RunnerReady(mm, CommandRunners().ShowDocumentListDialog);
      });
  plugWindowCommand(
      m, 90105, 90113,
      [](TCommandManager&, TCommandId id) {
        // Ids 90105 to 90113 stand for the first nine open documents: 90105 is index 0 and 90113
        // is index 8. The list is fetched anew and the index checked again, as a document may have
        // closed since the test.
        const std::vector<TDoc*> open = openDocuments();
        const std::size_t n = static_cast<std::size_t>(id - 90105);
        if (n < open.size()) callIfSet(windowHooks().ActivateDocument, open[n]);
      },
      [](TCommandManager& mm, TCommandId id) {
        if (static_cast<std::size_t>(id - 90105) < openDocuments().size()) return true;
        mm.SetDisabledReason(reasonNoSuchDocument);
        return false;
      });
  plugWindowCommand(
      m, 90160, 90162,
      [](TCommandManager& mm, TCommandId id) {
        const TNoAnimation noAnimation;
        // The distance from 90160 is the window state itself, so 90160 gives normal and 90161
        // minimized.
        callIfSet(windowHooks().SetWindowState, mm.GetTargetDoc(), static_cast<std::uint8_t>(id - 90160));
      },
      [](TCommandManager& mm, TCommandId id) {
        if (!needTargetDoc(mm)) return false;
        // Disabled when the window already has the state asked for. Only 90161 sets a reason for
        // that.
        if (stateOf(mm.GetTargetDoc()) != id - 90160) return true;
        if (id == 90161) mm.SetDisabledReason(reasonNothingToMinimize);
        return false;
      });
  plugWindowCommand(
      m, 90400, 90400, [](TCommandManager& mm, TCommandId) { toggleSideBySide(mm); },
      [](TCommandManager& mm, TCommandId) {
        const std::size_t open = openDocuments().size();
        if (open < 2) {
          mm.SetDisabledReason(reasonNeedsTwoDocuments);
          return false;
        }
        // With more than two the list dialog chooses the partner.
        return open == 2 || sideBySideOn() || RunnerReady(mm, CommandRunners().ShowDocumentListDialog);
      },
      sideBySideOn);
  plugWindowCommand(m, 90401, 90401, [](TCommandManager&, TCommandId) { toggleSyncScrolling(); }, doc,
       [] { return (Options.Internal.Flags & InternalSyncScrolling) != 0; });
  plugWindowCommand(
      m, 90402, 90402,
      [](TCommandManager&, TCommandId) {
        // The flag changes before the windows are arranged, so code that reads it during that call
        // sees the new direction.
        Options.Internal.Flags |= InternalTileHorizontally;
        rearrangeSideBySide();
      },
      doc, [] { return (Options.Internal.Flags & InternalTileHorizontally) != 0; });
  // The counterpart of 90402: both read the same bit in opposite senses, so exactly one of them is
  // checked.
  plugWindowCommand(
      m, 90403, 90403,
      [](TCommandManager&, TCommandId) {
        Options.Internal.Flags &= ~InternalTileHorizontally;
        rearrangeSideBySide();
      },
      doc, [] { return (Options.Internal.Flags & InternalTileHorizontally) == 0; });
  plugWindowCommand(m, 90405, 90405, [](TCommandManager&, TCommandId) { rearrangeSideBySide(); }, doc);
  plugWindowCommand(m, 90406, 90406, [](TCommandManager&, TCommandId) { swapSideBySideWindows(); }, doc);
  // The same toggle as 90400, but it needs only a target document and shows no check mark.
  plugWindowCommand(m, 90407, 90407, [](TCommandManager& mm, TCommandId) { toggleSideBySide(mm); }, doc);
}
