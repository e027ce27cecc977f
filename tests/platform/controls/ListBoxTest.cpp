// The list box class: sorting, the selection modes by mouse and keys,
// type-ahead, owner-drawn items, columns, the wheel, the notifications and
// the integral height.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/ListBoxes.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

constexpr int RowHeight = 10;

class ListBoxTest : public WindowTest {
 protected:
  HWND Top = nullptr;
  HWND List = nullptr;

  // A list box of the given styles at (10, 10), 100 x 60 (six rows), in a
  // recording top-level window.
  HWND MakeList(DWORD Styles, std::initializer_list<const char16_t*> Items = {}) {
    Top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
    List = CreateWindowExW(0, u"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | Styles, 10, 10, 100, 60, Top,
                           reinterpret_cast<HMENU>(7), nullptr, nullptr);
    EXPECT_NE(List, nullptr);
    if (!(Styles & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)))
      SendMessageW(List, LB_SETITEMHEIGHT, 0, RowHeight);
    for (const char16_t* s : Items) SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Pump();
    ClearLog();
    return List;
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> out;
    auto n = SendMessageW(List, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      std::u16string s(static_cast<std::size_t>(SendMessageW(List, LB_GETTEXTLEN, i, 0)), u'\0');
      SendMessageW(List, LB_GETTEXT, i, reinterpret_cast<LPARAM>(s.data()));
      out.push_back(s);
    }
    return out;
  }
  std::vector<int> Selected() {
    std::vector<int> out;
    auto n = SendMessageW(List, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i)
      if (SendMessageW(List, LB_GETSEL, i, 0) > 0) out.push_back(i);
    return out;
  }
  // The notification codes the top window received from the list.
  std::vector<int> Notifications() {
    std::vector<int> out;
    for (const TLogEntry& e : gLog)
      if (e.Window == "top" && e.Msg == WM_COMMAND && reinterpret_cast<HWND>(e.L) == List) out.push_back(HIWORD(e.W));
    return out;
  }
  void Click(int Row, std::uint32_t Modifiers = 0) {
    int y = 10 + Row * RowHeight + RowHeight / 2;
    Backend().PostMouse(SurfaceOf(Top), 20, y, TPointerButton::Left, true, Modifiers);
    Backend().PostMouse(SurfaceOf(Top), 20, y, TPointerButton::Left, false, Modifiers);
    Pump();
  }
  // A key typed with Shift or Ctrl held.
  void Key(std::uint32_t Keysym, std::uint32_t Modifiers = 0) {
    if (GetFocus() != List) SetFocus(List);
    const TSurfaceId s = SurfaceOf(Top);
    if (Modifiers & MOD_SHIFT_DOWN) Backend().PostKey(s, XKB_KEY_Shift_L, true);
    if (Modifiers & MOD_CONTROL_DOWN) Backend().PostKey(s, XKB_KEY_Control_L, true, Modifiers & MOD_SHIFT_DOWN);
    Backend().PostKey(s, Keysym, true, Modifiers);
    Backend().PostKey(s, Keysym, false, Modifiers);
    if (Modifiers & MOD_CONTROL_DOWN) Backend().PostKey(s, XKB_KEY_Control_L, false, Modifiers);
    if (Modifiers & MOD_SHIFT_DOWN) Backend().PostKey(s, XKB_KEY_Shift_L, false, Modifiers & MOD_SHIFT_DOWN);
    Pump();
  }
};

}  // namespace

