#pragma once
// The picture classes of the codecs: bitmaps that read and write their own
// file formats, registered in the picture-format registry by extension.
#include "core/graphics/Bitmap.h"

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

// Registers "png", "tif", "tiff", "pcx", "tga" and "pcd" (the codecs' start-up).
void RegisterCodecPictureFormats();
