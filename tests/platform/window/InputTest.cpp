#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "tests/platform/window/WindowFixture.h"

TEST_F(WindowTest, MouseGoesToWindowUnderPointerOrCapture) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, top);
  TSurfaceId s = SurfaceOf(top);
  Pump();
  ClearLog();
  Backend().PostMouse(s, 60, 70, TPointerButton::Left, true);
  Backend().PostMouse(s, 60, 70, TPointerButton::Left, false);
  Pump();
  auto down = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_LBUTTONDOWN; });
  ASSERT_NE(down, gLog.end());
  EXPECT_EQ(down->Window, "child");
  EXPECT_EQ(GET_X_LPARAM(down->L), 10);
  EXPECT_EQ(GET_Y_LPARAM(down->L), 20);
  EXPECT_EQ(down->W & MK_LBUTTON, MK_LBUTTON);
  // WM_SETCURSOR precedes the button message, asked of the window itself.
  EXPECT_EQ(Sequence({WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP})[0], "child:0020");

  // Capture: moves outside still reach the child, in its coordinates.
  SetCapture(child);
  ClearLog();
  Backend().PostMouse(s, 10, 5);
  Pump();
  auto move = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_MOUSEMOVE; });
  ASSERT_NE(move, gLog.end());
  EXPECT_EQ(move->Window, "child");
  EXPECT_EQ(GET_X_LPARAM(move->L), -40);
  EXPECT_EQ(GET_Y_LPARAM(move->L), -45);
  EXPECT_EQ(Backend().Grab(), s);
  ClearLog();
  ReleaseCapture();
  EXPECT_EQ(Messages("child", {WM_CAPTURECHANGED}).size(), 1u);
  EXPECT_EQ(Backend().Grab(), 0u);
  Backend().PostMouse(s, 10, 5);
  Pump();
  EXPECT_EQ(Messages("top", {WM_MOUSEMOVE}).size(), 1u);
  // Moves coalesce: three moves queued, one message.
  ClearLog();
  for (int i = 0; i < 3; ++i) Backend().PostMouse(s, 10 + i, 5);
  Pump();
  EXPECT_EQ(Messages("top", {WM_MOUSEMOVE}).size(), 1u);
  // Wheel to the focus window, in screen coordinates.
  SetFocus(child);
  ClearLog();
  Backend().PostWheel(s, 5, 5, -120);
  Pump();
  auto wheel = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_MOUSEWHEEL; });
  ASSERT_NE(wheel, gLog.end());
  EXPECT_EQ(wheel->Window, "child");
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->W), -120);
}

