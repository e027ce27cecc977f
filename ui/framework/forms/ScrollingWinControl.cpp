/*
 * Scrolls the children of a window whose content is larger than its client area, using the
 * window's own scroll bars. Each bar object keeps a position and a range, and a new position moves
 * the children through the owner's ScrollBy. The range comes from the children while AutoScroll is
 * set, or from SetRange; both ways end in the owner's UpdateScrollBars, which settles how the two
 * bars affect each other and passes the figures to the window. AlignChildren recomputes the ranges
 * before it lays out the children in the scrolled content rectangle. SizeDepth and
 * UpdatingScrollBars keep resizing and bar updates from re-entering this path.
 */
#include "ui/framework/forms/ScrollingWinControl.h"

#include <algorithm>

#include "core/text/Units.h"

// ---- scroll bars of a scrolling window ---------------------------------------------

const TClassInfo& TControlScrollBar::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TControlScrollBar", nullptr, nullptr, {}};
    TPropInfo increment;
    increment.Name = "Increment";
    increment.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TControlScrollBar*>(o)->Increment; };
    increment.WriteInt = [](TObject* o, std::int64_t v) {
      // Clamped before the cast to 16 bits, so that 70000 becomes 32767 instead of wrapping to
      // 4464, and 0 becomes 1.
      static_cast<TControlScrollBar*>(o)->WriteIncrement(static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 1, 32767)));
    };
    TPropInfo position;
    position.Name = "Position";
    position.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TControlScrollBar*>(o)->Position; };
    position.WriteInt = [](TObject* o, std::int64_t v) {
      static_cast<TControlScrollBar*>(o)->WritePosition(static_cast<std::int32_t>(v));
    };
    TPropInfo visible;
    visible.Name = "Visible";
    visible.Kind = TPropKind::Boolean;
    visible.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TControlScrollBar*>(o)->Visible; };
    visible.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TControlScrollBar*>(o)->WriteVisible(v != 0); };
    i.Properties = {increment, position, visible};
    return i;
  }();
  return info;
}

TControlScrollBar::TControlScrollBar(TScrollingWinControl* AOwner, std::uint8_t AKind) : Owner(AOwner), Kind(AKind) {}

void TControlScrollBar::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TControlScrollBar*>(Source)) {
    WriteVisible(other->Visible);
    // Going through SetRange also switches off AutoScroll in the receiving owner, so the copied
    // range is not computed over again.
    SetRange(other->Range);
    // Comes after the range, because the position is clamped to the ScrollRange that the update
    // derives from it.
    WritePosition(other->Position);
    Increment = other->Increment;
    return;
  }
  TPersistent::Assign(Source);
}

// Clamps to ScrollRange, the farthest position, and moves the children by the difference: going
// from 30 to 50 on the horizontal bar calls ScrollBy(-20, 0). While the owner has stReading set,
// the value is only stored, neither clamped nor applied.
void TControlScrollBar::WritePosition(std::int32_t Value) {
  if (Owner->ControlState & stReading) {
    Position = Value;
    return;
  }
  Value = std::clamp(Value, 0, std::max(ScrollRange, 0));
  if (Value != Position) {
    std::int32_t old = Position;
    Position = Value;
    if (Kind == 0) Owner->ScrollBy(old - Value, 0);
    else Owner->ScrollBy(0, old - Value);
  }
  if (Owner->Handle) {
    int bar = Kind == 0 ? SB_HORZ : SB_VERT;
    // Reached even when Position did not change, so a bar that shows another value is brought
    // back; the comparison spares a needless redraw.
    if (GetScrollPos(Owner->Handle, bar) != Position) SetScrollPos(Owner->Handle, bar, Position, TRUE);
  }
}

void TControlScrollBar::SetRange(std::int32_t Value) {
  Owner->AutoScroll = false;
  // Marks the range as one that ScaleScrollBars has to multiply.
  ScaleRange = true;
  SetRangeValue(Value);
}

void TControlScrollBar::SetRangeValue(std::int32_t Value) {
  Range = std::max(Value, 0);
  Owner->UpdateScrollBars();
}

void TControlScrollBar::WriteVisible(bool Value) {
  Visible = Value;
  Owner->UpdateScrollBars();
}

