// fuzz-deps: quillora_platform
// Reads arbitrary bytes as an enhanced metafile and walks what was accepted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (!m) return 0;
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  std::vector<BYTE> bits(GetEnhMetaFileBits(m, 0, nullptr));
  GetEnhMetaFileBits(m, static_cast<UINT>(bits.size()), bits.data());
  HENHMETAFILE copy = CopyEnhMetaFile(m, nullptr);
  DeleteEnhMetaFile(copy);
  DeleteEnhMetaFile(m);
  return 0;
}
