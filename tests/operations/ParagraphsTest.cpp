// Joining, splitting, sorting and moving paragraphs: each change undoes to
// the dump of before and redoes to the dump of after.
#include <gtest/gtest.h>

#include <functional>

#include "EditTestSupport.h"
#include "core/ui/MessageBox.h"
#include "document/history/StructSteps.h"
#include "document/layout/Layout.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "operations/EditingServices.h"
#include "operations/Paragraphs.h"
#include "operations/SmartSpacing.h"
#include "operations/TableCreation.h"
#include "operations/TableRows.h"
#include "platform/nls/Nls.h"
#include "tests/document/layout/PageDocFixture.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;

namespace {

// Runs the join, split, sort and move operations on small documents and compares paragraph texts,
// table marks and the selection with what is expected. Most tests go through RunExact, which dumps
// the document around the operation, its undo and its redo, and leaves the result in place for
// further checks. Message boxes go to a recording host, so a refused operation can be read back
// from it. Workers and host are process-wide and are put back in TearDown.
class Paragraphs : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterParagraphWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
    previousHost = SetMessageBoxHost(&host);
  }
  void TearDown() override {
    SetMessageBoxHost(previousHost);
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }

  // Runs an operation; undo must give the dump of before and redo the dump
  // of after. False when it recorded nothing.
  bool RunExact(TDoc& doc, const std::function<void()>& Run) {
    const std::string before = DumpDocument(doc, true);
    const std::int32_t index = doc.HistoryIndex;
    Run();
    // An unmoved history index means no step was recorded, and then the document must not have
    // changed either.
    if (doc.HistoryIndex == index) {
      EXPECT_EQ(DumpDocument(doc, true), before);
      return false;
    }
    const std::string after = DumpDocument(doc, true);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, true), before);
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, true), after);
    return true;
  }

  static std::vector<std::string> Texts(TDoc& doc) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out.push_back(Text(doc, i));
    return out;
  }
  // Puts the caret at the end of the selection, as the operations may look at either.
  static void Select(TDoc& doc, std::int32_t fromPar, std::int32_t fromOffset, std::int32_t toPar, std::int32_t toOffset) {
    doc.Selection->SetFragment(fromPar, fromOffset, toPar, toOffset);
    doc.Caret = TTextPos{toPar, toOffset, 0, 0};
  }
  // Operations take their arguments by address; these parameters live until PerformOperation
  // returns.
  static void Join(TDoc& doc, std::int32_t first, std::int32_t last) { doc.PerformOperation(okJoinPars, {&first, &last}); }
  static void Move(TDoc& doc, std::int32_t direction) { doc.PerformOperation(okMovePars, {&direction}); }
  // Order 0 sorts ascending, 1 descending.
  static void Sort(TDoc& doc, std::int32_t first, std::int32_t last, std::uint8_t order = 0) {
    doc.PerformOperation(okSortPars, {&first, &last, &order});
  }
  // Types Text into the empty cell paragraph Par.
  static void PutText(TDoc& doc, std::int32_t par, const std::string& text) {
    TMemory m;
    m.AppendString(text);
    doc.BeginOperation(nullptr);
    InsertPlainText(doc, m, TTextPos{par, 0, 0, 0}, 0);
    doc.EndOperation();
  }

  testsupport::TRecordingHost host;
  TMessageBoxHost* previousHost = nullptr;
};

}  // namespace

