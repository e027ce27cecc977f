#pragma once
// The previews beside the open lists of the toolbar's style, font and
// font-size boxes: each item drawn as it would look, on the interface colours.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/GdiTypes.h"

// Fills ToolbarComboPreview() with the toolbar manager's drawing.
void InstallToolbarComboPreview();

// Where a preview hint goes so that it stays on the screen: when its right
// edge passes the screen's and the box's centre lies in the right half, it
// ends at the box's left edge; otherwise, when it starts left of the box, it
// moves left until it ends at or before the box's left edge. Returns the
// hint's new left.
std::int32_t KeepPreviewOnScreen(const RECT& Hint, const RECT& Box, std::int32_t ScreenWidth);

// Text cut from its end, one character at a time, until its width (with
// "..." once shortened) plus 20 fits in Room; a shortened text ends with
// "...". Never cuts inside a UTF-8 character.
std::string FitPreviewText(const std::string& Text, std::int32_t Room,
                           const std::function<std::int32_t(const std::string&)>& Width);

// The font box shows a face at the format's size when that is at least 17
// points, else at 16; the size box shows its item in whole points up to 72.
std::int32_t FontPreviewPoints(std::int32_t HalfPoints);
std::int32_t SizePreviewPoints(std::int32_t HalfPoints);
