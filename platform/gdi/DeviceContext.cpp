// Device contexts: kinds, state, object selection, mapping and clipping.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/gdi/GdiInternal.h"

namespace {
// Creates, configures and destroys drawing contexts over bitmaps, caller-owned pixels, cairo
// printer pages and plain reference devices. NewDC sets the default state and registers the
// context; the creation functions then attach a target. Most other functions look the handle up,
// read or change the current state S, and many setters pass the change on to a metafile recorder.
// Logical points go through the world transform, the page mapping and the DC origin, while clip
// rectangles are kept in the resulting surface pixels. A printer context runs StartDocW, then
// StartPage and EndPage per page, then EndDoc or AbortDoc.
int gScreenW = 1920, gScreenH = 1080, gDpiX = 96, gDpiY = 96;

}  // namespace

// The state holds a counted reference on each selected object, so every default is referenced here
// and released again through UnrefState in DeleteDC. A memory DC starts on the stock bitmap; a
// buffer DC gets its bitmap from CreateDCForPixels, and other kinds keep none.
GdiDC* NewDC(DCKind kind) {
  auto* d = new GdiDC();
  d->Kind = kind;
  d->S.Pen = static_cast<GdiPen*>(GetStockObject(BLACK_PEN));
  d->S.Brush = static_cast<GdiBrush*>(GetStockObject(WHITE_BRUSH));
  d->S.Font = static_cast<GdiFont*>(GetStockObject(SYSTEM_FONT));
  d->S.Palette = static_cast<GdiPalette*>(GetStockObject(DEFAULT_PALETTE));
  RefObject(d->S.Pen);
  RefObject(d->S.Brush);
  RefObject(d->S.Font);
  RefObject(d->S.Palette);
  if (kind == DCKind::Memory) {
    d->S.Bitmap = StockBitmap();
    RefObject(d->S.Bitmap);
  }
  RegisterObject(d);
  return d;
}

namespace {
// Counts references for a whole copied state. Bitmap is null for printer and display contexts, so
// the reference functions are handed null here. A selectable field added to DCState needs adding
// to both this function and UnrefState.
void RefState(const DCState& s) {
  RefObject(s.Pen), RefObject(s.Brush), RefObject(s.Font), RefObject(s.Palette), RefObject(s.Bitmap);
}
void UnrefState(const DCState& s) {
  UnrefObject(s.Pen), UnrefObject(s.Brush), UnrefObject(s.Font), UnrefObject(s.Palette), UnrefObject(s.Bitmap);
}
}  // namespace

// The cairo context goes before the surface it draws on. An owned surface is finished explicitly,
// so its output is completed even if someone else still holds a reference; a borrowed one just
// loses this DC's reference.
HDC__::~HDC__() {
  if (Rec) DestroyRecorder(Rec);
  if (Cr) cairo_destroy(Cr);
  if (Surface) {
    if (OwnsSurface) cairo_surface_finish(Surface);
    cairo_surface_destroy(Surface);
  }
}

