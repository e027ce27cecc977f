// The Control Board: its geometry and stored numbers, the frame in the
// started program (selector rows, switching pages on and off, the sizing
// edge, pages that are not available), and its pages.
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/cboard/BoardFixture.h"
#include "tests/ui/cboard/BoardGolden.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/Form.h"
#include "ui/panels/BookmarkFrm.h"
#include "ui/panels/BookmarkPanel.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/IndexPanel.h"
#include "ui/panels/PanelCommon.h"
#include "ui/panels/SelPanel.h"
#include "ui/panels/StylePanel.h"
#include "ui/shell/ClipLibPanel.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/Toolbars.h"

namespace {

// ---- geometry and numbers ----------------------------------------------------

TEST(ControlBoardNumbers, StoredNumbersAreNotPageIndexes) {
  // ControlBoardPageOf turns a number from the settings into a page index, and the two numberings
  // differ. A number that belongs to no page gives 255, which callers have to tell from a real
  // index; 10 and -1 are both such numbers.
  EXPECT_EQ(ControlBoardPageOf(7), 2) << "stored 7 is the Index page";
  EXPECT_EQ(ControlBoardPageOf(9), 6) << "stored 9 is the Reveal formatting page";
  EXPECT_EQ(ControlBoardPageOf(10), 255);
  EXPECT_EQ(ControlBoardPageOf(-1), 255);
  // The round trip holds only if no two pages share a stored number, so a new page needs a number
  // of its own in both directions.
  for (std::int32_t page = 0; page < BoardPageCount; ++page)
    EXPECT_EQ(ControlBoardPageOf(ControlBoardStoredTab(page)), page);
}

TEST(ControlBoardNumbers, WidthIsNaturalPlusExtraWithinHalfTheScreen) {
  // With 30-pixel buttons and a spacing of 2 the natural width is 210 + 16 + 2 = 228: seven
  // buttons, a gap on each side of every one, and 2 pixels more.
  const std::int32_t natural = NaturalBoardWidth(30, 2);
  EXPECT_EQ(natural, 7 * 30 + 8 * 2 + 2);
  struct Case {
    std::int32_t Screen, Extra, Width;
  } cases[] = {
      {1280, 0, natural},
      {1280, 50, natural + 50},
      {1280, 1000, 640},
      {1280, INT_MAX, 640},  // a huge stored extra does not wrap round
      {1280, -5, natural},
  };
  // Extra is added to the natural 228 and the sum is held between 228 and half the screen. On a
  // 1280 screen an extra of 50 gives 278, 1000 is cut to 640 and -5 counts as 0. INT_MAX also has
  // to end at 640, so the limit must hold without a 32-bit overflow in the addition.
  for (const Case& c : cases) EXPECT_EQ(BoardWidthFor(c.Screen, natural, c.Extra), c.Width) << c.Extra;
}

TEST(ControlBoardNumbers, SelectorRowsAreBalanced) {
  // The natural width of 228 takes seven buttons a row. Ten buttons therefore need two rows, and
  // they are shared out as 5 and 5 rather than 7 and 3; eight become 4 and 4. A width of 132 takes
  // four, so ten buttons need three rows of at most four.
  const std::int32_t B = 30, S = 2, natural = NaturalBoardWidth(B, S);
  struct Case {
    std::int32_t W, Count, Rows, InRow;
  } cases[] = {
      {natural, 10, 2, 5},
      {natural, 7, 1, 7},
      {natural, 8, 2, 4},
      {natural, 1, 1, 1},
      {natural, 0, 0, 0},
      {4 * (B + S) + S + 2, 10, 3, 4},
      {10, 10, 10, 1},  // narrower than a button: one a row, no division by zero
      {0, 3, 3, 1},
  };
  for (const Case& c : cases) {
    const TSelectorRows r = ComputeSelectorRows(c.W, B, S, c.Count);
    EXPECT_EQ(r.Rows, c.Rows) << c.W << " " << c.Count;
    EXPECT_EQ(r.InRow, c.InRow) << c.W << " " << c.Count;
    // WrapWidth is the width at which exactly InRow buttons fit before the next one wraps. Five in
    // a row give 5 * 32 + 4 = 164, and seven give 228, the natural width again. With no buttons at
    // all it is still 4.
    EXPECT_EQ(r.WrapWidth, c.InRow * (B + S) + S + 2);
  }
}

TEST(ControlBoardNumbers, EveryPageHasItsCommandRow) {
  // The rows are indexed by page, so rows[7] belongs to the Selection page. Seven is the upper
  // limit because the natural board width has room for seven buttons.
  const auto& rows = ControlBoardPageCommands();
  EXPECT_EQ(rows[7], (std::vector<TCommandId>{5350, 5351, 5352, 5353, 5354, 5355}));
  EXPECT_EQ(rows[3].size(), 5u);
  for (const auto& row : rows) EXPECT_LE(row.size(), 7u);
}

TEST(SelectionRows, LongTextsAreCutWithAnEllipsis) {
  // One pixel a character.
  auto width = [](const std::u16string& S) { return static_cast<std::int32_t>(S.size()); };
  // Spaces at both ends are dropped before the text is measured. In the 10-wide case the three
  // dots leave 7 characters, "a long ", whose last space goes too, so the result is 9 wide. In the
  // 12-wide case nine characters remain, "word" and five spaces, which shrink to "word". Where not
  // even the dots fit, they are still shown alone.
  struct Case {
    std::u16string Text;
    std::int32_t Available;
    std::u16string Shown;
  } cases[] = {
      {u"  short  ", 20, u"short"},
      {u"exactly ten", 11, u"exactly ten"},
      {u"a long row of text", 10, u"a long..."},
      {u"word     spaces here", 12, u"word..."},
      {u"abc", 2, u"..."},
      {u"", 5, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(FitSelectionRowText(c.Text, c.Available, width), c.Shown);
}

// ---- the board in the program ----------------------------------------------------

class ControlBoardTest : public TBoardTest {
 protected:
  // The options are written after Start, so each test begins with the same values whatever the
  // start-up left in them. The window size is fixed too, since the board's height and the room
  // beside it follow from it.
  void SetUp() override {
    TBoardTest::SetUp();
    InstallControlBoard();
    ASSERT_TRUE(Start({"-dss"}));
    Options.View.ControlBoard = 1;
    Options.View.ControlBoardAlign = 3;
    Options.View.ControlBoardWidthEx = 0;
    // Bit p of this mask switches page p off, so 0 means that all pages are on.
    Options.View.DisabledControlBoardPages = 0;
    // This option holds a page index, not one of the stored numbers: 7 brings up the Selection
    // page, whereas ControlBoardPageOf(7) is 2, the Index page.
    Options.View.ControlBoardTab = 7;
    GetMainForm()->SetBounds(0, 0, 1000, 700);
    // In paragraph 1 the tab stands at offset 6, right after "Second". The selection tests address
    // the text by such offsets, so a change to these words breaks them.
    Open("{\\rtf1\\ansi First paragraph\\par Second\\tab paragraph\\par Third\\par}");
  }

  // The opened document becomes the active one, which is why callers may drop the result and ask
  // GetActiveDoc for it later.
  TDoc* Open(const std::string& Rtf) { return OpenIn("cboard", Rtf); }

  TControlBoard* Board() { return GetControlBoard(); }
  // Works out which page the board should fall back to: the lowest index that is available and
  // whose bit in the disabled mask is clear. The result is -1 when no page is left.
  static std::int32_t FirstAvailable() {
    for (std::int32_t p = 0; p < BoardPageCount; ++p)
      if (BoardPageAvailable(p) && !(Options.View.DisabledControlBoardPages & (1u << p))) return p;
    return -1;
  }

  // The buttons come in page order, but pages that are switched off have none. An index into this
  // list is a page index only while all pages are on.
  std::vector<TControl*> SelectorButtons() { return Board()->Selector->Items; }

};

TEST_F(ControlBoardTest, ShowsWithTenPagesInTwoCentredRowsOfFive) {
  ASSERT_NE(Board(), nullptr);
  EXPECT_TRUE(Board()->Visible);
  EXPECT_EQ(GetMainForm()->ControlBoard, Board());
  const std::vector<TControl*> buttons = SelectorButtons();
  ASSERT_EQ(buttons.size(), 10u);
  // The buttons are grouped by their Top, so each key of the map is one row of the selector.
  std::map<std::int32_t, std::vector<TControl*>> rows;
  for (TControl* b : buttons) rows[b->Top].push_back(b);
  ASSERT_EQ(rows.size(), 2u);
  const std::int32_t width = Board()->Selector->Width;
  for (auto& [top, row] : rows) {
    EXPECT_EQ(row.size(), 5u);
    const std::int32_t left = row.front()->Left, right = row.back()->Left + row.back()->Width;
    // The space left of the row may differ by one pixel from the space right of it, because an odd
    // remainder cannot be halved.
    EXPECT_LE(std::abs(left - (width - right)), 1) << "the row at " << top << " is centred";
  }
  EXPECT_EQ(Board()->ShownPage(), 7);
  EXPECT_EQ(Board()->Width, NaturalBoardWidth(ToolbarMetrics().Button, ToolbarMetrics().Spacing));
  EXPECT_EQ(Board()->PageBar->Items.size(), 6u) << "the Selection page's commands";
}

TEST_F(ControlBoardTest, SevenPagesOnMakeOneRow) {
  // Three of the ten bits are set, which leaves seven buttons, just as many as the natural width
  // takes in one row. ControlBoardRelayout applies the new mask at once, without a turn of Run.
  Options.View.DisabledControlBoardPages = 0x7;  // Headings, Bookmarks and Index off
  CommandRunners().ControlBoardRelayout();
  std::set<std::int32_t> tops;
  for (TControl* b : SelectorButtons()) tops.insert(b->Top);
  EXPECT_EQ(SelectorButtons().size(), 7u);
  EXPECT_EQ(tops.size(), 1u);
}

TEST_F(ControlBoardTest, APageWithoutEntryIsDisabledAndNeverCurrent) {
  // An empty entry makes the page unavailable, which is not the same as switched off. Its button
  // stays in the selector, disabled and with the reason in its hint, while a page switched off by
  // the mask loses its button.
  ControlBoardPages()[0] = TBoardPageEntry{};
  CommandRunners().ControlBoardRelayout();
  TControl* headings = SelectorButtons()[0];
  EXPECT_EQ(headings->Tag, FirstPageCommand);
  EXPECT_FALSE(headings->Enabled);
  EXPECT_NE(headings->Hint.find("not available"), std::string::npos) << headings->Hint;
  // ShowPage ignores a page that is not available: both the shown page and the stored one stay as
  // they were.
  Board()->ShowPage(0);
  EXPECT_EQ(Board()->ShownPage(), 7);
  EXPECT_EQ(Options.View.ControlBoardTab, 7) << "the stored page stays";
  // A stored page that is not available shows the first available page and
  // keeps the setting.
  Options.View.ControlBoardTab = 0;
  CommandRunners().ControlBoardRelayout();
  // The shown page and the stored one may differ. Keeping the setting lets the user's choice come
  // back once the page is available again.
  EXPECT_EQ(Board()->ShownPage(), FirstAvailable());
  EXPECT_EQ(Options.View.ControlBoardTab, 0);
}

TEST_F(ControlBoardTest, SwitchingOffTheCurrentPageAndAllPages) {
  TCommandManager& m = CommandManager();
  Board()->ShowPage(9);
  ASSERT_EQ(Board()->ShownPage(), 9);
  // The page commands run from 6470 for page 0 to 6479 for page 9, and each one switches its page
  // over. Page 9 is the current one here, so the board has to find another.
  m.Execute(6479);  // Clip Library off
  Run();
  EXPECT_EQ(Board()->ShownPage(), FirstAvailable()) << "the lowest available page that is on";
  EXPECT_EQ(SelectorButtons().size(), 9u);
  m.Execute(6479);  // and on again: it becomes current
  Run();
  EXPECT_EQ(Board()->ShownPage(), 9);
  // All ten pages are on when the loop starts, and each command runs once. The mask then reads
  // 0x3FE: of the ten bits in 0x3FF only bit 0, Headings, is clear.
  for (TCommandId id = 6470; id <= 6479; ++id) m.Execute(id);
  Run();
  // The view commands keep one page on; switching the others off leaves
  // Headings, which then shows.
  EXPECT_EQ(Options.View.DisabledControlBoardPages & 0x3FF, 0x3FE);
  EXPECT_EQ(Board()->ShownPage(), 0);
  // Writing the mask directly is the way to a state with no page at all, which the commands above
  // do not leave behind.
  Options.View.DisabledControlBoardPages = 0x3FF;
  // The space is measured before Run, while the board still takes its share. The hidden board
  // keeps its Width, so the difference can be checked against it afterwards.
  const SIZE before = MainFormHooks().PanelSpace();
  Run();
  EXPECT_FALSE(Board()->Visible) << "all pages off hides the board";
  EXPECT_EQ(MainFormHooks().PanelSpace().cx, before.cx - Board()->Width) << "and its room is given back";
}

TEST_F(ControlBoardTest, LeavingForAnotherPageSwitchesTheFormatPickerOff) {
  Board()->ShowPage(9);
  // The tool is set directly, without its command, and no Run follows the change of page. ShowPage
  // itself must therefore put MouseTool back to 0; otherwise the picker would stay active with its
  // page out of sight.
  GetMainForm()->MouseTool = 6;
  Board()->ShowPage(7);
  EXPECT_EQ(GetMainForm()->MouseTool, 0);
}

TEST_F(ControlBoardTest, TheEdgeKeepsTheWidthWithinItsLimits) {
  const std::int32_t natural = NaturalBoardWidth(ToolbarMetrics().Button, ToolbarMetrics().Spacing);
  EXPECT_TRUE(Board()->EdgeResize.ResizeEnabled);
  // The edge may be dragged between the natural width and half the screen, the same limits that
  // BoardWidthFor applies to a stored extra.
  EXPECT_EQ(Board()->EdgeResize.MinWidth, natural);
  EXPECT_EQ(Board()->EdgeResize.MaxWidth, ToolbarScreenWidth() / 2);
  // A change of the board's width is written back as the part above the natural width, so natural
  // + 40 stores 40. The second call would give -30, which is stored as 0.
  Board()->SetBounds(Board()->Left, Board()->Top, natural + 40, Board()->Height);
  EXPECT_EQ(Options.View.ControlBoardWidthEx, 40);
  Board()->SetBounds(Board()->Left, Board()->Top, natural - 30, Board()->Height);
  EXPECT_EQ(Options.View.ControlBoardWidthEx, 0) << "never negative";
  // Now the other direction, from the setting to the width: RefreshControlBoard reads the huge
  // extra and must stop at half the screen without overflowing.
  Options.View.ControlBoardWidthEx = INT_MAX;
  ToolbarLayoutHooks().RefreshControlBoard();
  EXPECT_EQ(Board()->Width, ToolbarScreenWidth() / 2);
}

TEST_F(ControlBoardTest, DockingFollowsThePositionCommands) {
  // 6506 docks the board on the right and 6505 on the left. The new alignment is looked at after
  // Run, and on the right the board's outer edge has to meet the client edge of the main window.
  CommandManager().Execute(6506);
  Run();
  EXPECT_EQ(Board()->Align, alRight);
  EXPECT_EQ(Board()->Left + Board()->Width, GetMainForm()->GetClientWidth());
  CommandManager().Execute(6505);
  Run();
  EXPECT_EQ(Board()->Align, alLeft);
}

// ---- the Selection page ------------------------------------------------------------

TEST_F(ControlBoardTest, SelectionPageWithoutSelectionSaysSo) {
  // The fixture's document has just been opened and nothing is selected in it, so the caption
  // carries the message and the list is hidden rather than shown empty.
  TSelPanel* page = SelectionPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Empty);
  EXPECT_EQ(page->Caption->GetText(), "<No selected fragments>");
  EXPECT_FALSE(page->List->Visible);
}

TEST_F(ControlBoardTest, SelectionRowsShowTheFirstParagraphAndPlaceholders) {
  TDoc* doc = GetActiveDoc();
  TSelPanel* page = SelectionPage();
  ASSERT_NE(page, nullptr);
  // The selection runs from paragraph 0, offset 6, to paragraph 2, offset 3. It covers three
  // paragraphs but is one fragment, so it makes one row, with the text from offset 6 to the end of
  // paragraph 0: "paragraph".
  SetSelection(*doc, 0, 6, 2, 3, 0);
  Run();
  EXPECT_FALSE(page->Empty);
  EXPECT_EQ(page->Caption->GetText(), "Selected fragments (1):");
  ASSERT_EQ(page->Texts.size(), 1u);
  EXPECT_EQ(page->Texts[0].substr(0, 9), u"paragraph") << "only the first paragraph's text";
  EXPECT_EQ(page->Texts[0].find(u"Second"), std::u16string::npos);
  EXPECT_EQ(page->List->Items->GetCount(), 1);
  // A tab alone.
  SetSelection(*doc, 1, 6, 1, 7, 0);
  Run();
  ASSERT_EQ(page->Texts.size(), 1u);
  // The range from offset 6 to 7 holds nothing but the tab. Shown as it is, the row would look
  // empty, so a placeholder in angle brackets stands in for it.
  EXPECT_EQ(page->Texts[0], u"<tab character>");
  // A row holds two lines of the list's text, so that its line stands whole in it.
  EXPECT_GE(page->List->ReadItemHeight(), 2 * page->List->Canvas->LineHeight());
}

TEST_F(ControlBoardTest, SelectionRowsStopAfterAHundredCharacters) {
  // The selection spans offsets 10 to 250, that is 240 characters out of 300. The 100 characters
  // in the row are thus the limit at work and not the end of the selection or of the paragraph.
  const std::string text(300, 'x');
  TDoc* doc = Open("{\\rtf1\\ansi " + text + "\\par}");
  SetSelection(*doc, 0, 10, 0, 250, 0);
  Run();
  TSelPanel* page = SelectionPage();
  ASSERT_EQ(page->Texts.size(), 1u);
  EXPECT_EQ(page->Texts[0].size(), 100u);
}

TEST_F(ControlBoardTest, ASecondRefreshWithNothingChangedRebuildsNothing) {
  TDoc* doc = GetActiveDoc();
  TSelPanel* page = SelectionPage();
  SetSelection(*doc, 0, 0, 0, 5, 0);
  Run();
  // Rebuilds counts how often the page has filled its list. It is read after the first Run, when
  // the selection is already shown, so any further rise comes from the second refresh alone.
  const std::int32_t rebuilds = page->Rebuilds;
  Board()->Refresh();
  Run();
  EXPECT_EQ(page->Rebuilds, rebuilds);
}

// Every page, shown and settled, then refreshed again with nothing changed:
// no window of the board is left with anything to paint.
TEST_F(ControlBoardTest, ARefreshWithNothingChangedPaintsNothingOnAnyPage) {
  // Walks the tree of windowed controls and collects the class names of visible windows with an
  // area still to paint. HandleAllocated is asked first, so Handle is read only where a window
  // exists. GetUpdateRect gets no rectangle and FALSE, so it just reports and leaves the area as
  // it is. A std::function is used because the lambda calls itself.
  std::function<void(TWinControl&, std::vector<std::string>&)> invalid = [&](TWinControl& W,
                                                                           std::vector<std::string>& Out) {
    if (W.HandleAllocated() && IsWindowVisible(W.Handle) && GetUpdateRect(W.Handle, nullptr, FALSE))
      Out.push_back(W.ClassName());
    for (TWinControl* c : W.WinControls) invalid(*c, Out);
  };
  for (std::int32_t p = 0; p < BoardPageCount; ++p) {
    // ShowPage ignores an unavailable page, so without this line the page before it would be
    // tested twice under the wrong number.
    if (!BoardPageAvailable(p)) continue;
    Board()->ShowPage(p);
    Run();
    // Showing the page leaves painting to do. It is done here at once for the board and all its
    // children, or it would be mistaken for the work of the refresh below.
    RedrawWindow(Board()->Handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::vector<std::string> settled;
    invalid(*Board(), settled);
    ASSERT_TRUE(settled.empty()) << "page " << p << " still painting: " << settled.front();
    // No Run may come between this refresh and the check: it could paint the areas that the
    // refresh marked and so hide them.
    Board()->Refresh();
    std::vector<std::string> after;
    invalid(*Board(), after);
    EXPECT_TRUE(after.empty()) << "page " << p << " repaints " << (after.empty() ? "" : after.front());
  }
}

TEST_F(ControlBoardTest, DoubleClickMovesTheCaretToTheRowsFragment) {
  TDoc* doc = GetActiveDoc();
  SetSelection(*doc, 1, 2, 1, 5, 0);
  Run();
  TSelPanel* page = SelectionPage();
  page->List->WriteItemIndex(0);
  ASSERT_EQ(page->List->ReadItemIndex(), 0);
  // Moving the caret from the list pushes document flags and has to pop them again. An equal depth
  // shows that pushes and pops match; the two flags checked at the end show that their values are
  // clear as well.
  const std::int32_t depth = doc->FlagStackDepth;
  page->ListDblClick();
  EXPECT_EQ(doc->Caret.Par, 1);
  EXPECT_EQ(doc->Caret.Offset, 2);
  EXPECT_EQ(doc->FlagStackDepth, depth) << "the flags set around the move are restored";
  EXPECT_FALSE(doc->Flag(mfStoreScrollOnly));
  EXPECT_FALSE(doc->Flag(mfNoScrollToCaret));
}

}  // namespace

// The fragment goes through its whole life here: the selection is locked, the list switches to
// locked fragments, its row is highlighted, and a command working on the highlighted rows releases
// it.
TEST_F(ControlBoardTest, LockedFragmentsAreListedAndReleasedThroughThePage) {
  TDoc* doc = GetActiveDoc();
  TSelPanel* page = SelectionPage();
  SetSelection(*doc, 0, 0, 0, 5, 0);
  Run();
  ASSERT_TRUE(CommandManager().IsEnabled(5350));
  CommandManager().Execute(5350);  // lock the selection
  // The selection is now an empty place in another paragraph. What the page still lists must come
  // from the locked fragment and not from the live selection.
  SetSelection(*doc, 2, 0, 2, 0, 0);
  Run();
  EXPECT_EQ(page->Caption->GetText(), "Locked fragments (1):");
  ASSERT_EQ(page->Texts.size(), 1u);
  EXPECT_EQ(page->Texts[0], u"First");
  EXPECT_TRUE(page->List->MultiSelect) << "several locked rows can be highlighted";
  // The row is highlighted first because 5352 acts on the highlighted locked fragments, not on the
  // selection in the text.
  page->List->SetSelected(0, true);
  EXPECT_EQ(CommandRunners().SelectedLockedFragments().size(), 1u);
  ASSERT_TRUE(CommandManager().IsEnabled(5352));
  CommandManager().Execute(5352);  // exclude it again
  Run();
  // With the only locked fragment released and the selection empty, the page has nothing left to
  // list.
  EXPECT_TRUE(page->Empty);
}

// ---- the Clip Library page -----------------------------------------------------------

namespace {

// Gives the Clip Library page a small folder tree of its own on disk: two top folders, each with a
// clip and a subfolder. The clips are sorted by name in the list, and several tests rely on the
// resulting row numbers.
class ClipLibraryPageTest : public ControlBoardTest {
 protected:
  void SetUp() override {
    ControlBoardTest::SetUp();
    Root = testsupport::TempDir("cboard-clips") / "Clip Library";
    // Tests add folders and clips such as Tables, Drafts and Apology.rtf. Left over from an
    // earlier run, they would change the row counts and the shape of the tree.
    std::filesystem::remove_all(Root);
    for (const char* clip : {"Letters/Greeting.rtf", "Letters/Replies/Thanks.rtf", "Letters/Replies/Yes.rtf",
                             "Images/Logo.rtf", "Images/Icons/Star.rtf"})
      Write(Root / clip);
    // The current library is dropped so that the next GetClipLibrary call starts a new one, which
    // gets its root before the page is first shown.
    FreeClipLibrary();
    GetClipLibrary().RootOverride = Root.string();
    savedRecent = Options.ClipLib.RecentClip;
  }
  // The chosen clip is a program option and outlives the test, so it is put back. The library goes
  // last; a later test should not find one that still points to this test's folder.
  void TearDown() override {
    Options.ClipLib.RecentClip = savedRecent;
    ControlBoardTest::TearDown();
    FreeClipLibrary();
  }
  // The folders are created first because ofstream does not create them. The clip's text is its
  // own file name without the extension, so Yes.rtf contains "Yes".
  static void Write(const std::filesystem::path& File) {
    std::filesystem::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << "{\\rtf1\\ansi " << File.stem().string() << "\\par}\n";
  }
  // Searches the tree depth first and returns the first node with this text, or null. Folder names
  // must therefore be unique in the whole tree. Ask again after each refresh, as a rebuilt tree
  // has new nodes.
  TTreeNodeEx* Node(const std::string& Name) {
    std::function<TTreeNodeEx*(TTreeNodeEx&)> find = [&](TTreeNodeEx& N) -> TTreeNodeEx* {
      for (TTreeNodeEx* c : N.Items) {
        if (c->Text == Name) return c;
        if (TTreeNodeEx* f = find(*c)) return f;
      }
      return nullptr;
    };
    return find(*Page()->Tree->Root);
  }
  TClipLibPanel* Page() { return ClipLibPage(); }
  std::string Shown() {
    TClipLibFolder* f = Page()->GetSelectedFolder();
    return f ? f->Name : std::string();
  }
  std::filesystem::path Root;
  std::string savedRecent;
};

}  // namespace

// The page comes up on the folder of the clip chosen last, however deep,
// with that clip highlighted and still the chosen one.
TEST_F(ClipLibraryPageTest, ThePageOpensOnTheFolderAndClipChosenLast) {
  const std::string yes = (Root / "Letters" / "Replies" / "Yes.rtf").string();
  // The choice is stored before the page is shown, since the page picks its folder and clip from
  // this option when it comes up.
  Options.ClipLib.RecentClip = yes;
  Board()->ShowPage(9);
  Run();
  ASSERT_NE(Page(), nullptr);
  EXPECT_TRUE(Page()->Shown);
  EXPECT_EQ(Shown(), "Replies");
  ASSERT_NE(Node("Letters"), nullptr);
  EXPECT_FALSE(Node("Letters")->Collapsed) << "the path to the folder is opened";
  EXPECT_FALSE(Node("Replies")->Collapsed) << "the folder itself is opened";
  // Replies holds Thanks and Yes, so Yes is row 1. A highlight that merely fell back to the first
  // clip would be row 0 and fail below.
  ASSERT_EQ(Page()->ClipPaths().size(), 2u);
  EXPECT_EQ(Page()->List->ReadItemIndex(), 1);
  EXPECT_EQ(Options.ClipLib.RecentClip, yes) << "the tree's first folder did not take over the choice";
  EXPECT_TRUE(Page()->PreviewButton->Visible);

  // A clip that is gone: its folder's first clip.
  Options.ClipLib.RecentClip = (Root / "Letters" / "Gone.rtf").string();
  // The added folder makes the rescan build the tree again and choose the folder anew. Gone.rtf
  // was not written, but its folder Letters exists, so that folder is shown and the option moves
  // on to its first clip, Greeting.
  std::filesystem::create_directories(Root / "Tables");
  CommandRunners().RefreshClipLibrary();
  Run();
  EXPECT_EQ(Shown(), "Letters");
  EXPECT_EQ(Page()->List->ReadItemIndex(), 0);
  EXPECT_EQ(Options.ClipLib.RecentClip, (Root / "Letters" / "Greeting.rtf").string());
}

// Copy Clip reads the clip with its own progress; the status bar's message
// that stood before comes back.
TEST_F(ClipLibraryPageTest, CopyClipGivesTheStatusMessageBack) {
  Options.ClipLib.RecentClip = (Root / "Letters" / "Greeting.rtf").string();
  Board()->ShowPage(9);
  Run();
  TStatusBar* bar = GetStatusBar();
  ASSERT_NE(bar, nullptr);
  // The message is put up by hand so that there is something to give back. Its kind, 2, has to
  // return along with the text.
  bar->SetMessage(2, "Ready to copy");
  ASSERT_TRUE(CommandManager().IsEnabled(5213));
  CommandManager().Execute(5213);
  EXPECT_EQ(bar->MessageKind, 2);
  EXPECT_EQ(bar->MessageText, "Ready to copy");
  // Each status message opened during the copy must be closed again; a nesting above 0 would mean
  // that one is still open.
  EXPECT_EQ(GetMainForm()->StatusMessageNesting, 0);
}

// A rescan that finds only changed files refills the list and keeps the tree
// as the user left it; a new folder rebuilds the tree.
TEST_F(ClipLibraryPageTest, ChangedFilesKeepTheTreeAndANewFolderRebuildsIt) {
  Options.ClipLib.RecentClip = (Root / "Letters" / "Greeting.rtf").string();
  Board()->ShowPage(9);
  Run();
  ASSERT_NE(Node("Images"), nullptr);
  ASSERT_TRUE(Node("Images")->Collapsed);
  // Opening Images by hand leaves a trace that only a kept tree preserves, because a newly built
  // tree has this folder collapsed. Both halves of the test read that trace.
  Node("Images")->Collapsed = false;  // the user opens a folder
  // Apology sorts before Greeting, so Greeting moves from row 0 to row 1. The highlight has to
  // follow the clip and not the row number.
  Write(Root / "Letters" / "Apology.rtf");
  CommandRunners().RefreshClipLibrary();
  Run();
  EXPECT_FALSE(Node("Images")->Collapsed) << "the tree was kept";
  ASSERT_EQ(Page()->ClipPaths().size(), 2u);
  EXPECT_EQ(Page()->List->ReadItemIndex(), 1) << "Greeting stays highlighted after Apology";
  EXPECT_EQ(Options.ClipLib.RecentClip, (Root / "Letters" / "Greeting.rtf").string());

  // Drafts is a new folder, so this time the tree is rebuilt. The shown folder and the highlighted
  // clip have to survive that, even though the nodes are new.
  Write(Root / "Letters" / "Drafts" / "First.rtf");
  CommandRunners().RefreshClipLibrary();
  Run();
  EXPECT_TRUE(Node("Images")->Collapsed) << "the tree was built again";
  ASSERT_NE(Node("Drafts"), nullptr);
  EXPECT_EQ(Shown(), "Letters");
  EXPECT_EQ(Page()->List->ReadItemIndex(), 1);
}

// ---- the Styles page ---------------------------------------------------------------

namespace {

// Five styles in two families: heading 2 is based on heading 1; Tiny on huge, and huge on Normal.
// The sizes are in half points, so huge is 72 points and Tiny 3. Paragraph 0 uses heading 1,
// paragraph 1 Normal, and paragraphs 2 and 3 heading 2; the counting tests depend on this order.
const char* const styledRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}"
    "{\\s2\\sbasedon1\\i\\fs28 heading 2;}{\\s3\\sbasedon0\\fs144 huge;}{\\s4\\sbasedon3\\fs6 Tiny;}}"
    "\\pard\\plain\\s1\\b\\fs32 Title\\par\\pard\\plain\\s0 Body\\par\\pard\\plain\\s2\\i\\fs28 Sub\\par"
    "\\pard\\plain\\s2\\i\\fs28 Sub two\\par}";

class StylesPageTest : public ControlBoardTest {
 protected:
  // The document is opened before the page is shown, and Run lets the page fill itself, so a test
  // can read its rows straight away.
  void SetUp() override {
    ControlBoardTest::SetUp();
    Doc = Open(styledRtf);
    Board()->ShowPage(4);
    Run();
    Page = StylePage();
    ASSERT_NE(Page, nullptr);
  }
  // The result is an index into the style list, or -1 when no style has the name. It takes the
  // name as the document stores it, "heading 1", while the page lists it as "Heading 1".
  std::int32_t StyleNamed(const std::string& Name) { return Doc->Styles->IndexOfName(Name); }
  // This stays with the document SetUp opened. A test that opens another one has to use the
  // pointer Open returns.
  TDoc* Doc = nullptr;
  TStylePanel* Page = nullptr;
};

// A numbered style's sample shows its number before the name, taken from the
// style's document; without that document's lists the same style shows none.
TEST_F(StylesPageTest, ANumberedStylesSampleShowsItsNumber) {
  TDoc* doc = Open(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
      "\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}"
      "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}{\\stylesheet{\\s0 "
      "Normal;}{\\s1\\ls1\\fi-360\\li720 Numbered;}}\\pard\\plain\\s1\\ls1\\fi-360\\li720 Item\\par}");
  // The pointer leads to the style inside the first document. Further down the same style object
  // is painted against two documents, so only their lists differ.
  const TStyle* numbered = doc->Styles->GetStyle(doc->Styles->IndexOfName("Numbered"));
  ASSERT_NE(numbered, nullptr);
  ASSERT_GT(numbered->ParFormat.List, 0) << "the reader gave the style its list";
  // The ink of the whole sample: the number adds to the name's.
  auto labelInk = [](TDoc& Source, const TStyle& Style) {
    TServiceBitmap surface;
    surface.Width = 300;
    surface.Height = 34;
    surface.AllocateBits();
    // The surface is filled with white first, so every dark pixel counted below comes from the
    // sample.
    surface.FillRect(RECT{0, 0, 300, 34}, 0xFFFFFF);
    PaintStyleSample(Source, Style, "Numbered", surface, RECT{0, 0, 300, 34});
    int ink = 0;
    for (int y = 0; y < 34; ++y)
      for (int x = 0; x < 300; ++x) {
        const std::uint32_t c = surface.Bits[static_cast<std::size_t>(y) * 300 + x];
        // A pixel counts as ink when its red, green and blue add up to less than 300 of 765. Pale
        // pixels at the edges of the letters are left out, which keeps the count steady.
        if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 300) ++ink;
      }
    return ink;
  };
  TDoc blank(true);
  blank.InitNewDocument();
  // The name is painted in both cases, so the two counts differ by the number alone. The margin of
  // 10 pixels keeps a stray pixel or two from passing for a number.
  EXPECT_GT(labelInk(*doc, *numbered), labelInk(blank, *numbered) + 10) << "no number drawn";
}

// The text after a numbered style's label goes to the style's own tab stop
// (2 inches in), not to the next default stop.
TEST_F(StylesPageTest, ANumberedStylesSampleTabsToTheStylesTabStop) {
  // The tab stops go into both the style and the paragraph. The list level has no indents here,
  // unlike in the test above, so nothing but the tab stop decides where the text starts.
  auto rtf = [](const std::string& Tabs) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
           "\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
           "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}{\\stylesheet{\\s0 "
           "Normal;}{\\s1\\ls1" + Tabs + " Numbered;}}\\pard\\plain\\s1\\ls1" + Tabs + " Item\\par}";
  };
  // The ink of the sample between x From and To of a row Width pixels wide
  // (the page margin is 10 pixels in, 2 inches are 192 pixels).
  auto ink = [](TDoc& Source, int Width, int From, int To) {
    const TStyle* style = Source.Styles->GetStyle(Source.Styles->IndexOfName("Numbered"));
    EXPECT_NE(style, nullptr);
    // An ASSERT cannot be used in a lambda that returns a value, so the failure is recorded and -1
    // returned, which satisfies none of the checks below.
    if (!style) return -1;
    TServiceBitmap surface;
    surface.Width = Width;
    surface.Height = 34;
    surface.AllocateBits();
    surface.FillRect(RECT{0, 0, Width, 34}, 0xFFFFFF);
    PaintStyleSample(Source, *style, "Numbered", surface, RECT{0, 0, Width, 34});
    int n = 0;
    for (int y = 0; y < 34; ++y)
      for (int x = From; x < To; ++x) {
        const std::uint32_t c = surface.Bits[static_cast<std::size_t>(y) * Width + x];
        if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 300) ++n;
      }
    return n;
  };
  // With the margin of 10 pixels the stop lies at 10 + 192 = 202. The strip from 80 to 190 lies
  // behind the label and ends short of the stop, so it holds ink only if the text did not go to
  // the stop.
  auto inkBeforeTheStop = [&ink](TDoc& Source) { return ink(Source, 300, 80, 190); };
  TDoc* plain = Open(rtf(""));
  EXPECT_GT(inkBeforeTheStop(*plain), 20) << "without stops the text follows the label closely";
  TDoc* tabbed = Open(rtf("\\tx2880"));
  const TStyle* style = tabbed->Styles->GetStyle(tabbed->Styles->IndexOfName("Numbered"));
  ASSERT_NE(style, nullptr);
  ASSERT_GE(style->ParFormat.TabTable, 0) << "the reader gave the style its tab stop";
  // In a row of 300 pixels the stop at 202 is within the first 80 %, which is 240, so the sample
  // is not moved and the strip stays empty.
  EXPECT_EQ(inkBeforeTheStop(*tabbed), 0) << "the text starts at the style's tab stop";
  // In a row too narrow for that, the sample moves left until its text
  // starts within the row's first 80 %.
  EXPECT_GT(ink(*tabbed, 180, 120, 180), 20) << "the text is out of sight";
}

