/*
 * Pumps the thread's messages and owns a zero-sized application window, whose procedure reacts to
 * activation, enabling, closing and the end of the session. Run repeats HandleMessage until
 * Terminated is set; a pass handles one message or, with the queue empty, updates the control
 * under the mouse, runs OnIdle and waits. HintMouseMessage picks the HintControl, and one timer
 * then drives showing and hiding its hint. Topmost windows are demoted while the application is
 * inactive or disabled, with TopMostLevel counting nested requests. Several fields point at
 * controls without owning them, so ControlDestroyed must hear of a control that goes away.
 */
#include "ui/framework/forms/App.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "core/Exceptions.h"
#include "core/graphics/Themes.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "platform/window/Mdi.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/framework/forms/Form.h"

// The hint timer's callback has no object argument and finds the application here; it does nothing
// while this is null.
TApp* App = nullptr;
// SendFocusMessageChecked compares this before and after a message to notice a focus change made
// by the handler.
std::int32_t FocusChangeCounter = 0;
// The wide form of the latest WM_CHAR. ProcessMessage reads the queue through the ANSI calls,
// which cannot carry characters outside the code page.
MSG LastCharMessage{};
// TApp's constructor fills these from the system metrics with the origin at 0,0. Hints and file
// dialogs are placed by them.
std::int32_t ScreenLeft = 0, ScreenTop = 0, ScreenWidth = 0, ScreenHeight = 0;
// Is false while cmAppSysCommand lends the focus to the main form and takes it back.
bool FormFocusMessagesOn = true;

namespace {

// Built at the first call, so a presenter can be set during static initialisation whatever the
// order of the files.
TSystemMessageBox& systemMessageBox() {
  static TSystemMessageBox presenter;
  return presenter;
}

// The system cursor id of each entry of the cursor table (0: the program's own).
constexpr int systemCursorIds[CursorCount] = {0,     32512, 32643, 32645, 32642, 32644, 32514, 32648, 0, 32513,
                                              0,     0,     0,     0,     0,     0,     0,     0,     0, 0,
                                              32649, 0,     0,     0,     0,     0,     0,     0,     0, 0};
// GetCursorHandle uses these names where the system table holds 0 and for indexes from 30 on.
// Index 8, for example, has no system id and loads "DragText". A name's position is its cursor
// index, so entries must not be moved.
const char* const cursorNames[CursorCount] = {
    "",           "",             "",             "",          "",            "",
    "",           "",             "DragText",     "",          "ItCar",       "SelLine",
    "DupText",    "FBrNormCar",   "FBrItCar",     "FBrNormArr", "FBrSelLine", "Hand",
    "Fist",       "MagnGlass",    "",             "HltNormCar", "HltItCar",   "HltNormArr",
    "HltSelLine", "FntClrNormCar", "FntClrItCar", "FntClrNormArr", "FntClrSelLine", "FmtPick",
    "WhlScl00",   "WhlScl01",     "WhlScl02",     "WhlScl10",  "WhlScl11",    "WhlScl12",
    "WhlScl20",   "WhlScl21",     "WhlScl22",     "WhlScl11Stat", "DragRmv",  "ShiftHor",
    "SelBul",     "Footnote",     "HideWhiteSpace", "ShowWhiteSpace", "SelectTableCell", "FBrSelCell",
    "HltSelCell", "FntClrSelCell", "SelectTableCol", "FBrSelCol", "HltSelCol",  "FntClrSelCol",
    "HSplit",     "VSplit",       "MoveTable",    "SpotlightCaret"};

void hintTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (App) App->HintTimerExpired();
}

// Works inside a catch handler; with no exception being handled it gives "?". The demangled text
// is allocated by the runtime and must be freed here; if demangling fails the raw name is used.
std::string currentExceptionTypeName() {
  std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return "?";
  int status = 0;
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type->name();
  std::free(demangled);
  return name;
}

}  // namespace

