#pragma once
// "Optional Messages": which of the optional messages are shown and, for
// those that are not, the answer the program assumes. The dialog edits a
// copy of the answers (one byte a message: bit 7 set = not shown, bits 0-6 =
// the button assumed).
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TCheckListBox;
class TComboBox;
class TLabel;

// The 51 listed messages in the order the list shows them.
extern const std::array<std::uint8_t, 51> OptionalMessageOrder;
// A message's text as a row shows it: CRs as blanks (unless KeepBreaks),
// "%s" as "###" and "%d" as "#".
std::string OptionalMessageRowText(std::uint8_t Message, bool KeepBreaks);
// The byte a message gets when its row is unchecked.
std::uint8_t UncheckedAnswer(std::uint8_t Message, std::uint8_t Remembered);

class TOptionalMsgForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TOptionalMsgForm(TComponent* AOwner);
  void AfterLoad() override;
  TCheckListBox* ChkLstBx = nullptr;
  TLabel* AnswerLbl = nullptr;
  TComboBox* AnswerCmbBx = nullptr;
  std::vector<std::uint8_t> Answers;
  // Messages whose row shows a shortened text.
  std::set<std::uint8_t> Truncated;

  void Setup(const std::vector<std::uint8_t>& Source);
  std::uint8_t RowMessage(std::int32_t Row) const;
  // The full text a row's hint shows ("" for a row shown whole).
  std::string RowHint(std::int32_t Row) const;
  void ChkLstBxClick(TObject* Sender);
  void ChkLstBxClickCheck(TObject* Sender);
  void AnswerCmbBxChange(TObject* Sender);
  void ChkLstBxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

 private:
  std::uint8_t& answer(std::uint8_t Message);
};

// Replaces Answers on OK; true on OK.
bool ShowOptionalMessagesDialog(std::vector<std::uint8_t>& Answers);
