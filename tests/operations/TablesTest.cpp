// Table editing on small tables built through the operations themselves:
// every change undoes to the dump of before and redoes to the dump of after.
#include <gtest/gtest.h>

#include <functional>

#include "EditTestSupport.h"
#include "TableTestSupport.h"
#include "core/containers/List.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "operations/CellNavigation.h"
#include "operations/TableColumns.h"
#include "operations/TableConversion.h"
#include "operations/TableCreation.h"
#include "operations/TableMerging.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;

namespace {

// Connects the real table workers to PerformOperation for the length of one test and swaps in a
// message box host that records what would be shown, which is how refusals are checked. A typical
// test builds a small table, gives it fixed cell edges, writes special flags straight into the
// rows, clears the undo history and the table cache, and then runs one operation through RunExact
// before looking at texts, edges and merges. Workers and message box host are global, so TearDown
// takes both back.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
    RegisterTableRowsColumnsWorkers();
    RegisterCellNavigationWorkers();
    previousHost = SetMessageBoxHost(&host);
  }
  void TearDown() override {
    SetMessageBoxHost(previousHost);
    // Clears the whole range of kinds rather than the registered ones, so the loop needs no change
    // when another Register call is added to SetUp.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }

  // Runs an operation and checks that undo gives the dump of before and
  // redo the dump of after, and that the tables then lay out and need no
  // more normalising; false when it recorded nothing.
  bool RunExact(TDoc& doc, const std::function<void()>& Run) {
    const std::string before = DumpDocument(doc, true);
    // Run may record one history step at most. From an empty history the index goes -1 to 0, the
    // single undo takes it back to -1 and the redo to 0; with two steps recorded, that undo would
    // stop halfway and the comparison with the first dump would fail.
    const std::int32_t index = doc.HistoryIndex;
    Run();
    if (doc.HistoryIndex == index) {
      // A call that records nothing must also change nothing: an edit made outside the history
      // would show up in this dump.
      EXPECT_EQ(DumpDocument(doc, true), before);
      return false;
    }
    const std::string after = DumpDocument(doc, true);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, true), before);
    // The redo leaves the document in its changed state, so the checks after RunExact see the
    // result of Run, and a caller that wants the earlier state has to undo once more.
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, true), after);
    EXPECT_TRUE(tabletest::TablesSettled(doc));
    return true;
  }

  // The parameters go to the worker as addresses, in the order rows, columns, join, row templates;
  // null means that no templates are given. The new rows then carry a preferred width, so tests
  // that compare cell edges call FixCellWidths first.
  void Insert(TDoc& doc, std::int32_t rows, std::int32_t cols, std::uint8_t join = 0) {
    doc.PerformOperation(okInsertTable, {&rows, &cols, &join, nullptr});
  }

  // Takes any paragraph of the row, a cell or the row end: in a table of two columns starting at
  // 1, paragraphs 1, 2 and 3 name the same row. The result is dereferenced unchecked, so the
  // paragraph must lie in a table.
  static TTableRow& Row(TDoc& doc, std::int32_t par) { return *GetTableRow(doc, par); }

  testsupport::TRecordingHost host;
  TMessageBoxHost* previousHost = nullptr;
};

}  // namespace

// Shows the numbering the other tests count on: a table takes rows * (columns + 1) paragraphs, one
// for each empty cell and one for each row end. Here 2 * 4 = 8 paragraphs start at 1, so the row
// ends are 4 and 8 and "After" moves from 1 to 9.
TEST_F(Tables, InsertTableMakesCellsAndRowEnds) {
  TDoc doc(false);
  Fill(doc, {"Before", "After"});
  doc.Caret = TTextPos{1, 0, 0, 0};
  ASSERT_TRUE(RunExact(doc, [&] { Insert(doc, 2, 3); }));
  // 2 x 3 cells and two row ends before "After".
  ASSERT_EQ(doc.GetParCount(), 2 + 8);
  EXPECT_EQ(Text(doc, 9), "After");
  EXPECT_FALSE(IsParInTable(doc, 9));
  for (std::int32_t p = 1; p <= 8; ++p) EXPECT_TRUE(IsParInTable(doc, p)) << p;
  EXPECT_TRUE(IsRowEndPar(doc, 4));
  EXPECT_TRUE(IsRowEndPar(doc, 8));
  EXPECT_EQ(GetTableRowCellCount(Row(doc, 1)), 3);
  EXPECT_EQ(Row(doc, 1).Values[trPreferredWidth], 5000);
  EXPECT_EQ(doc.TableRows->Count, 2);
  EXPECT_EQ(doc.Caret.Par, 1);
}

TEST_F(Tables, InsertTablePlacesBelowOrJoinsATableAbove) {
  for (std::uint8_t join : {0, 1}) {
    TDoc doc(false);
    Fill(doc, {"Before", "After"});
    doc.Caret = TTextPos{1, 0, 0, 0};
    Insert(doc, 1, 2);  // paragraphs 1-3
    doc.Caret = TTextPos{4, 0, 0, 0};
    // Paragraph 4 has to be a plain one right below the table at 1-3. The flag is written
    // directly, before RunExact takes its first dump, so it is no part of the change that gets
    // undone.
    doc.GetPar(4)->EditParFormat().InTable = 0;
    ASSERT_TRUE(RunExact(doc, [&] { Insert(doc, 1, 2, join); }));
    TFragment table;
    GetTableRange(doc, 1, table);
    if (join) {
      // Two rows of two cells and a row end each make one table from 1 to 6.
      EXPECT_EQ(table.EndPos.Par, 6) << "the new row joins the table above";
    } else {
      // Without joining, the upper table still ends at 3, paragraph 4 stays plain and the new
      // table starts at 5.
      EXPECT_EQ(table.EndPos.Par, 3);
      EXPECT_FALSE(IsParInTable(doc, 4)) << "an empty paragraph separates the tables";
      EXPECT_TRUE(IsParInTable(doc, 5));
    }
  }
}

TEST_F(Tables, InsertTableKeepsAParagraphAfterIt) {
  TDoc doc(false);
  Fill(doc, {"Only"});
  doc.Caret = TTextPos{0, 4, 0, 0};  // the end of the story's last paragraph
  // The caret stands behind the last character, so the table goes after "Only" and would end the
  // story. A plain paragraph is added behind it: 1 for the text, 2 for the cell and its row end, 1
  // more, 4 in all.
  ASSERT_TRUE(RunExact(doc, [&] { Insert(doc, 1, 1); }));
  ASSERT_EQ(doc.GetParCount(), 4);
  EXPECT_EQ(Text(doc, 0), "Only");
  EXPECT_TRUE(IsParInTable(doc, 1));
  EXPECT_TRUE(IsRowEndPar(doc, 2));
  EXPECT_FALSE(IsParInTable(doc, 3));
}

TEST_F(Tables, TooManyColumnsAreRefusedAndNothingChanges) {
  TDoc doc(false);
  Fill(doc, {"Before", "After"});
  doc.Caret = TTextPos{1, 0, 0, 0};
  // 64 is one more than a row may hold. The refusal comes before anything is recorded, so RunExact
  // returns false and has checked that the document is unchanged.
  EXPECT_FALSE(RunExact(doc, [&] { Insert(doc, 1, 64); }));
  EXPECT_EQ(host.Shown, (std::vector<std::string>{ColumnLimitMessage}));
  // A count below one is refused quietly.
  EXPECT_FALSE(RunExact(doc, [&] { Insert(doc, 0, 3); }));
  // The host collects messages through the whole test, so a size still at 1 means that the second
  // refusal showed none.
  EXPECT_EQ(host.Shown.size(), 1u);
  // 63 cells is the limit, and allowed.
  EXPECT_TRUE(RunExact(doc, [&] { Insert(doc, 1, 63); }));
}

TEST_F(Tables, FormatRowsSnapsEdgesAndSkipsEqualData) {
  TDoc doc(false);
  Fill(doc, {"Before", "After"});
  doc.Caret = TTextPos{1, 0, 0, 0};
  Insert(doc, 2, 2);  // 1-6
  testsupport::FixCellWidths(doc, 1);
  doc.ClearUndoHistory();
  TFormatRowsRequest same;
  // Rows and NewRows run in parallel: the values at one index replace those of the row at the same
  // index. Here they are the row's own values, so there is nothing to record.
  same.Rows = {&Row(doc, 1)};
  same.NewRows = {Row(doc, 1).Values};
  same.TablePar = 1;
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okTableProperties, {&same}); }));
  // -1 is the index of an empty history.
  EXPECT_EQ(doc.HistoryIndex, -1);

  TFormatRowsRequest moved;
  moved.Rows = {&Row(doc, 4)};
  // A copy of the row's flat value list, changed without touching the row itself. The value f of
  // cell c lies at trHeaderSize + c * trCellSize + f, so the two writes below set the right edges
  // of cells 0 and 1.
  TRowData d = Row(doc, 4).Values;
  d[trHeaderSize + tcRight] = 1003;  // nearly the column edge at 1000: stays 1000
  d[trHeaderSize + trCellSize + tcRight] = 2500;
  moved.NewRows = {d};
  moved.TablePar = 1;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okTableProperties, {&moved}); }));
  // 1003 lies 3 away from the edge at 1000 in the row above and is pulled back to it; 2500 lies
  // 500 away from the edge at 2000 and is kept as asked.
  EXPECT_EQ(GetTableCellRight(Row(doc, 4), 0), 1000);
  EXPECT_EQ(GetTableCellRight(Row(doc, 4), 1), 2500);
}

