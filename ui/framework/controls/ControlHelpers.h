#pragma once
// Small helpers over controls.
#include <cstdint>
#include <string>

#include "ui/framework/controls/GraphicControls.h"

// The control's hint becomes its text when the text is wider, in the main
// window's canvas, than the control; otherwise the hint is cleared. (Edits
// whose text does not fit show it whole as their hint.)
void SetHintIfClipped(TControl* Edit);

// The width of Control's caption without its access-key marks, in the
// control's font, measured on Canvas (which takes that font): on one line,
// or with SingleLine false as wide as its widest line. 0 without a canvas
// or a font.
std::int32_t MeasureCaptionWidth(TCanvas* Canvas, TControl& Control, bool SingleLine);

// Name becomes the font name of a self-drawn control and of its canvas;
// then each child from the last to the first, except themed scroll bars,
// gets "Arial", and a child that is itself a self-drawn control is treated
// the same way (so it ends with Name).
void SetControlFontName(TCustomControl* Control, const std::string& Name);

// Whether the active control of the form that owns Control is a hot-key
// edit (a THotKey): buttons and labels then leave accelerator keys to it.
// While no such class is registered the answer is no.
bool OwnerFormActiveControlIsHotKey(TControl* Control);
