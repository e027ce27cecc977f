// The Format Palette page on the Control Board: its rows, moving and
// deleting items, and the brush's red frames.
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/format/FormatDialogs.h"
#include "ui/dialogs/format/FormatPalManager.h"
#include "ui/dialogs/format/FormatPalette.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

class FormatPalettePageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // As the program's panel set-up does.
    TBoardPageEntry& palette = ControlBoardPages()[FormatPaletteBoardPage];
    palette.Make = MakeFormatPalettePage;
    palette.Refresh = [](TControl& Page) { RefreshFormatPalettePage(static_cast<TFormatPalManager&>(Page)); };
    InstallControlBoard();
    ASSERT_TRUE(Start({"-dss"}));
    InstallFormatDialogs();
    InstallFormatPalettePage();
    FreeFormatPalette();
    Options.View.ControlBoard = 1;
    Options.View.DisabledControlBoardPages = 0;
    GetMainForm()->SetBounds(0, 0, 1000, 700);
    const auto file = testsupport::TempDir("palette-page") / "doc.rtf";
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Text\\par}\n";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
    Run();
    GetControlBoard()->ShowPage(FormatPaletteBoardPage);
    Run();
    Page = FormatPalettePage();
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    ControlBoardPages()[FormatPaletteBoardPage] = TBoardPageEntry{};
    ShellTest::TearDown();
    FreeFormatPalette();
  }
  void Run() {
    while (App->ProcessMessage()) {
    }
    Pump();
    GetMainForm()->UpdateUI();
    while (App->ProcessMessage()) {
    }
    Pump();
  }
  static std::string Name(std::int32_t I) {
    const TStyle* s = GetFormatPalette().Item(I);
    return s ? s->Name : "(none)";
  }
  TFormatPalManager* Page = nullptr;
};

}  // namespace

TEST_F(FormatPalettePageTest, ListsTheBuiltInItemsAndMovesTheHighlightedOne) {
  ASSERT_EQ(Page->List->Items->GetCount(), 22);
  EXPECT_EQ(Page->Highlighted(), 0);
  EXPECT_FALSE(Page->UpButton->Enabled) << "row 0 cannot move up";
  Page->MoveItem(-1);
  EXPECT_EQ(Name(0), "No formatting");
  EXPECT_FALSE(GetFormatPalette().Customised);
  Page->MoveItem(1);
  Run();
  EXPECT_EQ(Name(0), "Bold");
  EXPECT_EQ(Name(1), "No formatting");
  EXPECT_EQ(Page->Highlighted(), 1);
  EXPECT_TRUE(GetFormatPalette().Customised);
  EXPECT_TRUE(Page->UpButton->Enabled);
  // The last row cannot move down.
  Page->List->WriteItemIndex(21);
  Run();
  EXPECT_FALSE(Page->DownButton->Enabled);
  Page->MoveItem(1);
  EXPECT_EQ(Name(21), "Engraved");
}

TEST_F(FormatPalettePageTest, DeletingTheLastRowHighlightsTheNewLastAndNoKeepsIt) {
  Page->List->WriteItemIndex(21);
  ASSERT_TRUE(CommandManager().IsEnabled(15820)) << CommandManager().GetDisabledReasonText();
  Host.Answers = {false};
  CommandManager().Execute(15820);
  Run();
  EXPECT_EQ(GetFormatPalette().Count(), 22);
  Host.Answers = {true};
  CommandManager().Execute(15820);
  Run();
  EXPECT_EQ(GetFormatPalette().Count(), 21);
  EXPECT_EQ(Page->List->Items->GetCount(), 21);
  EXPECT_EQ(Page->Highlighted(), 20);
  // Adding names the new item by the first free number and highlights it.
  CommandManager().Execute(15800);
  Run();
  EXPECT_EQ(Name(21), "Format 1");
  EXPECT_EQ(Page->Highlighted(), 21);
  // Restoring the default palette asks first.
  Host.Answers = {true};
  CommandManager().Execute(15825);
  Run();
  EXPECT_EQ(GetFormatPalette().Count(), 22);
  EXPECT_FALSE(GetFormatPalette().Customised);
}

TEST_F(FormatPalettePageTest, ApplyingAnItemFormatsTheSelectionAndLeavesTheFlagClear) {
  TDoc* doc = GetActiveDoc();
  SetSelection(*doc, 0, 0, 0, 4, 0);
  Page->List->WriteItemIndex(1);  // "Bold"
  Run();
  CommandManager().Execute(15835);
  Run();
  TCharFormat f;
  GetCharFormatAt(*doc, {0, 2, 0, 0}, f);
  EXPECT_EQ(f.Bold, 1);
  EXPECT_FALSE(CommandManager().HasFlag(cmfApplyingPaletteItem));
}
