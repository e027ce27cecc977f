/*
 * Serves data built into the program: raw entries, indexed string tables, PNG and JPEG pictures,
 * and small glyphs cut from one shared strip. Pictures, glyphs and files written to disk all get
 * their bytes through GetResourceData, a linear search of the resource table. The string functions
 * work on a table the caller passes in and check its size before reading keys. Glyph drawing
 * reaches other code through LangServices, so InstallSharedGlyphServices has to run before that
 * hook is used.
 */
#include "formats/resources/ResourceData.h"

#include <sstream>

#include "core/Exceptions.h"
#include "core/graphics/JPEGImage.h"
#include "core/text/Languages.h"
#include "codecs/images/PictureClasses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "formats/resources/ResourceTable.h"

namespace {

// Folds ASCII letters only; other bytes must match exactly. Both strings must end together, so a
// mere prefix does not match.
bool SameIgnoringCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

std::uint32_t Read32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The entry count of a table whose key and entry arrays lie inside Size; 0 otherwise.
std::uint32_t TableCount(const unsigned char* t, std::size_t size) {
  if (!t || size < 4) return 0;
  // Widened to 64 bits so that 8 * n cannot wrap for a huge count. Three strings, for example,
  // need 4 + 24 = 28 bytes.
  const std::uint64_t n = Read32(t);
  return 4 + 8 * n <= size ? static_cast<std::uint32_t>(n) : 0;
}

std::string TextAt(const unsigned char* t, std::size_t size, std::uint32_t n, std::uint32_t i) {
  // After the count come n keys, then n packed entries: the upper 22 bits are an offset from the
  // table's start, the lower 10 a length. 10245 is 10 * 1024 + 5, so 5 bytes at offset 10. The
  // caller must keep i below n.
  const std::uint32_t packed = Read32(t + 4 + 4 * n + 4 * i);
  const std::uint64_t offset = packed >> 10;
  const std::uint64_t length = packed & 1023;
  if (offset + length > size) return std::string();
  return std::string(reinterpret_cast<const char*>(t + offset), static_cast<std::size_t>(length));
}

}  // namespace

void GetResourceData(const std::string& Name, const std::string& ResourceType, const void*& Data, std::size_t& Size) {
  for (std::size_t i = 0; i < ProgramResourceCount; ++i) {
    const TResourceEntry& r = ProgramResources[i];
    if (SameIgnoringCase(r.Type, ResourceType) && SameIgnoringCase(r.Name, Name)) {
      Data = r.Data;
      Size = r.Size;
      return;
    }
  }
  // A null pointer with size 0 is how callers learn that nothing matched.
  Data = nullptr;
  Size = 0;
}

bool SaveResourceToFile(const std::string& Name, const std::string& ResourceType, const std::string& FileName) {
  const int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const void* data;
  std::size_t size;
  GetResourceData(Name, ResourceType, data, size);
  const auto* p = static_cast<const unsigned char*>(data);
  bool ok = true;
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    // An interrupted write stored nothing, so the same bytes are tried again. A short write is no
    // failure either: the pointer and size move on by what was taken.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  // Some write errors are reported only on closing, so this result counts too.
  if (::close(fd) != 0) ok = false;
  return ok;
}

void LookupIndexedString(const void* Table, std::size_t Size, std::int32_t Key, std::string& Text) {
  Text.clear();
  const auto* t = static_cast<const unsigned char*>(Table);
  const std::uint32_t n = TableCount(t, Size);
  // The halving needs keys in ascending signed order. With no entries hi starts at -1, the loop is
  // skipped and Text stays empty.
  std::int64_t lo = 0, hi = static_cast<std::int64_t>(n) - 1;
  while (lo <= hi) {
    const std::int64_t mid = (lo + hi) / 2;
    const auto key = static_cast<std::int32_t>(Read32(t + 4 + 4 * mid));
    if (key < Key) {
      lo = mid + 1;
    } else if (key > Key) {
      hi = mid - 1;
    } else {
      Text = TextAt(t, Size, n, static_cast<std::uint32_t>(mid));
      return;
    }
  }
}

void LoadIndexedStrings(const void* Table, std::size_t Size, TStrings& Strings) {
  Strings.Clear();
  const auto* t = static_cast<const unsigned char*>(Table);
  const std::uint32_t n = TableCount(t, Size);
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto key = static_cast<std::int32_t>(Read32(t + 4 + 4 * i));
    // The object slot carries the key itself, sign-extended to pointer width, and must never be
    // dereferenced.
    Strings.AddObject(TextAt(t, Size, n, i), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(key)));
  }
}

namespace {
template <typename Picture>
void LoadPictureResource(const std::string& Name, const char* Type, Picture& picture) {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData(Name, Type, data, size);
  if (!data) throw EFileError(FormatMessage("Resource \"%s\" of type %s not found.", Name, Type));
  // The explicit size keeps zero bytes inside the picture data from ending the copy early.
  std::istringstream stream(std::string(static_cast<const char*>(data), size));
  picture.LoadFromStream(stream);
}
}  // namespace

void LoadPngResource(const std::string& Name, TPNGImage& Picture) { LoadPictureResource(Name, "PNG", Picture); }
void LoadJpegResource(const std::string& Name, TJPEGImage& Picture) { LoadPictureResource(Name, "JPEG", Picture); }

namespace {

constexpr TColor SharedGlyphBackground = 0x008080;

// The strip, loaded on first use and kept until the program ends.
TPNGImage& SharedGlyphStrip() {
  static TPNGImage* strip = [] {
    auto* picture = new TPNGImage();
    LoadPngResource("SHAREDGLYPHS", *picture);
    return picture;
  }();
  return *strip;
}

// Target sized to the cell and filled with Colour, the glyph on it.
void DrawGlyphCell(int Index, TBitmap& Target, TColor Colour) {
  const bool known = Index >= 0 && Index < SharedGlyphCount;
  // An unknown index gives a blank cell 16 wide in the requested colour, without loading the
  // strip.
  const TGlyphCell cell = known ? SharedGlyphCell(Index) : TGlyphCell{0, 16};
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(cell.Width, SharedGlyphHeight);
  TCanvas* canvas = Target.GetCanvas();
  canvas->Brush->WriteColor(Colour);
  const RECT dest{0, 0, cell.Width, SharedGlyphHeight};
  if (known) {
    const RECT source{cell.X, 0, cell.X + cell.Width, SharedGlyphHeight};
    // Strip pixels of the background colour come out as Colour, which is why this branch needs no
    // fill.
    canvas->CopyRectReplacingColor(dest, &SharedGlyphStrip(), source, SharedGlyphBackground);
  } else {
    canvas->FillRect(dest);
  }
}

}  // namespace

void DrawSharedGlyph(int Index, TBitmap& Bitmap, TColor Colour) {
  // On an unscaled screen the glyph goes straight into the caller's bitmap; otherwise it is drawn
  // at its own size first and then stretched to the scaled one.
  if (ScaleByScreenDpi(96) == 96) {
    DrawGlyphCell(Index, Bitmap, Colour);
    return;
  }
  TBitmap cell;
  DrawGlyphCell(Index, cell, Colour);
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(ScaleByScreenDpi(cell.GetWidth()), ScaleByScreenDpi(SharedGlyphHeight));
  cell.ResampleTo(Bitmap, true);
}

void InstallSharedGlyphServices() { LangServices().DrawSharedGlyph = DrawSharedGlyph; }
