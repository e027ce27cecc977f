// Mouse scripts on list labels (the item, its level, its whole list, Ctrl
// toggling items), Ctrl-clicks on table zones and in the selection bar,
// double clicks on table zones, and the format pick tool.
#include "tests/ui/docwindow/EditingFixture.h"

#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/Formats.h"
#include "operations/ListNumbering.h"
#include "ui/commands/CommandHooks.h"
#include "ui/docwindow/DocFormHooks.h"
#include "tests/support/TableHelpers.h"

namespace {

// Every selected range, "p:o-p:o" each, in order.
std::string ranges(const TDoc& Doc) {
  std::string out;
  if (Doc.Selection->IsEmpty()) return out;
  for (std::int32_t i = 0; i < Doc.Selection->GetCount(); ++i) {
    const TFragment& f = *Doc.Selection->GetItem(i);
    if (!out.empty()) out += " ";
    out += std::to_string(f.StartPos.Par) + ":" + std::to_string(f.StartPos.Offset) + "-" +
           std::to_string(f.EndPos.Par) + ":" + std::to_string(f.EndPos.Offset);
  }
  return out;
}

// A two-level numbered list with a plain paragraph after it and a one-level
// list of its own.
const char* const listDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
    "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
    "{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-360\\li1440}\\listid20}"
    "{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
    "\\listid30}}"
    "{\\*\\listoverridetable{\\listoverride\\listid20\\ls2}{\\listoverride\\listid30\\ls3}}\n"
    "\\pard\\f0\\fs24\\ls2\\ilvl0\\fi-360\\li720 One\\par\n"
    "\\pard\\ls2\\ilvl1\\fi-360\\li1440 Sub\\par\n"
    "\\pard\\ls2\\ilvl0\\fi-360\\li720 Two\\par\n"
    "\\pard Plain\\par\n"
    "\\pard\\ls3\\fi-360\\li720 Other\\par\n}\n";

class ListLabelClickTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    InstallListNumbering();
  }
  // A point on the label of Par: a quarter inch left of its text.
  POINT Label(std::int32_t Par) {
    POINT p = PointOf(Par, 0);
    p.x -= DocPtr->ZoomValue(DocPtr->TwipsToPixelsX(360)) / 2;
    return p;
  }
};

TEST_F(ListLabelClickTest, LabelsSelectTheItemItsLevelOrTheWholeListAndCtrlTogglesItems) {
  OpenRtf(listDocument);
  TDocHitInfo hit;
  const POINT two = Label(2);
  DocPtr->Form->HitTest(two.x, two.y, hit, 0);
  ASSERT_TRUE(hit.OnListLabel);
  const POINT plainBar{PointOf(3, 0).x - 20, PointOf(3, 0).y};
  DocPtr->Form->HitTest(plainBar.x, plainBar.y, hit, 0);
  EXPECT_TRUE(hit.LeftOfText);
  EXPECT_FALSE(hit.OnListLabel) << "no label on a plain paragraph";

  // (The points are taken first: finding them moves the caret.)
  const POINT zero = Label(0), four = Label(4), text = PointOf(3, 2);
  Click(two);
  EXPECT_EQ(ranges(*DocPtr), "2:0-2:4") << "the clicked item";
  EXPECT_TRUE(DocPtr->Flag(mfLabelSelection));
  // Ctrl adds an item, and takes it away again.
  Headless->AdvanceClock(1000);
  Click(zero, MOD_CONTROL_DOWN);
  EXPECT_EQ(ranges(*DocPtr), "0:0-0:4 2:0-2:4");
  Headless->AdvanceClock(1000);
  Click(two, MOD_CONTROL_DOWN);
  EXPECT_EQ(ranges(*DocPtr), "0:0-0:4");
  // A double click: the items of that level; a triple click: every level,
  // the touching items joined.
  Headless->AdvanceClock(1000);
  Click(zero);
  Click(zero);
  EXPECT_EQ(ranges(*DocPtr), "0:0-0:4 2:0-2:4");
  Click(zero);
  EXPECT_EQ(ranges(*DocPtr), "0:0-2:4");
  // The one-level list is a list of its own.
  Headless->AdvanceClock(1000);
  Click(four);
  Click(four);
  EXPECT_EQ(ranges(*DocPtr), "4:0-4:6");
  // A click in the text ends the label selection.
  Headless->AdvanceClock(1000);
  Click(text);
  EXPECT_EQ(Sel(), "");
  EXPECT_FALSE(DocPtr->Flag(mfLabelSelection));
}

