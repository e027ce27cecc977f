#pragma once
// The track bar, progress bar and up-down arrows over the layer's common
// control classes ("msctls_trackbar32", "msctls_progress32",
// "msctls_updown32").
#include <cstdint>
#include <functional>

#include "ui/framework/controls/WinControl.h"

enum TTrackBarOrientation : std::uint8_t { trHorizontal = 0, trVertical = 1 };

class TTrackBar : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTrackBar(TComponent* AOwner);

  TTrackBarOrientation Orientation = trHorizontal;
  std::int32_t LineSize = 1;
  std::int32_t PageSize = 2;
  std::int32_t Min = 0;
  std::int32_t Max = 10;
  std::int32_t Frequency = 1;
  std::int32_t Position = 0;
  TNotifyEvent OnChange;

  // The position clamped into [AMin, AMax]; what changed is stored and sent
  // to the window. No event: only the user's moves fire OnChange.
  void SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t AMax);
  std::int32_t ReadPosition() const { return Position; }
  void WritePosition(std::int32_t Value) { SetParams(Value, Min, Max); }
  std::int32_t ReadMin() const { return Min; }
  void WriteMin(std::int32_t Value) { SetParams(Position, Value, Max); }
  std::int32_t ReadMax() const { return Max; }
  void WriteMax(std::int32_t Value) { SetParams(Position, Min, Value); }
  std::int32_t ReadFrequency() const { return Frequency; }
  void WriteFrequency(std::int32_t Value);
  std::int32_t ReadLineSize() const { return LineSize; }
  void WriteLineSize(std::int32_t Value);
  std::int32_t ReadPageSize() const { return PageSize; }
  void WritePageSize(std::int32_t Value);
  TTrackBarOrientation ReadOrientation() const { return Orientation; }
  void WriteOrientation(TTrackBarOrientation Value);

  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

class TProgressBar : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TProgressBar(TComponent* AOwner);

  std::int32_t Min = 0;
  std::int32_t Max = 0;

  void SetRange(std::int32_t AMin, std::int32_t AMax);
  std::int32_t ReadMin() const { return Min; }
  void WriteMin(std::int32_t Value) { SetRange(Value, Max); }
  std::int32_t ReadMax() const { return Max; }
  void WriteMax(std::int32_t Value) { SetRange(Min, Value); }
  // The window's position; without a window the value kept for the next one.
  std::int32_t ReadPosition();
  void WritePosition(std::int32_t Value);

  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;

 private:
  std::int32_t Position = 0;
};

// Which arrow of an up-down was pressed.
enum TUDBtnType : std::uint8_t { btNext = 0, btPrev = 1 };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

class TUpDown : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TUpDown(TComponent* AOwner);

  // The position the window last reported.
  std::int16_t LastPosition = 0;
  TUDClickEvent OnButtonClick;

  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// Registers the common controls (these, the tab strip, the page control and
// the hot-key edit) for form definitions.
void RegisterCommonControls();
