// Line building, finishing and screen measuring with fixed advances: at 12 pt
// an em is 128 layout units; letters are 64 wide, space, hyphen and "i" 32,
// "W" 128, the paragraph mark 64; ascent 96, descent 32.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/layout/Line.h"
#include "document/layout/LayoutFonts.h"
#include "document/layout/Scaling.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Tabs.h"
#include "core/ui/MessageBox.h"
#include "tests/document/layout/FixedMeasurer.h"

namespace {

std::vector<std::int32_t> widthsOf(const TLine* L) { return {L->ScreenWidths().begin(), L->ScreenWidths().end()}; }

// Text with special characters written as records: "\t" a tab, "~" an
// optional hyphen, "|" a line break, "^" a page break, "@" U+1F600 as its two
// 16-bit halves, "<" a lone high half; the paragraph mark is appended.
std::unique_ptr<TPar> makePar(const std::string& Text, const TParFormat& Format = DefaultParFormat) {
  auto par = std::make_unique<TPar>();
  par->SetParFormat(Format);
  for (char ch : Text) {
    switch (ch) {
      case '\t': AppendContentRecord(par->Content, ccSpecialChar, scTab); break;
      case '~': AppendContentRecord(par->Content, ccSpecialChar, scOptionalHyphen); break;
      case '|': AppendContentRecord(par->Content, ccSpecialChar, scLineBreak); break;
      case '^': AppendContentRecord(par->Content, ccSpecialChar, scPageBreak); break;
      case '@':
        AppendContentRecord(par->Content, ccWideChar, 0xD83D);
        AppendContentRecord(par->Content, ccWideChar, 0xDE00);
        break;
      case '<': AppendContentRecord(par->Content, ccWideChar, 0xD83D); break;
      default: par->Content.AppendByte(static_cast<std::uint8_t>(ch)); break;
    }
  }
  AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
  par->RebuildCharText();
  return par;
}

class LineLayout : public ::testing::Test {
 protected:
  TFixedMeasurer Measurer;
  TLayoutContext Context;
  TTabTable Tabs;

  void SetUp() override {
    Context.Measurer = &Measurer;
    Context.WorkingTabs = &Tabs;
  }
  std::vector<std::int32_t> counts(TPar& Par, std::int32_t Width) {
    LayoutParLines(Context, Par, Width);
    std::vector<std::int32_t> r;
    for (std::int32_t i = 0; i < Par.GetLineCount(); ++i) r.push_back(Par.GetLine(i)->CharCount());
    return r;
  }
  static std::vector<std::int32_t> positions(const TLine* Line) {
    return std::vector<std::int32_t>(Line->Positions().begin(), Line->Positions().begin() + Line->CharCount() + 1);
  }
};

TEST(LayoutScaling, HalvesRoundUpAndNegativesMirror) {
  EXPECT_EQ(ScaleLayoutX(0), 0);
  EXPECT_EQ(ScaleLayoutX(-1), -15);
  EXPECT_EQ(UnscaleLayoutX(-15), -1);
  EXPECT_EQ(UnscaleLayoutX(12), 2);  // 1.5 rounds up
  EXPECT_EQ(UnscaleLayoutX(11), 1);
  EXPECT_EQ(UnscaleLayout8(-4), 0);
  TLayoutZoom z{150, 200, true};
  EXPECT_EQ(ScaleLayoutX(3, &z), 5);  // 4.5 rounds up, vertical zoom
  EXPECT_EQ(ScaleLayoutY(3, &z), 6);  // horizontal zoom
  EXPECT_EQ(UnscaleLayoutX(5, &z), 3);
  EXPECT_EQ(UnscaleLayoutY(6, &z), 3);
  z.ScreenMeasure = false;
  EXPECT_EQ(ScaleLayoutY(3, &z), 24);
  for (std::int32_t v : {-1000, -9, -1, 0, 1, 7, 1000}) EXPECT_EQ(UnscaleLayoutX(ScaleLayoutX(v)), v) << v;
}

struct BreakCase {
  const char* Name;
  std::string Text;
  std::int32_t Width;
  std::vector<std::int32_t> Counts;
};

TEST_F(LineLayout, BreaksTable) {
  const BreakCase cases[] = {
      {"at the last opportunity", "aaa bbb ccc", 450, {8, 4}},
      {"word fits exactly", "aaa bbb ccc", 416, {8, 4}},
      {"word longer than the line", "aaaaaaaaaa", 300, {4, 4, 3}},
      {"first character wider than the line", "ab", 40, {1, 2}},
      {"trailing spaces stay", "aaa     bbb", 250, {8, 4}},
      {"after a hyphen", "aaa-bbb", 300, {4, 4}},
      {"after an optional hyphen", "aaa~bbbb", 350, {4, 5}},
      {"line break", "aa|bb", 5000, {3, 3}},
      {"page break in print layout stays on the line", "aa^bb", 5000, {3, 3}},
      {"empty paragraph", "", 5000, {1}},
  };
  for (const auto& c : cases) {
    auto par = makePar(c.Text);
    EXPECT_EQ(counts(*par, c.Width), c.Counts) << c.Name;
    // The lines cover the stream and the text without gaps.
    std::int32_t chars = 0, stream = 0;
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
      const TLine* l = par->GetLine(i);
      EXPECT_EQ(l->FirstChar, chars) << c.Name;
      EXPECT_EQ(l->StreamPos(), stream) << c.Name;
      chars += l->CharCount();
      stream += l->StreamLen();
    }
    EXPECT_EQ(chars, par->GetLength()) << c.Name;
    EXPECT_EQ(stream, par->Content.Size) << c.Name;
  }
}

