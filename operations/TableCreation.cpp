/*
 * Builds new tables and splits existing ones, and hooks both into the operation dispatcher. For an
 * insertion, the target point is first moved to the start of a paragraph. All rows are then
 * written as prepared content into one buffer, which goes into the document in a single insertion.
 * Row definitions start from fixed defaults overlaid with a template row's look, or come ready
 * from the caller. A split works on the live table instead: vertical merges are repaired while it
 * is still whole, and only then does a paragraph outside the table separate the halves.
 */
#include "operations/TableCreation.h"

#include <algorithm>

#include "core/containers/List.h"

#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/TableConversion.h"
#include "operations/TableEditing.h"
#include "operations/TableTemplates.h"

namespace {

using tableedit::AppendCharFormat;
using tableedit::CellValue;
using tableedit::PlaceCaretAfterChange;

constexpr std::int32_t noColor = static_cast<std::int32_t>(0xFF000000u);

// The template of position i among n (first, last, else the i-th but never the last).
std::int32_t templateIndex(std::int32_t i, std::int32_t count, std::int32_t n) {
  if (n <= 0) return -1;
  // Tested before the last position, so a table of one row or one column takes the first template.
  if (i == 0) return 0;
  if (i == count - 1) return n - 1;
  // With 3 templates and 6 positions the results are 0, 1, 1, 1, 1, 2. With a single template n -
  // 2 is -1, and the outer max brings it back to 0.
  return std::max(0, std::min(i, n - 2));
}

}  // namespace

TRowData DefaultNewRow(std::int32_t Columns) {
  TRowData d{};
  d[trPreferredWidth] = 5000;
  d[trWidthUnit] = 2;
  d[trPadLeft] = 108;
  d[trPadRight] = 108;
  d[trBackground] = noColor;
  // The clamp keeps the cell loop below within the row's storage; a request for 0 columns still
  // gives one cell.
  d[trCellCount] = std::max(1, std::min(Columns, MaxRowCells));
  for (std::int32_t i = 0; i < d[trCellCount]; ++i) {
    CellValue(d, i, tcRight) = BoundaryUnset;
    for (int m = 0; m < 4; ++m) CellValue(d, i, tcMargin + m) = BoundaryUnset;
    for (int b = 0; b < 4; ++b) {
      CellValue(d, i, tcBorders + b * BorderRecordSize + brWidth) = 10;
      CellValue(d, i, tcBorders + b * BorderRecordSize + brStyle) = 1;
      CellValue(d, i, tcBorders + b * BorderRecordSize + brColor) = noColor;
    }
    CellValue(d, i, tcBackground) = noColor;
  }
  return d;
}

TRowData TemplateRow(const TTableTemplates& Loaded, std::int32_t Row, std::int32_t Rows, std::int32_t Columns) {
  TRowData d = DefaultNewRow(Columns);
  const auto count = static_cast<std::int32_t>(Loaded.Rows.size());
  const std::int32_t t = templateIndex(Row, Rows, count);
  // Without templates the default row is the result; returning here also keeps Rows[0] below from
  // being read on an empty list.
  if (t < 0) return d;
  const TTableRow& head = *Loaded.Rows[0];
  const TTableRow& tmpl = *Loaded.Rows[static_cast<std::size_t>(t)];
  // Placement and width come from the first template row whatever Row is, so the rows of one table
  // agree on them; the values after these follow the row's own position.
  d[trAlignment] = head.Values[trAlignment];
  d[trLeft] = head.Values[trLeft];
  d[trPreferredWidth] = head.Values[trPreferredWidth];
  d[trKeepTogether] = tmpl.Values[trKeepTogether];
  d[trHeaderRow] = tmpl.Values[trHeaderRow];
  d[trHeight] = tmpl.Values[trHeight];
  for (int k = 0; k < 4; ++k) d[trCellMargin + k] = tmpl.Values[trCellMargin + k];
  const std::int32_t cells = GetTableRowCellCount(tmpl);
  for (std::int32_t c = 0; c < d[trCellCount]; ++c) {
    // Cells are matched by position, not by width: a template's right edges and merges are not
    // copied, so the new row may have more or fewer cells than the template.
    const std::int32_t tc = templateIndex(c, d[trCellCount], cells);
    if (tc < 0) continue;
    for (int m = 0; m < 4; ++m) CellValue(d, c, tcMargin + m) = TableCellValue(tmpl, tc, tcMargin + m);
    CellValue(d, c, tcVertAlign) = TableCellValue(tmpl, tc, tcVertAlign);
    for (int b = 0; b < 4 * BorderRecordSize; ++b) CellValue(d, c, tcBorders + b) = TableCellValue(tmpl, tc, tcBorders + b);
    CellValue(d, c, tcBackground) = TableCellValue(tmpl, tc, tcBackground);
  }
  return d;
}

