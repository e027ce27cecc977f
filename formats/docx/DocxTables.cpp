// The DOCX reader's tables (grid, table styles and their conditions, rows
// and cells), pictures (DrawingML, VML, horizontal rules, external pictures)
// and section properties.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "core/Exceptions.h"
#include "core/graphics/Picture.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "formats/docx/DocxNames.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/DocxReaderState.h"
#include "files/rtf/RtfPictureConversions.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/xml/Xml.h"
#include "platform/nls/CodePages.h"

namespace {



// The shading colour of an element "shd"; false when it gives none.
bool shadingColor(const TXML* shd, std::int32_t& color) {
  std::u16string v;
  // A solid pattern hides its fill behind the foreground, so "color" is the one that shows. With
  // other patterns "fill" is taken alone, and the pattern's own colour is not mixed in.
  if (DocxAttr(shd, "val") == u"solid") {
    if (!shd->GetWAttr("color", v)) return false;
  } else if (!shd->GetWAttr("fill", v)) {
    return false;
  }
  color = ParseDocxColor(v);
  return true;
}

// A width of "w" when "type" is "dxa" (twips) or "nil" (0).
bool widthOf(const TXML* e, std::int32_t& width) {
  const std::u16string type = DocxAttr(e, "type");
  if (type == u"nil") {
    width = 0;
    return true;
  }
  // A width in per cent, an automatic one or one without a type answers false and leaves the
  // output untouched; callers then keep the value inherited from a style or the template.
  if (type != u"dxa") return false;
  return ParseDocxNumber(DocxAttr(e, "w"), width);
}

// The bound, on either side of zero, for the positions and widths read here. Sums of grid columns
// run in 64 bits and are clamped to it before they go into a row's 32-bit values.
constexpr std::int32_t maxEdge = MaxPageSize;
// Indexes of the conditions in the reader's order (DocxTableStyleConditions).
enum : std::int32_t { ciBand1Horz, ciBand1Vert, ciBand2Horz, ciBand2Vert, ciFirstCol, ciFirstRow, ciLastCol, ciLastRow,
                      // ciWholeTable is the last index, 12, so an array over all conditions needs
                      // 13 entries. No position of a "cnfStyle" string stands for it.
                      ciNeCell, ciNwCell, ciSeCell, ciSwCell, ciWholeTable };
// Conditions selected by the positions of a "cnfStyle" string.
constexpr const char* cnfConditions[12] = {"firstRow", "lastRow",  "firstCol", "lastCol", "band1Vert", "band2Vert",
                                           "band1Horz", "band2Horz", "nwCell",   "neCell",  "swCell",    "seCell"};

}  // namespace

// ---- table styles ------------------------------------------------------------------------------

const TXML* TDocxReader::TableStyleById(const std::u16string& Id) {
  // The index is built on the first lookup. It takes in styles of every type, and emplace keeps
  // the first of two styles with the same id. An unknown id gives nullptr, which ApplyTableStyle
  // accepts as nothing to do.
  if (!TableStylesIndexed) {
    TableStylesIndexed = true;
    for (std::int32_t i = 0; i < stylesTree->Count; ++i) {
      const TXML* e = stylesTree->Child(i);
      if (e->Name == "w:style") TableStyles.emplace(DocxAttr(e, "styleId"), e);
    }
  }
  auto it = TableStyles.find(Id);
  return it == TableStyles.end() ? nullptr : it->second;
}

const TXML* TDocxReader::DefaultTableStyle() {
  // The flag is kept apart from the pointer so that a document without a default table style is
  // searched once, not again for each table. The first style marked as default wins.
  if (!DefaultTableStyleLooked) {
    DefaultTableStyleLooked = true;
    for (std::int32_t i = 0; i < stylesTree->Count && !DefaultTableStyleElement; ++i) {
      const TXML* e = stylesTree->Child(i);
      if (e->Name == "w:style" && DocxAttr(e, "type") == u"table" && IsDocxTrue(DocxAttr(e, "default")))
        DefaultTableStyleElement = e;
    }
  }
  return DefaultTableStyleElement;
}

// Applies a style on top of its bases: the bases write their values into Row first, then the
// style's own table and row properties overwrite them. Table->Styles ends up in the same order,
// bases before derived styles, and ApplyingElements relies on that. It recurses with
// ReadTableProps, which comes back here for a "w:tblStyle", so Depth is passed through both.
void TDocxReader::ApplyTableStyle(const TXML* Style, TTableRow& Row, std::int32_t Depth) {
  // A based-on chain that comes back to a style already applied stops there.
  if (!Style || Depth > 64 || std::find(Table->Styles.begin(), Table->Styles.end(), Style) != Table->Styles.end())
    return;
  // A base that the default table style already brought in is not applied a second time; the check
  // above returns at once and its place in the list stays.
  const std::u16string base = DocxAttr(Style->FindChild("w:basedOn"), "val");
  if (!base.empty()) {
    // For A based on B the list goes from [A] to [A, B], then A is taken out and added again,
    // giving [B, A]. Without the early entry a loop from B back to A would run on until the depth
    // limit.
    Table->Styles.push_back(Style);  // held while its bases are applied
    ApplyTableStyle(TableStyleById(base), Row, Depth + 1);
    // The bases were added behind Style, so it is no longer the last entry and has to be searched
    // for.
    Table->Styles.erase(std::find(Table->Styles.begin(), Table->Styles.end(), Style));
  }
  Table->Styles.push_back(Style);
  ReadTableProps(Style->FindChild("w:tblPr"), Row, Depth + 1);
  ReadRowProps(Style->FindChild("w:trPr"), Row);
}

// Lists the elements whose formatting counts now, strongest first: the selected conditions, the
// whole table's condition, then the styles themselves from the most derived to its base. The
// result is a reference to Table->Applying, which the next call rebuilds when the conditions have
// changed, so ReadRow and ReadCell take a copy.
const std::vector<const TXML*>& TDocxReader::ApplyingElements() {
  // The key joins the condition string and the addresses of the applied styles. It holds at least
  // the slash, so it differs from the empty key of a new table and the first call builds the list.
  std::string key = Table->CnfStyle;
  key += '/';
  for (const TXML* s : Table->Styles) key += std::to_string(reinterpret_cast<std::uintptr_t>(s)) + ",";
  if (key == Table->ApplyingKey) return Table->Applying;
  Table->ApplyingKey = key;
  std::vector<const TXML*>& list = Table->Applying;
  list.clear();
  bool selected[13] = {};
  bool any = false;
  // A string shorter than 12 characters, or an empty one, selects just what it holds.
  for (std::size_t k = 0; k < 12 && k < Table->CnfStyle.size(); ++k)
    if (Table->CnfStyle[k] == '1') {
      const std::int32_t index = DocxTableStyleConditionIndex(std::u16string(cnfConditions[k], cnfConditions[k] + std::strlen(cnfConditions[k])));
      if (index >= 0) selected[index] = any = true;
    }
  // The whole table's condition always applies, below the others.
  for (const bool whole : {false, true}) {
    // The first pass collects the selected conditions and is skipped when there are none; the
    // second collects the whole table's.
    if (!any && !whole) continue;
    for (const TXML* style : Table->Styles)
      for (std::int32_t i = 0; i < style->Count; ++i) {
        const TXML* e = style->Child(i);
        if (e->Name != "w:tblStylePr") continue;
        const std::int32_t index = DocxTableStyleConditionIndex(DocxAttr(e, "type"));
        if (index >= 0 && (whole ? index == ciWholeTable : index != ciWholeTable && selected[index]))
          list.push_back(e);
      }
  }
  // Styles holds bases first, so walking it backwards puts a derived style before its base. With
  // [B, A] and the first row selected, the list reads: first row conditions, whole table
  // conditions, A, B.
  for (auto it = Table->Styles.rbegin(); it != Table->Styles.rend(); ++it) list.push_back(*it);
  return list;
}

