// Controls: bounds, text, mouse handling, clicks, pop-up menus, the wheel and
// scaling.
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ControlHelpers.h"
#include "ui/framework/widgets/Menus.h"

namespace {

// Drives controls by sending window messages or calling their methods, then compares the handlers'
// records and the controls' state with what is expected. A test box has no window, so its mouse
// messages go to the window of its parent, which finds the control under the point and passes the
// point on in the control's own coordinates. The menu spy notes the count and place of each pop-up
// instead of opening a menu, so no test waits in a menu loop. Several tables run on one control
// and rely on the state the previous row left.
struct TMenuSpy : TPopupMenu {
  using TPopupMenu::TPopupMenu;
  int Shown = 0;
  POINT At{};
  void Popup(int X, int Y) override {
    ++Shown;
    At = POINT{X, Y};
  }
};

// Sends a mouse message to a form's window at a client point.
LRESULT Mouse(TForm* Form, UINT Msg, int X, int Y, WPARAM Keys = 0) {
  // The message is sent, not posted, so the handlers have run by the time this returns. The point
  // is the form's: (15, 15) reaches a box placed at (10, 10) as (5, 5).
  return SendMessageA(Form->Handle, Msg, Keys, MAKELPARAM(X, Y));
}

}  // namespace

// Writing a bound that is already in place must still set its scale flag, because scaling during
// loading goes by those flags, but it must not repaint anything.
TEST_F(FrameworkTest, SettingABoundToItsValueOnlyMarksIt) {
  TForm* form = MakeForm();
  auto* box = new TTestBox(form);
  box->SetBounds(10, 10, 20, 20);
  box->SetParent(form);
  Pump();
  int realigned = 0;
  int paints = box->Paints;
  form->OnControlPainted = [&](TControl*, HDC) { ++realigned; };
  // Cleared so that the flag checked below can come from WriteLeft alone, not from SetBounds.
  box->ScaleFlags = 0;
  box->WriteLeft(10);
  Pump();
  EXPECT_EQ(box->ScaleFlags, sclLeft);
  EXPECT_EQ(box->Paints, paints);
  EXPECT_EQ(realigned, 0);
  // A real move must repaint, which shows that the unchanged paint count above was not merely a
  // counter that never moves.
  box->WriteLeft(11);
  Pump();
  EXPECT_GT(box->Paints, paints);
}

