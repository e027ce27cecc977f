// World transforms, curves, arcs, fill rules, paths, wide pens and hatched
// brushes of the drawing layer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestCanvas.h"

namespace {

using gditest::Canvas;
using gditest::Use;

constexpr COLORREF kBlackRgb = RGB(0, 0, 0), kWhiteRgb = RGB(255, 255, 255), kRedRgb = RGB(255, 0, 0);

TEST(WorldTransform, OnlyInAdvancedModeAndComposedInOrder) {
  Canvas c(10, 10);
  XFORM turn{0, 1, -1, 0, 0, 0};  // a quarter turn: (x, y) -> (-y, x)
  EXPECT_FALSE(SetWorldTransform(c.dc, &turn));
  EXPECT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
  ASSERT_TRUE(SetWorldTransform(c.dc, &turn));
  POINT p{10, 0};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 10);
  DPtoLP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 0);
  // Not back to compatible mode while the transform is not the identity.
  EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), 0);

  // Left-multiplied transforms apply first, right-multiplied ones last.
  const XFORM scale{2, 0, 0, 2, 0, 0}, move{1, 0, 0, 1, 5, 0};
  struct Case {
    DWORD mode;
    LONG x;
  } cases[] = {{MWT_LEFTMULTIPLY, 2 * 1 + 5}, {MWT_RIGHTMULTIPLY, 2 * (1 + 5)}};
  for (const auto& k : cases) {
    ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY);
    SetWorldTransform(c.dc, &move);
    ModifyWorldTransform(c.dc, &scale, k.mode);
    POINT q{1, 0};
    LPtoDP(c.dc, &q, 1);
    EXPECT_EQ(q.x, k.x) << k.mode;
  }
  const XFORM flat{1, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SetWorldTransform(c.dc, &flat));  // not invertible
  ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(WorldTransform, TurnedRectangleIsAPolygon) {
  Canvas c(60, 60);
  SetGraphicsMode(c.dc, GM_ADVANCED);
  // 45 degrees about (30, 30).
  const double r = 0.70710678;
  const XFORM t{static_cast<float>(r), static_cast<float>(r), static_cast<float>(-r), static_cast<float>(r), 30, 30};
  SetWorldTransform(c.dc, &t);
  Use b(c.dc, CreateSolidBrush(kBlackRgb));
  Use p(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, -15, -15, 15, 15);
  EXPECT_EQ(c.At(30, 30), kBlackRgb);
  EXPECT_EQ(c.At(30, 10), kBlackRgb);   // a corner of the diamond, 21 above the centre
  EXPECT_EQ(c.At(16, 16), kWhiteRgb);   // a corner of the unturned square
  EXPECT_EQ(c.At(44, 44), kWhiteRgb);
}

TEST(Shapes, FillRulesOfNestedFigures) {
  // Two squares running the same way: the inner one is a hole under the
  // alternate rule and filled under the winding rule.
  const POINT pts[8] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}};
  const INT counts[2] = {4, 4};
  struct Case {
    int mode;
    COLORREF inside;
  } cases[] = {{ALTERNATE, kWhiteRgb}, {WINDING, kBlackRgb}};
  for (const auto& k : cases) {
    Canvas c(32, 32);
    Use b(c.dc, CreateSolidBrush(kBlackRgb));
    Use p(c.dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(c.dc, k.mode);
    ASSERT_TRUE(PolyPolygon(c.dc, pts, counts, 2));
    EXPECT_EQ(c.At(15, 15), k.inside) << k.mode;
    EXPECT_EQ(c.At(5, 5), kBlackRgb) << k.mode;
    EXPECT_EQ(c.At(31, 31), kWhiteRgb) << k.mode;  // right and bottom edges are outside
  }
}

