// The smart spacing rules dialog.
#include "ui/dialogs/autocorrect/AutocorrectRules.h"

#include "core/ui/Scaling.h"
#include "platform/nls/CodePages.h"
#include "proofing/AutocorrectOptions.h"
#include "ui/framework/controls/Edits.h"
#include "ui/dialogs/autocorrect/CharMapButton.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/CommandBar.h"

// Edits the two sign lists and two spacing switches of one language's AutoCorrect options.
// ShowSpaceRulesDialog fills the form, runs it and writes back only on OK. AfterLoad puts a map
// button beside each sign box and collects Signs, which chooseSign offers before handing the
// chosen code to AddSign. The options hold Windows-1252 text and the boxes UTF-8, so texts are
// converted in both directions.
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
  // A character map 3 pixels right of each box, centred on it.
  auto place = [this](TEdit* Edit) {
    TCommandBarButton* button = MakeCharMapButton(this);
    const std::int32_t size = Edit->Height;
    const std::int32_t gap = ScaleUI(3);
    // The box gives up the room the button needs, so the pair ends where the box did: 200 wide and
    // 21 high with a gap of 3, it shrinks to 176.
    Edit->SetBounds(Edit->Left, Edit->Top, Edit->Width - size - gap, Edit->Height);
    button->SetBounds(Edit->Left + Edit->Width + gap, Edit->Top + (Edit->Height - size) / 2, size, size);
    button->OnClick = [this, Edit](TObject*) { chooseSign(Edit); };
    return button;
  };
  RightMapBtn = place(RightAdjEdt);
  LeftMapBtn = place(LeftAdjEdt);
  // The signs the spacing tables give meaning to.
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::uint8_t c = SpaceIndexToChar(i);
    if (c && i != 150 && i != 151 && IsAutocorrectSeparator(static_cast<std::uint8_t>(i))) Signs.push_back(AnsiToWide(std::string(1, static_cast<char>(c)), 1252)[0]);
  }
}

void TAutocorrectRulesForm::chooseSign(TEdit* Edit) {
  std::string font = "Times New Roman";
  AddSign(Edit, ChooseSymbol(font, 0, &Signs, 2));
}

void TAutocorrectRulesForm::AddSign(TEdit* Edit, std::int32_t Code) {
  // Drops codes that are no visible sign: zero, negative ones, control characters and the space,
  // which separates the signs.
  if (Code < '!') return;
  const std::u16string sign(1, static_cast<char16_t>(Code));
  std::u16string text = Utf8ToWide(Edit->GetText());
  std::size_t at = text.find(sign);
  // Adding "{" to "( [" gives "( [ {" and selects position 4; adding "(" changes nothing and
  // selects position 0.
  if (at == std::u16string::npos) {
    if (!text.empty()) text += u' ';
    at = text.size();
    text += sign;
    Edit->SetText(WideToUtf8(text));
  }
  Edit->SetSelStart(static_cast<std::int32_t>(at));
  Edit->SetSelLength(1);
  if (Edit->CanFocus()) Edit->SetFocus();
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
    // Frees the form when filling, running or reading it throws; the caller still gets the
    // exception.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
