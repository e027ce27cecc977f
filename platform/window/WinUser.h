#pragma once
// Windows, messages, input, painting, timers, the caret, cursors and system
// metrics: the window-manager interface the program is written against, with
// the numbers of the published ABI. Windows live in this process; only
// top-level windows own a surface of the display back end (see
// platform/backend/Backend.h), child windows are rectangles painted into
// their top-level window's pixel buffer.
//
// Text is UTF-16 throughout: the A forms that exist convert through the ANSI
// code page at the call and otherwise behave like the W forms.
#include <string>

#include "platform/WinTypes.h"
#include "platform/window/WinGeometry.h"
#include "platform/keyboard/VirtualKeys.h"

// Handles. Each is an opaque pointer-sized value; a handle of a destroyed
// window is never reused while the process runs.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HDC__;
using HDC = HDC__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HMENU__;
using HMENU = HMENU__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using SHORT = std::int16_t;
using ATOM = WORD;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

inline const WCHAR* MAKEINTATOM(ATOM a) {
  return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(a));
}
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0; }
inline const WCHAR* MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(id)); }
constexpr short GET_X_LPARAM(LPARAM lp) { return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(lp))); }
constexpr short GET_Y_LPARAM(LPARAM lp) { return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(lp))); }
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<short>(HIWORD(wp)); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)); }

inline HWND const HWND_TOP = reinterpret_cast<HWND>(0);
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(-3);
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// ---- messages -------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
// Posted after the key-down of F1 alone, whatever the focused window did
// with that key; its default handling sends WM_HELP.
constexpr UINT WM_KEYF1 = 0x004D;
constexpr UINT WM_NOTIFYFORMAT = 0x0055;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
// WM_SETICON's and WM_GETICON's wParam for the caption's small icon (1: the big one).
constexpr WPARAM ICON_SMALL = 0;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CHANGEUISTATE = 0x0127;
constexpr UINT WM_UPDATEUISTATE = 0x0128;
constexpr UINT WM_QUERYUISTATE = 0x0129;
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDISETMENU = 0x0230;
// While the user drags a frame's edge: WParam the edge (WMSZ_*), LParam the
// RECT the frame is to take (screen coordinates), which the window may change.
constexpr UINT WM_SIZING = 0x0214;
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
                 WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MDIREFRESHMENU = 0x0234;
constexpr UINT WM_NCMOUSEHOVER = 0x02A0;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_RENDERFORMAT = 0x0305;
constexpr UINT WM_RENDERALLFORMATS = 0x0306;
constexpr UINT WM_DESTROYCLIPBOARD = 0x0307;
constexpr UINT WM_DRAWCLIPBOARD = 0x0308;
constexpr UINT WM_CHANGECBCHAIN = 0x030D;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_THEMECHANGED = 0x031A;
constexpr UINT WM_CLIPBOARDUPDATE = 0x031D;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;
// WM_SIZE
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// WM_MOUSEACTIVATE
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
// WM_SHOWWINDOW lParam
constexpr LPARAM SW_PARENTCLOSING = 1;
constexpr LPARAM SW_PARENTOPENING = 3;
// WM_CHANGEUISTATE / WM_UPDATEUISTATE / WM_QUERYUISTATE
constexpr WORD UIS_SET = 1;
constexpr WORD UIS_CLEAR = 2;
constexpr WORD UIS_INITIALIZE = 3;
constexpr WORD UISF_HIDEFOCUS = 0x1;
constexpr WORD UISF_HIDEACCEL = 0x2;
// WM_GETDLGCODE
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// WM_SYSCOMMAND
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_CONTEXTHELP = 0xF180;

// WM_NCHITTEST
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// Mouse key state (wParam of mouse messages).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// ---- window styles --------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;
constexpr UINT CS_DROPSHADOW = 0x00020000;

// Get/SetWindowLongPtr and Get/SetClassLongPtr indexes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCL_STYLE = -26;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCLP_HICON = -14;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

// GetWindow.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;
// GetAncestor.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// ---- structures -----------------------------------------------------------
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const WCHAR* lpszMenuName;
  const WCHAR* lpszClassName;
  HICON hIconSm;
};

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const WCHAR* lpszMenuName;
  const WCHAR* lpszClassName;
};

