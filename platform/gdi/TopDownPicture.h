#pragma once
// The off-screen picture of code that draws or reads pixels itself: a 32-bit
// DIB whose rows run top down, so that pixel (X, Y) is the 32-bit word at
// Y * Width + X of its bits.
#include "platform/gdi/Gdi.h"

// The description of a W x H picture, for making one or for reading a
// bitmap's pixels in that form (GetDIBits).
inline BITMAPINFO TopDownPictureInfo(int W, int H) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = W;
  info.bmiHeader.biHeight = -H;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A W x H picture for DC; Bits is where its pixels are (nullptr, and the
// answer too, when it could not be made). The caller deletes it.
inline HBITMAP CreateTopDownPicture(HDC DC, int W, int H, void*& Bits) {
  const BITMAPINFO info = TopDownPictureInfo(W, H);
  Bits = nullptr;
  return CreateDIBSection(DC, &info, DIB_RGB_COLORS, &Bits, nullptr, 0);
}
