// fuzz-deps: quillora_formats
// Decodes arbitrary bytes as a PNG file.
#include <cstddef>
#include <cstdint>

#include "codecs/images/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRaster raster;
  try {
    ReadPng(data, size, raster, 64 << 20);
  } catch (const EAbort&) {
  }
  return 0;
}
