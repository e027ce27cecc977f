/*
 * Swaps the menu hooks for recorders, then paints, clicks and presses Alt in a window with a menu
 * to check that the bar's height is reserved and the hooks run in order. The hooks log to
 * file-level variables, read once Pump has delivered the posted input.
 */
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/window/MenuBar.h"
#include "tests/platform/window/WindowFixture.h"

namespace {
std::vector<std::string> menuCalls;
RECT paintedBar;
}  // namespace

TEST_F(WindowTest, MenuBarIsLaidOutAndRunByTheMenuCode) {
  menuCalls.clear();
  SetMenuBarHooks(TMenuBarHooks{
      [](HWND, HMENU, HDC, const RECT& bar) {
        paintedBar = bar;
        menuCalls.push_back("paint");
      },
      [](HWND, HMENU, POINT pt, WPARAM key) {
        // A negative x marks a keyboard start; key is then 0 for Alt alone, or the character, so
        // Alt+F logs "key f".
        menuCalls.push_back(pt.x >= 0 ? "click" : key ? "key " + std::string(1, static_cast<char>(key)) : "key");
      }});
  auto menu = reinterpret_cast<HMENU>(std::uintptr_t{0x1234});
  HWND top = CreateWindowExW(0, u"Rec", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, menu, nullptr, nullptr);
  ASSERT_TRUE(top);
  EXPECT_EQ(GetMenu(top), menu);
  RECT rc;
  GetClientRect(top, &rc);
  EXPECT_EQ(rc.bottom, 200 - GetSystemMetrics(SM_CYMENU));
  Pump();
  EXPECT_EQ(paintedBar, (RECT{0, 0, 300, GetSystemMetrics(SM_CYMENU)}));
  // A click on the bar and Alt alone run the menu.
  Backend().PostMouse(SurfaceOf(top), 10, 5, TPointerButton::Left, true);
  Backend().PostMouse(SurfaceOf(top), 10, 5, TPointerButton::Left, false);
  Pump();
  Backend().PostKey(SurfaceOf(top), XKB_KEY_Alt_L, true);
  Backend().PostKey(SurfaceOf(top), XKB_KEY_Alt_L, false);
  Backend().PostKey(SurfaceOf(top), XKB_KEY_Alt_L, true);
  Backend().PostKey(SurfaceOf(top), XKB_KEY_f, true, MOD_ALT_DOWN);
  Backend().PostKey(SurfaceOf(top), XKB_KEY_f, false, MOD_ALT_DOWN);
  // This release follows Alt+F, so it must not log another "key".
  Backend().PostKey(SurfaceOf(top), XKB_KEY_Alt_L, false);
  Pump();
  // Skips the "paint" logged by the first Pump; a later repaint would fail the comparison.
  EXPECT_EQ(std::vector<std::string>(menuCalls.begin() + 1, menuCalls.end()),
            (std::vector<std::string>{"click", "key", "key f"}));
  SetMenu(top, nullptr);
  GetClientRect(top, &rc);
  EXPECT_EQ(rc.bottom, 200);
  SetMenuBarHooks(TMenuBarHooks{});
}
