// The Table Properties dialog (see TableProps.h).
#include "ui/dialogs/tables/TableProps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "core/text/Units.h"
#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "document/model/TextPos.h"
#include "document/paint/DocPaint.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "operations/TableCreation.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/TableCommands.h"
#include "ui/dialogs/tables/BorderButtons.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"

// Widths in twips, twenty to a point, so the list runs from a quarter point (5) to six points
// (120). The index is shared: the width combo box, its item painter and ChosenBorder all use the
// same position here and in BorderWidthNames, so both tables must keep the same order and length.
const std::int32_t BorderWidthTwips[BorderWidthCount] = {5, 10, 15, 20, 30, 45, 60, 90, 120};

namespace {

constexpr std::int32_t helpContext = 37630;
// Lies outside the 24-bit colour range, so it cannot collide with a real colour; it stands for
// automatic text colour or for no shading.
constexpr std::int32_t autoColor = static_cast<std::int32_t>(0xFF000000u);
// Both in twips: 22 inches at most and an eighth of an inch at least. Setup, Refresh and loadWidth
// convert them to the user's unit for the limits of the edits.
constexpr std::int32_t maxLength = 31680, minWidth = 180;
constexpr std::uint32_t longPressMs = 1000;
constexpr std::int32_t previewMargin = 25, hotWidth = 9;
constexpr std::int32_t twipsPerPixel = 15;  // at the layout's 96 pixels an inch
constexpr std::int32_t dottedBorderStyle = 6;
const char* const defaultTableQuestion = "Do you want the current table properties to be used to create new tables?";
// Indexed by the measurement option; Setup caps the index at 4, so the order must match the
// option's values and the last name also serves for larger ones.
const char* const unitNames[] = {"Centimeters", "Inches", "Points", "Picas", "Millimeters"};

// The glyphs of the four border buttons by shape; 0 hides the button.
constexpr std::int32_t buttonGlyphs[4][4] = {{1, 2, 6, 3}, {0, 4, 7, 5}, {0, 9, 13, 10}, {8, 11, 14, 12}};

// What the dialog remembers for the rest of the run.
struct TRemembered {
  std::int32_t Page = 0;
  // ControlChange stores these two as soon as a target box changes, so they persist even if the
  // dialog is then cancelled; Page is stored only when the dialog is accepted.
  std::int32_t BorderTarget = 0, ShadingTarget = 0;  // 0 the selected cells, 1 the whole table
};
TRemembered& remembered() {
  static TRemembered r;
  return r;
}
// Borders copied from the preview, for the rest of the run.
struct TCopiedBorders {
  TBorderLines Lines{};
  // Three states: nothing copied (both false), one line copied (Any alone, the line in Lines[0]
  // whichever side it came from), or the whole set copied (both true, each line at its own index).
  bool Any = false, All = false;
};
// A function-local static outlives the form, so borders copied in one dialog can be pasted in a
// later one, even for another document.
TCopiedBorders& copied() {
  static TCopiedBorders c;
  return c;
}


// Tells a line that is drawn from the three special styles (none, mixed, unset) and from one
// without a width. Only a line that passes has a width and colour worth showing in the controls.
bool realBorder(const TCellBorder& b) {
  return b.Style != NoBorderStyle && b.Style != MixedBorderStyle && b.Style != BoundaryUnset && b.Width > 0;
}

// The palette colour at Index without its top byte, or Fallback when there is no colour manager or
// no active palette. Index is not checked against the palette's size.
std::int32_t schemeColor(int Index, std::int32_t Fallback) {
  TColorManager* m = GetColorManager();
  if (m && m->ActivePalette) return m->ActivePalette->Entries[Index].Color & 0xFFFFFF;
  return Fallback;
}

// The common value of Get over Items; Mixed when they differ (or there are none).
template <typename T, typename F>
std::int32_t common(const std::vector<T>& Items, F Get, std::int32_t Mixed) {
  // No items count as mixed, so a page without cells or rows takes the same path as one whose
  // values differ, and Items.front() is never reached on an empty list.
  if (Items.empty()) return Mixed;
  const std::int32_t first = Get(Items.front());
  for (const T& i : Items)
    if (Get(i) != first) return Mixed;
  return first;
}
// The smallest 32-bit integer, used as the Mixed result of common. It must never be a legal value
// of a field read that way, or a uniform value would be taken for differing ones.
constexpr std::int32_t mixed = static_cast<std::int32_t>(0x80000000u);

}  // namespace

// Places the sample table and a clickable strip along each of its lines, in pixels. At 225 by 145
// the table is (25, 25, 200, 120), the inside lines lie at x = 112 and y = 72, and the left line's
// strip is (21, 25, 30, 121). Painting and hit testing both use this function, so what is tinted
// is also what a click changes.
TBorderPreviewGeometry LayoutBorderPreview(std::int32_t Width, std::int32_t Height, std::uint8_t Shape) {
  TBorderPreviewGeometry g;
  // The lower bound of margin + 2 keeps the rectangle from turning inside out when the paint box
  // is smaller than its two margins.
  g.Table = RECT{previewMargin, previewMargin, std::max(previewMargin + 2, Width - previewMargin),
                 std::max(previewMargin + 2, Height - previewMargin)};
  g.InsideX = (g.Table.left + g.Table.right) / 2;
  g.InsideY = (g.Table.top + g.Table.bottom) / 2;
  const std::int32_t h = hotWidth / 2;
  // Right and bottom are exclusive, hence the + 1: with a hot width of 9, h is 4 and the strip
  // covers x - 4 to x + 4, nine pixels centred on the line.
  auto vertical = [&](std::int32_t x) { return RECT{x - h, g.Table.top, x + h + 1, g.Table.bottom + 1}; };
  auto horizontal = [&](std::int32_t y) { return RECT{g.Table.left, y - h, g.Table.right + 1, y + h + 1}; };
  g.Hot[blLeft] = vertical(g.Table.left);
  g.Hot[blRight] = vertical(g.Table.right);
  g.Hot[blTop] = horizontal(g.Table.top);
  g.Hot[blBottom] = horizontal(g.Table.bottom);
  g.Hot[blInsideHorizontal] = horizontal(g.InsideY);
  g.Hot[blInsideVertical] = vertical(g.InsideX);
  // The outer four lines exist in each shape; the two inside ones only where the target has more
  // than one row or column. Hot is filled for all six regardless, so callers must check Has first.
  for (int i = 0; i < 4; ++i) g.Has[i] = true;
  g.Has[blInsideHorizontal] = Shape == bsTwoRows || Shape == bsRowsAndColumns;
  g.Has[blInsideVertical] = Shape == bsTwoColumns || Shape == bsRowsAndColumns;
  return g;
}

TBorderWidthItemLook LayoutBorderWidthItem(const RECT& Item, SIZE Name, std::int32_t WidestName,
                                           std::int32_t Thickness) {
  TBorderWidthItemLook look;
  const std::int32_t column = Item.left + WidestName + 5;
  const std::int32_t height = Item.bottom - Item.top;
  look.Text = POINT{column - Name.cx, Item.top + (height - Name.cy) / 2};
  // A width that rounds down to zero pixels would leave no sample at all, so at least one pixel is
  // drawn.
  const std::int32_t thick = std::max(1, Thickness);
  const std::int32_t top = Item.top + (height - thick) / 2;
  // In a very narrow item the right edge is held at the left one, giving an empty line instead of
  // a reversed rectangle.
  look.Line = RECT{column + 15, top, std::max(column + 15, Item.right - 10), top + thick};
  return look;
}

// Builds the sample table that matches the shape, one or two rows by one or two columns, with its
// size in twips so that it fills the picture inside the margins. At 225 by 145 the text width is
// 175 * 15 = 2625 twips, and two rows are 47 pixels, or 705 twips, each.
std::vector<TRowData> BorderPreviewRows(std::int32_t Width, std::int32_t Height, const TBorderLines& Lines,
                                        std::uint8_t Shape) {
  const std::int32_t rows = Shape == bsTwoRows || Shape == bsRowsAndColumns ? 2 : 1;
  const std::int32_t columns = Shape == bsTwoColumns || Shape == bsRowsAndColumns ? 2 : 1;
  const std::int32_t textWidth = std::max(1, Width - 2 * previewMargin) * twipsPerPixel;
  const std::int32_t rowHeight = std::max(1, (Height - 2 * previewMargin) / rows) * twipsPerPixel;
  // A mixed line shows as a grey dotted one; a missing one as none.
  auto border = [&](int Line) {
    const TCellBorder& b = Lines[static_cast<std::size_t>(Line)];
    if (b.Style == MixedBorderStyle) return TCellBorder{10, dottedBorderStyle, 0x808080};
    if (!realBorder(b)) return TCellBorder{0, NoBorderStyle, autoColor};
    return b;
  };
  std::vector<TRowData> table;
  for (std::int32_t r = 0; r < rows; ++r) {
    TRowData d = DefaultNewRow(columns);
    // In fiftieths of a percent, so 5000 is the full text width; DefaultNewRow's own width does
    // not matter here.
    d[trPreferredWidth] = 5000;
    // A negative height means exactly this height. With a minimum height, the empty paragraphs
    // could push the rows taller and the lines away from the strips LayoutBorderPreview computes.
    d[trHeight] = -rowHeight;
    d[trBackground] = autoColor;
    for (std::int32_t c = 0; c < columns; ++c) {
      // The cells store their right boundaries, not widths, so each value counts from the table's
      // left edge. Taking each one as a share of the whole keeps the last cell exactly at
      // textWidth whatever the rounding before it.
      CellValue(d, c, tcRight) = MulDiv(textWidth, c + 1, columns);
      CellValue(d, c, tcBackground) = autoColor;
      // A boundary between two cells is stored in both of them, so both neighbours get the same
      // inside line; only cells at the edge take the outer one.
      SetCellBorder(d, c, blLeft, border(c == 0 ? blLeft : blInsideVertical));
      SetCellBorder(d, c, blRight, border(c + 1 == columns ? blRight : blInsideVertical));
      SetCellBorder(d, c, blTop, border(r == 0 ? blTop : blInsideHorizontal));
      SetCellBorder(d, c, blBottom, border(r + 1 == rows ? blBottom : blInsideHorizontal));
    }
    table.push_back(d);
  }
  return table;
}

