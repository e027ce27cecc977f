// The "COMBOBOX" class: a selection field (an "EDIT" child for the drop-down
// and simple styles, the selected item itself for the drop-down list) over a
// list of the list box's logic. The drop-down list is a pop-up window that
// holds the pointer while it is open; it opens and closes by a click, F4,
// Alt+Down or Alt+Up, Enter and Esc, and tells the parent in Windows' order:
// CBN_DROPDOWN, CBN_SELCHANGE while the selection moves, CBN_SELENDOK or
// CBN_SELENDCANCEL, then CBN_CLOSEUP.
#include <algorithm>
#include <string>

#include "platform/controls/ControlClasses.h"
#include "platform/controls/TextMessages.h"
#include "platform/controls/ListBoxState.h"
#include "platform/gdi/Gdi.h"
#include "platform/themes/VisualStyles.h"
#include "platform/keyboard/VirtualKeys.h"

namespace {

// Ids given to the child windows at creation. The WM_COMMAND handler tells the children apart by
// window handle, not by these numbers.
constexpr int EditId = 1001;
constexpr int ListId = 1000;

// The state of one combo box. create allocates it and stores its address in the window's extra
// data at offset 0, and WM_NCDESTROY frees it; the list and edit procedures reach the same object
// through the combo box's window.
struct TCombo {
  HWND Window = nullptr;
  HWND Edit = nullptr;
  HWND List = nullptr;
  WNDPROC EditProc = nullptr;  // the edit's own procedure (the combo box subclasses it)
  HFONT Font = nullptr;
  // Decides who handles the list's messages: comboListProc acts itself while this is true and
  // hands everything to ListBoxProc otherwise. It stays false for the simple style, because
  // dropDown refuses that style.
  bool Dropped = false;
  bool Focused = false;          // the combo box or its edit has the focus
  bool PressedButton = false;    // the press that opened the list is still held
  bool ExtendedUI = false;
  // A lower limit for the open list's width; 0 leaves the list as wide as the box.
  int DroppedWidth = 0;
  int DropHeight = 0;            // the list's height asked for at creation
  // Font height plus 6, or the height set by CB_SETITEMHEIGHT with index -1. For the drop-down
  // styles it is also the height of the whole window.
  int FieldHeight = 0;
  // The list index to return to on a cancel; -1 means that nothing was selected.
  int SelectedOnOpen = -1;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtrW(Window, GWL_STYLE)); }
  // The low two bits hold the kind as a number: CBS_SIMPLE 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST 3.
  // Compare the whole value, since 3 contains the bits of both others.
  DWORD Kind() const { return Style() & 3; }
  bool HasEdit() const { return Edit != nullptr; }
  TListBoxState* ListState() const { return List ? ListBoxStateOf(List) : nullptr; }
};

// Null until WM_CREATE has stored the state and again after WM_NCDESTROY, so callers must test the
// result.
TCombo* comboOf(HWND W) { return reinterpret_cast<TCombo*>(GetWindowLongPtrW(W, 0)); }

// SendMessageW returns after the parent has handled the code, so the parent's own code runs in the
// middle of dropDown, closeUp and selectionMoved. It can query or change the combo box there,
// which makes the state at the moment of each call matter.
void notifyCombo(const TCombo& C, WORD Code) {
  HWND parent = GetParent(C.Window);
  if (!parent) return;
  auto id = static_cast<WORD>(GetWindowLongPtrW(C.Window, GWLP_ID));
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(C.Window));
}

// Without a list, as after WM_DESTROY, the answer is CB_ERR. That is -1 like LB_ERR, so callers
// can treat a missing list and a failed list message alike by testing for a negative result.
LRESULT toList(const TCombo& C, UINT Msg, WPARAM W = 0, LPARAM L = 0) {
  return C.List ? SendMessageW(C.List, Msg, W, L) : CB_ERR;
}

