/*
 * Ties a control object to a native window and keeps the two in step. Window messages enter
 * through a thunk into MainWndProc; HandleMessage redirects mouse messages to non-windowed
 * children, Dispatch picks a handler, and DefaultHandler passes the rest to the window class's own
 * procedure. Non-windowed children live in Controls and windowed ones in WinControls, both ordered
 * bottom to top, while TabList holds the windowed ones again in tab order. Handle stays null until
 * the window is made on demand, so methods work on the window when there is one and on the stored
 * fields otherwise.
 */
#include "ui/framework/controls/WinControl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Themes.h"
#include "ui/framework/controls/ComponentWatch.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/forms/MethodThunk.h"

namespace {
// The control whose window is being created; the initial window procedure
// joins the new window to it.
TWinControl* creationControl = nullptr;

// Removes the first match only, and leaves the list alone when the item is not in it, so callers
// need not test membership.
template <class T>
void eraseItem(std::vector<T*>& List, const void* Item) {
  auto it = std::find(List.begin(), List.end(), Item);
  if (it != List.end()) List.erase(it);
}
}  // namespace

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info{"TWinControl", &TControl::StaticClass(), nullptr, {}};
  return info;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // The thunk is a plain function address that leads back to this object's MainWndProc.
  // InitialWindowProc installs it in the window later; no window is made here.
  WindowThunk = CreateMethodThunk([this](TMessage& m) { MainWndProc(m); });
  Brush = std::make_unique<TBrush>();
  Brush->WriteColor(Color);
}

TWinControl::~TWinControl() {
  // An existing window calls through this thunk for each message, so the window has to be gone by
  // now, as BeforeDestruction sees to.
  FreeMethodThunk(WindowThunk);
  WindowThunk = nullptr;
}

void TWinControl::BeforeDestruction() {
  ComponentState |= csDestroying;
  if (Parent)
    if (TForm* form = ParentFormOf(this)) form->ChildRemoved(this, true);
  // Destroying this window takes the child windows with it. Their WM_NCDESTROY clears each child's
  // Handle before the children are freed below.
  if (Handle) DestroyWindowHandle();
  // Each pass takes one child off the lists and clears its Parent before Free, so the child's own
  // destruction finds no parent to report to, and the loop is sure to end. Windowed children go
  // first, from the back.
  while (!Controls.empty() || !WinControls.empty()) {
    TControl* child = !WinControls.empty() ? static_cast<TControl*>(WinControls.back()) : Controls.back();
    RemoveFromLists(child);
    child->Parent = nullptr;
    child->Free();
  }
  TControl::BeforeDestruction();
}

// ---- window ---------------------------------------------------------------------

HWND TWinControl::GetHandle() {
  // The window is made on first need. Creation can fail, so the result may still be null.
  if (!Handle) CreateHandle();
  return Handle;
}

