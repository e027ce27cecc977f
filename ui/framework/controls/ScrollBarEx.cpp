// The program's own scroll bar: layout of its parts, presses with
// auto-repeat, thumb dragging and painting in the toolbar colours.
#include "ui/framework/controls/ScrollBarEx.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/Palettes.h"
#include "core/text/Units.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/controls/ToolbarAppearance.h"

namespace {

// The glyph font of every bar, made on first painting and kept for the run.
HFONT glyphFont() {
  static HFONT font = [] {
    LOGFONTA lf{};
    // A negative height asks for character height without internal leading: 10 points at 96 pixels
    // per inch give -13.
    lf.lfHeight = -MulDiv(10, ScreenPixelsPerInch(), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = 2;  // character precision
    std::strcpy(lf.lfFaceName, "Marlett");
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

COLORREF frameAtRest(COLORREF Pressed) {
  // LightenLevel is shared by the callers of LightenColor, so it is changed for this one call and
  // put back.
  int keep = LightenLevel;
  LightenLevel = 5;
  COLORREF c = LightenColor(Pressed);
  LightenLevel = keep;
  return c;
}

void fill(HDC DC, const RECT& R, COLORREF Colour) {
  // Empty pieces are normal, such as the track before a thumb that stands at its start.
  if (R.right <= R.left || R.bottom <= R.top) return;
  HBRUSH b = CreateSolidBrush(Colour);
  FillRect(DC, &R, b);
  DeleteObject(b);
}

void frame(HDC DC, const RECT& R, COLORREF Colour) {
  HBRUSH b = CreateSolidBrush(Colour);
  FrameRect(DC, &R, b);
  DeleteObject(b);
}

}  // namespace

const TClassInfo& TScrollBarEx::StaticClass() {
  static const TClassInfo info{
      "TScrollBarEx", &TCustomControl::StaticClass(),
      [](TComponent* Owner) -> TComponent* { return new TScrollBarEx(Owner); }, {}};
  return info;
}

TScrollBarEx::TScrollBarEx(TComponent* AOwner) : TCustomControl(AOwner) {
  NoErase = true;
  StyleFlags &= ~sfDoubleClicks;  // a quick second click is a second press
}

// The one size serves as the bar's thickness and as each button's length, which makes the buttons
// square.
std::int32_t TScrollBarEx::ButtonSize() const {
  static const std::int32_t vertical = GetSystemMetrics(SM_CXVSCROLL);
  static const std::int32_t horizontal = GetSystemMetrics(SM_CYHSCROLL);
  return Vertical ? vertical : horizontal;
}

// The upper limit is applied first so that Min wins when the two conflict. With Min 0, Max 100 and
// PageSize 10, a Value of 95 becomes 91. An unchanged position returns before OnChange, so a
// handler that sets the same position again does not loop.
void TScrollBarEx::SetPosition(std::int32_t Value) {
  Value = std::min(Value, Max - PageSize + 1);
  Value = std::max(Value, Min);
  if (Value == Position) return;
  Position = Value;
  CalcLayout(0);
  Invalidate();
  if (OnChange) OnChange(this);
}

bool TScrollBarEx::WheelScrollStep(int Direction) {
  SetPosition(Position + Direction * std::max<std::int32_t>(1, SmallChange));
  return true;
}

// The wheel works for the bar's owner too, such as the list box that created it, so the owner is
// named when it is a control.
TControl* TScrollBarEx::WheelCursorControl() {
  if (auto* owner = dynamic_cast<TControl*>(Owner)) return owner;
  return this;
}

// Remembers the range so that several fields can be set directly and laid out once in EndUpdate.
// There is a single set of saved values, so the pairs must not be nested. A change of Position
// alone is not noticed.
void TScrollBarEx::BeginUpdate() {
  SavedMin = Min;
  SavedMax = Max;
  SavedPageSize = PageSize;
}

void TScrollBarEx::EndUpdate() {
  if (Min == SavedMin && Max == SavedMax && PageSize == SavedPageSize) return;
  CalcLayout(0);
  Invalidate();
}

// Works in three steps: bring the values into range, decide which parts fit in Length, then place
// them from the far end back. A Length of 0 means the control's own height or width. Painting and
// hit testing rely on the rectangles left here, so a change to range, position or size has to be
// followed by a call.
void TScrollBarEx::CalcLayout(std::int32_t Length) {
  // The order matters: Max must not be below Min before PageSize is limited to the range and
  // Position is clamped.
  if (Max < Min) Max = Min;
  if (PageSize > Max - Min) PageSize = Max - Min;
  Position = std::clamp(Position, Min, Max);
  constexpr TScrollBarExParts arrowsAndTrack = PartBit(0) | PartBit(1) | PartBit(2) | PartBit(3);
  // The arrows, track and thumb come as a set; allowing one of them allows all four.
  if (PartsAllowed & arrowsAndTrack) PartsAllowed |= arrowsAndTrack;
  if (Length == 0) Length = Vertical ? Height : Width;
  const std::int32_t b = ButtonSize();
  PartsShown = 0;
  PartRects.fill(RECT{});
  FreeTrackLength = 0;
  std::int32_t free = Length;
  if (PartsAllowed & PartBit(0)) {
    PartsShown |= PartBit(0) | PartBit(3);
    free -= 2 * b;
  }
  constexpr TScrollBarExParts extras = PartBit(4) | PartBit(5) | PartBit(6);
  // When all three extra buttons are allowed, the middle one is dropped first for lack of room.
  // With buttons of 17 and 46 left after the arrows, three need 51 and do not fit, so parts 4 and
  // 6 are shown and 12 remain, too few for part 7.
  if ((PartsAllowed & extras) == extras) {
    if (free >= 3 * b) {
      PartsShown |= extras;
      free -= 3 * b;
    } else if (free >= 2 * b) {
      PartsShown |= PartBit(4) | PartBit(6);
      free -= 2 * b;
    }
    if ((PartsAllowed & PartBit(7)) && free - b >= 0) {
      PartsShown |= PartBit(7);
      free -= b;
    }
  } else {
    // Otherwise the parts are taken singly in this order, and the first that does not fit ends the
    // search.
    for (std::uint8_t part : {7, 6, 5, 4}) {
      if (!(PartsAllowed & PartBit(part))) continue;
      if (free - b < 0) break;
      PartsShown |= PartBit(part);
      free -= b;
    }
  }
  std::int32_t start[8] = {}, end[8] = {};
  std::int32_t far = Length;
  for (std::uint8_t part : {7, 6, 5, 4, 3}) {
    if (!IsShown(part)) continue;
    start[part] = far - b;
    end[part] = far;
    far -= b;
  }
  if (IsShown(0)) {
    start[0] = 0;
    end[0] = b;
    if (b < far) {
      PartsShown |= PartBit(1) | PartBit(2);
      const std::int32_t trackStart = b, trackEnd = far, t = far - b;
      // The thumb is as long as the page's share of the track, but no shorter than a button and no
      // longer than the track. With Length 234, buttons of 17, range 0 to 100, PageSize 20 and
      // Position 40, the track runs from 17 to 217, the thumb is 40 long, 160 stay free, and the
      // thumb lies from 97 to 137.
      std::int32_t thumb = std::min(std::max(b, MulDiv(t, PageSize, Max - Min)), t);
      FreeTrackLength = t - thumb;
      std::int32_t thumbFar = std::min(
          trackEnd, trackStart + thumb + MulDiv(FreeTrackLength, Position - Min, Max - Min - PageSize));
      std::int32_t thumbNear = std::max(trackStart, thumbFar - thumb);
      start[1] = trackStart;
      end[1] = trackEnd;
      start[2] = thumbNear;
      end[2] = thumbFar;
    }
  }
  for (std::uint8_t part = 0; part < 8; ++part) {
    if (!IsShown(part)) continue;
    PartRects[part] = Vertical ? RECT{0, start[part], b, end[part]} : RECT{start[part], 0, end[part], b};
  }
}

std::uint8_t TScrollBarEx::PartAt(std::int32_t X, std::int32_t Y) const {
  // Searched from the highest part down because the thumb lies on the track: the thumb, part 2,
  // must be found before the track, part 1.
  for (int part = 7; part >= 0; --part) {
    if (!IsShown(static_cast<std::uint8_t>(part))) continue;
    const RECT& r = PartRects[part];
    if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) return static_cast<std::uint8_t>(part);
  }
  return sbpNone;
}

std::int32_t TScrollBarEx::PartStart(std::uint8_t Part) const {
  const RECT& r = PartRects[Part];
  return Vertical ? r.top : r.left;
}

void TScrollBarEx::StopTimer() {
  if (RepeatTicks && Handle) KillTimer(Handle, RepeatTimerId);
  RepeatTicks = 0;
}

void TScrollBarEx::DestroyWindowHandle() {
  // The timer is stopped while the handle still exists, since StopTimer needs it.
  StopTimer();
  TCustomControl::DestroyWindowHandle();
}

// Looks at where the cursor is now, not where the press began. A held press on the track therefore
// stops paging once the thumb arrives under the cursor, and stepping pauses while the cursor is
// off the bar.
void TScrollBarEx::Step() {
  POINT p{};
  GetCursorPos(&p);
  if (Handle) ScreenToClient(Handle, &p);
  switch (PartAt(p.x, p.y)) {
    case sbpStartArrow: SetPosition(Position - SmallChange); break;
    case sbpTrack:
      SetPosition(Along(p.x, p.y) < PartStart(sbpThumb) ? Position - LargeChange : Position + LargeChange);
      break;
    case sbpEndArrow: SetPosition(Position + SmallChange); break;
    default: break;
  }
}

void TScrollBarEx::LeftDown(POINT P) {
  std::uint8_t part = PartAt(P.x, P.y);
  if (part == sbpNone || part == sbpEndPiece) return;
  HotPart = sbpNone;
  PressedPart = part;
  DragOrigin = Along(P.x, P.y);
  // The distance from the part's start is kept so that a dragged thumb stays under the same point
  // of the cursor instead of jumping.
  PressOffset = DragOrigin - PartStart(part);
  if (Handle) SetCapture(Handle);
  Invalidate();
  if (part == sbpThumb && OnThumb) OnThumb(this);
  if (part == sbpStartArrow || part == sbpTrack || part == sbpEndArrow) {
    // The first step comes at once; the timer supplies the later ones. A nonzero RepeatTicks also
    // marks the timer as running.
    Step();
    if (Handle) SetTimer(Handle, RepeatTimerId, RepeatIntervalMs, nullptr);
    RepeatTicks = 1;
  }
}

void TScrollBarEx::MoveTo(POINT P) {
  std::uint8_t part = PartAt(P.x, P.y);
  // During a press only the pressed part may light up, so dragging across other buttons leaves
  // them plain.
  if ((PressedPart == sbpNone || part == PressedPart) && part != HotPart) {
    HotPart = part;
    Invalidate();
  }
  const std::int32_t along = Along(P.x, P.y);
  if (PressedPart == sbpThumb && along != DragOrigin) {
    // Reverses the thumb placement of CalcLayout. In the example there, a thumb at 97 gripped at
    // 107 has an offset of 10; moving to 147 gives 147 - 17 - 10 = 120 of 160 free pixels, so the
    // position becomes 60 of 80.
    std::int32_t value =
        Min + MulDiv(along - PartStart(sbpTrack) - PressOffset, Max - Min - PageSize, FreeTrackLength);
    if (value != Position) {
      SetPosition(value);
      if (OnThumb) OnThumb(this);
    }
  }
}

void TScrollBarEx::LeftUp(POINT P) {
  // Our own release of the capture ends the press here, not in the
  // capture-changed handler, so OnRelease fires once.
  Releasing = true;
  if (Handle && GetCapture() == Handle) ReleaseCapture();
  Releasing = false;
  StopTimer();
  if (PressedPart != sbpNone) {
    std::uint8_t part = PressedPart;
    // A button counts as clicked only if the mouse is released over the part that was pressed. The
    // press is cleared before OnButtonClick, so the handler already finds the bar at rest.
    if (PartAt(P.x, P.y) == part && part >= sbpToStart && part <= sbpToEnd) {
      PressedPart = sbpNone;
      if (OnButtonClick) OnButtonClick(this, part);
    }
    PressedPart = sbpNone;
    Invalidate();
  }
  if (OnRelease) OnRelease(this);
}

void TScrollBarEx::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN:
      LeftDown(PointFromLParam(M.LParam));
      M.Result = 1;
      return;
    case WM_MOUSEMOVE:
      MoveTo(PointFromLParam(M.LParam));
      M.Result = 1;
      return;
    case WM_LBUTTONUP:
      LeftUp(PointFromLParam(M.LParam));
      M.Result = 1;
      return;
    case WM_TIMER:
      if (M.WParam == RepeatTimerId && RepeatTicks) {
        ++RepeatTicks;
        // The count starts at 1 with the press, and ticks up to RepeatDelayTicks pass without a
        // step. Were that 5, the fifth timer message would be the first to repeat.
        if (RepeatTicks > RepeatDelayTicks) Step();
      }
      M.Result = 1;
      return;
    case WM_CAPTURECHANGED:
      TCustomControl::Dispatch(M);
      // Reached when another window takes the capture in the middle of a press; the owner still
      // learns that the press is over.
      if (!Releasing && (!Handle || GetCapture() != Handle) && OnRelease) OnRelease(this);
      return;
    case WM_CANCELMODE:
      StopTimer();
      if (PressedPart != sbpNone && Handle && GetCapture() == Handle) {
        // The flag silences the capture-changed handler, so OnRelease comes once, from below. A
        // cancelled press reports no button click.
        Releasing = true;
        ReleaseCapture();
        Releasing = false;
      }
      PressedPart = sbpNone;
      if (OnRelease) OnRelease(this);
      TCustomControl::Dispatch(M);
      return;
    case cmHintShow:
      if (OnPartHint) {
        auto* info = reinterpret_cast<THintInfo*>(M.LParam);
        // A missing info gives an empty text, which returns before info is used further down.
        const std::string text = info ? OnPartHint(PartAt(info->CursorPos.x, info->CursorPos.y)) : std::string();
        if (text.empty()) {
          M.Result = 1;
          return;
        }
        info->HintStr = Utf8ToWide(text);
        info->ShowRight = 1;
        info->AtCursorHeight = 1;
        info->ReshowTimeout = 200;
        M.Result = 0;
        return;
      }
      TCustomControl::Dispatch(M);
      return;
    case cmMouseLeave:
      HotPart = sbpNone;
      Invalidate();
      TCustomControl::Dispatch(M);
      return;
    default: TCustomControl::Dispatch(M); return;
  }
}