// Draws the preview through the real document engine: a temporary document gets a page of the
// picture's size and one sample table, and its first page is rendered at 100 percent into Surface.
// Returns false when the picture has no room inside the margins or when a standard exception
// occurs; the caller then skips the copy to the screen.
bool RenderBorderPreview(TServiceBitmap& Surface, std::int32_t Width, std::int32_t Height, const TBorderLines& Lines,
                         std::uint8_t Shape) {
  if (Width <= 2 * previewMargin || Height <= 2 * previewMargin) return false;
  try {
    TDoc doc(true);
    doc.InitNewDocument();
    // A page as wide as the picture with 25 pixels of margin all round; twice
    // as high, so that rows that fill the picture's height stay on it.
    TPageParams page{};
    doc.GetCaretPageParams(page);
    // Pixels become twips at 15 to one, which makes the page as wide as the paint box when
    // rendered at 100 percent.
    page.PageWidth = Width * twipsPerPixel;
    page.PageHeight = 2 * Height * twipsPerPixel;
    page.Landscape = 0;
    page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = previewMargin * twipsPerPixel;
    page.HeaderDistance = page.FooterDistance = 0;
    TApplyToRecord all;
    GetMainTextRange(doc, all.Range);
    // The page must be set up before the table goes in, because the table is laid out against the
    // text width.
    doc.PerformOperation(okPageParams, {&page, &all});
    std::vector<TRowData> rows = BorderPreviewRows(Width, Height, Lines, Shape);
    std::int32_t rowCount = static_cast<std::int32_t>(rows.size());
    std::int32_t columns = RowCellCount(rows.front());
    std::uint8_t join = 0;
    SetSelection(doc, 0, 0, 0, 0, 0);
    doc.PerformOperation(okInsertTable, {&rowCount, &columns, &join, &rows});
    // The empty lines show as gridlines, so that they can be found and clicked.
    GetDocLayout(doc).Gridlines = true;
    // The gridline switch changes how the lines look, so the lines and pages computed while
    // inserting the table have to be discarded before rendering.
    InvalidateAllLines(doc);
    ResetPages(doc);
    doc.PushFlag(mfRenderingPreview);
    const bool drawn = RenderPage(doc, 0, 100, Surface);
    doc.PopFlag();
    // GDI may batch drawing calls; flushing completes them before the caller uses the bitmap.
    GdiFlush();
    return drawn;
  } catch (const std::exception&) {
    // A preview that cannot be made shows the lines' places only.
    return false;
  }
}

const TClassInfo& TTablePropsForm::StaticClass() {
  static const TClassInfo info{"TTablePropsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TTablePropsForm::TTablePropsForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // Registers handlers under their names. The names are plain strings, so the compiler will not
  // notice when one no longer matches what looks it up.
  auto notify = [this](const char* Name, void (TTablePropsForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("ControlChange", &TTablePropsForm::ControlChange);
  notify("PaintPreview", &TTablePropsForm::PaintPreview);
  notify("CopyBorderClick", &TTablePropsForm::CopyBorderClick);
  notify("CopyAllBordersClick", &TTablePropsForm::CopyAllBordersClick);
  notify("PasteBorderClick", &TTablePropsForm::PasteBorderClick);
  notify("PasteAllBordersClick", &TTablePropsForm::PasteAllBordersClick);
  notify("PrevRowClick", &TTablePropsForm::PrevRowClick);
  notify("NextRowClick", &TTablePropsForm::NextRowClick);
  notify("PrevColClick", &TTablePropsForm::PrevColClick);
  notify("NextColClick", &TTablePropsForm::NextColClick);
  notify("DefBtnClick", &TTablePropsForm::DefBtnClick);
}

void TTablePropsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  // Deduces the control's class from the field it fills, so a field's declared type also decides
  // what FindComponentAs looks for. The rest of the class uses these pointers directly, so lookups
  // have to come before anything that touches a control.
  auto find = [this](auto*& Field, const char* Name) {
    Field = FindComponentAs<std::remove_pointer_t<std::remove_reference_t<decltype(Field)>>>(Name);
  };
  find(PageControl, "PageControl");
  find(TableSheet, "TableSheet");
  find(RowSheet, "RowSheet");
  find(ColumnSheet, "ColumnSheet");
  find(CellSheet, "CellSheet");
  find(BorderTabSheet, "BorderTabSheet");
  find(ShadingSheet, "ShadingSheet");
  find(TableWidthEdt, "TableWidthEdt");
  find(TableWidthCmbBx, "TableWidthCmbBx");
  find(TableLAlignRadBtn, "TableLAlignRadBtn");
  find(TableCAlignRadBtn, "TableCAlignRadBtn");
  find(TableRAlignRadBtn, "TableRAlignRadBtn");
  find(LeftIndentEdt, "LeftIndentEdt");
  find(DefLMarginEdt, "DefLMarginEdt");
  find(DefTMarginEdt, "DefTMarginEdt");
  find(DefRMarginEdt, "DefRMarginEdt");
  find(DefBMarginEdt, "DefBMarginEdt");
  find(PrevRowBtn, "PrevRowBtn");
  find(RowLbl, "RowLbl");
  find(NextRowBtn, "NextRowBtn");
  find(RowHeightChkBx, "RowHeightChkBx");
  find(RowHeightCmbBx, "RowHeightCmbBx");
  find(RowHeightEdt, "RowHeightEdt");
  find(CantSplitChkBx, "CantSplitChkBx");
  find(HeaderRowChkBx, "HeaderRowChkBx");
  find(PrevColBtn, "PrevColBtn");
  find(ColLbl, "ColLbl");
  find(NextColBtn, "NextColBtn");
  find(ColWidthEdt, "ColWidthEdt");
  find(ColWidthCmbBx, "ColWidthCmbBx");
  find(CellWidthEdt, "CellWidthEdt");
  find(CellWidthCmbBx, "CellWidthCmbBx");
  find(CellTAlignRadBtn, "CellTAlignRadBtn");
  find(CellCAlignRadBtn, "CellCAlignRadBtn");
  find(CellBAlignRadBtn, "CellBAlignRadBtn");
  find(SameAsTableChkBx, "SameAsTableChkBx");
  find(CellLMarginEdt, "CellLMarginEdt");
  find(CellTMarginEdt, "CellTMarginEdt");
  find(CellRMarginEdt, "CellRMarginEdt");
  find(CellBMarginEdt, "CellBMarginEdt");
  find(BorderCmbBx, "BorderCmbBx");
  find(BorderWidthCmbBx, "BorderWidthCmbBx");
  find(BorderColorCmbBx, "BorderColorCmbBx");
  find(BorderPaintBox, "BorderPaintBox");
  find(BorderPopupMenu, "BorderPopupMenu");
  find(ShadingCmbBx, "ShadingCmbBx");
  find(ShadingColorCmbBx, "ShadingColorCmbBx");
  find(ShadingColorLbl, "ShadingColorLbl");
  find(DefBtn, "DefBtn");

  // These edits report through their own value event, and all lead to ControlChange, which tells
  // them apart by the sender.
  for (TUpDownEdit* e : {TableWidthEdt, LeftIndentEdt, DefLMarginEdt, DefTMarginEdt, DefRMarginEdt, DefBMarginEdt,
                         RowHeightEdt, ColWidthEdt, CellWidthEdt, CellLMarginEdt, CellTMarginEdt, CellRMarginEdt,
                         CellBMarginEdt})
    e->OnValueChanged = [this](TObject* s) { ControlChange(s); };
  // Typing in a width edit only marks it as pending; leaving it applies the value. Without this
  // handler the new width would wait until some other action called ApplyPendingEdit.
  for (TUpDownEdit* e : {TableWidthEdt, ColWidthEdt, CellWidthEdt})
    e->OnExit = [this](TObject*) { ApplyPendingEdit(); };

  // The shading grid stands where the preview stands on the borders page,
  // and the preview takes the grid's horizontal extent.
  ShadingColorPal = new TColorPal(this);
  // The grid is created here with the form as its owner, and thus is freed with it. Its position
  // comes from controls found above, and the preview's bounds below come from its width, so
  // Rebuild has to run before those bounds are set.
  ShadingColorPal->SetParent(ShadingSheet);
  ShadingColorPal->Left = BorderPaintBox->Left;
  ShadingColorPal->Top = BorderCmbBx->Top;
  PalSpecialItem& none = ShadingColorPal->SpecialItems[0];
  none.Color = AutoColorMarker;
  none.SwatchColor = static_cast<std::uint32_t>(schemeColor(scPageBackground, 0xFFFFFF));
  none.Caption = "(None)";
  ShadingColorPal->ShowSpecial1 = 1;
  ShadingColorPal->WriteTabStop(true);  // the arrow keys choose in it
  ShadingColorPal->Rebuild();
  ShadingColorPal->OnColorSelected = [this](TObject* s) { ControlChange(s); };
  // A new palette can push the number of colours across the limit between grid and combo box, so
  // the choice between them is made again before the current colour is marked.
  ShadingColorPal->OnPaletteChanged = [this](TObject*) { placeShadingControls(); loadShading(); };
  // A custom colour adds a row to the grid.
  ShadingColorPal->OnLayoutChanged = [this](TObject*) { placeShadingControls(); };
  BorderPaintBox->SetBounds(ShadingColorPal->Left, BorderCmbBx->Top, ShadingColorPal->Width, ScaleUI(145));
  // Its caption stands right above it, clear of the preview's frame.
  if (auto* caption = FindComponentAs<TLabel>("PaintBoxLbl"); caption && caption->Top + caption->Height > BorderPaintBox->Top)
    caption->SetBounds(caption->Left, BorderPaintBox->Top - caption->Height, caption->Width, caption->Height);

  // The press time is kept so that the release can tell a click from a long press. Subtracting
  // tick counts in unsigned arithmetic stays correct when the counter wraps between the two
  // events.
  BorderPaintBox->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) {
    if (Button == mbLeft) MouseDownTime = GetTickCount();
  };
  BorderPaintBox->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == mbLeft) PreviewClick(X, Y, GetTickCount() - MouseDownTime);
  };
  BorderPaintBox->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { PreviewMouseMove(X, Y); };
  BorderPaintBox->OnPaint = [this](TObject* s) { PaintPreview(s); };
  BorderWidthCmbBx->OnDrawItem = [this](TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
    DrawBorderWidthItem(Index, Rect, State);
  };
  BorderPaintBox->WritePopupMenu(BorderPopupMenu);

  // The four border buttons, centred below the preview, one button width apart.
  const std::int32_t side = ScaleUI(25);
  // Four buttons and three gaps of one button width make seven widths: at a side of 25 that is
  // 175, and each button starts 50 pixels after the one before.
  const std::int32_t total = side * 4 + side * 3;
  const std::int32_t left = BorderPaintBox->Left + (BorderPaintBox->Width - total) / 2;
  const std::int32_t top = BorderPaintBox->Top + BorderPaintBox->Height + ScaleUI(10);
  for (int tag = 0; tag < 4; ++tag)
    BorderButtons[tag] = CreateBorderButton(this, BorderTabSheet, left + tag * side * 2, top, side,
                                            std::string(BorderPresetNames[static_cast<std::size_t>(tag)]),
                                            [this, tag] { BorderButtonClick(tag); });
  SetHelpId(helpContext);
}

