// Editing with the rulers: the parts under the mouse and their hints, the
// limits of margin, indent, tab and column drags, and drags in a real
// document window that change the document as one undoable step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/settings/OptionsHolder.h"
#include "document/history/Dispatcher.h"
#include "document/layout/BoxFormat.h"
#include "document/layout/Line.h"
#include "core/text/Units.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "operations/Formatting.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/framework/controls/Messages.h"
#include "ui/docwindow/Ruler.h"
#include "ui/docwindow/RulerEditing.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"

namespace {

// A letter page at 100 % on a 96 dots-per-inch screen: the page from x 100
// to 916, one-inch margins, so the text area runs from 196 to 820.
TRulerState letterPage() {
  TRulerState s;
  s.ViewMode = vmPrintLayout;
  s.PixelsPerInch = 96;
  s.Unit = 1;
  s.PageLeft = 100;
  s.PageRight = 916;
  s.PageTop = 10;
  s.PageBottom = 1066;
  s.PageWidth = 12240;
  s.PageHeight = 15840;
  s.LeftMargin = s.RightMargin = s.TopMargin = s.BottomMargin = 1440;
  s.HeaderDistance = s.FooterDistance = 720;
  s.TextWidth = s.ColumnWidth = 9360;
  return s;
}

std::string inches(std::int32_t Twips) { return FormatTwips(Twips, 1); }

class RulerLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    TableGeometryServices().Measurements = [] { return std::uint8_t{1}; };
  }
  void TearDown() override { TableGeometryServices() = TTableGeometryServices{}; }
};

}  // namespace

TEST_F(RulerLogicTest, PartsUnderThePoint) {
  struct Case {
    const char* Name;
    bool Vertical;
    std::int32_t X, Y, Part;
  } cases[] = {
      {"selector", false, 10, 10, rpTabSelector},
      {"left margin", false, 150, 10, rpLeftMargin},
      {"left zone", false, 194, 10, rpLeftZone},
      {"text area", false, 500, 11, rpTextArea},
      {"right zone", false, 821, 11, rpRightZone},
      {"right margin", false, 850, 11, rpRightMargin},
      {"beside the page", false, 60, 11, rpBand},
      {"first-line marker", false, 196, 2, rpFirstIndent},
      {"hanging marker", false, 197, 15, rpHanging},
      {"left-indent box", false, 195, 20, rpLeftBox},
      {"right-indent marker", false, 820, 16, rpRightIndent},
      {"tab stop", false, 292, 13, rpTab},
      {"top margin", true, 11, 50, rpTopMargin},
      {"top zone", true, 11, 104, rpTopZone},
      {"vertical text area", true, 11, 500, rpTextArea},
      {"bottom zone", true, 11, 971, rpBottomZone},
      {"bottom margin", true, 11, 1000, rpBottomMargin},
  };
  TRulerState s = letterPage();
  s.Tabs = {MakeRulerTab(1440, rtkLeft, 0)};
  for (const Case& c : cases) EXPECT_EQ(RulerHitTest(s, c.Vertical, 22, c.X, c.Y).Part, c.Part) << c.Name;

  // At a row end the markers and stops do not answer; in draft view the margins are no parts.
  s.AtRowEnd = true;
  EXPECT_EQ(RulerHitTest(s, false, 22, 196, 2).Part, rpTextArea);
  EXPECT_EQ(RulerHitTest(s, false, 22, 292, 13).Part, rpTextArea);
  s.AtRowEnd = false;
  s.ViewMode = vmDraft;
  s.DraftMargin = 420;
  EXPECT_EQ(RulerHitTest(s, false, 22, 110, 10).Part, rpBand);
}

TEST_F(RulerLogicTest, ColumnGapsAndCellEdgesOnTheHorizontalRuler) {
  TRulerState s = letterPage();
  // Columns of 3 and 3.5 inches with a 1-inch gap from x 484 to 580.
  s.ColumnWidths = {4320, 5040};
  s.ColumnGaps = {1440};
  s.EqualColumns = false;
  struct Case {
    std::int32_t X, Y, Part, Grab;
  } cases[] = {
      {483, 10, rpGapLeftEdge, -1}, {580, 10, rpGapRightEdge, 0}, {490, 10, rpColumnGap, -42},
      {532, 10, rpColumnHandle, 0}, {532, 1, rpColumnGap, 0},
  };
  for (const Case& c : cases) {
    const TRulerHit hit = RulerHitTest(s, false, 22, c.X, c.Y);
    EXPECT_EQ(hit.Part, c.Part) << c.X << "," << c.Y;
    EXPECT_EQ(hit.Grab, c.Grab) << c.X << "," << c.Y;
    EXPECT_EQ(hit.Index, 0);
  }
  // With equal columns the middle is spacing only.
  s.EqualColumns = true;
  EXPECT_EQ(RulerHitTest(s, false, 22, 532, 10).Part, rpColumnGap);
  // Outside print layout the gaps are no parts.
  s.ViewMode = vmDraft;
  EXPECT_EQ(RulerHitTest(s, false, 22, 532, 10).Part, rpTextArea);

  TRulerState t = letterPage();
  t.CellEdges = {0, 108, 2880, 2988};
  EXPECT_EQ(RulerHitTest(t, false, 22, 390, 10).Part, rpCellEdge);
  EXPECT_EQ(RulerHitTest(t, false, 22, 390, 10).Index, 1);
}

