/*
 * Reads the X server's keyboard layouts and active group into the keyboard layer, and sets Caps
 * Lock on the server. Each entry point first tests the display's kind, and a build without GDK's
 * X11 support keeps only stubs that do nothing or answer false.
 */
#include "platform/backend/gtk/X11Keyboard.h"

#include <string_view>

#ifdef GDK_WINDOWING_X11
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#endif

#include "platform/keyboard/Keyboard.h"

bool IsX11Display(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  return display && GDK_IS_X11_DISPLAY(display);
#else
  (void)display;
  return false;
#endif
}

void ReadServerKeyboardLayouts(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  if (!IsX11Display(display)) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // True asks only for an existing atom: None means no client has named this property, so there is
  // nothing to read.
  const Atom names = XInternAtom(x, "_XKB_RULES_NAMES", True);
  if (names == None) return;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // An X error during the read is swallowed here; GDK's default handler would end the program.
  gdk_x11_display_error_trap_push(display);
  const int status = XGetWindowProperty(x, DefaultRootWindow(x), names, 0, 1024, False, XA_STRING, &type, &format,
                                        &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  if (status == Success && data && type == XA_STRING && format == 8) {
    SetDisplayKeyboardLayouts(
        ParseXkbRulesNames(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count))));
    XkbStateRec state{};
    if (XkbGetState(x, XkbUseCoreKbd, &state) == Success) SetDisplayKeyboardGroup(state.group);
  }
  if (data) XFree(data);
#else
  (void)display;
#endif
}

void SetServerCapsLock(GdkDisplay* display, bool On) {
#ifdef GDK_WINDOWING_X11
  if (!IsX11Display(display)) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // Only LockMask is in the affected mask, so other locked modifiers keep their state.
  XkbLockModifiers(x, XkbUseCoreKbd, LockMask, On ? LockMask : 0);
  XFlush(x);
#else
  (void)display;
  (void)On;
#endif
}