// Copies the rows into EditedRows, numbers them, prepares the controls and shows the first state.
// Rows and FirstPars run in parallel. The form keeps a pointer to the document and to the original
// rows, so both must outlive it; all edits go to the copies, and the originals serve to restore
// mixed values.
void TTablePropsForm::Setup(TDoc& Doc, const std::vector<TTableRow*>& Rows,
                            const std::vector<std::int32_t>& FirstPars) {
  // Filling the controls can fire their change events; ControlChange returns at once while this is
  // set, so loading is not mistaken for editing.
  loading = true;
  TableDoc = &Doc;
  SourceRows = Rows;
  RowPars = FirstPars;
  EditedRows.Rows.clear();
  EditedRows.Numbers.clear();
  EditedRows.Rows.reserve(Rows.size());
  // Row numbers from the tables' rows, found by their first paragraph; the
  // rows of a later table count on after a gap, so that no row of one table
  // lies right under a row of another.
  std::vector<std::pair<std::int32_t, std::int32_t>> starts;  // first paragraph, number
  std::vector<std::int32_t> tables;
  std::int32_t next = 0;
  for (const std::int32_t par : FirstPars) {
    // Paragraphs outside a table are left out here; their rows get their number from the fallback
    // further down.
    if (!IsParInTable(Doc, par)) continue;
    TFragment range;
    GetTableRange(Doc, par, range);
    // Several selected rows often share a table, so each table is entered once, recognised by its
    // first paragraph.
    if (std::find(tables.begin(), tables.end(), range.StartPos.Par) != tables.end()) continue;
    tables.push_back(range.StartPos.Par);
    TList& tableRows = GetCachedTableRows(Doc, par, range);
    for (std::int32_t k = 0; k < tableRows.Count; ++k)
      starts.emplace_back(tableRows.Get<TTableRow>(k)->Range.StartPos.Par, next + k);
    // The extra one is the gap. Tables of three and two rows get the numbers 0 to 2 and 4 to 5, so
    // looking for the row under number 2 finds nothing and a vertical merge cannot run on into the
    // next table.
    next += tableRows.Count + 1;
  }
  // The binary search below needs the list ordered by paragraph, whereas the tables were added in
  // the order the rows were given.
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    EditedRows.Rows.push_back(Rows[i]->Values);
    std::int32_t number = static_cast<std::int32_t>(i);
    if (i < FirstPars.size()) {
      // Numbers are never negative, so searching with -1 lands on the first entry for that
      // paragraph, if there is one.
      const auto it = std::lower_bound(starts.begin(), starts.end(), std::pair{FirstPars[i], -1});
      number = it != starts.end() && it->first == FirstPars[i] ? it->second : GetRowNumber(Doc, FirstPars[i]);
    }
    EditedRows.Numbers.push_back(number);
  }
  // spans follows the edits from here on, while originalSpans stays as it was, because selectSpan
  // has to find columns in the still unchanged document.
  spans = originalSpans = GetColumnSpans(EditedRows);
  unit = ::Options.General.Measurements;
  const std::string unitName = unitNames[std::min<std::uint8_t>(unit, 4)];
  // Percent is item 0 and the unit item 1 in all three boxes; Refresh, loadWidth and the width
  // handlers rely on that order.
  for (TComboBox* c : {TableWidthCmbBx, ColWidthCmbBx, CellWidthCmbBx}) c->Items->SetTextStr("Percent\n" + unitName);
  RowHeightCmbBx->Items->SetTextStr("at least\nexactly");
  const std::string suffix = GetUnitSuffix(unit);
  for (TUpDownEdit* e : {LeftIndentEdt, DefLMarginEdt, DefTMarginEdt, DefRMarginEdt, DefBMarginEdt, RowHeightEdt,
                         CellLMarginEdt, CellTMarginEdt, CellRMarginEdt, CellBMarginEdt}) {
    e->WriteTailString(suffix);
    // The edits hold whole hundredths of the unit: with inches, the limit of 31680 twips becomes
    // 2200, shown as 22.00.
    e->WriteNrOfDigitsAfterSeparator(2);
    e->Min = 0;
    e->Max = TwipsToUnits100(maxLength, unit);
  }
  // Only the indent may be negative, since a table can start to the left of the text margin.
  LeftIndentEdt->Min = -TwipsToUnits100(maxLength, unit);
  BorderWidthCmbBx->Items->BeginUpdate();
  BorderWidthCmbBx->Items->Clear();
  for (std::string_view name : BorderWidthNames) BorderWidthCmbBx->Items->Add(std::string(name));
  BorderWidthCmbBx->Items->EndUpdate();
  // No selection means that no width has been chosen yet; loadBorders then takes width and colour
  // from the table once, and later refreshes leave the user's choice alone.
  BorderWidthCmbBx->SetItemIndex(-1);
  // Gives a colour box its extra first entry. It stores the marker as its value and uses Swatch
  // only for display, so choosing it never turns into a fixed colour.
  auto special = [](TColorPalComboBox* Box, std::uint32_t Swatch, const char* Caption) {
    PalSpecialItem& item = Box->Pal->SpecialItems[0];
    item.Color = AutoColorMarker;
    item.SwatchColor = Swatch;
    item.Caption = Caption;
    Box->Pal->ShowSpecial1 = 1;
  };
  special(BorderColorCmbBx, static_cast<std::uint32_t>(schemeColor(scAutoText, 0)), "Auto");
  special(ShadingColorCmbBx, static_cast<std::uint32_t>(schemeColor(scPageBackground, 0xFFFFFF)), "(None)");
  BorderColorCmbBx->WriteCurrentColor(AutoColorMarker);
  placeShadingControls();

  // The width in percent is a share of the text width of the table's section.
  availableWidth = 0;
  if (!RowPars.empty())
    if (TSection* s = Doc.GetSectionOfPar(RowPars.front())) {
      const TPageParams& p = s->PageParams;
      availableWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
    }
  // Without a usable section, a width of 8640 twips, or six inches, is assumed. The value is a
  // divisor in the percentage calculations, so it must not be zero or negative.
  if (availableWidth <= 0) availableWidth = 12240 - 2 * 1800;

  // The start page: a column or row selection shows its page.
  TRemembered& r = remembered();
  std::int32_t page = std::clamp(r.Page, 0, PageControl->PageCount() - 1);
  // Only the first three pages give way to the selection kind; if the last visit ended on a later
  // page, that page opens whatever is selected.
  if (page < 3) {
    const std::uint8_t kind = HasSelection(Doc) ? GetTableSelectionKind(Doc) : static_cast<std::uint8_t>(tskCells);
    if (kind == tskColumns) page = 2;
    else if (kind == tskRows) page = 1;
  }
  PageControl->WriteActivePage(PageControl->GetPage(page));
  // A fresh selection of whole cells outweighs the remembered choice: borders and shading then
  // start with the selected cells.
  if (HasSelection(Doc) && IsWholeCellsFragment(Doc, *Doc.Selection)) r.BorderTarget = r.ShadingTarget = 0;
  // While the default table's own file is being edited, the button is off, since SaveDefaultTable
  // closes an open copy of that file before writing it.
  DefBtn->WriteEnabled(Doc.FileName != GetDefaultTableFileName());
  // Needs the rows, their numbers and the spans set above. Refresh must come after it, because it
  // shows what the selection found.
  readSelection();
  loading = false;
  Refresh(nullptr);
}

// Compares pointers, not contents, so it finds a row only by the same objects that were handed to
// Setup. A row that is not being edited gives -1.
std::int32_t TTablePropsForm::rowIndexOf(const TTableRow* Row) const {
  const auto it = std::find(SourceRows.begin(), SourceRows.end(), Row);
  return it == SourceRows.end() ? -1 : static_cast<std::int32_t>(it - SourceRows.begin());
}

// Translates the document's selection into the cells, rows and column spans the pages work on.
// Rows that are not among the edited ones are dropped. With no row left, all edited rows become
// current; with no span left, the first one does. The selected cells get no such fallback and can
// stay empty.
void TTablePropsForm::readSelection() {
  selected.clear();
  currentRows.clear();
  currentSpans.clear();
  if (!TableDoc) return;
  TDoc& doc = *TableDoc;
  std::set<std::pair<std::int32_t, std::int32_t>> seen;
  for (std::int32_t par : GetSelectedCellStarts(doc)) {
    if (IsRowEndPar(doc, par)) continue;
    const std::int32_t row = rowIndexOf(GetTableRow(doc, par));
    const std::int32_t cell = GetCellNumber(doc, par);
    // The copies are what gets changed, so the cell number is checked against the copied row and
    // can later be used as an index without another check.
    if (row < 0 || cell < 0 || cell >= RowCellCount(EditedRows.Rows[static_cast<std::size_t>(row)])) continue;
    // A cell may be reported more than once; the set keeps the first report and the order in which
    // cells were found.
    if (seen.insert({row, cell}).second) selected.push_back(TCellRef{row, cell});
  }
  for (TTableRow* row : GetTouchedRows(doc).Rows) {
    const std::int32_t i = rowIndexOf(row);
    if (i >= 0) currentRows.push_back(i);
  }
  if (currentRows.empty())
    for (std::size_t i = 0; i < EditedRows.Rows.size(); ++i) currentRows.push_back(static_cast<std::int32_t>(i));
  for (std::size_t s = 0; s < spans.size(); ++s)
    for (const TCellRef& c : selected) {
      const TRowData& row = EditedRows.Rows[static_cast<std::size_t>(c.Row)];
      // A cell belongs to a span when they overlap by more than 3 twips. With a boundary at 1440,
      // a cell ending at 1442 does not count for the span that starts at 1440, as 1440 is not
      // below 1439.
      if (CellLeft(row, c.Cell) < spans[s].Right - 3 && spans[s].Left < CellRight(row, c.Cell) - 3) {
        currentSpans.push_back(static_cast<std::int32_t>(s));
        break;
      }
    }
  if (currentSpans.empty() && !spans.empty()) currentSpans.push_back(0);
}

std::vector<TCellRef> TTablePropsForm::allCells() const {
  std::vector<TCellRef> cells;
  for (std::size_t r = 0; r < EditedRows.Rows.size(); ++r)
    for (std::int32_t c = 0; c < RowCellCount(EditedRows.Rows[r]); ++c)
      cells.push_back(TCellRef{static_cast<std::int32_t>(r), c});
  return cells;
}

// A vertical merge's first cell brings the cells that continue it in the
// edited rows below.
std::vector<TCellRef> TTablePropsForm::withMerges(std::vector<TCellRef> Cells) const {
  // Cells grows inside the loop, so the count is fixed first: only the cells passed in are
  // followed downwards. For the same reason the cell is copied, as push_back can move the vector's
  // storage.
  const std::size_t n = Cells.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TCellRef c = Cells[i];
    const TRowData& row = EditedRows.Rows[static_cast<std::size_t>(c.Row)];
    if (CellValue(row, c.Cell, tcMerge) != cmMergedFirst) continue;
    const std::int32_t left = CellLeft(row, c.Cell), right = CellRight(row, c.Cell);
    std::int32_t number = EditedRows.Numbers[static_cast<std::size_t>(c.Row)];
    // Goes down by row number, not by index, and stops at the first missing number or at the first
    // row without a continuing cell at the same edges. Rows that are not being edited end the
    // search too.
    for (bool more = true; more;) {
      more = false;
      ++number;
      const auto it = std::find(EditedRows.Numbers.begin(), EditedRows.Numbers.end(), number);
      if (it == EditedRows.Numbers.end()) break;
      const auto r = static_cast<std::int32_t>(it - EditedRows.Numbers.begin());
      const TRowData& below = EditedRows.Rows[static_cast<std::size_t>(r)];
      for (std::int32_t k = 0; k < RowCellCount(below); ++k)
        if (CellValue(below, k, tcMerge) == cmMergedContinue && IsNearlyEqual(CellLeft(below, k), left) &&
            IsNearlyEqual(CellRight(below, k), right)) {
          const TCellRef ref{r, k};
          // A continuing cell may already have been chosen itself; adding it twice would make
          // later loops handle it twice.
          if (std::find(Cells.begin(), Cells.end(), ref) == Cells.end()) Cells.push_back(ref);
          more = true;
        }
    }
  }
  return Cells;
}

std::vector<TCellRef> TTablePropsForm::SelectedCells() const { return selected; }

