#pragma once
// Where the window manager meets the graphics layer.
//
// Top-level windows own an ARGB32 cairo image surface (their pixel buffer);
// BeginPaint, GetDC and GetDCEx ask the factory below for a device context
// that draws into it, with the given origin (the window's client or window
// origin in surface pixels) and clip (surface pixels). The graphics layer
// installs its own factory with SetWindowDCHooks; until it does, a minimal
// device context of this folder (TMinimalWindowDC in WindowDC.cpp) serves,
// which can only fill rectangles.
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/window/WinUser.h"

struct TWindowDCRequest {
  HWND Wnd = nullptr;
  cairo_surface_t* Surface = nullptr;
  POINT Origin{0, 0};        // logical (0,0) of the DC, in surface pixels
  std::vector<RECT> Clip;    // visible part, in surface pixels
};

struct TScrollBarGeometry;  // ScrollBarLogic.h

struct TWindowDCHooks {
  // Makes a device context over Request.Surface; never nullptr.
  HDC (*MakeWindowDC)(const TWindowDCRequest& Request) = nullptr;
  // Ends a device context made by MakeWindowDC.
  void (*FreeWindowDC)(HDC Dc) = nullptr;
  // Fills a rectangle given in the DC's logical coordinates with a brush;
  // a brush value from 1 to 31 is the system colour (value - 1), as window
  // classes give their background.
  void (*FillRect)(HDC Dc, const RECT& Rect, HBRUSH Brush) = nullptr;
  // Optional: draws the caption text of a child window's frame (MDI
  // children, tool windows) in the caption font; without it the caption is
  // a coloured bar.
  void (*DrawCaptionText)(HDC Dc, const RECT& Rect, const std::u16string& Text, bool Active) = nullptr;
  // Optional: the classic frame-control and edge drawing, for the arrow
  // buttons and the raised thumb of windows' scroll bars; without them the
  // bars are flat fills.
  BOOL (*DrawFrameControl)(HDC Dc, RECT* Rect, UINT Type, UINT State) = nullptr;
  BOOL (*DrawEdge)(HDC Dc, RECT* Rect, UINT Edge, UINT Flags) = nullptr;
  // Optional: scroll bars and sunken client edges in the desktop's theme;
  // each answers false, having drawn nothing, while no theme is active.
  bool (*DrawThemedScrollBar)(HDC Dc, const TScrollBarGeometry& Geometry, bool Enabled) = nullptr;
  bool (*DrawThemedClientEdge)(HDC Dc, const RECT& Outer, int Edge, HWND Window) = nullptr;
};

// Installs the graphics layer's device contexts (all three hooks at once).
void SetWindowDCHooks(const TWindowDCHooks& Hooks);
const TWindowDCHooks& WindowDCHooks();

// Fills through the installed hook: used for backgrounds and frames.
void LayerFillRect(HDC Dc, const RECT* Rect, HBRUSH Brush);
// A brush value for a system colour, as in WNDCLASS::hbrBackground.
inline HBRUSH SysColorBrushValue(int ColorIndex) {
  return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(ColorIndex + 1));
}
// A solid colour for the minimal device context only (tests before the
// graphics layer is installed): the brush value carries the colour.
HBRUSH MinimalSolidBrush(COLORREF Color);
