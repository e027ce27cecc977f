// The menu loop on the headless back end: pop-up menus and a window's bar
// driven by keys and the pointer. Each test scripts the user: whenever the
// loop waits (WM_ENTERIDLE), the next step posts input or looks at the menus.
#include "platform/menu/MenuLoop.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/controls/ListBoxes.h"
#include "platform/window/Clipboard.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/menu/MenuLayout.h"
#include "platform/window/Mdi.h"
#include "platform/window/MenuBar.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// &Open, &Save (greyed), -, &Recent > (&A, &B), E&xit.
struct TFileMenu {
  HMENU Menu = CreatePopupMenu();
  HMENU Recent = CreatePopupMenu();
  TFileMenu() {
    AppendMenuW(Menu, MF_STRING, 1, u"&Open\tCtrl+O");
    AppendMenuW(Menu, MF_STRING | MF_GRAYED, 2, u"&Save");
    AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(Menu, MF_POPUP, reinterpret_cast<UINT_PTR>(Recent), u"&Recent");
    AppendMenuW(Menu, MF_STRING, 3, u"E&xit");
    AppendMenuW(Recent, MF_STRING, 10, u"&A");
    AppendMenuW(Recent, MF_STRING, 11, u"&B");
  }
  ~TFileMenu() { DestroyMenu(Menu); }
};

std::deque<std::function<void()>> gSteps;
LRESULT gMenuChar = 0;
std::vector<DRAWITEMSTRUCT> gDrawn;
std::vector<MEASUREITEMSTRUCT> gMeasured;

// The owner: runs the next step when the menu waits, answers WM_MENUCHAR,
// measures owner-drawn items 80 x 20 and records what it draws.
LRESULT OwnerExtra(HWND, UINT Msg, WPARAM W, LPARAM L, bool& Handled) {
  switch (Msg) {
    case WM_ENTERIDLE:
      if (W == MSGF_MENU) {
        if (gSteps.empty()) {
          ADD_FAILURE() << "the menu waits after the last step";
          EndMenu();
        } else {
          auto step = std::move(gSteps.front());
          gSteps.pop_front();
          step();
        }
      }
      Handled = true;
      return 0;
    case WM_MENUCHAR: Handled = true; return gMenuChar;
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(L);
      mis->itemWidth = 80;
      mis->itemHeight = 20;
      gMeasured.push_back(*mis);
      Handled = true;
      return TRUE;
    }
    case WM_DRAWITEM: gDrawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(L)); Handled = true; return TRUE;
    default: return 0;
  }
}

}  // namespace

class MenuLoopTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    gSteps.clear();
    gMenuChar = 0;
    gDrawn.clear();
    gMeasured.clear();
    Owner = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    gBehaviour[Owner].Extra = OwnerExtra;
    Pump();
  }
  void TearDown() override {
    SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(1), 0);
    WindowTest::TearDown();
  }

  TSurfaceId Surface() { return SurfaceOf(Owner); }
  void Key(std::uint32_t Keysym, std::uint32_t Mods = 0) {
    Backend().PostKey(Surface(), Keysym, true, Mods);
    Backend().PostKey(Surface(), Keysym, false, Mods);
  }
  // Keys by name: D(own), U(p), L(eft), R(ight), E(nter), Esc; any other
  // single character is typed.
  void Keys(const std::string& Names) {
    std::size_t at = 0;
    while (at < Names.size()) {
      std::size_t end = Names.find(' ', at);
      if (end == std::string::npos) end = Names.size();
      std::string k = Names.substr(at, end - at);
      at = end + 1;
      if (k == "D") Key(XKB_KEY_Down);
      else if (k == "U") Key(XKB_KEY_Up);
      else if (k == "L") Key(XKB_KEY_Left);
      else if (k == "R") Key(XKB_KEY_Right);
      else if (k == "E") Key(XKB_KEY_Return);
      else if (k == "Esc") Key(XKB_KEY_Escape);
      else Key(static_cast<std::uint32_t>(k[0]));
    }
  }
  // The pointer at a point of the screen (the owner's surface holds it).
  void Mouse(POINT Screen, TPointerButton Button = TPointerButton::None, bool Down = false) {
    RECT r;
    GetWindowRect(Owner, &r);
    Backend().PostMouse(Surface(), Screen.x - r.left, Screen.y - r.top, Button, Down);
  }
  void Click(POINT Screen, TPointerButton Button = TPointerButton::Left) {
    Mouse(Screen);
    Mouse(Screen, Button, true);
    Mouse(Screen, Button, false);
  }
  // The middle of item Index of open pop-up Level showing Menu.
  POINT Item(std::size_t Level, HMENU Menu, int Index) {
    std::vector<HWND> open = OpenMenuWindows();
    EXPECT_LT(Level, open.size());
    if (Level >= open.size()) return POINT{-1, -1};
    RECT w;
    GetWindowRect(open[Level], &w);
    RECT item = MeasurePopup(Owner, Menu).Items[static_cast<std::size_t>(Index)];
    return POINT{w.left + (item.left + item.right) / 2, w.top + (item.top + item.bottom) / 2};
  }
  // Steps, one per wait of the loop.
  void Then(std::function<void()> Step) { gSteps.push_back(std::move(Step)); }
  UINT Popup(HMENU Menu, UINT Flags = TPM_RETURNCMD, POINT At = {200, 200}) {
    return static_cast<UINT>(TrackPopupMenuEx(Menu, Flags, At.x, At.y, Owner, nullptr));
  }

  HWND Owner = nullptr;
  TFileMenu File;
};