std::vector<TCellRef> TTablePropsForm::BorderTarget() const {
  // "whole table" is always the last item, whether or not an item for the selected cells stands
  // before it, so the position is compared with the count and not with a fixed number.
  const bool whole = BorderCmbBx->GetItemIndex() == BorderCmbBx->Items->GetCount() - 1;
  return withMerges(whole ? allCells() : selected);
}

std::vector<TCellRef> TTablePropsForm::ShadingTarget() const {
  const bool whole = ShadingCmbBx->GetItemIndex() == ShadingCmbBx->Items->GetCount() - 1;
  return withMerges(whole ? allCells() : selected);
}

// The cells that fill exactly one of the current spans. A cell that stretches over two columns
// matches neither, and continued parts of a vertical merge are left out, so the width on the
// column page is that of plain cells only.
std::vector<TCellRef> TTablePropsForm::columnCells() const {
  std::vector<TCellRef> cells;
  for (const TCellRef& c : allCells()) {
    const TRowData& row = EditedRows.Rows[static_cast<std::size_t>(c.Row)];
    if (CellValue(row, c.Cell, tcMerge) == cmMergedContinue) continue;
    for (std::int32_t s : currentSpans) {
      const TColumnSpan& span = spans[static_cast<std::size_t>(s)];
      if (IsNearlyEqual(CellLeft(row, c.Cell), span.Left) && IsNearlyEqual(CellRight(row, c.Cell), span.Right)) {
        cells.push_back(c);
        break;
      }
    }
  }
  return cells;
}

// The line that the border buttons and preview clicks apply, always a single one. Without a chosen
// width it takes index 1, 10 twips or half a point; without a chosen colour it uses the automatic
// one.
TCellBorder TTablePropsForm::ChosenBorder() const {
  const std::int32_t i = BorderWidthCmbBx->GetItemIndex();
  const std::uint32_t color = BorderColorCmbBx->ReadCurrentColor();
  return TCellBorder{BorderWidthTwips[i >= 0 && i < BorderWidthCount ? i : 1], SingleBorderStyle,
                     color == NoColorMarker ? autoColor : static_cast<std::int32_t>(color)};
}

// Remembers which edits the user has changed, each once and in the order of first use; EditsValid
// checks only these when the dialog is accepted.
void TTablePropsForm::touch(TValidationEdit* Edit) {
  if (std::find(TouchedEdits.begin(), TouchedEdits.end(), Edit) == TouchedEdits.end()) TouchedEdits.push_back(Edit);
}

// ---- Loading the controls

void TTablePropsForm::Refresh(TObject* Sender) {
  // Reloads the pages from EditedRows after a change. Sender is the control that caused it: a
  // width edit that is the sender keeps its text, so the user's typing is not rewritten. A null
  // Sender marks the first load. Passing a button or the paint box counts as neither and reloads
  // all three width edits.
  loading = true;
  // Width changes move the columns; a column keeps its number.
  spans = GetColumnSpans(EditedRows);
  // An edit can make two columns coincide and so lower the number of spans. Indexes past the new
  // end must go, since columnCells uses them without a check.
  currentSpans.erase(std::remove_if(currentSpans.begin(), currentSpans.end(),
                                    [this](std::int32_t s) { return s >= static_cast<std::int32_t>(spans.size()); }),
                     currentSpans.end());
  const bool start = Sender == nullptr;
  auto keep = [Sender](TObject* Control) { return Control == Sender; };
  // Table page.
  const std::int32_t left = TableLeftEdge(EditedRows), width = TableWidth(EditedRows);
  // The first row speaks for the table: a preferred width above zero, in fiftieths of a percent,
  // means the width is kept in percent. ControlChange and ApplyPendingEdit write the same value to
  // all edited rows.
  const bool percent = !EditedRows.Rows.empty() && EditedRows.Rows[0][trPreferredWidth] > 0;
  TableWidthCmbBx->SetItemIndex(percent ? 0 : 1);
  if (!keep(TableWidthEdt)) {
    if (percent) {
      TableWidthEdt->WriteNrOfDigitsAfterSeparator(1);
      TableWidthEdt->WriteTailString("%");
      TableWidthEdt->Min = 50;
      TableWidthEdt->Max = 2000;
      // The edit holds tenths of a percent here: a table of 4320 twips in a text width of 8640
      // gives 500, shown as 50.0%. Its limits of 50 and 2000 are therefore 5% and 200%. Digits,
      // tail and limits are set first, because they change meaning with the mode.
      TableWidthEdt->WriteValue(MulDiv(width, 1000, availableWidth));
    } else {
      TableWidthEdt->WriteNrOfDigitsAfterSeparator(2);
      TableWidthEdt->WriteTailString(GetUnitSuffix(unit));
      TableWidthEdt->Min = TwipsToUnits100(minWidth, unit);
      TableWidthEdt->Max = TwipsToUnits100(maxLength, unit);
      TableWidthEdt->WriteValue(TwipsToUnits100(width, unit));
    }
  }
  const std::int32_t alignment = EditedRows.Rows.empty() ? 0 : EditedRows.Rows[0][trAlignment];
  TableLAlignRadBtn->WriteChecked(alignment == 0);
  TableCAlignRadBtn->WriteChecked(alignment == 1);
  TableRAlignRadBtn->WriteChecked(alignment == 2);
  // The indent is offered only for a left-aligned table.
  LeftIndentEdt->WriteEnabled(alignment == 0);
  // The indent and the default margins are loaded once, from the first row; later refreshes leave
  // the user's text in them.
  if (start && !EditedRows.Rows.empty()) {
    LeftIndentEdt->WriteValue(TwipsToUnits100(left, unit));
    const TRowData& first = EditedRows.Rows[0];
    DefLMarginEdt->WriteValue(TwipsToUnits100(first[trPadLeft], unit));
    DefTMarginEdt->WriteValue(TwipsToUnits100(first[trPadTop], unit));
    DefRMarginEdt->WriteValue(TwipsToUnits100(first[trPadRight], unit));
    DefBMarginEdt->WriteValue(TwipsToUnits100(first[trPadBottom], unit));
  }
  loadRowPage();
  loadColumnPage();
  if (!keep(ColWidthEdt)) loadWidth(ColWidthEdt, ColWidthCmbBx, columnCells());
  // Continued parts of a vertical merge are skipped here and also in ApplyPendingEdit, so the
  // width shown belongs to the same cells that a new width will change.
  std::vector<TCellRef> cells;
  for (const TCellRef& c : selected)
    if (CellValue(EditedRows.Rows[static_cast<std::size_t>(c.Row)], c.Cell, tcMerge) != cmMergedContinue)
      cells.push_back(c);
  if (!keep(CellWidthEdt)) loadWidth(CellWidthEdt, CellWidthCmbBx, cells);
  loadCellPage();
  loadTargets();
  loadBorders();
  loadShading();
  loading = false;
}

// Shows the current rows, using 1-based numbers in the label. Values that differ between the rows
// appear as a grey check box. That third state can be clicked back to only if the original rows
// differed, because ControlChange then restores each row's own original value.
void TTablePropsForm::loadRowPage() {
  std::vector<std::int32_t> numbers;
  for (std::int32_t i : currentRows) numbers.push_back(EditedRows.Numbers[static_cast<std::size_t>(i)] + 1);
  std::sort(numbers.begin(), numbers.end());
  // The numbers are distinct and sorted, so they have no gaps exactly when last - first + 1 equals
  // their count: 2, 3, 4 gives 3 of 3, while 2 and 4 give 3 against 2.
  const bool contiguous = !numbers.empty() && numbers.back() - numbers.front() + 1 == static_cast<std::int32_t>(numbers.size());
  char text[64];
  if (numbers.size() == 1) std::snprintf(text, sizeof text, "Row %d", numbers.front());
  else if (contiguous) std::snprintf(text, sizeof text, "Rows %d-%d", numbers.front(), numbers.back());
  else std::snprintf(text, sizeof text, "%d rows", static_cast<int>(numbers.size()));
  RowLbl->SetText(text);
  const bool several = EditedRows.Rows.size() > 1;
  PrevRowBtn->WriteEnabled(several);
  NextRowBtn->WriteEnabled(several);

  // Returns a reader for one field of the edited rows; the one below reads the same field of the
  // original rows. Both take an index into the edited rows, which run parallel to SourceRows.
  auto value = [this](int Field) {
    return [this, Field](std::int32_t i) { return EditedRows.Rows[static_cast<std::size_t>(i)][Field]; };
  };
  auto original = [this](int Field) {
    return [this, Field](std::int32_t i) { return SourceRows[static_cast<std::size_t>(i)]->Values[Field]; };
  };
  const std::int32_t height = common(currentRows, value(trHeight), mixed);
  RowHeightChkBx->WriteAllowGrayed(common(currentRows, original(trHeight), mixed) == mixed);
  // Zero means the row has no height of its own; a positive height is a minimum and a negative one
  // is exact, which is why the edit shows the absolute value.
  RowHeightChkBx->WriteState(height == mixed ? cbGrayed : height != 0 ? cbChecked : cbUnchecked);
  const bool on = RowHeightChkBx->ReadState() == cbChecked;
  RowHeightCmbBx->WriteEnabled(on);
  RowHeightEdt->WriteEnabled(on);
  if (on) {
    RowHeightEdt->WriteValue(TwipsToUnits100(std::abs(height), unit));
    RowHeightCmbBx->SetItemIndex(height < 0 ? 1 : 0);
  } else {
    RowHeightEdt->SetText("");
    RowHeightCmbBx->SetItemIndex(0);
  }
  const std::int32_t keepTogether = common(currentRows, value(trKeepTogether), mixed);
  CantSplitChkBx->WriteAllowGrayed(common(currentRows, original(trKeepTogether), mixed) == mixed);
  // This field is reversed with respect to its box: 0 is shown as checked. ControlChange writes it
  // back with the same reversal, so the two places must change together.
  CantSplitChkBx->WriteState(keepTogether == mixed ? cbGrayed : keepTogether == 0 ? cbChecked : cbUnchecked);
  const std::int32_t header = common(currentRows, value(trHeaderRow), mixed);
  HeaderRowChkBx->WriteAllowGrayed(common(currentRows, original(trHeaderRow), mixed) == mixed);
  HeaderRowChkBx->WriteState(header == mixed ? cbGrayed : header == 1 ? cbChecked : cbUnchecked);
  // Header rows start the table: the rows must follow the first row or a header row.
  bool headerAllowed = contiguous;
  if (contiguous && numbers.front() > 1) {
    // The label numbers are 1-based, so the 0-based number of the row above is two less: for rows
    // 3-4 it is 1, the second row.
    const std::int32_t before = numbers.front() - 2;
    const auto it = std::find(EditedRows.Numbers.begin(), EditedRows.Numbers.end(), before);
    if (it != EditedRows.Numbers.end()) {
      // The row above is itself being edited, so its current state counts, not the one in the
      // document: marking it as a header row allows the next one to be marked too.
      headerAllowed = EditedRows.Rows[static_cast<std::size_t>(it - EditedRows.Numbers.begin())][trHeaderRow] == 1;
    } else {
      headerAllowed = false;
      TFragment range;
      // The row above is not being edited, so the document is asked. Numbers of the first table
      // equal its row positions; a number beyond its rows leaves the box disabled.
      TList& rows = GetCachedTableRows(*TableDoc, RowPars.front(), range);
      if (before < rows.Count) headerAllowed = rows.Get<TTableRow>(before)->Values[trHeaderRow] == 1;
    }
  }
  HeaderRowChkBx->WriteEnabled(headerAllowed);
}