class CtrlZoneTest : public EditingWindowTest {
 public:
  void OpenTable() {
    OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
            "\\pard\\f0\\fs24 Before\\par\n" +
            testsupport::RtfTableRows({{"A1", "B1"}, {"A2", "B2"}}, 3000, "\\trleft600") + "\\pard After\\par\n}\n");
  }
  // A point in the strip inside the left edge of the cell holding Par.
  POINT CellZone(std::int32_t Par) {
    const POINT at = PointOf(Par, 0);
    TDocHitInfo hit;
    DocPtr->Form->HitTest(at.x, at.y, hit, 0);
    EXPECT_NE(hit.Cell, nullptr);
    if (!hit.Cell) return at;
    std::int32_t x = 0, y = 0;
    hit.Cell->GetAbsolutePos(0, 0, x, y);
    POINT a;
    DocPtr->Form->DocToClient(POINT{x, y}, a);
    return POINT{a.x + 3, at.y};
  }
  // The first paragraph of each selected cell, by its text.
  std::string Cells() {
    std::string out;
    for (std::int32_t i = 0; i < DocPtr->Selection->GetCount(); ++i) {
      const TFragment& f = *DocPtr->Selection->GetItem(i);
      for (std::int32_t p = f.StartPos.Par; p <= f.EndPos.Par; ++p) {
        const std::string t = Text(p);
        if (t.size() == 2 && (p < f.EndPos.Par || f.EndPos.Offset > 0)) out += (out.empty() ? "" : " ") + t;
      }
    }
    return out;
  }
  void Press(POINT At, std::uint32_t Mods = 0) {
    Headless->AdvanceClock(1000);
    Click(At, Mods);
  }
};

TEST_F(CtrlZoneTest, CtrlClicksOnCellZonesAddAndRemoveCells) {
  OpenTable();
  const std::int32_t a1 = 1, b1 = 2, a2 = 4, b2 = 5;
  ASSERT_EQ(Text(b2), "B2");
  struct TStep {
    const char* What;
    std::int32_t Cell;
    std::uint32_t Mods;
    const char* Cells;
  } steps[] = {
      {"a plain click on A1's zone", a1, 0, "A1"},
      {"Ctrl adds B2", b2, MOD_CONTROL_DOWN, "A1 B2"},
      {"Ctrl adds A2", a2, MOD_CONTROL_DOWN, "A1 A2 B2"},
      {"Ctrl on a selected cell removes it", a1, MOD_CONTROL_DOWN, "A2 B2"},
      {"and again adds it back", a1, MOD_CONTROL_DOWN, "A1 A2 B2"},
      {"a plain click starts over", b1, 0, "B1"},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    Press(CellZone(s.Cell), s.Mods);
    EXPECT_EQ(Cells(), s.Cells);
  }
  // A Ctrl-click in the text of a selected cell takes that cell away.
  Press(CellZone(a2));
  Press(CellZone(b2), MOD_CONTROL_DOWN);
  ASSERT_EQ(Cells(), "A2 B2");
  Press(PointOf(b2, 1), MOD_CONTROL_DOWN);
  EXPECT_EQ(Cells(), "A2");
}

TEST_F(CtrlZoneTest, TheEmptySpaceOfASelectedCellIsOnTheSelection) {
  OpenTable();
  const std::int32_t a1 = 1, b1 = 2;
  Press(CellZone(a1));
  ASSERT_EQ(Cells(), "A1");
  // Right of each cell's text, inside the cell.
  auto emptySpace = [&](std::int32_t Par) {
    const POINT at = PointOf(Par, 0);
    TDocHitInfo hit;
    DocPtr->Form->HitTest(at.x, at.y, hit, 0);
    std::int32_t x = 0, y = 0;
    hit.Cell->GetAbsolutePos(0, 0, x, y);
    POINT p;
    DocPtr->Form->DocToClient(POINT{x + hit.Cell->PixelBounds.Width() - 8, y + 2}, p);
    DocPtr->Form->HitTest(p.x, p.y, hit, 0);
    return hit.InSelection;
  };
  EXPECT_TRUE(emptySpace(a1));
  EXPECT_FALSE(emptySpace(b1));
}

