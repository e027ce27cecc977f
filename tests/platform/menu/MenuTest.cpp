/*
 * Checks the menu functions by building small menus, changing them and reading the result back
 * through the query calls. Most tests need no window: they create menus, act on them by command or
 * by position, and end with DestroyMenu on the root, which takes the attached sub-menus along. The
 * system menu test uses the window fixture instead, since that menu belongs to a window. The
 * window list test goes through a hook rather than a menu function and compares the whole menu as
 * a list of texts.
 */
#include "platform/menu/Menu.h"

#include <gtest/gtest.h>

#include "platform/menu/MenuHooks.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

std::u16string TextOf(HMENU Menu, UINT Item, BOOL ByPosition) {
  char16_t buffer[64];
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  info.dwTypeData = buffer;
  // Goes in as the buffer size and comes back as the number of characters copied, which is why the
  // string below is built from it.
  info.cch = 64;
  if (!GetMenuItemInfoW(Menu, Item, ByPosition, &info)) return u"<none>";
  return std::u16string(buffer, info.cch);
}

// Fills every field in one go, so a single insert sets type, state, id, sub-menu, data and text.
// The text pointer is borrowed and has to stay valid until the insert call.
MENUITEMINFOW OwnerDrawn(UINT Type, UINT State, UINT Id, const char16_t* Text, HMENU Sub = nullptr,
                         ULONG_PTR Data = 0) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  // MIIM_STRING is asked for beside MIIM_FTYPE, so an owner-drawn item carries a text as well and
  // TextOf can read it back.
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_DATA;
  info.fType = MFT_OWNERDRAW | Type;
  info.fState = State;
  info.wID = Id;
  info.hSubMenu = Sub;
  info.dwItemData = Data;
  info.dwTypeData = const_cast<char16_t*>(Text);
  return info;
}

}  // namespace

TEST(MenuTest, ItemInfoRoundTripsEveryField) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  struct Case {
    UINT Type, State, Id;
    const char16_t* Text;
  } cases[] = {
      {0, MFS_CHECKED | MFS_DEFAULT, 100, u"&Open\tCtrl+O"},
      {MFT_SEPARATOR, 0, 0, u"-"},
      {MFT_MENUBREAK, MFS_GRAYED, 101, u"&Print"},
      {MFT_MENUBARBREAK, 0, 102, u"E&xit"},
  };
  for (const Case& c : cases) {
    // The data is the id times seven (700, 0, 707, 714), so a mix-up of id and data would show in
    // all rows but the separator, where both are 0.
    MENUITEMINFOW info = OwnerDrawn(c.Type, c.State, c.Id, c.Text, nullptr, c.Id * 7);
    // Position 0xFFFF lies past the end, so the item is appended. The rows therefore keep their
    // order, and the index in cases is also the position in the menu.
    ASSERT_TRUE(InsertMenuItemW(file, 0xFFFF, TRUE, &info));
  }
  MENUITEMINFOW top = OwnerDrawn(0, 0, 1, u"&File", file);
  ASSERT_TRUE(InsertMenuItemW(bar, 0, TRUE, &top));
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);  // a sub-menu item has no command
  for (UINT i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    MENUITEMINFOW out{};
    out.cbSize = sizeof(out);
    // The text is left out here and read by TextOf, which supplies the buffer it needs.
    out.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoW(file, i, TRUE, &out));
    EXPECT_EQ(out.fType, MFT_OWNERDRAW | cases[i].Type);
    EXPECT_EQ(out.fState, cases[i].State);
    EXPECT_EQ(out.wID, cases[i].Id);
    EXPECT_EQ(out.hSubMenu, nullptr);
    EXPECT_EQ(out.dwItemData, cases[i].Id * 7);
    EXPECT_EQ(TextOf(file, i, TRUE), cases[i].Text);
  }
  // By command, lookups reach into sub-menus from the bar.
  EXPECT_EQ(TextOf(bar, 102, FALSE), u"E&xit");
  // Command 101 sits in the File menu, so this lookup goes through the bar's sub-menu. The answer
  // joins type and state flags in one value.
  EXPECT_EQ(GetMenuState(bar, 101, MF_BYCOMMAND), MF_OWNERDRAW | MF_MENUBREAK | MFS_GRAYED);
  // Four items give 0x400, and with MF_POPUP (0x10) the answer is 0x410. The bar item is
  // owner-drawn too, but that flag (0x100) lies above the low byte, where the count goes, and so
  // does not appear.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (4u << 8));  // low byte of flags, count above
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(file));  // sub-menus go with their menu
  // A dead handle answers -1, which keeps it apart from a live menu with no items, which answers
  // 0.
  EXPECT_EQ(GetMenuItemCount(file), -1);
}

