#pragma once
// The data the program carries in itself: raw resource bytes by name and
// type, copies of resources written out as files, and the indexed string
// tables that hold the command names and hints, the help page index and the
// sound event names.
//
// Indexed string table (all numbers 32-bit unsigned little-endian):
//   0       n, the number of entries
//   4       n keys, strictly ascending as signed 32-bit integers
//   4 + 4n  n packed entries: (text offset shl 10) or text length
//   4 + 8n  the texts, 8-bit in the ANSI code page, without terminators
// The offset counts from the start of the table; a text has at most 1023 bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/containers/StringList.h"
#include "core/graphics/Graphics.h"

// The resource's bytes (read-only, valid while the program runs) and size;
// nullptr and 0 when there is no such resource. Names and types are compared
// without regard to ASCII case.
void GetResourceData(const std::string& Name, const std::string& ResourceType, const void*& Data, std::size_t& Size);

class TPNGImage;
class TJPEGImage;
// The picture resource Name of type "PNG" / "JPEG" read into the picture; a
// missing resource fails with EFileError, a broken one as the picture's loader does.
void LoadPngResource(const std::string& Name, TPNGImage& Picture);
void LoadJpegResource(const std::string& Name, TJPEGImage& Picture);

// Creates (or empties) the file and writes the resource's bytes into it; a
// missing resource leaves an empty file. False on any error; never raises.
bool SaveResourceToFile(const std::string& Name, const std::string& ResourceType, const std::string& FileName);

// Text becomes the text of Key, or empty when the table has no such key.
// Size is the table's size in bytes: nothing outside it is read.
void LookupIndexedString(const void* Table, std::size_t Size, std::int32_t Key, std::string& Text);

// Clears Strings, then adds every text of the table in key order, each with
// its key as the item's object.
void LoadIndexedStrings(const void* Table, std::size_t Size, TStrings& Strings);

// The cell of glyph Index in the shared glyph strip "SHAREDGLYPHS" (567 x 16,
// 32 glyphs): glyphs 0-20 are 16 pixels wide at x = 16 * Index, glyphs 21-31
// are 21 pixels wide at x = 21 * Index - 105.
struct TGlyphCell {
  int X;
  int Width;
};
inline constexpr int SharedGlyphCount = 32;
inline constexpr int SharedGlyphHeight = 16;
inline constexpr TGlyphCell SharedGlyphCell(int Index) {
  return Index <= 20 ? TGlyphCell{16 * Index, 16} : TGlyphCell{21 * Index - 105, 21};
}

class TBitmap;
// Bitmap becomes a 24-bit picture of glyph Index of the strip on Colour: the
// cell's size at 96 pixels per inch, scaled (with sharpening) to the screen's
// resolution otherwise. An index outside the strip gives an empty 16 x 16 cell.
void DrawSharedGlyph(int Index, TBitmap& Bitmap, TColor Colour);

// Lets the code below this layer draw shared glyphs (the language list's
// spellchecker mark); start-up calls it once.
void InstallSharedGlyphServices();
