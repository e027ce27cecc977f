// "Font Sizes" (see FontSizes.h).
#include "ui/dialogs/options/FontSizes.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

// Edits the list of font sizes, kept as whole half-points so that sizes such as 10.5 need no
// fractions: 21 becomes "10.5" and 20 becomes "10". The list box is the only store while the
// window is open: each row shows the text and carries the number in its object slot, and Sizes
// reads the numbers back from there. SetSizes and the add and delete handlers finish with
// updateRestore, which keeps the restore button in step with the rows. The options are written
// only when the dialog ends with 1.
std::string HalfPointsText(std::int32_t HalfPoints) {
  std::string text = std::to_string(HalfPoints / 2);
  if (HalfPoints % 2) text += ".5";
  return text;
}

const TClassInfo& TFontSizesForm::StaticClass() {
  static const TClassInfo info{"TFontSizesForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TFontSizesForm::TFontSizesForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("AddBtnClick", TNotifyEvent([this](TObject* s) { AddBtnClick(s); }));
  RegisterMethod("DelBtnClick", TNotifyEvent([this](TObject* s) { DelBtnClick(s); }));
  RegisterMethod("RestoreBtnClick", TNotifyEvent([this](TObject* s) { RestoreBtnClick(s); }));
}

void TFontSizesForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  Edt = FindComponentAs<TUpDownEdit>("Edt");
  LstBx = FindComponentAs<TListBox>("LstBx");
  RestoreBtn = FindComponentAs<TButton>("RestoreBtn");
  // An empty stored list stands for the default sizes.
  SetSizes(Options.General.FontSizes.empty()
               ? std::vector<std::int32_t>(DefaultFontSizes.begin(), DefaultFontSizes.end())
               : Options.General.FontSizes);
}

void TFontSizesForm::SetSizes(const std::vector<std::int32_t>& HalfPoints) {
  TStrings& items = *LstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (std::int32_t size : HalfPoints)
    items.AddObject(HalfPointsText(size), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(size)));
  items.EndUpdate();
  LstBx->WriteItemIndex(items.GetCount() > 0 ? 0 : -1);
  updateRestore();
}

std::vector<std::int32_t> TFontSizesForm::Sizes() const {
  std::vector<std::int32_t> sizes;
  const TStrings& items = *LstBx->Items;
  for (std::int32_t i = 0; i < items.GetCount(); ++i)
    sizes.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(items.GetObject(i))));
  return sizes;
}

void TFontSizesForm::updateRestore() {
  const std::vector<std::int32_t> sizes = Sizes();
  // The lengths are compared as well as the values, so a list that is merely a shortened default
  // list still enables the button.
  RestoreBtn->WriteEnabled(!std::equal(sizes.begin(), sizes.end(), DefaultFontSizes.begin(), DefaultFontSizes.end()));
}

void TFontSizesForm::AddBtnClick(TObject*) {
  // Empty text is tested separately from IsValid; either way the list stays as it was and the
  // focus returns to the edit if it can take it.
  if (Edt->GetText().empty() || !Edt->IsValid()) {
    Edt->ReportInvalid();
    if (Edt->CanFocus()) Edt->SetFocus();
    return;
  }
  // The edit keeps tenths of a point: half-points = round(points x 2).
  const std::int32_t size = (Edt->ReadValue() * 2 + 5) / 10;
  // Finds the first row not smaller than the new size, which keeps an ascending list ascending: 26
  // added to 24, 28 goes in at row 1. A size already there is not inserted again, only selected.
  const std::vector<std::int32_t> sizes = Sizes();
  std::int32_t at = 0;
  while (at < static_cast<std::int32_t>(sizes.size()) && sizes[static_cast<std::size_t>(at)] < size) ++at;
  if (at == static_cast<std::int32_t>(sizes.size()) || sizes[static_cast<std::size_t>(at)] != size)
    LstBx->Items->InsertObject(at, HalfPointsText(size), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(size)));
  LstBx->WriteItemIndex(at);
  updateRestore();
}

void TFontSizesForm::DelBtnClick(TObject*) {
  TStrings& items = *LstBx->Items;
  // The last remaining size cannot be deleted, so deleting never empties the list.
  if (items.GetCount() <= 1) {
    ShowInformation("Font sizes must include at least one item.");
    return;
  }
  const std::int32_t at = LstBx->ReadItemIndex();
  if (at < 0) return;
  items.Delete(at);
  // The row that moved up into the gap is selected, or the new last row if the last was deleted:
  // removing row 4 of five selects row 3.
  LstBx->WriteItemIndex(std::min(at, items.GetCount() - 1));
  updateRestore();
}

void TFontSizesForm::RestoreBtnClick(TObject*) {
  SetSizes(std::vector<std::int32_t>(DefaultFontSizes.begin(), DefaultFontSizes.end()));
}

bool ShowFontSizesDialog() {
  auto* form = CreateForm<TFontSizesForm>(nullptr);
  bool ok = false;
  try {
    ok = form->RunModal() == 1;
    if (ok) Options.General.FontSizes = form->Sizes();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
