// Page fields in headers: each page shows its own number, counted from the
// section that restarts the numbering, and the results that the engine cannot
// compute itself are reported, not passed over.
#include <gtest/gtest.h>

#include <string>

#include "document/history/StructSteps.h"
#include "document/layout/PageSummary.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

// A code field of Type over characters From..To of a paragraph, its marks in the stream.
TField* addField(TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to, std::uint8_t type,
                 std::u16string instruction, std::uint8_t kind = FieldKindCode) {
  auto* f = new TField(kind);
  f->FieldType = type;
  f->Instruction = std::move(instruction);
  doc.Refs.Add(f);
  TInsDelFieldOperation step(&doc, 0, f);  // holding the marks: its Redo inserts them
  step.StartPar = step.EndPar = par;
  step.StartOffset = from;
  step.EndOffset = to;
  step.Redo();
  MakeFragment(par, from, par, to, f->Range);
  return f;
}

// A document of Lines one-line paragraphs (ten to a page) whose odd-page
// header is Text with a PAGE field over its characters PageAt..PageAt+1.
struct THeaderDoc {
  TPageDoc d;
  std::int32_t header = 0;
  TField* area = nullptr;
  THeaderDoc(std::int32_t lines, const std::string& text, std::int32_t pageAt, std::u16string instruction = u"PAGE") {
    for (std::int32_t i = 0; i < lines; ++i) d.AddLines(1);
    header = d.AddText(text, {}, StoryHeadersFooters);
    page = addField(d.doc, header, pageAt, pageAt + 1, ftPage, std::move(instruction));
    area = addField(d.doc, header, 0, d.doc.GetPar(header)->GetLength(), 0, u"", FieldKindHeaderFooter);
    d.Section(0)->HeadersFooters[hfOddHeader] = area;
  }
  TField* page = nullptr;
  std::string HeaderOf(std::int32_t pageIndex) {
    const std::vector<TPageSummary> pages = SummarizePages(d.doc);
    return pageIndex < static_cast<std::int32_t>(pages.size()) ? pages[static_cast<std::size_t>(pageIndex)].Header : "";
  }
};

}  // namespace

