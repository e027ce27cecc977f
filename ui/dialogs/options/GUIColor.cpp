// The interface background colour picker (see GUIColor.h).
#include "ui/dialogs/options/GUIColor.h"

#include <algorithm>

#include "core/ui/Scaling.h"
#include "platform/controls/ListBoxes.h"
#include "platform/window/WinUser.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/Toolbars.h"

// Lets the user pick the toolbar background in a palette that a combo box opens as a pop-up. A
// radio button, swatch or track bar asks the palette's `Choice` for a new colour; if it differs,
// `chosen` stores it in the current toolbar settings and `ShowColor` brings the controls in line.
// The costly rebuild waits: the pop-up's timer polls `CheckPending`, which runs `apply` once the
// change has settled, and `OnApplied` then tells the combo box. Closing or destroying the pop-up
// forces a waiting change through. While `ShowColor` writes to the controls, `showing_` keeps
// their events from being taken for new choices.
const std::array<TColor, 7> LightGUIColors = {0xFFFFFF, 0xFFD0D0, 0xD0FFD0, 0xA0FFFF, 0xD0D0FF, 0xFFFFB0, 0xC0C0C0};
const std::array<TColor, 7> DarkGUIColors = {0x505050, 0x483048, 0x304830, 0x202040, 0x204020, 0x402020, 0x202020};

namespace {

constexpr std::uint32_t SettleMs = 200;
constexpr UINT_PTR PendingTimerId = 1;
// The poll is much finer than `SettleMs`, so a click takes effect at about the next tick and a
// slider soon after its 200 ms of rest.
constexpr UINT PendingTimerMs = 10;
constexpr std::int32_t PaletteSide = 232;

// Channel C sits in bits 8*C to 8*C+7, red lowest: for 0xFFD0D0 channel 0 gives 0xD0 and channel 2
// gives 0xFF.
std::int32_t channel(TColor Color, std::int32_t C) { return static_cast<std::int32_t>(Color >> (8 * C) & 0xFF); }

// Replaces one byte and keeps the rest: 0xFFD0D0 with channel 1 set to 0xA0 becomes 0xFFA0D0. The
// clamp keeps an out-of-range value from spilling into the neighbouring channel.
TColor withChannel(TColor Color, std::int32_t C, std::int32_t Value) {
  const auto shift = static_cast<std::uint32_t>(8 * C);
  return (Color & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(std::clamp(Value, 0, 255)) << shift);
}

// Index must be 0 to 13, which is not checked here; 9, for example, is the dark entry 2, 0x304830.
TColor swatchColor(std::int32_t Index) {
  return Index < 7 ? LightGUIColors[static_cast<std::size_t>(Index)] : DarkGUIColors[static_cast<std::size_t>(Index - 7)];
}

}  // namespace

TColor PaintedGUIColor(TColor Color) { return GetToolbarBaseColorFor(Color); }

// ---- TGUIColorChoice ------------------------------------------------------------

void TGUIColorChoice::Show(TColor Color) {
  // `Pending` is left alone, so showing a colour neither starts nor cancels a waiting change.
  Current = Color;
  if (IsDarkColor(Color)) LastDark = Color;
  else LastLight = Color;
}

bool TGUIColorChoice::change(TColor Color, std::uint32_t Now) {
  // Choosing the colour already shown starts nothing new, but a change that is still waiting stays
  // so.
  if (Color == Current) return false;
  Show(Color);
  Pending = true;
  MovedAt = Now;
  return true;
}

bool TGUIColorChoice::ChooseLight() {
  // Cleared before the colours are compared, so even a click that changes nothing lets a waiting
  // slider change settle at the next poll. The time 0 passed on is harmless, as `Settle` reads
  // `MovedAt` only when `Slid` is set.
  Slid = false;
  return change(LastLight, 0);
}

bool TGUIColorChoice::ChooseDark() {
  Slid = false;
  return change(LastDark, 0);
}

bool TGUIColorChoice::ChoosePreset(TColor Color) {
  Slid = false;
  return change(Color, 0);
}

