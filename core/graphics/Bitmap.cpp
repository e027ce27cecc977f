/*
 * Implements a bitmap object over a reference-counted image that several bitmaps may share. The
 * image can hold a device-dependent handle, a DIB section, or one handle serving as both, and its
 * DIB field describes the format. Changes go through PrepareForDrawing, or through ReplaceWithCopy
 * and AdoptImage, so that sharers keep their own pixels. GDI lets a bitmap be selected into one
 * device context at a time, so the canvas context is given back before a handle is copied, deleted
 * or selected elsewhere. Loading and saving pass through TRaster, with AssignRaster building a DIB
 * section and ToRaster reading one back.
 */
#include "core/graphics/Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include "core/Exceptions.h"
#include "core/graphics/Palettes.h"
#include "core/pictures/Bmp.h"
#include "core/pictures/Resample.h"
#include "platform/window/WindowExtras.h"

namespace {

// The description of a bitmap handle; a handle without pixel bits counts as
// device-dependent (header size 0).
DIBSECTION DescribeHandle(HBITMAP h) {
  DIBSECTION d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  if (!h) return d;
  const int got = GetObject(h, sizeof d, &d);
  // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it writes just
  // the BITMAP part and returns a smaller size. That part is kept and the rest zeroed, since
  // biSize 0 is what ReadHandleType and IsMonochrome take as device-dependent.
  if (got < static_cast<int>(sizeof d) || !d.dsBm.bmBits) {
    BITMAP bm = d.dsBm;
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.dsBm = bm;
    d.dsBm.bmBits = nullptr;
  }
  return d;
}

// The system palette is passed on as it is, which matches DeletePaletteUnlessSystem: an image can
// hold it like a palette of its own and still not delete it.
HPALETTE CopyPaletteUnlessSystem(HPALETTE p) {
  if (!p || p == SystemPalette16()) return p;
  return DuplicatePalette(p);
}

// The bitmap is taken out of the canvas contexts first, because DeleteObject fails on a bitmap
// that is still selected.
void DeleteBitmapHandle(HBITMAP h) {
  if (!h) return;
  DeselectBitmapEverywhere(h);
  DeleteObject(h);
}

}  // namespace

// FreeHandle skips Handle when it equals DIBHandle, so a handle serving as both is deleted once,
// here.
TBitmapImage::~TBitmapImage() {
  FreeHandle();
  DeleteBitmapHandle(DIBHandle);
}

// Leaves DIBHandle and DIB alone: pixels held in a DIB section survive, and EnsureHandle can point
// Handle at them again.
void TBitmapImage::FreeHandle() {
  if (Handle && Handle != DIBHandle) DeleteBitmapHandle(Handle);
  DeleteBitmapHandle(MaskHandle);
  DeletePaletteUnlessSystem(Palette);
  Handle = nullptr;
  MaskHandle = nullptr;
  Palette = nullptr;
}

// Gives the canvas a memory context with the owner's bitmap selected, and does nothing if it
// already has one. An image without pixels leaves Handle null.
void TBitmapCanvas::AllocateDeviceContext() {
  if (Handle || !Owner) return;
  Owner->EnsureHandle();
  HBITMAP bm = Owner->image_->Handle;
  if (!bm) return;
  // The image may be shared, so the canvas of another TBitmap can be holding this bitmap;
  // SelectObject would then fail.
  DeselectBitmapEverywhere(bm);
  // Must run before the bitmap is selected below, because building the palette may read the colour
  // table of the same handle.
  Owner->EnsurePalette();
  ownDC_ = CreateCompatibleDC(nullptr);
  oldBitmap_ = SelectObject(ownDC_, bm);
  if (HPALETTE pal = Owner->image_->Palette) {
    oldPalette_ = SelectPalette(ownDC_, pal, TRUE);
    RealizePalette(ownDC_);
  }
  SetHandle(ownDC_);
}

void TBitmapCanvas::ReleaseContext() {
  if (!ownDC_) return;
  HDC dc = ownDC_;
  // Cleared before any other call, so a nested ReleaseContext returns at once and the context is
  // deleted only once.
  ownDC_ = nullptr;
  SetHandle(nullptr);
  // Putting the former bitmap back frees the image's bitmap to be deleted or selected into another
  // context.
  SelectObject(dc, oldBitmap_);
  if (oldPalette_) SelectPalette(dc, oldPalette_, TRUE);
  DeleteDC(dc);
  oldBitmap_ = nullptr;
  oldPalette_ = nullptr;
}

// Only a bitmap canvas that holds a device context (its Handle) has one to
// give back; the others are passed over without asking their class, which
// matters because every window message ends by freeing the contexts.
void DeselectBitmapEverywhere(HBITMAP bm) {
  if (!bm) return;
  auto& list = LiveCanvases();
  for (size_t i = list.size(); i-- > 0;) {
    // The index is checked again on each pass because releasing a context may shorten the list;
    // walking backwards keeps the remaining indexes usable.
    if (i >= list.size() || !list[i]->Handle) continue;
    auto* b = dynamic_cast<TBitmapCanvas*>(list[i]);
    // There is no early exit: bitmaps sharing an image have the same Handle, so more than one
    // canvas can match.
    if (b && b->Owner && b->Owner->Image() && b->Owner->Image()->Handle == bm) b->ReleaseContext();
  }
}

