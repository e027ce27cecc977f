// Painted lines compared with reviewed golden images. QUILLORA_UPDATE_GOLDEN=1
// writes the images anew (look at them before committing).
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "document/model/Tabs.h"
#include "tests/document/paint/LinePaintFixture.h"
#include "tests/support/TestSupport.h"

namespace {

class LinePaintGolden : public LinePaintFixture {
 protected:
  // Compares the surface with the golden image: at most one pixel in 200 may
  // differ by more than 24 in a channel (anti-aliased glyph edges may move
  // with another FreeType release; misplaced or missing drawings change far
  // more).
  void ExpectGolden(const std::string& Name) {
    const std::string actual = (testsupport::TempDir("golden") / Name).string();
    ASSERT_TRUE(SaveDCAsPng(Surface.DC, actual));
    const auto golden = testsupport::SourceDir() / "tests/document/paint/golden" / Name;
    if (std::getenv("QUILLORA_UPDATE_GOLDEN")) {
      std::filesystem::create_directories(golden.parent_path());
      ASSERT_TRUE(SaveDCAsPng(Surface.DC, golden.string()));
    }
    cairo_surface_t* g = cairo_image_surface_create_from_png(golden.string().c_str());
    ASSERT_EQ(cairo_surface_status(g), CAIRO_STATUS_SUCCESS) << "missing golden image " << golden;
    ASSERT_EQ(cairo_image_surface_get_width(g), Surface.Width);
    ASSERT_EQ(cairo_image_surface_get_height(g), Surface.Height);
    const unsigned char* gd = cairo_image_surface_get_data(g);
    const int gs = cairo_image_surface_get_stride(g);
    int differing = 0;
    for (int y = 0; y < Surface.Height; ++y)
      for (int x = 0; x < Surface.Width; ++x) {
        std::uint32_t a = Surface.Bits[static_cast<size_t>(y) * Surface.Width + x], b;
        std::memcpy(&b, gd + static_cast<size_t>(y) * gs + x * 4, 4);
        for (int k = 0; k < 24; k += 8)
          if (std::abs(static_cast<int>((a >> k) & 0xFF) - static_cast<int>((b >> k) & 0xFF)) > 24) {
            ++differing;
            break;
          }
      }
    cairo_surface_destroy(g);
    EXPECT_LE(differing, Surface.Width * Surface.Height / 200) << "see " << actual;
  }
};

TEST_F(LinePaintGolden, FormattedText) {
  Resize(520, 150);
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
    TPar* par = Doc.GetPar(0);
    par->Content.Clear();
    AppendContentRecord(par->Content, cfFont, Serif);
    AppendContentRecord(par->Content, cfUnderlineColor, 0x800000);
    for (int k = row * 6; k < row * 6 + 6 && k < 17; ++k) {
      AppendContentRecord(par->Content, cfUnderline, kinds[k]);
      par->Content.AppendString("kind " + std::to_string(kinds[k]));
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
  table.Stops.AddInt(MakeTabStop(2880, taRight, 1));
  table.Stops.AddInt(MakeTabStop(4320, taLeft, 3));
  table.Stops.AddInt(MakeTabStop(5040, taBar, 0));
  Doc.GetPar(0)->ParFormat.TabTable = tabs->FindOrAddTable(table);
  SetPar({"Dots", Special(scTab), "right", Special(scTab), "line", " two", Special(scNonBreakingSpace), "words",
          Special(scOptionalHyphen), "hy", Special(scEmDash), "x", Special(scLineBreak)},
         500, 0);
  Paint(Line(0, 0), 8, 4);
  Doc.GetPar(0)->ParFormat.TabTable = -1;
  SetPar({"Text before a break", Special(scPageBreak)}, 500, 0);
  Paint(Line(0, 0), 8, 36);
  SetPar({"Column", Special(scColumnBreak)}, 240, 0);
  Paint(Line(0, 0), 8, 70);
  ExpectGolden("special-symbols.png");
}

}  // namespace
