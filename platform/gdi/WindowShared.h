#pragma once
// Declarations the drawing layer shares with the window layer: the handles of
// device contexts, brushes, regions and bitmaps, points, sizes and
// rectangles with their helpers, and the system colours. They are written to
// be the same declarations as the window layer's (platform/window/WinUser.h
// and WinGeometry.h); where that layer is present this header includes it
// instead, and WindowShared.cpp (rectangle helpers and the classic colour
// table) gives way to its implementations.
#include <cstdint>

#include "platform/WinTypes.h"

struct HDC__;
using HDC = HDC__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

BOOL SetRect(RECT* Rect, int Left, int Top, int Right, int Bottom);
BOOL SetRectEmpty(RECT* Rect);
BOOL CopyRect(RECT* Dst, const RECT* Src);
BOOL IsRectEmpty(const RECT* Rect);
BOOL EqualRect(const RECT* A, const RECT* B);
BOOL PtInRect(const RECT* Rect, POINT Pt);
BOOL OffsetRect(RECT* Rect, int Dx, int Dy);
BOOL InflateRect(RECT* Rect, int Dx, int Dy);
// Both return FALSE and an empty rectangle when the result is empty.
BOOL IntersectRect(RECT* Dst, const RECT* A, const RECT* B);
BOOL UnionRect(RECT* Dst, const RECT* A, const RECT* B);
BOOL SubtractRect(RECT* Dst, const RECT* A, const RECT* B);

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
DWORD GetSysColor(int Index);
BOOL SetSysColors(int Count, const int* Elements, const COLORREF* Values);