TEST_F(Tables, DistributeCellEdgesSpreadsTheChosenCells) {
  TTableRow row;
  row.Values[trLeft] = 0;
  row.Values[trCellCount] = 4;
  const std::int32_t rights[] = {1000, 1500, 3800, 4000};
  for (int i = 0; i < 4; ++i) TableCellValue(row, i, tcRight) = rights[i];
  TRowData d;
  // Cells 1 to 3 span from the right edge of cell 0 at 1000 to 4000. The 3000 between them is
  // shared by three cells, which puts the edges at 2000, 3000 and 4000; cell 0 lies outside the
  // range and keeps 1000.
  DistributeCellEdges(row, 1, 3, d);
  // These offsets leave out tcRight, so they hold only while the right edge is the first value of
  // a cell.
  EXPECT_EQ(d[trHeaderSize + 0 * trCellSize], 1000);
  EXPECT_EQ(d[trHeaderSize + 1 * trCellSize], 2000);
  EXPECT_EQ(d[trHeaderSize + 2 * trCellSize], 3000);
  EXPECT_EQ(d[trHeaderSize + 3 * trCellSize], 4000);
  // A single cell has no inner edge to move, so the result is the full set of the row's values,
  // unchanged.
  DistributeCellEdges(row, 2, 2, d);
  EXPECT_EQ(d, row.Values);
}

TEST_F(Tables, NormalizeMakesMergesConsistent) {
  TDoc doc(false);
  Fill(doc, {"Before", "After"});
  doc.Caret = TTextPos{1, 0, 0, 0};
  Insert(doc, 4, 2);  // rows at 1-3, 4-6, 7-9, 10-12
  testsupport::FixCellWidths(doc, 1);
  // Row 1 holds nothing but continuations; row 2's second cell continues a
  // merge but has text; row 3 is marked a header row below a plain row.
  TableCellValue(Row(doc, 1), 1, tcMerge) = cmMergedFirst;
  TableCellValue(Row(doc, 1), 0, tcMerge) = cmMergedFirst;
  TableCellValue(Row(doc, 4), 0, tcMerge) = cmMergedContinue;
  TableCellValue(Row(doc, 4), 1, tcMerge) = cmMergedContinue;
  TableCellValue(Row(doc, 7), 1, tcMerge) = cmMergedContinue;
  Row(doc, 10).Values[trHeaderRow] = 1;
  TMemory text;
  text.AppendString("x");
  doc.BeginOperation(nullptr);
  // Paragraph 8 is the second cell of the row at 7-9, the one marked as a continuation above. Its
  // text is what keeps the normalisation from treating it as covered.
  InsertPlainText(doc, text, TTextPos{8, 0, 0, 0}, 0);
  doc.EndOperation();
  doc.ClearUndoHistory();
  // The merge and header flags were written straight into the rows, so anything cached about the
  // table before that no longer holds.
  doc.ClearTableCache();

  bool deleted = false;
  ASSERT_TRUE(RunExact(doc, [&] {
    // The normalisation runs inside an operation of its own, which is committed after it has
    // ended. That turns its changes into one history step that RunExact can undo; an operation
    // that gathered no change adds no step, as the second pass below shows.
    auto* op = new TOperation(&doc, unFormatTable);
    doc.BeginOperation(op);
    deleted = NormalizeTable(doc, 1);
    doc.EndOperation();
    doc.CommitOperation(op);
  }));
  EXPECT_TRUE(deleted);
  // The continuation row went; the first row's merges now continue nothing.
  TList rows;
  TFragment table;
  // The rows are fetched anew because one was deleted: index 0 is the row that was at 1-3, index 1
  // the one from 7-9 and index 2 the one from 10-12.
  GetTableRows(doc, 1, rows, table);
  ASSERT_EQ(rows.Count, 3);
  const TTableRow& top = *rows.Get<TTableRow>(0);
  EXPECT_EQ(GetTableCellMerge(top, 0), cmNone);
  EXPECT_EQ(GetTableCellMerge(top, 1), cmNone);
  // The cell with text became a merge start, and with nothing below an ordinary cell.
  EXPECT_EQ(GetTableCellMerge(*rows.Get<TTableRow>(1), 1), cmNone);
  // A header row counts only as part of an unbroken run from the top of the table; the rows above
  // this one are plain, so the flag is cleared.
  EXPECT_EQ(rows.Get<TTableRow>(2)->Values[trHeaderRow], 0);
  // A second pass finds nothing to do.
  EXPECT_FALSE(RunExact(doc, [&] {
    auto* op = new TOperation(&doc, unFormatTable);
    doc.BeginOperation(op);
    NormalizeTable(doc, 1);
    doc.EndOperation();
    doc.CommitOperation(op);
  }));
}

TEST_F(Tables, NormalizeKeepsMergesAndExtendsHeaderRows) {
  TDoc doc(false);
  Fill(doc, {"Before", "After"});
  doc.Caret = TTextPos{1, 0, 0, 0};
  Insert(doc, 3, 2);  // rows at 1-3, 4-6, 7-9
  testsupport::FixCellWidths(doc, 1);
  Row(doc, 1).Values[trHeaderRow] = 1;
  TableCellValue(Row(doc, 1), 0, tcMerge) = cmMergedFirst;
  TableCellValue(Row(doc, 4), 0, tcMerge) = cmMergedContinue;
  // The width goes into the border record with index 3 of the continuation cell, while the merge
  // start keeps its own until the normalisation copies it up.
  TableCellValue(Row(doc, 4), 0, tcBorders + 3 * BorderRecordSize + brWidth) = 30;
  doc.ClearUndoHistory();
  doc.ClearTableCache();
  auto* op = new TOperation(&doc, unFormatTable);
  doc.BeginOperation(op);
  // The result tells whether rows were deleted, not whether anything changed. No row goes here
  // because the second cell of the row at 4-6 is an ordinary one, though a border and a header
  // flag do change.
  EXPECT_FALSE(NormalizeTable(doc, 1));
  doc.EndOperation();
  doc.CommitOperation(op);
  EXPECT_EQ(GetTableCellMerge(Row(doc, 1), 0), cmMergedFirst);
  EXPECT_EQ(GetTableCellMerge(Row(doc, 4), 0), cmMergedContinue);
  // The merge start takes the bottom border of its lowest cell.
  EXPECT_EQ(TableCellValue(Row(doc, 1), 0, tcBorders + 3 * BorderRecordSize + brWidth), 30);
  // A row continuing a merge below a header row is a header row too.
  EXPECT_EQ(Row(doc, 4).Values[trHeaderRow], 1);
  EXPECT_EQ(Row(doc, 7).Values[trHeaderRow], 0);
}

TEST_F(Tables, NewRowsAlignToTheRowAbove) {
  struct TCase {
    const char* Name;
    std::vector<std::int32_t> NewRights;  // the new row's cell edges (left edge 0)
    std::vector<std::int32_t> Want;
  };
  // The row above ends at 2000. A last edge of 1900 is 5 % short, so the three cells are scaled by
  // 2000 / 1900: 600 becomes 631.6, rounded to 632, and 1200 becomes 1263.2, rounded to 1263. At
  // 1800 the row is 10 % short and is left alone. With two cells, as above, no scaling is needed:
  // the edges are taken over as they are.
  const TCase cases[] = {
      {"same count takes the edges above", {900, 1900}, {1000, 2000}},
      {"5 % narrower, three cells, stretched", {600, 1200, 1900}, {632, 1263, 2000}},
      {"10 % narrower with three cells stays", {600, 1200, 1800}, {600, 1200, 1800}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    Fill(doc, {"Before", "After"});
    doc.Caret = TTextPos{1, 0, 0, 0};
    Insert(doc, 1, 2);  // 1-3
    doc.Caret = TTextPos{4, 0, 0, 0};
    std::uint8_t join = 1;
    // Joined to the table at 1-3, the new row starts at 4 and has the upper row as its neighbour,
    // which is what its edges are aligned to.
    Insert(doc, 1, static_cast<std::int32_t>(c.NewRights.size()), join);  // from 4
    testsupport::FixCellWidths(doc, 1);
    TTableRow& row = Row(doc, 4);
    for (std::size_t i = 0; i < c.NewRights.size(); ++i)
      TableCellValue(row, static_cast<std::int32_t>(i), tcRight) = c.NewRights[i];
    doc.ClearTableCache();
    std::int32_t par = 4;
    // The result is not checked, because the third case rightly records nothing and returns false
    // while the other two return true.
    RunExact(doc, [&] { doc.PerformOperation(okAutoCorrectTable, {&par}); });
    std::vector<std::int32_t> got;
    // The reference was taken before the operation and is still read after its undo and redo, so
    // the row object has to stay the same one throughout.
    for (std::int32_t i = 0; i < GetTableRowCellCount(row); ++i) got.push_back(GetTableCellRight(row, i));
    EXPECT_EQ(got, c.Want) << c.Name;
  }
}

namespace {

// "Before", a table of rows x cols cells named "rRcC" from paragraph 1, "After".
void MakeTable(TDoc& doc, std::int32_t rows, std::int32_t cols) {
  Fill(doc, {"Before", "After"});
  testsupport::InsertTableAt(doc, 1, rows, cols);
  doc.BeginOperation(nullptr);
  // The text holds no paragraph end, so numbers do not shift while the cells are filled. Row r
  // starts at 1 + r * (cols + 1): with two columns, "r1c0" goes into paragraph 4 and "r2c1" into
  // 8.
  for (std::int32_t r = rows - 1; r >= 0; --r)
    for (std::int32_t c = cols - 1; c >= 0; --c) {
      TMemory m;
      m.AppendString("r" + std::to_string(r) + "c" + std::to_string(c));
      InsertPlainText(doc, m, TTextPos{1 + r * (cols + 1) + c, 0, 0, 0}, 0);
    }
  doc.EndOperation();
  // Building the table is not part of a test: the first operation after this call gets history
  // index 0, and undoing it leads back to the filled table.
  doc.ClearUndoHistory();
  doc.ClearTableCache();
}

// A selection of the paragraphs First..Last of each pair, as set directly
// (a block that the selection commands would not make).
void SelectPars(TDoc& doc, const std::vector<std::pair<std::int32_t, std::int32_t>>& runs) {
  doc.Selection->Clear();
  for (const auto& [first, last] : runs) {
    TFragment f;
    MakeFragment(first, 0, last, doc.GetPar(last)->GetLength(), f);
    // A cleared selection can still hold one empty item. The first run takes its place; later runs
    // are appended, so that no empty item stays in front of them.
    if (doc.Selection->GetCount() == 1 && IsFragmentEmpty(*doc.Selection->GetItem(0))) {
      *doc.Selection->GetItem(0) = f;
    } else {
      doc.Selection->Insert(doc.Selection->GetCount(), f);
    }
  }
  // The caret is set directly to the start of the first run, so the current format has to be
  // brought up to date by hand to match its new paragraph.
  doc.Caret = doc.Selection->GetItem(0)->StartPos;
  UpdateCurrentFormat(doc);
}

// Kind 66 with the counts the dialog leaves in the options.
void SplitCellsNow(TDoc& doc, std::int32_t columns, std::int32_t rows) {
  // The operation takes no parameters and reads both counts from the global options, so they must
  // be set right before it runs.
  Options.Internal.SplitCellsCols = columns;
  Options.Internal.SplitCellsRows = rows;
  doc.PerformOperation(okSplitCells, {});
}

// Gives one entry per paragraph, with "|" for a row end, so an index in the list is also the
// paragraph's number. A cell with several paragraphs gives several entries and nothing marks where
// one cell stops and the next begins; tests that care ask GetCellRange or the row's cell count.
std::vector<std::string> TableTexts(TDoc& doc) {
  std::vector<std::string> out;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    if (IsRowEndPar(doc, p) && IsParInTable(doc, p)) {
      out.push_back("|");
    } else {
      out.push_back(Text(doc, p));
    }
  }
  return out;
}

}  // namespace

