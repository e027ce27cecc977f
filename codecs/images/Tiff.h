#pragma once
// TIFF pictures: the reader decodes the last image of a file into a 24-bit or
// (for bilevel images) 1-bit raster; the writer produces a little-endian,
// single-strip, LZW-compressed 24-bit RGB file.
#include <cstdint>
#include <string>
#include <vector>

#include "core/pictures/Raster.h"

// Decodes a TIFF file. Returns false, leaving Out unchanged, when the file names
// no image (its first directory offset is 0). Malformed data throws EAbort; a
// compression it does not decode (JPEG, ...) and compressed 16-bit grey throw
// EFormatError with the reason.
bool ReadTiff(const std::uint8_t* Data, std::size_t Size, TRaster& Out,
              std::int64_t MaxBytes = DefaultMaxRasterBytes);

// Writes a 24-bit raster (1-bit and 8-bit rasters are converted) as TIFF.
// PixelsPerInch goes into the resolution fields.
std::string WriteTiff(const TRaster& Raster, std::int32_t PixelsPerInch);

// The TIFF flavour of LZW (codes most significant bit first, early change).
std::vector<std::uint8_t> TiffLzwEncode(const std::uint8_t* Data, std::size_t Size);
// Decodes at most MaxOut bytes; throws EAbort on a code beyond the table.
std::vector<std::uint8_t> TiffLzwDecode(const std::uint8_t* Data, std::size_t Size, std::size_t MaxOut);
// PackBits: decodes at most MaxOut bytes.
std::vector<std::uint8_t> PackBitsDecode(const std::uint8_t* Data, std::size_t Size, std::size_t MaxOut);
