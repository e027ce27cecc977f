#pragma once
// The message dialog every message of the program is shown in: the text,
// the icon of the message kind and the requested buttons laid out from
// MessageRequest (core/ui/MessageBox.h), and for optional messages the
// check box that switches the message off, with an explanation of what that
// means under a question. TFrameworkMessageBoxHost is the message box's host
// in the running program.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "ui/framework/forms/Form.h"

class TBevel;
class TButton;
class TCheckBox;
class TLabel;
class TImage;
class TRichViewer;

// 1 while message buttons are made twice as wide (for long captions).
extern std::uint8_t WideMessageButtons;

// The explanation under an optional question whose box is ticked; both
// "%s" receive the list of the dialog's answers.
extern const std::string_view OptionalQuestionExplanation;

class TMessageDlgForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  // Lays the dialog out for MessageRequest.
  explicit TMessageDlgForm(TComponent* AOwner);

  TRichViewer* Viewer = nullptr;  // the explanation (questions with a check box)
  TBevel* Bevel = nullptr;
  TCheckBox* CheckBox = nullptr;
  TImage* Icon = nullptr;
  TLabel* Text = nullptr;
  std::vector<TButton*> Buttons;  // in row order; each one's Tag is its kind
  TButton* DefaultButton = nullptr;
  TButton* CancelButton = nullptr;
  // The answers the explanation names: every caption that does not cancel.
  std::vector<std::string> ButtonNames;

  void CheckBoxClick(TObject* Sender);
  void ButtonClick(TObject* Sender);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  bool OptionalOkOnly = false;
  bool EscapePressed = false;
};

// The message box's host while the program has windows: the message dialog,
// the application's state and its plain last-resort box.
class TFrameworkMessageBoxHost : public TMessageBoxHost {
 public:
  bool IsTerminating() override;
  void ActivateLastPopup() override;
  bool IsAppWindowVisible() override;
  void HideAppWindow() override;
  void PlaySoundEvent(int Event) override;
  // Makes the message dialog, runs it modally and frees it.
  TModalResult RunMessageDialog() override;
  void ShowPlainMessageBox(const std::string& Text) override;
  HWND MainWindow() override;
  // The options' spell-check flags, changed while a message box is open.
  bool GetSpellcheckFlags(std::uint32_t& Flags) override;
  void SetSpellcheckFlags(std::uint32_t Flags) override;
  void SetSpellcheckHeld(bool Held) override;
};

// Holds background spell checking while a message box is open (the spelling
// code fills it; unset, nothing is held).
std::function<void(bool Held)>& MessageBoxSpellcheckHold();

// Makes the framework's host the message box's host (start-up).
void InstallMessageDialog();
