#pragma once
// The "Split Cells" dialog: the columns and rows into which every selected
// cell is split, refused when a row would pass the limit of cells.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TUpDownEdit;

class TSplitCellsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  void AfterLoad() override;

  TUpDownEdit* ColEdt = nullptr;
  TUpDownEdit* RowEdt = nullptr;
  TDoc* Doc = nullptr;

  void DlgButtonClick(TObject* Sender) override;
};

// Runs the dialog on the remembered Columns and Rows; true on OK with the
// chosen ones.
bool ShowSplitCellsDialog(TDoc& Doc, std::int32_t& Columns, std::int32_t& Rows);
