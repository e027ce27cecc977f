// System metrics, colours (the classic scheme), parameters and monitors: one
// table, fixed in the headless back end.
#include <algorithm>
#include <array>

#include "platform/window/WindowManager.h"

namespace {

// Red sits in the lowest byte: Rgb(10, 36, 106) gives 0x6A240A.
constexpr COLORREF Rgb(int r, int g, int b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// The position in the table is the COLOR_ index, 0 to 30, so entries must not be reordered or left
// out. The reference leads to a single static table, which is how a change by SetSysColors reaches
// later GetSysColor calls.
std::array<COLORREF, 31>& Colors() {
  static std::array<COLORREF, 31> colors = {
      Rgb(212, 208, 200),  // COLOR_SCROLLBAR
      Rgb(58, 110, 165),   // COLOR_BACKGROUND
      Rgb(10, 36, 106),    // COLOR_ACTIVECAPTION
      Rgb(128, 128, 128),  // COLOR_INACTIVECAPTION
      Rgb(212, 208, 200),  // COLOR_MENU
      Rgb(255, 255, 255),  // COLOR_WINDOW
      Rgb(0, 0, 0),        // COLOR_WINDOWFRAME
      Rgb(0, 0, 0),        // COLOR_MENUTEXT
      Rgb(0, 0, 0),        // COLOR_WINDOWTEXT
      Rgb(255, 255, 255),  // COLOR_CAPTIONTEXT
      Rgb(212, 208, 200),  // COLOR_ACTIVEBORDER
      Rgb(212, 208, 200),  // COLOR_INACTIVEBORDER
      Rgb(128, 128, 128),  // COLOR_APPWORKSPACE
      Rgb(10, 36, 106),    // COLOR_HIGHLIGHT
      Rgb(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
      Rgb(212, 208, 200),  // COLOR_BTNFACE
      Rgb(128, 128, 128),  // COLOR_BTNSHADOW
      Rgb(128, 128, 128),  // COLOR_GRAYTEXT
      Rgb(0, 0, 0),        // COLOR_BTNTEXT
      Rgb(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
      Rgb(255, 255, 255),  // COLOR_BTNHIGHLIGHT
      Rgb(64, 64, 64),     // COLOR_3DDKSHADOW
      Rgb(212, 208, 200),  // COLOR_3DLIGHT
      Rgb(0, 0, 0),        // COLOR_INFOTEXT
      Rgb(255, 255, 225),  // COLOR_INFOBK
      Rgb(181, 181, 181),  // 25
      Rgb(0, 0, 128),      // COLOR_HOTLIGHT
      Rgb(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
      Rgb(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
      Rgb(10, 36, 106),    // COLOR_MENUHILIGHT
      Rgb(212, 208, 200),  // COLOR_MENUBAR
  };
  return colors;
}

TMonitor PrimaryMonitor() {
  if (!HasBackend()) {
    // Before a back end exists (start-up, tests of pure logic) the
    // headless screen stands in.
    return TMonitor{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, 96};
  }
  auto monitors = CurrentBackend().Monitors();
  if (monitors.empty()) return TMonitor{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, 96};
  return monitors.front();
}

UINT wheelLines = 3;
// In milliseconds, so 200 seconds.
UINT foregroundLockTimeout = 200000;
// Access keys underlined always (else only once the keyboard is used).
BOOL keyboardCues = TRUE;

}  // namespace

// Values that depend on the screen are asked for afresh on each call, while the others are fixed
// pixel sizes. An unknown index gives 0, which a caller cannot tell from a real 0 such as that of
// SM_SWAPBUTTON.
int GetSystemMetrics(int Index) {
  switch (Index) {
    case SM_CXSCREEN: {
      RECT r = PrimaryMonitor().Area;
      return r.right - r.left;
    }
    case SM_CYSCREEN: {
      RECT r = PrimaryMonitor().Area;
      return r.bottom - r.top;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: {
      RECT r = PrimaryMonitor().WorkArea;
      return r.right - r.left;
    }
    case SM_CYFULLSCREEN: {
      RECT r = PrimaryMonitor().WorkArea;
      return r.bottom - r.top - 19;
    }
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXMAXIMIZED: {
      RECT r = PrimaryMonitor().WorkArea;
      // The 8 is the SM_CXFRAME width of 4 on both sides, so a work area 1280 wide gives 1288.
      return r.right - r.left + 8;
    }
    case SM_CYMAXIMIZED: {
      RECT r = PrimaryMonitor().WorkArea;
      return r.bottom - r.top + 8;
    }
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
      // UnionRect ignores empty rectangles, so the first monitor replaces this start value. Two
      // monitors of 1280 side by side give a width of 2560.
      RECT all{0, 0, 0, 0};
      if (HasBackend())
        for (const auto& m : CurrentBackend().Monitors()) UnionRect(&all, &all, &m.Area);
      if (IsRectEmpty(&all)) all = PrimaryMonitor().Area;
      return Index == SM_CXVIRTUALSCREEN ? all.right - all.left : all.bottom - all.top;
    }
    // At least 1, to agree with PrimaryMonitor, which also supplies a screen when the list is
    // empty.
    case SM_CMONITORS: return HasBackend() ? std::max<int>(1, static_cast<int>(CurrentBackend().Monitors().size())) : 1;
    default: return 0;
  }
}

DWORD GetSysColor(int Index) {
  // An index outside the table gives 0, the same value as black.
  if (Index < 0 || Index >= static_cast<int>(Colors().size())) return 0;
  return Colors()[static_cast<std::size_t>(Index)];
}

BOOL SetSysColors(int Count, const int* Elements, const COLORREF* Values) {
  // Null arrays are accepted only with a Count of 0, which changes no colour but still notifies
  // the windows below.
  if (Count < 0 || (Count && (!Elements || !Values))) return FALSE;
  // Elements outside the table are skipped and the call still succeeds. The mask drops the top
  // byte, so 0x02FF0000 is stored as 0x00FF0000.
  for (int i = 0; i < Count; ++i)
    if (Elements[i] >= 0 && Elements[i] < static_cast<int>(Colors().size()))
      Colors()[static_cast<std::size_t>(Elements[i])] = Values[i] & 0xFFFFFF;
  // The list is copied under the lock and the messages are sent after its release, because a
  // window's handler may open or close windows and so need the table or change the list during the
  // loop.
  std::vector<HWND> tops;
  {
    std::lock_guard guard(Table().Lock);
    tops = Table().TopLevels;
  }
  for (HWND h : tops) {
    SendMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
    InvalidateRect(h, nullptr, TRUE);
  }
  return TRUE;
}

// The getters write through PvParam and fail when it is null. The setters take the pointer's own
// value as the setting, so null is valid there and means 0 or FALSE.
BOOL SystemParametersInfoW(UINT Action, UINT UiParam, void* PvParam, UINT) {
  switch (Action) {
    case SPI_GETWHEELSCROLLLINES:
      if (!PvParam) return FALSE;
      *static_cast<UINT*>(PvParam) = wheelLines;
      return TRUE;
    case SPI_GETWORKAREA:
      if (!PvParam) return FALSE;
      *static_cast<RECT*>(PvParam) = PrimaryMonitor().WorkArea;
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
      if (!PvParam) return FALSE;
      *static_cast<BOOL*>(PvParam) = TRUE;
      return TRUE;
    case SPI_GETKEYBOARDCUES:
      if (!PvParam) return FALSE;
      *static_cast<BOOL*>(PvParam) = keyboardCues;
      return TRUE;
    case SPI_SETKEYBOARDCUES:
      // The pointer is tested, not followed: passing a pointer to a FALSE value would still turn
      // the cues on.
      keyboardCues = PvParam != nullptr;
      return TRUE;
    case SPI_GETFOREGROUNDLOCKTIMEOUT:
      if (!PvParam) return FALSE;
      *static_cast<UINT*>(PvParam) = foregroundLockTimeout;
      return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      if (!PvParam) return FALSE;
      *static_cast<UINT*>(PvParam) = 4;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (!PvParam) return FALSE;
      *static_cast<UINT*>(PvParam) = 400;
      return TRUE;
    case SPI_SETFOREGROUNDLOCKTIMEOUT:
      // The number travels in the pointer itself, so a null pointer sets the timeout to 0.
      foregroundLockTimeout = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(PvParam));
      (void)UiParam;
      return TRUE;
    default: return FALSE;
  }
}

UINT GetDoubleClickTime() { return 500; }

// ---- monitors: a handle is the monitor's index + 1 ----

HMONITOR MonitorFromPoint(POINT Pt, DWORD Flags) {
  std::vector<TMonitor> monitors =
      HasBackend() ? CurrentBackend().Monitors() : std::vector<TMonitor>{PrimaryMonitor()};
  // -1 means that no distance has been measured yet; real distances are 0 or more.
  long long best = -1;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // A monitor that contains the point wins at once, whatever Flags says. The index is raised by
    // 1 so that the first monitor's handle is not null.
    if (PtInRect(&monitors[i].Area, Pt)) return reinterpret_cast<HMONITOR>(i + 1);
    const RECT& r = monitors[i].Area;
    // The right and bottom edges lie outside the rectangle, hence the + 1: with r.right at 1280, a
    // point at 1280 is 1 away and one at 1300 is 21 away.
    long long dx = Pt.x < r.left ? r.left - Pt.x : Pt.x >= r.right ? Pt.x - r.right + 1 : 0;
    long long dy = Pt.y < r.top ? r.top - Pt.y : Pt.y >= r.bottom ? Pt.y - r.bottom + 1 : 0;
    long long d = dx * dx + dy * dy;
    // Squared distances order the same way as real ones, so no root is needed. On a tie the
    // earlier monitor stays.
    if (best < 0 || d < best) {
      best = d;
      bestIndex = i;
    }
  }
  if (Flags == MONITOR_DEFAULTTONULL || monitors.empty()) return nullptr;
  if (Flags == MONITOR_DEFAULTTOPRIMARY) return reinterpret_cast<HMONITOR>(std::uintptr_t{1});
  return reinterpret_cast<HMONITOR>(bestIndex + 1);
}

HMONITOR MonitorFromWindow(HWND Wnd, DWORD Flags) {
  RECT r;
  // A window without a rectangle must not be matched to whichever monitor holds the origin when
  // the caller asked for null, so that case is answered first.
  if (!GetWindowRect(Wnd, &r)) return Flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(POINT{0, 0}, Flags);
  // The window's centre decides, not the largest overlap: a window from x = 1000 to 1800 has its
  // centre at 1400 and belongs to the monitor there.
  return MonitorFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, Flags);
}

BOOL GetMonitorInfoW(HMONITOR Monitor, MONITORINFO* Info) {
  if (!Info) return FALSE;
  std::vector<TMonitor> monitors =
      HasBackend() ? CurrentBackend().Monitors() : std::vector<TMonitor>{PrimaryMonitor()};
  auto index = reinterpret_cast<std::uintptr_t>(Monitor);
  // Handles are checked against the present list, so one kept from when there were more monitors
  // can fail here.
  if (index == 0 || index > monitors.size()) return FALSE;
  Info->rcMonitor = monitors[index - 1].Area;
  Info->rcWork = monitors[index - 1].WorkArea;
  Info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}
