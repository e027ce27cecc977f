#pragma once
// The paste modes that put copied content into tables: copied rows above the
// caret's row, and copied text spread over selected cells (one paragraph, or
// one tab-separated field, per cell, repeated when there are more cells).
#include <cstdint>

class TDoc;
class TCompoundFragment;

// Paste modes of the Paste Options menu and of pastes over a selection.
constexpr std::int32_t pmPasteNewRows = 3381, pmPasteNewColumns = 3382, pmPasteCells = 3383,
                       pmPasteAsCellContents = 3384, pmPasteIntoSelectedRows = 3390,
                       pmPasteIntoSelectedCells = 3391, pmPasteIntoEachFragment = 3392, pmPasteColumnBlock = 3399;

// True for the table modes that PasteIntoTable carries out.
bool IsTablePasteMode(std::int32_t Mode);
// Runs a table mode inside the paste operation: Source is the loaded source
// document (its main text), Selection the selection as it was when the paste
// began.
void PasteIntoTable(TDoc& Doc, TDoc& Source, std::int32_t Mode, const TCompoundFragment& Selection);
