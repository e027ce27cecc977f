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

namespace {

struct TRowCopy {
  TTableRow Row;
  TFragment Range;
};

const char* borderStyle(std::int32_t Type) {
  switch (Type) {
    case 3: case 10: case 21: return "double";
    case 6: case 9: return "dotted";
    case 7: case 8: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 22: case 23:
      return "dashed";
    case 24: return "ridge";
    case 25: return "groove";
    case 26: return "outset";
    case 27: return "inset";
    default: return "solid";
  }
}

std::string cssBorder(const std::int32_t* Border, const char* Name) {
  const std::int32_t width = Border[brWidth], type = Border[brStyle], color = Border[brColor];
  // Type 0 is Word's "no border" as well: a cell without borders has none.
  if (type == 255 || type == 0 || type == FormatUnset) return std::string(Name) + ":none;";
  std::string colour;
  if (type != 26 && type != 27) colour = " " + ColorToHtml(color == AutoColor || color == FormatUnset ? 0 : color);
  return std::string(Name) + ":" + TwipsToCss(width) + " " + borderStyle(type) + colour + ";";
}

// Two significant digits, plus one for each digit of the integer part.
std::string percentNumber(double V) {
  int digits = 2;
  for (double i = std::abs(V); i >= 1; i /= 10) ++digits;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", std::max(digits, 1), V);
  std::string s = buf;
  std::replace(s.begin(), s.end(), ',', '.');
  return s;
}

}  // namespace

