// Painting: update regions, WM_PAINT, device contexts of windows, scrolling
// and the frames of child windows.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gdi/Gdi.h"
#include "platform/window/WindowDC.h"
#include "platform/window/WindowExtras.h"
#include "platform/window/WindowManager.h"

namespace {

// What is kept about a device context between OpenDC and CloseDC. The windows are held by handle,
// not by pointer, because they can be destroyed while the context is still out; CloseDC looks Top
// up again and presents nothing when it is gone.
struct TOpenDC {
  HWND Top;
  TRectRegion Clip;  // surface coordinates
  HWND Wnd;
  bool Paint;
};
std::map<HDC, TOpenDC>& OpenDCs() {
  static std::map<HDC, TOpenDC> dcs;
  return dcs;
}

// Client is stored relative to the window's own outer corner, so this shifts it to start at 0,0,
// as client coordinates do. A Client of {2,20,98,48} gives {0,0,96,28}.
RECT ClientBox(const TWnd* W) {
  return RECT{0, 0, W->Client.right - W->Client.left, W->Client.bottom - W->Client.top};
}

// A window without a frame has a Client that equals its whole outer size. With Rect
// {10,10,110,60}, a Client of {0,0,100,50} means no frame, while {0,0,84,50} means that 16 columns
// at the right belong to it.
bool HasFrame(const TWnd* W) {
  return W->Client.left != 0 || W->Client.top != 0 || W->Client.right != W->Rect.right - W->Rect.left ||
         W->Client.bottom != W->Rect.bottom - W->Rect.top;
}

// All windows of a tree draw into the surface of their top-level window, so clip and origin must
// already be in surface coordinates. Each context opened here must end in CloseDC, which is what
// puts the drawing on screen.
HDC OpenDC(TWnd* W, TRectRegion clip, POINT origin, bool paint, bool lockOk = false) {
  TWnd* top = TopLevelOf(W);
  EnsurePixels(top);
  if (!lockOk) {
    // A locked window is left alone; what was kept from it is painted
    // when it is unlocked.
    TRectRegion lockedArea = LockedAreaInSurface(top);
    if (!lockedArea.Empty()) {
      TRectRegion kept = clip;
      kept.Intersect(lockedArea);
      // Only the bounding box is noted, so the area remembered can be larger than what was really
      // held back.
      if (!kept.Empty()) NoteLockedDrawing(top, kept.Bounds());
      clip.Subtract(lockedArea);
    }
  }
  TWindowDCRequest req;
  req.Wnd = W->Handle;
  req.Surface = top->Pixels;
  req.Origin = origin;
  req.Clip = clip.Parts();
  HDC dc = WindowDCHooks().MakeWindowDC(req);
  // The clip stored here has already lost the locked area, so CloseDC does not present that part.
  // It is moved only after the request has read it.
  OpenDCs()[dc] = TOpenDC{top->Handle, std::move(clip), W->Handle, paint};
  return dc;
}

// A context that is not in the map is ignored, so closing one twice does no harm to the map. The
// entry is taken out before the handle is freed, and the whole clip is presented, however little
// of it was drawn on.
void CloseDC(HDC Dc) {
  auto it = OpenDCs().find(Dc);
  if (it == OpenDCs().end()) return;
  TOpenDC open = std::move(it->second);
  OpenDCs().erase(it);
  WindowDCHooks().FreeWindowDC(Dc);
  if (TWnd* top = Find(open.Top)) PresentSurface(top, open.Clip);
}

// A window can need WM_PAINT with an empty update region: for an internal paint request, or
// because only its frame is due, which BeginPaint handles.
bool NeedsPaint(const TWnd* W) {
  return !W->Update.Empty() || W->InternalPaint || W->FrameNeeded;
}

// Depth first, a parent before its children. Windows outside the filter are still descended into,
// because the filter may lie deeper; once it is met, inFilter stays true for everything below it.
// A window that is hidden or has redrawing off hides its whole subtree from the search.
HWND SearchPaint(const std::vector<HWND>& list, HWND filter, bool inFilter) {
  for (HWND h : list) {
    TWnd* w = Find(h);
    if (!w || !(w->Style & WS_VISIBLE) || w->RedrawOff) continue;
    bool in = inFilter || h == filter;
    // A window between BeginPaint and EndPaint is passed over even if it was invalidated again
    // meanwhile; that waits until EndPaint. Its children are still searched.
    if (in && NeedsPaint(w) && !w->InBeginPaint) return h;
    if (HWND c = SearchPaint(w->Children, filter, in)) return c;
  }
  return nullptr;
}

// The WM_PAINT handler may destroy windows or change the tree. That is why the window is looked up
// again by handle after the message, and why the children are walked from a copy of the list, each
// checked before use.
void UpdateTree(TWnd* W) {
  HWND h = W->Handle;
  if (NeedsPaint(W) && IsVisibleChain(W) && !W->InBeginPaint) Send(h, WM_PAINT, 0, 0);
  TWnd* w = Find(h);
  if (!w) return;
  std::vector<HWND> children = w->Children;
  for (HWND c : children)
    if (TWnd* cw = Find(c)) UpdateTree(cw);
}

// Regions of the graphics layer to and from the window manager's own.
TRectRegion FromHrgn(HRGN Region) {
  TRectRegion out;
  DWORD need = GetRegionData(Region, 0, nullptr);
  if (!need) return out;
  std::vector<unsigned char> bytes(need);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  if (!GetRegionData(Region, need, data)) return out;
  const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) out.Add(rects[i]);
  return out;
}