void FreeAllBitmapContexts() {
  auto& list = LiveCanvases();
  for (size_t i = list.size(); i-- > 0;) {
    if (i >= list.size() || !list[i]->Handle) continue;
    if (auto* b = dynamic_cast<TBitmapCanvas*>(list[i])) b->ReleaseContext();
  }
}

TGraphicClass TBitmap::StaticClass() { return GraphicClassOf<TBitmap>("TBitmap"); }

// Starts with an empty image, so the methods can use image_ without a null check.
TBitmap::TBitmap() { NewImage(); }

// The canvas reaches the image through its owner, so it goes first. image_ is cleared before
// Release because destroying the image calls DeselectBitmapEverywhere, which skips owners whose
// image is null.
TBitmap::~TBitmap() {
  ReleaseCanvasContext();
  canvas_.reset();
  TBitmapImage* img = image_;
  image_ = nullptr;
  if (img) img->Release();
}

// Drops this bitmap's reference and starts an empty image; other sharers keep the old one. The
// mask and palette flags described the old image, so they are reset.
void TBitmap::NewImage() {
  auto* img = new TBitmapImage();
  img->Reference();
  if (image_) image_->Release();
  image_ = img;
  maskValid_ = false;
  paletteIgnored_ = false;
}

void TBitmap::ReleaseCanvasContext() {
  if (canvas_) canvas_->ReleaseContext();
}

// Takes ownership of h and pal, which the image's destructor will delete. Callers therefore pass a
// copy or a handle they give up.
void TBitmap::AdoptImage(HBITMAP h, HPALETTE pal, const DIBSECTION& d) {
  auto* img = new TBitmapImage();
  img->Reference();
  img->Handle = h;
  img->Palette = pal;
  img->DIB = d;
  // Pixel bits mean a DIB section, which then serves as both handles. A device-dependent bitmap
  // leaves DIBHandle null until EnsureDib makes one.
  if (d.dsBm.bmBits) img->DIBHandle = h;
  if (image_) image_->Release();
  image_ = img;
  maskValid_ = false;
  paletteIgnored_ = false;
}

// Here d is the wanted format, not that of h. The copy is made before AdoptImage releases the old
// image, which may own h and pal.
void TBitmap::ReplaceWithCopy(HBITMAP h, HPALETTE pal, DIBSECTION d) {
  ReleaseCanvasContext();
  HPALETTE copied = CopyPaletteUnlessSystem(pal);
  HBITMAP copy = CopyBitmapImage(h, pal, copied, canvas_.get(), d);
  // The new handle is described afresh, since its bits pointer differs from that in d. If the copy
  // failed, the image has no handle but keeps the wanted format.
  AdoptImage(copy, copied, copy ? DescribeHandle(copy) : d);
}

// Runs before pixels change. A shared image is replaced by a private copy; an unshared one that
// has both forms loses its DIB section, which drawing on Handle would leave out of date. EnsureDib
// makes it again on demand.
void TBitmap::PrepareForDrawing() {
  if (image_->RefCount > 1) {
    EnsureHandle();
    ReplaceWithCopy(image_->Handle, image_->Palette, image_->DIB);
  } else if (image_->DIBHandle && image_->Handle && image_->Handle != image_->DIBHandle) {
    DeleteBitmapHandle(image_->DIBHandle);
    image_->DIBHandle = nullptr;
    image_->DIB = DescribeHandle(image_->Handle);
  }
}

// A DIB section can be selected into a context like any other bitmap, so it serves as Handle
// without a copy. An empty image still has a null Handle afterwards.
void TBitmap::EnsureHandle() {
  if (!image_->Handle) image_->Handle = image_->DIBHandle;
}

