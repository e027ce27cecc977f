#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/window/Mdi.h"
#include "platform/window/MenuBar.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  HWND client = GetWindow(h, GW_CHILD);
  gLog.push_back(TLogEntry{"frame", m, w, l});
  return DefFrameProcW(h, client, m, w, l);
}

LRESULT ChildProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  gLog.push_back(TLogEntry{gNames.count(h) ? gNames[h] : "?", m, w, l});
  return DefMDIChildProcW(h, m, w, l);
}

class MdiTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = FrameProc;
      wc.lpszClassName = u"Frame";
      RegisterClassExW(&wc);
      wc.lpfnWndProc = ChildProc;
      wc.lpszClassName = u"Doc";
      wc.hbrBackground = SysColorBrushValue(COLOR_WINDOW);
      RegisterClassExW(&wc);
      registered = true;
    }
    Frame = CreateWindowExW(0, u"Frame", u"Quillora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                            nullptr, nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{nullptr, 0xFF00};
    Client = CreateWindowExW(WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr,
                             WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 640, 480, Frame,
                             nullptr, nullptr, &ccs);
    ASSERT_TRUE(Client);
  }

  HWND NewDoc(const char16_t* title, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int w = 300, int h = 200) {
    MDICREATESTRUCTW mcs{u"Doc", title, nullptr, x, y, w, h, 0, 0};
    HWND doc = reinterpret_cast<HWND>(SendMessageW(Client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    gNames[doc] = std::string(title, title + std::char_traits<char16_t>::length(title));
    return doc;
  }
  HWND Active() { return reinterpret_cast<HWND>(SendMessageW(Client, WM_MDIGETACTIVE, 0, 0)); }

  HWND Frame = nullptr;
  HWND Client = nullptr;
};

}  // namespace

