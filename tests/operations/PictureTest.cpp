// Picture files as picture objects: the decoder by signature, else by
// extension, else each in turn; conversions to PNG; messages; the scale to
// the room.
#include <gtest/gtest.h>

#include <fstream>

#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "core/pictures/Bmp.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Raster.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "operations/Pictures.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCodecPictureFormats();
    previous = SetMessageBoxHost(&host);
  }
  void TearDown() override { SetMessageBoxHost(previous); }
  // The messages shown; any kind but an error box is a fault.
  std::vector<std::string> shown() const {
    std::vector<std::string> r;
    for (const auto& a : host.Asked) r.push_back(a.Kind == mkError ? a.Text : "not an error box: " + a.Text);
    return r;
  }
  testsupport::TRecordingHost host;
  TMessageBoxHost* previous = nullptr;
};

TRaster raster(std::int32_t w, std::int32_t h) {
  TRaster r;
  r.Reset(w, h, 24, DefaultMaxRasterBytes);
  for (std::size_t i = 0; i < r.Pixels.size(); ++i) r.Pixels[i] = static_cast<std::uint8_t>(i * 7);
  return r;
}

std::string writeFile(const std::string& name, const std::string& bytes) {
  const auto path = testsupport::TempDir("pictures") / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// An uncompressed 24-bit Targa file: a format with no signature of its own.
std::string targa(std::uint8_t w, std::uint8_t h) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = static_cast<char>(w);
  bytes[14] = static_cast<char>(h);
  bytes[16] = 24;
  for (int i = 0; i < w * h * 3; ++i) bytes.push_back(static_cast<char>(i * 5));
  return bytes;
}

}  // namespace

TEST_F(PictureTest, TheSignatureDecidesBeforeTheExtension) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::uint8_t ImageKind;  // 255: no picture
  };
  const TCase cases[] = {
      {"photo.png", EncodeJpeg(raster(8, 6)), ikJpeg},       // a JPEG named .png
      {"image.bin", WritePng(raster(8, 6)), ikPng},          // a PNG with another extension
      {"drawing.bmp", WriteBmp(raster(8, 6)), ikPng},        // converted to PNG
      {"nothing.xyz", std::string(64, 'x'), 255},            // neither: every decoder refuses it
      {"scan.dat", targa(8, 6), ikPng},                      // neither: the decoders are tried in turn
      {"scan.png", targa(8, 6), ikPng},                      // not the PNG its name says
      {"broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'), 255},
  };
  for (const TCase& c : cases) {
    TDoc doc(true);
    host.Asked.clear();
    const std::string file = writeFile(c.Name, c.Bytes);
    TDocObject* picture = LoadPictureFile(doc, file, pkDetect, 0);
    if (c.ImageKind == 255) {
      EXPECT_EQ(picture, nullptr) << c.Name;
      EXPECT_EQ(shown(), std::vector<std::string>{"Error opening picture \"" + file + "\"."}) << c.Name;
      continue;
    }
    ASSERT_NE(picture, nullptr) << c.Name;
    EXPECT_EQ(picture->Image->ImageKind, c.ImageKind) << c.Name;
    EXPECT_EQ(picture->Params->Width, 8 * 15) << c.Name;
    EXPECT_EQ(picture->Params->Height, 6 * 15) << c.Name;
    EXPECT_TRUE(shown().empty()) << c.Name;
  }
}

// A converted picture is kept as a palette PNG when its colours fit one.
TEST_F(PictureTest, AConvertedPictureOfFewColoursIsAPalettePng) {
  struct TCase {
    const char* Name;
    TRaster Raster;
    std::uint8_t ColourType;  // of the stored PNG: 3 palette, 2 RGB
  };
  TRaster twoColours = raster(16, 16);
  for (std::size_t i = 0; i < twoColours.Pixels.size(); ++i) twoColours.Pixels[i] = (i / 3) % 2 ? 0xFF : 0x00;
  TRaster manyColours = raster(40, 40);
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 40; ++x) {
      std::uint8_t* p = manyColours.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 6);
      p[1] = static_cast<std::uint8_t>(y * 6);
      p[2] = 128;
    }
  const TCase cases[] = {
      {"two colours", twoColours, 3},
      {"many colours", manyColours, 2},
  };
  for (const TCase& c : cases) {
    TDoc doc(true);
    const std::string file = writeFile("colours.bmp", WriteBmp(c.Raster));
    TDocObject* picture = LoadPictureFile(doc, file, pkDetect, 0);
    ASSERT_NE(picture, nullptr) << c.Name;
    const std::vector<std::uint8_t>& png = picture->Image->Data;
    ASSERT_GT(png.size(), 25u) << c.Name;
    EXPECT_EQ(png[25], c.ColourType) << c.Name;
  }
}

TEST_F(PictureTest, AMissingFileIsReportedUnlessQuiet) {
  TDoc doc(true);
  EXPECT_EQ(LoadPictureFile(doc, "/nonexistent/p.png", pkDetect, lpQuiet), nullptr);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(LoadPictureFile(doc, "/nonexistent/p.png", pkDetect, 0), nullptr);
  EXPECT_EQ(shown(), std::vector<std::string>{"Cannot open file \"/nonexistent/p.png\"."});
}

TEST_F(PictureTest, ALargePictureIsScaledDownUniformly) {
  TDoc doc(true);
  auto picture = std::make_unique<TDocPicture>(&doc);
  struct TCase {
    std::int32_t Width, Height, Room, Scale;
  };
  for (const TCase& c : {TCase{1000, 500, 5000, 100}, TCase{20000, 1000, 10000, 50}, TCase{1000, 40000, 10000, 25}}) {
    picture->Params->Width = c.Width;
    picture->Params->Height = c.Height;
    ScalePictureToFit(*picture, c.Room, c.Room);
    EXPECT_EQ(picture->Params->ScaleX, c.Scale);
    EXPECT_EQ(picture->Params->ScaleY, c.Scale);
  }
}