struct CREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const WCHAR* lpszName;
  const WCHAR* lpszClass;
  DWORD dwExStyle;
};

struct CREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

// The header of a WM_NOTIFY notification.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

// ---- classes and windows --------------------------------------------------
// The A forms: names and texts in the ANSI code page; the windows they make
// are the same Unicode windows.
ATOM RegisterClassA(const WNDCLASSA* Class);
BOOL UnregisterClassA(const char* ClassName, HINSTANCE Instance);
BOOL GetClassInfoA(HINSTANCE Instance, const char* ClassName, WNDCLASSA* Class);
BOOL SetWindowTextA(HWND Wnd, const char* Text);
int GetWindowTextA(HWND Wnd, char* Buffer, int MaxCount);
LONG GetWindowLongA(HWND Wnd, int Index);
LONG SetWindowLongA(HWND Wnd, int Index, LONG Value);
LONG_PTR GetWindowLongPtrA(HWND Wnd, int Index);
// A procedure set with the A forms gets text messages in the ANSI code
// page (WM_SETTEXT, WM_GETTEXT, WM_NCCREATE/WM_CREATE names, WM_CHAR).
LONG_PTR SetWindowLongPtrA(HWND Wnd, int Index, LONG_PTR Value);
BOOL SetPropA(HWND Wnd, const char* Name, HANDLE Data);
HANDLE GetPropA(HWND Wnd, const char* Name);
HANDLE RemovePropA(HWND Wnd, const char* Name);
ATOM GlobalFindAtomA(const char* Name);
UINT RegisterWindowMessageA(const char* Name);
ATOM RegisterClassExW(const WNDCLASSEXW* Class);
ATOM RegisterClassW(const WNDCLASSW* Class);
BOOL UnregisterClassW(const WCHAR* ClassName, HINSTANCE Instance);
BOOL GetClassInfoExW(HINSTANCE Instance, const WCHAR* ClassName, WNDCLASSEXW* Class);
BOOL GetClassInfoW(HINSTANCE Instance, const WCHAR* ClassName, WNDCLASSW* Class);
int GetClassNameW(HWND Wnd, WCHAR* Buffer, int MaxCount);
ULONG_PTR GetClassLongPtrW(HWND Wnd, int Index);
ULONG_PTR SetClassLongPtrW(HWND Wnd, int Index, LONG_PTR Value);

HWND CreateWindowExW(DWORD ExStyle, const WCHAR* ClassName, const WCHAR* WindowName, DWORD Style, int X,
                     int Y, int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param);
HWND CreateWindowExA(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int X, int Y,
                     int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param);
BOOL DestroyWindow(HWND Wnd);
BOOL IsWindow(HWND Wnd);
BOOL IsWindowVisible(HWND Wnd);
BOOL IsWindowEnabled(HWND Wnd);
BOOL IsChild(HWND Parent, HWND Wnd);
BOOL IsIconic(HWND Wnd);
BOOL IsZoomed(HWND Wnd);
BOOL EnableWindow(HWND Wnd, BOOL Enable);
BOOL ShowWindow(HWND Wnd, int CmdShow);
// From another thread the call is carried to the window's thread and waited
// for (with SWP_ASYNCWINDOWPOS only queued there; TRUE at once).
BOOL SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags);
BOOL MoveWindow(HWND Wnd, int X, int Y, int Width, int Height, BOOL Repaint);
BOOL BringWindowToTop(HWND Wnd);
BOOL GetWindowRect(HWND Wnd, RECT* Rect);
BOOL GetClientRect(HWND Wnd, RECT* Rect);
BOOL AdjustWindowRectEx(RECT* Rect, DWORD Style, BOOL Menu, DWORD ExStyle);
BOOL AdjustWindowRect(RECT* Rect, DWORD Style, BOOL Menu);
BOOL GetWindowPlacement(HWND Wnd, WINDOWPLACEMENT* Placement);
BOOL SetWindowPlacement(HWND Wnd, const WINDOWPLACEMENT* Placement);
BOOL ClientToScreen(HWND Wnd, POINT* Pt);
BOOL ScreenToClient(HWND Wnd, POINT* Pt);
int MapWindowPoints(HWND From, HWND To, POINT* Points, UINT Count);
HWND WindowFromPoint(POINT Pt);
HWND ChildWindowFromPoint(HWND Parent, POINT Pt);

