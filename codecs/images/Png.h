#pragma once
// PNG pictures. The reader accepts every colour type, bit depth and both
// interlace methods and produces a 1-, 4-, 8-bit palette raster or a 24-bit
// raster; alpha is blended over white. The writer produces a non-interlaced
// file with palette data (1, 4 or 8 bits) or 24-bit RGB.
#include <cstdint>
#include <string>
#include <vector>

#include "core/pictures/Raster.h"

// Decodes a PNG file; every format error throws EAbort.
void ReadPng(const std::uint8_t* Data, std::size_t Size, TRaster& Out, std::int64_t MaxBytes = DefaultMaxRasterBytes);
// Encodes a raster (1, 4 or 8 bits with its palette, or 24 bits).
std::string WritePng(const TRaster& Raster);

// Building blocks, shared with the tests.
std::uint8_t PaethPredictor(int a, int b, int c);
// Undoes one row's filter in place; Prior is the previous unfiltered row (zeros for the first).
void UnfilterRow(int FilterType, std::uint8_t* Row, const std::uint8_t* Prior, std::size_t Length, std::size_t Bpp);
// The filter type the writer picks for a row, and the filtered bytes in Out.
int ChooseRowFilter(const std::uint8_t* Row, const std::uint8_t* Prior, std::size_t Length, std::size_t Bpp,
                    std::vector<std::uint8_t>& Out);
inline std::uint8_t BlendOverWhite(int Alpha, int Channel) {
  return static_cast<std::uint8_t>((Alpha * Channel + 255 * (255 - Alpha)) / 255);
}
