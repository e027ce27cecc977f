// Windows of controls, painting with non-windowed children, the canvas cache,
// the hint window and dragging controls.
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/HintWindow.h"

namespace {

// Checks how controls create windows, route messages, paint and handle drags, by driving them with
// window messages, direct calls and posted pointer events. Tests that depend on painting or queued
// input pump the queue before reading pixels, paint counts or logs. The helpers here stand in for
// parts of that path: a foreign window procedure that takes over a class name, and a panel that
// keeps reflected messages to itself so that its answer can be followed back through the parent.
LRESULT OtherProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Reports the reflected notifications it receives.
class TReflectSpy : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;
  std::vector<UINT> Reflected;

 protected:
  // Records the message number and answers 77 without calling the base, so a 77 returned by the
  // parent can only have come through this child. Messages outside the range must still go to the
  // base, which handles the panel's ordinary window messages.
  void Dispatch(TMessage& M) override {
    if (M.Msg >= cnBase && M.Msg < cnBase + 0x400) {
      Reflected.push_back(M.Msg);
      M.Result = 77;
      return;
    }
    TTestPanel::Dispatch(M);
  }
};

}  // namespace

TEST_F(FrameworkTest, WindowsAreMadeOnDemandParentsFirst) {
  auto* form = new TForm(nullptr);
  auto* outer = new TTestPanel(form);
  outer->SetParent(form);
  auto* inner = new TTestPanel(form);
  inner->SetParent(outer);
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_FALSE(inner->HandleAllocated());
  // Asking for the innermost handle has to create the whole chain, since a child window needs its
  // parent's handle at creation.
  HWND h = inner->GetHandle();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_TRUE(outer->HandleAllocated());
  EXPECT_EQ(GetParent(h), outer->Handle);
  EXPECT_EQ(GetParent(outer->Handle), form->Handle);
  EXPECT_EQ(FindControl(h), inner);
  // A child made without an id has its own handle as id.
  EXPECT_EQ(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(GetWindowLongPtrW(h, GWLP_ID))), h);
  // Every class has a window class of its own with the initial procedure.
  WNDCLASSA cls{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "TTestPanel", &cls));
  EXPECT_EQ(cls.lpfnWndProc, InitialWindowProc);
  // Destroying the windows keeps the objects; they come back when needed.
  form->DestroyHandle();
  EXPECT_FALSE(inner->HandleAllocated());
  EXPECT_FALSE(IsWindow(h));
  // One request rebuilds the chain again, because the parents were destroyed along with the child.
  EXPECT_NE(inner->GetHandle(), nullptr);
  form->Free();
}

TEST_F(FrameworkTest, AWindowClassRegisteredWithAnotherProcedureIsReplaced) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = OtherProc;
  cls.lpszClassName = "TTestEdit";
  // An earlier test may already have registered this name, which would make RegisterClassA fail.
  // The result is not checked because the class may just as well not exist yet.
  UnregisterClassA("TTestEdit", nullptr);
  ASSERT_NE(RegisterClassA(&cls), 0);
  TForm* form = MakeForm();
  auto* edit = new TTestEdit(form);
  edit->SetParent(form);
  // Setting the parent was enough to create the window here, unlike in the test above, where the
  // form had no window yet.
  ASSERT_TRUE(edit->HandleAllocated());
  // This call overwrites cls, so the next check reads the procedure now registered and not the
  // OtherProc filled in above.
  ASSERT_TRUE(GetClassInfoA(nullptr, "TTestEdit", &cls));
  EXPECT_EQ(cls.lpfnWndProc, InitialWindowProc);
  EXPECT_EQ(FindControl(edit->Handle), edit);
}

