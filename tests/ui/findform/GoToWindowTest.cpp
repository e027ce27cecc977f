// The Go To window on the headless back end: the index arithmetic of its
// entry, the targets of its kinds, its buttons and the commands that show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "tests/ui/findform/PanelWindowFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/panels/GoToFrm.h"
#include "tests/support/TableHelpers.h"

namespace {

class GoToWindow : public paneltest::TPanelWindowTest {
 protected:
  void SetUp() override {
    TPanelWindowTest::SetUp();
    InstallGoToWindowServices();
  }
  void TearDown() override {
    FreeGoToForm();
    TPanelWindowTest::TearDown();
  }
  // Shows the window on Kind and clicks Go with Entry typed.
  void Go(std::int32_t Kind, const std::string& Entry) {
    CommandRunners().ShowGoToWindow();
    GoToForm->SelectKind(Kind);
    GoToForm->Entry->SetText(Entry);
    GoToForm->EntryChange(nullptr);
    GoToForm->GoToBtnClick(nullptr);
  }
  std::int32_t CaretPage() {
    TTextPos p = doc->Caret;
    LocatePos(*doc, p, false);
    return p.Page;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (std::int32_t i = 0; i < GoToForm->KindLstBx->Items->GetCount(); ++i)
      rows.push_back(GoToForm->KindLstBx->Items->Get(i));
    return rows;
  }
};

}  // namespace

TEST(GoToIndex, EntriesCountFromTheCurrentItemOrFromOne) {
  struct Case {
    const char* entry;
    bool ok;
    std::int32_t index;
  };
  // The current item is the third of ten.
  const Case cases[] = {{"+20", true, 9}, {"-5", true, 0}, {"", true, 3}, {"3", true, 2},   {"+1", true, 3},
                        {"-1", true, 1},  {" 7 ", true, 6}, {"x", false, 0}, {"+", false, 0}, {"0", false, 0}};
  for (const Case& c : cases) {
    std::int32_t index = -1;
    EXPECT_EQ(GoToTargetIndex(c.entry, 2, 10, index), c.ok) << c.entry;
    if (c.ok) { EXPECT_EQ(index, c.index) << c.entry; }
  }
}

TEST_F(GoToWindow, PagesByNumberAndRelativeToTheCaretsPage) {
  std::string body;
  for (int i = 1; i <= 10; ++i) body += (i > 1 ? "\\page " : "") + std::string("page ") + std::to_string(i);
  OpenRtf(body);
  PaginateIfNeeded(*doc);
  ASSERT_EQ(doc->Pages->Count, 10);
  struct Case {
    const char* entry;
    std::int32_t page;
  };
  const Case cases[] = {{"+20", 9}, {"-5", 0}, {"", 3}, {"7", 6}};
  for (const Case& c : cases) {
    Go(gkPage, "3");
    ASSERT_EQ(CaretPage(), 2);
    Go(gkPage, c.entry);
    EXPECT_EQ(CaretPage(), c.page) << c.entry;
  }
  // A number beyond the pages is refused by the entry and nothing moves.
  Go(gkPage, "3");
  Go(gkPage, "11");
  EXPECT_EQ(CaretPage(), 2);
  EXPECT_FALSE(host.Shown.empty());
  // Previous: the page before the caret's.
  GoToForm->Entry->SetText("");
  GoToForm->PrevBtnClick(nullptr);
  EXPECT_EQ(CaretPage(), 1);
}

TEST_F(GoToWindow, EmptyParagraphsAreNotCounted) {
  Open({"one", "", "three", "four"});
  Go(gkParagraph, "2");
  EXPECT_EQ(doc->Caret.Par, 2);
  // Next from there, and Previous back over the empty one.
  Go(gkParagraph, "");
  EXPECT_EQ(doc->Caret.Par, 3);
  GoToForm->PrevBtnClick(nullptr);
  EXPECT_EQ(doc->Caret.Par, 2);
  GoToForm->PrevBtnClick(nullptr);
  EXPECT_EQ(doc->Caret.Par, 0);
  // Not enough paragraphs: the end of the text.
  Go(gkParagraph, "+9");
  EXPECT_EQ(doc->Caret.Par, 3);
}

TEST_F(GoToWindow, TheDraftViewHasNoPageRow) {
  Open({"one", "two"});
  CommandRunners().ShowGoToWindow();
  GoToForm->SelectKind(gkPage);
  EXPECT_EQ(Rows().front(), "Page");
  EXPECT_EQ(Rows().size(), 8u);
  doc->ViewMode = vmDraft;
  GoToForm->SetupForm();
  EXPECT_EQ(Rows().front(), "Section");
  EXPECT_EQ(GoToForm->Kind(), gkSection);
  EXPECT_EQ(GoToForm->EntryLbl->GetText(), "&Enter section number:");
  // Back in print layout the row comes back first, the kind kept.
  doc->ViewMode = vmPrintLayout;
  GoToForm->SetupForm();
  EXPECT_EQ(Rows().front(), "Page");
  EXPECT_EQ(GoToForm->Kind(), gkSection);
}

