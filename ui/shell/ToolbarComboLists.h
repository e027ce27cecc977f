#pragma once
// What the toolbar combo boxes list and show, apart from their windows: the
// zoom list of a view, the outline levels, a font size's text and whether the
// style box must be refilled.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A list item: its text and its object.
using TComboItem = std::pair<std::string, std::int32_t>;

enum class TZoomView : std::uint8_t { Draft, PrintLayout, WrappedDraft };

// The zoom percentages, then the zoom modes the view offers (object = mode
// shifted left by 16 bits).
std::vector<TComboItem> ZoomListItems(TZoomView View);
std::string ZoomText(std::int32_t Percent);
// "Body text" (object 9), then "Level 1" .. "Level 9" (objects 0 .. 8).
std::vector<TComboItem> OutlineLevelItems();
// Half points as points: 21 -> "10.5", 24 -> "12".
std::string FontSizeText(std::int32_t HalfPoints);
// The style box keeps its list only when it holds, for every style, an item of
// exactly that name whose object is the style's index, and nothing more.
bool StyleListNeedsRefill(const std::vector<TComboItem>& Items, const std::vector<std::string>& StyleNames);
