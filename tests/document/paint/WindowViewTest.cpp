// A document shown in a window of the headless back end: painting copies the
// view into the window, the system caret follows the document's caret, and
// the refresh after an operation repaints the whole view when the spotlight moved.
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
  // A document of Paragraphs paragraphs of Lines lines each on small pages,
  // laid out and shown over the whole window; the window's client area.
  RECT ShowInWindow(int Paragraphs, int Lines) {
    Make(3840, 3840, true);
    for (int i = 0; i < Paragraphs; ++i) D->AddLines(Lines);
    D->PaginateAll();
    RECT client;
    GetClientRect(Window, &client);
    SetDocView(Doc(), Window, client.right, client.bottom);
    ArrangePages(Doc());
    return client;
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

// After an operation that changed one paragraph, the refresh repaints that
// paragraph's lines only, unless the spotlight band moved: then the band's
// old place must lose its brightness, so the whole view is painted again.
TEST_F(WindowView, TheRefreshPaintsTheWholeViewWhenTheSpotlightMoved) {
  constexpr std::int32_t green = 0x00FF00;
  for (bool spotlight : {false, true}) {
    SCOPED_TRACE(spotlight ? "spotlight on" : "spotlight off");
    const RECT client = ShowInWindow(8, 1);
    Options.View.SpotlightH = 0;
    Options.View.Spotlight = 0x0008;
    Doc().SpotlightOn = spotlight ? 1 : 0;
    MoveCaretTo(Doc(), 1, 0, 0, 0);
    PaintDocument(Doc(), nullptr);
    HDC dc = GetDC(Window);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(green));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    GdiFlush();
    ReleaseDC(Window, dc);
    const RECT far = LineBand(*Doc().GetPar(1)->GetLine(0));
    const RECT changed = LineBand(*Doc().GetPar(5)->GetLine(0));
    const TDocPoint origin = Doc().ViewOrigin;
    TPostActions& pa = Doc().PostActions[0];
    MakeFragment(5, 0, 5, 1, pa.RepaintRange);
    pa.CaretPos = TTextPos{6, 0, 0, 0};
    Doc().RefreshAfterOperation();
    ASSERT_EQ(Doc().ViewOrigin.X, origin.X);
    ASSERT_EQ(Doc().ViewOrigin.Y, origin.Y);
    EXPECT_NE(WindowPixel(changed.left + 2, changed.top + 2), green);
    EXPECT_EQ(WindowPixel(far.left + 2, far.top + 2) != green, spotlight);
    Doc().SpotlightOn = 0;
  }
}

}  // namespace

// Scrolled from the first page to the last, the view gives up the text of
// the paragraphs it left far behind (the caret is on the last page), and
// makes it again as it was when it is read.
TEST_F(WindowView, ParagraphsScrolledFarAwayGiveUpTheirText) {
  ShowInWindow(60, 3);
  MoveCaretTo(Doc(), Doc().GetParCount() - 1, 0, 0, 0);
  Doc().ScrollTo({0, 0});
  PaintDocument(Doc(), nullptr);
  ASSERT_GT(Doc().Pages->Count, 10);
  auto onFirstPage = [&](std::int32_t Par) {
    const TPar* p = Doc().GetPar(Par);
    return p->GetLineCount() > 0 && p->GetLine(p->GetLineCount() - 1)->Box &&
           p->GetLine(p->GetLineCount() - 1)->Box->Page->PageIndex == 0;
  };
  std::vector<std::string> shown;
  for (std::int32_t i = 0; i < Doc().GetParCount() && onFirstPage(i); ++i) {
    ASSERT_TRUE(Doc().GetPar(i)->HoldsCharText()) << i;
    shown.emplace_back(Doc().GetPar(i)->CharText().View());
  }
  ASSERT_GT(shown.size(), 2u);

  const TPage* last = Doc().Pages->Get<TPage>(Doc().Pages->Count - 1);
  Doc().ScrollTo({0, last->PixelBounds.Top});
  PaintDocument(Doc(), nullptr);
  ASSERT_GT(GetFirstVisiblePage(Doc()), 5);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const TPar* p = Doc().GetPar(static_cast<std::int32_t>(i));
    EXPECT_FALSE(p->HoldsCharText()) << i;
    EXPECT_EQ(p->GetLength(), static_cast<std::int32_t>(shown[i].size())) << i;
    EXPECT_EQ(p->CharText().View(), shown[i]) << i;
  }
}

