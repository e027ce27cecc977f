// The table paste modes: copied rows, columns and cells into a table, text
// into cells, copies over selected cells and fragments, column blocks. Each
// piece of the copy goes in through insertSourceRange.
#include "operations/TablePaste.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/ContentCursor.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "operations/TableRowsColumns.h"
#include "operations/Typing.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/Insertion.h"
#include "operations/Paste.h"
#include "operations/TableRows.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"

namespace {

bool inTable(const TDoc& doc, std::int32_t par) { return IsParInTable(doc, par); }

// Range of the source inserted at Pos: written as RTF and read back into a
// scratch document, so that each copy brings its own pictures, fields and
// styles (a cell pasted twice is two copies); plain text goes in as text in
// the format at Pos. A row end at the range's end is not copied. Returns
// the position after the inserted text.
TTextPos insertSourceRange(TDoc& doc, TDoc& source, TFragment range, const TTextPos& pos, bool plain) {
  if (range.EndPos.Par > range.StartPos.Par && IsRowEndPar(source, range.EndPos.Par)) {
    --range.EndPos.Par;
    range.EndPos.Offset = source.GetPar(range.EndPos.Par)->GetLength();
  }
  if (IsFragmentEmpty(range)) return pos;
  TMemory written;
  TDocSavingOptions so;
  so.ToMemory = 1;
  so.Target = &written;
  so.Range = range;
  so.CopyingSelection = true;
  so.Format = plain ? dfText : dfRtf;
  so.Flags = plain ? soUnicode : 0;
  if (SaveDocument(source, so) != 0 || written.Size == 0) return pos;
  doc.Caret = pos;
  const std::int32_t story = doc.GetStoryOfPar(pos.Par);
  if (plain) {
    // No byte-order mark goes into the text.
    if (written.Size >= 2 && written.Data[0] == 0xFF && written.Data[1] == 0xFE) {
      TMemory text;
      text.Append(written.Data + 2, written.Size - 2);
      return InsertPlainText(doc, text, pos, ifUnicodeText);
    }
    return InsertPlainText(doc, written, pos, ifUnicodeText);
  }
  TDoc copy(true);
  copy.SetFlag(mfNoSectionsInTable, true);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = written.Data;
  o.Size = written.Size;
  if (!LoadDocument(copy, o)) return pos;
  // A cut row comes back closed by a row end, which stays behind.
  std::int32_t pars = std::min(o.ParCount, copy.GetStoryLastPar(StoryMain) + 1);
  while (pars > 0 && IsRowEndPar(copy, pars - 1)) --pars;
  TMemory content;
  InsertDocument(doc, copy, pars, content);
  if (content.Size == 0) return pos;
  return InsertContentAt(doc, content, pos, 0, story, CountPieces(content));
}

// The whole paragraphs First..Last of the source (cells with their marks).
TFragment parRange(TDoc& source, std::int32_t first, std::int32_t last) {
  TFragment f;
  MakeFragment(first, 0, last, source.GetPar(last)->GetLength(), f);
  return f;
}

// Mode 3381: the copied rows go in above the caret's row.
void pasteNewRows(TDoc& doc, TDoc& source) {
  const TTextPos caret = doc.Caret;
  if (!inTable(doc, caret.Par)) return;
  const std::int32_t last = source.GetStoryLastPar(StoryMain);
  std::int32_t rows = 0;
  while (rows <= last && inTable(source, rows)) ++rows;
  // Only whole rows: the table's last paragraph is a row end, and nothing but
  // an empty paragraph follows it.
  if (rows == 0 || !IsRowEndPar(source, rows - 1) || (rows <= last && source.GetPar(rows)->GetLength() > 1)) return;
  TFragment row;
  GetRowRange(doc, caret.Par, row);
  const TTextPos at{row.StartPos.Par, 0, 0, 0};
  doc.Caret = at;
  TMemory content;
  InsertDocument(doc, source, rows, content);
  InsertContentAt(doc, content, at, 0, doc.GetStoryOfPar(at.Par), rows);
  NormalizeTable(doc, at.Par);
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = at;
  doc.Caret = at;
}

// A piece of the source that fills one cell.
struct TPiece {
  std::int32_t Par;
  std::int32_t From;
  std::int32_t To;  // before the character at To
};

// The source's paragraphs (row ends left out), each cut at its tabs when
// every one of them holds a tab.
std::vector<TPiece> sourcePieces(TDoc& source) {
  std::vector<TPiece> pieces;
  const std::int32_t last = source.GetStoryLastPar(StoryMain);
  if (last < 0) return pieces;
  // Text without a paragraph end gets one (the source is our scratch copy).
  TPar* tail = source.GetPar(last);
  const std::string_view tailText = tail->CharText().View();
  if (tailText.empty() || static_cast<std::uint8_t>(tailText.back()) > ctRowEnd) {
    AppendContentRecord(tail->Content, ccSpecialChar, scParagraphMark);
    tail->RebuildCharText();
  }
  std::vector<std::int32_t> pars;
  for (std::int32_t p = 0; p <= last; ++p) {
    if (IsRowEndPar(source, p)) continue;
    // The empty paragraph that ends the text is no paragraph of its own.
    if (p == last && p > 0 && source.GetPar(p)->GetLength() <= 1) continue;
    pars.push_back(p);
  }
  bool allTabs = !pars.empty();
  for (const std::int32_t p : pars)
    if (source.GetPar(p)->CharText().View().find('\t') == std::string_view::npos) allTabs = false;
  for (const std::int32_t p : pars) {
    const std::string_view text = source.GetPar(p)->CharText().View();
    const std::int32_t end = static_cast<std::int32_t>(text.size()) - 1;
    std::int32_t from = 0;
    if (allTabs)
      for (std::int32_t i = 0; i < end; ++i)
        if (text[static_cast<std::size_t>(i)] == 9) {
          pieces.push_back({p, from, i});
          from = i + 1;
        }
    pieces.push_back({p, from, end});
  }
  return pieces;
}

// Mode 3391: the copied text spread over the selected cells, one paragraph
// (or tab-separated field) per cell, from the first again when the cells
// outnumber them.
void pasteIntoSelectedCells(TDoc& doc, TDoc& source, const TCompoundFragment& selection) {
  const std::vector<TPiece> pieces = sourcePieces(source);
  if (pieces.empty()) return;
  TCompoundFragment* cells = SplitFragmentsByRows(doc, selection);
  SplitFragmentsByCells(doc, *cells);
  std::vector<std::int32_t> starts;
  for (std::int32_t i = 0; i < cells->GetCount(); ++i) {
    const TFragment* f = cells->GetItem(i);
    if (IsFragmentEmpty(*f) || !inTable(doc, f->StartPos.Par) || IsRowEndPar(doc, f->StartPos.Par) ||
        IsInMergedCell(doc, f->StartPos.Par))
      continue;
    starts.push_back(f->StartPos.Par);
  }
  ReleaseCompoundFragment(cells);
  doc.Selection->Clear();
  doc.PushFlag(mfStructureChange);
  doc.PushFlag(mfTableStructure);
  for (std::size_t n = starts.size(); n-- > 0;) {
    TFragment cell;
    GetCellRange(doc, starts[n], cell);
    const std::int32_t lastPar = cell.EndPos.Par;
    const TTextPos start{cell.StartPos.Par, 0, 0, 0};
    const TTextPos end{lastPar, doc.GetPar(lastPar)->GetLength() - 1, 0, 0};
    if (CompareTextPos(start, end) < 0) DeleteText(doc, nullptr, start, end, 0);
    const TPiece& piece = pieces[n % pieces.size()];
    if (piece.To <= piece.From) continue;
    TFragment range;
    MakeFragment(piece.Par, piece.From, piece.Par, piece.To, range);
    insertSourceRange(doc, source, range, start, source.Format == dfText);
  }
  doc.PopFlags(2);
  if (!starts.empty()) {
    TPostActions& pa = doc.GetPostActions();
    pa.CaretPos = TTextPos{starts.front(), 0, 0, 0};
    doc.Caret = pa.CaretPos;
  }
}

// The number of cells of a row whose right boundary is not beyond X.
std::int32_t countCellsLeftOf(const TTableRow& row, std::int32_t x) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < GetTableRowCellCount(row); ++i)
    if (TableCellValue(row, i, tcRight) <= x) ++n;
  return n;
}

