/*
 * Counts and reduces a raster's colours, and also lightens and rotates rasters. ReduceBitmapColors
 * looks for a lossless palette of at most 256 colours. ReduceBitmapToColors forces a given palette
 * size: small sizes first try the most frequent exact colours, otherwise TColorQuantizer builds an
 * octree palette, TColorLookup matches colours to it and TDitherer walks the pixels. Two colour
 * layouts meet here: scanned pixels have red in the high byte (Dib), palettes have it in the low
 * byte, and SwapRedBlue passes between them.
 */
#include "codecs/images/Quantizer.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

// When set, ReduceBitmapColors pads 3 to 16 colours up to 17, which forces an 8-bit result.
bool ForceEightBitPalette = false;

namespace {

constexpr std::int64_t kNoCap = std::numeric_limits<std::int64_t>::max();

std::uint32_t Dib(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}
std::uint32_t PackRgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}
int RedOf(std::uint32_t tcolor) { return static_cast<int>(tcolor & 0xFF); }
int GreenOf(std::uint32_t tcolor) { return static_cast<int>((tcolor >> 8) & 0xFF); }
int BlueOf(std::uint32_t tcolor) { return static_cast<int>((tcolor >> 16) & 0xFF); }

std::uint32_t IndexAt(const TRaster& r, std::int32_t x, std::int32_t y) {
  const std::uint8_t* row = r.Row(y);
  switch (r.BitsPerPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default: return row[x];
  }
}

void SetIndex(TRaster& r, std::int32_t x, std::int32_t y, std::uint32_t index) {
  std::uint8_t* row = r.Row(y);
  switch (r.BitsPerPixel) {
    case 1: {
      const int shift = 7 - (x & 7);
      row[x >> 3] = static_cast<std::uint8_t>((row[x >> 3] & ~(1 << shift)) | ((index & 1) << shift));
      break;
    }
    case 4: {
      const int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(15 << shift)) | ((index & 15) << shift));
      break;
    }
    default:
      row[x] = static_cast<std::uint8_t>(index);
  }
}

}  // namespace

std::uint32_t PixelColor(const TRaster& r, std::int32_t x, std::int32_t y) {
  return SwapRedBlue(RasterPixelColor(r, x, y));
}

void CountBitmapColors(const TRaster& bitmap, std::vector<std::uint32_t>& list, const TTransparency& transparency) {
  list.clear();
  const TRaster converted = bitmap.BitsPerPixel == 24 ? TRaster() : ConvertRasterTo24(bitmap, kNoCap);
  const TRaster& b = bitmap.BitsPerPixel == 24 ? bitmap : converted;
  std::uint32_t last = 0xFFFFFFFF;
  for (std::int32_t y = b.Height - 1; y >= 0; --y) {
    const std::uint8_t* row = b.Row(y);
    for (std::int32_t x = b.Width - 1; x >= 0; --x) {
      const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
      const std::uint32_t c = Dib(p[2], p[1], p[0]);
      if (c == last) continue;
      last = c;
      if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    }
    // Tested after whole rows, so the list can end up well beyond 257 entries. It is sure to be
    // complete only while it holds 256 or fewer.
    if (list.size() > 256) break;
  }
  // White needs an entry because ReduceBitmapColors paints transparent pixels white; it can push
  // 256 colours to 257 and so rule out a palette.
  if (transparency.Transparent && std::find(list.begin(), list.end(), 0xFFFFFFu) == list.end()) list.push_back(0xFFFFFF);
}

