#pragma once
// The form bases most of the program's windows derive from, each adding one
// behaviour to TForm.
#include "ui/framework/forms/Form.h"

// A form whose clipboard messages (WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR) run
// the program's Cut, Copy, Paste and Clear commands. The main window and the
// document windows derive from it.
class TCommandForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TForm::TForm;
  // Every message is first offered to the command system's clipboard filter,
  // then handled as by any form.
  void HandleMessage(TMessage& Message) override;
};
