/*
 * Loads, saves and holds pictures of interchangeable graphic classes. TFileFormats maps a file
 * extension or class name to a class, TPicture creates an object of it, lets it read its data and
 * then takes it over through Hold. Hold also links the graphic's change event to the picture's, so
 * changes reach the picture's owner. The stream helpers read bounded amounts and raise
 * EFormatError when data is too long or too short.
 */
#include "core/graphics/Picture.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include <unistd.h>

#include "core/graphics/JPEGImage.h"
#include "core/graphics/Metafile.h"
#include "core/pictures/Raster.h"
#include "platform/nls/Nls.h"

namespace {
// 0: the default, a sixteenth of the physical memory.
std::int64_t pictureLimit = 0;

// Falls back to 4 GiB when the system does not report its memory, which makes the default picture
// limit 256 MiB.
std::int64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return std::int64_t{1} << 32;
  return static_cast<std::int64_t>(pages) * static_cast<std::int64_t>(pageSize);
}
}  // namespace

std::int64_t PictureMemoryLimit() { return pictureLimit > 0 ? pictureLimit : PhysicalMemory() / 16; }
// Zero or a negative value restores the default limit.
void SetPictureMemoryLimit(std::int64_t bytes) { pictureLimit = bytes > 0 ? bytes : 0; }

void TGraphic::Changed(TObject* sender) {
  if (OnChange) OnChange(sender);
}

void TGraphic::SetTransparent(bool value) {
  if (value == Transparent) return;
  Transparent = value;
  Changed(this);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  std::ifstream in(std::filesystem::u8path(fileName), std::ios::binary);
  if (!in) throw EFileError(FormatMessage("Cannot open file \"%s\".", fileName));
  LoadFromStream(in);
}

// Writes to a temporary file beside the target and renames it at the end, so an existing file
// keeps its contents until the new one is complete.
void TGraphic::SaveToFile(const std::string& fileName) {
  const std::filesystem::path target = std::filesystem::u8path(fileName);
  std::filesystem::path temp = target;
  temp += ".tmp~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw EFileError(FormatMessage("Cannot create file \"%s\".", fileName));
    try {
      SaveToStream(out);
    } catch (...) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw;
    }
    // Buffered data may fail to reach the disk only now, so the stream is checked after the flush.
    // The block's end then closes the file before the rename.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      throw EFileError(FormatMessage("Cannot write file \"%s\".", fileName));
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw EFileError(FormatMessage("Cannot write file \"%s\".", fileName));
  }
}

// The limit is checked after each block, so at most 65536 bytes beyond it are held before the
// exception.
std::string ReadStreamRest(std::istream& s, std::int64_t limit) {
  std::string out;
  char buf[65536];
  while (s.read(buf, sizeof buf) || s.gcount() > 0) {
    out.append(buf, static_cast<size_t>(s.gcount()));
    if (static_cast<std::int64_t>(out.size()) > limit) throw EFormatError("The picture is too large.");
    if (!s) break;
  }
  // Reaching the end sets the fail and end flags, which are cleared so that the stream stays
  // usable; a bad stream stays marked.
  s.clear(s.rdstate() & ~(std::ios::failbit | std::ios::eofbit));
  return out;
}

// The string grows only as data arrives, so a huge size in damaged data does not cause a huge
// allocation up front.
std::string ReadStreamBytes(std::istream& s, std::int64_t size) {
  if (size < 0) throw EFormatError("The picture data is damaged.");
  std::string out;
  char buf[65536];
  while (static_cast<std::int64_t>(out.size()) < size) {
    const std::int64_t want = std::min<std::int64_t>(sizeof buf, size - static_cast<std::int64_t>(out.size()));
    s.read(buf, want);
    if (s.gcount() != want) throw EFormatError("The picture data ends too early.");
    out.append(buf, static_cast<size_t>(want));
  }
  return out;
}

// The bytes are little-endian on any host: 01 02 00 00 gives 513. Going through uint8_t stops
// bytes above 127 from being sign-extended.
std::uint32_t ReadStreamU32(std::istream& s) {
  const std::string b = ReadStreamBytes(s, 4);
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[3])) << 24;
}

void TFileFormats::Register(const std::string& ext, TGraphicClass cls) {
  auto f = std::make_unique<TFileFormat>();
  f->Extension = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, ext);
  f->GraphicClass = cls;
  items_.push_back(std::move(f));
}

TGraphicClass TFileFormats::ClassForExtension(const std::string& ext) const {
  const std::string lower = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, ext);
  // The search runs backwards, so a later registration overrides an earlier one for the same
  // extension.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->Extension == lower) return (*it)->GraphicClass;
  return nullptr;
}