TEST_F(MenuLoopTest, KeysWalkAPopupAndItsSubMenu) {
  struct TCase {
    const char* Keys;
    UINT Chosen;
  } cases[] = {
      {"D E", 1},            // the first usable item
      {"D D E E", 10},       // the greyed item and the separator are skipped; Enter opens the sub-menu
      {"D D R D E", 11},     // Right opens it too
      {"D D R L U E", 1},    // Left closes it again
      {"U E", 3},            // Up from nothing: the last item
      {"U U U U E", 3},      // ...and round
      {"x", 3},              // an access key chooses
      {"r b", 11},           // ...or opens
      {"D D R Esc Esc", 0},  // Esc goes back one level at a time
  };
  for (const TCase& c : cases) {
    Then([&] { Keys(c.Keys); });
    EXPECT_EQ(Popup(File.Menu), c.Chosen) << c.Keys;
    EXPECT_TRUE(gSteps.empty()) << c.Keys;
    EXPECT_FALSE(MenuLoopRunning());
    EXPECT_TRUE(OpenMenuWindows().empty());
  }
}

TEST_F(MenuLoopTest, UnknownAccessKeysAskTheOwner) {
  // A greyed item's key is no match: the owner is asked, and its answer
  // (ignore, close, execute or select, with a position) is followed.
  struct TCase {
    LRESULT Answer;
    const char* Keys;
    UINT Chosen;
  } cases[] = {
      {static_cast<LRESULT>(MAKELONG(0, MNC_IGNORE)), "s Esc", 0},
      {static_cast<LRESULT>(MAKELONG(0, MNC_CLOSE)), "s", 0},
      {static_cast<LRESULT>(MAKELONG(4, MNC_EXECUTE)), "s", 3},
      {static_cast<LRESULT>(MAKELONG(4, MNC_SELECT)), "s E", 3},
      {static_cast<LRESULT>(MAKELONG(1, MNC_SELECT)), "s E Esc", 0},  // a greyed item is not selected
  };
  for (const TCase& c : cases) {
    gMenuChar = c.Answer;
    ClearLog();
    Then([&] { Keys(c.Keys); });
    EXPECT_EQ(Popup(File.Menu), c.Chosen) << c.Keys << " " << c.Answer;
    ASSERT_EQ(Messages("owner", {WM_MENUCHAR}).size(), 1u);
  }
}

