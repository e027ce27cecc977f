#pragma once
// The geometry of the document bar apart from its window: where the buttons
// of the open documents go in the horizontal, rotated and vertical-list
// forms, with scrolling; how a caption is cut to fit; how many rows the
// resize strip gives; and where a dragged document button lands.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinGeometry.h"

// Sizes at 96 DPI; DocBarMetrics gives them scaled to the screen once at
// start-up (RescaleDocBarMetrics).
struct TDocBarMetrics {
  std::int32_t RowHeight = 26, Margin = 2, MinSize = 60;
  std::int32_t NormalWidth = 80, SmallWidth = 60, LargestWidth = 160, ScrollSize = 32;
  std::int32_t CaptionTest = 35, CaptionCut = 45;
  // Inside the toolbar band: a column, and the least width of a document.
  std::int32_t EmbeddedColumn = 120, EmbeddedLeast = 100;
};
const TDocBarMetrics& DocBarMetrics();
void RescaleDocBarMetrics();

enum class TDocBarForm : std::uint8_t { Embedded, Horizontal, Rotated, VerticalList };

struct TDocBarLayoutRequest {
  TDocBarForm Form = TDocBarForm::Horizontal;
  std::int32_t Count = 0;      // buttons
  std::int32_t Width = 0;      // the bar's width (its height in the rotated form)
  std::int32_t Height = 0;     // the vertical list's height
  std::int32_t Rows = 1;       // "DocBarRows"
  std::int32_t FirstVisible = 0;
  std::int32_t ActiveIndex = -1;
  bool ShowActive = false;     // scroll so that the active button is seen
  TDocBarMetrics Metrics;
};

struct TDocBarLayout {
  std::int32_t PerRow = 1;
  std::int32_t FirstVisible = 0;
  std::int32_t EmptyRows = 0;
  std::int32_t ButtonLength = 0;
  // The bar's thickness: its height (horizontal) or width (rotated).
  std::int32_t Thickness = 0;
  bool Scrolling = false;
  RECT Back{}, Forward{};
  bool BackEnabled = false, ForwardEnabled = false;
  // One rectangle per button; empty where the button is hidden. In the
  // rotated form x runs across the bar's thickness.
  std::vector<RECT> Buttons;
};
TDocBarLayout LayoutDocBar(const TDocBarLayoutRequest& Request);

// Inside the toolbar band: how the open documents are shared between the bar
// in the "Document Bar" toolbar and its partner in the toolbar's pop-up.
struct TEmbeddedDocBarSplit {
  std::int32_t PerRow = 1;         // the toolbar's bar
  std::int32_t Shown = 0;          // documents on the toolbar
  std::int32_t OverflowPerRow = 1;
  std::int32_t OverflowWidth = 0;  // the partner's width
  std::int32_t OverflowShown = 0;  // documents in the pop-up after those
};
struct TEmbeddedDocBarRequest {
  std::int32_t Count = 0;         // open documents
  std::int32_t BarWidth = 0;      // the bar inside the toolbar (toolbar width - 6)
  std::int32_t Rows = 1;          // the toolbar's rows
  bool Side = false;              // the band is at the left or right
  std::int32_t ScreenWidth = 0, ScreenHeight = 0;
  std::int32_t Button = 30, Spacing = 2;  // B and S of the toolbars
  TDocBarMetrics Metrics;
};
TEmbeddedDocBarSplit SplitEmbeddedDocBar(const TEmbeddedDocBarRequest& Request);

// The buttons of an embedded bar: Count buttons, PerRow a row, in a bar of
// Width; the pop-up's bar adds "More..." below its rows when More is set.
struct TEmbeddedDocBarLayout {
  std::vector<RECT> Buttons;
  RECT More{};
  std::int32_t Height = 0;  // the pop-up bar's height (unchanged on the toolbar)
};
TEmbeddedDocBarLayout LayoutEmbeddedDocBar(std::int32_t Count, std::int32_t PerRow, std::int32_t Width,
                                           bool Side, bool IsOverflowBar, bool More, std::int32_t Button,
                                           std::int32_t Spacing);

// The first visible button after a click on a scroll button (Direction -1
// back, 1 forward).
std::int32_t ScrollDocBar(const TDocBarLayout& Layout, std::int32_t Count, std::int32_t Rows, bool Horizontal,
                          std::int32_t Direction);

// The caption a button of Width shows: the name cut with "..." when it is
// wider than Width less the test reserve.
std::string FitDocBarCaption(const std::string& Name, std::int32_t Width,
                             const std::function<std::int32_t(const std::string&)>& TextWidth,
                             const TDocBarMetrics& Metrics = {});

// Rows (1-5) that the resize strip gives at Distance pixels from the outer edge.
std::int32_t DocBarRowsAt(std::int32_t Distance, const TDocBarMetrics& Metrics = {});

// Where a document dragged from index From and dropped before index Target
// goes in the document list; -1 when nothing moves (sorted buttons, its own
// place or the place right after it).
std::int32_t DocBarMoveTarget(std::int32_t From, std::int32_t Target, bool Sorted);
// A drop further than 10 pixels outside Bounds closes the dragged document.
bool IsFarFromDocBar(const RECT& Bounds, POINT At);
