// Tables in web pages: the rows, whose cells may have different boundaries,
// rebuilt as a grid of the distinct boundaries, with column and row spans and
// filler cells.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/containers/List.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "formats/html/HtmlNames.h"
#include "formats/web/HtmlWriter.h"
#include "formats/web/HtmlWriterState.h"
#include "formats/web/TableGrid.h"

namespace {

// Writes one table as HTML from TWebTableGrid, which lays the rows out on shared column edges.
// WriteTable puts out each row as an optional left filler, the cells that do not continue one
// above, and an optional right filler. Column widths go on the one row the grid names in FullRow,
// or on an extra closing row when there is none. Cell contents go through WriteParagraphs with
// InTable set, and the returned grid.After tells the caller where to go on.
std::string cssBorder(const std::int32_t* Border, const char* Name) {
  const std::int32_t width = Border[brWidth], type = Border[brStyle], color = Border[brColor];
  // Type 0 is Word's "no border" as well: a cell without borders has none.
  if (type == 255 || type == 0 || type == FormatUnset) return std::string(Name) + ":none;";
  std::string colour;
  // Types 26 and 27 go out without a colour; elsewhere an automatic or unset colour becomes 0.
  if (type != 26 && type != 27) colour = " " + ColorToHtml(color == AutoColor || color == FormatUnset ? 0 : color);
  return std::string(Name) + ":" + TwipsToCss(width) + " " + TWebTableGrid::BorderStyleName(type) + colour + ";";
}

// Two significant digits, plus one for each digit of the integer part.
std::string percentNumber(double V) {
  // For 33.333 the loop runs twice, giving four digits and "33.33"; 100 gets five digits and
  // prints as "100".
  int digits = 2;
  for (double i = std::abs(V); i >= 1; i /= 10) ++digits;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", std::max(digits, 1), V);
  std::string s = buf;
  // A locale may print a decimal comma, which CSS does not accept.
  std::replace(s.begin(), s.end(), ',', '.');
  return s;
}

}  // namespace

