// The table dialogs with their commands: the separator a conversion guesses
// and the sizes it proposes, the limit of cells in a row when splitting, the
// remembered choices, and each command's effect with one undo step.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/TableConversion.h"
#include "operations/TableMerging.h"
#include "tests/support/TableHelpers.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/TableCommands.h"
#include "ui/dialogs/tables/DelCells.h"
#include "ui/dialogs/tables/InsCells.h"
#include "ui/dialogs/tables/InsTable.h"
#include "ui/dialogs/tables/SplitCells.h"
#include "ui/dialogs/tables/TableDialogs.h"
#include "ui/dialogs/tables/TableToText.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

const char* const noSeparatorMessage = "Please specify character to separate cells.";

// Two rows of three "x" cells, then a plain paragraph, so the document goes on after the table.
// Tests that split, insert, delete or convert cells start from it.
const std::string smallTable = "\\pard " + testsupport::RtfTableRow(std::vector<std::string>(3, "x"), 100) + testsupport::RtfTableRow(std::vector<std::string>(3, "x"), 100) + "\\pard after\\par ";

// Fixture for the tests that build a dialog form directly and those that reach it through its
// command. The tests write sizes, separators and flag bits into the global Options.Internal, so
// SetUp copies it and TearDown puts it back; without that, one test's remembered choice would
// become the next one's starting value.
class TableDialogs : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedInternal = Options.Internal;
    RegisterTableConversionWorkers();
    RegisterTableMergingWorkers();
    PlugObjectCommands(Commands());
    InstallTableDialogs();
  }
  void TearDown() override {
    Options.Internal = savedInternal;
    TDialogTest::TearDown();
  }
  // Selects every paragraph of the document but its last.
  void SelectParagraphs(std::int32_t Count) { Select(0, 0, Count, 0); }
  // Builds the form in converting mode without running it modally, so a test can read its controls
  // straight away. Setup takes its proposal from the document's selection, so call
  // SelectParagraphs first; the caller frees the form.
  TInsTableForm* ConvertForm() {
    auto* form = CreateForm<TInsTableForm>(nullptr);
    TInsertTableChoice choice;
    choice.Converting = true;
    form->Setup(*doc, choice);
    return form;
  }

 private:
  TInternalOptions savedInternal;
};

TEST_F(TableDialogs, AConversionProposesTheSeparatorItFindsInEveryParagraph) {
  // Each body ends with an unselected "end" paragraph, and Paragraphs counts the ones before it.
  // Columns is the pieces per paragraph for the chosen separator: two tabs make 3, one comma makes
  // 2.
  const struct {
    const char* Body;
    std::int32_t Paragraphs;
    const char* Checked;
    std::int32_t Columns;
  } cases[] = {
      // Two tabs in each of three paragraphs: 3 x 3.
      {"a\\tab b\\tab c\\par d\\tab e\\tab f\\par g\\tab h\\tab i\\par end", 3, "TabRadBtn", 3},
      // Commas beat hyphens; tabs that differ do not count.
      {"a,b-c\\tab\\par d,e-f\\par end", 2, "CommaRadBtn", 2},
      // An en dash is a hyphen.
      {"a\\endash b\\par c-d\\par end", 2, "OtherRadBtn", 2},
      // Nothing in common: paragraph ends, one column.
      {"a,b,c\\par d,e\\par f\\par end", 3, "ParRadBtn", 1},
  };
  for (const auto& c : cases) {
    Open(c.Body);
    SelectParagraphs(c.Paragraphs);
    TInsTableForm* form = ConvertForm();
    EXPECT_EQ(form->GetText(), "Convert Text to Table");
    // Checks all four buttons, not just the expected one, so that a second checked button fails
    // too.
    for (const char* name : {"ParRadBtn", "TabRadBtn", "CommaRadBtn", "OtherRadBtn"})
      EXPECT_EQ(form->FindComponentAs<TRadioButton>(name)->ReadChecked(), std::string(name) == c.Checked)
          << c.Body << " " << name;
    EXPECT_EQ(form->ColEdt->ReadValue(), c.Columns) << c.Body;
    EXPECT_EQ(form->RowEdt->ReadValue(), c.Paragraphs) << c.Body;
    // The row count follows from the paragraphs and the columns, so the user cannot type it when
    // converting.
    EXPECT_FALSE(form->RowEdt->Enabled);
    if (std::string(c.Checked) == "OtherRadBtn") {
      // The box shows a plain hyphen even though the first paragraph of that case is split by an
      // en dash.
      EXPECT_EQ(form->OtherEdt->GetText(), "-");
      EXPECT_TRUE(form->OtherEdt->Enabled);
    } else {
      EXPECT_FALSE(form->OtherEdt->Enabled) << c.Body;
    }
    form->Free();
  }
}