TDocxRegionEdges TDocxReader::RegionEdgesOf(const TXML* Applying, std::int32_t Cell) const {
  // All four sides start as edges; each case below clears those that fall inside its region.
  TDocxRegionEdges r;
  if (Applying->Name != "w:tblStylePr") return r;  // a style's own cell properties: the cell itself
  const TTableState& t = *Table;
  const bool firstRow = t.RowIndex == 0, lastRow = t.RowIndex >= t.RowCount - 1;
  const bool firstCell = Cell == 0, lastCell = Cell >= t.CellCount - 1;
  // A band's rows (or cells) run between the first and last row (column) when those have conditions of their own.
  auto band = [](std::int32_t At, std::int32_t First, std::int32_t Last, std::int32_t Size, bool& Start, bool& End) {
    // With 7 rows, first and last row conditions and bands of 2, the banded rows are 1 to 5. Row 3
    // gives (3 - 1) % 2 = 0 and starts a band, row 4 gives 1 and ends it. Row 5 starts the next
    // band and also ends it, because it is the last banded row.
    const std::int32_t inBand = std::max(0, At - First) % std::max(1, Size);
    Start = inBand == 0 || At <= First;
    End = inBand == std::max(1, Size) - 1 || At >= Last;
  };
  switch (DocxTableStyleConditionIndex(DocxAttr(Applying, "type"))) {
    case ciBand1Horz:
    case ciBand2Horz:
      // The sides across the band depend on its size, while left and right are edges just at the
      // ends of the row.
      band(t.RowIndex, t.FirstRow ? 1 : 0, t.RowCount - 1 - (t.LastRow ? 1 : 0), t.RowBandSize, r.Top, r.Bottom);
      r.Left = firstCell;
      r.Right = lastCell;
      break;
    case ciBand1Vert:
    case ciBand2Vert:
      band(Cell, t.FirstColumn ? 1 : 0, t.CellCount - 1 - (t.LastColumn ? 1 : 0), t.ColumnBandSize, r.Left, r.Right);
      r.Top = firstRow;
      r.Bottom = lastRow;
      break;
    case ciFirstCol:
    case ciLastCol:
      // The region is one cell wide, so left and right stay edges; top and bottom are edges at the
      // ends of the table alone.
      r.Top = firstRow;
      r.Bottom = lastRow;
      break;
    case ciFirstRow:
    case ciLastRow:
      // The region is one row high, so top and bottom stay edges and the cells between the ends
      // get inside borders left and right.
      r.Left = firstCell;
      r.Right = lastCell;
      break;
    case ciWholeTable:
      r = {firstCell, firstRow, lastCell, lastRow};
      break;
    // A corner region is a single cell, so each side is an edge. A type that is not known ends
    // here too.
    default:  // the corner cells
      break;
  }
  return r;
}

void TDocxReader::ReadConditionalPars(TParFormat& Format) {
  // The first element (a condition before the plain styles) wins.
  for (const TXML* e : ApplyingElements()) {
    const TXML* pPr = e->FindChild("w:pPr");
    if (pPr == NullXml) continue;
    // Each element is read into a format of its own that starts unset, because the merge fills
    // just the fields still unset in Format. What Format held on entry therefore outranks the
    // table's formatting.
    TParFormat f = UnsetParFormat;
    ReadParFormat(pPr, f, false);
    MergeParFormat(Format, f);
  }
}

void TDocxReader::ReadConditionalRuns(TCharFormat& Format) {
  // Character formats are read straight into Format, not merged, so the order is turned round: the
  // weakest element goes first and a stronger one is read over it.
  const std::vector<const TXML*>& list = ApplyingElements();
  for (auto it = list.rbegin(); it != list.rend(); ++it) ReadCharFormat((*it)->FindChild("w:rPr"), Format);
}

// Adds the conditions an element states to those in force; a '0' clears nothing. A cell thus keeps
// the conditions of its row, and ReadRow and ReadCell put the former string back when they are
// done.
void TDocxReader::OrCnfStyle(const TXML* Props) {
  const TXML* cnf = Props->FindChild("w:cnfStyle");
  if (cnf == NullXml) return;
  const std::u16string v = DocxAttr(cnf, "val");
  std::string& s = Table->CnfStyle;
  if (s.size() < 12) s.resize(12, '0');
  for (std::size_t k = 0; k < 12 && k < v.size(); ++k)
    if (v[k] == u'1') s[k] = '1';
}

namespace {

// The rows (or cells) of a table (or row) element: its children of that name,
// and those inside content controls.
std::int32_t countChildren(const TXML* Parent, const char* Name, std::int32_t Depth = 0) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < Parent->Count; ++i) {
    const TXML* e = Parent->Child(i);
    // A match is counted but not entered, and cells are not looked into when rows are counted, so
    // the rows of a table nested in a cell do not raise the count. The depth limit bounds the
    // recursion through nested content controls.
    if (e->Name == Name) ++n;
    else if ((e->Name == "w:sdt" || e->Name == "w:sdtContent" || e->Name == "w:customXml") && Depth < 8)
      n += countChildren(e, Name, Depth + 1);
  }
  return n;
}

// Positions in a "cnfStyle" string (cnfConditions).
enum : std::size_t { cnFirstRow, cnLastRow, cnFirstCol, cnLastCol, cnBand1Vert, cnBand2Vert, cnBand1Horz, cnBand2Horz,
                     // The order has to follow cnfConditions, since ApplyingElements turns a
                     // position back into a name through that table.
                     cnNwCell, cnNeCell, cnSwCell, cnSeCell };

void markCondition(std::string& Cnf, std::size_t Position) {
  // The string is empty until a condition is set, so it is brought to full length before the
  // write.
  if (Cnf.size() < 12) Cnf.resize(12, '0');
  Cnf[Position] = '1';
}

}  // namespace

