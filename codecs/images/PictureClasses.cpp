/*
 * Connects the codecs to the picture classes. The single-image formats only supply Decode, and PNG
 * and TIFF also a writer, while TGIFImage keeps a TGIFFile with the frames and, beside it, a list
 * of TBitmap objects made from them on demand. The two lists are matched by index, so whatever
 * replaces or extends the frames must also reset or resize the bitmaps. Changes to the GIF are
 * announced through Changed.
 */
#include "codecs/images/PictureClasses.h"

#include <sstream>

#include "codecs/images/Pcx.h"
#include "codecs/images/PhotoCd.h"
#include "codecs/images/Png.h"
#include "codecs/images/Targa.h"
#include "codecs/images/Tiff.h"
#include "core/Exceptions.h"
#include "core/graphics/Picture.h"

TGraphicClass TGIFImage::StaticClass() { return GraphicClassOf<TGIFImage>("TGIFImage"); }

bool TPNGImage::Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster) {
  ReadPng(Data, Size, Raster, PictureMemoryLimit());
  return true;
}
bool TTiffImage::Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster) {
  return ReadTiff(Data, Size, Raster, PictureMemoryLimit());  // false: the file names no image
}
bool TPCXImage::Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster) {
  // ReadPcx has no result and rejects a file by throwing, so reaching the return means the raster
  // is filled.
  ReadPcx(Data, Size, Raster, PictureMemoryLimit());
  return true;
}
bool TTargaImage::Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster) {
  ReadTarga(Data, Size, Raster, PictureMemoryLimit());
  return true;
}
bool TPCDImage::Decode(const std::uint8_t* Data, std::size_t Size, TRaster& Raster) {
  ReadPhotoCd(Data, Size, Raster, PictureMemoryLimit());
  return true;
}

void TPNGImage::SaveToStream(std::ostream& Stream) {
  const std::int32_t format = ReadPixelFormat();
  // Palette depths are kept and anything else becomes 24-bit. The conversion is made on this
  // picture itself, not on a copy, so it outlasts the save.
  if (format != pf1bit && format != pf4bit && format != pf8bit) SetPixelFormat(pf24bit);
  const std::string file = WritePng(ToRaster());
  Stream.write(file.data(), static_cast<std::streamsize>(file.size()));
}

void TTiffImage::SaveToStream(std::ostream& Stream) {
  SetPixelFormat(pf24bit);
  const std::string file = WriteTiff(ToRaster(), ScreenPixelsPerInch());
  Stream.write(file.data(), static_cast<std::streamsize>(file.size()));
}

// ---- TGIFImage

TGIFImage::~TGIFImage() = default;

void TGIFImage::Clear() {
  file_ = TGIFFile();
  bitmaps_.clear();
}

// The bitmap returned stays owned by this object and is lost when the frames are cleared, assigned
// or loaded anew. An index out of range gives null.
TBitmap* TGIFImage::FrameBitmap(std::int32_t Index) {
  if (Index < 0 || Index >= FrameCount()) return nullptr;
  // New slots start out null, which marks a frame whose bitmap has not been made yet.
  bitmaps_.resize(file_.Frames.size());
  std::unique_ptr<TBitmap>& bitmap = bitmaps_[static_cast<std::size_t>(Index)];
  if (!bitmap) {
    auto made = std::make_unique<TBitmap>();
    const TGIFFrame& frame = file_.Frames[static_cast<std::size_t>(Index)];
    // A frame made from an empty picture has nothing to decode.
    if (frame.Bitmap || !frame.EncodedData.empty()) made->AssignRaster(file_.FrameBitmap(Index));
    // Stored only after decoding succeeded; if that throws, the slot stays null and the next call
    // tries again.
    bitmap = std::move(made);
  }
  return bitmap.get();
}

TBitmap* TGIFImage::GetCurrentBitmap() {
  // Asking an empty GIF for its bitmap therefore adds an empty frame and reports a change. Callers
  // that must not alter the picture check for frames first, as GetPalette does.
  if (file_.Frames.empty()) AddFrame(nullptr);
  // An index out of range falls back to frame 0 here, whereas Draw then paints nothing and the
  // sizes are 0.
  const std::int32_t index = file_.CurrentFrame >= 0 && file_.CurrentFrame < FrameCount() ? file_.CurrentFrame : 0;
  return FrameBitmap(index);
}

void TGIFImage::SetCurrentFrame(std::int32_t Index) {
  if (Index < 0 || Index >= FrameCount() || Index == file_.CurrentFrame) return;
  file_.CurrentFrame = Index;
  Changed(this);
}