// The metrics are those of the font selected into the device context, so the font goes in first
// and the old one goes back before the release. A null font measures DEFAULT_GUI_FONT, and the
// result is at least 1.
int fontHeight(HWND W, HFONT Font) {
  HDC dc = GetDC(W);
  HGDIOBJ old = SelectObject(dc, Font ? Font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(W, dc);
  return std::max<int>(1, tm.tmHeight);
}

// An index the list rejects gives an empty string. The buffer holds exactly the reported length;
// the terminator written by LB_GETTEXT lands on the string's own terminator.
std::u16string itemText(const TCombo& C, int Index) {
  LRESULT n = toList(C, LB_GETTEXTLEN, static_cast<WPARAM>(Index));
  if (n < 0) return {};
  std::u16string s(static_cast<std::size_t>(n), u'\0');
  toList(C, LB_GETTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
  return s;
}

// The edit shows the selected item, all of it selected.
void showSelectionInEdit(TCombo& C) {
  // Without an edit the field is painted from the list's selection, so a repaint is enough to show
  // the new item.
  if (!C.HasEdit()) {
    InvalidateRect(C.Window, nullptr, TRUE);
    return;
  }
  auto sel = static_cast<int>(toList(C, LB_GETCURSEL));
  // With no selection the edit keeps its text. closeUp relies on this: text typed into an open
  // list that matches no item survives Enter.
  if (sel < 0) return;
  std::u16string text = itemText(C, sel);
  SendMessageW(C.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(C.Edit, EM_SETSEL, 0, -1);
}

// The drop-down button fills the right end of the field, one vertical scroll bar wide. In a client
// area 120 wide with a 17-pixel bar it starts at x = 103; in a box narrower than the bar it starts
// at the left edge.
RECT buttonRect(const TCombo& C) {
  RECT r{};
  GetClientRect(C.Window, &r);
  r.left = std::max<LONG>(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
  r.bottom = std::min<LONG>(r.bottom, C.FieldHeight);
  return r;
}

void layOut(TCombo& C) {
  RECT r{};
  GetClientRect(C.Window, &r);
  // The simple style shows both parts at once: the edit across the top, and the list in whatever
  // height remains, never less than 0.
  if (C.Kind() == CBS_SIMPLE) {
    if (C.Edit) MoveWindow(C.Edit, 0, 0, r.right, C.FieldHeight, TRUE);
    if (C.List) MoveWindow(C.List, 0, C.FieldHeight, r.right, std::max<LONG>(0, r.bottom - C.FieldHeight), TRUE);
    return;
  }
  // The edit sits one pixel inside the field. With the button at x = 103 it gets x = 1 and width
  // 101, which leaves one free column before the button.
  if (C.Edit) MoveWindow(C.Edit, 1, 1, std::max<LONG>(0, buttonRect(C).left - 2), C.FieldHeight - 2, TRUE);
}

void closeUp(TCombo& C, bool Ok);

// The window of a drop-down style is as high as its selection field.
void fitField(TCombo& C) {
  if (C.Kind() != CBS_SIMPLE) {
    RECT wr{};
    GetWindowRect(C.Window, &wr);
    SetWindowPos(C.Window, nullptr, 0, 0, wr.right - wr.left, C.FieldHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  layOut(C);
}

// The list opens below the box, or above it when it does not fit below on
// the monitor's work area and there is more room above.
int listTop(const RECT& Box, int Height) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const HMONITOR monitor = MonitorFromPoint(POINT{(Box.left + Box.right) / 2, (Box.top + Box.bottom) / 2},
                                            MONITOR_DEFAULTTONEAREST);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return Box.bottom;
  // Example: with a work area from 0 to 1040, a box from 980 to 1004 and a list 162 high, 36
  // pixels are free below and 980 above, so the list starts at 818. If neither side is high
  // enough, the larger one wins, and a tie stays below.
  const int below = info.rcWork.bottom - Box.bottom, above = Box.top - info.rcWork.top;
  return Height > below && above > below ? Box.top - Height : Box.bottom;
}

// Opens the list and does nothing if it is already open, the style is simple or there is no list.
// The parent hears CBN_DROPDOWN first, then the list is measured, placed, shown and given the
// mouse capture.
void dropDown(TCombo& C) {
  if (C.Dropped || C.Kind() == CBS_SIMPLE || !C.List) return;
  notifyCombo(C, CBN_DROPDOWN);
  if (!IsWindow(C.Window)) return;
  // Read after CBN_DROPDOWN, because a parent may fill the list or change its selection in that
  // notification. The item count below is taken late for the same reason.
  C.SelectedOnOpen = static_cast<int>(toList(C, LB_GETCURSEL));
  RECT wr{};
  GetWindowRect(C.Window, &wr);
  TListBoxState* list = C.ListState();
  const int count = static_cast<int>(toList(C, LB_GETCOUNT));
  const int item = list ? list->ItemHeight : C.FieldHeight;
  // Example with items 16 high: a DropHeight of 100 is cut to 6 whole rows, 96. With three items
  // it shrinks to 48, plus 2 for the border, giving 50. Without a DropHeight the start is eight
  // rows, and an empty list still gets one.
  int height = C.DropHeight > 0 ? C.DropHeight : 8 * item;
  if (!(C.Style() & CBS_NOINTEGRALHEIGHT)) height = std::max(1, height / item) * item;
  height = std::min(height, std::max(1, count) * item) + 2;
  const int width = std::max<int>(C.DroppedWidth, wr.right - wr.left);
  // Set before the list is shown, so that comboListProc already treats the messages caused by
  // showing and capturing as those of an open list.
  C.Dropped = true;
  const int top = listTop(wr, height);
  // SWP_NOACTIVATE leaves the focus with the combo box; losing it would make setFocusState close
  // the list again.
  SetWindowPos(C.List, HWND_TOPMOST, wr.left, top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Above the box, the list ends at the box whatever height it kept.
  RECT lr{};
  // If a list placed at 818 for a box at 980 kept 160 of the 162 pixels asked for, it would end at
  // 978; it moves to 820 to touch the box.
  if (top < wr.top && GetWindowRect(C.List, &lr) && lr.bottom != wr.top)
    SetWindowPos(C.List, nullptr, wr.left, wr.top - (lr.bottom - lr.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (list) {
    // The caret needs a real row, so no selection (-1) becomes row 0.
    list->Caret = std::max(0, C.SelectedOnOpen);
    list->EnsureVisible(C.SelectedOnOpen);
  }
  // With the capture, presses outside the list reach comboListProc too, which is how a click
  // elsewhere closes it.
  SetCapture(C.List);
  InvalidateRect(C.Window, nullptr, TRUE);
}

// Closes the list, keeping the selection if Ok is true and restoring the one from opening
// otherwise. The selection and the field are settled before the first notification, so the parent
// reads final values. During CBN_SELENDOK or CBN_SELENDCANCEL the list still counts as dropped;
// during CBN_CLOSEUP it no longer does.
void closeUp(TCombo& C, bool Ok) {
  if (!C.Dropped) return;
  C.PressedButton = false;
  if (!Ok) {
    // A cancelled choice puts the selection back as it was when the list opened.
    if (static_cast<int>(toList(C, LB_GETCURSEL)) != C.SelectedOnOpen) {
      // An index of -1 clears the selection again; the edit then keeps the text it has.
      toList(C, LB_SETCURSEL, static_cast<WPARAM>(C.SelectedOnOpen));
      showSelectionInEdit(C);
    }
  } else {
    showSelectionInEdit(C);
  }
  notifyCombo(C, Ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!IsWindow(C.Window)) return;
  // Cleared before the capture is released and the list hidden, so the messages these steps cause
  // go to the ordinary list procedure and a nested closeUp returns at once.
  C.Dropped = false;
  // The capture is given up only if the list still holds it; another window that has taken it
  // meanwhile keeps it.
  if (GetCapture() == C.List) ReleaseCapture();
  ShowWindow(C.List, SW_HIDE);
  InvalidateRect(C.Window, nullptr, TRUE);
  notifyCombo(C, CBN_CLOSEUP);
}

// A change of the list's selection by the user.
void selectionMoved(TCombo& C) {
  showSelectionInEdit(C);
  notifyCombo(C, CBN_SELCHANGE);
  // In a closed list the new selection is final at once.
  if (!C.Dropped && IsWindow(C.Window)) notifyCombo(C, CBN_SELENDOK);
}

// Text typed into the edit while the list is open selects the item of that
// text, or takes the selection away when no item has it: Return then keeps
// what was typed instead of an item chosen before.
void followEditText(TCombo& C) {
  const int length = GetWindowTextLengthW(C.Edit);
  // One extra character makes room for the terminator; the resize then cuts the string to what was
  // really copied.
  std::u16string text(static_cast<std::size_t>(std::max(0, length)) + 1, u'\0');
  text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(C.Edit, text.data(), length + 1))));
  // Start index -1 searches from the first item. Empty text skips the search and counts as not
  // found.
  const LRESULT found = text.empty() ? LB_ERR : toList(C, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(text.c_str()));
  const WPARAM index = found == LB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found);
  // The cast through int turns the all-ones index back into -1, comparable with LB_GETCURSEL's
  // answer for no selection. The list is set directly and not through selectionMoved, which would
  // replace the text being typed and report a selection change.
  if (toList(C, LB_GETCURSEL) != static_cast<LRESULT>(static_cast<int>(index))) toList(C, LB_SETCURSEL, index);
}

// Handles the keys shared by the combo box, its edit and its open list. True means the key is used
// up and the caller must not pass it on; false leaves it to the caller's normal handling.
bool comboKey(TCombo& C, WPARAM Key, bool Alt) {
  if ((Key == VK_F4 && !Alt) || (Alt && (Key == VK_DOWN || Key == VK_UP))) {
    if (C.Kind() == CBS_SIMPLE) return true;
    // The key that opens the list also closes it, and here closing accepts the current selection.
    // Only Esc cancels from the keyboard.
    if (C.Dropped) closeUp(C, true);
    else dropDown(C);
    return true;
  }
  if (Alt) return false;
  if (C.Dropped && Key == VK_RETURN) {
    closeUp(C, true);
    return true;
  }
  if (C.Dropped && Key == VK_ESCAPE) {
    closeUp(C, false);
    return true;
  }
  // With a closed list, Home and End are left to the edit, where they move the text caret. The
  // arrow and page keys go to the list in either state.
  if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT ||
      ((Key == VK_HOME || Key == VK_END) && (!C.HasEdit() || C.Dropped))) {
    // In the extended interface, Down opens a closed list instead of changing the selection.
    if (C.ExtendedUI && !C.Dropped && Key == VK_DOWN) {
      dropDown(C);
      return true;
    }
    const int before = static_cast<int>(toList(C, LB_GETCURSEL));
    // With nothing selected, Up and Down alike choose the first item.
    if (before < 0 && (Key == VK_UP || Key == VK_DOWN)) {
      toList(C, LB_SETCURSEL, 0);
      selectionMoved(C);
      return true;
    }
    // The list's own keys move the selection and report it to the combo box.
    SendMessageW(C.List, WM_KEYDOWN, Key, 0);
    return true;
  }
  return false;
}

// ---- painting -----------------------------------------------------------------------------

void paintCombo(TCombo& C, HDC DC) {
  RECT r{};
  GetClientRect(C.Window, &r);
  const bool enabled = IsWindowEnabled(C.Window);
  HWND parent = GetParent(C.Window);
  const UINT colourMsg = C.HasEdit() ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX;
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, colourMsg, reinterpret_cast<WPARAM>(DC),
                                                               reinterpret_cast<LPARAM>(C.Window)))
                      : nullptr;
  if (!brush) {
    brush = GetSysColorBrush(COLOR_WINDOW);
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
  }
  FillRect(DC, &r, brush);
  // The simple style has no button, and its edit and list are child windows that paint themselves.
  if (C.Kind() == CBS_SIMPLE) return;
  RECT button = buttonRect(C);
  if (HTHEME theme = ControlTheme(u"COMBOBOX"))
    DrawThemeBackground(theme, DC, CP_DROPDOWNBUTTON, !enabled ? CBXS_DISABLED : C.Dropped ? CBXS_PRESSED : CBXS_NORMAL,
                        &button, nullptr);
  else
    DrawFrameControl(DC, &button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (C.Dropped ? DFCS_PUSHED | DFCS_FLAT : 0) | (enabled ? 0 : DFCS_INACTIVE));
  if (C.HasEdit()) return;
  RECT field{r.left + 1, r.top + 1, button.left - 1, std::min<LONG>(r.bottom, C.FieldHeight) - 1};
  const int sel = static_cast<int>(toList(C, LB_GETCURSEL));
  // While the list is open the highlight belongs to the row in the list, so the field is drawn
  // plain.
  const bool highlight = C.Focused && !C.Dropped;
  TListBoxState* list = C.ListState();
  if (list && list->OwnerDraw()) {
    // ODS_COMBOBOXEDIT tells the parent that it draws the field and not a row. The message is sent
    // without a selection too, with item number -1 as unsigned and data 0, so the parent can still
    // draw an empty field.
    UINT state = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    auto id = static_cast<UINT>(GetWindowLongPtrW(C.Window, GWLP_ID));
    DRAWITEMSTRUCT d{ODT_COMBOBOX, id, static_cast<UINT>(sel), ODA_DRAWENTIRE, state, C.Window, DC, field,
                     sel >= 0 ? static_cast<ULONG_PTR>(toList(C, LB_GETITEMDATA, static_cast<WPARAM>(sel))) : 0};
    if (parent) SendMessageW(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&d));
    return;
  }
  if (highlight) {
    FillRect(DC, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (!enabled) {
    SetTextColor(DC, GetSysColor(COLOR_GRAYTEXT));
  }
  if (sel >= 0) {
    std::u16string text = itemText(C, sel);
    HGDIOBJ old = SelectObject(DC, C.Font ? C.Font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(DC, TRANSPARENT);
    RECT t{field.left + 2, field.top, field.right, field.bottom};
    DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(DC, old);
  }
  if (highlight) DrawFocusRect(DC, &field);
}

// ---- the drop-down list ------------------------------------------------------------------------

// The list of a drop-down combo box while it is open holds the pointer:
// it follows the pointer, takes a release on an item as the choice and a
// press outside as a cancel.
LRESULT comboListProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TListBoxState* s = ListBoxStateOf(W);
  TCombo* c = s && s->Combo ? comboOf(s->Combo) : nullptr;
  // Lists of simple combo boxes, closed lists and lists still being created, whose Combo is not
  // set yet, behave as ordinary list boxes.
  if (!c || !c->Dropped) return ListBoxProc(W, Msg, WParam, LParam);
  TCombo& C = *c;
  RECT client{};
  GetClientRect(W, &client);
  const POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
  switch (Msg) {
    case WM_MOUSEMOVE: {
      if (!PtInRect(&client, p)) return 0;
      bool outside = false;
      const int i = s->ItemAt(p, outside);
      // Comparing with the current selection keeps movement within one row from sending
      // CBN_SELCHANGE again and again.
      if (!outside && i >= 0 && i != s->CurSel) {
        s->SelectOnly(i);
        s->SetCaret(i);
        selectionMoved(C);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!PtInRect(&client, p)) {
        // A press outside the list cancels; on the combo box's button it closes too.
        closeUp(C, false);
        return 0;
      }
      C.PressedButton = false;
      // A press on a row chooses nothing yet; the release does. One drag can therefore open the
      // list, move to a row and choose it.
      return 0;
    case WM_LBUTTONUP: {
      if (!PtInRect(&client, p)) {
        // The release of the press that opened the list keeps it open.
        C.PressedButton = false;
        return 0;
      }
      bool outside = false;
      const int i = s->ItemAt(p, outside);
      if (!outside && i >= 0 && i != s->CurSel) {
        s->SelectOnly(i);
        selectionMoved(C);
      }
      // A release inside the list accepts even where no new item was hit, keeping the selection as
      // it stands.
      closeUp(C, true);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      // The combo box may take the pointer over (it then passes it on here).
      const auto to = reinterpret_cast<HWND>(LParam);
      // A null new owner means a plain release, which does not close the list. A capture taken by
      // an unrelated window does, as a cancel.
      if (to != W && to != C.Window && to != nullptr && C.Dropped) closeUp(C, false);
      return 0;
    }
    case WM_KEYDOWN:
      // Just these keys go to comboKey. It sends arrow and page keys back to this window, so
      // routing them there as well would recurse without end.
      if (WParam == VK_RETURN || WParam == VK_ESCAPE || WParam == VK_F4) {
        comboKey(C, WParam, false);
        return 0;
      }
      return ListBoxProc(W, Msg, WParam, LParam);
    // A click must not activate the pop-up, or the combo box would lose the focus and close its
    // list.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return ListBoxProc(W, Msg, WParam, LParam);
  }
}

// The edit part: the combo box's keys before the edit's own.
LRESULT comboEditProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  HWND comboWindow = GetParent(W);
  TCombo* c = comboWindow ? comboOf(comboWindow) : nullptr;
  WNDPROC own = c ? c->EditProc : nullptr;
  // The previous procedure is unknown until create has stored it, so messages arriving before then
  // get default handling.
  if (!c || !own) return DefWindowProcW(W, Msg, WParam, LParam);
  if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN) {
    // Bit 29 is set when Alt is down. WM_SYSKEYDOWN alone does not prove that, since it is also
    // sent with the bit clear when no window has the focus.
    const bool alt = Msg == WM_SYSKEYDOWN && (LParam & (LPARAM{1} << 29));
    if (comboKey(*c, WParam, alt)) return 0;
  }
  if (Msg == WM_CHAR && c->Dropped && (WParam == '\r' || WParam == 27)) return 0;
  // A dialog otherwise takes Enter and Esc for its default and cancel buttons; while the list is
  // open they must reach comboKey.
  if (Msg == WM_GETDLGCODE && c->Dropped) return CallWindowProcW(own, W, Msg, WParam, LParam) | DLGC_WANTALLKEYS;
  return CallWindowProcW(own, W, Msg, WParam, LParam);
}

// ---- the combo box ------------------------------------------------------------------------------

void create(HWND W, const CREATESTRUCTW& Cs) {
  auto* c = new TCombo;
  c->Window = W;
  SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(c));
  TCombo& C = *c;
  const DWORD style = Cs.style;
  const DWORD kind = style & 3;
  DWORD listStyle = LBS_NOTIFY | LBS_COMBOBOX | WS_VSCROLL | WS_BORDER;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_NOINTEGRALHEIGHT) listStyle |= LBS_NOINTEGRALHEIGHT;
  // Example: a font 16 high gives a field of 22 and an edit of 20.
  C.FieldHeight = fontHeight(W, nullptr) + 6;
  if (kind == CBS_SIMPLE) {
    C.List = CreateWindowExW(WS_EX_CLIENTEDGE, u"ComboLBox", nullptr, WS_CHILD | WS_VISIBLE | listStyle, 0,
                             C.FieldHeight, Cs.cx, std::max(0, Cs.cy - C.FieldHeight), W,
                             reinterpret_cast<HMENU>(ListId), nullptr, nullptr);
  } else {
    // A pop-up can extend beyond the combo box, which a child could not. It starts hidden with a
    // provisional size that dropDown replaces.
    C.List = CreateWindowExW(WS_EX_TOPMOST, u"ComboLBox", nullptr, WS_POPUP | listStyle, 0, 0,
                             Cs.cx, 100, W, nullptr, nullptr, nullptr);
    // The creation height includes the list: 122 with a field of 22 leaves a DropHeight of 100. A
    // height no larger than the field gives 0, which dropDown reads as eight rows.
    C.DropHeight = std::max(0, Cs.cy - C.FieldHeight);
  }
  if (TListBoxState* list = C.ListState()) {
    // A pop-up list is not a child of the combo box, so it is told explicitly whom it belongs to
    // and whom to notify; comboListProc finds the state through Combo.
    list->Combo = W;
    list->Notify = W;
    // Fixed-height owner-drawn rows share one height, so it is asked for once with index -1.
    if (list->OwnerDraw() && !list->Variable()) list->MeasureItem(-1);
  }
  if (kind != CBS_DROPDOWNLIST) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    C.Edit = CreateWindowExW(0, u"EDIT", nullptr, editStyle, 1, 1, std::max(0, Cs.cx - 20), C.FieldHeight - 2, W,
                             reinterpret_cast<HMENU>(EditId), nullptr, nullptr);
    // The edit part's procedure takes UTF-16 text: an 8-bit subclass above
    // it (CallWindowProcA) must convert what it passes on.
    MarkProcWide(comboEditProc);
    if (C.Edit) C.EditProc = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrW(C.Edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(comboEditProc)));
  }
  // The window itself is the selection field (and, for the simple style, the list below it).
  if (kind != CBS_SIMPLE) SetWindowPos(W, nullptr, 0, 0, Cs.cx, C.FieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  layOut(C);
}

