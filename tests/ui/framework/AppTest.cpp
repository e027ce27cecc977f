// The application object: the loop step, idle handling, keys before the
// system, hints on the fake clock, exceptions, top-most windows and cursors.
#include "core/Exceptions.h"
#include "platform/nls/CodePages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/HintWindow.h"

namespace {

// The hint window may not exist yet, or may exist without a handle, so both are tested before its
// visibility is asked for.
bool HintShown() {
  return App->HintWindow && App->HintWindow->HandleAllocated() && IsWindowVisible(App->HintWindow->Handle);
}

// The box covers 40 x 40 pixels from (X, 10). A pointer at y = 20 and ten pixels right of X is
// therefore inside it, which the moves in the tests rely on.
TTestBox* AddHinted(TForm* Form, const char* Hint, int X) {
  auto* box = new TTestBox(Form);
  box->SetBounds(X, 10, 40, 40);
  box->Hint = Hint;
  box->SetParent(Form);
  return box;
}

// A timer with this empty callback does nothing but give a waiting loop step a message to wake up
// on.
void keepAlive(HWND, UINT, UINT_PTR, DWORD) {}

}  // namespace

TEST_F(FrameworkTest, IdleStepCancelsAPendingHintCallsOnIdleOnceAndWaits) {
  TForm* form = MakeForm();
  AddHinted(form, "A hint", 10);
  form->SetFocus();
  PointerTo(form, 20, 20);
  ASSERT_NE(App->HintControl, nullptr);
  // The pointer leaves for no control at all.
  Backend().PostMouse(SurfaceOfWindow(form->Handle), -50, -50);
  PumpPendingMessages();
  int idles = 0;
  App->OnIdle = [&] { ++idles; };
  // Without this timer the queue could stay empty, and a step that waits for a message would have
  // nothing to end it.
  UINT_PTR timer = SetTimer(nullptr, 0, 1000, keepAlive);
  App->HandleMessage();
  EXPECT_EQ(App->HintControl, nullptr);
  EXPECT_EQ(App->MouseControl, nullptr);
  EXPECT_EQ(idles, 1);
  // With nothing left to do, a step waits for the next message.
  Pump();
  // The exact comparison is possible because the clock is a fake one: the time that passes is the
  // timer's period and no more.
  DWORD before = GetTickCount();
  App->HandleMessage();
  EXPECT_EQ(idles, 2);
  EXPECT_EQ(GetTickCount() - before, 1000u);
  KillTimer(nullptr, timer);
}

TEST_F(FrameworkTest, QuitEndsTheLoopWithoutBeingDispatched) {
  MakeForm();
  int seen = 0;
  App->OnMessage = [&](MSG& m, bool&) {
    if (m.message == WM_QUIT) ++seen;
  };
  // The quit message is queued before Run starts, so the loop finds it at once. The handler above
  // would count it if it were offered like other messages.
  PostQuitMessage(0);
  App->Run();
  EXPECT_TRUE(App->Terminated);
  EXPECT_EQ(seen, 0);
}

TEST_F(FrameworkTest, KeysAreOfferedToControlsUnlessTheMouseIsCaptured) {
  TForm* form = MakeForm();
  auto* edit = new TTestEdit(form);
  edit->SetParent(form);
  std::vector<UINT> seen;
  // The capture copies the old procedure before the new one is assigned, so calls are recorded and
  // then passed on unchanged.
  edit->WindowProc = [edit, &seen, old = edit->WindowProc](TMessage& m) {
    if (m.Msg == cnKeyDown || m.Msg == WM_KEYDOWN) seen.push_back(m.Msg);
    old(m);
  };
  PostMessageA(edit->GetHandle(), WM_KEYDOWN, 'A', 1);
  App->ProcessPendingMessages();
  EXPECT_EQ(seen, (std::vector<UINT>{cnKeyDown, WM_KEYDOWN}));
  seen.clear();
  // With the mouse captured by the form, the cnKeyDown offer is skipped, but the key itself still
  // reaches the edit.
  SetCapture(form->Handle);
  PostMessageA(edit->GetHandle(), WM_KEYDOWN, 'A', 1);
  App->ProcessPendingMessages();
  ReleaseCapture();
  EXPECT_EQ(seen, (std::vector<UINT>{WM_KEYDOWN}));
}

