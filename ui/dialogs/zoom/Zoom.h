#pragma once
// The "Zoom" dialog: the active document's zoom, applied at once on every
// change through the zoom command and put back on Cancel.
#include <array>
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TRadioButton;
class TUpDownEdit;

class TZoomForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TZoomForm(TComponent* AOwner);
  void AfterLoad() override;

  TUpDownEdit* Edt = nullptr;
  TRadioButton* Btn200 = nullptr;
  TRadioButton* BTn100 = nullptr;
  TRadioButton* Btn75 = nullptr;
  TRadioButton* BtnPage = nullptr;
  TRadioButton* BtnText = nullptr;
  TRadioButton* BtnWhole = nullptr;
  TRadioButton* BtnTwo = nullptr;

  // The document whose zoom is edited (not owned) and its zoom at opening.
  TDoc* Doc = nullptr;
  std::int32_t SavedPercent = 100;
  std::uint8_t SavedKind = 0;
  // True while the controls are being set from the document.
  bool Refreshing = false;

  void Setup(TDoc& ADoc);
  void Refresh();
  // Applies (Percent, Kind) to the document through the zoom command.
  void ApplyZoom(std::int32_t Percent, std::uint8_t Kind);
  void EdtChange(TObject* Sender);
  void BtnClick(TObject* Sender);
  void DefBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  // The kind buttons in kind order (1 page width .. 4 two pages).
  std::array<TRadioButton*, 4> kindButtons() const;
};

// Runs the dialog on the active document; true when it closed with OK.
bool ShowZoomDialog();
