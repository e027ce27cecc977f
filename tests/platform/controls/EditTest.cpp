// The "EDIT" class under the headless back end: typing, selection by keys
// and mouse, the clipboard, undo grouping, password edits, line messages,
// notifications, the text limit and word wrapping.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/EditWrap.h"
#include "platform/window/Clipboard.h"
#include "platform/window/GlobalMemory.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// Runs an edit control inside a recording top window and checks it from outside. Input goes in as
// a user's would: keys, text and mouse events are posted to the surface of Top, and Pump delivers
// them to the focused or captured edit. Results come back through window messages, through the
// parent's log and, for the caret, from the control object. MakeEdit has to run first, because the
// other helpers work on the Top and Edit it sets. The word-wrap table test needs no window and
// checks the break calculation alone.
class EditTest : public WindowTest {
 protected:
  HWND Top = nullptr;
  HWND Edit = nullptr;

  HWND MakeEdit(DWORD Style, const char16_t* Text = u"", int Width = 200, int Height = 24) {
    // Top is made once per test and kept, so a test can destroy its edit and call MakeEdit again
    // for one with other styles.
    if (!Top) Top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
    Edit = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", Text, WS_CHILD | WS_VISIBLE | Style, 10, 10, Width, Height, Top,
                           reinterpret_cast<HMENU>(7), nullptr, nullptr);
    SetFocus(Edit);
    Pump();
    // Drops what creation and focusing logged, so Notifications starts out empty for the test.
    ClearLog();
    return Edit;
  }
  std::u16string Text() { return GetWindowTextString(Edit); }
  std::pair<int, int> Sel() {
    // The pointers carry full 32-bit positions; the packed return value of EM_GETSEL has only 16
    // bits for each.
    DWORD s = 0, e = 0;
    SendMessageW(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {static_cast<int>(s), static_cast<int>(e)};
  }
  // EM_GETSEL gives the two ends in order but not which of them the caret is on, so this asks the
  // control object.
  int CaretPos() { return EditControlOf(Edit)->CaretPos(); }
  // Presses a key as the user does, with modifiers held around it.
  void Press(std::uint32_t Keysym, std::uint32_t Mods = 0, std::uint32_t Base = 0) {
    auto s = SurfaceOf(Top);
    // Modifiers go down Ctrl first, then Shift, and come up in reverse. For Ctrl+Shift+Left the
    // Ctrl press therefore reports Ctrl alone, the Shift press and the key report both, the Shift
    // release reports Ctrl alone and the Ctrl release nothing.
    if (Mods & MOD_CONTROL_DOWN) Backend().PostKey(s, XKB_KEY_Control_L, true, Mods & ~MOD_SHIFT_DOWN);
    if (Mods & MOD_SHIFT_DOWN) Backend().PostKey(s, XKB_KEY_Shift_L, true, Mods);
    Backend().PostKey(s, Keysym, true, Mods, Base);
    Backend().PostKey(s, Keysym, false, Mods, Base);
    if (Mods & MOD_SHIFT_DOWN) Backend().PostKey(s, XKB_KEY_Shift_L, false, Mods & ~MOD_SHIFT_DOWN);
    if (Mods & MOD_CONTROL_DOWN) Backend().PostKey(s, XKB_KEY_Control_L, false, 0);
    Pump();
  }
  void Type(const std::u16string& Text) {
    // Posts finished text instead of key events, so it stands for plain typing and for an
    // input-method commit alike.
    Backend().PostText(SurfaceOf(Top), Text);
    Pump();
  }
  // Notification codes the parent received from the edit.
  std::vector<WORD> Notifications() {
    std::vector<WORD> out;
    // WM_COMMAND has the notification code in the high word of wParam and the sending control in
    // lParam; codes from other controls are left out.
    for (const auto& e : gLog)
      if (e.Window == "top" && e.Msg == WM_COMMAND && reinterpret_cast<HWND>(e.L) == Edit) out.push_back(HIWORD(e.W));
    return out;
  }
  std::u16string ClipboardText() {
    std::u16string s;
    // A clipboard that cannot be opened and one without Unicode text both give an empty string.
    if (!OpenClipboard(nullptr)) return s;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      if (auto* p = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(h)))) {
        // Copied while the block is locked, because the block stays the clipboard's and is not
        // freed here.
        s = p;
        GlobalUnlock(static_cast<HGLOBAL>(h));
      }
    }
    CloseClipboard();
    return s;
  }
  void SetClipboardText(const std::u16string& S) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Room for the closing zero at two bytes a unit: "before" takes (6 + 1) * 2 = 14 bytes.
    HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, (S.size() + 1) * 2);
    std::memcpy(GlobalLock(m), S.c_str(), (S.size() + 1) * 2);
    GlobalUnlock(m);
    // From here on the clipboard owns the block, so there is no GlobalFree.
    SetClipboardData(CF_UNICODETEXT, m);
    CloseClipboard();
  }
  POINT CharPoint(int Pos) {  // client coordinates of a character's left edge, mid-line
    // The answer packs x and y as 16-bit halves; the casts to short keep a character scrolled off
    // to the left at a negative x.
    LRESULT r = SendMessageW(Edit, EM_POSFROMCHAR, Pos, 0);
    return POINT{static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r)) + 5};
  }
  void Click(POINT ClientPt, bool Down, std::uint32_t Mods = 0) {
    POINT p = ClientPt;
    // Mouse events are posted to the surface of Top, so the point has to be in its coordinates.
    // One call is either the press or the release.
    MapWindowPoints(Edit, Top, &p, 1);
    Backend().PostMouse(SurfaceOf(Top), p.x, p.y, TPointerButton::Left, Down, Mods);
    Pump();
  }
};

