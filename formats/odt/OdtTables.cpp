// The OpenDocument reader's tables: column widths, rows and cells with their
// borders, paddings, backgrounds and vertical alignment, cells spanning
// columns and rows. A table inside a table's cell, a table met while a
// paragraph's content is read, and a table in a story that takes no tables are
// read as the paragraphs of their cells.
#include <algorithm>
#include <memory>

#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/odt/OdtReaderState.h"
#include "codecs/xml/Xml.h"

namespace odt {

namespace {

// Repeated columns, rows and cells beyond these counts are read no more.
constexpr std::int32_t maxColumns = 1024;
constexpr std::int32_t maxRowRepeat = 64;
// Widths and edges stay within the largest page.
constexpr std::int32_t maxEdge = 31680 * 4;
// A column without a width of its own (1 inch).
constexpr std::int32_t defaultColumnWidth = 1440;

std::u16string attrText(TXML* E, const char* Name) {
  std::u16string v;
  E->GetAttr(Name, v);
  return v;
}

// A count attribute ("table:number-columns-spanned" ...): 1 unless it is a number of at least 1.
std::int32_t countOf(TXML* E, const char* Name, std::int32_t Most) {
  const std::u16string v = attrText(E, Name);
  std::int64_t n = 0;
  for (const char16_t ch : v) {
    if (ch < u'0' || ch > u'9') return 1;
    n = std::min<std::int64_t>(n * 10 + (ch - u'0'), Most);
  }
  return v.empty() ? 1 : static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, Most));
}

// A border as "0.5pt solid #000000": its width, kind and colour in any order.
// Kinds are those of imported tables: 1 single, 3 double, 6 dotted, 7 dashed, 255 none.
void readBorder(std::u16string_view Text, std::int32_t* Record) {
  std::int32_t width = 10, kind = 1, color = AutoColor;
  std::size_t at = 0;
  while (at < Text.size()) {
    while (at < Text.size() && Text[at] == u' ') ++at;
    std::size_t end = at;
    while (end < Text.size() && Text[end] != u' ') ++end;
    const std::u16string_view word = Text.substr(at, end - at);
    at = end;
    if (word.empty()) break;
    if (word == u"none" || word == u"hidden") kind = 255;
    else if (word == u"double") kind = 3;
    else if (word == u"dotted") kind = 6;
    else if (word == u"dashed") kind = 7;
    else if (word == u"thin") width = 15;
    else if (word == u"medium") width = 30;
    else if (word == u"thick") width = 90;
    else if (word[0] == u'#') color = ReadOdtColour(word);
    else if ((word[0] >= u'0' && word[0] <= u'9') || word[0] == u'.') width = std::clamp(ReadOdtLength(word), 0, 1440);
  }
  Record[brStyle] = kind;
  Record[brWidth] = kind == 255 ? 0 : width;
  Record[brColor] = color;
}

}  // namespace

// ---- styles of tables, columns, rows and cells ---------------------------------------------

TXML* TOdtReader::tableStyle(const std::u16string& Name) {
  if (Name.empty()) return NullXml;
  // Headers and footers live in "styles.xml", whose automatic styles are its own.
  const bool inStyles = part == 3;
  auto& index = tableStyles[inStyles ? 1 : 0];
  if (index.empty()) {
    TXML* automatic = (inStyles ? styles : content)->FindChild("office:automatic-styles");
    for (std::int32_t i = 0; i < automatic->Count; ++i) {
      TXML* s = automatic->Child(i);
      if (s->Name != "style:style") continue;
      std::u16string name;
      if (s->GetAttr("style:name", name)) index.emplace(name, s);  // the first of a name counts
    }
    index.emplace(std::u16string(), NullXml);  // the index is built, even when it holds nothing
  }
  auto it = index.find(Name);
  return it == index.end() ? NullXml : it->second;
}

