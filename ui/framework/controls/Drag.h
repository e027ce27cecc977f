#pragma once
// Dragging controls inside the program: the drag objects, the one drag in
// progress (pending until the pointer passes the threshold, then active),
// and the drag messages between the source and the targets.
#include <cstdint>

#include "ui/framework/controls/Control.h"

class TDragObject : public TObject {
 public:
  // The cursor index while over a target: 8 when accepted, else 7 (no drop).
  virtual std::int32_t GetDragCursor(bool Accepted, int X, int Y);
  virtual void Finished(TObject* Target, int X, int Y, bool Accepted);
  // A hidden utility window that takes the mouse capture for the drag.
  HWND CaptureWindow();
  void ReleaseCaptureWindow();

 protected:
  HWND Capture = nullptr;
};

class TDragControlObject : public TDragObject {
 public:
  explicit TDragControlObject(TControl* AControl) : Control(AControl) {}
  TControl* Control;
  std::int32_t GetDragCursor(bool Accepted, int X, int Y) override;
  void Finished(TObject* Target, int X, int Y, bool Accepted) override;
};

// Passed by address in LParam of cmDrag.
struct TDragRec {
  POINT Pos{};  // screen
  TDragObject* Source = nullptr;
  TControl* Target = nullptr;
};

// The drag threshold in pixels: DragThreshold96 at 96 pixels per inch,
// scaled to the screen by RescaleDragThreshold (once, at start-up).
constexpr std::int32_t DragThreshold96 = 5;
std::int32_t DragThreshold();
void RescaleDragThreshold();
// Ends any drag without drop (before modal loops).
void CancelDrag();
// The control being dragged, or nullptr.
TControl* DragControl();
// Whether the drag in progress has passed the threshold.
bool DragActive();
// A control that is being freed stops being the drag control or target.
void ForgetDragControl(TControl* Control);
// Module start-up: the threshold follows the screen's pixels per inch.
void InitDragModule();