// Count empty rows like the table's last one (merges cleared) after the
// table at Par.
void appendEmptyRows(TDoc& doc, std::int32_t par, std::int32_t count) {
  TFragment table;
  TList rows;
  GetTableRows(doc, par, rows, table);
  if (rows.Count == 0 || count <= 0) return;
  const TTableRow& last = *rows.Get<TTableRow>(rows.Count - 1);
  TMemory content;
  std::int32_t pars = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    auto* row = new TTableRow;
    row->Values = last.Values;
    for (std::int32_t i = 0; i < GetTableRowCellCount(*row); ++i) TableCellValue(*row, i, tcMerge) = cmNone;
    AppendNewRowContent(doc, last, row, content);
    pars += GetTableRowCellCount(*row) + 1;
  }
  const TTextPos at{table.EndPos.Par + 1, 0, 0, 0};
  doc.PushFlagOff(mfKeepCurrentCharFormat);
  InsertContentAt(doc, content, at, 0, doc.GetStoryOfPar(table.EndPos.Par), pars);
  doc.PopFlag();
  doc.ClearTableCache();
}

// The cells of a source row (without its row end).
TFragment rowCells(TDoc& source, const TTableRow& row) {
  return parRange(source, row.Range.StartPos.Par, row.Range.EndPos.Par - 1);
}

