#pragma once
// The table commands of the object range (15900-16190): inserting tables and
// turning text into tables, inserting and deleting rows, columns and cells,
// selecting cells, columns, rows and tables, merging and splitting,
// distributing, cell alignment, header rows, gridlines, table properties,
// turning a table into text, and editing the default table document. They
// share the frame of the object commands (ObjectCommands.h).
#include <cstdint>
#include <vector>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;
class TTableRow;

// What the Insert Table dialog shows and answers.
struct TInsertTableChoice {
  bool Converting = false;            // "Convert Text to Table": rows disabled
  std::int32_t Columns = 5;           // 1-63
  std::int32_t Rows = 5;              // 1-16384
  // The separator of converted text: 2 paragraph ends, 9 tabs, 44 commas,
  // else that character (a control character or 0, an empty "Other" field,
  // counts as paragraph ends).
  std::int32_t Separator = 2;
  bool DefaultPropertiesEnabled = true;  // off while the default table document is the target
  bool RestoreEnabled = false;           // the default table document exists
  bool EditDefault = false;              // out: left through "Default Properties" | "Edit"
};

// Table command ids named elsewhere.
constexpr TCommandId cmInsertTable = 15900;
constexpr TCommandId cmGridlines = 16100;
constexpr TCommandId cmRepeatHeaderRow = 16190;

// Plugs 15900-16190 (called by PlugObjectCommands).
void PlugTableCommands(TCommandManager& Manager);

// The rows the selection touches (the caret's row without one), each once,
// top to bottom, with the table paragraph they were found from.
struct TTouchedRows {
  std::vector<TTableRow*> Rows;
  std::vector<std::int32_t> RowPars;  // each row's first paragraph
  std::int32_t FirstPar = -1;         // the first touched row's first paragraph
};
TTouchedRows GetTouchedRows(const TDoc& Doc);
// Every row of the tables the selection touches (the caret's table without
// one), each table top to bottom; FirstPar is the first table's first
// paragraph. What Table Properties edits: its table page and "whole table"
// act on all of them, its row and cell pages on those under the selection.
TTouchedRows GetTableRowsOfSelection(const TDoc& Doc);

// Edits the default table document: opens or makes it, gives it a 10 x 10
// table when it has none, selects its first table and tells the user how
// to go on.
void EditDefaultTableDocument();
