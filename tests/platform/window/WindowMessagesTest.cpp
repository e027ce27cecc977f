/*
 * Checks the order and content of window messages on creation, destruction, sizing and activation,
 * along with window text, properties, atoms, z-order and the ANSI calls. The pattern is to create
 * named windows, clear the log, make one call and compare the filtered log with the expected list.
 * A filter hides the messages it does not name, so a comparison proves order and absence only for
 * those listed in it. Several tests build on the state left by their earlier steps, so the steps
 * cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include "tests/platform/window/WindowFixture.h"

using Seq = std::vector<std::string>;

// Must format exactly as WindowTest::Sequence does, or no expected entry would match.
static std::string S(const char* w, UINT m) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s:%04X", w, m);
  return buf;
}

TEST_F(WindowTest, CreationOfTopLevelAndChild) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200);
  ASSERT_TRUE(top);
  EXPECT_EQ(Sequence({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                      WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                      WM_WINDOWPOSCHANGED}),
            (Seq{S("top", WM_GETMINMAXINFO), S("top", WM_NCCREATE), S("top", WM_NCCALCSIZE), S("top", WM_CREATE),
                 S("top", WM_SIZE), S("top", WM_MOVE), S("top", WM_SHOWWINDOW), S("top", WM_WINDOWPOSCHANGING),
                 S("top", WM_ACTIVATEAPP), S("top", WM_NCACTIVATE), S("top", WM_ACTIVATE), S("top", WM_SETFOCUS),
                 S("top", WM_WINDOWPOSCHANGED)}));
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);
  // Overlapped windows always get a caption and clip their siblings.
  EXPECT_EQ(GetWindowLongW(top, GWL_STYLE) & (WS_CAPTION | WS_CLIPSIBLINGS), LONG(WS_CAPTION | WS_CLIPSIBLINGS));
  // The desktop draws top-level frames: the client area is the whole window.
  RECT rc;
  GetClientRect(top, &rc);
  EXPECT_EQ(rc, (RECT{0, 0, 300, 200}));

  ClearLog();
  HWND child = Make("child", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 6, 50, 40, top, 0, u"Rec", 77);
  ASSERT_TRUE(child);
  // WM_PARENTNOTIFY goes to the parent, after the child's own creation messages and before the
  // child is shown.
  EXPECT_EQ(Sequence({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW}),
            (Seq{S("child", WM_NCCREATE), S("child", WM_NCCALCSIZE), S("child", WM_CREATE), S("child", WM_SIZE),
                 S("child", WM_MOVE), S("top", WM_PARENTNOTIFY), S("child", WM_SHOWWINDOW)}));
  GetClientRect(child, &rc);
  EXPECT_EQ(rc, (RECT{0, 0, 48, 38}));  // one-pixel border
  EXPECT_EQ(GetDlgCtrlID(child), 77);
  EXPECT_EQ(GetDlgItem(top, 77), child);
  EXPECT_EQ(GetParent(child), top);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The parent's origin plus the child's offset plus its border gives (16, 27).
  EXPECT_EQ(p, (POINT{10 + 5 + 1, 20 + 6 + 1}));
}

TEST_F(WindowTest, CreationRefusedByProcedure) {
  gBehaviour.clear();
  // Static because a member function of a local class cannot use the automatic variables around
  // it.
  static int refuse = 0;
  HWND top = Make("top", WS_OVERLAPPED, 0, 0, 100, 100);
  // A second window whose WM_CREATE answers -1 is destroyed again.
  struct Refuser {
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
      if (m == WM_CREATE) {
        ++refuse;
        return -1;
      }
      return DefWindowProcW(h, m, w, l);
    }
  };
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Refuser::Proc;
  wc.lpszClassName = u"Refuser";
  RegisterClassExW(&wc);
  HWND none = CreateWindowExW(0, u"Refuser", u"", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(refuse, 1);
  // The refused child must not stay linked under its parent.
  EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
  // Unknown classes and children without parent fail.
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // The class exists here, so the missing parent alone makes the call fail.
  EXPECT_EQ(CreateWindowExW(0, u"Rec", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(RegisterClassExW(&wc), 0);  // registered twice
}

TEST_F(WindowTest, DestructionOrder) {
  HWND owner = Make("owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200);
  HWND c1 = Make("c1", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner);
  HWND c2 = Make("c2", WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, owner);
  HWND g = Make("g", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, c1);
  HWND popup = Make("popup", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner);
  ASSERT_TRUE(popup && g && c2);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  ClearLog();
  EXPECT_TRUE(DestroyWindow(owner));
  // The owned popup goes first and completely. WM_DESTROY then runs from parent to child, with c1
  // and its child g before c2, while WM_NCDESTROY runs from child to parent, so the owner's comes
  // last.
  EXPECT_EQ(Sequence({WM_DESTROY, WM_NCDESTROY}),
            (Seq{S("popup", WM_DESTROY), S("popup", WM_NCDESTROY), S("owner", WM_DESTROY), S("c1", WM_DESTROY),
                 S("g", WM_DESTROY), S("c2", WM_DESTROY), S("g", WM_NCDESTROY), S("c1", WM_NCDESTROY),
                 S("c2", WM_NCDESTROY), S("owner", WM_NCDESTROY)}));
  for (HWND h : {owner, c1, c2, g, popup}) EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // Destroying a dead handle fails, which the fixture's TearDown relies on.
  EXPECT_FALSE(DestroyWindow(owner));
  // A handle is never given out again.
  HWND again = Make("again", WS_OVERLAPPED, 0, 0, 10, 10);
  EXPECT_NE(again, owner);
  EXPECT_NE(again, c1);
}

TEST_F(WindowTest, SizingSendsPositionMessages) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 50, top);
  ClearLog();
  SetWindowPos(child, nullptr, 20, 30, 80, 60, SWP_NOZORDER);
  // Here WM_MOVE comes before WM_SIZE, the reverse of their order during creation.
  EXPECT_EQ(Messages("child", {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  auto it = std::find_if(gLog.begin(), gLog.end(), [](const TLogEntry& e) { return e.Msg == WM_SIZE; });
  ASSERT_NE(it, gLog.end());
  // WM_SIZE carries the client size: 80 x 60 less a one-pixel border on each side is 78 x 58.
  EXPECT_EQ(LOWORD(it->L), 78);
  EXPECT_EQ(HIWORD(it->L), 58);
  RECT r;
  GetWindowRect(child, &r);
  // The parent sits at (0, 0) without a frame, so screen and parent coordinates agree: 20 + 80 =
  // 100 and 30 + 60 = 90.
  EXPECT_EQ(r, (RECT{20, 30, 100, 90}));
  // Moving only: no WM_SIZE, no WM_NCCALCSIZE.
  ClearLog();
  MoveWindow(child, 0, 0, 80, 60, TRUE);
  // The size is still 80 x 60, so only the position changes.
  EXPECT_EQ(Messages("child", {WM_NCCALCSIZE, WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
  // Maximise and restore of a top-level window.
  ClearLog();
  ShowWindow(top, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(top));
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(top, &r);
  EXPECT_EQ(r, work);
  auto sizes = std::count_if(gLog.begin(), gLog.end(),
                             [](const TLogEntry& e) { return e.Msg == WM_SIZE && e.W == SIZE_MAXIMIZED; });
  // Only the presence of the message matters, not how often it is sent.
  EXPECT_GE(sizes, 1);
  ShowWindow(top, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(top));
  GetWindowRect(top, &r);
  // Restoring brings back the rectangle from before maximising.
  EXPECT_EQ(r, (RECT{0, 0, 200, 100}));
  WINDOWPLACEMENT wp{};
  GetWindowPlacement(top, &wp);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWNORMAL));
}

TEST_F(WindowTest, ActivationBetweenTopLevelWindows) {
  HWND a = Make("a", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100);
  // Created without WS_VISIBLE, so it does not take the activation from a.
  HWND b = Make("b", WS_OVERLAPPED, 50, 50, 100, 100);
  EXPECT_EQ(GetActiveWindow(), a);
  ClearLog();
  ShowWindow(b, SW_SHOW);
  // WM_ACTIVATEAPP is in the filter but not in the result, because activation stays inside the
  // program. The old window is deactivated before the new one is activated, and the focus moves
  // last.
  EXPECT_EQ(Sequence({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_ACTIVATEAPP}),
            (Seq{S("a", WM_NCACTIVATE), S("a", WM_ACTIVATE), S("b", WM_NCACTIVATE), S("b", WM_ACTIVATE),
                 S("a", WM_KILLFOCUS), S("b", WM_SETFOCUS)}));
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetTopWindow(nullptr), b);
  EXPECT_EQ(Backend().ActiveSurface(), SurfaceOf(b));
  // Hiding the active window activates the next one.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), a);
  // A disabled window is not activated by clicks; the click goes nowhere.
  ShowWindow(b, SW_SHOW);
  // At this point b is active, so a click that did activate a would show up as a change.
  EnableWindow(a, FALSE);
  ClearLog();
  Backend().PostMouse(SurfaceOf(a), 10, 10, TPointerButton::Left, true);
  Pump();
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_TRUE(Messages("a", {WM_LBUTTONDOWN}).empty());
  // The desktop activating and deactivating the program.
  ClearLog();
  TBackendEvent out;
  out.Kind = TBackendEvent::TKind::FocusOut;
  out.Surface = SurfaceOf(b);
  Backend().PostEvent(out);
  Pump();
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Window a is told as well, although b was the active one, and just once.
  EXPECT_EQ(Messages("a", {WM_ACTIVATEAPP}).size(), 1u);
}

TEST_F(WindowTest, PropertiesAtomsTextAndLongs) {
  HWND w = Make("w", WS_OVERLAPPED, 0, 0, 10, 10);
  ATOM atom = GlobalAddAtomW(u"Quiet Fern");
  // String atoms start at 0xC000; lower values are integer atoms.
  ASSERT_GE(atom, 0xC000);
  EXPECT_EQ(GlobalAddAtomW(u"quiet fern"), atom);  // names ignore case
  EXPECT_EQ(GlobalFindAtomW(u"QUIET FERN"), atom);
  WCHAR buf[32];
  // The count leaves out the terminating null.
  EXPECT_EQ(GlobalGetAtomNameW(atom, buf, 32), 10u);
  EXPECT_EQ(std::u16string(buf), u"Quiet Fern");
  EXPECT_TRUE(SetPropW(w, u"Quiet Fern", reinterpret_cast<HANDLE>(42)));
  // The atom and the name in any case lead to the same property.
  EXPECT_EQ(GetPropW(w, MAKEINTATOM(atom)), reinterpret_cast<HANDLE>(42));
  EXPECT_EQ(GetPropW(w, u"QUIET FERN"), reinterpret_cast<HANDLE>(42));
  EXPECT_EQ(RemovePropW(w, u"quiet fern"), reinterpret_cast<HANDLE>(42));
  EXPECT_EQ(GetPropW(w, u"Quiet Fern"), nullptr);
  GlobalDeleteAtom(atom);
  // Atoms are counted: the name was added twice above, so it takes two deletions to remove it.
  GlobalDeleteAtom(atom);
  EXPECT_EQ(GlobalFindAtomW(u"Quiet Fern"), 0);

  EXPECT_TRUE(SetWindowTextW(w, u"Document1"));
  EXPECT_EQ(GetWindowTextString(w), u"Document1");
  EXPECT_EQ(Backend().Surface(SurfaceOf(w))->Title, u"Document1");
  WCHAR small[4];
  // A buffer of four holds three characters and the null.
  EXPECT_EQ(GetWindowTextW(w, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"Doc");

  // Subclassing through GWLP_WNDPROC and CallWindowProc.
  static WNDPROC previous = nullptr;
  static int seen = 0;
  struct Sub {
    static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_USER + 5) ++seen;
      return CallWindowProcW(previous, h, m, wp, lp);
    }
  };
  // The old procedure has to be stored before the next message arrives, because Sub::Proc passes
  // everything on to it.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::Proc)));
  ClearLog();
  SendMessageW(w, WM_USER + 5, 0, 0);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Messages("w"), (std::vector<UINT>{WM_USER + 5}));  // reached the original procedure too
  // Returns the previous value, which is 0 for a new window.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 1234);
  EXPECT_EQ(GetWindowLongPtrW(w, 4096), 0);  // beyond the extra bytes
  UINT m1 = RegisterWindowMessageW(u"QuilloraPing");
  EXPECT_GE(m1, 0xC000u);
  // The same name yields the same number whatever its case, so separate callers can agree on a
  // message.
  EXPECT_EQ(RegisterWindowMessageW(u"quillorapING"), m1);
}

TEST_F(WindowTest, ZOrderAndEnumeration) {
  HWND top = Make("top", WS_OVERLAPPED, 0, 0, 100, 100);
  HWND c1 = Make("c1", WS_CHILD, 0, 0, 10, 10, top);
  HWND c2 = Make("c2", WS_CHILD, 0, 0, 10, 10, top);
  HWND c3 = Make("c3", WS_CHILD, 0, 0, 10, 10, top);
  // Children are created at the bottom: the first is on top.
  EXPECT_EQ(GetWindow(top, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c3, GW_HWNDPREV), c2);
  // The order goes from c1, c2, c3 to c3, c1, c2.
  SetWindowPos(c3, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c3);
  // The second argument names the window to be placed behind, which gives c1, c3, c2.
  SetWindowPos(c3, c1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c3);
  std::vector<HWND> seen;
  EnumChildWindows(top, [](HWND h, LPARAM p) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{c1, c3, c2}));
  EXPECT_TRUE(IsChild(top, c2));
  EXPECT_EQ(GetAncestor(c2, GA_ROOT), top);
  // Returns the old parent; a null parent detaches c2 from top.
  EXPECT_EQ(SetParent(c2, nullptr), top);
  EXPECT_FALSE(IsChild(top, c2));
}

TEST_F(WindowTest, AnsiFormsConvertThroughTheCodePage) {
  WNDCLASSA wc{};
  // This class bypasses the recording procedure, so its window leaves nothing in the log.
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "AnsiClass";
  ASSERT_NE(RegisterClassA(&wc), 0);
  WNDCLASSA back{};
  // The lookup ignores case, like the atom names.
  ASSERT_TRUE(GetClassInfoA(nullptr, "ansiclass", &back));
  EXPECT_EQ(back.lpfnWndProc, &DefWindowProcA);
  HWND w = CreateWindowExA(0, "AnsiClass", "Caf\xE9", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(GetWindowTextString(w), u"Caf\u00E9");
  char buf[16];
  EXPECT_EQ(GetWindowTextA(w, buf, 16), 4);
  EXPECT_STREQ(buf, "Caf\xE9");
  // The size of 3 includes the null, so two characters are copied and counted.
  EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buf)), 2);
  EXPECT_STREQ(buf, "Ca");
  // Byte 0x80 is the euro sign in code page 1252 but a control character in Latin-1, so this
  // catches a conversion that merely widens bytes. The space also ends the hex escape before the
  // 5.
  SetWindowTextA(w, "\x80 5");
  EXPECT_EQ(GetWindowTextString(w), u"\u20AC 5");
  EXPECT_TRUE(SetPropA(w, "Marker", reinterpret_cast<HANDLE>(7)));
  // Set through the ANSI call and read through the wide one, so both share one property table.
  EXPECT_EQ(GetPropW(w, u"MARKER"), reinterpret_cast<HANDLE>(7));
  // The window goes first, since a class with live windows cannot be unregistered.
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("AnsiClass", nullptr));
}
