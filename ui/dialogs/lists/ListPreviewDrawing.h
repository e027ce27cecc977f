#pragma once
// The miniature of a list that every list feature draws: one row per level,
// the level's label (number text, bullet character or picture bullet) at a
// scaled-down indent followed by grey bars standing for the paragraph's
// text. Painted off screen and copied into the caller's canvas in one step.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/WinGeometry.h"

class TAutoList;
class TCanvas;
class TDoc;
class TDocObject;
class TStyle;

// The list argument that stands for a selection holding several lists, or
// lists and unlisted text: drawn as "(None)".
TAutoList* MixedListMarker();
bool IsMixedList(const TAutoList* List);

// What a rendering needs beyond the list, made by the caller for one rendering.
struct TGenerateListPreviewOptions {
  // The document's list whose paragraphs give the labels' formatting.
  TAutoList* List = nullptr;
  // The style being edited and its index in its style list (nil: none).
  TStyle* Style = nullptr;
  std::int32_t StyleIndex = -1;
  // Style display names, each with the level at which that style uses the list drawn.
  std::vector<std::pair<std::string, std::int32_t>> StyleNames;
  std::uint8_t HideStyleNames = 0;
  std::uint8_t UseInitialLevel = 0;
  TAutoList* CallerAssociatedList = nullptr;
};

// What the rendering needed: a full-size rendering's rectangle, the offset of
// the first row shown and whether the miniature shows less than the whole list.
struct TListPreviewMetrics {
  std::uint8_t Overflow = 0;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::int32_t ScrollY = 0;
  std::int32_t EntryIndex = 0;
};

// Drawing flags: the default-entry mark "D", only the highlighted level's label centred.
constexpr std::int32_t lpDefaultMark = 1, lpSingleItem = 2;
// "No level highlighted" and "as many rows as fit".
constexpr std::int32_t NoPreviewLevel = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t AutoPreviewRows = static_cast<std::int32_t>(0x80000000u);

// The row layout of a box Height pixels high with lines LineH high: rows
// shown, gaps above and below a line, the line pitch, the first level shown
// and whether the box is too low for two rows.
struct TListPreviewRows {
  std::int32_t Count = 0, Gap = 0, GapAbove = 0, GapBelow = 0, Pitch = 0, First = 0;
  bool Tight = false;
};
TListPreviewRows LayoutListPreviewRows(std::int32_t Height, std::int32_t LineH, std::int32_t RowCount, bool Simple,
                                       std::int32_t HighlightLevel);

// The size a picture bullet is drawn at for a label font of FontSize
// half-points: 85 percent of the font's height, shrunk to fit a 60 x 60 box
// (single-item mode: 90 percent of the W x H box), at least 2 x 2.
SIZE PictureBulletPreviewSize(const TDoc& Doc, const TDocObject& Picture, std::int32_t FontSize, std::int32_t W,
                              std::int32_t H, bool SingleItem);

// The label of row Row of a list as the preview shows it (numbers count up
// the rows of a one-level list; capitals with small or all caps).
std::u16string ListPreviewLabel(TDoc& Doc, const TAutoList& List, std::int32_t Row, bool Caps);

void DrawListPreview(const TAutoList* List, std::int32_t HighlightLevel, TDoc& Doc, TCanvas& Canvas,
                     const RECT& Rect, std::int32_t RowCount, std::int32_t Flags,
                     const TGenerateListPreviewOptions* Options, TListPreviewMetrics* Metrics,
                     std::uint32_t BackColor);
