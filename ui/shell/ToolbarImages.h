#pragma once
// The toolbar image strip: "TOOLBARIMAGES" (one row of square cells) and
// "TOOLBARIMAGECOMMANDS" (the id each cell shows: 0, the command ids in
// ascending order, then the extra images 1000000000 + k). Loading sets the
// shared toolbar metrics for the layout's button size, rescales the cells to
// the glyph size and derives the toolbar colours.
#include <cstdint>
#include <vector>

#include "core/pictures/Raster.h"
#include "ui/commands/CommandIds.h"
#include "ui/shell/Toolbars.h"

class TBitmap;

constexpr TCommandId FirstExtraToolbarImage = 1000000000;
constexpr int ExtraToolbarImageCount = 34;

// The id of each cell, read from the program's resources once.
const std::vector<std::int32_t>& ToolbarImageIds();

// The cell of Id's image (after the ids that share another's image), -1 when
// it has none.
std::int32_t GetCommandImageIndex(TCommandId Id);

// Sets the metrics for ButtonSize (0-2) and spacing, loads the strip (cells of
// G x G at x = k x G; the extra images at 24 pixels scaled to the screen),
// computes the toolbar background and applies the toolbar colours.
void LoadToolbarImages(bool Compact, std::int32_t ButtonSize);

// The loaded strip as a 24-bit raster, and as a bitmap for drawing.
const TRaster& ToolbarStrip();
TBitmap& ToolbarStripBitmap();

// The toolbar background of the current layout (set by LoadToolbarImages).
const TToolbarBackground& ToolbarBackground();

// Bitmap becomes a 32-bit G x G picture, white, with Id's image when it has one.
void DrawCommandGlyph(TCommandId Id, TBitmap& Bitmap);

// Id's image resampled whole to a 24-bit Size x Size picture (white when it
// has none), for buttons whose glyph is smaller than the strip's cells.
TRaster ScaledCommandGlyph(TCommandId Id, std::int32_t Size);