// A line's part of the stream ends where the next line's starts. Lines left
// over from before an edit that cut the paragraph short (they are laid out
// again before they are shown) never read a negative length, and are
// measured for the screen from their own positions alone.
TEST_F(LineLayout, ALineLeftOverFromAShorterParagraphReadsAsEmpty) {
  auto par = makePar("aaaa bbbb cccc dddd");
  LayoutParLines(Context, *par, 300);
  ASSERT_EQ(par->GetLineCount(), 4);
  TLine* last = par->GetLine(3);
  const std::int32_t lastStart = last->StreamPos();
  par->Content.Clear();
  par->Content.AppendString("a");
  AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
  par->RebuildCharText();
  ASSERT_GT(lastStart, par->Content.Size);
  EXPECT_EQ(last->StreamLen(), 0);
  EXPECT_EQ(par->GetLine(2)->StreamEnd(), lastStart);
  last->MeasureForScreen(Context);
  EXPECT_EQ(last->ScreenWidths().size(), static_cast<std::size_t>(last->CharCount()));
}

TEST_F(LineLayout, DraftViewPutsAPageBreakOnItsOwnLine) {
  Context.ViewMode = 1;
  auto par = makePar("aa^bb");
  EXPECT_EQ(counts(*par, 5000), (std::vector<std::int32_t>{2, 1, 3}));
}

TEST_F(LineLayout, TrailingSpacesRunPastTheMargin) {
  auto par = makePar("aaa     bbb");
  LayoutParLines(Context, *par, 250);
  EXPECT_EQ(positions(par->GetLine(0)), (std::vector<std::int32_t>{0, 64, 128, 192, 224, 256, 288, 320, 352}));
}

TEST_F(LineLayout, OptionalHyphenShowsOnlyAtTheLineEnd) {
  auto par = makePar("aaa~bbbb");
  LayoutParLines(Context, *par, 5000);
  EXPECT_EQ(positions(par->GetLine(0)), (std::vector<std::int32_t>{0, 64, 128, 192, 192, 256, 320, 384, 448, 512}));
  LayoutParLines(Context, *par, 350);
  EXPECT_EQ(positions(par->GetLine(0)), (std::vector<std::int32_t>{0, 64, 128, 192, 224}));
}

struct TabCase {
  const char* Name;
  std::int32_t Alignment;
  std::string Text;
  std::vector<std::int32_t> Positions;
};

TEST_F(LineLayout, TabKindsTable) {
  // One stop at 1440 twips: 96 layout pixels, 768 layout units.
  const TabCase cases[] = {
      {"left", taLeft, "a\tbb", {0, 64, 768, 832, 896, 960}},
      {"centre", taCenter, "\tbb", {0, 704, 768, 832, 896}},
      {"right", taRight, "\tbb", {0, 640, 704, 768, 832}},
      {"right, text wider than the stop stays", taRight, "\taaaaaaaaaaaaaa",
       {0, 0, 64, 128, 192, 256, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960}},
      {"decimal", taDecimal, "\t12.5", {0, 640, 704, 768, 832, 896, 960}},
      {"decimal without a separator aligns right", taDecimal, "\t12", {0, 640, 704, 768, 832}},
  };
  for (const auto& c : cases) {
    Tabs.Stops.Clear();
    Tabs.AddStop(MakeTabStop(1440, c.Alignment, 0));
    auto par = makePar(c.Text);
    LayoutParLines(Context, *par, 5000);
    ASSERT_EQ(par->GetLineCount(), 1) << c.Name;
    EXPECT_EQ(positions(par->GetLine(0)), c.Positions) << c.Name;
  }
}

TEST_F(LineLayout, BarStopsDoNotStopTextAndLeadersAreStored) {
  Tabs.AddStop(MakeTabStop(720, taBar, 0));
  Tabs.AddStop(MakeTabStop(1440, taRight, 1));
  auto par = makePar("\tb");
  LayoutParLines(Context, *par, 5000);
  EXPECT_EQ(positions(par->GetLine(0)), (std::vector<std::int32_t>{0, 704, 768, 832}));
  // The tab record carries alignment + 16 x leader for the painter.
  EXPECT_EQ(par->Content.Data[2], taRight + 16 * 1);
}

TEST_F(LineLayout, TextAfterATabPastTheMarginStartsTheNextLine) {
  Tabs.AddStop(MakeTabStop(1440, taLeft, 0));
  auto par = makePar("aaaaaaaaaaaaaaa\tb\tc");
  // 15 letters reach 960; the tab is accepted beyond the margin, the letter after it is not.
  EXPECT_EQ(counts(*par, 1000).front(), 16);
}

TEST_F(LineLayout, JustificationStretchesAllButTheLastLine) {
  TParFormat f = DefaultParFormat;
  f.Alignment = 3;
  auto par = makePar("aa bb cc dd ee", f);
  LayoutParLines(Context, *par, 600);
  ASSERT_EQ(par->GetLineCount(), 2);
  const TLine* first = par->GetLine(0);  // "aa bb cc ": text ends at 448, slack 152 over 2 spaces
  EXPECT_EQ(first->CharCount(), 9);
  EXPECT_EQ(positions(first), (std::vector<std::int32_t>{0, 64, 128, 236, 300, 364, 472, 536, 600, 632}));
  const TLine* last = par->GetLine(1);  // "dd ee" + mark, not stretched
  EXPECT_EQ(positions(last), (std::vector<std::int32_t>{0, 64, 128, 160, 224, 288, 352}));
}

