// The smart spacing rules dialog.
#include "ui/dialogs/autocorrect/AutocorrectRules.h"

#include "platform/nls/CodePages.h"
#include "proofing/AutocorrectOptions.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"

const TClassInfo& TAutocorrectRulesForm::StaticClass() {
  static const TClassInfo info{"TAutocorrectRulesForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

void TAutocorrectRulesForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  RightAdjEdt = FindComponentAs<TEdit>("RightAdjEdt");
  LeftAdjEdt = FindComponentAs<TEdit>("LeftAdjEdt");
  TwoSpacesChkBx = FindComponentAs<TCheckBox>("TwoSpacesChkBx");
  NonbrSpcsChkBx = FindComponentAs<TCheckBox>("NonbrSpcsChkBx");
}

bool ShowSpaceRulesDialog(TAutocorrectLangOptions& O) {
  auto* form = CreateForm<TAutocorrectRulesForm>(nullptr);
  bool ok = false;
  auto toUtf8 = [](const std::string& s) { return WideToUtf8(AnsiToWide(s, 1252)); };
  try {
    std::string before, after;
    SpaceRulesTexts(O, before, after);
    form->RightAdjEdt->SetText(toUtf8(before));
    form->LeftAdjEdt->SetText(toUtf8(after));
    form->TwoSpacesChkBx->WriteChecked(O.TwoSentSpcs);
    form->NonbrSpcsChkBx->WriteChecked(O.NonbrSpcs);
    ok = form->RunModal() == mrOk;
    if (ok) {
      ApplySpaceRulesTexts(O, WideToAnsi(Utf8ToWide(form->RightAdjEdt->GetText()), 1252),
                           WideToAnsi(Utf8ToWide(form->LeftAdjEdt->GetText()), 1252));
      O.TwoSentSpcs = form->TwoSpacesChkBx->ReadChecked();
      O.NonbrSpcs = form->NonbrSpcsChkBx->ReadChecked();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
