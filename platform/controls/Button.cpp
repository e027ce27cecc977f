// The "BUTTON" class: push buttons (with the default-button look), check
// boxes of two and three states, radio buttons, group boxes and owner-drawn
// buttons; pressed by the mouse (captured while held) and by Space; drawn in
// the desktop's theme while visual styles are active (hot under the
// pointer), otherwise in the classic look with the colours the parent gives.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/Buttons.h"
#include "platform/controls/ControlClasses.h"
#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/themes/VisualStyles.h"

namespace {

// One per button window, allocated at WM_NCCREATE and freed at WM_NCDESTROY. Pushed is only the
// look. MouseHeld and SpaceHeld say which input holds the button down, so dragging the pointer off
// clears Pushed while MouseHeld stays set.
struct TButtonState {
  // Written by setCheck alone, which keeps it to 0, 1 or 2 (unchecked, checked, mixed).
  WPARAM Check = BST_UNCHECKED;
  bool Pushed = false;  // shown pressed
  bool Focused = false;
  bool MouseHeld = false;  // the left button went down on it and the pointer is captured
  bool SpaceHeld = false;
  bool Hot = false;  // the pointer is over it (drawn so only when themed)
  // Borrowed from whoever sent WM_SETFONT and not deleted here; null makes paint fall back to
  // DEFAULT_GUI_FONT.
  HFONT Font = nullptr;
};

// Null until WM_NCCREATE has stored the pointer and again once WM_NCDESTROY has cleared it, so
// buttonProc tests it before use.
TButtonState *stateOf(HWND W) { return reinterpret_cast<TButtonState *>(GetWindowLongPtrW(W, 0)); }
DWORD styleOf(HWND W) { return static_cast<DWORD>(GetWindowLongPtrW(W, GWL_STYLE)); }
// The low bits hold a number, not flags: compare the result with ==, since BS_PUSHBUTTON is 0 and
// a bit test would never find it.
DWORD typeOf(HWND W) { return styleOf(W) & BS_TYPEMASK; }

bool isPush(DWORD Type) { return Type == BS_PUSHBUTTON || Type == BS_DEFPUSHBUTTON || Type == BS_USERBUTTON; }
bool isCheck(DWORD Type) {
  return Type == BS_CHECKBOX || Type == BS_AUTOCHECKBOX || Type == BS_3STATE || Type == BS_AUTO3STATE;
}
bool isRadio(DWORD Type) { return Type == BS_RADIOBUTTON || Type == BS_AUTORADIOBUTTON; }

// The message is sent, not posted: the parent's handler runs to its end before this returns, so
// the button's state must be settled first. The code goes in the high word, so id 7 with
// BN_SETFOCUS (6) gives 0x00060007.
void notify(HWND W, WORD Code) {
  HWND parent = GetParent(W);
  if (!parent) return;
  auto id = static_cast<WORD>(GetWindowLongPtrW(W, GWLP_ID));
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(W));
}

// Repeated calls with the same value stop at the first line, so key repeat and mouse moves inside
// the button cause neither repaints nor further notifications.
void setPushed(HWND W, TButtonState &S, bool Pushed) {
  if (S.Pushed == Pushed) return;
  S.Pushed = Pushed;
  InvalidateRect(W, nullptr, TRUE);
  if (styleOf(W) & BS_NOTIFY) notify(W, Pushed ? BN_HILITE : BN_UNHILITE);
}

// The other automatic radio buttons of W's group: the siblings from the
// group's first window (WS_GROUP) up to the next group.
std::vector<HWND> radioGroup(HWND W) {
  // The list includes W itself and siblings of whatever kind lies in the range; clicked picks out
  // the automatic radio buttons. Without a parent it is empty.
  std::vector<HWND> group;
  HWND parent = GetParent(W);
  if (!parent) return group;
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  // Children are listed topmost first; the tab order is the creation order.
  std::reverse(siblings.begin(), siblings.end());
  auto at = std::find(siblings.begin(), siblings.end(), W);
  if (at == siblings.end()) return group;
  // Walks back from W to the nearest window with WS_GROUP, which may be W itself, or to the first
  // sibling if none has it. With A (group), B, C (group), D and W = B, the result is A and B.
  auto first = at;
  while (first != siblings.begin() && !(styleOf(*first) & WS_GROUP)) --first;
  for (auto it = first; it != siblings.end(); ++it) {
    // The first window is exempt because it normally carries WS_GROUP itself; without the
    // exemption the list would end before it began.
    if (it != first && (styleOf(*it) & WS_GROUP)) break;
    group.push_back(*it);
  }
  return group;
}

