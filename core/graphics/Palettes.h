#pragma once
// Palettes, DIB descriptions and bitmap copies under the bitmap class.
#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

class TCanvas;

// The start-up colours of the 16-colour system palette (0x00BBGGRR).
extern const COLORREF StartupColorTable16[16];

HPALETTE MakeSystemPalette16(const COLORREF* Colors);
// Deletes a palette unless it is none or the system palette.
void DeletePaletteUnlessSystem(HPALETTE Palette);
std::int32_t ColorCountOfBits(std::int32_t Bits);
std::int32_t RowByteCount(std::int32_t Pixels, std::int32_t BitsPerPixel, std::int32_t Alignment);
// Exchanges bytes 0 and 2 and clears byte 3 of each entry (PALETTEENTRY <-> RGBQUAD).
void SwapRgbOrder(void* Entries, std::int32_t Count);
// A palette from a DIB's colour table (Dib given) or from Count RGBQUAD entries.
HPALETTE PaletteFromColorTable(HBITMAP Dib, const RGBQUAD* Entries, std::int32_t Count);
std::int32_t PaletteToColorTable(HPALETTE Palette, RGBQUAD* Entries, std::int32_t HighIndex);
HPALETTE DuplicatePalette(HPALETTE Palette);
void SetDibColorTableFromPalette(HBITMAP Dib, HPALETTE Palette, const DIBSECTION& Description);
void FillDefaultBitMasks(DIBSECTION& Description);
// The header of a bitmap as a DIB; Colours 0 keeps its bit count, 2, 16 and
// 256 ask for 1, 4 and 8 bits. Raises EAbort when the bitmap cannot be read.
void FillDibHeader(HBITMAP Bitmap, BITMAPINFOHEADER& Header, std::int32_t Colors);
void MeasureDib(HBITMAP Bitmap, std::int32_t& HeaderSize, std::int32_t& ImageSize);
void MeasureDibColors(HBITMAP Bitmap, std::int32_t& HeaderSize, std::int32_t& ImageSize, std::int32_t Colors);
// The header with its colour table (HeaderSize bytes of MeasureDib) and the bits.
bool ReadDibBits(HBITMAP Bitmap, HPALETTE Palette, std::vector<std::uint8_t>& HeaderAndColors,
                 std::vector<std::uint8_t>& Bits);
bool ReadDibBitsColors(HBITMAP Bitmap, HPALETTE Palette, std::vector<std::uint8_t>& HeaderAndColors,
                       std::vector<std::uint8_t>& Bits, std::int32_t Colors);
// A new bitmap of the kind and size Description asks for with Source copied
// in; Description is refreshed from the new bitmap. None without a source and
// with an empty size. Raises EAbort when the source cannot be read.
HBITMAP CopyBitmapImage(HBITMAP Source, HPALETTE SourcePalette, HPALETTE NewPalette, TCanvas* Canvas,
                        DIBSECTION& Description);
// A monochrome bitmap: pixels of Color white (1), all others black (0);
// Color 0x1FFFFFFF gives an all-black mask.
HBITMAP MakeColorMask(HBITMAP Source, HPALETTE Palette, COLORREF Color);

// Colour values (0x00BBGGRR) and DIB pixels (0x00RRGGBB) differ in the order
// of red and blue; this exchanges the two bytes (either way).
std::uint32_t SwapRedBlue(std::uint32_t Colour);
// The level LightenColor uses (tenths of the way to white); 7 at start.
extern int LightenLevel;
// Each channel moved towards 255 by LightenLevel tenths of the distance.
std::uint32_t LightenColor(std::uint32_t Colour);
