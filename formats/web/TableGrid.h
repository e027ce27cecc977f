#pragma once
// A table of the document as a grid for web pages and e-books: the rows,
// whose cells may have different boundaries, against the sorted distinct
// boundaries of all rows (the columns), with the column span of every cell,
// the row span of every cell that starts a vertical merge, the topmost row
// that has a cell between every two edges, and whether row heights need the
// extra zero-width column that carries them beside merged cells.
#include <cstdint>
#include <vector>

#include "document/model/TableRow.h"
#include "document/model/TextPos.h"

class TDoc;

class TWebTableGrid {
 public:
  struct TRow {
    TTableRow Row;
    TFragment Range;
  };
  struct TCell {
    std::int32_t Index = 0;                 // in the row's definition
    std::int32_t FirstPar = 0, LastPar = 0;  // the cell's paragraphs
    std::int32_t Left = 0, Right = 0;        // the previous boundary (the row's left edge) and its own
    bool Continues = false;                  // continues a vertical merge: written by the cell above
    std::int32_t RowSpan = 1, ColSpan = 1;
    std::int32_t Pad[4] = {};                // left, top, right, bottom, the row's defaults filled in
    const std::int32_t* Borders = nullptr;   // left, top, right, bottom border records
  };

  // The table around paragraph Par.
  TWebTableGrid(const TDoc& Doc, std::int32_t Par);

  std::vector<TRow> Rows;
  std::vector<std::int32_t> Edges;
  // The paragraph after the table.
  std::int32_t After = 0;
  std::int32_t Width = 0;
  bool ExtraHeight = false;
  std::int32_t FullRow = -1;
  // The first row has a preferred width: widths are written as percentages.
  bool Percent = false;

  bool Usable() const { return !Rows.empty() && Edges.size() >= 2; }
  // The edge nearly equal to X (searched from the last), -1 when none.
  std::int32_t FindEdge(std::int32_t X) const;
  // The cells of row R in order, up to the row's end mark.
  std::vector<TCell> Cells(std::size_t R) const;
  // The edge index of row R's left edge (0 when it matches none).
  std::int32_t LeftEdge(std::size_t R) const;

  // Whether the four border records of a cell are equal.
  static bool SameBorders(const std::int32_t* Borders);
  // The CSS border style of a border type (Word's numbers): double, dotted,
  // dashed, ridge, groove, outset, inset, else solid.
  static const char* BorderStyleName(std::int32_t Type);

 private:
  const TDoc& doc_;
  std::vector<std::vector<std::int32_t>> spans_;
};