void SetSystemMessageBox(TSystemMessageBox Presenter) { systemMessageBox() = std::move(Presenter); }

TApp::TApp() {
  // The program's own cursors come from its built-in resources.
  SetResourceLookup(&GetResourceData);
  ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
  ScreenLeft = ScreenTop = 0;
  HintWindow = new THintWindow(nullptr);
  HintWindow->SetColor(clInfoBk);
  Active = true;
  WindowThunk = CreateMethodThunk([this](TMessage& m) { WindowProc(m); });
  WNDCLASSA cls{};
  // The window class is registered once per process, so a later TApp finds it already there.
  if (!GetClassInfoA(nullptr, "TApp", &cls)) {
    cls = WNDCLASSA{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "TApp";
    RegisterClassA(&cls);
  }
  Handle = CreateWindowExA(0, "TApp", "", 0x84CA0000, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // The window starts with the default procedure and is switched over once Handle is set, because
  // DefaultProc relies on Handle. Messages sent during creation therefore do not reach WindowProc.
  if (Handle) SetWindowLongPtrA(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowThunk));
}

TApp::~TApp() {
  Active = false;
  // Must come before the hint window is freed, since cancelling hides the hint through it.
  CancelHint();
  if (HintWindow) HintWindow->Free();
  HintWindow = nullptr;
  Forms.clear();
  ActiveFormStack.clear();
  if (Handle) {
    HWND h = Handle;
    // Cleared before the window is destroyed, so methods that start by testing Handle do nothing
    // if called on the way.
    Handle = nullptr;
    DestroyWindow(h);
  }
  // The thunk is the window's procedure until the window is gone, so it may be freed only after
  // DestroyWindow.
  FreeMethodThunk(WindowThunk);
  WindowThunk = nullptr;
  Hooks.clear();
  TopMostList.clear();
}

// ---- the loop --------------------------------------------------------------------

void TApp::HandleMessage() {
  // Idle work waits for an empty queue: as long as messages come in, each pass ends here.
  if (ProcessMessage()) return;
  POINT p{};
  GetCursorPos(&p);
  TControl* control = FindControlAt(p, true);
  TControl* capture = GetCaptureControl();
  // While a control holds the mouse capture, the leave and enter messages go to that control
  // alone; MouseControl is updated all the same.
  if (control != MouseControl) {
    if (MouseControl && (!capture || capture == MouseControl)) MouseControl->PerformMessage(cmMouseLeave);
    MouseControl = control;
    if (MouseControl && (!capture || capture == MouseControl)) MouseControl->PerformMessage(cmMouseEnter);
  }
  if (!MouseControl) CancelHint();
  if (OnIdle) {
    try {
      // An error from the idle handler is reported and the loop carries on.
      OnIdle();
    } catch (const std::exception&) {
      HandleException(this);
    }
  }
  // Sleeps until new input arrives; without it the loop would spin at full load.
  WaitMessage();
}

// Returns true when a message was taken from the queue, including WM_QUIT, and false when the
// queue was empty. A message passes OnMessage, the hint check, the MDI accelerators and the
// controls' key handling before it is translated and dispatched; the first of these to claim it
// ends the path, except for the hint check, which claims nothing.
bool TApp::ProcessMessage() {
  MSG msg{};
  // Looks at the message in wide form without removing it; the ANSI call below then takes it out.
  if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_CHAR) LastCharMessage = msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    Terminated = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  // Comes before the test of handled, so a message claimed by OnMessage can still cancel the hint.
  IsHintMessage(msg);
  if (handled) return true;
  // The MDI accelerators of the main form's client window.
  if (MainForm && MainForm->FormStyle == fsMDIForm && MainForm->ClientWindow && FocusedForm &&
      FocusedForm->FormStyle == fsMDIChild &&
      !(FrameworkHooks().ToolbarCustomizing && FrameworkHooks().ToolbarCustomizing())) {
    // Ctrl+Shift+Tab without Alt is kept from the MDI accelerators and goes on to the key handling
    // below.
    bool ctrlShiftTab = msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0 &&
                        GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
    if (!ctrlShiftTab && TranslateMDISysAccel(MainForm->ClientWindow, &msg)) return true;
  }
  // Controls and forms see keys before the system translates them.
  if (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSDEADCHAR + 1 && !GetCapture()) {
    // Key messages are first offered to the target window as cnBase plus the message, and a
    // nonzero answer consumes them. As this precedes TranslateMessage, a consumed key press
    // produces no WM_CHAR. The step is skipped while the mouse is captured.
    HWND target = msg.hwnd;
    // The MDI client window is not a form itself, so its keys are offered to the main form.
    if (MainForm && MainForm->FormStyle == fsMDIForm && target && target == MainForm->ClientWindow)
      target = MainForm->Handle;
    if (target && SendMessageA(target, cnBase + msg.message, msg.wParam, msg.lParam) != 0) return true;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void TApp::ProcessPendingMessages() {
  // Empties the queue without idle work or waiting. Handlers run from here, so a caller's state
  // may have changed by the time it returns.
  while (ProcessMessage()) {
  }
}

void TApp::Run() {
  while (!Terminated) HandleMessage();
}

// ---- cursors, bookkeeping ------------------------------------------------------------

HCURSOR TApp::GetCursorHandle(std::int32_t Index) {
  // Cursors are loaded at first use and kept. One that failed to load stays null and is tried
  // again at the next call; index 0 is never loaded here.
  if (Index < 0 || Index >= CursorCount) return nullptr;
  if (!Cursors[Index] && Index != 0) {
    // The system table has 30 entries while cursorNames goes on further, hence the bound.
    int id = Index < 30 ? systemCursorIds[Index] : 0;
    if (id) Cursors[Index] = LoadCursorW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(id)));
    else Cursors[Index] = LoadCursorW(nullptr, AnsiToWide(cursorNames[Index]).c_str());
  }
  return Cursors[Index];
}