TEST_F(Tables, TabWalksTheCellsAndAddsARowAtTheEnd) {
  TDoc doc(false);
  MakeTable(doc, 2, 2);  // 1 2 | 4 5 |
  std::int32_t par = 1;
  // Moving to another cell changes the selection but not the document, so nothing is recorded. The
  // target is the whole text of paragraph 2, "r0c1", from 0 to 4.
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okTableTab, {&par}); }));
  ASSERT_TRUE(HasSelection(doc));
  EXPECT_TRUE(FragmentsEqual(*doc.Selection->GetItem(0), TFragment{{2, 0, 0, 0}, {2, 4, 0, 0}}));
  par = 3;  // the row end goes on to the next row
  doc.PerformOperation(okTableTab, {&par});
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 4);
  // Shift+Tab goes back over the row boundary; in the first cell it does nothing.
  SelectPreviousCell(doc, 4);
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 2);
  SelectPreviousCell(doc, 1);
  // Still 2 from the step before: had Shift+Tab in the first cell moved anything, the selection
  // would start elsewhere.
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 2);
  // Tab in the last cell adds an empty row and puts the caret in its first cell.
  par = 5;
  // Paragraph 5 is the last cell of a table that ends at 6. The added row takes 7 and 8 for its
  // cells and 9 for its end, which pushes "After" to 10.
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okTableTab, {&par}); }));
  EXPECT_EQ(TableTexts(doc), (std::vector<std::string>{"Before", "r0c0", "r0c1", "|", "r1c0", "r1c1", "|", "", "",
                                                        "|", "After"}));
  EXPECT_EQ(doc.Caret.Par, 7);
  EXPECT_FALSE(HasSelection(doc));
  // Into an empty cell only the caret goes.
  SelectNextCell(doc, 7);
  EXPECT_FALSE(HasSelection(doc));
  EXPECT_EQ(doc.Caret.Par, 8);
}

TEST_F(Tables, TabJumpsOverMergedCellsAndComesBack) {
  TDoc doc(false);
  MakeTable(doc, 2, 3);  // 1 2 3 | 5 6 7 |
  testsupport::FixCellWidths(doc, 1);
  // The third column is merged over both rows: paragraph 3 starts the merge and paragraph 7
  // continues it.
  TableCellValue(Row(doc, 1), 2, tcMerge) = cmMergedFirst;
  TableCellValue(Row(doc, 5), 2, tcMerge) = cmMergedContinue;
  doc.ClearTableCache();
  // From r1c1 the next cell continues the merge: its first cell is selected.
  SelectNextCell(doc, 6);
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 3);
  // The next Tab goes on after the continuation cell: the last cell of the
  // last row, so a row is added.
  const std::int32_t before = doc.GetParCount();
  std::int32_t par = 3;
  doc.PerformOperation(okTableTab, {&par});
  // The new row brings three cells and one row end.
  EXPECT_EQ(doc.GetParCount(), before + 4);
}

// Kinds 69 and 70 on a table read from RTF: the rows get one common height,
// the selected cells equal widths within the edges they span.
TEST_F(Tables, RowsAndColumnsAreDistributedEvenly) {
  const std::string rtf =
      "{\\rtf1\\ansi {\\fonttbl{\\f0 Times;}}\\pard Before\\par"
      "\\trowd\\trrh1000\\cellx1000\\cellx2500\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
      "\\trowd\\cellx1000\\cellx2500\\cellx3000\\pard\\intbl d\\cell e\\cell f\\cell\\row"
      "\\pard After\\par}";
  TDoc doc(false);
  ASSERT_TRUE(edittest::LoadRtfText(doc, rtf));
  // Before | a b c | d e f | After: the rows end at 4 and 8.
  ASSERT_EQ(Row(doc, 1).Values[trHeight], 1000);
  ASSERT_EQ(Row(doc, 5).Values[trHeight], 0);
  doc.Selection->Clear();
  doc.Caret = TTextPos{2, 0, 0, 0};
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okDistributeRows, {}); }));
  // The second row states no height of its own, so the test bounds the common value instead of
  // naming it: below the 1000 of the first row, above 0, and the same in both rows.
  EXPECT_GT(Row(doc, 1).Values[trHeight], 0);
  EXPECT_LT(Row(doc, 1).Values[trHeight], 1000);
  EXPECT_EQ(Row(doc, 5).Values[trHeight], Row(doc, 1).Values[trHeight]);
  // The run reaches from "a" over the row end at 4 to "f", so all six cells are selected. They
  // span 0 to 3000 in both rows, which moves the edge at 2500 to 2000 and leaves 1000 and 3000 in
  // place.
  SelectPars(doc, {{1, 7}});
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okDistributeColumns, {}); }));
  for (const std::int32_t par : {1, 5})
    for (std::int32_t c = 0; c < 3; ++c) EXPECT_EQ(GetTableCellRight(Row(doc, par), c), 1000 * (c + 1)) << par << " " << c;
}

// Rows read alike hold their values once; changing one of them through the
// history leaves the others as they were, and undo and redo bring the
// changed row back to each state exactly.
TEST_F(Tables, AnEditOfOneOfEqualRowsUndoesAndRedoes) {
  const std::string rowRtf = "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row";
  const std::string rtf = "{\\rtf1\\ansi {\\fonttbl{\\f0 Times;}}\\pard Before\\par" + rowRtf + rowRtf + rowRtf +
                          "\\pard After\\par}";
  TDoc doc(false);
  ASSERT_TRUE(edittest::LoadRtfText(doc, rtf));
  PaginateIfNeeded(doc);
  // Before | a b | a b | a b | After: the rows end at 3, 6 and 9.
  const TTableRow& first = Row(doc, 3);
  const TTableRow& middle = Row(doc, 6);
  const TTableRow& last = Row(doc, 9);
  ASSERT_TRUE(TTableRowValues::SameBlock(first.Values, middle.Values));
  ASSERT_TRUE(TTableRowValues::SameBlock(first.Values, last.Values));
  // A copy of its own, so it keeps the values as loaded whatever happens to the rows.
  const TRowData loaded = first.Values;

  TFormatRowsRequest request;
  request.Rows = {&Row(doc, 6)};
  request.NewRows = {loaded};
  request.NewRows[0][trHeight] = 900;
  request.TablePar = 6;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okTableProperties, {&request}); }));
  const TRowData edited = middle.Values;
  EXPECT_EQ(edited[trHeight], 900);
  for (const TTableRow* other : {&first, &last}) {
    EXPECT_TRUE(other->Values == loaded);
    // The first and last rows must not merely be equal still but go on holding one block together:
    // the write to the middle row gives that row values of its own and leaves the others' block
    // alone.
    EXPECT_TRUE(other->Values.Shared());
  }
  EXPECT_TRUE(TTableRowValues::SameBlock(first.Values, last.Values));

  // RunExact ended with a redo, so the row holds the edited values here and one undo leads back to
  // the loaded ones.
  doc.UndoStep(true);
  EXPECT_TRUE(middle.Values == loaded);
  doc.RedoStep();
  EXPECT_TRUE(middle.Values == edited);
  for (const TTableRow* other : {&first, &last}) EXPECT_TRUE(other->Values == loaded);
}

TEST_F(Tables, RowsGoAboveOrBelowTheSelectedOnes) {
  struct TCase {
    const char* Name;
    bool Above;
    std::vector<std::string> Want;
  };
  const TCase cases[] = {
      {"above", true, {"Before", "", "|", "", "|", "r0c0", "|", "r1c0", "|", "r2c0", "|", "After"}},
      {"below", false, {"Before", "r0c0", "|", "r1c0", "|", "", "|", "", "|", "r2c0", "|", "After"}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, 3, 1);  // 1 | 3 | 5 |
    // The selection runs from the start of "r0c0" to the end of "r1c0" and so touches two rows. As
    // many rows are inserted: above the first selected row in one case, below the last selected
    // one in the other.
    SetSelection(doc, 1, 0, 3, 4, 0);
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(c.Above ? okRowsAbove : okRowsBelow, {}); })) << c.Name;
    EXPECT_EQ(TableTexts(doc), c.Want) << c.Name;
  }
}

