// The program's combo box and the preview hint beside its open list.
#include "ui/framework/controls/AdvComboBox.h"

#include "platform/controls/ListBoxes.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/framework/controls/FrameworkHooks.h"

// ---- TAdvComboBox -------------------------------------------------------------------------------

const TClassInfo& TAdvComboBox::StaticClass() {
  // The published properties are those of TComboBoxW, passed on unchanged.
  static const TClassInfo info{"TAdvComboBox", &TComboBoxW::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TAdvComboBox(o); },
                               TComboBoxW::StaticClass().Properties};
  return info;
}

TAdvComboBox::TAdvComboBox(TComponent* AOwner) : TComboBoxW(AOwner) {}

void TAdvComboBox::HandleMessage(TMessage& M) {
  switch (M.Msg) {
    case WM_SETTEXT:
      // A cancelled selection does not replace what was typed.
      if (Style == csDropDown && IgnoreSelChange) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case cnKeyDown:
    case cnSysKeyDown:
      // An up or down arrow on a closed list opens it and goes no further, so the key does not
      // also move the selection. Once the list is open the arrows reach the base class as usual.
      if ((M.WParam == VK_UP || M.WParam == VK_DOWN) && HandleAllocated() && !GetDroppedDown()) {
        SetDroppedDown(true);
        M.Result = 0;
        return;
      }
      break;
    default: break;
  }
  TComboBoxW::HandleMessage(M);
}

// The notification code is in the high word of WParam. A cancel sets IgnoreSelChange, which lasts
// until the next selection change consumes it or the list drops down again; the notifications that
// return early never reach the base class.
void TAdvComboBox::Dispatch(TMessage& M) {
  if (M.Msg == cnCommand) {
    switch (HIWORD(M.WParam)) {
      case CBN_DROPDOWN:
        IgnoreSelChange = false;
        if (FrameworkHooks().PlaySoundEvent) FrameworkHooks().PlaySoundEvent(DropDownSoundEvent);
        break;
      case CBN_CLOSEUP:
        if (OnCloseUp) OnCloseUp(this);
        break;
      case CBN_SELENDCANCEL: IgnoreSelChange = true; return;
      case CBN_SELCHANGE:
        if (IgnoreSelChange) {
          IgnoreSelChange = false;
          return;
        }
        // Changes made while the list is still open are held back, so moving through the items
        // does not notify anyone.
        if (GetDroppedDown()) return;
        break;
      default: break;
    }
  }
  TComboBoxW::Dispatch(M);
}

// ---- TComboBoxHint ------------------------------------------------------------------------------

const TClassInfo& TComboBoxHint::StaticClass() {
  // A hint created through this class info has no Combo and no OnPaintItem: ShowBeside then
  // returns at once and Paint falls back to the base class.
  static const TClassInfo info{"TComboBoxHint", &THintWindow::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TComboBoxHint(o); }, {}};
  return info;
}

TComboBoxHint::TComboBoxHint(TAdvComboBox* ACombo, std::int32_t Width, std::int32_t Height, TPaintItemEvent PaintItem)
    : THintWindow(ACombo), OnPaintItem(std::move(PaintItem)), HintWidth(Width), HintHeight(Height), Combo(ACombo) {
  // Replaces whatever handlers the combo had for these two events. They capture this hint, so it
  // must exist for as long as the combo can raise them.
  Combo->OnDropDown = [this](TObject*) { ShowBeside(); };
  Combo->OnCloseUp = [this](TObject*) { HideHint(); };
}

// Puts the hint right of the list unless it would run off the screen and the combo sits in the
// right half. On a screen 1920 wide starting at 0, a combo from 1700 to 1800 with a list of 150
// and a hint of 200 would reach 2050, so the hint moves left to 1500.
POINT TComboBoxHint::Placement(const RECT& ComboScreen, std::int32_t DropWidth, std::int32_t HintWidth) {
  std::int32_t left = ComboScreen.left + DropWidth;
  const std::int32_t centre = (ComboScreen.left + ComboScreen.right) / 2;
  if (left + HintWidth > ScreenLeft + ScreenWidth && centre > ScreenWidth / 2) left = ComboScreen.left - HintWidth;
  return POINT{left, ComboScreen.bottom};
}

void TComboBoxHint::ShowBeside() {
  if (!Combo || !Combo->HandleAllocated()) return;
  SetColor(clInfoBk);
  RECT r;
  GetWindowRect(Combo->Handle, &r);
  const std::int32_t drop = Combo->DroppedWidth > 0 ? Combo->DroppedWidth : Combo->Width;
  const POINT at = Placement(RECT{r.left, r.top, r.left + Combo->Width, r.top + Combo->Height}, drop, HintWidth);
  SetBounds(at.x, at.y, HintWidth, HintHeight);
  // Shown without activation, so the combo keeps the focus and its list stays open.
  SetWindowPos(GetHandle(), HWND_TOPMOST, at.x, at.y, HintWidth, HintHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // No item counts as painted yet, so the first idle step repaints if one is selected.
  LastIndex = -1;
  // The idle handler is saved only on the first show. A second save would store the hint's own
  // handler in PrevIdle, and IdleStep would then call itself without end.
  if (!Shown && App) {
    PrevIdle = App->OnIdle;
    App->OnIdle = [this] { IdleStep(); };
  }
  Shown = true;
}

void TComboBoxHint::HideHint() {
  // Restored only while Shown, since otherwise PrevIdle is empty and would wipe out the
  // application's handler.
  if (Shown && App) App->OnIdle = PrevIdle;
  PrevIdle = nullptr;
  Shown = false;
  if (HandleAllocated()) ShowWindow(Handle, SW_HIDE);
}

void TComboBoxHint::IdleStep() {
  const std::int32_t index = Combo && Combo->HandleAllocated() ? Combo->GetItemIndex() : -1;
  if (index != LastIndex) {
    // Stored before Update, because Paint passes LastIndex on to the handler.
    LastIndex = index;
    Invalidate();
    Update();
  }
  // The handler that was there before still gets its turn on every idle step.
  if (PrevIdle) PrevIdle();
}

void TComboBoxHint::Paint() {
  if (!OnPaintItem) {
    THintWindow::Paint();
    return;
  }
  Canvas->Brush->WriteColor(Color);
  RECT r{0, 0, Width, Height};
  Canvas->FillRect(r);
  // The index is -1 when no item is selected, so the handler must accept that value.
  OnPaintItem(this, Canvas.get(), LastIndex, r);
}

void RegisterAdvComboBox() {
  RegisterComponentClass(TAdvComboBox::StaticClass());
}
