#pragma once
// Box formatting: a range of paragraphs laid into one box of a page tree.
// Running text goes into text boxes line by line (spacing, page break before,
// keep rules, widow and orphan control, footnotes kept with their line), tables
// into table boxes row by row (TableFormat.cpp). Every decision that may have
// to be taken back is protected by a savepoint over a page snapshot.
#include <cstdint>
#include <vector>

#include "document/model/TextPos.h"

class TBox;
class TDoc;
class TPar;
class TPage;
class TLine;
class TTableBox;
class TCellBox;
struct TPageSnapshot;
class TCompoundFragment;

// Result flags of FormatBox and PlaceLines.
constexpr std::uint8_t frNothingPlaced = 0x01, frFinished = 0x02, frMore = 0x04, frPageBreak = 0x08,
                       frColumnBreak = 0x10, frSectionBreak = 0x20;
constexpr std::uint8_t frBreaks = frPageBreak | frColumnBreak | frSectionBreak;

// Automatic paragraph spacing, twips.
constexpr std::int32_t AutoSpacing = 280, AutoSpacingValue = -20;

// Lays Range into Box; on return Range starts where the next box continues.
std::uint8_t FormatBox(TBox* Box, TFragment& Range);
// Places the lines of a range within one paragraph into a text box.
std::uint8_t PlaceLines(TBox* TextBox, TFragment& Range);
// The width (twips) available for a paragraph's lines in a box.
std::int32_t GetTextWidth(TBox* Box, const TPar& Par);
bool IsAtTopOfColumn(TBox* Box);
// Keep with next of a paragraph; inside a table that of its row. Table is the
// table box being formatted (nil outside the table step).
bool KeepsWithNext(TDoc& Doc, std::int32_t Par, const TTableBox* Table);

// A range is empty when its start is not before its end.
inline bool RangeIsEmpty(const TFragment& R) { return CompareTextPos(R.StartPos, R.EndPos) >= 0; }

// The running state of one FormatBox call (shared with the table step).
class TBoxFormatter {
 public:
  TBoxFormatter(TBox* Box, TFragment& Range);
  std::uint8_t Run();

  struct TSavepoint {
    TPageSnapshot* Snapshot;
    std::uint8_t Code;
    std::uint8_t Flags;
  };
  // Savepoint codes.
  static constexpr std::uint8_t spTextBox = 0, spTableBox = 1, spRow = 2, spKeepChain = 3;

  TDoc& Doc;
  TPage* Page;
  TBox* Box;
  TFragment& Range;
  std::uint8_t Flags = 0;
  std::vector<TSavepoint> Stack;
  std::int32_t ChainEnd = -1;
  bool ChainAtTop = false;

  void TakeSavepoint(std::uint8_t Code);
  void RollBack(std::uint8_t Code);
  void Commit(std::uint8_t Code);
  bool HasSavepoint(std::uint8_t Code) const;
  void StartKeepChain(const TFragment& At, TBox* In, const TTableBox* Table);
  // Each step returns false when formatting stops.
  bool TextStep();
  bool TableStep();  // TableFormat.cpp
};

// Table formatting helpers (TableFormat.cpp).
class TTableRow;
class TList;
void PrepareRows(TDoc& Doc, TList& Rows, std::int32_t Width);
// The table around Par: its range and its rows, top row first (the document's table cache).
TList* GetTableRows(TDoc& Doc, std::int32_t Par, TFragment& Range);
// A table whose content has no row end (a damaged file) is laid out as text.
bool TableHasRows(TDoc& Doc, std::int32_t Par);
// A row end with no cell before it in its table (its cells lost their table
// flag): a damaged row, placed as an ordinary paragraph.
bool IsLoneRowEnd(const TDoc& Doc, std::int32_t Par);