TEST_F(LineLayout, JustificationLeavesTextBeforeTheLastTab) {
  TParFormat f = DefaultParFormat;
  f.Alignment = 3;
  Tabs.AddStop(MakeTabStop(720, taLeft, 0));
  auto par = makePar("a b\tc d eeeeeeee", f);
  LayoutParLines(Context, *par, 800);
  ASSERT_EQ(par->GetLineCount(), 2);
  const TLine* first = par->GetLine(0);  // "a b<tab>c d ": slack 256 goes to the space after "c"
  ASSERT_EQ(first->CharCount(), 8);
  const auto p = positions(first);
  EXPECT_EQ(p[1], 64);   // "a", the space and "b" keep their places
  EXPECT_EQ(p[3], 160);
  EXPECT_EQ(p[4], 384);  // the tab still ends at its stop
  EXPECT_EQ(p[5], 448);
  EXPECT_EQ(p[6], 736);
  EXPECT_EQ(p[7], 800);  // the stretch ends at the width; the trailing space keeps its width
  EXPECT_EQ(p[8], 832);
}

TEST_F(LineLayout, CentredAndRightAlignment) {
  TParFormat f = DefaultParFormat;
  f.Alignment = 2;
  auto par = makePar("ab", f);
  LayoutParLines(Context, *par, 1000);
  // The paragraph mark is left out of the slack: "ab" ends at the width.
  EXPECT_EQ(par->GetLine(0)->Positions()[2], 1000);
  f.Alignment = 1;
  auto centred = makePar("ab", f);
  LayoutParLines(Context, *centred, 1000);
  EXPECT_EQ(centred->GetLine(0)->Positions()[0], 436);
}

TEST_F(LineLayout, MetricsAndLineSpacing) {
  auto par = makePar("ab");
  LayoutParLines(Context, *par, 1000);
  const TLine* l = par->GetLine(0);
  EXPECT_EQ(l->RawAscent(), 96);
  EXPECT_EQ(l->Ascent, 12);
  EXPECT_EQ(l->Descent, 4);
  EXPECT_EQ(l->Height, 16);

  TParFormat f = DefaultParFormat;
  f.LineSpacing = 480;  // double
  auto dbl = makePar("ab", f);
  LayoutParLines(Context, *dbl, 1000);
  EXPECT_EQ(dbl->GetLine(0)->Height, 32);

  f = DefaultParFormat;
  f.LineMultiple = 0;
  f.LineSpacing = -360;  // exactly 1/4 inch
  f.SpaceBefore = 120;
  f.SpaceAfter = 240;
  auto exact = makePar("aa bb", f);
  LayoutParLines(Context, *exact, 200);
  ASSERT_EQ(exact->GetLineCount(), 2);
  EXPECT_EQ(exact->GetLine(0)->Height, 24 + 8);   // space before on the first line
  EXPECT_EQ(exact->GetLine(1)->Height, 24 + 16);  // space after on the last
}

// A line's height and ascents are held in 16 bits of layout pixels: a line
// far taller than any page keeps the largest, never a wrapped or negative
// one, and its raw ascent stays eight times its ascent.
TEST_F(LineLayout, MetricsPastSixteenBitsAreHeldAtTheLargest) {
  struct Case {
    const char* Name;
    std::int32_t ExactSpacing;   // twips, 0: single
    std::int32_t PictureHeight;  // twips, 0: no picture
    std::int32_t Ascent, Height;
  };
  const Case cases[] = {
      {"exact spacing of 2,000,000 twips", 2000000, 0, 12, MaxLineHeight},
      {"picture 2,000,000 twips tall", 0, 2000000, MaxLineHeight, MaxLineHeight},
      {"picture 40,000 twips tall", 0, 40000, 2667, 2667 + 4},
  };
  for (const auto& c : cases) {
    TParFormat f = DefaultParFormat;
    if (c.ExactSpacing) {
      f.LineMultiple = 0;
      f.LineSpacing = -c.ExactSpacing;
    }
    auto par = std::make_unique<TPar>();
    par->SetParFormat(f);
    par->Content.AppendString("ab");
    if (c.PictureHeight) AppendContentRecord(par->Content, ccPicture, 1);
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
    Context.ObjectSize = [&](std::int32_t, std::int32_t& W, std::int32_t& H, std::int32_t& SX, std::int32_t& SY) {
      W = 100;
      H = c.PictureHeight;
      SX = SY = 100;
    };
    LayoutParLines(Context, *par, 100000);
    ASSERT_EQ(par->GetLineCount(), 1) << c.Name;
    const TLine* l = par->GetLine(0);
    EXPECT_EQ(l->Ascent, c.Ascent) << c.Name;
    EXPECT_EQ(l->Height, c.Height) << c.Name;
    EXPECT_LE(std::abs(l->RawAscent() - 8 * l->Ascent), 4) << c.Name;
  }
  Context.ObjectSize = nullptr;
}

TEST_F(LineLayout, IndentsPlaceTheLineStart) {
  TParFormat f = DefaultParFormat;
  f.LeftIndent = 720;
  f.FirstIndent = -360;
  auto par = makePar("aa bb cc", f);
  LayoutParLines(Context, *par, 600);
  ASSERT_EQ(par->GetLineCount(), 2);
  EXPECT_EQ(par->GetLine(0)->Positions()[0], 192);  // 360 twips
  EXPECT_EQ(par->GetLine(1)->Positions()[0], 384);  // 720 twips
}

TEST_F(LineLayout, KerningAppliesFromTheThreshold) {
  Measurer.Pairs[{'A', 'V'}] = -2;  // -16 units at 12 pt
  for (std::int32_t threshold : {0, 24, 30}) {
    auto par = std::make_unique<TPar>();
    AppendContentRecord(par->Content, cfKerning, threshold);
    par->Content.AppendString("AV");
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
    LayoutParLines(Context, *par, 5000);
    EXPECT_EQ(par->GetLine(0)->Positions()[2], threshold == 24 ? 112 : 128) << threshold;
  }
}

