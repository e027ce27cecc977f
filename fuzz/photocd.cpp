// fuzz-deps: quillora_formats
// Decodes arbitrary bytes as a Photo CD image pack, as given and, for one
// input in 32 (a whole decode takes milliseconds), repeated to the size of a
// whole base image (a pack is too large to mutate as a sample).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/images/PhotoCd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRaster raster;
  try {
    ReadPhotoCd(data, size, raster, 64 << 20);
  } catch (const EAbort&) {
  }
  if (size == 0 || size % 32 != 0) return 0;
  std::vector<std::uint8_t> pack(PhotoCdMinimumSize + size % 7);
  for (std::size_t i = 0; i < pack.size(); ++i) pack[i] = data[i % size];
  try {
    ReadPhotoCd(pack.data(), pack.size(), raster, 64 << 20);
  } catch (const EAbort&) {
  }
  return 0;
}
