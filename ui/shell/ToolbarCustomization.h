#pragma once
// Editing a toolbar by dragging while the customize dialog is open: where a
// dragged command would go, whether the drop is taken, what the toolbar's
// command list becomes, when a command dragged away is removed, and how many
// rows a toolbar's bottom strip gives. The dialog itself fills
// `ToolbarCustomizeSession()` with the toolbar it customizes, its palette
// of available commands and what to do after a change.
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/window/WinGeometry.h"
#include "ui/commands/CommandIds.h"

class TCommandBar;
class TControl;

// What the customize dialog tells the toolbars while it is open.
struct TToolbarCustomizeSession {
  // The toolbar being customized (index 0-29; -1 none).
  std::int32_t ToolbarIndex = -1;
  // The dialog's bar of available commands.
  TCommandBar* Palette = nullptr;
  // The layout was changed by a drop, a removal or the row strip: the
  // dialog marks itself changed and applies the layout again once the drag
  // has ended (it is called from inside the drag, whose controls a rebuild
  // would free).
  std::function<void()> LayoutChanged;
  // Another toolbar became the one being customized (a click on it, or the
  // focus entering one of its boxes).
  std::function<void(std::int32_t Index)> ToolbarChosen;
  // Makes a combo box of the toolbar being customized resizable by its
  // edge; the toolbar calls it for every box it makes (it remakes its boxes
  // whenever it lays itself out again).
  std::function<void(TControl& Box)> SetUpComboBox;
};
TToolbarCustomizeSession& ToolbarCustomizeSession();

constexpr std::int32_t InsertOutside = -1, InsertAtEnd = INT_MAX;

// A button or combo box of a toolbar, in the order the toolbar made them.
struct TInsertCandidate {
  RECT Bounds{};
  std::int32_t ListIndex = 0;
  bool Split = false;   // widened by the narrow width to cover its arrow
  bool Arrow = false;   // an arrow part: never a candidate itself
};
struct TInsertPosition {
  std::int32_t Index = InsertOutside;
  POINT Mark{};
};
struct TInsertRequest {
  std::vector<TInsertCandidate> Controls;
  RECT Client{};
  std::int32_t Button = 30, Spacing = 2, Narrow = 11;
  std::int32_t RowCount = 1;
  // The list index of the first control of the toolbar's overflow pop-up
  // (-1 when it has none).
  std::int32_t OverflowFirst = -1;
};
TInsertPosition FindInsertPosition(const TInsertRequest& Request, std::int32_t X, std::int32_t Y);

// The inverted bar that marks where a drop would go: two pixels wide,
// centred on the mark's x, one button high from its y.
RECT DropMarkRect(POINT Mark, std::int32_t Button);

// The outline of the toolbar being customized: two-pixel strips, blue, and
// red on the edges that are dragged (the bottom one sets the rows of a
// side-band toolbar).
struct TOutlineStrip {
  RECT Rect{};
  std::uint32_t Color = 0;  // 0x00BBGGRR
};
struct TOutlineRequest {
  std::int32_t Width = 0, Height = 0;
  bool SideBand = false;     // the band is docked at the left or right
  bool OverflowBar = false;  // the toolbar is a pop-up's bar
  bool OpensLeft = false;
  std::int32_t Index = 0;
  std::uint8_t EdgeLines = 0;  // bit 0 left, 1 right, 2 top
  bool PopupShowing = false;   // its pop-up is open and holds controls
};
constexpr std::uint32_t OutlineBlue = 0xFF0000, OutlineRed = 0x0000FF;
std::vector<TOutlineStrip> CustomizationOutline(const TOutlineRequest& R);

// A drop at Index is taken from the palette always, and from the toolbar
// itself unless it is the command's own place or the one right after it.
bool AcceptsToolbarDrop(bool FromPalette, std::int32_t SourceIndex, std::int32_t Index, std::int32_t ListLength);
// The toolbar's list after a drop of Id at Index.
std::vector<TCommandId> DropIntoToolbar(std::vector<TCommandId> Ids, TCommandId Id, bool FromPalette,
                                        std::int32_t SourceIndex, std::int32_t Index);
// A drag that ended on no target removes its command, unless it came from
// the palette, was cancelled, or ended over its own toolbar or pop-up.
bool RemovesOnEndDrag(bool OnTarget, bool FromPalette, bool Cancelled, bool OverOwnBars);
// The cursor: 8 accepted, 7 no drop, 40 the command will be removed.
std::int32_t ToolbarDragCursor(bool Accepted, bool FromPalette, bool OverOwnBars);
// Rows of a toolbar whose bottom strip is dragged to Y (toolbar
// coordinates) with the grab offset, at least one.
std::int32_t ToolbarRowsAt(std::int32_t Y, std::int32_t GrabOffset, std::int32_t Button, std::int32_t Spacing);

class TToolbarSettings;
// Applies a drop onto toolbar Index of a layout (its own list made from the
// defaults first); a command from the palette widens a stored width (or the
// default width) below the toolbar's least width. Marks the layout customized.
void ApplyToolbarDrop(TToolbarSettings& Layout, std::int32_t Index, TCommandId Id, bool FromPalette,
                      std::int32_t SourceIndex, std::int32_t At);
// Rows of toolbar Index dragged by its bottom strip (0: back to the
// default). In a side band each toolbar has rows of its own; at the top the
// toolbars share the band's command rows, 1 to MaxCommandRows. Marks the
// layout customized and answers true when the rows changed.
bool SetDraggedToolbarRows(TToolbarSettings& Layout, std::int32_t Index, std::int32_t Rows, bool Side);
// Removes the command at ListIndex from toolbar Index.
void RemoveToolbarCommand(TToolbarSettings& Layout, std::int32_t Index, std::int32_t ListIndex);