HWND GetParent(HWND Wnd);
HWND SetParent(HWND Wnd, HWND NewParent);
HWND GetAncestor(HWND Wnd, UINT Flags);
HWND GetWindow(HWND Wnd, UINT Cmd);
HWND GetTopWindow(HWND Wnd);
HWND GetDesktopWindow();
HWND GetLastActivePopup(HWND Wnd);
HWND FindWindowW(const WCHAR* ClassName, const WCHAR* WindowName);
BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param);
BOOL EnumChildWindows(HWND Parent, WNDENUMPROC Proc, LPARAM Param);
BOOL EnumThreadWindows(DWORD ThreadId, WNDENUMPROC Proc, LPARAM Param);
DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId);
DWORD GetCurrentThreadId();
int GetDlgCtrlID(HWND Wnd);
HWND GetDlgItem(HWND Dialog, int Id);

LONG_PTR GetWindowLongPtrW(HWND Wnd, int Index);
LONG_PTR SetWindowLongPtrW(HWND Wnd, int Index, LONG_PTR Value);
LONG GetWindowLongW(HWND Wnd, int Index);
LONG SetWindowLongW(HWND Wnd, int Index, LONG Value);

int GetWindowTextW(HWND Wnd, WCHAR* Buffer, int MaxCount);
int GetWindowTextLengthW(HWND Wnd);
BOOL SetWindowTextW(HWND Wnd, const WCHAR* Text);
// The whole text, whatever its length.
std::u16string GetWindowTextString(HWND Wnd);

// Properties; a name may be an atom made with MAKEINTATOM.
BOOL SetPropW(HWND Wnd, const WCHAR* Name, HANDLE Data);
HANDLE GetPropW(HWND Wnd, const WCHAR* Name);
HANDLE RemovePropW(HWND Wnd, const WCHAR* Name);
using PROPENUMPROCEXW = BOOL (*)(HWND, WCHAR*, HANDLE, ULONG_PTR);
int EnumPropsExW(HWND Wnd, PROPENUMPROCEXW Proc, LPARAM Param);

// Atoms: a process table (AddAtom) and the global table (GlobalAddAtom). In
// this layer both live in the process; names are compared without case.
ATOM AddAtomW(const WCHAR* Name);
ATOM FindAtomW(const WCHAR* Name);
ATOM DeleteAtom(ATOM Atom);
UINT GetAtomNameW(ATOM Atom, WCHAR* Buffer, int Size);
ATOM GlobalAddAtomW(const WCHAR* Name);
ATOM GlobalAddAtomA(const char* Name);
ATOM GlobalFindAtomW(const WCHAR* Name);
ATOM GlobalDeleteAtom(ATOM Atom);
UINT GlobalGetAtomNameW(ATOM Atom, WCHAR* Buffer, int Size);
UINT GlobalGetAtomNameA(ATOM Atom, char* Buffer, int Size);
UINT RegisterWindowMessageW(const WCHAR* Name);

