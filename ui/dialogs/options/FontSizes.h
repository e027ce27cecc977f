#pragma once
// "Font Sizes": the sizes the font-size boxes of the toolbars and dialogs
// offer, in points (kept as half-points, ascending, never empty). OK
// replaces the live list of the options.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TListBox;
class TUpDownEdit;

// A size in half-points as the list shows it: "10.5", "12".
std::string HalfPointsText(std::int32_t HalfPoints);

class TFontSizesForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFontSizesForm(TComponent* AOwner);
  void AfterLoad() override;
  TUpDownEdit* Edt = nullptr;
  TListBox* LstBx = nullptr;
  TButton* RestoreBtn = nullptr;

  void SetSizes(const std::vector<std::int32_t>& HalfPoints);
  // The rows' half-point values in row order.
  std::vector<std::int32_t> Sizes() const;
  void AddBtnClick(TObject* Sender);
  void DelBtnClick(TObject* Sender);
  void RestoreBtnClick(TObject* Sender);

 private:
  void updateRestore();
};

// Runs the dialog on the live list; true on OK.
bool ShowFontSizesDialog();
