// Menus on a real X server: a window with a bar and an edit field, driven by
// xdotool from another thread while the menu loop runs in this one. The
// screen is saved while the menus are open (look at the pictures).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/controls/Controls.h"
#include "platform/menu/MenuLoop.h"
#include "platform/window/MenuBar.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/ProgramUnderX.h"

namespace {

std::vector<UINT> commands;
bool editMenuOpened = false;
WNDPROC editProc = nullptr;

LRESULT TopProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND && l == 0) commands.push_back(LOWORD(w));
  return DefWindowProcW(h, m, w, l);
}

LRESULT EditSpy(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITMENUPOPUP) editMenuOpened = true;
  return CallWindowProcW(editProc, h, m, w, l);
}

std::string RunCommand(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Runs the loop (and any menu loop it enters) while another thread plays
// the user's part, until Done holds and the user is through.
bool PlayUser(const std::function<void()>& User, const std::function<bool()>& Done) {
  auto user = std::async(std::launch::async, User);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool finished = false;
  while (std::chrono::steady_clock::now() < end) {
    PumpPendingMessages();
    finished = user.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    if (finished && Done()) return true;
    CurrentBackend().WaitForEvents(20);
  }
  if (!finished) user.wait();
  return Done();
}

std::string Shot(const char* Name) {
  return (std::filesystem::temp_directory_path() / Name).string();
}

// The user's part: Command (a click, keys) opens a menu of this process, and
// once it shows (one more window of ours on the screen) the screen is saved
// as Shot and Then goes on. (The screen is read by another program: this
// process's X connection belongs to the back end under test.)
std::function<void()> OpenMenuThen(const std::string& Command, const std::string& Shot, const std::string& Then) {
  return [=] {
    testsupport::CommandOpeningPopup(getpid(), Command);
    RunCommand("import -window root '" + Shot + "'; " + Then);
  };
}

}  // namespace

TEST(GtkMenus, BarAndContextMenuUnderX) {
  RegisterGtkBackend();
  if (std::string(CurrentBackend().Name()) != "gtk") SetBackend(MakeGtkBackend());
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TopProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = u"MenuGtkTop";
  RegisterClassExW(&wc);

  // File: &Open, &Recent > (&A, &B), E&xit; &Edit: &Undo.
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), recent = CreatePopupMenu(), edit = CreatePopupMenu();
  AppendMenuW(recent, MF_STRING, 10, u"&A");
  AppendMenuW(recent, MF_STRING, 11, u"&B");
  AppendMenuW(file, MF_STRING, 1, u"&Open...\tCtrl+O");
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, 3, u"E&xit");
  AppendMenuW(edit, MF_STRING | MF_CHECKED, 20, u"&Undo");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"&Edit");
  HWND top = CreateWindowExW(0, u"MenuGtkTop", u"Quillora menu test", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40,
                             360, 220, nullptr, bar, nullptr, nullptr);
  HWND field = CreateWindowExW(WS_EX_CLIENTEDGE, u"EDIT", u"right-click me", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                               20, 60, 200, 24, top, nullptr, nullptr, nullptr);
  editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSpy)));
  ShowWindow(top, SW_SHOW);
  SetFocus(field);
  ASSERT_TRUE(PlayUser([] { RunCommand("xdotool search --sync --name 'Quillora menu test' windowfocus --sync"); },
                       [&] { return GetActiveWindow() == top; }));

  // Alt+F opens File; Down to Recent, Right into it, Down to B; Enter.
  const std::string subShot = Shot("quillora-menu-submenu.png");
  commands.clear();
  EXPECT_TRUE(PlayUser(
      [&] {
        testsupport::CommandOpeningPopup(getpid(), "xdotool key --delay 150 alt+f");
        OpenMenuThen("xdotool key --delay 150 Down Right Down", subShot, "xdotool key Return")();
      },
      [&] { return !commands.empty(); }));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], 11u);
  std::printf("screenshot: %s\n", subShot.c_str());

  // A click on Edit opens it; a click on Undo chooses it.
  RECT window;
  GetWindowRect(top, &window);
  commands.clear();
  const int barY = window.top + GetSystemMetrics(SM_CYMENU) / 2;
  const std::string clickShot = Shot("quillora-menu-click.png");
  EXPECT_TRUE(PlayUser(OpenMenuThen("xdotool mousemove --sync " + std::to_string(window.left + 60) + " " +
                                        std::to_string(barY) + " click 1",
                                    clickShot,
                                    "xdotool mousemove --sync " + std::to_string(window.left + 70) + " " +
                                        std::to_string(barY + 20) + " click 1"),
                       [&] { return !commands.empty(); }));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], 20u);
  std::printf("screenshot: %s\n", clickShot.c_str());

  // A right click on the edit field opens its menu; "a" selects all.
  RECT f;
  GetWindowRect(field, &f);
  const std::string contextShot = Shot("quillora-menu-context.png");
  EXPECT_TRUE(PlayUser(OpenMenuThen("xdotool mousemove --sync " + std::to_string(f.left + 40) + " " +
                                        std::to_string(f.top + 12) + " click 3",
                                    contextShot, "xdotool key a"),
                       [&] {
                         DWORD s = 0, e = 0;
                         SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
                         return editMenuOpened && !MenuLoopRunning() && s == 0 && e == 14;
                       }));
  std::printf("screenshot: %s\n", contextShot.c_str());
  DestroyWindow(top);
  PumpPendingMessages();
}