TEST_F(RulerLogicTest, HintsNameThePartAndItsValue) {
  TRulerState s = letterPage();
  auto hint = [&](std::int32_t Part, bool Vertical = false, std::int32_t Index = -1) {
    TRulerHit h;
    h.Part = Part;
    h.Index = Index;
    return RulerPartHint(s, Vertical, h, static_cast<std::int32_t>(0x80000000u));
  };
  EXPECT_EQ(hint(rpTabSelector), "Tab selector switch");
  EXPECT_EQ(hint(rpLeftZone), "Change page left margin");
  EXPECT_EQ(hint(rpRightMargin), "Page right margin (" + inches(1440) + ")");
  EXPECT_EQ(hint(rpTextArea), "");
  EXPECT_EQ(hint(rpBand), "");
  EXPECT_EQ(hint(rpTopMargin, true), "Top margin (" + inches(1440) + ")");
  TRulerHit preview;
  preview.Part = rpTextArea;
  EXPECT_EQ(RulerPartHint(s, false, preview, 1440), "Add new tab position: " + inches(1440));
  EXPECT_EQ(RulerPartHint(s, true, preview, 1440), "");

  // Mirror margins: the first page (index 0) has its inside margin on the left.
  s.Mirror = true;
  EXPECT_EQ(hint(rpLeftZone), "Change page inside margin");
  EXPECT_EQ(hint(rpRightZone), "Change page outside margin");
  EXPECT_EQ(hint(rpLeftMargin), "Page inside margin (" + inches(1440) + ")");
  s.PageIndex = 1;
  EXPECT_EQ(hint(rpLeftZone), "Change page outside margin");
  EXPECT_EQ(hint(rpRightMargin), "Page inside margin (" + inches(1440) + ")");

  // Indents that differ among the selected paragraphs show the first one's, with a remark.
  s.FallbackLeft = 720;
  s.LeftIndent = static_cast<std::int32_t>(0x80000000u);
  s.FirstIndent = -360;
  EXPECT_EQ(hint(rpHanging),
            "Left indent (" + inches(720) + ") (selected paragraphs have not the same value of left indent each)");
  EXPECT_EQ(hint(rpFirstIndent), "First line outdent (" + inches(-360) + ")");

  // While a header is edited the vertical ruler names only the header's distance.
  s.HeaderFooter = 1;
  EXPECT_EQ(hint(rpTopMargin, true), "Top margin (" + inches(720) + ")");
  EXPECT_EQ(hint(rpBottomMargin, true), "");
}

