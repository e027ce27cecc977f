// Key scripts on the document window: each row is a key, and the caret and
// selection it leaves.
#include "tests/ui/docwindow/EditingFixture.h"

#include "document/layout/Box.h"
#include "document/layout/Line.h"
#include "document/model/Field.h"
#include "document/model/TableStructure.h"
#include "document/layout/DocLayout.h"
#include "core/settings/Options.h"
#include "operations/CellNavigation.h"
#include "operations/ListOperations.h"
#include "operations/TableRowsColumns.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/NavigationCommands.h"
#include "tests/support/TableHelpers.h"

namespace {

constexpr std::uint32_t S = MOD_SHIFT_DOWN, C = MOD_CONTROL_DOWN;

struct TStep {
  std::uint32_t Keysym;
  std::uint32_t Mods;
  const char* Caret;
  const char* Selection;
};

void RunScript(EditingWindowTest& T, const std::vector<TStep>& Steps) {
  int row = 0;
  for (const TStep& s : Steps) {
    T.Key(s.Keysym, s.Mods);
    EXPECT_EQ(T.Pos(), s.Caret) << "row " << row;
    EXPECT_EQ(T.Sel(), s.Selection) << "row " << row;
    ++row;
  }
}

class EditingKeysTest : public EditingWindowTest {
 public:
  // The place where the body text of a laid-out page begins, as "par:offset".
  std::string FirstLineOf(std::int32_t Page) {
    const TLine* line = DocPtr->Pages->Get<TPage>(Page)->FindFirstLine(StoriesBody);
    return line ? std::to_string(line->Par->Index) + ":" + std::to_string(line->FirstChar) : "none";
  }
};

bool PageRectEmpty(TDocForm* F) { return F->PageKeyRect.right <= F->PageKeyRect.left; }

TEST_F(EditingKeysTest, HorizontalKeysMoveAndExtend) {
  OpenText({"Alpha beta gamma", "Second line", "Hi", "Last one"});
  RunScript(*this, {
                       {XKB_KEY_Right, 0, "0:1", ""},
                       {XKB_KEY_End, 0, "0:16", ""},
                       {XKB_KEY_Right, 0, "1:0", ""},  // over the paragraph mark
                       {XKB_KEY_Left, 0, "0:16", ""},
                       {XKB_KEY_Home, 0, "0:0", ""},
                       {XKB_KEY_Right, C, "0:6", ""},
                       {XKB_KEY_Right, C, "0:11", ""},
                       {XKB_KEY_Left, C, "0:6", ""},
                       {XKB_KEY_End, S, "0:16", "0:6-0:16"},
                       // Home with a selection: first to its start, then to the line's start.
                       {XKB_KEY_Home, 0, "0:0", ""},
                       {XKB_KEY_Right, S, "0:1", "0:0-0:1"},
                       {XKB_KEY_Right, S, "0:2", "0:0-0:2"},
                       {XKB_KEY_Left, 0, "0:0", ""},  // collapses at the start
                       {XKB_KEY_Right, S, "0:1", "0:0-0:1"},
                       {XKB_KEY_Right, 0, "0:1", ""},  // collapses at the end
                       {XKB_KEY_Left, S, "0:0", "0:0-0:1"},
                       {XKB_KEY_End, C, "3:8", ""},
                       {XKB_KEY_Left, S, "3:7", "3:7-3:8"},
                       {XKB_KEY_Home, C, "0:0", ""},
                       {XKB_KEY_Left, 0, "0:0", ""},  // nothing before the story's start
                       // End with a selection: first to its end, then to the end of that line.
                       {XKB_KEY_Right, S, "0:1", "0:0-0:1"},
                       {XKB_KEY_Down, S, "1:1", "0:0-1:1"},
                       {XKB_KEY_End, 0, "1:11", ""},
                   });
}

TEST_F(EditingKeysTest, EnterSelectsTheHighlightedInstancesWhenTheOptionAsks) {
  const std::uint32_t saved = Options.Edit.Flags;
  struct TCase {
    const char* What;
    bool Option, AllFound;
    bool Selects;  // the instances become the selection
  } cases[] = {
      {"the option on, all found", true, true, true},
      {"the option off", false, true, false},
      {"still searching", true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    OpenText({"beta one beta two beta"});
    Options.Edit.Flags = c.Option ? (saved | 0x40000u) : (saved & ~0x40000u);
    SetSelection(*DocPtr, 0, 0, 0, 4, 0);
    DocPtr->OccurrenceSelection->SetFragment(0, 0, 0, 4);
    for (std::int32_t at : {9, 18}) {
      TFragment f;
      MakeFragment(0, at, 0, at + 4, f);
      DocPtr->OccurrenceSelection->Insert(DocPtr->OccurrenceSelection->GetCount(), f);
    }
    DocPtr->OccurrenceState = c.AllFound ? -2 : 0;
    Key(XKB_KEY_Return);
    std::string ranges;
    for (std::int32_t i = 0; i < DocPtr->Selection->GetCount(); ++i) {
      const TFragment& f = *DocPtr->Selection->GetItem(i);
      ranges += std::to_string(f.StartPos.Par) + ":" + std::to_string(f.StartPos.Offset) + "-" +
                std::to_string(f.EndPos.Par) + ":" + std::to_string(f.EndPos.Offset) + " ";
    }
    EXPECT_EQ(ranges, c.Selects ? "0:0-0:4 0:9-0:13 0:18-0:22 " : "0:0-0:4 ");
    TDocForm* f = DocPtr->Form;
    DocPtr->Form = nullptr;
    f->Doc = nullptr;
    f->Free();
    delete DocPtr;
    DocPtr = nullptr;
  }
  Options.Edit.Flags = saved;
}

TEST_F(EditingKeysTest, ExtendingTakesTheParagraphMarks) {
  OpenText({"One", "Two"});
  RunScript(*this, {
                       {XKB_KEY_End, 0, "0:3", ""},
                       // The mark itself; the caret shows before it.
                       {XKB_KEY_Right, S, "0:3", "0:3-0:4"},
                       {XKB_KEY_Right, S, "1:1", "0:3-1:1"},
                       {XKB_KEY_Left, S, "1:0", "0:3-0:4"},
                       {XKB_KEY_End, C | S, "1:3", "0:3-1:4"},  // the final mark too
                       {XKB_KEY_Home, C | S, "0:0", "0:0-0:3"},
                   });
}

TEST_F(EditingKeysTest, UpAndDownKeepTheGoalColumnThroughAShortLine) {
  OpenText({"Long line of text number one", "Hi", "Long line of text number two"});
  Caret(0, 20);
  RunScript(*this, {
                       {XKB_KEY_Down, 0, "1:2", ""},  // the end of the short line
                       {XKB_KEY_Down, 0, "2:20", ""},  // back at the goal column
                       {XKB_KEY_Up, 0, "1:2", ""},
                       {XKB_KEY_Up, 0, "0:20", ""},
                       {XKB_KEY_Up, 0, "0:20", ""},  // on the first line nothing moves
                       {XKB_KEY_Up, S, "0:0", "0:0-0:20"},  // Shift+Up there goes to the story's start
                   });
  // Another key forgets the goal column.
  Caret(0, 20);
  Key(XKB_KEY_Down);
  Key(XKB_KEY_Left);
  Key(XKB_KEY_Down);
  EXPECT_EQ(Pos(), "2:1");
}

TEST_F(EditingKeysTest, PageKeysKeepTheCaretHeightAndEndAtTheStoryEnds) {
  std::vector<std::string> pars;
  for (int i = 0; i < 300; ++i) pars.push_back("Paragraph " + std::to_string(i));
  TDoc* d = OpenText(pars);
  TDocForm* f = d->Form;
  // Page Up at the top: the story's start.
  Caret(3, 4);
  Key(XKB_KEY_Page_Up);
  EXPECT_EQ(Pos(), "0:0");
  Key(XKB_KEY_Page_Down);
  const std::int32_t height = GetDocLayout(*d).CaretY - d->ViewOrigin.Y;
  const std::int32_t firstPar = d->Caret.Par;
  EXPECT_GT(firstPar, 5);
  EXPECT_GT(d->ViewOrigin.Y, 0);
  for (int i = 0; i < 3; ++i) {
    Key(XKB_KEY_Page_Down);
    // Within a line of where it was: the caret lands on the line at that height.
    EXPECT_NEAR(GetDocLayout(*d).CaretY - d->ViewOrigin.Y, height, GetDocLayout(*d).CaretHeight) << i;
  }
  EXPECT_GT(d->Caret.Par, firstPar);
  // Held to the end, the caret reaches the last line.
  for (int i = 0; i < 200 && d->Caret.Par < 299; ++i) Key(XKB_KEY_Page_Down);
  Key(XKB_KEY_Page_Down);
  EXPECT_EQ(d->Caret.Par, 299);
  EXPECT_TRUE(PageRectEmpty(f) == false);
  Key(XKB_KEY_Left);
  EXPECT_TRUE(PageRectEmpty(f));
}

TEST_F(EditingKeysTest, InTheWholePageZoomsPageKeysBrowseByPagesTwoInTheTwoPageZoom) {
  TDoc* d = OpenText({"Page one", "\\page Page two", "\\page Page three", "\\page Page four", "\\page Page five"});
  PaginateIfNeeded(*d);
  ASSERT_GE(d->Pages->Count, 5);
  // Previous and Next as the browse commands do it for pages: the caret to
  // the page before or after (each paragraph but the first starts with its page break).
  std::vector<std::uint8_t> browsed;
  TCommandHandler browse;
  browse.Execute = [&](TCommandManager&, TCommandId Id) {
    browsed.push_back(Options.Internal.NavObjType);
    const std::int32_t par = d->Caret.Par + (Id == 4226 ? 1 : -1);
    if (par >= 0 && par < 5) MoveCaretTo(*d, par, par > 0 ? 1 : 0, 0, 0);
  };
  browse.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(4225, browse);
  CommandManager().Plug(4226, browse);
  const std::uint8_t savedBrowse = Options.Internal.NavObjType;
  Options.Internal.NavObjType = 2;  // headings
  struct TCase {
    std::uint8_t Zoom;
    std::uint32_t Keysym;
    std::int32_t From, To;
  } cases[] = {
      {zmWholePage, XKB_KEY_Page_Down, 0, 1},
      {zmWholePage, XKB_KEY_Page_Up, 3, 2},
      {zmTwoPages, XKB_KEY_Page_Down, 0, 2},
      {zmTwoPages, XKB_KEY_Page_Up, 3, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Zoom) + " " + std::to_string(c.From));
    d->ZoomMode = c.Zoom;
    Caret(c.From, c.From > 0 ? 1 : 0);
    browsed.clear();
    Key(c.Keysym);
    EXPECT_EQ(d->Caret.Par, c.To);
    EXPECT_EQ(browsed, std::vector<std::uint8_t>(static_cast<std::size_t>(std::abs(c.To - c.From)), 4))
        << "by pages";
    EXPECT_EQ(Options.Internal.NavObjType, 2) << "the browse object comes back";
  }
  CommandManager().Unplug(4225, 4226);
  Options.Internal.NavObjType = savedBrowse;
  d->ZoomMode = zmFixed;
}

TEST_F(EditingKeysTest, InTheWholePageZoomsPageDownGoesThroughThePagesWithTheBrowseCommands) {
  // Seven pages, each paragraph after the first on a page of its own; the
  // two-page zoom shows the first page alone on the right, as a cover.
  std::vector<std::string> pars{"Cover"};
  for (int i = 2; i <= 7; ++i) pars.push_back("\\page Page " + std::to_string(i));
  TDoc* d = OpenText(pars);
  PaginateIfNeeded(*d);
  ASSERT_EQ(d->Pages->Count, 7);
  PlugNavigationCommands(CommandManager());
  CommandHooks().ActiveDoc = [this] { return DocPtr; };
  const std::uint8_t savedBrowse = Options.Internal.NavObjType;
  Options.Internal.NavObjType = 2;  // headings
  struct TCase {
    std::uint8_t Zoom;
    std::vector<std::int32_t> DownPages, UpPages;
  } cases[] = {
      {zmWholePage, {1, 2, 3}, {2, 1, 0}},
      // Two pages a row: from the cover page on, the caret goes a row at a time.
      {zmTwoPages, {2, 4, 6}, {4, 2, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Zoom));
    SetZoomMode(*d, c.Zoom);
    d->Form->RelayoutView();
    Caret(0, 0);
    d->ScrollToY(0);
    for (const std::int32_t page : c.DownPages) {
      const std::int32_t origin = d->ViewOrigin.Y;
      Key(XKB_KEY_Page_Down);
      EXPECT_EQ(Pos(), FirstLineOf(page)) << "at the page's first line";
      EXPECT_GT(d->ViewOrigin.Y, origin) << "the page came into view";
    }
    for (const std::int32_t page : c.UpPages) {
      Key(XKB_KEY_Page_Up);
      EXPECT_EQ(Pos(), FirstLineOf(page));
    }
    EXPECT_EQ(Options.Internal.NavObjType, 2) << "the browse object comes back";
  }
  // Browsing by pages with Ctrl+Page Down goes one page in any zoom.
  Options.Internal.NavObjType = 4;
  SetZoomMode(*d, zmFixed);
  Caret(0, 0);
  Key(XKB_KEY_Page_Down, C);
  EXPECT_EQ(Pos(), FirstLineOf(1));
  CommandManager().Unplug(4000, 4999);
  Options.Internal.NavObjType = savedBrowse;
}

TEST_F(EditingKeysTest, CtrlEndAndCtrlHomeFarAwayPaintTheViewOnce) {
  std::vector<std::string> pars;
  for (int i = 0; i < 300; ++i) pars.push_back("Paragraph " + std::to_string(i));
  TDoc* d = OpenText(pars);
  TDocForm* f = d->Form;
  UpdateWindow(f->Handle);
  PumpPendingMessages();
  struct TCase {
    std::uint32_t Key;
    const char* Pos;
  } cases[] = {{XKB_KEY_End, "299:13"}, {XKB_KEY_Home, "0:0"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pos);
    const std::int32_t before = GetDocLayout(*d).PaintRuns;
    Key(c.Key, MOD_CONTROL_DOWN);
    UpdateWindow(f->Handle);
    PumpPendingMessages();
    EXPECT_EQ(Pos(), c.Pos);
    EXPECT_EQ(GetDocLayout(*d).PaintRuns - before, 1) << "moved and scrolled, then painted once";
  }
}

}  // namespace

