// MDI: the "MDICLIENT" class and the default procedures of frames and
// children.
#include "platform/window/Mdi.h"

#include "platform/nls/CodePages.h"

#include <algorithm>
#include <map>

#include "platform/window/MenuBar.h"
#include "platform/window/WindowManager.h"

ATOM RegisterSystemClass(const WNDCLASSEXW& Class);

namespace {

// State of one client window, kept in a map by its handle from WM_CREATE to WM_NCDESTROY. Sending
// a message or showing a window runs window procedures that may destroy the client, so code that
// does so must call ClientOf again before it uses its pointer further.
struct TMdiClient {
  HWND Frame = nullptr;
  HWND Active = nullptr;
  // The id of the first child. The window list uses the nine ids from here, and FirstChild + 9 is
  // the "More Windows..." command.
  UINT FirstChild = 0;
  // Stays null until WM_MDISETMENU gives a menu; until then the frame's own menu is asked for
  // instead.
  HMENU FrameMenu = nullptr;
  HMENU WindowMenu = nullptr;
  bool Maximized = false;  // the active child is maximised
};
std::map<HWND, TMdiClient>& Clients() {
  static std::map<HWND, TMdiClient> clients;
  return clients;
}

// Null for any window that is not a live MDI client, so it also serves as the test for being one.
TMdiClient* ClientOf(HWND client) {
  auto it = Clients().find(client);
  return it == Clients().end() ? nullptr : &it->second;
}

// The style alone is not enough: the parent must also be a registered client.
bool IsMdiChild(TWnd* w) { return w && (w->ExStyle & WS_EX_MDICHILD) && ClientOf(w->Parent); }

// The client's children in z-order (topmost first), minimised or not.
std::vector<HWND> Children(HWND client, bool includeMinimized = true) {
  std::vector<HWND> out;
  TWnd* c = Find(client);
  if (!c) return out;
  for (HWND h : c->Children) {
    TWnd* w = Find(h);
    // Hidden windows and those being destroyed are left out, so they count neither for the window
    // menu nor for tiling, nor as the next window to activate.
    if (!IsMdiChild(w) || w->Destroying || !(w->Style & WS_VISIBLE)) continue;
    if (!includeMinimized && w->Minimized) continue;
    out.push_back(h);
  }
  return out;
}

// Called after a change of the active child, of a child's maximised state or of its text, since
// each of these can alter the title and the menu bar.
void UpdateFrameTitle(HWND client) {
  TMdiClient* mc = ClientOf(client);
  if (!mc) return;
  TWnd* frame = Find(mc->Frame);
  if (frame && frame->Surface) CurrentBackend().SetSurfaceTitle(frame->Surface, MdiFrameTitle(mc->Frame));
  // The bar shows the buttons of a maximised child.
  if (frame) DrawMenuBar(mc->Frame);
}

// The visible children in the order of their ids.
std::vector<HWND> ChildrenById(HWND client) {
  std::vector<HWND> kids = Children(client);
  // The sort is stable, so children with equal ids keep their z-order.
  std::stable_sort(kids.begin(), kids.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
  return kids;
}

// The window menu lists the first nine children by number, the active one
// checked, and "More Windows..." when there are more.
std::vector<TWindowListItem> WindowListItems(HWND client) {
  std::vector<TWindowListItem> items;
  TMdiClient* mc = ClientOf(client);
  if (!mc) return items;
  std::vector<HWND> kids = ChildrenById(client);
  // The active child always has a place among the nine: it trades ids with
  // the ninth.
  auto active = std::find(kids.begin(), kids.end(), mc->Active);
  // With eleven children and the last one active, that child swaps ids with the ninth and so
  // becomes entry 9. The ids themselves are exchanged because DefFrameProcW finds the chosen child
  // by id, so the menu and the windows must agree.
  if (active != kids.end() && active - kids.begin() >= 9) {
    HWND ninth = kids[8];
    LONG_PTR ninthId = GetWindowLongPtrW(ninth, GWLP_ID);
    SetWindowLongPtrW(ninth, GWLP_ID, GetWindowLongPtrW(*active, GWLP_ID));
    SetWindowLongPtrW(*active, GWLP_ID, ninthId);
    kids = ChildrenById(client);
  }
  for (std::size_t i = 0; i < kids.size() && i < 9; ++i) {
    // Gives entries such as "&1 Report", with the digit as the access key.
    std::u16string text = u"&" + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" " + GetWindowTextString(kids[i]);
    items.push_back(TWindowListItem{static_cast<UINT>(GetDlgCtrlID(kids[i])), text, kids[i] == mc->Active});
  }
  if (kids.size() > 9) items.push_back(TWindowListItem{mc->FirstChild + 9, u"&More Windows...", false});
  return items;
}

void ActivateChild(HWND client, HWND child);

// "More Windows...": every child by its title in a list, the active one
// chosen; the one confirmed is restored when minimised and activated.
void SelectWindowFromList(HWND frame, HWND client) {
  TMdiClient* mc = ClientOf(client);
  if (!mc) return;
  std::vector<HWND> kids = ChildrenById(client);
  std::vector<std::u16string> titles;
  int selected = -1;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    titles.push_back(GetWindowTextString(kids[i]));
    if (kids[i] == mc->Active) selected = static_cast<int>(i);
  }
  TWnd* top = TopLevelOf(Find(frame));
  // The frame is disabled while the list is open and enabled again only if it was enabled before.
  // That comes ahead of ActivateChild, which may move the focus into the frame.
  const bool disable = IsWindowEnabled(frame);
  if (disable) EnableWindow(frame, FALSE);
  std::optional<int> chosen = CurrentBackend().ChooseFromList(top ? top->Surface : 0, u"Select Window", titles, selected);
  if (disable) EnableWindow(frame, TRUE);
  // The list may be dismissed without a choice, and a child may close while it is open, so the
  // handle is tested again before use.
  if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(kids.size()) || !IsWindow(kids[*chosen])) return;
  HWND k = kids[*chosen];
  if (IsIconic(k)) ShowWindow(k, SW_RESTORE);
  ActivateChild(client, k);
}

