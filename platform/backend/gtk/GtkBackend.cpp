/*
 * Turns GTK's signals into a queue of TBackendEvent values and carries the program's requests for
 * windows, cursors, clipboard, drags and dialogs over to GTK. Each surface is a GTK window holding
 * one drawing area; its static handlers get the TGtkSurface as their data and reach the shared
 * queue through theBackend. The program pulls events with PollEvent, which runs GTK's main loop
 * only when the queue is empty, and sleeps in WaitForEvents. Pixels go the other way: Present
 * keeps a reference and marks damage, and OnDraw paints later. The dialogs, DragData and foreign
 * clipboard reads run the main loop inside the call, so events may be queued meanwhile.
 */
#include "platform/backend/gtk/GtkBackend.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/backend/gtk/GtkFileChooser.h"
#include "platform/backend/gtk/GtkFileIcons.h"
#include "platform/backend/gtk/GtkThemeEngine.h"
#include "platform/backend/gtk/X11Keyboard.h"
#include "platform/fonts/FontEngine.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/nls/CodePages.h"
#include "platform/sound/Sound.h"
#include "platform/system/QuilloraError.h"
#include "platform/themes/VisualStyles.h"
#include "platform/window/WinUser.h"

namespace {

class TGtkBackend;
// The live back end, for handlers whose data is a surface or nothing at all. It is set as the last
// step of the constructor and cleared as the last step of the destructor body, so callbacks that
// may run outside that span test it for null.
TGtkBackend* theBackend = nullptr;

// The state behind one surface id. GTK's handlers hold its raw address, so it is kept on the heap
// through a unique_ptr in Surfaces and must not be moved or freed before its window is destroyed.
struct TGtkSurface {
  TSurfaceId Id = 0;
  GtkWidget* Window = nullptr;
  GtkWidget* Area = nullptr;
  GtkIMContext* Im = nullptr;
  // A counted reference to the surface last given to Present, not a copy of its pixels; null until
  // the first Present.
  cairo_surface_t* Pixels = nullptr;
  // The screen rectangle last asked for or last reported. OnConfigure compares against it, so a
  // move that ends where the program asked gives no event.
  RECT Rect{};
  TSurfaceId Owner = 0;  // the surface it stays above (0: none)
  // Gathers the text the input method commits while OnKey is inside its filter call. Filtering
  // tells OnCommit to put the text here instead of queueing it, so that OnKey can compare it with
  // the key first.
  std::string CommitDuringFilter;
  bool Filtering = false;
  bool ImeEnabled = true;  // off while a password edit has the focus
  bool HasFocus = false;
  bool Iconified = false;  // as the desktop last said
  // The state the program last asked for or was last told. OnWindowState reports only what differs
  // from it.
  bool WantIconified = false;
};

void OnKeysChanged(GdkKeymap*, gpointer display) { ReadServerKeyboardLayouts(static_cast<GdkDisplay*>(display)); }

// Fonts installed or removed while the program runs: the top-level windows
// hear of it once (WM_FONTCHANGE), as the system tells them; reading the
// fonts again makes the configuration current.
gboolean OnFontWatch(gpointer) {
  // Set while an outdated configuration has already been announced, so the repeating timer posts
  // one message per change. It falls back to false once the configuration is current again, and
  // the next change is then announced anew.
  static bool told = false;
  if (!fonts::FontConfigurationOutdated()) {
    told = false;
  } else if (!told) {
    told = true;
    PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  }
  return G_SOURCE_CONTINUE;
}

// A null pointer gives an empty string instead of reaching the conversion.
std::u16string FromUtf8(const char* s) { return s ? Utf8ToWide(s) : std::u16string(); }

// Translates GDK's state mask into the program's own bits; MOD1 is taken as Alt and MOD5 as AltGr.
// In a key event the state is that before the key took effect: pressing Ctrl alone arrives without
// the control bit, and the letter pressed after it arrives with the bit set.
std::uint32_t Modifiers(guint state) {
  std::uint32_t m = 0;
  if (state & GDK_SHIFT_MASK) m |= MOD_SHIFT_DOWN;
  if (state & GDK_CONTROL_MASK) m |= MOD_CONTROL_DOWN;
  if (state & GDK_MOD1_MASK) m |= MOD_ALT_DOWN;
  if (state & GDK_MOD5_MASK) m |= MOD_ALTGR_DOWN;
  if (state & GDK_LOCK_MASK) m |= MOD_CAPSLOCK_ON;
  return m;
}

// Gives the CSS cursor name that gdk_cursor_new_from_name looks up. An id not listed gives
// "default"; SetCursorImage relies on that when it falls back to 32512.
const char* CursorName(int id) {
  switch (id) {
    case 32513: return "text";
    case 32514: return "wait";
    case 32515: return "crosshair";
    case 32642: return "nwse-resize";
    case 32643: return "nesw-resize";
    case 32644: return "ew-resize";
    case 32645: return "ns-resize";
    case 32646: return "move";
    case 32648: return "not-allowed";
    case 32649: return "pointer";
    case 32650: return "progress";
    case 32651: return "help";
    default: return "default";
  }
}

// Names that all stand for plain text. For these GTK does the conversion to and from UTF-8, while
// other types travel as raw bytes. The comparison is exact, including case and the charset
// parameter.
bool IsTextTarget(const std::string& mime) {
  return mime == "text/plain;charset=utf-8" || mime == "UTF8_STRING" || mime == "text/plain" || mime == "STRING" ||
         mime == "TEXT";
}

// One instance at a time is assumed, since constructor and destructor set and clear the single
// theBackend pointer that the static handlers work through.
class TGtkBackend : public TBackend {
 public:
  TGtkBackend() {
    // Everything is drawn with cairo, nothing with OpenGL; unless told not
    // to, GDK opens the desktop's GL driver at start only to choose its
    // visuals (some 50 MB resident with the software renderer of a machine
    // without a graphics card). A GDK_GL the user set stands, and programs
    // started from here inherit the environment as it was.
    const bool userSetGl = g_getenv("GDK_GL") != nullptr;
    if (!userSetGl) g_setenv("GDK_GL", "disable", TRUE);
    // gtk_init_check reports a missing display where gtk_init would end the process. The result is
    // kept and tested only after the variable has been taken back, so a failed start leaves the
    // environment as it was too.
    const bool initialised = gtk_init_check(nullptr, nullptr);
    if (!userSetGl) g_unsetenv("GDK_GL");
    if (!initialised)
      throw EQuilloraError("Cannot open the display. Start the program on a desktop session.");
    // Sizes on the screen follow the desktop's font resolution when it says
    // more than 96 dots per inch (GDK's own scale factor is applied apart).
    if (const double dpi = gdk_screen_get_resolution(gdk_screen_get_default()); dpi > 96) {
      // Rounds to the nearest whole number, so 119.6 becomes 120. At 96 or below, which includes
      // the -1 GDK gives when no resolution is set, the metrics are left alone.
      const int d = static_cast<int>(dpi + 0.5);
      SetDisplayMetrics(0, 0, d, d);
    }
    Clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // An empty object used only for its identity: the clipboard is claimed in its name, and
    // comparing the current owner with it tells the program's own contents from another
    // application's.
    ClipOwner = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    g_signal_connect(Clipboard, "owner-change", G_CALLBACK(OnOwnerChange), this);
    // The desktop's sound theme and whether it plays event sounds.
    gchar* soundTheme = nullptr;
    gboolean eventSounds = TRUE;
    g_object_get(gtk_settings_get_default(), "gtk-sound-theme-name", &soundTheme, "gtk-enable-event-sounds",
                 &eventSounds, nullptr);
    sound::SetSoundTheme(soundTheme ? soundTheme : "freedesktop", eventSounds != FALSE);
    // g_object_get handed over a copy of the string, which has to be freed here; g_free accepts
    // null.
    g_free(soundTheme);
    if (GdkDisplay* display = gdk_display_get_default(); IsX11Display(display)) {
      // Read once now because the signal connected below tells only of later changes.
      ReadServerKeyboardLayouts(display);
      KeysChanged = g_signal_connect(gdk_keymap_get_for_display(display), "keys-changed", G_CALLBACK(OnKeysChanged),
                                     display);
    }
    FontWatch = g_timeout_add_seconds(2, OnFontWatch, nullptr);
    // The desktop's theme changing (or its dark variant being asked for):
    // controls are drawn in the new one.
    for (const char* property : {"notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme"})
      ThemeWatches.push_back(g_signal_connect(gtk_settings_get_default(), property, G_CALLBACK(OnThemeChanged), this));
    // Set after everything that can throw here: when the display cannot be opened the pointer
    // stays null, and the screenshot functions at the end simply return false.
    theBackend = this;
  }
  ~TGtkBackend() override {
    if (FontWatch) g_source_remove(FontWatch);
    // The settings object outlives the back end and these handlers carry this as their data, so
    // they must be off before the members go.
    for (gulong watch : ThemeWatches) g_signal_handler_disconnect(gtk_settings_get_default(), watch);
    if (KeysChanged) g_signal_handler_disconnect(gdk_keymap_get_for_display(gdk_display_get_default()), KeysChanged);
    for (auto& [id, s] : Surfaces) {
      if (s->Pixels) cairo_surface_destroy(s->Pixels);
      if (s->Im) g_object_unref(s->Im);
      if (s->Window) gtk_widget_destroy(s->Window);
    }
    g_object_unref(ClipOwner);
    // An entry can be null, because SetCursorImage also remembers the images it could make no
    // cursor from.
    for (auto& [id, c] : ImageCursors)
      if (c) g_object_unref(c);
    if (Out.Context) g_object_unref(Out.Context);
    if (LastPress) gdk_event_free(LastPress);
    theBackend = nullptr;
  }

