// fuzz-deps: quillora_platform
// fuzz-mutations: 1500
// Reads arbitrary bytes as a Windows metafile (after a placeable header when
// they start with one), plays the enhanced metafile made of it onto a small
// bitmap and turns it back into a Windows metafile, which must read again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"

namespace {
void Play(HENHMETAFILE m) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = 96;
  bi.bmiHeader.biHeight = -96;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  const RECT r{0, 0, 95, 95};
  PlayEnhMetaFile(dc, m, &r);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}
}  // namespace

// Fontconfig keeps a cache for the process's life; the leak checker is told.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 22 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A) data += 22, size -= 22;
  const METAFILEPICT pict{MM_ANISOTROPIC, 2540, 2540, nullptr};
  HENHMETAFILE m = SetWinMetaFileBits(static_cast<UINT>(size), data, nullptr, &pict);
  if (!m) return 0;
  Play(m);
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  GetWinMetaFileBits(m, static_cast<UINT>(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
  DeleteEnhMetaFile(m);
  HENHMETAFILE again = SetWinMetaFileBits(static_cast<UINT>(wmf.size()), wmf.data(), nullptr, &pict);
  if (!again) __builtin_trap();  // what we write must read
  DeleteEnhMetaFile(again);
  return 0;
}