// Gives the names of the direct children only, in tree order, so that one level can be compared
// with a plain list.
std::vector<std::string> childNames(const TTreeNodeEx& Node) {
  std::vector<std::string> names;
  for (const TTreeNodeEx* c : Node.Items) names.push_back(c->Text);
  return names;
}

}  // namespace

TEST(StylesPageParts, SampleSizeStaysBetweenFourAndFourteenPoints) {
  struct Case {
    std::int32_t HalfPoints, Sample;
  } cases[] = {{144, 28}, {6, 8}, {24, 24}, {static_cast<std::int32_t>(0x80000000), 20}};
  // The values are half points, so the limits of 4 and 14 points are 8 and 28: 144 comes down to
  // 28, 6 goes up to 8, and 24 stays. The lowest 32-bit value is a case of its own: it gives 20
  // and is not raised to 8.
  for (const Case& c : cases) EXPECT_EQ(StyleSampleHalfPoints(c.HalfPoints), c.Sample) << c.HalfPoints;
}

TEST_F(StylesPageTest, ListsTheStylesSortedAndAsATreeByBasedOn) {
  // The order ignores case, which puts "huge" between "Heading 2" and "Normal". The first part of
  // each row is the name as shown.
  std::vector<std::string> rows;
  for (const auto& r : Page->Rows) rows.push_back(r.first);
  EXPECT_EQ(rows, (std::vector<std::string>{"Heading 1", "Heading 2", "huge", "Normal", "Tiny"}));
  TTreeNodeEx root;
  BuildStyleTree(*Doc->Styles, Page->Rows, {}, root);
  // Styles based on no other become the top nodes. The rest hang below their base in the order of
  // the rows, which takes Tiny to the third level by way of huge.
  ASSERT_EQ(childNames(root), (std::vector<std::string>{"Heading 1", "Normal"}));
  EXPECT_EQ(childNames(*root.Items[0]), (std::vector<std::string>{"Heading 2"}));
  ASSERT_EQ(childNames(*root.Items[1]), (std::vector<std::string>{"huge"}));
  EXPECT_EQ(childNames(*root.Items[1]->Items[0]), (std::vector<std::string>{"Tiny"}));
}

