// The table dialogs as the program wires them, with its own install
// sequence and no stand-in of a test: Table Properties with the caret in
// one cell of a 3 x 3 table gives the whole table its borders, and Insert
// Table's "Default Properties" | "Edit" opens the template of new tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramHooks.h"
#include "core/settings/OptionsHolder.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "files/DocFormats.h"
#include "tests/envelopes/ModalDriver.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "operations/TableTemplates.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/TableCommands.h"
#include "ui/dialogs/tables/InsTable.h"
#include "ui/dialogs/tables/TableProps.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/DocDispatcher.h"

namespace {

namespace fs = std::filesystem;

class TableProgramTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
  }
};

void clickOk(TForm& Form) {
  auto& dialog = dynamic_cast<TStdDlgForm&>(Form);
  dialog.Buttons->ButtonsByKind[dbOK]->Click();
}

TEST_F(TableProgramTest, WholeTableBordersFromOneCellReachEveryRow) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const fs::path dir = testsupport::TempDir("program-table-borders");
  const std::string row = testsupport::RtfTableRow({"a", "b", "c"}, 1440);
  const fs::path file = dir / "table.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi \\pard " << row << row << row << "\\pard after\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  // The caret in the middle cell (row 2, cell 2 is paragraph 5).
  MoveCaretTo(*doc, 5, 0, 0, -1);
  SetSelection(*doc, 5, 0, 5, 0, 0);
  TCommandManager& m = CommandManager();
  ASSERT_TRUE(m.IsEnabled(16000)) << m.GetDisabledReasonText();
  TModalDriver<TTablePropsForm> driver([](TForm& Form) {
    auto& form = dynamic_cast<TTablePropsForm&>(Form);
    form.BorderCmbBx->SetItemIndex(form.BorderCmbBx->Items->GetCount() - 1);  // "whole table"
    form.ControlChange(form.BorderCmbBx);
    form.BorderWidthCmbBx->SetItemIndex(6);  // 3 pt
    form.BorderColorCmbBx->WriteCurrentColor(0xFF0000);
    form.BorderButtonClick(3);
    clickOk(Form);
  });
  m.Execute(16000);
  for (std::int32_t r = 0; r < 3; ++r) {
    const TTableRow* definition = GetTableRow(*doc, 4 * r);
    ASSERT_NE(definition, nullptr);
    for (std::int32_t c = 0; c < 3; ++c)
      for (int side = 0; side < 4; ++side) {
        const TCellBorder b = GetCellBorder(definition->Values, c, side);
        EXPECT_EQ(b.Width, 60) << "row " << r << " cell " << c << " side " << side;
        EXPECT_EQ(b.Color, 0xFF0000) << "row " << r << " cell " << c << " side " << side;
      }
  }
  doc->SetModified(false);
}

TEST_F(TableProgramTest, EditInDefaultPropertiesOpensTheTemplateOfNewTables) {
  ASSERT_TRUE(Start({"-dss"}));
  const std::string name = GetDefaultTableFileName();
  std::error_code error;
  fs::remove(name, error);
  TDoc* before = GetActiveDoc();
  ASSERT_NE(before, nullptr);
  TModalDriver<TInsTableForm> driver([](TForm& Form) { dynamic_cast<TInsTableForm&>(Form).EditMenuItem->Click(); });
  Host.Shown.clear();
  CommandManager().Execute(cmInsertTable);
  TDoc* opened = GetActiveDoc();
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(opened, before);
  EXPECT_EQ(opened->FileName, name);
  EXPECT_TRUE(IsParInTable(*opened, 0));
  EXPECT_FALSE(IsParInTable(*before, 0)) << "nothing inserted where the command ran";
  // The note on how to go on comes last (a first run's greetings may come before).
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back().rfind("Use the \"Table | Table Properties...\" menu command", 0), 0u);

  // File > Save, as the note says, writes the template where new tables
  // read it, without asking for a name.
  Host.Shown.clear();
  CommandManager().Execute(CmdSaveDocument);
  EXPECT_TRUE(Host.Shown.empty()) << Host.Shown.front();
  EXPECT_TRUE(fs::exists(name));
  EXPECT_FALSE(opened->NeedsSave());
  GetDocDispatcher()->CloseDocument(opened, false);
  TTableTemplates templates;
  LoadTableTemplates(templates, false);
  EXPECT_FALSE(templates.Rows.empty()) << "new tables find no template";
  fs::remove(name, error);
}

}  // namespace
