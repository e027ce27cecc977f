// The Writing Target dialog: a new target counts the document in its unit,
// a new amount keeps that count, a new unit counts again, unchecking removes
// the target and keeps the remembered values; an invalid amount keeps the
// dialog open.
#include "core/settings/Options.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/dialogs/document/WritingTarget.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

class WritingTargetDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    saved = Options.Internal;
    Options.Internal.WritingTarget = 300;
    Options.Internal.WritingTargetType = 1;
    Open("One two three four five.");
  }
  void TearDown() override {
    Options.Internal = saved;
    TDialogTest::TearDown();
  }
  // Runs the dialog: Check the box (or not), Amount in the edit, Unit in the list, then OK.
  void Set(bool Check, const std::string& Amount, std::int32_t Unit) {
    TModalDriver driver([&](TForm& F) {
      auto& form = dynamic_cast<TTargetForm&>(F);
      form.ChkBx->WriteChecked(Check);
      form.ChkBxClick(form.ChkBx);
      form.Edt->SetText(Amount);
      form.CmbBx->SetItemIndex(Unit);
      ClickRow(F, dbOK);
      if (F.ModalResult == 0) {
        stayedOpen = true;
        ClickRow(F, dbCancel);
      }
    });
    ShowWritingTargetDialog(*doc);
  }
  TInternalOptions saved;
  bool stayedOpen = false;
};

}  // namespace

TEST_F(WritingTargetDialog, ANewAmountKeepsTheBaseAndANewUnitCountsAgain) {
  // Without a target the remembered amount and unit are offered, disabled.
  TModalDriver shown([](TForm& F) {
    auto& form = dynamic_cast<TTargetForm&>(F);
    EXPECT_FALSE(form.ChkBx->ReadChecked());
    EXPECT_EQ(form.Edt->ReadValue(), 300);
    EXPECT_EQ(form.CmbBx->GetItemIndex(), 1);
    EXPECT_FALSE(form.Edt->Enabled);
    EXPECT_FALSE(form.CmbBx->Enabled);
    ClickRow(F, dbCancel);
  });
  ShowWritingTargetDialog(*doc);
  EXPECT_EQ(doc->WritingTarget, 0);

  Set(true, "500", 2);
  EXPECT_EQ(doc->WritingTarget, 500);
  EXPECT_EQ(doc->WritingTargetType, 2);
  EXPECT_EQ(doc->WritingTargetRelTo, 5) << "the words the document had";
  EXPECT_EQ(Options.Internal.WritingTarget, 500);
  doc->WritingTargetRelTo = 7;  // as if counted before more text came
  Set(true, "800", 2);
  EXPECT_EQ(doc->WritingTarget, 800);
  EXPECT_EQ(doc->WritingTargetRelTo, 7) << "a new amount keeps the base";
  Set(true, "800", 0);
  EXPECT_EQ(doc->WritingTargetRelTo, 20) << "characters without spaces, counted again";

  Set(false, "900", 1);
  EXPECT_EQ(doc->WritingTarget, 0);
  EXPECT_EQ(Options.Internal.WritingTarget, 800) << "the remembered amount stays";
  EXPECT_EQ(Options.Internal.WritingTargetType, 0);
  EXPECT_FALSE(stayedOpen);
}

TEST_F(WritingTargetDialog, AnInvalidAmountKeepsTheDialogOpen) {
  Set(true, "5", 2);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(doc->WritingTarget, 0);
}