TEST(Shapes, ArcsFollowTheArcDirection) {
  // A pie from the ray to the right to the ray upwards: counter-clockwise it
  // is the upper right quarter, clockwise the other three.
  struct Case {
    int direction;
    COLORREF upperRight, lowerLeft;
  } cases[] = {{AD_COUNTERCLOCKWISE, kBlackRgb, kWhiteRgb}, {AD_CLOCKWISE, kWhiteRgb, kBlackRgb}};
  for (const auto& k : cases) {
    Canvas c(41, 41);
    Use b(c.dc, CreateSolidBrush(kBlackRgb));
    SetArcDirection(c.dc, k.direction);
    ASSERT_TRUE(Pie(c.dc, 0, 0, 41, 41, 40, 20, 20, 0));
    EXPECT_EQ(c.At(28, 12), k.upperRight) << k.direction;
    EXPECT_EQ(c.At(12, 28), k.lowerLeft) << k.direction;
  }
  // A chord closes the arc with a straight line; an arc is only the curve.
  Canvas c(41, 41);
  Use b(c.dc, CreateSolidBrush(kRedRgb));
  Chord(c.dc, 0, 0, 41, 41, 40, 20, 0, 20);  // the upper half
  EXPECT_EQ(c.At(20, 10), kRedRgb);
  EXPECT_EQ(c.At(20, 30), kWhiteRgb);
  Canvas a(41, 41);
  Arc(a.dc, 0, 0, 41, 41, 40, 20, 0, 20);
  EXPECT_EQ(a.At(20, 10), kWhiteRgb);
  EXPECT_EQ(a.At(20, 0), kBlackRgb);  // the top of the curve
  // ArcTo joins the current position to the arc and moves it to the arc's end.
  MoveToEx(a.dc, 20, 20, nullptr);
  ArcTo(a.dc, 0, 0, 41, 41, 40, 20, 0, 20);
  POINT cur;
  GetCurrentPositionEx(a.dc, &cur);
  EXPECT_NEAR(cur.x, 0, 1);
  EXPECT_NEAR(cur.y, 20, 1);
  EXPECT_EQ(a.At(30, 20), kBlackRgb);  // the joining line
}

TEST(Shapes, BezierCurvesEndAtTheirEndPoints) {
  Canvas c(50, 50);
  const POINT pts[4] = {{2, 40}, {10, 0}, {40, 0}, {45, 40}};
  ASSERT_TRUE(PolyBezier(c.dc, pts, 4));
  EXPECT_EQ(c.At(2, 40), kBlackRgb);
  EXPECT_EQ(c.At(25, 10), kBlackRgb);  // the curve's top: 3/4 of the control height
  EXPECT_EQ(c.At(25, 2), kWhiteRgb);
  EXPECT_FALSE(PolyBezier(c.dc, pts, 3));  // 1 + 3n points only
  MoveToEx(c.dc, 0, 49, nullptr);
  const POINT to[3] = {{10, 49}, {20, 49}, {30, 49}};
  ASSERT_TRUE(PolyBezierTo(c.dc, to, 3));
  POINT cur;
  GetCurrentPositionEx(c.dc, &cur);
  EXPECT_EQ(cur.x, 30);
  EXPECT_EQ(c.At(15, 49), kBlackRgb);
}

TEST(Shapes, PathsFillStrokeAndClip) {
  Canvas c(40, 40);
  Use b(c.dc, CreateSolidBrush(kBlackRgb));
  BeginPath(c.dc);
  Ellipse(c.dc, 0, 0, 40, 40);
  EndPath(c.dc);
  ASSERT_TRUE(SelectClipPath(c.dc, RGN_COPY));
  EXPECT_FALSE(FillPath(c.dc));  // the path went into the clip region
  const RECT all{0, 0, 40, 40};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.At(20, 20), kBlackRgb);
  EXPECT_EQ(c.At(1, 1), kWhiteRgb);  // outside the circle
  SelectClipRgn(c.dc, nullptr);

  // Figures joined by LineTo and closed by CloseFigure fill as one.
  Canvas f(40, 40);
  Use fb(f.dc, CreateSolidBrush(kRedRgb));
  BeginPath(f.dc);
  MoveToEx(f.dc, 5, 5, nullptr);
  LineTo(f.dc, 35, 5);
  LineTo(f.dc, 35, 35);
  CloseFigure(f.dc);
  EndPath(f.dc);
  EXPECT_EQ(f.Count(kRedRgb), 0);  // nothing drawn while the path is built
  ASSERT_TRUE(StrokeAndFillPath(f.dc));
  EXPECT_EQ(f.At(30, 10), kRedRgb);   // inside the triangle
  EXPECT_EQ(f.At(10, 30), kWhiteRgb);
  EXPECT_EQ(f.At(20, 20), kBlackRgb);  // its diagonal, the closing line
  EXPECT_FALSE(StrokePath(f.dc));   // used up
}

