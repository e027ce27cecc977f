#pragma once
// The state of one list box window: its items, the selection (single,
// multiple or extended), the caret and anchor, the top row and the geometry
// of rows and columns. ListBox.cpp is the window procedure around it; the
// combo box reaches the list of its drop-down through the calls below.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/ListBoxes.h"
#include "platform/gdi/Gdi.h"

struct TListItem {
  std::u16string Text;
  ULONG_PTR Data = 0;
  bool Selected = false;
  std::int32_t Height = 0;  // owner-draw variable lists only
  std::string SortKey;      // sorted lists with strings: the text's collation key
};

class TListBoxState {
 public:
  TListBoxState(HWND Window, DWORD Style);
  ~TListBoxState();
  TListBoxState(const TListBoxState&) = delete;
  TListBoxState& operator=(const TListBoxState&) = delete;

  enum class TSelection : std::uint8_t { None, Single, Multiple, Extended };

  HWND Window;
  DWORD Style;
  HWND Notify = nullptr;      // the window told of changes (the parent, or the combo box)
  HWND Combo = nullptr;       // the combo box whose drop-down this is
  HFONT Font = nullptr;
  LCID Locale;
  std::vector<TListItem*> Items;  // owned; pointers so that inserting moves little
  std::int32_t CurSel = -1;       // single selection
  std::int32_t Caret = -1;
  std::int32_t Anchor = -1;
  std::int32_t Top = 0;
  std::int32_t ItemHeight = 16;
  // The window height last asked for; the integral height cuts it to whole rows.
  std::int32_t RequestedHeight = -1;
  std::int32_t ColumnWidth = 64;
  std::int32_t WheelRest = 0;
  bool Focused = false;
  bool Redraw = true;
  bool Tracking = false;          // a press is being followed with the pointer captured
  // Where the press was and whether the list scrolled under it: until the
  // pointer moves away from there, the pressed item stays the chosen one.
  POINT PressPoint{0, 0};
  bool PressScrolled = false;
  bool CaretShown = false;        // the focus rectangle is drawn (a key was used)
  std::u16string Typed;           // type-ahead prefix
  DWORD TypedTime = 0;
  bool ScrollV = false, ScrollH = false;  // the window was made with these bars

  TSelection Mode() const;
  bool OwnerDraw() const { return (Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  bool Variable() const { return (Style & LBS_OWNERDRAWVARIABLE) != 0; }
  bool HasStrings() const { return !OwnerDraw() || (Style & LBS_HASSTRINGS); }
  // A no-data list keeps neither texts nor data: the owner draws each row
  // from its own store and sets only the number of rows.
  bool NoData() const {
    return (Style & LBS_NODATA) && (Style & LBS_OWNERDRAWFIXED) && !(Style & (LBS_HASSTRINGS | LBS_SORT));
  }
  bool MultiColumn() const { return (Style & LBS_MULTICOLUMN) != 0; }
  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
  bool Valid(std::int32_t Index) const { return Index >= 0 && Index < Count(); }

  // ---- items ----
  std::int32_t SortedPosition(const std::u16string& Text, ULONG_PTR Data);
  std::int32_t InsertItem(std::int32_t Index, std::u16string Text, ULONG_PTR Data);
  std::int32_t DeleteItem(std::int32_t Index);
  void Reset();
  // No-data lists: Count items, the selection past the end dropped.
  std::int32_t SetCount(std::int32_t Count);
  // Prefix (Exact false) or whole-text search after Start, wrapping; -1 when none.
  std::int32_t Find(std::int32_t Start, const std::u16string& Text, bool Exact) const;

  // ---- selection ----
  bool IsSelected(std::int32_t Index) const;
  std::int32_t SelectedCount() const;
  // Selects exactly Index (single lists: the current selection).
  void SelectOnly(std::int32_t Index);
  void SelectRange(std::int32_t From, std::int32_t To, bool Select);
  void SetCaret(std::int32_t Index);

  // ---- geometry ----
  RECT Client() const;
  std::int32_t HeightOf(std::int32_t Index) const;
  std::int32_t RowsPerColumn() const;
  // Whole rows (or columns of a multi-column list) that fit.
  std::int32_t VisibleCount() const;
  std::int32_t MaxTop() const;
  RECT ItemRect(std::int32_t Index) const;
  // The item under a client point; Outside tells a point beyond the items.
  std::int32_t ItemAt(POINT P, bool& Outside) const;
  void SetTop(std::int32_t Index);
  void EnsureVisible(std::int32_t Index);
  void UpdateScrollBars();
  void InvalidateItem(std::int32_t Index);
  void InvalidateAll();

  // ---- notifications and drawing ----
  void NotifyParent(WORD Code) const;
  void MeasureItem(std::int32_t Index);
  void Paint(HDC DC);
  void DrawItem(HDC DC, std::int32_t Index, UINT Action);
};

// The state of a list box window (also of a combo box's drop-down list).
TListBoxState* ListBoxStateOf(HWND Window);
// The list box procedure, for the combo box's drop-down list.
LRESULT ListBoxProc(HWND Window, UINT Msg, WPARAM W, LPARAM L);