// The range is the farthest edge of the visible unaligned children plus the sizes of those docked
// to the right (or bottom). Other alignments add nothing, since they follow the client area.
// Adding Position undoes the scrolling: at position 50, a child at Left -20 with Width 100 reaches
// 130.
void TControlScrollBar::CalcAutoRange() {
  if (!Owner->AutoScroll) return;
  std::int32_t newRange = 0, margin = 0;
  for (std::int32_t i = 0; i < Owner->GetControlCount(); ++i) {
    TControl* c = Owner->GetControl(i);
    if (!c->Visible) continue;
    if (c->Align == alNone && !(c->ControlState & stNoScrollRange)) {
      newRange = std::max(newRange, Position + (Kind == 0 ? c->Left + c->Width : c->Top + c->Height));
    } else if (Kind == 0 && c->Align == alRight) {
      margin += c->Width;
    } else if (Kind == 1 && c->Align == alBottom) {
      margin += c->Height;
    }
  }
  SetRangeValue(newRange + margin);
}

// The client rectangle already leaves out a bar that is shown, so a correction is needed only when
// the assumption differs from the window's style. With 200 pixels of client height, the other bar
// shown, a thickness of 17 and a border of 1, assuming it hidden gives 216. Without a window the
// client size counts as 0 and the result can be negative.
std::int32_t TControlScrollBar::ControlSize(bool ControlSB, bool AssumeSB) {
  HWND h = Owner->Handle;
  DWORD style = h ? static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) : 0;
  std::int32_t border = (style & (WS_BORDER | WS_THICKFRAME)) ? 1 : 0;
  bool otherShown = Kind == 1 ? (style & WS_HSCROLL) != 0 : (style & WS_VSCROLL) != 0;
  std::int32_t thickness = GetSystemMetrics(Kind == 1 ? SM_CXHSCROLL : SM_CYVSCROLL);
  std::int32_t adjustment = 0;
  if (!ControlSB) {
    if (AssumeSB && !otherShown) adjustment = border - thickness;
    else if (!AssumeSB && otherShown) adjustment = thickness - border;
  }
  RECT r{0, 0, 0, 0};
  if (h) GetClientRect(h, &r);
  return (Kind == 1 ? r.bottom - r.top : r.right - r.left) + adjustment;
}

void TControlScrollBar::ScrollMessage(TMessage& M) {
  switch (LOWORD(M.WParam)) {
    case SB_LINEUP: WritePosition(Position - Increment); break;
    case SB_LINEDOWN: WritePosition(Position + Increment); break;
    // A page is the current client size. WritePosition does the clamping, so a page of 200 up from
    // position 50 ends at 0.
    case SB_PAGEUP: WritePosition(Position - ControlSize(true, false)); break;
    case SB_PAGEDOWN: WritePosition(Position + ControlSize(true, false)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: WritePosition(HIWORD(M.WParam)); break;
    case SB_TOP: WritePosition(0); break;
    case SB_BOTTOM: WritePosition(ScrollRange); break;
    default: break;
  }
}

// The page is one larger than the visible size so that the thumb stops exactly at ScrollRange:
// with Range 500 and size 200, ScrollRange is 300, nPage is 201, and the window manager's last
// position is 500 - 201 + 1 = 300.
void TControlScrollBar::Update(bool ControlSB, bool AssumeSB) {
  std::int32_t size = ControlSize(ControlSB, AssumeSB);
  ScrollRange = 0;
  if (Visible) ScrollRange = std::max(0, Range - size);
  if (Owner->Handle) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // With nothing to scroll, a maximum of 0 makes the window manager hide the bar.
    si.nMax = ScrollRange > 0 ? Range : 0;
    si.nPage = static_cast<UINT>(std::max(size + 1, 0));
    si.nPos = Position;
    si.nTrackPos = Position;
    SetScrollInfo(Owner->Handle, Kind == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
  }
  // ScrollRange may have shrunk, so the position is clamped again: 300 with a new ScrollRange of
  // 250 moves the children back by 50.
  WritePosition(Position);
}

// ---- scrolling windows ----------------------------------------------------------------

const TClassInfo& TScrollingWinControl::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TScrollingWinControl", &TWinControl::StaticClass(), nullptr, {}};
    for (std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}}) {
      TPropInfo bar;
      bar.Name = kind == 0 ? "HorzScrollBar" : "VertScrollBar";
      bar.Kind = TPropKind::Object;
      bar.ObjectClass = &TControlScrollBar::StaticClass();
      // Captures kind by value, because the function outlives the loop variable.
      bar.GetObject = [kind](TObject* o) -> TPersistent* {
        auto* s = static_cast<TScrollingWinControl*>(o);
        return kind == 0 ? s->HorzScrollBar.get() : s->VertScrollBar.get();
      };
      i.Properties.push_back(bar);
    }
    return i;
  }();
  return info;
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      HorzScrollBar(std::make_unique<TControlScrollBar>(this, 0)),
      VertScrollBar(std::make_unique<TControlScrollBar>(this, 1)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool Value) {
  if (Value == AutoScroll) return;
  AutoScroll = Value;
  if (Value) {
    CalcAutoRange();
  } else {
    // The computed ranges are dropped to 0, so both bars go away until a range is set by hand.
    HorzScrollBar->SetRange(0);
    VertScrollBar->SetRange(0);
  }
}