void ReduceBitmapColors(TRaster& bitmap, const TTransparency& transparency) {
  TRaster b = ConvertRasterTo24(bitmap, kNoCap);
  std::vector<std::uint32_t> colours;
  CountBitmapColors(b, colours, transparency);
  if (colours.size() > 256) {
    bitmap = std::move(b);
    return;
  }
  // Pads with the lowest unused colour values until there are 17, one more than 4 bits can index.
  // Must come before the sort.
  if (ForceEightBitPalette && colours.size() >= 3 && colours.size() <= 16)
    for (std::uint32_t v = 0; colours.size() < 17; ++v)
      if (std::find(colours.begin(), colours.end(), v) == colours.end()) colours.push_back(v);
  std::sort(colours.begin(), colours.end());
  const std::int32_t bits = colours.size() <= 2 ? 1 : colours.size() <= 16 ? 4 : 8;
  TRaster out;
  out.Reset(b.Width, b.Height, bits, kNoCap);
  out.Palette.assign(static_cast<size_t>(1) << bits, 0);
  for (size_t i = 0; i < colours.size(); ++i) out.Palette[i] = SwapRedBlue(colours[i]);
  // TransparentColor has red in the low byte and is swapped to compare with Dib values.
  const std::uint32_t transparent = SwapRedBlue(transparency.TransparentColor) & 0xFFFFFF;
  for (std::int32_t y = 0; y < b.Height; ++y) {
    const std::uint8_t* row = b.Row(y);
    for (std::int32_t x = 0; x < b.Width; ++x) {
      const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
      std::uint32_t c = Dib(p[2], p[1], p[0]);
      if (transparency.Transparent && c == transparent) c = 0xFFFFFF;
      // The hit is exact: with at most 256 colours the count covered all rows, and white was added
      // if transparent pixels need it. The position in the sorted list is the palette index.
      const auto it = std::lower_bound(colours.begin(), colours.end(), c);
      SetIndex(out, x, y, static_cast<std::uint32_t>(it - colours.begin()));
    }
  }
  bitmap = std::move(out);
}

// n selects 2^(n + 1) palette entries: 2 for n = 0, 16 for n = 3, 256 for n = 7. Up to n = 3 the
// exact colours are counted first, and the octree takes over if one blue list grows past 256. The
// caller's bitmap stays converted to 24 bits.
TRaster ReduceBitmapToColors(TRaster& bitmap, std::int32_t n, const TProgressProc& progress) {
  if (n < 0 || n > 7) throw EAbort();
  if (bitmap.BitsPerPixel != 24) bitmap = ConvertRasterTo24(bitmap, kNoCap);
  const TRaster& src = bitmap;
  const std::int32_t k = 1 << (n + 1);
  TRaster out;
  out.Reset(src.Width, src.Height, 8, kNoCap);
  auto report = [&](std::int32_t rows) {
    if (progress) progress(rows);
  };

  bool octree = n >= 4;
  if (!octree) {
    // Exact colours in 256 lists keyed by blue, each sorted by colour.
    struct TCounted {
      std::uint32_t colour;
      std::uint32_t count;
    };
    std::vector<std::vector<TCounted>> lists(256);
    for (std::int32_t y = src.Height - 1; y >= 0 && !octree; --y) {
      const std::uint8_t* row = src.Row(y);
      for (std::int32_t x = src.Width - 1; x >= 0; --x) {
        const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
        const std::uint32_t c = Dib(p[2], p[1], p[0]);
        auto& list = lists[p[0]];
        auto it = std::lower_bound(list.begin(), list.end(), c,
                                   [](const TCounted& e, std::uint32_t v) { return e.colour < v; });
        if (it != list.end() && it->colour == c) {
          ++it->count;
        } else {
          list.insert(it, {c, 0});
          if (list.size() > 256) {
            octree = true;
            break;
          }
        }
      }
      report(src.Height - y);
    }
    if (!octree) {
      std::vector<TCounted> joined;
      for (const auto& list : lists) joined.insert(joined.end(), list.begin(), list.end());
      // Stable, so equally frequent colours stay ordered by blue, then by value, and the cut at k
      // is predictable.
      std::stable_sort(joined.begin(), joined.end(), [](const TCounted& a, const TCounted& b) { return a.count > b.count; });
      std::vector<std::uint32_t> palette;  // TColor
      if (n == 0) {
        palette = {0x000000, 0xFFFFFF};
      } else {
        for (size_t i = 0; i < joined.size() && i < static_cast<size_t>(k); ++i) palette.push_back(SwapRedBlue(joined[i].colour));
      }
      // Entries past the picture's colours are black and never chosen.
      out.Palette.assign(static_cast<size_t>(k), 0);
      std::copy(palette.begin(), palette.end(), out.Palette.begin());
      for (std::int32_t y = 0; y < src.Height; ++y) {
        const std::uint8_t* row = src.Row(y);
        std::uint8_t* dst = out.Row(y);
        for (std::int32_t x = 0; x < src.Width; ++x) {
          const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
          int best = 0, bestDistance = std::numeric_limits<int>::max();
          for (size_t i = 0; i < palette.size(); ++i) {
            const std::uint32_t e = palette[i];
            const int d = std::abs(p[2] - RedOf(e)) + std::abs(p[1] - GreenOf(e)) + std::abs(p[0] - BlueOf(e));
            if (d <= bestDistance) {  // the later entry wins a tie
              bestDistance = d;
              best = static_cast<int>(i);
            }
          }
          dst[x] = static_cast<std::uint8_t>(best);
        }
        // Progress runs on from the counting pass, so this route ends at twice the height, the
        // octree route at the height.
        report(src.Height + y + 1);
      }
      return out;
    }
  }

  std::vector<std::uint32_t> palette;
  if (n == 0) {
    palette = {0x000000, 0xFFFFFF};
  } else {
    TColorQuantizer quantizer(k);
    for (std::int32_t y = src.Height - 1; y >= 0; --y) {
      const std::uint8_t* row = src.Row(y);
      for (std::int32_t x = 0; x < src.Width; ++x) {
        const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
        quantizer.AddColor(p[2], p[1], p[0]);
      }
    }
    palette = quantizer.GetPalette();
  }
  out.Palette.assign(static_cast<size_t>(k), 0);
  std::copy(palette.begin(), palette.end(), out.Palette.begin());
  TColorLookup lookup(palette);
  TDitherer ditherer(src.Width, n < 5, lookup);
  for (std::int32_t y = 0; y < src.Height; ++y) {
    const std::uint8_t* row = src.Row(y);
    std::uint8_t* dst = out.Row(y);
    // The ditherer sets the column, running right on one row and left on the next; the loop ends
    // when it steps off either edge. Column must be read before Pixel, which moves it.
    while (ditherer.Column() >= 0 && ditherer.Column() < src.Width) {
      const std::int32_t x = ditherer.Column();
      const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
      dst[x] = static_cast<std::uint8_t>(ditherer.Pixel(p[2], p[1], p[0]));
    }
    ditherer.NextRow();
    report(y + 1);
  }
  return out;
}

