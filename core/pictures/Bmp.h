#pragma once
// BMP pictures. The reader takes Windows files (40-byte, V2-V5 info headers)
// and OS/2 files (12-byte and 64-byte headers) of 1, 4, 8, 16, 24 and 32 bits
// per pixel, uncompressed, with bit fields, or RLE8 / RLE4 compressed, stored
// bottom-up or top-down, into a raster of the same bit count (RLE pictures
// give their plain 8- or 4-bit form). The writer produces the 14-byte file
// header, a 40-byte info header, bit-field masks where the raster has them,
// the colour table and bottom-up rows.
#include <cstdint>
#include <string>

#include "core/pictures/Raster.h"

// Reads a BMP file. Size 0 gives an empty raster. A file that does not start
// with "BM", names a size or count its data does not hold, or decodes to more
// than MaxBytes is refused with EAbort; Out is then unchanged.
void ReadBmp(const std::uint8_t* Data, std::size_t Size, TRaster& Out,
             std::int64_t MaxBytes = DefaultMaxRasterBytes);

// Reads a device-independent bitmap without the file header (info header,
// masks, colour table and bits in sequence), as resources and the clipboard
// carry it. Errors as ReadBmp.
void ReadDibData(const std::uint8_t* Data, std::size_t Size, TRaster& Out,
                 std::int64_t MaxBytes = DefaultMaxRasterBytes);

// Writes a raster as a BMP file. With WithSize the file is preceded by its
// size as a 32-bit value (the form data of a picture). An empty raster writes
// nothing, or only a 32-bit 0 with WithSize.
std::string WriteBmp(const TRaster& Raster, bool WithSize = false);
