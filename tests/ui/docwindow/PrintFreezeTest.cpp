// While a print job freezes the screen, the document window and its rulers
// show the picture of the main window taken before the job, each from where
// it lies in the main window, and read nothing of the document.
#include <gtest/gtest.h>

#include <memory>

#include "core/graphics/Bitmap.h"
#include "core/settings/OptionsHolder.h"
#include "platform/gdi/Gdi.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/docwindow/PrintFreeze.h"
#include "ui/docwindow/Ruler.h"

namespace {

constexpr COLORREF Backdrop = RGB(10, 20, 30);
constexpr COLORREF WindowMark = RGB(200, 0, 0);
constexpr COLORREF RulerMark = RGB(0, 0, 200);

class PrintFreezeTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    SavedRulers = {Options.View.Ruler, Options.View.VerRuler};
    Options.View.Ruler = Options.View.VerRuler = 1;
    PrintFreezeHooks().Frozen = [this] { return Frozen; };
    PrintFreezeHooks().MainWindowSnapshot = [this] { return Snapshot.get(); };
  }
  void TearDown() override {
    PrintFreezeHooks() = TPrintFreezeHooks{};
    Options.View.Ruler = SavedRulers[0];
    Options.View.VerRuler = SavedRulers[1];
    EditingWindowTest::TearDown();
  }

  // Where a window's client origin lies in the main window's client area.
  POINT InMainWindow(HWND Window) {
    POINT p{0, 0}, o{0, 0};
    ClientToScreen(Window, &p);
    ClientToScreen(Frame->Handle, &o);
    return POINT{p.x - o.x, p.y - o.y};
  }

  // A picture of the main window's client area: one colour, with a 2 x 2
  // mark where the ruler's client area begins and one at a point of the
  // document window's client area (the rulers cover its corner).
  void TakeSnapshot(HWND DocWindow, POINT At, HWND RulerWindow) {
    const RECT client = Frame->GetClientRect();
    Snapshot = std::make_unique<TBitmap>();
    Snapshot->SetPixelFormat(pf24bit);
    Snapshot->SetSize(client.right, client.bottom);
    HDC dc = Snapshot->GetCanvas()->DeviceContext();
    auto fill = [&](RECT R, COLORREF Color) {
      HBRUSH b = CreateSolidBrush(Color);
      FillRect(dc, &R, b);
      DeleteObject(b);
    };
    fill(client, Backdrop);
    const POINT w = InMainWindow(DocWindow), r = InMainWindow(RulerWindow);
    fill(RECT{w.x + At.x, w.y + At.y, w.x + At.x + 2, w.y + At.y + 2}, WindowMark);
    fill(RECT{r.x, r.y, r.x + 2, r.y + 2}, RulerMark);
  }

  static COLORREF PixelOf(HWND Window, int X, int Y) {
    HDC dc = GetDC(Window);
    const COLORREF c = GetPixel(dc, X, Y);
    ReleaseDC(Window, dc);
    return c;
  }
  static void Repaint(HWND Window) {
    RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpPendingMessages();
  }

  bool Frozen = false;
  std::unique_ptr<TBitmap> Snapshot;
  std::array<std::uint8_t, 2> SavedRulers{};
};

}  // namespace

TEST_F(PrintFreezeTest, TheWindowAndItsRulersCopyTheirPlacesFromTheSnapshot) {
  TDoc* d = OpenText({"First paragraph of the letter.", "Second paragraph."});
  TDocForm* f = d->Form;
  TRuler* r = f->Ruler;
  ASSERT_TRUE(r && r->Visible);
  r->UpdateFromDoc();
  Repaint(f->Handle);
  // The page as the document paints it: the mark colours are nowhere.
  const POINT page{f->ViewRect.left + 1, f->ViewRect.top + 1};
  const COLORREF painted = PixelOf(f->Handle, page.x, page.y);
  ASSERT_NE(painted, Backdrop);

  const POINT view{f->ViewRect.left, f->ViewRect.top};
  TakeSnapshot(f->Handle, view, r->Handle);
  Frozen = true;
  r->Rendered = false;
  Repaint(f->Handle);
  EXPECT_EQ(PixelOf(f->Handle, view.x, view.y), WindowMark);
  EXPECT_EQ(PixelOf(f->Handle, view.x + 1, view.y + 1), WindowMark);
  EXPECT_EQ(PixelOf(f->Handle, view.x + 2, view.y + 2), Backdrop);
  EXPECT_EQ(PixelOf(f->Handle, page.x + 10, page.y + 10), Backdrop);
  EXPECT_EQ(PixelOf(r->Handle, 0, 0), RulerMark);
  EXPECT_EQ(PixelOf(r->Handle, r->Width / 2, r->Height / 2), Backdrop);
  EXPECT_FALSE(r->Rendered) << "the ruler read nothing of the document";

  // A new snapshot of the document is not taken while frozen, either.
  const std::int32_t zoom = r->Shown.Zoom;
  r->Shown.Zoom = zoom + 1;
  r->UpdateFromDoc();
  EXPECT_EQ(r->Shown.Zoom, zoom + 1);

  // The job ends: the document is painted again and the ruler catches up.
  Frozen = false;
  Repaint(f->Handle);
  EXPECT_EQ(PixelOf(f->Handle, page.x, page.y), painted);
  EXPECT_TRUE(r->Rendered);
  r->UpdateFromDoc();
  EXPECT_EQ(r->Shown.Zoom, zoom);
}

TEST_F(PrintFreezeTest, WithoutASnapshotTheWindowKeepsWhatItShowed) {
  TDoc* d = OpenText({"Some text."});
  TDocForm* f = d->Form;
  Repaint(f->Handle);
  const POINT page{f->ViewRect.left + 1, f->ViewRect.top + 1};
  HDC dc = GetDC(f->Handle);
  HBRUSH b = CreateSolidBrush(Backdrop);
  const RECT spot{page.x, page.y, page.x + 4, page.y + 4};
  FillRect(dc, &spot, b);
  DeleteObject(b);
  ReleaseDC(f->Handle, dc);

  Frozen = true;
  Repaint(f->Handle);
  EXPECT_EQ(PixelOf(f->Handle, page.x, page.y), Backdrop) << "the document was not painted";
  Frozen = false;
  Repaint(f->Handle);
  EXPECT_NE(PixelOf(f->Handle, page.x, page.y), Backdrop);
}
