#pragma once
// The paste modes other than the ordinary paste: copied rows as new rows or
// new columns of a table, copied cells over the table from the caret's cell,
// text as paragraphs of a cell, copied cells or text spread over selected
// cells (repeated when there are more cells), and a copied column block, one
// line per line at the paste point's horizontal position.
#include <cstdint>

class TDoc;
class TCompoundFragment;

// Paste modes of the Paste Options menu and of pastes over a selection.
constexpr std::int32_t pmPasteNewRows = 3381, pmPasteNewColumns = 3382, pmPasteCells = 3383,
                       pmPasteAsCellContents = 3384, pmPasteIntoSelectedRows = 3390,
                       pmPasteIntoSelectedCells = 3391, pmPasteIntoEachFragment = 3392, pmPasteColumnBlock = 3399;

// A source document's TableSelectionKind when the copy did not say what it was.
constexpr std::uint8_t NoTableSelectionKind = 255;

// True for the table modes that PasteIntoTable carries out.
bool IsTablePasteMode(std::int32_t Mode);
// Runs a table mode inside the paste operation: Source is the loaded source
// document (its main text; read without tables for pasting as cell contents
// and into selected cells), ParCount the paragraph count its reader gave,
// Selection the selection as it was when the paste began.
void PasteIntoTable(TDoc& Doc, TDoc& Source, std::int32_t ParCount, std::int32_t Mode,
                    const TCompoundFragment& Selection);
