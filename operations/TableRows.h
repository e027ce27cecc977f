#pragma once
// Row definitions: every change of a table's geometry or row properties is
// recorded through FormatRows (operation kind 64) as one row-format step;
// NormalizeTable is the consistency pass each structural table change ends
// with; distributing rows and columns evenly and aligning new rows to the row
// above only compute new row definitions.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/model/TableRow.h"

class TDoc;
class TCompoundFragment;
struct TFragment;

using TRowData = std::array<std::int32_t, TableRowValueCount>;

struct TFormatRowsRequest {
  std::vector<TTableRow*> Rows;  // the rows to change
  std::vector<TRowData> NewRows;  // their new data, same order
  // -1: leave the cell paragraphs alone; else the alignment the selected cells' paragraphs get.
  std::int32_t CellAlignment = -1;
  std::int32_t TablePar = 0;  // a paragraph of the table (edges and normalisation start there)
};

// A row holds at most 63 cells (MaxRowCells); an operation that would add
// more shows this message and changes nothing.
extern const char* const ColumnLimitMessage;
// Shows the column-limit message (information); false.
bool RefuseColumnLimit();

// Operation kind 64 (argument: the request). Edges nearly equal to one of the
// table's column edges take its exact value; data equal to the rows' records nothing.
void FormatRows(TDoc& Doc, TFormatRowsRequest& Request);
void FormatRow(TDoc& Doc, TTableRow& Row, std::int32_t Par, const TRowData& NewData);
// The consistency pass over the table of Par: rows made only of merge
// continuations go, edges snap to the column edges, merges and header rows
// are made consistent. True when rows were deleted. Does nothing while a
// table structure change runs (mfStructureChange).
bool NormalizeTable(TDoc& Doc, std::int32_t Par);

// New row data with cells First..Last (Last -1: the last cell) of equal width.
void DistributeCellEdges(const TTableRow& Row, std::int32_t First, std::int32_t Last, TRowData& NewData);
// The selected cells that distributing columns works on (one fragment per
// row), or a cleared fragment when the selection cannot be distributed.
// The caller releases it.
TCompoundFragment* GetDistributableCells(TDoc& Doc, const TFragment& TableRange);
// Operation kind 70; returns the closing normalisation's result.
bool DistributeColumnsEvenly(TDoc& Doc);
// Per row of Rows: the laid-out heights summed over the pages that show a
// piece of it (Total), the content heights likewise (Content) and the number
// of pieces (Count). Lays the document out as far as the paragraph after the table.
struct TRowHeights {
  std::int32_t Total = 0, Content = 0, Count = 0;
};
std::vector<TRowHeights> MeasureRowHeights(TDoc& Doc, std::int32_t TablePar, const std::vector<TTableRow*>& Rows);
// Per (row, cell number) of Cells: the laid-out height of that cell's box,
// summed over the pages that show a piece of it (0: not laid out). Lays the
// document out as far as the paragraph after the table.
std::vector<std::int32_t> MeasureCellHeights(TDoc& Doc, std::int32_t TablePar,
                                             const std::vector<std::pair<const TTableRow*, std::int32_t>>& Cells);
// Operation kind 69: the selected rows (or the table's) get one common
// height; exact heights stay exact, the others become at-least heights.
void DistributeRowsEvenly(TDoc& Doc);
// Operation kind 77 (argument: the paragraph that starts the new rows).
void AlignRowsToRowAbove(TDoc& Doc, std::int32_t Par);
// When AutoCorrect's table switch is on, nothing is selected and the caret
// starts a row right under another row of its table (two tables joined, or
// a table line typed under a table): operation kind 77 fits the rows from
// the caret's on to the row above, as part of the step before it. True when
// it recorded a step.
bool FitRowsAtCaretToRowAbove(TDoc& Doc);

// Installs the workers of kinds 64, 69, 70 and 77.
void RegisterTableRowWorkers();
