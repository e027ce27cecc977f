// Metafiles rendered into bitmaps and JPEG pictures, and bitmaps recorded
// into metafiles.
#include <gtest/gtest.h>

#include "codecs/images/MetafileBitmaps.h"
#include "core/Exceptions.h"
#include "core/graphics/Metafile.h"
#include "platform/window/WindowExtras.h"

namespace {

// A recorded picture: Draw on a metafile canvas of Width x Height pixels.
template <typename F>
HENHMETAFILE Picture(int w, int h, F draw) {
  TMetafile m;
  m.SetPixelSize(w, h);
  {
    TMetafileCanvas c(&m, nullptr);
    draw(c.Handle);
  }
  return m.DetachHandle();
}

// A width of 0 asks for the frame at the reference device's resolution,
// rounded down.
SIZE OwnSize(HENHMETAFILE m) {
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  return SIZE{(h.rclFrame.right - h.rclFrame.left) * h.szlDevice.cx / (h.szlMillimeters.cx * 100),
              (h.rclFrame.bottom - h.rclFrame.top) * h.szlDevice.cy / (h.szlMillimeters.cy * 100)};
}

TEST(MetafileBitmaps, BlackOnWhiteRendersToOneBit) {
  HENHMETAFILE m = Picture(40, 20, [](HDC dc) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 5, 5, 20, 15);
  });
  TBitmap b;
  RenderMetafileToBitmap(m, b, SIZE{0, 0});  // its own size
  EXPECT_EQ(b.GetWidth(), OwnSize(m).cx);
  EXPECT_EQ(b.GetHeight(), OwnSize(m).cy);
  EXPECT_NEAR(b.GetWidth(), 40, 1);
  EXPECT_EQ(b.ReadPixelFormat(), pf1bit);
  TBitmap big;
  RenderMetafileToBitmap(m, big, SIZE{80, 40});
  EXPECT_EQ(big.GetWidth(), 80);
  TRaster r = big.ToRaster();
  EXPECT_EQ(RasterPixelColor(r, 20, 20), 0u);
  EXPECT_EQ(RasterPixelColor(r, 2, 2), 0xFFFFFFu);
  DeleteEnhMetaFile(m);
}

TEST(MetafileBitmaps, HandlesAndJpegPictures) {
  HENHMETAFILE m = Picture(16, 12, [](HDC dc) {
    HBRUSH b = CreateSolidBrush(RGB(200, 40, 40));
    const RECT r{0, 0, 8, 12};
    FillRect(dc, &r, b);
    DeleteObject(b);
  });
  HBITMAP h = MetafileToBitmapHandle(m, SIZE{0, 0});
  ASSERT_NE(h, nullptr);
  BITMAP info{};
  GetObjectW(h, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, OwnSize(m).cx);
  EXPECT_EQ(info.bmHeight, OwnSize(m).cy);
  DeleteObject(h);
  EXPECT_EQ(MetafileToBitmapHandle(nullptr, SIZE{0, 0}), nullptr);
  TJPEGImage jpeg;
  MetafileToJpeg(m, jpeg, SIZE{32, 24});
  EXPECT_EQ(jpeg.GetWidth(), 32);
  EXPECT_EQ(jpeg.GetHeight(), 24);
  DeleteEnhMetaFile(m);
}

TEST(MetafileBitmaps, BitmapsRecordAtTheirOwnSize) {
  TBitmap src;
  src.SetPixelFormat(pf24bit);
  src.SetSize(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) SetPixel(src.GetCanvas()->DeviceContext(), x, y, RGB(x * 40, y * 60, 100));
  HENHMETAFILE m = BitmapToMetafile(src);
  ASSERT_NE(m, nullptr);
  TBitmap back;
  RenderMetafileToBitmap(m, back, SIZE{6, 4});
  ASSERT_EQ(back.GetWidth(), 6);
  ASSERT_EQ(back.GetHeight(), 4);
  const TRaster a = src.ToRaster(), b = back.ToRaster();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(RasterPixelColor(b, x, y), RasterPixelColor(a, x, y)) << x << "," << y;
  DeleteEnhMetaFile(m);

  // Transparent pixels come out white.
  src.Transparent = true;
  src.SetTransparentColor(RGB(0, 0, 100));
  HENHMETAFILE t = BitmapToMetafile(src);
  TBitmap tb;
  RenderMetafileToBitmap(t, tb, SIZE{6, 4});
  const TRaster r = tb.ToRaster();
  EXPECT_EQ(RasterPixelColor(r, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(RasterPixelColor(r, 1, 0), RasterPixelColor(a, 1, 0));
  DeleteEnhMetaFile(t);
}

}  // namespace

TEST(BitmapResources, MissingBitmapIsAFileError) {
  TBitmap b;
  EXPECT_THROW(b.LoadFromResourceName(nullptr, "NO SUCH BITMAP"), EFileError);
  EXPECT_TRUE(b.GetEmpty());
}

// A bitmap resource comes through the program's resource lookup: a DIB of
// two pixels, red then blue, by the name and type asked for.
TEST(BitmapResources, ABitmapComesThroughTheProgramsResourceLookup) {
  SetResourceLookup([](const std::string& Name, const std::string& Type, const void*& Data, std::size_t& Size) {
    static const std::uint8_t dib[48] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // header: 2 x 1, 24 bits
                                         0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                                         0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0};
    if (Name != "TWO PIXELS" || Type != "BITMAP") return;
    Data = dib;
    Size = sizeof dib;
  });
  TBitmap b;
  b.LoadFromResourceName(nullptr, "TWO PIXELS");
  EXPECT_EQ(b.GetWidth(), 2);
  EXPECT_EQ(b.GetHeight(), 1);
  const TRaster r = b.ToRaster();
  EXPECT_EQ(RasterPixelColor(r, 0, 0), 0x0000FFu);  // COLORREF red
  EXPECT_EQ(RasterPixelColor(r, 1, 0), 0xFF0000u);  // COLORREF blue
  TBitmap other;
  EXPECT_THROW(other.LoadFromResourceName(nullptr, "OTHER"), EFileError);
  SetResourceLookup(nullptr);
}
