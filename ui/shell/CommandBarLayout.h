#pragma once
// Where a toolbar's items go: its command ids laid out in rows of a given
// width and count, the rest handed to the overflow bar. The toolbar
// (CommandBar.h) makes one control per placed item; this is the geometry
// alone, so that it can be checked without windows.
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/commands/CommandIds.h"

// Special values of an id list: 0 ends it, -1 is an empty slot the size of a
// button, -2 starts a new row.
constexpr TCommandId EmptySlotId = -1;
constexpr TCommandId NewRowId = -2;
constexpr std::int32_t NoBarRowLimit = INT_MAX;

enum class TBarItemKind : std::uint8_t { Button, Separator, RowBreak, ComboBox, Arrow };

struct TBarItem {
  TCommandId Id = 0;
  std::int32_t ListIndex = 0;
  TBarItemKind Kind = TBarItemKind::Button;
  bool Split = false;  // a button followed by its arrow part
  std::int32_t Left = 0;  // the item's home left (x + spacing)
  std::int32_t Top = 0;  // top of its row
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

struct TBarLayoutRequest {
  const std::vector<TCommandId>* Ids = nullptr;
  std::int32_t Start = 0;
  bool Palette = false;  // the customize dialog's list of available commands
  std::int32_t Rows = NoBarRowLimit;
  std::int32_t Width = 0;
  bool HasOverflow = false;
  bool IsOverflowBar = false;
  bool Customizable = false;
  bool BandAtTop = true;
  // Sizes: button B, spacing S, narrow N.
  std::int32_t Button = 30;
  std::int32_t Spacing = 2;
  std::int32_t Narrow = 11;
  // The width of a combo box of this toolbar.
  std::function<std::int32_t(TCommandId)> ComboWidth;
};

struct TBarLayout {
  std::vector<TBarItem> Items;
  std::int32_t RowCount = 0;
  // Where the overflow bar's list starts, -1 when everything fit.
  std::int32_t OverflowStart = -1;
  // The height the toolbar takes for this layout.
  std::int32_t Height = 0;
};

bool IsToolbarComboId(TCommandId Id);
TBarLayout LayoutBarItems(const TBarLayoutRequest& Request);
