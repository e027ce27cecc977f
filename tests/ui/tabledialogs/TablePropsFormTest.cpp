// The Table Properties dialog on a document: what it shows for a selection,
// borders through its buttons and its preview, width edits that apply when
// the box is left, row heights and row navigation, OK as one undo step, the
// template of new tables, and a 3 x 3 table edited from its middle row (the
// table page and "whole table" reach every row, the row page the caret's).
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/TableConversion.h"
#include "operations/TableMerging.h"
#include "tests/support/TableHelpers.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/TableCommands.h"
#include "ui/dialogs/tables/TableDialogs.h"
#include "ui/dialogs/tables/TableProps.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/ToolbarImages.h"

using namespace dlgtest;

namespace {

// Cell (r, c) of a table of three-cell rows is paragraph 4r + c.
std::int32_t cell(std::int32_t R, std::int32_t C) { return 4 * R + C; }

std::int32_t cellValue(const TRowData& Row, std::int32_t Cell, int Item) {
  return Row[static_cast<std::size_t>(trHeaderSize + Cell * trCellSize + Item)];
}

class TablePropsForm : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedGeneral = Options.General;
    Options.General.Measurements = muInch;
    RegisterColorPalComboBox();
    RegisterTableConversionWorkers();
    RegisterTableMergingWorkers();
    PlugObjectCommands(Commands());
    InstallTableDialogs();
  }
  void TearDown() override {
    Options.General = savedGeneral;
    TDialogTest::TearDown();
  }
  // The caret at the start of Par, nothing selected.
  void At(std::int32_t Par) {
    doc->Caret = TTextPos{Par, 0, 0, 0};
    Select(Par, 0, Par, 0);
  }
  // A selection with the caret at its end.
  void Range(std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset) {
    doc->Caret = TTextPos{EndPar, EndOffset, 0, 0};
    Select(StartPar, StartOffset, EndPar, EndOffset);
  }
  // The dialog on the rows of the caret's table, as the command opens it.
  TTablePropsForm* OpenForm() {
    const TTouchedRows touched = GetTableRowsOfSelection(*doc);
    auto* form = CreateForm<TTablePropsForm>(nullptr);
    form->Setup(*doc, touched.Rows, touched.RowPars);
    return form;
  }
  // A press and release over the middle of a preview line.
  void ClickLine(TTablePropsForm& Form, int Line, std::uint32_t HeldMs) {
    const TBorderPreviewGeometry g =
        LayoutBorderPreview(Form.BorderPaintBox->Width, Form.BorderPaintBox->Height, Form.BorderShape);
    const RECT& r = g.Hot[Line];
    Form.PreviewClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, HeldMs);
  }
  std::string Items(TComboBox* Box) {
    std::string s;
    for (std::int32_t i = 0; i < Box->Items->GetCount(); ++i) s += (i ? "|" : "") + Box->Items->Get(i);
    return s;
  }

 private:
  TGeneralOptions savedGeneral;
};

TEST_F(TablePropsForm, OneCellIsTheCurrentCellWithOnlyOutsideLines) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
  At(cell(0, 1));
  TTablePropsForm* form = OpenForm();
  EXPECT_EQ(Items(form->BorderCmbBx), "current cell|whole table");
  EXPECT_EQ(Items(form->ShadingCmbBx), "current cell|whole table");
  EXPECT_EQ(form->BorderCmbBx->GetItemIndex(), 0);
  EXPECT_EQ(form->BorderShape, bsOneCell);
  EXPECT_TRUE(form->BorderButtons[0]->Visible);
  EXPECT_FALSE(form->BorderButtons[1]->Visible);  // "Set inside borders"
  EXPECT_FALSE(form->BorderButtons[2]->Visible);
  EXPECT_TRUE(form->BorderButtons[3]->Visible);
  EXPECT_EQ(form->RowLbl->GetText(), "Row 1");
  EXPECT_EQ(form->ColLbl->GetText(), "Column 2");
  // The table is three inches wide in the unit; the cell one inch.
  EXPECT_EQ(form->TableWidthCmbBx->GetItemIndex(), 1);
  EXPECT_EQ(form->TableWidthEdt->ReadValue(), 300);
  EXPECT_EQ(form->CellWidthEdt->ReadValue(), 100);
  // No border yet: "½ pt" and the automatic colour are offered.
  EXPECT_EQ(form->BorderWidthCmbBx->GetItemIndex(), 1);
  EXPECT_EQ(form->BorderColorCmbBx->ReadCurrentColor(), AutoColorMarker);
  form->Free();
}

