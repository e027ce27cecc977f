/*
 * Drives the menu tracker through keys, characters and mouse events against a fixed sample bar,
 * and checks the open path, the state and the chosen command. A tracker keeps a stack of levels,
 * the bar or first pop-up at the bottom and open sub-menus above it; events move the selection or
 * add and drop levels until the state becomes Chosen or Closed. The owner window takes part: it
 * gets messages as menus open and selections move, and its answer to WM_MENUCHAR decides what an
 * unmatched character does. Those messages are read back from the fixture's log.
 */
#include "platform/menu/MenuTracker.h"

#include <gtest/gtest.h>

#include "platform/keyboard/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// File: &Open, &Save (greyed), -, &Recent > (&A, &B), E&xit; Edit: two
// owner-drawn items; &Help: &About, &Agenda.
struct TSampleBar {
  // The handles are created here and joined in the constructor. Positions count from 0 with the
  // separator included, so in File Recent is 3 and Exit is 4.
  HMENU Bar = CreateMenu();
  HMENU File = CreatePopupMenu();
  HMENU Recent = CreatePopupMenu();
  HMENU Edit = CreatePopupMenu();
  HMENU Help = CreatePopupMenu();
  TSampleBar() {
    AppendMenuW(File, MF_STRING, 1, u"&Open");
    AppendMenuW(File, MF_STRING | MF_GRAYED, 2, u"&Save");
    AppendMenuW(File, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(File, MF_POPUP, reinterpret_cast<UINT_PTR>(Recent), u"&Recent");
    AppendMenuW(File, MF_STRING, 3, u"E&xit");
    AppendMenuW(Recent, MF_STRING, 10, u"&A");
    AppendMenuW(Recent, MF_STRING, 11, u"&B");
    // With no text these items have no access key, so a character typed in Edit has to go to the
    // owner.
    AppendMenuW(Edit, MF_OWNERDRAW, 20, nullptr);
    AppendMenuW(Edit, MF_OWNERDRAW, 21, nullptr);
    AppendMenuW(Help, MF_STRING, 30, u"&About");
    AppendMenuW(Help, MF_STRING, 31, u"A&genda &a");
    AppendMenuW(Help, MF_STRING, 32, u"&Another");
    AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(File), u"&File");
    AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Edit), u"&Edit");
    AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Help), u"&Help");
  }
  // Destroying the bar takes File, Edit and Help with it, and Recent through File.
  ~TSampleBar() { DestroyMenu(Bar); }
};

// Levels as "bar-selection/popup-selection/...".
std::string Path(const TMenuTracker& T) {
  // A level with nothing selected shows as -1: "0/3/-1" is File, then Recent, open with no item
  // picked.
  std::string out;
  for (const auto& level : T.Levels()) out += (out.empty() ? "" : "/") + std::to_string(level.Selected);
  return out;
}

// The low word is an item position and the high word one of the MNC_ actions. The owner reads it
// when the message arrives, so a test has to set it before typing.
LRESULT menuCharAnswer = 0;

}  // namespace

class MenuTrackerTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Owner = Make("owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    // Only WM_MENUCHAR is marked as handled and answered from menuCharAnswer.
    gBehaviour[Owner].Extra = [](HWND, UINT Msg, WPARAM, LPARAM, bool& Handled) -> LRESULT {
      Handled = Msg == WM_MENUCHAR;
      return Handled ? menuCharAnswer : 0;
    };
  }
  HWND Owner = nullptr;
  // Built anew for each test with the fixture, so no test sees another's menu changes.
  TSampleBar Menus;
};

