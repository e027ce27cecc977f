/*
 * Implements the base of the visual controls: bounds, look, text, mouse input, capture, painting
 * and scaling for controls that draw inside their parent's window. A message enters through
 * WindowProc, passes HandleMessage, where the form, dragging and edge resizing can take it, then
 * Dispatch, and ends in DefaultHandler if nothing else answers it. Property writers change a field
 * and then send a cm message, so that descendants can react. Handlers may free the control, hence
 * the TComponentWatch checks after such calls. The mouse capture is shared state of the module,
 * held in captureControl.
 */
#include "ui/framework/controls/Control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/text/Units.h"
#include "ui/framework/controls/ComponentWatch.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/FormReader.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/WinControl.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/widgets/Menus.h"

namespace {
// The non-windowed control that holds the capture through its parent.
TControl* captureControl = nullptr;

bool isVertical(TAlign a) { return a == alTop || a == alBottom; }
bool isHorizontal(TAlign a) { return a == alLeft || a == alRight; }
}  // namespace

TFrameworkHooks& FrameworkHooks() {
  // Created on the first call and shared by all callers, which get a reference to the same hooks
  // and may change them.
  static TFrameworkHooks hooks;
  return hooks;
}

const TClassInfo& TControl::StaticClass() {
  // Descendants whose information names this class as an ancestor get these five properties
  // through FindProperty, unless they hide them.
  static const TClassInfo info{
      "TControl",
      &TComponent::StaticClass(),
      nullptr,
      {IntProperty<TControl, std::int32_t>("Left", &TControl::ReadLeft, &TControl::WriteLeft),
       IntProperty<TControl, std::int32_t>("Top", &TControl::ReadTop, &TControl::WriteTop),
       IntProperty<TControl, std::int32_t>("Width", &TControl::ReadWidth, &TControl::WriteWidth),
       IntProperty<TControl, std::int32_t>("Height", &TControl::ReadHeight, &TControl::WriteHeight),
       StringProperty<TControl>("Hint", &TControl::ReadHint, &TControl::WriteHint)}};
  return info;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Perform calls WindowProc and not HandleMessage, so code that replaces this function sees
  // messages before the control does.
  WindowProc = [this](TMessage& m) { HandleMessage(m); };
  Font = std::make_unique<TFont>();
  // Taken before OnChange is connected, so the starting height does not count as a font change in
  // FontChanged.
  RememberedFontHeight = Font->ReadHeight();
  Font->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

TControl::~TControl() = default;

void TControl::BeforeDestruction() {
  // Sets csDestroying first, so a nested Free from the steps below returns at once.
  TComponent::BeforeDestruction();
  // The parent holds the mouse only for this control: a control freed while
  // it has the mouse lets it go.
  if (captureControl == this) SetCaptureControl(nullptr);
  ForgetDragControl(this);
  if (App) App->ControlDestroyed(this);
  // The menu must forget this control as well, or it would notify a freed object when it is freed
  // itself.
  if (PopupMenu) PopupMenu->RemoveFreeNotification(this);
  PopupMenu = nullptr;
  // The handler captures this control, so it is cut off before the object goes.
  if (Font) Font->OnChange = nullptr;
  // Done here and not in the destructor, while virtual calls still reach the overrides of
  // descendants.
  SetParent(nullptr);
}

// ---- parent ------------------------------------------------------------------

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == Parent) return;
  // Parent is not assigned in this method; RemoveControl and InsertControl are left to keep the
  // link and the parent's list in step.
  if (Parent) Parent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetParentComponent(TComponent* Value) {
  // A value that is not a windowed control is ignored. That includes nullptr, so this method
  // cannot detach a control.
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

TComponent* TControl::GetParentComponent() const { return Parent; }

void TControl::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TComponent::ComponentNotify(Component, Operation);
  // The menu is being removed or freed, so the pointer is just dropped, without a call back into
  // the menu.
  if (Operation == TComponentOperation::Remove && Component && Component == PopupMenu) PopupMenu = nullptr;
}

void TControl::ReadFromStream(TFormReader& Reader) {
  // Set while the properties are read and cleared on both ways out, so a failed read does not
  // leave the control marked as reading.
  ControlState |= stReading;
  try {
    // The parent is set before the data is read, so property writers that look at Parent already
    // find it.
    if (auto* p = dynamic_cast<TWinControl*>(Reader.Parent)) SetParentComponent(p);
    Reader.ReadData(this);
  } catch (...) {
    ControlState &= ~stReading;
    throw;
  }
  ControlState &= ~stReading;
  // Lets a control with ParentColor take over the parent's colour once its own properties are
  // known.
  if (Parent) PerformMessage(cmParentColorChanged, 0, 0);
}

// ---- bounds --------------------------------------------------------------------

void TControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  // Also ends the recursion when AlignControl below sets the same bounds again.
  if (ALeft == Left && ATop == Top && AWidth == Width && AHeight == Height) return;
  // Invalidates the old place, as not opaque because the control is leaving it and the background
  // must show again. The Invalidate further down covers the new place.
  InvalidateControl(Visible, false);
  Left = ALeft;
  Top = ATop;
  Width = AWidth;
  Height = AHeight;
  Invalidate();
  // Sent without a WINDOWPOS structure: LParam is 0, and a handler must not read through it.
  PerformMessage(WM_WINDOWPOSCHANGED, 0, 0);
  if (Parent) Parent->AlignControl(this);
}

void TControl::WriteLeft(std::int32_t Value) {
  SetBounds(Value, Top, Width, Height);
  // Marked even if the value did not change: a coordinate read from a definition has to be scaled
  // although it equals the default. ChangeScale uses these flags while loading.
  ScaleFlags |= sclLeft;
}
void TControl::WriteTop(std::int32_t Value) {
  SetBounds(Left, Value, Width, Height);
  ScaleFlags |= sclTop;
}
void TControl::WriteWidth(std::int32_t Value) {
  SetBounds(Left, Top, Value, Height);
  ScaleFlags |= sclWidth;
}
void TControl::WriteHeight(std::int32_t Value) {
  SetBounds(Left, Top, Width, Value);
  ScaleFlags |= sclHeight;
}

void TControl::SetClientSize(std::int32_t W, std::int32_t H) {
  // Grows the control by the difference between the wanted and the present client size. With Width
  // 100, a client width of 96 and W 200, the new Width is 204.
  RECT r = GetClientRect();
  SetBounds(Left, Top, Width + W - (r.right - r.left), Height + H - (r.bottom - r.top));
}

RECT TControl::GetClientRect() { return RECT{0, 0, Width, Height}; }