TEST_F(WindowTest, DoubleClicksOnlyForClassesThatAsk) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200);
  HWND plain = Make("plain", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  HWND dbl = Make("dbl", WS_CHILD | WS_VISIBLE, 100, 0, 50, 50, top, 0, u"RecDbl");
  ASSERT_TRUE(plain && dbl);
  TSurfaceId s = SurfaceOf(top);
  auto click = [&](int x, int y) {
    Backend().PostMouse(s, x, y, TPointerButton::Left, true);
    Backend().PostMouse(s, x, y, TPointerButton::Left, false);
  };
  ClearLog();
  click(10, 10);
  click(11, 10);
  click(110, 10);
  click(111, 11);
  click(112, 11);  // a third click starts over
  Backend().AdvanceClock(600);
  click(120, 20);
  click(120, 20);
  Backend().AdvanceClock(100);
  click(140, 40);  // too far from the last
  Pump();
  EXPECT_EQ(Messages("plain", {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
  EXPECT_EQ(Messages("dbl", {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK,
                               WM_LBUTTONDOWN}));
}

TEST_F(WindowTest, KeysGoToFocusAndTranslate) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200);
  HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top);
  SetFocus(edit);
  TSurfaceId s = SurfaceOf(top);
  static SHORT shiftDuringA = 0;
  gBehaviour[edit].Extra = [](HWND, UINT m, WPARAM w, LPARAM, bool&) -> LRESULT {
    if (m == WM_KEYDOWN && w == 'A') shiftDuringA = GetKeyState(VK_SHIFT);
    return 0;
  };
  ClearLog();
  Backend().PostKey(s, XKB_KEY_Shift_L, true);
  Backend().PostKey(s, XKB_KEY_A, true, MOD_SHIFT_DOWN, XKB_KEY_a);
  Backend().PostKey(s, XKB_KEY_A, false, MOD_SHIFT_DOWN, XKB_KEY_a);
  Backend().PostKey(s, XKB_KEY_Shift_L, false);
  Pump();
  EXPECT_EQ(Sequence({WM_KEYDOWN, WM_KEYUP, WM_CHAR}),
            (std::vector<std::string>{"edit:0100", "edit:0100", "edit:0102", "edit:0101", "edit:0101"}));
  auto ch = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_CHAR; });
  EXPECT_EQ(ch->W, WPARAM('A'));
  EXPECT_TRUE(shiftDuringA & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  // Alt makes system keys; Alt+letter becomes SC_KEYMENU at the top-level.
  ClearLog();
  Backend().PostKey(s, XKB_KEY_Alt_L, true);
  Backend().PostKey(s, XKB_KEY_f, true, MOD_ALT_DOWN);
  Backend().PostKey(s, XKB_KEY_f, false, MOD_ALT_DOWN);
  Backend().PostKey(s, XKB_KEY_Alt_L, false);
  Pump();
  EXPECT_EQ(Messages("edit", {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYDOWN, WM_CHAR}),
            (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
  auto sys = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_SYSCOMMAND; });
  ASSERT_NE(sys, gLog.end());
  EXPECT_EQ(sys->Window, "top");
  EXPECT_EQ(sys->W, SC_KEYMENU);
  EXPECT_EQ(sys->L, LPARAM('f'));
  // An input method's commit arrives as characters.
  ClearLog();
  Backend().PostText(s, u"\u00E9\u4E2D");
  Pump();
  EXPECT_EQ(Messages("edit", {WM_CHAR}).size(), 2u);
  // Without a focus window keys go to the active window as system keys.
  SetFocus(nullptr);
  ClearLog();
  Backend().PostKey(s, XKB_KEY_x, true);
  Pump();
  EXPECT_EQ(Messages("top", {WM_SYSKEYDOWN}).size(), 1u);
}

TEST_F(WindowTest, FocusMovesWithActivationAndDestruction) {
  HWND a = Make("a", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Make("b", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100);
  HWND inA = Make("inA", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a);
  EXPECT_EQ(GetActiveWindow(), b);
  ClearLog();
  // Focusing a window of an inactive top-level activates it first.
  SetFocus(inA);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), inA);
  EXPECT_EQ(Sequence({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS}),
            (std::vector<std::string>{"b:0006", "a:0006", "b:0008", "a:0007", "a:0008", "inA:0007"}));
  // Destroying the focus window gives the focus to its parent.
  DestroyWindow(inA);
  EXPECT_EQ(GetFocus(), a);
  // Disabling takes the focus away.
  EnableWindow(a, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(a));
}

TEST_F(WindowTest, CaretBlinksOnTheFakeClock) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100);
  gBehaviour[top].PaintColor = 0xFFFFFF;
  Pump();
  ASSERT_EQ(Pixel(top, 11, 11), 0xFFFFFFu);
  ASSERT_TRUE(CreateCaret(top, nullptr, 2, 16));
  SetCaretPos(10, 10);
  EXPECT_EQ(Pixel(top, 11, 11), 0xFFFFFFu);  // created hidden
  ShowCaret(top);
  EXPECT_EQ(Pixel(top, 11, 11), 0x000000u);
  EXPECT_EQ(Pixel(top, 12, 11), 0xFFFFFFu);  // two pixels wide
  Backend().AdvanceClock(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(Pixel(top, 11, 11), 0xFFFFFFu);  // blinked off
  Backend().AdvanceClock(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(Pixel(top, 11, 11), 0x000000u);
  // Hide counts nest; painting hides the caret and puts it back.
  HideCaret(top);
  HideCaret(top);
  ShowCaret(top);
  EXPECT_EQ(Pixel(top, 11, 11), 0xFFFFFFu);
  ShowCaret(top);
  EXPECT_EQ(Pixel(top, 11, 11), 0x000000u);
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Pixel(top, 11, 11), 0x000000u);  // repainted white, caret drawn again
  EXPECT_EQ(Pixel(top, 50, 50), 0xFFFFFFu);
  SetCaretPos(40, 40);
  EXPECT_EQ(Pixel(top, 11, 11), 0xFFFFFFu);
  EXPECT_EQ(Pixel(top, 41, 41), 0x000000u);
  EXPECT_EQ(Backend().Surface(SurfaceOf(top))->ImeCursor.left, 40);
  DestroyCaret();
  EXPECT_EQ(Pixel(top, 41, 41), 0xFFFFFFu);
  EXPECT_EQ(GetCaretInfo().Owner, nullptr);
}

