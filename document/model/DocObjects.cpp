/*
 * Stores, decodes, shares and paints the pictures and OLE objects of documents. An image holds its
 * encoded bytes in memory or in a file, and SetUnloaded turns them into a decoded picture on
 * demand or drops that picture again. Each load and unload adjusts one memory total, and after a
 * paint that exceeds the limit one picture is unloaded, chosen by paint count. Temporary files are
 * reference counted, because copied objects share them. Objects enter a document through
 * AttachObject and leave through DeleteObject, which keep the object list and the reference table
 * in step.
 */
#include "document/model/DocObjects.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "core/Exceptions.h"
#include "core/containers/List.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/DrawingUtils.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/JPEGImage.h"
#include "core/pictures/Raster.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "document/layout/Box.h"
#include "document/model/TableGeometry.h"
#include "platform/nls/CodePages.h"
#include "core/text/Units.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"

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

// Changed only by SetUnloaded, which adds an image's MemorySize on loading and subtracts the same
// stored amount on unloading.
std::int64_t memoryTotal = 0;
// Not an owning pointer; the TDocObject destructor clears it when it points to the dying object.
TDocObject* lastPainted = nullptr;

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
    // A read of zero bytes means the end of the file; shorter reads than the buffer are normal and
    // simply appended.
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
      // A partly written file is removed, so a failed call leaves no truncated picture behind.
      std::remove(name.c_str());
      throw EFileError(FormatMessage("Cannot write file \"%s\".", name));
    }
    // write may take fewer bytes than asked for, so the loop goes on from where it stopped.
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

std::int64_t fileSize(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

// Shared files: how many images use a temporary file, so that the last one deletes it.
std::vector<std::pair<std::string, int>>& sharedFiles() {
  static std::vector<std::pair<std::string, int>> files;
  return files;
}

// The first use of a name enters it with a count of 1. Each retain needs one releaseFile, or the
// file outlives its last image.
void retainFile(const std::string& name) {
  for (auto& f : sharedFiles())
    if (f.first == name) {
      ++f.second;
      return;
    }
  sharedFiles().emplace_back(name, 1);
}

// A name that is not in the list is ignored, so a file that was never retained is not deleted
// here.
void releaseFile(const std::string& name) {
  auto& files = sharedFiles();
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->first == name) {
      if (--it->second == 0) {
        std::remove(name.c_str());
        files.erase(it);
      }
      // Returning at once matters, because the erase above has invalidated the iterator.
      return;
    }
}

}  // namespace

// When set, StoreData only refers to the source file instead of copying it, so that file must stay
// in place as long as the image needs it. Documents with PicturesInMemory ignore the setting.
bool KeepPictureFilesInPlace = false;

const char* GetShapePropertyName(std::int32_t Id) {
  for (const auto& p : namedProps)
    if (p.Id == Id) return p.Name;
  return nullptr;
}

// FromWmf matters only for metafiles, where it chooses between the two metafile formats. An
// unknown kind gives nullptr, which callers must expect.
TGraphicClass PictureClassOfKind(std::uint8_t Kind, bool FromWmf) {
  switch (Kind) {
    case ikMetafile: return FileFormats().ClassForExtension(FromWmf ? "wmf" : "emf");
    case ikPng: return FileFormats().ClassForExtension("png");
    case ikJpeg: return FileFormats().ClassForExtension("jpg");
    default: return nullptr;
  }
}

// Loads the bytes with the registered PNG class and returns the picture object, not encoded bytes.
// Whatever the loader throws reaches the caller.
std::unique_ptr<TGraphic> ConvertToPng(const std::uint8_t* Data, std::size_t Size) {
  const TGraphicClass png = PictureClassOfKind(ikPng);
  if (!png) throw EFormatError("PNG pictures cannot be read.");
  std::unique_ptr<TGraphic> picture = png->Create();
  std::istringstream stream(std::string(reinterpret_cast<const char*>(Data), Size));
  picture->LoadFromStream(stream);
  return picture;
}