TEST_F(MdiTest, ActivationFollowsCreationClicksAndKeys) {
  HWND d1 = NewDoc(u"Doc1", 0, 0);
  HWND d2 = NewDoc(u"Doc2", 320, 0);
  ASSERT_TRUE(d1 && d2);
  EXPECT_EQ(Active(), d2);
  EXPECT_EQ(GetFocus(), d2);
  EXPECT_EQ(GetWindow(Client, GW_CHILD), d2);  // the active child is on top
  EXPECT_EQ(GetDlgCtrlID(d1), 0xFF00);
  EXPECT_EQ(GetDlgCtrlID(d2), 0xFF01);
  // Deactivation first, then activation, each with both windows.
  ClearLog();
  SendMessageW(Client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(d1), 0);
  std::vector<std::string> acts;
  for (const auto& e : gLog)
    if (e.Msg == WM_MDIACTIVATE) {
      EXPECT_EQ(reinterpret_cast<HWND>(e.W), d2);
      EXPECT_EQ(reinterpret_cast<HWND>(e.L), d1);
      acts.push_back(e.Window);
    }
  EXPECT_EQ(acts, (std::vector<std::string>{"Doc2", "Doc1"}));
  EXPECT_EQ(GetFocus(), d1);
  // A click in the inactive child's client area activates it.
  POINT p{20, 20};
  ClientToScreen(d2, &p);
  RECT fr;
  GetWindowRect(Frame, &fr);
  Backend().PostMouse(SurfaceOf(Frame), p.x - fr.left, p.y - fr.top, TPointerButton::Left, true);
  Pump();
  EXPECT_EQ(Active(), d2);
  // Ctrl+F6 goes to the next child, through TranslateMDISysAccel.
  TSurfaceId s = SurfaceOf(Frame);
  Backend().PostKey(s, XKB_KEY_Control_L, true);
  Backend().PostKey(s, XKB_KEY_F6, true, MOD_CONTROL_DOWN);
  MSG m;
  int translated = 0;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (TranslateMDISysAccel(Client, &m)) {
      ++translated;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  Backend().PostKey(s, XKB_KEY_F6, false, MOD_CONTROL_DOWN);
  Backend().PostKey(s, XKB_KEY_Control_L, false);
  Pump();
  EXPECT_EQ(translated, 1);
  EXPECT_EQ(Active(), d1);
  // Destroying the active child activates the next one.
  SendMessageW(Client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(d1), 0);
  EXPECT_FALSE(IsWindow(d1));
  EXPECT_EQ(Active(), d2);
  EXPECT_EQ(GetDlgCtrlID(d2), 0xFF00);
}

TEST_F(MdiTest, MaximiseFillsTheClientAndMergesIntoTheFrame) {
  HWND d1 = NewDoc(u"Doc1", 10, 10);
  SendMessageW(Client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(d1), 0);
  EXPECT_TRUE(IsZoomed(d1));
  RECT client, child;
  GetClientRect(Client, &client);
  GetClientRect(d1, &child);
  EXPECT_EQ(child, client);  // its frame lies outside the client window
  BOOL maximized = FALSE;
  SendMessageW(Client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
  EXPECT_TRUE(maximized);
  EXPECT_EQ(MdiMaximizedChild(Frame), d1);
  EXPECT_EQ(MdiFrameTitle(Frame), u"Quillora - [Doc1]");
  EXPECT_EQ(Backend().Surface(SurfaceOf(Frame))->Title, u"Quillora - [Doc1]");
  // A new child comes up maximised; the old one is restored behind it.
  HWND d2 = NewDoc(u"Doc2", 20, 20);
  EXPECT_TRUE(IsZoomed(d2));
  EXPECT_FALSE(IsZoomed(d1));
  EXPECT_EQ(MdiFrameTitle(Frame), u"Quillora - [Doc2]");
  // The frame's resizing keeps the maximised child filling the client.
  SetWindowPos(Client, nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOMOVE);
  GetClientRect(Client, &client);
  GetClientRect(d2, &child);
  EXPECT_EQ(child, client);
  SendMessageW(Client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(d2), 0);
  EXPECT_FALSE(IsZoomed(d2));
  EXPECT_EQ(MdiMaximizedChild(Frame), nullptr);
  EXPECT_EQ(MdiFrameTitle(Frame), u"Quillora");
  RECT r;
  GetWindowRect(d2, &r);
  EXPECT_EQ(r.right - r.left, 300);
}

TEST_F(MdiTest, CascadeAndTile) {
  HWND d1 = NewDoc(u"Doc1", 100, 100);
  HWND d2 = NewDoc(u"Doc2", 50, 50);
  HWND d3 = NewDoc(u"Doc3", 0, 0);
  ASSERT_EQ(Active(), d3);
  EXPECT_TRUE(SendMessageW(Client, WM_MDICASCADE, 0, 0));
  RECT client;
  GetClientRect(Client, &client);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  auto pos = [&](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    POINT p{r.left, r.top};
    ScreenToClient(Client, &p);
    return p;
  };
  // The bottom window first; the active one ends furthest down and in front.
  EXPECT_EQ(pos(d1), (POINT{0, 0}));
  EXPECT_EQ(pos(d2), (POINT{step, step}));
  EXPECT_EQ(pos(d3), (POINT{2 * step, 2 * step}));
  EXPECT_EQ(GetWindow(Client, GW_CHILD), d3);
  RECT r;
  GetWindowRect(d3, &r);
  EXPECT_EQ(r.right - r.left, client.right - 2 * step);
  // Tiling: side by side, or one above the other.
  SendMessageW(Client, WM_MDITILE, MDITILE_VERTICAL, 0);
  GetWindowRect(d3, &r);
  EXPECT_EQ(r.right - r.left, client.right / 3);
  EXPECT_EQ(r.bottom - r.top, client.bottom);
  SendMessageW(Client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
  GetWindowRect(d3, &r);
  EXPECT_EQ(r.right - r.left, client.right);
  EXPECT_EQ(r.bottom - r.top, client.bottom / 3);
  // Children draw their own frames: the active caption in the active colour.
  Pump();
  POINT cap{r.left + 10, r.top + GetSystemMetrics(SM_CYFRAME) + 3};
  RECT fr;
  GetWindowRect(Frame, &fr);
  COLORREF c = GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_EQ(Pixel(Frame, cap.x - fr.left, cap.y - fr.top),
            ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

namespace {
// What the menu code was told of window menus.
std::map<HMENU, std::vector<TWindowListItem>> windowLists;
void RecordWindowList(HMENU Menu, UINT, const std::vector<TWindowListItem>& Items) { windowLists[Menu] = Items; }

std::vector<std::string> Texts(const std::vector<TWindowListItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) {
    std::string t(i.Text.begin(), i.Text.end());
    out.push_back((i.Checked ? "*" : "") + t);
  }
  return out;
}
}  // namespace

TEST_F(MdiTest, WindowMenuListsTheDocuments) {
  TMenuBarHooks saved = MenuBarHooks();
  TMenuBarHooks hooks = saved;
  hooks.SetWindowList = RecordWindowList;
  SetMenuBarHooks(hooks);
  windowLists.clear();
  auto frameMenu = reinterpret_cast<HMENU>(0x5001), windowMenu = reinterpret_cast<HMENU>(0x5002);
  auto otherMenu = reinterpret_cast<HMENU>(0x5003);

  // WM_MDISETMENU puts the frame's menu in place and names the window menu.
  EXPECT_EQ(SendMessageW(Client, WM_MDISETMENU, reinterpret_cast<WPARAM>(frameMenu), reinterpret_cast<LPARAM>(windowMenu)),
            0);
  EXPECT_EQ(GetMenu(Frame), frameMenu);
  EXPECT_TRUE(windowLists[windowMenu].empty());
  HWND a = NewDoc(u"Letter.rtf");
  HWND b = NewDoc(u"Notes.txt");
  EXPECT_EQ(Texts(windowLists[windowMenu]), (std::vector<std::string>{"&1 Letter.rtf", "*&2 Notes.txt"}));
  EXPECT_EQ(windowLists[windowMenu][0].Id, 0xFF00u);
  EXPECT_EQ(windowLists[windowMenu][1].Id, 0xFF01u);

  // Activation, titles and closing keep it current.
  SendMessageW(Client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  SetWindowTextW(b, u"Notes (2).txt");
  EXPECT_EQ(Texts(windowLists[windowMenu]), (std::vector<std::string>{"*&1 Letter.rtf", "&2 Notes (2).txt"}));
  SendMessageW(Client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(Texts(windowLists[windowMenu]), (std::vector<std::string>{"*&1 Notes (2).txt"}));
  EXPECT_EQ(windowLists[windowMenu][0].Id, 0xFF00u);  // ids stay consecutive

  // A choice from the list activates that document.
  HWND c = NewDoc(u"Third");
  EXPECT_EQ(Active(), c);
  SendMessageW(Frame, WM_COMMAND, 0xFF00, 0);
  EXPECT_EQ(Active(), b);

  // Nine by number, then "More Windows..."; the active document always has
  // a place among the nine.
  std::vector<HWND> more;
  for (int i = 0; i < 9; ++i) more.push_back(NewDoc(u"More"));
  auto list = windowLists[windowMenu];
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[9].Text, u"&More Windows...");
  EXPECT_EQ(list[9].Id, 0xFF09u);
  EXPECT_TRUE(list[8].Checked);  // the newest, active one took the ninth place
  EXPECT_EQ(GetDlgCtrlID(more.back()), 0xFF08);

  // Another window menu: the old one loses its list; a null menu leaves
  // the menus as they are.
  EXPECT_EQ(SendMessageW(Client, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(otherMenu)),
            reinterpret_cast<LRESULT>(frameMenu));
  EXPECT_TRUE(windowLists[windowMenu].empty());
  EXPECT_EQ(windowLists[otherMenu].size(), 10u);
  EXPECT_EQ(GetMenu(Frame), frameMenu);
  SetMenuBarHooks(saved);
}

// "More Windows..." lists every document in a dialog; the one confirmed is
// restored and activated, Cancel changes nothing.
TEST_F(MdiTest, MoreWindowsChoosesAnyDocumentFromAList) {
  std::vector<HWND> docs;
  for (int i = 0; i < 11; ++i) docs.push_back(NewDoc(i == 0 ? u"First" : i == 10 ? u"Last" : u"Doc"));
  ShowWindow(docs[0], SW_MINIMIZE);
  SendMessageW(Client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(docs[5]), 0);
  Backend().ListAnswer = std::nullopt;
  SendMessageW(Frame, WM_COMMAND, 0xFF09, 0);
  EXPECT_EQ(Backend().ListTitle, u"Select Window");
  ASSERT_EQ(Backend().ListItems.size(), 11u);
  EXPECT_EQ(Backend().ListItems[Backend().ListSelected], GetWindowTextString(docs[5]));
  EXPECT_EQ(Active(), docs[5]);
  EXPECT_TRUE(IsWindowEnabled(Frame));

  // The list is in window-list order: find the minimised first document.
  const auto& items = Backend().ListItems;
  const int first = static_cast<int>(std::find(items.begin(), items.end(), u"First") - items.begin());
  ASSERT_LT(first, 11);
  Backend().ListAnswer = first;
  SendMessageW(Frame, WM_COMMAND, 0xFF09, 0);
  EXPECT_EQ(Active(), docs[0]);
  EXPECT_FALSE(IsIconic(docs[0]));

  Backend().ListAnswer = 99;  // out of range: ignored
  SendMessageW(Frame, WM_COMMAND, 0xFF09, 0);
  EXPECT_EQ(Active(), docs[0]);
}
