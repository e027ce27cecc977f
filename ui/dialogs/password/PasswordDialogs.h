#pragma once
// The two password dialogs of encrypted documents: the one that chooses the
// password a document is saved with, and the one that asks for it when the
// document is opened. Both remember the last password of the run, concealed,
// and feed the encryption manager's entropy pool from mouse and keys.
#include <cstdint>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TEditW;
class TCheckBox;

// What the two forms share: the password edit, the check box that switches
// their bit of "ReuseEncPass", and the entropy from the user's input.
class TEncPswdForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEncPswdForm(TComponent* AOwner);
  TEditW* PasswordEdt = nullptr;
  TCheckBox* MemChkBx = nullptr;
  std::uint32_t LastKeyTick = 0;
  bool Initialised = false;

  void MemChkBxClick(TObject* Sender);
  void PasswordEdtKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  // The Cancel button now says "Close": its click keeps the typed password.
  bool CancelMeansClose();

 protected:
  void Dispatch(TMessage& Message) override;
  // The form's bit of "ReuseEncPass" and where it remembers its password.
  virtual std::uint8_t ReuseBit() const = 0;
  virtual void Remember(const std::u16string& Password) = 0;
  void finishConstruction();

 private:
  void fitCaptions();
};

class TEncPswdForSavingForm : public TEncPswdForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEncPswdForSavingForm(TComponent* AOwner);
  TEditW* RetypePasswordEdt = nullptr;
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;

 protected:
  std::uint8_t ReuseBit() const override { return 2; }
  void Remember(const std::u16string& Password) override;
};

class TEncPswdForOpeningForm : public TEncPswdForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEncPswdForOpeningForm(TComponent* AOwner);
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;

 protected:
  std::uint8_t ReuseBit() const override { return 1; }
  void Remember(const std::u16string& Password) override;
};

// The least number of characters of a saving password.
constexpr int MinSavingPasswordLength = 8;

// Run the dialogs modally: true on OK, with the password typed. Password is
// left as it was otherwise.
bool ShowEncPasswordForSavingDialog(std::u16string& Password);
bool ShowEncPasswordForOpeningDialog(std::u16string& Password);

// Registers the forms' classes and fills the encryption code's dialog hooks.
void InstallPasswordDialogs();
