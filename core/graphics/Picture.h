#pragma once
// Pictures of any file format: the abstract graphic, the shared image data
// behind copy-on-write copies, the registry of picture formats and the picture
// holder that loads a file into a graphic of the format's class.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/Object.h"
#include "core/graphics/Persistent.h"
#include "platform/gdi/Gdi.h"

class TBitmap;
class TCanvas;
class TGraphic;

// The cap of decoded picture memory: a picture whose pixels would need more is
// refused. Every reader of the graphics layer passes it to its codec.
std::int64_t PictureMemoryLimit();
void SetPictureMemoryLimit(std::int64_t Bytes);

// Reference-counted image data shared by copies of a graphic.
class TSharedImage : public TObject {
 public:
  std::int32_t RefCount = 0;
  void Reference() { ++RefCount; }
  // Drops one reference; the last one frees the image.
  void Release() {
    if (--RefCount <= 0) delete this;
  }
  // Frees the GDI handles the image holds; the base holds none.
  virtual void FreeHandle() {}
};

// A graphic class reference: the class name and its virtual constructor.
struct TGraphicClassInfo {
  const char* ClassName;
  std::unique_ptr<TGraphic> (*Create)();
};
using TGraphicClass = const TGraphicClassInfo*;

// The class reference of a graphic class T (T needs a default constructor).
template <class T>
TGraphicClass GraphicClassOf(const char* Name) {
  static const TGraphicClassInfo info{Name, []() -> std::unique_ptr<TGraphic> { return std::make_unique<T>(); }};
  return &info;
}

class TGraphic : public TPersistent {
 public:
  std::function<void(TObject* Sender)> OnChange;
  bool Transparent = false;
  // Set by loaders and assignments when the graphic carries a palette.
  bool PaletteModified = false;

  virtual TGraphicClass ClassType() const = 0;
  virtual void Changed(TObject* Sender);
  virtual void Draw(TCanvas* Canvas, const RECT& Rect) = 0;
  virtual bool GetEmpty() const = 0;
  virtual std::int32_t GetHeight() const = 0;
  virtual HPALETTE GetPalette() { return nullptr; }
  virtual bool GetTransparent() const { return Transparent; }
  virtual std::int32_t GetWidth() const = 0;
  // The form data of the picture; the base reads it as a stream.
  virtual void ReadData(std::istream& Stream) { LoadFromStream(Stream); }
  virtual void SetPalette(HPALETTE) {}
  virtual void SetTransparent(bool Value);
  // A file that cannot be opened fails with EFileError.
  virtual void LoadFromFile(const std::string& FileName);
  // Writes a temporary file beside the target and renames it over the target,
  // so a failed save leaves the old file as it was.
  virtual void SaveToFile(const std::string& FileName);
  // Reads from the stream's position to its end.
  virtual void LoadFromStream(std::istream& Stream) = 0;
  virtual void SaveToStream(std::ostream& Stream) = 0;
};

// The rest of a stream from its position, at most Limit bytes (more fails
// with EFormatError).
std::string ReadStreamRest(std::istream& Stream, std::int64_t Limit);
// Exactly Size bytes of a stream; a short stream fails with EFormatError.
std::string ReadStreamBytes(std::istream& Stream, std::int64_t Size);
// A 32-bit little-endian value; a short stream fails with EFormatError.
std::uint32_t ReadStreamU32(std::istream& Stream);

class TFileFormat : public TObject {
 public:
  std::string Extension;  // lower case, without the dot
  TGraphicClass GraphicClass = nullptr;
};

class TFileFormats {
 public:
  void Register(const std::string& Extension, TGraphicClass GraphicClass);
  // The class registered last for the extension (compared in lower case).
  TGraphicClass ClassForExtension(const std::string& Extension) const;
  TGraphicClass ClassForName(const std::string& Name) const;
  const std::vector<std::unique_ptr<TFileFormat>>& Items() const { return items_; }

 private:
  std::vector<std::unique_ptr<TFileFormat>> items_;
};

// The one registry, filled on first use with the formats of the graphics
// layer ("wmf", "emf", "bmp", "jpeg", "jpg");
// the picture modules register theirs at start-up.
TFileFormats& FileFormats();

// The extension of a file name: the text after the last dot, unless a "\",
// "/" or ":" comes after it; empty without one.
std::string FileExtension(const std::string& FileName);

class TPicture : public TPersistent {
 public:
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  std::function<void(TObject* Sender)> OnChange;

  TGraphic* Graphic() const { return graphic_.get(); }
  void Assign(TPersistent* Source) override;
  // Holds a copy of Value (of its own class), or nothing.
  void ReplaceGraphic(TGraphic* Value);
  // A file whose extension no format claims fails with EFormatError and leaves
  // the picture unchanged; so does a file its class cannot read.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  TBitmap* GetBitmap();
  TGraphic* EnsureGraphicClass(TGraphicClass GraphicClass);
  std::int32_t GetWidth() const;
  std::int32_t GetHeight() const;
  // The form data: a length byte, the class name, then the graphic's data.
  void ReadFormData(std::istream& Stream);
  virtual void Changed(TObject* Sender);

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  void Hold(std::unique_ptr<TGraphic> Graphic);
  std::unique_ptr<TGraphic> graphic_;
};
