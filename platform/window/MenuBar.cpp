/*
 * Attaches menus to windows that are not children and hands the drawing and running of their bar
 * to a replaceable set of hooks. The menu handle is kept in the window's Id field, which SetMenu,
 * GetMenu and PaintMenuBar share. Until a Paint hook is set the bar is a plain fill, and without
 * the tracking hooks the tracking calls do nothing.
 */
#include "platform/window/MenuBar.h"

#include "platform/window/WindowDC.h"
#include "platform/window/WindowManager.h"

namespace {
TMenuBarHooks& Hooks() {
  static TMenuBarHooks hooks;
  return hooks;
}
}  // namespace

void SetMenuBarHooks(const TMenuBarHooks& NewHooks) { Hooks() = NewHooks; }
const TMenuBarHooks& MenuBarHooks() { return Hooks(); }

BOOL SetMenu(HWND Wnd, HMENU Menu) {
  TWnd* w = Find(Wnd);
  if (!w || (w->Style & WS_CHILD)) return FALSE;
  w->Id = reinterpret_cast<LONG_PTR>(Menu);
  // The frame must be recalculated, because gaining or losing a bar moves the top of the client
  // area.
  SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

HMENU GetMenu(HWND Wnd) {
  TWnd* w = Find(Wnd);
  return (w && !(w->Style & WS_CHILD)) ? reinterpret_cast<HMENU>(w->Id) : nullptr;
}

// Draws the bar now (also from PaintFrame).
void PaintMenuBar(TWnd* W, HDC Dc) {
  int height = NonClientMenuHeight(W);
  if (!height) return;
  RECT bar{0, 0, W->Rect.right - W->Rect.left, W->Client.top};
  if (Hooks().Paint) Hooks().Paint(W->Handle, reinterpret_cast<HMENU>(W->Id), Dc, bar);
  else LayerFillRect(Dc, &bar, SysColorBrushValue(COLOR_MENUBAR));
}

BOOL DrawMenuBar(HWND Wnd) {
  TWnd* w = Find(Wnd);
  if (!w || !NonClientMenuHeight(w) || !IsVisibleChain(w)) return FALSE;
  HDC dc = GetDCEx(Wnd, nullptr, DCX_WINDOW);
  PaintMenuBar(w, dc);
  ReleaseDC(Wnd, dc);
  return TRUE;
}

void TrackMenuBar(HWND Wnd, POINT Screen, WPARAM Key) {
  TWnd* w = Find(Wnd);
  if (!w || !Hooks().Track || !GetMenu(Wnd)) return;
  Hooks().Track(Wnd, GetMenu(Wnd), Screen, Key);
}

void TrackWindowMenu(HWND Wnd, POINT Screen) {
  if (Find(Wnd) && Hooks().TrackSystemMenu) Hooks().TrackSystemMenu(Wnd, Screen);
}
