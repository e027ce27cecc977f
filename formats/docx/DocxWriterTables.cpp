// The DOCX writer's tables (grid, rows, cells and their properties), section
// properties, and the header and footer parts.
#include <algorithm>

#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "files/SaveDriver.h"
#include "formats/docx/DocxNames.h"
#include "formats/docx/DocxWriterState.h"
#include "codecs/xml/Xml.h"

namespace {

const std::string officeContentType = "application/vnd.openxmlformats-officedocument.";

std::string attrNumber(std::int64_t V) { return std::to_string(V); }

bool hasValue(std::int32_t V) { return V != FormatUnset; }

// The right edges of a row's cells; edges not placed yet stand 720 twips beyond the previous one.
std::vector<std::int32_t> rightEdges(const TTableRow& Row) {
  // Each fallback builds on the entry before it, which is already resolved, so a run of unplaced
  // edges keeps growing. With a row left of 100 and the edges unset, 2000, unset, the result is
  // 820, 2000, 2720.
  const std::int32_t count = GetTableRowCellCount(Row);
  // A negative cell count gives an empty list instead of a huge size.
  std::vector<std::int32_t> rights(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t r = GetTableCellRight(Row, i);
    rights[static_cast<std::size_t>(i)] =
        r != BoundaryUnset ? r : (i > 0 ? rights[static_cast<std::size_t>(i - 1)] : GetTableRowLeft(Row)) + 720;
  }
  return rights;
}

std::int32_t indexOf(const std::vector<std::int32_t>& Edges, std::int32_t Edge) {
  // The binary search needs Edges sorted. For an edge in the list this is its position, which is
  // also the number of grid columns to its left.
  return static_cast<std::int32_t>(std::lower_bound(Edges.begin(), Edges.end(), Edge) - Edges.begin());
}

// A paragraph of a table: one flagged so, or one that ends in a cell or row
// mark. Some files leave the flag off a cell's last paragraph; its mark still
// ends a cell of the row.
bool inTable(const TDoc& Doc, std::int32_t Par) { return IsParInTable(Doc, Par) || IsCellEndPar(Doc, Par); }

// The paragraphs of the row that holds Par, to its row end (or the table's end).
TFragment rowRange(const TDoc& Doc, std::int32_t Par) {
  const std::int32_t story = Doc.GetStoryOfPar(Par);
  std::int32_t first = Par;
  // Par may lie anywhere in the row. The walk back stops at the row end of the row above, at the
  // first paragraph outside the table or at a change of story.
  while (first > 0 && Doc.GetStoryOfPar(first - 1) == story && inTable(Doc, first - 1) && !IsRowEndPar(Doc, first - 1))
    --first;
  std::int32_t last = Par;
  // If Par is itself the row end, the loop does not run and Par closes the range. A table that
  // stops without a row end gives a range whose last paragraph is not a row end, which WriteTable
  // checks for.
  while (!IsRowEndPar(Doc, last) && last + 1 < Doc.GetParCount() && Doc.GetStoryOfPar(last + 1) == story &&
         inTable(Doc, last + 1))
    ++last;
  TFragment range;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), range);
  return range;
}

// A border element: its kind by name (left out when the kind has none), its
// width in eighths of a point and its colour.
void writeBorder(TXML* Border, std::int32_t Style, std::int32_t Width, std::int32_t Color) {
  for (const TDocxNamedValue& n : TDOCX_BorderType)
    if (n.Value == Style) {
      Border->AddWAttr("val", n.Name);
      break;
    }
  // Width is in twips, 20 to the point, so 10 twips become 4 eighths and 15 become 6. The division
  // drops the remainder, and the 64-bit product cannot overflow.
  Border->AddWAttr("sz", attrNumber(static_cast<std::int64_t>(Width) * 8 / 20));
  Border->AddWAttr("color", FormatDocxColor(Color));
}