TEST_F(StylesPageTest, ABasedOnLoopStillListsEveryStyle) {
  // heading 1 and heading 2 are now based on each other, so neither can be reached from a top
  // style. The tree still has to hold each style once: a lost one would make the count too small,
  // and a walk around the loop would not end.
  Doc->Styles->GetStyle(StyleNamed("heading 1"))->BasedOn = StyleNamed("heading 2");
  TTreeNodeEx root;
  BuildStyleTree(*Doc->Styles, SortedStyleRows(*Doc->Styles), {}, root);
  std::int32_t count = 0;
  // The lambda gets itself as an argument, since a lambda held in an auto variable cannot name
  // itself.
  auto countNodes = [&](auto& self, const TTreeNodeEx& N) -> void {
    for (const TTreeNodeEx* c : N.Items) {
      ++count;
      self(self, *c);
    }
  };
  countNodes(countNodes, root);
  EXPECT_EQ(count, Doc->Styles->Count());
}

TEST_F(StylesPageTest, HighlightFollowsTheCaretAndASecondRefreshRebuildsNothing) {
  // A style picked on the page stays highlighted while the caret moves.
  SetStyleHighlight(*Doc, "huge");
  // Paragraph 2 uses heading 2. The highlight staying on "huge" therefore shows that the picked
  // style goes before the one at the caret.
  MoveCaretTo(*Doc, 2, 0, 0, 0);
  Run();
  EXPECT_EQ(Page->HighlightedStyle(), StyleNamed("huge"));
  // Once the document forgets it (an edit), the caret's style is highlighted.
  SetStyleHighlight(*Doc, "");
  Run();
  EXPECT_EQ(Page->HighlightedStyle(), StyleNamed("heading 2"));
  const std::int32_t rebuilds = Page->Rebuilds;
  Board()->Refresh();
  Run();
  EXPECT_EQ(Page->Rebuilds, rebuilds);
}

