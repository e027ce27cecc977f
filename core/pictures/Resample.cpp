/*
 * Resizes 24-bit pictures with a cubic filter and optionally sharpens the result. MakeContributors
 * lists, for one axis, which source pixels make up each destination pixel and with what weight.
 * ResampleTo applies such lists first along the rows into an intermediate picture, then down its
 * columns into dest, which the caller must have sized; CreateResampled does that sizing.
 * SharpenRaster works in place on the finished picture.
 */
#include "core/pictures/Resample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

struct TContributor {
  std::int32_t Pixel;
  float Weight;
};

// For each destination index, the source indices and weights that make it.
std::vector<std::vector<TContributor>> MakeContributors(std::int32_t destSize, std::int32_t sourceSize) {
  // A one-pixel source scales by the destination size; a one-pixel
  // destination by 1 / source size (the end-to-end scale would be 0).
  const float scale = sourceSize == 1 || destSize == 1
                          ? static_cast<float>(destSize) / static_cast<float>(sourceSize)
                          : static_cast<float>(destSize - 1) / static_cast<float>(sourceSize - 1);
  // Both ends line up: 5 pixels to 9 gives scale 8 / 4 = 2, so destination 8 falls on source 4,
  // the last one.
  std::vector<std::vector<TContributor>> lists(static_cast<size_t>(destSize));
  // Keeps indices inside the source: before the start they are mirrored (-2 becomes 2), past the
  // end they become the last pixel. A pixel may thus be listed twice, and its weights add up.
  auto add = [&](std::vector<TContributor>& list, std::int64_t j, float weight) {
    if (weight == 0.0f) return;
    const std::int64_t mirrored = j < 0 ? -j : j;
    list.push_back({static_cast<std::int32_t>(std::min<std::int64_t>(mirrored, sourceSize - 1)), weight});
  };
  if (scale >= 1.0f) {
    for (std::int32_t i = 0; i < destSize; ++i) {
      auto& list = lists[static_cast<size_t>(i)];
      list.reserve(5);
      const float center = static_cast<float>(i) / scale;
      // The filter is zero from distance 2 on. With scale 2, destination 3 has centre 1.5 and
      // tries -1 to 4, but only 0 to 3 get a weight.
      const auto left = static_cast<std::int64_t>(std::floor(center - 2.0f));
      const auto right = static_cast<std::int64_t>(std::ceil(center + 2.0f));
      for (std::int64_t j = left; j <= right; ++j) add(list, j, MitchellFilter(center - static_cast<float>(j)));
    }
  } else {
    // When shrinking, the filter is stretched so that every source pixel counts. At 9 pixels to 5
    // the scale is 0.5, so it reaches 4 pixels each way, and dividing the weights by fscale = 2
    // keeps their sum near 1.
    const float width = 2.0f / scale;
    const float fscale = 1.0f / scale;
    for (std::int32_t i = 0; i < destSize; ++i) {
      auto& list = lists[static_cast<size_t>(i)];
      list.reserve(static_cast<size_t>(width * 2.0f + 1.0f));
      const float center = static_cast<float>(i) / scale;
      const auto left = static_cast<std::int64_t>(std::floor(center - width));
      const auto right = static_cast<std::int64_t>(std::ceil(center + width));
      for (std::int64_t j = left; j <= right; ++j) {
        const float x = (center - static_cast<float>(j)) / fscale;
        add(list, j, MitchellFilter(x) / fscale);
      }
    }
  }
  return lists;
}

// A single-precision sum as a byte: clamped, otherwise rounded half to even.
std::uint8_t ToByte(float v) {
  // The filter has negative weights, so sums can leave 0..255 at sharp edges.
  if (v > 255.0f) return 255;
  if (v < 0.0f) return 0;
  return static_cast<std::uint8_t>(std::nearbyint(v));
}

}  // namespace