TEST_F(LineLayout, SuperscriptInSmallCapsIsMeasuredAtFiftyTwoPercent) {
  TCharFormat f = DefaultCharFormat;
  f.Size = ScaleLayoutX(24);
  f.SmallCaps = 1;
  f.Script = 1;
  Measurer.Heights.clear();
  SelectLayoutFont(Context, f, lfBuildLine);
  ASSERT_EQ(Measurer.Heights.size(), 2u);
  EXPECT_EQ(Measurer.Heights[0], Context.FontSizeToLayoutHeight(PercentOf(192, 80)));
  EXPECT_EQ(Measurer.Heights[1], Context.FontSizeToLayoutHeight(100));  // 192 x 52 %
  f.SmallCaps = 0;
  Measurer.Heights.clear();
  SelectLayoutFont(Context, f, lfBuildLine);
  EXPECT_EQ(Measurer.Heights[1], Context.FontSizeToLayoutHeight(125));  // 192 x 65 %
}

TEST_F(LineLayout, ScreenMeasureAtFullZoomIsTheLayoutWidthInPixels) {
  auto par = makePar("aW i-b");
  LayoutParLines(Context, *par, 5000);
  TLine* l = par->GetLine(0);
  l->MeasureForScreen(Context);
  EXPECT_EQ(widthsOf(l), (std::vector<std::int32_t>{8, 16, 4, 4, 4, 8, 8}));
  EXPECT_EQ(l->ScreenWidths().Left(), 0);
  EXPECT_EQ(l->GetCharX(Context, 0), l->ScreenWidths().Left());
  EXPECT_EQ(l->GetCharX(Context, 2), 24);
  EXPECT_EQ(l->ScreenWidths().Key(), (100 << 16) | 100);
}

TEST_F(LineLayout, ZoomRoundTripGivesTheSameScreenWidths) {
  Tabs.AddStop(MakeTabStop(2000, taLeft, 0));
  auto par = makePar("The quick\tbrown fox jumps");
  LayoutParLines(Context, *par, 50000);
  TLine* l = par->GetLine(0);
  for (std::int32_t zoom : {100, 75, 150, 33, 100, 150}) {
    Context.Zoom.Vertical = Context.Zoom.Horizontal = zoom;
    l->MeasureForScreen(Context);
    std::vector<std::int32_t> first = widthsOf(l);
    // Each tab's screen width reaches its stop and is never negative.
    const std::int32_t tabEnd = static_cast<std::int32_t>(static_cast<std::int64_t>(l->Positions()[10]) * zoom / 800);
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < 10; ++i) sum += l->ScreenWidths()[static_cast<size_t>(i)];
    EXPECT_EQ(sum, tabEnd) << zoom;
    l->EditScreenWidths().SetKey(StaleLayoutKey);
    l->MeasureForScreen(Context);
    EXPECT_EQ(widthsOf(l), first) << zoom;
  }
  Context.Zoom.Vertical = Context.Zoom.Horizontal = 150;
  l->MeasureForScreen(Context);
  const auto at150 = widthsOf(l);
  Context.Zoom.Vertical = Context.Zoom.Horizontal = 100;
  l->MeasureForScreen(Context);
  Context.Zoom.Vertical = Context.Zoom.Horizontal = 150;
  l->MeasureForScreen(Context);
  EXPECT_EQ(widthsOf(l), at150);
}

TEST_F(LineLayout, FinishedLinesHoldExactlyTheirPositions) {
  auto par = makePar("The quick brown fox jumps over the lazy dog again and again");
  LayoutParLines(Context, *par, 1500);
  ASSERT_GT(par->GetLineCount(), 1);
  for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
    const TLine* l = par->GetLine(i);
    EXPECT_EQ(l->Positions().size(), static_cast<std::size_t>(l->CharCount()) + 1) << i;
    // The steps of plain text fit a byte each: less than 16 bits a position.
    EXPECT_LT(l->Positions().RoomBytes(), 2 * l->Positions().size()) << i;
  }
}

TEST_F(LineLayout, ReleasedScreenWidthsAreMeasuredAgainAlike) {
  auto par = makePar("aW i-b\tcd");
  LayoutParLines(Context, *par, 5000);
  TLine* l = par->GetLine(0);
  Context.Zoom.Vertical = Context.Zoom.Horizontal = 150;
  l->MeasureForScreen(Context);
  const std::vector<std::int32_t> widths = widthsOf(l);
  const std::int32_t left = l->ScreenWidths().Left(), x = l->GetCharX(Context, 3);
  l->ReleaseScreenWidths();
  EXPECT_TRUE(l->ScreenWidths().empty());
  EXPECT_EQ(l->GetCharX(Context, 3), x);
  EXPECT_EQ(widthsOf(l), widths);
  EXPECT_EQ(l->ScreenWidths().Left(), left);
}

TEST_F(LineLayout, GivingUpTheScreenMeasureKeepsALinesOtherExtras) {
  auto par = makePar("aW i-b\tcd");
  LayoutParLines(Context, *par, 5000);
  TLine* l = par->GetLine(0);
  int noteStandIn = 0;
  TField* const note = reinterpret_cast<TField*>(&noteStandIn);  // only compared, never read
  l->SetLabelAscents(11, 12, 13);
  l->SetNoteRefs(note, nullptr);
  l->MeasureForScreen(Context);
  l->ReleaseScreenWidths();
  EXPECT_TRUE(l->ScreenWidths().empty());
  EXPECT_EQ(l->LabelAscent(), 11);
  EXPECT_EQ(l->LabelRawAscent(), 13);
  EXPECT_EQ(l->LastFootnoteRef(), note);

  // A line with nothing else gives its extras up with the measure.
  auto plain = makePar("plain");
  LayoutParLines(Context, *plain, 5000);
  TLine* p = plain->GetLine(0);
  p->MeasureForScreen(Context);
  ASSERT_TRUE(p->HasExtras());
  p->ReleaseScreenWidths();
  EXPECT_FALSE(p->HasExtras());
}

