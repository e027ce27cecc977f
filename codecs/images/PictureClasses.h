#pragma once
// The picture classes of the codecs: bitmaps that read and write their own
// file formats, registered in the picture-format registry by extension.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "codecs/images/Gif.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "core/pictures/Raster.h"

// A bitmap read from a file format of its own: TSelf names its class
// (ClassName) and decodes its files (Decode: false when the file holds no
// image). The picture takes a decoded image only; a broken file fails with
// EAbort and the picture keeps its previous image. Saved as BMP unless TSelf
// writes its own format.
template <typename TSelf>
class TCodecBitmap : public TBitmap {
 public:
  static TGraphicClass StaticClass() { return GraphicClassOf<TSelf>(TSelf::ClassName); }
  TGraphicClass ClassType() const override { return StaticClass(); }
  void LoadFromStream(std::istream& Stream) override {
    const std::string data = ReadStreamRest(Stream, PictureMemoryLimit());
    TRaster raster;
    if (TSelf::Decode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), raster)) AssignRaster(raster);
  }
};

// PNG: palette pictures of 1, 4 and 8 bits are saved as they are; any other
// pixel format is first converted to 24 bits, and the conversion stays.
class TPNGImage : public TCodecBitmap<TPNGImage> {
 public:
  static constexpr const char* ClassName = "TPNGImage";
  static bool Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster);
  void SaveToStream(std::ostream& Stream) override;
};

// TIFF: the last image of a file; saved as 24-bit LZW RGB (the conversion stays).
class TTiffImage : public TCodecBitmap<TTiffImage> {
 public:
  static constexpr const char* ClassName = "TTiffImage";
  static bool Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster);
  void SaveToStream(std::ostream& Stream) override;
};

// Pictures that are only read (PCX, Targa, Photo CD).
class TPCXImage : public TCodecBitmap<TPCXImage> {
 public:
  static constexpr const char* ClassName = "TPCXImage";
  static bool Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster);
};
class TTargaImage : public TCodecBitmap<TTargaImage> {
 public:
  static constexpr const char* ClassName = "TTargaImage";
  static bool Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster);
};
class TPCDImage : public TCodecBitmap<TPCDImage> {
 public:
  static constexpr const char* ClassName = "TPCDImage";
  static bool Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster);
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