// Device pixels per page unit. A viewport extent of 300 over a window extent of 200 gives 1.5, and
// extents of opposite sign give a negative, mirrored scale. MM_TEXT is 1 whatever the extents
// hold, and the zero test keeps the division defined.
double GdiDC::PageScaleX() const {
  if (S.MapMode == MM_TEXT || S.WindowExt.cx == 0) return 1.0;
  return static_cast<double>(S.ViewportExt.cx) / S.WindowExt.cx;
}
double GdiDC::PageScaleY() const {
  if (S.MapMode == MM_TEXT || S.WindowExt.cy == 0) return 1.0;
  return static_cast<double>(S.ViewportExt.cy) / S.WindowExt.cy;
}
// Length of the transformed x unit vector, so a rotation alone does not change the scale. The sign
// comes from eM11 because hypot loses it: eM11 = -2 with eM12 = 0 gives -2 times the page scale.
double GdiDC::ScaleX() const {
  const double w = std::hypot(S.World.eM11, S.World.eM12);
  return PageScaleX() * (S.World.eM11 < 0 ? -w : w);
}
double GdiDC::ScaleY() const {
  const double w = std::hypot(S.World.eM21, S.World.eM22);
  return PageScaleY() * (S.World.eM22 < 0 ? -w : w);
}
// The unrounded counterpart of ToDev: world transform first, then window origin and page scale,
// then the viewport and DC origins. The result can carry fractions of a pixel and is not clamped.
DPoint GdiDC::ToDevD(double x, double y) const {
  const XFORM& w = S.World;
  const double wx = x * w.eM11 + y * w.eM21 + w.eDx, wy = x * w.eM12 + y * w.eM22 + w.eDy;
  return DPoint{(wx - S.WindowOrg.x) * PageScaleX() + S.ViewportOrg.x + DevOrg.x,
                (wy - S.WindowOrg.y) * PageScaleY() + S.ViewportOrg.y + DevOrg.y};
}
// Device coordinates are held within a billion pixels of the origin, so that
// their differences and sums fit in 32 bits.
constexpr LONG kDeviceFar = (1 << 30) - 1;
// The comparisons are negated so that NaN fails the first one and comes out as -kDeviceFar instead
// of reaching lround, whose result would be unspecified. Halves round away from zero: 4.5 becomes
// 5 and -4.5 becomes -5.
static LONG RoundToLong(double v) {
  if (!(v > -kDeviceFar)) return -kDeviceFar;
  if (!(v < kDeviceFar)) return kDeviceFar;
  return static_cast<LONG>(std::lround(v));
}
// The scaled offset is rounded before the whole-pixel origins are added, so moving an origin
// shifts all points by the same amount. With scale 1.5, x = 3 and viewport origin -10, 4.5 rounds
// to 5 and the result is -5; rounding the sum -5.5 would give -6.
POINT GdiDC::ToDev(int x, int y) const {
  const XFORM& w = S.World;
  double wx = x, wy = y;
  // An identity transform is skipped, as the coordinates already stand in wx and wy.
  if (w.eM11 != 1 || w.eM12 != 0 || w.eM21 != 0 || w.eM22 != 1 || w.eDx != 0 || w.eDy != 0)
    wx = x * w.eM11 + y * w.eM21 + w.eDx, wy = x * w.eM12 + y * w.eM22 + w.eDy;
  // The origins are added in 64 bits: the sum is held to 32.
  auto place = [](double scaled, LONG viewport, LONG origin) {
    const long long v = static_cast<long long>(RoundToLong(scaled)) + viewport + origin;
    return static_cast<LONG>(std::clamp<long long>(v, -kDeviceFar, kDeviceFar));
  };
  return POINT{place((wx - S.WindowOrg.x) * PageScaleX(), S.ViewportOrg.x, DevOrg.x),
               place((wy - S.WindowOrg.y) * PageScaleY(), S.ViewportOrg.y, DevOrg.y)};
}
// Gives a rectangle with left <= right and top <= bottom even when a negative scale swaps the
// corners, which the clip and intersection code depends on.
RECT GdiDC::DevRect(const RECT& r) const {
  POINT a = ToDev(r.left, r.top), c = ToDev(r.right, r.bottom);
  RECT out{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  // Under rotation two opposite corners no longer bound the shape, so the other two are mapped as
  // well. The result is the upright bounding box, which covers more than the rotated rectangle
  // itself.
  if (Rotated()) {
    const POINT e = ToDev(r.right, r.top), f = ToDev(r.left, r.bottom);
    out.left = std::min({out.left, e.x, f.x}), out.right = std::max({out.right, e.x, f.x});
    out.top = std::min({out.top, e.y, f.y}), out.bottom = std::max({out.bottom, e.y, f.y});
  }
  return out;
}
// Undoes ToDevD step by step in reverse: origins off, page scale divided out, window origin added,
// then the inverse of the 2x2 world matrix. The divisions rely on the extent setters refusing
// zero.
DPoint GdiDC::FromDev(double x, double y) const {
  const double sx = PageScaleX(), sy = PageScaleY();
  const double wx = (x - DevOrg.x - S.ViewportOrg.x) / sx + S.WindowOrg.x;
  const double wy = (y - DevOrg.y - S.ViewportOrg.y) / sy + S.WindowOrg.y;
  const XFORM& w = S.World;
  const double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
  // A singular matrix has no inverse, so the page coordinates are returned as they are. The
  // transform setters refuse such matrices through UsableTransform.
  if (det == 0) return DPoint{wx, wy};
  const double ux = wx - w.eDx, uy = wy - w.eDy;
  return DPoint{(ux * w.eM22 - uy * w.eM21) / det, (uy * w.eM11 - ux * w.eM12) / det};
}

// The area that clipping starts from. A bitmap-backed DC without a bitmap yields an empty
// rectangle; printer and metafile contexts use their page size, and the remaining kinds the
// configured screen size.
RECT GdiDC::SurfaceRect() const {
  switch (Kind) {
    case DCKind::Memory:
    case DCKind::Buffer: return S.Bitmap ? RECT{0, 0, S.Bitmap->Width, S.Bitmap->Height} : RECT{};
    case DCKind::Printer:
    case DCKind::Metafile: return RECT{0, 0, PageWidth, PageHeight};
    default: return RECT{0, 0, gScreenW, gScreenH};
  }
}

// The area that may really be drawn on: the user's clip cut to the surface, then cut by the system
// clip. An unset S.Clip means no user restriction, whereas a set but empty one yields no
// rectangles and hides everything.
std::vector<RECT> GdiDC::ClipRects() const {
  RECT surf = SurfaceRect();
  std::vector<RECT> out;
  if (!S.Clip) {
    if (!IsRectEmpty(&surf)) out.push_back(surf);
  } else {
    for (const auto& r : *S.Clip) {
      RECT x;
      if (IntersectRect(&x, &r, &surf)) out.push_back(x);
    }
  }
  if (SystemClip) out = RegionCombine(out, *SystemClip, RGN_AND);
  return out;
}

// The region of the DC's user, in buffer units: offset by the DC origin.
static std::vector<RECT> FromUser(const GdiDC* d, std::vector<RECT> r) {
  for (auto& x : r) OffsetRect(&x, d->DevOrg.x, d->DevOrg.y);
  return r;
}
static std::vector<RECT> ToUser(const GdiDC* d, std::vector<RECT> r) {
  for (auto& x : r) OffsetRect(&x, -d->DevOrg.x, -d->DevOrg.y);
  return r;
}
// Without a clip region of the user's, the whole window (its system clip).
static std::vector<RECT> UserBase(const GdiDC* d) {
  if (d->S.Clip) return *d->S.Clip;
  if (d->SystemClip) return *d->SystemClip;
  return {d->SurfaceRect()};
}

// Places the user's coordinates inside a larger buffer and limits drawing to the given rectangles,
// which are in buffer units. The user's own clip in S.Clip is left as it stands and is not moved
// with the new origin.
BOOL SetDCOriginAndSystemClip(HDC dc, POINT origin, const RECT* rects, int count) {
  auto* d = AsDC(dc);
  if (!d || (count > 0 && !rects)) return FALSE;
  d->DevOrg = origin;
  // A negative count removes the system clip, while a count of 0 sets an empty one that lets
  // nothing through.
  if (count < 0) d->SystemClip.reset();
  else d->SystemClip = RegionCombine(std::vector<RECT>(rects, rects + count), {}, RGN_OR);
  return TRUE;
}

BOOL GetDCOrgEx(HDC dc, POINT* origin) {
  auto* d = AsDC(dc);
  if (!d || !origin) return FALSE;
  *origin = d->DevOrg;
  return TRUE;
}

// With an aspect of 1 the font's own instance serves. Otherwise the DC holds an instance realised
// with a different x scale, and AspectFontOf records the font it was made for, so selecting
// another font leads to a new one. The returned pointer stays owned by the font or the DC.
fonts::FontInstance* GdiDC::Font() {
  if (!S.Font) return nullptr;
  if (Aspect() == 1.0) return S.Font->Get();
  if (AspectFontOf != S.Font || !AspectFont) {
    AspectFont = fonts::Realize(S.Font->Log, 1.0, Aspect());
    AspectFontOf = S.Font;
  }
  return AspectFont.get();
}

// --- creation ---------------------------------------------------------------------
HDC CreateCompatibleDC(HDC) { return NewDC(DCKind::Memory); }

// The driver name is compared in upper case, so "display" also gives a display DC. Any other name,
// and a null one, gives an information DC; the remaining arguments are ignored.
HDC CreateDCW(const WCHAR* driver, const WCHAR*, const WCHAR*, const void*) {
  std::u16string d;
  for (int i = 0; driver && driver[i]; ++i) d += static_cast<char16_t>(std::toupper(driver[i]));
  return NewDC(d == u"DISPLAY" ? DCKind::Display : DCKind::Info);
}
HDC CreateICW(const WCHAR*, const WCHAR*, const WCHAR*, const void*) { return NewDC(DCKind::Info); }

// Wraps 32-bit top-down pixels of the caller without copying them, so the memory must stay valid
// while the DC is in use. The stride is in bytes and must hold at least w * 4: a width of 100
// needs 400.
HDC CreateDCForPixels(void* pixels, int w, int h, int stride, bool opaqueAlpha) {
  if (!pixels || w <= 0 || h <= 0 || stride < w * 4) return nullptr;
  GdiDC* d = NewDC(DCKind::Buffer);
  d->BufferBitmap = std::make_unique<GdiBitmap>();
  GdiBitmap* b = d->BufferBitmap.get();
  b->Width = w;
  b->Height = h;
  b->Bpp = 32;
  b->Stride = stride;
  b->TopDown = true;
  b->Dib = true;
  b->Bits = static_cast<std::uint8_t*>(pixels);
  // Marked as stock so that SelectedInto is not set on it by selection or RestoreDC. The DC itself
  // owns the bitmap object through BufferBitmap.
  b->Stock = true;
  b->AlphaOr = opaqueAlpha ? 0xFF000000u : 0;
  RegisterObject(b);
  d->S.Bitmap = b;
  RefObject(b);
  return d;
}

// Draws straight into the memory of a cairo image surface. Just the two 32-bit formats fit the
// buffer layout, and ARGB32 asks for opaque alpha because its top byte is meaningful, unlike that
// of RGB24. No reference is taken on the surface here, so the caller has to keep it alive.
HDC CreateDCForCairoSurface(cairo_surface_t* s) {
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  cairo_format_t f = cairo_image_surface_get_format(s);
  if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return nullptr;
  // Pending cairo drawing must reach the pixels before they are accessed directly.
  cairo_surface_flush(s);
  HDC dc = CreateDCForPixels(cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                             cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s),
                             f == CAIRO_FORMAT_ARGB32);
  if (dc) dc->BufferBitmap->Cairo = s;
  return dc;
}