void LightenBitmap(TRaster& bitmap, std::int32_t level) {
  const int saved = LightenLevel;
  LightenLevel = level;
  TRaster b = ConvertRasterTo24(bitmap, kNoCap);
  std::uint8_t table[256];
  // Moves each channel level tenths of the way to 255: 55 at level 5 becomes 55 + 5 * 200 / 10 =
  // 155. The clamp covers levels outside 0 to 10.
  for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(std::clamp(v + level * (255 - v) / 10, 0, 255));
  for (std::int32_t y = 0; y < b.Height; ++y) {
    std::uint8_t* row = b.Row(y);
    for (std::int32_t i = 0; i < b.Width * 3; ++i) row[i] = table[row[i]];
  }
  bitmap = std::move(b);
  LightenLevel = saved;
}

// Pixel (x, y) goes to (y, w - 1 - x), a quarter turn anticlockwise: the top right corner lands at
// the top left. Palette pictures move indices and keep their palette.
void RotateBitmapLeft(TRaster& bitmap) {
  TRaster out;
  out.Reset(bitmap.Height, bitmap.Width, bitmap.BitsPerPixel, kNoCap);
  out.Palette = bitmap.Palette;
  const std::int32_t w = bitmap.Width;
  for (std::int32_t y = 0; y < bitmap.Height; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      if (bitmap.BitsPerPixel == 24) {
        const std::uint8_t* s = bitmap.Row(y) + 3 * static_cast<size_t>(x);
        std::uint8_t* d = out.Row(w - 1 - x) + 3 * static_cast<size_t>(y);
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      } else {
        SetIndex(out, y, w - 1 - x, IndexAt(bitmap, x, y));
      }
    }
  bitmap = std::move(out);
}

