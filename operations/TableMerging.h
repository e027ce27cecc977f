#pragma once
// Merging the selected cells of a table into one (operation kind 65) and
// splitting each selected cell into a grid of columns and rows (kind 66).
// The merge check also tells the command system why a selection cannot be
// merged.
#include <cstdint>

class TDoc;

// Why a selection cannot be merged (the numbers of the reason texts).
constexpr std::int32_t MergeReasonNotSeveralCells = 49;
constexpr std::int32_t MergeReasonNotMergeable = 50;
constexpr std::int32_t MergeReasonRowEndsOnly = 8;

struct TMergeCheck {
  bool Ok = false;
  std::int32_t Left = 0, Right = 0;         // the merged block's edges, twips
  std::int32_t FirstRow = 0, LastRow = 0;   // the block's rows, by number in the table
  std::int32_t Reason = MergeReasonNotSeveralCells;  // when not Ok
};

// Whether the selection forms one rectangular block of several cells.
void CheckMergeCells(const TDoc& Doc, TMergeCheck& Check);
// CheckMergeCells for the command system: true when Ok, else Reason set.
bool CanMergeCells(const TDoc& Doc, std::int32_t& Reason);
// Kind 65. Does nothing when the check fails.
void MergeCells(TDoc& Doc);
// Kind 66: each selected cell into Columns x Rows cells. A split that would
// give a row more than 63 cells shows the column-limit message and changes
// nothing.
void SplitCells(TDoc& Doc, std::int32_t Columns, std::int32_t Rows);
// Splitting each selected cell into Columns columns would give a row more
// than 63 cells.
bool SplitExceedsRowCells(const TDoc& Doc, std::int32_t Columns);
// How many of Total paragraphs part number Part (from 0) of Parts receives.
std::int32_t SplitShare(std::int32_t Part, std::int32_t Total, std::int32_t Parts);

void RegisterTableMergingWorkers();
