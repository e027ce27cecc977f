#pragma once
// THintWindow: the pop-up that shows hints (tool tips, the size read-out of
// edge resizing, and, through subclasses, several panes of the program).
#include <string>

#include "ui/framework/controls/GraphicControls.h"

// The text's inset on every side: HintMargin96 at 96 pixels per inch,
// scaled to the screen by RescaleHintMargin (once, at start-up).
constexpr std::int32_t HintMargin96 = 4;
extern std::int32_t HintMargin;
void RescaleHintMargin();

class THintWindow : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THintWindow(TComponent* AOwner);
  std::u16string HintText;

  void FillWindowParams(TCreateParams& Params) override;
  void Paint() override;
  // The rectangle at the origin that the text needs within MaxWidth; Text
  // comes back with spaces inserted where a word longer than MaxWidth had to
  // be broken.
  virtual RECT CalcHintRect(std::int32_t MaxWidth, std::u16string& Text);
  // Shows Text at Rect (screen), kept on the monitor of the main window.
  virtual void ActivateHint(RECT Rect, const std::u16string& Text);
  // Whether a message hides the hint.
  virtual bool IsHintMsg(const MSG& Message);
  // Destroys the window; the object stays.
  void ReleaseHandle() { DestroyHandle(); }
  // How many times the hint was painted.
  int PaintCount = 0;

 protected:
  ~THintWindow() override;
  void Dispatch(TMessage& Message) override;
};
