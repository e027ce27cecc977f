// Keyboard and mouse navigation over open menus. Separators and disabled
// items are never selected by the keys; the mouse may rest on a disabled
// item (it shows as selected) but cannot choose it.
#include "platform/menu/MenuTracker.h"

#include <cwctype>

#include "platform/keyboard/VirtualKeys.h"

namespace {

constexpr UINT kNone = 0xFFFFFFFF;

// The item's type and state flags together (GetMenuState would put a
// sub-menu's item count over the type bits).
UINT StateOf(HMENU Menu, int Index) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE;
  if (Index < 0 || !GetMenuItemInfoW(Menu, static_cast<UINT>(Index), TRUE, &info)) return kNone;
  return info.fType | info.fState;
}

// The access key of a caption: the character after a single "&".
char16_t AccessKey(const std::u16string& Text) {
  for (std::size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != u'&') continue;
    if (Text[i + 1] != u'&') return Text[i + 1];
    ++i;
  }
  return 0;
}

std::u16string TextOf(HMENU Menu, int Index) {
  int n = GetMenuStringW(Menu, static_cast<UINT>(Index), nullptr, 0, MF_BYPOSITION);
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  GetMenuStringW(Menu, static_cast<UINT>(Index), text.data(), n + 1, MF_BYPOSITION);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

char16_t Fold(char16_t C) { return static_cast<char16_t>(std::towlower(static_cast<wint_t>(C))); }

}  // namespace

TMenuTracker::TMenuTracker(HWND Owner, HMENU Root, bool RootIsBar, bool SystemMenu)
    : Owner_(Owner), Bar_(RootIsBar), System_(SystemMenu) {
  Levels_.push_back({Root, -1});
  if (!RootIsBar)
    SendMessageW(Owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Root), MAKELONG(0, System_ ? 1 : 0));
}

