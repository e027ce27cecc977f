#pragma once
// Small drawing and geometry helpers shared by the views, dialogs and panels:
// rectangle and region arithmetic, a colour rule that keeps text visible on a
// coloured background, etched, 3D, dotted and wavy lines.
#include <cstdint>

#include "core/graphics/Graphics.h"

// Region = Region OR Rect.
void RegionAddRect(const RECT& Rect, HRGN Region);
// Region = Region minus Rect.
void RegionSubtractRect(const RECT& Rect, HRGN Region);
// Intersects Rect with Bounds in place: horizontally first; an empty horizontal
// extent returns false at once (top and bottom untouched).
bool ClipRectTo(RECT& Rect, const RECT& Bounds);
bool PointsEqual(const POINT& A, const POINT& B);
bool PointsEqual(const RECT& A, const RECT& B);

void FillRectColor(HDC DC, const RECT& Rect, COLORREF Color);
void DrawEtchedLine(TCanvas* Canvas, std::int32_t X1, std::int32_t X2, std::int32_t Y);
void DrawFrame3D(TCanvas* Canvas, const RECT& Rect, TColor TopLeftColor, TColor BottomRightColor);
void DrawDottedHLine(HDC DC, std::int32_t X1, std::int32_t X2, COLORREF Color, std::int32_t Y);
void DrawDottedVLine(HDC DC, std::int32_t X, std::int32_t Y1, COLORREF Color, std::int32_t Y2);
// A zigzag between BaseY - Amplitude and BaseY + Amplitude clipped to X1..X2;
// Origin (the line's starting X) keeps the peaks in place across pieces.
void DrawWavyLine(HDC DC, std::int32_t X1, std::int32_t X2, COLORREF Color, std::int32_t Width, std::int32_t Amplitude,
                  std::int32_t Period, std::int32_t Origin, std::int32_t BaseY);
// Window and cursor helpers. A control is given by its window. (The
// control and application classes are not built yet: SetControlCursor makes
// the cursor current; keeping it as the control's Cursor property is theirs.)
//
// Rect moved by the difference between the reference window's screen
// rectangle (GetWindowRect) and its normal position (GetWindowPlacement):
// work-area coordinates to screen coordinates. The options holder passes the
// find-and-replace window.
void WorkAreaToScreenRect(HWND Reference, const RECT& Rect, RECT& Result);
void GetCursorScreenPos(POINT& Point);
// The mouse position in the control's client coordinates.
void GetCursorClientPos(HWND Control, POINT& Point);
// The mouse lies inside the control's client area on the screen.
bool IsCursorOverControl(HWND Control);
// Shows Cursor at once, before the next mouse move.
void SetControlCursor(HWND Control, HCURSOR Cursor);

// The colour to paint Color with on Background so that it stays visible.
COLORREF AdaptColorToBackground(COLORREF Color, COLORREF Background);

class TBitmap;
// A sample of an underline kind across Rect in the canvas brush colour
// (kinds 0 and 2 are the texts "(None)" and "Words only").
void DrawUnderlineSample(TCanvas* Canvas, const RECT& Rect, std::int32_t Kind, bool Centred);
// The part of a 24-bit page picture that is not background (colour 3 of the
// active colour palette), keeping a 5-pixel margin.
void FindContentBounds(TBitmap* Bitmap, RECT& Rect);
// The same with the background colour given (0x00BBGGRR).
void FindContentBoundsOn(TBitmap* Bitmap, COLORREF Background, RECT& Rect);
