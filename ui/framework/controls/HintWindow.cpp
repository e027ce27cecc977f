/*
 * Measures, places and paints a hint in a borderless-looking pop-up that takes neither focus nor
 * mouse clicks. CalcHintRect works out the size and may insert breaks into the text; that same
 * text then goes to ActivateHint, which fits the rectangle on the screen, shows the window and has
 * Paint draw it. Measuring and painting share HintMargin and the same wrapping flags, so the
 * margin must not change between them.
 */
#include "ui/framework/controls/HintWindow.h"

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "ui/framework/forms/App.h"

std::int32_t HintMargin = HintMargin96;

// Scales from the 96-pixel constant, not from the current value, so repeated calls do not add up.
void RescaleHintMargin() { HintMargin = ScaleByScreenDpi(HintMargin96); }

namespace {
TComponent* createHintWindow(TComponent* Owner) { return new THintWindow(Owner); }
}  // namespace

const TClassInfo& THintWindow::StaticClass() {
  static const TClassInfo info{"THintWindow", &TCustomControl::StaticClass(), createHintWindow, {}};
  return info;
}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  // The status-bar font of the system; the layer has none of its own, so the
  // fallback size applies.
  Canvas->Font->WriteSize(8);
  Canvas->Brush->WriteStyle(bsClear);
}

THintWindow::~THintWindow() = default;

void THintWindow::FillWindowParams(TCreateParams& Params) {
  TCustomControl::FillWindowParams(Params);
  // Replaces the inherited style outright, which makes the window a top-level pop-up instead of a
  // child.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW;
  Params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
}

void THintWindow::Dispatch(TMessage& M) {
  if (M.Msg == WM_NCHITTEST) {
    // Mouse input falls through to the program's window beneath the hint.
    M.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(M);
}

void THintWindow::Paint() {
  ++PaintCount;
  RECT r = GetClientRect();
  InflateRect(&r, -HintMargin, -HintMargin);
  Canvas->Font->WriteColor(clInfoText);
  HDC dc = Canvas->DeviceContext();
  SetBkMode(dc, TRANSPARENT);
  // DT_NOPREFIX draws "&" as it stands instead of underlining the next letter.
  DrawTextW(dc, HintText.c_str(), static_cast<int>(HintText.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
}

RECT THintWindow::CalcHintRect(std::int32_t MaxWidth, std::u16string& Text) {
  HDC dc = Canvas->DeviceContext();
  auto measure = [&](RECT& r) {
    r = RECT{0, 0, MaxWidth, 0};
    DrawTextW(dc, Text.c_str(), static_cast<int>(Text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  };
  RECT r;
  measure(r);
  // DT_CALCRECT widens the rectangle beyond MaxWidth when a single word does not fit.
  if (r.right > MaxWidth && MaxWidth > 0) {
    // A word longer than the width: break it where it stops fitting.
    std::size_t start = 0;
    while (start < Text.size()) {
      SIZE rest{};
      GetTextExtentPoint32W(dc, Text.c_str() + start, static_cast<int>(Text.size() - start), &rest);
      if (rest.cx <= MaxWidth) break;
      // Each piece takes at least one character, so the loop advances even when MaxWidth is
      // narrower than a letter. With letters 5 pixels wide and MaxWidth 20, "abcdefghij" becomes
      // "abcd efgh ij".
      std::size_t n = 1;
      while (start + n < Text.size()) {
        SIZE s{};
        GetTextExtentPoint32W(dc, Text.c_str() + start, static_cast<int>(n + 1), &s);
        if (s.cx > MaxWidth) break;
        ++n;
      }
      Text.insert(start + n, 1, u' ');
      start += n + 1;
    }
    measure(r);
  }
  r.right += 2 * HintMargin;
  r.bottom += 2 * HintMargin;
  return r;
}

void THintWindow::ActivateHint(RECT Rect, const std::u16string& Text) {
  // Makes room for the one-pixel border on each side, which CalcHintRect leaves out.
  Rect.right += 2;
  Rect.bottom += 2;
  const std::int32_t screenRight = ScreenLeft + ScreenWidth, screenBottom = ScreenTop + ScreenHeight;
  if (Rect.bottom > screenBottom) OffsetRect(&Rect, 0, screenBottom - 2 - Rect.bottom);
  // On a screen ending at 1920, a right edge of 1950 moves by -32 to 1918. The left and top checks
  // come last, so a hint larger than the screen keeps its beginning visible.
  if (Rect.right > screenRight - 2) OffsetRect(&Rect, screenRight - 2 - Rect.right, 0);
  if (Rect.left < ScreenLeft) OffsetRect(&Rect, ScreenLeft - Rect.left, 0);
  if (Rect.top < ScreenTop) OffsetRect(&Rect, 0, ScreenTop - Rect.top);
  if (Text == HintText && HandleAllocated() && IsWindowVisible(Handle)) {
    RECT current;
    GetWindowRect(Handle, &current);
    // The same hint already stands at the same place, so it is not repainted.
    if (EqualRect(&current, &Rect)) return;
  }
  HintText = Text;
  HWND h = GetHandle();
  if (!h) return;
  SetWindowPos(h, HWND_TOPMOST, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
  Update();
}

bool THintWindow::IsHintMsg(const MSG& Message) {
  UINT m = Message.message;
  // The mouse range starts just after WM_MOUSEMOVE, so moving the mouse alone does not count.
  return (m >= WM_KEYDOWN && m <= WM_SYSDEADCHAR + 1) || (m >= WM_LBUTTONDOWN && m <= WM_MOUSEWHEEL) ||
         m == cmActivate || m == cmDeactivate || m == cmAppKeyDown || m == cmAppSysCommand || m == WM_COMMAND;
}