TEST_F(Tables, DeletingCellsRowsAndTables) {
  struct TCase {
    const char* Name;
    std::uint8_t Mode;
    std::int32_t CaretPar;
    std::vector<std::string> Want;
  };
  // The caret alone names the cell. Paragraph 5 is "r1c1", whose row or whole table goes.
  // Paragraph 4 is "r1c0", and its neighbour moves left. Paragraph 2 is "r0c1": "r1c1" and "r2c1"
  // each move up a row and the last row keeps an empty cell, so the table stays rectangular.
  const TCase cases[] = {
      {"rows", dcRows, 5, {"Before", "r0c0", "r0c1", "|", "r2c0", "r2c1", "|", "After"}},
      {"table", dcTable, 5, {"Before", "After"}},
      {"shift left", dcShiftLeft, 4, {"Before", "r0c0", "r0c1", "|", "r1c1", "|", "r2c0", "r2c1", "|", "After"}},
      {"shift up", dcShiftUp, 2, {"Before", "r0c0", "r1c1", "|", "r1c0", "r2c1", "|", "r2c0", "", "|", "After"}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, 3, 2);  // 1 2 | 4 5 | 7 8 |
    testsupport::FixCellWidths(doc, 1);
    doc.Caret = TTextPos{c.CaretPar, 0, 0, 0};
    // The operation takes the address of a variable it could write to, so the constant case value
    // is copied first.
    std::uint8_t mode = c.Mode;
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okDeleteCells, {&mode}); })) << c.Name;
    EXPECT_EQ(TableTexts(doc), c.Want) << c.Name;
    if (c.Mode == dcShiftLeft) {
      EXPECT_EQ(GetTableRowCellCount(Row(doc, 4)), 1);
      // The deleted cell was 1000 wide, so the right edge of the remaining one comes down from
      // 2000 to 1000.
      EXPECT_EQ(GetTableCellRight(Row(doc, 4), 0), 1000) << "the row is narrower by the cell's width";
    }
  }
  // Deleting every cell of a row deletes the row.
  TDoc doc(false);
  MakeTable(doc, 2, 2);
  SetSelection(doc, 4, 0, 5, 5, 0);
  std::uint8_t mode = dcShiftLeft;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okDeleteCells, {&mode}); }));
  EXPECT_EQ(TableTexts(doc), (std::vector<std::string>{"Before", "r0c0", "r0c1", "|", "After"}));
}

TEST_F(Tables, SplitTableStartsMergesAgainBelow) {
  TDoc doc(false);
  Fill(doc, {"Before", "After"});
  doc.Caret = TTextPos{1, 0, 0, 0};
  Insert(doc, 3, 2);  // rows at 1-3, 4-6, 7-9
  testsupport::FixCellWidths(doc, 1);
  TableCellValue(Row(doc, 1), 0, tcMerge) = cmMergedFirst;
  // Only the cell that starts the merge gets the colour. After the split the lower part must have
  // it too, which shows that the definition is copied down to the new merge start.
  TableCellValue(Row(doc, 1), 0, tcBackground) = 0x00FF00;
  TableCellValue(Row(doc, 4), 0, tcMerge) = cmMergedContinue;
  TableCellValue(Row(doc, 7), 0, tcMerge) = cmMergedContinue;
  doc.ClearUndoHistory();
  doc.ClearTableCache();
  // Paragraph 5 is in the middle row, so the table is cut above that row, in the middle of the
  // merge over three rows.
  doc.Caret = TTextPos{5, 0, 0, 0};
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okSplitTable, {}); }));
  EXPECT_FALSE(IsParInTable(doc, 4));
  TFragment upper, lower;
  GetTableRange(doc, 1, upper);
  // The plain paragraph between the two parts takes number 4, so the rows from 4 and 7 now start
  // at 5 and 8.
  GetTableRange(doc, 5, lower);
  EXPECT_EQ(upper.EndPos.Par, 3);
  EXPECT_EQ(lower.StartPos.Par, 5);
  // One row is all the upper part has left of the merge. A start that nothing continues is turned
  // back into an ordinary cell, while the two lower rows still form a merge of their own.
  EXPECT_EQ(GetTableCellMerge(Row(doc, 1), 0), cmNone);
  EXPECT_EQ(GetTableCellMerge(Row(doc, 5), 0), cmMergedFirst);
  EXPECT_EQ(TableCellValue(Row(doc, 5), 0, tcBackground), 0x00FF00) << "the lower part carries the merge's definition";
  EXPECT_EQ(GetTableCellMerge(Row(doc, 8), 0), cmMergedContinue);
  EXPECT_EQ(doc.Caret.Par, 4);
}

TEST_F(Tables, MergeCheckGivesTheReasonOfARefusal) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::int32_t, std::int32_t>> Runs;
    bool Ok;
    std::int32_t Reason;
  };
  // 1 2 3 | 5 6 7 | 9 10 11 |
  const TCase cases[] = {
      {"one cell", {{1, 1}}, false, MergeReasonNotSeveralCells},
      {"two cells", {{1, 2}}, true, 0},
      {"row ends only", {{4, 4}}, false, MergeReasonRowEndsOnly},
      {"L-shaped", {{2, 3}, {5, 6}}, false, MergeReasonNotMergeable},
      {"a 2 x 2 block", {{2, 3}, {6, 7}}, true, 0},
      {"two whole rows", {{1, 7}}, true, 0},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, 3, 3);
    testsupport::FixCellWidths(doc, 1);
    // In the L-shaped case the runs cover the columns 1-2 of the first row but 0-1 of the second,
    // so no rectangle comes out. In the block 2-3 and 6-7 both rows contribute columns 1-2. The
    // run 1-7 includes the row end at 4, which does not stand in the way of merging whole rows.
    SelectPars(doc, c.Runs);
    TMergeCheck check;
    CheckMergeCells(doc, check);
    EXPECT_EQ(check.Ok, c.Ok) << c.Name;
    // The reason is compared for refusals alone; the value in an accepted case carries no meaning
    // in this table.
    if (!c.Ok) {
      EXPECT_EQ(check.Reason, c.Reason) << c.Name;
    }
  }
}

TEST_F(Tables, MergingCellsKeepsTheirText) {
  struct TCase {
    const char* Name;
    std::int32_t Rows;
    std::vector<std::pair<std::int32_t, std::int32_t>> Runs;
    std::vector<std::int32_t> Empty;  // cells emptied first
    std::vector<std::string> Want;
  };
  // 1 2 3 | 5 6 7 | (3 cells) or 1 2 3 | (1 row)
  const TCase cases[] = {
      {"two cells with text", 1, {{1, 2}}, {}, {"Before", "r0c0", "r0c1", "r0c2", "|", "After"}},
      {"an empty cell and one with text", 1, {{1, 2}}, {1}, {"Before", "r0c1", "r0c2", "|", "After"}},
      {"a 2 x 2 block", 2, {{1, 2}, {5, 6}}, {},
       {"Before", "r0c0", "r0c1", "r1c0", "r1c1", "r0c2", "|", "", "r1c2", "|", "After"}},
      {"a 2 x 2 block with an empty top", 2, {{1, 2}, {5, 6}}, {1, 2},
       {"Before", "r1c0", "r1c1", "r0c2", "|", "", "r1c2", "|", "After"}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, c.Rows, 3);
    testsupport::FixCellWidths(doc, 1);
    doc.BeginOperation(nullptr);
    for (auto it = c.Empty.rbegin(); it != c.Empty.rend(); ++it) {
      TFragment f;
      // Removes the four characters of the cell's text but leaves its paragraph, so the other
      // paragraph numbers and the runs of the case still fit.
      MakeFragment(*it, 0, *it, 4, f);
      DeleteRange(doc, f, 0);
    }
    doc.EndOperation();
    doc.ClearUndoHistory();
    doc.ClearTableCache();
    SelectPars(doc, c.Runs);
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okMergeCells, {}); })) << c.Name;
    // The texts of merged cells become paragraphs of the first one in reading order, and empty
    // cells add no paragraph. In the 2 x 2 case the lower row keeps one empty cell, which
    // continues the merge: "r1c0" and "r1c1" have moved up in front of "r0c2".
    EXPECT_EQ(TableTexts(doc), c.Want) << c.Name;
    TTableRow& top = Row(doc, 1);
    // Also with two rows, the first two cells of the top row have become a single one with the
    // right edge of the second, 2000, beside the untouched third cell.
    ASSERT_EQ(GetTableRowCellCount(top), 2) << c.Name;
    EXPECT_EQ(GetTableCellRight(top, 0), 2000) << c.Name;
    if (c.Rows == 1) {
      EXPECT_EQ(GetTableCellMerge(top, 0), cmNone) << c.Name;
    } else {
      EXPECT_EQ(GetTableCellMerge(top, 0), cmMergedFirst) << c.Name;
      TFragment row;
      // The merged cell may hold several paragraphs, so the end of the row has to be looked up.
      // With four texts in it the row ends at 6, and the lower row's first cell is 7.
      GetRowRange(doc, 1, row);
      EXPECT_EQ(GetTableCellMerge(Row(doc, row.EndPos.Par + 1), 0), cmMergedContinue) << c.Name;
    }
    // The table stays consistent: normalising again changes nothing.
    const std::string after = DumpDocument(doc, true);
    doc.BeginOperation(nullptr);
    NormalizeTable(doc, 1);
    doc.EndOperation();
    EXPECT_EQ(DumpDocument(doc, true), after) << c.Name;
  }
}

