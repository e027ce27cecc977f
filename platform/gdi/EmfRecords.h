/*
 * Names the record numbers of enhanced metafiles and lays plain structs over the bytes that follow
 * a record's 8-byte type and size. The struct fields are 4-byte values or groups of them, so no
 * padding arises and a struct's size equals its size in the file; the static_asserts stop the
 * build if a base type changes width. Bitmaps, strings and style entries have no fixed length and
 * lie behind the struct, mostly reached through offset and byte-count pairs. Those offsets count
 * from the record's start, so 8 must be subtracted before applying one to the struct's own
 * address.
 */
#pragma once
// The record types of enhanced metafiles and the fixed parts of the records
// this layer reads and writes (little-endian, as the file stores them).
#include <cstdint>

#include "platform/gdi/GdiTypes.h"

// Uses std::int32_t because a plain long is 8 bytes on some platforms, which would double the
// rectangle's 16 bytes and shift each field behind it in the records below.
struct RECTL {
  std::int32_t left, top, right, bottom;
};
struct SIZEL {
  std::int32_t cx, cy;
};

// These values are stored in the files, so they can't be renumbered. The list has gaps, for
// example at 69 and from 99 to 107, so a table indexed by type needs to allow for empty slots.
constexpr DWORD EMR_HEADER = 1;
constexpr DWORD EMR_POLYBEZIER = 2;
constexpr DWORD EMR_POLYGON = 3;
constexpr DWORD EMR_POLYLINE = 4;
constexpr DWORD EMR_POLYBEZIERTO = 5;
constexpr DWORD EMR_POLYLINETO = 6;
constexpr DWORD EMR_POLYPOLYLINE = 7;
constexpr DWORD EMR_POLYPOLYGON = 8;
constexpr DWORD EMR_SETWINDOWEXTEX = 9;
constexpr DWORD EMR_SETWINDOWORGEX = 10;
constexpr DWORD EMR_SETVIEWPORTEXTEX = 11;
constexpr DWORD EMR_SETVIEWPORTORGEX = 12;
constexpr DWORD EMR_SETBRUSHORGEX = 13;
constexpr DWORD EMR_EOF = 14;
constexpr DWORD EMR_SETPIXELV = 15;
constexpr DWORD EMR_SETMAPPERFLAGS = 16;
constexpr DWORD EMR_SETMAPMODE = 17;
constexpr DWORD EMR_SETBKMODE = 18;
constexpr DWORD EMR_SETPOLYFILLMODE = 19;
constexpr DWORD EMR_SETROP2 = 20;
constexpr DWORD EMR_SETSTRETCHBLTMODE = 21;
constexpr DWORD EMR_SETTEXTALIGN = 22;
constexpr DWORD EMR_SETCOLORADJUSTMENT = 23;
constexpr DWORD EMR_SETTEXTCOLOR = 24;
constexpr DWORD EMR_SETBKCOLOR = 25;
constexpr DWORD EMR_OFFSETCLIPRGN = 26;
constexpr DWORD EMR_MOVETOEX = 27;
constexpr DWORD EMR_SETMETARGN = 28;
constexpr DWORD EMR_EXCLUDECLIPRECT = 29;
constexpr DWORD EMR_INTERSECTCLIPRECT = 30;
constexpr DWORD EMR_SCALEVIEWPORTEXTEX = 31;
constexpr DWORD EMR_SCALEWINDOWEXTEX = 32;
constexpr DWORD EMR_SAVEDC = 33;
constexpr DWORD EMR_RESTOREDC = 34;
constexpr DWORD EMR_SETWORLDTRANSFORM = 35;
constexpr DWORD EMR_MODIFYWORLDTRANSFORM = 36;
constexpr DWORD EMR_SELECTOBJECT = 37;
constexpr DWORD EMR_CREATEPEN = 38;
constexpr DWORD EMR_CREATEBRUSHINDIRECT = 39;
constexpr DWORD EMR_DELETEOBJECT = 40;
constexpr DWORD EMR_ANGLEARC = 41;
constexpr DWORD EMR_ELLIPSE = 42;
constexpr DWORD EMR_RECTANGLE = 43;
constexpr DWORD EMR_ROUNDRECT = 44;
constexpr DWORD EMR_ARC = 45;
constexpr DWORD EMR_CHORD = 46;
constexpr DWORD EMR_PIE = 47;
constexpr DWORD EMR_SELECTPALETTE = 48;
constexpr DWORD EMR_CREATEPALETTE = 49;
constexpr DWORD EMR_SETPALETTEENTRIES = 50;
constexpr DWORD EMR_RESIZEPALETTE = 51;
constexpr DWORD EMR_REALIZEPALETTE = 52;
constexpr DWORD EMR_EXTFLOODFILL = 53;
constexpr DWORD EMR_LINETO = 54;
constexpr DWORD EMR_ARCTO = 55;
constexpr DWORD EMR_POLYDRAW = 56;
constexpr DWORD EMR_SETARCDIRECTION = 57;
constexpr DWORD EMR_SETMITERLIMIT = 58;
constexpr DWORD EMR_BEGINPATH = 59;
constexpr DWORD EMR_ENDPATH = 60;
constexpr DWORD EMR_CLOSEFIGURE = 61;
constexpr DWORD EMR_FILLPATH = 62;
constexpr DWORD EMR_STROKEANDFILLPATH = 63;
constexpr DWORD EMR_STROKEPATH = 64;
constexpr DWORD EMR_FLATTENPATH = 65;
constexpr DWORD EMR_WIDENPATH = 66;
constexpr DWORD EMR_SELECTCLIPPATH = 67;
constexpr DWORD EMR_ABORTPATH = 68;
constexpr DWORD EMR_GDICOMMENT = 70;
constexpr DWORD EMR_FILLRGN = 71;
constexpr DWORD EMR_FRAMERGN = 72;
constexpr DWORD EMR_INVERTRGN = 73;
constexpr DWORD EMR_PAINTRGN = 74;
constexpr DWORD EMR_EXTSELECTCLIPRGN = 75;
constexpr DWORD EMR_BITBLT = 76;
constexpr DWORD EMR_STRETCHBLT = 77;
constexpr DWORD EMR_MASKBLT = 78;
constexpr DWORD EMR_PLGBLT = 79;
constexpr DWORD EMR_SETDIBITSTODEVICE = 80;
constexpr DWORD EMR_STRETCHDIBITS = 81;
constexpr DWORD EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr DWORD EMR_EXTTEXTOUTA = 83;
constexpr DWORD EMR_EXTTEXTOUTW = 84;
constexpr DWORD EMR_POLYBEZIER16 = 85;
constexpr DWORD EMR_POLYGON16 = 86;
constexpr DWORD EMR_POLYLINE16 = 87;
constexpr DWORD EMR_POLYBEZIERTO16 = 88;
constexpr DWORD EMR_POLYLINETO16 = 89;
constexpr DWORD EMR_POLYPOLYLINE16 = 90;
constexpr DWORD EMR_POLYPOLYGON16 = 91;
constexpr DWORD EMR_POLYDRAW16 = 92;
constexpr DWORD EMR_CREATEMONOBRUSH = 93;
constexpr DWORD EMR_CREATEDIBPATTERNBRUSHPT = 94;
constexpr DWORD EMR_EXTCREATEPEN = 95;
constexpr DWORD EMR_POLYTEXTOUTA = 96;
constexpr DWORD EMR_POLYTEXTOUTW = 97;
constexpr DWORD EMR_SETICMMODE = 98;
constexpr DWORD EMR_SMALLTEXTOUT = 108;
constexpr DWORD EMR_ALPHABLEND = 114;
constexpr DWORD EMR_SETLAYOUT = 115;
constexpr DWORD EMR_TRANSPARENTBLT = 116;
constexpr DWORD EMR_GRADIENTFILL = 118;
// Stored little-endian, the value becomes the bytes 20 45 4D 46, which read as a space followed by
// EMF.
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
// The high bit of a selected object's index marks a stock object.
constexpr DWORD ENHMETA_STOCK_OBJECT = 0x80000000;

