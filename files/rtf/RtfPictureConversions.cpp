#include "files/rtf/RtfPictureConversions.h"

#include "core/Exceptions.h"

std::vector<std::uint8_t> RtfEnhancedToWindowsMetafile(const std::vector<std::uint8_t>&) {
  throw EQuilloraError("Pictures cannot be converted to Windows metafiles yet.");
}

std::vector<std::uint8_t> RtfBitmapToEnhancedMetafile(const std::vector<std::uint8_t>&, std::int32_t, std::int32_t) {
  throw EQuilloraError("Pictures cannot be converted to metafiles yet.");
}

std::vector<std::uint8_t> RtfRenderMetafileToPng(const std::vector<std::uint8_t>&, std::int32_t, std::int32_t) {
  throw EQuilloraError("Metafile pictures cannot be rendered yet.");
}