TEST_F(RulerLogicTest, MarginDragsStayWithinTheirLimits) {
  TRulerState s = letterPage();
  struct Case {
    const char* Name;
    std::int32_t Kind, Delta, Expected;
  } cases[] = {
      {"left to the right stops 180 twips before the right margin", mkLeft, 20000, 12240 - 1440 - 180},
      {"left past the page edge", mkLeft, -5000, 0},
      {"left by a snapped step (1.31 inches)", mkLeft, 440, 1886},
      {"right to the left", mkRight, 20000, 12240 - 1440 - 180},
      {"top down to the bottom", mkTop, 99999, 15840 - 1440 - 180},
      {"header distance at 40 % of the page", mkHeader, 99999, 15840 * 40 / 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DragMarginTo(s, c.Kind, MarginValue(s, c.Kind), MarginValue(s, c.Kind), c.Delta), c.Expected) << c.Name;

  // While a footer is edited its zones drag the bottom margin and the
  // footer's distance; the bottom margin never goes below the footer.
  s.HeaderFooter = 2;
  EXPECT_EQ(MarginKindOfPart(s, rpTopZone), mkBottom);
  EXPECT_EQ(MarginKindOfPart(s, rpBottomZone), mkFooter);
  EXPECT_EQ(DragMarginTo(s, mkBottom, 1440, 1260, -1000), 1260);
  s.HeaderFooter = 1;
  EXPECT_EQ(MarginKindOfPart(s, rpTopZone), mkHeader);
  EXPECT_EQ(MarginKindOfPart(s, rpBottomZone), mkTop);
}

TEST_F(RulerLogicTest, IndentDrags) {
  TRulerState s = letterPage();
  const TIndents now{0, 720, 0};
  struct Case {
    const char* Name;
    std::int32_t Kind, Pos;
    TIndents Expected;
  } cases[] = {
      {"hanging moves the left indent, the first line stays", ikHanging, 1440, {-720, 1440, 0}},
      {"the box moves both", ikLeftBox, 1440, {0, 1440, 0}},
      {"first line alone", ikFirstLine, 2160, {1440, 720, 0}},
      {"first line no further left than the page", ikFirstLine, -99999, {-2160, 720, 0}},
      {"first line no further right than the column", ikFirstLine, 99999, {8640, 720, 0}},
      {"hanging no further left than the page", ikHanging, -99999, {2160, -1440, 0}},
      {"right indent from the column's end", ikRight, 8640, {0, 720, 720}},
      {"right indent into the margin", ikRight, 99999, {0, 720, -1440}},
  };
  for (const Case& c : cases) {
    const TIndents r = DragIndentTo(s, c.Kind, now, c.Pos);
    EXPECT_EQ(r.First, c.Expected.First) << c.Name;
    EXPECT_EQ(r.Left, c.Expected.Left) << c.Name;
    EXPECT_EQ(r.Right, c.Expected.Right) << c.Name;
  }
}

TEST_F(RulerLogicTest, TabClicksAndMoves) {
  TRulerState s = letterPage();
  s.Tabs = {MakeRulerTab(1440, rtkLeft, 0)};
  for (std::int32_t pos : {0, -90, 9361, 1440}) EXPECT_FALSE(AddRulerTab(s, pos, rtkLeft).Add) << pos;
  const TTabClick c = AddRulerTab(s, 720, rtkRight);
  ASSERT_TRUE(c.Add);
  ASSERT_EQ(c.Stops.size(), 2u);
  EXPECT_EQ(RulerTabPosition(c.Stops[0]), 720);
  EXPECT_EQ(RulerTabKind(c.Stops[0]), rtkRight);

  // A full table adds nothing and says so.
  s.Tabs.clear();
  for (std::int32_t i = 1; i <= 50; ++i) s.Tabs.push_back(MakeRulerTab(i * 90, rtkLeft, 0));
  const TTabClick full = AddRulerTab(s, 9000, rtkLeft);
  EXPECT_TRUE(full.Full);
  EXPECT_FALSE(full.Add);
  EXPECT_EQ(TooManyTabsText(), "The Number of Tab Positions in a Tab Table cannot exceed 50.");

  const std::vector<std::int32_t> two = {MakeRulerTab(720, rtkCenter, 1), MakeRulerTab(1440, rtkLeft, 0)};
  const std::vector<std::int32_t> moved = MoveRulerTab(two, 0, 2160, false);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(RulerTabPosition(moved[1]), 2160);
  EXPECT_EQ(moved[1], MakeRulerTab(2160, rtkCenter, 1));
  EXPECT_EQ(MoveRulerTab(two, 0, 2160, true), std::vector<std::int32_t>{MakeRulerTab(1440, rtkLeft, 0)});
}

TEST_F(RulerLogicTest, ColumnDrags) {
  // Two equal columns over 6.5 inches: the spacing follows the dragged edge.
  TColumnLayout equal{{4320, 4320}, {720}, true};
  const TColumnLayout wider = DragColumnGap(equal, 9360, 0, true, 5400, 90);
  EXPECT_EQ(wider.Gaps, std::vector<std::int32_t>{1440});
  EXPECT_EQ(wider.Widths, (std::vector<std::int32_t>{3960, 3960}));
  // Dragged far right, the first column's right edge takes all the room: no spacing.
  EXPECT_EQ(DragColumnGap(equal, 9360, 0, false, 99999, 90).Gaps, std::vector<std::int32_t>{0});

  // Unequal columns: the column on the moving side gives what the gap takes.
  TColumnLayout uneven{{3000, 5640}, {720}, false};
  const TColumnLayout right = DragColumnGap(uneven, 9360, 0, true, 4080, 90);
  EXPECT_EQ(right.Gaps, std::vector<std::int32_t>{1080});
  EXPECT_EQ(right.Widths, (std::vector<std::int32_t>{3000, 5280}));
  const TColumnLayout far = DragColumnGap(uneven, 9360, 0, true, 9000, 90);
  EXPECT_EQ(far.Gaps, std::vector<std::int32_t>{(720 + 5640) * 4 / 5});
  EXPECT_EQ(far.Widths[0] + far.Widths[1] + far.Gaps[0], 9360);
  const TColumnLayout left = DragColumnGap(uneven, 9360, 0, false, 2640, 90);
  EXPECT_EQ(left.Gaps, std::vector<std::int32_t>{1080});
  EXPECT_EQ(left.Widths, (std::vector<std::int32_t>{2640, 5640}));

  // The centre handle moves the width between the two columns, 720 twips each at least.
  const TColumnLayout handle = DragColumnWidth(uneven, 0, 3960);
  EXPECT_EQ(handle.Widths, (std::vector<std::int32_t>{3600, 5040}));
  EXPECT_EQ(DragColumnWidth(uneven, 0, 0).Widths, (std::vector<std::int32_t>{720, 7920}));
  EXPECT_EQ(DragColumnWidth(uneven, 0, 99999).Widths, (std::vector<std::int32_t>{7920, 720}));
}

// ---- In a document window -----------------------------------------------------------

namespace {

class RulerWindowTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    Saved = {Options.View.Ruler, Options.View.VerRuler, Options.General.Measurements};
    Options.View.Ruler = Options.View.VerRuler = 1;
    Options.General.Measurements = 1;
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    Options.View.Ruler = Saved[0];
    Options.View.VerRuler = Saved[1];
    Options.General.Measurements = Saved[2];
    EditingWindowTest::TearDown();
    TableGeometryServices() = TTableGeometryServices{};
  }

  TDoc* Open() {
    TDoc* d = OpenText({"First paragraph of the letter.", "Second paragraph."});
    d->Form->RelayoutView();
    PumpPendingMessages();
    Ruler()->UpdateFromDoc();
    return d;
  }
  TRuler* Ruler() { return DocPtr->Form->Ruler; }
  TRulerGeometry Geometry() { return ComputeRulerGeometry(Ruler()->Shown, false, Ruler()->Shown.PixelsPerInch); }
  const TPageParams& Page() { return DocPtr->GetSectionOfPar(0)->PageParams; }
  std::int32_t Mid() { return Ruler()->Height / 2; }

  std::array<std::uint8_t, 3> Saved{};
};

}  // namespace