TEST_F(EditTest, TypingAndNotificationsInOrder) {
  MakeEdit(ES_AUTOHSCROLL);
  Type(u"Hi \u0416");
  EXPECT_EQ(Text(), u"Hi \u0416");
  EXPECT_EQ(Sel(), (std::pair{4, 4}));
  // Every character: EN_UPDATE before EN_CHANGE.
  std::vector<WORD> expected;
  // Four characters give eight codes, in pairs; the text is not reported once as a whole.
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {EN_UPDATE, EN_CHANGE});
  EXPECT_EQ(Notifications(), expected);
  // The system caret stands after the text, and the input method was told.
  TCaretInfo caret = GetCaretInfo();
  EXPECT_EQ(caret.Owner, Edit);
  EXPECT_EQ(caret.Rect.left, CharPoint(4).x);
  EXPECT_NE(Backend().Surface(SurfaceOf(Top))->ImeCursor.right, 0);
}

TEST_F(EditTest, SelectionByKeys) {
  struct Case {
    const char* What;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Keys;  // keysym, modifiers
    std::pair<int, int> Sel;
  };
  const std::uint32_t shift = MOD_SHIFT_DOWN, ctrl = MOD_CONTROL_DOWN;
  // "one two, three": words start at 0, 4, 7 (","), 9.
  const Case cases[] = {
      {"Home", {{XKB_KEY_Home, 0}}, {0, 0}},
      {"Shift+Left twice", {{XKB_KEY_Left, shift}, {XKB_KEY_Left, shift}}, {12, 14}},
      {"Left collapses a selection to its start", {{XKB_KEY_Left, shift}, {XKB_KEY_Left, 0}}, {13, 13}},
      {"Ctrl+Left by words", {{XKB_KEY_Left, ctrl}, {XKB_KEY_Left, ctrl}}, {7, 7}},
      {"Ctrl+Shift+Left", {{XKB_KEY_Left, ctrl | shift}}, {9, 14}},
      {"Ctrl+Right from the start", {{XKB_KEY_Home, 0}, {XKB_KEY_Right, ctrl}}, {4, 4}},
      {"Shift+End from the start", {{XKB_KEY_Home, 0}, {XKB_KEY_End, shift}}, {0, 14}},
      {"Shift+Home", {{XKB_KEY_Home, shift}}, {0, 14}},
      {"Ctrl+A", {{XKB_KEY_Home, 0}, {XKB_KEY_a, ctrl}}, {0, 14}},
  };
  MakeEdit(ES_AUTOHSCROLL);
  for (const auto& k : cases) {
    SetWindowTextW(Edit, u"one two, three");
    // Each case starts with the caret at the end, 14. Two Ctrl+Left then go 14, 9, 7, since the
    // comma counts as a word of its own.
    SendMessageW(Edit, EM_SETSEL, 14, 14);
    for (auto [key, mods] : k.Keys) Press(key, mods);
    EXPECT_EQ(Sel(), k.Sel) << k.What;
  }
}

