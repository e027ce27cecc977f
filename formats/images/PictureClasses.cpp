/*
 * Binds the picture codecs to bitmap classes and enters those classes in the picture-format
 * registry by extension. The loaders hand their codec to LoadWith, which reads the rest of the
 * stream into memory, decodes into a separate raster and gives that to the bitmap. The savers
 * settle the bitmap's pixel format first, then encode its raster and write the finished bytes in
 * one call. PictureMemoryLimit is asked anew on each load, for the stream read and again for the
 * decoder.
 */
#include "formats/images/PictureClasses.h"

#include "core/graphics/Picture.h"
#include "formats/images/Pcx.h"
#include "formats/images/PhotoCd.h"
#include "formats/images/Png.h"
#include "formats/images/Targa.h"
#include "formats/images/Tiff.h"

namespace {

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Decodes the rest of the stream with a codec and, on success only, takes the picture.
template <typename Decode>
void LoadWith(TBitmap& bitmap, std::istream& stream, Decode decode) {
  // The stream is read to its end, so nothing stored after the picture is left for the caller.
  const std::string data = ReadStreamRest(stream, PictureMemoryLimit());
  TRaster raster;
  // A codec that throws never reaches this line, so an exception leaves the bitmap as untouched as
  // a false result does.
  if (decode(Bytes(data), data.size(), raster)) bitmap.AssignRaster(raster);
}

}  // namespace

TGraphicClass TPNGImage::StaticClass() { return GraphicClassOf<TPNGImage>("TPNGImage"); }
TGraphicClass TTiffImage::StaticClass() { return GraphicClassOf<TTiffImage>("TTiffImage"); }
TGraphicClass TPCXImage::StaticClass() { return GraphicClassOf<TPCXImage>("TPCXImage"); }
TGraphicClass TTargaImage::StaticClass() { return GraphicClassOf<TTargaImage>("TTargaImage"); }
TGraphicClass TPCDImage::StaticClass() { return GraphicClassOf<TPCDImage>("TPCDImage"); }

void TPNGImage::LoadFromStream(std::istream& Stream) {
  LoadWith(*this, Stream, [](const std::uint8_t* d, std::size_t n, TRaster& r) {
    ReadPng(d, n, r, PictureMemoryLimit());
    // ReadPng reports failure by throwing; returning at all means that the raster is complete.
    return true;
  });
}

void TPNGImage::SaveToStream(std::ostream& Stream) {
  const std::int32_t format = ReadPixelFormat();
  // The format is changed before ToRaster, because the encoder gets whatever layout the bitmap has
  // at that moment.
  if (format != pf1bit && format != pf4bit && format != pf8bit) SetPixelFormat(pf24bit);
  const std::string file = WritePng(ToRaster());
  Stream.write(file.data(), static_cast<std::streamsize>(file.size()));
}

void TTiffImage::LoadFromStream(std::istream& Stream) {
  LoadWith(*this, Stream, [](const std::uint8_t* d, std::size_t n, TRaster& r) {
    return ReadTiff(d, n, r, PictureMemoryLimit());  // false: the file names no image
  });
}

void TTiffImage::SaveToStream(std::ostream& Stream) {
  SetPixelFormat(pf24bit);
  const std::string file = WriteTiff(ToRaster(), ScreenPixelsPerInch());
  Stream.write(file.data(), static_cast<std::streamsize>(file.size()));
}

void TPCXImage::LoadFromStream(std::istream& Stream) {
  LoadWith(*this, Stream, [](const std::uint8_t* d, std::size_t n, TRaster& r) {
    ReadPcx(d, n, r, PictureMemoryLimit());
    return true;
  });
}

void TTargaImage::LoadFromStream(std::istream& Stream) {
  LoadWith(*this, Stream, [](const std::uint8_t* d, std::size_t n, TRaster& r) {
    ReadTarga(d, n, r, PictureMemoryLimit());
    return true;
  });
}

void TPCDImage::LoadFromStream(std::istream& Stream) {
  LoadWith(*this, Stream, [](const std::uint8_t* d, std::size_t n, TRaster& r) {
    ReadPhotoCd(d, n, r, PictureMemoryLimit());
    return true;
  });
}

void RegisterCodecPictureFormats() {
  TFileFormats& formats = FileFormats();
  formats.Register("png", TPNGImage::StaticClass());
  formats.Register("tif", TTiffImage::StaticClass());
  // Both spellings of the extension lead to the same class.
  formats.Register("tiff", TTiffImage::StaticClass());
  formats.Register("pcx", TPCXImage::StaticClass());
  formats.Register("tga", TTargaImage::StaticClass());
  formats.Register("pcd", TPCDImage::StaticClass());
}
