#pragma once
// The "Columns" dialog: the newspaper columns of the sections chosen under
// "Apply to", edited on a copy of their section format (merged over several
// sections) and applied as one section-formatting operation. Five pattern
// boxes offer the usual layouts; three rows of width and spacing edits show
// the columns, scrolled by a bar when there are more than three.
#include <array>
#include <cstdint>

#include "document/model/Section.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"

class TBevel;
class TComboBox;
class TDlgFormManager;
class TDoc;
class TPaintBox;
class TUpDownEdit;

class TColumnEditForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  static constexpr int RowCount = 3;

  explicit TColumnEditForm(TComponent* AOwner);
  void AfterLoad() override;

  std::array<TListBox*, ColumnPresetCount> PresetLists{};
  TUpDownEdit* ColCountUpDnEdt = nullptr;
  TCheckBox* LineBetweenChkBx = nullptr;
  TCheckBox* EqualWidthChkBx = nullptr;
  TLabel* ColNumLbl = nullptr;
  TLabel* WidthLbl = nullptr;
  TLabel* SpacingLbl = nullptr;
  std::array<TLabel*, RowCount> RowLabels{};
  std::array<TBevel*, RowCount> RowBevels{};
  std::array<TUpDownEdit*, RowCount> WidthEdits{};
  std::array<TUpDownEdit*, RowCount> SpacingEdits{};
  TScrollBar* ScrlBar = nullptr;
  TComboBox* ApplyToCmbBx = nullptr;
  TPaintBox* PreviewBox = nullptr;
  TDlgFormManager* Manager = nullptr;

  // The edited columns, the caret's page, the patterns for it, and the
  // index of the first column the rows show.
  TSectFormat Format;
  TPageParams Page{};
  TColumnPresets Presets{};
  std::int32_t FirstCol = 0;
  std::uint8_t Unit = 1;

  // Loads the document's section format, its caret page and the "Apply to"
  // choices (only "This section" when SectionsOnly).
  void Setup(TDoc& Doc, bool SectionsOnly);
  // The "Apply to" code chosen.
  std::uint8_t ApplyTo() const;
  // A pattern replaces the edited columns, keeping "Line between".
  void ApplyPattern(int Pattern);

  void ColCountUpDownEditValueChanged(TObject* Sender);
  void EqualWidthChkBxClick(TObject* Sender);
  void GetDataFromControls(TObject* Sender);
  void SetDataToControls(TObject* Sender);
  void ControlChanged(TObject* Sender);
  void PresetClick(TObject* Sender);
  void PresetDblClick(TObject* Sender);
  void DrawPreset(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void PaintPreview(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  int presetOf(TObject* Sender) const;
  std::int32_t toTwips(TUpDownEdit* Edit) const;
};

// Runs the dialog for Doc; on OK the document shows the print layout and the
// columns are applied to the chosen sections. SectionsOnly: opened for the
// selected sections of the Sections page ("Apply to" offers only "This
// section").
bool ShowColumnsDialog(TDoc& Doc, bool SectionsOnly = false);
