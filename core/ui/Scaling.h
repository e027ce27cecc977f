#pragma once
// Interface scaling: forms and every layout size placed by code are designed
// for a text height of 13 pixels and follow the user's interface font.
#include <cstdint>

constexpr std::int32_t DesignTextHeight = 13;

// The text height in pixels of "A" in the font of the first form loaded; the
// form framework sets it when it measures that font.
std::int32_t GetInterfaceTextHeight();
void SetInterfaceTextHeight(std::int32_t Height);

// N unchanged while the interface text height is below 14; otherwise
// N * height / 13, rounded to nearest.
std::int32_t ScaleUI(std::int32_t N);
// The height of a check box: ScaleUI(17).
std::int32_t GetCheckBoxHeight();
