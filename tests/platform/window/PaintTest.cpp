#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/window/WindowFixture.h"

namespace {
constexpr COLORREF red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
constexpr std::uint32_t redPx = 0xFF0000, bluePx = 0x0000FF, greenPx = 0x00FF00;
}  // namespace

TEST_F(WindowTest, ChildClippingFollowsStyles) {
  struct Case {
    DWORD ParentStyle;
    bool ChildPainted;  // does invalidating the parent repaint the child?
  };
  for (Case c : {Case{0, true}, Case{WS_CLIPCHILDREN, false}}) {
    SCOPED_TRACE(c.ParentStyle);
    HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE | c.ParentStyle, 0, 0, 100, 80);
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, 20, 20, 30, 30, top);
    gBehaviour[top].PaintColor = red;
    gBehaviour[child].PaintColor = blue;
    Pump();
    EXPECT_EQ(Pixel(top, 5, 5), redPx);
    EXPECT_EQ(Pixel(top, 25, 25), bluePx);
    // Parents paint before their children.
    auto paints = Sequence({WM_PAINT});
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].substr(0, 4), "top:");
    ClearLog();
    InvalidateRect(top, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Messages("child", {WM_PAINT}).size(), c.ChildPainted ? 1u : 0u);
    EXPECT_EQ(Pixel(top, 25, 25), bluePx);  // the child always ends on top
    DestroyWindow(top);
    ClearLog();
  }
}

TEST_F(WindowTest, UpdateRegionAndPaintRectangle) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100);
  Pump();
  static RECT painted;
  static BOOL erase;
  gBehaviour[top].Extra = [](HWND h, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (m != WM_PAINT) return 0;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    painted = ps.rcPaint;
    erase = ps.fErase;
    EndPaint(h, &ps);
    handled = true;
    return 0;
  };
  RECT a{10, 10, 20, 20}, b{50, 5, 60, 30};
  InvalidateRect(top, &a, FALSE);
  InvalidateRect(top, &b, FALSE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(top, &u, FALSE));
  EXPECT_EQ(u, (RECT{10, 5, 60, 30}));
  std::vector<RECT> parts;
  GetUpdateRects(top, parts);
  EXPECT_EQ(parts.size(), 2u);
  ValidateRect(top, &a);
  ClearLog();
  Pump();
  EXPECT_EQ(Messages("top", {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT}));
  EXPECT_EQ(painted, b);
  EXPECT_FALSE(GetUpdateRect(top, &u, FALSE));
  // Nothing left: no further WM_PAINT.
  ClearLog();
  Pump();
  EXPECT_TRUE(Messages("top", {WM_PAINT}).empty());
  // Invalidating with erase sends WM_ERASEBKGND from BeginPaint; rectangles
  // outside the client area are clipped away.
  RECT outside{300, 300, 400, 400};
  InvalidateRect(top, &outside, TRUE);
  Pump();
  EXPECT_TRUE(Messages("top", {WM_PAINT}).empty());
  InvalidateRect(top, nullptr, TRUE);
  ClearLog();
  Pump();
  EXPECT_EQ(Messages("top", {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_FALSE(erase);  // the class brush erased it
  EXPECT_EQ(Pixel(top, 100, 50), 0xFFFFFFu);  // COLOR_WINDOW
  // UpdateWindow paints at once, without the loop.
  InvalidateRect(top, &a, FALSE);
  ClearLog();
  UpdateWindow(top);
  EXPECT_EQ(Messages("top", {WM_PAINT}).size(), 1u);
  EXPECT_GE(Backend().Surface(SurfaceOf(top))->PresentCount, 1);
}

TEST_F(WindowTest, SiblingsAndHiddenChildren) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100);
  HWND upper = Make("upper", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 40, 40, top);
  HWND lower = Make("lower", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 30, 30, 40, 40, top);
  gBehaviour[top].PaintColor = red;
  gBehaviour[upper].PaintColor = blue;
  gBehaviour[lower].PaintColor = green;
  Pump();
  EXPECT_EQ(Pixel(top, 35, 35), bluePx);  // the upper sibling wins the overlap
  EXPECT_EQ(Pixel(top, 60, 60), greenPx);
  // Hiding the upper sibling repaints what it covered.
  ShowWindow(upper, SW_HIDE);
  Pump();
  EXPECT_EQ(Pixel(top, 35, 35), greenPx);
  EXPECT_EQ(Pixel(top, 15, 15), redPx);
  // Invalidation of a hidden window produces no WM_PAINT until it shows.
  InvalidateRect(upper, nullptr, TRUE);
  ClearLog();
  Pump();
  EXPECT_TRUE(Messages("upper", {WM_PAINT}).empty());
  ShowWindow(upper, SW_SHOW);
  Pump();
  EXPECT_EQ(Messages("upper", {WM_PAINT}).size(), 1u);
  // Scrolling moves the pixels and leaves the uncovered strip invalid.
  ValidateRect(top, nullptr);
  Pump();
  HWND scroller = Make("scroller", WS_CHILD | WS_VISIBLE, 0, 80, 100, 20, top);
  gBehaviour[scroller].PaintColor = blue;
  Pump();
  HDC dc = GetDC(scroller);
  RECT stripe{0, 0, 100, 5};
  LayerFillRect(dc, &stripe, MinimalSolidBrush(green));
  ReleaseDC(scroller, dc);
  EXPECT_EQ(Pixel(top, 50, 82), greenPx);
  RECT upd;
  int kind = ScrollWindowEx(scroller, 0, 10, nullptr, nullptr, nullptr, &upd, SW_INVALIDATE);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(upd, (RECT{0, 0, 100, 10}));
  EXPECT_EQ(Pixel(top, 50, 92), greenPx);  // moved down by ten
  RECT u;
  EXPECT_TRUE(GetUpdateRect(scroller, &u, FALSE));
  EXPECT_EQ(u, (RECT{0, 0, 100, 10}));
}

