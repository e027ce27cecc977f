// The program's own cursors: resources of type "CURSOR" in the X pixmap
// text format (XPM 3), whose values line carries the hot spot. They are read
// once per name and shared, as cursors loaded from resources are.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/window/WindowExtras.h"
#include "platform/window/WindowManager.h"

namespace {

// Turns a cursor name into a shared handle and a handle back into its picture. A load upper-cases
// the name and tries the cache; on a miss the installed lookup supplies the XPM text, which is
// parsed into ARGB pixels and cached. The handle is the address of the cached object, so the way
// back is a search through the same map under the same lock. The lookup must be installed before
// the first load, because without it a name not yet cached gives null; failed loads are not
// remembered and are tried again.
TResourceLookup resourceLookup = nullptr;

struct TProgramCursor {
  // Held through a unique_ptr in the map, so the object's address, which serves as the handle,
  // stays the same while the map grows.
  TCursorImage Image;
};

std::mutex cursorsLock;
std::map<std::string, std::unique_ptr<TProgramCursor>>& ProgramCursors() {
  static std::map<std::string, std::unique_ptr<TProgramCursor>> cursors;
  return cursors;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The quoted strings of an XPM file in order (comments skipped).
bool QuotedStrings(const std::string& text, std::vector<std::string>& out, std::size_t limit) {
  // Fails on a comment or string that does not end, and as soon as more than limit strings are
  // found.
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "/*") == 0) {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return false;
      i = end + 2;
    } else if (text[i] == '"') {
      std::size_t end = text.find('"', i + 1);
      if (end == std::string::npos) return false;
      out.push_back(text.substr(i + 1, end - i - 1));
      if (out.size() > limit) return false;
      i = end + 1;
    } else {
      ++i;
    }
  }
  return true;
}

// "#RRGGBB" or "None"; false for anything else.
bool ParseColour(const std::string& value, std::uint32_t& argb) {
  if (value == "None" || value == "none") {
    // Zero is fully transparent; hexadecimal colours get the alpha FF below, so "#FF8000" becomes
    // 0xFFFF8000.
    argb = 0;
    return true;
  }
  if (value.size() != 7 || value[0] != '#') return false;
  std::uint32_t v = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    int d = std::isdigit(static_cast<unsigned char>(value[i])) ? value[i] - '0'
            : std::isxdigit(static_cast<unsigned char>(value[i]))
                ? std::tolower(static_cast<unsigned char>(value[i])) - 'a' + 10
                : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  argb = 0xFF000000u | v;
  return true;
}

}  // namespace