const TOdtCellStyle& TOdtReader::cellStyle(const std::u16string& Name) {
  const auto key = std::make_pair(part == 3, Name);
  auto it = cellStyles.find(key);
  if (it != cellStyles.end()) return it->second;
  TOdtCellStyle s;
  TXML* props = tableStyle(Name)->FindChild("style:table-cell-properties");
  std::u16string v;
  if (props->GetAttr("fo:background-color", v) && v != u"transparent") s.Background = ReadOdtColour(v);
  if (props->GetAttr("fo:border", v))
    for (auto& b : s.Borders) readBorder(v, b.data());
  static const char* const sides[4] = {"fo:border-left", "fo:border-top", "fo:border-right", "fo:border-bottom"};
  for (int k = 0; k < 4; ++k)
    if (props->GetAttr(sides[k], v)) readBorder(v, s.Borders[static_cast<std::size_t>(k)].data());
  // Paddings in the cell record's order: top, left, right, bottom.
  if (props->GetAttr("fo:padding", v)) s.Padding.fill(std::clamp(ReadOdtLength(v), 0, 31680));
  static const char* const pads[4] = {"fo:padding-top", "fo:padding-left", "fo:padding-right", "fo:padding-bottom"};
  for (int k = 0; k < 4; ++k)
    if (props->GetAttr(pads[k], v)) s.Padding[static_cast<std::size_t>(k)] = std::clamp(ReadOdtLength(v), 0, 31680);
  v = attrText(props, "style:vertical-align");
  s.VertAlign = v == u"middle" ? 1 : v == u"bottom" ? 2 : 0;
  return cellStyles.emplace(key, s).first->second;
}

// ---- tables ---------------------------------------------------------------------------------

void TOdtReader::notePendingMaster(TXML* E) {
  std::u16string name;
  if (part != 0 || !E->GetAttr("table:style-name", name)) return;
  TXML* style = content->FindChild("office:automatic-styles")->FindChildByAttr("style:style", "style:name", name);
  std::u16string master;
  if (style->GetAttr("style:master-page-name", master) && !master.empty())
    pendingMaster = master;
  else if (attrText(style->FindChild("style:table-properties"), "fo:break-before") == u"page")
    pendingMaster = u"Standard";
}

void TOdtReader::readTable(TXML* E) {
  notePendingMaster(E);
  if (table || inParagraph || doc.Flag(mfTablesExcluded)) {
    readBody(E);
    return;
  }
  TOdtTable state;
  // The grid: each column's width, from its style's absolute or relative width.
  std::vector<std::int32_t> absolute;
  std::vector<std::int64_t> relative;
  bool allAbsolute = true;
  std::int64_t relativeSum = 0;
  auto addColumns = [&](auto& self, TXML* Parent) -> void {
    for (std::int32_t i = 0; i < Parent->Count; ++i) {
      TXML* child = Parent->Child(i);
      if (child->Name == "table:table-columns" || child->Name == "table:table-header-columns" ||
          child->Name == "table:table-column-group") {
        self(self, child);
        continue;
      }
      if (child->Name != "table:table-column") continue;
      TXML* props = tableStyle(attrText(child, "table:style-name"))->FindChild("style:table-column-properties");
      std::u16string v;
      std::int32_t width = -1;
      std::int64_t rel = 0;
      if (props->GetAttr("style:column-width", v)) width = std::clamp(ReadOdtLength(v), 0, maxEdge);
      if (props->GetAttr("style:rel-column-width", v)) {
        if (!v.empty() && v.back() == u'*') v.pop_back();
        rel = std::clamp<std::int64_t>(ReadOdtLength(v), 0, 1 << 30);
      }
      const std::int32_t repeat = countOf(child, "table:number-columns-repeated", maxColumns);
      for (std::int32_t k = 0; k < repeat && static_cast<std::int32_t>(absolute.size()) < maxColumns; ++k) {
        absolute.push_back(width);
        relative.push_back(rel);
        relativeSum += rel;
        allAbsolute = allAbsolute && width >= 0;
      }
    }
  };
  addColumns(addColumns, E);
  TXML* tableProps = tableStyle(attrText(E, "table:style-name"))->FindChild("style:table-properties");
  std::u16string v;
  const TPageParams& page = lastSection()->PageParams;
  std::int32_t tableWidth = std::clamp(page.PageWidth - page.LeftMargin - page.RightMargin, 720, maxEdge);
  if (tableProps->GetAttr("style:width", v) && ReadOdtLength(v) > 0) tableWidth = std::clamp(ReadOdtLength(v), 1, maxEdge);
  for (std::size_t k = 0; k < absolute.size(); ++k) {
    std::int32_t w = absolute[k];
    if (!allAbsolute || w < 0)
      w = relativeSum > 0 ? MulDivRound(relative[k], tableWidth, relativeSum)
                          : tableWidth / static_cast<std::int32_t>(absolute.size());
    state.Grid.push_back(std::max(w, 0));
  }
  // The row template: the table's alignment, indent and background.
  auto& t = state.Template.Values;
  t[trBackground] = AutoColor;
  t[trPatternColor] = FormatUnset;
  t[trShading] = FormatUnset;
  for (int b = 0; b < 6; ++b) t[static_cast<std::size_t>(trBorders + b * BorderRecordSize + brColor)] = AutoColor;
  v = attrText(tableProps, "table:align");
  t[trAlignment] = v == u"center" ? 1 : v == u"right" ? 2 : 0;
  if (t[trAlignment] == 0 && tableProps->GetAttr("fo:margin-left", v))
    t[trLeft] = std::clamp(ReadOdtLength(v), -maxEdge, maxEdge);
  if (tableProps->GetAttr("fo:background-color", v) && v != u"transparent") t[trBackground] = ReadOdtColour(v);
  // The rows.
  state.FirstPar = doc.Pars->Count - 1;
  table = &state;
  struct TRestore {
    TOdtReader& r;
    ~TRestore() { r.table = nullptr; }
  } restore{*this};
  readTableRows(E, false);
  table = nullptr;
  // Every paragraph of the table is in it; the rows' borders and kinds become the model's after the load.
  for (std::int32_t i = std::max(0, state.FirstPar); i < doc.Pars->Count - 1; ++i) doc.GetPar(i)->EditParFormat().InTable = 1;
  if (doc.Pars->Count - 1 > state.FirstPar) {
    doc.HasTables = 1;
    doc.TableCleanupNeeded = 1;
  }
}