TEST_F(Paragraphs, JoiningKeepsBlankParagraphsBetweenTheGroups) {
  struct TCase {
    std::vector<std::string> In;
    std::vector<std::string> Out;
    bool Changes;
  };
  // A blank paragraph, even one holding only a space, ends a group. A, B, "", C, D gives AB, "",
  // CD; in A, "", B each group has one paragraph, so nothing is recorded.
  const std::vector<TCase> cases = {
      {{"A", "", "B"}, {"A", "", "B"}, false},
      {{"A", "B", "", "C", "D"}, {"AB", "", "CD"}, true},
      {{"A", "B", " ", "C"}, {"AB", " ", "C"}, true},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, c.In);
    Select(doc, 0, 0, static_cast<std::int32_t>(c.In.size()) - 1, 1);
    EXPECT_EQ(RunExact(doc, [&] { Join(doc, 0, static_cast<std::int32_t>(c.In.size()) - 1); }), c.Changes);
    EXPECT_EQ(Texts(doc), c.Out);
    if (c.Changes) {
      ASSERT_EQ(doc.Selection->GetCount(), 1);
      EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 0);
      // The selection spans the whole result: the five paragraphs of the second case become three,
      // so it ends in paragraph 2.
      EXPECT_EQ(doc.Selection->GetItem(0)->EndPos.Par, static_cast<std::int32_t>(c.Out.size()) - 1);
    }
  }
}

TEST_F(Paragraphs, JoiningWithSmartSpacingPutsASpaceBetweenTheWords) {
  InstallSmartSpacing();
  TDoc doc(false);
  Fill(doc, {"one", "two", "three\vfour"});
  Select(doc, 0, 0, 2, 3);
  EXPECT_TRUE(RunExact(doc, [&] { Join(doc, 0, 2); }));
  // TearDown does not reset this service, and left installed it would add spaces in the joining
  // tests that expect none.
  EditingServices().AdjustSpacesAt = nullptr;
  // The line break inside the last paragraph turns into a space as well.
  EXPECT_EQ(Texts(doc), (std::vector<std::string>{"one two three four"}));
}

TEST_F(Paragraphs, JoiningLinesKeepsEmptyLinesAndNeedsSomethingToJoin) {
  TDoc doc(false);
  Fill(doc, {"a\vb\vc\v\vd\ve", "x"});
  Select(doc, 0, 0, 0, doc.GetPar(0)->GetLength());
  ASSERT_TRUE(RunExact(doc, [&] { Join(doc, 0, 0); }));
  // Single breaks go, but the two around the empty line between c and d stay, shown as \x07. The
  // literal is split because d and e would otherwise be read as part of the hex escape.
  EXPECT_EQ(Text(doc, 0), "abc\x07\x07" "de");
  EXPECT_TRUE(host.Shown.empty());
  // Nothing left to join in one paragraph: the message.
  Select(doc, 1, 0, 1, 1);
  EXPECT_FALSE(RunExact(doc, [&] { Join(doc, 1, 1); }));
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0],
            "The \"join paragraphs\" operation can only be applied to a multiple selection of paragraphs.\r"
            "Make a selection of paragraphs and try again.");
}

TEST_F(Paragraphs, JoiningSelectedLinesMakesThemAParagraphOfTheirOwn) {
  TDoc doc(false);
  Fill(doc, {"one\vtwo\vthree\vfour"});
  // "two" and "three" selected: they become one paragraph between the others.
  Select(doc, 0, 5, 0, 9);
  // Offsets 5 and 9 lie inside "two" (4-6) and "three" (8-12), yet both lines are taken whole.
  ASSERT_TRUE(RunExact(doc, [&] { Join(doc, 0, 0); }));
  EXPECT_EQ(Texts(doc), (std::vector<std::string>{"one", "twothree", "four"}));
}

TEST_F(Paragraphs, SplittingMakesOneParagraphPerLine) {
  TPageDoc d(10, false);
  // Each line holds 20 characters, the last a space, so piece p is the 19 characters from 20 * p:
  // 0-18, 20-38 and 40-58.
  d.AddText(TPageDoc::Words(12));  // three lines of four words
  d.AddText("end");
  d.PaginateAll();
  ASSERT_EQ(d.doc.GetPar(0)->GetLineCount(), 3);
  RegisterParagraphWorkers();
  InstallSmartSpacing();
  std::int32_t first = 0, last = 0;
  const std::string before = DumpDocument(d.doc, true);
  d.doc.PerformOperation(okSplitPars, {&first, &last});
  ASSERT_EQ(d.doc.GetParCount(), 4);
  EditingServices().AdjustSpacesAt = nullptr;
  // Smart spacing takes the space at each new paragraph's end away.
  for (std::int32_t p = 0; p < 3; ++p) EXPECT_EQ(Text(d.doc, p), TPageDoc::Words(12).substr(20 * p, 19)) << p;
  // The selection covers the three pieces and leaves out "end".
  EXPECT_EQ(d.doc.Selection->GetItem(0)->EndPos.Par, 2);
  d.doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(d.doc, true), before);
}

