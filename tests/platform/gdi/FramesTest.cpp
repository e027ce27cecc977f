// Classic edges, frame controls and the built-in "Marlett" glyphs.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

using gditest::Canvas;

// The em is Height pixels, given as a negative lfHeight. The other fields stay zero, so the face
// name does the choosing; its sizeof includes the terminator. The caller owns the font and must
// delete it.
HFONT MarlettFont(int Height) {
  LOGFONTW lf{};
  lf.lfHeight = -Height;
  std::memcpy(lf.lfFaceName, u"Marlett", sizeof(u"Marlett"));
  return CreateFontIndirectW(&lf);
}

TEST(DrawEdge, SunkenAndRaisedRingsInSystemColours) {
  struct Case {
    UINT edge;
    int outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
  } cases[] = {
      {EDGE_SUNKEN, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT},
      {EDGE_RAISED, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW},
      {EDGE_ETCHED, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
  };
  for (const auto& k : cases) {
    Canvas c(20, 20);
    RECT r{2, 2, 18, 18};
    // Each ring is one pixel wide. For the rectangle 2 to 18 the outer ring lies on rows and
    // columns 2 and 17 and the inner one on 3 and 16. BF_ADJUST then moves the rectangle in by
    // two, to 4 and 16, and BF_MIDDLE fills what is left.
    ASSERT_TRUE(DrawEdge(c.dc, &r, k.edge, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(r, (RECT{4, 4, 16, 16})) << k.edge;
    EXPECT_EQ(c.At(5, 2), GetSysColor(k.outerTopLeft)) << k.edge;
    EXPECT_EQ(c.At(2, 5), GetSysColor(k.outerTopLeft)) << k.edge;
    EXPECT_EQ(c.At(5, 3), GetSysColor(k.innerTopLeft)) << k.edge;
    EXPECT_EQ(c.At(5, 16), GetSysColor(k.innerBottomRight)) << k.edge;
    EXPECT_EQ(c.At(17, 5), GetSysColor(k.outerBottomRight)) << k.edge;
    EXPECT_EQ(c.At(10, 10), GetSysColor(COLOR_BTNFACE)) << k.edge;
    EXPECT_EQ(c.At(1, 1), RGB(255, 255, 255)) << "nothing outside";
  }
}

TEST(DrawEdge, OnlyTheNamedSides) {
  Canvas c(10, 10);
  RECT r{0, 0, 10, 10};
  DrawEdge(c.dc, &r, BDR_RAISEDOUTER, BF_BOTTOM);
  EXPECT_EQ(r, (RECT{0, 0, 10, 10})) << "no BF_ADJUST";
  EXPECT_EQ(c.At(5, 9), GetSysColor(COLOR_3DDKSHADOW));
  // One row of 10 pixels is painted out of 100, so 90 stay white; a second side would lower the
  // count.
  EXPECT_EQ(c.Count(RGB(255, 255, 255)), 90);
}

TEST(DrawFrameControl, CheckBoxStates) {
  const COLORREF mark = GetSysColor(COLOR_WINDOWTEXT);
  Canvas off(13, 13), on(13, 13), grey(13, 13);
  RECT r{0, 0, 13, 13};
  ASSERT_TRUE(DrawFrameControl(off.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK));
  ASSERT_TRUE(DrawFrameControl(on.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  ASSERT_TRUE(DrawFrameControl(grey.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE));
  // The middle of an empty box shows the window colour, while the inactive box below has the
  // button face inside.
  EXPECT_EQ(off.At(6, 6), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(off.Count(mark), 0);
  EXPECT_GT(on.Count(mark), 10) << "a tick in the window text colour";
  EXPECT_EQ(grey.At(6, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(grey.Count(mark), 0) << "an inactive tick is grey";
  EXPECT_EQ(grey.At(2, 2), GetSysColor(COLOR_BTNFACE));
}

TEST(DrawFrameControl, ScrollArrowsPointTheirWay) {
  // The arrow's pixels in the upper half (up) or lower half (down) of the
  // button rows that hold any.
  auto rowsWithText = [](UINT kind) {
    Canvas c(16, 16);
    RECT r{0, 0, 16, 16};
    DrawFrameControl(c.dc, &r, DFC_SCROLL, kind);
    std::vector<int> widths;
    // Two pixels on each side are skipped, so the button's edge rings cannot be counted as part of
    // the arrow.
    for (int y = 2; y < 14; ++y) {
      int n = 0;
      for (int x = 2; x < 14; ++x) n += c.At(x, y) == GetSysColor(COLOR_BTNTEXT);
      if (n) widths.push_back(n);
    }
    return widths;
  };
  auto up = rowsWithText(DFCS_SCROLLUP), down = rowsWithText(DFCS_SCROLLDOWN);
  ASSERT_GE(up.size(), 3u);
  EXPECT_LT(up.front(), up.back()) << "up: narrow at the top";
  EXPECT_GT(down.front(), down.back()) << "down: narrow at the bottom";
  // The down arrow must be the up arrow upside down: row widths of 1, 3, 5 in one have to read 5,
  // 3, 1 in the other.
  EXPECT_EQ(std::vector<int>(up.rbegin(), up.rend()), down);
}

TEST(DrawFrameControl, UnknownKindsFail) {
  Canvas c(8, 8);
  RECT r{0, 0, 8, 8};
  EXPECT_FALSE(DrawFrameControl(c.dc, &r, 9, 0));
  // The kind is known here but the state is not, and that has to fail as well. Neither call may
  // paint: all 8 * 8 = 64 pixels stay white.
  EXPECT_FALSE(DrawFrameControl(c.dc, &r, DFC_MENU, 7));
  EXPECT_EQ(c.Count(RGB(255, 255, 255)), 64);
}

TEST(Marlett, GlyphsAreShapesInSquareCells) {
  Canvas c(64, 20);
  HFONT f = MarlettFont(16);
  HGDIOBJ old = SelectObject(c.dc, f);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"a3", 2, &size));
  TEXTMETRICW tm{};
  GetTextMetricsW(c.dc, &tm);
  // Height less internal leading is the em, and each glyph advances by exactly that much.
  const int cell = tm.tmHeight - tm.tmInternalLeading;
  EXPECT_EQ(size.cx, 2 * cell);
  SetTextColor(c.dc, RGB(255, 0, 0));
  SetBkMode(c.dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(c.dc, 0, 0, u"a3i", 3));
  auto redIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = x0; x < x1; ++x) n += c.At(x, y) == RGB(255, 0, 0);
    return n;
  };
  EXPECT_GT(redIn(0, cell), 5) << "check mark";
  EXPECT_GT(redIn(cell, 2 * cell), 5) << "left arrow";
  EXPECT_GT(redIn(2 * cell, 3 * cell), 3) << "dot";
  // Three glyphs end at three cells. With a cell of 16, columns 48 to 63 must hold no red.
  EXPECT_EQ(redIn(3 * cell, 64), 0);
  // Only red and the white ground: no glyph of a substituted font.
  EXPECT_EQ(c.Count(RGB(255, 0, 0)) + c.Count(RGB(255, 255, 255)), 64 * 20);
  // The old font goes back first, so f is not selected when it is deleted.
  SelectObject(c.dc, old);
  DeleteObject(f);
}

}  // namespace
