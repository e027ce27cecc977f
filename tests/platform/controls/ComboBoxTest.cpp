// The combo box class: opening and closing by mouse and keys, the order of
// its notifications, a cancelled choice, and its items and text.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/ListBoxes.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// Drives a COMBOBOX window with posted keys, mouse events and direct messages, and compares what
// it tells its parent with expected lists of short names. MakeCombo builds the parent and the
// combo and empties the shared gLog, so that setup does not count. Key and Click post input to the
// parent's surface and pump it through; Log then turns the recorded WM_COMMAND entries into names
// and empties gLog, so each check sees only what came since the one before. Checks within a test
// therefore depend on their order, and so do the selections, which carry over from step to step.
const char* CodeName(int Code) {
  switch (Code) {
    case CBN_SELCHANGE: return "selchange";
    case CBN_DROPDOWN: return "dropdown";
    case CBN_SELENDOK: return "selendok";
    case CBN_SELENDCANCEL: return "selendcancel";
    case CBN_CLOSEUP: return "closeup";
    case CBN_SETFOCUS: return "setfocus";
    case CBN_KILLFOCUS: return "killfocus";
    default: return "other";
  }
}

class ComboBoxTest : public WindowTest {
 protected:
  // Both handles are overwritten by each MakeCombo, so a test that calls it in a loop destroys Top
  // itself at the end of a pass; the combo goes with it as its child.
  HWND Top = nullptr;
  HWND Combo = nullptr;

  // Kind is added to the window style. The ASSERT below needs a void function, so the handles come
  // back through the fixture's fields.
  void MakeCombo(DWORD Kind) {
    Top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 300);
    Combo = CreateWindowExW(0, u"COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | Kind, 10, 10, 120, 150, Top,
                            reinterpret_cast<HMENU>(5), nullptr, nullptr);
    ASSERT_NE(Combo, nullptr);
    // Heights of their own: these windows have no fonts to measure.
    SendMessageW(Combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 20);
    // Index -1 addresses the selection field and index 0 the list's items. The work area test
    // relies on these 16 pixels when it expects a list at least 4 * 16 high.
    SendMessageW(Combo, CB_SETITEMHEIGHT, 0, 16);
    for (const char16_t* s : {u"one", u"two", u"three", u"four"})
      SendMessageW(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Index 1 is the starting point for the tests' arithmetic: two presses of Down from here reach
    // 3. With CBS_SORT it is the second item in sorted order.
    SendMessageW(Combo, CB_SETCURSEL, 1, 0);
    Pump();
    ClearLog();
  }
  // Keeps only the WM_COMMAND messages that reached "top" with this combo as sender, in order of
  // arrival. It empties the whole of gLog, other windows' entries included, so calling it and
  // dropping the result serves as a reset.
  std::vector<std::string> Log() {
    std::vector<std::string> out;
    for (const TLogEntry& e : gLog)
      if (e.Window == "top" && e.Msg == WM_COMMAND && reinterpret_cast<HWND>(e.L) == Combo) {
        const int code = HIWORD(e.W);
        // Focus notifications come with SetFocus and with clicks; leaving them out keeps the
        // expected lists to opening, choosing and closing.
        if (code == CBN_SETFOCUS || code == CBN_KILLFOCUS) continue;
        out.push_back(CodeName(code));
      }
    ClearLog();
    return out;
  }
  // Posts a press and a release, with the Alt key pressed before and released after when Alt is
  // set, and the Alt flag on the key itself. The input goes to the top window's surface, so the
  // combo must have the focus first.
  void Key(std::uint32_t Keysym, bool Alt = false) {
    const TSurfaceId s = SurfaceOf(Top);
    if (Alt) Backend().PostKey(s, XKB_KEY_Alt_L, true);
    Backend().PostKey(s, Keysym, true, Alt ? MOD_ALT_DOWN : 0);
    Backend().PostKey(s, Keysym, false, Alt ? MOD_ALT_DOWN : 0);
    if (Alt) Backend().PostKey(s, XKB_KEY_Alt_L, false);
    Pump();
  }
  // X and Y count from the top window's corner, not the combo's: (50, 15) lies 40 right of and 5
  // below the combo's corner at (10, 10).
  void Click(int X, int Y) {
    Backend().PostMouse(SurfaceOf(Top), X, Y, TPointerButton::Left, true);
    Backend().PostMouse(SurfaceOf(Top), X, Y, TPointerButton::Left, false);
    Pump();
  }
  int Selected() { return static_cast<int>(SendMessageW(Combo, CB_GETCURSEL, 0, 0)); }
  bool Dropped() { return SendMessageW(Combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
};

using TLog = std::vector<std::string>;

}  // namespace

TEST_F(ComboBoxTest, KeysOpenMoveAndCloseInWindowsOrder) {
  MakeCombo(CBS_DROPDOWNLIST);
  SetFocus(Combo);
  // Drops whatever taking the focus has logged.
  Log();
  Key(XKB_KEY_F4);
  EXPECT_TRUE(Dropped());
  EXPECT_EQ(Log(), TLog{"dropdown"});
  // The selection goes from 1 to 2 to 3, and each step in the open list sends its own selchange.
  Key(XKB_KEY_Down);
  Key(XKB_KEY_Down);
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Log(), (TLog{"selchange", "selchange"}));
  Key(XKB_KEY_Return);
  EXPECT_FALSE(Dropped());
  EXPECT_EQ(Log(), (TLog{"selendok", "closeup"}));
  EXPECT_EQ(Selected(), 3);

