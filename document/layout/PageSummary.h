#pragma once
// A short account of a document's pages for tools, tests and benchmarks:
// the page count and, for each page, its section, the number of body lines
// (main text and notes), the first words of its first body line, and the
// text its header and footer show on it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

struct TPageSummary {
  std::int32_t Section = 0;  // 1-based number of the page's section
  std::int32_t Lines = 0;
  std::string FirstWords;    // UTF-8, at most five words
  std::string Header;        // UTF-8, the header's paragraphs joined by " / "; empty without one
  std::string Footer;
};

// Paginates the whole document and summarises its pages.
std::vector<TPageSummary> SummarizePages(TDoc& Doc);
// The same, handing each page's summary (and its index) to Each in turn
// instead of keeping them all: for a long document's account printed as it goes.
void SummarizePages(TDoc& Doc, const std::function<void(std::int32_t, const TPageSummary&)>& Each);
// "pages N" and a line per page: "page 1: section 1, 45 lines, "first
// words"", followed by ", header "..."" and ", footer "..."" when the page has them.
std::string FormatPageSummaries(const std::vector<TPageSummary>& Pages);
// The line of the page at Index (0-based), ending in a line break.
std::string FormatPageSummary(std::int32_t Index, const TPageSummary& Page);
