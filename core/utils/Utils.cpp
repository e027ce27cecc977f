/*
 * Supplies the program's shared helpers for text, numbers, files, temporary entries, command-line
 * switches and portable paths. Most functions stand alone; the rest work on state held in unnamed
 * namespaces, so order matters for them. Temporary files and folders are registered when they are
 * made and removed together by CleanTempFiles. Switch lookups read the list stored by
 * SetCommandLineArgs, and the encoding of folder paths depends on SetPortablePathContext having
 * been called first. Mutexes guard the temporary list and the removable-drive cache, while the
 * folder stack, the search filter, the arguments and the path context have no lock.
 */
#include "core/utils/Utils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/containers/StringList.h"
#include "core/text/ProofingHooks.h"
#include "core/ui/Folders.h"
#include "core/utils/Locale.h"
#include "platform/files/Files.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "platform/system/SystemTime.h"
#include "platform/window/WinUser.h"

namespace fs = std::filesystem;

// ---- system queries ----------------------------------------------------------

namespace {
// The desktop has no minimise and restore animation to switch and no option
// that moves the pointer onto default buttons: the setting lives in the process.
bool windowAnimation = true;
// One saved value, not a stack: a second DisableWindowAnimation before the matching restore
// overwrites it with false, so the pairs must not be nested.
bool savedAnimation = true;
// In the 31-bit ticks of GetPositiveTickCount, and 0 until the first RecordUserActivity.
std::int32_t lastUserActivity = 0;
}  // namespace

void SetWindowAnimation(bool enable) { windowAnimation = enable; }

void DisableWindowAnimation() {
  savedAnimation = windowAnimation;
  SetWindowAnimation(false);
}

void RestoreWindowAnimation() { SetWindowAnimation(savedAnimation); }

bool GetWindowAnimation() { return windowAnimation; }

void ShowWindowNoAnimation(HWND Window, int Command) {
  DisableWindowAnimation();
  ShowWindow(Window, Command);
  RestoreWindowAnimation();
}

bool GetSnapToDefaultButton() { return false; }

// Dropping the top bit keeps the result non-negative as a signed integer. The count therefore
// wraps to 0 after 2^31 ms, about 24.8 days.
std::int32_t GetPositiveTickCount() { return static_cast<std::int32_t>(SystemTickCount() & 0x7FFFFFFFu); }

std::uint32_t GetCommCtlVersion() { return 6u << 16; }

void RecordUserActivity() { lastUserActivity = GetPositiveTickCount(); }

bool IsIdleFor(std::int32_t ms) {
  // The mask makes the difference right across a wrap: from 0x7FFFFFF0 to 0x10 the subtraction
  // gives 0x80000020, and masking leaves 0x20, that is 32 ms.
  const std::uint32_t passed = static_cast<std::uint32_t>(GetPositiveTickCount() - lastUserActivity) & 0x7FFFFFFFu;
  // Compared as signed 64-bit values, so a negative ms counts as already passed instead of turning
  // into a huge unsigned number.
  return static_cast<std::int64_t>(passed) >= ms;
}

// ---- strings -------------------------------------------------------------------

std::int32_t IndexOfByte(const void* buffer, std::uint8_t b, std::int32_t len) {
  // A negative len has to be stopped here, since the cast to size_t would make it an enormous
  // length for memchr.
  if (!buffer || len <= 0) return -1;
  const void* p = std::memchr(buffer, b, static_cast<size_t>(len));
  return p ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(p) - static_cast<const std::uint8_t*>(buffer))
           : -1;
}

std::int32_t IndexOfWideChar(const char16_t* buffer, char16_t c, std::int32_t len) {
  if (!buffer) return -1;
  for (std::int32_t i = 0; i < len; ++i)
    if (buffer[i] == c) return i;
  return -1;
}

// Gives the length of the leading run, not a total: counting stops at the first byte below 32, so
// a tab or line break ends it. Bytes from 127 up count as printable.
std::int32_t CountPrintableBytes(const void* buffer, std::int32_t len) {
  if (!buffer || len <= 0) return 0;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  for (std::int32_t i = 0; i < len; ++i)
    if (p[i] < 32) return i;
  return len;
}