TEST_F(FrameworkTest, HintTimingOnTheFakeClock) {
  TForm* form = MakeForm();
  TTestBox* first = AddHinted(form, "First hint", 10);
  TTestBox* second = AddHinted(form, "Second hint", 100);
  TTestBox* quiet = AddHinted(form, "Never shown", 200);
  // A non-zero result refuses the hint.
  quiet->OnHintShow = [](TMessage& m) { m.Result = 1; };
  form->SetFocus();
  Pump();
  // The rows form one continuous story: each Advance is added to the time already passed, and each
  // row starts from the state the last one left. The limits are tested from both sides, with 499 +
  // 1 = 500 ms to show, 49 + 1 = 50 ms to switch while a hint is up, and 14999 + 1 = 15000 ms to
  // hide.
  struct TStep {
    const char* What;
    int MoveToX;  // -1: stay
    DWORD Advance;
    bool Shown;
    TControl* HintFor;
  } steps[] = {
      {"over the first control", 20, 0, false, first},
      {"just before the show delay", -1, 499, false, first},
      {"at the show delay", -1, 1, true, first},
      {"to the next control: the short delay", 110, 49, false, second},
      {"the switch delay passed", -1, 1, true, second},
      {"just before the hide delay", -1, 14999, true, second},
      {"hidden after the hide delay", -1, 1, false, second},
      {"a control that refuses its hint", 210, 500, false, nullptr},
      {"the next control waits the full delay", 20, 499, false, first},
      {"...and then shows", -1, 1, true, first},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.What);
    if (s.MoveToX >= 0) PointerTo(form, s.MoveToX, 20);
    // A row without an advance also skips the pump, so it checks the state right after the pointer
    // has moved.
    if (s.Advance) {
      Backend().AdvanceClock(s.Advance);
      Pump();
    }
    EXPECT_EQ(HintShown(), s.Shown);
    // HintFor is null in the row where the hint is refused, so it may be read only when a hint is
    // expected.
    if (s.Shown) {
      EXPECT_EQ(App->HintWindow->HintText, AnsiToWide(s.HintFor->Hint));
    }
    EXPECT_EQ(App->HintControl, s.HintFor);
  }
  // A key hides the hint at once.
  PostMessageA(form->Handle, WM_KEYDOWN, 'A', 1);
  App->ProcessPendingMessages();
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(App->HintControl, nullptr);
}

TEST_F(FrameworkTest, HintPlacementFollowsTheHintInfo) {
  TForm* form = MakeForm(400, 200);
  form->SetBounds(ScreenWidth - 430, 100, form->Width, form->Height);
  Pump();
  TTestBox* box = AddHinted(form, "To the right", 340);
  // The handler edits the hint info in place and leaves the result alone, so the hint is still
  // shown, only elsewhere.
  box->OnHintShow = [](TMessage& m) { reinterpret_cast<THintInfo*>(m.LParam)->ShowRight = 1; };
  form->SetFocus();
  PointerTo(form, 350, 20);
  Backend().AdvanceClock(500);
  Pump();
  ASSERT_TRUE(HintShown());
  RECT r;
  GetWindowRect(App->HintWindow->Handle, &r);
  POINT origin = box->ClientToScreenPoint(POINT{0, 0});
  // No room to the right of the control near the screen's edge: it goes to the left.
  EXPECT_EQ(r.right, origin.x - 5 + 2);
  EXPECT_EQ(r.top, origin.y);
  // Below the pointer by three fifths of the cursor height otherwise.
  box->OnHintShow = nullptr;
  // The hint is cancelled and the pointer taken to an empty part of the form first, so that coming
  // back to the box counts as a new entry and starts the full delay.
  App->CancelHint();
  PointerTo(form, 10, 100);
  PointerTo(form, 350, 20);
  Backend().AdvanceClock(500);
  Pump();
  ASSERT_TRUE(HintShown());
  GetWindowRect(App->HintWindow->Handle, &r);
  POINT cursor;
  GetCursorPos(&cursor);
  // Multiplying before dividing matters in integers: a height of 32 gives 96 / 5 = 19, while 32 /
  // 5 * 3 would give 18.
  EXPECT_EQ(r.top, cursor.y + GetSystemMetrics(SM_CYCURSOR) * 3 / 5);
}

