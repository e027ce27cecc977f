// fuzz-deps: quillora_formats
// Decodes arbitrary bytes as a Targa file.
#include <cstddef>
#include <cstdint>

#include "codecs/images/Targa.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRaster raster;
  try {
    ReadTarga(data, size, raster, 64 << 20);
  } catch (const EAbort&) {
  }
  return 0;
}