void TWinControl::CreateHandle() {
  if (Handle) return;
  // The parent's window first: a parent that lays out its children while its
  // window is made may make this control's window then; a second one made
  // here would be left behind, unseen and never destroyed.
  if (Parent) Parent->GetHandle();
  if (Handle) return;
  BuildWindow();
  if (!Handle) return;
  // FindControl gets from a window handle back to its control through this property; Dispatch
  // removes it on WM_DESTROY.
  SetPropW(Handle, MAKEINTATOM(ControlAtom()), reinterpret_cast<HANDLE>(this));
  // Windows are made on demand and in no fixed order. Placing the new one behind the next sibling
  // that has a window makes the stacking on screen follow WinControls.
  if (Parent)
    SetWindowPos(Handle, Parent->PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Later entries of WinControls lie higher, so the window just above Control is that of the nearest
// later sibling that has one. For children A, B, C where B has no window, A gets C's handle; C, or
// a control not in the list, gets HWND_TOP.
HWND TWinControl::PrecedingWindow(TWinControl* Control) {
  auto it = std::find(WinControls.begin(), WinControls.end(), Control);
  if (it != WinControls.end())
    for (++it; it != WinControls.end(); ++it)
      if ((*it)->Handle) return (*it)->Handle;
  return HWND_TOP;
}

void TWinControl::FillWindowParams(TCreateParams& P) {
  P = TCreateParams{};
  P.Caption = KeptText.c_str();
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (StyleFlags & sfAcceptsChildren) {
    P.Style |= WS_CLIPCHILDREN;
    P.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!Enabled) P.Style |= WS_DISABLED;
  if (TabStop) P.Style |= WS_TABSTOP;
  P.X = Left;
  P.Y = Top;
  P.Width = Width;
  P.Height = Height;
  // This may create the parent's window. With neither a Parent nor a ParentWindow it is null, and
  // a WS_CHILD window cannot be made without a parent.
  P.WndParent = Parent ? Parent->GetHandle() : ParentWindow;
  P.WindowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  // BuildWindow saves this procedure as DefWndProc and registers the class with InitialWindowProc
  // in its place. CreateSubClass swaps in the one of a system class.
  P.WindowClass.lpfnWndProc = DefWindowProcA;
  P.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  P.WindowClass.hInstance = nullptr;
  // A class name longer than the buffer is cut to fit and still ends in a null character.
  std::snprintf(P.WinClassName, sizeof P.WinClassName, "%s", ClassName());
}

// Bases the window on an existing class, so that its native behaviour ends up behind DefWndProc.
// The class is looked up among the system's first and then in this module; if neither has it, P
// stays as FillWindowParams left it.
void TWinControl::CreateSubClass(TCreateParams& P, const char* SystemClassName) {
  HINSTANCE keep = P.WindowClass.hInstance;
  WNDCLASSA found{};
  if (GetClassInfoA(nullptr, SystemClassName, &found) || GetClassInfoA(keep, SystemClassName, &found)) {
    P.WindowClass = found;
    P.WindowClass.hInstance = keep;
    // The copy is registered under its own name for this module, so global scope is dropped, and
    // so are the shared or private device contexts. Full redraw on a size change is added.
    P.WindowClass.style &= ~(CS_GLOBALCLASS | CS_PARENTDC | CS_CLASSDC | CS_OWNDC);
    P.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
  }
}

void TWinControl::BuildWindow() {
  TCreateParams p;
  FillWindowParams(p);
  // Taken before the class is registered with InitialWindowProc; DefaultHandler calls it for
  // whatever the control does not handle itself.
  DefWndProc = p.WindowClass.lpfnWndProc;
  WNDCLASSA existing{};
  BOOL registered = GetClassInfoA(p.WindowClass.hInstance, p.WinClassName, &existing);
  // A class under this name with another procedure would never join its windows to their controls,
  // so it is replaced. One with the right procedure is reused as it stands, with the style and
  // cursor it was first registered with.
  if (!registered || existing.lpfnWndProc != InitialWindowProc) {
    if (registered) UnregisterClassA(p.WinClassName, p.WindowClass.hInstance);
    WNDCLASSA cls = p.WindowClass;
    cls.lpfnWndProc = InitialWindowProc;
    cls.lpszClassName = p.WinClassName;
    RegisterClassA(&cls);
  }
  // The caption points into the kept text, which the window takes over.
  std::string caption = KeptText;
  p.Caption = caption.c_str();
  creationControl = this;
  CreateWindowHandle(p);
  // InitialWindowProc clears this on the window's first message. Clearing it here too covers a
  // creation that failed before any message came; otherwise the next window could be joined to
  // this control.
  creationControl = nullptr;
  // After a failure the kept text stays, so a later attempt still has its caption.
  if (!Handle) return;
  KeptText.clear();
  // The window may have got another place or size than it was asked for, so the fields are read
  // back from it.
  UpdateBounds();
  PerformMessage(WM_SETFONT, reinterpret_cast<WPARAM>(Font->GetHandle()), 1);
}

void TWinControl::CreateWindowHandle(const TCreateParams& P) {
  HWND h = CreateWindowExA(P.ExStyle, P.WinClassName, P.Caption, P.Style, P.X, P.Y, P.Width, P.Height, P.WndParent,
                           nullptr, P.WindowClass.hInstance, P.Param);
  // InitialWindowProc has already set Handle during the call. Storing the result as well makes it
  // null when creation fails partway.
  Handle = h;
}

// Meant for the first message of a new window: it takes the pending control, stores the handle,
// makes the control's thunk the window's procedure and passes the message on to it. Later messages
// go straight to the thunk. With no control pending, the message gets default handling.
LRESULT InitialWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TWinControl* c = creationControl;
  if (!c) return DefWindowProcA(Wnd, Msg, W, L);
  // Cleared before the message is passed on, since handling it may create further windows, which
  // must not be joined to this control.
  creationControl = nullptr;
  c->Handle = Wnd;
  SetWindowLongPtrA(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(c->WindowThunk));
  // A child window without an identifier gets its own handle as one, which sets it apart from its
  // siblings.
  if ((GetWindowLongW(Wnd, GWL_STYLE) & WS_CHILD) && GetWindowLongPtrW(Wnd, GWLP_ID) == 0)
    SetWindowLongPtrW(Wnd, GWLP_ID, reinterpret_cast<LONG_PTR>(Wnd));
  SetPropW(Wnd, MAKEINTATOM(ControlAtom()), reinterpret_cast<HANDLE>(c));
  return CallWindowProcA(c->WindowThunk, Wnd, Msg, W, L);
}

void TWinControl::DestroyWindowHandle() {
  if (Handle) DestroyWindow(Handle);
}

// The text is fetched while the window still exists and becomes the caption of the next one in
// BuildWindow. Handle is not cleared here: that happens in Dispatch on WM_NCDESTROY, which arrives
// during DestroyWindow.
void TWinControl::TearDownWindow() {
  KeptText = GetText();
  FreeDeviceContexts();
  DestroyWindowHandle();
}

void TWinControl::DestroyHandle() {
  if (!Handle) return;
  // Children are torn down one by one before their parent, so each saves its text in
  // TearDownWindow. Destroying only the parent's window would take theirs down without that step.
  for (auto i = WinControls.size(); i-- > 0;) WinControls[i]->DestroyHandle();
  TearDownWindow();
}

void TWinControl::RecreateWindow() {
  if (Handle) PerformMessage(cmRecreateWindow);
}

void TWinControl::MsgRecreateWindow(TMessage&) {
  // Focus has to be read before the window goes, because it is lost with it. UpdateControlState
  // makes a new window only if the control is to be shown, so Handle may be null afterwards.
  bool hadFocus = IsFocused();
  DestroyHandle();
  UpdateControlState();
  if (hadFocus && Handle) ::SetFocus(Handle);
}

void TWinControl::SetParentWindow(HWND Value) {
  // A control with a Parent takes its window's place from there, so a foreign parent window is
  // ignored for it.
  if (Parent || Value == ParentWindow) return;
  if (Handle && ParentWindow && Value) {
    ParentWindow = Value;
    ::SetParent(Handle, Value);
    // SetParent does not bring the window's focus and accelerator cues in line with the new host,
    // so their state is set up again.
    PerformMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  } else {
    // When the control goes to or from having no host, or has no window yet, there is nothing to
    // move. A present window is dropped with its text kept, and UpdateControlState makes a new one
    // if a host is set.
    DestroyHandle();
    ParentWindow = Value;
  }
  UpdateControlState();
}

void TWinControl::MainWndProc(TMessage& M) {
  try {
    // A copy: the control may be freed by its own message (a form's release).
    TWndMethod proc = WindowProc;
    proc(M);
  } catch (...) {
    // An exception must not travel through the system's window code, so it ends here and the
    // application object deals with it.
    if (App) App->HandleException(this);
  }
  // Device contexts are given back after each message, also after one that ended in a handled
  // exception.
  FreeDeviceContexts();
  FreeAllBitmapContexts();
}

// Acts only if each ancestor is Showing and the topmost control is a form or sits in a foreign
// window. A child added to a hidden panel therefore gets no window yet; it gets one when
// UpdateShowing runs for the panel and goes down to its children.
void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->Parent) {
    c = c->Parent;
    if (!c->Showing) return;
  }
  if (dynamic_cast<TForm*>(c) || c->ParentWindow) UpdateShowing();
}

void TWinControl::UpdateShowing() {
  // A control still being read from a stream counts as hidden.
  bool show = Visible && !(ControlState & stReading);
  if (show) {
    // A hidden control is not given a window, but one that already has a window keeps it and is
    // just hidden.
    if (!Handle) CreateHandle();
    // The children are brought up before this window is shown. The loop runs over a copy because
    // making windows runs handlers that may change WinControls.
    std::vector<TWinControl*> children = WinControls;
    for (TWinControl* c : children) c->UpdateShowing();
  }
  if (Handle && Showing != show) {
    // Set before the message because the cmShowingChanged handler reads it. If the handler throws,
    // the old value comes back, so a later call sees the difference and tries again.
    Showing = show;
    try {
      PerformMessage(cmShowingChanged);
    } catch (...) {
      Showing = !show;
      throw;
    }
  }
}

// ---- children ---------------------------------------------------------------------

void TWinControl::InsertIntoLists(TControl* Control) {
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    // The end of WinControls is the top of the stacking order and the end of TabList the last tab
    // position. The two lists start alike and are reordered independently.
    WinControls.push_back(w);
    TabList.push_back(w);
  } else {
    Controls.push_back(Control);
  }
  Control->Parent = this;
}

void TWinControl::RemoveFromLists(TControl* Control) {
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    eraseItem(WinControls, w);
    eraseItem(TabList, w);
  } else {
    eraseItem(Controls, Control);
  }
  Control->Parent = nullptr;
}

// Parents hear cmControlListChange before the child joins the lists, and cmControlChange goes out
// once it is in place. RemoveControl sends the pair in reverse order, with 0 instead of 1 as the
// last value.
void TWinControl::InsertControl(TControl* Control) {
  PerformMessage(cmControlListChange, reinterpret_cast<WPARAM>(Control), 1);
  InsertIntoLists(Control);
  // A child that is still being loaded skips colour, window and alignment work, as its properties
  // are not complete.
  if (!(Control->ControlState & stReading)) {
    Control->PerformMessage(cmParentColorChanged, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(Control)) w->UpdateControlState();
    else if (HandleAllocated()) Control->Invalidate();
    AlignControl(Control);
  }
  PerformMessage(cmControlChange, reinterpret_cast<WPARAM>(Control), 1);
}

