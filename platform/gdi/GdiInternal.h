#pragma once
// The objects behind the GDI handles. Shared by the files of platform/gdi.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts/FontEngine.h"
#include "platform/gdi/EmfRecords.h"
#include "platform/gdi/Gdi.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The objects behind the handles: HPEN__ is a GdiPen and so on. Handles pass
// through HGDIOBJ (void*); every object's GdiObjectHeader is its first and
// only base, so the handle's address is the header's.
using GdiPen = HPEN__;
using GdiBrush = HBRUSH__;
using GdiFont = HFONT__;
using GdiBitmap = HBITMAP__;
using GdiRegion = HRGN__;
using GdiPalette = HPALETTE__;
using GdiDC = HDC__;

struct GdiObjectHeader {
  explicit GdiObjectHeader(DWORD type) : Type(type) {}
  virtual ~GdiObjectHeader() = default;
  DWORD Type;
  bool Stock = false;
  bool PendingDelete = false;
  int Selections = 0;  // DC states (current and saved) that hold the object
};

struct HPEN__ : GdiObjectHeader {
  HPEN__() : GdiObjectHeader(OBJ_PEN) {}
  LOGPEN Log;
  bool DCPen = false;
  // A pen of ExtCreatePen: its full style (type, cap, join) and dashes.
  bool Extended = false;
  DWORD ExtStyle = 0;
  std::vector<DWORD> Dashes;
};

struct HBRUSH__ : GdiObjectHeader {
  HBRUSH__() : GdiObjectHeader(OBJ_BRUSH) {}
  LOGBRUSH Log;
  bool DCBrush = false;
  int SysColor = -1;  // a system-colour brush
  int Hatch = -1;     // a hatched brush: its HS_ style
  // A pattern: colours (or, for a monochrome pattern, bits 0/1 drawn in the
  // text and background colours), rows top down.
  int PatWidth = 0, PatHeight = 0;
  bool PatMono = false;
  std::vector<COLORREF> PatColors;
  std::vector<std::uint8_t> PatBits;
};

struct HFONT__ : GdiObjectHeader {
  HFONT__() : GdiObjectHeader(OBJ_FONT) {}
  LOGFONTW Log;
  std::shared_ptr<fonts::FontInstance> Instance;  // at the logical size
  fonts::FontInstance* Get();
};

struct HBITMAP__ : GdiObjectHeader {
  HBITMAP__() : GdiObjectHeader(OBJ_BITMAP) {}
  int Width = 0, Height = 0, Bpp = 32;
  int Stride = 0;          // bytes per row
  bool TopDown = true;
  bool Dib = false;        // a DIB section
  DWORD Compression = BI_RGB;
  DWORD Masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> Colors;  // colour table (<= 8 bits)
  std::vector<std::uint8_t> Storage;
  std::uint8_t* Bits = nullptr;
  GdiDC* SelectedInto = nullptr;
  cairo_surface_t* Cairo = nullptr;  // an outside cairo surface being drawn into
  // Bits set in every 32-bit pixel written (0xFF000000 over an ARGB buffer,
  // whose pixels must stay opaque).
  std::uint32_t AlphaOr = 0;

  std::uint8_t* Row(int y) const { return Bits + static_cast<std::ptrdiff_t>(TopDown ? y : Height - 1 - y) * Stride; }
  std::uint32_t GetRaw(int x, int y) const;
  void SetRaw(int x, int y, std::uint32_t v);
  COLORREF RawToColor(std::uint32_t raw) const;
  std::uint32_t ColorToRaw(COLORREF c) const;
  std::uint32_t RawMask() const;
  bool IsMono() const { return Bpp == 1; }
};

struct HRGN__ : GdiObjectHeader {
  HRGN__() : GdiObjectHeader(OBJ_REGION) {}
  std::vector<RECT> Rects;  // disjoint, in bands top to bottom, left to right
};

struct HPALETTE__ : GdiObjectHeader {
  HPALETTE__() : GdiObjectHeader(OBJ_PAL) {}
  std::vector<PALETTEENTRY> Entries;
};

enum class DCKind { Memory, Buffer, Display, Info, Printer, Metafile };

struct DCState {
  GdiPen* Pen = nullptr;
  GdiBrush* Brush = nullptr;
  GdiFont* Font = nullptr;
  GdiPalette* Palette = nullptr;
  GdiBitmap* Bitmap = nullptr;
  COLORREF TextColor = 0;
  COLORREF BkColor = 0xFFFFFF;
  int BkMode = OPAQUE;
  int Rop2 = R2_COPYPEN;
  UINT TextAlign = 0;
  int StretchMode = BLACKONWHITE;
  int CharExtra = 0;
  int MapMode = MM_TEXT;
  POINT WindowOrg{0, 0}, ViewportOrg{0, 0};
  SIZE WindowExt{1, 1}, ViewportExt{1, 1};
  POINT CurPos{0, 0};
  POINT BrushOrg{0, 0};
  COLORREF DCBrushColor = 0xFFFFFF, DCPenColor = 0;
  std::optional<std::vector<RECT>> Clip;  // device units; none = whole surface
  int GraphicsMode = GM_COMPATIBLE;
  XFORM World;
  int PolyFillMode = ALTERNATE;
  int ArcDirection = AD_COUNTERCLOCKWISE;
  float MiterLimit = 10.0f;
};

