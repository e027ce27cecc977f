// The toolbar image strip: loading, rescaling and looking up command images.
#include "ui/shell/ToolbarImages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "core/Exceptions.h"
#include "core/pictures/Resample.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "formats/resources/ResourceData.h"
#include "ui/framework/controls/ImageList.h"
#include "ui/framework/widgets/Menus.h"

namespace {

// Ids that show another command's image.
constexpr std::array<std::pair<TCommandId, TCommandId>, 40> ImageAliases = {{
    {291, 7410},     {4548, 7410},    {8122, 7410},    {4230, 3640},    {4231, 150200},  {4232, 150230},
    {4233, 150233},  {4234, 100},     {4235, 3630},    {4236, 4540},    {4237, 4531},    {4238, 5051},
    {4239, 5052},    {4242, 15900},   {5315, 4534},    {9001, 9000},    {9002, 9000},    {9301, 9300},
    {9302, 9300},    {150234, 9300},  {9502, 9332},    {9503, 9334},    {9560, 9334},    {9504, 9335},
    {9535, 9335},    {9505, 6582},    {9506, 6583},    {9562, 9330},    {9609, 9310},    {12001, 12000},
    {12002, 12000},  {12441, 12440},  {12442, 12440},  {15641, 15662},  {15642, 15663},  {15825, 9508},
    {90402, 90020},  {90403, 90040},  {150232, 5295},  {150235, 9315},
}};

// What loading leaves behind for drawing. Strip is the source and Bitmap a copy made from it on
// demand; BitmapValid tells whether that copy still matches, so code that replaces Strip must
// clear it.
struct TStripState {
  TRaster Strip;
  TBitmap Bitmap;
  TToolbarBackground Background;
  bool BitmapValid = false;
};

// The state is created at first use and not deleted, so the references handed out by the accessors
// below hold until the process ends.
TStripState& state() {
  static TStripState* s = new TStripState;
  return *s;
}

// 96 pixels per inch is the unscaled size: at 144, 24 becomes 24 * 144 / 96 = 36. The product is
// taken in 64 bits so it cannot overflow, and the division rounds down. ScaleByScreenDpi answers
// while ToolbarScreen has no positive resolution.
std::int32_t dpiScale(std::int32_t Value) {
  const std::int32_t ppi = ToolbarScreen().PixelsPerInch;
  if (ppi > 0) return static_cast<std::int32_t>(static_cast<std::int64_t>(Value) * ppi / 96);
  return ScaleByScreenDpi(Value);
}

// Copies the W x H block at (SX, SY) of Source to (DX, DY) of Dest (24-bit
// rasters), clipped to both.
void copyBlock(const TRaster& Source, std::int32_t SX, std::int32_t SY, TRaster& Dest, std::int32_t DX,
               std::int32_t DY, std::int32_t W, std::int32_t H) {
  // Clip the block to both rasters, then copy whole row spans.
  const std::int32_t x0 = std::max({0, -SX, -DX});
  // x0 and x1 are offsets inside the block, not raster columns. A 24 wide block taken at SX = 90
  // from a source 100 wide gives x1 = 10, so ten columns are copied.
  const std::int32_t x1 = std::min({W, Source.Width - SX, Dest.Width - DX});
  if (x1 <= x0) return;
  for (std::int32_t y = 0; y < H; ++y) {
    // Rows are clipped one at a time, so a block that hangs over the top or bottom still copies
    // the rows that fit.
    if (SY + y < 0 || SY + y >= Source.Height || DY + y < 0 || DY + y >= Dest.Height) continue;
    // The factor 3 is the bytes per pixel; a raster of another depth would be read and written at
    // wrong offsets.
    std::memcpy(Dest.Row(DY + y) + 3 * (DX + x0), Source.Row(SY + y) + 3 * (SX + x0),
                3 * static_cast<std::size_t>(x1 - x0));
  }
}

}  // namespace

