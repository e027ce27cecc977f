/*
 * Keeps a tree of registry keys in memory and answers the Reg calls from it. A call on a handle
 * takes the one mutex, resolves the handle to a key and works on that key; the A forms convert
 * names and string data to and from UTF-16 around the same code. The user root is read from its
 * text file when first resolved, changes mark it dirty, and Save writes it back when its last open
 * handle closes, on a flush or unload, and at exit. The fonts key under the machine root is filled
 * from the installed fonts, and nothing outside the user root is saved.
 */
#include "platform/registry/Registry.h"

// The user hive's file is UTF-8 text, one line each:
//   Quillora registry 1                      the first line
//   [Software\Quillora Word Processor\View]   a key, its path from the root; control
//                                            characters and "%" as %XX
//   "Zoom"=d:00000064                        a REG_DWORD of four bytes
//   "Name"=s:"text"                          REG_SZ (e: for REG_EXPAND_SZ) holding one
//                                            terminated, well-formed UTF-16 string;
//                                            \\ \" \n \r \t and \xHH escaped
//   "Data"=x3:00ff                           any other value: its type and hex bytes
// Keys are written only where they hold values or end a branch. Reading is
// forgiving: lines it does not understand are skipped (and the file is then
// kept beside as "registry.damaged"), sizes and depths are capped.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/uchar.h>

#include "platform/files/Files.h"
#include "platform/fonts/FontEngine.h"
#include "platform/nls/CodePages.h"

namespace {

// Set once the store was saved and destroyed at exit.
bool registryGone = false;

// OpenOrCreate and Parse both enforce this limit, and RegEnumKeyExA relies on it: its buffer of
// 255 + 1 units holds any key name with its terminator.
constexpr size_t kMaxKeyNameLen = 255;       // characters
constexpr size_t kMaxValueNameLen = 16383;   // characters
// 16u << 20 is 16,777,216 bytes. SetValue compares the size as it is passed in, before an ANSI
// string is widened; Parse compares the decoded size of a hex value, half its digit count.
constexpr size_t kMaxValueSize = 16u << 20;  // bytes
// The number of names in a single path, as given to one call or one key line of the file. A path
// opened relative to a deeper key is counted from that key, not from the root.
constexpr size_t kMaxDepth = 512;
constexpr std::uint64_t kMaxHiveFile = 64u << 20;
constexpr const char* kHeader = "Quillora registry 1";

// A value's name as it was spelled when stored, the folded form used for look-up, and the raw
// bytes. Strings are held as UTF-16 bytes including whatever terminator the caller passed, so
// data.size() is a byte count.
struct Value {
  std::u16string name, folded;
  DWORD type = REG_NONE;
  std::string data;
};

// A node of the tree. Each child and value is held twice, in a vector for order and in a map for
// look-up by folded name, and the two must change together through the methods below. Handles
// share ownership of a key, so a deleted key stays in memory until its last handle is closed; the
// deleted flag is what makes calls on it fail.
struct Key {
  std::u16string name, folded;
  // Not owning, and null for a root. It is followed only from a key that is still in the tree,
  // where the parent is alive because it owns the child.
  Key* parent = nullptr;
  std::vector<std::shared_ptr<Key>> children;  // in creation order
  std::vector<Value> values;                   // in creation order
  std::unordered_map<std::u16string, std::shared_ptr<Key>> childIndex;  // by folded name
  // Holds positions in the values vector, not pointers, so it stays right when the vector
  // reallocates but not when an element is removed.
  std::unordered_map<std::u16string, size_t> valueIndex;   // by folded name
  bool deleted = false;
  // Serialize skips a volatile key together with everything below it, and keys created below it
  // inherit the flag.
  bool isVolatile = false;
  // Index into Registry::roots of the tree this key belongs to. It decides whether a change makes
  // the user hive dirty and which handles an unload drops.
  int root = 0;

  // The caller must have checked that no child has the same folded name: the map entry would be
  // replaced while the old child stayed in the vector.
  void AddChild(std::shared_ptr<Key> c) {
    childIndex[c->folded] = c;
    children.push_back(std::move(c));
  }
  void RemoveChild(const Key* c) {
    childIndex.erase(c->folded);
    for (auto it = children.begin(); it != children.end(); ++it)
      if (it->get() == c) {
        children.erase(it);
        break;
      }
  }
  // The index entry is written first, because the size before the push is the new value's position
  // and the name is gone once v is moved. As with AddChild, the caller makes sure the name is new.
  void AddValue(Value v) {
    valueIndex[v.folded] = values.size();
    values.push_back(std::move(v));
  }
  // Later values move down by one, so their positions are recorded afresh: with A, B, C at 0, 1,
  // 2, removing 0 leaves B at 0 and C at 1. The order of the remaining values does not change.
  void RemoveValue(size_t i) {
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
    valueIndex.clear();
    for (size_t k = 0; k < values.size(); ++k) valueIndex[values[k].folded] = k;
  }
  void ClearAll() {
    children.clear();
    childIndex.clear();
    values.clear();
    valueIndex.clear();
  }
};

// An open key and the rights the caller asked for. Opening grants them as asked; they are tested
// later, when a value is read or set or sub-keys are listed.
struct Handle {
  std::shared_ptr<Key> key;
  REGSAM access = KEY_ALL_ACCESS;
};

// Folds case one UTF-16 unit at a time, so the result has the same length as the input. Surrogates
// are left as they are, which means characters beyond U+FFFF are compared exactly. Every look-up
// key must go through here, or names differing only in case would be taken for different ones.
std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c < 0xD800 || c > 0xDFFF) {
      UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
      if (f <= 0xFFFF) c = static_cast<char16_t>(f);
    }
  return out;
}

