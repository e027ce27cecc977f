#pragma once
// "Default Language": the language a document gives to all its new text, or
// none. The list holds the recent languages, "<none>" and every language by
// name; "&Default..." makes the chosen language that of the default
// document template as well.
#include <cstdint>

#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TDoc;

// The question before the default template takes the dialog's language.
extern const char* const DefaultLanguageQuestion;

class TDefLangForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDefLangForm(TComponent* AOwner);
  void AfterLoad() override;

  TCheckBox* DefLangChkBx = nullptr;
  TComboBox* LangCmbBx = nullptr;
  TDoc* Doc = nullptr;
  // The number of recent languages at the top of the list.
  std::int32_t RecentCount = 0;

  // Fills the dialog from ADoc's default language.
  void Setup(TDoc& ADoc);
  // The selected row's language when the box is checked, else 0.
  std::int32_t ChosenLanguage() const;
  void DefLangChkBxClick(TObject* Sender);
  void LangCmbBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void DefBtnClick(TObject* Sender);
  // OK gives the document the chosen language (one undoable step).
  void DlgButtonClick(TObject* Sender) override;
};

// Runs "Default Language" on the command's target document.
void ShowDefaultLanguageDialog();
