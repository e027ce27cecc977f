// Resizing a side pane at its inner edge: the grip zone, the limits, the
// steps of OnResizing, the tracking line on the screen, the size hint, and
// cancelling by Escape (the cancel the hot key sends) or a right click; a
// combo box's edge, its frame included.
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/HintWindow.h"

namespace {

struct TPaneForm {
  TForm* Form;
  TTestPanel* Pane;
};

// A form of 400 x 200 with a pane of 200 aligned as asked.
TPaneForm MakePane(FrameworkTest& T, TForm* Form, TAlign Align) {
  auto* pane = new TTestPanel(Form);
  pane->Color = 0x00C08040;
  pane->Align = Align;
  pane->SetBounds(0, 0, 200, 100);
  pane->SetParent(Form);
  pane->EdgeResize.ResizeEnabled = true;
  (void)T;
  return {Form, pane};
}

}  // namespace

TEST_F(FrameworkTest, EdgeResizeStartsOnlyInTheGripZone) {
  TForm* form = MakeForm(400, 200);
  TPaneForm p = MakePane(*this, form, alLeft);
  int doubles = 0;
  p.Pane->EdgeResize.OnEdgeDblClick = [&](TObject*) { ++doubles; };
  p.Pane->EdgeResize.MinWidth = 50;
  p.Pane->EdgeResize.MaxWidth = 300;
  ASSERT_EQ(p.Pane->Width, 200);

  // The cursor shows the zone.
  PointerTo(form, 198, 50);
  EXPECT_EQ(p.Pane->Cursor, crSizeWE);
  PointerTo(form, 197, 50);
  EXPECT_EQ(p.Pane->Cursor, crArrow);

  LeftButton(form, 197, 50, true);
  Pump();
  EXPECT_FALSE(p.Pane->EdgeResize.Tracking);
  LeftButton(form, 197, 50, false);
  Pump();
  // The second press of a double click: the double-click zone is a pixel wider.
  p.Pane->PerformMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(197, 50));
  p.Pane->PerformMessage(WM_LBUTTONUP, 0, MAKELPARAM(197, 50));
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(p.Pane->Width, 200);

  Backend().AdvanceClock(1000);
  LeftButton(form, 198, 50, true);
  Pump();
  EXPECT_TRUE(p.Pane->EdgeResize.Tracking);
  PointerTo(form, 250, 50);
  EXPECT_EQ(p.Pane->Width, 200) << "the width follows at the release";
  LeftButton(form, 250, 50, false);
  Pump();
  EXPECT_FALSE(p.Pane->EdgeResize.Tracking);
  EXPECT_EQ(p.Pane->Width, 252);
  form->Free();
}

TEST_F(FrameworkTest, EdgeResizeKeepsToTheLimitsAndTheStepsOfOnResizing) {
  struct TCase {
    const char* What;
    TAlign Align;
    int Min, Max;
    bool Round;       // OnResizing rounds to tens
    int PressX, ToX;  // form client X
    int Line;         // expected line position (client X of the pane, press frame)
    int Width;        // after the release
  } cases[] = {
      {"left pane within the limits", alLeft, 50, 300, false, 199, 260, 260, 261},
      {"left pane beyond the maximum", alLeft, 50, 300, false, 199, 380, 199 + 100, 300},
      {"minimum above the maximum", alLeft, 260, 220, false, 199, 150, 199 + 20, 260},
      {"rounding moves the line in steps, not the release", alLeft, 50, 300, true, 199, 253, 199 + 50, 254},
      {"right pane grows to the left", alRight, 50, 300, false, 201, 150, -50, 251},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TForm* form = MakeForm(400, 200);
    TPaneForm p = MakePane(*this, form, c.Align);
    p.Pane->EdgeResize.MinWidth = c.Min;
    p.Pane->EdgeResize.MaxWidth = c.Max;
    if (c.Round) p.Pane->EdgeResize.OnResizing = [](TObject*, std::int32_t& W) { W = W / 10 * 10; };
    Backend().AdvanceClock(1000);
    LeftButton(form, c.PressX, 50, true);
    Pump();
    ASSERT_TRUE(p.Pane->EdgeResize.Tracking);
    PointerTo(form, c.ToX, 50);
    EXPECT_EQ(p.Pane->EdgeResize.LineX, c.Line);
    LeftButton(form, c.ToX, 50, false);
    Pump();
    EXPECT_EQ(p.Pane->Width, c.Width);
    form->Free();
  }
}

