/*
 * Runs the picture classes end to end: fixture files enter through the registry or a stream, and
 * the resulting pixels are compared with golden PPM files, with the raster they were made from, or
 * with a copy that was saved and read back. RasterBytes makes pictures of different pixel formats
 * comparable, while Rgb24, Saved and LoadInto build test rasters and move pictures through memory.
 * The tests that load by file extension register the codec formats first; two of them do so, so
 * registering again in the same run has to work.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/graphics/JPEGImage.h"
#include "core/graphics/Picture.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "codecs/images/Tiff.h"
#include "formats/resources/ResourceData.h"
#include "tests/codecs/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
// Flattens a raster to three bytes a pixel, row by row without padding, so a 4-bit palette picture
// and a 24-bit one compare equal when their colours do. The size is not part of the string: 2 x 3
// and 3 x 2 pixels of one colour both give the same 18 bytes.
std::string RasterBytes(const TRaster& r) {
  std::string s;
  for (std::int32_t y = 0; y < r.Height; ++y)
    for (std::int32_t x = 0; x < r.Width; ++x) {
      int c[3];
      imagetest::PixelAt(r, x, y, c);
      s += static_cast<char>(c[0]);
      s += static_cast<char>(c[1]);
      s += static_cast<char>(c[2]);
    }
  return s;
}
}  // namespace

TEST(PictureClasses, FilesLoadThroughTheRegistryByExtension) {
  RegisterCodecPictureFormats();
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats";
  struct Case {
    const char* file;
    const char* className;
  };
  const Case cases[] = {
      {"png/rgb8.png", "TPNGImage"},     {"png/pal4.png", "TPNGImage"},   {"tiff/rgb-lzw.tif", "TTiffImage"},
      {"pcx/rgb24.pcx", "TPCXImage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TPicture picture;
    picture.LoadFromFile((dir / c.file).string());
    ASSERT_NE(picture.Graphic(), nullptr);
    // The registry has only the extension to go by in the caller's view, so the class name shows
    // which registration answered.
    EXPECT_STREQ(picture.Graphic()->ClassType()->ClassName, c.className);
    auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(bitmap, nullptr);
    // The golden's name replaces the last extension: "png/rgb8.png" is cut to "png/rgb8" and
    // becomes "png/rgb8.golden.ppm".
    const std::string golden = testsupport::ReadFile(dir / (std::string(c.file).substr(0, std::string(c.file).rfind('.')) + ".golden.ppm"));
    const imagetest::Ppm ppm = imagetest::ReadPpm(golden);
    const TRaster r = bitmap->ToRaster();
    EXPECT_EQ(r.Width, ppm.width);
    EXPECT_EQ(r.Height, ppm.height);
    EXPECT_LE(imagetest::MaxDifference(r, ppm), 1);
  }
}

TEST(PictureClasses, SavingConvertsAndReadsBack) {
  // A 4-bit palette picture stays a palette PNG; TIFF is always 24-bit.
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats";
  TPNGImage png;
  std::istringstream in(testsupport::ReadFile(dir / "png/pal4.png"));
  png.LoadFromStream(in);
  // Taken before any saving, as the reference for both the PNG and the TIFF round trip below.
  const std::string before = RasterBytes(png.ToRaster());
  std::ostringstream out;
  png.SaveToStream(out);
  TRaster back;
  // Each out.str() is a temporary that lives until the end of the whole call, so the pointer holds
  // while ReadPng runs; it must not be kept beyond this statement.
  ReadPng(reinterpret_cast<const std::uint8_t*>(out.str().data()), out.str().size(), back);
  EXPECT_EQ(back.BitsPerPixel, 4);
  EXPECT_EQ(RasterBytes(back), before);

  TTiffImage tiff;
  std::istringstream tin(out.str());  // a PNG is not a TIFF: the picture stays as it was
  EXPECT_THROW(tiff.LoadFromStream(tin), EAbort);
  EXPECT_TRUE(tiff.GetEmpty());
  tiff.AssignRaster(back);
  std::ostringstream tout;
  tiff.SaveToStream(tout);
  TRaster fromTiff;
  ASSERT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(tout.str().data()), tout.str().size(), fromTiff));
  EXPECT_EQ(fromTiff.BitsPerPixel, 24);
  EXPECT_EQ(RasterBytes(fromTiff), before);
  EXPECT_EQ(tiff.ReadPixelFormat(), pf24bit);  // the conversion stays
}

TEST(PictureClasses, MissingPictureResourcesFail) {
  TPNGImage png;
  TJPEGImage jpeg;
  EXPECT_THROW(LoadPngResource("NO SUCH PICTURE", png), EFileError);
  EXPECT_THROW(LoadJpegResource("NO SUCH PICTURE", jpeg), EFileError);
}

namespace {

// A 24-bit raster of Width x Height whose pixels come from Colour(x, y) (DIB order).
template <typename F>
TRaster Rgb24(int width, int height, F colour) {
  TRaster r;
  r.Reset(width, height, 24, 1 << 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      std::uint8_t* p = r.Row(y) + 3 * x;
      // The lowest byte goes first, giving blue, green, red: 0xFF0000 is stored as 00 00 FF and
      // reads back as red.
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  return r;
}

// The graphic's own class picks the file format, so the same helper yields a PNG, a GIF or, for
// the read-only formats, a BMP.
std::string Saved(TGraphic& graphic) {
  std::ostringstream out;
  graphic.SaveToStream(out);
  return out.str();
}

template <typename T>
void LoadInto(T& graphic, const std::string& data) {
  std::istringstream in(data);
  graphic.LoadFromStream(in);
}

}  // namespace

TEST(GifPicture, LoadsThroughTheRegistryAndShowsItsFirstFrame) {
  RegisterCodecPictureFormats();
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats/gif";
  TPicture picture;
  picture.LoadFromFile((dir / "anim.gif").string());
  // The cast gives null if the registry chose another class, and the assertion then stops the test
  // before the pointer is used.
  auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->FrameCount(), 2);
  EXPECT_EQ(gif->CurrentFrame(), 0);
  EXPECT_FALSE(gif->GetEmpty());
  const imagetest::Ppm first = imagetest::ReadPpm(testsupport::ReadFile(dir / "anim.golden.ppm"));
  EXPECT_EQ(gif->GetWidth(), first.width);
  EXPECT_EQ(gif->GetHeight(), first.height);
  EXPECT_EQ(imagetest::MaxDifference(gif->GetCurrentBitmap()->ToRaster(), first), 0);
  gif->SetCurrentFrame(1);
  const imagetest::Ppm second = imagetest::ReadPpm(testsupport::ReadFile(dir / "anim-1.golden.ppm"));
  EXPECT_EQ(imagetest::MaxDifference(gif->GetCurrentBitmap()->ToRaster(), second), 0);

  // The streamed form: a 32-bit length, then the file.
  const std::string file = testsupport::ReadFile(dir / "rgb.gif");
  std::string data(4, '\0');
  // The length is written low byte first: 300 (0x12C) becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<char>((file.size() >> (8 * i)) & 0xFF);
  std::istringstream in(data + file);
  TGIFImage streamed;
  streamed.ReadData(in);
  const imagetest::Ppm golden = imagetest::ReadPpm(testsupport::ReadFile(dir / "rgb.golden.ppm"));
  EXPECT_EQ(imagetest::MaxDifference(streamed.GetCurrentBitmap()->ToRaster(), golden), 0);

  // A file that is no GIF leaves the picture as it was.
  std::istringstream png(testsupport::ReadFile(testsupport::SourceDir() / "tests/fixtures/formats/png/rgb8.png"));
  EXPECT_THROW(streamed.LoadFromStream(png), EAbort);
  // The one frame is the one ReadData loaded above.
  EXPECT_EQ(streamed.FrameCount(), 1);
}

TEST(GifPicture, AssignedToAndFromTheOtherPictureClasses) {
  // Columns 0, 3 and 6 are red, 1, 4 and 7 green, 2, 5 and 8 blue. Three colours fit a GIF's
  // colour table exactly, which is why the round trips below can demand identical pixels.
  const TRaster stripes = Rgb24(9, 5, [](int x, int) { return x % 3 == 0 ? 0xFF0000u : x % 3 == 1 ? 0x00FF00u : 0x0000FFu; });
  TPNGImage png;
  png.AssignRaster(stripes);

  // A bitmap becomes the only frame; saved and read back it has the same pixels.
  TGIFImage gif;
  gif.Assign(&png);
  EXPECT_EQ(gif.FrameCount(), 1);
  EXPECT_EQ(gif.GetWidth(), 9);
  TGIFImage back;
  LoadInto(back, Saved(gif));
  EXPECT_EQ(RasterBytes(back.GetCurrentBitmap()->ToRaster()), RasterBytes(stripes));

  // Other pictures take the current frame's bitmap.
  TTiffImage tiff;
  tiff.Assign(&back);
  EXPECT_EQ(RasterBytes(tiff.ToRaster()), RasterBytes(stripes));
  TJPEGImage jpeg;
  jpeg.Assign(&back);
  // JPEG is lossy, so sharp stripes would not come back exactly; only the size is compared.
  EXPECT_EQ(jpeg.GetWidth(), 9);
  EXPECT_EQ(jpeg.GetHeight(), 5);

  // A GIF picture copies every frame and the current index.
  gif.AddFrame(&tiff);
  gif.SetCurrentFrame(1);
  TGIFImage copy;
  copy.Assign(&gif);
  EXPECT_EQ(copy.FrameCount(), 2);
  EXPECT_EQ(copy.CurrentFrame(), 1);
  TPNGImage fromCopy;
  fromCopy.Assign(&copy);  // the GIF assigns its current frame
  EXPECT_EQ(RasterBytes(fromCopy.ToRaster()), RasterBytes(stripes));

  // Between the bitmap classes the image itself is shared.
  TPCXImage pcx;
  LoadInto(pcx, testsupport::ReadFile(testsupport::SourceDir() / "tests/fixtures/formats/pcx/rgb24.pcx"));
  TPNGImage fromPcx;
  fromPcx.Assign(&pcx);
  EXPECT_EQ(RasterBytes(fromPcx.ToRaster()), RasterBytes(pcx.ToRaster()));

  // Nil and empty pictures empty the GIF.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.GetEmpty());
  EXPECT_EQ(copy.GetWidth(), 0);
  TPNGImage empty;
  // Adding an empty picture adds no frame: the call returns 0 and the GIF stays empty.
  EXPECT_EQ(copy.AddFrame(&empty), 0);
  EXPECT_TRUE(copy.GetEmpty());
  TPNGImage target;
  // An empty GIF has no current frame to hand over, yet assigning it must work and leave the
  // target empty.
  target.Assign(&copy);
  EXPECT_TRUE(target.GetEmpty());
}

TEST(GifPicture, TransparentBitmapsCountWhiteInTheirColourTable) {
  // Three colours, none of them white: a table of 4 entries; transparent, white
  // makes a fourth colour, still 4; with a fifth colour the table doubles.
  const TRaster three = Rgb24(6, 2, [](int x, int) { return x < 2 ? 0x102030u : x < 4 ? 0x405060u : 0x708090u; });
  // Columns are paired by x / 2 + 1, giving 0x101010, 0x202020, 0x303030 and 0x404040.
  const TRaster four = Rgb24(8, 2, [](int x, int) { return 0x101010u * static_cast<std::uint32_t>(x / 2 + 1); });
  struct Case {
    const TRaster* raster;
    bool transparent;
    std::int32_t tableSize;
  };
  // GIF colour tables hold a power of two entries: 3 colours take 4, 3 and white take 4, 4 take 4,
  // and 4 and white make 5, which needs 8.
  for (const Case& c : {Case{&three, false, 4}, Case{&three, true, 4}, Case{&four, false, 4}, Case{&four, true, 8}}) {
    TBitmap bitmap;
    bitmap.AssignRaster(*c.raster);
    bitmap.SetTransparent(c.transparent);
    TGIFImage gif;
    gif.Assign(&bitmap);
    const std::string file = Saved(gif);
    EXPECT_EQ(gif.File().GlobalColorTable.Count, c.tableSize) << c.transparent;
  }
}

TEST(PictureClasses, ReadOnlyFormatsAreSavedAsBmp) {
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats";
  TPCXImage pcx;
  LoadInto(pcx, testsupport::ReadFile(dir / "pcx/rgb24.pcx"));
  TTargaImage tga;
  LoadInto(tga, testsupport::ReadFile(dir / "tga/rgb24-rle.tga"));
  // The casts give both elements one type, which the braced list needs for the loop to deduce it.
  for (TBitmap* picture : {static_cast<TBitmap*>(&pcx), static_cast<TBitmap*>(&tga)}) {
    const std::string file = Saved(*picture);
    // A BMP starts with a 14-byte file header and a 40-byte info header, so more than 54 bytes
    // means that something follows the headers.
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    TBitmap bmp;
    LoadInto(bmp, file);
    EXPECT_EQ(RasterBytes(bmp.ToRaster()), RasterBytes(picture->ToRaster()));
  }
}
