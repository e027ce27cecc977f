// Window painting through this layer's device contexts: BeginPaint, GetDC
// and GetDCEx of the window manager hand out DCs over the top-level window's
// pixel buffer, with the window's origin and visible part as the system clip.
#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/window/WindowDC.h"

namespace {

HDC makeWindowDC(const TWindowDCRequest& Request) {
  HDC dc = CreateDCForCairoSurface(Request.Surface);
  if (dc) SetDCOriginAndSystemClip(dc, Request.Origin, Request.Clip.data(), static_cast<int>(Request.Clip.size()));
  return dc;
}

void freeWindowDC(HDC Dc) { DeleteDC(Dc); }

void fillWindowRect(HDC Dc, const RECT& Rect, HBRUSH Brush) {
  auto value = reinterpret_cast<std::uintptr_t>(Brush);
  // Window classes give system colours as brush values 1-31.
  if (value >= 1 && value <= 31) Brush = GetSysColorBrush(static_cast<int>(value - 1));
  if (Brush) FillRect(Dc, &Rect, Brush);
}

// A child window's caption text: bold, in the caption colours, cut with an
// ellipsis where it does not fit.
void drawCaptionText(HDC Dc, const RECT& Rect, const std::u16string& Text, bool Active) {
  static HFONT font = [] {
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&lf);
  }();
  RECT r = Rect;
  if (r.right <= r.left) return;
  const int saved = SaveDC(Dc);
  SelectObject(Dc, font);
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, GetSysColor(Active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawTextW(Dc, reinterpret_cast<const WCHAR*>(Text.c_str()), static_cast<int>(Text.size()), &r,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  RestoreDC(Dc, saved);
}

}  // namespace

void InstallGdiWindowDCs() {
  TWindowDCHooks hooks = WindowDCHooks();
  hooks.MakeWindowDC = makeWindowDC;
  hooks.FreeWindowDC = freeWindowDC;
  hooks.FillRect = fillWindowRect;
  hooks.DrawFrameControl = DrawFrameControl;
  hooks.DrawEdge = DrawEdge;
  hooks.DrawCaptionText = drawCaptionText;
  SetWindowDCHooks(hooks);
}
