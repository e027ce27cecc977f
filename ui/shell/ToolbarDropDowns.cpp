// Reading the toolbar boxes' numbers, menu columns and layout pairs.
#include "ui/shell/ToolbarDropDowns.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <limits>

namespace {

// Turns typed text, item counts, layout names and a folder into plain values for the drop-downs,
// with no state kept between calls. ReadZoomText and ReadFontSizeText each trim or split their
// text and then share readInteger, which reports malformed and overlong numbers separately so that
// they can answer Invalid or OutOfRange. ComputeMenuColumns and LayoutPairItems decide where menu
// columns begin, and ListQuickTableFiles alone reads the disk.
bool isDigit(char C) { return C >= '0' && C <= '9'; }
bool isBlank(char C) { return C == ' ' || C == '\t'; }

// A whole number with an optional sign and surrounding blanks; Overflow is
// set when it is a number too long for 32 bits.
bool readInteger(std::string_view Text, std::int64_t& Value, bool& Overflow) {
  Overflow = false;
  std::size_t i = 0, n = Text.size();
  while (i < n && isBlank(Text[i])) ++i;
  while (n > i && isBlank(Text[n - 1])) --n;
  bool negative = false;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  // Empty text, blanks alone and a lone sign all end here as not a number.
  if (i == n) return false;
  std::int64_t v = 0;
  for (; i < n; ++i) {
    if (!isDigit(Text[i])) return false;
    // Accumulation stops once the value passes the 32-bit maximum, so it cannot overflow 64 bits.
    // The remaining characters are still checked, so a long number with a letter in it is
    // malformed, not too large.
    if (v <= std::numeric_limits<std::int32_t>::max()) v = v * 10 + (Text[i] - '0');
    else Overflow = true;
  }
  if (v > std::numeric_limits<std::int32_t>::max()) Overflow = true;
  Value = negative ? -v : v;
  return true;
}

}  // namespace

TTypedNumber ReadZoomText(std::string_view Text) {
  while (!Text.empty() && (isBlank(Text.back()) || Text.back() == '%')) Text.remove_suffix(1);
  std::int64_t v = 0;
  bool overflow = false;
  if (!readInteger(Text, v, overflow)) return {TNumberCheck::Invalid, 0};
  // "-5" is a readable number and so OutOfRange, while "%" alone has become empty by now and is
  // Invalid.
  if (overflow || v < MinToolbarZoom || v > MaxToolbarZoom) return {TNumberCheck::OutOfRange, 0};
  return {TNumberCheck::Ok, static_cast<std::int32_t>(v)};
}

TTypedNumber ReadFontSizeText(std::string_view Text, std::string_view LocaleSeparator) {
  if (std::none_of(Text.begin(), Text.end(), isDigit)) return {TNumberCheck::Empty, 0};
  std::string t(Text);
  std::string sep;
  if (!LocaleSeparator.empty() && t.find(LocaleSeparator) != std::string::npos) sep = LocaleSeparator;
  else if (t.find(',') != std::string::npos) sep = ",";
  else sep = ".";
  const std::size_t at = t.find(sep);
  std::string whole, decimal;
  if (at == std::string::npos) {
    whole = t;
    decimal = "0";
  } else {
    whole = t.substr(0, at);
    // Only the first character after the separator counts: "10,75" gives "10" and "7", read as 107
    // tenths, and (107 + 2) / 5 = 21 half points.
    decimal = t.substr(at + sep.size(), 1);
    if (decimal.empty()) decimal = "0";
  }
  if (whole.empty() || std::all_of(whole.begin(), whole.end(), isBlank)) whole += "0";
  // The tenths are read as one number, so blanks may lead but not split it.
  std::int64_t tenths = 0;
  bool overflow = false;
  // Both outer checks guard the joined text: without them "10. " would read as 10 tenths, and
  // "+.5" as 5 tenths.
  if (!isDigit(decimal[0]) || !readInteger(whole + decimal, tenths, overflow) ||
      (!whole.empty() && !isDigit(whole.back())))
    return {TNumberCheck::Invalid, 0};
  if (overflow) return {TNumberCheck::OutOfRange, 0};
  // Tenths of a point to half points, to the nearest.
  const std::int64_t half = tenths >= 0 ? (tenths + 2) / 5 : -((-tenths + 2) / 5);
  if (half < MinToolbarHalfPoints || half > MaxToolbarHalfPoints) return {TNumberCheck::OutOfRange, 0};
  return {TNumberCheck::Ok, static_cast<std::int32_t>(half)};
}

