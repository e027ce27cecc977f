/*
 * Turns running text into a table and table rows back into text, in place, by rewriting the marks
 * that end paragraphs. To build a table, the code isolates the chosen text in whole paragraphs,
 * cuts each row's text into cells and inserts a row-end paragraph after them. The reverse drops
 * row ends, joins cells with a separator and works from the bottom up. Both directions renumber
 * paragraphs as they go, so the running indices must be adjusted with every insertion or deletion.
 * Both finish by leaving the caret and selection for the result in the document's post actions.
 */
#include "operations/TableConversion.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/containers/List.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "operations/Deletion.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/SectionOperations.h"
#include "operations/TableCreation.h"
#include "operations/TableEditing.h"
#include "operations/TableRows.h"
#include "operations/TableTemplates.h"
#include "operations/Typing.h"

namespace {

using tableedit::AppendCharFormat;
using tableedit::CellValue;

// As a separator value this means that each paragraph is a cell, so no character is searched for
// or inserted between cells.
constexpr std::int32_t separatorParagraphs = 2;

// Offsets outside the paragraph's text give 0 instead of reading past the buffer.
std::uint8_t charAt(const TDoc& doc, std::int32_t par, std::int32_t offset) {
  const TPar* p = doc.GetPar(par);
  return offset >= 0 && offset < p->CharText().Size ? p->CharText().Data[offset] : 0;
}
// A paragraph's length counts its closing mark, so the mark sits at length - 1 and the text proper
// lies before it.
std::int32_t markOffset(const TDoc& doc, std::int32_t par) { return doc.GetPar(par)->GetLength() - 1; }

// A hyphen separator also matches the dash characters, which are stored under codes of their own.
// Other separators match only their exact byte.
bool isSeparator(std::uint8_t c, std::int32_t separator) {
  if (c == separator) return true;
  return separator == '-' && (c == scNonBreakingHyphen || c == scEmDash || c == scEnDash);
}

// The row definition next to the new table: of the table just above Start,
// else of the one just below End; nil when neither touches the text.
const TTableRow* neighbourRow(const TDoc& doc, std::int32_t start, std::int32_t end) {
  // Adjacent paragraph numbers may belong to different stories, so a table across a story border
  // does not lend its layout.
  if (start > 0 && IsParInTable(doc, start - 1) && doc.GetStoryOfPar(start - 1) == doc.GetStoryOfPar(start))
    return GetTableRow(doc, start - 1);
  if (end + 1 < doc.GetParCount() && IsParInTable(doc, end + 1) && doc.GetStoryOfPar(end + 1) == doc.GetStoryOfPar(end))
    return GetTableRow(doc, end + 1);
  return nullptr;
}

// A copy of the neighbour's definition with Columns cells, new ones copying
// its last cell, spread evenly over its width when the count changed.
TRowData rowLike(const TTableRow& like, std::int32_t columns) {
  TRowData d = like.Values;
  const std::int32_t n = GetTableRowCellCount(like);
  // With the same count the neighbour's widths stay untouched; with no cells there is no last cell
  // to copy from.
  if (n == columns || n == 0) return d;
  for (std::int32_t c = n; c < columns; ++c)
    for (int v = 0; v < trCellSize; ++v) CellValue(d, c, v) = TableCellValue(like, n - 1, v);
  for (std::int32_t c = columns; c < n; ++c)
    for (int v = 0; v < trCellSize; ++v) CellValue(d, c, v) = 0;
  d[trCellCount] = columns;
  // The right edge is read from the neighbour and not from the copy, whose cell n - 1 may just
  // have been zeroed. With left 0, right 6000 and 3 columns the new edges are 2000, 4000 and 6000.
  // If either outer edge is unset, every edge stays unset.
  const std::int32_t left = d[trLeft], right = GetTableCellRight(like, n - 1);
  for (std::int32_t c = 0; c < columns; ++c)
    CellValue(d, c, tcRight) = left == BoundaryUnset || right == BoundaryUnset
                            ? BoundaryUnset
                            : left + MulDiv(right - left, c + 1, columns);
  return d;
}

// Paragraph Par ends in a cell-end mark from now on.
void makeCellEnd(TDoc& doc, std::int32_t par) {
  // A mark that already ends a cell is left alone, so repeated calls add no further change.
  if (charAt(doc, par, markOffset(doc, par)) != ctCellEnd) ChangeMarkKind(doc, par, markOffset(doc, par), ctCellEnd);
}

// Cuts the paragraph at its first Limit separators into cell paragraphs;
// returns how many it used.
std::int32_t cutAtSeparators(TDoc& doc, std::int32_t par, std::int32_t separator, std::int32_t limit) {
  // The caller passes one less than the column count, so the last cell keeps any surplus
  // separators. With ';' and a limit of 2, "a;b;c;d" becomes the cells "a", "b" and "c;d", and 2
  // is returned.
  std::int32_t used = 0;
  TMemory breakText;
  breakText.AppendByte('\r');
  while (used < limit) {
    const std::int32_t end = markOffset(doc, par);
    std::int32_t at = -1;
    for (std::int32_t o = 0; o < end && at < 0; ++o)
      if (isSeparator(charAt(doc, par, o), separator)) at = o;
    if (at < 0) break;
    // The separator itself is replaced by a paragraph break: the text before it becomes the
    // finished cell, and the search goes on in the new paragraph that follows.
    ReplaceRangeText(doc, TTextPos{par, at, 0, 0}, TTextPos{par, at + 1, 0, 0}, 0, breakText);
    makeCellEnd(doc, par);
    ++par;
    ++used;
  }
  if (separator == '\t') {
    // Tabs at the start of the last piece go.
    std::int32_t n = 0;
    while (n < markOffset(doc, par) && charAt(doc, par, n) == '\t') ++n;
    // Tabs can only be left here when the limit stopped the loop: "a", two tabs, "b" with a limit
    // of 1 gives "a" and "b", not a second cell that starts with a tab.
    if (n > 0) DeleteRange(doc, TFragment{{par, 0, 0, 0}, {par, n, 0, 0}}, 0);
  }
  makeCellEnd(doc, par);
  return used;
}

// Inside the paragraphs First..Last: a section break goes (the two sections
// become one), page and column breaks become line breaks.
void plainBreaks(TDoc& doc, std::int32_t first, std::int32_t last) {
  // Runs from the bottom up, so a change in one paragraph cannot shift those still to be visited.
  for (std::int32_t par = last; par >= first; --par) {
    for (std::int32_t o = markOffset(doc, par) - 1; o >= 0; --o) {
      const std::uint8_t c = charAt(doc, par, o);
      if (c == scPageBreak || c == scColumnBreak) ChangeMarkKind(doc, par, o, scLineBreak);
    }
    if (doc.GetPar(par)->GetSectionBreak() && par + 1 < doc.GetParCount()) {
      TSection* here = doc.GetSectionOfPar(par);
      TSection* next = doc.GetSectionOfPar(par + 1);
      if (here && next && here != next) AssignSectionFormat(doc, here, next);
    }
  }
}

}  // namespace

