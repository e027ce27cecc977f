#pragma once
// Colour counting and reduction for rasters: compact palette pictures for the
// PNG and GIF writers, an octree quantiser with serpentine error diffusion,
// a quarter turn and lightening.
//
// A colour value (TColor) is 0x00BBGGRR; a colour "in DIB order" is
// red << 16 | green << 8 | blue, a 24-bit pixel's three bytes read as a
// little-endian number.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/graphics/Palettes.h"  // SwapRedBlue, LightenColor, LightenLevel
#include "core/pictures/Raster.h"

// Makes 8-bit palette pictures of 3 to 16 colours instead of 4-bit ones (the
// e-book writer sets it around its calls).
extern bool ForceEightBitPalette;

// Called with the number of rows done, for the status-bar progress.
using TProgressProc = std::function<void(std::int32_t)>;

// A raster's transparent colour, where the picture has one.
struct TTransparency {
  bool Transparent = false;
  std::uint32_t TransparentColor = 0;  // TColor
};

// The colour of pixel (X, Y) of any raster, in DIB order.
std::uint32_t PixelColor(const TRaster& Raster, std::int32_t X, std::int32_t Y);

// Every distinct colour of the picture (DIB order), and white for a transparent
// picture. Stops after the row in which the 257th colour appeared.
void CountBitmapColors(const TRaster& Bitmap, std::vector<std::uint32_t>& List, const TTransparency& Transparency = {});
// Rewrites the raster as a 1-, 4- or 8-bit palette picture of exactly its
// colours (sorted by DIB-order value) when it has at most 256; otherwise it
// becomes 24-bit. Transparent pixels become white.
void ReduceBitmapColors(TRaster& Bitmap, const TTransparency& Transparency = {});
// A new 8-bit raster with a palette of 2^(N + 1) entries (N = 0-7); the source
// itself is converted to 24 bits.
TRaster ReduceBitmapToColors(TRaster& Bitmap, std::int32_t N, const TProgressProc& Progress = nullptr);

// The raster becomes 24-bit and every channel is lightened with Level.
void LightenBitmap(TRaster& Bitmap, std::int32_t Level);
// A quarter turn counter-clockwise: the pixel at column x of row y goes to
// column y of row (width - 1 - x).
void RotateBitmapLeft(TRaster& Bitmap);

// The octree of the quantiser.
class TOctreeNode {
 public:
  TOctreeNode(std::int32_t Level, TOctreeNode** Lists, std::int32_t& LeafCount);
  bool Leaf = false;
  std::uint32_t PixelCount = 0;
  std::uint64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* NextReducible = nullptr;
  std::unique_ptr<TOctreeNode> Children[8];
};

class TColorQuantizer {
 public:
  explicit TColorQuantizer(std::int32_t MaxColors);
  ~TColorQuantizer();
  void AddColor(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
  // The leaves' colours as TColor values, depth first in child order.
  std::vector<std::uint32_t> GetPalette() const;
  std::int32_t LeafCount() const { return leafCount_; }

 private:
  void Reduce();
  std::unique_ptr<TOctreeNode> root_;
  std::int32_t leafCount_ = 0;
  TOctreeNode* reducible_[8] = {};
  std::int32_t maxColors_;
};

// Nearest palette entry by the sum of absolute channel differences, cached per
// cell of 5 bits a channel.
class TColorLookup {
 public:
  explicit TColorLookup(const std::vector<std::uint32_t>& Palette);
  // Returns the index and stores the entry's channels.
  std::int32_t Lookup(int Red, int Green, int Blue, int& OutRed, int& OutGreen, int& OutBlue);

 private:
  std::vector<std::uint32_t> palette_;
  std::vector<std::int16_t> cache_;
};

// Serpentine error diffusion over three rows.
class TDitherer {
 public:
  TDitherer(std::int32_t Width, bool NoDither, TColorLookup& Lookup);
  // The palette index for the pixel at Column(); advances the column.
  std::int32_t Pixel(int Red, int Green, int Blue);
  void NextRow();
  std::int32_t Column() const { return column_; }
  std::int32_t Direction() const { return direction_; }

 private:
  std::int32_t width_;
  TColorLookup& lookup_;
  bool noDither_;
  std::int32_t direction_ = 1;
  std::int32_t column_ = 0;
  // [channel][row: current, next, after next][column + 2]
  std::vector<std::int32_t> errors_[3][3];
};
