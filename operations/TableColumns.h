#pragma once
// Adding columns and cells to an existing table: a column at an edge the
// document window picked, columns left or right of the selected cells, and
// cells that push the others right or down. No row ever gets more than 63
// cells: an insertion that would exceed it shows the column-limit message and
// changes nothing.
#include <cstdint>

class TDoc;
class TCompoundFragment;
struct TTableInsertPick;

// Kind 71 for a column: a new column at Pick.Edge in every row that has a
// boundary there (a column or table selection gives up room for it).
// False when nothing changed.
bool AddTableColumn(TDoc& Doc, const TTableInsertPick& Pick);
// False, after the column-limit message, when a row of the table the view
// shows handles for (else the caret's table) has more than 62 cells.
bool CheckColumnLimit(TDoc& Doc);
// Kinds 74 (Left) and 75: as many columns as cells are selected in the first
// selected row, beside them. With Cells, only the row of its first fragment
// gets cells, before or after those cells. CheckOnly answers without
// changing anything. False when the column limit would be exceeded (the
// message shown unless CheckOnly).
bool InsertColumns(TDoc& Doc, bool Left, const TCompoundFragment* Cells, bool CheckOnly);
// Kind 76: empty cells in place of the selected ones, which move right
// (ShiftDown false) or down their columns.
void InsertCells(TDoc& Doc, bool ShiftDown);

void RegisterTableColumnWorkers();
