#pragma once
// TFastNavForm: the small modal window that three quick Ctrl taps open. Its
// ten digit buttons stand for the document dispatcher's ten remembered
// locations; a digit key or a click marks the active document's selection
// (or caret) in an empty slot and closes the window, or empties a slot in
// use and stays open. The slots themselves are the dispatcher's: the window
// reaches them through FastNavHooks(), which the shell fills.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TField;
class TLabel;

struct TFastNavHooks {
  // Clears the slots whose document or markers are gone.
  std::function<void()> DropStaleSelections;
  // The document a slot holds (nil: empty), and its first marker field.
  std::function<TDoc*(std::int32_t Slot)> SlotDocument;
  std::function<TField*(std::int32_t Slot)> SlotFirstMarker;
  // Empties a slot.
  std::function<void(std::int32_t Slot)> ClearSlot;
  // The active document.
  std::function<TDoc*()> ActiveDoc;
};
TFastNavHooks& FastNavHooks();

// The slot of button Index (0-9, left to right): 1, 2, ... 9, 0.
constexpr std::int32_t FastNavButtonSlot(std::int32_t Index) { return (Index + 1) % 10; }

// The hint of a button whose slot holds a place: the document's name (without
// its folder unless FullPaths) and its page (print layout) or paragraph (the
// draft views), both counted from 1.
std::string FastNavHint(const std::string& FileName, bool FullPaths, bool PrintLayout, std::int32_t Number);

class TFastNavButton : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFastNavButton(TComponent* AOwner);
  std::int32_t Slot = 0;
  bool InUse = false;
  void Paint() override;
};

class TFastNavForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFastNavForm(TComponent* AOwner);
  std::int32_t P = 40, D = 10;
  TLabel* Text = nullptr;
  TFastNavButton* Buttons[10] = {};

  // Caption, sizes, the explanation and the ten buttons, centred on the screen.
  void Setup();
  // Each button's hint and colour from its slot.
  void FillButtonHints();
  void ButtonClick(TObject* Sender);
  // Marks the active document's place in an empty slot (the window closes)
  // or empties a slot in use (the window stays).
  void ToggleSlot(std::int32_t Slot);

 protected:
  void Dispatch(TMessage& Message) override;
};

// Opens the window for a document window's three Ctrl taps and runs it.
void ShowFastNavigation(TDoc* Doc);