  // Esc cancels: the selection goes back to what it was when the list opened.
  Key(XKB_KEY_Down, true);
  EXPECT_TRUE(Dropped());
  Key(XKB_KEY_Up);
  EXPECT_EQ(Selected(), 2);
  Key(XKB_KEY_Escape);
  EXPECT_FALSE(Dropped());
  // Going back from 2 to 3 on Esc sends no second selchange; selendcancel is what tells the
  // parent.
  EXPECT_EQ(Log(), (TLog{"dropdown", "selchange", "selendcancel", "closeup"}));
  EXPECT_EQ(Selected(), 3);

  // Alt+Up closes with the choice; a closed list still moves with the arrows.
  Key(XKB_KEY_Up, true);
  // The Alt+Up before this found the list closed and opened it, hence the dropdown below. Home
  // then moves from 3 to 0, and the second Alt+Up closes the list with that choice.
  Key(XKB_KEY_Home);
  Key(XKB_KEY_Up, true);
  EXPECT_EQ(Log(), (TLog{"dropdown", "selchange", "selendok", "closeup"}));
  EXPECT_EQ(Selected(), 0);
  Key(XKB_KEY_Down);
  // With the list closed a move is a finished choice at once: selendok follows selchange, with no
  // dropdown or closeup around them.
  EXPECT_EQ(Log(), (TLog{"selchange", "selendok"}));
  EXPECT_EQ(Selected(), 1);
}

TEST_F(ComboBoxTest, AClickOpensAndAClickOnAnItemPicksIt) {
  MakeCombo(CBS_DROPDOWNLIST);
  RECT wr{};
  GetWindowRect(Combo, &wr);
  EXPECT_LT(wr.bottom - wr.top, 150) << "the window is the selection field; the list drops below it";
  Click(50, 15);
  EXPECT_TRUE(Dropped());
  EXPECT_EQ(GetFocus(), Combo);
  // The list is a window apart from the combo; the capture it holds is how the test gets its
  // handle.
  HWND list = GetCapture();
  ASSERT_NE(list, nullptr) << "the open list holds the pointer";
  RECT lr{};
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.top, wr.bottom);
  EXPECT_EQ(Log(), TLog{"dropdown"});
  // Hovering moves the selection; a click on an item chooses it.
  const int itemHeight = static_cast<int>(SendMessageW(Combo, CB_GETITEMHEIGHT, 0, 0));
  RECT tr{};
  GetWindowRect(Top, &tr);
  // Turns the list's screen position into one on the surface, then goes 1 pixel in, past three
  // items and half way into the next. With items of 16 pixels that is 1 + 48 + 8 = 57 below the
  // list's top, inside item 3.
  const int y = lr.top - tr.top + 1 + 3 * itemHeight + itemHeight / 2;
  // Without a button this is a plain move of the pointer.
  Backend().PostMouse(SurfaceOf(Top), 40, y);
  Pump();
  EXPECT_EQ(Selected(), 3);
  Click(40, y);
  EXPECT_FALSE(Dropped());
  EXPECT_EQ(GetCapture(), nullptr);
  // The selchange comes from hovering. The click finds item 3 already selected and adds only
  // selendok and closeup.
  EXPECT_EQ(Log(), (TLog{"selchange", "selendok", "closeup"}));
  // A click outside the open list cancels.
  Click(50, 15);
  // Still inside the 300 by 300 top window, but off both the box and its list.
  Click(280, 280);
  EXPECT_FALSE(Dropped());
  EXPECT_EQ(Log(), (TLog{"dropdown", "selendcancel", "closeup"}));
  EXPECT_EQ(Selected(), 3);
}

