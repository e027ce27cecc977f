#pragma once
// The "Writing Target" dialog: the amount of text the writer means to add to
// the active document, in characters without spaces, characters with spaces
// or words. The status bar shows the progress from the count the document
// had when the target was set in that unit; changing only the amount keeps
// that count, a new unit counts again.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TDoc;
class TUpDownEdit;

class TTargetForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTargetForm(TComponent* AOwner);
  void AfterLoad() override;

  TCheckBox* ChkBx = nullptr;
  TUpDownEdit* Edt = nullptr;
  TComboBox* CmbBx = nullptr;
  TDoc* Doc = nullptr;

  // Shows Doc's target, or the remembered amount and unit without one.
  void Setup(TDoc& Target);
  void ChkBxClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
  // The document takes the dialog's choice.
  void Apply();
};

// Runs the dialog on Doc; on OK the document's target changes. True when it
// changed the unit or set a target anew (the count then starts again).
bool ShowWritingTargetDialog(TDoc& Doc);
