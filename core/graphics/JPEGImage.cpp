/*
 * Keeps a JPEG as its compressed bytes and turns them into a bitmap, or a bitmap into bytes, only
 * on demand. Loading stores the bytes in a reference-counted TJPEGData and reads just the header
 * for the size; GetBitmap decodes later for drawing and for assignment to a bitmap. A picture
 * assigned from a bitmap starts without bytes, and SaveToStream has them made first. Pictures
 * assigned from one another share the TJPEGData, so new content goes into a fresh one.
 */
#include "core/graphics/JPEGImage.h"

#include <istream>
#include <ostream>

#include "core/graphics/Palettes.h"
#include "core/pictures/Jpeg.h"

TGraphicClass TJPEGImage::StaticClass() { return GraphicClassOf<TJPEGImage>("TJPEGImage"); }

TJPEGImage::TJPEGImage() { ReplaceData(); }

TJPEGImage::~TJPEGImage() {
  DeletePaletteUnlessSystem(palette_);
  bitmap_.reset();
  if (image_) image_->Release();
}

// The constructor calls this first, so image_ is not null afterwards and the other methods use it
// unchecked. Pictures that share the old data keep it, since only this picture's reference is
// given back.
void TJPEGImage::ReplaceData() {
  auto* d = new TJPEGData();
  d->Reference();
  if (image_) image_->Release();
  image_ = d;
}

void TJPEGImage::Assign(TPersistent* source) {
  if (auto* j = dynamic_cast<TJPEGImage*>(source)) {
    if (j == this) return;
    j->image_->Reference();
    image_->Release();
    image_ = j->image_;
    // When the source has no bytes yet, its pixels exist only in this bitmap, so it has to be
    // copied along with the shared data.
    if (j->bitmap_) {
      ReplaceBitmap();
      bitmap_->Assign(j->bitmap_.get());
    }
    PaletteModified = true;
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    ReplaceData();
    ReplaceBitmap();
    bitmap_->Assign(b);
    PaletteModified = true;
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

void TJPEGImage::AssignTo(TPersistent* dest) {
  if (auto* b = dynamic_cast<TBitmap*>(dest)) return b->Assign(GetBitmap());
  TGraphic::AssignTo(dest);
}

void TJPEGImage::Draw(TCanvas* canvas, const RECT& r) {
  if (canvas) canvas->DrawStretched(r, GetBitmap());
}

bool TJPEGImage::GetEmpty() const {
  if (image_->Data) return false;
  return !bitmap_ || bitmap_->GetEmpty();
}

std::int32_t TJPEGImage::GetWidth() const { return bitmap_ ? bitmap_->GetWidth() : image_->Width; }
std::int32_t TJPEGImage::GetHeight() const { return bitmap_ ? bitmap_->GetHeight() : image_->Height; }

HPALETTE TJPEGImage::GetPalette() {
  if (bitmap_) return bitmap_->GetPalette();
  // Without a decoded bitmap the held palette; a halftone palette is only
  // needed on 256-colour screens, which the display layer does not have.
  return palette_;
}

void TJPEGImage::SetPalette(HPALETTE pal) {
  // This picture owns palette_, so storing the same handle again must stop here or the palette
  // would be deleted below while still in use.
  if (pal == palette_) return;
  bool freed = false;
  if (bitmap_ && bitmap_->GetPalette() != pal) {
    DiscardBitmap();
    freed = true;
  }
  DeletePaletteUnlessSystem(palette_);
  palette_ = pal;
  if (freed) {
    PaletteModified = true;
    Changed(this);
  }
}

void TJPEGImage::LoadBytes(std::string bytes) {
  ReplaceData();
  image_->Data = std::make_unique<std::string>(std::move(bytes));
  if (!image_->Data->empty()) {
    const TJpegHeader h =
        ReadJpegHeader(reinterpret_cast<const std::uint8_t*>(image_->Data->data()), image_->Data->size());
    image_->Width = h.Width;
    image_->Height = h.Height;
  }
  PaletteModified = true;
  Changed(this);
}

void TJPEGImage::LoadData(std::int64_t size, std::istream& s) {
  // The size comes from the stream, so it is checked before that many bytes are read.
  if (size > PictureMemoryLimit()) throw EFormatError("The picture is too large.");
  LoadBytes(ReadStreamBytes(s, size));
}

void TJPEGImage::LoadFromStream(std::istream& s) { LoadBytes(ReadStreamRest(s, PictureMemoryLimit())); }

void TJPEGImage::ReadData(std::istream& s) { LoadData(ReadStreamU32(s), s); }

void TJPEGImage::SaveToStream(std::ostream& s) {
  EnsureCompressed();
  if (image_->Data) s.write(image_->Data->data(), static_cast<std::streamsize>(image_->Data->size()));
}

void TJPEGImage::EnsureCompressed() {
  if (!image_->Data) Compress();
}

void TJPEGImage::Compress() {
  if (image_->Data) ReplaceData();
  if (!bitmap_ || bitmap_->GetEmpty()) {
    // An empty string, unlike null, counts as compressed, so EnsureCompressed does not try again
    // and SaveToStream writes nothing.
    image_->Data = std::make_unique<std::string>();
    return;
  }
  const TRaster r = bitmap_->ToRaster();
  image_->Data = std::make_unique<std::string>(EncodeJpeg(r));
  image_->Width = r.Width;
  image_->Height = r.Height;
}

TBitmap* TJPEGImage::GetBitmap() {
  if (bitmap_) return bitmap_.get();
  // The bitmap is stored before decoding, so after a failed decode later calls return it as it is
  // instead of decoding again.
  bitmap_ = std::make_unique<TBitmap>();
  if (!image_->Data || image_->Data->empty()) return bitmap_.get();
  TRaster r;
  // A damaged file keeps what was decoded; only a refused size leaves the
  // bitmap empty.
  try {
    DecodeJpeg(reinterpret_cast<const std::uint8_t*>(image_->Data->data()), image_->Data->size(), r,
               PictureMemoryLimit());
  } catch (const EAbort&) {
  } catch (const EFormatError&) {
  }
  DeletePaletteUnlessSystem(palette_);
  palette_ = nullptr;
  if (!r.Pixels.empty()) bitmap_->AssignRaster(r);
  if (bitmap_->GetPalette()) {
    PaletteModified = true;
    // Decoding is announced only when it brings a palette. By now bitmap_ is complete, so a
    // handler that calls GetBitmap gets it at once.
    Changed(this);
  }
  return bitmap_.get();
}

void RegisterJPEGFormats(TFileFormats& formats) {
  formats.Register("jpeg", TJPEGImage::StaticClass());
  formats.Register("jpg", TJPEGImage::StaticClass());
}