TEST_F(Paragraphs, SplittingFollowsTheWindowWidthInTheWrappedDraftView) {
  // The same paragraph split in a narrow and in a wide window: one
  // paragraph per line each time, and fewer in the wider window.
  std::vector<std::int32_t> counts;
  for (const std::int32_t pixels : {150, 300}) {
    TPageDoc d(10, false);
    d.AddText(TPageDoc::Words(24));
    d.AddText("end");
    d.doc.ViewMode = vmDraftWrapped;
    // In this view the lines wrap at the client width, so the width is set and the old metrics are
    // dropped before the layout runs.
    GetDocLayout(d.doc).ClientWidth = pixels;
    InvalidateDraftMetrics(d.doc);
    d.PaginateAll();
    const std::int32_t lines = d.doc.GetPar(0)->GetLineCount();
    ASSERT_GT(lines, 1) << pixels;
    std::int32_t first = 0, last = 0;
    ASSERT_TRUE(RunExact(d.doc, [&] { d.doc.PerformOperation(okSplitPars, {&first, &last}); })) << pixels;
    // One paragraph for each line, plus "end".
    EXPECT_EQ(d.doc.GetParCount(), lines + 1) << pixels;
    std::string joined;
    for (std::int32_t p = 0; p < lines; ++p) joined += Text(d.doc, p);
    // Without smart spacing the split loses no character, so the pieces add up to the original
    // text.
    EXPECT_EQ(joined, TPageDoc::Words(24)) << pixels;
    counts.push_back(lines);
  }
  EXPECT_GT(counts[0], counts[1]);
}

TEST_F(Paragraphs, SortingSortsTheTextAroundATableAndEachCellByItself) {
  TDoc doc(false);
  Fill(doc, {"b", "a", "c", "", "z", "y"});
  // A 1 x 2 table between "c" and "z" (paragraphs 3-5).
  testsupport::InsertTableAt(doc, 3, 1, 2);
  ASSERT_TRUE(IsRowEndPar(doc, 5));
  // The table takes paragraphs 3 and 4 for its cells and 5 for the row end, which pushes the empty
  // paragraph to 6 and "z" and "y" to 7 and 8.
  PutText(doc, 3, "q");
  PutText(doc, 4, "p");
  ASSERT_TRUE(RunExact(doc, [&] { Sort(doc, 0, doc.GetParCount() - 1); }));
  // Paragraphs 0-2 and 6-8 are sorted apart, the empty one coming first in its run. The cells are
  // not sorted against each other, so q stays before p.
  EXPECT_EQ(Texts(doc), (std::vector<std::string>{"a", "b", "c", "q", "p", "", "", "y", "z"}));
  EXPECT_TRUE(IsCellEndPar(doc, 3));
  EXPECT_TRUE(IsCellEndPar(doc, 4));
}

TEST_F(Paragraphs, SortingACellKeepsTheCellMarkLast) {
  TDoc doc(false);
  Fill(doc, {"x", "y"});
  testsupport::InsertTableAt(doc, 1, 1, 1);  // paragraphs 1 (cell), 2 (row end)
  // Each \r starts a new paragraph, so the cell now spans paragraphs 1 to 3 and its mark sits on
  // 3.
  PutText(doc, 1, "m\rk\rb");
  ASSERT_TRUE(IsCellEndPar(doc, 3));
  ASSERT_TRUE(RunExact(doc, [&] { Sort(doc, 1, 3); }));
  EXPECT_EQ(Text(doc, 1), "b");
  EXPECT_EQ(Text(doc, 3), "m");
  // The text "b" came from the paragraph with the mark, but the mark stays at the cell's end while
  // the texts change places.
  EXPECT_TRUE(IsCellEndPar(doc, 3));
  EXPECT_FALSE(IsCellEndPar(doc, 1));
  ASSERT_TRUE(RunExact(doc, [&] { Sort(doc, 1, 3, 1); }));
  EXPECT_EQ(Texts(doc)[1], "m");
  EXPECT_TRUE(IsCellEndPar(doc, 3));
}