namespace {

std::string GroupThousands(std::string digits, const std::string& sep) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A separator goes where a multiple of three digits is left: for "1234567" that is before
    // index 1 (six left) and index 4 (three left), giving 1 234 567.
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

// "%.Nn" with a blank between thousands and the locale's decimal separator.
std::string FormatNumber(double value, int decimals) {
  const bool negative = value < 0;
  // The value is scaled to an integer before it is split, so a carry reaches the whole part. With
  // two decimals 1234.567 becomes 123457, then whole 1234 and frac 57; 0.999 becomes 100, then 1
  // and 0.
  const double scale = std::pow(10.0, decimals);
  // Half away from zero, as the run time rounds.
  const double rounded = std::floor(std::fabs(value) * scale + 0.5);
  const std::uint64_t whole = static_cast<std::uint64_t>(rounded / scale);
  const std::uint64_t frac = static_cast<std::uint64_t>(rounded - static_cast<double>(whole) * scale);
  std::string out = GroupThousands(std::to_string(whole), " ");
  if (decimals > 0) {
    // The fraction has lost its leading zeros as an integer, so it is padded: 5 with two decimals
    // must read "05".
    std::string f = std::to_string(frac);
    while (static_cast<int>(f.size()) < decimals) f.insert(f.begin(), '0');
    std::string dec = WideToAnsi(GetLocaleString(GetUserDefaultLCID(), LOCALE_SDECIMAL));
    out += (dec.empty() ? std::string(".") : dec) + f;
  }
  // A negative value that rounds to zero gets no minus sign: -0.004 with two decimals is a plain
  // zero.
  return negative && rounded != 0 ? "-" + out : out;
}

// Must stay in ascending order for the binary search in StripAccent, and each entry must keep the
// same index as its plain letter in kPlain. The length 15 is repeated there.
constexpr char16_t kAccented[] = u"\u00C0\u00C1\u00C2\u00C8\u00C9\u00CA\u00CC\u00CD\u00CE\u00D2\u00D3\u00D4\u00D9\u00DA\u00DB";
constexpr char kPlain[] = "AAAEEEIIIOOOUUU";

// lower_bound returns the first entry not below c, which may be a different letter, hence the
// equality test. Characters outside the table, lower-case accented ones included, come back
// unchanged.
char16_t StripAccent(char16_t c) {
  const char16_t* end = kAccented + 15;
  const char16_t* it = std::lower_bound(kAccented, end, c);
  return it != end && *it == c ? static_cast<char16_t>(kPlain[it - kAccented]) : c;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The integer passes through a double, which holds whole numbers exactly up to 2^53.
std::string FormatWithThousands(std::int64_t value) { return FormatNumber(static_cast<double>(value), 0); }

std::string ReplaceChar(const std::string& s, char oldChar, char newChar) {
  std::string out = s;
  std::replace(out.begin(), out.end(), oldChar, newChar);
  return out;
}

// Pairs are taken from the left: "a||b" gives a line break between a and b, "|||" gives a line
// break and then one bar, and a single bar stays as it is.
std::string DecodeLineBreaks(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '|' && i + 1 < s.size() && s[i + 1] == '|') {
      out += "\r\n";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Reverses DecodeLineBreaks for CR LF pairs only; a lone CR or LF is copied. Text that already
// holds "||" is not marked in any way, so decoding turns it into a line break.
std::string EncodeLineBreaks(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      out += "||";
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Each byte is looked up as the code point of the same number. The cast to unsigned char matters:
// where char is signed, 0xC0 would otherwise widen to 0xFFC0 and miss the table. Source and dest
// may be the same buffer, as each element is read before it is written.
void StripAccents(const char* source, char* dest, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i)
    dest[i] = static_cast<char>(StripAccent(static_cast<unsigned char>(source[i])));
}

void StripAccents(const char16_t* source, char16_t* dest, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) dest[i] = StripAccent(source[i]);
}

std::u16string UpperForCompare(std::u16string_view source, std::int32_t lang) {
  std::u16string out = LCMapStringW(static_cast<LCID>(lang), LCMAP_UPPERCASE, source);
  // The low ten bits of a language identifier are its primary language, so regional variants are
  // treated alike: 0x040C and 0x080C both give 12. Accents are dropped after the upper-casing
  // because the table holds capitals only.
  if ((lang & 0x3FF) == 12 && AutocorrectAcceptsUnaccentedUppercase(lang))
    StripAccents(out.data(), out.data(), static_cast<std::int32_t>(out.size()));
  return out;
}

// Decodes and re-encodes with the same code page, that of the language, so the result can be
// compared byte by byte with another text prepared for that language.
std::string UpperForCompare(std::string_view source, std::int32_t lang) {
  const UINT cp = LcidAnsiCodePage(static_cast<LCID>(lang));
  return WideToAnsi(UpperForCompare(AnsiToWide(source, cp), lang), cp);
}

// Lengths are compared before any case mapping, so texts of different length are unequal whatever
// the language's rules say.
bool TextsEqualForLanguage(std::int32_t lang, std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  return UpperForCompare(a, lang) == UpperForCompare(b, lang);
}

bool TextsEqualForLanguage(std::int32_t lang, std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return UpperForCompare(a, lang) == UpperForCompare(b, lang);
}

// Writes four digits per UTF-16 unit with the low byte first: U+0041 becomes "4100" and U+20AC
// becomes "AC20". HexTextToWide relies on this order.
std::string WideToHexText(std::u16string_view w) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(w.size() * 4);
  for (char16_t c : w) {
    const unsigned lo = c & 0xFF, hi = c >> 8;
    out += hex[lo >> 4];
    out += hex[lo & 15];
    out += hex[hi >> 4];
    out += hex[hi & 15];
  }
  return out;
}

// Reads groups of four digits, low byte first, in either letter case. It stops at the first group
// with a non-hex character and keeps what was decoded before it; one to three digits left at the
// end are ignored.
std::u16string HexTextToWide(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i + 4 <= s.size(); i += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k) d[k] = HexDigit(s[i + static_cast<size_t>(k)]);
    if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0) break;
    out += static_cast<char16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
  }
  return out;
}