void TOdtReader::readTableRows(TXML* E, bool Header) {
  for (std::int32_t i = 0; i < E->Count; ++i) {
    TXML* child = E->Child(i);
    const std::string& n = child->Name;
    if (n == "table:table-row") {
      const std::int32_t repeat = countOf(child, "table:number-rows-repeated", maxRowRepeat);
      for (std::int32_t k = 0; k < repeat; ++k) readTableRow(child, Header);
    } else if (n == "table:table-header-rows") {
      readTableRows(child, true);
    } else if (n == "table:table-rows" || n == "table:table-row-group") {
      readTableRows(child, Header);
    }
  }
}

void TOdtReader::readTableRow(TXML* E, bool Header) {
  TOdtTable& t = *table;
  auto row = std::make_unique<TTableRow>();
  row->Values = t.Template.Values;
  row->Values[trCellCount] = 0;
  row->Values[trHeaderRow] = Header ? 1 : 0;
  TXML* props = tableStyle(attrText(E, "table:style-name"))->FindChild("style:table-row-properties");
  std::u16string v;
  if (props->GetAttr("style:row-height", v))
    row->Values[trHeight] = -std::clamp(ReadOdtLength(v), 0, maxEdge);
  else if (props->GetAttr("style:min-row-height", v))
    row->Values[trHeight] = std::clamp(ReadOdtLength(v), 0, maxEdge);
  if (props->GetAttr("fo:keep-together", v)) row->Values[trKeepTogether] = v == u"always" ? 1 : 0;
  if (props->GetAttr("fo:background-color", v) && v != u"transparent") row->Values[trBackground] = ReadOdtColour(v);
  t.Row = row.get();
  t.Column = 0;
  t.Right = row->Values[trLeft];
  std::int32_t swallow = 0;  // covered cells that an earlier cell of this row spans
  for (std::int32_t i = 0; i < E->Count; ++i) {
    TXML* cell = E->Child(i);
    const bool covered = cell->Name == "table:covered-table-cell";
    if (!covered && cell->Name != "table:table-cell") continue;
    const std::int32_t repeat = countOf(cell, "table:number-columns-repeated", maxColumns);
    for (std::int32_t k = 0; k < repeat && t.Column < maxColumns; ++k) {
      if (covered && swallow > 0) {
        --swallow;
        ++t.Column;
        continue;
      }
      std::int32_t span = 1;
      std::int32_t merge = cmNone;
      if (covered) {
        // Below a cell that spans rows: the merged cell continues here.
        const auto below = t.RowSpans.find(t.Column);
        if (below != t.RowSpans.end() && below->second.first > 0) {
          span = below->second.second;
          merge = cmMergedContinue;
          if (--below->second.first == 0) t.RowSpans.erase(below);
        }
      } else {
        span = countOf(cell, "table:number-columns-spanned", maxColumns);
        const std::int32_t rows = countOf(cell, "table:number-rows-spanned", 1 << 20);
        if (rows > 1) {
          merge = cmMergedFirst;
          t.RowSpans[t.Column] = {rows - 1, span};
        }
      }
      readTableCell(covered ? nullptr : cell, span, merge);
      swallow = span - 1;
      t.Column += 1;
    }
  }
  t.Row = nullptr;
  if (GetTableRowCellCount(*row) == 0) return;
  // The row's end: a paragraph of its own holding the row's definition.
  TTableRow* done = row.release();
  par()->SetParFormat(DefaultParFormat);
  appendRecord(ccRowEnd, doc.Refs.Add(done));
  doc.TableRows->Add(done);
  FitLoadedPar(par());
  TPar* next = AllocPar(&doc, &doc.Refs);
  next->SetParFormat(DefaultParFormat);
  doc.Pars->Add(next);
  c.CurrentPar = next;
}

