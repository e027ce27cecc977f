// Window classes, windows, their relations, geometry, show states, text,
// properties and atoms.
#include <algorithm>
#include <cstring>
#include <functional>

#include <unistd.h>

#include "platform/nls/CodePages.h"
#include "platform/window/MenuBar.h"
#include "platform/window/WindowManager.h"

namespace {

// Folds only A to Z, by adding 32, and leaves every other character as it is. Atoms, class names
// and property names are all compared through this function, so "Edit" and "EDIT" are the same
// name in each, while accented letters that differ in case stay different.
std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// A null pointer becomes an empty string, so WM_SETTEXT with a null text clears the window's text.
std::u16string FromWide(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// ---- atoms ----
struct TAtomEntry {
  // Keeps the spelling of the first caller. Lookups fold both sides, so a later add in another
  // case shares the entry and AtomName still returns the first spelling.
  std::u16string Name;
  // One reference per successful add. AtomDelete lowers it and erases the entry at zero, so a name
  // added twice has to be deleted twice.
  int Count = 0;
};
// Guards Atoms(). UnregisterClassW takes it through AtomDelete while holding classLock, so the
// order is classLock first; nothing that holds atomLock may ask for classLock.
std::mutex atomLock;
// The map is built on the first call, so it is ready even when another static object's constructor
// asks for an atom.
std::map<ATOM, TAtomEntry>& Atoms() {
  static std::map<ATOM, TAtomEntry> atoms;
  return atoms;
}

// Serves both adding and finding. With AddRef an existing entry gains a reference or a new one
// starts at 1; without it an unknown name gives 0 and the table stays unchanged. Zero also answers
// a null, empty or too long name and a full table.
ATOM AtomAdd(const WCHAR* Name, bool AddRef, std::size_t MaxLength = 255) {
  if (!Name) return 0;
  // An integer name is its own atom. It gets no table entry and no count, so adding 42 simply
  // returns 42.
  if (IS_INTRESOURCE(Name)) return static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(Name));
  std::u16string key = Lower(Name);
  if (key.empty() || key.size() > MaxLength) return 0;
  std::lock_guard guard(atomLock);
  // The map is ordered by atom number, not by name, so finding a name means comparing it with each
  // entry.
  for (auto& [atom, entry] : Atoms())
    if (Lower(entry.Name) == key) {
      if (AddRef) ++entry.Count;
      return atom;
    }
  if (!AddRef) return 0;
  // The counter is wider than the 16-bit ATOM; an ATOM counter would wrap from 0xFFFF to 0 and the
  // loop would not end. The lowest free number is taken, so a deleted 0xC001 is handed out again
  // to the next new name once 0xC000 is in use.
  for (unsigned a = 0xC000; a <= 0xFFFF; ++a)
    if (!Atoms().count(static_cast<ATOM>(a))) {
      Atoms()[static_cast<ATOM>(a)] = TAtomEntry{Name, 1};
      return static_cast<ATOM>(a);
    }
  return 0;
}

// Zero means success, as the Windows call has it, and the atom itself comes back when it is not in
// the table. Integer atoms below 0xC000 have nothing to delete and count as success.
ATOM AtomDelete(ATOM Atom) {
  if (Atom < 0xC000) return 0;
  std::lock_guard guard(atomLock);
  auto it = Atoms().find(Atom);
  if (it == Atoms().end()) return Atom;
  if (--it->second.Count <= 0) Atoms().erase(it);
  return 0;
}

// Writes at most Size - 1 characters and a terminator, and returns the count without the
// terminator. An integer atom is spelled as "#" and its decimal number: 1234 gives "#1234", which
// a buffer of 4 cuts to "#12" with a return value of 3.
UINT AtomName(ATOM Atom, WCHAR* Buffer, int Size) {
  if (!Buffer || Size <= 0) return 0;
  std::u16string name;
  if (Atom < 0xC000) {
    std::string digits = "#" + std::to_string(Atom);
    name.assign(digits.begin(), digits.end());
  } else {
    // The name is copied while the lock is held, because another thread could delete the entry as
    // soon as it is released.
    std::lock_guard guard(atomLock);
    auto it = Atoms().find(Atom);
    if (it == Atoms().end()) return 0;
    name = it->second.Name;
  }
  UINT n = static_cast<UINT>(std::min<std::size_t>(name.size(), static_cast<std::size_t>(Size - 1)));
  std::copy(name.begin(), name.begin() + n, Buffer);
  Buffer[n] = 0;
  return n;
}

// ---- classes ----
std::mutex classLock;
// Keyed by the Lower form of the name. Entries are shared pointers because each window also holds
// its class: when an entry is replaced or erased, windows made from it keep the old object.
std::map<std::u16string, std::shared_ptr<TWndClass>>& Classes() {
  static std::map<std::u16string, std::shared_ptr<TWndClass>> classes;
  return classes;
}

// Accepts a name or a class atom in the pointer's place. The shared pointer is copied under
// classLock, so the class outlives a later change of the map for as long as the caller holds it.
std::shared_ptr<TWndClass> FindClass(const WCHAR* Name) {
  if (!Name) return nullptr;
  std::lock_guard guard(classLock);
  if (IS_INTRESOURCE(Name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(Name));
    // The atom is not the map's key, so the classes are searched one by one.
    for (auto& [key, cls] : Classes())
      if (cls->Atom == atom) return cls;
    return nullptr;
  }
  auto it = Classes().find(Lower(Name));
  return it == Classes().end() ? nullptr : it->second;
}

// Destroyed windows wait here until no window procedure can still hold them.
std::vector<std::unique_ptr<TWnd>>& Graveyard() {
  // FreeWindow moves windows in and ReleaseGraveyard deletes them. In between, a TWnd pointer kept
  // across a Send still points to memory, though the window is dead; that is why callers ask
  // Find(handle) after a Send instead of testing the pointer.
  static std::vector<std::unique_ptr<TWnd>> graveyard;
  return graveyard;
}

// Position of the next default-placed window in the cascade. It runs from 0 to 7 and is shared by
// all windows created with CW_USEDEFAULT.
int cascadeStep = 0;

// Places W among its siblings, where the front of the list is the top of the z-order. W->Parent
// must already name the list wanted, and callers hold Table().Lock because the list changes here.
void LinkChild(TWnd* W, HWND After) {
  std::vector<HWND>& list = W->Parent ? Find(W->Parent)->Children : Table().TopLevels;
  // W leaves the list before a place is sought, so it cannot appear twice and the positions below
  // are those of the other windows.
  list.erase(std::remove(list.begin(), list.end(), W->Handle), list.end());
  auto pos = list.begin();
  if (After == HWND_BOTTOM) {
    pos = list.end();
  } else if (After == HWND_TOP || After == HWND_TOPMOST || After == HWND_NOTOPMOST) {
    pos = list.begin();
  } else {
    auto it = std::find(list.begin(), list.end(), After);
    // W goes directly below After: in [A, B, C] with After = A the result is [A, W, B, C]. A
    // handle that is not in this list counts as the top.
    pos = it == list.end() ? list.begin() : it + 1;
  }
  if (!W->Parent) {
    // Topmost windows stay above the others.
    bool topmost = W->ExStyle & WS_EX_TOPMOST;
    // The list is kept in two bands, topmost windows in front and normal ones behind. This finds
    // the border between them.
    auto firstNormal = std::find_if(list.begin(), list.end(), [](HWND h) {
      TWnd* o = Find(h);
      return o && !(o->ExStyle & WS_EX_TOPMOST);
    });
    // A topmost window sent to the bottom stops at the border: in [T1, T2, N1] its place 3 becomes
    // 2, just under T2.
    if (topmost && pos > firstNormal) pos = firstNormal;
    // The reverse case: a normal window asked to the top of [T1, T2, N1] goes from place 0 to 2,
    // above N1 but under both topmost windows.
    if (!topmost && pos < firstNormal) pos = firstNormal;
  }
  list.insert(pos, W->Handle);
}

// Chooses the list by W->Parent, so it has to run before Parent is changed, as SetParent does. A
// window that is not in the list is left alone.
void UnlinkWindow(TWnd* W) {
  std::vector<HWND>* list = &Table().TopLevels;
  if (W->Parent)
    if (TWnd* p = Find(W->Parent)) list = &p->Children;
  list->erase(std::remove(list->begin(), list->end(), W->Handle), list->end());
}

// The tool style is tested first and wins over WS_POPUP. WS_CAPTION consists of two bits, one of
// them WS_BORDER, so the whole mask is compared; a popup with just a border stays a Popup and does
// not become a Dialog.
TSurfaceKind SurfaceKind(const TWnd* W) {
  if (W->ExStyle & WS_EX_TOOLWINDOW) return TSurfaceKind::Tool;
  if (W->Style & WS_POPUP) return (W->Style & WS_CAPTION) == WS_CAPTION ? TSurfaceKind::Dialog : TSurfaceKind::Popup;
  return TSurfaceKind::Normal;
}

// Tells the parent and then further ancestors of W, with W's own handle and id at each step. The
// climb stops at the first window that is not a child or has WS_EX_NOPARENTNOTIFY, but that window
// has by then been told: for a button in a panel in a dialog, both panel and dialog hear.
void SendParentNotify(TWnd* W, UINT Event) {
  if (!(W->Style & WS_CHILD) || (W->ExStyle & WS_EX_NOPARENTNOTIFY)) return;
  HWND child = W->Handle;
  TWnd* cur = W;
  while (cur && (cur->Style & WS_CHILD) && !(cur->ExStyle & WS_EX_NOPARENTNOTIFY)) {
    TWnd* parent = Find(cur->Parent);
    if (!parent) break;
    Send(parent->Handle, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<int>(Event), static_cast<int>(W->Id)),
         reinterpret_cast<LPARAM>(child));
    cur = parent;
  }
}

// Sends WM_DESTROY from the outside in, parent before children, while all the handles still work.
// FreeWindow later goes the other way, from the inside out.
void DestroyTreeMessages(TWnd* W, std::vector<HWND>& order) {
  Send(W->Handle, WM_DESTROY, 0, 0);
  order.push_back(W->Handle);
  // Copied after the window has handled WM_DESTROY, so changes it made to its children count, and
  // a child's handler can alter the real list without upsetting the loop.
  std::vector<HWND> children = W->Children;
  for (HWND c : children)
    if (TWnd* cw = Find(c)) {
      // Makes a DestroyWindow call on this child from inside a handler return at once, so it is
      // not torn down twice.
      cw->Destroying = true;
      DestroyTreeMessages(cw, order);
    }
}

// The second half of destruction, after DestroyTreeMessages: last message, clean-up in other
// modules, then removal from the table.
void FreeWindow(TWnd* W) {
  // Children first, then the window itself.
  std::vector<HWND> children = W->Children;
  for (HWND c : children)
    if (TWnd* cw = Find(c)) FreeWindow(cw);
  // The last message the window gets. Its handle, text and extra bytes still work during the call.
  Send(W->Handle, WM_NCDESTROY, 0, 0);
  // The other modules drop what they hold for this window before its handle leaves the table.
  KillWindowTimers(W->Handle);
  ClipboardForgetWindow(W->Handle);
  DragDropForgetWindow(W->Handle);
  ForgetWindowInput(W);
  CaretForget(W);
  LockForgetWindow(W->Handle);
  std::lock_guard guard(Table().Lock);
  UnlinkWindow(W);
  // Owned windows that outlive their owner must not keep its handle. DestroyWindow leaves such
  // windows behind when they belong to another thread.
  for (auto& [h, other] : Table().Windows)
    if (other->Owner == W->Handle) other->Owner = nullptr;
  if (W->Surface) {
    CurrentBackend().DestroySurface(W->Surface);
    Table().BySurface.erase(W->Surface);
  }
  if (W->Pixels) cairo_surface_destroy(W->Pixels);
  W->Pixels = nullptr;
  auto it = Table().Windows.find(W->Handle);
  if (it != Table().Windows.end()) {
    // The object is moved, not deleted, because DestroyWindow and others further up the stack may
    // still hold a pointer to it.
    Graveyard().push_back(std::move(it->second));
    Table().Windows.erase(it);
  }
}

