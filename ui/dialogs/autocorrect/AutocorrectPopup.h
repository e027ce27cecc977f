#pragma once
// The AutoCorrect pop-up ("AutoCorrect: <language>"): the change the
// AutoCorrect command just made, with the answers Accept, Accept All,
// AutoCorrect All, Reject, Reject All and Cancel (1-6). While it waits for
// an answer the change blinks: the text before it shows for one 200 ms tick
// in seven. Between questions it stays on screen with only Cancel enabled.
// Two small buttons at the right add the changed word to the language's
// exceptions (and reject the change) or open the AutoCorrect options.
#include <cstdint>
#include <string>

#include "proofing/AutocorrectPass.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCommandBarButton;
class TLabel;
class TDoc;

class TAutocorrectForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAutocorrectForm(TComponent* AOwner);
  void AfterLoad() override;
  TLabel* Correct2Lbl = nullptr;
  TButton* Answers[6] = {};
  TCommandBarButton* ExceptionBtn = nullptr;
  TCommandBarButton* OptionsBtn = nullptr;
  std::int32_t Result = 0;
  // The language and the changed word (8-bit, the language's code page) of
  // the question shown.
  std::int32_t QuestionLang = 0;
  std::string QuestionWord;
  TAutocorrectBlink Blink;

  // Asks about the change just made in Doc; the answer (0 when waiting and
  // nothing came).
  std::int32_t Ask(TDoc& Doc, const std::string& Description, const std::string& Word, std::int32_t Lang,
                   bool Waiting);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void addException();
  void showOptions();
};

std::int32_t ShowAutocorrectPopup(TDoc& Doc, const std::string& Description, const std::string& Word,
                                  std::int32_t Lang, bool Waiting);