constexpr int kRoots = 4;
constexpr int kUserRoot = 1;
constexpr int kMachineRoot = 2;
constexpr const char16_t* kFontsKeyPath = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// The installed font files as the system lists them: one value a file,
// named after its faces ("DejaVu Sans Bold (TrueType)", the faces of a
// collection joined with " & "), holding the file's full name. Only outline
// fonts in the sfnt formats are listed (TrueType, OpenType, collections).
std::vector<std::pair<std::u16string, std::string>> FontFileValues() {
  // The faces are gathered per file in a map, and order remembers the sequence in which files were
  // first seen, since the map alone would sort them by file name. A file with faces "Foo" and "Foo
  // Bold" gives the single name "Foo & Foo Bold (TrueType)".
  std::vector<std::pair<std::u16string, std::string>> out;
  std::map<std::string, std::vector<std::string>> byFile;
  std::vector<std::string> order;
  for (const auto& f : fonts::InstalledFaces()) {
    if (f.Alias) continue;
    std::string lower = f.File;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // True only when something stands before the extension; it works on the lower-case copy, while
    // the name stored later keeps its own case.
    auto ends = [&](const char* ext) {
      std::size_t n = std::strlen(ext);
      return lower.size() > n && lower.compare(lower.size() - n, n, ext) == 0;
    };
    if (!ends(".ttf") && !ends(".ttc") && !ends(".otf")) continue;
    std::string face = f.Family;
    // The plain styles add nothing to the family name, so a regular face is listed as "DejaVu
    // Sans" rather than "DejaVu Sans Regular".
    if (!f.Style.empty() && f.Style != "Regular" && f.Style != "Book" && f.Style != "Normal") face += " " + f.Style;
    auto& faces = byFile[f.File];
    // An empty list means this is the file's first accepted face, so the file enters order exactly
    // once.
    if (faces.empty()) order.push_back(f.File);
    if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  }
  for (const auto& file : order) {
    std::string name;
    for (const auto& face : byFile[file]) name += (name.empty() ? "" : " & ") + face;
    bool otf = file.size() > 4 && (file.compare(file.size() - 4, 4, ".otf") == 0 || file.compare(file.size() - 4, 4, ".OTF") == 0);
    name += otf ? " (OpenType)" : " (TrueType)";
    out.emplace_back(Utf8ToWide(name), file);
  }
  return out;
}

// The store itself: four roots, the open handles and the state of the user hive's file. Its
// methods do not lock, apart from the destructor; callers hold the mutex for as long as they use a
// key or a value pointer obtained here.
class Registry {
 public:
  std::recursive_mutex mutex;
  std::shared_ptr<Key> roots[kRoots];
  bool userLoaded = false;
  bool userDirty = false;
  // Set by LoadUser when the read failed for a reason other than a missing file. While it is set,
  // Save reports ERROR_CANTWRITE and leaves the changes in memory.
  bool userFileUnreadable = false;  // never overwrite a file that could not be read
  std::map<std::uintptr_t, Handle> handles;
  // Only ever goes up, in steps of 4, so the number of a closed handle is not handed out again and
  // using it later fails with ERROR_INVALID_HANDLE instead of reaching another key.
  std::uintptr_t nextHandle = 0x1000;
  std::shared_ptr<Key> fontsKey;  // HKEY_LOCAL_MACHINE's fonts key, once made

