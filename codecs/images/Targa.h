#pragma once
// Targa pictures (read only): colour-mapped, true-colour and grey images,
// uncompressed or run-length coded, with 8-, 16-, 24- or 32-bit pixels
// (and uncompressed 1-bit ones). Colour maps keep 6 bits a channel.
#include <cstdint>

#include "core/pictures/Raster.h"

// Decodes a Targa file; a rejected header, an unsupported depth or data that
// ends before the picture does throws EAbort.
void ReadTarga(const std::uint8_t* Data, std::size_t Size, TRaster& Out,
               std::int64_t MaxBytes = DefaultMaxRasterBytes);
