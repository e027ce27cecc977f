// The overflow pop-up's opening and closing times.
#include "ui/shell/OverflowTiming.h"

namespace {
// A tick of 0 means "unset"; a real tick of 0 is kept as 1.
std::uint32_t tickOf(std::uint32_t Now) { return Now == 0 ? 1 : Now; }
}  // namespace

// The close lambda reads Open before Closed() clears it, so a pop-up that is already shut yields
// None but still has both ticks reset. The pop-up and banner count as inside only while Open.
TOverflowAction TOverflowTimer::Check(std::uint32_t Now, const TOverflowView& V) {
  auto close = [&] {
    const bool was = Open;
    Closed();
    return was ? TOverflowAction::Close : TOverflowAction::None;
  };
  if (!V.Usable) return close();
  if (V.Customizing) {
    if (V.BeingCustomized) {
      if (Open) return TOverflowAction::None;
      Opened();
      return TOverflowAction::Open;
    }
    return close();
  }
  const bool inside = V.OverToolbar || (Open && (V.OverPopup || V.OverBanner)) || V.OwnMenuActive;
  if (!inside) {
    if (Open) {
      if (V.CaptureHeld || V.FocusInPopup) return TOverflowAction::None;
      if (V.OtherMenuActive) return close();
      if (LeaveTick == 0) LeaveTick = tickOf(Now);
      // With LeaveTick 1000, a check at 1200 keeps the pop-up and one at 1201 closes it.
      if (Now - LeaveTick >= 201) return close();
      return TOverflowAction::None;
    }
    EnterTick = 0;
    return TOverflowAction::None;
  }
  LeaveTick = 0;
  if (!Open && V.OverToolbarInside) {
    if (EnterTick == 0) {
      EnterTick = tickOf(Now);
      return TOverflowAction::None;
    }
    // A held capture or another menu only postpones opening: EnterTick stays, so the first check
    // after they end can open at once.
    if (Now - EnterTick >= 501 && !V.OtherMenuActive && !V.CaptureHeld && !V.DocumentTracking) {
      Opened();
      return TOverflowAction::Open;
    }
  }
  return TOverflowAction::None;
}
