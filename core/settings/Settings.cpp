/*
 * Reads and writes typed settings by section and name, over either the registry or an ini text
 * file. The base class holds no data: its plain reads give the default and its writes do nothing,
 * while its wide, long and binary forms are built from those plain calls, so a back end need only
 * supply the plain ones. Values belong to the section opened last, so OpenSection must come before
 * any read or write. TIniFile parses its whole file at construction when reading, and when writing
 * gathers lines that reach the disk at Flush. TFileList keeps a recent list and stores it in
 * whichever section is open.
 */
#include "core/settings/Settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <cstring>

#include "core/Exceptions.h"
#include "core/text/CharClasses.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "platform/files/Files.h"
#include "platform/nls/Nls.h"

namespace {

// Gives -1 for a character that is no hex digit. The cast to unsigned keeps bytes above 127 from
// becoming negative indexes.
int HexValue(char c) {
  const std::uint8_t v = HexDigitValues[static_cast<std::uint8_t>(c)];
  return v == 255 ? -1 : v;
}

std::int32_t Clamp(std::int32_t v, std::int32_t min, std::int32_t max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

}  // namespace

// Accepts leading blanks, a sign, then decimal digits or hex after "$" or "0x"; anything after the
// digits, even a blank, makes it fail. The value is set only on success, so a caller's variable
// keeps its old content otherwise.
bool TryStrToInt(const std::string& s, std::int32_t& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches an empty text as well as a lone sign or a lone "$" or "0x".
  if (i >= s.size()) return false;
  // 64 bits are enough because the limit is tested after each digit, before the next
  // multiplication.
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = base == 16 ? HexValue(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    v = v * base + d;
    // Hex texts may give the bit pattern of a negative number.
    if (v > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return false;
  }
  // Unsigned hex is taken as a bit pattern: "$FFFFFFFF" gives -1. With a sign it is a magnitude,
  // so "-$10" gives -16.
  if (base == 16 && !negative) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (negative) v = -v;
  // The digit loop lets 2147483648 through so that "-2147483648" can be read; without the minus
  // sign it is refused here.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// ---- TSettingsStorage ----------------------------------------------------------

bool TSettingsStorage::SectionExists(const std::string&) { return false; }
void TSettingsStorage::OpenSection(const std::string&) {}
bool TSettingsStorage::ReadBool(const std::string&, bool Default) { return Default; }
std::int32_t TSettingsStorage::ReadInteger(const std::string&, std::int32_t, std::int32_t, std::int32_t Default) {
  return Default;
}
std::string TSettingsStorage::ReadString(const std::string&, const std::string& Default) { return Default; }
void TSettingsStorage::WriteBool(const std::string&, bool) {}
void TSettingsStorage::WriteInteger(const std::string&, std::int32_t) {}
void TSettingsStorage::WriteString(const std::string&, const std::string&) {}
bool TSettingsStorage::Flush() { return true; }

std::u16string TSettingsStorage::ReadWideString(const std::string& Name, const std::u16string& Default) {
  // A single zero character stands for "absent", so a value stored as empty text comes back empty
  // and not as Default.
  const std::string marker(1, '\0');
  std::string s = ReadString(Name, marker);
  if (s == marker) return Default;
  std::u16string w;
  Utf8ToWide(s, w);
  return w;
}

void TSettingsStorage::WriteWideString(const std::string& Name, const std::u16string& W) {
  std::string s;
  WideToUtf8(W, s);
  WriteString(Name, s);
}

// The value has a section of its own, with the pieces named "0", "1" and so on and their number in
// "Count". The caller's section is no longer open afterwards and must be reopened. A count of 0
// gives an empty text, not Default; a piece that is absent adds nothing.
std::string TSettingsStorage::ReadLongString(const std::string& Name, const std::string& Default) {
  OpenSection(Name);
  const std::int32_t n = ReadInteger("Count", -1, INT32_MAX, -1);
  // An absurd count is a damaged store: the value is taken as absent.
  if (n < 0 || n > MaxLongStringPieces) return Default;
  std::string out;
  for (std::int32_t i = 0; i < n; ++i) out += ReadString(std::to_string(i), "");
  return out;
}

void TSettingsStorage::WriteLongString(const std::string& Name, const std::string& S) {
  OpenSection(Name);
  std::int32_t count = 0;
  size_t pos = 0;
  auto low = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (pos < S.size()) {
    // The piece length is a minimum for all but the last piece, since the cut moves forward past
    // blanks. With a length of 4, "abcd efgh" is cut as "abcd e" and "fgh": after 4 and after 5
    // characters the blank touches the cut.
    size_t end = std::min(S.size(), pos + static_cast<size_t>(LongStringPieceLen));
    // No piece ends with, and no piece starts with, a blank or control character.
    while (end < S.size() && (low(S[end - 1]) || low(S[end]))) ++end;
    WriteString(std::to_string(count), S.substr(pos, end - pos));
    ++count;
    pos = end;
  }
  // Readers go by this count, so higher-numbered pieces left in the registry by a longer earlier
  // value are not read.
  WriteInteger("Count", count);
}

// The result has one byte for each pair of digits, an odd last digit being ignored. Decoding stops
// at the first bad pair and the remaining bytes stay zero: "0azz01" gives 0A 00 00 with a
// DecodedLen of 1, which is how a caller can tell damage from real zeros.
std::vector<std::uint8_t> TSettingsStorage::ReadBinary(const std::string& Name, std::int32_t* DecodedLen) {
  const std::string hex = ReadLongString(Name, "");
  std::vector<std::uint8_t> out(hex.size() / 2, 0);
  std::int32_t decoded = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) break;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    ++decoded;
  }
  if (DecodedLen) *DecodedLen = decoded;
  return out;
}

// Writes two digits per byte, high half first, so 3F becomes "3f". A Len of zero or less stores an
// empty value with a count of 0, and Data is then not touched.
void TSettingsStorage::WriteBinary(const std::string& Name, const void* Data, std::int32_t Len) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  hex.reserve(static_cast<size_t>(std::max(Len, 0)) * 2);
  for (std::int32_t i = 0; i < Len; ++i) {
    hex += digits[p[i] >> 4];
    hex += digits[p[i] & 15];
  }
  WriteLongString(Name, hex);
}

