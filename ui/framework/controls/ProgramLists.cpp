// The program's list box with its own scroll bar, the list box that erases
// only below its items, the scroll bar with a page size, and the check list.
#include "ui/framework/controls/ProgramLists.h"

#include <algorithm>

#include "core/text/Colors.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/ListBoxes.h"

// ---- TListBoxEx ------------------------------------------------------------------------------

const TClassInfo& TListBoxEx::StaticClass() {
  static const TClassInfo info{"TListBoxEx", &TListBox::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TListBoxEx(o); },
                               TListBox::StaticClass().Properties};
  return info;
}

// The list owns the bar, which starts hidden until UpdateScrollBar finds it is needed. Data flows
// both ways: moving the bar sets the list's top index, and painting the list copies its top index
// back to the bar. The handle test keeps the bar from scrolling a list that has no window yet.
TListBoxEx::TListBoxEx(TComponent* AOwner) : TListBox(AOwner) {
  ScrollBar = new TScrollBarEx(this);
  ScrollBar->Vertical = true;
  ScrollBar->Visible = false;
  ScrollBar->OnChange = [this](TObject*) {
    if (HandleAllocated()) SetTopIndex(ScrollBar->Position);
  };
  WheelControl = ScrollBar;
}

void TListBoxEx::FillWindowParams(TCreateParams& Params) {
  TListBox::FillWindowParams(Params);
  // Without this the system's scroll bar would appear beside the program's own.
  Params.Style &= ~WS_VSCROLL;
}

// Only whole rows count: with a height of 100 and items 16 high, 6 rows fit, so a seventh item
// makes this true. The lower limit of 1 prevents a division by zero.
bool TListBoxEx::NeedsScrollBar() {
  const std::int32_t h = std::max(1, ReadItemHeight());
  return Height / h < Items->GetCount();
}

void TListBoxEx::UpdateScrollBar() {
  const std::int32_t h = std::max(1, ReadItemHeight());
  const std::int32_t rows = Height / h, count = Items->GetCount();
  // A list in several columns gets no vertical bar, and a list without a parent has nowhere to
  // place one.
  if (Columns > 1 || count <= rows || !Parent || !Visible) {
    ScrollBar->Hide();
    return;
  }
  const std::int32_t clientWidth = GetClientWidth(), clientHeight = GetClientHeight();
  const std::int32_t bw = GetSystemMetrics(SM_CXVSCROLL);
  // These fields are set directly, not through SetPosition, so OnChange does not fire and scroll
  // the list again from within its own painting. CalcLayout below then brings the parts into line
  // with them.
  ScrollBar->Max = count;
  ScrollBar->LargeChange = rows - 1;
  ScrollBar->PageSize = rows;
  ScrollBar->Position = GetTopIndex();
  if (ScrollBar->Parent != Parent) ScrollBar->SetParent(Parent);
  // The bar is a sibling of the list, so its place is in the parent's coordinates, inside the
  // list's border. With Left 10, Width 120, a client width of 116 and a bar 17 wide, the border is
  // 2 and the bar runs from 111 to 128, the client area's right edge.
  ScrollBar->SetBounds(Left + Width - (Width - clientWidth) / 2 - bw, Top + (Height - clientHeight) / 2, bw,
                       clientHeight);
  ScrollBar->CalcLayout(clientHeight);
  ScrollBar->Show();
  // As a sibling covering part of the list, the bar has to be above it in the window order to be
  // seen.
  ScrollBar->BringToFront();
  ScrollBar->Invalidate();
}

void TListBoxEx::Dispatch(TMessage& M) {
  TListBox::Dispatch(M);
  switch (M.Msg) {
    // Scrolling and item changes that repaint the list end up here, so the bar follows them
    // without hooks of its own. A hidden list gets no paint message, which is why hiding is
    // handled separately below.
    case WM_PAINT: UpdateScrollBar(); break;
    case cmVisibleChanged:
      if (!Visible) ScrollBar->Hide();
      break;
    default: break;
  }
}

// ---- TNonFlickListBox -------------------------------------------------------------------------

const TClassInfo& TNonFlickListBox::StaticClass() {
  static const TClassInfo info{"TNonFlickListBox", &TListBoxEx::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TNonFlickListBox(o); },
                               TListBox::StaticClass().Properties};
  return info;
}

TNonFlickListBox::TNonFlickListBox(TComponent* AOwner) : TListBoxEx(AOwner) {}