TEST_F(FrameworkTest, TextOfControlsWithAndWithoutWindows) {
  TForm* form = MakeForm();
  auto* box = new TTestBox(form);
  box->SetParent(form);
  int changes = 0;
  box->OnHintShow = nullptr;
  box->SetText("Hello");
  EXPECT_EQ(box->KeptText, "Hello");
  EXPECT_EQ(box->GetText(), "Hello");
  // Room for three characters and the terminating zero: "Hello" is cut to "Hel" and the result is
  // 3, the number copied without the zero.
  char buffer[4];
  EXPECT_EQ(box->PerformMessage(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_STREQ(buffer, "Hel");
  // A windowed control keeps its text while it has no window and hands it
  // to the window when one is made, and back when the window goes.
  auto* panel = new TTestPanel(form);
  panel->SetText("Caf\xE9");
  EXPECT_EQ(panel->KeptText, "Caf\xE9");
  // Giving the panel a parent is enough here to make its window; the handle is not asked for.
  panel->SetParent(form);
  ASSERT_TRUE(panel->HandleAllocated());
  // The text lives in one place at a time: once the window holds it, the kept copy is empty. The
  // 8-bit \xE9 becomes U+00E9 in the window and comes back as \xE9.
  EXPECT_TRUE(panel->KeptText.empty());
  EXPECT_EQ(GetWindowTextString(panel->Handle), u"Caf\u00E9");
  EXPECT_EQ(panel->GetText(), "Caf\xE9");
  panel->DestroyHandle();
  EXPECT_EQ(panel->KeptText, "Caf\xE9");
  (void)changes;
}

// The order is part of the contract: the click comes after the press but before OnMouseUp, and a
// double click fires OnDblClick before its second OnMouseDown. A release outside the control gives
// no click.
TEST_F(FrameworkTest, ClicksPressesAndReleases) {
  TForm* form = MakeForm();
  auto* box = new TTestBox(form);
  box->SetBounds(10, 10, 40, 40);
  box->SetParent(form);
  std::vector<std::string> log;
  box->OnClick = [&](TObject*) { log.push_back("click"); };
  box->OnDblClick = [&](TObject*) { log.push_back("dblclick"); };
  // An entry reads as button number, "d" for a press with ssDouble, then the point in the box's
  // coordinates; "down0d@5,5" is the second press of a left double click.
  box->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    log.push_back("down" + std::to_string(b) + ((s & ssDouble) ? "d" : "") + "@" + std::to_string(x) + "," +
                  std::to_string(y));
  };
  box->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    log.push_back("up" + std::to_string(b) + "@" + std::to_string(x) + "," + std::to_string(y));
  };
  struct TCase {
    const char* Name;
    bool DoubleClicks;
    std::vector<std::pair<UINT, POINT>> Messages;  // form client points
    std::vector<std::string> Expected;
  } cases[] = {
      {"a click", true, {{WM_LBUTTONDOWN, {15, 15}}, {WM_LBUTTONUP, {16, 16}}}, {"down0@5,5", "click", "up0@6,6"}},
      {"a double click", true,
       {{WM_LBUTTONDOWN, {15, 15}}, {WM_LBUTTONUP, {15, 15}}, {WM_LBUTTONDBLCLK, {15, 15}}, {WM_LBUTTONUP, {15, 15}}},
       {"down0@5,5", "click", "up0@5,5", "dblclick", "down0d@5,5", "up0@5,5"}},
      {"a double click without double clicks", false,
       {{WM_LBUTTONDOWN, {15, 15}}, {WM_LBUTTONUP, {15, 15}}, {WM_LBUTTONDBLCLK, {15, 15}}, {WM_LBUTTONUP, {15, 15}}},
       {"down0@5,5", "click", "up0@5,5", "down0@5,5", "click", "up0@5,5"}},
      // The capture keeps the release with the control that was pressed.
      {"released outside", true, {{WM_LBUTTONDOWN, {15, 15}}, {WM_LBUTTONUP, {200, 150}}}, {"down0@5,5", "up0@190,140"}},
      {"right button", true, {{WM_RBUTTONDOWN, {15, 15}}, {WM_RBUTTONUP, {15, 15}}}, {"down1@5,5", "up1@5,5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    log.clear();
    // All rows share one box, so the flag is set or cleared for each. Without it the double-click
    // message counts as a plain press, and a second click follows.
    if (c.DoubleClicks) box->StyleFlags |= sfDoubleClicks;
    else box->StyleFlags &= ~sfDoubleClicks;
    // A release at (200, 150) is far outside the box, yet it arrives as (190, 140), the point less
    // the box's corner.
    for (const auto& [msg, p] : c.Messages) Mouse(form, msg, p.x, p.y);
    EXPECT_EQ(log, c.Expected);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// OnClick runs before OnMouseUp, so a box freed by its click must not receive the release that is
// still being handled.
TEST_F(FrameworkTest, AControlFreedByItsClickIsNotTouchedAgain) {
  TForm* form = MakeForm();
  auto* box = new TTestBox(form);
  box->SetBounds(10, 10, 40, 40);
  box->SetParent(form);
  bool upAfterFree = false;
  box->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { upAfterFree = true; };
  box->OnClick = [box](TObject*) { box->Free(); };
  Mouse(form, WM_LBUTTONDOWN, 15, 15);
  Mouse(form, WM_LBUTTONUP, 15, 15);
  EXPECT_FALSE(upAfterFree);
  EXPECT_EQ(form->GetControlCount(), 0);
}

TEST_F(FrameworkTest, AControlFreedByAnyOfItsEventsIsNotTouchedAgain) {
  // Each case frees the control from one handler; the handling that follows
  // (the press after a double click, the edge drag after a move, the pop-up
  // menu after a right release, the default key handling) must leave it alone.
  enum TFreer { fDblClick, fMove, fRightUp, fUpOnCancel, fKeyDown };
  struct TCase {
    const char* Name;
    TFreer Freer;
    std::vector<std::pair<UINT, POINT>> Messages;  // form client points; WM_CANCELMODE and keys go to the form
  } cases[] = {
      {"its double click", fDblClick,
       {{WM_LBUTTONDOWN, {15, 15}}, {WM_LBUTTONUP, {15, 15}}, {WM_LBUTTONDBLCLK, {15, 15}}}},
      {"a move over it", fMove, {{WM_MOUSEMOVE, {12, 15}}}},
      {"its right release", fRightUp, {{WM_RBUTTONDOWN, {15, 15}}, {WM_RBUTTONUP, {15, 15}}}},
      {"its release when the press is cancelled", fUpOnCancel, {{WM_LBUTTONDOWN, {15, 15}}, {WM_CANCELMODE, {}}}},
      {"a key", fKeyDown, {{WM_KEYDOWN, {}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case destroys its control, so each gets a new form, which is freed at the end of the
    // round.
    TForm* form = MakeForm();
    bool freed = false;
    int eventsAfterFree = 0;
    TControl* target = nullptr;
    if (c.Freer == fKeyDown) {
      auto* edit = new TTestEdit(form);
      edit->SetBounds(10, 10, 40, 40);
      edit->SetParent(form);
      // The flag is set before Free, because the handler belongs to the edit and its captures may
      // go with it.
      edit->OnKeyDown = [&freed, edit](TObject*, WORD&, TShiftState) {
        freed = true;
        edit->Free();
      };
      target = edit;
    } else {
      auto* box = new TTestBox(form);
      box->SetBounds(10, 10, 40, 40);
      box->SetParent(form);
      box->StyleFlags |= sfDoubleClicks;
      // The edge grip makes the moves and releases reach the edge drag.
      box->WriteAlign(alLeft);
      box->EdgeResize.ResizeEnabled = true;
      auto* menu = new TMenuSpy(form);
      box->WritePopupMenu(menu);
      // Sets the flag first for the same reason: after Free, neither the box nor the captures of
      // the running handler may be used.
      auto freeIt = [&freed, box] {
        freed = true;
        box->Free();
      };
      box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { eventsAfterFree += freed; };
      // freeIt is captured by copy because it is local to this branch and gone before the messages
      // are sent; the variables captured by reference last until the end of the round.
      box->OnMouseUp = [&, freeIt](TObject*, TMouseButton b, TShiftState, int, int) {
        // Counted before freeing, so the release that frees the box adds 0 and one that comes
        // after the free adds 1.
        eventsAfterFree += freed;
        if ((c.Freer == fRightUp && b == mbRight) || (c.Freer == fUpOnCancel && b == mbLeft)) freeIt();
      };
      box->OnDblClick = [&, freeIt](TObject*) {
        if (c.Freer == fDblClick) freeIt();
      };
      box->OnMouseMove = [&, freeIt](TObject*, TShiftState, int, int) {
        if (c.Freer == fMove) freeIt();
      };
      target = box;
    }
    for (const auto& [msg, p] : c.Messages) {
      // The box has no window, so the cancel goes to the form, whose window received the press.
      if (msg == WM_CANCELMODE) SendMessageA(form->Handle, WM_CANCELMODE, 0, 0);
      else if (msg == WM_KEYDOWN) SendMessageA(static_cast<TWinControl*>(target)->Handle, WM_KEYDOWN, 'A', 1);
      else Mouse(form, msg, p.x, p.y);
    }
    EXPECT_TRUE(freed);
    EXPECT_EQ(eventsAfterFree, 0);
    // Freeing a control must also take it out of its parent's list and let go of the mouse
    // capture.
    EXPECT_EQ(form->GetControlCount(), 0);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    form->Free();
  }
}

// A cancelled press still ends with OnMouseUp, so a handler can undo what it began on the press.
// The point (-1, -1) lies outside the control, and no click follows.
TEST_F(FrameworkTest, CancelModeEndsAPressOutsideTheControl) {
  TForm* form = MakeForm();
  auto* box = new TTestBox(form);
  box->SetBounds(10, 10, 40, 40);
  box->SetParent(form);
  POINT up{};
  bool clicked = false;
  box->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) { up = POINT{x, y}; };
  box->OnClick = [&](TObject*) { clicked = true; };
  Mouse(form, WM_LBUTTONDOWN, 15, 15);
  EXPECT_EQ(GetCaptureControl(), box);
  SendMessageA(form->Handle, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(up.x, -1);
  EXPECT_EQ(up.y, -1);
  EXPECT_FALSE(clicked);
}

TEST_F(FrameworkTest, PopupMenuOfTheNearestControlThatHasOne) {
  TForm* form = MakeForm();
  auto* panel = new TTestPanel(form);
  panel->SetBounds(10, 10, 200, 150);
  panel->SetParent(form);
  auto* box = new TTestBox(form);
  box->SetBounds(10, 10, 40, 40);
  box->SetParent(panel);
  auto* menu = new TMenuSpy(form);
  panel->WritePopupMenu(menu);
  // The box has no menu: its parent's is shown, for the parent.
  SendMessageA(panel->Handle, WM_RBUTTONUP, 0, MAKELPARAM(15, 15));
  EXPECT_EQ(menu->Shown, 1);
  EXPECT_EQ(menu->PopupComponent, panel);
  // (15, 15) in the panel is (5, 5) in the box. The menu belongs to the panel, but it opens at the
  // point that was hit.
  POINT expected = box->ClientToScreenPoint(POINT{5, 5});
  EXPECT_EQ(menu->At.x, expected.x);
  EXPECT_EQ(menu->At.y, expected.y);
  // A parent that offers its menu to itself only.
  panel->StyleFlags |= sfOwnPopupOnly;
  // The point is over the box again, so the search starts there and climbs to the panel, whose
  // flag now withholds its menu from children.
  SendMessageA(panel->Handle, WM_RBUTTONUP, 0, MAKELPARAM(15, 15));
  EXPECT_EQ(menu->Shown, 1);
  // The context-menu key opens it at the control's corner, not with Shift.
  panel->StyleFlags &= ~sfOwnPopupOnly;
  SendMessageA(panel->Handle, WM_KEYDOWN, VK_APPS, 0);
  EXPECT_EQ(menu->Shown, 2);
  EXPECT_EQ(menu->PopupComponent, panel);
  BYTE keys[256] = {};
  // The high bit marks a key as held down.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(panel->Handle, WM_KEYDOWN, VK_APPS, 0);
  EXPECT_EQ(menu->Shown, 2);
  // The keyboard state outlasts the message, so Shift is released again before anything else reads
  // it.
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  // A freed menu is forgotten.
  menu->Free();
  // The panel must drop its pointer when the menu is freed, or the next right click would use a
  // dead menu.
  EXPECT_EQ(panel->PopupMenu, nullptr);
}

TEST_F(FrameworkTest, WheelScrollsByLinesPerNotch) {
  TForm* form = MakeForm(200, 100);
  auto* box = new TScrollBox(form);
  box->SetBounds(0, 0, 200, 100);
  box->SetParent(form);
  auto* tall = new TTestBox(form);
  // Ten times the height of the scroll box, so none of the positions below comes near the end of
  // the range.
  tall->SetBounds(0, 0, 50, 1000);
  tall->SetParent(box);
  Pump();
  box->VertScrollBar->WritePosition(100);
  ASSERT_EQ(box->VertScrollBar->Position, 100);
  PointerTo(form, 50, 50);
  // Rows build on each other, starting from 100. One notch of 120 moves 24: -120 gives 124, and
  // -240 gives 100 + 48 = 148. A part of a notch counts as a whole one, so 60 goes from 124 back
  // to 100, and 0 moves nothing.
  struct TCase {
    short Delta;
    int Expected;
  } cases[] = {{-120, 124}, {60, 100}, {-240, 148}, {0, 148}, {120, 124}};
  for (const auto& c : cases) {
    // The delta travels as a signed 16-bit value in the high word of wParam; a negative one is
    // passed as its bit pattern.
    SendMessageA(box->Handle, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.Delta)), 0);
    EXPECT_EQ(box->VertScrollBar->Position, c.Expected) << c.Delta;
  }
  // A control whose wheel goes to another passes the message on when the
  // pointer is over that one.
  auto* other = new TTestPanel(form);
  other->SetBounds(0, 0, 10, 10);
  other->SetParent(form);
  other->WheelControl = box;
  // The pointer is at (50, 50), outside this 10 by 10 panel and over the scroll box, so the
  // message is passed on and 124 becomes 148.
  SendMessageA(other->Handle, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(box->VertScrollBar->Position, 148);
}

// Scaling by 3/2 turns 11 into 16.5, rounded to 17. When position and size both scale, the edges
// are scaled and the size is their difference: the right edge 112 gives 168, so the width is 168 -
// 17 = 151. When the size scales alone, 101 gives 151.5, rounded to 152. The fixed-size flags keep
// 101 by 21 while the position still scales.
TEST_F(FrameworkTest, ScalingALoadedControlScalesItsEdges) {
  struct TCase {
    std::uint8_t Flags;
    bool Loading;
    std::uint16_t Style;
    RECT Expected;
  } cases[] = {
      {sclLeft | sclTop | sclWidth | sclHeight, true, 0, {17, 17, 17 + 151, 17 + 31}},
      {sclWidth | sclHeight, true, 0, {11, 11, 11 + 152, 11 + 32}},
      {0, true, 0, {11, 11, 112, 32}},
      {0, false, 0, {17, 17, 168, 48}},  // not loading: every bound scales
      {sclAll, true, sfFixedWidth | sfFixedHeight, {17, 17, 17 + 101, 17 + 21}},
  };
  for (const auto& c : cases) {
    auto* box = new TTestBox(nullptr);
    box->SetBounds(11, 11, 101, 21);
    box->StyleFlags |= c.Style;
    if (c.Loading) box->ComponentState |= csLoading;
    // Set after SetBounds, which may mark bounds itself. While loading, just the flagged bounds
    // scale; otherwise the flags do not matter.
    box->ScaleFlags = c.Flags;
    box->ChangeScale(3, 2);
    RECT r = box->GetBoundsRect();
    EXPECT_TRUE(EqualRect(&r, &c.Expected)) << int(c.Flags) << ": " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom;
    // The marks are used up by one scaling, so a later one does not act on them again.
    EXPECT_EQ(box->ScaleFlags, 0);
    box->Free();
  }
}

TEST_F(FrameworkTest, MouseEnterAndLeaveRiseToTheParents) {
  TForm* form = MakeForm();
  auto* panel = new TTestPanel(form);
  panel->SetParent(form);
  auto* box = new TTestBox(form);
  box->SetParent(panel);
  std::vector<std::pair<UINT, LPARAM>> seen;
  // The old procedure is copied into the closure before the new one is assigned, so the form
  // records the message and then handles it as before.
  form->WindowProc = [form, &seen, old = form->WindowProc](TMessage& m) {
    if (m.Msg == cmMouseEnter || m.Msg == cmMouseLeave) seen.push_back({m.Msg, m.LParam});
    old(m);
  };
  box->PerformMessage(cmMouseEnter);
  box->PerformMessage(cmMouseLeave);
  // The box is two levels down, and each message must reach the form once, not once for every
  // parent on the way.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, cmMouseEnter);
  // LParam names the control the pointer entered, not the parent that passed the message on.
  EXPECT_EQ(seen[0].second, reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(seen[1].first, cmMouseLeave);
  (void)form;
}

TEST_F(FrameworkTest, ColourFollowsTheParentUntilSetOwnColour) {
  TForm* form = MakeForm();
  form->SetColor(0x123456);
  auto* panel = new TTestPanel(form);
  panel->SetParent(form);
  auto* box = new TTestBox(form);
  box->SetParent(panel);
  EXPECT_EQ(panel->Color, 0x123456);
  EXPECT_EQ(box->Color, 0x123456);
  form->SetColor(0x654321);
  EXPECT_EQ(box->Color, 0x654321);
  EXPECT_TRUE(box->ParentColor);
  // Setting a colour of its own ends the box's tie to its parent, so the form's next change
  // reaches the panel and stops short of the box.
  box->SetColor(0x0000FF);
  EXPECT_FALSE(box->ParentColor);
  form->SetColor(0x00FF00);
  EXPECT_EQ(panel->Color, 0x00FF00);
  EXPECT_EQ(box->Color, 0x0000FF);
}

TEST_F(FrameworkTest, HintOfAClippedTextAndFontNamesOfSelfDrawnControls) {
  TForm* main = MakeForm();
  App->MainForm = main;
  auto* edit = new TTestEdit(main);
  edit->SetParent(main);
  edit->SetBounds(0, 0, 60, 20);
  struct TCase {
    const char* Text;
    bool Clipped;
  } cases[] = {{"Short", false}, {"A text far too long for sixty pixels", true}, {"", false}};
  for (const auto& c : cases) {
    edit->SetText(c.Text);
    // A stale hint shows that a text that fits, or an empty one, clears the hint instead of
    // leaving it.
    edit->Hint = "old";
    SetHintIfClipped(edit);
    EXPECT_EQ(edit->Hint, c.Clipped ? std::string(c.Text) : std::string()) << c.Text;
  }
  // Self-drawn controls take the name all the way down; other children get Arial.
  auto* outer = new TTestPanel(main);
  outer->SetParent(main);
  auto* inner = new TTestPanel(main);
  inner->SetParent(outer);
  auto* box = new TTestBox(main);
  box->SetParent(outer);
  auto* deep = new TTestBox(main);
  deep->SetParent(inner);
  // One call on the outer panel has to reach both levels: the inner panel takes the name, and the
  // boxes in either panel get the fallback.
  SetControlFontName(outer, "DejaVu Sans");
  EXPECT_EQ(outer->Font->ReadName(), "DejaVu Sans");
  // The canvas keeps a font of its own, so it has to be changed along with the control's.
  EXPECT_EQ(outer->Canvas->Font->ReadName(), "DejaVu Sans");
  EXPECT_EQ(inner->Font->ReadName(), "DejaVu Sans");
  EXPECT_EQ(box->Font->ReadName(), "Arial");
  EXPECT_EQ(deep->Font->ReadName(), "Arial");
}
