#pragma once
// The "Insert Page Numbers" dialog: where automatic page numbers go (header
// or footer, alignment, first page), with a thumbnail of the caret's page.
// Its "Format..." button runs the page numbering format command; a change
// made there stays, and Cancel then reads "Close".
#include "document/model/Section.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TDoc;
class TPaintBox;

class TPageNumForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPageNumForm(TComponent* AOwner);
  void AfterLoad() override;

  TComboBox* PosCmbBx = nullptr;
  TComboBox* AlignCmbBx = nullptr;
  TCheckBox* FirstPageChkBx = nullptr;
  TPaintBox* PreviewImg = nullptr;
  TDoc* Doc = nullptr;

  // Shows Options for Doc's caret page.
  void Setup(TDoc& ADoc, const TPageNumberOptions& Options);
  // The placement the controls show.
  TPageNumberOptions Choice() const;
  // The page the thumbnail draws: the caret's, facing pages for "Inside"
  // and "Outside".
  TPageParams PreviewPage() const;
  void ControlChange(TObject* Sender);
  void FormatBtnClick(TObject* Sender);
  void PaintPreview(TObject* Sender);
};

// Runs the dialog on Options; true on OK, when Options takes the choice.
bool ShowPageNumbersDialog(TDoc& Doc, TPageNumberOptions& Options);