TEST_F(StylesPageTest, SelectsAndCountsTheParagraphsOfTheHighlightedStyle) {
  const std::int32_t sub = StyleNamed("heading 2");
  // Paragraphs 2 and 3 use heading 2, which makes 2 the answer for either value of the flag. The
  // selection is examined only after the call with false.
  EXPECT_EQ(SelectStyleParagraphs(*Doc, sub, true), 2);
  EXPECT_EQ(SelectStyleParagraphs(*Doc, StyleNamed("huge"), true), 0);
  EXPECT_EQ(SelectStyleParagraphs(*Doc, sub, false), 2);
  ASSERT_EQ(Doc->Selection->GetCount(), 1) << "touching paragraphs join";
  EXPECT_EQ(Doc->Selection->GetItem(0)->StartPos.Par, 2);
  EXPECT_EQ(Doc->Selection->GetItem(0)->EndPos.Par, 3);
}

// The count behind the enabled test of "select the style's paragraphs" is
// kept while the document stays as it was, and counted again after a change.
TEST_F(StylesPageTest, TheCountOfAStylesParagraphsIsKeptUntilTheDocumentChanges) {
  const std::int32_t sub = StyleNamed("heading 2"), huge = StyleNamed("huge");
  // Counts rises when the page really goes through the document, so it tells a kept answer from a
  // new one. Two questions about the same style may raise it by one only.
  const std::int32_t counts = Page->Counts;
  EXPECT_EQ(Page->InstanceCount(*Doc, sub), 2);
  EXPECT_EQ(Page->InstanceCount(*Doc, sub), 2);
  EXPECT_EQ(Page->Counts, counts + 1) << "the second answer is the kept one";
  // Asking about another style must not bring back the number kept for heading 2.
  EXPECT_EQ(Page->InstanceCount(*Doc, huge), 0);
  // The body paragraph takes the style; then the step is undone.
  MoveCaretTo(*Doc, 1, 0, 0, 0);
  std::int32_t style = sub;
  std::uint8_t byIndex = 1;
  // The operands are handed over as pointers, so both locals have to exist until the call returns.
  // The step raises the count from 2 to 3, and undoing it must void the kept answer just as the
  // step did.
  Doc->PerformOperation(okApplyStyle, {&style, &byIndex});
  EXPECT_EQ(Page->InstanceCount(*Doc, sub), 3);
  Doc->UndoStep(true);
  EXPECT_EQ(Page->InstanceCount(*Doc, sub), 2);
}

