#pragma once
// The standard control classes the layer writes itself ("EDIT" and the
// others beside it): their styles, messages and notifications, with the
// numbers of the published ABI. The classes are registered with the window
// manager's system classes on first use (EnsureSystemClasses).
#include "platform/window/WinUser.h"

// ---- "EDIT" ----------------------------------------------------------------
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

constexpr UINT EM_GETSEL = 0x00B0;          // wParam, lParam: DWORD* start, end (or null); answers MAKELONG
constexpr UINT EM_SETSEL = 0x00B1;          // wParam start (-1: none), lParam end (-1: the end)
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SCROLL = 0x00B5;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;       // wParam line (-1: the caret's); -1 beyond the last
constexpr UINT EM_LINELENGTH = 0x00C1;      // wParam a character index (-1: the unselected rest of the lines)
constexpr UINT EM_REPLACESEL = 0x00C2;      // wParam can undo, lParam the text
constexpr UINT EM_GETLINE = 0x00C4;         // wParam line; lParam buffer whose first WORD is its size
constexpr UINT EM_LIMITTEXT = 0x00C5;       // wParam the limit (0: the largest)
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;    // wParam a character index (-1: the caret's line)
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;  // wParam the character (0: show the text)
constexpr UINT EM_SETMARGINS = 0x00D3;      // wParam EC_* bits, lParam MAKELONG(left, right)
constexpr UINT EM_GETMARGINS = 0x00D4;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_POSFROMCHAR = 0x00D6;     // answers MAKELONG(x, y) in client coordinates
constexpr UINT EM_CHARFROMPOS = 0x00D7;     // lParam MAKELONG(x, y); answers MAKELONG(char, line)
constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
constexpr WPARAM EC_USEFONTINFO = 0xFFFF;

// Notifications: WM_COMMAND to the parent, HIWORD(wParam) the code.
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_HSCROLL = 0x0601;
constexpr WORD EN_VSCROLL = 0x0602;

// ---- "LISTBOX" and "COMBOBOX": the messages that carry text ------------------
// (The window manager converts them for ANSI windows when the control holds
// strings: LBS_HASSTRINGS / CBS_HASSTRINGS or not owner-drawn.)
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_HASSTRINGS = 0x0200;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_DIR = 0x018D;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_ADDFILE = 0x0196;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;

constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DIR = 0x0145;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

// Error answers of list and combo boxes.
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT CB_ERR = -1;