TEST_F(LineLayout, ALineTakenAgainFromThePoolHoldsNothingOfItsLastUse) {
  TLine* l = AllocLine(nullptr);
  int noteStandIn = 0;
  l->SetLabelAscents(11, 12, 13);
  l->SetNoteRefs(nullptr, reinterpret_cast<TField*>(&noteStandIn));
  l->EditScreenWidths().assign(3, 7);
  l->EditScreenWidths().SetKey((100 << 16) | 100);
  l->EditScreenWidths().SetLeft(5);
  ReleaseLine(l);
  TLine* again = AllocLine(nullptr);
  ASSERT_EQ(again, l);
  EXPECT_EQ(again->LabelAscent(), 0);
  EXPECT_EQ(again->LabelTextAscent(), 0);
  EXPECT_EQ(again->LastEndnoteRef(), nullptr);
  EXPECT_EQ(again->ScreenWidths().Key(), StaleLayoutKey);
  EXPECT_EQ(again->ScreenWidths().Left(), 0);
  EXPECT_TRUE(again->ScreenWidths().empty());
  ReleaseLine(again);

  // Waiting lines are linked through themselves: they come back last
  // released first, and none keeps the link in its first offset or top.
  TLine* three[] = {AllocLine(nullptr), AllocLine(nullptr), AllocLine(nullptr)};
  for (TLine* w : three) {
    w->FirstChar = 5;
    w->Top = 6;
    ReleaseLine(w);
  }
  for (int i = 2; i >= 0; --i) {
    TLine* back = AllocLine(nullptr);
    EXPECT_EQ(back, three[i]);
    EXPECT_EQ(back->FirstChar, 0);
    EXPECT_EQ(back->Top, 0);
    EXPECT_EQ(back->Box, nullptr);
  }
  for (TLine* w : three) ReleaseLine(w);
}

TEST_F(LineLayout, CharIndexAtXPicksTheNearerBoundary) {
  auto par = makePar("abcd");
  LayoutParLines(Context, *par, 5000);
  TLine* l = par->GetLine(0);  // boundaries at 0, 8, 16, 24, 32 pixels
  EXPECT_EQ(l->CharIndexAtX(Context, -5), 0);
  EXPECT_EQ(l->CharIndexAtX(Context, 3), 0);
  EXPECT_EQ(l->CharIndexAtX(Context, 4), 1);  // a tie goes right
  EXPECT_EQ(l->CharIndexAtX(Context, 13), 2);
  // On the paragraph's last line the caret never goes behind the mark.
  EXPECT_EQ(l->CharIndexAtX(Context, 1000), 4);
}

// A character outside 16 bits (an em wide here) is one character on the line:
// its high half takes its whole width, the low half none, and no line ends or
// boundary is picked between them. A lone half keeps a width of its own.
TEST_F(LineLayout, SurrogatePairIsOneCharacter) {
  auto par = makePar("a@b<");
  LayoutParLines(Context, *par, 5000);
  EXPECT_EQ(positions(par->GetLine(0)), (std::vector<std::int32_t>{0, 64, 192, 192, 256, 320, 384}));

  const BreakCase cases[] = {
      {"pair wider than the line", "@b", 40, {2, 2}},
      {"pair that does not fit goes whole", "aa@@", 300, {4, 3}},
      {"pair after a space", "aaa @@", 450, {4, 5}},
  };
  for (const auto& c : cases) {
    auto p = makePar(c.Text);
    EXPECT_EQ(counts(*p, c.Width), c.Counts) << c.Name;
  }

  // Hyphenation points between the halves are no points.
  Context.HyphenateWord = [](const TLine&, std::int32_t, std::vector<std::int32_t>& Points) { Points = {6, 8}; };
  auto hyphenated = makePar("aaa b@@");
  EXPECT_EQ(counts(*hyphenated, 450), (std::vector<std::int32_t>{4, 6}));
  EXPECT_FALSE(hyphenated->GetLine(0)->Flags & lnHyphenated);
  Context.HyphenateWord = nullptr;
}

TEST_F(LineLayout, CaretBoundariesSkipTheLowHalf) {
  auto par = makePar("a@b");
  LayoutParLines(Context, *par, 5000);
  TLine* l = par->GetLine(0);  // boundaries at 0, 8, 24, 24, 32, 40 pixels
  EXPECT_EQ(l->GetCharX(Context, 2), 24);
  EXPECT_EQ(l->GetCharX(Context, 3), 24);
  EXPECT_TRUE(l->SplitsPair(2));
  EXPECT_FALSE(l->SplitsPair(1));
  EXPECT_FALSE(l->SplitsPair(3));
  for (std::int32_t x : {12, 15}) EXPECT_EQ(l->CharIndexAtX(Context, x), 1) << x;
  for (std::int32_t x : {16, 20, 24, 27}) EXPECT_EQ(l->CharIndexAtX(Context, x), 3) << x;
  Context.Zoom.Vertical = Context.Zoom.Horizontal = 150;
  for (std::int32_t x = 0; x < 80; ++x) EXPECT_NE(l->CharIndexAtX(Context, x), 2) << x;
}

