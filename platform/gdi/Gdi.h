#pragma once
// The drawing layer: device contexts, GDI objects, bitmaps, regions, palettes
// and text, in the shape of the Windows GDI that the program was written for.
//
// Surfaces: a memory DC draws into the bitmap selected into it (a DIB section
// of 1, 4, 8, 16, 24 or 32 bits, or a device-dependent bitmap, held as a
// 32-bit or 1-bit pixel buffer); a buffer DC (CreateDCForPixels,
// CreateDCForCairoSurface) draws into a 32-bit pixel buffer that someone
// else owns, which is how windows are painted; a printer DC
// (CreatePdfPrinterDC) draws with cairo into a PDF file, with X and Y
// resolutions of its own; the display DC (CreateDCW(u"DISPLAY", ...)) and
// information DCs measure and answer device capabilities but draw nothing.
// Raster operations, text and blits on pixel buffers are done here by hand, so
// every raster operation of the Windows ROP3 table works on every format.
//
// Main thread only, except that separate DCs with separate objects may be
// used on separate threads.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gdi/GdiTypes.h"

struct _cairo_surface;

// --- objects ---------------------------------------------------------------
HGDIOBJ GetStockObject(int Index);
BOOL DeleteObject(HGDIOBJ Object);
DWORD GetObjectType(HGDIOBJ Object);
DWORD GetObjectType(HDC DC);
// Fills Buffer with the object's description (LOGPEN, LOGBRUSH, LOGFONTW,
// BITMAP or DIBSECTION, WORD entry count for a palette); returns the bytes
// written, or the size needed when Buffer is null; 0 on failure.
int GetObjectW(HGDIOBJ Object, int Size, void* Buffer);
int GetObjectA(HGDIOBJ Object, int Size, void* Buffer);
inline int GetObject(HGDIOBJ Object, int Size, void* Buffer) { return GetObjectA(Object, Size, Buffer); }
BOOL UnrealizeObject(HGDIOBJ Object);
BOOL GdiFlush();

HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN* Pen);
// A cosmetic (width 1) or geometric pen with its end caps, joins and dashes
// (PS_USERSTYLE: Count dash and gap lengths in units of the width). A brush
// of BS_SOLID or BS_HATCHED gives the colour; a pattern brush its first pixel.
HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD Count, const DWORD* Dashes);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush);
HBRUSH CreatePatternBrush(HBITMAP Bitmap);
HFONT CreateFontIndirectW(const LOGFONTW* Font);
HFONT CreateFontIndirectA(const LOGFONTA* Font);
HFONT CreateFontW(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                  DWORD Underline, DWORD StrikeOut, DWORD Charset, DWORD OutPrecision, DWORD ClipPrecision,
                  DWORD Quality, DWORD PitchAndFamily, const WCHAR* Face);

// --- bitmaps ---------------------------------------------------------------
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitsPerPixel, const void* Bits);
HBITMAP CreateCompatibleBitmap(HDC DC, int Width, int Height);
// Section and Offset are accepted and ignored (no file mappings).
HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE Section, DWORD Offset);
HBITMAP CreateDIBitmap(HDC DC, const BITMAPINFOHEADER* Header, DWORD Init, const void* Bits, const BITMAPINFO* Info,
                       UINT Usage);
constexpr DWORD CBM_INIT = 4;
// Reads rows of a bitmap as a DIB (the header says the format wanted; with
// Bits null only the header and colour table are filled in).
int GetDIBits(HDC DC, HBITMAP Bitmap, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT Usage);
int SetDIBits(HDC DC, HBITMAP Bitmap, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);
UINT GetDIBColorTable(HDC DC, UINT Start, UINT Count, RGBQUAD* Colors);
UINT SetDIBColorTable(HDC DC, UINT Start, UINT Count, const RGBQUAD* Colors);
int StretchDIBits(HDC DC, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                  int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop);
// SetDIBitsToDevice takes the whole DIB: StartScan and Lines (banded output) are not used.
int SetDIBitsToDevice(HDC DC, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc, UINT StartScan,
                      UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage);

// --- palettes --------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* Palette);
UINT GetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, PALETTEENTRY* Entries);
UINT SetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, const PALETTEENTRY* Entries);
// The display is true colour: there is no system palette and nothing to realize.
UINT GetSystemPaletteEntries(HDC DC, UINT Start, UINT Count, PALETTEENTRY* Entries);
HPALETTE SelectPalette(HDC DC, HPALETTE Palette, BOOL ForceBackground);
UINT RealizePalette(HDC DC);
UINT GetNearestPaletteIndex(HPALETTE Palette, COLORREF Color);
// 256 colours: the twenty static colours, a 6 x 6 x 6 cube and a grey ramp.
HPALETTE CreateHalftonePalette(HDC DC);