// Shapes in device units, unrounded: figures of points, each open or closed.
struct DPoint {
  double x = 0, y = 0;
};
struct DFigure {
  std::vector<DPoint> Pts;
  bool Closed = false;
};
using DShape = std::vector<DFigure>;

// An enhanced metafile: the bytes of an EMF whose header and record chain
// were checked when it was made (every record at least 8 bytes, a multiple
// of 4 and inside the data).
struct GdiEnhMetaFile {
  std::vector<BYTE> Bits;
};

// The recording of an enhanced-metafile DC (MetafileRecord.cpp).
struct EmfRecorder;
void DestroyRecorder(EmfRecorder* Recorder);

struct HDC__ : GdiObjectHeader {
  HDC__() : GdiObjectHeader(OBJ_DC) {}
  ~HDC__() override;
  DCKind Kind = DCKind::Memory;
  DCState S;
  std::vector<DCState> Saved;
  std::unique_ptr<GdiBitmap> BufferBitmap;  // a Buffer DC's outside pixels
  // Printer.
  cairo_surface_t* Surface = nullptr;
  cairo_t* Cr = nullptr;
  int PageWidth = 0, PageHeight = 0, DpiX = 96, DpiY = 96;
  bool InPage = false;
  bool OwnsSurface = false;  // a file the DC writes: finished by EndDoc
  std::unique_ptr<TPrinterJob> Job;  // the job whose file the DC writes between StartDoc and EndDoc
  bool RefPrinter = false;   // a metafile DC whose reference device is a printer
  // A window's place in its top-level buffer: the DC origin and the system
  // clip (buffer units), neither of which the DC's user can change.
  POINT DevOrg{0, 0};
  std::optional<std::vector<RECT>> SystemClip;

  // A path being built (BeginPath) or finished (EndPath), in device units.
  bool PathOpen = false;
  bool PathDone = false;
  bool PathFigureOpen = false;  // LineTo and kin continue the last figure
  DShape Path;
  // An enhanced-metafile DC's recording; drawing calls record instead of drawing.
  EmfRecorder* Rec = nullptr;

  // Transforms: device = page(world(logical)) + the DC origin.
  DPoint ToDevD(double x, double y) const;
  POINT ToDev(int x, int y) const;
  // A logical rectangle in device units (its bounding box when turned).
  RECT DevRect(const RECT& Logical) const;
  DPoint FromDev(double x, double y) const;
  // Device units per logical unit along each axis (the page scale times the
  // world transform's scale); negative when the axis is flipped.
  double ScaleX() const;
  double ScaleY() const;
  double PageScaleX() const;
  double PageScaleY() const;
  // The world transform turns or shears: axis-aligned rectangles stop being so.
  bool Rotated() const { return S.World.eM12 != 0 || S.World.eM21 != 0; }
  // The rectangles drawing may touch, in device units.
  std::vector<RECT> ClipRects() const;
  RECT SurfaceRect() const;
  bool HasPixels() const { return S.Bitmap && S.Bitmap->Bits; }
  fonts::FontInstance* Font();
  // Device x pixels per y pixel (printers of unequal resolutions).
  double Aspect() const { return Kind == DCKind::Printer && DpiY > 0 ? static_cast<double>(DpiX) / DpiY : 1.0; }
  std::shared_ptr<fonts::FontInstance> AspectFont;
  GdiFont* AspectFontOf = nullptr;
};

// Number x Numerator / Denominator rounded half away from zero; -1 when the
// denominator is 0 or the result overflows.
inline int GdiMulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  long long q = p / c;
  const long long r = p % c;
  if ((r < 0 ? -r : r) * 2 >= (c < 0 ? -static_cast<long long>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > 2147483647LL || q < -2147483648LL) return -1;
  return static_cast<int>(q);
}

