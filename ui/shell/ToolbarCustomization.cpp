// Toolbar customization by dragging: positions, drops and removals.
#include "ui/shell/ToolbarCustomization.h"

#include "ui/shell/Toolbars.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Works out what dragging a command on or off a toolbar does, on plain rectangles and id lists
// apart from any window. FindInsertPosition turns a pointer position into a list index and a mark,
// AcceptsToolbarDrop judges that index, and ApplyToolbarDrop or RemoveToolbarCommand writes the
// outcome into the layout through ownList. Indices refer to the list as it stood before the drag,
// so DropIntoToolbar corrects for the source it takes out. The session is one function-local
// static, made on first use and shared by every caller.
TToolbarCustomizeSession& ToolbarCustomizeSession() {
  static TToolbarCustomizeSession session;
  return session;
}

TInsertPosition FindInsertPosition(const TInsertRequest& R, std::int32_t X, std::int32_t Y) {
  TInsertPosition p;
  if (X < R.Client.left || X >= R.Client.right || Y < R.Client.top || Y >= R.Client.bottom) return p;
  const std::int32_t b = R.Button, s = R.Spacing;
  // A row owns the gap below it: with Button 30 and Spacing 2, Y 33 gives 31 / 32 = 0 and Y 40
  // gives 38 / 32 = 1. The clamp keeps the top margin in row 0 and anything below the last row in
  // that row.
  const std::int32_t row = std::max(0, std::min((Y - s) / (b + s), R.RowCount - 1));
  const std::int32_t bandTop = s + row * (b + s), bandBottom = bandTop + b;
  p.Index = InsertAtEnd;
  p.Mark = POINT{s, bandTop};
  std::int32_t best = INT_MAX;
  const auto n = static_cast<std::int32_t>(R.Controls.size());
  // The walk runs backwards and only a strictly smaller distance replaces the best, so when two
  // controls are equally near, the later one wins.
  for (std::int32_t i = n - 1; i >= 0; --i) {
    const TInsertCandidate& c = R.Controls[static_cast<std::size_t>(i)];
    if (c.Arrow) continue;
    RECT r = c.Bounds;
    if (c.Split) r.right += R.Narrow;
    const std::int32_t centre = (r.top + r.bottom) / 2;
    if (centre < bandTop || centre > bandBottom) continue;
    const std::int32_t d = X >= r.left && X <= r.right ? 0 : std::min(std::abs(X - r.left), std::abs(X - r.right));
    if (d >= best) continue;
    best = d;
    // The nearer vertical edge decides: left inserts before this control, right inserts after it.
    // The mark moves half a spacing outwards, into the gap.
    if (std::abs(X - r.left) <= std::abs(X - r.right)) {
      p.Mark = POINT{r.left - s / 2, r.top};
      p.Index = c.ListIndex;
    } else {
      p.Mark = POINT{r.right + s / 2, r.top};
      std::int32_t next = i + 1;
      // The arrow follows its split button as a control of its own; stepping over it keeps a drop
      // from landing between the two.
      if (c.Split && next < n && R.Controls[static_cast<std::size_t>(next)].Arrow) ++next;
      p.Index = next < n ? R.Controls[static_cast<std::size_t>(next)].ListIndex : InsertAtEnd;
    }
  }
  // Past the last visible control the list may go on in the overflow pop-up, so the drop goes
  // before the first hidden command, not behind all of them.
  if (p.Index == InsertAtEnd && R.OverflowFirst >= 0) p.Index = R.OverflowFirst;
  return p;
}

bool AcceptsToolbarDrop(bool FromPalette, std::int32_t SourceIndex, std::int32_t Index, std::int32_t ListLength) {
  if (Index == InsertOutside) return false;
  if (FromPalette) return true;
  const std::int32_t c = Index == InsertAtEnd ? ListLength : Index;
  // Dropping command 3 at 3 or 4 would leave the order as it is, so both are refused. The end
  // counts as the list length, which also refuses the last command dropped at the end.
  return c < SourceIndex || c > SourceIndex + 1;
}

std::vector<TCommandId> DropIntoToolbar(std::vector<TCommandId> Ids, TCommandId Id, bool FromPalette,
                                        std::int32_t SourceIndex, std::int32_t Index) {
  const auto length = static_cast<std::int32_t>(Ids.size());
  std::int32_t at = Index == InsertAtEnd ? length : std::clamp(Index, 0, length);
  if (!FromPalette) {
    if (SourceIndex < 0 || SourceIndex >= length) return Ids;
    Ids.erase(Ids.begin() + SourceIndex);
    // Erasing the source shifts later entries down by one. Moving B from 1 to 4 in A B C D E
    // erases it, lowers the target to 3 and gives A C D B E.
    if (SourceIndex < at) --at;
  }
  Ids.insert(Ids.begin() + std::clamp(at, 0, static_cast<std::int32_t>(Ids.size())), Id);
  return Ids;
}

bool RemovesOnEndDrag(bool OnTarget, bool FromPalette, bool Cancelled, bool OverOwnBars) {
  return !OnTarget && !FromPalette && !Cancelled && !OverOwnBars;
}

std::int32_t ToolbarDragCursor(bool Accepted, bool FromPalette, bool OverOwnBars) {
  if (Accepted) return 8;
  // Cursor 40 appears under the same conditions as a removal in RemovesOnEndDrag, apart from
  // cancelling, which is known only at the end; keep the two in step.
  return FromPalette || OverOwnBars ? 7 : 40;
}

