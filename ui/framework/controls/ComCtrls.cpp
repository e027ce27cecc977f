// The track bar, progress bar and up-down arrows over the layer's common
// control classes.
#include "ui/framework/controls/ComCtrls.h"

#include <algorithm>

#include "platform/controls/CommonControls.h"
#include "ui/framework/controls/HotKeyEdit.h"
#include "ui/framework/controls/TabControls.h"

namespace {

// A creator with one signature for every control class, so that a class info can hold it as a
// plain function pointer. The new control is handed its owner, and the caller gets the bare
// pointer.
template <class T>
TComponent* make(TComponent* Owner) {
  return new T(Owner);
}

// Looks up each name with PublishedProperty and keeps the given order. StaticClass passes the
// result to the class info and appends the properties that the class adds itself.
std::vector<TPropInfo> published(std::initializer_list<const char*> Names) {
  std::vector<TPropInfo> out;
  for (const char* n : Names) out.push_back(PublishedProperty(n));
  return out;
}

LRESULT send(TWinControl* Control, UINT Msg, WPARAM W = 0, LPARAM L = 0) {
  return SendMessageA(Control->Handle, Msg, W, L);
}

}  // namespace

// ---- TTrackBar ------------------------------------------------------------------------------

const TClassInfo& TTrackBar::StaticClass() {
  // Built on the first call and shared after that. The lambda lets the list be extended before it
  // becomes const.
  static const TClassInfo info = [] {
    TClassInfo i{"TTrackBar", &TWinControl::StaticClass(), make<TTrackBar>,
                 published({"Enabled", "TabOrder", "TabStop", "Visible", "OnEnter", "OnExit", "OnKeyDown"})};
    i.Properties.push_back(EnumProperty<TTrackBar, TTrackBarOrientation>(
        "Orientation", {"trHorizontal", "trVertical"}, &TTrackBar::ReadOrientation, &TTrackBar::WriteOrientation));
    i.Properties.push_back(
        IntProperty<TTrackBar, std::int32_t>("PageSize", &TTrackBar::ReadPageSize, &TTrackBar::WritePageSize));
    i.Properties.push_back(EventProperty("OnChange", &TTrackBar::OnChange));
    return i;
  }();
  return info;
}

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  StyleFlags = sfControlDefault & ~sfDoubleClicks;
  Width = 150;
  Height = 45;
  TabStop = true;
}

// The base class fills the parameters first, because CreateSubClass and the style changes below
// work on what it left there.
void TTrackBar::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "msctls_trackbar32");
  // TBS_AUTOTICKS is what makes the tick frequency sent in BuildWindow take effect, as the control
  // ignores TBM_SETTICFREQ without it.
  P.Style |= (Orientation == trVertical ? TBS_VERT : TBS_HORZ) | TBS_AUTOTICKS | TBS_ENABLESELRANGE;
  P.WindowClass.style = (P.WindowClass.style & ~(CS_HREDRAW | CS_VREDRAW)) | CS_DBLCLKS;
}

// A new window starts with the control's own defaults, so every stored value is sent again. The
// range goes before the position, which the window would otherwise clamp to its default range. The
// range messages pass FALSE to put off redrawing until TBM_SETPOS.
void TTrackBar::BuildWindow() {
  TWinControl::BuildWindow();
  if (!Handle) return;
  send(this, TBM_SETLINESIZE, 0, LineSize);
  send(this, TBM_SETPAGESIZE, 0, PageSize);
  send(this, TBM_SETRANGEMIN, FALSE, Min);
  send(this, TBM_SETRANGEMAX, FALSE, Max);
  send(this, TBM_SETPOS, TRUE, Position);
  send(this, TBM_SETTICFREQ, static_cast<WPARAM>(Frequency), 1);
}

void TTrackBar::SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t AMax) {
  // The upper bound is applied last, so it wins when AMin is above AMax. Setting Max to 5 with
  // Position at 8 moves the position to 5, while position 0 with a range of 20 to 10 gives 10.
  const std::int32_t pos = std::min(std::max(APosition, AMin), AMax);
  // The limits are stored and sent before the position, so that the window already knows the range
  // the new position was clamped to.
  if (AMin != Min) {
    Min = AMin;
    if (Handle) send(this, TBM_SETRANGEMIN, TRUE, AMin);
  }
  if (AMax != Max) {
    Max = AMax;
    if (Handle) send(this, TBM_SETRANGEMAX, TRUE, AMax);
  }
  if (pos != Position) {
    Position = pos;
    if (Handle) send(this, TBM_SETPOS, TRUE, pos);
  }
}

void TTrackBar::WriteFrequency(std::int32_t Value) {
  if (Value == Frequency) return;
  Frequency = Value;
  if (Handle) send(this, TBM_SETTICFREQ, static_cast<WPARAM>(Value), 1);
}

void TTrackBar::WriteLineSize(std::int32_t Value) {
  if (Value == LineSize) return;
  LineSize = Value;
  if (Handle) send(this, TBM_SETLINESIZE, 0, Value);
}

void TTrackBar::WritePageSize(std::int32_t Value) {
  if (Value == PageSize) return;
  PageSize = Value;
  if (Handle) send(this, TBM_SETPAGESIZE, 0, Value);
}

