#pragma once
// The "Index" dialog: the options an index is built with (indented or run-in
// entries, right-aligned page numbers with a tab leader, the number of
// columns or "Auto", the sorting language and letter headings), with a live
// preview: a built-in sample document with index entries on thirty pages,
// given the active document's styles and page, and its index built with the
// dialog's options.
#include <cstdint>
#include <memory>
#include <string>

#include "document/model/Field.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TDoc;
class TPaintBox;
class TRadioButton;
class TScrollBox;
class TServiceBitmap;
class TUpDownEdit;
class TWinControl;

// Leader codes of the leader list's items, top to bottom.
extern const std::uint8_t IndexLeaderItemCodes[4];

class TIndexForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TIndexForm(TComponent* AOwner);
  ~TIndexForm() override;
  void AfterLoad() override;

  TScrollBox* PreviewBox = nullptr;
  TPaintBox* PreviewImg = nullptr;
  TRadioButton* IndentedBtn = nullptr;
  TRadioButton* RunInBtn = nullptr;
  TCheckBox* AlignNumChkBx = nullptr;
  TComboBox* TabLeaderCmbBx = nullptr;
  TUpDownEdit* ColUpDnEdt = nullptr;
  TComboBox* LangCmbBx = nullptr;
  TCheckBox* HChkBx = nullptr;

  TDoc* Doc = nullptr;
  bool ColumnsAllowed = true;
  // The handlers act only once the controls are filled.
  bool Active = false;
  // Recent languages at the top of the language list.
  std::int32_t RecentCount = 0;
  // The preview's picture (nil until drawn, or when it cannot be made).
  std::unique_ptr<TServiceBitmap> Preview;
  // Times the preview was drawn.
  std::int32_t PreviewCount = 0;

  // Shows the options of Instruction for the active document ADoc.
  void Setup(TDoc& ADoc, const std::u16string& Instruction, bool AColumnsAllowed);
  // The options the controls describe.
  TIndexOptions ReadOptions();
  // The INDEX instruction of the controls; Preview: "Auto" columns take the
  // column count of the active document's section at the caret.
  std::u16string Instruction(bool ForPreview);
  // Draws the preview again (not while the columns text is invalid).
  void RedrawPreview();

  void ControlChange(TObject* Sender);
  void LangCmbBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void PaintPreview(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  void enableControls();
};

// Runs the dialog on Instruction: true on OK, Instruction then rebuilt.
bool ShowIndexDialog(TDoc& Doc, std::u16string& Instruction, bool ColumnsAllowed);
