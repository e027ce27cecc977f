#pragma once
// The wide twins of the edit and the memo: the same controls over a wide
// window, so that any UTF-16 character can be typed and shown, while the
// control object keeps its 8-bit interface. TWinControlTrap sits between
// the wide window and the object.
#include <memory>
#include <string>

#include "ui/framework/controls/Edits.h"

// One per control, kept across re-creations of its window.
class TWinControlTrap {
 public:
  explicit TWinControlTrap(TWinControl* Control);
  ~TWinControlTrap();
  TWinControlTrap(const TWinControlTrap&) = delete;
  TWinControlTrap& operator=(const TWinControlTrap&) = delete;

  // Makes the control's new window a wide one: its procedure, set with the
  // wide call, leads through the trap to the control.
  void Install();
  bool Installed() const { return Window && Window == Control->Handle; }
  // The first step of the control's handling. Text messages that code
  // performed on the object (with 8-bit buffers) go to the window through
  // the ANSI call, which converts them: true, with the answer in Result. A
  // character of 256 or more from the window travels on as 255 with its
  // code in the high word, so that 8-bit key events see 255.
  bool Intercept(TMessage& Message);
  // The control's default handling: the stashed character put back (when
  // the key events left it at 255), then the system class's procedure.
  void CallDefault(TMessage& Message);

 private:
  TWinControl* Control;
  WNDPROC Thunk = nullptr;
  HWND Window = nullptr;
  UINT EnteredMessage = 0;  // the message that last came in through the window
};

class TEditW : public TEdit {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditW(TComponent* AOwner);
  std::u16string GetTextW();
  void SetTextW(const std::u16string& Text);
  void ReplaceSelW(const std::u16string& Text);

  void CreateWindowHandle(const TCreateParams& Params) override;
  void TearDownWindow() override;
  void HandleMessage(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  ~TEditW() override;

 private:
  std::unique_ptr<TWinControlTrap> Trap;
  std::u16string KeptWide;  // the text while the window is re-created
};

class TMemoW : public TMemo {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TMemoW(TComponent* AOwner);
  std::u16string GetTextW();
  void SetTextW(const std::u16string& Text);

  void CreateWindowHandle(const TCreateParams& Params) override;
  void TearDownWindow() override;
  void HandleMessage(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  ~TMemoW() override;

 private:
  std::unique_ptr<TWinControlTrap> Trap;
  std::u16string KeptWide;
};
