#pragma once
// Turning paragraphs of text into a table and table rows back into text.
#include <cstdint>

class TDoc;

// Operation kind 79: the selected paragraphs become a table of Columns
// cells a row, at most Rows rows and never past the selection. Separator 2:
// each paragraph is a cell; else each paragraph is a row cut into cells at
// that character (9 tab, 44 comma, 45 also at the dashes). Short rows are
// padded with empty cells; surplus separators stay text in the last cell.
void ConvertTextToTable(TDoc& Doc, std::int32_t Columns, std::int32_t Rows, std::int32_t Separator);
// Operation kind 78: the selected rows (or the caret's table) become text,
// the cells separated by Separator (2 paragraphs, 9 tabs with stops at the
// cell edges, else that character); the text is selected afterwards.
void ConvertTableToText(TDoc& Doc, std::int32_t Separator);

void RegisterTableConversionWorkers();
