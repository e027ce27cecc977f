/*
 * Runs one drag at a time through a file-level session record. BeginDrag fills the record and
 * gives the mouse capture to a utility window; its messages lead to dragTo, which finds the target
 * under the pointer and sends it enter, leave and move messages, and to dragDone, which drops or
 * cancels. On the target's side HandleDragMessage turns those messages into DragOver and DragDrop
 * calls. Handlers run in the middle of these steps and may end the drag, so several steps check
 * the record again afterwards.
 */
#include "ui/framework/controls/Drag.h"

#include <cstdlib>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/Units.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/WinControl.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/MethodThunk.h"

namespace {

// The one drag: pending from BeginDrag until the pointer passes the
// threshold, then active until it ends.
struct TDragSession {
  // Set before Object, so while BeginDrag is still calling handlers a drag can have a Control and
  // no Object.
  TControl* Control = nullptr;
  TDragObject* Object = nullptr;
  // True when BeginDrag made the object itself; one supplied by StartDrag is not deleted here.
  bool FreeObject = false;
  bool Active = false;
  POINT Start{}, Pos{};
  TControl* Target = nullptr;
  HWND TargetWindow = nullptr;
  HCURSOR SavedCursor = nullptr;
} drag;

std::int32_t threshold = DragThreshold96;

LRESULT sendDragMessage(TDragMessage Msg, TControl* Target) {
  if (!drag.TargetWindow || !IsWindow(drag.TargetWindow)) return 0;
  TDragRec rec{drag.Pos, drag.Object, Target};
  return SendMessageA(drag.TargetWindow, cmDrag, Msg, reinterpret_cast<LPARAM>(&rec));
}

void dragDone(bool Drop);

void dragTo(POINT Pos) {
  if (!drag.Object) return;
  // Moving by the threshold on one axis is enough: with 5, an offset of (4, 4) stays pending and
  // (5, 0) starts the drag.
  if (!drag.Active && std::abs(Pos.x - drag.Start.x) < threshold && std::abs(Pos.y - drag.Start.y) < threshold) return;
  drag.Active = true;
  // The target: the program's window under the point answers with its control.
  HWND window = WindowFromPoint(Pos);
  // The message carries raw pointers, so windows of other threads, and with them other processes,
  // are not asked.
  if (window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) window = nullptr;
  TControl* target = nullptr;
  if (window) {
    TDragRec rec{Pos, drag.Object, nullptr};
    target = reinterpret_cast<TControl*>(SendMessageA(window, cmDrag, dmFindTarget, reinterpret_cast<LPARAM>(&rec)));
  }
  if (target != drag.Target) {
    // The old target is told while TargetWindow still names its window.
    if (drag.Target) sendDragMessage(dmDragLeave, drag.Target);
    drag.Target = target;
    drag.TargetWindow = window;
    drag.Pos = Pos;
    if (target) sendDragMessage(dmDragEnter, target);
  }
  drag.Pos = Pos;
  bool accepted = drag.Target && sendDragMessage(dmDragMove, drag.Target) != 0;
  // Object is tested again because a handler run by the messages above may have ended the drag.
  if (App && drag.Object) ::SetCursor(App->GetCursorHandle(drag.Object->GetDragCursor(accepted, Pos.x, Pos.y)));
}

void dragWindowProc(HWND Capture, TMessage& M) {
  switch (M.Msg) {
    case WM_MOUSEMOVE: {
      POINT p = PointFromLParam(M.LParam);
      ClientToScreen(Capture, &p);
      dragTo(p);
      return;
    }
    case WM_LBUTTONUP: dragDone(true); return;
    default: M.Result = DefWindowProcA(Capture, M.Msg, M.WParam, M.LParam); return;
  }
}

void dragDone(bool Drop) {
  TDragObject* object = drag.Object;
  if (!object) {
    drag = TDragSession{};
    return;
  }
  TControl* target = drag.Target;
  bool freeObject = drag.FreeObject;
  // With Control cleared, Dragging() is false, and a FinishDrag call from a handler below does
  // nothing.
  drag.Control = nullptr;
  object->ReleaseCaptureWindow();
  ::SetCursor(drag.SavedCursor);
  // An active drag sends the leave message even when Drop is false, as Drop is tested last; the
  // target's answer to it decides whether a drop is accepted.
  bool accepted = drag.Active && target && sendDragMessage(dmDragLeave, target) != 0 && Drop;
  if (accepted) {
    sendDragMessage(dmDragDrop, target);
  } else {
    drag.Pos = POINT{0, 0};
    if (target) sendDragMessage(dmDragCancel, target);
  }
  POINT p{0, 0};
  if (accepted) p = target ? target->ScreenToClientPoint(drag.Pos) : drag.Pos;
  // The record is emptied before Finished runs; the rest works from the locals.
  drag = TDragSession{};
  object->Finished(target, p.x, p.y, accepted);
  if (freeObject) delete object;
  UnregisterEscapeHotKey();
}

}  // namespace