  Registry() {
    for (int i = 0; i < kRoots; ++i) {
      roots[i] = std::make_shared<Key>();
      roots[i]->root = i;
    }
  }
  // Save comes before the flag: once registryGone is set, RegCloseKey returns without touching the
  // store. The flag is a plain bool outside this object, so it can still be read after the object
  // is destroyed.
  ~Registry() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    Save();
    registryGone = true;
  }

  // The key of a handle (loading the user hive on first use), or null.
  std::shared_ptr<Key> Resolve(HKEY h, REGSAM* access) {
    auto v = reinterpret_cast<std::uintptr_t>(h);
    // Root keys are fixed numbers, not entries in handles: 0x80000001 gives r = 1, the user root.
    // They carry full access and are never closed.
    if (v >= 0x80000000u && v < 0x80000000u + kRoots) {
      int r = static_cast<int>(v - 0x80000000u);
      if (r == kUserRoot) LoadUser();
      // The fonts key is made when the machine root is first resolved, so it is in place before a
      // path below that root is walked.
      if (r == kMachineRoot && !fontsKey) MakeFontsKey();
      if (access) *access = KEY_ALL_ACCESS;
      return roots[r];
    }
    auto it = handles.find(v);
    if (it == handles.end()) return nullptr;
    if (access) *access = it->second.access;
    return it->second.key;
  }

  HKEY NewHandle(std::shared_ptr<Key> key, REGSAM access) {
    std::uintptr_t v = nextHandle;
    nextHandle += 4;
    handles[v] = Handle{std::move(key), access};
    return reinterpret_cast<HKEY>(v);
  }

  static std::shared_ptr<Key> Child(const Key& k, const std::u16string& folded) {
    auto it = k.childIndex.find(folded);
    return it == k.childIndex.end() ? nullptr : it->second;
  }

  // The child Name of a key, made (in the key's root) when missing.
  static std::shared_ptr<Key> ChildOrNew(Key& k, const std::u16string& name) {
    std::u16string f = Fold(name);
    auto c = Child(k, f);
    if (c) return c;
    c = std::make_shared<Key>();
    c->name = name;
    c->folded = f;
    c->parent = &k;
    c->root = k.root;
    k.AddChild(c);
    return c;
  }

  // The pointer refers into the values vector, so it is good only until a value is added to or
  // removed from this key.
  static Value* FindValue(Key& k, std::u16string_view name) {
    auto it = k.valueIndex.find(Fold(name));
    return it == k.valueIndex.end() ? nullptr : &k.values[it->second];
  }

  // Empty parts are dropped, so leading, trailing and doubled backslashes do no harm:
  // "\Software\\View\" gives "Software" and "View". An empty path gives no parts, which callers
  // take to mean the key itself. The loop runs one past the end to close the last part.
  static std::vector<std::u16string> Split(std::u16string_view path) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
      if (i == path.size() || path[i] == u'\\') {
        if (i > start) parts.emplace_back(path.substr(start, i - start));
        start = i + 1;
      }
    }
    return parts;
  }

  // Must follow each change made through the API, since Save writes nothing while userDirty is
  // false. Changes under the other roots are ignored here.
  void Touch(const Key& k) {
    if (k.root == kUserRoot) userDirty = true;
  }

  // ---- the fonts key of HKEY_LOCAL_MACHINE, answered from the font configuration ----
  void MakeFontsKey() {
    std::shared_ptr<Key> k = roots[kMachineRoot];
    for (const auto& name : Split(kFontsKeyPath)) k = ChildOrNew(*k, name);
    fontsKey = k;
    FillFontsKey();
  }

  // The values follow the fonts installed now (read again at every opening
  // of the key, so that fonts added meanwhile appear).
  void FillFontsKey() {
    // A deleted fonts key is not refilled, and as fontsKey stays set it is not made anew either.
    if (!fontsKey || fontsKey->deleted) return;
    // The values are replaced as a whole, so one that a caller set on this key lasts only until
    // the next opening by path. Child keys are kept. No Touch is needed, as this root is not
    // saved.
    fontsKey->values.clear();
    fontsKey->valueIndex.clear();
    for (auto& [name, file] : FontFileValues()) {
      Value v;
      v.name = name;
      v.folded = Fold(name);
      v.type = REG_SZ;
      std::u16string text = Utf8ToWide(file);
      // The terminating zero is part of REG_SZ data, so it counts in the size: a file name of 10
      // characters is stored as 22 bytes.
      text.push_back(0);
      v.data.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
      // When two files produce the same folded name, the first one listed keeps it.
      if (!fontsKey->valueIndex.count(v.folded)) fontsKey->AddValue(std::move(v));
    }
  }

  // ---- the user hive's file ----------------------------------------------------------
  void LoadUser() {
    if (userLoaded) return;
    // Set before the read, so a failed read is not tried again at every call; only
    // RegUnloadUserHive makes the file be read anew.
    userLoaded = true;
    userDirty = false;
    userFileUnreadable = false;
    std::string text;
    DWORD error = 0;
    if (!ReadWholeFile(RegUserHiveFileName(), text, &error, kMaxHiveFile)) {
      // A file that does not exist is the normal first start: the hive is empty and may be saved.
      // Any other error blocks saving.
      userFileUnreadable = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
      return;
    }
    // Parse fills the tree without calling Touch, so loading by itself does not cause a write.
    // What it understood stays in use, and the next save writes just that.
    if (!Parse(text)) {
      // Not ours or damaged: keep it beside the new one rather than overwrite it.
      std::string bad = RegUserHiveFileName() + ".damaged";
      WriteFileAtomically(bad, text, nullptr, nullptr, 0600);
    }
  }

  LSTATUS Save() {
    // With nothing loaded or nothing changed there is nothing to write, and that counts as
    // success. This check comes first, so an unreadable file gives an error only once there are
    // changes that would be lost.
    if (!userLoaded || !userDirty) return ERROR_SUCCESS;
    if (userFileUnreadable) return ERROR_CANTWRITE;
    std::string text = std::string(kHeader) + "\n";
    Serialize(*roots[kUserRoot], u"", text);
    const std::string file = RegUserHiveFileName();
    // The folder is made for its owner alone (0700) and the file likewise (0600).
    CreateFolderPath(file.substr(0, file.find_last_of('/')), 0700);
    DWORD error = 0;
    if (!WriteFileAtomically(file, text, &error, nullptr, 0600)) return ERROR_CANTWRITE;
    // Cleared only after the write succeeded, so after a failure the next Save tries again.
    userDirty = false;
    return ERROR_SUCCESS;
  }

  // Works on bytes: UTF-8 sequences pass through as they are, while a line feed, which would end
  // the line for Parse, and the quote, which would end the text, are escaped. The byte 0x01
  // becomes \x01. Unescape is the inverse and must know each form written here.
  static void EscapeUtf8(const std::string& s, std::string& out) {
    static const char* hex = "0123456789abcdef";
    for (unsigned char c : s) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
    }
  }

  // Key paths keep their backslashes; control characters and "%" become %XX.
  static void EscapePath(const std::string& s, std::string& out) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : s) {
      if (c < 0x20 || c == 0x7F || c == '%') {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
  }

  static bool UnescapePath(std::string_view s, std::string& out) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '%') {
        out += s[i];
        continue;
      }
      // Both digits must be present: "%4" at the end of the text is refused.
      if (i + 2 >= s.size()) return false;
      int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    return true;
  }

  // True when every surrogate belongs to a high-low pair. UTF-8 has no form for a lone one, so
  // Serialize writes such a string as hex bytes instead.
  static bool WellFormed(std::u16string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      if (s[i] >= 0xD800 && s[i] <= 0xDFFF) return false;
    }
    return true;
  }

  // Copies whole units only: 5 bytes give 2 units and the odd last byte is dropped. Serialize
  // tests for an even size separately, so odd data goes out as hex in full.
  static std::u16string AsUtf16(const std::string& bytes) {
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    return w;
  }

  // Writes a key's line and values, then its children depth first, so that the values stand
  // directly below the key they belong to, as Parse expects.
  static void Serialize(const Key& k, const std::u16string& path, std::string& out) {
    if (k.isVolatile) return;
    // A key with sub-keys but no values gets no line of its own: Parse makes it again while
    // walking the path of a key below it. A key with neither is written, or it would be lost.
    if (!path.empty() && (!k.values.empty() || k.children.empty())) {
      out += "[";
      EscapePath(WideToUtf8(path), out);
      out += "]\n";
    }
    for (const auto& v : k.values) {
      out += "\"";
      EscapeUtf8(WideToUtf8(v.name), out);
      out += "\"=";
      const std::u16string w = AsUtf16(v.data);
      // Written as a number in exactly eight digits, the only length Parse accepts after "d:". The
      // value 100 becomes d:00000064. A REG_DWORD of any other size goes out as hex.
      if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.data.data(), 4);
        char buf[16];
        std::snprintf(buf, sizeof buf, "d:%08x", static_cast<unsigned>(d));
        out += buf;
      } else if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && v.data.size() % 2 == 0 && !w.empty() &&
                 w.back() == 0 && w.find(u'\0') == w.size() - 1 && WellFormed(w)) {
        out += v.type == REG_SZ ? "s:\"" : "e:\"";
        EscapeUtf8(WideToUtf8(std::u16string_view(w).substr(0, w.size() - 1)), out);
        out += "\"";
      } else {
        static const char* hex = "0123456789abcdef";
        out += "x" + std::to_string(v.type) + ":";
        for (unsigned char c : v.data) {
          out += hex[c >> 4];
          out += hex[c & 15];
        }
      }
      out += "\n";
    }
    // The path grows without a leading backslash: "Software", then "Software\View".
    for (const auto& c : k.children) Serialize(*c, path.empty() ? c->name : path + u"\\" + c->name, out);
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads an escaped text up to its closing quote; Pos is on the opening quote.
  static bool Unescape(std::string_view line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    ++pos;
    while (pos < line.size()) {
      char c = line[pos++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= line.size()) return false;
      char e = line[pos++];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          if (pos + 2 > line.size()) return false;
          int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
          if (hi < 0 || lo < 0) return false;
          out += static_cast<char>(hi * 16 + lo);
          pos += 2;
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  static std::string Utf16Bytes(const std::u16string& w) {
    std::string bytes(w.size() * 2, '\0');
    std::memcpy(bytes.data(), w.data(), bytes.size());
    return bytes;
  }

  // Parses the file into the user root; false when anything was not understood
  // (what could be read is kept).
  bool Parse(std::string_view text) {
    size_t pos = 0;
    bool ok = true, first = true;
    std::shared_ptr<Key> current;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      // The last line may lack its line feed; pos then lands beyond the end and the loop stops.
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end + 1;
      if (first) {
        first = false;
        // Without the exact header nothing at all is read, and the hive starts empty.
        if (line != kHeader) return false;
        continue;
      }
      if (line.empty()) continue;
      if (line[0] == '[') {
        // Forgets the previous key first. If this line is bad, the values below it are refused
        // rather than put under the wrong key.
        current = nullptr;
        // This also covers a lone "[", so the length passed to substr below is never negative: the
        // line has at least its two brackets.
        if (line.back() != ']') {
          ok = false;
          continue;
        }
        std::string path;
        if (!UnescapePath(line.substr(1, line.size() - 2), path)) {
          ok = false;
          continue;
        }
        auto parts = Split(Utf8ToWide(path));
        if (parts.empty() || parts.size() > kMaxDepth) {
          ok = false;
          continue;
        }
        std::shared_ptr<Key> k = roots[kUserRoot];
        for (const auto& name : parts) {
          if (name.size() > kMaxKeyNameLen) {
            k = nullptr;
            break;
          }
          k = ChildOrNew(*k, name);
        }
        if (!k) ok = false;
        current = k;
        continue;
      }
      if (!current || line[0] != '"') {
        ok = false;
        continue;
      }
      size_t p = 0;
      std::string name;
      if (!Unescape(line, p, name) || p >= line.size() || line[p] != '=') {
        ok = false;
        continue;
      }
      ++p;
      std::u16string wname = Utf8ToWide(name);
      if (wname.size() > kMaxValueNameLen) {
        ok = false;
        continue;
      }
      Value v;
      v.name = wname;
      v.folded = Fold(wname);
      std::string_view rest = line.substr(p);
      // The form is "d:" and eight digits, ten characters in all. With any other length the line
      // matches none of the forms and is refused at the end of the chain.
      if (rest.substr(0, 2) == "d:" && rest.size() == 10) {
        DWORD d = 0;
        bool good = true;
        for (char c : rest.substr(2)) {
          int h = HexDigit(c);
          if (h < 0) good = false;
          d = d * 16 + static_cast<DWORD>(h < 0 ? 0 : h);
        }
        if (!good) {
          ok = false;
          continue;
        }
        v.type = REG_DWORD;
        v.data.assign(reinterpret_cast<const char*>(&d), 4);
      } else if (rest.substr(0, 2) == "s:" || rest.substr(0, 2) == "e:") {
        size_t q = 2;
        std::string s;
        std::string r(rest);
        // The closing quote must be the last character of the line. Reading starts at 2, on the
        // opening quote after "s:" or "e:".
        if (!Unescape(r, q, s) || q != r.size()) {
          ok = false;
          continue;
        }
        v.type = rest[0] == 's' ? REG_SZ : REG_EXPAND_SZ;
        std::u16string w = Utf8ToWide(s);
        w += u'\0';
        v.data = Utf16Bytes(w);
      } else if (rest.size() > 2 && rest[0] == 'x') {
        size_t colon = rest.find(':');
        // Allows one to ten digits between "x" and ":", enough for 4294967295, the largest DWORD.
        // In "x3:00ff" the colon is at 2.
        if (colon == std::string_view::npos || colon < 2 || colon > 11) {
          ok = false;
          continue;
        }
        std::string num(rest.substr(1, colon - 1));
        if (num.find_first_not_of("0123456789") != std::string::npos) {
          ok = false;
          continue;
        }
        v.type = static_cast<DWORD>(std::strtoul(num.c_str(), nullptr, 10));
        std::string_view hex = rest.substr(colon + 1);
        if (hex.size() % 2 != 0 || hex.size() / 2 > kMaxValueSize) {
          ok = false;
          continue;
        }
        bool good = true;
        for (size_t i = 0; i < hex.size(); i += 2) {
          int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
          if (hi < 0 || lo < 0) {
            good = false;
            break;
          }
          v.data += static_cast<char>(hi * 16 + lo);
        }
        if (!good) {
          ok = false;
          continue;
        }
      } else {
        ok = false;
        continue;
      }
      // When a name occurs twice under a key, the later line wins but takes the earlier one's
      // place. The folded names are equal, so the index stays right.
      if (Value* existing = FindValue(*current, v.name))
        *existing = std::move(v);
      else
        current->AddValue(std::move(v));
    }
    // An empty file has no header line, so first is still true and the file counts as not
    // understood.
    return ok && !first;
  }

  // Later calls with such a handle, closing it included, get ERROR_INVALID_HANDLE.
  void DropHandlesOf(int root) {
    for (auto it = handles.begin(); it != handles.end();) {
      if (it->second.key->root == root)
        it = handles.erase(it);
      else
        ++it;
    }
  }

  // Marks the whole branch, because handles may be open on keys far below the deleted one and each
  // must start to fail with ERROR_KEY_DELETED.
  static void MarkDeleted(Key& k) {
    k.deleted = true;
    for (auto& c : k.children) MarkDeleted(*c);
  }
};