bool TGUIColorChoice::MoveChannel(std::int32_t Channel, std::int32_t Value, std::uint32_t Now) {
  if (Channel < 0 || Channel > 2) return false;
  Slid = true;
  // Set here as well as in `change`, so a move that ends on the same colour still restarts the
  // rest period.
  MovedAt = Now;
  return change(withChannel(Current, Channel, Value), Now);
}

bool TGUIColorChoice::Settle(std::uint32_t Now) {
  if (!Pending) return false;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0xD0 is 224
  // ms, which settles. Exactly 200 ms does not.
  if (Slid && Now - MovedAt <= SettleMs) return false;
  Pending = false;
  return true;
}

// The limits are the least and greatest channel values among the presets of each family: 0x20 to
// 0x50 dark, 0xA0 to 0xFF light. A preset outside them would not fit the track bars.
std::int32_t TGUIColorChoice::RangeMin() const { return IsDarkColor(Current) ? 32 : 160; }
std::int32_t TGUIColorChoice::RangeMax() const { return IsDarkColor(Current) ? 80 : 255; }
std::int32_t TGUIColorChoice::TickStep() const { return IsDarkColor(Current) ? 3 : 6; }

// ---- TGUIColorPal ---------------------------------------------------------------

const TClassInfo& TGUIColorPal::StaticClass() {
  static const TClassInfo info{"TGUIColorPal", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TGUIColorPal::TGUIColorPal(TComponent* AOwner) : TCustomControl(AOwner) {
  const std::int32_t side = ScaleUI(PaletteSide);
  SetBounds(0, 0, side, side);
  const std::int32_t s = ScaleUI(24), gap = ScaleUI(5);
  const std::int32_t rowRight = side - ScaleUI(6);
  // The swatches: seven light ones along the top, seven dark along the bottom.
  for (std::int32_t i = 0; i < 14; ++i) {
    const std::int32_t col = i % 7, top = i < 7 ? ScaleUI(6) : side - ScaleUI(6) - s;
    // Counts back from the right edge. With unscaled sizes rowRight is 226, so column 0 starts at
    // 226 - 168 - 30 = 28 and column 6 at 202, ending at 226.
    const std::int32_t left = rowRight - (7 - col) * s - (6 - col) * gap;
    Swatches[static_cast<std::size_t>(i)] = RECT{left, top, left + s, top + s};
  }
  const std::int32_t middleTop = ScaleUI(6) + s + gap, middleBottom = side - ScaleUI(6) - s - gap;
  const auto makeRadio = [&](const char* Caption, std::int32_t Top, bool Dark) {
    auto* b = new TRadioButton(this);
    b->SetParent(this);
    b->SetText(Caption);
    b->Font->WriteStyle(fsBold);
    b->SetBounds(ScaleUI(6), Top, ScaleUI(60), ScaleUI(18));
    // `Dark` is captured by value because the handler outlives this constructor call.
    b->OnClick = [this, Dark](TObject*) {
      if (Dark) DarkClick();
      else LightClick();
    };
    return b;
  };
  LightBtn = makeRadio("Light", middleTop, false);
  DarkBtn = makeRadio("Dark", middleBottom - ScaleUI(18), true);
  // The preview square at the left, between the radio buttons.
  const std::int32_t p = ScaleUI(56), pTop = (side - p) / 2;
  Preview = RECT{ScaleUI(6), pTop, ScaleUI(6) + p, pTop + p};
  static constexpr const char* names[] = {"R", "G", "B"};
  // Unscaled, the bars start at 232 - 6 - 84 - 10 = 132, then 165 and 198; the last ends at 226,
  // flush with the swatches. Their order is the channel order, so index c also names the byte to
  // change.
  const std::int32_t barWidth = ScaleUI(28), barsLeft = side - ScaleUI(6) - 3 * barWidth - 2 * gap;
  for (std::int32_t c = 0; c < 3; ++c) {
    const std::int32_t left = barsLeft + c * (barWidth + gap);
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->WriteAutoSize(false);
    label->WriteAlignment(taCenterJustify);
    label->Font->WriteStyle(fsBold);
    label->Font->WriteSize(10);
    label->SetText(names[c]);
    label->SetBounds(left, middleTop, barWidth, ScaleUI(16));
    BarLabels[static_cast<std::size_t>(c)] = label;
    auto* bar = new TTrackBar(this);
    bar->SetParent(this);
    bar->WriteOrientation(trVertical);
    bar->SetBounds(left, middleTop + ScaleUI(16), barWidth, middleBottom - middleTop - ScaleUI(16));
    bar->OnChange = [this, c](TObject*) { BarChange(c); };
    Bars[static_cast<std::size_t>(c)] = bar;
  }
  // Must come last, since it writes to the radio buttons and bars created above.
  ShowColor(CurrentToolbarSettings().BackgroundColor);
}

void TGUIColorPal::ShowColor(TColor Color) {
  showing_ = true;
  Choice.Show(Color);
  const bool dark = IsDarkColor(Color);
  LightBtn->WriteChecked(!dark);
  DarkBtn->WriteChecked(dark);
  // Read after `Choice.Show`, because the range depends on the family of the new current colour.
  const std::int32_t lo = Choice.RangeMin(), hi = Choice.RangeMax();
  for (std::int32_t c = 0; c < 3; ++c) {
    TTrackBar* bar = Bars[static_cast<std::size_t>(c)];
    // A vertical bar has its least position at the top: higher up, higher value.
    bar->SetParams(hi + lo - channel(Color, c), lo, hi);
    bar->WriteFrequency(Choice.TickStep());
  }
  showing_ = false;
  Invalidate();
}

void TGUIColorPal::chosen(bool Changed) {
  if (!Changed) return;
  TToolbarSettings& s = CurrentToolbarSettings();
  s.BackgroundColor = Choice.Current;
  s.Customized = true;
  // Refreshes every control, since a change of family also changes the bars' range. The change
  // stays pending through this.
  ShowColor(Choice.Current);
}

void TGUIColorPal::LightClick() {
  if (!showing_) chosen(Choice.ChooseLight());
}

void TGUIColorPal::DarkClick() {
  if (!showing_) chosen(Choice.ChooseDark());
}

void TGUIColorPal::SwatchClick(std::int32_t Index) {
  // The range check also absorbs the -1 that `SwatchAt` gives for a click beside the swatches.
  if (!showing_ && Index >= 0 && Index < 14) chosen(Choice.ChoosePreset(swatchColor(Index)));
}

void TGUIColorPal::BarChange(std::int32_t Channel) {
  if (showing_ || Channel < 0 || Channel > 2) return;
  const TTrackBar* bar = Bars[static_cast<std::size_t>(Channel)];
  // Undoes the mirroring of `ShowColor`: position 207 in the light range is value 208 again.
  const std::int32_t value = bar->Max + bar->Min - bar->Position;
  chosen(Choice.MoveChannel(Channel, value, GetTickCount()));
}

void TGUIColorPal::apply() {
  ApplyToolbarLayout();
  if (OnApplied) OnApplied(this);
}

void TGUIColorPal::CheckPending(bool Force) {
  if (!Choice.Pending) return;
  // Either way `Pending` is false before `apply` runs, so a tick or a closing during the rebuild
  // cannot apply the same change twice.
  if (Force) Choice.Pending = false;
  else if (!Choice.Settle(GetTickCount())) return;
  apply();
}

std::int32_t TGUIColorPal::SwatchAt(std::int32_t X, std::int32_t Y) const {
  for (std::int32_t i = 0; i < 14; ++i) {
    const RECT& r = Swatches[static_cast<std::size_t>(i)];
    // Right and bottom edges are exclusive, as usual for a RECT, and the gaps between swatches hit
    // nothing.
    if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) return i;
  }
  return -1;
}

void TGUIColorPal::Paint() {
  TCanvas* c = Canvas.get();
  const RECT all{0, 0, Width, Height};
  c->Brush->WriteColor(clBtnFace);
  c->FillRect(all);
  // Fills with the colour as the toolbars will paint it, then draws the frame inwards as nested
  // outlines, so a thick frame never leaves R.
  const auto box = [&](const RECT& R, TColor Color, TColor Frame, std::int32_t FrameWidth) {
    c->Brush->WriteColor(PaintedGUIColor(Color));
    c->FillRect(R);
    c->Brush->WriteColor(Frame);
    for (std::int32_t k = 0; k < FrameWidth; ++k) c->FrameRect(RECT{R.left + k, R.top + k, R.right - k, R.bottom - k});
  };
  const auto plainFrame = [](TColor Color) -> TColor { return IsDarkColor(Color) ? 0xF0F0F0 : 0xA0A0A0; };
  for (std::int32_t i = 0; i < 14; ++i) {
    const TColor color = swatchColor(i);
    // Tested before the hot swatch, so the current one keeps its thick red frame under the mouse.
    // Raw colours are compared: a mix made with the bars that equals no preset marks no swatch.
    if (color == Choice.Current) box(Swatches[static_cast<std::size_t>(i)], color, 0x0000FF, 4);
    else if (i == HotSwatch) box(Swatches[static_cast<std::size_t>(i)], color, 0x0000FF, 1);
    else box(Swatches[static_cast<std::size_t>(i)], color, plainFrame(color), 1);
  }
  box(Preview, Choice.Current, plainFrame(Choice.Current), 1);
  // The sunken frame around the palette.
  c->Brush->WriteColor(clBtnShadow);
  c->FrameRect(all);
}

void TGUIColorPal::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) SwatchClick(SwatchAt(X, Y));
}

