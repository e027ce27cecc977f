// The formatting commands running their real dialogs on the headless back
// end: the font dialog makes the selection bold at 10.5 pt, the paragraph
// dialog gives it an outdent, the Tabs dialog adds a stop through the
// position prompt. Each is one undo step of the canonical dump, and Cancel
// changes nothing.
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/model/Selection.h"
#include "tests/ui/dialogs/TabTables.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/ParagraphCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/dialogs/format/EditTabFrm.h"
#include "ui/dialogs/format/EditTabStopFrm.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/format/FormatDialogs.h"
#include "ui/dialogs/format/ParFormat.h"
#include "ui/dialogs/format/TabStopList.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"

using namespace dlgtest;

namespace {

class FormatCommandDialogs : public TDialogTest {
 protected:
  std::uint8_t savedUnit = 0;

  void SetUp() override {
    TDialogTest::SetUp();
    RegisterColorPalComboBox();
    PlugFontCommands(Commands());
    PlugParagraphCommands(Commands());
    PlugParamCommands(Commands());
    InstallFormatDialogs();
    SetFontFormatCopied(false);
    savedUnit = Options.General.Measurements;
    Options.General.Measurements = 1;  // inches
  }
  void TearDown() override {
    Options.General.Measurements = savedUnit;
    TFontManager& fonts = *GetFontManager();
    fonts.ShowInformation = nullptr;
    fonts.AskOptional = nullptr;
    Commands().Unplug(209100, 209100);
    Commands().Unplug(12000, 14999);
    Commands().Unplug(9000, 11999);
    TDialogTest::TearDown();
  }
  TCharFormat At(std::int32_t Par, std::int32_t Offset) const {
    TCharFormat f;
    GetCharFormatInPar(*doc, Par, Offset, f);
    return f;
  }
  const TParFormat& Par(std::int32_t Index) const { return doc->GetPar(Index)->ParFormat(); }
};

TEST_F(FormatCommandDialogs, FontDialogMakesTheSelectionBoldAtTenAndAHalfPoints) {
  Open("{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs20 Hello world\\par");
  Select(0, 6, 0, 11);
  ASSERT_TRUE(Enabled(12000));
  std::string shownSize;
  TModalDriver driver([&](TForm& F) {
    auto& form = dynamic_cast<TFontFormatForm&>(F);
    form.FontSizeEdt->SetText("10.3");
    form.BChkBx->WriteChecked(true);
    shownSize = form.FontSizeEdt->GetText();
    ClickRow(F, dbOK);
  });
  RunUndoable(12000);
  EXPECT_EQ(shownSize, "10.5");  // the size shows as stored once another control changes
  EXPECT_EQ(At(0, 8).Bold, 1);
  EXPECT_EQ(At(0, 8).Size, 21);
  EXPECT_EQ(At(0, 2).Bold, 0);
  EXPECT_EQ(At(0, 2).Size, 20);

  const std::string before = Dump();
  TModalDriver cancel([](TForm& F) {
    dynamic_cast<TFontFormatForm&>(F).IChkBx->WriteChecked(true);
    ClickRow(F, dbCancel);
  });
  Run(12000);
  EXPECT_EQ(Dump(), before);
}

TEST_F(FormatCommandDialogs, ParagraphDialogGivesAnOutdent) {
  Open("\\pard one\\par\\pard two\\par");
  Caret(0, 1);
  ASSERT_TRUE(Enabled(9000));
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TParFormatForm&>(F);
    form.FICmbBx->SetItemIndex(2);  // "Outdent"
    form.FICmbBx->Change();
    ClickRow(F, dbOK);
  });
  RunUndoable(9000);
  // An outdent on 0/0 moves the other lines in by the default half inch.
  EXPECT_EQ(Par(0).FirstIndent, -720);
  EXPECT_EQ(Par(0).LeftIndent, 720);
  EXPECT_EQ(Par(1).LeftIndent, 0);
}

TEST_F(FormatCommandDialogs, TabsDialogAddsAStopThroughThePositionPrompt) {
  Open("\\pard a\\tab b\\par\\pard c\\par");
  Caret(0, 0);
  ASSERT_TRUE(Enabled(9280));
  std::unique_ptr<TModalDriver> prompt;
  TModalDriver driver([&](TForm& F) {
    auto& form = dynamic_cast<TEditTabsForm&>(F);
    // The prompt opens from "Add..." inside the dialog's own loop.
    prompt = std::make_unique<TModalDriver>([](TForm& P) {
      dynamic_cast<TEditTabStopForm&>(P).TabStopUpDnEdt->SetText("1.5");
      ClickRow(P, dbOK);
    });
    form.AddTabStopBtn->Click();
    form.AlignBtns[2]->WriteChecked(true);  // right
    form.LeaderBtns[1]->WriteChecked(true);  // dots
    ClickRow(F, dbOK);
  });
  RunUndoable(9280);
  ASSERT_GE(Par(0).TabTable, 0);
  EXPECT_EQ(Par(1).TabTable, -1);
  // A right stop with dots at 1.5".
  EXPECT_EQ(ProgramTabTableStops(Par(0).TabTable), std::vector<std::int32_t>{PackTabStop(2160, 2, 1)});
}

}  // namespace
