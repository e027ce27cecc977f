#pragma once
// The "Convert Notes" dialog: all footnotes to endnotes, all endnotes to
// footnotes, or the two swapped, as one operation.
#include "ui/framework/forms/FormBases.h"

class TDoc;
class TList;
class TRadioButton;

class TConvertNotesForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TConvertNotesForm(TComponent* AOwner);
  void AfterLoad() override;
  // Enables the choices the document's notes allow and checks the first of them.
  void Setup(TDoc& Doc);

  TRadioButton* FootToEndRadBtn = nullptr;
  TRadioButton* EndToFootRadBtn = nullptr;
  TRadioButton* SwapRadBtn = nullptr;

  void ChoiceDblClick(TObject* Sender);
};

// The note texts of the chosen stories, in order (0 footnotes, 1 endnotes, 2 both).
void CollectNotesToConvert(TDoc& Doc, int Choice, TList& Notes);
// Runs the dialog; on OK converts the notes as one operation. True on OK.
bool ShowConvertNotesDialog(TDoc& Doc);