TEST_F(GoToWindow, WithoutFootnotesANumberCannotBeGoneTo) {
  Open({"one", "two"});
  CommandRunners().ShowGoToWindow();
  GoToForm->SelectKind(gkFootnote);
  GoToForm->Entry->SetText("1");
  GoToForm->EntryChange(nullptr);
  EXPECT_FALSE(GoToForm->GoBtn->Enabled);
  EXPECT_EQ(GoToForm->GoBtn->GetText(), "&Next");
  // Another kind with targets: the entry's number can be gone to.
  GoToForm->SelectKind(gkLine);
  GoToForm->Entry->SetText("2");
  GoToForm->EntryChange(nullptr);
  EXPECT_TRUE(GoToForm->GoBtn->Enabled);
  EXPECT_EQ(GoToForm->GoBtn->GetText(), "&Go");
  GoToForm->GoToBtnClick(nullptr);
  EXPECT_EQ(doc->Caret.Par, 1);
}

TEST_F(GoToWindow, BookmarksByLocationOrNameAndTables) {
  OpenRtf(
      "{\\*\\bkmkstart zeta}first{\\*\\bkmkend zeta}\\par "
      "{\\*\\bkmkstart alpha}second{\\*\\bkmkend alpha}\\par " +
      testsupport::RtfTableRows({{"a", "b"}}, 2000) + "\\pard after\\par " + testsupport::RtfTableRows({{"c"}}, 2000) +
      "\\pard end");
  CommandRunners().ShowGoToWindow();
  GoToForm->SelectKind(gkBookmark);
  ASSERT_EQ(GoToForm->BookmarkCmbBx->Items->GetCount(), 2);
  EXPECT_EQ(GoToForm->BookmarkCmbBx->Items->Get(0), "zeta");
  EXPECT_FALSE(GoToForm->PrevBtn->Enabled);
  EXPECT_EQ(GoToForm->GoBtn->GetText(), "&Go");
  // Sorted by name: the option and the list change.
  GoToForm->NameRadBtn->WriteChecked(true);
  GoToForm->SortByRadBtnClick(GoToForm->NameRadBtn);
  EXPECT_EQ(GoToForm->BookmarkCmbBx->Items->Get(0), "alpha");
  GoToForm->BookmarkCmbBx->SetItemIndex(0);
  GoToForm->GoToBtnClick(nullptr);
  EXPECT_EQ(Selected(), "1:0-1:6");
  // Tables: two, the second after a paragraph of text.
  GoToForm->SelectKind(gkTable);
  EXPECT_EQ(GoToForm->Targets.Count(), 2);
  Go(gkTable, "2");
  const std::int32_t second = doc->Caret.Par;
  Go(gkTable, "1");
  EXPECT_LT(doc->Caret.Par, second);
  EXPECT_EQ(doc->Caret.Par, 2);
}

TEST_F(GoToWindow, TheStatusBarsPlaceSelectsTheKind) {
  Open({"one", "two"});
  PlugParamCommands(CommandManager());
  TCommandParam param;
  param.Text = "Section";
  CommandManager().ExecuteWithParam(203600, &param);
  ASSERT_NE(GoToForm, nullptr);
  EXPECT_TRUE(GoToForm->Visible);
  EXPECT_EQ(GoToForm->Kind(), gkSection);
  // By number: 203600 + the kind.
  CommandManager().ExecuteWithParam(203603, nullptr);
  EXPECT_EQ(GoToForm->Kind(), gkLine);
  EXPECT_EQ(GoToForm->EntryLbl->GetText(), "&Enter line number:");
}

TEST_F(GoToWindow, InAHeaderBeingEditedParagraphsAreTheHeaders) {
  OpenRtf("{\\header \\pard Head one\\par \\pard\\par Head three\\par}Body one\\par Body two\\par Body three");
  PaginateIfNeeded(*doc);
  TPage* first = doc->Pages->Get<TPage>(0);
  ASSERT_NE(first->HeaderField, nullptr);
  doc->EditHeaderFooter(first->HeaderField, 0);
  ASSERT_NE(doc->EditedHeaderFooter, nullptr);
  TFragment header;
  GetMainAndNotesRange(*doc, header);
  // The window counts the header's non-empty paragraphs only.
  TGoToTargets targets;
  CollectGoToTargets(*doc, gkParagraph, targets);
  ASSERT_EQ(targets.Count(), 2);
  EXPECT_EQ(targets.Items[0].Par, header.StartPos.Par);
  EXPECT_EQ(targets.Items[1].Par, header.StartPos.Par + 2);
}
