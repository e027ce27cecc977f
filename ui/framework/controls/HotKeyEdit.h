#pragma once
// THotKey: a read-only edit that records a key combination as the user
// presses it, for the program's keyboard customisation: the modifiers held
// show as they are pressed, keys that type a character are left alone, and
// a combination that begins a two-stroke chord waits for its second key.
#include <cstdint>
#include <string>

#include "ui/framework/controls/Edits.h"

class THotKey : public TEdit {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THotKey(TComponent* AOwner);

  bool WaitingForSecondKey = false;
  // Byte 0 the modifiers (1 Shift, 2 Alt, 4 Ctrl), byte 1 the virtual key,
  // byte 2 a chord's second key (0 for none).
  std::uint32_t HotKey = 0;
  bool SupportsComplexHotKeys = true;
  std::string NoneText = "(None)";

  // Shows Key (a key byte of Caps Lock, Escape, Num Lock or Scroll Lock
  // records nothing) and ends any wait for a second key.
  void SetHotKey(std::uint32_t Key);
  // "Ctrl+", "Shift+", "Alt+" for the modifiers held, in that order.
  static std::string ModifierText(TShiftState Shift);

  bool ReadSupportsComplexHotKeys() const { return SupportsComplexHotKeys; }
  void WriteSupportsComplexHotKeys(bool Value) { SupportsComplexHotKeys = Value; }

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void RecordKey(TMessage& Message);
  void CaretToEnd();
};