  const char* Name() const override { return "gtk"; }

  // Builds the window and its drawing area without showing them; ShowSurface does that. Ids count
  // up from 1, which leaves 0 free to mean no surface. An Owner that is not in Surfaces is passed
  // over, and the surface then starts without one.
  TSurfaceId CreateSurface(TSurfaceKind Kind, const RECT& Rect, TSurfaceId Owner) override {
    auto s = std::make_unique<TGtkSurface>();
    s->Id = NextId++;
    s->Rect = Rect;
    // A GTK_WINDOW_POPUP is not managed by the window manager: it gets no frame and stays where it
    // is put, as menus and drop-down lists need.
    s->Window = gtk_window_new(Kind == TSurfaceKind::Popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(s->Window);
    switch (Kind) {
      case TSurfaceKind::Dialog: gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_DIALOG); break;
      case TSurfaceKind::Tool: gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_UTILITY); break;
      case TSurfaceKind::Popup: gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_POPUP_MENU); break;
      default: break;
    }
    if (auto it = Surfaces.find(Owner); it != Surfaces.end()) {
      gtk_window_set_transient_for(win, GTK_WINDOW(it->second->Window));
      s->Owner = Owner;
    }
    // GTK does not accept a window size below 1, so an empty rectangle such as left 10, right 10
    // gives a width of 1 rather than 0.
    gtk_window_set_default_size(win, std::max<LONG>(1, Rect.right - Rect.left), std::max<LONG>(1, Rect.bottom - Rect.top));
    gtk_window_move(win, Rect.left, Rect.top);
    s->Area = gtk_drawing_area_new();
    // A drawing area does not take the keyboard focus by default; without this the
    // gtk_widget_grab_focus calls in ShowSurface and OnButton would have no effect.
    gtk_widget_set_can_focus(s->Area, TRUE);
    // A drawing area receives only the events selected for it, so a handler connected below stays
    // silent if its mask is missing here. With GDK_SMOOTH_SCROLL_MASK, devices that support it
    // send fractional deltas, which OnScroll handles as a case of its own.
    gtk_widget_add_events(s->Area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                       GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_LEAVE_NOTIFY_MASK);
    gtk_container_add(GTK_CONTAINER(s->Window), s->Area);
    s->Im = gtk_im_multicontext_new();
    // Stays valid after the unique_ptr is moved into the map, since only the pointer moves and not
    // the object it owns.
    TGtkSurface* raw = s.get();
    g_signal_connect(s->Area, "draw", G_CALLBACK(OnDraw), raw);
    g_signal_connect(s->Area, "button-press-event", G_CALLBACK(OnButton), raw);
    g_signal_connect(s->Area, "button-release-event", G_CALLBACK(OnButton), raw);
    g_signal_connect(s->Area, "motion-notify-event", G_CALLBACK(OnMotion), raw);
    g_signal_connect(s->Area, "scroll-event", G_CALLBACK(OnScroll), raw);
    g_signal_connect(s->Area, "leave-notify-event", G_CALLBACK(OnLeave), raw);
    // Keys are taken from the window rather than from the area, ahead of GTK's own window key
    // handling. OnKey returns TRUE, so GTK does not use Tab or the arrow keys to move its focus.
    g_signal_connect(s->Window, "key-press-event", G_CALLBACK(OnKey), raw);
    g_signal_connect(s->Window, "key-release-event", G_CALLBACK(OnKey), raw);
    g_signal_connect(s->Window, "delete-event", G_CALLBACK(OnDelete), raw);
    g_signal_connect(s->Window, "configure-event", G_CALLBACK(OnConfigure), raw);
    g_signal_connect(s->Window, "focus-in-event", G_CALLBACK(OnFocus), raw);
    g_signal_connect(s->Window, "focus-out-event", G_CALLBACK(OnFocus), raw);
    g_signal_connect(s->Window, "window-state-event", G_CALLBACK(OnWindowState), raw);
    g_signal_connect(s->Im, "commit", G_CALLBACK(OnCommit), raw);
    // Drops from other applications: every target is looked at by the
    // program itself.
    gtk_drag_dest_set(s->Area, static_cast<GtkDestDefaults>(0), nullptr, 0,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    // With no GtkDestDefaults given, GTK neither accepts nor finishes a drag by itself: DragStatus
    // answers the motions, DragData fetches the contents and DragFinished ends the drop.
    g_signal_connect(s->Area, "drag-motion", G_CALLBACK(OnDragMotion), raw);
    g_signal_connect(s->Area, "drag-leave", G_CALLBACK(OnDragLeave), raw);
    g_signal_connect(s->Area, "drag-drop", G_CALLBACK(OnDragDrop), raw);
    g_signal_connect(s->Area, "drag-data-received", G_CALLBACK(OnDragDataReceived), raw);
    // Drags of ours to other applications start from the drawing area.
    g_signal_connect(s->Area, "drag-data-get", G_CALLBACK(OnDragDataGet), raw);
    g_signal_connect(s->Area, "drag-end", G_CALLBACK(OnDragEnd), raw);
    g_signal_connect(s->Area, "drag-failed", G_CALLBACK(OnDragFailed), raw);
    TSurfaceId id = s->Id;
    Surfaces[id] = std::move(s);
    return id;
  }

  // Unties the surface from all that refers to it before the window goes: owned surfaces lose
  // their owner, and a pointer grab or outgoing drag ends while the surface can still be looked up
  // in the map. An unknown id is ignored.
  void DestroySurface(TSurfaceId Surface) override {
    auto it = Surfaces.find(Surface);
    if (it == Surfaces.end()) return;
    TGtkSurface* s = it->second.get();
    for (auto& [id, other] : Surfaces)
      if (other->Owner == Surface) {
        other->Owner = 0;
        gtk_window_set_transient_for(GTK_WINDOW(other->Window), nullptr);
      }
    if (Grabbed == Surface) SetPointerGrab(Surface, false);
    if (Out.Context && Out.Surface == Surface) EndDragOut(0);
    if (s->Pixels) cairo_surface_destroy(s->Pixels);
    g_object_unref(s->Im);
    // The handlers connected to this window hold s, so the window must be destroyed before the
    // erase below frees it.
    gtk_widget_destroy(s->Window);
    Surfaces.erase(it);
    // Done last so that whatever the steps above queued goes as well: the DragSourceEnd that
    // EndDragOut has just pushed carries this id and is dropped here, so the program does not hear
    // of it.
    Events.erase(std::remove_if(Events.begin(), Events.end(), [&](const TBackendEvent& e) { return e.Surface == Surface; }),
                 Events.end());
  }

  void ShowSurface(TSurfaceId Surface, bool Show, bool Activate) override {
    TGtkSurface* s = Get(Surface);
    if (!s) return;
    if (Show) {
      // Must be set before the window is mapped, as it decides whether showing it asks for the
      // focus. A surface shown with Activate false should leave the keyboard where it is.
      gtk_window_set_focus_on_map(GTK_WINDOW(s->Window), Activate);
      gtk_widget_show_all(s->Window);
      // The input method needs the area's GdkWindow, which exists only once the widget is
      // realized; that is why this is done here and not in CreateSurface.
      gtk_im_context_set_client_window(s->Im, gtk_widget_get_window(s->Area));
      if (Activate) {
        gtk_window_present(GTK_WINDOW(s->Window));
        gtk_widget_grab_focus(s->Area);
      }
      RaiseOwned(Surface);
    } else {
      gtk_widget_hide(s->Window);
    }
  }

  // Stores the rectangle before asking for it. If the window manager obeys, OnConfigure finds the
  // same values and stays quiet; if top 100 was asked for and 124 came out, the difference is
  // reported as a Configure event.
  void MoveSurface(TSurfaceId Surface, const RECT& Rect) override {
    TGtkSurface* s = Get(Surface);
    if (!s) return;
    s->Rect = Rect;
    gtk_window_move(GTK_WINDOW(s->Window), Rect.left, Rect.top);
    gtk_window_resize(GTK_WINDOW(s->Window), std::max<LONG>(1, Rect.right - Rect.left),
                      std::max<LONG>(1, Rect.bottom - Rect.top));
  }

  void SetSurfaceOwner(TSurfaceId Surface, TSurfaceId Owner) override {
    TGtkSurface* s = Get(Surface);
    if (!s || s->Owner == Owner) return;
    // A surface cannot own itself; that case, like an unknown id, counts as having no owner.
    TGtkSurface* o = Owner != Surface ? Get(Owner) : nullptr;
    s->Owner = o ? Owner : 0;
    gtk_window_set_transient_for(GTK_WINDOW(s->Window), o ? GTK_WINDOW(o->Window) : nullptr);
    if (o && gtk_widget_get_visible(s->Window)) RaiseOwned(Owner);
  }

