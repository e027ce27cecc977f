#pragma once
// The message record every control handles, the framework's own component
// messages (0xB000-0xB0FF) and the notifications a parent reflects back to
// the child window they concern (0xBC00 + message).
#include <cstdint>
#include <functional>

#include "core/ui/Keys.h"
#include "platform/window/WinUser.h"

// A message as the window procedure receives it, with the answer.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// A method that takes a message (a control's WindowProc, a window hook).
using TWndMethod = std::function<void(TMessage& Message)>;

// Component messages.
constexpr UINT cmActivate = 0xB000;
constexpr UINT cmDeactivate = 0xB001;
constexpr UINT cmCancelMode = 0xB004;
constexpr UINT cmDialogKey = 0xB005;
constexpr UINT cmDialogChar = 0xB006;
constexpr UINT cmFocusChanged = 0xB007;
constexpr UINT cmParentColorChanged = 0xB009;
constexpr UINT cmHitTest = 0xB00A;
constexpr UINT cmVisibleChanged = 0xB00B;
constexpr UINT cmEnabledChanged = 0xB00C;
constexpr UINT cmColorChanged = 0xB00D;
constexpr UINT cmFontChanged = 0xB00E;
constexpr UINT cmCursorChanged = 0xB00F;
constexpr UINT cmTextChanged = 0xB012;
constexpr UINT cmMouseEnter = 0xB013;
constexpr UINT cmMouseLeave = 0xB014;
constexpr UINT cmMenuChanged = 0xB015;
constexpr UINT cmAppKeyDown = 0xB016;
constexpr UINT cmAppSysCommand = 0xB017;
constexpr UINT cmShowingChanged = 0xB019;
constexpr UINT cmEnter = 0xB01A;
constexpr UINT cmExit = 0xB01B;
constexpr UINT cmWantSpecialKey = 0xB01E;
constexpr UINT cmAppHook = 0xB020;
constexpr UINT cmRelease = 0xB021;
constexpr UINT cmSysColorChange = 0xB024;
constexpr UINT cmFontChange = 0xB026;
constexpr UINT cmTabStopChanged = 0xB028;
constexpr UINT cmUIActivate = 0xB029;
constexpr UINT cmControlListChange = 0xB02C;
constexpr UINT cmChildKey = 0xB02E;
constexpr UINT cmDrag = 0xB02F;
constexpr UINT cmHintShow = 0xB030;
constexpr UINT cmRecreateWindow = 0xB033;
constexpr UINT cmInvalidate = 0xB034;
constexpr UINT cmControlChange = 0xB036;
constexpr UINT cmChanged = 0xB037;

// The application window posts this to itself after it got the focus.
constexpr UINT cmAppFocus = 0xB01A;

// Reflected notifications: a parent hands message n back to the child window
// it concerns as cnBase + n.
constexpr UINT cnBase = 0xBC00;
constexpr UINT cnKeyDown = cnBase + WM_KEYDOWN;        // 0xBD00
constexpr UINT cnKeyUp = cnBase + WM_KEYUP;            // 0xBD01
constexpr UINT cnChar = cnBase + WM_CHAR;              // 0xBD02
constexpr UINT cnSysKeyDown = cnBase + WM_SYSKEYDOWN;  // 0xBD04
constexpr UINT cnSysChar = cnBase + WM_SYSCHAR;        // 0xBD06
constexpr UINT cnCommand = cnBase + WM_COMMAND;        // 0xBD11
constexpr UINT cnNotify = cnBase + WM_NOTIFY;          // 0xBC4E
constexpr UINT cnDrawItem = cnBase + WM_DRAWITEM;      // 0xBC2B
constexpr UINT cnMeasureItem = cnBase + WM_MEASUREITEM;
constexpr UINT cnHScroll = cnBase + WM_HSCROLL;
constexpr UINT cnVScroll = cnBase + WM_VSCROLL;
constexpr UINT cnCtlColorMsgBox = cnBase + WM_CTLCOLORMSGBOX;  // 0xBD32
constexpr UINT cnCtlColorStatic = cnBase + WM_CTLCOLORSTATIC;  // 0xBD38

// Mouse buttons and the shift state.
enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
using TShiftState = std::uint8_t;
// ssShift, ssAlt, ssCtrl, ssLeft and ssRight come from core/ui/Keys.h.
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

// A message's point: two signed 16-bit values in LParam.
inline POINT PointFromLParam(LPARAM L) { return POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)}; }
inline LPARAM PointToLParam(POINT P) { return MAKELPARAM(P.x, P.y); }
