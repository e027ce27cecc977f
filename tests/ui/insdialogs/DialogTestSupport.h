#pragma once
// The fixture of the view and insertion dialog tests: the headless back end
// with the controls set up, over the command-test fixture's active document,
// and a driver that acts on the next modal dialog once its loop runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/forms/FormBases.h"

namespace dlgtest {

// Runs Step on the next modal dialog once its loop is running.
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
  TModalDriver(const TModalDriver&) = delete;
  TModalDriver& operator=(const TModalDriver&) = delete;

 private:
  std::function<void(TForm&)> Step;
  TForm* Window = nullptr;
};

// Clicks the OK (or Cancel) button of a dialog's row.
inline void ClickRow(TForm& Form, std::uint8_t Kind) {
  auto* dialog = dynamic_cast<TStdDlgForm*>(&Form);
  ASSERT_TRUE(dialog && dialog->Buttons && dialog->Buttons->ButtonsByKind[Kind]) << "no dialog button " << int(Kind);
  dialog->Buttons->ButtonsByKind[Kind]->Click();
}

// Compares a window, once everything pending is painted, with its reviewed
// image (QUILLORA_UPDATE_GOLDEN=1 writes the images anew).
inline void ExpectLooks(TWinControl& Window, const std::string& Image) {
  PumpPendingMessages();
  Window.Repaint();
  PumpPendingMessages();
  cairo_surface_t* pixels = GetWindowPixels(Window.Handle);
  ASSERT_NE(pixels, nullptr) << Image;
  golden::Expect(pixels, Image);
}

class TDialogTest : public cmdtest::TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
    TCommandTest::TearDown();
  }
};

}  // namespace dlgtest
