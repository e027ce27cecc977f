#pragma once
// The "Tab position" prompt: one position edit in the user's measurement
// unit, 15 to 31680 twips.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TUpDownEdit;

// The smallest tab position (twips).
constexpr std::int32_t MinTabPosition = 15;
// The farthest one: 22 inches.
constexpr std::int32_t MaxTabPosition = 31680;

class TEditTabStopForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditTabStopForm(TComponent* AOwner);
  void AfterLoad() override;
  TUpDownEdit* TabStopUpDnEdt = nullptr;

  // An existing stop's packed value, or FormatUnset for a new one (empty edit).
  void Setup(std::int32_t Packed);
  // The typed position in twips; false when the edit holds no valid number.
  bool Position(std::int32_t& Twips);
  void DlgButtonClick(TObject* Sender) override;
};

// Asks for a position; on OK Packed holds a left stop without leader there.
bool ShowTabStopDialog(std::int32_t& Packed);
