// "Optional Messages" (see OptionalMsg.h).
#include "ui/dialogs/options/OptionalMsg.h"

#include "core/graphics/Graphics.h"
#include "core/ui/MessageBox.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

// Lets the user switch optional messages on or off and pick the answer a switched-off one gives.
// Each message has one byte: zero while it is shown, otherwise OptMsgSwitchedOff plus a button
// kind in the low seven bits. Setup copies the caller's bytes and fills the checklist in the order
// below, handlers then edit that copy, and the caller's vector is replaced only on OK. Every row
// carries its message number as its object, so row positions and message numbers stay independent.
const std::array<std::uint8_t, 51> OptionalMessageOrder = {
    0,  3,  36, 4,  1,  2,  5,  6,  53, 25, 24, 23, 7,  18, 8,  15, 51, 32, 38, 45, 16, 35, 9,  10, 12, 33,
    22, 19, 37, 14, 29, 30, 31, 39, 40, 41, 48, 49, 50, 26, 27, 28, 13, 21, 20, 44, 42, 34, 43, 46, 52};

namespace {

// Indexed by button kind, so the order has to match TMsgButtonKind.
const char* const buttonCaptions[MsgButtonKindCount] = {"Yes",   "No",  "OK",        "Cancel",     "Abort", "Retry",
                                                        "Ignore", "All", "No to All", "Yes to All", "Help"};

// The search resumes after the inserted text, so a To containing From cannot loop. From must not
// be empty.
void replaceAll(std::string& Text, const std::string& From, const std::string& To) {
  for (std::size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
}

}  // namespace

// Placeholders become neutral marks: "Delete %s?" reads "Delete ###?". KeepBreaks is set for
// hints, while list rows need a single line.
std::string OptionalMessageRowText(std::uint8_t Message, bool KeepBreaks) {
  std::string text(OptionalMessages[Message].Text);
  if (!KeepBreaks)
    for (char& c : text)
      if (c == '\r') c = ' ';
  replaceAll(text, "%s", "###");
  replaceAll(text, "%d", "#");
  return text;
}

// Keeps the remembered button if the message offers it, else takes the first one offered. Cancel
// is never chosen this way. With OK and Cancel on offer and a remembered 0 (Yes), the loop reaches
// kind 2 and returns OK.
std::uint8_t UncheckedAnswer(std::uint8_t Message, std::uint8_t Remembered) {
  const TMsgButtons set = OptionalMessages[Message].Buttons;
  const std::uint8_t kind = Remembered & 0x7F;
  if (kind < MsgButtonKindCount && kind != mbCancel && (set & MsgButton(static_cast<TMsgButtonKind>(kind))))
    return static_cast<std::uint8_t>(OptMsgSwitchedOff | kind);
  for (std::uint8_t k = 0; k < MsgButtonKindCount; ++k)
    if (k != mbCancel && (set & MsgButton(static_cast<TMsgButtonKind>(k))))
      return static_cast<std::uint8_t>(OptMsgSwitchedOff | k);
  return static_cast<std::uint8_t>(OptMsgSwitchedOff | kind);
}

const TClassInfo& TOptionalMsgForm::StaticClass() {
  static const TClassInfo info{"TOptionalMsgForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TOptionalMsgForm::TOptionalMsgForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ChkLstBxClick", TNotifyEvent([this](TObject* s) { ChkLstBxClick(s); }));
  RegisterMethod("AnswerCmbBxChange", TNotifyEvent([this](TObject* s) { AnswerCmbBxChange(s); }));
}

void TOptionalMsgForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ChkLstBx = FindComponentAs<TCheckListBox>("ChkLstBx");
  AnswerLbl = FindComponentAs<TLabel>("AnswerLbl");
  AnswerCmbBx = FindComponentAs<TComboBox>("AnswerCmbBx");
  ChkLstBx->OnClickCheck = [this](TObject* s) { ChkLstBxClickCheck(s); };
  ChkLstBx->OnMouseMove = [this](TObject* s, TShiftState Shift, int X, int Y) { ChkLstBxMouseMove(s, Shift, X, Y); };
}

void TOptionalMsgForm::ChkLstBxMouseMove(TObject*, TShiftState, int X, int Y) {
  // A shortened row shows its whole text as the list's hint.
  const std::string hint = RowHint(ChkLstBx->ItemAtPos(POINT{X, Y}));
  // Without this check every mouse move within a row would cancel the hint being shown.
  if (hint == ChkLstBx->ReadHint()) return;
  ChkLstBx->WriteHint(hint);
  if (App) App->CancelHint();
}

// Messages beyond the end of the vector read as 0, that is, shown. Growing may move the storage,
// so don't hold the reference across a call for another message.
std::uint8_t& TOptionalMsgForm::answer(std::uint8_t Message) {
  if (Answers.size() <= Message) Answers.resize(static_cast<std::size_t>(Message) + 1, 0);
  return Answers[Message];
}