namespace {

class TableKeysTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    RegisterTableRowsColumnsWorkers();
    RegisterCellNavigationWorkers();
  }
  // Two rows of two cells between two paragraphs; the paragraph that starts with Text.
  void OpenTable() {
    OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
            "\\pard\\f0\\fs24 Before\\par\n" +
            testsupport::RtfTableRows({{"A1", "B1"}, {"A2", "B2"}}, 3000) + "\\pard After\\par\n}\n");
  }
  std::int32_t ParOf(const std::string& Start) {
    for (std::int32_t p = 0; p < DocPtr->GetParCount(); ++p)
      if (Text(p).rfind(Start, 0) == 0) return p;
    return -1;
  }
};

TEST_F(TableKeysTest, TabAndShiftTabWalkTheCellsFromTheCaretsCell) {
  OpenTable();
  const std::int32_t a1 = ParOf("A1"), b1 = ParOf("B1"), a2 = ParOf("A2");
  ASSERT_GE(a1, 0);
  const auto whole = [](std::int32_t Par) { return std::to_string(Par) + ":0-" + std::to_string(Par) + ":2"; };
  Caret(a1, 1);
  Key(XKB_KEY_Tab);
  EXPECT_EQ(Sel(), whole(b1)) << "Tab selects the next cell's text";
  Key(XKB_KEY_Tab);
  EXPECT_EQ(Sel(), whole(a2)) << "on into the next row";
  Key(XKB_KEY_ISO_Left_Tab, S);
  EXPECT_EQ(Sel(), whole(b1)) << "Shift+Tab goes back to the last cell of the row above";
  Key(XKB_KEY_ISO_Left_Tab, S);
  EXPECT_EQ(Sel(), whole(a1));
  const std::int32_t pars = DocPtr->GetParCount();
  Key(XKB_KEY_ISO_Left_Tab, S);
  EXPECT_EQ(Sel(), whole(a1)) << "the first cell has none before it";
  EXPECT_EQ(DocPtr->GetParCount(), pars);
}

