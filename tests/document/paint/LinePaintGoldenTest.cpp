// Painted lines compared with reviewed golden images (see Golden.h).
#include <string>

#include "document/model/Tabs.h"
#include "tests/document/paint/Golden.h"
#include "tests/document/paint/LinePaintFixture.h"

namespace {

// Each test paints several lines onto one surface and compares the whole picture once at the end.
// The lines share paragraph 0, whose content the next SetPar clears, so a line must be painted
// before the next one is set.
class LinePaintGolden : public LinePaintFixture {
 protected:
  void ExpectGolden(const std::string& Name) { ExpectMatchesGolden(Surface, Name); }
};

TEST_F(LinePaintGolden, FormattedText) {
  Resize(520, 150);
  // A record applies to the text after it until another record with the same code, so each
  // attribute is switched off again before the next sample. Sizes are in half-points: 32 is 16 pt,
  // and 24 returns to 12 pt.
  SetPar({"Plain ", Rec(cfBold, 1), "bold ", Rec(cfBold, 0), Rec(cfItalic, 1), "italic ", Rec(cfItalic, 0),
          Rec(cfFont, Sans), Rec(cfColor, 0x0000C0), "red sans ", Rec(cfColor, AutoColor), Rec(cfHighlight, 0x00FFFF),
          "highlighted", Rec(cfHighlight, AutoColor), " ", Rec(cfSize, 32), "Large", Rec(cfSize, 24), " x",
          Rec(cfScript, 1), "2", Rec(cfScript, 0), " H", Rec(cfScript, 2), "2", Rec(cfScript, 0), "O"},
         500, 0);
  Paint(Line(0, 0), 8, 4);
  SetPar({Rec(cfSmallCaps, 1), "Small Caps ", Rec(cfSmallCaps, 0), Rec(cfAllCaps, 1), "caps ",
          Rec(cfAllCaps, 0), Rec(cfStrike, 1), "struck", Rec(cfStrike, 0), " ", Rec(cfDoubleStrike, 1), "twice",
          Rec(cfDoubleStrike, 0), " ", Rec(cfSize, 28), Rec(cfShadow, 1), "Shadow ", Rec(cfShadow, 0),
          Rec(cfOutline, 1), "Outline ", Rec(cfOutline, 0), Rec(cfEmboss, 1), "Emboss ", Rec(cfEmboss, 0),
          Rec(cfEngrave, 1), "Engrave"},
         500, 0);
  Paint(Line(0, 0), 8, 40);
  // 144 ppi is 96 x 150 / 100. The context is prepared again after the change and before the
  // layout. SetPar's width is unzoomed: 340 becomes 510 pixels, so a line painted at x 8 ends by
  // 518, inside the 520-pixel surface.
  Doc.Zoom = Doc.Zoom2 = 150;
  Doc.ZoomedPpiX = Doc.ZoomedPpiY = 144;
  PrepareLayoutContext(Context, Doc);
  SetPar({"Zoomed to 150 % with ", Rec(cfUnderline, 1), "underline", Rec(cfUnderline, 0), " and ",
          Rec(cfHighlight, 0x00FF00), "highlight"},
         340, 0);
  Paint(Line(0, 0), 8, 90);
  ExpectGolden("formatted-text.png");
}

TEST_F(LinePaintGolden, UnderlineKinds) {
  Resize(520, 130);
  const std::int32_t kinds[] = {1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 23, 25, 26, 27, 39, 43, 55};
  std::int32_t y = 4;
  for (int row = 0; row < 3; ++row) {
    // Built by hand because SetPar takes a fixed list of pieces, but in the same order: content,
    // paragraph mark, character text, then layout.
    TPar* par = Doc.GetPar(0);
    par->Content.Clear();
    AppendContentRecord(par->Content, cfFont, Serif);
    AppendContentRecord(par->Content, cfUnderlineColor, 0x800000);
    // Six kinds a row; the second bound stops the last row after five, at indexes 12 to 16.
    for (int k = row * 6; k < row * 6 + 6 && k < 17; ++k) {
      AppendContentRecord(par->Content, cfUnderline, kinds[k]);
      par->Content.AppendString("kind " + std::to_string(kinds[k]));
      // Ends the underline before the space, so neighbouring kinds do not run together.
      AppendContentRecord(par->Content, cfUnderline, 0);
      par->Content.AppendString(" ");
    }
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
    LayoutDocPar(Context, Doc, *par, 510 * 8);
    Paint(par->GetLine(0), 6, y);
    y += 40;
  }
  ExpectGolden("underline-kinds.png");
}

TEST_F(LinePaintGolden, SpecialSymbols) {
  Resize(520, 110);
  ShowSymbols();
  TTabManager* tabs = GetTabManager();
  TTabTable table;
  // Positions are in twips: 2880 is 2 inches, or 192 pixels at 96 dpi.
  table.Stops.AddInt(MakeTabStop(2880, taRight, 1));
  table.Stops.AddInt(MakeTabStop(4320, taLeft, 3));
  table.Stops.AddInt(MakeTabStop(5040, taBar, 0));
  // Set before SetPar, which lays the paragraph out with these stops and replaces only its
  // content.
  Doc.GetPar(0)->EditParFormat().TabTable = tabs->FindOrAddTable(table);
  SetPar({"Dots", Special(scTab), "right", Special(scTab), "line", " two", Special(scNonBreakingSpace), "words",
          Special(scOptionalHyphen), "hy", Special(scEmDash), "x", Special(scLineBreak)},
         500, 0);
  Paint(Line(0, 0), 8, 4);
  // The format outlives SetPar, so the stops are removed here to keep the bar tab out of the next
  // two lines.
  Doc.GetPar(0)->EditParFormat().TabTable = -1;
  SetPar({"Text before a break", Special(scPageBreak)}, 500, 0);
  Paint(Line(0, 0), 8, 36);
  SetPar({"Column", Special(scColumnBreak)}, 240, 0);
  Paint(Line(0, 0), 8, 70);
  ExpectGolden("symbol-marks.png");
}

// Bullets and symbols of Wingdings, which the test fonts do not have, are
// drawn as the characters they stand for; Symbol has an installed twin.
TEST_F(LinePaintGolden, SymbolFontBullets) {
  Resize(420, 40);
  const std::int32_t wingdings = GetFontManager()->FindOrAddFont("Wingdings", SYMBOL_CHARSET, false);
  const std::int32_t symbol = GetFontManager()->FindOrAddFont("Symbol", SYMBOL_CHARSET, false);
  // The space after each code also ends its hex escape, which would otherwise take in following
  // hex digits.
  SetPar({Rec(cfFont, wingdings), "\xA7 \x6C \x6E \x76 \xFC \xD8 \xF0 ", Rec(cfFont, symbol), "\xB7 \xA8 ",
          Rec(cfFont, Serif), "bullets"},
         400, 0);
  Paint(Line(0, 0), 8, 4);
  ExpectGolden("symbol-font-bullets.png");
}

}  // namespace