void TGUIColorPal::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  const std::int32_t hot = SwatchAt(X, Y);
  // Repaints only when the swatch under the mouse changes, not on each mouse move.
  if (hot == HotSwatch) return;
  HotSwatch = hot;
  Invalidate();
}

void TGUIColorPal::Dispatch(TMessage& M) {
  if (M.Msg == cmMouseLeave && HotSwatch >= 0) {
    HotSwatch = -1;
    Invalidate();
  }
  if (M.Msg == WM_KEYDOWN && M.WParam == VK_ESCAPE) {
    // Escape pressed while the palette itself has the focus closes the pop-up around it; with
    // another owner the key goes on to the inherited handling.
    if (auto* form = dynamic_cast<TGUIColorPalForm*>(Owner)) {
      form->ClosePopup(true);
      M.Result = 1;
      return;
    }
  }
  TCustomControl::Dispatch(M);
}

// ---- TGUIColorPalForm -----------------------------------------------------------

const TClassInfo& TGUIColorPalForm::StaticClass() {
  static const TClassInfo info{"TGUIColorPalForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

TGUIColorPalForm::TGUIColorPalForm(TComponent* AOwner) : TForm(AOwner) {
  BorderStyle = bsNone;
  FormStyle = fsStayOnTop;
  ShowNoActivate = true;
  Pal = new TGUIColorPal(this);
  Pal->SetParent(this);
  SetBounds(0, 0, Pal->Width, Pal->Height);
}

void TGUIColorPalForm::BeforeDestruction() {
  // A change still settling is applied before the palette goes.
  if (Pal) Pal->CheckPending(true);
  TForm::BeforeDestruction();
}

void TGUIColorPalForm::ShowAt(std::int32_t X, std::int32_t Y) {
  // The settings may have changed since the last opening, so the palette is brought up to date
  // first.
  Pal->ShowColor(CurrentToolbarSettings().BackgroundColor);
  SetBounds(X, Y, Pal->Width, Pal->Height);
  Show();
  if (Handle) {
    // The timer runs only while the pop-up is open. Focus is set by hand because the form is shown
    // without activation, and it needs focus for Escape and for the focus loss that closes it.
    SetTimer(Handle, PendingTimerId, PendingTimerMs, nullptr);
    ::SetFocus(Handle);
  }
}

void TGUIColorPalForm::ClosePopup(bool FocusOwner) {
  // The order matters: no more ticks, then the waiting change, then hiding. Hiding can itself take
  // the focus away and lead back here, where nothing is pending any more.
  if (Handle) KillTimer(Handle, PendingTimerId);
  Pal->CheckPending(true);
  if (Visible) Hide();
  if (FocusOwner && FocusControl && FocusControl->Handle) ::SetFocus(FocusControl->Handle);
}

void TGUIColorPalForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_TIMER:
      if (M.WParam == PendingTimerId) {
        Pal->CheckPending(false);
        return;
      }
      break;
    case WM_MOUSEACTIVATE:
      // The click still reaches the palette, but the window the user came from stays active.
      M.Result = MA_NOACTIVATE;
      return;
    case WM_NCACTIVATE:
      M.WParam = 1;
      break;
    case WM_KEYDOWN:
      if (M.WParam == VK_ESCAPE) {
        ClosePopup(true);
        M.Result = 1;
        return;
      }
      break;
    case WM_KILLFOCUS: {
      TForm::Dispatch(M);
      // Focus moving to one of the palette's own controls keeps it open.
      const HWND to = reinterpret_cast<HWND>(M.WParam);
      // A null handle means the focus went to no window of this thread, and that closes the pop-up
      // too.
      if (to && (to == Handle || IsChild(Handle, to))) return;
      // Focus has already gone where the user sent it, so it is not pulled back to the combo box.
      ClosePopup(false);
      return;
    }
    default: break;
  }
  TForm::Dispatch(M);
}