TEST_F(TableKeysTest, EnterOnARowEndAddsARowBelowIt) {
  OpenTable();
  const std::int32_t b1 = ParOf("B1"), a2 = ParOf("A2");
  const std::int32_t rowEnd = b1 + 1;
  ASSERT_TRUE(IsRowEndPar(*DocPtr, rowEnd));
  const std::int32_t pars = DocPtr->GetParCount();
  const std::int32_t history = DocPtr->HistoryIndex;
  Caret(rowEnd, 0);
  Key(XKB_KEY_Return);
  ASSERT_EQ(DocPtr->GetParCount(), pars + 3) << "two empty cells and their row end";
  EXPECT_EQ(DocPtr->HistoryIndex, history + 1) << "one undo step";
  EXPECT_EQ(Text(rowEnd + 1), "");
  EXPECT_EQ(Pos(), std::to_string(rowEnd + 1) + ":0") << "the caret in the new row's first cell";
  EXPECT_EQ(ParOf("A2"), a2 + 3) << "the new row goes between the two rows";
  EXPECT_TRUE(IsParInTable(*DocPtr, rowEnd + 1));
}

TEST_F(TableKeysTest, ShiftDownOutOfTheLastCellTakesACharacterOfTheNextParagraph) {
  // A one-row table between two paragraphs.
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
          "\\pard\\f0\\fs24 Before\\par\n" +
          testsupport::RtfTableRows({{"A", "B"}}, 3000) + "\\pard After text\\par\n}\n");
  // The cell "B" and the paragraph after the table.
  std::int32_t b = -1, after = -1;
  for (std::int32_t p = 0; p < DocPtr->GetParCount(); ++p) {
    if (Text(p).rfind("B", 0) == 0) b = p;
    if (Text(p).rfind("After", 0) == 0) after = p;
  }
  ASSERT_GE(b, 0);
  ASSERT_GT(after, b);
  Caret(b, 1);
  Key(XKB_KEY_Down, S);
  TFragment bounds;
  DocPtr->Selection->GetBounds(bounds);
  EXPECT_GE(CompareTextPos(bounds.EndPos, TTextPos{after, 1, 0, 0}), 0) << Sel();
}

}  // namespace

