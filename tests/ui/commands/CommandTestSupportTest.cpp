// The command-test fixture itself: a loaded document is the target, undo
// restores its dump, and a command whose runner is empty says why.
#include <functional>

#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/UndoCommands.h"

using namespace cmdtest;

TEST_F(TCommandTest, TheLoadedDocumentIsTheTargetAndUndoRestoresIt) {
  Open("one\\par two");
  EXPECT_EQ(Commands().GetTargetDoc(), doc.get());
  EXPECT_EQ(Text(0), "one");
  EXPECT_EQ(Text(1), "two");
  Select(0, 0, 0, 3);
  // Passed by address to the operation, so it has to live until the call returns.
  std::uint16_t flags = 0;
  doc->PerformOperation(okDeleteText, {doc->Selection, nullptr, nullptr, &flags});
  EXPECT_EQ(Text(0), "");
  doc->UndoStep(true);
  EXPECT_EQ(Text(0), "one");
  Close();
  EXPECT_EQ(Commands().GetTargetDoc(), nullptr);
}

TEST(CommandRunnerTable, AnEmptyRunnerOrAMissingWorkerDisablesWithTheNotAvailableReason) {
  TCommandManager m;
  std::function<bool()> runner;
  const std::uint8_t kind = OperationKindCount - 1;
  // The worker table is shared by all tests, so the entry is kept here and put back at the end.
  const TOperationWorker saved = GetOperationWorker(kind);
  SetOperationWorker(kind, nullptr);
  TCommandHandler h;
  // One handler serves both ids: 7000 asks for the runner, 7001 for the operation worker.
  h.IsEnabled = [&](TCommandManager& M, TCommandId Id) {
    return Id == 7000 ? RunnerReady(M, runner) : OperationReady(M, kind);
  };
  m.Plug(7000, 7001, h);
  for (TCommandId id : {7000, 7001}) {
    EXPECT_FALSE(m.IsEnabled(id));
    EXPECT_EQ(m.DisabledReason(0), NotAvailableReason);
  }
  // The handler captured the runner by reference, so filling it now enables 7000 without plugging
  // the command again.
  runner = [] { return true; };
  EXPECT_TRUE(m.IsEnabled(7000));
  SetOperationWorker(kind, saved);
}