// A null or empty source still adds a frame, with an empty bitmap. The file gets the pixels as a
// raster, while the bitmap made here goes into the frame's slot, so showing it needs no decoding.
std::int32_t TGIFImage::AddFrame(TGraphic* Source) {
  TRaster raster;
  TTransparency transparency;
  auto bitmap = std::make_unique<TBitmap>();
  if (Source && !Source->GetEmpty()) {
    bitmap->Assign(Source);
    raster = bitmap->ToRaster();
    transparency.Transparent = Source->GetTransparent();
    // The mask keeps the three colour bytes and drops the top one.
    if (transparency.Transparent) transparency.TransparentColor = static_cast<std::uint32_t>(bitmap->GetTransparentColor()) & 0xFFFFFF;
  }
  const std::int32_t index = file_.AddFrame(raster);
  TGIFFrame& frame = file_.Frames[static_cast<std::size_t>(index)];
  frame.Transparency = transparency;
  // With neither a bitmap nor encoded data, FrameBitmap recognises the frame as empty and skips
  // decoding.
  if (raster.Width <= 0 || raster.Height <= 0) frame.Bitmap.reset();  // an empty frame: nothing to show or write
  bitmaps_.resize(file_.Frames.size());
  bitmaps_[static_cast<std::size_t>(index)] = std::move(bitmap);
  Changed(this);
  return index;
}

void TGIFImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    Clear();
    Changed(this);
    return;
  }
  if (auto* gif = dynamic_cast<TGIFImage*>(Source)) {
    file_ = gif->file_;
    bitmaps_.clear();
    bitmaps_.resize(file_.Frames.size());
    // Only bitmaps already made are carried over; the other slots stay null and are filled from
    // the copied frames when needed.
    for (std::size_t i = 0; i < gif->bitmaps_.size() && i < bitmaps_.size(); ++i) {
      if (!gif->bitmaps_[i]) continue;
      bitmaps_[i] = std::make_unique<TBitmap>();
      bitmaps_[i]->Assign(gif->bitmaps_[i].get());  // shares the image
    }
    Changed(this);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    // A bitmap replaces all frames by a single one. AddFrame reports the change, so no call to
    // Changed follows.
    Clear();
    AddFrame(bitmap);
    return;
  }
  TGraphic::Assign(Source);
}

void TGIFImage::AssignTo(TPersistent* Dest) {
  if (auto* gif = dynamic_cast<TGIFImage*>(Dest)) {
    gif->Assign(this);
  } else if (auto* graphic = dynamic_cast<TGraphic*>(Dest)) {
    // Other picture classes receive just the current frame. The test for empty keeps
    // GetCurrentBitmap from adding a frame to the source.
    graphic->Assign(GetEmpty() ? nullptr : GetCurrentBitmap());
  }
}

void TGIFImage::Draw(TCanvas* Canvas, const RECT& Rect) {
  if (file_.CurrentFrame < 0 || file_.CurrentFrame >= FrameCount()) return;
  if (TBitmap* bitmap = FrameBitmap(file_.CurrentFrame); bitmap && !bitmap->GetEmpty()) bitmap->Draw(Canvas, Rect);
}

bool TGIFImage::GetEmpty() const { return file_.GetEmpty(); }

std::int32_t TGIFImage::GetWidth() const {
  if (file_.CurrentFrame < 0 || file_.CurrentFrame >= FrameCount()) return 0;
  return file_.Frames[static_cast<std::size_t>(file_.CurrentFrame)].Width;
}

std::int32_t TGIFImage::GetHeight() const {
  if (file_.CurrentFrame < 0 || file_.CurrentFrame >= FrameCount()) return 0;
  return file_.Frames[static_cast<std::size_t>(file_.CurrentFrame)].Height;
}

HPALETTE TGIFImage::GetPalette() { return file_.Frames.empty() ? nullptr : GetCurrentBitmap()->GetPalette(); }

void TGIFImage::LoadFromStream(std::istream& Stream) {
  const std::string data = ReadStreamRest(Stream, PictureMemoryLimit());
  // Takes all that is left in the stream, so a GIF embedded in other data has to come through
  // ReadData.
  TGIFFile loaded;
  loaded.LoadFromStream(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), PictureMemoryLimit());
  // Loading went into a separate object, so a damaged file throws before this point and the old
  // picture survives.
  file_ = std::move(loaded);
  bitmaps_.clear();
  bitmaps_.resize(file_.Frames.size());
  Changed(this);
}

void TGIFImage::ReadData(std::istream& Stream) {
  const std::uint32_t size = ReadStreamU32(Stream);
  // The length comes from the data, so it is checked before that many bytes are read.
  if (size > static_cast<std::uint64_t>(PictureMemoryLimit())) throw EFormatError("The picture data is too large.");
  const std::string data = ReadStreamBytes(Stream, size);
  // A stream of its own makes LoadFromStream stop at the end of the picture instead of reading
  // what follows it.
  std::istringstream in(data);
  LoadFromStream(in);
}

void TGIFImage::SaveToStream(std::ostream& Stream) {
  // Built whole in memory first, so an exception while encoding leaves the output stream
  // untouched.
  const std::string file = file_.SaveToStream();
  Stream.write(file.data(), static_cast<std::streamsize>(file.size()));
}

// Ties each file extension to its class; both TIFF spellings lead to the same one.
void RegisterCodecPictureFormats() {
  TFileFormats& formats = FileFormats();
  formats.Register("png", TPNGImage::StaticClass());
  formats.Register("tif", TTiffImage::StaticClass());
  formats.Register("tiff", TTiffImage::StaticClass());
  formats.Register("pcx", TPCXImage::StaticClass());
  formats.Register("tga", TTargaImage::StaticClass());
  formats.Register("pcd", TPCDImage::StaticClass());
  formats.Register("gif", TGIFImage::StaticClass());
}