// The first paragraph of cell Index of a target row.
std::int32_t cellStart(TDoc& doc, const TTableRow& row, std::int32_t index) {
  std::int32_t par = row.Range.StartPos.Par;
  for (std::int32_t i = 0; i < index && par < row.Range.EndPos.Par; ++i) {
    TFragment cell;
    GetCellRange(doc, par, cell);
    par = cell.EndPos.Par + 1;
  }
  return par;
}

// Mode 3383: the copied cells overwrite the table from the caret's cell
// rightwards and from its row downwards; rows and cells are added where the
// copy reaches beyond the table.
void pasteCells(TDoc& doc, TDoc& source) {
  const TTextPos caret = doc.Caret;
  if (!inTable(doc, caret.Par) || !inTable(source, 0)) return;
  TFragment table, sourceTable;
  TList rows, sourceRows;
  GetTableRows(doc, caret.Par, rows, table);
  GetTableRows(source, 0, sourceRows, sourceTable);
  TTableRow* caretRow = GetTableRow(doc, caret.Par);
  const std::int32_t first = rows.IndexOfItem(caretRow);
  std::int32_t left = 0, right = 0;
  if (first < 0 || sourceRows.Count == 0 || !GetCellBounds(doc, caret.Par, left, right)) return;
  const std::int32_t x = left;
  // The column limit, before anything changes, for every row that receives
  // cells (rows still to be added copy the last row).
  for (std::int32_t k = 0; k < sourceRows.Count; ++k) {
    const std::int32_t r = std::min(first + k, rows.Count - 1);
    if (countCellsLeftOf(*rows.Get<TTableRow>(r), x) + GetTableRowCellCount(*sourceRows.Get<TTableRow>(k)) > MaxRowCells) {
      RefuseColumnLimit();
      return;
    }
  }
  if (rows.Count - first < sourceRows.Count) {
    appendEmptyRows(doc, caret.Par, sourceRows.Count - (rows.Count - first));
    rows.Clear();
    GetTableRows(doc, caret.Par, rows, table);
  }
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  doc.PushFlag(mfStructureChange);
  doc.PushFlag(mfTableStructure);
  for (std::int32_t k = sourceRows.Count - 1; k >= 0; --k) {
    TTableRow& row = *rows.Get<TTableRow>(first + k);
    const TTableRow& from = *sourceRows.Get<TTableRow>(k);
    TRowData data;
    std::copy(row.Values.begin(), row.Values.end(), data.begin());
    const std::int32_t n = GetTableRowCellCount(row), e = countCellsLeftOf(row, x), sc = GetTableRowCellCount(from);
    const auto cellValues = [&](std::int32_t c) { return &data[static_cast<std::size_t>(trHeaderSize + c * trCellSize)]; };
    const auto sourceValues = [&](std::int32_t c) { return &from.Values[static_cast<std::size_t>(trHeaderSize + c * trCellSize)]; };
    // Cells added at the row's end take the widths of their source cells.
    for (std::int32_t c = n; c < e + sc; ++c) {
      const std::int32_t s = c - e;
      const std::int32_t width = TableCellValue(from, s, tcRight) - (s == 0 ? GetTableRowLeft(from) : TableCellValue(from, s - 1, tcRight));
      std::copy(sourceValues(s), sourceValues(s) + trCellSize, cellValues(c));
      cellValues(c)[tcRight] = (c == 0 ? data[trLeft] : cellValues(c - 1)[tcRight]) + std::max(width, 1);
    }
    // The source cells' properties, each target cell keeping its right edge.
    for (std::int32_t s = 0; s < sc && e + s < n; ++s) {
      const std::int32_t keep = cellValues(e + s)[tcRight];
      std::copy(sourceValues(s), sourceValues(s) + trCellSize, cellValues(e + s));
      cellValues(e + s)[tcRight] = keep;
    }
    data[trCellCount] = std::max(n, e + sc);
    // The overwritten cells go, the source's cells take their place.
    const std::int32_t at = cellStart(doc, row, e);
    const std::int32_t lastOld = std::min(n, e + sc) - 1;
    if (lastOld >= e) {
      TFragment lastCell;
      GetCellRange(doc, cellStart(doc, row, lastOld), lastCell);
      DeleteText(doc, nullptr, TTextPos{at, 0, 0, 0}, TTextPos{lastCell.EndPos.Par, doc.GetPar(lastCell.EndPos.Par)->GetLength(), 0, 0}, 0);
    }
    insertSourceRange(doc, source, rowCells(source, from), TTextPos{at, 0, 0, 0}, false);
    request.Rows.insert(request.Rows.begin(), &row);
    request.NewRows.insert(request.NewRows.begin(), data);
  }
  doc.PopFlags(2);
  doc.ClearTableCache();
  FormatRows(doc, request);
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = caret;
  doc.Caret = caret;
}

