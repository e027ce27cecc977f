// The tab strip, the track bar and the progress bar: their items and
// values, what the user's clicks, drags and keys tell the parent, and what
// the program's own changes do not.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/CommonControls.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/window/WindowFixture.h"

namespace {

// Checks the tab strip, track bar and progress bar by sending them messages and posting input to
// their parent's surface, then reading back their state and what the parent received. Two records
// are shared: gNotified, filled by NotifyParent once a test has hooked it to its top window, and
// the fixture's gLog, from which Scrolls picks the track bar's messages. Both keep growing, so a
// test clears them just before the step it wants to observe. Input takes effect only when pumped,
// while a sent message answers at once.
std::vector<UINT> gNotified;  // WM_NOTIFY codes the parent got, in order
// Makes NotifyParent refuse a change of tab. It outlives a test, so whoever sets it must set it
// back.
bool gRefuseChange = false;

// Claims only WM_NOTIFY and leaves Handled alone for other messages. A nonzero answer to
// TCN_SELCHANGING forbids the change; other notifications get 0.
LRESULT NotifyParent(HWND, UINT Msg, WPARAM, LPARAM L, bool& Handled) {
  if (Msg != WM_NOTIFY) return 0;
  const UINT code = reinterpret_cast<const NMHDR*>(L)->code;
  gNotified.push_back(code);
  Handled = true;
  return code == TCN_SELCHANGING && gRefuseChange;
}

// Adds the tabs in the order given.
HWND MakeTabs(HWND Top, DWORD Style, int Width, std::initializer_list<const char16_t*> Texts) {
  HWND tabs = CreateWindowExW(0, u"SysTabControl32", nullptr, WS_CHILD | WS_VISIBLE | Style, 10, 10, Width, 120, Top,
                              nullptr, nullptr, nullptr);
  int i = 0;
  for (const char16_t* t : Texts) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<WCHAR*>(t);
    // Each tab carries 100 plus its first index, so a test can recognise it after insertions have
    // moved it: the second tab keeps 101 wherever it goes.
    item.lParam = 100 + i;
    SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&item));
  }
  return tabs;
}

// The strip gives its rectangles in its own coordinates, while mouse events are posted in the
// parent's; the mapping bridges the two.
POINT CentreOf(HWND Tabs, int Index) {
  RECT r{};
  SendMessageW(Tabs, TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + 1};
  MapWindowPoints(Tabs, GetParent(Tabs), &p, 1);
  return p;
}

// (code, high word) of the scroll messages the top window got.
std::vector<std::pair<int, int>> Scrolls() {
  // The low word is the code, and the high word holds a position only for the thumb codes, so keys
  // and paging show 0 there.
  std::vector<std::pair<int, int>> out;
  for (const TLogEntry& e : gLog)
    if (e.Window == "top" && (e.Msg == WM_HSCROLL || e.Msg == WM_VSCROLL))
      out.emplace_back(LOWORD(e.W), HIWORD(e.W));
  return out;
}

}  // namespace