TEST_F(RulerWindowTest, DraggingTheLeftMarginChangesTheSectionAsOneStep) {
  Open();
  TRuler* r = Ruler();
  ASSERT_TRUE(r->Visible);
  const TPageParams before = Page();
  const TRulerGeometry g = Geometry();
  r->ButtonDown(g.TextStart - 1, Mid());
  ASSERT_TRUE(r->Dragging());
  EXPECT_TRUE(r->GuideLineShown());
  EXPECT_TRUE(DocPtr->IsWindowTracking());
  r->MouseMoveTo(g.PageEnd + 50, Mid());
  const std::int32_t limit = before.PageWidth - before.RightMargin - 180;
  EXPECT_EQ(r->DragHintText(), FormatTwips(limit, 1));
  EXPECT_EQ(r->Shown.LeftMargin, limit);
  const std::int32_t serial = DocPtr->GetLastOperationSerial();
  r->ButtonUp();
  EXPECT_FALSE(r->Dragging());
  EXPECT_FALSE(r->GuideLineShown());
  EXPECT_EQ(Page().LeftMargin, limit);
  EXPECT_EQ(Page().RightMargin, before.RightMargin);
  EXPECT_NE(DocPtr->GetLastOperationSerial(), serial);
  DocPtr->UndoStep(true);
  EXPECT_EQ(Page().LeftMargin, before.LeftMargin);
}

TEST_F(RulerWindowTest, ADragOnTheRulerScrollsOnlyPastTheRulersEnds) {
  TDoc* d = OpenText(std::vector<std::string>(120, "A line of the long letter."));
  TDocForm* f = d->Form;
  f->RelayoutView();
  PumpPendingMessages();
  d->SetZoom(300);
  PaginateIfNeeded(*d);
  d->ScrollTo(TDocPoint{0, 1500});
  TRuler* r = Ruler();
  r->UpdateFromDoc();
  const TDocPoint before = d->ViewOrigin;
  ASSERT_EQ(before.Y, 1500);
  const TRulerGeometry g = Geometry();
  // The horizontal ruler lies above the view: a margin dragged along it, or
  // above and below it, never scrolls the document.
  r->ButtonDown(g.TextStart - 1, Mid());
  ASSERT_TRUE(r->Dragging());
  for (const POINT at : {POINT{g.TextStart + 40, Mid()}, POINT{g.TextStart + 40, -30}, POINT{g.TextStart + 60, r->Height + 30}}) {
    r->MouseMoveTo(at.x, at.y);
    EXPECT_EQ(f->State & dwsAutoScrollTimer, 0u) << at.x << "," << at.y;
    for (int tick = 0; tick < 20; ++tick) f->AutoScrollStep();
    EXPECT_EQ(d->ViewOrigin.X, before.X) << at.x << "," << at.y;
    EXPECT_EQ(d->ViewOrigin.Y, before.Y) << at.x << "," << at.y;
  }
  // Past the ruler's left end the view scrolls left by 5/9 of the overshoot
  // and the drag follows; the view keeps its height.
  d->ScrollTo(TDocPoint{400, 1500});
  const std::int32_t x0 = d->ViewOrigin.X;
  ASSERT_GT(x0, 0);
  r->MouseMoveTo(-18, Mid());
  EXPECT_NE(f->State & dwsAutoScrollTimer, 0u);
  EXPECT_TRUE(f->AutoScrollStep());
  EXPECT_EQ(d->ViewOrigin.X, x0 - 10);
  EXPECT_EQ(d->ViewOrigin.Y, 1500);
  EXPECT_TRUE(r->Dragging());
  Key(XKB_KEY_Escape);
  EXPECT_EQ(f->State & dwsAutoScrollTimer, 0u);
}