// The list is parsed on the first call and kept. If the resource yields no data the list stays
// empty, and every lookup then answers -1.
const std::vector<std::int32_t>& ToolbarImageIds() {
  static const std::vector<std::int32_t> ids = [] {
    std::vector<std::int32_t> list;
    const void* data = nullptr;
    std::size_t size = 0;
    GetResourceData("TOOLBARIMAGECOMMANDS", "TOOLBARIMAGECOMMANDS", data, size);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Each id is four bytes, lowest first: F2 1C 00 00 gives 7410. One to three bytes left over at
    // the end are ignored.
    for (std::size_t i = 0; bytes && i + 4 <= size; i += 4)
      list.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[i]) | bytes[i + 1] << 8 |
                                               bytes[i + 2] << 16 | static_cast<std::uint32_t>(bytes[i + 3]) << 24));
    return list;
  }();
  return ids;
}

// Replaces an alias by the id it borrows from, then finds that id by binary search; its place in
// the list is its cell in the strip.
std::int32_t GetCommandImageIndex(TCommandId Id) {
  for (const auto& [from, to] : ImageAliases)
    if (from == Id) {
      // An alias is followed for one step only, so an entry must name an id that has its own cell.
      Id = to;
      break;
    }
  const std::vector<std::int32_t>& ids = ToolbarImageIds();
  if (ids.size() < 2) return -1;
  // The search leaves out cell 0 and needs the ids after it in ascending order. A found index is
  // therefore at least 1, which is why the drawing methods below treat only positive values as an
  // image.
  const auto it = std::lower_bound(ids.begin() + 1, ids.end(), Id);
  return it != ids.end() && *it == Id ? static_cast<std::int32_t>(it - ids.begin()) : -1;
}

void LoadToolbarImages(bool Compact, std::int32_t ButtonSize) {
  // The metrics come first because the glyph size they hold decides how the strip is cut and
  // scaled below.
  ToolbarMetrics() = ComputeToolbarMetrics(ButtonSize, Compact);
  const std::int32_t g = ToolbarMetrics().Glyph;
  TStripState& s = state();
  const std::int64_t limit = PictureMemoryLimit();

  // Decoded straight into a raster: the picture object's bitmap would only be
  // copied back out again.
  TRaster loaded;
  {
    const void* data = nullptr;
    std::size_t size = 0;
    GetResourceData("TOOLBARIMAGES", "PNG", data, size);
    if (!data) throw EFileError("Resource \"TOOLBARIMAGES\" of type PNG not found.");
    ReadPng(static_cast<const std::uint8_t*>(data), size, loaded, limit);
    // copyBlock and the glyph methods count three bytes per pixel, so any other depth is converted
    // before use.
    if (loaded.BitsPerPixel != 24) loaded = ConvertRasterTo24(loaded, limit);
  }
  const std::int32_t count = loaded.Width / 24;
  // Cells in the resource are 24 pixels wide. When glyphs are that size too, the decoded raster
  // becomes the strip without a copy.
  if (g == 24 || count == 0) {
    s.Strip = std::move(loaded);
  } else {
    const std::int32_t extraSize = dpiScale(24);
    TRaster strip;
    // The height must hold the tallest image: with g = 16 on a 144 dpi screen the extra images are
    // 36 high, so the strip is 36 high although its cells are 16 wide.
    strip.Reset(std::max(1, g * count), std::max({24, g, extraSize}), 24, limit);
    // White shows wherever a cell's image is shorter than the strip.
    std::fill(strip.Pixels.begin(), strip.Pixels.end(), 0xFF);
    TRaster cell, scaled, scaledExtra;
    cell.Reset(24, 24, 24, limit);
    scaled.Reset(g, g, 24, limit);
    scaledExtra.Reset(extraSize, extraSize, 24, limit);
    for (std::int32_t i = 0; i < count; ++i) {
      copyBlock(loaded, i * 24, 0, cell, 0, 0, 24, 24);
      // The extra images are the last 34 cells. With 100 cells, 66 to 99 take the screen size and
      // the others the glyph size.
      const std::int32_t size = i >= count - ExtraToolbarImageCount ? extraSize : g;
      TRaster& out = size == g ? scaled : scaledExtra;
      if (size == 24) out = cell;
      else ResampleTo(cell, out, true);
      // Cells start every g pixels whatever their image size, so index * g finds any of them.
      // Going left to right, the next cell covers what a larger extra image put beyond its own g
      // columns.
      copyBlock(out, 0, 0, strip, i * g, 0, size, size);
    }
    s.Strip = std::move(strip);
  }
  // The next call of ToolbarStripBitmap makes the bitmap again from the new strip.
  s.BitmapValid = false;

  s.Background = ComputeToolbarBackground(CurrentToolbarSettings().BackgroundColor);
  ApplyToolbarColors();

  // Menus draw the same images; their list is cut from the strip when a menu
  // first needs it, which spares start-up and every resize the copy.
  MenuHooks().FillToolbarGlyphs = [g](TImageList& Menus) {
    const TRaster& strip = state().Strip;
    Menus.Clear();
    Menus.SetWidth(g);
    Menus.SetHeight(g);
    if (strip.Width <= 0) return;
    TRaster rows;
    // The strip can be taller than g, so a copy exactly g high is cut to match the list's image
    // height. Image k of the list is then cell k of the strip.
    rows.Reset(strip.Width, g, 24, PictureMemoryLimit());
    copyBlock(strip, 0, 0, rows, 0, 0, strip.Width, g);
    TBitmap menuStrip;
    menuStrip.AssignRaster(rows);
    Menus.Add(&menuStrip, nullptr);
  };
}