TEST_F(CtrlZoneTest, DoubleClicksOnZonesSelectTheRowOrTheTable) {
  OpenTable();
  Press(CellZone(5));
  Click(CellZone(5));
  EXPECT_EQ(Cells(), "A2 B2") << "a double click in a cell's zone: its row";
  // Left of a row: the whole table.
  POINT row = CellZone(1);
  row.x -= 11;
  Press(row);
  Click(row);
  EXPECT_EQ(Cells(), "A1 B1 A2 B2");
}

TEST_F(CtrlZoneTest, CtrlInTheSelectionBarAddsLinesOrSelectsEverything) {
  OpenText({"First line", "Second line", "Third line"});
  auto bar = [&](std::int32_t Par) {
    POINT p = PointOf(Par, 0);
    p.x -= 30;
    return p;
  };
  Press(bar(1), MOD_CONTROL_DOWN);
  EXPECT_EQ(Sel(), "0:0-2:11") << "nothing selected: everything";
  Press(bar(0));
  EXPECT_EQ(ranges(*DocPtr), "0:0-0:11");
  Press(bar(2), MOD_CONTROL_DOWN);
  EXPECT_EQ(ranges(*DocPtr), "0:0-0:11 2:0-2:11") << "the line joins the selection";
}

TEST_F(CtrlZoneTest, DoubleClicksBesideThePagesHideWhiteSpaceOrOpenThePageSettings) {
  OpenText({"Text"});
  PaginateIfNeeded(*DocPtr);
  std::vector<TCommandId> ran;
  TCommandHandler recorder;
  recorder.Execute = [&](TCommandManager&, TCommandId Id) { ran.push_back(Id); };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(8110, recorder);
  CommandManager().Plug(260, recorder);
  TPageRect page;
  GetPageRect(*DocPtr, 0, page);
  POINT above, aside;
  DocPtr->Form->DocToClient(POINT{page.Left + 50, page.Top - 8}, above);
  DocPtr->Form->DocToClient(POINT{page.Left - 6, page.Top + 100}, aside);
  Press(above);
  Click(above);
  Press(aside);
  Click(aside);
  CommandManager().Unplug(8110, 8110);
  CommandManager().Unplug(260, 260);
  EXPECT_EQ(ran, (std::vector<TCommandId>{8110, 260}));
  EXPECT_EQ(Sel(), "");
}

class FormatPickTest : public EditingWindowTest {
 public:
  void TearDown() override {
    CommandHooks().State = nullptr;
    DocFormHooks().AddFormatToPalette = nullptr;
    CommandManager().Unplug(700, 700);
    EditingWindowTest::TearDown();
  }
};

TEST_F(FormatPickTest, ThePickToolTakesTheFormatUnderTheMouseToThePaletteAndEnds) {
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\pard\\f0\\fs24 plain \\b bold\\b0  end\\par}");
  std::int32_t tool = 6;
  CommandHooks().State = [&tool](TShellState S) { return S == TShellState::MouseTool ? tool : 0; };
  std::vector<bool> picked;
  DocFormHooks().AddFormatToPalette = [&](TDoc*, const TCharFormat& F) { picked.push_back(F.Bold != 0); };
  TCommandHandler toolOff;
  toolOff.Execute = [&](TCommandManager&, TCommandId) { tool = 0; };
  toolOff.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(700, toolOff);
  const TTextPos caret = DocPtr->Caret;
  Click(PointOf(0, 8));
  EXPECT_EQ(picked, std::vector<bool>{true});
  EXPECT_EQ(tool, 0) << "the tool ends";
  EXPECT_TRUE(TextPosEqual(DocPtr->Caret, caret)) << "the click selects nothing";
}

}  // namespace