// ---- TGUIColorPalComboBox -------------------------------------------------------

const TClassInfo& TGUIColorPalComboBox::StaticClass() {
  static const TClassInfo info{"TGUIColorPalComboBox", &TComboBox::StaticClass(),
                               [](TComponent* Owner) -> TComponent* { return new TGUIColorPalComboBox(Owner); }, {}};
  return info;
}

void RegisterGUIColorPalComboBox() { RegisterComponentClass(TGUIColorPalComboBox::StaticClass()); }

TGUIColorPalComboBox::TGUIColorPalComboBox(TComponent* AOwner) : TComboBox(AOwner) {
  Style = csOwnerDrawFixed;
  // Created without an owner, so the destructor has to free it.
  PopupForm = new TGUIColorPalForm(nullptr);
  PopupForm->FocusControl = this;
  // Runs once per settled change, not per slider step. `OnChange` gets the palette as its sender,
  // not this combo box.
  PopupForm->Pal->OnApplied = [this](TObject*) {
    Invalidate();
    if (OnChange) OnChange(PopupForm->Pal);
  };
}

TGUIColorPalComboBox::~TGUIColorPalComboBox() { PopupForm->Free(); }

void TGUIColorPalComboBox::DropDown() {
  const POINT at = ClientToScreenPoint(POINT{0, 0});
  std::int32_t top = at.y + Height;
  RECT work{};
  // Opens upwards if there is no room below: with the box at y 900 and 22 high, a pop-up of 232
  // would end at 1154; for a work area ending at 1040 it goes to 668 instead.
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && top + PopupForm->Height > work.bottom)
    top = at.y - PopupForm->Height;
  PopupForm->ShowAt(at.x, top);
  // Posted rather than sent, so the combo box handles it only after this drop-down call has
  // returned.
  if (Handle) PostMessageW(Handle, WM_CANCELMODE, 0, 0);
  Invalidate();
}