TEST_F(ListBoxTest, SortsWithoutRegardToCaseUnderTheUsersCollation) {
  MakeList(LBS_SORT, {u"beta", u"Zebra", u"alpha", u"\u00e9mile", u"Alpha", u"gamma"});
  // Equal texts keep the order they came in; an accented letter sorts with its base letter.
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"alpha", u"Alpha", u"beta", u"\u00e9mile", u"gamma", u"Zebra"}));
  // Inserting by index does not sort; deleting answers the count left.
  EXPECT_EQ(SendMessageW(List, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"zz")), 1);
  EXPECT_EQ(SendMessageW(List, LB_DELETESTRING, 0, 0), 6);
  EXPECT_EQ(SendMessageW(List, LB_DELETESTRING, 9, 0), LB_ERR);
  EXPECT_EQ(Texts()[0], u"zz");
  // Searches ignore case: by prefix from after an item, wrapping; exact.
  EXPECT_EQ(SendMessageW(List, LB_FINDSTRING, -1, reinterpret_cast<LPARAM>(u"GAM")), 4);
  EXPECT_EQ(SendMessageW(List, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>(u"z")), 5);
  EXPECT_EQ(SendMessageW(List, LB_FINDSTRING, 5, reinterpret_cast<LPARAM>(u"z")), 0);
  EXPECT_EQ(SendMessageW(List, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(u"ALPHA")), 1);
  EXPECT_EQ(SendMessageW(List, LB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(u"alp")), LB_ERR);
}