// Compares addresses and clears whatever refers to the control. A new field that points at a
// control without owning it needs a line here too.
void TApp::ControlDestroyed(TControl* Control) {
  if (!Control) return;
  if (MouseControl == Control) MouseControl = nullptr;
  if (HintControl == Control) HintControl = nullptr;
  if (FocusedControl == Control) FocusedControl = nullptr;
  if (static_cast<TControl*>(FocusedForm) == Control) FocusedForm = nullptr;
  if (static_cast<TControl*>(ActiveForm) == Control) ActiveForm = nullptr;
  if (static_cast<TControl*>(MainForm) == Control) MainForm = nullptr;
}

// Demotes the program's topmost windows so that they stop covering others. Only the first of
// nested calls does the work, but every call that finds a Handle raises TopMostLevel and needs its
// own RestoreTopMosts.
void TApp::NormalizeTopMosts(bool IncludeHidden) {
  if (!Handle) return;
  if (TopMostLevel == 0) {
    TopMostList.clear();
    std::vector<HWND> tops;
    // The windows arrive from the top of the z-order down, and the search below depends on that
    // order.
    EnumWindows([](HWND h, LPARAM p) -> BOOL {
      reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
      return TRUE;
    }, reinterpret_cast<LPARAM>(&tops));
    HWND stopper = nullptr;
    HWND mainWindow = MainForm ? MainForm->Handle : nullptr;
    for (HWND h : tops) {
      // The program's windows: owned by the application window, directly or
      // through the windows they were shown over.
      if (h == Handle || GetAncestor(h, GA_ROOTOWNER) != Handle) continue;
      bool topMost = (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      if (topMost && (IncludeHidden || IsWindowVisible(h)) && (IncludeHidden || h != mainWindow)) {
        TopMostList.push_back(h);
      } else {
        // The first window of the program that does not qualify ends the search. It marks the
        // place above which the demoted windows are put.
        stopper = h;
        break;
      }
    }
    if (!TopMostList.empty()) {
      // The demoted windows go right below the window above the stopper. If there is none, or it
      // is topmost itself, they go to the top of the ordinary windows instead, as inserting behind
      // a topmost window would keep them topmost.
      HWND above = GetWindow(stopper ? stopper : Handle, GW_HWNDPREV);
      HWND after = (!above || (GetWindowLongW(above, GWL_EXSTYLE) & WS_EX_TOPMOST)) ? HWND_NOTOPMOST : above;
      // Runs from the last to the first, because each window lands above the one moved before it.
      // With A above B, B is moved first and then A over it, so their order survives.
      for (auto i = TopMostList.size(); i-- > 0;)
        SetWindowPos(TopMostList[i], after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  ++TopMostLevel;
}

void TApp::RestoreTopMosts() {
  if (!Handle || TopMostLevel <= 0) return;
  // A count of 2, say from being disabled and deactivated, needs two calls; the first leaves 1 and
  // changes nothing on the screen.
  if (--TopMostLevel > 0) return;
  // Windows may have been destroyed since they were listed, so each is tested. The backward order
  // again keeps their stacking.
  for (auto i = TopMostList.size(); i-- > 0;)
    if (IsWindow(TopMostList[i]))
      SetWindowPos(TopMostList[i], HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TopMostList.clear();
}

void TApp::Minimize() {
  if (!Handle || IsIconic(Handle)) return;
  // Raises the topmost count, which the RestoreTopMosts call in Restore lowers again.
  NormalizeTopMosts(false);
  SetActiveWindow(Handle);
  ShowWindowNoAnimation(Handle, SW_MINIMIZE);
}

void TApp::Restore() {
  if (!Handle || !IsIconic(Handle)) return;
  SetActiveWindow(Handle);
  ShowWindowNoAnimation(Handle, SW_RESTORE);
  // A hidden main form with WindowState 1 has its state reset to 0 before it is shown.
  if (MainForm && MainForm->WindowState == 1 && !MainForm->Visible) {
    MainForm->WindowState = 0;
    MainForm->Show();
  }
  RestoreTopMosts();
  // Minimizing made the application window active, so the focus is handed back to the control that
  // had it.
  if (FocusedControl && FocusedControl->HandleAllocated()) ::SetFocus(FocusedControl->Handle);
}

// Picks the owner for a new window: the visible active window, then the main form, then the
// application window.
HWND TApp::OwnerWindow(HWND Except) const {
  // Rejects Except, child windows, and windows owned by Except directly or through others.
  // Otherwise a window could be given an owner that it owns itself.
  auto usable = [Except](HWND h) {
    if (!h || h == Except || GetAncestor(h, GA_ROOT) != h) return false;
    for (HWND up = h; up; up = GetWindow(up, GW_OWNER))
      if (up == Except) return false;
    return true;
  };
  if (HWND active = GetActiveWindow(); active != Handle && IsWindowVisible(active) && usable(active)) return active;
  // The main window also while it is not shown yet: shown later, it brings
  // the questions of the start-up along above it.
  if (MainForm && MainForm->HandleAllocated() && usable(MainForm->Handle)) return MainForm->Handle;
  return Handle;
}

void TApp::ActivateLastPopup() {
  if (!Handle) return;
  // The call gives back Handle itself when no popup was active, hence the comparison.
  HWND popup = GetLastActivePopup(Handle);
  if (popup && popup != Handle && IsWindowVisible(popup) && IsWindowEnabled(popup)) SetForegroundWindow(popup);
}

// Call it from a catch handler: the exception is taken from the runtime, and without one the
// method just cancels a mouse capture and returns.
void TApp::HandleException(TObject* Sender) {
  std::exception_ptr e = std::current_exception();
  // A capture left over from an interrupted drag would keep the mouse from the message box.
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  if (!e) return;
  try {
    // The inner block throws the exception again to sort it by type: EAbort ends silently,
    // standard exceptions go to OnException or a box, and others are shown by type name. The outer
    // block catches a failure of the report itself.
    try {
      std::rethrow_exception(e);
    } catch (const EAbort&) {
      return;
    } catch (const std::exception& ex) {
      if (OnException) OnException(Sender, e);
      else MessageBox(ex.what(), Title, MB_ICONERROR);
    } catch (...) {
      MessageBox("Exception " + currentExceptionTypeName(), Title, MB_ICONERROR | MB_TASKMODAL);
    }
  } catch (...) {
    // The report itself failed; there is nobody left to tell but the log.
    std::fprintf(stderr, "quillora: an error could not be reported\n");
  }
}

// Disables the thread's windows while the box is up and enables them on both ways out, before the
// old window is activated. The presenter may throw, and without the handler the program would be
// left disabled.
int TApp::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  HWND active = GetActiveWindow();
  auto disabled = DisableThreadWindows(nullptr);
  int result = IDOK;
  try {
    const HWND owner = OwnerWindow();
    if (systemMessageBox()) {
      result = systemMessageBox()(owner, Text, Caption, Flags);
    } else {
      // With no presenter set, a plain box with an OK button is shown and the result stays IDOK
      // whatever Flags holds, so a caller that asks yes or no must expect that answer.
      MessageBoxW(owner, AnsiToWide(Text).c_str(), AnsiToWide(Caption).c_str(), MB_OK);
    }
  } catch (...) {
    EnableThreadWindows(std::move(disabled));
    if (active && IsWindow(active)) SetActiveWindow(active);
    throw;
  }
  EnableThreadWindows(std::move(disabled));
  if (active && IsWindow(active)) SetActiveWindow(active);
  return result;
}

void TApp::UpdateAppWindowVisibility() {
  if (!Handle) return;
  // The application window is shown as long as at least one form is marked visible, without moving
  // or activating it.
  bool any = std::any_of(Forms.begin(), Forms.end(), [](TForm* f) { return f->Visible; });
  SetWindowPos(Handle, nullptr, 0, 0, 0, 0,
               (any ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

// Object serves as the key for removal. RemoveWindowHook takes out the first match, so an object
// that was added twice must be removed twice.
void TApp::AddWindowHook(const TWindowHook& Hook, const void* Object) { Hooks.push_back(THook{Hook, Object}); }

void TApp::RemoveWindowHook(const void* Object) {
  auto it = std::find_if(Hooks.begin(), Hooks.end(), [Object](const THook& h) { return h.Object == Object; });
  if (it != Hooks.end()) Hooks.erase(it);
}

// ---- the application window ------------------------------------------------------------

void TApp::DefaultProc(TMessage& M) { M.Result = DefWindowProcA(Handle, M.Msg, M.WParam, M.LParam); }

void TApp::WindowProc(TMessage& M) {
  try {
    // Works on a copy, since a hook may add or remove hooks while it runs. The first hook that
    // returns true ends the handling of the message.
    std::vector<THook> hooks = Hooks;
    for (const THook& h : hooks)
      if (h.Hook && h.Hook(M)) return;
    switch (M.Msg) {
      case WM_SETFOCUS:
        // Posted, so the focus moves on after the present change is complete. By then the state
        // may differ, so cmAppFocus checks again that the window is not minimized and still has
        // the focus.
        PostMessageA(Handle, cmAppFocus, 0, 0);
        DefaultProc(M);
        return;
      case cmAppFocus:
        if (!IsIconic(Handle) && GetFocus() == Handle)
          if (HWND w = FindFirstThreadWindow(nullptr)) ::SetFocus(w);
        return;
      case WM_ENABLE:
        if (M.WParam) {
          // The two branches mirror each other: disabling turns off the thread's windows and then
          // demotes the topmost ones, enabling restores those and then the windows.
          // DisabledWindows is tested so that a second disable does not overwrite the saved list.
          RestoreTopMosts();
          if (DisabledWindows) EnableThreadWindows(std::move(DisabledWindows));
          DefaultProc(M);
        } else {
          DefaultProc(M);
          if (!DisabledWindows) DisabledWindows = DisableThreadWindows(Handle);
          NormalizeTopMosts(true);
        }
        return;
      case WM_CLOSE:
        // Closing the application window asks the main form to close, and the application window
        // itself is not destroyed here.
        if (MainForm) MainForm->Close();
        return;
      case WM_ERASEBKGND:
        M.Msg = WM_ICONERASEBKGND;
        DefaultProc(M);
        return;
      case WM_ENDSESSION:
        // The session ends: leave the loop so that the program's normal
        // exit path runs, instead of ending the process on the spot.
        if (M.WParam) {
          Terminated = true;
          PostQuitMessage(0);
        }
        return;
      case WM_ACTIVATEAPP:
        // After Terminated is set, activation changes no longer touch the topmost windows or post
        // messages.
        if (Terminated) return;
        DefaultProc(M);
        Active = M.WParam != 0;
        if (Active) {
          RestoreTopMosts();
          PostMessageA(Handle, cmActivate, 0, 0);
        } else {
          // In the background the topmost windows are lowered so that they do not cover other
          // programs; the activation branch raises them again.
          NormalizeTopMosts(false);
          PostMessageA(Handle, cmDeactivate, 0, 0);
        }
        return;
      case WM_FONTCHANGE:
        if (MainForm) MainForm->PerformMessage(M.Msg, M.WParam, M.LParam);
        return;
      case WM_SYSCOMMAND:
        // The system uses the low four bits of the command for itself, so they are masked out
        // before comparing: 0xF022 is still SC_MINIMIZE, 0xF020.
        switch (M.WParam & 0xFFF0) {
          case SC_MINIMIZE: Minimize(); return;
          case SC_RESTORE: Restore(); return;
          default: DefaultProc(M); return;
        }
      case WM_THEMECHANGED: ThemeServices()->ThemeChanged(); return;
      case cmAppSysCommand:
        if (MainForm && MainForm->HandleAllocated() && IsWindowEnabled(MainForm->Handle) &&
            IsWindowVisible(MainForm->Handle)) {
          // The main form gets the focus while it carries out the command and the earlier holder
          // gets it back, with FormFocusMessagesOn off for that time. A result of 1 tells the
          // sender that the command was passed on.
          FormFocusMessagesOn = false;
          HWND focus = GetFocus();
          ::SetFocus(MainForm->Handle);
          // LParam is a pointer to the sender's message, so this one must be sent, not posted, to
          // keep the pointer valid.
          if (auto* sys = reinterpret_cast<TMessage*>(M.LParam))
            MainForm->PerformMessage(WM_SYSCOMMAND, sys->WParam, sys->LParam);
          ::SetFocus(focus);
          FormFocusMessagesOn = true;
          M.Result = 1;
        }
        return;
      case cmAppHook:
        if (auto* hook = reinterpret_cast<const THookRecord*>(M.LParam)) {
          // WParam 0 adds the hook of the record; another value removes the one registered for its
          // Object.
          if (M.WParam == 0) AddWindowHook(hook->Hook, hook->Object);
          else RemoveWindowHook(hook->Object);
        }
        return;
      default:
        if (M.Msg >= WM_CTLCOLORMSGBOX && M.Msg <= WM_CTLCOLORSTATIC) {
          // The request for colours is sent back to the control it concerns, whose handle is in
          // LParam, so that the control can answer for itself.
          M.Result = SendMessageA(reinterpret_cast<HWND>(M.LParam), cnBase + M.Msg, M.WParam, M.LParam);
          return;
        }
        DefaultProc(M);
        return;
    }
  } catch (...) {
    // Exceptions are stopped here, as they must not travel through the system's code that called
    // the window procedure.
    HandleException(this);
  }
}

// ---- hints ---------------------------------------------------------------------------------

void TApp::StartHintTimer(std::int32_t Interval, std::uint8_t Mode) {
  // One timer serves both purposes, so starting it ends the earlier wait. Mode 0 leads to showing
  // the hint, mode 1 to hiding it. With no window given, SetTimer makes up the id, which is kept
  // for KillTimer.
  StopHintTimer();
  HintTimerMode = Mode;
  HintTimerId = SetTimer(nullptr, 0, static_cast<UINT>(std::max(Interval, 0)), hintTimerProc);
}

void TApp::StopHintTimer() {
  if (HintTimerId) KillTimer(nullptr, HintTimerId);
  HintTimerId = 0;
}

void TApp::HintMouseMessage(TControl* Control, const TMessage& Message) {
  POINT p = Control->ClientToScreenPoint(PointFromLParam(Message.LParam));
  TControl* c = FindControlAt(p, true);
  // A control without a hint cancels the one of another control. Movement within the same
  // HintControl falls through both tests and leaves its timer running.
  if (!c || (c->Hint.empty() && HintControl && HintControl != c)) {
    CancelHint();
    return;
  }
  if (c != HintControl) {
    // CancelHint clears HintActive, so it is saved and put back. Moving on from a control with an
    // active hint then waits HintSwitchDelay instead of HintShowDelay.
    bool active = HintActive;
    CancelHint();
    HintActive = active;
    HintControl = c;
    StartHintTimer(active ? HintSwitchDelay : HintShowDelay, 0);
  }
}

void TApp::HintTimerExpired() {
  // A system timer repeats until it is killed. HintTimerMode is left as it was and can still be
  // tested below.
  StopHintTimer();
  if (HintTimerMode == 1) {
    // HintControl stays set, so the hint does not come back while the mouse remains on the same
    // control.
    HideHint();
    return;
  }
  POINT p{};
  GetCursorPos(&p);
  // For the main form itself, a mouse over the client area cancels the hint.
  if (HintControl && HintControl == MainForm) {
    POINT c = MainForm->ScreenToClientPoint(p);
    RECT r = MainForm->GetClientRect();
    if (PtInRect(&r, c)) {
      CancelHint();
      return;
    }
  }
  ShowHintAt(p);
}

void TApp::ShowHintAt(POINT CursorPos) {
  HintActive = false;
  THintInfo info;
  // The delay may have changed things: the program must still have the active window, the mouse
  // must still be over the control (the main form is exempt) and nothing may hold the capture.
  if (HintControl && IsActiveWindowOfThread() &&
      (HintControl == MainForm || FindControlAt(CursorPos, false) == HintControl) && !GetCapture()) {
    info.HintControl = HintControl;
    // Places the hint a little below the pointer: a cursor 32 high gives 32 * 3 / 5 = 19 pixels.
    info.HintPos = POINT{CursorPos.x, CursorPos.y + GetSystemMetrics(SM_CYCURSOR) * 3 / 5};
    info.HintMaxWidth = ScreenWidth * 4 / 10;
    info.CursorPos = HintControl->ScreenToClientPoint(CursorPos);
    info.HideTimeout = static_cast<std::int32_t>(HintHideDelay);
    info.HintStr = AnsiToWide(HintControl->Hint);
    // The control may change the text, position, timeouts and window class in info. An answer of 0
    // allows the hint.
    LRESULT answer = HintControl->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info));
    HintActive = answer == 0;
    // HintControl is tested again because the handler may have cancelled the hint or destroyed the
    // control.
    if (answer == 0 && !info.HintStr.empty() && HintControl) {
      const TClassInfo* wanted = info.HintWindowClass ? info.HintWindowClass : &THintWindow::StaticClass();
      // The hint window is replaced when the control asks for another class; if that class cannot
      // be created, a plain THintWindow takes its place.
      if (!HintWindow || &HintWindow->ClassInfo() != wanted) {
        if (HintWindow) HintWindow->Free();
        HintWindow = wanted->Create ? dynamic_cast<THintWindow*>(wanted->Create(nullptr)) : nullptr;
        if (!HintWindow) HintWindow = new THintWindow(nullptr);
      }
      RECT r = HintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
      std::int32_t w = r.right - r.left, h = r.bottom - r.top;
      POINT origin = HintControl->ClientToScreenPoint(POINT{0, 0});
      if (info.KeepRect) {
      } else if (info.ShowRight) {
        OffsetRect(&r, origin.x + HintControl->Width + 5, info.AtCursorHeight ? CursorPos.y : origin.y);
        // Flips the hint to the left of the control when it would pass the screen's edge. On a
        // screen 1920 wide, a hint of 200 beside a control at 1700 with width 80 would span 1785
        // to 1985, so it goes to 1495 to 1695.
        if (r.right > ScreenLeft + ScreenWidth - 2) {
          r.right = origin.x - 5;
          r.left = r.right - w;
        }
      } else if (info.ShowAbove) {
        OffsetRect(&r, info.HintPos.x, origin.y - h - 5);
      } else {
        OffsetRect(&r, info.HintPos.x, info.HintPos.y);
      }
      auto data = reinterpret_cast<std::intptr_t>(info.HintData);
      // A nonzero Tag equal to the new data means this hint is already up, so it is not activated
      // again. HideHint sets Tag to 0, which makes the next showing a full one.
      if (!(HintWindow->Tag != 0 && HintWindow->Tag == data)) {
        HintWindow->SetColor(clInfoBk);
        HintWindow->Tag = data;
        HintWindow->ActivateHint(r, info.HintStr);
      }
      // With a ReshowTimeout the timer runs in mode 0 and the control is asked again when it
      // expires; otherwise the hint is hidden after HideTimeout.
      if (info.ReshowTimeout > 0) StartHintTimer(info.ReshowTimeout, 0);
      else StartHintTimer(info.HideTimeout, 1);
      return;
    }
  }
  // A control that refused the hint for now can still ask to be tried again.
  if (info.ReshowTimeout > 0) StartHintTimer(info.ReshowTimeout, 0);
  else CancelHint();
}

void TApp::HideHint() {
  if (!HintWindow) return;
  if (HintWindow->HandleAllocated() && IsWindowVisible(HintWindow->Handle)) ShowWindow(HintWindow->Handle, SW_HIDE);
  // Forgets what was shown, but leaves HintControl and the timer alone; CancelHint is the full
  // reset.
  HintWindow->Tag = 0;
}

void TApp::CancelHint() {
  if (!HintControl) return;
  HideHint();
  HintControl = nullptr;
  HintActive = false;
  StopHintTimer();
}

void TApp::IsHintMessage(const MSG& Msg) {
  if (HintWindow && HintWindow->IsHintMsg(Msg)) CancelHint();
}

// ---- module routines ------------------------------------------------------------------------

bool SendFocusMessageChecked(TControl* Control, UINT Msg) {
  // False means that the handler caused another focus change, so the caller's own change is out of
  // date and should not go on.
  std::int32_t counter = FocusChangeCounter;
  TControl::Perform(Control, Msg);
  return counter == FocusChangeCounter;
}

bool IsAcceleratorChar(char16_t Key, const std::u16string& Caption) {
  // For "E&xit" the accelerator is x, and both x and X match because both sides are upper-cased. A
  // caption with no ampersand, or with its first one at the very end, has none.
  std::size_t amp = Caption.find(u'&');
  if (amp == std::u16string::npos || amp + 1 >= Caption.size()) return false;
  return CharUpperW(Caption[amp + 1]) == CharUpperW(Key);
}
