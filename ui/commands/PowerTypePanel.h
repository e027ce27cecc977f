#pragma once
// The Zovuv Avaz options panel that the word-list dialog of word completion
// adds below its list: switching the feature on (asking to switch on
// spellchecking as you type, which it needs), collecting words, leaving out
// password-protected documents, and how much longer than the typed word a
// suggestion must be. Each control acts on its option at once; the dialog's
// caller puts them back when the dialog is cancelled.
#include <cstdint>
#include <functional>

class TCheckBox;
class TControl;
class TForm;
class TLabel;
class TObject;
class TUpDownEdit;

// The Edit flag of "Exclude password-protected documents".
constexpr std::int32_t PowerTypeExcludeEncryptedFlag = 0x4000;

// What the panel asks of the spellchecking above it.
struct TPowerTypePanelHooks {
  // The current spellchecker's collect-words flag; unfilled, there is no
  // spellchecker and the box is left off and disabled.
  std::function<bool()> CollectsWords;
  std::function<void(bool)> SetCollectsWords;
};
TPowerTypePanelHooks& PowerTypePanelHooks();

class TPowerTypePanel {
 public:
  // The controls are the dialog's components; the panel only drives them.
  TCheckBox* EnableBox = nullptr;
  TCheckBox* CollectBox = nullptr;
  TCheckBox* ExcludeBox = nullptr;
  TLabel* LongerLbl = nullptr;
  TUpDownEdit* LengthEdit = nullptr;
  TLabel* CharactersLbl = nullptr;

  void EnableBoxClick(TObject* Sender);
  void CollectBoxClick(TObject* Sender);
  void ExcludeBoxClick(TObject* Sender);
  void LengthChanged(TObject* Sender);
  // Box 2 and the length while the feature is on; box 3 while it also collects.
  void UpdateEnabling();

 private:
  friend TPowerTypePanel* BuildPowerTypePanel(TForm& Dialog, TControl* List);
  bool Building = false;
};

// Adds the panel's controls to Dialog: the enabling box at the top (first in
// the tab order, everything else moved down below it) and the rest below
// List; the dialog grows to hold them. The panel is owned by the caller.
TPowerTypePanel* BuildPowerTypePanel(TForm& Dialog, TControl* List);
// On OK: false, after the length edit said what is wrong, when its text is
// no valid length.
bool ValidatePowerTypePanel(TPowerTypePanel& Panel);
