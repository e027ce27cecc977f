#include "document/model/DocObjects.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/Exceptions.h"
#include "core/containers/List.h"
#include "core/pictures/Jpeg.h"
#include "core/text/Units.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"

namespace {

struct TNamedProp {
  std::int32_t Id;
  const char* Name;
};
constexpr TNamedProp namedProps[] = {
    {spShapeType, "shapeType"},   {spLockAspectRatio, "fLockAspectRatio"}, {spFillColor, "fillColor"},
    {spFilled, "fFilled"},        {spLine, "fLine"},                       {spPctHR, "pctHR"},
    {spAlignHR, "alignHR"},       {spDxHeightHR, "dxHeightHR"},            {spDxWidthHR, "dxWidthHR"},
    {spStandardHR, "fStandardHR"}, {spNoshadeHR, "fNoshadeHR"},            {spHorizRule, "fHorizRule"},
};

std::int64_t memoryTotal = 0;
TDocObject* lastPainted = nullptr;

bool decodeJpeg(const std::uint8_t* data, std::size_t size, TRaster& out, std::int64_t maxBytes) {
  return DecodeJpeg(data, size, out, maxBytes) && out.Width > 0;
}

// Reads a whole file; throws EFileError when it cannot.
std::vector<std::uint8_t> readFile(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError(FormatMessage("Cannot open file \"%s\".", name));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      close(fd);
      throw EFileError(FormatMessage("Cannot read file \"%s\".", name));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  return bytes;
}

void writeFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw EFileError(FormatMessage("Cannot create file \"%s\".", name));
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) {
      close(fd);
      std::remove(name.c_str());
      throw EFileError(FormatMessage("Cannot write file \"%s\".", name));
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

// Shared files: how many images use a temporary file, so that the last one deletes it.
std::vector<std::pair<std::string, int>>& sharedFiles() {
  static std::vector<std::pair<std::string, int>> files;
  return files;
}

void retainFile(const std::string& name) {
  for (auto& f : sharedFiles())
    if (f.first == name) {
      ++f.second;
      return;
    }
  sharedFiles().emplace_back(name, 1);
}

void releaseFile(const std::string& name) {
  auto& files = sharedFiles();
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->first == name) {
      if (--it->second == 0) {
        std::remove(name.c_str());
        files.erase(it);
      }
      return;
    }
}

}  // namespace

bool KeepPictureFilesInPlace = false;

const char* GetShapePropertyName(std::int32_t Id) {
  for (const auto& p : namedProps)
    if (p.Id == Id) return p.Name;
  return nullptr;
}

TPictureCodecs& PictureCodecs() {
  static TPictureCodecs codecs = [] {
    TPictureCodecs c;
    c.Decode[ikJpeg] = decodeJpeg;
    return c;
  }();
  return codecs;
}

std::int64_t PictureMemoryTotal() { return memoryTotal; }
bool IsPictureMemoryHigh() { return memoryTotal > PictureMemoryLimit(); }
TDocObject* LastPaintedObject() { return lastPainted; }
void SetLastPaintedObject(TDocObject* Object) { lastPainted = Object; }

// ---- format parameters -------------------------------------------------------------------------

bool TDocObjFormatParams::Equals(const TDocObjFormatParams& Other) const {
  return Width == Other.Width && Height == Other.Height && ScaleX == Other.ScaleX && ScaleY == Other.ScaleY &&
         ZoomToFitPage == Other.ZoomToFitPage && FitScale == Other.FitScale && Props == Other.Props;
}

void TDocObjFormatParams::Assign(const TDocObjFormatParams& Other) {
  Width = Other.Width;
  Height = Other.Height;
  ScaleX = Other.ScaleX;
  ScaleY = Other.ScaleY;
  ZoomToFitPage = Other.ZoomToFitPage;
  FitScale = Other.FitScale;
  Props = Other.Props;
}

std::int32_t TDocObjFormatParams::GetProp(std::int32_t Id) const {
  for (auto it = Props.rbegin(); it != Props.rend(); ++it)
    if (it->first == Id) return it->second;
  return GetShapePropertyDefault(Id);
}

void TDocObjFormatParams::SetProp(std::int32_t Id, std::int32_t Value) {
  if (Value == GetShapePropertyDefault(Id)) Value = ShapePropUnset;
  for (auto it = Props.begin(); it != Props.end(); ++it) {
    if (it->first != Id) continue;
    if (Value == ShapePropUnset)
      Props.erase(it);
    else
      it->second = Value;
    return;
  }
  if (Value == ShapePropUnset) return;
  auto at = std::find_if(Props.begin(), Props.end(), [&](const auto& p) { return p.first >= Id; });
  Props.insert(at, {Id, Value});
}

