// Scrolling windows: the automatic range, the scroll bars' arithmetic and the
// window's own scroll bars.
#include "tests/ui/framework/FrameworkFixture.h"

namespace {

TTestBox* AddChild(TWinControl* Parent, TAlign Align, RECT Bounds) {
  auto* c = new TTestBox(Parent->Owner);
  c->SetBounds(Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top);
  c->SetParent(Parent);
  if (Align != alNone) c->WriteAlign(Align);
  return c;
}

}  // namespace

TEST_F(FrameworkTest, AutomaticRangeFollowsTheChildren) {
  TForm* form = MakeForm(400, 300);
  auto* box = new TScrollBox(form);
  box->BorderStyle = 0;
  box->SetBounds(0, 0, 200, 150);
  box->SetParent(form);
  struct TCase {
    const char* Name;
    TAlign Align;
    RECT Bounds;
    std::int32_t Horz, Vert;
  } cases[] = {
      {"a placed child", alNone, {10, 20, 310, 70}, 310, 70},
      {"a second one further down", alNone, {0, 100, 50, 400}, 310, 400},
      // Aligned right: its width is added although it is not positioned by it.
      {"aligned right", alRight, {0, 0, 30, 10}, 340, 400},
      {"aligned top: counts for neither", alTop, {0, 0, 10, 25}, 340, 400},
      {"aligned bottom", alBottom, {0, 0, 10, 15}, 340, 415},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    AddChild(box, c.Align, c.Bounds);
    EXPECT_EQ(box->HorzScrollBar->Range, c.Horz);
    EXPECT_EQ(box->VertScrollBar->Range, c.Vert);
  }
  // A child kept out of the range.
  TTestBox* band = AddChild(box, alNone, {0, 0, 900, 10});
  EXPECT_EQ(box->HorzScrollBar->Range, 930);
  band->ControlState |= stNoScrollRange;
  box->Realign();
  EXPECT_EQ(box->HorzScrollBar->Range, 340);
  // Setting a range by hand ends the automatic range for the whole window.
  box->HorzScrollBar->SetRange(1000);
  EXPECT_FALSE(box->AutoScroll);
  AddChild(box, alNone, {0, 0, 2000, 2000});
  EXPECT_EQ(box->HorzScrollBar->Range, 1000);
  EXPECT_EQ(box->VertScrollBar->Range, 415);
}

TEST_F(FrameworkTest, ScrollBarsAndPositions) {
  TForm* form = MakeForm(400, 300);
  auto* box = new TScrollBox(form);
  box->BorderStyle = 0;
  box->SetBounds(0, 0, 200, 150);
  box->SetParent(form);
  TTestBox* child = AddChild(box, alNone, {0, 0, 150, 600});
  Pump();
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // The content needs a vertical bar only: the horizontal one is computed as
  // if the vertical one were shown, and is not needed.
  DWORD style = GetWindowLongW(box->Handle, GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_FALSE(style & WS_HSCROLL);
  EXPECT_EQ(box->VertScrollBar->ScrollRange, 600 - 150);
  EXPECT_EQ(box->HorzScrollBar->ScrollRange, 0);
  // Wider than the client left beside the vertical bar: both bars.
  child->SetBounds(0, 0, 200 - bar + 1, 600);
  style = GetWindowLongW(box->Handle, GWL_STYLE);
  EXPECT_TRUE(style & WS_HSCROLL);
  EXPECT_EQ(box->HorzScrollBar->ScrollRange, 1);
  child->SetBounds(0, 0, 150, 600);
  // Messages of the window's own bar.
  struct TCase {
    WORD Code, Thumb;
    std::int32_t Expected;
  } cases[] = {{SB_LINEDOWN, 0, 8},  {SB_LINEDOWN, 0, 16},  {SB_LINEUP, 0, 8},   {SB_PAGEDOWN, 0, 158},
               {SB_BOTTOM, 0, 450},  {SB_LINEDOWN, 0, 450}, {SB_PAGEUP, 0, 300}, {SB_THUMBTRACK, 123, 123},
               {SB_ENDSCROLL, 0, 123}, {SB_TOP, 0, 0},      {SB_LINEUP, 0, 0}};
  for (const auto& c : cases) {
    SendMessageA(box->Handle, WM_VSCROLL, MAKEWPARAM(c.Code, c.Thumb), 0);
    EXPECT_EQ(box->VertScrollBar->Position, c.Expected) << c.Code;
    EXPECT_EQ(GetScrollPos(box->Handle, SB_VERT), c.Expected);
    EXPECT_EQ(child->Top, -c.Expected);  // the children moved with the content
  }
  // Scrolling a rectangle into view moves the least distance.
  box->ScrollRectIntoView(RECT{0, 300, 10, 320});
  EXPECT_EQ(box->VertScrollBar->Position, 320 - (150 - GetSystemMetrics(SM_CYHSCROLL)));
  box->ScrollRectIntoView(RECT{0, 100, 10, 120});
  EXPECT_EQ(box->VertScrollBar->Position, 100);
  // An invisible bar has no scroll range, so its position is 0.
  box->VertScrollBar->WriteVisible(false);
  EXPECT_EQ(box->VertScrollBar->ScrollRange, 0);
  EXPECT_EQ(box->VertScrollBar->Position, 0);
  EXPECT_EQ(child->Top, 0);
}

TEST_F(FrameworkTest, PositionReadFromADefinitionWaitsForTheUpdate) {
  TForm* form = MakeForm(200, 100, false);
  form->ControlState |= stReading;
  form->VertScrollBar->WritePosition(5000);
  form->ControlState &= ~stReading;
  EXPECT_EQ(form->VertScrollBar->Position, 5000);  // stored unclamped
  form->UpdateScrollBars();
  EXPECT_EQ(form->VertScrollBar->Position, 0);  // nothing to scroll
  // Assigning another bar copies it and ends the automatic range.
  TControlScrollBar other(form, 1);
  other.Range = 700;
  other.Increment = 30;
  form->WriteVertScrollBar(&other);
  EXPECT_FALSE(form->AutoScroll);
  EXPECT_EQ(form->VertScrollBar->Range, 700);
  EXPECT_EQ(form->VertScrollBar->Increment, 30);
}