void TTrackBar::WriteOrientation(TTrackBarOrientation Value) {
  if (Value == Orientation) return;
  Orientation = Value;
  // Turning the bar swaps its sides, so 150 x 45 becomes 45 x 150. While loading, the bounds are
  // left as they are.
  if (!(ComponentState & csLoading)) SetBounds(Left, Top, Height, Width);
  // The direction is a window style set in FillWindowParams, so a new window is made, and
  // BuildWindow fills it from the fields.
  RecreateWindow();
}

void TTrackBar::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cnHScroll:
    case cnVScroll:
      // The window handles the scroll first, so that TBM_GETPOS returns the new position. Position
      // is stored before OnChange runs, and a handler that reads it sees the moved value.
      DefaultHandler(M);
      Position = static_cast<std::int32_t>(send(this, TBM_GETPOS));
      if (OnChange) OnChange(this);
      M.Result = 0;
      return;
    default: break;
  }
  TWinControl::Dispatch(M);
}

// ---- TProgressBar ---------------------------------------------------------------------------

const TClassInfo& TProgressBar::StaticClass() {
  static const TClassInfo info{"TProgressBar", &TWinControl::StaticClass(), make<TProgressBar>,
                               published({"Visible"})};
  return info;
}

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
  NoErase = true;
  Width = 150;
  Height = GetSystemMetrics(SM_CYVSCROLL);
}

void TProgressBar::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "msctls_progress32");
}

void TProgressBar::BuildWindow() {
  TWinControl::BuildWindow();
  if (!Handle) return;
  // The range goes first, as the position is clamped to whatever range the window has at that
  // moment.
  send(this, PBM_SETRANGE32, static_cast<WPARAM>(Min), Max);
  send(this, PBM_SETPOS, static_cast<WPARAM>(Position));
}

void TProgressBar::SetRange(std::int32_t AMin, std::int32_t AMax) {
  // Min and Max still hold the old range until the end, because the test below compares the new
  // minimum with the old one.
  if (AMin == Min && AMax == Max) return;
  if (Handle) {
    send(this, PBM_SETRANGE32, static_cast<WPARAM>(AMin), AMax);
    if (AMin < Min) send(this, PBM_SETPOS, static_cast<WPARAM>(AMin));
  }
  Min = AMin;
  Max = AMax;
}

std::int32_t TProgressBar::ReadPosition() {
  // The window answers when there is one, since it may have clamped the value that was written to
  // it.
  return Handle ? static_cast<std::int32_t>(send(this, PBM_GETPOS)) : Position;
}

void TProgressBar::WritePosition(std::int32_t Value) {
  // Kept with a window too, so that a re-created window shows it again.
  Position = Value;
  if (Handle) send(this, PBM_SETPOS, static_cast<WPARAM>(Value));
}

// ---- TUpDown --------------------------------------------------------------------------------

const TClassInfo& TUpDown::StaticClass() {
  static const TClassInfo info{"TUpDown", &TWinControl::StaticClass(), make<TUpDown>,
                               published({"Enabled", "Visible"})};
  return info;
}

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  StyleFlags = sfControlDefault & ~sfDoubleClicks;
  Width = GetSystemMetrics(SM_CXVSCROLL);
  const std::int32_t h = GetSystemMetrics(SM_CYVSCROLL);
  // One and a half scroll bar arrows high, so a metric of 17 gives 17 + 8 = 25.
  Height = h + h / 2;
}

void TUpDown::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "msctls_updown32");
  P.WindowClass.style = (P.WindowClass.style & ~(CS_HREDRAW | CS_VREDRAW)) | CS_DBLCLKS;
}

void TUpDown::BuildWindow() {
  TWinControl::BuildWindow();
  // The upper limit goes in the low word and the lower limit in the high word. This is the full
  // 16-bit range, matching LastPosition and the 16-bit position read in Dispatch.
  if (Handle) send(this, UDM_SETRANGE, 0, MAKELONG(static_cast<WORD>(32767), static_cast<WORD>(-32768)));
}

void TUpDown::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cnVScroll:
      DefaultHandler(M);
      // The position comes in the high word of this scroll code. Other codes, such as the one that
      // ends the scroll, carry no step and are passed over.
      if (LOWORD(M.WParam) == SB_THUMBPOSITION) {
        const auto pos = static_cast<std::int16_t>(HIWORD(M.WParam));
        // The arrow is found from the direction of the move: going from 0 to 1 reports btNext, and
        // from 1 back to 0 btPrev. An unchanged position fires nothing. LastPosition is updated
        // after the event, so a handler still sees the old value there.
        if (pos != LastPosition && OnButtonClick) OnButtonClick(this, pos > LastPosition ? btNext : btPrev);
        LastPosition = pos;
      }
      return;
    case WM_SIZE:
      TWinControl::Dispatch(M);
      // The whole window is marked for repainting, since FillWindowParams removed the class styles
      // that would do this on a resize.
      if (Handle) InvalidateRect(Handle, nullptr, FALSE);
      return;
    default: break;
  }
  TWinControl::Dispatch(M);
}

// ---- registration ---------------------------------------------------------------------------

void RegisterCommonControls() {
  // StaticClass returns a reference to a static object, so the addresses collected here stay valid
  // after registration.
  for (const TClassInfo* info :
       {&TTabControl::StaticClass(), &TTabSheet::StaticClass(), &TPageControl::StaticClass(), &TTrackBar::StaticClass(),
        &TProgressBar::StaticClass(), &TUpDown::StaticClass(), &THotKey::StaticClass()})
    RegisterComponentClass(*info);
}
