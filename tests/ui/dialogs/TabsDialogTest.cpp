// The Tabs dialog and the tab position prompt on the headless back end: the
// private table, merging on a move, the radio buttons, the stop limit and
// the shared table found or added on OK.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/model/Formats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/RecordingHost.h"
#include "ui/dialogs/format/EditTabFrm.h"
#include "ui/dialogs/format/EditTabStopFrm.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "tests/ui/dialogs/TabTables.h"

namespace {

// Drives the Tabs dialog and its position prompt by clicking buttons and reading back the rows,
// the private table and the settings. Tables are built in a manager owned by the fixture, and make
// opens a dialog on one of them by index. The dialog edits a copy, and only OK turns that copy
// into an index of the shared manager. In place of the real position prompt, the Answers queue
// supplies positions. The alignment constants serve both as packed values and as indexes into
// AlignBtns.
constexpr std::int32_t Left = 0, Center = 1, Right = 2, Decimal = 3, Bar = 4;
std::int32_t stop(std::int32_t Position, std::int32_t Alignment, std::int32_t Leader) {
  return PackTabStop(Position, Alignment, Leader);
}

class TabsDialog : public ::testing::Test {
 protected:
  testsupport::TRecordingHost Host;
  TMessageBoxHost* Previous = nullptr;
  // Must stay ahead of Manager, which is bound to it, since members are initialized in the order
  // they are declared.
  std::unique_ptr<TTabManager, void (*)(TTabManager*)> Owned = MakeTestTabManager();
  TTabManager& Manager = *Owned;
  // The positions the prompt answers, in twips (a negative one: Cancel).
  std::deque<std::int32_t> Answers;
  std::uint8_t SavedUnit = 0;

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Previous = SetMessageBoxHost(&Host);
    // The unit belongs to the whole program, so it is saved for TearDown. Inches make the expected
    // rows predictable: 720 twips show as 0.5".
    SavedUnit = Options.General.Measurements;
    Options.General.Measurements = 1;  // inches
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    Options.General.Measurements = SavedUnit;
    SetMessageBoxHost(Previous);
    DoneControlsModule();
  }
  std::int32_t table(std::initializer_list<std::int32_t> Stops) { return AddTestTabTable(Manager, Stops); }
  // Inside this method Options is the dialog's flags and hides the global settings object of the
  // same name.
  TEditTabsForm* make(std::int32_t Table, std::int32_t Options = tdoNoDefaultTab) {
    auto* form = CreateForm<TEditTabsForm>(nullptr);
    form->GetHandle();
    form->AskPosition = [this](std::int32_t& Packed) {
      // An empty queue also counts as Cancel, so an unexpected prompt cannot run past the end. A
      // negative answer is not removed and goes on cancelling.
      if (Answers.empty() || Answers.front() < 0) return false;
      // Position is the only part a test chooses; left without leader is what a newly added stop
      // gets, while a moved stop keeps its own alignment and leader.
      Packed = stop(Answers.front(), Left, 0);
      Answers.pop_front();
      return true;
    };
    TTabSettings s;
    s.TabTable = Table;
    form->Setup(s, Manager, FormatUnset, Options);
    return form;
  }
  static int clickOk(TStdDlgForm* Form) {
    // Cleared so that a refused OK reads as 0 even when the same form was accepted before.
    Form->ModalResult = 0;
    Form->Buttons->ButtonsByKind[dbOK]->Click();
    return Form->ModalResult;
  }
  static std::vector<std::string> rows(TEditTabsForm* Form) {
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < Form->TabStopLstBx->Items->GetCount(); ++i) r.push_back(Form->TabStopLstBx->Items->Get(i));
    return r;
  }
};