TEST_F(TablePropsForm, OutsideBordersOfTwoCellsSideBySideLeaveTheLineBetweenThem) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
  Range(cell(0, 0), 0, cell(0, 1), 2);
  TTablePropsForm* form = OpenForm();
  EXPECT_EQ(Items(form->BorderCmbBx), "selected cells|whole table");
  EXPECT_EQ(form->BorderShape, bsTwoColumns);
  EXPECT_TRUE(form->BorderButtons[2]->Visible);
  form->BorderButtonClick(3);  // all borders first, then only the outside ones
  form->BorderButtonClick(2);
  const TRowData& row = form->EditedRows.Rows[0];
  auto style = [&](std::int32_t Cell, int Side) { return GetCellBorder(row, Cell, Side).Style; };
  EXPECT_EQ(style(0, blLeft), SingleBorderStyle);
  EXPECT_EQ(style(0, blTop), SingleBorderStyle);
  EXPECT_EQ(style(0, blRight), NoBorderStyle);
  EXPECT_EQ(style(1, blLeft), NoBorderStyle);
  EXPECT_EQ(style(1, blRight), SingleBorderStyle);
  EXPECT_EQ(GetCellBorder(row, 0, blLeft).Width, 10);
  EXPECT_EQ(form->BorderLines[blInsideVertical].Style, NoBorderStyle);
  // The third cell is no part of the target.
  EXPECT_NE(style(2, blRight), SingleBorderStyle);
  form->Free();
}

TEST_F(TablePropsForm, AClickTogglesALineAndALongPressPicksUpItsWidthAndColour) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
  At(cell(0, 0));
  TTablePropsForm* form = OpenForm();
  form->BorderWidthCmbBx->SetItemIndex(5);  // 2 1/4 pt
  form->BorderColorCmbBx->WriteCurrentColor(0x0000FF);
  ClickLine(*form, blTop, 100);
  EXPECT_EQ(form->BorderLines[blTop].Style, SingleBorderStyle);
  EXPECT_EQ(form->BorderLines[blTop].Width, 45);
  EXPECT_EQ(form->BorderLines[blTop].Color, 0x0000FF);
  EXPECT_EQ(form->HoveredLine, blTop);
  EXPECT_EQ(form->PreviewHint(), "Width: 2 1/4 pt\rColor: Red");
  // The same width and colour again: the line goes.
  ClickLine(*form, blTop, 100);
  EXPECT_EQ(form->BorderLines[blTop].Style, NoBorderStyle);
  EXPECT_EQ(form->PreviewHint(), "No border");

  ClickLine(*form, blLeft, 100);
  form->BorderWidthCmbBx->SetItemIndex(0);
  form->BorderColorCmbBx->WriteCurrentColor(AutoColorMarker);
  ClickLine(*form, blLeft, 1500);
  EXPECT_EQ(form->BorderWidthCmbBx->GetItemIndex(), 5);
  EXPECT_EQ(form->BorderColorCmbBx->ReadCurrentColor(), 0x0000FFu);
  EXPECT_EQ(form->BorderLines[blLeft].Style, SingleBorderStyle);  // unchanged by the long press

  // Copied lines paste onto another line.
  form->PreviewMouseMove(-100, -100);
  EXPECT_EQ(form->HoveredLine, 255);
  ClickLine(*form, blLeft, 1500);
  form->CopyBorderClick(nullptr);
  ClickLine(*form, blBottom, 1500);  // hovers the bottom line; no border to pick up
  form->PasteBorderClick(nullptr);
  EXPECT_EQ(form->BorderLines[blBottom].Width, 45);
  EXPECT_EQ(form->BorderLines[blBottom].Color, 0x0000FF);
  form->Free();
}

