#pragma once
// Where a pop-up menu goes: aligned to the point as TrackPopupMenuEx's flags
// say, kept off the exclusion rectangle, and kept on the monitor's work area
// (flipped to the other side of the point first, then pushed in).
#include "platform/window/WinUser.h"

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RECURSE = 0x0001;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_HORIZONTAL = 0x0000;
constexpr UINT TPM_VERTICAL = 0x0040;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_NOANIMATION = 0x4000;

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

// The top-left corner for a pop-up of Size at Point within Work. Exclude
// (may be null) is a rectangle the pop-up must not cover: with
// TPM_VERTICAL it goes below or above it, else right or left of it.
POINT PlacePopup(SIZE Size, POINT Point, UINT Flags, const RECT* Exclude, const RECT& Work);
// The same on the work area of the monitor nearest the point.
POINT PlacePopupOnMonitor(SIZE Size, POINT Point, UINT Flags, const RECT* Exclude);
