// The "msctls_updown32" class: two arrow buttons that step a position
// within a range. A press takes one step at once and repeats while the
// button is held over its arrow; each step asks the parent first
// (UDN_DELTAPOS) and then tells it the new position (SB_THUMBPOSITION in
// WM_VSCROLL, or WM_HSCROLL for UDS_HORZ); the release ends with
// SB_ENDSCROLL.
#include <algorithm>

#include "platform/controls/CommonControls.h"
#include "platform/controls/ControlClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/themes/VisualStyles.h"

namespace {

constexpr UINT_PTR RepeatTimer = 1;
constexpr UINT FirstRepeatDelay = 400;  // ms before a held arrow repeats
constexpr UINT RepeatInterval = 100;

// Which arrow: the one that steps towards Upper, or towards Lower.
enum TArrow : int { arNone = 0, arUp = 1, arDown = 2 };

// One per window: WM_NCCREATE allocates it and keeps it in the window's slot 0, WM_NCDESTROY frees
// it. Pressed is other than arNone just while an arrow is held; Over has a meaning only then.
struct TUpDownState {
  // The default range runs from 100 down to 0: the up arrow lowers it.
  int Lower = 100, Upper = 0;
  int Pos = 0;
  TArrow Pressed = arNone;
  bool Over = false;  // the pointer lies over the pressed arrow
};

TUpDownState* stateOf(HWND W) { return reinterpret_cast<TUpDownState*>(GetWindowLongPtrW(W, 0)); }
bool horizontal(HWND W) { return (GetWindowLongPtrW(W, GWL_STYLE) & UDS_HORZ) != 0; }

// The two halves: up (or right) and down (or left).
RECT arrowRect(HWND W, TArrow A) {
  // The halves share the line mid, but PtInRect leaves out the right and bottom edges, so no pixel
  // belongs to both. In a control 20 high, rows 0 to 9 are up and rows 10 to 19 are down. When
  // horizontal, up is the right half.
  RECT r{};
  GetClientRect(W, &r);
  if (horizontal(W)) {
    const int mid = (r.left + r.right) / 2;
    return A == arUp ? RECT{mid, r.top, r.right, r.bottom} : RECT{r.left, r.top, mid, r.bottom};
  }
  const int mid = (r.top + r.bottom) / 2;
  return A == arUp ? RECT{r.left, r.top, r.right, mid} : RECT{r.left, mid, r.right, r.bottom};
}

// Gives arNone for points outside the control, which do arrive while the mouse is captured.
TArrow arrowAt(HWND W, POINT P) {
  for (TArrow a : {arUp, arDown}) {
    RECT r = arrowRect(W, a);
    if (PtInRect(&r, P)) return a;
  }
  return arNone;
}

// The message has room for 16 bits of the position: 70000 arrives as 4464. A parent with a wider
// range has to ask with UDM_GETPOS32.
void tellParent(HWND W, WORD Code, int Pos) {
  if (HWND parent = GetParent(W))
    SendMessageW(parent, horizontal(W) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(Code, static_cast<WORD>(Pos)),
                 reinterpret_cast<LPARAM>(W));
}

// One step of the arrow A: nothing at an end of the range (unless wrapping)
// or when the parent refuses it.
void step(HWND W, TUpDownState& S, TArrow A) {
  // The range may run either way, so the limits are sorted here and the direction is kept apart.
  // With the default Lower 100 and Upper 0, towardUpper is -1 and the up arrow goes from 50 to 49.
  const int lo = std::min(S.Lower, S.Upper), hi = std::max(S.Lower, S.Upper);
  const int towardUpper = S.Upper >= S.Lower ? 1 : -1;
  const bool wrap = (GetWindowLongPtrW(W, GWL_STYLE) & UDS_WRAP) != 0;
  // Takes a long long so that a step from the largest int does not overflow before it is compared.
  // In a range of 0 to 100, a target of 101 becomes 0 when wrapping and 100 otherwise.
  auto place = [&](long long Target) -> int {
    if (Target > hi) return wrap ? lo : hi;
    if (Target < lo) return wrap ? hi : lo;
    return static_cast<int>(Target);
  };
  const int delta = A == arUp ? towardUpper : -towardUpper;
  int target = place(static_cast<long long>(S.Pos) + delta);
  // At an end without wrapping the target falls back on the position, and the parent is not even
  // asked.
  if (target == S.Pos) return;
  if (HWND parent = GetParent(W)) {
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = W;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtrW(W, GWLP_ID));
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = S.Pos;
    // The distance really travelled, not just one: wrapping from 100 to 0 offers the parent -100.
    nm.iDelta = target - S.Pos;
    if (SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
    // The parent may have changed the step.
    target = place(static_cast<long long>(S.Pos) + nm.iDelta);
    if (target == S.Pos) return;
  }
  // Stored before the parent is told, so that a parent which asks for the position in its handler
  // gets the new one.
  S.Pos = target;
  tellParent(W, SB_THUMBPOSITION, S.Pos);
}

void endPress(HWND W, TUpDownState& S, bool Notify) {
  // Makes a second call harmless: a press can end by release, lost capture or disabling, and these
  // may follow each other, yet SB_ENDSCROLL goes out once.
  if (S.Pressed == arNone) return;
  S.Pressed = arNone;
  S.Over = false;
  KillTimer(W, RepeatTimer);
  InvalidateRect(W, nullptr, FALSE);
  if (Notify) tellParent(W, SB_ENDSCROLL, S.Pos);
}

void paint(HWND W, HDC DC, const TUpDownState& S) {
  const bool enabled = IsWindowEnabled(W);
  const bool horz = horizontal(W);
  if (HTHEME theme = ControlTheme(u"SPIN")) {
    RECT client{};
    GetClientRect(W, &client);
    // WM_ERASEBKGND paints nothing, so the ground under any transparent theme part has to be
    // filled here.
    FillRect(DC, &client, GetSysColorBrush(COLOR_BTNFACE));
    for (TArrow a : {arUp, arDown}) {
      RECT r = arrowRect(W, a);
      const int part = horz ? (a == arUp ? SPNP_UPHORZ : SPNP_DOWNHORZ) : (a == arUp ? SPNP_UP : SPNP_DOWN);
      const int state = !enabled ? UPS_DISABLED : S.Pressed == a && S.Over ? UPS_PRESSED : UPS_NORMAL;
      DrawThemeBackground(theme, DC, part, state, &r, nullptr);
    }
    return;
  }
  for (TArrow a : {arUp, arDown}) {
    RECT r = arrowRect(W, a);
    UINT kind = horz ? (a == arUp ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT) : (a == arUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
    if (!enabled) kind |= DFCS_INACTIVE;
    if (S.Pressed == a && S.Over) kind |= DFCS_PUSHED;
    DrawFrameControl(DC, &r, DFC_SCROLL, kind);
  }
}

// Keeps the low 16 bits as a signed number rather than limiting the value: 40000 becomes -25536.
int clamp16(LPARAM V) { return static_cast<short>(LOWORD(V)); }

LRESULT upDownProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    EnsureControlDrawing();
    SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(new TUpDownState));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  TUpDownState* s = stateOf(W);
  // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when there is no state yet.
  if (!s) return DefWindowProcW(W, Msg, WParam, LParam);
  TUpDownState& S = *s;
  switch (Msg) {
    case WM_NCDESTROY:
      KillTimer(W, RepeatTimer);
      SetWindowLongPtrW(W, 0, 0);
      delete s;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_PAINT: {
      // A caller may pass its own device context in WParam; it is drawn on without BeginPaint,
      // which would give the window's own.
      if (WParam) {
        paint(W, reinterpret_cast<HDC>(WParam), S);
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paint(W, dc, S);
      EndPaint(W, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE:
      if (!WParam) endPress(W, S, true);
      InvalidateRect(W, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick clicks comes as a double click; it must step like
    // any other press.
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(W)) return 0;
      const TArrow a = arrowAt(W, POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)});
      if (a == arNone) return 0;
      // Without the capture, a release outside the control would never arrive and the arrow would
      // go on repeating.
      SetCapture(W);
      S.Pressed = a;
      S.Over = true;
      InvalidateRect(W, nullptr, FALSE);
      step(W, S, a);
      // The parent's handlers ran inside step and may have ended the press, for example by
      // disabling the control; the timer must not start then.
      if (S.Pressed != arNone) SetTimer(W, RepeatTimer, FirstRepeatDelay, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (S.Pressed != arNone) {
        const bool over = arrowAt(W, POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}) == S.Pressed;
        if (over != S.Over) {
          S.Over = over;
          InvalidateRect(W, nullptr, FALSE);
        }
      }
      return 0;
    case WM_TIMER:
      if (WParam != RepeatTimer) return DefWindowProcW(W, Msg, WParam, LParam);
      // A timer message that was already queued can still arrive after the press has ended.
      if (S.Pressed == arNone) {
        KillTimer(W, RepeatTimer);
        return 0;
      }
      // Off the arrow the steps pause but the timer runs on, so they resume when the pointer
      // returns.
      if (S.Over) step(W, S, S.Pressed);
      // Setting the same timer again replaces the first, longer delay: steps come at about 0, 400,
      // 500 and 600 ms.
      SetTimer(W, RepeatTimer, RepeatInterval, nullptr);
      return 0;
    case WM_LBUTTONUP:
      if (S.Pressed != arNone) {
        // Comes before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
        // finds no press left to end.
        endPress(W, S, true);
        if (GetCapture() == W) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(LParam) != W) endPress(W, S, true);
      return 0;
    case UDM_SETRANGE:
      // The low word is Upper and the high word Lower. The position stays as it is, even outside
      // the new range; the next step or UDM_SETPOS brings it in.
      S.Upper = clamp16(LParam);
      S.Lower = static_cast<short>(HIWORD(LParam));
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(S.Upper), static_cast<WORD>(S.Lower));
    case UDM_SETRANGE32:
      S.Lower = static_cast<int>(WParam);
      S.Upper = static_cast<int>(LParam);
      return 0;
    case UDM_GETRANGE32:
      if (WParam) *reinterpret_cast<int*>(WParam) = S.Lower;
      if (LParam) *reinterpret_cast<int*>(LParam) = S.Upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = S.Pos;
      const int wanted = Msg == UDM_SETPOS ? clamp16(LParam) : static_cast<int>(LParam);
      // A position out of range is limited without an error, and the parent is not told of a
      // position set by message. The result is the old position.
      S.Pos = std::clamp(wanted, std::min(S.Lower, S.Upper), std::max(S.Lower, S.Upper));
      return Msg == UDM_SETPOS ? static_cast<LRESULT>(static_cast<short>(old)) : old;
    }
    case UDM_GETPOS: return static_cast<WORD>(S.Pos);
    case UDM_GETPOS32:
      if (LParam) *reinterpret_cast<BOOL*>(LParam) = FALSE;
      return S.Pos;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

// The redraw styles repaint the whole control on a resize, since both halves move with its size.
void RegisterUpDownClass() {
  RegisterControlClass(u"msctls_updown32", upDownProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                       LoadCursorW(nullptr, IDC_ARROW), nullptr);
}
