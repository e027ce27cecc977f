#pragma once
// Tab and Shift+Tab in a table: the next or previous cell's content is
// selected (an empty cell gets the caret). Cells a vertical merge covers are
// skipped by a jump to the merge's first cell, remembered so that the next
// step goes on from where the jump started. Tab in the last cell adds a row.
#include <cstdint>

class TDoc;

// Operation kind 63 (argument: the paragraph Tab was pressed in).
void SelectNextCell(TDoc& Doc, std::int32_t Par);
// Shift+Tab; never changes the document.
void SelectPreviousCell(TDoc& Doc, std::int32_t Par);

void RegisterCellNavigationWorkers();