// Signals failure with the lowest 32-bit integer, which no valid input can produce since results
// lie between 0 and 0x7FFFFFFF. Empty text, a sign, a blank or a "0x" prefix all fail.
std::int32_t ParseHex(std::string_view s) {
  constexpr std::int32_t kBad = static_cast<std::int32_t>(0x80000000u);
  if (s.empty()) return kBad;
  std::int64_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return kBad;
    v = v * 16 + d;
    // Tested after each digit, so v stays below 2^31 before the next multiplication and the 64-bit
    // value cannot overflow however long the text is.
    if (v > 0x7FFFFFFF) return kBad;
  }
  return static_cast<std::int32_t>(v);
}

std::string IntToLetters(std::int32_t n) {
  if (n <= 0) return {};
  // The letter repeats instead of counting in base 26: 1 is A, 26 is Z, 27 is AA, 28 is BB and 53
  // is AAA. For 28, 27 / 26 + 1 gives two letters and 27 % 26 gives B.
  return std::string(static_cast<size_t>((n - 1) / 26 + 1), static_cast<char>('A' + (n - 1) % 26));
}

std::string IntToRoman(std::int32_t n) {
  if (n <= 0) return {};
  // The values must descend, with the subtractive pairs in their places, because the loop takes
  // the largest that fits: 1994 goes M, CM, XC, IV. There is no upper limit; each further thousand
  // adds an M.
  static const struct {
    int value;
    const char* text;
  } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
               {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
  std::string out;
  for (const auto& e : table)
    while (n >= e.value) {
      out += e.text;
      n -= e.value;
    }
  return out;
}

// A digit smaller than its right neighbour is subtracted: XIV is 10 - 1 + 5 = 14. The order of
// digits is not checked, so IIX also yields 10. Lower-case letters and other characters give dflt,
// while empty text gives 0.
std::int32_t RomanToIntDef(std::string_view s, std::int32_t dflt) {
  auto value = [](char c) {
    switch (c) {
      case 'I': return 1;
      case 'V': return 5;
      case 'X': return 10;
      case 'L': return 50;
      case 'C': return 100;
      case 'D': return 500;
      case 'M': return 1000;
      default: return 0;
    }
  };
  std::int64_t total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int v = value(s[i]);
    if (v == 0) return dflt;
    int next = i + 1 < s.size() ? value(s[i + 1]) : 0;
    total += v < next ? -v : v;
    if (total > 0x7FFFFFFF) return dflt;
  }
  return static_cast<std::int32_t>(total);
}

// Commas and dots are both replaced wherever they stand, so a thousands separator is changed as
// well. Only the first byte of the locale's separator is used.
std::string LocalizeDecimalSeparators(const std::string& s) {
  std::string dec = WideToAnsi(GetLocaleString(GetUserDefaultLCID(), LOCALE_SDECIMAL));
  const char sep = dec.empty() ? '.' : dec[0];
  std::string out = s;
  for (auto& c : out)
    if (c == ',' || c == '.') c = sep;
  return out;
}

