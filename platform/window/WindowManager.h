#pragma once
// Internals of the window manager shared by its source files. Nothing outside
// platform/window/ includes this.
#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/window/Region.h"
#include "platform/window/ScrollBarLogic.h"
#include "platform/window/WinUser.h"

struct TWndClass {
  std::u16string Name;
  ATOM Atom = 0;
  UINT Style = 0;
  WNDPROC Proc = nullptr;
  int ClsExtra = 0;
  int WndExtra = 0;
  HINSTANCE Instance = nullptr;
  HICON Icon = nullptr;
  HICON IconSm = nullptr;
  HCURSOR Cursor = nullptr;
  HBRUSH Background = nullptr;
  std::u16string MenuName;
  std::vector<BYTE> Extra;
  bool System = false;
  bool Ansi = false;  // registered with RegisterClassA
};

struct TMessageQueue;

struct TProp {
  std::u16string Name;  // empty when keyed by atom
  ATOM Atom = 0;
  HANDLE Data = nullptr;
};

struct TWnd {
  HWND Handle = nullptr;
  std::shared_ptr<TWndClass> Class;
  WNDPROC Proc = nullptr;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  HINSTANCE Instance = nullptr;
  LONG_PTR Id = 0;  // the child id, or the menu of a top-level window
  LONG_PTR UserData = 0;
  std::vector<BYTE> Extra;
  HWND Parent = nullptr;  // nullptr for top-level windows
  HWND Owner = nullptr;
  std::vector<HWND> Children;  // z-order, topmost first
  RECT Rect{};                 // window rectangle: parent's client coordinates (screen for top-level)
  RECT Client{};               // client rectangle in window coordinates
  std::u16string Text;
  std::vector<TProp> Props;
  std::shared_ptr<TMessageQueue> Queue;
  DWORD ThreadId = 0;

  // Painting: the update region is in client coordinates.
  TRectRegion Update;
  bool EraseNeeded = false;
  bool FrameNeeded = false;
  bool InternalPaint = false;
  bool InBeginPaint = false;

  // Top-level windows only.
  TSurfaceId Surface = 0;
  cairo_surface_t* Pixels = nullptr;
  HWND LastActivePopup = nullptr;

  // Show state and the rectangle to restore to.
  bool Maximized = false;
  bool Minimized = false;
  RECT NormalRect{};
  HICON Icons[2] = {nullptr, nullptr};
  HWND MdiClient = nullptr;  // an MDI child's client window

  bool NcActive = false;  // caption drawn active
  bool Ansi = false;      // the procedure takes ANSI text (RegisterClassA, SetWindowLongA)
  WORD UiState = 0;       // UISF_HIDEFOCUS, UISF_HIDEACCEL: the keyboard cues hidden in this window
  // The window's own scroll bars: [0] horizontal, [1] vertical.
  using TScrollBar = TScrollBarValues;
  TScrollBar Scroll[2];
  bool Destroying = false;
  bool SentCreate = false;
  bool HiddenByOwner = false;  // hidden while its owner is minimised (SW_PARENTCLOSING)
  int RedrawOff = 0;  // WM_SETREDRAW FALSE
};

struct TSentMessage {
  HWND Wnd;
  UINT Msg;
  WPARAM W;
  LPARAM L;
  LRESULT Result = 0;
  bool Done = false;
  bool Started = false;
  // Work of the window manager itself (SetWindowPos from another thread)
  // instead of a call of the window procedure.
  std::function<LRESULT()> Task;
  std::shared_ptr<TMessageQueue> Sender;  // nullptr: nobody waits
};

struct TTimer {
  HWND Wnd = nullptr;
  UINT_PTR Id = 0;
  UINT Interval = 0;
  std::uint64_t Due = 0;
  TIMERPROC Proc = nullptr;
  bool System = false;  // the caret's blink
};

// One message queue per thread that uses windows or messages.
struct TMessageQueue {
  DWORD ThreadId = 0;
  std::mutex Lock;
  std::condition_variable Signal;
  std::deque<MSG> Posted;
  std::deque<std::shared_ptr<TSentMessage>> Sent;  // to this thread, waiting
  // Owner thread only:
  std::deque<MSG> Input;
  std::vector<TTimer> Timers;
  bool QuitPosted = false;
  int QuitCode = 0;
  MSG Current{};  // the message last retrieved (GetMessageTime, GetMessagePos)
  int SendDepth = 0;
  bool IsUiThread = false;
  // When the thread last looked at its queue (steady clock, ms): a thread
  // that has not for 5 seconds counts as hung (SMTO_ABORTIFHUNG).
  std::atomic<std::int64_t> LastRetrieval{0};
  void Wake();
};

// The windows of the process. The table is guarded by its lock; a window's
// fields are touched only by the thread that created it.
struct TWindowTable {
  std::recursive_mutex Lock;
  std::unordered_map<HWND, std::unique_ptr<TWnd>> Windows;
  std::uintptr_t NextHandle = 0x10000;
  std::vector<HWND> TopLevels;  // z-order, topmost first
  std::map<TSurfaceId, HWND> BySurface;
};
TWindowTable& Table();