// Works like the row page, but the numbers are positions in spans. These are the distinct columns
// over all edited rows, so they can differ from a cell's position within its own row.
void TTablePropsForm::loadColumnPage() {
  std::vector<std::int32_t> numbers;
  for (std::int32_t s : currentSpans) numbers.push_back(s + 1);
  std::sort(numbers.begin(), numbers.end());
  const bool contiguous = !numbers.empty() && numbers.back() - numbers.front() + 1 == static_cast<std::int32_t>(numbers.size());
  char text[64];
  if (numbers.size() == 1) std::snprintf(text, sizeof text, "Column %d", numbers.front());
  else if (contiguous) std::snprintf(text, sizeof text, "Columns %d-%d", numbers.front(), numbers.back());
  else std::snprintf(text, sizeof text, "%d columns", static_cast<int>(numbers.size()));
  ColLbl->SetText(text);
  PrevColBtn->WriteEnabled(spans.size() > 1);
  NextColBtn->WriteEnabled(spans.size() > 1);
}

// Shows the common width of Cells, or an empty edit when the widths differ. If some cells are in
// percent and others are not, or there are no cells, no mode fits: the combo box is cleared and
// the edit disabled.
void TTablePropsForm::loadWidth(TUpDownEdit* Edit, TComboBox* Combo, const std::vector<TCellRef>& Cells) {
  auto at = [this](const TCellRef& c) -> const TRowData& { return EditedRows.Rows[static_cast<std::size_t>(c.Row)]; };
  const std::int32_t percent =
      common(Cells, [&](const TCellRef& c) { return CellValue(at(c), c.Cell, tcRelativeWidth) ? 1 : 0; }, mixed);
  const std::int32_t width =
      common(Cells, [&](const TCellRef& c) { return CellRight(at(c), c.Cell) - CellLeft(at(c), c.Cell); }, mixed);
  Edit->WriteEnabled(percent != mixed);
  if (percent == mixed) {
    Combo->SetItemIndex(-1);
    Edit->SetText("");
    return;
  }
  Combo->SetItemIndex(percent ? 0 : 1);
  if (percent) {
    Edit->WriteNrOfDigitsAfterSeparator(1);
    Edit->WriteTailString("%");
    // Tenths of a percent of the table's width, so a cell ranges from 1% to 100%; the table's own
    // edit uses a share of the text width instead.
    Edit->Min = 10;
    Edit->Max = 1000;
  } else {
    Edit->WriteNrOfDigitsAfterSeparator(2);
    Edit->WriteTailString(GetUnitSuffix(unit));
    Edit->Min = TwipsToUnits100(minWidth, unit);
    Edit->Max = TwipsToUnits100(maxLength, unit);
  }
  if (width == mixed) {
    Edit->SetText("");
    return;
  }
  // The divisor is kept above zero. A cell of 1440 twips in a table of 5760 gives 250, shown as
  // 25.0%.
  const std::int32_t table = std::max(1, TableWidth(EditedRows));
  Edit->WriteValue(percent ? MulDiv(width, 1000, table) : TwipsToUnits100(width, unit));
}

void TTablePropsForm::loadCellPage() {
  auto at = [this](const TCellRef& c) -> const TRowData& { return EditedRows.Rows[static_cast<std::size_t>(c.Row)]; };
  const std::int32_t align = common(
      selected, [&](const TCellRef& c) { return CellValue(at(c), c.Cell, tcVertAlign); }, mixed);
  CellTAlignRadBtn->WriteChecked(align == 0);
  CellCAlignRadBtn->WriteChecked(align == 1);
  CellBAlignRadBtn->WriteChecked(align == 2);
  // Both start true and fall away as margins are seen, so "all follow the table" and "none does"
  // can be told from a mixture. With no cells both stay true, which leaves the box checked and not
  // grey.
  bool allTable = true, noneTable = true;
  for (const TCellRef& c : selected)
    for (int m = tcPadTop; m <= tcPadBottom; ++m) {
      const bool same = CellValue(at(c), c.Cell, m) == BoundaryUnset;
      allTable &= same;
      noneTable &= !same;
    }
  SameAsTableChkBx->WriteAllowGrayed(!allTable && !noneTable);
  SameAsTableChkBx->WriteState(allTable ? cbChecked : noneTable ? cbUnchecked : cbGrayed);
  // Read back from the box set just above. The margins can be edited only when each cell has all
  // four of its own, so an unset margin is never converted into a length.
  const bool own = SameAsTableChkBx->ReadState() == cbUnchecked;
  const std::pair<TUpDownEdit*, int> edits[] = {
      {CellLMarginEdt, tcPadLeft}, {CellTMarginEdt, tcPadTop}, {CellRMarginEdt, tcPadRight}, {CellBMarginEdt, tcPadBottom}};
  for (auto [edit, field] : edits) {
    edit->WriteEnabled(own && !selected.empty());
    const std::int32_t v = common(
        selected, [&, f = field](const TCellRef& c) { return CellValue(at(c), c.Cell, f); }, mixed);
    if (own && v != mixed) edit->WriteValue(TwipsToUnits100(v, unit));
    else edit->SetText("");
  }
}

// Rebuilds both target lists, because their first item exists only while there are cells to apply
// to. It must run before loadBorders and loadShading, which take their cells from the chosen item.
void TTablePropsForm::loadTargets() {
  TDoc& doc = *TableDoc;
  const bool selection = HasSelection(doc);
  bool noCells = false;
  // A whole-table selection, or one made up of row ends alone, names no single cells, so only
  // "whole table" is offered.
  if (selection) noCells = GetTableSelectionKind(doc) == tskTable || SelectionIsRowEndsOnly(doc);
  else noCells = IsRowEndPar(doc, doc.Caret.Par);
  noCells |= selected.empty();
  const std::string first = selection ? "selected cells" : "current cell";
  const TRemembered& r = remembered();
  for (auto [box, target] : {std::pair{BorderCmbBx, r.BorderTarget}, std::pair{ShadingCmbBx, r.ShadingTarget}}) {
    const std::int32_t shown = box->GetItemIndex();
    const bool wasWhole = shown >= 0 && shown == box->Items->GetCount() - 1;
    box->Items->BeginUpdate();
    box->Items->Clear();
    if (!noCells) box->Items->Add(first);
    box->Items->Add("whole table");
    box->Items->EndUpdate();
    // A box that has never been filled shows the remembered target; later, the user's current
    // choice is carried over, even though the item's index may have changed with the list.
    const bool whole = shown < 0 ? target == 1 : wasWhole;
    box->SetItemIndex(whole || noCells ? box->Items->GetCount() - 1 : 0);
  }
}

void TTablePropsForm::loadBorders() {
  const std::vector<TCellRef> target = BorderTarget();
  // Sums up each of the six lines over the target cells. The shape decides which preset buttons
  // appear and which inside lines the preview has.
  BorderLines = SummarizeBorders(EditedRows, target);
  BorderShape = GetBorderShape(EditedRows, target);
  for (int tag = 0; tag < 4; ++tag) {
    const std::int32_t glyph = buttonGlyphs[tag][BorderShape];
    BorderButtons[tag]->WriteVisible(glyph != 0);
    if (glyph != 0) SetBorderButtonGlyph(BorderButtons[tag], glyph);
  }
  // Runs only until a width has been chosen, normally on the first load. The first drawn line
  // supplies width and colour; a width that is not in the table leaves half a point selected but
  // still passes on its colour.
  if (BorderWidthCmbBx->GetItemIndex() < 0) {
    std::int32_t item = 1;
    std::int32_t color = autoColor;
    for (const TCellBorder& line : BorderLines)
      if (realBorder(line)) {
        for (int i = 0; i < BorderWidthCount; ++i)
          if (BorderWidthTwips[i] == line.Width) item = i;
        color = line.Color;
        break;
      }
    BorderWidthCmbBx->SetItemIndex(item);
    BorderColorCmbBx->WriteCurrentColor(static_cast<std::uint32_t>(color));
  }
  // The hovered line may not exist in the new shape, for example the inside vertical one after
  // switching to a single column. Resetting it keeps clicks, hint and tint off a line that is not
  // there.
  if (HoveredLine != 255 && !LayoutBorderPreview(BorderPaintBox->Width, BorderPaintBox->Height, BorderShape).Has[HoveredLine])
    HoveredLine = 255;
  BorderPaintBox->Invalidate();
}

void TTablePropsForm::placeShadingControls() {
  const std::vector<std::uint32_t>& palette = ::Options.Colors.Palette;
  // The palette's first entry is not counted, as it has no cell in the grid; loadShading skips it
  // as well. The size check keeps the unsigned subtraction from wrapping on an empty palette.
  const bool grid = (palette.empty() ? 0 : palette.size() - 1) < ShadingGridLimit;
  ShadingColorPal->WriteVisible(grid);
  ShadingColorCmbBx->WriteVisible(!grid);
  // The label leads to the grid or the box, whichever shows.
  if (grid) {
    // The grid stays on the page: when a custom colour's row makes it taller
    // than the room under its place, it moves up.
    const TTabSheet* page = PageControl->ReadActivePage();
    // With a room of 260, a top of 40 and a grid 250 high, the bottom would lie at 290, so the top
    // moves up to max(16, 10) = 16 at normal scale. That leaves space for the label, which sits 16
    // above the grid.
    const std::int32_t room = page ? page->Height - ScaleUI(4) : 0;
    std::int32_t top = BorderCmbBx->Top;
    if (room > 0 && top + ShadingColorPal->Height > room) top = std::max(ScaleUI(16), room - ShadingColorPal->Height);
    if (top != ShadingColorPal->Top)
      ShadingColorPal->SetBounds(ShadingColorPal->Left, top, ShadingColorPal->Width, ShadingColorPal->Height);
    ShadingColorLbl->SetBounds(ShadingColorPal->Left, ShadingColorPal->Top - ScaleUI(16), ShadingColorLbl->Width,
                               ShadingColorLbl->Height);
    ShadingColorLbl->WriteFocusControl(ShadingColorPal);
  } else {
    ShadingColorLbl->SetBounds(ShadingColorCmbBx->Left, ShadingColorCmbBx->Top - ScaleUI(16), ShadingColorLbl->Width,
                               ShadingColorLbl->Height);
    ShadingColorLbl->WriteFocusControl(ShadingColorCmbBx);
  }
}

void TTablePropsForm::loadShading() {
  const std::vector<TCellRef> target = ShadingTarget();
  const std::int32_t color = common(
      target,
      [this](const TCellRef& c) {
        return CellValue(EditedRows.Rows[static_cast<std::size_t>(c.Row)], c.Cell, tcBackground);
      },
      mixed);
  ShadingColorCmbBx->WriteCurrentColor(static_cast<std::uint32_t>(color));
  // The grid marks the colour only when it has a cell for it.
  const std::vector<std::uint32_t>& palette = ::Options.Colors.Palette;
  // Compared unsigned, as the palette stores its colours that way. A mixed result or a custom
  // colour without a cell clears the mark, so the grid does not show a wrong cell as current.
  const auto c = static_cast<std::uint32_t>(color);
  const bool inGrid =
      c == AutoColorMarker || (palette.size() > 1 && std::find(palette.begin() + 1, palette.end(), c) != palette.end());
  ShadingColorPal->CurrentColor = inGrid ? c : NoColorMarker;
  ShadingColorPal->UpdateDownStates();
}