void TOdtReader::readTableCell(TXML* E, std::int32_t Span, std::int32_t Merge) {
  TOdtTable& t = *table;
  TTableRow& row = *t.Row;
  const std::int32_t cell = GetTableRowCellCount(row);
  if (cell >= MaxRowCells) {
    // Cells beyond the most a row holds stay plain paragraphs.
    if (E) readBody(E);
    return;
  }
  TImportedCellFormat fresh{};
  ResetImportedCellFormat(fresh);
  fresh[tcCount] = 1;
  for (int i = 0; i < trCellSize; ++i) TableCellValue(row, cell, i) = fresh[static_cast<std::size_t>(i)];
  TableCellValue(row, cell, tcMerge) = Merge;
  if (E) {
    const TOdtCellStyle& s = cellStyle(attrText(E, "table:style-name"));
    if (s.Background != FormatUnset) TableCellValue(row, cell, tcBackground) = s.Background;
    for (int k = 0; k < 4; ++k) {
      const auto& b = s.Borders[static_cast<std::size_t>(k)];
      if (b[brStyle] == FormatUnset) continue;
      for (int f = 0; f < 3; ++f) TableCellValue(row, cell, tcBorders + k * BorderRecordSize + f) = b[static_cast<std::size_t>(f)];
    }
    for (int k = 0; k < 4; ++k)
      if (s.Padding[static_cast<std::size_t>(k)] != FormatUnset)
        TableCellValue(row, cell, tcPadTop + k) = s.Padding[static_cast<std::size_t>(k)];
    TableCellValue(row, cell, tcVertAlign) = s.VertAlign;
  }
  // The right edge: the grid columns spanned, 1 inch for each beyond the grid.
  std::int64_t right = t.Right;
  for (std::int32_t k = 0; k < Span; ++k) {
    const std::int32_t column = t.Column + k;
    right += column < static_cast<std::int32_t>(t.Grid.size()) ? t.Grid[static_cast<std::size_t>(column)]
                                                               : defaultColumnWidth;
  }
  t.Right = static_cast<std::int32_t>(std::clamp<std::int64_t>(right, t.Right, maxEdge));
  TableCellValue(row, cell, tcRight) = t.Right;
  // The content; a cell without a paragraph gets an empty one.
  const std::int32_t parsBefore = doc.Pars->Count;
  if (E) {
    TAutoList* savedList = currentList;
    const int savedDepth = listDepth;
    currentList = nullptr;
    listDepth = -1;
    readBody(E);
    currentList = savedList;
    listDepth = savedDepth;
  }
  if (doc.Pars->Count == parsBefore) {
    par()->SetParFormat(c.DefaultParFormat);
    endParagraph();
  }
  TPar* last = doc.GetPar(doc.Pars->Count - 2);
  const std::int32_t pos = LastCharRecordPos(last->Content);
  if (pos >= 0 && TContentCursor(last->Content, pos).Code() == ccSpecialChar &&
      TContentCursor(last->Content, pos).Value() == scParagraphMark) {
    ReplaceContentRecord(last->Content, pos, ccCellEnd, 0);
    last->RebuildCharText();
  }
  row.Values[trCellCount] = cell + 1;
}

}  // namespace odt