void TScrollingWinControl::CalcAutoRange() {
  // While a WM_SIZE is being handled the ranges stay as they are, although AlignChildren may call
  // this.
  if (SizeDepth > 0) return;
  HorzScrollBar->CalcAutoRange();
  VertScrollBar->CalcAutoRange();
}

void TScrollingWinControl::UpdateScrollBars() {
  // Setting scroll information can show or hide a bar, which resizes the client area and sends
  // WM_SIZE, which leads back here; the flag stops that nested update.
  if (!Handle || UpdatingScrollBars) return;
  UpdatingScrollBars = true;
  try {
    // A bar that appears takes room from the other one. With a client of 200 x 200, bars of 17 and
    // no border, a vertical range of 300 needs its bar, so the horizontal bar is worked out for a
    // width of 183; a horizontal range of 190 would then scroll by 7. The second Update measures
    // the window as it has become.
    if (VertScrollBar->NeedsScrollBar()) {
      HorzScrollBar->Update(false, true);
      VertScrollBar->Update(true, false);
    } else {
      VertScrollBar->Update(false, HorzScrollBar->NeedsScrollBar());
      HorzScrollBar->Update(true, false);
    }
  } catch (...) {
    UpdatingScrollBars = false;
    throw;
  }
  UpdatingScrollBars = false;
}

void TScrollingWinControl::ScaleScrollBars(std::int32_t M, std::int32_t D) {
  if (M != D && D != 0) {
    // During loading only ranges set through SetRange carry the mark; afterwards both ranges are
    // scaled.
    if (!(ComponentState & csLoading)) {
      HorzScrollBar->ScaleRange = true;
      VertScrollBar->ScaleRange = true;
    }
    HorzScrollBar->WritePosition(0);
    VertScrollBar->WritePosition(0);
    if (!AutoScroll) {
      for (TControlScrollBar* bar : {HorzScrollBar.get(), VertScrollBar.get()})
        if (bar->ScaleRange) bar->SetRange(MulDiv(bar->Range, M, D));
    }
  }
  HorzScrollBar->ScaleRange = false;
  VertScrollBar->ScaleRange = false;
}