// The two marker values are tested before the colour is masked to its low 24 bits, since masking
// would turn both into black. The palette choice falls back to the window colour when no palette
// is active.
COLORREF TNonFlickListBox::ResolvedEraseColor() const {
  if (EraseColor == EraseSystemWindow) return ResolveColorToRGB(clWindow);
  if (EraseColor == EraseGuiPalette) {
    TColorManager* m = GetColorManager();
    if (m && m->ActivePalette) return static_cast<COLORREF>(m->ActivePalette->Entries[scPageBackground].Color & 0xFFFFFF);
    return ResolveColorToRGB(clWindow);
  }
  return static_cast<COLORREF>(EraseColor & 0xFFFFFF);
}

// Flicker comes from clearing rows that are about to be redrawn, so only the area below the last
// item is erased. With 5 items 16 high, the first at the top and a client height of 200, the rows
// cover 0 to 80 and the brush fills 80 to 200.
void TNonFlickListBox::Dispatch(TMessage& M) {
  if (M.Msg != WM_ERASEBKGND) {
    TListBoxEx::Dispatch(M);
    return;
  }
  auto dc = reinterpret_cast<HDC>(M.WParam);
  RECT client = GetClientRect();
  const std::int32_t itemsBottom =
      std::max(0, (Items->GetCount() - GetTopIndex()) * std::max(1, ReadItemHeight()));
  HRGN area = CreateRectRgnIndirect(&client);
  HRGN items = CreateRectRgn(0, 0, client.right, itemsBottom);
  // The client region is both source and result, so from here on area holds just the part outside
  // the items.
  CombineRgn(area, area, items, RGN_DIFF);
  HBRUSH brush = CreateSolidBrush(ResolvedEraseColor());
  FillRgn(dc, area, brush);
  DeleteObject(brush);
  DeleteObject(items);
  DeleteObject(area);
  // A nonzero answer tells Windows the background is done; the base class is not asked, as it
  // could erase the rows.
  M.Result = 1;
}

// ---- TScrollBar95 -------------------------------------------------------------------------------

const TClassInfo& TScrollBar95::StaticClass() {
  // Starts from the base class's properties and appends PageSize. Its writer goes through
  // WritePageSize, so a value set by property also reaches an existing window.
  static const TClassInfo info = [] {
    TClassInfo i{"TScrollBar95", &TScrollBar::StaticClass(),
                 [](TComponent* o) -> TComponent* { return new TScrollBar95(o); }, TScrollBar::StaticClass().Properties};
    TPropInfo page;
    page.Name = "PageSize";
    page.Kind = TPropKind::Integer;
    page.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TScrollBar95*>(o)->PageSize; };
    page.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TScrollBar95*>(o)->WritePageSize(static_cast<std::int32_t>(v)); };
    i.Properties.push_back(page);
    return i;
  }();
  return info;
}

TScrollBar95::TScrollBar95(TComponent* AOwner) : TScrollBar(AOwner) {}

// The value is kept even without a window, and BuildWindow sends it once there is one. SIF_PAGE
// alone leaves the range and position untouched. A negative value is sent as 0.
void TScrollBar95::WritePageSize(std::int32_t Value) {
  PageSize = Value;
  if (!HandleAllocated()) return;
  SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, static_cast<UINT>(std::max(0, Value)), 0, 0};
  SetScrollInfo(Handle, SB_CTL, &si, TRUE);
}

void TScrollBar95::BuildWindow() {
  TScrollBar::BuildWindow();
  if (HandleAllocated()) WritePageSize(PageSize);
}

void TScrollBar95::Dispatch(TMessage& M) {
  if (M.Msg != cnHScroll && M.Msg != cnVScroll) {
    TScrollBar::Dispatch(M);
    return;
  }
  std::int32_t pos = Position;
  switch (LOWORD(M.WParam)) {
    case scLineUp: pos -= SmallChange; break;
    case scLineDown: pos += SmallChange; break;
    case scPageUp: pos -= LargeChange; break;
    case scPageDown: pos += LargeChange; break;
    case scPosition:
    case scTrack: {
      // The message carries only 16 bits of the thumb position, so 70000 would arrive as 4464.
      // GetScrollInfo gives the full 32-bit value.
      SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(Handle, SB_CTL, &si);
      pos = si.nTrackPos;
      break;
    }
    case scTop: pos = Min; break;
    case scBottom: pos = Max; break;
    default: break;
  }
  // std::clamp needs its upper bound to be no less than the lower one, hence the inner max for a
  // Max below Min.
  pos = std::clamp(pos, Min, std::max(Min, Max));
  SetParams(pos, Min, Max);
}

// ---- TCheckListBox ------------------------------------------------------------------------------