namespace {

class HeaderFooterKeysTest : public EditingWindowTest {};

TEST_F(HeaderFooterKeysTest, UpAndDownHopBetweenTheFooterAndTheHeaderOfAPage) {
  TDoc* d = OpenText({"Body text"}, "{\\header \\pard Header text\\par}{\\footer \\pard Footer text\\par}");
  PaginateIfNeeded(*d);
  TPage* page = d->Pages->Get<TPage>(0);
  ASSERT_TRUE(page->HeaderField && page->FooterField);
  d->EditHeaderFooter(page->FooterField, 0);
  Run();
  ASSERT_EQ(d->EditedHeaderFooter, static_cast<TObject*>(page->FooterField));
  Key(XKB_KEY_Up);
  EXPECT_EQ(d->EditedHeaderFooter, static_cast<TObject*>(page->HeaderField));
  EXPECT_EQ(Text(d->Caret.Par).rfind("Header", 0), 0u);
  Key(XKB_KEY_Down);
  EXPECT_EQ(d->EditedHeaderFooter, static_cast<TObject*>(page->FooterField));
  // Up from the header of the first page: no page before, the caret stays.
  Key(XKB_KEY_Up);
  const std::string at = Pos();
  Key(XKB_KEY_Up);
  EXPECT_EQ(d->EditedHeaderFooter, static_cast<TObject*>(page->HeaderField));
  EXPECT_EQ(Pos(), at);
}

TEST_F(HeaderFooterKeysTest, PageUpAndPageDownGoToTheHeaderOrFooterThatComesIntoView) {
  TDoc* d = OpenText({"Body one", "\\page Body two", "\\page Body three"},
                     "{\\header \\pard Header text\\par}{\\footer \\pard Footer text\\par}");
  PaginateIfNeeded(*d);
  ASSERT_GE(d->Pages->Count, 3);
  TPage* first = d->Pages->Get<TPage>(0);
  ASSERT_TRUE(first->HeaderField && first->FooterField);
  TPageRect r;
  GetPageRect(*d, 0, r);
  // A page is taller than the view: a key shows the lower or the upper part of a page.
  ASSERT_LT(d->Form->ViewHeight, r.Bottom - r.Top);
  d->EditHeaderFooter(first->HeaderField, 0);
  d->ScrollToY(0);
  Run();
  // Each key: the page and the area (H header, F footer) edited after it.
  struct TStep {
    std::uint32_t Keysym;
    std::int32_t Page;
    char Area;
  } steps[] = {
      {XKB_KEY_Page_Down, 0, 'F'}, {XKB_KEY_Page_Down, 1, 'H'}, {XKB_KEY_Page_Down, 1, 'F'},
      {XKB_KEY_Page_Up, 1, 'H'},   {XKB_KEY_Page_Up, 0, 'F'},   {XKB_KEY_Page_Up, 0, 'H'},
  };
  int row = 0;
  for (const TStep& s : steps) {
    Key(s.Keysym);
    ASSERT_NE(d->EditedHeaderFooter, nullptr) << "row " << row;
    EXPECT_EQ(d->EditedPage, s.Page) << "row " << row;
    const TPage* page = d->Pages->Get<TPage>(d->EditedPage);
    EXPECT_EQ(d->EditedHeaderFooter, static_cast<TObject*>(s.Area == 'H' ? page->HeaderField : page->FooterField))
        << "row " << row;
    EXPECT_EQ(Text(d->Caret.Par).rfind(s.Area == 'H' ? "Header" : "Footer", 0), 0u) << "row " << row;
    EXPECT_TRUE(IsCaretVisible(*d)) << "row " << row;
    ++row;
  }
}

}  // namespace