TEST_F(ComboBoxTest, ItemsAndTextOfTheDropDownListStyle) {
  MakeCombo(CBS_DROPDOWNLIST | CBS_SORT);
  EXPECT_EQ(SendMessageW(Combo, CB_GETCOUNT, 0, 0), 4);
  // Sorted: four, one, three, two.
  std::u16string text(16, u'\0');
  // The answer is the length without the closing null, which is written too, so the buffer needs
  // room for one more.
  EXPECT_EQ(SendMessageW(Combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text.data())), 4);
  EXPECT_EQ(text.substr(0, 4), u"four");
  SendMessageW(Combo, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(GetWindowTextLengthW(Combo), 5);
  WCHAR buf[16] = {};
  GetWindowTextW(Combo, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"three");
  // Setting the text selects the item of that text.
  SetWindowTextW(Combo, u"TWO");
  // "TWO" finds "two", so letter case does not count; sorted, it is item 3.
  EXPECT_EQ(Selected(), 3);
  // Looks for an item that begins with the text, starting from the top because of the -1. "four"
  // and "two" only contain an "o", so "one" at index 1 is found.
  EXPECT_EQ(SendMessageW(Combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"o")), 1);
  SendMessageW(Combo, CB_SETITEMDATA, 1, 77);
  EXPECT_EQ(SendMessageW(Combo, CB_GETITEMDATA, 1, 0), 77);
  SendMessageW(Combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(Dropped());
  SendMessageW(Combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(Dropped());
  SendMessageW(Combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(Combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Selected(), CB_ERR);
}

// The 8-bit messages give an item's and the shown text whole, in both styles.
TEST_F(ComboBoxTest, EightBitTextComesWhole) {
  for (DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
    SCOPED_TRACE(kind);
    MakeCombo(kind);
    SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Arial"));
    const LRESULT arial =
        SendMessageA(Combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Arial"));
    // A failed search answers a negative value, which must not go on as an index.
    ASSERT_GE(arial, 0);
    SendMessageA(Combo, CB_SETCURSEL, static_cast<WPARAM>(arial), 0);
    char item[32] = {};
    // The length counts characters. Wide text taken for bytes would seem to end after the "A",
    // whose second byte is zero.
    EXPECT_EQ(SendMessageA(Combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(arial), 0), 5);
    EXPECT_EQ(SendMessageA(Combo, CB_GETLBTEXT, static_cast<WPARAM>(arial), reinterpret_cast<LPARAM>(item)), 5);
    EXPECT_STREQ(item, "Arial");
    char shown[32] = {};
    EXPECT_EQ(SendMessageA(Combo, WM_GETTEXTLENGTH, 0, 0), 5);
    EXPECT_EQ(GetWindowTextA(Combo, shown, sizeof shown), 5);
    EXPECT_STREQ(shown, "Arial");
    DestroyWindow(Top);
  }
}

// The edit part subclassed by an 8-bit procedure that passes everything on
// still shows the chosen item whole.
WNDPROC gEditProc = nullptr;
// The replaced procedure is called through CallWindowProcA, since Win32 allows the stored value to
// be a handle that only this call understands.
LRESULT PassOnAnsi(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return CallWindowProcA(gEditProc, W, Msg, WParam, LParam);
}

TEST_F(ComboBoxTest, AnEightBitSubclassOfTheEditPartKeepsTheTextWhole) {
  MakeCombo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  // With CBS_DROPDOWN the combo has an edit part, found here as its first child.
  HWND edit = GetWindow(Combo, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PassOnAnsi)));
  SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Arial"));
  // MakeCombo added items 0 to 3 and this style does not sort, so the new string is item 4.
  SendMessageA(Combo, CB_SETCURSEL, 4, 0);
  char shown[32] = {};
  EXPECT_EQ(SendMessageA(Combo, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown)), 5);
  EXPECT_STREQ(shown, "Arial");
  SendMessageA(Combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Times New Roman"));
  EXPECT_EQ(SendMessageA(Combo, WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown)), 15);
  EXPECT_STREQ(shown, "Times New Roman");
  // Puts the former procedure back, so that later messages to the edit no longer pass through
  // PassOnAnsi.
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gEditProc));
}