TDocObjectServices& DocObjectServices() {
  static TDocObjectServices services;
  return services;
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

// The search runs backwards, so the last entry wins if an Id occurs twice. An Id that is not
// stored reads as its default.
std::int32_t TDocObjFormatParams::GetProp(std::int32_t Id) const {
  for (auto it = Props.rbegin(); it != Props.rend(); ++it)
    if (it->first == Id) return it->second;
  return GetShapePropertyDefault(Id);
}

// Props holds only values that differ from their default: a default value is turned into
// ShapePropUnset, which erases an existing entry or adds nothing. GetProp then supplies the
// default again.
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
  // Inserting before the first larger Id keeps the list sorted, so two sets filled in a different
  // order still compare equal in Equals.
  auto at = std::find_if(Props.begin(), Props.end(), [&](const auto& p) { return p.first >= Id; });
  Props.insert(at, {Id, Value});
}

void TDocObjFormatParams::SaveToRtf(std::string& Text) const {
  Text.clear();
  for (const auto& p : Props) {
    const char* name = GetShapePropertyName(p.first);
    // Properties without an entry in namedProps have no name to write and are left out of the
    // text.
    if (!name) continue;
    Text += "{\\sp{\\sn ";
    Text += name;
    Text += "}{\\sv " + std::to_string(p.second) + "}}";
  }
}

// Wraps the property text in a minimal RTF document with one picture, runs the registered loader
// on it and takes over the parameters of the first object found. Assign copies the size and scale
// as well, not just Props. Without a loader, after a failed load or when no object results, the
// parameters stay as they were.
void TDocObjFormatParams::LoadFromRtf(const std::string& Text) {
  const auto load = DocServices().LoadRtfText;
  if (!load) return;
  TDoc doc(true);
  if (!load(doc, "{\\rtf1\\ansi{\\pict{\\*\\picprop" + Text + "}}}")) return;
  for (std::int32_t i = 0; i < doc.Objects->Count; ++i) {
    const auto* object = doc.Objects->Get<TDocObject>(i);
    if (object && object->Params) {
      Assign(*object->Params);
      return;
    }
  }
}

// ---- image -------------------------------------------------------------------------------------

TDocObjectImage::TDocObjectImage(TDocObject* Object) : Object(Object) {}

// Unloading first takes this image out of the memory total; dropFile then gives up its share of
// the temporary file.
TDocObjectImage::~TDocObjectImage() {
  SetUnloaded(true);
  dropFile();
}

// Only an owned file is released. A file used in place is merely forgotten and stays on disk.
void TDocObjectImage::dropFile() {
  if (OwnsFile && !FileName.empty()) releaseFile(FileName);
  FileName.clear();
  OwnsFile = false;
  Data.clear();
}

namespace {
bool picturesInMemory(const TDocObjectImage& Image) {
  return Image.Object && Image.Object->Doc && Image.Object->Doc->PicturesInMemory;
}
}  // namespace

