// Mouse scripts: double clicks on header and footer areas, symbol fields and
// note marks, and with the magnifying glass and the hand; a drag that
// selects whole words; a row selection dragged out of its table.
#include "tests/ui/docwindow/EditingFixture.h"

#include "core/settings/Options.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/Field.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "tests/support/TableHelpers.h"

namespace {

// The bit of Options.Edit.Flags that decides how a drag selects: the drag tests set it for whole
// words and clear it for single characters.
constexpr std::uint32_t AutoWordSelect = 0x10;

// The options these tests change are global, so the fixture saves them and puts them back;
// otherwise a changed flag or symbol would reach the tests that run later in the same process.
class DoubleClickTest : public EditingWindowTest {
 public:
  void TearDown() override {
    Options.Edit.Flags = SavedFlags;
    Options.Internal.InsertSymbol = SavedSymbol;
    EditingWindowTest::TearDown();
  }
  // Two clicks in time at one point.
  void DoubleClick(POINT At) {
    // Moves the clock past any earlier click, so that the first click here starts a new pair. The
    // clock stands still between the two clicks, which makes them a double click.
    Headless->AdvanceClock(1000);
    Click(At);
    Click(At);
  }
  // A client point inside the first header or footer area of page 0.
  POINT AreaPoint(bool Header) {
    // The area boxes come from the layout, so the pages must be up to date before they are read.
    PaginateIfNeeded(*DocPtr);
    TPage *page = DocPtr->Pages->Get<TPage>(0);
    TBox *area = Header ? page->HeaderBox : page->FooterBox;
    EXPECT_NE(area, nullptr);
    // EXPECT_NE records the failure but does not leave the function, so this return keeps the null
    // area from being used below.
    if (!area) return POINT{};
    std::int32_t x = 0, y = 0;
    area->GetAbsolutePos(area->PixelBounds.Width() / 2, area->PixelBounds.Height() / 2, x, y);
    POINT c;
    DocPtr->Form->DocToClient(POINT{x, y}, c);
    RECT client;
    GetClientRect(DocPtr->Form->Handle, &client);
    // A point within 40 pixels of the top or bottom edge, or outside the view, is scrolled to the
    // middle. With a client height of 600 and c.y at 900 the origin moves down by 900 - 300 = 600,
    // which brings the point to 300 if the document reaches that far.
    if (c.y < client.top + 40 || c.y > client.bottom - 40) {
      // The area comes into view first.
      DocPtr->ScrollToY(DocPtr->ViewOrigin.Y + c.y - (client.bottom - client.top) / 2);
      PumpPendingMessages();
      // The scroll has moved the view, so the same document point now has another client position.
      DocPtr->Form->DocToClient(POINT{x, y}, c);
    }
    return c;
  }
  // A point just right of the boundary before Offset: on the character there.
  POINT OnChar(std::int32_t Par, std::int32_t Offset) {
    POINT p = PointOf(Par, Offset);
    p.x += 2;
    return p;
  }
  std::int32_t Story(std::int32_t Par) { return DocPtr->GetStoryOfPar(Par); }