// Adds a DIB section beside the device-dependent handle, which stays. On failure DIBHandle remains
// null, so callers check it or the bits pointer.
void TBitmap::EnsureDib() {
  if (!image_->Handle || image_->DIBHandle) return;
  EnsurePalette();
  BITMAP bm;
  if (GetObject(image_->Handle, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return;
  DIBSECTION d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  // A header size of 40 asks for a DIB section, and the positive height below for bottom-up rows.
  d.dsBmih.biSize = 40;
  d.dsBmih.biWidth = bm.bmWidth;
  d.dsBmih.biHeight = bm.bmHeight;
  d.dsBmih.biPlanes = 1;
  d.dsBmih.biBitCount = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
  image_->DIBHandle = CopyBitmapImage(image_->Handle, image_->Palette, image_->Palette, nullptr, d);
  if (image_->DIBHandle) image_->DIB = DescribeHandle(image_->DIBHandle);
}

// Builds the palette on first need. When none applies, paletteIgnored_ records that, so the search
// is not repeated until the image is replaced.
void TBitmap::EnsurePalette() {
  if (paletteIgnored_ || image_->Palette) return;
  if (image_->DIBHandle && image_->DIB.dsBmih.biBitCount <= 8 && image_->DIB.dsBmih.biBitCount > 0) {
    // Reading the colour table needs the DIB section selected into a context, so a canvas holding
    // it must let go first.
    if (image_->DIBHandle == image_->Handle) DeselectBitmapEverywhere(image_->Handle);
    // The table has one entry per pixel value: 16 for 4 bits, 256 for 8.
    image_->Palette = PaletteFromColorTable(image_->DIBHandle, nullptr, 1 << image_->DIB.dsBmih.biBitCount);
  }
  // A screen of fewer colours than the bitmap shows it through a halftone
  // palette (the display layer's screens are true colour).
  if (!image_->Palette) {
    const int screenBits = GetDeviceCaps(ScreenDC(), BITSPIXEL) * GetDeviceCaps(ScreenDC(), PLANES);
    const int ownBits = image_->DIB.dsBmih.biSize ? image_->DIB.dsBmih.biBitCount
                                                  : image_->DIB.dsBm.bmBitsPixel * image_->DIB.dsBm.bmPlanes;
    // An 8-bit screen showing a 24-bit bitmap sets this, for example. ToRaster tests the flag to
    // keep such a display palette out of the picture data.
    if (screenBits < ownBits) image_->Halftone = true;
    if (image_->Halftone) image_->Palette = CreateHalftonePalette(ScreenDC());
  }
  if (!image_->Palette) paletteIgnored_ = true;
}

// Rebuilds the mask lazily. maskBitsValid_ falls when Changed runs, maskValid_ when the image or
// the transparent colour is replaced; both must hold for the old mask to be kept.
void TBitmap::RefreshMask() {
  if (maskBitsValid_ && maskValid_ && image_->MaskHandle) return;
  // Must come before the context is released, because finding the colour may read a pixel through
  // the canvas and so take the context again. The masking keeps the three colour bytes.
  const COLORREF color = static_cast<COLORREF>(GetTransparentColor()) & 0xFFFFFF;
  DeleteBitmapHandle(image_->MaskHandle);
  image_->MaskHandle = nullptr;
  ReleaseCanvasContext();
  EnsureHandle();
  image_->MaskHandle = MakeColorMask(image_->Handle, image_->Palette, color);
  maskBitsValid_ = maskValid_ = true;
}

// The canvas is created once and outlives changes of image, since it finds the image through its
// owner. Its OnChanging hook separates a shared image before drawing, and OnChange outdates the
// mask.
TBitmapCanvas* TBitmap::GetCanvas() {
  EnsureHandle();
  if (!canvas_) {
    canvas_ = std::make_unique<TBitmapCanvas>(this);
    canvas_->OnChange = [this](TObject*) { Changed(this); };
    canvas_->OnChanging = [this](TObject*) { PrepareForDrawing(); };
  }
  return canvas_.get();
}

// Makes the image private and frees the handle from the canvas, so the caller can select and draw
// on it without altering other sharers. The image still owns the handle.
HBITMAP TBitmap::GetHandle() {
  ReleaseCanvasContext();
  EnsureHandle();
  PrepareForDrawing();
  return image_->Handle;
}

HBITMAP TBitmap::GetMaskHandle() {
  RefreshMask();
  return image_->MaskHandle;
}

bool TBitmap::GetEmpty() const { return !image_->Handle && !image_->DIBHandle; }
std::int32_t TBitmap::GetWidth() const { return image_->DIB.dsBm.bmWidth; }
std::int32_t TBitmap::GetHeight() const { return std::abs(image_->DIB.dsBm.bmHeight); }

// Returns 1 for device-dependent and 0 for a DIB section. A separate Handle decides even when a
// DIB copy exists beside it; with no pixels, the header size in the description decides.
std::int32_t TBitmap::ReadHandleType() const {
  if ((image_->Handle && image_->Handle != image_->DIBHandle) || (!image_->DIBHandle && image_->DIB.dsBmih.biSize == 0))
    return 1;
  return 0;
}

bool TBitmap::IsMonochrome() const {
  const DIBSECTION& d = image_->DIB;
  if (d.dsBmih.biSize) return d.dsBmih.biPlanes == 1 && d.dsBmih.biBitCount == 1;
  return d.dsBm.bmPlanes == 1 && d.dsBm.bmBitsPixel == 1;
}

std::int32_t TBitmap::ReadPixelFormat() const {
  if (ReadHandleType() == 1) return pfDevice;
  const DIBSECTION& d = image_->DIB;
  switch (d.dsBmih.biBitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16:
      if (d.dsBmih.biCompression == BI_RGB) return pf15bit;
      // The six-bit green mask 0x07E0 identifies the 5-6-5 layout; plain BI_RGB at 16 bits is
      // 5-5-5.
      if (d.dsBmih.biCompression == BI_BITFIELDS && d.dsBitfields[1] == 0x07E0) return pf16bit;
      return pf32bit;
    case 24: return pf24bit;
    default: return pf32bit;
  }
}

void TBitmap::Changed(TObject* sender) {
  maskBitsValid_ = false;
  TGraphic::Changed(sender);
}

// Assigning another bitmap copies no pixels: both share one image until a change separates them. A
// null source empties this bitmap, and other kinds of source go to TGraphic.
void TBitmap::Assign(TPersistent* source) {
  if (source && !dynamic_cast<TBitmap*>(source)) return TGraphic::Assign(source);
  auto* b = static_cast<TBitmap*>(source);
  if (b == this) return;
  ReleaseCanvasContext();
  if (b) {
    b->image_->Reference();
    image_->Release();
    image_ = b->image_;
    TransparentColor = b->TransparentColor;
    TransparentMode = b->TransparentMode;
    maskValid_ = false;
    paletteIgnored_ = false;
  } else {
    NewImage();
  }
  PaletteModified = GetPalette() != nullptr;
  Changed(this);
}

// Takes ownership of h, unlike LoadFromHandle, which copies it.
void TBitmap::SetHandle(HBITMAP h) {
  if (h == image_->Handle) return;
  ReleaseCanvasContext();
  const DIBSECTION d = DescribeHandle(h);
  HPALETTE pal = image_->Palette;
  // The old palette carries over. A shared image keeps its own, so a copy is taken; otherwise it
  // is moved and cleared in the old image, whose release would delete it.
  if (image_->RefCount > 1) {
    pal = CopyPaletteUnlessSystem(pal);
  } else {
    image_->Palette = nullptr;
  }
  AdoptImage(h, pal, d);
  Changed(this);
}

// Copies the bitmap and palette, so the caller still owns both handles.
void TBitmap::LoadFromHandle(HBITMAP h, HPALETTE pal) {
  ReleaseCanvasContext();
  ReplaceWithCopy(h, pal, DescribeHandle(h));
  PaletteModified = pal != nullptr;
  Changed(this);
}

void TBitmap::SetHandleType(std::int32_t type) {
  if (type == ReadHandleType()) return;
  if (GetEmpty()) {
    // Without pixels, the header size alone records the type, and SetSize later passes it on.
    image_->DIB.dsBmih.biSize = type == 1 ? 0 : 40;
    return;
  }
  ReleaseCanvasContext();
  EnsurePalette();
  if (type == 1) {
    DIBSECTION d = image_->DIB;
    // Header size 0 asks CopyBitmapImage for a device-dependent bitmap, which has no top-down
    // form, hence the absolute height.
    d.dsBmih.biSize = 0;
    d.dsBm.bmHeight = std::abs(d.dsBm.bmHeight);
    if (image_->RefCount > 1) {
      ReplaceWithCopy(image_->DIBHandle, image_->Palette, d);
    } else {
      HBITMAP ddb = CopyBitmapImage(image_->DIBHandle, image_->Palette, image_->Palette, nullptr, d);
      if (!ddb) return;
      // Nothing is lost by overwriting Handle: the type was 0, so it was null or the same as
      // DIBHandle, which stays as the second form.
      image_->Handle = ddb;
    }
  } else {
    EnsureDib();
    if (!image_->DIBHandle) return;
    if (image_->RefCount > 1) {
      ReplaceWithCopy(image_->DIBHandle, image_->Palette, image_->DIB);
    } else {
      // The DIB section now holds the pixels, so the device bitmap can go and DIBHandle takes over
      // both roles.
      DeleteBitmapHandle(image_->Handle);
      image_->Handle = image_->DIBHandle;
      DeleteBitmapHandle(image_->MaskHandle);
      image_->MaskHandle = nullptr;
      maskValid_ = false;
    }
  }
  Changed(this);
}

void TBitmap::SetPixelFormat(std::int32_t format) {
  if (format == ReadPixelFormat()) return;
  if (format == pfDevice) return SetHandleType(1);
  // Indexed by format. The two 16-bit entries differ only in the masks set below.
  static const WORD bitsOf[8] = {0, 1, 4, 8, 16, 16, 24, 32};
  if (format < 0 || format > 7) return;
  DIBSECTION d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.dsBmih.biSize = 40;
  d.dsBmih.biWidth = GetWidth();
  d.dsBmih.biHeight = GetHeight();
  d.dsBmih.biPlanes = 1;
  d.dsBmih.biBitCount = bitsOf[format];
  HPALETTE pal = GetPalette();
  HPALETTE halftone = nullptr;
  // The system palette is shared and is not deleted here; the halftone palette below is created
  // for this call and must be deleted on both ways out.
  if (format == pf4bit) pal = SystemPalette16();
  if (format == pf8bit) pal = halftone = CreateHalftonePalette(ScreenDC());
  if (format == pf16bit) {
    d.dsBmih.biCompression = BI_BITFIELDS;
    // Five bits of red, six of green and five of blue, from the top bit down.
    d.dsBitfields[0] = 0xF800;
    d.dsBitfields[1] = 0x07E0;
    d.dsBitfields[2] = 0x001F;
  }
  if (GetEmpty()) {
    // Only the description changes; SetSize makes the image in this format.
    image_->DIB = d;
    DeletePaletteUnlessSystem(halftone);
    return;
  }
  HBITMAP h = GetHandle();
  ReplaceWithCopy(h, pal, d);  // the bitmap keeps a copy of the palette
  DeletePaletteUnlessSystem(halftone);
  PaletteModified = pal != nullptr;
  Changed(this);
}

// Negative sizes are ignored. An empty bitmap passes the first test even at its described size, so
// that its pixels still get made.
void TBitmap::SetSize(std::int32_t w, std::int32_t h) {
  if (w == GetWidth() && h == GetHeight() && !GetEmpty()) return;
  if (w < 0 || h < 0) return;
  EnsureHandle();
  DIBSECTION d = image_->DIB;
  const bool topDown = d.dsBmih.biHeight < 0;
  d.dsBm.bmWidth = w;
  d.dsBm.bmHeight = h;
  if (d.dsBmih.biSize) {
    d.dsBmih.biWidth = w;
    // The sign of the height carries the row order: a top-down bitmap set to 50 rows gets -50.
    d.dsBmih.biHeight = topDown ? -h : h;
    // The old byte count no longer fits the new size; zero is valid for uncompressed data.
    d.dsBmih.biSizeImage = 0;
  }
  if (w == 0 || h == 0) {
    ReleaseCanvasContext();
    // A zero side leaves no pixels, but the description is kept, so a later SetSize creates the
    // image in the same format. The bits pointer is cleared because it belonged to the old image.
    NewImage();
    image_->DIB = d;
    image_->DIB.dsBm.bmBits = nullptr;
  } else {
    ReplaceWithCopy(image_->Handle, image_->Palette, d);
  }
  Changed(this);
}

void TBitmap::SetMonochromeFlag(bool value) {
  if (IsMonochrome() == value || GetEmpty()) return;
  DIBSECTION d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.dsBm.bmWidth = GetWidth();
  d.dsBm.bmHeight = GetHeight();
  // With the header size left at 0, this describes a device-dependent bitmap, whose depth comes
  // from these two fields.
  d.dsBm.bmPlanes = 1;
  d.dsBm.bmBitsPixel = static_cast<WORD>(value ? 1 : 32);
  ReplaceWithCopy(GetHandle(), image_->Palette, d);
  Changed(this);
}

HPALETTE TBitmap::GetPalette() {
  EnsurePalette();
  return image_->Palette;
}

// The image takes over pal, so the caller must not delete it. Passing the current palette does
// nothing.
void TBitmap::SetPalette(HPALETTE pal) {
  if (pal == image_->Palette) return;
  ReleaseCanvasContext();
  EnsureHandle();
  if ((pal || image_->RefCount > 1) && image_->Handle) {
    DIBSECTION d = image_->DIB;
    HBITMAP copy = CopyBitmapImage(image_->Handle, image_->Palette, pal, nullptr, d);
    AdoptImage(copy, pal, copy ? DescribeHandle(copy) : d);
  } else if (pal) {
    image_->Palette = pal;
  } else {
    DeletePaletteUnlessSystem(image_->Palette);
    image_->Palette = nullptr;
  }
  // A DIB section of 8 bits or fewer draws from its own colour table, so a new palette has no
  // effect on it until written there.
  if (pal && image_->DIBHandle && image_->DIB.dsBmih.biBitCount <= 8)
    SetDibColorTableFromPalette(image_->DIBHandle, pal, image_->DIB);
  PaletteModified = true;
  Changed(this);
}

TColor TBitmap::GetTransparentColor() {
  if (TransparentColor != clDefaultTransparent)
    return static_cast<TColor>(ResolveColorToRGB(TransparentColor) | 0x2000000);
  // White stands in where there is no pixel to read or the bitmap is monochrome; otherwise the
  // bottom left pixel gives the default colour.
  if (IsMonochrome() || GetWidth() == 0 || GetHeight() == 0) return 0x2FFFFFF;
  return GetCanvas()->ReadPixel(0, GetHeight() - 1) | 0x2000000;
}

void TBitmap::WriteTransparentColor(TColor c) {
  if (c == TransparentColor) return;
  TransparentColor = c;
  TransparentMode = c != clDefaultTransparent;
  // The mask is stored in the image, so a shared one is separated first; otherwise the new colour
  // would replace the mask of the other bitmaps.
  if (image_->RefCount > 1) PrepareForDrawing();
  maskValid_ = false;
  Changed(this);
}

// Replaces the bitmap by its own mask for the given colour. If the mask cannot be made, the bitmap
// stays as it was.
void TBitmap::MakeMaskOf(TColor color) {
  ReleaseCanvasContext();
  EnsureHandle();
  if (!image_->Handle) return;
  HBITMAP m = MakeColorMask(image_->Handle, image_->Palette, ResolveColorToRGB(color));
  if (!m) return;
  AdoptImage(m, CopyPaletteUnlessSystem(image_->Palette), DescribeHandle(m));
  Changed(this);
}

// Deletes the device bitmap only once a DIB section holds the pixels. EnsureHandle later uses that
// section as Handle.
void TBitmap::ReleaseDeviceBitmap() {
  ReleaseCanvasContext();
  EnsureDib();
  if (image_->DIBHandle && image_->Handle != image_->DIBHandle) {
    DeleteBitmapHandle(image_->Handle);
    image_->Handle = nullptr;
  }
}

// Returns the address of a row counted from the top. The row must lie within the height, and the
// pointer lasts only while this image keeps its DIB section.
std::uint8_t* TBitmap::GetScanLine(std::int32_t row) {
  if (image_->RefCount > 1) PrepareForDrawing();
  ReleaseCanvasContext();
  EnsureDib();
  // GDI batches drawing calls, so they are flushed before memory is read or written directly.
  GdiFlush();
  auto* bits = static_cast<std::uint8_t*>(image_->DIB.dsBm.bmBits);
  if (!bits) return nullptr;
  const BITMAPINFOHEADER& h = image_->DIB.dsBmih;
  const std::int32_t height = std::abs(h.biHeight);
  // Bottom-up bitmaps store the last row first: with 10 rows, row 0 is at index 9.
  const std::int32_t index = h.biHeight < 0 ? row : height - row - 1;
  // Rows are padded to 32 bits: 5 pixels of 24 bits make 15 bytes and take 16.
  return bits + static_cast<std::ptrdiff_t>(index) * RowByteCount(h.biWidth, h.biBitCount, 32);
}

void TBitmap::GetScanLines(std::vector<std::uint8_t*>& list) {
  list.clear();
  const std::int32_t h = GetHeight();
  if (GetEmpty()) return;
  GetScanLine(0);
  for (std::int32_t y = 0; y < h; ++y) list.push_back(GetScanLine(y));
}

void TBitmap::Draw(TCanvas* canvas, const RECT& r) {
  if (!canvas || GetEmpty()) return;
  canvas->EnsureSelected(csAllValid);
  HDC dc = canvas->Handle;
  EnsurePalette();
  HPALETTE oldPal = nullptr;
  if (image_->Palette) {
    oldPal = SelectPalette(dc, image_->Palette, TRUE);
    RealizePalette(dc);
  }
  const int targetBits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  const int ownBits = image_->DIB.dsBmih.biSize ? image_->DIB.dsBmih.biBitCount
                                                : image_->DIB.dsBm.bmBitsPixel * image_->DIB.dsBm.bmPlanes;
  // Averages colours when the target has fewer, as with 24 bits onto an 8-bit device. Otherwise a
  // coloured bitmap drops surplus rows and columns, and a monochrome one keeps the context's mode.
  if (targetBits <= 8 && targetBits < ownBits)
    SetHalftoneStretchMode(dc);
  else if (!IsMonochrome())
    SetStretchBltMode(dc, COLORONCOLOR);
  const RECT all{0, 0, GetWidth(), GetHeight()};
  if (GetTransparent()) {
    // Must come before the canvas context is fetched below, since rebuilding the mask releases
    // that context.
    RefreshMask();
    HDC maskDC = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMask = SelectObject(maskDC, image_->MaskHandle);
    MaskedStretchBlt(dc, r, GetCanvas()->DeviceContext(), all, maskDC, POINT{0, 0});
    // The mask is deselected so that it can be deleted or selected again later.
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
  } else {
    StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, GetCanvas()->DeviceContext(), 0, 0, all.right,
               all.bottom, SRCCOPY);
  }
  if (oldPal) SelectPalette(dc, oldPal, TRUE);
}

// Builds a DIB section from the raster and adopts it. An empty raster gives an empty bitmap.
void TBitmap::AssignRaster(const TRaster& r) {
  ReleaseCanvasContext();
  if (r.Width <= 0 || r.Height <= 0 || r.Pixels.empty()) {
    NewImage();
    Changed(this);
    return;
  }
  // Room for the 40-byte header and 256 colours of 4 bytes, 1064 bytes in all. Bit masks, when
  // used, go where the colours would start.
  std::vector<std::uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * 4);
  auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
  BITMAPINFOHEADER& hd = bi->bmiHeader;
  hd.biSize = 40;
  hd.biWidth = r.Width;
  hd.biHeight = r.Height;
  hd.biPlanes = 1;
  hd.biBitCount = static_cast<WORD>(r.BitsPerPixel);
  hd.biCompression = BI_RGB;
  if (r.BitsPerPixel <= 8) {
    const int n = 1 << r.BitsPerPixel;
    hd.biClrUsed = static_cast<DWORD>(n);
    for (int i = 0; i < n; ++i) {
      std::uint32_t c;
      if (!r.Palette.empty())
        c = i < static_cast<int>(r.Palette.size()) ? r.Palette[static_cast<size_t>(i)] : 0;
      else {
        // Without a palette the entries form an even grey ramp from 0 to 255: at 4 bits, entry 5
        // is 5 * 255 / 15 = 85.
        const std::uint32_t g = static_cast<std::uint32_t>(i * 255 / (n - 1));
        c = g | g << 8 | g << 16;
      }
      // The raster keeps red in the lowest byte, while RGBQUAD starts with blue.
      bi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0};
    }
  } else if (r.BitFields && (r.BitsPerPixel == 16 || r.BitsPerPixel == 32)) {
    hd.biCompression = BI_BITFIELDS;
    std::uint32_t masks[3] = {r.Masks[0], r.Masks[1], r.Masks[2]};
    if (!masks[0] && !masks[1] && !masks[2]) {
      if (r.BitsPerPixel == 16) {
        masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
      } else {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
      }
    }
    std::memcpy(static_cast<void*>(bi->bmiColors), masks, 12);
  }
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(ScreenDC(), bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!h || !bits) {
    if (h) DeleteObject(h);
    // Thrown before AdoptImage, so the old image is still in place.
    throw EAbort();
  }
  const size_t stride = static_cast<size_t>(r.Stride);
  // The positive height makes the section bottom-up while raster rows run from the top: with 3
  // rows, row 0 goes to position 2. The copy relies on the raster's stride matching the 32-bit row
  // padding.
  for (std::int32_t y = 0; y < r.Height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(bits) + static_cast<size_t>(r.Height - 1 - y) * stride, r.Row(y), stride);
  HPALETTE pal = nullptr;
  // Above 8 bits the palette is not a colour table for the pixels, so up to 256 of its entries
  // become a separate GDI palette.
  if (r.BitsPerPixel > 8 && !r.Palette.empty()) {
    std::vector<RGBQUAD> table;
    for (size_t i = 0; i < r.Palette.size() && i < 256; ++i) {
      const std::uint32_t c = r.Palette[i];
      table.push_back(RGBQUAD{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0});
    }
    pal = PaletteFromColorTable(nullptr, table.data(), static_cast<std::int32_t>(table.size()));
  }
  AdoptImage(h, pal, DescribeHandle(h));
  PaletteModified = GetPalette() != nullptr;
  Changed(this);
}