TEST_F(MenuLoopTest, ThePointerChoosesByClickOrPressAndRelease) {
  // A click on an item.
  Then([&] { Click(Item(0, File.Menu, 4)); });
  EXPECT_EQ(Popup(File.Menu), 3u);
  // A click on the greyed item does nothing; the separator neither.
  Then([&] {
    Click(Item(0, File.Menu, 1));
    Click(Item(0, File.Menu, 2));
  });
  Then([&] {
    EXPECT_EQ(OpenMenuWindows().size(), 1u);
    Keys("Esc");
  });
  EXPECT_EQ(Popup(File.Menu), 0u);
  // Pressed on one item, released on another: the second is chosen.
  Then([&] {
    Mouse(Item(0, File.Menu, 4));
    Mouse(Item(0, File.Menu, 4), TPointerButton::Left, true);
    Mouse(Item(0, File.Menu, 0));
    Mouse(Item(0, File.Menu, 0), TPointerButton::Left, false);
  });
  EXPECT_EQ(Popup(File.Menu), 1u);
  // A press outside every menu closes it; the window under it gets nothing.
  ClearLog();
  Then([&] { Mouse(POINT{120, 120}, TPointerButton::Left, true); });
  EXPECT_EQ(Popup(File.Menu), 0u);
  Pump();
  EXPECT_TRUE(Messages("owner", {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
}

TEST_F(MenuLoopTest, TheRightButtonChoosesOnlyWhenAllowed) {
  Then([&] { Click(Item(0, File.Menu, 0), TPointerButton::Right); });
  Then([&] { Keys("Esc"); });
  EXPECT_EQ(Popup(File.Menu), 0u);
  Then([&] { Click(Item(0, File.Menu, 0), TPointerButton::Right); });
  EXPECT_EQ(Popup(File.Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON), 1u);
}

TEST_F(MenuLoopTest, ASubMenuOpensOnceThePointerRestsOnItsItem) {
  Then([&] { Mouse(Item(0, File.Menu, 3)); });
  Then([] {});  // the user waits (the fake clock runs on)
  Then([&] {
    EXPECT_EQ(OpenMenuWindows().size(), 2u);
    Click(Item(1, File.Recent, 1));
  });
  EXPECT_EQ(Popup(File.Menu), 11u);
  // Moving on before the delay passes opens nothing.
  Then([&] { Mouse(Item(0, File.Menu, 3)); });
  Then([&] { Mouse(Item(0, File.Menu, 0)); });
  Then([] {});
  Then([&] {
    EXPECT_EQ(OpenMenuWindows().size(), 1u);
    Keys("Esc");
  });
  EXPECT_EQ(Popup(File.Menu), 0u);
}

TEST_F(MenuLoopTest, TheOwnerIsToldWhatHappensAndGetsTheCommand) {
  ClearLog();
  Then([&] { Keys("D E"); });
  EXPECT_EQ(Popup(File.Menu, 0), TRUE);
  const std::vector<UINT> told{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_EXITMENULOOP};
  std::vector<std::string> seq = Sequence(told);
  ASSERT_EQ(seq.size(), 6u);
  EXPECT_EQ(seq.front(), "owner:0211");
  EXPECT_EQ(seq[1], "owner:0116");
  EXPECT_EQ(seq[2], "owner:0117");
  EXPECT_EQ(seq[3], "owner:011F");
  EXPECT_EQ(seq[4], "owner:011F");  // the closing one: no menu
  EXPECT_EQ(seq[5], "owner:0212");
  bool closing = false;
  for (const auto& e : gLog)
    if (e.Msg == WM_MENUSELECT && HIWORD(e.W) == 0xFFFF && e.L == 0) closing = true;
  EXPECT_TRUE(closing);
  // The command is posted, after the loop.
  EXPECT_TRUE(Messages("owner", {WM_COMMAND}).empty());
  Pump();
  ASSERT_EQ(Messages("owner", {WM_COMMAND}).size(), 1u);
  for (const auto& e : gLog)
    if (e.Msg == WM_COMMAND) { EXPECT_EQ(e.W, 1u); }
  // Not with TPM_NONOTIFY.
  ClearLog();
  Then([&] { Keys("D E"); });
  Popup(File.Menu, TPM_NONOTIFY);
  Pump();
  EXPECT_TRUE(Messages("owner", {WM_COMMAND}).empty());
}

TEST_F(MenuLoopTest, TheMenuClosesWhenTheProgramLosesTheFocus) {
  ASSERT_EQ(GetActiveWindow(), Owner);
  Then([&] {
    TBackendEvent focusOut;
    focusOut.Kind = TBackendEvent::TKind::FocusOut;
    focusOut.Surface = Surface();
    Backend().PostEvent(focusOut);
  });
  EXPECT_EQ(Popup(File.Menu), 0u);
  EXPECT_TRUE(OpenMenuWindows().empty());
  // A second menu cannot start inside a running one, unless asked for.
  Then([&] {
    EXPECT_FALSE(TrackPopupMenuEx(File.Recent, TPM_RETURNCMD, 0, 0, Owner, nullptr));
    EndMenu();
  });
  SetActiveWindow(Owner);
  EXPECT_EQ(Popup(File.Menu), 0u);
}

TEST_F(MenuLoopTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 9, u"x");
  AppendMenuW(menu, MF_OWNERDRAW | MF_CHECKED, 5, reinterpret_cast<const char16_t*>(0x1234));
  AppendMenuW(menu, MF_OWNERDRAW | MF_GRAYED, 6, nullptr);
  AppendMenuW(menu, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), nullptr);
  SetMenuDefaultItem(menu, 5, FALSE);
  SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, nullptr, 0);
  std::vector<DRAWITEMSTRUCT> first, afterKey;
  Then([&] {
    first = gDrawn;
    gDrawn.clear();
    Keys("D");
  });
  Then([&] {
    afterKey = gDrawn;
    Keys("Esc");
  });
  Popup(menu);
  ASSERT_EQ(gMeasured.size(), 3u);
  EXPECT_EQ(gMeasured[0].CtlType, ODT_MENU);
  EXPECT_EQ(gMeasured[0].itemID, 5u);
  EXPECT_EQ(gMeasured[0].itemData, 0x1234u);
  // The first paint: every item, with its states; underlines hidden while
  // the keyboard has not been used and the setting hides them.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].rcItem.right - first[0].rcItem.left, 80 + GetSystemMetrics(SM_CXMENUCHECK) - 1);
  EXPECT_EQ(first[0].rcItem.bottom - first[0].rcItem.top, 20);
  EXPECT_EQ(first[0].rcItem.top, first[1].rcItem.top - 20);
  EXPECT_EQ(first[0].itemState, UINT{ODS_CHECKED | ODS_DEFAULT | ODS_NOACCEL});
  EXPECT_EQ(first[1].itemState, UINT{ODS_GRAYED | ODS_NOACCEL});
  EXPECT_EQ(first[2].itemState, UINT{ODS_NOACCEL});
  EXPECT_EQ(first[0].hwndItem, reinterpret_cast<HWND>(menu));
  // After Down: the first item selected, underlines shown.
  ASSERT_FALSE(afterKey.empty());
  bool selectedSeen = false;
  for (const auto& d : afterKey) {
    EXPECT_FALSE(d.itemState & ODS_NOACCEL);
    if (d.itemID == 5) selectedSeen = (d.itemState & ODS_SELECTED) != 0;
  }
  EXPECT_TRUE(selectedSeen);
  DestroyMenu(menu);
}

