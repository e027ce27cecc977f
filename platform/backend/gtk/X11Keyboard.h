#pragma once
// On an X server the installed keyboard layouts are the server's: the layouts
// of its _XKB_RULES_NAMES root window property, read at start and again when
// the server's keymap changes, with the active layout following the server's
// group. Other displays (Wayland) leave them to the other sources. Kept apart
// from the back end, whose names the X11 headers' macros would clash with.
#include <gdk/gdk.h>

bool IsX11Display(GdkDisplay* Display);
// Hands the server's layouts and its active group to the keyboard layer;
// nothing on a display that is not X11.
void ReadServerKeyboardLayouts(GdkDisplay* Display);
// Locks or unlocks Caps Lock on the X server; nothing on other displays.
void SetServerCapsLock(GdkDisplay* Display, bool On);
