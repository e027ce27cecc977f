// The "msctls_progress32" class: a position within a 32-bit range, shown as
// a row of blocks in the highlight colour inside a thin sunken frame (one
// bar with PBS_SMOOTH; from the bottom up with PBS_VERTICAL), or in the
// desktop's theme as its progress bar.
#include <algorithm>

#include "platform/controls/CommonControls.h"
#include "platform/controls/ControlClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/themes/VisualStyles.h"

namespace {

struct TProgressState {
  int Min = 0, Max = 100;
  int Pos = 0;
};

TProgressState* progressOf(HWND W) { return reinterpret_cast<TProgressState*>(GetWindowLongPtrW(W, 0)); }

int clampProgress(const TProgressState& S, long long V) {
  const int lo = std::min(S.Min, S.Max), hi = std::max(S.Min, S.Max);
  return static_cast<int>(std::clamp<long long>(V, lo, hi));
}

// The filled share of Span pixels.
long long filledPart(const TProgressState& S, long long Span) {
  return Span * (static_cast<long long>(S.Pos) - S.Min) / (static_cast<long long>(S.Max) - S.Min);
}

// In the desktop's theme: the theme's trough with its filled part in one
// piece (the theme has no blocks). False while no theme is active.
bool paintThemedProgress(HWND W, HDC DC, const TProgressState& S) {
  HTHEME theme = ControlTheme(u"PROGRESS");
  if (!theme) return false;
  RECT r{};
  GetClientRect(W, &r);
  const bool vertical = (GetWindowLongPtrW(W, GWL_STYLE) & PBS_VERTICAL) != 0;
  FillRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawThemeBackground(theme, DC, vertical ? PP_BARVERT : PP_BAR, 1, &r, nullptr);
  RECT inside{};
  GetThemeBackgroundContentRect(theme, DC, vertical ? PP_BARVERT : PP_BAR, 1, &r, &inside);
  if (S.Max <= S.Min || inside.right <= inside.left || inside.bottom <= inside.top) return true;
  const long long filled = filledPart(S, vertical ? inside.bottom - inside.top : inside.right - inside.left);
  if (filled <= 0) return true;
  RECT f = vertical ? RECT{inside.left, static_cast<int>(inside.bottom - filled), inside.right, inside.bottom}
                    : RECT{inside.left, inside.top, static_cast<int>(inside.left + filled), inside.bottom};
  DrawThemeBackground(theme, DC, vertical ? PP_FILLVERT : PP_FILL, 1, &f, nullptr);
  return true;
}

void paintProgress(HWND W, HDC DC, const TProgressState& S) {
  if (paintThemedProgress(W, DC, S)) return;
  RECT r{};
  GetClientRect(W, &r);
  DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  FillRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&r, -1, -1);
  if (S.Max <= S.Min || r.right <= r.left || r.bottom <= r.top) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(W, GWL_STYLE));
  const bool vertical = (style & PBS_VERTICAL) != 0;
  const long long span = vertical ? r.bottom - r.top : r.right - r.left;
  const long long filled = filledPart(S, span);
  HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
  auto part = [&](long long From, long long To) {
    // From and To count from the start: the left, or the bottom when vertical.
    return vertical ? RECT{r.left, static_cast<int>(r.bottom - To), r.right, static_cast<int>(r.bottom - From)}
                    : RECT{static_cast<int>(r.left + From), r.top, static_cast<int>(r.left + To), r.bottom};
  };
  if (style & PBS_SMOOTH) {
    RECT f = part(0, filled);
    FillRect(DC, &f, bar);
    return;
  }
  // Blocks two thirds as long as the bar is thick, two pixels apart; the
  // last block shown is the one the position reaches into.
  const long long thickness = vertical ? r.right - r.left : r.bottom - r.top;
  const long long block = std::max<long long>(2, thickness * 2 / 3);
  for (long long at = 0; at < filled; at += block + 2) {
    RECT b = part(at, std::min(at + block, span));
    FillRect(DC, &b, bar);
  }
}

LRESULT progressProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    EnsureControlDrawing();
    SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(new TProgressState));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  TProgressState* s = progressOf(W);
  if (!s) return DefWindowProcW(W, Msg, WParam, LParam);
  TProgressState& S = *s;
  auto moveTo = [&](long long V) {
    const int old = S.Pos;
    S.Pos = clampProgress(S, V);
    if (S.Pos != old) InvalidateRect(W, nullptr, FALSE);
    return static_cast<LRESULT>(old);
  };
  auto setRange = [&](int Lo, int Hi) {
    const LRESULT old = MAKELONG(static_cast<WORD>(S.Min), static_cast<WORD>(S.Max));
    S.Min = Lo;
    S.Max = Hi;
    S.Pos = clampProgress(S, S.Pos);
    InvalidateRect(W, nullptr, FALSE);
    return old;
  };
  switch (Msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(W, 0, 0);
      delete s;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_PAINT: {
      if (WParam) {
        paintProgress(W, reinterpret_cast<HDC>(WParam), S);
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paintProgress(W, dc, S);
      EndPaint(W, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case PBM_SETRANGE: return setRange(static_cast<WORD>(LOWORD(LParam)), static_cast<WORD>(HIWORD(LParam)));
    case PBM_SETRANGE32: return setRange(static_cast<int>(WParam), static_cast<int>(LParam));
    case PBM_GETRANGE:
      if (LParam) {
        auto* out = reinterpret_cast<int*>(LParam);  // { low, high }
        out[0] = S.Min;
        out[1] = S.Max;
      }
      return WParam ? S.Min : S.Max;
    case PBM_SETPOS: return moveTo(static_cast<int>(WParam));
    case PBM_GETPOS: return S.Pos;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

void RegisterProgressClass() {
  RegisterControlClass(u"msctls_progress32", progressProc, CS_HREDRAW | CS_VREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                       nullptr);
}
