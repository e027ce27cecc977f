// The row copies of the Table Properties dialog: cells, borders and widths.
#include "ui/dialogs/tables/TablePropsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "document/model/Formats.h"

namespace {

// Cell edges up to 3 twips apart still count as meeting, and cells in adjacent rows must overlap
// by more than 3 twips to count as touching.
constexpr std::int32_t edgeTolerance = 3;
constexpr std::int32_t twipsPerPoint = 20, twipsPerQuarter = 5;

// TCellRef.Row is an index into the copies, not a row number in the table. Scattered rows can have
// neighbouring indexes while their numbers lie far apart, so adjacency is decided through
// numberOf. Neither lookup checks its range: Row must be valid for both vectors.
const TRowData& rowOf(const TEditedRows& rows, const TCellRef& c) { return rows.Rows[static_cast<std::size_t>(c.Row)]; }
std::int32_t numberOf(const TEditedRows& rows, const TCellRef& c) {
  return rows.Numbers[static_cast<std::size_t>(c.Row)];
}

// A missing border reads as none.
TCellBorder plain(TCellBorder b) {
  // Unset and none become one identical value, so a later comparison can't see a difference
  // between a side never given a border and one explicitly without.
  if (b.Style == BoundaryUnset || b.Style == NoBorderStyle) return TCellBorder{0, NoBorderStyle, AutoColor};
  return b;
}
bool sameBorder(const TCellBorder& a, const TCellBorder& b) {
  // Two "none" borders are equal whatever width or colour they still carry; those only count once
  // a line is drawn.
  return a.Style == b.Style && (a.Style == NoBorderStyle || (a.Width == b.Width && a.Color == b.Color));
}
const TCellBorder noBorder{0, NoBorderStyle, AutoColor};

// Sides run 0 left, 1 top, 2 right, 3 bottom, so two steps on is the facing side: left 0 gives 2,
// bottom 3 gives (3 + 2) % 4 = 1, top.
int oppositeSide(int side) { return (side + 2) % 4; }
// The line a side of a cell belongs to: its outside edge without a neighbour
// there, else the inside line across that side.
int lineOfSide(int side, bool neighbour) {
  if (!neighbour) return side;
  return side == 1 || side == 3 ? blInsideHorizontal : blInsideVertical;
}

}  // namespace

// A row stores only its own left edge and the right edge of each cell, so a cell begins where the
// previous one ends. Changing one tcRight therefore moves the left edge of the next cell too.
std::int32_t CellLeft(const TRowData& Row, std::int32_t Cell) {
  return Cell == 0 ? Row[trLeft] : CellValue(Row, Cell - 1, tcRight);
}
std::int32_t CellRight(const TRowData& Row, std::int32_t Cell) { return CellValue(Row, Cell, tcRight); }

namespace {

// The cells of a set by row number, in the set's order: a cell's neighbours
// lie in its own row and the rows just above and below.
using TSetIndex = std::map<std::int32_t, std::vector<TCellRef>>;
TSetIndex indexSet(const TEditedRows& Rows, const std::vector<TCellRef>& Set) {
  TSetIndex index;
  for (const TCellRef& c : Set) index[numberOf(Rows, c)].push_back(c);
  return index;
}

// Finds the cells of the set that touch Cell, looking only in the buckets of its own row number
// and the numbers one below and one above it. The relation is symmetric: if A has B on its right,
// B has A on its left, which lets callers treat the two facing sides as one inside line.
TCellNeighbors neighborsIn(const TEditedRows& Rows, const TSetIndex& Index, const TCellRef& Cell) {
  TCellNeighbors n;
  const TRowData& row = rowOf(Rows, Cell);
  const std::int32_t left = CellLeft(row, Cell.Cell), right = CellRight(row, Cell.Cell);
  const std::int32_t number = numberOf(Rows, Cell);
  for (std::int32_t otherNumber = number - 1; otherNumber <= number + 1; ++otherNumber) {
    const auto bucket = Index.find(otherNumber);
    if (bucket == Index.end()) continue;
    for (const TCellRef& other : bucket->second) {
      if (other == Cell) continue;
      const TRowData& r = rowOf(Rows, other);
      const std::int32_t l = CellLeft(r, other.Cell), rt = CellRight(r, other.Cell);
      int side = -1;
      if (otherNumber == number) {
        // Within a row only meeting edges count. With this cell spanning 1000 to 2000, another
        // ending at 1002 is on its left and one starting at 1998 is on its right.
        if (std::abs(rt - left) <= edgeTolerance) side = 0;
        else if (std::abs(l - right) <= edgeTolerance) side = 2;
      } else if (l < right - edgeTolerance && left < rt - edgeTolerance) {
        // The spans overlap by more than the tolerance here. A cell of 0 to 1000 touches one of
        // 900 to 1500 in the next row, but not one of 997 to 1500, since 997 < 997 fails. Several
        // cells can land on the same side when a wide cell lies over narrow ones.
        side = otherNumber < number ? 1 : 3;
      }
      if (side < 0) continue;
      n.Sides[static_cast<std::size_t>(side)].push_back(other);
      n.Present = static_cast<std::uint8_t>(n.Present | (1u << side));
    }
  }
  return n;
}

}  // namespace

