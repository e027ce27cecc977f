#pragma once
// What the toolbar drop-downs read of the shell (ToolbarDropDownSources()):
// the clipboard history, inserting files from the history menus, the focus
// after a drop-down closes, and the pictures of the quick-tables gallery.
#include <cstdint>

#include "core/graphics/Graphics.h"
#include "core/pictures/Raster.h"

// A quick table's picture for the gallery from its rendered first page
// (Page: Width x Height pixels 0x00RRGGBB, the paper's colour at its top
// left). The paper becomes Background; the painted part, with a margin of 5
// pixels, is copied from x 0 and 6 pixels down into a 32-bit picture of
// PreviewWidth x PreviewHeight on Background, and its lowest 40 rows fade
// into Background.
TRaster ComposeQuickTablePreview(const std::uint32_t* Page, std::int32_t Width, std::int32_t Height,
                                 TColor Background, std::int32_t PreviewWidth, std::int32_t PreviewHeight);

void InstallToolbarDropDownSources();
