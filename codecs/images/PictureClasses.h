#pragma once
// The picture classes of the codecs: bitmaps that read and write their own
// file formats, registered in the picture-format registry by extension.
#include <memory>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "codecs/images/Gif.h"

// PNG: palette pictures of 1, 4 and 8 bits are saved as they are; any other
// pixel format is first converted to 24 bits, and the conversion stays.
class TPNGImage : public TBitmap {
 public:
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }
  // A broken file fails with EAbort; the picture keeps its previous image.
  void LoadFromStream(std::istream& Stream) override;
  void SaveToStream(std::ostream& Stream) override;
};

// TIFF: the last image of a file; saved as 24-bit LZW RGB (the conversion stays).
class TTiffImage : public TBitmap {
 public:
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }
  void LoadFromStream(std::istream& Stream) override;
  void SaveToStream(std::ostream& Stream) override;
};

// Pictures that are only read (PCX, Targa, Photo CD); saved as BMP.
class TPCXImage : public TBitmap {
 public:
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }
  void LoadFromStream(std::istream& Stream) override;
};
class TTargaImage : public TBitmap {
 public:
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }
  void LoadFromStream(std::istream& Stream) override;
};
class TPCDImage : public TBitmap {
 public:
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }
  void LoadFromStream(std::istream& Stream) override;
};

// GIF: a list of frames, each drawn by itself; the current frame (the first
// after loading) is what the picture shows. Frames read from a file keep
// their encoded data and are decoded when first shown; frames added from
// other pictures are encoded when the picture is saved (GIF87a).
class TGIFImage : public TGraphic {
 public:
  TGIFImage() = default;
  ~TGIFImage() override;
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }
  // Nil empties the picture; a GIF picture is copied frame by frame; a bitmap
  // becomes the only frame; other pictures are asked to assign themselves.
  void Assign(TPersistent* Source) override;
  void Draw(TCanvas* Canvas, const RECT& Rect) override;
  bool GetEmpty() const override;
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  HPALETTE GetPalette() override;
  // A 32-bit length, then that many bytes of GIF.
  void ReadData(std::istream& Stream) override;
  // A broken file fails with EAbort; the picture keeps its previous frames.
  void LoadFromStream(std::istream& Stream) override;
  void SaveToStream(std::ostream& Stream) override;
  // Appends a frame made from Source (an empty picture gives an empty frame),
  // makes it current and returns its index.
  virtual std::int32_t AddFrame(TGraphic* Source);
  // The current frame's bitmap (frame 0 when the index is out of range); a
  // picture without frames first gets one of an empty bitmap.
  TBitmap* GetCurrentBitmap();
  std::int32_t FrameCount() const { return static_cast<std::int32_t>(file_.Frames.size()); }
  std::int32_t CurrentFrame() const { return file_.CurrentFrame; }
  void SetCurrentFrame(std::int32_t Index);
  // The file's frames, colour tables and screen size.
  const TGIFFile& File() const { return file_; }

 protected:
  // A GIF picture takes this one; any other picture takes the current frame's bitmap.
  void AssignTo(TPersistent* Dest) override;

 private:
  TBitmap* FrameBitmap(std::int32_t Index);
  void Clear();
  TGIFFile file_;
  std::vector<std::unique_ptr<TBitmap>> bitmaps_;  // per frame, made on first use
};

// Registers "png", "tif", "tiff", "pcx", "tga", "pcd" and "gif" (the codecs' start-up).
void RegisterCodecPictureFormats();
