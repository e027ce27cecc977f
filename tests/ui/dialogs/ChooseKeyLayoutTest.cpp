// The keyboard layout chooser on the headless back end with the layouts
// "us,ru": the pair it starts with, a pick that would make both lists
// equal, and OK and Cancel through its runner.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/text/Languages.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/window/WindowExtras.h"
#include "ui/dialogs/layouts/ChooseKeyLayout.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Runs Step once the modal loop of the next dialog is running.
class TModalDriver {
 public:
  explicit TModalDriver(std::function<void(TForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window) {
        KillTimer(Window->Handle, 1);
        Step(*App->ActiveForm);
        return;
      }
      old(M);
    };
    SetTimer(Window->GetHandle(), 1, 10, nullptr);
  }
  ~TModalDriver() { Window->Free(); }

 private:
  std::function<void(TForm&)> Step;
  TForm* Window = nullptr;
};

class ChooseKeyLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    SetKeyboardLayouts("us,ru");
    GetLayoutManager()->LoadLayouts();
    ASSERT_EQ(GetLayoutManager()->Layouts.Count, 2);
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    SetKeyboardLayouts("");
    DoneControlsModule();
  }
};

}  // namespace

TEST_F(ChooseKeyLayout, TheListsNeverRestOnTheSameLayout) {
  TLayoutManager& manager = *GetLayoutManager();
  TLayout* us = manager.GetLayout(0);
  TLayout* ru = manager.GetLayout(1);
  auto* form = CreateForm<TChooseKeyLayoutForm>(nullptr);
  EXPECT_EQ(form->GetText(), "Convert Between Keyboard Layouts");
  form->Setup(us, ru);
  ASSERT_EQ(form->SrcLayoutLstBx->Items->GetCount(), 2);
  EXPECT_EQ(form->SrcLayoutLstBx->Items->Get(1), ru->LanguageName);
  EXPECT_EQ(form->SrcLayoutLstBx->ReadItemIndex(), 0);
  EXPECT_EQ(form->DestLayoutLstBx->ReadItemIndex(), 1);
  // Choosing on the left the layout the right shows moves the right one away.
  form->SrcLayoutLstBx->WriteItemIndex(1);
  form->SrcLayoutLstBxClick(form->SrcLayoutLstBx);
  EXPECT_EQ(form->SrcLayout, ru);
  EXPECT_EQ(form->DestLayout, us);
  EXPECT_EQ(form->DestLayoutLstBx->ReadItemIndex(), 0);
  // And the other way round.
  form->DestLayoutLstBx->WriteItemIndex(1);
  form->DestLayoutLstBxClick(form->DestLayoutLstBx);
  EXPECT_EQ(form->DestLayout, ru);
  EXPECT_EQ(form->SrcLayout, us);
  form->Free();
}

TEST_F(ChooseKeyLayout, TheRunnerGivesThePairOnOkAndNothingOnCancel) {
  struct TCase {
    const char* Name;
    bool Ok;
  };
  for (const TCase& c : {TCase{"ok", true}, TCase{"cancel", false}}) {
    std::int32_t source = 0, target = 1;
    TModalDriver driver([&c](TForm& Form) {
      auto& choose = dynamic_cast<TChooseKeyLayoutForm&>(Form);
      choose.SrcLayoutLstBx->WriteItemIndex(1);
      choose.SrcLayoutLstBxClick(choose.SrcLayoutLstBx);
      choose.ModalResult = c.Ok ? 1 : 2;
    });
    EXPECT_EQ(ShowChooseKeyLayoutDialog(source, target), c.Ok) << c.Name;
    EXPECT_EQ(source, c.Ok ? 1 : 0) << c.Name;
    EXPECT_EQ(target, c.Ok ? 0 : 1) << c.Name;
  }
}
