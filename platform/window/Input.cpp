// Input: back-end events become mouse and key messages; capture, focus,
// activation, the key-state table, cursors, and the default handling of the
// input and painting messages.
#include <algorithm>
#include <cstdlib>

#include "platform/window/Keyboard.h"
#include "platform/window/MenuBar.h"
#include "platform/window/WindowDC.h"
#include "platform/window/WindowExtras.h"
#include "platform/window/WindowManager.h"

// Handles rather than pointers, because a window procedure may destroy any window while a message
// is being sent. The code looks them up again with Find after a Send, and ForgetWindowInput clears
// them for a window that goes away.
HWND gFocus = nullptr;
HWND gActive = nullptr;
HWND gCapture = nullptr;

void MdiActivateOnClick(TWnd* Target);
void TrackScrollBar(HWND Wnd, int Bar, POINT Screen);
void HandleForeignDrag(const TBackendEvent& Event);
void TrackMenuBar(HWND Wnd, POINT Screen, WPARAM Key);

namespace {

// Its State table changes as back-end events arrive and is what GetAsyncKeyState reads. syncState
// follows later, when the message for the event is retrieved, so the two may differ while input is
// queued.
TKeyTranslator& Translator() {
  static TKeyTranslator t;
  return t;
}

// The key-state table as of the message being processed (GetKeyState).
BYTE syncState[256] = {};
// Whether the program has an active window; SetActiveInternal sends WM_ACTIVATEAPP when this
// flips.
bool appActive = false;
POINT cursorPos{0, 0};
// The surface of the last mouse event, on which SetCursor shows the cursor.
TSurfaceId pointerSurface = 0;
HCURSOR currentCursor = nullptr;
int cursorShowCount = 0;
// Set when Alt or F10 goes down and cleared by another key going down, so that Alt+F4, for one,
// does not open the menu when Alt is released.
bool altAlone = false;
// Has a meaning only while cursorClipped is true.
RECT cursorClip{};
bool cursorClipped = false;

struct THotKey {
  HWND Wnd;
  int Id;
  UINT Modifiers;
  UINT Vk;
};
std::vector<THotKey> hotKeys;

POINT Clamp(POINT p) {
  if (!cursorClipped) return p;
  // Right and bottom are exclusive, hence the 1 taken off: with 100..300 an x of 350 becomes 299.
  // The max keeps the upper limit from falling below the lower one, which std::clamp does not
  // allow; an empty span 100..100 gives 100.
  p.x = std::clamp<LONG>(p.x, cursorClip.left, std::max(cursorClip.left, cursorClip.right - 1));
  p.y = std::clamp<LONG>(p.y, cursorClip.top, std::max(cursorClip.top, cursorClip.bottom - 1));
  return p;
}

// A key down that is a registered hot key becomes WM_HOTKEY.
bool TakeHotKey(const TKeyTranslation& t, const BYTE* state) {
  for (const auto& k : t.Keys) {
    if (k.Message != WM_KEYDOWN && k.Message != WM_SYSKEYDOWN) continue;
    UINT mods = 0;
    if (state[VK_MENU] & 0x80) mods |= MOD_ALT;
    if (state[VK_CONTROL] & 0x80) mods |= MOD_CONTROL;
    if (state[VK_SHIFT] & 0x80) mods |= MOD_SHIFT;
    if ((state[VK_LWIN] | state[VK_RWIN]) & 0x80) mods |= MOD_WIN;
    for (const auto& h : hotKeys) {
      // The four modifier bits must match exactly: Ctrl+Shift+K does not trigger a key registered
      // as Ctrl+K. The 0x0F drops MOD_NOREPEAT, which is an option and not a key.
      if (h.Vk != k.VirtualKey || (h.Modifiers & 0x0F) != mods) continue;
      // Bit 30 says the key was down already. The repeat is swallowed without a message, so it
      // does not reach the focus window as an ordinary key either.
      if ((h.Modifiers & MOD_NOREPEAT) && (k.KeyData & (LPARAM{1} << 30))) return true;
      PostMessageW(h.Wnd, WM_HOTKEY, static_cast<WPARAM>(h.Id), MAKELPARAM(static_cast<int>(mods), static_cast<int>(h.Vk)));
      return true;
    }
  }
  return false;
}

// The last button press, kept to recognise a double click. Button holds the message, such as
// WM_LBUTTONDOWN, not a button number.
struct TLastClick {
  HWND Wnd = nullptr;
  UINT Button = 0;
  std::uint64_t Time = 0;
  POINT Pt{0, 0};
};
TLastClick lastClick;

// Characters that TranslateMessage gives for key-down messages still queued.
struct TPendingChars {
  MSG Key;
  std::vector<TCharMessage> Chars;
};
std::deque<TPendingChars> pendingChars;
// The characters of the key message retrieved last, moved here from pendingChars by
// OnKeyMessageRetrieved and used up by TranslateMessage.
TPendingChars lastKeyChars{};

// Messages travel by value, so one is recognised by its fields; the pointer position plays no
// part.
bool SameMsg(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time;
}

void SetSync(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  if (down) {
    // The low bit is the toggle state and flips only when a key that was up goes down, not on
    // repeats. Starting from 0x00, press, release, press, release give 0x81, 0x01, 0x80, 0x00.
    if (!(syncState[vk] & 0x80)) syncState[vk] ^= 0x01;
    syncState[vk] |= 0x80;
  } else {
    syncState[vk] &= static_cast<BYTE>(~0x80);
  }
}

WPARAM MouseKeys(std::uint32_t mods) {
  // Buttons come from the live table, Shift and Ctrl from the modifiers passed in.
  const BYTE* s = Translator().State;
  WPARAM k = 0;
  if (s[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (s[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (s[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (mods & MOD_SHIFT_DOWN) k |= MK_SHIFT;
  if (mods & MOD_CONTROL_DOWN) k |= MK_CONTROL;
  return k;
}

void QueueInput(const MSG& m) {
  // Only the last entry is ever replaced, so a move cannot overtake a click or key queued after an
  // earlier move.
  TMessageQueue& q = CurrentQueue();
  // Pointer moves coalesce, as on Windows.
  if (m.message == WM_MOUSEMOVE && !q.Input.empty() && q.Input.back().message == WM_MOUSEMOVE &&
      q.Input.back().hwnd == m.hwnd) {
    q.Input.back() = m;
    return;
  }
  q.Input.push_back(m);
}

bool TopEnabled(TWnd* w) {
  // One disabled ancestor is enough to keep input from a window whose own style is enabled.
  for (; w; w = Find(w->Parent))
    if (w->Style & WS_DISABLED) return false;
  return true;
}

// The deepest visible child of W under Pt (client coordinates of W).
TWnd* ChildAt(TWnd* W, POINT Pt) {
  // The first child that contains the point wins, so the order of Children decides between
  // overlapping siblings. Hidden children are passed over together with everything inside them.
  for (HWND c : W->Children) {
    TWnd* cw = Find(c);
    if (!cw || !(cw->Style & WS_VISIBLE) || !PtInRect(&cw->Rect, Pt)) continue;
    // Rect is relative to the parent's client area and Client to the window's own corner. With
    // Pt.x 50, Rect.left 20 and Client.left 2, the x within the child's client area is 28.
    POINT inChild{Pt.x - cw->Rect.left - cw->Client.left, Pt.y - cw->Rect.top - cw->Client.top};
    RECT box{0, 0, cw->Client.right - cw->Client.left, cw->Client.bottom - cw->Client.top};
    if (!PtInRect(&box, inChild)) return cw;  // on its frame
    return ChildAt(cw, inChild);
  }
  return W;
}

// TrackMouseEvent's state, and the window under the pointer as of the last
// pointer event (nullptr: off the program's windows).
struct TMouseTrack {
  // Null when nothing is tracked. There is one request at a time for the whole program.
  HWND Wnd = nullptr;
  bool Leave = false;
  bool Hover = false;
  bool NonClient = false;
  UINT HoverTime = 400;
  // The centre of the small box the pointer must stay in; leaving the box starts the hover time
  // again.
  POINT HoverAt{0, 0};  // screen
};
TMouseTrack track;
HWND pointerWnd = nullptr;
bool pointerInClient = false;
constexpr UINT_PTR hoverTimerId = 1;

void StopTracking() {
  // Hover tells whether the timer runs, so the timer is stopped before the state is reset.
  if (track.Hover) SetSystemTimer(0, false, hoverTimerId);
  track = TMouseTrack{};
}

bool PointerOnTracked() {
  // The != holds when the parts agree: pointer in the client area with a client request, or on the
  // frame with a non-client one.
  return pointerWnd && pointerWnd == track.Wnd && pointerInClient != track.NonClient;
}

void PostTrackedLeave() {
  // The message needs the tracked window and area, so it is posted before the state is cleared. A
  // leave is reported once; the window has to ask again for the next.
  PostMessageW(track.Wnd, track.NonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
  StopTracking();
}

// The pointer moved to Under (in its client area or not) at Screen.
void FollowPointer(HWND Under, bool InClient, POINT Screen) {
  pointerWnd = Under;
  pointerInClient = InClient;
  // The position above is recorded even with nothing tracked, because TrackMouseEvent looks at it
  // when a request comes.
  if (!track.Wnd) return;
  if (!Find(track.Wnd)) {
    StopTracking();
    return;
  }
  if (!PointerOnTracked()) {
    // A request for hover alone ends without a message when the pointer goes.
    if (track.Leave) PostTrackedLeave();
    else StopTracking();
    return;
  }
  if (track.Hover) {
    UINT w = 4, h = 4;
    SystemParametersInfoW(SPI_GETMOUSEHOVERWIDTH, 0, &w, 0);
    SystemParametersInfoW(SPI_GETMOUSEHOVERHEIGHT, 0, &h, 0);
    // With the width of 4 set above as a fallback, moves of up to 2 pixels to either side let the
    // timer run on and a move of 3 restarts it.
    if (std::abs(Screen.x - track.HoverAt.x) > static_cast<int>(w / 2) ||
        std::abs(Screen.y - track.HoverAt.y) > static_cast<int>(h / 2)) {
      track.HoverAt = Screen;
      SetSystemTimer(track.HoverTime, true, hoverTimerId);
    }
  }
}

// The window under a point of a top-level window by geometry alone (no
// WM_NCHITTEST), for the pointer's position while a window has the capture.
HWND GeometricWindowAt(TWnd* top, POINT screen, bool& inClient) {
  POINT inTop{screen.x - top->Rect.left, screen.y - top->Rect.top};
  RECT whole{0, 0, top->Rect.right - top->Rect.left, top->Rect.bottom - top->Rect.top};
  // With the capture held the pointer can be outside the window. Null then makes FollowPointer
  // treat it as having left.
  if (!PtInRect(&whole, inTop)) {
    inClient = false;
    return nullptr;
  }
  TWnd* w = ChildAt(top, POINT{inTop.x - top->Client.left, inTop.y - top->Client.top});
  POINT c = screen;
  ScreenToClient(w->Handle, &c);
  RECT box{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
  inClient = PtInRect(&box, c);
  return w->Handle;
}

// Turns one pointer event into at most one queued message. It records position and buttons, picks
// the target by capture or hit testing, then lets windows set the cursor and take the activation,
// and last decides between single and double click. The messages it sends on the way run window
// procedures, so the target is looked up again after them.
void HandleMouse(const TBackendEvent& e) {
  HWND topH = WindowFromSurface(e.Surface);
  TWnd* top = Find(topH);
  if (!top) return;
  pointerSurface = e.Surface;
  // The event's position is relative to the surface: a window at 100 with an event at 20 gives 120
  // on the screen.
  POINT screen = Clamp(POINT{top->Rect.left + e.X, top->Rect.top + e.Y});
  cursorPos = screen;
  BYTE* async = Translator().State;
  int vk = e.Button == TPointerButton::Left ? VK_LBUTTON : e.Button == TPointerButton::Right ? VK_RBUTTON
                                                      : e.Button == TPointerButton::Middle ? VK_MBUTTON : 0;
  // Done before the later returns, so the button state stays right even when a disabled window or
  // an eaten click means no message is queued.
  if (vk) {
    if (e.Down) async[vk] |= 0x80;
    else async[vk] &= static_cast<BYTE>(~0x80);
  }
  std::uint64_t now = LayerClockNow();

  if (e.WheelDelta) {
    // The wheel goes to the focus window, or failing that the active one, and not to the window
    // under the pointer.
    HWND target = gFocus ? gFocus : gActive;
    if (!target) return;
    UINT msg = e.Horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    QueueInput(MSG{target, msg, MAKEWPARAM(static_cast<int>(MouseKeys(e.Modifiers)), e.WheelDelta),
                   MAKELPARAM(screen.x, screen.y), static_cast<DWORD>(now), screen});
    return;
  }

  HWND target = nullptr;
  LRESULT hit = HTCLIENT;
  // The capturing window gets the event wherever the pointer is, without a WM_NCHITTEST, so hit
  // stays HTCLIENT. The window really below is worked out only for leave and hover tracking.
  if (gCapture && Find(gCapture)) {
    target = gCapture;
    bool inClient = false;
    HWND under = GeometricWindowAt(top, screen, inClient);
    FollowPointer(under, inClient, screen);
  } else {
    POINT inTop{e.X - top->Client.left, e.Y - top->Client.top};
    TWnd* w = ChildAt(top, inTop);
    for (;;) {
      hit = Send(w->Handle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
      // HTTRANSPARENT hands the point on to the parent; a window without a parent has to take it
      // whatever it answers.
      if (hit != HTTRANSPARENT || !w->Parent) break;
      w = Find(w->Parent);
    }
    target = w->Handle;
    FollowPointer(target, hit == HTCLIENT, screen);
    if (!TopEnabled(w)) {
      // A click on a window disabled by a modal dialog brings the dialog up.
      if (e.Button != TPointerButton::None && e.Down) {
        TWnd* root = TopLevelOf(w);
        HWND popup = GetLastActivePopup(root->Handle);
        if (popup && popup != root->Handle) SetActiveInternal(popup, WA_ACTIVE);
      }
      // Moves and releases over a disabled window end here as well, after tracking has seen them.
      return;
    }
  }

  UINT base = 0;
  if (e.Button == TPointerButton::None) base = WM_MOUSEMOVE;
  else if (e.Button == TPointerButton::Left) base = e.Down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  else if (e.Button == TPointerButton::Right) base = e.Down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  else base = e.Down ? WM_MBUTTONDOWN : WM_MBUTTONUP;

  // The low word carries the hit code and the high word the mouse message. A window holding the
  // capture keeps the cursor it has set.
  if (!gCapture) Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<int>(hit), base));
  if (!Find(target)) return;

  bool buttonDown = e.Button != TPointerButton::None && e.Down;
  if (buttonDown) {
    TWnd* tw = Find(target);
    TWnd* root = TopLevelOf(tw);
    // Asked only when the click falls in a top-level window that is not active yet. An answer of 0
    // activates as MA_ACTIVATE does.
    if (root->Handle != gActive && !(root->ExStyle & WS_EX_NOACTIVATE)) {
      LRESULT r = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root->Handle),
                       MAKELPARAM(static_cast<int>(hit), base));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) SetActiveInternal(root->Handle, WA_CLICKACTIVE);
      // The "and eat" answers drop the press itself: the window gets no button message for it.
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return;
    }
    if (TWnd* again = Find(target)) MdiActivateOnClick(again);
    // Activation runs window procedures too, and tw is looked up below without a further test.
    if (!Find(target)) return;
  }

  UINT msg = base;
  if (buttonDown) {
    int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // A second press counts when window and button are the same, it comes within the double-click
    // time and it lies within half the metric on each side: a width of 4 allows 2 pixels either
    // way.
    bool isDouble = lastClick.Wnd == target && lastClick.Button == base && now - lastClick.Time <= GetDoubleClickTime() &&
                    std::abs(screen.x - lastClick.Pt.x) <= cx && std::abs(screen.y - lastClick.Pt.y) <= cy;
    TWnd* tw = Find(target);
    // Client areas get double clicks only when the class asks for them, the non-client area in any
    // case.
    bool classWants = hit != HTCLIENT || (tw->Class->Style & CS_DBLCLKS);
    if (isDouble && classWants) {
      msg = base + 2;  // WM_xBUTTONDBLCLK
      // Forgotten after a double click, so a quick third press starts a new click instead of a
      // second double click.
      lastClick = TLastClick{};
    } else {
      lastClick = TLastClick{target, base, now, screen};
    }
  }
  // Client messages carry client coordinates. During capture these can be negative or beyond the
  // window's size.
  if (hit == HTCLIENT || gCapture) {
    POINT client = screen;
    ScreenToClient(target, &client);
    QueueInput(MSG{target, msg, MouseKeys(e.Modifiers), MAKELPARAM(client.x, client.y), static_cast<DWORD>(now), screen});
  } else {
    // Non-client messages: WM_NCMOUSEMOVE and the buttons, 0xA0 on.
    UINT nc = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    // These carry the hit code and screen coordinates. WM_LBUTTONDOWN, 0x201, has become 0x201 -
    // 0x200 + 0xA0 = 0xA1, which is WM_NCLBUTTONDOWN.
    QueueInput(MSG{target, nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), static_cast<DWORD>(now), screen});
  }
}

void HandleKey(const TBackendEvent& e) {
  HWND target = gFocus ? gFocus : gActive;
  // Translation comes before the test for a target, so hot keys work even when no window has the
  // focus or is active.
  TKeyTranslation t =
      Translator().Translate(e.Down, e.Keysym, e.BaseKeysym, e.ScanCode, e.Modifiers, gFocus != nullptr);
  // With an input method at work the characters of the key are not used; text it delivers is
  // queued by HandleText.
  if (e.TextByInputMethod) t.Chars.clear();
  if (e.Down && TakeHotKey(t, Translator().State)) return;
  if (!target) return;
  DWORD now = static_cast<DWORD>(LayerClockNow());
  for (std::size_t i = 0; i < t.Keys.size(); ++i) {
    MSG m{target, t.Keys[i].Message, t.Keys[i].VirtualKey, t.Keys[i].KeyData, now, cursorPos};
    QueueInput(m);
    // One event can give several key messages, and the characters belong to the last. The stored
    // copy equals the queued message, which is how it is found again on retrieval.
    if (i + 1 == t.Keys.size() && !t.Chars.empty()) pendingChars.push_back(TPendingChars{m, t.Chars});
  }
}

void HandleText(const TBackendEvent& e) {
  HWND target = gFocus ? gFocus : gActive;
  if (!target) return;
  DWORD now = static_cast<DWORD>(LayerClockNow());
  // One WM_CHAR for each UTF-16 unit, so a character beyond 16 bits arrives as two messages. The 1
  // is the repeat count. These bypass TranslateMessage.
  for (char16_t c : e.Text) QueueInput(MSG{target, WM_CHAR, c, 1, now, cursorPos});
}

// The window that takes the activation a disabled window Wnd is offered:
// the last active popup of its root owner, else an enabled window that Wnd
// owns (directly or through others); nullptr when there is none.
HWND EnabledPopupOf(HWND Wnd) {
  auto usable = [](HWND h) { return h && IsWindowVisible(h) && IsWindowEnabled(h); };
  HWND popup = GetLastActivePopup(GetAncestor(Wnd, GA_ROOTOWNER));
  // The popup may be Wnd itself, which is the disabled window that cannot take the activation.
  if (popup != Wnd && usable(popup)) return popup;
  HWND owner = Wnd;
  // The limit of 16 steps ends the search even if windows own each other in a circle.
  for (int depth = 0; owner && depth < 16; ++depth) {
    HWND next = GetWindow(owner, GW_ENABLEDPOPUP);
    if (next) return next;
    // A disabled window it owns may own the enabled one in turn.
    HWND disabled = nullptr;
    // Held for the search through the list only; it is released at the end of each round, before
    // GetWindow is called again.
    std::lock_guard guard(Table().Lock);
    for (HWND h : Table().TopLevels)
      if (TWnd* o = Find(h); o && o->Owner == owner && (o->Style & WS_VISIBLE)) {
        disabled = h;
        break;
      }
    owner = disabled;
  }
  return nullptr;
}

}  // namespace

WPARAM SizingEdge(const RECT& Old, const RECT& New) {
  // Equal width and height mean the window only moved, which is no sizing.
  if (New.right - New.left == Old.right - Old.left && New.bottom - New.top == Old.bottom - Old.top) return 0;
  const bool left = New.left != Old.left && New.right == Old.right;
  const bool right = New.right != Old.right && New.left == Old.left;
  const bool top = New.top != Old.top && New.bottom == Old.bottom;
  const bool bottom = New.bottom != Old.bottom && New.top == Old.top;
  // An edge counts as dragged when it moved and the opposite one stayed. From 0,0,100,100 to
  // -10,-10,100,100 both left and top qualify, so the corner is tested before the single edges.
  if (top) return left ? WMSZ_TOPLEFT : right ? WMSZ_TOPRIGHT : WMSZ_TOP;
  if (bottom) return left ? WMSZ_BOTTOMLEFT : right ? WMSZ_BOTTOMRIGHT : WMSZ_BOTTOM;
  if (left) return WMSZ_LEFT;
  if (right) return WMSZ_RIGHT;
  return 0;  // moved as well as resized: no edge was dragged
}

void HandleBackendEvent(const TBackendEvent& Event) {
  switch (Event.Kind) {
    case TBackendEvent::TKind::Key: HandleKey(Event); break;
    case TBackendEvent::TKind::Mouse: HandleMouse(Event); break;
    case TBackendEvent::TKind::Text: HandleText(Event); break;
    case TBackendEvent::TKind::Configure: {
      TWnd* w = Find(WindowFromSurface(Event.Surface));
      if (!w) break;
      RECT r = Event.Rect;
      // A report of the rectangle the window already has needs no work and sends no messages.
      if (r == w->Rect) break;
      // A frame resized by its edges asks the window first (WM_SIZING); the
      // rectangle it answers is the one taken.
      if (w->Style & WS_THICKFRAME) {
        if (const WPARAM edge = SizingEdge(w->Rect, r)) {
          const HWND h = w->Handle;
          Send(h, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
          // The procedure may have destroyed the window while answering WM_SIZING, so the old
          // pointer is not used again.
          w = Find(h);
          if (!w) break;
        }
      }
      SetWindowPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case TBackendEvent::TKind::FocusIn: {
      HWND h = WindowFromSurface(Event.Surface);
      TWnd* w = Find(h);
      if (!w) break;
      // A surface disabled by a modal dialog passes activation to it: the
      // last active popup of its owners, or a shown window it owns. A
      // disabled window itself never becomes active.
      if (w->Style & WS_DISABLED) h = EnabledPopupOf(h);
      if (h) SetActiveInternal(h, WA_ACTIVE);
      break;
    }
    case TBackendEvent::TKind::FocusOut: {
      HWND h = WindowFromSurface(Event.Surface);
      // Ignored unless the window is still the active one, so a late event cannot undo an
      // activation that has already passed to another window.
      if (h && h == gActive) SetActiveInternal(nullptr, WA_INACTIVE);
      break;
    }
    case TBackendEvent::TKind::Close: {
      HWND h = WindowFromSurface(Event.Surface);
      // Sent as a system command rather than destroying the window, so its procedure decides. A
      // window disabled by a dialog cannot be closed this way.
      if (TWnd* w = Find(h); w && !(w->Style & WS_DISABLED)) Send(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    }
    case TBackendEvent::TKind::Expose: {
      TWnd* w = Find(WindowFromSurface(Event.Surface));
      if (w) PresentSurface(w, TRectRegion(Event.Rect));
      break;
    }
    case TBackendEvent::TKind::Leave:
      // The pointer left the program's window (while nothing holds it).
      if (!gCapture && WindowFromSurface(Event.Surface) && pointerSurface == Event.Surface)
        FollowPointer(nullptr, false, cursorPos);
      break;
    case TBackendEvent::TKind::DragMotion:
    case TBackendEvent::TKind::DragLeave:
    case TBackendEvent::TKind::DragDrop: HandleForeignDrag(Event); break;
    case TBackendEvent::TKind::DragSourceStatus:
    case TBackendEvent::TKind::DragSourceEnd: HandleDragOutEvent(Event); break;
    case TBackendEvent::TKind::Minimized: {
      HWND h = WindowFromSurface(Event.Surface);
      if (TWnd* w = Find(h)) DesktopMinimized(w, Event.Down);
      break;
    }
  }
}

// Brings the key-state table up to the message just retrieved, so GetKeyState answers for that
// moment and not for input still waiting. It also puts the key's characters where TranslateMessage
// finds them.
void OnKeyMessageRetrieved(const MSG& Msg) {
  switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN;
      int vk = static_cast<int>(Msg.wParam);
      bool ext = Msg.lParam & KF_EXTENDED_BIT;
      SetSync(vk, down);
      // The general key has been set above; here its left or right twin follows. For Shift the
      // scan code in bits 16 to 23 tells them apart, 0x36 being the right one, while Ctrl and Alt
      // use the extended-key bit.
      if (vk == VK_SHIFT) SetSync(((Msg.lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT, down);
      if (vk == VK_CONTROL) SetSync(ext ? VK_RCONTROL : VK_LCONTROL, down);
      if (vk == VK_MENU) SetSync(ext ? VK_RMENU : VK_LMENU, down);
      auto it = std::find_if(pendingChars.begin(), pendingChars.end(),
                             [&](const TPendingChars& p) { return SameMsg(p.Key, Msg); });
      if (it != pendingChars.end()) {
        lastKeyChars = *it;
        pendingChars.erase(it);
      } else if (down) {
        // A key down without characters replaces the previous entry, so characters of an older key
        // are not given out for this one.
        lastKeyChars = TPendingChars{Msg, {}};
      }
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: SetSync(VK_LBUTTON, true); break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: SetSync(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: SetSync(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetSync(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: SetSync(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetSync(VK_MBUTTON, false); break;
    default: break;
  }
}

BOOL TranslateMessage(const MSG* Msg) {
  if (!Msg) return FALSE;
  if (Msg->message != WM_KEYDOWN && Msg->message != WM_SYSKEYDOWN) return FALSE;
  // Works for the key message retrieved last and no other; a message kept and translated later
  // yields nothing.
  if (!SameMsg(lastKeyChars.Key, *Msg) || lastKeyChars.Chars.empty()) return FALSE;
  TMessageQueue& q = CurrentQueue();
  {
    std::lock_guard guard(q.Lock);
    // Ahead of anything posted later, behind nothing: the characters come
    // next, as on Windows.
    std::vector<MSG> chars;
    for (const auto& c : lastKeyChars.Chars)
      chars.push_back(MSG{Msg->hwnd, c.Message, c.Char, Msg->lParam, Msg->time, Msg->pt});
    q.Posted.insert(q.Posted.begin(), chars.begin(), chars.end());
  }
  // Emptied after use, so translating the same message twice does not type the characters twice.
  lastKeyChars.Chars.clear();
  return TRUE;
}

// Drops each reference to a window that this code keeps, without sending it messages such as
// WM_KILLFOCUS or WM_CAPTURECHANGED. W and its top-level window must still be reachable, since
// releasing the grab needs the surface.
void ForgetWindowInput(TWnd* W) {
  if (gFocus == W->Handle) gFocus = nullptr;
  if (gActive == W->Handle) gActive = nullptr;
  if (gCapture == W->Handle) {
    gCapture = nullptr;
    if (HasBackend()) CurrentBackend().SetPointerGrab(TopLevelOf(W)->Surface, false);
  }
  if (lastClick.Wnd == W->Handle) lastClick = TLastClick{};
  if (track.Wnd == W->Handle) StopTracking();
  if (pointerWnd == W->Handle) pointerWnd = nullptr;
  hotKeys.erase(std::remove_if(hotKeys.begin(), hotKeys.end(), [&](const THotKey& h) { return h.Wnd == W->Handle; }),
                hotKeys.end());
  // Characters whose key message was meant for this window would otherwise wait in the list with
  // no message to claim them.
  pendingChars.erase(std::remove_if(pendingChars.begin(), pendingChars.end(),
                                    [&](const TPendingChars& p) { return p.Key.hwnd == W->Handle; }),
                     pendingChars.end());
}

void ForgetPointerButtons() {
  BYTE* async = Translator().State;
  for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) {
    // Both tables are cleared, so neither GetAsyncKeyState nor GetKeyState reports a button as
    // held; the toggle bits stay.
    async[vk] &= static_cast<BYTE>(~0x80);
    SetSync(vk, false);
  }
}

// ---- mouse tracking ----

BOOL TrackMouseEvent(TRACKMOUSEEVENT* Event) {
  if (!Event || Event->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  // A query fills the caller's structure and changes nothing; with nothing tracked the flags and
  // the hover time come back as 0.
  if (Event->dwFlags & TME_QUERY) {
    Event->dwFlags = track.Wnd ? ((track.Hover ? TME_HOVER : 0) | (track.Leave ? TME_LEAVE : 0) |
                                  (track.NonClient ? TME_NONCLIENT : 0))
                               : 0;
    Event->hwndTrack = track.Wnd;
    Event->dwHoverTime = track.Wnd ? track.HoverTime : 0;
    return TRUE;
  }
  HWND wnd = Event->hwndTrack;
  if (!Find(wnd)) return FALSE;
  bool nonClient = Event->dwFlags & TME_NONCLIENT;
  if (Event->dwFlags & TME_CANCEL) {
    // Cancelling for another window or another area leaves the running request alone but still
    // answers TRUE.
    if (track.Wnd == wnd && track.NonClient == nonClient) {
      if (Event->dwFlags & TME_HOVER) {
        if (track.Hover) SetSystemTimer(0, false, hoverTimerId);
        track.Hover = false;
      }
      if (Event->dwFlags & TME_LEAVE) track.Leave = false;
      // Once neither kind is wanted the window is forgotten too, so that a null Wnd keeps meaning
      // "nothing tracked".
      if (!track.Hover && !track.Leave) StopTracking();
    }
    return TRUE;
  }
  // A request for another window or area replaces the old one, and the old window gets no leave
  // message.
  if (track.Wnd && (track.Wnd != wnd || track.NonClient != nonClient)) StopTracking();
  track.Wnd = wnd;
  track.NonClient = nonClient;
  if (!PointerOnTracked()) {
    // Not over the window (or that part of it): the leave comes at once.
    if (Event->dwFlags & TME_LEAVE) PostTrackedLeave();
    else StopTracking();
    return TRUE;
  }
  if (Event->dwFlags & TME_LEAVE) track.Leave = true;
  if (Event->dwFlags & TME_HOVER) {
    UINT time = 400;
    SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &time, 0);
    // HOVER_DEFAULT takes the system's time; shorter times of the caller are raised to
    // USER_TIMER_MINIMUM.
    track.HoverTime = Event->dwHoverTime == HOVER_DEFAULT ? time : std::max<UINT>(Event->dwHoverTime, USER_TIMER_MINIMUM);
    track.Hover = true;
    track.HoverAt = cursorPos;
    SetSystemTimer(track.HoverTime, true, hoverTimerId);
  }
  if (!track.Hover && !track.Leave) StopTracking();
  return TRUE;
}

void MouseHoverTimer() {
  // Hover is reported once for each request, so the timer is stopped first, even if the window has
  // gone.
  SetSystemTimer(0, false, hoverTimerId);
  if (!track.Hover || !Find(track.Wnd)) return;
  track.Hover = false;
  const BYTE* state = Translator().State;
  // There is no event here to take modifiers from, so they are rebuilt from the live key table in
  // the form MouseKeys expects.
  std::uint32_t mods = ((state[VK_SHIFT] & 0x80) ? MOD_SHIFT_DOWN : 0) | ((state[VK_CONTROL] & 0x80) ? MOD_CONTROL_DOWN : 0);
  if (track.NonClient) {
    LRESULT hit = Send(track.Wnd, WM_NCHITTEST, 0, MAKELPARAM(cursorPos.x, cursorPos.y));
    PostMessageW(track.Wnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(hit), MAKELPARAM(cursorPos.x, cursorPos.y));
  } else {
    POINT client = cursorPos;
    ScreenToClient(track.Wnd, &client);
    PostMessageW(track.Wnd, WM_MOUSEHOVER, MouseKeys(mods), MAKELPARAM(client.x, client.y));
  }
  // A leave request made together with the hover stays in force after the hover has been reported.
  if (!track.Leave) StopTracking();
}

// ---- capture ----

HWND SetCapture(HWND Wnd) {
  TWnd* w = Find(Wnd);
  if (!w) return nullptr;
  HWND old = gCapture;
  if (old == Wnd) return old;
  // Set before the old window is told, so GetCapture answers with the new window inside its
  // WM_CAPTURECHANGED handler.
  gCapture = Wnd;
  if (HasBackend()) CurrentBackend().SetPointerGrab(TopLevelOf(w)->Surface, true);
  if (old && Find(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(Wnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old = gCapture;
  if (!old) return TRUE;
  // Cleared before the message goes out: a handler that calls ReleaseCapture again finds nothing
  // to release, and one that takes a new capture is not undone.
  gCapture = nullptr;
  if (TWnd* w = Find(old)) {
    CurrentBackend().SetPointerGrab(TopLevelOf(w)->Surface, false);
    Send(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

HWND GetCapture() { return gCapture; }

// ---- focus and activation ----

HWND SetFocus(HWND Wnd) {
  HWND old = gFocus;
  if (Wnd) {
    TWnd* w = Find(Wnd);
    if (!w) return nullptr;
    TWnd* top = TopLevelOf(w);
    // Focus belongs inside the active window, so the top-level window is activated first. That may
    // destroy Wnd or move the focus, as the default WM_ACTIVATE does, hence the second lookup and
    // the fresh old.
    if (top->Handle != gActive) {
      SetActiveInternal(top->Handle, WA_ACTIVE);
      if (!Find(Wnd)) return nullptr;
      old = gFocus;
    }
  }
  if (old == Wnd) return old;
  gFocus = Wnd;
  if (old && Find(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Wnd), 0);
  // The handler of WM_KILLFOCUS may have moved the focus again or destroyed Wnd; then WM_SETFOCUS
  // would be untrue and is not sent.
  if (Wnd && gFocus == Wnd && Find(Wnd)) Send(Wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return gFocus; }

// Moves the activation in a fixed order: the old window is told, the program if its state flips,
// then the window is raised and told, and last the focus follows. Each step can run window
// procedures that activate or destroy windows, so the state is tested again in between. A null Wnd
// deactivates the program.
void SetActiveInternal(HWND Wnd, WORD How) {
  HWND old = gActive;
  if (old == Wnd) return;
  TWnd* w = Find(Wnd);
  if (Wnd && !w) return;
  if (old && Find(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(Wnd));
    if (gActive != old) return;  // the procedure activated another window itself
  }
  gActive = Wnd;
  bool appNowActive = Wnd != nullptr;
  if (appNowActive != appActive) {
    appActive = appNowActive;
    std::vector<HWND> tops;
    {
      std::lock_guard guard(Table().Lock);
      // The list is copied under the lock and the messages are sent after it is released, because
      // handlers may create or destroy windows. Each handle is looked up again before its turn.
      tops = Table().TopLevels;
    }
    for (HWND h : tops)
      if (Find(h)) Send(h, WM_ACTIVATEAPP, appNowActive ? TRUE : FALSE, 0);
  }
  if (!Wnd) {
    if (gFocus) SetFocus(nullptr);
    return;
  }
  if (!(w = Find(Wnd))) return;
  bool onTop;
  {
    std::lock_guard guard(Table().Lock);
    auto& tops = Table().TopLevels;
    // Compares Wnd with the first visible window of its own kind, topmost or not, as an ordinary
    // window cannot rise above topmost ones. If it is in front already, restacking is skipped.
    auto first = std::find_if(tops.begin(), tops.end(), [&](HWND h) {
      TWnd* o = Find(h);
      return o && o->Style & WS_VISIBLE && ((o->ExStyle & WS_EX_TOPMOST) == (w->ExStyle & WS_EX_TOPMOST));
    });
    onTop = first != tops.end() && *first == Wnd;
  }
  if (!onTop) {
    SetWindowPosInternal(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!(w = Find(Wnd))) return;
  }
  CurrentBackend().ActivateSurface(w->Surface);
  // The outermost owner remembers the popup, so a click on a disabled owner can lead back to it.
  if (TWnd* owner = Find(w->Owner)) {
    while (TWnd* up = Find(owner->Owner)) owner = up;
    owner->LastActivePopup = Wnd;
  }
  Send(Wnd, WM_NCACTIVATE, TRUE, 0);
  // The handler may have activated another window, and WM_ACTIVATE would then reach the wrong one.
  if (gActive != Wnd) return;
  Send(Wnd, WM_ACTIVATE, MAKEWPARAM(How, IsIconic(Wnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  // Focus leaves the window that lost activation.
  if (gActive == Wnd && gFocus && gFocus != Wnd && !IsChild(Wnd, gFocus)) SetFocus(nullptr);
}

void ActivateOther(TWnd* Leaving) {
  HWND leaving = Leaving ? Leaving->Handle : nullptr;
  HWND candidate = nullptr;
  if (Leaving) {
    // A visible, enabled owner comes first, so closing a dialog returns to the window it belongs
    // to.
    if (TWnd* o = Find(Leaving->Owner); o && (o->Style & WS_VISIBLE) && !(o->Style & WS_DISABLED))
      candidate = o->Handle;
  }
  if (!candidate) {
    // The lock ends with this block, before SetActiveInternal, which takes the same lock.
    std::lock_guard guard(Table().Lock);
    for (HWND h : Table().TopLevels) {
      TWnd* w = Find(h);
      if (!w || h == leaving || w->Destroying || !(w->Style & WS_VISIBLE) || (w->Style & WS_DISABLED) ||
          (w->ExStyle & WS_EX_NOACTIVATE) || (w->ExStyle & WS_EX_TOOLWINDOW))
        continue;
      candidate = h;
      break;
    }
  }
  // With no candidate this passes null, which deactivates the program and drops the focus.
  SetActiveInternal(candidate, WA_ACTIVE);
}

HWND SetActiveWindow(HWND Wnd) {
  HWND old = gActive;
  TWnd* w = Find(Wnd);
  if (!w) return nullptr;
  // A child window cannot be active itself, so its top-level window is activated.
  SetActiveInternal(TopLevelOf(w)->Handle, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return gActive; }

BOOL SetForegroundWindow(HWND Wnd) {
  if (!Find(Wnd)) return FALSE;
  SetActiveWindow(Wnd);
  return TRUE;
}

// Null whenever no window of this program is active, even if another program is in front.
HWND GetForegroundWindow() { return gActive; }

// ---- key state ----

SHORT GetKeyState(int VirtKey) {
  if (VirtKey <= 0 || VirtKey > 255) return 0;
  BYTE s = syncState[VirtKey];
  // The down bit moves to the sign bit, so a pressed key reads as negative: 0x81 becomes 0x8001,
  // pressed and toggled on.
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}

SHORT GetAsyncKeyState(int VirtKey) {
  if (VirtKey <= 0 || VirtKey > 255) return 0;
  TMessageQueue& q = CurrentQueue();
  // On the UI thread waiting events are handled first, so a loop that only polls this function
  // still sees keys change. Their messages are queued as usual. Other threads read the table as it
  // is.
  if (q.IsUiThread && HasBackend()) {
    TBackendEvent e;
    while (CurrentBackend().PollEvent(e)) HandleBackendEvent(e);
  }
  return (Translator().State[VirtKey] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(BYTE* KeyState) {
  if (!KeyState) return FALSE;
  std::copy(std::begin(syncState), std::end(syncState), KeyState);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* KeyState) {
  if (!KeyState) return FALSE;
  // Reads 256 bytes from the caller. Only the table behind GetKeyState changes, not the live one.
  std::copy(KeyState, KeyState + 256, syncState);
  return TRUE;
}

BOOL GetCursorPos(POINT* Pt) {
  if (!Pt) return FALSE;
  *Pt = cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  cursorPos = Clamp(POINT{X, Y});
  return TRUE;
}

BOOL ClipCursor(const RECT* Rect) {
  cursorClipped = Rect != nullptr;
  if (Rect) cursorClip = *Rect;
  // A pointer outside the new rectangle is moved into it at once, not with the next event.
  cursorPos = Clamp(cursorPos);
  if (HasBackend()) CurrentBackend().ConfinePointer(Rect ? &cursorClip : nullptr);
  return TRUE;
}

BOOL GetClipCursor(RECT* Rect) {
  if (!Rect) return FALSE;
  if (cursorClipped) *Rect = cursorClip;
  else *Rect = RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return TRUE;
}

BOOL RegisterHotKey(HWND Wnd, int Id, UINT Modifiers, UINT VirtKey) {
  if (Wnd && !Find(Wnd)) return FALSE;
  // Refuses a second use of the same window and id, and a key with the same modifiers that is
  // already registered, even by the same window.
  for (const auto& h : hotKeys)
    if ((h.Wnd == Wnd && h.Id == Id) || (h.Vk == VirtKey && (h.Modifiers & 0x0F) == (Modifiers & 0x0F))) return FALSE;
  hotKeys.push_back(THotKey{Wnd, Id, Modifiers, VirtKey});
  return TRUE;
}

BOOL UnregisterHotKey(HWND Wnd, int Id) {
  auto it = std::find_if(hotKeys.begin(), hotKeys.end(), [&](const THotKey& h) { return h.Wnd == Wnd && h.Id == Id; });
  if (it == hotKeys.end()) return FALSE;
  hotKeys.erase(it);
  return TRUE;
}

// ---- cursors ----

namespace {
// Handles of the system cursors are this base plus the cursor's id, so no object stands behind
// them: id 32512 gives 0x7F007F00. CursorShapeId takes the base off again and answers 0 for other
// handles.
constexpr std::uintptr_t systemCursorBase = 0x7F000000;
}

HCURSOR LoadCursorW(HINSTANCE Instance, const WCHAR* Name) {
  if (!Name) return nullptr;
  if (IS_INTRESOURCE(Name)) {
    auto id = reinterpret_cast<std::uintptr_t>(Name);
    // System cursors are asked for without an instance.
    if (Instance || id < 32512 || id > 32651) return nullptr;
    return reinterpret_cast<HCURSOR>(systemCursorBase + id);
  }
  // The program is one module: a named cursor is one of its resources.
  return LoadProgramCursor(std::u16string(Name));
}

int CursorShapeId(HCURSOR Cursor) {
  auto v = reinterpret_cast<std::uintptr_t>(Cursor);
  if (v >= systemCursorBase + 32512 && v <= systemCursorBase + 32651) return static_cast<int>(v - systemCursorBase);
  return 0;
}

HCURSOR SetCursor(HCURSOR Cursor) {
  HCURSOR old = currentCursor;
  currentCursor = Cursor;
  TSurfaceId s = pointerSurface;
  // Before the first pointer event there is no surface yet, so the active window's is used.
  if (!s)
    if (TWnd* a = Find(gActive)) s = a->Surface;
  // A program cursor is passed as an image, a system cursor by its id. A null handle passes shape
  // 0, and a handle of neither kind falls back to 32512, the arrow.
  if (s && HasBackend()) {
    if (const TCursorImage* image = ProgramCursorImage(Cursor))
      CurrentBackend().SetCursorImage(s, *image);
    else
      CurrentBackend().SetCursorShape(s, Cursor ? (CursorShapeId(Cursor) ? CursorShapeId(Cursor) : 32512) : 0);
  }
  return old;
}

HCURSOR GetCursor() { return currentCursor; }

int ShowCursor(BOOL Show) {
  // The back end hears only of a change of sign: hide, hide, show, show take the count to -1, -2,
  // -1, 0, and the first and last call it.
  const bool wasHidden = cursorShowCount < 0;
  const int count = Show ? ++cursorShowCount : --cursorShowCount;
  // The pointer disappears when the count drops below zero and comes back
  // when it reaches zero again.
  if (wasHidden != (count < 0) && HasBackend()) CurrentBackend().SetPointerHidden(count < 0);
  return count;
}

// ---- default handling of input and painting ----

namespace {
LRESULT HitTest(TWnd* W, POINT Screen) {
  RECT wr;
  GetWindowRect(W->Handle, &wr);
  if (!PtInRect(&wr, Screen)) return HTNOWHERE;
  // From here on coordinates are relative to the window's corner, as Client is.
  POINT p{Screen.x - wr.left, Screen.y - wr.top};
  if (PtInRect(&W->Client, p)) return HTCLIENT;
  if (W->Style & WS_VSCROLL) {
    // The scroll bars lie just outside the client rectangle, to its right and below it.
    RECT v{W->Client.right, W->Client.top, W->Client.right + GetSystemMetrics(SM_CXVSCROLL), W->Client.bottom};
    if (PtInRect(&v, p)) return HTVSCROLL;
  }
  if (W->Style & WS_HSCROLL) {
    RECT h{W->Client.left, W->Client.bottom, W->Client.right, W->Client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (PtInRect(&h, p)) return HTHSCROLL;
  }
  int width = wr.right - wr.left, height = wr.bottom - wr.top;
  // Without WS_CHILD the window gets no caption or sizing codes here: what lies above the client
  // area is the menu bar, the rest is border.
  if (!(W->Style & WS_CHILD)) return p.y < W->Client.top ? HTMENU : HTBORDER;
  if (W->Style & WS_THICKFRAME) {
    int f = GetSystemMetrics(SM_CXFRAME);
    bool l = p.x < f, r = p.x >= width - f, t = p.y < f, b = p.y >= height - f;
    // Corners come first, since a point in a corner also lies on two edges.
    if (t && l) return HTTOPLEFT;
    if (t && r) return HTTOPRIGHT;
    if (b && l) return HTBOTTOMLEFT;
    if (b && r) return HTBOTTOMRIGHT;
    if (l) return HTLEFT;
    if (r) return HTRIGHT;
    if (t) return HTTOP;
    if (b) return HTBOTTOM;
  }
  // WS_CAPTION consists of two bits, one of which is WS_BORDER, so both must be present.
  if ((W->Style & WS_CAPTION) == WS_CAPTION && p.y < W->Client.top) {
    int bw = GetSystemMetrics(SM_CXSIZE);
    int frame = W->Client.left;
    // Buttons are counted from the right. With a width of 200, a frame of 4 and buttons of 18,
    // close starts at 178, maximise at 160 and minimise at 142.
    if (p.x >= width - frame - bw) return HTCLOSE;
    if ((W->Style & WS_MAXIMIZEBOX) && p.x >= width - frame - 2 * bw) return HTMAXBUTTON;
    if ((W->Style & WS_MINIMIZEBOX) && p.x >= width - frame - 3 * bw) return HTMINBUTTON;
    if (p.x < frame + GetSystemMetrics(SM_CXSMICON) + 2) return HTSYSMENU;
    return HTCAPTION;
  }
  return HTBORDER;
}

const WCHAR* CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
    default: return IDC_ARROW;
  }
}
}  // namespace

LRESULT DefWindowProcBase(HWND Wnd, UINT Msg, WPARAM Wp, LPARAM Lp) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  switch (Msg) {
    case WM_NCHITTEST: return HitTest(w, POINT{GET_X_LPARAM(Lp), GET_Y_LPARAM(Lp)});
    case WM_SETCURSOR: {
      // The parent is asked first and can settle the cursor for its children; its own default asks
      // its parent in turn.
      if (w->Parent && Send(w->Parent, WM_SETCURSOR, Wp, Lp)) return TRUE;
      // The hit code is signed, so the low word is widened through short; otherwise HTERROR, a
      // negative value, would not be recognised.
      LRESULT hit = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(Lp)));
      if (hit == HTCLIENT) {
        if (w->Class->Cursor) {
          SetCursor(w->Class->Cursor);
          return TRUE;
        }
        return FALSE;
      }
      if (hit == HTERROR) return FALSE;
      SetCursor(LoadCursorW(nullptr, CursorForHit(hit)));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      if (w->Parent) {
        LRESULT r = Send(w->Parent, WM_MOUSEACTIVATE, Wp, Lp);
        // An ancestor's nonzero answer decides, so a parent can keep a click in its child from
        // activating the window.
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // The window takes the focus itself unless it is minimised or the focus is already on it or
      // one of its children.
      if (LOWORD(Wp) != WA_INACTIVE && !w->Minimized && gFocus != Wnd && !IsChild(Wnd, gFocus)) SetFocus(Wnd);
      return 0;
    case WM_NCACTIVATE:
      w->NcActive = Wp != 0;
      if ((w->Style & WS_CHILD) && (w->Style & WS_CAPTION) == WS_CAPTION) PaintFrame(w);
      return TRUE;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->Class->Background;
      // 0 tells the sender that the background was not erased.
      if (!brush) return 0;
      RECT r{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
      LayerFillRect(reinterpret_cast<HDC>(Wp), &r, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair marks the window as painted; without it WM_PAINT would keep coming back.
      BeginPaint(Wnd, &ps);
      EndPaint(Wnd, &ps);
      return 0;
    }
    case WM_NCPAINT: PaintFrame(w); return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (Wp == static_cast<WPARAM>(HTVSCROLL) || Wp == static_cast<WPARAM>(HTHSCROLL))
        TrackScrollBar(Wnd, Wp == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ, POINT{GET_X_LPARAM(Lp), GET_Y_LPARAM(Lp)});
      else if (Wp == static_cast<WPARAM>(HTMENU))  // a second click soon after the first opens it again
        Send(Wnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, Lp);
      return 0;
    case WM_RBUTTONUP: {
      // The context menu of the window under the pointer (or its parents).
      POINT p{GET_X_LPARAM(Lp), GET_Y_LPARAM(Lp)};
      // WM_CONTEXTMENU carries screen coordinates. If this window does not handle it, the default
      // passes it up through the parents.
      ClientToScreen(Wnd, &p);
      Send(Wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Wnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
      if (w->Parent) return Send(w->Parent, Msg, Wp, Lp);
      return 0;
    case WM_CANCELMODE:
      if (gCapture == Wnd) ReleaseCapture();
      return 0;
    case WM_SYSKEYDOWN:
      if (Wp == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
        // Shift+F10: the context menu, as the context-menu key gives it.
        Send(Wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Wnd), MAKELPARAM(-1, -1));
        altAlone = false;
        return 0;
      }
      if (Wp == VK_MENU || Wp == VK_F10) {
        altAlone = true;
        return 0;
      }
      altAlone = false;
      // Bit 29 is set when Alt is held, so F4 closes the window only together with Alt.
      if (Wp == VK_F4 && (Lp & (LPARAM{1} << 29))) {
        Send(TopLevelOf(w)->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_KEYDOWN:
      altAlone = false;
      return 0;
    case WM_KEYF1:
      // F1 alone asks for help: the window, else its parents, answer WM_HELP.
      Send(Wnd, WM_HELP, 0, 0);
      return 0;
    case WM_KEYUP:
      // The context-menu key: the menu at the focus, placed by its window.
      if (Wp == VK_APPS) Send(Wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Wnd), MAKELPARAM(-1, -1));
      return 0;
    case WM_SYSKEYUP:
      // The menu opens on release, and only if no other key went down since Alt or F10 was
      // pressed.
      if ((Wp == VK_MENU || Wp == VK_F10) && altAlone) {
        altAlone = false;
        Send(TopLevelOf(w)->Handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      // Alt with a character opens the menu by that letter; Enter, Escape and Tab are not menu
      // letters.
      if (Wp != VK_RETURN && Wp != VK_ESCAPE && Wp != VK_TAB)
        Send(TopLevelOf(w)->Handle, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(Wp));
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<LRESULT>(SysColorBrushValue(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<LRESULT>(SysColorBrushValue(COLOR_WINDOW));
    case WM_CTLCOLORSCROLLBAR: return reinterpret_cast<LRESULT>(SysColorBrushValue(COLOR_SCROLLBAR));
    default: return 0;
  }
}