std::string EscapeAmpersands(const std::string& s) {
  // A caption of just "-" conventionally makes a menu separator; the added blank keeps it an
  // ordinary text.
  if (s == "-") return "- ";
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

bool TextsEqual(std::string_view a, std::string_view b) { return LocaleCompareText(a, b) == 0; }

// ---- folders, files and paths --------------------------------------------------------

namespace {
std::vector<std::string> folderStack;
std::mutex removableMutex;
// Keyed by mount point and guarded by removableMutex. Entries stay for the rest of the run, so a
// mount point is classified once.
std::map<std::string, bool> removableCache;
}  // namespace

std::string GetCurrentFolder() {
  std::error_code ec;
  std::string s = fs::current_path(ec).string();
  // Callers can append a name directly. A failed query leaves s empty and so yields "/".
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

void PushCurrentFolder() { folderStack.push_back(GetCurrentFolder()); }

// The entry is dropped even when changing to the folder fails, which keeps pushes and pops in
// step. An empty stack is ignored.
void PopCurrentFolder() {
  if (folderStack.empty()) return;
  std::error_code ec;
  fs::current_path(folderStack.back(), ec);
  folderStack.pop_back();
}

// stat follows symbolic links, so a link counts as what it points to, and a dangling link does not
// exist. Anything that is not a folder passes, devices included.
bool IsExistingFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FilesEqual(const std::string& a, const std::string& b) {
  const std::int64_t sa = GetFileSizeByName(a), sb = GetFileSizeByName(b);
  // Sizes settle most cases without reading any content. A size of -1 means the file could not be
  // opened, so two missing files are not equal.
  if (sa < 0 || sa != sb) return false;
  std::string da, db;
  if (!ReadWholeFile(a, da) || !ReadWholeFile(b, db)) return false;
  return da == db;
}

std::string ExtractFileName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileExt(const std::string& name) {
  // Searching for the dot and the slash together keeps a dot in a folder name from counting:
  // "/a.b/c" has no extension, "a.tar.gz" has ".gz". A name such as ".rc" is all extension.
  // RemoveFileExt uses the same test, so its result plus the extension gives the name back.
  auto dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return {};
  return name.substr(dot);
}

std::string RemoveFileExt(const std::string& name) {
  auto dot = name.find_last_of("./");
  if (dot == std::string::npos || name[dot] != '.') return name;
  return name.substr(0, dot);
}

// Shortens in two stages, measuring with the caller's width function: folders are dropped from the
// middle first, then the last part is cut. The last part is never cut below ten bytes, so the
// result can still be wider than maxWidth.
std::string MinimizePathToWidth(const std::string& path, const std::function<int(const std::string&)>& width,
                                int maxWidth, bool showFullPaths) {
  std::string text = path;
  if (!showFullPaths && !text.empty() && text.back() != '/' && !IsExistingFolder(text)) text = ExtractFileName(text);
  if (width(text) <= maxWidth) return text;
  // The head runs up to and including the first run of separators.
  std::string head, rest = text;
  auto first = text.find('/');
  if (first != std::string::npos) {
    auto end = text.find_first_not_of('/', first);
    if (end != std::string::npos) {
      head = text.substr(0, end);
      rest = text.substr(end);
    }
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // Running one step past the end adds the last part too, so parts holds at least one element and
  // back() below is valid.
  for (size_t i = 0; i <= rest.size(); ++i)
    if (i == rest.size() || rest[i] == '/') {
      parts.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  auto join = [&] {
    std::string s = head;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? "/" : "") + parts[i];
    return s;
  };
  if (parts.size() >= 2) {
    bool removed = false;
    size_t at = 0;
    // Takes out the second part while more than two remain, then the first. The marker is not in
    // the list yet, so its width is added separately. From "/home/u/docs/f.txt", u and docs go
    // first, giving "/home/.../f.txt"; if that is still too wide, home goes and "/.../f.txt" is
    // left.
    while (parts.size() >= 2 && width(join()) + (removed ? width(".../") : 0) > maxWidth) {
      at = parts.size() > 2 ? 1 : 0;
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at));
      removed = true;
    }
    if (removed) parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(at), "...");
  }
  // Bound only after the marker is inserted, since that insertion could move the elements. join
  // sees every change made through it.
  std::string& name = parts.back();
  bool cut = false;
  while (name.size() >= 11 && width(join()) + (cut ? width("...") : 0) > maxWidth) {
    name.erase(name.size() / 2 - 1, 1);
    cut = true;
  }
  // Puts the dots exactly where the bytes were removed: twelve letters "abcdefghijkl" lose index
  // 5, leaving eleven, and (11 + 1) / 2 - 1 is again 5, giving "abcde...ghijkl".
  if (cut) name.insert((name.size() + 1) / 2 - 1, "...");
  return join();
}

// A path that does not exist comes back untouched, which lets GetSwitchValue pass values that are
// not paths through here. For existing ones symbolic links, "." and ".." are resolved.
std::string ExpandToLongPath(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return path;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path : p.string();
}

// The file is opened for reading, so one that exists but may not be read also gives -1.
std::int64_t GetFileSizeByName(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  return ok ? static_cast<std::int64_t>(st.st_size) : -1;
}