TEST(Shapes, WidePensHaveCapsAndJoins) {
  // A 10-unit line from x = 10 to 30: flat caps end at its ends, square and
  // round caps pass them by half the width.
  struct Case {
    DWORD cap;
    COLORREF past;
  } cases[] = {{PS_ENDCAP_FLAT, kWhiteRgb}, {PS_ENDCAP_SQUARE, kBlackRgb}, {PS_ENDCAP_ROUND, kBlackRgb}};
  for (const auto& k : cases) {
    Canvas c(40, 20);
    LOGBRUSH lb;
    lb.lbStyle = BS_SOLID;
    lb.lbColor = kBlackRgb;
    Use p(c.dc, ExtCreatePen(PS_GEOMETRIC | PS_SOLID | k.cap, 10, &lb, 0, nullptr));
    MoveToEx(c.dc, 10, 10, nullptr);
    LineTo(c.dc, 30, 10);
    EXPECT_EQ(c.At(20, 6), kBlackRgb) << k.cap;
    EXPECT_EQ(c.At(20, 16), kWhiteRgb) << k.cap;
    EXPECT_EQ(c.At(33, 10), k.past) << k.cap;
  }
  // A cosmetic pen stays one pixel wide whatever the mapping.
  Canvas c(40, 40);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 1, 1, nullptr);
  SetViewportExtEx(c.dc, 10, 10, nullptr);
  LOGBRUSH lb;
  lb.lbStyle = BS_SOLID;
  lb.lbColor = kBlackRgb;
  Use p(c.dc, ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &lb, 0, nullptr));
  MoveToEx(c.dc, 0, 2, nullptr);
  LineTo(c.dc, 4, 2);
  EXPECT_EQ(c.At(20, 20), kBlackRgb);
  EXPECT_EQ(c.At(20, 21), kWhiteRgb);
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);
}

TEST(Shapes, DashesRunOnOverCorners) {
  // A dashed polyline of many short segments still has gaps.
  Canvas c(200, 3);
  Use p(c.dc, CreatePen(PS_DASH, 1, kBlackRgb));
  std::vector<POINT> pts;
  for (int x = 0; x <= 198; x += 2) pts.push_back(POINT{x, 1});
  Polyline(c.dc, pts.data(), static_cast<int>(pts.size()));
  int gaps = 0;
  for (int x = 1; x < 198; ++x) gaps += c.At(x, 1) == kWhiteRgb && c.At(x - 1, 1) == kBlackRgb;
  EXPECT_GE(gaps, 6);
}

TEST(Shapes, HatchedBrushesDrawLinesOnTheBackground) {
  Canvas c(16, 16);
  c.Clear(kRedRgb);
  Use b(c.dc, CreateHatchBrush(HS_HORIZONTAL, kBlackRgb));
  const RECT r{0, 0, 16, 16};
  SetBkMode(c.dc, TRANSPARENT);
  FillRect(c.dc, &r, static_cast<HBRUSH>(GetCurrentObject(c.dc, OBJ_BRUSH)));
  EXPECT_EQ(c.Count(kBlackRgb), 32);  // a line every eight rows
  EXPECT_EQ(c.Count(kRedRgb), 16 * 16 - 32);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, kWhiteRgb);
  Use p(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 0, 0, 17, 17);
  EXPECT_EQ(c.Count(kBlackRgb), 32);
  EXPECT_EQ(c.Count(kWhiteRgb), 16 * 16 - 32);
}

TEST(Shapes, FarAwayLinesAreCutToTheSurface) {
  // Lines and polygons two billion pixels long draw what falls on the
  // surface (the walk is cut to it, so this returns at once).
  Canvas c(20, 20);
  MoveToEx(c.dc, -1000000000, 5, nullptr);
  LineTo(c.dc, 1000000000, 5);
  EXPECT_EQ(c.At(10, 5), kBlackRgb);
  EXPECT_EQ(c.Count(kBlackRgb), 20);
  Use b(c.dc, CreateSolidBrush(kRedRgb));
  const POINT far[3] = {{-900000000, -900000000}, {900000000, 10}, {-900000000, 900000000}};
  Polygon(c.dc, far, 3);
  EXPECT_EQ(c.At(10, 5), kRedRgb);
}

}  // namespace
