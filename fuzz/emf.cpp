// fuzz-deps: quillora_platform
// fuzz-mutations: 1500
// Reads arbitrary bytes as an enhanced metafile, walks what was accepted,
// then plays and converts it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (!m) return 0;
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  std::vector<BYTE> bits(GetEnhMetaFileBits(m, 0, nullptr));
  GetEnhMetaFileBits(m, static_cast<UINT>(bits.size()), bits.data());
  std::vector<PALETTEENTRY> pal(GetEnhMetaFilePaletteEntries(m, 0, nullptr) & 0xFFFF);
  GetEnhMetaFilePaletteEntries(m, static_cast<UINT>(pal.size()), pal.data());
  HENHMETAFILE copy = CopyEnhMetaFile(m, nullptr);
  DeleteEnhMetaFile(copy);
  PlayAndConvert(m);
  DeleteEnhMetaFile(m);
  return 0;
}
