// A character format chosen with nothing selected (bold at a word's end)
// waits for the text typed next in the window.
#include "tests/ui/docwindow/EditingFixture.h"

#include "document/history/Dispatcher.h"
#include "operations/Formatting.h"

TEST_F(EditingWindowTest, APendingFormatReachesTheCharactersTypedNext) {
  RegisterFormattingWorkers();
  OpenText({"one two"});
  Caret(0, 7);
  TCharFormat bold = UnsetCharFormat;
  bold.Bold = 1;
  std::uint8_t flags = 0;
  DocPtr->PerformOperation(okCharFormat, {DocPtr->Selection, nullptr, &bold, &flags});
  Run();
  Headless->PostText(Surface(), u"xy");
  Run();
  TCharFormat at;
  DocPtr->GetRawCharFormatAt(0, 6, at);
  EXPECT_EQ(at.Bold, 0);
  DocPtr->GetRawCharFormatAt(0, 7, at);
  EXPECT_EQ(at.Bold, 1);
  DocPtr->GetRawCharFormatAt(0, 8, at);
  EXPECT_EQ(at.Bold, 1);
  // The next tests register the workers they use.
  for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
}
