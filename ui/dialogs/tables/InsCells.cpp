// The "Insert Cells" dialog.
#include "ui/dialogs/tables/InsCells.h"

#include "ui/framework/controls/StdCtrls.h"

// Asks which way cells move to make room for new ones, presetting two radio buttons from the
// caller's flag.
const TClassInfo& TInsCellsForm::StaticClass() {
  static const TClassInfo info{"TInsCellsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

void TInsCellsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  RightRadBtn = FindComponentAs<TRadioButton>("RightRadBtn");
  DnRadBtn = FindComponentAs<TRadioButton>("DnRadBtn");
}

bool ShowInsertCellsDialog(bool& ShiftDown) {
  auto* form = CreateForm<TInsCellsForm>(nullptr);
  bool ok = false;
  try {
    // The two buttons get opposite states, so exactly one starts checked.
    form->RightRadBtn->WriteChecked(!ShiftDown);
    form->DnRadBtn->WriteChecked(ShiftDown);
    ok = form->RunModal() == mrOk;
    // Reading one button is enough; on Cancel the flag keeps its value.
    if (ok) ShiftDown = form->DnRadBtn->ReadChecked();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
