// Dates, margins and metadata records of the e-book dialogs.
#include "formats/ebook/EbookSettings.h"

#include <cstring>

// The order must match the list in field(), as both are read with the same index. Changing a tag
// makes records already stored under it unreadable.
const char* const EbookMetaTags[10] = {"TTL", "AUT", "SUB", "DSC", "PBL", "IDN", "CVR", "RHT", "PRC", "DAT"};

namespace {

std::u16string* field(TSaveDocAsEbook_Options& O, int I) {
  std::u16string* const fields[10] = {&O.Title,      &O.Author,   &O.Subject, &O.Description, &O.Publisher,
                                      &O.Identifier, &O.Coverage, &O.Rights,  &O.Price,       &O.Date};
  return fields[I];
}

bool digits(std::u16string_view S, int& Value) {
  // Value is not checked for overflow; the callers pass at most four digits.
  if (S.empty()) return false;
  Value = 0;
  for (char16_t c : S) {
    if (c < u'0' || c > u'9') return false;
    Value = Value * 10 + (c - u'0');
  }
  return true;
}

}  // namespace

bool IsValidEbookDate(std::u16string_view Date) {
  std::u16string d(Date);
  // Short forms are completed so that one check serves all three: "2024-05" becomes "2024-05-01".
  if (d.size() == 4) d += u"-01-01";
  else if (d.size() == 7) d += u"-01";
  // The length is tested first, so the positions 4 and 7 exist.
  if (d.size() != 10 || d[4] != u'-' || d[7] != u'-') return false;
  int year = 0, month = 0, day = 0;
  if (!digits(std::u16string_view(d).substr(0, 4), year) || !digits(std::u16string_view(d).substr(5, 2), month) ||
      !digits(std::u16string_view(d).substr(8, 2), day))
    return false;
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool IsValidMarginText(std::string_view Text) {
  // Checks the stored form, so " 1,5 " passes as "1.5". A plus may only lead, and a minus fails.
  const std::string s = StoredMarginText(Text);
  if (s.empty()) return false;
  bool point = false, digit = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+' && i == 0) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    digit = true;
  }
  // Needs a digit, so "+" and "." fail while ".5" and "5." pass.
  return digit;
}

std::string StoredMarginText(std::string_view Text) {
  std::string s(Text);
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

std::vector<std::uint8_t> EncodeEbookRecords(const TSaveDocAsEbook_Options& Options) {
  std::vector<std::uint8_t> out;
  // field() hands out writable pointers, so it works on a copy.
  TSaveDocAsEbook_Options o = Options;
  for (int i = 0; i < 10; ++i) {
    const std::u16string& text = *field(o, i);
    if (text.empty()) continue;
    out.insert(out.end(), EbookMetaTags[i], EbookMetaTags[i] + 3);
    // The length counts bytes, not characters: "Ab" is stored as 4, then 41 00 62 00.
    const auto length = static_cast<std::uint32_t>(text.size() * 2);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(length >> (8 * b)));
    for (char16_t c : text) {
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }
  return out;
}

void DecodeEbookRecords(const std::vector<std::uint8_t>& Data, TSaveDocAsEbook_Options& Options, bool PublisherAndRights) {
  std::size_t at = 0;
  // 7 bytes are the tag and the length.
  while (at + 7 <= Data.size()) {
    const char* tag = reinterpret_cast<const char*>(&Data[at]);
    const std::uint32_t length = static_cast<std::uint32_t>(Data[at + 3]) | static_cast<std::uint32_t>(Data[at + 4]) << 8 |
                                 static_cast<std::uint32_t>(Data[at + 5]) << 16 | static_cast<std::uint32_t>(Data[at + 6]) << 24;
    at += 7;
    // Comparing with the remaining bytes avoids the overflow that at + length could cause.
    if (length > Data.size() - at) return;  // a damaged record ends the data
    for (int i = 0; i < 10; ++i) {
      if (std::memcmp(tag, EbookMetaTags[i], 3) != 0) continue;
      // The indexes 4 and 7 are Publisher and Rights. The break leaves only the tag search, so the
      // record is still skipped by its length.
      if (PublisherAndRights && i != 4 && i != 7) break;
      std::u16string text;
      // An odd last byte is ignored.
      for (std::uint32_t b = 0; b + 1 < length; b += 2)
        text += static_cast<char16_t>(Data[at + b] | Data[at + b + 1] << 8);
      *field(Options, i) = text;
      break;
    }
    at += length;
  }
}
