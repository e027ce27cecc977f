// fuzz-deps: quillora_formats
// Reduces pictures made of arbitrary bytes: compact palettes, the octree with
// dithering, the exact path, rotation and the GIF frequency quantiser.
#include <cstddef>
#include <cstdint>

#include "codecs/images/Gif.h"
#include "codecs/images/Quantizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int width = 1 + data[0] % 64, height = 1 + data[1] % 64, n = data[2] % 8;
  TRaster raster;
  raster.Reset(width, height, 24, 1 << 20);
  const std::uint8_t* body = data + 3;
  const std::size_t bodySize = size - 3;
  for (std::size_t i = 0; i < raster.Pixels.size(); ++i) raster.Pixels[i] = bodySize ? body[i % bodySize] : 0;
  TRaster reduced = ReduceBitmapToColors(raster, n);
  RotateBitmapLeft(reduced);
  TRaster compact = raster;
  ReduceBitmapColors(compact, {true, 0xFFFFFF});
  RotateBitmapLeft(compact);
  GifFrequencyQuantize(raster);
  return 0;
}
