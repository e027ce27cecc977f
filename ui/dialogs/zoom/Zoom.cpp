// The zoom dialog.
#include "ui/dialogs/zoom/Zoom.h"

#include "document/model/Doc.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "ui/dialogs/zoom/DefZoom.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

// Changes a document's zoom while the dialog is open. The edit and the radio buttons go through
// ApplyZoom, which runs the zoom command, and Refresh then reads the document back into the
// controls, so the document holds the state and the form only the zoom from opening. Setup has to
// come first, since Refresh and ApplyZoom do nothing without Doc.
const TClassInfo& TZoomForm::StaticClass() {
  static const TClassInfo info{"TZoomForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TZoomForm::TZoomForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("EdtChange", TNotifyEvent([this](TObject* s) { EdtChange(s); }));
  RegisterMethod("BtnClick", TNotifyEvent([this](TObject* s) { BtnClick(s); }));
  RegisterMethod("DefBtnClick", TNotifyEvent([this](TObject* s) { DefBtnClick(s); }));
}

void TZoomForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  Edt = FindComponentAs<TUpDownEdit>("Edt");
  Btn200 = FindComponentAs<TRadioButton>("Btn200");
  BTn100 = FindComponentAs<TRadioButton>("BTn100");
  Btn75 = FindComponentAs<TRadioButton>("Btn75");
  BtnPage = FindComponentAs<TRadioButton>("BtnPage");
  BtnText = FindComponentAs<TRadioButton>("BtnText");
  BtnWhole = FindComponentAs<TRadioButton>("BtnWhole");
  BtnTwo = FindComponentAs<TRadioButton>("BtnTwo");
}

std::array<TRadioButton*, 4> TZoomForm::kindButtons() const { return {BtnPage, BtnText, BtnWhole, BtnTwo}; }

void TZoomForm::Setup(TDoc& ADoc) {
  Doc = &ADoc;
  SavedPercent = ADoc.Zoom;
  SavedKind = ADoc.ZoomMode;
  // The draft views have no pages to fit; the one wrapped to the window has
  // no text width either.
  const bool draft = ADoc.ViewMode == vmDraft || ADoc.ViewMode == vmDraftWrapped;
  BtnPage->WriteEnabled(!draft);
  BtnWhole->WriteEnabled(!draft);
  BtnTwo->WriteEnabled(!draft);
  BtnText->WriteEnabled(ADoc.ViewMode != vmDraftWrapped);
  Refresh();
}

void TZoomForm::Refresh() {
  if (!Doc) return;
  Refreshing = true;
  const std::int32_t percent = Doc->Zoom;
  const std::uint8_t kind = Doc->ZoomMode;
  Edt->WriteValue(percent);
  const bool fixed = kind == zmFixed;
  Btn200->WriteChecked(fixed && percent == 200);
  BTn100->WriteChecked(fixed && percent == 100);
  Btn75->WriteChecked(fixed && percent == 75);
  const auto kinds = kindButtons();
  // Kinds count from 1 and the array from 0, so BtnWhole at index 2 is checked for kind 3.
  for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i]->WriteChecked(kind == i + 1);
  Refreshing = false;
}

void TZoomForm::ApplyZoom(std::int32_t Percent, std::uint8_t Kind) {
  if (!Doc) return;
  TCommandManager& manager = CommandManager();
  TCommandParam p;
  p.Value = Percent;
  p.Mode = Kind;
  // Makes this document the target for one command; the pop must match the push so that the
  // manager's former target returns.
  manager.PushTargetDoc(Doc);
  manager.ExecuteWithParam(cmParamZoom, &p);
  manager.PopTargetDoc();
}

void TZoomForm::EdtChange(TObject*) {
  if (Refreshing || !Edt->IsValid()) return;
  ApplyZoom(Edt->ReadValue(), zmFixed);
  // Brings the buttons in line with the number: typing 75 checks Btn75, typing 80 leaves them all
  // unchecked.
  Refresh();
}

void TZoomForm::BtnClick(TObject* Sender) {
  if (Refreshing) return;
  auto* button = dynamic_cast<TRadioButton*>(Sender);
  // Only a button that is now checked acts, so one losing its mark applies nothing.
  if (!button || !button->ReadChecked()) return;
  if (button == Btn200) ApplyZoom(200, zmFixed);
  else if (button == BTn100) ApplyZoom(100, zmFixed);
  else if (button == Btn75) ApplyZoom(75, zmFixed);
  else {
    const auto kinds = kindButtons();
    // A page fit is sent with the document's present percentage, as the command takes both values.
    for (std::size_t i = 0; i < kinds.size(); ++i)
      if (button == kinds[i]) ApplyZoom(Doc ? Doc->Zoom : 100, static_cast<std::uint8_t>(i + 1));
  }
  Refresh();
}

// This dialog stores its own result on OK, so cancelling the zoom dialog afterwards doesn't take
// the new default back.
void TZoomForm::DefBtnClick(TObject*) { ShowDefaultZoomDialog(); }

void TZoomForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  if (!Edt->IsValid()) {
    ModalResult = 0;
    Edt->ReportInvalid();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowZoomDialog() {
  TDoc* doc = CommandManager().GetTargetDoc();
  if (!doc) return false;
  auto* form = CreateForm<TZoomForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(*doc);
    ok = form->RunModal() == 1;
    // Changes were applied at once, so any end but OK has to restore the opening zoom, through the
    // same command.
    if (!ok) form->ApplyZoom(form->SavedPercent, form->SavedKind);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