void TGUIColorPalComboBox::Dispatch(TMessage& Message) {
  if (Message.Msg != cnDrawItem) {
    TComboBox::Dispatch(Message);
    return;
  }
  auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
  // The device context belongs to the message, so the canvas borrows it for one drawing and must
  // let go of it afterwards.
  Canvas->SetHandle(d->hDC);
  DrawItem(-1, d->rcItem, static_cast<TOwnerDrawState>(LOWORD(d->itemState)));
  Canvas->SetHandle(nullptr);
  Message.Result = 1;
}

void TGUIColorPalComboBox::DrawItem(std::int32_t, RECT Rect, TOwnerDrawState State) {
  TCanvas* c = Canvas.get();
  c->Brush->WriteColor(clWindow);
  c->FillRect(Rect);
  const RECT swatch{Rect.left + 2, Rect.top + 2, Rect.right - 2, Rect.bottom - 2};
  c->Brush->WriteColor(PaintedGUIColor(CurrentToolbarSettings().BackgroundColor));
  c->FillRect(swatch);
  c->Brush->WriteColor(clBtnShadow);
  c->FrameRect(swatch);
  // The focus mark stays while the pop-up is open, although the focus is then in the pop-up.
  if ((State & odFocused) || PopupForm->Visible) c->DrawFocusRect(Rect);
}