// ---- TRegistry ----------------------------------------------------------------------

TRegistry::~TRegistry() { CloseKey(); }

// A key with a leading "\" is taken from RootKey, any other from the open key if there is one.
bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  const bool absolute = !Key.empty() && Key[0] == '\\';
  HKEY base = absolute || !CurrentKey ? RootKey : CurrentKey;
  HKEY result = nullptr;
  LSTATUS s = CanCreate ? RegCreateKeyExA(base, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result, nullptr)
                        : RegOpenKeyExA(base, Key.c_str(), 0, KEY_ALL_ACCESS, &result);
  if (s != ERROR_SUCCESS) return false;
  // The old key is closed only now because it may have been the base of the call above. A failed
  // open therefore leaves the previous key current.
  CloseKey();
  CurrentKey = result;
  return true;
}

// Probes with a handle of its own, so the current key stays open and unchanged.
bool TRegistry::KeyExists(const std::string& Key) {
  const bool absolute = !Key.empty() && Key[0] == '\\';
  HKEY base = absolute || !CurrentKey ? RootKey : CurrentKey;
  HKEY result = nullptr;
  if (RegOpenKeyExA(base, Key.c_str(), 0, KEY_READ, &result) != ERROR_SUCCESS) return false;
  RegCloseKey(result);
  return true;
}

void TRegistry::CloseKey() {
  if (CurrentKey) RegCloseKey(CurrentKey);
  // Clearing the handle makes a second call harmless, such as the one from the destructor.
  CurrentKey = nullptr;
}

