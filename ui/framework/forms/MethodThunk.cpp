/*
 * Turns a C++ callable into a plain window procedure by means of libffi closures, and builds
 * hidden utility windows and helpers for a thread's windows around that. CreateMethodThunk makes
 * the code address a window calls; each call lands in callMethod, which packs the arguments into a
 * TMessage and runs the callable. A table keyed by code address lets FreeMethodThunk find the
 * thunk again, and one that is still running is only marked and goes when its last call ends. The
 * list from DisableThreadWindows has to be handed to EnableThreadWindows to undo it.
 */
#include "ui/framework/forms/MethodThunk.h"

#include <ffi.h>

#include <cstdint>
#include <unordered_map>

#include "ui/framework/forms/App.h"

namespace {

// windowProcCif describes these parameters as 64-bit and callMethod reads them through typed
// pointers, so other sizes would be misread.
static_assert(sizeof(WPARAM) == 8 && sizeof(LPARAM) == 8 && sizeof(LRESULT) == 8,
              "the window-procedure thunks assume 64-bit message parameters");

struct TThunk {
  // Closure and Code are two addresses for one closure: libffi fills it in and frees it through
  // the first, and windows call the second.
  ffi_closure* Closure = nullptr;
  void* Code = nullptr;
  TWndMethod Method;
  // A thunk freed while it runs (a window destroyed by its own message) is
  // freed when the outermost call returns.
  int Depth = 0;
  bool Dead = false;
};

// Call only when no call is in progress, since this also destroys the Method that would be
// running.
void release(TThunk* Thunk) {
  ffi_closure_free(Thunk->Closure);
  delete Thunk;
}

// Never destroyed: windows that live to the program's end (the application
// window, forms freed by no one) keep their thunks until then, and a table
// destroyed among the statics before them would leave those thunks unowned.
std::unordered_map<void*, TThunk*>& thunks() {
  static auto* map = new std::unordered_map<void*, TThunk*>;
  return *map;
}

ffi_cif* windowProcCif() {
  static ffi_cif cif;
  // The cif keeps a pointer to this array, so it must live as long as the cif does. Preparation is
  // tried once; if it fails, every call returns null.
  static ffi_type* args[4] = {&ffi_type_pointer, &ffi_type_uint32, &ffi_type_uint64, &ffi_type_sint64};
  static bool ready = ffi_prep_cif(&cif, FFI_DEFAULT_ABI, 4, &ffi_type_sint64, args) == FFI_OK;
  return ready ? &cif : nullptr;
}

void callMethod(ffi_cif*, void* Ret, void** Args, void* User) {
  auto* thunk = static_cast<TThunk*>(User);
  // Args holds pointers to the values. Args[0], the window handle, is not passed on, so the method
  // has to know its window by itself.
  TMessage m{*static_cast<UINT*>(Args[1]), *static_cast<WPARAM*>(Args[2]), *static_cast<LPARAM*>(Args[3]), 0};
  ++thunk->Depth;
  try {
    thunk->Method(m);
  } catch (...) {
    // Nothing may unwind through the window manager's frames.
    m.Result = 0;
    if (App) App->HandleException(nullptr);
  }
  --thunk->Depth;
  *static_cast<ffi_sarg*>(Ret) = static_cast<ffi_sarg>(m.Result);
  // Comes last because the thunk may be gone afterwards. In nested calls only the outermost brings
  // Depth to 0.
  if (thunk->Dead && thunk->Depth == 0) release(thunk);
}

}  // namespace

WNDPROC CreateMethodThunk(TWndMethod Method) {
  ffi_cif* cif = windowProcCif();
  if (!cif) return nullptr;
  auto* thunk = new TThunk;
  thunk->Method = std::move(Method);
  thunk->Closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &thunk->Code));
  // Binds the thunk as the User pointer that callMethod receives. On failure nothing is left
  // behind and the caller gets null.
  if (!thunk->Closure || ffi_prep_closure_loc(thunk->Closure, cif, callMethod, thunk, thunk->Code) != FFI_OK) {
    if (thunk->Closure) ffi_closure_free(thunk->Closure);
    delete thunk;
    return nullptr;
  }
  thunks()[thunk->Code] = thunk;
  return reinterpret_cast<WNDPROC>(thunk->Code);
}

