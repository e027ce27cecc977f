#pragma once
// The metafile conversions that interchange pictures need. They belong to the
// graphics layer; until it provides them each one throws EQuilloraError, so
// a save that needs one fails with a clear message instead of writing a
// broken picture.
#include <cstdint>
#include <vector>

// A Windows metafile (WMF) of an enhanced metafile, converted in the
// anisotropic mapping mode against the program's reference device context.
std::vector<std::uint8_t> RtfEnhancedToWindowsMetafile(const std::vector<std::uint8_t>& Emf);
// An enhanced metafile that draws an encoded bitmap (PNG or JPEG) at the
// given size in twips.
std::vector<std::uint8_t> RtfBitmapToEnhancedMetafile(const std::vector<std::uint8_t>& Bitmap, std::int32_t WidthTwips,
                                                      std::int32_t HeightTwips);
// A PNG rendering of a metafile (enhanced or Windows) at the given size in pixels.
std::vector<std::uint8_t> RtfRenderMetafileToPng(const std::vector<std::uint8_t>& Metafile, std::int32_t Width,
                                                 std::int32_t Height);