TEST_F(StylesPageTest, TheHighlightedStyleIsAppliedToTheSelection) {
  Page->List->WriteItemIndex(2);  // huge
  // The handler is called by hand after the row is set, in the place of a user's click. It is what
  // makes "huge" the highlighted style that 9615 then applies.
  Page->List->OnClick(Page->List);
  Run();
  EXPECT_EQ(CommandRunners().HighlightedStyle(), StyleNamed("huge"));
  MoveCaretTo(*Doc, 1, 0, 0, 0);
  CommandManager().Execute(9615);
  Run();
  EXPECT_EQ(Doc->GetPar(1)->ParFormat().StyleIndex, StyleNamed("huge"));
}

TEST_F(StylesPageTest, ReparentingIsOneStepAndRefusesDescendants) {
  const std::int32_t normal = StyleNamed("Normal"), huge = StyleNamed("huge"), tiny = StyleNamed("Tiny");
  // Tiny is based on huge, so basing huge on Tiny would close a loop. ReparentStyle refuses this
  // and also a style based on itself, and returns false.
  EXPECT_FALSE(ReparentStyle(*Doc, huge, tiny)) << "onto its own descendant";
  EXPECT_FALSE(ReparentStyle(*Doc, huge, huge));
  const std::int32_t steps = Doc->History->Count;
  ASSERT_TRUE(ReparentStyle(*Doc, tiny, StyleNamed("heading 1")));
  EXPECT_EQ(Doc->History->Count, steps + 1);
  EXPECT_EQ(Doc->Styles->GetStyle(tiny)->BasedOn, StyleNamed("heading 1"));
  CommandManager().Execute(3840);  // undo
  Run();
  // One undo brings Tiny back under huge. The base of huge is checked too, since moving a child
  // must leave its old parent alone.
  EXPECT_EQ(Doc->Styles->GetStyle(tiny)->BasedOn, huge);
  EXPECT_EQ(Doc->Styles->GetStyle(huge)->BasedOn, normal);
}

// ---- the Index page ----------------------------------------------------------------

TEST(IndexPageParts, EntryLinesShowTheirDetails) {
  // A line is the entry's text, followed, if there are switches, by a carriage return and the
  // details in brackets. For bird the \t text becomes the cross-reference and \b adds ", bold"; \b
  // and \i together read "bold & italic". An entry without switches gets no second part.
  struct Case {
    std::u16string Instruction, Line;
  } cases[] = {
      {u"XE \"apple\"", u"apple"},
      {u"XE \"bird\" \\t \"see fowl\" \\b", u"bird\r(cross-reference: \"see fowl\", bold)"},
      {u"XE \"cat\" \\r \"pages\" \\b", u"cat\r(page range - bookmark \"pages\", bold)"},
      {u"XE \"dog\" \\i", u"dog\r(italic)"},
      {u"XE \"eel\" \\b \\i", u"eel\r(bold & italic)"},
  };
  for (const Case& c : cases) EXPECT_EQ(IndexEntryLine(c.Instruction), c.Line);
}

TEST(IndexPageParts, TypeAheadFindsTheFirstLineStartingWithTheText) {
  // Case is ignored and the first match wins: "bi" fits both Bird and bison and gives row 1, while
  // "BIS" leaves only bison. An empty text gives -1, although every line could be said to start
  // with it.
  const std::vector<std::u16string> rows{u"apple", u"Bird\r(italic)", u"bison", u"cat"};
  EXPECT_EQ(FindBestPrefixRow(rows, u"bi"), 1);
  EXPECT_EQ(FindBestPrefixRow(rows, u"BIS"), 2);
  EXPECT_EQ(FindBestPrefixRow(rows, u"x"), -1);
  EXPECT_EQ(FindBestPrefixRow(rows, u""), -1);
}

TEST(IndexPageParts, TheFallbackEntryIsTheLastBeforeTheCaretElseTheFirstAfter) {
  TField a, b, c, d;
  a.Range.StartPos = {0, 5, 0, 0};
  b.Range.StartPos = {2, 0, 0, 0};
  c.Range.StartPos = {2, 0, 0, 0};
  d.Range.StartPos = {4, 1, 0, 0};
  // b and c stand at the same place on purpose, to settle which of two equals is taken. From
  // paragraph 3 the last place before the caret is theirs, and the later one, index 2, wins.
  const std::vector<TField*> entries{&a, &b, &c, &d};
  EXPECT_EQ(IndexFallbackEntry(entries, TTextPos{3, 0, 0, 0}), 2) << "equal places: the later in the list";
  EXPECT_EQ(IndexFallbackEntry(entries, TTextPos{0, 1, 0, 0}), 0) << "none before: the first after";
  // This list is not in document order: d, the furthest, comes first. The choice must therefore
  // compare places and not trust the order; b and c are nearest and b, at index 1, is the earlier.
  EXPECT_EQ(IndexFallbackEntry({&d, &b, &c}, TTextPos{1, 0, 0, 0}), 1) << "equal places after: the earlier";
  EXPECT_EQ(IndexFallbackEntry({}, TTextPos{1, 0, 0, 0}), -1);
}

// Each of the first four paragraphs ends with one index entry, so row i of the page belongs to
// paragraph i. The doubled backslash in the field code is an escaped one, which makes bird a bold
// entry.
class IndexPageTest : public ControlBoardTest {
 protected:
  void SetUp() override {
    ControlBoardTest::SetUp();
    Doc = Open(
        "{\\rtf1\\ansi One{\\field{\\*\\fldinst XE \"apple\"}}\\par Two{\\field{\\*\\fldinst XE \"bird\" \\\\b}}"
        "\\par Three{\\field{\\*\\fldinst XE \"cherry\"}}\\par Four{\\field{\\*\\fldinst XE \"date\"}}\\par}");
    Board()->ShowPage(2);
    Run();
    Page = IndexPage();
    ASSERT_NE(Page, nullptr);
  }
  // This is the document opened by SetUp, and a test that opens another one does not change it.
  // Page, by contrast, belongs to the board and then shows the newly opened document.
  TDoc* Doc = nullptr;
  TIndexPanel* Page = nullptr;
};

