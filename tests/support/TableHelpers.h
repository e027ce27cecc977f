#pragma once
// Small helpers of the tests that work on tables: rows written as RTF, an
// empty table inserted through the editing operation, and rows given fixed
// cell edges so that layout leaves them as they are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"

namespace testsupport {

// Cell words that draw a single line on all four sides of a cell.
inline const std::string RtfBoxedCell = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";

// One table row as RTF: "\trowd", Extra (row words such as "\trhdr"), a cell
// edge every Width twips, each after CellExtra (cell words such as borders),
// then each cell's text closed by "\cell", then "\row". InTable puts
// "\pard\intbl" before the cells.
inline std::string RtfTableRow(const std::vector<std::string>& Cells, int Width, const std::string& Extra = "",
                               bool InTable = false, const std::string& CellExtra = "") {
  std::string rtf = "\\trowd" + Extra;
  for (std::size_t c = 0; c < Cells.size(); ++c)
    rtf += CellExtra + "\\cellx" + std::to_string(Width * static_cast<int>(c + 1));
  rtf += InTable ? "\\pard\\intbl " : " ";
  for (const std::string& cell : Cells) rtf += cell + "\\cell ";
  return rtf + "\\row ";
}

// The rows of Rows as RTF, each cell Width twips wide and in a table
// paragraph ("\pard\intbl"); Extra and CellExtra go into every row as in
// RtfTableRow.
inline std::string RtfTableRows(const std::vector<std::vector<std::string>>& Rows, int Width,
                                const std::string& Extra = "", const std::string& CellExtra = "") {
  std::string rtf;
  for (const auto& row : Rows) rtf += RtfTableRow(row, Width, Extra, true, CellExtra);
  return rtf;
}

// A whole RTF document (Arial) of the rows of Rows, each cell Width twips
// wide and in a table paragraph, then Tail.
inline std::string RtfTableDocument(const std::vector<std::vector<std::string>>& Rows, int Width,
                                    const std::string& Tail = "") {
  return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + RtfTableRows(Rows, Width) + Tail + "}";
}

// Inserts an empty table of Rows x Cols cells at the start of paragraph Par,
// as the Insert Table command does (an undoable operation).
inline void InsertTableAt(TDoc& Doc, std::int32_t Par, std::int32_t Rows, std::int32_t Cols) {
  Doc.Caret = TTextPos{Par, 0, 0, 0};
  std::uint8_t join = 0;
  Doc.PerformOperation(okInsertTable, {&Rows, &Cols, &join, nullptr});
}

// Gives the rows of the table at Par cell edges 1000 twips apart from 0 and
// no preferred width: layout refits rows of a preferred width to the page
// outside the history, and leaves these alone.
inline void FixCellWidths(TDoc& Doc, std::int32_t Par) {
  TFragment table;
  TList rows;
  GetTableRows(Doc, Par, rows, table);
  for (std::int32_t r = 0; r < rows.Count; ++r) {
    TTableRow& row = *rows.Get<TTableRow>(r);
    row.Values[trPreferredWidth] = 0;
    for (std::int32_t c = 0; c < GetTableRowCellCount(row); ++c) TableCellValue(row, c, tcRight) = 1000 * (c + 1);
  }
}

}  // namespace testsupport
