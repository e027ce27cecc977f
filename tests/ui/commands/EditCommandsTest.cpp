// The frame of the edit commands: the rules every id of the range shares
// (no document, nobody registered, the commands allowed without a document),
// the undo commands and the deletion of a selection.
#include "ui/commands/ClipIndexCommands.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/NavigationCommands.h"

#include <set>

#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/ClipboardCommands.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/commands/SelectionCommands.h"
#include "ui/commands/TypingCommands.h"
#include "ui/commands/UndoCommands.h"

using namespace cmdtest;

namespace {

// Exercises the frame that edit commands share, using the command manager of the command-test
// base. The fixture plugs the undo commands, and two tests add throwaway handlers from id 5990
// upwards, so that the frame's answers can be told apart from those of a real command. The reason
// is read straight after the enabled answer it explains, and effects are checked on the document's
// text, its dump or the recorded sounds and messages. The table test at the end uses no fixture:
// it builds its own manager, plugs seven command families and walks the whole id range.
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
  // Target keeps its default here, which is the rule that a document must be open.
  TEditCommand needs;
  needs.Execute = [&](TCommandManager&, TDoc*, TCommandId) { ++ran; };
  // Copying needs also copies its Execute, so the three commands raise the same counter.
  TEditCommand own = needs;
  own.Target = TEditTargetRule::OwnTest;
  own.IsEnabled = [](TCommandManager& m, TDoc* d, TCommandId) {
    if (d) return true;
    // Under OwnTest the command gives its own reason, which must reach the caller in place of
    // ReasonNoDocument.
    m.SetDisabledReason(ReasonClippyBankEmpty);
    return false;
  };
  TEditCommand always = needs;
  always.Target = TEditTargetRule::Always;
  // This answers false on purpose. 5992 is still expected to be enabled, which shows that the
  // Always rule does not depend on it.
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
  // Without a document 5990 must not reach its handler while 5992 must, so the shared counter ends
  // at 1 and not 2.
  Run(5990);
  Run(5992);
  EXPECT_EQ(ran, 1);

  Open("text");
  EXPECT_TRUE(Enabled(5990));
  EXPECT_TRUE(Enabled(5991));
  // Both ends of the range are included. The handlers hold a reference to the local ran, so they
  // have to be gone before the test returns.
  UnplugEditCommand(Commands(), 5990, 5992);
  EXPECT_FALSE(IsEditCommandRegistered(5990));
}

TEST_F(TEditFrameTest, EveryEditCommandCountsInTheDocumentsEditingTime) {
  TEditCommand noop;
  noop.Execute = [](TCommandManager&, TDoc*, TCommandId) {};
  PlugEditCommand(Commands(), 5990, noop);
  Open("text");
  ASSERT_EQ(doc->EditingTime, 0);
  // The first edit counts as one second; undo counts too, though it keeps
  // an overtype over several ranges going.
  Run(5990);
  EXPECT_EQ(doc->EditingTime, 1000);
  std::uint16_t flags = 0;
  // The deletion goes straight to the document, not through a command, and gives undo something to
  // reverse: "text" becomes "ext" and then "text" again.
  Select(0, 0, 0, 1);
  doc->PerformOperation(okDeleteText, {doc->Selection, nullptr, nullptr, &flags});
  // Both fields go back to zero so that the undo counts as a first edit again and gives exactly
  // 1000, whatever time has passed since the command above.
  doc->EditingTime = 0;
  doc->LastEditTick = 0;
  Run(CmdUndo);
  EXPECT_EQ(Text(0), "text");
  EXPECT_EQ(doc->EditingTime, 1000);
  UnplugEditCommand(Commands(), 5990, 5990);
}

TEST_F(TEditFrameTest, AnIdNobodyRegisteredIsNotAvailableYet) {
  Open("text");
  // Guards the premise: if some family ever takes 5998, the test stops here and another free id is
  // needed.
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
  // Two separate steps are built: removing offsets 0 to 4 leaves "two", and removing the first
  // letter of that leaves "wo". The expectations below walk between these three texts.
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
  // Undo All reverses two steps but plays one sound, so the four commands that ran give four
  // entries. The disabled queries add none.
  EXPECT_EQ(host.Sounds, (std::vector<int>{SoundUndo, SoundRedo, SoundRedo, SoundUndo}));
}

TEST_F(TEditFrameTest, DeletingASelectionThatTakesANotesLastMarkIsRefused) {
  Open("main{\\chftn{\\footnote \\chftn note}} text\\par");
  const std::int32_t notePar = doc->GetStoryFirstPar(StoryFootnotes);
  ASSERT_GT(notePar, 0);
  const std::string before = Dump();
  // The range covers the whole note paragraph, with the \chftn mark inside it. The refusal has to
  // leave the dump unchanged and show one message.
  Select(notePar, 0, notePar, doc->GetPar(notePar)->GetLength());
  DeleteSelectionCommand(Commands(), *doc);
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], NoteEndMessage);
}

// Every registered edit command has a name (menu items that the menus name
// are the exceptions), those of the categories an extended hint, and a hot
// key shows in its name.
TEST(EditCommandTable, NamesHintsAndHotKeys) {
  TCommandManager commands;
  THotKeyManager keys{commands};
  TCommandTexts texts{commands, keys};
  PlugUndoCommands(commands);
  PlugTypingCommands(commands);
  PlugInsertionCommands(commands);
  PlugSelectionCommands(commands);
  PlugClipboardCommands(commands);
  // The other families of the range register into the same frame.
  PlugNavigationCommands(commands);
  PlugClipIndexCommands(commands);
  // These ids are excused from the name check below, but they must still be plugged.
  const std::set<TCommandId> menuItems = {3004, 3005, 3006, 3013, 3023, 3024, 3370, 3486, 3605, 3649,
                                          5260, 5800, 5801, 5802, 5803};
  std::set<TCommandId> categorised;
  for (const auto& c : CommandCategories) categorised.insert(c.Ids.begin(), c.Ids.end());
  for (TCommandId id = EditCommandsFirst; id <= EditCommandsLast; ++id) {
    // Gaps in the range are allowed. An id that is registered, however, must also be known to the
    // manager.
    if (!IsEditCommandRegistered(id)) continue;
    ASSERT_TRUE(commands.IsPlugged(id)) << id;
    if (menuItems.count(id) || (id >= CmdDateFormatFirst && id <= CmdDateFormatLast)) continue;
    EXPECT_NE(texts.GetCommandName(id, false, false, true), "") << id;
    if (categorised.count(id)) { EXPECT_NE(texts.ExtHint(id), "") << id; }
  }
  EXPECT_EQ(texts.ExtHint(3010), "Inserts an ellipsis (\u2026).");
  // With true as the second argument the name carries its key in brackets, here the default one.
  EXPECT_EQ(texts.GetCommandName(CmdDelete, true, false, false), "Delete (Del)");
}