// Object registry.
bool IsLiveObject(const void* Object);
void RegisterObject(GdiObjectHeader* Object);
// Removes an object from the registry without freeing it.
void ForgetObject(const void* Object);
// The header of a handle (a GDI object's address), or null.
inline GdiObjectHeader* HeaderOf(const void* h) { return static_cast<GdiObjectHeader*>(const_cast<void*>(h)); }
template <typename T>
T* AsObject(const void* h, DWORD type) {
  auto* o = HeaderOf(h);
  if (!o || !IsLiveObject(o) || o->Type != type) return nullptr;
  return static_cast<T*>(o);
}
GdiDC* AsDC(HDC dc);
// A new DC of a kind with the default state (DeviceContext.cpp).
GdiDC* NewDC(DCKind Kind);
void RefObject(GdiObjectHeader* o);
void UnrefObject(GdiObjectHeader* o);
GdiBitmap* StockBitmap();  // the 1x1 monochrome bitmap of a new memory DC

// Regions.
std::vector<RECT> RegionCombine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
RECT RegionBox(const std::vector<RECT>& r);
int RegionKind(const std::vector<RECT>& r);

// Raster helpers.
std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d);
std::uint32_t Rop2Apply(int rop2, std::uint32_t p, std::uint32_t d);
// Brush pixel at device (x, y) in the bitmap's raw format.
std::uint32_t BrushRaw(const GdiDC* dc, const GdiBrush* brush, const GdiBitmap* bm, int x, int y);
COLORREF BrushColorAt(const GdiDC* dc, const GdiBrush* brush, int x, int y);
// Applies Rop3 with a brush over a device rectangle (clipped).
void PatBltDevice(GdiDC* dc, RECT r, GdiBrush* brush, std::uint8_t rop);
// Writes one pixel with the pen's binary raster operation, clipped.
void PlotPen(GdiDC* dc, int x, int y, COLORREF color, const std::vector<RECT>& clip);
bool PointInRects(const std::vector<RECT>& rects, int x, int y);
// Solid colour fill of a device rectangle on a printer.
void PrinterFill(GdiDC* dc, const RECT& r, COLORREF c);
void PrinterApplyClip(GdiDC* dc);
void MarkCairoDirty(GdiDC* dc);
void FlushCairo(GdiDC* dc);
COLORREF ResolveDCColor(const GdiDC* dc, COLORREF c);

std::uint32_t ValueMask(const GdiBitmap* Bitmap);
COLORREF PenColor(const GdiDC* dc);
// A hatched brush's pixel: true where the hatch line lies (x, y relative to
// the brush origin).
bool HatchBit(int Hatch, int x, int y);
void CairoSetColor(cairo_t* Cr, COLORREF Color);
// A one-pixel cosmetic line between device points (the last point left out
// unless IncludeLast), or any line of a wider pen.
void DrawLineDev(GdiDC* dc, POINT From, POINT To, bool IncludeLast);

// Shapes (Shapes.cpp). Logical figures become device figures through the DC's
// transform; a shape is filled with a brush (even-odd or winding rule) and
// stroked with the DC's pen. While a path is open they add to the path.
DShape ShapeToDevice(const GdiDC* dc, const DShape& LogicalShape);
void FillShapeDevice(GdiDC* dc, const DShape& Shape, bool Winding, GdiBrush* Brush);
void StrokeShapeDevice(GdiDC* dc, const DShape& Shape);
// Fills, then strokes, a logical shape (or adds it to the open path).
void DrawLogicalShape(GdiDC* dc, const DShape& LogicalShape, bool Fill, bool Stroke);
// AlphaBlend from a bitmap (source rectangle in its pixels, inside it).
BOOL AlphaBlendBitmap(GdiDC* dc, int X, int Y, int Width, int Height, const GdiBitmap* Source, int XSrc, int YSrc,
                      int SrcWidth, int SrcHeight, BLENDFUNCTION Blend);
// The core of the blits (Raster.cpp): destination logical, source in pixels.
BOOL BlitFromBitmap(GdiDC* dc, int X, int Y, int Width, int Height, const GdiBitmap* Source, COLORREF SourceBk,
                    int XSrc, int YSrc, int SrcWidth, int SrcHeight, DWORD Rop, const GdiBitmap* Mask, int XMask,
                    int YMask);
// A non-owning bitmap view of DIB bits (RLE decoded into its own storage).
bool DibView(const BITMAPINFO* Info, UINT Usage, const void* Bits, GdiBitmap& View, HDC DC);
// The sizes of a DIB's parts from its header (Available bytes at Header):
// the header with its masks and colour table, and the bits. False for a
// header this layer does not draw, one past Available, or more than
// MaxPixels pixels.
bool DibLayout(const BYTE* Header, std::uint64_t Available, UINT Usage, std::uint64_t MaxPixels,
               std::uint64_t* InfoSize, std::uint64_t* BitsSize, std::uint64_t* Pixels = nullptr);
