#pragma once
// Enhanced metafiles as data: a metafile handle holds the bytes of one EMF
// whose header and record chain were checked when it was made, so every later
// reader can walk its records without checking bounds again.
#include <cstdint>

#include "platform/gdi/GdiTypes.h"

struct GdiEnhMetaFile;
using HENHMETAFILE = GdiEnhMetaFile*;

constexpr DWORD EMR_HEADER = 1;
constexpr DWORD EMR_EOF = 14;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;

struct RECTL {
  std::int32_t left, top, right, bottom;
};
struct SIZEL {
  std::int32_t cx, cy;
};

// The header record as the file stores it (the first 88 bytes; later
// versions append fields that are not used here).
struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;
  RECTL rclFrame;  // hundredths of a millimetre
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;       // pixels
  SIZEL szlMillimeters;  // millimetres
};
static_assert(sizeof(ENHMETAHEADER) == 88);

// A metafile from the bytes of an EMF, or none when they are not one: the
// header must carry the signature, its sizes must lie within the data and
// every record must be at least 8 bytes, a multiple of 4, within the total
// size, with the chain ending in exactly one EMR_EOF at the total size.
HENHMETAFILE SetEnhMetaFileBits(UINT Size, const BYTE* Data);
// With Buffer none, the size of the bits; otherwise copies at most Size bytes
// and returns the number copied (0 when Size is too small).
UINT GetEnhMetaFileBits(HENHMETAFILE Metafile, UINT Size, BYTE* Buffer);
// Copies at most Size bytes of the header record (88 when Header is none).
UINT GetEnhMetaFileHeader(HENHMETAFILE Metafile, UINT Size, ENHMETAHEADER* Header);
// A copy in memory (FileName must be none: files are written by the caller).
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE Metafile, const char* FileName);
BOOL DeleteEnhMetaFile(HENHMETAFILE Metafile);