// The store is built on the first call, so static objects that use the registry during start-up
// find it ready whatever their order.
Registry& R() {
  static Registry registry;  // sets registryGone when the program ends
  return registry;
}

std::u16string FromAnsi(const char* s) { return s ? AnsiToWide(s) : std::u16string(); }

bool IsStringType(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

// Walks the path from the given key and makes missing parts when create is set. An empty path
// opens the same key again under a new handle. The result is null whenever the call fails.
LSTATUS OpenOrCreate(HKEY key, std::u16string_view subKey, DWORD options, REGSAM access, HKEY* result,
                     DWORD* disposition, bool create) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  REGSAM parentAccess = 0;
  auto k = r.Resolve(key, &parentAccess);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->deleted) return ERROR_KEY_DELETED;
  auto parts = Registry::Split(subKey);
  if (parts.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
  bool created = false;
  for (const auto& name : parts) {
    if (name.size() > kMaxKeyNameLen) return ERROR_INVALID_PARAMETER;
    std::u16string f = Fold(name);
    auto c = Registry::Child(*k, f);
    if (!c) {
      if (!create) return ERROR_FILE_NOT_FOUND;
      c = std::make_shared<Key>();
      c->name = name;
      c->folded = f;
      c->parent = k.get();
      c->root = k->root;
      // The option applies to each key made on the way, not only to the last one.
      c->isVolatile = k->isVolatile || (options & REG_OPTION_VOLATILE) != 0;
      k->AddChild(c);
      r.Touch(*c);
      created = true;
    }
    k = c;
  }
  // One flag is enough for the whole path: if a part in the middle had to be made, the last part
  // was missing too.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  // Refreshes the list before the caller can read it. Opening the fonts key again with an empty
  // path skips this, so the positions a caller is enumerating stay as they were.
  if (k == r.fontsKey && !parts.empty()) r.FillFontsKey();
  *result = r.NewHandle(k, access);
  return ERROR_SUCCESS;
}