TEST_F(TabsDialog, AddingAnExistingPositionOnlySelectsIt) {
  auto* form = make(table({stop(720, Left, 0), stop(1440, Right, 1)}));
  EXPECT_EQ(rows(form), (std::vector<std::string>{"0.5\"", "1\""}));
  Answers = {1440};
  form->AddTabStopBtn->Click();
  // The answer 1440 is already in the table, so the count stays 2 and the selection goes to row 1
  // with its right alignment and leader 1 intact.
  EXPECT_EQ(form->Table.Count(), 2);
  EXPECT_EQ(form->TabStopLstBx->ReadItemIndex(), 1);
  EXPECT_TRUE(form->AlignBtns[Right]->ReadChecked());
  EXPECT_TRUE(form->LeaderBtns[1]->ReadChecked());
  // A new position is added as a left stop and selected.
  Answers = {1080};
  form->AddTabStopBtn->Click();
  EXPECT_EQ(rows(form), (std::vector<std::string>{"0.5\"", "0.75\"", "1\""}));
  EXPECT_EQ(form->TabStopLstBx->ReadItemIndex(), 1);
  EXPECT_TRUE(form->AlignBtns[Left]->ReadChecked());
  form->Free();
}

// The stop already at the target wins: 720 centred with leader 2 moves to 1440, and what is left
// is the right stop without leader that was there.
TEST_F(TabsDialog, MovingAStopOntoAnotherMergesThem) {
  auto* form = make(table({stop(720, Center, 2), stop(1440, Right, 0)}));
  Answers = {1440};
  form->EditTabStopBtn->Click();  // the first row, moved onto the second
  ASSERT_EQ(form->Table.Count(), 1);
  EXPECT_EQ(form->Table.Stop(0), stop(1440, Right, 0));
  // A move elsewhere keeps alignment and leader.
  Answers = {2160};
  form->EditTabStopBtn->Click();
  EXPECT_EQ(form->Table.Stop(0), stop(2160, Right, 0));
  form->Free();
}

// With no stop left there is nothing for the radio buttons to describe, so they are disabled and
// the alignment ones unchecked as well. OK is still accepted, and an empty table comes back as -1,
// not as an index.
TEST_F(TabsDialog, DeletingTheLastStopEmptiesEverything) {
  auto* form = make(table({stop(720, Decimal, 1)}));
  form->DelTabStopBtn->Click();
  EXPECT_FALSE(form->EditTabStopBtn->Enabled);
  EXPECT_FALSE(form->DelTabStopBtn->Enabled);
  for (TRadioButton* b : form->AlignBtns) {
    EXPECT_FALSE(b->Enabled);
    EXPECT_FALSE(b->ReadChecked());
  }
  for (TRadioButton* b : form->LeaderBtns) EXPECT_FALSE(b->Enabled);
  EXPECT_EQ(clickOk(form), 1);
  EXPECT_EQ(form->Settings.TabTable, -1);
  form->Free();
}

TEST_F(TabsDialog, BarStopsHaveNoLeader) {
  auto* form = make(table({stop(720, Bar, 0)}));
  for (TRadioButton* b : form->LeaderBtns) {
    EXPECT_FALSE(b->Enabled);
    EXPECT_FALSE(b->ReadChecked());
  }
  // Setting the button from code also changes the selected stop. Leaving bar enables the leaders
  // again and starts at leader 0.
  form->AlignBtns[Left]->WriteChecked(true);
  EXPECT_EQ(form->Table.Stop(0), stop(720, Left, 0));
  EXPECT_TRUE(form->LeaderBtns[0]->Enabled);
  EXPECT_TRUE(form->LeaderBtns[0]->ReadChecked());
  // A leader, then bar again: the leader goes.
  form->LeaderBtns[2]->WriteChecked(true);
  EXPECT_EQ(form->Table.Stop(0), stop(720, Left, 2));
  form->AlignBtns[Bar]->WriteChecked(true);
  EXPECT_EQ(form->Table.Stop(0), stop(720, Bar, 0));
  form->Free();
}

TEST_F(TabsDialog, AnEqualTableReturnsItsIndex) {
  // This is the table the edited one should end up equal to; its index is compared after OK.
  const std::int32_t existing = table({stop(720, Left, 0), stop(2880, Center, 0)});
  const std::int32_t before = TestTabTableCount(Manager);
  // The dialog starts from a second table with one stop, which accounts for the single table added
  // after the count was taken.
  auto* form = make(table({stop(720, Left, 0)}));
  Answers = {2880};
  form->AddTabStopBtn->Click();
  // The stop just added at 2880 is still selected, so this centres that one and leaves 720 as it
  // is.
  form->AlignBtns[Center]->WriteChecked(true);
  EXPECT_EQ(clickOk(form), 1);
  EXPECT_EQ(form->Settings.TabTable, existing);
  EXPECT_EQ(TestTabTableCount(Manager), before + 1);  // only the one made for the test
  form->Free();
}

