#pragma once
// The few system parameters the program reads or sets. The desktop has no
// equivalents of them, so they live in the process: window animation starts
// on, snapping the pointer to default buttons off.
#include "platform/WinTypes.h"

constexpr UINT SPI_GETANIMATION = 0x0048;
constexpr UINT SPI_SETANIMATION = 0x0049;
constexpr UINT SPI_GETSNAPTODEFBUTTON = 0x005F;
constexpr UINT SPI_SETSNAPTODEFBUTTON = 0x0060;

struct ANIMATIONINFO {
  UINT cbSize;
  int iMinAnimate;
};

// Win32 shape; Param points to an ANIMATIONINFO (with cbSize set) or a BOOL.
BOOL SystemParametersInfoW(UINT Action, UINT UiParam, void* Param, UINT WinIni);