void TDocxReader::ReadTableLook(const TXML* Look) {
  if (Look == NullXml) {
    // Without a look the format's default holds: the bands of rows and
    // columns, and neither the first or last row nor the first or last column.
    Table->RowBands = Table->ColumnBands = true;
    // The other switches are false from the start of the table's state.
    return;
  }
  // Later editions name each switch; the first gave them as bits of a hexadecimal "val".
  std::u16string v;
  std::int32_t bits = 0;
  // For "04A0" the bits are 0x400, 0x80 and 0x20: the first row and first column conditions are
  // on, row bands stay on because 0x200 is clear, and column bands are off.
  if (Look->GetWAttr("val", v)) {
    for (const char16_t ch : v) {
      const int d = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                  : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : -1;
      // The first character that is no hexadecimal digit ends the number; the digits before it
      // count.
      if (d < 0) break;
      // The mask keeps the last four digits, so a long string cannot overflow the shift.
      bits = (bits << 4 | d) & 0xFFFF;
    }
  }
  // A named switch outranks its bit even when it says off; the bit counts where the name is
  // absent.
  auto on = [&](const char* Name, std::int32_t Bit) {
    std::u16string a;
    return Look->GetWAttr(Name, a) ? IsDocxTrue(a) : (bits & Bit) != 0;
  };
  Table->FirstRow = on("firstRow", 0x20);
  Table->LastRow = on("lastRow", 0x40);
  Table->FirstColumn = on("firstColumn", 0x80);
  Table->LastColumn = on("lastColumn", 0x100);
  // The format states the bands in the negative, so a look that mentions neither of them has both.
  Table->RowBands = !on("noHBand", 0x200);
  Table->ColumnBands = !on("noVBand", 0x400);
}

// Marks the row's conditions by its place. It needs RowCount from ReadTable and has to run before
// ApplyingElements, which builds its list from the string changed here.
void TDocxReader::OrRowConditions() {
  TTableState& t = *Table;
  std::string& cnf = t.CnfStyle;
  const bool first = t.FirstRow && t.RowIndex == 0;
  // In a table of one row, that row can be first and last at once and takes both conditions.
  const bool last = t.LastRow && t.RowIndex == t.RowCount - 1;
  if (first) markCondition(cnf, cnFirstRow);
  if (last) markCondition(cnf, cnLastRow);
  if (t.RowBands && !first && !last) {
    // A first row with its own condition is not part of the banding. With it and bands of 2, rows
    // 1 and 2 give band 0 (band1Horz), rows 3 and 4 give band 1 (band2Horz).
    const std::int32_t band = (t.RowIndex - (t.FirstRow ? 1 : 0)) / std::max(1, t.RowBandSize);
    markCondition(cnf, band % 2 == 0 ? cnBand1Horz : cnBand2Horz);
  }
}

// Does for a cell what OrRowConditions does for a row, and adds the corners. The count goes by
// cells, not grid columns, so a cell spanning three columns moves the bands on by one.
void TDocxReader::OrCellConditions() {
  TTableState& t = *Table;
  std::string& cnf = t.CnfStyle;
  const bool first = t.FirstColumn && t.CellIndex == 0;
  const bool last = t.LastColumn && t.CellIndex == t.CellCount - 1;
  if (first) markCondition(cnf, cnFirstCol);
  if (last) markCondition(cnf, cnLastCol);
  if (t.ColumnBands && !first && !last) {
    const std::int32_t band = (t.CellIndex - (t.FirstColumn ? 1 : 0)) / std::max(1, t.ColumnBandSize);
    markCondition(cnf, band % 2 == 0 ? cnBand1Vert : cnBand2Vert);
  }
  // A corner needs both its row and its column switched on in the look; a first row alone makes no
  // corner cell.
  const bool topRow = t.FirstRow && t.RowIndex == 0, bottomRow = t.LastRow && t.RowIndex == t.RowCount - 1;
  if (topRow && first) markCondition(cnf, cnNwCell);
  if (topRow && last) markCondition(cnf, cnNeCell);
  if (bottomRow && first) markCondition(cnf, cnSwCell);
  if (bottomRow && last) markCondition(cnf, cnSeCell);
}

// ---- table properties ------------------------------------------------------------------------

void TDocxReader::ReadBorder(const TXML* Border, std::int32_t* Record) {
  std::int32_t kind;
  // A border name not in the table leaves the kind that was there, while width and colour are
  // written in any case.
  if (FindDocxName(TDOCX_BorderType, DocxAttr(Border, "val"), kind)) Record[brStyle] = kind;
  const std::int32_t size = std::clamp(DocxNumberOr(DocxAttr(Border, "sz"), 4), 0, 10000);
  // "sz" counts eighths of a point and the record holds twips, 20 to a point: the default 4 gives
  // 4 * 20 / 8 = 10 twips, half a point.
  Record[brWidth] = size * 20 / 8;
  Record[brColor] = ParseDocxColor(DocxAttr(Border, "color"));
}

// Writes table properties into Row, which is the table's template for a table or style and a
// single row for its exceptions. A property that is absent leaves its value alone, and this is how
// values come down from styles.
void TDocxReader::ReadTableProps(const TXML* TblPr, TTableRow& Row, std::int32_t Depth) {
  auto& v = Row.Values;
  std::u16string floatAlign;
  // A floating table that states a horizontal position takes its alignment from there instead of
  // from "w:jc".
  const bool floating = TblPr->FindChild("w:tblpPr")->GetWAttr("tblpXSpec", floatAlign);
  for (std::int32_t i = 0; i < TblPr->Count; ++i) {
    const TXML* e = TblPr->Child(i);
    const std::string& n = e->Name;
    if (n == "w:tblStyle") {
      // The style's values go into Row at this point, so properties that stand after it in the
      // same element override them.
      ApplyTableStyle(TableStyleById(DocxAttr(e, "val")), Row, Depth + 1);
    } else if (n == "w:tblBorders") {
      // "start" and "end" are the later editions' names of "left" and "right".
      static const char* const sides[6][2] = {{"w:left", "w:start"}, {"w:top", ""},    {"w:right", "w:end"},
                                              {"w:bottom", ""},       {"w:insideH", ""}, {"w:insideV", ""}};
      // The order of the sides is the order of the six border records in the row. A side without
      // an element keeps the record it inherited.
      for (int s = 0; s < 6; ++s) {
        const TXML* b = e->FindChild(sides[s][0]);
        if (b == NullXml && *sides[s][1]) b = e->FindChild(sides[s][1]);
        if (b != NullXml) ReadBorder(b, &v[static_cast<std::size_t>(trBorders + s * BorderRecordSize)]);
      }
    } else if (n == "w:tblStyleRowBandSize" && Table) {
      // The size is used as a divisor when rows are sorted into bands, so it is at least 1.
      Table->RowBandSize = std::clamp(DocxNumberOr(DocxAttr(e, "val"), 1), 1, 1 << 20);
    } else if (n == "w:tblStyleColBandSize" && Table) {
      Table->ColumnBandSize = std::clamp(DocxNumberOr(DocxAttr(e, "val"), 1), 1, 1 << 20);
    } else if (n == "w:tblCellMar") {
      static const std::pair<const char*, int> sides[4] = {
          {"w:left", trPadLeft}, {"w:right", trPadRight}, {"w:top", trPadTop}, {"w:bottom", trPadBottom}};
      for (const auto& [name, slot] : sides) {
        std::int32_t width;
        if (widthOf(e->FindChild(name), width)) v[static_cast<std::size_t>(slot)] = width;
      }
    } else if (n == "w:jc" || (n == "w:tblpPr" && floating)) {
      // When the position decides, "w:jc" is passed over wherever it stands, so the order of the
      // two elements does not matter. Values other than "center" and "right" count as left, 0.
      const std::u16string a = n == "w:jc" && !floating ? DocxAttr(e, "val") : floatAlign;
      if (n == "w:jc" && floating) continue;
      v[trAlignment] = a == u"center" ? 1 : a == u"right" ? 2 : 0;
    } else if (n == "w:tblW") {
      if (DocxAttr(e, "type") == u"pct") {
        // Percentages come in fiftieths of a per cent, so 5000 is the full width.
        v[trPreferredWidth] = std::clamp(DocxNumberOr(DocxAttr(e, "w"), 0), 0, 5000);
        v[trWidthUnit] = 2;
      } else {
        // A width in other units is not kept as a preference; ReadCell lays the cells out from the
        // grid.
        v[trPreferredWidth] = 0;
      }
    } else if (n == "w:shd") {
      std::int32_t color;
      if (shadingColor(e, color)) v[trBackground] = color;
    }
  }
  // The indent counts for left-aligned rows only.
  const TXML* ind = TblPr->FindChild("w:tblInd");
  std::int32_t width;
  if (ind != NullXml && v[trAlignment] == 0 && widthOf(ind, width)) v[trLeft] = std::clamp(width, -maxEdge, maxEdge);
}