TEST_F(TabsDialog, TheFiftyFirstStopIsRefused) {
  std::vector<std::int32_t> full;
  // Fills the table to its limit with stops at 100, 200 and so on up to 5000. The answer 9999 is
  // thus a new position, and the refusal cannot be mistaken for a duplicate.
  for (std::int32_t i = 1; i <= TestMaxTabStops(); ++i) full.push_back(stop(i * 100, Left, 0));
  auto* form = make(AddTestTabTable(Manager, full));
  Answers = {9999};
  form->AddTabStopBtn->Click();
  EXPECT_EQ(form->Table.Count(), TestMaxTabStops());
  // The limit is tested before the prompt opens, so the answer is still in the queue.
  EXPECT_EQ(Answers.size(), 1u);  // nothing was asked
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"The Number of Tab Positions in a Tab Table cannot exceed 50."});
  form->Free();
}

TEST_F(TabsDialog, DefaultDistanceOnlyFromTheTabsCommand) {
  auto* hidden = make(-1, tdoNoDefaultTab);
  EXPECT_FALSE(hidden->DefTabStopUpDnEdt->Visible);
  hidden->Free();
  auto* form = make(-1, 0);
  EXPECT_TRUE(form->DefTabStopUpDnEdt->Visible);
  EXPECT_EQ(form->DefTabStopUpDnEdt->GetText(), "0.5\"");
  // Text without a unit is read in the current one: 0.25 inch times 1440 is 360 twips.
  form->DefTabStopUpDnEdt->SetText("0.25");
  EXPECT_EQ(clickOk(form), 1);
  EXPECT_EQ(form->Settings.DefaultTab, 360);
  // The same form is used again; a distance of 0 is refused and OK leaves the result at 0.
  form->DefTabStopUpDnEdt->SetText("0");
  EXPECT_EQ(clickOk(form), 0);
  form->Free();
}

TEST_F(TabsDialog, PositionPromptRange) {
  // One row is a typed text, the result of OK and the position in twips, which is compared only
  // when OK is accepted.
  struct Case {
    const char* typed;
    int result;
    std::int32_t twips;
  };
  // Points: the smallest position, 15 twips, shows as 0.8 pt (whole tenths).
  Options.General.Measurements = 2;
  // A point is 20 twips. 0.7 gives 14, below the least of 15, while 0.8 gives 16 and passes. 1584
  // gives 31680, the greatest position, so 1585 is refused, as is text that is no number.
  const Case cases[] = {{"0.7", 0, 0}, {"0.8", 1, 16}, {"36", 1, 720}, {"1584", 1, 31680}, {"1585", 0, 0}, {"x", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Host.Shown.clear();
    auto* form = CreateForm<TEditTabStopForm>(nullptr);
    form->GetHandle();
    form->Setup(FormatUnset);
    // FormatUnset stands for no stop yet, so the edit opens empty and not with 0.
    EXPECT_EQ(form->TabStopUpDnEdt->GetText(), "");
    form->TabStopUpDnEdt->SetText(c.typed);
    EXPECT_EQ(clickOk(form), c.result);
    std::int32_t twips = 0;
    if (c.result) {
      ASSERT_TRUE(form->Position(twips));
      EXPECT_EQ(twips, c.twips);
    } else {
      EXPECT_EQ(Host.Shown.size(), 1u);
    }
    form->Free();
  }
  // An existing stop starts with its position.
  auto* form = CreateForm<TEditTabStopForm>(nullptr);
  form->GetHandle();
  // 1440 twips divided by 20 is 72 points; alignment and leader do not show in the text.
  form->Setup(stop(1440, Right, 1));
  EXPECT_EQ(form->TabStopUpDnEdt->GetText(), "72 pt");
  form->Free();
}

}  // namespace
