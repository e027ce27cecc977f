#pragma once
// The blinking red frame with which quick personalization points at a part
// of the main window: one program-wide byte says which parts are framed
// (the wizard alone sets it), and each part draws the frame at the end of
// its painting while its bit is set.
#include <cstdint>

#include "platform/window/WinGeometry.h"

class TCanvas;
class TControl;

constexpr std::uint8_t hlToolbarBand = 0x01, hlControlBoard = 0x02, hlDocumentBar = 0x04, hlRulers = 0x08,
                       hlDemoTyped = 0x10;

// 0 while no wizard runs.
std::uint8_t& PersonalizeHighlight();

// Red one-pixel frames around Control's bounds, insets 0 to ScaleUI(3), in
// a canvas whose origin is the screen point Origin.
void DrawHighlightFrame(TControl& Control, POINT Origin, TCanvas& Canvas);
// How many rings the frame has: 4 below a text height of 14 pixels.
std::int32_t HighlightFrameRings();