// Builds the index anew for this single query. Code that visits a whole set, such as
// SummarizeBorders and ApplyBorders, builds it once and calls neighborsIn for each cell instead.
TCellNeighbors GetCellNeighbors(const TEditedRows& Rows, const std::vector<TCellRef>& Set, const TCellRef& Cell) {
  return neighborsIn(Rows, indexSet(Rows, Set), Cell);
}

// The four border records of a cell lie one after another from tcBorders in side order, so Side
// must be 0 to 3; a larger value would reach past the borders into other items.
TCellBorder GetCellBorder(const TRowData& Row, std::int32_t Cell, int Side) {
  const int at = tcBorders + Side * BorderRecordSize;
  return TCellBorder{CellValue(Row, Cell, at + brWidth), CellValue(Row, Cell, at + brStyle),
                     CellValue(Row, Cell, at + brColor)};
}

void SetCellBorder(TRowData& Row, std::int32_t Cell, int Side, const TCellBorder& Border) {
  const int at = tcBorders + Side * BorderRecordSize;
  CellValue(Row, Cell, at + brWidth) = Border.Width;
  CellValue(Row, Cell, at + brStyle) = Border.Style;
  CellValue(Row, Cell, at + brColor) = Border.Color;
}

// Walks the four sides of each target cell, maps each side to one of the six lines and merges its
// border into that line. An inside edge is visited from both cells, and since both visits pick the
// stronger of the facing borders they normally agree and don't make the line look mixed.
TBorderLines SummarizeBorders(const TEditedRows& Rows, const std::vector<TCellRef>& Target) {
  TBorderLines lines{};
  std::array<bool, BorderLineCount> seen{};
  const TSetIndex index = indexSet(Rows, Target);
  for (const TCellRef& cell : Target) {
    const TCellNeighbors n = neighborsIn(Rows, index, cell);
    for (int side = 0; side < 4; ++side) {
      const auto& facing = n.Sides[static_cast<std::size_t>(side)];
      TCellBorder border = plain(GetCellBorder(rowOf(Rows, cell), cell.Cell, side));
      for (const TCellRef& other : facing) {
        const TCellBorder theirs = plain(GetCellBorder(rowOf(Rows, other), other.Cell, oppositeSide(side)));
        // Only a strictly stronger facing border replaces the cell's own, so on a tie the cell's
        // own border stays. With several facing cells the strongest of all is kept.
        if (CompareBorders(theirs, border, false, false) > 0) border = theirs;
      }
      const auto line = static_cast<std::size_t>(lineOfSide(side, !facing.empty()));
      // The first side met gives the line its border and later ones can only confirm it or turn it
      // mixed. Once mixed, the line stays mixed, as the style test stops further comparison.
      if (!seen[line]) {
        lines[line] = border;
        seen[line] = true;
      } else if (lines[line].Style != MixedBorderStyle && !sameBorder(lines[line], border)) {
        lines[line] = TCellBorder{0, MixedBorderStyle, AutoColor};
      }
    }
  }
  // Lines that no side belongs to, such as the inside lines of a single cell, would otherwise keep
  // the zeroed style 0, which is not the code for "none". An empty target gives six such lines.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!seen[i]) lines[i] = noBorder;
  return lines;
}

