// fuzz-deps: quillora_formats
// Decodes arbitrary bytes as a PCX file.
#include <cstddef>
#include <cstdint>

#include "codecs/images/Pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRaster raster;
  try {
    ReadPcx(data, size, raster, 64 << 20);
  } catch (const EAbort&) {
  }
  return 0;
}