TEST_F(MenuLoopTest, PopUpsStayOnTheWorkArea) {
  // The work area is 1280 x 984.
  struct TCase {
    POINT At;
    UINT Flags;
    std::optional<RECT> Exclude;
    bool Right;  // the pop-up's right edge at the point's x (else its left)
    bool Above;  // its bottom at the exclusion's top (else its top at the point's y)
  } cases[] = {
      {{200, 200}, 0, std::nullopt, false, false},
      {{1275, 200}, 0, std::nullopt, true, false},
      {{300, 970}, TPM_VERTICAL, RECT{280, 950, 360, 970}, false, true},  // dropped from a button at the bottom
  };
  for (const TCase& c : cases) {
    RECT placed{};
    Then([&] {
      GetWindowRect(OpenMenuWindows().at(0), &placed);
      Keys("Esc");
    });
    TPMPARAMS params{sizeof(TPMPARAMS), c.Exclude.value_or(RECT{})};
    TrackPopupMenuEx(File.Menu, TPM_RETURNCMD | c.Flags, c.At.x, c.At.y, Owner, c.Exclude ? &params : nullptr);
    EXPECT_LE(placed.right, 1280);
    EXPECT_LE(placed.bottom, 984);
    if (c.Right) EXPECT_EQ(placed.right, c.At.x);
    else EXPECT_EQ(placed.left, c.At.x);
    if (c.Above) EXPECT_EQ(placed.bottom, c.Exclude->top);
    else EXPECT_EQ(placed.top, c.At.y);
  }
  // A menu taller than the work area goes on in further columns.
  HMENU tall = CreatePopupMenu();
  for (int i = 0; i < 120; ++i) AppendMenuW(tall, MF_STRING, static_cast<UINT_PTR>(100 + i), u"Item");
  RECT placed{};
  int columns = 0;
  Then([&] {
    GetWindowRect(OpenMenuWindows().at(0), &placed);
    std::set<LONG> lefts;
    for (const RECT& r : MeasurePopup(Owner, tall, 984).Items) lefts.insert(r.left);
    columns = static_cast<int>(lefts.size());
    Keys("Esc");
  });
  Popup(tall);
  EXPECT_GE(placed.top, 0);
  EXPECT_LE(placed.bottom, 984);
  EXPECT_GE(columns, 2);
  DestroyMenu(tall);
  // A sub-menu without room on the right opens on the left of its parent.
  RECT parent{}, child{};
  Then([&] { Keys("r"); });
  Then([&] {
    GetWindowRect(OpenMenuWindows().at(0), &parent);
    GetWindowRect(OpenMenuWindows().at(1), &child);
    Keys("Esc Esc");
  });
  Popup(File.Menu, TPM_RETURNCMD | TPM_RIGHTALIGN, POINT{1279, 100});
  EXPECT_EQ(child.right, parent.left + kPopupFrame);
}