std::int32_t ToolbarRowsAt(std::int32_t Y, std::int32_t GrabOffset, std::int32_t Button, std::int32_t Spacing) {
  const double rows = std::nearbyint(static_cast<double>(Y + GrabOffset - Spacing) / (Button + Spacing));
  return std::max(1, static_cast<std::int32_t>(rows));
}

namespace {

std::vector<TCommandId>& ownList(TToolbarSettings& Layout, std::int32_t Index) {
  const auto i = static_cast<std::size_t>(Index);
  // The first edit copies the commands in force, so it changes a full list; later edits find the
  // flag set and keep earlier changes.
  if (!Layout.HasOwnCommands[i]) {
    Layout.CommandLists[i] = Layout.CommandsOf(Index);
    Layout.HasOwnCommands[i] = true;
  }
  return Layout.CommandLists[i];
}

}  // namespace

void ApplyToolbarDrop(TToolbarSettings& Layout, std::int32_t Index, TCommandId Id, bool FromPalette,
                      std::int32_t SourceIndex, std::int32_t At) {
  if (Index < 0 || Index >= ToolbarCount) return;
  std::vector<TCommandId>& ids = ownList(Layout, Index);
  ids = DropIntoToolbar(ids, Id, FromPalette, SourceIndex, At);
  if (FromPalette) {
    std::int32_t& stored = Layout.ToolbarWidths[static_cast<std::size_t>(Index)];
    const std::int32_t width = stored > 0 ? stored : Layout.DefaultToolbarWidth(Index);
    const std::int32_t least = Layout.GetToolbarMinWidth(Index);
    // Only a width below the minimum is written. A toolbar on the default width that is wide
    // enough keeps its stored value of 0 or less and so goes on following the default.
    if (width < least) stored = least;
  }
  Layout.Customized = true;
}

bool SetDraggedToolbarRows(TToolbarSettings& Layout, std::int32_t Index, std::int32_t Rows, bool Side) {
  if (Index < 0 || Index >= ToolbarCount) return false;
  if (Side) {
    std::int32_t& stored = Layout.SideRows[static_cast<std::size_t>(Index)];
    const std::int32_t rows = std::max(0, Rows);
    if (stored == rows) return false;
    stored = rows;
  } else {
    // Here 0 or less is replaced by the default count before storing, whereas the side branch
    // stores 0 itself. The upper limit is applied before narrowing to 8 bits.
    const auto rows =
        static_cast<std::uint8_t>(Rows <= 0 ? Layout.DefaultCommandRows() : std::min(Rows, MaxCommandRows));
    if (Layout.CommandRows == rows) return false;
    Layout.CommandRows = rows;
  }
  Layout.Customized = true;
  return true;
}

void RemoveToolbarCommand(TToolbarSettings& Layout, std::int32_t Index, std::int32_t ListIndex) {
  if (Index < 0 || Index >= ToolbarCount) return;
  std::vector<TCommandId>& ids = ownList(Layout, Index);
  if (ListIndex < 0 || ListIndex >= static_cast<std::int32_t>(ids.size())) return;
  ids.erase(ids.begin() + ListIndex);
  Layout.Customized = true;
}

RECT DropMarkRect(POINT Mark, std::int32_t Button) { return RECT{Mark.x - 1, Mark.y, Mark.x + 1, Mark.y + Button}; }

std::vector<TOutlineStrip> CustomizationOutline(const TOutlineRequest& R) {
  const std::int32_t w = R.Width, h = R.Height;
  std::vector<TOutlineStrip> out;
  const auto add = [&](RECT Rect, std::uint32_t Color) { out.push_back(TOutlineStrip{Rect, Color}); };
  if (R.SideBand && R.OverflowBar) {
    // Two nested frames, one and two pixels in.
    for (std::int32_t in = 1; in <= 2; ++in) {
      add(RECT{in, in, w - in, in + 1}, OutlineBlue);
      add(RECT{in, h - in - 1, w - in, h - in}, OutlineBlue);
      add(RECT{in, in, in + 1, h - in}, OutlineBlue);
      add(RECT{w - in - 1, in, w - in, h - in}, OutlineBlue);
    }
    return out;
  }
  if (R.OverflowBar) return out;
  // The side edges are split into single-pixel columns, blue outside and red inside, while the top
  // is all blue and the bottom all red.
  if (R.SideBand) {
    add(RECT{3, 1, w - 3, 3}, OutlineBlue);
    add(RECT{3, h - 3, w - 3, h - 1}, OutlineRed);
    add(RECT{1, 1, 2, h - 1}, OutlineBlue);
    add(RECT{2, 1, 3, h - 1}, OutlineRed);
    add(RECT{w - 3, 1, w - 2, h - 1}, OutlineRed);
    add(RECT{w - 2, 1, w - 1, h - 1}, OutlineBlue);
    return out;
  }
  if (R.EdgeLines & 1) add(RECT{1, 1, 3, h - 1}, R.OpensLeft ? OutlineRed : OutlineBlue);
  // With bits 0 and 1 set, the red edge is the right one, or the left one when OpensLeft. Toolbar
  // 28 keeps its right edge blue in either case.
  if (R.EdgeLines & 2) add(RECT{w - 3, 1, w - 1, h - 1}, R.OpensLeft || R.Index == 28 ? OutlineBlue : OutlineRed);
  if (R.EdgeLines & 4) add(RECT{3, 1, w - 3, 3}, OutlineBlue);
  if (!R.PopupShowing) add(RECT{3, h - 3, w - 3, h - 1}, OutlineBlue);
  return out;
}