TEST_F(MenuTrackerTest, KeysWalkTheBarAndSubMenus) {
  // Each row: keys typed from the bar with its first item selected (as Alt
  // or F10 leave it), the open path after them, and the state.
  struct Row {
    const char* Name;
    std::vector<int> Keys;
    std::string Path;
    TMenuTracker::TState State;
    UINT Chosen;
  };
  using S = TMenuTracker::TState;
  // Down from Open (0) passes the greyed Save (1) and the separator (2) and lands on Recent (3).
  // Return there opens the sub-menu at its first item, so Down and Return then choose command 11.
  // Once a command is chosen the pop-ups are gone and the path is just the bar's "0".
  const Row rows[] = {
      {"down opens File at Open", {VK_DOWN}, "0/0", S::Open, 0},
      {"greyed Save and the separator are skipped", {VK_DOWN, VK_DOWN}, "0/3", S::Open, 0},
      {"up wraps to Exit", {VK_DOWN, VK_UP}, "0/4", S::Open, 0},
      {"right on Recent opens it", {VK_DOWN, VK_DOWN, VK_RIGHT}, "0/3/0", S::Open, 0},
      {"left closes the sub-menu only", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT}, "0/3", S::Open, 0},
      {"right on a command goes along the bar", {VK_DOWN, VK_RIGHT}, "1/0", S::Open, 0},
      {"left from File wraps to Help", {VK_DOWN, VK_LEFT}, "2/0", S::Open, 0},
      {"esc goes one level back", {VK_DOWN, VK_ESCAPE}, "0", S::Open, 0},
      {"esc on the bar closes", {VK_DOWN, VK_ESCAPE, VK_ESCAPE}, "0", S::Closed, 0},
      {"enter chooses", {VK_DOWN, VK_RETURN}, "0", S::Chosen, 1},
      {"enter in the sub-menu chooses there", {VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}, "0", S::Chosen, 11},
      {"right along the bar without a pop-up", {VK_RIGHT, VK_RIGHT}, "2", S::Open, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The last argument says that the menu is a bar. A new tracker for each row keeps selections
    // from carrying over.
    TMenuTracker t(Owner, Menus.Bar, true);
    t.SelectFirst();
    for (int key : row.Keys) t.Key(key);
    EXPECT_EQ(Path(t), row.Path);
    EXPECT_EQ(t.State(), row.State);
    if (row.State == S::Chosen) { EXPECT_EQ(t.Chosen(), row.Chosen); }
  }
}

