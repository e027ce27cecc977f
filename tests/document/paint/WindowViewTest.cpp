// A document shown in a window of the headless back end: painting copies the
// view into the window, and the system caret follows the document's caret.
#include <cairo.h>

#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"
#include "tests/document/paint/PagePaintFixture.h"

namespace {

class WindowView : public PagePaintFixture {
 protected:
  HWND Window = nullptr;

  void SetUp() override {
    PagePaintFixture::SetUp();
    SetBackend(std::make_unique<THeadlessBackend>());
    InstallGdiWindowDCs();
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"DocView";
      ASSERT_NE(RegisterClassExW(&wc), 0);
      registered = true;
    }
    Window = CreateWindowExW(0, u"DocView", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    SetFocus(Window);
  }
  void TearDown() override {
    DestroyWindow(Window);
    PagePaintFixture::TearDown();
  }
  // A pixel of the window (a frameless top-level window: its client area is its surface).
  std::int32_t WindowPixel(int X, int Y) {
    cairo_surface_t* s = GetWindowPixels(Window);
    if (!s) return -1;
    cairo_surface_flush(s);
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                              static_cast<std::ptrdiff_t>(Y) * cairo_image_surface_get_stride(s));
    const std::uint32_t p = row[X];
    return static_cast<std::int32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));  // as 0x00BBGGRR
  }
};

TEST_F(WindowView, PaintingFillsTheWindowAndTheCaretFollows) {
  Make(3840, 3840, true);
  for (int i = 0; i < 3; ++i) D->AddLines(1);
  D->PaginateAll();
  RECT client;
  GetClientRect(Window, &client);
  TDocLayout& s = View();
  s.TextAreaX = 10;
  s.TextAreaY = 5;
  SetDocView(Doc(), Window, client.right - 20, client.bottom - 10);
  ArrangePages(Doc());
  PaintDocument(Doc(), nullptr);
  // The workspace around the page, in the text area only.
  EXPECT_EQ(WindowPixel(12, 7), GetColorManager()->ActivePalette->Entries[scInterpageSpace].Color);
  EXPECT_NE(WindowPixel(5, 2), GetColorManager()->ActivePalette->Entries[scInterpageSpace].Color);
  // The caret: created in its shape and placed at its point in the text area.
  MoveCaretTo(Doc(), 1, 2, 0, 0);
  POINT p{};
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, s.TextAreaX + s.CaretX - Doc().ViewOrigin.X);
  EXPECT_EQ(p.y, s.TextAreaY + s.CaretY - Doc().ViewOrigin.Y);
  // The view's own inverted caret: drawn twice it is gone.
  HDC dc = GetDC(Window);
  const std::int32_t before = WindowPixel(p.x, p.y);
  DrawCaret(Doc(), dc);
  GdiFlush();
  EXPECT_EQ(WindowPixel(p.x, p.y), before ^ 0xFFFFFF);
  DrawCaret(Doc(), dc);
  GdiFlush();
  EXPECT_EQ(WindowPixel(p.x, p.y), before);
  ReleaseDC(Window, dc);
}

}  // namespace