namespace {

class ListBackspaceTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    RegisterListWorkers();
    Saved = Options.Edit.Flags;
    // Tab and Backspace change no list levels.
    Options.Edit.Flags &= ~0x400u;
  }
  void TearDown() override {
    Options.Edit.Flags = Saved;
    CommandRunners().EditStyleListFormat = nullptr;
    EditingWindowTest::TearDown();
  }
  std::uint32_t Saved = 0;
};

TEST_F(ListBackspaceTest, AtAListItemsStartTheListGoesUnlessAStyleControlsIt) {
  // A bulleted paragraph, one of the style "Listed" whose list the style
  // controls, and a plain one.
  OpenRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
      "{\\stylesheet{\\s0 Normal;}{\\s2\\sbasedon0\\ls1 Listed;}}"
      "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\fi-360\\li720}"
      "\\listid10}{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
      "\\fi-360\\li720}\\listid20}}"
      "{\\*\\listoverridetable{\\listoverride\\listid20\\ls1}{\\listoverride\\listid10\\ls2}}\n"
      "\\pard\\ls2\\f0 Bulleted\\par\n\\pard\\s2\\ls1\\f0 Styled\\par\n\\pard\\f0 Plain\\par}\n");
  std::vector<std::int32_t> edited;
  CommandRunners().EditStyleListFormat = [&](TDoc&, std::int32_t Style) {
    edited.push_back(Style);
    return true;
  };
  auto inList = [&](std::int32_t Par) { return DocPtr->GetPar(Par)->ParFormat().List > 0; };
  ASSERT_TRUE(inList(0) && inList(1));
  struct TCase {
    const char* Name;
    std::int32_t Par;
    answering::TAnswer Answer;
    bool Asked, StaysInList;
    std::size_t Edited;
  } cases[] = {
      {"a list of its own", 0, answering::TAnswer::No, false, false, 0},
      {"the style's list, No", 1, answering::TAnswer::No, true, true, 0},
      {"the style's list, Yes", 1, answering::TAnswer::Yes, true, true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    answering::Texts().clear();
    answering::SetAnswer(c.Answer);
    Caret(c.Par, 0);
    const std::string before = Text(c.Par - (c.Par > 0 ? 1 : 0)) + "|" + Text(c.Par);
    const std::int32_t pars = DocPtr->GetParCount();
    Key(XKB_KEY_BackSpace);
    EXPECT_EQ(inList(c.Par), c.StaysInList);
    EXPECT_EQ(answering::Texts().size(), c.Asked ? 1u : 0u);
    if (c.Asked) {
      EXPECT_NE(answering::Texts()[0].find("\"Listed\""), std::string::npos) << answering::Texts()[0];
    }
    EXPECT_EQ(edited.size(), c.Edited);
    // The key deleted nothing, whatever the answer.
    EXPECT_EQ(DocPtr->GetParCount(), pars);
    EXPECT_EQ(Text(c.Par - (c.Par > 0 ? 1 : 0)) + "|" + Text(c.Par), before);
    EXPECT_EQ(Pos(), std::to_string(c.Par) + ":0");
  }
}

}  // namespace

