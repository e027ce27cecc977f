// Side-border drags of tables applied as one "format table" operation.
#include "ui/docwindow/TableBorderDrag.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "operations/TableRows.h"

namespace {

// Computes new column edges, row heights and table positions after a table drag and hands them to
// the document. Each Apply function copies a row's Values, edits the copy and leaves the live row
// alone; the row pointers and copies travel side by side in a TFormatRowsRequest to one
// PerformOperation call, or none when nothing would change. Side-border drags first pick their
// rows with BorderDragRows and work on TDragRow summaries, which are written back into the copies;
// row, move and resize drags edit the copies directly.
TDragRow dragRowOf(const TTableRow& Row) {
  TDragRow r;
  r.Left = GetTableRowLeft(Row);
  const std::int32_t n = GetTableRowCellCount(Row);
  for (std::int32_t i = 0; i < n; ++i) {
    r.Rights.push_back(GetTableCellRight(Row, i));
    r.Merged.push_back(GetTableCellMerge(Row, i) != cmNone);
    // One row alone cannot show this; ApplyColumnBorderDrag fills it in once it knows the
    // neighbouring rows.
    r.MergeOutside.push_back(false);
  }
  return r;
}

// Whether the cell left or right of the border continues a merge from the row above.
bool continuesMerge(const TTableRow& Row, std::int32_t Border) {
  const TDragRow r = dragRowOf(Row);
  std::int32_t left, right;
  FindBorderCells(r, Border, left, right);
  for (std::int32_t cell : {left, right})
    if (cell >= 0 && GetTableCellMerge(Row, cell) == cmMergedContinue) return true;
  return false;
}

// Compares whole paragraphs with both ends included, so ranges 5 to 8 and 8 to 10 overlap.
bool overlaps(const TFragment& A, const TFragment& B) {
  return !(A.EndPos.Par < B.StartPos.Par || B.EndPos.Par < A.StartPos.Par);
}

}  // namespace

std::vector<TTableRow*> BorderDragRows(TDoc& Doc, std::int32_t Par, std::int32_t Border) {
  TList list;
  TFragment range;
  GetTableRows(Doc, Par, list, range);
  std::vector<TTableRow*> all;
  for (std::int32_t i = 0; i < list.Count; ++i) all.push_back(list.Get<TTableRow>(i));
  // With whole cells selected, only the rows the selection touches.
  const bool cells = !Doc.Selection->IsEmpty() && IsWholeCellsFragment(Doc, *Doc.Selection);
  // Rows are marked first and collected afterwards, so a row reached both directly and through a
  // merge appears once, and the table's order is kept.
  std::vector<bool> take(all.size(), false);
  for (std::size_t k = 0; k < all.size(); ++k) {
    std::int32_t left, right;
    FindBorderCells(dragRowOf(*all[k]), Border, left, right);
    // A negative index means no cell on that side; a row with neither does not have this border.
    if (left < 0 && right < 0) continue;
    if (cells) {
      bool touched = false;
      for (std::int32_t f = 0; f < Doc.Selection->GetCount(); ++f)
        touched = touched || overlaps(all[k]->Range, *Doc.Selection->GetItem(f));
      if (!touched) continue;
    }
    take[k] = true;
    // The run grows up and down along merged cells beside the border.
    for (std::size_t up = k; up > 0 && continuesMerge(*all[up], Border); --up) take[up - 1] = true;
    // The test is on the lower row itself, since a continuing cell belongs to the row above it.
    // With row 0 starting a merge and rows 1 and 2 continuing it, k = 0 takes 1 and 2 and stops at
    // row 3. Rows added this way skip the selection test, so a merge is not torn apart.
    for (std::size_t down = k + 1; down < all.size() && continuesMerge(*all[down], Border); ++down) take[down] = true;
  }
  std::vector<TTableRow*> rows;
  for (std::size_t k = 0; k < all.size(); ++k)
    if (take[k]) rows.push_back(all[k]);
  return rows;
}

TBorderRange TableBorderRange(TDoc& Doc, std::int32_t Par, std::int32_t Border) {
  std::vector<TDragRow> rows;
  for (TTableRow* r : BorderDragRows(Doc, Par, Border)) rows.push_back(dragRowOf(*r));
  // With no row at the border this gets an empty list; StartBorderDrag therefore also asks
  // BorderDragRows before it trusts a range open on both sides.
  return PlainBorderRange(rows, Border);
}

