// Line layout with the project's Liberation fonts against recorded results:
// catches changes in the measuring path (shared fonts, advances, kerning,
// metrics) that the fixed-advance tests cannot see.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "document/layout/LayoutFonts.h"
#include "document/layout/Line.h"
#include "document/model/Par.h"
#include "document/model/Tabs.h"

namespace {

// The measured result of one layout, with one entry per line in each vector: characters including
// the paragraph mark, the right edge in layout units, and the height in layout pixels.
struct Laid {
  std::vector<std::int32_t> Counts, Ends, Heights;
};

// Copies the numbers out of the lines, so a result stays usable after its paragraph is laid out
// again or freed.
Laid layOut(TLayoutContext& Context, TPar& Par, std::int32_t Width) {
  LayoutParLines(Context, Par, Width);
  Laid r;
  for (std::int32_t i = 0; i < Par.GetLineCount(); ++i) {
    const TLine* l = Par.GetLine(i);
    r.Counts.push_back(l->CharCount());
    // There is one more position than characters, so the entry at CharCount is the end of the last
    // one.
    r.Ends.push_back(l->Positions()[static_cast<size_t>(l->CharCount())]);
    r.Heights.push_back(l->Height);
  }
  return r;
}

class LiberationLayout : public ::testing::Test {
 protected:
  TFontLayoutMeasurer Measurer;
  TLayoutContext Context;
  TTabTable Tabs;
  std::int32_t Serif = 0, Sans = 0;

