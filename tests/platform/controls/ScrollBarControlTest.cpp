// The scroll-bar control: the window scroll bars' values and presses under
// SB_CTL, reported to the parent with the bar's handle.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/Buttons.h"
#include "tests/platform/window/WindowFixture.h"

namespace {
// The scroll messages the top window received: (code, bar) in order.
std::vector<std::pair<int, HWND>> ScrollsWithBar() {
  std::vector<std::pair<int, HWND>> out;
  for (const TLogEntry& e : gLog)
    if (e.Window == "top" && (e.Msg == WM_VSCROLL || e.Msg == WM_HSCROLL))
      out.emplace_back(LOWORD(e.W), reinterpret_cast<HWND>(e.L));
  return out;
}
}  // namespace

TEST_F(WindowTest, ScrollBarControlKeepsItsValuesUnderSbCtl) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  HWND bar = CreateWindowExW(0, u"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT | WS_TABSTOP, 10, 10, 16,
                             116, top, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 21, 500, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 80) << "clamped to the range less a page";
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 80);
  int lo = -1, hi = -1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 10, TRUE), 80);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 10);

  // A press on the lower arrow: a line down, the end; repeated while held.
  Pump();
  ClearLog();
  TSurfaceId s = SurfaceOf(top);
  Backend().PostMouse(s, 18, 120, TPointerButton::Left, true);
  Backend().PostMouse(s, 18, 120, TPointerButton::Left, false);
  Pump();
  EXPECT_EQ(ScrollsWithBar(), (std::vector<std::pair<int, HWND>>{{SB_LINEDOWN, bar}, {SB_ENDSCROLL, bar}}));
  EXPECT_EQ(GetFocus(), bar) << "a tab stop takes the focus";

  // Dragging the thumb reports its track position, then the final position.
  ClearLog();
  SCROLLINFO track{sizeof track, SIF_POS, 0, 0, 0, 0, 0};
  SetScrollInfo(bar, SB_CTL, &track, TRUE);
  Backend().PostMouse(s, 18, 30, TPointerButton::Left, true);
  Backend().PostMouse(s, 18, 70);
  Backend().PostMouse(s, 18, 70, TPointerButton::Left, false);
  Pump();
  auto log = ScrollsWithBar();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].first, SB_THUMBTRACK);
  EXPECT_EQ(log[1].first, SB_THUMBPOSITION);
  EXPECT_EQ(log[2].first, SB_ENDSCROLL);
  SCROLLINFO read{sizeof read, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &read);
  EXPECT_GT(read.nTrackPos, 0);

  // Keys of a focused bar.
  ClearLog();
  Backend().PostKey(s, XKB_KEY_Next, true);
  Backend().PostKey(s, XKB_KEY_Next, false);
  Backend().PostKey(s, XKB_KEY_Home, true);
  Pump();
  EXPECT_EQ(ScrollsWithBar(), (std::vector<std::pair<int, HWND>>{{SB_PAGEDOWN, bar}, {SB_ENDSCROLL, bar}, {SB_TOP, bar}}));
}
