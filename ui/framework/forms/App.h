#pragma once
// TApp: the running program inside the window framework. It owns the hidden
// application window (owner of every top-level form), the list of forms and
// the bookkeeping of the active form and focused control, the cursor table,
// the hint machinery, one step of the message loop with its idle handling,
// exception reporting, window hooks on the application window, and the
// handling of top-most windows while the program is inactive.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Dialogs.h"
#include "ui/framework/controls/Control.h"
#include "ui/framework/forms/MethodThunk.h"

class TForm;
class TWinControl;
class THintWindow;

// Passed by address with cmHintShow so that the control can adjust it.
struct THintInfo {
  TControl* HintControl = nullptr;
  std::uint8_t ShowAbove = 0;
  std::uint8_t ShowRight = 0;
  std::uint8_t AtCursorHeight = 0;
  std::uint8_t KeepRect = 0;
  // The hint window class to use (its Create makes one); nullptr means THintWindow.
  const TClassInfo* HintWindowClass = nullptr;
  POINT HintPos{};
  std::int32_t HintMaxWidth = 0;
  POINT CursorPos{};
  std::int32_t ReshowTimeout = 0;
  std::int32_t HideTimeout = 0;
  std::u16string HintStr;
  void* HintData = nullptr;
};

using TExceptionEvent = std::function<void(TObject* Sender, std::exception_ptr E)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TIdleEvent = std::function<void()>;
// A window hook: true means the message is handled and the handling stops.
using TWindowHook = std::function<bool(TMessage& Message)>;
// What cmAppHook's LParam points to.
struct THookRecord {
  TWindowHook Hook;
  const void* Object = nullptr;
};

constexpr int CursorCount = 58;

class TApp : public TObject {
 public:
  TApp();
  ~TApp() override;
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;

  WNDPROC WindowThunk = nullptr;
  TControl* MouseControl = nullptr;
  bool HintActive = false;
  std::int32_t HintShowDelay = 500;
  std::int32_t HintSwitchDelay = 50;
  std::uint32_t HintHideDelay = 15000;
  THintWindow* HintWindow = nullptr;
  std::uint8_t HintTimerMode = 0;  // 0 show, 1 hide
  UINT_PTR HintTimerId = 0;
  std::vector<HWND> TopMostList;
  std::int32_t TopMostLevel = 0;
  std::unique_ptr<TDisabledWindows> DisabledWindows;
  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  HCURSOR Cursors[CursorCount] = {};
  std::vector<TForm*> ActiveFormStack;  // top at index 0
  HWND Handle = nullptr;
  TForm* MainForm = nullptr;
  HICON Icon = nullptr;
  std::string Title;
  std::vector<TForm*> Forms;
  TWinControl* FocusedControl = nullptr;
  TForm* FocusedForm = nullptr;
  TForm* ActiveForm = nullptr;
  bool Terminated = false;
  bool Active = true;
  TControl* HintControl = nullptr;

  // One step of the message loop: a message, or the idle step and a wait.
  void HandleMessage();
  bool ProcessMessage();
  void ProcessPendingMessages();
  // The main loop: HandleMessage until Terminated.
  void Run();

  HCURSOR GetCursorHandle(std::int32_t Index);
  void ControlDestroyed(TControl* Control);
  void NormalizeTopMosts(bool IncludeHidden);
  void RestoreTopMosts();
  void Minimize();
  void Restore();
  void ActivateLastPopup();
  // The window a form, message box or file dialog shown now stays above:
  // the active window of the program, else the main window, else the
  // application window. Never Except nor a window that Except owns.
  HWND OwnerWindow(HWND Except = nullptr) const;
  // Reports the exception being handled (call it inside a catch block).
  void HandleException(TObject* Sender);
  int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);
  void UpdateAppWindowVisibility();
  void AddWindowHook(const TWindowHook& Hook, const void* Object);
  void RemoveWindowHook(const void* Object);

  // ---- hints ----
  void StartHintTimer(std::int32_t Interval, std::uint8_t Mode);
  void StopHintTimer();
  void HintMouseMessage(TControl* Control, const TMessage& Message);
  void HintTimerExpired();
  void ShowHintAt(POINT CursorPos);
  void HideHint();
  void CancelHint();
  void IsHintMessage(const MSG& Msg);

  void WindowProc(TMessage& Message);

 private:
  using THook = THookRecord;
  std::vector<THook> Hooks;
  void DefaultProc(TMessage& Message);
};

// The one application object (made by InitControlsModule).
extern TApp* App;

// The system message box behind TApp::MessageBox: Text, Caption, the MB_
// flags; returns the ID of the button chosen. Until one is installed the
// layer's plain notice (MessageBoxW) shows the text and the answer is IDOK.
using TSystemMessageBox = std::function<int(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags)>;
void SetSystemMessageBox(TSystemMessageBox Presenter);


// Grows by one at every focus change a form records.
extern std::int32_t FocusChangeCounter;
// The most recent WM_CHAR as the UTF-16 peek saw it.
extern MSG LastCharMessage;
// The monitor that holds the main window; the primary screen at 0,0 until
// the main window reports where it is.
extern std::int32_t ScreenLeft, ScreenTop, ScreenWidth, ScreenHeight;
// While false, forms ignore WM_ACTIVATE, WM_SETFOCUS and WM_KILLFOCUS.
extern bool FormFocusMessagesOn;

// Sends a message to a control and answers true when no other focus change
// happened meanwhile.
bool SendFocusMessageChecked(TControl* Control, UINT Msg);
// Caption contains "&" before its last character and the character after the
// first "&" equals Key, compared without case in the user's locale.
bool IsAcceleratorChar(char16_t Key, const std::u16string& Caption);