// --- regions ---------------------------------------------------------------
HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateRectRgnIndirect(const RECT* Rect);
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
BOOL SetRectRgn(HRGN Region, int Left, int Top, int Right, int Bottom);
int OffsetRgn(HRGN Region, int X, int Y);
int GetRgnBox(HRGN Region, RECT* Rect);
BOOL PtInRegion(HRGN Region, int X, int Y);
BOOL RectInRegion(HRGN Region, const RECT* Rect);
BOOL EqualRgn(HRGN A, HRGN B);
// Region data: a 32-byte header (dwSize 32, iType 1, nCount, nRgnSize,
// bounding RECT) followed by nCount RECTs. Returns the bytes needed or written.
struct RGNDATAHEADER {
  DWORD dwSize = 32;
  DWORD iType = 1;
  DWORD nCount = 0;
  DWORD nRgnSize = 0;
  RECT rcBound;
};
struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};
DWORD GetRegionData(HRGN Region, DWORD Size, RGNDATA* Data);
HRGN ExtCreateRegion(const void* Transform, DWORD Size, const RGNDATA* Data);
BOOL FillRgn(HDC DC, HRGN Region, HBRUSH Brush);
BOOL InvertRgn(HDC DC, HRGN Region);

// --- device contexts -------------------------------------------------------
HDC CreateCompatibleDC(HDC DC);
// "DISPLAY" gives a display DC; any other driver an information DC of the display.
HDC CreateDCW(const WCHAR* Driver, const WCHAR* Device, const WCHAR* Output, const void* InitData);
HDC CreateICW(const WCHAR* Driver, const WCHAR* Device, const WCHAR* Output, const void* InitData);
BOOL DeleteDC(HDC DC);
// A DC over a 32-bit pixel buffer (B, G, R, unused in memory order, rows top
// down, Stride bytes apart) owned by the caller, which must outlive the DC.
// Window painting draws through such DCs into a window's buffer. With
// OpaqueAlpha the fourth byte of every pixel written is 0xFF (an ARGB buffer
// stays opaque); otherwise it is 0, as GDI leaves it.
HDC CreateDCForPixels(void* Pixels, int Width, int Height, int Stride, bool OpaqueAlpha = false);
// The same over a cairo image surface of format RGB24 or ARGB32 (ARGB32
// pixels are written opaque; the surface is flushed before and marked dirty
// after each drawing call made through GDI). For a window: this, then
// SetDCOriginAndSystemClip with the window's origin and visible part.
HDC CreateDCForCairoSurface(struct _cairo_surface* Surface);
// A printer DC that writes a PDF file: the page is PageWidth x PageHeight
// device pixels at DpiX x DpiY pixels per inch. Pages begin with StartPage and
// end with EndPage; EndDoc (or DeleteDC) finishes the file.
HDC CreatePdfPrinterDC(const std::string& FileName, int PageWidth, int PageHeight, int DpiX, int DpiY);
// A printer DC over any cairo surface whose units are points (1/72 inch):
// a PDF or PostScript surface, or an image surface of PageWidth x PageHeight
// x 72 / Dpi pixels for a preview.
HDC CreatePrinterDCForSurface(struct _cairo_surface* Surface, int PageWidth, int PageHeight, int DpiX, int DpiY);
struct DOCINFOW {
  int cbSize = sizeof(DOCINFOW);
  const WCHAR* lpszDocName = nullptr;
  const WCHAR* lpszOutput = nullptr;
  const WCHAR* lpszDatatype = nullptr;
  DWORD fwType = 0;
};
int StartDocW(HDC DC, const DOCINFOW* Info);
int StartPage(HDC DC);
int EndPage(HDC DC);
int EndDoc(HDC DC);
int AbortDoc(HDC DC);