TEST_F(FrameworkTest, NotificationsAreReflectedToTheChildTheyConcern) {
  TForm* form = MakeForm();
  auto* child = new TReflectSpy(form);
  child->SetParent(form);
  HWND h = child->GetHandle();
  // WM_NOTIFY names its sender inside this structure, so its case passes the structure's address
  // where others pass the handle.
  NMHDR header{h, 0, 0};
  // The expected number is 0xBC00 plus the message: WM_COMMAND is 0x111 and becomes 0xBD11,
  // WM_VSCROLL is 0x115 and becomes 0xBD15.
  struct TCase {
    UINT Msg;
    WPARAM W;
    LPARAM L;
    UINT Reflected;
  } cases[] = {
      {WM_DRAWITEM, reinterpret_cast<WPARAM>(h), 0, 0xBC2B},
      {WM_COMMAND, 0, reinterpret_cast<LPARAM>(h), 0xBD11},
      {WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header), 0xBC4E},
      {WM_VSCROLL, 0, reinterpret_cast<LPARAM>(h), 0xBD15},
      {WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(h), 0xBD38},
      {WM_PARENTNOTIFY, WM_CREATE, reinterpret_cast<LPARAM>(h), 0xBE10},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so the comparison also fails if one message is reflected twice.
    child->Reflected.clear();
    EXPECT_EQ(SendMessageA(form->Handle, c.Msg, c.W, c.L), 77) << std::hex << c.Msg;
    EXPECT_EQ(child->Reflected, (std::vector<UINT>{c.Reflected})) << std::hex << c.Msg;
  }
  // Without a child control the parent's default handling answers.
  EXPECT_EQ(SendMessageA(form->Handle, WM_COMMAND, 5, 0), 0);
}

TEST_F(FrameworkTest, PaintingCoversNonWindowedChildren) {
  TForm* form = MakeForm(200, 120);
  form->SetColor(0x00FFFF);
  auto* panel = new TTestPanel(form);
  panel->SetBounds(10, 10, 100, 80);
  // Colours are written as blue, green, red, while Pixel returns red, green, blue: 0xFF0000 here
  // is read back as 0x0000FF.
  panel->SetColor(0xFF0000);
  panel->SetParent(form);
  auto* box = new TTestBox(form);
  // Bounds are relative to the panel, so the box starts at 10 + 20 = 30 in the form and its centre
  // is at 45, 45.
  box->SetBounds(20, 20, 30, 30);
  box->SetColor(0x00FF00);
  box->SetParent(panel);
  auto* hidden = new TTestBox(form);
  // Covers 70 to 100 across and 30 to 60 down in the form; the pixel read at 85, 45 lies in its
  // middle and must show the panel.
  hidden->SetBounds(60, 20, 30, 30);
  hidden->SetParent(panel);
  hidden->Hide();
  std::vector<TControl*> painted;
  form->OnControlPainted = [&](TControl* c, HDC) { painted.push_back(c); };
  form->Repaint();
  panel->Repaint();
  Pump();
  EXPECT_EQ(Pixel(form, 5, 5), 0xFFFF00u);                  // the form's brush (BGR colour value)
  EXPECT_EQ(Pixel(form, 15, 15), 0x0000FFu);                // the panel
  EXPECT_EQ(Pixel(form, 10 + 20 + 15, 10 + 20 + 15), 0x00FF00u);  // the box inside it
  EXPECT_EQ(Pixel(form, 10 + 20, 10 + 20), 0x000000u);      // its frame
  EXPECT_EQ(Pixel(form, 10 + 75, 10 + 35), 0x0000FFu);      // the hidden box is not painted
  EXPECT_EQ(hidden->Paints, 0);
  EXPECT_NE(std::find(painted.begin(), painted.end(), panel), painted.end());
}

