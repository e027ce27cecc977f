#pragma once
// The AutoCorrect pop-up ("AutoCorrect: <language>"): the change the
// AutoCorrect command just made, with the answers Accept, Accept All,
// AutoCorrect All, Reject, Reject All and Cancel (1-6). While it waits for
// an answer the change blinks: the text before it shows for one 200 ms tick
// in seven. Between questions it stays on screen with only Cancel enabled.
#include <cstdint>
#include <string>

#include "proofing/AutocorrectPass.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TLabel;
class TDoc;

class TAutocorrectForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TAutocorrectForm(TComponent* AOwner);
  void AfterLoad() override;
  TLabel* Correct2Lbl = nullptr;
  TButton* Answers[6] = {};
  std::int32_t Result = 0;
  TAutocorrectBlink Blink;

  // Asks about the change just made in Doc; the answer (0 when waiting and
  // nothing came).
  std::int32_t Ask(TDoc& Doc, const std::string& Description, const std::string& Word, std::int32_t Lang,
                   bool Waiting);

 protected:
  void Dispatch(TMessage& Message) override;
};

std::int32_t ShowAutocorrectPopup(TDoc& Doc, const std::string& Description, const std::string& Word,
                                  std::int32_t Lang, bool Waiting);