bool ParseCursorPixmap(const std::string& Text, TCursorImage& Image) {
  constexpr int maxSide = 256;
  std::vector<std::string> strings;
  // The largest picture accepted needs 1 + 256 + 256 = 513 strings, which fits under the limit of
  // 556.
  if (!QuotedStrings(Text, strings, maxSide + 300) || strings.empty()) return false;
  int width = 0, height = 0, colours = 0, perPixel = 0, hotX = 0, hotY = 0;
  int n = std::sscanf(strings[0].c_str(), "%d %d %d %d %d %d", &width, &height, &colours, &perPixel, &hotX, &hotY);
  // Six numbers include the hot spot; with four it stays at 0,0. Five would give half a hot spot
  // and are refused.
  if (n != 4 && n != 6) return false;
  if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || colours <= 0 || colours > 256 ||
      perPixel < 1 || perPixel > 2 || hotX < 0 || hotY < 0 || hotX >= width || hotY >= height)
    return false;
  // The count must match exactly, as the indexes below rely on it: 32 rows and 3 colours need 1 +
  // 3 + 32 = 36 strings.
  if (strings.size() != static_cast<std::size_t>(1 + colours + height)) return false;
  std::map<std::string, std::uint32_t> table;
  for (int i = 0; i < colours; ++i) {
    const std::string& line = strings[1 + i];
    if (line.size() < static_cast<std::size_t>(perPixel) + 1) return false;
    // The key is cut off by position before the line is split into words, because a space is a
    // valid key character.
    std::string key = line.substr(0, perPixel);
    // Key and value pairs follow; only the colour ("c") is used.
    std::string rest = line.substr(perPixel);
    std::vector<std::string> words;
    std::size_t p = 0;
    while (p < rest.size()) {
      while (p < rest.size() && rest[p] == ' ') ++p;
      std::size_t e = rest.find(' ', p);
      if (e == std::string::npos) e = rest.size();
      if (e > p) words.push_back(rest.substr(p, e - p));
      p = e;
    }
    std::uint32_t argb = 0;
    bool found = false;
    for (std::size_t w = 0; w + 1 < words.size(); w += 2)
      if (words[w] == "c") {
        if (!ParseColour(words[w + 1], argb)) return false;
        found = true;
      }
    // A colour line without a "c" entry, or a key defined twice, makes the whole picture invalid.
    if (!found || table.count(key)) return false;
    table[key] = argb;
  }
  // Image is written from here on, yet a bad row below still returns false, so callers may use
  // Image only after true.
  Image.Width = width;
  Image.Height = height;
  Image.HotX = hotX;
  Image.HotY = hotY;
  Image.Pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::string& row = strings[1 + colours + y];
    if (row.size() != static_cast<std::size_t>(width) * perPixel) return false;
    for (int x = 0; x < width; ++x) {
      // With two characters per pixel, pixel 3 is the key at characters 6 and 7 of the row.
      auto it = table.find(row.substr(static_cast<std::size_t>(x) * perPixel, perPixel));
      if (it == table.end()) return false;
      Image.Pixels[static_cast<std::size_t>(y) * width + x] = it->second;
    }
  }
  return true;
}

void SetResourceLookup(TResourceLookup Lookup) { resourceLookup = Lookup; }

void FindProgramResource(const std::string& Name, const std::string& Type, const void*& Data, std::size_t& Size) {
  Data = nullptr;
  Size = 0;
  if (resourceLookup) resourceLookup(Name, Type, Data, Size);
  // Keeps the pair consistent: a null Data comes with a zero Size, whatever the lookup wrote.
  if (!Data) Size = 0;
}

HCURSOR LoadProgramCursor(const std::u16string& Name) {
  std::string key;
  for (char16_t c : Name) {
    if (c > 0x7E || c < 0x20) return nullptr;  // resource names are ASCII
    key.push_back(static_cast<char>(c));
  }
  key = Upper(key);
  // Held through lookup and parsing, so two threads asking for one name share one cursor. The
  // lookup must not load a cursor itself, as this mutex is not recursive.
  std::lock_guard guard(cursorsLock);
  auto& cursors = ProgramCursors();
  auto it = cursors.find(key);
  if (it != cursors.end()) return reinterpret_cast<HCURSOR>(it->second.get());
  if (!resourceLookup) return nullptr;
  const void* data = nullptr;
  std::size_t size = 0;
  resourceLookup(key, "CURSOR", data, size);
  if (!data || !size || size > (1u << 20)) return nullptr;
  auto cursor = std::make_unique<TProgramCursor>();
  if (!ParseCursorPixmap(std::string(static_cast<const char*>(data), size), cursor->Image)) return nullptr;
  static std::uint64_t nextId = 1;
  cursor->Image.Id = nextId++;
  HCURSOR handle = reinterpret_cast<HCURSOR>(cursor.get());
  cursors.emplace(key, std::move(cursor));
  return handle;
}

const TCursorImage* ProgramCursorImage(HCURSOR Cursor) {
  if (!Cursor) return nullptr;
  std::lock_guard guard(cursorsLock);
  // Comparing addresses instead of casting the handle back means that a foreign handle gives null
  // and is not dereferenced. The returned pointer outlives the lock because entries are not
  // removed.
  for (const auto& [name, c] : ProgramCursors())
    if (reinterpret_cast<HCURSOR>(c.get()) == Cursor) return &c->Image;
  return nullptr;
}
