// The up-down arrows: a press steps once, asks the parent first, reports the
// new position and repeats while held; the ends of the range stop it
// unless it wraps.
#include <gtest/gtest.h>

#include "platform/controls/CommonControls.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// (code, position) of the scroll messages the top window received.
std::vector<std::pair<int, int>> ScrollPositions(UINT Msg = WM_VSCROLL) {
  std::vector<std::pair<int, int>> out;
  for (const TLogEntry& e : gLog)
    if (e.Window == "top" && e.Msg == Msg) out.emplace_back(LOWORD(e.W), static_cast<short>(HIWORD(e.W)));
  return out;
}

int gRefuse = 0;  // the parent answers UDN_DELTAPOS with this
int gDeltaAsked = 0;

LRESULT Parent(HWND, UINT Msg, WPARAM, LPARAM L, bool& Handled) {
  if (Msg != WM_NOTIFY) return 0;
  const auto* nm = reinterpret_cast<const NMUPDOWN*>(L);
  if (nm->hdr.code != UDN_DELTAPOS) return 0;
  gDeltaAsked = nm->iDelta;
  Handled = true;
  return gRefuse;
}

}  // namespace

TEST_F(WindowTest, UpDownStepsWithinItsRange) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200);
  gBehaviour[top].Extra = Parent;
  HWND arrows = CreateWindowExW(0, u"msctls_updown32", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 16, 24, top, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(arrows, nullptr);
  SendMessageW(arrows, UDM_SETRANGE, 0, MAKELONG(3, static_cast<WORD>(-2)));  // upper 3, lower -2
  EXPECT_EQ(SendMessageW(arrows, UDM_GETRANGE, 0, 0), MAKELONG(3, static_cast<WORD>(-2)));
  SendMessageW(arrows, UDM_SETPOS, 0, 2);
  Pump();
  const TSurfaceId s = SurfaceOf(top);
  auto click = [&](int Y) {
    ClearLog();
    Backend().PostMouse(s, 18, Y, TPointerButton::Left, true);
    Backend().PostMouse(s, 18, Y, TPointerButton::Left, false);
    Pump();
  };

  gRefuse = 0;
  click(14);  // the upper arrow
  EXPECT_EQ(gDeltaAsked, 1);
  EXPECT_EQ(ScrollPositions(), (std::vector<std::pair<int, int>>{{SB_THUMBPOSITION, 3}, {SB_ENDSCROLL, 3}}));
  click(14);  // at the upper end: nothing moves, only the release is told
  EXPECT_EQ(ScrollPositions(), (std::vector<std::pair<int, int>>{{SB_ENDSCROLL, 3}}));
  gRefuse = 1;
  click(30);  // the parent refuses the step down
  EXPECT_EQ(gDeltaAsked, -1);
  EXPECT_EQ(SendMessageW(arrows, UDM_GETPOS, 0, 0), 3);
  gRefuse = 0;
  click(30);
  EXPECT_EQ(SendMessageW(arrows, UDM_GETPOS, 0, 0), 2);

  // Held down, the arrow repeats: once at once, then after the delay and at each interval.
  ClearLog();
  Backend().PostMouse(s, 18, 30, TPointerButton::Left, true);
  Pump();
  for (int i = 0; i < 3; ++i) {
    Backend().AdvanceClock(450);
    Pump();
  }
  Backend().PostMouse(s, 18, 30, TPointerButton::Left, false);
  Pump();
  EXPECT_EQ(static_cast<short>(SendMessageW(arrows, UDM_GETPOS, 0, 0)), -2);
  auto log = ScrollPositions();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), (std::pair<int, int>{SB_ENDSCROLL, -2}));
  EXPECT_EQ(log.size(), 5u) << "four steps down to the lower end, then the release";

  // A wrapping up-down goes round from one end to the other.
  SetWindowLongW(arrows, GWL_STYLE, GetWindowLongW(arrows, GWL_STYLE) | UDS_WRAP);
  click(30);
  EXPECT_EQ(SendMessageW(arrows, UDM_GETPOS, 0, 0), 3);
  DestroyWindow(top);
}
