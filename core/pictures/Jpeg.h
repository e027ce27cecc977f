#pragma once
// JPEG pictures through libjpeg. A picture keeps its file bytes and is decoded
// only when its pixels are needed, so the header is read on its own first.
// Decoding gives a 24-bit raster, or for a greyscale file an 8-bit raster with
// a grey palette of at most 236 entries (libjpeg's quantiser, dithered).
// Encoding writes a baseline JFIF file of quality 90 with libjpeg's standard
// tables, luminance sampled 2 by 2.
//
// libjpeg reports errors through a jump out of the library; it never leaves
// this module: every library call runs behind its own guard, so an error
// becomes a C++ exception (or a result) only once we are back in our frames.
#include <cstdint>
#include <string>

#include "core/pictures/Raster.h"

struct TJpegHeader {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Components = 0;  // 1 greyscale, 3 colour, 4 CMYK
};

// Reads the header of a JPEG file. Size 0 gives an all-zero header. A header
// libjpeg cannot read fails with EFormatError carrying libjpeg's message.
TJpegHeader ReadJpegHeader(const std::uint8_t* Data, std::size_t Size);

// Decodes a JPEG file into Out. Header errors fail as in ReadJpegHeader, a
// picture larger than MaxBytes is refused with EAbort (Out unchanged in both
// cases). Errors while decoding are not reported, only the result is false:
// when decompression cannot start Out is empty; later, the rows decoded so far
// are kept and the rest is white; corrupt data that libjpeg decodes past (a
// file cut short) also gives false. Size 0 gives an empty raster and true.
// CMYK files (Adobe's inverted form too) are converted to RGB.
bool DecodeJpeg(const std::uint8_t* Data, std::size_t Size, TRaster& Out,
                std::int64_t MaxBytes = DefaultMaxRasterBytes);

// Encodes a raster of any pixel format (converted to 24 bits first). An empty
// raster is refused with EAbort; a libjpeg failure gives EFormatError.
std::string EncodeJpeg(const TRaster& Raster);