// To be called before touching the pixels directly, with MarkCairoDirty after changing them.
// Without the pair, cairo may still have drawing pending or go on using cached content. Both do
// nothing when the bitmap has no cairo surface.
void FlushCairo(GdiDC* d) {
  if (d && d->S.Bitmap && d->S.Bitmap->Cairo) cairo_surface_flush(d->S.Bitmap->Cairo);
}
void MarkCairoDirty(GdiDC* d) {
  if (d && d->S.Bitmap && d->S.Bitmap->Cairo) cairo_surface_mark_dirty(d->S.Bitmap->Cairo);
}

// Adds its own reference, so the caller keeps and later drops its own. OwnsSurface is not set
// here, which makes EndDoc flush the surface rather than finish it, leaving the caller free to go
// on using it.
HDC CreatePrinterDCForSurface(cairo_surface_t* s, int w, int h, int dpiX, int dpiY) {
  if (!s || w <= 0 || h <= 0 || dpiX <= 0 || dpiY <= 0 || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return nullptr;
  GdiDC* d = NewDC(DCKind::Printer);
  d->Surface = cairo_surface_reference(s);
  d->Cr = cairo_create(s);
  d->PageWidth = w;
  d->PageHeight = h;
  d->DpiX = dpiX;
  d->DpiY = dpiY;
  // Cairo's PDF units are points, 72 to the inch, while drawing arrives in device pixels. At 600
  // dpi a page 5100 pixels wide becomes 5100 * 72 / 600 = 612 points.
  cairo_scale(d->Cr, 72.0 / dpiX, 72.0 / dpiY);
  return d;
}

HDC CreatePdfPrinterDC(const std::string& file, int w, int h, int dpiX, int dpiY) {
  if (w <= 0 || h <= 0 || dpiX <= 0 || dpiY <= 0) return nullptr;
  cairo_surface_t* s = cairo_pdf_surface_create(file.c_str(), w * 72.0 / dpiX, h * 72.0 / dpiY);
  HDC dc = CreatePrinterDCForSurface(s, w, h, dpiX, dpiY);
  // The printer DC holds its own reference by now, so this drops the creation reference. If no DC
  // was made, it frees the surface.
  cairo_surface_destroy(s);
  // From here on the DC is the one to finish the surface, which is what completes the PDF file.
  if (dc) dc->OwnsSurface = true;
  return dc;
}

// Takes ownership of the job on every path, which is why it is deleted when the arguments are
// refused. No surface exists until StartDocW has asked the job for a file name.
HDC CreateJobPrinterDC(TPrinterJob* job, int w, int h, int dpiX, int dpiY) {
  if (!job || w <= 0 || h <= 0 || dpiX <= 0 || dpiY <= 0) {
    delete job;
    return nullptr;
  }
  GdiDC* d = NewDC(DCKind::Printer);
  d->Job.reset(job);
  d->PageWidth = w;
  d->PageHeight = h;
  d->DpiX = dpiX;
  d->DpiY = dpiY;
  return d;
}

TPrinterJob* GetPrinterJob(HDC dc) {
  auto* d = AsDC(dc);
  return d && d->Kind == DCKind::Printer ? d->Job.get() : nullptr;
}

// Refused between StartPage and EndPage, since the open page already has its size. A new size
// takes effect for a job's PDF at the next StartPage.
BOOL SetPrinterPageSize(HDC dc, int w, int h) {
  auto* d = AsDC(dc);
  if (!d || d->Kind != DCKind::Printer || w <= 0 || h <= 0 || d->InPage) return FALSE;
  d->PageWidth = w;
  d->PageHeight = h;
  return TRUE;
}

// Opens the job's document: the job supplies a file name and a PDF surface is created on it. A DC
// made directly on a surface has nothing to open and reports success at once.
int StartDocW(HDC dc, const DOCINFOW* info) {
  auto* d = AsDC(dc);
  if (!d || d->Kind != DCKind::Printer) return -1;
  if (!d->Job) return 1;
  if (d->Surface) return -1;  // a job is open
  std::string file;
  if (!d->Job->Begin(info ? *info : DOCINFOW{}, file)) return -1;
  cairo_surface_t* s = cairo_pdf_surface_create(file.c_str(), d->PageWidth * 72.0 / d->DpiX, d->PageHeight * 72.0 / d->DpiY);
  // Cairo reports creation errors through the status of the surface, not by a null pointer. Begin
  // has already succeeded at this point, so the job must be told to abort.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    d->Job->Abort();
    return -1;
  }
  d->Surface = s;
  d->OwnsSurface = true;
  d->Cr = cairo_create(s);
  cairo_scale(d->Cr, 72.0 / d->DpiX, 72.0 / d->DpiY);
  return 1;
}
// Cairo wants the page size set before anything is drawn on the page, so it is done here and not
// in SetPrinterPageSize. InPage then locks the size until the page or document ends.
int StartPage(HDC dc) {
  auto* d = AsDC(dc);
  if (!d || d->Kind != DCKind::Printer) return -1;
  // Each page of a job takes the page size in force when it begins.
  if (d->Job && d->Surface)
    cairo_pdf_surface_set_size(d->Surface, d->PageWidth * 72.0 / d->DpiX, d->PageHeight * 72.0 / d->DpiY);
  d->InPage = true;
  return 1;
}
int EndPage(HDC dc) {
  auto* d = AsDC(dc);
  if (!d || d->Kind != DCKind::Printer || !d->Cr) return -1;
  // Emits the page and clears the cairo context's target for the next one; without it, the
  // following page would be drawn on top of this one.
  cairo_show_page(d->Cr);
  d->InPage = false;
  return 1;
}
// Closes the output and hands a complete file to the job. Afterwards Surface is null, so a second
// call returns -1, and a job DC can start another document.
int EndDoc(HDC dc) {
  auto* d = AsDC(dc);
  if (!d || d->Kind != DCKind::Printer || !d->Surface) return -1;
  if (d->Cr) cairo_destroy(d->Cr);
  d->Cr = nullptr;
  if (d->OwnsSurface) cairo_surface_finish(d->Surface);
  else cairo_surface_flush(d->Surface);
  // Read after finishing, because write errors can appear as late as that, and before the
  // reference is dropped, because the surface may be gone afterwards.
  bool ok = cairo_surface_status(d->Surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(d->Surface);
  d->Surface = nullptr;
  d->InPage = false;
  // Submitting comes last, when the file has been written out and closed. A failed surface aborts
  // the job instead, and a refused submission also turns the result into -1.
  if (d->Job) {
    if (ok) ok = d->Job->Submit();
    else d->Job->Abort();
  }
  return ok ? 1 : -1;
}
// A job is told to abort after the cairo objects are released, so that they no longer use its
// file. Without a job there is nothing to withdraw, and the call ends the document as EndDoc does.
int AbortDoc(HDC dc) {
  auto* d = AsDC(dc);
  if (!d || d->Kind != DCKind::Printer) return -1;
  if (!d->Job) return EndDoc(dc);
  if (!d->Surface) return -1;
  if (d->Cr) cairo_destroy(d->Cr);
  d->Cr = nullptr;
  cairo_surface_destroy(d->Surface);
  d->Surface = nullptr;
  d->InPage = false;
  d->Job->Abort();
  return 1;
}

BOOL DeleteDC(HDC dc) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  // An unfinished document is settled first, while the handle can still be looked up: an open job
  // is aborted rather than submitted half done, and a plain surface is ended normally.
  if (d->Kind == DCKind::Printer && d->Surface) {
    if (d->Job) AbortDoc(dc);
    else EndDoc(dc);
  }
  for (auto& s : d->Saved) UnrefState(s);
  d->Saved.clear();
  // The bitmap's back pointer is cleared while the bitmap is certain to exist, since dropping the
  // reference may free it. It can then be selected into another DC.
  if (d->S.Bitmap) d->S.Bitmap->SelectedInto = nullptr;
  UnrefState(d->S);
  if (d->BufferBitmap) ForgetObject(d->BufferBitmap.get());
  ForgetObject(d);
  delete d;
  return TRUE;
}

