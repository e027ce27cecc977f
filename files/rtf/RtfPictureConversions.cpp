/*
 * Turns a document image into PNG bytes or Windows metafile bytes. Bitmaps and JPEG pictures are
 * first drawn into an enhanced metafile, which then takes the same conversion as a stored one.
 * Work that needs the loaded picture ends, on success or failure, with a check that unloads it
 * when picture memory is high.
 */
#include "files/rtf/RtfPictureConversions.h"

#include <limits>
#include <memory>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/JPEGImage.h"
#include "core/graphics/Picture.h"
#include "document/model/DocObjects.h"
#include "codecs/images/MetafileBitmaps.h"
#include "codecs/images/PictureClasses.h"
#include "platform/gdi/Metafile.h"

namespace {

struct TEnhMetaFileDeleter {
  void operator()(GdiEnhMetaFile* Metafile) const { DeleteEnhMetaFile(Metafile); }
};
using TEnhMetaFilePtr = std::unique_ptr<GdiEnhMetaFile, TEnhMetaFileDeleter>;

// The first call, without a buffer, only asks for the size; the second must fill exactly that many
// bytes. The handle stays the caller's.
std::vector<std::uint8_t> windowsMetafileOf(HENHMETAFILE Metafile) {
  const UINT size = GetWinMetaFileBits(Metafile, 0, nullptr, MM_ANISOTROPIC, nullptr);
  if (size == 0) throw EFormatError("The picture cannot be converted to a Windows metafile.");
  std::vector<std::uint8_t> bits(size);
  if (GetWinMetaFileBits(Metafile, size, bits.data(), MM_ANISOTROPIC, nullptr) != size)
    throw EFormatError("The picture cannot be converted to a Windows metafile.");
  return bits;
}

// The image's picture stays loaded only while picture memory allows.
void releaseIfMemoryHigh(TDocObjectImage& Image) {
  if (IsPictureMemoryHigh()) Image.SetUnloaded(true);
}

}  // namespace

void EnsurePictureCodecs() {
  // The static's initializer runs once, even when threads race here; if registration throws, the
  // next call tries again.
  static const bool done = [] {
    if (!FileFormats().ClassForExtension("png")) RegisterCodecPictureFormats();
    return true;
  }();
  (void)done;
}

std::vector<std::uint8_t> EnhancedToWindowsMetafile(const std::uint8_t* Emf, std::size_t Size) {
  // Without this check the cast below would cut the size: 4294967396 bytes would pass as 100.
  if (Size > std::numeric_limits<UINT>::max()) throw EFormatError("The picture is not an enhanced metafile.");
  TEnhMetaFilePtr metafile(SetEnhMetaFileBits(static_cast<UINT>(Size), Emf));
  if (!metafile) throw EFormatError("The picture is not an enhanced metafile.");
  return windowsMetafileOf(metafile.get());
}

std::vector<std::uint8_t> RtfPictureAsPng(TDocObjectImage& Image) {
  EnsurePictureCodecs();
  if (Image.ImageKind == ikPng) {
    std::vector<std::uint8_t> bytes = Image.ReadData();
    if (bytes.empty()) throw EFormatError("The picture cannot be read.");
    return bytes;
  }
  try {
    Image.EnsurePngData();
  } catch (...) {
    releaseIfMemoryHigh(Image);
    throw;
  }
  // Copied before the release, so the result does not depend on what unloading does to PngData.
  std::vector<std::uint8_t> png(Image.PngData.begin(), Image.PngData.end());
  releaseIfMemoryHigh(Image);
  return png;
}

// Bytes matters only for metafiles; a bitmap is drawn from the loaded picture.
std::vector<std::uint8_t> RtfPictureAsWindowsMetafile(TDocObjectImage& Image, const std::vector<std::uint8_t>& Bytes) {
  if (Image.ImageKind == ikMetafile) {
    if (Image.FromWmf) return Bytes;
    return EnhancedToWindowsMetafile(Bytes.data(), Bytes.size());
  }
  EnsurePictureCodecs();
  Image.SetUnloaded(false);
  TBitmap* bitmap = nullptr;
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(Image.Picture.get())) bitmap = jpeg->GetBitmap();
  else bitmap = dynamic_cast<TBitmap*>(Image.Picture.get());
  // Null here means the picture is neither a JPEG nor a bitmap.
  if (!bitmap) {
    releaseIfMemoryHigh(Image);
    throw EFormatError("The picture cannot be read.");
  }
  TEnhMetaFilePtr metafile;
  try {
    metafile.reset(BitmapToMetafile(*bitmap));
  } catch (...) {
    releaseIfMemoryHigh(Image);
    throw;
  }
  // The bitmap belongs to the picture, so the release waits until drawing is over.
  releaseIfMemoryHigh(Image);
  if (!metafile) throw EFormatError("The picture cannot be converted to a metafile.");
  return windowsMetafileOf(metafile.get());
}