// Runs for each style, each applying condition and last for the row itself; later calls overwrite
// earlier ones, and properties not given stay as they are.
void TDocxReader::ReadRowProps(const TXML* TrPr, TTableRow& Row) {
  auto& v = Row.Values;
  for (std::int32_t i = 0; i < TrPr->Count; ++i) {
    const TXML* e = TrPr->Child(i);
    const std::string& n = e->Name;
    if (n == "w:trHeight") {
      const std::int32_t h = std::clamp(DocxNumberOr(DocxAttr(e, "val"), 0), 0, maxEdge);
      // The sign carries the rule: a height of 300 is stored as -300 when exact and as 300 when it
      // is a minimum.
      v[trHeight] = DocxAttr(e, "hRule") == u"exact" ? -h : h;
    } else if (n == "w:cantSplit") {
      v[trKeepTogether] = DocxOn(e) ? 1 : 0;
    } else if (n == "w:tblHeader") {
      v[trHeaderRow] = DocxOn(e) ? 1 : 0;
    } else if (n == "w:gridBefore" && Table) {
      // Kept in the table's state, not in the row, because ReadRow still has to turn the columns
      // into a left edge.
      Table->GridBefore = std::max(0, DocxNumberOr(DocxAttr(e, "val"), 0));
    }
  }
}

void TDocxReader::ReadRegionBorders(const TXML* Borders, TTableRow& Row, std::int32_t Cell, const TDocxRegionEdges& Edges) {
  if (Borders == NullXml) return;
  // "start" and "end" are the later editions' names of "left" and "right".
  static const char* const outer[4][2] = {{"w:left", "w:start"}, {"w:top", ""}, {"w:right", "w:end"}, {"w:bottom", ""}};
  const bool onEdge[4] = {Edges.Left, Edges.Top, Edges.Right, Edges.Bottom};
  for (int s = 0; s < 4; ++s) {
    // Odd values of s are top and bottom and take the horizontal inside border, even ones are left
    // and right and take the vertical one. The middle cell of a first row has Left and Right
    // cleared: it takes "insideV" at both sides and the region's own top and bottom.
    const TXML* b = onEdge[s] ? Borders->FindChild(outer[s][0]) : Borders->FindChild(s % 2 ? "w:insideH" : "w:insideV");
    if (b == NullXml && onEdge[s] && *outer[s][1]) b = Borders->FindChild(outer[s][1]);
    if (b != NullXml) ReadBorder(b, &TableCellValue(Row, Cell, tcBorders + s * BorderRecordSize));
  }
}

void TDocxReader::ReadCellProps(const TXML* TcPr, TTableRow& Row, std::int32_t Cell, std::int32_t& Span,
                                const TDocxRegionEdges& Edges) {
  // Called from the weakest element to the cell's own properties, so each call overrides what the
  // ones before it set. With the default edges, as for the cell itself, all four borders are outer
  // ones.
  for (std::int32_t i = 0; i < TcPr->Count; ++i) {
    const TXML* e = TcPr->Child(i);
    const std::string& n = e->Name;
    if (n == "w:tcMar") {
      static const std::pair<const char*, int> sides[4] = {
          {"w:top", tcPadTop}, {"w:left", tcPadLeft}, {"w:right", tcPadRight}, {"w:bottom", tcPadBottom}};
      for (const auto& [name, slot] : sides) {
        std::int32_t width;
        if (widthOf(e->FindChild(name), width)) TableCellValue(Row, Cell, slot) = width;
      }
    } else if (n == "qlr:tcRelativeWidth") {
      TableCellValue(Row, Cell, tcRelativeWidth) = 1;
    } else if (n == "w:vMerge") {
      // A "w:vMerge" without a value continues the merge from the row above; "restart" begins a
      // new one.
      TableCellValue(Row, Cell, tcMerge) = DocxAttr(e, "val") == u"restart" ? cmMergedFirst : cmMergedContinue;
    } else if (n == "w:vAlign") {
      const std::u16string a = DocxAttr(e, "val");
      TableCellValue(Row, Cell, tcVertAlign) = a == u"center" ? 1 : a == u"bottom" ? 2 : 0;
    } else if (n == "w:tcBorders") {
      ReadRegionBorders(e, Row, Cell, Edges);
    } else if (n == "w:shd") {
      std::int32_t color;
      if (shadingColor(e, color)) TableCellValue(Row, Cell, tcBackground) = color;
    } else if (n == "w:gridSpan") {
      // Handed back instead of stored, since ReadCell needs it to find the right edge.
      Span = std::max(1, DocxNumberOr(DocxAttr(e, "val"), 1));
    }
  }
}

// ---- tables, rows, cells ----------------------------------------------------------------------