  // Puts the shown surfaces that Surface owns, and theirs, above it. A
  // window manager does so for the transient windows; without one, an
  // owner brought to the front would cover its dialogs.
  void RaiseOwned(TSurfaceId Surface, int Depth = 0) {
    // Ends the recursion when owners form a ring, such as A owning B and B owning A. The test on
    // id below catches only a surface that owns itself.
    if (Depth > 16) return;
    for (auto& [id, other] : Surfaces) {
      if (other->Owner != Surface || id == Surface || !gtk_widget_get_visible(other->Window)) continue;
      if (GdkWindow* w = gtk_widget_get_window(other->Window)) gdk_window_raise(w);
      // The children are raised after their owner, so the deepest in a chain ends on top: main
      // window, then dialog, then the dialog's own message box.
      RaiseOwned(id, Depth + 1);
    }
  }

  void SetSurfaceTitle(TSurfaceId Surface, const std::u16string& Title) override {
    if (TGtkSurface* s = Get(Surface)) gtk_window_set_title(GTK_WINDOW(s->Window), WideToUtf8(Title).c_str());
  }

  void MinimizeSurface(TSurfaceId Surface, bool Minimize) override {
    TGtkSurface* s = Get(Surface);
    if (!s) return;
    // Recorded before the request, so the state change GTK reports afterwards matches it and is
    // not sent back to the program as news.
    s->WantIconified = Minimize;
    if (Minimize) gtk_window_iconify(GTK_WINDOW(s->Window));
    else gtk_window_deiconify(GTK_WINDOW(s->Window));
  }

  void ActivateSurface(TSurfaceId Surface) override {
    TGtkSurface* s = Get(Surface);
    // Presenting is left out when the window is already active or is hidden; a call for a hidden
    // surface therefore does not show it. The owned windows are put in order in either case.
    if (s && gtk_widget_get_visible(s->Window) && !gtk_window_is_active(GTK_WINDOW(s->Window)))
      gtk_window_present(GTK_WINDOW(s->Window));
    if (s) RaiseOwned(Surface);
  }