std::int64_t GetFileSizeOnDisk(const std::string& name) {
  const std::int64_t size = GetFileSizeByName(name);
  if (size < 0) return -1;
  std::uint64_t freeBytes = 0, total = 0;
  std::uint32_t cluster = 0;
  if (!GetDiskFreeSpaceOf(name, freeBytes, total, cluster) || cluster == 0) return size;
  // Rounds up to whole clusters: 5000 bytes with clusters of 4096 give (5000 + 4095) / 4096 = 2,
  // so 8192. An empty file stays 0.
  return (size + cluster - 1) / cluster * cluster;
}

// Below 65535 the bytes are shown, below 16777215 rounded KB, above that MB with two decimals. An
// exact multiple of 1048576 in the middle range is shown in whole MB: 100000 gives 98 KB, 2097152
// gives 2 MB.
std::string FormatByteSize(std::int64_t size) {
  if (size < 0xFFFF) return FormatNumber(static_cast<double>(size), 0) + " bytes";
  if (size < 0xFFFFFF) {
    if (size % 1048576 == 0) return FormatNumber(static_cast<double>(size / 1048576), 0) + " MB";
    return FormatNumber(static_cast<double>(size) / 1024.0, 0) + " KB";
  }
  return FormatNumber(static_cast<double>(size) / 1048576.0, 2) + " MB";
}

std::string FormatFileSize(const std::string& name) { return FormatByteSize(GetFileSizeByName(name)); }

std::string FormatFolderSize(const std::string& folder) {
  std::int64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // is_regular_file follows links, so the second test is what keeps linked files, possibly
    // outside the folder, from being counted. Sizes are rounded to clusters, so the sum is space
    // on disk.
    if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      std::int64_t s = GetFileSizeOnDisk(it->path().string());
      if (s > 0) total += s;
    }
  }
  return FormatByteSize(total);
}

// strchr also finds the terminating zero of its list, so a zero byte needs the extra test to be
// kept.
std::string StripFileNameChars(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::strchr("\"*/:<>?\\|", c) || c == '\0') out += c;
  return out;
}

TDateTime GetFileDateTime(const std::string& name, bool lastWrite) {
  struct statx sx {};
  std::int64_t secs = 0;
  if (::statx(AT_FDCWD, name.c_str(), 0, STATX_MTIME | STATX_BTIME, &sx) != 0) return Now();
  secs = sx.stx_mtime.tv_sec;
  // The creation time is used only if the file system reported one; otherwise the modification
  // time stands in for it. A file that cannot be queried gets the present time.
  if (!lastWrite && (sx.stx_mask & STATX_BTIME)) secs = sx.stx_btime.tv_sec;
  SYSTEMTIME t{};
  UnixTimeToLocalSystemTime(secs, t);
  t.wSecond = static_cast<WORD>(t.wSecond & ~1);  // DOS date-times count two seconds
  t.wMilliseconds = 0;
  return SystemTimeToDateTime(t);
}

std::int64_t DateTimeToSeconds(TDateTime t) {
  // The whole part counts the days, the fraction's size the time (also before 1899).
  const double whole = std::trunc(t);
  const std::int64_t days = static_cast<std::int64_t>(whole) + DateDelta;
  // The time is added even for negative dates: -1.25 is day -1 at 06:00, so trunc gives -1 and
  // 0.25 * 86400 adds 21600 seconds.
  return days * 86400 + static_cast<std::int64_t>(std::llround(std::fabs(t - whole) * 86400.0));
}

void SaveTextToFile(const std::string& name, const std::string& s) {
  std::string message;
  if (!WriteFileAtomically(name, s, nullptr, &message))
    throw EFileError(FormatMessage("Cannot create file \"%s\". %s", name, message));
}

bool RewindFile(int handle) { return ::lseek(handle, 0, SEEK_SET) == 0; }

// Takes the mount folder from the usual places for media by counting path parts:
// "/run/media/u/stick/a" gives "/run/media/u/stick", "/media/u/stick/a" gives "/media/u/stick" and
// "/mnt/disk/a" gives "/mnt/disk". A path with fewer parts is returned whole, and all others
// belong to "/".
std::string ExtractDrive(const std::string& path) {
  auto nth = [&](size_t count) -> std::string {
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
      pos = path.find('/', pos + 1);
      if (pos == std::string::npos) return path;
    }
    return path.substr(0, pos);
  };
  if (path.rfind("/run/media/", 0) == 0) return nth(4);
  if (path.rfind("/media/", 0) == 0) return nth(3);
  if (path.rfind("/mnt/", 0) == 0) return nth(2);
  return "/";
}

