// The "EDIT" window class: its procedure turns the messages of single- and
// multi-line edits into calls of the window's TEditControl.
#include <algorithm>
#include <cstring>

#include "platform/controls/ControlClasses.h"
#include "platform/controls/Controls.h"
#include "platform/controls/EditControl.h"
#include "platform/menu/MenuLoop.h"
#include "platform/window/Clipboard.h"

namespace {

// Holds the same pointer as window data slot 0. EditControlOf looks it up here, since the property
// answers null for a window of another class, whose slot 0 could hold something else.
const WCHAR kEditProp[] = u"Quillora.EditControl";

// Keeps the low 32 bits, so a -1 passed as 0xFFFFFFFF and one passed with all 64 bits set both
// come out as -1.
int Int(WPARAM W) { return static_cast<int>(static_cast<std::intptr_t>(W)); }
int Int(LPARAM L) { return static_cast<int>(L); }

TEditControl* Control(HWND Wnd) { return reinterpret_cast<TEditControl*>(GetWindowLongPtrW(Wnd, 0)); }

LRESULT Text16(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, TEditControl& E);

// The edit's own context menu at a point of the screen ((-1, -1): from the
// keyboard, at the caret). Its item ids are the messages they send.
void ContextMenu(HWND Wnd, TEditControl& E, POINT Screen) {
  if (GetFocus() != Wnd) SetFocus(Wnd);
  const auto style = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE));
  const bool readOnly = style & ES_READONLY, selected = E.SelStart() != E.SelEnd();
  // Hidden text is neither copied nor cut.
  const bool hidden = (style & ES_PASSWORD) && SendMessageW(Wnd, EM_GETPASSWORDCHAR, 0, 0);
  const int length = E.Buffer().Length();
  HMENU menu = CreatePopupMenu();
  auto add = [&](UINT Id, const char16_t* Text, bool Enabled) {
    AppendMenuW(menu, MF_STRING | (Enabled ? MF_ENABLED : MF_GRAYED), Id, Text);
  };
  add(WM_UNDO, u"&Undo", !readOnly && E.History().CanUndo());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(WM_CUT, u"Cu&t", selected && !readOnly && !hidden);
  add(WM_COPY, u"&Copy", selected && !hidden);
  add(WM_PASTE, u"&Paste", !readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT));
  add(WM_CLEAR, u"&Delete", selected && !readOnly);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(EM_SETSEL, u"Select &All", length > 0 && !(E.SelStart() == 0 && E.SelEnd() == length));
  if (Screen.x == -1 && Screen.y == -1) {
    // GetCaretPos answers in client coordinates while the menu needs screen ones. If it fails, the
    // menu opens at the client area's top left corner.
    Screen = POINT{0, 0};
    GetCaretPos(&Screen);
    ClientToScreen(Wnd, &Screen);
  }
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, which ends
  // in the default case below.
  const UINT id = static_cast<UINT>(
      TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, Screen.x, Screen.y, Wnd, nullptr));
  DestroyMenu(menu);
  // The menu runs its own message loop, in which the window can be destroyed and E deleted with
  // it. From here on the code works through Wnd and messages and leaves E alone.
  if (!IsWindow(Wnd)) return;
  switch (id) {
    case WM_UNDO: SendMessageW(Wnd, EM_UNDO, 0, 0); break;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR: SendMessageW(Wnd, id, 0, 0); break;
    case EM_SETSEL: SendMessageW(Wnd, EM_SETSEL, 0, -1); break;
    default: break;
  }
}

