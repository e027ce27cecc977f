// The frame of the edit commands: the rules every id of the range shares
// (no document, nobody registered, the commands allowed without a document),
// the undo commands and the deletion of a selection.
#include "ui/commands/EditCommands.h"

#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/UndoCommands.h"

using namespace cmdtest;

namespace {

class TEditFrameTest : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    PlugUndoCommands(Commands());
  }
};

}  // namespace

TEST_F(TEditFrameTest, TheTargetRuleDecidesWithoutADocument) {
  int ran = 0;
  TEditCommand needs;
  needs.Execute = [&](TCommandManager&, TDoc*, TCommandId) { ++ran; };
  TEditCommand own = needs;
  own.Target = TEditTargetRule::OwnTest;
  own.IsEnabled = [](TCommandManager& m, TDoc* d, TCommandId) {
    if (d) return true;
    m.SetDisabledReason(ReasonClippyBankEmpty);
    return false;
  };
  TEditCommand always = needs;
  always.Target = TEditTargetRule::Always;
  always.IsEnabled = [](TCommandManager&, TDoc*, TCommandId) { return false; };
  PlugEditCommand(Commands(), 5990, needs);
  PlugEditCommand(Commands(), 5991, own);
  PlugEditCommand(Commands(), 5992, always);

  EXPECT_FALSE(Enabled(5990));
  EXPECT_EQ(Reason(), ReasonNoDocument);
  EXPECT_EQ(Commands().GetDisabledReasonText(), "there is no active document");
  EXPECT_FALSE(Enabled(5991));
  EXPECT_EQ(Reason(), ReasonClippyBankEmpty);
  EXPECT_TRUE(Enabled(5992));
  Run(5990);
  Run(5992);
  EXPECT_EQ(ran, 1);

  Open("text");
  EXPECT_TRUE(Enabled(5990));
  EXPECT_TRUE(Enabled(5991));
  Commands().Unplug(5990, 5992);
}

TEST_F(TEditFrameTest, AnIdNobodyRegisteredIsNotAvailableYet) {
  Open("text");
  ASSERT_FALSE(IsEditCommandRegistered(5998));
  EXPECT_FALSE(Enabled(5998));
  EXPECT_EQ(Reason(), NotAvailableReason);
}

TEST_F(TEditFrameTest, UndoAndRedoStepThroughTheHistoryWithTheirReasonsAndSounds) {
  Open("one two");
  EXPECT_FALSE(Enabled(CmdUndo));
  EXPECT_EQ(Reason(), ReasonNothingToUndo);
  EXPECT_FALSE(Enabled(CmdUndoAll));
  EXPECT_EQ(Reason(), ReasonNothingToUndo);
  EXPECT_FALSE(Enabled(CmdRedo));
  EXPECT_EQ(Reason(), ReasonNothingToRedo);

  std::uint16_t flags = 0;
  Select(0, 0, 0, 4);
  doc->PerformOperation(okDeleteText, {doc->Selection, nullptr, nullptr, &flags});
  Select(0, 0, 0, 1);
  doc->PerformOperation(okDeleteText, {doc->Selection, nullptr, nullptr, &flags});
  EXPECT_EQ(Text(0), "wo");
  Run(CmdUndoAll);
  EXPECT_EQ(Text(0), "one two");
  EXPECT_FALSE(Enabled(CmdUndo));
  Run(CmdRedo);
  EXPECT_EQ(Text(0), "two");
  Run(CmdRedoAll);
  EXPECT_EQ(Text(0), "wo");
  Run(CmdUndo);
  EXPECT_EQ(Text(0), "two");
  EXPECT_EQ(host.Sounds, (std::vector<int>{SoundUndo, SoundRedo, SoundRedo, SoundUndo}));
}

TEST_F(TEditFrameTest, DeletingASelectionThatTakesANotesLastMarkIsRefused) {
  Open("main{\\chftn{\\footnote \\chftn note}} text\\par");
  const std::int32_t notePar = doc->GetStoryFirstPar(StoryFootnotes);
  ASSERT_GT(notePar, 0);
  const std::string before = Dump();
  Select(notePar, 0, notePar, doc->GetPar(notePar)->GetLength());
  DeleteSelectionCommand(Commands(), *doc);
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], NoteEndMessage);
}