TEST_F(EditTest, MultilineKeysKeepTheColumn) {
  MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL, u"abcdef\r\nab\r\nabcdef", 200, 100);
  SendMessageW(Edit, EM_SETSEL, 5, 5);
  // The lines start at 0, 8 and 12. Column 5 does not exist in "ab", so the caret stops at 8 + 2 =
  // 10, yet the column is remembered and the next Down lands on 12 + 5 = 17.
  Press(XKB_KEY_Down);
  EXPECT_EQ(CaretPos(), 10) << "end of the short line";
  Press(XKB_KEY_Down);
  EXPECT_EQ(CaretPos(), 17) << "back in the column it came from";
  Press(XKB_KEY_Home);
  EXPECT_EQ(CaretPos(), 12);
  Press(XKB_KEY_Left);
  EXPECT_EQ(CaretPos(), 10) << "over the line break at once";
  Press(XKB_KEY_Right, MOD_SHIFT_DOWN);
  EXPECT_EQ(Sel(), (std::pair{10, 12}));
  Press(XKB_KEY_End, MOD_CONTROL_DOWN);
  EXPECT_EQ(CaretPos(), 18);
  // The caret is at the end of the text, so the new CR LF opens an empty fourth line.
  Press(XKB_KEY_Return);
  EXPECT_EQ(Text(), u"abcdef\r\nab\r\nabcdef\r\n");
  EXPECT_EQ(SendMessageW(Edit, EM_GETLINECOUNT, 0, 0), 4);
}

TEST_F(EditTest, SelectionByMouse) {
  MakeEdit(ES_AUTOHSCROLL, u"alpha beta gamma");
  // A press and a drag select; Shift+click extends from the anchor.
  Click(CharPoint(6), true);
  POINT to = CharPoint(10);
  MapWindowPoints(Edit, Top, &to, 1);
  // A move without a button argument; the selection follows because the press before it began a
  // drag.
  Backend().PostMouse(SurfaceOf(Top), to.x, to.y);
  Pump();
  Click(CharPoint(10), false);
  EXPECT_EQ(Sel(), (std::pair{6, 10}));
  Click(CharPoint(16), true, MOD_SHIFT_DOWN);
  Click(CharPoint(16), false, MOD_SHIFT_DOWN);
  EXPECT_EQ(Sel(), (std::pair{6, 16}));
  // A double click selects the word under the pointer.
  Backend().AdvanceClock(1000);
  POINT mid = CharPoint(12);
  Click(mid, true);
  Click(mid, false);
  Click(mid, true);
  Click(mid, false);
  EXPECT_EQ(Sel(), (std::pair{11, 16}));
}

