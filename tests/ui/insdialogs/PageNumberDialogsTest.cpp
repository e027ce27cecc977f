// The page numbers and page numbering format dialogs with their commands:
// the thumbnail's facing pages, "Format..." inside the first dialog, the
// start number, and the placement kept in the options.
#include <string>

#include "core/settings/Options.h"
#include "operations/FieldResults.h"
#include "operations/PageNumbers.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/ViewInsertDialogs.h"
#include "ui/dialogs/pagenumbers/PageNumFrm.h"
#include "ui/dialogs/pagenumbers/PgnFmtFrm.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

// Tests the page number dialog, run by command 15750, and the numbering format dialog, run by
// 15700 or from inside the first. Some tests create a form and read its controls directly. The
// others set up a TModalDriver before the call that opens the dialog; the driver fills in the
// controls and presses a button, and the test then checks the options, the returned format or the
// first section. The fixture saves the page number options and the section services and puts them
// back afterwards.
class PageNumberDialogs : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedPageNum = Options.PageNum;
    // Copied before the workers are registered, so that TearDown returns to the state before them.
    savedServices = SectionServices();
    RegisterPageNumbersWorker();
    RegisterFieldResultWorkers();
    PlugObjectCommands(Commands());
    InstallViewAndInsertDialogs();
  }
  void TearDown() override {
    Options.PageNum = savedPageNum;
    SectionServices() = savedServices;
    TDialogTest::TearDown();
  }
  // Looks the section up by index on each call, so the tests read its present values after a
  // command or an undo.
  TSection& Section(std::int32_t I) { return *doc->Sections->Get<TSection>(I); }

 private:
  TPageNumOptions savedPageNum;
  TSectionServices savedServices;
};

}  // namespace

// Inside and outside depend on whether a page is a left or a right one, so only these two make the
// preview page mirror its margins.
TEST_F(PageNumberDialogs, InsideAndOutsidePreviewFacingPages) {
  Open("one\\par two");
  auto* form = CreateForm<TPageNumForm>(nullptr);
  form->Setup(*doc, TPageNumberOptions{});
  const struct {
    std::int32_t Alignment;
    bool Facing;
  } cases[] = {{pnaLeft, false}, {pnaRight, false}, {pnaInside, true}, {pnaOutside, true}};
  for (const auto& c : cases) {
    // The list index is the alignment value itself; the order of the items must match the
    // constants.
    form->AlignCmbBx->SetItemIndex(c.Alignment);
    EXPECT_EQ(form->PreviewPage().MirrorMargins != 0, c.Facing) << c.Alignment;
    EXPECT_EQ(form->Choice().Alignment, c.Alignment);
  }
  form->Free();
}

TEST_F(PageNumberDialogs, ThePlacementIsKeptInTheOptionsOnOk) {
  Open("one\\par two");
  // Alignment 4 is pnaOutside. Position and alignment both differ from what the driver picks, so
  // stale values could not pass the checks after OK.
  Options.PageNum = TPageNumOptions{0, 4, 0};
  TModalDriver driver([](TForm& Form) {
    auto& numbers = dynamic_cast<TPageNumForm&>(Form);
    EXPECT_EQ(numbers.PosCmbBx->GetItemIndex(), 0);
    EXPECT_EQ(numbers.AlignCmbBx->GetItemIndex(), pnaOutside);
    EXPECT_FALSE(numbers.FirstPageChkBx->ReadChecked());
    numbers.PosCmbBx->SetItemIndex(1);
    numbers.AlignCmbBx->SetItemIndex(pnaCentre);
    ClickRow(Form, dbOK);
  });
  ASSERT_TRUE(Enabled(15750));
  const std::string after = RunUndoable(15750);
  EXPECT_EQ(Options.PageNum.PageNumPos, 1);
  EXPECT_EQ(Options.PageNum.PageNumAlign, pnaCentre);
  // The numbers are placed in a header or footer, which shows as this entry in the document's
  // dump.
  EXPECT_NE(after.find("headers-footers="), std::string::npos);
}

// The format dialog applies its change when it is closed with OK, so cancelling the outer dialog
// afterwards no longer takes it back.
TEST_F(PageNumberDialogs, CancelAfterFormatKeepsTheNumberingChange) {
  Open("one\\par two");
  std::string cancelText;
  TModalDriver driver([&](TForm& Form) {
    auto& numbers = dynamic_cast<TPageNumForm&>(Form);
    // Declared inside the outer handler, so it is in place when FormatBtnClick opens the second
    // modal dialog and gone again once the outer handler ends.
    TModalDriver inner([](TForm& Inner) {
      auto& format = dynamic_cast<TPgnFmtForm&>(Inner);
      format.NumFmtCmbBx->SetItemIndex(pnUpperRoman);
      format.NumFmtCmbBxChange(format.NumFmtCmbBx);
      format.RestartRadBtn->WriteChecked(true);
      ClickRow(Inner, dbOK);
    });
    numbers.FormatBtnClick(nullptr);
    // Read after the format change and before the dialog closes: the button now says "Close",
    // since there is nothing left for it to cancel.
    cancelText = numbers.Buttons->ButtonsByKind[dbCancel]->GetText();
    ClickRow(Form, dbCancel);
  });
  Run(15750);
  EXPECT_EQ(cancelText, "Close");
  EXPECT_EQ(Section(0).PageNumberFormat, pnUpperRoman);
  // Choosing to restart without typing a number starts at 1.
  EXPECT_EQ(Section(0).PageNumberStart, 1);
}

