// Image lists: adding with and without masks, drawing, and size changes.
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ImageList.h"

namespace {

// A 32 x 16 strip: a red square with a white corner, then a green square.
std::unique_ptr<TBitmap> Strip() {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(32, 16);
  TCanvas* c = b->GetCanvas();
  c->Brush->WriteColor(0x0000FF);
  c->FillRect(RECT{0, 0, 16, 16});
  c->Brush->WriteColor(clWhite);
  c->FillRect(RECT{0, 0, 4, 4});
  c->Brush->WriteColor(0x00FF00);
  c->FillRect(RECT{16, 0, 32, 16});
  return b;
}

COLORREF PixelOf(TBitmap& B, int X, int Y) { return static_cast<COLORREF>(B.GetCanvas()->ReadPixel(X, Y)) & 0xFFFFFF; }

}  // namespace

TEST_F(FrameworkTest, ImageListsAddDrawAndResize) {
  TImageList list;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  auto strip = Strip();
  EXPECT_EQ(list.AddMasked(strip.get(), -1), 0);  // both images of the strip, no mask
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.AddMasked(strip.get(), clWhite), 2);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_GE(changes, 2);
  // Drawn on a blue background: the white corner of the masked copy is transparent.
  struct TCase {
    int Index;
    POINT At;
    COLORREF Expected;
  } cases[] = {{0, {1, 1}, clWhite}, {0, {8, 8}, 0x0000FF}, {1, {8, 8}, 0x00FF00},
               {2, {1, 1}, 0xFF0000}, {2, {8, 8}, 0x0000FF}};
  for (const auto& c : cases) {
    TBitmap target;
    target.SetSize(16, 16);
    target.GetCanvas()->Brush->WriteColor(0xFF0000);
    target.GetCanvas()->FillRect(RECT{0, 0, 16, 16});
    list.Draw(target.GetCanvas(), 0, 0, c.Index);
    EXPECT_EQ(PixelOf(target, c.At.x, c.At.y), c.Expected) << c.Index << " at " << c.At.x << "," << c.At.y;
  }
  // The same width keeps the images; another empties the list.
  list.SetWidth(16);
  EXPECT_EQ(list.Count(), 4);
  list.SetWidth(8);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Width, 8);
  // The background colour is kept without a list and handed to a new one.
  list.FreeHandle();
  EXPECT_FALSE(list.HandleAllocated());
  list.SetBkColor(0x123456);
  EXPECT_EQ(list.GetBkColor(), 0x123456);
  list.GetHandle();
  EXPECT_EQ(list.GetBkColor(), 0x123456);
  list.SetBkColor(clNone);
  EXPECT_EQ(list.GetBkColor(), clNone);
}