TEST_F(FrameworkTest, EdgeResizeCancelsByEscapeOrARightClickAndLeavesNoLine) {
  int escapes = 0;
  FrameworkHooks().RegisterEscapeKey = [&] { ++escapes; };
  TForm* form = MakeForm(400, 200);
  TPaneForm p = MakePane(*this, form, alLeft);
  p.Pane->EdgeResize.ShowSize = true;
  p.Pane->EdgeResize.OnGetSizeText = [](std::int32_t V, std::string& T) { T = std::to_string(V) + " px"; };
  const std::uint32_t before = Pixel(form, 240, 50);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "Escape" : "right click");
    Backend().AdvanceClock(1000);
    LeftButton(form, 199, 50, true);
    Pump();
    ASSERT_TRUE(p.Pane->EdgeResize.Tracking);
    EXPECT_GE(escapes, 1) << "Escape is registered while the mouse is held";
    PointerTo(form, 240, 50);
    EXPECT_NE(Pixel(form, 240, 50), before) << "the tracking line is drawn";
    ASSERT_NE(p.Pane->EdgeResize.SizeHint, nullptr);
    EXPECT_EQ(p.Pane->EdgeResize.SizeHint->HintText, u"241 px");
    if (round == 0) {
      SendMessageA(GetCapture(), WM_CANCELMODE, 0, 0);  // what the hot key does
    } else {
      POINT s = form->ClientToScreenPoint(POINT{240, 50});
      RECT wr;
      GetWindowRect(form->Handle, &wr);
      Backend().PostMouse(SurfaceOfWindow(form->Handle), s.x - wr.left, s.y - wr.top, TPointerButton::Right, true);
      Pump();
    }
    EXPECT_FALSE(p.Pane->EdgeResize.Tracking);
    EXPECT_EQ(p.Pane->EdgeResize.SizeHint, nullptr);
    EXPECT_EQ(Pixel(form, 240, 50), before) << "the line is gone";
    LeftButton(form, 240, 50, false);
    if (round == 1) {
      POINT s = form->ClientToScreenPoint(POINT{240, 50});
      RECT wr;
      GetWindowRect(form->Handle, &wr);
      Backend().PostMouse(SurfaceOfWindow(form->Handle), s.x - wr.left, s.y - wr.top, TPointerButton::Right, false);
    }
    Pump();
    EXPECT_EQ(p.Pane->Width, 200);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  FrameworkHooks().RegisterEscapeKey = nullptr;
  form->Free();
}

TEST_F(FrameworkTest, EdgeResizeNeedsASideAlignment) {
  TForm* form = MakeForm(400, 200);
  TPaneForm p = MakePane(*this, form, alTop);
  ASSERT_EQ(p.Pane->Width, 400);
  for (int x : {1, 199, 398, 399}) {
    PointerTo(form, x, 50);
    EXPECT_NE(p.Pane->Cursor, crSizeWE) << x;
    Backend().AdvanceClock(1000);
    LeftButton(form, x, 50, true);
    Pump();
    EXPECT_FALSE(p.Pane->EdgeResize.Tracking) << x;
    LeftButton(form, x, 50, false);
    Pump();
  }
  // ResizeSide makes a top pane resizable as if aligned left.
  p.Pane->EdgeResize.ResizeSide = alLeft;
  EXPECT_TRUE(p.Pane->InEdgeGripZone(398, false));
  form->Free();
}