TEST_F(Tables, AMergeKeepsTheHeightOfARowWhoseCellsAllBecomeMerged) {
  struct TCase {
    const char* Name;
    std::int32_t Cols;
    bool MergeLastColumnFirst;     // the column right of the block is merged down first
    std::int32_t TopRowHeight;     // set before the merge
    bool Kept[2];                  // each row takes its laid-out height
    bool LowerRowStays;            // not removed by the closing normalisation
  };
  // When the merge covers each cell of the lower row, that row disappears and its text moves up.
  // The top row then takes over the height it was laid out with. If a cell beside the block stays
  // unmerged, both rows remain and their heights are left alone. The value -900 is kept as it is
  // as well.
  const TCase cases[] = {
      {"two whole rows", 2, false, 0, {true, true}, false},
      {"a block beside an unmerged column", 3, false, 0, {false, false}, true},
      {"a block beside a merged column", 3, true, 0, {true, true}, false},
      {"a top row of exact height", 2, false, -900, {false, false}, false},
  };
  // Cells are found by their text because an earlier merge moves the numbers. With three columns
  // and the last one merged first, "r1c2" becomes a second paragraph of the top right cell, so
  // "r1c0" is at 6 instead of 5. Gives -1 when no paragraph has the text.
  auto parOf = [](TDoc& doc, const std::string& text) {
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
      if (Text(doc, p) == text) return p;
    return -1;
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, 2, c.Cols);
    testsupport::FixCellWidths(doc, 1);
    if (c.MergeLastColumnFirst) {
      const std::int32_t top = parOf(doc, "r0c2"), lower = parOf(doc, "r1c2");
      SelectPars(doc, {{top, top}, {lower, lower}});
      doc.PerformOperation(okMergeCells, {});
      doc.ClearUndoHistory();
    }
    const std::int32_t r0 = parOf(doc, "r0c0"), r1 = parOf(doc, "r1c0");
    // The height is set behind the back of the history and of layout, so the table cache and the
    // pages are reset before anything is measured.
    Row(doc, r0).Values[trHeight] = c.TopRowHeight;
    doc.ClearTableCache();
    ResetPages(doc);
    // The heights are measured before the merge, for the first cell of both rows, since afterwards
    // the lower row may no longer exist to be measured.
    const std::vector<std::int32_t> before = MeasureCellHeights(doc, 1, {{&Row(doc, r0), 0}, {&Row(doc, r1), 0}});
    ASSERT_GT(before[0], 0) << c.Name;
    ASSERT_GT(before[1], 0) << c.Name;
    SelectPars(doc, {{r0, parOf(doc, "r0c1")}, {r1, parOf(doc, "r1c1")}});
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okMergeCells, {}); })) << c.Name;
    TFragment upper;
    GetRowRange(doc, 1, upper);
    const bool lowerStays = IsParInTable(doc, upper.EndPos.Par + 1);
    EXPECT_EQ(lowerStays, c.LowerRowStays) << c.Name << ": " << testing::PrintToString(TableTexts(doc));
    // The 0 stands in for a lower row that is gone; the loop below then stops after the first row
    // and does not compare it.
    const std::int32_t heights[2] = {Row(doc, 1).Values[trHeight],
                                     lowerStays ? Row(doc, upper.EndPos.Par + 1).Values[trHeight] : 0};
    // What a row holds if the merge leaves its height alone: the value set above for the top row,
    // and 0 for the lower one, which was given none.
    const std::int32_t untouched[2] = {c.TopRowHeight, 0};
    for (int r = 0; r < (lowerStays ? 2 : 1); ++r)
      EXPECT_EQ(heights[r], c.Kept[r] ? before[static_cast<std::size_t>(r)] : untouched[r]) << c.Name << " row " << r;
  }
}

TEST_F(Tables, SplitShareGivesTheRemainderToTheFirstParts) {
  struct TCase {
    std::int32_t Part, Total, Parts, Want;
  };
  // Five things for two parts give 3 and 2; seven for three give 3, then 2 and 2. With one thing
  // for three parts the first and the last part both get 1, so the shares can add up to more than
  // the total: a part is not left with 0.
  const TCase cases[] = {{0, 5, 2, 3}, {1, 5, 2, 2}, {0, 1, 3, 1}, {2, 1, 3, 1}, {2, 7, 3, 2}, {0, 7, 3, 3}};
  for (const auto& c : cases) EXPECT_EQ(SplitShare(c.Part, c.Total, c.Parts), c.Want) << c.Part << "/" << c.Total;
}

TEST_F(Tables, SplittingACellIntoColumnsSharesItsParagraphs) {
  TDoc doc(false);
  MakeTable(doc, 1, 2);  // 1 2 |
  testsupport::FixCellWidths(doc, 1);
  TMemory text;
  // The four paragraph ends put four new paragraphs in front of the cell's own text, so the cell
  // now covers 1 to 5 with "r0c0" last.
  text.AppendString("a\rb\rc\rd\r");
  doc.BeginOperation(nullptr);
  InsertPlainText(doc, text, TTextPos{1, 0, 0, 0}, 0);
  doc.EndOperation();
  doc.ClearUndoHistory();
  doc.ClearTableCache();
  ASSERT_EQ(Text(doc, 5), "r0c0");
  doc.Caret = TTextPos{1, 0, 0, 0};
  UpdateCurrentFormat(doc);
  EXPECT_TRUE(RunExact(doc, [&] { SplitCellsNow(doc, 2, 1); }));
  EXPECT_EQ(TableTexts(doc), (std::vector<std::string>{"Before", "a", "b", "c", "d", "r0c0", "r0c1", "|", "After"}));
  TTableRow& row = Row(doc, 1);
  ASSERT_EQ(GetTableRowCellCount(row), 3);
  // The split cell reached from 0 to 1000 and is halved at 500. The second cell of the old row is
  // now the third and keeps its edge at 2000, so the row is no wider than before.
  EXPECT_EQ(GetTableCellRight(row, 0), 500);
  EXPECT_EQ(GetTableCellRight(row, 1), 1000);
  EXPECT_EQ(GetTableCellRight(row, 2), 2000);
  // Three paragraphs stay in the left cell, two go to the right.
  TFragment cell;
  GetCellRange(doc, 1, cell);
  EXPECT_EQ(cell.EndPos.Par, 3);
  GetCellRange(doc, 4, cell);
  EXPECT_EQ(cell.EndPos.Par, 5);
}

TEST_F(Tables, ASplitSelectsTheCellsItMade) {
  TDoc doc(false);
  MakeTable(doc, 1, 2);  // 1 2 |
  testsupport::FixCellWidths(doc, 1);
  doc.Caret = TTextPos{1, 0, 0, 0};
  UpdateCurrentFormat(doc);
  EXPECT_TRUE(RunExact(doc, [&] { SplitCellsNow(doc, 2, 2); }));
  ASSERT_EQ(TableTexts(doc),
            (std::vector<std::string>{"Before", "r0c0", "", "r0c1", "|", "", "", "", "|", "After"}));
  std::vector<std::pair<std::int32_t, std::int32_t>> selected;
  for (std::int32_t k = 0; k < doc.Selection->GetCount(); ++k)
    selected.emplace_back(doc.Selection->GetItem(k)->StartPos.Par, doc.Selection->GetItem(k)->EndPos.Par);
  // The four cells made from the old one are 1, 2, 5 and 6, one run for each row. Paragraphs 3 and
  // 7 belong to the neighbouring column, which was not split, and stay out of the selection.
  EXPECT_EQ(selected, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}, {5, 6}}));
  EXPECT_EQ(doc.Caret.Par, 1);
}

TEST_F(Tables, SplittingACellIntoRowsUsesOrAddsRows) {
  // No vertical merge: two rows are added; the other cell continues above.
  {
    TDoc doc(false);
    MakeTable(doc, 1, 2);  // 1 2 |
    testsupport::FixCellWidths(doc, 1);
    doc.Caret = TTextPos{1, 0, 0, 0};
    UpdateCurrentFormat(doc);
    // The table has one row, so two more are needed for three pieces; they start at 4 and 7. The
    // neighbour "r0c1" is not split and has to span all three rows, which makes it a merge start
    // with two continuations.
    EXPECT_TRUE(RunExact(doc, [&] { SplitCellsNow(doc, 1, 3); }));
    EXPECT_EQ(TableTexts(doc),
              (std::vector<std::string>{"Before", "r0c0", "r0c1", "|", "", "", "|", "", "", "|", "After"}));
    EXPECT_EQ(GetTableCellMerge(Row(doc, 1), 1), cmMergedFirst);
    EXPECT_EQ(GetTableCellMerge(Row(doc, 4), 1), cmMergedContinue);
    EXPECT_EQ(GetTableCellMerge(Row(doc, 7), 1), cmMergedContinue);
    EXPECT_EQ(GetTableCellMerge(Row(doc, 4), 0), cmNone);
  }
  // A merge over four rows split in two: the third row starts the second piece.
  {
    TDoc doc(false);
    MakeTable(doc, 4, 2);  // 1 2 | 4 5 | 7 8 | 10 11 |
    testsupport::FixCellWidths(doc, 1);
    TableCellValue(Row(doc, 1), 0, tcMerge) = cmMergedFirst;
    doc.BeginOperation(nullptr);
    for (std::int32_t par : {10, 7, 4}) {
      TableCellValue(Row(doc, par), 0, tcMerge) = cmMergedContinue;
      TFragment f;
      MakeFragment(par, 0, par, 4, f);
      DeleteRange(doc, f, 0);  // continuation cells hold nothing
    }
    doc.EndOperation();
    doc.ClearUndoHistory();
    doc.ClearTableCache();
    doc.Caret = TTextPos{1, 0, 0, 0};
    UpdateCurrentFormat(doc);
    // The merge already covers four rows, so no row is added: each piece gets two of them, the
    // rows at 1 and 4 and the rows at 7 and 10. The lower piece needs a merge start of its own.
    EXPECT_TRUE(RunExact(doc, [&] { SplitCellsNow(doc, 1, 2); }));
    EXPECT_EQ(GetTableCellMerge(Row(doc, 1), 0), cmMergedFirst);
    EXPECT_EQ(GetTableCellMerge(Row(doc, 4), 0), cmMergedContinue);
    EXPECT_EQ(GetTableCellMerge(Row(doc, 7), 0), cmMergedFirst);
    EXPECT_EQ(GetTableCellMerge(Row(doc, 10), 0), cmMergedContinue);
  }
}

TEST_F(Tables, ASplitPastTheColumnLimitIsRefused) {
  TDoc doc(false);
  MakeTable(doc, 1, 60);
  doc.Caret = TTextPos{1, 0, 0, 0};
  UpdateCurrentFormat(doc);
  // Five columns out of one cell add four to the row: 60 + 4 = 64, one above the limit of 63.
  EXPECT_FALSE(RunExact(doc, [&] { SplitCellsNow(doc, 5, 1); }));
  EXPECT_EQ(host.Shown, (std::vector<std::string>{ColumnLimitMessage}));
  EXPECT_EQ(GetTableRowCellCount(Row(doc, 1)), 60);
}

