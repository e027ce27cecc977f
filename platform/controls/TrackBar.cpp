// The "msctls_trackbar32" class: a thumb that slides along a sunken channel
// over a 32-bit range, with tick marks and an optional selection range. The
// thumb follows the mouse (TB_THUMBTRACK, then TB_THUMBPOSITION); a press on
// the channel pages towards the pointer and repeats while held; the arrow
// keys step by the line size, Page Up and Page Down by the page size, Home
// and End go to the ends. Each move is told to the parent in WM_HSCROLL (or
// WM_VSCROLL with TBS_VERT) with the bar's handle, and ends with
// TB_ENDTRACK. In the desktop's theme the channel and the thumb are the
// theme's scale.
#include <algorithm>

#include "platform/controls/CommonControls.h"
#include "platform/controls/ControlClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/themes/VisualStyles.h"

namespace {

// Runs a slider as one window procedure over a TTrackState that is allocated in WM_NCCREATE, kept
// in the window's own memory at offset 0 and deleted in WM_NCDESTROY. Positions are computed as
// along and across coordinates and swapped for vertical bars at the end, so painting, hit tests
// and the rectangle queries share the same formulas. Mouse and keyboard input changes Pos and then
// tells the parent, while the TBM_ messages change the state without telling it. A drag or a
// paging press lasts until endMouse clears its flags.
constexpr UINT_PTR PageTimer = 1;
// Milliseconds: a held press waits 400 after its first page step, then repeats every 100.
constexpr UINT FirstPageDelay = 400;
constexpr UINT PageInterval = 100;

// Geometry, along the channel and across it (x and y of a horizontal bar).
constexpr int ChannelInset = 8;     // from each end of the control to the channel
constexpr int ChannelTop = 8;       // across, from the control's edge
constexpr int ChannelThickness = 4;
constexpr int SelectionChannelThickness = 8;  // room inside to show the selection range
constexpr int ThumbHalf = 5;        // the thumb is 2 * ThumbHalf + 1 wide
constexpr int ThumbTop = 2;
constexpr int ThumbBody = 12;       // across, before the point
constexpr int ThumbPoint = 5;
constexpr int TickGap = 2;          // between the thumb's point and the ticks
constexpr int TickLength = 3;

// Pos is clamped again whenever it or the range changes, so it stays within Min and Max, or at Min
// when the range is reversed. The selection ends are stored as given and fitted to the range only
// in painting.
struct TTrackState {
  int Min = 0, Max = 100;
  int Pos = 0;
  int Line = 1, Page = 20;
  int Freq = 1;
  int SelStart = 0, SelEnd = 0;
  bool Dragging = false;
  int GrabOffset = 0;  // from the thumb's centre to the pointer when the drag began
  int Paging = 0;      // -1 paging up, +1 paging down, 0 not
  int PageTarget = 0;  // the pointer's position along the channel while paging
  bool Focused = false;
};

TTrackState* trackOf(HWND W) { return reinterpret_cast<TTrackState*>(GetWindowLongPtrW(W, 0)); }
DWORD trackStyle(HWND W) { return static_cast<DWORD>(GetWindowLongPtrW(W, GWL_STYLE)); }
bool isVerticalTrack(HWND W) { return (trackStyle(W) & TBS_VERT) != 0; }

// The client size as (along, across).
SIZE extent(HWND W) {
  RECT r{};
  GetClientRect(W, &r);
  // For a vertical bar cx holds the height, so callers can read cx as the length along the channel
  // in both orientations.
  return isVerticalTrack(W) ? SIZE{r.bottom, r.right} : SIZE{r.right, r.bottom};
}
POINT toClient(HWND W, int Along, int Across) { return isVerticalTrack(W) ? POINT{Across, Along} : POINT{Along, Across}; }
RECT toClientRect(HWND W, int AlongFrom, int AcrossFrom, int AlongTo, int AcrossTo) {
  return isVerticalTrack(W) ? RECT{AcrossFrom, AlongFrom, AcrossTo, AlongTo} : RECT{AlongFrom, AcrossFrom, AlongTo, AcrossTo};
}
int alongOf(HWND W, POINT P) { return isVerticalTrack(W) ? P.y : P.x; }

// The thumb centre's travel along the channel: [first, last].
void travel(HWND W, int& First, int& Last) {
  const SIZE e = extent(W);
  // A control 100 long gives 10 to 89. Below a length of 21 the maximum on the next line keeps
  // Last from falling under First.
  First = ChannelInset + 2;
  Last = std::max(First, static_cast<int>(e.cx) - ChannelInset - 3);
}

// Pos is 64-bit so that the product cannot overflow on a full 32-bit range. The division rounds
// down: with range 0 to 100 and travel 10 to 89, position 50 gives 10 + 3950 / 100 = 49.
int pixelOf(HWND W, const TTrackState& S, long long Pos) {
  int first, last;
  travel(W, first, last);
  // An empty or reversed range would divide by zero or run backwards, so the thumb rests at the
  // start.
  if (S.Max <= S.Min) return first;
  return first + static_cast<int>((Pos - S.Min) * (last - first) / (static_cast<long long>(S.Max) - S.Min));
}

int posAt(HWND W, const TTrackState& S, int Along) {
  int first, last;
  travel(W, first, last);
  if (S.Max <= S.Min || last <= first) return S.Min;
  const long long range = static_cast<long long>(S.Max) - S.Min;
  // A pointer beyond the channel counts as its nearer end, so dragging past the end reaches Min or
  // Max exactly.
  const long long offset = std::clamp(Along, first, last) - first;
  // Adding half the travel rounds to the nearest position: with range 0 to 100 and travel 10 to
  // 89, pixel 50 is 50.6 and becomes 51.
  return static_cast<int>(S.Min + (offset * range + (last - first) / 2) / (last - first));
}

RECT thumbRect(HWND W, const TTrackState& S) {
  const int c = pixelOf(W, S, S.Pos);
  // The far edges are exclusive, hence the + 1: a centre at 49 covers pixels 44 to 54 along and 2
  // to 18 across.
  return toClientRect(W, c - ThumbHalf, ThumbTop, c + ThumbHalf + 1, ThumbTop + ThumbBody + ThumbPoint);
}

RECT channelRect(HWND W) {
  const SIZE e = extent(W);
  const int thickness = (trackStyle(W) & TBS_ENABLESELRANGE) ? SelectionChannelThickness : ChannelThickness;
  // In a very short control the maximum makes the channel empty instead of turning it inside out.
  return toClientRect(W, ChannelInset, ChannelTop, std::max(ChannelInset, static_cast<int>(e.cx) - ChannelInset),
                      ChannelTop + thickness);
}

int clampTrackPos(const TTrackState& S, long long V) {
  // std::clamp needs its lower bound not above its upper one, which the inner maximum ensures
  // while Min is above Max. Taking a 64-bit value lets callers add a page or line to Pos without
  // overflow.
  return static_cast<int>(std::clamp<long long>(V, S.Min, std::max(S.Min, S.Max)));
}

void tellParent(HWND W, WORD Code, int Pos) {
  HWND parent = GetParent(W);
  if (!parent) return;
  // Only the low 16 bits of the position fit: 70000 arrives as 4464. A parent with a wider range
  // has to ask with TBM_GETPOS.
  const WORD high = Code == TB_THUMBTRACK || Code == TB_THUMBPOSITION ? static_cast<WORD>(Pos) : 0;
  SendMessageW(parent, isVerticalTrack(W) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(Code, high), reinterpret_cast<LPARAM>(W));
}

// Moves by a user action and tells the parent with Code.
void userMove(HWND W, TTrackState& S, long long Target, WORD Code) {
  const int pos = clampTrackPos(S, Target);
  if (pos != S.Pos) {
    // Pos is stored before the parent is told, so a handler that asks for the position gets the
    // new one. The parent is told even if nothing moved, as with an arrow key at the end of the
    // range.
    S.Pos = pos;
    InvalidateRect(W, nullptr, FALSE);
  }
  tellParent(W, Code, S.Pos);
}

void pageStep(HWND W, TTrackState& S) {
  // With the centre at 49 the thumb reaches to 54, so a target of 60 pages on. If Pos goes from 50
  // to 70 on a range of 0 to 100 and travel of 10 to 89, the centre becomes 65, which covers 60,
  // and the next call does nothing.
  const int c = pixelOf(W, S, S.Pos);
  // Paging stops once the thumb covers the pointer.
  if (S.Paging < 0 ? S.PageTarget >= c - ThumbHalf : S.PageTarget <= c + ThumbHalf) return;
  userMove(W, S, static_cast<long long>(S.Pos) + static_cast<long long>(S.Paging) * S.Page,
           S.Paging < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

void endMouse(HWND W, TTrackState& S, bool Notify) {
  // Several events can end the same press, and this check lets only the first of them notify the
  // parent.
  if (!S.Dragging && !S.Paging) return;
  const bool dragged = S.Dragging;
  // The flags are cleared before any message goes out, so a call that comes back in from the
  // parent's handler finds nothing left to end.
  S.Dragging = false;
  S.Paging = 0;
  KillTimer(W, PageTimer);
  InvalidateRect(W, nullptr, FALSE);
  if (!Notify) return;
  if (dragged) tellParent(W, TB_THUMBPOSITION, S.Pos);
  tellParent(W, TB_ENDTRACK, S.Pos);
}

// ---- painting

void alongLine(HDC DC, HWND W, int A1, int C1, int A2, int C2, int Color) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(Color));
  HGDIOBJ old = SelectObject(DC, pen);
  const POINT p = toClient(W, A1, C1), q = toClient(W, A2, C2);
  MoveToEx(DC, p.x, p.y, nullptr);
  LineTo(DC, q.x, q.y);
  // The old pen goes back first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(DC, old);
  DeleteObject(pen);
}

// The classic thumb, pointing away from the channel's near side towards the ticks.
void paintThumb(HWND W, HDC DC, const TTrackState& S) {
  const int c = pixelOf(W, S, S.Pos);
  // Across, the body runs from 2 to 14 and the tip is at 18, the last row inside thumbRect.
  const int l = c - ThumbHalf, r = c + ThumbHalf, t = ThumbTop, b = ThumbTop + ThumbBody,
            tip = ThumbTop + ThumbBody + ThumbPoint - 1;
  POINT shape[5] = {toClient(W, l, t), toClient(W, r, t), toClient(W, r, b), toClient(W, c, tip), toClient(W, l, b)};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // The outline is drawn in the face colour, so the polygon's edge blends in until the bevel lines
  // below go over it.
  HPEN none = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldBrush = SelectObject(DC, face), oldPen = SelectObject(DC, none);
  Polygon(DC, shape, 5);
  SelectObject(DC, oldBrush);
  SelectObject(DC, oldPen);
  DeleteObject(none);
  alongLine(DC, W, l, b, l, t, COLOR_BTNHIGHLIGHT);
  alongLine(DC, W, l, t, r, t, COLOR_BTNHIGHLIGHT);
  alongLine(DC, W, l, b, c, tip, COLOR_BTNHIGHLIGHT);
  // LineTo leaves out its end pixel, so these lines aim one step further to cover the last one.
  alongLine(DC, W, r, t, r, b + 1, COLOR_3DDKSHADOW);
  alongLine(DC, W, r, b, c - 1, tip + 1, COLOR_3DDKSHADOW);
  alongLine(DC, W, r - 1, t + 1, r - 1, b, COLOR_BTNSHADOW);
  alongLine(DC, W, r - 1, b, c - 1, tip, COLOR_BTNSHADOW);
}

void paintTicks(HWND W, HDC DC, const TTrackState& S) {
  const DWORD style = trackStyle(W);
  if (style & TBS_NOTICKS) return;
  // This comes to 21, two pixels past the thumb's exclusive edge at 19, so the thumb never covers
  // the ticks.
  const int at = ThumbTop + ThumbBody + ThumbPoint + TickGap;
  auto tick = [&](long long Pos, int Length) {
    const int x = pixelOf(W, S, Pos);
    alongLine(DC, W, x, at, x, at + Length, COLOR_BTNTEXT);
  };
  // The two end ticks are drawn even without TBS_AUTOTICKS and are one pixel longer than those
  // between.
  tick(S.Min, TickLength + 1);
  tick(S.Max, TickLength + 1);
  // A frequency of zero or less would divide by zero or keep the loop below from advancing.
  if (!(style & TBS_AUTOTICKS) || S.Max <= S.Min || S.Freq <= 0) return;
  // No closer than two pixels apart, whatever the range.
  int first, last;
  travel(W, first, last);
  const long long range = static_cast<long long>(S.Max) - S.Min;
  long long step = S.Freq;
  const long long most = std::max(1, (last - first) / 2);
  // The step grows by a whole factor, so ticks stay on multiples of Freq from Min. With range
  // 1000, Freq 1 and travel 79, most is 39, the factor is 1038 / 39 = 26, and 38 ticks are drawn
  // instead of 999.
  if (range / step > most) step *= (range / step + most - 1) / most;
  // Both ends are left out because they already have their longer ticks.
  for (long long p = S.Min + step; p < S.Max; p += step) tick(p, TickLength);
}

void paintTrackBar(HWND W, HDC DC, TTrackState& S) {
  RECT r{};
  GetClientRect(W, &r);
  HWND parent = GetParent(W);
  // The parent chooses the background as it does for a static control, so the bar blends into a
  // coloured dialog. With no parent or no brush the button face is used.
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(DC),
                                                               reinterpret_cast<LPARAM>(W)))
                      : nullptr;
  FillRect(DC, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  RECT channel = channelRect(W);
  HTHEME theme = ControlTheme(u"TRACKBAR");
  const bool vertical = isVerticalTrack(W);
  if (theme) {
    const int part = vertical ? TKP_TRACKVERT : TKP_TRACK;
    DrawThemeBackground(theme, DC, part, TRS_NORMAL, &channel, nullptr);
    RECT inside{};
    GetThemeBackgroundContentRect(theme, DC, part, TRS_NORMAL, &channel, &inside);
    // Like BF_ADJUST in the classic branch, this shrinks the channel to its inside, so that the
    // selection does not paint over the border.
    channel = inside;
  } else {
    DrawEdge(DC, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(DC, &channel, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  }
  if ((trackStyle(W) & TBS_ENABLESELRANGE) && S.SelEnd > S.SelStart) {
    // A selection from -50 to 30 on a range of 0 to 100 is highlighted from 0 to 30. The + 1 below
    // includes the pixel of the end position.
    const int from = pixelOf(W, S, std::max(S.SelStart, S.Min)), to = pixelOf(W, S, std::min(S.SelEnd, S.Max));
    RECT sel =
        isVerticalTrack(W) ? RECT{channel.left, from, channel.right, to + 1} : RECT{from, channel.top, to + 1, channel.bottom};
    FillRect(DC, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  paintTicks(W, DC, S);
  if (!(trackStyle(W) & TBS_NOTHUMB)) {
    if (theme) {
      const RECT thumb = thumbRect(W, S);
      // The order decides when several hold: disabled wins over pressed, and pressed over focused.
      const int state = !IsWindowEnabled(W) ? TUS_DISABLED
                        : S.Dragging        ? TUS_PRESSED
                        : S.Focused         ? TUS_FOCUSED
                                            : TUS_NORMAL;
      DrawThemeBackground(theme, DC, vertical ? TKP_THUMBRIGHT : TKP_THUMBBOTTOM, state, &thumb, nullptr);
    } else {
      paintThumb(W, DC, S);
    }
  }
  if (S.Focused && !(SendMessageW(W, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) DrawFocusRect(DC, &r);
}

LRESULT trackBarProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    EnsureControlDrawing();
    // The window class must reserve room for this pointer in each window.
    SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(new TTrackState));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  TTrackState* s = trackOf(W);
  // Some messages arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, and find no state yet.
  if (!s) return DefWindowProcW(W, Msg, WParam, LParam);
  TTrackState& S = *s;
  auto redraw = [&](WPARAM Redraw) {
    if (Redraw) InvalidateRect(W, nullptr, FALSE);
  };
  switch (Msg) {
    case WM_NCDESTROY:
      KillTimer(W, PageTimer);
      // The slot is cleared before the delete, so a later message finds null and not a freed
      // state.
      SetWindowLongPtrW(W, 0, 0);
      delete s;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_PAINT: {
      // A non-zero wParam is a device context to draw into, for which BeginPaint and EndPaint are
      // not used.
      if (WParam) {
        paintTrackBar(W, reinterpret_cast<HDC>(WParam), S);
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paintTrackBar(W, dc, S);
      EndPaint(W, &ps);
      return 0;
    }
    // Painting fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      S.Focused = Msg == WM_SETFOCUS;
      InvalidateRect(W, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      if (!WParam) endMouse(W, S, true);
      InvalidateRect(W, nullptr, FALSE);
      return 0;
    // Without this a dialog would use the arrow keys to move the focus to another control.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!IsWindowEnabled(W)) return 0;
      SetFocus(W);
      const POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      const RECT thumb = thumbRect(W, S);
      SetCapture(W);
      if (PtInRect(&thumb, p) && !(trackStyle(W) & TBS_NOTHUMB)) {
        S.Dragging = true;
        // Keeps the thumb from jumping to the pointer: with the centre at 49 and a press at 52 the
        // offset is 3, so moving to 60 asks for a centre of 57.
        S.GrabOffset = alongOf(W, p) - pixelOf(W, S, S.Pos);
        InvalidateRect(W, nullptr, FALSE);
        return 0;
      }
      S.PageTarget = alongOf(W, p);
      // The direction is fixed at the press. Later moves change only the target, so dragging back
      // behind the thumb stops the paging and does not reverse it.
      S.Paging = S.PageTarget < pixelOf(W, S, S.Pos) ? -1 : 1;
      // The first step is taken at once, and the timer serves only the repeats.
      pageStep(W, S);
      SetTimer(W, PageTimer, FirstPageDelay, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      if (S.Dragging) {
        const int pos = posAt(W, S, alongOf(W, p) - S.GrabOffset);
        if (pos != S.Pos) {
          S.Pos = pos;
          InvalidateRect(W, nullptr, FALSE);
          tellParent(W, TB_THUMBTRACK, pos);
        }
      } else if (S.Paging) {
        S.PageTarget = alongOf(W, p);
      }
      return 0;
    }
    case WM_TIMER:
      if (WParam != PageTimer) return DefWindowProcW(W, Msg, WParam, LParam);
      if (!S.Paging) {
        KillTimer(W, PageTimer);
        return 0;
      }
      pageStep(W, S);
      // Setting the same timer id again replaces the longer first delay with the repeat interval.
      SetTimer(W, PageTimer, PageInterval, nullptr);
      return 0;
    case WM_LBUTTONUP:
      if (S.Dragging || S.Paging) {
        // Must come before ReleaseCapture, whose WM_CAPTURECHANGED calls endMouse again and then
        // finds the flags already clear.
        endMouse(W, S, true);
        if (GetCapture() == W) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the press where it stands; the position is kept,
      // not put back.
      if (reinterpret_cast<HWND>(LParam) != W) endMouse(W, S, true);
      return 0;
    case WM_KEYDOWN: {
      const long long pos = S.Pos;
      switch (WParam) {
        case VK_LEFT:
        case VK_UP: userMove(W, S, pos - S.Line, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: userMove(W, S, pos + S.Line, TB_LINEDOWN); break;
        case VK_PRIOR: userMove(W, S, pos - S.Page, TB_PAGEUP); break;
        case VK_NEXT: userMove(W, S, pos + S.Page, TB_PAGEDOWN); break;
        case VK_HOME: userMove(W, S, S.Min, TB_TOP); break;
        case VK_END: userMove(W, S, S.Max, TB_BOTTOM); break;
        default: return DefWindowProcW(W, Msg, WParam, LParam);
      }
      return 0;
    }
    case WM_KEYUP:
      switch (WParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        // A held key sends many moves but one release, so the parent gets a single TB_ENDTRACK for
        // the whole run.
        case VK_END: tellParent(W, TB_ENDTRACK, S.Pos); return 0;
        default: return DefWindowProcW(W, Msg, WParam, LParam);
      }
    case TBM_GETPOS: return S.Pos;
    case TBM_GETRANGEMIN: return S.Min;
    case TBM_GETRANGEMAX: return S.Max;
    case TBM_SETPOS:
      S.Pos = clampTrackPos(S, static_cast<int>(LParam));
      redraw(WParam);
      return 0;
    case TBM_SETRANGE:
      // Each half is a signed 16-bit value, so 0xFFFF means -1. Ranges beyond -32768 to 32767 need
      // the two separate messages below.
      S.Min = static_cast<short>(LOWORD(LParam));
      S.Max = static_cast<short>(HIWORD(LParam));
      S.Pos = clampTrackPos(S, S.Pos);
      redraw(WParam);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (Msg == TBM_SETRANGEMIN ? S.Min : S.Max) = static_cast<int>(LParam);
      // Clamping happens after each end, so the order of the two messages matters: at 0 to 100
      // with Pos 50, setting Min to 200 moves Pos to 200, and setting Max to 300 afterwards leaves
      // it there.
      S.Pos = clampTrackPos(S, S.Pos);
      redraw(WParam);
      return 0;
    case TBM_SETSEL:
      S.SelStart = static_cast<short>(LOWORD(LParam));
      S.SelEnd = static_cast<short>(HIWORD(LParam));
      redraw(WParam);
      return 0;
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
      (Msg == TBM_SETSELSTART ? S.SelStart : S.SelEnd) = static_cast<int>(LParam);
      redraw(WParam);
      return 0;
    case TBM_GETSELSTART: return S.SelStart;
    case TBM_GETSELEND: return S.SelEnd;
    case TBM_CLEARSEL:
      S.SelStart = S.SelEnd = 0;
      redraw(WParam);
      return 0;
    case TBM_SETTICFREQ:
      S.Freq = static_cast<int>(WParam);
      InvalidateRect(W, nullptr, FALSE);
      return 0;
    case TBM_SETPAGESIZE: {
      const int old = S.Page;
      S.Page = static_cast<int>(LParam);
      return old;
    }
    case TBM_GETPAGESIZE: return S.Page;
    case TBM_SETLINESIZE: {
      const int old = S.Line;
      S.Line = static_cast<int>(LParam);
      return old;
    }
    case TBM_GETLINESIZE: return S.Line;
    case TBM_GETNUMTICS: {
      if (trackStyle(W) & TBS_NOTICKS) return 0;
      // Only the two end ticks exist in these cases, matching the early return in paintTicks.
      if (!(trackStyle(W) & TBS_AUTOTICKS) || S.Freq <= 0 || S.Max <= S.Min) return 2;
      const long long range = static_cast<long long>(S.Max) - S.Min;
      // Range 100 with Freq 10 gives 99 / 10 + 2 = 11: nine inner ticks and both ends. The count
      // follows Freq and takes no account of the wider step paintTicks may use.
      return static_cast<LRESULT>((range - 1) / S.Freq + 2);
    }
    case TBM_GETTHUMBRECT:
      if (LParam) *reinterpret_cast<RECT*>(LParam) = thumbRect(W, S);
      return 0;
    case TBM_GETCHANNELRECT:
      if (LParam) *reinterpret_cast<RECT*>(LParam) = channelRect(W);
      return 0;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

void RegisterTrackBarClass() {
  // CS_DBLCLKS turns the second of two quick presses into WM_LBUTTONDBLCLK, which the procedure
  // treats as another press. The redraw styles repaint the whole bar on resizing, since the
  // geometry depends on its size.
  RegisterControlClass(u"msctls_trackbar32", trackBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                       LoadCursorW(nullptr, IDC_ARROW), nullptr);
}