// The caller owns Out and keeps using the same handle, so a temporary region is built and copied
// into it, then deleted. The result is the region kind from CombineRgn, or ERROR when the
// temporary could not be made.
int ToHrgn(const TRectRegion& Region, HRGN Out) {
  const std::vector<RECT>& parts = Region.Parts();
  std::vector<unsigned char> bytes(sizeof(RGNDATAHEADER) + parts.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  data->rdh = RGNDATAHEADER{};
  data->rdh.nCount = static_cast<DWORD>(parts.size());
  data->rdh.nRgnSize = static_cast<DWORD>(parts.size() * sizeof(RECT));
  data->rdh.rcBound = Region.Bounds();
  if (!parts.empty()) std::memcpy(data->Buffer, parts.data(), parts.size() * sizeof(RECT));
  HRGN made = ExtCreateRegion(nullptr, static_cast<DWORD>(bytes.size()), data);
  if (!made) return ERROR;
  int kind = CombineRgn(Out, made, nullptr, RGN_COPY);
  DeleteObject(made);
  return kind;
}

}  // namespace

// ---- invalidation ----

static void InvalidateWithChildren(TWnd* W, TRectRegion region, bool Erase, int ChildMode) {
  region.Intersect(ClientBox(W));
  if (region.Empty()) return;
  W->Update.Add(region);
  // The flag is only ever raised here, so an earlier request to erase survives a later
  // invalidation without one.
  if (Erase) W->EraseNeeded = true;
  bool children = ChildMode > 0 || (ChildMode == 0 && !(W->Style & WS_CLIPCHILDREN));
  if (!children) return;
  for (HWND c : W->Children) {
    TWnd* cw = Find(c);
    if (!cw || !(cw->Style & WS_VISIBLE)) continue;
    TRectRegion part = region;
    part.Intersect(cw->Rect);
    if (part.Empty()) continue;
    // From the parent's client coordinates to the child's: take off the child's position, then the
    // offset of its client area. With Rect.left 20 and Client.left 2, x = 30 becomes 8.
    part.Offset(-cw->Rect.left - cw->Client.left, -cw->Rect.top - cw->Client.top);
    if (HasFrame(cw)) {
      TRectRegion inClient = part;
      inClient.Intersect(ClientBox(cw));
      // If cutting the part to the client area loses some of it, the rest fell on the frame, which
      // must then be drawn again too.
      if (inClient.Area() != part.Area()) cw->FrameNeeded = true;
    }
    InvalidateWithChildren(cw, part, Erase, ChildMode > 0 ? 1 : 0);
  }
}

