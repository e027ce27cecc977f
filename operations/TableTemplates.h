#pragma once
// The table templates: the rows of the first table of the user's
// "Default Table.rtf", with the formats each cell starts with.
#include <memory>
#include <vector>

#include "document/model/Formats.h"
#include "document/model/TableRow.h"

struct TTemplateCellFormat {
  TParFormat ParFormat;    // of the cell's first paragraph
  TCharFormat CharFormat;  // in force at the cell's start
};

struct TTableTemplates {
  std::vector<std::unique_ptr<TTableRow>> Rows;
  // When asked for: CellFormats[row][cell] belongs to cell `cell` of Rows[row].
  std::vector<std::vector<TTemplateCellFormat>> CellFormats;
};

// Reads the templates from the open document of that name, else from the
// file; without the file, or when it cannot be read, there are no rows.
void LoadTableTemplates(TTableTemplates& Templates, bool WithCellFormats);
