#pragma once
// The "Proportional Font Scaling" dialog: the percentage the font sizes of
// the selection are scaled by. It starts with the last factor used
// ("LastFntScaleFactor").
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TUpDownEdit;

class TScaleFontForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TScaleFontForm(TComponent* AOwner);
  void AfterLoad() override;
  TUpDownEdit* PercentageUpDnEdt = nullptr;
  void DlgButtonClick(TObject* Sender) override;
};

// True only when the dialog closes with OK on a percentage other than 100;
// the percentage typed is remembered as the next start value on every OK.
bool ShowScaleFontDialog(std::int32_t& Percentage);
