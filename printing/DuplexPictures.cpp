// The composed pictures of two-sided printing.
#include "printing/DuplexPictures.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/ui/Scaling.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"

namespace {

// Builds the wizard's pictures from PNG resources: loads a base, keys overlays onto it pixel by
// pixel, then stretches the result to the interface scale. Every load converts to 24 bits because
// the copying counts three bytes a pixel. An exception or an empty size makes a load fail, which
// skips an overlay but ends the composition for a base.
bool load24(const std::string& Name, TBitmap& Out) {
  try {
    TPNGImage png;
    LoadPngResource(Name, png);
    Out.Assign(&png);
    Out.SetPixelFormat(pf24bit);
    return Out.GetWidth() > 0 && Out.GetHeight() > 0;
  } catch (...) {
    return false;
  }
}

// The picture resampled to the interface's scale.
void scaleToInterface(TBitmap& Bitmap) {
  const std::int32_t w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
  const std::int32_t sw = ScaleUI(w), sh = ScaleUI(h);
  if (sw == w && sh == h) return;
  TBitmap scaled;
  scaled.SetPixelFormat(pf24bit);
  scaled.SetSize(sw, sh);
  SetStretchBltMode(scaled.GetCanvas()->DeviceContext(), HALFTONE);
  StretchBlt(scaled.GetCanvas()->DeviceContext(), 0, 0, sw, sh, Bitmap.GetCanvas()->DeviceContext(), 0, 0, w, h,
             SRCCOPY);
  Bitmap.Assign(&scaled);
}

}  // namespace

void ComposeDuplexPicture(TBitmap& Bitmap, std::uint8_t Code) {
  // Code 0x21, for example, takes DPLXMAIN2, then lays DPLX1 at the bottom right and DPLX6 at (1,
  // 1).
  if (!load24((Code & 0x60) == 0 ? "DPLXMAIN1" : "DPLXMAIN2", Bitmap)) return;
  const std::int32_t bw = Bitmap.GetWidth(), bh = Bitmap.GetHeight();
  for (int bit = 0; bit < 7; ++bit) {
    if (!(Code & (1u << bit))) continue;
    TBitmap overlay;
    if (!load24("DPLX" + std::to_string(bit + 1), overlay)) continue;
    const std::int32_t ow = overlay.GetWidth(), oh = overlay.GetHeight();
    // An overlay larger than the base gets a negative origin; the bounds checks below clip it.
    const std::int32_t x0 = bit >= 5 ? 1 : bw - ow, y0 = bit >= 5 ? 1 : bh - oh;
    std::uint8_t key[3];
    std::memcpy(key, overlay.GetScanLine(oh - 1) + 3 * (ow - 1), 3);
    for (std::int32_t y = 0; y < oh; ++y) {
      if (y0 + y < 0 || y0 + y >= bh) continue;
      const std::uint8_t* from = overlay.GetScanLine(y);
      std::uint8_t* to = Bitmap.GetScanLine(y0 + y);
      for (std::int32_t x = 0; x < ow; ++x) {
        if (x0 + x < 0 || x0 + x >= bw || std::memcmp(from + 3 * x, key, 3) == 0) continue;
        std::memcpy(to + 3 * (x0 + x), from + 3 * x, 3);
      }
    }
  }
  // Scaling comes last: halftone blending would change the key colour, and the offsets are in
  // unscaled pixels.
  scaleToInterface(Bitmap);
}

void LoadBindingPicture(TBitmap& Bitmap, int Which) {
  if (load24(Which == 1 ? "BINDING1" : "BINDING2", Bitmap)) scaleToInterface(Bitmap);
}
