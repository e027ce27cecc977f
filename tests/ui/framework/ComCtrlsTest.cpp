// The track bar, progress bar and up-down wrappers: what reaches the
// window, what fires an event and what does not.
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