namespace {

class CellKeysTest : public EditingWindowTest {
 public:
  // The texts of the selected cells, in order; "text" when the selection is no block of cells.
  std::string Block() {
    if (!IsWholeCellsFragment(*DocPtr, *DocPtr->Selection)) return "text";
    std::string out;
    for (std::int32_t i = 0; i < DocPtr->Selection->GetCount(); ++i) {
      const TFragment& f = *DocPtr->Selection->GetItem(i);
      for (std::int32_t p = f.StartPos.Par; p <= f.EndPos.Par; ++p) {
        if (IsRowEndPar(*DocPtr, p) || (p == f.EndPos.Par && f.EndPos.Offset == 0 && p > f.StartPos.Par)) continue;
        out += (out.empty() ? "" : " ") + Text(p);
      }
    }
    return out;
  }
};

TEST_F(CellKeysTest, ShiftArrowsGrowAndShrinkABlockOfCellsFromItsAnchor) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\pard\\f0\\fs24 Before\\par\n";
  rtf += testsupport::RtfTableRows({{"A1", "B1", "C1"}, {"A2", "B2", "C2"}, {"A3", "B3", "C3"}}, 2000);
  OpenRtf(rtf + "\\pard After\\par\n}\n");
  std::int32_t b2 = -1;
  for (std::int32_t p = 0; p < DocPtr->GetParCount(); ++p)
    if (Text(p) == "B2") b2 = p;
  ASSERT_GT(b2, 0);
  // B2 as a cell, the caret at its end.
  TFragment cell;
  GetCellRange(*DocPtr, b2, cell);
  SetSelection(*DocPtr, cell.StartPos.Par, cell.StartPos.Offset, cell.EndPos.Par, cell.EndPos.Offset, 0);
  DocPtr->SelectionAnchor = cell.StartPos;
  MoveCaretExtending(*DocPtr, cell.EndPos, 2, 0);
  Run();
  ASSERT_EQ(Block(), "B2");
  const struct {
    std::uint32_t Keysym;
    const char* Block;
  } steps[] = {
      {XKB_KEY_Right, "B2 C2"},
      {XKB_KEY_Down, "B2 C2 B3 C3"},
      {XKB_KEY_Left, "B2 B3"},           // the far column comes back
      {XKB_KEY_Up, "B2"},
      {XKB_KEY_Up, "B1 B2"},
      {XKB_KEY_Up, "text"},              // above the table: text up to the paragraph before it
  };
  int row = 0;
  for (const auto& step : steps) {
    Key(step.Keysym, S);
    EXPECT_EQ(Block(), step.Block) << "row " << row++;
  }
  TFragment b;
  DocPtr->Selection->GetBounds(b);
  EXPECT_EQ(b.StartPos.Par, 0) << Sel();
}