  // Member initialisers run when the fixture is constructed, before SetUp and the test body, so
  // they hold the values from before any change.
  std::uint32_t SavedFlags = Options.Edit.Flags;
  TInsertSymbolFormState SavedSymbol = Options.Internal.InsertSymbol;
};

TEST_F(DoubleClickTest, AHeaderAreaStartsItsEditingAndTheBodyEndsIt) {
  TDoc *d = OpenText({"Body text here"}, "{\\header \\pard Header text\\par}{\\footer \\pard Footer text\\par}");
  DoubleClick(AreaPoint(false));
  PaginateIfNeeded(*d);
  ASSERT_NE(d->EditedHeaderFooter, nullptr);
  EXPECT_EQ(d->EditedHeaderFooter, d->Pages->Get<TPage>(0)->FooterField);
  EXPECT_EQ(Story(d->Caret.Par), StoryHeadersFooters);
  // A single click on the other area moves the editing there.
  Headless->AdvanceClock(1000);
  Click(AreaPoint(true));
  EXPECT_EQ(d->EditedHeaderFooter, d->Pages->Get<TPage>(0)->HeaderField);
  EXPECT_EQ(Story(d->Caret.Par), StoryHeadersFooters);
  // The body text: the editing ends with the caret where it was double-clicked.
  const POINT body = PointOf(0, 5);
  DoubleClick(body);
  EXPECT_EQ(d->EditedHeaderFooter, nullptr);
  EXPECT_EQ(Pos(), "0:5");
}

TEST_F(DoubleClickTest, ARightClickOnTheOtherAreaOfThePageMovesTheEditingThere) {
  TDoc* d = OpenText({"Body text here"}, "{\\header \\pard Header text\\par}{\\footer \\pard Footer text\\par}");
  DoubleClick(AreaPoint(true));
  ASSERT_EQ(d->EditedHeaderFooter, d->Pages->Get<TPage>(0)->HeaderField);
  // A right click on the footer, its menu closed with Escape.
  const POINT footer = AreaPoint(false);
  Headless->AdvanceClock(1000);
  // Mouse events are posted to the surface in coordinates of the frame window, so the point goes
  // from client to screen and then loses the frame's corner.
  const POINT screen = d->Form->ClientToScreenPoint(footer);
  RECT frame;
  GetWindowRect(Frame->Handle, &frame);
  Headless->PostMouse(Surface(), screen.x - frame.left, screen.y - frame.top, TPointerButton::Right, true, 0);
  Headless->PostMouse(Surface(), screen.x - frame.left, screen.y - frame.top, TPointerButton::Right, false, 0);
  // The Escape is queued before Run handles anything, so it is already waiting when the menu
  // opens.
  Headless->PostKey(Surface(), XKB_KEY_Escape, true, 0);
  Headless->PostKey(Surface(), XKB_KEY_Escape, false, 0);
  Run();
  EXPECT_EQ(d->EditedHeaderFooter, d->Pages->Get<TPage>(0)->FooterField);
  EXPECT_TRUE(PosInFragmentInclusive(d->Caret, d->Pages->Get<TPage>(0)->FooterField->Range));
}

TEST_F(DoubleClickTest, ASymbolFieldOpensTheSymbolWindowOnItsCharacter) {
  // The field names character 65 in both cases. A font that exists is kept with its code; for an
  // unknown one the window is expected to show Symbol with 61440 + 65 = 61505.
  struct TCase {
    const char *Font;
    const char *WindowFont;
    std::int32_t Code;
  } cases[] = {
      {"DejaVu Sans", "DejaVu Sans", 65},
      {"No Such Font Here", "Symbol", 61440 + 65},
  };
  std::int32_t runs = 0;
  TCommandHandler recorder;
  recorder.Execute = [&](TCommandManager &, TCommandId) { ++runs; };
  recorder.IsEnabled = [](TCommandManager &, TCommandId) { return true; };
  CommandManager().Plug(3580, recorder);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Font);
    OpenRtf(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu "
                        "Sans;}}\\pard\\f0\\fs24 Sign ") +
            "{\\field{\\*\\fldinst SYMBOL 65 \\\\f \"" + c.Font + "\" \\\\s 12}{\\fldrslt A}} here\\par}");
    runs = 0;
    DoubleClick(OnChar(0, 5));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Options.Internal.InsertSymbol.InsSymbol_Font, c.WindowFont);
    EXPECT_EQ(Options.Internal.InsertSymbol.InsSymbol_Symbol, c.Code);
    // "Sign " takes offsets 0 to 4 and the whole field counts as one position, hence 5 to 6.
    EXPECT_EQ(Sel(), "0:5-0:6") << "the field is selected";
    TDocForm *f = DocPtr->Form;
    // The form and the document point at each other, so both links are cut before either is
    // destroyed. Clearing DocPtr then leaves no pointer to the deleted document.
    DocPtr->Form = nullptr;
    f->Doc = nullptr;
    f->Free();
    delete DocPtr;
    DocPtr = nullptr;
  }
  // The handler writes to the local variable runs, so it must be unplugged before the test
  // returns.
  CommandManager().Unplug(3580, 3580);
}