// Serves size queries as well: with null data, size receives the bytes needed. If the buffer is
// too small, nothing is copied, size is set to the need and ERROR_MORE_DATA is returned, with type
// already filled in.
LSTATUS QueryValue(HKEY key, std::u16string_view name, DWORD* type, BYTE* data, DWORD* size, bool ansi) {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  REGSAM access = 0;
  auto k = r.Resolve(key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->deleted) return ERROR_KEY_DELETED;
  if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Value* v = Registry::FindValue(*k, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  std::string bytes = v->data;
  // Converted before the size is taken, so an ANSI caller is told the size of the converted text,
  // not of the stored UTF-16.
  if (ansi && IsStringType(v->type)) bytes = WideToAnsi(Registry::AsUtf16(v->data));
  if (type) *type = v->type;
  // Without a size there is no way to know how large the buffer is, so data alone is refused;
  // asking for just the type, or whether the value exists, is allowed.
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD need = static_cast<DWORD>(bytes.size());
  if (data && *size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, bytes.data(), bytes.size());
  *size = need;
  return ERROR_SUCCESS;
}

LSTATUS SetValue(HKEY key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size, bool ansi) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  if (size > kMaxValueSize || name.size() > kMaxValueNameLen) return ERROR_INVALID_PARAMETER;
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  REGSAM access = 0;
  auto k = r.Resolve(key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->deleted) return ERROR_KEY_DELETED;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (ansi && IsStringType(type)) bytes = Registry::Utf16Bytes(AnsiToWide(bytes));
  // An existing value keeps its position and the spelling of its name; only type and data change.
  // Setting "zoom" over "Zoom" leaves "Zoom" in the file.
  if (Value* v = Registry::FindValue(*k, name)) {
    v->type = type;
    v->data = std::move(bytes);
  } else {
    Value nv;
    nv.name = std::u16string(name);
    nv.folded = Fold(name);
    nv.type = type;
    nv.data = std::move(bytes);
    k->AddValue(std::move(nv));
  }
  r.Touch(*k);
  return ERROR_SUCCESS;
}