const TRaster& ToolbarStrip() { return state().Strip; }

TBitmap& ToolbarStripBitmap() {
  TStripState& s = state();
  // Without a strip the flag stays false and the bitmap is returned as it is, so a later load
  // still fills it.
  if (!s.BitmapValid && s.Strip.Width > 0) {
    s.Bitmap.AssignRaster(s.Strip);
    s.BitmapValid = true;
  }
  return s.Bitmap;
}

const TToolbarBackground& ToolbarBackground() { return state().Background; }

TRaster ScaledCommandGlyph(TCommandId Id, std::int32_t Size) {
  TRaster out;
  out.Reset(std::max(1, Size), std::max(1, Size), 24, PictureMemoryLimit());
  std::fill(out.Pixels.begin(), out.Pixels.end(), 0xFF);
  const std::int32_t index = GetCommandImageIndex(Id);
  const TRaster& strip = ToolbarStrip();
  if (index <= 0 || strip.Width <= 0) return out;
  // The square the image takes in the strip: a cell, or an extra image (24
  // pixels, scaled to the screen unless the cells are 24 already) as far as
  // the next cell leaves it.
  const std::int32_t g = ToolbarMetrics().Glyph;
  const bool extra = Id >= FirstExtraToolbarImage;
  // The last term stops at the strip's right edge. For an extra image with g = 32 at 96 dpi the
  // side is min(32, 24) = 24, which leaves out the white around it.
  const std::int32_t side = std::min({extra && g != 24 ? std::min(g, dpiScale(24)) : g, strip.Height,
                                      strip.Width - index * g});
  if (side <= 0) return out;
  TRaster cell;
  cell.Reset(side, side, 24, PictureMemoryLimit());
  copyBlock(strip, index * g, 0, cell, 0, 0, side, side);
  // An image already of the wanted size is returned unscaled and stays sharp.
  if (side == out.Width) return cell;
  ResampleTo(cell, out, true);
  return out;
}

// Copies the cell pixel for pixel, without the scaling that ScaledCommandGlyph does.
void DrawCommandGlyph(TCommandId Id, TBitmap& Bitmap) {
  const std::int32_t g = ToolbarMetrics().Glyph;
  TRaster out;
  out.Reset(g, g, 32, PictureMemoryLimit());
  // This also sets the fourth byte of each pixel to 255. The copy below writes three bytes per
  // pixel and leaves that one alone.
  std::fill(out.Pixels.begin(), out.Pixels.end(), 0xFF);
  const std::int32_t index = GetCommandImageIndex(Id);
  const TRaster& strip = ToolbarStrip();
  if (index > 0 && strip.Width > 0) {
    for (std::int32_t y = 0; y < g && y < strip.Height; ++y)
      for (std::int32_t x = 0; x < g; ++x) {
        const std::int32_t sx = index * g + x;
        if (sx >= strip.Width) break;
        std::memcpy(out.Row(y) + 4 * x, strip.Row(y) + 3 * sx, 3);
      }
  }
  Bitmap.AssignRaster(out);
}
