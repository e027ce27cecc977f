#pragma once
// The arithmetic of dragging tables and pictures with the mouse: how far a
// cell border may go, where the cells' edges end up when it is released
// (plain, with Shift the cells to its right follow, with Ctrl the cells on
// both sides share the change, or only the selected columns do), the height
// a dragged row border leaves, the limits of the table's size handle and a
// resized picture's scale. Everything in twips; no window and no document.
#include <cstdint>
#include <string>
#include <vector>

class TTableRow;

// The narrowest cell and the lowest row the drags leave (twips).
constexpr std::int32_t NarrowestCell = 180;
// Two edges this close count as one (twips).
constexpr std::int32_t EdgeTolerance = 3;
// A table row takes a further column from an edge marker only while no row has more cells.
constexpr std::int32_t MaxCellsBeforeAddingColumn = 62;
extern const char* const TooManyColumnsMessage;

// One row of the drag: its left edge, the right edge of each cell, and per
// cell whether it is vertically merged (first or continued) and whether its
// merge reaches rows that are not among the dragged ones.
struct TDragRow {
  std::int32_t Left = 0;
  std::vector<std::int32_t> Rights;
  std::vector<bool> Merged, MergeOutside;
  // The selected spans of the row (left and right boundary pairs), for a
  // Ctrl drag over a selection of cells.
  std::vector<std::pair<std::int32_t, std::int32_t>> Spans;
  bool operator==(const TDragRow&) const = default;
};

// The cells left and right of a border (-1 none): the cell whose right edge
// is the border, and the next one; the row's left edge has only a right cell.
void FindBorderCells(const TDragRow& Row, std::int32_t Border, std::int32_t& Left, std::int32_t& Right);

// How far a plain drag may move a border: the cells beside it keep 180
// twips. MinOpen / MaxOpen: no row has a cell on that side.
struct TBorderRange {
  std::int32_t Min = 0, Max = 0;  // deltas
  bool MinOpen = false, MaxOpen = false;
  std::int32_t Clamp(std::int32_t Delta) const;
};
TBorderRange PlainBorderRange(const std::vector<TDragRow>& Rows, std::int32_t Border);

// The variants of a released border drag.
constexpr std::int32_t bvPlain = 0, bvFollowing = 1, bvShared = 2, bvSelected = 3;
// Moves the border at Border by Delta in every row, by the variant the keys
// asked for (bvPlain, bvFollowing with Shift, bvShared with Ctrl; bvShared
// becomes bvSelected when the rows carry equal selected spans). A variant
// that would cut a merged cell apart falls back to bvPlain within Plain;
// the sharing variants keep every shrinking cell 180 twips wide. Returns the
// variant used.
std::int32_t ReleaseColumnBorder(std::vector<TDragRow>& Rows, std::int32_t Border, std::int32_t Delta,
                                 std::int32_t Variant, const TBorderRange& Plain);

// The height a row border dragged to NewHeight leaves (negative: exactly,
// positive: at least, 0 automatic), from the row's height; an automatic row
// becomes at least that high only when dragged down.
std::int32_t ReleasedRowHeight(std::int32_t Current, std::int32_t NewHeight, bool AllCellsMerged, bool Downward);

// How far up and left the size handle may go (pixels from the start point):
// the table keeps 180 twips per cell of its widest row and 180 twips of height.
struct TSizeLimits {
  std::int32_t XFrom = 0, YFrom = 0;
};
TSizeLimits TableSizeLimits(std::int32_t StartX, std::int32_t StartY, std::int32_t WidthTwips,
                            std::int32_t HeightTwips, std::int32_t MostCells, std::int32_t PixelsPerInchX,
                            std::int32_t PixelsPerInchY);

// A resized picture's scale in percent of its natural size, 5 to 1000.
std::int32_t PictureScale(std::int32_t FrameTwips, std::int32_t NaturalTwips);

// A row's laid-out height summed over its pieces (twips, one piece per page
// it lies on) and the number of pieces.
struct TLaidOutRow {
  TTableRow* Row = nullptr;
  std::int32_t Height = 0;
  std::int32_t Pieces = 0;
};
