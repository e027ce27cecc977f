// Row layout of a toolbar's items.
#include "ui/shell/CommandBarLayout.h"

#include "ui/shell/Toolbars.h"

// Fills toolbar rows from the left until the width or the row limit runs out, giving each placed
// command id a rectangle. The id decides the item's width and kind. With an overflow bar, the
// index of the first id left over is returned, pointing into the same list. Ids must not be null.
bool IsToolbarComboId(TCommandId Id) { return FindToolbarComboBox(Id) != nullptr; }

TBarLayout LayoutBarItems(const TBarLayoutRequest& R) {
  TBarLayout out;
  const std::vector<TCommandId>& ids = *R.Ids;
  const std::int32_t count = static_cast<std::int32_t>(ids.size());
  const std::int32_t b = R.Button, s = R.Spacing, n = R.Narrow;
  const std::int32_t top = R.IsOverflowBar && R.BandAtTop ? 0 : s + 1;
  std::int32_t x = 1, row = 0, i = std::max<std::int32_t>(0, R.Start);
  bool consumed = false;
  while (i < count) {
    const TCommandId id = ids[static_cast<std::size_t>(i)];
    if (id == 0) break;
    if (id == NewRowId) {
      x = 1;
      ++row;
      ++i;
      consumed = true;
      continue;
    }
    const bool combo = IsToolbarComboId(id);
    const bool split = !R.Palette && IsSplitButtonId(id);
    std::int32_t itemWidth = b;
    if (id == ToolbarSeparatorId) itemWidth = n;
    else if (combo) itemWidth = R.ComboWidth ? R.ComboWidth(id) : 0;
    else if (split) itemWidth = b + n;
    const std::int32_t w = 2 * s + itemWidth;
    // The first item of a row is placed however wide it is, so a narrow bar still advances through
    // the list.
    const bool fits = x == 1 || x + w < R.Width || (!R.HasOverflow && !R.IsOverflowBar && R.Rows == 1) ||
                      (R.Customizable && id == ToolbarRowBreakId);
    if (fits) {
      const std::int32_t y = top + row * (b + s);
      // An empty slot yields no item but still takes a button's width.
      if (id != EmptySlotId) {
        TBarItem item;
        item.Id = id;
        item.ListIndex = i;
        item.Left = x + s;
        item.Top = y;
        item.Height = b;
        if (id == ToolbarSeparatorId) {
          item.Kind = TBarItemKind::Separator;
          item.Width = n;
        } else if (id == ToolbarRowBreakId) {
          item.Kind = TBarItemKind::RowBreak;
          item.Width = b;
        } else if (combo) {
          item.Kind = TBarItemKind::ComboBox;
          item.Width = itemWidth;
        } else {
          item.Width = b;
          item.Split = split;
        }
        out.Items.push_back(item);
        if (split) {
          TBarItem arrow = item;
          arrow.Kind = TBarItemKind::Arrow;
          arrow.Left = x + s + b;
          arrow.Width = n;
          out.Items.push_back(arrow);
        }
      }
      // Neighbours share one spacing: with button 30 and spacing 2, x goes from 1 to 33.
      x = x + w - s;
      ++i;
      consumed = true;
      if (id != ToolbarRowBreakId) continue;
    }
    // The row is full (or ended by a row break).
    if (row + 1 < R.Rows) {
      // An item that did not fit keeps its index and is tried again here.
      x = 1;
      ++row;
      continue;
    }
    if (R.HasOverflow) out.OverflowStart = i;
    break;
  }
  out.RowCount = consumed ? row + 1 : row;
  // A fixed row count sets the height even when fewer rows are used.
  const std::int32_t rows = R.IsOverflowBar || R.Rows == NoBarRowLimit ? out.RowCount : R.Rows;
  // With button 30 and spacing 2, one row of an ordinary bar gives 3 + 32 + 1 = 36.
  out.Height = (R.IsOverflowBar && (R.BandAtTop || rows == 0) ? 0 : s + 1) + rows * (b + s) + (rows > 0 ? 1 : 0);
  return out;
}