// The control is made at WM_NCCREATE and deleted at WM_NCDESTROY. Messages outside that span find
// no control and go to DefWindowProcW.
LRESULT EditWndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TEditControl* e = Control(Wnd);
  if (!e) {
    if (Msg != WM_NCCREATE) return DefWindowProcW(Wnd, Msg, W, L);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(L);
    EnsureControlDrawing();
    e = new TEditControl(Wnd, cs ? static_cast<DWORD>(cs->style) : 0);
    // Stored before SetFont and SetText run, so a message they cause to be sent here finds the
    // control.
    SetWindowLongPtrW(Wnd, 0, reinterpret_cast<LONG_PTR>(e));
    SetPropW(Wnd, kEditProp, reinterpret_cast<HANDLE>(e));
    e->SetFont(nullptr, false);
    // The name can be a resource ordinal in place of a pointer, and must then not be read as text.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) e->SetText(cs->lpszName, false);
    return TRUE;
  }
  switch (Msg) {
    case WM_DESTROY: e->Destroying(); return 0;
    case WM_NCDESTROY: {
      // Both references go before the delete, so a later lookup finds null and not a dangling
      // pointer.
      RemovePropW(Wnd, kEditProp);
      SetWindowLongPtrW(Wnd, 0, 0);
      delete e;
      return DefWindowProcW(Wnd, Msg, W, L);
    }
    case WM_CREATE: return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case EM_GETLINE:
    case EM_REPLACESEL: return Text16(Wnd, Msg, W, L, *e);
    case WM_SETFONT: e->SetFont(reinterpret_cast<HFONT>(W), L != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->Font());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Wnd, &ps);
      if (dc) e->Paint(dc, ps.rcPaint);
      EndPaint(Wnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // painting fills the whole client area
    case WM_SIZE: e->Resized(); return 0;
    case WM_STYLECHANGED:
      // L points to a STYLESTRUCT, two DWORDs with the old style first, so [1] is the new style.
      // Changes of the extended style are passed over.
      if (Int(W) == GWL_STYLE) e->StyleChanged(reinterpret_cast<const DWORD*>(L)[1]);
      return 0;
    case WM_ENABLE: InvalidateRect(Wnd, nullptr, TRUE); return 0;
    case WM_SETFOCUS: e->FocusChanged(true); return 0;
    case WM_KILLFOCUS: e->FocusChanged(false); return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Keeps the dialog manager from taking Enter and Tab, so they reach a multi-line edit as
      // input.
      if (e->Multiline()) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_KEYDOWN: e->KeyDown(W); return 0;
    case WM_CHAR:
    case WM_IME_CHAR: e->Char(static_cast<WCHAR>(W)); return 0;
    case WM_LBUTTONDOWN:
      e->MouseDown(POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)}, W & MK_SHIFT, false);
      return 0;
    case WM_LBUTTONDBLCLK: e->MouseDown(POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)}, false, true); return 0;
    case WM_MOUSEMOVE: e->MouseMove(POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)}); return 0;
    case WM_LBUTTONUP: e->MouseUp(); return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(L) != Wnd) e->MouseUp();
      return 0;
    case WM_TIMER: e->AutoScrollTick(); return 0;
    case WM_MOUSEWHEEL: {
      if (!e->Multiline()) return DefWindowProcW(Wnd, Msg, W, L);
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      e->ScrollLines(0, -GET_WHEEL_DELTA_WPARAM(W) * static_cast<int>(lines) / WHEEL_DELTA);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      // A non-zero L is the handle of a scroll bar control; the edit's own bars send 0.
      if (!L) e->Scroll(Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(W));
      return 0;
    case WM_CONTEXTMENU: ContextMenu(Wnd, *e, POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)}); return 0;
    case WM_CUT: e->Cut(); return 0;
    case WM_COPY: e->Copy(); return 0;
    case WM_PASTE: e->Paste(); return 0;
    case WM_CLEAR: e->Clear(); return 0;
    case WM_UNDO:
    case EM_UNDO: return e->Undo() ? TRUE : FALSE;
    case EM_CANUNDO: return e->History().CanUndo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: e->History().Clear(); return 0;
    case EM_GETSEL: {
      const DWORD s = static_cast<DWORD>(e->SelStart()), t = static_cast<DWORD>(e->SelEnd());
      if (W) *reinterpret_cast<DWORD*>(W) = s;
      if (L) *reinterpret_cast<DWORD*>(L) = t;
      // The packed answer has 16 bits for each end, so a selection reaching 70000 answers -1 and
      // has to be read through the pointers.
      if (s > 0xFFFF || t > 0xFFFF) return -1;
      return static_cast<LRESULT>(MAKELONG(s, t));
    }
    case EM_SETSEL: {
      const int len = e->Buffer().Length();
      int start = Int(W), end = Int(L);
      // This test must come before the other negatives: -1 drops the selection at the caret, while
      // a start of -2 means the text's end. Start 0 with end -1 selects everything.
      if (start == -1) {
        e->SetSelection(e->CaretPos(), e->CaretPos());
        return 0;
      }
      if (end < 0) end = len;
      if (start < 0) start = len;
      e->SetSelection(start, end);
      return 0;
    }
    case EM_SCROLLCARET: e->ScrollCaretIntoView(); return TRUE;
    case EM_GETMODIFY: return e->Modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->Modified = W != 0; return 0;
    case EM_GETLINECOUNT: return e->LineCount();
    case EM_LINEINDEX: {
      int line = Int(W) == -1 ? e->LineOf(e->CaretPos()) : Int(W);
      if (line < 0 || line >= e->LineCount()) return -1;
      return e->LineStart(line);
    }
    case EM_LINEFROMCHAR: {
      // Here -1 takes the start of the selection, whereas EM_LINEINDEX takes the caret; the two
      // can differ when the selection spans lines.
      int pos = Int(W) == -1 ? e->SelStart() : std::clamp(Int(W), 0, e->Buffer().Length());
      return e->LineOf(pos);
    }
    case EM_LINELENGTH: {
      if (Int(W) == -1) {
        // The unselected part of the lines the selection touches.
        const int a = e->SelStart(), b = e->SelEnd();
        if (a == b) {
          const int line = e->LineOf(a);
          return e->LineEnd(line) - e->LineStart(line);
        }
        // For a line from 10 to 30 with 15 to 20 selected this gives 5 + 10 = 15. The max covers a
        // selection that ends past the line's end, such as between "\r" and "\n".
        return (a - e->LineStart(e->LineOf(a))) + std::max(0, e->LineEnd(e->LineOf(b)) - b);
      }
      const int line = e->LineOf(std::clamp(Int(W), 0, e->Buffer().Length()));
      return e->LineEnd(line) - e->LineStart(line);
    }
    case EM_LIMITTEXT: {
      const UINT n = static_cast<UINT>(W);
      // Stores the limit without cutting text that is already longer.
      e->Limit = n ? n : (e->Multiline() ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->Limit);
    case EM_SETREADONLY: {
      LONG style = GetWindowLongW(Wnd, GWL_STYLE);
      SetWindowLongW(Wnd, GWL_STYLE, W ? (style | static_cast<LONG>(ES_READONLY)) : (style & ~static_cast<LONG>(ES_READONLY)));
      e->StyleChanged(static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE)));
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      if (e->Multiline()) return 0;
      // Set before the style, so that StyleChanged already finds the new character.
      e->PasswordChar = static_cast<WCHAR>(W);
      LONG style = GetWindowLongW(Wnd, GWL_STYLE);
      SetWindowLongW(Wnd, GWL_STYLE, W ? (style | static_cast<LONG>(ES_PASSWORD)) : (style & ~static_cast<LONG>(ES_PASSWORD)));
      e->StyleChanged(static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE)));
      return 0;
    }
    case EM_GETPASSWORDCHAR: return (e->Style & ES_PASSWORD) ? e->PasswordChar : 0;
    case EM_SETMARGINS: {
      // A half of L counts when its bit is set in W: W = 1 with MAKELONG(4, 9) sets the left
      // margin to 4 and leaves the right one. 0xFFFF in a half gives a margin of 1.
      if (W & EC_LEFTMARGIN) e->LeftMargin = LOWORD(L) == EC_USEFONTINFO ? 1 : LOWORD(L);
      if (W & EC_RIGHTMARGIN) e->RightMargin = HIWORD(L) == EC_USEFONTINFO ? 1 : HIWORD(L);
      e->Resized();
      return 0;
    }
    case EM_GETMARGINS: return static_cast<LRESULT>(MAKELONG(e->LeftMargin, e->RightMargin));
    case EM_GETFIRSTVISIBLELINE:
      // A multi-line edit answers a line index, a single-line one the index of the character at
      // its left edge.
      return e->Multiline() ? e->FirstVisibleLine() : e->CharFromPoint(POINT{0, 0});
    case EM_LINESCROLL:
      if (!e->Multiline()) return FALSE;
      e->ScrollLines(Int(W), Int(L));
      return TRUE;
    case EM_SCROLL: {
      if (!e->Multiline()) return FALSE;
      const int before = e->FirstVisibleLine();
      e->Scroll(SB_VERT, static_cast<WORD>(W));
      // The low word is the distance really moved, 0xFFFF for one line up. TRUE in the high word
      // tells a scroll of 0 lines from the FALSE of a single-line edit.
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(e->FirstVisibleLine() - before), TRUE));
    }
    case EM_POSFROMCHAR: {
      // The length itself is accepted: it is the position after the last character.
      if (Int(W) < 0 || Int(W) > e->Buffer().Length()) return -1;
      POINT p = e->PosFromChar(Int(W));
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    }
    case EM_CHARFROMPOS: {
      int line = 0;
      int pos = e->CharFromPoint(POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)}, &line);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(line)));
    }
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