void TDocxReader::ReadTable(const TXML* Tbl) {
  // The level goes up on this path too, so a table further inside is also read as plain
  // paragraphs.
  if (doc.Flag(mfTablesExcluded) || TableLevel >= 1) {
    // Tables in text boxes, and tables nested in a cell, are plain paragraphs.
    ++TableLevel;
    try {
      ReadChildren(Tbl);
    } catch (...) {
      // The level is put back before the exception goes on, or later tables would be taken for
      // nested ones.
      --TableLevel;
      throw;
    }
    --TableLevel;
    return;
  }
  // 1.
  ++TableLevel;
  // Holds what the rows and cells of this table share: the grid, the applied styles, the
  // conditions in force and the counters. ReadRow, ReadCell and the style methods reach it through
  // the Table member.
  auto state = std::make_unique<TTableState>();
  for (std::int32_t i = 0; i < Tbl->FindChild("w:tblGrid")->Count; ++i) {
    const TXML* col = Tbl->FindChild("w:tblGrid")->Child(i);
    std::u16string w;
    // A column without a width gets no entry in the grid; one whose width cannot be read counts as
    // 180 twips, the width ReadCell also uses beyond the grid.
    if (col->Name == "w:gridCol" && col->GetWAttr("w", w))
      state->Grid.push_back(std::clamp(DocxNumberOr(w, 180), 0, maxEdge));
  }
  state->Template = new TTableRow();
  auto& v = state->Template->Values;
  for (int b = 0; b < 6; ++b) {
    // 10 twips is the same half point that ReadBorder takes for a missing size.
    v[static_cast<std::size_t>(trBorders + b * BorderRecordSize + brWidth)] = 10;
    v[static_cast<std::size_t>(trBorders + b * BorderRecordSize + brColor)] = AutoColor;
  }
  v[trBackground] = AutoColor;
  v[trPatternColor] = FormatUnset;
  v[trShading] = FormatUnset;
  // The paragraph open now becomes the first of the table; step 4 marks from here on.
  state->FirstPar = doc.Pars->Count - 1;
  TTableState* saved = Table;
  Table = state.get();
  struct TRestore {
    TDocxReader& r;
    TTableState* saved;
    ~TRestore() {
      // Runs on a normal end and on an exception. Row is still set here when a row was broken off
      // before it joined the document. Being declared after state, this object is destroyed before
      // it, so Table never points at a dead state.
      if (r.Table) {
        delete r.Table->Template;
        delete r.Table->Row;
        r.Table->Template = r.Table->Row = nullptr;
      }
      r.Table = saved;
      --r.TableLevel;
    }
  } restore{*this, saved};
  // 2.
  if (const TXML* def = DefaultTableStyle()) ApplyTableStyle(def, *Table->Template, 0);
  ReadTableProps(Tbl->FindChild("w:tblPr"), *Table->Template);
  // Look and row count have to be known before the first row is read: the conditions of a row
  // depend on both.
  ReadTableLook(Tbl->FindChild("w:tblPr")->FindChild("w:tblLook"));
  Table->RowCount = countChildren(Tbl, "w:tr");
  // 3.
  ReadChildren(Tbl);
  // 4.
  for (std::int32_t i = std::max(0, Table->FirstPar); i < doc.Pars->Count - 1; ++i) doc.GetPar(i)->EditParFormat().InTable = 1;
  doc.HasTables = 1;
  // Row borders become the cells' defaults and border kinds the model's, after the load.
  doc.TableCleanupNeeded = 1;
}

void TDocxReader::ReadRow(const TXML* Tr) {
  // A row is already open, so this one belongs to a table nested in a cell; its content joins the
  // cell being read.
  if (Table->Row) {
    ReadChildren(Tr);
    return;
  }
  // The row's exceptions can name another style and its conditions change the string. Both are put
  // back at the end, so the next row starts from the table's own.
  const std::string cnfBefore = Table->CnfStyle;
  const std::vector<const TXML*> stylesBefore = Table->Styles;
  // 1.
  Table->Row = new TTableRow();
  TTableRow& row = *Table->Row;
  // Each row starts as a copy of the template, and what it changes does not reach the rows after
  // it.
  row.Values = Table->Template->Values;
  // Cleared because a style or the row before may have left a value.
  Table->GridBefore = 0;
  ReadTableProps(Tr->FindChild("w:tblPrEx"), row);
  const TXML* trPr = Tr->FindChild("w:trPr");
  OrCnfStyle(trPr);
  // The conditions, stated and by place, have to be complete before ApplyingElements is asked, and
  // the cell count before the first cell is read.
  OrRowConditions();
  Table->CellCount = countChildren(Tr, "w:tc");
  Table->CellIndex = 0;
  const std::vector<const TXML*> applying = ApplyingElements();
  // Backwards, so that the strongest element is read last; the row's own properties follow and
  // override them all.
  for (auto it = applying.rbegin(); it != applying.rend(); ++it) ReadRowProps((*it)->FindChild("w:trPr"), row);
  ReadRowProps(trPr, row);
  // 2.
  std::int64_t left = row.Values[trLeft];
  const std::int64_t before = std::min<std::int64_t>(Table->GridBefore, static_cast<std::int64_t>(Table->Grid.size()));
  for (std::int64_t k = 0; k < before; ++k) left += Table->Grid[static_cast<std::size_t>(k)];
  row.Values[trLeft] = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, -maxEdge, maxEdge));
  Table->RowRight = row.Values[trLeft];
  Table->NextColumn = Table->GridBefore;
  // ReadCell raises the count as cells are completed, so the row never claims a cell without an
  // end mark.
  row.Values[trCellCount] = 0;
  // 3.
  ReadChildren(Tr);
  // 4.
  TTableRow* done = Table->Row;
  // The row is let go before it joins the document; otherwise the clean-up in ReadTable would
  // delete a row the document holds.
  Table->Row = nullptr;
  if (GetTableRowCellCount(*done) > 0) {
    c.CurrentPar->SetParFormat(DefaultParFormat);
    // The end of a row is a paragraph of its own: a record that refers to the row, and one
    // matching byte in the character text. The two have to be written together.
    AppendRecord(ccRowEnd, doc.Refs.Add(done));
    c.CurrentPar->EditCharText().AppendByte(ctRowEnd);
    doc.TableRows->Add(done);
    done->Values.Fit();
    NewParagraph(DefaultParFormat);
  } else {
    // A row in which no cell was completed leaves no mark in the document.
    delete done;
  }
  Table->CnfStyle = cnfBefore;
  Table->Styles = stylesBefore;
  // Rows dropped for lack of cells count as well, because RowCount includes them; otherwise the
  // last row would not be recognised.
  ++Table->RowIndex;
}