// The 16-bit records' 32-bit twins (EMR_POLYLINE16 -> EMR_POLYLINE).
constexpr DWORD Emr32BitTwin(DWORD Type16) {
  // Seven of the pairs differ by 83 (85 to 2, 91 to 8), but EMR_POLYDRAW16 is 92 and its twin 56,
  // so a subtraction can't replace the switch. Only the type number is translated: the record's
  // points stay 16-bit, and a reader must keep the original type to know their width.
  switch (Type16) {
    case EMR_POLYBEZIER16: return EMR_POLYBEZIER;
    case EMR_POLYGON16: return EMR_POLYGON;
    case EMR_POLYLINE16: return EMR_POLYLINE;
    case EMR_POLYBEZIERTO16: return EMR_POLYBEZIERTO;
    case EMR_POLYLINETO16: return EMR_POLYLINETO;
    case EMR_POLYPOLYLINE16: return EMR_POLYPOLYLINE;
    case EMR_POLYPOLYGON16: return EMR_POLYPOLYGON;
    case EMR_POLYDRAW16: return EMR_POLYDRAW;
    // A type without a twin, including one that is already 32-bit, comes back unchanged, so any
    // record type can be passed in.
    default: return Type16;
  }
}

// The fixed part of EMR_EXTTEXTOUTW after the record's type and size.
struct EmrTextFixed {
  RECTL rclBounds;
  DWORD iGraphicsMode;
  float exScale, eyScale;
  POINTL ptlReference;
  DWORD nChars;
  // A string placed directly behind this struct has offset 76: 8 bytes of type and size plus these
  // 68.
  DWORD offString;  // from the start of the record
  DWORD fOptions;
  RECTL rcl;
  DWORD offDx;
};
// Two rectangles of 16 bytes, the 8-byte point, two floats and five DWORDs: 32 + 8 + 8 + 20 = 68.
static_assert(sizeof(EmrTextFixed) == 68);

