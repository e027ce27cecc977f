// The Edit Date/Time Format dialog (see EditDateFmt.h).
#include "ui/dialogs/datetime/EditDateFmt.h"

#include "core/texts/DateTimeLegend.h"
#include "core/ui/MessageBox.h"
#include "core/utils/DateTimeFormats.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {
// Edits a single date or time picture and renders it anew at each change, using the language and
// the moment fixed in Setup. ShowEditDateFmtDialog passes the picture in and takes the text back
// only on OK, which DlgButtonClick withholds while the text is empty.
const char* const BlankFormat = "Please specify a non-blank format.";
}

const TClassInfo& TEditDateFmtForm::StaticClass() {
  static const TClassInfo info{"TEditDateFmtForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEditDateFmtForm::TEditDateFmtForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("FormatEdtChange", TNotifyEvent([this](TObject* s) { FormatEdtChange(s); }));
}

void TEditDateFmtForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  FormatEdt = FindComponentAs<TEdit>("FormatEdt");
  PreviewEdt = FindComponentAs<TEdit>("PreviewEdt");
  LegendMemo = FindComponentAs<TMemo>("LegendMemo");
  PreviewEdt->SetColor(clBtnFace);
  PreviewEdt->WriteTabStop(false);
  LegendMemo->SetColor(clBtnFace);
  LegendMemo->WriteScrollBars(ssVertical);
}

void TEditDateFmtForm::Setup(const std::string& Picture, bool TimeOnly, std::int32_t ALanguage) {
  Language = ALanguage;
  // Taken once, so the preview changes with the picture and not with the clock.
  GetLocalTime(&Moment);
  std::string legend = DateTimeLegendText(TimeOnly);
  std::string lines;
  // Windows multi-line edits break lines at CR LF, so each bare line feed in the legend is
  // expanded.
  for (const char c : legend) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  LegendMemo->SetText(lines);
  FormatEdt->SetText(Picture);
  // Fills the preview whether or not setting the text raised the change event; Language and Moment
  // must be set by now.
  FormatEdtChange(FormatEdt);
}

void TEditDateFmtForm::FormatEdtChange(TObject*) {
  // A change event may arrive before AfterLoad has run. FormatEdt is looked up before PreviewEdt,
  // so this one test covers both.
  if (!PreviewEdt) return;
  const std::string picture = FormatEdt->GetText();
  PreviewEdt->SetText(picture.empty() ? std::string()
                                      : WideToUtf8(FormatDateTimeForLanguage(picture, Language, Moment)));
}

void TEditDateFmtForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  TStdDlgForm::DlgButtonClick(Sender);
  if (!button || button->Kind != dbOK || !FormatEdt->GetText().empty()) return;
  ShowInformation(BlankFormat);
  if (FormatEdt->CanFocus()) FormatEdt->SetFocus();
  // Comes after the base handler so that it overrides the result set for OK and the dialog stays
  // open.
  ModalResult = 0;
}

bool ShowEditDateFmtDialog(std::string& Picture, bool TimeOnly, std::int32_t Language) {
  auto* form = CreateForm<TEditDateFmtForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Picture, TimeOnly, Language);
    ok = form->RunModal() == 1;
    if (ok) Picture = form->FormatEdt->GetText();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
