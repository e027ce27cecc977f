// Reading, writing and merging address books.
#include "printing/AddressBook.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "core/containers/StringList.h"
#include "platform/files/Files.h"
#include "platform/nls/CodePages.h"

namespace {

// Text cut to Max UTF-16 units without splitting a surrogate pair.
std::u16string cut(std::u16string Text, std::size_t Max) {
  if (Text.size() <= Max) return Text;
  std::size_t n = Max;
  // The last unit kept is a high surrogate, so its low half would be cut off: drop both.
  if (n > 0 && Text[n - 1] >= 0xD800 && Text[n - 1] <= 0xDBFF) --n;
  Text.resize(n);
  return Text;
}

// The lines of a text split at CR LF, LF or CR.
std::vector<std::u16string_view> splitLines(std::u16string_view Text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\r' && Text[i] != u'\n') continue;
    lines.push_back(Text.substr(start, i - start));
    if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // A break at the very end adds no empty line. The views point into Text, which must outlive
  // them.
  if (start < Text.size()) lines.push_back(Text.substr(start));
  return lines;
}

std::u16string withoutTrailingBreaks(std::u16string Text) {
  while (!Text.empty() && (Text.back() == u'\r' || Text.back() == u'\n')) Text.pop_back();
  return Text;
}

// The name without a final " (n)", when the name is longer than 4 characters.
std::u16string_view nameBase(std::u16string_view Name) {
  if (Name.size() <= 4 || Name.back() != u')') return Name;
  std::size_t i = Name.size() - 1;
  std::size_t digits = 0;
  while (i > 0 && Name[i - 1] >= u'0' && Name[i - 1] <= u'9') --i, ++digits;
  // For "Bob (2)" the scan stops with i at the digit, and the result is "Bob". The test i < 2
  // keeps the two look-backs inside the name.
  if (digits == 0 || i < 2 || Name[i - 1] != u'(' || Name[i - 2] != u' ') return Name;
  return Name.substr(0, i - 2);
}

std::u16string number(std::size_t K) {
  const std::string s = std::to_string(K);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

int CompareAddressNames(std::u16string_view A, std::u16string_view B) { return LocaleCompareTextW(A, B); }

std::u16string DecodeAddressText(std::string_view Bytes) {
  // The mark is removed first so that it doesn't become part of the first name. Bytes that aren't
  // valid UTF-8 are taken as text in the ANSI code page.
  if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
  if (IsValidUtf8(Bytes)) return Utf8ToWide(Bytes);
  return AnsiToWide(Bytes, CP_ACP);
}

// Blank lines separate the entries; the first line of each is the name, the others the address. A
// name with no address lines is dropped. The final merge leaves List sorted, with no two names
// comparing equal.
void ParseAddressBook(std::u16string_view Text, TEnvAddressList& List) {
  List.clear();
  const std::vector<std::u16string_view> lines = splitLines(Text);
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].empty()) {
      ++i;
      continue;
    }
    TEnvAddress entry;
    entry.Name = cut(std::u16string(lines[i++]), MaxAddressNameLength);
    for (bool first = true; i < lines.size() && !lines[i].empty(); ++i, first = false) {
      if (!first) entry.Address += u"\r\n";
      entry.Address += lines[i];
      // A long entry stops growing once it is past the cut.
      if (entry.Address.size() > MaxAddressLength + 2) entry.Address.resize(MaxAddressLength + 2);
    }
    // The cap in the loop can end the text just after a line break: an address of exactly
    // MaxAddressLength units followed by another line keeps only that line's "\r\n", which is
    // stripped here.
    entry.Address = cut(withoutTrailingBreaks(std::move(entry.Address)), MaxAddressLength);
    if (!entry.Address.empty()) List.push_back(std::move(entry));
  }
  MergeAddresses(List);
}