TEST_F(ListBoxTest, ItemTextsAndDataAreKeptWhole) {
  MakeList(0);
  std::u16string longText(10000, u'x');
  longText += u"\u0416";
  SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
  EXPECT_EQ(SendMessageW(List, LB_SETITEMDATA, 0, 1234), LB_OKAY);
  EXPECT_EQ(SendMessageW(List, LB_GETITEMDATA, 0, 0), 1234);
  EXPECT_EQ(SendMessageW(List, LB_GETITEMDATA, 1, 0), LB_ERR);
  EXPECT_EQ(Texts()[0], longText);
  SendMessageW(List, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(List, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, SelectionModesByMouseAndKeys) {
  struct TStep {
    enum { ClickRow, Press } Kind;
    std::uint32_t What;  // row or keysym
    std::uint32_t Modifiers;
    std::vector<int> Selected;
    int Caret;
  };
  struct TCase {
    const char* Name;
    DWORD Style;
    std::vector<TStep> Steps;
  } cases[] = {
      {"single",
       LBS_NOTIFY,
       {{TStep::ClickRow, 2, 0, {2}, 2},
        {TStep::Press, XKB_KEY_Down, 0, {3}, 3},
        {TStep::Press, XKB_KEY_End, 0, {7}, 7},
        {TStep::Press, XKB_KEY_Home, 0, {0}, 0},
        {TStep::Press, XKB_KEY_Next, 0, {5}, 5},
        {TStep::ClickRow, 1, MOD_CONTROL_DOWN, {1}, 1}}},
      {"multiple: clicks toggle, keys move the caret, Space toggles",
       LBS_NOTIFY | LBS_MULTIPLESEL,
       {{TStep::ClickRow, 1, 0, {1}, 1},
        {TStep::ClickRow, 3, 0, {1, 3}, 3},
        {TStep::ClickRow, 1, 0, {3}, 1},
        {TStep::Press, XKB_KEY_Down, 0, {3}, 2},
        {TStep::Press, XKB_KEY_space, 0, {2, 3}, 2}}},
      {"extended: Shift extends from the anchor, Ctrl toggles",
       LBS_NOTIFY | LBS_EXTENDEDSEL,
       {{TStep::ClickRow, 1, 0, {1}, 1},
        {TStep::ClickRow, 3, MOD_SHIFT_DOWN, {1, 2, 3}, 3},
        {TStep::ClickRow, 5, MOD_CONTROL_DOWN, {1, 2, 3, 5}, 5},
        {TStep::ClickRow, 2, MOD_CONTROL_DOWN, {1, 3, 5}, 2},
        {TStep::Press, XKB_KEY_Down, MOD_SHIFT_DOWN, {2, 3}, 3},
        {TStep::Press, XKB_KEY_Down, MOD_CONTROL_DOWN, {2, 3}, 4},
        {TStep::Press, XKB_KEY_space, MOD_CONTROL_DOWN, {2, 3, 4}, 4},
        {TStep::Press, XKB_KEY_Up, 0, {3}, 3}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeList(c.Style, {u"a0", u"a1", u"a2", u"a3", u"a4", u"a5", u"a6", u"a7"});
    for (std::size_t k = 0; k < c.Steps.size(); ++k) {
      SCOPED_TRACE(k);
      const TStep& s = c.Steps[k];
      if (s.Kind == TStep::ClickRow) Click(static_cast<int>(s.What), s.Modifiers);
      else Key(s.What, s.Modifiers);
      EXPECT_EQ(Selected(), s.Selected);
      EXPECT_EQ(SendMessageW(List, LB_GETCARETINDEX, 0, 0), s.Caret);
    }
    DestroyWindow(Top);
  }
}

TEST_F(ListBoxTest, OnlyTheUserChangesReportSelectionChanges) {
  MakeList(LBS_NOTIFY, {u"a", u"b", u"c"});
  SendMessageW(List, LB_SETCURSEL, 1, 0);
  EXPECT_TRUE(Notifications().empty());
  EXPECT_EQ(SendMessageW(List, LB_GETCURSEL, 0, 0), 1);
  Click(1);  // the same item: no change
  Click(2);
  EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  // A double click is reported after the selection it makes.
  ClearLog();
  Backend().PostMouse(SurfaceOf(Top), 20, 15, TPointerButton::Left, true);
  Backend().PostMouse(SurfaceOf(Top), 20, 15, TPointerButton::Left, false);
  Backend().PostMouse(SurfaceOf(Top), 20, 15, TPointerButton::Left, true);
  Backend().PostMouse(SurfaceOf(Top), 20, 15, TPointerButton::Left, false);
  Pump();
  EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SELCHANGE, LBN_DBLCLK}));
  // Without LBS_NOTIFY only the focus is reported.
  DestroyWindow(Top);
  MakeList(0, {u"a", u"b"});
  Click(1);
  EXPECT_EQ(Notifications(), (std::vector<int>{LBN_SETFOCUS}));
  // Selection messages of multi-select lists fail on single ones.
  EXPECT_EQ(SendMessageW(List, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(List, LB_SETSEL, TRUE, 0), LB_ERR);
}

TEST_F(ListBoxTest, TypeAheadFindsItemsByTheirFirstLetters) {
  MakeList(LBS_NOTIFY | LBS_SORT, {u"Apple", u"banana", u"Berry", u"blueberry", u"Cherry"});
  SetFocus(List);
  struct TStep {
    std::uint32_t Keysym;
    std::uint64_t PauseBefore;
    int Selected;
  } steps[] = {
      {XKB_KEY_b, 0, 1},     // banana
      {XKB_KEY_e, 0, 2},     // "be": Berry
      {XKB_KEY_b, 2000, 3},  // after a pause, "b" again: the next b item
      {XKB_KEY_b, 2000, 1},  // ...wrapping round
      {XKB_KEY_b, 0, 2},     // "bb" matches nothing: the same letter steps on
      {XKB_KEY_x, 2000, 2},  // nothing starts with x: nothing moves
      {XKB_KEY_C, 2000, 4},  // without regard to case
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Selected);
    if (s.PauseBefore) Backend().AdvanceClock(s.PauseBefore);
    Key(s.Keysym);
    EXPECT_EQ(SendMessageW(List, LB_GETCURSEL, 0, 0), s.Selected);
  }
}

namespace {
// The owner of owner-drawn lists: items 10 + data pixels high; records drawing.
std::vector<std::pair<int, UINT>> drawn;
LRESULT OwnerBehaviour(HWND, UINT Msg, WPARAM, LPARAM L, bool& Handled) {
  if (Msg == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(L);
    m->itemHeight = 10 + static_cast<UINT>(m->itemData);
    Handled = true;
    return TRUE;
  }
  if (Msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(L);
    drawn.emplace_back(static_cast<int>(d->itemID), d->itemState);
    Handled = true;
    return TRUE;
  }
  return 0;
}
// Without LBS_NOINTEGRALHEIGHT a list is cut to whole rows of the height it
// was last given; lists of rows of their own heights, and heights below one
// row, stay as given.
TEST_F(ListBoxTest, IntegralHeightShowsWholeRowsOnly) {
  struct TCase {
    const char* Name;
    DWORD Style;
    int Height;        // asked of SetWindowPos (the border takes 2 pixels)
    int RowsHeight;    // rows of RowHeight
    int ClientHeight;  // afterwards
  } cases[] = {
      {"cut to four rows", WS_BORDER, 46, RowHeight, 40},
      {"exact rows stay", WS_BORDER, 44, RowHeight, 40},
      {"no integral height", WS_BORDER | LBS_NOINTEGRALHEIGHT, 46, RowHeight, 44},
      {"rows of their own heights", WS_BORDER | LBS_OWNERDRAWVARIABLE, 46, RowHeight, 44},
      {"below one row", WS_BORDER, 9, RowHeight, 7},
      {"taller rows cut the height asked for, not the last cut", WS_BORDER, 46, 14, 42},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeList(c.Style);
    SetWindowPos(List, nullptr, 0, 0, 100, c.Height, SWP_NOMOVE | SWP_NOZORDER);
    if (c.RowsHeight != RowHeight && !(c.Style & LBS_OWNERDRAWVARIABLE))
      SendMessageW(List, LB_SETITEMHEIGHT, 0, c.RowsHeight);
    RECT client{};
    GetClientRect(List, &client);
    EXPECT_EQ(client.bottom, c.ClientHeight);
    DestroyWindow(Top);
  }
}

// A press on a partly hidden row scrolls it into view and chooses it: the
// row that then lies under the unmoved pointer does not take the choice,
// while dragging on does.
TEST_F(ListBoxTest, APressOnAPartlyHiddenRowChoosesThatRow) {
  MakeList(LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"});
  SetWindowPos(List, nullptr, 0, 0, 100, 55, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  // Row 5 shows its upper half (list y 50-55, top-level y 60-65).
  const TSurfaceId s = SurfaceOf(Top);
  Backend().PostMouse(s, 20, 62, TPointerButton::Left, true);
  Backend().PostMouse(s, 20, 62);
  Backend().PostMouse(s, 21, 63);
  Pump();
  EXPECT_EQ(Selected(), std::vector<int>{5});
  EXPECT_GT(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 0);
  // Dragging away chooses the rows passed.
  Backend().PostMouse(s, 20, 20);
  Pump();
  const std::vector<int> dragged = Selected();
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_NE(dragged[0], 5);
  Backend().PostMouse(s, 20, 20, TPointerButton::Left, false);
  Pump();
  DestroyWindow(Top);
}

}  // namespace

TEST_F(ListBoxTest, OwnerDrawnItemsOfVariableHeight) {
  Top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  gBehaviour[Top].Extra = OwnerBehaviour;
  List = CreateWindowExW(0, u"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, 10, 10,
                         100, 60, Top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  for (int data : {0, 20, 5, 30, 0}) SendMessageW(List, LB_ADDSTRING, 0, data);
  EXPECT_EQ(SendMessageW(List, LB_GETITEMHEIGHT, 1, 0), 30);
  RECT r{};
  SendMessageW(List, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.bottom, 55);
  // Without strings, the data is the item and searches compare it.
  EXPECT_EQ(SendMessageW(List, LB_FINDSTRINGEXACT, -1, 30), 3);
  drawn.clear();
  UpdateWindow(Top);
  Pump();
  std::vector<int> items;
  for (auto& [i, state] : drawn) items.push_back(i);
  EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3})) << "the items that reach into the list";
  SendMessageW(List, LB_SETCURSEL, 3, 0);
  EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 2) << "scrolled just enough to show item 3 whole";
  drawn.clear();
  UpdateWindow(Top);
  ASSERT_EQ(drawn.size(), 3u) << "items 2 and 3, and the top of item 4";
  EXPECT_EQ(drawn[1].first, 3);
  EXPECT_TRUE(drawn[1].second & ODS_SELECTED);
  EXPECT_FALSE(drawn[0].second & ODS_SELECTED);
  DestroyWindow(Top);
  gBehaviour.erase(Top);
}

