#pragma once
// The pixel constants that modules give for a screen of 96 pixels per inch,
// scaled to the real screen once at start-up. Each module keeps its own
// constants and its own rescale; this is the one place that calls them all.
//
// Scaled: the toolbar tables (widths, combo boxes, tips, previews), the
// document bar's metrics, the ruler's, the framework's drag threshold and
// hint margin, the hyperlink box's sizes, the clip library's thumbnail size,
// the picture resize handles, the table handle and edge marker sizes, the
// main window's least size and, through a start-up hook (the panels lie
// above the shell), the document map's geometry. The document window's least
// size follows the screen wherever it is read.

// Scales every constant from its 96-DPI value to the screen as it is now.
void ScaleLayoutConstantsToScreen();
// ScaleLayoutConstantsToScreen once per run, on a screen not at 96 pixels per inch.
void RescaleLayoutConstants();