TEST_F(TableDialogs, ColumnsOfParagraphEndsGiveRowsRoundedUp) {
  Open("a,b,c\\par d,e\\par f\\par g\\par h\\par end");
  SelectParagraphs(5);
  TInsTableForm* form = ConvertForm();
  ASSERT_TRUE(form->ParRadBtn->ReadChecked());
  EXPECT_EQ(form->RowEdt->ReadValue(), 5);
  // With paragraph ends as separator each paragraph fills one cell: 5 paragraphs in 2 columns need
  // 3 rows, the last one half filled. Writing the column count is enough to update the rows.
  form->ColEdt->WriteValue(2);
  EXPECT_EQ(form->RowEdt->ReadValue(), 3);
  // Choosing commas proposes the fewest pieces of a paragraph again.
  form->CommaRadBtn->WriteChecked(true);
  // The change handler is called by hand, so the test does not rely on WriteChecked to raise it.
  // "a,b,c" has 3 pieces and "d,e" has 2, but "f", "g" and "h" have 1, so one column and five rows
  // are proposed, replacing the 2 set above.
  form->ControlChange(form->CommaRadBtn);
  EXPECT_EQ(form->ColEdt->ReadValue(), 1);
  EXPECT_EQ(form->RowEdt->ReadValue(), 5);
  form->Free();
}

TEST_F(TableDialogs, InsertingHidesTheSeparatorsAndCentresTheSize) {
  Open("text");
  auto* form = CreateForm<TInsTableForm>(nullptr);
  TInsertTableChoice choice;
  choice.Columns = 4;
  choice.Rows = 7;
  choice.RestoreEnabled = false;
  form->Setup(*doc, choice);
  EXPECT_EQ(form->GetText(), "Insert Table");
  EXPECT_FALSE(form->SeparatePanel->Visible);
  // Without the separators the size panel stands alone; the integer division must match the form's
  // own rounding.
  EXPECT_EQ(form->SizePanel->Left, (form->GetClientWidth() - form->SizePanel->Width) / 2);
  EXPECT_EQ(form->ColEdt->ReadValue(), 4);
  EXPECT_EQ(form->RowEdt->ReadValue(), 7);
  EXPECT_EQ(form->RowEdt->Max, 16384);
  EXPECT_FALSE(form->RestoreMenuItem->Enabled);
  form->Free();
}

TEST_F(TableDialogs, ConvertingTextMakesTheProposedTable) {
  Open("a\\tab b\\tab c\\par d\\tab e\\tab f\\par g\\tab h\\tab i\\par end");
  SelectParagraphs(3);
  ASSERT_TRUE(Enabled(cmInsertTable));
  // The driver has to exist before the command runs, because the command opens the dialog and
  // returns only once the callback has closed it. Here OK accepts the proposal unchanged.
  TModalDriver driver([](TForm& Form) { ClickRow(Form, dbOK); });
  RunUndoable(cmInsertTable);
  ASSERT_TRUE(IsParInTable(*doc, 0));
  EXPECT_EQ(Text(0), "a\x04");
  EXPECT_EQ(Text(2), "c\x04");
  EXPECT_EQ(Text(4), "d\x04");  // a row end after three cells
  // A row takes four paragraphs, three cells and the row end, so the third cell of the third row
  // is 2 * 4 + 2 = 10. Cell texts end in \x04.
  EXPECT_EQ(Text(10), "i\x04");
}

