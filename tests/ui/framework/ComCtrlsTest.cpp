// The track bar, progress bar and up-down wrappers: what reaches the
// window, what fires an event and what does not.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/CommonControls.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ComCtrls.h"

namespace {

template <class T>
T* Add(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* c = new T(Parent->Owner ? Parent->Owner : Parent);
  c->SetBounds(X, Y, W, H);
  c->SetParent(Parent);
  return c;
}

}  // namespace

TEST_F(FrameworkTest, UpDownTellsWhichArrowMovedThePosition) {
  TForm* form = MakeForm(200, 120);
  auto* arrows = Add<TUpDown>(form, 10, 10, 16, 24);
  EXPECT_EQ(arrows->Width, 16);
  std::vector<int> clicks;
  arrows->OnButtonClick = [&](TObject*, TUDBtnType B) { clicks.push_back(B); };
  arrows->GetHandle();
  Pump();
  ClickAt(form, 18, 14);  // up
  ClickAt(form, 18, 14);
  ClickAt(form, 18, 30);  // down
  EXPECT_EQ(clicks, (std::vector<int>{btNext, btNext, btPrev}));
  EXPECT_EQ(arrows->LastPosition, 1);

  // A thumb position that does not change fires nothing, whatever the code.
  clicks.clear();
  for (WORD code : {SB_THUMBPOSITION, SB_ENDSCROLL})
    SendMessageA(form->Handle, WM_VSCROLL, MAKEWPARAM(code, 1), reinterpret_cast<LPARAM>(arrows->Handle));
  EXPECT_TRUE(clicks.empty());
  // At the top of its range the up arrow changes nothing and fires nothing.
  SendMessageA(arrows->Handle, UDM_SETPOS, 0, 32767);
  SendMessageA(form->Handle, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 32767), reinterpret_cast<LPARAM>(arrows->Handle));
  clicks.clear();
  ClickAt(form, 18, 14);
  EXPECT_TRUE(clicks.empty());
  ClickAt(form, 18, 30);
  EXPECT_EQ(clicks, (std::vector<int>{btPrev}));
}

TEST_F(FrameworkTest, TrackBarClampsTheProgramsValuesQuietlyAndReportsTheUsers) {
  TForm* form = MakeForm(250, 120);
  auto* bar = Add<TTrackBar>(form, 10, 10, 200, 45);
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  struct TCase {
    const char* What;
    std::function<void()> Set;
    int Position, Min, Max;
  } cases[] = {
      {"above the maximum", [&] { bar->WritePosition(40); }, 10, 0, 10},
      {"below the minimum", [&] { bar->WritePosition(-3); }, 0, 0, 10},
      {"a higher minimum pulls the position up", [&] { bar->WriteMin(4); }, 4, 4, 10},
      {"a lower maximum pulls it down", [&] { bar->SetParams(9, 4, 6); }, 6, 4, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Set();
    EXPECT_EQ(bar->Position, c.Position);
    EXPECT_EQ(bar->Min, c.Min);
    EXPECT_EQ(bar->Max, c.Max);
    EXPECT_EQ(SendMessageA(bar->Handle, TBM_GETPOS, 0, 0), c.Position);
    EXPECT_EQ(SendMessageA(bar->Handle, TBM_GETRANGEMIN, 0, 0), c.Min);
    EXPECT_EQ(SendMessageA(bar->Handle, TBM_GETRANGEMAX, 0, 0), c.Max);
  }
  EXPECT_EQ(changes, 0);

  // The user's key moves it and fires OnChange with the new position.
  bar->SetFocus();
  Pump();
  TypeKey(form, XKB_KEY_Left);
  EXPECT_EQ(bar->Position, 5);
  EXPECT_GE(changes, 1);

  // Vertical: width and height change places, and the window follows.
  bar->WriteOrientation(trVertical);
  EXPECT_EQ(bar->Width, 45);
  EXPECT_EQ(bar->Height, 200);
  EXPECT_TRUE(GetWindowLongA(bar->Handle, GWL_STYLE) & TBS_VERT);
  EXPECT_EQ(SendMessageA(bar->Handle, TBM_GETPOS, 0, 0), 5);
}

TEST_F(FrameworkTest, ProgressBarLoweredMinimumMovesThePosition) {
  TForm* form = MakeForm(250, 60);
  auto* bar = new TProgressBar(form);
  bar->SetRange(10, 100);
  bar->WritePosition(50);  // kept until there is a window
  EXPECT_EQ(bar->ReadPosition(), 50);
  bar->SetParent(form);
  bar->GetHandle();
  EXPECT_EQ(bar->ReadPosition(), 50);
  bar->SetRange(20, 100);
  EXPECT_EQ(bar->ReadPosition(), 50) << "a raised minimum leaves it";
  bar->SetRange(0, 100);
  EXPECT_EQ(bar->ReadPosition(), 0) << "a lowered minimum moves it there";
  bar->WritePosition(70);
  bar->RecreateWindow();
  EXPECT_EQ(bar->ReadPosition(), 70) << "a new window shows the same position";
}
