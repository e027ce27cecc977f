// The "Delete Cells" dialog.
#include "ui/dialogs/tables/DelCells.h"

#include "ui/framework/controls/StdCtrls.h"

// Asks which way cells move after a deletion, with two radio buttons preset from the caller's flag
// and read back into it.
const TClassInfo& TDelCellsForm::StaticClass() {
  static const TClassInfo info{"TDelCellsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

void TDelCellsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  UpRadBtn = FindComponentAs<TRadioButton>("UpRadBtn");
  LeftRadBtn = FindComponentAs<TRadioButton>("LeftRadBtn");
}

bool ShowDeleteCellsDialog(bool& ShiftLeft) {
  auto* form = CreateForm<TDelCellsForm>(nullptr);
  bool ok = false;
  try {
    form->UpRadBtn->WriteChecked(!ShiftLeft);
    form->LeftRadBtn->WriteChecked(ShiftLeft);
    ok = form->RunModal() == mrOk;
    // Written only on OK, so a cancelled dialog leaves the caller's flag alone.
    if (ok) ShiftLeft = form->LeftRadBtn->ReadChecked();
  } catch (...) {
    // The form has no owner, so both ways out free it.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