void TDocxReader::ReadCell(const TXML* Tc) {
  TTableRow& row = *Table->Row;
  // The index of the new cell is the number of cells completed so far. Its values are written
  // before it is counted, so a cell that does not complete is overwritten by the next one.
  const std::int32_t cell = GetTableRowCellCount(row);
  if (cell >= MaxRowCells) {
    // Cells beyond the most a row holds stay plain paragraphs.
    ReadChildren(Tc);
    return;
  }
  const std::string cnfBefore = Table->CnfStyle;
  // 1.
  TImportedCellFormat fresh{};
  ResetImportedCellFormat(fresh);
  fresh[tcCount] = 1;
  for (int i = 0; i < trCellSize; ++i) TableCellValue(row, cell, i) = fresh[static_cast<std::size_t>(i)];
  TableCellValue(row, cell, tcMerge) = cmNone;
  const TXML* tcPr = Tc->FindChild("w:tcPr");
  OrCnfStyle(tcPr);
  OrCellConditions();
  // The place among the row's cell elements, which runs ahead of the index when a cell was not
  // completed. Conditions go by this place, values by the index.
  const std::int32_t place = Table->CellIndex++;
  std::int32_t span = 1;
  // The elements are applied from the weakest to the strongest, as in ReadRow, each with the edges
  // of its own region.
  const std::vector<const TXML*> applying = ApplyingElements();
  for (auto it = applying.rbegin(); it != applying.rend(); ++it) {
    // A condition's table borders count for its region; its cell borders override them.
    const TDocxRegionEdges edges = RegionEdgesOf(*it, place);
    if ((*it)->Name == "w:tblStylePr")
      ReadRegionBorders((*it)->FindChild("w:tblPr")->FindChild("w:tblBorders"), row, cell, edges);
    ReadCellProps((*it)->FindChild("w:tcPr"), row, cell, span, edges);
  }
  // A span taken from a style is dropped; the cell's own properties alone decide how many columns
  // it covers.
  span = 1;
  ReadCellProps(tcPr, row, cell, span);
  // 2. The right edge: the grid columns spanned, 180 twips for each beyond the grid.
  const std::int64_t gridSize = static_cast<std::int64_t>(Table->Grid.size());
  std::int64_t right = Table->RowRight;
  const std::int64_t first = Table->NextColumn;
  // With a grid of 2000 and 1000, a cell at column 1 that spans 3 has one column in the grid: its
  // right edge moves by 1000 + 2 * 180 = 1360. A start beyond the grid gives 0 columns here.
  const std::int64_t inGrid = std::clamp<std::int64_t>(gridSize - first, 0, span);
  for (std::int64_t k = 0; k < inGrid; ++k) right += Table->Grid[static_cast<std::size_t>(first + k)];
  right += (span - inGrid) * 180;
  if (Table->Grid.empty()) {
    // Without a grid the 180 twips per column are mere placeholders, so the row asks for the full
    // width, 5000 fiftieths of a per cent.
    row.Values[trPreferredWidth] = 5000;
    row.Values[trWidthUnit] = 2;
  }
  // The edge does not go back behind the previous cell's, so the right edges never decrease along
  // a row.
  right = std::clamp<std::int64_t>(right, Table->RowRight, maxEdge);
  TableCellValue(row, cell, tcRight) = static_cast<std::int32_t>(right);
  Table->RowRight = static_cast<std::int32_t>(right);
  // The cap keeps the column number within 32 bits when spans are huge.
  Table->NextColumn = static_cast<std::int32_t>(std::min<std::int64_t>(first + span, 1 << 30));
  // 3.
  const std::int32_t parsBefore = doc.Pars->Count;
  ReadChildren(Tc);
  // If no paragraph was closed inside the cell, there is no mark to turn into its end, and the
  // cell is not counted. The edge has moved on all the same, so its width falls to the next cell.
  if (doc.Pars->Count > parsBefore) {
    // The last paragraph in the list is the open one; the one before it is the last of the cell.
    TPar* last = doc.GetPar(doc.Pars->Count - 2);
    const std::int32_t pos = LastCharRecordPos(last->Content);
    const TContentCursor mark(last->Content, pos < 0 ? last->Content.Size : pos);
    // A paragraph that ends in something other than a paragraph mark stays as it is, and the cell
    // is not counted.
    if (pos >= 0 && mark.Code() == ccSpecialChar && mark.Value() == scParagraphMark) {
      ReplaceContentRecord(last->Content, pos, ccCellEnd, 0);
      // The mark exists twice, as a record in the content and as a byte in the character text;
      // both change or the two fall out of step.
      last->EditCharText().Data[last->CharText().Size - 1] = static_cast<char>(ctCellEnd);
      row.Values[trCellCount] = cell + 1;
    }
  }
  Table->CnfStyle = cnfBefore;
}

// ---- pictures ---------------------------------------------------------------------------------

void TDocxReader::AppendPicture(TDocObject* Picture) {
  // The record carries the id under which the document knows the picture, and the byte added to
  // the character text is its counterpart there.
  const std::int32_t id = AttachObject(doc, Picture);
  AppendRecord(ccPicture, id);
  c.CurrentPar->EditCharText().AppendByte(ctPicture);
}

void TDocxReader::ScalePicture(TDocObject& Picture, std::int64_t Cx, std::int64_t Cy, bool Vml) {
  TDocObjFormatParams& p = *Picture.Params;
  auto scale = [](std::int64_t emu, std::int32_t natural) {
    // An inch has 914400 EMU and 1440 twips, and the factor 100 for per cent is already taken out
    // of 914400. A picture 2880 twips wide shown at 914400 EMU gives 914400 * 1440 / (2880 * 9144)
    // = 50. The result stays between 1 and 1000 per cent.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(emu * 1440 / (std::int64_t{natural} * 9144), 1, 1000));
  };
  // A size of zero, stated or natural, leaves the scale as it was and avoids a division by zero.
  if (Cx > 0 && p.Width > 0) p.ScaleX = scale(Cx, p.Width);
  if (Cy > 0 && p.Height > 0) p.ScaleY = scale(Cy, p.Height);
  // A VML shape that gives one side only keeps the picture's own proportions.
  if (Vml && Cx > 0 && Cy <= 0) p.ScaleY = p.ScaleX;
  if (Vml && Cy > 0 && Cx <= 0) p.ScaleX = p.ScaleY;
}

namespace {

// A picture object for PNG or JPEG bytes; nil for other data.
TDocObject* pictureFromBytes(TDoc& doc, const std::string& data) {
  static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The kind comes from the first bytes, not from the name of the part; 255 stands for no match.
  std::uint8_t kind = 255;
  if (data.size() >= 8 && std::memcmp(data.data(), png, 8) == 0) kind = ikPng;
  else if (data.size() >= 3 && static_cast<std::uint8_t>(data[0]) == 0xFF && static_cast<std::uint8_t>(data[1]) == 0xD8 &&
           static_cast<std::uint8_t>(data[2]) == 0xFF)
    kind = ikJpeg;
  if (kind == 255) return nullptr;
  EnsurePictureCodecs();
  const TGraphicClass cls = PictureClassOfKind(kind);
  if (!cls) return nullptr;
  std::int32_t width = 0, height = 0;
  try {
    // The picture is decoded to learn its size and to refuse damaged data. What is stored below
    // are the original bytes, not a new encoding.
    std::unique_ptr<TGraphic> graphic = cls->Create();
    std::istringstream stream(data);
    graphic->LoadFromStream(stream);
    width = graphic->GetWidth();
    height = graphic->GetHeight();
  } catch (const std::exception&) {
    return nullptr;
  }
  if (width <= 0 || height <= 0) return nullptr;
  auto picture = std::make_unique<TDocPicture>(&doc);
  picture->Image->ImageKind = kind;
  picture->Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  picture->Params->ScaleX = picture->Params->ScaleY = 100;
  picture->Params->Width = doc.Pixels96ToTwips(width);
  picture->Params->Height = doc.Pixels96ToTwips(height);
  // The caller owns the picture until it is attached to the document.
  return picture.release();
}

}  // namespace