void TWinControl::RemoveControl(TControl* Control) {
  PerformMessage(cmControlChange, reinterpret_cast<WPARAM>(Control), 0);
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    if (TForm* form = ParentFormOf(this)) form->ChildRemoved(w, true);
    // The child lives on after its removal, so its window is taken down by the route that keeps
    // the text of the child and its descendants.
    w->DestroyHandle();
  } else if (HandleAllocated()) {
    // A child without a window leaves its picture on this one, so its area is invalidated while
    // the child is still in the list.
    Control->InvalidateControl(Control->Visible, false);
  }
  RemoveFromLists(Control);
  PerformMessage(cmControlListChange, reinterpret_cast<WPARAM>(Control), 0);
  Realign();
}

// One index runs over both lists, non-windowed children first. With 2 in Controls and 3 in
// WinControls, 0 and 1 pick from the former, 2 to 4 from the latter, and -1 or 5 gives null.
// SetZOrderPosition uses the same numbering.
TControl* TWinControl::GetControl(std::int32_t Index) const {
  auto n = static_cast<std::int32_t>(Controls.size());
  if (Index < 0) return nullptr;
  if (Index < n) return Controls[static_cast<std::size_t>(Index)];
  Index -= n;
  if (Index < static_cast<std::int32_t>(WinControls.size())) return WinControls[static_cast<std::size_t>(Index)];
  return nullptr;
}

// A control counts as containing itself. Null, or a control from another tree, ends the walk at
// null and gives false.
bool TWinControl::ContainsControl(TControl* Control) const {
  while (Control && Control != this) Control = Control->Parent;
  return Control == this;
}

