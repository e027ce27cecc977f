// fuzz-deps: quillora_core
// Reads arbitrary bytes as a JPEG header and decodes them as a JPEG file.
#include <cstddef>
#include <cstdint>

#include "core/pictures/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    ReadJpegHeader(data, size);
  } catch (const EFormatError&) {
  }
  TRaster raster;
  try {
    DecodeJpeg(data, size, raster, 64 << 20);
  } catch (const EFormatError&) {
  } catch (const EAbort&) {
  }
  return 0;
}