void InsertTable(TDoc& Doc, std::int32_t Rows, std::int32_t Columns, bool JoinPrevious,
                 const std::vector<TRowData>* Templates) {
  if (Rows < 1 || Columns < 1) return;
  if (Columns > MaxRowCells) {
    RefuseColumnLimit();
    return;
  }
  TTextPos point = Doc.Caret;
  if (HasSelection(Doc)) {
    // With a selection the table goes behind its last fragment. An end at or past the paragraph's
    // length becomes the start of the next paragraph, which may lie beyond the story; that case is
    // handled below.
    point = Doc.Selection->LastFragment->EndPos;
    if (point.Offset >= Doc.GetPar(point.Par)->GetLength()) point = TTextPos{point.Par + 1, 0, 0, 0};
  }
  point.Line = 0;
  // Tables do not nest: a point inside a table row takes no new table.
  if (point.Par < Doc.GetParCount() && IsParInTable(Doc, point.Par)) return;
  TFragment story;
  GetCaretStoryRange(Doc, story);
  TMemory breakText;
  breakText.AppendByte('\r');
  if (point.Par > story.EndPos.Par) {
    const std::int32_t last = story.EndPos.Par;
    // Breaking just before the final mark of the story leaves an empty last paragraph. The table
    // goes in front of it, so the story still ends in a paragraph outside the table.
    InsertPlainText(Doc, breakText, TTextPos{last, Doc.GetPar(last)->GetLength() - 1, 0, 0}, 0);
    point = TTextPos{last + 1, 0, 0, 0};
  } else if (point.Offset > 0 || (!JoinPrevious && IsParInTable(Doc, point.Par - 1) &&
                                  Doc.GetStoryOfPar(point.Par - 1) == Doc.GetStoryOfPar(point.Par))) {
    // A point inside a paragraph is split there. A point directly under a table of the same story
    // gets an empty paragraph in between, without which the two tables would run together.
    const TTextPos after = InsertPlainText(Doc, breakText, point, 0);
    point = TTextPos{after.Par, 0, 0, 0};
  }
  TCharFormat charFormat;
  GetCharFormatAt(Doc, point, charFormat);
  TParFormat parFormat = Doc.GetPar(point.Par)->ParFormat();
  // These settings belong to the paragraph at the insertion point and would otherwise be repeated
  // in each new cell.
  parFormat.KeepWithNext = parFormat.KeepTogether = parFormat.PageBreakBefore = 0;
  parFormat.InTable = 1;

  TTableTemplates loaded;
  // When the caller supplies rows, loaded stays empty: cells then keep the formats found at the
  // insertion point, and rows past the end of the caller's list become default rows.
  if (!Templates) LoadTableTemplates(loaded, true);
  const auto templateCount = static_cast<std::int32_t>(loaded.Rows.size());
  const TParFormat endFormat = CellParFormat;  // a new row end: the default format, in the table
  TMemory content;
  for (std::int32_t r = 0; r < Rows; ++r) {
    TRowData d;
    const std::int32_t t = templateIndex(r, Rows, templateCount);
    const TTableRow* tmpl = t >= 0 ? loaded.Rows[static_cast<std::size_t>(t)].get() : nullptr;
    if (Templates && static_cast<std::size_t>(r) < Templates->size()) {
      d = (*Templates)[static_cast<std::size_t>(r)];
      // The supplied row may have another cell count or take part in merges; the new row gets
      // exactly Columns cells, none of them merged.
      d[trCellCount] = Columns;
      for (std::int32_t c = 0; c < Columns; ++c) CellValue(d, c, tcMerge) = cmNone;
    } else {
      d = TemplateRow(loaded, r, Rows, Columns);
    }
    const std::int32_t tmplCells = tmpl ? GetTableRowCellCount(*tmpl) : 0;
    for (std::int32_t c = 0; c < Columns; ++c) {
      TCharFormat cellChar = charFormat;
      TParFormat cellPar = parFormat;
      const std::int32_t tc = templateIndex(c, Columns, tmplCells);
      if (tmpl && tc >= 0) {
        const auto& formats = loaded.CellFormats[static_cast<std::size_t>(t)];
        if (static_cast<std::size_t>(tc) < formats.size()) {
          const TTemplateCellFormat& f = formats[static_cast<std::size_t>(tc)];
          // The skipped field numbers, here and in the paragraph loop, keep the value from the
          // insertion point instead of the template's.
          for (int k = 0; k < CharFormatFieldCount; ++k)
            if (k != 0 && k != 1 && k != 8 && k != 22) cellChar.Field(k) = f.CharFormat.Field(k);
          for (int k = 0; k < ParFormatFieldCount; ++k)
            if (k != 8 && k != 14 && k != 15 && k != 17 && k != 18) cellPar.Field(k) = f.ParFormat.Field(k);
          // Set again because the template's paragraph format may have just overwritten it.
          cellPar.InTable = 1;
        }
      }
      AppendCharFormat(content, cellChar);
      AppendContentRecord(content, ccCellEnd, 0);
      AppendPieceEnd(content, &cellPar);
    }
    auto* row = new TTableRow;
    row->Values = d;
    AppendCharFormat(content, charFormat);
    // The new row is registered with Doc.Refs, and the row-end record carries the value Add
    // returns as its link to the definition.
    AppendContentRecord(content, ccRowEnd, Doc.Refs.Add(row));
    AppendPieceEnd(content, &endFormat);
  }
  InsertContentAt(Doc, content, point, 0);
  PlaceCaretAfterChange(Doc, point);
}

