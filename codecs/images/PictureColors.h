#pragma once
// Colour counting and reduction of pictures: the quantiser's raster
// operations (Quantizer.h) applied to bitmaps, with the bitmap's own
// transparency and the status-bar progress of the main window.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "codecs/images/Quantizer.h"

// The status-bar progress that long picture work reports to; the main window
// installs it (nothing is shown while it is not installed).
struct TPictureProgress {
  void (*SetProgress)(std::int32_t Position) = nullptr;
};
TPictureProgress& PictureProgress();

// Whether the bitmap draws transparently, and the colour it leaves out.
TTransparency TransparencyOf(TBitmap& Bitmap);

// Every distinct colour of the bitmap (DIB order), and white when it is
// transparent; stops once more than 256 were found.
void CountBitmapColors(TBitmap& Bitmap, std::vector<std::uint32_t>& List);
// Afterwards the bitmap is a 1-, 4- or 8-bit palette bitmap of exactly its
// colours when it has at most 256, else 24-bit; transparent pixels become white.
void ReduceBitmapColors(TBitmap& Bitmap);
// A new 8-bit bitmap of the same size with a palette of 2^(N + 1) entries
// (N = 0-7), the rows done reported as status-bar progress; the source is
// converted to 24 bits.
std::unique_ptr<TBitmap> ReduceBitmapToColors(TBitmap& Bitmap, std::int32_t N);
