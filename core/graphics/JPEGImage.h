#pragma once
// The JPEG picture: keeps the file bytes as loaded and decodes them into a
// bitmap only when its pixels are needed; a picture assigned from a bitmap is
// compressed (baseline, quality 90) only when saved.
#include <memory>
#include <string>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"

class TJPEGData : public TSharedImage {
 public:
  // The complete JPEG file, or none (the picture lives in its bitmap).
  std::unique_ptr<std::string> Data;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  TJPEGImage(const TJPEGImage&) = delete;
  TJPEGImage& operator=(const TJPEGImage&) = delete;
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }

  void Assign(TPersistent* Source) override;
  void Draw(TCanvas* Canvas, const RECT& Rect) override;
  bool GetEmpty() const override;
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  HPALETTE GetPalette() override;
  void SetPalette(HPALETTE Palette) override;
  // A 32-bit size, then that many bytes of JPEG.
  void ReadData(std::istream& Stream) override;
  // A header libjpeg cannot read fails with EFormatError; the picture then
  // holds the bytes with a size of 0.
  void LoadFromStream(std::istream& Stream) override;
  void SaveToStream(std::ostream& Stream) override;

  void LoadData(std::int64_t Size, std::istream& Stream);
  void LoadBytes(std::string Bytes);
  void EnsureCompressed();
  void Compress();
  void DiscardBitmap() { bitmap_.reset(); }
  void ReplaceBitmap() { bitmap_ = std::make_unique<TBitmap>(); }
  // The decoded bitmap, made on first request; the picture owns it.
  TBitmap* GetBitmap();
  bool HasBitmap() const { return bitmap_ != nullptr; }
  TJPEGData* Image() const { return image_; }

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  void ReplaceData();
  TJPEGData* image_ = nullptr;
  std::unique_ptr<TBitmap> bitmap_;
  HPALETTE palette_ = nullptr;
};

// Registers "jpeg" and "jpg".
void RegisterJPEGFormats(TFileFormats& Formats);