TEST_F(WindowTest, TabStripKeepsItsItemsAndSelection) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 200);
  HWND tabs = MakeTabs(top, 0, 300, {u"One", u"Two"});
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0) << "the first tab is selected as it comes";
  EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);

  // ANSI records are converted both ways; parameters kept.
  char text[] = "Dr\xE9";  // "Dré" in the ANSI code page
  TCITEMA a{};
  a.mask = TCIF_TEXT;
  a.pszText = text;
  // Inserted at index 0 and answered with that index; the two older tabs move up to 1 and 2.
  EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&a)), 0);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1) << "an insertion before it moves the selected tab";
  WCHAR wide[16] = {};
  TCITEMW w{};
  w.mask = TCIF_TEXT | TCIF_PARAM;
  w.pszText = wide;
  w.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&w)));
  EXPECT_EQ(std::u16string(wide), u"Dr\u00E9");
  char small[3] = {};
  TCITEMA back{};
  back.mask = TCIF_TEXT | TCIF_PARAM;
  back.pszText = small;
  // The size includes the closing null: 3 leaves room for two letters of "Two".
  back.cchTextMax = 3;
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&back)));
  EXPECT_STREQ(small, "Tw") << "cut to the buffer";
  // Tab 2 is the one made at index 1, so it still has 100 + 1.
  EXPECT_EQ(back.lParam, 101);
  // Three tabs have indexes 0 to 2, so 3 is one past the end.
  EXPECT_FALSE(SendMessageW(tabs, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&back)));

  // The program's own selection changes tell nobody; a deleted selected tab leaves none.
  gBehaviour[top].Extra = NotifyParent;
  gNotified.clear();
  // The answer is the tab selected before, which the insertion had moved to 1.
  EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 2, 0), 1);
  // There is no tab 7: the answer is -1 and tab 2 stays selected, as the next check shows.
  EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 2, 0));
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_TRUE(gNotified.empty());

  // TCM_ADJUSTRECT there and back gives the same rectangle; the display lies inside.
  RECT r{0, 0, 300, 120};
  // FALSE turns the strip's whole rectangle into the page area under the tabs; TRUE further down
  // goes the other way.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  EXPECT_GT(r.top, 15);
  EXPECT_GT(r.left, 0);
  SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 120);
  DestroyWindow(top);
}

TEST_F(WindowTest, TabStripAsksAndTellsItsParentOfTheUsersChoice) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 200);
  gBehaviour[top].Extra = NotifyParent;
  HWND tabs = MakeTabs(top, 0, 300, {u"One", u"Two", u"Three"});
  Pump();
  const TSurfaceId s = SurfaceOf(top);
  // Asks for the tab's rectangle at every click, so it stays right if the tabs have moved.
  auto click = [&](int Index) {
    const POINT p = CentreOf(tabs, Index);
    Backend().PostMouse(s, p.x, p.y, TPointerButton::Left, true);
    Backend().PostMouse(s, p.x, p.y, TPointerButton::Left, false);
    Pump();
  };
  auto key = [&](std::uint32_t Sym) {
    Backend().PostKey(s, Sym, true);
    Backend().PostKey(s, Sym, false);
    Pump();
  };
  // The cases build on one another and must keep their order. The selection starts at 0, goes to 2
  // by the first click, stays there through the next two cases, drops to 1 by Left and returns to
  // 2 by Right.
  struct TCase {
    const char* What;
    bool Refuse;
    std::function<void()> Act;
    int Selected;
    std::vector<UINT> Notified;
  } cases[] = {
      {"a click on another tab", false, [&] { click(2); }, 2, {TCN_SELCHANGING, TCN_SELCHANGE}},
      {"a click on the selected tab", false, [&] { click(2); }, 2, {}},
      {"a refused change", true, [&] { click(0); }, 2, {TCN_SELCHANGING}},
      {"the left arrow", false, [&] { key(XKB_KEY_Left); }, 1, {TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}},
      {"the right arrow, then again at the last tab", false, [&] { key(XKB_KEY_Right); key(XKB_KEY_Right); }, 2,
       {TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE, TCN_KEYDOWN}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    gRefuseChange = c.Refuse;
    gNotified.clear();
    c.Act();
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), c.Selected);
    // A refused change is asked about but not announced. The second Right, at the last tab, sends
    // TCN_KEYDOWN alone, as there is no tab to change to.
    EXPECT_EQ(gNotified, c.Notified);
  }
  EXPECT_EQ(GetFocus(), tabs) << "a click gives the strip the focus";

  // TCS_FOCUSNEVER: a click selects but leaves the focus where it was.
  SetFocus(top);
  // Reads the style and adds one flag, so the strip keeps its others, such as WS_VISIBLE.
  SetWindowLongW(tabs, GWL_STYLE, GetWindowLongW(tabs, GWL_STYLE) | TCS_FOCUSNEVER);
  gRefuseChange = false;
  click(0);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(GetFocus(), top);
  DestroyWindow(top);
}