// Needs the controls found by AfterLoad, and appends rows, so it is meant to run once per form.
void TOptionalMsgForm::Setup(const std::vector<std::uint8_t>& Source) {
  Answers = Source;
  TCanvas* canvas = ChkLstBx->Canvas.get();
  const std::int32_t room =
      ChkLstBx->Width - ChkLstBx->ReadItemHeight() - GetSystemMetrics(SM_CXVSCROLL) - 10;
  // With no canvas to measure on, every text counts as fitting.
  const auto fits = [&](const std::string& S) { return !canvas || canvas->MeasureTextWidth(S) <= room; };
  TStrings& items = *ChkLstBx->Items;
  items.BeginUpdate();
  for (std::uint8_t message : OptionalMessageOrder) {
    std::string text = OptionalMessageRowText(message, false);
    if (!fits(text)) {
      // Remembered so that RowHint offers the full text for shortened rows only.
      Truncated.insert(message);
      while (!text.empty() && !fits(text + "...")) text.pop_back();
      text += "...";
    }
    items.AddObject(text, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(message)));
  }
  items.EndUpdate();
  for (std::int32_t row = 0; row < items.GetCount(); ++row)
    ChkLstBx->SetChecked(row, (answer(RowMessage(row)) & OptMsgSwitchedOff) ? 0 : 1);
  ChkLstBx->WriteItemIndex(0);
  // Brings the answer controls in line with the first row before any click.
  ChkLstBxClick(ChkLstBx);
}

std::uint8_t TOptionalMsgForm::RowMessage(std::int32_t Row) const {
  return static_cast<std::uint8_t>(reinterpret_cast<std::intptr_t>(ChkLstBx->Items->GetObject(Row)));
}

// A position outside the rows gives an empty hint.
std::string TOptionalMsgForm::RowHint(std::int32_t Row) const {
  if (Row < 0 || Row >= ChkLstBx->Items->GetCount()) return std::string();
  const std::uint8_t message = RowMessage(Row);
  return Truncated.count(message) ? OptionalMessageRowText(message, true) : std::string();
}

// The answer controls appear only for an unchecked row, and the combo box is rebuilt from that
// message's own buttons, leaving out Cancel.
void TOptionalMsgForm::ChkLstBxClick(TObject*) {
  const std::int32_t row = ChkLstBx->ReadItemIndex();
  const bool hidden = row >= 0 && !ChkLstBx->GetChecked(row);
  AnswerLbl->WriteVisible(hidden);
  AnswerCmbBx->WriteVisible(hidden);
  if (!hidden) return;
  const std::uint8_t message = RowMessage(row);
  const TMsgButtons set = OptionalMessages[message].Buttons;
  TStrings& items = *AnswerCmbBx->Items;
  items.BeginUpdate();
  items.Clear();
  std::int32_t selected = -1;
  for (std::uint8_t k = 0; k < MsgButtonKindCount; ++k) {
    if (k == mbCancel || !(set & MsgButton(static_cast<TMsgButtonKind>(k)))) continue;
    // The count before adding is the index the new entry gets; if no button matches, selected
    // stays -1.
    if ((answer(message) & 0x7F) == k) selected = items.GetCount();
    items.AddObject(buttonCaptions[k], reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(k)));
  }
  items.EndUpdate();
  AnswerCmbBx->SetItemIndex(selected);
}

void TOptionalMsgForm::ChkLstBxClickCheck(TObject* Sender) {
  const std::int32_t row = ChkLstBx->ReadItemIndex();
  if (row < 0) return;
  const std::uint8_t message = RowMessage(row);
  std::uint8_t& a = answer(message);
  // Checking a row clears its byte, so the earlier answer is forgotten and unchecking starts again
  // from kind 0.
  a = ChkLstBx->GetChecked(row) ? 0 : UncheckedAnswer(message, a);
  ChkLstBxClick(Sender);
}

void TOptionalMsgForm::AnswerCmbBxChange(TObject*) {
  const std::int32_t row = ChkLstBx->ReadItemIndex();
  const std::int32_t i = AnswerCmbBx->GetItemIndex();
  if (row < 0 || i < 0) return;
  // The kind comes from the entry's object because the combo box skips buttons: with only OK
  // offered, entry 0 is kind 2.
  const auto kind = static_cast<std::uint8_t>(reinterpret_cast<std::intptr_t>(AnswerCmbBx->Items->GetObject(i)));
  answer(RowMessage(row)) = static_cast<std::uint8_t>(OptMsgSwitchedOff | kind);
}

// The form has no owner, so it is freed here on both the normal and the exception path.
bool ShowOptionalMessagesDialog(std::vector<std::uint8_t>& Answers) {
  auto* form = CreateForm<TOptionalMsgForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Answers);
    ok = form->RunModal() == 1;
    if (ok) Answers = form->Answers;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