bool IsOnRemovableDrive(const std::string& path) {
  // The file system of the path's nearest existing folder.
  std::string probe = path;
  while (!probe.empty() && !fs::exists(probe)) {
    auto slash = probe.find_last_of('/');
    probe = slash == std::string::npos || slash == 0 ? "/" : probe.substr(0, slash);
    if (probe == "/") break;
  }
  if (probe.empty()) return false;
  const std::string mount = GetMountPointOf(probe);
  if (mount.empty()) return false;
  std::lock_guard<std::mutex> lock(removableMutex);
  auto it = removableCache.find(mount);
  if (it != removableCache.end()) return it->second;
  std::string table;
  bool removable = false;
  if (ReadWholeFile("/proc/self/mounts", table, nullptr, 1 << 24)) {
    auto mounts = ParseMountTable(table);
    if (const TMountEntry* m = FindMountOf(mounts, mount)) {
      // Removable media; or a fixed disk on a USB or FireWire bus. Optical,
      // network and memory drives are not.
      const UINT type = DriveTypeOfMount(*m);
      removable = type == DRIVE_REMOVABLE || (type == DRIVE_FIXED && IsMountOnExternalBus(*m));
    }
  }
  // Stored also when the mount table could not be read or held no match; the answer is then false
  // from that point on.
  removableCache[mount] = removable;
  return removable;
}

// ---- file search -------------------------------------------------------------------------

namespace {
// Shared by all searches rather than kept in the TSearchRec: each StartFileSearch replaces it, and
// an older search continued afterwards is filtered by the new value.
std::string searchExtFilter;

std::string UpperAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::int32_t NextMatch(TSearchRec& rec) {
  DIR* dir = static_cast<DIR*>(rec.FindHandle);
  if (!dir) return static_cast<std::int32_t>(ERROR_NO_MORE_FILES);
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (rec.Mask != "*" && ::fnmatch(rec.Mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    struct stat st {};
    // lstat is the fallback for a dangling link, which stat cannot follow; the link is then listed
    // with its own attributes.
    if (::stat((rec.Folder + name).c_str(), &st) != 0 && ::lstat((rec.Folder + name).c_str(), &st) != 0) continue;
    std::int32_t attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= faDirectory;
    else attr |= faArchive;
    if (name[0] == '.') attr |= faHidden;
    if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
    if (attr & rec.ExcludeAttr) continue;
    if (!searchExtFilter.empty() && !(attr & faDirectory) && UpperAscii(ExtractFileExt(name)) != searchExtFilter)
      continue;
    rec.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size & 0xFFFFFFFF));
    rec.Attr = attr;
    rec.Name = name;
    return 0;
  }
  return static_cast<std::int32_t>(ERROR_NO_MORE_FILES);
}

}  // namespace

std::int32_t StartFileSearch(const std::string& pattern, std::int32_t attr, TSearchRec& rec) {
  // Closes the handle of an earlier search in the same record, so FindHandle must be null or a
  // still open handle on entry.
  EndFileSearch(rec);
  rec.Folder = ExtractFilePath(pattern);
  rec.Mask = ExtractFileName(pattern);
  // By DOS custom "*.*" means every name, but fnmatch would demand a dot in it.
  if (rec.Mask.empty() || rec.Mask == "*.*") rec.Mask = "*";
  searchExtFilter.clear();
  if (!pattern.empty() && pattern.back() != '*') searchExtFilter = UpperAscii(ExtractFileExt(rec.Mask));
  // Special attributes the caller did not ask for become grounds to skip an entry: with attr 0,
  // folders and hidden files are left out. Read-only and archive are not in the set, so they
  // exclude nothing.
  rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  DIR* dir = ::opendir(rec.Folder.empty() ? "." : rec.Folder.c_str());
  if (!dir) return static_cast<std::int32_t>(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToError(errno));
  rec.FindHandle = dir;
  // The folder stays open even when nothing matches, so the caller has to finish with
  // EndFileSearch in each case. Clearing the handle there makes a repeated call harmless.
  return NextMatch(rec);
}

std::int32_t ContinueFileSearch(TSearchRec& rec) { return NextMatch(rec); }

void EndFileSearch(TSearchRec& rec) {
  if (rec.FindHandle) ::closedir(static_cast<DIR*>(rec.FindHandle));
  rec.FindHandle = nullptr;
}

// ---- temporary files ------------------------------------------------------------------------