TWnd* Find(HWND Wnd);  // nullptr for an invalid or destroyed handle
TMessageQueue& CurrentQueue();
std::shared_ptr<TMessageQueue> CurrentQueuePtr();
std::shared_ptr<TMessageQueue> QueueOfThread(DWORD ThreadId);

// Window geometry helpers.
bool IsTopLevel(const TWnd* W);
TWnd* TopLevelOf(TWnd* W);
// The surface that a top-level window's surface stays above (0: none).
TSurfaceId OwnerSurface(TWnd* W);
POINT WindowOriginInSurface(TWnd* W);
POINT ClientOriginInSurface(TWnd* W);
POINT SurfaceOriginOnScreen(TWnd* Top);
bool IsVisibleChain(TWnd* W);
// The visible part of a window (client area or whole window) in surface
// coordinates, with children and siblings clipped as the styles say.
TRectRegion VisibleRegion(TWnd* W, bool ClientOnly, bool ClipChildren, bool ClipSiblings);
// Damage that the top-level window must present.
void PresentSurface(TWnd* Top, const TRectRegion& Damage);
void EnsurePixels(TWnd* Top);

// Calls a window procedure (through subclassing) for a message.
LRESULT CallProc(TWnd* W, UINT Msg, WPARAM Wp, LPARAM Lp);
LRESULT Send(HWND Wnd, UINT Msg, WPARAM Wp, LPARAM Lp);
// Runs Task on the thread of Wnd: at once on that thread, else carried there
// and waited for (Wait false: queued and not waited for). False when the
// window is gone.
bool RunOnWindowThread(HWND Wnd, std::function<LRESULT()> Task, bool Wait, LRESULT* Result = nullptr);

// Painting internals (Paint.cpp).
void InvalidateInternal(TWnd* W, const TRectRegion& Region, bool Erase, bool Children);
void InvalidateAll(TWnd* W, bool Erase);
void InvalidateInParent(TWnd* W, const RECT& RectInParent);
void InvalidateTree(TWnd* W, bool Erase);
HWND FindPaintWindow(DWORD ThreadId, HWND Filter);
// The screen device context and the window lock (ScreenDC.cpp).
HDC OpenScreenDC(DWORD Flags);
bool CloseScreenDC(HDC Dc);  // false: not a screen DC
TRectRegion LockedAreaInSurface(TWnd* Top);  // the locked window's area, when it is in Top
void NoteLockedDrawing(TWnd* Top, const RECT& Kept);
void LockForgetWindow(HWND Wnd);
void PaintFrame(TWnd* W);

// Input and focus internals (Input.cpp).
void HandleBackendEvent(const TBackendEvent& Event);
// The WMSZ_ edge a frame resized from Old to New was dragged by; 0 when the
// size is the same or the frame moved as a whole.
WPARAM SizingEdge(const RECT& Old, const RECT& New);
void ForgetWindowInput(TWnd* W);
void OnKeyMessageRetrieved(const MSG& Msg);
void ActivateOther(TWnd* Leaving);
void SetActiveInternal(HWND Wnd, WORD How);
extern HWND gFocus;
extern HWND gActive;
extern HWND gCapture;

// The program's own cursors (Cursors.cpp): loaded by resource name (shared
// handles), and the picture of a handle (nullptr for the system's cursors).
HCURSOR LoadProgramCursor(const std::u16string& Name);
const TCursorImage* ProgramCursorImage(HCURSOR Cursor);

// The caret (Caret.cpp).
void CaretBeforePaint(TWnd* W);
void CaretAfterPaint(TWnd* W);
void CaretBlink();
void CaretForget(TWnd* W);

// Timers (Message.cpp).
void KillWindowTimers(HWND Wnd);
// The window manager's own timers: id 0 the caret's blink, id 1 the hover.
void SetSystemTimer(UINT Interval, bool On, UINT_PTR Id);
void MouseHoverTimer();  // the hover timer is due (Input.cpp)
std::uint64_t LayerClockNow();

// Windows (Window.cpp).
BOOL SetWindowPosInternal(TWnd* W, HWND After, int X, int Y, int Cx, int Cy, UINT Flags);
void ComputeClient(TWnd* W);
int NonClientMenuHeight(const TWnd* W);
// The desktop minimised (or restored) a top-level window.
void DesktopMinimized(TWnd* W, bool Minimized);

// MDI (Mdi.cpp).
void RegisterMdiClientClass();
// The clipboard (Clipboard.cpp).
void ClipboardForgetWindow(HWND Wnd);
// Drag and drop (DragDrop.cpp).
void DragDropForgetWindow(HWND Wnd);
void HandleDragOutEvent(const TBackendEvent& Event);
// The pointer buttons are up (a drag elsewhere took their release).
void ForgetPointerButtons();

// Registers the system classes on first use.
void EnsureSystemClasses();