TMenuColumns ComputeMenuColumns(std::int32_t Count, std::int32_t Space, std::int32_t Margin,
                                std::int32_t ItemHeight) {
  TMenuColumns c;
  const std::int32_t fit = ItemHeight > 0 ? (Space - Margin) / ItemHeight : 1;
  c.Rows = std::max(1, std::min(12, fit));
  if (Count <= 0) return c;
  c.Columns = (Count + c.Rows - 1) / c.Rows;
  // The second division evens out the columns: 25 items with room for 10 rows need 3 columns,
  // which then take 9 rows each and start at 9 and 18.
  c.Rows = (Count + c.Columns - 1) / c.Columns;
  for (std::int32_t i = c.Rows; i < Count; i += c.Rows) c.FirstOfColumn.push_back(i);
  return c;
}

std::vector<TLayoutPairItem> LayoutPairItems(const std::vector<std::string>& Names, std::int32_t Active) {
  std::vector<TLayoutPairItem> items;
  const auto count = static_cast<std::int32_t>(Names.size());
  if (count < 2) return items;
  // The first layout wraps round to the last one.
  const std::int32_t before = Active > 0 ? Active - 1 : count - 1;
  std::int32_t inColumn = 0;
  for (std::int32_t j = 0; j < count; ++j) {
    bool separator = count > 2 && !items.empty();
    for (std::int32_t k = 0; k < count; ++k) {
      if (k == j) continue;
      TLayoutPairItem item;
      item.Caption = Names[static_cast<std::size_t>(j)] + " >>> " + Names[static_cast<std::size_t>(k)];
      // Source 2 and target 1 give 513; the two can be told apart as long as the target stays
      // below 256.
      item.Tag = k + 256 * j;
      item.Source = j;
      item.Target = k;
      item.SeparatorBefore = separator;
      separator = false;
      item.Default = j == Active && k == before;
      // Target 0 opens every source's group but the first, so a column breaks only between groups.
      // A separator counts as a row: six layouts reach 29 rows after five groups, and the sixth
      // starts a new column.
      if (k == 0 && inColumn > 25) {
        item.StartsColumn = true;
        inColumn = 0;
      }
      inColumn += item.SeparatorBefore ? 2 : 1;
      items.push_back(std::move(item));
    }
  }
  return items;
}

std::vector<TQuickTableFile> ListQuickTableFiles(const std::string& Folder) {
  std::vector<TQuickTableFile> files;
  std::error_code ec;
  if (Folder.empty() || !std::filesystem::is_directory(Folder, ec)) return files;
  // A failed step ends the walk and keeps the files found so far. Errors from the size or time
  // queries do not end it, because increment sets the code anew before it is tested.
  for (std::filesystem::recursive_directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".rtf" && ext != ".doc" && ext != ".docx") continue;
    TQuickTableFile f;
    f.Path = it->path().string();
    f.Size = it->file_size(ec);
    f.Modified = static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(it->last_write_time(ec).time_since_epoch()).count());
    files.push_back(std::move(f));
  }
  // Directory order is unspecified; sorting lets two listings of the same files compare equal.
  std::sort(files.begin(), files.end(), [](const auto& A, const auto& B) { return A.Path < B.Path; });
  return files;
}