TEST_F(TablePropsForm, WidthEditsApplyWhenTheBoxIsLeft) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
  Range(cell(0, 0), 0, cell(1, 3), 0);
  TTablePropsForm* form = OpenForm();
  // The table at six inches: every boundary doubles from the left edge.
  form->TableWidthEdt->SetText("6");
  EXPECT_EQ(CellRight(form->EditedRows.Rows[0], 2), 4320) << "applied before the box was left";
  form->ApplyPendingEdit();
  for (const TRowData& row : form->EditedRows.Rows) {
    EXPECT_EQ(CellRight(row, 0), 2880);
    EXPECT_EQ(CellRight(row, 2), 8640);
  }
  EXPECT_EQ(form->TableWidthEdt->ReadValue(), 600);

  // A column at 50 percent keeps the row width, the others no narrower than 180 twips.
  form->NextColClick(nullptr);  // the column after the selected ones wraps to the first
  EXPECT_EQ(form->ColLbl->GetText(), "Column 1");
  form->ColWidthCmbBx->SetItemIndex(0);
  form->ControlChange(form->ColWidthCmbBx);
  form->ColWidthEdt->SetText("50");
  form->ControlChange(form->CellTAlignRadBtn);  // another control flushes the width first
  for (const TRowData& row : form->EditedRows.Rows) {
    EXPECT_EQ(CellRight(row, 0) - CellLeft(row, 0), 4320);
    EXPECT_EQ(CellRight(row, 2), 8640);
    EXPECT_GE(CellRight(row, 1) - CellLeft(row, 1), 180);
  }
  form->Free();
}

TEST_F(TablePropsForm, RowHeightsThatDifferShowGrayedAndStayTheirOwn) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440, "\\trrh300") + testsupport::RtfTableRow({"x", "x", "x"}, 1440, "\\trrh-500") + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
  Range(cell(0, 0), 0, cell(1, 3), 0);
  TTablePropsForm* form = OpenForm();
  EXPECT_EQ(form->RowLbl->GetText(), "Rows 1-2");
  EXPECT_EQ(form->RowHeightChkBx->ReadState(), cbGrayed);
  EXPECT_FALSE(form->RowHeightEdt->ReadEnabled());
  // Checked, then grayed again: each row gets its own height back.
  form->RowHeightChkBx->WriteState(cbUnchecked);
  form->ControlChange(form->RowHeightChkBx);
  EXPECT_EQ(form->EditedRows.Rows[0][trHeight], 0);
  form->RowHeightChkBx->WriteState(cbGrayed);
  form->ControlChange(form->RowHeightChkBx);
  EXPECT_EQ(form->EditedRows.Rows[0][trHeight], 300);
  EXPECT_EQ(form->EditedRows.Rows[1][trHeight], -500);

  // After the selected rows comes the third, then the first again.
  form->NextRowClick(nullptr);
  EXPECT_EQ(form->RowLbl->GetText(), "Row 3");
  EXPECT_EQ(form->RowHeightChkBx->ReadState(), cbUnchecked);
  form->NextRowClick(nullptr);
  EXPECT_EQ(form->RowLbl->GetText(), "Row 1");
  EXPECT_EQ(form->RowHeightChkBx->ReadState(), cbChecked);
  EXPECT_EQ(form->RowHeightCmbBx->GetItemIndex(), 0);  // at least
  form->NextRowClick(nullptr);
  EXPECT_EQ(form->RowLbl->GetText(), "Row 2");
  EXPECT_EQ(form->RowHeightCmbBx->GetItemIndex(), 1);  // exactly
  EXPECT_EQ(form->RowHeightEdt->ReadValue(), 35);     // 500 twips in hundredths of an inch
  EXPECT_EQ(GetRowNumber(*doc, doc->Selection->GetItem(0)->StartPos.Par), 1);
  form->NextRowClick(nullptr);
  EXPECT_EQ(form->RowLbl->GetText(), "Row 3");
  form->Free();
}

