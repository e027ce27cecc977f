#pragma once
// TDocMap: the Control Board's "Headings" page, the document map. It draws
// the active document's heading list (TDoc::DocMapItems) as an indented tree:
// one row per heading, a box before a heading with shown sub-headings to
// expand or collapse its branch, the current heading and a multiple
// selection. A click moves the caret to a heading; resting the mouse on one
// previews its place; a heading cut off by the page's width shows whole in a
// hint. Dragging rows up or down moves the selected headings with their body
// text; dragging sideways changes their levels (DocMapHeadings.cpp, with the
// page's other heading commands).
//
// The list belongs to the document and keeps the map's view state
// (collapsed branches, selection, current item, scroll position), so every
// document comes back as it was left. BuildDocMapItems brings the list up to
// date while the document reports changed headings; RefreshDocMapPage hands
// it to the map on every interface update.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/model/DocMapItems.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/HintWindow.h"

class TCompoundFragment;
class TDoc;
class TPar;
class TScrollBarEx;
struct THintInfo;

// The text an item shows for a heading's text: "_textless heading_" for an
// empty one; a text of 128 units or more is cut to 128 (127 when the 128th
// is the first half of a surrogate pair, so that no character is split) and
// trimmed of blanks.
std::u16string DocMapItemText(const std::u16string& Text);
// Brings Doc's heading list up to date while mfOutlineChanged is set: a new
// list equal to the old (same paragraphs, levels and texts) is dropped;
// otherwise items whose paragraph content is unchanged keep their collapsed
// and selected state and the list keeps its view fields. True when the list
// changed.
bool BuildDocMapItems(TDoc& Doc);
// The paragraph the map's current item follows: the caret's; the first body
// paragraph of the caret's page while headers or footers are edited; for a
// note, the paragraph of its reference.
std::int32_t DocMapReferencePar(TDoc& Doc);

// The heading levels the map shows ("DocMap_Lvls", kept to 0-8).
std::int32_t DocMapShownLevels();
// A paragraph's outline level 0-8, or 9 for body text.
std::int32_t DocMapOutlineLevel(const TPar& P);

// The items a map shows as rows: those of the levels shown (Levels 0-8),
// without the descendants of collapsed items.
std::vector<std::int32_t> DocMapRows(const TDocMapItems& Items, std::int32_t Levels);
// The rows as an outline: one line each, a tab a level; the placeholder
// without rows.
std::u16string DocMapOutlineText(const TDocMapItems* Items, const std::vector<std::int32_t>& Rows);
// Puts an outline on the clipboard as Unicode and 8-bit text, with the copy sound.
void CopyDocMapOutline(const std::u16string& Text);
// The text size steps (points) of "DocMap_FntSize" 0-4.
std::int32_t DocMapFontSize(std::int32_t Step);
constexpr std::int32_t DocMapNone = static_cast<std::int32_t>(0x80000000u);
// The placeholder of an empty map.
extern const char16_t* const NoHeadingText;

// The hint that shows a cut-off heading whole, in the map's font.
class TDocMapHintWindow : public THintWindow {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDocMapHintWindow(TComponent* AOwner);
  void Paint() override;
};

