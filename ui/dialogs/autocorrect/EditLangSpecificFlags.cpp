// The language switches dialog of AutoCorrect.
#include "ui/dialogs/autocorrect/EditLangSpecificFlags.h"

#include "platform/nls/CodePages.h"
#include "proofing/AutocorrectOptions.h"
#include "ui/framework/controls/ProgramLists.h"

// Offers the low Entry.Count bits of Flags as check boxes, item i for bit i.
// ShowLangSpecificFlagsDialog does the work around a form that only holds the list, and Flags is
// written only after OK.
const TClassInfo& TLangSpecificFlagsForm::StaticClass() {
  static const TClassInfo info{"TLangSpecificFlagsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

void TLangSpecificFlagsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ChkLstBx = FindComponentAs<TCheckListBox>("ChkLstBx");
}

bool ShowLangSpecificFlagsDialog(const std::string& Caption, const TLangSpecificFlags& Entry, std::uint32_t& Flags) {
  auto* form = CreateForm<TLangSpecificFlagsForm>(nullptr);
  bool ok = false;
  try {
    form->SetText(Caption);
    for (std::int32_t i = 0; i < Entry.Count; ++i) {
      form->ChkLstBx->Items->Add(WideToUtf8(AnsiToWide(Entry.Descriptions[i], 1252)));
      form->ChkLstBx->SetChecked(i, (Flags >> i) & 1 ? 1 : 0);
    }
    ok = form->RunModal() == mrOk;
    if (ok)
      for (std::int32_t i = 0; i < Entry.Count; ++i) {
        // With Count 3, Flags 1010 in binary and only item 0 checked, the result is 1001: bits 0
        // to 2 follow the boxes and bit 3 stays.
        if (form->ChkLstBx->GetChecked(i)) Flags |= 1u << i;
        else Flags &= ~(1u << i);
      }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