void TScrollBarEx::PaintWindow(HDC DC) {
  if (Width <= 0) return;
  const TToolbarAppearance& look = ToolbarAppearance();
  HGDIOBJ oldFont = SelectObject(DC, glyphFont());
  SetBkMode(DC, TRANSPARENT);
  for (std::uint8_t part = 0; part < 8; ++part) {
    if (!IsShown(part)) continue;
    RECT r = PartRects[part];
    const bool pressed = part == PressedPart;
    COLORREF colour = part == sbpTrack || part == sbpEndPiece ? look.Track : pressed ? look.Pressed : look.Face;
    if (part == sbpTrack) {
      // The track is filled on both sides of the thumb, not beneath it, so the thumb does not
      // flicker. A track from 17 to 217 with a thumb from 97 to 137 is filled from 17 to 97 and
      // from 137 to 217.
      RECT thumb = PartRects[sbpThumb];
      RECT before = r, after = r;
      if (Vertical) {
        before.bottom = thumb.top;
        after.top = thumb.bottom;
      } else {
        before.right = thumb.left;
        after.left = thumb.right;
      }
      fill(DC, before, colour);
      fill(DC, after, colour);
      continue;
    }
    if (part == sbpEndPiece) {
      fill(DC, r, colour);
      continue;
    }
    frame(DC, r, part == HotPart || pressed ? look.HighlightFrame : frameAtRest(look.Pressed));
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    fill(DC, inner, colour);
    const char* glyph = nullptr;
    switch (part) {
      case sbpStartArrow: glyph = Vertical ? "5" : "3"; break;
      case sbpEndArrow: glyph = Vertical ? "6" : "4"; break;
      case sbpToStart: glyph = "5"; break;
      case sbpMiddle: glyph = "i"; break;
      case sbpToEnd: glyph = "6"; break;
      default: break;
    }
    // The thumb has no glyph and is finished once its frame and face are drawn.
    if (!glyph) continue;
    SetTextColor(DC, pressed ? look.PressedGlyph : look.Glyph);
    constexpr UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (part == sbpToStart || part == sbpToEnd) {
      // The same arrow is drawn twice, a sixth of the height above and below the centre, to make a
      // double arrow: 3 pixels each way on a button 18 high.
      const std::int32_t shift = (r.bottom - r.top) / 6;
      RECT up = r, down = r;
      OffsetRect(&up, 0, -shift);
      OffsetRect(&down, 0, shift);
      DrawTextA(DC, glyph, 1, &up, format);
      DrawTextA(DC, glyph, 1, &down, format);
    } else {
      DrawTextA(DC, glyph, 1, &r, format);
    }
  }
  // The font is shared by the bars and must not stay selected in a context that is going back to
  // its owner.
  SelectObject(DC, oldFont);
}