// ---- the bar of a window ----

class MenuBarLoopTest : public MenuLoopTest {
 protected:
  void SetUp() override {
    MenuLoopTest::SetUp();
    Bar = CreateMenu();
    Edit = CreatePopupMenu();
    AppendMenuW(Edit, MF_STRING, 20, u"&Undo");
    AppendMenuW(Edit, MF_STRING, 21, u"&Paste");
    AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(File.Menu), u"&File");
    AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Edit), u"&Edit");
    AppendMenuW(Bar, MF_STRING, 30, u"&Go");
    SetMenu(Owner, Bar);
    File.Menu = CreatePopupMenu();  // the bar owns the real one now
    Pump();
  }
  // The middle of a bar item on the screen.
  POINT BarItem(int Index) {
    RECT w;
    GetWindowRect(Owner, &w);
    RECT r = MeasureBar(Owner, Bar, BarRect(Owner)).Items.at(static_cast<std::size_t>(Index));
    return POINT{w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
  }
  UINT Command() {
    Pump();
    UINT id = 0;
    for (const auto& e : gLog)
      if (e.Msg == WM_COMMAND) id = LOWORD(e.W);
    return id;
  }
  HMENU Bar = nullptr;
  HMENU Edit = nullptr;
};

TEST_F(MenuBarLoopTest, KeysRunTheBar) {
  HMENU file = GetSubMenu(Bar, 0);
  struct TCase {
    bool AltAlone;  // Alt pressed and released, else Alt+F
    const char* Keys;
    UINT Command;
  } cases[] = {
      {true, "D E", 1},          // Alt selects File; Down opens it
      {true, "R D E", 20},       // Right moves to Edit
      {true, "L E", 30},         // Left wraps round to Go, a command of the bar itself
      {false, "D R D E", 11},    // Alt+F opens File at Open; into Recent and down to B
      {false, "R E", 20},        // Right moves the open menu along
      {false, "Esc Esc", 0},     // back to the bar, then out
      {false, "e p", 0},         // no such key in File: nothing (Esc follows)
  };
  for (const TCase& c : cases) {
    ClearLog();
    if (c.AltAlone) Key(XKB_KEY_Alt_L);
    else {
      Backend().PostKey(Surface(), XKB_KEY_Alt_L, true);
      Backend().PostKey(Surface(), XKB_KEY_f, true, MOD_ALT_DOWN);
      Backend().PostKey(Surface(), XKB_KEY_f, false, MOD_ALT_DOWN);
      Backend().PostKey(Surface(), XKB_KEY_Alt_L, false);
    }
    Then([&] { Keys(c.Keys); });
    if (std::string(c.Keys) == "e p") Then([&] { Keys("Esc Esc"); });
    EXPECT_EQ(Command(), c.Command) << c.Keys;
    EXPECT_TRUE(gSteps.empty()) << c.Keys;
    EXPECT_FALSE(MenuLoopRunning());
    gSteps.clear();
  }
  (void)file;
}

TEST_F(MenuBarLoopTest, ThePointerRunsTheBar) {
  HMENU file = GetSubMenu(Bar, 0);
  // A click opens File; a click on Exit chooses it.
  Click(BarItem(0));
  Then([&] { Click(Item(0, file, 4)); });
  EXPECT_EQ(Command(), 3u);
  // Pressed on File, dragged to Open, released there.
  ClearLog();
  Mouse(BarItem(0));
  Mouse(BarItem(0), TPointerButton::Left, true);
  Then([&] {
    Mouse(Item(0, file, 0));
    Mouse(Item(0, file, 0), TPointerButton::Left, false);
  });
  EXPECT_EQ(Command(), 1u);
  // With File open, the pointer on Edit opens Edit; a click on the bar's
  // open item closes the menu.
  ClearLog();
  Click(BarItem(0));
  Then([&] { Mouse(BarItem(1)); });
  Then([&] {
    ASSERT_EQ(OpenMenuWindows().size(), 1u);
    Click(Item(0, Edit, 1));
  });
  EXPECT_EQ(Command(), 21u);
  ClearLog();
  Click(BarItem(1));
  Then([&] { Click(BarItem(1)); });
  EXPECT_EQ(Command(), 0u);
  EXPECT_FALSE(MenuLoopRunning());
}