TEST_F(Tables, ARowOfNothingButItsRowEndLaysOut) {
  // Such rows come from damaged files; laying them out once walked back to
  // the table's first row for ever.
  const std::string rtf =
      "{\\rtf1\\ansi {\\fonttbl{\\f0 Times;}}\\pard\\intbl a\\cell b\\cell\\row\\pard\\intbl\\row"
      "\\pard\\intbl c\\cell d\\cell\\row\\pard after\\par}";
  TDoc doc(true);
  ASSERT_TRUE(edittest::LoadRtfText(doc, rtf));
  PaginateIfNeeded(doc);
  const std::int32_t last = doc.GetParCount() - 1;
  EXPECT_EQ(Text(doc, last), "after");
  // A page for the very last paragraph shows that layout got past the row without cells and to the
  // end of the document.
  EXPECT_NE(PageOfParagraph(doc, last), NoPage);
}

// A table read from RTF whose first column merges its first two rows: the
// queries find the merge, Tab passes over the covered cell, and each kind of
// change undoes and redoes exactly and leaves the table settled.
TEST_F(Tables, ATableReadWithAVerticalMergeEditsExactly) {
  const std::string rtf =
      "{\\rtf1\\ansi {\\fonttbl{\\f0 Times;}}\\pard Before\\par"
      "\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
      "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell e\\cell f\\cell\\row"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl g\\cell h\\cell i\\cell\\row"
      "\\pard After\\par}";
  // Before | a b c | (covered) e f | g h i | After: paragraphs 0-13.
  auto load = [&](TDoc& doc) {
    TDocOpeningOptions options;
    // The loader reads from the bytes of the string above, which the lambda reaches by reference
    // and which outlives each of the documents loaded.
    options.FromMemory = 1;
    options.Format = dfRtf;
    options.Data = reinterpret_cast<const std::uint8_t*>(rtf.data());
    options.Size = static_cast<std::int32_t>(rtf.size());
    ASSERT_TRUE(LoadDocument(doc, options));
    ASSERT_EQ(TableTexts(doc), (std::vector<std::string>{"Before", "a", "b", "c", "|", "", "e", "f", "|", "g", "h",
                                                          "i", "|", "After"}));
    // The table is checked right after loading, so a table that does not settle after a later edit
    // points to that edit and not to the reader.
    ASSERT_TRUE(tabletest::TablesSettled(doc));
  };
  {
    TDoc doc(false);
    load(doc);
    // Paragraph 5 is the covered cell in the second row. The cell that starts the merge, paragraph
    // 1, does not count as being inside one.
    EXPECT_TRUE(IsInMergedCell(doc, 5));
    EXPECT_FALSE(IsInMergedCell(doc, 1));
    EXPECT_EQ(GetMergeOriginPar(doc, 5), 1);
    // The answer lists cell numbers within the row, counted from 0, and not paragraphs.
    EXPECT_EQ(GetMergeContinuationCells(doc, 1), (std::vector<std::int32_t>{0}));
    // Tab from the row above into the covered cell selects the merge's
    // first cell; the next Tab goes on after the covered one.
    SelectNextCell(doc, 3);
    ASSERT_TRUE(HasSelection(doc));
    EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 1);
    std::int32_t par = 1;
    doc.PerformOperation(okTableTab, {&par});
    // A step that looked at paragraph 1 alone would go to "b" at 2. Going on from the covered cell
    // at 5 leads to "e" at 6 instead, so Tab does not walk the first row a second time.
    EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 6);
  }
  struct TCase {
    const char* Name;
    std::function<void(TDoc&)> Run;
  };
  // Paragraphs 5 to 8 are the second row, whose first cell the merge covers. Inserting above it,
  // deleting it, turning it into text or splitting the table there all touch the merge itself; the
  // other cases work beside it or below it.
  const TCase cases[] = {
      {"rows below the merge", [](TDoc& doc) { SelectPars(doc, {{6, 6}}); doc.PerformOperation(okRowsBelow, {}); }},
      {"rows above the merge", [](TDoc& doc) { SelectPars(doc, {{6, 6}}); doc.PerformOperation(okRowsAbove, {}); }},
      {"a column beside it", [](TDoc& doc) { SelectPars(doc, {{1, 1}}); doc.PerformOperation(okColumnsRight, {}); }},
      {"cells pushed down",
       [](TDoc& doc) {
         SelectPars(doc, {{2, 2}});
         std::uint8_t down = 1;
         doc.PerformOperation(okInsertCells, {&down});
       }},
      {"merging beside it", [](TDoc& doc) { SelectPars(doc, {{2, 7}}); doc.PerformOperation(okMergeCells, {}); }},
      {"splitting the merge", [](TDoc& doc) { SelectPars(doc, {{1, 1}}); SplitCellsNow(doc, 1, 2); }},
      {"deleting the covered row", [](TDoc& doc) {
         SelectPars(doc, {{6, 7}});
         std::uint8_t mode = dcRows;
         doc.PerformOperation(okDeleteCells, {&mode});
       }},
      {"the covered row to text", [](TDoc& doc) { SelectPars(doc, {{5, 8}}); doc.PerformOperation(okTableToText, {}); }},
      {"splitting the table through the merge",
       [](TDoc& doc) {
         doc.Selection->Clear();
         doc.Caret = TTextPos{6, 0, 0, 0};
         doc.PerformOperation(okSplitTable, {});
       }},
  };
  // Each case starts from a newly loaded document, so none depends on what another left behind.
  // The result must be true: a case that recorded no change would test nothing.
  for (const TCase& c : cases) {
    TDoc doc(false);
    load(doc);
    EXPECT_TRUE(RunExact(doc, [&] { c.Run(doc); })) << c.Name;
  }
}

TEST_F(Tables, APageBreakInACellWithoutARowEndEndsPagination) {
  // The last cell has no row end, and its page break made layout place the
  // cell again on every new page for ever.
  const std::string rtf = "{\\rtf1\\ansi \\cell\\cell\\row\\pard\\par\\page\\cell}";
  TDoc doc(true);
  ASSERT_TRUE(edittest::LoadRtfText(doc, rtf));
  PaginateIfNeeded(doc);
  // An upper bound is enough here, since the point is that pagination stops and does not go on
  // adding pages.
  EXPECT_LE(doc.Pages->Count, 3);
  // A line placed again on a later page left the box that held it: a box
  // keeping it would point at it after its release.
  std::function<void(const TBox*)> check = [&](const TBox* box) {
    for (std::int32_t i = 0; i < box->LineCount(); ++i)
      if (const TLine* line = box->Line(i)) {
        // The link has to agree in both directions: the box that lists a line must be the one the
        // line names as its own.
        EXPECT_EQ(line->Box, box) << "line " << i;
      }
    for (std::int32_t c = 0; c < box->ChildCount(); ++c) check(box->Child(c));
  };
  for (std::int32_t p = 0; p < doc.Pages->Count; ++p) check(doc.Pages->Get<TPage>(p));
  // Tab walks the damaged table to its end.
  std::int32_t at = 0;
  // The walk ends when the caret leaves the table, and after six steps at the latest, so a Tab
  // that stays in one place cannot hang the test.
  for (int step = 0; step < 6 && IsParInTable(doc, at); ++step) {
    // Stepping on from the last cell can add a row, so the step is made inside an operation, with
    // none given to record it.
    doc.BeginOperation(nullptr);
    SelectNextCell(doc, at);
    doc.EndOperation();
    at = doc.Caret.Par;
  }
  EXPECT_LT(doc.Pages->Count, 8);
}

namespace {

// Collects the right edges of the row's cells from left to right; a cell's width is the difference
// to the edge before it. {1000, 1500, 2000, 3000} in a row starting at 0 means widths of 1000,
// 500, 500 and 1000.
std::vector<std::int32_t> Rights(TDoc& doc, std::int32_t par) {
  std::vector<std::int32_t> out;
  const TTableRow& row = *GetTableRow(doc, par);
  for (std::int32_t i = 0; i < GetTableRowCellCount(row); ++i) out.push_back(GetTableCellRight(row, i));
  return out;
}

}  // namespace

TEST_F(Tables, ColumnsGoBesideTheSelectedCells) {
  struct TCase {
    const char* Name;
    std::uint8_t Kind;
    std::vector<std::pair<std::int32_t, std::int32_t>> Runs;  // empty: the caret in CaretPar
    std::int32_t CaretPar;
    std::vector<std::string> Want;
    std::vector<std::int32_t> WantRights;  // of the second row
  };
  // As many columns come in as cells are selected, one for a bare caret, and both rows get them
  // whichever row the caret is in. Each new column is 1000 wide and pushes the later edges right.
  // A caret at the row end counts as standing behind the last cell, so "left" of it adds a column
  // at the end.
  const TCase cases[] = {
      {"right of the last cell", okColumnsRight, {}, 3,
       {"Before", "r0c0", "r0c1", "r0c2", "", "|", "r1c0", "r1c1", "r1c2", "", "|", "After"},
       {1000, 2000, 3000, 4000}},
      {"two cells to the left", okColumnsLeft, {{1, 2}}, 0,
       {"Before", "", "", "r0c0", "r0c1", "r0c2", "|", "", "", "r1c0", "r1c1", "r1c2", "|", "After"},
       {1000, 2000, 3000, 4000, 5000}},
      {"left of the middle", okColumnsLeft, {}, 6,
       {"Before", "r0c0", "", "r0c1", "r0c2", "|", "r1c0", "", "r1c1", "r1c2", "|", "After"},
       {1000, 2000, 3000, 4000}},
      {"at the row end", okColumnsLeft, {}, 4,
       {"Before", "r0c0", "r0c1", "r0c2", "", "|", "r1c0", "r1c1", "r1c2", "", "|", "After"},
       {1000, 2000, 3000, 4000}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, 2, 3);  // 1 2 3 | 5 6 7 |
    testsupport::FixCellWidths(doc, 1);
    if (c.Runs.empty()) {
      doc.Caret = TTextPos{c.CaretPar, 0, 0, 0};
    } else {
      SelectPars(doc, c.Runs);
    }
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(c.Kind, {}); })) << c.Name;
    EXPECT_EQ(TableTexts(doc), c.Want) << c.Name;
    // The list ends with the last cell of the second row, "|" and "After", so size - 3 is a
    // paragraph of that row. With 12 entries that is 9, in front of the row end at 10.
    const std::int32_t secondRow = static_cast<std::int32_t>(c.Want.size()) - 3;
    EXPECT_EQ(Rights(doc, secondRow), c.WantRights) << c.Name;
  }
}