POINT TControl::GetClientOrigin() {
  // Adds up the offsets along the parents. A control at Left 10 in a parent whose client origin is
  // x 200 starts at x 210.
  POINT p{Left, Top};
  if (Parent) {
    POINT o = Parent->GetClientOrigin();
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

POINT TControl::ClientToScreenPoint(POINT P) {
  POINT o = GetClientOrigin();
  return POINT{P.x + o.x, P.y + o.y};
}

POINT TControl::ScreenToClientPoint(POINT P) {
  POINT o = GetClientOrigin();
  return POINT{P.x - o.x, P.y - o.y};
}

void TControl::WriteAlign(TAlign Value) {
  if (Value != Align) {
    TAlign old = Align;
    Align = Value;
    // Turning between a horizontal and a vertical edge swaps the sides: a 300 by 20 bar at alTop
    // becomes 20 by 300 at alLeft. Changes from or to alNone and alClient keep the size, and so
    // does loading, since the definition brings its own sizes.
    if (!(ComponentState & csLoading) && !(ControlState & stKeepSizeOnAlign) &&
        ((isVertical(old) && isHorizontal(Value)) || (isHorizontal(old) && isVertical(Value))))
      SetBounds(Left, Top, Height, Width);
  }
  // Runs even for an unchanged value, so writing Align again makes the parent lay out once more.
  if (Parent) Parent->AlignControl(this);
}

// ---- look and state ------------------------------------------------------------

void TControl::WriteVisible(bool Value) {
  if (Value == Visible) return;
  // Called while Visible still has its old value; cmVisibleChanged follows with the new one.
  VisibleChanging();
  Visible = Value;
  PerformMessage(cmVisibleChanged, Value, 0);
  if (Parent) Parent->AlignControl(this);
}

void TControl::WriteEnabled(bool Value) {
  if (Value == Enabled) return;
  Enabled = Value;
  PerformMessage(cmEnabledChanged);
}

void TControl::SetColor(TColor Value) {
  if (Value == Color) return;
  Color = Value;
  // A colour set explicitly ends the following of the parent's colour. The cmParentColorChanged
  // case in Dispatch relies on knowing this and sets the flag again.
  ParentColor = false;
  PerformMessage(cmColorChanged);
}

void TControl::SetParentColor(bool Value) {
  if (Value == ParentColor) return;
  ParentColor = Value;
  // Switching the flag on fetches the parent's colour at once; switching it off leaves the present
  // colour, because the message case does nothing then.
  if (Parent) PerformMessage(cmParentColorChanged, 0, 0);
}

void TControl::SetFont(TFont* Value) { Font->Assign(Value); }

void TControl::FontChanged(TObject*) {
  std::int32_t h = Font->ReadHeight();
  // Only a change of height marks the font for scaling; a new colour or style just sends
  // cmFontChanged.
  if (h != RememberedFontHeight) {
    ScaleFlags |= sclFont;
    RememberedFontHeight = h;
  }
  PerformMessage(cmFontChanged);
}

void TControl::SetCursor(std::int32_t Value) {
  if (Value == Cursor) return;
  Cursor = Value;
  PerformMessage(cmCursorChanged);
}

void TControl::Changed() { PerformMessage(cmChanged, 0, reinterpret_cast<LPARAM>(this)); }

std::string TControl::GetText() {
  // Asks for the length first and then for the text, with one byte more for the terminator.
  // Negative results count as 0.
  auto length = static_cast<std::size_t>(std::max<LRESULT>(0, PerformMessage(WM_GETTEXTLENGTH)));
  std::string text(length + 1, '\0');
  auto got = static_cast<std::size_t>(std::max<LRESULT>(0, PerformMessage(WM_GETTEXT, length + 1,
                                                                          reinterpret_cast<LPARAM>(text.data()))));
  // The text ends at the reported count or at the first zero byte, whichever comes first, so a
  // wrong count does not leave zeros in the string.
  text.resize(std::min(got, std::strlen(text.c_str())));
  return text;
}

void TControl::SetText(const std::string& Value) {
  // Setting the same text sends nothing, so cmTextChanged stands for a real change.
  if (GetText() == Value) return;
  PerformMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
  PerformMessage(cmTextChanged);
}

void TControl::WritePopupMenu(TPopupMenu* Value) {
  if (PopupMenu == Value) return;
  if (PopupMenu) PopupMenu->RemoveFreeNotification(this);
  PopupMenu = Value;
  // The menu now tells this control when it is freed, and ComponentNotify clears the pointer.
  if (Value) Value->FreeNotification(this);
}

TPopupMenu* TControl::GetPopupMenu() { return PopupMenu; }

void TControl::WriteDragMode(TDragMode Value) { DragMode = Value; }

void TControl::SetZOrder(bool TopMost) {
  if (!Parent) return;
  // The end of the parent's list is the top: controls later in it lie above earlier ones.
  SetZOrderPosition(TopMost ? static_cast<std::int32_t>(Parent->Controls.size()) - 1 : 0);
}

void TControl::SetZOrderPosition(std::int32_t Position) {
  if (!Parent) return;
  auto& list = Parent->Controls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  auto current = static_cast<std::int32_t>(it - list.begin());
  std::int32_t count = static_cast<std::int32_t>(list.size());
  // Position counts in the list without this control, so the highest valid one is count - 1.
  // Moving B of A, B, C to 2 gives A, C and then A, C, B.
  Position = std::clamp(Position, 0, count - 1);
  if (Position == current) return;
  list.erase(it);
  list.insert(list.begin() + Position, this);
  InvalidateControl(Visible, true);
  if (TForm* form = ParentFormOf(this); form && (form->ControlState & stPalette)) form->PaletteChanged(true);
}

// ---- messages --------------------------------------------------------------------

LRESULT TControl::Perform(TControl* Control, UINT Msg, WPARAM W, LPARAM L) {
  if (!Control) return 0;
  // Result starts at 0, so a message nobody answers returns 0.
  TMessage m{Msg, W, L, 0};
  Control->WindowProc(m);
  return m.Result;
}

void TControl::HandleMessage(TMessage& M) {
  if (M.Msg >= WM_KEYDOWN && M.Msg <= WM_SYSDEADCHAR + 1) {
    // The form sees keys before the control and can consume them, in which case nothing further
    // runs.
    if (TForm* form = ParentFormOf(this); form && form->FilterChildKey(this, M)) return;
  } else if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSEWHEEL) {
    // A control that does not want double clicks gets the second press as an ordinary one, so
    // quick clicking still yields a full click for each press.
    if (!(StyleFlags & sfDoubleClicks)) {
      if (M.Msg == WM_LBUTTONDBLCLK) M.Msg = WM_LBUTTONDOWN;
      else if (M.Msg == WM_RBUTTONDBLCLK) M.Msg = WM_RBUTTONDOWN;
      else if (M.Msg == WM_MBUTTONDBLCLK) M.Msg = WM_MBUTTONDOWN;
    }
    switch (M.Msg) {
      case WM_MOUSEMOVE:
        if (App) App->HintMouseMessage(this, M);
        break;
      case WM_LBUTTONDOWN:
        // Edge resizing has priority over dragging and clicking; a press that starts it goes no
        // further.
        if (EdgeResize.ResizeEnabled && EdgeResizeStart(GET_X_LPARAM(M.LParam))) return;
        // With automatic dragging the press starts the drag and does not reach Dispatch, so this
        // path runs no OnMouseDown.
        if (DragMode == dmAutomatic) {
          BeginDrag(true);
          return;
        }
        // Remembered so that MsgCancelMode knows whether a press is still waiting for its release.
        ControlState |= stLButtonDown;
        break;
      case WM_LBUTTONUP: ControlState &= ~stLButtonDown; break;
      case WM_LBUTTONDBLCLK:
        if (EdgeResize.ResizeEnabled && InEdgeGripZone(GET_X_LPARAM(M.LParam), true)) {
          // Ends whatever the first press of the double click began, such as a resize, before the
          // handler runs.
          PerformMessage(WM_CANCELMODE);
          const TComponentWatch watch(this);
          if (EdgeResize.OnEdgeDblClick) EdgeResize.OnEdgeDblClick(this);
          if (!watch.Alive()) return;
        }
        ControlState |= stLButtonDown;
        break;
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
        if (EdgeResize.Tracking) {  // a right press cancels the resize and goes no further
          PerformMessage(WM_CANCELMODE);
          return;
        }
        break;
      default: break;
    }
  }
  Dispatch(M);
}

void TControl::Dispatch(TMessage& M) {
  // The mouse events run handlers that may free this control (a click that
  // closes its window): what follows them is skipped for a freed control.
  const TComponentWatch watch(this);
  switch (M.Msg) {
    case WM_MOUSEMOVE:
      // The default handling comes before the event, so the handler sees its effects.
      DefaultHandler(M);
      MouseMove(ShiftStateFromKeys(M.WParam), GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
      if (watch.Alive() && EdgeResize.ResizeEnabled) EdgeResizeMove(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
      return;
    case WM_LBUTTONDOWN: MsgLButtonDown(M, false); return;
    case WM_LBUTTONDBLCLK: MsgLButtonDown(M, true); return;
    case WM_LBUTTONUP:
      MsgLButtonUp(M);
      if (watch.Alive() && EdgeResize.ResizeEnabled) EdgeResizeRelease(GET_X_LPARAM(M.LParam));
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      DefaultHandler(M);
      TShiftState shift = ShiftStateFromKeys(M.WParam);
      if (M.Msg == WM_RBUTTONDBLCLK) shift |= ssDouble;
      else if (auto* form = dynamic_cast<TForm*>(Owner); form && form->FormStyle == fsMDIChild) form->BringToFront();
      MouseDown(mbRight, shift, GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
      return;
    }
    case WM_RBUTTONUP: MsgRButtonUp(M); return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      DefaultHandler(M);
      TShiftState shift = ShiftStateFromKeys(M.WParam);
      if (M.Msg == WM_MBUTTONDBLCLK) shift |= ssDouble;
      MouseDown(mbMiddle, shift, GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
      return;
    }
    case WM_MBUTTONUP:
      DefaultHandler(M);
      MouseUp(mbMiddle, ShiftStateFromKeys(M.WParam), GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
      return;
    case WM_MOUSEWHEEL: MsgMouseWheel(M); return;
    case WM_NCLBUTTONDOWN:
      if (TForm* form = ParentFormOf(this)) form->SendCancelMode(this);
      DefaultHandler(M);
      return;
    case WM_CANCELMODE: MsgCancelMode(M); return;
    case cmParentColorChanged:
      if (ParentColor) {
        // A nonzero WParam means the sender passes the colour in LParam; otherwise it is taken
        // from the parent.
        TColor c = M.WParam ? static_cast<TColor>(M.LParam) : (Parent ? Parent->Color : Color);
        SetColor(c);
        // SetColor cleared the flag as for an explicit colour, so it is restored to keep following
        // the parent.
        ParentColor = true;
      }
      return;
    // The whole rectangle counts as hit unless a descendant answers differently.
    case cmHitTest: M.Result = 1; return;
    // Passes true instead of Visible because a control that was just hidden must have its place
    // repainted as well. Opaque counts only while it is shown, so a hidden control's place is
    // erased.
    case cmVisibleChanged: InvalidateControl(true, Visible && (StyleFlags & sfOpaque)); return;
    case cmEnabledChanged:
    case cmColorChanged:
    case cmFontChanged: Invalidate(); return;
    case cmMouseEnter:
    case cmMouseLeave:
      // LParam carries the control where the message began. It is filled in at the first step and
      // kept while the message climbs through the parents.
      if (Parent) Perform(Parent, M.Msg, 0, M.LParam ? M.LParam : reinterpret_cast<LPARAM>(this));
      return;
    case cmHintShow:
      if (OnHintShow) OnHintShow(M);
      else DefaultHandler(M);
      return;
    default: DefaultHandler(M); return;
  }
}

void TControl::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case WM_SETTEXT: KeptText = M.LParam ? reinterpret_cast<const char*>(M.LParam) : ""; return;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(M.LParam);
      if (!out || M.WParam == 0) {
        M.Result = 0;
        return;
      }
      // WParam is the buffer size including the terminator. With the text "Hello" and WParam 4,
      // three characters are copied and the result is 3.
      std::size_t n = std::min<std::size_t>(KeptText.size(), M.WParam - 1);
      std::memcpy(out, KeptText.data(), n);
      out[n] = 0;
      M.Result = static_cast<LRESULT>(n);
      return;
    }
    case WM_GETTEXTLENGTH: M.Result = static_cast<LRESULT>(KeptText.size()); return;
    default: return;
  }
}

void TControl::MsgLButtonDown(TMessage& M, bool Double) {
  if (TForm* form = ParentFormOf(this)) form->SendCancelMode(this);
  DefaultHandler(M);
  // Capture is taken before the event, so the release reaches this control even if the mouse
  // leaves it.
  if (StyleFlags & sfCaptureMouse) SetMouseCapture(true);
  TShiftState shift = ShiftStateFromKeys(M.WParam);
  if (Double) {
    shift |= ssDouble;
    const TComponentWatch watch(this);
    if (StyleFlags & sfClickEvents) DblClick();
    // A control freed by its own double click is not touched again.
    if (!watch.Alive()) return;
  } else if (StyleFlags & sfClickEvents) {
    // The click is only prepared here; MsgLButtonUp completes it. A double click does not set the
    // flag, so its release does not raise OnClick again.
    ControlState |= stClicked;
  }
  MouseDown(mbLeft, shift, GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
}

void TControl::MsgLButtonUp(TMessage& M) {
  const TComponentWatch watch(this);
  DefaultHandler(M);
  // Released before Click, so a handler that opens a window or frees the control does not run with
  // the mouse still captured here.
  if (StyleFlags & sfCaptureMouse) SetMouseCapture(false);
  POINT p = PointFromLParam(M.LParam);
  if (ControlState & stClicked) {
    // Cleared before Click, so a nested release during the handler cannot click twice.
    ControlState &= ~stClicked;
    RECT r = GetClientRect();
    // A release outside the client area cancels the click, but MouseUp still runs.
    if (PtInRect(&r, p)) Click();
  }
  // A control freed by its own click is not touched again.
  if (watch.Alive()) MouseUp(mbLeft, ShiftStateFromKeys(M.WParam), p.x, p.y);
}

bool TControl::ShowPopupMenuAt(POINT ClientPoint) {
  TControl* c = this;
  TPopupMenu* menu = nullptr;
  while (c) {
    menu = c->GetPopupMenu();
    if (menu) break;
    TWinControl* up = c->Parent;
    // Climbs towards a control with a menu, but a parent marked sfOwnPopupOnly keeps its menu to
    // itself and ends the search.
    if (!up || (up->StyleFlags & sfOwnPopupOnly)) return false;
    c = up;
  }
  if (!menu) return false;
  if (TForm* form = ParentFormOf(this)) form->SendCancelMode(nullptr);
  // This is the control whose menu was found, which may be a parent of the one clicked; the
  // position below still comes from the clicked control.
  menu->PopupComponent = c;
  POINT s = ClientToScreenPoint(ClientPoint);
  menu->Popup(s.x, s.y);
  return true;
}

void TControl::MsgRButtonUp(TMessage& M) {
  POINT p = PointFromLParam(M.LParam);
  const TComponentWatch watch(this);
  MouseUp(mbRight, ShiftStateFromKeys(M.WParam), p.x, p.y);
  // The menu follows the event, unless the event freed the control or a nonzero Result marks the
  // message as dealt with. The default handling is left for the case where no menu was shown.
  if (watch.Alive() && M.Result == 0 && !ShowPopupMenuAt(p)) DefaultHandler(M);
}

void TControl::MsgMouseWheel(TMessage& M) {
  TControl* target = WheelControl ? WheelControl : this;
  TControl* tested = target->WheelCursorControl();
  // Without a control to test the cursor against, the message is handed whole to WheelControl if
  // the cursor is over it; otherwise the default handling takes it.
  if (!tested) {
    if (WheelControl && IsCursorOverControl(WheelControl)) M.Result = WheelControl->PerformMessage(M.Msg, M.WParam, M.LParam);
    else DefaultHandler(M);
    return;
  }
  if (IsCursorOverControl(tested)) {
    // Three lines is kept if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The page-scroll setting, WHEEL_PAGESCROLL, has all bits set and becomes -1 here, so no line
    // steps run and the message goes to DefaultHandler.
    int lineCount = static_cast<int>(lines);
    int delta = GET_WHEEL_DELTA_WPARAM(M.WParam);
    // Turning the wheel forward gives a positive delta and scrolls towards the start, hence -1.
    int direction = delta > 0 ? -1 : 1;
    int remaining = std::abs(delta);
    if (lineCount > 0) {
      // One round per notch: a delta of 240 with three lines makes two rounds, six steps. A
      // smaller delta, such as 60, still makes one full round.
      while (remaining > 0) {
        for (int i = 0; i < lineCount; ++i) target->WheelScrollStep(direction);
        M.Result = 1;
        remaining -= WHEEL_DELTA;
      }
    }
  }
  if (M.Result == 0) DefaultHandler(M);
}

void TControl::MsgCancelMode(TMessage& M) {
  DefaultHandler(M);
  const TComponentWatch watch(this);
  if (GetCaptureControl() == this) {
    SetCaptureControl(nullptr);
    // Plays a release at (-1, -1), outside the client area, so the pressed state ends and MouseUp
    // runs without a click.
    if (ControlState & stLButtonDown) PerformMessage(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
  }
  if (watch.Alive() && EdgeResize.ResizeEnabled) EdgeResizeCancel();
}

// ---- capture ----------------------------------------------------------------------

bool TControl::GetMouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  // Also keeps a control that does not hold the capture from releasing somebody else's.
  if (GetMouseCapture() == Value) return;
  SetCaptureControl(Value ? this : nullptr);
  if (!Value) UnregisterEscapeHotKey();
}

// The stored value, not compared with the system's capture, so it may still name a control after
// the window capture has moved on. GetCaptureControl makes that comparison.
TControl* CaptureControlRemembered() { return captureControl; }

TControl* GetCaptureControl() {
  TControl* control = FindControl(GetCapture());
  // Windows knows just the window that has the capture. The remembered control counts while that
  // window is its parent; otherwise the control of the window itself is returned, or nullptr if
  // there is none.
  if (captureControl && control && captureControl->Parent == control) return captureControl;
  return control;
}

void SetCaptureControl(TControl* Control) {
  // The previous capture and its Escape key are dropped in any case, so passing nullptr is the way
  // to release.
  ReleaseCapture();
  UnregisterEscapeHotKey();
  captureControl = nullptr;
  if (!Control) return;
  // A windowed control captures with its own handle and gets the Escape key; captureControl stays
  // nullptr for it.
  if (auto* w = dynamic_cast<TWinControl*>(Control)) {
    CaptureMouseWithEscape(w);
    return;
  }
  // A control without a window captures through its parent's, so without a parent nothing is
  // captured.
  if (!Control->Parent) return;
  captureControl = Control;
  SetCapture(Control->Parent->GetHandle());
}

void CaptureMouseWithEscape(TWinControl* Control) {
  if (!Control) return;
  SetCapture(Control->GetHandle());
  RegisterEscapeHotKey();
}

// ---- events ---------------------------------------------------------------------

void TControl::Click() {
  // Nothing touches the control after the handler returns, since it may have freed it; callers
  // that go on keep a watch.
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::StartDrag(TDragObject*& DragObject) {
  // DragObject is passed by reference, so the handler can put an object of its own in its place.
  if (OnStartDrag) OnStartDrag(this, DragObject);
}
void TControl::EndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}
void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}
void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Without a handler the drop is refused. With one, Accept starts as true and the handler has to
  // clear it to refuse.
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

// ---- painting ---------------------------------------------------------------------

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  // IsVisible comes from the caller instead of the field, so the place of a control that was just
  // hidden can be repainted. Without a parent window there is nothing to invalidate.
  if (!IsVisible || !Parent || !Parent->HandleAllocated()) return;
  RECT r = GetBoundsRect();
  // No erasing where the control or its parent paints the whole area itself, which avoids flicker.
  bool erase = !(IsOpaque || (Parent->StyleFlags & sfOpaque));
  if (erase) {
    // An opaque sibling below this control that covers it paints the background.
    auto& list = Parent->Controls;
    auto it = std::find(list.begin(), list.end(), this);
    // Goes down the list from this control, since earlier entries lie below it.
    while (it != list.begin()) {
      --it;
      TControl* c = *it;
      if (c->Visible && (c->StyleFlags & sfOpaque)) {
        RECT cover = c->GetBoundsRect(), both;
        IntersectRect(&both, &r, &cover);
        // One sibling has to cover the whole rectangle: for 10,10 to 50,30 a sibling from 0,0 to
        // 100,100 does. Two siblings that cover half each do not count, and the background is
        // erased.
        if (EqualRect(&both, &r)) {
          erase = false;
          break;
        }
      }
    }
  }
  InvalidateRect(Parent->Handle, &r, erase);
}

