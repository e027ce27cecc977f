// fuzz-deps: quillora_platform
// fuzz-mutations: 1500
// Reads arbitrary bytes as a Windows metafile (after a placeable header when
// they start with one), then plays and converts what was read.
#include <cstddef>
#include <cstdint>

#include "fuzz/MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 22 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A) data += 22, size -= 22;
  const METAFILEPICT pict{MM_ANISOTROPIC, 2540, 2540, nullptr};
  HENHMETAFILE m = SetWinMetaFileBits(static_cast<UINT>(size), data, nullptr, &pict);
  if (!m) return 0;
  PlayAndConvert(m);
  DeleteEnhMetaFile(m);
  return 0;
}