TEST_F(DoubleClickTest, ANoteReferenceAndTheNotesMarkLeadToEachOther) {
  TDoc *d = OpenRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu "
      "Sans;}}\\pard\\f0\\fs24 Words"
      "{\\super\\chftn{\\footnote\\pard\\plain\\f0\\fs20{"
      "\\super\\chftn} The note.\\par}} after\\par}");
  // Notes share the paragraph numbering with the body, so the first paragraph of the footnote
  // story is searched for. It stays -1 if there is none, and the assertion then stops the test.
  std::int32_t notePar = -1;
  for (std::int32_t i = 0; i < d->GetParCount(); ++i)
    if (Story(i) == StoryFootnotes && notePar < 0) notePar = i;
  ASSERT_GE(notePar, 0);
  DoubleClick(OnChar(0, 5));
  EXPECT_EQ(Story(d->Caret.Par), StoryFootnotes);
  EXPECT_EQ(Sel(), "") << "no word is selected";
  DoubleClick(OnChar(notePar, 0));
  EXPECT_EQ(Story(d->Caret.Par), StoryMain);
  // "Words" takes offsets 0 to 4 and the reference mark offset 5, so the caret returns to 6.
  EXPECT_EQ(Pos(), "0:6") << "after the reference";
}

TEST_F(DoubleClickTest, TheGlassZoomsOnEachClickOfADoubleClickAndTheHandIgnoresIt) {
  OpenText({"Some text to zoom"});
  std::int32_t tool = 3;
  // The hook reads tool by reference, so assigning tool later switches the mouse tool without a
  // new hook. It is cleared at the end because tool is a local variable.
  CommandHooks().State = [&tool](TShellState S) { return S == TShellState::MouseTool ? tool : 0; };
  CommandHooks().ActiveDoc = [this] { return DocPtr; };
  std::string zooms;
  TCommandHandler recorder;
  recorder.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* P) {
    zooms += P->ZoomIn ? "+" : "-";
  };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(cmParamZoomStep, recorder);
  const POINT at{200, 150};
  DoubleClick(at);
  Headless->AdvanceClock(1000);
  for (int i = 0; i < 2; ++i) {
    Mouse(at, TPointerButton::Right, true);
    Mouse(at, TPointerButton::Right, false);
  }
  // Each left click zooms in and each right click zooms out, so the second click of a pair counts
  // like the first.
  EXPECT_EQ(zooms, "++--");
  tool = 1;
  const TTextPos caret = DocPtr->Caret;
  // Offset 6 lies inside "text", where an ordinary double click would have a word to select.
  DoubleClick(PointOf(0, 6));
  EXPECT_EQ(Sel(), "") << "the hand selects no word";
  EXPECT_EQ(DocPtr->Caret.Offset, caret.Offset);
  CommandManager().Unplug(cmParamZoomStep, cmParamZoomStep);
  CommandHooks().State = nullptr;
}

// Inherits the saving of the options, since these tests switch AutoWordSelect on and off.
class WordDragTest : public DoubleClickTest {};

