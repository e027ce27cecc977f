// The modal menu loop and the pop-up menu windows. The tracker holds the
// state (which menus are open, which item each has selected); after every
// step the loop makes the windows match it: pop-ups opened, closed and
// repainted, the bar redrawn.
#include "platform/menu/MenuLoop.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/controls/ControlClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/menu/MenuHooks.h"
#include "platform/menu/MenuLayout.h"
#include "platform/window/Mdi.h"
#include "platform/window/WindowExtras.h"

namespace {

constexpr const char16_t* kMenuClass = u"#32768";
constexpr UINT_PTR kHoverTimer = 1;
// The non-client pointer messages run from WM_NCMOUSEMOVE to the middle
// button's double click.
constexpr UINT kNcMouseLast = 0x00A9;

LRESULT MenuWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);

void RegisterMenuClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_GLOBALCLASS | CS_SAVEBITS;
    cls.lpfnWndProc = MenuWindowProc;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = kMenuClass;
    RegisterSystemClass(cls);
  });
}

// Where a point of the screen lies: on an item (or the frame, Index -1) of
// an open level, on the bar, or outside every menu.
struct TSpot {
  std::size_t Level = 0;
  int Index = -1;
  TBarPart Part = TBarPart::None;
  bool Outside = true;
};

class TMenuLoop {
 public:
  struct TPopup {
    HMENU Menu = nullptr;
    HWND Window = nullptr;
    TPopupLayout Layout;
    int Shown = -2;  // the selection last painted
  };

  TMenuLoop(HWND Owner, HMENU Root, bool Bar, bool System, UINT Flags)
      : Owner_(Owner), Root_(Root), Bar_(Bar), System_(System), Flags_(Flags) {}

  // Where a pop-up root opens.
  POINT Point{0, 0};
  std::optional<RECT> Exclude;
  // How the loop starts.
  // Popup: a pop-up root, opened from the keyboard when ByKey; Keyboard:
  // the bar's first item selected; Char: the bar's item with that access
  // key; Press: the bar's item StartItem pressed; Item: the bar's item
  // StartItem opened from the keyboard.
  enum class TStart { Popup, Keyboard, Char, Press, Item } Start = TStart::Popup;
  char16_t StartChar = 0;
  int StartItem = -1;
  bool ByKey = false;
  bool Ended = false;
  // A maximised MDI child's window menu and the frame's bar are neighbours:
  // the arrows lead from one to the other. SwitchDir says that the menu was
  // left that way (-1 by Left, 1 by Right).
  bool Neighbour = false;
  int SwitchDir = 0;

  UINT Run();
  const TPopup* PopupOf(HWND Wnd) const;
  int SelectedOf(const TPopup& Popup) const;
  bool NoAccel() const { return !ByKeyboard_ && !KeyboardCuesShown(); }
  HWND Owner() const { return Owner_; }
  bool IsBarOf(HWND Wnd) const { return Bar_ && Owner_ == Wnd; }
  TBarLook BarLook() const;
  std::vector<HWND> Windows() const;

 private:
  void Sync();
  void OpenPopup(std::size_t Level);
  TSpot Locate(POINT Screen) const;
  bool Handle(MSG& M);
  void Mouse(const MSG& M);
  void Key(MSG& M);
  void Finish();
  bool LeavesToNeighbour(int Vk) const;

  HWND Owner_;
  HMENU Root_;
  bool Bar_;
  bool System_;
  UINT Flags_;
  std::optional<TMenuTracker> Tracker_;
  std::vector<TPopup> Popups_;
  HWND Helper_ = nullptr;   // hidden; receives the hover timer
  HWND Capture_ = nullptr;  // holds the pointer while the menu runs
  bool ByKeyboard_ = false;
  TBarLook ShownBar_{};
  POINT LastPoint_{-32768, -32768};
};

TMenuLoop* gLoop = nullptr;