// Tells whether the target has cells above each other, beside each other, or both. It asks for
// touching cells, not merely several: two cells of the same row with a gap between them still give
// bsOneCell.
std::uint8_t GetBorderShape(const TEditedRows& Rows, const std::vector<TCellRef>& Target) {
  bool rows = false, columns = false;
  const TSetIndex index = indexSet(Rows, Target);
  for (const TCellRef& cell : Target) {
    const TCellNeighbors n = neighborsIn(Rows, index, cell);
    // Bits 1 and 3 are top and bottom, bits 0 and 2 left and right. Two cells side by side have
    // Present 0b0100 and 0b0001, so only columns becomes true and the result is 2.
    rows |= (n.Present & 0b1010) != 0;
    columns |= (n.Present & 0b0101) != 0;
  }
  return static_cast<std::uint8_t>((rows ? bsTwoRows : 0) | (columns ? bsTwoColumns : 0));
}

void ApplyBorders(TEditedRows& Rows, const std::vector<TCellRef>& Target, std::uint8_t Remove, std::uint8_t Set,
                  const TCellBorder& Border, const TBorderLines* Pasted) {
  // The neighbours are found before any border changes.
  std::vector<TCellNeighbors> neighbours;
  neighbours.reserve(Target.size());
  const TSetIndex index = indexSet(Rows, Target);
  for (const TCellRef& cell : Target) neighbours.push_back(neighborsIn(Rows, index, cell));
  for (int line = BorderLineCount - 1; line >= 0; --line) {
    const bool removing = (Remove >> line) & 1, setting = (Set >> line) & 1;
    if (!removing && !setting) continue;
    // Only width and colour come from Border; its style is ignored and a single line is written.
    // Other styles can arrive only through Pasted.
    TCellBorder border{Border.Width, SingleBorderStyle, Border.Color};
    if (removing) {
      border = noBorder;
    } else if (Pasted) {
      const TCellBorder& copied = (*Pasted)[static_cast<std::size_t>(line)];
      // A mixed style is a marker for the summary and must not reach the row data, so the line
      // keeps the borders it has.
      if (copied.Style == MixedBorderStyle) continue;
      border = copied.Style == NoBorderStyle ? noBorder : copied;
    }
    for (std::size_t i = 0; i < Target.size(); ++i) {
      const TCellRef& cell = Target[i];
      for (int side = 0; side < 4; ++side) {
        const auto& facing = neighbours[i].Sides[static_cast<std::size_t>(side)];
        // Uses the same mapping as SummarizeBorders, so a line that is written here is the line
        // that the summary reads back.
        if (lineOfSide(side, !facing.empty()) != line) continue;
        SetCellBorder(Rows.Rows[static_cast<std::size_t>(cell.Row)], cell.Cell, side, border);
        for (const TCellRef& other : facing)
          SetCellBorder(Rows.Rows[static_cast<std::size_t>(other.Row)], other.Cell, oppositeSide(side), border);
      }
    }
  }
}

// A mixed or missing line never matches, as its style is not the single one, so the first click
// makes the whole line uniform and a second click with the same choice removes it. Line must be 0
// to 5, as it indexes the summary and shifts the mask bit.
void ClickBorderLine(TEditedRows& Rows, const std::vector<TCellRef>& Target, int Line, const TCellBorder& Chosen) {
  const TCellBorder current = SummarizeBorders(Rows, Target)[static_cast<std::size_t>(Line)];
  const bool matches =
      current.Style == SingleBorderStyle && current.Width == Chosen.Width && current.Color == Chosen.Color;
  const auto bit = static_cast<std::uint8_t>(1u << Line);
  ApplyBorders(Rows, Target, matches ? bit : 0, matches ? 0 : bit, Chosen);
}