void TDocObjFormatParams::SaveToRtf(std::string& Text) const {
  Text.clear();
  for (const auto& p : Props) {
    const char* name = GetShapePropertyName(p.first);
    if (!name) continue;
    Text += "{\\sp{\\sn ";
    Text += name;
    Text += "}{\\sv " + std::to_string(p.second) + "}}";
  }
}

// ---- image -------------------------------------------------------------------------------------

TDocObjectImage::TDocObjectImage(TDocObject* Object) : Object(Object) {}

TDocObjectImage::~TDocObjectImage() {
  SetUnloaded(true);
  dropFile();
}

void TDocObjectImage::dropFile() {
  if (OwnsFile && !FileName.empty()) releaseFile(FileName);
  FileName.clear();
  OwnsFile = false;
  Data.clear();
}

void TDocObjectImage::StoreData(const std::string& SourceFile, const std::uint8_t* Bytes, std::size_t Size) {
  SetUnloaded(true);
  if (KeepPictureFilesInPlace && !SourceFile.empty()) {
    dropFile();
    FileName = SourceFile;
    return;
  }
  std::vector<std::uint8_t> fromFile;
  if (!SourceFile.empty()) {
    fromFile = readFile(SourceFile);
    Bytes = fromFile.data();
    Size = fromFile.size();
  }
  if (Size <= MaxInMemoryPictureBytes) {
    std::vector<std::uint8_t> copy(Bytes, Bytes + Size);
    dropFile();
    Data = std::move(copy);
    return;
  }
  const std::string name = MakeTempFileNameOfKind(0);
  writeFile(name, Bytes, Size);
  dropFile();
  FileName = name;
  OwnsFile = true;
  retainFile(name);
}

void TDocObjectImage::ShareData(const TDocObjectImage& Source) {
  SetUnloaded(true);
  dropFile();
  Data = Source.Data;
  FileName = Source.FileName;
  OwnsFile = Source.OwnsFile;
  if (OwnsFile) retainFile(FileName);
  ImageKind = Source.ImageKind;
  MapMode = Source.MapMode;
  SourceWidth = Source.SourceWidth;
  SourceHeight = Source.SourceHeight;
  SourceValue = Source.SourceValue;
  FromWmf = Source.FromWmf;
}

std::vector<std::uint8_t> TDocObjectImage::ReadData() const {
  if (FileName.empty()) return Data;
  try {
    return readFile(FileName);
  } catch (const EQuilloraError&) {
    return {};
  }
}

void TDocObjectImage::GetDataSize() {
  MemorySize = Decoded ? static_cast<std::int64_t>(Decoded->Width) * Decoded->Height * 3 : 0;
}

void TDocObjectImage::SetUnloaded(bool Unload) {
  if ((Unloaded != 0) == Unload) return;
  if (Unload) {
    Decoded.reset();
    memoryTotal -= MemorySize;
    MemorySize = 0;
    Unloaded = 1;
    return;
  }
  try {
    auto decode = ImageKind < 3 ? PictureCodecs().Decode[ImageKind] : nullptr;
    if (!decode) return;
    const std::vector<std::uint8_t> bytes = ReadData();
    if (bytes.empty()) return;
    auto raster = std::make_unique<TRaster>();
    if (!decode(bytes.data(), bytes.size(), *raster, DefaultMaxRasterBytes)) return;
    Decoded = std::move(raster);
    GetDataSize();
    memoryTotal += MemorySize;
    Unloaded = 0;
  } catch (const std::exception&) {
    Decoded.reset();
  }
}

std::int32_t TDocObjectImage::CountColors() {
  if (ColorCount != 0) return ColorCount;
  const bool wasUnloaded = Unloaded != 0;
  SetUnloaded(false);
  if (!Decoded) return 0;
  std::set<std::uint32_t> colors;
  for (std::int32_t y = 0; y < Decoded->Height && colors.size() <= 256; ++y)
    for (std::int32_t x = 0; x < Decoded->Width && colors.size() <= 256; ++x)
      colors.insert(RasterPixelColor(*Decoded, x, y));
  ColorCount = static_cast<std::int32_t>(colors.size());
  if (wasUnloaded && IsPictureMemoryHigh()) SetUnloaded(true);
  return ColorCount;
}