TEST_F(MenuTrackerTest, AccessKeysAndMenuCharAnswers) {
  struct Row {
    const char* Name;
    std::u16string Chars;
    LRESULT Answer;  // what the owner says to WM_MENUCHAR
    std::string Path;
    TMenuTracker::TState State;
    UINT Chosen;
  };
  using S = TMenuTracker::TState;
  // In "frb", f opens File, r opens Recent and b chooses command 11. In "ha", h opens Help at
  // About (0) and a moves on to Another (2); one more a wraps back to 0. In "ex", x matches
  // nothing in Edit, so the owner's answer decides: position 1 is command 21.
  const Row rows[] = {
      {"a bar key opens its pop-up", u"f", 0, "0/0", S::Open, 0},
      {"one match executes", u"fo", 0, "0", S::Chosen, 1},
      {"into a sub-menu and out by key", u"frb", 0, "0", S::Chosen, 11},
      {"a disabled item's key is no match", u"fs", 0, "0/0", S::Open, 0},
      // About and Another share "a" (Agenda's key is its first "&", "g").
      {"several matches select the next one", u"ha", 0, "2/2", S::Open, 0},
      {"and round again", u"haa", 0, "2/0", S::Open, 0},
      {"owner-drawn items: the owner selects", u"ex", MAKELONG(1, MNC_SELECT), "1/1", S::Open, 0},
      {"the owner executes", u"ex", MAKELONG(1, MNC_EXECUTE), "0", S::Chosen, 21},
      {"the owner closes", u"ex", MAKELONG(0, MNC_CLOSE), "-1", S::Closed, 0},
      {"the owner ignores", u"ex", MAKELONG(0, MNC_IGNORE), "1/0", S::Open, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Has to come before the characters, since the owner answers while Char runs.
    menuCharAnswer = row.Answer;
    TMenuTracker t(Owner, Menus.Bar, true);
    for (char16_t c : row.Chars) t.Char(c);
    EXPECT_EQ(t.State(), row.State);
    // The path is compared only while the menu is open, and the command only when one was chosen.
    if (row.State == S::Chosen) EXPECT_EQ(t.Chosen(), row.Chosen);
    else if (row.State == S::Open) { EXPECT_EQ(Path(t), row.Path); }
  }
  // The owner is told which menu and what kind: a pop-up.
  ClearLog();
  menuCharAnswer = 0;
  TMenuTracker t(Owner, Menus.Bar, true);
  // The e is matched on the bar and opens Edit; the q finds no match there and goes to the owner.
  t.Char(u'e');
  t.Char(u'q');
  ASSERT_FALSE(gLog.empty());
  // Points into the log, so nothing may be logged between the search and the checks below.
  const TLogEntry* last = nullptr;
  for (const TLogEntry& e : gLog)
    if (e.Msg == WM_MENUCHAR) last = &e;
  ASSERT_TRUE(last);
  // The low word holds the character and the high word the kind of menu. The handle in the other
  // parameter is the pop-up's, not the bar's.
  EXPECT_EQ(last->W, MAKEWPARAM(u'q', MF_POPUP));
  EXPECT_EQ(last->L, reinterpret_cast<LPARAM>(Menus.Edit));
}

TEST_F(MenuTrackerTest, OwnerIsToldOfPopupsAndSelections) {
  TMenuTracker t(Owner, Menus.Bar, true);
  ClearLog();
  t.Char(u'f');
  t.Key(VK_DOWN);
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const TLogEntry& e : gLog)
    if (e.Msg == WM_INITMENUPOPUP || e.Msg == WM_MENUSELECT) seen.emplace_back(e.Msg, e.W);
  // The low word is a position for an item that opens a pop-up and a command id otherwise: Open
  // sits at position 0 but is reported as 1. The bar selection comes before the pop-up's opening
  // message, and the skipped Save and separator are not reported.
  std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP | MF_HILITE)},
      {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Menus.File)},
      {WM_MENUSELECT, MAKEWPARAM(1, MF_HILITE)},
      {WM_MENUSELECT, MAKEWPARAM(3, MF_POPUP | MF_HILITE)},  // Recent, by position
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(MenuTrackerTest, MouseOpensSubMenusAfterTheDelayAndChoosesOnRelease) {
  TMenuTracker t(Owner, Menus.Bar, true);
  // Press on File opens it; drag to Recent: it opens only after resting.
  t.Press(0, 0);
  // Opened by mouse, a pop-up starts with nothing selected, unlike one opened by key, which starts
  // at its first item.
  EXPECT_EQ(Path(t), "0/-1");
  t.Release(0, 0);
  EXPECT_EQ(t.State(), TMenuTracker::TState::Open);
  // The arguments are level, item and time. The rest begins at 1000, so one tick short of the
  // delay Recent is only selected, and at the full delay it opens.
  t.Hover(1, 3, 1000);
  t.Tick(1000 + kMenuShowDelay - 1);
  EXPECT_EQ(Path(t), "0/3");
  t.Tick(1000 + kMenuShowDelay);
  EXPECT_EQ(Path(t), "0/3/-1");
  // Moving within the sub-menu keeps it; to another item of File closes it.
  t.Hover(2, 1, 1500);
  EXPECT_EQ(Path(t), "0/3/1");
  // Level 1 is File itself. Going back to Open drops the level above it at once, with no tick
  // needed.
  t.Hover(1, 0, 1600);
  EXPECT_EQ(Path(t), "0/0");
  // Across the bar, the open pop-up follows the pointer.
  t.Hover(0, 2, 1700);
  EXPECT_EQ(Path(t), "2/-1");
  // A release on a disabled item does nothing; on a command it chooses.
  t.Hover(0, 0, 1800);
  t.Release(1, 1);
  EXPECT_EQ(t.State(), TMenuTracker::TState::Open);
  // Position 4 in File is Exit, whose command is 3.
  t.Release(1, 4);
  EXPECT_EQ(t.State(), TMenuTracker::TState::Chosen);
  EXPECT_EQ(t.Chosen(), 3u);
}

TEST_F(MenuTrackerTest, PressOutsideOrOnTheOpenItemCloses) {
  TMenuTracker t(Owner, Menus.Bar, true);
  t.Press(0, 1);
  // The second press lands on the bar item whose pop-up is already open, so it closes the menu
  // instead of opening it again.
  t.Press(0, 1);
  EXPECT_EQ(t.State(), TMenuTracker::TState::Closed);
  // Without a bar, level 0 is the pop-up itself. Only that level is open, so the press on level 3
  // counts as outside.
  TMenuTracker popup(Owner, Menus.File, false);
  popup.Press(3, 0);
  EXPECT_EQ(popup.State(), TMenuTracker::TState::Closed);
}