namespace {

// The Selection, Styles, Index and Clip Library pages at the design text
// height and at a larger interface font: the pages follow the height found at start-up.
class BoardPagesAtTextHeight : public ControlBoardTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  // Both heights are set before the base SetUp starts the program, because the pages take their
  // sizes from the height found then.
  void SetUp() override {
    FormTextHeight = GetParam();
    SetInterfaceTextHeight(GetParam());
    ControlBoardTest::SetUp();
  }
  // The heights are global, so they are put back once the board is done with; otherwise the tests
  // that follow would be laid out at the larger size.
  void TearDown() override {
    ControlBoardTest::TearDown();
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
  }
  // Each text height has its own image: the stem "styles-page" at height 16 becomes
  // "styles-page-16.png".
  std::string Name(const std::string& Stem) const { return Stem + "-" + std::to_string(GetParam()) + ".png"; }
  void Shown(std::int32_t Page) {
    Board()->ShowPage(Page);
    Run();
  }
};

}  // namespace

TEST_P(BoardPagesAtTextHeight, SelectionStylesAndIndexPagesLookGolden) {
  SetSelection(*GetActiveDoc(), 0, 6, 2, 3, 0);
  Shown(7);
  // The control is painted, and the messages are pumped, before ExpectTop cuts its picture out of
  // the main window; otherwise the picture could show an older state.
  SelectionPage()->List->Repaint();
  Pump();
  boardgolden::ExpectTop(*SelectionPage()->List, 120, Name("selection-page"));

  Open(styledRtf);
  Shown(4);
  StylePage()->Repaint();
  Pump();
  boardgolden::ExpectTop(*StylePage(), 240, Name("styles-page"));

  Open("{\\rtf1\\ansi One{\\field{\\*\\fldinst XE \"apple\"}}\\par Two{\\field{\\*\\fldinst XE \"bird\" \\\\b}}"
       "\\par Three{\\field{\\*\\fldinst XE \"cherry\"}}\\par}");
  Shown(2);
  IndexPage()->Repaint();
  Pump();
  boardgolden::ExpectTop(*IndexPage(), 160, Name("index-page"));
}

TEST_P(BoardPagesAtTextHeight, TheClipLibraryPageLooksGolden) {
  Shown(9);
  // The page comes back under a more general type, while ExpectTop needs a windowed control. The
  // cast gives null for anything else, and the ASSERT stops the test there.
  auto* page = dynamic_cast<TWinControl*>(ControlBoardPage(9));
  ASSERT_NE(page, nullptr);
  page->Repaint();
  Pump();
  boardgolden::ExpectTop(*page, 240, Name("clip-library-page"));
}

// The header's settings, help and close buttons show their whole images, made
// small, not the images' top-left corners.
TEST_P(BoardPagesAtTextHeight, TheHeaderShowsItsButtonsWhole) {
  Board()->Repaint();
  Pump();
  // The picture ends 4 pixels below the close button, so it covers the header and leaves out the
  // page beneath.
  boardgolden::ExpectTop(*Board(), Board()->CloseButton->Top + Board()->CloseButton->Height + 4, Name("board-header"));
}
// Every test of the suite runs once at the design height and once at 16. A further value here
// needs golden images of its own.
INSTANTIATE_TEST_SUITE_P(TextHeights, BoardPagesAtTextHeight, ::testing::Values(DesignTextHeight, 16));

TEST_F(IndexPageTest, ListsTheEntriesAndHighlightsTheOneBeforeTheCaret) {
  ASSERT_EQ(Page->Lines.size(), 4u);
  EXPECT_EQ(Page->Lines[1], u"bird\r(bold)");
  // The caret is inside "Three", at offset 2, and that paragraph's entry stands after the word.
  // The last entry before the caret is therefore bird, row 1, and not cherry.
  MoveCaretTo(*Doc, 2, 2, 0, 0);
  // The document forgets its highlighted entry (as a document shown for
  // the first time); the list, waiting for its refresh, keeps its own.
  IndexPageState(*Doc).Highlighted = nullptr;
  // Clearing Ready marks the list as out of date, so the next Run refreshes it and chooses the
  // highlight again.
  Page->Ready = false;
  Run();
  EXPECT_EQ(Page->ReadItemIndex(), 1) << "the last entry at or before the caret";
  const std::int32_t rebuilds = Page->Rebuilds;
  Run();
  EXPECT_EQ(Page->Rebuilds, rebuilds) << "nothing changed, nothing rebuilt";
}

// A line the page cuts off gets the whole line as its hint, over the row;
// a line that fits gets none.
TEST_F(IndexPageTest, ACutOffLineShowsItsHint) {
  Open("{\\rtf1\\ansi One{\\field{\\*\\fldinst XE \"apple\"}}\\par Two{\\field{\\*\\fldinst XE "
       "\"a very long entry about birds and the trees they nest in\" \\\\t \"See also the nests of the forest\"}}"
       "\\par}");
  // The page belongs to the board and not to a document, so the Page pointer taken in SetUp is
  // still good and now lists the new document's two entries.
  Board()->ShowPage(2);
  Run();
  ASSERT_EQ(Page->Lines.size(), 2u);
  auto hintOf = [&](std::int32_t Row) {
    THintInfo info;
    info.HintControl = Page;
    // The point is 10 pixels in and 2 pixels below the top of the row, which holds as long as the
    // list is not scrolled.
    info.CursorPos = POINT{10, Row * Page->ReadItemHeight() + 2};
    const LRESULT shown = Page->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info));
    return std::make_pair(shown, info.HintStr);
  };
  const auto [longShown, longText] = hintOf(1);
  // The answer to cmHintShow works the other way round from what one may expect: 0 lets the hint
  // appear, 1 holds it back. The page puts the text into HintStr, with a space where the row has a
  // carriage return.
  EXPECT_EQ(longShown, 0);
  EXPECT_EQ(longText, u"a very long entry about birds and the trees they nest in (cross-reference: \"See also the "
                      u"nests of the forest\")");
  EXPECT_EQ(hintOf(0).first, 1) << "a line that fits has no hint";
}

// An entry or empty bookmark is previewed with the characters around it,
// but not with the last character of the line above.
TEST_F(IndexPageTest, AnEmptyPlaceWidensWithinItsLine) {
  // An empty range at offset 3 grows by one character on each side, to 2 and 4. At the very start
  // of the text there is nothing to the left, so the start stays at 0.
  TFragment r{TTextPos{0, 3, 0, 0}, TTextPos{0, 3, 0, 0}};
  WidenEmptyPreviewRange(*Doc, r);
  EXPECT_EQ(r.StartPos.Offset, 2);
  EXPECT_EQ(r.EndPos.Offset, 4);
  r = TFragment{TTextPos{0, 0, 0, 0}, TTextPos{0, 0, 0, 0}};
  WidenEmptyPreviewRange(*Doc, r);
  EXPECT_EQ(r.StartPos.Offset, 0);
  // The start of a paragraph's second line.
  TDoc* wrapped = Open("{\\rtf1\\ansi " + std::string(60, 'w') + " " + std::string(60, 'v') + " " +
                       std::string(60, 'u') + "\\par}");
  // The lines exist only after the layout has run. The three words of 60 letters do not fit on one
  // line, and the ASSERTs make sure of a second line before it is used.
  Run();
  const TPar* par = wrapped->GetPar(0);
  ASSERT_TRUE(par->IsPaginated());
  ASSERT_GT(par->GetLineCount(), 1);
  const std::int32_t second = par->GetLine(1)->FirstChar;
  r = TFragment{TTextPos{0, second, 0, 0}, TTextPos{0, second, 0, 0}};
  WidenEmptyPreviewRange(*wrapped, r);
  EXPECT_EQ(r.StartPos.Offset, second) << "the line above keeps its last character";
  // Only the left side is held back at a line start. The range still grows to the right, so there
  // is something to preview.
  EXPECT_EQ(r.EndPos.Offset, second + 1);
}

TEST_F(IndexPageTest, DeletingTwoEntriesHighlightsTheNextAndUndoes) {
  for (std::int32_t i = 0; i < 4; ++i) Page->SetSelected(i, i == 1 || i == 2);
  Page->WriteItemIndex(1);
  // Both rows are selected again after the index is set, so the selection is right whatever
  // setting the index did to it.
  Page->SetSelected(1, true);
  Page->SetSelected(2, true);
  EXPECT_EQ(CommandRunners().SelectedIndexEntryCount(), 2);
  EXPECT_FALSE(CommandManager().IsEnabled(5320)) << "go to needs one entry";
  CommandManager().Execute(5310);
  Run();
  ASSERT_EQ(Page->Lines.size(), 2u);
  EXPECT_EQ(Page->Lines[0], u"apple");
  EXPECT_EQ(Page->Lines[1], u"date");
  // Entries 1 and 2 are gone, so "date", once row 3, is now row 1 and takes the highlight.
  EXPECT_EQ(Page->ReadItemIndex(), 1) << "the next unselected entry";
  // A single undo has to bring both entries back, so the deletion must be one step however many
  // rows are selected.
  CommandManager().Execute(3840);
  Run();
  EXPECT_EQ(Page->Lines.size(), 4u);
}