void TWinControl::Broadcast(TMessage& M) {
  // Stops at the first child that sets a nonzero result, so M.Result should be 0 on entry. The
  // count is read anew at each pass because a child's handler may change the lists.
  for (std::int32_t i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    if (!c) continue;
    c->WindowProc(M);
    if (M.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage m{Msg, 0, 0, 0};
  Broadcast(m);
}

// Reports just the children owned by Root; a child whose Owner is another component is passed
// over.
void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  for (std::int32_t i = 0; i < GetControlCount(); ++i)
    if (TControl* c = GetControl(i); c && c->Owner == Root) Proc(c);
}

TControl* TWinControl::ControlAtPos(POINT Pos, bool AllowDisabled) {
  // Searches the non-windowed children from the topmost down. Pos is in this window's client
  // coordinates and is turned into the child's own: for a child at 10,20 the point 15,22 becomes
  // 5,2. A child can still refuse the point by answering cmHitTest with 0.
  for (auto i = Controls.size(); i-- > 0;) {
    TControl* c = Controls[i];
    POINT p{Pos.x - c->Left, Pos.y - c->Top};
    RECT r = c->GetClientRect();
    if (PtInRect(&r, p) && c->Visible && (c->Enabled || AllowDisabled) &&
        c->PerformMessage(cmHitTest, 0, PointToLParam(p)) != 0)
      return c;
  }
  return nullptr;
}

void TWinControl::ScrollBy(std::int32_t DeltaX, std::int32_t DeltaY) {
  bool scrolled = Handle && IsWindowVisible(Handle);
  // ScrollWindow moves the picture and the child windows together. The loop below must then leave
  // those children alone, or they would shift twice.
  if (scrolled) ScrollWindow(Handle, DeltaX, DeltaY, nullptr, nullptr);
  for (std::int32_t i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w || !w->Handle) {
      c->Left += DeltaX;
      c->Top += DeltaY;
    } else if (!scrolled) {
      // Only the window is moved here; the child's Left and Top follow when its move message
      // reaches UpdateBounds.
      SetWindowPos(w->Handle, nullptr, w->Left + DeltaX, w->Top + DeltaY, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  Realign();
}

void TWinControl::ReadFromStream(TFormReader& Reader) {
  // Holds the layout while children arrive one by one, so they are aligned once at the end and not
  // at half-read bounds. The hold is released on an exception too, or the control would never
  // align again.
  DisableAlign();
  try {
    TControl::ReadFromStream(Reader);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TWinControl::AfterLoad() {
  TControl::AfterLoad();
  // Runs after loading because the stored tab positions only make sense once the siblings are in
  // the list.
  FixupTabList();
}

// ---- alignment ---------------------------------------------------------------------

void TWinControl::DisableAlign() { ++AlignHold; }

// Calls nest with DisableAlign, and only the one that brings the count to 0 may lay out, provided
// AlignControl was asked for in the meantime. The count does not go below 0.
void TWinControl::EnableAlign() {
  if (AlignHold > 0) --AlignHold;
  if (AlignHold == 0 && (ControlState & stAlignPending)) Realign();
}

void TWinControl::AlignControl(TControl* Control) {
  // GetClientRect would create the window, so nothing is laid out before there is one.
  if (!Handle) return;
  if (AlignHold > 0) {
    ControlState |= stAlignPending;
    return;
  }
  // Each child that AlignChildren moves calls back here through SetBounds. With the hold in place,
  // those calls only set the pending flag and the layout does not enter itself.
  DisableAlign();
  RECT r = GetClientRect();
  AlignChildren(Control, r);
  // Drops the requests made by the layout's own moves; EnableAlign would otherwise take them as a
  // reason to lay out again.
  ControlState &= ~stAlignPending;
  EnableAlign();
}

// Each aligned child takes a strip off Rect, in the order top, bottom, left, right, and client
// children get the rest. In an area of 200 by 100, a top child 20 high gets 0,0 with size 200 by
// 20, a left child 50 wide gets 0,20 with 50 by 80, and a client child gets 50,20 with 150 by 80.
void TWinControl::AlignChildren(TControl* Control, RECT& Rect) {
  bool any = false;
  for (std::int32_t i = 0; i < GetControlCount() && !any; ++i) any = GetControl(i)->Align != alNone;
  if (!any) return;
  std::vector<TControl*> list;
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    list.clear();
    // The control that caused the layout enters the list first. A sibling is put before it only if
    // it lies strictly further out, so on a tie this control takes the outer place.
    if (Control && Control->Parent == this && Control->Visible && Control->Align == a) list.push_back(Control);
    for (std::int32_t i = 0; i < GetControlCount(); ++i) {
      TControl* c = GetControl(i);
      if (c == Control || !c->Visible || c->Align != a) continue;
      auto before = [a, c](TControl* e) {
        switch (a) {
          case alTop: return c->Top < e->Top;
          case alBottom: return c->Top + c->Height > e->Top + e->Height;
          case alLeft: return c->Left < e->Left;
          case alRight: return c->Left + c->Width > e->Left + e->Width;
          default: return false;
        }
      };
      // Keeps the list sorted from the outer edge inwards; children at equal positions stay in
      // child order.
      auto at = std::find_if(list.begin(), list.end(), before);
      list.insert(at, c);
    }
    for (TControl* c : list) {
      std::int32_t freeW = Rect.right - Rect.left, freeH = Rect.bottom - Rect.top;
      // Earlier strips can use up more than there is, which makes the free size negative. The
      // child then keeps its present width or height.
      std::int32_t w = freeW < 0 ? c->Width : freeW;
      std::int32_t h = freeH < 0 ? c->Height : freeH;
      switch (a) {
        case alTop:
          Rect.top += c->Height;
          c->SetBounds(Rect.left, Rect.top - c->Height, w, c->Height);
          break;
        case alBottom:
          Rect.bottom -= c->Height;
          c->SetBounds(Rect.left, Rect.bottom, w, c->Height);
          break;
        case alLeft:
          Rect.left += c->Width;
          c->SetBounds(Rect.left - c->Width, Rect.top, c->Width, h);
          break;
        case alRight:
          Rect.right -= c->Width;
          c->SetBounds(Rect.right, Rect.top, c->Width, h);
          break;
        case alClient:
          // With no space left, a client child keeps its old bounds and is not squeezed to
          // nothing.
          if (Rect.right > Rect.left && Rect.bottom > Rect.top)
            c->SetBounds(Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top);
          break;
        default: break;
      }
    }
  }
}

// ---- capture -------------------------------------------------------------------------

void TWinControl::ReleaseCaptureOf() {
  // Capture held by another window is left alone, and so is the hot key.
  if (Handle && GetCapture() == Handle) {
    ReleaseCapture();
    UnregisterEscapeHotKey();
  }
}

// ---- painting and look ---------------------------------------------------------------

void TWinControl::Invalidate() { PerformMessage(cmInvalidate, 0, 0); }

void TWinControl::Update() {
  if (Handle) UpdateWindow(Handle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::RepaintAll() {
  Repaint();
  std::vector<TWinControl*> children = WinControls;
  for (TWinControl* c : children) c->RepaintAll();
}

// Passes the device context in wParam of a WM_PAINT to the class's own procedure, so that it draws
// there and not through a BeginPaint of its own.
void TWinControl::PaintWindow(HDC DC) {
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
  DefaultHandler(m);
}

// Paints bottom to top, starting at First; when First is null or not in the list, it starts with
// the lowest child.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  std::size_t start = 0;
  if (First) {
    auto it = std::find(Controls.begin(), Controls.end(), First);
    if (it != Controls.end()) start = static_cast<std::size_t>(it - Controls.begin());
  }
  for (std::size_t i = start; i < Controls.size(); ++i) {
    TControl* c = Controls[i];
    if (!c->Visible) continue;
    RECT r = c->GetBoundsRect();
    if (!RectVisible(DC, &r)) continue;
    int saved = SaveDC(DC);
    // Gives the child its own origin and limits drawing to its size, so that it paints from 0,0:
    // for a child at 30,10 that point lands at 30,10 of this window. RestoreDC undoes both before
    // the next child.
    OffsetWindowOrgEx(DC, -c->Left, -c->Top, nullptr);
    IntersectClipRect(DC, 0, 0, c->Width, c->Height);
    c->PerformMessage(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

void TWinControl::NotifyPainted(HDC DC) {
  // Ancestors are told as well, and each gets the control that was painted, not itself, as the
  // sender.
  for (TWinControl* c = this; c; c = c->Parent)
    if (c->OnControlPainted) c->OnControlPainted(this, DC);
}

// A device context in wParam is painted into as given; without one, BeginPaint and EndPaint frame
// the work. This window's own picture comes first and the non-windowed children go on top.
void TWinControl::PaintHandler(TMessage& M) {
  PAINTSTRUCT ps{};
  HDC dc = reinterpret_cast<HDC>(M.WParam);
  bool own = dc == nullptr;
  if (own) dc = BeginPaint(Handle, &ps);
  if (!dc) return;
  if (!Controls.empty()) {
    int saved = SaveDC(dc);
    bool empty = false;
    for (TControl* c : Controls) {
      // An opaque child covers its area itself, so the area is cut out before this window paints,
      // which avoids drawing it twice. NULLREGION means the children cover everything, and the
      // window's own painting is skipped.
      if (!c->Visible || !(c->StyleFlags & sfOpaque)) continue;
      if (ExcludeClipRect(dc, c->Left, c->Top, c->Left + c->Width, c->Top + c->Height) == NULLREGION) {
        empty = true;
        break;
      }
    }
    if (!empty) PaintWindow(dc);
    // Brings back the clip region from before the cuts, or the opaque children could not paint
    // their own areas.
    RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
    if (!empty) NotifyPainted(dc);
  } else {
    PaintWindow(dc);
    NotifyPainted(dc);
  }
  if (own) EndPaint(Handle, &ps);
}

void TWinControl::MsgPaint(TMessage& M) {
  // Without children of either kind, the class's own procedure does the painting.
  if (GetControlCount() == 0) {
    DefaultHandler(M);
    return;
  }
  PaintHandler(M);
}

void TWinControl::MsgEraseBkgnd(TMessage& M) {
  auto dc = reinterpret_cast<HDC>(M.WParam);
  if (ThemeServices()->ThemesEnabled() && Parent && (StyleFlags & sfThemedBackground)) {
    ThemeServices()->PaintParentBackground(Handle, dc, nullptr, false, nullptr);
  } else if (!NoErase && dc) {
    RECT r;
    ::GetClientRect(Handle, &r);
    FillRect(dc, &r, Brush->GetHandle());
  }
  // Tells the system the background is dealt with, even where NoErase left it untouched, so it
  // does not erase on its own.
  M.Result = 1;
}

void TWinControl::SetThemedBackground(bool Value) {
  if (Value == HasThemedBackground()) return;
  if (Value) StyleFlags |= sfThemedBackground;
  else StyleFlags &= ~sfThemedBackground;
  Invalidate();
}

std::int32_t TWinControl::GetCursorAt(std::int32_t, std::int32_t) { return crArrow; }

void TWinControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  // Unchanged bounds end here, which also stops needless rounds of alignment with the parent.
  if (ALeft == Left && ATop == Top && AWidth == Width && AHeight == Height) return;
  if (Handle && !IsIconic(Handle)) {
    // The fields are not set here. The window may settle on other values, and its position
    // messages bring the real ones in through UpdateBounds.
    SetWindowPos(Handle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    Left = ALeft;
    Top = ATop;
    Width = AWidth;
    Height = AHeight;
    // A minimized window stays minimized; only the bounds it will be restored to are changed.
    if (Handle) {
      WINDOWPLACEMENT wp{};
      wp.length = sizeof wp;
      GetWindowPlacement(Handle, &wp);
      wp.rcNormalPosition = RECT{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
      SetWindowPlacement(Handle, &wp);
    }
  }
  if (Parent) Parent->AlignControl(this);
}

void TWinControl::UpdateBounds() {
  if (!Handle) return;
  RECT r;
  // For a minimized window the current rectangle would be that of the icon, so the restored bounds
  // are taken.
  if (IsIconic(Handle)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(Handle, &wp);
    r = wp.rcNormalPosition;
  } else {
    GetWindowRect(Handle, &r);
    // GetWindowRect gives screen coordinates, while a child's fields are relative to its parent's
    // client area. With that area at 100,50 on screen, a child at 130,70 gets Left 30 and Top 20.
    if (GetWindowLongW(Handle, GWL_STYLE) & WS_CHILD) {
      if (HWND parent = GetParent(Handle)) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    }
  }
  Left = r.left;
  Top = r.top;
  Width = r.right - r.left;
  Height = r.bottom - r.top;
}

POINT TWinControl::GetClientOrigin() {
  POINT p{0, 0};
  ClientToScreen(GetHandle(), &p);
  return p;
}

RECT TWinControl::GetClientRect() {
  RECT r{0, 0, 0, 0};
  ::GetClientRect(GetHandle(), &r);
  return r;
}

HDC TWinControl::GetDrawContext(HWND& Window) {
  Window = GetHandle();
  // The context comes from GetDC, so the caller has to release it and needs the handle in Window
  // for that.
  return Window ? GetDC(Window) : nullptr;
}

void TWinControl::SetZOrder(bool TopMost) {
  if (Parent) {
    auto first = static_cast<std::int32_t>(Parent->Controls.size());
    // Positions use the numbering of GetControl. With 2 in Controls and 3 in WinControls, the
    // bottom windowed place is 2 and the top one 2 + 3 - 1 = 4.
    SetZOrderPosition(TopMost ? first + static_cast<std::int32_t>(Parent->WinControls.size()) - 1 : first);
  } else if (Handle) {
    SetWindowPos(Handle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

void TWinControl::SetZOrderPosition(std::int32_t Position) {
  if (!Parent) return;
  auto& list = Parent->WinControls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  auto old = static_cast<std::int32_t>(it - list.begin());
  auto count = static_cast<std::int32_t>(list.size());
  // Takes off the non-windowed children and keeps the result inside the list: with 2 of them and 3
  // windowed ones, Position 4 becomes 2, the top, and so does 9, while 0 becomes the bottom place
  // 0.
  std::int32_t pos = std::clamp(Position - static_cast<std::int32_t>(Parent->Controls.size()), 0, count - 1);
  if (pos != old) {
    list.erase(it);
    list.insert(list.begin() + pos, this);
  }
  if (!Handle) return;
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE;
  // The two ends are applied even if the list place did not change, so the window's real stacking
  // is brought in line with it.
  if (pos == 0) {
    SetWindowPos(Handle, HWND_BOTTOM, 0, 0, 0, 0, flags);
  } else if (pos == count - 1) {
    SetWindowPos(Handle, HWND_TOP, 0, 0, 0, 0, flags);
  } else if (pos != old) {
    // After the reordering, the entry at pos + 1 is the sibling directly above, and this window
    // goes right behind it. The index is valid since the top place was handled before.
    if (HWND above = list[static_cast<std::size_t>(pos + 1)]->Handle) SetWindowPos(Handle, above, 0, 0, 0, 0, flags);
  }
}

bool TWinControl::PaletteChanged(bool Foreground) {
  bool result = TControl::PaletteChanged(Foreground);
  if (Visible)
    for (std::int32_t i = GetControlCount(); i-- > 0;) {
      // In the foreground one taker is enough, so the search, topmost child first, ends there.
      // Otherwise each child is asked.
      if (Foreground && result) return true;
      // The call stands to the left of || so that it is made even when result is already true.
      if (TControl* c = GetControl(i)) result = c->PaletteChanged(Foreground) || result;
    }
  return result;
}

void TWinControl::ChangeScale(std::int32_t M, std::int32_t D) {
  // The children are scaled before this control, so alignment waits until both sizes belong
  // together.
  DisableAlign();
  try {
    for (std::int32_t i = 0; i < GetControlCount(); ++i) GetControl(i)->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

// ---- message routing ------------------------------------------------------------------

void TWinControl::HandleMessage(TMessage& M) {
  // A return here ends the message; what leaves the switch by break goes on to
  // TControl::HandleMessage.
  switch (M.Msg) {
    case WM_SETFOCUS:
      if (TForm* form = ParentFormOf(this); form && !form->RecordFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      if (ControlState & stFocusing) return;
      break;
    case WM_CANCELMODE:
      // A non-windowed child that holds the capture gets no system message itself, so this window
      // passes the cancellation on.
      if (TControl* cc = CaptureControlRemembered(); cc && Handle && GetCapture() == Handle && cc->Parent == this)
        cc->PerformMessage(WM_CANCELMODE);
      break;
    case WM_NCHITTEST: {
      TControl::HandleMessage(M);
      if (M.Result == HTTRANSPARENT) {
        POINT p = ScreenToClientPoint(PointFromLParam(M.LParam));
        // A window that lets the mouse through must still take it where a non-windowed child lies,
        // because the child gets its mouse messages only by way of this window.
        if (ControlAtPos(p, false)) M.Result = HTCLIENT;
      } else if (M.Result == HTBORDER && EdgeResize.ResizeEnabled && Parent) {
        // A frame of its own at the resized edge (a combo box's) is part of
        // the grip zone: its presses and moves come as client ones, at client
        // positions beyond the client area.
        POINT p = ScreenToClientPoint(PointFromLParam(M.LParam));
        if (InEdgeGripZone(p.x, true)) M.Result = HTCLIENT;
      }
      return;
    }
    default:
      if (M.Msg >= WM_KEYDOWN && M.Msg <= WM_SYSDEADCHAR + 1) {
        if (DragControl() == this) return;
      } else if (M.Msg >= WM_MOUSEFIRST && M.Msg < WM_MOUSEWHEEL) {
        // Mouse messages at a client point go to the non-windowed child
        // there. The wheel (a screen point) stays with the window, whose
        // default handling passes it up to the parents.
        TControl* target = nullptr;
        TControl* cc = CaptureControlRemembered();
        POINT p = PointFromLParam(M.LParam);
        // A child holding the capture gets the mouse even beyond its bounds, where its coordinates
        // can be negative: with Left 40, an x of 30 arrives as -10.
        if (cc && Handle && GetCapture() == Handle && cc->Parent == this) target = cc;
        else target = ControlAtPos(p, false);
        if (target) {
          // Works on a copy so that M keeps this window's coordinates; only the result is taken
          // over.
          TMessage m = M;
          m.LParam = MAKELPARAM(p.x - target->Left, p.y - target->Top);
          target->WindowProc(m);
          M.Result = m.Result;
          return;
        }
      }
      break;
  }
  TControl::HandleMessage(M);
}

void TWinControl::DefaultHandler(TMessage& M) {
  if (!Handle) {
    TControl::DefaultHandler(M);
    return;
  }
  // The system asks the parent for a child window's colours. The choice is the child's, so the
  // message is sent back to it with cnBase added.
  if (M.Msg >= WM_CTLCOLORMSGBOX && M.Msg <= WM_CTLCOLORSTATIC) {
    M.Result = SendMessageA(reinterpret_cast<HWND>(M.LParam), cnBase + M.Msg, M.WParam, M.LParam);
    return;
  }
  // The child's side of that exchange: text and background colours come from its own Font and
  // Brush. The returned brush still belongs to the control.
  if (M.Msg >= cnCtlColorMsgBox && M.Msg <= cnCtlColorStatic) {
    auto dc = reinterpret_cast<HDC>(M.WParam);
    SetTextColor(dc, ResolveColorToRGB(Font->Color));
    SetBkColor(dc, ResolveColorToRGB(Brush->ReadColor()));
    M.Result = reinterpret_cast<LRESULT>(Brush->GetHandle());
    return;
  }
  // DefWndProc is the procedure BuildWindow saved, so a window based on a system class keeps its
  // native behaviour.
  M.Result = CallWindowProcA(DefWndProc ? DefWndProc : DefWindowProcA, Handle, M.Msg, M.WParam, M.LParam);
}

// System controls report events to their parent window. This finds the sender's handle, which sits
// in lParam, wParam or the NMHDR depending on the message, and sends the message with cnBase added
// to its control. False means no control stands behind the sender, as for a menu command with
// lParam 0, and the caller falls back to default handling.
bool TWinControl::ReflectToChild(TMessage& M) {
  HWND child = nullptr;
  switch (M.Msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM: child = reinterpret_cast<HWND>(M.LParam); break;
    case WM_NOTIFY:
      if (M.LParam) child = reinterpret_cast<const NMHDR*>(M.LParam)->hwndFrom;
      break;
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_DRAWITEM:
    case WM_MEASUREITEM: child = reinterpret_cast<HWND>(M.WParam); break;
    case WM_PARENTNOTIFY:
      // Only for these two events is lParam a child window; for mouse presses it holds
      // coordinates.
      if (LOWORD(M.WParam) == WM_CREATE || LOWORD(M.WParam) == WM_DESTROY) child = reinterpret_cast<HWND>(M.LParam);
      break;
    default: break;
  }
  TWinControl* control = child ? FindControl(child) : nullptr;
  if (!control) return false;
  M.Result = control->PerformMessage(cnBase + M.Msg, M.WParam, M.LParam);
  return true;
}

void TWinControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_PAINT: MsgPaint(M); return;
    case WM_ERASEBKGND: MsgEraseBkgnd(M); return;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_PARENTNOTIFY:
      if (!ReflectToChild(M)) DefaultHandler(M);
      return;
    case WM_SYSCOLORCHANGE:
      FreeSystemColorObjects();
      PerformMessage(cmSysColorChange);
      return;
    case WM_FONTCHANGE: PerformMessage(cmFontChange); return;
    case WM_WINDOWPOSCHANGED:
      // The bounds come first because default handling of this message sends WM_SIZE and WM_MOVE,
      // whose handlers should find them current.
      UpdateBounds();
      DefaultHandler(M);
      return;
    case WM_SIZE:
      UpdateBounds();
      DefaultHandler(M);
      Realign();
      return;
    case WM_MOVE:
      DefaultHandler(M);
      UpdateBounds();
      return;
    case WM_SETCURSOR: MsgSetCursor(M); return;
    // A key handler may free this control (a key that closes its window).
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const TComponentWatch watch(this);
      if (!DoKeyDown(M) && watch.Alive()) DefaultHandler(M);
      // Reads the key as DoKeyDown wrote it back, so a key that a handler set to 0 changes no
      // cues.
      if (watch.Alive()) UpdateUIState(static_cast<WORD>(M.WParam));
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const TComponentWatch watch(this);
      if (!DoKeyUp(M) && watch.Alive()) DefaultHandler(M);
      return;
    }
    case WM_CHAR: {
      const TComponentWatch watch(this);
      if (!DoKeyPress(M) && watch.Alive()) DefaultHandler(M);
      return;
    }
    case WM_SYSCOMMAND: MsgSysCommand(M); return;
    case WM_DESTROY:
      DefaultHandler(M);
      // A window's properties have to be removed before it is gone, and this is the time for it.
      if (Handle) RemovePropW(Handle, MAKEINTATOM(ControlAtom()));
      return;
    case WM_NCDESTROY:
      // This is the window's last message. Default handling needs Handle, so it is cleared only
      // afterwards; from then on GetHandle makes a new window.
      DefaultHandler(M);
      Handle = nullptr;
      Showing = false;
      return;
    case WM_QUERYNEWPALETTE:
      ControlState |= stPalette;
      M.Result = PaletteChanged(true);
      return;
    case WM_PALETTECHANGED: M.Result = PaletteChanged(false); return;
    case cmDialogKey:
    case cmDialogChar:
    case cmFocusChanged:
    case cmSysColorChange: Broadcast(M); return;
    case cmVisibleChanged:
      if (!Visible && Parent)
        if (TForm* form = ParentFormOf(this)) form->ChildRemoved(this, false);
      UpdateControlState();
      return;
    case cmEnabledChanged:
      if (!Enabled && Parent)
        if (TForm* form = ParentFormOf(this)) form->ChildRemoved(this, false);
      if (Handle) EnableWindow(Handle, Enabled);
      return;
    case cmColorChanged:
      TControl::Dispatch(M);
      // The brush holds a colour of its own and must follow Color before the children hear of the
      // change.
      Brush->WriteColor(Color);
      NotifyControls(cmParentColorChanged);
      return;
    case cmFontChanged:
      TControl::Dispatch(M);
      if (Handle) PerformMessage(WM_SETFONT, reinterpret_cast<WPARAM>(Font->GetHandle()), 0);
      return;
    case cmCursorChanged:
      // The new cursor shows at once only if the mouse is over this control and no window holds
      // the capture. A made-up WM_SETCURSOR then does the work through MsgSetCursor.
      if (!GetCapture()) {
        POINT p;
        GetCursorPos(&p);
        if (FindControlAt(p, false) == this && Handle)
          PerformMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      }
      return;
    case cmShowingChanged:
      if (Handle)
        SetWindowPos(Handle, nullptr, 0, 0, 0, 0,
                     (Showing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
                         SWP_NOACTIVATE);
      return;
    case cmEnter:
      if (OnEnter) OnEnter(this);
      return;
    case cmExit:
      if (OnExit) OnExit(this);
      return;
    case cmControlListChange:
    case cmChildKey:
    case cmChanged:
      // These climb from parent to parent until one handles them or the topmost control is
      // reached; the sender reads the answer from M.Result.
      if (Parent) Parent->WindowProc(M);
      return;
    case cmDrag: MsgDrag(M); return;
    case cmRecreateWindow: MsgRecreateWindow(M); return;
    case cmInvalidate: MsgInvalidate(M); return;
    case cnKeyDown: MsgKeyDownNotify(M, false); return;
    case cnSysKeyDown: MsgKeyDownNotify(M, true); return;
    case cnKeyUp: MsgKeyUpNotify(M); return;
    case cnChar: MsgCharNotify(M); return;
    case cnSysChar: MsgSysCharNotify(M); return;
    default: TControl::Dispatch(M); return;
  }
}

void TWinControl::MsgSetCursor(TMessage& M) {
  if (reinterpret_cast<HWND>(M.WParam) == Handle && Handle) {
    auto hit = static_cast<short>(LOWORD(M.LParam));
    WORD mouse = HIWORD(M.LParam);
    // The system reports HTERROR for a press on a disabled window, as happens while a modal dialog
    // is open. If the last active popup is not in front, it is brought there.
    if (hit == HTERROR && mouse == WM_LBUTTONDOWN) {
      if (App && App->Handle && GetLastActivePopup(App->Handle) != GetForegroundWindow()) {
        App->ActivateLastPopup();
        return;
      }
    } else if (hit == HTCLIENT) {
      POINT p;
      GetCursorPos(&p);
      ::ScreenToClient(Handle, &p);
      TControl* c = ControlAtPos(p, false);
      // A Cursor of 0 means none chosen: the child's comes first, then this control's, and if both
      // are 0 the default handling decides.
      std::int32_t index = (c && c->Cursor) ? c->Cursor : Cursor;
      if (index != 0 && App) {
        ::SetCursor(App->GetCursorHandle(index));
        M.Result = 1;
        return;
      }
    }
  }
  DefaultHandler(M);
}

void TWinControl::MsgInvalidate(TMessage& M) {
  if (!Handle) return;
  // A wParam of 1 marks a notice from a child: it climbs through the parents but makes none of
  // them redraw.
  if (Parent) Parent->PerformMessage(cmInvalidate, 1, 0);
  if (M.WParam == 0) {
    InvalidateRect(Handle, nullptr, !(StyleFlags & sfOpaque));
    // Under themes a child may show its parent's background, so it has to be redrawn along with
    // it.
    if (ThemeServices()->ThemesEnabled())
      for (TWinControl* c : WinControls) c->Invalidate();
  }
}

void TWinControl::MsgDrag(TMessage& M) {
  auto* rec = reinterpret_cast<TDragRec*>(M.LParam);
  if (!rec) return;
  switch (M.WParam) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove:
    case dmDragDrop:
      // Drag messages reach a window, but the real target in the record may be one of its
      // non-windowed children.
      if (rec->Target) rec->Target->HandleDragMessage(M);
      return;
    case dmFindTarget: {
      POINT p = ScreenToClientPoint(rec->Pos);
      TControl* c = ControlAtPos(p, false);
      // The answer is a control pointer carried in the result: the non-windowed child at that
      // point, or else this control.
      M.Result = reinterpret_cast<LRESULT>(c ? c : this);
      return;
    }
    default: return;
  }
}

// ---- keyboard, focus and tab order ---------------------------------------------------------

std::int16_t TWinControl::ReadTabOrder() const {
  // The result is -1 without a Parent or when the control is not in its tab list.
  if (!Parent) return -1;
  auto& list = Parent->TabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<std::int16_t>(it - list.begin());
}

void TWinControl::WriteTabOrder(std::int16_t Value) {
  // While loading, siblings may still be absent and the place could not be kept, so it is only
  // noted for FixupTabList.
  if (ControlState & stReading) PendingTabOrder = Value;
  else SetTabOrderIndex(Value);
}

void TWinControl::SetTabOrderIndex(std::int32_t Value) {
  if (!Parent) return;
  auto& list = Parent->TabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  auto count = static_cast<std::int32_t>(list.size());
  // The value is the final place after the move and is kept inside the list. In A, B, C, D, moving
  // A to 2 gives B, C, A, D; a value of 9 would put it last.
  Value = std::clamp(Value, 0, count - 1);
  auto current = static_cast<std::int32_t>(it - list.begin());
  if (Value == current) return;
  list.erase(it);
  list.insert(list.begin() + Value, this);
}

void TWinControl::FixupTabList() {
  auto count = static_cast<std::int32_t>(WinControls.size());
  // Sorts the children by the place they asked for. Places outside the list are ignored, and when
  // two ask for the same one, the later child in WinControls takes it while the other is not
  // moved.
  std::vector<TWinControl*> placed(static_cast<std::size_t>(count), nullptr);
  for (TWinControl* c : WinControls)
    if (c->PendingTabOrder >= 0 && c->PendingTabOrder < count) placed[static_cast<std::size_t>(c->PendingTabOrder)] = c;
  // Goes from the lowest place up, so when each place is taken, a step leaves the ones already
  // filled as they are.
  for (std::int32_t i = 0; i < count; ++i)
    if (TWinControl* c = placed[static_cast<std::size_t>(i)]) c->SetTabOrderIndex(i);
}

void TWinControl::WriteTabStop(bool Value) {
  if (Value == TabStop) return;
  TabStop = Value;
  // A live window gets just this style bit changed; without a window, FillWindowParams reads
  // TabStop at creation.
  if (Handle) {
    LONG style = GetWindowLongW(Handle, GWL_STYLE);
    SetWindowLongW(Handle, GWL_STYLE, Value ? (style | static_cast<LONG>(WS_TABSTOP)) : (style & ~static_cast<LONG>(WS_TABSTOP)));
  }
  PerformMessage(cmTabStopChanged);
}

// Appends depth first, each control before its own children: A with children A1 and A2, followed
// by B, gives A, A1, A2, B.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : TabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop, bool CheckParent,
                                          bool EditableOnly) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  auto count = static_cast<std::int32_t>(list.size());
  auto found = std::find(list.begin(), list.end(), Current);
  // When Current is null or not in the list, the start is chosen so that the first step lands on
  // an end: from the last entry forward to index 0, or from index 0 backward to the last.
  std::int32_t start = found != list.end() ? static_cast<std::int32_t>(found - list.begin()) : (GoForward ? count - 1 : 0);
  std::int32_t i = start;
  // Steps first and tests afterwards, wrapping at the ends, so Current is tested last. It can be
  // the result itself if nothing else qualifies; null means a full round found nothing.
  do {
    if (GoForward) {
      if (++i == count) i = 0;
    } else {
      if (i == 0) i = count;
      --i;
    }
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c->CanFocus() && (!CheckTabStop || c->TabStop) && (!CheckParent || c->Parent == this) &&
        (!EditableOnly || c->IsEditableTarget()))
      return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop) {
  // When tab stops are not required, the search is limited to direct children.
  if (TWinControl* c = FindNextControl(Current, GoForward, CheckTabStop, !CheckTabStop, false)) c->SetFocus();
}

void TWinControl::FocusFirstEditable() {
  TForm* form = ParentFormOf(this);
  if (!form) return;
  TWinControl* c = FindNextControl(nullptr, true, true, false, true);
  // The second search drops the editable condition, so that a form without a suitable field still
  // gets an active control.
  if (!c) c = FindNextControl(nullptr, true, true, false, false);
  if (c) form->WriteActiveControl(c);
}

bool TWinControl::CanFocus() {
  TForm* form = ParentFormOf(this);
  if (!form) return false;
  // For the form itself only its own state counts. For another control, everything from it up to
  // the form must be visible and enabled, and the form's own state is not checked.
  if (static_cast<TWinControl*>(form) == this) return Visible && Enabled;
  for (TControl* c = this; c && c != form; c = c->Parent)
    if (!c->Visible || !c->Enabled) return false;
  return true;
}

bool TWinControl::IsFocused() const { return Handle && GetFocus() == Handle; }

void TWinControl::SetFocus() {
  if (IsFocused() || !CanFocus()) return;
  if (TForm* form = ParentFormOf(this)) form->FocusControl(this);
  else if (ParentWindow) ::SetFocus(GetHandle());
}

bool TWinControl::DoKeyDown(TMessage& M) {
  TForm* form = ParentFormOf(this);
  // A form with KeyPreview sees the key first and can use it up. The test against this keeps the
  // form from previewing its own keys.
  if (form && static_cast<TWinControl*>(form) != this && form->KeyPreview && form->DoKeyDown(M)) return true;
  auto key = static_cast<WORD>(M.WParam);
  TShiftState shift = ShiftStateFromKeyData(M.LParam);
  const TComponentWatch watch(this);
  KeyDown(key, shift);
  M.WParam = key;
  // True tells the caller to stop: either the handler set the key to 0 or it freed this control,
  // which then must not be touched.
  if (key == 0 || !watch.Alive()) return true;
  if (key == VK_APPS && (shift & (ssShift | ssCtrl | ssAlt)) == 0) ShowPopupMenuAt(POINT{0, 0});
  return false;
}

bool TWinControl::DoKeyUp(TMessage& M) {
  TForm* form = ParentFormOf(this);
  if (form && static_cast<TWinControl*>(form) != this && form->KeyPreview && form->DoKeyUp(M)) return true;
  auto key = static_cast<WORD>(M.WParam);
  KeyUp(key, ShiftStateFromKeyData(M.LParam));
  M.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& M) {
  TForm* form = ParentFormOf(this);
  if (form && static_cast<TWinControl*>(form) != this && form->KeyPreview && form->DoKeyPress(M)) return true;
  const char before = static_cast<char>(M.WParam & 0xFF);
  // Handlers see just the low byte of the character.
  char key = before;
  KeyPress(key);
  // A key left as it was keeps the whole parameter (a wide window's
  // character travels in its high word).
  if (key != before) M.WParam = static_cast<unsigned char>(key);
  return key == 0;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::UpdateUIState(WORD Key) {
  TForm* form = ParentFormOf(this);
  if (!form) return;
  bool themed = ThemeServices()->ThemesEnabled();
  // Using the keyboard brings back hidden cues: Tab and the arrow keys show the focus marks, Alt
  // the accelerator marks. A themed form is asked for its state first, so it is redrawn only if
  // something was hidden.
  if (Key == VK_TAB || (Key >= VK_LEFT && Key <= VK_DOWN)) {
    if (themed) {
      LRESULT state = form->PerformMessage(WM_QUERYUISTATE);
      if (state & UISF_HIDEFOCUS) {
        form->PerformMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        form->Invalidate();
      }
    } else {
      form->PerformMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    }
  } else if (Key == VK_MENU) {
    if (themed) {
      LRESULT state = form->PerformMessage(WM_QUERYUISTATE);
      if (state & UISF_HIDEACCEL) {
        form->PerformMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
        form->PerformMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        form->Invalidate();
      }
    } else {
      form->PerformMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    }
  }
}

namespace {
// The dialog class of a key: the WM_GETDLGCODE bit that claims it.
LRESULT dialogClassOf(WORD Key) {
  switch (Key) {
    case VK_CANCEL:
    case VK_RETURN:
    case VK_EXECUTE: return DLGC_WANTALLKEYS;
    case VK_TAB: return DLGC_WANTTAB;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return DLGC_WANTARROWS;
    default: return 0;
  }
}
}  // namespace

void TWinControl::MsgKeyDownNotify(TMessage& M, bool System) {
  // A result of 1 means the key is used up, and the early returns below leave it so. The key is
  // offered first to the parents, then to the form, then to the hook; 0 lets it take its normal
  // course.
  M.Result = 1;
  auto key = static_cast<WORD>(M.WParam);
  UpdateUIState(key);
  // The parents' key handling may free this control (a key that closes its window).
  const TComponentWatch watch(this);
  if (PerformMessage(cmChildKey, key, reinterpret_cast<LPARAM>(this)) != 0 || !watch.Alive()) return;
  TForm* form = ParentFormOf(this);
  if (System) {
    if (form && form->PerformMessage(cmDialogKey, key, M.LParam) != 0) return;
    if (!watch.Alive()) return;
    if (PassKeysToHotKeys && FrameworkHooks().WMSysKeyDown) FrameworkHooks().WMSysKeyDown(M);
    else M.Result = 0;
    return;
  }
  LRESULT cls = dialogClassOf(key);
  // Escape always goes to the form. Return, Tab and the arrows go there only if the control claims
  // them neither by cmWantSpecialKey nor by WM_GETDLGCODE: one answering DLGC_WANTARROWS keeps the
  // arrows but gives up Tab.
  if (key == VK_ESCAPE ||
      (cls && PerformMessage(cmWantSpecialKey, key) == 0 && (PerformMessage(WM_GETDLGCODE) & cls) == 0)) {
    if (form && form->PerformMessage(cmDialogKey, key, M.LParam) != 0) return;
    if (!watch.Alive()) return;
  }
  if (PassKeysToHotKeys && key != VK_RETURN && key != VK_DELETE && FrameworkHooks().CNKeyDown) {
    FrameworkHooks().CNKeyDown(M);
    return;
  }
  M.Result = 0;
}

void TWinControl::MsgKeyUpNotify(TMessage& M) {
  auto key = static_cast<WORD>(M.WParam);
  switch (key) {
    case VK_CANCEL:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    // The control's own answer decides about these keys; for others the result stays as it came.
    case VK_EXECUTE: M.Result = PerformMessage(cmWantSpecialKey, key); return;
    default: return;
  }
}

void TWinControl::MsgCharNotify(TMessage& M) {
  M.Result = 1;
  // A control that asks for characters keeps them; otherwise the form gets a try first through
  // cmDialogChar.
  if (!(PerformMessage(WM_GETDLGCODE) & DLGC_WANTCHARS)) {
    TForm* form = ParentFormOf(this);
    if (form && form->PerformMessage(cmDialogChar, M.WParam, M.LParam) != 0) return;
  }
  M.Result = 0;
}

void TWinControl::MsgSysCharNotify(TMessage& M) {
  // Alt with the space bar opens the window's system menu, so it is not offered to the form.
  if (M.WParam != ' ') {
    TForm* form = ParentFormOf(this);
    M.Result = form ? form->PerformMessage(cmDialogChar, M.WParam, M.LParam) : 0;
  }
  if (PassKeysToHotKeys && M.Result == 0 && FrameworkHooks().WMSysChar) FrameworkHooks().WMSysChar(M);
}

void TWinControl::MsgSysCommand(TMessage& M) {
  WORD key = LOWORD(M.LParam);
  // The system uses the low four bits of wParam itself, so they are masked off. Space and minus
  // open system menus and are left to default handling, as are menu keys that arrive at the main
  // form itself.
  if ((M.WParam & 0xFFF0) == SC_KEYMENU && key != ' ' && key != '-' && Handle && !IsIconic(Handle) && !GetCapture() &&
      !(App && static_cast<TWinControl*>(App->MainForm) == this)) {
    if (TForm* form = ParentFormOf(this); form && form->PerformMessage(cmAppSysCommand, 0, reinterpret_cast<LPARAM>(&M)) != 0)
      return;
  }
  DefaultHandler(M);
}

// ---- module routines ------------------------------------------------------------------------

TWinControl* FindControl(HWND Window) {
  if (!Window || !ControlAtom()) return nullptr;
  // A window without the property, such as one from another library, gives null.
  return reinterpret_cast<TWinControl*>(GetPropW(Window, MAKEINTATOM(ControlAtom())));
}

TWinControl* FindWindowControlAt(POINT ScreenPos) {
  HWND h = WindowFromPoint(ScreenPos);
  // The property holds a plain pointer, so only windows of the main thread are looked at. Going up
  // the parents finds the control around an inner window that has none of its own.
  if (h && GetWindowThreadProcessId(h, nullptr) == MainThreadId()) {
    for (; h; h = GetParent(h))
      if (TWinControl* c = FindControl(h)) return c;
  }
  if (App && App->MainForm)
    if (TForm* child = App->MainForm->GetActiveMDIChild()) {
      POINT p = child->ScreenToClientPoint(ScreenPos);
      RECT r = child->GetClientRect();
      if (PtInRect(&r, p)) return child;
    }
  return nullptr;
}

TControl* FindControlAt(POINT ScreenPos, bool AllowDisabled) {
  TWinControl* w = FindWindowControlAt(ScreenPos);
  if (!w) return nullptr;
  POINT p = w->ScreenToClientPoint(ScreenPos);
  if (TControl* c = w->ControlAtPos(p, AllowDisabled)) return c;
  // WindowFromPoint passes over disabled windows, so w is then their parent. They are looked up
  // here by their bounds, topmost first.
  if (AllowDisabled)
    for (auto i = w->WinControls.size(); i-- > 0;) {
      TWinControl* c = w->WinControls[i];
      RECT r = c->GetBoundsRect();
      if (!c->Enabled && c->Visible && PtInRect(&r, p)) return c;
    }
  return w;
}
