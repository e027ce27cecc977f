// The cursor the document window shows: for each place under the resting
// mouse and each mouse tool, while a selection is dragged, and when Ctrl
// goes down over a link or during a drag of the selection.
#include "tests/ui/docwindow/EditingFixture.h"

#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "operations/ListNumbering.h"
#include "ui/commands/CommandHooks.h"

namespace {

// Plain and italic words, a link, an address written as text, a note
// reference and a list item.
const char* const cursorDocument =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}"
    "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
    "\\fi-360\\li720}\\listid30}}"
    "{\\*\\listoverridetable{\\listoverride\\listid30\\ls3}}\n"
    "\\pard\\f0\\fs24 Plain {\\i slanted} words and more\\par\n"
    "\\pard Go {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt web}} now\\par\n"
    "\\pard See www.example.com for more\\par\n"
    "\\pard Words{\\super\\chftn{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} The note.\\par}} after\\par\n"
    "\\pard\\ls3\\fi-360\\li720 Item\\par\n}\n";

constexpr std::int32_t parPlain = 0, parLink = 1, parAddress = 2, parNote = 3, parItem = 4;

class CursorTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    InstallListNumbering();
    CommandHooks().State = [this](TShellState S) { return S == TShellState::MouseTool ? Tool : 0; };
  }
  void TearDown() override {
    CommandHooks().State = nullptr;
    Options.Edit.Flags = SavedFlags;
    EditingWindowTest::TearDown();
  }
  // A point inside the character at Offset.
  POINT OnChar(std::int32_t Par, std::int32_t Offset) {
    POINT p = PointOf(Par, Offset);
    p.x += 2;
    return p;
  }
  std::int32_t Cursor() { return DocPtr->Form->ReadCursor(); }

  std::int32_t Tool = 0;
  std::uint32_t SavedFlags = Options.Edit.Flags;
};

TEST_F(CursorTest, TheRestingMouseShowsWhatAClickThereWouldDo) {
  OpenRtf(cursorDocument);
  ASSERT_EQ(Text(parItem), "Item");
  Options.Edit.Flags &= ~0x8000u;  // a plain click follows links
  // (The points are taken first: finding them moves the caret.)
  const POINT plain = OnChar(parPlain, 1), italic = OnChar(parPlain, 8), link = OnChar(parLink, 4),
              address = OnChar(parAddress, 8), note = OnChar(parNote, 5);
  const POINT bar{PointOf(parPlain, 0).x - 20, plain.y};
  const POINT label{PointOf(parItem, 0).x - DocPtr->ZoomValue(DocPtr->TwipsToPixelsX(360)) / 2,
                    PointOf(parItem, 0).y};
  TPageRect page;
  GetPageRect(*DocPtr, 0, page);
  POINT above;
  DocPtr->Form->DocToClient(POINT{page.Left + 50, page.Top - 3}, above);
  struct TCase {
    const char* What;
    POINT At;
    std::int32_t Tool;
    std::uint32_t Mods;
    std::int32_t Cursor;
  } cases[] = {
      {"plain text", plain, 0, 0, 9},
      {"italic text", italic, 0, 0, 10},
      {"the brush over plain text", plain, 2, 0, 13},
      {"the brush over italic text", italic, 2, 0, 14},
      {"the highlighter", plain, 4, 0, 21},
      {"the font colour over italic text", italic, 5, 0, 26},
      {"the format pick", italic, 6, 0, 29},
      {"the hand", plain, 1, 0, 17},
      {"the magnifying glass", plain, 3, 0, 19},
      {"the selection bar", bar, 0, 0, 11},
      {"the selection bar with the brush", bar, 2, 0, 16},
      {"the selection bar with the highlighter", bar, 4, 0, 24},
      {"the selection bar with the font colour", bar, 5, 0, 28},
      {"the selection bar with the format pick", bar, 6, 0, 29},
      {"a list label", label, 0, 0, 42},
      {"a link a click follows", link, 0, 0, 20},
      {"a link with Ctrl, which a click would not follow", link, 0, MOD_CONTROL_DOWN, 9},
      {"an address written as text", address, 0, 0, 9},
      {"an address written as text, with Ctrl", address, 0, MOD_CONTROL_DOWN, 20},
      {"a note reference", note, 0, 0, 43},
      {"the band above a page", above, 0, 0, 44},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Tool = c.Tool;
    Mouse(c.At, TPointerButton::None, false, c.Mods);
    EXPECT_EQ(Cursor(), c.Cursor);
  }
  // With "Use Ctrl+Click to follow hyperlink" the hand needs Ctrl.
  Tool = 0;
  Options.Edit.Flags |= 0x8000u;
  Mouse(link, TPointerButton::None, false);
  EXPECT_EQ(Cursor(), 9);
  Mouse(link, TPointerButton::None, false, MOD_CONTROL_DOWN);
  EXPECT_EQ(Cursor(), 20);
  // The band above the page says whether white space is hidden.
  Options.View.Flags |= 0x8;
  Mouse(above, TPointerButton::None, false);
  EXPECT_EQ(Cursor(), 45);
  Options.View.Flags &= ~0x8u;
}