// ---- the toolbar appearance -------------------------------------------------------------------

TToolbarAppearance ClassicToolbarAppearance() {
  TToolbarAppearance a;
  a.Face = GetSysColor(COLOR_BTNFACE);
  a.Track = GetSysColor(COLOR_SCROLLBAR);
  a.Pressed = GetSysColor(COLOR_BTNSHADOW);
  a.HighlightFrame = GetSysColor(COLOR_3DDKSHADOW);
  a.Glyph = GetSysColor(COLOR_BTNTEXT);
  a.PressedGlyph = GetSysColor(COLOR_BTNHIGHLIGHT);
  a.TreeAncestor = GetSysColor(COLOR_BTNSHADOW);
  a.Link = GetSysColor(COLOR_HOTLIGHT);
  a.ActiveLink = RGB(255, 0, 0);
  a.MenuText = GetSysColor(COLOR_MENUTEXT);
  a.DisabledMenuText = GetSysColor(COLOR_GRAYTEXT);
  // All three components must be low: a face of 64, 64, 64 counts as dark, while 60, 60, 90 does
  // not.
  a.Dark = GetRValue(a.Face) <= 80 && GetGValue(a.Face) <= 80 && GetBValue(a.Face) <= 80;
  return a;
}

TToolbarAppearance& ToolbarAppearance() {
  // One object is shared by all callers and handed out by reference, so a change made through it
  // shows at the next painting. The system colours are read on the first call only.
  static TToolbarAppearance look = ClassicToolbarAppearance();
  return look;
}
