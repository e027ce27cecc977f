#pragma once
// The box tree of a laid-out page. A page (TPage) is the root; below it lie
// the header and footer areas, one column set per section block, its columns,
// the story areas of a column (main text, footnotes, endnotes), and in those
// text boxes (which hold lines) and table boxes (which hold cell boxes, which
// hold text boxes again). Coordinates are twips relative to the parent's
// origin, except the pixel fields.
//
// Boxes of all five kinds come from per-kind pools and go back to them when a
// page is dropped; a page keeps snapshots of its tree (line counts, bottoms,
// content heights) that box formatting and pagination roll back to.
#include <cstdint>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Object.h"
#include "core/containers/SmallList.h"
#include "document/model/TextPos.h"

class TDoc;
class TColumnBox;
class TLine;
class TPage;
class TSection;
class TField;
class TTableRow;
class TCompoundFragment;

struct TBoxRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
};

// Role flags (TBox::Flags).
constexpr std::uint16_t bfColumnSet = 0x0001, bfColumn = 0x0002, bfStoryArea = 0x0004, bfText = 0x0008,
                        bfTable = 0x0010, bfCell = 0x0020, bfCellStarts = 0x0040, bfCellEnds = 0x0080,
                        bfFirstRowOnPage = 0x0100, bfRowEnd = 0x0200, bfMergeContent = 0x0400,
                        bfTableStarts = 0x0800, bfTableEnds = 0x1000;

// Pool kinds (TBox::Kind).
constexpr std::uint8_t bxPlain = 0, bxCell = 1, bxTable = 2, bxPage = 3, bxColumn = 4;

// Story kinds of boxes and lines; StoryNone for boxes that belong to no story.
constexpr std::uint8_t StoryNone = 255;
// A set of story numbers 0-7 (bit n = story n); 0 = no filter.
using TStorySet = std::uint8_t;
constexpr TStorySet StoriesBody = 0x07;  // main text, footnotes, endnotes

constexpr std::int32_t UnlimitedHeight = 2147483647;
constexpr std::int32_t FarDistance = 1073741823;

// The side of a table's square move handle, in pixels (the size handle's is
// half that plus 1): TableHandleSize96 at 96 pixels per inch, scaled to the
// screen and kept odd (the handle's middle line needs a middle row) once at
// start-up by RescaleTableHandleSize.
constexpr std::int32_t TableHandleSize96 = 15;
extern std::int32_t TableHandleSize;
void RescaleTableHandleSize();

class TBox : public TObject {
 public:
  TBox();
  ~TBox() override;
  TBox(const TBox&) = delete;
  TBox& operator=(const TBox&) = delete;

  std::uint8_t Kind = bxPlain;
  std::uint8_t StoryKind = StoryNone;
  std::uint16_t Flags = 0;
  std::int32_t MaxHeight = UnlimitedHeight;
  TBox* Parent = nullptr;
  TPage* Page = nullptr;  // the root page; nil for a page
  TSmallList Children;  // of TBox, owned
  TSmallList Lines;     // of TLine (owned by their paragraphs)
  TBoxRect Bounds;
  TBoxRect PixelBounds;
  TBoxRect Margins;  // inner margins: Left, Top, Right, Bottom
  // Allocation stamp: boxes made after a page snapshot have a larger one
  // (see TPage::TakeSnapshot).
  std::uint32_t Stamp = 0;
  std::int32_t ContentHeight = 0;  // last: the kinds' own fields follow in its padding

  // The document of the box's page (of the page itself for a page); nil
  // for a box that belongs to no page.
  TDoc* Doc() const;
  std::int32_t Width() const { return Bounds.Width(); }
  std::int32_t Height() const { return Bounds.Height(); }
  std::int32_t InnerHeight() const { return Bounds.Height() - Margins.Top - Margins.Bottom; }
  std::int32_t InnerWidth() const { return Bounds.Width() - Margins.Left - Margins.Right; }
  // The inner margins in screen pixels at the document's present scale.
  TBoxRect PixelMargins() const;
  std::int32_t ChildCount() const { return Children.Count; }
  TBox* Child(std::int32_t I) const { return Children.Get<TBox>(I); }
  TBox* LastChild() const { return Children.Count ? Children.Get<TBox>(Children.Count - 1) : nullptr; }
  // Appends Child (or puts it before child I) among the children.
  void AddChild(TBox* Child);
  void InsertChild(std::int32_t I, TBox* Child);
  // The index of Child among the children; -1 when it is not one.
  std::int32_t IndexOfChild(const TBox* Child) const;
  // Takes child I out of the children (the box stays as it is).
  void DeleteChildAt(std::int32_t I) { Children.DeleteAt(I); }
  std::int32_t LineCount() const { return Lines.Count; }
  TLine* Line(std::int32_t I) const { return Lines.Get<TLine>(I); }
  bool IsPlainCell() const { return (Flags & (bfCell | bfRowEnd | bfMergeContent)) == bfCell; }
  // The box as a column set or column (bxColumn); nil for other kinds.
  TColumnBox* AsColumn();
  const TColumnBox* AsColumn() const;
  // Appends a line placed in this text box (links it).
  void AddLine(TLine* Line);