TEST(MenuTest, TextIsCutToTheBufferAndLengthAskedWithout) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 7, u"Select &All");
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 7, FALSE, &info));
  // With no buffer given, the call succeeds and reports the full length, 11, counting the "&" but
  // not the terminator.
  EXPECT_EQ(info.cch, 11u);
  char16_t small[5];
  info.dwTypeData = small;
  // Five places hold four characters and the terminator, so the text is cut to "Sele" and the call
  // still succeeds.
  info.cch = 5;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 7, FALSE, &info));
  EXPECT_EQ(info.cch, 4u);
  EXPECT_EQ(std::u16string(small), u"Sele");
  EXPECT_EQ(GetMenuStringW(menu, 7, nullptr, 0, MF_BYCOMMAND), 11);
  DestroyMenu(menu);
}

TEST(MenuTest, CheckAndEnableAnswerTheFormerState) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 10, u"&Bold");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 11, u"&Italic");
  EXPECT_EQ(CheckMenuItem(menu, 10, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  // Position 0 is command 10, checked on the line before, so the former state is now MF_CHECKED.
  EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
  // Neither flag word names a position, and by command is the default (zero). Command 12 doesn't
  // exist, which gives -1 as an unsigned value.
  EXPECT_EQ(CheckMenuItem(menu, 12, MF_CHECKED), 0xFFFFFFFFu);
  // The result is a signed BOOL while the flags are unsigned, hence the casts in the comparisons.
  EXPECT_EQ(EnableMenuItem(menu, 11, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  // Position 1 is command 11. It was enabled just before and is greyed again here, which the state
  // query below confirms.
  EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  EXPECT_EQ(EnableMenuItem(menu, 12, MF_GRAYED), -1);
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND), MF_GRAYED);
  DestroyMenu(menu);
}

TEST(MenuTest, DeleteDestroysTheSubMenuRemoveKeepsIt) {
  HMENU menu = CreatePopupMenu();
  HMENU a = CreatePopupMenu();
  HMENU b = CreatePopupMenu();
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"&A");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"&B");
  AppendMenuW(menu, MF_STRING, 5, u"&C");
  EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(a));
  // Deleting the first item moved "&B" up to position 0, so the same index now names the item that
  // holds b.
  EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(b));
  EXPECT_TRUE(DeleteMenu(menu, 5, MF_BYCOMMAND));
  EXPECT_FALSE(DeleteMenu(menu, 5, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  DestroyMenu(menu);
  // Once removed, b no longer belongs to menu. It outlives it and has to be destroyed on its own.
  EXPECT_TRUE(IsMenu(b));
  DestroyMenu(b);
}

TEST(MenuTest, AMenuCannotBecomeItsOwnSubMenu) {
  HMENU outer = CreatePopupMenu();
  HMENU inner = CreatePopupMenu();
  AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"&Inner");
  // Inner already hangs below outer, so this would close a ring, and walks through sub-menus such
  // as destroying would have no end. The next line tries the shortest ring, a menu inside itself.
  EXPECT_FALSE(AppendMenuW(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), u"&Loop"));
  EXPECT_FALSE(AppendMenuW(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"&Self"));
  EXPECT_EQ(GetMenuItemCount(inner), 0);
  DestroyMenu(outer);
}

TEST(MenuTest, OneDefaultItemAmongSiblings) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, u"&One");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"&Two");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
  AppendMenuW(sub, MF_STRING, 30, u"&Thirty");
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 0xFFFFFFFFu);
  EXPECT_TRUE(SetMenuDefaultItem(menu, 1, FALSE));
  // TRUE means by position: position 1 is the greyed command 2, not command 1.
  EXPECT_TRUE(SetMenuDefaultItem(menu, 1, TRUE));  // moves: the first loses it
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND), 0u);
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 0xFFFFFFFFu);  // disabled
  // The answer is a position here, since the second argument is TRUE. The item it names is command
  // 2.
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, GMDI_USEDISABLED), 1u);
  EXPECT_FALSE(SetMenuDefaultItem(menu, 30, FALSE));  // not an item of this menu
  SetMenuDefaultItem(menu, 2, TRUE);
  SetMenuDefaultItem(sub, 30, FALSE);
  // The default of menu is now "&More", which opens sub. With GMDI_GOINTOPOPUPS the search goes on
  // in there and ends at command 30.
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_GOINTOPOPUPS), 30u);
  // 0xFFFFFFFF as the item clears the default instead of setting one.
  EXPECT_TRUE(SetMenuDefaultItem(menu, 0xFFFFFFFF, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, GMDI_USEDISABLED), 0xFFFFFFFFu);
  DestroyMenu(menu);
}