TEST_F(TablePropsForm, OkChangesTheTableInOneUndoStepAndCancelChangesNothing) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
  At(cell(1, 0));
  ASSERT_TRUE(Enabled(16000));
  {
    TModalDriver driver([](TForm& Form) { ClickRow(Form, dbCancel); });
    const std::string before = Dump();
    Run(16000);
    EXPECT_EQ(Dump(), before);
  }
  TModalDriver driver([](TForm& Form) {
    auto& form = dynamic_cast<TTablePropsForm&>(Form);
    form.TableCAlignRadBtn->WriteChecked(true);
    form.ControlChange(form.TableCAlignRadBtn);
    form.ShadingColorCmbBx->WriteCurrentColor(0x00FFFF);
    form.ControlChange(form.ShadingColorCmbBx);
    ClickRow(Form, dbOK);
  });
  RunUndoable(16000);
  const TTableRow* edited = GetTableRow(*doc, cell(1, 0));
  EXPECT_EQ(edited->Values[trAlignment], 1);
  EXPECT_EQ(cellValue(edited->Values, 0, tcBackground), 0x00FFFF);
  EXPECT_EQ(cellValue(edited->Values, 1, tcBackground), cellValue(GetTableRow(*doc, cell(0, 0))->Values, 1, tcBackground));
  // The table is centred as a whole: the row above the caret's goes along.
  EXPECT_EQ(GetTableRow(*doc, cell(0, 0))->Values[trAlignment], 1);
}

// A 3 x 3 table with the caret in the middle cell, as a user meets the
// dialog: the table page and the "whole table" borders and shading reach
// every row, the row page only the caret's row; the rows are walked round.
class WholeTable : public TablePropsForm {
 protected:
  void SetUp() override {
    TablePropsForm::SetUp();
    Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
    At(cell(1, 1));
  }
  // Runs Table Properties with Change done in the dialog, then OK; one undo
  // must give the table back.
  void Change(const std::function<void(TTablePropsForm&)>& Step) {
    TModalDriver driver([&](TForm& Form) {
      Step(dynamic_cast<TTablePropsForm&>(Form));
      ClickRow(Form, dbOK);
    });
    RunUndoable(16000);
  }
  TRowData Row(std::int32_t R) { return GetTableRow(*doc, cell(R, 0))->Values; }
};

TEST_F(WholeTable, WholeTableBordersAndShadingReachEveryCell) {
  Change([](TTablePropsForm& Form) {
    EXPECT_EQ(Form.EditedRows.Rows.size(), 3u);
    Form.BorderCmbBx->SetItemIndex(1);  // "whole table"
    Form.ControlChange(Form.BorderCmbBx);
    EXPECT_EQ(Form.BorderShape, bsRowsAndColumns);
    Form.BorderWidthCmbBx->SetItemIndex(6);  // 3 pt
    Form.BorderColorCmbBx->WriteCurrentColor(0xFF0000);  // blue
    Form.BorderButtonClick(3);  // all borders
    Form.ShadingCmbBx->SetItemIndex(1);
    Form.ControlChange(Form.ShadingCmbBx);
    Form.ShadingColorCmbBx->WriteCurrentColor(0x00FFFF);
    Form.ControlChange(Form.ShadingColorCmbBx);
  });
  for (std::int32_t r = 0; r < 3; ++r)
    for (std::int32_t c = 0; c < 3; ++c) {
      for (int side = 0; side < 4; ++side) {
        const TCellBorder b = GetCellBorder(Row(r), c, side);
        EXPECT_EQ(b.Style, SingleBorderStyle) << r << "," << c << " side " << side;
        EXPECT_EQ(b.Width, 60) << r << "," << c << " side " << side;
        EXPECT_EQ(b.Color, 0xFF0000) << r << "," << c << " side " << side;
      }
      EXPECT_EQ(cellValue(Row(r), c, tcBackground), 0x00FFFF) << r << "," << c;
    }
}

TEST_F(WholeTable, TheTablePageGivesEveryRowTheSameEdgesAndTheRowPageOnlyTheCaretsRow) {
  Change([](TTablePropsForm& Form) {
    EXPECT_EQ(Form.RowLbl->GetText(), "Row 2");
    Form.TableWidthEdt->SetText("6");
    Form.LeftIndentEdt->SetText("0.5");  // leaving the width box applies it first
    Form.ControlChange(Form.LeftIndentEdt);
    Form.RowHeightChkBx->WriteState(cbChecked);
    Form.ControlChange(Form.RowHeightChkBx);
    Form.RowHeightEdt->SetText("0.5");
    Form.ControlChange(Form.RowHeightEdt);
  });
  for (std::int32_t r = 0; r < 3; ++r) {
    EXPECT_EQ(Row(r)[trLeft], 720) << "row " << r;
    EXPECT_EQ(CellRight(Row(r), 2), 720 + 8640) << "row " << r;
    EXPECT_EQ(Row(r)[trHeight], r == 1 ? 720 : 0) << "row " << r;
  }
  Change([](TTablePropsForm& Form) {
    Form.TableRAlignRadBtn->WriteChecked(true);
    Form.ControlChange(Form.TableRAlignRadBtn);
  });
  for (std::int32_t r = 0; r < 3; ++r) EXPECT_EQ(Row(r)[trAlignment], 2) << "row " << r;
}