TEST_F(FrameworkTest, ExceptionsAreReportedAndTheLoopGoesOn) {
  TForm* form = MakeForm();
  auto* box = new TTestBox(form);
  box->SetBounds(10, 10, 40, 40);
  box->SetParent(form);
  std::vector<std::string> boxes;
  SetSystemMessageBox([&](HWND, const std::string& Text, const std::string&, UINT) {
    boxes.push_back(Text);
    return IDOK;
  });
  int clicks = 0;
  // Each click takes another path: the framework error goes to the fixture's error list, EAbort is
  // reported nowhere, the plain int ends up in a message box, and the fourth click shows that the
  // loop survived all three.
  box->OnClick = [&](TObject*) {
    ++clicks;
    if (clicks == 1) throw EQuilloraError("The first click failed.");
    if (clicks == 2) throw EAbort();
    if (clicks == 3) throw 42;
  };
  for (int i = 0; i < 4; ++i) {
    // The messages go to the form, not to the box: (15, 15) lies inside the box, so the form has
    // to pass them on.
    PostMessageA(form->Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15));
    PostMessageA(form->Handle, WM_LBUTTONUP, 0, MAKELPARAM(15, 15));
    App->ProcessPendingMessages();
  }
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(Errors, (std::vector<std::string>{"The first click failed."}));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Exception int"}));
  // The mouse capture taken by the press must be given up even when the click handler throws.
  EXPECT_EQ(GetCapture(), nullptr);
  // Without an OnException handler the message box shows the message.
  App->OnException = nullptr;
  App->OnIdle = [] { throw EQuilloraError("Idle failed."); };
  UINT_PTR timer = SetTimer(nullptr, 0, 10, keepAlive);
  App->HandleMessage();
  KillTimer(nullptr, timer);
  EXPECT_EQ(boxes.back(), "Idle failed.");
  // The replacement holds a reference to the local list, so it must be removed before the test
  // returns.
  SetSystemMessageBox(nullptr);
}

TEST_F(FrameworkTest, NestedTopMostNormalisationNeedsAsManyRestores) {
  TForm* main = MakeForm();
  App->MainForm = main;
  TForm* tool = MakeForm(50, 50);
  // Assigning the field does not move the window by itself here, so the next line makes it
  // top-most explicitly.
  tool->FormStyle = fsStayOnTop;
  SetWindowPos(tool->Handle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  auto topMost = [&] { return (GetWindowLongW(tool->Handle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  ASSERT_TRUE(topMost());
  App->NormalizeTopMosts(false);
  EXPECT_FALSE(topMost());
  App->NormalizeTopMosts(false);
  // Two normalisations are open at this point, so the first restore only lowers the count and the
  // window stays normal.
  App->RestoreTopMosts();
  EXPECT_FALSE(topMost());
  App->RestoreTopMosts();
  EXPECT_TRUE(topMost());
  App->RestoreTopMosts();  // unbalanced: nothing happens
  EXPECT_TRUE(topMost());
}

TEST_F(FrameworkTest, CursorTable) {
  EXPECT_EQ(App->GetCursorHandle(0), nullptr);
  EXPECT_EQ(CursorShapeId(App->GetCursorHandle(20)), 32649);
  EXPECT_EQ(CursorShapeId(App->GetCursorHandle(1)), 32512);
  EXPECT_EQ(CursorShapeId(App->GetCursorHandle(7)), 32648);
  HCURSOR hand = App->GetCursorHandle(17);
  EXPECT_NE(hand, nullptr);
  EXPECT_NE(CursorShapeId(hand), 32649);
  // Numbers outside the table, above it or negative, give a null handle instead of a failure.
  EXPECT_EQ(App->GetCursorHandle(58), nullptr);
  EXPECT_EQ(App->GetCursorHandle(-1), nullptr);
}

TEST_F(FrameworkTest, WindowHooksSeeTheApplicationWindowFirst) {
  std::vector<UINT> seen;
  int owner = 0;
  // Returning true marks a message as handled. The address of owner serves only as a key by which
  // the hook is found again.
  App->AddWindowHook([&](TMessage& m) {
    seen.push_back(m.Msg);
    return m.Msg == WM_USER + 1;
  }, &owner);
  EXPECT_EQ(SendMessageA(App->Handle, WM_USER + 1, 0, 0), 0);
  SendMessageA(App->Handle, WM_USER + 2, 0, 0);
  // Removal goes by owner alone, with no method given. The hook still sees the cmAppHook message
  // that removes it, but not WM_USER + 3 after it.
  THookRecord remove{nullptr, &owner};
  SendMessageA(App->Handle, cmAppHook, 1, reinterpret_cast<LPARAM>(&remove));
  SendMessageA(App->Handle, WM_USER + 3, 0, 0);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, cmAppHook}));
}

TEST_F(FrameworkTest, AcceleratorCharacters) {
  // Only the character right after the ampersand counts, compared without regard to case, also
  // beyond ASCII. The i in "&File" is not marked, a trailing ampersand marks nothing, and a
  // caption without one has no accelerator.
  struct TCase {
    char16_t Key;
    const char16_t* Caption;
    bool Expected;
  } cases[] = {{u'f', u"&File", true}, {u'F', u"&file", true}, {u'i', u"&File", false},
               {u'x', u"E&xit", true}, {u'x', u"Exit&", false}, {u'e', u"Edit", false},
               {u'\u00E9', u"&\u00C9dition", true}};
  for (const auto& c : cases) EXPECT_EQ(IsAcceleratorChar(c.Key, c.Caption), c.Expected);
}