// The pixels of all the bitmaps one metafile may draw or convert: a small
// damaged file (run-length data of a huge picture, many times over) is not
// let to keep the program busy for long.
constexpr std::uint64_t kMetafilePixelBudget = 32ull * 1024 * 1024;
// Takes a bitmap's pixels from a budget; false when they are more than is left.
inline bool SpendPixels(std::uint64_t& Budget, std::uint64_t Pixels) {
  if (Pixels > Budget) return false;
  Budget -= Pixels;
  return true;
}
// A top-down DIB section holding a DIB: 1, 4 or 8 bits with its colour
// table, 32 bits otherwise (the alpha of a 32-bit DIB kept).
HBITMAP DibSectionOf(const BITMAPINFO* Info, const void* Bits, UINT Usage, HDC DC);
// Combines device rectangles into the clip region (RGN_COPY replaces it).
void SetDeviceClip(GdiDC* dc, const std::vector<RECT>& Rects, int Mode);
// The rectangles (device units) a device shape covers under the rule.
std::vector<RECT> ShapeToRects(const DShape& Shape, bool Winding);
// Points of an elliptical arc in logical units: the ellipse in Box, from the
// angle of Start to that of End, counter-clockwise unless Clockwise.
std::vector<DPoint> ArcPoints(const RECT& Box, POINT Start, POINT End, bool Clockwise, bool FullWhenSame);
// The points of a cubic Bezier from P0 (not included) to P3.
void AppendBezier(std::vector<DPoint>& Out, DPoint P0, DPoint P1, DPoint P2, DPoint P3);
// The stock object's index, or -1 when Object is not a stock object.
int StockIndexOf(const void* Object);

// Recording (MetafileRecord.cpp). Each hook records its call when the DC is
// an enhanced-metafile DC (dc->Rec set) and does nothing otherwise; drawing
// calls on such a DC record instead of drawing. Coordinates are logical.
void RecordNoParameters(GdiDC* dc, DWORD Type);
void RecordDword(GdiDC* dc, DWORD Type, DWORD Value);
void RecordPoint(GdiDC* dc, DWORD Type, LONG X, LONG Y);
void RecordRect(GdiDC* dc, DWORD Type, const RECT& Rect);
void RecordWorldTransform(GdiDC* dc, const XFORM* Transform, DWORD Mode);
void RecordSelectObject(GdiDC* dc, GdiObjectHeader* Object);
void RecordObjectFreed(GdiObjectHeader* Object);
// Type is the 16-bit record (EMR_POLYLINE16 and kin); 32-bit points are
// recorded with the matching 32-bit record when they do not fit.
void RecordPoly(GdiDC* dc, DWORD Type16, const POINT* Points, int Count);
void RecordPolyPoly(GdiDC* dc, DWORD Type16, const POINT* Points, const int* Counts, int Polys);
void RecordPolyDraw(GdiDC* dc, const POINT* Points, const BYTE* Kinds, int Count);
void RecordArc(GdiDC* dc, DWORD Type, const RECT& Box, POINT Start, POINT End);
void RecordRoundRect(GdiDC* dc, const RECT& Box, int Width, int Height);
void RecordPathPaint(GdiDC* dc, DWORD Type);
// A clip region in device units (none with RGN_COPY: no clip region).
void RecordClipRegion(GdiDC* dc, const std::vector<RECT>* DeviceRects, int Mode);
// FillRgn and InvertRgn (region in logical units).
void RecordRegionPaint(GdiDC* dc, DWORD Type, const std::vector<RECT>& Rects, GdiBrush* Brush);
void RecordPixel(GdiDC* dc, int X, int Y, COLORREF Color);
// Text with an advance for every UTF-16 unit, and its device bounds.
void RecordText(GdiDC* dc, int X, int Y, UINT Options, const RECT* Rect, const WCHAR* Text, UINT Count,
                const std::vector<int>& Dx, bool PairDx, const RECT& DeviceBounds);
// A pattern fill of a logical rectangle with Brush (FillRect, PatBlt).
void RecordPatternFill(GdiDC* dc, const RECT& Rect, GdiBrush* Brush, DWORD Rop);
// A blit from a bitmap (none for brush-only raster operations); the source
// rectangle is in the bitmap's pixels.
void RecordBlit(GdiDC* dc, int X, int Y, int Width, int Height, const GdiBitmap* Source, COLORREF SourceBk,
                COLORREF SourceText, int XSrc, int YSrc, int SrcWidth, int SrcHeight, DWORD Rop,
                const GdiBitmap* Mask, int XMask, int YMask);
void RecordStretchDIBits(GdiDC* dc, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc,
                         int SrcWidth, int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop);
void RecordAlphaBlend(GdiDC* dc, int X, int Y, int Width, int Height, const GdiBitmap* Source, int XSrc, int YSrc,
                      int SrcWidth, int SrcHeight, BLENDFUNCTION Blend);
// Extends the recording's bounds by a device rectangle.
void RecordBounds(GdiDC* dc, const RECT& DeviceRect);