std::int32_t TDragObject::GetDragCursor(bool Accepted, int, int) { return Accepted ? crDrag : crNoDrop; }

void TDragObject::Finished(TObject*, int, int, bool) {}

HWND TDragObject::CaptureWindow() {
  ReleaseCaptureWindow();
  Capture = CreateUtilityWindow([this](TMessage& m) { dragWindowProc(Capture, m); });
  if (Capture) SetCapture(Capture);
  return Capture;
}

void TDragObject::ReleaseCaptureWindow() {
  if (!Capture) return;
  HWND h = Capture;
  Capture = nullptr;
  if (GetCapture() == h) ReleaseCapture();
  DestroyUtilityWindow(h);
}

std::int32_t TDragControlObject::GetDragCursor(bool Accepted, int, int) {
  return Accepted && Control ? Control->DragCursor : crNoDrop;
}

void TDragControlObject::Finished(TObject* Target, int X, int Y, bool Accepted) {
  if (Control) Control->EndDrag(Accepted ? Target : nullptr, X, Y);
}

std::int32_t DragThreshold() { return threshold; }

void RescaleDragThreshold() { threshold = ScaleByScreenDpi(DragThreshold96); }

void InitDragModule() { drag = TDragSession{}; }

TControl* DragControl() { return drag.Control; }
bool DragActive() { return drag.Active; }

void CancelDrag() {
  if (drag.Object) dragDone(false);
  // Covers a drag that has no object yet; BeginDrag sees the change and stops.
  drag.Control = nullptr;
}

void ForgetDragControl(TControl* Control) {
  if (!Control) return;
  if (drag.Target == Control) {
    drag.Target = nullptr;
    drag.TargetWindow = nullptr;
  }
  if (drag.Control == Control) {
    // Without this, Finished would call EndDrag on the control being freed.
    if (auto* o = dynamic_cast<TDragControlObject*>(drag.Object); o && o->Control == Control) o->Control = nullptr;
    CancelDrag();
  }
}

// ---- the dragged control and the target ----------------------------------------------------

void TControl::BeginDrag(bool Immediate) {
  if (drag.Control) return;
  drag.Control = this;
  // The capture window will get the real button release, so a pressed control is sent one here.
  if (ControlState & stLButtonDown) {
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClientPoint(p);
    PerformMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  if (drag.Control != this) return;
  TDragObject* object = nullptr;
  StartDrag(object);
  if (drag.Control != this) return;
  drag.FreeObject = object == nullptr;
  if (!object) object = new TDragControlObject(this);
  drag.Object = object;
  drag.Target = nullptr;
  drag.TargetWindow = nullptr;
  GetCursorPos(&drag.Start);
  drag.Pos = drag.Start;
  drag.SavedCursor = GetCursor();
  drag.Active = Immediate;
  object->CaptureWindow();
  // With Active already set, this call skips the threshold and looks for a target at once.
  if (Immediate) dragTo(drag.Start);
  RegisterEscapeHotKey();
}

bool TControl::Dragging() const { return drag.Control == this; }

void TControl::FinishDrag(bool Drop) {
  if (Dragging()) dragDone(Drop);
}

void TControl::HandleDragMessage(TMessage& M) {
  auto* rec = reinterpret_cast<TDragRec*>(M.LParam);
  if (!rec) return;
  TObject* source = rec->Source;
  // Handlers get the dragged control itself rather than its wrapper; other drag objects are passed
  // as they are.
  if (auto* c = dynamic_cast<TDragControlObject*>(rec->Source)) source = c->Control;
  POINT p = ScreenToClientPoint(rec->Pos);
  switch (M.WParam) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      bool accept = false;
      DragOver(source, p.x, p.y, static_cast<TDragState>(M.WParam), accept);
      M.Result = accept ? 1 : 0;
      return;
    }
    case dmDragDrop: DragDrop(source, p.x, p.y); return;
    default: return;
  }
}