// Index is a byte offset, and the whole value has to fit: with 16 extra bytes and an 8-byte
// LONG_PTR, 0 to 8 are accepted. Outside that range the answer is 0. The negative test comes
// before the cast, which would turn -1 into a huge number.
LONG_PTR ReadExtra(const std::vector<BYTE>& extra, int index) {
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > extra.size()) return 0;
  LONG_PTR v;
  // Copied byte by byte because the offset need not be aligned for a LONG_PTR.
  std::memcpy(&v, extra.data() + index, sizeof v);
  return v;
}

// Keeps the same range rule as ReadExtra. On false neither the bytes nor old are touched; on true
// old holds the value that was replaced.
bool WriteExtra(std::vector<BYTE>& extra, int index, LONG_PTR value, LONG_PTR& old) {
  if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > extra.size()) return false;
  std::memcpy(&old, extra.data() + index, sizeof old);
  std::memcpy(extra.data() + index, &value, sizeof value);
  return true;
}

}  // namespace

// ---- shared helpers ----

TWindowTable& Table() {
  static TWindowTable table;
  return table;
}

// The test of whether a window still exists: null for a null, unknown or destroyed handle. It
// takes Table().Lock itself and is also called by code that already holds it, so that lock must
// allow one thread to take it twice. The lock is gone on return and does not protect the pointer.
TWnd* Find(HWND Wnd) {
  if (!Wnd) return nullptr;
  std::lock_guard guard(Table().Lock);
  auto it = Table().Windows.find(Wnd);
  return it == Table().Windows.end() ? nullptr : it->second.get();
}

// Deletes the objects, so it may run only when no function on the stack still holds a TWnd pointer
// to a destroyed window.
void ReleaseGraveyard() { Graveyard().clear(); }

// Ownership plays no part here: an owned dialog has an Owner but no Parent and is top-level.
bool IsTopLevel(const TWnd* W) { return W->Parent == nullptr; }

// Climbs by Parent and ignores Owner. Null comes back for a null window or when a parent's handle
// no longer resolves.
TWnd* TopLevelOf(TWnd* W) {
  while (W && W->Parent) W = Find(W->Parent);
  return W;
}

TSurfaceId OwnerSurface(TWnd* W) {
  // An owner of no size (a program's hidden application window) is never
  // shown, so the display does not tie the window to it.
  TWnd* owner = Find(W->Owner);
  // Zero tells the backend that there is no owner to tie the window to.
  return owner && owner->Surface && !IsRectEmpty(&owner->Rect) ? owner->Surface : 0;
}

// Works together with ClientOriginInSurface, each calling the other one level up until a top-level
// window gives (0, 0). With a top-level client at (0, 20) and a child Rect starting at (10, 30),
// the child's window origin is (10, 50).
POINT WindowOriginInSurface(TWnd* W) {
  if (!W->Parent) return POINT{0, 0};
  TWnd* p = Find(W->Parent);
  POINT o = ClientOriginInSurface(p);
  return POINT{o.x + W->Rect.left, o.y + W->Rect.top};
}

// Client is stored relative to the window's own corner, so it is added to the window origin. A
// child at (10, 50) whose client starts at (2, 2) inside it gives (12, 52).
POINT ClientOriginInSurface(TWnd* W) {
  POINT o = WindowOriginInSurface(W);
  return POINT{o.x + W->Client.left, o.y + W->Client.top};
}

// Holds for top-level windows alone, whose Rect is in screen coordinates; a child's Rect is
// relative to its parent's client area.
POINT SurfaceOriginOnScreen(TWnd* Top) { return POINT{Top->Rect.left, Top->Rect.top}; }

// One hidden ancestor is enough to hide the window, whatever its own style says. A null window
// counts as visible, so callers check for null first.
bool IsVisibleChain(TWnd* W) {
  for (; W; W = Find(W->Parent))
    if (!(W->Style & WS_VISIBLE)) return false;
  return true;
}

// Computes, in surface coordinates, the part of the window that can be seen or drawn: start with
// its rectangle, cut it by each ancestor, then take away what lies above. A window hidden by
// itself or an ancestor gets an empty region.
TRectRegion VisibleRegion(TWnd* W, bool ClientOnly, bool ClipChildren, bool ClipSiblings) {
  TRectRegion region;
  if (!IsVisibleChain(W)) return region;
  POINT origin = ClientOnly ? ClientOriginInSurface(W) : WindowOriginInSurface(W);
  RECT r = ClientOnly ? W->Client : RECT{0, 0, W->Rect.right - W->Rect.left, W->Rect.bottom - W->Rect.top};
  // The client rectangle is first brought to (0, 0), because origin already contains the client
  // offset and it would otherwise count twice.
  if (ClientOnly) OffsetRect(&r, -W->Client.left, -W->Client.top);
  OffsetRect(&r, origin.x, origin.y);
  region.Add(r);
  // Clip by every ancestor's client area, and by the siblings above each
  // window of the chain that clips its siblings.
  TWnd* cur = W;
  bool clipSiblings = ClipSiblings;
  while (cur->Parent) {
    TWnd* parent = Find(cur->Parent);
    POINT po = ClientOriginInSurface(parent);
    RECT pc{po.x, po.y, po.x + parent->Client.right - parent->Client.left,
            po.y + parent->Client.bottom - parent->Client.top};
    region.Intersect(pc);
    if (clipSiblings) {
      for (HWND s : parent->Children) {
        // Children run from top to bottom, so the siblings before this window cover it and those
        // after it do not. For B in [A, B, C] only A is subtracted.
        if (s == cur->Handle) break;
        TWnd* sw = Find(s);
        if (!sw || !(sw->Style & WS_VISIBLE)) continue;
        RECT sr = sw->Rect;
        OffsetRect(&sr, po.x, po.y);
        region.Subtract(sr);
      }
    }
    cur = parent;
    // The ClipSiblings argument speaks for the first window. From here up each ancestor's own
    // style decides.
    clipSiblings = cur->Style & WS_CLIPSIBLINGS;
  }
  // cur is now the top-level window. Nothing may reach beyond its surface.
  if (cur->Pixels || cur->Surface) {
    RECT whole{0, 0, cur->Rect.right - cur->Rect.left, cur->Rect.bottom - cur->Rect.top};
    region.Intersect(whole);
  }
  if (ClipChildren) {
    // Child rectangles are relative to the client area, so they are shifted by the client origin
    // even when the region covers the whole window.
    POINT co = ClientOriginInSurface(W);
    for (HWND c : W->Children) {
      TWnd* cw = Find(c);
      if (!cw || !(cw->Style & WS_VISIBLE)) continue;
      RECT cr = cw->Rect;
      OffsetRect(&cr, co.x, co.y);
      region.Subtract(cr);
    }
  }
  return region;
}

