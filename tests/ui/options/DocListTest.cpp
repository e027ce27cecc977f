// The document list in the started program: every open document but the
// excluded one, in the dispatcher's order, the active one selected, and the
// first row when the active one is excluded.
#include <gtest/gtest.h>

#include "tests/ui/shell/ShellFixture.h"
#include "ui/dialogs/strings/DocList.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/DocDispatcher.h"

TEST_F(ShellTest, TheDocumentListShowsTheOpenDocumentsAndSelectsTheActiveOne) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  ASSERT_EQ(d.Count(), 3);
  d.ActivateDocument(d.Get(1));
  Pump();
  TDoc* active = GetActiveDoc();
  ASSERT_NE(active, nullptr);
  struct {
    TDoc* Excluded;
    std::int32_t Rows;
    TDoc* Selected;
  } cases[] = {{nullptr, 3, active}, {active, 2, active == d.Get(0) ? d.Get(1) : d.Get(0)}};
  for (const auto& c : cases) {
    auto* form = CreateForm<TDocListForm>(nullptr);
    form->Setup("Activate Window", c.Excluded, 35000);
    EXPECT_EQ(form->GetText(), "Activate Window");
    ASSERT_EQ(form->DocLstBx->Items->GetCount(), c.Rows);
    EXPECT_EQ(form->SelectedDoc(), c.Selected);
    EXPECT_EQ(form->DocLstBx->Items->Get(0), TDocDispatcher::DocumentCaption(*(c.Excluded == d.Get(0) ? d.Get(1) : d.Get(0))));
    EXPECT_GE(form->DocLstBx->Width, 300);
    form->Free();
  }
}