TDocObject* TDocxReader::ReadBlip(const TXML* Blip) {
  std::u16string id;
  // DrawingML uses "embed" or "link", VML image data "id". An embedded picture is preferred when a
  // link stands beside it.
  if (!Blip->GetAttr("r:embed", id) && !Blip->GetAttr("r:link", id)) Blip->GetAttr("r:id", id);
  std::u16string target;
  bool external = false;
  // Ids are looked up in the relations of the part being read, so the same id in a header and in
  // the body can mean different pictures.
  if (!pkg.RelationshipTarget(curPart, id, target, external)) return nullptr;
  if (external) {
    // A linked picture is never fetched here: it becomes a field that names it.
    std::u16string name = target;
    for (std::size_t at; (at = name.find(u"%20")) != std::u16string::npos;) name.replace(at, 3, u" ");
    std::u16string escaped;
    EscapeFieldArgument(name, escaped);
    // The place is noted before the field starts, because EndField compares against it to see
    // whether the field has a result.
    const std::int32_t startPar = doc.Pars->Count - 1, startLength = c.CurrentPar->GetLength();
    TField* field = StartImportedField(c, u"INCLUDEPICTURE \"" + escaped + u"\"", 255, InHeader);
    EndField(field, startPar, startLength);
    // The field is already in the text, so the caller gets nullptr and appends nothing.
    return nullptr;
  }
  const std::string path = pkg.ResolveTarget(curPart, target);
  std::string data;
  if (path.empty() || !pkg.ReadBytes(path, data)) return nullptr;
  if (TDocObject* picture = pictureFromBytes(doc, data)) return picture;
  // Other kinds (metafiles, GIF, TIFF ...) go through the picture loader, which reads files.
  const auto load = FileServices().LoadPictureFile;
  if (!load) return nullptr;
  std::string ext = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.'));
  // The last dot may belong to a folder, as in "a.b/x", which gives ".b/x"; such endings and
  // overlong ones are replaced.
  if (ext.size() > 6 || ext.find('/') != std::string::npos) ext = ".tmp";
  const std::string temp = MakeTempFileName(ext);
  TDocObject* picture = nullptr;
  try {
    SaveTextToFile(temp, data);
    picture = load(doc, temp);
  } catch (const std::exception&) {
    picture = nullptr;
  }
  // With an error code the removal does not throw, so a file that cannot be deleted does not cost
  // the picture.
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  return picture;
}

void TDocxReader::ReadDrawing(const TXML* Drawing) {
  const TXML* frame = Drawing->FindChild("wp:inline");
  // Either kind of frame is read the same way, so a floating picture goes into the text where its
  // anchor stands.
  if (frame == NullXml) frame = Drawing->FindChild("wp:anchor");
  const TXML* extent = frame->FindChild("wp:extent");
  std::u16string cx, cy;
  extent->GetAttr("cx", cx);
  extent->GetAttr("cy", cy);
  const TXML* graphicData = frame->FindChild("a:graphic")->FindChild("a:graphicData");
  const TXML* pic = graphicData->FindChild("pic:pic");
  const TXML* blip = pic->FindChild("pic:blipFill")->FindChild("a:blip");
  if (blip == NullXml) {
    // A DrawingML shape with a text box and no VML fallback beside it.
    const TXML* box = graphicData->FindChild("wps:wsp")->FindChild("wps:txbx")->FindChild("w:txbxContent");
    if (box != NullXml) ReadTextBox(box);
    return;
  }
  TDocObject* picture = ReadBlip(blip);
  // No picture may also mean that ReadBlip wrote a field for an external one; in both cases
  // nothing is appended.
  if (!picture) return;
  // A missing or negative extent becomes 0, and ScalePicture then keeps the natural size on that
  // side.
  ScalePicture(*picture, std::max(0, DocxNumberOr(cx, 0)), std::max(0, DocxNumberOr(cy, 0)), false);
  // The aspect-ratio lock, where the picture states it.
  std::u16string lock;
  if (pic->FindChild("pic:nvPicPr")->FindChild("pic:cNvPicPr")->FindChild("a:picLocks")->GetAttr("noChangeAspect", lock))
    picture->Params->SetProp(spLockAspectRatio, IsDocxTrue(lock) ? 1 : 0);
  if (frame->FindChild("qlr:zoomToFitPage") != NullXml) picture->Params->ZoomToFitPage = 1;
  AppendPicture(picture);
}

// Gives back a picture or a horizontal rule without adding it to the text; the caller owns it.
// Sizes from the style are held in EMU, so ScalePicture serves VML and DrawingML alike.
TDocObject* TDocxReader::ReadVmlPicture(const TXML* Pict) {
  const TXML* shape = Pict->FindChild("v:shape");
  if (shape == NullXml) shape = Pict->FindChild("v:rect");
  if (shape == NullXml) return nullptr;
  // The size from the style: "width:120pt;height:1.5in".
  std::int64_t width = 0, height = 0;
  std::u16string style;
  shape->GetAttr("style", style);
  std::size_t start = 0;
  while (start < style.size()) {
    std::size_t end = style.find(u';', start);
    if (end == std::u16string::npos) end = style.size();
    const std::u16string pair = style.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = pair.find(u':');
    if (colon == std::u16string::npos) continue;
    std::string name = WideToAnsi(pair.substr(0, colon), 1252);
    std::string value = WideToAnsi(pair.substr(colon + 1), 1252);
    auto trim = [](std::string& s) {
      while (!s.empty() && s.front() == ' ') s.erase(s.begin());
      while (!s.empty() && s.back() == ' ') s.pop_back();
    };
    trim(name);
    trim(value);
    if (value.size() <= 2 || (name != "width" && name != "height")) continue;
    const std::string unit = value.substr(value.size() - 2);
    // Sizes in other units, or without one, are ignored and count as not given.
    if (unit != "pt" && unit != "in") continue;
    char* stop = nullptr;
    const std::string number = value.substr(0, value.size() - 2);
    const double n = std::strtod(number.c_str(), &stop);
    // The number has to fill the whole text before the unit. The comparison is written in the
    // negative so that a value that is not a number fails it too.
    if (!stop || *stop != 0 || !(n >= 0 && n < 1e6)) continue;
    // A point has 12700 EMU: "120pt" gives 1524000 and "1.5in" gives 1.5 * 72 * 12700 = 1371600.
    const std::int64_t emu = static_cast<std::int64_t>(n * 12700 * (unit == "in" ? 72 : 1));
    (name == "width" ? width : height) = emu;
  }
  const TXML* data = shape->FindChild("v:imagedata");
  if (data != NullXml) {
    TDocObject* picture = ReadBlip(data);
    if (!picture) return nullptr;
    if (width > 0 || height > 0) ScalePicture(*picture, width, height, true);
    std::u16string lock;
    // Unlike in ReadDrawing, the lock is written in any case: a shape that does not state it is
    // unlocked.
    picture->Params->SetProp(spLockAspectRatio,
                             shape->FindChild("o:lock")->GetAttr("aspectratio", lock) && lock == u"t" ? 1 : 0);
    return picture;
  }
  std::u16string hr;
  // A shape without image data is of use here just when it is marked as a rule.
  if (!shape->GetAttr("o:hr", hr) || hr != u"t") return nullptr;
  // A horizontal rule.
  auto rule = std::make_unique<TDocPicture>(&doc);
  TDocObjFormatParams& p = *rule->Params;
  // From EMU to twips, 20 to a point: 1524000 * 20 / 12700 = 2400.
  if (width > 0) p.SetProp(spDxWidthHR, static_cast<std::int32_t>(std::min<std::int64_t>(width * 20 / 12700, maxEdge)));
  if (height > 0) p.SetProp(spDxHeightHR, static_cast<std::int32_t>(std::min<std::int64_t>(height * 20 / 12700, maxEdge)));
  std::u16string value;
  std::int32_t pct = 1000;
  if (shape->GetAttr("o:hrpct", value)) pct = DocxNumberOr(value, 1000);
  p.SetProp(spPctHR, pct);
  // The variable is emptied first, so a missing attribute reads as left, 0.
  shape->GetAttr("o:hralign", value = u"");
  p.SetProp(spAlignHR, value == u"center" ? 1 : value == u"right" ? 2 : 0);
  value.clear();
  if (shape->GetAttr("fillcolor", value)) {
    std::int32_t color;
    // Text after the six digits is ignored; a value without "#" is looked up as a colour name.
    if (value.size() > 6 && value[0] == u'#') {
      const std::int32_t c = ParseDocxColor(value.substr(1, 6));
      if (c != AutoColor) p.SetProp(spFillColor, c);
    } else if (FindVmlColorName(value, color)) {
      p.SetProp(spFillColor, color);
    }
  }
  SetHorizontalLineDefaults(p);
  EnsurePictureCodecs();
  rule->MakeRuleImage();
  return rule.release();
}

