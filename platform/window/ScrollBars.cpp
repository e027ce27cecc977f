// The scroll bars of windows (WS_HSCROLL, WS_VSCROLL): their state, their
// drawing in the non-client area, and the modal tracking of a click on them,
// which sends WM_HSCROLL/WM_VSCROLL as on Windows.
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/window/WindowDC.h"
#include "platform/window/WindowManager.h"

namespace {

using TBar = TWnd::TScrollBar;

DWORD StyleOf(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// Shows or hides a window's bar as its range asks.
void UpdateVisibility(TWnd* w, int bar) {
  const TBar& b = w->Scroll[bar];
  // A bar with nothing to scroll goes away unless KeepShown holds it.
  bool want = ScrollRangeUsable(b) || b.KeepShown;
  bool has = w->Style & StyleOf(bar);
  if (want == has) return;
  if (want) w->Style |= StyleOf(bar);
  else w->Style &= ~StyleOf(bar);
  // Showing or hiding a bar changes the room left for the client area, so the frame must be worked
  // out again. Position, size and order stay as they are.
  SetWindowPosInternal(w, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The rectangle of a window's bar in window coordinates.
RECT BarRect(TWnd* w, int bar) {
  // The bars lie just outside the client area, against its right and bottom edges.
  if (bar == SB_VERT)
    return RECT{w->Client.right, w->Client.top, w->Client.right + GetSystemMetrics(SM_CXVSCROLL), w->Client.bottom};
  return RECT{w->Client.left, w->Client.bottom, w->Client.right, w->Client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

// Paints the bars now; a frame still waiting to be painted stays waiting.
void Redraw(TWnd* w) {
  const bool pending = w->FrameNeeded;
  w->FrameNeeded = true;
  PaintFrame(w);
  w->FrameNeeded = pending;
}

TScrollBarValues* WindowBar(HWND Wnd, void* Context) {
  // Context is not a pointer here but the bar's index, packed by TrackScrollBar. A null answer
  // tells the tracking that the window is gone.
  TWnd* w = Find(Wnd);
  return w ? &w->Scroll[reinterpret_cast<std::intptr_t>(Context)] : nullptr;
}

}  // namespace

// ---- the logic shared with the scroll-bar control ----------------------------------------

int ScrollMaxPos(const TScrollBarValues& b) {
  // The last position still shows a full page: with 0 to 100 and a page of 10 it is 100 - 9 = 91.
  // A page of 0 or 1 gives Max itself. The result is not below Min, which the clamps in this code
  // rely on.
  return std::max(b.Min, b.Max - std::max<int>(static_cast<int>(b.Page) - 1, 0));
}

bool ScrollRangeUsable(const TScrollBarValues& b) {
  // The range counts both ends, so 0 to 99 is 100 units: a page of 99 can still move by one, a
  // page of 100 cannot move.
  return b.Max > b.Min && (b.Page == 0 || static_cast<long long>(b.Page) <= static_cast<long long>(b.Max) - b.Min);
}

int ApplyScrollInfo(TScrollBarValues& b, const SCROLLINFO& Info) {
  if (Info.fMask & SIF_RANGE) {
    b.Min = Info.nMin;
    // A range given the wrong way round shrinks to the single value nMin.
    b.Max = std::max(Info.nMin, Info.nMax);
  }
  if (Info.fMask & SIF_PAGE) b.Page = Info.nPage;
  // Order matters: the range limits the page, and both limit the position. For 0 to 9 a page of 20
  // becomes 10.
  long long range = static_cast<long long>(b.Max) - b.Min + 1;
  if (static_cast<long long>(b.Page) > range) b.Page = static_cast<UINT>(range);
  if (Info.fMask & SIF_POS) b.Pos = Info.nPos;
  // Clamped even if no position was passed, because a new range or page can leave the old one
  // outside. With a page of 10 at position 91, lowering Max from 100 to 50 pulls it back to 41.
  b.Pos = std::clamp(b.Pos, b.Min, ScrollMaxPos(b));
  return b.Pos;
}

void ReadScrollInfo(const TScrollBarValues& b, SCROLLINFO& Info) {
  // Only the fields asked for are written; the others keep what the caller put there.
  if (Info.fMask & SIF_RANGE) {
    Info.nMin = b.Min;
    Info.nMax = b.Max;
  }
  if (Info.fMask & SIF_PAGE) Info.nPage = b.Page;
  if (Info.fMask & SIF_POS) Info.nPos = b.Pos;
  if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = b.TrackPos;
}

TScrollBarGeometry LayOutScrollBar(const RECT& Bar, bool Vertical, const TScrollBarValues& b) {
  TScrollBarGeometry l;
  l.Bar = Bar;
  l.Vertical = Vertical;
  int start = Vertical ? Bar.top : Bar.left, end = Vertical ? Bar.bottom : Bar.right;
  int len = end - start;
  // On a short bar the arrows share the length: at 20 long with arrows of 17, each gets 10 and no
  // track is left.
  int arrow = std::min(Vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), len / 2);
  l.TrackStart = start + arrow;
  l.TrackEnd = end - arrow;
  int track = l.TrackEnd - l.TrackStart;
  if (!ScrollRangeUsable(b) || track <= 0) {
    // An empty thumb, which PaintScrollBar takes as none to draw.
    l.ThumbStart = l.ThumbEnd = l.TrackStart;
    return l;
  }
  long long range = static_cast<long long>(b.Max) - b.Min + 1;
  int minThumb = GetSystemMetrics(SM_CYVTHUMB) / 2;
  // The thumb's share of the track is the page's share of the range: on a track of 200, a page of
  // 25 out of 0 to 99 gives 50. A lower bound keeps it large enough to grab, and without a page it
  // has a fixed size.
  int thumb = b.Page ? static_cast<int>(std::max<long long>(minThumb, track * static_cast<long long>(b.Page) / range))
                     : GetSystemMetrics(SM_CYVTHUMB);
  thumb = std::min(thumb, track);
  int span = ScrollMaxPos(b) - b.Min;
  // Maps the position onto the free part of the track. In the same example the free part is 150
  // and the span 75, so position 30 gives 60, and position 75 gives 150, with the thumb touching
  // the end. The product is taken in 64 bits before dividing.
  int offset = span > 0 ? static_cast<int>(static_cast<long long>(b.Pos - b.Min) * (track - thumb) / span) : 0;
  l.ThumbStart = l.TrackStart + offset;
  l.ThumbEnd = l.ThumbStart + thumb;
  return l;
}

namespace {
RECT Part(const TScrollBarGeometry& l, int from, int to) {
  return l.Vertical ? RECT{l.Bar.left, from, l.Bar.right, to} : RECT{from, l.Bar.top, to, l.Bar.bottom};
}
}  // namespace

WORD ScrollBarPartAt(const TScrollBarGeometry& l, POINT p) {
  // Only the distance along the bar counts, so a pointer that strays sideways still hits the same
  // part, and one beyond either end hits that end's arrow.
  int v = l.Vertical ? p.y : p.x;
  if (v < l.TrackStart) return SB_LINEUP;
  if (v >= l.TrackEnd) return SB_LINEDOWN;
  if (v < l.ThumbStart) return SB_PAGEUP;
  if (v >= l.ThumbEnd) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

void PaintScrollBar(HDC Dc, const TScrollBarGeometry& l, bool Enabled) {
  RECT all = l.Bar;
  LayerFillRect(Dc, &all, SysColorBrushValue(COLOR_SCROLLBAR));
  int start = l.Vertical ? l.Bar.top : l.Bar.left, end = l.Vertical ? l.Bar.bottom : l.Bar.right;
  RECT a1 = Part(l, start, l.TrackStart), a2 = Part(l, l.TrackEnd, end);
  const TWindowDCHooks& hooks = WindowDCHooks();
  // Three looks in turn: the themed one if its hook reports success, the classic one if both its
  // hooks are set, else the plain fills below.
  if (hooks.DrawThemedScrollBar && hooks.DrawThemedScrollBar(Dc, l, Enabled)) return;
  if (hooks.DrawFrameControl && hooks.DrawEdge) {
    // The classic look: arrow buttons (greyed when the bar cannot scroll) and a raised thumb.
    const UINT inactive = Enabled ? 0 : DFCS_INACTIVE;
    hooks.DrawFrameControl(Dc, &a1, DFC_SCROLL, (l.Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
    hooks.DrawFrameControl(Dc, &a2, DFC_SCROLL, (l.Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
    if (Enabled && l.ThumbEnd > l.ThumbStart) {
      RECT thumb = Part(l, l.ThumbStart, l.ThumbEnd);
      hooks.DrawEdge(Dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    return;
  }
  LayerFillRect(Dc, &a1, SysColorBrushValue(COLOR_BTNFACE));
  LayerFillRect(Dc, &a2, SysColorBrushValue(COLOR_BTNFACE));
  if (l.ThumbEnd > l.ThumbStart) {
    RECT thumb = Part(l, l.ThumbStart, l.ThumbEnd);
    LayerFillRect(Dc, &thumb, SysColorBrushValue(COLOR_BTNFACE));
    RECT edge = Part(l, l.ThumbEnd - 1, l.ThumbEnd);
    LayerFillRect(Dc, &edge, SysColorBrushValue(COLOR_BTNSHADOW));
  }
}

void TrackScrollBarPress(HWND Wnd, const RECT& Bar, bool WindowCoordinates, bool Vertical, UINT msg, HWND Target,
                         LPARAM CtlParam, TScrollBarValues* (*Values)(HWND, void*), void* Context, POINT Screen) {
  TScrollBarValues* values = Values(Wnd, Context);
  if (!values || !ScrollRangeUsable(*values)) return;
  // Brings a screen point into the coordinates Bar is given in. The window's place is asked for
  // each time, so the result stays right if it moves during the drag.
  auto toBar = [&](POINT s) {
    if (WindowCoordinates) {
      RECT wr;
      GetWindowRect(Wnd, &wr);
      return POINT{s.x - wr.left, s.y - wr.top};
    }
    ScreenToClient(Wnd, &s);
    return s;
  };
  auto send = [&](WPARAM w) { SendMessageW(Target, msg, w, CtlParam); };
  TScrollBarGeometry l = LayOutScrollBar(Bar, Vertical, *values);
  WORD part = ScrollBarPartAt(l, toBar(Screen));
  const bool onThumb = part == SB_THUMBTRACK;
  // How far into the thumb it was gripped. Taking this off later pointer positions keeps the thumb
  // from jumping to the pointer.
  int grabOffset = (Vertical ? toBar(Screen).y : toBar(Screen).x) - l.ThumbStart;
  // The capture also keeps the loop alive: when a handler destroys the window or another window
  // takes the capture, tracking ends.
  SetCapture(Wnd);
  constexpr UINT_PTR repeatTimer = 0xFFFE;
  if (!onThumb) {
    // The first step comes at once, the next after 400 ms and the following ones every 50 ms,
    // since the loop sets the same timer again with the shorter time.
    send(part);
    SetTimer(Wnd, repeatTimer, 400, nullptr);
  }
  // The receiver of the message may have changed the bar or destroyed the window, so values must
  // be fetched anew. From here on track is the last position reported.
  values = Values(Wnd, Context);
  int track = values ? values->Pos : 0;
  MSG m;
  bool quit = false;
  while (IsWindow(Wnd) && GetCapture() == Wnd) {
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      // The quit message has been taken from the queue here, so it is posted again at the end with
      // its exit code, for the outer message loop.
      quit = true;
      break;
    }
    // Released, wherever the release went.
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP || !(GetKeyState(VK_LBUTTON) & 0x8000)) break;
    // Escape ends the drag as a release does: the thumb stays at the last tracked position and
    // does not go back.
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
    if (m.message == WM_TIMER && m.hwnd == Wnd && m.wParam == repeatTimer) {
      SetTimer(Wnd, repeatTimer, 50, nullptr);
      values = Values(Wnd, Context);
      if (!values) break;
      TScrollBarGeometry now = LayOutScrollBar(Bar, Vertical, *values);
      POINT cursor;
      GetCursorPos(&cursor);
      // Laid out anew with the current position, so paging stops once the thumb arrives under the
      // pointer. The timer runs on, and the steps resume if the pointer comes back to the part.
      if (ScrollBarPartAt(now, toBar(cursor)) == part) send(part);
      continue;
    }
    if ((m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) && onThumb) {
      values = Values(Wnd, Context);
      if (!values) break;
      TScrollBarGeometry now = LayOutScrollBar(Bar, Vertical, *values);
      TScrollBarValues& b = *values;
      int v = (Vertical ? toBar(m.pt).y : toBar(m.pt).x) - grabOffset;
      int room = (now.TrackEnd - now.TrackStart) - (now.ThumbEnd - now.ThumbStart);
      int span = ScrollMaxPos(b) - b.Min;
      // The reverse of the mapping in LayOutScrollBar: with 150 pixels of room and a span of 75, a
      // thumb start 61 pixels into the track gives position 30. The clamp after it handles a
      // pointer dragged past the ends.
      int pos = room > 0 ? b.Min + static_cast<int>(static_cast<long long>(v - now.TrackStart) * span / room) : b.Min;
      pos = std::clamp(pos, b.Min, ScrollMaxPos(b));
      if (pos != track) {
        track = pos;
        // Stored before sending, because the message carries only 16 bits: position 70000 arrives
        // as 4464. A receiver can read the full value with SIF_TRACKPOS.
        b.TrackPos = pos;
        send(MAKEWPARAM(SB_THUMBTRACK, pos & 0xFFFF));
      }
      continue;
    }
    // Other mouse and keyboard input is swallowed during the press. What remains, such as painting
    // and other timers, is dispatched so that the program keeps running.
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) || (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
      continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (IsWindow(Wnd)) {
    KillTimer(Wnd, repeatTimer);
    // The final position goes out before SB_ENDSCROLL, and also when the thumb was pressed without
    // being moved.
    if (onThumb) send(MAKEWPARAM(SB_THUMBPOSITION, track & 0xFFFF));
    send(SB_ENDSCROLL);
    // By now the capture may belong to another window, which must not lose it.
    if (GetCapture() == Wnd) ReleaseCapture();
  }
  if (quit) PostQuitMessage(static_cast<int>(m.wParam));
}

// ---- the scroll bars of windows --------------------------------------------------------------

void PaintScrollBars(TWnd* W, HDC Dc) {
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!(W->Style & StyleOf(bar))) continue;
    PaintScrollBar(Dc, LayOutScrollBar(BarRect(W, bar), bar == SB_VERT, W->Scroll[bar]),
                   ScrollRangeUsable(W->Scroll[bar]) && !(W->Style & WS_DISABLED));
  }
  // Two bars leave a square between their ends that belongs to neither.
  if ((W->Style & WS_VSCROLL) && (W->Style & WS_HSCROLL)) {
    RECT corner{W->Client.right, W->Client.bottom, W->Client.right + GetSystemMetrics(SM_CXVSCROLL),
                W->Client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    LayerFillRect(Dc, &corner, SysColorBrushValue(COLOR_BTNFACE));
  }
}

// A click on a window's scroll bar: sends the scroll messages until the
// button goes up, repeating while it is held (fake clock in tests).
void TrackScrollBar(HWND Wnd, int Bar, POINT Screen) {
  TWnd* w = Find(Wnd);
  if (!w) return;
  TrackScrollBarPress(Wnd, BarRect(w, Bar), true, Bar == SB_VERT, Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, Wnd, 0,
                      WindowBar, reinterpret_cast<void*>(static_cast<std::intptr_t>(Bar)), Screen);
}

int SetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO* Info, BOOL Redraw) {
  if (!Info) return 0;
  // A scroll-bar control is asked by message; the bars held in TWnd are only the horizontal and
  // the vertical one.
  if (Bar == SB_CTL) return static_cast<int>(SendMessageW(Wnd, SBM_SETSCROLLINFO, Redraw, reinterpret_cast<LPARAM>(Info)));
  TWnd* w = Find(Wnd);
  if (!w || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
  TBar& b = w->Scroll[Bar];
  ApplyScrollInfo(b, *Info);
  // With SIF_DISABLENOSCROLL a bar that is shown or usable now stays shown later, but a hidden bar
  // with nothing to scroll is not brought up. A call without the flag ends this. It must be
  // settled before UpdateVisibility, which reads it.
  b.KeepShown = Info->fMask & SIF_DISABLENOSCROLL ? (b.KeepShown || ScrollRangeUsable(b) || (w->Style & StyleOf(Bar))) : false;
  UpdateVisibility(w, Bar);
  // The parameter hides the function of the same name, hence the leading colons. The style is
  // tested after UpdateVisibility, which may just have removed the bar.
  if (Redraw && (w->Style & StyleOf(Bar)) && IsVisibleChain(w)) ::Redraw(w);
  return b.Pos;
}

BOOL GetScrollInfo(HWND Wnd, int Bar, SCROLLINFO* Info) {
  if (!Info) return FALSE;
  if (Bar == SB_CTL) return SendMessageW(Wnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(Info)) ? TRUE : FALSE;
  TWnd* w = Find(Wnd);
  if (!w || (Bar != SB_HORZ && Bar != SB_VERT)) return FALSE;
  ReadScrollInfo(w->Scroll[Bar], *Info);
  return TRUE;
}

int SetScrollPos(HWND Wnd, int Bar, int Pos, BOOL Redraw) {
  int old = GetScrollPos(Wnd, Bar);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, Pos, 0};
  SetScrollInfo(Wnd, Bar, &si, Redraw);
  return old;
}

int GetScrollPos(HWND Wnd, int Bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // Zero can be a real position or mean that the window or bar was not found.
  return GetScrollInfo(Wnd, Bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND Wnd, int Bar, int Min, int Max, BOOL Redraw) {
  // Only the range is passed, so the page stays unless it no longer fits, and the position may be
  // clamped.
  SCROLLINFO si{sizeof si, SIF_RANGE, Min, Max, 0, 0, 0};
  SetScrollInfo(Wnd, Bar, &si, Redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND Wnd, int Bar, int* Min, int* Max) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(Wnd, Bar, &si)) return FALSE;
  if (Min) *Min = si.nMin;
  if (Max) *Max = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND Wnd, int Bar, BOOL Show) {
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  DWORD bits = Bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : Bar == SB_VERT ? WS_VSCROLL : Bar == SB_HORZ ? WS_HSCROLL : 0;
  // For SB_CTL the handle is the control itself, so the whole window is shown or hidden. Any other
  // unknown bar fails.
  if (!bits) return Bar == SB_CTL ? ShowWindow(Wnd, Show ? SW_SHOW : SW_HIDE), TRUE : FALSE;
  DWORD style = Show ? (w->Style | bits) : (w->Style & ~bits);
  if (style == w->Style) return TRUE;
  // Only the style changes, not the range or KeepShown, so the next SetScrollInfo on this bar may
  // show or hide it again.
  w->Style = style;
  SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL EnableScrollBar(HWND Wnd, UINT Bar, UINT Arrows) {
  if (Bar == SB_CTL) return SendMessageW(Wnd, SBM_ENABLE_ARROWS, Arrows, 0) ? TRUE : FALSE;
  TWnd* w = Find(Wnd);
  if (!w) return FALSE;
  if (Bar == SB_HORZ || Bar == SB_BOTH) w->Scroll[SB_HORZ].DisabledArrows = Arrows;
  if (Bar == SB_VERT || Bar == SB_BOTH) w->Scroll[SB_VERT].DisabledArrows = Arrows;
  Redraw(w);
  return TRUE;
}