// Replaces the selection, or the caret's whole paragraph, by a table of at most Rows rows. Text
// before and after the selection in the same paragraphs stays outside the table, and paragraphs
// left over after the last row stay as text below it.
void ConvertTextToTable(TDoc& Doc, std::int32_t Columns, std::int32_t Rows, std::int32_t Separator) {
  if (Columns < 1 || Rows < 1) return;
  if (Columns > MaxRowCells) {
    RefuseColumnLimit();
    return;
  }
  // With several fragments selected, everything from the start of the first to the end of the last
  // is converted, including what lies between them.
  TTextPos start = Doc.Caret, end = Doc.Caret;
  if (HasSelection(Doc)) {
    start = Doc.Selection->GetItem(0)->StartPos;
    end = Doc.Selection->LastFragment->EndPos;
  } else {
    start.Offset = 0;
    end.Offset = markOffset(Doc, end.Par);
  }
  start.Line = end.Line = 0;
  if (IsParInTable(Doc, start.Par) || IsParInTable(Doc, end.Par)) return;  // tables do not nest
  // A selection ending at the start of a paragraph ends with the one before.
  if (end.Offset == 0 && end.Par > start.Par) end = TTextPos{end.Par - 1, markOffset(Doc, end.Par - 1) + 1, 0, 0};
  Doc.PushFlag(mfNoInputLanguage);
  TMemory breakText;
  breakText.AppendByte('\r');
  // Splitting here keeps the text before the selection out of the table. A selection in paragraph
  // 4 from offset 5 to 12 becomes paragraph 5, offsets 0 to 7; an end in a later paragraph only
  // moves down by one.
  if (start.Offset > 0) {
    InsertPlainText(Doc, breakText, start, 0);
    if (end.Par == start.Par) end = TTextPos{end.Par + 1, std::max(0, end.Offset - start.Offset), 0, 0};
    else ++end.Par;
    start = TTextPos{start.Par + 1, 0, 0, 0};
  }
  TFragment story;
  GetCaretStoryRange(Doc, story);
  // Either split guarantees a paragraph after the converted text. The row loop relies on it, since
  // each row end is inserted at the start of the paragraph after the row's last cell.
  if (end.Offset < markOffset(Doc, end.Par)) {
    InsertPlainText(Doc, breakText, end, 0);
  } else if (end.Par >= story.EndPos.Par) {
    // The story keeps a last paragraph outside the table.
    InsertPlainText(Doc, breakText, TTextPos{end.Par, markOffset(Doc, end.Par), 0, 0}, 0);
  }
  std::int32_t last = end.Par;
  plainBreaks(Doc, start.Par, last);
  last = std::min(last, Doc.GetParCount() - 1);

  // The neighbour is looked up before any row is built and its values are copied; after that the
  // pointer serves only as a yes or no.
  const TTableRow* neighbour = neighbourRow(Doc, start.Par, last);
  TRowData like{};
  if (neighbour) like = rowLike(*neighbour, Columns);
  TTableTemplates templates;
  if (!neighbour) LoadTableTemplates(templates, false);
  const TParFormat endFormat = CellParFormat;  // a new row end: the default format, in the table
  // Only these four fields are set; the others stay unset, so the converted text keeps the rest of
  // its paragraph formatting.
  TParFormat cellFormat = UnsetParFormat;
  cellFormat.KeepWithNext = cellFormat.KeepTogether = cellFormat.PageBreakBefore = 0;
  cellFormat.InTable = 1;

  // Rows from the top, never past the converted paragraphs.
  std::int32_t rowStart = start.Par, lastRowEnd = -1;
  // rowStart and last always use the current numbering. With 3 columns, rowStart 5 and last 6, a
  // paragraph "a;b" cut at ';' fills 5 and 6, one padding cell goes to 7 and the row end to 8;
  // last becomes 9 and the next row starts at 9, where the old paragraph 6 now is.
  for (std::int32_t r = 0; r < Rows && rowStart <= last; ++r) {
    std::int32_t cells = 0, missing = 0;
    if (Separator == separatorParagraphs) {
      // The last row may run short: 7 paragraphs in 3 columns leave one cell and two missing ones
      // in the third row.
      cells = std::min(Columns, last - rowStart + 1);
      for (std::int32_t k = 0; k < cells; ++k) makeCellEnd(Doc, rowStart + k);
      missing = Columns - cells;
    } else {
      const std::int32_t used = cutAtSeparators(Doc, rowStart, Separator, Columns - 1);
      cells = used + 1;
      last += used;
      missing = Columns - 1 - used;
    }
    const std::int32_t lastCell = rowStart + cells - 1;
    TRowData d = neighbour ? like : TemplateRow(templates, r, Rows, Columns);
    // Merge flags copied from the neighbour describe its own cells and would tie the new ones to
    // cells they have nothing to do with.
    for (std::int32_t c = 0; c < Columns; ++c) CellValue(d, c, tcMerge) = cmNone;
    // The missing cells and the row end after the row's last cell.
    TCharFormat charFormat;
    GetCharFormatAt(Doc, TTextPos{lastCell, markOffset(Doc, lastCell), 0, 0}, charFormat);
    // Padding cells take the look of the row's last cell. The in-table fields are set by hand
    // because cellFormat is applied below to the text cells only.
    TParFormat padFormat = Doc.GetPar(lastCell)->ParFormat();
    padFormat.KeepWithNext = padFormat.KeepTogether = padFormat.PageBreakBefore = 0;
    padFormat.InTable = 1;
    TMemory content;
    for (std::int32_t k = 0; k < missing; ++k) {
      AppendCharFormat(content, charFormat);
      AppendContentRecord(content, ccCellEnd, 0);
      AppendPieceEnd(content, &padFormat);
    }
    // Each row gets its own definition object, registered in Doc.Refs; the row-end record carries
    // the reference that Add returns.
    auto* row = new TTableRow;
    row->Values = d;
    AppendCharFormat(content, Doc.DocCharFormat);
    AppendContentRecord(content, ccRowEnd, Doc.Refs.Add(row));
    AppendPieceEnd(content, &endFormat);
    InsertContentAt(Doc, content, TTextPos{lastCell + 1, 0, 0, 0}, 0);
    TFragment rowCells;
    MakeFragment(rowStart, 0, lastCell, Doc.GetPar(lastCell)->GetLength(), rowCells);
    ApplyParFormat(Doc, nullptr, &rowCells, cellFormat);
    // Missing cells and the row end are one paragraph each, hence missing + 1 new paragraphs.
    lastRowEnd = lastCell + missing + 1;
    last += missing + 1;
    rowStart = lastRowEnd + 1;
  }
  Doc.PopFlag();
  if (lastRowEnd < 0) return;
  // Rows spread over a neighbour's width join its table: their edges snap to
  // its columns now, not at the next structural change.
  if (neighbour) NormalizeTable(Doc, start.Par);
  // The selection runs from the first cell through the last row end, whose paragraph is a single
  // character, hence offset 1.
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = TTextPos{start.Par, 0, 0, 0};
  pa.Selection->Clear();
  *pa.Selection->GetItem(0) = TFragment{{start.Par, 0, 0, 0}, {lastRowEnd, 1, 0, 0}};
}