TEST_F(ComboBoxTest, TheListOpensAboveTheBoxWhenTheWorkAreaEndsBelowIt) {
  MakeCombo(CBS_DROPDOWNLIST);
  MONITORINFO info{};
  // GetMonitorInfoW requires the size to be filled in beforehand.
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(Top, MONITOR_DEFAULTTOPRIMARY), &info));
  // In the second case the box starts 10 below the top window, 50 above the work area's end. Its
  // field of at least 20 leaves at most 30 pixels below, too few for four items of 16.
  struct TCase {
    const char* What;
    int TopY;
    bool Above;
  } cases[] = {
      {"at the work area's top", info.rcWork.top, false},
      {"at the work area's bottom", info.rcWork.bottom - 60, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Moves only: with SWP_NOSIZE the two zeros for the size are ignored.
    SetWindowPos(Top, nullptr, 20, c.TopY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    SetFocus(Combo);
    Key(XKB_KEY_F4);
    ASSERT_TRUE(Dropped());
    HWND list = GetCapture();
    ASSERT_NE(list, nullptr);
    RECT box{}, shown{};
    GetWindowRect(Combo, &box);
    GetWindowRect(list, &shown);
    if (c.Above) EXPECT_EQ(shown.bottom, box.top);
    else EXPECT_EQ(shown.top, box.bottom);
    EXPECT_GE(shown.bottom - shown.top, 4 * 16) << "the whole list";
    // Closes the list so that the next position starts from a closed one.
    Key(XKB_KEY_Escape);
    EXPECT_FALSE(Dropped());
  }
}

// Text typed into the edit of an open list is what Return keeps: the item
// chosen before no longer stands selected, and an item of exactly that
// text (letter case aside) becomes the selection.
TEST_F(ComboBoxTest, ReturnInAnOpenListKeepsTheTypedText) {
  // Selected is -1 where no item matches. "th" begins "three" but does not select it, as only the
  // whole text counts; "THREE" selects item 2 and ends up in that item's own spelling.
  struct TCase {
    const char16_t* Typed;
    int Selected;
    const char16_t* Shown;
  } cases[] = {
      {u"Heading 1", -1, u"Heading 1"},
      {u"th", -1, u"th"},
      {u"THREE", 2, u"three"},
  };
  for (const TCase& c : cases) {
    MakeCombo(CBS_DROPDOWN);
    SetFocus(Combo);
    Key(XKB_KEY_F4);
    ASSERT_TRUE(Dropped());
    // As typing does: the edit part (the box's child) changes its text.
    SetWindowTextW(GetWindow(Combo, GW_CHILD), c.Typed);
    Pump();
    // Checked before Return: the selection follows the text while the list is still open, and
    // "two", selected by MakeCombo, is already given up.
    EXPECT_EQ(Selected(), c.Selected);
    Key(XKB_KEY_Return);
    EXPECT_FALSE(Dropped());
    WCHAR text[64] = {};
    GetWindowTextW(Combo, text, 64);
    EXPECT_EQ(std::u16string(text), c.Shown);
    DestroyWindow(Top);
  }
}
