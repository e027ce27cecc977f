/*
 * Keeps lists of equally sized images in memory as 32-bit pixels and draws them by index. Bitmaps
 * come in through readBitmap, cutImages slices them into images of the list's size, and
 * ImageList_Add and ImageList_Replace store the slices. A handle is the address of a
 * TImageListData that ImageList_Create allocates and ImageList_Destroy frees. ImageList_DrawEx
 * indexes pixels by the list's current width, so the stored images must have been cut for exactly
 * that size.
 */
#include "platform/window/ImageLists.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/TopDownPicture.h"

namespace {

struct TImage {
  // Holds Width * Height entries of the owning list. Masked has the same length or is empty.
  std::vector<std::uint32_t> Pixels;  // 0x00RRGGBB, rows top down
  std::vector<std::uint8_t> Masked;   // 1 where transparent; empty: no mask
};

struct TImageListData {
  int Width = 16, Height = 16;
  UINT Flags = 0;
  COLORREF Background = CLR_NONE;
  std::vector<TImage> Images;
};

TImageListData* listOf(HIMAGELIST List) { return reinterpret_cast<TImageListData*>(List); }

// The pixels of a bitmap as 32-bit values, rows top down.
bool readBitmap(HBITMAP Bitmap, int& Width, int& Height, std::vector<std::uint32_t>& Pixels) {
  BITMAP bm{};
  if (!Bitmap || !GetObjectW(Bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return false;
  Width = bm.bmWidth;
  // A bitmap's height may be negative, which tells its row order, so the size is its absolute
  // value.
  Height = std::abs(static_cast<int>(bm.bmHeight));
  BITMAPINFO info = TopDownPictureInfo(Width, Height);
  Pixels.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, Bitmap, 0, static_cast<UINT>(Height), Pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  // The top byte carries no colour and is cleared, so that pixels compare and combine as plain
  // 0x00RRGGBB.
  for (auto& p : Pixels) p &= 0xFFFFFF;
  return lines > 0;
}

// COLORREF has red in its lowest byte, the pixels have blue there: 0x0080FF (red 255, green 128)
// becomes 0xFF8000.
std::uint32_t toPixel(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }

// Cuts a bitmap (and its mask) into images of the list's size.
std::vector<TImage> cutImages(const TImageListData& L, HBITMAP Image, HBITMAP Mask) {
  std::vector<TImage> out;
  int w = 0, h = 0, mw = 0, mh = 0;
  std::vector<std::uint32_t> pixels, mask;
  if (!readBitmap(Image, w, h, pixels)) return out;
  bool hasMask = Mask && readBitmap(Mask, mw, mh, mask);
  // A bitmap 40 wide gives two images of 16 and the last 8 columns are left out. One only 10 wide
  // still gives one image, with the columns beyond it black.
  int count = std::max(1, w / L.Width);
  for (int n = 0; n < count; ++n) {
    TImage image;
    image.Pixels.assign(static_cast<std::size_t>(L.Width) * static_cast<std::size_t>(L.Height), 0);
    if (hasMask) image.Masked.assign(image.Pixels.size(), 0);
    for (int y = 0; y < L.Height && y < h; ++y)
      for (int x = 0; x < L.Width && n * L.Width + x < w; ++x) {
        std::size_t to = static_cast<std::size_t>(y * L.Width + x);
        // In image 1 of width 16 cut from a bitmap 40 wide, pixel (3, 2) goes to 2 * 16 + 3 = 35
        // and comes from 2 * 40 + 19 = 99.
        std::size_t from = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(n * L.Width + x);
        image.Pixels[to] = pixels[from];
        // The mask may be smaller than the picture; pixels it does not reach stay opaque.
        if (hasMask && y < mh && n * L.Width + x < mw)
          image.Masked[to] = (mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(mw) +
                                   static_cast<std::size_t>(n * L.Width + x)] & 0xFFFFFF) != 0;
      }
    out.push_back(std::move(image));
  }
  return out;
}

}  // namespace

HIMAGELIST ImageList_Create(int Width, int Height, UINT Flags, int, int) {
  // With sides of at most 4096 the pixel indexes, computed as int, stay below 16777216. The last
  // two parameters are ignored, as the vector grows by itself.
  if (Width <= 0 || Height <= 0 || Width > 4096 || Height > 4096) return nullptr;
  auto* l = new TImageListData;
  l->Width = Width;
  l->Height = Height;
  l->Flags = Flags;
  return reinterpret_cast<HIMAGELIST>(l);
}

BOOL ImageList_Destroy(HIMAGELIST List) {
  delete listOf(List);
  return List != nullptr;
}

int ImageList_GetImageCount(HIMAGELIST List) {
  return List ? static_cast<int>(listOf(List)->Images.size()) : 0;
}

BOOL ImageList_SetIconSize(HIMAGELIST List, int Width, int Height) {
  if (!List || Width <= 0 || Height <= 0 || Width > 4096 || Height > 4096) return FALSE;
  listOf(List)->Width = Width;
  listOf(List)->Height = Height;
  // The old images were cut for the old size, and drawing them with the new width would read wrong
  // rows or past their end.
  listOf(List)->Images.clear();
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST List, int* Width, int* Height) {
  if (!List) return FALSE;
  if (Width) *Width = listOf(List)->Width;
  if (Height) *Height = listOf(List)->Height;
  return TRUE;
}

int ImageList_Add(HIMAGELIST List, HBITMAP Image, HBITMAP Mask) {
  if (!List) return -1;
  TImageListData& l = *listOf(List);
  // A list created without ILC_MASK ignores the mask, and its images are opaque.
  std::vector<TImage> images = cutImages(l, Image, (l.Flags & ILC_MASK) ? Mask : nullptr);
  if (images.empty()) return -1;
  int first = static_cast<int>(l.Images.size());
  for (auto& i : images) l.Images.push_back(std::move(i));
  return first;
}

BOOL ImageList_Replace(HIMAGELIST List, int Index, HBITMAP Image, HBITMAP Mask) {
  if (!List) return FALSE;
  TImageListData& l = *listOf(List);
  if (Index < 0 || Index >= static_cast<int>(l.Images.size())) return FALSE;
  std::vector<TImage> images = cutImages(l, Image, (l.Flags & ILC_MASK) ? Mask : nullptr);
  if (images.empty()) return FALSE;
  // Only the first slice of a wider bitmap is used.
  l.Images[static_cast<std::size_t>(Index)] = std::move(images.front());
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST List, int Index) {
  if (!List) return FALSE;
  auto& images = listOf(List)->Images;
  if (Index == -1) {
    images.clear();
    return TRUE;
  }
  if (Index < 0 || Index >= static_cast<int>(images.size())) return FALSE;
  // Later images move down by one, so indexes the caller holds beyond this one change.
  images.erase(images.begin() + Index);
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST List, COLORREF Color) {
  if (!List) return CLR_NONE;
  COLORREF old = listOf(List)->Background;
  listOf(List)->Background = Color;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST List) { return List ? listOf(List)->Background : CLR_NONE; }

BOOL ImageList_DrawEx(HIMAGELIST List, int Index, HDC DC, int X, int Y, int Width, int Height, COLORREF Background,
                      COLORREF, UINT Style) {
  if (!List || !DC) return FALSE;
  const TImageListData& l = *listOf(List);
  if (Index < 0 || Index >= static_cast<int>(l.Images.size())) return FALSE;
  const TImage& image = l.Images[static_cast<std::size_t>(Index)];
  // A size larger than the image is cut down to it: images are clipped, not stretched.
  int w = Width > 0 ? std::min(Width, l.Width) : l.Width;
  int h = Height > 0 ? std::min(Height, l.Height) : l.Height;
  // Must come before the test for CLR_NONE, because the list's own background may be CLR_NONE, as
  // it is by default.
  if (Background == CLR_DEFAULT) Background = l.Background;
  bool transparent = Background == CLR_NONE || (Style & ILD_TRANSPARENT);
  // Compose on a copy of what is there, then put it back.
  void* bits = nullptr;
  HBITMAP dib = CreateTopDownPicture(DC, w, h, bits);
  if (!dib || !bits) return FALSE;
  HDC mem = CreateCompatibleDC(DC);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, w, h, DC, X, Y, SRCCOPY);
  // Drawing that is still pending must reach the bitmap before its memory is written directly, or
  // the copied background could arrive on top of the image.
  GdiFlush();
  auto* out = static_cast<std::uint32_t*>(bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The stored image has rows of l.Width, the composed picture rows of w, so a clipped drawing
      // needs two indexes.
      std::size_t i = static_cast<std::size_t>(y * l.Width + x);
      std::uint32_t& d = out[static_cast<std::size_t>(y * w + x)];
      bool masked = !image.Masked.empty() && image.Masked[i];
      if (Style & ILD_MASK) d = masked ? 0xFFFFFF : 0x000000;
      else if (!masked) d = image.Pixels[i];
      else if (!transparent) d = toPixel(Background);
    }
  BitBlt(DC, X, Y, w, h, mem, 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it is deleted, since a selected bitmap cannot be
  // deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
  return TRUE;
}