// Values of zero or less leave the present setting alone, so one measure can be changed by itself.
// The settings are shared by all contexts that answer for the screen.
void SetDisplayMetrics(int w, int h, int dx, int dy) {
  if (w > 0) gScreenW = w;
  if (h > 0) gScreenH = h;
  if (dx > 0) gDpiX = dx;
  if (dy > 0) gDpiY = dy;
}

int GetDeviceCaps(HDC dc, int index) {
  auto* d = AsDC(dc);
  if (!d) return 0;
  const bool metafile = d->Kind == DCKind::Metafile;
  const bool printer = d->Kind == DCKind::Printer || (metafile && d->RefPrinter);
  // A metafile DC answers for its reference device.
  const int dpiX = printer || metafile ? d->DpiX : gDpiX, dpiY = printer || metafile ? d->DpiY : gDpiY;
  RECT surf = d->SurfaceRect();
  // Bitmap-backed contexts report the screen they stand for, not the size of the selected bitmap.
  if (d->Kind == DCKind::Memory || d->Kind == DCKind::Buffer) surf = RECT{0, 0, gScreenW, gScreenH};
  switch (index) {
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return surf.right;
    case VERTRES: return surf.bottom;
    // Millimetres from pixels: an inch is 25.4 mm, kept whole by scaling both sides by ten. 1920
    // pixels at 96 dpi give 1920 * 254 / 960 = 508.
    case HORZSIZE: return GdiMulDiv(surf.right, 254, dpiX * 10);
    case VERTSIZE: return GdiMulDiv(surf.bottom, 254, dpiY * 10);
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case BITSPIXEL: return 32;  // a memory DC answers for the display it is compatible with
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case PHYSICALWIDTH: return printer ? d->PageWidth : 0;
    case PHYSICALHEIGHT: return printer ? d->PageHeight : 0;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    default: return 0;
  }
}