// Children set to true does not force them in: it maps to mode 0, where a parent with
// WS_CLIPCHILDREN still leaves its children out.
void InvalidateInternal(TWnd* W, const TRectRegion& Region, bool Erase, bool Children) {
  InvalidateWithChildren(W, Region, Erase, Children ? 0 : -1);
}

// Marks the whole visible subtree, frames included, and ignores WS_CLIPCHILDREN. An empty client
// area adds nothing to the update region, but the frame and the children are still handled.
void InvalidateTree(TWnd* W, bool Erase) {
  if (HasFrame(W)) W->FrameNeeded = true;
  RECT box = ClientBox(W);
  if (!IsRectEmpty(&box)) {
    W->Update.Add(box);
    if (Erase) W->EraseNeeded = true;
  }
  for (HWND c : W->Children)
    if (TWnd* cw = Find(c); cw && (cw->Style & WS_VISIBLE)) InvalidateTree(cw, Erase);
}

void InvalidateAll(TWnd* W, bool Erase) { InvalidateTree(W, Erase); }

void InvalidateInParent(TWnd* W, const RECT& RectInParent) {
  TWnd* p = Find(W->Parent);
  if (!p) return;
  TRectRegion r(RectInParent);  // child rectangles are in the parent's client coordinates
  // Mode -1 because the loop below deals with the children itself: it must leave out W and reach
  // the siblings even when the parent clips its children.
  InvalidateWithChildren(p, r, true, -1);
  // Siblings that the window covered show again.
  for (HWND c : p->Children) {
    TWnd* cw = Find(c);
    if (!cw || cw == W || !(cw->Style & WS_VISIBLE)) continue;
    TRectRegion part(RectInParent);
    part.Intersect(cw->Rect);
    if (part.Empty()) continue;
    part.Offset(-cw->Rect.left - cw->Client.left, -cw->Rect.top - cw->Client.top);
    if (HasFrame(cw)) cw->FrameNeeded = true;
    InvalidateWithChildren(cw, part, true, 1);
  }
}

BOOL InvalidateRect(HWND Wnd, const RECT* Rect, BOOL Erase) {
  if (!Wnd) return FALSE;
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  TRectRegion r(Rect ? *Rect : ClientBox(w));
  InvalidateInternal(w, r, Erase, true);
  return TRUE;
}

// With a rectangle only that area is taken away and the erase and internal flags stay. Without one
// these are cleared as well, but FrameNeeded is not, so a window whose frame is due still gets
// WM_PAINT.
BOOL ValidateRect(HWND Wnd, const RECT* Rect) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  if (Rect) {
    w->Update.Subtract(*Rect);
  } else {
    w->Update.Clear();
    w->EraseNeeded = false;
    w->InternalPaint = false;
  }
  return TRUE;
}

// The flags work in a fixed order: invalidate, validate, then update at once. When both of the
// first two are given, the validated area therefore wins in this window; children that were
// invalidated keep their share, as validation does not descend.
BOOL RedrawWindow(HWND Wnd, const RECT* Rect, HRGN Region, UINT Flags) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  // A region, when given, wins over the rectangle (both in client
  // coordinates); without either the whole client area is meant.
  TRectRegion r = Region ? FromHrgn(Region) : TRectRegion(Rect ? *Rect : ClientBox(w));
  int childMode = (Flags & RDW_ALLCHILDREN) ? 1 : (Flags & RDW_NOCHILDREN) ? -1 : 0;
  if (Flags & RDW_INVALIDATE) {
    InvalidateWithChildren(w, r, Flags & RDW_ERASE, childMode);
    if ((Flags & RDW_FRAME) && HasFrame(w)) w->FrameNeeded = true;
  }
  if (Flags & RDW_INTERNALPAINT) w->InternalPaint = true;
  if (Flags & RDW_VALIDATE) {
    w->Update.Subtract(r);
    if (Flags & RDW_NOERASE) w->EraseNeeded = false;
    if (Flags & RDW_NOFRAME) w->FrameNeeded = false;
  }
  if (Flags & RDW_NOINTERNALPAINT) w->InternalPaint = false;
  // Erasing now is treated as a full update: WM_PAINT goes to this window and to its descendants
  // that need it, whatever the child flags say.
  if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(Wnd);
  return TRUE;
}