std::int32_t THtmlWriter::WriteTable(std::int32_t Par) {
  const TWebTableGrid grid(Doc, Par);
  // Nothing is written for an unusable grid, but the caller still gets the position behind it.
  if (!grid.Usable()) return grid.After;
  const std::vector<std::int32_t>& edges = grid.Edges;
  // In a percent table a cell 2400 wide out of 7200 gives "width:33.33%;". The closing semicolon
  // matters, since callers append further style text directly.
  auto cssWidth = [&](std::int32_t w) {
    if (grid.Percent && grid.Width > 0) return "width:" + percentNumber(w * 100.0 / grid.Width) + "%;";
    return "width:" + TwipsToCss(w) + ";";
  };

  const TTableRow& first = grid.Rows.front().Row;
  std::string head = "<table style=\"border-spacing:0;border-collapse:collapse;";
  if (first.Values[trAlignment] == 0 && edges.front() != 0) head += "margin-left:" + TwipsToCss(edges.front()) + ";";
  head += "width:";
  // The preferred width counts fiftieths of a percent here: 5000 gives 100%, and the integer
  // division drops any fraction.
  head += grid.Percent ? std::to_string(first.Values[trPreferredWidth] / 50) + "%" : TwipsToCss(grid.Width);
  if (first.Values[trAlignment] == 1) head += ";margin-left:auto;margin-right:auto";
  else if (first.Values[trAlignment] == 2) head += ";margin-left:auto;margin-right:0";
  Out(head + "\">\r\n");

  // Restoring the old value at the end keeps the flag right for a call made while already inside a
  // table.
  const bool savedInTable = InTable;
  InTable = true;
  for (std::size_t r = 0; r < grid.Rows.size(); ++r) {
    const TTableRow& row = grid.Rows[r].Row;
    const std::int32_t height = row.Values[trHeight];
    Out(height != 0 ? "<tr style=\"height:" + TwipsToCss(std::abs(height)) + "\">\r\n" : std::string("<tr>\r\n"));
    const std::int32_t left = GetTableRowLeft(row);
    const std::int32_t leftEdge = grid.LeftEdge(r);
    // The filler covers the grid columns before the row's first cell. With edges 0, 500 and 3000
    // and a row starting at 500, it spans one column and is 500 wide.
    if (leftEdge > 0)
      Out("<td colspan=\"" + std::to_string(leftEdge) + "\" style=\"" + cssWidth(left - edges.front()) +
          "border:none\"></td>\r\n");
    std::int32_t prevRight = left;
    for (const TWebTableGrid::TCell& cell : grid.Cells(r)) {
      // Taken before the skip below, so that a continuing cell still counts towards the row's
      // right end.
      prevRight = cell.Right;
      // The rowspan of the cell that starts the merge already covers this place; another td would
      // push the row's later cells to the right.
      if (cell.Continues) continue;
      std::string td = "<td";
      const std::int32_t valign = TableCellValue(row, cell.Index, tcVertAlign);
      td += valign == 0 ? " valign=\"top\"" : valign == 1 ? " valign=\"middle\"" : " valign=\"bottom\"";
      if (GetTableCellMerge(row, cell.Index) == cmMergedFirst) td += " rowspan=\"" + std::to_string(cell.RowSpan) + "\"";
      if (cell.ColSpan > 1) td += " colspan=\"" + std::to_string(cell.ColSpan) + "\"";
      std::string style;
      if (static_cast<std::int32_t>(r) == grid.FullRow) style += cssWidth(cell.Right - cell.Left);
      const std::int32_t pl = cell.Pad[0], pt = cell.Pad[1], pr = cell.Pad[2], pb = cell.Pad[3];
      if (pl == pt && pl == pr && pl == pb) style += "padding:" + TwipsToCss(pl) + ";";
      else
        style += "padding-left:" + TwipsToCss(pl) + ";padding-right:" + TwipsToCss(pr) + ";padding-top:" +
                 TwipsToCss(pt) + ";padding-bottom:" + TwipsToCss(pb) + ";";
      const std::int32_t shade = TableCellValue(row, cell.Index, tcBackground);
      if (shade != AutoColor && shade != FormatUnset) style += "background:" + ColorToHtml(shade) + ";";
      // The four border records lie in the order left, top, right, bottom, as the paddings do.
      const std::int32_t* b = cell.Borders;
      if (TWebTableGrid::SameBorders(b)) style += cssBorder(b, "border");
      else
        style += cssBorder(b, "border-left") + cssBorder(b + 2 * BorderRecordSize, "border-right") +
                 cssBorder(b + BorderRecordSize, "border-top") + cssBorder(b + 3 * BorderRecordSize, "border-bottom");
      Out(td + " style=\"" + style + "\">\r\n");
      // The end paragraph is exclusive, hence the added one.
      WriteParagraphs(cell.FirstPar, cell.LastPar + 1);
      Out("</td>\r\n");
    }
    const std::int32_t lastEdge = static_cast<std::int32_t>(edges.size()) - 1;
    // A right end that is not an edge gives a negative index and no filler. With edges 0, 500 and
    // 3000 and a row ending at 500, the filler spans one column and is 2500 wide.
    const std::int32_t at = grid.FindEdge(prevRight);
    if (at >= 0 && at < lastEdge)
      Out("<td colspan=\"" + std::to_string(lastEdge - at) + "\" style=\"" + cssWidth(edges.back() - prevRight) +
          "border:none\"></td>\r\n");
    // A zero-width cell behind the last column carries the row height; the closing row gets a
    // matching one.
    if (grid.ExtraHeight)
      Out("<td style=\"width:0;height:" + TwipsToCss(std::abs(height)) + ";border:none\"></td>\r\n");
    Out("</tr>\r\n");
  }
  if (grid.FullRow < 0) {
    Out("<tr style=\"height:0;border:none\">\r\n");
    // Starts at 1 because each cell is the gap between two neighbouring edges, one cell per grid
    // column.
    for (std::size_t e = 1; e < edges.size(); ++e)
      Out("<td style=\"" + cssWidth(edges[e] - edges[e - 1]) + "border:none\"></td>\r\n");
    if (grid.ExtraHeight) Out("<td style=\"width:0;border:none\"></td>\r\n");
    Out("</tr>\r\n");
  }
  Out("</table>\r\n");
  InTable = savedInTable;
  return grid.After;
}
