#pragma once
// TScrollBarEx: the program's own scroll bar, drawn in the toolbar
// appearance's colours. Two arrows, a track with its thumb and, at the far
// end, up to three extra buttons for the owner's navigation and an inert end
// piece; parts that do not fit are left out. Arrow and track presses repeat
// while held; the thumb drags.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/controls/GraphicControls.h"

// The parts of the bar, in index order.
enum TScrollBarExPart : std::uint8_t {
  sbpStartArrow = 0,
  sbpTrack = 1,
  sbpThumb = 2,
  sbpEndArrow = 3,
  sbpToStart = 4,   // extra button: double arrow towards the start
  sbpMiddle = 5,    // extra button: middle
  sbpToEnd = 6,     // extra button: double arrow towards the end
  sbpEndPiece = 7,
  sbpNone = 255,
};
// A set of parts: bit n for part n.
using TScrollBarExParts = std::uint8_t;
constexpr TScrollBarExParts PartBit(std::uint8_t Part) { return static_cast<TScrollBarExParts>(1u << Part); }

using TScrollBarExButtonEvent = std::function<void(TObject* Sender, std::uint8_t Part)>;
// The hint of a part of the bar ("" none).
using TScrollBarExHintEvent = std::function<std::string(std::uint8_t Part)>;

class TScrollBarEx : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TScrollBarEx(TComponent* AOwner);

  static constexpr UINT_PTR RepeatTimerId = 1;
  static constexpr UINT RepeatIntervalMs = 50;
  // Timer ticks before the press starts repeating.
  static constexpr int RepeatDelayTicks = 10;

  bool Vertical = false;
  TScrollBarExParts PartsAllowed = PartBit(0) | PartBit(1) | PartBit(2) | PartBit(3);
  TScrollBarExParts PartsShown = 0;
  std::array<RECT, 8> PartRects{};
  std::uint8_t HotPart = sbpNone;
  std::uint8_t PressedPart = sbpNone;
  std::int32_t Min = 0, Max = 0, Position = 0;
  std::int32_t SmallChange = 1;
  std::int32_t LargeChange = 0;
  std::int32_t PageSize = 0;
  TNotifyEvent OnChange;
  TNotifyEvent OnThumb;
  TScrollBarExButtonEvent OnButtonClick;
  TNotifyEvent OnRelease;
  // Per-part hints, shown right of the bar at the cursor's height and asked
  // again every 200 ms while the mouse rests there.
  TScrollBarExHintEvent OnPartHint;

  void SetPosition(std::int32_t Value);
  std::int32_t ReadPosition() const { return Position; }
  void BeginUpdate();
  void EndUpdate();
  // Lays the parts out for a bar of Length pixels (0: its own length).
  void CalcLayout(std::int32_t Length);
  // The highest-numbered shown part at a client point; sbpNone when none.
  std::uint8_t PartAt(std::int32_t X, std::int32_t Y) const;
  bool IsShown(std::uint8_t Part) const { return (PartsShown & PartBit(Part)) != 0; }
  // The thumb's range of travel in pixels.
  std::int32_t FreeTrack() const { return FreeTrackLength; }
  // The length of each button along the bar (the system's scroll-bar thickness).
  std::int32_t ButtonSize() const;

  void DestroyWindowHandle() override;
  void PaintWindow(HDC DC) override;
  // The wheel moves the bar by SmallChange a step, while the cursor is over
  // the control that owns it (the list or box it scrolls), else over the bar.
  bool WheelScrollStep(int Direction) override;
  TControl* WheelCursorControl() override;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  std::int32_t DragOrigin = 0;
  std::int32_t PressOffset = 0;
  std::int32_t FreeTrackLength = 0;
  std::int32_t RepeatTicks = 0;
  std::int32_t SavedMin = 0, SavedMax = 0, SavedPageSize = 0;
  bool Releasing = false;

  std::int32_t Along(std::int32_t X, std::int32_t Y) const { return Vertical ? Y : X; }
  std::int32_t PartStart(std::uint8_t Part) const;
  void StopTimer();
  void Step();
  void LeftDown(POINT P);
  void MoveTo(POINT P);
  void LeftUp(POINT P);
};