TEST_F(RulerWindowTest, EscapeDuringADragShowsTheDocumentsValuesAgain) {
  Open();
  TRuler* r = Ruler();
  const std::int32_t left = Page().LeftMargin;
  const TRulerGeometry g = Geometry();
  r->ButtonDown(g.TextStart - 1, Mid());
  r->MouseMoveTo(g.TextStart + 100, Mid());
  EXPECT_NE(r->Shown.LeftMargin, left);
  Key(XKB_KEY_Escape);
  EXPECT_FALSE(r->Dragging());
  EXPECT_FALSE(r->GuideLineShown());
  EXPECT_EQ(r->Shown.LeftMargin, left);
  EXPECT_EQ(Page().LeftMargin, left);
  // A release after the cancel changes nothing.
  r->ButtonUp();
  EXPECT_EQ(Page().LeftMargin, left);
  // Losing the focus ends a drag the same way.
  r->ButtonDown(g.TextStart - 1, Mid());
  r->MouseMoveTo(g.TextStart + 100, Mid());
  ASSERT_TRUE(r->Dragging());
  DocPtr->Form->PerformMessage(WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(r->Dragging());
  EXPECT_EQ(r->Shown.LeftMargin, left);
}

TEST_F(RulerWindowTest, TabsAreAddedMovedAndDraggedOff) {
  Open();
  TRuler* r = Ruler();
  const TRulerGeometry g = Geometry();
  const TRulerPlaces p = ComputeRulerPlaces(r->Shown, g);
  // A click in the text area an inch from the indent origin adds a stop there.
  r->ButtonDown(p.IndentOrigin + 96, Mid());
  r->ButtonUp();
  ASSERT_EQ(r->Shown.Tabs.size(), 1u);
  EXPECT_EQ(RulerTabPosition(r->Shown.Tabs[0]), 1440);
  EXPECT_EQ(TabStopsOfTable(DocPtr->GetPar(0)->ParFormat().TabTable), r->Shown.Tabs);

  // Dragged half an inch right it moves.
  r->ButtonDown(p.IndentOrigin + 96, r->Height - 8);
  ASSERT_EQ(r->Drag.Mode, 3);
  r->MouseMoveTo(p.IndentOrigin + 144, r->Height - 8);
  EXPECT_EQ(r->DragHintText(), FormatTwips(2160, 1));
  r->ButtonUp();
  EXPECT_EQ(RulerTabPosition(TabStopsOfTable(DocPtr->GetPar(0)->ParFormat().TabTable).at(0)), 2160);

  // Dragged below the ruler and released it is gone; undo brings it back.
  r->ButtonDown(p.IndentOrigin + 144, r->Height - 8);
  r->MouseMoveTo(p.IndentOrigin + 144, r->Height + 40);
  EXPECT_TRUE(r->Drag.TabRemoved);
  EXPECT_FALSE(r->GuideLineShown());
  r->ButtonUp();
  EXPECT_TRUE(TabStopsOfTable(DocPtr->GetPar(0)->ParFormat().TabTable).empty());
  DocPtr->UndoStep(true);
  EXPECT_EQ(TabStopsOfTable(DocPtr->GetPar(0)->ParFormat().TabTable).size(), 1u);
}

// A double click on a stop opens the tabs dialog on that stop; one on the
// text area opens it with no stop chosen.
TEST_F(RulerWindowTest, ADoubleClickOnAStopOpensTheTabsDialogOnIt) {
  Open();
  TRuler* r = Ruler();
  const TRulerPlaces p = ComputeRulerPlaces(r->Shown, Geometry());
  r->ButtonDown(p.IndentOrigin + 96, Mid());
  r->ButtonUp();
  r->ButtonDown(p.IndentOrigin + 192, Mid());
  r->ButtonUp();
  ASSERT_EQ(r->Shown.Tabs.size(), 2u);
  std::vector<std::int32_t> chosen;
  TCommandHandler tabs;
  tabs.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* Param) {
    chosen.push_back(Param ? Param->Value : -2);
  };
  const TCommandHooks savedHooks = CommandHooks();
  CommandHooks().ActiveDoc = [this] { return DocPtr; };
  CommandManager().Plug(209100, tabs);
  r->DoubleClick(p.IndentOrigin + 192, r->Height - 8);
  r->DoubleClick(p.IndentOrigin + 48, Mid());
  CommandManager().Unplug(209100, 209100);
  CommandHooks() = savedHooks;
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{1, FormatUnset}));
}

