#pragma once
// The pictures of the two-sided printing wizard and turn-over prompt, made
// from the program's pictures (resources/tools/make_duplex_pictures.py):
// a base with overlays chosen by the bits of a code, and the two bindings.
#include <cstdint>

class TBitmap;

// Code bits 0-6 lay "DPLX1".."DPLX7" over "DPLXMAIN1" (bits 5 and 6 clear) or
// "DPLXMAIN2"; an overlay's bottom-right colour is transparent; overlays 6
// and 7 go to (1, 1), the others to the base's bottom-right corner. The
// result is 24-bit, scaled to the interface. A missing picture leaves Bitmap
// empty.
void ComposeDuplexPicture(TBitmap& Bitmap, std::uint8_t Code);
// "BINDING1" (Which 1) or "BINDING2", 24-bit, scaled to the interface.
void LoadBindingPicture(TBitmap& Bitmap, int Which);
