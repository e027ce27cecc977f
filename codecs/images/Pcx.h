#pragma once
// PCX pictures (read only): 1, 4 or 8 bits a plane, 1, 3 or 4 planes,
// run-length coded, into a 4-bit or 8-bit palette raster or a 24-bit raster.
#include <cstdint>

#include "core/pictures/Raster.h"

// Decodes a PCX file; a rejected header or an unsupported depth throws EAbort.
// Runs past the image are cut; data that ends early leaves the rest black.
void ReadPcx(const std::uint8_t* Data, std::size_t Size, TRaster& Out, std::int64_t MaxBytes = DefaultMaxRasterBytes);