// Capitals and small capitals are measured as the language of the text writes
// them, in that language's code page; a capital with no byte there leaves the
// character as it is.
TEST_F(LineLayout, CapitalsFollowTheLanguageOfTheText) {
  Measurer.Units['A'] = 12;   // 96 layout units
  Measurer.Units[0xA2] = 14;  // Greek capital alpha with tonos: 112
  Measurer.Units[0xDF] = 10;  // Cyrillic capital ya, Western sharp s: 80
  Measurer.Units[0x9F] = 5;   // Western capital y with diaeresis: 40
  Measurer.Units[0xB5] = 6;   // micro sign: 48
  Measurer.Units['?'] = 2;
  const std::int32_t reduced = std::abs(Context.FontSizeToLayoutHeight(PercentOf(192, 80)));
  struct Case {
    const char* Name;
    std::int32_t Language;
    std::uint8_t Field;  // cfAllCaps or cfSmallCaps
    std::uint8_t Char;
    std::int32_t Width;
  } cases[] = {
      {"English capital", 1033, cfAllCaps, 'a', 96},
      {"no language reads as English", 0, cfAllCaps, 'a', 96},
      {"Greek alpha with tonos", 1032, cfAllCaps, 0xDC, 112},
      {"the same byte is a capital already in English", 1033, cfAllCaps, 0xDC, 64},
      {"Cyrillic ya", 1049, cfAllCaps, 0xFF, 80},
      {"Western y with diaeresis", 1033, cfAllCaps, 0xFF, 40},
      {"micro sign has no Western capital", 1033, cfAllCaps, 0xB5, 48},
      {"small capitals reduce a lower-case letter", 1049, cfSmallCaps, 0xFF, reduced * 10 / 16},
      {"sharp s is lower case though it stays", 1033, cfSmallCaps, 0xDF, reduced * 10 / 16},
      {"a Greek capital is not reduced", 1032, cfSmallCaps, 0xA2, 112},
      {"a digit is not reduced", 1033, cfSmallCaps, '1', 64},
  };
  for (const Case& c : cases) {
    auto par = std::make_unique<TPar>();
    AppendContentRecord(par->Content, c.Field, 1);
    AppendContentRecord(par->Content, cfLanguage, c.Language);
    par->Content.AppendByte(c.Char);
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
    LayoutParLines(Context, *par, 5000);
    const TLine* l = par->GetLine(0);
    EXPECT_EQ(l->Positions()[1] - l->Positions()[0], c.Width) << c.Name;
  }
}

// Break marks: a line break is 11 layout pixels wide; a page break takes the
// rest of the line, at least 150 units, or just 150 in a centred paragraph.
TEST_F(LineLayout, BreakMarkWidthsTable) {
  struct {
    const char* Name;
    std::string Text;
    std::int32_t Alignment, Width, Mark;
  } cases[] = {
      {"line break", "aa|", 0, 5000, 88},
      {"page break takes the rest of the line", "aa^", 0, 5000, 5000 - 128},
      {"page break near the margin", "aa^", 0, 200, 150},
      {"page break in a centred paragraph", "aa^", 1, 5000, 150},
      {"page break in a right-aligned paragraph", "aa^", 2, 5000, 150},
  };
  for (const auto& c : cases) {
    TParFormat pf = DefaultParFormat;
    pf.Alignment = c.Alignment;
    auto par = makePar(c.Text, pf);
    LayoutParLines(Context, *par, c.Width);
    const TLine* l = par->GetLine(0);
    ASSERT_EQ(l->CharCount(), 3) << c.Name;
    EXPECT_EQ(l->Positions()[3] - l->Positions()[2], c.Mark) << c.Name;
  }
}

// A list label stands before the first line's text (and before the text
// after leading page breaks), and the label and that line share one ascent.
TEST_F(LineLayout, ListLabelStartsTheTextAndSharesItsAscent) {
  TParFormat pf = DefaultParFormat;
  pf.LeftIndent = 1440;  // 768 units
  pf.FirstIndent = -720;  // 384 units
  auto label = std::make_unique<TPar>();
  label->Flags |= ParIsLabel;
  label->SetParFormat(pf);
  AppendContentRecord(label->Content, cfSize, 48);  // 24 pt: ascent 24 pixels
  label->Content.AppendString("1.");
  label->RebuildCharText();
  LayoutParLines(Context, *label, 1 << 24);
  const std::int32_t labelWidth = 2 * 128;
  ASSERT_EQ(label->GetLine(0)->Positions()[2] - label->GetLine(0)->Positions()[0], labelWidth);

  struct {
    const char* Name;
    std::string Text;
    std::vector<bool> Shows;
  } cases[] = {
      {"first line", "aaa bbb ccc", {true, false}},
      {"after a page break", "^aaa", {false, true}},
      {"after a line break", "aa|bb", {true, false}},
  };
  for (const auto& c : cases) {
    auto par = makePar(c.Text, pf);
    par->LabelPar = label.get();
    LayoutParLines(Context, *par, 1200);
    if (par->GetLineCount() != static_cast<std::int32_t>(c.Shows.size())) {
      ADD_FAILURE() << c.Name << ": " << par->GetLineCount() << " lines";
      par->LabelPar = nullptr;
      continue;
    }
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
      const TLine* l = par->GetLine(i);
      const bool shows = c.Shows[static_cast<size_t>(i)];
      EXPECT_EQ(l->ShowsListLabel(), shows) << c.Name << " line " << i;
      const bool atFirstIndent = i == 0 || l->FollowsOnlyBreaks();
      EXPECT_EQ(l->Positions()[0], (atFirstIndent ? 384 : 768) + (shows ? labelWidth : 0)) << c.Name << " line " << i;
      EXPECT_EQ(l->Ascent, shows ? 24 : 12) << c.Name << " line " << i;
    }
    par->LabelPar = nullptr;
  }
  // An empty label shows nothing.
  auto empty = std::make_unique<TPar>();
  empty->Flags |= ParIsLabel;
  auto par = makePar("aaa", pf);
  par->LabelPar = empty.get();
  LayoutParLines(Context, *par, 1200);
  EXPECT_FALSE(par->GetLine(0)->ShowsListLabel());
  EXPECT_EQ(par->GetLine(0)->Positions()[0], 384);
  par->LabelPar = nullptr;
}