  // Paints nothing itself: it keeps the surface and queues the damaged rectangles, and OnDraw runs
  // later from the main loop. New pixels given with an empty Damage list appear only when
  // something else causes a redraw.
  void Present(TSurfaceId Surface, cairo_surface_t* Pixels, const std::vector<RECT>& Damage) override {
    TGtkSurface* s = Get(Surface);
    if (!s) return;
    if (s->Pixels != Pixels) {
      if (s->Pixels) cairo_surface_destroy(s->Pixels);
      // The reference keeps the pixels alive until the delayed draw, even if the caller lets go of
      // its own. Since nothing is copied, later drawing into the same surface shows at the next
      // redraw, and the caller has only to report the damage.
      s->Pixels = cairo_surface_reference(Pixels);
    }
    for (const RECT& r : Damage) gtk_widget_queue_draw_area(s->Area, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

  bool PollEvent(TBackendEvent& Event) override {
    if (Events.empty()) {
      // Bounds the work of one call: redraws and timers can keep GTK busy without yielding an
      // event for the program, and after 200 rounds the caller gets control back all the same.
      int budget = 200;
      while (gtk_events_pending() && budget-- > 0) gtk_main_iteration_do(FALSE);
    }
    if (Events.empty()) return false;
    Event = std::move(Events.front());
    Events.pop_front();
    return true;
  }

  // Sleeps until the main loop has handled something. That need not queue an event, so the caller
  // has to poll again and expect to find nothing. A negative TimeoutMs waits without limit; with
  // events already queued it returns at once.
  void WaitForEvents(std::int64_t TimeoutMs) override {
    if (!Events.empty()) return;
    guint source = 0;
    bool fired = false;
    if (TimeoutMs >= 0) {
      // The timeout's only task is to end the blocking iteration below. The value is capped
      // because the 64-bit wait has to fit GLib's 32-bit interval.
      source = g_timeout_add(static_cast<guint>(std::min<std::int64_t>(TimeoutMs, G_MAXINT)), OnTimeout, &fired);
    }
    gtk_main_iteration_do(TRUE);
    // A timeout that fired has already removed itself, and removing it again would make GLib
    // complain. One that has not fired must go now, since it points at the local variable fired.
    if (source && !fired) g_source_remove(source);
  }

  // Makes a blocking iteration in WaitForEvents return even though no event arrived. GLib allows
  // this call from any thread.
  void Wake() override { g_main_context_wakeup(nullptr); }

  // Converts GLib's microseconds to milliseconds. The clock is monotonic, so setting the system
  // time does not disturb intervals measured with it.
  std::uint64_t TickCount() override { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }

  // Captures the pointer for one surface. The FALSE for owner_events makes pointer events go to
  // this area's window even over the program's other windows. A release counts only from the
  // surface recorded in Grabbed, so a late one from another surface does not end the current grab.
  void SetPointerGrab(TSurfaceId Surface, bool Grab) override {
    TGtkSurface* s = Get(Surface);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (Grab && s && gtk_widget_get_window(s->Area)) {
      gdk_seat_grab(seat, gtk_widget_get_window(s->Area), GDK_SEAT_CAPABILITY_POINTER, FALSE, nullptr, nullptr,
                    nullptr, nullptr);
      Grabbed = Surface;
    } else if (!Grab && Grabbed == Surface) {
      gdk_seat_ungrab(seat);
      Grabbed = 0;
    }
  }

  // Only remembers the rectangle and corrects the pointer once; from then on OnMotion enforces the
  // limit by warping a pointer that has strayed. Null lifts the confinement.
  void ConfinePointer(const RECT* Screen) override {
    Confined = Screen != nullptr;
    if (Screen) ConfineRect = *Screen;
    if (!Confined) return;
    // A pointer outside the rectangle is brought in at once.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    GdkScreen* screen = nullptr;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    KeepInside(pointer, screen, x, y);
  }

  // While PointerHidden is set, SetCursorShape and SetCursorImage return early, or the next mouse
  // move could bring the pointer back. Showing it again sets a plain arrow, which lasts until one
  // of those two is called.
  void SetPointerHidden(bool Hidden) override {
    PointerHidden = Hidden;
    for (auto& [id, s] : Surfaces) {
      GdkWindow* w = gtk_widget_get_window(s->Area);
      if (!w) continue;
      GdkCursor* c = gdk_cursor_new_for_display(gdk_display_get_default(), Hidden ? GDK_BLANK_CURSOR : GDK_LEFT_PTR);
      gdk_window_set_cursor(w, c);
      if (c) g_object_unref(c);
    }
  }

  // Warps the pointer at root (X, Y) into the confining rectangle; true
  // when it was outside.
  bool KeepInside(GdkDevice* Pointer, GdkScreen* Screen, gint& X, gint& Y) {
    if (!Confined || !Pointer) return false;
    // Right and bottom are exclusive: with left 100 and right 200, an X of 250 becomes 199. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow; an empty rectangle from 100 to 100 pins X to 100.
    const gint cx = std::clamp<gint>(X, ConfineRect.left, std::max(ConfineRect.left, ConfineRect.right - 1));
    const gint cy = std::clamp<gint>(Y, ConfineRect.top, std::max(ConfineRect.top, ConfineRect.bottom - 1));
    if (cx == X && cy == Y) return false;
    gdk_device_warp(Pointer, Screen ? Screen : gdk_screen_get_default(), cx, cy);
    // The new place is written back so that OnMotion can shift its event by the same distance.
    X = cx;
    Y = cy;
    return true;
  }

  void SetCursorShape(TSurfaceId Surface, int CursorId) override {
    TGtkSurface* s = Get(Surface);
    if (!s || !gtk_widget_get_window(s->Area) || PointerHidden) return;
    GdkCursor* c = gdk_cursor_new_from_name(gdk_display_get_default(), CursorName(CursorId));
    gdk_window_set_cursor(gtk_widget_get_window(s->Area), c);
    if (c) g_object_unref(c);
  }

  // Makes a cursor once for each Image.Id and reuses it afterwards without looking at the pixels
  // again. An id must therefore stand for one unchanging image; altered pixels need a new id.
  void SetCursorImage(TSurfaceId Surface, const TCursorImage& Image) override {
    TGtkSurface* s = Get(Surface);
    if (!s || !gtk_widget_get_window(s->Area) || PointerHidden) return;
    auto it = ImageCursors.find(Image.Id);
    if (it == ImageCursors.end()) {
      GdkCursor* made = nullptr;
      if (Image.Width > 0 && Image.Height > 0 &&
          Image.Pixels.size() == static_cast<std::size_t>(Image.Width) * Image.Height) {
        // Reached only when the pixel count is exactly width times height, so the loops below stay
        // within Image.Pixels. Otherwise made stays null.
        GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, Image.Width, Image.Height);
        guchar* px = gdk_pixbuf_get_pixels(pb);
        int stride = gdk_pixbuf_get_rowstride(pb);
        for (int y = 0; y < Image.Height; ++y)
          for (int x = 0; x < Image.Width; ++x) {
            std::uint32_t v = Image.Pixels[static_cast<std::size_t>(y) * Image.Width + x];
            guchar* p = px + y * stride + x * 4;
            // Splits a word with alpha in the top byte into the byte order R, G, B, A that a
            // pixbuf uses: 0x80FF4020 becomes FF, 40, 20, 80. Rows are addressed through the
            // pixbuf's stride, which may be larger than width times 4.
            p[0] = static_cast<guchar>(v >> 16);
            p[1] = static_cast<guchar>(v >> 8);
            p[2] = static_cast<guchar>(v);
            p[3] = static_cast<guchar>(v >> 24);
          }
        made = gdk_cursor_new_from_pixbuf(gdk_display_get_default(), pb, Image.HotX, Image.HotY);
        g_object_unref(pb);
      }
      // A null result is stored too, so an unusable image is not tried again at each call; the
      // check below then shows the default shape instead.
      it = ImageCursors.emplace(Image.Id, made).first;
    }
    if (!it->second) {
      SetCursorShape(Surface, 32512);
      return;
    }
    gdk_window_set_cursor(gtk_widget_get_window(s->Area), it->second);
  }

  // Tells the input method where the caret is, relative to the area's window, so that its
  // candidate list can open beside the text.
  void SetImeCursor(TSurfaceId Surface, const RECT& Rect) override {
    TGtkSurface* s = Get(Surface);
    if (!s) return;
    GdkRectangle r{Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top};
    gtk_im_context_set_cursor_location(s->Im, &r);
  }

  void SetImeEnabled(TSurfaceId Surface, bool Enabled) override {
    TGtkSurface* s = Get(Surface);
    if (!s || s->ImeEnabled == Enabled) return;
    s->ImeEnabled = Enabled;
    if (!Enabled) {
      // Drops a half-composed character before the focus is taken away, so that it cannot turn up
      // in the password edit.
      gtk_im_context_reset(s->Im);
      gtk_im_context_focus_out(s->Im);
    } else if (s->HasFocus) {
      gtk_im_context_focus_in(s->Im);
    }
  }

  POINT PointerPosition() override {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    return POINT{x, y};
  }

  void ClipboardSet(const std::vector<TClipboardItem>& Items) override {
    // Stored before the clipboard is claimed, because OnClipboardGet answers from this list. GTK
    // is given only the names of the types; the data are handed out when somebody pastes.
    ClipItems = Items;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    // The item's index goes along as GTK's info value and comes back in OnClipboardGet to find the
    // item. One text item is entered under several target names that share its index.
    guint info = 0;
    for (const auto& item : Items) {
      if (IsTextTarget(item.MimeType)) gtk_target_list_add_text_targets(list, info);
      else gtk_target_list_add(list, gdk_atom_intern(item.MimeType.c_str(), FALSE), 0, info);
      ++info;
    }
    int n = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
    // A clear callback that runs inside the calls below is the program's own doing; while this is
    // set OnClipboardClear does not count it as a change made by others.
    SettingClipboard = true;
    if (n > 0) {
      if (gtk_clipboard_set_with_owner(Clipboard, targets, static_cast<guint>(n), OnClipboardGet, OnClipboardClear,
                                       ClipOwner)) {
        // A null target list stands for all formats: a clipboard manager may take them over, so
        // the contents can outlast the program.
        gtk_clipboard_set_can_store(Clipboard, nullptr, 0);
      } else {
        // The X server kept the selection with its owner: the clipboard is
        // not ours, and what it holds is the other application's.
        ++ClipSequence;
      }
    } else {
      // Reached when there are no targets, as with an empty Items list: setting nothing empties
      // the clipboard.
      gtk_clipboard_clear(Clipboard);
    }
    SettingClipboard = false;
    gtk_target_table_free(targets, n);
    gtk_target_list_unref(list);
  }

  // The program's own contents are listed straight from ClipItems. For another application's, GTK
  // has to ask it and runs the main loop until the answer comes.
  std::vector<std::string> ClipboardTargets() override {
    std::vector<std::string> out;
    if (OwnClipboard()) {
      for (const auto& i : ClipItems) out.push_back(i.MimeType);
      return out;
    }
    GdkAtom* atoms = nullptr;
    gint n = 0;
    if (gtk_clipboard_wait_for_targets(Clipboard, &atoms, &n)) {
      bool text = false;
      for (gint i = 0; i < n; ++i) {
        gchar* name = gdk_atom_name(atoms[i]);
        out.push_back(name);
        text = text || IsTextTarget(name);
        g_free(name);
      }
      // Text offered only in a form GTK converts (COMPOUND_TEXT, a charset
      // spelt otherwise) is read as UTF-8 text all the same.
      if (!text && gtk_targets_include_text(atoms, n)) out.push_back("UTF8_STRING");
      g_free(atoms);
    }
    return out;
  }

  // Returns nullopt when the type is not offered or cannot be fetched. For the program's own
  // contents the name must match an item exactly, with no exchange between the text names; for
  // foreign contents any text name gives GTK's UTF-8 conversion.
  std::optional<std::string> ClipboardGet(const std::string& MimeType) override {
    if (OwnClipboard()) {
      for (const auto& i : ClipItems)
        if (i.MimeType == MimeType) return i.Data;
      return std::nullopt;
    }
    if (IsTextTarget(MimeType)) {
      gchar* text = gtk_clipboard_wait_for_text(Clipboard);
      if (!text) return std::nullopt;
      std::string s(text);
      g_free(text);
      return s;
    }
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(Clipboard, gdk_atom_intern(MimeType.c_str(), FALSE));
    if (!data) return std::nullopt;
    gint length = gtk_selection_data_get_length(data);
    std::optional<std::string> out;
    // A negative length is GTK's sign of failure, while 0 is a valid empty value and comes back as
    // an empty string.
    if (length >= 0) out = std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)), static_cast<std::size_t>(length));
    gtk_selection_data_free(data);
    return out;
  }

  // Lets a bounded amount of pending GTK work run first, so that an owner change still waiting
  // there is counted. Input handled on the way goes into the event queue as usual.
  std::uint64_t ClipboardSequence() override {
    int budget = 50;
    while (gtk_events_pending() && budget-- > 0) gtk_main_iteration_do(FALSE);
    return ClipSequence;
  }

  TThemeEngine* ThemeEngine() override { return &ThemeStyles; }

  static void OnThemeChanged(GtkSettings*, GParamSpec*, gpointer self) {
    // The cached styles must go before the announcement, or controls redrawn because of it could
    // still use the old theme.
    static_cast<TGtkBackend*>(self)->ThemeStyles.Reset();
    DesktopThemeChanged();
  }

  std::vector<TMonitor> Monitors() override {
    std::vector<TMonitor> out;
    GdkDisplay* d = gdk_display_get_default();
    int n = gdk_display_get_n_monitors(d);
    for (int i = 0; i < n; ++i) {
      GdkMonitor* m = gdk_display_get_monitor(d, i);
      GdkRectangle g, w;
      gdk_monitor_get_geometry(m, &g);
      gdk_monitor_get_workarea(m, &w);
      // Turns x, y, width and height into edges with right and bottom exclusive: x 1920 and width
      // 1280 give 1920 to 3200. The resolution is 96 times the scale factor, so a factor of 2
      // gives 192.
      TMonitor mon{RECT{g.x, g.y, g.x + g.width, g.y + g.height}, RECT{w.x, w.y, w.x + w.width, w.y + w.height},
                   96 * gdk_monitor_get_scale_factor(m)};
      // Puts the primary monitor first, so callers find it at index 0 whenever the desktop names
      // one.
      if (gdk_monitor_is_primary(m)) out.insert(out.begin(), mon);
      else out.push_back(mon);
    }
    // Callers can count on at least one monitor; this one stands in when GDK lists none.
    if (out.empty()) out.push_back(TMonitor{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}, 96});
    return out;
  }

  std::vector<std::string> KeyboardLayoutNames() override {
    // The X server's keyboard set-up: "rules\0model\0layouts\0variants\0options".
    GdkAtom prop = gdk_atom_intern("_XKB_RULES_NAMES", FALSE);
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    std::vector<std::string> names;
    if (gdk_property_get(gdk_get_default_root_window(), prop, GDK_NONE, 0, 1024, FALSE, &type, &format, &length,
                         &data) &&
        data && format == 8 && length > 0) {
      std::vector<std::string> fields;
      std::string all(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
      std::size_t pos = 0;
      // Empty fields are kept, because a field is known only by its position. The limit of five
      // ignores the empty piece that the final zero byte would otherwise add.
      while (pos <= all.size() && fields.size() < 5) {
        std::size_t end = all.find('\0', pos);
        if (end == std::string::npos) end = all.size();
        fields.push_back(all.substr(pos, end - pos));
        pos = end + 1;
      }
      if (fields.size() >= 3) {
        std::vector<std::string> variants;
        if (fields.size() >= 4) {
          std::size_t p = 0;
          while (p <= fields[3].size()) {
            std::size_t e = fields[3].find(',', p);
            if (e == std::string::npos) e = fields[3].size();
            variants.push_back(fields[3].substr(p, e - p));
            p = e + 1;
          }
        }
        // Pairs each layout with the variant at the same position: layouts "us,de" with variants
        // ",nodeadkeys" give "us" and "de(nodeadkeys)". The index i advances for an empty layout
        // too, though none is added, so the later pairs stay aligned.
        std::size_t p = 0, i = 0;
        while (p <= fields[2].size()) {
          std::size_t e = fields[2].find(',', p);
          if (e == std::string::npos) e = fields[2].size();
          std::string name = fields[2].substr(p, e - p);
          if (i < variants.size() && !variants[i].empty()) name += "(" + variants[i] + ")";
          if (!fields[2].substr(p, e - p).empty()) names.push_back(name);
          p = e + 1;
          ++i;
        }
      }
    }
    if (data) g_free(data);
    // Without a readable property, as on a display that is not X11, the base class answers.
    return names.empty() ? TBackend::KeyboardLayoutNames() : names;
  }

  void Beep() override { gdk_display_beep(gdk_display_get_default()); }
  void SetCapsLock(bool On) override { SetServerCapsLock(gdk_display_get_default(), On); }

  TIconImage FileTypeIcon(const std::string& Path, int Size, bool NameOnly) override {
    TIconImage icon = LookUpFileTypeIcon(Path, Size, NameOnly);
    return icon.Width > 0 ? icon : TBackend::FileTypeIcon(Path, Size, NameOnly);
  }

  // GTK's own folder chooser, local folders only, run in a nested GTK loop.
  std::optional<std::string> ChooseFolder(TSurfaceId Owner, const std::u16string& Title,
                                          const std::string& Initial) override {
    GtkWindow* parent = nullptr;
    if (TGtkSurface* s = Get(Owner)) parent = GTK_WINDOW(s->Window);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(WideToUtf8(Title).c_str(), parent,
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (!Initial.empty() && g_file_test(Initial.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, Initial.c_str());
    // Stays empty when the user cancels or closes the dialog, and also when the chosen folder has
    // no local file name.
    std::optional<std::string> result;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
        result = std::string(name);
        g_free(name);
      }
    }
    gtk_widget_destroy(dialog);
    return result;
  }

  // The parameter Events hides the member of the same name: here it means the chooser's callbacks,
  // not the event queue. Choosers keeps the open dialog, and the id it returns is what the methods
  // below pass back to it.
  TFileChooserId OpenFileChooser(TSurfaceId Owner, const TFileChooserRequest& Request,
                                 TFileChooserEvents Events) override {
    GtkWindow* parent = nullptr;
    if (TGtkSurface* s = Get(Owner)) parent = GTK_WINDOW(s->Window);
    return Choosers.Open(parent, Request, std::move(Events));
  }
  TFileChooserState FileChooserState(TFileChooserId Chooser) override { return Choosers.State(Chooser); }
  void MoveFileChooser(TFileChooserId Chooser, const RECT& Rect) override { Choosers.Move(Chooser, Rect); }
  void SetFileChooserFolder(TFileChooserId Chooser, const std::string& Folder) override {
    Choosers.SetFolder(Chooser, Folder);
  }
  void SetFileChooserName(TFileChooserId Chooser, const std::string& Name) override {
    Choosers.SetName(Chooser, Name);
  }
  void SetFileChooserCombo(TFileChooserId Chooser, const std::vector<std::u16string>& Items, int Index) override {
    Choosers.SetCombo(Chooser, Items, Index);
  }
  void RefreshFileChooserPreview(TFileChooserId Chooser) override { Choosers.RefreshPreview(Chooser); }
  void SetFileChooserPreviewScroll(TFileChooserId Chooser, int Max, int Page, int Position) override {
    Choosers.SetPreviewScroll(Chooser, Max, Page, Position);
  }
  void HoldFileChooser(TFileChooserId Chooser, bool Held) override { Choosers.Hold(Chooser, Held); }
  void CloseFileChooser(TFileChooserId Chooser) override { Choosers.Close(Chooser); }

  // GTK's message dialog, run in a nested GTK loop.
  void ShowNotice(TSurfaceId Owner, const std::u16string& Caption, const std::u16string& Text) override {
    GtkWindow* parent = nullptr;
    if (TGtkSurface* s = Get(Owner)) parent = GTK_WINDOW(s->Window);
    // The text goes in as an argument to "%s", so a percent sign in it is shown as it stands and
    // not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL |
                                                                                   GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", WideToUtf8(Text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), WideToUtf8(Caption).c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }

  // Returns the 0-based index of the chosen row, or nullopt when the dialog is cancelled or
  // confirmed with no row selected. Like the other dialogs here it stays inside gtk_dialog_run
  // until answered.
  std::optional<int> ChooseFromList(TSurfaceId Owner, const std::u16string& Title,
                                    const std::vector<std::u16string>& Items, int Selected) override {
    GtkWindow* parent = nullptr;
    if (TGtkSurface* s = Get(Owner)) parent = GTK_WINDOW(s->Window);
    GtkWidget* dialog = gtk_dialog_new_with_buttons(WideToUtf8(Title).c_str(), parent,
                                                    static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL |
                                                                                GTK_DIALOG_DESTROY_WITH_PARENT),
                                                    "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkWidget* list = gtk_list_box_new();
    gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(list), FALSE);
    for (const auto& item : Items) {
      GtkWidget* label = gtk_label_new(WideToUtf8(item).c_str());
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      // The list box wraps each label in a row of its own, so row numbers equal positions in
      // Items.
      gtk_container_add(GTK_CONTAINER(list), label);
    }
    // With Selected at -1 the first row is fetched only to receive the focus and is not selected
    // here. An index past the end gives null, and then both steps are left out.
    GtkListBoxRow* first = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), Selected >= 0 ? Selected : 0);
    if (first && Selected >= 0) gtk_list_box_select_row(GTK_LIST_BOX(list), first);
    // A double click or Enter on a row confirms it.
    g_signal_connect_swapped(list, "row-activated", G_CALLBACK(+[](GtkDialog* d) {
                               gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
                             }), dialog);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 200);
    gtk_container_add(GTK_CONTAINER(scroller), list);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), scroller, TRUE, TRUE, 0);
    gtk_widget_show_all(dialog);
    if (first) gtk_widget_grab_focus(GTK_WIDGET(first));  // the keyboard starts on the current item
    std::optional<int> result;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT)
      if (GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(list)))
        result = gtk_list_box_row_get_index(row);
    gtk_widget_destroy(dialog);
    return result;
  }

  // Answers the sender of an incoming drag with the action that would be taken; an Effect of 0
  // refuses. The time is that of the latest drag signal, which RememberDrag keeps up to date.
  void DragStatus(TSurfaceId Surface, std::uint32_t Effect) override {
    if (!Drag.Context || Drag.Surface != Surface) return;
    gdk_drag_status(Drag.Context, ToAction(Effect), Drag.Time);
  }

  // Makes GTK's asynchronous fetch look like a plain call: Waiting is raised, the request sent,
  // and the main loop run until OnDragDataReceived stores the answer and lowers it. It works only
  // between the drop and DragFinished; during mere motion it returns nullopt.
  std::optional<std::string> DragData(const std::string& MimeType) override {
    TGtkSurface* s = Get(Drag.Surface);
    if (!Drag.Context || !s || !Drag.Dropping) return std::nullopt;
    Drag.Received.reset();
    Drag.Waiting = true;
    gtk_drag_get_data(s->Area, Drag.Context, gdk_atom_intern(MimeType.c_str(), FALSE), Drag.Time);
    // The data come back through the main loop; wait for them a while.
    gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (Drag.Waiting && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    // After a timeout this makes OnDragDataReceived ignore an answer that comes late.
    Drag.Waiting = false;
    return Drag.Received;
  }

  void DragFinished(TSurfaceId Surface, bool Accepted, std::uint32_t Effect) override {
    if (!Drag.Context || Drag.Surface != Surface) return;
    // The third argument asks the source to delete its data, so it is true only for an accepted
    // drop with the move bit (2) set. An accepted copy, Effect 1, leaves the source untouched.
    gtk_drag_finish(Drag.Context, Accepted, Accepted && (Effect & 2) != 0, Drag.Time);
    ForgetDrag();
  }

  // Begins a drag to other applications and returns at once; its course arrives as
  // DragSourceStatus events and ends with DragSourceEnd. Only one can run at a time, and a second
  // call returns false while Out.Context is set.
  bool StartDragOut(TSurfaceId Surface, const std::vector<std::string>& Targets, std::uint32_t AllowedEffects,
                    TDragDataSource Data) override {
    TGtkSurface* s = Get(Surface);
    if (!s || Out.Context || !gtk_widget_get_window(s->Area)) return false;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    guint info = 0;
    for (const auto& mime : Targets) {
      if (IsTextTarget(mime)) gtk_target_list_add_text_targets(list, info);
      else gtk_target_list_add(list, gdk_atom_intern(mime.c_str(), FALSE), 0, info);
      ++info;
    }
    // The program's effect bits are 1 for copy, 2 for move and 4 for link; AllowedEffects of 3
    // thus offers copy and move.
    int actions = 0;
    if (AllowedEffects & 1) actions |= GDK_ACTION_COPY;
    if (AllowedEffects & 2) actions |= GDK_ACTION_MOVE;
    if (AllowedEffects & 4) actions |= GDK_ACTION_LINK;
    // The press that started the drag is its event (the grab's time and
    // device).
    TSurfaceId grabbed = Grabbed;
    // GTK takes a pointer grab of its own for the drag, so the program's capture has to be
    // released first.
    if (grabbed) SetPointerGrab(grabbed, false);
    GdkDragContext* context = gtk_drag_begin_with_coordinates(s->Area, list, static_cast<GdkDragAction>(actions), 1,
                                                              LastPress, -1, -1);
    gtk_target_list_unref(list);
    if (!context) {
      // The drag stays with the program, which still holds the pointer.
      if (grabbed) SetPointerGrab(grabbed, true);
      return false;
    }
    // An extra reference keeps the context valid for the comparisons in the handlers until
    // EndDragOut gives it up.
    Out.Context = GDK_DRAG_CONTEXT(g_object_ref(context));
    Out.Surface = Surface;
    Out.Targets = Targets;
    Out.Data = std::move(Data);
    // No GDK action has this value, so the first action reported counts as a change, even when it
    // is 0 for a refusal.
    Out.LastAction = -1;
    g_signal_connect(context, "action-changed", G_CALLBACK(OnDragActionChanged), nullptr);
    return true;
  }

  void CancelDragOut() override {
    if (!Out.Context) return;
    // Cancelling normally leads to a drag signal that calls EndDragOut, which empties Out. Hence
    // the context is tested again below, and the program gets a single DragSourceEnd.
    gtk_drag_cancel(Out.Context);
    // A cancel that the drag does not report ends it here.
    if (Out.Context) EndDragOut(0);
  }

  // Reads back what GDK has for the area's window, not the program's own pixels. It returns false
  // for an unknown surface, one not yet realized, or a file that cannot be written.
  bool Screenshot(TSurfaceId Surface, const std::string& FileName) {
    TGtkSurface* s = Get(Surface);
    if (!s || !gtk_widget_get_window(s->Area)) return false;
    GdkWindow* w = gtk_widget_get_window(s->Area);
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
    if (!pb) return false;
    bool ok = gdk_pixbuf_save(pb, FileName.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
    return ok;
  }

 private:
  TGtkSurface* Get(TSurfaceId id) {
    auto it = Surfaces.find(id);
    return it == Surfaces.end() ? nullptr : it->second.get();
  }

  bool OwnClipboard() { return gtk_clipboard_get_owner(Clipboard) == ClipOwner; }

  void Push(TBackendEvent e) { Events.push_back(std::move(e)); }

  static gboolean OnTimeout(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
  }

  static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    // Nothing is painted before the first Present. The context comes clipped to the damaged
    // region, so painting the whole surface touches only that part.
    if (s->Pixels) {
      cairo_set_source_surface(cr, s->Pixels, 0, 0);
      cairo_paint(cr);
    }
    return TRUE;
  }

  static gboolean OnButton(GtkWidget*, GdkEventButton* ev, gpointer data) {
    // GDK sends its double and triple click events in addition to the ordinary presses, so
    // dropping them loses no press.
    if (ev->type != GDK_BUTTON_PRESS && ev->type != GDK_BUTTON_RELEASE) return TRUE;  // doubles are ours to count
    auto* s = static_cast<TGtkSurface*>(data);
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Mouse;
    e.Surface = s->Id;
    e.X = static_cast<int>(ev->x);
    e.Y = static_cast<int>(ev->y);
    e.Button = ev->button == 1 ? TPointerButton::Left : ev->button == 3 ? TPointerButton::Right
             : ev->button == 2 ? TPointerButton::Middle : TPointerButton::None;
    // Buttons other than the first three have no counterpart here and are swallowed.
    if (e.Button == TPointerButton::None) return TRUE;
    e.Down = ev->type == GDK_BUTTON_PRESS;
    e.Modifiers = Modifiers(ev->state);
    if (e.Down) {
      gtk_widget_grab_focus(s->Area);
      if (theBackend->LastPress) gdk_event_free(theBackend->LastPress);
      // GTK owns the event only for the length of this handler, so StartDragOut needs a copy. Only
      // the latest press is kept.
      theBackend->LastPress = gdk_event_copy(reinterpret_cast<GdkEvent*>(ev));
    }
    theBackend->Push(e);
    return TRUE;
  }

  static gboolean OnMotion(GtkWidget*, GdkEventMotion* ev, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Mouse;
    e.Surface = s->Id;
    e.X = static_cast<int>(ev->x);
    e.Y = static_cast<int>(ev->y);
    // A confined pointer that left its rectangle goes back; the program sees
    // it where it was put.
    gint rootX = static_cast<gint>(ev->x_root), rootY = static_cast<gint>(ev->y_root);
    const gint wasX = rootX, wasY = rootY;
    if (theBackend->KeepInside(ev->device, nullptr, rootX, rootY)) {
      // Shifts the window coordinates by as much as the pointer was warped: with the right edge at
      // 200 and the pointer at root 215 it goes to 199, so an e.X of 115 becomes 99.
      e.X += rootX - wasX;
      e.Y += rootY - wasY;
    }
    e.Modifiers = Modifiers(ev->state);
    theBackend->Push(e);
    return TRUE;
  }

  // Reports the wheel in units of 120 per notch, positive for up and, with Horizontal set, for
  // right.
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* ev, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Mouse;
    e.Surface = s->Id;
    e.X = static_cast<int>(ev->x);
    e.Y = static_cast<int>(ev->y);
    e.Modifiers = Modifiers(ev->state);
    switch (ev->direction) {
      case GDK_SCROLL_UP: e.WheelDelta = 120; break;
      case GDK_SCROLL_DOWN: e.WheelDelta = -120; break;
      case GDK_SCROLL_LEFT: e.WheelDelta = -120; e.Horizontal = true; break;
      case GDK_SCROLL_RIGHT: e.WheelDelta = 120; e.Horizontal = true; break;
      case GDK_SCROLL_SMOOTH:
        // GDK counts downward as positive, hence the minus: a delta_y of 0.5 gives -60. A vertical
        // part wins over a horizontal one in the same event. The cast drops fractions, so a
        // delta_y of 0.005 becomes 0 and is not sent at all.
        if (ev->delta_y != 0) e.WheelDelta = static_cast<int>(-ev->delta_y * 120);
        else {
          e.WheelDelta = static_cast<int>(ev->delta_x * 120);
          e.Horizontal = true;
        }
        break;
    }
    if (e.WheelDelta) theBackend->Push(e);
    return TRUE;
  }

  static gboolean OnLeave(GtkWidget*, GdkEventCrossing*, gpointer data) {
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Leave;
    e.Surface = static_cast<TGtkSurface*>(data)->Id;
    theBackend->Push(e);
    return FALSE;
  }

  // The modifier keys reported down and not yet up, with their hardware
  // key codes. A release the program never saw (the key went up over a
  // dialog of the desktop, or while another program had the keyboard) is
  // reported when the next event's modifier state, or the keyboard's at a
  // focus change, says the key is up: else Ctrl stays held for the program
  // after Ctrl+O and the next letter typed is a command.
  struct THeldModifier {
    guint Keyval;
    guint16 Keycode;
  };
  // Holds at most one entry per key value, in the order pressed; trackModifier maintains it and
  // releaseStaleModifiers removes what is no longer down.
  std::vector<THeldModifier> HeldModifiers;

  // The state bit a modifier key sets, or 0 for keys that are not tracked. Left and right share a
  // bit, so a lost release of the left Shift is noticed only once the right one is up too.
  static guint modifierMask(guint Keyval) {
    switch (Keyval) {
      case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return GDK_SHIFT_MASK;
      case GDK_KEY_Control_L: case GDK_KEY_Control_R: return GDK_CONTROL_MASK;
      case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: return GDK_MOD1_MASK;
      default: return 0;
    }
  }

  // Queues a key-up for each remembered modifier whose bit is missing from State. Example: Ctrl is
  // remembered and an "o" arrives without the control bit, so Ctrl's release is queued ahead of
  // the "o".
  void releaseStaleModifiers(TSurfaceId Surface, guint State, guint ExceptKeyval) {
    for (auto it = HeldModifiers.begin(); it != HeldModifiers.end();) {
      // The key of the current event is left out, as OnKey reports it itself and the event's state
      // does not yet include it.
      if (it->Keyval == ExceptKeyval || (State & modifierMask(it->Keyval))) {
        ++it;
        continue;
      }
      TBackendEvent up;
      up.Kind = TBackendEvent::TKind::Key;
      up.Surface = Surface;
      up.Down = false;
      up.Keysym = up.BaseKeysym = it->Keyval;
      // X11 key codes lie 8 above the kernel's, so 37 becomes 29. A code below 8 gives 0 instead
      // of wrapping around.
      up.ScanCode = it->Keycode >= 8 ? it->Keycode - 8u : 0u;
      up.Modifiers = Modifiers(State);
      Push(up);
      it = HeldModifiers.erase(it);
    }
  }

  void trackModifier(const GdkEventKey* Ev) {
    if (!modifierMask(Ev->keyval)) return;
    auto same = [&](const THeldModifier& m) { return m.Keyval == Ev->keyval; };
    // The old entry goes first, for a press as well as a release: auto-repeat sends many presses
    // for one key, and each would otherwise add another entry.
    HeldModifiers.erase(std::remove_if(HeldModifiers.begin(), HeldModifiers.end(), same), HeldModifiers.end());
    if (Ev->type == GDK_KEY_PRESS) HeldModifiers.push_back({Ev->keyval, Ev->hardware_keycode});
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* ev, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    // Must come before this key is queued, so that the program sees the missed release first and
    // does not take the key for a command.
    theBackend->releaseStaleModifiers(s->Id, ev->state, ev->keyval);
    theBackend->trackModifier(ev);
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Key;
    e.Surface = s->Id;
    e.Down = ev->type == GDK_KEY_PRESS;
    e.Keysym = ev->keyval;
    e.ScanCode = ev->hardware_keycode >= 8 ? ev->hardware_keycode - 8u : 0u;
    e.Modifiers = Modifiers(ev->state);
    // The group the server typed the key in: the active layout follows a
    // switch made on the desktop.
    if (e.Down && IsX11Display(gdk_display_get_default())) SetDisplayKeyboardGroup(ev->group);
    // The key's meaning with no modifier and in the first group, whichever layout is active:
    // Shift+1 on a US keyboard has the keysym "!" and the base "1". If the lookup fails, the typed
    // keysym serves as the base.
    guint base = 0;
    if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                            ev->hardware_keycode, static_cast<GdkModifierType>(0), 0, &base, nullptr,
                                            nullptr, nullptr))
      e.BaseKeysym = base;
    else
      e.BaseKeysym = ev->keyval;
    if (e.Down) {
      // The input method sees the key first. A plain character it commits
      // at once is left to the key translation; a key it keeps (compose,
      // preedit) or turns into other text gives text of its own.
      s->CommitDuringFilter.clear();
      s->Filtering = true;
      bool consumed = s->ImeEnabled && gtk_im_context_filter_keypress(s->Im, ev);
      s->Filtering = false;
      if (consumed) {
        gunichar own = gdk_keyval_to_unicode(ev->keyval);
        char buf[8] = {};
        if (own) g_unichar_to_utf8(own, buf);
        // The input method merely passed on the key's own character: "a" gave "a". The key goes
        // out as an ordinary one, and the program makes the character itself. After a dead accent,
        // "e" commits "é", which differs, so the code below sends a marked key followed by a Text
        // event.
        if (!s->CommitDuringFilter.empty() && own && s->CommitDuringFilter == buf) {
          theBackend->Push(e);
          return TRUE;
        }
        e.TextByInputMethod = true;
        theBackend->Push(e);
        // Empty when the key only began or continued a composition; then just the marked key is
        // sent, and its text follows later.
        if (!s->CommitDuringFilter.empty()) {
          TBackendEvent t;
          t.Kind = TBackendEvent::TKind::Text;
          t.Surface = s->Id;
          t.Text = FromUtf8(s->CommitDuringFilter.c_str());
          theBackend->Push(t);
        }
        return TRUE;
      }
    } else if (s->ImeEnabled) {
      // The input method sees releases as well, but its answer is ignored: the release is queued
      // in any case, so a key reported down also comes up.
      gtk_im_context_filter_keypress(s->Im, ev);
    }
    theBackend->Push(e);
    return TRUE;
  }

  static void OnCommit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    // Text that arrives during OnKey's filter call is held for the comparison there. Text that
    // comes at another time, such as a candidate picked with the mouse, is queued directly.
    if (s->Filtering) {
      s->CommitDuringFilter += text;
      return;
    }
    TBackendEvent t;
    t.Kind = TBackendEvent::TKind::Text;
    t.Surface = s->Id;
    t.Text = FromUtf8(text);
    theBackend->Push(t);
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Close;
    e.Surface = static_cast<TGtkSurface*>(data)->Id;
    theBackend->Push(e);
    return TRUE;  // the program decides
  }

  static gboolean OnConfigure(GtkWidget* w, GdkEventConfigure* ev, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    int x = 0, y = 0;
    // Asks the window instead of using the event's own coordinates, because gtk_window_move counts
    // from the same reference point. Otherwise a frame's offset could look like a move.
    gtk_window_get_position(GTK_WINDOW(w), &x, &y);
    RECT r{x, y, x + ev->width, y + ev->height};
    if (!(r == s->Rect)) {
      s->Rect = r;
      TBackendEvent e;
      e.Kind = TBackendEvent::TKind::Configure;
      e.Surface = s->Id;
      e.Rect = r;
      theBackend->Push(e);
    }
    // GTK has to go on handling the event, since its default handler lays out the drawing area for
    // the new size.
    return FALSE;
  }

  static gboolean OnFocus(GtkWidget*, GdkEventFocus* ev, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    TBackendEvent e;
    e.Kind = ev->in ? TBackendEvent::TKind::FocusIn : TBackendEvent::TKind::FocusOut;
    e.Surface = s->Id;
    s->HasFocus = ev->in;
    if (ev->in) {
      GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
      // No key event is at hand here, so the keyboard's present state is asked for and no key is
      // left out. Releases missed while the focus was elsewhere are queued ahead of the FocusIn.
      theBackend->releaseStaleModifiers(s->Id, gdk_keymap_get_modifier_state(keymap), 0);
    }
    if (ev->in && s->ImeEnabled) gtk_im_context_focus_in(s->Im);
    else gtk_im_context_focus_out(s->Im);
    theBackend->Push(e);
    return FALSE;
  }

  static void OnOwnerChange(GtkClipboard* clipboard, GdkEvent*, gpointer data) {
    auto* self = static_cast<TGtkBackend*>(data);
    // The program's own claims are left out, so the number moves only for contents that others put
    // there.
    if (gtk_clipboard_get_owner(clipboard) != self->ClipOwner) ++self->ClipSequence;
  }

  static void OnClipboardGet(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer) {
    // Here info is the index given out in ClipboardSet. It is checked because the list may have
    // been replaced by a shorter one.
    if (!theBackend || info >= theBackend->ClipItems.size()) return;
    const TClipboardItem& item = theBackend->ClipItems[info];
    if (IsTextTarget(item.MimeType)) {
      gtk_selection_data_set_text(selection, item.Data.data(), static_cast<gint>(item.Data.size()));
    } else {
      gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                             reinterpret_cast<const guchar*>(item.Data.data()), static_cast<gint>(item.Data.size()));
    }
  }

  // GTK lets go of our data: another application took the clipboard (its
  // selection-clear comes before the owner-change notice, which may come late).
  static void OnClipboardClear(GtkClipboard*, gpointer) {
    if (theBackend && !theBackend->SettingClipboard) ++theBackend->ClipSequence;
  }

  // When several bits are set, move comes before copy and copy before link: an effect of 3 gives
  // move. 0 gives no action, which refuses the drop.
  static GdkDragAction ToAction(std::uint32_t effect) {
    if (effect & 2) return GDK_ACTION_MOVE;
    if (effect & 1) return GDK_ACTION_COPY;
    if (effect & 4) return GDK_ACTION_LINK;
    return static_cast<GdkDragAction>(0);
  }

  void ForgetDrag() {
    if (Drag.Context) g_object_unref(Drag.Context);
    Drag = TDrag{};
  }

  // Called at each motion and at the drop. A known context keeps its state and gets only the new
  // surface and time; a new context means a new drag, and everything remembered of the previous
  // one is cleared.
  void RememberDrag(TGtkSurface* s, GdkDragContext* context, guint time) {
    if (Drag.Context != context) {
      ForgetDrag();
      Drag.Context = GDK_DRAG_CONTEXT(g_object_ref(context));
    }
    Drag.Surface = s->Id;
    Drag.Time = time;
  }

  // GTK's drag signals carry no modifier state, so it is read from the pointer device at this
  // moment.
  static std::uint32_t DragModifiers(GtkWidget* w) {
    GdkModifierType mask = static_cast<GdkModifierType>(0);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_window_get_device_position(gtk_widget_get_window(w), gdk_seat_get_pointer(seat), nullptr, nullptr, &mask);
    return Modifiers(mask);
  }

  static gboolean OnDragMotion(GtkWidget* w, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    theBackend->RememberDrag(s, context, time);
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::DragMotion;
    e.Surface = s->Id;
    e.X = x;
    e.Y = y;
    e.Modifiers = DragModifiers(w);
    GdkDragAction actions = gdk_drag_context_get_actions(context);
    if (actions & GDK_ACTION_COPY) e.AllowedEffects |= 1;
    if (actions & GDK_ACTION_MOVE) e.AllowedEffects |= 2;
    if (actions & GDK_ACTION_LINK) e.AllowedEffects |= 4;
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
      gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
      e.Targets.push_back(name);
      g_free(name);
    }
    theBackend->Push(e);
    // TRUE says only that this is a place for drops. Whether the drop would be taken follows
    // later, when the program has handled the event and calls DragStatus.
    return TRUE;
  }

  static void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    // GTK sends a leave before every drop as well; the drop itself ends
    // the drag then.
    auto* s = static_cast<TGtkSurface*>(data);
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::DragLeave;
    e.Surface = s->Id;
    theBackend->PendingLeave = e;
    // Putting the leave off to an idle callback gives a drop that follows directly the time to
    // cancel it in OnDragDrop.
    g_idle_add(FlushLeave, nullptr);
  }

  static gboolean FlushLeave(gpointer) {
    // Only a drag that really left is reported. theBackend is tested because the idle call can
    // come after the back end is gone.
    if (theBackend && theBackend->PendingLeave && !theBackend->Drag.Dropping) theBackend->Push(*theBackend->PendingLeave);
    if (theBackend) theBackend->PendingLeave.reset();
    return G_SOURCE_REMOVE;
  }

  static gboolean OnDragDrop(GtkWidget* w, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    theBackend->RememberDrag(s, context, time);
    // From here on DragData may fetch the contents; the flag stays set until ForgetDrag resets the
    // whole record.
    theBackend->Drag.Dropping = true;
    theBackend->PendingLeave.reset();
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::DragDrop;
    e.Surface = s->Id;
    e.X = x;
    e.Y = y;
    e.Modifiers = DragModifiers(w);
    theBackend->Push(e);
    // TRUE takes the drop on, and GTK then waits for gtk_drag_finish. The program must therefore
    // answer each DragDrop event with DragFinished, also when it refuses.
    return TRUE;
  }

  static void OnDragDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection, guint, guint,
                                 gpointer) {
    if (!theBackend->Drag.Waiting) return;
    gint length = gtk_selection_data_get_length(selection);
    // A negative length means the source could not deliver. Received then stays empty, and
    // DragData returns nullopt without waiting out its limit.
    if (length >= 0)
      theBackend->Drag.Received =
          std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(selection)), static_cast<std::size_t>(length));
    theBackend->Drag.Waiting = false;
  }

  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    auto* s = static_cast<TGtkSurface*>(data);
    // Other changes, such as maximizing or gaining the focus, arrive through the same signal and
    // are of no interest here.
    if (!(ev->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
    bool iconified = ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    s->Iconified = iconified;
    // What the program asked for itself is no news to it.
    if (iconified == s->WantIconified) return FALSE;
    // Brought in line with the desktop so that the next change is measured from here. If the user
    // minimizes the window, WantIconified goes from false to true and one event with Down set is
    // sent; restoring it sends the opposite.
    s->WantIconified = iconified;
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::Minimized;
    e.Surface = s->Id;
    e.Down = iconified;
    theBackend->Push(e);
    return FALSE;
  }

  // ---- drags of ours to other applications ----

  static std::uint32_t EffectOf(GdkDragAction action) {
    if (action & GDK_ACTION_MOVE) return 2;
    if (action & GDK_ACTION_COPY) return 1;
    if (action & GDK_ACTION_LINK) return 4;
    return 0;
  }

  static void OnDragActionChanged(GdkDragContext* context, GdkDragAction action, gpointer) {
    if (!theBackend || theBackend->Out.Context != context) return;
    int a = static_cast<int>(action);
    // GTK may announce the same action repeatedly while the pointer moves; only a real change
    // makes an event.
    if (a == theBackend->Out.LastAction) return;
    theBackend->Out.LastAction = a;
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::DragSourceStatus;
    e.Surface = theBackend->Out.Surface;
    e.Effect = EffectOf(action);
    theBackend->Push(e);
  }

  static void OnDragDataGet(GtkWidget*, GdkDragContext* context, GtkSelectionData* selection, guint info, guint,
                            gpointer) {
    // The index stands for a position in Out.Targets, as StartDragOut assigned it. The context
    // check ignores requests that belong to a drag already ended.
    if (!theBackend || theBackend->Out.Context != context || info >= theBackend->Out.Targets.size()) return;
    const std::string& mime = theBackend->Out.Targets[info];
    std::optional<std::string> bytes = theBackend->Out.Data ? theBackend->Out.Data(mime) : std::nullopt;
    // The selection is left unset, which the receiving application sees as a type that could not
    // be delivered.
    if (!bytes) return;
    if (IsTextTarget(mime))
      gtk_selection_data_set_text(selection, bytes->data(), static_cast<gint>(bytes->size()));
    else
      gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                             reinterpret_cast<const guchar*>(bytes->data()), static_cast<gint>(bytes->size()));
  }

  static void OnDragEnd(GtkWidget*, GdkDragContext* context, gpointer) {
    // After a failed drag OnDragFailed has already cleared Out, so the drag-end that follows no
    // longer matches and does not report the end twice.
    if (!theBackend || theBackend->Out.Context != context) return;
    std::uint32_t effect =
        gdk_drag_drop_succeeded(context) ? EffectOf(gdk_drag_context_get_selected_action(context)) : 0;
    theBackend->EndDragOut(effect);
  }

  static gboolean OnDragFailed(GtkWidget*, GdkDragContext* context, GtkDragResult, gpointer) {
    if (theBackend && theBackend->Out.Context == context) theBackend->EndDragOut(0);
    return TRUE;  // no animation back to the start
  }

  // The single way out for an outgoing drag, whether it was dropped, failed, was cancelled or lost
  // its surface. The first call empties Out and later ones return at once, so each drag gives one
  // DragSourceEnd.
  void EndDragOut(std::uint32_t Effect) {
    if (!Out.Context) return;
    TBackendEvent e;
    e.Kind = TBackendEvent::TKind::DragSourceEnd;
    e.Surface = Out.Surface;
    e.Effect = Effect;
    g_signal_handlers_disconnect_by_func(Out.Context, reinterpret_cast<gpointer>(OnDragActionChanged), nullptr);
    g_object_unref(Out.Context);
    // The event was filled in above because this wipes the surface id; it also releases the data
    // source. The push comes last, when Out is already free for a new drag.
    Out = TDragOut{};
    Push(e);
  }

  // The drag going out of the program. A non-null Context means one is under way; Targets keeps
  // the order in which the types were offered.
  struct TDragOut {
    GdkDragContext* Context = nullptr;
    TSurfaceId Surface = 0;
    std::vector<std::string> Targets;
    TDragDataSource Data;
    int LastAction = -1;
  };
  TDragOut Out;
  GdkEvent* LastPress = nullptr;
  std::map<std::uint64_t, GdkCursor*> ImageCursors;

  // The drag coming in from outside, kept from its first motion until DragFinished or until
  // another context appears. Context holds a reference, which ForgetDrag releases.
  struct TDrag {
    GdkDragContext* Context = nullptr;
    TSurfaceId Surface = 0;
    guint Time = 0;
    bool Dropping = false;
    bool Waiting = false;
    std::optional<std::string> Received;
  };
  TDrag Drag;
  std::optional<TBackendEvent> PendingLeave;

  std::map<TSurfaceId, std::unique_ptr<TGtkSurface>> Surfaces;
  TSurfaceId NextId = 1;
  TGtkFileChoosers Choosers;
  std::deque<TBackendEvent> Events;
  // The surface that holds the pointer capture, 0 for none.
  TSurfaceId Grabbed = 0;
  // ClipCursor's rectangle (screen) while it holds, and ShowCursor's hiding.
  bool Confined = false;
  RECT ConfineRect{};
  bool PointerHidden = false;
  GtkClipboard* Clipboard = nullptr;
  GObject* ClipOwner = nullptr;
  gulong KeysChanged = 0;  // the keymap's "keys-changed" handler on X11
  guint FontWatch = 0;     // the check for fonts installed or removed
  std::vector<gulong> ThemeWatches;  // the settings' theme handlers
  TGtkThemeEngine ThemeStyles;
  std::vector<TClipboardItem> ClipItems;
  // Tells whether the clipboard changed hands. One takeover may raise it twice, through
  // OnClipboardClear and OnOwnerChange, so callers should compare it for a difference and not
  // count with it.
  std::uint64_t ClipSequence = 1;
  bool SettingClipboard = false;
};

}  // namespace

std::unique_ptr<TBackend> MakeGtkBackend() { return std::make_unique<TGtkBackend>(); }

// Only hands over the factory; the display is not opened until that is called.
void RegisterGtkBackend() { RegisterDisplayBackend(&MakeGtkBackend); }

bool SaveSurfaceScreenshot(TSurfaceId Surface, const std::string& FileName) {
  return theBackend && theBackend->Screenshot(Surface, FileName);
}

bool SaveScreenScreenshot(const std::string& FileName) {
  if (!theBackend) return false;
  // The root window stands for the whole screen, other programs' windows included, unlike the
  // single drawing area that SaveSurfaceScreenshot takes.
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!pb) return false;
  const bool ok = gdk_pixbuf_save(pb, FileName.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}