// The type "dxa" declares the value to be in twentieths of a point, so the model's twips are
// written unconverted.
void dxa(TXML* Parent, const char* Name, std::int32_t Value) {
  TXML* e = Parent->AddWChild(Name);
  e->AddWAttr("w", attrNumber(Value));
  e->AddWAttr("type", "dxa");
}

}  // namespace

// ---- tables ----------------------------------------------------------------------------------

void TDocxWriter::WriteTableProps(const TTableRow* First, const TTableRow& Row, TXML* Parent) {
  // With First null this writes the properties of the whole table. With First given it writes the
  // exceptions of one row, and most values are then left out where they equal those of the first
  // row.
  const auto& v = Row.Values;
  TXML* margins = Parent->AddWChild("tblCellMar");
  const std::pair<int, const char*> sides[4] = {
      {trPadLeft, "left"}, {trPadRight, "right"}, {trPadTop, "top"}, {trPadBottom, "bottom"}};
  for (const auto& [field, name] : sides)
    if (!First || First->Values[static_cast<std::size_t>(field)] != v[static_cast<std::size_t>(field)])
      dxa(margins, name, v[static_cast<std::size_t>(field)]);
  if (!First || First->Values[trAlignment] != v[trAlignment])
    Parent->AddWChild("jc")->AddWAttr("val", v[trAlignment] == 1 ? "center" : v[trAlignment] == 2 ? "right" : "left");
  // Unlike its neighbours, the width is not compared with the first row: each row that has one
  // repeats it. A plain number of type "pct" counts fiftieths of a percent, so 2500 reads as 50%.
  if (v[trPreferredWidth] != 0) {
    TXML* w = Parent->AddWChild("tblW");
    w->AddWAttr("w", attrNumber(v[trPreferredWidth]));
    w->AddWAttr("type", "pct");
  }
  // The table's own borders: outer sides, then the lines between rows and between cells.
  static const std::pair<int, const char*> borderSides[6] = {{1, "top"},    {0, "left"},    {3, "bottom"},
                                                             {2, "right"}, {4, "insideH"}, {5, "insideV"}};
  auto border = [&](const TTableRow& R, int Side, int Item) {
    return R.Values[static_cast<std::size_t>(trBorders + Side * BorderRecordSize + Item)];
  };
  // The parent element is created on the first border that is really written, so a row with none
  // leaves no empty tblBorders behind.
  TXML* borders = nullptr;
  for (const auto& [side, name] : borderSides) {
    const std::int32_t style = border(Row, side, brStyle);
    const bool differs = !First || border(*First, side, brStyle) != style ||
                         border(*First, side, brWidth) != border(Row, side, brWidth) ||
                         border(*First, side, brColor) != border(Row, side, brColor);
    if (!differs || style == 0 || !hasValue(style)) continue;
    if (!borders) borders = Parent->AddWChild("tblBorders");
    writeBorder(borders->AddWChild(name), style, border(Row, side, brWidth), border(Row, side, brColor));
  }
  const std::int32_t back = v[trBackground];
  // For the table itself an automatic background needs no element. For a row exception only the
  // difference from the first row counts, so a change to the automatic colour is written too.
  if ((!First && back != AutoColor && hasValue(back)) || (First && First->Values[trBackground] != back && hasValue(back))) {
    TXML* shd = Parent->AddWChild("shd");
    shd->AddWAttr("val", "clear");
    shd->AddWAttr("color", "auto");
    shd->AddWAttr("fill", FormatDocxColor(back));
  }
}

