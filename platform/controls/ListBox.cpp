// The "LISTBOX" class: items with texts and data, sorted under the user's
// collation without regard to case, single, multiple and extended selection
// by mouse and keys, type-ahead, owner-drawn items of fixed or variable
// height, several columns, the wheel, and the classic look.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/controls/ControlClasses.h"
#include "platform/controls/ListBoxState.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/Nls.h"

namespace {

// Typed characters join into one search text as long as no gap between two of them is longer than
// this.
constexpr DWORD TypeAheadPauseMs = 1000;

// Compares only as many units of Text as Prefix has, under the rules of the locale. An empty
// prefix fits every text.
bool startsWith(const std::u16string &Text, const std::u16string &Prefix, LCID Locale) {
  if (Text.size() < Prefix.size()) return false;
  return CompareStringW(Locale, NORM_IGNORECASE, std::u16string_view(Text).substr(0, Prefix.size()), Prefix) ==
         CSTR_EQUAL;
}

// The high bit of GetKeyState is the "down" bit. The state belongs to the message being handled,
// not to the moment of the call.
bool keyDown(int Key) { return (GetKeyState(Key) & 0x8000) != 0; }

}  // namespace

// ---- state
// ------------------------------------------------------------------------------

TListBoxState::TListBoxState(HWND W, DWORD S) : Window(W), Style(S), Locale(LOCALE_USER_DEFAULT) {
  // Taken once from the creation styles, whereas ListBoxProc reads Style anew for each message.
  // UpdateScrollBars goes by these two to know which bars the list was made with.
  ScrollV = (S & WS_VSCROLL) != 0;
  ScrollH = (S & WS_HSCROLL) != 0;
}

// Frees the items without telling the parent. An owner-drawn list is emptied through Reset first,
// which sends the WM_DELETEITEM messages.
TListBoxState::~TListBoxState() {
  for (TListItem *item : Items) delete item;
}

// The order of the tests settles mixed styles: LBS_NOSEL wins over both others, and
// LBS_EXTENDEDSEL over LBS_MULTIPLESEL.
TListBoxState::TSelection TListBoxState::Mode() const {
  if (Style & LBS_NOSEL) return TSelection::None;
  if (Style & LBS_EXTENDEDSEL) return TSelection::Extended;
  if (Style & LBS_MULTIPLESEL) return TSelection::Multiple;
  return TSelection::Single;
}