TEST_F(WindowTest, HotKeysAndTheCursorClip) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200);
  TSurfaceId s = SurfaceOf(top);
  ASSERT_TRUE(RegisterHotKey(top, 50, 0, VK_ESCAPE));
  ASSERT_TRUE(RegisterHotKey(top, 845, MOD_CONTROL | MOD_SHIFT, 'F'));
  EXPECT_FALSE(RegisterHotKey(top, 51, 0, VK_ESCAPE));  // taken
  ClearLog();
  Backend().PostKey(s, XKB_KEY_Escape, true);
  Backend().PostKey(s, XKB_KEY_Escape, false);
  Backend().PostKey(s, XKB_KEY_Control_L, true);
  Backend().PostKey(s, XKB_KEY_Shift_L, true);
  Backend().PostKey(s, XKB_KEY_F, true, MOD_CONTROL_DOWN | MOD_SHIFT_DOWN, XKB_KEY_f);
  Backend().PostKey(s, XKB_KEY_F, false, MOD_CONTROL_DOWN | MOD_SHIFT_DOWN, XKB_KEY_f);
  Backend().PostKey(s, XKB_KEY_Shift_L, false);
  Backend().PostKey(s, XKB_KEY_Control_L, false);
  Pump();
  std::vector<WPARAM> ids;
  for (const auto& e : gLog)
    if (e.Msg == WM_HOTKEY) ids.push_back(e.W);
  EXPECT_EQ(ids, (std::vector<WPARAM>{50, 845}));
  for (const auto& e : gLog)
    if (e.Msg == WM_KEYDOWN) {
      EXPECT_NE(e.W, WPARAM(VK_ESCAPE));
    }
  EXPECT_TRUE(UnregisterHotKey(top, 50));
  ClearLog();
  Backend().PostKey(s, XKB_KEY_Escape, true);
  Pump();
  EXPECT_EQ(Messages("top", {WM_KEYDOWN, WM_HOTKEY}), (std::vector<UINT>{WM_KEYDOWN}));
  Backend().PostKey(s, XKB_KEY_Escape, false);

  // The cursor clip holds positions inside it.
  RECT clip{50, 50, 100, 51};
  ClipCursor(&clip);
  RECT got;
  GetClipCursor(&got);
  EXPECT_EQ(got, clip);
  ClearLog();
  Backend().PostMouse(s, 150, 10);
  Pump();
  auto move = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_MOUSEMOVE; });
  ASSERT_NE(move, gLog.end());
  EXPECT_EQ(GET_X_LPARAM(move->L), 99);
  EXPECT_EQ(GET_Y_LPARAM(move->L), 50);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{99, 50}));
  ClipCursor(nullptr);
  Backend().PostMouse(s, 150, 10);
  Pump();
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{150, 10}));
}

