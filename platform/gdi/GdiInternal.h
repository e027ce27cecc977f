#pragma once
// The objects behind the GDI handles. Shared by the files of platform/gdi.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts/FontEngine.h"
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
};

struct HBRUSH__ : GdiObjectHeader {
  HBRUSH__() : GdiObjectHeader(OBJ_BRUSH) {}
  LOGBRUSH Log;
  bool DCBrush = false;
  int SysColor = -1;  // a system-colour brush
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

enum class DCKind { Memory, Buffer, Display, Info, Printer };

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
};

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
  // A window's place in its top-level buffer: the DC origin and the system
  // clip (buffer units), neither of which the DC's user can change.
  POINT DevOrg{0, 0};
  std::optional<std::vector<RECT>> SystemClip;

  // Transforms.
  int XToDev(double x) const;
  int YToDev(double y) const;
  double ScaleX() const;
  double ScaleY() const;
  POINT ToDev(int x, int y) const { return POINT{XToDev(x), YToDev(y)}; }
  int DevToX(int x) const;
  int DevToY(int y) const;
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