void SplitTable(TDoc& Doc) {
  const std::int32_t current = GetCurrentPar(Doc);
  if (!IsParInTable(Doc, current)) return;
  TFragment table, rowRange;
  TList rows;
  GetTableRows(Doc, current, rows, table);
  GetRowRange(Doc, current, rowRange);
  const std::int32_t rowStart = rowRange.StartPos.Par;
  TTableRow* row = GetTableRow(Doc, rowRange.EndPos.Par);
  // For the top row the index is 0: no merge can cross the split, so only the paragraph above the
  // table is added.
  const std::int32_t index = row ? rows.IndexOfItem(row) : -1;
  if (row && index > 0) {
    // Merges crossing the split: each continuation takes the definition of
    // its merge's first cell and starts a merge of its own.
    TRowData d = row->Values;
    bool changed = false;
    for (std::int32_t i = 0; i < GetTableRowCellCount(*row); ++i) {
      if (GetTableCellMerge(*row, i) != cmMergedContinue) continue;
      const std::int32_t right = GetTableCellRight(*row, i);
      // Climbs past continuations to the merge's first cell, matching cells by right edge because
      // cell numbers can differ between rows. If a merge starts in row 1 and the split is above
      // row 3, row 2 is passed and row 1's cell is copied. A missing edge or an unmerged cell ends
      // the search, and the cell keeps its own values.
      for (std::int32_t r = index - 1; r >= 0; --r) {
        const TTableRow& above = *rows.Get<TTableRow>(r);
        std::int32_t c = 0;
        while (c < GetTableRowCellCount(above) && !IsNearlyEqual(GetTableCellRight(above, c), right)) ++c;
        if (c == GetTableRowCellCount(above) || GetTableCellMerge(above, c) == cmNone) break;
        if (GetTableCellMerge(above, c) != cmMergedFirst) continue;
        for (int v = 0; v < trCellSize; ++v) CellValue(d, i, v) = TableCellValue(above, c, v);
        break;
      }
      // Set after the copy and also when no first cell was found, so no continuation is left at
      // the top of the lower table.
      CellValue(d, i, tcMerge) = cmMergedFirst;
      changed = true;
    }
    if (changed) {
      FormatRow(Doc, *row, table.StartPos.Par, d);
      NormalizeTable(Doc, table.StartPos.Par);
    }
  }
  TMemory breakText;
  breakText.AppendByte('\r');
  InsertPlainText(Doc, breakText, TTextPos{rowStart, 0, 0, 0}, 0);
  // Only InTable is given a value. It has to be cleared on the new paragraph, since a paragraph
  // still marked as in the table would not separate the halves.
  TParFormat plain = UnsetParFormat;
  plain.InTable = 0;
  TFragment gap;
  MakeFragment(rowStart, 0, rowStart, Doc.GetPar(rowStart)->GetLength(), gap);
  ApplyParFormat(Doc, nullptr, &gap, plain);
  PlaceCaretAfterChange(Doc, TTextPos{rowStart, 0, 0, 0});
}

namespace {

void splitTableWorker(TDoc& doc, TOperationArgs&) { SplitTable(doc); }

void insertTableWorker(TDoc& doc, TOperationArgs& args) {
  // The argument must point to a vector of TRowData or be null; null makes InsertTable load the
  // templates.
  const auto* templates = static_cast<const std::vector<TRowData>*>(args.Arg(3));
  InsertTable(doc, args.Int(0), args.Int(1), args.Byte(2) != 0, templates);
}

}  // namespace

void RegisterTableCreationWorkers() {
  SetOperationWorker(okInsertTable, insertTableWorker);
  SetOperationWorker(okSplitTable, splitTableWorker);
  RegisterTableConversionWorkers();
}