std::int32_t ApplyColumnBorderDrag(TDoc& Doc, std::int32_t Par, std::int32_t Border, std::int32_t Delta,
                                   std::int32_t Variant) {
  const std::vector<TTableRow*> rows = BorderDragRows(Doc, Par, Border);
  if (rows.empty() || Delta == 0) return -1;
  TList list;
  TFragment table;
  GetTableRows(Doc, Par, list, table);
  std::vector<TTableRow*> all;
  for (std::int32_t i = 0; i < list.Count; ++i) all.push_back(list.Get<TTableRow>(i));
  std::vector<TDragRow> drag;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    TDragRow r = dragRowOf(*rows[k]);
    // A merged cell that goes on above the first or below the last dragged row.
    const auto found = std::find(all.begin(), all.end(), rows[k]);
    // Found by pointer, as both lists come from GetTableRows; -1 rules out the look at the row
    // below.
    const std::int32_t index = found == all.end() ? -1 : static_cast<std::int32_t>(found - all.begin());
    for (std::size_t i = 0; i < r.Rights.size(); ++i) {
      if (!r.Merged[i]) continue;
      const auto cell = static_cast<std::int32_t>(i);
      const bool fromAbove = k == 0 && GetTableCellMerge(*rows[k], cell) == cmMergedContinue;
      // The row below is matched by cell index, and the count check keeps that index valid when
      // the row has fewer cells.
      const bool below = k + 1 == rows.size() && index >= 0 && index + 1 < list.Count &&
                         cell < GetTableRowCellCount(*list.Get<TTableRow>(index + 1)) &&
                         GetTableCellMerge(*list.Get<TTableRow>(index + 1), cell) == cmMergedContinue;
      r.MergeOutside[i] = fromAbove || below;
    }
    drag.push_back(std::move(r));
  }
  // A Ctrl drag over a selection of cells: each row's selected spans.
  if (Variant == bvShared && IsCellwiseSelection(Doc)) {
    TCompoundFragment* split = SplitFragmentsByRows(Doc, *Doc.Selection);
    for (std::int32_t f = 0; f < split->GetCount(); ++f) {
      const TFragment& piece = *split->GetItem(f);
      std::int32_t left = 0, right = 0, l2 = 0, r2 = 0;
      // Only the left edge of the first cell and the right edge of the last are kept; l2 and r2
      // are discarded. Cells 0 to 1440 and 1440 to 2880 give the span 0 to 2880.
      if (!GetCellBounds(Doc, piece.StartPos.Par, left, r2) || !GetCellBounds(Doc, piece.EndPos.Par, l2, right)) continue;
      for (std::size_t k = 0; k < rows.size(); ++k)
        if (overlaps(rows[k]->Range, piece)) drag[k].Spans.emplace_back(left, right);
    }
    // The split fragments are a separate object that has to be released here, after the spans are
    // copied out.
    ReleaseCompoundFragment(split);
  }
  // The plain range has to come from the edges before the drag, because ReleaseColumnBorder
  // changes the rows in drag in place.
  std::vector<TDragRow> plainRows = drag;
  const TBorderRange plain = PlainBorderRange(plainRows, Border);
  const std::int32_t used = ReleaseColumnBorder(drag, Border, Delta, Variant, plain);
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  bool changed = false;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    TRowData data = rows[k]->Values;
    data[trLeft] = drag[k].Left;
    // Row values are one flat array: the header, then trCellSize values per cell, so the right
    // edge of cell 2 sits at trHeaderSize + 2 * trCellSize + tcRight.
    for (std::size_t i = 0; i < drag[k].Rights.size(); ++i)
      data[static_cast<std::size_t>(trHeaderSize + static_cast<std::int32_t>(i) * trCellSize + tcRight)] = drag[k].Rights[i];
    changed = changed || data != rows[k]->Values;
    // Unchanged rows go in too, keeping Rows and NewRows paired by index.
    request.Rows.push_back(rows[k]);
    request.NewRows.push_back(data);
  }
  if (!changed) return -1;
  Doc.PerformOperation(okTableProperties, {&request});
  return used;
}

bool ApplyRowBorderDrag(TDoc& Doc, std::int32_t Par, std::int32_t NewHeight, bool Downward) {
  TTableRow* row = GetTableRow(Doc, Par);
  if (!row) return false;
  // A row without cells starts as false; otherwise the loop would leave it counted as fully
  // merged.
  bool allMerged = GetTableRowCellCount(*row) > 0;
  for (std::int32_t i = 0; i < GetTableRowCellCount(*row); ++i) allMerged = allMerged && GetTableCellMerge(*row, i) != cmNone;
  const std::int32_t current = row->Values[trHeight];
  const std::int32_t height = ReleasedRowHeight(current, std::max(0, NewHeight), allMerged, Downward);
  if (height == current) return false;
  TFormatRowsRequest request;
  TFragment range;
  GetRowRange(Doc, Par, range);
  request.TablePar = range.StartPos.Par;
  request.Rows.push_back(row);
  TRowData data = row->Values;
  data[trHeight] = height;
  request.NewRows.push_back(data);
  Doc.PerformOperation(okTableProperties, {&request});
  return true;
}

