#pragma once
// Text-carrying messages between ANSI and wide sides, in one place. The
// window manager calls these where an ANSI caller meets a wide procedure
// (SendMessageA, CallWindowProcA to a system class) or a wide caller meets
// an ANSI procedure (a window subclassed with SetWindowLongPtrA). Text goes
// through the ANSI code page as Windows converts it: lengths asked by an
// ANSI caller are its byte counts, buffers are filled up to their size.
#include <functional>

#include "platform/window/WinUser.h"

// How a message carries text.
enum class TTextCarrier : std::uint8_t {
  None,
  StringIn,    // lParam: a zero-terminated string (WM_SETTEXT, EM_REPLACESEL, LB_ADDSTRING...)
  TextOut,     // wParam: buffer size, lParam: the buffer; answers the length (WM_GETTEXT)
  TextLength,  // answers a text length (WM_GETTEXTLENGTH)
  LineOut,     // wParam: line; lParam: buffer whose first WORD is its size; no terminator (EM_GETLINE)
  ItemOut,     // wParam: item; lParam: a buffer large enough (LB_GETTEXT, CB_GETLBTEXT)
  ItemLength,  // wParam: item; answers its length (LB_GETTEXTLEN, CB_GETLBTEXTLEN)
};

// The carrier of Msg sent to Wnd. List and combo box items are text only
// when the control holds strings (its style says so, or it is not
// owner-drawn); otherwise lParam is item data and nothing is converted.
TTextCarrier TextCarrierOf(HWND Wnd, UINT Msg);

// Delivers one message with parameters of the receiving side.
using TDeliver = std::function<LRESULT(UINT Msg, WPARAM W, LPARAM L)>;

// The caller's text is ANSI, the receiver's UTF-16.
LRESULT DeliverAnsiToWide(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, const TDeliver& Deliver);
// The caller's text is UTF-16, the receiver's ANSI.
LRESULT DeliverWideToAnsi(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, const TDeliver& Deliver);

// Window procedures that take UTF-16 text although reached through the A
// calls (the system classes' procedures, which GetClassInfoA hands to
// subclassing code): CallWindowProcA converts for them.
void MarkProcWide(WNDPROC Proc);
bool IsWideProc(WNDPROC Proc);
