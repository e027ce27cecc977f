#include "document/model/TableStructure.h"

#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"

namespace {

std::uint8_t lastChar(const TPar* p) {
  return p->CharText.Size > 0 ? p->CharText.Data[p->CharText.Size - 1] : 0;
}

bool validPar(const TDoc& doc, std::int32_t par) { return par >= 0 && par < doc.GetParCount(); }

// A row boundary: the row-end paragraph, or the end of the table.
bool endsRow(const TDoc& doc, std::int32_t par) { return lastChar(doc.GetPar(par)) == ctRowEnd; }

}  // namespace

bool IsParInTable(const TDoc& Doc, std::int32_t Par) {
  return validPar(Doc, Par) && Doc.GetPar(Par)->ParFormat.InTable > 0;
}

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
    if (Doc.GetPar(i)->ParFormat.InTable > 0) return true;
  return false;
}

void GetCellRange(const TDoc& Doc, std::int32_t Par, TFragment& Range) {
  std::int32_t first = Par;
  while (first > 0 && IsParInTable(Doc, first - 1) && !IsCellEndPar(Doc, first - 1)) --first;
  std::int32_t last = Par;
  while (last + 1 < Doc.GetParCount() && IsParInTable(Doc, last + 1) && !IsCellEndPar(Doc, last)) ++last;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), Range);
}

void GetRowRange(const TDoc& Doc, std::int32_t Par, TFragment& Range) {
  std::int32_t first = Par;
  while (first > 0 && IsParInTable(Doc, first - 1) && !endsRow(Doc, first - 1)) --first;
  std::int32_t last = Par;
  while (last + 1 < Doc.GetParCount() && IsParInTable(Doc, last + 1) && !endsRow(Doc, last)) ++last;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), Range);
}

void GetTableRange(const TDoc& Doc, std::int32_t Par, TFragment& Range) {
  std::int32_t first = Par;
  const std::int32_t story = Doc.GetStoryOfPar(Par);
  while (first > 0 && IsParInTable(Doc, first - 1) && Doc.GetStoryOfPar(first - 1) == story) --first;
  std::int32_t last = Par;
  while (last + 1 < Doc.GetParCount() && IsParInTable(Doc, last + 1) && Doc.GetStoryOfPar(last + 1) == story) ++last;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), Range);
}

TTableRow* GetTableRow(const TDoc& Doc, std::int32_t Par) {
  if (!IsParInTable(Doc, Par)) return nullptr;
  TFragment row;
  GetRowRange(Doc, Par, row);
  const TPar* p = Doc.GetPar(row.EndPos.Par);
  for (TContentCursor k(p->Content); !k.AtEnd(); k.Next())
    if (k.AtRecord() && k.Code() == ccRowEnd) return p->Refs ? p->Refs->GetAs<TTableRow>(k.Value()) : nullptr;
  return nullptr;
}

std::int32_t GetRowNumber(const TDoc& Doc, std::int32_t Par) {
  TFragment table;
  GetTableRange(Doc, Par, table);
  std::int32_t n = 0;
  for (std::int32_t i = table.StartPos.Par; i < Par; ++i)
    if (endsRow(Doc, i)) ++n;
  return n;
}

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

std::int32_t GetMergeOriginPar(const TDoc& Doc, std::int32_t Par) {
  if (!IsInMergedCell(Doc, Par)) return Par;
  std::int32_t left = 0, right = 0;
  if (!GetCellBounds(Doc, Par, left, right)) return Par;
  TFragment table;
  GetTableRange(Doc, Par, table);
  // The nearest cell above in the same column that no merge covers.
  const std::int32_t middle = left + (right - left) / 2;
  TCompoundFragment* above = GetColumnCells(Doc, table, middle, middle + 1, NoRowLimit, GetRowNumber(Doc, Par) - 1);
  const std::int32_t origin = IsFragmentEmpty(*above->GetItem(0)) ? Par : above->GetItem(above->GetCount() - 1)->StartPos.Par;
  ReleaseCompoundFragment(above);
  return origin;
}

bool GetCellBounds(const TDoc& Doc, std::int32_t Par, std::int32_t& Left, std::int32_t& Right) {
  const TTableRow* row = GetTableRow(Doc, Par);
  if (!row) return false;
  const std::int32_t cell = IsRowEndPar(Doc, Par) ? GetTableRowCellCount(*row) - 1 : GetCellNumber(Doc, Par);
  if (cell < 0 || cell >= GetTableRowCellCount(*row)) return false;
  Left = cell == 0 ? GetTableRowLeft(*row) : GetTableCellRight(*row, cell - 1);
  Right = GetTableCellRight(*row, cell);
  return true;
}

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
    if (!IsCellEndPar(Doc, par)) continue;
    const bool rowIn = (FirstRow == NoRowLimit || rowNumber >= FirstRow) && (LastRow == NoRowLimit || rowNumber <= LastRow);
    std::int32_t l = 0, r = 0;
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
