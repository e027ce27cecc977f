// Icons made of pictures (CreateIconIndirect) and the icon functions that
// take any icon: drawing, the bitmaps behind an icon, freeing. A picture
// icon keeps its own copy of the pixels as non-premultiplied ARGB, so the
// bitmaps it was made from belong to the caller alone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/TopDownPicture.h"
#include "platform/window/SystemIcons.h"
#include "platform/window/WinUser.h"

namespace {

struct TPictureIcon {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // 0xAARRGGBB, rows top down
};

struct TIconTable {
  std::mutex Lock;
  std::unordered_map<HICON, std::unique_ptr<TPictureIcon>> Icons;
};

TIconTable& table() {
  static TIconTable t;
  return t;
}

// Out becomes a copy of a picture icon; false when Icon is none.
bool findIcon(HICON Icon, TPictureIcon& Out) {
  TIconTable& t = table();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.Icons.find(Icon);
  if (it == t.Icons.end()) return false;
  Out = *it->second;
  return true;
}

// A bitmap's pixels as 32-bit values (the colour's high byte as stored),
// rows top down.
bool readPixels(HBITMAP Bitmap, int& Width, int& Height, std::vector<std::uint32_t>& Pixels) {
  BITMAP bm{};
  if (!Bitmap || !GetObjectW(Bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return false;
  Width = bm.bmWidth;
  Height = std::abs(static_cast<int>(bm.bmHeight));
  if (Width > 1024 || Height > 1024) return false;  // no icon is that large
  BITMAPINFO info = TopDownPictureInfo(Width, Height);
  Pixels.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  const int lines = GetDIBits(dc, Bitmap, 0, static_cast<UINT>(Height), Pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  return lines > 0;
}

// A 32-bit top-down DIB section holding Pixels.
HBITMAP makeDib(int Width, int Height, const std::vector<std::uint32_t>& Pixels) {
  void* bits = nullptr;
  HBITMAP dib = CreateTopDownPicture(nullptr, Width, Height, bits);
  if (!dib || !bits) return dib;
  std::copy(Pixels.begin(), Pixels.end(), static_cast<std::uint32_t*>(bits));
  return dib;
}

// Draws a picture icon scaled into Box by its alpha.
void drawPicture(HDC DC, const TPictureIcon& Icon, const RECT& Box) {
  std::vector<std::uint32_t> premultiplied(Icon.Pixels.size());
  for (std::size_t i = 0; i < Icon.Pixels.size(); ++i) {
    const std::uint32_t p = Icon.Pixels[i];
    const std::uint32_t a = p >> 24;
    const auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    premultiplied[i] = (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) | channel(p & 0xFF);
  }
  HBITMAP dib = makeDib(Icon.Width, Icon.Height, premultiplied);
  if (!dib) return;
  HDC src = CreateCompatibleDC(DC);
  HGDIOBJ old = SelectObject(src, dib);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(DC, Box.left, Box.top, Box.right - Box.left, Box.bottom - Box.top, src, 0, 0, Icon.Width, Icon.Height,
             blend);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(dib);
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* Info) {
  if (!Info) return nullptr;
  auto icon = std::make_unique<TPictureIcon>();
  if (!readPixels(Info->hbmColor, icon->Width, icon->Height, icon->Pixels)) return nullptr;
  BITMAP bm{};
  const bool ownAlpha = GetObjectW(Info->hbmColor, sizeof bm, &bm) && bm.bmBitsPixel == 32 &&
                        std::any_of(icon->Pixels.begin(), icon->Pixels.end(), [](std::uint32_t p) { return p >> 24; });
  if (!ownAlpha) {
    int mw = 0, mh = 0;
    std::vector<std::uint32_t> mask;
    const bool hasMask = Info->hbmMask && readPixels(Info->hbmMask, mw, mh, mask);
    for (int y = 0; y < icon->Height; ++y)
      for (int x = 0; x < icon->Width; ++x) {
        std::uint32_t& p = icon->Pixels[static_cast<std::size_t>(y) * icon->Width + x];
        // A white mask pixel lets the background through.
        const bool clear = hasMask && x < mw && y < mh && (mask[static_cast<std::size_t>(y) * mw + x] & 0xFFFFFF) != 0;
        p = clear ? 0 : (p & 0xFFFFFF) | 0xFF000000u;
      }
  }
  HICON handle = reinterpret_cast<HICON>(icon.get());
  TIconTable& t = table();
  std::lock_guard<std::mutex> guard(t.Lock);
  t.Icons.emplace(handle, std::move(icon));
  return handle;
}

BOOL GetIconInfo(HICON Icon, ICONINFO* Info) {
  if (!Info) return FALSE;
  TPictureIcon icon;
  if (!findIcon(Icon, icon)) {
    if (!IsSystemIcon(Icon)) return FALSE;
    // A system icon drawn over black and over white: what differs is
    // partly see-through, what stays black on black and white on white is
    // not there at all.
    icon.Width = GetSystemMetrics(SM_CXICON);
    icon.Height = GetSystemMetrics(SM_CYICON);
    std::vector<std::uint32_t> onBlack, onWhite;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::uint32_t> start(static_cast<std::size_t>(icon.Width) * icon.Height, pass ? 0xFFFFFF : 0);
      HBITMAP dib = makeDib(icon.Width, icon.Height, start);
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, dib);
      DrawSystemIcon(dc, Icon, RECT{0, 0, icon.Width, icon.Height});
      SelectObject(dc, old);
      DeleteDC(dc);
      int w = 0, h = 0;
      readPixels(dib, w, h, pass ? onWhite : onBlack);
      DeleteObject(dib);
    }
    icon.Pixels.resize(onBlack.size());
    for (std::size_t i = 0; i < onBlack.size(); ++i) {
      const std::uint32_t b = onBlack[i] & 0xFFFFFF, w = onWhite[i] & 0xFFFFFF;
      icon.Pixels[i] = b == w ? (b | 0xFF000000u) : 0;
    }
  }
  std::vector<std::uint32_t> mask(icon.Pixels.size());
  for (std::size_t i = 0; i < icon.Pixels.size(); ++i) mask[i] = (icon.Pixels[i] >> 24) ? 0 : 0xFFFFFF;
  Info->fIcon = TRUE;
  Info->xHotspot = static_cast<DWORD>(icon.Width / 2);
  Info->yHotspot = static_cast<DWORD>(icon.Height / 2);
  Info->hbmColor = makeDib(icon.Width, icon.Height, icon.Pixels);
  Info->hbmMask = makeDib(icon.Width, icon.Height, mask);
  return Info->hbmColor && Info->hbmMask ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC DC, int X, int Y, HICON Icon, int Width, int Height, UINT, HBRUSH, UINT Flags) {
  if (!DC || !Icon) return FALSE;
  TPictureIcon picture;
  const bool isPicture = findIcon(Icon, picture);
  if (!isPicture && !IsSystemIcon(Icon)) return FALSE;
  if (Width == 0) Width = isPicture && !(Flags & DI_DEFAULTSIZE) ? picture.Width : GetSystemMetrics(SM_CXICON);
  if (Height == 0) Height = isPicture && !(Flags & DI_DEFAULTSIZE) ? picture.Height : GetSystemMetrics(SM_CYICON);
  if (!(Flags & DI_IMAGE) || Width <= 0 || Height <= 0) return TRUE;  // the mask alone leaves nothing to see
  const RECT box{X, Y, X + Width, Y + Height};
  if (isPicture) drawPicture(DC, picture, box);
  else DrawSystemIcon(DC, Icon, box);
  return TRUE;
}

BOOL DrawIcon(HDC DC, int X, int Y, HICON Icon) {
  return DrawIconEx(DC, X, Y, Icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DestroyIcon(HICON Icon) {
  if (IsSystemIcon(Icon)) return TRUE;
  TIconTable& t = table();
  std::lock_guard<std::mutex> guard(t.Lock);
  return t.Icons.erase(Icon) ? TRUE : FALSE;
}