// Repeated reports of the same state are dropped, so the parent gets one notification per change.
// On a loss of focus an open list is cancelled first, and its closing notifications come before
// CBN_KILLFOCUS.
void setFocusState(TCombo& C, bool Focused) {
  if (C.Focused == Focused) return;
  C.Focused = Focused;
  if (!Focused) closeUp(C, false);
  InvalidateRect(C.Window, nullptr, TRUE);
  notifyCombo(C, Focused ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

LRESULT comboProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) EnsureControlDrawing();
  if (Msg == WM_NCCREATE) {
    // Scroll bars asked of a combo box are its list's.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(W, GWL_STYLE));
    if (style & (WS_VSCROLL | WS_HSCROLL))
      SetWindowLongPtrW(W, GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_VSCROLL | WS_HSCROLL)));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  if (Msg == WM_CREATE) {
    create(W, *reinterpret_cast<const CREATESTRUCTW*>(LParam));
    return 0;
  }
  TCombo* c = comboOf(W);
  if (!c) return DefWindowProcW(W, Msg, WParam, LParam);
  TCombo& C = *c;
  // While the list is open and the combo box holds the pointer, the list follows it.
  if (C.Dropped && GetCapture() == W && C.List &&
      (Msg == WM_MOUSEMOVE || Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONUP || Msg == WM_LBUTTONDBLCLK)) {
    POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
    // The point goes through screen coordinates. With the combo box's client area at (100, 200)
    // and the list's at (100, 222), the point (10, 30) becomes (10, 8) in the list.
    ClientToScreen(W, &p);
    ScreenToClient(C.List, &p);
    return comboListProc(C.List, Msg, WParam, MAKELPARAM(p.x, p.y));
  }
  switch (Msg) {
    case WM_CAPTURECHANGED:
      if (C.Dropped) {
        const auto to = reinterpret_cast<HWND>(LParam);
        // A capture that was merely released goes back to the list, which needs it while open; one
        // taken by a window other than the list cancels the choice.
        if (!to) SetCapture(C.List);
        else if (to != C.List) closeUp(C, false);
      }
      return 0;
    case WM_DESTROY:
      if (C.List) DestroyWindow(C.List);
      // From here on toList answers CB_ERR instead of sending to a destroyed window.
      C.List = nullptr;
      return 0;
    case WM_NCDESTROY:
      // The slot is emptied before the state is deleted, so a later message finds null and gets
      // default handling.
      SetWindowLongPtrW(W, 0, 0);
      delete c;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_WINDOWPOSCHANGING: {
      // A height asked of a drop-down combo box is the height with its list.
      auto* pos = reinterpret_cast<WINDOWPOS*>(LParam);
      // Example: a field of 22 resized to 150 stores a DropHeight of 128 and keeps the window at
      // 22. With SWP_NOSIZE the height in the structure has no meaning and is ignored.
      if (C.Kind() != CBS_SIMPLE && !(pos->flags & SWP_NOSIZE) && pos->cy != C.FieldHeight) {
        C.DropHeight = std::max(0, pos->cy - C.FieldHeight);
        pos->cy = C.FieldHeight;
      }
      return 0;
    }
    case WM_SIZE: layOut(C); return 0;
    case WM_PAINT: {
      // A device context in WParam is the caller's, so painting goes there without BeginPaint,
      // which would supply another one.
      if (WParam) {
        paintCombo(C, reinterpret_cast<HDC>(WParam));
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paintCombo(C, dc);
      EndPaint(W, &ps);
      return 0;
    }
    // Reports the background as erased, since paintCombo fills the whole client area; erasing
    // first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      C.Font = reinterpret_cast<HFONT>(WParam);
      // Must precede fitField, which sizes the window from this value.
      C.FieldHeight = fontHeight(W, C.Font) + 6;
      if (C.Edit) SendMessageW(C.Edit, WM_SETFONT, WParam, LParam);
      if (C.List) SendMessageW(C.List, WM_SETFONT, WParam, LParam);
      fitField(C);
      if (LOWORD(LParam)) InvalidateRect(W, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(C.Font);
    case WM_ENABLE:
      if (C.Edit) EnableWindow(C.Edit, WParam != 0);
      // A disabled combo box must not keep an open list that holds the capture.
      if (!WParam) closeUp(C, false);
      InvalidateRect(W, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      if (C.Edit) {
        // The edit's EN_SETFOCUS then comes back through WM_COMMAND and marks the combo box as
        // focused, so that is not done here.
        SetFocus(C.Edit);
        SendMessageW(C.Edit, EM_SETSEL, 0, -1);
      } else {
        setFocusState(C, true);
      }
      return 0;
    case WM_KILLFOCUS:
      // With an edit, this window loses the focus as soon as it hands it on; EN_KILLFOCUS marks
      // the real loss.
      if (!C.Edit) setFocusState(C, false);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (C.Dropped ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // An edit that already has the focus is left alone, because WM_SETFOCUS above would select
      // all its text again.
      if (GetFocus() != W && GetFocus() != C.Edit) SetFocus(W);
      const POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      RECT button = buttonRect(C);
      // Without an edit the whole field acts as the button.
      if (C.Kind() == CBS_DROPDOWNLIST || PtInRect(&button, p)) {
        if (C.Dropped) {
          closeUp(C, false);
        } else {
          C.PressedButton = true;
          dropDown(C);
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (comboKey(C, WParam, Msg == WM_SYSKEYDOWN && (LParam & (LPARAM{1} << 29)))) return 0;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_CHAR:
      if (C.Edit) return SendMessageW(C.Edit, Msg, WParam, LParam);
      if (WParam >= 0x20 && C.List) SendMessageW(C.List, WM_CHAR, WParam, LParam);
      return 0;
    case WM_MOUSEWHEEL:
      if (!C.Dropped && C.List) {
        const int sel = static_cast<int>(toList(C, LB_GETCURSEL));
        const int count = static_cast<int>(toList(C, LB_GETCOUNT));
        // One notch away from the user is +120, so index 3 becomes 2; one notch back makes it 4.
        // The clamp stops at both ends, and the count test below handles an empty list.
        const int to = std::clamp(sel - GET_WHEEL_DELTA_WPARAM(WParam) / WHEEL_DELTA, 0, std::max(0, count - 1));
        if (count > 0 && to != sel) {
          toList(C, LB_SETCURSEL, static_cast<WPARAM>(to));
          selectionMoved(C);
        }
      } else if (C.List) {
        SendMessageW(C.List, Msg, WParam, LParam);
      }
      return 0;
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(LParam);
      const WORD code = HIWORD(WParam);
      if (from == C.List && code == LBN_SELCHANGE) selectionMoved(C);
      else if (from == C.List && code == LBN_DBLCLK) notifyCombo(C, CBN_DBLCLK);
      else if (from == C.Edit && code == EN_SETFOCUS) setFocusState(C, true);
      else if (from == C.Edit && code == EN_KILLFOCUS) setFocusState(C, false);
      else if (from == C.Edit && code == EN_UPDATE) notifyCombo(C, CBN_EDITUPDATE);
      else if (from == C.Edit && code == EN_CHANGE) {
        // Done before CBN_EDITCHANGE, so the parent finds the list's selection already matching
        // the typed text.
        if (C.Dropped) followEditText(C);
        notifyCombo(C, CBN_EDITCHANGE);
      }
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      if (HWND parent = GetParent(W)) return SendMessageW(parent, Msg, WParam, LParam);
      return 0;

    // ---- text ----
    case WM_SETTEXT:
      if (C.Edit) return SendMessageW(C.Edit, Msg, WParam, LParam);
      if (LParam) {
        LRESULT i = toList(C, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), LParam);
        // Without an edit, setting the text means choosing the item with exactly that text. If
        // none has it, the index is -1, the selection is cleared and CB_ERR is returned.
        toList(C, LB_SETCURSEL, static_cast<WPARAM>(i));
        InvalidateRect(W, nullptr, TRUE);
        return i >= 0 ? TRUE : CB_ERR;
      }
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (C.Edit) return SendMessageW(C.Edit, Msg, WParam, LParam);
      const int sel = static_cast<int>(toList(C, LB_GETCURSEL));
      std::u16string text = sel >= 0 ? itemText(C, sel) : std::u16string();
      if (Msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
      auto* out = reinterpret_cast<WCHAR*>(LParam);
      if (!out || WParam == 0) return 0;
      // WParam counts the terminator: with room for 4, "Green" is copied as "Gre" and a zero. A
      // WParam of 0 has to be turned away before this, because subtracting 1 would wrap to a huge
      // size.
      const std::size_t n = std::min<std::size_t>(text.size(), WParam - 1);
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }

    // ---- items, forwarded to the list ----
    case CB_ADDSTRING: return toList(C, LB_ADDSTRING, WParam, LParam);
    case CB_INSERTSTRING: return toList(C, LB_INSERTSTRING, WParam, LParam);
    case CB_DELETESTRING: return toList(C, LB_DELETESTRING, WParam, LParam);
    case CB_GETCOUNT: return toList(C, LB_GETCOUNT);
    case CB_GETLBTEXT: return toList(C, LB_GETTEXT, WParam, LParam);
    case CB_GETLBTEXTLEN: return toList(C, LB_GETTEXTLEN, WParam, LParam);
    case CB_GETITEMDATA: return toList(C, LB_GETITEMDATA, WParam, LParam);
    case CB_SETITEMDATA: return toList(C, LB_SETITEMDATA, WParam, LParam);
    case CB_FINDSTRING: return toList(C, LB_FINDSTRING, WParam, LParam);
    case CB_FINDSTRINGEXACT: return toList(C, LB_FINDSTRINGEXACT, WParam, LParam);
    case CB_GETTOPINDEX: return toList(C, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return toList(C, LB_SETTOPINDEX, WParam);
    case CB_INITSTORAGE: return toList(C, LB_INITSTORAGE, WParam, LParam);
    case CB_SETLOCALE: return toList(C, LB_SETLOCALE, WParam);
    case CB_GETLOCALE: return toList(C, LB_GETLOCALE);
    case CB_RESETCONTENT:
      toList(C, LB_RESETCONTENT);
      if (C.Edit) SendMessageW(C.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
      InvalidateRect(W, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCURSEL: return toList(C, LB_GETCURSEL);
    case CB_SETCURSEL: {
      LRESULT r = toList(C, LB_SETCURSEL, WParam);
      // A negative result also covers the request to clear the selection with -1, and the edit is
      // emptied then. No notification goes out from here, unlike a change made by the user through
      // selectionMoved.
      if (r >= 0) showSelectionInEdit(C);
      else if (C.Edit) SendMessageW(C.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
      InvalidateRect(W, nullptr, TRUE);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT i = toList(C, LB_FINDSTRING, WParam, LParam);
      // A failed search leaves the selection and the edit as they were.
      if (i < 0) return CB_ERR;
      toList(C, LB_SETCURSEL, static_cast<WPARAM>(i));
      showSelectionInEdit(C);
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (WParam) dropDown(C);
      else closeUp(C, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return C.Dropped ? TRUE : FALSE;
    case CB_SETDROPPEDWIDTH:
      // Takes effect at the next opening, and only if it exceeds the window's width: 200 widens
      // the list of a box 120 wide, 80 does not.
      C.DroppedWidth = static_cast<int>(WParam);
      return C.DroppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT wr{};
      GetWindowRect(W, &wr);
      return std::max<LRESULT>(C.DroppedWidth, wr.right - wr.left);
    }
    case CB_GETDROPPEDCONTROLRECT: {
      if (!LParam) return FALSE;
      RECT wr{};
      GetWindowRect(W, &wr);
      wr.bottom += C.DropHeight;
      *reinterpret_cast<RECT*>(LParam) = wr;
      return TRUE;
    }
    case CB_GETITEMHEIGHT:
      // Index -1 stands for the selection field; other values are list rows. CB_SETITEMHEIGHT
      // makes the same distinction.
      if (static_cast<int>(WParam) == -1) return C.FieldHeight;
      return toList(C, LB_GETITEMHEIGHT, WParam);
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(WParam) == -1) {
        C.FieldHeight = std::max(1, static_cast<int>(LOWORD(LParam)));
        fitField(C);
        return CB_OKAY;
      }
      return toList(C, LB_SETITEMHEIGHT, WParam, LParam);
    case CB_LIMITTEXT:
      if (C.Edit) SendMessageW(C.Edit, EM_LIMITTEXT, WParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!C.Edit) return CB_ERR;
      return SendMessageW(C.Edit, EM_GETSEL, WParam, LParam);
    case CB_SETEDITSEL:
      if (!C.Edit) return CB_ERR;
      // Both halves are sign-extended, so 0xFFFF arrives as -1: a low word of 0 and a high word of
      // 0xFFFF select the whole text.
      SendMessageW(C.Edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(LParam))),
                   static_cast<LPARAM>(static_cast<short>(HIWORD(LParam))));
      return TRUE;
    case CB_SETEXTENDEDUI:
      C.ExtendedUI = WParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI: return C.ExtendedUI ? TRUE : FALSE;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

// The first child of a combo box: its edit part (none for the drop-down list style).
void RegisterComboBoxClass() {
  // CS_DBLCLKS turns the second of two quick presses into WM_LBUTTONDBLCLK, so both procedures
  // handle that message together with WM_LBUTTONDOWN. Both classes must be registered before a
  // combo box is created, because create makes a "ComboLBox" window.
  RegisterControlClass(u"COMBOBOX", comboProc, CS_DBLCLKS | CS_PARENTDC, LoadCursorW(nullptr, IDC_ARROW), nullptr);
  RegisterControlClass(u"ComboLBox", comboListProc, CS_DBLCLKS | CS_SAVEBITS, LoadCursorW(nullptr, IDC_ARROW),
                       nullptr);
}