// ---- Changes

void TTablePropsForm::ControlChange(TObject* Sender) {
  // The single entry for changes in the controls: it finds the sender, writes its value into the
  // rows it concerns and reloads the pages. The row page acts on currentRows, the cell page on the
  // selected cells and the table page on all edited rows. Invalid or empty input returns without
  // touching a row.
  if (loading) return;
  // Comes after the loading check, so only edits the user has changed are remembered for
  // validation.
  if (auto* edit = dynamic_cast<TValidationEdit*>(Sender)) touch(edit);
  // The width edits apply when the user leaves them.
  if (Sender == TableWidthEdt || Sender == ColWidthEdt || Sender == CellWidthEdt) {
    // Moving straight from one width edit to another applies the first, since only one can be
    // pending. Applying each keystroke would scale the columns to half-typed numbers.
    if (PendingEdit && PendingEdit != Sender) ApplyPendingEdit();
    PendingEdit = static_cast<TUpDownEdit*>(Sender);
    return;
  }
  // Other changes build on the new widths, so a waiting one goes in first.
  if (PendingEdit) ApplyPendingEdit();
  auto rows = [this](const std::function<void(TRowData&, std::int32_t)>& Change) {
    for (std::int32_t i : currentRows) Change(EditedRows.Rows[static_cast<std::size_t>(i)], i);
  };
  auto everyRow = [this](const std::function<void(TRowData&)>& Change) {
    for (TRowData& r : EditedRows.Rows) Change(r);
  };
  auto cells = [this](const std::function<void(std::int32_t&, int)>& Change, int Field) {
    for (const TCellRef& c : selected)
      Change(CellValue(EditedRows.Rows[static_cast<std::size_t>(c.Row)], c.Cell, Field), Field);
  };
  // Reports false for an empty or invalid edit and leaves Twips alone, so callers can tell "no
  // usable value" from zero.
  auto twipsOf = [this](TUpDownEdit* e, std::int32_t& Twips) {
    if (e->GetText().empty() || !e->IsValid()) return false;
    Twips = Units100ToTwips(e->ReadValue(), unit);
    return true;
  };
  std::int32_t twips = 0;
  if (Sender == TableWidthCmbBx) {
    // Switching to percent keeps the table's size and only records it as a share: 4320 of 8640
    // twips is 2500 fiftieths, or 50%. Switching to a unit stores 0, meaning no share.
    const std::int32_t fiftieths =
        TableWidthCmbBx->GetItemIndex() == 0 ? MulDiv(TableWidth(EditedRows), 5000, availableWidth) : 0;
    everyRow([&](TRowData& r) { r[trPreferredWidth] = fiftieths; });
  } else if (Sender == TableLAlignRadBtn || Sender == TableCAlignRadBtn || Sender == TableRAlignRadBtn) {
    const std::int32_t a = Sender == TableLAlignRadBtn ? 0 : Sender == TableCAlignRadBtn ? 1 : 2;
    everyRow([&](TRowData& r) { r[trAlignment] = a; });
  } else if (Sender == LeftIndentEdt) {
    if (!LeftIndentEdt->IsValid()) return;
    // Cells store absolute right boundaries, so moving the table means adding the same shift to
    // the row's left edge and to each boundary; moving the left edge alone would stretch the first
    // cell. The shift is the same for all rows, so their offsets to each other stay.
    const std::int32_t shift = Units100ToTwips(LeftIndentEdt->ReadValue(), unit) - TableLeftEdge(EditedRows);
    everyRow([&](TRowData& r) {
      r[trLeft] += shift;
      for (std::int32_t c = 0; c < RowCellCount(r); ++c) CellValue(r, c, tcRight) += shift;
    });
  } else if (Sender == DefLMarginEdt || Sender == DefTMarginEdt || Sender == DefRMarginEdt || Sender == DefBMarginEdt) {
    if (!twipsOf(static_cast<TUpDownEdit*>(Sender), twips)) return;
    const int field = Sender == DefLMarginEdt ? trPadLeft : Sender == DefTMarginEdt ? trPadTop
                      : Sender == DefRMarginEdt ? trPadRight : trPadBottom;
    everyRow([&](TRowData& r) { r[field] = twips; });
  } else if (Sender == RowHeightChkBx) {
    const TCheckBoxState state = RowHeightChkBx->ReadState();
    std::int32_t height = 0;
    // The height edit is empty while the box is off, so checking it usually finds no value. Rows
    // then keep the height they have or start with the minimum.
    if (state == cbChecked && !twipsOf(RowHeightEdt, height)) height = 0;
    rows([&](TRowData& r, std::int32_t i) {
      if (state == cbUnchecked) r[trHeight] = 0;
      else if (state == cbGrayed) r[trHeight] = SourceRows[static_cast<std::size_t>(i)]->Values[trHeight];
      else if (height > 0) r[trHeight] = RowHeightCmbBx->GetItemIndex() == 1 ? -height : height;
      // A row without a height of its own starts at the smallest one.
      else if (r[trHeight] == 0) r[trHeight] = 20;
    });
  } else if (Sender == RowHeightCmbBx) {
    const bool exactly = RowHeightCmbBx->GetItemIndex() == 1;
    rows([&](TRowData& r, std::int32_t) { r[trHeight] = exactly ? -std::abs(r[trHeight]) : std::abs(r[trHeight]); });
  } else if (Sender == RowHeightEdt) {
    if (!twipsOf(RowHeightEdt, twips)) return;
    const bool exactly = RowHeightCmbBx->GetItemIndex() == 1;
    rows([&](TRowData& r, std::int32_t) { r[trHeight] = exactly ? -twips : twips; });
  } else if (Sender == CantSplitChkBx || Sender == HeaderRowChkBx) {
    auto* box = static_cast<TCheckBox*>(Sender);
    const int field = Sender == CantSplitChkBx ? trKeepTogether : trHeaderRow;
    // Checked is stored as 0 in one field and as 1 in the other, matching loadRowPage; the
    // unchecked value is the opposite, 1 - checked. A grey box gives each row back its original
    // value.
    const std::int32_t checked = Sender == CantSplitChkBx ? 0 : 1;
    rows([&](TRowData& r, std::int32_t i) {
      if (box->ReadState() == cbGrayed) r[field] = SourceRows[static_cast<std::size_t>(i)]->Values[field];
      else r[field] = box->ReadState() == cbChecked ? checked : 1 - checked;
    });
  } else if (Sender == ColWidthCmbBx || Sender == CellWidthCmbBx) {
    // Only the mode changes here; the boundaries stay, and Refresh then shows the same width in
    // the other unit.
    const std::int32_t relative = static_cast<TComboBox*>(Sender)->GetItemIndex() == 0 ? 1 : 0;
    for (const TCellRef& c : Sender == ColWidthCmbBx ? columnCells() : selected)
      CellValue(EditedRows.Rows[static_cast<std::size_t>(c.Row)], c.Cell, tcRelativeWidth) = relative;
  } else if (Sender == CellTAlignRadBtn || Sender == CellCAlignRadBtn || Sender == CellBAlignRadBtn) {
    const std::int32_t a = Sender == CellTAlignRadBtn ? 0 : Sender == CellCAlignRadBtn ? 1 : 2;
    cells([&](std::int32_t& v, int) { v = a; }, tcVertAlign);
  } else if (Sender == SameAsTableChkBx) {
    const TCheckBoxState state = SameAsTableChkBx->ReadState();
    const TRowData& first = EditedRows.Rows.front();
    // Checking the box clears the cells' own margins so that they follow the table again.
    // Unchecking starts them off with the first row's default margins, so nothing moves at first;
    // grey brings back each cell's original values.
    const std::pair<int, int> pads[] = {
        {tcPadLeft, trPadLeft}, {tcPadTop, trPadTop}, {tcPadRight, trPadRight}, {tcPadBottom, trPadBottom}};
    for (const TCellRef& c : selected)
      for (auto [cellField, rowField] : pads) {
        std::int32_t& v = CellValue(EditedRows.Rows[static_cast<std::size_t>(c.Row)], c.Cell, cellField);
        if (state == cbChecked) v = BoundaryUnset;
        else if (state == cbUnchecked) v = first[rowField];
        else v = CellValue(SourceRows[static_cast<std::size_t>(c.Row)]->Values, c.Cell, cellField);
      }
  } else if (Sender == CellLMarginEdt || Sender == CellTMarginEdt || Sender == CellRMarginEdt || Sender == CellBMarginEdt) {
    if (!twipsOf(static_cast<TUpDownEdit*>(Sender), twips)) return;
    const int field = Sender == CellLMarginEdt ? tcPadLeft : Sender == CellTMarginEdt ? tcPadTop
                      : Sender == CellRMarginEdt ? tcPadRight : tcPadBottom;
    cells([&](std::int32_t& v, int) { v = twips; }, field);
  } else if (Sender == BorderCmbBx || Sender == ShadingCmbBx) {
    const bool whole = static_cast<TComboBox*>(Sender)->GetItemIndex() == static_cast<TComboBox*>(Sender)->Items->GetCount() - 1;
    (Sender == BorderCmbBx ? remembered().BorderTarget : remembered().ShadingTarget) = whole ? 1 : 0;
  } else if (Sender == ShadingColorCmbBx || Sender == ShadingColorPal) {
    const std::uint32_t color =
        Sender == ShadingColorPal ? ShadingColorPal->CurrentColor : ShadingColorCmbBx->ReadCurrentColor();
    // Neither the grid nor the box has a definite colour, so the cells keep their shading.
    if (color == NoColorMarker) return;
    const std::vector<TCellRef> target = ShadingTarget();
    // A row's own shading moves into its unshaded cells first.
    std::vector<std::int32_t> targetRows;
    // The targets are listed by cell, so a row occurs once for each of its cells; sorting and
    // removing duplicates makes the step below run once a row.
    for (const TCellRef& c : target) targetRows.push_back(c.Row);
    std::sort(targetRows.begin(), targetRows.end());
    targetRows.erase(std::unique(targetRows.begin(), targetRows.end()), targetRows.end());
    for (std::int32_t i : targetRows) {
      TRowData& r = EditedRows.Rows[static_cast<std::size_t>(i)];
      // Take a yellow row with three unshaded cells and red chosen for the second: the first and
      // third become yellow, the row's own shading is cleared, and then the second turns red.
      // Without this step, clearing the row would take the colour from its neighbours too.
      if (r[trBackground] == autoColor || r[trBackground] == BoundaryUnset) continue;
      for (std::int32_t c = 0; c < RowCellCount(r); ++c)
        if (CellValue(r, c, tcBackground) == autoColor || CellValue(r, c, tcBackground) == BoundaryUnset)
          CellValue(r, c, tcBackground) = r[trBackground];
      r[trBackground] = autoColor;
    }
    for (const TCellRef& c : target)
      CellValue(EditedRows.Rows[static_cast<std::size_t>(c.Row)], c.Cell, tcBackground) =
          static_cast<std::int32_t>(color);
  }
  Refresh(Sender);
}