TEST_F(RulerWindowTest, AFiftyFirstTabWarnsAndChangesNothing) {
  Open();
  std::vector<std::int32_t> stops;
  for (std::int32_t i = 1; i <= 50; ++i) stops.push_back(MakeRulerTab(i * 180, rtkLeft, 0));
  TFormatTabsRecord record;
  record.DefaultTab = DocPtr->DefaultTabWidth;
  record.TabTable = TabTableOfStops(stops);
  DocPtr->PerformOperation(okTabs, {&record});
  TRuler* r = Ruler();
  r->UpdateFromDoc();
  ASSERT_EQ(r->Shown.Tabs.size(), 50u);
  const std::int32_t table = DocPtr->GetPar(0)->ParFormat().TabTable;
  const TRulerPlaces p = ComputeRulerPlaces(r->Shown, Geometry());
  answering::Texts().clear();
  r->ButtonDown(p.IndentOrigin + 100, 3);
  r->ButtonUp();
  EXPECT_EQ(answering::Texts(), std::vector<std::string>{TooManyTabsText()});
  EXPECT_EQ(DocPtr->GetPar(0)->ParFormat().TabTable, table);
}

TEST_F(RulerWindowTest, IndentMarkersChangeTheSelectedParagraphs) {
  Open();
  TRuler* r = Ruler();
  const TRulerPlaces p = ComputeRulerPlaces(r->Shown, Geometry());
  // The left-indent box half an inch right moves both indents of the caret's paragraph.
  r->ButtonDown(p.Left, r->Height - 2);
  ASSERT_EQ(r->Drag.Mode, 2);
  r->MouseMoveTo(p.Left + 48, r->Height - 2);
  r->ButtonUp();
  EXPECT_EQ(DocPtr->GetPar(0)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(DocPtr->GetPar(1)->ParFormat().LeftIndent, 0);

  // Both paragraphs selected: the markers show the first one's values, dimmed;
  // the hanging marker dragged back to the origin sets both, the first line staying.
  DocPtr->Selection->SetFragment(0, 0, 1, 3);
  r->UpdateFromDoc();
  EXPECT_EQ(r->Shown.LeftIndent, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(r->Shown.FallbackLeft, 720);
  const TRulerPlaces q = ComputeRulerPlaces(r->Shown, Geometry());
  r->ButtonDown(q.Left, r->Height - 6);
  ASSERT_EQ(r->Drag.Kind, ikHanging);
  r->MouseMoveTo(q.Left - 48, r->Height - 6);
  r->ButtonUp();
  for (std::int32_t par : {0, 1}) {
    EXPECT_EQ(DocPtr->GetPar(par)->ParFormat().LeftIndent, 0) << par;
    EXPECT_EQ(DocPtr->GetPar(par)->ParFormat().FirstIndent, 720) << par;
  }
}

TEST_F(RulerWindowTest, AGuideLineDrawnTwiceLeavesThePixels) {
  Open();
  TRuler* r = Ruler();
  TDocForm* f = DocPtr->Form;
  const std::int32_t x = f->ViewRect.left + 120 - r->Left;
  HDC dc = GetDC(f->Handle);
  std::vector<COLORREF> before;
  for (std::int32_t y = f->ViewRect.top; y < f->ViewRect.top + 16; ++y) before.push_back(GetPixel(dc, r->Left + x, y));
  r->ShowDragLine(x);
  EXPECT_NE(GetPixel(dc, r->Left + x, f->ViewRect.top), before[0]);
  EXPECT_EQ(GetPixel(dc, r->Left + x, f->ViewRect.top + 1), before[1]);
  r->EraseDragLine();
  std::vector<COLORREF> after;
  for (std::int32_t y = f->ViewRect.top; y < f->ViewRect.top + 16; ++y) after.push_back(GetPixel(dc, r->Left + x, y));
  ReleaseDC(f->Handle, dc);
  EXPECT_EQ(after, before);
}

TEST_F(RulerWindowTest, HoverHintsAndTheNewTabPreview) {
  Open();
  TRuler* r = Ruler();
  const TRulerGeometry g = Geometry();
  const TRulerPlaces p = ComputeRulerPlaces(r->Shown, g);
  EXPECT_EQ(r->HintAt(g.TextStart - 1, Mid()), "Change page left margin");
  EXPECT_EQ(r->HintAt(5, 5), "Tab selector switch");
  // Over the text area the preview of the tab a click adds, with its place.
  EXPECT_EQ(r->HintAt(p.IndentOrigin + 96, Mid()), "");
  r->UpdateTabPreview(p.IndentOrigin + 96, Mid());
  EXPECT_TRUE(r->PreviewShown);
  EXPECT_EQ(r->HintAt(p.IndentOrigin + 96, Mid()), "Add new tab position: " + FormatTwips(1440, 1));
  // The hint machinery asks the ruler like any control; no hint while a window holds the mouse.
  THintInfo info;
  info.CursorPos = POINT{g.TextStart - 1, Mid()};
  EXPECT_EQ(r->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.HintStr, u"Change page left margin");
  EXPECT_EQ(info.ReshowTimeout, 500);
  // Leaving the ruler takes the preview away.
  r->UpdateTabPreview(g.TextStart - 1, Mid());
  EXPECT_FALSE(r->PreviewShown);
  // The selector steps through the tab kinds and back to left.
  for (std::int32_t k : {rtkCenter, rtkRight, rtkDecimal, rtkBar, rtkLeft}) {
    r->ButtonDown(5, 5);
    r->ButtonUp();
    EXPECT_EQ(TRuler::TabKind(), k);
  }
}

TEST_F(RulerWindowTest, EveryTabGlyphHasItsStemAtTheTabsPosition) {
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
          "\\pard\\tx720\\tqc\\tx1440\\tqr\\tx2160\\tqdec\\tx2880\\tb3600\\f0 Tabs\\par}\n");
  TRuler* r = Ruler();
  r->UpdateFromDoc();
  r->Invalidate();
  PumpPendingMessages();
  const TRulerPlaces p = ComputeRulerPlaces(r->Shown, Geometry());
  ASSERT_EQ(p.Tabs.size(), 5u);
  HDC dc = GetDC(r->Handle);
  auto black = [&](std::int32_t X, std::int32_t Y) { return (GetPixel(dc, X, Y) & 0xFFFFFF) == 0; };
  // The stem's top row, then the foot's (left end, right end) relative to
  // the position: left, centre, right, decimal, bar (no foot).
  const std::int32_t top = r->Height / 2 + 1, foot = top + 5;
  const struct {
    const char* Kind;
    std::int32_t From, To;
  } glyphs[] = {{"left", 0, 5}, {"centre", -3, 4}, {"right", -4, 1}, {"decimal", -3, 4}, {"bar", 0, 1}};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::int32_t x = p.Tabs[i];
    EXPECT_TRUE(black(x, top) && black(x + 1, top)) << glyphs[i].Kind << ": the stem starts at the position";
    EXPECT_FALSE(black(x - 1, top)) << glyphs[i].Kind;
    EXPECT_TRUE(black(x + glyphs[i].From, foot) && black(x + glyphs[i].To, foot)) << glyphs[i].Kind;
    EXPECT_FALSE(black(x + glyphs[i].From - 1, foot) || black(x + glyphs[i].To + 1, foot)) << glyphs[i].Kind;
  }
  ReleaseDC(r->Handle, dc);
}