// A no-data list holds only its number of rows: the owner draws the rows in
// view, the selection past a smaller count is dropped, and nothing is told
// per row when the rows go (an owner-drawn list with strings tells each).
TEST_F(ListBoxTest, NoDataListsKeepOnlyTheirCount) {
  Top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  gBehaviour[Top].Extra = OwnerBehaviour;
  List = CreateWindowExW(0, u"LISTBOX", nullptr,
                         WS_CHILD | WS_VISIBLE | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                         10, 10, 100, 60, Top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  EXPECT_EQ(SendMessageW(List, LB_SETCOUNT, 30000, 0), LB_OKAY);
  EXPECT_EQ(SendMessageW(List, LB_GETCOUNT, 0, 0), 30000);
  drawn.clear();
  UpdateWindow(Top);
  Pump();
  std::vector<int> items;
  for (auto& [i, state] : drawn) items.push_back(i);
  EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "only the rows in view are drawn";
  SendMessageW(List, LB_SETCURSEL, 29999, 0);
  EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 29994);
  EXPECT_EQ(SendMessageW(List, LB_SETCOUNT, 10, 0), LB_OKAY);
  EXPECT_EQ(SendMessageW(List, LB_GETCURSEL, 0, 0), LB_ERR) << "the selected row is gone";
  EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 4);
  SendMessageW(List, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(SendMessageW(List, LB_SETCOUNT, 12, 0), LB_OKAY);
  EXPECT_EQ(SendMessageW(List, LB_GETCURSEL, 0, 0), 2) << "a row that stays keeps its selection";
  ClearLog();
  SendMessageW(List, LB_RESETCONTENT, 0, 0);
  DestroyWindow(List);
  EXPECT_TRUE(Messages("top", {WM_DELETEITEM}).empty());
  // With strings the owner hears of each row, and a list with its own rows has no count to set.
  List = CreateWindowExW(0, u"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 10, 10,
                         100, 60, Top, reinterpret_cast<HMENU>(8), nullptr, nullptr);
  EXPECT_EQ(SendMessageW(List, LB_SETCOUNT, 5, 0), LB_ERR);
  for (const char16_t* s : {u"one", u"two", u"three"}) SendMessageW(List, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  ClearLog();
  DestroyWindow(List);
  EXPECT_EQ(Messages("top", {WM_DELETEITEM}).size(), 3u);
  DestroyWindow(Top);
  gBehaviour.erase(Top);
}

TEST_F(ListBoxTest, ColumnsAndTheWheel) {
  MakeList(LBS_MULTICOLUMN | WS_HSCROLL | LBS_NOTIFY,
           {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"13", u"14", u"15",
            u"16", u"17", u"18", u"19"});
  SendMessageW(List, LB_SETCOLUMNWIDTH, 40, 0);
  RECT client{};
  GetClientRect(List, &client);
  const int rows = static_cast<int>(client.bottom) / RowHeight;
  RECT r{};
  SendMessageW(List, LB_GETITEMRECT, rows + 1, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, RowHeight);
  SendMessageW(List, LB_SETCURSEL, 1, 0);
  Key(XKB_KEY_Right);
  EXPECT_EQ(SendMessageW(List, LB_GETCURSEL, 0, 0), 1 + rows);
  // The wheel scrolls a column at a time.
  POINT p{20, 20};
  ClientToScreen(List, &p);
  SendMessageW(List, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), rows);
  DestroyWindow(Top);

  // In one column the wheel scrolls three rows a notch.
  MakeList(WS_VSCROLL, {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11"});
  SendMessageW(List, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
  EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 3);
  SendMessageW(List, WM_MOUSEWHEEL, MAKEWPARAM(0, -3 * WHEEL_DELTA), 0);
  GetClientRect(List, &client);
  EXPECT_EQ(SendMessageW(List, LB_GETTOPINDEX, 0, 0), 12 - client.bottom / RowHeight) << "no further than the last page";
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(List, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 11);
  EXPECT_EQ(si.nPos, SendMessageW(List, LB_GETTOPINDEX, 0, 0));
}