TEST_F(WindowTest, MultiLineTabStripPutsTheSelectedRowNextToThePage) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 200);
  HWND tabs = MakeTabs(top, TCS_MULTILINE, 160,
                       {u"General", u"Editing", u"Spelling", u"Printing", u"Saving", u"Display"});
  ASSERT_GE(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0), 2);
  // A larger top means a lower row, and the page lies below the tabs, so the row next to the page
  // has the largest.
  auto rowTop = [&](int Index) {
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
    return r.top;
  };
  auto rowRight = [&](int Index) {
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
    return r.right;
  };
  // Tab 0 is selected from the start, so its row is the bottom one now; this value is the mark for
  // the later checks.
  const int bottomRow = rowTop(0);
  EXPECT_GT(bottomRow, rowTop(5)) << "the first tab's row sits next to the page";
  SendMessageW(tabs, TCM_SETCURSEL, 5, 0);
  EXPECT_EQ(rowTop(5), bottomRow) << "selecting a tab of another row brings that row down";
  EXPECT_LT(rowTop(0), bottomRow);
  // Every row is stretched to the same right end.
  const int rows = static_cast<int>(SendMessageW(tabs, TCM_GETROWCOUNT, 0, 0));
  // Tab 5 ends its row, so its right edge is the common end. If all rows reach it, exactly one tab
  // in each row matches, and the count equals the number of rows.
  int ends = 0;
  for (int i = 0; i < 6; ++i)
    if (rowRight(i) == rowRight(5)) ++ends;
  EXPECT_EQ(ends, rows);
  // A strip of one row without TCS_MULTILINE.
  HWND single = MakeTabs(top, 0, 160, {u"General", u"Editing", u"Spelling", u"Printing"});
  EXPECT_EQ(SendMessageW(single, TCM_GETROWCOUNT, 0, 0), 1);
  DestroyWindow(top);
}