TEST_F(TableDialogs, AnEmptyOtherSeparatorKeepsTheDialogOpen) {
  Open("a;b\\par c;d\\par end");
  SelectParagraphs(2);
  bool stayed = false;
  TModalDriver driver([&](TForm& Form) {
    // The cast to a reference throws if the command opened some other dialog, so it also checks
    // which form came up.
    auto& form = dynamic_cast<TInsTableForm&>(Form);
    form.OtherRadBtn->WriteChecked(true);
    form.ControlChange(form.OtherRadBtn);
    form.OtherEdt->SetText("");
    ClickRow(Form, dbOK);
    // A ModalResult still 0 after OK means that the dialog refused to close. The Cancel that
    // follows is what lets Run return.
    stayed = form.ModalResult == 0;
    ClickRow(Form, dbCancel);
  });
  const std::string before = Dump();
  Run(cmInsertTable);
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(), noSeparatorMessage);
  EXPECT_EQ(Dump(), before);
}

TEST_F(TableDialogs, InsertingRemembersTheSize) {
  Open("text");
  // Values that differ from each other, so that swapped columns and rows would show. Only the
  // columns are changed in the dialog: 3 x 2 must be stored as 2 x 2 after OK.
  Options.Internal.InsTableCols = 3;
  Options.Internal.InsTableRows = 2;
  TModalDriver driver([](TForm& Form) {
    auto& form = dynamic_cast<TInsTableForm&>(Form);
    EXPECT_EQ(form.ColEdt->ReadValue(), 3);
    EXPECT_EQ(form.RowEdt->ReadValue(), 2);
    form.ColEdt->WriteValue(2);
    ClickRow(Form, dbOK);
  });
  RunUndoable(cmInsertTable);
  EXPECT_EQ(Options.Internal.InsTableCols, 2);
  EXPECT_EQ(Options.Internal.InsTableRows, 2);
  EXPECT_TRUE(IsParInTable(*doc, 0));
}

TEST_F(TableDialogs, EditAndRestoreOfTheDefaultProperties) {
  Open("text");
  const std::string name = GetDefaultTableFileName();
  // The template's folder may not exist yet, and the stream would not create it; the file has to
  // be there for the deletion check below.
  std::filesystem::create_directories(std::filesystem::path(name).parent_path());
  std::ofstream(name) << "{\\rtf1 x\\par}";
  // "Edit" leaves the dialog without inserting; the caller opens the template.
  {
    auto* form = CreateForm<TInsTableForm>(nullptr);
    TInsertTableChoice choice;
    choice.RestoreEnabled = true;
    form->Setup(*doc, choice);
    form->EditMenuItem->Click();
    // The form closes with the cancel result, so EditDefault is what tells "Edit" from a plain
    // Cancel.
    EXPECT_TRUE(form->EditDefault);
    EXPECT_EQ(form->ModalResult, mrCancelResult);
    form->Free();
  }
  auto* form = CreateForm<TInsTableForm>(nullptr);
  TInsertTableChoice choice;
  choice.RestoreEnabled = true;
  form->Setup(*doc, choice);
  ASSERT_TRUE(form->RestoreMenuItem->Enabled);
  // host.Answer is the reply to the question "Restore" asks. No keeps the file; Yes deletes it,
  // and the item is then disabled because there is nothing left to restore.
  host.Answer = mrNo;
  form->RestoreMenuItem->Click();
  EXPECT_TRUE(std::filesystem::exists(name));
  host.Answer = mrYes;
  form->RestoreMenuItem->Click();
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_FALSE(form->RestoreMenuItem->Enabled);
  form->Free();
}