void TControl::Invalidate() { InvalidateControl(Visible, (StyleFlags & sfOpaque) != 0); }

void TControl::Repaint() {
  if (!Visible || !Parent || !Parent->HandleAllocated()) return;
  // An opaque control needs no background, so it is painted at once into the parent's window,
  // clipped to its bounds. One that shows the background has to go through the parent's normal
  // painting.
  if (StyleFlags & sfOpaque) {
    HDC dc = GetDC(Parent->Handle);
    if (!dc) return;
    SaveDC(dc);
    IntersectClipRect(dc, Left, Top, Left + Width, Top + Height);
    Parent->PaintControls(dc, this);
    RestoreDC(dc, -1);
    ReleaseDC(Parent->Handle, dc);
  } else {
    Invalidate();
    Update();
  }
}

void TControl::Update() {
  // A control without a window gets no paint message of its own, so the parent's pending painting
  // is carried out instead.
  if (Parent) Parent->Update();
}

HDC TControl::GetDrawContext(HWND& Window) {
  Window = nullptr;
  if (!Parent) return nullptr;
  HDC dc = Parent->GetDrawContext(Window);
  if (!dc) return nullptr;
  // The parent's context is moved and clipped so that drawing at 0,0 lands at the control's corner
  // and stays inside it. The caller releases it with the window returned in Window.
  SetViewportOrgEx(dc, Left, Top, nullptr);
  IntersectClipRect(dc, 0, 0, Width, Height);
  return dc;
}

