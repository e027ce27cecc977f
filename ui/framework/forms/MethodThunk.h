#pragma once
// Window procedures that call a method of an object, hidden utility windows,
// and the disabling of the thread's windows around modal loops.
#include <memory>
#include <vector>

#include "ui/framework/controls/Messages.h"

// A window procedure that calls Method with the message record and returns
// its Result. Each call makes a new procedure; FreeMethodThunk gives it back
// (nullptr is ignored). An exception that escapes Method is reported through
// TApp, never passed on to the window manager.
WNDPROC CreateMethodThunk(TWndMethod Method);
void FreeMethodThunk(WNDPROC Thunk);

// A hidden window of class "TPUtilWindow" (tool window, pop-up, 0 x 0, no
// owner) whose procedure calls Method when one is given.
HWND CreateUtilityWindow(TWndMethod Method);
void DestroyUtilityWindow(HWND Window);

// Disables every visible, enabled top-level window of this thread but Keep
// and records them; EnableThreadWindows enables again those that still exist.
struct TDisabledWindows {
  std::vector<HWND> Windows;
  // Where the focus was: disabling its window took it away. Enabling gives
  // it back when nothing else took it meanwhile (a dialog of the desktop
  // leaves our windows with no focus).
  HWND Focus = nullptr;
};
std::unique_ptr<TDisabledWindows> DisableThreadWindows(HWND Keep);
void EnableThreadWindows(std::unique_ptr<TDisabledWindows> List);

// The first visible, enabled top-level window of this thread other than
// Except and the application window, preferring one that is not top-most.
HWND FindFirstThreadWindow(HWND Except);
// Whether the active window belongs to this thread.
bool IsActiveWindowOfThread();