  // Back to the pool: lines unlinked, children released.
  void Release();
  void ReleaseChildren();
  // Releases Child and removes it from the children.
  void RemoveChild(TBox* Child);

  TBox* FindColumnBox();
  TBox* FindTextFrame();
  TBox* FindCellBox();
  TBox* FindTableBox();
  bool IsDescendantOf(const TBox* Ancestor) const;
  // The column's last area of a story kind, appended when missing.
  TBox* GetStoryArea(std::uint8_t Story);

  // The lines of the box and of its children give up their character
  // positions (TLine::DropPositions); lines of paragraph Keep keep theirs.
  void DropLinePositions(std::int32_t Keep = -1);
  // The lines of the box and of its children that still hold their
  // positions as built hold them in their smallest form (TLinePositions::Fit).
  void FitLinePositions();
  // The line and child lists of the box and of its children, and the line
  // lists of the paragraphs their lines come from, give back their spare
  // room (for a page that is composed).
  void FitLists();

  TLine* FindFirstLine(TStorySet Stories);
  TLine* FindLastLine(TStorySet Stories);
  // A new list (the caller's) of the lines of the subtree, in order.
  TList* CollectLines(TStorySet Stories);
  std::int32_t CountLines(TStorySet Stories);
  bool IsEmpty();
  bool LinesWithinRange(TStorySet Stories, const TFragment& Range);

  void GetOffsetTo(std::int32_t OriginX, std::int32_t OriginY, const TBox* Stop, std::int32_t& X,
                   std::int32_t& Y) const;
  void GetAbsolutePos(std::int32_t OriginX, std::int32_t OriginY, std::int32_t& X, std::int32_t& Y) const;
  void GetPagePos(std::int32_t OriginX, std::int32_t OriginY, std::int32_t& X, std::int32_t& Y) const;
  // The box of this subtree at (X, Y), relative to this box's top-left, as
  // TPage::FindBoxAt searches a page.
  TBox* FindBoxWithin(std::int32_t X, std::int32_t Y, bool AnyBox, TStorySet Stories);
  void UpdatePixelCoords();

  // Vertical stacking of the children.
  void AlignTop();
  void AlignBottom();
  void AlignMiddle();
  void AlignContent();
  // Moves the box by DY (twips), keeping its height.
  void MoveTo(std::int32_t Top);

  bool IsInSelectedCell();
};

// Column sets and columns (bxColumn): what only they hold (a page has a
// few of them among many other boxes).
class TColumnBox : public TBox {
 public:
  // Column sets: how far the rules between the columns reach down (twips).
  std::int32_t RuleHeight = 0;
  // Columns: the place in a set of newspaper columns; -1 for the one column
  // of a page that is not laid out for print.
  std::int32_t ColumnIndex = -1;
  // Columns: what the end of the text was allowed to grow below its last line.
  std::int32_t EndAllowance = 0;
};

inline TColumnBox* TBox::AsColumn() { return Kind == bxColumn ? static_cast<TColumnBox*>(this) : nullptr; }
inline const TColumnBox* TBox::AsColumn() const {
  return Kind == bxColumn ? static_cast<const TColumnBox*>(this) : nullptr;
}

// Cell boxes, row-end and merge-content boxes (bxCell) and table boxes
// (bxTable) share one layout; which fields count depends on the flags.
class TCellBox : public TBox {
 public:
  // Cells: index in the row (-1 for the row-end box); tables: the table's first paragraph.
  std::int32_t CellIndex = 0;
  std::int32_t TableFirstPar = 0;
  TFragment CellRange{};  // cells: the cell's paragraphs (row-end box: its mark)
  TTableRow* Row = nullptr;
  std::int32_t CellDef = -1;  // cells: the cell's record in Row
  std::int32_t MergeEndRow = 0;
  TFragment RowRange{};