// ---- messages -------------------------------------------------------------
LRESULT DefWindowProcW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
LRESULT DefWindowProcA(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
LRESULT CallWindowProcW(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
LRESULT CallWindowProcA(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
// Sent to a window of another thread, the message is carried to that thread
// and the caller waits, still answering messages sent to its own windows.
LRESULT SendMessageW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
LRESULT SendMessageA(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
// To a window of another thread: waits at most Timeout milliseconds
// (SMTO_BLOCK: without answering messages sent to this thread meanwhile;
// SMTO_ABORTIFHUNG: fails at once when that thread has not looked at its
// queue for 5 seconds). Returns 0 with ERROR_TIMEOUT when the time is up; a
// message not yet taken is then withdrawn. On the window's own thread the
// procedure is called directly.
LRESULT SendMessageTimeoutW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, UINT Flags, UINT Timeout,
                            DWORD_PTR* Result);
// Safe from any thread.
BOOL PostMessageW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
BOOL PostMessageA(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
BOOL PostThreadMessageW(DWORD ThreadId, UINT Msg, WPARAM W, LPARAM L);
void PostQuitMessage(int ExitCode);
BOOL InSendMessage();

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
BOOL GetMessageW(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax);
BOOL PeekMessageW(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
BOOL PeekMessageA(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* Msg);
LRESULT DispatchMessageW(const MSG* Msg);
LRESULT DispatchMessageA(const MSG* Msg);
DWORD GetMessageTime();
DWORD GetMessagePos();
LPARAM GetMessageExtraInfo();
constexpr UINT QS_KEY = 0x0001;
constexpr UINT QS_MOUSEMOVE = 0x0002;
constexpr UINT QS_MOUSEBUTTON = 0x0004;
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
constexpr UINT QS_ALLINPUT = 0x04FF;
DWORD GetQueueStatus(UINT Flags);

// Milliseconds from the back end's clock (a fake in the headless back end).
DWORD GetTickCount();
std::uint64_t GetTickCount64();

// ---- timers ---------------------------------------------------------------
UINT_PTR SetTimer(HWND Wnd, UINT_PTR Id, UINT Elapse, TIMERPROC Proc);
BOOL KillTimer(HWND Wnd, UINT_PTR Id);
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;

// ---- painting -------------------------------------------------------------
BOOL InvalidateRect(HWND Wnd, const RECT* Rect, BOOL Erase);
BOOL ValidateRect(HWND Wnd, const RECT* Rect);
BOOL UpdateWindow(HWND Wnd);
BOOL GetUpdateRect(HWND Wnd, RECT* Rect, BOOL Erase);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
// Region, when given, is used instead of Rect; both in client coordinates.
BOOL RedrawWindow(HWND Wnd, const RECT* Rect, HRGN Region, UINT Flags);
// Regions in client coordinates; a null region means the whole client area.
BOOL InvalidateRgn(HWND Wnd, HRGN Region, BOOL Erase);
BOOL ValidateRgn(HWND Wnd, HRGN Region);
// Copies the update region into Region; returns its kind (NULLREGION,
// SIMPLEREGION, COMPLEXREGION) or 0 (ERROR).
int GetUpdateRgn(HWND Wnd, HRGN Region, BOOL Erase);
HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint);
BOOL EndPaint(HWND Wnd, const PAINTSTRUCT* Paint);
// GetDC(nullptr) is the screen: a device context in screen coordinates over
// a buffer that holds what this program's windows show. What is drawn on it
// reaches the windows under it when it is released (tracking lines drawn by
// inverting, drawn twice, leave the windows as they were); outside the
// program's windows it has no effect. While a window is locked
// (LockWindowUpdate), its area is left alone unless DCX_LOCKWINDOWUPDATE.
HDC GetDC(HWND Wnd);
HDC GetWindowDC(HWND Wnd);
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
// Clip (with DCX_INTERSECTRGN or DCX_EXCLUDERGN) is in screen coordinates
// and stays the caller's. Wnd nullptr gives the screen: see GetDC.
HDC GetDCEx(HWND Wnd, HRGN Clip, DWORD Flags);
int ReleaseDC(HWND Wnd, HDC Dc);
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Returns the kind of region left invalid: 1 (NULLREGION), 2 (SIMPLEREGION)
// or 3 (COMPLEXREGION); UpdateRect receives its bounds.
int ScrollWindowEx(HWND Wnd, int Dx, int Dy, const RECT* Scroll, const RECT* Clip, HRGN Update,
                   RECT* UpdateRect, UINT Flags);
BOOL ScrollWindow(HWND Wnd, int Dx, int Dy, const RECT* Scroll, const RECT* Clip);
// Locks one window against drawing: device contexts of it, its children and
// the screen leave its area alone (unless DCX_LOCKWINDOWUPDATE), and what
// was kept from it is repainted when it is unlocked (LockWindowUpdate(nullptr)).
// FALSE while another window is locked.
BOOL LockWindowUpdate(HWND Wnd);

// ---- input ----------------------------------------------------------------
HWND SetCapture(HWND Wnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND Wnd);
HWND GetFocus();
HWND SetActiveWindow(HWND Wnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND Wnd);
HWND GetForegroundWindow();
SHORT GetKeyState(int VirtKey);
SHORT GetAsyncKeyState(int VirtKey);
BOOL GetKeyboardState(BYTE* KeyState);
BOOL SetKeyboardState(const BYTE* KeyState);
BOOL GetCursorPos(POINT* Pt);
// The pointer cannot leave the rectangle (screen coordinates) while it is
// set: positions the program sees are held inside it. nullptr frees it.
BOOL ClipCursor(const RECT* Rect);
BOOL GetClipCursor(RECT* Rect);
// Hot keys work while the program has the keyboard: a matching key goes to
// Wnd as WM_HOTKEY (wParam the id, lParam the modifiers and the key)
// instead of as key messages. Desktop-wide hot keys are the desktop's.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
constexpr UINT MOD_NOREPEAT = 0x4000;
BOOL RegisterHotKey(HWND Wnd, int Id, UINT Modifiers, UINT VirtKey);
BOOL UnregisterHotKey(HWND Wnd, int Id);
BOOL SetCursorPos(int X, int Y);
UINT GetDoubleClickTime();

// Mouse tracking: WM_MOUSELEAVE is posted when the pointer leaves the
// window's client area (onto a child, the frame, another window, or off the
// program's windows), WM_MOUSEHOVER when it rests within the hover
// rectangle (SPI_GETMOUSEHOVERWIDTH x HEIGHT) for the hover time; each ends
// its tracking. TME_NONCLIENT tracks the non-client area instead
// (WM_NCMOUSELEAVE, WM_NCMOUSEHOVER). Tracking a window the pointer is not
// over posts the leave at once.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* Event);


// Key data (lParam of key messages): repeat count in bits 0-15, scan code in
// 16-23, extended key 24, Alt down 29, previous state 30, transition 31.
constexpr LPARAM KF_EXTENDED_BIT = 1 << 24;

// ---- caret ----------------------------------------------------------------
// Bitmap nullptr: a solid caret that inverts Width x Height pixels;
// (HBITMAP)1: a grey one (inverts half the intensity); a bitmap: its size
// and pixels, combined with the screen by XOR (white inverts, black leaves
// alone). The bitmap's pixels are copied when the caret is made.
BOOL CreateCaret(HWND Wnd, HBITMAP Bitmap, int Width, int Height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND Wnd);
BOOL HideCaret(HWND Wnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(POINT* Pt);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT Milliseconds);

// ---- cursors --------------------------------------------------------------
// The system cursors; LoadCursorW(nullptr, IDC_...) gives their handles.
inline const WCHAR* const IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const WCHAR* const IDC_IBEAM = MAKEINTRESOURCEW(32513);
inline const WCHAR* const IDC_WAIT = MAKEINTRESOURCEW(32514);
inline const WCHAR* const IDC_CROSS = MAKEINTRESOURCEW(32515);
inline const WCHAR* const IDC_UPARROW = MAKEINTRESOURCEW(32516);
inline const WCHAR* const IDC_SIZENWSE = MAKEINTRESOURCEW(32642);
inline const WCHAR* const IDC_SIZENESW = MAKEINTRESOURCEW(32643);
inline const WCHAR* const IDC_SIZEWE = MAKEINTRESOURCEW(32644);
inline const WCHAR* const IDC_SIZENS = MAKEINTRESOURCEW(32645);
inline const WCHAR* const IDC_SIZEALL = MAKEINTRESOURCEW(32646);
inline const WCHAR* const IDC_NO = MAKEINTRESOURCEW(32648);
inline const WCHAR* const IDC_HAND = MAKEINTRESOURCEW(32649);
inline const WCHAR* const IDC_APPSTARTING = MAKEINTRESOURCEW(32650);
inline const WCHAR* const IDC_HELP = MAKEINTRESOURCEW(32651);
// A name (not a number) is one of the program's own cursor resources
// (WindowExtras.h: SetResourceLookup), whatever the instance: the program is
// one module. The same name gives the same handle; nullptr when it has none.
HCURSOR LoadCursorW(HINSTANCE Instance, const WCHAR* Name);
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL Show);
// The system cursor id (32512...) of a cursor handle, or 0 for a cursor of
// the program's own; the back end shows the nearest shape.
int CursorShapeId(HCURSOR Cursor);

// ---- system icons ----------------------------------------------------------
// The icons of the message kinds and the plain application icon;
// LoadIconW(nullptr, IDI_...) gives their handles, which need no freeing.
inline const WCHAR* const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline const WCHAR* const IDI_HAND = MAKEINTRESOURCEW(32513);
inline const WCHAR* const IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline const WCHAR* const IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline const WCHAR* const IDI_ASTERISK = MAKEINTRESOURCEW(32516);
inline const WCHAR* const IDI_ERROR = IDI_HAND;
inline const WCHAR* const IDI_WARNING = IDI_EXCLAMATION;
inline const WCHAR* const IDI_INFORMATION = IDI_ASTERISK;
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;
// Only the system icons load (an instance or a name gives nullptr).
HICON LoadIconW(HINSTANCE Instance, const WCHAR* Name);
// An icon made of pictures: a colour bitmap and a monochrome mask of the same
// size (a black mask pixel shows the colour, a white one lets through what is
// beneath). A 32-bit colour bitmap whose alpha bytes are not all 0 is drawn
// by its alpha (not premultiplied) and the mask is ignored.
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
// Copies the bitmaps: the caller keeps and frees its own. Colour alone (no
// mask) makes an opaque icon; no colour gives nullptr.
HICON CreateIconIndirect(const ICONINFO* Info);
// New copies of an icon's bitmaps (a 32-bit colour bitmap and the mask),
// which the caller deletes. The system icons give them drawn at the system
// icon size.
BOOL GetIconInfo(HICON Icon, ICONINFO* Info);
// Draws Icon with its top-left corner at (X, Y), Width x Height pixels (0
// with DI_DEFAULTSIZE, or 0 alone: the system icon size), over what is
// there; the step and brush of flicker-free drawing are not supported.
BOOL DrawIconEx(HDC DC, int X, int Y, HICON Icon, int Width, int Height, UINT Step, HBRUSH FlickerFree, UINT Flags);
BOOL DrawIcon(HDC DC, int X, int Y, HICON Icon);
// Frees an icon made by CreateIconIndirect (system icons need no freeing);
// FALSE for a handle that is no icon.
BOOL DestroyIcon(HICON Icon);

// ---- system metrics and colours -------------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_MOUSEWHEELPRESENT = 75;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
int GetSystemMetrics(int Index);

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

constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
constexpr UINT SPI_SETKEYBOARDCUES = 0x100B;  // PvParam is the new value
constexpr UINT SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000;
constexpr UINT SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001;
constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
BOOL SystemParametersInfoW(UINT Action, UINT UiParam, void* PvParam, UINT WinIni);

// ---- monitors -------------------------------------------------------------
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
HMONITOR MonitorFromWindow(HWND Wnd, DWORD Flags);
HMONITOR MonitorFromPoint(POINT Pt, DWORD Flags);
BOOL GetMonitorInfoW(HMONITOR Monitor, MONITORINFO* Info);

// ---- window scroll bars ----
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;
// Messages of scroll-bar controls; SB_CTL calls are sent to the control.
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// Window scroll bars (SB_HORZ, SB_VERT) appear when their range exceeds a
// page and disappear otherwise, unless SIF_DISABLENOSCROLL keeps them.
int SetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO* Info, BOOL Redraw);
BOOL GetScrollInfo(HWND Wnd, int Bar, SCROLLINFO* Info);
int SetScrollPos(HWND Wnd, int Bar, int Pos, BOOL Redraw);
int GetScrollPos(HWND Wnd, int Bar);
BOOL SetScrollRange(HWND Wnd, int Bar, int Min, int Max, BOOL Redraw);
BOOL GetScrollRange(HWND Wnd, int Bar, int* Min, int* Max);
BOOL ShowScrollBar(HWND Wnd, int Bar, BOOL Show);
BOOL EnableScrollBar(HWND Wnd, UINT Bar, UINT Arrows);