TEST_F(EditTest, DragBeyondTheEdgeScrollsAndExtends) {
  std::u16string longText(200, u'x');
  MakeEdit(ES_AUTOHSCROLL, longText.c_str(), 100);
  SendMessageW(Edit, EM_SETSEL, 0, 0);
  Click(CharPoint(1), true);
  RECT cr;
  GetClientRect(Edit, &cr);
  // A point 30 pixels to the right of the client area, where the drag has to go on without further
  // mouse moves.
  POINT out{cr.right + 30, 5};
  MapWindowPoints(Edit, Top, &out, 1);
  Backend().PostMouse(SurfaceOf(Top), out.x, out.y, TPointerButton::None, false);
  Pump();
  const int before = Sel().second;
  // The pointer stays put while the clock advances ten times by 100 ms, so growth of the selection
  // can come only from the timer.
  for (int i = 0; i < 10; ++i) {
    Backend().AdvanceClock(100);
    Pump();
  }
  EXPECT_GT(Sel().second, before + 5) << "the auto-scroll timer moved the selection on";
  // For a single-line edit this message answers the first visible character, not a line, so a
  // value above 0 means sideways scrolling.
  EXPECT_GT(SendMessageW(Edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the text scrolled";
  // The release lies outside the edit and still has to reach it, or the capture would not be given
  // up.
  Backend().PostMouse(SurfaceOf(Top), out.x, out.y, TPointerButton::Left, false);
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditTest, ClipboardRoundTrips) {
  MakeEdit(ES_AUTOHSCROLL, u"copy \u0416 me");
  SendMessageW(Edit, EM_SETSEL, 5, 6);
  Press(XKB_KEY_c, MOD_CONTROL_DOWN);
  EXPECT_EQ(ClipboardText(), u"\u0416");
  SendMessageW(Edit, EM_SETSEL, 0, 5);
  Press(XKB_KEY_x, MOD_CONTROL_DOWN);
  EXPECT_EQ(Text(), u"\u0416 me");
  EXPECT_EQ(ClipboardText(), u"copy ");
  Press(XKB_KEY_End);
  Press(XKB_KEY_v, MOD_CONTROL_DOWN);
  EXPECT_EQ(Text(), u"\u0416 mecopy ");
  // The messages do the same; WM_CLEAR deletes without the clipboard.
  SendMessageW(Edit, EM_SETSEL, 0, 1);
  SendMessageW(Edit, WM_COPY, 0, 0);
  SendMessageW(Edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(), u" mecopy ");
  SendMessageW(Edit, EM_SETSEL, 0, 0);
  // Pasting brings back the letter that WM_COPY stored, which shows that WM_CLEAR left the
  // clipboard alone.
  SendMessageW(Edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), u"\u0416 mecopy ");
  // A single-line edit pastes the first line only; a multi-line one
  // keeps every line with CR LF breaks.
  SetClipboardText(u"first\nsecond");
  SendMessageW(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  SendMessageW(Edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), u"first");
  DestroyWindow(Edit);
  MakeEdit(ES_MULTILINE, u"", 200, 80);
  // The clipboard text outlives the destroyed edit, so the same "first\nsecond" is pasted here and
  // its bare LF becomes CR LF.
  SendMessageW(Edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), u"first\r\nsecond");
}

TEST_F(EditTest, UndoGroupsTypingAndRedoes) {
  MakeEdit(ES_AUTOHSCROLL);
  EXPECT_FALSE(SendMessageW(Edit, EM_CANUNDO, 0, 0));
  Type(u"hello");
  // The caret goes from 5 to 4, so the next letters land before the "o".
  Press(XKB_KEY_Left);  // moving the caret ends the group
  Type(u"XY");
  EXPECT_EQ(Text(), u"hellXYo");
  Press(XKB_KEY_BackSpace);
  Press(XKB_KEY_BackSpace);
  // From position 6 the three presses remove Y, X and an "l", leaving the caret at 3; undoing them
  // restores and selects 3 to 6.
  Press(XKB_KEY_BackSpace);
  EXPECT_EQ(Text(), u"helo");
  ASSERT_TRUE(SendMessageW(Edit, EM_CANUNDO, 0, 0));
  Press(XKB_KEY_z, MOD_CONTROL_DOWN);
  EXPECT_EQ(Text(), u"hellXYo") << "three backspaces are one step";
  EXPECT_EQ(Sel(), (std::pair{3, 6})) << "what came back is selected";
  Press(XKB_KEY_z, MOD_CONTROL_DOWN);
  EXPECT_EQ(Text(), u"hello");
  // EM_UNDO takes the next step back, as Ctrl+Z does; it does not bring back what the previous
  // undo removed.
  SendMessageW(Edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), u"");
  EXPECT_FALSE(SendMessageW(Edit, EM_CANUNDO, 0, 0));
  Press(XKB_KEY_y, MOD_CONTROL_DOWN);
  Press(XKB_KEY_y, MOD_CONTROL_DOWN);
  EXPECT_EQ(Text(), u"hellXYo");
  // An input-method commit is one typing step with what was typed before it.
  SetWindowTextW(Edit, u"");
  Type(u"ab");
  Type(u"\u0416\u0417");
  SendMessageW(Edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), u"");
  // A new text empties the history.
  Type(u"q");
  SetWindowTextW(Edit, u"new");
  EXPECT_FALSE(SendMessageW(Edit, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, ReadOnlyAndLimit) {
  MakeEdit(ES_AUTOHSCROLL | ES_READONLY, u"fixed");
  // With the whole text selected, any edit that got through would visibly replace or delete it.
  SendMessageW(Edit, EM_SETSEL, 0, -1);
  Type(u"x");
  Press(XKB_KEY_Delete);
  SendMessageW(Edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), u"fixed");
  Press(XKB_KEY_c, MOD_CONTROL_DOWN);
  EXPECT_EQ(ClipboardText(), u"fixed") << "copying is allowed";
  SendMessageW(Edit, EM_SETREADONLY, FALSE, 0);
  SendMessageW(Edit, EM_LIMITTEXT, 6, 0);
  SendMessageW(Edit, EM_SETSEL, 5, 5);
  // Leaves only the codes caused by the next typing. The limit of 6 has room for one unit after
  // "fixed": "a" goes in, and "b" and "c" are each refused with EN_MAXTEXT.
  ClearLog();
  Type(u"abc");
  EXPECT_EQ(Text(), u"fixeda");
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_MAXTEXT}));
  // Replacing a selection counts the room it frees.
  SendMessageW(Edit, EM_SETSEL, 0, 2);
  // Taking out "fi" leaves 4 units, so 6 - 4 = 2 fit: "FI" goes in and the "X" is dropped.
  SendMessageW(Edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"FIX"));
  EXPECT_EQ(Text(), u"FIxeda");
}

