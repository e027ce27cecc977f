// Edge resizing of a control: the grip zone and its cursor, the inverted
// tracking line on the screen, the size hint, release and cancel.
#include <algorithm>
#include <string>

#include "platform/nls/CodePages.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/controls/WinControl.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

TAlign TControl::EdgeResizeSide() const { return EdgeResize.ResizeSide != alNone ? EdgeResize.ResizeSide : Align; }

// The zone lies along the edge that moves, the right one for alLeft and the left one for alRight.
// With a client width of 200 and a ZoneWidth of 4 it starts at 194 for alLeft, or at 193 with
// DoubleClick; for alRight it covers X below 6, or below 7. Other sides have no zone.
bool TControl::InEdgeGripZone(std::int32_t X, bool DoubleClick) const {
  const std::int32_t edge = DoubleClick ? 3 : 2;
  // X is a client position: a control with a border of its own (a combo
  // box's frame) measures the zone from its client area's right edge, and
  // the border beyond belongs to the zone as well (the window answers its
  // hit test as client there).
  const std::int32_t right = const_cast<TControl*>(this)->GetClientWidth();
  switch (EdgeResizeSide()) {
    case alLeft: return X >= right - EdgeResize.ZoneWidth - edge;
    case alRight: return X < EdgeResize.ZoneWidth + edge;
    default: return false;
  }
}

namespace {

void SetCursorIndexOf(TControl* Control, std::int32_t Index) {
  Control->Cursor = Index;
  if (App && IsCursorOverControl(Control)) ::SetCursor(App->GetCursorHandle(Index));
}

std::int32_t RestingCursorAt(TControl* Control, std::int32_t X, std::int32_t Y) {
  if (auto* w = dynamic_cast<TWinControl*>(Control)) return w->GetCursorAt(X, Y);
  return crArrow;
}

}  // namespace

bool TControl::EdgeResizeStart(std::int32_t X) {
  if (!InEdgeGripZone(X, false)) return false;
  TEdgeResize& r = EdgeResize;
  r.Tracking = true;
  r.StartX = X;
  // X plus this offset is the control's edge wherever the grip was pressed: for alLeft with Width
  // 200 and a press at 196 the offset is 3, and the line stands at 199. For alRight the sum is 0.
  r.EdgeOffset = EdgeResizeSide() == alLeft ? Width - X - 1 : -X;
  SetCaptureControl(this);
  RegisterEscapeHotKey();
  r.LineX = X;
  DrawEdgeTrackingLine(X, false);
  return true;
}

void TControl::EdgeResizeMove(std::int32_t X, std::int32_t Y) {
  TEdgeResize& r = EdgeResize;
  if (r.Tracking) {
    const bool left = EdgeResizeSide() == alLeft;
    // Dragging away from the fixed side widens the control: for alLeft, pressed at 196 with Width
    // 200, a pointer at 216 asks for 220.
    std::int32_t wanted = left ? X - r.StartX + Width : Width - (X - r.StartX);
    std::int32_t next = std::min(r.MaxWidth, std::max(r.MinWidth, wanted));
    if (r.OnResizing) r.OnResizing(this, next);
    // The clamped width is turned back into a pointer position, so the line stops at the limit:
    // with MaxWidth 210 the pointer at 216 gives 206.
    const std::int32_t l = left ? next - Width + r.StartX : Width - next + r.StartX;
    // Drawing inverts pixels, so the old line has to be inverted back exactly once before the new
    // one appears.
    if (l != r.LineX) {
      DrawEdgeTrackingLine(r.LineX, true);
      DrawEdgeTrackingLine(l, false);
    }
    return;
  }
  const std::int32_t wanted = InEdgeGripZone(X, false) ? crSizeWE : RestingCursorAt(this, X, Y);
  if (wanted != Cursor) SetCursorIndexOf(this, wanted);
}

void TControl::EdgeResizeRelease(std::int32_t X) {
  TEdgeResize& r = EdgeResize;
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  UnregisterEscapeHotKey();
  if (!r.Tracking) return;
  DrawEdgeTrackingLine(r.LineX, true);
  FreeEdgeSizeHint();
  r.Tracking = false;
  const std::int32_t wanted = EdgeResizeSide() == alLeft ? X + Width - r.StartX : Width + r.StartX - X;
  std::int32_t next = std::max(r.MinWidth, std::min(r.MaxWidth, wanted));
  // With a handler set, applying the width is left to it.
  if (r.OnResized) r.OnResized(this, next);
  else WriteWidth(next);
}