// ---- sections ---------------------------------------------------------------------------------

void TDocxReader::ReadSectPr(const TXML* SectPr) {
  // The properties go to the last section of the document, the one being filled. The notes'
  // settings start from those of the whole document and are then changed by the section's own
  // elements.
  const std::int32_t index = doc.Sections->Count - 1;
  TSection* section = doc.Sections->Get<TSection>(index);
  section->FootnoteSettings = FootnoteProps;
  section->EndnoteSettings = EndnoteProps;
  TPageParams& page = section->PageParams;
  TSectFormat& format = section->SectFormat;
  for (std::int32_t i = 0; i < SectPr->Count; ++i) {
    const TXML* e = SectPr->Child(i);
    const std::string& n = e->Name;
    std::u16string v;
    if (n == "w:cols") {
      if (e->GetWAttr("equalWidth", v)) format.EqualColumns = IsDocxTrue(v) ? 1 : 0;
      format.ColumnCount = std::clamp(DocxNumberOr(DocxAttr(e, "num"), 1), MinColumnCount, MaxColumnCount);
      if (e->GetWAttr("sep", v)) format.LineBetween = IsDocxTrue(v) ? 1 : 0;
      format.ColumnSpacing = std::clamp(DocxNumberOr(DocxAttr(e, "space"), 720), 0, maxEdge);
      // With unequal columns the list of columns outranks "num": columns without a width are left
      // out, so "num" 3 with two usable entries gives 2. The loop's bound keeps the writes within
      // the room for MaxColumnCount columns.
      if (!format.EqualColumns) {
        std::int32_t count = 0;
        for (std::int32_t k = 0; k < e->Count && count < MaxColumnCount; ++k) {
          const TXML* col = e->Child(k);
          if (col->Name != "w:col") continue;
          const std::int32_t w = std::clamp(DocxNumberOr(DocxAttr(col, "w"), 0), 0, maxEdge);
          if (w == 0) continue;
          format.Columns[static_cast<std::size_t>(count)].Width = w;
          format.Columns[static_cast<std::size_t>(count)].Gap = std::clamp(DocxNumberOr(DocxAttr(col, "space"), 720), 0, maxEdge);
          ++count;
        }
        format.ColumnCount = std::max(1, count);
      }
    } else if (n == "w:footnotePr") {
      ReadNoteProps(e, section->FootnoteSettings);
    } else if (n == "w:endnotePr") {
      ReadNoteProps(e, section->EndnoteSettings);
    } else if (n == "w:headerReference" || n == "w:footerReference") {
      std::u16string id;
      // A reference without an id names no part and is skipped.
      if (!e->GetAttr("r:id", id)) continue;
      const std::u16string type = DocxAttr(e, "type");
      const bool header = n == "w:headerReference";
      // A missing or unknown type counts as the default, which fills the slot for odd pages.
      const std::int32_t slot = type == u"even" ? (header ? hfEvenHeader : hfEvenFooter)
                                : type == u"first" ? (header ? hfFirstHeader : hfFirstFooter)
                                                   : (header ? hfOddHeader : hfOddFooter);
      ReadHeader(slot, id);
    } else if (n == "w:noEndnote") {
      section->NoEndnotesHere = DocxOn(e) ? 1 : 0;
    } else if (n == "w:titlePg") {
      page.TitlePage = DocxOn(e) ? 1 : 0;
    } else if (n == "w:pgMar") {
      auto read = [&](const char* name, std::int32_t fallback) {
        const std::int32_t value = DocxNumberOr(DocxAttr(e, name), fallback);
        // Top and bottom margins lose their sign, so -720 becomes 720. The smallest 32-bit number
        // has no positive counterpart, and std::abs must not see it. The side margins below keep
        // their sign.
        return value == std::numeric_limits<std::int32_t>::min() ? maxEdge : std::min(std::abs(value), maxEdge);
      };
      page.TopMargin = read("top", 1440);
      page.BottomMargin = read("bottom", 1440);
      page.LeftMargin = std::clamp(DocxNumberOr(DocxAttr(e, "left"), 1800), -maxEdge, maxEdge);
      page.RightMargin = std::clamp(DocxNumberOr(DocxAttr(e, "right"), 1800), -maxEdge, maxEdge);
      page.HeaderDistance = std::clamp(DocxNumberOr(DocxAttr(e, "header"), 720), -maxEdge, maxEdge);
      page.FooterDistance = std::clamp(DocxNumberOr(DocxAttr(e, "footer"), 720), -maxEdge, maxEdge);
    } else if (n == "w:pgSz") {
      page.PageWidth = DocxNumberOr(DocxAttr(e, "w"), 12240);
      page.PageHeight = DocxNumberOr(DocxAttr(e, "h"), 15840);
      page.Landscape = DocxAttr(e, "orient") == u"landscape" ? 1 : 0;
    } else if (n == "w:pgNumType") {
      if (e->GetWAttr("start", v)) section->PageNumberStart = DocxNumberOr(v, -1);
      v = DocxAttr(e, "fmt");
      section->PageNumberFormat = v == u"lowerLetter" ? pnLowerLetter : v == u"upperLetter" ? pnUpperLetter
                                  : v == u"lowerRoman"  ? pnLowerRoman
                                  : v == u"upperRoman"  ? pnUpperRoman
                                                        : pnDecimal;
    } else if (n == "w:type") {
      v = DocxAttr(e, "val");
      const std::uint8_t kind = v == u"continuous" ? bkContinuous : v == u"evenPage" ? bkEvenPage
                                : v == u"oddPage" ? bkOddPage : bkNewPage;
      // The element says how its own section begins, but the model keeps the kind of break with
      // the section before it. For the first section there is none, and the value is dropped.
      if (index > 0) doc.Sections->Get<TSection>(index - 1)->SectFormat.BreakKind = kind;
    }
  }
}