TEST_F(EditTest, PasswordEditsShowTheCharacterAndCopyNothing) {
  MakeEdit(ES_AUTOHSCROLL | ES_PASSWORD, u"secret");
  EXPECT_FALSE(Backend().Surface(SurfaceOf(Top))->ImeEnabled) << "input methods off while focused";
  EXPECT_EQ(SendMessageW(Edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SetClipboardText(u"before");
  SendMessageW(Edit, EM_SETSEL, 0, -1);
  Press(XKB_KEY_c, MOD_CONTROL_DOWN);
  SendMessageW(Edit, WM_COPY, 0, 0);
  SendMessageW(Edit, WM_CUT, 0, 0);
  EXPECT_EQ(ClipboardText(), u"before");
  EXPECT_EQ(Text(), u"secret") << "cut does nothing either";
  // Ctrl+Left goes to the start: the hidden text is one word.
  SendMessageW(Edit, EM_SETSEL, 6, 6);
  Press(XKB_KEY_Left, MOD_CONTROL_DOWN);
  EXPECT_EQ(Sel(), (std::pair{0, 0}));
  // Every character drawn as the password character: the same pixels as
  // an ordinary edit holding stars.
  SendMessageW(Edit, EM_SETPASSWORDCHAR, u'#', 0);
  HWND plain = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"######", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 50,
                               200, 24, Top, nullptr, nullptr, nullptr);
  // Moves the focus away from both edits, so neither a caret nor a selection can make their pixels
  // differ.
  SetFocus(Top);
  Pump();
  EXPECT_TRUE(Backend().Surface(SurfaceOf(Top))->ImeEnabled) << "on again once it lost the focus";
  int differ = 0;
  // Compares the full 200 x 24 windows, borders included: one has its top at 10, the other at 50.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) differ += Pixel(Top, 10 + x, 10 + y) != Pixel(Top, 10 + x, 50 + y);
  EXPECT_EQ(differ, 0);
  DestroyWindow(plain);
  // Showing the text again turns them on; hiding it, off.
  SetFocus(Edit);
  SendMessageW(Edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_TRUE(Backend().Surface(SurfaceOf(Top))->ImeEnabled);
  SendMessageW(Edit, EM_SETPASSWORDCHAR, u'*', 0);
  // A password edit destroyed while it has the focus turns them on again.
  EXPECT_FALSE(Backend().Surface(SurfaceOf(Top))->ImeEnabled);
  DestroyWindow(Edit);
  EXPECT_TRUE(Backend().Surface(SurfaceOf(Top))->ImeEnabled);
}

TEST_F(EditTest, LineMessages) {
  MakeEdit(ES_MULTILINE, u"first\r\n\r\nthird line", 200, 80);
  struct Case {
    UINT Msg;
    WPARAM W;
    LRESULT Expected;
  } cases[] = {
      {EM_GETLINECOUNT, 0, 3}, {EM_LINEINDEX, 0, 0},   {EM_LINEINDEX, 1, 7},   {EM_LINEINDEX, 2, 9},
      {EM_LINEINDEX, 3, -1},   {EM_LINELENGTH, 0, 5},  {EM_LINELENGTH, 7, 0},  {EM_LINELENGTH, 12, 10},
      {EM_LINEFROMCHAR, 6, 0}, {EM_LINEFROMCHAR, 9, 2}, {WM_GETTEXTLENGTH, 0, 19},
  };
  for (const auto& k : cases) EXPECT_EQ(SendMessageW(Edit, k.Msg, k.W, 0), k.Expected) << k.Msg << " " << k.W;
  WCHAR buf[16] = {};
  // EM_GETLINE reads the buffer's capacity from its first word. It need not add a closing zero, so
  // the strings below are built from the returned length.
  buf[0] = 16;
  EXPECT_EQ(SendMessageW(Edit, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buf)), 10);
  EXPECT_EQ(std::u16string(buf, 10), u"third line");
  buf[0] = 3;
  EXPECT_EQ(SendMessageW(Edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buf)), 3) << "cut at the buffer";
  // ANSI callers read the same lines in their code page.
  char abuf[16] = {};
  // The capacity is a 16-bit word for ANSI callers as well; the second byte is still zero, so the
  // two bytes read as 16.
  abuf[0] = 16;
  EXPECT_EQ(SendMessageA(Edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(abuf)), 5);
  EXPECT_EQ(std::string(abuf, 5), "first");
  // Position 7 is the empty second line, which the replacement fills.
  SendMessageW(Edit, EM_SETSEL, 7, 7);
  SendMessageA(Edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("caf\xE9"));
  EXPECT_EQ(Text(), u"first\r\ncafé\r\nthird line");
}