// The hyphenation hook: the points it gives for the word at the line end
// become break opportunities that fit with a hyphen after them; the line then
// ends at the last one that fits and shows the hyphen.
TEST_F(LineLayout, HyphenationPointsBreakTheWordAtTheLineEnd) {
  struct {
    const char* Name;
    std::string Text;
    std::int32_t Width;
    std::vector<std::int32_t> Points;  // paragraph offsets
    std::vector<std::int32_t> Counts;
    bool FirstHyphenated;
  } cases[] = {
      {"the last point that fits with its hyphen", "aaa bbbbbbbb", 450, {6, 7, 9}, {7, 6}, true},
      // The word then starts the next line, where its points are asked for again.
      {"a point whose hyphen does not fit", "aaa bbbbbbbb", 440, {7}, {4, 3, 6}, false},
      {"a point past the refused character", "aaa bbbbbbbb", 450, {9}, {4, 5, 4}, false},
      {"no points", "aaa bbbbbbbb", 450, {}, {4, 7, 2}, false},
      {"a word longer than the line", "bbbbbbbbbb", 300, {3, 6}, {3, 3, 5}, true},
  };
  for (const auto& c : cases) {
    std::int32_t asked = 0;
    Context.HyphenateWord = [&](const TLine&, std::int32_t, std::vector<std::int32_t>& Points) {
      ++asked;
      Points = c.Points;
    };
    auto par = makePar(c.Text);
    EXPECT_EQ(counts(*par, c.Width), c.Counts) << c.Name;
    const TLine* l = par->GetLine(0);
    EXPECT_EQ((l->Flags & lnHyphenated) != 0, c.FirstHyphenated) << c.Name;
    if (c.FirstHyphenated) {
      // The hyphen's width follows the last character.
      EXPECT_EQ(l->Positions()[static_cast<size_t>(l->CharCount())],
                l->Positions()[static_cast<size_t>(l->CharCount()) - 1] + 64 + 32) << c.Name;
    }
    EXPECT_GE(asked, 1) << c.Name;
  }
  // The hyphenation zone: the word is hyphenated only when the room after
  // the last break opportunity (after "aaa ") is wider than it.
  Context.HyphenateWord = nullptr;
  auto plain = makePar("aaa bbbbbbbb");
  counts(*plain, 450);
  const std::int32_t opp = plain->GetLine(0)->Positions()[4];
  TDoc doc(true);
  Context.Doc = &doc;
  Context.HyphenateWord = [](const TLine&, std::int32_t, std::vector<std::int32_t>& Points) { Points = {6, 7, 9}; };
  const std::int32_t room = UnscaleLayoutY(Context.LayoutPixelsToTwips(450 - opp), &Context.Zoom);
  for (const std::int32_t zone : {0, room - 1, room}) {
    doc.Hyphenation.Zone = zone;
    auto par = makePar("aaa bbbbbbbb");
    EXPECT_EQ(counts(*par, 450).front(), zone < room ? 7 : 4) << zone;
  }
  Context.Doc = nullptr;
  Context.HyphenateWord = nullptr;
}