TEST_F(WindowTest, LongSingleRowScrollsByItsArrowsAndKeepsTheSelectedTabInView) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 200);
  HWND tabs = MakeTabs(top, 0, 160, {u"General", u"Editing", u"Spelling", u"Printing", u"Saving", u"Display"});
  auto rectOf = [&](int Index) {
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  // The arrows are a child window of the strip, which is how the test finds them.
  HWND arrows = GetWindow(tabs, GW_CHILD);
  ASSERT_NE(arrows, nullptr) << "a row too long for the strip gets scroll arrows";
  EXPECT_TRUE(IsWindowVisible(arrows));
  RECT arrowRect{};
  GetWindowRect(arrows, &arrowRect);
  // Maps the rectangle as two points from the screen to the strip, to compare it with the tabs'
  // rectangles.
  MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&arrowRect), 2);
  EXPECT_LE(arrowRect.right, 160);
  EXPECT_EQ(rectOf(0).left, 2) << "unscrolled, the first tab starts the row";

  // Selecting the last tab scrolls it into view, left of the arrows.
  SendMessageW(tabs, TCM_SETCURSEL, 5, 0);
  EXPECT_LE(rectOf(5).right, arrowRect.left);
  EXPECT_LT(rectOf(0).right, 0) << "the first tabs went out at the left";

  // The arrows scroll back without changing the selection; a click on the
  // arrows' area selects no tab.
  gNotified.clear();
  // Sends what the arrows would send for position 0, with their handle as the source.
  SendMessageW(tabs, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), reinterpret_cast<LPARAM>(arrows));
  EXPECT_EQ(rectOf(0).left, 2);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 5);
  TCHITTESTINFO hit{};
  // A point 3 pixels inside the arrows' left edge, half way down.
  hit.pt = POINT{arrowRect.left + 3, (arrowRect.top + arrowRect.bottom) / 2};
  EXPECT_EQ(SendMessageW(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_TRUE(gNotified.empty());

  // Widened so that every tab fits, the strip hides its arrows and starts at the first tab.
  SendMessageW(tabs, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), reinterpret_cast<LPARAM>(arrows));
  SetWindowPos(tabs, nullptr, 0, 0, 390, 120, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(IsWindowVisible(arrows));
  EXPECT_EQ(rectOf(0).left, 2);
  DestroyWindow(top);
}

TEST_F(WindowTest, TrackBarMovesByKeysClicksAndDrags) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200);
  HWND bar = CreateWindowExW(0, u"msctls_trackbar32", nullptr, WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, 10, 10, 210, 45,
                             top, nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  SendMessageW(bar, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageW(bar, TBM_SETRANGEMAX, FALSE, 100);
  SendMessageW(bar, TBM_SETLINESIZE, 0, 3);
  EXPECT_EQ(SendMessageW(bar, TBM_SETPAGESIZE, 0, 25), 20) << "answers the old page size";
  SendMessageW(bar, TBM_SETPOS, TRUE, 150);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 100) << "clamped to the range";
  SendMessageW(bar, TBM_SETRANGEMAX, TRUE, 60);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 60) << "a smaller range pulls the position in";
  SendMessageW(bar, TBM_SETTICFREQ, 10, 0);
  // One tick for each of 0, 10, 20 up to 60, both ends counted.
  EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 7);
  // The key table starts from this position.
  SendMessageW(bar, TBM_SETPOS, TRUE, 30);
  SetFocus(bar);
  Pump();
  const TSurfaceId s = SurfaceOf(top);

  // Each position follows from the one before, with a line of 3 and a page of 25: 30, 33, 30, 55,
  // then 80 held at 60, 35, 0 and 60. The rows must keep their order.
  struct TKey {
    std::uint32_t Sym;
    int Pos;
    int Code;
  } keys[] = {{XKB_KEY_Right, 33, TB_LINEDOWN}, {XKB_KEY_Up, 30, TB_LINEUP}, {XKB_KEY_Next, 55, TB_PAGEDOWN},
              {XKB_KEY_Next, 60, TB_PAGEDOWN},  {XKB_KEY_Prior, 35, TB_PAGEUP}, {XKB_KEY_Home, 0, TB_TOP},
              {XKB_KEY_End, 60, TB_BOTTOM}};
  for (const TKey& k : keys) {
    SCOPED_TRACE(k.Sym);
    ClearLog();
    Backend().PostKey(s, k.Sym, true);
    Backend().PostKey(s, k.Sym, false);
    Pump();
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), k.Pos);
    // Each key sends its own code and then TB_ENDTRACK, even where the range cut the step short.
    EXPECT_EQ(Scrolls(), (std::vector<std::pair<int, int>>{{k.Code, 0}, {TB_ENDTRACK, 0}}));
  }

  // Dragging the thumb reports each new position, then where it was let go.
  SendMessageW(bar, TBM_SETPOS, TRUE, 0);
  RECT thumb{};
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The bar sits at (10, 10) in the top window, so 10 is added to its own coordinates for posting.
  const int y = 10 + (thumb.top + thumb.bottom) / 2, x = 10 + (thumb.left + thumb.right) / 2;
  RECT channel{};
  SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  ClearLog();
  Backend().PostMouse(s, x, y, TPointerButton::Left, true);
  Pump();
  // The first move stays on the channel; the second goes beyond the bar, which is 210 wide.
  for (int to : {50, 250}) {
    Backend().PostMouse(s, x + to, y);
    Pump();
  }
  Backend().PostMouse(s, x + 250, y, TPointerButton::Left, false);
  Pump();
  auto log = Scrolls();
  // Two moves, the release and the end make four; the press on the thumb reports nothing by
  // itself.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].first, TB_THUMBTRACK);
  // Loose bounds, as the exact value hangs on the thumb's and channel's sizes: 50 pixels of
  // roughly 200 for a range of 60 come to about 15.
  EXPECT_GT(log[0].second, 10);
  EXPECT_LT(log[0].second, 25);
  EXPECT_EQ(log[1], (std::pair<int, int>{TB_THUMBTRACK, 60})) << "past the end the thumb stays at the maximum";
  EXPECT_EQ(log[2], (std::pair<int, int>{TB_THUMBPOSITION, 60}));
  EXPECT_EQ(log[3].first, TB_ENDTRACK);

  // A press on the channel pages towards the pointer, repeating until the thumb reaches it.
  ClearLog();
  // Presses 5 pixels inside the channel's left end while the thumb stands at 60, far to the right.
  Backend().PostMouse(s, 10 + channel.left + 5, y, TPointerButton::Left, true);
  Pump();
  // The button stays down while the clock runs on. Pages of 25 go from 60 to 35, 10 and 0, so
  // three reports are due, and the remaining ticks must add none.
  for (int i = 0; i < 5; ++i) {
    Backend().AdvanceClock(450);
    Pump();
  }
  Backend().PostMouse(s, 10 + channel.left + 5, y, TPointerButton::Left, false);
  Pump();
  EXPECT_EQ(Scrolls(), (std::vector<std::pair<int, int>>{
                           {TB_PAGEUP, 0}, {TB_PAGEUP, 0}, {TB_PAGEUP, 0}, {TB_ENDTRACK, 0}}));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 0);
  DestroyWindow(top);
}