// Applies the width edit that was changed last. It is called when the edit is left and before
// actions that read or change the table, the selection or the result, so none of them works with
// an outdated width.
void TTablePropsForm::ApplyPendingEdit() {
  if (!PendingEdit || applyingPending) return;
  TUpDownEdit* edit = PendingEdit;
  // Forgotten before the check, so an invalid entry is not tried again; its text stays in the
  // edit, where EditsValid still finds it. The flag set below keeps a focus change during the
  // update from starting a second one.
  PendingEdit = nullptr;
  if (loading || edit->GetText().empty() || !edit->IsValid()) return;
  applyingPending = true;
  if (edit == TableWidthEdt) {
    const bool percent = TableWidthCmbBx->GetItemIndex() == 0;
    const std::int32_t width = TableWidth(EditedRows);
    float factor = 1.0f;
    std::int32_t fiftieths = 0;
    if (percent) {
      // Both numbers are tenths of a percent: going from 500 to 750 gives a factor of 1.5, so 4320
      // twips become 6480, and the stored share is 750 * 5 = 3750 fiftieths, or 75%.
      const std::int32_t current = std::max(1, MulDiv(width, 1000, availableWidth));
      factor = static_cast<float>(edit->ReadValue()) / static_cast<float>(current);
      fiftieths = edit->ReadValue() * 5;
    } else {
      factor = static_cast<float>(Units100ToTwips(edit->ReadValue(), unit)) / static_cast<float>(std::max(1, width));
    }
    // All rows are scaled by one factor, so their columns stay aligned; the new share is stored in
    // all of them, or 0 when the width is in a unit.
    ScaleTableWidth(EditedRows, factor);
    for (TRowData& r : EditedRows.Rows) r[trPreferredWidth] = fiftieths;
  } else {
    std::vector<TCellRef> cells;
    if (edit == ColWidthEdt) cells = columnCells();
    else
      for (const TCellRef& c : selected)
        if (CellValue(EditedRows.Rows[static_cast<std::size_t>(c.Row)], c.Cell, tcMerge) != cmMergedContinue)
          cells.push_back(c);
    applyWidth(edit, edit == ColWidthEdt ? ColWidthCmbBx : CellWidthCmbBx, cells);
  }
  applyingPending = false;
  Refresh(edit);
}

void TTablePropsForm::applyWidth(TUpDownEdit* Edit, TComboBox* Combo, const std::vector<TCellRef>& Cells) {
  const bool percent = Combo->GetItemIndex() == 0;
  // Measured once before the loop: the rows change as it runs, and a percentage has to mean the
  // same for each of them.
  const std::int32_t table = TableWidth(EditedRows);
  for (std::size_t r = 0; r < EditedRows.Rows.size(); ++r) {
    std::vector<std::int32_t> chosen;
    for (const TCellRef& c : Cells)
      if (c.Row == static_cast<std::int32_t>(r)) chosen.push_back(c.Cell);
    if (chosen.empty()) continue;
    std::sort(chosen.begin(), chosen.end());
    TRowData& row = EditedRows.Rows[r];
    if (percent) {
      SetCellsPercentWidth(row, chosen, table, Edit->ReadValue());
      continue;
    }
    // Each chosen cell gets the width; the boundaries after it move along.
    const std::int32_t width = Units100ToTwips(Edit->ReadValue(), unit);
    for (std::int32_t cell : chosen) {
      // The width comes from the current boundaries, which earlier cells of the row may already
      // have moved. With boundaries 1000, 2000, 3000 and 1440 for the first two cells, the first
      // step gives 1440, 2440, 3440 and the second 1440, 2880, 3880. Later cells keep their width
      // and the table grows.
      const std::int32_t shift = width - (CellRight(row, cell) - CellLeft(row, cell));
      for (std::int32_t k = cell; k < RowCellCount(row); ++k) CellValue(row, k, tcRight) += shift;
    }
  }
}

// ---- Navigation

void TTablePropsForm::selectRow(std::int32_t Index) {
  // The waiting width belongs to the cells selected so far, so it has to be applied before the
  // selection moves. The row is then selected in the document itself, and readSelection takes the
  // cells from there.
  ApplyPendingEdit();
  TFragment r;
  GetRowRange(*TableDoc, RowPars[static_cast<std::size_t>(Index)], r);
  SetSelection(*TableDoc, r.StartPos.Par, r.StartPos.Offset, r.EndPos.Par, r.EndPos.Offset, 0);
  CaretToSelectionStart(*TableDoc);
  readSelection();
  // Sets the row explicitly, in case the selection maps to other rows or to none; the Previous and
  // Next buttons count on from it.
  currentRows = {Index};
  Refresh(PrevRowBtn);
}

void TTablePropsForm::PrevRowClick(TObject*) {
  if (EditedRows.Rows.empty()) return;
  const auto n = static_cast<std::int32_t>(EditedRows.Rows.size());
  const std::int32_t at = currentRows.empty() ? 0 : *std::min_element(currentRows.begin(), currentRows.end());
  // Adding n before the remainder makes the first row wrap to the last: with four rows, (0 + 3) %
  // 4 is 3. From a group of rows, Previous starts at its lowest index and Next at its highest.
  selectRow((at + n - 1) % n);
}

void TTablePropsForm::NextRowClick(TObject*) {
  if (EditedRows.Rows.empty()) return;
  const auto n = static_cast<std::int32_t>(EditedRows.Rows.size());
  const std::int32_t at = currentRows.empty() ? n - 1 : *std::max_element(currentRows.begin(), currentRows.end());
  selectRow((at + 1) % n);
}

void TTablePropsForm::selectSpan(std::int32_t Index) {
  // Applied first for the same reason as in selectRow; it may also move the columns that are
  // shown.
  ApplyPendingEdit();
  // The document still has the columns as they were.
  const TColumnSpan& span = originalSpans[static_cast<std::size_t>(std::min<std::size_t>(Index, originalSpans.size() - 1))];
  TFragment table;
  GetTableRange(*TableDoc, RowPars.front(), table);
  // The lowest and highest numbers of the edited rows limit the search to those rows; the list
  // itself need not be in order.
  const auto [lo, hi] = std::minmax_element(EditedRows.Numbers.begin(), EditedRows.Numbers.end());
  TCompoundFragment* cells = GetTableColumnCells(*TableDoc, table, *lo, span.Left, span.Right, *hi);
  if (!cells->IsEmpty()) {
    // The positions are copied, so they remain usable after the fragment has been released. When
    // no cell matches the column, the selection stays as it was.
    const TTextPos start = cells->GetItem(0)->StartPos, end = cells->GetItem(cells->GetCount() - 1)->EndPos;
    SetSelection(*TableDoc, start.Par, start.Offset, end.Par, end.Offset, 0);
    CaretToSelectionStart(*TableDoc);
  }
  ReleaseCompoundFragment(cells);
  readSelection();
  // Overrides what readSelection found: a selected cell that stretches over several columns
  // overlaps all their spans, but the page should show only the one stepped to.
  currentSpans = {Index};
  Refresh(PrevColBtn);
}

void TTablePropsForm::PrevColClick(TObject*) {
  if (spans.empty()) return;
  const auto n = static_cast<std::int32_t>(spans.size());
  const std::int32_t at = currentSpans.empty() ? 0 : *std::min_element(currentSpans.begin(), currentSpans.end());
  selectSpan((at + n - 1) % n);
}

void TTablePropsForm::NextColClick(TObject*) {
  if (spans.empty()) return;
  const auto n = static_cast<std::int32_t>(spans.size());
  // With no current column, this start value makes the next step wrap round to the first one.
  const std::int32_t at = currentSpans.empty() ? n - 1 : *std::max_element(currentSpans.begin(), currentSpans.end());
  selectSpan((at + 1) % n);
}

// ---- Borders

void TTablePropsForm::applyBorders(std::uint8_t Remove, std::uint8_t Set, const TBorderLines* Pasted) {
  // The common path of the preset buttons and both paste commands. Remove and Set are bit masks
  // with one bit for each border line; Pasted, if given, supplies the lines themselves. It needs
  // to outlive only this call.
  ApplyPendingEdit();
  ApplyBorders(EditedRows, BorderTarget(), Remove, Set, ChosenBorder(), Pasted);
  Refresh(BorderPaintBox);
}

void TTablePropsForm::BorderButtonClick(int Tag) {
  if (Tag < 0 || Tag > 3) return;
  // The global table of presets, not the form's array of buttons with the same name, which would
  // hide it without the leading colons.
  applyBorders(::BorderButtons[Tag].Remove, ::BorderButtons[Tag].Set, nullptr);
}

