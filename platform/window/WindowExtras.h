#pragma once
// Calls of this window manager that have no counterpart in the Windows
// interface: what the graphics layer, the back ends and tests need.
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/window/WinUser.h"

// The update region of a window as rectangles in client coordinates (what
// GetUpdateRgn gives once the graphics layer's regions exist).
bool GetUpdateRects(HWND Wnd, std::vector<RECT>& Rects);
// The pixel buffer of a top-level window (ARGB32), or nullptr.
cairo_surface_t* GetWindowPixels(HWND TopLevel);
// Saves a top-level window's pixels as PNG; false on failure.
bool SaveWindowPng(HWND TopLevel, const std::string& FileName);
// The top-level window that owns a back-end surface.
HWND WindowFromSurface(std::uintptr_t Surface);
std::uintptr_t SurfaceOfWindow(HWND TopLevel);
// Runs the loop until no message, paint or due timer is left (tests and
// the headless back end's idle step); returns the number dispatched.
int PumpPendingMessages();
// The caret's state, for tests.
struct TCaretInfo {
  HWND Owner = nullptr;
  RECT Rect{};
  int HideCount = 0;
  bool Drawn = false;
};
TCaretInfo GetCaretInfo();

// Where the program's own resources come from (the resource data built into
// the program): the bytes of resource Name of type Type, nullptr when there
// is none. LoadCursorW finds the program's cursors (type "CURSOR") through
// it; the program sets it at start-up.
using TResourceLookup = void (*)(const std::string& Name, const std::string& Type, const void*& Data,
                                 std::size_t& Size);
void SetResourceLookup(TResourceLookup Lookup);
// The bytes of the program's resource Name of type Type through that lookup:
// Data nullptr and Size 0 when there is none, or while no lookup is set.
void FindProgramResource(const std::string& Name, const std::string& Type, const void*& Data, std::size_t& Size);
// A cursor resource: an X pixmap (XPM 3) whose values line gives the hot
// spot ("w h colours chars-per-pixel x y"), colours "#RRGGBB" or "None",
// at most 256 x 256. False when the text is not such a picture.
bool ParseCursorPixmap(const std::string& Text, TCursorImage& Image);

// Registers a class of the layer itself (the controls): found by every
// instance, never unregistered.
ATOM RegisterSystemClass(const WNDCLASSEXW& Class);
// Input methods for the focus window's surface: a password edit switches
// them off while it has the focus (as Windows detaches the input context),
// so nothing typed into it passes through an input method.
void SetImeEnabled(HWND Wnd, bool Enabled);
