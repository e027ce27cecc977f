// The screen as a device context (GetDC(nullptr)) and the lock of one window
// against drawing (LockWindowUpdate).
//
// The program sees only its own windows of the screen. A screen device
// context draws into a buffer covering them, filled with what they show
// when it is taken; when it is released, every pixel it changed is copied
// into the window shown there and presented. Tracking lines drawn by
// inverting pixels thus appear over the windows and vanish when drawn again.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/window/WindowDC.h"
#include "platform/window/WindowManager.h"

namespace {

// One open screen device context. OpenScreenDC makes the entry, which then owns Pixels until
// CloseScreenDC destroys the surface.
struct TScreenDC {
  cairo_surface_t* Pixels = nullptr;
  std::vector<std::uint32_t> Before;  // the buffer as it was filled
  RECT Box{};                         // screen rectangle the buffer covers
  DWORD Flags = 0;
};
std::map<HDC, TScreenDC>& ScreenDCs() {
  static std::map<HDC, TScreenDC> dcs;
  return dcs;
}

// The locked window and its top-level window, both null without a lock. The handle is looked up
// with Find at each use, so a window that no longer exists counts as no lock.
HWND locked = nullptr;
HWND lockedTop = nullptr;
RECT lockedKept{};  // bounds of what was kept from drawing, surface coordinates

// The visible top-level windows of this thread, topmost first.
std::vector<TWnd*> ShownTopLevels() {
  std::vector<TWnd*> out;
  std::lock_guard guard(Table().Lock);
  DWORD thread = GetCurrentThreadId();
  for (HWND h : Table().TopLevels) {
    TWnd* w = Find(h);
    if (w && w->ThreadId == thread && (w->Style & WS_VISIBLE) && !w->Minimized && w->Surface) out.push_back(w);
  }
  return out;
}

RECT VirtualScreen() {
  return RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
              GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
              GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace

// ---- the lock ----

TRectRegion LockedAreaInSurface(TWnd* Top) {
  TWnd* l = Find(locked);
  // The area is empty unless the lock is on a window inside Top, so callers can subtract it
  // without asking first.
  if (!l || TopLevelOf(l) != Top) return TRectRegion();
  return VisibleRegion(l, false, false, false);
}

void NoteLockedDrawing(TWnd* Top, const RECT& Kept) {
  if (!Find(locked) || Top->Handle != lockedTop || IsRectEmpty(&Kept)) return;
  if (IsRectEmpty(&lockedKept)) lockedKept = Kept;
  else UnionRect(&lockedKept, &lockedKept, &Kept);
}

void LockForgetWindow(HWND Wnd) {
  if (Wnd == locked) {
    locked = lockedTop = nullptr;
    lockedKept = RECT{};
  }
}

BOOL LockWindowUpdate(HWND Wnd) {
  if (Wnd) {
    TWnd* w = Find(Wnd);
    // One lock at a time: a second window is refused until the first is let go with a null handle.
    if (!w || Find(locked)) return FALSE;
    locked = Wnd;
    lockedTop = TopLevelOf(w)->Handle;
    lockedKept = RECT{};
    return TRUE;
  }
  TWnd* w = Find(locked);
  // The lock is cleared before the repaint below. Were it still set, LockedAreaInSurface would go
  // on reporting the area as locked while it is being painted.
  RECT kept = lockedKept;
  locked = lockedTop = nullptr;
  lockedKept = RECT{};
  if (!w || IsRectEmpty(&kept)) return TRUE;
  // What was kept from the window is painted now.
  POINT o = WindowOriginInSurface(w);
  // From surface to window to client coordinates. With the window's origin at 20 and its client
  // area starting at 4, a kept left edge of 50 becomes 30 in the window and 26 in the client area.
  // Parts over the frame may turn negative here.
  OffsetRect(&kept, -o.x, -o.y);
  RECT whole{0, 0, w->Rect.right - w->Rect.left, w->Rect.bottom - w->Rect.top};
  IntersectRect(&kept, &kept, &whole);
  RECT client = kept;
  OffsetRect(&client, -w->Client.left, -w->Client.top);
  RedrawWindow(w->Handle, &client, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  return TRUE;
}

// ---- the screen ----

HDC OpenScreenDC(DWORD Flags) {
  std::vector<TWnd*> tops = ShownTopLevels();
  RECT box{};
  for (TWnd* t : tops) {
    if (IsRectEmpty(&box)) box = t->Rect;
    else UnionRect(&box, &box, &t->Rect);
  }
  RECT screen = VirtualScreen();
  IntersectRect(&box, &box, &screen);
  // With no window shown the buffer is still one pixel large, so the caller gets a device context
  // all the same.
  if (IsRectEmpty(&box)) box = RECT{0, 0, 1, 1};
  int width = box.right - box.left, height = box.bottom - box.top;
  TScreenDC s;
  s.Box = box;
  s.Flags = Flags;
  s.Pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s.Pixels);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  // SOURCE replaces what lies below, alpha included, instead of blending with it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Painted from the bottom window up, so that the topmost one ends up on top.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    TWnd* t = *it;
    EnsurePixels(t);
    cairo_surface_flush(t->Pixels);
    double x = t->Rect.left - box.left, y = t->Rect.top - box.top;
    cairo_set_source_surface(cr, t->Pixels, x, y);
    cairo_rectangle(cr, x, y, cairo_image_surface_get_width(t->Pixels), cairo_image_surface_get_height(t->Pixels));
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s.Pixels);
  const unsigned char* data = cairo_image_surface_get_data(s.Pixels);
  int stride = cairo_image_surface_get_stride(s.Pixels);
  // Before is packed with exactly width pixels to a row, while the surface's rows may be padded to
  // its stride. Hence the copy by rows, and the different row steps when CloseScreenDC compares
  // the two.
  s.Before.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(s.Before.data() + static_cast<std::size_t>(y) * width, data + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
  TWindowDCRequest req;
  req.Surface = s.Pixels;
  // Moves screen coordinates into the buffer: with box.left at 100, screen column 130 falls on
  // buffer column 30.
  req.Origin = POINT{-box.left, -box.top};
  req.Clip = {RECT{0, 0, width, height}};
  HDC dc = WindowDCHooks().MakeWindowDC(req);
  // Without a device context there will be no entry to close, so the surface has to be freed here.
  if (!dc) {
    cairo_surface_destroy(s.Pixels);
    return nullptr;
  }
  ScreenDCs()[dc] = std::move(s);
  return dc;
}

bool CloseScreenDC(HDC Dc) {
  auto it = ScreenDCs().find(Dc);
  if (it == ScreenDCs().end()) return false;
  TScreenDC s = std::move(it->second);
  ScreenDCs().erase(it);
  // The device context goes first because it draws into s.Pixels, which is read below and
  // destroyed at the end.
  WindowDCHooks().FreeWindowDC(Dc);
  cairo_surface_flush(s.Pixels);
  const unsigned char* data = cairo_image_surface_get_data(s.Pixels);
  const int stride = cairo_image_surface_get_stride(s.Pixels);
  const int width = s.Box.right - s.Box.left;
  // Each changed pixel goes to the topmost window shown there.
  TRectRegion covered;
  for (TWnd* t : ShownTopLevels()) {
    TRectRegion part(t->Rect);
    part.Intersect(s.Box);
    part.Subtract(covered);
    // The whole window counts as covered, even where it is locked or has no changed pixels. A
    // window below therefore does not receive pixels that were drawn over the one above it.
    covered.Add(t->Rect);
    if (part.Empty()) continue;
    // Drawing over a locked window is dropped unless the device context was opened with
    // DCX_LOCKWINDOWUPDATE. The locked area comes in surface coordinates and is moved to the
    // screen, where part is measured.
    if (!(s.Flags & DCX_LOCKWINDOWUPDATE)) {
      TRectRegion lockedArea = LockedAreaInSurface(t);
      lockedArea.Offset(t->Rect.left, t->Rect.top);
      part.Subtract(lockedArea);
    }
    EnsurePixels(t);
    cairo_surface_flush(t->Pixels);
    unsigned char* dest = cairo_image_surface_get_data(t->Pixels);
    const int destStride = cairo_image_surface_get_stride(t->Pixels);
    const int destW = cairo_image_surface_get_width(t->Pixels), destH = cairo_image_surface_get_height(t->Pixels);
    TRectRegion damage;
    for (const RECT& r : part.Parts()) {
      // Starts inside out, so the first changed pixel sets all four edges. If there is none, left
      // stays greater than right and no damage is added.
      RECT changed{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (LONG y = r.top; y < r.bottom; ++y) {
        const int sy = y - s.Box.top, dy = y - t->Rect.top;
        // The rows and columns of part lie within the buffer, but the window's picture may be
        // smaller than its Rect, so its own bounds are checked too.
        if (dy < 0 || dy >= destH) continue;
        const auto* now = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(sy) * stride);
        const std::uint32_t* before = s.Before.data() + static_cast<std::size_t>(sy) * width;
        auto* out = reinterpret_cast<std::uint32_t*>(dest + static_cast<std::size_t>(dy) * destStride);
        for (LONG x = r.left; x < r.right; ++x) {
          const int sx = x - s.Box.left, dx = x - t->Rect.left;
          // Only pixels that differ from the filled buffer are copied. What the window itself
          // painted elsewhere in the meantime is kept, and a line inverted twice leaves no trace.
          if (now[sx] == before[sx] || dx < 0 || dx >= destW) continue;
          out[dx] = now[sx];
          changed.left = std::min(changed.left, dx);
          // Right and bottom are exclusive: a single changed pixel in column 7 gives 7 to 8.
          changed.right = std::max(changed.right, dx + 1);
          changed.top = std::min(changed.top, dy);
          changed.bottom = std::max(changed.bottom, dy + 1);
        }
      }
      if (changed.left < changed.right) damage.Add(changed);
    }
    if (damage.Empty()) continue;
    cairo_surface_mark_dirty(t->Pixels);
    PresentSurface(t, damage);
  }
  cairo_surface_destroy(s.Pixels);
  return true;
}