// Rect is in content coordinates, those that Position counts in. With 0 to 200 visible, a span of
// 250 to 300 scrolls by 100. A span too long to fit, 100 to 500, also scrolls by 100 and not 300,
// so that its start stays in view.
void TScrollingWinControl::ScrollRectIntoView(const RECT& Rect) {
  std::int32_t left = HorzScrollBar->Position, top = VertScrollBar->Position;
  std::int32_t right = left + Width - (VertScrollBar->Visible ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  std::int32_t bottom = top + Height - (HorzScrollBar->Visible ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  auto delta = [](std::int32_t lo, std::int32_t hi, std::int32_t areaLo, std::int32_t areaHi) {
    if (lo < areaLo) return lo - areaLo;
    if (areaHi < hi) return std::min(hi - areaHi, std::max(0, lo - areaLo));
    return 0;
  };
  std::int32_t dx = delta(Rect.left, Rect.right, left, right);
  std::int32_t dy = delta(Rect.top, Rect.bottom, top, bottom);
  HorzScrollBar->WritePosition(HorzScrollBar->Position + dx);
  VertScrollBar->WritePosition(VertScrollBar->Position + dy);
}

void TScrollingWinControl::AlignChildren(TControl* Control, RECT& Rect) {
  CalcAutoRange();
  std::int32_t clientW = Rect.right - Rect.left, clientH = Rect.bottom - Rect.top;
  // Children are laid out in the whole content, shifted by the scroll position: a client width of
  // 300, a range of 500 and position 50 give -50 to 450. The caller gets this rectangle back in
  // Rect.
  RECT content{-HorzScrollBar->Position, -VertScrollBar->Position, 0, 0};
  content.right = content.left + std::max(HorzScrollBar->Range, clientW);
  content.bottom = content.top + std::max(clientH, VertScrollBar->Range);
  TWinControl::AlignChildren(Control, content);
  Rect = content;
}

void TScrollingWinControl::FillWindowParams(TCreateParams& Params) {
  TWinControl::FillWindowParams(Params);
  // Without these class styles a change of size does not repaint the whole window.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollingWinControl::BuildWindow() {
  TWinControl::BuildWindow();
  // Updates asked for before the window existed returned at once, so the bars get their figures
  // now.
  UpdateScrollBars();
}

void TScrollingWinControl::ChangeScale(std::int32_t M, std::int32_t D) {
  // Runs first because it scrolls back to 0, so the children are scaled from their unscrolled
  // places.
  ScaleScrollBars(M, D);
  TWinControl::ChangeScale(M, D);
}

bool TScrollingWinControl::WheelScrollStep(int Direction) {
  VertScrollBar->WritePosition(VertScrollBar->Position + VertScrollBar->Increment * Direction);
  return true;
}

void TScrollingWinControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
      // A counter rather than a flag, since sizing can nest; the catch keeps it balanced when a
      // handler throws.
      ++SizeDepth;
      try {
        TWinControl::Dispatch(M);
      } catch (...) {
        --SizeDepth;
        throw;
      }
      --SizeDepth;
      if (HorzScrollBar->Visible || VertScrollBar->Visible) UpdateScrollBars();
      return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      TControlScrollBar* bar = M.Msg == WM_HSCROLL ? HorzScrollBar.get() : VertScrollBar.get();
      // A non-zero LParam names a scroll bar control that sent the message, so it is not about the
      // window's own bars.
      if (M.LParam != 0 || !bar->Visible) TWinControl::Dispatch(M);
      else bar->ScrollMessage(M);
      return;
    }
    default: TWinControl::Dispatch(M); return;
  }
}

// ---- scroll box -------------------------------------------------------------------------

namespace {
TComponent* createScrollBox(TComponent* Owner) { return new TScrollBox(Owner); }
}  // namespace

const TClassInfo& TScrollBox::StaticClass() {
  static const TClassInfo info{
      "TScrollBox",
      &TScrollingWinControl::StaticClass(),
      createScrollBox,
      {PublishedProperty("Align"), PublishedProperty("Color"), PublishedProperty("Enabled"), PublishedProperty("Font"),
       PublishedProperty("TabOrder"), PublishedProperty("TabStop"), PublishedProperty("Visible")}};
  return info;
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {}

void TScrollBox::FillWindowParams(TCreateParams& Params) {
  TScrollingWinControl::FillWindowParams(Params);
  // Puts back the full repaint on resize that the base class took out.
  Params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
  if (BorderStyle == 1) {
    // The sunken client edge takes the place of the plain border.
    Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
}

void TScrollBox::HandleMessage(TMessage& M) {
  if (M.Msg == WM_NCHITTEST) {
    DefaultHandler(M);
    return;
  }
  TScrollingWinControl::HandleMessage(M);
}

void TScrollBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SIZE:
      TScrollingWinControl::Dispatch(M);
      // SizeDepth is back to its earlier value here, so the range skipped during the sizing can be
      // computed.
      CalcAutoRange();
      return;
    // Asks the dialog code to leave the arrow keys to this window instead of moving the focus with
    // them.
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS; return;
    default: TScrollingWinControl::Dispatch(M); return;
  }
}
