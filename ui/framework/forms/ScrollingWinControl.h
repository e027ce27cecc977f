#pragma once
// Scrolling windows: a windowed control whose content may be larger than its
// client area shows the window's own scroll bars and moves its children when
// scrolled. The range follows the children unless it is set by hand.
#include "ui/framework/controls/WinControl.h"

class TScrollingWinControl;

class TControlScrollBar : public TPersistent {
 public:
  TControlScrollBar(TScrollingWinControl* AOwner, std::uint8_t AKind);
  static const TClassInfo& StaticClass();

  TScrollingWinControl* Owner;
  std::uint16_t Increment = 8;
  std::int32_t Position = 0;
  std::int32_t Range = 0;
  std::int32_t ScrollRange = 0;
  std::uint8_t Kind;  // 0 horizontal, 1 vertical
  bool Visible = true;
  bool ScaleRange = false;

  void Assign(TPersistent* Source) override;
  std::int32_t ReadPosition() const { return Position; }
  void WritePosition(std::int32_t Value);
  std::int32_t ReadRange() const { return Range; }
  // Sets the range by hand: the owner stops computing it from its children.
  void SetRange(std::int32_t Value);
  void SetRangeValue(std::int32_t Value);
  bool ReadVisible() const { return Visible; }
  void WriteVisible(bool Value);
  std::uint16_t ReadIncrement() const { return Increment; }
  void WriteIncrement(std::uint16_t Value) { Increment = Value; }
  void CalcAutoRange();
  // The visible client size in this bar's direction, as it is now (ControlSB)
  // or as if the other bar were shown (AssumeSB) or hidden.
  std::int32_t ControlSize(bool ControlSB, bool AssumeSB);
  bool NeedsScrollBar() { return ControlSize(false, false) < Range; }
  void ScrollMessage(TMessage& Message);
  void Update(bool ControlSB, bool AssumeSB);
};

class TScrollingWinControl : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  std::unique_ptr<TControlScrollBar> HorzScrollBar;
  std::unique_ptr<TControlScrollBar> VertScrollBar;
  bool AutoScroll = true;
  std::int32_t SizeDepth = 0;
  bool UpdatingScrollBars = false;

  void SetAutoScroll(bool Value);
  void CalcAutoRange();
  void UpdateScrollBars();
  void ScaleScrollBars(std::int32_t M, std::int32_t D);
  void ScrollRectIntoView(const RECT& Rect);
  void WriteHorzScrollBar(TControlScrollBar* Value) { HorzScrollBar->Assign(Value); }
  void WriteVertScrollBar(TControlScrollBar* Value) { VertScrollBar->Assign(Value); }

  void AlignChildren(TControl* Control, RECT& Rect) override;
  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;
  void ChangeScale(std::int32_t M, std::int32_t D) override;
  bool WheelScrollStep(int Direction) override;
  TControl* WheelCursorControl() override { return this; }

 protected:
  ~TScrollingWinControl() override;
  void Dispatch(TMessage& Message) override;
};

class TScrollBox : public TScrollingWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TScrollBox(TComponent* AOwner);
  std::uint8_t BorderStyle = 1;  // 0 none, 1 single
  void FillWindowParams(TCreateParams& Params) override;

 protected:
  void Dispatch(TMessage& Message) override;
  void HandleMessage(TMessage& Message) override;
};
