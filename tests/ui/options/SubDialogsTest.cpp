// The Options dialog's sub-dialogs on the headless back end: font sizes
// (half-points, a listed size, the last one refused, Restore Default),
// optional messages (row texts, truncation, the answers of unchecked rows)
// and the document formats' templates.
#include <gtest/gtest.h>

#include <memory>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/RecordingHost.h"
#include "ui/dialogs/options/DocFmtAssocFrm.h"
#include "ui/dialogs/options/FontSizes.h"
#include "ui/dialogs/options/OptionalMsg.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

class SubDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Previous = SetMessageBoxHost(&Host);
    Options.Reset();
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    Options.Reset();
    SetMessageBoxHost(Previous);
    DoneControlsModule();
  }
  testsupport::TRecordingHost Host;
  TMessageBoxHost* Previous = nullptr;
};

std::vector<std::string> rows(TListBox* L) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < L->Items->GetCount(); ++i) out.push_back(L->Items->Get(i));
  return out;
}

}  // namespace

TEST_F(SubDialogs, FontSizesAreKeptInHalfPoints) {
  auto* form = CreateForm<TFontSizesForm>(nullptr);
  EXPECT_EQ(form->LstBx->Items->GetCount(), 16);
  EXPECT_FALSE(form->RestoreBtn->ReadEnabled());
  // 10.3 points becomes 21 half-points, shown as 10.5, between 10 and 11.
  form->Edt->SetText("10.3");
  form->AddBtnClick(nullptr);
  EXPECT_EQ(form->LstBx->Items->GetCount(), 17);
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 3);
  EXPECT_EQ(form->LstBx->Items->Get(3), "10.5");
  EXPECT_EQ(form->Sizes()[3], 21);
  EXPECT_TRUE(form->RestoreBtn->ReadEnabled());
  // A listed size is selected, not added again.
  form->Edt->SetText("72");
  form->AddBtnClick(nullptr);
  EXPECT_EQ(form->LstBx->Items->GetCount(), 17);
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 16);
  // A size out of range is reported and nothing is added.
  form->Edt->SetText("1");
  form->AddBtnClick(nullptr);
  EXPECT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(form->LstBx->Items->GetCount(), 17);
  form->RestoreBtnClick(nullptr);
  EXPECT_FALSE(form->RestoreBtn->ReadEnabled());
  EXPECT_EQ(form->LstBx->Items->Get(0), "8");
  // Removing down to one row: the last one is refused.
  form->SetSizes({20, 24});
  form->LstBx->WriteItemIndex(1);
  form->DelBtnClick(nullptr);
  EXPECT_EQ(rows(form->LstBx), std::vector<std::string>{"10"});
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 0);
  form->DelBtnClick(nullptr);
  EXPECT_EQ(form->LstBx->Items->GetCount(), 1);
  EXPECT_EQ(Host.Shown.back(), "Font sizes must include at least one item.");
  form->Free();
}

TEST_F(SubDialogs, OptionalMessagesShowTheirRowsAndAnswers) {
  EXPECT_EQ(OptionalMessageRowText(4, false), "Quillora has found Safe Copies (#). Restore documents?");
  EXPECT_EQ(OptionalMessageRowText(0, false), "File \"###\" is used by another program. Make a copy?");
  // Unchecking: a remembered answer of the set stays; Cancel or one outside
  // the set gives the first other button.
  const struct {
    std::uint8_t Message, Remembered, Expected;
  } cases[] = {
      {3, mbNo, 0x80 | mbNo},
      {3, mbCancel, 0x80 | mbYes},
      {0, mbRetry, 0x80 | mbYes},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UncheckedAnswer(c.Message, c.Remembered), c.Expected) << int(c.Message) << " " << int(c.Remembered);

  std::vector<std::uint8_t> answers(54, 0);
  answers[3] = 0x80 | mbNo;
  auto* form = CreateForm<TOptionalMsgForm>(nullptr);
  form->Setup(answers);
  ASSERT_EQ(form->ChkLstBx->Items->GetCount(), 51);
  EXPECT_EQ(form->RowMessage(1), 3);
  EXPECT_EQ(form->ChkLstBx->GetChecked(0), 1);
  EXPECT_EQ(form->ChkLstBx->GetChecked(1), 0);
  // Long texts are shortened with "..." and their hint keeps the whole text.
  bool anyTruncated = false;
  for (std::int32_t row = 0; row < 51; ++row) {
    const std::string shown = form->ChkLstBx->Items->Get(row);
    const bool cut = shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "...") == 0 &&
                     !form->RowHint(row).empty();
    anyTruncated = anyTruncated || cut;
    if (!form->RowHint(row).empty()) { EXPECT_TRUE(cut) << row; }
  }
  EXPECT_TRUE(anyTruncated);
  // The mouse over a shortened row shows its whole text as the hint, over a
  // whole row none.
  for (std::int32_t row = 0; row < 51; ++row) {
    form->ChkLstBx->SetTopIndex(row);
    const RECT r = form->ChkLstBx->ItemRect(row);
    form->ChkLstBxMouseMove(nullptr, TShiftState{}, r.left + 5, r.top + 2);
    EXPECT_EQ(form->ChkLstBx->ReadHint(), form->RowHint(row)) << row;
  }
  // The answer box shows for a switched-off message, without Cancel.
  form->ChkLstBx->WriteItemIndex(1);
  form->ChkLstBxClick(nullptr);
  EXPECT_TRUE(form->AnswerCmbBx->ReadVisible());
  ASSERT_EQ(form->AnswerCmbBx->Items->GetCount(), 2);
  EXPECT_EQ(form->AnswerCmbBx->GetItemIndex(), 1);
  form->AnswerCmbBx->SetItemIndex(0);
  form->AnswerCmbBxChange(nullptr);
  EXPECT_EQ(form->Answers[3], 0x80 | mbYes);
  // Checking the row shows the message again and forgets the answer.
  form->ChkLstBx->SetChecked(1, 1);
  form->ChkLstBxClickCheck(nullptr);
  EXPECT_EQ(form->Answers[3], 0);
  EXPECT_FALSE(form->AnswerCmbBx->ReadVisible());
  form->Free();
}

TEST_F(SubDialogs, DocumentFormatsEditACopyOfTheTemplates) {
  TDefDocTemplates templates;
  templates.DefDocFmt = 2;
  templates.Templates[1] = "Missing Template.rtf";
  auto* form = CreateForm<TDocFmtAssocForm>(nullptr);
  form->Setup(templates);
  EXPECT_EQ(form->DocFmtLstBx->Items->GetCount(), 5);
  EXPECT_EQ(form->DocFmtLstBx->Items->Get(3), "Encrypted Document");
  EXPECT_EQ(form->DocFmtCmbBx->GetItemIndex(), 2);
  EXPECT_EQ(form->TmplEdt->GetText(), "Normal.rtf");
  Host.Shown.clear();
  form->DocFmtLstBx->WriteItemIndex(1);
  form->DocFmtLstBxClick(nullptr);
  EXPECT_EQ(form->TmplEdt->GetText(), "Missing Template.rtf");
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("Missing Template.rtf"), std::string::npos);
  form->DocFmtCmbBx->SetItemIndex(4);
  form->DocFmtCmbBxChange(nullptr);
  EXPECT_EQ(form->Templates.DefDocFmt, 6);
  EXPECT_EQ(templates.DefDocFmt, 2);
  form->Free();
}