TEST_F(LineLayout, DamagedFormatValuesAreKeptInRange) {
  auto par = std::make_unique<TPar>();
  AppendContentRecord(par->Content, cfSize, 0x7FFFFFFF);
  AppendContentRecord(par->Content, cfSpacing, -0x7FFFFFFF);
  AppendContentRecord(par->Content, cfRaise, 0x7FFFFFFF);
  par->Content.AppendString("ab");
  par->Content.AppendByte(0);  // a record cut off at the end of the stream
  par->Content.AppendByte(cfBold);
  par->RebuildCharText();
  LayoutParLines(Context, *par, 5000);
  ASSERT_EQ(par->GetLineCount(), 1);
  const TLine* l = par->GetLine(0);
  EXPECT_EQ(l->CharCount(), 2);
  EXPECT_EQ(l->StreamLen(), par->Content.Size);
  // 1638 pt at most; the letter spacing of -22 inches leaves widths of 0.
  EXPECT_EQ(Measurer.Heights.back(), Context.FontSizeToLayoutHeight(8 * 3276));
  EXPECT_EQ(positions(l), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_GE(l->Ascent, 0);
  EXPECT_GE(l->Descent, 0);
}

// "aa " at 12 pt and "bb cc" at 24 pt: three lines at a width of 400.
std::unique_ptr<TPar> sizeChangePar() {
  auto par = std::make_unique<TPar>();
  par->Content.AppendString("aa ");
  AppendContentRecord(par->Content, cfSize, 48);
  par->Content.AppendString("bb cc");
  AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
  par->RebuildCharText();
  return par;
}

TEST_F(LineLayout, LinesFromTheMiddleKeepTheirStartFormat) {
  auto par = sizeChangePar();
  LayoutParLines(Context, *par, 400);
  ASSERT_EQ(par->GetLineCount(), 3);
  // The first line is cut back before the size change: its metrics are those of 12 pt.
  EXPECT_EQ(par->GetLine(0)->CharCount(), 3);
  EXPECT_EQ(par->GetLine(0)->Ascent, 12);
  // "bb " at 24 pt: letters 128 wide.
  EXPECT_EQ(par->GetLine(1)->Positions()[2], 256);
  EXPECT_EQ(par->GetLine(1)->Ascent, 24);
  TCharFormat start;
  ASSERT_TRUE(Context.FetchFormat(start, par->GetLine(2)->StartFormat()));
  EXPECT_EQ(start.Size, 48);
  const std::int32_t before = par->GetLine(2)->StartFormat();
  LayoutParLines(Context, *par, 400, 2);
  EXPECT_EQ(par->GetLineCount(), 3);
  EXPECT_EQ(par->GetLine(2)->StartFormat(), before);
  EXPECT_EQ(par->GetLine(2)->Positions()[2], 256);
}

// A line holds its width, character count, stream start and start format in
// 16 bits each while they fit; larger values go to its extras and read back
// exactly, and a line laid out again from the middle starts where the kept
// ones end, with their format.
TEST_F(LineLayout, LineFieldsPastSixteenBitsReadBackExactly) {
  struct Line {
    std::int32_t FirstChar, CharCount, StreamPos;
  };
  struct Case {
    const char* Name;
    std::function<std::unique_ptr<TPar>()> Make;
    std::int32_t Width;
    std::vector<Line> Lines;
    bool FillFormatTable;  // 65,540 formats interned before the layout
  };
  auto records = [] {
    auto par = std::make_unique<TPar>();
    par->Content.AppendString("a");
    for (int i = 0; i < 8200; ++i) AppendContentRecord(par->Content, cfSize, 24);
    AppendContentRecord(par->Content, ccSpecialChar, scLineBreak);
    par->Content.AppendString("b");
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
    return par;
  };
  const Case cases[] = {
      {"a width past 16 bits", [] { return makePar("aaa bbb"); }, 100000, {{0, 8, 0}}, false},
      {"a line of 70,001 characters", [] { return makePar(std::string(70000, 'i')); }, 3000000, {{0, 70001, 0}},
       false},
      {"a line starting 65,607 bytes past its first character", records, 5000, {{0, 2, 0}, {2, 2, 65609}}, false},
      {"a start format past 65,534 records", sizeChangePar, 400, {{0, 3, 0}, {3, 3, 3}, {6, 3, 14}}, true},
  };
  for (const auto& c : cases) {
    if (c.FillFormatTable) {
      TCharFormat f = DefaultCharFormat;
      for (std::int32_t i = 0; i < 65540; ++i) {
        f.Color = i;
        Context.InternFormat(f);
      }
    }
    auto par = c.Make();
    LayoutParLines(Context, *par, c.Width);
    ASSERT_EQ(par->GetLineCount(), static_cast<std::int32_t>(c.Lines.size())) << c.Name;
    std::vector<std::vector<std::int32_t>> before;
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
      const TLine* l = par->GetLine(i);
      EXPECT_EQ(l->FirstChar, c.Lines[i].FirstChar) << c.Name << " " << i;
      EXPECT_EQ(l->CharCount(), c.Lines[i].CharCount) << c.Name << " " << i;
      EXPECT_EQ(l->StreamPos(), c.Lines[i].StreamPos) << c.Name << " " << i;
      EXPECT_EQ(l->Width(), c.Width) << c.Name << " " << i;
      before.push_back(positions(l));
    }
    if (c.FillFormatTable) {
      const TLine* last = par->GetLine(par->GetLineCount() - 1);
      EXPECT_GE(last->StartFormat(), 65535 * CharFormatRecordSize) << c.Name;
      TCharFormat start;
      ASSERT_TRUE(Context.FetchFormat(start, last->StartFormat())) << c.Name;
      EXPECT_EQ(start.Size, 48) << c.Name;
    }
    // The last line again, from what the line before it holds.
    const std::int32_t from = par->GetLineCount() - 1;
    const std::int32_t startFormat = par->GetLine(from)->StartFormat();
    LayoutParLines(Context, *par, c.Width, from);
    ASSERT_EQ(par->GetLineCount(), from + 1) << c.Name;
    const TLine* again = par->GetLine(from);
    EXPECT_EQ(again->StreamPos(), c.Lines[from].StreamPos) << c.Name;
    EXPECT_EQ(again->CharCount(), c.Lines[from].CharCount) << c.Name;
    EXPECT_EQ(again->StartFormat(), startFormat) << c.Name;
    EXPECT_EQ(positions(again), before[from]) << c.Name;
  }
}

// A field that goes back to a small value gives its place in the extras up:
// the extras go with it unless the line holds something else there.
TEST_F(LineLayout, FieldsBackInSixteenBitsLeaveTheExtras) {
  auto par = makePar("aa bb");
  LayoutParLines(Context, *par, 100000);
  TLine* l = par->GetLine(0);
  ASSERT_TRUE(l->HasExtras());
  l->SetWidth(300);
  EXPECT_FALSE(l->HasExtras());
  EXPECT_EQ(l->Width(), 300);

  l->MeasureForScreen(Context);
  const std::vector<std::int32_t> shown = widthsOf(l);
  ASSERT_FALSE(shown.empty());
  l->SetCharCount(70000);
  l->SetWidth(-1);
  EXPECT_EQ(l->CharCount(), 70000);
  EXPECT_EQ(l->Width(), -1);
  l->SetCharCount(6);
  l->SetWidth(300);
  EXPECT_TRUE(l->HasExtras());  // the screen measure stays
  EXPECT_EQ(widthsOf(l), shown);
  EXPECT_EQ(l->CharCount(), 6);
  l->ReleaseScreenWidths();
  EXPECT_FALSE(l->HasExtras());
}

}  // namespace

#include "document/layout/DocLayout.h"
#include "document/model/Doc.h"

namespace {

TEST(DocLayout, ParagraphsOfADocumentUseItsTabsAndFormatTable) {
  TDoc doc(false);
  doc.InitNewDocument();
  TPar* par = doc.GetPar(0);
  par->Content.Clear();
  par->Content.AppendString("a");
  AppendContentRecord(par->Content, ccSpecialChar, scTab);
  par->Content.AppendString("b");
  AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
  par->RebuildCharText();
  TFixedMeasurer measurer;
  TLayoutContext context;
  context.Measurer = &measurer;
  PrepareLayoutContext(context, doc);
  ASSERT_EQ(LayoutDocPar(context, doc, *par, 5000), 1);
  // The default stop after "a" is the document's default tab width.
  const std::int32_t stop = context.TwipsToLayoutPixels(8 * doc.DefaultTabWidth);
  EXPECT_EQ(par->GetLine(0)->Positions()[2], stop);
  EXPECT_EQ(doc.LineFormatTable.Size, CharFormatRecordSize);
}

}  // namespace