// Copies the pixels out with rows from the top, in the bitmap's own depth. An empty bitmap, or one
// whose DIB section cannot be made, gives an empty raster.
TRaster TBitmap::ToRaster() {
  TRaster r;
  if (GetEmpty()) return r;
  ReleaseCanvasContext();
  EnsureDib();
  GdiFlush();
  const DIBSECTION& d = image_->DIB;
  const auto* bits = static_cast<const std::uint8_t*>(d.dsBm.bmBits);
  if (!bits) return r;
  const int bpp = d.dsBmih.biBitCount;
  r.Reset(d.dsBmih.biWidth, std::abs(d.dsBmih.biHeight), bpp, INT64_MAX);
  RGBQUAD table[256];
  int count = 0;
  if (bpp <= 8) {
    // Another bitmap sharing this image may hold the section in its own canvas, which
    // ReleaseCanvasContext does not reach.
    DeselectBitmapEverywhere(image_->DIBHandle);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, image_->DIBHandle);
    count = static_cast<int>(GetDIBColorTable(dc, 0, 256, table));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (count == 0 && image_->Palette && !image_->Halftone)
    count = PaletteToColorTable(image_->Palette, table, 255);
  for (int i = 0; i < count; ++i)
    r.Palette.push_back(static_cast<std::uint32_t>(table[i].rgbRed) | static_cast<std::uint32_t>(table[i].rgbGreen) << 8 |
                        static_cast<std::uint32_t>(table[i].rgbBlue) << 16);
  if ((bpp == 16 || bpp == 32) && d.dsBmih.biCompression == BI_BITFIELDS) {
    // The masks are filled in on a copy, which leaves the image's description unchanged.
    DIBSECTION m = d;
    FillDefaultBitMasks(m);
    r.BitFields = true;
    r.Masks = {m.dsBitfields[0], m.dsBitfields[1], m.dsBitfields[2]};
  }
  const size_t stride = static_cast<size_t>(r.Stride);
  for (std::int32_t y = 0; y < r.Height; ++y) {
    const std::int32_t src = d.dsBmih.biHeight < 0 ? y : r.Height - 1 - y;
    std::memcpy(r.Row(y), bits + static_cast<size_t>(src) * stride, stride);
  }
  return r;
}