// A binary search, so the items must already be in order under the same comparison. Adding "b" to
// a, b, b, d: mid 2 is equal, so lo becomes 3; mid 3 is "d", so hi becomes 3, and the new item
// goes in at 3.
std::int32_t TListBoxState::SortedPosition(const std::u16string& Text, ULONG_PTR Data) {
  // After the items that sort equal, as items added in order stay in order.
  std::int32_t lo = 0, hi = Count();
  const bool byParent = !HasStrings();
  const std::string key = byParent ? std::string() : CollationSortKey(Locale, NORM_IGNORECASE, Text);
  while (lo < hi) {
    std::int32_t mid = (lo + hi) / 2;
    int order;
    // The parent knows the order of items without strings. It gets the list's item as item 1 and
    // the new one, which has no index yet, as item 2; the answer is negated because the search
    // wants the new item compared with the old.
    if (byParent) {
      COMPAREITEMSTRUCT c{ODT_LISTBOX, static_cast<UINT>(GetWindowLongPtrW(Window, GWLP_ID)), Window,
                          static_cast<UINT>(mid), Items[mid]->Data, static_cast<UINT>(-1), Data, Locale};
      // Item 1 compared with item 2: -1, 0 or 1.
      order = -static_cast<int>(SendMessageW(Notify, WM_COMPAREITEM, c.CtlID, reinterpret_cast<LPARAM>(&c)));
    } else {
      // Sort keys are made when a search first meets the item and then kept, so later searches
      // only compare keys. LB_SETLOCALE must clear them, as keys of different locales cannot be
      // compared.
      if (Items[mid]->SortKey.empty()) Items[mid]->SortKey = CollationSortKey(Locale, NORM_IGNORECASE, Items[mid]->Text);
      order = key.compare(Items[mid]->SortKey);
    }
    if (order < 0) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// The list owns the new item. An index outside the list means the end, which is how
// LB_INSERTSTRING with -1 appends.
std::int32_t TListBoxState::InsertItem(std::int32_t Index, std::u16string Text, ULONG_PTR Data) {
  if (Index < 0 || Index > Count()) Index = Count();
  auto *item = new TListItem{std::move(Text), Data, false, ItemHeight, {}};
  Items.insert(Items.begin() + Index, item);
  // Indices at or behind the new item move with their items: CurSel 2 becomes 3 after an insertion
  // at 2 but stays 2 after one at 3. An index of -1 is never touched.
  if (CurSel >= Index) ++CurSel;
  if (Caret >= Index) ++Caret;
  if (Anchor >= Index) ++Anchor;
  // The item must be in the list by now, because MeasureItem reads its data and stores its height
  // through the index.
  if (Variable()) MeasureItem(Index);
  UpdateScrollBars();
  InvalidateAll();
  return Index;
}

// Returns the number of items left, or LB_ERR for an index that names no item.
std::int32_t TListBoxState::DeleteItem(std::int32_t Index) {
  if (!Valid(Index)) return LB_ERR;
  TListItem *item = Items[Index];
  // The parent hears of the deletion while the item is still in the list and its data can still be
  // passed on.
  if (OwnerDraw() && !NoData()) {
    DELETEITEMSTRUCT d{ODT_LISTBOX, static_cast<UINT>(GetWindowLongPtrW(Window, GWLP_ID)), static_cast<UINT>(Index),
                       Window, item->Data};
    SendMessageW(Notify, WM_DELETEITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
  }
  Items.erase(Items.begin() + Index);
  delete item;
  // Indices behind the deleted item move up by one. An index on the item itself is dropped in
  // single selection; in the other modes it stays in place or falls back to the new last item, and
  // becomes -1 when the list is now empty.
  auto shift = [&](std::int32_t &v) {
    if (v == Index)
      v = Mode() == TSelection::Single ? -1 : std::min(Index, Count() - 1);
    else if (v > Index)
      --v;
  };
  shift(CurSel);
  shift(Caret);
  shift(Anchor);
  // With fewer items the old Top could leave empty rows at the bottom, so it is held to the new
  // MaxTop.
  Top = std::clamp(Top, 0, MaxTop());
  UpdateScrollBars();
  InvalidateAll();
  return Count();
}

// Goes from the last item to the first and removes each one right after its message, so that the
// indices the parent is given still match the list.
void TListBoxState::Reset() {
  while (!Items.empty()) {
    std::int32_t last = Count() - 1;
    if (OwnerDraw() && !NoData()) {
      DELETEITEMSTRUCT d{ODT_LISTBOX, static_cast<UINT>(GetWindowLongPtrW(Window, GWLP_ID)), static_cast<UINT>(last),
                         Window, Items[last]->Data};
      SendMessageW(Notify, WM_DELETEITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    }
    delete Items[last];
    Items.pop_back();
  }
  CurSel = Caret = Anchor = -1;
  Top = 0;
  UpdateScrollBars();
  InvalidateAll();
}

std::int32_t TListBoxState::SetCount(std::int32_t N) {
  // Only a list that keeps no data can have its length set outright. Its items are placeholders
  // with empty text and zero data, so dropping some sends no WM_DELETEITEM.
  if (!NoData()) return LB_ERR;
  if (N < 0) N = 0;
  while (Count() > N) {
    delete Items.back();
    Items.pop_back();
  }
  Items.reserve(static_cast<std::size_t>(N));
  while (Count() < N) Items.push_back(new TListItem{std::u16string(), 0, false, ItemHeight, {}});
  // An index past the new end is dropped rather than moved to the last item, unlike in DeleteItem.
  for (std::int32_t *v : {&CurSel, &Caret, &Anchor})
    if (*v >= N) *v = -1;
  Top = std::clamp(Top, 0, MaxTop());
  UpdateScrollBars();
  InvalidateAll();
  return LB_OKAY;
}

// Searches in a ring: begins after Start and tries Start itself last. With 5 items and Start 3 the
// order is 4, 0, 1, 2, 3; with Start -1 it is 0 to 4.
std::int32_t TListBoxState::Find(std::int32_t Start, const std::u16string &Text, bool Exact) const {
  const std::int32_t n = Count();
  if (n == 0) return LB_ERR;
  // An index outside the list means a search from the top.
  if (Start < -1 || Start >= n) Start = -1;
  for (std::int32_t k = 1; k <= n; ++k) {
    std::int32_t i = (Start + k) % n;
    const TListItem &item = *Items[i];
    bool hit;
    if (!HasStrings())
      hit = item.Data == reinterpret_cast<ULONG_PTR>(Text.c_str());
    else if (Exact)
      hit = CompareStringW(Locale, NORM_IGNORECASE, item.Text, Text) == CSTR_EQUAL;
    else
      hit = startsWith(item.Text, Text, Locale);
    if (hit) return i;
  }
  return LB_ERR;
}

// Single selection lives in CurSel alone; the other modes keep a flag in each item. Callers should
// ask here rather than read the flag.
bool TListBoxState::IsSelected(std::int32_t Index) const {
  if (!Valid(Index)) return false;
  return Mode() == TSelection::Single ? Index == CurSel : Items[Index]->Selected;
}

// Counts the flags of the items, which SelectOnly does not set in single selection, so the result
// has meaning only for multiple and extended lists.
std::int32_t TListBoxState::SelectedCount() const {
  return static_cast<std::int32_t>(std::count_if(Items.begin(), Items.end(), [](auto *i) { return i->Selected; }));
}

// An index of -1 clears the selection. No notice goes to the parent from here, so messages sent by
// the program can use it as well as the user's actions.
void TListBoxState::SelectOnly(std::int32_t Index) {
  if (Mode() == TSelection::Single || Mode() == TSelection::None) {
    if (CurSel == Index) return;
    // Both the row that loses the selection and the row that gains it need painting, hence one
    // call on each side of the assignment.
    InvalidateItem(CurSel);
    CurSel = Valid(Index) ? Index : -1;
    InvalidateItem(CurSel);
    return;
  }
  // Only items whose flag really changes are repainted, which keeps a long list from flickering.
  for (std::int32_t i = 0; i < Count(); ++i) {
    bool want = i == Index;
    if (Items[i]->Selected != want) {
      Items[i]->Selected = want;
      InvalidateItem(i);
    }
  }
}

// The ends may come in either order and may lie outside the list. For an empty list LB_SETSEL
// passes 0 and -1: they are swapped and clipped to 0 and -1, and the loop does not run.
void TListBoxState::SelectRange(std::int32_t From, std::int32_t To, bool Select) {
  if (From > To) std::swap(From, To);
  From = std::max(From, 0);
  To = std::min(To, Count() - 1);
  for (std::int32_t i = From; i <= To; ++i) {
    if (Items[i]->Selected != Select) {
      Items[i]->Selected = Select;
      InvalidateItem(i);
    }
  }
}

// Moves the caret only. Selection, anchor and scroll position are left to the caller.
void TListBoxState::SetCaret(std::int32_t Index) {
  if (Caret == Index) return;
  InvalidateItem(Caret);
  Caret = Index;
  InvalidateItem(Caret);
}

RECT TListBoxState::Client() const {
  RECT r{};
  GetClientRect(Window, &r);
  return r;
}

// Never less than one pixel, so that the loops adding up heights always advance. An index outside
// the list gets the common height.
std::int32_t TListBoxState::HeightOf(std::int32_t Index) const {
  if (Variable() && Valid(Index)) return std::max(1, Items[Index]->Height);
  return std::max(1, ItemHeight);
}

// Counts whole rows only: a client height of 100 with rows of 16 gives 6.
std::int32_t TListBoxState::RowsPerColumn() const {
  return std::max(1, static_cast<std::int32_t>(Client().bottom) / std::max(1, ItemHeight));
}

// The unit depends on the layout: columns in a multi-column list, rows otherwise. Callers multiply
// by RowsPerColumn where they need items. For rows of their own heights the answer also depends on
// Top, as the count starts there.
std::int32_t TListBoxState::VisibleCount() const {
  RECT c = Client();
  if (MultiColumn()) return std::max<std::int32_t>(1, c.right / std::max(1, ColumnWidth));
  if (!Variable()) return std::max<std::int32_t>(1, c.bottom / std::max(1, ItemHeight));
  std::int32_t y = 0, n = 0;
  for (std::int32_t i = Top; i < Count() && y + HeightOf(i) <= c.bottom; ++i, ++n) y += HeightOf(i);
  // Even when the first row is taller than the window it counts as one, so paging still moves.
  return std::max(1, n);
}

// The largest Top that still fills the window with items.
std::int32_t TListBoxState::MaxTop() const {
  if (Count() == 0) return 0;
  RECT c = Client();
  if (MultiColumn()) {
    std::int32_t rows = RowsPerColumn();
    // Rounded up, so a last column that is partly filled counts. With 23 items, 5 rows and 2
    // visible columns there are 5 columns, and the result is (5 - 2) * 5 = 15.
    std::int32_t columns = (Count() + rows - 1) / rows;
    return std::max(0, columns - VisibleCount()) * rows;
  }
  if (!Variable()) return std::max(0, Count() - VisibleCount());
  // Fits items from the end upwards until one no longer goes in. The last item may be taller than
  // the window; then it is itself the top.
  std::int32_t y = 0, i = Count();
  while (i > 0 && y + HeightOf(i - 1) <= c.bottom) y += HeightOf(--i);
  return std::min(i, Count() - 1);
}

// Client coordinates relative to Top, also for items scrolled out of view, which lie at negative
// positions or past the far edge.
RECT TListBoxState::ItemRect(std::int32_t Index) const {
  RECT c = Client();
  if (MultiColumn()) {
    std::int32_t rows = RowsPerColumn();
    std::int32_t rel = Index - Top;
    // Division in C++ rounds towards zero, so items before Top need rounding down by hand. With 5
    // rows, rel -1 gives column -1 and row 4: the bottom of the column just left of the view.
    std::int32_t column = rel >= 0 ? rel / rows : -((-rel + rows - 1) / rows);
    std::int32_t row = rel - column * rows;
    return RECT{column * ColumnWidth, row * ItemHeight, (column + 1) * ColumnWidth, (row + 1) * ItemHeight};
  }
  std::int32_t y = 0;
  if (!Variable()) {
    y = (Index - Top) * ItemHeight;
  } else if (Index >= Top) {
    for (std::int32_t i = Top; i < Index; ++i) y += HeightOf(i);
  } else {
    for (std::int32_t i = Index; i < Top; ++i) y -= HeightOf(i);
  }
  return RECT{0, y, c.right, y + HeightOf(Index)};
}

// Gives the nearest item even for a point off the list, with Outside set, so that a drag can go on
// past the edges while a click can be refused. The result is -1 only when the list is empty.
std::int32_t TListBoxState::ItemAt(POINT P, bool &Outside) const {
  RECT c = Client();
  Outside = P.x < 0 || P.y < 0 || P.x >= c.right || P.y >= c.bottom;
  if (Count() == 0) return -1;
  if (MultiColumn()) {
    std::int32_t rows = RowsPerColumn();
    std::int32_t column = std::max(0, static_cast<int>(P.x)) / std::max(1, ColumnWidth);
    std::int32_t row = std::clamp(static_cast<std::int32_t>(P.y) / std::max(1, ItemHeight), 0, rows - 1);
    std::int32_t i = Top + column * rows + row;
    // The free places after the last item in its column count as outside.
    if (i >= Count()) {
      Outside = true;
      i = Count() - 1;
    }
    return i;
  }
  // Above the list the nearest item is the one just scrolled out, or the first item when Top is 0.
  if (P.y < 0) return std::max(0, Top - 1);
  std::int32_t y = 0;
  // Runs on past the bottom of the window, so a point below it finds the item that would lie
  // there.
  for (std::int32_t i = Top; i < Count(); ++i) {
    y += HeightOf(i);
    if (P.y < y) return i;
  }
  Outside = true;
  return Count() - 1;
}

// Every change of scroll position by the user ends here, so callers may pass any number and leave
// the limits to this method.
void TListBoxState::SetTop(std::int32_t Index) {
  Index = std::clamp(Index, 0, MaxTop());
  // ItemRect and the scroll bar count whole columns from Top, so Top must be the first item of a
  // column: with 5 rows, 7 becomes 5.
  if (MultiColumn()) Index -= Index % RowsPerColumn();
  if (Index == Top) return;
  Top = Index;
  UpdateScrollBars();
  InvalidateAll();
}

// Scrolls no further than needed: an item above the view becomes the first shown, one below it the
// last.
void TListBoxState::EnsureVisible(std::int32_t Index) {
  if (!Valid(Index)) return;
  if (Index < Top) {
    SetTop(Index);
    return;
  }
  if (MultiColumn()) {
    std::int32_t rows = RowsPerColumn();
    std::int32_t lastVisible = Top + VisibleCount() * rows - 1;
    // With 5 rows, 2 visible columns and Top 0, item 12 lies in column 2, so Top becomes (2 - 2 +
    // 1) * 5 = 5 and columns 1 and 2 are shown.
    if (Index > lastVisible) SetTop((Index / rows - VisibleCount() + 1) * rows);
    return;
  }
  RECT c = Client();
  RECT r = ItemRect(Index);
  // A row cut by the bottom edge counts as hidden.
  if (r.bottom <= c.bottom) return;
  if (!Variable()) {
    // Makes Index the last whole row: item 12 with 6 visible rows gives Top 7.
    SetTop(Index - VisibleCount() + 1);
    return;
  }
  // Rows of different heights cannot be counted back, so heights are added upwards from Index
  // while they fit.
  std::int32_t top = Index, y = HeightOf(Index);
  while (top > 0 && y + HeightOf(top - 1) <= c.bottom) y += HeightOf(--top);
  SetTop(top);
}

void TListBoxState::UpdateScrollBars() {
  // While redrawing is off the bars are left alone; WM_SETREDRAW calls this again when it is
  // turned back on.
  if (!Redraw) return;
  // The bars are painted with the next paint of the window, not once per change.
  RedrawWindow(Window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  if (MultiColumn()) {
    if (!ScrollH) return;
    std::int32_t rows = RowsPerColumn();
    std::int32_t columns = (Count() + rows - 1) / rows;
    // The horizontal bar counts columns, not items, and `scroll` multiplies back. The range
    // includes its end: 5 columns give 0 to 4, and with a page of 2 the thumb stops at 3, which
    // matches MaxTop divided by the rows.
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, columns - 1),
                  static_cast<UINT>(VisibleCount()),
                  Top / rows,
                  0};
    // Asks for a bar that is greyed when there is nothing to scroll instead of one that vanishes.
    if (Style & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(Window, SB_HORZ, &si, FALSE);
    return;
  }
  if (ScrollH) {
    // One column has nothing to scroll sideways.
    SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    SetScrollInfo(Window, SB_HORZ, &none, FALSE);
  }
  if (!ScrollV) return;
  SCROLLINFO si{
      sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count() - 1), static_cast<UINT>(VisibleCount()), Top,
      0};
  if (Style & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(Window, SB_VERT, &si, FALSE);
}

// Works out the rectangle from the present Top, so it must run before a change of scroll position,
// not after it. Invalid indices such as -1 are ignored, which lets callers pass an old CurSel or
// Caret unchecked.
void TListBoxState::InvalidateItem(std::int32_t Index) {
  if (!Redraw || !Valid(Index)) return;
  RECT r = ItemRect(Index);
  InvalidateRect(Window, &r, TRUE);
}

void TListBoxState::InvalidateAll() {
  if (Redraw) InvalidateRect(Window, nullptr, TRUE);
}

// Focus changes and lack of space are reported always, other codes only with LBS_NOTIFY or when
// the list belongs to a combo box. The message is sent, not posted, so the parent's handler runs
// before the caller goes on.
void TListBoxState::NotifyParent(WORD Code) const {
  if (!Notify) return;
  const bool always = Code == LBN_SETFOCUS || Code == LBN_KILLFOCUS || Code == LBN_ERRSPACE;
  if (!always && !(Style & LBS_NOTIFY) && !Combo) return;
  auto id = static_cast<WORD>(GetWindowLongPtrW(Window, GWLP_ID));
  SendMessageW(Notify, WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(Window));
}

// Index -1 asks for the common height, an index in a variable list for that item's own. A list
// inside a combo box asks the combo's parent, under the combo's type and id.
void TListBoxState::MeasureItem(std::int32_t Index) {
  MEASUREITEMSTRUCT m{Combo ? ODT_COMBOBOX : ODT_LISTBOX,
                      static_cast<UINT>(GetWindowLongPtrW(Combo ? Combo : Window, GWLP_ID)),
                      static_cast<UINT>(Index < 0 ? 0 : Index),
                      static_cast<UINT>(Client().right),
                      static_cast<UINT>(ItemHeight),
                      Valid(Index) ? Items[Index]->Data : 0};
  HWND to = Combo ? GetParent(Combo) : Notify;
  if (to) SendMessageW(to, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
  // Held between 1 and 255, the same range LB_SETITEMHEIGHT accepts: an answer of 300 becomes 255.
  const auto h = static_cast<std::int32_t>(std::max<UINT>(1, std::min<UINT>(m.itemHeight, 255)));
  if (Valid(Index) && Variable())
    Items[Index]->Height = h;
  else
    ItemHeight = h;
}

void TListBoxState::DrawItem(HDC DC, std::int32_t Index, UINT Action) {
  RECT r = ItemRect(Index);
  const bool selected = IsSelected(Index);
  // In multiple and extended lists the focus frame waits until the keyboard has been used, which
  // sets CaretShown. The list of a combo box never shows one.
  const bool focus = Focused && Index == Caret && (CaretShown || Mode() == TSelection::Single) && !Combo;
  const bool enabled = IsWindowEnabled(Window);
  // The parent draws everything, selection and focus included, and learns of both through the
  // state flags.
  if (OwnerDraw()) {
    UINT state = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    HWND owner = Combo ? Combo : Window;
    DRAWITEMSTRUCT d{Combo ? ODT_COMBOBOX : ODT_LISTBOX,
                     static_cast<UINT>(GetWindowLongPtrW(owner, GWLP_ID)),
                     static_cast<UINT>(Index),
                     Action,
                     state,
                     owner,
                     DC,
                     r,
                     Valid(Index) ? Items[Index]->Data : 0};
    HWND to = Combo ? GetParent(Combo) : Notify;
    if (to) SendMessageW(to, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    return;
  }
  if (!Valid(Index)) return;
  COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  if (selected) {
    FillRect(DC, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkColor(DC, GetSysColor(COLOR_HIGHLIGHT));
  }
  // An ordinary row keeps the text colour already in the DC, which the parent may have set in
  // answer to WM_CTLCOLORLISTBOX. Selected and disabled rows change it, and it is put back below
  // for the next row.
  COLORREF oldText = selected || !enabled ? SetTextColor(DC, text) : GetTextColor(DC);
  SetBkMode(DC, TRANSPARENT);
  const std::u16string &s = Items[Index]->Text;
  RECT t{r.left + 2, r.top, r.right - 2, r.bottom};
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
  UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;
  if (Style & LBS_USETABSTOPS) format |= DT_EXPANDTABS;
  DrawTextW(DC, s.c_str(), static_cast<int>(s.size()), &t, format);
  SetTextColor(DC, oldText);
  if (focus) DrawFocusRect(DC, &r);
}

void TListBoxState::Paint(HDC DC) {
  RECT c = Client();
  HWND colours = Combo ? Combo : Notify;
  // The parent, or the combo box, may set text and background colours in the DC and return a
  // brush. Without a brush the system's window colours are used for all three.
  auto brush = colours
                   ? reinterpret_cast<HBRUSH>(SendMessageW(colours, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(DC),
                                                           reinterpret_cast<LPARAM>(Window)))
                   : nullptr;
  if (!brush) {
    brush = GetSysColorBrush(COLOR_WINDOW);
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(DC, GetSysColor(COLOR_WINDOW));
  }
  // Covers the whole client area, which is why WM_ERASEBKGND has nothing to do.
  FillRect(DC, &c, brush);
  HGDIOBJ oldFont = SelectObject(DC, Font ? Font : GetStockObject(DEFAULT_GUI_FONT));
  // Remembered because a selected row changes the background colour; the loop sets it again before
  // each row.
  COLORREF bk = GetBkColor(DC);
  for (std::int32_t i = Top; i < Count(); ++i) {
    RECT r = ItemRect(i);
    // Stops at the first item wholly past the edge, so a row or column that is partly visible is
    // still painted.
    if (MultiColumn() ? r.left >= c.right : r.top >= c.bottom) break;
    SetBkColor(DC, bk);
    DrawItem(DC, i, ODA_DRAWENTIRE);
  }
  // The drop-down list of a combo box is a pop-up: it draws its own frame.
  if (Combo && !(GetWindowLongPtrW(Window, GWL_STYLE) & WS_CHILD)) FrameRect(DC, &c, GetSysColorBrush(COLOR_WINDOWFRAME));
  // An empty focused list shows its focus on the first row.
  if (Count() == 0 && Focused && !OwnerDraw() && !Combo) {
    RECT r{0, 0, c.right, ItemHeight};
    DrawFocusRect(DC, &r);
  }
  SelectObject(DC, oldFont);
}

namespace {

// ---- the window procedure
// -----------------------------------------------------------------

// The item height of the list's font.
std::int32_t lineHeightOf(HWND Window, HFONT Font) {
  HDC dc = GetDC(Window);
  HGDIOBJ old = SelectObject(dc, Font ? Font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The old font must be back in the DC before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(Window, dc);
  return std::max<std::int32_t>(1, tm.tmHeight);
}

// A user's change of the selection: the new caret, selected by the list's
// mode and the modifier keys.
void userSelect(TListBoxState &S, std::int32_t Index, bool Shift, bool Ctrl, bool ByMouse) {
  // Serves mouse, keys and type-ahead alike. Whatever the mode, the caret moves and the item is
  // scrolled into view; LBN_SELCHANGE follows only when the selection really changed.
  if (!S.Valid(Index)) return;
  bool changed = false;
  switch (S.Mode()) {
    case TListBoxState::TSelection::None: break;
    case TListBoxState::TSelection::Single:
      changed = S.CurSel != Index;
      S.SelectOnly(Index);
      break;
    case TListBoxState::TSelection::Multiple:
      // In a multiple list only a click switches an item here. Keys and dragging move the caret,
      // and the space bar does the switching in keyDown.
      if (ByMouse) {
        S.Items[Index]->Selected = !S.Items[Index]->Selected;
        S.InvalidateItem(Index);
        changed = true;
      }
      break;
    case TListBoxState::TSelection::Extended: {
      if (Shift) {
        // The range runs from the anchor, which stays where it is, so that further Shift steps
        // grow or shrink the same range. Without an anchor the range is the item alone.
        std::int32_t anchor = S.Valid(S.Anchor) ? S.Anchor : Index;
        // The flags are cleared and set again below, so a change can only be seen against a copy.
        // With anchor 2 and items 2 to 5 selected, Shift and item 4 leaves 2 to 4, and item 5
        // makes the difference.
        std::vector<bool> before;
        for (auto *i : S.Items) before.push_back(i->Selected);
        // With Ctrl held the range is added to what was selected before.
        if (!Ctrl) S.SelectOnly(-1);
        S.SelectRange(anchor, Index, true);
        for (std::int32_t i = 0; i < S.Count(); ++i) changed |= before[i] != S.Items[i]->Selected;
      } else if (Ctrl) {
        if (ByMouse) {
          S.Items[Index]->Selected = !S.Items[Index]->Selected;
          S.InvalidateItem(Index);
          S.Anchor = Index;
          changed = true;
        }
      } else {
        // Must be worked out before SelectOnly: nothing changes only if this item was already the
        // one selected.
        changed = S.SelectedCount() != 1 || !S.Items[Index]->Selected;
        S.SelectOnly(Index);
        S.Anchor = Index;
      }
      break;
    }
  }
  S.SetCaret(Index);
  // In an extended list the branches above have already dealt with the anchor; in the other modes
  // it follows the caret.
  if (S.Mode() != TListBoxState::TSelection::Extended || (!Shift && !(Ctrl && !ByMouse))) {
    if (S.Mode() != TListBoxState::TSelection::Extended) S.Anchor = Index;
  }
  S.EnsureVisible(Index);
  // Comes last, so that a parent asking for the selection or the caret from its handler sees the
  // finished state.
  if (changed) S.NotifyParent(LBN_SELCHANGE);
}

void keyDown(TListBoxState &S, WPARAM Key) {
  const bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL);
  const std::int32_t n = S.Count();
  if (n == 0) return;
  // A single-selection list without a caret goes on from its selected item.
  std::int32_t caret = S.Valid(S.Caret) ? S.Caret : (S.Mode() == TListBoxState::TSelection::Single ? S.CurSel : -1);
  // In one column a page keeps one row of the old view in sight: 10 visible rows move by 9. With
  // several columns a page is all the visible columns.
  const std::int32_t page = std::max(1, S.MultiColumn() ? S.RowsPerColumn() * S.VisibleCount() : S.VisibleCount() - 1);
  const std::int32_t rows = S.RowsPerColumn();
  std::int32_t to = caret;
  switch (Key) {
    // With no current item, each of these movement keys goes to the first item.
    case VK_UP: to = caret < 0 ? 0 : caret - 1; break;
    case VK_DOWN: to = caret < 0 ? 0 : caret + 1; break;
    case VK_LEFT: to = caret < 0 ? 0 : caret - (S.MultiColumn() ? rows : 1); break;
    case VK_RIGHT: to = caret < 0 ? 0 : caret + (S.MultiColumn() ? rows : 1); break;
    case VK_PRIOR: to = caret < 0 ? 0 : caret - page; break;
    case VK_NEXT: to = caret < 0 ? 0 : caret + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      // Here the space bar switches the caret's item and leaves the others as they are. In an
      // extended list without Ctrl it selects as a plain click would.
      if (S.Mode() == TListBoxState::TSelection::Multiple ||
          (S.Mode() == TListBoxState::TSelection::Extended && ctrl)) {
        if (!S.Valid(caret)) return;
        S.Items[caret]->Selected = !S.Items[caret]->Selected;
        S.InvalidateItem(caret);
        S.Anchor = caret;
        S.CaretShown = true;
        S.NotifyParent(LBN_SELCHANGE);
      } else if (S.Mode() == TListBoxState::TSelection::Extended && S.Valid(caret)) {
        userSelect(S, caret, shift, false, false);
      }
      return;
    default: return;
  }
  // Steps past either end stop at the last item there: from 15, a page of 9 in a list of 20 gives
  // 24 and ends at 19.
  to = std::clamp(to, 0, n - 1);
  S.CaretShown = true;
  // In these cases the caret travels without touching the selection, so the user can reach an item
  // and then switch it with the space bar.
  if (S.Mode() == TListBoxState::TSelection::Multiple ||
      (S.Mode() == TListBoxState::TSelection::Extended && ctrl && !shift)) {
    S.SetCaret(to);
    S.EnsureVisible(to);
    return;
  }
  userSelect(S, to, shift, ctrl, false);
}

void typeAhead(TListBoxState &S, char16_t Ch) {
  // Codes below 0x20 are control characters such as Enter, Escape and Backspace, not text to
  // search for.
  if (!S.HasStrings() || S.Count() == 0 || Ch < 0x20) return;
  const DWORD now = GetMessageTime();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
  // that is 32 ms.
  if (now - S.TypedTime > TypeAheadPauseMs) S.Typed.clear();
  S.TypedTime = now;
  S.Typed.push_back(Ch);
  // Find begins after its Start, so passing caret - 1 lets the current item match again as the
  // text grows. Without a caret that gives -2, which Find turns into a search from the top.
  std::int32_t caret = S.Valid(S.Caret) ? S.Caret : -1;
  // A first letter moves on from the current item; more letters refine it.
  std::int32_t found = S.Find(S.Typed.size() == 1 ? caret : caret - 1, S.Typed, false);
  // In Sand, Sea, Sun a first "s" finds Sand. A second makes "ss", which nothing starts with, so
  // the search falls back to "s" after the caret and finds Sea.
  if (found < 0 && S.Typed.size() > 1 &&
      std::all_of(S.Typed.begin(), S.Typed.end(), [&](char16_t c) { return c == S.Typed[0]; })) {
    // The same letter again and again steps through the items it starts.
    found = S.Find(caret, S.Typed.substr(0, 1), false);
  }
  if (found >= 0) {
    S.CaretShown = true;
    userSelect(S, found, false, false, false);
  }
}

void mouseDown(TListBoxState &S, POINT P, WPARAM Keys) {
  // The list of a combo box must not take the focus.
  if (!S.Combo && GetFocus() != S.Window) SetFocus(S.Window);
  bool outside = false;
  std::int32_t i = S.ItemAt(P, outside);
  if (i < 0 || outside) return;
  const bool shift = Keys & MK_SHIFT, ctrl = Keys & MK_CONTROL;
  // Kept to learn whether userSelect had to scroll the item into view.
  const std::int32_t top = S.Top;
  userSelect(S, i, shift, ctrl, true);
  // A partly hidden item scrolls into view: another item now lies under
  // the pointer, which must not take the choice before the pointer moves.
  S.PressPoint = P;
  S.PressScrolled = S.Top != top;
  S.Tracking = true;
  // With the capture, moves and the release of the button arrive here even when the pointer has
  // left the window.
  SetCapture(S.Window);
}

void mouseMove(TListBoxState &S, POINT P) {
  if (!S.Tracking) return;
  // After such a scroll, moves smaller than the system's drag distance in both directions are
  // ignored. The first larger one ends the wait for the rest of the drag.
  if (S.PressScrolled) {
    if (std::abs(P.x - S.PressPoint.x) < GetSystemMetrics(SM_CXDRAG) &&
        std::abs(P.y - S.PressPoint.y) < GetSystemMetrics(SM_CYDRAG))
      return;
    S.PressScrolled = false;
  }
  bool outside = false;
  RECT c = S.Client();
  // Dragging beyond the list scrolls it a row at a time.
  if (!S.MultiColumn()) {
    if (P.y < 0 && S.Top > 0)
      S.SetTop(S.Top - 1);
    else if (P.y >= c.bottom && S.Top < S.MaxTop())
      S.SetTop(S.Top + 1);
  }
  std::int32_t i = S.ItemAt(P, outside);
  // Moves within the same item end here, so a drag acts once per item and not once per mouse
  // message.
  if (!S.Valid(i) || i == S.Caret) return;
  switch (S.Mode()) {
    case TListBoxState::TSelection::Single: userSelect(S, i, false, false, false); break;
    // Dragging acts like Shift: it extends from the anchor set by the press. With Ctrl held, items
    // selected before stay selected.
    case TListBoxState::TSelection::Extended: userSelect(S, i, true, keyDown(VK_CONTROL), false); break;
    default: S.SetCaret(i); break;
  }
}

// Works on the list's own Top; the thumb position comes from GetScrollInfo, which gives the full
// 32 bits where the message itself carries only 16.
void scroll(TListBoxState &S, WORD Code, bool Horizontal) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(S.Window, Horizontal ? SB_HORZ : SB_VERT, &si);
  // Bar positions are columns in a multi-column list, so each is worth RowsPerColumn items. A page
  // there is all visible columns; in one column it is one row less than the view.
  const std::int32_t unit = S.MultiColumn() ? S.RowsPerColumn() : 1;
  const std::int32_t page = std::max(1, S.VisibleCount() - (S.MultiColumn() ? 0 : 1)) * unit;
  std::int32_t top = S.Top;
  switch (Code) {
    case SB_LINEUP: top -= unit; break;
    case SB_LINEDOWN: top += unit; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = si.nTrackPos * unit; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = S.MaxTop(); break;
    default: return;
  }
  S.SetTop(top);
}

// Returns the length without the closing zero. A null Buffer asks for the length only, so the
// caller can make room for that many units plus one before it asks for the text.
LRESULT copyItemText(const TListBoxState &S, std::int32_t Index, WCHAR *Buffer) {
  if (!S.Valid(Index)) return LB_ERR;
  const TListItem &item = *S.Items[Index];
  // A list without strings hands out the item's data value, and its size in bytes as the length.
  if (!S.HasStrings()) {
    if (Buffer) std::memcpy(Buffer, &item.Data, sizeof item.Data);
    return sizeof item.Data;
  }
  if (Buffer) {
    std::copy(item.Text.begin(), item.Text.end(), Buffer);
    Buffer[item.Text.size()] = 0;
  }
  return static_cast<LRESULT>(item.Text.size());
}

// In a list without strings LParam is a data value and must not be read as a pointer.
std::u16string textParam(const TListBoxState &S, LPARAM L) {
  if (!S.HasStrings()) return {};
  const auto *p = reinterpret_cast<const WCHAR *>(L);
  return p ? std::u16string(p) : std::u16string();
}

}  // namespace

// The state hangs on the window's extra bytes at offset 0, from WM_NCCREATE until WM_NCDESTROY
// sets them to zero; outside that span the result is null.
TListBoxState *ListBoxStateOf(HWND Window) { return reinterpret_cast<TListBoxState *>(GetWindowLongPtrW(Window, 0)); }

namespace {

// Without LBS_NOINTEGRALHEIGHT a list shows whole rows only: a window height
// that would leave part of a row at the bottom is cut to the rows that fit
// (never below one row). Lists of rows of their own heights keep any height.
int integralWindowHeight(HWND W, const TListBoxState &S, int WindowHeight) {
  if ((S.Style & LBS_NOINTEGRALHEIGHT) || S.Variable() || S.ItemHeight <= 0) return WindowHeight;
  RECT window{}, client{};
  GetWindowRect(W, &window);
  GetClientRect(W, &client);
  // What the window adds around the client area: borders and, if shown, a horizontal bar.
  const int frame = (window.bottom - window.top) - client.bottom;
  // A height in pixels, not a count. With rows of 16, a frame of 4 and a window of 105 this is
  // 101; the remainder 5 is cut off, leaving 100, the frame and six rows.
  const int rows = WindowHeight - frame;
  if (rows <= S.ItemHeight) return WindowHeight;
  return WindowHeight - rows % S.ItemHeight;
}

// Cuts the height last asked for again, after the rows changed their height.
void applyIntegralHeight(HWND W, const TListBoxState &S) {
  RECT r{};
  GetWindowRect(W, &r);
  // Starts from the height asked for, not the one already cut, so that changes of font do not eat
  // up the window. Asked 105 with a frame of 4, rows of 16 give 100; a later change to 20 gives
  // 104, where starting from 100 would give 84.
  const int height = S.RequestedHeight >= 0 ? S.RequestedHeight : r.bottom - r.top;
  SetWindowPos(W, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// WM_NCCREATE makes the state, WM_NCDESTROY frees it, and the messages between work on it. Changes
// made by the program through LB_ messages send no LBN_SELCHANGE; only the user's actions do.
LRESULT ListBoxProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) EnsureControlDrawing();
  TListBoxState *s = ListBoxStateOf(W);
  if (Msg == WM_NCCREATE) {
    const auto *cs = reinterpret_cast<const CREATESTRUCTW *>(LParam);
    s = new TListBoxState(W, cs->style);
    s->Notify = cs->hwndParent;
    SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(s));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  // Messages that come before the state exists or after it is gone get the default treatment.
  if (!s) return DefWindowProcW(W, Msg, WParam, LParam);
  TListBoxState &S = *s;
  // The style can be changed while the window lives, so it is read again for every message.
  S.Style = static_cast<DWORD>(GetWindowLongPtrW(W, GWL_STYLE));
  switch (Msg) {
    case WM_CREATE:
      // The order matters: the font gives a first row height, the parent of an owner-drawn list
      // may replace it, and only then can the window be cut to whole rows. Lists with rows of
      // their own heights are measured item by item in InsertItem.
      S.ItemHeight = lineHeightOf(W, S.Font);
      if (S.OwnerDraw() && !S.Variable()) S.MeasureItem(-1);
      S.RequestedHeight = reinterpret_cast<const CREATESTRUCTW *>(LParam)->cy;
      applyIntegralHeight(W, S);
      S.UpdateScrollBars();
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto *pos = reinterpret_cast<WINDOWPOS *>(LParam);
      if (!(pos->flags & SWP_NOSIZE)) {
        // The wish is noted before the cut, so that applyIntegralHeight can start from it later.
        S.RequestedHeight = pos->cy;
        pos->cy = integralWindowHeight(W, S, pos->cy);
      }
      return DefWindowProcW(W, Msg, WParam, LParam);
    }
    case WM_NCDESTROY: {
      // Must come while the state is still attached, as the parent is told of each item and may
      // send messages back to the list.
      if (S.OwnerDraw()) S.Reset();
      // Detached before it is freed, so that a late message finds null instead of a dead state.
      SetWindowLongPtrW(W, 0, 0);
      delete s;
      return DefWindowProcW(W, Msg, WParam, LParam);
    }
    case WM_PAINT: {
      // A DC in WParam means that the caller wants the list drawn there; BeginPaint is then not
      // used.
      if (WParam) {
        S.Paint(reinterpret_cast<HDC>(WParam));
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) S.Paint(dc);
      EndPaint(W, &ps);
      return 0;
    }
    // Says the background is done. Paint fills it anyway, and erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      // A larger window lowers MaxTop, so Top may have to move back to keep the window filled.
      S.Top = std::clamp(S.Top, 0, S.MaxTop());
      S.UpdateScrollBars();
      S.InvalidateAll();
      return 0;
    case WM_SETFONT:
      S.Font = reinterpret_cast<HFONT>(WParam);
      // Row heights of owner-drawn lists come from the parent and do not follow the font.
      if (!S.OwnerDraw()) S.ItemHeight = lineHeightOf(W, S.Font);
      applyIntegralHeight(W, S);
      S.UpdateScrollBars();
      if (LOWORD(LParam)) S.InvalidateAll();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(S.Font);
    case WM_SETREDRAW:
      S.Redraw = WParam != 0;
      // Changes made while redrawing was off painted nothing, so the bars and all rows catch up
      // here.
      if (S.Redraw) {
        S.UpdateScrollBars();
        S.InvalidateAll();
      }
      return 0;
    case WM_ENABLE: S.InvalidateAll(); return 0;
    case WM_SETFOCUS:
      S.Focused = true;
      S.InvalidateItem(S.Caret);
      S.NotifyParent(LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      S.Focused = false;
      S.InvalidateItem(S.Caret);
      S.NotifyParent(LBN_KILLFOCUS);
      return 0;
    // Makes a dialog pass the arrow keys and characters on to the list instead of using them to
    // move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: mouseDown(S, POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}, WParam); return 0;
    case WM_MOUSEMOVE: mouseMove(S, POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}); return 0;
    case WM_LBUTTONUP:
      if (S.Tracking) {
        // Cleared first, because ReleaseCapture itself brings a WM_CAPTURECHANGED.
        S.Tracking = false;
        if (GetCapture() == W) ReleaseCapture();
      }
      return 0;
    // If another window takes the capture, the drag ends even though no button release arrives.
    case WM_CAPTURECHANGED: S.Tracking = false; return 0;
    case WM_LBUTTONDBLCLK: {
      bool outside = false;
      std::int32_t i = S.ItemAt(POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}, outside);
      if (S.Valid(i) && !outside) S.NotifyParent(LBN_DBLCLK);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      // Fine wheels send parts of a notch, so the parts are added up: two turns of 90 make 180,
      // which is one step of 120 with 60 left over. Turning back works too, as the rest keeps its
      // sign.
      S.WheelRest += GET_WHEEL_DELTA_WPARAM(WParam);
      const std::int32_t steps = S.WheelRest / WHEEL_DELTA;
      S.WheelRest -= steps * WHEEL_DELTA;
      if (steps) {
        const std::int32_t unit = S.MultiColumn() ? S.RowsPerColumn() : static_cast<std::int32_t>(std::max(1u, lines));
        S.SetTop(S.Top - steps * unit);
      }
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: scroll(S, LOWORD(WParam), Msg == WM_HSCROLL); return 0;
    case WM_KEYDOWN: keyDown(S, WParam); return 0;
    case WM_CHAR: typeAhead(S, static_cast<char16_t>(WParam)); return 0;

    // ---- items ----
    case LB_ADDSTRING: {
      // In a list with strings LParam points to the text and the data starts at zero; without
      // strings LParam itself becomes the data. The index returned is where sorting put the item.
      std::u16string text = textParam(S, LParam);
      std::int32_t at = (S.Style & LBS_SORT) ? S.SortedPosition(text, static_cast<ULONG_PTR>(LParam)) : S.Count();
      return S.InsertItem(at, std::move(text), S.HasStrings() ? 0 : static_cast<ULONG_PTR>(LParam));
    }
    case LB_INSERTSTRING: {
      auto index = static_cast<std::int32_t>(WParam);
      // Past the end is an error, while a negative index appends. LBS_SORT is not looked at, so an
      // inserted item stays where the program puts it.
      if (index > S.Count()) return LB_ERR;
      return S.InsertItem(index, textParam(S, LParam), S.HasStrings() ? 0 : static_cast<ULONG_PTR>(LParam));
    }
    case LB_DELETESTRING: return S.DeleteItem(static_cast<std::int32_t>(WParam));
    case LB_RESETCONTENT: S.Reset(); return 0;
    case LB_GETCOUNT: return S.Count();
    case LB_SETCOUNT: return S.SetCount(static_cast<std::int32_t>(WParam));
    case LB_INITSTORAGE: S.Items.reserve(S.Items.size() + WParam); return S.Count();
    case LB_GETTEXT: return copyItemText(S, static_cast<std::int32_t>(WParam), reinterpret_cast<WCHAR *>(LParam));
    case LB_GETTEXTLEN: return copyItemText(S, static_cast<std::int32_t>(WParam), nullptr);
    case LB_GETITEMDATA: {
      auto i = static_cast<std::int32_t>(WParam);
      return S.Valid(i) ? static_cast<LRESULT>(S.Items[i]->Data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      auto i = static_cast<std::int32_t>(WParam);
      if (!S.Valid(i)) return LB_ERR;
      S.Items[i]->Data = static_cast<ULONG_PTR>(LParam);
      return LB_OKAY;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      std::u16string text = S.HasStrings() ? textParam(S, LParam) : std::u16string();
      // Without strings LParam is compared as a number with the data of the items, in the same
      // ring order as in Find.
      if (!S.HasStrings()) {
        for (std::int32_t k = 1; k <= S.Count(); ++k) {
          std::int32_t i = (static_cast<std::int32_t>(WParam) + k) % std::max(1, S.Count());
          if (S.Items[i]->Data == static_cast<ULONG_PTR>(LParam)) return i;
        }
        return LB_ERR;
      }
      return S.Find(static_cast<std::int32_t>(WParam), text, Msg == LB_FINDSTRINGEXACT);
    }
    case LB_SELECTSTRING: {
      std::int32_t i = S.Find(static_cast<std::int32_t>(WParam), textParam(S, LParam), false);
      if (i < 0) return LB_ERR;
      // In a single list the item replaces the selection; in the other modes it is added to it.
      if (S.Mode() == TListBoxState::TSelection::Single)
        S.SelectOnly(i);
      else
        S.SelectRange(i, i, true);
      S.SetCaret(i);
      S.EnsureVisible(i);
      return i;
    }
    case LB_SETLOCALE: {
      LCID old = S.Locale;
      S.Locale = static_cast<LCID>(WParam);
      // The old keys belong to the old locale. Items already in the list keep their places; only
      // later sorted additions use the new order.
      for (TListItem* item : S.Items) item->SortKey.clear();
      return old;
    }
    case LB_GETLOCALE: return S.Locale;

    // ---- selection ----
    case LB_GETCURSEL:
      if (S.Mode() == TListBoxState::TSelection::Single) return S.CurSel;
      // In the other modes this is the caret's item, selected or not, or the first item when there
      // is no caret.
      return S.Valid(S.Caret) ? S.Caret : (S.Count() ? 0 : LB_ERR);
    case LB_SETCURSEL: {
      if (S.Mode() != TListBoxState::TSelection::Single) return LB_ERR;
      auto i = static_cast<std::int32_t>(WParam);
      // Passing -1 is the way to clear the selection, and it is answered with LB_ERR although it
      // worked.
      if (!S.Valid(i)) {
        S.SelectOnly(-1);
        return LB_ERR;
      }
      S.SelectOnly(i);
      S.SetCaret(i);
      S.Anchor = i;
      S.EnsureVisible(i);
      return i;
    }
    case LB_GETSEL: {
      auto i = static_cast<std::int32_t>(WParam);
      return S.Valid(i) ? (S.IsSelected(i) ? 1 : 0) : LB_ERR;
    }
    case LB_SETSEL: {
      if (S.Mode() == TListBoxState::TSelection::Single) return LB_ERR;
      auto i = static_cast<std::int32_t>(LParam);
      // The parameters are the other way round here: the item is in LParam, the new state in
      // WParam. Item -1 means all items and leaves caret and anchor alone.
      if (i == -1) {
        S.SelectRange(0, S.Count() - 1, WParam != 0);
        return LB_OKAY;
      }
      if (!S.Valid(i)) return LB_ERR;
      S.SelectRange(i, i, WParam != 0);
      if (WParam) {
        S.SetCaret(i);
        S.Anchor = i;
      }
      return LB_OKAY;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (S.Mode() == TListBoxState::TSelection::Single) return LB_ERR;
      if (Msg == LB_SELITEMRANGE) {
        // Both ends are packed into one parameter, 16 bits each; the EX form below has a full
        // parameter for each end.
        S.SelectRange(LOWORD(LParam), HIWORD(LParam), WParam != 0);
      } else {
        auto first = static_cast<std::int32_t>(WParam), last = static_cast<std::int32_t>(LParam);
        // The order of the ends says what to do: 3 to 7 selects the items, 7 to 3 clears the same
        // ones.
        S.SelectRange(std::min(first, last), std::max(first, last), first <= last);
      }
      return LB_OKAY;
    }
    case LB_GETSELCOUNT:
      if (S.Mode() == TListBoxState::TSelection::Single) return LB_ERR;
      return S.SelectedCount();
    case LB_GETSELITEMS: {
      if (S.Mode() == TListBoxState::TSelection::Single) return LB_ERR;
      auto *out = reinterpret_cast<int *>(LParam);
      std::int32_t n = 0;
      // WParam is the room in the caller's array; the copy stops when that is full, and the number
      // written is returned.
      for (std::int32_t i = 0; i < S.Count() && n < static_cast<std::int32_t>(WParam); ++i)
        if (S.Items[i]->Selected) out[n++] = i;
      return n;
    }
    case LB_SETCARETINDEX: {
      auto i = static_cast<std::int32_t>(WParam);
      if (!S.Valid(i)) return LB_ERR;
      S.SetCaret(i);
      S.EnsureVisible(i);
      return LB_OKAY;
    }
    case LB_GETCARETINDEX:
      return S.Valid(S.Caret) ? S.Caret : (S.Mode() == TListBoxState::TSelection::Single ? S.CurSel : 0);
    case LB_SETANCHORINDEX: {
      auto i = static_cast<std::int32_t>(WParam);
      if (!S.Valid(i)) return LB_ERR;
      S.Anchor = i;
      return LB_OKAY;
    }
    case LB_GETANCHORINDEX: return S.Anchor;

    // ---- geometry ----
    case LB_GETTOPINDEX: return S.Top;
    case LB_SETTOPINDEX: {
      auto i = static_cast<std::int32_t>(WParam);
      // Index 0 is accepted even in an empty list. SetTop may still settle on a smaller index, so
      // that the window stays filled.
      if (i < 0 || (i >= S.Count() && S.Count() > 0)) return LB_ERR;
      S.SetTop(i);
      return LB_OKAY;
    }
    case LB_GETITEMRECT: {
      auto i = static_cast<std::int32_t>(WParam);
      // An empty list still answers for item 0, with the place where the first item would be.
      if (!(S.Valid(i) || (i == 0 && S.Count() == 0)) || !LParam) return LB_ERR;
      *reinterpret_cast<RECT *>(LParam) = S.ItemRect(i);
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      std::int32_t i = S.ItemAt(POINT{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}, outside);
      // The low word is the nearest item, the high word 1 when the point is off the items.
      return MAKELONG(static_cast<WORD>(std::max(0, i)), outside ? 1 : 0);
    }
    case LB_GETITEMHEIGHT: {
      auto i = static_cast<std::int32_t>(WParam);
      if (S.Variable()) return S.Valid(i) ? S.HeightOf(i) : LB_ERR;
      return S.ItemHeight;
    }
    case LB_SETITEMHEIGHT: {
      auto h = static_cast<std::int32_t>(LOWORD(LParam));
      if (h <= 0 || h > 255) return LB_ERR;
      if (S.Variable()) {
        auto i = static_cast<std::int32_t>(WParam);
        if (!S.Valid(i)) return LB_ERR;
        S.Items[i]->Height = h;
      } else {
        S.ItemHeight = h;
        // Only a common row height can decide what a whole row is, so lists with rows of their own
        // heights are not cut again.
        applyIntegralHeight(W, S);
      }
      S.UpdateScrollBars();
      S.InvalidateAll();
      return LB_OKAY;
    }
    case LB_SETCOLUMNWIDTH:
      // At least one pixel, so that every column has its own left edge and Paint reaches the end
      // of the window.
      S.ColumnWidth = std::max(1, static_cast<std::int32_t>(WParam));
      S.UpdateScrollBars();
      S.InvalidateAll();
      return 0;
    case LB_SETHORIZONTALEXTENT:
    case LB_SETTABSTOPS: return TRUE;
    case LB_GETHORIZONTALEXTENT: return 0;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

void RegisterListBoxClass() {
  // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, and LBN_DBLCLK depends on it.
  RegisterControlClass(u"LISTBOX", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, LoadCursorW(nullptr, IDC_ARROW), nullptr);
}