TEST_F(WholeTable, RowNavigationWalksRoundTheWholeTable) {
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TTablePropsForm&>(F);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
      form.NextRowClick(nullptr);
      seen.push_back(form.RowLbl->GetText());
    }
    form.PrevRowClick(nullptr);
    seen.push_back(form.RowLbl->GetText());
    EXPECT_EQ(seen, (std::vector<std::string>{"Row 3", "Row 1", "Row 2", "Row 1"}));
    EXPECT_TRUE(form.NextRowBtn->ReadEnabled());
    ClickRow(F, dbCancel);
  });
  Run(16000);
  // The last row chosen is the document's selection.
  EXPECT_EQ(GetRowNumber(*doc, doc->Selection->GetItem(0)->StartPos.Par), 0);
}

TEST_F(TablePropsForm, ABadValueInAChangedBoxKeepsTheDialogOpen) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440) + "\\pard after\\par ");
  At(cell(0, 0));
  bool stayed = false;
  TModalDriver driver([&](TForm& Form) {
    auto& form = dynamic_cast<TTablePropsForm&>(Form);
    form.DefLMarginEdt->SetText("x");
    ClickRow(Form, dbOK);
    stayed = form.ModalResult == 0;
    ClickRow(Form, dbCancel);
  });
  const std::string before = Dump();
  Run(16000);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Dump(), before);
}

TEST_F(TablePropsForm, DefaultSavesTheTemplateOfNewTables) {
  Open("\\pard " + testsupport::RtfTableRow({"x", "x", "x"}, 1440, "\\trqc") + "\\pard after\\par ");
  At(cell(0, 0));
  const std::string name = GetDefaultTableFileName();
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  std::filesystem::remove(name);
  TTablePropsForm* form = OpenForm();
  host.Answer = mrNo;
  form->DefBtnClick(nullptr);
  EXPECT_FALSE(std::filesystem::exists(name));
  host.Answer = mrYes;
  form->DefBtnClick(nullptr);
  ASSERT_TRUE(std::filesystem::exists(name));
  std::ifstream in(name);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("\\trqc"), std::string::npos);
  EXPECT_NE(saved.find("\\cellx4320"), std::string::npos);

  std::filesystem::remove(name);
  form->Free();
}

}  // namespace