// The bytes are decoded completely before AssignRaster runs, so an exception from the decoder
// leaves the old picture in place.
void TBitmap::ReadBmpBytes(const std::uint8_t* data, std::size_t size) {
  ReleaseCanvasContext();
  TRaster r;
  ::ReadBmp(data, size, r, PictureMemoryLimit());
  AssignRaster(r);
}

void TBitmap::ReadDibData(const std::uint8_t* data, std::size_t size) {
  ReleaseCanvasContext();
  TRaster r;
  ::ReadDibData(data, size, r, PictureMemoryLimit());
  AssignRaster(r);
}

void TBitmap::LoadFromResourceName(HINSTANCE, const std::string& Name) {
  const void* data = nullptr;
  std::size_t size = 0;
  FindProgramResource(Name, "BITMAP", data, size);
  if (!data) throw EFileError(FormatMessage("The picture \"%s\" is not in the program.", Name));
  // A bitmap resource begins at the DIB header, without the file header that ReadBmpBytes reads.
  ReadDibData(static_cast<const std::uint8_t*>(data), size);
}

void TBitmap::ReadBmp(std::istream& s, std::int64_t size) {
  // Checked before reading, so an excessive size from the stream causes no allocation.
  if (size > PictureMemoryLimit()) throw EAbort();
  const std::string bytes = ReadStreamBytes(s, size);
  ReadBmpBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void TBitmap::LoadFromStream(std::istream& s) {
  // Takes everything up to the end of the stream, so nothing else may follow the picture; ReadData
  // handles data that starts with a byte count.
  const std::string bytes = ReadStreamRest(s, PictureMemoryLimit());
  ReadBmpBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void TBitmap::ReadData(std::istream& s) { ReadBmp(s, ReadStreamU32(s)); }

void TBitmap::WriteBmp(std::ostream& s, bool withSize) {
  const std::string bytes = ::WriteBmp(ToRaster(), withSize);
  s.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TBitmap::SaveToStream(std::ostream& s) { WriteBmp(s, false); }

void TBitmap::StretchDrawTo(TBitmap& dest) {
  if (GetEmpty() || dest.GetEmpty()) return;
  HDC src = GetCanvas()->DeviceContext();
  TBitmapCanvas* dc = dest.GetCanvas();
  // Comes before the context is fetched, because PrepareForDrawing, hooked to OnChanging, may
  // replace the image and release the old context.
  dc->Changing();
  HDC d = dc->DeviceContext();
  SetHalftoneStretchMode(d);
  StretchBlt(d, 0, 0, dest.GetWidth(), dest.GetHeight(), src, 0, 0, GetWidth(), GetHeight(), SRCCOPY);
  dc->Changed();
}

// The size of dest sets the output size. Both rasters are 24-bit, so dest becomes 24-bit whatever
// it was before.
void TBitmap::ResampleTo(TBitmap& dest, bool sharpen) {
  const TRaster src = ConvertRasterTo24(ToRaster(), PictureMemoryLimit());
  TRaster out;
  out.Reset(dest.GetWidth(), dest.GetHeight(), 24, PictureMemoryLimit());
  ::ResampleTo(src, out, sharpen);
  dest.AssignRaster(out);
}

std::unique_ptr<TBitmap> TBitmap::CreateResampled(std::int32_t w, std::int32_t h, bool sharpen) {
  auto result = std::make_unique<TBitmap>();
  if (w == GetWidth() && h == GetHeight()) {
    // At the same size the result shares this image and keeps its pixel format; a resampled result
    // is 24-bit.
    result->Assign(this);
    return result;
  }
  // Set while the result is still empty, so only the description changes and SetSize creates the
  // pixels once, in this format.
  result->SetPixelFormat(pf24bit);
  result->SetSize(w, h);
  ResampleTo(*result, sharpen);
  return result;
}

std::int32_t ScaleByScreenDpi(std::int32_t value) {
  // 96 dpi is the unscaled base. The product is taken in 64 bits to avoid overflow, and the
  // division truncates: 15 at 144 dpi gives 22.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * GetDeviceCaps(ScreenDC(), LOGPIXELSY) / 96);
}

std::int32_t ScaleOddByScreenDpi(std::int32_t value) {
  const std::int32_t scaled = ScaleByScreenDpi(value);
  // An even result goes up by one, so 15 at 144 dpi becomes 22 and then 23.
  return scaled % 2 == 0 ? scaled + 1 : scaled;
}

void SetHalftoneStretchMode(HDC dc) {
  POINT org{0, 0};
  GetBrushOrgEx(dc, &org);
  SetStretchBltMode(dc, HALFTONE);
  // Windows requires the brush origin to be set after choosing HALFTONE, or the brush pattern may
  // be misaligned; the origin read above is put back.
  SetBrushOrgEx(dc, org.x, org.y, nullptr);
}

void RegisterBitmapFormats(TFileFormats& formats) { formats.Register("bmp", TBitmap::StaticClass()); }
