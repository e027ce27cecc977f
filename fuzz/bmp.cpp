// fuzz-deps: quillora_core
// Decodes arbitrary bytes as a BMP file and writes what it read back out.
#include <cstddef>
#include <cstdint>

#include "core/pictures/Bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TRaster raster;
  try {
    ReadBmp(data, size, raster, 16 << 20);
    if (raster.Pixels.size() <= (1u << 20)) {
      (void)ConvertRasterTo24(raster);
      const std::string file = WriteBmp(raster);
      TRaster back;
      ReadBmp(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), back);
    }
  } catch (const EAbort&) {
  }
  return 0;
}