// --- selection --------------------------------------------------------------------
HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  auto* d = AsDC(dc);
  GdiObjectHeader* h = HeaderOf(handle);
  if (!d || !h || !IsLiveObject(h)) return nullptr;
  // Referencing the new object before releasing the old one matters when both are the same: the
  // count does not drop to zero in between.
  auto swap = [&](auto*& slot, auto* obj) -> HGDIOBJ {
    auto* old = slot;
    RefObject(obj);
    slot = obj;
    UnrefObject(old);
    return old;
  };
  // Just these three types are recorded from here. Regions are recorded by ExtSelectClipRgn, and
  // bitmaps are not recorded on selection.
  if (h->Type == OBJ_PEN || h->Type == OBJ_BRUSH || h->Type == OBJ_FONT) RecordSelectObject(d, h);
  switch (h->Type) {
    case OBJ_PEN: return swap(d->S.Pen, static_cast<GdiPen*>(h));
    case OBJ_BRUSH: return swap(d->S.Brush, static_cast<GdiBrush*>(h));
    case OBJ_FONT: return swap(d->S.Font, static_cast<GdiFont*>(h));
    case OBJ_BITMAP: {
      auto* b = static_cast<GdiBitmap*>(h);
      if (d->Kind != DCKind::Memory) return nullptr;
      // A bitmap may be selected into one DC at a time, with SelectedInto naming the holder. Stock
      // bitmaps are exempt, as all new memory contexts share one and it is not marked below.
      if (b->SelectedInto && b->SelectedInto != d) return nullptr;
      GdiBitmap* old = d->S.Bitmap;
      if (old == b) return old;
      if (old) old->SelectedInto = nullptr;
      if (!b->Stock) b->SelectedInto = d;
      swap(d->S.Bitmap, b);
      d->S.Clip.reset();  // a new surface: the clip region goes
      return old;
    }
    case OBJ_REGION: {
      // Selecting a region copies its rectangles into the clip, so there is no previous object to
      // return; the region kind is passed back in the handle's place.
      int r = SelectClipRgn(dc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(r));
    }
    default: return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  auto* d = AsDC(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->S.Pen;
    case OBJ_BRUSH: return d->S.Brush;
    case OBJ_FONT: return d->S.Font;
    case OBJ_PAL: return d->S.Palette;
    case OBJ_BITMAP: return d->S.Bitmap;
    default: return nullptr;
  }
}

int SaveDC(HDC dc) {
  auto* d = AsDC(dc);
  if (!d) return 0;
  RecordNoParameters(d, EMR_SAVEDC);
  // The saved copy shares the same objects, so it needs references of its own. Otherwise selecting
  // something else later could free an object that RestoreDC still has to bring back.
  RefState(d->S);
  d->Saved.push_back(d->S);
  return static_cast<int>(d->Saved.size());
}

// A positive number names a level as returned by SaveDC, a negative one counts back from the
// newest. With three levels saved, -1 means level 3 and -3 means level 1; 0 and anything beyond
// the stack fail without a change.
BOOL RestoreDC(HDC dc, int saved) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  const int n = static_cast<int>(d->Saved.size());
  int target = saved < 0 ? n + saved + 1 : saved;
  if (target <= 0 || target > n) return FALSE;
  // Metafiles hold the relative form.
  RecordDword(d, EMR_RESTOREDC, static_cast<DWORD>(target - n - 1));
  // Levels newer than the target are discarded, so their numbers are no longer valid. The target
  // itself is also taken off the stack below.
  while (static_cast<int>(d->Saved.size()) > target) {
    UnrefState(d->Saved.back());
    d->Saved.pop_back();
  }
  DCState s = d->Saved.back();
  d->Saved.pop_back();
  GdiBitmap* oldBitmap = d->S.Bitmap;
  UnrefState(d->S);
  if (oldBitmap && oldBitmap != s.Bitmap) oldBitmap->SelectedInto = nullptr;
  d->S = std::move(s);  // the saved state's references move to the current one
  // The restored bitmap may have lost its back pointer when another one was selected after SaveDC,
  // so this DC is entered again as its holder.
  if (d->S.Bitmap && !d->S.Bitmap->Stock) d->S.Bitmap->SelectedInto = d;
  return TRUE;
}

// --- attributes ---------------------------------------------------------------------
#define DC_ATTR(SetName, GetName, Type, Field)  \
  Type SetName(HDC dc, Type v) {                \
    auto* d = AsDC(dc);                         \
    if (!d) return 0;                           \
    Type old = d->S.Field;                      \
    d->S.Field = v;                             \
    return old;                                 \
  }                                             \
  Type GetName(HDC dc) {                        \
    auto* d = AsDC(dc);                         \
    return d ? d->S.Field : 0;                  \
  }

COLORREF SetTextColor(HDC dc, COLORREF c) {
  auto* d = AsDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->S.TextColor;
  // Keeps the three colour bytes and drops the flag byte of palette-relative colours: 0x02123456
  // is stored and recorded as 0x123456.
  d->S.TextColor = c & 0xFFFFFF;
  RecordDword(d, EMR_SETTEXTCOLOR, c & 0xFFFFFF);
  return old;
}
COLORREF GetTextColor(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.TextColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF c) {
  auto* d = AsDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->S.BkColor;
  d->S.BkColor = c & 0xFFFFFF;
  RecordDword(d, EMR_SETBKCOLOR, c & 0xFFFFFF);
  return old;
}
COLORREF GetBkColor(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.BkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int m) {
  auto* d = AsDC(dc);
  if (!d || (m != OPAQUE && m != TRANSPARENT)) return 0;
  int old = d->S.BkMode;
  d->S.BkMode = m;
  RecordDword(d, EMR_SETBKMODE, static_cast<DWORD>(m));
  return old;
}
int GetBkMode(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.BkMode : 0;
}
int SetROP2(HDC dc, int r) {
  auto* d = AsDC(dc);
  if (!d || r < R2_BLACK || r > R2_WHITE) return 0;
  int old = d->S.Rop2;
  d->S.Rop2 = r;
  RecordDword(d, EMR_SETROP2, static_cast<DWORD>(r));
  return old;
}
UINT SetTextAlign(HDC dc, UINT v) {
  auto* d = AsDC(dc);
  if (!d) return GDI_ERROR;
  const UINT old = d->S.TextAlign;
  d->S.TextAlign = v;
  RecordDword(d, EMR_SETTEXTALIGN, v);
  return old;
}
UINT GetTextAlign(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.TextAlign : GDI_ERROR;
}
// Generates the setter and getter from the macro above. The spacing is stored without a range
// check and without writing a record.
DC_ATTR(SetTextCharacterExtra, GetTextCharacterExtra, int, CharExtra)
#undef DC_ATTR
int GetROP2(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.Rop2 : 0;
}
int SetStretchBltMode(HDC dc, int m) {
  auto* d = AsDC(dc);
  if (!d || m < BLACKONWHITE || m > HALFTONE) return 0;
  int old = d->S.StretchMode;
  d->S.StretchMode = m;
  RecordDword(d, EMR_SETSTRETCHBLTMODE, static_cast<DWORD>(m));
  return old;
}
int GetStretchBltMode(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.StretchMode : 0;
}
COLORREF SetDCBrushColor(HDC dc, COLORREF c) {
  auto* d = AsDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->S.DCBrushColor;
  d->S.DCBrushColor = c & 0xFFFFFF;
  return old;
}
COLORREF SetDCPenColor(HDC dc, COLORREF c) {
  auto* d = AsDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->S.DCPenColor;
  d->S.DCPenColor = c & 0xFFFFFF;
  return old;
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  if (old) *old = d->S.BrushOrg;
  // Pixels are measured from the origin: held near the surface, so that the
  // differences fit.
  d->S.BrushOrg = POINT{std::clamp(x, -kDeviceFar, kDeviceFar), std::clamp(y, -kDeviceFar, kDeviceFar)};
  // The record takes the caller's values, before the clamping applied to the stored origin.
  RecordPoint(d, EMR_SETBRUSHORGEX, x, y);
  return TRUE;
}
BOOL GetBrushOrgEx(HDC dc, POINT* p) {
  auto* d = AsDC(dc);
  if (!d || !p) return FALSE;
  *p = d->S.BrushOrg;
  return TRUE;
}