bool ReadAddressBook(const std::string& FileName, TEnvAddressList& List, std::string* Error) {
  List.clear();
  std::string bytes;
  DWORD error = 0;
  if (!ReadWholeFile(FileName, bytes, &error, std::uint64_t(64) << 20)) {
    // A missing file counts as an empty book, not as a failure: List stays empty and Error is
    // untouched.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    if (Error) *Error = "the file cannot be read (error " + std::to_string(error) + ")";
    return false;
  }
  ParseAddressBook(DecodeAddressText(bytes), List);
  return true;
}

std::string FormatAddressBook(const TEnvAddressList& List) {
  std::u16string text;
  for (std::size_t e = 0; e < List.size(); ++e) {
    if (e > 0) text += u"\r\n";
    text += List[e].Name;
    text += u"\r\n";
    for (std::u16string_view line : splitLines(List[e].Address)) {
      // An empty line would end the entry when the book is read back, and the next address line
      // would become a name. KeepBlankAddressLines avoids the loss by turning such lines into a
      // space.
      if (line.empty()) continue;
      text += line;
      text += u"\r\n";
    }
  }
  return WideToUtf8(text);
}

bool WriteAddressBook(const std::string& FileName, const TEnvAddressList& List, std::string* Error) {
  std::string message;
  if (WriteFileAtomically(FileName, FormatAddressBook(List), nullptr, &message)) return true;
  if (Error) *Error = message;
  return false;
}

// Goes through the entries in order, keeping the first of each name. A later one with the same
// name is dropped if its address compares equal too, otherwise it is renamed with a number.
void MergeAddresses(TEnvAddressList& List) {
  // The kept entries' indexes, sorted by name.
  std::vector<std::size_t> kept;
  const auto less = [&](std::size_t A, std::u16string_view B) { return CompareAddressNames(List[A].Name, B) < 0; };
  const auto find = [&](std::u16string_view Name) {
    auto it = std::lower_bound(kept.begin(), kept.end(), Name, less);
    return std::make_pair(it, it != kept.end() && CompareAddressNames(List[*it].Name, Name) == 0);
  };
  for (std::size_t i = 0; i < List.size(); ++i) {
    auto [at, present] = find(List[i].Name);
    if (present) {
      if (LocaleCompareTextW(List[*at].Address, List[i].Address) == 0) continue;
      const std::u16string base(nameBase(List[i].Name));
      // A second "Bob" with another address becomes "Bob (2)", or "Bob (3)" if that is taken.
      // Starting from the base name keeps a clashing "Bob (2)" from growing into "Bob (2) (2)".
      for (std::size_t k = 2;; ++k) {
        const std::u16string suffix = u" (" + number(k) + u")";
        // The base is shortened, not the suffix, so the number survives and the name stays within
        // the limit.
        std::u16string name = cut(base, MaxAddressNameLength - suffix.size()) + suffix;
        // Also moves the insertion point to where the new name sorts, which the insert below
        // relies on.
        std::tie(at, present) = find(name);
        if (!present) {
          List[i].Name = std::move(name);
          break;
        }
      }
    }
    // The entry must already bear its final name, since the binary search reads names through
    // these indexes.
    kept.insert(at, i);
  }
  TEnvAddressList merged;
  merged.reserve(kept.size());
  // Entries are moved out only now, because the comparisons above still needed them in List.
  for (std::size_t i : kept) merged.push_back(std::move(List[i]));
  List = std::move(merged);
}

// Gives each blank line but the last a single space, so that FormatAddressBook doesn't skip it:
// "a\n\nb" becomes "a\r\n \r\nb".
std::u16string KeepBlankAddressLines(std::u16string_view Address) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  // Running one step past the end stores the last line too, even an empty one, so a final line
  // break is kept.
  for (std::size_t i = 0; i <= Address.size(); ++i) {
    if (i < Address.size() && Address[i] != u'\n') continue;
    std::u16string_view line = Address.substr(start, i - start);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    start = i + 1;
  }
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += u"\r\n";
    out += lines[i].empty() && i + 1 < lines.size() ? std::u16string_view(u" ") : lines[i];
  }
  return out;
}