  // Paragraphs name a font by the number the manager returns, so the faces are looked up before a
  // test builds its text.
  void SetUp() override {
    Context.Measurer = &Measurer;
    Context.WorkingTabs = &Tabs;
    Serif = GetFontManager()->FindOrAddFont("Liberation Serif", 0, false);
    Sans = GetFontManager()->FindOrAddFont("Liberation Sans", 0, false);
  }
  // Builds 87 characters: 45 regular, 18 bold, 23 at 18 pt (sizes are in half points) and the
  // paragraph mark. Format records take no character, so the line counts of any layout of this
  // text add up to 87. A kerning of 0 writes no record.
  std::unique_ptr<TPar> makePar(std::int32_t Font, std::int32_t Kerning = 0) {
    auto par = std::make_unique<TPar>();
    AppendContentRecord(par->Content, cfFont, Font);
    if (Kerning) AppendContentRecord(par->Content, cfKerning, Kerning);
    par->Content.AppendString("The quick brown fox jumps over the lazy dog. ");
    AppendContentRecord(par->Content, cfBold, 1);
    par->Content.AppendString("AVAWAY Typography ");
    AppendContentRecord(par->Content, cfBold, 0);
    AppendContentRecord(par->Content, cfSize, 36);
    par->Content.AppendString("large words wrap sooner");
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    // The content was appended to directly, so the character text must be rebuilt from it before
    // layout.
    par->RebuildCharText();
    return par;
  }
};

TEST_F(LiberationLayout, SerifAtThreeInches) {
  auto par = makePar(Serif);
  // Three inches are 288 pixels of 8 layout units, a width of 2304. The lines break after "lazy "
  // and "large "; the 18 pt "large" is what raises the second line from 19 to 28.
  const Laid r = layOut(Context, *par, 8 * 288);
  EXPECT_EQ(r.Counts, (std::vector<std::int32_t>{40, 29, 18}));
  EXPECT_EQ(r.Ends, (std::vector<std::int32_t>{2151, 2014, 1549}));
  EXPECT_EQ(r.Heights, (std::vector<std::int32_t>{19, 28, 28}));
}

TEST_F(LiberationLayout, SansWithKerningAtTwoInches) {
  auto plain = makePar(Sans);
  // The kerning value is the smallest size kerned, in half points: 8 pt, which both text sizes
  // here exceed.
  auto kerned = makePar(Sans, 16);
  const Laid a = layOut(Context, *plain, 8 * 192);
  const Laid b = layOut(Context, *kerned, 8 * 192);
  EXPECT_EQ(a.Counts, (std::vector<std::int32_t>{26, 19, 18, 17, 7}));
  EXPECT_EQ(a.Ends, (std::vector<std::int32_t>{1558, 1047, 1370, 1517, 691}));
  // Only the bold "AVAWAY" line is kerned.
  EXPECT_EQ(b.Ends, (std::vector<std::int32_t>{1558, 1047, 1312, 1517, 691}));
}

// Windows faces lay out with the metrics of their twins, whatever face the
// document names; Calibri's line ends are Carlito's, not the wider
// Liberation Sans of the sans-serif fallback.
TEST_F(LiberationLayout, WindowsFacesLayOutAsTheirTwins) {
  struct Case {
    const char* Windows;
    const char* Twin;
  } cases[] = {{"Calibri", "Carlito"}, {"Cambria", "Caladea"}, {"Arial", "Liberation Sans"},
               {"Times New Roman", "Liberation Serif"}};
  for (const auto& c : cases) {
    auto named = makePar(GetFontManager()->FindOrAddFont(c.Windows, 0, false));
    auto twin = makePar(GetFontManager()->FindOrAddFont(c.Twin, 0, false));
    const Laid a = layOut(Context, *named, 8 * 192), b = layOut(Context, *twin, 8 * 192);
    EXPECT_EQ(a.Counts, b.Counts) << c.Windows;
    EXPECT_EQ(a.Ends, b.Ends) << c.Windows;
    EXPECT_EQ(a.Heights, b.Heights) << c.Windows;
  }
  // The comparison above would also hold if both names fell back to one face, so recorded numbers
  // and a difference from Liberation Sans rule that out.
  auto calibri = makePar(GetFontManager()->FindOrAddFont("Calibri", 0, false));
  const Laid r = layOut(Context, *calibri, 8 * 192);
  EXPECT_EQ(r.Counts, (std::vector<std::int32_t>{26, 26, 17, 18}));
  EXPECT_EQ(r.Ends, (std::vector<std::int32_t>{1431, 1473, 1092, 1618}));
  EXPECT_EQ(r.Heights, (std::vector<std::int32_t>{19, 19, 30, 30}));
  const Laid sans = layOut(Context, *makePar(Sans), 8 * 192);
  EXPECT_NE(r.Counts, sans.Counts);
}

TEST_F(LiberationLayout, ScreenWidthsAtTwoZooms) {
  auto par = makePar(Serif);
  LayoutParLines(Context, *par, 8 * 288);
  TLine* l = par->GetLine(0);
  std::vector<std::int32_t> sums;
  // Layout is done once and only the zoom changes. Coming back to 100 shows that widths measured
  // at 150 are not kept for another zoom.
  for (std::int32_t zoom : {100, 150, 100}) {
    Context.Zoom.Vertical = Context.Zoom.Horizontal = zoom;
    l->MeasureForScreen(Context);
    std::int32_t s = 0;
    for (std::int32_t w : l->ScreenWidths()) s += w;
    sums.push_back(s);
  }
  // The sums follow the line's end of 2151 layout units: 2151 / 8 gives 269 pixels, and one and a
  // half times that gives 403.
  EXPECT_EQ(sums, (std::vector<std::int32_t>{269, 403, 269}));
  // The last pass ran at 100, so these are the widths of "The quick br" at that zoom.
  const std::vector<std::int32_t> start(l->ScreenWidths().begin(), l->ScreenWidths().begin() + 12);
  EXPECT_EQ(start, (std::vector<std::int32_t>{9, 9, 7, 4, 8, 8, 4, 7, 8, 4, 8, 5}));
}

// U+1F600 in DejaVu Sans, stored as its two 16-bit halves between "a" and "b":
// the face's advance of the whole character, not two advances of whatever a
// lone half measures.
TEST_F(LiberationLayout, CharacterOutside16BitsTakesItsOwnAdvance) {
  const std::int32_t font = GetFontManager()->FindOrAddFont("DejaVu Sans", 0, false);
  auto par = std::make_unique<TPar>();
  AppendContentRecord(par->Content, cfFont, font);
  par->Content.AppendString("a");
  // The high half must come first: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600.
  AppendContentRecord(par->Content, ccWideChar, 0xD83D);
  AppendContentRecord(par->Content, ccWideChar, 0xDE00);
  par->Content.AppendString("b");
  AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
  par->RebuildCharText();
  LayoutParLines(Context, *par, 8 * 288);
  const TLine* l = par->GetLine(0);
  // The two halves count as two characters, beside "a", "b" and the paragraph mark.
  ASSERT_EQ(l->CharCount(), 5);
  std::vector<std::int32_t> steps;
  for (std::int32_t i = 0; i < 4; ++i)
    steps.push_back(l->Positions()[static_cast<size_t>(i) + 1] - l->Positions()[static_cast<size_t>(i)]);
  // The high half carries the whole advance of 133 and the low half adds none, so "b" starts right
  // after the full character.
  EXPECT_EQ(steps, (std::vector<std::int32_t>{78, 133, 0, 81}));
}

}  // namespace
