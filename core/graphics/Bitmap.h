#pragma once
// The bitmap picture: what the canvas and the brushes need of it so far (a
// DIB section or a device-dependent bitmap, its canvas, its transparent
// colour and masks). Reading and writing picture files comes with the picture
// classes.
#include <memory>

#include "core/graphics/Graphics.h"

class TBitmap;

// The canvas of a bitmap: a memory DC made when first drawn on.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* Owner) : Owner(Owner) {}
  ~TBitmapCanvas() override { FreeContext(); }
  void AllocateDeviceContext() override;
  // Gives the DC back (the bitmap is deselected).
  void FreeContext();
  TBitmap* Owner;

 private:
  HDC ownDC_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};

class TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  void Assign(TPersistent* Source) override;

  // A white 32-bit DIB section of the size.
  void SetSize(std::int32_t Width, std::int32_t Height);
  // Takes ownership of a bitmap handle.
  void SetHandle(HBITMAP Bitmap);
  HBITMAP GetHandle() const { return handle_; }
  // 0: a DIB section, 1: a device-dependent bitmap; converts the image.
  void SetHandleType(std::int32_t Type);
  std::int32_t GetHandleType() const { return handleType_; }
  TBitmapCanvas* GetCanvas();
  // The colour of the bottom-left pixel unless one was set.
  TColor GetTransparentColor();
  void SetTransparentColor(TColor Color) { transparent_ = Color; }
  // The monochrome mask of the transparent colour (owned by the bitmap).
  HBITMAP GetMaskHandle();
  // Turns the image into the mask of Color: Color white, everything else black.
  void MakeMaskOf(TColor Color);
  // Gives the DC of the canvas back so that the bitmap can be selected elsewhere.
  void Dormant();

  bool GetEmpty() const override { return !handle_; }
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  void Draw(TCanvas* Canvas, const RECT& Rect) override;

 private:
  void Replace(HBITMAP Bitmap);
  HBITMAP handle_ = nullptr;
  HBITMAP mask_ = nullptr;
  std::int32_t handleType_ = 0;
  TColor transparent_ = static_cast<TColor>(0x1FFFFFFF);
  std::unique_ptr<TBitmapCanvas> canvas_;
};

// Every bitmap canvas that holds Bitmap gives its DC back.
void DeselectFromBitmapCanvases(HBITMAP Bitmap);
