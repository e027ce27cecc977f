// The form bases: clipboard messages of a command form.
#include <algorithm>
#include <vector>

#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/forms/FormBases.h"
#include "tests/ui/framework/FrameworkFixture.h"

namespace {

class FormBasesTest : public FrameworkTest {
 protected:
  void TearDown() override {
    FrameworkHooks().HandleClipboardMessage = nullptr;
    FrameworkTest::TearDown();
  }
};

// The command system sees every message first; the clipboard ones it takes
// come back to the sender as handled, the others still reach the form.
TEST_F(FormBasesTest, CommandFormOffersEveryMessageToTheClipboardFilter) {
  std::vector<UINT> seen;
  FrameworkHooks().HandleClipboardMessage = [&](TMessage& M) {
    seen.push_back(M.Msg);
    if (M.Msg == WM_CUT || M.Msg == WM_COPY || M.Msg == WM_PASTE || M.Msg == WM_CLEAR) M.Result = 1;
  };
  auto* form = new TCommandForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  form->Show();
  Pump();
  for (UINT msg : {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR}) {
    seen.clear();
    EXPECT_EQ(SendMessageW(form->Handle, msg, 0, 0), 1) << msg;
    EXPECT_EQ(seen, std::vector<UINT>{msg});
  }
  seen.clear();
  SetWindowTextW(form->Handle, u"Report");
  EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_SETTEXT)), seen.end());
  EXPECT_EQ(form->GetText(), "Report");
  form->Free();
}

// Without a command system the messages go on as on any form.
TEST_F(FormBasesTest, CommandFormWithoutCommandSystemIsAPlainForm) {
  auto* form = new TCommandForm(nullptr);
  form->Show();
  Pump();
  EXPECT_EQ(SendMessageW(form->Handle, WM_COPY, 0, 0), 0);
  form->Free();
}

}  // namespace
