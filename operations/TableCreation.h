#pragma once
// Making and dissolving tables: a new table at the caret, text turned into a
// table, table rows turned back into text, and a table split above a row.
// New tables take their look from the table templates or a neighbouring table.
#include <cstdint>
#include <vector>

#include "operations/TableRows.h"

class TDoc;

// The row a new table starts from when no template applies: 100 % preferred
// width, 108-twip cell margins left and right, single 10-twip borders, cells
// spread evenly by layout.
TRowData DefaultNewRow(std::int32_t Columns);

// The row Row of Rows of a new table of Columns cells: the default row
// with the look of the template row chosen by its position (the first, the
// last, else the Row-th but never the last), and of its cells likewise.
struct TTableTemplates;
TRowData TemplateRow(const TTableTemplates& Loaded, std::int32_t Row, std::int32_t Rows, std::int32_t Columns);

// Operation kind 62 (arguments: rows, columns, join previous, and a list of
// row data or nil). A table always starts a paragraph and keeps a paragraph
// after it; it joins the table above only with JoinPrevious.
void InsertTable(TDoc& Doc, std::int32_t Rows, std::int32_t Columns, bool JoinPrevious,
                 const std::vector<TRowData>* Templates);

// Operation kind 67: the table is split above the current row by a new empty
// paragraph; vertical merges crossing the split start again below it.
void SplitTable(TDoc& Doc);

// Also installs the conversions both ways (kinds 78 and 79).
void RegisterTableCreationWorkers();