void TTablePropsForm::PreviewMouseMove(std::int32_t X, std::int32_t Y) {
  const TBorderPreviewGeometry g = LayoutBorderPreview(BorderPaintBox->Width, BorderPaintBox->Height, BorderShape);
  auto inside = [](const RECT& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  std::uint8_t line = 255;
  // The strip of the hovered line is one pixel larger on each side, so the highlight does not
  // flicker at its edge. It also keeps its place where strips cross at the corners; otherwise the
  // line with the lowest index wins there.
  if (HoveredLine != 255) {
    RECT r = g.Hot[HoveredLine];
    r = RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    if (inside(r, X, Y)) line = HoveredLine;
  }
  for (int i = 0; i < BorderLineCount && line == 255; ++i)
    if (g.Has[i] && inside(g.Hot[i], X, Y)) line = static_cast<std::uint8_t>(i);
  // Repainting and the new hint are needed only when the line changes, not on each mouse move.
  if (line == HoveredLine) return;
  ApplyPendingEdit();
  HoveredLine = line;
  BorderPaintBox->Hint = PreviewHint();
  BorderPaintBox->Invalidate();
}

std::string TTablePropsForm::PreviewHint() const {
  if (HoveredLine == 255) return {};
  const TCellBorder& b = BorderLines[HoveredLine];
  return BorderHint(b, TColorManager::GetColorName(b.Color));
}

void TTablePropsForm::PreviewClick(std::int32_t X, std::int32_t Y, std::uint32_t HeldMs) {
  // Brings the hovered line up to date with the point of release, so the click acts on the line
  // under the mouse.
  PreviewMouseMove(X, Y);
  if (HoveredLine == 255) return;
  // Up to one second counts as a click, which changes the line in the target cells; anything
  // longer only reads the line.
  if (HeldMs <= longPressMs) {
    ApplyPendingEdit();
    ClickBorderLine(EditedRows, BorderTarget(), HoveredLine, ChosenBorder());
    Refresh(BorderPaintBox);
    return;
  }
  // A long press picks up the line's width and colour.
  const TCellBorder& b = BorderLines[HoveredLine];
  // A missing or mixed line has no single width and colour to pick up. A width that is not in the
  // list leaves the chosen one, while the colour is taken all the same.
  if (!realBorder(b)) return;
  for (int i = 0; i < BorderWidthCount; ++i)
    if (BorderWidthTwips[i] == b.Width) BorderWidthCmbBx->SetItemIndex(i);
  BorderColorCmbBx->WriteCurrentColor(static_cast<std::uint32_t>(b.Color));
  BorderPaintBox->Invalidate();
}

void TTablePropsForm::CopyBorderClick(TObject*) {
  // A mixed line has no single value to copy. A line without a border can be copied, and pasting
  // it passes on that absence.
  if (HoveredLine == 255 || BorderLines[HoveredLine].Style == MixedBorderStyle) return;
  TCopiedBorders& c = copied();
  // Slot 0 serves for any single line; clearing All is what keeps it from being pasted as a full
  // set.
  c.Lines[0] = BorderLines[HoveredLine];
  c.Any = true;
  c.All = false;
}

void TTablePropsForm::CopyAllBordersClick(TObject*) {
  TCopiedBorders& c = copied();
  c.Lines = BorderLines;
  c.Any = c.All = true;
}

void TTablePropsForm::PasteBorderClick(TObject*) {
  const TCopiedBorders& c = copied();
  // A full set is refused here, because its slot 0 is one particular side and not a line picked
  // for pasting.
  if (HoveredLine == 255 || !c.Any || c.All || c.Lines[0].Style == MixedBorderStyle) return;
  TBorderLines pasted{};
  pasted[HoveredLine] = c.Lines[0];
  applyBorders(0, static_cast<std::uint8_t>(1u << HoveredLine), &pasted);
}

void TTablePropsForm::PasteAllBordersClick(TObject*) {
  const TCopiedBorders& c = copied();
  if (!c.All) return;
  // 0x3F has the six lowest bits set, one for each border line.
  applyBorders(0, 0x3F, &c.Lines);
}

void TTablePropsForm::PaintPreview(TObject*) {
  // The menu's items follow what can be copied and pasted at the moment.
  const TCopiedBorders& c = copied();
  const bool hovered = HoveredLine != 255;
  const bool anyPastable = c.All && std::any_of(c.Lines.begin(), c.Lines.end(),
                                                 [](const TCellBorder& b) { return b.Style != MixedBorderStyle; });
  // The paste item for one line and the one for the full set exclude each other through All, in
  // the same way as the handlers do.
  const std::pair<const char*, bool> items[] = {
      {"CopyBorderItem", hovered && BorderLines[hovered ? HoveredLine : 0].Style != MixedBorderStyle},
      {"PasteBorderItem", hovered && c.Any && !c.All && c.Lines[0].Style != MixedBorderStyle},
      {"PasteAllBordersItem", anyPastable}};
  for (auto [name, on] : items)
    if (auto* item = FindComponentAs<TMenuItem>(name)) item->Enabled = on;

  TCanvas& canvas = *BorderPaintBox->Canvas;
  const std::int32_t w = BorderPaintBox->Width, h = BorderPaintBox->Height;
  const TColor background = schemeColor(scPageBackground, 0xFFFFFF);
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(background);
  canvas.FillRect(RECT{0, 0, w, h});
  const TBorderPreviewGeometry g = LayoutBorderPreview(w, h, BorderShape);
  // The lines are those of a sample table, laid out and painted as the
  // document shows tables.
  auto same = [](const TBorderLines& A, const TBorderLines& B) {
    for (std::size_t i = 0; i < A.size(); ++i)
      if (A[i].Width != B[i].Width || A[i].Style != B[i].Style || A[i].Color != B[i].Color) return false;
    return true;
  };
  // Building the preview lays out a whole document, so the picture is kept and made again only
  // when its shape, size or lines change. Hover changes just repaint over the copy.
  if (!preview.Picture || preview.Shape != BorderShape || preview.Width != w || preview.Height != h ||
      !same(preview.Lines, BorderLines)) {
    preview.Picture = std::make_unique<TServiceBitmap>();
    preview.Drawn = RenderBorderPreview(*preview.Picture, w, h, BorderLines, BorderShape);
    // The key is stored even when drawing failed, so a preview that cannot be made is not tried
    // again at each repaint.
    preview.Lines = BorderLines;
    preview.Shape = BorderShape;
    preview.Width = w;
    preview.Height = h;
  }
  if (preview.Drawn)
    BitBlt(canvas.Handle, 0, 0, std::min(w, preview.Picture->Width), std::min(h, preview.Picture->Height),
           preview.Picture->DC, 0, 0, SRCCOPY);
  if (HoveredLine != 255) {
    // The hovered line is tinted towards the selection colour.
    const std::int32_t s = schemeColor(scSelection, 0xD77800);
    const RECT& r = g.Hot[HoveredLine];
    for (std::int32_t y = std::max<std::int32_t>(0, r.top); y < std::min(h, r.bottom); ++y)
      for (std::int32_t x = std::max<std::int32_t>(0, r.left); x < std::min(w, r.right); ++x) {
        const std::int32_t p = canvas.ReadPixel(x, y) & 0xFFFFFF;
        std::int32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const std::int32_t ch = (p >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
          // White turns into the selection colour and darker pixels lose up to 170 of each
          // channel, so the line stays visible through the tint. With a selection blue of 215,
          // white gives 215, a grey of 128 gives 215 - 84 = 131 and black gives 45; max stops a
          // channel at 0.
          out |= std::max(0, sc - (255 - ch) * 2 / 3) << shift;
        }
        canvas.WritePixel(x, y, out);
      }
  }
  // The high bit marks the rest as a system colour index rather than an RGB value, so the frame
  // follows the user's colour scheme.
  canvas.Brush->WriteColor(static_cast<TColor>(0x80000000u | COLOR_GRAYTEXT));
  canvas.FrameRect(RECT{0, 0, w, h});
}

void TTablePropsForm::DrawBorderWidthItem(std::int32_t Index, RECT Rect, std::uint16_t) {
  // The brush and font come in the item's colours (highlighted when selected).
  TCanvas& canvas = *BorderWidthCmbBx->Canvas;
  canvas.Brush->WriteStyle(bsSolid);
  // The background is filled before the index check, so an empty selection still gets a clean box.
  canvas.FillRect(Rect);
  if (Index < 0 || Index >= BorderWidthCount) return;
  std::int32_t widest = 0;
  // Measured over all names and not only this one, so that the sample lines of all the items start
  // in the same column.
  for (std::string_view name : BorderWidthNames) widest = std::max(widest, canvas.MeasureText(std::string(name)).cx);
  const std::string name(BorderWidthNames[static_cast<std::size_t>(Index)]);
  const std::int32_t twips = BorderWidthTwips[Index];
  const std::int32_t thickness = TableDoc ? TableDoc->TwipsToLayoutPixels(twips) : TwipsToPixels96(twips);
  const TBorderWidthItemLook look = LayoutBorderWidthItem(Rect, canvas.MeasureText(name), widest, thickness);
  // Taken from the font, so the sample line has the colour of the text and stays visible on a
  // highlighted item.
  const TColor ink = canvas.Font->Color;
  canvas.Brush->WriteStyle(bsClear);
  canvas.TextOut(look.Text.x, look.Text.y, name);
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(ink);
  canvas.FillRect(look.Line);
}

// ---- OK and Default

bool TTablePropsForm::EditsValid() {
  // Stops at the first touched edit that is enabled, filled in and invalid, and reports it.
  // Disabled and empty edits pass, since they do not give a value.
  for (TValidationEdit* e : TouchedEdits)
    if (e->ReadEnabled() && !e->GetText().empty() && !e->IsValid()) {
      e->ReportInvalid();
      return false;
    }
  return true;
}

void TTablePropsForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  // The base class handles the click first; the checks below can then still take back the result
  // it set.
  TStdDlgForm::DlgButtonClick(Sender);
  if (button && button->Kind == dbCancel) return;
  ApplyPendingEdit();
  if (!EditsValid()) {
    // Clearing the result keeps the dialog open, so the user can correct the edit that was
    // reported.
    ModalResult = 0;
    return;
  }
  TRemembered& r = remembered();
  for (std::int32_t i = 0; i < PageControl->PageCount(); ++i)
    if (PageControl->GetPage(i) == PageControl->ReadActivePage()) r.Page = i;
  r.BorderTarget = BorderCmbBx->GetItemIndex() == BorderCmbBx->Items->GetCount() - 1 ? 1 : 0;
  r.ShadingTarget = ShadingCmbBx->GetItemIndex() == ShadingCmbBx->Items->GetCount() - 1 ? 1 : 0;
}

// Writes the edited rows, as they stand in the dialog, into a new document holding just that table
// and saves it as RTF under the default table's file name. Returns true when saving reports 0.
bool TTablePropsForm::SaveDefaultTable() {
  const std::string name = GetDefaultTableFileName();
  // An open template is closed unsaved: the new one replaces it.
  if (TDoc* open = DocServices().FindOpenDocument ? DocServices().FindOpenDocument(name) : nullptr)
    if (FileCommandHooks().CloseDocument) FileCommandHooks().CloseDocument(open, true);
  TDoc doc(true);
  doc.InitNewDocument();
  std::vector<TRowData> templates = EditedRows.Rows;
  std::int32_t rows = static_cast<std::int32_t>(templates.size());
  // Rows can have different numbers of cells, so the widest one sets the column count; the
  // templates then carry each row's real cells.
  std::int32_t columns = 1;
  for (const TRowData& r : templates) columns = std::max(columns, RowCellCount(r));
  std::uint8_t join = 0;
  doc.PerformOperation(okInsertTable, {&rows, &columns, &join, &templates});
  doc.FileName = name;
  std::error_code error;
  // This overload does not throw; if the folder cannot be made, saving the file is what reports
  // the failure.
  std::filesystem::create_directories(std::filesystem::path(name).parent_path(), error);
  TDocSavingOptions o;
  o.Format = dfRtf;
  o.Range = MainTextRange(doc);
  o.DocumentName = name;
  return SaveDocument(doc, o) == 0;
}

void TTablePropsForm::DefBtnClick(TObject*) {
  ApplyPendingEdit();
  if (!EditsValid()) return;
  if (ShowMessageBox(defaultTableQuestion, mkConfirmation, mbYesNo) != mrYes) return;
  SaveDefaultTable();
}

// Runs the dialog on a set of rows and returns true on OK, with the edited rows in
// Request.NewRows. Nothing in here changes the rows in the document; that is left to the caller.
// On Cancel, or with no rows, the request stays as it was.
bool ShowTablePropertiesDialog(TDoc& Doc, TFormatRowsRequest& Request) {
  if (Request.Rows.empty()) return false;
  // Each row's first paragraph, found by walking the tables from the first one.
  std::vector<std::int32_t> firstPars(Request.Rows.size(), Request.TablePar);
  TFragment table;
  GetTableRange(Doc, Request.TablePar, table);
  std::vector<bool> found(Request.Rows.size(), false);
  std::size_t left = Request.Rows.size();
  // Starts at the table's first paragraph and stops as soon as all the rows are found. It does not
  // end with that table, because the rows may belong to several.
  for (std::int32_t par = table.StartPos.Par; par < Doc.GetParCount() && left > 0; ++par) {
    if (!IsParInTable(Doc, par)) continue;
    const TTableRow* row = GetTableRow(Doc, par);
    for (std::size_t i = 0; i < Request.Rows.size(); ++i)
      if (Request.Rows[i] == row && !found[i]) {
        firstPars[i] = par;
        found[i] = true;
        --left;
      }
  }
  auto* form = CreateForm<TTablePropsForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Doc, Request.Rows, firstPars);
    for (std::size_t i = 0; i < Request.NewRows.size() && i < form->EditedRows.Rows.size(); ++i)
      form->EditedRows.Rows[i] = Request.NewRows[i];
    ok = form->RunModal() == mrOk;
    if (ok) Request.NewRows = form->EditedRows.Rows;
  } catch (...) {
    // The form has no owner, so it must be freed here as well before the exception is passed on.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