LSTATUS DeleteValue(HKEY key, std::u16string_view name) {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  REGSAM access = 0;
  auto k = r.Resolve(key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->deleted) return ERROR_KEY_DELETED;
  if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  auto it = k->valueIndex.find(Fold(name));
  if (it == k->valueIndex.end()) return ERROR_FILE_NOT_FOUND;
  k->RemoveValue(it->second);
  r.Touch(*k);
  return ERROR_SUCCESS;
}

// Removes a sub-key, with its whole branch when tree is set; otherwise a key that still has
// sub-keys is refused with ERROR_ACCESS_DENIED. Values never prevent deletion.
LSTATUS DeleteKey(HKEY key, std::u16string_view subKey, bool tree) {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  REGSAM access = 0;
  auto k = r.Resolve(key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->deleted) return ERROR_KEY_DELETED;
  auto parts = Registry::Split(subKey);
  if (parts.empty()) {
    if (!tree) return ERROR_INVALID_PARAMETER;
    // The tree form with no sub-key empties the key itself.
    for (auto& c : k->children) Registry::MarkDeleted(*c);
    // The children are marked before this, as they can no longer be reached from here afterwards.
    // The key itself stays open and usable.
    k->ClearAll();
    r.Touch(*k);
    return ERROR_SUCCESS;
  }
  for (const auto& name : parts) {
    auto c = Registry::Child(*k, Fold(name));
    if (!c) return ERROR_FILE_NOT_FOUND;
    k = c;
  }
  if (!tree && !k->children.empty()) return ERROR_ACCESS_DENIED;
  // Never null here: the path had at least one part, so k is below another key and not a root.
  Key* parent = k->parent;
  // k still shares ownership, so the key survives its removal from the parent long enough to be
  // marked.
  parent->RemoveChild(k.get());
  Registry::MarkDeleted(*k);
  r.Touch(*parent);
  return ERROR_SUCCESS;
}

