#pragma once
// Page ranges of a print job: the text typed in the print dialog's page box
// read into pairs of 0-based page indexes, and the pairs expanded into the
// list of pages to print (odd or even pages only, reversed on request).
#include <cstdint>
#include <string>
#include <vector>

struct TPageRange {
  std::int32_t First = 0;  // 0-based, inclusive
  std::int32_t Last = 0;
};

// The page filter of the dialog's "Pr&int:" list.
constexpr std::uint8_t pfAllPages = 0, pfOddPages = 1, pfEvenPages = 2;

// Reads Text ("1,3,7-14"; commas and semicolons separate items, spaces are
// ignored, at most 1023 characters are read) against a document of
// PageCount pages. Each item is one page or "first-last" (1-based); a number
// that cannot be read counts as 0, and an item is valid when
// 1 <= first <= last <= PageCount. Valid items are appended as 0-based pairs;
// the first invalid item answers false. An empty text answers true with an
// empty list (all pages).
bool ParsePageRangeText(const std::string& Text, std::int32_t PageCount, std::vector<TPageRange>& Ranges);

// Every page of every pair, in order (overlaps repeat pages), keeping those
// the filter keeps (odd pages are the even indexes); Reverse turns the list round.
std::vector<std::int32_t> ExpandPageList(const std::vector<TPageRange>& Ranges, std::uint8_t PageFilter, bool Reverse);