LRESULT MenuWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Wnd, &ps);
      if (const TMenuLoop::TPopup* p = gLoop ? gLoop->PopupOf(Wnd) : nullptr)
        PaintPopup(gLoop->Owner(), p->Menu, p->Layout, dc, gLoop->SelectedOf(*p), gLoop->NoAccel());
      EndPaint(Wnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

const TMenuLoop::TPopup* TMenuLoop::PopupOf(HWND Wnd) const {
  for (const TPopup& p : Popups_)
    if (p.Window == Wnd) return &p;
  return nullptr;
}

int TMenuLoop::SelectedOf(const TPopup& Popup) const {
  const auto& levels = Tracker_->Levels();
  std::size_t first = Bar_ ? 1 : 0;
  for (std::size_t k = 0; k < Popups_.size(); ++k)
    if (&Popups_[k] == &Popup && first + k < levels.size()) return levels[first + k].Selected;
  return -1;
}

std::vector<HWND> TMenuLoop::Windows() const {
  std::vector<HWND> out;
  for (const TPopup& p : Popups_) out.push_back(p.Window);
  return out;
}

TBarLook TMenuLoop::BarLook() const {
  TBarLook look;
  look.NoAccel = NoAccel();
  if (!Tracker_ || Tracker_->State() != TMenuTracker::TState::Open) return look;
  look.Selected = Tracker_->Levels()[0].Selected;
  look.Open = Tracker_->Levels().size() > 1;
  return look;
}

void TMenuLoop::OpenPopup(std::size_t Level) {
  const auto& levels = Tracker_->Levels();
  TPopup popup;
  popup.Menu = levels[Level].Menu;
  POINT at{};
  UINT flags = 0;
  RECT exclude{};
  const RECT* excluded = nullptr;
  if (Level == 0) {
    at = Point;
    flags = Flags_;
    if (Exclude) excluded = &*Exclude;
  } else if (Bar_ && Level == 1) {
    // Below the bar's item, or above it when there is no room below.
    RECT window{};
    GetWindowRect(Owner_, &window);
    TMenuBarLayout bar = MeasureBar(Owner_, Root_, BarRect(Owner_));
    exclude = bar.Items[static_cast<std::size_t>(levels[0].Selected)];
    OffsetRect(&exclude, window.left, window.top);
    at = POINT{exclude.left, exclude.bottom};
    flags = TPM_VERTICAL;
    excluded = &exclude;
  } else {
    // Right of the parent item, or left of its pop-up when there is no room.
    const TPopup& parent = Popups_.back();
    RECT window{};
    GetWindowRect(parent.Window, &window);
    RECT item = parent.Layout.Items[static_cast<std::size_t>(levels[Level - 1].Selected)];
    exclude = RECT{window.left + kPopupFrame, window.top + item.top, window.right - kPopupFrame, window.top + item.bottom};
    at = POINT{window.right - kPopupFrame, window.top + item.top - kPopupFrame};
    excluded = &exclude;
  }
  // A menu taller than the work area goes on in more columns.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  int maxHeight = 0;
  if (GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor))
    maxHeight = monitor.rcWork.bottom - monitor.rcWork.top;
  popup.Layout = MeasurePopup(Owner_, popup.Menu, maxHeight);
  POINT place = PlacePopupOnMonitor(popup.Layout.Size, at, flags, excluded);
  HWND top = GetAncestor(Owner_, GA_ROOT);
  popup.Window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuClass, nullptr, WS_POPUP,
                                 place.x, place.y, popup.Layout.Size.cx, popup.Layout.Size.cy, top ? top : Owner_,
                                 nullptr, nullptr, nullptr);
  popup.Shown = levels[Level].Selected;
  Popups_.push_back(popup);
  SetWindowPos(popup.Window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  UpdateWindow(popup.Window);
}