TBorderRange TableMoveRange(TDoc& Doc, std::int32_t Par) {
  TBorderRange r;
  TList list;
  TFragment table;
  GetTableRows(Doc, Par, list, table);
  if (list.Count == 0) return r;
  std::int32_t left = std::numeric_limits<std::int32_t>::max(), right = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t i = 0; i < list.Count; ++i) {
    const TTableRow& row = *list.Get<TTableRow>(i);
    left = std::min(left, GetTableRowLeft(row));
    const std::int32_t n = GetTableRowCellCount(row);
    if (n > 0) right = std::max(right, GetTableCellRight(row, n - 1));
  }
  const TSection* section = Doc.GetSectionOfPar(Par);
  // Without a section the frame ends at the table's own right edge, so there is no room to the
  // right.
  const std::int32_t frame = section ? section->PageParams.TextWidth : right;
  // Zero always stays in the range, even for a table wider than its frame. Left 500, right 8000
  // and a frame of 9000 give -500 to 1000.
  r.Min = std::min(0, -left);
  r.Max = std::max(0, frame - right);
  return r;
}

bool ApplyTableMove(TDoc& Doc, std::int32_t Par, std::int32_t Shift) {
  // A shift that is too long is shortened to the limit, not refused: 1500 with a maximum of 1000
  // moves the table by 1000.
  Shift = TableMoveRange(Doc, Par).Clamp(Shift);
  if (Shift == 0) return false;
  TList list;
  TFragment table;
  GetTableRows(Doc, Par, list, table);
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  for (std::int32_t i = 0; i < list.Count; ++i) {
    TTableRow* row = list.Get<TTableRow>(i);
    TRowData data = row->Values;
    // Edges are positions, not widths, so the left edge and every cell's right edge must move
    // together or the first cell would change width.
    data[trLeft] += Shift;
    for (std::int32_t c = 0; c < GetTableRowCellCount(*row); ++c)
      data[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcRight)] += Shift;
    request.Rows.push_back(row);
    request.NewRows.push_back(data);
  }
  Doc.PerformOperation(okTableProperties, {&request});
  return true;
}

bool ApplyTableResize(TDoc& Doc, std::int32_t Par, double WidthFactor, std::int32_t HeightChange,
                      const std::vector<TLaidOutRow>& Heights, std::int32_t MaxRowHeight) {
  TList list;
  TFragment table;
  GetTableRows(Doc, Par, list, table);
  if (list.Count == 0) return false;
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t i = 0; i < list.Count; ++i) left = std::min(left, GetTableRowLeft(*list.Get<TTableRow>(i)));
  std::int64_t total = 0;
  for (const TLaidOutRow& h : Heights) total += h.Height;
  // A total of 1000 with a change of 500 gives 1.5; without laid-out heights the factor stays 1
  // and avoids a division by zero.
  const double heightFactor = total > 0 ? static_cast<double>(total + HeightChange) / static_cast<double>(total) : 1.0;
  // Halves go to the even neighbour.
  const auto scaled = [left, WidthFactor](std::int32_t Edge) {
    // With left 100 and factor 1.5, edge 1101 becomes 1501.5, rounded to 1502, plus 100: 1602. The
    // table's leftmost edge stays put.
    return static_cast<std::int32_t>(std::nearbyint((Edge - left) * WidthFactor)) + left;
  };
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  bool changed = false;
  for (std::int32_t i = 0; i < list.Count; ++i) {
    TTableRow* row = list.Get<TTableRow>(i);
    TRowData data = row->Values;
    data[trLeft] = scaled(data[trLeft]);
    for (std::int32_t c = 0; c < GetTableRowCellCount(*row); ++c) {
      auto& right = data[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcRight)];
      right = scaled(right);
    }
    const auto laidOut = std::find_if(Heights.begin(), Heights.end(), [row](const TLaidOutRow& h) { return h.Row == row; });
    // A purely sideways resize leaves the heights alone, as do rows that have no entry in Heights.
    if (laidOut != Heights.end() && laidOut->Pieces > 0 && HeightChange != 0) {
      // Height is the sum over the row's pieces, so it is shared out among them: 1200 in 2 pieces
      // at factor 1.5 gives 900.
      std::int32_t h = static_cast<std::int32_t>(std::nearbyint(laidOut->Height * heightFactor / laidOut->Pieces));
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // does not allow.
      h = std::clamp(h, NarrowestCell, std::max(NarrowestCell, MaxRowHeight));
      // The sign of the stored height carries meaning and is kept: -400 with a new height of 900
      // becomes -900.
      data[trHeight] = row->Values[trHeight] < 0 ? -h : h;
    }
    changed = changed || data != row->Values;
    request.Rows.push_back(row);
    request.NewRows.push_back(data);
  }
  if (!changed) return false;
  Doc.PerformOperation(okTableProperties, {&request});
  return true;
}