TEST_F(RulerWindowTest, InATableCellIndentsCountFromTheCellsText) {
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
          "\\trowd\\trgaph108\\trleft0\\cellx2000\\cellx5000\\pard\\intbl\\f0 One\\cell Two\\cell\\row\n"
          "\\pard After\\par}\n");
  MoveCaretTo(*DocPtr, 1, 1, 0, 0);
  TRuler* r = Ruler();
  r->UpdateFromDoc();
  // The second cell runs from 2000 to 5000 twips with 108 twips of padding each side.
  EXPECT_EQ(r->Shown.IndentOrigin, 2108);
  EXPECT_EQ(r->Shown.ColumnLeft + r->Shown.ColumnWidth - r->Shown.RightSpace, 4892);
  // Both cell edges show as blocks: the row's left, the inner edge and the right.
  ASSERT_EQ(r->Shown.CellEdges.size(), 6u);
  EXPECT_EQ(r->Shown.CellEdges[2], 2000 - 108);
  EXPECT_EQ(r->Shown.CellEdges[3], 2000 + 108);
}

TEST_F(RulerWindowTest, AWideRowShowsTheEdgesOfItsFirst64Cells) {
  // Cells of 120 twips: a row of n cells has n + 1 edges, at most 64 shown.
  for (const int cells : {20, 63, 70}) {
    std::string row = "\\trowd\\trgaph0\\trleft0";
    for (int i = 1; i <= cells; ++i) row += "\\cellx" + std::to_string(i * 120);
    row += "\\pard\\intbl\\f0 ";
    for (int i = 0; i < cells; ++i) row += "x\\cell ";
    OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n" + row + "\\row\n\\pard After\\par}\n");
    MoveCaretTo(*DocPtr, 0, 0, 0, 0);
    Ruler()->UpdateFromDoc();
    const std::vector<std::int32_t>& edges = Ruler()->Shown.CellEdges;
    const int shown = std::min(cells + 1, 64);
    ASSERT_EQ(edges.size(), static_cast<std::size_t>(2 * shown)) << cells;
    EXPECT_EQ(edges[2 * shown - 1], (shown - 1) * 120) << cells;
    TDocForm* f = DocPtr->Form;
    DocPtr->Form = nullptr;
    f->Doc = nullptr;
    f->Free();
    delete DocPtr;
    DocPtr = nullptr;
  }
}