TEST_F(PageNumberDialogs, TypingAStartNumberChoosesStartAt) {
  struct TCase {
    const char* Name;
    TPageNumFormat Start;
    std::function<void(TPgnFmtForm&)> Act;
    bool Ok;
    TPageNumFormat Result;
  };
  // A start of -1 means that the section continues the numbering before it. Its edit is empty
  // then, and typing 5 switches the choice to "start at". Choosing to continue drops a start of 3
  // to -1 but keeps the style.
  const TCase cases[] = {
      {"typing 5 on a continuing section", {pnDecimal, -1},
       [](TPgnFmtForm& F) {
         EXPECT_TRUE(F.ContRadBtn->ReadChecked());
         EXPECT_EQ(F.InitNumUpDnEdt->GetText(), "");
         F.InitNumUpDnEdt->SetText("5");
         EXPECT_TRUE(F.RestartRadBtn->ReadChecked());
       },
       true, {pnDecimal, 5}},
      {"continue again", {pnLowerRoman, 3}, [](TPgnFmtForm& F) { F.ContRadBtn->WriteChecked(true); }, true,
       {pnLowerRoman, -1}},
      {"OK without changes", {pnUpperLetter, 7}, [](TPgnFmtForm&) {}, true, {pnUpperLetter, 7}},
      {"a start over 32766 is refused", {pnDecimal, 2}, [](TPgnFmtForm& F) { F.InitNumUpDnEdt->SetText("40000"); },
       false, {pnDecimal, 2}},
  };
  for (const TCase& c : cases) {
    TModalDriver driver([&](TForm& Form) {
      auto& format = dynamic_cast<TPgnFmtForm&>(Form);
      c.Act(format);
      ClickRow(Form, dbOK);
      // A result of 0 means that OK was refused and the dialog is still open. Cancel closes it
      // then; otherwise the modal call would not return.
      if (Form.ModalResult == 0) ClickRow(Form, dbCancel);
    });
    // The format is passed in and out: after a refusal and Cancel it must still hold the values it
    // started with.
    TPageNumFormat f = c.Start;
    EXPECT_EQ(ShowPageNumberingFormatDialog(f), c.Ok) << c.Name;
    EXPECT_EQ(f.Style, c.Result.Style) << c.Name;
    EXPECT_EQ(f.Start, c.Result.Start) << c.Name;
  }
}

TEST_F(PageNumberDialogs, TheFormatListShowsEachStyleAsItWritesNumbers) {
  auto* form = CreateForm<TPgnFmtForm>(nullptr);
  TStrings& items = *form->NumFmtCmbBx->Items;
  ASSERT_EQ(items.GetCount(), 5);
  // The style constant serves as the list index, so the order of the items has to follow the
  // constants.
  EXPECT_EQ(items.Get(pnDecimal), "1, 2, 3, 4, 5, 6, 7, ...");
  EXPECT_EQ(items.Get(pnLowerRoman), "i, ii, iii, iv, v, vi, vii, ...");
  EXPECT_EQ(items.Get(pnUpperLetter), "A, B, C, D, E, F, G, ...");
  form->Free();
}

TEST_F(PageNumberDialogs, TheFormatCommandAppliesOnlyAChangeInOneStep) {
  Open("one\\par two");
  ASSERT_TRUE(Enabled(15700));
  // The unchanged pass comes first, while the section still continues (-1); the second pass sets
  // the start to 4.
  for (bool change : {false, true}) {
    TModalDriver driver([change](TForm& Form) {
      auto& format = dynamic_cast<TPgnFmtForm&>(Form);
      if (change) format.InitNumUpDnEdt->SetText("4");
      ClickRow(Form, dbOK);
    });
    const bool couldUndo = doc->CanUndo();
    Run(15700);
    EXPECT_EQ(Section(0).PageNumberStart, change ? 4 : -1);
    // Without a change the undo state must be what it was before the command; after a change there
    // must be something to undo.
    EXPECT_EQ(doc->CanUndo(), change || couldUndo) << change;
  }
  // One step is enough to return from 4 to -1, so the command made a single undo entry.
  doc->UndoStep(true);
  EXPECT_EQ(Section(0).PageNumberStart, -1);
}