// A control with a border of its own (a combo box's frame): the zone lies
// at its client area's right edge, where the presses arrive.
TEST_F(FrameworkTest, EdgeResizeZoneOfABorderedControlIsInsideItsBorder) {
  TForm* form = MakeForm(400, 200);
  auto* pane = new TPanel(form);
  pane->BorderStyle = PanelBorderSingle;
  pane->SetBounds(0, 0, 200, 100);
  pane->SetParent(form);
  pane->EdgeResize.ResizeEnabled = true;
  pane->EdgeResize.ResizeSide = alLeft;
  pane->EdgeResize.ZoneWidth = 3;
  pane->EdgeResize.MaxWidth = 300;
  Pump();
  const std::int32_t client = pane->GetClientWidth();
  ASSERT_LT(client, pane->Width) << "the border takes a part of the width";
  pane->PerformMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client - 6, 50));
  EXPECT_FALSE(pane->EdgeResize.Tracking);
  pane->PerformMessage(WM_LBUTTONUP, 0, MAKELPARAM(client - 6, 50));
  pane->PerformMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client - 5, 50));
  EXPECT_TRUE(pane->EdgeResize.Tracking);
  pane->PerformMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client + 15, 50));
  pane->PerformMessage(WM_LBUTTONUP, 0, MAKELPARAM(client + 15, 50));
  EXPECT_EQ(pane->Width, 220);
}

// A combo box resized at its right edge, pressed through the pointer after
// the pointer came over its arrow: its frame and the last pixels of its
// client area start the resize, the arrow further in drops the list.
TEST_F(FrameworkTest, AComboBoxEdgeWinsOverItsArrowWithinTheGripZone) {
  TForm* form = MakeForm(300, 200);
  auto* combo = new TComboBox(form);
  combo->SetBounds(10, 10, 120, 25);
  combo->SetParent(form);
  combo->WriteStyle(csDropDownList);
  combo->Items->Add("alpha");
  TEdgeResize& r = combo->EdgeResize;
  r.ResizeEnabled = true;
  r.ResizeSide = alLeft;
  r.ZoneWidth = 3;
  r.MinWidth = 20;
  r.MaxWidth = 300;
  Pump();
  // The box's frame at the right: from the client area's end to the window's.
  POINT clientEnd{combo->GetClientWidth(), 0};
  ClientToScreen(combo->Handle, &clientEnd);
  RECT wr;
  GetWindowRect(combo->Handle, &wr);
  const std::int32_t frame = wr.right - clientEnd.x;
  ASSERT_GT(frame, 0) << "the box has a frame of its own";
  const std::int32_t right = combo->Left + combo->Width, y = combo->Top + combo->Height / 2;
  const std::int32_t zone = frame + r.ZoneWidth + 2;
  for (std::int32_t in = 1; in <= zone + 4; ++in) {
    SCOPED_TRACE(in);
    const std::int32_t x = right - in;
    Backend().AdvanceClock(1000);
    PointerTo(form, right - 10, y);  // over the arrow first
    PointerTo(form, x, y);
    if (in <= zone) { EXPECT_EQ(combo->Cursor, crSizeWE); }
    LeftButton(form, x, y, true);
    Pump();
    EXPECT_EQ(combo->EdgeResize.Tracking, in <= zone);
    EXPECT_EQ(combo->GetDroppedDown(), in > zone);
    if (in <= zone) {
      PointerTo(form, x + 10, y);
      LeftButton(form, x + 10, y, false);
      Pump();
      EXPECT_EQ(combo->Width, 130);
      combo->SetBounds(10, 10, 120, combo->Height);
    } else {
      LeftButton(form, x, y, false);
      combo->SetDroppedDown(false);
      Pump();
    }
    ASSERT_EQ(combo->Width, 120);
  }
  form->Free();
}
