#pragma once
// Answers the next modal dialog of the headless back end from inside its loop.
#include <functional>

#include "platform/window/WinUser.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

// Runs Step once the modal loop of the next dialog (of class T, when given) is running.
template <class T = TForm>
class TModalDriver {
 public:
  explicit TModalDriver(std::function<void(TForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window && dynamic_cast<T*>(App->ActiveForm)) {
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
