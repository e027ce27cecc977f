// The AutoCorrect pop-up of the AutoCorrect command.
#include "ui/dialogs/autocorrect/AutocorrectPopup.h"

#include "core/text/Languages.h"
#include "platform/nls/CodePages.h"
#include "proofing/AutocorrectOptions.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

namespace {

constexpr UINT_PTR blinkTimer = 1;
constexpr UINT blinkMs = 200;
const char* const answerNames[6] = {"AcceptBtn", "AcceptAllBtn", "AutoCorrectAllBtn",
                                    "RejectBtn", "RejectAllBtn", "CancelBtn"};

// Description texts are Windows-1252 with CR line breaks.
std::string shown(const std::string& Text) {
  std::string s = WideToUtf8(AnsiToWide(Text, 1252));
  for (char& c : s)
    if (c == '\r') c = '\n';
  return s;
}

void freePopup(void* Popup) { static_cast<TAutocorrectForm*>(Popup)->Free(); }

}  // namespace

const TClassInfo& TAutocorrectForm::StaticClass() {
  static const TClassInfo info{"TAutocorrectForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TAutocorrectForm::TAutocorrectForm(TComponent* AOwner) : TFormEx(AOwner) {}

void TAutocorrectForm::AfterLoad() {
  TFormEx::AfterLoad();
  Correct2Lbl = FindComponentAs<TLabel>("Correct2Lbl");
  for (int i = 0; i < 6; ++i) {
    Answers[i] = FindComponentAs<TButton>(answerNames[i]);
    Answers[i]->OnClick = [this, i](TObject*) { Result = i + 1; };
  }
}

void TAutocorrectForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == blinkTimer) {
    Blink.Tick();
    return;
  }
  if (Message.Msg == WM_CLOSE) {
    Result = acaCancel;
    return;
  }
  TFormEx::Dispatch(Message);
}

std::int32_t TAutocorrectForm::Ask(TDoc& Doc, const std::string& Description, const std::string& Word,
                                   std::int32_t Lang, bool Waiting) {
  for (int i = 0; i < 5; ++i) Answers[i]->WriteEnabled(!Waiting);
  if (!Waiting) {
    std::string language;
    if (TLangManager* m = GetLangManager()) language = m->GetLanguageName(Lang);
    SetText("AutoCorrect: " + language);
    Correct2Lbl->SetText(shown(Description));
    (void)Word;
    Blink.Start(Doc);
    StartTimer(blinkTimer, blinkMs);
  }
  Result = 0;
  if (!Visible) {
    // Centred on the main window, its bottom on the main window's bottom edge.
    if (App && App->MainForm) {
      RECT r{};
      GetWindowRect(App->MainForm->GetHandle(), &r);
      SetBounds((r.left + r.right - Width) / 2, r.bottom - Height - 24, Width, Height);
    }
    Show();
  }
  if (Waiting) {
    App->ProcessPendingMessages();
  } else {
    while (Result == 0 && !App->Terminated) App->HandleMessage();
    StopTimer(blinkTimer);
    Blink.Stop();
  }
  if (GetAutocorrectManager()) GetAutocorrectManager()->PopupShown = 1;
  return App->Terminated && Result == 0 ? acaCancel : Result;
}

std::int32_t ShowAutocorrectPopup(TDoc& Doc, const std::string& Description, const std::string& Word,
                                  std::int32_t Lang, bool Waiting) {
  TAutocorrectManager* manager = GetAutocorrectManager();
  if (!manager) return acaCancel;
  if (!manager->Popup) {
    manager->Popup = CreateForm<TAutocorrectForm>(nullptr);
    manager->FreePopup = freePopup;
  }
  return static_cast<TAutocorrectForm*>(manager->Popup)->Ask(Doc, Description, Word, Lang, Waiting);
}
