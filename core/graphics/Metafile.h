#pragma once
// The metafile picture: an enhanced metafile (or a Windows metafile, read
// through one) whose data copies share until one of them changes it, and the
// canvas that records a new one.
#include <cstdint>
#include <iosfwd>

#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "platform/gdi/Metafile.h"

// The data shared by copies of a metafile.
class TMetafileImage : public TSharedImage {
 public:
  ~TMetafileImage() override;
  HENHMETAFILE Handle = nullptr;
  std::int32_t Width = 0;   // hundredths of a millimetre
  std::int32_t Height = 0;
  HPALETTE Palette = nullptr;  // made on first request
  // Units per inch of a Windows metafile read with a placeable header (0 for
  // enhanced metafiles).
  std::uint16_t Inch = 0;
  // A size in pixels asked for before there is a handle.
  std::int32_t TempWidth = 0;
  std::int32_t TempHeight = 0;
};

// The 22-byte header that may precede a Windows metafile file.
constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;

class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;
  static TGraphicClass StaticClass();
  TGraphicClass ClassType() const override { return StaticClass(); }

  // Saved as an enhanced metafile when true, as a placeable Windows metafile
  // when false.
  bool Enhanced = true;

  // A metafile shares the source's data; none makes the metafile empty.
  void Assign(TPersistent* Source) override;
  void Draw(TCanvas* Canvas, const RECT& Rect) override;
  bool GetEmpty() const override;
  std::int32_t GetWidth() const override;
  std::int32_t GetHeight() const override;
  HPALETTE GetPalette() override;
  // A 32-bit length that counts itself, then an enhanced or Windows metafile.
  void ReadData(std::istream& Stream) override;
  // Damaged data ends with EAbort; the metafile then holds a new empty image.
  void LoadFromStream(std::istream& Stream) override;
  void SaveToStream(std::ostream& Stream) override;

  std::int32_t ReadWidthMM();
  std::int32_t ReadHeightMM();
  void WriteWidthMM(std::int32_t Value);
  void WriteHeightMM(std::int32_t Value);
  void SetPixelSize(std::int32_t Width, std::int32_t Height);
  // The metafile takes the handle (none empties it); a handle whose header
  // cannot be read is refused with EAbort.
  void AdoptHandle(HENHMETAFILE Handle);
  // The caller owns the handle returned; the metafile is left empty.
  HENHMETAFILE DetachHandle();
  HENHMETAFILE GetHandle() const { return image_ ? image_->Handle : nullptr; }
  TMetafileImage* Image() const { return image_; }

 private:
  void NewImage();
  void UniqueImage();
  void ReadEnhanced(std::istream& Stream);
  void ReadWindows(std::istream& Stream, std::int64_t Length);
  void Loaded();

  TMetafileImage* image_ = nullptr;
};

// A canvas that records into a metafile: the recording becomes the
// metafile's picture when the canvas is destroyed.
class TMetafileCanvas : public TCanvas {
 public:
  // Reference is the device the picture is made for (the screen when none).
  TMetafileCanvas(TMetafile* Metafile, HDC Reference);
  ~TMetafileCanvas() override;
  TMetafile* Metafile;
};

// Registers "wmf" and "emf".
void RegisterMetafileFormats(TFileFormats& Formats);