// Mode 3382: the copied rows' cells go in as new columns before the caret's
// column, row by row from the table's first row; empty rows are added when
// the copy has more rows than the table.
void pasteNewColumns(TDoc& doc, TDoc& source) {
  const TTextPos caret = doc.Caret;
  if (!inTable(doc, caret.Par) || !inTable(source, 0)) return;
  TFragment table, sourceTable;
  TList rows, sourceRows;
  GetTableRows(doc, caret.Par, rows, table);
  GetTableRows(source, 0, sourceRows, sourceTable);
  if (rows.Count == 0 || sourceRows.Count == 0) return;
  // The column limit for every row that receives cells, before anything
  // changes (rows still to be added copy the last row).
  for (std::int32_t k = 0; k < sourceRows.Count; ++k) {
    const TTableRow& target = *rows.Get<TTableRow>(std::min(k, rows.Count - 1));
    if (GetTableRowCellCount(target) + GetTableRowCellCount(*sourceRows.Get<TTableRow>(k)) > MaxRowCells) {
      RefuseColumnLimit();
      return;
    }
  }
  // The insertion column: the left edge of the caret's cell in the first row.
  const TTableRow& top = *rows.Get<TTableRow>(0);
  const std::int32_t cell = std::min(GetCellNumber(doc, caret.Par), GetTableRowCellCount(top));
  const std::int32_t x = cell == 0 ? GetTableRowLeft(top) : TableCellValue(top, cell - 1, tcRight);
  if (sourceRows.Count > rows.Count) {
    appendEmptyRows(doc, caret.Par, sourceRows.Count - rows.Count);
    rows.Clear();
    GetTableRows(doc, caret.Par, rows, table);
  }
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  doc.PushFlag(mfStructureChange);
  doc.PushFlag(mfTableStructure);
  for (std::int32_t k = sourceRows.Count - 1; k >= 0; --k) {
    TTableRow& row = *rows.Get<TTableRow>(k);
    const TTableRow& from = *sourceRows.Get<TTableRow>(k);
    TRowData data;
    std::copy(row.Values.begin(), row.Values.end(), data.begin());
    const std::int32_t n = GetTableRowCellCount(row), sc = GetTableRowCellCount(from);
    std::int32_t index = n;
    if (GetTableRowLeft(row) >= x) {
      index = 0;
    } else {
      for (std::int32_t c = 0; c < n; ++c)
        if (TableCellValue(row, c, tcRight) >= x) {
          index = c + 1;
          break;
        }
    }
    const auto values = [&](std::int32_t c) { return &data[static_cast<std::size_t>(trHeaderSize + c * trCellSize)]; };
    // The cells from the insertion index move right to make room.
    for (std::int32_t c = n - 1; c >= index; --c) std::copy(values(c), values(c) + trCellSize, values(c + sc));
    std::int32_t edge = index == 0 ? data[trLeft] : values(index - 1)[tcRight];
    const std::int32_t start = edge;
    for (std::int32_t s = 0; s < sc; ++s) {
      const std::int32_t width =
          TableCellValue(from, s, tcRight) - (s == 0 ? GetTableRowLeft(from) : TableCellValue(from, s - 1, tcRight));
      std::copy(&from.Values[static_cast<std::size_t>(trHeaderSize + s * trCellSize)],
                &from.Values[static_cast<std::size_t>(trHeaderSize + (s + 1) * trCellSize)], values(index + s));
      edge += std::max(width, 1);
      values(index + s)[tcRight] = edge;
    }
    for (std::int32_t c = index + sc; c < n + sc; ++c) values(c)[tcRight] += edge - start;
    data[trCellCount] = n + sc;
    const std::int32_t at = cellStart(doc, row, index);
    insertSourceRange(doc, source, rowCells(source, from), TTextPos{at, 0, 0, 0}, false);
    request.Rows.insert(request.Rows.begin(), &row);
    request.NewRows.insert(request.NewRows.begin(), data);
  }
  doc.PopFlags(2);
  doc.ClearTableCache();
  FormatRows(doc, request);
  doc.GetPostActions().CaretPos = caret;
  doc.Caret = caret;
}