void RefreshWindowMenu(HWND client) {
  TMdiClient* mc = ClientOf(client);
  // Does nothing until a window menu is set and the menu code has installed its hook.
  if (!mc || !mc->WindowMenu || !MenuBarHooks().SetWindowList) return;
  MenuBarHooks().SetWindowList(mc->WindowMenu, mc->FirstChild, WindowListItems(client));
}

// Makes child the active one, or none when child is null. The old child is told first, then Active
// and the window menu change, then the new child is raised, told and given the focus. Message
// handlers may close windows at several points, which is why handles and the client state are
// tested again along the way.
void ActivateChild(HWND client, HWND child) {
  TMdiClient* mc = ClientOf(client);
  if (!mc) return;
  HWND old = mc->Active;
  if (old == child) {
    // Activating the active child only brings the focus back to it, and only when the frame is
    // active and the focus lies outside the child. No activation messages are repeated.
    if (child && GetActiveWindow() == mc->Frame && GetFocus() != child && !IsChild(child, GetFocus()))
      SetFocus(child);
    return;
  }
  // Read before any message goes out, because a handler could change the old child's state.
  bool carryMax = old && IsZoomed(old) && child;
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  // The two messages above ran the old child's procedure, which may have destroyed the client.
  if (!(mc = ClientOf(client))) return;
  // Must be set before the focus moves: the new child's WM_SETFOCUS compares itself with Active
  // and would otherwise start the activation over again.
  mc->Active = child;
  RefreshWindowMenu(client);
  if (!child) {
    mc->Maximized = false;
    UpdateFrameTitle(client);
    return;
  }
  TWnd* w = Find(child);
  if (!w) return;
  SetWindowPosInternal(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (carryMax) {
    // A maximised child hands the maximised state on.
    ShowWindow(child, SW_SHOWMAXIMIZED);
    // By now Active is the new child, so the WM_SIZE of the old one being restored does not clear
    // the client's maximised flag.
    if (IsWindow(old) && IsZoomed(old)) ShowWindow(old, SW_RESTORE);
  }
  if (!Find(child)) return;
  // The caption is drawn as active only while the frame itself is the active window.
  SendMessageW(child, WM_NCACTIVATE, GetActiveWindow() == mc->Frame, 0);
  SendMessageW(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  // A handler may have activated another child meanwhile, or the frame may be in the background;
  // in both cases the focus stays where it is.
  if ((mc = ClientOf(client)) && GetActiveWindow() == mc->Frame && mc->Active == child) SetFocus(child);
  UpdateFrameTitle(client);
}

// Steps through the children in z-order. With A, B, C from the top, going on from A activates B
// and sends A to the bottom, giving B, C, A. Going back activates the bottom one, A, and gives A,
// B, C again.
void ActivateNext(HWND client, HWND from, bool previous) {
  std::vector<HWND> kids = Children(client);
  if (kids.size() < 2) return;
  // Without a starting window, or with one that is not in the list, the topmost child is the
  // start.
  auto it = std::find(kids.begin(), kids.end(), from ? from : kids.front());
  if (it == kids.end()) it = kids.begin();
  HWND target;
  if (previous) {
    target = kids.back();
  } else {
    target = (it + 1 == kids.end()) ? kids.front() : *(it + 1);
  }
  if (!previous) {
    // The window left goes to the bottom, as on Windows.
    if (TWnd* w = Find(*it)) SetWindowPosInternal(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  ActivateChild(client, target);
}

RECT ClientArea(HWND client) {
  RECT r{};
  GetClientRect(client, &r);
  return r;
}

void RestoreMaximized(HWND client) {
  TMdiClient* mc = ClientOf(client);
  if (mc && mc->Active && IsZoomed(mc->Active)) ShowWindow(mc->Active, SW_RESTORE);
}

LRESULT Cascade(HWND client) {
  // Done before the children are collected and placed, because a maximised child would cover the
  // arrangement.
  RestoreMaximized(client);
  std::vector<HWND> kids = Children(client, false);
  if (kids.empty()) return FALSE;
  RECT area = ClientArea(client);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  int n = static_cast<int>(kids.size());
  // Leaves room for all the offsets but never goes below half the client. With a width of 800 and
  // a step of 30, three children are 740 wide; twenty would come to 230, so they get 400.
  int w = std::max<int>((area.right - area.left) - step * (n - 1), (area.right - area.left) / 2);
  int h = std::max<int>((area.bottom - area.top) - step * (n - 1), (area.bottom - area.top) / 2);
  // The bottom of the z-order first, so that the active window ends in
  // front and furthest down.
  int i = 0;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it, ++i) {
    // Offsets that would push a window past the edge wrap round. With 800 and a width of 400 the
    // range is 401, so the child at i = 14 lands at 420 % 401 = 19.
    int x = (step * i) % std::max(1, static_cast<int>(area.right - area.left) - w + 1);
    int y = (step * i) % std::max(1, static_cast<int>(area.bottom - area.top) - h + 1);
    SetWindowPos(*it, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

LRESULT Tile(HWND client, WPARAM how) {
  RestoreMaximized(client);
  std::vector<HWND> kids = Children(client, false);
  if (how & MDITILE_SKIPDISABLED)
    kids.erase(std::remove_if(kids.begin(), kids.end(), [](HWND h) { return !IsWindowEnabled(h); }), kids.end());
  if (kids.empty()) return FALSE;
  RECT area = ClientArea(client);
  int n = static_cast<int>(kids.size());
  int cw = area.right - area.left, ch = area.bottom - area.top;
  for (int i = 0; i < n; ++i) {
    // Horizontal tiling stacks rows of full width; otherwise the children stand side by side as
    // columns of full height.
    if (how & MDITILE_HORIZONTAL) {
      // Both edges are computed from the total, so neighbours meet exactly and the remainder of
      // the division is used up. A height of 100 for three children gives edges 0, 33, 66 and 100.
      int top = ch * i / n, bottom = ch * (i + 1) / n;
      SetWindowPos(kids[static_cast<std::size_t>(i)], nullptr, 0, top, cw, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      int left = cw * i / n, right = cw * (i + 1) / n;
      SetWindowPos(kids[static_cast<std::size_t>(i)], nullptr, left, 0, right - left, ch, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return TRUE;
}

LRESULT ArrangeIcons(HWND client) {
  RECT area = ClientArea(client);
  int slotW = 160, slotH = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
  int i = 0;
  for (HWND h : Children(client)) {
    if (!IsIconic(h)) continue;
    int perRow = std::max(1, static_cast<int>(area.right - area.left) / slotW);
    // Rows fill from the left and grow upwards from the bottom edge. In a client 500 wide three
    // slots fit, so the fourth icon starts a second row above the first.
    int x = (i % perRow) * slotW, y = area.bottom - slotH * (1 + i / perRow);
    SetWindowPos(h, nullptr, x, y, slotW, slotH, SWP_NOZORDER | SWP_NOACTIVATE);
    ++i;
  }
  return i;
}

HWND CreateChild(HWND client, const MDICREATESTRUCTW* mcs) {
  TMdiClient* mc = ClientOf(client);
  TWnd* cw = Find(client);
  if (!mc || !cw || !mcs) return nullptr;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME |
                WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  // With MDIS_ALLCHILDSTYLES the caller decides the styles apart from the two required ones.
  // Without it the child gets the standard frame and caption, and only the minimise, maximise and
  // scroll bar bits are taken from the caller.
  if (cw->Style & MDIS_ALLCHILDSTYLES) style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS;
  else style |= mcs->style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL);
  RECT area = ClientArea(client);
  int x = mcs->x, y = mcs->y, w = mcs->cx, h = mcs->cy;
  // A default x sets y as well, whatever the caller gave for it, and a default width below
  // likewise sets the height. Each further child is one step down and right, starting again once
  // half the client's height is reached.
  if (x == CW_USEDEFAULT) {
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    int n = static_cast<int>(Children(client).size());
    x = y = (step * n) % std::max(1, static_cast<int>(area.bottom - area.top) / 2);
  }
  if (w == CW_USEDEFAULT) {
    w = (area.right - area.left) * 3 / 4;
    h = (area.bottom - area.top) * 3 / 4;
  }
  // A new child comes up maximised while the active one is.
  bool maximize = (style & WS_MAXIMIZE) || (mc->Active && IsZoomed(mc->Active));
  // The new window does not exist yet, so the count is the next free position: with two children
  // in the list it gets FirstChild + 2.
  UINT id = mc->FirstChild + static_cast<UINT>(Children(client).size());
  // Created hidden and not maximised; the ShowWindow calls below then bring it up in its final
  // state, after MdiClient has been set.
  HWND child = CreateWindowExW(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style & ~(WS_VISIBLE | WS_MAXIMIZE), x, y,
                               w, h, client, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                               static_cast<HINSTANCE>(mcs->hOwner), const_cast<MDICREATESTRUCTW*>(mcs));
  if (!child) return nullptr;
  if (TWnd* c = Find(child)) c->MdiClient = client;
  // A child that starts minimised does not become the active one.
  if (style & WS_MINIMIZE) {
    ShowWindow(child, SW_SHOWMINNOACTIVE);
  } else {
    ShowWindow(child, maximize ? SW_SHOWMAXIMIZED : SW_SHOW);
    // Follows the ShowWindow call because activation rebuilds the window menu from Children, which
    // skips hidden windows.
    ActivateChild(client, child);
  }
  RefreshWindowMenu(client);
  // The child may have closed itself during activation; the caller then gets null and not a dead
  // handle.
  return IsWindow(child) ? child : nullptr;
}

LRESULT MdiClientProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TMdiClient* mc = ClientOf(Wnd);
  switch (Msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(L);
      TMdiClient fresh;
      fresh.Frame = GetParent(Wnd);
      // Without creation parameters the client still works, with a first id of 0 and no window
      // menu.
      if (cs && cs->lpCreateParams) {
        auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        fresh.FirstChild = ccs->idFirstChild;
        fresh.WindowMenu = static_cast<HMENU>(ccs->hWindowMenu);
      }
      // From here on ClientOf knows this window, which child creation and IsMdiChild depend on.
      Clients()[Wnd] = fresh;
      return 0;
    }
    case WM_NCDESTROY: Clients().erase(Wnd); return DefWindowProcW(Wnd, Msg, W, L);
    case WM_MDICREATE: return reinterpret_cast<LRESULT>(CreateChild(Wnd, reinterpret_cast<MDICREATESTRUCTW*>(L)));
    case WM_MDIDESTROY: {
      HWND child = reinterpret_cast<HWND>(W);
      if (!mc || !IsWindow(child)) return 0;
      // Read now, because the activation below may restore the window.
      bool wasMax = IsZoomed(child);
      if (mc->Active == child) {
        // Children are in z-order, so the successor is the topmost child other than the one
        // closing.
        std::vector<HWND> kids = Children(Wnd);
        HWND next = nullptr;
        for (HWND k : kids)
          if (k != child) {
            next = k;
            break;
          }
        if (next && wasMax) ShowWindow(next, SW_SHOWMAXIMIZED);
        // The successor is activated before the window is destroyed, so the closing child still
        // receives its deactivation messages. A null successor leaves the client with no active
        // child.
        ActivateChild(Wnd, next);
      }
      DestroyWindow(child);
      if ((mc = ClientOf(Wnd))) {
        // Children keep consecutive ids.
        UINT id = mc->FirstChild;
        // With ids F, F+1 and F+2, closing the middle one leaves F and F+2, which become F and
        // F+1. New ids are derived from the number of children, so a gap would lead to duplicates.
        for (HWND k : ChildrenById(Wnd)) SetWindowLongPtrW(k, GWLP_ID, id++);
        UpdateFrameTitle(Wnd);
        RefreshWindowMenu(Wnd);
      }
      return 0;
    }
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(W);
      // A handle that is not a child of this client is ignored.
      if (TWnd* c = Find(child); IsMdiChild(c) && c->Parent == Wnd) ActivateChild(Wnd, child);
      return 0;
    }
    case WM_MDIGETACTIVE:
      // The maximised flag is returned through L only when the caller passes a pointer.
      if (L) *reinterpret_cast<BOOL*>(L) = (mc && mc->Active && IsZoomed(mc->Active)) ? TRUE : FALSE;
      return reinterpret_cast<LRESULT>(mc ? mc->Active : nullptr);
    case WM_MDINEXT: ActivateNext(Wnd, reinterpret_cast<HWND>(W), L != 0); return 0;
    case WM_MDIMAXIMIZE: ShowWindow(reinterpret_cast<HWND>(W), SW_SHOWMAXIMIZED); return 0;
    case WM_MDIRESTORE: ShowWindow(reinterpret_cast<HWND>(W), SW_RESTORE); return 0;
    case WM_MDICASCADE: return Cascade(Wnd);
    case WM_MDITILE: return Tile(Wnd, W);
    case WM_MDIICONARRANGE: ArrangeIcons(Wnd); return 0;
    case WM_MDISETMENU: {
      // The frame's menu, the window menu, or both (nullptr: unchanged);
      // the caller redraws the menu bar.
      if (!mc) return 0;
      // The result is the frame menu in use before the call, so it is read before SetMenu replaces
      // it.
      HMENU old = mc->FrameMenu ? mc->FrameMenu : GetMenu(mc->Frame);
      if (W) {
        mc->FrameMenu = reinterpret_cast<HMENU>(W);
        SetMenu(mc->Frame, mc->FrameMenu);
      }
      if ((mc = ClientOf(Wnd)) && L && reinterpret_cast<HMENU>(L) != mc->WindowMenu) {
        // The old window menu loses its list of children before the new one takes over; an empty
        // list clears the entries.
        if (mc->WindowMenu && MenuBarHooks().SetWindowList)
          MenuBarHooks().SetWindowList(mc->WindowMenu, mc->FirstChild, {});
        mc->WindowMenu = reinterpret_cast<HMENU>(L);
      }
      RefreshWindowMenu(Wnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU:
      RefreshWindowMenu(Wnd);
      return reinterpret_cast<LRESULT>(mc ? (mc->FrameMenu ? mc->FrameMenu : GetMenu(mc->Frame)) : nullptr);
    case WM_SIZE: {
      // A maximised child follows the client's size.
      if (mc && mc->Active && IsZoomed(mc->Active)) {
        TWnd* c = Find(mc->Active);
        RECT r{0, 0, LOWORD(static_cast<std::uintptr_t>(L)), HIWORD(static_cast<std::uintptr_t>(L))};
        // Grows the rectangle by the child's border and caption, so its client area fills this one
        // exactly and its frame falls outside the visible part.
        AdjustWindowRectEx(&r, c->Style, FALSE, c->ExStyle);
        SetWindowPos(mc->Active, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Icons are placed from the bottom edge, which has just moved.
      ArrangeIcons(Wnd);
      return DefWindowProcW(Wnd, Msg, W, L);
    }
    case WM_SETFOCUS:
      // The client keeps the focus only when it has no active child or that child is minimised.
      if (mc && mc->Active && IsWindow(mc->Active) && !IsIconic(mc->Active)) SetFocus(mc->Active);
      return 0;
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

}  // namespace

void RegisterMdiClientClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MdiClientProc;
  // A class may name a system colour instead of a brush; the value is then the colour index plus
  // one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = u"MDICLIENT";
  RegisterSystemClass(wc);
}

void MdiActivateOnClick(TWnd* Target) {
  // Climbs from the clicked window to the nearest MDI child, so a click on a control inside a
  // child activates that child. If it is active already nothing is called, as ActivateChild could
  // take the focus away from the control.
  for (TWnd* w = Target; w; w = Find(w->Parent)) {
    if (IsMdiChild(w)) {
      TMdiClient* mc = ClientOf(w->Parent);
      if (mc && mc->Active != w->Handle) ActivateChild(w->Parent, w->Handle);
      return;
    }
  }
}

HWND MdiMaximizedChild(HWND Frame) {
  for (auto& [client, mc] : Clients())
    if (mc.Frame == Frame && mc.Active && IsZoomed(mc.Active)) return mc.Active;
  return nullptr;
}

std::u16string MdiFrameTitle(HWND Frame) {
  TWnd* f = Find(Frame);
  if (!f) return {};
  std::u16string title = f->Text;
  // A frame "Editor" with a maximised child "Notes" gives "Editor - [Notes]". A child without text
  // adds nothing.
  if (HWND child = MdiMaximizedChild(Frame)) {
    std::u16string childText = GetWindowTextString(child);
    if (!childText.empty()) title += u" - [" + childText + u"]";
  }
  return title;
}

LRESULT DefFrameProcW(HWND Frame, HWND Client, UINT Msg, WPARAM W, LPARAM L) {
  TMdiClient* mc = ClientOf(Client);
  switch (Msg) {
    case WM_COMMAND:
      if (mc) {
        UINT id = LOWORD(W);
        // The window list first: its ids may lie above 0xF000 (0xFF00 is
        // a usual first id).
        std::size_t count = Children(Client).size();
        // The range ends with the children that exist, nine at most: with three children only
        // FirstChild to FirstChild + 2 are taken as list entries.
        if (id >= mc->FirstChild && id < mc->FirstChild + std::min<std::size_t>(count, 9)) {
          // Children returns a copy, so the change of z-order made by activating a child does not
          // disturb the loop.
          for (HWND k : Children(Client))
            if (GetDlgCtrlID(k) == static_cast<int>(id)) {
              if (IsIconic(k)) ShowWindow(k, SW_RESTORE);
              ActivateChild(Client, k);
            }
          return 0;
        }
        if (id == mc->FirstChild + 9 && count > 9) {
          SelectWindowFromList(Frame, Client);
          return 0;
        }
        if (id >= 0xF000) {
          // A system command from the merged menu of a maximised child.
          if (mc->Active) SendMessageW(mc->Active, WM_SYSCOMMAND, W, L);
          return 0;
        }
      }
      return DefWindowProcW(Frame, Msg, W, L);
    case WM_SIZE:
      if (mc && IsWindow(Client)) MoveWindow(Client, 0, 0, LOWORD(static_cast<std::uintptr_t>(L)), HIWORD(static_cast<std::uintptr_t>(L)), TRUE);
      return DefWindowProcW(Frame, Msg, W, L);
    case WM_SETFOCUS:
      // The client's own WM_SETFOCUS hands the focus on to the active child.
      if (IsWindow(Client)) SetFocus(Client);
      return 0;
    case WM_NCACTIVATE:
      // Keeps the active child's caption in step with the frame's as the frame gains or loses
      // activation.
      if (mc && mc->Active && IsWindow(mc->Active)) SendMessageW(mc->Active, WM_NCACTIVATE, W, 0);
      return DefWindowProcW(Frame, Msg, W, L);
    case WM_SETTEXT: {
      // Runs first so that the frame's new text is stored when MdiFrameTitle builds the title from
      // it.
      LRESULT r = DefWindowProcW(Frame, Msg, W, L);
      if (TWnd* f = Find(Frame); f && f->Surface) CurrentBackend().SetSurfaceTitle(f->Surface, MdiFrameTitle(Frame));
      return r;
    }
    default: return DefWindowProcW(Frame, Msg, W, L);
  }
}

LRESULT DefMDIChildProcW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TWnd* w = Find(Wnd);
  if (!w) return 0;
  HWND client = w->Parent;
  switch (Msg) {
    case WM_CHILDACTIVATE: ActivateChild(client, Wnd); return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(Wnd, Msg, W, L);
      if (ClientOf(client)) {
        UpdateFrameTitle(client);
        RefreshWindowMenu(client);
      }
      return r;
    }
    case WM_SETFOCUS:
      // Focus arriving in another child, by whatever route, activates that child. ActivateChild
      // sets Active before it moves the focus, so the comparison fails the second time and the
      // exchange ends.
      if (TMdiClient* mc = ClientOf(client); mc && mc->Active != Wnd) ActivateChild(client, Wnd);
      return DefWindowProcW(Wnd, Msg, W, L);
    // Closing goes through the client, which picks a successor and renumbers the remaining
    // children; a direct DestroyWindow here would skip both.
    case WM_CLOSE: SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(Wnd), 0); return 0;
    case WM_SIZE: {
      LRESULT r = DefWindowProcW(Wnd, Msg, W, L);
      if (TMdiClient* mc = ClientOf(client)) {
        bool nowMax = W == SIZE_MAXIMIZED;
        // A child that is not active and is not being maximised leaves the flag alone, so
        // restoring a background window does not clear it.
        if (nowMax || mc->Active == Wnd) mc->Maximized = nowMax;
        UpdateFrameTitle(client);
      }
      return r;
    }
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(L);
      RECT r = ClientArea(client);
      // The maximum size is the client area plus the child's border and caption, with the position
      // moved up and left by the same amount, so that only the child's contents show.
      AdjustWindowRectEx(&r, w->Style, FALSE, w->ExStyle);
      mmi->ptMaxSize = POINT{r.right - r.left, r.bottom - r.top};
      mmi->ptMaxPosition = POINT{r.left, r.top};
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits may carry extra detail, as in SC_MOUSEMENU + HTSYSMENU below, and are
      // masked off before comparing.
      switch (W & 0xFFF0) {
        case SC_NEXTWINDOW: SendMessageW(client, WM_MDINEXT, reinterpret_cast<WPARAM>(Wnd), 0); return 0;
        case SC_PREVWINDOW: SendMessageW(client, WM_MDINEXT, reinterpret_cast<WPARAM>(Wnd), 1); return 0;
        case SC_MAXIMIZE: ShowWindow(Wnd, SW_SHOWMAXIMIZED); return 0;
        case SC_MINIMIZE:
          ShowWindow(Wnd, SW_MINIMIZE);
          // A minimised active child passes activation on and goes to the bottom of the z-order.
          // If it is the only child it stays the active one.
          if (TMdiClient* mc = ClientOf(client); mc && mc->Active == Wnd) ActivateNext(client, Wnd, false);
          ArrangeIcons(client);
          return 0;
        default: return DefWindowProcW(Wnd, Msg, W, L);
      }
    case WM_NCLBUTTONDOWN:
      // The caption buttons the layer draws.
      switch (W) {
        // The buttons are turned into WM_SYSCOMMAND sent to the window itself, so a procedure that
        // handles that message, to ask before closing for instance, also sees clicks on the
        // caption.
        case HTCLOSE: SendMessageW(Wnd, WM_SYSCOMMAND, SC_CLOSE, L); return 0;
        case HTMAXBUTTON: SendMessageW(Wnd, WM_SYSCOMMAND, IsZoomed(Wnd) ? SC_RESTORE : SC_MAXIMIZE, L); return 0;
        case HTMINBUTTON: SendMessageW(Wnd, WM_SYSCOMMAND, SC_MINIMIZE, L); return 0;
        case HTSYSMENU: SendMessageW(Wnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, L); return 0;
        default: return DefWindowProcW(Wnd, Msg, W, L);
      }
    case WM_NCLBUTTONDBLCLK:
      // A double click on the caption restores a maximised or minimised child and maximises a
      // normal one.
      if (W == HTCAPTION) SendMessageW(Wnd, WM_SYSCOMMAND, IsZoomed(Wnd) || IsIconic(Wnd) ? SC_RESTORE : SC_MAXIMIZE, L);
      return 0;
    default: return DefWindowProcW(Wnd, Msg, W, L);
  }
}

namespace {
// Messages whose parameters carry ANSI text for an ANSI procedure.
bool carriesAnsiText(UINT Msg) {
  // WM_SETTEXT is not in this list because the two callers convert its text themselves: it has to
  // pass through the wide procedures, which also update the frame title.
  switch (Msg) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: return true;
    default: return false;
  }
}
}  // namespace

LRESULT DefFrameProcA(HWND Frame, HWND Client, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_SETTEXT) {
    // The converted string lives until the call below returns, so the wide procedure must not keep
    // the pointer. A null text is passed on as an empty string.
    std::u16string text = L ? AnsiToWide(reinterpret_cast<const char*>(L)) : std::u16string();
    return DefFrameProcW(Frame, Client, Msg, W, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (carriesAnsiText(Msg)) return DefWindowProcA(Frame, Msg, W, L);
  return DefFrameProcW(Frame, Client, Msg, W, L);
}

LRESULT DefMDIChildProcA(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_SETTEXT) {
    std::u16string text = L ? AnsiToWide(reinterpret_cast<const char*>(L)) : std::u16string();
    return DefMDIChildProcW(Wnd, Msg, W, reinterpret_cast<LPARAM>(text.c_str()));
  }
  // These messages go straight to the ANSI default procedure; the rest carry no text and can use
  // the wide one.
  if (carriesAnsiText(Msg)) return DefWindowProcA(Wnd, Msg, W, L);
  return DefMDIChildProcW(Wnd, Msg, W, L);
}

// Meant for the message loop, before a key is dispatched: TRUE means the key was used up here.
// Ctrl+F4 closes the active child, and Ctrl+F6 or Ctrl+Tab moves to the next one, or to the
// previous one with Shift.
BOOL TranslateMDISysAccel(HWND Client, MSG* Msg) {
  if (!Msg || (Msg->message != WM_KEYDOWN && Msg->message != WM_SYSKEYDOWN)) return FALSE;
  TMdiClient* mc = ClientOf(Client);
  // With no active child, or a disabled one, the key is left to normal handling.
  if (!mc || !mc->Active || !IsWindowEnabled(mc->Active)) return FALSE;
  bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  bool alt = GetKeyState(VK_MENU) & 0x8000;
  // Ctrl must be held without Alt, which leaves Alt+F4 and combinations typed with AltGr alone.
  if (!ctrl || alt) return FALSE;
  WPARAM cmd = 0;
  switch (Msg->wParam) {
    case VK_F4: cmd = SC_CLOSE; break;
    case VK_F6:
    case VK_TAB: cmd = shift ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
    default: return FALSE;
  }
  // Goes to the child and not to the client, so the child's own procedure can act first;
  // DefMDIChildProcW then turns the next and previous commands into WM_MDINEXT.
  SendMessageW(mc->Active, WM_SYSCOMMAND, cmd, static_cast<LPARAM>(Msg->wParam));
  return TRUE;
}