bool TControl::PaletteChanged(bool Foreground) {
  HPALETTE palette = GetPalette();
  if (!Visible || !palette) return false;
  HWND window = nullptr;
  HDC dc = GetDrawContext(window);
  if (!dc) return false;
  // The last argument asks for a background palette when the control is not in the foreground.
  HPALETTE old = SelectPalette(dc, palette, !Foreground);
  // Nonzero means that entries were mapped anew, so pixels already drawn may show wrong colours
  // and are painted again.
  if (RealizePalette(dc) != 0) Invalidate();
  // The old palette goes back before the context is released, so the control's palette is not left
  // selected in it.
  SelectPalette(dc, old, TRUE);
  ReleaseDC(window, dc);
  return true;
}

// ---- scaling ----------------------------------------------------------------------

void TControl::ChangeScale(std::int32_t M, std::int32_t D) {
  // D is tested because MulDiv cannot divide by 0; for M equal to D there is nothing to scale.
  if (M != D && D != 0) {
    // While loading, only coordinates written since the last scaling are scaled; afterwards all of
    // them are.
    std::uint8_t flags = (ComponentState & csLoading) ? ScaleFlags : sclAll;
    std::int32_t x = (flags & sclLeft) ? MulDiv(Left, M, D) : Left;
    std::int32_t y = (flags & sclTop) ? MulDiv(Top, M, D) : Top;
    std::int32_t w = Width, h = Height;
    if ((flags & sclWidth) && !(StyleFlags & sfFixedWidth))
      w = (flags & sclLeft) ? MulDiv(Left + Width, M, D) - x : MulDiv(Width, M, D);
    if ((flags & sclHeight) && !(StyleFlags & sfFixedHeight))
      h = (flags & sclTop) ? MulDiv(Top + Height, M, D) - y : MulDiv(Height, M, D);
    SetBounds(x, y, w, h);
  }
  // Cleared even if nothing was scaled, so the same coordinates are not taken as newly written by
  // a later call.
  ScaleFlags = 0;
}

