#pragma once
// The "Mark Index Entry" / "Modify Index Entry" dialog: one XE field's entry
// text (subentries separated by colons), what its page number refers to (the
// current page, a cross-reference text, or a page range over a bookmark) and
// bold or italic page numbers. Marking may also mark every occurrence of the
// text ("Mark All"); modifying offers OK only.
#include <cstdint>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDoc;
class TEditW;
class TRadioButton;

// The dialog's two uses.
constexpr std::int32_t XEMark = 0, XEModify = 1;

class TXEForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TXEForm(TComponent* AOwner);
  void AfterLoad() override;

  TEditW* XEEdt = nullptr;
  TRadioButton* Ref1Btn = nullptr;
  TRadioButton* Ref2Btn = nullptr;
  TEditW* CrossRefEdt = nullptr;
  TRadioButton* Ref3Btn = nullptr;
  TComboBox* BookmarkCmbBx = nullptr;
  TCheckBox* BChkBx = nullptr;
  TCheckBox* IChkBx = nullptr;
  TButton* MarkAllBtn = nullptr;

  TDoc* Doc = nullptr;
  std::int32_t Mode = XEMark;

  // Shows the entry of Instruction for Doc (its bookmarks listed).
  void Setup(TDoc& ADoc, const std::u16string& Instruction, std::int32_t AMode);
  // The checks of "Mark" (All: of "Mark All"); false keeps the dialog open
  // with the control concerned focused.
  bool Check(bool All);
  // The XE instruction the controls describe.
  std::u16string Instruction();

  void RadBtnEnter(TObject* Sender);
  void CrossRefEdtEnter(TObject* Sender);
  void BookmarkCmbBxEnter(TObject* Sender);
  void MarkBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
};

// Runs the dialog on Instruction in Mode: 1 "Mark" (or OK), 8 "Mark All", 2
// cancelled; unless cancelled Instruction is rebuilt from the dialog.
std::int32_t ShowXEDialog(TDoc& Doc, std::u16string& Instruction, std::int32_t Mode);