TEST_F(CellKeysTest, ShiftLeftTurnsAOneCellSelectionIntoText) {
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
          "\\pard\\f0\\fs24 Before\\par\n" +
          testsupport::RtfTableRows({{"Alpha", "Beta"}}, 3000) + "\\pard After\\par\n}\n");
  std::int32_t a = -1;
  for (std::int32_t p = 0; p < DocPtr->GetParCount(); ++p)
    if (Text(p).rfind("Alpha", 0) == 0) a = p;
  ASSERT_GE(a, 0);
  // The whole cell, selected forwards.
  TFragment cell;
  GetCellRange(*DocPtr, a, cell);
  SetSelection(*DocPtr, cell.StartPos.Par, cell.StartPos.Offset, cell.EndPos.Par, cell.EndPos.Offset, 0);
  DocPtr->SelectionAnchor = cell.StartPos;
  MoveCaretExtending(*DocPtr, cell.EndPos, 2, 0);
  Run();
  ASSERT_TRUE(IsWholeCellsFragment(*DocPtr, *DocPtr->Selection));
  Key(XKB_KEY_Left, S);
  EXPECT_FALSE(IsWholeCellsFragment(*DocPtr, *DocPtr->Selection));
  TFragment b;
  DocPtr->Selection->GetBounds(b);
  EXPECT_EQ(b.StartPos.Par, a);
  EXPECT_EQ(b.StartPos.Offset, 0);
  EXPECT_EQ(b.EndPos.Par, cell.EndPos.Par);
  EXPECT_EQ(b.EndPos.Offset, cell.EndPos.Offset - 1);
}

}  // namespace