// Makes the pixel buffer fit the window and keeps the old picture at the top left. A buffer of the
// right size is left as it is, and an empty window still gets one of 1 by 1.
void EnsurePixels(TWnd* Top) {
  int w = std::max<LONG>(1, Top->Rect.right - Top->Rect.left);
  int h = std::max<LONG>(1, Top->Rect.bottom - Top->Rect.top);
  if (Top->Pixels && cairo_image_surface_get_width(Top->Pixels) == w &&
      cairo_image_surface_get_height(Top->Pixels) == h)
    return;
  cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(fresh);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF holds red in its lowest byte, then green, then blue, so 0x0000FF gives (1.0, 0, 0).
  // The fill matters for the area that a larger size adds.
  cairo_set_source_rgb(cr, (face & 0xFF) / 255.0, ((face >> 8) & 0xFF) / 255.0, ((face >> 16) & 0xFF) / 255.0);
  cairo_paint(cr);
  if (Top->Pixels) {
    cairo_set_source_surface(cr, Top->Pixels, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(Top->Pixels);
  }
  cairo_destroy(cr);
  // Cairo may hold back drawing; the flush completes it before the buffer's memory is read
  // directly.
  cairo_surface_flush(fresh);
  Top->Pixels = fresh;
}

// Damage is in surface coordinates, as VisibleRegion gives it. Children have no surface of their
// own, so the window passed must be the top-level one.
void PresentSurface(TWnd* Top, const TRectRegion& Damage) {
  if (!Top || !Top->Surface || !Top->Pixels || Damage.Empty()) return;
  CurrentBackend().Present(Top->Surface, Top->Pixels, Damage.Parts());
}

// Id has two meanings: the control id in a child window and the menu handle in others. A non-zero
// Id in a window that is not a child therefore means a menu bar.
int NonClientMenuHeight(const TWnd* W) {
  return (!(W->Style & WS_CHILD) && W->Id) ? GetSystemMetrics(SM_CYMENU) : 0;
}

// Asks the window procedure for the client area and stores it relative to the window's corner. A
// Rect of (100, 100, 300, 200) that comes back as (104, 124, 296, 196) gives a Client of (4, 24,
// 196, 96). The procedure may do anything during the call, even destroy the window.
void ComputeClient(TWnd* W) {
  RECT r = W->Rect;
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = r;
  // The rectangle is the first member of params, so a procedure that reads lParam as a RECT and
  // one that reads it as NCCALCSIZE_PARAMS find the same data.
  Send(W->Handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
  RECT c = params.rgrc[0];
  // A window smaller than its frame would come back inside out; it gets an empty client area
  // instead.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  W->Client = RECT{c.left - r.left, c.top - r.top, c.right - r.left, c.bottom - r.top};
}

// ---- rectangles of the non-client area ----

// The frame thickness and caption height that a window's styles give; the
// same numbers serve WM_NCCALCSIZE and AdjustWindowRectEx.
static RECT NonClientInsets(DWORD Style, DWORD ExStyle, bool Menu) {
  RECT in{0, 0, 0, 0};
  if (!(Style & WS_CHILD)) {
    // The desktop draws top-level frames; only a menu bar is ours.
    if (Menu) in.top += GetSystemMetrics(SM_CYMENU);
    return in;
  }
  // One frame style counts, the heaviest present: sizing frame, then dialog frame, then thin
  // border. The edge styles below are added to it.
  int frame = 0;
  if (Style & WS_THICKFRAME)
    frame = GetSystemMetrics(SM_CXFRAME);
  else if ((Style & WS_DLGFRAME) || (ExStyle & WS_EX_DLGMODALFRAME))
    frame = GetSystemMetrics(SM_CXDLGFRAME);
  else if (Style & WS_BORDER)
    frame = GetSystemMetrics(SM_CXBORDER);
  if (ExStyle & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
  if (ExStyle & WS_EX_STATICEDGE) frame += GetSystemMetrics(SM_CXBORDER);
  in = RECT{frame, frame, frame, frame};
  // WS_CAPTION includes the dialog frame bit, so a caption comes with a frame. With a dialog frame
  // of 3 and a caption of 20 the insets are 3 at the left, right and bottom and 23 at the top.
  if ((Style & WS_CAPTION) == WS_CAPTION)
    in.top += (ExStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  return in;
}

// Shrinks R in place from the window rectangle to the client rectangle. A very small window can
// turn R inside out, which ComputeClient corrects.
LRESULT DefNcCalcSize(TWnd* W, RECT* R) {
  RECT in = NonClientInsets(W->Style, W->ExStyle, NonClientMenuHeight(W) > 0);
  R->left += in.left;
  R->top += in.top;
  R->right -= in.right;
  R->bottom -= in.bottom;
  // Scroll bars come off after the frame, at the right and the bottom. They are not part of
  // NonClientInsets, so AdjustWindowRectEx leaves them out.
  if (W->Style & WS_VSCROLL) R->right -= GetSystemMetrics(SM_CXVSCROLL);
  if (W->Style & WS_HSCROLL) R->bottom -= GetSystemMetrics(SM_CYHSCROLL);
  return 0;
}

// The reverse of DefNcCalcSize apart from scroll bars: grows a wanted client rectangle to the
// window rectangle. For a style without WS_CHILD and without a menu the insets are zero and Rect
// does not change.
BOOL AdjustWindowRectEx(RECT* Rect, DWORD Style, BOOL Menu, DWORD ExStyle) {
  if (!Rect) return FALSE;
  RECT in = NonClientInsets(Style, ExStyle, Menu);
  Rect->left -= in.left;
  Rect->top -= in.top;
  Rect->right += in.right;
  Rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* Rect, DWORD Style, BOOL Menu) { return AdjustWindowRectEx(Rect, Style, Menu, 0); }

// ---- atoms ----

ATOM AddAtomW(const WCHAR* Name) { return AtomAdd(Name, true); }
// Looks the name up without taking a reference, so it needs no matching DeleteAtom.
ATOM FindAtomW(const WCHAR* Name) { return AtomAdd(Name, false); }
ATOM DeleteAtom(ATOM Atom) { return AtomDelete(Atom); }
UINT GetAtomNameW(ATOM Atom, WCHAR* Buffer, int Size) { return AtomName(Atom, Buffer, Size); }
// The global calls use the same table and counts as the local ones, and so do class names and
// registered messages. An atom added through one is found and released through the other.
ATOM GlobalAddAtomW(const WCHAR* Name) { return AtomAdd(Name, true); }
ATOM GlobalAddAtomA(const char* Name) {
  if (!Name) return 0;
  std::u16string w = AnsiToWide(Name);
  return AtomAdd(w.c_str(), true);
}
ATOM GlobalFindAtomW(const WCHAR* Name) { return AtomAdd(Name, false); }
// File names handed over by another instance may be longer than an atom's
// 255 characters; the instance message reads up to 1023.
ATOM GlobalAddLongAtomW(const std::u16string& Name) {
  // AtomAdd reads up to the first null character, so a name with one inside would be stored cut
  // short and could match another name.
  if (Name.find(u'\0') != std::u16string::npos) return 0;
  return AtomAdd(Name.c_str(), true, 1023);
}
ATOM GlobalDeleteAtom(ATOM Atom) { return AtomDelete(Atom); }
UINT GlobalGetAtomNameW(ATOM Atom, WCHAR* Buffer, int Size) { return AtomName(Atom, Buffer, Size); }
UINT GlobalGetAtomNameA(ATOM Atom, char* Buffer, int Size) {
  if (!Buffer || Size <= 0) return 0;
  // Room for the 1023 characters that GlobalAddLongAtomW allows and a terminator.
  WCHAR wide[1024];
  if (!AtomName(Atom, wide, 1024)) return 0;
  std::string a = WideToAnsi(wide);
  std::size_t n = std::min<std::size_t>(a.size(), static_cast<std::size_t>(Size - 1));
  std::memcpy(Buffer, a.data(), n);
  Buffer[n] = 0;
  return static_cast<UINT>(n);
}
// A message number is the atom of its name, so it lies in 0xC000 to 0xFFFF and the same name gives
// the same number each time. Integer names are refused because AtomAdd would return them
// unchanged, outside that range.
UINT RegisterWindowMessageW(const WCHAR* Name) {
  if (!Name || IS_INTRESOURCE(Name)) return 0;
  return AtomAdd(Name, true);
}

// ---- classes ----

ATOM RegisterClassExW(const WNDCLASSEXW* Class) {
  if (!Class || !Class->lpszClassName || !Class->lpfnWndProc || Class->cbClsExtra < 0 || Class->cbWndExtra < 0 ||
      Class->cbClsExtra > 40960 || Class->cbWndExtra > 40960)
    return 0;
  if (IS_INTRESOURCE(Class->lpszClassName)) return 0;
  std::u16string key = Lower(Class->lpszClassName);
  {
    std::lock_guard guard(classLock);
    auto it = Classes().find(key);
    // A class of the layer itself may be replaced by the program's class of the same name. Windows
    // already made from the old one keep it through their shared pointer.
    if (it != Classes().end() && !it->second->System) return 0;  // already registered
  }
  auto cls = std::make_shared<TWndClass>();
  cls->Name = Class->lpszClassName;
  cls->Style = Class->style;
  cls->Proc = Class->lpfnWndProc;
  cls->ClsExtra = Class->cbClsExtra;
  cls->WndExtra = Class->cbWndExtra;
  cls->Instance = Class->hInstance;
  cls->Icon = Class->hIcon;
  cls->IconSm = Class->hIconSm;
  cls->Cursor = Class->hCursor;
  cls->Background = Class->hbrBackground;
  if (Class->lpszMenuName && !IS_INTRESOURCE(Class->lpszMenuName)) cls->MenuName = Class->lpszMenuName;
  // The class's own extra bytes, zeroed and shared by all its windows; GetClassLongPtrW and
  // SetClassLongPtrW reach them by offset.
  cls->Extra.assign(static_cast<std::size_t>(Class->cbClsExtra), 0);
  // Takes one reference on the name, which UnregisterClassW gives back. FindClass accepts this
  // atom in place of the name.
  cls->Atom = AtomAdd(Class->lpszClassName, true);
  if (!cls->Atom) return 0;
  std::lock_guard guard(classLock);
  Classes()[key] = cls;
  return cls->Atom;
}

ATOM RegisterClassW(const WNDCLASSW* Class) {
  if (!Class) return 0;
  // WNDCLASSW has no size field and no small icon, so the size is filled in and the last member is
  // null.
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), Class->style, Class->lpfnWndProc, Class->cbClsExtra, Class->cbWndExtra,
                 Class->hInstance, Class->hIcon, Class->hCursor, Class->hbrBackground, Class->lpszMenuName,
                 Class->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

// Marks a class registered through RegisterClassA, and a procedure set
// through SetWindowLongA.
void MarkClassAnsi(const WCHAR* Name) {
  // CreateWindowExW copies the mark into each new window, so it has to be set before the first
  // window of the class is created; existing windows do not change.
  if (auto cls = FindClass(Name)) cls->Ansi = true;
}
void MarkWindowAnsi(HWND Wnd, bool Ansi) {
  // SetWindowLongPtrW clears the mark when it sets a procedure, so this call has to follow it.
  if (TWnd* w = Find(Wnd)) w->Ansi = Ansi;
}

// Registers a class of the layer itself (MDICLIENT and the controls).
ATOM RegisterSystemClass(const WNDCLASSEXW& Class) {
  ATOM atom = RegisterClassExW(&Class);
  if (auto cls = FindClass(Class.lpszClassName)) {
    // Set after registration, because RegisterClassExW builds an ordinary class. The mark makes
    // UnregisterClassW refuse the class and lets a program register its own under the same name.
    cls->System = true;
    return cls->Atom;
  }
  return atom;
}

// Fails for an unknown class, a class of the layer and one that still has windows. The instance
// argument plays no part.
BOOL UnregisterClassW(const WCHAR* ClassName, HINSTANCE) {
  auto cls = FindClass(ClassName);
  if (!cls || cls->System) return FALSE;
  {
    std::lock_guard guard(Table().Lock);
    for (auto& [h, w] : Table().Windows)
      if (w->Class == cls) return FALSE;  // windows of the class still exist
  }
  std::lock_guard guard(classLock);
  // The local shared pointer keeps the object alive after the erase, so its atom can still be read
  // and released on the next step.
  Classes().erase(Lower(cls->Name));
  AtomDelete(cls->Atom);
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, const WCHAR* ClassName, WNDCLASSEXW* Class) {
  // The built-in classes may be asked for before any window has been created, so they are
  // registered first.
  EnsureSystemClasses();
  auto cls = FindClass(ClassName);
  if (!cls || !Class) return FALSE;
  Class->style = cls->Style;
  Class->lpfnWndProc = cls->Proc;
  Class->cbClsExtra = cls->ClsExtra;
  Class->cbWndExtra = cls->WndExtra;
  Class->hInstance = cls->Instance;
  Class->hIcon = cls->Icon;
  Class->hIconSm = cls->IconSm;
  Class->hCursor = cls->Cursor;
  Class->hbrBackground = cls->Background;
  // The two names point into the class object and are not copied; they can be used only while that
  // class exists.
  Class->lpszMenuName = cls->MenuName.empty() ? nullptr : cls->MenuName.c_str();
  Class->lpszClassName = cls->Name.c_str();
  return cls->Atom;
}

BOOL GetClassInfoW(HINSTANCE Instance, const WCHAR* ClassName, WNDCLASSW* Class) {
  WNDCLASSEXW ex{};
  if (!Class || !GetClassInfoExW(Instance, ClassName, &ex)) return FALSE;
  *Class = WNDCLASSW{ex.style,         ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,    ex.hInstance,
                     ex.hIcon,         ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int GetClassNameW(HWND Wnd, WCHAR* Buffer, int MaxCount) {
  TWnd* w = Find(Wnd);
  if (!w || !Buffer || MaxCount <= 0) return 0;
  // The name comes back as it was registered, cut to fit: "Button" with MaxCount 5 gives "Butt"
  // and returns 4.
  int n = static_cast<int>(std::min<std::size_t>(w->Class->Name.size(), static_cast<std::size_t>(MaxCount - 1)));
  std::copy(w->Class->Name.begin(), w->Class->Name.begin() + n, Buffer);
  Buffer[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtrW(HWND Wnd, int Index) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  TWndClass& c = *w->Class;
  switch (Index) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.Cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.Background);
    case GCL_STYLE: return c.Style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.Proc);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.Icon);
    // An index that is no named field is an offset into the class's extra bytes. An unlisted
    // negative one fails the range test there and gives 0.
    default: return static_cast<ULONG_PTR>(ReadExtra(c.Extra, Index));
  }
}

// The class is shared, so a new cursor or brush holds for all its windows. A new procedure reaches
// only windows created later, since each window took its own copy at creation.
ULONG_PTR SetClassLongPtrW(HWND Wnd, int Index, LONG_PTR Value) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  TWndClass& c = *w->Class;
  // The old value is read before the switch overwrites it.
  ULONG_PTR old = GetClassLongPtrW(Wnd, Index);
  switch (Index) {
    case GCLP_HCURSOR: c.Cursor = reinterpret_cast<HCURSOR>(Value); break;
    case GCLP_HBRBACKGROUND: c.Background = reinterpret_cast<HBRUSH>(Value); break;
    case GCL_STYLE: c.Style = static_cast<UINT>(Value); break;
    case GCLP_WNDPROC: c.Proc = reinterpret_cast<WNDPROC>(Value); break;
    case GCLP_HICON: c.Icon = reinterpret_cast<HICON>(Value); break;
    default: {
      LONG_PTR prev = 0;
      if (!WriteExtra(c.Extra, Index, Value, prev)) return 0;
    }
  }
  return old;
}

// ---- creation and destruction ----

HWND CreateWindowExW(DWORD ExStyle, const WCHAR* ClassName, const WCHAR* WindowName, DWORD Style, int X, int Y,
                     int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param) {
  // Creates a window in a fixed order: WM_GETMINMAXINFO for the size, WM_NCCREATE, client area,
  // surface, WM_CREATE, WM_SIZE, WM_MOVE, the parent's notice and at last showing. Handlers can
  // destroy the window in between, so its handle is looked up again along the way.
  EnsureSystemClasses();
  auto cls = FindClass(ClassName);
  if (!cls) return nullptr;
  TWnd* parent = nullptr;
  // A message-only parent is treated as no parent, which makes the window an ordinary top-level
  // one.
  if (Parent == HWND_MESSAGE) Parent = nullptr;
  if (Parent) {
    parent = Find(Parent);
    if (!parent) return nullptr;
  }
  if ((Style & WS_CHILD) && !parent) return nullptr;

  auto owned = std::make_unique<TWnd>();
  // The raw pointer stays good when the unique pointer moves into the table below.
  TWnd* w = owned.get();
  w->Class = cls;
  w->Proc = cls->Proc;
  w->Ansi = cls->Ansi;
  // The window starts hidden even when WS_VISIBLE was asked for. ShowWindow at the end sets the
  // bit, so that the change from hidden to shown really takes place.
  w->Style = Style & ~WS_VISIBLE;
  w->ExStyle = ExStyle;
  w->Instance = Instance;
  // Menu carries a menu handle for a top-level window and the control id for a child.
  w->Id = reinterpret_cast<LONG_PTR>(Menu);
  w->Extra.assign(static_cast<std::size_t>(cls->WndExtra), 0);
  w->Text = WindowName && !IS_INTRESOURCE(WindowName) ? std::u16string(WindowName) : std::u16string();
  w->Queue = CurrentQueuePtr();
  // The creating thread owns the window: DestroyWindow refuses other threads, and SetWindowPos
  // carries its work over to this one.
  w->ThreadId = GetCurrentThreadId();
  if (Style & WS_CHILD) {
    w->Parent = parent->Handle;
  } else if (parent) {
    // The owner is the top-level window above the given one, so a dialog opened with a button as
    // its parent is owned by the window that contains the button.
    w->Owner = TopLevelOf(parent)->Handle;
  }
  // Overlapped windows always have a caption and clip their siblings.
  if (!(Style & (WS_CHILD | WS_POPUP))) w->Style |= WS_CAPTION | WS_CLIPSIBLINGS;

  // Default position and size of a top-level window: cascaded over the work
  // area, three quarters of its size.
  if (!(Style & WS_CHILD)) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A default X makes Y default too, whatever was passed. With a step of 30 the fourth such
    // window lies 90 right of and below the work area's corner, and after the eighth the cascade
    // starts again.
    if (X == CW_USEDEFAULT) {
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      X = work.left + step * cascadeStep;
      Y = work.top + step * cascadeStep;
      cascadeStep = (cascadeStep + 1) % 8;
    }
    // A default Width sets both sizes: a work area of 1920 by 1040 gives 1440 by 780.
    if (Width == CW_USEDEFAULT) {
      Width = (work.right - work.left) * 3 / 4;
      Height = (work.bottom - work.top) * 3 / 4;
    }
  } else {
    // Children are not cascaded; a default position or size is simply zero.
    if (X == CW_USEDEFAULT) X = Y = 0;
    if (Width == CW_USEDEFAULT) Width = Height = 0;
  }
  w->Rect = RECT{X, Y, X + std::max(0, Width), Y + std::max(0, Height)};

  {
    std::lock_guard guard(Table().Lock);
    w->Handle = reinterpret_cast<HWND>(Table().NextHandle);
    Table().NextHandle += 4;
    Table().Windows[w->Handle] = std::move(owned);
    // A new child goes below its siblings, so children stand in the order of creation; a new
    // top-level window goes above the others of its band.
    LinkChild(w, (Style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
  }
  HWND hwnd = w->Handle;

  // The handlers see the style as asked for, with WS_VISIBLE, although the window itself does not
  // have it yet.
  CREATESTRUCTW cs{Param,
                   Instance,
                   Menu,
                   Parent,
                   Height,
                   Width,
                   Y,
                   X,
                   static_cast<LONG>(w->Style | (Style & WS_VISIBLE)),
                   WindowName,
                   ClassName,
                   ExStyle};

  if ((Style & WS_THICKFRAME) || !(Style & WS_CHILD)) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // The procedure may change the proposed limits before they are used.
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!Find(hwnd)) return nullptr;
    // The largest track size caps the request: a width of 5000 with a limit of 3840 becomes 3840.
    // The result also goes into cs, so that WM_NCCREATE and WM_CREATE report the size the window
    // has.
    int cx = std::clamp<int>(Width, 0, mmi.ptMaxTrackSize.x);
    int cy = std::clamp<int>(Height, 0, mmi.ptMaxTrackSize.y);
    w->Rect.right = w->Rect.left + cx;
    w->Rect.bottom = w->Rect.top + cy;
    cs.cx = cx;
    cs.cy = cy;
  }

  // A refusal goes through DestroyWindow, so the normal messages and clean-up run. If the handler
  // already destroyed the window, that call finds nothing and returns.
  if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;
  // Has to come before WM_CREATE, where programs commonly ask for the client size to lay out their
  // children.
  ComputeClient(w);
  // Only top-level windows get a surface; children are drawn into the one of their top-level
  // window.
  if (!w->Parent) {
    w->Surface = CurrentBackend().CreateSurface(SurfaceKind(w), w->Rect, OwnerSurface(w));
    CurrentBackend().SetSurfaceTitle(w->Surface, w->Text);
    std::lock_guard guard(Table().Lock);
    Table().BySurface[w->Surface] = hwnd;
    if (!CurrentQueue().IsUiThread) CurrentQueue().IsUiThread = true;
  }
  if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;
  w->SentCreate = true;
  // Nothing has gone through SetWindowPosInternal yet, so the first size and position are
  // announced here directly.
  Send(hwnd, WM_SIZE, SIZE_RESTORED,
       MAKELPARAM(w->Client.right - w->Client.left, w->Client.bottom - w->Client.top));
  Send(hwnd, WM_MOVE, 0, MAKELPARAM(w->Rect.left + w->Client.left, w->Rect.top + w->Client.top));
  if (!Find(hwnd)) return nullptr;
  SendParentNotify(w, WM_CREATE);
  if (!Find(hwnd)) return nullptr;
  if (Style & WS_VISIBLE) {
    // When both styles are given, maximised wins over minimised.
    int cmd = (Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (Style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    ShowWindow(hwnd, cmd);
  }
  // Showing runs handlers too, so the window may be gone by now.
  return Find(hwnd) ? hwnd : nullptr;
}

HWND CreateWindowExA(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int X, int Y,
                     int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param) {
  std::u16string cls, name;
  // A class atom passes through as it is, since its value is not an address to read from.
  const WCHAR* clsArg = reinterpret_cast<const WCHAR*>(ClassName);
  if (ClassName && !IS_INTRESOURCE(ClassName)) {
    cls = AnsiToWide(ClassName);
    // cls and name live until the call returns, because the creation messages carry pointers to
    // their characters.
    clsArg = cls.c_str();
  }
  if (WindowName) name = AnsiToWide(WindowName);
  return CreateWindowExW(ExStyle, clsArg, WindowName ? name.c_str() : nullptr, Style, X, Y, Width, Height, Parent,
                         Menu, Instance, Param);
}

// Takes a window down in stages: hide, deactivate, destroy owned windows, move focus and capture
// away, WM_DESTROY through the tree, then FreeWindow. It must run on the window's own thread. If a
// handler finishes the job early, the answer is still TRUE.
BOOL DestroyWindow(HWND Wnd) {
  TWnd* w = Find(Wnd);
  if (!w || w->Destroying) return FALSE;
  if (w->ThreadId != GetCurrentThreadId()) return FALSE;
  // Set before the first message, so a second DestroyWindow from a handler returns FALSE at once.
  w->Destroying = true;
  SendParentNotify(w, WM_DESTROY);
  if (!Find(Wnd)) return TRUE;
  // Remembered now, because ActivateOther may change gActive before the end.
  bool wasActive = gActive == Wnd;
  if (w->Style & WS_VISIBLE) {
    if (w->Parent) {
      // A child hides through the normal path, so that the area it leaves is repainted in its
      // parent. A top-level window needs just its surface hidden.
      SetWindowPosInternal(w, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    } else {
      w->Style &= ~WS_VISIBLE;
      CurrentBackend().ShowSurface(w->Surface, false, false);
    }
  }
  // The window is deactivated before it hears of its destruction.
  if (gActive == Wnd) ActivateOther(w);
  if (!Find(Wnd)) return TRUE;
  // Owned windows go first.
  std::vector<HWND> ownedWindows;
  {
    std::lock_guard guard(Table().Lock);
    // The handles are gathered first, since each destruction changes TopLevels.
    for (HWND h : Table().TopLevels)
      if (TWnd* o = Find(h); o && o->Owner == Wnd) ownedWindows.push_back(h);
  }
  for (HWND h : ownedWindows) DestroyWindow(h);
  // Focus and capture may not stay in a window that goes.
  if (gFocus && (gFocus == Wnd || IsChild(Wnd, gFocus))) {
    if (w->Parent)
      SetFocus(w->Parent);
    else
      SetFocus(nullptr);
  }
  if (gCapture && (gCapture == Wnd || IsChild(Wnd, gCapture))) ReleaseCapture();
  std::vector<HWND> order;
  DestroyTreeMessages(w, order);
  if (Find(Wnd)) {
    // The parent repaints the freed area, unless it is being destroyed itself.
    if (w->Parent && !Find(w->Parent)->Destroying) {
      RECT r = w->Rect;
      InvalidateInParent(w, r);
    }
    FreeWindow(w);
  }
  if (wasActive || gActive == Wnd) {
    // Cleared first, so gActive does not name a handle that has left the table.
    gActive = nullptr;
    ActivateOther(nullptr);
  }
  return TRUE;
}

BOOL IsWindow(HWND Wnd) { return Find(Wnd) != nullptr; }

BOOL IsWindowVisible(HWND Wnd) {
  TWnd* w = Find(Wnd);
  return w && IsVisibleChain(w);
}

BOOL IsWindowEnabled(HWND Wnd) {
  TWnd* w = Find(Wnd);
  // Looks at the window's own style alone; a disabled parent does not make its children count as
  // disabled.
  return w && !(w->Style & WS_DISABLED);
}

// True for descendants at any depth. A window is not its own child, and owned windows do not
// count.
BOOL IsChild(HWND Parent, HWND Wnd) {
  TWnd* w = Find(Wnd);
  while (w && w->Parent) {
    if (w->Parent == Parent) return TRUE;
    w = Find(w->Parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND Wnd) {
  TWnd* w = Find(Wnd);
  // Minimized and Maximized can both be set: a maximised window that is minimised keeps Maximized,
  // so that it can go back.
  return w && w->Minimized;
}

BOOL IsZoomed(HWND Wnd) {
  TWnd* w = Find(Wnd);
  return w && w->Maximized;
}

// Returns whether the window was disabled before, not whether the call worked. Without a change no
// message is sent.
BOOL EnableWindow(HWND Wnd, BOOL Enable) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->Style & WS_DISABLED) ? TRUE : FALSE;
  if (Enable && wasDisabled) {
    w->Style &= ~WS_DISABLED;
    Send(Wnd, WM_ENABLE, TRUE, 0);
  } else if (!Enable && !wasDisabled) {
    // Sent while the window is still enabled, so that it can end a drag, menu or similar mode
    // first. The handler may destroy it.
    Send(Wnd, WM_CANCELMODE, 0, 0);
    if (!Find(Wnd)) return wasDisabled;
    w->Style |= WS_DISABLED;
    if (gFocus && (gFocus == Wnd || IsChild(Wnd, gFocus))) SetFocus(nullptr);
    if (gCapture == Wnd) ReleaseCapture();
    Send(Wnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

// ---- position, size and show state ----

BOOL SetWindowPosInternal(TWnd* W, HWND After, int X, int Y, int Cx, int Cy, UINT Flags) {
  // The common path for moving, sizing, stacking, showing and hiding. The order is: ask the
  // window, change its state, update the display, repaint, activate, then tell the window.
  HWND hwnd = W->Handle;
  // Showing a visible window or hiding a hidden one is no change, so the flag is dropped and the
  // later steps and messages do not report it.
  if (W->Style & WS_VISIBLE) Flags &= ~SWP_SHOWWINDOW;
  else Flags &= ~SWP_HIDEWINDOW;
  WINDOWPOS pos{hwnd, After, X, Y, Cx, Cy, Flags};
  if (Flags & SWP_NOMOVE) {
    // Unused values are filled with the present ones, so the code below can work from pos
    // throughout.
    pos.x = W->Rect.left;
    pos.y = W->Rect.top;
  }
  if (Flags & SWP_NOSIZE) {
    pos.cx = W->Rect.right - W->Rect.left;
    pos.cy = W->Rect.bottom - W->Rect.top;
  }
  if (!(Flags & SWP_NOSENDCHANGING)) {
    // The procedure may edit pos. From here on pos counts, not the arguments.
    Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!Find(hwnd)) return FALSE;
  }
  pos.cx = std::max(0, pos.cx);
  pos.cy = std::max(0, pos.cy);
  RECT oldRect = W->Rect;
  RECT oldClient = W->Client;
  RECT newRect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
               (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  // The flags are made to match what really changes, because DefWindowProcW derives WM_MOVE and
  // WM_SIZE from them. A window given a new width at the same place gets SWP_NOMOVE and so hears
  // only WM_SIZE.
  if (!moved && !sized) pos.flags |= SWP_NOMOVE | SWP_NOSIZE;
  else {
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
  }
  // Taken before the style changes; comparing it with nowVisible decides what is repainted.
  bool wasVisible = IsVisibleChain(W);
  W->Rect = newRect;
  // Client is relative to the window's corner, so a move alone does not alter it.
  if (sized || (pos.flags & SWP_FRAMECHANGED)) ComputeClient(W);
  if (!Find(hwnd)) return FALSE;
  if (!(pos.flags & SWP_NOZORDER)) {
    std::lock_guard guard(Table().Lock);
    // The topmost bit is set or cleared before LinkChild, which reads it to choose the band.
    if (!W->Parent && pos.hwndInsertAfter == HWND_TOPMOST) W->ExStyle |= WS_EX_TOPMOST;
    if (!W->Parent && pos.hwndInsertAfter == HWND_NOTOPMOST) W->ExStyle &= ~WS_EX_TOPMOST;
    LinkChild(W, pos.hwndInsertAfter);
  }
  if (pos.flags & SWP_SHOWWINDOW) W->Style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW) W->Style &= ~WS_VISIBLE;
  bool nowVisible = IsVisibleChain(W);

  if (!W->Parent) {
    if (moved || sized) CurrentBackend().MoveSurface(W->Surface, W->Rect);
    // The buffer must have the new size before the surface is shown and painted.
    if (sized || (pos.flags & SWP_SHOWWINDOW)) EnsurePixels(W);
    // A top-level window of no size has nothing to show on the display.
    if ((pos.flags & SWP_SHOWWINDOW) && !IsRectEmpty(&W->Rect))
      CurrentBackend().ShowSurface(W->Surface, true, !(pos.flags & SWP_NOACTIVATE));
    if (pos.flags & SWP_HIDEWINDOW) CurrentBackend().ShowSurface(W->Surface, false, false);
  }

  // Repainting: what the window left uncovers in its parent; the window
  // itself as its class asks.
  if (!(pos.flags & SWP_NOREDRAW)) {
    if (W->Parent && wasVisible && (moved || sized || !nowVisible || !(pos.flags & SWP_NOZORDER))) {
      TRectRegion uncovered(oldRect);
      // What remains is the strip the window left: a child moved from (0, 0, 100, 50) to (20, 0,
      // 120, 50) uncovers (0, 0, 20, 50).
      if (nowVisible) uncovered.Subtract(newRect);
      for (const RECT& r : uncovered.Parts()) InvalidateInParent(W, r);
    }
    if (nowVisible) {
      // A child that changes its place in the order may show parts that a sibling covered, so all
      // of it is repainted.
      bool raised = W->Parent && !(pos.flags & SWP_NOZORDER);
      if (!wasVisible || moved || raised || (pos.flags & SWP_FRAMECHANGED)) {
        InvalidateAll(W, true);
      } else if (sized) {
        UINT style = W->Class->Style;
        int oldW = oldClient.right - oldClient.left, oldH = oldClient.bottom - oldClient.top;
        int newW = W->Client.right - W->Client.left, newH = W->Client.bottom - W->Client.top;
        // Besides the two class styles, a shifted client corner asks for a full repaint, because
        // the old picture no longer lies in the right place.
        bool all = ((style & CS_HREDRAW) && oldW != newW) || ((style & CS_VREDRAW) && oldH != newH) ||
                   oldClient.left != W->Client.left || oldClient.top != W->Client.top;
        if (all) {
          InvalidateAll(W, true);
        } else {
          // Only what the larger size uncovers, and the frame.
          TRectRegion fresh(RECT{0, 0, newW, newH});
          // A client that grows from 100 by 50 to 120 by 60 repaints the strips at the right and
          // the bottom; one that shrinks leaves nothing to repaint.
          fresh.Subtract(RECT{0, 0, oldW, oldH});
          if (!fresh.Empty()) InvalidateInternal(W, fresh, true, true);
          if (W->Parent) W->FrameNeeded = true;
        }
      }
    }
  }

  // A top-level window shown with activation comes to the top and becomes
  // active before it hears of its new position, as on Windows.
  if ((pos.flags & SWP_SHOWWINDOW) && !W->Parent && !(pos.flags & SWP_NOACTIVATE) &&
      !(W->ExStyle & WS_EX_NOACTIVATE)) {
    {
      std::lock_guard guard(Table().Lock);
      LinkChild(W, HWND_TOP);
    }
    SetActiveInternal(hwnd, WA_ACTIVE);
    if (!Find(hwnd)) return TRUE;
  }

  // By now position, style and surface are all up to date, so a handler that asks for them gets
  // the new values.
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (!Find(hwnd)) return TRUE;

  if (pos.flags & SWP_HIDEWINDOW) {
    // A hidden window should not keep the keyboard: focus goes to the parent of a child, and
    // activation passes on from an active window.
    if (gFocus && (gFocus == hwnd || IsChild(hwnd, gFocus)) && W->Parent) SetFocus(W->Parent);
    if (gActive == hwnd) ActivateOther(W);
  }
  return TRUE;
}

BOOL SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  if (w->ThreadId != GetCurrentThreadId()) {
    // Positions change on the window's own thread: the call is carried
    // there and waited for, or only queued with SWP_ASYNCWINDOWPOS.
    auto task = [Wnd, InsertAfter, X, Y, Cx, Cy, Flags]() -> LRESULT {
      // Looked up by handle when the task runs, since the window may be destroyed while the call
      // waits in the queue. The arguments are captured by value because a queued task can outlive
      // this call.
      TWnd* own = Find(Wnd);
      return own ? SetWindowPosInternal(own, InsertAfter, X, Y, Cx, Cy, Flags & ~SWP_ASYNCWINDOWPOS) : FALSE;
    };
    LRESULT result = FALSE;
    bool wait = !(Flags & SWP_ASYNCWINDOWPOS);
    if (!RunOnWindowThread(Wnd, task, wait, &result)) return FALSE;
    // A queued call has no result yet, so TRUE means that it was accepted.
    return wait ? static_cast<BOOL>(result) : TRUE;
  }
  return SetWindowPosInternal(w, InsertAfter, X, Y, Cx, Cy, Flags);
}

BOOL MoveWindow(HWND Wnd, int X, int Y, int Width, int Height, BOOL Repaint) {
  return SetWindowPos(Wnd, nullptr, X, Y, Width, Height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0 : SWP_NOREDRAW));
}

// SetWindowPosInternal activates only when it shows a window, so for a visible one this changes
// the order and nothing else.
BOOL BringWindowToTop(HWND Wnd) { return SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace {
// The rectangle is in the coordinates of W->Rect: the parent's client for a child, the screen
// otherwise. In a client of 800 by 600, a child with a frame of 4 and a caption of 20 gets (-4,
// -24, 804, 604), so its own client fills the parent exactly.
RECT MaximizedRect(TWnd* W) {
  if (W->Parent) {
    TWnd* p = Find(W->Parent);
    RECT r{0, 0, p->Client.right - p->Client.left, p->Client.bottom - p->Client.top};
    // An MDI child fills its client with its frame outside.
    AdjustWindowRectEx(&r, W->Style, FALSE, W->ExStyle);
    return r;
  }
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}
}  // namespace

namespace {
// The top-level windows owned by Owner hide while it is minimised and come
// back when it is restored (WM_SHOWWINDOW with SW_PARENTCLOSING and
// SW_PARENTOPENING; the default handling hides and shows them).
void OwnedWindowsFollow(HWND Owner, bool Opening) {
  // The handles are copied first, because the messages below show, hide or even destroy windows.
  std::vector<HWND> owned;
  {
    std::lock_guard guard(Table().Lock);
    for (HWND h : Table().TopLevels)
      if (TWnd* o = Find(h); o && o->Owner == Owner && h != Owner) owned.push_back(h);
  }
  for (HWND h : owned) {
    TWnd* o = Find(h);
    if (!o) continue;
    if (!Opening && (o->Style & WS_VISIBLE)) {
      // Marks just the windows that were visible, so one the program had hidden itself stays
      // hidden when the owner returns.
      o->HiddenByOwner = true;
      Send(h, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
    } else if (Opening && o->HiddenByOwner) {
      o->HiddenByOwner = false;
      Send(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
    }
  }
}
}  // namespace

// Works in two steps: the switch settles the new state and rectangle, then SetWindowPosInternal
// carries them out. The result is the earlier visibility, not success.
BOOL ShowWindow(HWND Wnd, int CmdShow) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  BOOL wasVisible = (w->Style & WS_VISIBLE) ? TRUE : FALSE;
  bool wasMinimized = w->Minimized;
  bool show = CmdShow != SW_HIDE;
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  // Children are not activated here, nor are windows shown by one of the commands that leave
  // activation alone.
  bool activate = !(w->Style & WS_CHILD) && CmdShow != SW_SHOWNA && CmdShow != SW_SHOWNOACTIVATE &&
                  CmdShow != SW_SHOWMINNOACTIVE && CmdShow != SW_MINIMIZE && CmdShow != SW_HIDE;
  if (!activate) flags |= SWP_NOACTIVATE;
  RECT target = w->Rect;
  bool changeState = false;
  WPARAM sizeType = SIZE_RESTORED;
  switch (CmdShow) {
    case SW_SHOWMAXIMIZED:
      if (!w->Maximized) {
        // NormalRect is saved only when leaving the normal state. A minimised window already has
        // it saved, and saving again could overwrite it.
        if (!w->Minimized) w->NormalRect = w->Rect;
        w->Maximized = true;
        w->Minimized = false;
        w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        target = MaximizedRect(w);
        changeState = true;
        sizeType = SIZE_MAXIMIZED;
      }
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (!w->Minimized) {
        // Rect keeps its values while minimised, and Maximized stays set, so SW_RESTORE knows
        // where to return.
        if (!w->Maximized) w->NormalRect = w->Rect;
        w->Minimized = true;
        w->Style = (w->Style | WS_MINIMIZE);
        changeState = true;
        sizeType = SIZE_MINIMIZED;
      }
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      if (w->Minimized || w->Maximized) {
        // A window maximised and then minimised goes back to maximised with SW_RESTORE, while
        // SW_SHOWNORMAL takes it to NormalRect.
        bool backToMax = w->Minimized && w->Maximized;
        w->Minimized = false;
        w->Style &= ~WS_MINIMIZE;
        if (backToMax && CmdShow == SW_RESTORE) {
          target = MaximizedRect(w);
          sizeType = SIZE_MAXIMIZED;
        } else {
          w->Maximized = false;
          w->Style &= ~WS_MAXIMIZE;
          target = w->NormalRect;
        }
        changeState = true;
      }
      break;
    default: break;
  }
  // Neither state nor visibility changes, so no position messages are sent; a shown window may
  // still be activated.
  if (!changeState && show == static_cast<bool>(wasVisible)) {
    if (show && activate && gActive != Wnd) SetActiveInternal(Wnd, WA_ACTIVE);
    return wasVisible;
  }
  if (show != static_cast<bool>(wasVisible)) {
    // A zero lParam marks a direct call; the owner's minimising and restoring send other values,
    // which DefWindowProcW tells apart.
    Send(Wnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!Find(Wnd)) return wasVisible;
    flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  }
  if (changeState) {
    flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    // Forces the client area to be computed again even if the rectangle stays the same.
    flags |= SWP_FRAMECHANGED;
  }
  bool topLevel = !w->Parent;
  bool minimizing = changeState && sizeType == SIZE_MINIMIZED;
  bool unminimizing = changeState && !w->Minimized && wasMinimized;
  // Owned windows hide before their owner is minimised and return after it is back, at the end of
  // this function.
  if (topLevel && minimizing) OwnedWindowsFollow(Wnd, false);
  if (!Find(Wnd)) return wasVisible;
  SetWindowPosInternal(w, HWND_TOP, target.left, target.top, target.right - target.left,
                       target.bottom - target.top, flags);
  if (!Find(Wnd)) return wasVisible;
  if (topLevel && (minimizing || unminimizing) && w->Surface) {
    // The desktop keeps a minimised window in its task bar; a window of no
    // size (the program's own hidden window) shows there only while it is
    // minimised.
    bool empty = IsRectEmpty(&w->Rect);
    if (minimizing) {
      CurrentBackend().MinimizeSurface(w->Surface, true);
      if (empty && (w->Style & WS_VISIBLE)) CurrentBackend().ShowSurface(w->Surface, true, false);
      // Minimised with SW_MINIMIZE or without activation, it gives the
      // activation away.
      if (CmdShow != SW_SHOWMINIMIZED && (gActive == Wnd || (gActive && IsChild(Wnd, gActive)))) ActivateOther(w);
    } else {
      CurrentBackend().MinimizeSurface(w->Surface, false);
      if (empty) CurrentBackend().ShowSurface(w->Surface, false, false);
    }
  }
  if (!Find(Wnd)) return wasVisible;
  if (changeState && sizeType != SIZE_RESTORED)
    Send(Wnd, WM_SIZE, sizeType, MAKELPARAM(w->Client.right - w->Client.left, w->Client.bottom - w->Client.top));
  if (topLevel && unminimizing && Find(Wnd)) OwnedWindowsFollow(Wnd, true);
  return wasVisible;
}

void DesktopMinimized(TWnd* W, bool Minimized) {
  HWND h = W->Handle;
  // When the program changed the state itself, the flag already agrees with the desktop's report
  // and nothing runs a second time.
  if (W->Minimized == Minimized) return;
  // As when the user uses the caption's buttons: the program hears the
  // command; whatever it does, the window ends as the desktop shows it.
  Send(h, WM_SYSCOMMAND, Minimized ? SC_MINIMIZE : SC_RESTORE, 0);
  // The command's handler may have destroyed the window, or already brought it to the wanted
  // state.
  TWnd* w = Find(h);
  if (!w || w->Minimized == Minimized) return;
  ShowWindow(h, Minimized ? SW_SHOWMINNOACTIVE : SW_RESTORE);
}

BOOL GetWindowRect(HWND Wnd, RECT* Rect) {
  TWnd* w = Find(Wnd);
  if (!w || !Rect) return FALSE;
  *Rect = w->Rect;
  if (w->Parent) {
    POINT o{0, 0};
    // A child's Rect is relative to its parent's client area. With that area at (100, 150) on the
    // screen, a child at (10, 30) is reported at (110, 180).
    ClientToScreen(w->Parent, &o);
    OffsetRect(Rect, o.x, o.y);
  }
  return TRUE;
}

BOOL GetClientRect(HWND Wnd, RECT* Rect) {
  TWnd* w = Find(Wnd);
  if (!w || !Rect) return FALSE;
  *Rect = RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
  return TRUE;
}

BOOL GetWindowPlacement(HWND Wnd, WINDOWPLACEMENT* Placement) {
  TWnd* w = Find(Wnd);
  if (!w || !Placement) return FALSE;
  Placement->length = sizeof(WINDOWPLACEMENT);
  // Both flags together mean that the window was maximised before it was minimised.
  Placement->flags = (w->Minimized && w->Maximized) ? WPF_RESTORETOMAXIMIZED : 0;
  Placement->showCmd = !(w->Style & WS_VISIBLE) ? SW_HIDE
                       : w->Minimized           ? SW_SHOWMINIMIZED
                       : w->Maximized           ? SW_SHOWMAXIMIZED
                                                : SW_SHOWNORMAL;
  Placement->ptMinPosition = POINT{-1, -1};
  Placement->ptMaxPosition = POINT{-1, -1};
  // NormalRect is current only while the window is minimised or maximised; otherwise Rect is the
  // normal position.
  Placement->rcNormalPosition = (w->Minimized || w->Maximized) ? w->NormalRect : w->Rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND Wnd, const WINDOWPLACEMENT* Placement) {
  TWnd* w = Find(Wnd);
  if (!w || !Placement) return FALSE;
  const RECT& r = Placement->rcNormalPosition;
  if (w->Minimized || w->Maximized) {
    // The window does not move now; the new rectangle takes effect when it is restored. It is set
    // before ShowWindow below, so a restore in the same call already uses it.
    w->NormalRect = r;
  } else {
    SetWindowPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    if (!Find(Wnd)) return FALSE;
    w->NormalRect = r;
  }
  if (Placement->showCmd != SW_HIDE || (w->Style & WS_VISIBLE)) ShowWindow(Wnd, static_cast<int>(Placement->showCmd));
  return TRUE;
}

// Adds the client's place in the surface and the surface's place on the screen. For a client at
// (12, 52) in a window at (100, 100), the point (5, 5) becomes (117, 157).
BOOL ClientToScreen(HWND Wnd, POINT* Pt) {
  TWnd* w = Find(Wnd);
  if (!w || !Pt) return FALSE;
  TWnd* top = TopLevelOf(w);
  POINT o = ClientOriginInSurface(w);
  POINT s = SurfaceOriginOnScreen(top);
  Pt->x += o.x + s.x;
  Pt->y += o.y + s.y;
  return TRUE;
}

BOOL ScreenToClient(HWND Wnd, POINT* Pt) {
  TWnd* w = Find(Wnd);
  if (!w || !Pt) return FALSE;
  TWnd* top = TopLevelOf(w);
  POINT o = ClientOriginInSurface(w);
  POINT s = SurfaceOriginOnScreen(top);
  Pt->x -= o.x + s.x;
  Pt->y -= o.y + s.y;
  return TRUE;
}

// A null handle stands for the screen. With From at (100, 150) and To at (110, 180) the shift is
// (-10, -30), so (15, 40) becomes (5, 10). The shift is returned with x in the low word and y in
// the high word; 0 means either failure or no shift.
int MapWindowPoints(HWND From, HWND To, POINT* Points, UINT Count) {
  POINT a{0, 0}, b{0, 0};
  if (From && !ClientToScreen(From, &a)) return 0;
  if (To && !ClientToScreen(To, &b)) return 0;
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; Points && i < Count; ++i) {
    Points[i].x += dx;
    Points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND ChildWindowFromPoint(HWND Parent, POINT Pt) {
  TWnd* p = Find(Parent);
  if (!p) return nullptr;
  RECT client{0, 0, p->Client.right - p->Client.left, p->Client.bottom - p->Client.top};
  if (!PtInRect(&client, Pt)) return nullptr;
  // Looks at direct children only, from the top down. Hidden ones are skipped but disabled ones
  // are found, unlike in WindowFromPoint.
  for (HWND c : p->Children) {
    TWnd* cw = Find(c);
    if (cw && (cw->Style & WS_VISIBLE) && PtInRect(&cw->Rect, Pt)) return c;
  }
  return Parent;
}

HWND WindowFromPoint(POINT Pt) {
  std::vector<HWND> tops;
  {
    std::lock_guard guard(Table().Lock);
    // The list is copied so that the lock is not held during the search.
    tops = Table().TopLevels;
  }
  for (HWND h : tops) {
    TWnd* w = Find(h);
    if (!w || !(w->Style & WS_VISIBLE) || !PtInRect(&w->Rect, Pt)) continue;
    HWND cur = h;
    for (;;) {
      // Each level starts again from the screen point, so the offsets of the levels do not add up
      // wrongly.
      POINT local = Pt;
      ScreenToClient(cur, &local);
      TWnd* cw = Find(cur);
      HWND next = nullptr;
      for (HWND c : cw->Children) {
        TWnd* child = Find(c);
        // Disabled children are passed over, so a point on a disabled button yields the window
        // behind it, usually its parent.
        if (child && (child->Style & WS_VISIBLE) && !(child->Style & WS_DISABLED) && PtInRect(&child->Rect, local)) {
          next = c;
          break;
        }
      }
      if (!next) return cur;
      cur = next;
    }
  }
  return nullptr;
}

// ---- relations ----

HWND GetParent(HWND Wnd) {
  TWnd* w = Find(Wnd);
  if (!w) return nullptr;
  // The style decides, not the fields: a child gives its parent, a popup its owner, and an
  // overlapped window gives null even when it has an owner.
  if (w->Style & WS_CHILD) return w->Parent;
  if (w->Style & WS_POPUP) return w->Owner;
  return nullptr;
}

HWND SetParent(HWND Wnd, HWND NewParent) {
  TWnd* w = Find(Wnd);
  TWnd* np = Find(NewParent);
  // Refuses the window itself or one of its descendants as the new parent, which would close the
  // parent chain into a ring.
  if (!w || (NewParent && !np) || Wnd == NewParent || (NewParent && IsChild(Wnd, NewParent))) return nullptr;
  HWND old = w->Parent ? w->Parent : GetDesktopWindow();
  bool visible = w->Style & WS_VISIBLE;
  // Hidden while its list and surface change, and shown again at the end without activation.
  if (visible) ShowWindow(Wnd, SW_HIDE);
  {
    std::lock_guard guard(Table().Lock);
    // Must come before Parent changes, since Parent tells in which list the window stands.
    UnlinkWindow(w);
    if (np) {
      // As a child it draws into its new top-level window, so its own surface and pixel buffer go.
      // Rect keeps its numbers, which now count from the new parent's client area.
      if (w->Surface) {
        CurrentBackend().DestroySurface(w->Surface);
        Table().BySurface.erase(w->Surface);
        w->Surface = 0;
        if (w->Pixels) cairo_surface_destroy(w->Pixels);
        w->Pixels = nullptr;
      }
      w->Parent = NewParent;
    } else {
      w->Parent = nullptr;
    }
    LinkChild(w, HWND_TOP);
  }
  // A child that becomes top-level has no surface yet and gets one here; its Rect is now read as a
  // screen position.
  if (!np && !w->Surface) {
    w->Surface = CurrentBackend().CreateSurface(SurfaceKind(w), w->Rect, 0);
    std::lock_guard guard(Table().Lock);
    Table().BySurface[w->Surface] = Wnd;
  }
  if (visible) ShowWindow(Wnd, SW_SHOWNA);
  return old;
}

HWND GetAncestor(HWND Wnd, UINT Flags) {
  TWnd* w = Find(Wnd);
  if (!w) return nullptr;
  switch (Flags) {
    case GA_PARENT: return w->Parent ? w->Parent : GetDesktopWindow();
    case GA_ROOT: return TopLevelOf(w)->Handle;
    case GA_ROOTOWNER: {
      // From the top-level window the walk goes on from owner to owner. It ends because
      // SetWindowLongPtrW refuses an owner that would lead back to the window.
      TWnd* r = TopLevelOf(w);
      while (TWnd* o = Find(r->Owner)) r = o;
      return r->Handle;
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND Wnd, UINT Cmd) {
  TWnd* w = Find(Wnd);
  if (!w) return nullptr;
  std::lock_guard guard(Table().Lock);
  // The siblings are the parent's children or, without a parent, all top-level windows.
  // GW_HWNDNEXT goes towards the bottom and GW_HWNDPREV towards the top.
  const std::vector<HWND>* list = &Table().TopLevels;
  if (w->Parent) list = &Find(w->Parent)->Children;
  switch (Cmd) {
    case GW_CHILD: return w->Children.empty() ? nullptr : w->Children.front();
    case GW_OWNER: return w->Owner;
    case GW_HWNDFIRST: return list->empty() ? nullptr : list->front();
    case GW_HWNDLAST: return list->empty() ? nullptr : list->back();
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      auto it = std::find(list->begin(), list->end(), Wnd);
      if (it == list->end()) return nullptr;
      if (Cmd == GW_HWNDNEXT) return (it + 1) == list->end() ? nullptr : *(it + 1);
      return it == list->begin() ? nullptr : *(it - 1);
    }
    case GW_ENABLEDPOPUP:
      for (HWND h : Table().TopLevels)
        if (TWnd* o = Find(h); o && o->Owner == Wnd && (o->Style & WS_VISIBLE) && !(o->Style & WS_DISABLED))
          return h;
      return nullptr;
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND Wnd) {
  if (!Wnd) {
    std::lock_guard guard(Table().Lock);
    return Table().TopLevels.empty() ? nullptr : Table().TopLevels.front();
  }
  return GetWindow(Wnd, GW_CHILD);
}

// A fixed handle for which no TWnd is made here. SetParent and GetAncestor return it for a window
// without a parent.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10)); }

HWND GetLastActivePopup(HWND Wnd) {
  TWnd* w = Find(Wnd);
  if (!w) return nullptr;
  TWnd* p = Find(w->LastActivePopup);
  // The stored popup may have been destroyed, hidden or disabled since; the window itself is then
  // the answer.
  if (!p || !(p->Style & WS_VISIBLE) || (p->Style & WS_DISABLED)) return Wnd;
  // The popup may be owned through others (a dialog over a dialog).
  for (TWnd* up = Find(p->Owner); up; up = Find(up->Owner))
    if (up == w) return p->Handle;
  return Wnd;
}

// A null argument matches anything. The title is compared exactly, with its case, against the
// stored text, so no message is sent while the lock is held. The topmost match wins.
HWND FindWindowW(const WCHAR* ClassName, const WCHAR* WindowName) {
  auto cls = ClassName ? FindClass(ClassName) : nullptr;
  if (ClassName && !cls) return nullptr;
  std::lock_guard guard(Table().Lock);
  for (HWND h : Table().TopLevels) {
    TWnd* w = Find(h);
    if (cls && w->Class != cls) continue;
    if (WindowName && w->Text != WindowName) continue;
    return h;
  }
  return nullptr;
}

namespace {
// Visits each window before its children. A false from the callback ends the whole walk, through
// all levels of the recursion.
bool EnumList(const std::vector<HWND>& list, WNDENUMPROC Proc, LPARAM Param, bool Deep) {
  for (HWND h : list) {
    TWnd* w = Find(h);
    if (!w) continue;
    // Copied before the callback, which may destroy the window or change its children. Handles
    // that die meanwhile are skipped by Find.
    std::vector<HWND> children = w->Children;
    if (!Proc(h, Param)) return false;
    if (Deep && !EnumList(children, Proc, Param, true)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param) {
  if (!Proc) return FALSE;
  std::vector<HWND> tops;
  {
    std::lock_guard guard(Table().Lock);
    tops = Table().TopLevels;
  }
  // Runs on the copy and without the lock, so the callback is free to create or destroy windows.
  EnumList(tops, Proc, Param, false);
  return TRUE;
}

BOOL EnumChildWindows(HWND Parent, WNDENUMPROC Proc, LPARAM Param) {
  TWnd* p = Find(Parent);
  if (!p || !Proc) return FALSE;
  std::vector<HWND> children = p->Children;
  EnumList(children, Proc, Param, true);
  return TRUE;
}

BOOL EnumThreadWindows(DWORD ThreadId, WNDENUMPROC Proc, LPARAM Param) {
  if (!Proc) return FALSE;
  std::vector<HWND> tops;
  {
    std::lock_guard guard(Table().Lock);
    // The thread is checked before the first callback, while the lock keeps the list still.
    for (HWND h : Table().TopLevels)
      if (Find(h)->ThreadId == ThreadId) tops.push_back(h);
  }
  EnumList(tops, Proc, Param, false);
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  if (ProcessId) *ProcessId = static_cast<DWORD>(::getpid());
  return w->ThreadId;
}

int GetDlgCtrlID(HWND Wnd) {
  TWnd* w = Find(Wnd);
  // Id is the menu handle in a window that is not a child, so such a window reports 0.
  return (w && (w->Style & WS_CHILD)) ? static_cast<int>(w->Id) : 0;
}

HWND GetDlgItem(HWND Dialog, int Id) {
  TWnd* d = Find(Dialog);
  if (!d) return nullptr;
  // Direct children only. If two share an id, the one higher in the z-order is returned.
  for (HWND c : d->Children)
    if (TWnd* cw = Find(c); cw && cw->Id == Id) return c;
  return nullptr;
}

// ---- window longs ----

LONG_PTR GetWindowLongPtrW(HWND Wnd, int Index) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  switch (Index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->Parent ? w->Parent : w->Owner);
    case GWLP_ID: return w->Id;
    // Goes through the signed 32-bit LONG, so a style with its highest bit set, such as WS_POPUP,
    // comes back as a negative number.
    case GWL_STYLE: return static_cast<LONG>(w->Style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ExStyle);
    case GWLP_USERDATA: return w->UserData;
    default: return ReadExtra(w->Extra, Index);
  }
}

// Returns the old value; 0 can also mean a failure. A new style does not compute the frame again:
// that takes a SetWindowPos call with SWP_FRAMECHANGED.
LONG_PTR SetWindowLongPtrW(HWND Wnd, int Index, LONG_PTR Value) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtrW(Wnd, Index);
  switch (Index) {
    case GWLP_WNDPROC:
      if (!Value) return 0;
      w->Proc = reinterpret_cast<WNDPROC>(Value);
      w->Ansi = false;
      break;
    case GWLP_HINSTANCE: w->Instance = reinterpret_cast<HINSTANCE>(Value); break;
    case GWLP_HWNDPARENT:
      // Sets the owner, not the parent. For a child nothing changes here, and SetParent is the way
      // to move it.
      if (!(w->Style & WS_CHILD)) {
        TWnd* o = Find(reinterpret_cast<HWND>(Value));
        if (o) o = TopLevelOf(o);
        // A window never comes to own itself, through others or directly.
        for (TWnd* up = o; up; up = Find(up->Owner))
          if (up == w) return 0;
        w->Owner = o ? o->Handle : nullptr;
        if (!w->Parent && w->Surface) CurrentBackend().SetSurfaceOwner(w->Surface, OwnerSurface(w));
      }
      break;
    case GWLP_ID: w->Id = Value; break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // Laid out as the old style followed by the new one. The procedure may alter New during
      // WM_STYLECHANGING, and the altered value is what gets stored.
      struct {
        DWORD Old, New;
      } ss{static_cast<DWORD>(old), static_cast<DWORD>(Value)};
      // The messages carry the Windows index values, -16 for the style and -20 for the extended
      // style.
      WPARAM which = Index == GWL_STYLE ? static_cast<WPARAM>(-16) : static_cast<WPARAM>(-20);
      Send(Wnd, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&ss));
      if (!Find(Wnd)) return old;
      if (Index == GWL_STYLE) {
        // Visibility changes through ShowWindow only.
        w->Style = (ss.New & ~WS_VISIBLE) | (w->Style & WS_VISIBLE);
      } else {
        w->ExStyle = ss.New;
      }
      Send(Wnd, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&ss));
      break;
    }
    case GWLP_USERDATA: w->UserData = Value; break;
    default: {
      LONG_PTR prev = 0;
      if (!WriteExtra(w->Extra, Index, Value, prev)) return 0;
      return prev;
    }
  }
  return old;
}

// The short forms cut the value to 32 bits, so pointers and handles have to go through the Ptr
// forms on 64-bit systems.
LONG GetWindowLongW(HWND Wnd, int Index) { return static_cast<LONG>(GetWindowLongPtrW(Wnd, Index)); }
LONG SetWindowLongW(HWND Wnd, int Index, LONG Value) {
  return static_cast<LONG>(SetWindowLongPtrW(Wnd, Index, Value));
}

// ---- text ----

int GetWindowTextW(HWND Wnd, WCHAR* Buffer, int MaxCount) {
  if (!Buffer || MaxCount <= 0) return 0;
  // Emptied first, so the caller has a valid string even when the window is gone or its procedure
  // writes nothing.
  Buffer[0] = 0;
  if (!Find(Wnd)) return 0;
  return static_cast<int>(Send(Wnd, WM_GETTEXT, static_cast<WPARAM>(MaxCount), reinterpret_cast<LPARAM>(Buffer)));
}

int GetWindowTextLengthW(HWND Wnd) { return Find(Wnd) ? static_cast<int>(Send(Wnd, WM_GETTEXTLENGTH, 0, 0)) : 0; }

BOOL SetWindowTextW(HWND Wnd, const WCHAR* Text) {
  if (!Find(Wnd)) return FALSE;
  // Null is sent as an empty string, so procedures do not have to deal with a null pointer here.
  return Send(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text ? Text : u"")) ? TRUE : FALSE;
}

std::u16string GetWindowTextString(HWND Wnd) {
  int len = GetWindowTextLengthW(Wnd);
  if (len <= 0) return {};
  // One place more than the length, for the terminator. The text may change between the two
  // messages, so the string is then cut to what was really copied.
  std::u16string s(static_cast<std::size_t>(len) + 1, u'\0');
  int got = GetWindowTextW(Wnd, s.data(), len + 1);
  s.resize(static_cast<std::size_t>(std::max(0, got)));
  return s;
}

// ---- properties ----

namespace {
// Integer names are compared with the stored atom, strings with the stored name without regard to
// case. The pointer leads into Props and is good only until that vector changes.
TProp* FindProp(TWnd* w, const WCHAR* Name) {
  for (auto& p : w->Props) {
    if (IS_INTRESOURCE(Name)) {
      if (p.Atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(Name))) return &p;
    } else if (Lower(p.Name) == Lower(Name)) {
      return &p;
    }
  }
  return nullptr;
}
}  // namespace

BOOL SetPropW(HWND Wnd, const WCHAR* Name, HANDLE Data) {
  TWnd* w = Find(Wnd);
  if (!w || !Name) return FALSE;
  if (TProp* p = FindProp(w, Name)) {
    p->Data = Data;
    return TRUE;
  }
  TProp p;
  if (IS_INTRESOURCE(Name)) {
    p.Atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(Name));
    // An atom that names a string also matches that string.
    WCHAR buf[256];
    // Holds the 255 characters of an ordinary atom and a terminator. Integer atoms below 0xC000
    // have no string, so Name stays empty.
    if (p.Atom >= 0xC000 && AtomName(p.Atom, buf, 256)) p.Name = buf;
  } else {
    p.Name = Name;
    // Does not create an atom: if the name is none yet, Atom is 0 and a later lookup by atom
    // relies on GetPropW's second search.
    p.Atom = FindAtomW(Name);
  }
  p.Data = Data;
  w->Props.push_back(std::move(p));
  return TRUE;
}

HANDLE GetPropW(HWND Wnd, const WCHAR* Name) {
  TWnd* w = Find(Wnd);
  if (!w || !Name) return nullptr;
  if (TProp* p = FindProp(w, Name)) return p->Data;
  if (IS_INTRESOURCE(Name)) {
    // Second try for an atom: its name is compared with the stored names. This finds a property
    // that was set by string before the atom existed.
    WCHAR buf[256];
    if (AtomName(static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(Name)), buf, 256))
      for (auto& p : w->Props)
        if (!p.Name.empty() && Lower(p.Name) == Lower(buf)) return p.Data;
  }
  return nullptr;
}

HANDLE RemovePropW(HWND Wnd, const WCHAR* Name) {
  TWnd* w = Find(Wnd);
  if (!w || !Name) return nullptr;
  TProp* p = FindProp(w, Name);
  if (!p) return nullptr;
  // Read before the erase, since p points into the vector. The handle is returned and not freed,
  // so it stays the caller's.
  HANDLE data = p->Data;
  w->Props.erase(w->Props.begin() + (p - w->Props.data()));
  return data;
}

int EnumPropsExW(HWND Wnd, PROPENUMPROCEXW Proc, LPARAM Param) {
  TWnd* w = Find(Wnd);
  if (!w || !Proc) return -1;
  // Works on a copy, so the callback may remove or add properties. The result is the callback's
  // last answer, or -1 if there was nothing to list.
  std::vector<TProp> props = w->Props;
  int last = -1;
  for (auto& p : props) {
    std::u16string name = p.Name;
    // A property without a name is passed as its atom in the pointer's place; the callback has to
    // test for that before reading it as a string.
    WCHAR* arg = name.empty() ? const_cast<WCHAR*>(MAKEINTATOM(p.Atom)) : name.data();
    last = Proc(Wnd, arg, p.Data, static_cast<ULONG_PTR>(Param));
    if (!last) break;
  }
  return last;
}

// ---- the default window procedure ----

LRESULT DefWindowProcBase(HWND Wnd, UINT Msg, WPARAM Wp, LPARAM Lp);
void TrackMenuBar(HWND Wnd, POINT Screen, WPARAM Key);
void TrackWindowMenu(HWND Wnd, POINT Screen);

// Default handling for messages that a window procedure passes on. Much of the visible behaviour
// lives here: text, the client area, WM_MOVE and WM_SIZE, closing and the system commands. What is
// not listed goes to DefWindowProcBase.
LRESULT DefWindowProcW(HWND Wnd, UINT Msg, WPARAM Wp, LPARAM Lp) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  switch (Msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(Lp);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->Text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: return DefNcCalcSize(w, reinterpret_cast<RECT*>(Lp));
    case WM_SETTEXT: {
      w->Text = FromWide(reinterpret_cast<const WCHAR*>(Lp));
      if (!w->Parent && w->Surface) CurrentBackend().SetSurfaceTitle(w->Surface, w->Text);
      // The desktop draws a top-level title, but a child's caption is drawn here, so its frame has
      // to be painted again.
      if ((w->Style & WS_CAPTION) == WS_CAPTION && w->Parent) {
        w->FrameNeeded = true;
        InvalidateAll(w, false);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<WCHAR*>(Lp);
      if (!buf || Wp == 0) return 0;
      // Wp counts the terminator: with Wp = 4, "Hello" is copied as "Hel" and the result is 3.
      std::size_t n = std::min<std::size_t>(w->Text.size(), Wp - 1);
      std::copy(w->Text.begin(), w->Text.begin() + static_cast<std::ptrdiff_t>(n), buf);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->Text.size());
    // Keyboard cues: a child passes a change up to its top-level window,
    // which updates itself and every window inside it.
    case WM_CHANGEUISTATE:
      if ((w->Style & WS_CHILD) && w->Parent) return SendMessageW(w->Parent, Msg, Wp, Lp);
      return SendMessageW(Wnd, WM_UPDATEUISTATE, Wp, Lp);
    case WM_UPDATEUISTATE: {
      // The low word says what to do and the high word which cues it concerns; bits other than
      // these two are ignored.
      const WORD flags = HIWORD(Wp) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
      switch (LOWORD(Wp)) {
        case UIS_SET: w->UiState |= flags; break;
        case UIS_CLEAR: w->UiState &= static_cast<WORD>(~flags); break;
        case UIS_INITIALIZE: {
          BOOL cues = TRUE;
          SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
          if (cues) w->UiState &= static_cast<WORD>(~flags);
          else w->UiState |= flags;
          break;
        }
        default: return 0;
      }
      const std::vector<HWND> children = w->Children;
      // Each child that uses the default handling passes the message to its own children, so it
      // reaches the whole tree.
      for (HWND child : children) SendMessageW(child, WM_UPDATEUISTATE, Wp, Lp);
      return 0;
    }
    case WM_QUERYUISTATE: return w->UiState;
    case WM_SHOWWINDOW:
      // An owned window hides with its minimised owner and comes back with it.
      if (Lp == SW_PARENTCLOSING && !Wp && (w->Style & WS_VISIBLE)) {
        w->HiddenByOwner = true;
        ShowWindow(Wnd, SW_HIDE);
        // Looked up again, because hiding sends messages during which the window may be destroyed.
        if (TWnd* again = Find(Wnd)) again->HiddenByOwner = true;
      } else if (Lp == SW_PARENTOPENING && Wp && !(w->Style & WS_VISIBLE)) {
        // Shown without activation, which belongs to the owner that is being restored.
        ShowWindow(Wnd, SW_SHOWNOACTIVATE);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(Lp);
      // In an ordinary move or resize WM_MOVE and WM_SIZE arise here. A procedure that handles
      // WM_WINDOWPOSCHANGED and does not pass it on has to react to the new position itself.
      if (!(pos->flags & SWP_NOMOVE))
        Send(Wnd, WM_MOVE, 0, MAKELPARAM(w->Rect.left + w->Client.left, w->Rect.top + w->Client.top));
      if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED))
        Send(Wnd, WM_SIZE, w->Maximized ? SIZE_MAXIMIZED : w->Minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
             MAKELPARAM(w->Client.right - w->Client.left, w->Client.bottom - w->Client.top));
      return 0;
    }
    case WM_CLOSE: DestroyWindow(Wnd); return 0;
    case WM_SETICON: {
      // Slot 0 holds the small icon and slot 1 the big one. The previous icon is returned and not
      // destroyed.
      int which = Wp ? 1 : 0;
      HICON old = w->Icons[which];
      w->Icons[which] = reinterpret_cast<HICON>(Lp);
      // A child's caption the layer draws shows the small icon.
      if (which == ICON_SMALL && old != w->Icons[which] && (w->Style & WS_CAPTION) == WS_CAPTION && w->Parent) {
        w->FrameNeeded = true;
        InvalidateAll(w, false);
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: return reinterpret_cast<LRESULT>(w->Icons[Wp ? 1 : 0]);
    case WM_SETREDRAW:
      w->RedrawOff = Wp ? 0 : 1;
      return 0;
    case WM_NOTIFYFORMAT: return 2;  // NFR_UNICODE
    case WM_QUERYENDSESSION: return TRUE;
    case WM_SYSCOMMAND:
      // The lowest four bits can carry extra information, so they are masked off before the
      // command is compared.
      switch (Wp & 0xFFF0) {
        case SC_CLOSE: Send(Wnd, WM_CLOSE, 0, 0); return 0;
        case SC_MAXIMIZE: ShowWindow(Wnd, SW_MAXIMIZE); return 0;
        case SC_MINIMIZE: ShowWindow(Wnd, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(Wnd, SW_RESTORE); return 0;
        case SC_MOUSEMENU:
          // For a menu opened by mouse those four bits hold the hit-test code: 0xF093 is
          // SC_MOUSEMENU with 3, HTSYSMENU, and opens the window menu. Other codes go to the menu
          // bar.
          if ((Wp & 0x0F) == static_cast<WPARAM>(HTSYSMENU)) TrackWindowMenu(Wnd, POINT{GET_X_LPARAM(Lp), GET_Y_LPARAM(Lp)});
          else TrackMenuBar(Wnd, POINT{GET_X_LPARAM(Lp), GET_Y_LPARAM(Lp)}, 0);
          return 0;
        case SC_KEYMENU: TrackMenuBar(Wnd, POINT{-1, -1}, static_cast<WPARAM>(Lp)); return 0;
        default: return 0;
      }
    default: return DefWindowProcBase(Wnd, Msg, Wp, Lp);
  }
}

// Converts ANSI text on its way in or out and leaves the rest to DefWindowProcW. The stored text
// is UTF-16 in either case.
LRESULT DefWindowProcA(HWND Wnd, UINT Msg, WPARAM Wp, LPARAM Lp) {
  switch (Msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(Lp);
      // Handled here because the structure holds char strings; DefWindowProcW would read their
      // bytes as UTF-16.
      if (TWnd* w = Find(Wnd); w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->Text = AnsiToWide(cs->lpszName);
      return TRUE;
    }
    case WM_CREATE: return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: {
      // wParam holds one byte in the ANSI code page, which becomes one UTF-16 character. If the
      // conversion yields nothing, 0 is passed on.
      std::u16string w = AnsiToWide(std::string(1, static_cast<char>(Wp & 0xFF)));
      return DefWindowProcW(Wnd, Msg, w.empty() ? 0 : w[0], Lp);
    }
    case WM_SETTEXT: {
      std::u16string w = Lp ? AnsiToWide(reinterpret_cast<const char*>(Lp)) : std::u16string();
      // w has to live until the call returns; DefWindowProcW takes its own copy of the text.
      return DefWindowProcW(Wnd, Msg, Wp, reinterpret_cast<LPARAM>(w.c_str()));
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(Lp);
      if (!buf || Wp == 0) return 0;
      TWnd* w = Find(Wnd);
      std::string a = w ? WideToAnsi(w->Text) : std::string();
      // Counts bytes of the converted text, which can be more than the UTF-16 characters in a
      // multi-byte code page. WM_GETTEXTLENGTH below measures the same way, so a buffer of that
      // length plus one holds it all.
      std::size_t n = std::min<std::size_t>(a.size(), Wp - 1);
      std::memcpy(buf, a.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      TWnd* w = Find(Wnd);
      return w ? static_cast<LRESULT>(WideToAnsi(w->Text).size()) : 0;
    }
    default: return DefWindowProcW(Wnd, Msg, Wp, Lp);
  }
}

void ReleaseGraveyardIfIdle();