// ---- module routines --------------------------------------------------------------

TForm* ParentFormOf(TControl* Control) {
  if (!Control) return nullptr;
  while (Control->Parent) Control = Control->Parent;
  // The topmost control need not be a form, for instance before the control has been placed on
  // one; the result is then nullptr.
  return dynamic_cast<TForm*>(Control);
}

bool IsCursorOverControl(TControl* Control) {
  if (!Control) return false;
  POINT p;
  if (!GetCursorPos(&p)) return false;
  POINT o = Control->GetClientOrigin();
  // The right and bottom edges are outside. Only the rectangle is compared, so a window lying over
  // the control does not matter.
  return p.x >= o.x && p.x < o.x + Control->Width && p.y >= o.y && p.y < o.y + Control->Height;
}

TShiftState ShiftStateFromKeys(WPARAM Keys) {
  TShiftState s = 0;
  if (Keys & MK_SHIFT) s |= ssShift;
  if (Keys & MK_CONTROL) s |= ssCtrl;
  if (Keys & MK_LBUTTON) s |= ssLeft;
  if (Keys & MK_RBUTTON) s |= ssRight;
  if (Keys & MK_MBUTTON) s |= ssMiddle;
  // The flags of mouse messages do not include Alt, so it is asked for separately; a negative key
  // state means the key is down.
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState ShiftStateFromKeyData(LPARAM KeyData) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  // Bit 29 of the key data tells that Alt was held when the key message was made.
  if (KeyData & 0x20000000) s |= ssAlt;
  return s;
}