// A newly marked entry becomes the highlighted one, wherever the highlight was.
TEST_F(IndexPageTest, ANewlyMarkedEntryIsHighlighted) {
  const auto saved = CommandRunners().ShowIndexEntryDialog;
  // Stands in for the entry dialog. Mode 0 asks for a new entry, and the instruction arrives
  // already filled with the word at the caret, "Four". Returning 1 accepts it unchanged.
  CommandRunners().ShowIndexEntryDialog = [](TDoc&, std::u16string& Instruction, std::int32_t Mode) {
    EXPECT_EQ(Mode, 0);
    EXPECT_EQ(Instruction, u"XE \"Four\"");
    return 1;
  };
  // The highlight is put on the first entry beforehand, so that its move to the new one can be
  // seen.
  IndexPageState(*Doc).Highlighted = Page->Entries.at(0);
  Page->Ready = false;
  Run();
  ASSERT_EQ(Page->ReadItemIndex(), 0);
  MoveCaretTo(*Doc, 3, 1, 0, 0);
  CommandManager().Execute(5300);
  Run();
  CommandRunners().ShowIndexEntryDialog = saved;
  ASSERT_EQ(Page->Lines.size(), 5u);
  // The row is taken from the highlight and not given as a number, so the test checks which entry
  // is highlighted and does not depend on where it is sorted in.
  const std::int32_t row = Page->ReadItemIndex();
  ASSERT_GE(row, 0);
  EXPECT_EQ(Page->Lines.at(static_cast<std::size_t>(row)), u"Four");
  ASSERT_NE(IndexPageState(*Doc).Highlighted, nullptr);
  EXPECT_EQ(IndexPageState(*Doc).Highlighted->Instruction, u"XE \"Four\"");
}

// Editing the highlighted entry through the entry dialog: the field's
// instruction changes in one step, the page follows, and undo gives it back;
// a cancelled dialog changes nothing.
TEST_F(IndexPageTest, EditingAnEntryIsOneStepAndUndoes) {
  const auto saved = CommandRunners().ShowIndexEntryDialog;
  int answer = 2;
  CommandRunners().ShowIndexEntryDialog = [&](TDoc&, std::u16string& Instruction, std::int32_t Mode) {
    EXPECT_EQ(Mode, 1);
    EXPECT_NE(Instruction.find(u"apple"), std::u16string::npos);
    Instruction = u"XE \"apricot\"";
    return answer;
  };
  TField* apple = Page->Entries.at(0);
  const std::u16string before = apple->Instruction;
  const std::int32_t steps = Doc->GetLastOperationSerial();
  // Selects row 0 alone and sets the index to it, since the edit command works on the highlighted
  // entry.
  auto editFirst = [&] {
    for (std::int32_t i = 0; i < 4; ++i) Page->SetSelected(i, i == 0);
    Page->WriteItemIndex(0);
    CommandManager().Execute(5305);
    Run();
  };
  editFirst();
  EXPECT_EQ(apple->Instruction, before) << "cancelled";
  EXPECT_EQ(Doc->GetLastOperationSerial(), steps) << "a cancelled dialog records no step";
  answer = 1;
  editFirst();
  ASSERT_EQ(Page->Lines.size(), 4u);
  EXPECT_EQ(Page->Lines[0], u"apricot");
  // The field is changed in place: the pointer taken before the edit stays good through the edit
  // and the undo.
  EXPECT_EQ(apple->Instruction, u"XE \"apricot\"");
  CommandManager().Execute(3840);
  Run();
  EXPECT_EQ(Page->Lines[0], u"apple");
  EXPECT_EQ(apple->Instruction, before);
  CommandRunners().ShowIndexEntryDialog = saved;
}

TEST_F(IndexPageTest, ADocumentWithoutEntriesSaysSo) {
  Open("{\\rtf1\\ansi Nothing here\\par}");
  Run();
  EXPECT_TRUE(Page->Entries.empty());
  // The single row is the message that there are no entries. The number of items is therefore not
  // the number of entries; Entries is what to ask.
  EXPECT_EQ(Page->Items->GetCount(), 1);
  EXPECT_FALSE(Page->Enabled);
  EXPECT_FALSE(CommandManager().IsEnabled(5310));
}

TEST_F(IndexPageTest, TypingSelectsTheFirstMatchingEntry) {
  Page->TypeAhead(u'B');
  Page->TypeAhead(u'i');
  EXPECT_EQ(Page->ReadItemIndex(), 1);
  EXPECT_EQ(Page->SearchText, u"Bi");
  // "Bic" matches nothing, so the typed text is thrown away and the search begins again with the
  // new letter alone, which finds cherry in row 2.
  Page->TypeAhead(u'c');  // no entry starts "bic": the search starts again
  EXPECT_EQ(Page->SearchText, u"c");
  EXPECT_EQ(Page->ReadItemIndex(), 2);
}

TEST_F(StylesPageTest, StyleCommandsWaitForTheirDialogs) {
  CommandRunners().EditStyleDialog = nullptr;
  CommandRunners().DeleteStyle = nullptr;
  CommandRunners().ImportStylesIntoList = nullptr;
  TCommandManager& m = CommandManager();
  // Each of these commands depends on a dialog or helper that was just set to null, and has to be
  // disabled instead of calling it.
  for (TCommandId id : {9600, 9601, 9610, 9625}) {
    EXPECT_FALSE(m.IsEnabled(id)) << id;
    // GetDisabledReasonText takes no command id, so it is read right after IsEnabled for the same
    // command.
    EXPECT_NE(m.GetDisabledReasonText().find("not available"), std::string::npos) << id;
  }
}

TEST_F(StylesPageTest, NewModifyAndDeleteAreOneStepEach) {
  TCommandRunners& r = CommandRunners();
  // Starts at -1 so that a dialog that was not called can be told from both real values: 1 for a
  // new style and 0 for a changed one.
  std::int32_t flags = -1;
  r.EditStyleDialog = [&](TStyle& Style, TStyleList&, std::int32_t Flags) {
    flags = Flags;
    Style.CharFormat.Bold = 1;
    return true;
  };
  // Stands in for the delete helper. It removes the style from the NewStyles list it is given and
  // records the index in DeletedStyles; returning true lets the command go on.
  r.DeleteStyle = [](TFormatStyleListInfo& Info, std::int32_t Index) {
    Info.NewStyles->DeleteStyle(Index);
    Info.DeletedStyles->AddInt(Index);
    return true;
  };
  TCommandManager& m = CommandManager();
  // The new style is added at the end, so the old count is also its index.
  const std::int32_t styles = Doc->Styles->Count(), steps = Doc->History->Count;
  ASSERT_TRUE(m.IsEnabled(9600));
  m.Execute(9600);
  Run();
  EXPECT_EQ(flags, 1);
  ASSERT_EQ(Doc->Styles->Count(), styles + 1);
  EXPECT_EQ(Doc->Styles->GetStyle(styles)->Name, "Style 1");
  EXPECT_EQ(Doc->Styles->GetStyle(styles)->CharFormat.Bold, 1);
  EXPECT_EQ(Doc->History->Count, steps + 1);
  EXPECT_EQ(CommandRunners().HighlightedStyle(), styles) << "the new style is highlighted";
  // Modify the highlighted "huge".
  SetStyleHighlight(*Doc, "huge");
  Run();
  m.Execute(9601);
  Run();
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(Doc->Styles->GetStyle(StyleNamed("huge"))->CharFormat.Bold, 1);
  // Delete it; an undo brings it back.
  ASSERT_TRUE(m.IsEnabled(9610));
  m.Execute(9610);
  Run();
  // The lookup gives -1 once the style is gone. After the undo the test asks only that the style
  // is back, not at which index.
  EXPECT_EQ(StyleNamed("huge"), -1);
  m.Execute(3840);
  Run();
  EXPECT_GE(StyleNamed("huge"), 0);
  // Normal cannot be deleted.
  SetStyleHighlight(*Doc, "Normal");
  Run();
  EXPECT_FALSE(m.IsEnabled(9610));
}

TEST(StylesPageParts, NewStylesTakeTheFirstFreeName) {
  TStyleList list(nullptr);
  for (const char* name : {"Normal", "style 1", "Style 3"}) {
    auto* s = new TStyle(&list);
    s->Name = name;
    list.Add(s);
  }
  // Display names are taken into account as well as real ones. Style 1 is taken by "style 1"
  // regardless of case, Style 2 by this display name and Style 3 by its own name, so Style 4 is
  // the first one free.
  list.GetStyle(0)->DisplayName = "Style 2";
  EXPECT_EQ(FirstFreeStyleName(list), "Style 4");
}

// ---- the Bookmarks page ------------------------------------------------------------

namespace {

TEST(BookmarkPageParts, TheRowHighlightedAfterADeletion) {
  struct Case {
    std::vector<bool> Selected;
    std::int32_t Current, Expected;
    const char* Why;
  } cases[] = {
      {{false, false, true, true, true}, 4, 1, "the last three: the nearest unselected above"},
      {{true, false, true}, 0, 1, "the first unselected at or after the highlighted row"},
      {{false, true, false}, 1, 2, "below before above"},
      {{true, true}, 0, -1, "nothing left"},
      {{false, true}, -1, 0, "no highlighted row counts from the top"},
  };
  // The result counts rows as they were before the deletion. With only the middle of three rows
  // selected it is 2, although that row moves up to 1 once the deletion is done. A result of -1
  // means that no row is left.
  for (const Case& c : cases) EXPECT_EQ(BookmarkRowAfterDeletion(c.Selected, c.Current), c.Expected) << c.Why;
}

// Five bookmarks whose order by place, Intro, beta, Alpha, zed, abacus, differs from their order
// by name. Alpha is empty, and paragraph 2 also holds a link to Intro for the rename test.
class BookmarkPageTest : public ControlBoardTest {
 protected:
  void SetUp() override {
    ControlBoardTest::SetUp();
    savedFlags = Options.Internal.Flags;
    // This bit makes the page list by name. It is cleared so that the tests can rely on row
    // numbers by place, and the whole flag word is put back in TearDown.
    Options.Internal.Flags &= ~0x20000;  // by place
    Doc = Open(R"({\rtf1\ansi {\*\bkmkstart Intro}Intro{\*\bkmkend Intro} text\par
Second {\*\bkmkstart beta}b{\*\bkmkend beta}\par
Third {\*\bkmkstart Alpha}{\*\bkmkend Alpha}here {\field{\*\fldinst HYPERLINK \\l "Intro"}{\fldrslt go}}\par
Fourth {\*\bkmkstart zed}z{\*\bkmkend zed} and {\*\bkmkstart abacus}a{\*\bkmkend abacus}\par})");
    Board()->ShowPage(1);
    Run();
    Page = BookmarkPage();
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    Options.Internal.Flags = savedFlags;
    ControlBoardTest::TearDown();
  }

