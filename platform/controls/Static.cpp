// The "STATIC" class: text aligned left, right or centred, with its access
// key underlined as the keyboard cues say (unless SS_NOPREFIX), rectangles,
// frames and etched lines, owner-drawn statics, and clicks reported with
// SS_NOTIFY.
#include <string>

#include "platform/controls/Buttons.h"
#include "platform/controls/ControlClasses.h"
#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"

namespace {

// Paints the control from what the window itself holds: style, text and enabled state are read
// afresh at every paint, and the only stored state is the font handle at offset 0 of the extra
// bytes. paintStatic asks the parent for colours, finishes the rectangles, frames, lines and
// owner-drawn types in its first switch, and lets the remaining types go on to the background fill
// and DrawTextW. staticProc invalidates the window when something the painting reads has changed,
// and passes clicks and enabling to notifyStatic, which drops them without SS_NOTIFY.
DWORD staticStyle(HWND W) { return static_cast<DWORD>(GetWindowLongPtrW(W, GWL_STYLE)); }
HFONT staticFont(HWND W) { return reinterpret_cast<HFONT>(GetWindowLongPtrW(W, 0)); }

void notifyStatic(HWND W, WORD Code) {
  if (!(staticStyle(W) & SS_NOTIFY)) return;
  HWND parent = GetParent(W);
  if (!parent) return;
  auto id = static_cast<WORD>(GetWindowLongPtrW(W, GWLP_ID));
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(W));
}

void paintStatic(HWND W, HDC DC) {
  RECT r{};
  GetClientRect(W, &r);
  const DWORD style = staticStyle(W);
  // The type is a number, not a set of flags, so it must be compared whole: SS_GRAYRECT (5)
  // contains the bits of both SS_BLACKRECT (4) and SS_CENTER (1).
  const DWORD type = style & SS_TYPEMASK;
  HWND parent = GetParent(W);
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(DC),
                                                              reinterpret_cast<LPARAM>(W)))
                      : nullptr;
  // A parent that returns a brush may also have set the text colours in DC, so the defaults are
  // set only when it returns none.
  if (!brush) {
    brush = GetSysColorBrush(COLOR_BTNFACE);
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(DC, GetSysColor(COLOR_BTNFACE));
  }
  switch (type) {
    case SS_BLACKRECT: FillRect(DC, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(DC, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_BLACKFRAME: FrameRect(DC, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(DC, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_ETCHEDHORZ: DrawEdge(DC, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(DC, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(DC, &r, EDGE_ETCHED, BF_RECT); return;
    // Nothing is filled beforehand and WM_ERASEBKGND does not erase, so the parent has to paint
    // the whole rectangle. The record lives on the stack and is valid only during the send.
    case SS_OWNERDRAW: {
      auto id = static_cast<UINT>(GetWindowLongPtrW(W, GWLP_ID));
      DRAWITEMSTRUCT d{ODT_STATIC, id, 0, ODA_DRAWENTIRE, IsWindowEnabled(W) ? 0u : ODS_DISABLED, W, DC, r, 0};
      if (parent) SendMessageW(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&d));
      return;
    }
    default: break;
  }
  FillRect(DC, &r, brush);
  // BF_ADJUST shrinks r by the edge, which keeps the text inside it.
  if (style & SS_SUNKEN) DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(W)), u'\0');
  // The count includes the terminating null, which lands in the string's own terminator: a text of
  // 5 characters passes 6.
  if (!text.empty()) GetWindowTextW(W, text.data(), static_cast<int>(text.size()) + 1);
  UINT format = DT_EXPANDTABS;
  switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  // DT_VCENTER works only with DT_SINGLELINE, so word wrapping is given up here.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // For "&Name", DT_NOPREFIX shows the ampersand, DT_HIDEPREFIX shows "Name" without an underline,
  // and neither flag underlines the N.
  if (style & SS_NOPREFIX)
    format |= DT_NOPREFIX;
  else if (SendMessageW(W, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL)
    format |= DT_HIDEPREFIX;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  HGDIOBJ oldFont = SelectObject(DC, staticFont(W) ? staticFont(W) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(DC, TRANSPARENT);
  // This comes after the parent's colour message, so a disabled control is grey whatever text
  // colour the parent chose.
  if (!IsWindowEnabled(W)) SetTextColor(DC, GetSysColor(COLOR_GRAYTEXT));
  DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &r, format);
  SelectObject(DC, oldFont);
}

LRESULT staticProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) EnsureControlDrawing();
  switch (Msg) {
    case WM_PAINT: {
      // A caller may pass its own DC in WParam; painting then goes there without BeginPaint, and
      // the update region stays as it is.
      if (WParam) {
        paintStatic(W, reinterpret_cast<HDC>(WParam));
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paintStatic(W, dc);
      EndPaint(W, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // Without SS_NOTIFY the mouse goes through to the window beneath, such as the parent, so a
    // label does not swallow its clicks.
    case WM_NCHITTEST: return (staticStyle(W) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_SETTEXT:
    case WM_UPDATEUISTATE: {
      // The default handling stores the new text or cue state that the next paint reads back, so
      // it runs before the window is invalidated.
      LRESULT r = DefWindowProcW(W, Msg, WParam, LParam);
      InvalidateRect(W, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(W, nullptr, TRUE);
      notifyStatic(W, WParam ? STN_ENABLE : STN_DISABLE);
      return 0;
    case WM_SETFONT:
      // Only the handle is kept and it is never deleted here, so the sender must keep the font
      // alive while the control uses it.
      SetWindowLongPtrW(W, 0, static_cast<LONG_PTR>(WParam));
      if (LOWORD(LParam)) InvalidateRect(W, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(GetWindowLongPtrW(W, 0));
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN: notifyStatic(W, STN_CLICKED); return 0;
    case WM_LBUTTONDBLCLK: notifyStatic(W, STN_DBLCLK); return 0;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK, and so STN_DBLCLK, arrive at all.
void RegisterStaticClass() {
  RegisterControlClass(u"STATIC", staticProc, CS_DBLCLKS | CS_PARENTDC, LoadCursorW(nullptr, IDC_ARROW), nullptr);
}