void TMenuLoop::Sync() {
  const std::size_t first = Bar_ ? 1 : 0;
  std::size_t want = 0;
  if (Tracker_->State() == TMenuTracker::TState::Open && Tracker_->Levels().size() > first)
    want = Tracker_->Levels().size() - first;
  std::size_t keep = 0;
  while (keep < Popups_.size() && keep < want && Popups_[keep].Menu == Tracker_->Levels()[first + keep].Menu) ++keep;
  while (Popups_.size() > keep) {
    HWND w = Popups_.back().Window;
    Popups_.pop_back();
    DestroyWindow(w);
  }
  for (std::size_t k = keep; k < want; ++k) OpenPopup(first + k);
  for (std::size_t k = 0; k < Popups_.size(); ++k) {
    int selected = Tracker_->Levels()[first + k].Selected;
    if (Popups_[k].Shown != selected) {
      Popups_[k].Shown = selected;
      InvalidateRect(Popups_[k].Window, nullptr, FALSE);
    }
  }
  if (Bar_) {
    TBarLook look = BarLook();
    if (look.Selected != ShownBar_.Selected || look.Open != ShownBar_.Open || look.NoAccel != ShownBar_.NoAccel) {
      ShownBar_ = look;
      DrawMenuBar(Owner_);
    }
  }
  // The pointer is held by the bar's window or the first pop-up.
  HWND capture = Bar_ ? Owner_ : (Popups_.empty() ? nullptr : Popups_.front().Window);
  if (capture && capture != Capture_) {
    Capture_ = capture;
    SetCapture(capture);
  }
}

TSpot TMenuLoop::Locate(POINT Screen) const {
  const std::size_t first = Bar_ ? 1 : 0;
  for (std::size_t k = Popups_.size(); k-- > 0;) {
    RECT r{};
    GetWindowRect(Popups_[k].Window, &r);
    if (!PtInRect(&r, Screen)) continue;
    POINT client{Screen.x - r.left, Screen.y - r.top};
    return TSpot{first + k, PopupItemAt(Popups_[k].Layout, client), TBarPart::None, false};
  }
  if (Bar_) {
    RECT window{};
    GetWindowRect(Owner_, &window);
    RECT bar = BarRect(Owner_);
    POINT inWindow{Screen.x - window.left, Screen.y - window.top};
    if (PtInRect(&bar, inWindow)) {
      TBarHit hit = BarHitTest(MeasureBar(Owner_, Root_, bar), inWindow);
      return TSpot{0, hit.Part == TBarPart::Item ? hit.Index : -1, hit.Part, false};
    }
  }
  return TSpot{Tracker_->Levels().size(), -1, TBarPart::None, true};
}

void TMenuLoop::Mouse(const MSG& M) {
  UINT msg = M.message;
  if (msg >= WM_NCMOUSEMOVE && msg <= kNcMouseLast) msg = msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
  const TSpot spot = Locate(M.pt);
  const DWORD now = GetTickCount();
  if (msg == WM_MOUSEMOVE) {
    if (M.pt.x == LastPoint_.x && M.pt.y == LastPoint_.y) return;
    LastPoint_ = M.pt;
    if (spot.Outside) return;
    Tracker_->Hover(spot.Level, spot.Index, now);
    if (Tracker_->HoverPending()) SetTimer(Helper_, kHoverTimer, kMenuShowDelay, nullptr);
    return;
  }
  const bool down = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN ||
                    msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK;
  const bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
  const bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK || msg == WM_RBUTTONUP;
  const bool middle = msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK || msg == WM_MBUTTONUP;
  if (down && spot.Outside) {
    // A press anywhere else closes the menu.
    Tracker_->Press(spot.Level, -1);
    return;
  }
  // Only the left button chooses, and the right one for pop-ups that allow it.
  if (middle || (right && (Bar_ || !(Flags_ & TPM_RIGHTBUTTON)))) return;
  if (down) {
    if (spot.Part != TBarPart::None && spot.Part != TBarPart::Item) {
      Tracker_->Close();  // an MDI button of the bar: the menu closes
      return;
    }
    Tracker_->Press(spot.Level, spot.Index);
  } else if (up && !spot.Outside) {
    Tracker_->Release(spot.Level, spot.Index);
  }
}