class TDocMap : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDocMap(TComponent* AOwner);

  bool HBarShown = false, VBarShown = false;
  bool UpdatingBars = false;
  bool NoPaint = false;
  std::int32_t ContentWidth = 0;
  std::int32_t RowsHeight = 0;
  THintWindow* LevelHintWindow = nullptr;
  bool Refreshed = false;
  std::vector<std::int32_t> Rows;
  std::int32_t RowHeight = 16;
  TScrollBarEx* HScrollBar = nullptr;
  TScrollBarEx* VScrollBar = nullptr;
  // The list shown: the active document's (not owned), the placeholder
  // before the first refresh, nil after a change of the levels shown.
  TDocMapItems* Items = nullptr;
  std::int32_t PressX = 0, PressY = 0;
  bool Dragging = false;
  std::uint8_t DragKind = 0;  // 0 move, 1 level
  std::int32_t DropRow = DocMapNone;
  std::int32_t LevelOffset = DocMapNone;
  bool SingleLevelDrag = false;
  bool AutoScrolling = false;
  // The pointer's client y at the last move of a drag (auto-scroll's direction).
  std::int32_t LastDragY = 0;
  bool PressCancelled = true;
  bool Refreshing = false;
  bool LayoutDeferred = false;
  // How many times the map was laid out (a refresh with nothing changed does not).
  std::int32_t Layouts = 0;

  // ---- view (DocMapUnit.cpp)
  void UpdateLayout(std::int32_t CurrentIndex);
  void LayoutScrollBars(std::int32_t W, std::int32_t H);
  void SetTopRow(std::int32_t Row);
  void ScrollBarChanged(TScrollBarEx* Bar);
  bool InScrollBars(POINT P);
  void Paint() override;
  // A click at a client point; Keys holds MK_CONTROL and MK_SHIFT.
  void Click(std::int32_t X, std::int32_t Y, bool Double, std::uint32_t Keys);
  void CopyOutline();
  // The outline text CopyOutline puts on the clipboard.
  std::u16string OutlineText();
  // The row's item's x in content coordinates for a level.
  std::int32_t ItemX(std::int32_t Level) const;
  // The row at a client y (may be out of range).
  std::int32_t RowAt(std::int32_t Y) const;
  std::int32_t PageRows() const;
  std::int32_t TextWidth(const std::u16string& Text);
  // The empty map's text wrapped at word ends to the room a map W wide has
  // for it, at the origin: a narrow board shows it whole (a word wider than
  // the room stays whole, and the horizontal bar reaches it).
  RECT NoHeadingRect(std::int32_t W);
  // Whether an item draws an expand box (a deeper shown item follows
  // before the next item of its level or above).
  bool HasExpandBox(std::int32_t Item) const;
  std::int32_t ShownLevel(std::int32_t Item) const;
  // The hint of a cut-off row at a client point: false when none.
  bool CutOffHint(POINT P, std::u16string& Text, RECT& ScreenRect);

  // ---- heading operations and drags (DocMapHeadings.cpp)
  std::vector<std::int32_t> GetSelectedItems();
  TCompoundFragment* HeadingFragments(bool WithBody);
  void DeleteHeadings(bool WithBody);
  void ConvertToBodyText();
  void SelectHeadings(bool WithBody);
  bool CanShiftLevels(std::int32_t Delta);
  void ApplyLevels();
  void ShowLevelHint(std::int32_t X, std::int32_t Y, const std::u16string& Text);
  // The drag start of a mouse move with the button down; the cursor to use.
  void DragStart(std::int32_t X, std::int32_t Y, std::int32_t& Cursor);
  void DragMove(std::int32_t X, std::int32_t Y);
  void AutoScroll();
  // The drop of a drag with a target; true when an operation was committed.
  bool Drop();
  void CancelDrag();
  // The paragraph blocks a move-drop carries (BlockStart, BlockCount).
  void ComputeBlocks(const std::vector<std::int32_t>& Selected);

 protected:
  ~TDocMap() override;
  void Dispatch(TMessage& Message) override;

 private:
  void levelDragStart(std::int32_t X, std::int32_t Y);
  bool levelDrop(TDoc& Doc);
  bool moveDrop(TDoc& Doc);
  void mouseMove(std::int32_t X, std::int32_t Y, std::uint32_t Keys);
  void hintShow(THintInfo& Info);
  std::unique_ptr<TDocMapItems> placeholder;
};

constexpr std::uint32_t DocMapAutoScrollTimer = 7;
constexpr std::uint32_t DocMapAutoScrollMs = 200;

// Brings the map up to date with the active document.
void RefreshDocMapPage(TDocMap& Map);
// The map once made (nil before).
TDocMap* DocMapPage();
// Fills the page's entry of the board's page table and the runners of the
// view and heading commands.
void RegisterDocMapPage();