namespace {
LRESULT MdiFrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  gLog.push_back(TLogEntry{"frame", m, w, l});
  if (m == WM_ENTERIDLE && w == MSGF_MENU && !gSteps.empty()) {
    auto step = std::move(gSteps.front());
    gSteps.pop_front();
    step();
    return 0;
  }
  return DefFrameProcW(h, GetWindow(h, GW_CHILD), m, w, l);
}
LRESULT MdiChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  gLog.push_back(TLogEntry{"child", m, w, l});
  if (m == WM_ENTERIDLE && w == MSGF_MENU && !gSteps.empty()) {
    auto step = std::move(gSteps.front());
    gSteps.pop_front();
    step();
    return 0;
  }
  return DefMDIChildProcW(h, m, w, l);
}
}  // namespace

TEST_F(MenuLoopTest, AMaximisedChildPutsItsButtonsIntoTheFramesBar) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MdiFrameProc;
  wc.lpszClassName = u"MenuFrame";
  RegisterClassExW(&wc);
  wc.lpfnWndProc = MdiChildProc;
  wc.lpszClassName = u"MenuDoc";
  RegisterClassExW(&wc);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(File.Menu), u"&File");
  File.Menu = CreatePopupMenu();
  HWND frame = CreateWindowExW(0, u"MenuFrame", u"Q", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, bar,
                               nullptr, nullptr);
  CLIENTCREATESTRUCT ccs{nullptr, 0xFF00};
  HWND client = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 640, 400, frame, nullptr,
                                nullptr, &ccs);
  MDICREATESTRUCTW mcs{u"MenuDoc", u"Doc", nullptr, 0, 0, 300, 200, 0, 0};
  HWND doc = reinterpret_cast<HWND>(SendMessageW(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  Pump();
  EXPECT_EQ(MeasureBar(frame, bar, BarRect(frame)).MaxChild, nullptr);
  SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(doc), 0);
  Pump();
  TMenuBarLayout layout = MeasureBar(frame, bar, BarRect(frame));
  ASSERT_EQ(layout.MaxChild, doc);
  // The system button first, the File item after it, the three buttons at the right end.
  EXPECT_LT(layout.SystemButton.right, layout.Items[0].left + 1);
  EXPECT_LT(layout.MinimizeButton.right, layout.RestoreButton.left + 1);
  EXPECT_LT(layout.RestoreButton.right, layout.CloseButton.left);
  EXPECT_GT(layout.CloseButton.right, 600);
  RECT w;
  GetWindowRect(frame, &w);
  auto at = [&](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  auto post = [&](POINT p, TPointerButton b, bool down) { Backend().PostMouse(SurfaceOf(frame), p.x, p.y, b, down); };
  // The restore button, pressed and released on it: the child is restored.
  ClearLog();
  post(at(layout.RestoreButton), TPointerButton::None, false);
  post(at(layout.RestoreButton), TPointerButton::Left, true);
  post(at(layout.RestoreButton), TPointerButton::Left, false);
  Pump();
  bool restored = false;
  for (const auto& e : gLog)
    if (e.Window == "child" && e.Msg == WM_SYSCOMMAND && (e.W & 0xFFF0) == SC_RESTORE) restored = true;
  EXPECT_TRUE(restored);
  EXPECT_FALSE(IsZoomed(doc));
  // Restored, the icon of its caption drops its window menu: Maximize.
  RECT cw;
  GetWindowRect(doc, &cw);
  const POINT icon{cw.left + 8 - w.left, cw.top + 8 - w.top};
  post(icon, TPointerButton::None, false);
  post(icon, TPointerButton::Left, true);
  post(icon, TPointerButton::Left, false);
  gSteps.push_back([&] {
    EXPECT_EQ(OpenMenuWindows().size(), 1u);
    Backend().PostKey(SurfaceOf(frame), XKB_KEY_x, true);
    Backend().PostKey(SurfaceOf(frame), XKB_KEY_x, false);
  });
  Pump();
  EXPECT_TRUE(IsZoomed(doc));
  EXPECT_TRUE(gSteps.empty());
  // Maximised again: released off the close button, nothing happens.
  SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(doc), 0);
  Pump();
  // From the bar's first item Left leads to the child's window menu, and
  // Right from there back to the bar.
  ClearLog();
  auto key = [&](std::uint32_t Sym) {
    Backend().PostKey(SurfaceOf(frame), Sym, true);
    Backend().PostKey(SurfaceOf(frame), Sym, false);
  };
  std::string path;
  key(XKB_KEY_Alt_L);
  gSteps.push_back([&] { key(XKB_KEY_Left); });
  gSteps.push_back([&] {
    for (const auto& e : gLog)
      if (e.Window == "child" && e.Msg == WM_INITMENUPOPUP && HIWORD(e.L) == 1) path += "system ";
    key(XKB_KEY_Right);
  });
  gSteps.push_back([&] {
    path += std::to_string(OpenMenuWindows().size()) + " open";
    key(XKB_KEY_Escape);
    key(XKB_KEY_Escape);
  });
  Pump();
  EXPECT_EQ(path, "system 1 open");
  EXPECT_TRUE(gSteps.empty());
  EXPECT_FALSE(MenuLoopRunning());
  ClearLog();
  post(at(layout.CloseButton), TPointerButton::None, false);
  post(at(layout.CloseButton), TPointerButton::Left, true);
  post(POINT{at(layout.CloseButton).x, 200}, TPointerButton::None, false);
  post(POINT{at(layout.CloseButton).x, 200}, TPointerButton::Left, false);
  Pump();
  EXPECT_TRUE(IsWindow(doc));
  // The system button drops the child's window menu; its command goes to the child.
  ClearLog();
  HMENU system = GetSystemMenu(doc, FALSE);
  post(at(layout.SystemButton), TPointerButton::None, false);
  post(at(layout.SystemButton), TPointerButton::Left, true);
  post(at(layout.SystemButton), TPointerButton::Left, false);
  gSteps.push_back([&] {
    std::vector<HWND> open = OpenMenuWindows();
    ASSERT_EQ(open.size(), 1u);
    RECT pw;
    GetWindowRect(open[0], &pw);
    TPopupLayout pl = MeasurePopup(doc, system);
    // Close is the sixth item (after a separator).
    RECT item = pl.Items[6];
    POINT p{pw.left + (item.left + item.right) / 2 - w.left, pw.top + (item.top + item.bottom) / 2 - w.top};
    post(p, TPointerButton::None, false);
    post(p, TPointerButton::Left, true);
    post(p, TPointerButton::Left, false);
  });
  Pump();
  EXPECT_FALSE(IsWindow(doc));
  bool closed = false, initSystem = false;
  for (const auto& e : gLog) {
    if (e.Window == "child" && e.Msg == WM_SYSCOMMAND && (e.W & 0xFFF0) == SC_CLOSE) closed = true;
    if (e.Window == "child" && e.Msg == WM_INITMENUPOPUP && HIWORD(e.L) == 1) initSystem = true;
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(initSystem);
}

// ---- the edit control's context menu ----

namespace {
WNDPROC gEditProc = nullptr;
HMENU gEditMenu = nullptr;
LRESULT ScriptedEdit(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITMENUPOPUP) gEditMenu = reinterpret_cast<HMENU>(w);
  if (m == WM_ENTERIDLE && w == MSGF_MENU && !gSteps.empty()) {
    auto step = std::move(gSteps.front());
    gSteps.pop_front();
    step();
    return 0;
  }
  return CallWindowProcW(gEditProc, h, m, w, l);
}
}  // namespace