// The messages that carry UTF-16 text.
LRESULT Text16(HWND, UINT Msg, WPARAM W, LPARAM L, TEditControl& E) {
  switch (Msg) {
    case WM_SETTEXT: E.SetText(L ? reinterpret_cast<const char16_t*>(L) : u""); return TRUE;
    case WM_GETTEXTLENGTH: return E.Buffer().Length();
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char16_t*>(L);
      if (!out || W == 0) return 0;
      // W counts the terminator: with W = 5, "window" is copied as "wind" and 4 is answered. The
      // cap comes before Int because a larger value could turn negative.
      const int n = std::min(E.Buffer().Length(), Int(std::min<WPARAM>(W - 1, 0x7FFFFFFF)));
      std::u16string s = E.Buffer().Range(0, n);
      std::copy(s.begin(), s.end(), out);
      out[n] = 0;
      return n;
    }
    case EM_GETLINE: {
      auto* out = reinterpret_cast<char16_t*>(L);
      if (!out) return 0;
      WORD size = 0;
      // The size lies in the same memory as the text to come, so it is read before the copy
      // overwrites it.
      std::memcpy(&size, out, sizeof size);
      int line = E.Multiline() ? Int(W) : 0;
      if (line < 0 || line >= E.LineCount()) return 0;
      const int start = E.LineStart(line);
      // The size counts characters and no terminator is added, so the caller must take the length
      // from the answer.
      const int n = std::min<int>(E.LineEnd(line) - start, size);
      std::u16string s = E.Buffer().Range(start, n);
      std::copy(s.begin(), s.end(), out);
      return n;
    }
    case EM_REPLACESEL:
      E.ReplaceSelection(L ? reinterpret_cast<const char16_t*>(L) : u"", TEditUndo::TKind::Other, W != 0);
      return 0;
    default: return 0;
  }
}

}  // namespace

TEditControl* EditControlOf(HWND Wnd) { return reinterpret_cast<TEditControl*>(GetPropW(Wnd, kEditProp)); }

void RegisterEditClass() {
  // WM_LBUTTONDBLCLK arrives only with CS_DBLCLKS. No background brush is given, as WM_ERASEBKGND
  // answers 1 and leaves the filling to WM_PAINT.
  RegisterControlClass(u"EDIT", EditWndProc, CS_DBLCLKS, LoadCursorW(nullptr, IDC_IBEAM), nullptr);
}