TEST_F(WindowTest, ChildFramesAreDrawnByTheLayer) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
  HWND framed = Make("framed", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 10, 10, 120, 100, top);
  Pump();
  RECT rc;
  GetClientRect(framed, &rc);
  int frame = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(rc, (RECT{0, 0, 120 - 2 * frame, 100 - 2 * frame - cap}));
  RECT adj{0, 0, rc.right, rc.bottom};
  AdjustWindowRectEx(&adj, WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, FALSE, 0);
  EXPECT_EQ(adj.right - adj.left, 120);
  EXPECT_EQ(adj.bottom - adj.top, 100);
  // Inactive caption colour in the caption bar.
  COLORREF c = GetSysColor(COLOR_INACTIVECAPTION);
  std::uint32_t px = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  EXPECT_EQ(Pixel(top, 10 + frame + 5, 10 + frame + 3), px);
  // Hit testing of the frame.
  POINT caption{10 + 30, 10 + frame + 3};
  ClientToScreen(top, &caption);
  EXPECT_EQ(SendMessageW(framed, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
  POINT edge{10 + 1, 10 + 50};
  ClientToScreen(top, &edge);
  EXPECT_EQ(SendMessageW(framed, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTLEFT);
}

TEST_F(WindowTest, SavedAsPng) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 40, 30);
  gBehaviour[top].PaintColor = red;
  Pump();
  auto dir = std::filesystem::temp_directory_path() / "quillora-window-test.png";
  ASSERT_TRUE(SaveWindowPng(top, dir.string()));
  cairo_surface_t* back = cairo_image_surface_create_from_png(dir.string().c_str());
  EXPECT_EQ(cairo_image_surface_get_width(back), 40);
  EXPECT_EQ(cairo_image_surface_get_height(back), 30);
  cairo_surface_destroy(back);
  std::filesystem::remove(dir);
}