namespace {

class ColumnKeysTest : public EditingWindowTest {};

TEST_F(ColumnKeysTest, DownFromAColumnsLastLineGoesToTheNextColumn) {
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
          "\\sectd\\cols2\\pard\\f0\\fs24 Left one\\par\n"
          "\\pard Left two\\column\\par\n"
          "\\pard Right one\\par\n"
          "\\pard Right two\\par\n}\n");
  std::int32_t right = -1;
  for (std::int32_t p = 0; p < DocPtr->GetParCount(); ++p)
    if (Text(p).rfind("Right one", 0) == 0) right = p;
  ASSERT_GE(right, 0);
  auto columnOfCaret = [&] {
    return DocPtr->GetPar(DocPtr->Caret.Par)->GetLine(DocPtr->Caret.Line)->Box->FindColumnBox();
  };
  Caret(1, 2);
  TBox* first = columnOfCaret();
  ASSERT_NE(first, nullptr);
  // The last line of the left column: Down goes to the top of the right one
  // (the rest of the paragraph after the column break), then on to "Right one".
  Key(XKB_KEY_Down);
  EXPECT_NE(columnOfCaret(), first) << Pos();
  Key(XKB_KEY_Down);
  EXPECT_EQ(DocPtr->Caret.Par, right) << Pos();
  // And Up climbs back into the left column.
  Key(XKB_KEY_Up);
  Key(XKB_KEY_Up);
  EXPECT_EQ(columnOfCaret(), first) << Pos();
}

}  // namespace

namespace {

class NearestBoxTest : public EditingWindowTest {};

TEST_F(NearestBoxTest, AtEqualDistanceTheBoxHoldingTheGoalColumnWins) {
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
          "\\sectd\\sbknone\\cols2\\pard\\f0\\fs24 Left column\\par\n"
          "\\pard\\column Right column\n"
          "\\sect\\sectd\\sbknone\\cols1\\pard Below both columns with a long line of text here\\par\n}\n");
  std::int32_t below = -1, right = -1;
  for (std::int32_t p = 0; p < DocPtr->GetParCount(); ++p) {
    if (Text(p).find("Below") != std::string::npos) below = p;
    if (Text(p).find("Right column") != std::string::npos) right = p;
  }
  ASSERT_GE(below, 0);
  ASSERT_GE(right, 0);
  // Far right on the line below: Up goes into the right column, not the left one.
  Caret(below, 45);
  Key(XKB_KEY_Up);
  EXPECT_EQ(DocPtr->Caret.Par, right) << Pos();
}

}  // namespace

namespace {

class MergedCellKeysTest : public EditingWindowTest {};

TEST_F(MergedCellKeysTest, LeftAndRightStepOverMergedContinuationCells) {
  // Two rows; the first column is merged from top to bottom.
  OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
          "\\pard\\f0\\fs24 Before\\par\n"
          "\\trowd\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl Top\\cell Bee\\cell\\row\n"
          "\\trowd\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl \\cell Dee\\cell\\row\n"
          "\\pard After\\par\n}\n");
  std::int32_t top = -1, bee = -1, dee = -1;
  for (std::int32_t p = 0; p < DocPtr->GetParCount(); ++p) {
    const std::string t = Text(p);
    if (t.rfind("Top", 0) == 0) top = p;
    if (t.rfind("Bee", 0) == 0) bee = p;
    if (t.rfind("Dee", 0) == 0) dee = p;
  }
  ASSERT_TRUE(top >= 0 && bee > top && dee > bee);
  ASSERT_TRUE(IsInMergedCell(*DocPtr, dee - 1));
  // Left from the start of "Dee": the covered cell sends the caret to the end of "Top".
  Caret(dee, 0);
  Key(XKB_KEY_Left);
  EXPECT_EQ(Pos(), std::to_string(top) + ":3");
  // Shift+Left from there on skips the covered cell when extending backwards.
  Caret(dee, 0);
  Key(XKB_KEY_Left, S);
  EXPECT_NE(DocPtr->Caret.Par, dee - 1) << Pos();
}

}  // namespace
