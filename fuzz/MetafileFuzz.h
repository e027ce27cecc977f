#pragma once
// What the metafile fuzz targets do with a metafile they read: play it onto a
// small bitmap and turn it into a Windows metafile, which must read again.
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"

// Fontconfig keeps a cache for the process's life; the leak checker is told.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

inline void PlayAndConvert(HENHMETAFILE m) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = 96;
  bi.bmiHeader.biHeight = -96;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* px = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &px, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  const RECT r{0, 0, 95, 95};
  PlayEnhMetaFile(dc, m, &r);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);

  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  GetWinMetaFileBits(m, static_cast<UINT>(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
  const METAFILEPICT pict{MM_ANISOTROPIC, 2540, 2540, nullptr};
  HENHMETAFILE again = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, &pict);
  if (!again) __builtin_trap();  // what we write must read
  DeleteEnhMetaFile(again);
}