TEST_F(WindowTest, ProgressBarKeepsItsPositionInsideA32BitRange) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 100);
  HWND bar = CreateWindowExW(0, u"msctls_progress32", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 200, 16, top, nullptr,
                             nullptr, nullptr);
  // The 32-bit message takes the minimum in WPARAM and the maximum in LPARAM; 300000 would not fit
  // the 16-bit halves of PBM_SETRANGE.
  SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(-5), 300000);
  // TRUE asks for the lower limit, FALSE for the upper.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, 0), -5);
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 300000);
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 250000, 0), 0);
  // Answers the earlier position, not the new one: 400000 is beyond the range and is stored as
  // 300000, which PBM_GETPOS shows.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 400000, 0), 250000);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 300000);
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100) << "a new range pulls the position in";
  // The filled part grows with the position.
  SendMessageW(bar, PBM_SETPOS, 50, 0);
  Pump();
  const std::uint32_t highlight = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF has red in its lowest byte, while Pixel is compared with red in the highest, so red
  // and blue change places: 0x112233 becomes 0x332211.
  const std::uint32_t rgb = (highlight & 0xFF) << 16 | (highlight & 0xFF00) | (highlight >> 16 & 0xFF);
  // At 50 of 100 about half of the 200 pixels is filled, to around x = 110. So 14 lies in the
  // filled part and 190 in the empty one; 18 is the bar's middle line.
  EXPECT_EQ(Pixel(top, 10 + 4, 18), rgb);
  EXPECT_NE(Pixel(top, 10 + 180, 18), rgb);
  DestroyWindow(top);
}

TEST_F(WindowTest, HotTrackingTabShowsItsTextInTheHotColour) {
  HWND top = Make("top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 200);
  HWND tabs = MakeTabs(top, TCS_HOTTRACK, 300, {u"One", u"Two"});
  Pump();
  const COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
  const std::uint32_t rgb = (hot & 0xFF) << 16 | (hot & 0xFF00) | (hot >> 16 & 0xFF);
  RECT r{};
  SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  MapWindowPoints(tabs, top, reinterpret_cast<POINT*>(&r), 2);
  // Counts pixels of exactly the hot colour within tab 1's rectangle; the count of 0 before the
  // pointer arrives shows that nothing else there has that colour.
  auto hotPixels = [&] {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += Pixel(top, x, y) == rgb;
    return n;
  };
  EXPECT_EQ(hotPixels(), 0);
  const TSurfaceId s = SurfaceOf(top);
  // A move without a button: the tab changes its colour with no click and no change of selection.
  Backend().PostMouse(s, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Pump();
  EXPECT_GT(hotPixels(), 0) << "the tab under the pointer";
  // Still within the strip, which reaches from (10, 10) to (310, 130), so leaving the tab is
  // enough to end the highlight.
  Backend().PostMouse(s, 200, 100);  // over the page, off the tabs
  Pump();
  EXPECT_EQ(hotPixels(), 0);
  DestroyWindow(top);
}
