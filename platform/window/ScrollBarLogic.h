#pragma once
// The logic shared by the scroll bars of windows (WS_HSCROLL, WS_VSCROLL) and
// the scroll-bar control (SB_CTL): the values of a bar, its parts in a
// rectangle, their painting, and the modal following of a press on it that
// sends WM_HSCROLL / WM_VSCROLL as on Windows.
#include "platform/window/WinUser.h"

struct TScrollBarValues {
  int Min = 0;
  int Max = 100;
  UINT Page = 0;
  int Pos = 0;
  int TrackPos = 0;
  UINT DisabledArrows = 0;  // ESB_DISABLE_* bits
  bool KeepShown = false;   // SIF_DISABLENOSCROLL
};

// The highest position: the range less one page.
int ScrollMaxPos(const TScrollBarValues& Bar);
// Whether the range is larger than the page (the thumb can move).
bool ScrollRangeUsable(const TScrollBarValues& Bar);
// Applies the fields of Info; answers the new position.
int ApplyScrollInfo(TScrollBarValues& Bar, const SCROLLINFO& Info);
void ReadScrollInfo(const TScrollBarValues& Bar, SCROLLINFO& Info);

// A bar laid out in a rectangle; positions are along the bar.
struct TScrollBarGeometry {
  RECT Bar{};
  bool Vertical = false;
  int TrackStart = 0;
  int TrackEnd = 0;
  int ThumbStart = 0;
  int ThumbEnd = 0;
};
TScrollBarGeometry LayOutScrollBar(const RECT& Bar, bool Vertical, const TScrollBarValues& Values);
// The scroll code of the part at a point of the bar's coordinates
// (SB_LINEUP, SB_PAGEUP, SB_THUMBTRACK, SB_PAGEDOWN, SB_LINEDOWN).
WORD ScrollBarPartAt(const TScrollBarGeometry& Geometry, POINT P);
void PaintScrollBar(HDC Dc, const TScrollBarGeometry& Geometry, bool Enabled);

// Follows a press at Screen on a bar of Window until the button is released
// (repeating arrows and track, dragging the thumb), sending Msg to Target
// with CtlParam as lParam. Bar is in the window's coordinates when
// WindowCoordinates is set, else in its client coordinates; Values is read
// again after every message (the receiver changes the position).
void TrackScrollBarPress(HWND Window, const RECT& Bar, bool WindowCoordinates, bool Vertical, UINT Msg, HWND Target,
                         LPARAM CtlParam, TScrollBarValues* (*Values)(HWND Window, void* Context), void* Context,
                         POINT Screen);