// Mode 3390: copied cells over the selected cells, row by row and left to
// right, from the first again when the selected cells outnumber them; each
// target cell takes the copied cell's properties but keeps its width.
void pasteIntoSelectedRows(TDoc& doc, TDoc& source, const TCompoundFragment& selection) {
  if (!inTable(source, 0)) return;
  TFragment sourceTable;
  TList sourceRows;
  GetTableRows(source, 0, sourceRows, sourceTable);
  struct TSourceCell {
    const TTableRow* Row;
    std::int32_t Index, First, Last;
  };
  std::vector<TSourceCell> sourceCells;
  for (std::int32_t r = 0; r < sourceRows.Count; ++r) {
    const TTableRow* row = sourceRows.Get<TTableRow>(r);
    std::int32_t par = row->Range.StartPos.Par;
    for (std::int32_t c = 0; c < GetTableRowCellCount(*row) && par < row->Range.EndPos.Par; ++c) {
      TFragment cell;
      GetCellRange(source, par, cell);
      sourceCells.push_back({row, c, cell.StartPos.Par, cell.EndPos.Par});
      par = cell.EndPos.Par + 1;
    }
  }
  if (sourceCells.empty()) return;
  TCompoundFragment* cells = SplitFragmentsByRows(doc, selection);
  SplitFragmentsByCells(doc, *cells);
  std::vector<std::int32_t> starts;
  for (std::int32_t i = 0; i < cells->GetCount(); ++i) {
    const std::int32_t par = cells->GetItem(i)->StartPos.Par;
    if (IsFragmentEmpty(*cells->GetItem(i)) || !inTable(doc, par) || IsRowEndPar(doc, par)) continue;
    if (std::find(starts.begin(), starts.end(), par) == starts.end()) starts.push_back(par);
  }
  ReleaseCompoundFragment(cells);
  doc.Selection->Clear();
  if (starts.empty()) return;
  TFormatRowsRequest request;
  request.TablePar = starts.front();
  doc.PushFlag(mfStructureChange);
  doc.PushFlag(mfTableStructure);
  for (std::size_t n = starts.size(); n-- > 0;) {
    const TSourceCell& from = sourceCells[n % sourceCells.size()];
    TTableRow* row = GetTableRow(doc, starts[n]);
    if (!row) continue;
    auto found = std::find(request.Rows.begin(), request.Rows.end(), row);
    if (found == request.Rows.end()) {
      request.Rows.push_back(row);
      TRowData data;
      std::copy(row->Values.begin(), row->Values.end(), data.begin());
      request.NewRows.push_back(data);
      found = request.Rows.end() - 1;
    }
    TRowData& data = request.NewRows[static_cast<std::size_t>(found - request.Rows.begin())];
    const std::int32_t index = GetCellNumber(doc, starts[n]);
    if (index < GetTableRowCellCount(*row) && from.Index < GetTableRowCellCount(*from.Row)) {
      std::int32_t* target = &data[static_cast<std::size_t>(trHeaderSize + index * trCellSize)];
      const std::int32_t keep = target[tcRight];
      const auto* values = &from.Row->Values[static_cast<std::size_t>(trHeaderSize + from.Index * trCellSize)];
      std::copy(values, values + trCellSize, target);
      target[tcRight] = keep;
    }
    TFragment cell;
    GetCellRange(doc, starts[n], cell);
    DeleteText(doc, nullptr, cell.StartPos, cell.EndPos, 0);
    insertSourceRange(doc, source, parRange(source, from.First, from.Last), TTextPos{cell.StartPos.Par, 0, 0, 0},
                      false);
  }
  doc.PopFlags(2);
  doc.ClearTableCache();
  FormatRows(doc, request);
  doc.GetPostActions().CaretPos = TTextPos{starts.front(), 0, 0, 0};
  doc.Caret = doc.GetPostActions().CaretPos;
}

