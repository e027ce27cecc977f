/*
 * Checks that a window's built-in vertical scroll bar keeps its range, page and position
 * consistent, and that mouse input on it turns into WM_VSCROLL messages. The first test works
 * through the API alone. The second posts pointer events to the headless back end, pumps the loop,
 * and compares the codes collected by a handler hooked into the recording window procedure.
 */
#include <gtest/gtest.h>

#include "tests/platform/window/WindowFixture.h"

TEST_F(WindowTest, WindowScrollBarsFollowTheirRange) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  HWND view = Make("view", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top);
  RECT rc;
  GetClientRect(view, &rc);
  EXPECT_EQ(rc.right, 200);
  // Fields after the mask are min, max, page, position and track position. Asking for 95 gives 99
  // - 10 + 1 = 90, the last position that still shows a full page.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
  EXPECT_EQ(SetScrollInfo(view, SB_VERT, &si, TRUE), 90);  // clamped to max - page + 1
  EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(view, &rc);
  EXPECT_EQ(rc.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(view, SB_VERT, &got));
  EXPECT_EQ(got.nMin, 0);
  EXPECT_EQ(got.nMax, 99);
  EXPECT_EQ(got.nPage, 10u);
  EXPECT_EQ(got.nPos, 90);
  // The return value is the position before the call, so 90 comes back while -5 is raised to the
  // minimum 0.
  EXPECT_EQ(SetScrollPos(view, SB_VERT, -5, TRUE), 90);
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);
  // A page as large as the range hides the bar, unless asked to stay.
  si = SCROLLINFO{sizeof si, SIF_PAGE, 0, 0, 100, 0, 0};
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
  si = SCROLLINFO{sizeof si, SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 100, 0, 0};
  // The previous step removed the style, so the bar is shown again before testing that the flag
  // keeps it.
  ShowScrollBar(view, SB_VERT, TRUE);
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(WindowTest, ClickingAScrollBarSendsScrollMessages) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  HWND view = Make("view", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  Pump();
  TSurfaceId s = SurfaceOf(top);
  int barX = 200 - GetSystemMetrics(SM_CXVSCROLL) / 2;
  // Static because the handler is a plain function pointer, and a lambda that captures cannot
  // convert to one.
  static std::vector<WPARAM> scrolls;
  static THeadlessBackend* backend;
  static TSurfaceId surface;
  backend = &Backend();
  surface = s;
  scrolls.clear();
  gBehaviour[view].Extra = [](HWND h, UINT m, WPARAM w, LPARAM, bool& handled) -> LRESULT {
    if (m != WM_VSCROLL) return 0;
    scrolls.push_back(w);
    // The bar only reports the click; the handler has to move the position itself.
    if (LOWORD(w) == SB_LINEDOWN) SetScrollPos(h, SB_VERT, GetScrollPos(h, SB_VERT) + 1, TRUE);
    // Held down: the third repeat lets go.
    if (LOWORD(w) == SB_LINEDOWN && scrolls.size() == 3) backend->PostMouse(surface, 190, 95, TPointerButton::Left, false);
    handled = true;
    return 0;
  };
  // Down arrow, held: one step, then repeats on the clock until release.
  Backend().PostMouse(s, barX, 95, TPointerButton::Left, true);
  Pump();
  EXPECT_EQ(scrolls, (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 3);
  EXPECT_EQ(GetCapture(), nullptr);
  // A click below the thumb pages down.
  scrolls.clear();
  Backend().PostMouse(s, barX, 80, TPointerButton::Left, true);
  Backend().PostMouse(s, barX, 80, TPointerButton::Left, false);
  Pump();
  EXPECT_EQ(scrolls, (std::vector<WPARAM>{SB_PAGEDOWN, SB_ENDSCROLL}));
  // Dragging the thumb tracks, then sets the position.
  SetScrollPos(view, SB_VERT, 0, TRUE);
  scrolls.clear();
  Backend().PostMouse(s, barX, 20, TPointerButton::Left, true);
  Backend().PostMouse(s, barX, 50, TPointerButton::None, false);
  Backend().PostMouse(s, barX, 50, TPointerButton::Left, false);
  Pump();
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_EQ(LOWORD(scrolls[0]), SB_THUMBTRACK);
  EXPECT_EQ(LOWORD(scrolls[1]), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(scrolls[1]), HIWORD(scrolls[0]));
  // The arrows leave fewer than 100 pixels of track for 100 units, so a 30 pixel drag covers more
  // than 30 positions.
  EXPECT_GT(HIWORD(scrolls[1]), 30);
  EXPECT_EQ(scrolls[2], SB_ENDSCROLL);
}