// Width is left alone. The cursor is chosen again for where the pointer is now, since moves did
// not update it during tracking.
void TControl::EdgeResizeCancel() {
  TEdgeResize& r = EdgeResize;
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  UnregisterEscapeHotKey();
  if (r.Tracking) {
    DrawEdgeTrackingLine(r.LineX, true);
    r.Tracking = false;
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClientPoint(p);
    const std::int32_t wanted = InEdgeGripZone(p.x, false) ? crSizeWE : RestingCursorAt(this, p.x, p.y);
    SetCursorIndexOf(this, wanted);
  }
  FreeEdgeSizeHint();
}

void TControl::FreeEdgeSizeHint() {
  if (!EdgeResize.SizeHint) return;
  EdgeResize.SizeHint->Free();
  EdgeResize.SizeHint = nullptr;
}

// Inverting the same rectangle twice restores the screen, so a second call with the same L removes
// the line. Erasing affects just the hint. The client origin, the offset and the line settings
// must therefore stay the same between the two calls.
void TControl::DrawEdgeTrackingLine(std::int32_t L, bool Erasing) {
  TEdgeResize& r = EdgeResize;
  const POINT origin = GetClientOrigin();
  const std::int32_t x0 = origin.x + L + r.EdgeOffset;
  std::int32_t left, right;
  if (r.ThinLine) {
    if (r.ResizeSide == alLeft) left = x0 + 1, right = x0 + 2;
    else left = x0 - 1, right = x0;
  } else {
    left = x0 - 1;
    right = x0 + 2;
  }
  std::int32_t top = r.LineTop, bottom = r.LineBottom;
  // Equal bounds stand for the control's own height.
  if (top == bottom) {
    top = origin.y;
    bottom = origin.y + Height;
  }
  // The hint is hidden and the forms repaint first, so that the inversion works on the windows'
  // pixels and not on the hint's.
  if (r.ShowSize && r.SizeHint && (Erasing || r.SizeAtCursor)) {
    if (r.SizeHint->HandleAllocated()) ShowWindow(r.SizeHint->Handle, SW_HIDE);
    if (App)
      for (TForm* f : App->Forms) f->Update();
  }
  if (HDC dc = GetDC(nullptr)) {
    RECT line{left, top, right, bottom};
    InvertRect(dc, &line);
    ReleaseDC(nullptr, dc);
  }
  if (!Erasing && r.ShowSize) {
    if (!r.SizeHint) {
      r.SizeHint = new THintWindow(this);
      r.SizeHint->SetColor(clInfoBk);
    }
    // The width the line stands for, by the side actually resized (a pane
    // resized through its Align would otherwise read a negative width).
    const std::int32_t value = EdgeResizeSide() == alLeft ? L + r.EdgeOffset + 1 : Width - L - r.EdgeOffset;
    // For alLeft with L 216 and offset 3 the value is 220, the width a release at 216 would ask
    // for.
    std::string text = std::to_string(value);
    if (r.OnGetSizeText) r.OnGetSizeText(value, text);
    const std::u16string wide = AnsiToWide(text);
    HDC measure = GetDC(nullptr);
    HGDIOBJ old = SelectObject(measure, r.SizeHint->Font->GetHandle());
    SIZE size{};
    GetTextExtentPoint32W(measure, reinterpret_cast<const WCHAR*>(wide.c_str()), static_cast<int>(wide.size()), &size);
    SelectObject(measure, old);
    ReleaseDC(nullptr, measure);
    const std::int32_t w = size.cx + 2 * HintMargin, h = size.cy + 2 * HintMargin;
    POINT mouse{};
    GetCursorPos(&mouse);
    const std::int32_t y = r.SizeAtCursor ? mouse.y + 10 : bottom + 2;
    // Keeps the hint's right side at least 5 pixels inside the screen's right edge.
    const std::int32_t x = std::min(left + 1, ScreenLeft + ScreenWidth - size.cx - 2 * HintMargin - 5);
    r.SizeHint->ActivateHint(RECT{x, y, x + w, y + h}, wide);
    r.SizeHint->Update();
  }
  r.LineX = L;
}
