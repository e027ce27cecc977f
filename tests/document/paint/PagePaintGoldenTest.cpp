// Painted pages compared with reviewed golden images (see Golden.h; remake
// them with QUILLORA_UPDATE_GOLDEN=1 and look at them before committing).
#include "tests/document/paint/Golden.h"
#include "tests/document/paint/PagePaintFixture.h"

namespace {

using PagePaintGolden = PagePaintFixture;

TEST_F(PagePaintGolden, FormattedText) {
  Make(5760, 4320);
  const std::int32_t title = Par({Rec(cfBold, 1), Rec(cfSize, 32), "A formatted page"}, {0, 0, 0, 0, 0, 120});
  Doc().GetPar(title)->ParFormat.Alignment = 1;
  Par({"Plain text, ", Rec(cfBold, 1), "bold", Rec(cfBold, 0), ", ", Rec(cfItalic, 1), "italic", Rec(cfItalic, 0),
       ", ", Rec(cfUnderline, 1), "underlined", Rec(cfUnderline, 0), " and ", Rec(cfColor, 0x0000C0), "red",
       Rec(cfColor, AutoColor), " words, with a ", Rec(cfHighlight, 0x00FFFF), "highlight", Rec(cfHighlight, AutoColor),
       " and ", Rec(cfFont, Sans), "a sans-serif run", Rec(cfFont, Serif), " that wraps onto the next line."},
      {0, 0, 0, 0, 0, 120});
  const std::int32_t right = Par({"Aligned to the right."});
  Doc().GetPar(right)->ParFormat.Alignment = 2;
  const std::int32_t justified = Par({"Justified text spreads its words over the whole width of the line, "
                                      "except on the last line of the paragraph."});
  Doc().GetPar(justified)->ParFormat.Alignment = 3;
  D->PaginateAll();
  Render();
  ExpectMatchesGolden(Surface, "page-formatted-text.png");
}

TEST_F(PagePaintGolden, TableWithBordersAndShading) {
  Make(5760, 4320);
  Par({"A table:"});
  D->AddRow(3, 1440, true);
  SetAllBorders(LastRow(), 10, 1, AutoColor);
  for (std::int32_t c = 0; c < 3; ++c) TableCellValue(LastRow(), c, tcBackground) = 0xE0E0E0;
  for (int r = 0; r < 2; ++r) {
    D->AddRow(3, 1440);
    SetAllBorders(LastRow(), 10, 1, AutoColor);
  }
  // A thick red bottom border under the middle cell of the last row, a blue shaded cell.
  SetBorder(LastRow(), 1, 3, 45, 1, 0x0000FF);
  TableCellValue(LastRow(), 2, tcBackground) = 0xFFE0C0;
  Par({"After the table."});
  D->PaginateAll();
  Render();
  ExpectMatchesGolden(Surface, "page-table.png");
}

TEST_F(PagePaintGolden, HeaderAndFooter) {
  Make(5760, 4320);
  Par({"Body text between the header and the footer of the page."});
  HeaderFooter(*D->Section(0), hfOddHeader, {Rec(cfItalic, 1), "The running header"});
  HeaderFooter(*D->Section(0), hfOddFooter, {"Footer text"});
  D->PaginateAll();
  Render();
  ExpectMatchesGolden(Surface, "page-header-footer.png");
}

TEST_F(PagePaintGolden, EditedHeaderWithLabelsAndMarginGuides) {
  Make(5760, 4320);
  Par({"Body text, dimmed while the header is edited."});
  TField* header = HeaderFooter(*D->Section(0), hfOddHeader, {"The edited header"});
  HeaderFooter(*D->Section(0), hfOddFooter, {"Footer text"});
  D->PaginateAll();
  Options.View.Flags |= 0x0020;
  Doc().EditedHeaderFooter = header;
  Doc().EditedPage = 0;
  ReformatHeaderFooter(*Doc().Pages->Get<TPage>(0), header);
  Render();
  ClearEditedHeaderFooter(*Doc().Pages->Get<TPage>(0));
  Doc().EditedHeaderFooter = nullptr;
  ExpectMatchesGolden(Surface, "page-header-editing.png");
}

TEST_F(PagePaintGolden, ColumnsWithARule) {
  Make(5760, 4320);
  TSection& s = *D->Section(0);
  s.SectFormat.ColumnCount = 2;
  s.SectFormat.LineBetween = 1;
  for (int i = 0; i < 6; ++i)
    Par({"Column text that flows from the first column into the second one, paragraph ", std::to_string(i + 1).c_str(),
         "."});
  D->PaginateAll();
  Render();
  ExpectMatchesGolden(Surface, "page-columns.png");
}

TEST_F(PagePaintGolden, FootnotesWithTheSeparator) {
  Make(5760, 4320);
  D->AddWithFootnote("wwww xxxx", 1);
  D->AddLines(2);
  D->AddWithFootnote("yyyy", 2);
  D->PaginateAll();
  Render();
  ExpectMatchesGolden(Surface, "page-footnotes.png");
}

}  // namespace