TEST_F(TablePropsForm, ASmallPaletteShowsTheShadingColoursAsAGrid) {
  struct TPaletteKept {
    std::vector<std::uint32_t> Saved = Options.Colors.Palette;
    ~TPaletteKept() { Options.Colors.Palette = Saved; }
  } kept;
  const std::uint32_t red = 0x0000FF, green = 0x00FF00;
  Options.Colors.Palette = {AutoColorMarker, red, green, 0xFF0000};
  // Cell 1 red, cell 2 a colour the palette lacks, cell 3 without shading.
  Open("{\\colortbl;\\red255\\green0\\blue0;\\red1\\green2\\blue3;}\\pard "
       "\\trowd\\clcbpat1\\cellx1440\\clcbpat2\\cellx2880\\cellx4320 x\\cell x\\cell x\\cell \\row \\pard after\\par ");
  struct TCase {
    std::int32_t Cell;
    std::uint32_t Marked;  // the grid's chosen colour
  } cases[] = {{0, red}, {1, NoColorMarker}, {2, AutoColorMarker}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Cell);
    At(cell(0, c.Cell));
    TTablePropsForm* form = OpenForm();
    form->ShadingCmbBx->SetItemIndex(0);  // "current cell"
    form->ControlChange(form->ShadingCmbBx);
    EXPECT_TRUE(form->ShadingColorPal->Visible);
    EXPECT_FALSE(form->ShadingColorCmbBx->Visible);
    EXPECT_EQ(form->ShadingColorPal->CurrentColor, c.Marked);
    form->Free();
  }

  // A click on a cell of the grid shades the target and marks the cell.
  At(cell(0, 2));
  TTablePropsForm* form = OpenForm();
  form->ShadingCmbBx->SetItemIndex(0);
  form->ControlChange(form->ShadingCmbBx);
  TSpeedButton* greenCell = nullptr;
  for (TSpeedButton* b : form->ShadingColorPal->ColorButtons)
    if (static_cast<std::uint32_t>(b->Tag) == green) greenCell = b;
  ASSERT_NE(greenCell, nullptr);
  form->ShadingColorPal->ColorClick(greenCell);
  EXPECT_EQ(cellValue(form->EditedRows.Rows[0], 2, tcBackground), static_cast<std::int32_t>(green));
  EXPECT_EQ(cellValue(form->EditedRows.Rows[0], 0, tcBackground), static_cast<std::int32_t>(red));
  EXPECT_EQ(form->ShadingColorPal->CurrentColor, green);
  EXPECT_TRUE(greenCell->Down);

  // From the keyboard: the label leads to the grid, and each arrow key
  // chooses the next item that way and shades the target with it ("(None)"
  // lies above the first column).
  EXPECT_EQ(form->ShadingColorLbl->FocusControl, form->ShadingColorPal);
  EXPECT_TRUE(form->ShadingColorPal->TabStop);
  const struct {
    WPARAM Key;
    std::uint32_t Chosen;
  } keys[] = {{VK_RIGHT, 0xFF0000}, {VK_RIGHT, 0xFF0000}, {VK_LEFT, green}, {VK_LEFT, red}, {VK_UP, AutoColorMarker},
              {VK_DOWN, red}};
  for (const auto& k : keys) {
    SendMessageW(form->ShadingColorPal->GetHandle(), WM_KEYDOWN, k.Key, 0);
    EXPECT_EQ(form->ShadingColorPal->CurrentColor, k.Chosen) << k.Key;
    EXPECT_EQ(cellValue(form->EditedRows.Rows[0], 2, tcBackground), static_cast<std::int32_t>(k.Chosen)) << k.Key;
  }
  form->Free();

  // A palette of 50 colours is offered through the combo box.
  Options.Colors.Palette.resize(1);
  for (std::uint32_t i = 0; i < ShadingGridLimit; ++i) Options.Colors.Palette.push_back(i * 0x010203);
  form = OpenForm();
  EXPECT_FALSE(form->ShadingColorPal->Visible);
  EXPECT_TRUE(form->ShadingColorCmbBx->Visible);
  form->Free();
}