namespace {

// The rows to convert, as (first paragraph, row-end paragraph), top first.
std::vector<std::pair<std::int32_t, std::int32_t>> rowsToConvert(TDoc& doc) {
  std::vector<std::pair<std::int32_t, std::int32_t>> rows;
  TFragment range;
  if (HasSelection(doc) && IsCellwiseSelection(doc) && GetTableSelectionKind(doc) == tskRows) {
    doc.Selection->GetBounds(range);
  } else {
    GetTableRange(doc, HasSelection(doc) ? doc.Selection->GetItem(0)->StartPos.Par : doc.Caret.Par, range);
  }
  for (std::int32_t par = range.StartPos.Par; par <= range.EndPos.Par && IsParInTable(doc, par);) {
    TFragment row;
    GetRowRange(doc, par, row);
    if (!IsRowEndPar(doc, row.EndPos.Par)) break;  // a damaged row
    rows.emplace_back(row.StartPos.Par, row.EndPos.Par);
    par = row.EndPos.Par + 1;
  }
  return rows;
}

}  // namespace

// Converts the chosen rows to text, with Separator between the cells of a row. A cell may hold
// several paragraphs; only the border between cells is joined, so its inner paragraphs survive.
void ConvertTableToText(TDoc& Doc, std::int32_t Separator) {
  const std::int32_t current = HasSelection(Doc) ? Doc.Selection->GetItem(0)->StartPos.Par : Doc.Caret.Par;
  if (!IsParInTable(Doc, current)) return;
  // Other control codes, 0 included, fall back to a tab so that they do not end up in the text.
  if (Separator != separatorParagraphs && Separator != '\t' && Separator < 32) Separator = '\t';
  const std::vector<std::pair<std::int32_t, std::int32_t>> rows = rowsToConvert(Doc);
  if (rows.empty()) return;
  TMemory separatorText;
  separatorText.AppendByte(static_cast<std::uint8_t>(Separator == separatorParagraphs ? '\r' : Separator));
  // The converted text of each row, top first, in the numbering after the conversion.
  std::vector<std::pair<std::int32_t, std::int32_t>> converted;
  // Bottom row first: the paragraph numbers collected for the rows above stay valid while this one
  // shrinks.
  for (std::size_t k = rows.size(); k > 0; --k) {
    const auto [first, rowEnd] = rows[k - 1];
    Doc.PushFlag(mfStructureChange);
    std::vector<std::int32_t> cellEnds;
    for (std::int32_t par = first; par < rowEnd; ++par)
      if (IsCellEndPar(Doc, par)) cellEnds.push_back(par);
    TParFormat plain = UnsetParFormat;
    plain.InTable = 0;
    // With tabs, a left stop at each cell's right edge keeps the text in columns. The edges must
    // be read now, because the row definition goes with the row end deleted below.
    if (Separator == '\t') {
      TTabTable stops;
      if (const TTableRow* row = GetTableRow(Doc, rowEnd))
        for (std::int32_t i = 0; i < GetTableRowCellCount(*row); ++i)
          if (GetTableCellRight(*row, i) != BoundaryUnset && GetTableCellRight(*row, i) > 0)
            stops.AddStop(MakeTabStop(GetTableCellRight(*row, i), taLeft, 0));
      stops.Sort();
      plain.TabTable = stops.Count() > 0 ? GetTabManager()->FindOrAddTable(stops) : -1;
    }
    TFragment whole;
    MakeFragment(first, 0, rowEnd, Doc.GetPar(rowEnd)->GetLength(), whole);
    Doc.PushFlag(mfRowEndsFormatted);
    ApplyParFormat(Doc, nullptr, &whole, plain);
    Doc.PopFlag();
    Doc.PushFlag(mfTableStructure);
    DeleteRange(Doc, TFragment{{rowEnd, 0, 0, 0}, {rowEnd + 1, 0, 0, 0}}, 0);
    Doc.PopFlag();
    // Counts the paragraphs this row loses, starting with its row end. Three one-paragraph cells
    // at 10 to 12 with the row end at 13 lose 3 with a tab, leaving only 10, but just 1 with
    // paragraph separators, leaving 10 to 12.
    std::int32_t removed = 1;
    // Backwards again, so that joining two cells does not move the cell ends still to be handled.
    // The last cell keeps its paragraph mark, which ends the row's line.
    for (std::size_t c = cellEnds.size(); c > 0; --c) {
      const std::int32_t par = cellEnds[c - 1];
      ChangeMarkKind(Doc, par, markOffset(Doc, par), scParagraphMark);
      if (Separator == separatorParagraphs || c == cellEnds.size()) continue;
      ReplaceRangeText(Doc, TTextPos{par, markOffset(Doc, par), 0, 0}, TTextPos{par, markOffset(Doc, par) + 1, 0, 0}, 0,
                       separatorText);
      ++removed;
    }
    // Rows converted earlier lie below this one and move up by what it lost.
    for (auto& [a, b] : converted) {
      a -= removed;
      b -= removed;
    }
    converted.insert(converted.begin(), {first, rowEnd - removed});
    Doc.PopFlag();
    // Only the bottom row can have table rows left right below it; after the others comes text
    // already converted.
    const std::int32_t after = rowEnd - removed + 1;
    if (after < Doc.GetParCount() && IsParInTable(Doc, after)) NormalizeTable(Doc, after);
  }
  // The rows above the converted ones lost what they merged with below.
  const std::int32_t above = converted.front().first - 1;
  if (above >= 0 && IsParInTable(Doc, above)) NormalizeTable(Doc, above);
  // One fragment per converted row; the first fills the item of the cleared selection, and
  // touching ones are then joined, so adjacent rows end up selected as one block.
  TPostActions& pa = Doc.GetPostActions();
  pa.Selection->Clear();
  for (const auto& [a, b] : converted) {
    const TFragment f{{a, 0, 0, 0}, {b, Doc.GetPar(b)->GetLength(), 0, 0}};
    if (pa.Selection->IsEmpty()) {
      *pa.Selection->GetItem(0) = f;
    } else {
      pa.Selection->Insert(pa.Selection->GetCount(), f);
    }
  }
  JoinTouchingFragments(Doc, *pa.Selection);
  pa.CaretPos = pa.Selection->GetItem(0)->StartPos;
}

namespace {

// The arguments are columns, rows and separator, in that order.
void textToTableWorker(TDoc& doc, TOperationArgs& args) {
  ConvertTextToTable(doc, args.Int(0), args.Int(1), args.Int(2));
}
// Takes the separator from the stored option, not from the operation's arguments.
void tableToTextWorker(TDoc& doc, TOperationArgs&) { ConvertTableToText(doc, Options.Internal.TableToText_CellSep); }

}  // namespace

void RegisterTableConversionWorkers() {
  SetOperationWorker(okInsertTableFromTemplate, textToTableWorker);  // kind 79: text to a table
  SetOperationWorker(okTableToText, tableToTextWorker);
}