// F1 alone asks for help: the focused window, then its parents, get WM_HELP,
// also when the focused window keeps its key-downs to itself (as edit boxes
// and lists do); with Ctrl held it is an ordinary key.
TEST_F(WindowTest, F1AsksTheFocusedWindowAndItsParentsForHelp) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
  HWND keeper = Make("keeper", WS_CHILD | WS_VISIBLE, 100, 10, 50, 50, top);
  gBehaviour[keeper].Extra = [](HWND, UINT Msg, WPARAM, LPARAM, bool& Handled) -> LRESULT {
    Handled = Msg == WM_KEYDOWN;
    return 0;
  };
  const TSurfaceId s = SurfaceOf(top);
  for (HWND focus : {child, keeper}) {
    SetFocus(focus);
    Pump();
    ClearLog();
    Backend().PostKey(s, XKB_KEY_F1, true);
    Backend().PostKey(s, XKB_KEY_F1, false);
    Pump();
    EXPECT_EQ(Messages(gNames[focus], {WM_HELP}).size(), 1u) << gNames[focus];
    EXPECT_EQ(Messages("top", {WM_HELP}).size(), 1u) << gNames[focus];
  }
  ClearLog();
  Backend().PostKey(s, XKB_KEY_Control_L, true);
  Backend().PostKey(s, XKB_KEY_F1, true, MOD_CONTROL_DOWN);
  Backend().PostKey(s, XKB_KEY_F1, false, MOD_CONTROL_DOWN);
  Backend().PostKey(s, XKB_KEY_Control_L, false);
  Pump();
  EXPECT_TRUE(Messages("", {WM_HELP}).empty());
}

TEST_F(WindowTest, AnOwnedWindowFollowsItsOwnerAndTakesTheActivationOfferedToIt) {
  // The program's hidden application window owns the main window and, at
  // first, the dialog.
  HWND app = Make("app", WS_POPUP, 0, 0, 0, 0);
  HWND main = Make("main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200, app);
  HWND dialog = Make("dialog", WS_POPUP | WS_CAPTION, 20, 20, 80, 60, app);
  EXPECT_EQ(Backend().Surface(SurfaceOf(dialog))->Owner, 0u) << "an owner of no size ties nothing";

  // Given the main window as owner, the display ties the dialog to it.
  SetWindowLongPtrW(dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main));
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), main);
  EXPECT_EQ(Backend().Surface(SurfaceOf(dialog))->Owner, SurfaceOf(main));
  // An owner that would come to own itself is refused.
  SetWindowLongPtrW(main, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(dialog));
  EXPECT_EQ(GetWindow(main, GW_OWNER), app);

  // A modal dialog: its owner is disabled. The desktop giving the focus to
  // the disabled owner (a late event, a click) activates the dialog instead.
  ShowWindow(dialog, SW_SHOW);
  EnableWindow(main, FALSE);
  EXPECT_EQ(GetActiveWindow(), dialog);
  TBackendEvent focus;
  focus.Kind = TBackendEvent::TKind::FocusIn;
  focus.Surface = SurfaceOf(main);
  Backend().PostEvent(focus);
  Pump();
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetLastActivePopup(app), dialog) << "owned through the main window";
  // Keys the display gives the disabled owner's surface reach the dialog only.
  ClearLog();
  Backend().PostKey(SurfaceOf(main), XKB_KEY_x, true);
  Backend().PostKey(SurfaceOf(main), XKB_KEY_x, false);
  Pump();
  EXPECT_TRUE(Messages("main", {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR}).empty());
  EXPECT_FALSE(Messages("dialog", {WM_KEYDOWN, WM_SYSKEYDOWN}).empty());

  // With the dialog inactive (another program took the focus), the
  // disabled owner still passes the activation on.
  TBackendEvent away;
  away.Kind = TBackendEvent::TKind::FocusOut;
  away.Surface = SurfaceOf(dialog);
  Backend().PostEvent(away);
  Pump();
  ASSERT_EQ(GetActiveWindow(), nullptr);
  Backend().PostEvent(focus);
  Pump();
  EXPECT_EQ(GetActiveWindow(), dialog);

  // Given back to the application window, the dialog is tied to nothing.
  SetWindowLongPtrW(dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(app));
  EXPECT_EQ(Backend().Surface(SurfaceOf(dialog))->Owner, 0u);
}
