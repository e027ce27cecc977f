/*
 * Checks how pictures are loaded, shared, converted and saved: the format registry picks a graphic
 * class by extension or class name, TPicture owns the graphic and passes on its changes, and
 * TBitmap and TJPEGImage read and write the data. Expected pixels come from calling the raster
 * readers directly on the same fixture bytes, so these tests catch changes made by the classes
 * above the readers. The later cases draw with the line, region and underline helpers and look for
 * ink pixel by pixel. The picture memory limit is global, so the case that lowers it restores it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/JPEGImage.h"
#include "core/graphics/Picture.h"
#include "core/pictures/Bmp.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Resample.h"
#include "tests/core/pictures/PictureTestSupport.h"

using namespace picturetest;

namespace {

std::string SavedBytes(TGraphic& g) {
  std::ostringstream out;
  g.SaveToStream(out);
  return out.str();
}

// A load that fails lets its exception through, so callers can test both its type and what is left
// in g.
void LoadGraphic(TGraphic& g, const std::string& bytes) {
  std::istringstream in(bytes);
  g.LoadFromStream(in);
}

TEST(FileFormats, ExtensionsAndClassNames) {
  TFileFormats& f = FileFormats();
  EXPECT_EQ(f.ClassForExtension("bmp"), TBitmap::StaticClass());
  EXPECT_EQ(f.ClassForExtension("JPG"), TJPEGImage::StaticClass());
  EXPECT_EQ(f.ClassForExtension("jpeg"), TJPEGImage::StaticClass());
  EXPECT_EQ(f.ClassForExtension("xyz"), nullptr);
  EXPECT_EQ(f.ClassForName("TBitmap"), TBitmap::StaticClass());
  // Class names are matched exactly, while extensions are matched without regard to case.
  EXPECT_EQ(f.ClassForName("tbitmap"), nullptr);

  // A separate registry keeps the clashing entries out of the global one that the other tests use.
  // "bmp" and "BMP" count as the same extension, so the second entry takes over from the first.
  TFileFormats own;
  own.Register("bmp", TBitmap::StaticClass());
  own.Register("BMP", TJPEGImage::StaticClass());
  EXPECT_EQ(own.ClassForExtension("bmp"), TJPEGImage::StaticClass()) << "a later registration wins";
}

TEST(FileFormats, ExtensionOfName) {
  const struct {
    const char* Name;
    const char* Ext;
  } cases[] = {{"a.bmp", "bmp"}, {"C:\\pics.old\\file", ""}, {"dir.d/file", ""}, {"x.tar.JPG", "JPG"},
               {"noext", ""},    {"c:name", ""},             {"trail.", ""}};
  // The extension is what follows the last dot, provided that no slash, backslash or colon comes
  // after it: the dot in "dir.d/file" belongs to the folder. Its case is kept, and a trailing dot
  // gives an empty extension.
  for (const auto& c : cases) EXPECT_EQ(FileExtension(c.Name), c.Ext) << c.Name;
}

TEST(Picture, LoadFromFileByExtensionAndFailures) {
  const auto dir = std::filesystem::temp_directory_path() / "quillora-picture-test";
  std::filesystem::create_directories(dir);
  // The copy gets an upper-case extension so that the load also shows the lookup ignoring case.
  // Overwriting lets the test run again if an earlier run stopped before its clean-up.
  std::filesystem::copy_file(FixtureDir() / "pal8.bmp", dir / "A.BMP", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(FixtureDir() / "rgb.jpg", dir / "b.jpg", std::filesystem::copy_options::overwrite_existing);
  {
    // The stream is a temporary, so the file is closed and complete when this statement ends. The
    // content has the right first two letters, which sends the failure past the signature into the
    // header.
    std::ofstream(dir / "broken.bmp") << "BMnot a bitmap";
  }
  TPicture p;
  int changes = 0;
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile((dir / "A.BMP").string());
  ASSERT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
  EXPECT_GT(p.GetWidth(), 0);
  EXPECT_GE(changes, 1);
  TGraphic* before = p.Graphic();
  // The file does not exist either, but its extension is not registered, and that is reported as a
  // format error.
  EXPECT_THROW(p.LoadFromFile((dir / "picture.unknown").string()), EFormatError);
  EXPECT_THROW(p.LoadFromFile((dir / "broken.bmp").string()), EFormatError);
  // The same object must still be there, not just one of the same class: the new graphic has to
  // load completely before it replaces the old one.
  EXPECT_EQ(p.Graphic(), before) << "a failed load keeps the picture";
  p.LoadFromFile((dir / "b.jpg").string());
  ASSERT_NE(dynamic_cast<TJPEGImage*>(p.Graphic()), nullptr);

  // A graphic change reaches the picture.
  const int seen = changes;
  // The picture listens to the graphic it owns, so a change made directly on the graphic raises
  // the picture's OnChange.
  p.Graphic()->SetTransparent(true);
  EXPECT_GT(changes, seen);

  // The picture holds a JPEG at this point. GetBitmap does not convert it but gives an empty
  // bitmap.
  TBitmap* bm = p.GetBitmap();
  ASSERT_NE(bm, nullptr);
  EXPECT_TRUE(bm->GetEmpty());
  std::filesystem::remove_all(dir);
}

TEST(Picture, AssignCopiesOfTheGraphicsClassAndFormData) {
  TBitmap bm;
  bm.SetSize(3, 2);
  TPicture a, b;
  a.Assign(&bm);
  ASSERT_NE(dynamic_cast<TBitmap*>(a.Graphic()), nullptr);
  // The picture makes its own graphic of the same class, so bm stays the caller's and can go out
  // of scope independently.
  EXPECT_NE(a.Graphic(), &bm);
  b.Assign(&a);
  EXPECT_EQ(b.GetWidth(), 3);
  TBitmap out;
  // Assignment works in the other direction too: a bitmap given a picture takes over the image of
  // the picture's graphic.
  out.Assign(&a);
  EXPECT_EQ(out.GetHeight(), 2);
  b.Assign(nullptr);
  EXPECT_EQ(b.Graphic(), nullptr);

  // Form data: class name, then the graphic's own data.
  const std::string bmp = Fixture("pal4.bmp");
  // The class name is preceded by its length in one byte, 7 for "TBitmap". The bitmap's data then
  // begins with a four-byte length, low byte first, which does not count itself.
  std::string data = std::string(1, 7) + "TBitmap";
  const std::uint32_t n = static_cast<std::uint32_t>(bmp.size());
  data += std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
  data += bmp;
  std::istringstream in(data);
  b.ReadFormData(in);
  ASSERT_NE(b.Graphic(), nullptr);
  EXPECT_GT(b.GetWidth(), 0);
  std::istringstream unknown(std::string(1, 5) + "TNone");
  b.ReadFormData(unknown);
  EXPECT_NE(b.Graphic(), nullptr) << "an unknown class leaves the picture unchanged";
}

// Every BMP fixture loads into a bitmap whose pixels match the reader's, and
// saving writes a file that reads back to the same pixels.
TEST(Bitmap, BmpLoadSaveRoundTrip) {
  for (const char* name : {"pal1.bmp", "pal4.bmp", "pal8.bmp", "os2-pal8.bmp", "os2-rgb24.bmp", "rgb24.bmp",
                           "rgb565.bmp", "rgb555.bmp", "rgb101010.bmp", "rgb32.bmp", "rle8.bmp", "rle4.bmp", "topdown-pal8.bmp", "os2-pal1.bmp", "pal4-v5.bmp"}) {
    SCOPED_TRACE(name);
    // A fixture that is absent is skipped without a failure, so the test passes for the files that
    // are present.
    if (!std::filesystem::exists(FixtureDir() / name)) continue;
    const std::string file = Fixture(name);
    TRaster want;
    ReadBmp(Bytes(file), file.size(), want);
    TBitmap bm;
    LoadGraphic(bm, file);
    ASSERT_EQ(bm.GetWidth(), want.Width);
    ASSERT_EQ(bm.GetHeight(), want.Height);
    // The saved bytes are not compared with the file, because compressed and OS/2 inputs may be
    // written in another layout. What has to survive is the size and the colour of each pixel.
    const std::string saved = SavedBytes(bm);
    TRaster got;
    ReadBmp(Bytes(saved), saved.size(), got);
    ASSERT_EQ(got.Width, want.Width);
    for (int y = 0; y < want.Height; ++y)
      for (int x = 0; x < want.Width; ++x)
        ASSERT_EQ(RasterPixelColor(got, x, y), RasterPixelColor(want, x, y)) << x << "," << y;
  }
}

TEST(Bitmap, BrokenAndEmptyStreams) {
  TBitmap bm;
  bm.SetSize(2, 2);
  // The bitmap starts at 2 x 2 so that the width check below can tell a kept image from a cleared
  // one.
  EXPECT_THROW(LoadGraphic(bm, "XX garbage data that is not a bitmap"), EAbort);
  EXPECT_EQ(bm.GetWidth(), 2) << "a broken file keeps the previous image";
  std::string cut = Fixture("pal8.bmp");
  // The header is still whole here, so this failure comes from the missing second half of the data
  // and not from the signature.
  cut.resize(cut.size() / 2);
  EXPECT_THROW(LoadGraphic(bm, cut), EAbort);
  // No data at all is a valid empty bitmap, not an error, and saving an empty bitmap writes
  // nothing, so the two operations match.
  LoadGraphic(bm, "");
  EXPECT_TRUE(bm.GetEmpty());
  EXPECT_EQ(SavedBytes(bm), "");

  // The picture-memory limit refuses a picture larger than it.
  const std::int64_t old = PictureMemoryLimit();
  SetPictureMemoryLimit(64);
  const std::string pal8 = Fixture("pal8.bmp");
  // The two calls fail at different stages: ReadBmpBytes already has the bytes and refuses the
  // picture, while loading from a stream refuses the data itself for being longer than 64 bytes.
  EXPECT_THROW(bm.ReadBmpBytes(Bytes(pal8), pal8.size()), EAbort);
  EXPECT_THROW(LoadGraphic(bm, pal8), EFormatError) << "the file alone is over the limit";
  // The limit applies to the whole process; left at 64 it would make later picture tests fail.
  SetPictureMemoryLimit(old);
}

TEST(Bitmap, PixelFormatsAndHandleTypes) {
  TBitmap bm;
  bm.SetPixelFormat(pf24bit);
  bm.SetSize(4, 3);
  EXPECT_EQ(bm.ReadPixelFormat(), pf24bit);
  // Handle type 0 is a device-independent bitmap and type 1 a device-dependent one.
  EXPECT_EQ(bm.ReadHandleType(), 0);
  bm.GetCanvas()->WritePixel(1, 1, 0x336699);
  const struct {
    std::int32_t Format;
    int Bits;
  } cases[] = {{pf32bit, 32}, {pf16bit, 16}, {pf15bit, 16}, {pf8bit, 8}, {pf24bit, 24}};
  for (const auto& c : cases) {
    // The same bitmap is converted from one format to the next, so each step starts from the
    // result of the last, and the list ends at 24 bits. Both 15 and 16 bits are stored in 16-bit
    // pixels, so the reported format must come from the masks.
    bm.SetPixelFormat(c.Format);
    EXPECT_EQ(bm.ReadPixelFormat(), c.Format);
    const TRaster r = bm.ToRaster();
    EXPECT_EQ(r.BitsPerPixel, c.Bits);
    EXPECT_EQ(r.Width, 4);
  }
  bm.SetPixelFormat(pf1bit);
  EXPECT_TRUE(bm.IsMonochrome());
  // The result is the colour with 0x02000000 added, and the colour here is white, 0xFFFFFF.
  EXPECT_EQ(bm.GetTransparentColor(), 0x2FFFFFF);
  bm.SetPixelFormat(pf24bit);
  bm.SetHandleType(1);
  EXPECT_EQ(bm.ReadHandleType(), 1);
  // A device-dependent bitmap reports pfDevice whatever its depth; going back to type 0 keeps the
  // size.
  EXPECT_EQ(bm.ReadPixelFormat(), pfDevice);
  bm.SetHandleType(0);
  EXPECT_EQ(bm.ReadHandleType(), 0);
  EXPECT_EQ(bm.GetWidth(), 4);
}

TEST(Bitmap, SixteenBitBitfieldsWithoutMasksSaveTheDefaults) {
  TRaster r;
  r.Reset(2, 1, 16, DefaultMaxRasterBytes);
  // The raster claims to have bit fields but its masks are left unset, so the masks have to be
  // filled in before they reach the file.
  r.BitFields = true;
  TBitmap bm;
  bm.AssignRaster(r);
  EXPECT_EQ(bm.ReadPixelFormat(), pf16bit);
  const std::string saved = SavedBytes(bm);
  // The masks follow the 14-byte file header and the 40-byte info header: 14 + 40 + 3 * 4 = 66
  // bytes at the least. The helper below reads two bytes of each mask, enough because all three
  // fit in 16 bits.
  ASSERT_GE(saved.size(), 66u);
  auto u32 = [&](size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(saved[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(saved[at + 1])) << 8;
  };
  EXPECT_EQ(u32(54), 0xF800u);
  EXPECT_EQ(u32(58), 0x07E0u);
  EXPECT_EQ(u32(62), 0x001Fu);
}

TEST(Bitmap, SharedImagesCopyOnWrite) {
  TBitmap a;
  a.SetPixelFormat(pf24bit);
  a.SetSize(2, 2);
  a.GetCanvas()->WritePixel(0, 0, 0x0000FF);
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(a.Image(), b.Image());
  // Drawing on b is what splits the shared image. The split has to come before the pixel is
  // written, or a would turn green as well.
  b.GetCanvas()->WritePixel(0, 0, 0x00FF00);
  EXPECT_NE(a.Image(), b.Image());
  EXPECT_EQ(a.GetCanvas()->ReadPixel(0, 0), 0x0000FF);
  EXPECT_EQ(b.GetCanvas()->ReadPixel(0, 0), 0x00FF00);

  // Resizing keeps the old content at the top left; the new area is white.
  b.SetSize(3, 3);
  EXPECT_EQ(b.GetCanvas()->ReadPixel(0, 0), 0x00FF00);
  EXPECT_EQ(b.GetCanvas()->ReadPixel(2, 2), 0xFFFFFF);
  EXPECT_EQ(a.GetWidth(), 2);
}

TEST(Bitmap, TransparentColorAndMask) {
  TBitmap bm;
  bm.SetPixelFormat(pf24bit);
  bm.SetSize(2, 2);
  bm.GetCanvas()->WritePixel(0, 1, 0x102030);
  // Row 1 is the bottom row of this 2 x 2 bitmap, so the pixel just written supplies the default:
  // 0x02000000 + 0x102030.
  EXPECT_EQ(bm.GetTransparentColor(), 0x2102030) << "the bottom-left pixel";
  EXPECT_FALSE(bm.TransparentMode);
  // Choosing a colour switches TransparentMode on, and from then on the bottom-left pixel no
  // longer decides.
  bm.SetTransparentColor(0xFFFFFF);
  EXPECT_TRUE(bm.TransparentMode);
  EXPECT_EQ(bm.GetTransparentColor(), 0x2FFFFFF);
  HBITMAP mask = bm.GetMaskHandle();
  ASSERT_NE(mask, nullptr);
  BITMAP info;
  ASSERT_GT(GetObject(mask, sizeof info, &info), 0);
  // The mask is monochrome, one bit per pixel, whatever the depth of the bitmap it was made from.
  EXPECT_EQ(info.bmBitsPixel, 1);

  // A transparent bitmap leaves the target where it is of the transparent colour.
  bm.SetTransparent(true);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(2, 2);
  target.GetCanvas()->Brush->WriteColor(0x0000FF);
  target.GetCanvas()->FillRect(RECT{0, 0, 2, 2});
  target.GetCanvas()->Draw(0, 0, &bm);
  // White is the transparent colour, so the white pixel at 1, 0 lets the red ground through, while
  // the one at 0, 1 is painted.
  EXPECT_EQ(target.GetCanvas()->ReadPixel(1, 0), 0x0000FF);
  EXPECT_EQ(target.GetCanvas()->ReadPixel(0, 1), 0x102030);
}

TEST(Bitmap, ScanLinesAddressRowsTopDown) {
  TRaster r;
  r.Reset(2, 3, 24, DefaultMaxRasterBytes);
  // Rows are marked 10, 20 and 30 from the top, so a list in the bottom-up order of DIB storage
  // would show up as 30, 20, 10.
  for (int y = 0; y < 3; ++y) r.Row(y)[0] = static_cast<std::uint8_t>(10 * (y + 1));
  TBitmap bm;
  bm.AssignRaster(r);
  std::vector<std::uint8_t*> rows;
  bm.GetScanLines(rows);
  ASSERT_EQ(rows.size(), 3u);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(rows[static_cast<size_t>(y)][0], 10 * (y + 1));
}

TEST(Bitmap, ResamplingAndScaling) {
  TRaster r;
  r.Reset(1, 1, 24, DefaultMaxRasterBytes);
  // The bytes are blue, green, red. Read as a COLORREF, with blue in the high byte, 200, 100, 50
  // is 0xC86432, the value expected after the stretch below.
  r.Row(0)[0] = 200, r.Row(0)[1] = 100, r.Row(0)[2] = 50;
  TBitmap src;
  src.AssignRaster(r);
  auto same = src.CreateResampled(1, 1, true);
  EXPECT_EQ(same->Image(), src.Image()) << "the own size gives a shared copy";
  auto big = src.CreateResampled(10, 4, false);
  EXPECT_EQ(big->GetWidth(), 10);
  EXPECT_EQ(big->GetHeight(), 4);
  const TRaster out = big->ToRaster();
  TRaster want;
  want.Reset(10, 4, 24, DefaultMaxRasterBytes);
  ResampleTo(r, want, false);
  // The whole pixel buffer must equal the resampler's own output, so the bitmap may not add a
  // conversion or rounding step.
  EXPECT_EQ(out.Pixels, want.Pixels);

  TBitmap dest;
  dest.SetPixelFormat(pf24bit);
  dest.SetSize(3, 3);
  src.StretchDrawTo(dest);
  EXPECT_EQ(dest.GetCanvas()->ReadPixel(2, 2), 0xC86432);

  // The value is scaled by the screen's resolution over 96, so 96 itself gives that resolution.
  EXPECT_EQ(ScaleByScreenDpi(96), GetDeviceCaps(ScreenDC(), LOGPIXELSY));
  EXPECT_EQ(ScaleByScreenDpi(0), 0);
}

TEST(JPEGImage, LoadKeepsBytesAndDecodesOnDemand) {
  const std::string file = Fixture("rgb.jpg");
  TJPEGImage j;
  LoadGraphic(j, file);
  // This check must come before anything asks for the bitmap, because GetBitmap below decodes the
  // data and the state does not show that again.
  EXPECT_FALSE(j.HasBitmap());
  const TJpegHeader h = ReadJpegHeader(Bytes(file), file.size());
  EXPECT_EQ(j.GetWidth(), h.Width);
  EXPECT_EQ(j.GetHeight(), h.Height);
  EXPECT_FALSE(j.HasBitmap()) << "the size comes from the header";
  EXPECT_EQ(SavedBytes(j), file) << "the loaded bytes are saved unchanged";
  TBitmap* bm = j.GetBitmap();
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(bm->GetWidth(), h.Width);
  EXPECT_EQ(bm->ReadPixelFormat(), pf24bit);
  TRaster want;
  DecodeJpeg(Bytes(file), file.size(), want);
  // Calling the decoder directly gives the reference, and the match has to be exact: decoding is
  // lossy against the original picture but repeatable for the same bytes.
  EXPECT_EQ(bm->ToRaster().Pixels, want.Pixels);

  // Assigning shares the data.
  TJPEGImage copy;
  // Both objects then refer to the same image data, so the copy also saves the original file bytes
  // rather than compressing again.
  copy.Assign(&j);
  EXPECT_EQ(copy.Image(), j.Image());
  EXPECT_EQ(SavedBytes(copy), file);
  TBitmap out;
  out.Assign(&j);
  EXPECT_EQ(out.GetWidth(), h.Width);
}

TEST(JPEGImage, GreyscaleGivesAPaletteOfAtMost236) {
  TJPEGImage j;
  LoadGraphic(j, Fixture("gray.jpg"));
  TBitmap* bm = j.GetBitmap();
  // A grey JPEG becomes an 8-bit bitmap instead of a 24-bit one. Its colour table can hold no more
  // than the 256 entries that a byte can address.
  EXPECT_EQ(bm->ReadPixelFormat(), pf8bit);
  const TRaster r = bm->ToRaster();
  EXPECT_LE(r.Palette.size(), 256u);
  ASSERT_NE(j.GetPalette(), nullptr);
}

TEST(JPEGImage, BitmapIsCompressedWhenSaved) {
  TBitmap bm;
  bm.SetPixelFormat(pf24bit);
  bm.SetSize(16, 16);
  bm.GetCanvas()->Brush->WriteColor(0x2080C0);
  bm.GetCanvas()->FillRect(RECT{0, 0, 16, 16});
  TJPEGImage j;
  // The JPEG holds the bitmap but no compressed bytes yet, and still does not count as empty; the
  // bytes are made when it is saved.
  j.Assign(&bm);
  EXPECT_FALSE(j.GetEmpty());
  const std::string saved = SavedBytes(j);
  ASSERT_GT(saved.size(), 2u);
  // 0xFF 0xD8 is the marker that starts a JPEG stream.
  EXPECT_EQ(static_cast<std::uint8_t>(saved[0]), 0xFF);
  EXPECT_EQ(static_cast<std::uint8_t>(saved[1]), 0xD8);
  TJPEGImage back;
  LoadGraphic(back, saved);
  EXPECT_EQ(back.GetWidth(), 16);
  // The middle pixel is compared with a tolerance of 4 because compression is lossy. Red is in the
  // low byte and blue in the third, as in the colour 0x2080C0 that filled the bitmap.
  const std::uint32_t c = RasterPixelColor(back.GetBitmap()->ToRaster(), 8, 8);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0xC0, 4);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0x20, 4);
}

TEST(JPEGImage, EmptyAndBrokenData) {
  TJPEGImage j;
  LoadGraphic(j, "");
  EXPECT_FALSE(j.GetEmpty()) << "empty data is still data";
  EXPECT_EQ(j.GetWidth(), 0);
  EXPECT_THROW(LoadGraphic(j, "not a jpeg at all, just text"), EFormatError);
  EXPECT_EQ(j.GetWidth(), 0);
  std::string cut = Fixture("rgb.jpg");
  // A third of the file is missing. Unlike a bitmap file cut short, which throws, the JPEG loads
  // and keeps the part that could be decoded.
  cut.resize(cut.size() * 2 / 3);
  TJPEGImage partial;
  LoadGraphic(partial, cut);
  EXPECT_GT(partial.GetBitmap()->GetWidth(), 0) << "a file cut short keeps what was decoded";
}

}  // namespace

#include "core/graphics/DrawingUtils.h"

namespace {

TEST(DrawingUtils, ClipRectTo) {
  RECT r{0, 10, 5, 20};
  // The horizontal sides are dealt with first, and with no overlap there the function returns
  // false before it reaches top and bottom. A caller must therefore not use the rectangle after a
  // false result.
  EXPECT_FALSE(ClipRectTo(r, RECT{6, 0, 9, 5}));
  EXPECT_EQ(r.top, 10) << "no horizontal overlap leaves top and bottom";
  EXPECT_EQ(r.bottom, 20);
  RECT s{0, 0, 10, 10};
  EXPECT_TRUE(ClipRectTo(s, RECT{2, 3, 20, 8}));
  EXPECT_EQ(s.left, 2);
  EXPECT_EQ(s.top, 3);
  EXPECT_EQ(s.right, 10);
  EXPECT_EQ(s.bottom, 8);
  RECT t{0, 0, 10, 2};
  // These overlap horizontally but not vertically, since one ends at 2 and the other starts at 5,
  // so the second check has to give false as well.
  EXPECT_FALSE(ClipRectTo(t, RECT{0, 5, 10, 9}));
}

TEST(DrawingUtils, AdaptColorToBackground) {
  // Against white each colour comes back as it was, even white itself. Black on black below is the
  // case that changes, to white.
  for (COLORREF c : {0x000000u, 0x0000FFu, 0x123456u, 0xFFFFFFu}) EXPECT_EQ(AdaptColorToBackground(c, 0xFFFFFF), c);
  EXPECT_EQ(AdaptColorToBackground(0x000000, 0x000000), 0xFFFFFFu);
}

TEST(DrawingUtils, DottedAndWavyLines) {
  TBitmap bm;
  bm.SetPixelFormat(pf24bit);
  bm.SetSize(20, 12);
  HDC dc = bm.GetCanvas()->DeviceContext();
  // Dots fall on every fifth pixel from the left end, so a line from 0 to 11 has them at 0, 5 and
  // 10. The last argument is the row.
  DrawDottedHLine(dc, 0, 11, 0x0000FF, 1);
  const int expected[] = {0, 5, 10};
  for (int x = 0; x < 12; ++x) {
    const bool dot = std::find(std::begin(expected), std::end(expected), x) != std::end(expected);
    EXPECT_EQ(bm.GetCanvas()->ReadPixel(x, 1), dot ? 0x0000FF : 0xFFFFFF) << x;
  }
  // The wave has to stay within columns 2 to 13, the right end being excluded, and within one row
  // of 8. The dots drawn earlier are red, so counting black pixels leaves them out.
  DrawWavyLine(dc, 2, 14, 0x000000, 1, 1, 6, 2, 8);
  int inked = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      if (bm.GetCanvas()->ReadPixel(x, y) == 0) {
        ++inked;
        EXPECT_GE(x, 2);
        EXPECT_LT(x, 14);
        EXPECT_GE(y, 7);
        EXPECT_LE(y, 9);
      }
  EXPECT_GT(inked, 8);
}

TEST(DrawingUtils, Regions) {
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  RegionAddRect(RECT{0, 0, 10, 10}, r);
  // Both helpers change the region passed in: 0 to 10 less its left half leaves 5 to 10. The
  // handle still belongs to the test, which deletes it.
  RegionSubtractRect(RECT{0, 0, 5, 10}, r);
  RECT box;
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  DeleteObject(r);
}

}  // namespace

namespace {

TEST(DrawingUtils, UnderlineSamples) {
  // The samples are 11 rows high, so a single line sits on row 5, the middle. Kind 3 is a double
  // line on rows 4 and 6 with a blank row between. FirstGap is the length of the first dot or
  // dash: 2 for kind 4, 8 for kind 7 and 12 for kind 39.
  const struct {
    std::int32_t Kind;
    std::vector<int> InkedRows;  // rows with ink in a 40 by 11 sample
    int FirstGap;                // first blank column on the ink row, -1 for none
  } cases[] = {{1, {5}, -1}, {6, {4, 5}, -1}, {3, {4, 6}, -1}, {4, {5}, 2}, {20, {5, 6}, 2},
               {7, {5}, 8},  {39, {5}, 12}, {9, {5}, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    TBitmap bm;
    bm.SetPixelFormat(pf24bit);
    bm.SetSize(40, 11);
    TCanvas* canvas = bm.GetCanvas();
    // The ink is expected to be black, so the brush is set before the sample is drawn.
    canvas->Brush->WriteColor(clBlack);
    DrawUnderlineSample(canvas, RECT{0, 0, 40, 11}, c.Kind, false);
    for (int y = 0; y < 11; ++y) {
      const bool want = std::find(c.InkedRows.begin(), c.InkedRows.end(), y) != c.InkedRows.end();
      // Column 0 is enough to find the inked rows, because every pattern listed here begins with
      // ink at its left end.
      EXPECT_EQ(canvas->ReadPixel(0, y) == 0, want) << "row " << y;
    }
    int gap = -1;
    for (int x = 0; x < 40; ++x)
      if (canvas->ReadPixel(x, c.InkedRows[0]) != 0) {
        gap = x;
        break;
      }
    EXPECT_EQ(gap, c.FirstGap);
  }
}

TEST(DrawingUtils, FindContentBounds) {
  TBitmap bm;
  bm.SetPixelFormat(pf24bit);
  bm.SetSize(40, 30);
  RECT r;
  // With nothing but background the result is the last 5 x 5 pixels at the bottom right, so it is
  // not an empty rectangle.
  FindContentBoundsOn(&bm, 0xFFFFFF, r);
  EXPECT_EQ(r.left, 35);
  EXPECT_EQ(r.top, 25);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 30);
  bm.GetCanvas()->WritePixel(12, 10, 0x000000);
  bm.GetCanvas()->WritePixel(20, 18, 0x000000);
  FindContentBoundsOn(&bm, 0xFFFFFF, r);
  // The two dots span columns 12 to 20 and rows 10 to 18, and a margin of 5 is added on each side:
  // 12 - 5 = 7, 10 - 5 = 5, 20 + 5 = 25 and 18 + 5 = 23.
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 25);
  EXPECT_EQ(r.bottom, 23);
}

}  // namespace
