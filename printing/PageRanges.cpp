// Reading the page-range text of the print dialog and expanding the ranges.
#include "printing/PageRanges.h"

#include <algorithm>

namespace {

// A whole number of digits that fits a 32-bit integer; anything else is 0.
std::int32_t readNumber(const std::string& Text) {
  // Ten digits are enough for the largest 32-bit value and cannot overflow the 64-bit sum.
  // "9999999999" passes here and becomes 0 at the final range check.
  if (Text.empty() || Text.size() > 10) return 0;
  std::int64_t v = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(v);
}

}  // namespace

bool ParsePageRangeText(const std::string& Text, std::int32_t PageCount, std::vector<TPageRange>& Ranges) {
  std::string text = Text.substr(0, 1023);
  // Spaces go before the items are split, so "1 2" reads as page 12.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  if (text.empty()) return true;
  std::size_t start = 0;
  while (true) {
    // Each turn reads the item up to the next separator. A closing comma, as in "1,", leaves an
    // empty last item, which reads as 0 and fails the check below.
    const std::size_t end = text.find_first_of(",;", start);
    const std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t dash = item.find('-');
    std::int32_t first = 0, last = 0;
    if (dash == std::string::npos) {
      first = last = readNumber(item);
    } else {
      first = readNumber(item.substr(0, dash));
      // The item is cut at its first dash only. In "1-2-3" the second part is "2-3", which is no
      // number and makes the item invalid.
      last = readNumber(item.substr(dash + 1));
    }
    if (first < 1 || first > last || last > PageCount) return false;
    // "7-14" is stored as {6, 13}. Ranges is only appended to, so pairs read before an invalid
    // item remain in it when the answer is false.
    Ranges.push_back({first - 1, last - 1});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

std::vector<std::int32_t> ExpandPageList(const std::vector<TPageRange>& Ranges, std::uint8_t PageFilter, bool Reverse) {
  std::vector<std::int32_t> pages;
  for (const TPageRange& r : Ranges)
    for (std::int32_t i = r.First; i <= r.Last; ++i)
      if (PageFilter == pfAllPages || (PageFilter == pfOddPages && i % 2 == 0) ||
          (PageFilter == pfEvenPages && i % 2 == 1))
        pages.push_back(i);
  // The filter has been applied by now, so reversing changes the order and not the choice: pages
  // 1, 3, 5 become 5, 3, 1.
  if (Reverse) std::reverse(pages.begin(), pages.end());
  return pages;
}
