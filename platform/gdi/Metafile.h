#pragma once
// Enhanced metafiles as data: a metafile handle holds the bytes of one EMF
// whose header and record chain were checked when it was made, so every later
// reader can walk its records without checking bounds again.
#include <cstdint>

#include "platform/gdi/EmfRecords.h"
#include "platform/gdi/GdiTypes.h"

struct GdiEnhMetaFile;
using HENHMETAFILE = GdiEnhMetaFile*;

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

// --- recording ------------------------------------------------------------------
// A DC that records an enhanced metafile. Reference is the device the picture
// is made for (the screen when none): the metafile DC measures and answers
// device capabilities as it does, and the header keeps its size in pixels and
// millimetres. Frame is the picture's rectangle in hundredths of a
// millimetre; without one it is the bounds of what was drawn. Description is
// two strings, each ending in a zero, or none. FileName must be none (the
// caller writes the bits where it wants them).
HDC CreateEnhMetaFileW(HDC Reference, const WCHAR* FileName, const RECT* Frame, const WCHAR* Description);
// Ends the recording and deletes the DC; none on failure.
HENHMETAFILE CloseEnhMetaFile(HDC DC);

// --- playback ----------------------------------------------------------------------
struct ENHMETARECORD {
  DWORD iType;
  DWORD nSize;
  DWORD dParm[1];
};
// The objects a playback creates, by the indices its records use.
struct HANDLETABLE {
  HGDIOBJ objectHandle[1];
};
using ENHMFENUMPROC = int (*)(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, int Objects, LPARAM Data);

// Plays the metafile onto DC, its frame stretched over Rect (logical units of
// DC, right and bottom included). The DC's state is saved before and
// restored after; the records draw through a world transform, and their clip
// regions stay inside the DC's clip region of the moment. Damaged records are
// skipped. False when the metafile is none.
BOOL PlayEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const RECT* Rect);
// Calls Proc for every record in order until it returns 0; with a DC (and a
// Rect) the callback may play records with PlayEnhMetaFileRecord. False when
// the callback stopped the walk.
BOOL EnumEnhMetaFile(HDC DC, HENHMETAFILE Metafile, ENHMFENUMPROC Proc, void* Data, const RECT* Rect);
// Plays one record of a walk of EnumEnhMetaFile.
BOOL PlayEnhMetaFileRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, UINT Objects);
// The palette of the metafile's end record: with Entries none, their number.
UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE Metafile, UINT Count, PALETTEENTRY* Entries);

// --- Windows metafiles -----------------------------------------------------------------
struct METAFILEPICT {
  LONG mm = 0;
  LONG xExt = 0;
  LONG yExt = 0;
  void* hMF = nullptr;
};
// An enhanced metafile from the bytes of a Windows metafile (without the
// 22-byte placeable header). Picture gives the mapping mode and the size:
// with MM_ANISOTROPIC or MM_ISOTROPIC the picture's window is stretched over
// xExt by yExt hundredths of a millimetre; with a fixed mapping mode the
// logical units keep their size. Every record's size and every count and
// offset are checked against the data; none when the data is not a Windows
// metafile. Reference is accepted and not used.
HENHMETAFILE SetWinMetaFileBits(UINT Size, const BYTE* Data, HDC Reference, const METAFILEPICT* Picture);
// The bytes of a Windows metafile that draws the enhanced metafile: with
// Buffer none their number, otherwise at most Size bytes copied (0 when Size
// is too small). The picture's frame becomes the window (SetWindowOrg and
// SetWindowExt records) in units of Reference's pixels (the screen's when
// none); world transforms, paths and curves become plain 16-bit coordinates
// and polygons; text is written in a character set that has its characters.
// MapMode is taken as MM_ANISOTROPIC whatever it is.
UINT GetWinMetaFileBits(HENHMETAFILE Metafile, UINT Size, BYTE* Buffer, int MapMode, HDC Reference);
