/*
 * Checks that picture files reach the right class through their extension, that saved pictures
 * read back with the same colours, and that a missing resource raises an error. Loaded files are
 * compared with golden PPM pictures stored beside them. The saving test is a chain: a palette PNG
 * is loaded, saved and read back as a raster, and that raster then goes through a TIFF, so a
 * failure early on also spoils the later checks.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/graphics/JPEGImage.h"
#include "core/graphics/Picture.h"
#include "formats/images/PictureClasses.h"
#include "formats/images/Png.h"
#include "formats/images/Tiff.h"
#include "formats/resources/ResourceData.h"
#include "tests/formats/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
// Writes three colour bytes per pixel, row by row, so that a 4-bit palette raster and a 24-bit one
// give equal strings when their colours agree. The size is not part of the string.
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
  // The formats have to be registered first, since LoadFromFile picks the class by the file's
  // extension.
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
    EXPECT_STREQ(picture.Graphic()->ClassType()->ClassName, c.className);
    auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(bitmap, nullptr);
    // The extension is swapped for the golden one: "png/rgb8.png" is compared with
    // "png/rgb8.golden.ppm".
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
  const std::string before = RasterBytes(png.ToRaster());
  std::ostringstream out;
  png.SaveToStream(out);
  TRaster back;
  // The saved bytes are read with the plain reader, which shows the bit depth that was really
  // stored.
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
