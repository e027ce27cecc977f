// The "Split Cells" dialog.
#include "ui/dialogs/tables/SplitCells.h"

#include <algorithm>

#include "core/ui/MessageBox.h"
#include "operations/TableMerging.h"
#include "ui/dialogs/tables/EditChecks.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {
// Asks for the columns and rows of a split and turns down a split that makes a row too long. The
// runner hands the document to the form before the dialog opens, since the OK handler needs it for
// that test. The caller's numbers change only on OK.
constexpr std::int32_t maxParts = 63;
const char* const tooManyCellsMessage = "This operation would exceed the maximum number of columns in a table row.";
}  // namespace

const TClassInfo& TSplitCellsForm::StaticClass() {
  static const TClassInfo info{"TSplitCellsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

void TSplitCellsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ColEdt = FindComponentAs<TUpDownEdit>("ColEdt");
  RowEdt = FindComponentAs<TUpDownEdit>("RowEdt");
}

void TSplitCellsForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  if (!CheckNumberEdits({ColEdt, RowEdt})) {
    ModalResult = 0;
    return;
  }
  // Comes after the check of the boxes, so the column count read here is valid. The rows play no
  // part in this test.
  if (Doc && SplitExceedsRowCells(*Doc, ColEdt->ReadValue())) {
    // Clearing the result keeps the dialog open for a smaller number.
    ModalResult = 0;
    ShowWarning(tooManyCellsMessage);
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowSplitCellsDialog(TDoc& Doc, std::int32_t& Columns, std::int32_t& Rows) {
  auto* form = CreateForm<TSplitCellsForm>(nullptr);
  bool ok = false;
  try {
    form->Doc = &Doc;
    // Numbers out of range are pulled in before they are shown: 0 becomes 1, and 100 becomes 63.
    form->ColEdt->WriteValue(std::clamp(Columns, 1, maxParts));
    form->RowEdt->WriteValue(std::clamp(Rows, 1, maxParts));
    ok = form->RunModal() == mrOk;
    if (ok) {
      Columns = form->ColEdt->ReadValue();
      Rows = form->RowEdt->ReadValue();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