TEST(PageFields, EachPageShowsItsOwnNumber) {
  struct Case {
    const char* Name;
    std::string Text;
    std::int32_t PageAt;
    std::u16string Instruction;
    std::int32_t Start;  // the section's first page number, -1 continuing
    std::vector<std::pair<std::int32_t, std::string>> Headers;
  };
  const Case cases[] = {
      {"numbers across one and two digits, back and forth", "Page 1 of the text", 5, u"PAGE", -1,
       {{0, "Page 1 of the text"}, {8, "Page 9 of the text"}, {9, "Page 10 of the text"},
        {10, "Page 11 of the text"}, {1, "Page 2 of the text"}}},
      {"the field first in its paragraph, one character long", "1 is this page", 0, u"PAGE", -1,
       {{0, "1 is this page"}, {10, "11 is this page"}, {3, "4 is this page"}}},
      {"numbering restarted at 20, in roman capitals", "Page 1", 5, u"PAGE \\* ROMAN", 20,
       {{0, "Page XX"}, {4, "Page XXIV"}, {1, "Page XXI"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    THeaderDoc h(105, c.Text, c.PageAt, c.Instruction);
    h.d.Section(0)->PageNumberStart = c.Start;
    for (const auto& [page, text] : c.Headers) EXPECT_EQ(h.HeaderOf(page), text) << "page " << page + 1;
    // The field's range follows its result.
    const TTextPos& end = h.page->Range.EndPos;
    EXPECT_EQ(end.Par, h.header);
    EXPECT_GT(end.Offset, h.page->Range.StartPos.Offset);
    // The area's end stays the end of its paragraph.
    EXPECT_EQ(h.area->Range.EndPos.Offset, h.d.doc.GetPar(h.header)->GetLength());
  }
}

// A longer number takes the format of the result it replaces; the text after
// the field keeps its own.
TEST(PageFields, ALongerNumberKeepsTheResultsFormat) {
  THeaderDoc h(105, "Page 1 end", 5);
  TDoc& doc = h.d.doc;
  TPar* p = doc.GetPar(h.header);
  // The result "1" bold, as a file gives it: bold on after the start mark,
  // off again after the end mark.
  p->NormalizeContent();
  InsertContentRecord(p->Content, p->OffsetToStreamPos(6), cfBold, 0);
  InsertContentRecord(p->Content, p->OffsetToStreamPos(5), cfBold, 1);
  p->RebuildCharText();
  h.d.PaginateAll();
  EXPECT_EQ(h.HeaderOf(10), "Page 11 end");
  for (const auto& [offset, bold] : {std::pair{4, 0}, std::pair{5, 1}, std::pair{6, 1}, std::pair{7, 0}}) {
    TCharFormat f;
    doc.GetRawCharFormatAt(h.header, offset, f);
    EXPECT_EQ(f.Bold, bold) << "offset " << offset;
  }
}

TEST(PageFields, PageCountsFollowTheLaidOutPages) {
  THeaderDoc h(25, "Page 1 of 1, part 1 of 1", 5);
  addField(h.d.doc, h.header, 10, 11, ftNumPages, u"NUMPAGES");
  addField(h.d.doc, h.header, 18, 19, ftSection, u"SECTION");
  addField(h.d.doc, h.header, 23, 24, ftSectionPages, u"SECTIONPAGES");
  // The area was made before the new fields: it covers the paragraph still.
  h.d.PaginateAll();
  EXPECT_EQ(h.HeaderOf(0), "Page 1 of 3, part 1 of 3");
  EXPECT_EQ(h.HeaderOf(2), "Page 3 of 3, part 1 of 3");
}

// What the engine cannot compute without the field-update worker is
// reported: a page reference, and a page field without a result to replace.
TEST(PageFields, FieldsThatCannotBeComputedAreReported) {
  THeaderDoc h(5, "Page 1, see x", 5);
  addField(h.d.doc, h.header, 12, 13, ftPageRef, u"PAGEREF here");
  h.d.PaginateAll();
  TFieldTypeSet asked;
  asked.set(ftPage);
  asked.set(ftPageRef);
  TFieldTypeSet left = UpdateHeaderFooterFields(h.d.doc, 0, h.area->Range);
  EXPECT_TRUE(left.test(ftPageRef));
  EXPECT_FALSE(left.test(ftPage));
  EXPECT_EQ(UpdateFieldsUnrecorded(h.d.doc, h.area->Range, asked).count(), 1u);
  // An empty result: the marks stand together and nothing lies between them.
  THeaderDoc empty(5, "Page x", 5);
  empty.page->Range.EndPos.Offset = empty.page->Range.StartPos.Offset;
  left = UpdateHeaderFooterFields(empty.d.doc, 0, empty.area->Range);
  EXPECT_TRUE(left.test(ftPage));
}

// Pages dropped after the text was laid out: a page field asked for a page
// that is gone shows what the laid-out pages give, and the next layout gives
// each page its number again.
TEST(PageFields, DroppedPagesAreLaidOutAgainForTheirNumbers) {
  THeaderDoc h(25, "Page 1 of 1", 5);
  addField(h.d.doc, h.header, 10, 11, ftNumPages, u"NUMPAGES");
  h.d.PaginateAll();
  ClearPages(h.d.doc);
  EXPECT_FALSE(h.d.doc.Flag(mfLayoutComplete));
  for (const std::int32_t page : {0, 2, 7}) {
    TFieldTypeSet left = UpdateHeaderFooterFields(h.d.doc, page, h.area->Range);
    EXPECT_FALSE(left.test(ftPage)) << page;
  }
  EXPECT_EQ(h.HeaderOf(2), "Page 3 of 3");
  EXPECT_EQ(h.HeaderOf(0), "Page 1 of 3");
}
