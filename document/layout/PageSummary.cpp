/*
 * Turns each laid-out page into a short record of its section number, body line count, first body
 * words and header and footer text, and prints such records as plain text. The callback form of
 * SummarizePages does the work, and the vector form only collects what it hands out. Pagination
 * runs first, because the records are read from the placed pages and lines. The two text helpers
 * walk a paragraph's 8-bit characters and its wide text by the same index.
 */
#include "document/layout/PageSummary.h"

#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "platform/nls/CodePages.h"

namespace {

// The first words of a line's text, spaces and special characters between them.
std::string firstWords(const TLine* Line, int Words) {
  TPar* par = Line->Par;
  // No wide copy is kept: summing up the pages of a long document would
  // otherwise leave one behind on every page.
  const std::u16string wide = par->GetWideTextUncached();
  std::u16string out;
  int words = 0;
  bool inWord = false;
  // The index reads both the 8-bit and the wide text, so the shorter of the two sets the limit.
  const std::int32_t end = std::min<std::int32_t>(par->GetLength(), static_cast<std::int32_t>(wide.size()));
  for (std::int32_t i = Line->FirstChar; i < end && i < Line->FirstChar + Line->CharCount(); ++i) {
    const std::uint8_t b = par->CharText().Data[i];
    const bool letter = (b >= 32 && b != ' ') || b == ctWideChar;
    if (letter) {
      if (!inWord) {
        // The limit is tested where a new word starts, so the last word is taken whole: with Words
        // = 5 the first letter of a sixth word ends the loop, and no space trails.
        if (words == Words) break;
        if (words) out += u' ';
        ++words;
      }
      out += wide[static_cast<std::size_t>(i)];
    }
    inWord = letter;
  }
  return WideToUtf8(out);
}

// The text a header or footer shows on a page: its page fields computed for
// that page, its paragraphs joined by " / ", special characters as spaces.
std::string headerFooterText(TDoc& Doc, TField* Field, std::int32_t PageIndex) {
  if (!Field) return {};
  Doc.PushFlag(mfNoPostActionNotes);
  try {
    UpdateHeaderFooterFields(Doc, PageIndex, Field->Range);
  } catch (...) {
    // The flag is popped on the throwing path too, so that pushes and pops stay paired.
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  std::u16string out;
  const TFragment& r = Field->Range;
  for (std::int32_t p = r.StartPos.Par; p <= r.EndPos.Par && p < Doc.GetParCount(); ++p) {
    TPar* par = Doc.GetPar(p);
    const std::u16string wide = par->GetWideText();
    std::u16string text;
    const std::int32_t end = std::min<std::int32_t>(par->GetLength(), static_cast<std::int32_t>(wide.size()));
    for (std::int32_t i = 0; i < end; ++i) {
      const std::uint8_t b = par->CharText().Data[i];
      if (b == scParagraphMark) continue;
      text += b >= 32 || b == ctWideChar ? wide[static_cast<std::size_t>(i)] : u' ';
    }
    // An empty paragraph adds no separator: "A", "" and "B" give "A / B".
    if (text.empty()) continue;
    if (!out.empty()) out += u" / ";
    out += text;
  }
  return WideToUtf8(out);
}

}  // namespace

std::vector<TPageSummary> SummarizePages(TDoc& Doc) {
  std::vector<TPageSummary> out;
  SummarizePages(Doc, [&out](std::int32_t, const TPageSummary& S) { out.push_back(S); });
  return out;
}

void SummarizePages(TDoc& Doc, const std::function<void(std::int32_t, const TPageSummary&)>& Each) {
  PaginateIfNeeded(Doc);
  for (std::int32_t i = 0; i < Doc.Pages->Count; ++i) {
    // A page far from the view leaves no paragraph text behind.
    const TParTextScope textScope;
    TPage* page = Doc.Pages->Get<TPage>(i);
    TPageSummary s;
    TSection* section = page->Section ? page->Section : Doc.GetSectionOfPage(i);
    // Sections count from 1 here; 0 means that no section was found for the page.
    s.Section = section ? Doc.Sections->IndexOfItem(section) + 1 : 0;
    s.Lines = page->CountLines(StoriesBody);
    if (const TLine* first = page->FindFirstLine(StoriesBody)) s.FirstWords = firstWords(first, 5);
    s.Header = headerFooterText(Doc, page->HeaderField, i);
    s.Footer = headerFooterText(Doc, page->FooterField, i);
    // The record lives only for this round of the loop, so a callback that needs it later must
    // copy it.
    Each(i, s);
  }
}

std::string FormatPageSummary(std::int32_t Index, const TPageSummary& Page) {
  const TPageSummary& s = Page;
  std::string t = "page " + std::to_string(Index + 1) + ": section " + std::to_string(s.Section) + ", " +
                  std::to_string(s.Lines) + (s.Lines == 1 ? " line" : " lines") + ", \"" + s.FirstWords + "\"";
  if (!s.Header.empty()) t += ", header \"" + s.Header + "\"";
  if (!s.Footer.empty()) t += ", footer \"" + s.Footer + "\"";
  t += "\n";
  return t;
}

std::string FormatPageSummaries(const std::vector<TPageSummary>& Pages) {
  std::string t = "pages " + std::to_string(Pages.size()) + "\n";
  // The place in the vector becomes the page number, so the records must start at the first page
  // and leave none out.
  for (std::size_t i = 0; i < Pages.size(); ++i) t += FormatPageSummary(static_cast<std::int32_t>(i), Pages[i]);
  return t;
}