std::string BorderWidthText(std::int32_t Twips) {
  // Widths that aren't a multiple of a quarter point can't be written as a fraction and appear as
  // a decimal number: 7 / 20 gives "0.35".
  if (Twips % twipsPerQuarter != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(Twips) / twipsPerPoint);
    return text;
  }
  // For 45 twips whole is 2 and the rest 5 / 5 is one quarter, giving "2 1/4". For 10 the whole
  // part is left out and two quarters read "1/2"; for 0 the text is "0", not empty.
  const std::int32_t whole = Twips / twipsPerPoint, quarters = Twips % twipsPerPoint / twipsPerQuarter;
  std::string text = whole > 0 || quarters == 0 ? std::to_string(whole) : std::string();
  if (quarters == 0) return text;
  if (!text.empty()) text += ' ';
  return text + (quarters == 2 ? "1/2" : std::to_string(quarters) + "/4");
}

std::string BorderHint(const TCellBorder& Border, const std::string& ColorName) {
  if (Border.Style == MixedBorderStyle) return "Mix of different border types";
  if (Border.Style == NoBorderStyle || Border.Style == BoundaryUnset) return "No border";
  return "Width: " + BorderWidthText(Border.Width) + " pt\rColor: " + ColorName;
}

// The int32 maximum is only a starting value for the search; without rows it would remain, so 0 is
// returned instead.
std::int32_t TableLeftEdge(const TEditedRows& Rows) {
  std::int32_t left = std::numeric_limits<std::int32_t>::max();
  for (const TRowData& row : Rows.Rows) left = std::min(left, row[trLeft]);
  return Rows.Rows.empty() ? 0 : left;
}

// Rows without cells have no right edge and are passed over, though their left position still
// counts in TableLeftEdge. If no row has a cell the result is 0.
std::int32_t TableWidth(const TEditedRows& Rows) {
  std::int32_t right = std::numeric_limits<std::int32_t>::min();
  for (const TRowData& row : Rows.Rows)
    if (RowCellCount(row) > 0) right = std::max(right, CellRight(row, RowCellCount(row) - 1));
  return Rows.Rows.empty() || right == std::numeric_limits<std::int32_t>::min() ? 0 : right - TableLeftEdge(Rows);
}

void ScaleTableWidth(TEditedRows& Rows, float Factor) {
  // Taken once before any row changes, as it is the fixed point of the scaling. Reading it again
  // inside the loop would measure later rows from an edge that may have moved.
  const std::int32_t edge = TableLeftEdge(Rows);
  // std::nearbyint rounds halves to even under the default rounding mode.
  auto scale = [&](std::int32_t& value) {
    // An unset boundary is a marker, not a position; scaling it would turn it into an ordinary
    // number.
    if (value == BoundaryUnset) return;
    // With the edge at 100 and a factor of 0.5, a boundary at 105 becomes 100 + 2 = 102, as 2.5
    // rounds to the even 2.
    value = edge + static_cast<std::int32_t>(std::nearbyint(static_cast<double>(value - edge) * Factor));
  };
  for (TRowData& row : Rows.Rows) {
    scale(row[trLeft]);
    for (std::int32_t c = 0; c < RowCellCount(row); ++c) scale(CellValue(row, c, tcRight));
  }
}

