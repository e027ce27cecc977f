/*
 * Finds tables, rows and cells in a flat list of paragraphs, where a paragraph's last character
 * marks the end of a cell or row. Range queries walk from a paragraph to the nearest marks. A
 * row's definition is reached through the record in its row-end paragraph, and cells are matched
 * between rows by their edges. Table ranges and row lists are built on first use in two parallel
 * caches of the document, which later lookups trust as they stand. The selection functions use
 * these queries to cut fragments by row or cell and to tell whether whole rows, columns or the
 * table are covered.
 */
#include "document/model/TableStructure.h"

#include <algorithm>
#include <memory>
#include <set>

#include "core/containers/List.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"

namespace {

// An empty paragraph gives 0 instead of reading before its text.
std::uint8_t lastChar(const TPar* p) {
  return p->CharText().Size > 0 ? p->CharText().Data[p->CharText().Size - 1] : 0;
}

bool validPar(const TDoc& doc, std::int32_t par) { return par >= 0 && par < doc.GetParCount(); }

// A row boundary: the row-end paragraph, or the end of the table.
bool endsRow(const TDoc& doc, std::int32_t par) { return lastChar(doc.GetPar(par)) == ctRowEnd; }

}  // namespace

// A paragraph number outside the document gives false, so callers can probe Par - 1 or Par + 1
// without a bounds check of their own.
bool IsParInTable(const TDoc& Doc, std::int32_t Par) {
  return validPar(Doc, Par) && Doc.GetPar(Par)->ParFormat().InTable > 0;
}

// A row end counts as a cell end too. Walks over cells therefore stop at the row mark, and the
// row-end paragraph forms a cell of its own.
bool IsCellEndPar(const TDoc& Doc, std::int32_t Par) {
  if (!validPar(Doc, Par)) return false;
  const std::uint8_t c = lastChar(Doc.GetPar(Par));
  return c == ctCellEnd || c == ctRowEnd;
}

bool IsRowEndPar(const TDoc& Doc, std::int32_t Par) {
  return validPar(Doc, Par) && lastChar(Doc.GetPar(Par)) == ctRowEnd;
}

bool DocHasTables(const TDoc& Doc) {
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i)
    if (Doc.GetPar(i)->ParFormat().InTable > 0) return true;
  return false;
}

// Walks back until the paragraph before is a cell end or outside the table, then forward to this
// cell's own end mark. With cell ends at 6 and 7 and a row end at 8, paragraph 5 gives 5 to 6, 7
// gives 7 alone and 8 gives 8 alone. Par must be a valid paragraph, since its length is read.
void GetCellRange(const TDoc& Doc, std::int32_t Par, TFragment& Range) {
  std::int32_t first = Par;
  while (first > 0 && IsParInTable(Doc, first - 1) && !IsCellEndPar(Doc, first - 1)) --first;
  std::int32_t last = Par;
  while (last + 1 < Doc.GetParCount() && IsParInTable(Doc, last + 1) && !IsCellEndPar(Doc, last)) ++last;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), Range);
}

// Works as GetCellRange does but stops at row ends only, so the range includes the row-end
// paragraph. Any paragraph of a row, its end mark included, gives the same range.
void GetRowRange(const TDoc& Doc, std::int32_t Par, TFragment& Range) {
  std::int32_t first = Par;
  while (first > 0 && IsParInTable(Doc, first - 1) && !endsRow(Doc, first - 1)) --first;
  std::int32_t last = Par;
  while (last + 1 < Doc.GetParCount() && IsParInTable(Doc, last + 1) && !endsRow(Doc, last)) ++last;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), Range);
}

