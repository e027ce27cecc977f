#include "operations/TablePaste.h"

#include <vector>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "core/containers/Memory.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Deletion.h"
#include "operations/Insertion.h"
#include "operations/Paste.h"
#include "operations/TableRows.h"

namespace {

bool inTable(const TDoc& doc, std::int32_t par) { return IsParInTable(doc, par); }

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
  const std::string_view tailText = tail->CharText.View();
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
    if (source.GetPar(p)->CharText.View().find('\t') == std::string_view::npos) allTabs = false;
  for (const std::int32_t p : pars) {
    const std::string_view text = source.GetPar(p)->CharText.View();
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
    TMemory content;
    CopyRangeContent(source, range, content);
    InsertContentAt(doc, content, start, 0, doc.GetStoryOfPar(start.Par), 0);
  }
  doc.PopFlags(2);
  if (!starts.empty()) {
    TPostActions& pa = doc.GetPostActions();
    pa.CaretPos = TTextPos{starts.front(), 0, 0, 0};
    doc.Caret = pa.CaretPos;
  }
}

}  // namespace

bool IsTablePasteMode(std::int32_t Mode) { return Mode == pmPasteNewRows || Mode == pmPasteIntoSelectedCells; }

void PasteIntoTable(TDoc& Doc, TDoc& Source, std::int32_t Mode, const TCompoundFragment& Selection) {
  switch (Mode) {
    case pmPasteNewRows: pasteNewRows(Doc, Source); break;
    case pmPasteIntoSelectedCells: pasteIntoSelectedCells(Doc, Source, Selection); break;
    default: throw EOperationUnavailable("This paste mode is not available.");
  }
}