// Writes the table that starts at Par and returns the paragraph after its last row, where the
// caller goes on. Rows may have different cell edges, so all edges are first merged into one grid,
// and each cell is then written as a span of grid columns. Story limits the text that is written,
// not the rows: a row that is only partly inside is still written with all its cells.
std::int32_t TDocxWriter::WriteTable(std::int32_t Par, const TFragment& Story, TXML* Parent) {
  // 1. The rows.
  struct TRowInfo {
    TFragment Range;
    const TTableRow* Row;
  };
  std::vector<TRowInfo> rows;
  const std::int32_t story = Doc.GetStoryOfPar(Par);
  std::int32_t p = Par;
  while (p <= Story.EndPos.Par && p < Doc.GetParCount() && Doc.GetStoryOfPar(p) == story && inTable(Doc, p)) {
    const TFragment rr = rowRange(Doc, p);
    // Each pass has to move p forward, or the loop would not end.
    if (rr.EndPos.Par < p) break;
    // A row whose range does not close with a row end has no definition to read and is kept with a
    // null Row.
    rows.push_back({rr, IsRowEndPar(Doc, rr.EndPos.Par) ? GetTableRow(Doc, rr.EndPos.Par) : nullptr});
    p = rr.EndPos.Par + 1;
  }
  if (rows.empty() || !rows.front().Row) {
    // A row without its definition is written as plain paragraphs.
    const bool saved = InTable;
    InTable = true;
    // The fallback covers all the rows collected, cut at the end of the story. Without rows it
    // covers just Par, so the returned position still moves on.
    const std::int32_t last = rows.empty() ? Par : std::min(rows.back().Range.EndPos.Par, Story.EndPos.Par);
    TFragment plain;
    // The story's own offsets count only in its first and last paragraph; the paragraphs between
    // are taken whole.
    MakeFragment(Par, Par == Story.StartPos.Par ? Story.StartPos.Offset : 0, last,
                 last == Story.EndPos.Par ? Story.EndPos.Offset : Doc.GetPar(last)->GetLength(), plain);
    WriteRange(plain, Parent);
    InTable = saved;
    return last + 1;
  }
  InTable = true;
  // 2, 3. The grid: every distinct edge of the rows.
  std::vector<std::int32_t> edges;
  // The leftmost row start becomes the table indent, and wBefore of each row is measured from it.
  std::int32_t smallest = GetTableRowLeft(*rows.front().Row);
  for (const TRowInfo& r : rows) {
    if (!r.Row) continue;
    edges.push_back(GetTableRowLeft(*r.Row));
    smallest = std::min(smallest, GetTableRowLeft(*r.Row));
    for (std::int32_t e : rightEdges(*r.Row)) edges.push_back(e);
  }
  // indexOf relies on this order, and duplicates would make columns of no width. Rows with the
  // edges 0, 3000, 6000 and 0, 2000, 6000 give the grid 0, 2000, 3000, 6000, so the first cell of
  // the first row spans two columns.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  TXML* tbl = Parent->AddWChild("tbl");
  TXML* tblPr = tbl->AddWChild("tblPr");
  // The first row stands for the whole table; later rows state only how they depart from it.
  WriteTableProps(nullptr, *rows.front().Row, tblPr);
  dxa(tblPr, "tblInd", smallest);
  // The fixed layout keeps the grid widths as written instead of fitting the columns to their
  // content.
  tblPr->AddWChild("tblLayout")->AddWAttr("type", "fixed");
  TXML* grid = tbl->AddWChild("tblGrid");
  // The columns are the gaps between neighbouring edges, one fewer than the edges: 0, 2000, 3000,
  // 6000 gives 2000, 1000, 3000.
  for (std::size_t i = 1; i < edges.size(); ++i) grid->AddWChild("gridCol")->AddWAttr("w", attrNumber(edges[i] - edges[i - 1]));

  // 4. The rows.
  const TTableRow* first = rows.front().Row;
  for (const TRowInfo& info : rows) {
    // A row without a definition borrows that of the first row, which the check above has shown to
    // exist. Its edges are therefore in the grid, and it needs no exceptions.
    const TTableRow* row = info.Row ? info.Row : first;
    const auto& v = row->Values;
    TXML* tr = tbl->AddWChild("tr");
    // The schema wants tblPrEx ahead of trPr, so it has to be added first.
    if (row != first) WriteTableProps(first, *row, tr->AddWChild("tblPrEx"));
    const std::vector<std::int32_t> rights = rightEdges(*row);
    const std::int32_t left = GetTableRowLeft(*row);
    TXML* trPr = tr->AddWChild("trPr");
    // The row may start to the right of the grid's left edge. In the grid 0, 2000, 3000, 6000 a
    // row starting at 2000 skips one column.
    const std::int32_t before = indexOf(edges, left);
    if (before > 0) trPr->AddWChild("gridBefore")->AddWAttr("val", attrNumber(before));
    if (!rights.empty()) {
      // The columns left over behind the last cell. In the same grid a row ending at 3000 has edge
      // index 2, and 4 - 1 - 2 leaves one column.
      const std::int32_t after = static_cast<std::int32_t>(edges.size()) - 1 - indexOf(edges, rights.back());
      if (after > 0) trPr->AddWChild("gridAfter")->AddWAttr("val", attrNumber(after));
    }
    // The width of the grid columns before the row.
    if (left != smallest) dxa(trPr, "wBefore", left - smallest);
    if (v[trHeight] != 0) {
      TXML* h = trPr->AddWChild("trHeight");
      // The sign of the height carries the rule: -400 is exactly 400 and 400 is at least 400.
      // Widening before the negation keeps the smallest 32-bit value from overflowing.
      h->AddWAttr("val", attrNumber(v[trHeight] < 0 ? -static_cast<std::int64_t>(v[trHeight]) : v[trHeight]));
      h->AddWAttr("hRule", v[trHeight] < 0 ? "exact" : "atLeast");
    }
    if (v[trKeepTogether]) trPr->AddWChild("cantSplit");
    if (v[trHeaderRow]) trPr->AddWChild("tblHeader");
    // An empty trPr is taken out again. This has to happen before the cells are added, while trPr
    // is still the last child of tr.
    if (trPr->Count == 0) {
      tr->DeleteAt(tr->Count - 1);
      trPr->FreeTree();
    }

    // 5. The cells: paragraphs up to each cell end.
    std::int32_t cellStart = info.Range.StartPos.Par;
    std::int32_t cell = 0;
    // Tracks the left edge of the next cell, since the row stores only right edges.
    std::int32_t cellLeft = left;
    for (std::int32_t q = info.Range.StartPos.Par; q <= info.Range.EndPos.Par; ++q) {
      // The row's own end paragraph holds no cell; field marks in it go to
      // the paragraphs around it.
      if (IsRowEndPar(Doc, q)) {
        if (Out.P) WriteRowEndMarks(q);
        break;
      }
      // Paragraphs inside a cell only lengthen it. The last paragraph of the range closes a cell
      // even without a mark, so the text of a row without a row end is still written.
      if (!IsCellEndPar(Doc, q) && q != info.Range.EndPos.Par) continue;
      // If the text has more cells than the definition, the extra ones take the properties of the
      // last defined cell: with 3 defined, the fourth cell uses index 2.
      const std::int32_t c = std::min<std::int32_t>(cell, std::max<std::int32_t>(0, GetTableRowCellCount(*row) - 1));
      const std::int32_t right = c < static_cast<std::int32_t>(rights.size()) ? rights[static_cast<std::size_t>(c)] : cellLeft + 720;
      TXML* tc = tr->AddWChild("tc");
      TXML* tcPr = tc->AddWChild("tcPr");
      // The number of grid columns between the two edges. A span of 1 is the default and is not
      // written.
      const std::int32_t span = indexOf(edges, right) - indexOf(edges, cellLeft);
      if (span > 1) tcPr->AddWChild("gridSpan")->AddWAttr("val", attrNumber(span));
      TXML* mar = tcPr->AddWChild("tcMar");
      const std::pair<int, const char*> pads[4] = {
          {tcPadLeft, "left"}, {tcPadRight, "right"}, {tcPadTop, "top"}, {tcPadBottom, "bottom"}};
      // An unset padding is left out, so the cell takes the margin from the table's tblCellMar.
      for (const auto& [field, name] : pads)
        if (hasValue(TableCellValue(*row, c, field))) dxa(mar, name, TableCellValue(*row, c, field));
      if (TableCellValue(*row, c, tcRelativeWidth) == 1) {
        TXML* rel = tcPr->AddChild("qlr:tcRelativeWidth");
        rel->IsComment = 1;
      }
      // A vertically merged cell still gets its own tc in every row it covers: "restart" opens the
      // merge and "continue" joins the cell to the one above.
      const std::int32_t merge = GetTableCellMerge(*row, c);
      if (merge == cmMergedFirst) tcPr->AddWChild("vMerge")->AddWAttr("val", "restart");
      else if (merge == cmMergedContinue) tcPr->AddWChild("vMerge")->AddWAttr("val", "continue");
      const std::int32_t valign = TableCellValue(*row, c, tcVertAlign);
      tcPr->AddWChild("vAlign")->AddWAttr("val", valign == 1 ? "center" : valign == 2 ? "bottom" : "top");
      // Border records: left, top, right, bottom; written left, right, top, bottom.
      TXML* borders = nullptr;
      const std::pair<int, const char*> sides[4] = {{0, "left"}, {2, "right"}, {1, "top"}, {3, "bottom"}};
      for (const auto& [side, name] : sides) {
        const int base = tcBorders + side * BorderRecordSize;
        const std::int32_t style = TableCellValue(*row, c, base + brStyle);
        if (style == 0 || !hasValue(style)) continue;
        if (!borders) borders = tcPr->AddWChild("tcBorders");
        writeBorder(borders->AddWChild(name), style, TableCellValue(*row, c, base + brWidth),
                    TableCellValue(*row, c, base + brColor));
      }
      const std::int32_t back = TableCellValue(*row, c, tcBackground);
      if (back != AutoColor && hasValue(back)) {
        TXML* shd = tcPr->AddWChild("shd");
        // The "clear" pattern draws nothing over the cell, so only the fill colour shows.
        shd->AddWAttr("val", "clear");
        shd->AddWAttr("color", "auto");
        shd->AddWAttr("fill", FormatDocxColor(back));
      }
      // The cell's paragraphs within the saved range.
      TFragment cellRange;
      MakeFragment(cellStart, 0, q, Doc.GetPar(q)->GetLength(), cellRange);
      // These two steps cut the cell to the saved range. For a cell wholly outside it the start
      // ends up behind the end, and the check below then writes no text.
      if (CompareTextPos(cellRange.StartPos, Story.StartPos) < 0) cellRange.StartPos = Story.StartPos;
      if (CompareTextPos(Story.EndPos, cellRange.EndPos) < 0) cellRange.EndPos = Story.EndPos;
      if (CompareTextPos(cellRange.StartPos, cellRange.EndPos) <= 0 && cellRange.StartPos.Par <= cellRange.EndPos.Par)
        WriteRange(cellRange, tc);
      // tcPr is always the first child, so a count below 2 means that no content was written. A
      // cell must hold at least one paragraph, and this also keeps cells outside the saved range
      // in place.
      if (tc->Count < 2) tc->AddWChild("p");
      cellLeft = right;
      cellStart = q + 1;
      ++cell;
    }
  }
  // 6.
  InTable = false;
  // Taken from the last row, not from Story, so the result can lie beyond the end of the story.
  return rows.back().Range.EndPos.Par + 1;
}