// --- mapping ---------------------------------------------------------------------------
int SetMapMode(HDC dc, int m) {
  auto* d = AsDC(dc);
  if (!d || (m != MM_TEXT && m != MM_ANISOTROPIC && m != MM_ISOTROPIC)) return 0;
  int old = d->S.MapMode;
  // Isotropic mode is stored as anisotropic, which is also what GetMapMode then reports; the
  // record keeps the mode that was asked for.
  d->S.MapMode = m == MM_ISOTROPIC ? MM_ANISOTROPIC : m;
  RecordDword(d, EMR_SETMAPMODE, static_cast<DWORD>(m));
  if (m == MM_TEXT) {
    // MM_TEXT puts the extents back to 1:1, so a later switch to a scaled mode starts from a scale
    // of 1 and not from old extents.
    d->S.WindowExt = SIZE{1, 1};
    d->S.ViewportExt = SIZE{1, 1};
  }
  return old;
}
int GetMapMode(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.MapMode : 0;
}
#define ORG_FN(SetName, GetName, OffsetName, Field, RecordType)   \
  BOOL SetName(HDC dc, int x, int y, POINT* old) {                \
    auto* d = AsDC(dc);                                           \
    if (!d) return FALSE;                                         \
    if (old) *old = d->S.Field;                                   \
    d->S.Field = POINT{x, y};                                     \
    RecordPoint(d, RecordType, x, y);                             \
    return TRUE;                                                  \
  }                                                               \
  BOOL GetName(HDC dc, POINT* p) {                                \
    auto* d = AsDC(dc);                                           \
    if (!d || !p) return FALSE;                                   \
    *p = d->S.Field;                                              \
    return TRUE;                                                  \
  }                                                               \
  BOOL OffsetName(HDC dc, int x, int y, POINT* old) {             \
    auto* d = AsDC(dc);                                           \
    if (!d) return FALSE;                                         \
    if (old) *old = d->S.Field;                                   \
    d->S.Field.x += x;                                            \
    d->S.Field.y += y;                                            \
    RecordPoint(d, RecordType, d->S.Field.x, d->S.Field.y);       \
    return TRUE;                                                  \
  }
// The offset functions record the resulting origin, not the step: an origin of 5 moved by 3 is
// recorded as 8, so playback needs nothing but the set record. Old values are handed out before
// the change.
ORG_FN(SetWindowOrgEx, GetWindowOrgEx, OffsetWindowOrgEx, WindowOrg, EMR_SETWINDOWORGEX)
ORG_FN(SetViewportOrgEx, GetViewportOrgEx, OffsetViewportOrgEx, ViewportOrg, EMR_SETVIEWPORTORGEX)
#undef ORG_FN
#define EXT_FN(SetName, GetName, Field, RecordType)     \
  BOOL SetName(HDC dc, int x, int y, SIZE* old) {       \
    auto* d = AsDC(dc);                                 \
    if (!d) return FALSE;                               \
    if (old) *old = d->S.Field;                         \
    if (d->S.MapMode == MM_TEXT) return TRUE;           \
    if (x == 0 || y == 0) return FALSE;                 \
    d->S.Field = SIZE{x, y};                            \
    RecordPoint(d, RecordType, x, y);                   \
    return TRUE;                                        \
  }                                                     \
  BOOL GetName(HDC dc, SIZE* s) {                       \
    auto* d = AsDC(dc);                                 \
    if (!d || !s) return FALSE;                         \
    *s = d->S.Field;                                    \
    return TRUE;                                        \
  }
EXT_FN(SetWindowExtEx, GetWindowExtEx, WindowExt, EMR_SETWINDOWEXTEX)
EXT_FN(SetViewportExtEx, GetViewportExtEx, ViewportExt, EMR_SETVIEWPORTEXTEX)
#undef EXT_FN

BOOL LPtoDP(HDC dc, POINT* p, int n) {
  auto* d = AsDC(dc);
  if (!d || (!p && n > 0)) return FALSE;
  // Converts in place. A count of zero or less touches nothing, and a null array is accepted with
  // it.
  for (int i = 0; i < n; ++i) p[i] = d->ToDev(p[i].x, p[i].y);
  return TRUE;
}
BOOL DPtoLP(HDC dc, POINT* p, int n) {
  auto* d = AsDC(dc);
  if (!d || (!p && n > 0)) return FALSE;
  for (int i = 0; i < n; ++i) {
    DPoint l = d->FromDev(p[i].x, p[i].y);
    p[i] = POINT{RoundToLong(l.x), RoundToLong(l.y)};
  }
  return TRUE;
}

// --- clipping ------------------------------------------------------------------------------
int SelectClipRgn(HDC dc, HRGN h) { return ExtSelectClipRgn(dc, h, RGN_COPY); }