// EMR_BITBLT and EMR_STRETCHBLT (the latter adds the source size).
struct EmrBitBltFixed {
  RECTL rclBounds;
  LONG xDest, yDest, cxDest, cyDest;
  DWORD dwRop;
  LONG xSrc, ySrc;
  XFORM xformSrc;
  COLORREF crBkColorSrc;
  DWORD iUsageSrc;
  // Each pair gives offset and byte count, first for the bitmap header with its colours, then for
  // the pixels.
  DWORD offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc;
};
static_assert(sizeof(EmrBitBltFixed) == 92);

// EMR_MASKBLT: the blit's fields and the mask's.
struct EmrMaskBltFixed {
  // The blit fields come first and unchanged, so code that handles EmrBitBltFixed can be given
  // this member.
  EmrBitBltFixed Blt;
  LONG xMask, yMask;
  DWORD iUsageMask;
  DWORD offBmiMask, cbBmiMask, offBitsMask, cbBitsMask;
};
static_assert(sizeof(EmrMaskBltFixed) == 120);

// The source rectangle comes before the bitmap offsets, while the destination size stands at the
// very end, after dwRop. The order is the file's and must not be tidied.
struct EmrStretchDIBitsFixed {
  RECTL rclBounds;
  LONG xDest, yDest, xSrc, ySrc, cxSrc, cySrc;
  DWORD offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc;
  DWORD iUsageSrc;
  DWORD dwRop;
  LONG cxDest, cyDest;
};
static_assert(sizeof(EmrStretchDIBitsFixed) == 72);

// Matches EmrStretchDIBitsFixed up to iUsageSrc, then differs: scan line fields replace the raster
// operation and the destination size, as this record doesn't scale.
struct EmrSetDIBitsToDeviceFixed {
  RECTL rclBounds;
  LONG xDest, yDest, xSrc, ySrc, cxSrc, cySrc;
  DWORD offBmiSrc, cbBmiSrc, offBitsSrc, cbBitsSrc;
  DWORD iUsageSrc, iStartScan, cScans;
};
static_assert(sizeof(EmrSetDIBitsToDeviceFixed) == 68);

// EMR_ALPHABLEND and EMR_TRANSPARENTBLT: a blit with the source size after it.
struct EmrAlphaBlendFixed {
  EmrBitBltFixed Blt;
  // Begins at byte 92 of the struct, directly behind the shared blit fields.
  LONG cxSrc, cySrc;
};
static_assert(sizeof(EmrAlphaBlendFixed) == 100);

// EMR_CREATEDIBPATTERNBRUSHPT and EMR_CREATEMONOBRUSH.
struct EmrDibBrushFixed {
  // Six DWORDs make 24 bytes, so data directly behind them has record offset 32.
  DWORD ihBrush, iUsage, offBmi, cbBmi, offBits, cbBits;
};

// EMR_EXTCREATEPEN up to the style entries.
struct EmrExtPenFixed {
  DWORD ihPen, offBmi, cbBmi, offBits, cbBits;
  DWORD elpPenStyle, elpWidth, elpBrushStyle;
  COLORREF elpColor;
  // elpNumEntries counts the DWORD style entries that follow; with 3 entries they take 12 bytes
  // from record offset 52.
  DWORD elpHatch, elpNumEntries;
};
static_assert(sizeof(EmrExtPenFixed) == 44);

// The fixed part of a LOGFONTW as metafiles store it (92 bytes).
constexpr DWORD kLogFontWSize = 92;
