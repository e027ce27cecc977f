#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gdi/Gdi.h"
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

namespace {
// The graphics layer's device contexts for one test (the other tests draw
// with the minimal ones).
struct TGdiWindowDCs {
  TWindowDCHooks Saved = WindowDCHooks();
  TGdiWindowDCs() { InstallGdiWindowDCs(); }
  ~TGdiWindowDCs() { SetWindowDCHooks(Saved); }
};

RECT Box(HRGN Region) {
  RECT r{};
  GetRgnBox(Region, &r);
  return r;
}
}  // namespace

TEST_F(WindowTest, UpdateRegionsAsGraphicsRegions) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100);
  Pump();
  HRGN shape = CreateRectRgn(10, 10, 50, 20);
  HRGN leg = CreateRectRgn(10, 20, 20, 60);
  CombineRgn(shape, shape, leg, RGN_OR);
  HRGN got = CreateRectRgn(0, 0, 0, 0);

  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), NULLREGION);
  InvalidateRgn(top, shape, FALSE);
  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(got, shape));
  ValidateRgn(top, leg);
  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), SIMPLEREGION);
  EXPECT_EQ(Box(got), (RECT{10, 10, 50, 20}));

  // A region given to RedrawWindow wins over the rectangle.
  RECT ignored{100, 50, 150, 90};
  RedrawWindow(top, &ignored, nullptr, RDW_VALIDATE);
  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), SIMPLEREGION);
  RedrawWindow(top, &ignored, shape, RDW_VALIDATE);
  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), NULLREGION);
  RedrawWindow(top, &ignored, leg, RDW_INVALIDATE);
  GetUpdateRgn(top, got, FALSE);
  EXPECT_EQ(Box(got), (RECT{10, 20, 20, 60}));

  // A null region is the whole client area; what lies outside is dropped.
  ValidateRgn(top, nullptr);
  InvalidateRgn(top, nullptr, FALSE);
  EXPECT_EQ(GetUpdateRgn(top, got, FALSE), SIMPLEREGION);
  EXPECT_EQ(Box(got), (RECT{0, 0, 200, 100}));
  ValidateRgn(top, nullptr);
  HRGN outside = CreateRectRgn(150, 80, 300, 300);
  InvalidateRgn(top, outside, FALSE);
  GetUpdateRgn(top, got, FALSE);
  EXPECT_EQ(Box(got), (RECT{150, 80, 200, 100}));
  Pump();

  // Scrolling reports what it uncovered as a region.
  HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(ScrollWindowEx(top, 0, 10, nullptr, nullptr, uncovered, nullptr, 0), SIMPLEREGION);
  EXPECT_EQ(Box(uncovered), (RECT{0, 0, 200, 10}));
  EXPECT_EQ(GetUpdateRgn(nullptr, got, FALSE), 0);  // ERROR
  for (HRGN r : {shape, leg, got, outside, uncovered}) DeleteObject(r);
}

TEST_F(WindowTest, LockedWindowIsLeftAloneUntilUnlocked) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 80);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, top);
  gBehaviour[top].PaintColor = red;
  gBehaviour[child].PaintColor = blue;
  Pump();
  ASSERT_TRUE(LockWindowUpdate(child));
  EXPECT_FALSE(LockWindowUpdate(top));  // one window at a time

  // Painting while locked does not reach the screen...
  gBehaviour[child].PaintColor = green;
  InvalidateRect(child, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Pixel(top, 15, 15), bluePx);
  // ...nor does drawing through an ordinary device context, unless it says
  // it draws in the locked window.
  HDC dc = GetDC(child);
  RECT all{0, 0, 30, 30};
  LayerFillRect(dc, &all, MinimalSolidBrush(red));
  ReleaseDC(child, dc);
  EXPECT_EQ(Pixel(top, 15, 15), bluePx);
  dc = GetDCEx(child, nullptr, DCX_LOCKWINDOWUPDATE);
  RECT corner{0, 0, 2, 2};
  LayerFillRect(dc, &corner, MinimalSolidBrush(red));
  ReleaseDC(child, dc);
  EXPECT_EQ(Pixel(top, 10, 10), redPx);
  // The parent outside the locked window paints as usual.
  gBehaviour[top].PaintColor = green;
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Pixel(top, 60, 60), greenPx);

  // Unlocked, what was kept away is painted.
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  Pump();
  EXPECT_EQ(Pixel(top, 15, 15), greenPx);
  EXPECT_EQ(Pixel(top, 10, 10), greenPx);
  EXPECT_TRUE(LockWindowUpdate(top));
  DestroyWindow(top);  // the lock goes with the window
  EXPECT_TRUE(LockWindowUpdate(Make("other", WS_OVERLAPPED, 0, 0, 10, 10)));
  LockWindowUpdate(nullptr);
}

