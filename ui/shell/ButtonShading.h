#pragma once
// How a toolbar button's picture is shaded: lightened by the layout's icon
// brightness, greyed when disabled, tinted where it is down or mixed, mixed
// into the toolbar colour by its darkness and lifted on dark toolbars. Works
// on a 32-bit top-down surface (blue, green, red, unused).
#include <cstdint>

#include "core/graphics/Graphics.h"

struct TShadeParams {
  bool Enabled = true;  // E: looks enabled
  std::uint8_t State = 0;  // 0 up, 1 down, 2 mixed
  bool Flat = true;
  bool HotLook = false;
  bool Captured = false;  // the button holds the mouse capture
  std::int32_t Brightness = 4;  // the layout's icon brightness 0-4
  // The toolbar colour, its darkness T and the dark-toolbar flag.
  std::uint8_t ToolbarR = 255, ToolbarG = 255, ToolbarB = 255;
  float Darkness = 0;
  bool Dark = false;
  // Document buttons of the document bar.
  bool DocSelected = false;
  bool DocModified = false;
  std::int32_t Hatch = 6;
};

void ShadeGlyph(std::uint8_t* Pixels, std::int32_t Width, std::int32_t Height, std::int32_t Stride,
                const TShadeParams& Params);

// The colour bar of the Highlight and Font colour buttons: where it goes for
// a button of Width with glyphs of Glyph pixels (right and bottom exclusive).
struct TColorBarRect {
  std::int32_t Left, Top, Right, Bottom;
};
TColorBarRect ColorBarRect(std::int32_t ButtonWidth, std::int32_t GlyphWidth, std::int32_t Glyph);
// Fills the bar with Color; 0x80000000 (no colour) draws a checker of
// RGB(200, 223, 247) and white. Then a frame of RGB(226, 226, 226) around it.
void PaintColorBar(std::uint8_t* Pixels, std::int32_t Width, std::int32_t Height, std::int32_t Stride,
                   const TColorBarRect& Bar, TColor Color);