TEST_F(MenuLoopTest, TheEditControlHasItsOwnContextMenu) {
  HWND edit = CreateWindowExW(0, u"EDIT", u"hello world", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24,
                              Owner, nullptr, nullptr, nullptr);
  gEditProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScriptedEdit)));
  SetFocus(edit);
  OpenClipboard(Owner);
  EmptyClipboard();
  CloseClipboard();
  RECT r;
  GetWindowRect(edit, &r);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Which items are enabled: Undo, Cut, Copy, Paste, Delete, Select All.
  auto enabled = [&] {
    std::string out;
    for (UINT id : {WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, UINT{EM_SETSEL}})
      out += (GetMenuState(gEditMenu, id, MF_BYCOMMAND) & MF_GRAYED) ? '-' : '+';
    return out;
  };
  auto text = [&] {
    WCHAR buffer[64]{};
    GetWindowTextW(edit, buffer, 64);
    return std::u16string(buffer);
  };
  std::string shown;
  // Right-clicked with "hello" selected and nothing to paste or undo: Cut.
  SendMessageW(edit, EM_SETSEL, 0, 5);
  Mouse(middle, TPointerButton::Right, true);
  Mouse(middle, TPointerButton::Right, false);
  Then([&] {
    shown = enabled();
    Keys("t");
  });
  Pump();
  EXPECT_EQ(shown, "-++-++");
  EXPECT_EQ(text(), u" world");
  // Now Undo and Paste are there; the context-menu key opens it too.
  Key(XKB_KEY_Menu);
  Then([&] {
    shown = enabled();
    Keys("p");
  });
  Pump();
  EXPECT_EQ(shown, "+--+-+");
  EXPECT_EQ(text(), u"hello world");
  // Select All, then Delete.
  Key(XKB_KEY_Menu);
  Then([&] { Keys("a"); });
  Pump();
  Key(XKB_KEY_Menu);
  Then([&] { Keys("d"); });
  Pump();
  EXPECT_EQ(text(), u"");
  // Read-only: only Copy (and Select All); hidden text: no Copy or Cut.
  SetWindowTextW(edit, u"secret");
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  SendMessageW(edit, EM_SETSEL, 0, 3);
  Key(XKB_KEY_Menu);
  Then([&] {
    shown = enabled();
    Keys("Esc");
  });
  Pump();
  EXPECT_EQ(shown, "--+--+");
  SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
  SetWindowLongW(edit, GWL_STYLE, GetWindowLongW(edit, GWL_STYLE) | ES_PASSWORD);
  SendMessageW(edit, EM_SETPASSWORDCHAR, u'*', 0);
  SendMessageW(edit, EM_SETSEL, 0, 3);
  Key(XKB_KEY_Menu);
  Then([&] {
    shown = enabled();
    Keys("Esc");
  });
  Pump();
  EXPECT_EQ(shown.substr(1, 2), "--");
  EXPECT_TRUE(gSteps.empty());
}