template <typename Char>
LSTATUS PutName(const std::basic_string<Char>& name, Char* out, DWORD* len) {
  if (!len) return ERROR_INVALID_PARAMETER;
  if (!out || *len < name.size() + 1) {
    *len = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, name.data(), name.size() * sizeof(Char));
  out[name.size()] = 0;
  *len = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

std::string RegUserHiveFileName() { return XdgConfigHome() + "/quillora/registry"; }

LSTATUS RegSaveUserHive() {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  return r.Save();
}

// Save must come first, since it writes the tree that is then replaced. Clearing userLoaded makes
// the next use of the user root read the file again.
void RegUnloadUserHive() {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  r.Save();
  r.DropHandlesOf(kUserRoot);
  Registry::MarkDeleted(*r.roots[kUserRoot]);
  r.roots[kUserRoot] = std::make_shared<Key>();
  r.roots[kUserRoot]->root = kUserRoot;
  r.userLoaded = false;
  r.userDirty = false;
}

LSTATUS RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD, WCHAR*, DWORD options, REGSAM access, void*,
                        HKEY* result, DWORD* disposition) {
  return OpenOrCreate(key, subKey ? std::u16string_view(subKey) : u"", options, access, result, disposition, true);
}

LSTATUS RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD options, REGSAM access, void*,
                        HKEY* result, DWORD* disposition) {
  return OpenOrCreate(key, FromAnsi(subKey), options, access, result, disposition, true);
}

LSTATUS RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD, REGSAM access, HKEY* result) {
  return OpenOrCreate(key, subKey ? std::u16string_view(subKey) : u"", 0, access, result, nullptr, false);
}

LSTATUS RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result) {
  return OpenOrCreate(key, FromAnsi(subKey), 0, access, result, nullptr, false);
}

LSTATUS RegCloseKey(HKEY key) {
  // Keys held by objects that outlive the store (settings kept in statics)
  // close at exit after it saved and went: nothing is left to do.
  if (registryGone) return ERROR_SUCCESS;
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto v = reinterpret_cast<std::uintptr_t>(key);
  // Root keys have no entry in handles, so closing one does nothing. Changes made directly through
  // the user root's number thus wait for another handle of the hive to close, a flush, an unload
  // or the exit.
  if (v >= 0x80000000u && v < 0x80000000u + kRoots) return ERROR_SUCCESS;
  auto it = r.handles.find(v);
  if (it == r.handles.end()) return ERROR_INVALID_HANDLE;
  // Read before the erase, which invalidates the iterator and may release the key.
  const bool user = it->second.key->root == kUserRoot;
  r.handles.erase(it);
  // The file is written when the last open key of the hive is closed, so that
  // a store moving from section to section writes once, not at every step.
  // A failed write leaves the changes pending for RegFlushKey and the next close.
  if (user) {
    bool open = false;
    for (const auto& h : r.handles)
      if (h.second.key->root == kUserRoot) open = true;
    if (!open) r.Save();
  }
  return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key) {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto k = r.Resolve(key, nullptr);
  if (!k) return ERROR_INVALID_HANDLE;
  // Only the user hive has a file, so for the other roots there is nothing to write and the call
  // succeeds.
  return k->root == kUserRoot ? r.Save() : ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return QueryValue(key, name ? std::u16string_view(name) : u"", type, data, size, false);
}

LSTATUS RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  return QueryValue(key, FromAnsi(name), type, data, size, true);
}

LSTATUS RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return SetValue(key, name ? std::u16string_view(name) : u"", type, data, size, false);
}

// The name is converted first, so both forms reach the same value; the last argument makes
// SetValue widen string data too. Binary and number types are stored byte for byte.
LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return SetValue(key, FromAnsi(name), type, data, size, true);
}