// Each selected cell adds a column: two cells of a row of 62 would make 64.
TEST_F(TableDialogs, SplittingTwoCellsOfARowOf62InTwoIsRefused) {
  Open("\\pard " + testsupport::RtfTableRow(std::vector<std::string>(62, "x"), 100) + "\\pard after\\par ");
  Caret(0, 0);
  EXPECT_FALSE(SplitExceedsRowCells(*doc, 2));  // one cell: 63 cells
  // Extends the selection into the second cell, so both are split: 62 + 2 = 64 cells, where the
  // single cell above gave 63 and was allowed.
  Select(0, 0, 1, 1);
  ASSERT_TRUE(Enabled(16111));
  bool stayed = false;
  TModalDriver driver([&](TForm& Form) {
    auto& form = dynamic_cast<TSplitCellsForm&>(Form);
    form.ColEdt->WriteValue(2);
    // One row keeps the split to columns only, so the refusal can come only from the width of the
    // row.
    form.RowEdt->WriteValue(1);
    ClickRow(Form, dbOK);
    stayed = form.ModalResult == 0;
    ClickRow(Form, dbCancel);
  });
  const std::string before = Dump();
  Run(16111);
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(), "This operation would exceed the maximum number of columns in a table row.");
  EXPECT_EQ(Dump(), before);
}

TEST_F(TableDialogs, ABadNumberKeepsTheSplitDialogOpen) {
  Open(smallTable);
  Caret(0, 0);
  bool stayed = false;
  TModalDriver driver([&](TForm& Form) {
    auto& form = dynamic_cast<TSplitCellsForm&>(Form);
    // The number goes in as text, as if typed, and is judged when OK is clicked. The test asks for
    // some message but does not fix its wording.
    form.RowEdt->SetText("64");
    ClickRow(Form, dbOK);
    stayed = form.ModalResult == 0;
    ClickRow(Form, dbCancel);
  });
  const std::string before = Dump();
  Run(16111);
  EXPECT_TRUE(stayed);
  EXPECT_FALSE(host.Shown.empty());
  EXPECT_EQ(Dump(), before);
}

TEST_F(TableDialogs, SplittingIntoOneByOneRemembersTwoColumns) {
  Open(smallTable);
  Caret(0, 0);
  // Both stored values differ from the expected ones, so each must really be written. A 1 x 1
  // split leaves the document alone, yet OK stores 2 columns instead of 1, and 1 row as entered.
  Options.Internal.SplitCellsCols = 3;
  Options.Internal.SplitCellsRows = 2;
  TModalDriver driver([](TForm& Form) {
    auto& form = dynamic_cast<TSplitCellsForm&>(Form);
    EXPECT_EQ(form.ColEdt->ReadValue(), 3);
    EXPECT_EQ(form.RowEdt->ReadValue(), 2);
    form.ColEdt->WriteValue(1);
    form.RowEdt->WriteValue(1);
    ClickRow(Form, dbOK);
  });
  const std::string before = Dump();
  Run(16111);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Options.Internal.SplitCellsCols, 2);
  EXPECT_EQ(Options.Internal.SplitCellsRows, 1);
}

TEST_F(TableDialogs, SplittingACellIntoTwoColumns) {
  Open(smallTable);
  Caret(0, 0);
  TModalDriver driver([](TForm& Form) {
    auto& form = dynamic_cast<TSplitCellsForm&>(Form);
    form.ColEdt->WriteValue(2);
    form.RowEdt->WriteValue(1);
    ClickRow(Form, dbOK);
  });
  RunUndoable(16111);
  // The first row had three cells; splitting one of them in two makes four.
  EXPECT_EQ(GetTableRowCellCount(*GetTableRow(*doc, 0)), 4);
}

