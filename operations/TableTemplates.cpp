/*
 * Collects the rows of a document's first table as templates, with the formats at the start of
 * each cell when the caller asks for them. LoadTableTemplates picks the document, an open one
 * before the file on disk, and copyFirstTable walks its paragraphs and fills both vectors in step,
 * so an index into Rows also fits CellFormats.
 */
#include "operations/TableTemplates.h"

#include <exception>
#include <filesystem>
#include <string>

#include "core/settings/OptionsHolder.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/LoadDriver.h"

namespace {

void copyFirstTable(const TDoc& Doc, TTableTemplates& Templates, bool WithCellFormats) {
  const std::int32_t count = Doc.GetParCount();
  std::int32_t first = 0;
  while (first < count && !IsParInTable(Doc, first)) ++first;
  if (first == count) return;
  TFragment table;
  GetTableRange(Doc, first, table);
  std::vector<TTemplateCellFormat> cells;
  bool cellStarts = true;
  for (std::int32_t par = table.StartPos.Par; par <= table.EndPos.Par && par < count; ++par) {
    if (IsRowEndPar(Doc, par)) {
      if (const TTableRow* row = GetTableRow(Doc, par)) {
        auto copy = std::make_unique<TTableRow>();
        copy->Values = row->Values;
        Templates.Rows.push_back(std::move(copy));
        // Pushed along with its row, so a row end without a row object adds to neither vector.
        if (WithCellFormats) Templates.CellFormats.push_back(std::move(cells));
      }
      cells.clear();
      cellStarts = true;
      continue;
    }
    if (WithCellFormats && cellStarts) {
      TTemplateCellFormat& cell = cells.emplace_back();
      cell.ParFormat = Doc.GetPar(par)->ParFormat();
      GetCharFormatAt(Doc, TTextPos{par, 0, 0, 0}, cell.CharFormat);
    }
    // The next paragraph opens a cell only if this one ends one: in a cell of three paragraphs
    // just the first gives formats.
    cellStarts = IsCellEndPar(Doc, par);
  }
}

}  // namespace

void LoadTableTemplates(TTableTemplates& Templates, bool WithCellFormats) {
  Templates.Rows.clear();
  Templates.CellFormats.clear();
  const std::string file = GetDefaultTableFileName();
  if (TDoc* open = DocServices().FindOpenDocument ? DocServices().FindOpenDocument(file) : nullptr) {
    copyFirstTable(*open, Templates, WithCellFormats);
    return;
  }
  std::error_code error;
  // The error_code overload makes a failed lookup return false instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) return;
  TDoc doc(true);
  doc.SetFlag(mfTableTemplates, true);
  TDocOpeningOptions options;
  options.FileName = file;
  bool loaded = false;
  try {
    loaded = LoadDocument(doc, options);
  } catch (const std::exception&) {
    // A file that cannot be read gives no templates.
  }
  CloseDocumentFile(doc);
  if (loaded) copyFirstTable(doc, Templates, WithCellFormats);
}