TEST_F(TablePropsForm, TheBorderPreviewAndTheShadingGridLookAsReviewed) {
  struct TPaletteKept {
    std::vector<std::uint32_t> Saved = Options.Colors.Palette;
    ~TPaletteKept() { Options.Colors.Palette = Saved; }
  } kept;
  Options.Colors.Palette = {AutoColorMarker, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xC0C0C0};
  LoadToolbarImages(false, 0);  // the border buttons' glyphs
  // The first cell of the first row has a left line, the others none: the
  // left sides of a selection over both rows differ.
  const std::string leftLined = "\\trowd\\clbrdrl\\brdrs\\brdrw20\\cellx1440\\cellx2880\\cellx4320 x\\cell x\\cell x\\cell \\row ";
  struct TCase {
    const char* Image;
    std::string Rtf;
    std::int32_t FromPar, ToPar;  // the selection, FromPar == ToPar: the caret
    std::function<void(TTablePropsForm&)> Act;
    bool Shading = false;
  };
  const TCase cases[] = {
      {"table-props-borders-one-cell.png", testsupport::RtfTableRow({"x", "x", "x"}, 1440), cell(0, 0), cell(0, 0),
       [this](TTablePropsForm& F) {
         // A thick red top line, hovered, and a thin left one.
         F.BorderWidthCmbBx->SetItemIndex(5);
         F.BorderColorCmbBx->WriteCurrentColor(0x0000FF);
         ClickLine(F, blTop, 100);
         F.BorderWidthCmbBx->SetItemIndex(1);
         F.BorderColorCmbBx->WriteCurrentColor(AutoColorMarker);
         ClickLine(F, blLeft, 100);
         F.PreviewMouseMove(-1, -1);
         ClickLine(F, blTop, 2000);  // picks up the width and colour, and stays hovered
       }},
      {"table-props-borders-two-columns.png", testsupport::RtfTableRow({"x", "x", "x"}, 1440), cell(0, 0), cell(0, 1),
       [](TTablePropsForm& F) {
         F.BorderButtonClick(3);
         F.BorderButtonClick(2);  // outside only: the line between is gone
       }},
      {"table-props-borders-two-rows.png", testsupport::RtfTableRow({"x", "x", "x"}, 1440) + testsupport::RtfTableRow({"x", "x", "x"}, 1440), cell(0, 1), cell(1, 1),
       [](TTablePropsForm& F) {
         F.BorderWidthCmbBx->SetItemIndex(4);
         F.BorderColorCmbBx->WriteCurrentColor(0xFF0000);
         F.BorderButtonClick(3);
       }},
      {"table-props-borders-mixed.png", leftLined + testsupport::RtfTableRow({"x", "x", "x"}, 1440), cell(0, 0), cell(1, 1), [](TTablePropsForm&) {}},
      {"table-props-shading-grid.png", testsupport::RtfTableRow({"x", "x", "x"}, 1440), cell(0, 0), cell(0, 0),
       [](TTablePropsForm& F) {
         for (TSpeedButton* b : F.ShadingColorPal->ColorButtons)
           if (static_cast<std::uint32_t>(b->Tag) == 0x00FF00) F.ShadingColorPal->ColorClick(b);
       },
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Image);
    Open("\\pard " + c.Rtf + "\\pard after\\par ");
    if (c.FromPar == c.ToPar) At(c.FromPar);
    else Range(c.FromPar, 0, c.ToPar, 1);
    TTablePropsForm* form = OpenForm();
    for (TComboBox* target : {form->BorderCmbBx, form->ShadingCmbBx}) {
      target->SetItemIndex(0);
      form->ControlChange(target);
    }
    form->PageControl->WriteActivePage(c.Shading ? form->ShadingSheet : form->BorderTabSheet);
    form->Show();
    c.Act(*form);
    PumpPendingMessages();
    TTabSheet* sheet = c.Shading ? form->ShadingSheet : form->BorderTabSheet;
    sheet->Repaint();
    PumpPendingMessages();
    cairo_surface_t* image = golden::Crop(form->Handle, sheet->Handle);
    golden::Expect(image, c.Image);
    cairo_surface_destroy(image);
    form->Free();
  }
}

// The largest palette the grid shows, with a custom colour's row added by
// "More Colors...": the grid moves up to stay on the page, its label above
// it, and goes back when the custom row goes.
TEST_F(TablePropsForm, AGridWithACustomColourStaysOnThePage) {
  struct TPaletteKept {
    std::vector<std::uint32_t> Saved = Options.Colors.Palette;
    ~TPaletteKept() { Options.Colors.Palette = Saved; }
  } kept;
  Options.Colors.Palette = {AutoColorMarker};
  for (std::uint32_t i = 1; i < ShadingGridLimit; ++i) Options.Colors.Palette.push_back(i * 0x010203);
  Open("\\pard " + testsupport::RtfTableRow({"x"}, 1440) + "\\pard after\\par ");
  At(cell(0, 0));
  TTablePropsForm* form = OpenForm();
  TColorPal& grid = *form->ShadingColorPal;
  ASSERT_TRUE(grid.Visible);
  const std::int32_t room = form->PageControl->ReadActivePage()->Height, top = grid.Top;
  const std::int32_t labelAbove = grid.Top - form->ShadingColorLbl->Top;
  EXPECT_LE(grid.Top + grid.Height, room);
  grid.CurrentColor = 0x123457;  // as "More Colors..." leaves it
  grid.Rebuild();
  ASSERT_TRUE(grid.Layout.Custom);
  EXPECT_LE(grid.Top + grid.Height, room);
  EXPECT_LT(grid.Top, top);
  EXPECT_EQ(grid.Top - form->ShadingColorLbl->Top, labelAbove);
  EXPECT_GE(form->ShadingColorLbl->Top, 0);
  grid.CurrentColor = 0x010203;
  grid.Rebuild();
  EXPECT_EQ(grid.Top, top);
  form->Free();
}
