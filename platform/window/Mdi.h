#pragma once
// Multiple-document windows: the "MDICLIENT" class, the default procedures
// of frames and children, and the MDI accelerators. Children draw their
// frames through the window manager; a maximised child hides its frame and
// the frame's menu bar carries its system menu and buttons (the menu code
// asks MdiMaximizedChild which child that is).
#include "platform/window/WinUser.h"

struct CLIENTCREATESTRUCT {
  HANDLE hWindowMenu;
  UINT idFirstChild;
};

struct MDICREATESTRUCTW {
  const WCHAR* szClass;
  const WCHAR* szTitle;
  HANDLE hOwner;
  int x;
  int y;
  int cx;
  int cy;
  DWORD style;
  LPARAM lParam;
};

constexpr DWORD MDIS_ALLCHILDSTYLES = 0x0001;
constexpr WPARAM MDITILE_VERTICAL = 0x0000;
constexpr WPARAM MDITILE_HORIZONTAL = 0x0001;
constexpr WPARAM MDITILE_SKIPDISABLED = 0x0002;

LRESULT DefFrameProcW(HWND Frame, HWND Client, UINT Msg, WPARAM W, LPARAM L);
LRESULT DefMDIChildProcW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
// The same for windows whose procedure takes ANSI text (text, creation and
// character messages in the ANSI code page).
LRESULT DefFrameProcA(HWND Frame, HWND Client, UINT Msg, WPARAM W, LPARAM L);
LRESULT DefMDIChildProcA(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
// Ctrl+F4, Ctrl+F6, Ctrl+Tab (with Shift backwards) for the active child.
BOOL TranslateMDISysAccel(HWND Client, MSG* Msg);

// The maximised child of an MDI frame, or nullptr.
HWND MdiMaximizedChild(HWND Frame);
// The title the desktop shows for a frame: its text, and while a child is
// maximised " - [child text]" after it.
std::u16string MdiFrameTitle(HWND Frame);