const TClassInfo& TCheckListBox::StaticClass() {
  static const TClassInfo info{"TCheckListBox", &TListBox::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TCheckListBox(o); },
                               TListBox::StaticClass().Properties};
  return info;
}

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) {
  CheckWidth = GetSystemMetrics(SM_CXMENUCHECK);
  CheckHeight = GetSystemMetrics(SM_CYMENUCHECK);
}

void TCheckListBox::FillWindowParams(TCreateParams& Params) {
  TListBox::FillWindowParams(Params);
  // DrawItem paints the check boxes, which takes an owner-drawn list. A style that already asks
  // for fixed or variable owner drawing is kept.
  if (!(Params.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) Params.Style |= LBS_OWNERDRAWFIXED;
}

// States grows on demand, so items never touched read as unchecked. SetChecked relies on this
// growth: its call here makes the index valid before it writes.
std::int32_t TCheckListBox::GetChecked(std::int32_t Index) {
  if (Index < 0) return 0;
  if (States.size() <= static_cast<std::size_t>(Index)) States.resize(static_cast<std::size_t>(Index) + 1, 0);
  return States[static_cast<std::size_t>(Index)];
}

void TCheckListBox::SetChecked(std::int32_t Index, std::int32_t State) {
  if (Index < 0) return;
  const std::int32_t old = GetChecked(Index);
  const auto value = static_cast<std::uint8_t>(State & 0x7F);
  States[static_cast<std::size_t>(Index)] = value;
  if (old == value || !HandleAllocated()) return;
  RECT r = ItemRect(Index);
  // Only the box and its 2 pixel gap are repainted, not the item's text.
  r.right = r.left + CheckWidth + 2;
  InvalidateRect(Handle, &r, !(StyleFlags & sfOpaque));
  UpdateWindow(Handle);
}

// Both checked states go to 0 and unchecked goes to 1, so state 2 can only come from SetChecked.
// OnClickCheck fires here and not in SetChecked, so setting a state from code does not look like a
// click.
void TCheckListBox::ToggleCheck(std::int32_t Index) {
  SetChecked(Index, GetChecked(Index) == 0 ? 1 : 0);
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  if (Index >= 0 && Index < Items->GetCount()) {
    // Dispatch has already moved Rect right by CheckWidth + 2, so the strip for the box lies to
    // its left. With a CheckWidth of 13 and an item at 0, Rect starts at 15, the strip is 0 to 15
    // and the box starts at 1.
    RECT strip{Rect.left - CheckWidth - 2, Rect.top, Rect.left, Rect.bottom};
    RECT box{strip.left + (strip.right - strip.left - CheckWidth) / 2,
             strip.top + (strip.bottom - strip.top - CheckHeight) / 2, 0, 0};
    box.right = box.left + CheckWidth;
    box.bottom = box.top + CheckHeight;
    const std::int32_t checked = GetChecked(Index);
    UINT flags = DFCS_BUTTONCHECK;
    if (checked == 1 || checked == 2) flags |= DFCS_CHECKED;
    if (checked == 2) flags |= DFCS_INACTIVE;
    HDC dc = Canvas->DeviceContext();
    HBRUSH back = CreateSolidBrush(ResolveColorToRGB(Color));
    FillRect(dc, &strip, back);
    DeleteObject(back);
    DrawFrameControl(dc, &box, DFC_BUTTON, flags);
  }
  TListBox::DrawItem(Index, Rect, State);
}

void TCheckListBox::KeyPress(char& Key) {
  TListBox::KeyPress(Key);
  // Key is passed by reference, so it is tested after the base class, which may have changed it.
  if (Key == ' ') {
    const std::int32_t index = ReadItemIndex();
    if (index >= 0) ToggleCheck(index);
  }
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TListBox::MouseDown(Button, Shift, X, Y);
  const std::int32_t index = ItemAtPos(POINT{X, Y});
  if (index < 0 || index >= Items->GetCount()) return;
  const RECT r = ItemRect(index);
  // ItemRect still includes the strip, so the distance from its left edge tells a click on the box
  // from one on the text.
  if (X - r.left < CheckWidth + 2) ToggleCheck(index);
}

void TCheckListBox::Dispatch(TMessage& M) {
  if (M.Msg == cnDrawItem) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
    // The rectangle is narrowed before the base class passes it on, which reserves the strip that
    // DrawItem fills. The width must match the one used there and in MouseDown.
    d->rcItem.left += CheckWidth + 2;
  }
  TListBox::Dispatch(M);
}

void RegisterProgramLists() {
  for (const TClassInfo* info : {&TListBoxEx::StaticClass(), &TNonFlickListBox::StaticClass(),
                                 &TScrollBar95::StaticClass(), &TCheckListBox::StaticClass()})
    RegisterComponentClass(*info);
}