namespace {
std::mutex tempMutex;
std::vector<std::string> tempEntries;  // what this run made, oldest first

std::string MakeTempFile(const std::string& prefix, const std::string& ext) {
  const std::string folder = GetTempFolder();
  std::string path = CreateUniqueFile(folder, prefix, ext);
  if (path.empty())
    throw EFileError(FormatMessage("Cannot create a temporary file in \"%s\". %s", folder, std::strerror(errno)));
  RegisterTempFile(path);
  return path;
}
}  // namespace

// Tries three places in turn: a Temp folder beside a portable installation's data, the private
// temporary folder, then the personal folder. A Temp folder that already exists is accepted; any
// other mkdir failure clears f and moves on to the next place.
std::string ComputeTempFolder() {
  std::string f;
  if (IsPortableInstallation()) {
    // A portable run keeps its temporary files beside its data, on its own medium.
    GetProgramFolder(3, f);
    if (!f.empty()) {
      if (f.back() != '/') f += '/';
      f += "Temp/";
      if (::mkdir(f.c_str(), 0700) != 0 && errno != EEXIST) f.clear();
    }
  }
  if (f.empty()) f = GetPrivateTempFolder();
  if (f.empty()) f = GetSpecialFolderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE) + "/";
  return f;
}

std::string GetTempFolder() {
  // Worked out once, on first use, and fixed for the run, so CleanTempFiles compares with the same
  // folder the entries were made in.
  static const std::string folder = ComputeTempFolder();
  return folder;
}

std::string MakeTempFileName(const std::string& ext) { return MakeTempFile("~Qul", ext); }
std::string MakeTempFileNameNoTilde(const std::string& ext) { return MakeTempFile("Qul", ext); }

std::string MakeTempFileNameOfKind(std::int32_t kind) {
  static const char* exts[] = {"tmp", "qad", "rtf", "bmp"};
  if (kind < 0 || kind > 3) kind = 0;
  return MakeTempFileName(std::string(".") + exts[kind]);
}

std::string MakeTempFolder() {
  const std::string folder = GetTempFolder();
  std::string path = CreateUniqueFolder(folder, "~Qul");
  if (path.empty())
    throw EFileError(FormatMessage("Cannot create a temporary folder in \"%s\". %s", folder, std::strerror(errno)));
  RegisterTempFile(path);
  return path;
}

void RegisterTempFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(tempMutex);
  tempEntries.push_back(path);
}

void CleanTempFiles() {
  std::vector<std::string> entries;
  {
    std::lock_guard<std::mutex> lock(tempMutex);
    // Taking the list under the lock lets the slow deletions run without it, and a second call
    // finds nothing left to remove.
    entries.swap(tempEntries);
  }
  const std::string folder = GetTempFolder();
  // Goes from newest to oldest. With "/t/" as the folder, "/t/a" is removed, while "/t/a/b" has a
  // further slash and is passed over. symlink_status keeps a link to a folder from being entered:
  // only the link is deleted.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // Only entries directly inside the temporary folder are ever removed.
    if (it->compare(0, folder.size(), folder) != 0 || it->find('/', folder.size()) != std::string::npos) continue;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(*it, ec)))
      fs::remove_all(*it, ec);
    else
      fs::remove(*it, ec);
  }
}

std::string MakeGuidText() {
  unsigned char b[16];
  // Without random bytes the local time serves as the text. It has a different shape from a GUID
  // and repeats within the same second.
  if (::getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return buf;
  }
  // Sets the marks of a random (version 4) GUID: the third group starts with 4 and the fourth with
  // 8, 9, A or B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return buf;
}

// ---- command line ---------------------------------------------------------------------------

const TCommandLineSwitch CommandLineSwitches[17] = {
    {"p", "Print"},           {"pt", "PrintTo"},         {"npd", "NoPrintDialog"},    {"n", "DontCreateNewDoc"},
    {"r", "Restored"},        {"m", "Maximized"},        {"dls", "DontLoadSettings"}, {"lsi", "LoadSettingsFromIni"},
    {"lsr", "LoadSettingsFromReg"}, {"dss", "DontSaveSettings"}, {"ssi", "SaveSettingsToIni"},
    {"ssr", "SaveSettingsToReg"}, {"fs", "FullScreen"},  {"assoc", "Associate"},      {"sfn", "SettingsFileName"},
    {"sd", "ShutDown"},       {"ui", "Uninstall"},
};

