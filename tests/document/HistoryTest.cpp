/*
 * Exercises a document's undo history on two levels: operations opened and committed by hand, and
 * operations run through PerformOperation with small test workers. Nearly all the tests use one
 * kind of step, which swaps the default tab width with a stored value, so the width shows which
 * steps are in force; a new document starts at 720. The history index names the last operation
 * done, -1 meaning none, and the saved, safe-copy and autosave markers are compared with it.
 * Workers, document services and progress callbacks are global, so a test that installs them must
 * see them removed again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"

namespace {

// A step that exchanges one value of the document's tab width.
class TSetTabStep : public TSubOperation {
 public:
  // Value holds the width to put in; after the first swap it holds the width that was replaced.
  // With 720 in the document and 100 here, one swap gives 100 and keeps 720, and the next swap
  // reverses that, so the same exchange serves both directions.
  TSetTabStep(TDoc* d, std::int32_t v) : TSubOperation(d), Value(v) {}
  std::int32_t Value;
  void Undo() override { std::swap(Doc->DefaultTabWidth, Value); }
};

// Applies the change before handing the step over, so the width changes even while recording is
// suspended. The step is not used after AddSubOperation.
void setTab(TDoc& doc, std::int32_t v) {
  auto* s = new TSetTabStep(&doc, v);
  s->Redo();
  doc.AddSubOperation(s);
}

// Commits one operation built outside the dispatcher, as compound commands do.
void commitTab(TDoc& doc, std::int32_t v, std::uint8_t undoName = unFormatTabs) {
  // The commit comes after EndOperation has closed the collecting of steps and after the refresh,
  // and the whole sequence runs inside one balanced busy bracket.
  TDoc::BeginBusy(&doc);
  auto* op = new TOperation(&doc, undoName);
  doc.BeginOperation(op);
  setTab(doc, v);
  doc.EndOperation();
  doc.RefreshAfterOperation();
  doc.CommitOperation(op);
  TDoc::EndBusy();
}

// Installs test workers for a few kinds and takes them out again.
class Dispatcher : public ::testing::Test {
 protected:
  // Runs after a failed assertion too. Both tables outlive a test, and some tests depend on a kind
  // having no worker, so every slot is emptied and the services go back to their defaults.
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
  }
};

}  // namespace

// Two commits occupy indices 0 and 1. The first undo moves to index 0 and restores 100, the second
// moves to -1 and restores 720.
TEST(History, CommitUndoRedoAndTheModifiedFlag) {
  TDoc doc(false);
  commitTab(doc, 100);
  commitTab(doc, 200);
  EXPECT_EQ(doc.History->Count, 2);
  EXPECT_EQ(doc.HistoryIndex, 1);
  EXPECT_TRUE(doc.Modified);
  EXPECT_TRUE(doc.Flag(mfChangedSinceSafeCopy));
  doc.UndoStep(true);
  EXPECT_EQ(doc.DefaultTabWidth, 100);
  doc.UndoStep(true);
  EXPECT_EQ(doc.DefaultTabWidth, 720);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.Modified);  // back at the saved index of a new document (-1)
  doc.RedoStep();
  doc.RedoStep();
  EXPECT_EQ(doc.DefaultTabWidth, 200);
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_TRUE(doc.Modified);
}

// The serial is read before the operation is built, so the final comparison shows that an
// operation without steps does not advance the reported serial.
TEST(History, EmptyOperationLeavesNoTrace) {
  TDoc doc(false);
  const std::int32_t serial = doc.GetLastOperationSerial();
  auto* op = new TOperation(&doc, unFormatTabs);
  doc.BeginOperation(op);
  doc.EndOperation();
  doc.CommitOperation(op);
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_FALSE(doc.Modified);
  EXPECT_EQ(doc.GetLastOperationSerial(), serial);
}

// BeginOperation with null opens a nested level that records nothing. The width goes 720 to 50
// unrecorded, then 50 to 60 as a recorded step, so undo can only return to 50 and not to 720.
TEST(History, SuspendedRecordingFreesStepsAndUsesTheSecondPostActions) {
  TDoc doc(false);
  auto* op = new TOperation(&doc, unFormatTabs);
  doc.BeginOperation(op);
  doc.BeginOperation(nullptr);
  EXPECT_EQ(&doc.GetPostActions(), &doc.PostActions[1]);
  setTab(doc, 50);  // done, not recorded
  doc.EndOperation();
  EXPECT_EQ(&doc.GetPostActions(), &doc.PostActions[0]);
  setTab(doc, 60);
  doc.EndOperation();
  doc.CommitOperation(op);
  EXPECT_EQ(op->Steps->Count, 1);
  doc.UndoStep(true);
  EXPECT_EQ(doc.DefaultTabWidth, 50);
}

// The three commits take indices 0 to 2, and two undos leave index 0 current. The new commit drops
// the old 1 and 2 and takes index 1 itself. The safe-copy marker of 1 must still be cleared,
// because that index now names a different operation; the autosave marker of 0 survives.
TEST(History, CommitAfterUndoDropsRedoAndMarkersPastTheIndex) {
  TDoc doc(false);
  commitTab(doc, 1);
  commitTab(doc, 2);
  commitTab(doc, 3);
  doc.SavedIndex = 2;
  doc.SafeCopyIndex = 1;
  doc.AutosaveIndex = 0;
  doc.UndoStep(true);
  doc.UndoStep(true);
  EXPECT_EQ(doc.HistoryIndex, 0);
  commitTab(doc, 4);
  EXPECT_EQ(doc.History->Count, 2);
  EXPECT_EQ(doc.SavedIndex, NoIndex);
  EXPECT_EQ(doc.SafeCopyIndex, NoIndex);
  EXPECT_EQ(doc.AutosaveIndex, 0);
  EXPECT_TRUE(doc.Modified);
}

TEST(History, SavedAndSafeCopyMarkersFollowUndoAndRedo) {
  TDoc doc(false);
  commitTab(doc, 1);
  commitTab(doc, 2);
  // Saving with "Undo after save" on, and writing the safe copy.
  doc.SavedIndex = doc.HistoryIndex;
  // The flags are lowered by hand because assigning the index alone is not a save. From here they
  // must follow the index: undo moves from 1 to 0, away from both markers, and redo returns to
  // them.
  doc.SetModified(false);
  doc.SafeCopyIndex = doc.HistoryIndex;
  doc.SetFlag(mfChangedSinceSafeCopy, false);
  doc.UndoStep(true);
  EXPECT_TRUE(doc.Modified);
  EXPECT_TRUE(doc.Flag(mfChangedSinceSafeCopy));
  doc.RedoStep();
  EXPECT_FALSE(doc.Modified);
  EXPECT_FALSE(doc.Flag(mfChangedSinceSafeCopy));
  // Saving with the option off clears the undo history first: nothing to undo.
  doc.ClearUndoHistory();
  // With the history cleared, the marker equals the index before the next commit. That commit
  // moves away from it and sets Modified; undoing it returns to the marker and clears Modified.
  doc.SavedIndex = doc.HistoryIndex;
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_EQ(doc.SafeCopyIndex, NoIndex);
  commitTab(doc, 3);
  EXPECT_TRUE(doc.Modified);
  doc.UndoStep(true);
  EXPECT_FALSE(doc.Modified);
}

// Clearing removes the done operations 0 and 1, so the remaining ones shift down by two. The saved
// marker goes from 3 to 1 and the autosave marker from 2 to 0, while the safe-copy marker pointed
// at a removed operation and becomes NoIndex. Redoing both remaining operations reaches index 1,
// the saved state, hence Modified is false there.
TEST(History, ClearUndoHistoryRebasesMarkersOfUndoneOperations) {
  TDoc doc(false);
  for (int i = 1; i <= 4; ++i) commitTab(doc, i);
  doc.UndoStep(true);
  doc.UndoStep(true);  // index 1; operations 2 and 3 undone
  doc.SavedIndex = 3;
  doc.SafeCopyIndex = 1;
  doc.AutosaveIndex = 2;
  doc.ClearUndoHistory();
  EXPECT_EQ(doc.HistoryIndex, -1);
  EXPECT_EQ(doc.History->Count, 2);
  EXPECT_EQ(doc.SavedIndex, 1);
  EXPECT_EQ(doc.SafeCopyIndex, NoIndex);
  EXPECT_EQ(doc.AutosaveIndex, 0);
  doc.RedoAll();
  EXPECT_EQ(doc.DefaultTabWidth, 4);
  EXPECT_EQ(doc.HistoryIndex, 1);
  EXPECT_FALSE(doc.Modified);
  // The earliest remaining step replaced a width of 2, so that is as far back as undo can go now.
  doc.UndoAll();
  EXPECT_EQ(doc.DefaultTabWidth, 2);
  doc.ClearRedoHistory();
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(doc.SavedIndex, NoIndex);
}

// Chained on operation 1 ties it to operation 0. One undo therefore moves from index 1 to -1 and
// one redo moves back to 1, although the service says that undo is not grouped.
TEST(History, ChainedOperationsUndoTogetherEvenWithoutGroupUndo) {
  TDoc doc(false);
  DocServices().GroupUndo = [] { return false; };
  commitTab(doc, 1);
  commitTab(doc, 2);
  doc.GetOperation(1)->Chained = 1;
  doc.UndoStep(true);
  EXPECT_EQ(doc.HistoryIndex, -1);
  doc.RedoStep();
  EXPECT_EQ(doc.HistoryIndex, 1);
  // This test does not use the fixture, so it restores the services itself.
  DocServices() = TDocServices{};
}

// Undo and redo report progress from 50 steps on: the run with 49 adds no text, the run with 50
// adds one for undo and one for redo. The vector is static so that the lambda can reach it without
// a capture.
TEST(History, LongOperationsShowProgress) {
  static std::vector<std::string> texts;
  texts.clear();
  HistoryProgress().BeginProgress = [](const std::string& t, std::int32_t) { texts.push_back(t); };
  for (int steps : {49, 50}) {
    TDoc doc(false);
    auto* op = new TOperation(&doc, unFormatTabs);
    doc.BeginOperation(op);
    for (int i = 0; i < steps; ++i) setTab(doc, i);
    doc.EndOperation();
    doc.CommitOperation(op);
    doc.UndoStep(true);
    doc.RedoStep();
  }
  // Reset before the assertion, which would leave the function on failure with the callback still
  // installed.
  HistoryProgress() = THistoryProgress{};
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Undoing format tabs ...");
  EXPECT_EQ(texts[1], "Redoing format tabs ...");
}

// The operations are plain locals and are never begun or committed. They are constructed in the
// order written, so nav must get a higher serial than lock.
TEST(History, NavigationOnlyOperations) {
  TDoc doc(false);
  TOperation lock(&doc, unLockSelection), nav(&doc, unFastNavigation), other(&doc, unPaste);
  EXPECT_TRUE(lock.IsNavigationOnly());
  EXPECT_TRUE(nav.IsNavigationOnly());
  EXPECT_FALSE(other.IsNavigationOnly());
  EXPECT_GT(nav.Serial, lock.Serial);
}

// Undo in one document carries the partner in the other along, and redo works from either side.
// The swapping step makes a repeated call visible: a second undo of the source would bring its
// width back from 720 to 10.
TEST(History, PartnersUndoEachOtherOnce) {
  TDoc source(false), target(false);
  commitTab(source, 10, unDragDrop);
  commitTab(target, 20, unDragDrop);
  TOperation* a = source.GetOperation(0);
  TOperation* b = target.GetOperation(0);
  a->Partner = b;
  b->Partner = a;
  source.UndoStep(true);
  EXPECT_EQ(source.DefaultTabWidth, 720);
  EXPECT_EQ(target.DefaultTabWidth, 720);
  target.RedoStep();
  EXPECT_EQ(source.DefaultTabWidth, 10);
  EXPECT_EQ(target.DefaultTabWidth, 20);
}

// Names are looked up by position, so these samples from both ends and the middle reveal an entry
// inserted or removed before them.
TEST(History, OperationNamesTable) {
  EXPECT_STREQ(OperationNames[0], "operation");
  EXPECT_STREQ(OperationNames[15], "text input");
  EXPECT_STREQ(OperationNames[21], "Drag & Drop");
  EXPECT_STREQ(OperationNames[51], "Header and Footer");
  EXPECT_STREQ(OperationNames[67], "fast navigation");
}

// The throw must leave nothing half open. The busy level is shared by all documents, so a missing
// decrement would reach the following tests.
TEST_F(Dispatcher, KindWithoutWorkerFailsAndCommitsNothing) {
  TDoc doc(false);
  EXPECT_THROW(doc.PerformOperation(okSortPars, {}), EOperationUnavailable);
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(doc.BuildStack->Count, 0);
  EXPECT_EQ(TDoc::BusyLevel(), 0);
}

// Kinds beyond the table run no worker and commit nothing, without failing.
TEST_F(Dispatcher, KindsAbove85RunNothingAndCommitNothing) {
  // The first kind past the table, one in between, and the largest value the type can hold.
  for (std::uint8_t kind : {std::uint8_t{86}, std::uint8_t{100}, std::uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TDoc doc(false);
    commitTab(doc, 50);
    // Raised by hand so that the later check proves the call itself lowers it. The single history
    // entry is the one from commitTab.
    doc.SetFlag(mfCommitted, true);
    EXPECT_NO_THROW(doc.PerformOperation(kind, {}));
    EXPECT_FALSE(doc.Flag(mfCommitted));
    EXPECT_EQ(doc.History->Count, 1);
    EXPECT_EQ(doc.BuildStack->Count, 0);
    EXPECT_EQ(TDoc::BusyLevel(), 0);
    EXPECT_FALSE(doc.Flag(mfInDispatcher));
  }
}

// Split cells are followed by distributed rows whether or not the split
// changed anything; the rows are chained to a committed split only.
TEST_F(Dispatcher, SplitCellsDistributesTheRowsEvenWhenNothingWasSplit) {
  // Adds one to the current width, so the rows operation always has a step to commit. With a split
  // the width runs 50, 300, 301 and one undo takes back both operations; without one it runs 50,
  // 51 and only the rows are undone.
  SetOperationWorker(okDistributeRows, [](TDoc& d, TOperationArgs&) { setTab(d, d.DefaultTabWidth + 1); });
  for (bool splits : {true, false}) {
    SCOPED_TRACE(splits ? "split" : "nothing split");
    if (splits)
      SetOperationWorker(okSplitCells, [](TDoc& d, TOperationArgs&) { setTab(d, 300); });
    else
      SetOperationWorker(okSplitCells, [](TDoc&, TOperationArgs&) {});
    TDoc doc(false);
    commitTab(doc, 50);
    doc.PerformOperation(okSplitCells, {});
    ASSERT_EQ(doc.History->Count, splits ? 3 : 2);
    const TOperation* rows = doc.GetOperation(doc.History->Count - 1);
    EXPECT_EQ(rows->UndoName, unFormatTable);
    EXPECT_EQ(rows->Chained, splits ? 1 : 0);
    doc.UndoStep(true);
    EXPECT_EQ(doc.DefaultTabWidth, 50);  // the earlier operation stays done
  }
}

// A follow-up that commits nothing does not pass its undo name on to the
// next operation.
TEST_F(Dispatcher, AFollowUpThatCommitsNothingLeavesNoUndoName) {
  // The split commits as operation 0 and the empty follow-up adds nothing, so the tabs operation
  // lands at index 1 and must carry its own name.
  SetOperationWorker(okSplitCells, [](TDoc& d, TOperationArgs&) { setTab(d, 300); });
  SetOperationWorker(okDistributeRows, [](TDoc&, TOperationArgs&) {});
  SetOperationWorker(okTabs, [](TDoc& d, TOperationArgs&) { setTab(d, 400); });
  TDoc doc(false);
  doc.PerformOperation(okSplitCells, {});
  EXPECT_EQ(doc.UndoNameOverride, NoUndoNameOverride);
  doc.PerformOperation(okTabs, {});
  ASSERT_EQ(doc.History->Count, 2);
  EXPECT_EQ(doc.GetOperation(1)->UndoName, unFormatTabs);
}

TEST_F(Dispatcher, CommitsWithTheKindsUndoNameAndOverride) {
  TDoc doc(false);
  SetOperationWorker(okTabs, [](TDoc& d, TOperationArgs& a) { setTab(d, a.Int(0)); });
  // The second run swaps 9 for 9 and is still committed: a recorded step counts, not a changed
  // value.
  SetOperationWorker(okResetFormat, [](TDoc& d, TOperationArgs&) { setTab(d, 9); });
  std::int32_t v = 360;
  doc.PerformOperation(okTabs, {&v});
  EXPECT_EQ(doc.DefaultTabWidth, 360);
  ASSERT_EQ(doc.History->Count, 1);
  EXPECT_EQ(doc.GetOperation(0)->UndoName, unFormatTabs);
  EXPECT_TRUE(doc.Flag(mfCommitted));
  EXPECT_FALSE(doc.Flag(mfOperationRunning));
  std::uint8_t charFormat = 1;
  // The third argument selects the name: 1 gives the font name, 0 the paragraph name.
  doc.PerformOperation(okResetFormat, {nullptr, nullptr, &charFormat});
  EXPECT_EQ(doc.GetOperation(1)->UndoName, unFontFormat);
  charFormat = 0;
  doc.PerformOperation(okResetFormat, {nullptr, nullptr, &charFormat});
  EXPECT_EQ(doc.GetOperation(2)->UndoName, unFormatParagraph);
  // The override beats the kind's own name for one commit and is then reset to 255, the value for
  // none.
  doc.UndoNameOverride = unHyphenation;
  v = 1;
  doc.PerformOperation(okTabs, {&v});
  EXPECT_EQ(doc.GetOperation(3)->UndoName, unHyphenation);
  EXPECT_EQ(doc.UndoNameOverride, 255);
}

TEST_F(Dispatcher, WorkerThatRecordsNothingLeavesHistoryAndModifiedFlag) {
  TDoc doc(false);
  SetOperationWorker(okTabs, [](TDoc&, TOperationArgs&) {});
  doc.PerformOperation(okTabs, {});
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_FALSE(doc.Modified);
  EXPECT_FALSE(doc.Flag(mfCommitted));
}

// The worker's change to the width stays, but there is no operation to undo it with.
TEST_F(Dispatcher, HiddenDocumentsKeepNoHistory) {
  TDoc doc(true);
  SetOperationWorker(okTabs, [](TDoc& d, TOperationArgs&) { setTab(d, 5); });
  doc.PerformOperation(okTabs, {});
  EXPECT_EQ(doc.DefaultTabWidth, 5);
  EXPECT_EQ(doc.History->Count, 0);
}

TEST_F(Dispatcher, FailingWorkerLeavesTheDocumentAsItWas) {
  TDoc doc(false);
  // The width goes 720, 1, 2 before the throw, so the steps hold 720 and 1. Rollback has to run
  // backwards, 2 to 1 to 720; swapping in forward order would end at 1.
  SetOperationWorker(okTabs, [](TDoc& d, TOperationArgs&) {
    setTab(d, 1);
    d.PushFlag(mfKeepCaret);  // left raised by the failure
    setTab(d, 2);
    throw EQuilloraError("disk full");
  });
  doc.Caret.Offset = 0;
  try {
    doc.PerformOperation(okTabs, {});
    FAIL() << "no exception";
  } catch (const EQuilloraError& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_EQ(doc.DefaultTabWidth, 720);
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(doc.BuildStack->Count, 0);
  EXPECT_EQ(doc.CurrentOperation, nullptr);
  EXPECT_EQ(doc.FlagStack->Count, 0);
  EXPECT_FALSE(doc.Flag(mfKeepCaret));
  EXPECT_FALSE(doc.Flag(mfOperationRunning));
  EXPECT_FALSE(doc.Flag(mfInDispatcher));
  EXPECT_EQ(TDoc::BusyLevel(), 0);
  EXPECT_FALSE(doc.Modified);
  // The next operation collects its steps normally.
  SetOperationWorker(okTabs, [](TDoc& d, TOperationArgs&) { setTab(d, 3); });
  doc.PerformOperation(okTabs, {});
  ASSERT_EQ(doc.History->Count, 1);
  EXPECT_EQ(doc.GetOperation(0)->Steps->Count, 1);
}

// The inner run takes the width from 6 to 7 and fails. Its own rollback gives 6 again, and the
// exception passing through the outer worker must then restore 720.
TEST_F(Dispatcher, FailingNestedRunRollsBackBothLevels) {
  TDoc doc(false);
  SetOperationWorker(okParFormat, [](TDoc& d, TOperationArgs&) {
    setTab(d, 7);
    throw EQuilloraError("inner");
  });
  SetOperationWorker(okTabs, [](TDoc& d, TOperationArgs&) {
    setTab(d, 6);
    d.PerformOperation(okParFormat, {});
  });
  EXPECT_THROW(doc.PerformOperation(okTabs, {}), EQuilloraError);
  EXPECT_EQ(doc.DefaultTabWidth, 720);
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(doc.BuildStack->Count, 0);
}

TEST_F(Dispatcher, InsertSymbolChainsTheFormatFollowUp) {
  TDoc doc(false);
  SetOperationWorker(okInsertSymbol, [](TDoc& d, TOperationArgs&) { setTab(d, 11); });
  // Records a step whether or not a format arrives, so the follow-up commits in either case and
  // one undo has to take back both operations.
  SetOperationWorker(okCharFormat, [](TDoc& d, TOperationArgs& a) {
    const auto* f = static_cast<const TCharFormat*>(a.Arg(2));
    setTab(d, f ? 12 : 0);
  });
  std::int32_t ch = 'x';
  std::string font = "Symbol";
  std::uint8_t flag = 0;
  doc.PerformOperation(okInsertSymbol, {&ch, &font, &flag});
  ASSERT_EQ(doc.History->Count, 2);
  EXPECT_EQ(doc.GetOperation(1)->UndoName, unInsertSymbol);
  EXPECT_TRUE(doc.GetOperation(1)->Chained);
  doc.UndoStep(true);
  EXPECT_EQ(doc.DefaultTabWidth, 720);
  EXPECT_EQ(doc.HistoryIndex, -1);
}

TEST_F(Dispatcher, KeepViewKindsRestoreTheScrollFlag) {
  TDoc doc(false);
  SetOperationWorker(okUpdateStyle, [](TDoc& d, TOperationArgs&) { setTab(d, 1); });
  SetOperationWorker(okTabs, [](TDoc& d, TOperationArgs&) { setTab(d, 2); });
  std::int32_t style = -1;
  doc.PerformOperation(okUpdateStyle, {&style});
  doc.PerformOperation(okTabs, {});
  // The flag is raised for the refresh only and is back down at the commit.
  EXPECT_EQ(doc.GetOperation(0)->ScrollToCaret, 1);
  // With the flag raised by the caller, the commit stores 0 for ScrollToCaret. The operation at
  // index 2 is this one; indices 0 and 1 were committed with the flag down.
  doc.PushFlag(mfNoScrollToCaret);
  doc.PerformOperation(okTabs, {});
  doc.PopFlag();
  EXPECT_EQ(doc.GetOperation(2)->ScrollToCaret, 0);
  EXPECT_FALSE(doc.Flag(mfNoScrollToCaret));
}

// The worker reports failure through Success instead of throwing, which leads to a message rather
// than an exception.
TEST_F(Dispatcher, ShrinkFailureIsReported) {
  static std::string shown;
  shown.clear();
  DocServices().ShowInformation = [](const std::string& t) { shown = t; };
  TDoc doc(false);
  SetOperationWorker(okShrinkPageCount, [](TDoc&, TOperationArgs& a) { a.Success = false; });
  doc.PerformOperation(okShrinkPageCount, {});
  EXPECT_EQ(shown, "Cannot shrink page count.");
}

// The split is committed before the follow-up starts, so the exception from the follow-up does not
// roll it back: one operation and the width of 30 remain.
TEST_F(Dispatcher, FailingFollowUpKeepsTheFirstOperation) {
  TDoc doc(false);
  SetOperationWorker(okSplitCells, [](TDoc& d, TOperationArgs&) { setTab(d, 30); });
  // The follow-up (distribute rows) has no worker.
  EXPECT_THROW(doc.PerformOperation(okSplitCells, {}), EOperationUnavailable);
  ASSERT_EQ(doc.History->Count, 1);
  EXPECT_EQ(doc.DefaultTabWidth, 30);
  EXPECT_EQ(TDoc::BusyLevel(), 0);
  EXPECT_FALSE(doc.Flag(mfOperationRunning));
}