TEST_F(Paragraphs, SortingLongRunsKeepsLinearUndoData) {
  TDoc doc(false);
  std::vector<std::string> words;
  // 7919 shares no factor with 2000, so each number from 0 to 1999 appears once, in scattered
  // order.
  for (int i = 0; i < 2000; ++i) words.push_back(std::to_string((i * 7919) % 2000));
  Fill(doc, words);
  const std::string before = DumpDocument(doc, true);
  Sort(doc, 0, 1999);
  // Checks with a locale comparison of strings, not of numbers: "10" comes before "2".
  for (std::int32_t p = 1; p < 2000; ++p) EXPECT_LE(CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, Text(doc, p - 1), Text(doc, p)), CSTR_EQUAL);
  // Allows 16 for each paragraph plus a fixed 4096, 36096 in all; undo data growing with the
  // square of the count would go far beyond it.
  EXPECT_LT(doc.HistoryMemorySize(), 2000 * 16 + 4096);
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc, true), before);
}

TEST_F(Paragraphs, MovingUpStopsAtTheStoryStartAndDownPassesAWholeRow) {
  TDoc doc(false);
  Fill(doc, {"first", "second", "", "after"});
  doc.Caret = TTextPos{0, 2, 0, 0};
  // The first paragraph has nothing above it, so no step is recorded.
  EXPECT_FALSE(RunExact(doc, [&] { Move(doc, -1); }));
  // A 1 x 2 table at paragraph 2 (2-4), "after" at 5 behind its empty paragraph.
  testsupport::InsertTableAt(doc, 2, 1, 2);
  ASSERT_TRUE(IsRowEndPar(doc, 4));
  doc.Caret = TTextPos{1, 3, 0, 0};
  doc.Selection->Clear();
  UpdateCurrentFormat(doc);
  ASSERT_TRUE(RunExact(doc, [&] { Move(doc, 1); }));
  // The row at 2-4 moves up to 1-3 and "second" lands at 4, behind the row end instead of inside a
  // cell.
  EXPECT_EQ(Text(doc, 4), "second");
  EXPECT_FALSE(IsParInTable(doc, 4));
  EXPECT_TRUE(IsRowEndPar(doc, 3));
  EXPECT_EQ(doc.Caret.Par, 4);
  // And back up above the whole row.
  ASSERT_TRUE(RunExact(doc, [&] { Move(doc, -1); }));
  EXPECT_EQ(Text(doc, 1), "second");
  EXPECT_TRUE(IsRowEndPar(doc, 4));
}

TEST_F(Paragraphs, MovingASelectionKeepsItSelected) {
  TDoc doc(false);
  Fill(doc, {"a", "b", "c", "d"});
  Select(doc, 1, 0, 2, 1);
  ASSERT_TRUE(RunExact(doc, [&] { Move(doc, 1); }));
  // The block b, c trades places with the one paragraph below it, and the selection moves along
  // from 1-2 to 2-3.
  EXPECT_EQ(Texts(doc), (std::vector<std::string>{"a", "d", "b", "c"}));
  ASSERT_EQ(doc.Selection->GetCount(), 1);
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 2);
  EXPECT_EQ(doc.Selection->GetItem(0)->EndPos.Par, 3);
  // The story's last paragraph cannot go further down.
  EXPECT_FALSE(RunExact(doc, [&] { Move(doc, 1); }));
}