namespace {
std::vector<std::string> commandLineArgs;

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

void SetCommandLineArgs(const std::vector<std::string>& args) { commandLineArgs = args; }
const std::vector<std::string>& GetCommandLineArgs() { return commandLineArgs; }

// The leading dash is optional and the case ignored, so "P" and "-print" both give 0. Only one
// dash is removed, and 255 stands for an unknown switch.
std::int32_t FindSwitchIndex(const std::string& arg) {
  std::string_view s = arg;
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  for (std::int32_t i = 0; i < 17; ++i)
    if (EqualsAsciiNoCase(s, CommandLineSwitches[i].Short) || EqualsAsciiNoCase(s, CommandLineSwitches[i].Long))
      return i;
  return 255;
}

// Here the dash is required. The position is counted from 1 so that 0 can mean absent.
std::int32_t FindSwitchArg(const std::string& name) {
  for (size_t i = 0; i < commandLineArgs.size(); ++i) {
    const std::string& a = commandLineArgs[i];
    if (!a.empty() && a[0] == '-' && EqualsAsciiNoCase(std::string_view(a).substr(1), name))
      return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

// The index is the position in CommandLineSwitches, so reordering that table changes what callers
// ask for.
bool IsSwitchPresent(std::int32_t index) {
  if (index < 0 || index > 16) return false;
  return FindSwitchArg(CommandLineSwitches[index].Short) > 0 || FindSwitchArg(CommandLineSwitches[index].Long) > 0;
}

std::string GetSwitchValue(std::int32_t index, const std::string& dflt) {
  if (index < 0 || index > 16) return dflt;
  std::int32_t pos = FindSwitchArg(CommandLineSwitches[index].Short);
  if (pos == 0) pos = FindSwitchArg(CommandLineSwitches[index].Long);
  if (pos == 0 || pos >= static_cast<std::int32_t>(commandLineArgs.size())) return dflt;
  // The position counts from 1, so used as an index from 0 it names the argument after the switch:
  // in {"-sfn", "x.ini"} the switch is at 1 and element 1 is "x.ini". A switch that comes last has
  // no value and gave dflt above.
  return ExpandToLongPath(commandLineArgs[static_cast<size_t>(pos)]);
}

// ---- portable paths ----------------------------------------------------------------------------

namespace {
std::string documentsFolder;  // with a trailing "/"
std::string portableDrive;    // "" when not portable
// Stops EncodeFolderPath from writing the "%%" form; DecodeFolderPath still expands it.
bool keepPortablePaths = false;

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  // An empty prefix is refused, as otherwise each path would match a documents folder that has not
  // been set.
  return !prefix.empty() && s.size() >= prefix.size() && TextsEqual(std::string_view(s).substr(0, prefix.size()), prefix);
}
}  // namespace

// The two are stored differently on purpose of the encoding: documentsFolder ends with a slash, so
// what follows it is relative, while portableDrive has none, so the remainder keeps its leading
// slash.
void SetPortablePathContext(const std::string& docs, const std::string& drive) {
  documentsFolder = docs;
  if (!documentsFolder.empty() && documentsFolder.back() != '/') documentsFolder += '/';
  portableDrive = drive;
  while (portableDrive.size() > 1 && portableDrive.back() == '/') portableDrive.pop_back();
}

void SetKeepPortablePaths(bool keep) { keepPortablePaths = keep; }

// The documents folder is tested first and wins when it lies on the portable drive. With documents
// "/d/" the path "/d/a.rtf" becomes "%a.rtf"; with drive "/mnt/k" the path "/mnt/k/x" becomes
// "%%/x", while "/mnt/k2/x" stays as it is because the match must end at a slash or at the end of
// the path.
std::string EncodeFolderPath(const std::string& path) {
  if (StartsWithNoCase(path, documentsFolder)) return "%" + path.substr(documentsFolder.size());
  if (!portableDrive.empty() && !keepPortablePaths &&
      path.compare(0, portableDrive.size(), portableDrive) == 0 &&
      (path.size() == portableDrive.size() || path[portableDrive.size()] == '/'))
    return "%%" + path.substr(portableDrive.size());
  return path;
}

std::string DecodeFolderPath(const std::string& encoded) {
  // Must come before the single "%" test, which would match these texts too.
  if (encoded.rfind("%%", 0) == 0) return portableDrive + encoded.substr(2);
  if (encoded.rfind("%", 0) == 0) return documentsFolder + encoded.substr(1);
  return encoded;
}

void FixPortableDriveLetter(std::string& path) {
  if (portableDrive.empty() || path.empty()) return;
  const std::string drive = ExtractDrive(path);
  // Only paths on another medium are moved to the portable one.
  if (drive == "/" || drive == portableDrive || fs::exists(path)) return;
  // Swaps only the mount part: with the portable drive at "/mnt/new", "/mnt/old/a.rtf" becomes
  // "/mnt/new/a.rtf". The path is changed only if that file exists, so an unresolved one keeps its
  // old text.
  std::string moved = portableDrive + path.substr(drive.size());
  if (fs::exists(moved)) path = moved;
}