bool TDocObjectImage::NotePaintSize(std::int32_t Width, std::int32_t Height, bool Dimmed, std::int32_t Zoom) {
  if (Width == LastWidth && Height == LastHeight) {
    ++SameSizePaints;
  } else {
    LastWidth = Width;
    LastHeight = Height;
    SameSizePaints = 0;
  }
  if (Dimmed) return true;
  if (ImageKind != ikPng && ImageKind != ikJpeg) return false;
  const std::int64_t area = static_cast<std::int64_t>(Width) * Height;
  if (SameSizePaints <= 8 || area < 16384 || area > 3145728) return false;
  std::int32_t sx = 100, sy = 100;
  Object->GetScale(sx, sy);
  const bool resized = Decoded && (Decoded->Width != Width || Decoded->Height != Height);
  return !(sx == 100 && sy == 100) || Zoom != 100 || resized;
}

// ---- objects -----------------------------------------------------------------------------------

TDocObject::TDocObject(TDoc* Doc)
    : Doc(Doc), Params(std::make_unique<TDocObjFormatParams>()), Image(std::make_unique<TDocObjectImage>(this)) {
  Params->ScaleX = 100;
  Params->ScaleY = 100;
}

TDocObject::~TDocObject() {
  if (lastPainted == this) lastPainted = nullptr;
}

void SetHorizontalLineDefaults(TDocObjFormatParams& Params) {
  Params.SetProp(spShapeType, 1);
  if (Params.GetProp(spDxHeightHR) == ShapePropUnset || Params.GetProp(spDxHeightHR) <= 0)
    Params.SetProp(spDxHeightHR, 30);
  Params.SetProp(spFilled, 1);
  Params.SetProp(spLine, 0);
  Params.SetProp(spStandardHR, 1);
  Params.SetProp(spNoshadeHR, 1);
  Params.SetProp(spHorizRule, 1);
}

bool TDocObject::IsHorizontalRule() const {
  for (const auto& p : Params->Props) {
    if (p.first == spPctHR || p.first == spDxHeightHR || p.first == spDxWidthHR) return true;
    if (p.first == spHorizRule && p.second > 0) return true;
  }
  return false;
}

void TDocObject::MakeRuleImage() {
  auto encode = PictureCodecs().EncodePng;
  if (!encode) throw EAbort();
  TRaster pixel;
  pixel.Reset(1, 1, 24, 16);
  const std::int32_t color = Params->GetProp(spFillColor);
  pixel.Row(0)[0] = static_cast<std::uint8_t>(color >> 16);
  pixel.Row(0)[1] = static_cast<std::uint8_t>(color >> 8);
  pixel.Row(0)[2] = static_cast<std::uint8_t>(color);
  const std::string png = encode(pixel);
  Image->ImageKind = ikPng;
  Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
}

void TDocObject::GetPixelSize(std::int32_t& Width, std::int32_t& Height) const {
  Width = std::min(Doc ? Doc->TwipsToLayoutPixels(Params->Width) : TwipsToPixels96(Params->Width), 4000);
  Height = std::min(Doc ? Doc->TwipsToLayoutPixels(Params->Height) : TwipsToPixels96(Params->Height), 4000);
}

void TDocObject::GetScale(std::int32_t& X, std::int32_t& Y) const {
  if (Params->ZoomToFitPage) {
    X = Y = Params->FitScale;
  } else {
    X = Params->ScaleX;
    Y = Params->ScaleY;
  }
}

std::int32_t AttachObject(TDoc& Doc, TDocObject* Object) {
  Doc.Objects->Add(Object);
  const std::int32_t id = Doc.Refs.Add(Object);
  if (!Object->Image->Unloaded && IsPictureMemoryHigh()) Object->Image->SetUnloaded(true);
  return id;
}

void DeleteObject(TDoc& Doc, TDocObject* Object) {
  Object->Image->SetUnloaded(true);
  Doc.Objects->RemoveItem(Object);
  const std::int32_t id = Doc.Refs.IdOf(Object);
  if (id) Doc.Refs.Remove(id);
  delete Object;
}

void MakeRoomForPicture(TDocObject& Object, const std::vector<TDoc*>& Docs) {
  if (Object.Image->Unloaded || !IsPictureMemoryHigh()) return;
  TDocObject* candidate = nullptr;
  for (TDoc* doc : Docs) {
    for (std::int32_t i = 0; i < doc->Objects->Count; ++i) {
      auto* o = doc->Objects->Get<TDocObject>(i);
      if (o == &Object || o->Image->Unloaded) continue;
      if (!candidate || o->Image->PaintCount < candidate->Image->PaintCount) candidate = o;
    }
  }
  if (!candidate || (&Object != lastPainted && candidate->Image->PaintCount >= Object.Image->PaintCount))
    Object.Image->SetUnloaded(true);
  else
    candidate->Image->SetUnloaded(true);
}
