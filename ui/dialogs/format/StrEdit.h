#pragma once
// The one-line prompt through which names are typed (a Format Palette item,
// a bookmark, a clip, a colour scheme): one edit and the OK and Cancel row.
// The caller gives the caption, the starting text, the greatest length and a
// check routine; the prompt stays open until the check accepts the text or
// the user cancels.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TEditW;

// Answers whether a typed text is acceptable; it says why when it is not.
using TStrEditCheck = std::function<bool(std::string& Text)>;

class TStrEditForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TStrEditForm(TComponent* AOwner);
  void AfterLoad() override;
  TEditW* StrEdt = nullptr;
  TStrEditCheck Check;

  // Caption, starting text (UTF-8) and the edit's greatest length (0: none).
  void Setup(const std::string& Caption, const std::string& Text, std::int32_t MaxLength);
  // The edit's text in UTF-8.
  std::string EditText();
  // OK asks the check routine; a refusal focuses the edit and keeps the
  // prompt open.
  void DlgButtonClick(TObject* Sender) override;
};

// Runs the prompt; true on OK, when the typed text replaces Text.
bool ShowStrEditDialog(std::string& Text, const std::string& Caption, std::int32_t MaxLength,
                       const TStrEditCheck& Check);