TOctreeNode::TOctreeNode(std::int32_t level, TOctreeNode** lists, std::int32_t& leafCount) {
  if (level == 8) {
    Leaf = true;
    ++leafCount;
  } else {
    NextReducible = lists[level];
    lists[level] = this;
  }
}

TColorQuantizer::TColorQuantizer(std::int32_t maxColors) : maxColors_(maxColors) {}
TColorQuantizer::~TColorQuantizer() = default;

// Descends by one bit of each channel per level, highest bit first, with red worth 4, green 2 and
// blue 1: (255, 0, 128) takes child 5, then child 4. The walk stops at the first leaf, which may
// be a merged node above level 8.
void TColorQuantizer::AddColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (!root_) root_ = std::make_unique<TOctreeNode>(0, reducible_, leafCount_);
  TOctreeNode* node = root_.get();
  for (int level = 0; !node->Leaf; ++level) {
    const int shift = 7 - level;
    const int child = ((r >> shift) & 1) * 4 + ((g >> shift) & 1) * 2 + ((b >> shift) & 1);
    if (!node->Children[child]) node->Children[child] = std::make_unique<TOctreeNode>(level + 1, reducible_, leafCount_);
    node = node->Children[child].get();
  }
  ++node->PixelCount;
  node->RedSum += r;
  node->GreenSum += g;
  node->BlueSum += b;
  while (leafCount_ > maxColors_) Reduce();
}

void TColorQuantizer::Reduce() {
  // The deepest level with an entry is used, so the children of the chosen node are all leaves and
  // their sums are complete. Within a level the newest node goes first.
  int level = 7;
  while (level > 0 && !reducible_[level]) --level;
  TOctreeNode* node = reducible_[level];
  if (!node) return;
  reducible_[level] = node->NextReducible;
  node->NextReducible = nullptr;
  int children = 0;
  for (auto& child : node->Children) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    child.reset();
    ++children;
  }
  node->Leaf = true;
  // The children vanish and the node becomes a leaf itself: 3 children lower the count by 2, a
  // single child by 0, which is why AddColor loops.
  leafCount_ -= children - 1;
}

// Visits the leaves depth first and adds the average colour of each, rounded down. Child 7 is
// pushed first so that child 0 comes off the stack first. An empty tree gives an empty palette.
std::vector<std::uint32_t> TColorQuantizer::GetPalette() const {
  std::vector<std::uint32_t> palette;
  std::vector<const TOctreeNode*> stack;
  if (root_) stack.push_back(root_.get());
  while (!stack.empty()) {
    const TOctreeNode* node = stack.back();
    stack.pop_back();
    if (node->Leaf) {
      if (node->PixelCount == 0) {
        palette.push_back(0);
      } else {
        const std::uint64_t n = node->PixelCount;
        palette.push_back(PackRgb(static_cast<int>(node->RedSum / n), static_cast<int>(node->GreenSum / n),
                                 static_cast<int>(node->BlueSum / n)));
      }
      continue;
    }
    for (int i = 7; i >= 0; --i)
      if (node->Children[i]) stack.push_back(node->Children[i].get());
  }
  return palette;
}

// The cache has one cell for each 5-bit red, green and blue, 32 * 32 * 32 in all, with -1 for
// cells not resolved yet. Palette entries claim their own cells up front, and the first one keeps
// a shared cell.
TColorLookup::TColorLookup(const std::vector<std::uint32_t>& palette) : palette_(palette), cache_(32768, -1) {
  for (size_t i = 0; i < palette.size(); ++i) {
    const std::uint32_t e = palette[i];
    const int cell = BlueOf(e) / 8 * 1024 + GreenOf(e) / 8 * 32 + RedOf(e) / 8;
    if (cache_[static_cast<size_t>(cell)] < 0) cache_[static_cast<size_t>(cell)] = static_cast<std::int16_t>(i);
  }
}

