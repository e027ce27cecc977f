/*
 * Checks how table structure is read from a flat run of paragraphs, where each cell ends with a
 * paragraph and each row with an extra row-end paragraph. The tests build small documents, then
 * ask for cells, rows, tables, columns and merges by paragraph number. Selection tests first set
 * the selection, the caret and the in-table flag together, since the queries read them from the
 * document. Positions are compared as fragments, whose end offset counts the mark that ends the
 * paragraph.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/containers/List.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "tests/document/TextDocFixture.h"

namespace {

TFragment FragmentOf(std::int32_t SP, std::int32_t SO, std::int32_t EP, std::int32_t EO) {
  TFragment f;
  MakeFragment(SP, SO, EP, EO, f);
  return f;
}

// Turns fragments into text so that a failed comparison prints the positions, as in "(5,0)-(7,5)
// ".
std::string Show(const std::vector<TFragment>& Fs) {
  std::string s;
  for (const auto& f : Fs)
    s += "(" + std::to_string(f.StartPos.Par) + "," + std::to_string(f.StartPos.Offset) + ")-(" +
         std::to_string(f.EndPos.Par) + "," + std::to_string(f.EndPos.Offset) + ") ";
  return s;
}

// Fs must not be empty, as the caret goes to the end of its last fragment. A cleared selection
// still has item 0, so the first fragment is written over it and the others are inserted after it.
// The in-table flag is set without a check, so the fragments should lie in a table.
void Select(TDoc& Doc, const std::vector<TFragment>& Fs) {
  Doc.Selection->Clear();
  for (std::size_t i = 0; i < Fs.size(); ++i) {
    if (i == 0) {
      *Doc.Selection->GetItem(0) = Fs[0];
    } else {
      Doc.Selection->Insert(static_cast<std::int32_t>(i), Fs[i]);
    }
  }
  Doc.Caret = Fs.back().EndPos;
  Doc.CurrentParFormat.InTable = 1;
}

void Caret(TDoc& Doc, std::int32_t Par) {
  Doc.Selection->Clear();
  Doc.Caret = TTextPos{Par, 0, 0, 0};
  Doc.CurrentParFormat.InTable = IsParInTable(Doc, Par) ? 1 : 0;
}

using Split = std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)>;
Split SplitRows(const TDoc& Doc, const std::vector<TFragment>& Fs) {
  TCompoundFragment in;
  for (std::size_t i = 0; i < Fs.size(); ++i) {
    if (i == 0) {
      *in.GetItem(0) = Fs[0];
    } else {
      in.Insert(static_cast<std::int32_t>(i), Fs[i]);
    }
  }
  // The split result is a new object that the caller owns; the pointer type carries the release
  // function for it.
  return Split(SplitFragmentsByRows(Doc, in), ReleaseCompoundFragment);
}

// "Before", a 3 x 3 table (paragraphs 1-12), "After".
struct TGrid : TTextDoc {
  TGrid() {
    Add("Before");
    AddTable(3, 3);
    Add("After");
  }
  // A row takes four paragraphs, three cells and the row end, after the one paragraph before the
  // table: Cell(1, 1) is 1 + 4 + 1 = 6 and RowEnd(1) is 8.
  static std::int32_t Cell(int Row, int Col) { return 1 + Row * 4 + Col; }
  static std::int32_t RowEnd(int Row) { return 1 + Row * 4 + 3; }
};

}  // namespace

// The row end counts as cell 3, after cells 0 to 2. It has no width, so both edges are the special
// value RowEndEdge, and its range is the single mark in it.
TEST(TableStructure, RowEndParagraphIsACellOfItsOwn) {
  TGrid t;
  const std::int32_t end = TGrid::RowEnd(1);
  EXPECT_EQ(GetCellNumber(t.doc, end), 3);
  std::int32_t l = 0, r = 0;
  GetCellEdges(t.doc, end, l, r);
  EXPECT_EQ(l, RowEndEdge);
  EXPECT_EQ(r, RowEndEdge);
  GetCellEdges(t.doc, TGrid::Cell(1, 1), l, r);
  EXPECT_EQ(l, 1000);
  EXPECT_EQ(r, 2000);
  TFragment cell;
  GetCellRange(t.doc, end, cell);
  EXPECT_TRUE(FragmentsEqual(cell, FragmentOf(end, 0, end, 1)));
}

TEST(TableStructure, CellOfSeveralParagraphs) {
  TTextDoc t;
  t.Add("x");
  // Plain paragraphs flagged as in a table, without a cell end, belong to the cell that the next
  // cell end closes. So "one", "two" and "three" are one cell.
  for (const char* s : {"one", "two"}) t.doc.GetPar(t.Add(s))->EditParFormat().InTable = 1;
  t.AddRow({"three", "b"}, 0);  // paragraph 3 ends the first cell
  for (std::int32_t par : {1, 2, 3}) {
    TFragment cell;
    GetCellRange(t.doc, par, cell);
    // The end offset is 6: five letters of "three" and the cell end.
    EXPECT_TRUE(FragmentsEqual(cell, FragmentOf(1, 0, 3, 6))) << par;
  }
  TFragment next;
  GetCellRangeAfter(t.doc, 2, 1, next);
  EXPECT_TRUE(FragmentsEqual(next, FragmentOf(4, 0, 4, 2)));
  // Past the table's end the walk stays on its last cell (the row end).
  GetCellRangeAfter(t.doc, 2, 10, next);
  EXPECT_TRUE(FragmentsEqual(next, FragmentOf(5, 0, 5, 1)));
}

TEST(TableStructure, TablesAreCachedByStartUntilCleared) {
  TTextDoc t;
  t.AddTable(2, 2);  // 0-5
  t.Add("between");  // 6
  t.AddTable(1, 3);  // 7-10
  t.Add("end");
  TFragment r;
  // Looked up in reverse order: the cache still keeps them by start.
  GetTableRange(t.doc, 9, r);
  EXPECT_TRUE(FragmentsEqual(r, FragmentOf(7, 0, 10, 1))) << Show({r});
  GetTableRange(t.doc, 2, r);
  EXPECT_TRUE(FragmentsEqual(r, FragmentOf(0, 0, 5, 1)));
  // The size is in bytes. Two lookups in two tables leave two fragments, and the later lookup of
  // paragraph 5 finds the first table again without adding a third.
  ASSERT_EQ(t.doc.TableRangeCache.Size, 2 * static_cast<std::int32_t>(sizeof(TFragment)));
  EXPECT_EQ(reinterpret_cast<const TFragment*>(t.doc.TableRangeCache.Data)[0].StartPos.Par, 0);
  GetTableRange(t.doc, 5, r);
  EXPECT_TRUE(FragmentsEqual(r, FragmentOf(0, 0, 5, 1)));
  EXPECT_EQ(t.doc.TableRowsCache->Count, 2);

  TList rows;
  GetTableRows(t.doc, 8, rows, r);
  ASSERT_EQ(rows.Count, 1);
  EXPECT_EQ(GetTableRowCellCount(*rows.Get<TTableRow>(0)), 3);
  // The list is filled anew, not added to: it held one row from the other table and now holds two.
  GetTableRows(t.doc, 0, rows, r);
  ASSERT_EQ(rows.Count, 2);
  EXPECT_EQ(rows.Get<TTableRow>(1)->RowIndex, 1);
  EXPECT_TRUE(FragmentsEqual(rows.Get<TTableRow>(1)->Range, FragmentOf(3, 0, 5, 1)));

  t.doc.ClearTableCache();
  EXPECT_EQ(t.doc.TableRangeCache.Size, 0);
  EXPECT_EQ(t.doc.TableRowsCache->Count, 0);
}

// Edges a few units apart become one column edge. In the last case 1443 goes, but 1440 and 1442
// both stay although they are only 2 apart, so a result may still hold nearly equal neighbours.
TEST(TableStructure, ColumnEdgesMergeNearlyEqualOnes) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<std::int32_t>> Rows;  // left edge, then cell right edges
    std::vector<std::int32_t> Want;
  };
  const TCase cases[] = {
      {"the more used of two stays", {{0, 2880}, {0, 2880}, {0, 2880}, {0, 2882}}, {0, 2880}},
      {"on a tie the higher goes", {{0, 1000}, {0, 1002}}, {0, 1000}},
      {"the scan moves on two places", {{1440, 1442, 5000}, {1442, 1443, 6000}, {0, 1442}}, {0, 1440, 1442, 5000, 6000}},
  };
  for (const auto& c : cases) {
    // The list holds bare pointers, so the rows are kept alive here until the check is done.
    std::vector<std::unique_ptr<TTableRow>> owned;
    TList rows;
    for (const auto& values : c.Rows) {
      auto row = std::make_unique<TTableRow>();
      row->Values[trLeft] = values[0];
      row->Values[trCellCount] = static_cast<std::int32_t>(values.size() - 1);
      for (std::size_t i = 1; i < values.size(); ++i)
        TableCellValue(*row, static_cast<std::int32_t>(i - 1), tcRight) = values[i];
      rows.Add(row.get());
      owned.push_back(std::move(row));
    }
    // The rows are passed in, so this document needs no table of its own.
    TTextDoc t;
    t.Add("x");
    EXPECT_EQ(GetTableColumnEdges(t.doc, 0, &rows, true), c.Want) << c.Name;
  }
}

// A fragment across rows becomes one piece for each row, without the row ends: from paragraph 2 to
// 9 the pieces are 2-3, 5-7 and 9, leaving out 4 and 8. The outer offsets 1 and 2 are kept.
TEST(TableStructure, SplitByRowsDropsRowEnds) {
  TGrid t;
  // From the middle of row 0 to the middle of row 2.
  auto split = SplitRows(t.doc, {FragmentOf(TGrid::Cell(0, 1), 1, TGrid::Cell(2, 0), 2)});
  EXPECT_EQ(Show(Fragments(*split)), Show({FragmentOf(2, 1, 3, 5), FragmentOf(5, 0, 7, 5), FragmentOf(9, 0, 9, 2)}));
  // A fragment ending on a row end stops at the row's last cell.
  split = SplitRows(t.doc, {FragmentOf(TGrid::Cell(1, 0), 0, TGrid::RowEnd(1), 1)});
  EXPECT_EQ(Show(Fragments(*split)), Show({FragmentOf(5, 0, 7, 5)}));
  // Row ends alone: nothing is left.
  split = SplitRows(t.doc, {FragmentOf(4, 0, 4, 1), FragmentOf(8, 0, 8, 1)});
  EXPECT_TRUE(split->IsEmpty());

  TCompoundFragment cells;
  *cells.GetItem(0) = FragmentOf(TGrid::Cell(1, 0), 2, TGrid::Cell(1, 2), 1);
  // Works in place and, unlike the split by rows, widens to whole cells: the start offset 2 and
  // the end offset 1 are gone from the result.
  SplitFragmentsByCells(t.doc, cells);
  EXPECT_EQ(Show(Fragments(cells)), Show({FragmentOf(5, 0, 5, 5), FragmentOf(6, 0, 6, 5), FragmentOf(7, 0, 7, 5)}));
}

TEST(TableStructure, SelectionKinds) {
  TGrid t;
  struct TCase {
    const char* Name;
    std::vector<TFragment> Selection;
    std::uint8_t Want;
  };
  // Row ends stand for their rows, so all three of them mean the whole table. Rows also count as
  // selected when their cells are covered but the last row end is not, as in 1 to 7. A column
  // needs its cell in every row.
  const TCase cases[] = {
      {"every row end", {FragmentOf(4, 0, 4, 1), FragmentOf(8, 0, 8, 1), FragmentOf(12, 0, 12, 1)}, tskTable},
      {"some row ends", {FragmentOf(4, 0, 4, 1), FragmentOf(8, 0, 8, 1)}, tskRows},
      {"two whole rows", {FragmentOf(1, 0, 7, 5)}, tskRows},
      {"the whole table", {FragmentOf(1, 0, 12, 1)}, tskTable},
      {"a column", {FragmentOf(2, 0, 2, 5), FragmentOf(6, 0, 6, 5), FragmentOf(10, 0, 10, 5)}, tskColumns},
      {"two cells", {FragmentOf(2, 0, 3, 5)}, tskCells},
  };
  for (const auto& c : cases) {
    Select(t.doc, c.Selection);
    EXPECT_EQ(GetTableSelectionKind(t.doc), c.Want) << c.Name;
  }
  Caret(t.doc, TGrid::Cell(1, 1));
  EXPECT_EQ(GetTableSelectionKind(t.doc), tskCells);
}

// When a row has one cell, being in the cell means the row, and when the table has one row too, it
// means the table.
TEST(TableStructure, OneCellRowsStandForRows) {
  TTextDoc t;
  t.Add("x");
  t.AddRow({"alone"}, 0);  // 1, 2
  t.Add("y");
  Caret(t.doc, 1);
  EXPECT_EQ(GetTableSelectionKind(t.doc), tskTable);
  TTextDoc u;
  u.AddRow({"a"}, 0);
  u.AddRow({"b"}, 1);
  u.Add("z");
  Caret(u.doc, 2);
  EXPECT_EQ(GetTableSelectionKind(u.doc), tskRows);
  Select(u.doc, {FragmentOf(0, 0, 0, 2)});  // the text of the first row's one cell
  EXPECT_EQ(GetTableSelectionKind(u.doc), tskRows);
}

// Column 1 is merged over rows 0-2: "top" starts it, rows 1 and 2 continue it.
struct TMerged : TTextDoc {
  TMerged() {
    Add("Before");                                                   // 0
    AddRow({"a", "top", "c"}, 0, {cmNone, cmMergedFirst, cmNone});   // 1-4
    AddRow({"d", "", "f"}, 1, {cmNone, cmMergedContinue, cmNone});   // 5-8
    AddRow({"g", "", "i"}, 2, {cmNone, cmMergedContinue, cmNone});   // 9-12
    AddRow({"j", "k", "l"}, 3, {cmMergedFirst, cmNone, cmNone});     // 13-16
    Add("After");                                                    // 17
  }
};

TEST(TableStructure, VerticalMerges) {
  TMerged t;
  // One entry for each row below that continues the merge, holding the cell's number in that row:
  // cell 1 in rows 1 and 2.
  EXPECT_EQ(GetMergeContinuationCells(t.doc, 2), (std::vector<std::int32_t>{1, 1}));
  EXPECT_TRUE(GetMergeContinuationCells(t.doc, 1).empty());
  // A merge start with nothing below it continues nothing.
  EXPECT_TRUE(GetMergeContinuationCells(t.doc, 13).empty());
  EXPECT_TRUE(IsInMergedCell(t.doc, 10));
  EXPECT_FALSE(IsInMergedCell(t.doc, 9));
  // Any continuing cell leads back to paragraph 2, where the merge starts; an unmerged cell is its
  // own origin.
  EXPECT_EQ(GetMergeOriginPar(t.doc, 10), 2);
  EXPECT_EQ(GetMergeOriginPar(t.doc, 6), 2);
  EXPECT_EQ(GetMergeOriginPar(t.doc, 9), 9);

  // The caret leaves a row end and the merged cell after it.
  TTextDoc u;
  u.AddRow({"a", "b"}, 0, {cmMergedFirst, cmNone});
  u.AddRow({"", "c"}, 1, {cmMergedContinue, cmNone});
  u.Add("z");
  // Paragraph 2 is the first row's end and 3 the continuing cell, so the caret lands on 4, the
  // cell "c". The return value is false even though the caret moved.
  u.doc.Caret = TTextPos{2, 0, 0, 0};
  EXPECT_FALSE(MoveCaretOffRowEnd(u.doc));
  EXPECT_EQ(u.doc.Caret.Par, 4);
}

// Partly selected cells count as well, and the row end at 4 is skipped. With no selection the
// caret's cell is the answer.
TEST(TableStructure, SelectedCellStarts) {
  TGrid t;
  Select(t.doc, {FragmentOf(TGrid::Cell(0, 1), 1, TGrid::Cell(1, 1), 1)});
  EXPECT_EQ(GetSelectedCellStarts(t.doc), (std::vector<std::int32_t>{2, 3, 5, 6}));
  Caret(t.doc, TGrid::Cell(2, 2));
  EXPECT_EQ(GetSelectedCellStarts(t.doc), (std::vector<std::int32_t>{11}));
}

TEST(TableStructure, ColumnCellsIncludeMergesAndTheRowEndColumn) {
  TMerged t;
  TFragment table;
  GetTableRange(t.doc, 1, table);
  // 1001-1999 lies in column 1 within the tolerance.
  Split cells(GetTableColumnCells(t.doc, table, NoRowLimit, 1002, 1998, 0), ReleaseCompoundFragment);
  // The given edges are each 2 off the real 1000 and 2000 and still match. Empty continuing cells
  // are included, one mark long.
  EXPECT_EQ(Show(Fragments(*cells)), Show({FragmentOf(2, 0, 2, 4), FragmentOf(6, 0, 6, 1), FragmentOf(10, 0, 10, 1), FragmentOf(14, 0, 14, 2)}));
  // The limits 1 and 2 leave just the row ends of rows 1 and 2; those at 4 and 16 are out.
  cells.reset(GetTableColumnCells(t.doc, table, 1, RowEndEdge, RowEndEdge, 2));
  EXPECT_EQ(Show(Fragments(*cells)), Show({FragmentOf(8, 0, 8, 1), FragmentOf(12, 0, 12, 1)}));
}

// A table cut short (no row end before the story ends) answers every query.
TEST(TableStructure, DamagedTablesEndTheWalks) {
  // Paragraphs 1 and 2 end as cells, but no row end follows. Table and row then reach to the
  // document's end, the row lookup gives null, and walking five cells on stops at the last one.
  TTextDoc t;
  t.Add("x");
  t.Add("a", TParEnd::Cell);
  t.Add("b", TParEnd::Cell);  // the document ends inside the row
  TFragment r;
  GetTableRange(t.doc, 2, r);
  EXPECT_TRUE(FragmentsEqual(r, FragmentOf(1, 0, 2, 2)));
  GetRowRange(t.doc, 1, r);
  EXPECT_TRUE(FragmentsEqual(r, FragmentOf(1, 0, 2, 2)));
  EXPECT_EQ(GetTableRow(t.doc, 1), nullptr);
  GetCellRangeAfter(t.doc, 1, 5, r);
  EXPECT_TRUE(FragmentsEqual(r, FragmentOf(2, 0, 2, 2)));
  EXPECT_TRUE(GetMergeContinuationCells(t.doc, 1).empty());
  EXPECT_TRUE(GetTableColumnEdges(t.doc, 1, nullptr, true).empty());
  // The kind is not checked: the test asks just that the call comes back.
  Select(t.doc, {FragmentOf(1, 0, 2, 2)});
  (void)GetTableSelectionKind(t.doc);
}
