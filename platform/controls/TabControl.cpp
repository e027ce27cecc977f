// The "SysTabControl32" class: a strip of tabs over a raised page frame.
// With TCS_MULTILINE the tabs that do not fit go to further rows, each row
// stretched to the full width, and the row that holds the selected tab is
// the one next to the frame; otherwise they stay in one row. A click on a
// tab, or an arrow key when the strip has the focus, asks the parent
// (TCN_SELCHANGING, which may refuse) and then tells it (TCN_SELCHANGE),
// both through WM_NOTIFY. With TCS_HOTTRACK the tab under the pointer shows
// its text in the hot-link colour. In the desktop's theme the tabs and the
// frame are the theme's notebook.
//
// The items' texts are kept in UTF-16; the ANSI item messages (TCM_*ITEMA)
// convert their records here, since they are messages of their own rather
// than the wide ones under another caller.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/CommonControls.h"
#include "platform/controls/ControlClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"

namespace {

constexpr int TabPadding = 6;    // on each side of a tab's text
constexpr int RowPadding = 7;    // a row's height beyond the font's
constexpr int StripMargin = 2;   // room for the selected tab to stand out
constexpr int FrameInset = 4;    // the page frame's edge and the gap inside it
constexpr int ArrowWidth = 16;   // each of the two scroll arrows of a long single row

struct TTabItem {
  std::u16string Text;
  LPARAM Param = 0;
  int Image = -1;
  DWORD State = 0;
  RECT Rect{};  // laid out, not raised
  int Row = 0;  // the row counted from the first tab
};

struct TTabState {
  std::vector<TTabItem> Items;
  int Sel = -1;
  int Hot = -1;
  HFONT Font = nullptr;
  bool Focused = false;
  bool TrackingLeave = false;
  int Rows = 1;
  int RowHeight = 0;
  int First = 0;            // the first tab shown in a scrolled single row
  HWND Arrows = nullptr;    // the up-down child, made when a single row first overflows
  int ArrowsLeft = 0;       // tabs are cut at this x while the arrows show; else the width
};

TTabState* tabsOf(HWND W) { return reinterpret_cast<TTabState*>(GetWindowLongPtrW(W, 0)); }
DWORD tabsStyle(HWND W) { return static_cast<DWORD>(GetWindowLongPtrW(W, GWL_STYLE)); }
HGDIOBJ tabsFont(const TTabState& S) { return S.Font ? S.Font : GetStockObject(DEFAULT_GUI_FONT); }

// The height the tabs take above the page frame.
int stripHeight(const TTabState& S) { return StripMargin + std::max(1, S.Rows) * S.RowHeight; }

// A single row wider than the strip shifts left by the tabs before S.First
// and shows the arrows at its right end; a row that fits hides them.
void placeArrows(HWND W, TTabState& S, const RECT& Client, int Right) {
  const int n = static_cast<int>(S.Items.size());
  const bool overflow = S.Rows == 1 && n > 1 && S.Items.back().Rect.right > Right;
  S.ArrowsLeft = Client.right;
  if (!overflow) {
    S.First = 0;
    if (S.Arrows) ShowWindow(S.Arrows, SW_HIDE);
    return;
  }
  S.ArrowsLeft = std::max<int>(StripMargin, Client.right - 2 * ArrowWidth);
  // The last tab that can come first: from it on, every tab fits.
  int lastFirst = n - 1;
  while (lastFirst > 0 &&
         S.Items.back().Rect.right - S.Items[lastFirst - 1].Rect.left + StripMargin <= S.ArrowsLeft)
    --lastFirst;
  if (S.Sel >= 0 && S.Sel < n) {  // the selected tab in view
    if (S.Sel < S.First) S.First = S.Sel;
    while (S.First < S.Sel &&
           S.Items[S.Sel].Rect.right - S.Items[S.First].Rect.left + StripMargin > S.ArrowsLeft)
      ++S.First;
  }
  S.First = std::clamp(S.First, 0, lastFirst);
  const int shift = S.Items[S.First].Rect.left - StripMargin;
  for (TTabItem& item : S.Items) {
    item.Rect.left -= shift;
    item.Rect.right -= shift;
  }
  if (!S.Arrows) {
    S.Arrows = CreateWindowExW(0, u"msctls_updown32", nullptr, WS_CHILD | UDS_HORZ, 0, 0, 0, 0, W, nullptr,
                               nullptr, nullptr);
    if (!S.Arrows) return;
  }
  SendMessageW(S.Arrows, UDM_SETRANGE32, 0, lastFirst);
  SendMessageW(S.Arrows, UDM_SETPOS32, 0, S.First);
  const int height = std::max(1, S.RowHeight - 2);
  SetWindowPos(S.Arrows, nullptr, S.ArrowsLeft, StripMargin + S.RowHeight - height, 2 * ArrowWidth, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Places every tab: rows filled from the left; the selected tab's row is
// moved next to the frame, the others keeping their turn.
void layOutTabs(HWND W, TTabState& S) {
  RECT client{};
  GetClientRect(W, &client);
  HDC dc = GetDC(W);
  HGDIOBJ old = SelectObject(dc, tabsFont(S));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  S.RowHeight = tm.tmHeight + RowPadding;
  const bool multi = (tabsStyle(W) & TCS_MULTILINE) != 0;
  const int right = std::max<int>(client.right - StripMargin, StripMargin + 1);
  std::vector<int> widths;
  int row = 0, x = StripMargin;
  for (TTabItem& item : S.Items) {
    RECT m{0, 0, 0, 0};
    DrawTextW(dc, item.Text.c_str(), static_cast<int>(item.Text.size()), &m, DT_SINGLELINE | DT_CALCRECT);
    const int w = (m.right - m.left) + 2 * TabPadding;
    if (multi && x > StripMargin && x + w > right) {
      ++row;
      x = StripMargin;
    }
    item.Row = row;
    item.Rect = RECT{x, 0, x + w, 0};
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(W, dc);
  S.Rows = row + 1;
  // Several rows are each stretched to the full width.
  if (S.Rows > 1) {
    for (int r = 0; r < S.Rows; ++r) {
      std::vector<TTabItem*> in;
      for (TTabItem& item : S.Items)
        if (item.Row == r) in.push_back(&item);
      if (in.empty()) continue;
      const int used = in.back()->Rect.right - StripMargin;
      const int extra = std::max(0, right - StripMargin - used);
      int shift = 0;
      for (std::size_t i = 0; i < in.size(); ++i) {
        const int add =
            extra / static_cast<int>(in.size()) + (static_cast<int>(i) < extra % static_cast<int>(in.size()) ? 1 : 0);
        in[i]->Rect.left += shift;
        shift += add;
        in[i]->Rect.right += shift;
      }
    }
  }
  placeArrows(W, S, client, right);
  const int selRow = S.Sel >= 0 && S.Sel < static_cast<int>(S.Items.size()) ? S.Items[S.Sel].Row : S.Rows - 1;
  for (TTabItem& item : S.Items) {
    const int shown = (item.Row - selRow - 1 + 2 * S.Rows) % S.Rows;  // 0 at the top, the selected row last
    item.Rect.top = StripMargin + shown * S.RowHeight;
    item.Rect.bottom = item.Rect.top + S.RowHeight;
  }
}

// The selected tab stands out by two pixels on each side and above, and
// reaches over the frame's top edge.
RECT raised(RECT R) { return RECT{R.left - 2, R.top - 2, R.right + 2, R.bottom + 1}; }

int hitTest(const TTabState& S, POINT P) {
  if (P.x >= S.ArrowsLeft) return -1;  // under the scroll arrows
  if (S.Sel >= 0 && S.Sel < static_cast<int>(S.Items.size())) {
    RECT r = raised(S.Items[S.Sel].Rect);
    if (PtInRect(&r, P)) return S.Sel;
  }
  for (std::size_t i = 0; i < S.Items.size(); ++i)
    if (PtInRect(&S.Items[i].Rect, P)) return static_cast<int>(i);
  return -1;
}

LRESULT notifyTabs(HWND W, UINT Code) {
  HWND parent = GetParent(W);
  if (!parent) return 0;
  NMHDR nm{W, static_cast<UINT_PTR>(GetWindowLongPtrW(W, GWLP_ID)), Code};
  return SendMessageW(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// A selection by the user: the parent may refuse it, and hears of it after.
void selectTabByUser(HWND W, TTabState& S, int Index) {
  if (Index == S.Sel || Index < 0 || Index >= static_cast<int>(S.Items.size())) return;
  if (notifyTabs(W, TCN_SELCHANGING)) return;
  S.Sel = Index;
  layOutTabs(W, S);
  InvalidateRect(W, nullptr, TRUE);
  notifyTabs(W, TCN_SELCHANGE);
}

// ---- painting

void edgeLine(HDC DC, int X1, int Y1, int X2, int Y2, int Color) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(Color));
  HGDIOBJ old = SelectObject(DC, pen);
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
  SelectObject(DC, old);
  DeleteObject(pen);
}

void paintTab(HWND W, HDC DC, const TTabState& S, int Index) {
  const TTabItem& item = S.Items[Index];
  const bool selected = Index == S.Sel;
  // An unselected tab stands two pixels lower than its row.
  const RECT r =
      selected ? raised(item.Rect) : RECT{item.Rect.left, item.Rect.top + 2, item.Rect.right, item.Rect.bottom};
  const bool enabled = IsWindowEnabled(W);
  const bool hot = Index == S.Hot && (tabsStyle(W) & TCS_HOTTRACK);
  HTHEME theme = ControlTheme(u"TAB");
  COLORREF themedText = 0;
  if (theme) {
    const int state = !enabled ? TIS_DISABLED : selected ? TIS_SELECTED : hot ? TIS_HOT : TIS_NORMAL;
    DrawThemeBackground(theme, DC, TABP_TABITEM, state, &r, nullptr);
    GetThemeColor(theme, TABP_TABITEM, state, TMT_TEXTCOLOR, &themedText);
  } else {
    RECT face{r.left + 1, r.top + 1, r.right - 2, r.bottom};
    FillRect(DC, &face, GetSysColorBrush(COLOR_BTNFACE));
    // Rounded corners: highlight on the left and top, shadows on the right.
    edgeLine(DC, r.left, r.bottom - 1, r.left, r.top + 1, COLOR_BTNHIGHLIGHT);
    SetPixel(DC, r.left + 1, r.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    edgeLine(DC, r.left + 2, r.top, r.right - 2, r.top, COLOR_BTNHIGHLIGHT);
    SetPixel(DC, r.right - 2, r.top + 1, GetSysColor(COLOR_3DDKSHADOW));
    edgeLine(DC, r.right - 1, r.top + 2, r.right - 1, r.bottom, COLOR_3DDKSHADOW);
    edgeLine(DC, r.right - 2, r.top + 2, r.right - 2, r.bottom, COLOR_BTNSHADOW);
  }

  RECT text = r;
  if (!selected) OffsetRect(&text, 0, -1);
  SetBkMode(DC, TRANSPARENT);
  int color = COLOR_BTNTEXT;
  if (!enabled) color = COLOR_GRAYTEXT;
  else if (hot) color = COLOR_HOTLIGHT;
  SetTextColor(DC, theme ? themedText : GetSysColor(color));
  UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
  const LRESULT ui = SendMessageW(W, WM_QUERYUISTATE, 0, 0);
  if (ui & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
  DrawTextW(DC, item.Text.c_str(), static_cast<int>(item.Text.size()), &text, format);
  if (selected && S.Focused && !(ui & UISF_HIDEFOCUS)) {
    RECT f{r.left + 3, r.top + 3, r.right - 4, r.bottom - 2};
    DrawFocusRect(DC, &f);
  }
}

void paintTabs(HWND W, HDC DC, const TTabState& S) {
  RECT client{};
  GetClientRect(W, &client);
  FillRect(DC, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT frame{client.left, client.top + stripHeight(S), client.right, client.bottom};
  if (frame.bottom > frame.top) {
    if (HTHEME theme = ControlTheme(u"TAB"))
      DrawThemeBackground(theme, DC, TABP_PANE, 1, &frame, nullptr);
    else
      DrawEdge(DC, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  HGDIOBJ old = SelectObject(DC, tabsFont(S));
  // Tabs scrolled past the arrows are cut at them.
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, client.left, client.top, S.ArrowsLeft, client.bottom);
  for (int i = 0; i < static_cast<int>(S.Items.size()); ++i)
    if (i != S.Sel) paintTab(W, DC, S, i);
  if (S.Sel >= 0 && S.Sel < static_cast<int>(S.Items.size())) paintTab(W, DC, S, S.Sel);
  RestoreDC(DC, saved);
  SelectObject(DC, old);
}

// ---- items

template <class TItem>
void readItem(const TTabItem& From, TItem& To, const std::u16string* Wide, const std::string* Ansi) {
  if ((To.mask & TCIF_TEXT) && To.pszText && To.cchTextMax > 0) {
    const std::size_t room = static_cast<std::size_t>(To.cchTextMax) - 1;
    if (Wide) {
      const std::size_t n = std::min(room, Wide->size());
      std::copy(Wide->begin(), Wide->begin() + static_cast<std::ptrdiff_t>(n), To.pszText);
      To.pszText[n] = 0;
    } else {
      const std::size_t n = std::min(room, Ansi->size());
      std::copy(Ansi->begin(), Ansi->begin() + static_cast<std::ptrdiff_t>(n), To.pszText);
      To.pszText[n] = 0;
    }
  }
  if (To.mask & TCIF_IMAGE) To.iImage = From.Image;
  if (To.mask & TCIF_PARAM) To.lParam = From.Param;
  if (To.mask & TCIF_STATE) To.dwState = From.State & To.dwStateMask;
}

// Writes the fields of Record that its mask names; true when the text changed.
template <class TItem>
bool writeItem(TTabItem& To, const TItem& From, const std::u16string& Text) {
  bool textChanged = false;
  if (From.mask & TCIF_TEXT) {
    textChanged = To.Text != Text;
    To.Text = Text;
  }
  if (From.mask & TCIF_IMAGE) To.Image = From.iImage;
  if (From.mask & TCIF_PARAM) To.Param = From.lParam;
  if (From.mask & TCIF_STATE) To.State = (To.State & ~From.dwStateMask) | (From.dwState & From.dwStateMask);
  return textChanged;
}

std::u16string itemTextOf(const TCITEMW& Item) {
  return (Item.mask & TCIF_TEXT) && Item.pszText ? std::u16string(Item.pszText) : std::u16string();
}
std::u16string itemTextOf(const TCITEMA& Item) {
  return (Item.mask & TCIF_TEXT) && Item.pszText ? AnsiToWide(Item.pszText) : std::u16string();
}

template <class TItem>
LRESULT insertItem(HWND W, TTabState& S, WPARAM Index, const TItem* Record) {
  if (!Record) return -1;
  const int n = static_cast<int>(S.Items.size());
  const int at = static_cast<int>(std::min<WPARAM>(Index, static_cast<WPARAM>(n)));
  TTabItem item;
  writeItem(item, *Record, itemTextOf(*Record));
  S.Items.insert(S.Items.begin() + at, std::move(item));
  // The first tab is selected at once; later ones keep the selected tab selected.
  if (n == 0) S.Sel = 0;
  else if (S.Sel >= at) ++S.Sel;
  S.Hot = -1;
  layOutTabs(W, S);
  InvalidateRect(W, nullptr, TRUE);
  return at;
}

template <class TItem>
LRESULT setItem(HWND W, TTabState& S, WPARAM Index, const TItem* Record) {
  if (!Record || Index >= S.Items.size()) return FALSE;
  if (writeItem(S.Items[Index], *Record, itemTextOf(*Record))) layOutTabs(W, S);
  InvalidateRect(W, nullptr, TRUE);
  return TRUE;
}

void trackLeave(HWND W, TTabState& S) {
  if (S.TrackingLeave) return;
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, W, 0};
  S.TrackingLeave = TrackMouseEvent(&t) != FALSE;
}

LRESULT tabProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) {
    EnsureControlDrawing();
    SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(new TTabState));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  TTabState* s = tabsOf(W);
  if (!s) return DefWindowProcW(W, Msg, WParam, LParam);
  TTabState& S = *s;
  const int count = static_cast<int>(S.Items.size());
  switch (Msg) {
    case WM_CREATE:
      layOutTabs(W, S);
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_NCDESTROY:
      SetWindowLongPtrW(W, 0, 0);
      delete s;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_PAINT: {
      if (WParam) {
        paintTabs(W, reinterpret_cast<HDC>(WParam), S);
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paintTabs(W, dc, S);
      EndPaint(W, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      layOutTabs(W, S);
      InvalidateRect(W, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      S.Font = reinterpret_cast<HFONT>(WParam);
      layOutTabs(W, S);
      if (LParam) InvalidateRect(W, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(S.Font);
    case WM_HSCROLL:
      // The arrows moved the first tab shown; the selection stays.
      if (S.Arrows && reinterpret_cast<HWND>(LParam) == S.Arrows && LOWORD(WParam) == SB_THUMBPOSITION) {
        const int first = static_cast<int>(static_cast<short>(HIWORD(WParam)));
        if (first != S.First) {
          S.First = first;
          const int sel = S.Sel;
          S.Sel = -1;  // scrolling may leave the selected tab out of view
          layOutTabs(W, S);
          S.Sel = sel;
          InvalidateRect(W, nullptr, TRUE);
        }
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      S.Focused = Msg == WM_SETFOCUS;
      InvalidateRect(W, nullptr, FALSE);
      return 0;
    case WM_ENABLE: InvalidateRect(W, nullptr, FALSE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int hit = hitTest(S, POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)});
      if (hit < 0) return 0;
      if (!(tabsStyle(W) & TCS_FOCUSNEVER)) SetFocus(W);
      selectTabByUser(W, S, hit);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!(tabsStyle(W) & TCS_HOTTRACK)) return 0;
      const int hit = hitTest(S, POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)});
      trackLeave(W, S);
      if (hit != S.Hot) {
        S.Hot = hit;
        InvalidateRect(W, nullptr, FALSE);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      S.TrackingLeave = false;
      if (S.Hot >= 0) {
        S.Hot = -1;
        InvalidateRect(W, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN: {
      if (HWND parent = GetParent(W)) {
        NMTCKEYDOWN nm{};
        nm.hdr = NMHDR{W, static_cast<UINT_PTR>(GetWindowLongPtrW(W, GWLP_ID)), TCN_KEYDOWN};
        nm.wVKey = static_cast<WORD>(WParam);
        nm.flags = static_cast<UINT>(HIWORD(LParam));
        SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
      }
      switch (WParam) {
        case VK_LEFT:
        case VK_UP:
          if (S.Sel > 0) selectTabByUser(W, S, S.Sel - 1);
          return 0;
        case VK_RIGHT:
        case VK_DOWN:
          if (S.Sel < count - 1) selectTabByUser(W, S, S.Sel + 1);
          return 0;
        default: return DefWindowProcW(W, Msg, WParam, LParam);
      }
    }
    case TCM_GETITEMCOUNT: return count;
    case TCM_GETITEMW:
    case TCM_GETITEMA: {
      if (!LParam || WParam >= S.Items.size()) return FALSE;
      const TTabItem& item = S.Items[WParam];
      if (Msg == TCM_GETITEMW) {
        readItem(item, *reinterpret_cast<TCITEMW*>(LParam), &item.Text, nullptr);
      } else {
        const std::string ansi = WideToAnsi(item.Text);
        readItem(item, *reinterpret_cast<TCITEMA*>(LParam), nullptr, &ansi);
      }
      return TRUE;
    }
    case TCM_SETITEMW: return setItem(W, S, WParam, reinterpret_cast<const TCITEMW*>(LParam));
    case TCM_SETITEMA: return setItem(W, S, WParam, reinterpret_cast<const TCITEMA*>(LParam));
    case TCM_INSERTITEMW: return insertItem(W, S, WParam, reinterpret_cast<const TCITEMW*>(LParam));
    case TCM_INSERTITEMA: return insertItem(W, S, WParam, reinterpret_cast<const TCITEMA*>(LParam));
    case TCM_DELETEITEM: {
      if (WParam >= S.Items.size()) return FALSE;
      const int at = static_cast<int>(WParam);
      S.Items.erase(S.Items.begin() + at);
      if (S.Sel == at) S.Sel = -1;
      else if (S.Sel > at) --S.Sel;
      S.Hot = -1;
      layOutTabs(W, S);
      InvalidateRect(W, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      S.Items.clear();
      S.Sel = S.Hot = -1;
      layOutTabs(W, S);
      InvalidateRect(W, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL: return S.Sel;
    case TCM_SETCURSEL: {
      const int old = S.Sel;
      const auto wanted = static_cast<int>(WParam);
      if (wanted >= count || wanted < -1) return -1;
      if (wanted != old) {
        S.Sel = wanted;
        layOutTabs(W, S);
        InvalidateRect(W, nullptr, TRUE);
      }
      return old;
    }
    case TCM_GETITEMRECT:
      if (!LParam || WParam >= S.Items.size()) return FALSE;
      *reinterpret_cast<RECT*>(LParam) = S.Items[WParam].Rect;
      return TRUE;
    case TCM_HITTEST: {
      if (!LParam) return -1;
      auto* info = reinterpret_cast<TCHITTESTINFO*>(LParam);
      const int hit = hitTest(S, info->pt);
      info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return hit;
    }
    case TCM_GETROWCOUNT: return S.Rows;
    case TCM_ADJUSTRECT: {
      if (!LParam) return 0;
      auto* r = reinterpret_cast<RECT*>(LParam);
      const int top = stripHeight(S) + FrameInset - StripMargin;
      if (WParam) {  // display rectangle to window rectangle
        r->left -= FrameInset;
        r->right += FrameInset;
        r->bottom += FrameInset;
        r->top -= top;
      } else {
        r->left += FrameInset;
        r->right -= FrameInset;
        r->bottom -= FrameInset;
        r->top += top;
      }
      return 0;
    }
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

void RegisterTabControlClass() {
  RegisterControlClass(u"SysTabControl32", tabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                       LoadCursorW(nullptr, IDC_ARROW), nullptr);
}