// ---- how menus look ----

namespace {
// A part of a top-level window's pixels as a new image.
cairo_surface_t* CropWindow(HWND Top, RECT Part) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Part.right - Part.left, Part.bottom - Part.top);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, GetWindowPixels(Top), -Part.left, -Part.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}
}  // namespace

TEST_F(MenuLoopTest, PopUpAndBarLookClassic) {
  // A bold default item with an accelerator, a checked item, a greyed one,
  // a separator, a sub-menu arrow; the last item selected.
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 9, u"&Inner");
  AppendMenuW(menu, MF_STRING, 1, u"&Open...\tCtrl+O");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 2, u"&Word Wrap");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 3, u"&Save\tCtrl+S");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&Recent Files");
  AppendMenuW(menu, MF_STRING, 4, u"E&xit");
  SetMenuDefaultItem(menu, 1, FALSE);
  cairo_surface_t* popup = nullptr;
  Then([&] { Keys("U"); });
  Then([&] {
    HWND w = OpenMenuWindows().at(0);
    RECT r;
    GetWindowRect(w, &r);
    popup = CropWindow(w, RECT{0, 0, r.right - r.left, r.bottom - r.top});
    Keys("Esc");
  });
  Popup(menu);
  ASSERT_TRUE(popup);
  golden::Expect(popup, "menu-popup.png");
  cairo_surface_destroy(popup);
  DestroyMenu(menu);

  // A bar with its first menu open.
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(File.Menu), u"&File");
  AppendMenuW(bar, MF_STRING, 40, u"&Edit");
  AppendMenuW(bar, MF_STRING | MF_GRAYED, 41, u"&Table");
  AppendMenuW(bar, MF_STRING, 42, u"&Help");
  File.Menu = CreatePopupMenu();
  SetMenu(Owner, bar);
  Pump();
  cairo_surface_t* shown = nullptr;
  RECT barRect = BarRect(Owner);
  Key(XKB_KEY_Alt_L);
  Then([&] { Keys("D"); });
  Then([&] {
    shown = CropWindow(Owner, RECT{0, 0, 240, barRect.bottom});
    Keys("Esc Esc");
  });
  Pump();
  ASSERT_TRUE(shown);
  golden::Expect(shown, "menu-bar.png");
  cairo_surface_destroy(shown);
}