// The print job behind a printer DC (platform/printing gives them). StartDocW
// asks Begin for the PDF file the pages are drawn into (false: the job did
// not start, and the job has set the last error); EndDoc finishes the file
// and hands it to Submit (false: it did not reach its printer or file); an
// aborted job, or a DC deleted with its job open, calls Abort instead. Begin
// may be called from another thread than the one that draws.
class TPrinterJob {
 public:
  virtual ~TPrinterJob() = default;
  virtual bool Begin(const DOCINFOW& Info, std::string& PdfFile) = 0;
  virtual bool Submit() = 0;
  virtual void Abort() = 0;
};
// A printer DC whose pages go to Job, the page PageWidth x PageHeight device
// pixels at DpiX x DpiY pixels per inch until SetPrinterPageSize changes it.
HDC CreateJobPrinterDC(TPrinterJob* Job, int PageWidth, int PageHeight, int DpiX, int DpiY);
// The job of such a DC (nullptr for any other DC).
TPrinterJob* GetPrinterJob(HDC DC);
// The size of the printer pages begun from now on (between pages or before
// StartDocW; refused inside a page). The DC keeps its drawing state.
BOOL SetPrinterPageSize(HDC DC, int PageWidth, int PageHeight);

// Where a window's DC draws in its top-level buffer (for the window layer):
// the DC origin, added to every device coordinate, and the system clip
// region (buffer units; Count -1 for none), which the DC's own clip regions
// never extend. Neither is saved by SaveDC nor changed by SelectClipRgn.
BOOL SetDCOriginAndSystemClip(HDC DC, POINT Origin, const RECT* Rects, int Count);
// Makes the window manager paint through these device contexts (instead of
// its minimal stand-in that can only fill rectangles). The program calls it
// once at start-up, before the first window paints.
void InstallGdiWindowDCs();
BOOL GetDCOrgEx(HDC DC, POINT* Origin);

// Screen size and resolution that display DCs report (the back end sets them).
void SetDisplayMetrics(int Width, int Height, int DpiX, int DpiY);
int GetDeviceCaps(HDC DC, int Index);

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object);
HGDIOBJ GetCurrentObject(HDC DC, UINT Type);
int SaveDC(HDC DC);
BOOL RestoreDC(HDC DC, int Saved);

COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
int SetBkMode(HDC DC, int Mode);
int GetBkMode(HDC DC);
int SetROP2(HDC DC, int Rop2);
int GetROP2(HDC DC);
UINT SetTextAlign(HDC DC, UINT Align);
UINT GetTextAlign(HDC DC);
int SetStretchBltMode(HDC DC, int Mode);
int GetStretchBltMode(HDC DC);
int SetTextCharacterExtra(HDC DC, int Extra);
int GetTextCharacterExtra(HDC DC);
COLORREF SetDCBrushColor(HDC DC, COLORREF Color);
COLORREF SetDCPenColor(HDC DC, COLORREF Color);
BOOL SetBrushOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetBrushOrgEx(HDC DC, POINT* Org);

int SetMapMode(HDC DC, int Mode);
int GetMapMode(HDC DC);
BOOL SetWindowOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetWindowOrgEx(HDC DC, POINT* Org);
BOOL SetWindowExtEx(HDC DC, int X, int Y, SIZE* Old);
BOOL GetWindowExtEx(HDC DC, SIZE* Ext);
BOOL SetViewportOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetViewportOrgEx(HDC DC, POINT* Org);
BOOL SetViewportExtEx(HDC DC, int X, int Y, SIZE* Old);
BOOL GetViewportExtEx(HDC DC, SIZE* Ext);
BOOL OffsetViewportOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL OffsetWindowOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL ScaleViewportExtEx(HDC DC, int XNum, int XDenom, int YNum, int YDenom, SIZE* Old);
BOOL ScaleWindowExtEx(HDC DC, int XNum, int XDenom, int YNum, int YDenom, SIZE* Old);
// World transforms: only in GM_ADVANCED; back to GM_COMPATIBLE only with the
// identity. Logical points go through the world transform, then the page
// (window and viewport) transform. Text turns with the world; rectangles
// that a turn makes slanted are drawn as polygons; blits and clip
// rectangles take the bounding box of the turned rectangle.
int SetGraphicsMode(HDC DC, int Mode);
int GetGraphicsMode(HDC DC);
BOOL SetWorldTransform(HDC DC, const XFORM* Transform);
BOOL GetWorldTransform(HDC DC, XFORM* Transform);
BOOL ModifyWorldTransform(HDC DC, const XFORM* Transform, DWORD Mode);
// Out = A then B.
BOOL CombineTransform(XFORM* Out, const XFORM* A, const XFORM* B);
BOOL LPtoDP(HDC DC, POINT* Points, int Count);
BOOL DPtoLP(HDC DC, POINT* Points, int Count);