// A column in a long table is inserted row by row from the bottom, and the
// paragraph numbers are renewed once at the end: every paragraph must still
// know its own number after the insertion, its undo and its redo.
TEST_F(Tables, AColumnInALongTableUndoesAndRedoesExactly) {
  const auto numbersInOrder = [](TDoc& doc) {
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i)
      if (doc.GetPar(i)->Index != i) return false;
    return true;
  };
  for (const std::uint8_t kind : {okColumnsRight, okColumnsLeft}) {
    TDoc doc(false);
    MakeTable(doc, 200, 3);
    testsupport::FixCellWidths(doc, 1);
    doc.Caret = TTextPos{2, 0, 0, 0};
    const std::int32_t before = doc.GetParCount();
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(kind, {}); }));
    // One new cell in each of the 200 rows, and no new row ends.
    EXPECT_EQ(doc.GetParCount(), before + 200);
    EXPECT_TRUE(numbersInOrder(doc));
    const std::vector<std::string> texts = TableTexts(doc);
    // The caret is in "r0c1" at 2. A column to the right comes after it and leaves the text at 2;
    // a column to the left takes number 2 with an empty cell.
    EXPECT_EQ(texts[2], kind == okColumnsRight ? "r0c1" : "");
    EXPECT_EQ(texts[texts.size() - 3], "r199c2");
    EXPECT_EQ(texts.back(), "After");
    // RunExact has left the document redone, and the numbers were checked in that state. This
    // further undo makes it possible to check them in the undone state too.
    doc.UndoStep(true);
    EXPECT_EQ(doc.GetParCount(), before);
    EXPECT_TRUE(numbersInOrder(doc));
  }
}

TEST_F(Tables, AColumnAtAnEdgeSomeRowsLackWidensTheirCell) {
  TDoc doc(false);
  MakeTable(doc, 2, 3);
  testsupport::FixCellWidths(doc, 1);
  TableCellValue(Row(doc, 5), 0, tcRight) = 1500;  // the second row has no edge at 1000
  TTableRow* row0 = &Row(doc, 1);
  doc.ClearTableCache();
  TTableInsertPick pick;
  pick.Kind = 2;
  pick.TablePar = 1;
  pick.SourceRow = row0;
  pick.Edge = 1000;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okPendingTableEdit, {&pick}); }));
  EXPECT_EQ(TableTexts(doc), (std::vector<std::string>{"Before", "r0c0", "", "r0c1", "r0c2", "|", "r1c0", "r1c1",
                                                        "r1c2", "|", "After"}));
  EXPECT_EQ(Rights(doc, 1), (std::vector<std::int32_t>{1000, 2000, 3000, 4000}));
  // The second row's first cell runs from 0 to 1500, across the wanted edge at 1000. It is not cut
  // in two but grows by the 1000 of the new column to 2500, and the edges behind it move by the
  // same amount. The row starts at 6 now, since the row above has gained a paragraph.
  EXPECT_EQ(Rights(doc, 6), (std::vector<std::int32_t>{2500, 3000, 4000})) << "the cell over the edge widens";
  EXPECT_EQ(doc.Caret.Par, 2) << "the caret goes to the new cell";
  // An edge right of every row changes nothing.
  pick.Edge = 9000;
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okPendingTableEdit, {&pick}); }));
}

TEST_F(Tables, AColumnInAColumnSelectionTakesRoomFromTheSelectedCells) {
  TDoc doc(false);
  MakeTable(doc, 2, 3);
  testsupport::FixCellWidths(doc, 1);
  // The middle column (r0c1 and r1c1), a column selection.
  SelectPars(doc, {{2, 2}, {6, 6}});
  // Makes sure that the two separate runs are taken as a column selection, as the different way of
  // finding room depends on it.
  ASSERT_EQ(GetTableSelectionKind(doc), tskColumns);
  TTableInsertPick pick;
  pick.Kind = 2;
  pick.TablePar = 1;
  pick.SourceRow = &Row(doc, 1);
  pick.Edge = 2000;
  // The selected cell reaches from 1000 to 2000. The new cell takes the half from 1500 to 2000, so
  // the table stays 3000 wide instead of growing by a column.
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okPendingTableEdit, {&pick}); }));
  // The selected cell gives up a half of its width to the new one.
  EXPECT_EQ(Rights(doc, 1), (std::vector<std::int32_t>{1000, 1500, 2000, 3000}));
}

TEST_F(Tables, AFullRowRefusesEveryCellInsertion) {
  TDoc doc(false);
  MakeTable(doc, 1, 63);
  testsupport::FixCellWidths(doc, 1);
  doc.Caret = TTextPos{1, 0, 0, 0};
  // The check shows the message itself when it says no, so its callers need not.
  EXPECT_FALSE(CheckColumnLimit(doc));
  EXPECT_EQ(host.Shown.size(), 1u);
  std::uint8_t right = 0;
  TTableInsertPick pick;
  pick.Kind = 2;
  pick.TablePar = 1;
  pick.SourceRow = &Row(doc, 1);
  pick.Edge = 1000;
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okColumnsLeft, {}); }));
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okColumnsRight, {}); }));
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okInsertCells, {&right}); }));
  EXPECT_FALSE(RunExact(doc, [&] { doc.PerformOperation(okPendingTableEdit, {&pick}); }));
  // One message from the direct check and one from each of the four refused operations.
  EXPECT_EQ(host.Shown, std::vector<std::string>(5, ColumnLimitMessage));
  EXPECT_EQ(GetTableRowCellCount(Row(doc, 1)), 63);
  // 62 cells may still take one.
  TDoc smaller(false);
  MakeTable(smaller, 1, 62);
  smaller.Caret = TTextPos{1, 0, 0, 0};
  EXPECT_TRUE(CheckColumnLimit(smaller));
}

TEST_F(Tables, InsertedCellsPushTheOthersRightOrDown) {
  struct TCase {
    const char* Name;
    std::uint8_t Down;
    std::int32_t CaretPar;
    std::vector<std::string> Want;
  };
  // Pushing right changes one row, which ends up a cell longer than the others. Pushing down moves
  // the column from the caret on by a row: "r1c0" lands beside "r2c1", and "r2c0" needs a new last
  // row, whose other cell stays empty.
  const TCase cases[] = {
      {"right", 0, 5, {"Before", "r0c0", "r0c1", "|", "r1c0", "", "r1c1", "|", "r2c0", "r2c1", "|", "After"}},
      {"down", 1, 4,
       {"Before", "r0c0", "r0c1", "|", "", "r1c1", "|", "r1c0", "r2c1", "|", "r2c0", "", "|", "After"}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, 3, 2);  // 1 2 | 4 5 | 7 8 |
    testsupport::FixCellWidths(doc, 1);
    doc.Caret = TTextPos{c.CaretPar, 0, 0, 0};
    std::uint8_t down = c.Down;
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okInsertCells, {&down}); })) << c.Name;
    EXPECT_EQ(TableTexts(doc), c.Want) << c.Name;
  }
}

TEST_F(Tables, TextBecomesATable) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Pars;
    std::int32_t First, Last;  // the selected paragraphs
    std::int32_t Columns, Rows, Separator;
    std::vector<std::string> Want;
  };
  // The text is cut at the separator until the columns are used up, and what is left over stays in
  // the last cell: "a,b,c" for two columns gives "a" and "b,c". A separator of 2 means one cell
  // per paragraph, so three paragraphs in two columns make two rows, the second filled up with an
  // empty cell. The row count is a wish: five rows for two paragraphs still give two.
  const TCase cases[] = {
      {"surplus commas stay", {"Before", "a,b,c", "After"}, 1, 1, 2, 1, ',', {"Before", "a", "b,c", "|", "After"}},
      {"an en dash counts as '-'", {"Before", "one\x96two", "After"}, 1, 1, 2, 1, '-',
       {"Before", "one", "two", "|", "After"}},
      {"paragraphs, the short row padded", {"Before", "p1", "p2", "p3", "After"}, 1, 3, 2, 2, 2,
       {"Before", "p1", "p2", "|", "p3", "", "|", "After"}},
      {"a page break becomes a line break", {"Before", "a\x0c" "b,c", "After"}, 1, 1, 2, 1, ',',
       {"Before", "a\x07" "b", "c", "|", "After"}},
      {"tabs at the start of the last piece go", {"x\t\t\ty", "z"}, 0, 0, 2, 1, '\t', {"x", "y", "|", "z"}},
      {"no rows past the selection", {"Before", "p1", "p2", "After"}, 1, 2, 1, 5, 2,
       {"Before", "p1", "|", "p2", "|", "After"}},
      {"the story keeps a last paragraph", {"Before", "a,b"}, 1, 1, 2, 1, ',', {"Before", "a", "b", "|", ""}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    Fill(doc, c.Pars);
    SetSelection(doc, c.First, 0, c.Last, doc.GetPar(c.Last)->GetLength(), 0);
    // Copied from the constant case because the operation takes the addresses of variables it
    // could write to.
    std::int32_t columns = c.Columns, rows = c.Rows, separator = c.Separator;
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okInsertTableFromTemplate, {&columns, &rows, &separator}); }))
        << c.Name;
    EXPECT_EQ(TableTexts(doc), c.Want) << c.Name;
    ASSERT_TRUE(HasSelection(doc)) << c.Name;
    EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, c.First) << c.Name;
    // Finds the last "|" from behind. The base of a reverse iterator points one past its element,
    // hence the - 1: for {"Before", "a", "b,c", "|", "After"} it gives 4 - 1 = 3. From the first
    // selected paragraph up to this one all must be in the table, and nothing outside.
    const auto lastRowEnd = static_cast<std::int32_t>(std::find(c.Want.rbegin(), c.Want.rend(), "|").base() - c.Want.begin()) - 1;
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
      EXPECT_EQ(IsParInTable(doc, p), p >= c.First && p <= lastRowEnd) << c.Name << " " << p;
  }
}