BOOL InvalidateRgn(HWND Wnd, HRGN Region, BOOL Erase) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  InvalidateInternal(w, Region ? FromHrgn(Region) : TRectRegion(ClientBox(w)), Erase, true);
  return TRUE;
}

BOOL ValidateRgn(HWND Wnd, HRGN Region) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  if (!Region) return ValidateRect(Wnd, nullptr);
  w->Update.Subtract(FromHrgn(Region));
  return TRUE;
}

int GetUpdateRgn(HWND Wnd, HRGN Region, BOOL Erase) {
  TWnd* w = Find(Wnd);
  if (!w || !Region) return ERROR;
  if (Erase && w->EraseNeeded && !w->Update.Empty()) {
    HDC dc = GetDC(Wnd);
    // Cleared before the message is sent, so that a BeginPaint that follows does not erase a
    // second time. The update region itself is not consumed by asking for it.
    w->EraseNeeded = false;
    Send(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(Wnd, dc);
    if (!(w = Find(Wnd))) return ERROR;
  }
  return ToHrgn(w->Update, Region);
}

BOOL UpdateWindow(HWND Wnd) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  UpdateTree(w);
  return TRUE;
}

BOOL GetUpdateRect(HWND Wnd, RECT* Rect, BOOL Erase) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  RECT b = w->Update.Bounds();
  // The bounds are taken before the erase message goes out, so the caller gets the area as it was
  // on entry.
  if (Rect) *Rect = b;
  if (Erase && w->EraseNeeded && !w->Update.Empty()) {
    HDC dc = GetDC(Wnd);
    w->EraseNeeded = false;
    Send(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(Wnd, dc);
  }
  return w->Update.Empty() ? FALSE : TRUE;
}

bool GetUpdateRects(HWND Wnd, std::vector<RECT>& Rects) {
  TWnd* w = Find(Wnd);
  if (!w) return false;
  Rects = w->Update.Parts();
  return true;
}

HWND FindPaintWindow(DWORD ThreadId, HWND Filter) {
  std::vector<HWND> tops;
  {
    // The lock covers only the gathering of the thread's top-level windows; the search through
    // their children runs after it is released. A null filter starts the search with inFilter set,
    // so that any window qualifies.
    std::lock_guard guard(Table().Lock);
    for (HWND h : Table().TopLevels)
      if (TWnd* w = Find(h); w && w->ThreadId == ThreadId) tops.push_back(h);
  }
  return SearchPaint(tops, Filter, Filter == nullptr);
}

// ---- device contexts ----

HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint) {
  TWnd* w = Find(Wnd);
  if (!w || !Paint) return nullptr;
  std::memset(Paint, 0, sizeof *Paint);
  CaretBeforePaint(w);
  if (w->FrameNeeded) {
    // The flag is cleared first, so a frame request raised during WM_NCPAINT is kept for the next
    // paint. The 1 passed with the message stands for the whole frame. The handler may destroy the
    // window, hence the check after it.
    w->FrameNeeded = false;
    Send(Wnd, WM_NCPAINT, 1, 0);
    if (!Find(Wnd)) return nullptr;
  }
  TRectRegion region = w->Update;
  // The update region is taken over before the background is erased and the caller draws. Anything
  // invalidated from here on collects in the emptied region and leads to another WM_PAINT instead
  // of being lost.
  w->Update.Clear();
  w->InternalPaint = false;
  region.Intersect(ClientBox(w));
  POINT origin = ClientOriginInSurface(w);
  TRectRegion clip = VisibleRegion(w, true, w->Style & WS_CLIPCHILDREN, w->Style & WS_CLIPSIBLINGS);
  TRectRegion inSurface = region;
  // The region is needed twice: in client coordinates for rcPaint and in surface coordinates for
  // the clip. With the client origin at (10,30), {0,0,50,20} becomes {10,30,60,50}.
  inSurface.Offset(origin.x, origin.y);
  clip.Intersect(inSurface);
  HDC dc = OpenDC(w, clip, origin, true);
  // Set before the erase message, so that an UpdateWindow called from its handler does not send
  // WM_PAINT to this window again.
  w->InBeginPaint = true;
  Paint->hdc = dc;
  Paint->rcPaint = region.Bounds();
  Paint->fErase = FALSE;
  if (w->EraseNeeded) {
    w->EraseNeeded = false;
    // A zero answer means that the handler did not erase, and fErase then tells the caller to do
    // it.
    Paint->fErase = Send(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  }
  return dc;
}

BOOL EndPaint(HWND Wnd, const PAINTSTRUCT* Paint) {
  if (!Paint) return FALSE;
  // Closing the context presents the painted area. It comes before the window lookup, so the
  // context is released even if the window was destroyed while painting.
  CloseDC(Paint->hdc);
  if (TWnd* w = Find(Wnd)) {
    w->InBeginPaint = false;
    CaretAfterPaint(w);
  }
  return TRUE;
}

// The window's own clipping styles add to the flags and cannot be turned off by them. A region
// counts only together with DCX_INTERSECTRGN or DCX_EXCLUDERGN.
HDC GetDCEx(HWND Wnd, HRGN Region, DWORD Flags) {
  if (!Wnd) return OpenScreenDC(Flags);
  TWnd* w = Find(Wnd);
  if (!w) return nullptr;
  bool window = Flags & DCX_WINDOW;
  bool clipChildren = (Flags & DCX_CLIPCHILDREN) || (w->Style & WS_CLIPCHILDREN);
  bool clipSiblings = (Flags & DCX_CLIPSIBLINGS) || (w->Style & WS_CLIPSIBLINGS);
  TRectRegion clip = VisibleRegion(w, !window, clipChildren, clipSiblings);
  if (Region && (Flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    // The region is in screen coordinates.
    TRectRegion extra = FromHrgn(Region);
    POINT o = SurfaceOriginOnScreen(TopLevelOf(w));
    // With the surface at (100,200) on screen, the screen point (130,250) is (30,50) in the
    // surface.
    extra.Offset(-o.x, -o.y);
    if (Flags & DCX_INTERSECTRGN) clip.Intersect(extra);
    else clip.Subtract(extra);
  }
  POINT origin = window ? WindowOriginInSurface(w) : ClientOriginInSurface(w);
  return OpenDC(w, clip, origin, false, Flags & DCX_LOCKWINDOWUPDATE);
}

HDC GetDC(HWND Wnd) { return GetDCEx(Wnd, nullptr, 0); }
HDC GetWindowDC(HWND Wnd) { return GetDCEx(Wnd, nullptr, DCX_WINDOW); }

// The window argument is not used. Screen contexts are tried first, then those in the map, which
// are presented on closing; any other context is just freed.
int ReleaseDC(HWND, HDC Dc) {
  if (!Dc) return 0;
  if (CloseScreenDC(Dc)) return 1;
  if (OpenDCs().count(Dc)) {
    CloseDC(Dc);
  } else {
    WindowDCHooks().FreeWindowDC(Dc);
  }
  return 1;
}

// ---- scrolling ----

int ScrollWindowEx(HWND Wnd, int Dx, int Dy, const RECT* Scroll, const RECT* Clip, HRGN Update, RECT* UpdateRect,
                   UINT Flags) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  RECT area = Scroll ? *Scroll : ClientBox(w);
  RECT box = ClientBox(w);
  IntersectRect(&area, &area, &box);
  if (Clip) IntersectRect(&area, &area, Clip);
  // The caret must be off the surface before its pixels are copied, or its image would scroll
  // along with the contents. The ShowCaret at the end balances this call, so a new return in
  // between would need one too.
  HideCaret(Wnd);
  TWnd* top = TopLevelOf(w);
  EnsurePixels(top);
  POINT origin = ClientOriginInSurface(w);

  // What can be copied: visible before and after, and not waiting to be
  // painted anyway.
  TRectRegion visible = VisibleRegion(w, true, w->Style & WS_CLIPCHILDREN, w->Style & WS_CLIPSIBLINGS);
  // Everything up to the copy is worked out in client coordinates. For a fully visible 100 by 100
  // area with Dy = -10 and nothing pending, dest becomes {0,0,100,90} and the uncovered strip
  // below is {0,90,100,100}.
  visible.Offset(-origin.x, -origin.y);
  TRectRegion source = visible;
  source.Intersect(area);
  source.Subtract(w->Update);
  TRectRegion dest = source;
  dest.Offset(Dx, Dy);
  dest.Intersect(area);
  dest.Intersect(visible);

  // Cairo needs a flush before its pixels are touched directly, and the mark_dirty call after the
  // loop so that it takes notice of the change.
  cairo_surface_flush(top->Pixels);
  unsigned char* data = cairo_image_surface_get_data(top->Pixels);
  int stride = cairo_image_surface_get_stride(top->Pixels);
  int sw = cairo_image_surface_get_width(top->Pixels), sh = cairo_image_surface_get_height(top->Pixels);
  // Source and destination usually overlap. Reading from a snapshot makes the order of rows
  // irrelevant; in place, scrolling down would read rows that had just been overwritten.
  std::vector<unsigned char> copy(data, data + static_cast<std::size_t>(stride) * sh);
  for (const RECT& r : dest.Parts()) {
    for (int y = r.top; y < r.bottom; ++y) {
      // The loop runs over destination rows, so the shift is taken off to find the source: with Dy
      // = -10, row 0 is filled from row 10.
      int dy = y + origin.y, sy = y - Dy + origin.y;
      int x0 = r.left + origin.x, sx0 = r.left - Dx + origin.x;
      int n = r.right - r.left;
      // A row that would leave the surface on either side is skipped whole, not trimmed.
      if (dy < 0 || dy >= sh || sy < 0 || sy >= sh || x0 < 0 || sx0 < 0 || x0 + n > sw || sx0 + n > sw) continue;
      std::memcpy(data + static_cast<std::size_t>(dy) * stride + static_cast<std::size_t>(x0) * 4,
                  copy.data() + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(sx0) * 4,
                  static_cast<std::size_t>(n) * 4);
    }
  }
  cairo_surface_mark_dirty(top->Pixels);
  TRectRegion damage = dest;
  damage.Offset(origin.x, origin.y);
  PresentSurface(top, damage);

  // The update region moves with the contents.
  TRectRegion moved = w->Update;
  // Only the pending part inside the scrolled area moves, and what leaves the area is dropped.
  // With Dy = -10, a pending {0,50,100,60} becomes {0,40,100,50}. Pending parts outside the area
  // stay where they are.
  moved.Intersect(area);
  w->Update.Subtract(area);
  moved.Offset(Dx, Dy);
  moved.Intersect(area);
  w->Update.Add(moved);

  TRectRegion uncovered(area);
  uncovered.Intersect(visible);
  // This is more than the strip at the edge: it also takes in visible places whose source was
  // covered or still waiting to be painted, as no pixels were copied there.
  uncovered.Subtract(dest);
  if (Flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> children = w->Children;
    for (HWND c : children) {
      TWnd* cw = Find(c);
      if (!cw) continue;
      RECT r = cw->Rect;
      // Without a scroll rectangle every child moves; with one, only those that touch the area.
      // They are moved without redrawing, so each is invalidated as a whole afterwards.
      if (!Scroll || IntersectRect(&r, &r, &area)) {
        SetWindowPosInternal(cw, nullptr, cw->Rect.left + Dx, cw->Rect.top + Dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (Find(c)) InvalidateTree(cw, true);
      }
    }
  }
  if (Flags & (SW_INVALIDATE | SW_ERASE)) InvalidateWithChildren(w, uncovered, Flags & SW_ERASE, 0);
  // The uncovered area is reported to the caller even when the flags did not ask for it to be
  // invalidated.
  if (UpdateRect) *UpdateRect = uncovered.Bounds();
  if (Update) ToHrgn(uncovered, Update);
  ShowCaret(Wnd);
  return uncovered.Kind();
}

// Child windows move along only when the whole client area is scrolled.
BOOL ScrollWindow(HWND Wnd, int Dx, int Dy, const RECT* Scroll, const RECT* Clip) {
  return ScrollWindowEx(Wnd, Dx, Dy, Scroll, Clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (Scroll ? 0 : SW_SCROLLCHILDREN)) != 0;
}

// ---- frames of child windows ----

void PaintScrollBars(TWnd* W, HDC Dc);
void PaintMenuBar(TWnd* W, HDC Dc);

// Draws in window coordinates, where 0,0 is the outer corner. The order matters, as later steps
// paint over earlier ones: face colour, client edge, border line, caption, scroll bars.
void PaintFrame(TWnd* W) {
  if (!HasFrame(W)) return;
  HDC dc = GetDCEx(W->Handle, nullptr, DCX_WINDOW);
  if (!dc) return;
  if (!(W->Style & WS_CHILD)) {
    // Top-level frames are the desktop's; menu and scroll bars are ours.
    PaintMenuBar(W, dc);
    PaintScrollBars(W, dc);
    ReleaseDC(W->Handle, dc);
    return;
  }
  RECT whole{0, 0, W->Rect.right - W->Rect.left, W->Rect.bottom - W->Rect.top};
  // Everything outside the client area: border colour first.
  RECT edges[4] = {{0, 0, whole.right, W->Client.top},
                   {0, W->Client.bottom, whole.right, whole.bottom},
                   {0, W->Client.top, W->Client.left, W->Client.bottom},
                   {W->Client.right, W->Client.top, whole.right, W->Client.bottom}};
  for (const RECT& e : edges) LayerFillRect(dc, &e, SysColorBrushValue(COLOR_BTNFACE));
  int frame = W->Client.left;
  if (W->ExStyle & WS_EX_CLIENTEDGE) {
    // Sunken edge around the client area, in two rings as the classic look
    // draws it: shadow over highlight outside, dark shadow over light inside.
    int e = GetSystemMetrics(SM_CXEDGE);
    RECT c = W->Client;
    // Scroll bars lie outside Client but inside the sunken edge, so the edge is widened to go
    // around them.
    if (W->Style & WS_VSCROLL) c.right += GetSystemMetrics(SM_CXVSCROLL);
    if (W->Style & WS_HSCROLL) c.bottom += GetSystemMetrics(SM_CYHSCROLL);
    RECT ring{c.left - e, c.top - e, c.right + e, c.bottom + e};
    const bool themed = WindowDCHooks().DrawThemedClientEdge && WindowDCHooks().DrawThemedClientEdge(dc, ring, e, W->Handle);
    // The classic rings are drawn only when the hook is absent or returns false. Each pass draws
    // one ring and shrinks it by a pixel. An edge one pixel wide gets just the inner colours,
    // since the outer pair requires e > 1.
    for (int k = 0; k < e && !themed; ++k) {
      const bool outer = k == 0 && e > 1;
      HBRUSH light = SysColorBrushValue(outer ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT);
      HBRUSH dark = SysColorBrushValue(outer ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
      // The dark lines stop one pixel short, which leaves the top right and bottom left corners to
      // the light ones.
      RECT top{ring.left, ring.top, ring.right - 1, ring.top + 1}, left{ring.left, ring.top, ring.left + 1, ring.bottom - 1};
      RECT bottom{ring.left, ring.bottom - 1, ring.right, ring.bottom}, right{ring.right - 1, ring.top, ring.right, ring.bottom};
      LayerFillRect(dc, &top, dark);
      LayerFillRect(dc, &left, dark);
      LayerFillRect(dc, &bottom, light);
      LayerFillRect(dc, &right, light);
      ring = RECT{ring.left + 1, ring.top + 1, ring.right - 1, ring.bottom - 1};
    }
    // What remains is the frame width without the client edge; the caption bar is inset by this
    // amount.
    frame -= e;
  }
  if ((W->Style & WS_BORDER) || (W->Style & WS_THICKFRAME) || (W->Style & WS_DLGFRAME)) {
    RECT outer[4] = {{0, 0, whole.right, 1}, {0, whole.bottom - 1, whole.right, whole.bottom},
                     {0, 0, 1, whole.bottom}, {whole.right - 1, 0, whole.right, whole.bottom}};
    for (const RECT& e : outer) LayerFillRect(dc, &e, SysColorBrushValue(COLOR_WINDOWFRAME));
  }
  // WS_CAPTION combines WS_BORDER and WS_DLGFRAME, so both bits must be present; a plain nonzero
  // test would give a caption to a window with just a border.
  if ((W->Style & WS_CAPTION) == WS_CAPTION) {
    int cap = (W->ExStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    RECT bar{frame, frame, whole.right - frame, frame + cap - 1};
    bool active = W->NcActive;
    LayerFillRect(dc, &bar, SysColorBrushValue(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // Caption buttons: close, and maximise and minimise when the styles ask.
    int bw = GetSystemMetrics(SM_CXSIZE) - 2, bh = cap - 5;
    int x = bar.right - 2 - bw;
    int buttons = 1 + ((W->Style & WS_MAXIMIZEBOX) ? 1 : 0) + ((W->Style & WS_MINIMIZEBOX) ? 1 : 0);
    // Right to left: close, then maximise (restore when maximised), then minimise.
    const UINT glyphs[3] = {DFCS_CAPTIONCLOSE,
                            (W->Style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX, DFCS_CAPTIONMIN};
    for (int i = 0; i < buttons; ++i) {
      RECT b{x, bar.top + 2, x + bw, bar.top + 2 + bh};
      // The second button is maximise only if the window has that style; with a minimise box
      // alone, index 1 goes straight to the minimise glyph.
      const int glyph = i == 0 ? 0 : (i == 1 && (W->Style & WS_MAXIMIZEBOX)) ? 1 : 2;
      if (WindowDCHooks().DrawFrameControl)
        WindowDCHooks().DrawFrameControl(dc, &b, DFC_CAPTION, glyphs[glyph]);
      else
        LayerFillRect(dc, &b, SysColorBrushValue(COLOR_BTNFACE));
      // Close is set apart by two extra pixels. With bar.right 197 and bw 16 the buttons start at
      // 179, 161 and 145.
      x -= bw + (i == 0 ? 2 : 0);
    }
    // The small icon at the caption's left, where a window without one
    // leaves the room empty.
    if (!(W->ExStyle & WS_EX_TOOLWINDOW) && W->Icons[ICON_SMALL]) {
      // An icon taller than the bar is scaled down to fit, and a smaller one is centred
      // vertically.
      const int size = std::min(GetSystemMetrics(SM_CXSMICON), cap - 1);
      DrawIconEx(dc, bar.left + 2, bar.top + (cap - 1 - size) / 2, W->Icons[ICON_SMALL], size, size, 0, nullptr,
                 DI_NORMAL);
    }
    if (WindowDCHooks().DrawCaptionText) {
      RECT text{bar.left + GetSystemMetrics(SM_CXSMICON) + 4, bar.top, x, bar.bottom};
      WindowDCHooks().DrawCaptionText(dc, text, W->Text, active);
    }
  }
  PaintScrollBars(W, dc);
  ReleaseDC(W->Handle, dc);
}

// ---- pixels for tests and back ends ----

cairo_surface_t* GetWindowPixels(HWND TopLevel) {
  TWnd* w = Find(TopLevel);
  if (!w || w->Parent) return nullptr;
  EnsurePixels(w);
  return w->Pixels;
}

bool SaveWindowPng(HWND TopLevel, const std::string& FileName) {
  cairo_surface_t* s = GetWindowPixels(TopLevel);
  return s && cairo_surface_write_to_png(s, FileName.c_str()) == CAIRO_STATUS_SUCCESS;
}

HWND WindowFromSurface(std::uintptr_t Surface) {
  std::lock_guard guard(Table().Lock);
  auto it = Table().BySurface.find(Surface);
  return it == Table().BySurface.end() ? nullptr : it->second;
}

std::uintptr_t SurfaceOfWindow(HWND TopLevel) {
  TWnd* w = Find(TopLevel);
  return w ? w->Surface : 0;
}

int PumpPendingMessages() {
  MSG msg;
  int n = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message is posted again with its exit code, so that the program's main loop still
      // sees it after this nested one has taken it out. It is not counted.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    // Handlers that keep posting messages would hold the loop forever, so it gives up once the
    // count reaches 100001.
    if (++n > 100000) break;
  }
  return n;
}