// Clipping (regions in device units).
int SelectClipRgn(HDC DC, HRGN Region);
int ExtSelectClipRgn(HDC DC, HRGN Region, int Mode);
int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int OffsetClipRgn(HDC DC, int X, int Y);
// 1 and a copy of the clip region in Region; 0 when the DC has none; -1 on error.
int GetClipRgn(HDC DC, HRGN Region);
// The clip box in logical units; the region kind.
int GetClipBox(HDC DC, RECT* Rect);
BOOL PtVisible(HDC DC, int X, int Y);
BOOL RectVisible(HDC DC, const RECT* Rect);

// --- drawing ---------------------------------------------------------------
// Brush may also be a system colour index + 1 (COLOR_WINDOW + 1), as window
// classes give their backgrounds.
int FillRect(HDC DC, const RECT* Rect, HBRUSH Brush);
int FrameRect(HDC DC, const RECT* Rect, HBRUSH Brush);
BOOL InvertRect(HDC DC, const RECT* Rect);
BOOL DrawFocusRect(HDC DC, const RECT* Rect);
BOOL Rectangle(HDC DC, int Left, int Top, int Right, int Bottom);
BOOL Ellipse(HDC DC, int Left, int Top, int Right, int Bottom);
BOOL MoveToEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetCurrentPositionEx(HDC DC, POINT* Pos);
BOOL LineTo(HDC DC, int X, int Y);
BOOL Polyline(HDC DC, const POINT* Points, int Count);
BOOL Polygon(HDC DC, const POINT* Points, int Count);
BOOL PolylineTo(HDC DC, const POINT* Points, DWORD Count);
BOOL PolyPolyline(HDC DC, const POINT* Points, const DWORD* Counts, DWORD Polylines);
BOOL PolyPolygon(HDC DC, const POINT* Points, const INT* Counts, int Polygons);
// Count is 1 + 3n (PolyBezier) or 3n (PolyBezierTo, from the current position).
BOOL PolyBezier(HDC DC, const POINT* Points, DWORD Count);
BOOL PolyBezierTo(HDC DC, const POINT* Points, DWORD Count);
BOOL PolyDraw(HDC DC, const POINT* Points, const BYTE* Kinds, int Count);
BOOL RoundRect(HDC DC, int Left, int Top, int Right, int Bottom, int Width, int Height);
// Arcs of the ellipse in the box from the ray towards (XStart, YStart) to the
// ray towards (XEnd, YEnd), in the arc direction; the same rays: the whole
// ellipse.
BOOL Arc(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL ArcTo(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Chord(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
BOOL Pie(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd);
int SetPolyFillMode(HDC DC, int Mode);
int GetPolyFillMode(HDC DC);
int SetArcDirection(HDC DC, int Direction);
int GetArcDirection(HDC DC);
BOOL SetMiterLimit(HDC DC, float Limit, float* Old);
BOOL GetMiterLimit(HDC DC, float* Limit);
// Paths: between BeginPath and EndPath the drawing calls add figures (in
// device units) instead of drawing; then the path is filled, stroked or made
// the clip region, which uses it up.
BOOL BeginPath(HDC DC);
BOOL EndPath(HDC DC);
BOOL AbortPath(HDC DC);
BOOL CloseFigure(HDC DC);
BOOL FlattenPath(HDC DC);
BOOL FillPath(HDC DC);
BOOL StrokePath(HDC DC);
BOOL StrokeAndFillPath(HDC DC);
BOOL SelectClipPath(HDC DC, int Mode);
COLORREF SetPixel(HDC DC, int X, int Y, COLORREF Color);
BOOL SetPixelV(HDC DC, int X, int Y, COLORREF Color);
COLORREF GetPixel(HDC DC, int X, int Y);
BOOL PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop);
BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, DWORD Rop);
BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, DWORD Rop);
// Where the monochrome mask is 1 the foreground operation (low 24 bits of
// Rop) applies, where it is 0 the background one (high byte, MAKEROP4).
BOOL MaskBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, HBITMAP Mask, int XMask,
             int YMask, DWORD Rop);
// Source over destination: the constant alpha, and with AC_SRC_ALPHA the
// source's own (premultiplied) alpha of a 32-bit source.
BOOL AlphaBlend(HDC Dest, int X, int Y, int Width, int Height, HDC Src, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, BLENDFUNCTION Blend);