// The nearest entry is searched once per cell and then serves all colours of that cell, so results
// can depend on the order of calls. The earlier entry wins a tie. Channels must lie within 0 to
// 255 to stay inside the cache.
std::int32_t TColorLookup::Lookup(int r, int g, int b, int& outR, int& outG, int& outB) {
  const size_t cell = static_cast<size_t>(b / 8 * 1024 + g / 8 * 32 + r / 8);
  std::int32_t index = cache_[cell];
  if (index < 0) {
    int bestDistance = std::numeric_limits<int>::max();
    index = 0;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const std::uint32_t e = palette_[i];
      const int d = std::abs(r - RedOf(e)) + std::abs(g - GreenOf(e)) + std::abs(b - BlueOf(e));
      if (d < bestDistance) {
        bestDistance = d;
        index = static_cast<std::int32_t>(i);
      }
    }
    cache_[cell] = static_cast<std::int16_t>(index);
  }
  const std::uint32_t e = static_cast<size_t>(index) < palette_.size() ? palette_[static_cast<size_t>(index)] : 0;
  outR = RedOf(e);
  outG = GreenOf(e);
  outB = BlueOf(e);
  return index;
}

// Each error row has two spare columns at both ends, so Pixel can spread errors two columns out
// without testing for the edges.
TDitherer::TDitherer(std::int32_t width, bool noDither, TColorLookup& lookup)
    : width_(width), lookup_(lookup), noDither_(noDither) {
  if (!noDither_)
    for (auto& channel : errors_)
      for (auto& row : channel) row.assign(static_cast<size_t>(width) + 4, 0);
}

std::int32_t TDitherer::Pixel(int red, int green, int blue) {
  int outR, outG, outB;
  if (noDither_) {
    const std::int32_t index = lookup_.Lookup(red, green, blue, outR, outG, outB);
    column_ += direction_;
    return index;
  }
  const size_t c = static_cast<size_t>(column_ + 2);
  // Errors are kept in 32nds, matching the weights below, which add up to 32; adding 16 rounds. An
  // error of 8 puts 40 on the next pixel, which raises it by (40 + 16) / 32 = 1.
  int value[3] = {red, green, blue};
  for (int ch = 0; ch < 3; ++ch)
    value[ch] = std::clamp(value[ch] + (errors_[ch][0][c] + 16) / 32, 0, 255);
  const std::int32_t index = lookup_.Lookup(value[0], value[1], value[2], outR, outG, outB);
  const int chosen[3] = {outR, outG, outB};
  // The weights mirror with the direction, so the 5 and 3 on the current row land on pixels still
  // to come.
  const std::ptrdiff_t d = direction_;
  for (int ch = 0; ch < 3; ++ch) {
    const std::int32_t e = value[ch] - chosen[ch];
    auto& cur = errors_[ch][0];
    auto& next = errors_[ch][1];
    auto& after = errors_[ch][2];
    const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(c);
    cur[static_cast<size_t>(i + d)] += 5 * e;
    cur[static_cast<size_t>(i + 2 * d)] += 3 * e;
    next[static_cast<size_t>(i - 2 * d)] += 2 * e;
    next[static_cast<size_t>(i - d)] += 4 * e;
    next[static_cast<size_t>(i)] += 5 * e;
    next[static_cast<size_t>(i + d)] += 4 * e;
    next[static_cast<size_t>(i + 2 * d)] += 2 * e;
    after[static_cast<size_t>(i - d)] += 2 * e;
    after[static_cast<size_t>(i)] += 3 * e;
    after[static_cast<size_t>(i + d)] += 2 * e;
  }
  column_ += direction_;
  return index;
}

// Moves the error rows up by one and clears the one that becomes the furthest. The direction then
// turns, and the next row starts at the edge where this one ended. Must follow each finished row,
// since Pixel does not wrap by itself.
void TDitherer::NextRow() {
  if (!noDither_)
    for (auto& channel : errors_) {
      std::swap(channel[0], channel[1]);
      std::swap(channel[1], channel[2]);
      std::fill(channel[2].begin(), channel[2].end(), 0);
    }
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}
