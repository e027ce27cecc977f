// Measuring and drawing menu items in the classic look.
#include "platform/menu/MenuLayout.h"

#include <algorithm>
#include <string>

#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Mdi.h"
#include "platform/window/MenuBar.h"

namespace {

// The column left of the text (check marks) and right of it (sub-menu
// arrows), the gap before an accelerator, and the padding of bar items.
constexpr int kCheckColumn = 18;
constexpr int kArrowColumn = 16;
constexpr int kAccelGap = 12;
constexpr int kBarPadding = 6;
constexpr int kSeparatorHeight = 9;
constexpr int kColumnGap = 4;

// One item as read from the menu by ReadItem. The defaults stand for an item that could not be
// read: an enabled plain text item with no text, sub-menu or data.
struct TItem {
  UINT Type = 0;
  UINT State = 0;
  UINT Id = 0;
  HMENU Sub = nullptr;
  ULONG_PTR Data = 0;
  std::u16string Text;
};

// Asks for the item twice: the first call, with no buffer, answers the flags and the text length
// in cch; the second copies the text. For "Open" cch comes back as 4, the buffer is made 5 long,
// and the text is cut back to 4.
TItem ReadItem(HMENU Menu, int Index) {
  TItem item;
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
  if (!GetMenuItemInfoW(Menu, static_cast<UINT>(Index), TRUE, &info)) return item;
  // One more than the length, because cch counts the terminating null when it goes in but not when
  // it comes out.
  item.Text.resize(info.cch + 1);
  info.dwTypeData = item.Text.data();
  info.cch = static_cast<UINT>(item.Text.size());
  GetMenuItemInfoW(Menu, static_cast<UINT>(Index), TRUE, &info);
  item.Text.resize(info.cch);
  item.Type = info.fType;
  item.State = info.fState;
  item.Id = info.wID;
  item.Sub = info.hSubMenu;
  item.Data = info.dwItemData;
  return item;
}

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The menu font at weight 700, for default items. It is created on the first call and kept in a
// static, so callers share the handle and must not delete it.
HFONT BoldMenuFont() {
  static HFONT bold = [] {
    LOGFONTW lf{};
    GetObjectW(MenuFont(), sizeof(lf), &lf);
    lf.lfWeight = 700;
    return CreateFontIndirectW(&lf);
  }();
  return bold;
}

// A DC for measuring text, kept for the run.
HDC MeasureDC() {
  // TextHeight, MeasurePopup and MeasureBar share this one DC, so each puts back the font it
  // found. MeasurePopup relies on that when it calls ItemHeight with its own font already
  // selected.
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

// Measures in the font currently selected into Dc, so the caller must select the normal or bold
// one first. Empty text is measured as a single space to keep a real line height. Prefix
// processing stays on, so the & of a mnemonic adds no width.
SIZE TextSize(HDC Dc, const std::u16string& Text) {
  RECT r{0, 0, 0, 0};
  std::u16string t = Text.empty() ? u" " : Text;
  DrawTextW(Dc, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int TextHeight() {
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, MenuFont());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  return tm.tmHeight;
}

// With text 13 high and SM_CYMENU 20 this is max(17, 18) = 18; a larger font makes the rows grow
// with it.
int ItemHeight() { return std::max(TextHeight() + 4, GetSystemMetrics(SM_CYMENU) - 2); }

bool Separator(const TItem& Item) { return Item.Type & MFT_SEPARATOR; }
// MFS_GRAYED covers two bits (0x0003), so an item that is only MF_DISABLED counts as greyed here
// too.
bool Grayed(const TItem& Item) { return Item.State & MFS_GRAYED; }

// A brush set on the menu itself wins over the system colour. Either way the brush is not the
// caller's to delete.
HBRUSH Background(HMENU Menu, int SysColor) {
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_BACKGROUND;
  if (GetMenuInfo(Menu, &info) && info.hbrBack) return info.hbrBack;
  return GetSysColorBrush(SysColor);
}

// Turns item state into the ODS_ flags an owner gets in WM_DRAWITEM. Greyed and disabled are
// tested as separate bits, so unlike Grayed this tells the two apart.
UINT DrawState(const TItem& Item, bool Selected, bool NoAccel) {
  UINT state = 0;
  if (Selected) state |= ODS_SELECTED;
  if (Item.State & MF_GRAYED) state |= ODS_GRAYED;
  if (Item.State & MF_DISABLED) state |= ODS_DISABLED;
  if (Item.State & MFS_CHECKED) state |= ODS_CHECKED;
  if (Item.State & MFS_DEFAULT) state |= ODS_DEFAULT;
  if (NoAccel) state |= ODS_NOACCEL;
  return state;
}

// WM_MEASUREITEM for an owner-drawn item; the size the owner gives.
SIZE MeasureByOwner(HWND Owner, const TItem& Item, int DefaultHeight) {
  // The height goes in already filled with the default and the width as 0, so an owner that leaves
  // the structure alone gets a row of normal height.
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, Item.Id, 0, static_cast<UINT>(DefaultHeight), Item.Data};
  SendMessageW(Owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
  return SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
}

// WM_DRAWITEM for an owner-drawn item, on a DC prepared as for our own items.
void DrawByOwner(HWND Owner, HMENU Menu, const TItem& Item, HDC Dc, const RECT& Rect, bool Selected, bool NoAccel,
                 bool Hot) {
  // The owner may change fonts, colours or clipping on this DC; saving and restoring it keeps
  // those changes out of the items drawn next.
  int saved = SaveDC(Dc);
  SelectObject(Dc, MenuFont());
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : Grayed(Item) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  SetBkColor(Dc, GetSysColor(Selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  // For menus hwndItem carries the menu handle, not a window, hence the cast.
  DRAWITEMSTRUCT dis{ODT_MENU, 0, Item.Id, ODA_DRAWENTIRE, DrawState(Item, Selected, NoAccel) | (Hot ? ODS_HOTLIGHT : 0),
                     reinterpret_cast<HWND>(Menu), Dc, Rect, Item.Data};
  SendMessageW(Owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
  RestoreDC(Dc, saved);
}

// A glyph of the built-in symbol face, centred in a square at Left.
void Glyph(HDC Dc, WCHAR Ch, int Left, const RECT& Row, int Size, COLORREF Color) {
  // Only the vertical position is centred here; Left is used as given. A 13-pixel glyph in a row
  // from 0 to 18 starts at 2.
  int top = Row.top + (Row.bottom - Row.top - Size) / 2;
  DrawMarlettGlyph(Dc, Ch, RECT{Left, top, Left + Size, top + Size}, Color);
}

// Text with an embossed look when greyed and not selected.
void ItemText(HDC Dc, const std::u16string& Text, RECT Rect, UINT Format, bool Embossed, COLORREF Color) {
  // The light copy, one pixel down and right, must be drawn first so that the dark text lies over
  // it. The Color passed in is then replaced by the shadow colour.
  if (Embossed) {
    RECT shadow = Rect;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(Dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(Dc, Text.c_str(), static_cast<int>(Text.size()), &shadow, Format);
    Color = GetSysColor(COLOR_BTNSHADOW);
  }
  SetTextColor(Dc, Color);
  DrawTextW(Dc, Text.c_str(), static_cast<int>(Text.size()), &Rect, Format);
}

void PaintPopupItem(HWND Owner, HMENU Menu, int Index, const RECT& Rect, HDC Dc, bool Selected, bool NoAccel) {
  TItem item = ReadItem(Menu, Index);
  // Done before the owner-draw branch, so an owner-drawn separator is not reported as selected
  // either.
  if (Separator(item)) Selected = false;
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  if (item.Type & MFT_OWNERDRAW) {
    DrawByOwner(Owner, Menu, item, Dc, Rect, Selected, NoAccel, false);
    // The sub-menu arrow is drawn after the owner has finished, over whatever it painted, centred
    // in a square as wide as the row is high at the right end.
    if (item.Sub) {
      COLORREF c = GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
      int side = Rect.bottom - Rect.top;
      Glyph(Dc, u'8', Rect.right - side + (side - check) / 2, Rect, check, c);
    }
    return;
  }
  if (Separator(item)) {
    // The etched line is two pixels high: in a row from 0 to 9, mid is 3 and the line covers 3 to
    // 5.
    int mid = (Rect.top + Rect.bottom) / 2 - 1;
    RECT line{Rect.left + 1, mid, Rect.right - 1, mid + 2};
    DrawEdge(Dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  // Only a selected row is filled; other rows show the background PaintPopup has already laid
  // down.
  if (Selected) FillRect(Dc, &Rect, GetSysColorBrush(COLOR_HIGHLIGHT));
  const bool grayed = Grayed(item);
  COLORREF color = GetSysColor(Selected ? (grayed ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT)
                                        : grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
  const bool embossed = grayed && !Selected;
  if (item.State & MFS_CHECKED) {
    WCHAR mark = (item.Type & MFT_RADIOCHECK) ? u'h' : u'a';
    if (embossed) {
      RECT shifted = Rect;
      OffsetRect(&shifted, 1, 1);
      Glyph(Dc, mark, shifted.left + (kCheckColumn - check) / 2, shifted, check, GetSysColor(COLOR_BTNHIGHLIGHT));
      Glyph(Dc, mark, Rect.left + (kCheckColumn - check) / 2, Rect, check, GetSysColor(COLOR_BTNSHADOW));
    } else {
      Glyph(Dc, mark, Rect.left + (kCheckColumn - check) / 2, Rect, check, color);
    }
  }
  // The font stays selected on return; PaintPopup's RestoreDC undoes it after the last item.
  SelectObject(Dc, (item.State & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
  SetBkMode(Dc, TRANSPARENT);
  const UINT format = DT_SINGLELINE | DT_VCENTER | (NoAccel ? DT_HIDEPREFIX : 0);
  // A tab splits the label from the accelerator: "Copy\tCtrl+C" draws "Copy" at the left and
  // "Ctrl+C" at the right of the same rectangle. Without a tab, substr(0, npos) takes the whole
  // text.
  std::size_t tab = item.Text.find(u'\t');
  RECT text{Rect.left + kCheckColumn, Rect.top, Rect.right - kArrowColumn, Rect.bottom};
  ItemText(Dc, item.Text.substr(0, tab), text, format | DT_LEFT, embossed, color);
  if (tab != std::u16string::npos)
    ItemText(Dc, item.Text.substr(tab + 1), text, format | DT_RIGHT, embossed, color);
  if (item.Sub) {
    if (embossed) color = GetSysColor(COLOR_BTNSHADOW);
    Glyph(Dc, u'8', Rect.right - kArrowColumn + (kArrowColumn - check) / 2, Rect, check, color);
  }
}

}  // namespace

bool KeyboardCuesShown() {
  // Starts as TRUE so that the underlines are shown if the query does not fill it in.
  BOOL shown = TRUE;
  SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &shown, 0);
  return shown;
}

// Works in two stages: every item is measured, then the items are split into columns and given
// rectangles relative to the pop-up's top left corner, frame included. PaintPopup and PopupItemAt
// both use the result, so it has to be measured again when the menu changes.
TPopupLayout MeasurePopup(HWND Owner, HMENU Menu, int MaxHeight) {
  TPopupLayout layout;
  // An invalid handle answers -1, which becomes 0 here and leaves a layout that is only the frame.
  const int count = std::max(0, GetMenuItemCount(Menu));
  HDC dc = MeasureDC();
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  const int itemHeight = ItemHeight();
  std::vector<SIZE> sizes(static_cast<std::size_t>(count));
  std::vector<UINT> types(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TItem item = ReadItem(Menu, i);
    types[static_cast<std::size_t>(i)] = item.Type;
    SIZE& s = sizes[static_cast<std::size_t>(i)];
    if (item.Type & MFT_OWNERDRAW) {
      // The check column is the system's, added to what the owner asks.
      s = MeasureByOwner(Owner, item, itemHeight);
      s.cx += GetSystemMetrics(SM_CXMENUCHECK) - 1;
    } else if (Separator(item)) {
      // A separator asks for no width of its own; it is stretched to its column's width below.
      s = SIZE{0, kSeparatorHeight};
    } else {
      std::size_t tab = item.Text.find(u'\t');
      SelectObject(dc, (item.State & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
      int width = TextSize(dc, item.Text.substr(0, tab)).cx;
      if (tab != std::u16string::npos) width += kAccelGap + TextSize(dc, item.Text.substr(tab + 1)).cx;
      s = SIZE{kCheckColumn + width + kArrowColumn, itemHeight};
    }
  }
  SelectObject(dc, oldFont);
  // Columns: an item with a break starts the next one, and so does an item
  // that would not fit under the height limit.
  layout.Items.resize(static_cast<std::size_t>(count));
  // A room of 0 or less means no limit, and then only break flags start new columns.
  const int room = MaxHeight > 0 ? MaxHeight - 2 * kPopupFrame : 0;
  int x = kPopupFrame, height = 0;
  for (int first = 0; first < count;) {
    // The first item of a column is taken without any test, so an item taller than the room still
    // gets a place and the loop moves on. With a room of 50 and items 20 high, two fit (40) and
    // the third (60) opens a new column.
    int last = first + 1, filled = sizes[static_cast<std::size_t>(first)].cy;
    while (last < count && !(types[static_cast<std::size_t>(last)] & (MFT_MENUBREAK | MFT_MENUBARBREAK)) &&
           !(room > 0 && filled + sizes[static_cast<std::size_t>(last)].cy > room))
      filled += sizes[static_cast<std::size_t>(last++)].cy;
    int width = 0, y = kPopupFrame;
    // All items of a column share the widest one's width, so highlights and accelerators line up.
    for (int i = first; i < last; ++i) width = std::max<int>(width, sizes[static_cast<std::size_t>(i)].cx);
    for (int i = first; i < last; ++i) {
      layout.Items[static_cast<std::size_t>(i)] = RECT{x, y, x + width, y + sizes[static_cast<std::size_t>(i)].cy};
      y += sizes[static_cast<std::size_t>(i)].cy;
    }
    height = std::max(height, y - kPopupFrame);
    x += width;
    if (last < count) x += kColumnGap;
    first = last;
  }
  layout.Size = SIZE{x + kPopupFrame, height + 2 * kPopupFrame};
  return layout;
}

// Answers -1 over the frame or a gap between columns. Separators and greyed items are answered
// like others, so the caller has to check whether the item can be chosen.
int PopupItemAt(const TPopupLayout& Layout, POINT Client) {
  for (std::size_t i = 0; i < Layout.Items.size(); ++i)
    if (PtInRect(&Layout.Items[i], Client)) return static_cast<int>(i);
  return -1;
}

// Layout must come from MeasurePopup for the same menu, since its indexes are used as item
// positions. A Selected of -1 highlights nothing.
void PaintPopup(HWND Owner, HMENU Menu, const TPopupLayout& Layout, HDC Dc, int Selected, bool NoAccel) {
  int saved = SaveDC(Dc);
  RECT all{0, 0, Layout.Size.cx, Layout.Size.cy};
  FillRect(Dc, &all, Background(Menu, COLOR_MENU));
  DrawEdge(Dc, &all, EDGE_RAISED, BF_RECT);
  for (std::size_t i = 0; i < Layout.Items.size(); ++i) {
    const RECT& r = Layout.Items[i];
    // The first item is left out because there is no column to its left. The sub-menu item count
    // that GetMenuState may add sits in the high byte and does not disturb this bit.
    if (i > 0 && (GetMenuState(Menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_MENUBARBREAK)) {
      // The bar between two columns.
      RECT bar{r.left - kColumnGap / 2 - 1, kPopupFrame, r.left - kColumnGap / 2 + 1, Layout.Size.cy - kPopupFrame};
      DrawEdge(Dc, &bar, EDGE_ETCHED, BF_LEFT);
    }
    // An item without height, such as one whose owner asked for 0, is not drawn, and its owner
    // gets no WM_DRAWITEM.
    if (r.bottom > r.top) PaintPopupItem(Owner, Menu, static_cast<int>(i), r, Dc, static_cast<int>(i) == Selected, NoAccel);
  }
  RestoreDC(Dc, saved);
}

RECT BarRect(HWND Wnd) {
  // A window without a menu answers an empty rectangle.
  if (!GetMenu(Wnd)) return RECT{};
  RECT window{};
  GetWindowRect(Wnd, &window);
  POINT origin{0, 0};
  ClientToScreen(Wnd, &origin);
  // The bar fills the non-client area above the client area.
  return RECT{0, 0, window.right - window.left, origin.y - window.top};
}

// Places the bar's parts in the coordinates of Bar. A maximized MDI child puts its icon at the
// left and three buttons at the right; the items share what remains. PaintBar and BarHitTest rely
// on this same layout.
TMenuBarLayout MeasureBar(HWND Wnd, HMENU Menu, const RECT& Bar) {
  TMenuBarLayout layout;
  layout.MaxChild = MdiMaximizedChild(Wnd);
  const int count = std::max(0, GetMenuItemCount(Menu));
  HDC dc = MeasureDC();
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  int left = Bar.left, right = Bar.right;
  const int side = GetSystemMetrics(SM_CXMENUSIZE);
  const int top = Bar.top + (Bar.bottom - Bar.top - (side - 2)) / 2;
  if (layout.MaxChild) {
    layout.SystemButton = RECT{left + 1, top, left + 1 + side, top + side - 2};
    left += side + 2;
    // Placed from right to left, each from the one before. With right at 300 and side 18: close
    // 282 to 298, restore 264 to 280, minimize 248 to 264, and the items end at 246.
    layout.CloseButton = RECT{right - 2 - (side - 2), top, right - 2, top + side - 2};
    layout.RestoreButton = RECT{layout.CloseButton.left - 2 - (side - 2), top, layout.CloseButton.left - 2, top + side - 2};
    layout.MinimizeButton = RECT{layout.RestoreButton.left - (side - 2), top, layout.RestoreButton.left, top + side - 2};
    right = layout.MinimizeButton.left - 2;
  }
  std::vector<int> widths(static_cast<std::size_t>(count));
  int rightFrom = count;  // items from here on go to the right end
  for (int i = 0; i < count; ++i) {
    TItem item = ReadItem(Menu, i);
    // The first right-justified item takes all later ones to the right end with it, whatever their
    // own flags say.
    if ((item.Type & MFT_RIGHTJUSTIFY) && rightFrom == count) rightFrom = i;
    if (item.Type & MFT_OWNERDRAW) {
      // As in pop-ups, the system's check width is added to what the owner asks.
      widths[static_cast<std::size_t>(i)] =
          MeasureByOwner(Wnd, item, Bar.bottom - Bar.top).cx + GetSystemMetrics(SM_CXMENUCHECK) - 1;
    } else {
      SelectObject(dc, (item.State & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
      widths[static_cast<std::size_t>(i)] = TextSize(dc, item.Text).cx + 2 * kBarPadding;
    }
  }
  SelectObject(dc, oldFont);
  layout.Items.resize(static_cast<std::size_t>(count));
  int x = left;
  for (int i = 0; i < rightFrom; ++i) {
    layout.Items[static_cast<std::size_t>(i)] = RECT{x, Bar.top, x + widths[static_cast<std::size_t>(i)], Bar.bottom};
    x += widths[static_cast<std::size_t>(i)];
  }
  int tail = 0;
  for (int i = rightFrom; i < count; ++i) tail += widths[static_cast<std::size_t>(i)];
  // The right group ends at the right edge unless the left items are in the way; then it follows
  // them directly. With x at 120 and a tail of 50, a right edge of 300 gives 250, while 150 gives
  // 120 and the group runs past the edge.
  x = std::max(x, right - tail);
  for (int i = rightFrom; i < count; ++i) {
    layout.Items[static_cast<std::size_t>(i)] = RECT{x, Bar.top, x + widths[static_cast<std::size_t>(i)], Bar.bottom};
    x += widths[static_cast<std::size_t>(i)];
  }
  return layout;
}

// Window must be in the same coordinates as the Bar given to MeasureBar. The button rectangles are
// set only with a maximized child, so they are tested only then.
TBarHit BarHitTest(const TMenuBarLayout& Layout, POINT Window) {
  if (Layout.MaxChild) {
    if (PtInRect(&Layout.SystemButton, Window)) return {TBarPart::SystemMenu, -1};
    if (PtInRect(&Layout.MinimizeButton, Window)) return {TBarPart::Minimize, -1};
    if (PtInRect(&Layout.RestoreButton, Window)) return {TBarPart::Restore, -1};
    if (PtInRect(&Layout.CloseButton, Window)) return {TBarPart::Close, -1};
  }
  for (std::size_t i = 0; i < Layout.Items.size(); ++i)
    if (PtInRect(&Layout.Items[i], Window)) return {TBarPart::Item, static_cast<int>(i)};
  return {};
}

void PaintBar(HWND Wnd, HMENU Menu, HDC Dc, const RECT& Bar, const TBarLook& Look) {
  int saved = SaveDC(Dc);
  FillRect(Dc, &Bar, Background(Menu, COLOR_MENUBAR));
  // Measured afresh on each paint, so owners of owner-drawn items get WM_MEASUREITEM each time
  // before WM_DRAWITEM.
  TMenuBarLayout layout = MeasureBar(Wnd, Menu, Bar);
  if (layout.MaxChild) {
    // The child's window menu: a small page with a folded corner.
    RECT page = layout.SystemButton;
    InflateRect(&page, -3, -2);
    FillRect(Dc, &page, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(Dc, &page, GetSysColorBrush(COLOR_WINDOWTEXT));
    RECT title{page.left, page.top, page.right, page.top + 3};
    FillRect(Dc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
    struct {
      RECT* Rect;
      UINT Kind;
      TBarPart Part;
    } buttons[] = {{&layout.MinimizeButton, DFCS_CAPTIONMIN, TBarPart::Minimize},
                   {&layout.RestoreButton, DFCS_CAPTIONRESTORE, TBarPart::Restore},
                   {&layout.CloseButton, DFCS_CAPTIONCLOSE, TBarPart::Close}};
    for (auto& b : buttons) {
      RECT r = *b.Rect;
      DrawFrameControl(Dc, &r, DFC_CAPTION, b.Kind | (Look.Pressed == b.Part ? DFCS_PUSHED : 0));
    }
  }
  SelectObject(Dc, MenuFont());
  SetBkMode(Dc, TRANSPARENT);
  for (std::size_t i = 0; i < layout.Items.size(); ++i) {
    TItem item = ReadItem(Menu, static_cast<int>(i));
    RECT r = layout.Items[i];
    const bool selected = static_cast<int>(i) == Look.Selected;
    if (item.Type & MFT_OWNERDRAW) {
      // An owner-drawn item counts as selected only while its pop-up is open; when merely
      // highlighted it gets ODS_HOTLIGHT instead.
      DrawByOwner(Wnd, Menu, item, Dc, r, selected && Look.Open, Look.NoAccel, selected && !Look.Open);
      continue;
    }
    if (selected) {
      // Sunken while its pop-up is open, raised while only selected.
      DrawEdge(Dc, &r, Look.Open ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      // Moves only this local copy, so the text looks pressed in while the layout stays put.
      if (Look.Open) OffsetRect(&r, 1, 1);
    }
    SelectObject(Dc, (item.State & MFS_DEFAULT) ? BoldMenuFont() : MenuFont());
    ItemText(Dc, item.Text, r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | (Look.NoAccel ? DT_HIDEPREFIX : 0),
             Grayed(item), GetSysColor(Grayed(item) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  }
  RestoreDC(Dc, saved);
}