void FreeMethodThunk(WNDPROC Thunk) {
  if (!Thunk) return;
  auto it = thunks().find(reinterpret_cast<void*>(Thunk));
  // Addresses that are not in the table, such as an ordinary window procedure, are ignored.
  if (it == thunks().end()) return;
  TThunk* thunk = it->second;
  // Removed from the table at once even if release has to wait, so a second call for the same
  // address finds nothing.
  thunks().erase(it);
  if (thunk->Depth > 0) thunk->Dead = true;
  else release(thunk);
}

HWND CreateUtilityWindow(TWndMethod Method) {
  static const char className[] = "TPUtilWindow";
  WNDCLASSA cls{};
  BOOL registered = GetClassInfoA(nullptr, className, &cls);
  // A class of this name with another window procedure is replaced, because new windows are meant
  // to start out with DefWindowProcA.
  if (registered && cls.lpfnWndProc != DefWindowProcA) {
    UnregisterClassA(className, nullptr);
    registered = FALSE;
  }
  if (!registered) {
    cls = WNDCLASSA{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = className;
    RegisterClassA(&cls);
  }
  HWND h = CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // The thunk goes in after creation, so Method does not see the messages sent while the window is
  // being created.
  if (h && Method) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CreateMethodThunk(std::move(Method))));
  return h;
}

void DestroyUtilityWindow(HWND Window) {
  if (!Window) return;
  // Read before the window is destroyed, while the handle is still valid; freed only afterwards,
  // because destruction still sends messages through it.
  auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Window, GWLP_WNDPROC));
  DestroyWindow(Window);
  if (proc && proc != DefWindowProcA) FreeMethodThunk(proc);
}

std::unique_ptr<TDisabledWindows> DisableThreadWindows(HWND Keep) {
  auto list = std::make_unique<TDisabledWindows>();
  // Saved first, since disabling the focused window can take the focus away.
  list->Focus = GetFocus();
  struct TState {
    HWND Keep;
    TDisabledWindows* List;
  } state{Keep, list.get()};
  EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM p) -> BOOL {
    auto* s = reinterpret_cast<TState*>(p);
    // Windows that are already disabled are not listed, so EnableThreadWindows does not enable
    // them by mistake.
    if (h != s->Keep && IsWindowVisible(h) && IsWindowEnabled(h)) {
      EnableWindow(h, FALSE);
      // Inserting at the front makes the windows come back in the reverse of the order they were
      // disabled in.
      s->List->Windows.insert(s->List->Windows.begin(), h);
    }
    return TRUE;
  }, reinterpret_cast<LPARAM>(&state));
  return list;
}

void EnableThreadWindows(std::unique_ptr<TDisabledWindows> List) {
  if (!List) return;
  for (HWND h : List->Windows)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  const HWND focus = List->Focus;
  // Comes after enabling, as a disabled window cannot take the focus. A focus the thread has
  // gained meanwhile is left alone.
  if (!GetFocus() && focus && IsWindow(focus) && IsWindowVisible(focus) && IsWindowEnabled(focus)) SetFocus(focus);
}

HWND FindFirstThreadWindow(HWND Except) {
  struct TState {
    HWND Except, AppWindow, TopMost = nullptr, Other = nullptr;
  } state{Except, App ? App->Handle : nullptr};
  EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM p) -> BOOL {
    auto* s = reinterpret_cast<TState*>(p);
    if (h == s->Except || h == s->AppWindow || !IsWindowVisible(h) || !IsWindowEnabled(h)) return TRUE;
    if (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) {
      if (!s->TopMost) s->TopMost = h;
    } else if (!s->Other) {
      s->Other = h;
    }
    return TRUE;
  }, reinterpret_cast<LPARAM>(&state));
  // An ordinary window is preferred; a topmost one is returned only when there is no other, and
  // null when neither exists.
  return state.Other ? state.Other : state.TopMost;
}

bool IsActiveWindowOfThread() {
  HWND active = GetActiveWindow();
  // When input queues are attached, the active window can belong to another thread, hence the
  // second test.
  return active && GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId();
}