void TMenuLoop::Key(MSG& M) {
  if (M.message == WM_KEYDOWN || M.message == WM_SYSKEYDOWN) {
    TranslateMessage(&M);
    if (!ByKeyboard_) {
      // Access keys show from the first key on.
      ByKeyboard_ = true;
      for (TPopup& p : Popups_) {
        p.Shown = -2;
      }
    }
    if ((M.wParam == VK_LEFT || M.wParam == VK_RIGHT) && LeavesToNeighbour(static_cast<int>(M.wParam))) {
      SwitchDir = M.wParam == VK_LEFT ? -1 : 1;
      Tracker_->Close();
      return;
    }
    switch (M.wParam) {
      case VK_UP:
      case VK_DOWN:
      case VK_LEFT:
      case VK_RIGHT:
      case VK_RETURN:
      case VK_ESCAPE:
      case VK_MENU:
      case VK_F10: Tracker_->Key(static_cast<int>(M.wParam)); break;
      default: break;
    }
  } else if (M.message == WM_CHAR || M.message == WM_SYSCHAR) {
    const auto ch = static_cast<char16_t>(M.wParam);
    if (ch >= 0x20) Tracker_->Char(ch);
  }
}

// The first (Dir 1) or last (Dir -1) item of a menu that can be chosen.
int EndItem(HMENU Menu, int Dir) {
  const int count = GetMenuItemCount(Menu);
  for (int k = 0; k < count; ++k) {
    const int i = Dir > 0 ? k : count - 1 - k;
    if (!(GetMenuState(Menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) return i;
  }
  return -1;
}

// Whether an arrow key leaves this menu for its neighbour: Left from the
// bar's first item, Right from its last (when no sub-menu opens first);
// either arrow from the top level of the child's window menu.
bool TMenuLoop::LeavesToNeighbour(int Vk) const {
  if (!Neighbour) return false;
  const auto& levels = Tracker_->Levels();
  if (!Bar_) {
    if (levels.size() != 1) return false;
    return Vk == VK_LEFT || levels[0].Selected < 0 || !GetSubMenu(levels[0].Menu, levels[0].Selected);
  }
  if (levels.size() > 2) return false;
  if (Vk == VK_LEFT) return levels[0].Selected == EndItem(Root_, 1);
  if (levels[0].Selected != EndItem(Root_, -1)) return false;
  return levels.size() == 1 || levels[1].Selected < 0 || !GetSubMenu(levels[1].Menu, levels[1].Selected);
}

bool TMenuLoop::Handle(MSG& M) {
  const UINT msg = M.message;
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= kNcMouseLast)) {
    Mouse(M);
    return true;
  }
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) {
    Key(M);
    return true;
  }
  if (msg == WM_TIMER && M.hwnd == Helper_ && M.wParam == kHoverTimer) {
    KillTimer(Helper_, kHoverTimer);
    Tracker_->Tick(GetTickCount());
    return true;
  }
  return false;
}