// --- text ------------------------------------------------------------------
BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* Metrics);
BOOL GetTextMetricsA(HDC DC, TEXTMETRICA* Metrics);
int GetTextFaceW(HDC DC, int Count, WCHAR* Face);
int GetTextFaceA(HDC DC, int Count, char* Face);
UINT GetTextCharset(HDC DC);
// Widths of the characters First..Last: bytes in the font's code page (A) or
// UTF-16 code units (W).
BOOL GetCharWidthA(HDC DC, UINT First, UINT Last, int* Widths);
BOOL GetCharWidthW(HDC DC, UINT First, UINT Last, int* Widths);
inline BOOL GetCharWidth(HDC DC, UINT First, UINT Last, int* Widths) { return GetCharWidthA(DC, First, Last, Widths); }
inline BOOL GetCharWidth32A(HDC DC, UINT First, UINT Last, int* Widths) { return GetCharWidthA(DC, First, Last, Widths); }
inline BOOL GetCharWidth32W(HDC DC, UINT First, UINT Last, int* Widths) { return GetCharWidthW(DC, First, Last, Widths); }
BOOL GetCharABCWidthsW(HDC DC, UINT First, UINT Last, ABC* Abc);
BOOL GetCharABCWidthsA(HDC DC, UINT First, UINT Last, ABC* Abc);
// Kerning pairs of the 'kern' table: W in UTF-16 characters, A in the bytes
// of the font's code page. With Pairs null, the number of pairs.
DWORD GetKerningPairsW(HDC DC, DWORD Count, KERNINGPAIR* Pairs);
DWORD GetKerningPairsA(HDC DC, DWORD Count, KERNINGPAIR* Pairs);
inline DWORD GetKerningPairs(HDC DC, DWORD Count, KERNINGPAIR* Pairs) { return GetKerningPairsA(DC, Count, Pairs); }
// A table of the selected font (Table as four characters in memory order, as
// MAKE_TT_TABLE_NAME builds it) or the whole font file for Table 0. Returns
// the bytes copied, the size with Buffer null, GDI_ERROR when missing.
DWORD GetFontData(HDC DC, DWORD Table, DWORD Offset, void* Buffer, DWORD Size);
constexpr DWORD MAKE_TT_TABLE_NAME(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
         (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
BOOL GetTextExtentPoint32W(HDC DC, const WCHAR* Text, int Count, SIZE* Size);
BOOL GetTextExtentPoint32A(HDC DC, const char* Text, int Count, SIZE* Size);
inline BOOL GetTextExtentPointA(HDC DC, const char* Text, int Count, SIZE* Size) {
  return GetTextExtentPoint32A(DC, Text, Count, Size);
}
inline BOOL GetTextExtentPointW(HDC DC, const WCHAR* Text, int Count, SIZE* Size) {
  return GetTextExtentPoint32W(DC, Text, Count, Size);
}
BOOL GetTextExtentExPointW(HDC DC, const WCHAR* Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size);
BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const WCHAR* Text, UINT Count, const int* Dx);
BOOL ExtTextOutA(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char* Text, UINT Count, const int* Dx);
BOOL TextOutW(HDC DC, int X, int Y, const WCHAR* Text, int Count);
BOOL TextOutA(HDC DC, int X, int Y, const char* Text, int Count);
int DrawTextW(HDC DC, const WCHAR* Text, int Count, RECT* Rect, UINT Format);
int DrawTextA(HDC DC, const char* Text, int Count, RECT* Rect, UINT Format);

// Font enumeration: one call per face and character set. Returning 0 stops.
using FONTENUMPROCW = int (*)(const LOGFONTW* Font, const TEXTMETRICW* Metrics, DWORD FontType, LPARAM Param);
// Face empty: every family; otherwise the styles of that family. Charset
// DEFAULT_CHARSET: every character set.
int EnumFontFamiliesExW(HDC DC, const LOGFONTW* Filter, FONTENUMPROCW Proc, LPARAM Param, DWORD Flags);

// Font files for this process only (fontconfig application fonts). Flags
// FR_PRIVATE; returns the number of faces added, 0 on failure.
constexpr DWORD FR_PRIVATE = 0x10;
constexpr DWORD FR_NOT_ENUM = 0x20;
int AddFontResourceExW(const WCHAR* FileName, DWORD Flags, void* Reserved);
BOOL RemoveFontResourceExW(const WCHAR* FileName, DWORD Flags, void* Reserved);

// --- system colours --------------------------------------------------------
// GetSysColor and SetSysColors: WindowShared.h. A brush per system colour,
// whose colour follows SetSysColors; never deleted.
HBRUSH GetSysColorBrush(int Index);

// --- classic frames --------------------------------------------------------
// Edges of the classic look in the system colours: outer and inner lines,
// raised or sunken, on the sides BF_ names.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT BDR_OUTER = 0x0003;
constexpr UINT BDR_INNER = 0x000C;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_TOPLEFT = BF_TOP | BF_LEFT;
constexpr UINT BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;   // fills the inside with the button face
constexpr UINT BF_SOFT = 0x1000;     // the inner lines take the lighter colours
constexpr UINT BF_ADJUST = 0x2000;   // the rectangle shrinks to the inside
constexpr UINT BF_FLAT = 0x4000;     // one shadow line outside, face inside
constexpr UINT BF_MONO = 0x8000;     // one frame line outside, window inside
// Rect in logical units of an MM_TEXT mapping. BF_DIAGONAL is not drawn.
BOOL DrawEdge(HDC DC, RECT* Rect, UINT Edge, UINT Flags);

// Frame controls: the classic pictures of buttons, check boxes, radio
// buttons, scroll arrows, menu marks and caption buttons. The glyphs are
// those of the "Marlett" face below.
constexpr UINT DFC_CAPTION = 1;
constexpr UINT DFC_MENU = 2;
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFC_BUTTON = 4;
constexpr UINT DFCS_CAPTIONCLOSE = 0x0000;
constexpr UINT DFCS_CAPTIONMIN = 0x0001;
constexpr UINT DFCS_CAPTIONMAX = 0x0002;
constexpr UINT DFCS_CAPTIONRESTORE = 0x0003;
constexpr UINT DFCS_MENUARROW = 0x0000;
constexpr UINT DFCS_MENUCHECK = 0x0001;
constexpr UINT DFCS_MENUBULLET = 0x0002;
constexpr UINT DFCS_SCROLLUP = 0x0000;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_SCROLLLEFT = 0x0002;
constexpr UINT DFCS_SCROLLRIGHT = 0x0003;
constexpr UINT DFCS_SCROLLCOMBOBOX = 0x0005;
constexpr UINT DFCS_SCROLLSIZEGRIP = 0x0008;
constexpr UINT DFCS_BUTTONCHECK = 0x0000;
constexpr UINT DFCS_BUTTONRADIOIMAGE = 0x0001;
constexpr UINT DFCS_BUTTONRADIOMASK = 0x0002;
constexpr UINT DFCS_BUTTONRADIO = 0x0004;
constexpr UINT DFCS_BUTTON3STATE = 0x0008;
constexpr UINT DFCS_BUTTONPUSH = 0x0010;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;
constexpr UINT DFCS_CHECKED = 0x0400;
constexpr UINT DFCS_TRANSPARENT = 0x0800;
constexpr UINT DFCS_HOT = 0x1000;
constexpr UINT DFCS_ADJUSTRECT = 0x2000;
constexpr UINT DFCS_FLAT = 0x4000;
constexpr UINT DFCS_MONO = 0x8000;
BOOL DrawFrameControl(HDC DC, RECT* Rect, UINT Type, UINT State);

// The "Marlett" face is built in: text drawn with a font of that face name
// draws the characters below as shapes in the text colour, each in a square
// cell as wide as the font's em height (extents measure the same cells):
// "a" check mark, "h" and "i" dots, "3" left, "4" right, "5" up and "6" down
// arrows, "8" the small right arrow of submenus, "0" minimise, "1" maximise,
// "2" restore and "r" close. Other characters are blank cells.
bool IsMarlettFace(const WCHAR* Face);
// Draws one glyph into Cell (logical units of an MM_TEXT mapping).
void DrawMarlettGlyph(HDC DC, WCHAR Glyph, const RECT& Cell, COLORREF Color);

// --- direct pixel access (layer extension) -----------------------------------
// The selected bitmap's pixels of a memory or buffer DC: bits, row stride in
// bytes (negative for bottom-up rows, pointing at the top row), size and bit
// count. False for DCs without a pixel buffer.
struct DCPixels {
  std::uint8_t* TopRow = nullptr;
  int Stride = 0;
  int Width = 0;
  int Height = 0;
  int BitsPerPixel = 0;
};
bool GetDCPixels(HDC DC, DCPixels* Pixels);
// Writes the DC's pixel buffer (or a bitmap) as a PNG file; false on failure.
bool SaveDCAsPng(HDC DC, const std::string& FileName);
bool SaveBitmapAsPng(HBITMAP Bitmap, const std::string& FileName);