TEST_F(RulerLogicTest, VerticalRulerWhileHeadersAreEditedOrWhiteSpaceIsHidden) {
  // The page from y 10 to 1066 at 96 pixels per inch: one inch is 96 pixels.
  struct Case {
    const char* Name;
    std::uint8_t HeaderFooter;
    bool HideWhiteSpace;
    std::int32_t TextStart, TextEnd;
    bool Zones;
  } cases[] = {
      {"the body", 0, false, 106, 970, true},
      {"a header: from its distance down to the top margin", 1, false, 58, 106, true},
      {"a footer: from the bottom margin down to its distance", 2, false, 970, 1018, true},
      {"white space hidden: the band is the text", 0, true, 17, 1059, false},
  };
  for (const Case& c : cases) {
    TRulerState s = letterPage();
    s.HeaderFooter = c.HeaderFooter;
    s.HideWhiteSpace = c.HideWhiteSpace;
    const TRulerGeometry g = ComputeRulerGeometry(s, true, 96);
    EXPECT_EQ(g.TextStart, c.TextStart) << c.Name;
    EXPECT_EQ(g.TextEnd, c.TextEnd) << c.Name;
    EXPECT_EQ(g.LeadZone, c.Zones) << c.Name;
    EXPECT_EQ(g.TrailZone, c.Zones) << c.Name;
  }
  // In print preview the white space shows.
  TRulerState s = letterPage();
  s.HideWhiteSpace = s.PrintPreview = true;
  EXPECT_EQ(ComputeRulerGeometry(s, true, 96).TextStart, 106);
}

TEST_F(RulerWindowTest, ARulerAskedToPaintWhileAnOperationRunsLeavesARepaintDue) {
  Open();
  TRuler* r = Ruler();
  ASSERT_TRUE(r->Visible);
  r->Rendered = false;
  DocPtr->SetFlag(mfOperationRunning, true);
  DocPtr->SetFlag(mfPaintRequested, false);
  r->Invalidate();
  PumpPendingMessages();
  EXPECT_TRUE(DocPtr->Flag(mfPaintRequested));
  EXPECT_FALSE(r->Rendered) << "nothing read from the document";
  DocPtr->SetFlag(mfOperationRunning, false);
  r->Invalidate();
  PumpPendingMessages();
  EXPECT_TRUE(r->Rendered);
}

TEST_F(RulerWindowTest, TheTextAreaAndTheIndentMarkersStandOverTheText) {
  // The text starts after the page's margin in print layout and after the
  // draft views' own left area in the other two, whatever the page's margin;
  // the views are switched in turn on one document.
  const std::uint8_t savedMode = Options.NewDoc.ViewMode;
  for (const std::int32_t margin : {720, 1440, 2880}) {
    const std::string m = std::to_string(margin);
    OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\margl" + m + "\\margr" + m +
            "\n\\pard\\f0 Flush paragraph\\par\n\\pard\\li720\\f0 Indented paragraph\\par}\n");
    for (const std::uint8_t mode : {vmPrintLayout, vmDraft, vmDraftWrapped, vmDraft, vmPrintLayout}) {
      SCOPED_TRACE("view " + std::to_string(mode) + ", margin " + m);
      DocPtr->SetViewMode(mode);
      RepaintDocument(*DocPtr);
      PumpPendingMessages();
      TRuler* r = Ruler();
      // Ruler pixels of a client point of the window.
      auto along = [&](std::int32_t Par) { return PointOf(Par, 0).x - r->Left; };
      MoveCaretTo(*DocPtr, 0, 0, 0, 0);
      r->UpdateFromDoc();
      const TRulerGeometry g = Geometry();
      EXPECT_NEAR(g.TextStart, along(0), 1);
      EXPECT_NEAR(ComputeRulerPlaces(r->Shown, g).Left, along(0), 1);
      // The text area is as wide as the lines the paragraph wraps at.
      TLine* line = DocPtr->GetPar(0)->GetLine(0);
      ASSERT_TRUE(line && line->Box);
      EXPECT_EQ(r->Shown.TextWidth, GetTextWidth(line->Box, *DocPtr->GetPar(0)));
      MoveCaretTo(*DocPtr, 1, 0, 0, 0);
      r->UpdateFromDoc();
      EXPECT_NEAR(ComputeRulerPlaces(r->Shown, Geometry()).Left, along(1), 1) << "the left-indent marker";
    }
    TDocForm* f = DocPtr->Form;
    DocPtr->Form = nullptr;
    f->Doc = nullptr;
    f->Free();
    delete DocPtr;
    DocPtr = nullptr;
  }
  Options.NewDoc.ViewMode = savedMode;
}
