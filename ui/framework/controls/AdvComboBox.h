#pragma once
// TAdvComboBox: the program's combo box, with quieter change notifications
// (a cancelled drop-down selection changes neither the text nor anything
// else) and arrow keys that open a closed list. TComboBoxHint: a hint window
// beside an open drop-down list that previews the item under selection.
#include <cstdint>
#include <functional>

#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/framework/forms/App.h"

// The sound of a toolbar list box dropping down.
constexpr int DropDownSoundEvent = 410;

class TAdvComboBox : public TComboBoxW {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAdvComboBox(TComponent* AOwner);
  bool IgnoreSelChange = false;
  TNotifyEvent OnCloseUp;

  void HandleMessage(TMessage& Message) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

using TPaintItemEvent = std::function<void(TObject* Sender, TCanvas* Canvas, std::int32_t Index, RECT Rect)>;

class TComboBoxHint : public THintWindow {
  QUILLORA_COMPONENT_CLASS()

 public:
  // A hint window owned by Combo, shown while its list is open.
  TComboBoxHint(TAdvComboBox* ACombo, std::int32_t Width, std::int32_t Height, TPaintItemEvent PaintItem);
  explicit TComboBoxHint(TComponent* AOwner) : THintWindow(AOwner) {}

  TPaintItemEvent OnPaintItem;
  TIdleEvent PrevIdle;
  std::int32_t LastIndex = -1;
  std::int32_t HintWidth = 0, HintHeight = 0;
  TAdvComboBox* Combo = nullptr;
  bool Shown = false;

  void ShowBeside();
  void HideHint();
  // The idle step while shown: repaints when the selection moved.
  void IdleStep();
  void Paint() override;
  // Where the hint goes for the combo's screen rectangle and drop-down width.
  static POINT Placement(const RECT& ComboScreen, std::int32_t DropWidth, std::int32_t HintWidth);
};

void RegisterAdvComboBox();