TEST_F(TableDialogs, TheRememberedSeparatorPicksItsButton) {
  // Stored is a character code, except that 2 stands for the paragraph end and 0 is taken as a
  // tab. So 0 comes back as 9, while 44, the comma, and '*' come back as they went in.
  const struct {
    std::int32_t Stored;
    const char* Checked;
    std::int32_t Read;  // what OK gives back
  } cases[] = {{2, "ParRadBtn", 2}, {0, "TabRadBtn", 9}, {9, "TabRadBtn", 9}, {44, "CommaRadBtn", 44}, {'*', "OtherRadBtn", '*'}};
  for (const auto& c : cases) {
    auto* form = CreateForm<TTableToTextForm>(nullptr);
    form->ShowSeparator(c.Stored);
    for (const char* name : {"ParRadBtn", "TabRadBtn", "CommaRadBtn", "OtherRadBtn"})
      EXPECT_EQ(form->FindComponentAs<TRadioButton>(name)->ReadChecked(), std::string(name) == c.Checked)
          << c.Stored << " " << name;
    EXPECT_EQ(form->Edt->Enabled, std::string(c.Checked) == "OtherRadBtn") << c.Stored;
    EXPECT_EQ(form->Separator(), c.Read) << c.Stored;
    form->Free();
  }
}

TEST_F(TableDialogs, ConvertingATableToTextRemembersTheSeparator) {
  Open(smallTable);
  Caret(0, 0);
  Options.Internal.TableToText_CellSep = 2;
  ASSERT_TRUE(Enabled(16160));
  TModalDriver driver([](TForm& Form) {
    auto& form = dynamic_cast<TTableToTextForm&>(Form);
    form.OtherRadBtn->WriteChecked(true);
    // Called directly so that the edit box is enabled before the separator is typed into it.
    form.RadBtnClick(form.OtherRadBtn);
    EXPECT_TRUE(form.Edt->Enabled);
    form.Edt->SetText(";");
    ClickRow(Form, dbOK);
  });
  RunUndoable(16160);
  EXPECT_EQ(Options.Internal.TableToText_CellSep, ';');
  EXPECT_FALSE(IsParInTable(*doc, 0));
  // The three cells of the first row become one paragraph, joined by the separator, with none
  // after the last.
  EXPECT_EQ(Text(0), "x;x;x");
}

TEST_F(TableDialogs, TheCellDialogsKeepTheirLastChoiceInTheFlags) {
  Open(smallTable);
  Caret(0, 0);
  // Insert Cells: "Shift cells down" is bit 14.
  Options.Internal.Flags = 0;
  {
    // Each driver lives in its own block, so it is gone before the next dialog's driver is made.
    // With the flags at 0 the form starts on "right".
    TModalDriver driver([](TForm& Form) {
      auto& form = dynamic_cast<TInsCellsForm&>(Form);
      EXPECT_TRUE(form.RightRadBtn->ReadChecked());
      form.RightRadBtn->WriteChecked(false);
      form.DnRadBtn->WriteChecked(true);
      ClickRow(Form, dbOK);
    });
    ASSERT_TRUE(Enabled(15930));
    RunUndoable(15930);
    EXPECT_EQ(Options.Internal.Flags & 0x4000, 0x4000);
  }
  // Delete Cells on a caret: "Shift cells left" is bit 13; Cancel changes nothing.
  Caret(0, 0);
  // This bit works the other way round from the one for inserting: set means "left", the first
  // button, and clear means "up".
  Options.Internal.Flags = 0x2000;
  {
    TModalDriver driver([](TForm& Form) {
      auto& form = dynamic_cast<TDelCellsForm&>(Form);
      EXPECT_TRUE(form.LeftRadBtn->ReadChecked());
      EXPECT_FALSE(form.UpRadBtn->ReadChecked());
      ClickRow(Form, dbCancel);
    });
    const std::string before = Dump();
    Run(16150);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Options.Internal.Flags & 0x2000, 0x2000);
  }
  {
    // Relies on the bit that the cancelled dialog left set, so that choosing "up" has something to
    // clear.
    TModalDriver driver([](TForm& Form) {
      auto& form = dynamic_cast<TDelCellsForm&>(Form);
      form.LeftRadBtn->WriteChecked(false);
      form.UpRadBtn->WriteChecked(true);
      ClickRow(Form, dbOK);
    });
    RunUndoable(16150);
    EXPECT_EQ(Options.Internal.Flags & 0x2000, 0);
  }
}

}  // namespace