TEST_F(WindowTest, ScreenDCDrawsOverTheProgramsWindows) {
  TGdiWindowDCs gdi;
  // Two overlapping top-level windows: back at (10,10), front at (60,60).
  HWND back = Make("back", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
  HWND front = Make("front", WS_POPUP | WS_VISIBLE, 60, 60, 100, 100);
  Pump();
  ASSERT_EQ(Pixel(back, 60, 20), 0xFFFFFFu);
  // An inverted tracking line at screen x = 70, from y = 20 to 139.
  auto line = [] {
    HDC screen = GetDC(nullptr);
    PatBlt(screen, 70, 20, 1, 120, DSTINVERT);
    ReleaseDC(nullptr, screen);
  };
  line();
  EXPECT_EQ(Pixel(back, 60, 20), 0x000000u);   // screen (70, 30)
  EXPECT_EQ(Pixel(back, 61, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(front, 10, 20), 0x000000u);  // screen (70, 80): the front window shows there
  EXPECT_EQ(Pixel(back, 60, 70), 0xFFFFFFu);   // ...and the back one keeps its hidden pixels
  EXPECT_EQ(Pixel(front, 10, 79), 0x000000u);  // screen (70, 139), the line's end
  EXPECT_EQ(Pixel(front, 10, 80), 0xFFFFFFu);
  line();
  EXPECT_EQ(Pixel(back, 60, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(front, 10, 20), 0xFFFFFFu);

  // A locked window keeps its pixels unless the screen DC says otherwise.
  ASSERT_TRUE(LockWindowUpdate(front));
  line();
  EXPECT_EQ(Pixel(back, 60, 20), 0x000000u);
  EXPECT_EQ(Pixel(front, 10, 20), 0xFFFFFFu);
  line();
  HDC screen = GetDCEx(nullptr, nullptr, DCX_LOCKWINDOWUPDATE);
  PatBlt(screen, 70, 20, 1, 120, DSTINVERT);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(Pixel(front, 10, 20), 0x000000u);
  LockWindowUpdate(nullptr);
}

TEST_F(WindowTest, GreyAndBitmapCarets) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 80);
  gBehaviour[top].PaintColor = 0xFFFFFF;
  Pump();
  // A grey caret inverts half the intensity.
  ASSERT_TRUE(CreateCaret(top, reinterpret_cast<HBITMAP>(1), 2, 10));
  SetCaretPos(5, 5);
  ShowCaret(top);
  EXPECT_EQ(Pixel(top, 5, 5), 0x7F7F7Fu);
  EXPECT_EQ(Pixel(top, 6, 14), 0x7F7F7Fu);
  EXPECT_EQ(Pixel(top, 7, 5), 0xFFFFFFu);
  HideCaret(top);
  EXPECT_EQ(Pixel(top, 5, 5), 0xFFFFFFu);

  // A bitmap caret has the bitmap's size and shape: set (white) pixels
  // invert, the others leave the window alone.
  const BYTE bits[] = {0xA0, 0x00, 0x50, 0x00};  // 4 x 2, rows padded to 16 bits
  HBITMAP shape = CreateBitmap(4, 2, 1, 1, bits);
  ASSERT_TRUE(CreateCaret(top, shape, 50, 50));
  SetCaretPos(20, 20);
  ShowCaret(top);
  EXPECT_EQ(GetCaretInfo().Rect, (RECT{20, 20, 24, 22}));
  EXPECT_EQ(Pixel(top, 20, 20), 0x000000u);
  EXPECT_EQ(Pixel(top, 21, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(top, 22, 20), 0x000000u);
  EXPECT_EQ(Pixel(top, 21, 21), 0x000000u);
  EXPECT_EQ(Pixel(top, 20, 21), 0xFFFFFFu);
  DestroyCaret();
  EXPECT_EQ(Pixel(top, 20, 20), 0xFFFFFFu);
  // Something that is not a bitmap makes no caret.
  EXPECT_FALSE(CreateCaret(top, reinterpret_cast<HBITMAP>(0x1234), 2, 2));
  DeleteObject(shape);
}
