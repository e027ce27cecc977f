// Picture files and picture data as picture objects (see Pictures.h).
#include "operations/Pictures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/pictures/Bmp.h"
#include "core/pictures/Jpeg.h"
#include "core/pictures/Raster.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Box.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "codecs/images/Gif.h"
#include "codecs/images/Pcx.h"
#include "codecs/images/PhotoCd.h"
#include "codecs/images/Png.h"
#include "codecs/images/Quantizer.h"
#include "codecs/images/Targa.h"
#include "codecs/images/Tiff.h"

namespace {

// The largest picture file read.
constexpr std::int64_t maxPictureFileBytes = 256LL << 20;

void tell(std::uint32_t flags, const std::string& text) {
  if (!(flags & lpQuiet)) ShowError(text);
}

bool readRegularFile(const std::string& name, std::vector<std::uint8_t>& data) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxPictureFileBytes) return false;
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  data.resize(static_cast<std::size_t>(st.st_size));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<std::size_t>(in.gcount()) == data.size();
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// A picture kept as its own bytes (PNG, JPEG, metafiles), measured by its graphic class.
TDocObject* keptPicture(TDoc& doc, const std::uint8_t* data, std::size_t size, std::uint8_t imageKind, bool fromWmf) {
  const TGraphicClass cls = PictureClassOfKind(imageKind, fromWmf);
  if (!cls) return nullptr;
  std::unique_ptr<TGraphic> graphic = cls->Create();
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  graphic->LoadFromStream(stream);
  const std::int32_t width = graphic->GetWidth(), height = graphic->GetHeight();
  if (width <= 0 || height <= 0) return nullptr;
  if (static_cast<std::int64_t>(width) * height * 4 > MaxDecodedPictureBytes) return nullptr;
  auto picture = std::make_unique<TDocPicture>(&doc);
  picture->Image->ImageKind = imageKind;
  picture->Image->FromWmf = fromWmf ? 1 : 0;
  picture->Image->StoreData({}, data, size);
  picture->Params->ScaleX = picture->Params->ScaleY = 100;
  picture->Params->Width = doc.Pixels96ToTwips(width);
  picture->Params->Height = doc.Pixels96ToTwips(height);
  return picture.release();
}

// A decoded raster converted to a PNG picture, as a palette picture when it
// has no more than 256 colours.
TDocObject* pngPicture(TDoc& doc, TRaster raster) {
  if (raster.Width <= 0 || raster.Height <= 0) return nullptr;
  // A picture too large to keep decoded is refused before its conversion:
  // a few bytes of a 1-bit picture may name hundreds of millions of pixels.
  if (static_cast<std::int64_t>(raster.Width) * raster.Height * 4 > MaxDecodedPictureBytes) return nullptr;
  ReduceBitmapColors(raster);
  const std::string png = WritePng(raster);
  return keptPicture(doc, reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), ikPng, false);
}

TDocObject* decode(TDoc& doc, const std::uint8_t* data, std::size_t size, std::uint8_t kind) {
  TRaster raster;
  switch (kind) {
    case pkPng: return keptPicture(doc, data, size, ikPng, false);
    case pkJpeg: {
      const TJpegHeader header = ReadJpegHeader(data, size);
      (void)header;
      return keptPicture(doc, data, size, ikJpeg, false);
    }
    case pkEmf: return keptPicture(doc, data, size, ikMetafile, false);
    case pkWmf: return keptPicture(doc, data, size, ikMetafile, true);
    case pkGif: {
      TGIFFile gif;
      gif.LoadFromStream(data, size, MaxDecodedPictureBytes);
      if (gif.GetWidth() <= 0) return nullptr;
      return pngPicture(doc, gif.GetCurrentBitmap());
    }
    case pkBmp: ReadBmp(data, size, raster, MaxDecodedPictureBytes); break;
    case pkTiff:
      if (!ReadTiff(data, size, raster, MaxDecodedPictureBytes)) return nullptr;
      break;
    case pkPhotoCd: ReadPhotoCd(data, size, raster, MaxDecodedPictureBytes); break;
    case pkPcx: ReadPcx(data, size, raster, MaxDecodedPictureBytes); break;
    case pkTarga: ReadTarga(data, size, raster, MaxDecodedPictureBytes); break;
    default: return nullptr;
  }
  return pngPicture(doc, std::move(raster));
}

}  // namespace

std::uint8_t DetectPictureKind(const std::uint8_t* Data, std::size_t Size) {
  static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (Size >= 8 && std::memcmp(Data, png, 8) == 0) return pkPng;
  if (Size >= 3 && std::memcmp(Data, "GIF", 3) == 0) return pkGif;
  if (Size >= 10 && (std::memcmp(Data + 6, "JFIF", 4) == 0 || std::memcmp(Data + 6, "Exif", 4) == 0)) return pkJpeg;
  if (Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF) return pkJpeg;
  if (Size >= 44 && Data[0] == 1 && Data[1] == 0 && Data[2] == 0 && Data[3] == 0 && std::memcmp(Data + 40, " EMF", 4) == 0)
    return pkEmf;
  if (Size >= 4 && Data[0] == 0xD7 && Data[1] == 0xCD && Data[2] == 0xC6 && Data[3] == 0x9A) return pkWmf;
  if (Size >= 4 && (std::memcmp(Data, "II*\0", 4) == 0 || std::memcmp(Data, "MM\0*", 4) == 0)) return pkTiff;
  if (Size >= 14 && Data[0] == 'B' && Data[1] == 'M') return pkBmp;
  return pkUnknown;
}

