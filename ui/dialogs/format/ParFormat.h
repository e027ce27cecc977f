#pragma once
// The "Paragraph Format" dialog: edits one paragraph format record in place
// (alignment, outline level, indents, spacing, line spacing, the break
// flags and, through "Tabs...", the tab table), for the selection, the
// Format Brush, find and replace formats, Format Palette items and styles.
// It shares the undefined-value protocol and the dialog-form manager with
// the font dialog. "Left" shows where the leftmost line starts: with an
// outdent that is the first line, so choosing an outdent keeps the first
// line in place and moves the other lines right.
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/Section.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDlgFormManager;
class TPopupMenu;
class TUpDownEdit;
class TValidationEdit;

// Options of the dialog (bits).
constexpr std::int32_t pfoUndefined = 1;     // undefined values may be entered
constexpr std::int32_t pfoFixedOutline = 2;  // the outline level cannot be changed

// Line spacing kinds of the line spacing box, in its order.
enum TLineSpacingKind : std::int32_t { lsSingle, lsOneAndHalf, lsDouble, lsAtLeast, lsExactly, lsMultiple };

class TParFormatForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TParFormatForm(TComponent* AOwner);
  void AfterLoad() override;

  TComboBox *AlignCmbBx = nullptr, *OutlineLvlCmbBx = nullptr, *FICmbBx = nullptr, *LineSpacingCmbBx = nullptr;
  TUpDownEdit *LIUpDnEdt = nullptr, *RIUpDnEdt = nullptr, *FIUpDnEdt = nullptr;
  TUpDownEdit *SpaceBeforeUpDnEdt = nullptr, *SpaceAfterUpDnEdt = nullptr, *LineSpacingValUpDnEdt = nullptr;
  TCheckBox *KeepWithNextChkBx = nullptr, *KeepIntactChkBx = nullptr, *PageBreakChkBx = nullptr;
  TCheckBox *WidowOrphanChkBx = nullptr, *DontHyphChkBx = nullptr, *ContextSpaceChkBx = nullptr;
  TButton *DefBtn = nullptr, *TabBtn = nullptr, *CopyBtn = nullptr, *PasteBtn = nullptr;
  TDlgFormManager* FormManager = nullptr;
  TPopupMenu* SetUndefValPopupMenu = nullptr;

  TParFormat Format{};
  TPageParams Page{};
  std::int32_t Options = 0;
  // The default tab distance "Tabs..." shows (twips).
  std::int32_t DefaultTab = 720;

  void Setup(const TParFormat& AFormat, const TPageParams& APage, std::int32_t AOptions);
  void ControlChange(TObject* Sender);
  void DlgFormManagerGetDataFromControls(TObject* Sender);
  void DlgFormManagerSetDataToControls(TObject* Sender);
  void FICmbBxChange(TObject* Sender);
  void FIChanged(TObject* Sender);
  void LineSpacingCmbBxChange(TObject* Sender);
  void SetUndefValMenuItemClick(TObject* Sender);
  // "Set Undefined State" on Control.
  void SetUndefined(TControl* Control);
  void DefBtnClick(TObject* Sender);
  void TabBtnClick(TObject* Sender);
  void CopyBtnClick(TObject* Sender);
  void PasteBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
  // Every number edit is empty or valid; else the first bad one is reported.
  bool EditsValid();

 private:
  bool filling = false;
  bool multipleMode = true;
  std::uint8_t unit = 1;
  std::int32_t shownLeft() const;
  void setLineSpacingMode(bool Multiple);
  void readIndent(TUpDownEdit* Edit);
  void readSpace(TUpDownEdit* Edit);
  void readLineSpacingValue();
  void refill();
};

// Runs the dialog on Format with the limits of Page; on OK the edited record
// is copied back whole.
bool ShowParFormatDialog(TParFormat& Format, const TPageParams& Page, std::int32_t Options, std::int32_t HelpContext);
