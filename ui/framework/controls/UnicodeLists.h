#pragma once
// The wide twins of the combo box, the list box and the label: the same
// controls over wide windows (through the trap of UnicodeEdits.h), with
// operations that read and write their texts and items as UTF-16.
#include <memory>
#include <string>

#include "core/containers/StringList.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/UnicodeEdits.h"

class TComboBoxW : public TComboBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TComboBoxW(TComponent* AOwner);
  std::u16string GetTextW();
  void SetTextW(const std::u16string& Text);
  // Every item's UTF-16 text with its data as the object.
  void GetItemsW(TWideStringList& List);
  // The 8-bit items and the window's items refilled from List, so indexes
  // and objects agree while the window shows the true texts.
  void SetItemsW(const TWideStringList& List);

  void CreateWindowHandle(const TCreateParams& Params) override;
  void BuildWindow() override;
  void HandleMessage(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  ~TComboBoxW() override;

 private:
  std::unique_ptr<TWinControlTrap> Trap;
};

class TListBoxW : public TListBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TListBoxW(TComponent* AOwner);
  void SetItemsW(const TWideStringList& List);
  std::u16string GetItemW(std::int32_t Index);

  void CreateWindowHandle(const TCreateParams& Params) override;
  void HandleMessage(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  ~TListBoxW() override;

 private:
  std::unique_ptr<TWinControlTrap> Trap;
};

class TLabelW : public TLabel {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TLabelW(TComponent* AOwner);
  std::u16string GetTextW();
  void SetTextW(const std::u16string& Text);

  void CreateWindowHandle(const TCreateParams& Params) override;
  void TearDownWindow() override;
  void HandleMessage(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  ~TLabelW() override;

 private:
  std::unique_ptr<TWinControlTrap> Trap;
  std::u16string KeptWide;
};