bool TMenuTracker::Usable(HMENU Menu, int Index) const {
  UINT state = StateOf(Menu, Index);
  return state != kNone && !(state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// The next usable item from From in direction Dir, wrapping; -1 when none.
int TMenuTracker::Step(HMENU Menu, int From, int Dir) const {
  int count = GetMenuItemCount(Menu);
  if (count <= 0) return -1;
  int i = From < 0 ? (Dir > 0 ? -1 : count) : From;
  for (int n = 0; n < count; ++n) {
    i = ((i + Dir) % count + count) % count;
    if (Usable(Menu, i)) return i;
  }
  return -1;
}

void TMenuTracker::Select(std::size_t Level, int Index, bool ByMouse) {
  CloseAbove(Level);
  TLevel& level = Levels_[Level];
  if (level.Selected == Index) return;
  level.Selected = Index;
  if (Index < 0) return;
  UINT state = StateOf(level.Menu, Index);
  HMENU sub = GetSubMenu(level.Menu, Index);
  UINT item = sub ? static_cast<UINT>(Index) : GetMenuItemID(level.Menu, Index);
  UINT flags = (state & ~(MF_POPUP | MF_HILITE | MF_MOUSESELECT | MF_SYSMENU)) | MF_HILITE | (sub ? MF_POPUP : 0) | (ByMouse ? MF_MOUSESELECT : 0) |
               (System_ ? MF_SYSMENU : 0);
  SendMessageW(Owner_, WM_MENUSELECT, MAKEWPARAM(static_cast<int>(item & 0xFFFF), static_cast<int>(flags)),
               reinterpret_cast<LPARAM>(level.Menu));
}

// Opens the sub-menu of the selected item of Level.
bool TMenuTracker::OpenSub(std::size_t Level, bool SelectFirst) {
  CloseAbove(Level);
  const TLevel& level = Levels_[Level];
  HMENU sub = level.Selected >= 0 ? GetSubMenu(level.Menu, level.Selected) : nullptr;
  if (!sub || !Usable(level.Menu, level.Selected)) return false;
  SendMessageW(Owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
               MAKELONG(static_cast<WORD>(level.Selected), System_ ? 1 : 0));
  Levels_.push_back({sub, -1});
  if (SelectFirst) Select(Levels_.size() - 1, Step(sub, -1, 1));
  return true;
}

void TMenuTracker::CloseAbove(std::size_t Level) {
  if (Levels_.size() > Level + 1) Levels_.resize(Level + 1);
}

void TMenuTracker::Execute(std::size_t Level, int Index) {
  if (!Usable(Levels_[Level].Menu, Index)) return;
  Select(Level, Index);
  if (GetSubMenu(Levels_[Level].Menu, Index)) {
    OpenSub(Level, true);
    return;
  }
  Chosen_ = GetMenuItemID(Levels_[Level].Menu, Index);
  State_ = TState::Chosen;
  Levels_.resize(1);
}

void TMenuTracker::MoveAlongBar(int Dir) {
  bool wasOpen = Levels_.size() > 1;
  int next = Step(Levels_[0].Menu, Levels_[0].Selected, Dir);
  if (next < 0) return;
  Select(0, next);
  if (wasOpen) OpenSub(0, true);
}

void TMenuTracker::Close() {
  if (State_ == TState::Open) State_ = TState::Closed;
  Levels_.resize(1);
}

void TMenuTracker::SelectFirst() {
  CloseAbove(0);
  Select(0, Step(Levels_[0].Menu, -1, 1));
}

void TMenuTracker::Key(int Vk) {
  if (State_ != TState::Open) return;
  std::size_t top = Levels_.size() - 1;
  TLevel& level = Levels_[top];
  bool onBar = Bar_ && top == 0;
  switch (Vk) {
    case VK_UP:
    case VK_DOWN:
      if (onBar) {
        if (level.Selected < 0) Select(0, Step(level.Menu, -1, 1));
        OpenSub(0, true);
      } else {
        Select(top, Step(level.Menu, level.Selected, Vk == VK_DOWN ? 1 : -1));
      }
      break;
    case VK_LEFT:
      if (onBar) MoveAlongBar(-1);
      else if (top > (Bar_ ? 1u : 0u)) CloseAbove(top - 1);
      else if (Bar_) MoveAlongBar(-1);
      break;
    case VK_RIGHT:
      if (onBar) MoveAlongBar(1);
      else if (!OpenSub(top, true) && Bar_) MoveAlongBar(1);
      break;
    case VK_RETURN:
      if (level.Selected >= 0) Execute(top, level.Selected);
      else if (onBar) Close();
      break;
    case VK_ESCAPE:
      // One level back; from the bar or the first pop-up the menu closes.
      if (top == 0) Close();
      else CloseAbove(top - 1);
      break;
    case VK_MENU:
    case VK_F10:
      Close();
      break;
    default:
      break;
  }
}

void TMenuTracker::Char(char16_t Ch) {
  if (State_ != TState::Open) return;
  std::size_t top = Levels_.size() - 1;
  TLevel& level = Levels_[top];
  int count = GetMenuItemCount(level.Menu);
  // Items drawn by the program are matched by the program (WM_MENUCHAR);
  // the others by their captions, disabled ones left out.
  std::vector<int> matches;
  for (int i = 0; i < count; ++i) {
    UINT state = StateOf(level.Menu, i);
    if (state & MF_OWNERDRAW) continue;
    if (Usable(level.Menu, i) && Fold(AccessKey(TextOf(level.Menu, i))) == Fold(Ch)) matches.push_back(i);
  }
  if (matches.size() == 1) {
    Execute(top, matches[0]);
    return;
  }
  if (matches.size() > 1) {
    int next = matches[0];
    for (int m : matches)
      if (m > level.Selected) {
        next = m;
        break;
      }
    Select(top, next);
    return;
  }
  UINT kind = (Bar_ && top == 0) ? 0 : MF_POPUP;
  if (System_) kind |= MF_SYSMENU;
  auto answer = static_cast<std::uintptr_t>(SendMessageW(
      Owner_, WM_MENUCHAR, MAKEWPARAM(Ch, static_cast<int>(kind)), reinterpret_cast<LPARAM>(level.Menu)));
  int position = LOWORD(answer);
  switch (HIWORD(answer)) {
    case MNC_CLOSE:
      Close();
      break;
    case MNC_EXECUTE:
      if (position < count) Execute(top, position);
      break;
    case MNC_SELECT:
      if (position < count && Usable(level.Menu, position)) Select(top, position);
      break;
    default:  // MNC_IGNORE
      break;
  }
}

void TMenuTracker::Hover(std::size_t Level, int Index, DWORD Now) {
  if (State_ != TState::Open || Level >= Levels_.size()) return;
  // On the bar the pointer only moves the open pop-up along.
  if (Bar_ && Level == 0) {
    if (Levels_.size() > 1 && Index >= 0 && Index != Levels_[0].Selected) {
      Select(0, Index, true);
      OpenSub(0, false);
    }
    return;
  }
  // Resting on the item whose sub-menu is open keeps it open.
  if (Index >= 0 && Levels_[Level].Selected == Index && Levels_.size() > Level + 1) return;
  if (Index < 0 && Levels_.size() > Level + 1) return;  // off the items: the open sub-menu stays
  Select(Level, Index, true);
  HoverLevel_ = Level;
  HoverIndex_ = Index;
  HoverSince_ = Now;
  HoverPending_ = Index >= 0 && GetSubMenu(Levels_[Level].Menu, Index);
}

void TMenuTracker::Tick(DWORD Now) {
  if (!HoverPending_ || State_ != TState::Open || Now - HoverSince_ < kMenuShowDelay) return;
  HoverPending_ = false;
  if (HoverLevel_ < Levels_.size() && Levels_[HoverLevel_].Selected == HoverIndex_) OpenSub(HoverLevel_, false);
}

void TMenuTracker::Press(std::size_t Level, int Index) {
  if (State_ != TState::Open) return;
  if (Level >= Levels_.size()) {
    Close();
    return;
  }
  if (Index < 0) return;
  if (GetSubMenu(Levels_[Level].Menu, Index)) {
    // A press on the item whose sub-menu is open closes it (on the bar the
    // whole menu); elsewhere it opens at once.
    if (Levels_[Level].Selected == Index && Levels_.size() > Level + 1) {
      if (Bar_ && Level == 0) Close();
      else CloseAbove(Level);
      return;
    }
    Select(Level, Index, true);
    OpenSub(Level, false);
  } else {
    Select(Level, Index, true);
  }
}

void TMenuTracker::Release(std::size_t Level, int Index) {
  if (State_ != TState::Open || Level >= Levels_.size() || Index < 0) return;
  bool sub = GetSubMenu(Levels_[Level].Menu, Index) != nullptr;
  // Releasing on a sub-menu item (the one the press opened among them)
  // keeps the menu open; on a command item it chooses (a disabled one:
  // nothing).
  if (sub) return;
  Execute(Level, Index);
}