TEST(MenuTest, BackgroundBrushReachesSubMenusOnRequest) {
  HMENU bar = CreateMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&Edit");
  // A made-up handle is enough, because the test only compares the value and draws nothing with
  // it.
  auto brush = reinterpret_cast<HBRUSH>(std::uintptr_t{0x4242});
  MENUINFO info{sizeof(MENUINFO), MIM_BACKGROUND | MIM_APPLYTOSUBMENUS, 0, 0, brush, 0, 0};
  ASSERT_TRUE(SetMenuInfo(bar, &info));
  MENUINFO out{sizeof(MENUINFO), MIM_BACKGROUND, 0, 0, nullptr, 0, 0};
  ASSERT_TRUE(GetMenuInfo(sub, &out));
  EXPECT_EQ(out.hbrBack, brush);
  DestroyMenu(bar);
}

TEST(MenuTest, RadioChecksOneOfARange) {
  HMENU menu = CreatePopupMenu();
  // Item 20 starts checked, so the radio call has a mark to take away as well as one to set.
  for (UINT id = 20; id < 24; ++id) AppendMenuW(menu, MF_STRING | (id == 20 ? MF_CHECKED : 0), id, u"x");
  ASSERT_TRUE(CheckMenuRadioItem(menu, 20, 22, 21, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(menu, 21, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_FALSE(CheckMenuRadioItem(menu, 20, 22, 23, MF_BYCOMMAND));  // outside the range
  DestroyMenu(menu);
}

TEST_F(WindowTest, SystemMenuFollowsTheWindowStyles) {
  // Without the maximize box SC_MAXIMIZE should come out greyed. The second window has no
  // WS_SYSMENU style and so gets no system menu.
  HWND top = CreateWindowExW(0, u"Rec", u"", WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  HWND bare = CreateWindowExW(0, u"Rec", u"", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(top && bare);
  EXPECT_EQ(GetSystemMenu(bare, FALSE), nullptr);
  HMENU sys = GetSystemMenu(top, FALSE);
  ASSERT_TRUE(sys);
  EXPECT_EQ(GetSystemMenu(top, FALSE), sys);  // the same menu each time
  struct {
    WPARAM Command;
    UINT State;
  } expected[] = {{SC_RESTORE, MF_GRAYED}, {SC_MOVE, 0},         {SC_SIZE, 0},
                  {SC_MINIMIZE, 0},        {SC_MAXIMIZE, MF_GRAYED}, {SC_CLOSE, MF_DEFAULT}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.Command);
    EXPECT_EQ(GetMenuState(sys, static_cast<UINT>(e.Command), MF_BYCOMMAND), e.State);
  }
  // The program trims it; reverting brings the standard items back.
  DeleteMenu(sys, SC_SIZE, MF_BYCOMMAND);
  EXPECT_EQ(GetMenuItemCount(sys), 6);
  // Reverting answers null and destroys the trimmed menu, so sys is dead from here on and a new
  // call has to fetch the fresh one.
  EXPECT_EQ(GetSystemMenu(top, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(top, FALSE)), 7);
  HMENU again = GetSystemMenu(top, FALSE);
  DestroyWindow(top);
  GetSystemMenu(bare, FALSE);  // a later request lets the closed window's menu go
  EXPECT_FALSE(IsMenu(again));
  DestroyWindow(bare);
}

TEST(MenuTest, WindowListReplacesTheFormerListAndItsSeparator) {
  HMENU window = CreatePopupMenu();
  AppendMenuW(window, MF_STRING, 40, u"&Cascade");
  AppendMenuW(window, MF_STRING, 41, u"&Tile");
  // Reads the menu afresh on each call: "-" stands for a separator, and a leading "*" marks a
  // checked item.
  auto texts = [&] {
    std::vector<std::u16string> out;
    for (int i = 0; i < GetMenuItemCount(window); ++i) {
      UINT state = GetMenuState(window, static_cast<UINT>(i), MF_BYPOSITION);
      out.push_back(state & MF_SEPARATOR ? u"-" : (state & MF_CHECKED ? u"*" : u"") + TextOf(window, i, TRUE));
    }
    return out;
  };
  ASSERT_TRUE(MenuBarHooks().SetWindowList);  // in place once a menu exists
  MenuBarHooks().SetWindowList(window, 0xFF00, {{0xFF00, u"&1 Letter.rtf", false}, {0xFF01, u"&2 Notes.txt", true}});
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"&Cascade", u"&Tile", u"-", u"&1 Letter.rtf", u"*&2 Notes.txt"}));
  // A shorter list shows that the former entries go first: 0xFF01 disappears and there is still
  // just one separator.
  MenuBarHooks().SetWindowList(window, 0xFF00, {{0xFF00, u"&1 Notes.txt", true}});
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"&Cascade", u"&Tile", u"-", u"*&1 Notes.txt"}));
  // An empty list takes its separator away too, leaving the program's own two items.
  MenuBarHooks().SetWindowList(window, 0xFF00, {});
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"&Cascade", u"&Tile"}));
  DestroyMenu(window);
}