// Used by both BM_SETCHECK and clicked. It tells the parent nothing and leaves the other radio
// buttons of the group alone; both are left to clicked.
void setCheck(HWND W, TButtonState &S, WPARAM Check) {
  DWORD type = typeOf(W);
  if (!isCheck(type) && !isRadio(type)) return;
  // Two-state boxes and radio buttons cannot show the mixed state, so they become checked instead;
  // the next line does the same for values out of range, such as 7.
  if (Check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) Check = BST_CHECKED;
  if (Check > BST_INDETERMINATE) Check = BST_CHECKED;
  if (S.Check == Check) return;
  S.Check = Check;
  InvalidateRect(W, nullptr, TRUE);
}

// A completed press: automatic buttons change their state, then the parent
// hears of the click.
void clicked(HWND W, TButtonState &S) {
  // The types without AUTO fall to the default: their mark stays as it is, and the parent sets it
  // with BM_SETCHECK when it gets BN_CLICKED.
  switch (typeOf(W)) {
    case BS_AUTOCHECKBOX: setCheck(W, S, S.Check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    // Goes round 0, 1, 2, 0: unchecked, checked, mixed, unchecked.
    case BS_AUTO3STATE: setCheck(W, S, (S.Check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      // Each button's state hangs on its own window, so the others are cleared by message.
      // BM_SETCHECK sends no BN_CLICKED, so the parent hears only of W.
      for (HWND other : radioGroup(W))
        if (other != W && (styleOf(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      setCheck(W, S, BST_CHECKED);
      break;
    default: break;
  }
  // Comes after the state change, so a parent that asks BM_GETCHECK in its handler sees the new
  // mark. It is sent even when a radio button was already checked.
  notify(W, BN_CLICKED);
}

// ---- painting
// ------------------------------------------------------------------------------

bool accelHidden(HWND W) { return (SendMessageW(W, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) != 0; }
bool focusHidden(HWND W) { return (SendMessageW(W, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0; }

std::u16string textOf(HWND W) {
  // The length leaves out the terminator, so the call below passes one more: "OK" has length 2 and
  // passes 3, and the closing null lands on the string's own terminator.
  std::u16string s(static_cast<std::size_t>(GetWindowTextLengthW(W)), u'\0');
  if (!s.empty()) GetWindowTextW(W, s.data(), static_cast<int>(s.size()) + 1);
  return s;
}

// Draws the caption into Box, placed by the style's alignment bits; returns
// the rectangle the text took (for the focus rectangle).
RECT drawCaption(HWND W, HDC DC, RECT Box, UINT DefaultHorizontal, bool Enabled, HTHEME Theme = nullptr, int Part = 0,
                 int State = 0) {
  const std::u16string text = textOf(W);
  const DWORD style = styleOf(W);
  UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask too. With neither bit set
  // the caller's default applies: centred for push buttons, left for the rest.
  switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    case BS_CENTER: format |= DT_CENTER; break;
    default: format |= DefaultHorizontal; break;
  }
  if (accelHidden(W)) format |= DT_HIDEPREFIX;
  RECT measured = Box;
  // Only measures: the width of Box is the wrapping width for BS_MULTILINE, and the resulting
  // height places the text vertically below.
  DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
  const int h = measured.bottom - measured.top, w = measured.right - measured.left;
  RECT r = Box;
  switch (style & BS_VCENTER) {
    case BS_TOP: r.bottom = r.top + h; break;
    case BS_BOTTOM: r.top = r.bottom - h; break;
    default:
      // Reached with neither vertical bit or with both. In a box 30 high, text 16 high runs from 7
      // to 23; text taller than the box sticks out evenly above and below.
      r.top = Box.top + (Box.bottom - Box.top - h) / 2;
      r.bottom = r.top + h;
      break;
  }
  SetBkMode(DC, TRANSPARENT);
  if (Theme) {
    // The theme's colour for the state, disabled ones included.
    COLORREF color = GetTextColor(DC);
    GetThemeColor(Theme, Part, State, TMT_TEXTCOLOR, &color);
    // The colour was preset from the DC because the result of GetThemeColor is not checked.
    const COLORREF old = SetTextColor(DC, color);
    DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetTextColor(DC, old);
  } else if (Enabled) {
    DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &r, format);
  } else {
    // The classic engraved look: highlight below right, shadow on top.
    COLORREF old = SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT lower = r;
    OffsetRect(&lower, 1, 1);
    DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &lower, format);
    SetTextColor(DC, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetTextColor(DC, old);
  }
  // r still spans the whole box, so the sides are narrowed to the measured width. Centred text 40
  // wide in a box from 0 to 100 gives 30 to 70.
  RECT used = r;
  if (format & DT_CENTER) {
    used.left = r.left + (r.right - r.left - w) / 2;
  } else if (format & DT_RIGHT) {
    used.left = r.right - w;
  }
  used.right = used.left + w;
  return used;
}

// A themed control's caption on the parent's background: the parent's text
// colour, or the grey of disabled text, without the classic engraving.
RECT drawFlatCaption(HWND W, HDC DC, RECT Box, bool Enabled) {
  const COLORREF old = Enabled ? GetTextColor(DC) : SetTextColor(DC, GetSysColor(COLOR_GRAYTEXT));
  // Enabled is passed as true and no theme is given, so drawCaption takes its plain branch and
  // uses the colour set above.
  RECT used = drawCaption(W, DC, Box, DT_LEFT, true);
  SetTextColor(DC, old);
  return used;
}

// Sends the parent a WM_CTLCOLOR message, in which it may set the DC's colours, and returns the
// brush for the background. Some callers want only that effect on the DC and drop the brush.
// Callers do not delete it, as it belongs to the parent or the system.
HBRUSH parentBrush(HWND W, HDC DC, UINT Msg) {
  HWND parent = GetParent(W);
  auto b = parent ? reinterpret_cast<HBRUSH>(
                        SendMessageW(parent, Msg, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(W)))
                  : nullptr;
  // Without a parent or an answer the system's button colours apply, replacing whatever colours
  // the DC had.
  if (!b) {
    SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(DC, GetSysColor(COLOR_BTNFACE));
    b = GetSysColorBrush(COLOR_BTNFACE);
  }
  return b;
}

// The themed push button: the parent's background behind the theme's
// rounded corners, the button in its state, the caption in the content
// rectangle the theme leaves.
void paintThemedPush(HWND W, HDC DC, TButtonState &S, RECT R, bool Enabled, HTHEME Theme) {
  const bool isDefault = (styleOf(W) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  FillRect(DC, &R, parentBrush(W, DC, WM_CTLCOLORBTN));
  // The first match wins: disabled beats pressed, pressed beats hot, hot beats the default look.
  // The check state counts here because push-like check boxes and radio buttons are drawn this way
  // too.
  const int state = !Enabled                                 ? PBS_DISABLED
                    : (S.Pushed || S.Check == BST_CHECKED) ? PBS_PRESSED
                    : S.Hot                                  ? PBS_HOT
                    : isDefault                              ? PBS_DEFAULTED
                                                             : PBS_NORMAL;
  DrawThemeBackground(Theme, DC, BP_PUSHBUTTON, state, &R, nullptr);
  RECT box = R;
  GetThemeBackgroundContentRect(Theme, DC, BP_PUSHBUTTON, state, &R, &box);
  // The button keeps its size: a caption that does not fit the theme's
  // padding takes the room up to the classic insets.
  const std::u16string text = textOf(W);
  RECT need{0, 0, 0, 0};
  DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &need, DT_SINGLELINE | DT_CALCRECT);
  // With R from 0 to 50 and a content box from 12 to 38, a caption 36 wide does not fit in 26, so
  // the box grows to 4 to 46. The min and max can only widen it, never cut into what the theme
  // allows.
  if (need.right - need.left > box.right - box.left) {
    box.left = std::min<LONG>(box.left, R.left + 4);
    box.right = std::max<LONG>(box.right, R.right - 4);
  }
  if (need.bottom - need.top > box.bottom - box.top) {
    box.top = std::min<LONG>(box.top, R.top + 1);
    box.bottom = std::max<LONG>(box.bottom, R.bottom - 1);
  }
  drawCaption(W, DC, box, DT_CENTER, Enabled, Theme, BP_PUSHBUTTON, state);
  if (S.Focused && !focusHidden(W)) {
    RECT f = R;
    InflateRect(&f, -3, -3);
    DrawFocusRect(DC, &f);
  }
}

void paintPush(HWND W, HDC DC, TButtonState &S, RECT R, bool Enabled) {
  if (HTHEME theme = ControlTheme(u"BUTTON")) return paintThemedPush(W, DC, S, R, Enabled, theme);
  const bool isDefault = (styleOf(W) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  // The brush is not needed, as the face is drawn over the whole area; the next line also replaces
  // any text colour the parent chose.
  parentBrush(W, DC, WM_CTLCOLORBTN);
  SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  if (isDefault) {
    // The default button's extra dark frame.
    FrameRect(DC, &R, GetSysColorBrush(COLOR_WINDOWFRAME));
    // R is this function's own copy; the face, caption and focus rectangle below all lie inside
    // the dark frame.
    InflateRect(&R, -1, -1);
  }
  // A button held down gets a flat shadow frame, while a push-like check box that is merely
  // checked gets a sunken edge, so the two look different.
  if (S.Pushed || S.Check == BST_CHECKED) {
    if (isDefault || S.Pushed) {
      FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT inner = R;
      InflateRect(&inner, -1, -1);
      FillRect(DC, &inner, GetSysColorBrush(COLOR_BTNFACE));
    } else {
      DrawEdge(DC, &R, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    }
  } else {
    DrawFrameControl(DC, &R, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
  RECT box = R;
  InflateRect(&box, -4, -3);
  // The caption moves with the press, but not for a button that is only checked.
  if (S.Pushed) OffsetRect(&box, 1, 1);
  drawCaption(W, DC, box, DT_CENTER, Enabled);
  if (S.Focused && !focusHidden(W)) {
    RECT f = R;
    InflateRect(&f, -3, -3);
    DrawFocusRect(DC, &f);
  }
}

void paintCheckOrRadio(HWND W, HDC DC, TButtonState &S, RECT R, bool Enabled) {
  HBRUSH b = parentBrush(W, DC, WM_CTLCOLORSTATIC);
  FillRect(DC, &R, b);
  const DWORD style = styleOf(W);
  const DWORD type = style & BS_TYPEMASK;
  const int box = 13;
  RECT glyph{R.left, R.top, R.left + box, R.top + box};
  const bool left = (style & BS_LEFTTEXT) != 0;
  // Puts the mark at the right edge: in a client area 100 wide it moves by 87 and covers 87 to
  // 100.
  if (left) OffsetRect(&glyph, R.right - R.left - box, 0);
  switch (style & BS_VCENTER) {
    case BS_TOP: break;
    case BS_BOTTOM: OffsetRect(&glyph, 0, R.bottom - R.top - box); break;
    default: OffsetRect(&glyph, 0, (R.bottom - R.top - box) / 2); break;
  }
  HTHEME theme = ControlTheme(u"BUTTON");
  const int part = isRadio(type) ? BP_RADIOBUTTON : BP_CHECKBOX;
  // Unchecked, checked, mixed: four states each (normal, hot, pressed, disabled).
  const int themed = (S.Check == BST_CHECKED ? 4 : S.Check == BST_INDETERMINATE && part == BP_CHECKBOX ? 8 : 0) +
                     (!Enabled ? 4 : S.Pushed ? 3 : S.Hot ? 2 : 1);
  // The theme state adds the press state to the check group: checked and hot is 4 + 2 = 6, a mixed
  // and disabled check box is 8 + 4 = 12. A radio button has no mixed group.
  if (theme) {
    DrawThemeBackground(theme, DC, part, themed, &glyph, nullptr);
  } else {
    UINT state = isRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (S.Check == BST_CHECKED) state |= DFCS_CHECKED;
    // Assigned rather than added, because the three-state box is a kind of its own that replaces
    // the check box kind. It must therefore come before the pushed and inactive flags, which it
    // would wipe out.
    if (S.Check == BST_INDETERMINATE) state = DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (S.Pushed) state |= DFCS_PUSHED;
    if (!Enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(DC, &glyph, DFC_BUTTON, state);
  }
  // Leaves a gap of 4 beside the mark: in a width of 100 the caption gets 17 to 100, or 0 to 83
  // with BS_LEFTTEXT.
  RECT text = R;
  if (left)
    text.right -= box + 4;
  else
    text.left += box + 4;
  // The caption lies on the parent's background: in the parent's colours.
  RECT used = theme ? drawFlatCaption(W, DC, text, Enabled) : drawCaption(W, DC, text, DT_LEFT, Enabled);
  // Without a caption there is no text to put the focus rectangle round.
  if (S.Focused && !focusHidden(W) && GetWindowTextLengthW(W) > 0) {
    InflateRect(&used, 1, 1);
    DrawFocusRect(DC, &used);
  }
}

// Fills only the strip behind the caption, not the inside of the frame, where other controls
// usually lie.
void paintGroupBox(HWND W, HDC DC, RECT R, bool Enabled) {
  HBRUSH b = parentBrush(W, DC, WM_CTLCOLORSTATIC);
  TEXTMETRICW tm{};
  GetTextMetricsW(DC, &tm);
  RECT frame = R;
  // The top edge runs through the middle of the caption: with text 16 high the frame starts 8
  // down.
  frame.top += tm.tmHeight / 2;
  const std::u16string text = textOf(W);
  RECT caption{R.left + 8, R.top, R.right - 8, R.top + tm.tmHeight};
  const UINT format = DT_SINGLELINE | DT_LEFT | (accelHidden(W) ? DT_HIDEPREFIX : 0);
  if (!text.empty()) {
    RECT measured = caption;
    DrawTextW(DC, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
    // Leaves 2 pixels free on each side of the text: a caption 40 wide starting at 8 is measured
    // to 48, so the strip runs from 6 to 50, and never past R.right - 8.
    caption.right = std::min(caption.right, measured.right + 2);
    caption.left -= 2;
  }
  HTHEME theme = ControlTheme(u"BUTTON");
  const int state = Enabled ? GBS_NORMAL : GBS_DISABLED;
  if (theme) {
    // The frame stops short of the caption, whose background stays the parent's.
    const int saved = SaveDC(DC);
    if (!text.empty()) ExcludeClipRect(DC, caption.left, caption.top, caption.right, caption.bottom);
    DrawThemeBackground(theme, DC, BP_GROUPBOX, state, &frame, nullptr);
    // Must come before the caption is drawn, or the excluded area would clip it away.
    RestoreDC(DC, saved);
  } else {
    DrawEdge(DC, &frame, EDGE_ETCHED, BF_RECT);
  }
  // With no text the strip was never narrowed, so filling it would wipe out most of the top edge.
  if (text.empty()) return;
  // In the classic look the edge was drawn straight across, and this fill opens the gap for the
  // caption; it has to follow DrawEdge.
  FillRect(DC, &caption, b);
  caption.left += 2;
  if (theme)
    drawFlatCaption(W, DC, caption, Enabled);
  else
    drawCaption(W, DC, caption, DT_LEFT, Enabled);
}

void paint(HWND W, HDC DC, TButtonState &S) {
  RECT r{};
  GetClientRect(W, &r);
  const bool enabled = IsWindowEnabled(W);
  // Selected before any measuring, since text sizes depend on it, and put back at the end because
  // the DC may belong to the sender of WM_PAINT.
  HGDIOBJ oldFont = SelectObject(DC, S.Font ? S.Font : GetStockObject(DEFAULT_GUI_FONT));
  const DWORD type = typeOf(W);
  if (type == BS_OWNERDRAW) {
    UINT state = (S.Pushed ? ODS_SELECTED : 0) | (S.Focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED) |
                 (accelHidden(W) ? ODS_NOACCEL : 0) | (focusHidden(W) ? ODS_NOFOCUSRECT : 0);
    auto id = static_cast<UINT>(GetWindowLongPtrW(W, GWLP_ID));
    // Lives on the stack, so the parent may use it only while it handles WM_DRAWITEM.
    DRAWITEMSTRUCT d{ODT_BUTTON, id, 0, ODA_DRAWENTIRE, state, W, DC, r, 0};
    parentBrush(W, DC, WM_CTLCOLORBTN);
    if (HWND parent = GetParent(W)) SendMessageW(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&d));
  } else if (type == BS_GROUPBOX) {
    paintGroupBox(W, DC, r, enabled);
  } else if (isPush(type) || (styleOf(W) & BS_PUSHLIKE)) {
    paintPush(W, DC, S, r, enabled);
  } else {
    paintCheckOrRadio(W, DC, S, r, enabled);
  }
  SelectObject(DC, oldFont);
}

// ---- the window procedure
// -------------------------------------------------------------------

LRESULT buttonProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCCREATE) EnsureControlDrawing();
  TButtonState *s = stateOf(W);
  if (Msg == WM_NCCREATE) {
    SetWindowLongPtrW(W, 0, reinterpret_cast<LONG_PTR>(new TButtonState));
    return DefWindowProcW(W, Msg, WParam, LParam);
  }
  // Messages can arrive before WM_NCCREATE and after WM_NCDESTROY, when there is no state to work
  // on.
  if (!s) return DefWindowProcW(W, Msg, WParam, LParam);
  TButtonState &S = *s;
  const DWORD type = typeOf(W);
  switch (Msg) {
    case WM_NCDESTROY:
      // Cleared before the delete, so a later message finds null instead of a freed pointer.
      SetWindowLongPtrW(W, 0, 0);
      delete s;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_PAINT: {
      // A DC in WParam is the sender's: it is painted on directly, without BeginPaint and
      // EndPaint.
      if (WParam) {
        paint(W, reinterpret_cast<HDC>(WParam), S);
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(W, &ps);
      if (dc) paint(W, dc, S);
      EndPaint(W, &ps);
      return 0;
    }
    // Claims the background as erased, so nothing flashes between erasing and painting.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      // Lets the mouse through to the controls the group box surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(W, Msg, WParam, LParam);
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling comes first, so the repaint shows the new text or enabled state.
      LRESULT r = DefWindowProcW(W, Msg, WParam, LParam);
      InvalidateRect(W, nullptr, TRUE);
      return r;
    }
    case WM_SETFONT:
      S.Font = reinterpret_cast<HFONT>(WParam);
      if (LOWORD(LParam)) InvalidateRect(W, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(S.Font);
    case WM_UPDATEUISTATE: {
      LRESULT r = DefWindowProcW(W, Msg, WParam, LParam);
      InvalidateRect(W, nullptr, TRUE);
      return r;
    }
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (isRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      // Has to precede the isPush test, which also accepts BS_DEFPUSHBUTTON and would report it as
      // not the default.
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (isPush(type) || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case WM_SETFOCUS:
      S.Focused = true;
      InvalidateRect(W, nullptr, TRUE);
      if (styleOf(W) & BS_NOTIFY) notify(W, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      S.Focused = false;
      S.SpaceHeld = false;
      // Losing the focus ends a press by Space without a click; a press by the mouse goes on, as
      // it depends on the capture.
      if (!S.MouseHeld) setPushed(W, S, false);
      InvalidateRect(W, nullptr, TRUE);
      if (styleOf(W) & BS_NOTIFY) notify(W, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDBLCLK:
      // With CS_DBLCLKS the second of two quick presses arrives here. These types report it and
      // start no press, so the release that follows does nothing; the others treat it as a normal
      // press, so quick clicks on a check box each count.
      if (isRadio(type) || type == BS_OWNERDRAW || (styleOf(W) & BS_NOTIFY)) {
        notify(W, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      SetCapture(W);
      if (GetFocus() != W) SetFocus(W);
      if (GetCapture() != W) return 0;  // the focus change took the press away
      // Set only now, so a capture lost during SetFocus finds no press to undo.
      S.MouseHeld = true;
      setPushed(W, S, true);
      return 0;
    case WM_MOUSELEAVE:
      if (S.Hot) {
        S.Hot = false;
        if (ControlTheme(u"BUTTON")) InvalidateRect(W, nullptr, TRUE);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (!S.Hot && type != BS_GROUPBOX) {
        // Hot until the pointer leaves.
        S.Hot = true;
        // Tracking ends with one WM_MOUSELEAVE, which clears Hot, so the next move over the button
        // asks for it again.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, W, 0};
        TrackMouseEvent(&track);
        if (ControlTheme(u"BUTTON")) InvalidateRect(W, nullptr, TRUE);
      }
      if (S.MouseHeld) {
        RECT r{};
        GetClientRect(W, &r);
        // With the capture the pointer may be left of or above the button; these macros keep the
        // sign, where LOWORD would turn -1 into 65535.
        POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
        setPushed(W, S, PtInRect(&r, p));
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!S.MouseHeld) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that handler then sees no
      // press to cancel.
      S.MouseHeld = false;
      const bool wasPushed = S.Pushed;
      setPushed(W, S, false);
      if (GetCapture() == W) ReleaseCapture();
      // Dragging off before letting go leaves Pushed false and so makes no click. The capture is
      // already released when the parent's handler runs.
      if (wasPushed) clicked(W, S);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // The capture went elsewhere in mid-press: the press is dropped without a click.
      if (S.MouseHeld) {
        S.MouseHeld = false;
        setPushed(W, S, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (WParam == VK_SPACE && type != BS_GROUPBOX && !S.MouseHeld) {
        S.SpaceHeld = true;
        setPushed(W, S, true);
      }
      return 0;
    case WM_KEYUP:
      // A Space that went down in another window has not set SpaceHeld, so its release here does
      // nothing.
      if (WParam == VK_SPACE && S.SpaceHeld) {
        S.SpaceHeld = false;
        const bool wasPushed = S.Pushed;
        setPushed(W, S, false);
        if (wasPushed) clicked(W, S);
      }
      return 0;
    case WM_CHAR: return 0;
    case WM_SYSKEYUP:
      // Letting a key go while Alt is down gives up a press by Space without a click.
      if (S.SpaceHeld) {
        S.SpaceHeld = false;
        setPushed(W, S, false);
      }
      return DefWindowProcW(W, Msg, WParam, LParam);
    case BM_GETCHECK: return static_cast<LRESULT>(S.Check);
    case BM_SETCHECK: setCheck(W, S, WParam); return 0;
    // The check value fits the low two bits, so nothing overlaps: checked, pushed and focused is 1
    // + 4 + 8 = 13.
    case BM_GETSTATE: return static_cast<LRESULT>(S.Check | (S.Pushed ? BST_PUSHED : 0) | (S.Focused ? BST_FOCUS : 0));
    // Changes only the look; no click follows and no press is started.
    case BM_SETSTATE: setPushed(W, S, WParam != 0); return 0;
    case BM_SETSTYLE: {
      // Replaces only the low 16 bits, where the button styles are, and keeps the window styles
      // above: 0x50010000 with WParam 1 becomes 0x50010001.
      DWORD style = (styleOf(W) & ~static_cast<DWORD>(0xFFFF)) | LOWORD(WParam);
      SetWindowLongPtrW(W, GWL_STYLE, static_cast<LONG_PTR>(style));
      if (LParam) InvalidateRect(W, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(W) || type == BS_GROUPBOX) return 0;
      // Goes straight to the completed click, with no pressed look and no capture.
      clicked(W, S);
      return 0;
    default: return DefWindowProcW(W, Msg, WParam, LParam);
  }
}

}  // namespace

void RegisterButtonClass() {
  // CS_HREDRAW and CS_VREDRAW repaint the whole button when its size changes, which it needs
  // because captions and marks are placed relative to the edges. CS_DBLCLKS is what makes
  // WM_LBUTTONDBLCLK arrive.
  RegisterControlClass(u"BUTTON", buttonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC,
                       LoadCursorW(nullptr, IDC_ARROW), nullptr);
}