std::uint8_t PictureKindOfExtension(const std::string& FileName) {
  const std::size_t dot = FileName.rfind('.');
  const std::size_t slash = FileName.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return pkUnknown;
  std::string ext = FileName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, std::uint8_t> table[] = {
      {"bmp", pkBmp},   {"dib", pkBmp},   {"emf", pkEmf},  {"wmf", pkWmf},  {"jpg", pkJpeg},
      {"jpeg", pkJpeg}, {"jpe", pkJpeg},  {"jfif", pkJpeg}, {"gif", pkGif}, {"png", pkPng},
      {"tif", pkTiff},  {"tiff", pkTiff}, {"pcd", pkPhotoCd}, {"pcx", pkPcx}, {"tga", pkTarga}};
  for (const auto& [name, kind] : table)
    if (ext == name) return kind;
  return pkUnknown;
}

namespace {

// The picture the bytes decode to as a kind; nil when they do not. A decoder
// that knows the file but refuses what it holds (a compression it cannot
// read) gives its reason in Reason.
TDocObject* decodeOrGiveReason(TDoc& doc, const std::uint8_t* data, std::size_t size, std::uint8_t kind,
                               std::string& reason) {
  if (kind >= pkDetect) kind = DetectPictureKind(data, size);
  if (kind == pkUnknown) return nullptr;
  try {
    return decode(doc, data, size, kind);
  } catch (const EFormatError& e) {
    reason = e.what();
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

TDocObject* MakePicture(TDoc& Doc, const std::uint8_t* Data, std::size_t Size, std::uint8_t Kind) {
  std::string reason;
  return decodeOrGiveReason(Doc, Data, Size, Kind, reason);
}

TDocObject* ReadPictureFile(TDoc& Doc, const std::string& FileName, std::uint8_t Kind, std::uint32_t Flags) {
  std::vector<std::uint8_t> data;
  if (!readRegularFile(FileName, data)) {
    tell(Flags, FormatMessage("Cannot open file \"%s\".", FileName.c_str()));
    return nullptr;
  }
  TDocObject* picture = nullptr;
  if (Kind == pkDetect || Kind == pkDetect + 1) {
    Kind = DetectPictureKind(data.data(), data.size());
    if (Kind == pkUnknown) Kind = PictureKindOfExtension(FileName);
  }
  if ((Flags & lpNotInMemory) && DetectPictureKind(data.data(), data.size()) == pkPng && data.size() >= 24) {
    // Taken as it is: the size from the PNG header.
    const std::uint32_t w = bigEndian32(data.data() + 16), h = bigEndian32(data.data() + 20);
    if (w > 0 && h > 0 && w < 0x100000 && h < 0x100000) {
      auto p = std::make_unique<TDocPicture>(&Doc);
      p->Image->ImageKind = ikPng;
      p->Image->StoreData({}, data.data(), data.size());
      p->Params->ScaleX = p->Params->ScaleY = 100;
      p->Params->Width = static_cast<std::int32_t>(w) * 15;
      p->Params->Height = static_cast<std::int32_t>(h) * 15;
      picture = p.release();
    }
  }
  // The decoder of the kind the file seems to be may say why it refuses
  // it; that reason is what the user is told.
  std::string reason;
  if (!picture && Kind <= pkTarga) picture = decodeOrGiveReason(Doc, data.data(), data.size(), Kind, reason);
  // A file its signature and name do not tell, or that the kind it seemed to
  // be does not decode, is offered to every other decoder in turn.
  for (std::uint8_t other = pkBmp; !picture && other <= pkTarga; ++other)
    if (other != Kind) picture = MakePicture(Doc, data.data(), data.size(), other);
  if (!picture) {
    tell(Flags, reason.empty() ? FormatMessage("Error opening picture \"%s\".", FileName.c_str()) : reason);
    return nullptr;
  }
  return picture;
}

TDocObject* LoadPictureFile(TDoc& Doc, const std::string& FileName, std::uint8_t Kind, std::uint32_t Flags) {
  TDocObject* picture = ReadPictureFile(Doc, FileName, Kind, Flags);
  if (picture) AttachObject(Doc, picture);
  return picture;
}

void GetPictureRoom(TDoc& Doc, std::int32_t& Width, std::int32_t& Height) {
  TPageParams page;
  Doc.GetCaretPageParams(page);
  Width = std::max(page.PageWidth - page.LeftMargin - page.RightMargin, 1);
  Height = std::max(page.PageHeight - page.TopMargin - page.BottomMargin, 1);
  // Laid out on a page, the caret's paragraph is as wide as the box that
  // holds its first line: a table cell or a column, not the whole page.
  const std::int32_t par = Doc.Caret.Par;
  if (par < 0 || par >= Doc.GetParCount()) return;
  const TPar* p = Doc.GetPar(par);
  if (p->GetLineCount() == 0) return;
  const TBox* box = p->GetLine(0)->Box;
  if (!box || !box->Page) return;
  const std::int32_t inner = box->Bounds.Width() - box->Margins.Left - box->Margins.Right;
  if (inner > 0) Width = inner;
}

void ScalePictureToFit(TDocObject& Picture, std::int32_t Width, std::int32_t Height) {
  const std::int32_t w = std::max(Picture.Params->Width, 1), h = std::max(Picture.Params->Height, 1);
  const auto percent = [](std::int64_t room, std::int64_t size) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(100, (room * 100 + size / 2) / size));
  };
  const std::int32_t scale = std::max(1, std::min(percent(Width, w), percent(Height, h)));
  Picture.Params->ScaleX = Picture.Params->ScaleY = scale;
}