TGraphicClass TFileFormats::ClassForName(const std::string& name) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (name == (*it)->GraphicClass->ClassName) return (*it)->GraphicClass;
  return nullptr;
}

TFileFormats& FileFormats() {
  static TFileFormats* formats = [] {
    auto* f = new TFileFormats();  // lives until exit, as picture modules may register late
    RegisterMetafileFormats(*f);
    RegisterBitmapFormats(*f);
    RegisterJPEGFormats(*f);
    return f;
  }();
  return *formats;
}

// The last dot counts only if no separator follows it: "a.b/c" has no extension, and "a.b.jpg"
// gives "jpg".
std::string FileExtension(const std::string& name) {
  const size_t pos = name.find_last_of(".\\/:");
  if (pos == std::string::npos || name[pos] != '.') return {};
  return name.substr(pos + 1);
}

TPicture::~TPicture() = default;

void TPicture::Changed(TObject* sender) {
  if (OnChange) OnChange(sender);
}

// Every replacement of the graphic passes through here. The previous graphic is destroyed, so
// pointers to it become invalid, and the change is reported even when the picture becomes empty.
void TPicture::Hold(std::unique_ptr<TGraphic> g) {
  graphic_ = std::move(g);
  if (graphic_) graphic_->OnChange = [this](TObject* sender) { Changed(sender); };
  Changed(this);
}

// The copy is finished before the old graphic goes, so a picture can be assigned its own graphic,
// and a failing copy leaves the picture unchanged.
void TPicture::ReplaceGraphic(TGraphic* value) {
  std::unique_ptr<TGraphic> g;
  if (value) {
    g = value->ClassType()->Create();
    g->Assign(value);
  }
  Hold(std::move(g));
}

void TPicture::Assign(TPersistent* source) {
  if (!source) return ReplaceGraphic(nullptr);
  if (auto* p = dynamic_cast<TPicture*>(source)) return ReplaceGraphic(p->graphic_.get());
  if (auto* g = dynamic_cast<TGraphic*>(source)) return ReplaceGraphic(g);
  TPersistent::Assign(source);
}

// Serves a graphic that is assigned from a picture: the contents pass on only if both graphics are
// of exactly the same class.
void TPicture::AssignTo(TPersistent* dest) {
  auto* g = dynamic_cast<TGraphic*>(dest);
  if (graphic_ && g && g->ClassType() == graphic_->ClassType()) return dest->Assign(graphic_.get());
  TPersistent::AssignTo(dest);
}

// The extension alone selects the class. Loading happens in a separate object, so a failure keeps
// the current picture.
void TPicture::LoadFromFile(const std::string& fileName) {
  const std::string ext = FileExtension(fileName);
  TGraphicClass cls = FileFormats().ClassForExtension(ext);
  if (!cls) throw EFormatError(FormatMessage("Unknown picture file extension (.%s)", ext));
  std::unique_ptr<TGraphic> g = cls->Create();
  try {
    g->LoadFromFile(fileName);
  } catch (const EAbort&) {
    throw EFormatError(FormatMessage("The picture \"%s\" is damaged or not of its format.", fileName));
  }
  Hold(std::move(g));
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (graphic_) graphic_->SaveToFile(fileName);
}

// A graphic of another class is discarded for a new one, without converting its contents. The
// picture keeps ownership of the pointer returned.
TGraphic* TPicture::EnsureGraphicClass(TGraphicClass cls) {
  if (!graphic_ || graphic_->ClassType() != cls) Hold(cls->Create());
  return graphic_.get();
}

TBitmap* TPicture::GetBitmap() {
  // Unlike the exact comparison in EnsureGraphicClass, this also accepts classes derived from
  // TBitmap.
  if (!dynamic_cast<TBitmap*>(graphic_.get())) Hold(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(graphic_.get());
}

std::int32_t TPicture::GetWidth() const { return graphic_ ? graphic_->GetWidth() : 0; }
std::int32_t TPicture::GetHeight() const { return graphic_ ? graphic_->GetHeight() : 0; }

// The data is a length byte, a class name of that many bytes and the graphic's own data. An
// unregistered name leaves the picture as it was, with the stream just past the name.
void TPicture::ReadFormData(std::istream& s) {
  const std::string len = ReadStreamBytes(s, 1);
  const std::string name = ReadStreamBytes(s, static_cast<std::uint8_t>(len[0]));
  TGraphicClass cls = FileFormats().ClassForName(name);
  if (!cls) return;
  std::unique_ptr<TGraphic> g = cls->Create();
  g->ReadData(s);
  Hold(std::move(g));
}