void SetCellsPercentWidth(TRowData& Row, const std::vector<std::int32_t>& Chosen, std::int32_t TableWidth,
                          std::int32_t Tenths) {
  const std::int32_t n = RowCellCount(Row);
  if (n == 0 || Chosen.empty()) return;
  std::vector<std::int32_t> widths(static_cast<std::size_t>(n));
  // All widths are taken before any boundary is written, because neighbouring cells share an edge.
  for (std::int32_t c = 0; c < n; ++c) widths[static_cast<std::size_t>(c)] = CellRight(Row, c) - CellLeft(Row, c);
  const auto isChosen = [&](std::int32_t c) { return std::find(Chosen.begin(), Chosen.end(), c) != Chosen.end(); };
  const auto chosenCount = static_cast<std::int32_t>(Chosen.size());
  const std::int32_t rowWidth = CellRight(Row, n - 1) - Row[trLeft];
  // The product is formed in 64 bits, as width times count times tenths can exceed 32. A table
  // width of 3000, one cell and 500 tenths give 1500.
  std::int64_t total = static_cast<std::int64_t>(TableWidth) * chosenCount * Tenths / 1000;
  // Reserves MinCellWidth for each unchosen cell: in a row 3000 wide with two others, the chosen
  // cells get at most 3000 - 360 = 2640. In a crowded row this can fall below zero, hence the
  // floor of 0 in the next step.
  total = std::min<std::int64_t>(total, rowWidth - static_cast<std::int64_t>(MinCellWidth) * (n - chosenCount));
  const std::int32_t each = static_cast<std::int32_t>(std::max<std::int64_t>(total, 0) / chosenCount);
  std::int32_t difference = 0;  // what the other cells must give (negative: receive)
  for (std::int32_t c : Chosen) {
    if (c < 0 || c >= n) continue;
    difference += each - widths[static_cast<std::size_t>(c)];
    widths[static_cast<std::size_t>(c)] = each;
  }
  std::vector<std::int32_t> others;
  const std::int32_t first = *std::min_element(Chosen.begin(), Chosen.end());
  for (std::int32_t c = first + 1; c < n; ++c)
    if (!isChosen(c)) others.push_back(c);
  // No isChosen test is needed here, as first is the smallest chosen number. Counting down makes
  // the nearest cell on the left give or receive first.
  for (std::int32_t c = first - 1; c >= 0; --c) others.push_back(c);
  for (std::int32_t c : others) {
    std::int32_t& w = widths[static_cast<std::size_t>(c)];
    if (difference < 0) {
      // Freed width goes whole to the first cell of the list and isn't shared out.
      w -= difference;
      difference = 0;
      break;
    }
    // A cell gives only what it has above MinCellWidth, and one already narrower gives nothing.
    // With three cells of 1000 and the first set to 1500, the second gives min(820, 500) = 500 and
    // the third keeps its width.
    const std::int32_t take = std::clamp(w - MinCellWidth, 0, difference);
    w -= take;
    difference -= take;
    if (difference == 0) break;
  }
  // Boundaries are absolute positions, so they are rebuilt from the row's left edge by adding up
  // the widths: 1500, 500 and 1000 from 0 give 1500, 2000 and 3000.
  std::int32_t right = Row[trLeft];
  for (std::int32_t c = 0; c < n; ++c) {
    right += widths[static_cast<std::size_t>(c)];
    CellValue(Row, c, tcRight) = right;
  }
}

std::vector<TColumnSpan> GetColumnSpans(const TEditedRows& Rows) {
  std::vector<TColumnSpan> spans;
  for (const TRowData& row : Rows.Rows) {
    for (std::int32_t c = 0; c < RowCellCount(row); ++c) {
      if (CellValue(row, c, tcMerge) == cmMergedContinue) continue;
      const TColumnSpan span{CellLeft(row, c), CellRight(row, c)};
      // Each cell is compared with the spans already kept, so the first one met supplies the edges
      // of its column and later near matches leave them unchanged.
      const bool known = std::any_of(spans.begin(), spans.end(), [&](const TColumnSpan& s) {
        return IsNearlyEqual(s.Left, span.Left) && IsNearlyEqual(s.Right, span.Right);
      });
      if (!known) spans.push_back(span);
    }
  }
  // Orders by left edge, then by right edge, so of two columns starting at the same place the
  // narrower comes first.
  std::sort(spans.begin(), spans.end(),
            [](const TColumnSpan& a, const TColumnSpan& b) { return a.Left != b.Left ? a.Left < b.Left : a.Right < b.Right; });
  return spans;
}
