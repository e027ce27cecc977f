// The AutoCorrect pop-up of the AutoCorrect command.
#include "ui/dialogs/autocorrect/AutocorrectPopup.h"

#include <algorithm>

#include "core/text/Languages.h"
#include "core/Exceptions.h"
#include "core/ui/Scaling.h"
#include "platform/nls/CodePages.h"
#include "proofing/AutocorrectOptions.h"
#include "ui/commands/CommandNames.h"
#include "ui/dialogs/autocorrect/AutocorrectOptionsForm.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/ToolbarImages.h"

namespace {

// Puts each correction to the user as a question and waits for the answer. ShowAutocorrectPopup
// creates one form on first use, keeps it in the AutoCorrect manager and passes every question to
// Ask. Ask fills in the texts, starts the blinking and then handles messages itself until Result
// is nonzero. The answer buttons, the exception button and WM_CLOSE end that wait simply by
// writing Result. The form is never hidden here after an answer, so the next question appears in
// the same window.
constexpr UINT_PTR blinkTimer = 1;
constexpr UINT blinkMs = 200;
constexpr TCommandId exceptionGlyph = FirstExtraToolbarImage + 20, optionsGlyph = FirstExtraToolbarImage + 21;
constexpr TCommandId autocorrectOptionsCommand = 860;
// The order is the answer code: entry i answers i + 1, so "AcceptBtn" gives 1 and "CancelBtn"
// gives 6. Ask also relies on Cancel being last.
const char* const answerNames[6] = {"AcceptBtn", "AcceptAllBtn", "AutoCorrectAllBtn",
                                    "RejectBtn", "RejectAllBtn", "CancelBtn"};

// Description texts are Windows-1252 with CR line breaks; the box above the
// answers holds one line, so the parts follow each other on it ("Replace
// "teh" with "the"").
std::string shown(const std::string& Text) {
  std::string s = WideToUtf8(AnsiToWide(Text, 1252));
  // Going byte by byte is fine after the conversion, since a CR byte never occurs inside a
  // multi-byte UTF-8 character.
  for (char& c : s)
    if (c == '\r') c = ' ';
  return s;
}

// The manager holds the form as an untyped pointer, so it is given this function to free it as the
// right type.
void freePopup(void* Popup) { static_cast<TAutocorrectForm*>(Popup)->Free(); }

TCommandBarButton* imageButton(TWinControl* Parent, TCommandId Glyph) {
  auto* button = new TCommandBarButton(Parent);
  button->SetParent(Parent);
  button->Framed = true;
  // A negative index from the lookup becomes image 0.
  button->ImageIndex = std::max(0, GetCommandImageIndex(Glyph));
  button->GlyphWidth = button->GlyphHeight = ScaleUI(16);
  return button;
}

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
    // Counted from 1, because 0 means "no answer yet" to the loop in Ask.
    Answers[i]->OnClick = [this, i](TObject*) { Result = i + 1; };
  }
  // Square, at least 20 pixels or the Accept button's height, on the Accept
  // button's row: options at the bevel's right edge, the exception 3 pixels left of it.
  const TControl* bevel = FindComponentAs<TControl>("CorrectBevel");
  // Unscaled, an Accept button 16 high at top 100 gives size 20 and top 100 + (16 - 20) / 2 = 98,
  // so the square stays centred on it.
  const std::int32_t size = std::max(ScaleUI(20), Answers[0]->Height);
  const std::int32_t top = Answers[0]->Top + (Answers[0]->Height - size) / 2;
  const std::int32_t right = bevel->Left + bevel->Width;
  OptionsBtn = imageButton(this, optionsGlyph);
  OptionsBtn->SetBounds(right - size, top, size, size);
  std::string name = CommandTexts().GetCommandName(autocorrectOptionsCommand, false, false, true);
  OptionsBtn->Hint = name.empty() ? "AutoCorrect options" : name;
  OptionsBtn->OnClick = [this](TObject*) { showOptions(); };
  ExceptionBtn = imageButton(this, exceptionGlyph);
  ExceptionBtn->SetBounds(right - 2 * size - ScaleUI(3), top, size, size);
  ExceptionBtn->OnClick = [this](TObject*) { addException(); };
}

// The word goes into the language's "don't correct" list, and the change is rejected.
void TAutocorrectForm::addException() {
  // Without a word Result stays 0 and the question stays open.
  if (QuestionWord.empty()) return;
  TStringList& exceptions = AutocorrectLangOptions(QuestionLang).OtherEx;
  // Looked up first, so the list gets no duplicate.
  if (exceptions.IndexOf(QuestionWord) < 0) exceptions.Add(QuestionWord);
  Result = acaReject;
}

// The status bar's message (the command's progress) is what it was before.
void TAutocorrectForm::showOptions() {
  TStatusBar* bar = GetStatusBar();
  const std::uint8_t kind = bar ? bar->MessageKind : 0;
  const std::string text = bar ? bar->MessageText : std::string();
  ShowAutocorrectOptionsDialog(QuestionLang, std::u16string());
  // The bar is fetched again, so no pointer to it is held while the dialog runs.
  if ((bar = GetStatusBar())) bar->SetMessage(kind, text);
}

// Both messages handled here stop before the base class. WM_CLOSE thus only answers Cancel, and
// the form survives for the next question.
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

// With Waiting set, the previous texts stay, pending messages are handled once and the call
// returns at once: 0, or the answer clicked in that moment. Otherwise it blocks until there is an
// answer or the program ends.
std::int32_t TAutocorrectForm::Ask(TDoc& Doc, const std::string& Description, const std::string& Word,
                                   std::int32_t Lang, bool Waiting) {
  // Stops at index 4, so Cancel is usable in both modes.
  for (int i = 0; i < 5; ++i) Answers[i]->WriteEnabled(!Waiting);
  OptionsBtn->WriteVisible(!Waiting);
  ExceptionBtn->WriteVisible(!Waiting && !Word.empty());
  if (!Waiting) {
    QuestionLang = Lang;
    QuestionWord = Word;
    std::string language;
    if (TLangManager* m = GetLangManager()) language = m->GetLanguageName(Lang);
    SetText("AutoCorrect: " + language);
    Correct2Lbl->SetText(shown(Description));
    ExceptionBtn->Hint = FormatMessage("Add \"%s\" to the exceptions", WideToUtf8(AnsiToWide(Word, AutocorrectCodePage(Lang))));
    Blink.Start(Doc);
    StartTimer(blinkTimer, blinkMs);
  }
  // Cleared before any message is handled, so the last question's answer cannot end this one.
  Result = 0;
  // Placed only while hidden; where the user has moved it is kept between questions.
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
    // The timer goes first, so no tick reaches Blink once it has stopped.
    StopTimer(blinkTimer);
    Blink.Stop();
  }
  if (GetAutocorrectManager()) GetAutocorrectManager()->PopupShown = 1;
  // An answer given before the program began to end still counts.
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
