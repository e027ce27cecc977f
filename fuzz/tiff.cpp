// fuzz-deps: quillora_formats
// Decodes arbitrary bytes as a TIFF file.
#include <cstddef>
#include <cstdint>

#include "core/Exceptions.h"
#include "codecs/images/Tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRaster raster;
  try {
    ReadTiff(data, size, raster, 64 << 20);
  } catch (const EAbort&) {
  } catch (const EFormatError&) {  // a compression or sample layout it does not read
  }
  return 0;
}
