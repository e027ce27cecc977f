// fuzz-deps: quillora_formats
// Decodes arbitrary bytes as a GIF file, every frame, and writes it again.
#include <cstddef>
#include <cstdint>

#include "codecs/images/Gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TGIFFile gif;
  try {
    gif.LoadFromStream(data, size, 64 << 20);
  } catch (const EAbort&) {
    return 0;
  }
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(gif.Frames.size()) && i < 16; ++i) {
    try {
      gif.FrameBitmap(i);
    } catch (const EAbort&) {
    }
  }
  try {
    gif.SaveToStream();
  } catch (const EFormatError&) {
  }
  return 0;
}
