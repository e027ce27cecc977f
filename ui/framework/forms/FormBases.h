#pragma once
// The form bases most of the program's windows derive from, each adding one
// behaviour to TForm: help by topic number and Cancel on the close box
// (TFormEx), a drop shadow (TShadowedForm), clipboard messages as commands
// (TCommandForm), the OK/Cancel/Apply row (TStdDlgForm), closing when it
// loses the activation (TPopupStayOnTopForm) and a remembered position for
// tool windows (TFloatingNonModalForm).
#include <cstdint>

#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/Form.h"

// A painted control of the program's own; the bar of open documents derives
// from it.
class TCVControl : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TCustomControl::TCustomControl;
};

// A form with a help topic and the close box wired to its Cancel button.
class TFormEx : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFormEx(TComponent* AOwner);
  // The help topic (0: none). A topic shows the help button in the caption.
  std::int32_t HelpId = 0;
  void SetHelpId(std::int32_t Value);
  std::int32_t ReadHelpId() const { return HelpId; }
  // The default close query: a close by the close box, Esc or a Cancel
  // result clicks the form's Cancel button, whose handler may refuse.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // Feeds the new window's handle to the entropy pool.
  void CreateWindowHandle(const TCreateParams& Params) override;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void MsgHelp(TMessage& M);
  void MsgSysCommand(TMessage& M);
  void MsgShowingChanged(TMessage& M);
};

// A form that casts a drop shadow.
class TShadowedForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TForm::TForm;
  void FillWindowParams(TCreateParams& Params) override;
};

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

// A dialog with a row of OK, Cancel and Apply buttons at its bottom right.
class TStdDlgForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TStdDlgForm(TComponent* AOwner);
  TDlgButtons* Buttons = nullptr;
  // A click of the row (Sender a TDlgButton, whose own modal result closes
  // the dialog) or of something else that means OK (a list's double click):
  // then the dialog closes with OK. Dialogs override it to check their
  // fields on OK and Apply and set ModalResult back to 0 to stay open.
  virtual void DlgButtonClick(TObject* Sender);
  void AfterLoad() override;
};

// A pop-up that frees itself when it loses the activation or the mouse mode
// is cancelled.
class TPopupStayOnTopForm : public TShadowedForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TShadowedForm::TShadowedForm;

 protected:
  void Dispatch(TMessage& Message) override;
};

// A tool window placed once, on its first showing: at a remembered position
// kept on the main window's monitor, or by the main window above its bottom.
class TFloatingNonModalForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TFormEx::TFormEx;
  static constexpr std::int32_t NoSavedPosition = static_cast<std::int32_t>(0x80000000u);
  std::uint8_t BottomLines = 0;
  std::int32_t ShowCount = 0;
  std::int32_t SavedLeft = NoSavedPosition;
  std::int32_t SavedTop = 0;
  void ShowFloating();
};

// The index of the active page of the first page control among the form's
// direct children (in child order); 0 when it has none.
std::int32_t GetActivePageIndexOfForm(TForm* Form);

// Makes a form of class T without an owner, runs it modally and frees it;
// true when it closed with OK.
template <class T>
bool ExecuteDialogClass() {
  T* form = CreateForm<T>(nullptr);
  TModalResultValue result = 0;
  try {
    result = form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return result == 1;
}

// Registers the form bases' classes for form definitions.
void RegisterFormBaseClasses();