TEST_F(WordDragTest, ADragTakesWholeWordsAndShrinksByCharactersInsideTheLastOne) {
  OpenText({"Alpha beta gamma delta", "Second line"});
  Options.Edit.Flags |= AutoWordSelect;
  // All steps belong to one drag begun at offset 2, so their order matters. The words span 0-5,
  // 6-10, 11-16 and 17-22. Offset 8 enters "beta" and gives 0-10; going back to 7 gives up whole
  // words there, so the next move to 9 ends at 9 and not 10. Entering "gamma" at 13 rounds out to
  // 16, and a return to the first word counts characters from the press again, 1-2.
  struct TStep {
    const char *What;
    std::int32_t Offset;
    const char *Sel;
  } steps[] = {
      {"inside the first word: characters", 3, "0:2-0:3"},  {"into the next word: both whole", 8, "0:0-0:10"},
      {"back within it: by characters", 7, "0:0-0:7"},      {"on again within it: by characters", 9, "0:0-0:9"},
      {"into a further word: whole again", 13, "0:0-0:16"}, {"back into the first word: characters", 1, "0:1-0:2"},
  };
  Headless->AdvanceClock(1000);
  Mouse(PointOf(0, 2), TPointerButton::Left, true);
  for (const TStep &s : steps) {
    SCOPED_TRACE(s.What);
    // No button is named, so this is a move with the left button still held from the press above.
    Mouse(PointOf(0, s.Offset), TPointerButton::None, false);
    EXPECT_EQ(Sel(), s.Sel);
  }
  Mouse(PointOf(0, 1), TPointerButton::Left, false);
}

TEST_F(WordDragTest, AcrossParagraphsTheEdgesTakeInNoParagraphMark) {
  OpenText({"Alpha beta", "Second line", "Third one"});
  Options.Edit.Flags |= AutoWordSelect;
  // From the end of the first paragraph to the start of the third.
  Click(PointOf(2, 4));
  Headless->AdvanceClock(1000);
  Mouse(PointOf(0, 10), TPointerButton::Left, true);
  Mouse(PointOf(2, 0), TPointerButton::None, false);
  Mouse(PointOf(2, 0), TPointerButton::Left, false);
  // The press lies at the end of paragraph 0 and the release at the start of paragraph 2, so
  // neither contributes a word. Only the 11 characters of "Second line" remain, without the marks
  // on either side.
  EXPECT_EQ(Sel(), "1:0-1:11");
  // Without the option a drag takes characters.
  Options.Edit.Flags &= ~AutoWordSelect;
  Headless->AdvanceClock(1000);
  Click(PointOf(2, 4));
  Headless->AdvanceClock(1000);
  Mouse(PointOf(1, 2), TPointerButton::Left, true);
  Mouse(PointOf(2, 3), TPointerButton::None, false);
  Mouse(PointOf(2, 3), TPointerButton::Left, false);
  EXPECT_EQ(Sel(), "1:2-2:3");
}

TEST_F(WordDragTest, ARowDraggedOutOfItsTableGoesOnAsText) {
  // Each row takes three paragraphs, two cells and a row end. "Before" is 0, the first row 1 to 3,
  // the second 4 to 6 and "After" 7.
  OpenRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
      "\\pard\\f0\\fs24 Before\\par\n" +
      testsupport::RtfTableRows({{"A1", "B1"}, {"A2", "B2"}}, 3000, "\\trleft600") + "\\pard After\\par\n}\n");
  Options.Edit.Flags &= ~AutoWordSelect;
  // A press 30 pixels left of the text of A2 falls in the zone that selects the whole row.
  POINT rowZone = PointOf(4, 0);
  rowZone.x -= 30;
  Headless->AdvanceClock(1000);
  Mouse(rowZone, TPointerButton::Left, true);
  const std::string row = Sel();
  ASSERT_EQ(row.substr(0, 4), "4:0-");
  // Below the table: from the row's start to the mouse.
  Mouse(PointOf(7, 3), TPointerButton::None, false);
  // The start stays at the row, while the end follows the mouse by characters, into the middle of
  // "After".
  EXPECT_EQ(Sel(), "4:0-7:3");
  // Above it: from the mouse to the end of the row (with its row end).
  Mouse(PointOf(0, 2), TPointerButton::None, false);
  EXPECT_EQ(Sel(), "0:2-6:1");
  // Back in the table: whole rows again.
  Mouse(PointOf(1, 1), TPointerButton::None, false);
  // The drag now spans both rows, from the start of A1 to behind the row end of the second row.
  EXPECT_EQ(Sel(), "1:0-6:1");
  Mouse(PointOf(1, 1), TPointerButton::Left, false);
}

}  // namespace
