#pragma once
// The state of a running menu: the chain of open menus (a window's bar or
// the first pop-up, then each sub-menu opened from it), the selected item of
// each, and what keys and the mouse do to them. It tells the owner window
// what happens (WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR) and says when
// an item is chosen or the menu closes; the loop around it owns the windows.
#include <vector>

#include "platform/menu/Menu.h"

constexpr UINT WM_MENUSELECT = 0x011F;

// WM_MENUCHAR answers (high word of the result).
constexpr LRESULT MNC_IGNORE = 0;
constexpr LRESULT MNC_CLOSE = 1;
constexpr LRESULT MNC_EXECUTE = 2;
constexpr LRESULT MNC_SELECT = 3;

// Time the pointer rests on an item before its sub-menu opens.
constexpr DWORD kMenuShowDelay = 400;

class TMenuTracker {
 public:
  enum class TState { Open, Closed, Chosen };
  struct TLevel {
    HMENU Menu;
    int Selected;  // -1: none
  };

  // RootIsBar: Root is a window's bar (left and right move along it, and
  // the pop-ups hang from it); else Root is a pop-up, opened at once.
  TMenuTracker(HWND Owner, HMENU Root, bool RootIsBar, bool SystemMenu = false);

  TState State() const { return State_; }
  UINT Chosen() const { return Chosen_; }
  const std::vector<TLevel>& Levels() const { return Levels_; }
  // A sub-menu waits for the pointer to rest long enough (see Tick).
  bool HoverPending() const { return HoverPending_; }

  // Alt or F10: the bar's first usable item selected, nothing open.
  void SelectFirst();
  // A virtual key (arrows, Enter, Esc) or a typed character (access keys).
  void Key(int Vk);
  void Char(char16_t Ch);
  // The pointer over item Index (-1: over none) of open level Level, at
  // time Now; Tick opens a rested-on item's sub-menu once the delay passed.
  void Hover(std::size_t Level, int Index, DWORD Now);
  void Tick(DWORD Now);
  // A button pressed or released over item Index of Level; a press outside
  // every open menu (Level past the end) closes.
  void Press(std::size_t Level, int Index);
  void Release(std::size_t Level, int Index);
  void Close();

 private:
  bool Usable(HMENU Menu, int Index) const;
  int Step(HMENU Menu, int From, int Dir) const;
  void Select(std::size_t Level, int Index, bool ByMouse = false);
  bool OpenSub(std::size_t Level, bool SelectFirst);
  void CloseAbove(std::size_t Level);
  void Execute(std::size_t Level, int Index);
  void MoveAlongBar(int Dir);

  HWND Owner_;
  bool Bar_;
  bool System_;
  std::vector<TLevel> Levels_;
  TState State_ = TState::Open;
  UINT Chosen_ = 0;
  // The item the pointer rests on, and since when.
  std::size_t HoverLevel_ = 0;
  int HoverIndex_ = -1;
  DWORD HoverSince_ = 0;
  bool HoverPending_ = false;
};
