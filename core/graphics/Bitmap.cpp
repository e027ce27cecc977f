#include "core/graphics/Bitmap.h"

#include <cstring>
#include <vector>

#include "core/graphics/Palettes.h"

void TBitmapCanvas::AllocateDeviceContext() {
  if (Handle || !Owner || !Owner->GetHandle()) return;
  ownDC_ = CreateCompatibleDC(nullptr);
  oldBitmap_ = SelectObject(ownDC_, Owner->GetHandle());
  SetHandle(ownDC_);
}

void TBitmapCanvas::FreeContext() {
  if (!ownDC_) return;
  SetHandle(nullptr);
  SelectObject(ownDC_, oldBitmap_);
  DeleteDC(ownDC_);
  ownDC_ = nullptr;
  oldBitmap_ = nullptr;
}

void DeselectFromBitmapCanvases(HBITMAP bm) {
  for (TCanvas* c : LiveCanvases())
    if (auto* b = dynamic_cast<TBitmapCanvas*>(c); b && b->Owner && b->Owner->GetHandle() == bm) b->FreeContext();
}

TBitmap::~TBitmap() {
  canvas_.reset();
  if (handle_) DeleteObject(handle_);
  if (mask_) DeleteObject(mask_);
}

void TBitmap::Dormant() {
  if (canvas_) canvas_->FreeContext();
}

void TBitmap::Replace(HBITMAP bm) {
  Dormant();
  if (handle_) DeleteObject(handle_);
  if (mask_) DeleteObject(mask_);
  mask_ = nullptr;
  handle_ = bm;
}

void TBitmap::SetSize(std::int32_t w, std::int32_t h) {
  DIBSECTION d{};
  d.dsBmih.biSize = 40;
  d.dsBmih.biWidth = w;
  d.dsBmih.biHeight = -h;
  d.dsBmih.biPlanes = 1;
  d.dsBmih.biBitCount = 32;
  Replace(CopyBitmapImage(nullptr, nullptr, nullptr, nullptr, d));
  handleType_ = 0;
}

void TBitmap::SetHandle(HBITMAP bm) {
  Replace(bm);
  DIBSECTION d;
  handleType_ = bm && GetObject(bm, sizeof d, &d) == static_cast<int>(sizeof d) ? 0 : 1;
}

void TBitmap::SetHandleType(std::int32_t type) {
  if (type == handleType_ || !handle_) {
    handleType_ = type;
    return;
  }
  Dormant();
  DIBSECTION d{};
  BITMAP bm;
  GetObject(handle_, sizeof bm, &bm);
  d.dsBm = bm;
  if (type == 0) {
    d.dsBmih.biSize = 40;
    d.dsBmih.biWidth = bm.bmWidth;
    d.dsBmih.biHeight = bm.bmHeight;
    d.dsBmih.biBitCount = static_cast<WORD>(bm.bmBitsPixel == 1 ? 1 : 32);
  } else {
    d.dsBmih.biSize = 0;
    d.dsBm.bmPlanes = 1;
  }
  HBITMAP copy = CopyBitmapImage(handle_, nullptr, nullptr, nullptr, d);
  if (copy) {
    Replace(copy);
    handleType_ = type;
  }
}

void TBitmap::Assign(TPersistent* Source) {
  auto* b = dynamic_cast<TBitmap*>(Source);
  if (!b) return TGraphic::Assign(Source);
  if (b == this) return;
  if (!b->handle_) {
    Replace(nullptr);
    return;
  }
  b->Dormant();
  DIBSECTION d;
  if (GetObject(b->handle_, sizeof d, &d) != static_cast<int>(sizeof d)) {
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    GetObject(b->handle_, sizeof(BITMAP), &d.dsBm);
  }
  Replace(CopyBitmapImage(b->handle_, nullptr, nullptr, nullptr, d));
  handleType_ = b->handleType_;
  transparent_ = b->transparent_;
}

TBitmapCanvas* TBitmap::GetCanvas() {
  if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(this);
  return canvas_.get();
}

std::int32_t TBitmap::GetWidth() const {
  BITMAP bm;
  return handle_ && GetObject(handle_, sizeof bm, &bm) ? bm.bmWidth : 0;
}
std::int32_t TBitmap::GetHeight() const {
  BITMAP bm;
  return handle_ && GetObject(handle_, sizeof bm, &bm) ? bm.bmHeight : 0;
}

TColor TBitmap::GetTransparentColor() {
  if (transparent_ != static_cast<TColor>(0x1FFFFFFF) || !handle_) return transparent_;
  HDC dc = GetCanvas()->DeviceContext();
  return static_cast<TColor>(GetPixel(dc, 0, GetHeight() - 1) & 0xFFFFFF);
}

HBITMAP TBitmap::GetMaskHandle() {
  if (!mask_ && handle_) {
    const TColor c = GetTransparentColor();
    Dormant();
    mask_ = MakeColorMask(handle_, nullptr, ResolveColorToRGB(c));
  }
  return mask_;
}

void TBitmap::MakeMaskOf(TColor color) {
  if (!handle_) return;
  Dormant();
  HBITMAP m = MakeColorMask(handle_, nullptr, ResolveColorToRGB(color));
  if (m) {
    Replace(m);
    handleType_ = 1;
  }
}

void TBitmap::Draw(TCanvas* canvas, const RECT& r) {
  if (!handle_ || !canvas) return;
  HDC src = GetCanvas()->DeviceContext();
  StretchBlt(canvas->Handle, r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, GetWidth(), GetHeight(),
             SRCCOPY);
}