UINT TMenuLoop::Run() {
  RegisterMenuClass();
  EnsureControlDrawing();
  const HWND activeAtStart = GetActiveWindow();
  SendMessageW(Owner_, WM_ENTERMENULOOP, Bar_ ? FALSE : TRUE, 0);
  SendMessageW(Owner_, WM_INITMENU, reinterpret_cast<WPARAM>(Root_), 0);
  if (!IsMenu(Root_) || !IsWindow(Owner_)) {
    if (IsWindow(Owner_)) SendMessageW(Owner_, WM_EXITMENULOOP, Bar_ ? FALSE : TRUE, 0);
    return 0;
  }
  Helper_ = CreateWindowExW(0, kMenuClass, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  Tracker_.emplace(Owner_, Root_, Bar_, System_);
  ByKeyboard_ = ByKey || Start == TStart::Keyboard || Start == TStart::Char || Start == TStart::Item;
  switch (Start) {
    case TStart::Popup:
      if (ByKey) Tracker_->Key(VK_DOWN);
      break;
    case TStart::Item:
      Tracker_->SelectFirst();
      for (int n = GetMenuItemCount(Root_); n > 0 && Tracker_->Levels()[0].Selected != StartItem; --n)
        Tracker_->Key(VK_RIGHT);
      Tracker_->Key(VK_DOWN);
      break;
    case TStart::Keyboard: Tracker_->SelectFirst(); break;
    case TStart::Char: {
      Tracker_->SelectFirst();
      const int before = Tracker_->Levels()[0].Selected;
      Tracker_->Char(StartChar);
      // A key that opens nothing leaves the bar alone.
      if (Tracker_->State() == TMenuTracker::TState::Open && Tracker_->Levels().size() == 1 &&
          Tracker_->Levels()[0].Selected == before)
        Tracker_->Close();
      break;
    }
    case TStart::Press: Tracker_->Press(0, StartItem); break;
  }
  bool quit = false;
  WPARAM quitCode = 0;
  if (Tracker_->State() == TMenuTracker::TState::Open) Sync();
  while (Tracker_->State() == TMenuTracker::TState::Open && !Ended) {
    MSG m{};
    // Peeking takes in what the back end has, which may take the focus away.
    auto lost = [&] {
      MSG peek{};
      PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
      return GetActiveWindow() != activeAtStart || !IsWindow(Owner_) || (Capture_ && GetCapture() != Capture_);
    };
    if (lost()) {
      Tracker_->Close();  // the program lost the focus or the pointer
      break;
    }
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      // Nothing waits: the owner may do background work (or a test its next step).
      SendMessageW(Owner_, WM_ENTERIDLE, MSGF_MENU,
                   reinterpret_cast<LPARAM>(Popups_.empty() ? nullptr : Popups_.back().Window));
      if (Ended || Tracker_->State() != TMenuTracker::TState::Open) break;
      if (lost()) {
        Tracker_->Close();
        break;
      }
    }
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = m.wParam;
      Tracker_->Close();
      break;
    }
    if (!Handle(m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (!IsWindow(Owner_)) break;
    if (Tracker_->State() == TMenuTracker::TState::Open) Sync();
  }
  if (Tracker_->State() == TMenuTracker::TState::Open) Tracker_->Close();
  Finish();
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  if (Tracker_->State() != TMenuTracker::TState::Chosen) return 0;
  return Tracker_->Chosen();
}

void TMenuLoop::Finish() {
  while (!Popups_.empty()) {
    HWND w = Popups_.back().Window;
    Popups_.pop_back();
    DestroyWindow(w);
  }
  if (Helper_) DestroyWindow(Helper_);
  Helper_ = nullptr;
  if (Capture_ && GetCapture() == Capture_) ReleaseCapture();
  Capture_ = nullptr;
  if (Bar_ && IsWindow(Owner_)) {
    ShownBar_ = TBarLook{};
    DrawMenuBar(Owner_);
  }
  if (IsWindow(Owner_)) {
    SendMessageW(Owner_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageW(Owner_, WM_EXITMENULOOP, Bar_ ? FALSE : TRUE, 0);
  }
}

// Runs one loop with gLoop pointing at it, and posts the command chosen.
UINT RunLoop(TMenuLoop& Loop, bool Notify, bool System, LPARAM Where) {
  struct TCurrent {
    TMenuLoop* Saved = gLoop;
    explicit TCurrent(TMenuLoop* L) { gLoop = L; }
    ~TCurrent() { gLoop = Saved; }
  } current(&Loop);
  UINT chosen = Loop.Run();
  if (chosen && Notify && IsWindow(Loop.Owner())) {
    if (System) PostMessageW(Loop.Owner(), WM_SYSCOMMAND, chosen, Where);
    else PostMessageW(Loop.Owner(), WM_COMMAND, MAKEWPARAM(static_cast<int>(chosen & 0xFFFF), 0), 0);
  }
  return chosen;
}

// The window menu of an MDI child, dropped from a button. FromBar: opened
// by the arrows from the frame's bar, and left to it again by them (the
// direction is the answer; 0 when the menu closed otherwise).
int TrackChildSystemMenu(HWND Child, const RECT& Button, bool FromBar = false) {
  HMENU menu = GetSystemMenu(Child, FALSE);
  if (!menu) return 0;
  TMenuLoop loop(Child, menu, false, true, TPM_LEFTALIGN | TPM_VERTICAL);
  loop.Point = POINT{Button.left, Button.bottom};
  loop.Exclude = Button;
  loop.Neighbour = FromBar;
  loop.ByKey = FromBar;
  RunLoop(loop, true, true, 0);
  return loop.SwitchDir;
}

// The window menu of a framed child window, below its caption's icon.
void TrackChildCaptionMenu(HWND Child) {
  RECT window{};
  GetWindowRect(Child, &window);
  POINT client{0, 0};
  ClientToScreen(Child, &client);
  const RECT icon{window.left, window.top, client.x + GetSystemMetrics(SM_CXSMICON) + 2, client.y};
  TrackChildSystemMenu(Child, icon);
}

// The active child of an MDI frame (the MDI client is among its children).
HWND ActiveMdiChild(HWND Frame) {
  for (HWND c = GetWindow(Frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    WCHAR name[16]{};
    GetClassNameW(c, name, 16);
    if (std::u16string(name) == u"MDICLIENT") return reinterpret_cast<HWND>(SendMessageW(c, WM_MDIGETACTIVE, 0, 0));
  }
  return nullptr;
}

// A press on one of the child's buttons in the bar: pressed while the
// pointer stays on it, the command when it is released there.
void TrackBarButton(HWND Frame, TBarPart Part, HWND Child) {
  const RECT window = [&] {
    RECT r{};
    GetWindowRect(Frame, &r);
    return r;
  }();
  auto buttonOf = [&](const TMenuBarLayout& L) {
    RECT r = Part == TBarPart::Minimize ? L.MinimizeButton : Part == TBarPart::Restore ? L.RestoreButton : L.CloseButton;
    OffsetRect(&r, window.left, window.top);
    return r;
  };
  HMENU menu = GetMenu(Frame);
  RECT button = buttonOf(MeasureBar(Frame, menu, BarRect(Frame)));
  auto paint = [&](bool Pressed) {
    HDC dc = GetWindowDC(Frame);
    TBarLook look;
    look.NoAccel = !KeyboardCuesShown();
    look.Pressed = Pressed ? Part : TBarPart::None;
    PaintBar(Frame, menu, dc, BarRect(Frame), look);
    ReleaseDC(Frame, dc);
  };
  SetCapture(Frame);
  bool pressed = true;
  paint(true);
  MSG m{};
  bool chosen = false;
  while (GetCapture() == Frame && GetMessageW(&m, nullptr, 0, 0)) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      bool on = PtInRect(&button, m.pt);
      if (on != pressed) paint(pressed = on);
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      chosen = PtInRect(&button, m.pt);
      break;
    }
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
      if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
  if (GetCapture() == Frame) ReleaseCapture();
  paint(false);
  if (!chosen || !IsWindow(Child)) return;
  WPARAM command = Part == TBarPart::Minimize ? SC_MINIMIZE : Part == TBarPart::Restore ? SC_RESTORE : SC_CLOSE;
  PostMessageW(Child, WM_SYSCOMMAND, command, MAKELPARAM(m.pt.x, m.pt.y));
}

}  // namespace

void PaintWindowBar(HWND Wnd, HMENU Menu, HDC Dc, const RECT& Bar) {
  TBarLook look;
  look.NoAccel = !KeyboardCuesShown();
  if (gLoop && gLoop->IsBarOf(Wnd)) look = gLoop->BarLook();
  PaintBar(Wnd, Menu, Dc, Bar, look);
}

void TrackChildWindowMenu(HWND Wnd, POINT) {
  if (!gLoop && (GetWindowLongW(Wnd, GWL_STYLE) & WS_CHILD)) TrackChildCaptionMenu(Wnd);
}

void TrackWindowBar(HWND Wnd, HMENU Menu, POINT Screen, WPARAM Key) {
  if (gLoop || !IsMenu(Menu)) return;
  RECT window{};
  GetWindowRect(Wnd, &window);
  const RECT barRect = BarRect(Wnd);
  const TMenuBarLayout bar = MeasureBar(Wnd, Menu, barRect);
  TMenuLoop loop(Wnd, Menu, true, false, 0);
  if (Screen.x == -1 && Screen.y == -1) {
    if (Key == u'-') {
      // Alt+-: the active document's window menu.
      if (bar.MaxChild) {
        RECT button = bar.SystemButton;
        OffsetRect(&button, window.left, window.top);
        TrackChildSystemMenu(bar.MaxChild, button);
        return;
      }
      if (HWND child = ActiveMdiChild(Wnd)) {
        TrackChildCaptionMenu(child);
        return;
      }
    }
    loop.Start = Key ? TMenuLoop::TStart::Char : TMenuLoop::TStart::Keyboard;
    loop.StartChar = static_cast<char16_t>(Key);
  } else {
    TBarHit hit = BarHitTest(bar, POINT{Screen.x - window.left, Screen.y - window.top});
    switch (hit.Part) {
      case TBarPart::None: return;
      case TBarPart::SystemMenu: {
        RECT button = bar.SystemButton;
        OffsetRect(&button, window.left, window.top);
        TrackChildSystemMenu(bar.MaxChild, button);
        return;
      }
      case TBarPart::Minimize:
      case TBarPart::Restore:
      case TBarPart::Close: TrackBarButton(Wnd, hit.Part, bar.MaxChild); return;
      case TBarPart::Item: break;
    }
    loop.Start = TMenuLoop::TStart::Press;
    loop.StartItem = hit.Index;
  }
  loop.Neighbour = bar.MaxChild != nullptr;
  RunLoop(loop, true, false, 0);
  // The arrows go round: the bar, the child's window menu, the bar again.
  for (int dir = loop.SwitchDir; dir && IsWindow(Wnd) && MdiMaximizedChild(Wnd);) {
    const TMenuBarLayout now = MeasureBar(Wnd, Menu, BarRect(Wnd));
    RECT button = now.SystemButton;
    OffsetRect(&button, window.left, window.top);
    const int back = TrackChildSystemMenu(now.MaxChild, button, true);
    if (!back || !IsWindow(Wnd)) return;
    TMenuLoop again(Wnd, Menu, true, false, 0);
    again.Start = TMenuLoop::TStart::Item;
    again.StartItem = EndItem(Menu, back);
    again.Neighbour = true;
    RunLoop(again, true, false, 0);
    dir = again.SwitchDir;
  }
}

BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params) {
  if (!IsMenu(Menu) || !IsWindow(Owner)) return FALSE;
  if (gLoop && !(Flags & TPM_RECURSE)) return FALSE;
  TMenuLoop loop(Owner, Menu, false, false, Flags);
  loop.Point = POINT{X, Y};
  if (Params && Params->cbSize >= sizeof(TPMPARAMS)) loop.Exclude = Params->rcExclude;
  UINT chosen = RunLoop(loop, !(Flags & (TPM_RETURNCMD | TPM_NONOTIFY)), false, 0);
  return (Flags & TPM_RETURNCMD) ? static_cast<BOOL>(chosen) : TRUE;
}

BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int X, int Y, int, HWND Owner, const RECT*) {
  return TrackPopupMenuEx(Menu, Flags, X, Y, Owner, nullptr);
}

BOOL EndMenu() {
  if (!gLoop) return FALSE;
  gLoop->Ended = true;
  return TRUE;
}

bool MenuLoopRunning() { return gLoop != nullptr; }

std::vector<HWND> OpenMenuWindows() { return gLoop ? gLoop->Windows() : std::vector<HWND>{}; }