LSTATUS RegDeleteValueW(HKEY key, const WCHAR* name) {
  return DeleteValue(key, name ? std::u16string_view(name) : u"");
}

LSTATUS RegDeleteValueA(HKEY key, const char* name) { return DeleteValue(key, FromAnsi(name)); }

LSTATUS RegDeleteKeyW(HKEY key, const WCHAR* subKey) {
  return DeleteKey(key, subKey ? std::u16string_view(subKey) : u"", false);
}

LSTATUS RegDeleteKeyA(HKEY key, const char* subKey) { return DeleteKey(key, FromAnsi(subKey), false); }

LSTATUS RegDeleteTreeW(HKEY key, const WCHAR* subKey) {
  return DeleteKey(key, subKey ? std::u16string_view(subKey) : u"", true);
}

// The index is a position in creation order. Deleting a key moves the later ones down, so a caller
// that deletes while enumerating has to ask for the same index again.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLen, DWORD*, WCHAR*, DWORD* classLen, void*) {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  REGSAM access = 0;
  auto k = r.Resolve(key, &access);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->deleted) return ERROR_KEY_DELETED;
  if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  if (classLen) *classLen = 0;
  return PutName(k->children[index]->name, name, nameLen);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameLen, DWORD*, char*, DWORD* classLen, void*) {
  WCHAR buf[kMaxKeyNameLen + 1];
  DWORD len = kMaxKeyNameLen + 1;
  LSTATUS s = RegEnumKeyExW(key, index, buf, &len, nullptr, nullptr, classLen, nullptr);
  if (s != ERROR_SUCCESS) return s;
  // The wide call returned the length without the terminator, so exactly the name is converted.
  // The caller's buffer is then measured against the ANSI length, which can differ from the wide
  // one.
  return PutName(WideToAnsi(std::u16string(buf, len)), name, nameLen);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, WCHAR* name, DWORD* nameLen, DWORD*, DWORD* type, BYTE* data,
                      DWORD* size) {
  std::u16string valueName;
  {
    auto& r = R();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    REGSAM access = 0;
    auto k = r.Resolve(key, &access);
    if (!k) return ERROR_INVALID_HANDLE;
    if (k->deleted) return ERROR_KEY_DELETED;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    // A copy, because the lock is released at the end of this block and QueryValue looks the value
    // up again by name under its own lock.
    valueName = k->values[index].name;
  }
  LSTATUS s = PutName(valueName, name, nameLen);
  if (s != ERROR_SUCCESS) return s;
  // A caller that wants names only is done here; otherwise a data buffer that is too small gives
  // ERROR_MORE_DATA although the name was already delivered.
  if (!type && !data && !size) return ERROR_SUCCESS;
  return QueryValue(key, valueName, type, data, size, false);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLen, DWORD*, DWORD* type, BYTE* data,
                      DWORD* size) {
  std::u16string valueName;
  {
    auto& r = R();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    REGSAM access = 0;
    auto k = r.Resolve(key, &access);
    if (!k) return ERROR_INVALID_HANDLE;
    if (k->deleted) return ERROR_KEY_DELETED;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    valueName = k->values[index].name;
  }
  LSTATUS s = PutName(WideToAnsi(valueName), name, nameLen);
  if (s != ERROR_SUCCESS) return s;
  if (!type && !data && !size) return ERROR_SUCCESS;
  return QueryValue(key, valueName, type, data, size, true);
}

// Gives a caller the sizes for its enumeration buffers. Name lengths are in characters without the
// terminator, so one must be added; the longest value is in bytes of the stored UTF-16 form. Keys
// have no class here, so the class lengths are 0, and each output may be null.
LSTATUS RegQueryInfoKeyW(HKEY key, WCHAR* cls, DWORD* classLen, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLen,
                         DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen, DWORD* maxValueLen,
                         DWORD* securityDescriptor, void*) {
  auto& r = R();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto k = r.Resolve(key, nullptr);
  if (!k) return ERROR_INVALID_HANDLE;
  if (k->deleted) return ERROR_KEY_DELETED;
  if (cls && classLen && *classLen) cls[0] = 0;
  if (classLen) *classLen = 0;
  if (maxClassLen) *maxClassLen = 0;
  if (securityDescriptor) *securityDescriptor = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(k->children.size());
  if (values) *values = static_cast<DWORD>(k->values.size());
  DWORD maxKey = 0, maxName = 0, maxData = 0;
  for (const auto& c : k->children) maxKey = std::max(maxKey, static_cast<DWORD>(c->name.size()));
  for (const auto& v : k->values) {
    maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
  }
  if (maxSubKeyLen) *maxSubKeyLen = maxKey;
  if (maxValueNameLen) *maxValueNameLen = maxName;
  if (maxValueLen) *maxValueLen = maxData;
  return ERROR_SUCCESS;
}
