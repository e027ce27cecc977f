#pragma once
// Photo CD image packs (read only): the base image, 768 x 512 pixels stored in
// Photo YCC, turned upright for portrait pictures.
#include <cstdint>

#include "core/pictures/Raster.h"

// Where the pack keeps its orientation byte and its base image.
constexpr std::size_t PhotoCdOrientationOffset = 72;
constexpr std::size_t PhotoCdBaseOffset = 0x30000;
constexpr std::size_t PhotoCdGroupSize = 3 * 768;  // two luma rows and a chroma pair row
constexpr std::size_t PhotoCdMinimumSize = PhotoCdBaseOffset + 256 * PhotoCdGroupSize;

// Decodes the base image; a file that ends before it does throws EAbort.
void ReadPhotoCd(const std::uint8_t* Data, std::size_t Size, TRaster& Out,
                 std::int64_t MaxBytes = DefaultMaxRasterBytes);
// One Photo YCC sample as red, green, blue.
void PhotoYccToRgb(int Y, int C1, int C2, std::uint8_t& Red, std::uint8_t& Green, std::uint8_t& Blue);