// ---- published properties -----------------------------------------------------------

TPropInfo PublishedProperty(const char* Name) {
  auto self = [](TObject* o) { return static_cast<TControl*>(o); };
  // An unchecked cast: TabStop, TabOrder and the focus and key events may be listed only by
  // classes that descend from TWinControl.
  auto win = [](TObject* o) { return static_cast<TWinControl*>(o); };
  std::string name = Name;
  TPropInfo p;
  p.Name = name;
  // Fills both accessors of p. The functions stored in it capture by value, so they stay valid
  // after this routine returns.
  auto integer = [&](std::function<std::int64_t(TObject*)> read, std::function<void(TObject*, std::int64_t)> write) {
    p.ReadInt = std::move(read);
    p.WriteInt = std::move(write);
  };
  if (name == "Align") {
    p.Kind = TPropKind::Enum;
    // The position of a name is the value written, so the order has to match TAlign.
    p.Names = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};
    integer([=](TObject* o) { return self(o)->Align; },
            [=](TObject* o, std::int64_t v) { self(o)->WriteAlign(static_cast<TAlign>(v)); });
  } else if (name == "Caption" || name == "Text") {
    p.Kind = TPropKind::String;
    p.ReadString = [=](TObject* o) { return self(o)->GetText(); };
    p.WriteString = [=](TObject* o, const std::string& v) { self(o)->SetText(v); };
  } else if (name == "Color") {
    // The colour names can stand for numbers in a definition; Kind stays at its default, Integer.
    p.IntIdents = ColorIdents();
    integer([=](TObject* o) { return self(o)->Color; },
            [=](TObject* o, std::int64_t v) { self(o)->SetColor(static_cast<TColor>(v)); });
  } else if (name == "Cursor") {
    integer([=](TObject* o) { return self(o)->Cursor; },
            [=](TObject* o, std::int64_t v) { self(o)->SetCursor(static_cast<std::int32_t>(v)); });
  } else if (name == "DragCursor") {
    integer([=](TObject* o) { return self(o)->DragCursor; },
            [=](TObject* o, std::int64_t v) { self(o)->DragCursor = static_cast<std::int32_t>(v); });
  } else if (name == "DragMode") {
    p.Kind = TPropKind::Enum;
    p.Names = {"dmManual", "dmAutomatic"};
    integer([=](TObject* o) { return self(o)->DragMode; },
            [=](TObject* o, std::int64_t v) { self(o)->WriteDragMode(static_cast<TDragMode>(v)); });
  } else if (name == "Enabled" || name == "Visible" || name == "ParentColor" || name == "TabStop") {
    p.Kind = TPropKind::Boolean;
    if (name == "Enabled")
      integer([=](TObject* o) { return self(o)->Enabled; }, [=](TObject* o, std::int64_t v) { self(o)->WriteEnabled(v != 0); });
    else if (name == "Visible")
      integer([=](TObject* o) { return self(o)->Visible; }, [=](TObject* o, std::int64_t v) { self(o)->WriteVisible(v != 0); });
    else if (name == "ParentColor")
      integer([=](TObject* o) { return self(o)->ParentColor; },
              [=](TObject* o, std::int64_t v) { self(o)->SetParentColor(v != 0); });
    else
      integer([=](TObject* o) { return win(o)->TabStop; }, [=](TObject* o, std::int64_t v) { win(o)->WriteTabStop(v != 0); });
  } else if (name == "TabOrder") {
    integer([=](TObject* o) { return win(o)->ReadTabOrder(); },
            [=](TObject* o, std::int64_t v) { win(o)->WriteTabOrder(static_cast<std::int16_t>(v)); });
  } else if (name == "Font") {
    p.Kind = TPropKind::Object;
    // Hands out the control's own font without ownership; its OnChange reports edits back to the
    // control.
    p.GetObject = [=](TObject* o) -> TPersistent* { return self(o)->Font.get(); };
    p.ObjectClass = &FontClassInfo();
  } else if (name == "PopupMenu") {
    p.Kind = TPropKind::Component;
    p.ReadComponent = [=](TObject* o) -> TComponent* { return self(o)->PopupMenu; };
    // A component that is not a popup menu becomes nullptr in the cast and clears the property.
    p.WriteComponent = [=](TObject* o, TComponent* c) { self(o)->WritePopupMenu(dynamic_cast<TPopupMenu*>(c)); };
  } else if (name == "OnClick") {
    // Replaces the whole record, including the name set above, so the name has to be given again.
    p = EventProperty("OnClick", &TControl::OnClick);
  } else if (name == "OnDblClick") {
    p = EventProperty("OnDblClick", &TControl::OnDblClick);
  } else if (name == "OnMouseDown") {
    p = EventProperty("OnMouseDown", &TControl::OnMouseDown);
  } else if (name == "OnMouseUp") {
    p = EventProperty("OnMouseUp", &TControl::OnMouseUp);
  } else if (name == "OnMouseMove") {
    p = EventProperty("OnMouseMove", &TControl::OnMouseMove);
  } else if (name == "OnDragDrop") {
    p = EventProperty("OnDragDrop", &TControl::OnDragDrop);
  } else if (name == "OnDragOver") {
    p = EventProperty("OnDragOver", &TControl::OnDragOver);
  } else if (name == "OnStartDrag") {
    p = EventProperty("OnStartDrag", &TControl::OnStartDrag);
  } else if (name == "OnEndDrag") {
    p = EventProperty("OnEndDrag", &TControl::OnEndDrag);
  } else if (name == "OnEnter") {
    p = EventProperty("OnEnter", &TWinControl::OnEnter);
  } else if (name == "OnExit") {
    p = EventProperty("OnExit", &TWinControl::OnExit);
  } else if (name == "OnKeyDown") {
    p = EventProperty("OnKeyDown", &TWinControl::OnKeyDown);
  } else if (name == "OnKeyUp") {
    p = EventProperty("OnKeyUp", &TWinControl::OnKeyUp);
  } else if (name == "OnKeyPress") {
    p = EventProperty("OnKeyPress", &TWinControl::OnKeyPress);
  } else {
    // A Hidden record makes FindProperty answer nullptr, so an unknown name behaves as if it were
    // not published.
    p.Hidden = true;  // not a property of controls
  }
  return p;
}