namespace {

// The table around Par, walked paragraph by paragraph within its story.
void scanTableRange(const TDoc& doc, std::int32_t par, TFragment& range) {
  // The walk is bounded by the story because paragraphs of different stories are numbered in one
  // sequence, and tables at the edges of two stories would otherwise run together.
  const std::int32_t story = doc.GetStoryOfPar(par);
  const std::int32_t storyFirst = doc.GetStoryFirstPar(story), storyLast = doc.GetStoryLastPar(story);
  std::int32_t first = par;
  while (first > storyFirst && IsParInTable(doc, first - 1)) --first;
  std::int32_t last = par;
  while (last < storyLast && IsParInTable(doc, last + 1)) ++last;
  MakeFragment(first, 0, last, doc.GetPar(last)->GetLength(), range);
}

// Index of the cached range holding Par, or -1; Slot gets where a new range goes.
std::int32_t findCached(const TDoc& doc, std::int32_t par, std::int32_t& slot) {
  // The cache is a byte buffer holding TFragment records, sorted by first paragraph and not
  // overlapping; the binary search depends on both. With ranges 3 to 10 and 20 to 25, paragraph 12
  // ends with lo = 1. The range before it stops at 10, so the result is -1 and the slot is 1.
  const auto* ranges = reinterpret_cast<const TFragment*>(doc.TableRangeCache.Data);
  const std::int32_t n = doc.TableRangeCache.Size / static_cast<std::int32_t>(sizeof(TFragment));
  std::int32_t lo = 0, hi = n;  // first range starting after par
  while (lo < hi) {
    const std::int32_t mid = (lo + hi) / 2;
    if (ranges[mid].StartPos.Par <= par) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  slot = lo;
  return lo > 0 && ranges[lo - 1].EndPos.Par >= par ? lo - 1 : -1;
}

// A row whose definition is missing from the content (a damaged file): cells
// spread evenly by layout. Shared, main thread only.
TTableRow* spareRow(std::int32_t cells) {
  // The rows are held by pointer, so those handed out earlier stay where they are when the vector
  // grows. Each call makes a new row because cacheTable stores a range and an index in it.
  static std::vector<std::unique_ptr<TTableRow>> rows;
  auto row = std::make_unique<TTableRow>();
  // The cell count comes from the text and is clamped to 1..MaxRowCells, which also bounds the
  // loop below.
  row->Values[trCellCount] = std::max(1, std::min(cells, MaxRowCells));
  for (std::int32_t i = 0; i < row->Values[trCellCount]; ++i) TableCellValue(*row, i, tcRight) = BoundaryUnset;
  rows.push_back(std::move(row));
  return rows.back().get();
}

// Returns the cache index of the table holding par, scanning the table only on a miss. A hit is
// not checked against the paragraphs again, so an entry must be dropped once an edit changes its
// paragraph numbers or rows. Par must lie in a table.
std::int32_t cacheTable(const TDoc& doc, std::int32_t par) {
  std::int32_t slot = 0;
  const std::int32_t found = findCached(doc, par, slot);
  if (found >= 0) return found;
  TFragment range;
  scanTableRange(doc, par, range);
  auto* rows = new TList();
  std::int32_t first = range.StartPos.Par, cells = 0;
  for (std::int32_t p = range.StartPos.Par; p <= range.EndPos.Par; ++p) {
    if (!endsRow(doc, p)) {
      // Counts the cell ends since the last row end, so that a row without a definition gets as
      // many cells as its text has.
      if (IsCellEndPar(doc, p)) ++cells;
      continue;
    }
    TTableRow* row = GetTableRow(doc, p);
    if (!row) row = spareRow(cells);
    // The row object itself is given its place in the table here. Code that reads Range or
    // RowIndex needs the table to have been cached first.
    MakeFragment(first, 0, p, doc.GetPar(p)->GetLength(), row->Range);
    row->RowIndex = rows->Count;
    rows->Add(row);
    first = p + 1;
    cells = 0;
  }
  // Both inserts use the same slot, which keeps range i and row list i about the same table and
  // the ranges in order. The buffer is addressed in bytes, hence the multiplication by the record
  // size.
  doc.TableRangeCache.Insert(&range, slot * static_cast<std::int32_t>(sizeof(TFragment)), sizeof(TFragment));
  doc.TableRowsCache->InsertItem(slot, rows);
  return slot;
}

// The reference points into the cache buffer, and a later insert may move it. The callers here
// copy the range at once.
const TFragment& cachedRange(const TDoc& doc, std::int32_t index) {
  return reinterpret_cast<const TFragment*>(doc.TableRangeCache.Data)[index];
}

}  // namespace

void GetTableRange(const TDoc& Doc, std::int32_t Par, TFragment& Range) {
  if (!IsParInTable(Doc, Par)) {
    // Not a table: the paragraph alone, never cached.
    const std::int32_t p = std::max(0, std::min(Par, Doc.GetParCount() - 1));
    MakeFragment(p, 0, p, Doc.GetPar(p)->GetLength(), Range);
    return;
  }
  Range = cachedRange(Doc, cacheTable(Doc, Par));
}

// Gives the cached list itself, not a copy: changing it would change the cache. Outside a table
// the result is one shared empty list, cleared on each such call, and Range is the paragraph
// alone.
TList& GetCachedTableRows(const TDoc& Doc, std::int32_t Par, TFragment& Range) {
  if (!IsParInTable(Doc, Par)) {
    static TList none;
    none.Clear();
    GetTableRange(Doc, Par, Range);
    return none;
  }
  const std::int32_t i = cacheTable(Doc, Par);
  Range = cachedRange(Doc, i);
  return *Doc.TableRowsCache->Get<TList>(i);
}

// Fills a list of the caller's own, which can be changed without touching the cached one. The row
// objects in it are still the shared ones.
void GetTableRows(const TDoc& Doc, std::int32_t Par, TList& List, TFragment& Range) {
  List.CopyFrom(GetCachedTableRows(Doc, Par, Range));
}

void GetCurrentTableRows(const TDoc& Doc, TList& List, TFragment& Range) {
  GetTableRows(Doc, GetCurrentPar(Doc), List, Range);
}

// Steps Count cells forward from the cell of Par and stays on the last one reached when the table
// or story ends. Row-end paragraphs count as steps: from the first cell of a two-cell row, 2 gives
// the row end and 3 the first cell of the next row.
void GetCellRangeAfter(const TDoc& Doc, std::int32_t Par, std::int32_t Count, TFragment& Range) {
  GetCellRange(Doc, Par, Range);
  for (std::int32_t i = 0; i < Count; ++i) {
    const std::int32_t next = Range.EndPos.Par + 1;
    if (!IsParInTable(Doc, next) || Doc.GetStoryOfPar(next) != Doc.GetStoryOfPar(Par)) break;
    GetCellRange(Doc, next, Range);
  }
}

// The definition hangs on the row's last paragraph, where the value of the row-end record is
// looked up in that paragraph's Refs. The result is null outside a table, or when the record or
// Refs is absent, so callers must check it.
TTableRow* GetTableRow(const TDoc& Doc, std::int32_t Par) {
  if (!IsParInTable(Doc, Par)) return nullptr;
  TFragment row;
  GetRowRange(Doc, Par, row);
  const TPar* p = Doc.GetPar(row.EndPos.Par);
  for (TContentCursor k(p->Content); !k.AtEnd(); k.Next())
    if (k.AtRecord() && k.Code() == ccRowEnd) return p->Refs ? p->Refs->GetAs<TTableRow>(k.Value()) : nullptr;
  return nullptr;
}

// Counts the row ends before Par, giving a 0-based number. A row-end paragraph still belongs to
// the row it closes, because the count stops before Par itself.
std::int32_t GetRowNumber(const TDoc& Doc, std::int32_t Par) {
  TFragment table;
  GetTableRange(Doc, Par, table);
  std::int32_t n = 0;
  for (std::int32_t i = table.StartPos.Par; i < Par; ++i)
    if (endsRow(Doc, i)) ++n;
  return n;
}

// Counts the cell ends before Par in its row, 0-based. On the row-end paragraph this gives the
// number of cells in the text, one past the last cell; the text and the row's definition may
// disagree, so callers compare the result with GetTableRowCellCount.
std::int32_t GetCellNumber(const TDoc& Doc, std::int32_t Par) {
  TFragment row;
  GetRowRange(Doc, Par, row);
  std::int32_t n = 0;
  for (std::int32_t i = row.StartPos.Par; i < Par; ++i)
    if (IsCellEndPar(Doc, i)) ++n;
  return n;
}

bool IsInMergedCell(const TDoc& Doc, std::int32_t Par) {
  if (!IsParInTable(Doc, Par) || IsRowEndPar(Doc, Par)) return false;
  const TTableRow* row = GetTableRow(Doc, Par);
  if (!row) return false;
  const std::int32_t cell = GetCellNumber(Doc, Par);
  return cell < GetTableRowCellCount(*row) && GetTableCellMerge(*row, cell) == cmMergedContinue;
}

namespace {

// The index of the cell of Row whose right edge is nearly Edge, or -1.
std::int32_t cellAtEdge(const TTableRow& row, std::int32_t edge) {
  // Columns are matched by right edge and not by index, because rows may divide the same width
  // into different numbers of cells. The first cell within tolerance wins.
  for (std::int32_t i = 0; i < GetTableRowCellCount(row); ++i)
    if (IsNearlyEqual(GetTableCellRight(row, i), edge)) return i;
  return -1;
}

}  // namespace

// Par itself comes back unless its cell continues a merge. Otherwise the search climbs row by row,
// finding the column in each row by its right edge.
std::int32_t GetMergeOriginPar(const TDoc& Doc, std::int32_t Par) {
  if (!IsInMergedCell(Doc, Par)) return Par;
  const TTableRow* own = GetTableRow(Doc, Par);
  const std::int32_t edge = GetTableCellRight(*own, GetCellNumber(Doc, Par));
  TFragment table, row;
  GetTableRange(Doc, Par, table);
  GetRowRange(Doc, Par, row);
  // Up the rows to the cell in the same column that starts the merge; a
  // column that stops being merged first leaves the table's start.
  while (row.StartPos.Par > table.StartPos.Par) {
    // The paragraph before a row's start is the end mark of the row above, so this moves the range
    // up by one row.
    GetRowRange(Doc, row.StartPos.Par - 1, row);
    const TTableRow* above = GetTableRow(Doc, row.EndPos.Par);
    const std::int32_t cell = above ? cellAtEdge(*above, edge) : -1;
    if (cell < 0 || GetTableCellMerge(*above, cell) == cmNone) break;
    if (GetTableCellMerge(*above, cell) == cmMergedFirst) {
      TFragment start;
      // Starting at the row's first paragraph, stepping over as many cells as the index found
      // lands on that cell.
      GetCellRangeAfter(Doc, row.StartPos.Par, cell, start);
      return start.StartPos.Par;
    }
  }
  return table.StartPos.Par;
}

// A row end, a row without a definition and a cell beyond the defined ones all give RowEndEdge for
// both edges. Cells store only their right edge, so a left edge is the right edge of the cell
// before, or the row's left for cell 0.
void GetCellEdges(const TDoc& Doc, std::int32_t Par, std::int32_t& Left, std::int32_t& Right) {
  Left = Right = RowEndEdge;
  const TTableRow* row = GetTableRow(Doc, Par);
  if (!row || IsRowEndPar(Doc, Par)) return;
  const std::int32_t cell = GetCellNumber(Doc, Par);
  if (cell >= GetTableRowCellCount(*row)) return;
  Left = cell == 0 ? GetTableRowLeft(*row) : GetTableCellRight(*row, cell - 1);
  Right = GetTableCellRight(*row, cell);
}

// Unlike GetCellEdges, a row end stands for the last cell here. On false, Left and Right are left
// unchanged.
bool GetCellBounds(const TDoc& Doc, std::int32_t Par, std::int32_t& Left, std::int32_t& Right) {
  const TTableRow* row = GetTableRow(Doc, Par);
  if (!row) return false;
  const std::int32_t cell = IsRowEndPar(Doc, Par) ? GetTableRowCellCount(*row) - 1 : GetCellNumber(Doc, Par);
  if (cell < 0 || cell >= GetTableRowCellCount(*row)) return false;
  Left = cell == 0 ? GetTableRowLeft(*row) : GetTableCellRight(*row, cell - 1);
  Right = GetTableCellRight(*row, cell);
  return true;
}

// Collects the cells that overlap Left..Right in the rows FirstRow..LastRow, both included and
// NoRowLimit leaving that side open. Cells continuing a merge are left out. The caller releases
// the result.
TCompoundFragment* GetColumnCells(const TDoc& Doc, const TFragment& TableRange, std::int32_t Left,
                                  std::int32_t Right, std::int32_t FirstRow, std::int32_t LastRow) {
  TCompoundFragment* result = AllocCompoundFragment();
  bool any = false;
  std::int32_t rowNumber = 0;
  std::int32_t cellStart = TableRange.StartPos.Par;
  for (std::int32_t par = TableRange.StartPos.Par; par <= TableRange.EndPos.Par && par < Doc.GetParCount(); ++par) {
    if (IsRowEndPar(Doc, par)) {
      ++rowNumber;
      cellStart = par + 1;
      continue;
    }
    // Paragraphs inside a cell are passed over while cellStart stays put, so a cell of several
    // paragraphs becomes one fragment.
    if (!IsCellEndPar(Doc, par)) continue;
    const bool rowIn = (FirstRow == NoRowLimit || rowNumber >= FirstRow) && (LastRow == NoRowLimit || rowNumber <= LastRow);
    std::int32_t l = 0, r = 0;
    // The overlap is strict and has no tolerance. For 100 to 200, a cell from 150 to 250 is taken,
    // while one from 200 to 300 only touches and is not.
    if (rowIn && !IsInMergedCell(Doc, par) && GetCellBounds(Doc, par, l, r) && l < Right && r > Left) {
      TFragment f;
      MakeFragment(cellStart, 0, par, Doc.GetPar(par)->GetLength(), f);
      if (!any) {
        *result->GetItem(0) = f;
        any = true;
      } else {
        result->Insert(result->GetCount(), f);
      }
    }
    cellStart = par + 1;
  }
  return result;
}

namespace {

void appendFragment(TCompoundFragment& to, const TFragment& f) {
  if (to.IsEmpty()) {
    *to.GetItem(0) = f;
  } else {
    to.Insert(to.GetCount(), f);
  }
}

// Keeps the non-empty fragments (one empty fragment when none is left).
void dropEmpty(TCompoundFragment& fragments) {
  // Runs backwards so that a deletion does not shift the fragments still to be looked at.
  for (std::int32_t k = fragments.GetCount() - 1; k >= 0 && fragments.GetCount() > 1; --k)
    if (IsFragmentEmpty(*fragments.GetItem(k))) fragments.Delete(k);
}

TTextPos parEnd(const TDoc& doc, std::int32_t par) { return TTextPos{par, doc.GetPar(par)->GetLength(), 0, 0}; }

}  // namespace

// Here edges are compared with tolerance and cells continuing a merge are included, unlike in
// GetColumnCells. The caller releases the result, which stays empty outside a table.
TCompoundFragment* GetTableColumnCells(const TDoc& Doc, const TFragment& TableRange, std::int32_t FirstRow,
                                       std::int32_t Left, std::int32_t Right, std::int32_t LastRow) {
  TCompoundFragment* result = AllocCompoundFragment();
  if (!IsParInTable(Doc, TableRange.StartPos.Par)) return result;
  TFragment range;
  const TList& rows = GetCachedTableRows(Doc, TableRange.StartPos.Par, range);
  for (std::int32_t r = 0; r < rows.Count; ++r) {
    const TTableRow& row = *rows.Get<TTableRow>(r);
    // With FirstRow at NoRowLimit every row is taken and LastRow is not looked at.
    if (FirstRow != NoRowLimit && (row.RowIndex < FirstRow || row.RowIndex > LastRow)) continue;
    for (std::int32_t par = row.Range.StartPos.Par; par <= row.Range.EndPos.Par; ++par) {
      if (!IsCellEndPar(Doc, par)) continue;
      std::int32_t l = 0, rt = 0;
      GetCellEdges(Doc, par, l, rt);
      // A cell is taken when its left edge lies in the span, its right edge does, or it reaches
      // past both sides. For 1000 to 2000, cells 1500 to 2500 and 0 to 3000 are taken, but 2000 to
      // 3000 is not. The last case picks the row ends when the caller asks for RowEndEdge.
      const bool take = (DiffBeyondTolerance(l, Left) >= 0 && DiffBeyondTolerance(l, Right) < 0) ||
                        (DiffBeyondTolerance(rt, Left) > 0 && DiffBeyondTolerance(rt, Right) <= 0) ||
                        (DiffBeyondTolerance(l, Left) < 0 && DiffBeyondTolerance(rt, Right) > 0) ||
                        (Left == RowEndEdge && l == RowEndEdge);
      if (!take) continue;
      TFragment cell;
      GetCellRange(Doc, par, cell);
      appendFragment(*result, cell);
    }
  }
  return result;
}

// Gives the distinct edges of all rows in ascending order. Par is used only when Rows is null.
std::vector<std::int32_t> GetTableColumnEdges(const TDoc& Doc, std::int32_t Par, const TList* Rows, bool Merge) {
  TFragment range;
  const TList& rows = Rows ? *Rows : GetCachedTableRows(Doc, Par, range);
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;  // value, use count
  auto note = [&](std::int32_t v) {
    if (v == BoundaryUnset) return;
    for (auto& e : edges)
      if (e.first == v) {
        ++e.second;
        return;
      }
    edges.emplace_back(v, 1);
  };
  for (std::int32_t r = 0; r < rows.Count; ++r) {
    const TTableRow& row = *rows.Get<TTableRow>(r);
    note(GetTableRowLeft(row));
    for (std::int32_t i = 0; i < GetTableRowCellCount(row); ++i) note(GetTableCellRight(row, i));
  }
  // Merging compares neighbours only, so the edges must be in order first.
  std::stable_sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (Merge) {
    for (std::int32_t i = static_cast<std::int32_t>(edges.size()) - 1; i >= 1;) {
      auto lower = edges.begin() + (i - 1), upper = edges.begin() + i;
      if (!IsNearlyEqual(lower->first, upper->first)) {
        --i;
        continue;
      }
      // The edge used by fewer cells goes, and on a tie the upper one. If 100 is used once and a
      // nearly equal 101 four times, 101 stays.
      edges.erase(lower->second > upper->second ? upper : (lower->second < upper->second ? lower : upper));
      i -= 2;
    }
  }
  std::vector<std::int32_t> out;
  out.reserve(edges.size());
  for (const auto& e : edges) out.push_back(e.first);
  return out;
}

// Gives a new list, to be released by the caller, in which no fragment that ends in a table spans
// two rows or ends on a row-end paragraph.
TCompoundFragment* SplitFragmentsByRows(const TDoc& Doc, const TCompoundFragment& Fragments) {
  TCompoundFragment* result = AllocCompoundFragment();
  result->Assign(Fragments);
  JoinTouchingFragments(Doc, *result);
  for (std::int32_t k = result->GetCount() - 1; k >= 0; --k) {
    // Each turn cuts the last row off fragment k and puts it right behind. With rows 3 to 5 and 6
    // to 8, a fragment over 3 to 8 yields 6 to 7 and leaves 3 to 5, whose row end the next loop
    // trims to give 3 to 4. The loop ends once the fragment starts in the row it ends in, or no
    // longer ends in the table.
    for (;;) {
      TFragment f = *result->GetItem(k);
      if (IsFragmentEmpty(f) || !IsParInTable(Doc, f.EndPos.Par)) break;
      TFragment row;
      GetRowRange(Doc, f.EndPos.Par, row);
      if (CompareTextPos(f.StartPos, row.StartPos) >= 0) break;
      TFragment cut;
      cut.StartPos = row.StartPos;
      cut.EndPos = IsRowEndPar(Doc, f.EndPos.Par) && f.EndPos.Par > row.StartPos.Par
                       ? parEnd(Doc, f.EndPos.Par - 1)
                       : f.EndPos;
      result->Insert(k + 1, cut);
      result->GetItem(k)->EndPos = parEnd(Doc, row.StartPos.Par - 1);
    }
  }
  for (std::int32_t k = 0; k < result->GetCount(); ++k) {
    TFragment& f = *result->GetItem(k);
    if (!IsRowEndPar(Doc, f.EndPos.Par) || !IsParInTable(Doc, f.EndPos.Par)) continue;
    if (f.StartPos.Par < f.EndPos.Par) {
      f.EndPos = parEnd(Doc, f.EndPos.Par - 1);
    } else {
      // A fragment lying wholly in a row-end paragraph has nothing left to keep. It is made empty,
      // and dropEmpty removes it unless it is the only one.
      f.StartPos.Offset = 0;
      f.EndPos = f.StartPos;
    }
  }
  dropEmpty(*result);
  return result;
}

// Replaces each fragment that starts in a table by the whole cells it touches, in place. With
// cells 3 to 4, 5 and 6 to 7, a fragment from within 3 to within 6 becomes those three. Row-end
// paragraphs in between become fragments too.
void SplitFragmentsByCells(const TDoc& Doc, TCompoundFragment& Fragments) {
  for (std::int32_t k = Fragments.GetCount() - 1; k >= 0; --k) {
    const TFragment f = *Fragments.GetItem(k);
    if (!IsParInTable(Doc, f.StartPos.Par)) continue;
    TFragment cell;
    GetCellRange(Doc, f.StartPos.Par, cell);
    if (k > 0) {
      TFragment& before = *Fragments.GetItem(k - 1);
      TFragment prevCell;
      if (IsParInTable(Doc, before.StartPos.Par)) {
        GetCellRange(Doc, before.StartPos.Par, prevCell);
        if (prevCell.StartPos.Par == cell.StartPos.Par) {
          // Two fragments starting in the same cell become one. The earlier one takes the farther
          // end and is widened to cells when the loop reaches it.
          if (CompareTextPos(f.EndPos, before.EndPos) > 0) before.EndPos = f.EndPos;
          Fragments.Delete(k);
          continue;
        }
      }
    }
    // One fragment per cell, from the cell of the start to the cell of the end.
    std::vector<TFragment> cells{cell};
    while (cells.back().EndPos.Par < f.EndPos.Par && IsParInTable(Doc, cells.back().EndPos.Par + 1) &&
           Doc.GetStoryOfPar(cells.back().EndPos.Par + 1) == Doc.GetStoryOfPar(f.StartPos.Par)) {
      GetCellRange(Doc, cells.back().EndPos.Par + 1, cell);
      cells.push_back(cell);
    }
    *Fragments.GetItem(k) = cells[0];
    for (std::size_t i = 1; i < cells.size(); ++i) Fragments.Insert(k + static_cast<std::int32_t>(i), cells[i]);
  }
}

namespace {

// Widens a fragment ending at a cell's end over the paragraphs of merge
// continuation cells right before and after it, within its row.
bool widenOverMergedCells(const TDoc& doc, TFragment& f) {
  if (!IsParInTable(doc, f.EndPos.Par) || IsRowEndPar(doc, f.EndPos.Par)) return false;
  TFragment cell;
  GetCellRange(doc, f.EndPos.Par, cell);
  // Text selected only partly up to the cell's end is not widened.
  if (!TextPosEqual(f.EndPos, cell.EndPos)) return false;
  bool widened = false;
  while (f.StartPos.Offset == 0 && IsParInTable(doc, f.StartPos.Par - 1) && !IsRowEndPar(doc, f.StartPos.Par - 1) &&
         IsInMergedCell(doc, f.StartPos.Par - 1)) {
    GetCellRange(doc, f.StartPos.Par - 1, cell);
    f.StartPos = cell.StartPos;
    widened = true;
  }
  while (IsParInTable(doc, f.EndPos.Par + 1) && !IsRowEndPar(doc, f.EndPos.Par + 1) &&
         IsInMergedCell(doc, f.EndPos.Par + 1)) {
    GetCellRange(doc, f.EndPos.Par + 1, cell);
    f.EndPos = cell.EndPos;
    widened = true;
  }
  return widened;
}

// Tries the widest answer first: whole rows or the table, then whole columns, then single cells.
// The caller must have a selection in the current table.
std::uint8_t selectionKind(const TDoc& doc, const TCompoundFragment& selection) {
  TList rows;
  TFragment table;
  GetCurrentTableRows(doc, rows, table);
  std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> split(SplitFragmentsByRows(doc, selection),
                                                                         ReleaseCompoundFragment);
  // Nothing is left after the split when the selection holds only row-end marks. One such fragment
  // for each row means the table.
  if (split->IsEmpty()) return selection.GetCount() == rows.Count ? tskTable : tskRows;
  TCompoundFragment* copy = AllocCompoundFragment();
  copy->Assign(selection);
  bool widened = false;
  for (std::int32_t k = 0; k < copy->GetCount(); ++k) widened |= widenOverMergedCells(doc, *copy->GetItem(k));
  if (widened) split.reset(SplitFragmentsByRows(doc, *copy));
  ReleaseCompoundFragment(copy);
  // Whole rows?
  std::set<std::int32_t> covered;
  // Every fragment must run from its row's start to the end of the paragraph before the row end.
  // The set counts distinct rows, so comparing it with the row count tells some rows from all of
  // them.
  bool wholeRows = true;
  for (std::int32_t k = 0; k < split->GetCount() && wholeRows; ++k) {
    const TFragment& f = *split->GetItem(k);
    TFragment row;
    GetRowRange(doc, f.StartPos.Par, row);
    wholeRows = row.EndPos.Par > row.StartPos.Par && TextPosEqual(f.StartPos, row.StartPos) &&
                TextPosEqual(f.EndPos, parEnd(doc, row.EndPos.Par - 1));
    covered.insert(row.StartPos.Par);
  }
  if (wholeRows) return static_cast<std::int32_t>(covered.size()) == rows.Count ? tskTable : tskRows;
  // The column test needs the selection as it was made, without the merged cells added for the row
  // test.
  if (widened) split.reset(SplitFragmentsByRows(doc, selection));
  // Whole columns? The spans of the first row's fragments, over every row.
  TCompoundFragment* columns = AllocCompoundFragment();
  TFragment firstRow;
  GetRowRange(doc, split->GetItem(0)->StartPos.Par, firstRow);
  for (std::int32_t k = 0; k < split->GetCount(); ++k) {
    const TFragment& f = *split->GetItem(k);
    // The fragments are in text order, so the first one past the row ends the search.
    if (f.StartPos.Par > firstRow.EndPos.Par) break;
    std::int32_t l = 0, r = 0, unused = 0;
    GetCellEdges(doc, f.StartPos.Par, l, unused);
    GetCellEdges(doc, f.EndPos.Par, unused, r);
    TCompoundFragment* cells = GetTableColumnCells(doc, table, 0, l, r, rows.Count - 1);
    if (!cells->IsEmpty()) {
      if (columns->IsEmpty()) {
        columns->Assign(*cells);
      } else {
        columns->AddFragments(*cells);
      }
    }
    ReleaseCompoundFragment(cells);
  }
  // The column cells come one by one, while the split selection holds neighbouring cells as one
  // run; joining makes the two comparable. In a table of three rows, a column selected in two of
  // them gives three fragments against two and so does not count as a column.
  JoinTouchingFragments(doc, *columns);
  const bool isColumns = columns->Equals(*split);
  ReleaseCompoundFragment(columns);
  if (isColumns) return tskColumns;
  // One cell's text in a one-cell row stands for the row.
  const TTextPos& a = selection.GetItem(0)->StartPos;
  const TTextPos& b = selection.GetItem(selection.GetCount() - 1)->EndPos;
  TFragment cell;
  GetCellRange(doc, a.Par, cell);
  const TTableRow* row = GetTableRow(doc, a.Par);
  if (IsWholeCellsFragment(doc, *split) && b.Par <= cell.EndPos.Par && row && GetTableRowCellCount(*row) == 1)
    return tskRows;
  return tskCells;
}

}  // namespace

std::uint8_t GetTableSelectionKind(const TDoc& Doc) {
  if (!IsCellwiseSelection(Doc)) return tskCells;
  if (HasSelection(Doc)) return selectionKind(Doc, *Doc.Selection);
  // With only a caret, a one-cell row counts as selected. It is the whole table when the first row
  // already ends where the table does.
  const TTableRow* row = GetTableRow(Doc, Doc.Caret.Par);
  if (!row || GetTableRowCellCount(*row) != 1) return tskCells;
  TFragment table;
  const TList& rows = GetCachedTableRows(Doc, Doc.Caret.Par, table);
  return rows.Count > 0 && rows.Get<TTableRow>(0)->Range.EndPos.Par < table.EndPos.Par ? tskRows : tskTable;
}

// Lists the cell index of the continuation in each row below, nearest row first, up to the first
// row that does not continue the merge. The list is empty unless the cell of Par starts a merge.
// Indexes can differ by row, since the cells are found by their right edge.
std::vector<std::int32_t> GetMergeContinuationCells(const TDoc& Doc, std::int32_t Par) {
  std::vector<std::int32_t> cells;
  const TTableRow* row = GetTableRow(Doc, Par);
  if (!row || IsRowEndPar(Doc, Par)) return cells;
  const std::int32_t cell = GetCellNumber(Doc, Par);
  if (cell >= GetTableRowCellCount(*row) || GetTableCellMerge(*row, cell) != cmMergedFirst) return cells;
  const std::int32_t edge = GetTableCellRight(*row, cell);
  TFragment range;
  GetRowRange(Doc, Par, range);
  while (IsParInTable(Doc, range.EndPos.Par + 1) && Doc.GetStoryOfPar(range.EndPos.Par + 1) == Doc.GetStoryOfPar(Par)) {
    GetRowRange(Doc, range.EndPos.Par + 1, range);
    const TTableRow* below = GetTableRow(Doc, range.EndPos.Par);
    const std::int32_t c = below ? cellAtEdge(*below, edge) : -1;
    if (c < 0 || GetTableCellMerge(*below, c) != cmMergedContinue) break;
    cells.push_back(c);
  }
  return cells;
}

// Gives the first paragraph of each cell touched, without duplicates, or the caret's cell when
// nothing is selected.
std::vector<std::int32_t> GetSelectedCellStarts(const TDoc& Doc) {
  std::vector<std::int32_t> starts;
  TFragment cell;
  if (!HasSelection(Doc)) {
    GetCellRange(Doc, Doc.Caret.Par, cell);
    starts.push_back(cell.StartPos.Par);
    return starts;
  }
  TCompoundFragment* split = SplitFragmentsByRows(Doc, *Doc.Selection);
  for (std::int32_t k = 0; k < split->GetCount(); ++k) {
    const TFragment& f = *split->GetItem(k);
    if (!IsParInTable(Doc, f.StartPos.Par)) continue;
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && IsParInTable(Doc, par);) {
      GetCellRange(Doc, par, cell);
      // Separate fragments can lie in the same cell, which must be listed once.
      if (std::find(starts.begin(), starts.end(), cell.StartPos.Par) == starts.end())
        starts.push_back(cell.StartPos.Par);
      par = cell.EndPos.Par + 1;
    }
  }
  ReleaseCompoundFragment(split);
  return starts;
}

bool MoveCaretOffRowEnd(TDoc& Doc) {
  if (!IsParInTable(Doc, Doc.Caret.Par) || !IsRowEndPar(Doc, Doc.Caret.Par)) return false;
  // The caret goes to the start of the next paragraph at least once, then on past cells that
  // continue a merge. At the document's last paragraph it stays where it is.
  do {
    if (Doc.Caret.Par + 1 >= Doc.GetParCount()) break;
    Doc.Caret = TTextPos{Doc.Caret.Par + 1, 0, Doc.Caret.Page, 0};
    UpdateCurrentFormat(Doc);
  } while (IsInMergedCell(Doc, Doc.Caret.Par));
  return false;
}