  // Left and right boundary of the cell (twips, from the row definition).
  void GetCellExtent(std::int32_t& Left, std::int32_t& Right) const;
};

// A table's piece on a page: what only table boxes hold (cells far
// outnumber them).
class TTableBox : public TCellBox {
 public:
  TBoxRect CellsRect, PixelCellsRect;
  TBoxRect MoveHandleRect, SizeHandleRect;
  std::int32_t HeaderRowCount = 0;
  std::int32_t HeaderHeight = 0;
  std::int32_t HeaderEndPar = 0;
};

// One layout snapshot of a page (see TPage::TakeSnapshot).
struct TPageSnapshot {
  struct TRecord {
    TBox* Box;
    std::int32_t LineCount;
    std::int32_t Bottom;
    std::int32_t ContentHeight;
  };
  std::vector<TRecord> Boxes;
  std::uint32_t StampLimit = 0;
  std::int32_t NextFootnoteNumber = 0;
  std::int32_t NextEndnoteNumber = 0;
  // Copies of the page's pending notes; nil where the page had none.
  TCompoundFragment* Footnotes = nullptr;
  TCompoundFragment* Endnotes = nullptr;
  TPageSnapshot* Older = nullptr;  // the page's snapshot taken before this one
};

class TPage : public TBox {
 public:
  TPage();
  ~TPage() override;

  std::int32_t PageIndex = 0;
  std::int32_t NextFootnoteNumber = 0;
  std::int32_t NextEndnoteNumber = 0;
  TSection* Section = nullptr;
  TField* HeaderField = nullptr;
  TField* FooterField = nullptr;
  TBox* HeaderBox = nullptr;
  TBox* FooterBox = nullptr;
  std::uint64_t ArrangedSerial = 0;  // the arrangement that last placed the page (0: none)

  // The note ranges (StoryFootnotes or StoryEndnotes) collected on this page
  // and not placed yet. Most pages have none and hold no list for them: they
  // read as one empty fragment, and EditPendingNotes makes the list.
  const TCompoundFragment& PendingNotes(std::uint8_t Story) const;
  TCompoundFragment& EditPendingNotes(std::uint8_t Story);
  bool NotesPending() const;
  // Takes on a copy of From's pending notes (none when From has none).
  void CopyPendingNotes(const TPage& From);
  void DropPendingNotes();

  TSection* GetSection();
  std::int32_t GetLineNumber(const TLine* Line);
  TBox* FindBoxAt(std::int32_t X, std::int32_t Y, bool AnyBox, TStorySet Stories);

  TPageSnapshot* TakeSnapshot();
  void RestoreSnapshot();
  void DropSnapshot(TPageSnapshot* Snapshot);
  void DropLastSnapshot();
  bool HasSnapshots() const { return Newest != nullptr; }
  std::int32_t SnapshotCount() const;

 private:
  friend class TBox;
  friend TPage* AllocPage(TDoc* Doc);
  TDoc* OwnerDoc = nullptr;
  TPageSnapshot* Newest = nullptr;         // the snapshots taken and not dropped, newest first
  TCompoundFragment* Footnotes = nullptr;  // owned, from the pool; nil while none are pending
  TCompoundFragment* Endnotes = nullptr;   // likewise
};

inline TDoc* TBox::Doc() const {
  const TPage* page = Kind == bxPage ? static_cast<const TPage*>(this) : Page;
  return page ? page->OwnerDoc : nullptr;
}

// A box of Kind (bxPlain, bxColumn, bxCell, bxTable) below Parent, from the pool when
// one is free. It is not yet among Parent's children.
TBox* AllocBox(TBox* Parent, std::uint8_t Kind);
TPage* AllocPage(TDoc* Doc);
// Boxes taken from the pools and boxes made new, since the start (for tests and benchmarks).
std::int64_t BoxesAllocated();
std::int64_t BoxesCreated();
// Sets the stamp the next box takes (for tests of the stamps' restart).
void SetNextBoxStamp(std::uint32_t Stamp);

// Height negotiation: asks Parent to let Box grow by Delta twips; see Box.cpp.
bool GrowBox(TBox* Parent, TBox* Box, std::int32_t Delta, bool AllowPartial, std::int32_t& Granted);
inline bool GrowBox(TBox* Parent, TBox* Box, std::int32_t Delta, bool AllowPartial) {
  std::int32_t g = 0;
  return GrowBox(Parent, Box, Delta, AllowPartial, g);
}
