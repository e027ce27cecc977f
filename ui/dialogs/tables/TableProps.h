#pragma once
// The "Table Properties" dialog: edits copies of the definitions of every
// row of the table the selection is in (table width, alignment and indent,
// default cell margins and the "whole table" borders and shading act on all
// of them; row heights and flags on the rows under the selection; column and
// cell widths; cell alignment and margins; borders through a clickable
// preview of a laid-out sample table; shading) and can save them as the
// template of new tables. The document is changed only by the caller, with
// the copies, after OK.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/ServiceBitmap.h"
#include "operations/TableRows.h"
#include "ui/dialogs/tables/TablePropsModel.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TColorPal;
class TColorPalComboBox;
class TComboBox;
class TControl;
class TDoc;
class TLabel;
class TPageControl;
class TPaintBox;
class TPopupMenu;
class TRadioButton;
class TTabSheet;
class TTableRow;
class TUpDownEdit;
class TValidationEdit;

// Palettes with fewer colours than this show their shading colours as a grid.
constexpr std::size_t ShadingGridLimit = 50;

// The widths the border width box offers, twips (named by BorderWidthNames).
constexpr int BorderWidthCount = 9;
extern const std::int32_t BorderWidthTwips[BorderWidthCount];

// Where the lines of the border preview lie in a box of Width x Height
// pixels, and the rectangle a click or a hover finds each by (9 pixels
// across the line); lines 4 and 5 only when the shape has them.
struct TBorderPreviewGeometry {
  RECT Table{};
  std::int32_t InsideX = 0, InsideY = 0;
  RECT Hot[BorderLineCount]{};
  bool Has[BorderLineCount]{};
};
TBorderPreviewGeometry LayoutBorderPreview(std::int32_t Width, std::int32_t Height, std::uint8_t Shape);

// Where an item of the border width box goes in its rectangle Item: the
// name (Name pixels large) right-aligned in a column as wide as the widest
// name plus 5 pixels, vertically centred; then a sample line Thickness
// pixels thick from 15 pixels after that column to 10 before the right edge,
// vertically centred.
struct TBorderWidthItemLook {
  POINT Text{};
  RECT Line{};
};
TBorderWidthItemLook LayoutBorderWidthItem(const RECT& Item, SIZE Name, std::int32_t WidestName,
                                           std::int32_t Thickness);

// The sample table the preview shows: 1 or 2 rows of 1 or 2 cells (by
// Shape) filling a Width x Height picture less 25 pixels all round, rows of
// exactly their share of the height, the six lines' borders on the sides
// they stand for (a mixed line grey and dotted).
std::vector<TRowData> BorderPreviewRows(std::int32_t Width, std::int32_t Height, const TBorderLines& Lines,
                                        std::uint8_t Shape);
// Lays that table out on a page the size of the picture and paints it into
// Surface as the document engine paints tables (empty lines as gridlines);
// false when it could not be made.
bool RenderBorderPreview(TServiceBitmap& Surface, std::int32_t Width, std::int32_t Height, const TBorderLines& Lines,
                         std::uint8_t Shape);

class TTablePropsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTablePropsForm(TComponent* AOwner);
  void AfterLoad() override;

  TPageControl* PageControl = nullptr;
  TTabSheet *TableSheet = nullptr, *RowSheet = nullptr, *ColumnSheet = nullptr, *CellSheet = nullptr,
            *BorderTabSheet = nullptr, *ShadingSheet = nullptr;
  TUpDownEdit *TableWidthEdt = nullptr, *LeftIndentEdt = nullptr;
  TUpDownEdit *DefLMarginEdt = nullptr, *DefTMarginEdt = nullptr, *DefRMarginEdt = nullptr, *DefBMarginEdt = nullptr;
  TComboBox* TableWidthCmbBx = nullptr;
  TRadioButton *TableLAlignRadBtn = nullptr, *TableCAlignRadBtn = nullptr, *TableRAlignRadBtn = nullptr;
  TButton *PrevRowBtn = nullptr, *NextRowBtn = nullptr, *PrevColBtn = nullptr, *NextColBtn = nullptr;
  TLabel *RowLbl = nullptr, *ColLbl = nullptr;
  TCheckBox *RowHeightChkBx = nullptr, *CantSplitChkBx = nullptr, *HeaderRowChkBx = nullptr;
  TComboBox* RowHeightCmbBx = nullptr;
  TUpDownEdit* RowHeightEdt = nullptr;
  TUpDownEdit *ColWidthEdt = nullptr, *CellWidthEdt = nullptr;
  TComboBox *ColWidthCmbBx = nullptr, *CellWidthCmbBx = nullptr;
  TRadioButton *CellTAlignRadBtn = nullptr, *CellCAlignRadBtn = nullptr, *CellBAlignRadBtn = nullptr;
  TCheckBox* SameAsTableChkBx = nullptr;
  TUpDownEdit *CellLMarginEdt = nullptr, *CellTMarginEdt = nullptr, *CellRMarginEdt = nullptr,
              *CellBMarginEdt = nullptr;
  TComboBox *BorderCmbBx = nullptr, *BorderWidthCmbBx = nullptr, *ShadingCmbBx = nullptr;
  TColorPalComboBox *BorderColorCmbBx = nullptr, *ShadingColorCmbBx = nullptr;
  // The shading colours as a grid, shown instead of the combo box while the
  // palette holds fewer than ShadingGridLimit colours.
  TColorPal* ShadingColorPal = nullptr;
  TLabel* ShadingColorLbl = nullptr;
  TPaintBox* BorderPaintBox = nullptr;
  TPopupMenu* BorderPopupMenu = nullptr;
  TButton* DefBtn = nullptr;
  TControl* BorderButtons[4]{};

  TDoc* TableDoc = nullptr;
  std::uint8_t BorderShape = bsOneCell;
  TBorderLines BorderLines{};
  TEditedRows EditedRows;
  std::vector<TTableRow*> SourceRows;
  std::vector<std::int32_t> RowPars;  // the first paragraph of each edited row
  std::uint8_t HoveredLine = 255;
  std::uint32_t MouseDownTime = 0;
  std::vector<TValidationEdit*> TouchedEdits;
  TUpDownEdit* PendingEdit = nullptr;

  // Takes the rows to edit (their definitions are copied) and loads the controls.
  void Setup(TDoc& Doc, const std::vector<TTableRow*>& Rows, const std::vector<std::int32_t>& FirstPars);
  // Loads every control from the row copies; Sender is left as the user set it.
  void Refresh(TObject* Sender);
  void ControlChange(TObject* Sender);
  // Applies a width edit the user left (or is about to leave).
  void ApplyPendingEdit();

  // The cells the border or shading page works on.
  std::vector<TCellRef> SelectedCells() const;
  std::vector<TCellRef> BorderTarget() const;
  std::vector<TCellRef> ShadingTarget() const;
  // The width and colour chosen for new lines.
  TCellBorder ChosenBorder() const;
  // A press and its release on the preview, HeldMs apart.
  void PreviewClick(std::int32_t X, std::int32_t Y, std::uint32_t HeldMs);
  void PreviewMouseMove(std::int32_t X, std::int32_t Y);
  std::string PreviewHint() const;
  void BorderButtonClick(int Tag);
  void PaintPreview(TObject* Sender);
  // Draws item Index of the border width box: its name and a line as thick
  // as the width in layout pixels.
  void DrawBorderWidthItem(std::int32_t Index, RECT Rect, std::uint16_t State);
  void CopyBorderClick(TObject* Sender);
  void CopyAllBordersClick(TObject* Sender);
  void PasteBorderClick(TObject* Sender);
  void PasteAllBordersClick(TObject* Sender);
  void PrevRowClick(TObject* Sender);
  void NextRowClick(TObject* Sender);
  void PrevColClick(TObject* Sender);
  void NextColClick(TObject* Sender);
  void DefBtnClick(TObject* Sender);
  // Every touched, enabled, non-empty edit holds a valid value; else the
  // first bad one is reported.
  bool EditsValid();
  void DlgButtonClick(TObject* Sender) override;

  // Saves the edited rows as the template of new tables; false when the
  // file could not be written (the old one is then kept).
  bool SaveDefaultTable();

 private:
  // The sample table last painted for the preview, kept while its lines,
  // shape and size stay (hovering only tints it).
  struct TPreviewPicture {
    std::unique_ptr<TServiceBitmap> Picture;
    TBorderLines Lines{};
    std::uint8_t Shape = 255;
    std::int32_t Width = 0, Height = 0;
    bool Drawn = false;
  } preview;
  bool loading = false;
  bool applyingPending = false;
  std::uint8_t unit = 1;
  std::vector<std::int32_t> currentRows;  // indices into EditedRows
  std::vector<TColumnSpan> spans, originalSpans;
  std::vector<std::int32_t> currentSpans;
  std::int32_t availableWidth = 0;
  std::vector<TCellRef> selected;
  std::vector<TCellRef> allCells() const;
  std::vector<TCellRef> withMerges(std::vector<TCellRef> Cells) const;
  std::vector<TCellRef> columnCells() const;
  void readSelection();
  void touch(TValidationEdit* Edit);
  void loadTablePage(bool Start);
  void loadRowPage();
  void loadColumnPage();
  void loadWidth(TUpDownEdit* Edit, TComboBox* Combo, const std::vector<TCellRef>& Cells);
  void loadCellPage();
  void loadTargets();
  void loadBorders();
  void loadShading();
  void placeShadingControls();
  void applyWidth(TUpDownEdit* Edit, TComboBox* Combo, const std::vector<TCellRef>& Cells);
  void applyBorders(std::uint8_t Remove, std::uint8_t Set, const TBorderLines* Pasted);
  void selectRow(std::int32_t Index);
  void selectSpan(std::int32_t Index);
  std::int32_t rowIndexOf(const TTableRow* Row) const;
};

// Runs the dialog on the rows of Request (Rows and, as copies, NewRows);
// on OK NewRows holds the new definitions.
bool ShowTablePropertiesDialog(TDoc& Doc, TFormatRowsRequest& Request);