// Field starts in a row end paragraph are written at once. Other marks are put on Deferred, and
// only if their field is in OpenFields; a mark whose field was never opened in the output is
// dropped.
void TDocxWriter::WriteRowEndMarks(std::int32_t Par) {
  for (TContentCursor k(Doc.GetPar(Par)->Content); !k.AtEnd(); k.Next()) {
    if (!k.AtRecord() || !k.IsFieldMark()) continue;
    // A mark whose value leads to no field is skipped.
    auto* f = Doc.Refs.GetAs<TField>(k.Value());
    if (!f) continue;
    if (k.Code() == ccFieldStart) WriteFieldStart(f, Par);
    else if (std::find(OpenFields.begin(), OpenFields.end(), f) != OpenFields.end()) Deferred.push_back(f);
  }
}

// ---- sections --------------------------------------------------------------------------------

void TDocxWriter::WriteSectPr(TSection* Section, TXML* Parent) {
  // Headers and footers first: their parts and relationships are made
  // before the elements that name them.
  std::string ids[HeaderFooterCount];
  // A selection copied or saved while a header or footer is edited carries
  // no headers or footers.
  const bool selectionInHeader =
      (Ctx.Options.CopyingSelection || Ctx.Options.SavingSelection) && Doc.EditedHeaderFooter != nullptr;
  // Fills ids with one relationship id per slot. A slot skipped here keeps an empty id, and the
  // last loop then writes no reference for it.
  for (int slot = 0; slot < HeaderFooterCount && !selectionInHeader; ++slot) {
    TField* field = Section->HeadersFooters[static_cast<std::size_t>(slot)];
    TFragment story;
    if (!field || !StoryRange(field, story)) continue;
    if (!SectionEndsWithin(*Section, Range, Doc.GetPar(Range.EndPos.Par)->GetLength())) continue;
    // A story of one paragraph with a length of at most 1 counts as empty.
    const bool empty = story.StartPos.Par == story.EndPos.Par && Doc.GetPar(story.StartPos.Par)->GetLength() <= 1;
    // An empty story is dropped only if the saved range starts in or after this section. If the
    // range starts before it, the empty part is written and named.
    if (empty && Range.StartPos.Par >= Section->FirstPar) continue;
    // A story that sections share is one part that each of them names.
    if (const auto written = HeaderParts.find(field); written != HeaderParts.end()) {
      ids[slot] = written->second;
      continue;
    }
    const bool header = slot == hfEvenHeader || slot == hfOddHeader || slot == hfFirstHeader;
    // Headers and footers are counted separately, giving header1.xml, header2.xml and footer1.xml.
    const std::string file = (header ? "header" : "footer") + attrNumber(header ? ++HeaderFiles : ++FooterFiles) + ".xml";
    TXML* root = NewPart("word/" + file, header ? "w:hdr" : "w:ftr");
    root->PreserveSpace = 1;
    AddWordNamespaces(root);
    AddOverride("/word/" + file, officeContentType + (header ? "wordprocessingml.header+xml" : "wordprocessingml.footer+xml"));
    // The target is the bare file name, because relationship targets are resolved from the folder
    // of the document part, which is word/ too.
    ids[slot] = AddRelationship(Document, header ? "header" : "footer", file);
    HeaderParts.emplace(field, ids[slot]);
    WriteStory(story, root, root, false);
    // A header or footer part needs at least one paragraph.
    if (root->Count == 0) root->AddWChild("p");
  }

  TXML* sectPr = Parent->AddWChild("sectPr");
  const TPageParams& pp = Section->PageParams;
  TXML* size = sectPr->AddWChild("pgSz");
  size->AddWAttr("w", attrNumber(pp.PageWidth));
  size->AddWAttr("h", attrNumber(pp.PageHeight));
  if (pp.Landscape) size->AddWAttr("orient", "landscape");
  TXML* mar = sectPr->AddWChild("pgMar");
  mar->AddWAttr("top", attrNumber(pp.TopMargin));
  mar->AddWAttr("right", attrNumber(pp.RightMargin));
  mar->AddWAttr("bottom", attrNumber(pp.BottomMargin));
  mar->AddWAttr("left", attrNumber(pp.LeftMargin));
  mar->AddWAttr("header", attrNumber(pp.HeaderDistance));
  mar->AddWAttr("footer", attrNumber(pp.FooterDistance));
  // Without titlePg the first-page header and footer are ignored, even when they are referenced.
  if (pp.TitlePage) sectPr->AddWChild("titlePg");
  const TSectFormat& sf = Section->SectFormat;
  TXML* cols = sectPr->AddWChild("cols");
  if (!sf.EqualColumns) cols->AddWAttr("equalWidth", "0");
  if (sf.LineBetween) cols->AddWAttr("sep", "1");
  cols->AddWAttr("space", attrNumber(sf.ColumnSpacing));
  if (sf.ColumnCount > 1) {
    cols->AddWAttr("num", attrNumber(sf.ColumnCount));
    if (!sf.EqualColumns) {
      // The limit keeps the index inside the column array.
      const std::int32_t n = std::min(sf.ColumnCount, MaxColumnCount);
      for (std::int32_t i = 0; i < n; ++i) {
        TXML* col = cols->AddWChild("col");
        col->AddWAttr("w", attrNumber(sf.Columns[static_cast<std::size_t>(i)].Width));
        // The gap belongs to the space after a column, so the last one has none.
        if (i + 1 < n) col->AddWAttr("space", attrNumber(sf.Columns[static_cast<std::size_t>(i)].Gap));
      }
    }
  }
  const std::int32_t index = Doc.Sections->IndexOfItem(Section);
  if (index > 0) {
    // The model keeps the break kind on the section before the break, while the type element tells
    // how its own section begins. Hence the kind is read from the previous section and the first
    // section has none. Other kinds write no type, which means a new page.
    const TSection* before = Doc.Sections->Get<TSection>(index - 1);
    const std::uint8_t kind = before->SectFormat.BreakKind;
    if (kind == bkContinuous) sectPr->AddWChild("type")->AddWAttr("val", "continuous");
    else if (kind == bkEvenPage) sectPr->AddWChild("type")->AddWAttr("val", "evenPage");
    else if (kind == bkOddPage) sectPr->AddWChild("type")->AddWAttr("val", "oddPage");
  }
  if (Section->NoEndnotesHere) sectPr->AddWChild("noEndnote");
  static const char* const formats[] = {"decimal", "lowerLetter", "upperLetter", "lowerRoman", "upperRoman"};
  TXML* pg = sectPr->AddWChild("pgNumType");
  // Formats from 5 up lie outside the table and fall back to decimal.
  pg->AddWAttr("fmt", formats[Section->PageNumberFormat < 5 ? Section->PageNumberFormat : 0]);
  // -1 stands for no start number, so numbering continues from the section before; 0 is a real
  // start and is written.
  if (Section->PageNumberStart != -1) pg->AddWAttr("start", attrNumber(Section->PageNumberStart));
  WriteNoteProps(Section->FootnoteSettings, sectPr->AddWChild("footnotePr"));
  WriteNoteProps(Section->EndnoteSettings, sectPr->AddWChild("endnotePr"));
  // Indexed by slot, so the order must match the hf slot constants. Header and footer share the
  // type names; the element name tells them apart.
  static const char* const types[HeaderFooterCount] = {"even", "default", "even", "default", "first", "first"};
  for (int slot = 0; slot < HeaderFooterCount; ++slot) {
    if (ids[slot].empty()) continue;
    const bool header = slot == hfEvenHeader || slot == hfOddHeader || slot == hfFirstHeader;
    TXML* ref = sectPr->AddWChild(header ? "headerReference" : "footerReference");
    ref->AddWAttr("type", types[slot]);
    // The id belongs to the relationships namespace, so the prefix is given in full instead of
    // using AddWAttr.
    ref->AddAttr("r:id", ids[slot]);
  }
}