  // Leaves exactly Row and the rows in Selected selected, with Row as the current one. All rows
  // are cleared first and the index is set before the selecting, so nothing left from an earlier
  // state counts. Highlight(4, {2, 3}) selects 2, 3 and 4.
  void Highlight(std::int32_t Row, std::initializer_list<std::int32_t> Selected = {}) {
    for (std::int32_t i = 0; i < Page->Items->GetCount(); ++i) Page->SetSelected(i, false);
    Page->WriteItemIndex(Row);
    Page->SetSelected(Row, true);
    for (std::int32_t r : Selected) Page->SetSelected(r, true);
  }

  // The bookmark the document's link leads to.
  std::u16string LinkTarget() {
    // The field list may lag behind the text after an edit or undo, so it is brought up to date
    // before it is read. The first hyperlink found decides the answer.
    Doc->UpdateFieldIndex();
    for (std::int32_t i = 0; i < Doc->Fields->Count; ++i) {
      const TField* f = Doc->Fields->Get<TField>(i);
      if (f->FieldType != ftHyperlink) continue;
      std::u16string target, bookmark, tip;
      ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
      return bookmark;
    }
    return u"(no link)";
  }

  std::vector<std::u16string> Names() { return Page->Names; }

  TDoc* Doc = nullptr;
  TBookmarkPanel* Page = nullptr;
  std::uint32_t savedFlags = 0;
};

TEST_F(BookmarkPageTest, ListsByPlaceOrByNameAndSaysWhenThereAreNone) {
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Intro", u"beta", u"Alpha", u"zed", u"abacus"}));
  EXPECT_TRUE(Page->Enabled);
  CommandManager().Execute(4534);
  Run();
  // Sorting by name ignores case, so Alpha stands between abacus and beta.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"abacus", u"Alpha", u"beta", u"Intro", u"zed"}));
  const std::int32_t rebuilds = Page->Rebuilds;
  Run();
  EXPECT_EQ(Page->Rebuilds, rebuilds) << "nothing changed, nothing rebuilt";

  Open("{\\rtf1\\ansi Nothing marked\\par}");
  Run();
  EXPECT_TRUE(Page->Bookmarks.empty());
  EXPECT_EQ(Page->Items->GetCount(), 1) << "the one row that says there are none";
  EXPECT_FALSE(Page->Enabled);
  EXPECT_FALSE(CommandManager().IsEnabled(4533));
}

TEST_F(BookmarkPageTest, RenameChecksTheName) {
  Highlight(0);  // Intro
  struct Case {
    const char* Typed;
    bool Accepted;
    const char* Message;
  } cases[] = {
      {"_PICTUREBULLETS", false, "\"_PictureBullets\" is a reserved bookmark name. Please choose another name."},
      {"intro", true, ""},  // the highlighted bookmark is no clash with itself
      {"BETA", false, "Bookmark \"BETA\" already exists. Please choose another name."},
      {"al pha", true, ""},
      {"2nd", false, "Sorry but bookmark names must begin with a letter."},
      {"", false, "Please specify a name for the bookmark."},
  };
  for (const Case& c : cases) {
    // The messages are cleared for each case, so an accepted name can be seen to give none and a
    // refused one cannot pass with the message of the case before.
    Host.Shown.clear();
    const bool accepted = Page->ValidateName(c.Typed);
    EXPECT_EQ(accepted, c.Accepted) << c.Typed;
    EXPECT_EQ(Host.Shown.empty() ? std::string() : Host.Shown.back(), c.Message) << c.Typed;
  }
}

TEST_F(BookmarkPageTest, RenameStoresUnderscoresAndTakesTheLinksAlongInTheirOwnStep) {
  Highlight(0);  // Intro, which the link leads to
  std::string asked;
  // Stands in for the input dialog: it notes what it was asked, types "my name" and passes on what
  // the page's own check says. The name stored afterwards has an underscore for the space.
  CommandRunners().ShowStrEditDialog = [&](std::string& Text, const std::string& Caption, std::int32_t,
                                           const std::function<bool(std::string&)>& Check) {
    asked = Caption + ": " + Text;
    Text = "my name";
    return Check(Text);
  };
  Host.Answers = {mrYes};  // update the links
  ASSERT_TRUE(CommandManager().IsEnabled(4532));
  CommandManager().Execute(4532);
  Run();
  EXPECT_EQ(asked, "Rename bookmark: Intro");
  EXPECT_EQ(Doc->BookmarkNames.IndexOf("my_name"), 0);
  EXPECT_EQ(LinkTarget(), u"my_name");
  EXPECT_EQ(Page->Names[static_cast<std::size_t>(Page->ReadItemIndex())], u"my_name") << "the renamed one stays highlighted";
  CommandManager().Execute(3840);
  Run();
  // The rename and the change of the links are two steps. After one undo the link reads "Intro"
  // again while the bookmark is still my_name; the second undo gives the bookmark its old name.
  EXPECT_EQ(LinkTarget(), u"Intro") << "the links' step is undone first";
  EXPECT_EQ(Doc->BookmarkNames.IndexOf("my_name"), 0);
  CommandManager().Execute(3840);
  Run();
  EXPECT_EQ(Doc->BookmarkNames.IndexOf("Intro"), 0);
}

TEST_F(BookmarkPageTest, DeletingTheLastThreeHighlightsTheNearestAboveAndOneUndoRestoresThem) {
  Highlight(4, {2, 3});
  EXPECT_FALSE(CommandManager().IsEnabled(4530)) << "going to needs one bookmark";
  CommandManager().Execute(4533);
  Run();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Intro", u"beta"}));
  // Rows 2 to 4 were deleted and there is nothing below them, so the highlight goes to row 1,
  // beta.
  EXPECT_EQ(Page->ReadItemIndex(), 1);
  CommandManager().Execute(3840);
  Run();
  EXPECT_EQ(Names().size(), 5u);
}

TEST_F(BookmarkPageTest, TypingFindsANameByItsFirstLettersAndStartsAgainWhenNoneMatches) {
  // The letter "a" alone would fit Alpha in row 2 first. With "B" added only abacus in row 4 is
  // left, as case does not count. "aBz" fits nothing, so the search starts again with "z" and
  // finds zed.
  Page->KeyPress(u'a');
  Page->KeyPress(u'B');
  EXPECT_EQ(Page->ReadItemIndex(), 4);
  EXPECT_EQ(Page->TypeAhead, u"aB");
  Page->KeyPress(u'z');
  EXPECT_EQ(Page->TypeAhead, u"z");
  EXPECT_EQ(Page->ReadItemIndex(), 3);
}

TEST_F(BookmarkPageTest, LinkingTheSelectionToABookmarkIsOneUndoStep) {
  Highlight(3);  // zed
  SetSelection(*Doc, 1, 0, 1, 6, 0);  // "Second"
  ASSERT_TRUE(CommandManager().IsEnabled(4536));
  CommandManager().Execute(4536);
  Run();
  Doc->UpdateFieldIndex();
  std::int32_t links = 0;
  for (std::int32_t i = 0; i < Doc->Fields->Count; ++i) {
    const TField* f = Doc->Fields->Get<TField>(i);
    // Links outside paragraph 1 are skipped, because the document already has one in paragraph 2
    // that leads to Intro.
    if (f->FieldType != ftHyperlink || f->Range.StartPos.Par != 1) continue;
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
    EXPECT_EQ(bookmark, u"zed");
    ++links;
  }
  EXPECT_EQ(links, 1);
  CommandManager().Execute(3840);
  Run();
  Doc->UpdateFieldIndex();
  for (std::int32_t i = 0; i < Doc->Fields->Count; ++i)
    EXPECT_FALSE(Doc->Fields->Get<TField>(i)->FieldType == ftHyperlink && Doc->Fields->Get<TField>(i)->Range.StartPos.Par == 1);
}

TEST_F(BookmarkPageTest, TheChooserFollowsTheTypedNameAndRefusesOneTheDocumentLacks) {
  // The form is created without an owner, so the test has to free it at the end.
  auto* form = CreateForm<TBookmarkForm>(nullptr);
  form->Setup(*Doc);
  EXPECT_EQ(form->NameLstBx->Items->GetCount(), 5);
  // Setting the text moves the list to the first name that starts with it: "ze" finds zed in row
  // 3.
  form->NameEdt->SetTextW(u"ze");
  EXPECT_EQ(form->NameLstBx->ReadItemIndex(), 3);
  form->NameLstBx->WriteItemIndex(4);
  WORD key = VK_DOWN;
  form->NameEdtKeyDown(form->NameEdt, key, {});
  // The handler sets the key to 0 to show that it was dealt with. Up and down move through the
  // list while the focus stays in the edit, and moving up to row 3 also writes "zed" into the
  // edit.
  EXPECT_EQ(key, 0) << "the key never reaches the edit";
  EXPECT_EQ(form->NameLstBx->ReadItemIndex(), 4) << "nothing below the last";
  key = VK_UP;
  form->NameEdtKeyDown(form->NameEdt, key, {});
  EXPECT_EQ(form->NameEdt->GetTextW(), u"zed");

  TDlgButton* ok = form->Buttons->ButtonsByKind[dbOK];
  form->NameEdt->SetTextW(u"nowhere");
  ok->Click();
  // ModalResult staying 0 keeps the form open, so the user can correct the name. It is set only
  // when the document has the bookmark, and ChosenName then carries the name.
  EXPECT_EQ(form->ModalResult, 0);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back(), "The \"nowhere\" bookmark could not be found in this document.");
  form->NameEdt->SetTextW(u"beta");
  ok->Click();
  EXPECT_NE(form->ModalResult, 0);
  EXPECT_EQ(form->ChosenName, u"beta");
  form->Free();
}

}  // namespace