// Region rectangles are in device units, so neither the mapping nor the world transform applies to
// them; they are just shifted by the DC origin. A null region is valid with RGN_COPY alone, where
// it removes the user's clip.
int ExtSelectClipRgn(HDC dc, HRGN h, int mode) {
  auto* d = AsDC(dc);
  if (!d) return ERROR;
  if (!h) {
    if (mode != RGN_COPY) return ERROR;
    d->S.Clip.reset();
    RecordClipRegion(d, nullptr, RGN_COPY);
    return SIMPLEREGION;
  }
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!rgn) return ERROR;
  if (d->Rec) {
    const std::vector<RECT> dev = FromUser(d, rgn->Rects);
    RecordClipRegion(d, &dev, mode);
  }
  if (mode == RGN_COPY) {
    d->S.Clip = FromUser(d, rgn->Rects);
  } else {
    // A missing clip is replaced by the whole drawable area, so that RGN_DIFF cuts a hole in the
    // window rather than in nothing.
    d->S.Clip = RegionCombine(UserBase(d), FromUser(d, rgn->Rects), mode);
  }
  return RegionKind(*d->S.Clip);
}

// Takes rectangles already in surface units, so no DC origin is added, and writes no record.
// Copying goes through a union with an empty set, which gives the list the form RegionCombine
// produces.
void SetDeviceClip(GdiDC* d, const std::vector<RECT>& rects, int mode) {
  if (mode == RGN_COPY) d->S.Clip = RegionCombine(rects, {}, RGN_OR);
  else d->S.Clip = RegionCombine(UserBase(d), rects, mode);
}

static RECT DevRect(GdiDC* d, int l, int t, int r, int b) { return d->DevRect(RECT{l, t, r, b}); }

// The rectangle is in logical units, unlike a region: it is recorded as given and then mapped.
// Under a rotation the clip becomes the bounding box of the turned rectangle.
int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  auto* d = AsDC(dc);
  if (!d) return ERROR;
  RecordRect(d, EMR_INTERSECTCLIPRECT, RECT{l, t, r, b});
  RECT rc = DevRect(d, l, t, r, b);
  d->S.Clip = RegionCombine(UserBase(d), {rc}, RGN_AND);
  return RegionKind(*d->S.Clip);
}

int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
  auto* d = AsDC(dc);
  if (!d) return ERROR;
  RecordRect(d, EMR_EXCLUDECLIPRECT, RECT{l, t, r, b});
  RECT rc = DevRect(d, l, t, r, b);
  d->S.Clip = RegionCombine(UserBase(d), {rc}, RGN_DIFF);
  return RegionKind(*d->S.Clip);
}

int OffsetClipRgn(HDC dc, int x, int y) {
  auto* d = AsDC(dc);
  if (!d) return ERROR;
  RecordPoint(d, EMR_OFFSETCLIPRGN, x, y);
  if (!d->S.Clip) return SIMPLEREGION;
  const double sx = d->ScaleX(), sy = d->ScaleY();
  // A distance is scaled but gets no origins. It is rounded once, before the loop, so all
  // rectangles move by the same whole pixels and neighbours stay joined: x = 3 at scale 1.5 moves
  // each by 5.
  const int dx = RoundToLong(x * sx), dy = RoundToLong(y * sy);
  for (auto& r : *d->S.Clip)
    r = RECT{RoundToLong(static_cast<double>(r.left) + dx), RoundToLong(static_cast<double>(r.top) + dy),
             RoundToLong(static_cast<double>(r.right) + dx), RoundToLong(static_cast<double>(r.bottom) + dy)};
  return RegionKind(*d->S.Clip);
}

// Reports the user's clip alone, with the DC origin taken off again. The result 0 means that none
// is set, and the region passed in is then left unchanged.
int GetClipRgn(HDC dc, HRGN h) {
  auto* d = AsDC(dc);
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!d || !rgn) return -1;
  if (!d->S.Clip) return 0;
  rgn->Rects = ToUser(d, *d->S.Clip);
  return 1;
}

int GetClipBox(HDC dc, RECT* r) {
  auto* d = AsDC(dc);
  if (!d || !r) return ERROR;
  auto rects = d->ClipRects();
  RECT box = RegionBox(rects);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const LONG cx[2] = {box.left, box.right}, cy[2] = {box.top, box.bottom};
  // Bit 0 of i picks left or right, bit 1 top or bottom, so all four corners are converted. Their
  // extremes form the logical box, which holds up under mirrored axes and rotation; the first
  // corner starts the comparison.
  for (int i = 0; i < 4; ++i) {
    DPoint l = d->FromDev(cx[i & 1], cy[i >> 1]);
    if (i == 0 || l.x < x0) x0 = l.x;
    if (i == 0 || l.x > x1) x1 = l.x;
    if (i == 0 || l.y < y0) y0 = l.y;
    if (i == 0 || l.y > y1) y1 = l.y;
  }
  *r = RECT{RoundToLong(x0), RoundToLong(y0), RoundToLong(x1), RoundToLong(y1)};
  return RegionKind(rects);
}

BOOL PtVisible(HDC dc, int x, int y) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  POINT p = d->ToDev(x, y);
  return PointInRects(d->ClipRects(), p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC dc, const RECT* r) {
  auto* d = AsDC(dc);
  if (!d || !r) return FALSE;
  // Under a rotation this tests the bounding box, so it can answer TRUE when just a corner of that
  // box meets the clip.
  RECT rc = DevRect(d, r->left, r->top, r->right, r->bottom), tmp;
  for (const auto& c : d->ClipRects())
    if (IntersectRect(&tmp, &c, &rc)) return TRUE;
  return FALSE;
}

bool GetDCPixels(HDC dc, DCPixels* p) {
  auto* d = AsDC(dc);
  // A memory DC still on its stock bitmap counts as having no pixels to hand out.
  if (!d || !p || !d->HasPixels() || (d->S.Bitmap->Stock && d->Kind == DCKind::Memory)) return false;
  GdiBitmap* b = d->S.Bitmap;
  FlushCairo(d);
  p->TopRow = b->Row(0);
  // The stride is negated for bottom-up bitmaps, so TopRow + y * Stride finds row y either way.
  // With 400 bytes a row and bottom-up storage, row 2 lies 800 bytes before TopRow.
  p->Stride = b->TopDown ? b->Stride : -b->Stride;
  p->Width = b->Width;
  p->Height = b->Height;
  p->BitsPerPixel = b->Bpp;
  return true;
}

bool SaveDCAsPng(HDC dc, const std::string& file) {
  auto* d = AsDC(dc);
  if (!d || !d->HasPixels()) return false;
  return SaveBitmapAsPng(d->S.Bitmap, file);
}

