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

void SpaceRulesTexts(const TAutocorrectLangOptions& O, std::string& Before, std::string& After) {
  Before.clear();
  After.clear();
  auto add = [](std::string& s, std::uint8_t c) {
    if (!s.empty()) s += ' ';
    s += static_cast<char>(c);
  };
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::uint8_t c = SpaceIndexToChar(i);
    if (!c || !IsAutocorrectSeparator(c)) continue;
    if (!O.SepR[static_cast<std::size_t>(i)]) add(Before, c);
    if (!O.SepL[static_cast<std::size_t>(i)]) add(After, c);
  }
}

void ApplySpaceRulesTexts(TAutocorrectLangOptions& O, const std::string& Before, const std::string& After) {
  for (std::int32_t c = 33; c < 256; ++c) {
    const std::size_t index = static_cast<std::size_t>(CharToSpaceIndex(static_cast<std::uint8_t>(c)));
    if (IsAutocorrectSeparator(static_cast<std::uint8_t>(c))) {
      O.SepR[index] = Before.find(static_cast<char>(c)) == std::string::npos ? 1 : 0;
      O.SepL[index] = After.find(static_cast<char>(c)) == std::string::npos ? 1 : 0;
    } else {
      O.SepR[index] = O.SepL[index] = 0;
    }
  }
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