void SharpenRaster(TRaster& dest) {
  if (dest.BitsPerPixel != 24) throw std::invalid_argument("SharpenRaster needs a 24-bit picture");
  const std::int32_t w = dest.Width, h = dest.Height;
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* p = dest.Row(y);
    // Nearly white pixels become pure white before the copy is taken, so the sharpening below
    // already works with them.
    for (std::int32_t x = 0; x < w; ++x, p += 3)
      if (p[0] > 250 && p[1] > 250 && p[2] > 250) p[0] = p[1] = p[2] = 255;
  }
  // Sharpening reads from this copy, because dest is overwritten on the way and changed neighbours
  // would spoil later sums. Its rows have no padding, unlike those of dest.
  std::vector<std::uint8_t> copy(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (std::int32_t y = 0; y < h; ++y)
    std::copy(dest.Row(y), dest.Row(y) + 3 * static_cast<size_t>(w), copy.begin() + 3 * static_cast<std::ptrdiff_t>(y) * w);
  // The weights add up to 16, so after the division flat areas stay as they are. A centre of 100
  // among neighbours of 90 gives (2800 - 1080) / 16 = 107.
  static const int kernel[3][3] = {{-1, -2, -1}, {-2, 28, -2}, {-1, -2, -1}};
  const size_t stride = 3 * static_cast<size_t>(w);
  // A pixel on the edge: its missing neighbours count as itself.
  auto edgePixel = [&](std::int32_t x, std::int32_t y, std::uint8_t* out) {
    for (int c = 0; c < 3; ++c) {
      const int centre = copy[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x) + static_cast<size_t>(c)];
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const std::int32_t nx = x + dx, ny = y + dy;
          const int v = nx < 0 || ny < 0 || nx >= w || ny >= h
                            ? centre
                            : copy[static_cast<size_t>(ny) * stride + 3 * static_cast<size_t>(nx) + static_cast<size_t>(c)];
          sum += kernel[dy + 1][dx + 1] * v;
        }
      out[c] = static_cast<std::uint8_t>(std::clamp(sum / 16, 0, 255));
    }
  };
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* out = dest.Row(y);
    // The fast loop below needs neighbours on all sides, so the first and last rows and very
    // narrow pictures go pixel by pixel.
    if (y == 0 || y == h - 1 || w < 3) {
      for (std::int32_t x = 0; x < w; ++x) edgePixel(x, y, out + 3 * x);
      continue;
    }
    edgePixel(0, y, out);
    const std::uint8_t* above = copy.data() + static_cast<size_t>(y - 1) * stride;
    const std::uint8_t* here = above + stride;
    const std::uint8_t* below = here + stride;
    // Runs over bytes, not pixels: 3 bytes away is the same channel of the next pixel. At width 4
    // it covers bytes 3 to 8, the two inner pixels.
    for (size_t i = 3; i + 3 < stride; ++i) {
      const int sum = 28 * here[i] - 2 * (here[i - 3] + here[i + 3] + above[i] + below[i]) -
                      (above[i - 3] + above[i + 3] + below[i - 3] + below[i + 3]);
      out[i] = static_cast<std::uint8_t>(std::clamp(sum / 16, 0, 255));
    }
    edgePixel(w - 1, y, out + 3 * static_cast<size_t>(w - 1));
  }
}

// Even in value and made of two cubic pieces that meet at distance 1. It gives 8/9 at 0, 1/18 at
// 1, dips below zero between 1 and 2 and ends at 0, so weights at whole distances add up to 1.
float MitchellFilter(float value) {
  const float t = value < 0.0f ? -value : value;
  const float t2 = t * t;
  const float sixth = static_cast<float>(1.0 / 6.0);
  if (t < 1.0f) {
    const float t3 = t * t2;
    float v = 7.0f * t3;
    v = v - 12.0f * t2;
    v = v + static_cast<float>(6.0 - 2.0 / 3.0);
    return v * sixth;
  }
  if (t < 2.0f) {
    const float t3 = t * t2;
    float v = static_cast<float>(-7.0 / 3.0) * t3;
    v = v + 12.0f * t2;
    v = v - 20.0f * t;
    v = v + static_cast<float>(32.0 / 3.0);
    return v * sixth;
  }
  return 0.0f;
}

void ResampleTo(const TRaster& source, TRaster& dest, bool sharpen) {
  if (source.BitsPerPixel != 24 || dest.BitsPerPixel != 24)
    throw std::invalid_argument("ResampleTo needs 24-bit pictures");
  const std::int32_t sw = source.Width, sh = source.Height, dw = dest.Width, dh = dest.Height;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;

  TRaster work;
  // As wide as dest and as high as source. Its size check can throw EAbort before dest is touched.
  work.Reset(dw, sh, 24, DefaultMaxRasterBytes);
  {
    const auto columns = MakeContributors(dw, sw);
    for (std::int32_t k = 0; k < sh; ++k) {
      const std::uint8_t* in = source.Row(k);
      std::uint8_t* out = work.Row(k);
      for (std::int32_t i = 0; i < dw; ++i) {
        float b = 0.0f, g = 0.0f, r = 0.0f;
        for (const TContributor& c : columns[static_cast<size_t>(i)]) {
          const std::uint8_t* p = in + 3 * static_cast<size_t>(c.Pixel);
          b = b + c.Weight * static_cast<float>(p[0]);
          g = g + c.Weight * static_cast<float>(p[1]);
          r = r + c.Weight * static_cast<float>(p[2]);
        }
        out[3 * i] = ToByte(b);
        out[3 * i + 1] = ToByte(g);
        out[3 * i + 2] = ToByte(r);
      }
    }
  }
  // These lists index rows of work, which has the source's height.
  const auto rows = MakeContributors(dh, sh);
  for (std::int32_t k = 0; k < dw; ++k)
    for (std::int32_t i = 0; i < dh; ++i) {
      float b = 0.0f, g = 0.0f, r = 0.0f;
      for (const TContributor& c : rows[static_cast<size_t>(i)]) {
        const std::uint8_t* p = work.Row(c.Pixel) + 3 * static_cast<size_t>(k);
        b = b + c.Weight * static_cast<float>(p[0]);
        g = g + c.Weight * static_cast<float>(p[1]);
        r = r + c.Weight * static_cast<float>(p[2]);
      }
      std::uint8_t* out = dest.Row(i) + 3 * static_cast<size_t>(k);
      out[0] = ToByte(b);
      out[1] = ToByte(g);
      out[2] = ToByte(r);
    }
  if (sharpen) SharpenRaster(dest);
}

TRaster CreateResampled(const TRaster& source, std::int32_t width, std::int32_t height, bool sharpen,
                        std::int64_t maxBytes) {
  // An equal size gives a plain copy: no filtering, no sharpening and no check for 24 bits.
  if (width == source.Width && height == source.Height) return source;
  TRaster dest;
  dest.Reset(width, height, 24, maxBytes);
  ResampleTo(source, dest, sharpen);
  return dest;
}