std::int32_t THtmlWriter::WriteTable(std::int32_t Par) {
  TFragment tableRange;
  std::vector<TRowCopy> rows;
  {
    TList& cached = GetCachedTableRows(Doc, Par, tableRange);
    for (std::int32_t i = 0; i < cached.Count; ++i) {
      const TTableRow* r = cached.Get<TTableRow>(i);
      rows.push_back({});
      rows.back().Row.Values = r->Values;
      rows.back().Range = r->Range;
    }
  }
  const std::int32_t after = tableRange.EndPos.Par + 1;
  if (rows.empty()) return after;
  const std::vector<std::int32_t> edges = GetTableColumnEdges(Doc, Par, nullptr, false);
  if (edges.size() < 2) return after;
  const std::int32_t tableWidth = edges.back() - edges.front();
  auto findEdge = [&](std::int32_t x) {
    for (std::int32_t i = static_cast<std::int32_t>(edges.size()) - 1; i >= 0; --i)
      if (IsNearlyEqual(edges[static_cast<std::size_t>(i)], x)) return i;
    return -1;
  };
  const TTableRow& first = rows.front().Row;
  const bool percent = first.Values[trPreferredWidth] > 0;
  auto cssWidth = [&](std::int32_t w) {
    if (percent && tableWidth > 0) return "width:" + percentNumber(w * 100.0 / tableWidth) + "%;";
    return "width:" + TwipsToCss(w) + ";";
  };

  // Row spans of the cells that start vertical merges.
  std::vector<std::vector<std::int32_t>> spans(rows.size());
  bool extraHeight = false;
  std::int32_t fullRow = -1;
  for (std::int32_t r = static_cast<std::int32_t>(rows.size()) - 1; r >= 0; --r) {
    const TTableRow& row = rows[static_cast<std::size_t>(r)].Row;
    const std::int32_t n = GetTableRowCellCount(row);
    spans[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(n), 1);
    for (std::int32_t c = n - 1; c >= 0; --c) {
      if (GetTableCellMerge(row, c) != cmMergedFirst) continue;
      std::int32_t span = 1;
      for (std::size_t q = static_cast<std::size_t>(r) + 1; q < rows.size(); ++q) {
        const TTableRow& next = rows[q].Row;
        bool found = false;
        for (std::int32_t d = 0; d < GetTableRowCellCount(next) && !found; ++d)
          found = IsNearlyEqual(GetTableCellRight(next, d), GetTableCellRight(row, c)) &&
                  GetTableCellMerge(next, d) == cmMergedContinue;
        if (!found) break;
        ++span;
      }
      spans[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = span;
      if (row.Values[trHeight] != 0) extraHeight = true;
    }
    if (n + 1 == static_cast<std::int32_t>(edges.size())) fullRow = r;
  }

  std::string head = "<table style=\"border-spacing:0;border-collapse:collapse;";
  if (first.Values[trAlignment] == 0 && edges.front() != 0) head += "margin-left:" + TwipsToCss(edges.front()) + ";";
  head += "width:";
  head += percent ? std::to_string(first.Values[trPreferredWidth] / 50) + "%" : TwipsToCss(tableWidth);
  if (first.Values[trAlignment] == 1) head += ";margin-left:auto;margin-right:auto";
  else if (first.Values[trAlignment] == 2) head += ";margin-left:auto;margin-right:0";
  Out(head + "\">\r\n");

  const bool savedInTable = InTable;
  InTable = true;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const TTableRow& row = rows[r].Row;
    const std::int32_t height = row.Values[trHeight];
    Out(height != 0 ? "<tr style=\"height:" + TwipsToCss(std::abs(height)) + "\">\r\n" : std::string("<tr>\r\n"));
    const std::int32_t left = GetTableRowLeft(row);
    const std::int32_t leftEdge = std::max(0, findEdge(left));
    if (leftEdge > 0)
      Out("<td colspan=\"" + std::to_string(leftEdge) + "\" style=\"" + cssWidth(left - edges.front()) +
          "border:none\"></td>\r\n");
    std::int32_t p = rows[r].Range.StartPos.Par;
    std::int32_t prevRight = left;
    const std::int32_t n = GetTableRowCellCount(row);
    // The row's cells end before its row-end paragraph, whatever the definition counts.
    const std::int32_t rowEnd = rows[r].Range.EndPos.Par;
    for (std::int32_t c = 0; c < n && p < rowEnd; ++c) {
      TFragment cell;
      GetCellRange(Doc, p, cell);
      cell.EndPos.Par = std::min(std::max(cell.EndPos.Par, p), rowEnd - 1);
      const std::int32_t right = GetTableCellRight(row, c);
      if (GetTableCellMerge(row, c) == cmMergedContinue) {
        p = cell.EndPos.Par + 1;
        prevRight = right;
        continue;
      }
      std::string td = "<td";
      const std::int32_t valign = TableCellValue(row, c, tcVertAlign);
      td += valign == 0 ? " valign=\"top\"" : valign == 1 ? " valign=\"middle\"" : " valign=\"bottom\"";
      if (GetTableCellMerge(row, c) == cmMergedFirst)
        td += " rowspan=\"" + std::to_string(spans[r][static_cast<std::size_t>(c)]) + "\"";
      const std::int32_t colspan = findEdge(right) - findEdge(prevRight);
      if (colspan > 1) td += " colspan=\"" + std::to_string(colspan) + "\"";
      std::string style;
      if (static_cast<std::int32_t>(r) == fullRow) style += cssWidth(right - prevRight);
      auto pad = [&](int cellItem, int rowItem) {
        const std::int32_t own = TableCellValue(row, c, cellItem);
        return own != FormatUnset ? own : row.Values[static_cast<std::size_t>(rowItem)];
      };
      const std::int32_t pl = pad(tcPadLeft, trPadLeft), pt = pad(tcPadTop, trPadTop),
                         pr = pad(tcPadRight, trPadRight), pb = pad(tcPadBottom, trPadBottom);
      if (pl == pt && pl == pr && pl == pb) style += "padding:" + TwipsToCss(pl) + ";";
      else
        style += "padding-left:" + TwipsToCss(pl) + ";padding-right:" + TwipsToCss(pr) + ";padding-top:" +
                 TwipsToCss(pt) + ";padding-bottom:" + TwipsToCss(pb) + ";";
      const std::int32_t shade = TableCellValue(row, c, tcBackground);
      if (shade != AutoColor && shade != FormatUnset) style += "background:" + ColorToHtml(shade) + ";";
      const std::int32_t* b = &row.Values[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcBorders)];
      const std::int32_t* bl = b;
      const std::int32_t* bt = b + BorderRecordSize;
      const std::int32_t* br = b + 2 * BorderRecordSize;
      const std::int32_t* bb = b + 3 * BorderRecordSize;
      const auto same = [](const std::int32_t* x, const std::int32_t* y) { return std::equal(x, x + 3, y); };
      if (same(bl, bt) && same(bl, br) && same(bl, bb)) style += cssBorder(bl, "border");
      else
        style += cssBorder(bl, "border-left") + cssBorder(br, "border-right") + cssBorder(bt, "border-top") +
                 cssBorder(bb, "border-bottom");
      Out(td + " style=\"" + style + "\">\r\n");
      WriteParagraphs(p, cell.EndPos.Par + 1);
      Out("</td>\r\n");
      p = cell.EndPos.Par + 1;
      prevRight = right;
    }
    const std::int32_t lastEdge = static_cast<std::int32_t>(edges.size()) - 1;
    const std::int32_t at = findEdge(prevRight);
    if (at >= 0 && at < lastEdge)
      Out("<td colspan=\"" + std::to_string(lastEdge - at) + "\" style=\"" + cssWidth(edges.back() - prevRight) +
          "border:none\"></td>\r\n");
    if (extraHeight)
      Out("<td style=\"width:0;height:" + TwipsToCss(std::abs(height)) + ";border:none\"></td>\r\n");
    Out("</tr>\r\n");
  }
  if (fullRow < 0) {
    Out("<tr style=\"height:0;border:none\">\r\n");
    for (std::size_t e = 1; e < edges.size(); ++e)
      Out("<td style=\"" + cssWidth(edges[e] - edges[e - 1]) + "border:none\"></td>\r\n");
    if (extraHeight) Out("<td style=\"width:0;border:none\"></td>\r\n");
    Out("</tr>\r\n");
  }
  Out("</table>\r\n");
  InTable = savedInTable;
  return after;
}
