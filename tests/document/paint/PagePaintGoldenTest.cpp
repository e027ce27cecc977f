// Painted pages compared with reviewed golden images (see Golden.h; remake
// them with QUILLORA_UPDATE_GOLDEN=1 and look at them before committing).
#include "core/graphics/Picture.h"
#include "core/pictures/Raster.h"
#include "document/model/DocObjects.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "tests/document/paint/Golden.h"
#include "tests/document/paint/PagePaintFixture.h"

namespace {

// A 64 x 48 PNG: four coloured quadrants crossed by a black diagonal.
std::string QuadrantsPng() {
  // Each pixel takes three bytes of the 24-bit raster, stored blue first, so the colour is worked
  // out as 0xRRGGBB and then taken apart: 0xDC2828 is written as 28, 28, DC.
  TRaster r;
  r.Reset(64, 48, 24, 1 << 20);
  for (std::int32_t y = 0; y < 48; ++y)
    for (std::int32_t x = 0; x < 64; ++x) {
      std::uint8_t* p = r.Row(y) + x * 3;  // blue, green, red
      std::uint32_t rgb = y < 24 ? (x < 32 ? 0xDC2828 : 0x28A028) : (x < 32 ? 0x2846DC : 0xF0C81E);
      // The diagonal is three pixels wide and runs at 45 degrees, so it leaves the picture at the
      // bottom near x = 47. It crosses three quadrants and misses the top right one, where x - y
      // is at least 9.
      if (std::abs(x - y) <= 1) rgb = 0;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = rgb >> 16;
    }
  return WritePng(r);
}

// An enhanced metafile of 2 x 1 inches recorded on the screen: a framed light
// blue rectangle holding a red disc and a green triangle.
std::string ShapesMetafile() {
  // The frame is given in hundredths of a millimetre, the unit CreateEnhMetaFileW expects: 5080 is
  // 50.8 mm or 2 inches, 2540 is 1 inch.
  const RECT frame{0, 0, 5080, 2540};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  // The drawing size is taken from the device's own resolution so that it fills the frame: at 96
  // pixels per inch w is 192 and h is 96.
  const std::int32_t w = GetDeviceCaps(dc, LOGPIXELSX) * 2, h = GetDeviceCaps(dc, LOGPIXELSY);
  HPEN pen = CreatePen(PS_SOLID, 3, 0);
  // These are COLORREF values with red in the low byte, the reverse of the raster's notation
  // above: 0xFFE0C0 is light blue and 0x2020E0 is red.
  HBRUSH back = CreateSolidBrush(0xFFE0C0), red = CreateSolidBrush(0x2020E0), green = CreateSolidBrush(0x30C030);
  SelectObject(dc, pen);
  SelectObject(dc, back);
  Rectangle(dc, 2, 2, w - 2, h - 2);
  SelectObject(dc, red);
  Ellipse(dc, w / 10, h / 6, w / 2 - w / 20, h - h / 6);
  SelectObject(dc, green);
  const POINT triangle[] = {{w / 2 + w / 20, h - h / 6}, {w - w / 10, h - h / 6}, {w * 3 / 4, h / 6}};
  Polygon(dc, triangle, 3);
  // Closing the metafile ends its device context, which must come before the pen and brushes are
  // deleted, because one of each is still selected into it.
  HENHMETAFILE m = CloseEnhMetaFile(dc);
  DeleteObject(pen);
  DeleteObject(back);
  DeleteObject(red);
  DeleteObject(green);
  // The first call has no buffer and returns the size, the second fills the string. The string
  // then holds its own copy of the bytes and the metafile handle can be deleted.
  std::string bytes(GetEnhMetaFileBits(m, 0, nullptr), '\0');
  GetEnhMetaFileBits(m, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
  DeleteEnhMetaFile(m);
  return bytes;
}

using PagePaintGolden = PagePaintFixture;

TEST_F(PagePaintGolden, FormattedText) {
  Make(5760, 4320);
  const std::int32_t title = Par({Rec(cfBold, 1), Rec(cfSize, 32), "A formatted page"}, {0, 0, 0, 0, 0, 120});
  // The alignment is set on the stored paragraph before PaginateAll, so the first layout already
  // uses it.
  Doc().GetPar(title)->EditParFormat().Alignment = 1;
  // A formatting record stays in force until the next one of its kind, so each run is closed by a
  // record that restores the earlier value, such as AutoColor or Serif.
  Par({"Plain text, ", Rec(cfBold, 1), "bold", Rec(cfBold, 0), ", ", Rec(cfItalic, 1), "italic", Rec(cfItalic, 0),
       ", ", Rec(cfUnderline, 1), "underlined", Rec(cfUnderline, 0), " and ", Rec(cfColor, 0x0000C0), "red",
       Rec(cfColor, AutoColor), " words, with a ", Rec(cfHighlight, 0x00FFFF), "highlight", Rec(cfHighlight, AutoColor),
       " and ", Rec(cfFont, Sans), "a sans-serif run", Rec(cfFont, Serif), " that wraps onto the next line."},
      {0, 0, 0, 0, 0, 120});
  const std::int32_t right = Par({"Aligned to the right."});
  Doc().GetPar(right)->EditParFormat().Alignment = 2;
  const std::int32_t justified = Par({"Justified text spreads its words over the whole width of the line, "
                                      "except on the last line of the paragraph."});
  Doc().GetPar(justified)->EditParFormat().Alignment = 3;
  D->PaginateAll();
  Render();
  ExpectMatchesGolden(Surface, "page-formatted-text.png");
}

TEST_F(PagePaintGolden, TableWithBordersAndShading) {
  Make(5760, 4320);
  Par({"A table:"});
  D->AddRow(3, 1440, true);
  // LastRow looks up the newest row at each call, so a row has to be formatted before the next
  // AddRow.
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
  // The edited header and its page are set before ReformatHeaderFooter and stay set through
  // Render, because the picture shows the editing state.
  Doc().EditedHeaderFooter = header;
  Doc().EditedPage = 0;
  ReformatHeaderFooter(*Doc().Pages->Get<TPage>(0), header);
  Render();
  // The surface already holds the finished picture, so the editing state can be undone before the
  // comparison.
  ClearEditedHeaderFooter(*Doc().Pages->Get<TPage>(0));
  Doc().EditedHeaderFooter = nullptr;
  ExpectMatchesGolden(Surface, "page-header-editing.png");
}

TEST_F(PagePaintGolden, ColumnsWithARule) {
  Make(5760, 4320);
  TSection& s = *D->Section(0);
  s.SectFormat.ColumnCount = 2;
  s.SectFormat.LineBetween = 1;
  // The string made by to_string lives until the whole Par call ends, so the pointer in the piece
  // stays valid while the paragraph is built.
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

// Pictures in the text are drawn by the document's object painter at their
// size in the line: a PNG picture and an enhanced metafile.
TEST_F(PagePaintGolden, PicturesInTheText) {
  // The formats are registered when no class answers for "png" yet, so another test in the same
  // process may have registered them first.
  if (!FileFormats().ClassForExtension("png")) RegisterCodecPictureFormats();
  Make(5760, 5040);
  // Builds a picture object around the encoded bytes and returns the id AttachObject gives it,
  // which the ccPicture record in the text then refers to.
  auto picture = [&](std::uint8_t Kind, const std::string& Data, std::int32_t Width, std::int32_t Height) {
    auto* o = new TDocPicture(&Doc());
    o->Image->ImageKind = Kind;
    o->Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(Data.data()), Data.size());
    o->Params->Width = Width;
    o->Params->Height = Height;
    o->Params->ScaleX = o->Params->ScaleY = 100;
    return AttachObject(Doc(), o);
  };
  // Both sizes keep the proportions of their source: 1440 x 1080 is 4:3 like the 64 x 48 raster,
  // 2160 x 1080 is 2:1 like the metafile's frame.
  const std::int32_t png = picture(ikPng, QuadrantsPng(), 1440, 1080);
  const std::int32_t emf = picture(ikMetafile, ShapesMetafile(), 2160, 1080);
  ASSERT_GT(png, 0);
  ASSERT_GT(emf, 0);
  Par({"A PNG picture ", Rec(ccPicture, png), " stands on the line."});
  Par({"A metafile: ", Rec(ccPicture, emf)});
  Par({"The last line."});
  D->PaginateAll();
  Render();
  ExpectMatchesGolden(Surface, "page-pictures.png");
}

}  // namespace