// Mode 3384: the copied text goes into the caret's cell as paragraphs of
// the cell (the source was read without tables: copied cells are paragraphs).
void pasteAsCellContents(TDoc& doc, TDoc& source, std::int32_t parCount) {
  MoveCaretOffRowEnd(doc);
  if (doc.Caret.Par < 0 || doc.Caret.Par >= doc.GetParCount()) return;
  // Never after the paragraph's mark.
  doc.Caret.Offset = std::clamp(doc.Caret.Offset, 0, doc.GetPar(doc.Caret.Par)->GetLength() - 1);
  // In a cell the pasted paragraphs belong to it; off a row end after the
  // table they are ordinary paragraphs.
  const std::int32_t last = source.GetStoryLastPar(StoryMain);
  if (inTable(doc, doc.Caret.Par))
    for (std::int32_t p = 0; p <= last; ++p) source.GetPar(p)->EditParFormat().InTable = 1;
  // A clip blends with the formats where it goes, as in the ordinary paste.
  const TTextPos at = doc.Caret;
  const bool clip = EditingServices().DispatcherFlags && (EditingServices().DispatcherFlags() & dsInsertingClip);
  if (clip) UpdateCurrentFormat(doc);
  const TParFormat parFormat = doc.CurrentParFormat;
  const TCharFormat charFormat = doc.CurrentCharFormat;
  TMemory content;
  InsertDocument(doc, source, parCount, content);
  if (content.Size == 0) return;
  doc.Selection->Clear();
  UpdateCaretFormats(doc, doc.Caret, false);
  if (source.Format == dfText) InputText(doc, content, ifUnicodeText);
  else InputContent(doc, content, CountPieces(content), 0);
  TFragment pasted;
  MakeFragment(at.Par, at.Offset, doc.Caret.Par, doc.Caret.Offset, pasted);
  if (clip) AdjustPastedClipFormat(doc, source, pasted, parFormat, charFormat);
}

// The character boundary of a laid-out line nearest to X (layout units).
std::int32_t offsetNearX(const TLine& line, std::int32_t x, std::int32_t parLength) {
  std::int32_t best = line.FirstChar;
  if (!line.Positions().empty()) {
    std::int32_t bestDistance = -1;
    for (std::int32_t k = 0; k <= line.CharCount() && k < static_cast<std::int32_t>(line.Positions().size()); ++k) {
      const std::int32_t d = std::abs(line.Positions()[static_cast<std::size_t>(k)] - x);
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = line.FirstChar + k;
      }
    }
  }
  return std::clamp(best, 0, parLength - 1);
}