TEST_F(EditTest, SetTextNotifiesOnlySingleLineEdits) {
  MakeEdit(ES_AUTOHSCROLL);
  SetWindowTextW(Edit, u"a");
  EXPECT_EQ(Notifications(), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  DestroyWindow(Edit);
  MakeEdit(ES_MULTILINE, u"", 100, 60);
  SetWindowTextW(Edit, u"a\r\nb");
  EXPECT_TRUE(Notifications().empty());
  EXPECT_EQ(Text(), u"a\r\nb");
}

TEST_F(EditTest, ParentChoosesColours) {
  // Static, so that the lambda below can use it without a capture.
  static HBRUSH red = nullptr;
  if (!red) red = CreateSolidBrush(RGB(255, 0, 0));
  MakeEdit(ES_AUTOHSCROLL, u"");
  gBehaviour[Top].Extra = [](HWND, UINT Msg, WPARAM, LPARAM, bool& Handled) -> LRESULT {
    // Other messages leave Handled unset. A read-only edit asks with WM_CTLCOLORSTATIC instead, so
    // it does not get this brush.
    if (Msg != WM_CTLCOLOREDIT) return 0;
    Handled = true;
    return reinterpret_cast<LRESULT>(red);
  };
  // MakeEdit has already painted the edit, before the parent's answer was in place, so it has to
  // be drawn again.
  InvalidateRect(Edit, nullptr, TRUE);
  Pump();
  // The edit's corner is at 10 and its border takes 2 pixels, so this point lies well inside the
  // client area; with no text it shows the background alone.
  EXPECT_EQ(Pixel(Top, 10 + 2 + 50, 10 + 2 + 10), 0xFF0000u);
  // A read-only edit asks for the static colours and gets the face colour.
  SendMessageW(Edit, EM_SETREADONLY, TRUE, 0);
  Pump();
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in the lowest byte while Pixel has it in the highest, so the channels are
  // swapped for the comparison.
  EXPECT_EQ(Pixel(Top, 10 + 2 + 50, 10 + 2 + 10),
            (static_cast<std::uint32_t>(GetRValue(face)) << 16) | (GetGValue(face) << 8) | GetBValue(face));
}

// Where lines break, with every unit 10 pixels wide and lines of 50.
TEST(EditWrapTest, BreaksAtTheLastBlankThatFits) {
  // Out[i] is the width of the first i units, so it needs one entry more than the text has units:
  // "ab" gives 0, 10, 20.
  const TEditWrap::TMeasure tenEach = [](const std::u16string& S, std::vector<int>& Out) {
    Out.resize(S.size() + 1);
    for (std::size_t i = 0; i <= S.size(); ++i) Out[i] = static_cast<int>(i) * 10;
  };
  struct TCase {
    const char* Name;
    std::u16string Line;
    int Width;
    // Where each line after the first starts. In "abc def ghi" five units fit, which reaches into
    // "def", so the line breaks after the blank at 4, and the next one likewise at 8. The
    // surrogate pair takes units 4 and 5; a cut at 5 would split it, hence 4.
    std::vector<int> Breaks;
  } cases[] = {
      {"after the blank before the word that does not fit", u"abc def ghi", 50, {4, 8}},
      {"a word wider than the line is cut", u"abcdefghijkl", 50, {5, 10}},
      {"blanks at the break hang past the edge", u"abc   def", 50, {6}},
      {"a line that fits exactly", u"abcde", 50, {}},
      {"an empty line", u"", 50, {}},
      {"never inside a surrogate pair", u"abcd\U0001F600xyz", 50, {4}},
      {"at least one unit a line", u"ab", 5, {1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TEditWrap::Breaks(c.Line, c.Width, tenEach), c.Breaks);
  }
}

// A memo without sideways scrolling wraps its lines; typing re-wraps them;
// one that scrolls sideways keeps each text line on one line.
TEST_F(EditTest, MemosWithoutSidewaysScrollingWrapWords) {
  const std::u16string words = u"alpha beta gamma delta epsilon zeta eta theta iota kappa";
  MakeEdit(ES_MULTILINE | WS_VSCROLL, words.c_str(), 120, 100);
  // Every shown line after the first starts after a blank and fits the width.
  auto wrappedAtBlanks = [&]() -> LRESULT {
    // Wrapping does not alter the text itself, so a line start from EM_LINEINDEX indexes straight
    // into this string.
    const std::u16string text = Text();
    const auto lines = SendMessageW(Edit, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 2);
    RECT client{};
    GetClientRect(Edit, &client);
    for (int line = 1; line < lines; ++line) {
      SCOPED_TRACE(line);
      const auto start = SendMessageW(Edit, EM_LINEINDEX, line, 0);
      // Catches -1 for a line that does not exist, and 0, for which the start - 1 below would run
      // off the front of the string.
      if (start <= 0) {
        ADD_FAILURE() << "no start";
        continue;
      }
      EXPECT_EQ(text[static_cast<std::size_t>(start) - 1], u' ');
      EXPECT_NE(text[static_cast<std::size_t>(start)], u' ');
      EXPECT_EQ(SendMessageW(Edit, EM_LINEFROMCHAR, start, 0), line);
      const auto previous = SendMessageW(Edit, EM_LINEINDEX, line - 1, 0);
      // start - 1 is the blank, which may hang past the edge, so start - 2, the last letter of the
      // line above, is the one whose left edge has to be inside.
      const LRESULT last = SendMessageW(Edit, EM_POSFROMCHAR, static_cast<WPARAM>(start - 2), 0);
      EXPECT_LT(static_cast<short>(LOWORD(last)), client.right) << "the line from " << previous << " is too wide";
    }
    return lines;
  };
  const auto lines = wrappedAtBlanks();
  // Words typed at the start push the others down the lines.
  SendMessageW(Edit, EM_SETSEL, 0, 0);
  // The trailing blank keeps the new words apart from "alpha", so the checks at blanks hold for
  // the second pass too.
  Type(u"omega omega ");
  EXPECT_GT(wrappedAtBlanks(), lines);
  DestroyWindow(Edit);

  // Either style by itself turns wrapping off, so the two text lines count as 2 however narrow the
  // edit is.
  for (DWORD sideways : {static_cast<DWORD>(ES_AUTOHSCROLL), static_cast<DWORD>(WS_HSCROLL)}) {
    MakeEdit(ES_MULTILINE | sideways, (words + u"\r\n" + words).c_str(), 120, 100);
    EXPECT_EQ(SendMessageW(Edit, EM_GETLINECOUNT, 0, 0), 2);
    DestroyWindow(Edit);
  }
}

}  // namespace
