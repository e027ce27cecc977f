// The "SCROLLBAR" class: a bar of its own window (SB_CTL) with the logic of
// the windows' scroll bars; presses and keys send WM_HSCROLL or WM_VSCROLL
// to the parent with the bar's handle.
#include <algorithm>

#include "platform/controls/Buttons.h"
#include "platform/controls/ControlClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/themes/VisualStyles.h"
#include "platform/window/ScrollBarLogic.h"

namespace {

// Each bar keeps its range, position and disabled arrows in a heap record whose pointer sits at
// offset 0 of the window's extra bytes from WM_NCCREATE to WM_NCDESTROY. The SBM_ messages change
// that record through ApplyScrollInfo, and painting turns it into pixels with LayOutScrollBar.
// Keys leave the position alone: they only send a scroll code to the parent, so the thumb stays
// put until a new position is set. A mouse press is handed to TrackScrollBarPress, which receives
// valuesOf itself as its way to the record.
TScrollBarValues *valuesOf(HWND W, void * = nullptr) {
  return reinterpret_cast<TScrollBarValues *>(GetWindowLongPtrW(W, 0));
}
bool vertical(HWND W) { return (GetWindowLongPtrW(W, GWL_STYLE) & SBS_VERT) != 0; }

void redraw(HWND W) { InvalidateRect(W, nullptr, FALSE); }

void send(HWND W, WORD Code) {
  if (HWND parent = GetParent(W))
    SendMessageW(parent, vertical(W) ? WM_VSCROLL : WM_HSCROLL, Code, reinterpret_cast<LPARAM>(W));
}

// The bar in the desktop's theme while one is active; otherwise the
// classic bar: arrow buttons, the track in the scroll-bar colour and a
// raised thumb; a bar that cannot scroll shows its arrows greyed.
void paintScrollBar(HWND W, HDC DC, const TScrollBarValues& V) {
  HWND parent = GetParent(W);
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSCROLLBAR,
                                                               reinterpret_cast<WPARAM>(DC),
                                                               reinterpret_cast<LPARAM>(W)))
                      : nullptr;
  // The parent is asked even when the theme then draws the bar without this brush. Neither brush
  // belongs to the bar, so neither is deleted.
  if (!brush) brush = GetSysColorBrush(COLOR_SCROLLBAR);
  RECT r{};
  GetClientRect(W, &r);
  const bool vert = vertical(W);
  const TScrollBarGeometry g = LayOutScrollBar(r, vert, V);
  const bool active = IsWindowEnabled(W) && ScrollRangeUsable(V);
  // From and To are client coordinates along the bar, not lengths; the other direction takes the
  // bar's full thickness. In a vertical bar 17 pixels wide, part(0, 20) gives {0, 0, 17, 20}.
  auto part = [&](int From, int To) { return vert ? RECT{r.left, From, r.right, To} : RECT{From, r.top, To, r.bottom}; };
  const int start = vert ? r.top : r.left, end = vert ? r.bottom : r.right;
  if (DrawThemedScrollBar(DC, g, active)) return;
  RECT track = part(g.TrackStart, g.TrackEnd);
  FillRect(DC, &track, brush);
  // The arrows take what the track leaves: with a track from 17 to 183 in a bar 200 long, they
  // cover 0 to 17 and 183 to 200.
  RECT first = part(start, g.TrackStart), last = part(g.TrackEnd, end);
  const UINT inactive = active ? 0 : DFCS_INACTIVE;
  DrawFrameControl(DC, &first, DFC_SCROLL, (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(DC, &last, DFC_SCROLL, (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  if (active && g.ThumbEnd > g.ThumbStart) {
    RECT thumb = part(g.ThumbStart, g.ThumbEnd);
    DrawEdge(DC, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  }
}

}  // namespace

namespace {

LRESULT scrollBarProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) EnsureControlDrawing();
  TScrollBarValues *v = valuesOf(W);
  if (Msg == WM_NCCREATE) {
    auto *values = new TScrollBarValues;
    values->Max = 100;
    SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(values));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  // Messages can arrive before WM_NCCREATE has stored the record or after WM_NCDESTROY has cleared
  // it; they get the default handling.
  if (!v) return DefWindowProcW(W, Msg, WParam, LParam);
  TScrollBarValues &V = *v;
  switch (Msg) {
    case WM_NCDESTROY:
      // The slot is cleared before the record is freed, so a later message finds null instead of a
      // dangling pointer.
      SetWindowLongPtrW(W, 0, 0);
      delete v;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_PAINT: {
      if (WParam) {
        paintScrollBar(W, reinterpret_cast<HDC>(WParam), V);
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paintScrollBar(W, dc, V);
      EndPaint(W, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: redraw(W); return 0;
    // Without this a dialog would use the arrow keys to move the focus, and they would not reach
    // WM_KEYDOWN below.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click;
    // treating it as a press keeps fast clicking from losing steps.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetWindowLongPtrW(W, GWL_STYLE) & WS_TABSTOP) SetFocus(W);
      RECT r{};
      GetClientRect(W, &r);
      POINT screen{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      ClientToScreen(W, &screen);
      // The parent may destroy the bar while handling a scroll message. Passing valuesOf instead
      // of V allows a fresh lookup, which then gives null.
      TrackScrollBarPress(W, r, false, vertical(W), vertical(W) ? WM_VSCROLL : WM_HSCROLL, GetParent(W),
                          reinterpret_cast<LPARAM>(W), valuesOf, nullptr, screen);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code;
      switch (WParam) {
        case VK_UP:
        // The horizontal codes have the same values as the vertical ones (SB_LINELEFT equals
        // SB_LINEUP), so one switch serves both directions.
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      send(W, code);
      return 0;
    }
    // A held key repeats WM_KEYDOWN but is released once: five repeats of Down send five
    // SB_LINEDOWN and then one SB_ENDSCROLL.
    case WM_KEYUP:
      if (WParam == VK_UP || WParam == VK_DOWN || WParam == VK_LEFT || WParam == VK_RIGHT || WParam == VK_PRIOR ||
          WParam == VK_NEXT || WParam == VK_HOME || WParam == VK_END)
        send(W, SB_ENDSCROLL);
      return 0;
    case SBM_SETPOS: {
      // The old position must be copied first, since ApplyScrollInfo works on V itself.
      int old = V.Pos;
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(WParam), 0};
      ApplyScrollInfo(V, si);
      if (LParam) redraw(W);
      return old;
    }
    case SBM_GETPOS: return V.Pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = V.Pos;
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(WParam), static_cast<int>(LParam), 0, 0, 0};
      ApplyScrollInfo(V, si);
      if (Msg == SBM_SETRANGEREDRAW) redraw(W);
      return old;
    }
    case SBM_GETRANGE:
      if (WParam) *reinterpret_cast<int *>(WParam) = V.Min;
      if (LParam) *reinterpret_cast<int *>(LParam) = V.Max;
      return 0;
    case SBM_SETSCROLLINFO: {
      if (!LParam) return 0;
      int pos = ApplyScrollInfo(V, *reinterpret_cast<const SCROLLINFO *>(LParam));
      if (WParam) redraw(W);
      return pos;
    }
    case SBM_GETSCROLLINFO:
      if (!LParam) return FALSE;
      ReadScrollInfo(V, *reinterpret_cast<SCROLLINFO *>(LParam));
      return TRUE;
    case SBM_ENABLE_ARROWS:
      V.DisabledArrows = static_cast<UINT>(WParam);
      redraw(W);
      return TRUE;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

// Must run before the first SCROLLBAR window is created. The redraw styles repaint the whole bar
// on resizing, as its geometry depends on the full client size.
void RegisterScrollBarClass() {
  RegisterControlClass(u"SCROLLBAR", scrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC,
                       LoadCursorW(nullptr, IDC_ARROW), nullptr);
}