TEST_F(FrameworkTest, DeviceContextCacheHoldsFour) {
  TForm* form = MakeForm();
  std::vector<TTestBox*> boxes;
  for (int i = 0; i < 5; ++i) {
    auto* b = new TTestBox(form);
    b->SetBounds(i * 30, 0, 20, 20);
    b->SetParent(form);
    boxes.push_back(b);
  }
  // No message may be sent between these calls and the checks, because handling one releases the
  // held contexts.
  for (int i = 0; i < 4; ++i) boxes[i]->Canvas->DeviceContext();
  EXPECT_EQ(CachedDeviceContextCount(), 4);
  EXPECT_NE(boxes[0]->Canvas->HeldContext, nullptr);
  boxes[4]->Canvas->DeviceContext();
  EXPECT_EQ(CachedDeviceContextCount(), 4);
  EXPECT_EQ(boxes[0]->Canvas->HeldContext, nullptr);  // the oldest let go
  EXPECT_NE(boxes[4]->Canvas->HeldContext, nullptr);
  // After any message all are released.
  SendMessageA(form->Handle, WM_NULL, 0, 0);
  EXPECT_EQ(CachedDeviceContextCount(), 0);
  // A canvas draws at its control's place in the parent's window.
  boxes[1]->Canvas->Brush->WriteColor(0x0000FF);
  // The box starts at x = 30, so the fill covers 30 to 35 in the form and the pixel at 32, 2 lies
  // inside it.
  boxes[1]->Canvas->FillRect(RECT{0, 0, 5, 5});
  // Drawing outside a paint message leaves the context held, so it is released by hand before the
  // pixel is read.
  FreeDeviceContexts();
  EXPECT_EQ(Pixel(form, 32, 2), 0xFF0000u);
}

TEST_F(FrameworkTest, HintWindowSizesBreaksAndPlacesItsText) {
  auto* hint = App->HintWindow;
  std::u16string text = u"Short words wrap";
  // The text is passed by reference and may be changed to hold breaks; at this width it must come
  // back as it was.
  RECT r = hint->CalcHintRect(1000, text);
  EXPECT_EQ(text, u"Short words wrap");
  EXPECT_GT(r.right, 2 * HintMargin);
  // One word wider than the width gets a space where it stops fitting.
  std::u16string word = u"Incomprehensibilities";
  std::u16string broken = word;
  HDC dc = hint->Canvas->DeviceContext();
  SIZE whole{};
  GetTextExtentPoint32W(dc, word.c_str(), static_cast<int>(word.size()), &whole);
  // Two thirds of the full width forces a break, yet leaves a remainder short enough to need no
  // second one.
  int maxWidth = whole.cx * 2 / 3;
  r = hint->CalcHintRect(maxWidth, broken);
  ASSERT_EQ(broken.size(), word.size() + 1);
  std::size_t space = broken.find(u' ');
  SIZE head{}, longer{};
  GetTextExtentPoint32W(dc, broken.c_str(), static_cast<int>(space), &head);
  // Measures the original word one character past the break. Together with the head this proves
  // that the break is at the last position that fits.
  GetTextExtentPoint32W(dc, word.c_str(), static_cast<int>(space + 1), &longer);
  EXPECT_LE(head.cx, maxWidth);
  EXPECT_GT(longer.cx, maxWidth);
  EXPECT_LE(r.right - 2 * HintMargin, maxWidth);
  // Kept on the screen: below it moves up, left of it moves right.
  struct TCase {
    RECT In;
    // The window is 2 larger than the given rectangle each way and stays 2 clear of the right and
    // bottom edges. A height of 20 becomes 22, giving a top of ScreenHeight - 2 - 22; a width of
    // 100 becomes 102.
    POINT TopLeft;
  } cases[] = {{{100, 100, 200, 120}, {100, 100}},
               {{100, ScreenHeight - 10, 200, ScreenHeight + 10}, {100, ScreenHeight - 2 - 22}},
               {{-40, 100, 60, 120}, {0, 100}},
               {{ScreenWidth - 50, 100, ScreenWidth + 50, 120}, {ScreenWidth - 2 - 102, 100}}};
  for (const auto& c : cases) {
    hint->ActivateHint(c.In, u"Text");
    RECT w;
    GetWindowRect(hint->Handle, &w);
    EXPECT_EQ(w.left, c.TopLeft.x);
    EXPECT_EQ(w.top, c.TopLeft.y);
    EXPECT_EQ(w.right - w.left, c.In.right - c.In.left + 2);
  }
  // The same text at the same place again: no repaint.
  Pump();
  // Counted after a pump, so paints still pending from the loop above are not charged to the calls
  // below.
  int paints = hint->PaintCount;
  // The loop left the hint at the last case's place, so this call moves it and causes the one
  // repaint; the identical call after it adds none.
  hint->ActivateHint(cases[0].In, u"Text");
  hint->ActivateHint(cases[0].In, u"Text");
  Pump();
  int once = hint->PaintCount;
  EXPECT_EQ(once, paints + 1);
  hint->ActivateHint(cases[0].In, u"Text");
  Pump();
  EXPECT_EQ(hint->PaintCount, once);
  // The mouse passes through it.
  EXPECT_EQ(SendMessageA(hint->Handle, WM_NCHITTEST, 0, MAKELPARAM(110, 110)), HTTRANSPARENT);
}