// Chooses where the bytes live: the source file itself, memory for small pictures and for
// documents with PicturesInMemory, or a new temporary file. SourceFile takes precedence over Bytes
// when both are given.
void TDocObjectImage::StoreData(const std::string& SourceFile, const std::uint8_t* Bytes, std::size_t Size) {
  SetUnloaded(true);
  const bool inMemory = picturesInMemory(*this);
  if (KeepPictureFilesInPlace && !SourceFile.empty() && !inMemory) {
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
  if (Size <= MaxInMemoryPictureBytes || inMemory) {
    // The copy is made before dropFile, which clears Data, because Bytes may point into this
    // image's own Data.
    std::vector<std::uint8_t> copy(Bytes, Bytes + Size);
    dropFile();
    Data = std::move(copy);
    return;
  }
  const std::string name = MakeTempFileNameOfKind(0);
  // The new file is written before the old data is dropped, so a write error leaves the image with
  // its previous data.
  writeFile(name, Bytes, Size);
  dropFile();
  FileName = name;
  OwnsFile = true;
  retainFile(name);
}

// Copies in-memory bytes, but shares an owned file by raising its use count, so large pictures are
// not duplicated on disk. The decoded picture is not shared; this image decodes its own when
// needed.
void TDocObjectImage::ShareData(const TDocObjectImage& Source) {
  SetUnloaded(true);
  dropFile();
  // An image of a document that keeps pictures in memory must not depend on a file, so it takes
  // the bytes instead.
  if (picturesInMemory(*this) && !Source.FileName.empty()) {
    Data = Source.ReadData();
  } else {
    Data = Source.Data;
    FileName = Source.FileName;
    OwnsFile = Source.OwnsFile;
    if (OwnsFile) retainFile(FileName);
  }
  ImageKind = Source.ImageKind;
  MapMode = Source.MapMode;
  SourceWidth = Source.SourceWidth;
  SourceHeight = Source.SourceHeight;
  SourceValue = Source.SourceValue;
  FromWmf = Source.FromWmf;
}

// Affects owned temporary files only; data already in memory and files used in place stay as they
// are.
void TDocObjectImage::MoveDataIntoMemory() {
  if (!OwnsFile || FileName.empty()) return;
  // Reading comes first because it can throw, and the image must still have its file then.
  std::vector<std::uint8_t> bytes = readFile(FileName);
  SetUnloaded(true);
  dropFile();
  Data = std::move(bytes);
}

std::vector<std::uint8_t> TDocObjectImage::ReadData() const {
  // An empty FileName means the bytes are in Data. A failed read below gives an empty vector,
  // which SetUnloaded and EnsurePngData treat as an unreadable picture.
  if (FileName.empty()) return Data;
  try {
    return readFile(FileName);
  } catch (const EQuilloraError&) {
    return {};
  }
}

// Sets MemorySize from the decoded picture, so Picture must be assigned before the call; without
// one the size is 0. A metafile counts with its encoded size, other kinds with three bytes per
// pixel, so 200 x 100 pixels count as 60000.
void TDocObjectImage::GetDataSize() {
  if (!Picture) {
    MemorySize = 0;
  } else if (ImageKind == ikMetafile) {
    MemorySize = FileName.empty() ? static_cast<std::int64_t>(Data.size()) : fileSize(FileName);
  } else {
    MemorySize = static_cast<std::int64_t>(Picture->GetWidth()) * Picture->GetHeight() * 3;
  }
}

// Loading can fail without an exception: the image then stays unloaded and Picture stays null, so
// callers have to test Picture after SetUnloaded(false). Asking for the state the image already
// has does nothing.
void TDocObjectImage::SetUnloaded(bool Unload) {
  if ((Unloaded != 0) == Unload) return;
  if (Unload) {
    Picture.reset();
    PngData.clear();
    Cache.reset();
    // The stored MemorySize is subtracted rather than computed again, since Picture is gone by now
    // and GetDataSize would give 0.
    memoryTotal -= MemorySize;
    MemorySize = 0;
    Unloaded = 1;
    return;
  }
  try {
    const TGraphicClass cls = PictureClassOfKind(ImageKind, FromWmf != 0);
    if (!cls) return;
    const std::vector<std::uint8_t> bytes = ReadData();
    if (bytes.empty()) return;
    std::unique_ptr<TGraphic> picture = cls->Create();
    std::istringstream stream(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    picture->LoadFromStream(stream);
    if (picture->GetEmpty() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return;
    // A JPEG picture decodes its pixels when first drawn; a broken one must fail here.
    if (auto* bitmap = dynamic_cast<TBitmap*>(picture.get())) bitmap->GetHandle();
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(picture.get())) jpeg->GetBitmap();
    Picture = std::move(picture);
    GetDataSize();
    // The total and the flag change only after decoding has succeeded, so the early returns and
    // the handler below have nothing to undo in them.
    memoryTotal += MemorySize;
    Unloaded = 0;
  } catch (const std::exception&) {
    Picture.reset();
  }
}

namespace {

// The picture drawn on a new 24-bit bitmap of the given size (white behind it).
std::unique_ptr<TBitmap> drawOnBitmap(TGraphic& Picture, std::int32_t Width, std::int32_t Height,
                                      TGraphicClass Class) {
  std::unique_ptr<TBitmap> bitmap;
  if (Class) {
    std::unique_ptr<TGraphic> g = Class->Create();
    if (dynamic_cast<TBitmap*>(g.get())) bitmap.reset(static_cast<TBitmap*>(g.release()));
  }
  // Without a class, or with one that does not create a TBitmap, a plain bitmap is used.
  if (!bitmap) bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  // A width or height of zero or less becomes 1, so there is always a pixel to draw on.
  bitmap->SetSize(std::max(Width, 1), std::max(Height, 1));
  TCanvas* canvas = bitmap->GetCanvas();
  const RECT r{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  FillRectColor(canvas->DeviceContext(), r, 0xFFFFFF);
  canvas->DrawStretched(r, &Picture);
  return bitmap;
}

}  // namespace

// The result is cached in ColorCount, where 0 means not counted yet, so a failed count is tried
// again next time. Counting stops at the 257th distinct colour; 257 therefore stands for more than
// 256.
std::int32_t TDocObjectImage::CountColors() {
  if (ColorCount != 0) return ColorCount;
  SetUnloaded(false);
  if (!Picture) return 0;
  std::int32_t w = Picture->GetWidth(), h = Picture->GetHeight();
  // A metafile is counted at the size the object has in the document, not at the picture's own
  // size.
  if (ImageKind == ikMetafile && Object) Object->GetPixelSize(w, h);
  try {
    std::unique_ptr<TBitmap> bitmap = drawOnBitmap(*Picture, w, h, nullptr);
    const TRaster raster = bitmap->ToRaster();
    std::set<std::uint32_t> colors;
    for (std::int32_t y = 0; y < raster.Height && colors.size() <= 256; ++y)
      for (std::int32_t x = 0; x < raster.Width && colors.size() <= 256; ++x)
        colors.insert(RasterPixelColor(raster, x, y));
    ColorCount = static_cast<std::int32_t>(colors.size());
  } catch (const std::exception&) {
    ColorCount = 0;
  }
  // This load did not go through MakeRoomForPicture, so the picture is given up here when the
  // total is over the limit.
  if (IsPictureMemoryHigh()) SetUnloaded(true);
  return ColorCount;
}

// Records the size of this paint and tells whether Paint should draw through a scaled bitmap in
// Cache. The first paint at a new size sets the counter to 0, so the counter exceeds 8 at the
// tenth paint in a row of the same size.
bool TDocObjectImage::NotePaintSize(std::int32_t Width, std::int32_t Height, bool Dimmed, std::int32_t Zoom) {
  if (Width == LastWidth && Height == LastHeight) {
    ++SameSizePaints;
  } else {
    LastWidth = Width;
    LastHeight = Height;
    SameSizePaints = 0;
  }
  // A dimmed picture needs the cache whatever its kind or size, because the brightening is done on
  // the cached bitmap.
  if (Dimmed) return true;
  if (ImageKind != ikPng && ImageKind != ikJpeg) return false;
  const std::int64_t area = static_cast<std::int64_t>(Width) * Height;
  // The area limits leave out small and very large paints: 100 x 100 is 10000 pixels and is drawn
  // directly each time.
  if (SameSizePaints <= 8 || area < 16384 || area > 3145728) return false;
  std::int32_t sx = 100, sy = 100;
  Object->GetScale(sx, sy);
  const bool resized = Picture && (Picture->GetWidth() != Width || Picture->GetHeight() != Height);
  // A picture shown at its own size, with scale and zoom at 100, needs no stretching, so a cache
  // would gain nothing.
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

// Properties that SetProp finds equal to their default are not stored. An existing positive height
// is kept; 30 replaces only a missing or non-positive one.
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

// Any stored width, percentage or height property makes the object a rule, whatever its value;
// spHorizRule itself has to be positive.
bool TDocObject::IsHorizontalRule() const {
  for (const auto& p : Params->Props) {
    if (p.first == spPctHR || p.first == spDxHeightHR || p.first == spDxWidthHR) return true;
    if (p.first == spHorizRule && p.second > 0) return true;
  }
  return false;
}

// Makes the rule's picture a single pixel in the fill colour, encoded as PNG and handed to
// StoreData.
void TDocObject::MakeRuleImage() {
  const TGraphicClass pngClass = PictureClassOfKind(ikPng);
  std::unique_ptr<TGraphic> picture = pngClass ? pngClass->Create() : nullptr;
  auto* bitmap = dynamic_cast<TBitmap*>(picture.get());
  if (!bitmap) throw EFormatError("PNG pictures cannot be written.");
  TRaster pixel;
  pixel.Reset(1, 1, 24, 16);
  const std::int32_t color = Params->GetProp(spFillColor);
  // The colour has red in its lowest byte, while the raster row takes blue, green, red. Pure red,
  // 0x0000FF, is stored as 0, 0, 255.
  pixel.Row(0)[0] = static_cast<std::uint8_t>(color >> 16);
  pixel.Row(0)[1] = static_cast<std::uint8_t>(color >> 8);
  pixel.Row(0)[2] = static_cast<std::uint8_t>(color);
  bitmap->AssignRaster(pixel);
  std::ostringstream out;
  bitmap->SaveToStream(out);
  const std::string png = out.str();
  Image->ImageKind = ikPng;
  Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
}

// Each side is capped at 4000 pixels on its own, so a very large object can lose its proportions
// here.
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

// Enters the object in both the object list and the reference table and returns its reference id.
// A picture that arrives decoded while memory is high is unloaded at once; painting loads it
// again.
std::int32_t AttachObject(TDoc& Doc, TDocObject* Object) {
  Doc.Objects->Add(Object);
  const std::int32_t id = Doc.Refs.Add(Object);
  if (!Object->Image->Unloaded && IsPictureMemoryHigh()) Object->Image->SetUnloaded(true);
  return id;
}

// Both the list and the table must let go of the object before it is deleted, or they would keep a
// dangling pointer. An id of 0 means it has no reference entry.
void DeleteObject(TDoc& Doc, TDocObject* Object) {
  Object->Image->SetUnloaded(true);
  Doc.Objects->RemoveItem(Object);
  const std::int32_t id = Doc.Refs.IdOf(Object);
  if (id) Doc.Refs.Remove(id);
  delete Object;
}

void KeepPicturesInMemory(TDoc& Doc) {
  // The flag is set before the loop so that pictures stored or shared into this document from now
  // on stay in memory too.
  Doc.PicturesInMemory = true;
  for (std::int32_t i = 0; i < Doc.Objects->Count; ++i) {
    auto* object = Doc.Objects->Get<TDocObject>(i);
    if (!object || !object->Image) continue;
    try {
      object->Image->MoveDataIntoMemory();
    } catch (const EQuilloraError&) {
      // An unreadable picture file stays as it is; the writer reports it.
    }
  }
}

// The copy belongs to Doc, which need not be the document of the source, and is already attached
// on return. The source loses its decoded picture and gets it back at its next paint.
TDocObject* CopyObject(TDoc& Doc, TDocObject& Object) {
  Object.Image->SetUnloaded(true);
  TDocObject* copy;
  if (auto* ole = dynamic_cast<TDocOLEObject*>(&Object)) {
    auto* o = new TDocOLEObject(&Doc);
    o->ReaderFlag = ole->ReaderFlag;
    o->Data = ole->Data;
    copy = o;
  } else if (dynamic_cast<TDocPicture*>(&Object)) {
    copy = new TDocPicture(&Doc);
  } else {
    copy = new TDocObject(&Doc);
  }
  copy->Params->Assign(*Object.Params);
  copy->Image->ShareData(*Object.Image);
  copy->Image->ColorCount = Object.Image->ColorCount;
  AttachObject(Doc, copy);
  return copy;
}

// Picks the loaded picture with the fewest paints. The loop runs from the end with a strict
// comparison, so among equals the one latest in the list is chosen.
TDocObject* FindUnloadCandidate(TDoc& Doc, const TDocObject* Except) {
  TDocObject* candidate = nullptr;
  for (std::int32_t i = Doc.Objects->Count - 1; i >= 0; --i) {
    auto* o = Doc.Objects->Get<TDocObject>(i);
    if (o == Except || o->Image->Unloaded) continue;
    if (!candidate || o->Image->PaintCount < candidate->Image->PaintCount) candidate = o;
  }
  return candidate;
}

// Unloads one picture at most, so the total can still be above the limit afterwards.
void MakeRoomForPicture(TDocObject& Object, const std::vector<TDoc*>& Docs) {
  if (Object.Image->Unloaded || !IsPictureMemoryHigh()) return;
  TDocObject* candidate = nullptr;
  for (TDoc* doc : Docs) {
    TDocObject* c = FindUnloadCandidate(*doc, &Object);
    if (c && (!candidate || c->Image->PaintCount < candidate->Image->PaintCount)) candidate = c;
  }
  // Object itself gives way when there is no other candidate, or when the candidate was painted at
  // least as often. If Object has 3 paints and the candidate 5, Object is unloaded, unless it was
  // also the last one painted; then the candidate goes.
  if (!candidate || (&Object != lastPainted && candidate->Image->PaintCount >= Object.Image->PaintCount))
    Object.Image->SetUnloaded(true);
  else
    candidate->Image->SetUnloaded(true);
}

void UnloadOnePicture(TDocObject& Object) {
  std::vector<TDoc*> docs;
  if (DocObjectServices().OpenDocuments) docs = DocObjectServices().OpenDocuments();
  // Without a list of open documents the choice is limited to the object's own document.
  if (docs.empty() && Object.Doc) docs.push_back(Object.Doc);
  MakeRoomForPicture(Object, docs);
}

// ---- painting ----------------------------------------------------------------------------------

void TDocObjectImage::EnsurePngData() {
  if (!PngData.empty()) return;
  // Stored PNG bytes are used as they are, with no need to decode them. Other kinds are drawn on a
  // bitmap and encoded below.
  if (ImageKind == ikPng) {
    const std::vector<std::uint8_t> bytes = ReadData();
    if (bytes.empty()) throw EFormatError("The picture cannot be read.");
    PngData.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return;
  }
  const TGraphicClass pngClass = PictureClassOfKind(ikPng);
  if (!pngClass) throw EFormatError("PNG pictures cannot be written.");
  // The picture must be loaded before PngData is filled, and unloading it clears PngData again.
  SetUnloaded(false);
  if (!Picture) throw EFormatError("The picture cannot be read.");
  std::int32_t w = Picture->GetWidth(), h = Picture->GetHeight();
  if (ImageKind == ikMetafile && Object) Object->GetPixelSize(w, h);
  std::unique_ptr<TBitmap> bitmap = drawOnBitmap(*Picture, w, h, pngClass);
  std::ostringstream out;
  bitmap->SaveToStream(out);
  PngData = out.str();
}

namespace {

// Placeholders replace pictures only when the service asks for them, and not while a preview is
// rendered or shown.
bool showsPictures(const TDoc* Doc) {
  const auto& s = DocObjectServices();
  if (!s.PicturePlaceholders || !s.PicturePlaceholders()) return true;
  if (Doc && Doc->Flag(mfRenderingPreview)) return true;
  return Doc && s.IsBeingPreviewed && s.IsBeingPreviewed(Doc);
}

// Every colour byte c becomes c + Amount x (255 - c) / 10.
void brighten(TBitmap& Bitmap, int Amount) {
  for (std::int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    std::uint8_t* row = Bitmap.GetScanLine(y);
    if (!row) continue;
    for (std::int32_t i = 0; i < Bitmap.GetWidth() * 3; ++i)
      row[i] = static_cast<std::uint8_t>(row[i] + Amount * (255 - row[i]) / 10);
  }
  Bitmap.Changed(&Bitmap);
}

void drawGraphic(HDC DC, const RECT& Rect, TGraphic& Graphic) {
  TCanvas canvas;
  canvas.SetHandle(DC);
  canvas.DrawStretched(Rect, &Graphic);
  // The DC belongs to the caller, so it is detached before the canvas is destroyed.
  canvas.SetHandle(nullptr);
}

void drawPlaceholder(TDocObject& Object, HDC DC, const RECT& R, bool Selected) {
  TDoc* doc = Object.Doc;
  // A selected object gets no frame here, since Paint adds the selection marks along its edges.
  if (!Selected) {
    HBRUSH brush = nullptr;
    if (TColorManager* colors = GetColorManager(); colors && colors->ActivePalette)
      brush = colors->ActivePalette->Entries[scAutoText].GetBrush();
    if (brush) FrameRect(DC, &R, brush);
  }
  const std::u16string text = dynamic_cast<TDocOLEObject*>(&Object) ? u"OLE Object" : u"Picture";
  const TCharFormat& f = BoldCharFormat;
  // Without a document, 16 x 96 / 144 is rounded to 11 pixels.
  const std::int32_t height = doc ? doc->FontSizeToPixelHeight(16) : MulDiv(16, 96, 144);
  std::u16string face = u"Sans";
  if (TFontManager* fonts = GetFontManager())
    if (TRegFont* reg = fonts->GetFont(f.Font)) face = Utf8ToWide(reg->Name);
  HFONT font = CreateFontW(-std::max(height, 1), 0, 0, 0, f.Bold > 0 ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                           DEFAULT_CHARSET, 0, 0, 0, 0, reinterpret_cast<const WCHAR*>(face.c_str()));
  HGDIOBJ old = SelectObject(DC, font);
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(DC, 0);
  SIZE size{};
  GetTextExtentPoint32W(DC, reinterpret_cast<const WCHAR*>(text.data()), static_cast<int>(text.size()), &size);
  const int x = R.left + ((R.right - R.left) - size.cx) / 2;
  const int y = R.top + ((R.bottom - R.top) - size.cy) / 2;
  ExtTextOutW(DC, x, y, ETO_CLIPPED, &R, reinterpret_cast<const WCHAR*>(text.data()),
              static_cast<UINT>(text.size()), nullptr);
  // The DC goes back to its earlier state; the font must be selected out before it can be deleted.
  SetTextColor(DC, oldColor);
  SetBkMode(DC, oldMode);
  SelectObject(DC, old);
  DeleteObject(font);
}

std::int32_t objectHandleHalf = ObjectHandleHalf96;

// The selection marks of a selected object.
void selectionMarks(const TDocObject& Object, const RECT& R, std::vector<RECT>& Marks) {
  const int w = R.right - R.left, h = R.bottom - R.top;
  if (w <= 0 || h <= 0) return;
  if (Object.Params->ZoomToFitPage || Object.IsHorizontalRule()) {
    // The frame is ZoomToFitPage + 1 pixels thick, so 1 for a rule without fit to page, but no
    // thicker than the object.
    const int t = std::min({Object.Params->ZoomToFitPage + 1, w, h});
    Marks.push_back({R.left, R.top, R.right, R.top + t});
    Marks.push_back({R.left, R.bottom - t, R.right, R.bottom});
    Marks.push_back({R.left, R.top + t, R.left + t, R.bottom - t});
    Marks.push_back({R.right - t, R.top + t, R.right, R.bottom - t});
    return;
  }
  // Limiting the handle size to the object's width and height keeps the handles inside the
  // rectangle; on small objects they overlap.
  const int s = std::min({2 * objectHandleHalf, w, h});
  const int mx = R.left + (w - s) / 2, my = R.top + (h - s) / 2;
  const int xs[3] = {R.left, mx, R.right - s}, ys[3] = {R.top, my, R.bottom - s};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1) Marks.push_back({xs[i], ys[j], xs[i] + s, ys[j] + s});
  // One-pixel lines along the edges, between the handles.
  auto addUncovered = [&](RECT line) {
    // The handles lie over the line at the corners and the middle; the rest of it is added in pieces.
    std::vector<std::pair<int, int>> cover;
    const bool horizontal = line.bottom - line.top == 1;
    for (const RECT& m : Marks) {
      if (m.right <= line.left || m.left >= line.right || m.bottom <= line.top || m.top >= line.bottom) continue;
      cover.push_back(horizontal ? std::make_pair(m.left, m.right) : std::make_pair(m.top, m.bottom));
    }
    // The pass below only moves forward along the line, so the covered stretches must be in
    // ascending order.
    std::sort(cover.begin(), cover.end());
    int at = horizontal ? line.left : line.top;
    const int end = horizontal ? line.right : line.bottom;
    std::vector<RECT> pieces;
    // For a line from 0 to 100 with handles at 0-6, 47-53 and 94-100, the pieces are 6-47 and
    // 53-94.
    for (const auto& c : cover) {
      if (c.first > at)
        pieces.push_back(horizontal ? RECT{at, line.top, c.first, line.bottom} : RECT{line.left, at, line.right, c.first});
      // The maximum keeps the position from moving back when covered stretches overlap.
      at = std::max(at, c.second);
    }
    if (at < end) pieces.push_back(horizontal ? RECT{at, line.top, end, line.bottom} : RECT{line.left, at, line.right, end});
    // The pieces become cover for the next edges. In an object one pixel high, the bottom edge is
    // the top edge again and so adds nothing.
    Marks.insert(Marks.end(), pieces.begin(), pieces.end());
  };
  addUncovered({R.left, R.top, R.right, R.top + 1});
  addUncovered({R.left, R.bottom - 1, R.right, R.bottom});
  addUncovered({R.left, R.top, R.left + 1, R.bottom});
  addUncovered({R.right - 1, R.top, R.right, R.bottom});
}

}  // namespace

std::int32_t ObjectHandleHalf() { return objectHandleHalf; }

// Scales from the 96 dpi constant and not from the current value, so repeated calls do not add up.
void RescaleObjectHandleHalf() { objectHandleHalf = ScaleByScreenDpi(ObjectHandleHalf96); }

// Draws a rule, the picture or a placeholder, then the selection marks. With a null DC nothing is
// drawn, but the picture is still loaded and the marks are still collected for SelectionRects.
void TDocObjectImage::Paint(const TObjectPaintRequest& Request) {
  const RECT& r = Request.Rect;
  HDC dc = Request.DC;
  TDoc* doc = Object->Doc;
  const int w = r.right - r.left, h = r.bottom - r.top;
  const bool selected = (Request.Flags & opSelected) != 0;
  const bool dimmed = (Request.Flags & opDimmed) != 0;
  if (Object->IsHorizontalRule()) {
    auto toPixels = [&](std::int32_t tw) { return doc ? doc->TwipsToPixelsY(tw) : TwipsToPixels96(tw); };
    const int top = r.top + toPixels(50);
    // The rule leaves 50 twips free above and below. A height of 130 leaves 30 twips, which is 2
    // pixels at 96 dpi; heights of 100 or less still give 1 pixel.
    const int height = std::max(1, toPixels(Object->Params->Height - 100));
    std::int32_t color = Object->Params->GetProp(spFillColor);
    if (color == ShapePropUnset) color = 0;
    if (Request.Background == static_cast<std::int32_t>(0xFF000000u)) color = ContrastTextColor(color, Request.Background);
    if (dc) FillRectColor(dc, RECT{r.left, top, r.right, top + height}, static_cast<COLORREF>(color));
  } else if (showsPictures(doc)) {
    SetUnloaded(false);
    if (Picture && dc && w > 0 && h > 0) {
      const bool preview = doc && doc->Flag(mfRenderingPreview);
      // NotePaintSize comes first in the condition so that preview paints are recorded too,
      // although they do not use the cache.
      const bool useCache = NotePaintSize(w, h, dimmed, doc ? doc->Zoom : 100) && !preview;
      if (!useCache) {
        drawGraphic(dc, r, *Picture);
      } else {
        // The cache fits one size and one dimming state; a change of either rebuilds it from the
        // undimmed Picture, so brightening is not applied twice.
        if (!Cache || Cache->GetWidth() != w || Cache->GetHeight() != h || (CacheDimmed != 0) != dimmed) {
          Cache.reset();
          Cache = drawOnBitmap(*Picture, w, h, PictureClassOfKind(ikPng));
          if (dimmed) brighten(*Cache, 7);
          CacheDimmed = dimmed ? 1 : 0;
        }
        drawGraphic(dc, r, *Cache);
      }
      ++PaintCount;
      // This may unload the object just drawn, which frees Picture and Cache, so it has to follow
      // the drawing. It also has to precede SetLastPaintedObject, because MakeRoomForPicture
      // compares with the object painted before this one.
      UnloadOnePicture(*Object);
      SetLastPaintedObject(Object);
    }
  } else if (dc) {
    drawPlaceholder(*Object, dc, r, selected);
  }
  if (!selected) return;
  std::vector<RECT> marks;
  selectionMarks(*Object, r, marks);
  // A caller that passes SelectionRects receives the marks and nothing is inverted here.
  if (Request.SelectionRects) {
    Request.SelectionRects->insert(Request.SelectionRects->end(), marks.begin(), marks.end());
  } else if (dc && !marks.empty()) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& m : marks) {
      HRGN piece = CreateRectRgnIndirect(&m);
      // The marks are joined into one region so that overlapping ones are inverted once; inverting
      // a pixel twice would make the mark vanish.
      CombineRgn(region, region, piece, RGN_OR);
      DeleteObject(piece);
    }
    InvertRgn(dc, region);
    DeleteObject(region);
  }
}

void PaintDocObject(TDocObject* Object, HDC DC, const RECT& Rect, std::int32_t Background, std::int32_t Flags) {
  if (!Object) return;
  TObjectPaintRequest request;
  request.DC = DC;
  request.Rect = Rect;
  request.Flags = Flags;
  request.Background = Background;
  Object->Paint(request);
}