// --- world transforms ----------------------------------------------------------------------
BOOL CombineTransform(XFORM* out, const XFORM* a, const XFORM* b) {
  if (!out || !a || !b) return FALSE;
  // Computed in a local, as out may be the same object as a or b. The result applies a first and
  // then b: doubling followed by a move of 10 takes x = 3 to 16, the opposite order takes it to
  // 26.
  XFORM r;
  r.eM11 = a->eM11 * b->eM11 + a->eM12 * b->eM21;
  r.eM12 = a->eM11 * b->eM12 + a->eM12 * b->eM22;
  r.eM21 = a->eM21 * b->eM11 + a->eM22 * b->eM21;
  r.eM22 = a->eM21 * b->eM12 + a->eM22 * b->eM22;
  r.eDx = a->eDx * b->eM11 + a->eDy * b->eM21 + b->eDx;
  r.eDy = a->eDx * b->eM12 + a->eDy * b->eM22 + b->eDy;
  *out = r;
  return TRUE;
}

static bool IsIdentity(const XFORM& x) {
  return x.eM11 == 1 && x.eM12 == 0 && x.eM21 == 0 && x.eM22 == 1 && x.eDx == 0 && x.eDy == 0;
}
// Accepts finite values with a non-zero determinant, which FromDev needs to convert back. The
// products are formed in double, where two float factors multiply without rounding.
static bool UsableTransform(const XFORM& x) {
  for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
    if (!std::isfinite(v)) return false;
  return static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21 != 0;
}

int SetGraphicsMode(HDC dc, int mode) {
  auto* d = AsDC(dc);
  if (!d || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  // Compatible mode has no world transform, so it cannot be entered while one is in force; set the
  // identity first.
  if (mode == GM_COMPATIBLE && !IsIdentity(d->S.World)) return 0;
  const int old = d->S.GraphicsMode;
  d->S.GraphicsMode = mode;
  return old;
}
int GetGraphicsMode(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.GraphicsMode : 0;
}

BOOL SetWorldTransform(HDC dc, const XFORM* x) {
  auto* d = AsDC(dc);
  if (!d || !x || d->S.GraphicsMode != GM_ADVANCED || !UsableTransform(*x)) return FALSE;
  d->S.World = *x;
  RecordWorldTransform(d, x, MWT_SET);
  return TRUE;
}
BOOL GetWorldTransform(HDC dc, XFORM* x) {
  auto* d = AsDC(dc);
  if (!d || !x) return FALSE;
  *x = d->S.World;
  return TRUE;
}
BOOL ModifyWorldTransform(HDC dc, const XFORM* x, DWORD mode) {
  auto* d = AsDC(dc);
  if (!d || d->S.GraphicsMode != GM_ADVANCED) return FALSE;
  // The new matrix is built aside and checked before it is stored, so a refused call leaves the
  // current transform intact. Left multiplication applies x before the existing transform, right
  // multiplication after it.
  XFORM r;
  switch (mode) {
    case MWT_IDENTITY: break;
    case MWT_LEFTMULTIPLY:
      if (!x) return FALSE;
      CombineTransform(&r, x, &d->S.World);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!x) return FALSE;
      CombineTransform(&r, &d->S.World, x);
      break;
    case MWT_SET:
      if (!x) return FALSE;
      r = *x;
      break;
    default: return FALSE;
  }
  if (!UsableTransform(r)) return FALSE;
  d->S.World = r;
  // The record holds the caller's matrix and mode rather than the combined result, so playback
  // combines it with the transform in force there.
  RecordWorldTransform(d, x, mode);
  return TRUE;
}

// Extent times Num / Denom on each axis, set through Set (so that it is
// recorded); the old extent in Old.
static BOOL ScaleExtent(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old, bool window) {
  auto* d = AsDC(dc);
  if (!d || xDenom == 0 || yDenom == 0) return FALSE;
  const SIZE e = window ? d->S.WindowExt : d->S.ViewportExt;
  if (old) *old = e;
  if (d->S.MapMode == MM_TEXT) return TRUE;
  const SIZE n{GdiMulDiv(e.cx, xNum, xDenom), GdiMulDiv(e.cy, yNum, yDenom)};
  // An extent that shrinks to zero is refused: 1 scaled by 1/4 would leave nothing to divide by.
  // The old extent has already been reported by then.
  if (n.cx == 0 || n.cy == 0) return FALSE;
  return window ? SetWindowExtEx(dc, n.cx, n.cy, nullptr) : SetViewportExtEx(dc, n.cx, n.cy, nullptr);
}
BOOL ScaleViewportExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  return ScaleExtent(dc, xNum, xDenom, yNum, yDenom, old, false);
}
BOOL ScaleWindowExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  return ScaleExtent(dc, xNum, xDenom, yNum, yDenom, old, true);
}

int SetPolyFillMode(HDC dc, int mode) {
  auto* d = AsDC(dc);
  if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
  const int old = d->S.PolyFillMode;
  d->S.PolyFillMode = mode;
  RecordDword(d, EMR_SETPOLYFILLMODE, static_cast<DWORD>(mode));
  return old;
}
int GetPolyFillMode(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.PolyFillMode : 0;
}
int SetArcDirection(HDC dc, int dir) {
  auto* d = AsDC(dc);
  if (!d || (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE)) return 0;
  const int old = d->S.ArcDirection;
  d->S.ArcDirection = dir;
  RecordDword(d, EMR_SETARCDIRECTION, static_cast<DWORD>(dir));
  return old;
}
int GetArcDirection(HDC dc) {
  auto* d = AsDC(dc);
  return d ? d->S.ArcDirection : 0;
}
BOOL SetMiterLimit(HDC dc, float limit, float* old) {
  auto* d = AsDC(dc);
  // Written as a negated comparison so that NaN is refused along with limits below 1.
  if (!d || !(limit >= 1.0f)) return FALSE;
  if (old) *old = d->S.MiterLimit;
  d->S.MiterLimit = limit;
  RecordDword(d, EMR_SETMITERLIMIT, static_cast<DWORD>(limit));
  return TRUE;
}
BOOL GetMiterLimit(HDC dc, float* limit) {
  auto* d = AsDC(dc);
  if (!d || !limit) return FALSE;
  *limit = d->S.MiterLimit;
  return TRUE;
}
