// The form bases.
#include "ui/framework/forms/FormBases.h"

#include "ui/framework/controls/FrameworkHooks.h"

// ---- TCommandForm ----------------------------------------------------------------

const TClassInfo& TCommandForm::StaticClass() {
  static const TClassInfo info{"TCommandForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

void TCommandForm::HandleMessage(TMessage& Message) {
  if (FrameworkHooks().HandleClipboardMessage) FrameworkHooks().HandleClipboardMessage(Message);
  const bool taken = Message.Result == 1;
  TForm::HandleMessage(Message);
  // The form's own handling of a clipboard message (the default window
  // procedure's, which does nothing) must not hide from the sender that the
  // command ran.
  if (taken && (Message.Msg == WM_CUT || Message.Msg == WM_COPY || Message.Msg == WM_PASTE || Message.Msg == WM_CLEAR))
    Message.Result = 1;
}
