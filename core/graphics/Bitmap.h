#pragma once
// The bitmap picture: a device-dependent bitmap or a DIB section with an
// optional palette, a monochrome transparency mask and a canvas. Copies share
// one image until one of them changes it. Reads and writes BMP files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "core/pictures/Raster.h"

class TBitmap;

// The transparent colour that stands for the bottom-left pixel.
constexpr TColor clDefaultTransparent = 0x20000000;

// The image data shared by copies of a bitmap.
class TBitmapImage : public TSharedImage {
 public:
  ~TBitmapImage() override;
  void FreeHandle() override;
  HBITMAP Handle = nullptr;
  HBITMAP MaskHandle = nullptr;
  HPALETTE Palette = nullptr;
  HBITMAP DIBHandle = nullptr;
  // Header size 0 marks a device-dependent bitmap, 40 a DIB.
  DIBSECTION DIB{};
  bool Halftone = false;
};

// The canvas of a bitmap: a memory DC made when first drawn on.
class TBitmapCanvas : public TCanvas {
  friend class TBitmap;
 public:
  explicit TBitmapCanvas(TBitmap* Owner) : Owner(Owner) {}
  ~TBitmapCanvas() override { ReleaseContext(); }
  void AllocateDeviceContext() override;
  // Gives the DC back (the bitmap and palette are deselected).
  void ReleaseContext();
  void FreeContext() { ReleaseContext(); }
  TBitmap* Owner;

 private:
  HDC ownDC_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  HPALETTE oldPalette_ = nullptr;
};

// Pixel format codes.
enum TPixelFormat : std::int32_t {
  pfDevice = 0, pf1bit = 1, pf4bit = 2, pf8bit = 3, pf15bit = 4, pf16bit = 5, pf24bit = 6, pf32bit = 7
};

class TBitmap : public TGraphic {
  friend class TBitmapCanvas;
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }

  void Assign(TPersistent* Source) override;
  void Changed(TObject* Sender) override;
  void Draw(TCanvas* Canvas, const RECT& Rect) override;
  bool GetEmpty() const override;
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  HPALETTE GetPalette() override;
  // The bitmap takes ownership of Palette.
  void SetPalette(HPALETTE Palette) override;
  // A 32-bit size, then a BMP file of that size.
  void ReadData(std::istream& Stream) override;
  // A broken BMP fails with EAbort; the bitmap keeps its previous image.
  void LoadFromStream(std::istream& Stream) override;
  void SaveToStream(std::ostream& Stream) override;

  // The handle of the image (made unique for drawing); the bitmap owns it.
  virtual HBITMAP GetHandle();
  virtual HBITMAP GetMaskHandle();
  // 0: a DIB section, 1: a device-dependent bitmap; converts the image.
  virtual void SetHandleType(std::int32_t Type);
  std::int32_t ReadHandleType() const;
  std::int32_t GetHandleType() const { return ReadHandleType(); }

  TBitmapCanvas* GetCanvas();
  // Takes ownership of a bitmap handle.
  void SetHandle(HBITMAP Bitmap);
  // Copies a bitmap handle and palette (both stay the caller's).
  void LoadFromHandle(HBITMAP Bitmap, HPALETTE Palette);
  bool IsMonochrome() const;
  std::int32_t ReadPixelFormat() const;
  void SetPixelFormat(std::int32_t Format);
  void SetSize(std::int32_t Width, std::int32_t Height);
  void SetMonochromeFlag(bool Value);
  // TransparentColor resolved (OR 0x2000000), or the bottom-left pixel.
  TColor GetTransparentColor();
  void WriteTransparentColor(TColor Color);
  void SetTransparentColor(TColor Color) { WriteTransparentColor(Color); }
  TColor TransparentColor = clDefaultTransparent;
  bool TransparentMode = false;
  // Turns the image into the mask of Color: Color white, everything else black.
  void MakeMaskOf(TColor Color);
  // Only the DIB is kept.
  void ReleaseDeviceBitmap();
  // A pointer to the pixels of Row (top row 0); valid until the next change.
  std::uint8_t* GetScanLine(std::int32_t Row);
  void GetScanLines(std::vector<std::uint8_t*>& List);
  void ReleaseCanvasContext();
  void Dormant() { ReleaseCanvasContext(); }

  // Reads a BMP of Size bytes (0: an empty image).
  void ReadBmp(std::istream& Stream, std::int64_t Size);
  void ReadBmpBytes(const std::uint8_t* Data, std::size_t Size);
  // A device-independent bitmap without the file header (resources, clipboard).
  void ReadDibData(const std::uint8_t* Data, std::size_t Size);
  // The program's bitmap resource Name (type "BITMAP": a DIB without the file
  // header), found through the program's resource lookup
  // (FindProgramResource); the program is the one module, so Instance is not
  // used. A missing resource fails with EFileError.
  void LoadFromResourceName(HINSTANCE Instance, const std::string& Name);
  void WriteBmp(std::ostream& Stream, bool WithSize);
  // The image as a decoded raster and back; a raster becomes a DIB section of
  // its own bit count with its palette.
  TRaster ToRaster();
  void AssignRaster(const TRaster& Raster);

  // Quick scaling: the whole bitmap stretched over the whole of Dest (halftone).
  void StretchDrawTo(TBitmap& Dest);
  // Fills Dest at its present size with this bitmap resampled by the cubic filter.
  void ResampleTo(TBitmap& Dest, bool Sharpen);
  // A new bitmap of Width by Height: a plain copy when that is the size already.
  std::unique_ptr<TBitmap> CreateResampled(std::int32_t Width, std::int32_t Height, bool Sharpen);

  TBitmapImage* Image() const { return image_; }

 private:
  void AdoptImage(HBITMAP Handle, HPALETTE Palette, const DIBSECTION& Description);
  void ReplaceWithCopy(HBITMAP Handle, HPALETTE Palette, DIBSECTION Description);
  void PrepareForDrawing();
  void EnsureHandle();
  void EnsureDib();
  void EnsurePalette();
  void RefreshMask();
  void NewImage();

  TBitmapImage* image_ = nullptr;
  std::unique_ptr<TBitmapCanvas> canvas_;
  bool paletteIgnored_ = false;
  bool maskBitsValid_ = false;
  bool maskValid_ = false;
};

// Every bitmap canvas whose bitmap's handle is Bitmap gives its DC back.
void DeselectBitmapEverywhere(HBITMAP Bitmap);
inline void DeselectFromBitmapCanvases(HBITMAP Bitmap) { DeselectBitmapEverywhere(Bitmap); }
// Frees the DCs of every bitmap canvas.
void FreeAllBitmapContexts();

// Sizes given for 96 pixels per inch, scaled to the screen's (truncated).
std::int32_t ScaleByScreenDpi(std::int32_t Value);
// The same, made odd by adding 1 when the scaled size comes out even (for
// squares drawn around a middle pixel).
std::int32_t ScaleOddByScreenDpi(std::int32_t Value);
// HALFTONE stretching with the brush origin reset, as it requires.
void SetHalftoneStretchMode(HDC DC);

// Registers "bmp".
void RegisterBitmapFormats(TFileFormats& Formats);