// Rows made below a table take its width spread over their own cell count;
// an edge that lands next to one of the table's columns takes its exact value.
TEST_F(Tables, TextConvertedBelowATableSnapsToItsColumns) {
  TDoc doc(false);
  MakeTable(doc, 2, 4);  // "Before", two rows of four cells (row ends 5 and 10), "After"
  const std::int32_t edges[] = {1000, 1334, 1700, 2000};
  for (const std::int32_t rowEnd : {5, 10}) {
    TTableRow& above = Row(doc, rowEnd);
    // Without a preferred width, layout leaves the edges set here as they are.
    above.Values[trPreferredWidth] = 0;
    for (std::int32_t c = 0; c < 4; ++c) TableCellValue(above, c, tcRight) = edges[c];
  }
  doc.ClearTableCache();
  SetSelection(doc, 11, 0, 11, doc.GetPar(11)->GetLength(), 0);
  std::int32_t columns = 3, rows = 1, separator = ',';
  // The new row takes the width of 2000 from the table above. Three equal cells would end at 667,
  // 1333 and 2000; 1333 is next to the column edge at 1334 and takes that value, while 667 has no
  // edge close to it. "After" holds no comma, so it fills the first cell at 11, two empty cells
  // follow, and the row ends at 14.
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okInsertTableFromTemplate, {&columns, &rows, &separator}); }));
  ASSERT_TRUE(IsRowEndPar(doc, 14));
  EXPECT_EQ(Rights(doc, 14), (std::vector<std::int32_t>{667, 1334, 2000}));
}

TEST_F(Tables, ASectionBreakInConvertedTextGoes) {
  TDoc doc(false);
  Fill(doc, {"Before", "ab", "After"});
  doc.BeginOperation(nullptr);
  TMemory brk;
  brk.AppendByte(12);
  brk.AppendByte(0);
  brk.AppendByte(1);
  InsertPlainText(doc, brk, TTextPos{1, 1, 0, 0}, 0);  // "a" ends a section, "b" starts the next
  doc.EndOperation();
  doc.ClearUndoHistory();
  // Checks the starting point: if the insertion had made no section break, the final loop would
  // pass without having tested anything.
  ASSERT_TRUE(doc.GetPar(1)->GetSectionBreak());
  SetSelection(doc, 1, 0, 2, 1, 0);
  std::int32_t columns = 1, rows = 2, separator = 2;
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okInsertTableFromTemplate, {&columns, &rows, &separator}); }));
  EXPECT_EQ(TableTexts(doc), (std::vector<std::string>{"Before", "a", "|", "b", "|", "After"}));
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) EXPECT_FALSE(doc.GetPar(p)->GetSectionBreak()) << p;
}

TEST_F(Tables, RowsBecomeText) {
  struct TCase {
    const char* Name;
    std::int32_t Separator;
    std::vector<std::string> Want;
  };
  // The case named "paragraphs" uses the separator 2, which leaves each cell's paragraph as it is;
  // a character joins the cells of a row into one paragraph with that character between them.
  const TCase cases[] = {
      {"tabs", '\t', {"Before", "r0c0\tr0c1\tr0c2", "After"}},
      {"paragraphs", 2, {"Before", "r0c0", "r0c1", "r0c2", "After"}},
      {"commas", ',', {"Before", "r0c0,r0c1,r0c2", "After"}},
  };
  for (const auto& c : cases) {
    TDoc doc(false);
    MakeTable(doc, 1, 3);
    testsupport::FixCellWidths(doc, 1);
    doc.Caret = TTextPos{2, 0, 0, 0};
    // The separator is read from the global options and not passed along, so it has to be set
    // before each conversion.
    Options.Internal.TableToText_CellSep = c.Separator;
    EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okTableToText, {}); })) << c.Name;
    EXPECT_EQ(TableTexts(doc), c.Want) << c.Name;
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p) EXPECT_FALSE(IsParInTable(doc, p)) << c.Name << " " << p;
    ASSERT_TRUE(HasSelection(doc));
    // The converted text ends up selected, from paragraph 1 to the end of the last paragraph
    // before "After". That is paragraph 1 alone for tabs and commas, and 1 to 3 when each cell
    // keeps its own.
    EXPECT_TRUE(FragmentsEqual(*doc.Selection->GetItem(0),
                               TFragment{{1, 0, 0, 0}, {doc.GetParCount() - 2, doc.GetPar(doc.GetParCount() - 2)->GetLength(), 0, 0}}))
        << c.Name;
    if (c.Separator == '\t') {
      // Tabs alone would not keep the columns in line, so the paragraph gets a tab stop at the
      // right edge of each former cell: 1000, 2000 and 3000.
      const TTabTable* stops = GetTabManager()->GetTable(doc.GetPar(1)->ParFormat().TabTable);
      ASSERT_NE(stops, nullptr);
      ASSERT_EQ(stops->Count(), 3);
      for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(TabStopPosition(stops->GetStop(i)), 1000 * (i + 1));
    }
  }
  // Only the selected row: the rows above and below stay tables.
  TDoc doc(false);
  MakeTable(doc, 3, 2);  // 1 2 | 4 5 | 7 8 |
  testsupport::FixCellWidths(doc, 1);
  // The run includes the row end at 6, which makes this a selection of the whole row and not just
  // of its two cells.
  SelectPars(doc, {{4, 6}});
  ASSERT_EQ(GetTableSelectionKind(doc), tskRows);
  Options.Internal.TableToText_CellSep = '\t';
  EXPECT_TRUE(RunExact(doc, [&] { doc.PerformOperation(okTableToText, {}); }));
  EXPECT_EQ(TableTexts(doc),
            (std::vector<std::string>{"Before", "r0c0", "r0c1", "|", "r1c0\tr1c1", "r2c0", "r2c1", "|", "After"}));
  // The middle row has become the single plain paragraph 4, and the row below it starts at 5 as a
  // table of its own.
  EXPECT_FALSE(IsParInTable(doc, 4));
  EXPECT_TRUE(IsParInTable(doc, 5));
  // The row a merge ran into becomes text: the row above keeps no merge
  // start that nothing continues.
  TDoc merged(false);
  MakeTable(merged, 3, 2);
  testsupport::FixCellWidths(merged, 1);
  TableCellValue(Row(merged, 1), 0, tcMerge) = cmMergedFirst;
  TableCellValue(Row(merged, 4), 0, tcMerge) = cmMergedContinue;
  merged.ClearTableCache();
  SelectPars(merged, {{4, 6}});
  EXPECT_TRUE(RunExact(merged, [&] { merged.PerformOperation(okTableToText, {}); }));
  EXPECT_EQ(TableCellValue(Row(merged, 1), 0, tcMerge), cmNone);
  // The options outlive the test, so the separator is left at the paragraph setting rather than at
  // a tab.
  Options.Internal.TableToText_CellSep = 2;
}

// Undoing a change of table properties brings the table back into view,
// even when the caret stood far from it.
TEST_F(Tables, UndoingTablePropertiesShowsTheTable) {
  TDoc doc(false);
  std::vector<std::string> pars{"Before"};
  // The many lines make the document much taller than the view of 200 set below, so the table can
  // be scrolled out of sight.
  for (int i = 0; i < 120; ++i) pars.push_back("line " + std::to_string(i));
  Fill(doc, pars);
  doc.Caret = TTextPos{1, 0, 0, 0};
  Insert(doc, 2, 2);  // 1-6
  testsupport::FixCellWidths(doc, 1);
  doc.ClearUndoHistory();
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  // Caret and selection go to the far end before the change, so that bringing the caret into view
  // cannot also bring the table into view.
  doc.Caret = TTextPos{last, 0, 0, 0};
  doc.Selection->SetFragment(last, 0, last, 0);
  // The view below gets no window, so painting is held off until the end of the test.
  doc.SetFlag(mfPaintingSuspended, true);
  SetDocView(doc, nullptr, 400, 200);
  PaginateRange(doc, 0, 0x7FFFFFFF);
  // The pages are built and placed before the change, since scrolling to the end needs the extent
  // of the document.
  ArrangePages(doc);
  TFormatRowsRequest wider;
  wider.Rows = {&Row(doc, 1)};
  TRowData d = Row(doc, 1).Values;
  // Moves the right edge of the second cell from 2000 to 2600, a change that the undo has to take
  // back as well as show.
  d[trHeaderSize + trCellSize + tcRight] = 2600;
  wider.NewRows = {d};
  wider.TablePar = 1;
  doc.PerformOperation(okTableProperties, {&wider});
  ASSERT_EQ(doc.HistoryIndex, 0);
  doc.ScrollTo({0, doc.Extent.Y});
  // Makes sure the view really has left the table, which is near the top; otherwise the checks
  // after the undo would hold without any scrolling.
  ASSERT_GT(doc.ViewOrigin.Y, 1000);
  doc.UndoStep(true);
  EXPECT_EQ(GetTableCellRight(Row(doc, 1), 1), 2000);
  TTextPos at{1, 0, 0, 0};
  LocatePos(doc, at, false);
  const TLine* line = doc.GetPar(1)->GetLine(0);
  std::int32_t x = 0, y = 0;
  // Gives the place in the document where the content of the box holding the table's first line
  // begins, inside its left and top margins.
  line->Box->GetAbsolutePos(line->Box->PixelMargins().Left, line->Box->PixelMargins().Top, x, y);
  // The two limits keep the first cell in view: the view may start no lower than y, and at least
  // 50 below y must fit into its height of 200. The origin therefore lies between y - 150 and y.
  EXPECT_LE(doc.ViewOrigin.Y, y);
  EXPECT_GE(doc.ViewOrigin.Y + 200, y + 50);
  doc.SetFlag(mfPaintingSuspended, false);
}
