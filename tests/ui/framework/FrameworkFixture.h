#pragma once
// A fresh headless back end and controls module per test, with a few small
// controls that paint themselves, for the framework's tests.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/controls/FormReader.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

// A windowed panel that fills itself with its colour and holds children.
class TTestPanel : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTestPanel(TComponent* AOwner);
  void Paint() override;
  int Paints = 0;
  std::vector<std::string>* Log = nullptr;

 protected:
  void Dispatch(TMessage& Message) override;
};

// A painted control without a window: a filled box with a dark frame.
class TTestBox : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTestBox(TComponent* AOwner);
  void Paint() override;
  int Paints = 0;
};

// A focusable windowed control that records its keys.
class TTestEdit : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTestEdit(TComponent* AOwner);
  bool Editable = true;
  LRESULT DialogCode = 0;     // its WM_GETDLGCODE answer
  bool WantSpecialKeys = false;
  std::vector<std::string> Keys;  // "down:9", "char:a", "up:9"
  bool IsEditableTarget() const override { return Editable; }

 protected:
  void Dispatch(TMessage& Message) override;
};

// A label: takes the windowed control after it as its focus control.
class TFakeLabel : public TGraphicControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFakeLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}
  TWinControl* FocusControl = nullptr;
};

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  THeadlessBackend& Backend() { return *Headless; }
  int Pump() { return PumpPendingMessages(); }
  // A shown form of the given client size at (100, 100), freed at the end.
  TForm* MakeForm(int ClientWidth = 300, int ClientHeight = 200, bool ShowIt = true);
  // Moves the headless pointer to a point in a form's client area.
  void PointerTo(TForm* Form, int X, int Y);
  // Presses and releases a key (xkbcommon key symbol) in a form's window,
  // with Shift, Ctrl or Alt held as Modifiers say.
  void TypeKey(TForm* Form, std::uint32_t Keysym, std::uint32_t Modifiers = 0);
  // Presses or releases the left button at a point of a form's client area.
  void LeftButton(TForm* Form, int X, int Y, bool Down);
  // A click: both halves are queued before the loop runs, as a press that
  // follows the mouse in a loop of its own waits for the release.
  void ClickAt(TForm* Form, int X, int Y);
  // The pixel at a point of a form's client area, 0xRRGGBB.
  std::uint32_t Pixel(TForm* Form, int X, int Y);
  // Definitions by class name for forms made in a test.
  void Define(const std::string& ClassName, const std::string& Text);

  THeadlessBackend* Headless = nullptr;
  std::vector<std::string> Errors;  // messages reported by TApp::HandleException

 private:
  std::map<std::string, std::string> Definitions;
};