TEST_F(CursorTest, CharacterSentenceAndWordSelectionsShowTheCaretOfTheTextUnderTheMouse) {
  OpenRtf(cursorDocument);
  Options.Edit.Flags &= ~0x10u;
  const POINT plain = OnChar(parPlain, 1), italic = OnChar(parPlain, 9), later = OnChar(parPlain, 20);
  const POINT bar{PointOf(parPlain, 0).x - 20, plain.y};
  struct TCase {
    const char* What;
    POINT From;
    std::uint32_t Mods;
    std::int32_t Tool;
    std::int32_t OverItalic, OverPlain;
  } cases[] = {
      {"a character drag", plain, 0, 0, 10, 9},
      {"a sentence drag (Ctrl)", plain, MOD_CONTROL_DOWN, 0, 10, 9},
      {"a character drag with the brush", plain, 0, 2, 14, 13},
      {"a line drag from the selection bar keeps its cursor", bar, 0, 0, 11, 11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Tool = c.Tool;
    Headless->AdvanceClock(1000);
    CollapseSelection(*DocPtr, 0);
    MoveTo(c.From);
    Mouse(c.From, TPointerButton::Left, true, c.Mods);
    ASSERT_NE(DocPtr->Form->State & dwsMouseSelect, 0u);
    Mouse(italic, TPointerButton::None, false, c.Mods);
    EXPECT_EQ(Cursor(), c.OverItalic);
    Mouse(later, TPointerButton::None, false, c.Mods);
    EXPECT_EQ(Cursor(), c.OverPlain);
    Mouse(later, TPointerButton::Left, false, c.Mods);
  }
  // A word drag after a double click.
  Tool = 0;
  Headless->AdvanceClock(1000);
  Click(plain);
  Mouse(plain, TPointerButton::Left, true);
  ASSERT_EQ(DocPtr->Form->SelectUnit, 4);
  Mouse(italic, TPointerButton::None, false);
  EXPECT_EQ(Cursor(), 10);
  Mouse(italic, TPointerButton::Left, false);
}

TEST_F(CursorTest, CtrlChangesTheCursorWithoutAMove) {
  OpenRtf(cursorDocument);
  const POINT address = OnChar(parAddress, 8);
  const auto s = Surface();
  // Over an address written as text Ctrl shows the hand, and its release the caret again.
  MoveTo(address);
  EXPECT_EQ(Cursor(), 9);
  Headless->PostKey(s, XKB_KEY_Control_L, true, MOD_CONTROL_DOWN);
  Run();
  EXPECT_EQ(Cursor(), 20);
  Headless->PostKey(s, XKB_KEY_Control_L, false, 0);
  Run();
  EXPECT_EQ(Cursor(), 9);
  // During a drag of the selection Ctrl makes it a copy and its release a move again.
  Options.Edit.Flags |= 0x1u;
  MoveCaretTo(*DocPtr, parPlain, 0, 0, 0);
  SetSelection(*DocPtr, parPlain, 0, 0, 5, parPlain);
  DocPtr->SelectionAnchor = TTextPos{parPlain, 0, 0, 0};
  Run();
  const POINT on = OnChar(parPlain, 2), away = OnChar(parPlain, 14);
  Headless->AdvanceClock(1000);
  Mouse(on, TPointerButton::Left, true);
  Mouse(away, TPointerButton::None, false);
  ASSERT_NE(DocPtr->Form->State & dwsDropCaretDrawn, 0u);
  EXPECT_EQ(Cursor(), 8);
  Headless->PostKey(s, XKB_KEY_Control_L, true, MOD_CONTROL_DOWN);
  Run();
  EXPECT_EQ(Cursor(), 12);
  EXPECT_NE(DocPtr->Form->State & dwsDragCopy, 0u);
  Headless->PostKey(s, XKB_KEY_Control_L, false, 0);
  Run();
  EXPECT_EQ(Cursor(), 8);
  EXPECT_EQ(DocPtr->Form->State & dwsDragCopy, 0u);
  SendMessageW(DocPtr->Form->Handle, WM_CANCELMODE, 0, 0);
}

}  // namespace