bool TRegistry::ValueExists(const std::string& Name) {
  DWORD type = 0;
  return CurrentKey && RegQueryValueExA(CurrentKey, Name.c_str(), nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
}

// Asks for the size first, then for the bytes. Data receives them raw, including the terminating
// zero of a string; an empty value succeeds with empty Data.
bool TRegistry::ReadData(const std::string& Name, std::string& Data, DWORD* Type) {
  if (!CurrentKey) return false;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(CurrentKey, Name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  Data.assign(size, '\0');
  if (size > 0 &&
      RegQueryValueExA(CurrentKey, Name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(Data.data()), &size) !=
          ERROR_SUCCESS)
    return false;
  // The second query reports the size again, and that one counts if the value shrank in between.
  Data.resize(size);
  if (Type) *Type = type;
  return true;
}

bool TRegistry::WriteDword(const std::string& Name, DWORD Value) {
  return CurrentKey && RegSetValueExA(CurrentKey, Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value),
                                      sizeof Value) == ERROR_SUCCESS;
}

bool TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  // The extra byte is the terminating zero, which REG_SZ data is expected to include.
  return CurrentKey && RegSetValueExA(CurrentKey, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                                      static_cast<DWORD>(Value.size() + 1)) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& Name) {
  return CurrentKey && RegDeleteValueA(CurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::Flush() { return RegFlushKey(CurrentKey ? CurrentKey : RootKey) == ERROR_SUCCESS; }

// ---- TRegistryEx ------------------------------------------------------------------------

TRegistryEx::TRegistryEx() : Registry(std::make_unique<TRegistry>()) { Registry->RootKey = HKEY_CURRENT_USER; }

TRegistryEx::~TRegistryEx() = default;

namespace {
// Settings paths are taken from the root key, with or without a leading "\".
std::string FromRoot(const std::string& path) { return path.empty() || path[0] != '\\' ? "\\" + path : path; }
}  // namespace

bool TRegistryEx::SectionExists(const std::string& Name) { return Registry->KeyExists(FromRoot(Prefix + Name)); }

void TRegistryEx::OpenSection(const std::string& Name) {
  // Errors are ignored: without a key every read gives its default.
  if (!Registry->OpenKey(FromRoot(Prefix + Name), true)) Registry->CloseKey();
}

// Any number other than zero is true. The value's type is not checked, only that it has four
// bytes.
bool TRegistryEx::ReadBool(const std::string& Name, bool Default) {
  std::string data;
  if (!Registry->ReadData(Name, data) || data.size() < 4) return Default;
  std::int32_t v = 0;
  std::memcpy(&v, data.data(), 4);
  return v != 0;
}

std::int32_t TRegistryEx::ReadInteger(const std::string& Name, std::int32_t Min, std::int32_t Max,
                                      std::int32_t Default) {
  std::string data;
  // A value shorter than four bytes has no number: it counts as absent.
  if (!Registry->ReadData(Name, data) || data.size() < 4) return Default;
  std::int32_t v = 0;
  std::memcpy(&v, data.data(), 4);
  // Only a stored number is clamped; Default is returned as given, even outside Min and Max.
  return Clamp(v, Min, Max);
}

std::string TRegistryEx::ReadString(const std::string& Name, const std::string& Default) {
  std::string data;
  if (!Registry->ReadData(Name, data)) return Default;
  // Drops the terminating zero that WriteString stores, along with anything behind it.
  auto zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  return data;
}

void TRegistryEx::WriteBool(const std::string& Name, bool Value) { Registry->WriteDword(Name, Value ? 1 : 0); }

void TRegistryEx::WriteInteger(const std::string& Name, std::int32_t Value) {
  Registry->WriteDword(Name, static_cast<DWORD>(Value));
}

void TRegistryEx::WriteString(const std::string& Name, const std::string& Value) { Registry->WriteString(Name, Value); }

bool TRegistryEx::Flush() { return Registry->Flush(); }

void TRegistryEx::DeleteValue(const std::string& Name) { Registry->DeleteValue(Name); }

// ---- TIniFile ------------------------------------------------------------------------------

TIniFileGroup::TIniFileGroup() {
  // Makes value names in an ini file ignore case, as they do in the registry.
  Names.CaseSensitive = false;
  Values.CaseSensitive = false;
}

// Leaves a value as it is unless it holds a line break or a zero, or begins with EscapeMark.
// Otherwise the mark goes in front and the special characters become "%" and two hex digits, so a
// CR LF turns into "%0D%0A". A plain "50%" needs nothing, because without the mark UnescapeValue
// returns the text untouched.
std::string TIniFile::EscapeValue(const std::string& Value) {
  bool needed = !Value.empty() && Value[0] == EscapeMark;
  for (char c : Value)
    if (c == '\r' || c == '\n' || c == '\0') needed = true;
  if (!needed) return Value;
  static const char* hex = "0123456789ABCDEF";
  std::string out(1, EscapeMark);
  for (unsigned char c : Value) {
    // "%" must be coded too once the mark is set, or a literal "%0D" would be read back as a line
    // break.
    if (c == '\r' || c == '\n' || c == '\0' || c == '%' || c == static_cast<unsigned char>(EscapeMark)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string TIniFile::EscapeName(const std::string& Name) {
  // A leading "[" would make the line look like a section header. The mark in front is enough to
  // prevent that, so the loop below does not code the bracket.
  bool needed = !Name.empty() && (Name[0] == '[' || Name[0] == EscapeMark);
  for (char c : Name)
    if (c == '\r' || c == '\n' || c == '\0' || c == '=') needed = true;
  if (!needed) return Name;
  static const char* hex = "0123456789ABCDEF";
  std::string out(1, EscapeMark);
  for (unsigned char c : Name) {
    // Load splits at the first "=", so one inside a name has to be coded: "a=b" becomes the mark
    // and "a%3Db".
    if (c == '\r' || c == '\n' || c == '\0' || c == '%' || c == '=' || c == static_cast<unsigned char>(EscapeMark)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Undoes both EscapeValue and EscapeName. A "%" without two hex digits behind it is kept as an
// ordinary character.
std::string TIniFile::UnescapeValue(const std::string& Text) {
  if (Text.empty() || Text[0] != EscapeMark) return Text;
  std::string out;
  for (size_t i = 1; i < Text.size(); ++i) {
    if (Text[i] == '%' && i + 2 < Text.size()) {
      int hi = HexValue(Text[i + 1]), lo = HexValue(Text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += Text[i];
  }
  return out;
}

TIniFile::TIniFile(const std::string& fileName, std::int32_t mode) : FileName(fileName), Mode(mode) {
  Sections.CaseSensitive = false;
  // Mode 0 reads the file at once; mode 1 starts empty and does not look at an existing file.
  if (Mode == 0) Load();
}

// Saves lines not flushed yet. Flush throws on failure, and an exception leaving a destructor
// would end the program.
TIniFile::~TIniFile() {
  if (Mode == 1 && dirty_) {
    try {
      Flush();
    } catch (...) {
      // Nothing can be reported from here; callers that care flush first.
    }
  }
}

void TIniFile::Load() {
  std::string text;
  // An unreadable file leaves no sections, so every read then gives its default.
  if (!ReadWholeFile(FileName, text, nullptr, 64u << 20)) return;
  // Lines end in CR LF, CR or LF.
  std::vector<std::string> lines;
  size_t start = 0;
  // Runs one step past the end so that a last line without a line end is collected too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i < text.size() || i > start) lines.emplace_back(text, start, i - start);
      if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // Sections in order of appearance, each with its raw lines. A damaged or
  // hostile file cannot make this slow: sections are found through a hash of
  // their upper-cased names, and their number and the number of values are capped.
  std::vector<std::vector<std::string>> raw;
  std::unordered_map<std::string, size_t> byName;
  size_t group = SIZE_MAX;
  size_t valueLines = 0;
  for (const auto& line : lines) {
    // Shorter lines hold nothing of use: "[]" has no name, and "A=" has an empty value, which then
    // reads as absent.
    if (line.size() <= 2) continue;
    if (line[0] == '[') {
      std::string name = line.substr(1, line.size() - 2);
      std::string key = LCMapStringA(static_cast<LCID>(CompareLocale), LCMAP_UPPERCASE, name);
      auto it = byName.find(key);
      if (it != byName.end()) {
        // A repeated header continues the earlier section, so the values of both end up in one
        // group.
        group = it->second;
      } else if (groups_.size() < MaxSections) {
        groups_.push_back(std::make_unique<TIniFileGroup>());
        group = groups_.size() - 1;
        byName.emplace(std::move(key), group);
        // Keeps raw in step with groups_: one index serves both.
        raw.emplace_back();
        // The list holds a bare pointer while groups_ owns the group. The group stays in place
        // when the vector grows.
        Sections.AddObject(name, groups_.back().get());
      } else {
        // Past the limit, lines are dropped until a header of a known section follows.
        group = SIZE_MAX;
      }
      continue;
    }
    if (group != SIZE_MAX && valueLines < MaxValues) {
      raw[group].push_back(line);
      ++valueLines;
    }
  }
  Sections.Sort();
  Sections.Sorted = true;
  // groups_ and raw are still in file order, whatever the sort did to Sections, so the index pairs
  // them correctly.
  for (size_t g = 0; g < groups_.size(); ++g) {
    TIniFileGroup& grp = *groups_[g];
    for (const auto& line : raw[g]) {
      auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      // The name carries the index of its value in place of an object pointer. Names may be sorted
      // afterwards, but Values must keep its order or the indexes would point to the wrong texts.
      std::int32_t index = grp.Values.Add(UnescapeValue(line.substr(eq + 1)));
      grp.Names.AddObject(UnescapeValue(line.substr(0, eq)), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(index)));
    }
    grp.Names.Sort();
    grp.Names.Sorted = true;
  }
}

bool TIniFile::SectionExists(const std::string& Name) {
  if (Mode != 0) return false;
  std::int32_t index = 0;
  return Sections.Find(Prefix + Name, index);
}

// When writing, Sections is not an index but the list of output lines, and opening a section
// appends its header after an empty line. Opening the same one twice writes two headers, which
// Load joins again.
void TIniFile::OpenSection(const std::string& Name) {
  if (Mode == 1) {
    if (Sections.GetCount() > 0) Sections.Add("");
    Sections.Add("[" + Prefix + Name + "]");
    dirty_ = true;
    return;
  }
  std::int32_t index = 0;
  // An unknown section clears Current, so reads give defaults and not values of the section
  // before.
  Current = Sections.Find(Prefix + Name, index) ? static_cast<TIniFileGroup*>(Sections.GetObject(index)) : nullptr;
}

std::string TIniFile::ReadString(const std::string& Name, const std::string& Default) {
  if (Mode != 0 || !Current) return Default;
  std::int32_t index = 0;
  if (!Current->Names.Find(Name, index)) return Default;
  auto value = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Current->Names.GetObject(index)));
  return Current->Values.Get(value);
}

bool TIniFile::ReadBool(const std::string& Name, bool Default) {
  // Only "1" is true; any other stored text is false, whatever Default says.
  return ReadString(Name, Default ? "1" : "0") == "1";
}

std::int32_t TIniFile::ReadInteger(const std::string& Name, std::int32_t Min, std::int32_t Max,
                                   std::int32_t Default) {
  // Tells an absent value from a stored one; a text that is no number gives Default as well.
  const std::string marker(1, '\0');
  std::string s = ReadString(Name, marker);
  std::int32_t v = 0;
  if (s == marker || !TryStrToInt(s, v)) return Default;
  // The default itself is returned as it is; anything else is clamped.
  if (v == Default) return v;
  // With Min 0, Max 10 and Default -1, a stored -1 stays -1 but a stored -5 becomes 0.
  return Clamp(v, Min, Max);
}

void TIniFile::WriteBool(const std::string& Name, bool Value) { WriteString(Name, Value ? "1" : "0"); }

void TIniFile::WriteInteger(const std::string& Name, std::int32_t Value) { WriteString(Name, std::to_string(Value)); }

void TIniFile::WriteString(const std::string& Name, const std::string& Value) {
  if (Mode != 1) return;
  // Lines go under the header written last, so the order of calls is the order in the file.
  Sections.Add(EscapeName(Name) + "=" + EscapeValue(Value));
  dirty_ = true;
}

std::string TIniFile::GetText() const {
  std::string text;
  for (std::int32_t i = 0; i < Sections.GetCount(); ++i) {
    if (i > 0) text += "\r\n";
    text += Sections.Ref(i);
  }
  return text;
}

// Failure is reported by EFileError, not by a false result. dirty_ then stays set, so the
// destructor tries once more.
bool TIniFile::Flush() {
  if (Mode != 1) return true;
  std::string message;
  if (!WriteFileAtomically(FileName, GetText(), nullptr, &message, 0600))
    throw EFileError(FormatMessage("Cannot create file \"%s\". %s", FileName, message));
  dirty_ = false;
  return true;
}

// ---- TFileList --------------------------------------------------------------------------------

TFileList::TFileList(bool isFolderList) : IsFolderList(isFolderList ? 1 : 0) {}

// The caller must have opened the list's section. Entries are named "A", "B" and so on; empty ones
// are skipped, so the list can end up shorter than "Count".
void TFileList::Load(TSettingsStorage& Storage) {
  Items.Clear();
  const std::int32_t n = Storage.ReadInteger("Count", 0, MaxEntries, 0);
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name = DecodeFolderPath(Storage.ReadString(std::string(1, static_cast<char>('A' + i)), ""));
    if (!name.empty()) Items.Add(name);
  }
  if (IsFolderList) Locked = Storage.ReadBool("Locked", false) ? 1 : 0;
}

void TFileList::Save(TSettingsStorage& Storage) {
  // Registry values outlive a save, so a shorter list would leave old entries behind. All 30 names
  // from "A" to "^" are removed first; an ini file is written afresh and needs none of this.
  if (auto* reg = dynamic_cast<TRegistryEx*>(&Storage))
    for (char c = 'A'; c <= '^'; ++c) reg->DeleteValue(std::string(1, c));
  const std::int32_t n = std::min(Items.GetCount(), MaxEntries);
  Storage.WriteInteger("Count", n);
  for (std::int32_t i = 0; i < n; ++i)
    Storage.WriteString(std::string(1, static_cast<char>('A' + i)), EncodeFolderPath(Items.Get(i)));
  if (IsFolderList) Storage.WriteBool("Locked", Locked != 0);
}

// Puts Name at the front. With DocsToKeep 3 and a list of A, B, C, adding D first cuts it to A, B
// and gives D, A, B; adding C again only moves it and gives C, A, B. With DocsToKeep 0, a new name
// empties the list and is not added. A locked list does not change.
void TFileList::AddFile(const std::string& Name, std::int32_t DocsToKeep) {
  if (Locked) return;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < Items.GetCount(); ++i)
    if (TextsEqual(Items.Ref(i), Name)) {
      found = i;
      break;
    }
  if (found >= 0)
    Items.Delete(found);
  else
    Truncate(DocsToKeep - 1);
  if (DocsToKeep > 0) Items.Insert(0, Name);
}

void TFileList::Truncate(std::int32_t MaxCount) {
  if (Locked) return;
  if (MaxCount < 0) MaxCount = 0;
  while (Items.GetCount() > MaxCount) Items.Delete(Items.GetCount() - 1);
}

void TFileList::RemoveMissing() {
  // Goes backwards so that a deletion does not shift entries still to be checked.
  for (std::int32_t i = Items.GetCount() - 1; i >= 0; --i) {
    const std::string& path = Items.Ref(i);
    // A folder on a removable drive is kept even when not found, since the drive may just not be
    // inserted; files get no such exception.
    bool keep = IsFolderList ? (IsExistingFolder(path) || IsOnRemovableDrive(path)) : IsExistingFile(path);
    if (!keep) Items.Delete(i);
  }
}