TEST_F(FrameworkTest, DraggingAControl) {
  TForm* form = MakeForm(300, 200);
  auto* source = new TTestBox(form);
  source->SetBounds(10, 10, 40, 40);
  source->SetParent(form);
  auto* target = new TTestPanel(form);
  target->SetBounds(150, 10, 100, 100);
  target->SetParent(form);
  std::vector<std::string> log;
  // A marker that is never dereferenced: it tells an end reported with no target from an end that
  // was not reported.
  TObject* endTarget = reinterpret_cast<TObject*>(1);
  POINT endAt{-1, -1};
  source->OnEndDrag = [&](TObject*, TObject* t, int x, int y) {
    endTarget = t;
    endAt = POINT{x, y};
  };
  target->OnDragOver = [&](TObject*, TObject* s, int, int, TDragState st, bool& accept) {
    log.push_back("over" + std::to_string(st));
    accept = s == source;
  };
  target->OnDragDrop = [&](TObject*, TObject* s, int x, int y) {
    log.push_back("drop@" + std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(s, source);
  };
  HWND top = form->Handle;
  RECT wr;
  GetWindowRect(top, &wr);
  // PostMouse takes positions relative to the window's surface, so client points go through the
  // screen and lose the window's origin. That origin is read once, so the form must not move
  // during the test.
  auto move = [&](int cx, int cy, TPointerButton b = TPointerButton::None, bool down = false) {
    POINT p = form->ClientToScreenPoint(POINT{cx, cy});
    Backend().PostMouse(SurfaceOfWindow(top), p.x - wr.left, p.y - wr.top, b, down);
    Pump();
  };
  // Not past the threshold: no drop, the end reports no target at (0, 0).
  move(20, 20);
  // With false the drag waits for the pointer to travel: 4 pixels, from 20 to 24, do not start it,
  // while the 10 pixels further down do.
  source->BeginDrag(false);
  EXPECT_TRUE(source->Dragging());
  move(24, 20);
  EXPECT_FALSE(DragActive());
  move(24, 20, TPointerButton::Left, false);
  EXPECT_FALSE(source->Dragging());
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(endTarget, nullptr);
  EXPECT_EQ(endAt.x, 0);
  EXPECT_EQ(endAt.y, 0);
  // The capture must be gone even when no drag started, or later mouse input would still go to the
  // captured window.
  EXPECT_EQ(GetCapture(), nullptr);
  // A real drag onto the target.
  move(20, 20);
  source->BeginDrag(false);
  move(30, 20);
  EXPECT_TRUE(DragActive());
  move(170, 30);
  move(175, 35);
  move(175, 35, TPointerButton::Left, false);
  // The target hears state 0 first, then 2 twice, and 1 just before the drop. The drop point is in
  // the target's own coordinates: 175 - 150 and 35 - 10 give 25, 25.
  EXPECT_EQ(log, (std::vector<std::string>{"over0", "over2", "over2", "over1", "drop@25,25"}));
  EXPECT_EQ(endTarget, target);
  EXPECT_EQ(endAt.x, 25);
  EXPECT_EQ(endAt.y, 25);
  // Escape, or a modal loop, ends a drag without drop.
  log.clear();
  move(20, 20);
  // With true the drag starts at once, without waiting for the threshold.
  source->BeginDrag(true);
  move(170, 30);
  CancelDrag();
  EXPECT_FALSE(source->Dragging());
  // The previous drag left the target here, so a null shows that cancelling reported an end of its
  // own.
  EXPECT_EQ(endTarget, nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("drop@25,25")), 0);
}