// Mode 3399: a copied column block, one copied line per line from the
// paste point down, each at the paste point's horizontal position; lines
// missing at the end of the story or cell are added.
void pasteColumnBlock(TDoc& doc, TDoc& source, const TCompoundFragment& selection) {
  TTextPos start = selection.IsEmpty() ? doc.Caret : selection.GetItem(0)->StartPos;
  doc.Selection->Clear();
  if (start.Par < 0 || start.Par >= doc.GetParCount()) return;
  // The source's lines (the last one given its mark), a last empty one left out.
  std::int32_t count = source.GetStoryLastPar(StoryMain) + 1;
  if (count <= 0) return;
  TPar* tail = source.GetPar(count - 1);
  if (tail->GetLength() == 0 || static_cast<std::uint8_t>(tail->CharText().View().back()) > ctRowEnd) {
    AppendContentRecord(tail->Content, ccSpecialChar, scParagraphMark);
    tail->RebuildCharText();
  }
  if (count > 1 && source.GetPar(count - 1)->GetLength() <= 1) --count;
  if (count <= 0) return;
  const std::int32_t story = doc.GetStoryOfPar(start.Par);
  const std::int32_t storyLast = doc.GetStoryLastPar(story);
  TFragment cell{};
  const bool inCell = inTable(doc, start.Par);
  if (inCell) GetCellRange(doc, start.Par, cell);
  const std::int32_t lastPar = inCell ? cell.EndPos.Par : storyLast;
  PaginateThroughPar(doc, start.Par);
  TPar* first = doc.GetPar(start.Par);
  start.Offset = std::clamp(start.Offset, 0, first->GetLength() - 1);
  std::int32_t x = 0, line = 0;
  if (first->GetLineCount() > 0) {
    line = first->FindLine(start.Offset, 0, false);
    const TLine& l = *first->GetLine(line);
    const std::int32_t k = start.Offset - l.FirstChar;
    if (k >= 0 && k < static_cast<std::int32_t>(l.Positions().size())) x = l.Positions()[static_cast<std::size_t>(k)];
  }
  std::vector<TTextPos> positions{start};
  std::int32_t par = start.Par;
  ++line;
  while (static_cast<std::int32_t>(positions.size()) < count) {
    TPar* p = doc.GetPar(par);
    if (line < p->GetLineCount()) {
      positions.push_back(TTextPos{par, offsetNearX(*p->GetLine(line), x, p->GetLength()), 0, 0});
      ++line;
      continue;
    }
    // On to the next paragraph that has lines of its own.
    std::int32_t next = par + 1;
    while (next <= lastPar && (IsRowEndPar(doc, next) || IsInMergedCell(doc, next))) ++next;
    if (next > lastPar) break;
    par = next;
    line = 0;
    PaginateThroughPar(doc, par);
    if (doc.GetPar(par)->GetLineCount() == 0) {
      positions.push_back(TTextPos{par, 0, 0, 0});
      line = 1;
    }
  }
  // Lines still missing: new paragraphs before the last one's mark.
  const std::int32_t missing = count - static_cast<std::int32_t>(positions.size());
  if (missing > 0) {
    const std::int32_t at = par;
    TMemory breaks;
    for (std::int32_t k = 0; k < missing; ++k) breaks.AppendByte('\r');
    const TTextPos mark{at, doc.GetPar(at)->GetLength() - 1, 0, 0};
    InsertPlainText(doc, breaks, mark, 0);
    for (std::int32_t k = 1; k <= missing; ++k) positions.push_back(TTextPos{at + k, 0, 0, 0});
  }
  for (std::int32_t n = count - 1; n >= 0; --n) {
    const std::int32_t end = source.GetPar(n)->GetLength() - 1;
    if (end <= 0) continue;
    TFragment range;
    MakeFragment(n, 0, n, end, range);
    insertSourceRange(doc, source, range, positions[static_cast<std::size_t>(n)], source.Format == dfText);
  }
  doc.GetPostActions().CaretPos = positions.front();
  doc.Caret = positions.front();
}

}  // namespace

bool IsTablePasteMode(std::int32_t Mode) {
  return Mode == pmPasteNewRows || Mode == pmPasteNewColumns || Mode == pmPasteCells || Mode == pmPasteAsCellContents ||
         Mode == pmPasteIntoSelectedRows || Mode == pmPasteIntoSelectedCells || Mode == pmPasteColumnBlock;
}

void PasteIntoTable(TDoc& Doc, TDoc& Source, std::int32_t ParCount, std::int32_t Mode,
                    const TCompoundFragment& Selection) {
  switch (Mode) {
    case pmPasteNewRows: pasteNewRows(Doc, Source); break;
    case pmPasteNewColumns: pasteNewColumns(Doc, Source); break;
    case pmPasteCells: pasteCells(Doc, Source); break;
    case pmPasteAsCellContents: pasteAsCellContents(Doc, Source, ParCount); break;
    case pmPasteIntoSelectedRows: pasteIntoSelectedRows(Doc, Source, Selection); break;
    case pmPasteColumnBlock: pasteColumnBlock(Doc, Source, Selection); break;
    case pmPasteIntoSelectedCells: pasteIntoSelectedCells(Doc, Source, Selection); break;
    default: throw EOperationUnavailable("This paste mode is not available.");
  }
}
