#pragma once
// The program's own list controls over the standard ones: a list box that
// shows the program's scroll bar instead of the system's (and a variant that
// erases only below its items), a scroll bar with a page size and 32-bit
// thumb tracking, and a list box with a check box before each item.
#include <cstdint>
#include <vector>

#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/controls/StdCtrls.h"

class TListBoxEx : public TListBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TListBoxEx(TComponent* AOwner);
  TScrollBarEx* ScrollBar = nullptr;  // owned by the list box, placed on its parent

  void FillWindowParams(TCreateParams& Params) override;
  // More items than whole rows fit.
  bool NeedsScrollBar();
  // Shows and places the bar for the current items, or hides it.
  void UpdateScrollBar();

 protected:
  void Dispatch(TMessage& Message) override;
};

// EraseColor values with a meaning of their own.
constexpr std::int32_t EraseSystemWindow = static_cast<std::int32_t>(0x80000000);
constexpr std::int32_t EraseGuiPalette = static_cast<std::int32_t>(0xFF000000);

class TNonFlickListBox : public TListBoxEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TNonFlickListBox(TComponent* AOwner);
  std::int32_t EraseColor = EraseSystemWindow;
  // EraseColor as a colour to paint with.
  COLORREF ResolvedEraseColor() const;

 protected:
  void Dispatch(TMessage& Message) override;
};

class TScrollBar95 : public TScrollBar {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TScrollBar95(TComponent* AOwner);
  std::int32_t PageSize = 18;
  std::int32_t ReadPageSize() const { return PageSize; }
  void WritePageSize(std::int32_t Value);
  void BuildWindow() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// Check states: 0 unchecked, 1 checked, 2 checked and greyed.
class TCheckListBox : public TListBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCheckListBox(TComponent* AOwner);
  std::int32_t CheckWidth = 0, CheckHeight = 0;
  TNotifyEvent OnClickCheck;
  std::vector<std::uint8_t> States;

  void FillWindowParams(TCreateParams& Params) override;
  std::int32_t GetChecked(std::int32_t Index);
  void SetChecked(std::int32_t Index, std::int32_t State);
  void ToggleCheck(std::int32_t Index);
  void DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State) override;
  void KeyPress(char& Key) override;

 protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

void RegisterProgramLists();
