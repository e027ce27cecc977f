// Toolbar button shading and the colour bar.
#include "ui/shell/ButtonShading.h"

#include <algorithm>

namespace {

// Works directly on the pixels of a 32-bit surface: one pass recolours a glyph in place, and a
// separate step paints the colour bar and its frame over it. Glyph shading runs in a fixed order
// per pixel, from lightening through tint, greying and hot look to the toolbar mix, and later
// steps reuse values measured earlier. Bar pixels outside the surface are dropped here, so the bar
// may overhang it.
void setPixel(std::uint8_t* Pixels, std::int32_t Width, std::int32_t Height, std::int32_t Stride, std::int32_t X,
              std::int32_t Y, std::int32_t R, std::int32_t G, std::int32_t B) {
  if (X < 0 || Y < 0 || X >= Width || Y >= Height) return;
  std::uint8_t* p = Pixels + static_cast<std::ptrdiff_t>(Y) * Stride + 4 * X;
  p[0] = static_cast<std::uint8_t>(B);
  p[1] = static_cast<std::uint8_t>(G);
  p[2] = static_cast<std::uint8_t>(R);
}

}  // namespace

void ShadeGlyph(std::uint8_t* Pixels, std::int32_t W, std::int32_t H, std::int32_t Stride, const TShadeParams& P) {
  const bool e = P.Enabled;
  // Tenths of the way to white: 0 for an enabled button at brightness 4, up to 7 for a disabled
  // one at 0.
  const std::int32_t d = (e ? 0 : 3) + 4 - std::clamp(P.Brightness, 0, 4);
  const std::int32_t tint[3] = {e ? 200 : 180, e ? 223 : 200, e ? 247 : 222};
  const std::int32_t toolbar[3] = {P.ToolbarR, P.ToolbarG, P.ToolbarB};
  const float t = P.Darkness;
  for (std::int32_t y = 0; y < H; ++y) {
    std::uint8_t* row = Pixels + static_cast<std::ptrdiff_t>(y) * Stride;
    for (std::int32_t x = 0; x < W; ++x) {
      std::uint8_t* px = row + 4 * x;
      std::int32_t c[3] = {px[2], px[1], px[0]};
      // The pattern of the down, mixed or selected look.
      bool pattern = false;
      const bool nearEdge = x < P.Hatch || y < P.Hatch || x >= W - P.Hatch || y >= H - P.Hatch;
      // Away from the edge a selected document button falls through to the State patterns.
      if (P.DocSelected && nearEdge) {
        pattern = x == 1 || y == 1 || x == W - 2 || y == H - 2 || (x + y) % 6 < 3;
      } else if (P.State == 1) {
        pattern = true;
      } else if (P.State == 2) {
        pattern = (x + y) % 4 < 2;
      }
      std::int32_t boost = 0;
      if (P.Dark) {
        // Taken from the colours before lightening, so darker pixels get the larger lift: enabled
        // black at brightness 4 gives 191 * 10 / 6 = 318, capped only when it is added at the end.
        boost = ((765 - c[0] - c[1] - c[2]) / ((e ? 0 : 8) + 4)) * 10 / (d + 6) + 48 * (pattern ? 1 : 0);
        if (P.DocModified) boost /= 2;
      }
      for (int k = 0; k < 3; ++k) c[k] = c[k] + d * (255 - c[k]) / 10;
      if (pattern)
        for (int k = 0; k < 3; ++k) c[k] = std::max(0, tint[k] - 2 * (255 - c[k]) / 3);
      // The toolbar's share grows with the pixel's lightness, so white areas take on the toolbar
      // colour while black strokes keep theirs. It is fixed before greying and the hot look, which
      // therefore do not alter the mix.
      const float s = static_cast<float>(c[0] + c[1] + c[2]) / 765.0f * t;
      if (!e) {
        std::int32_t v = (c[0] + c[1] + c[2]) / 3;
        // At Darkness 0 the divisor is 3, so a grey of 90 becomes 90 + 55 = 145.
        v = v + static_cast<std::int32_t>(static_cast<float>(255 - v) / (3.0f - s));
        c[0] = c[1] = c[2] = v;
      }
      if (!P.Flat && e && P.HotLook)
        for (int k = 0; k < 3; ++k)
          c[k] = P.Captured ? std::max(0, c[k] - (255 - c[k]) / 2) : std::min(255, c[k] * 10 / 9);
      for (int k = 0; k < 3; ++k)
        c[k] = static_cast<std::int32_t>(s * static_cast<float>(toolbar[k]) + (1.0f - s) * static_cast<float>(c[k]));
      if (P.Dark)
        for (int k = 0; k < 3; ++k) c[k] = std::min(255, c[k] + boost);
      px[2] = static_cast<std::uint8_t>(std::clamp(c[0], 0, 255));
      px[1] = static_cast<std::uint8_t>(std::clamp(c[1], 0, 255));
      px[0] = static_cast<std::uint8_t>(std::clamp(c[2], 0, 255));
    }
  }
}

TColorBarRect ColorBarRect(std::int32_t ButtonWidth, std::int32_t GlyphWidth, std::int32_t G) {
  // Centres the glyph in the button. For a button of 22 and glyphs of 16 the offset is 3, and the
  // bar spans 4 to 18 across and 15 to 18 down.
  const std::int32_t o = (ButtonWidth - GlyphWidth) / 2;
  auto mulDiv = [](std::int32_t a, std::int32_t b, std::int32_t c) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b + c / 2) / c);
  };
  return {2 * G / 24 + o, 18 * G / 24 + o, mulDiv(22, G, 24) + o, mulDiv(22, G, 24) + o};
}

void PaintColorBar(std::uint8_t* Pixels, std::int32_t W, std::int32_t H, std::int32_t Stride, const TColorBarRect& Bar,
                   TColor Color) {
  const bool none = static_cast<std::uint32_t>(Color) == 0x80000000u;
  for (std::int32_t y = Bar.Top; y < Bar.Bottom; ++y)
    for (std::int32_t x = Bar.Left; x < Bar.Right; ++x) {
      if (none) {
        if ((x + y) % 4 < 2) setPixel(Pixels, W, H, Stride, x, y, 200, 223, 247);
        else setPixel(Pixels, W, H, Stride, x, y, 255, 255, 255);
      } else {
        // TColor keeps red in its lowest byte, the reverse of the surface's byte order.
        setPixel(Pixels, W, H, Stride, x, y, Color & 0xFF, Color >> 8 & 0xFF, Color >> 16 & 0xFF);
      }
    }
  // The frame lies just outside the bar. These rows include the corners, so the columns below need
  // only the bar's own height.
  for (std::int32_t x = Bar.Left - 1; x <= Bar.Right; ++x) {
    setPixel(Pixels, W, H, Stride, x, Bar.Top - 1, 226, 226, 226);
    setPixel(Pixels, W, H, Stride, x, Bar.Bottom, 226, 226, 226);
  }
  for (std::int32_t y = Bar.Top; y < Bar.Bottom; ++y) {
    setPixel(Pixels, W, H, Stride, Bar.Left - 1, y, 226, 226, 226);
    setPixel(Pixels, W, H, Stride, Bar.Right, y, 226, 226, 226);
  }
}
