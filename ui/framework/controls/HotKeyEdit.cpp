// The hot-key edit: recording a combination from key presses.
#include "ui/framework/controls/HotKeyEdit.h"

#include "platform/controls/Controls.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/widgets/MenuShortCut.h"

namespace {

// Covers the general codes and the left and right variants, which are contiguous from VK_LSHIFT to
// VK_RMENU.
bool isModifier(WORD Key) {
  return Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU || (Key >= VK_LSHIFT && Key <= VK_RMENU);
}

constexpr TShiftState modifierBits = ssShift | ssAlt | ssCtrl;

// The modifiers held now, as the key messages' shift state.
TShiftState heldModifiers() {
  TShiftState s = 0;
  // A negative value means that the high bit is set: the key is down.
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// The text of a combination: the hot-key manager's once it is there,
// otherwise the modifiers and the key's name.
std::string hotKeyText(std::uint32_t Key) {
  if (FrameworkHooks().HotKeyToText) return FrameworkHooks().HotKeyToText(Key);
  std::string text = THotKey::ModifierText(static_cast<TShiftState>(Key & modifierBits)) +
                     ShortCutToText(ShortCut((Key >> 8) & 0xFF, 0));
  if (const std::uint32_t second = (Key >> 16) & 0xFF) text += ", " + ShortCutToText(ShortCut(second, 0));
  return text;
}

bool isChordPrefix(std::uint32_t Key) { return FrameworkHooks().IsChordPrefix && FrameworkHooks().IsChordPrefix(Key); }

}  // namespace

const TClassInfo& THotKey::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"THotKey", &TEdit::StaticClass(), [](TComponent* Owner) -> TComponent* { return new THotKey(Owner); },
                 {}};
    i.Properties.push_back(BoolProperty<THotKey>("SupportsComplexHotKeys", &THotKey::ReadSupportsComplexHotKeys,
                                                 &THotKey::WriteSupportsComplexHotKeys));
    return i;
  }();
  return info;
}

THotKey::THotKey(TComponent* AOwner) : TEdit(AOwner) {
  // Typed characters must not enter the text; it changes through SetText as keys are recorded.
  ReadOnly = true;
  SetHotKey(0);
  AutoSelect = false;
}

std::string THotKey::ModifierText(TShiftState Shift) {
  std::string text;
  if (Shift & ssCtrl) text += "Ctrl+";
  if (Shift & ssShift) text += "Shift+";
  if (Shift & ssAlt) text += "Alt+";
  return text;
}

void THotKey::CaretToEnd() {
  // Without a parent there is no caret to place.
  if (!Parent) return;
  const auto end = static_cast<std::int32_t>(PerformMessage(WM_GETTEXTLENGTH));
  SetSelStart(end);
}

// Caps Lock, Escape, Num Lock and Scroll Lock cannot be the main key and clear the combination, as
// 0 does. This also ends any wait for a second key, so RecordKey sets WaitingForSecondKey only
// after calling it.
void THotKey::SetHotKey(std::uint32_t Key) {
  const std::uint32_t key = (Key >> 8) & 0xFF;
  HotKey = key == VK_CAPITAL || key == VK_ESCAPE || key == VK_NUMLOCK || key == VK_SCROLL ? 0 : Key;
  SetText(HotKey ? hotKeyText(HotKey) : NoneText);
  WaitingForSecondKey = false;
  CaretToEnd();
}

// Handles a key press in one of three ways: it completes a waiting chord, shows the modifiers held
// so far, or records a key with its modifiers. HotKey stays 0 while only modifiers are down, which
// the key-up handling relies on.
void THotKey::RecordKey(TMessage& M) {
  const TShiftState shift = ShiftStateFromKeyData(M.LParam) & modifierBits;
  auto key = static_cast<WORD>(M.WParam);
  M.Result = 0;
  // The keypad 5 sends VK_CLEAR when Num Lock is off; it is recorded as the keypad digit unless
  // Alt alone is held.
  if (key == VK_CLEAR && shift != ssAlt) key = VK_NUMPAD0 + 5;
  if (WaitingForSecondKey) {
    // Fills byte 2 and keeps the first stroke: K (0x4B) in byte 1 followed by C (0x43) gives
    // 0x00434B00 plus the modifiers. The second stroke's own modifiers are not stored.
    if (!isModifier(key)) SetHotKey((HotKey & 0xFF00FFFFu) | (static_cast<std::uint32_t>(key & 0xFF) << 16));
    return;
  }
  if (isModifier(key)) {
    HotKey = 0;
    SetText(ModifierText(shift));
    CaretToEnd();
    return;
  }
  // A key that types a printable character is left alone (Space with
  // exactly Ctrl is taken). The translation leaves a pending dead key as it is.
  BYTE state[256] = {};
  GetKeyboardState(state);
  WORD chars[2] = {};
  const int n = ToAsciiEx(key, (static_cast<UINT>(M.LParam) >> 16) & 0xFF, state, chars, TOUNICODE_NOSTATECHANGE,
                          GetKeyboardLayout(0));
  // Ctrl+K translates to a control code below 32 and Tab to 9, so both are recorded, while a plain
  // A is not. With Alt held the character does not matter.
  const bool printable = n == 1 && chars[0] >= 32 && !(shift & ssAlt);
  if (printable && !(key == VK_SPACE && shift == ssCtrl)) return;
  HotKey = static_cast<std::uint32_t>(shift) | static_cast<std::uint32_t>(key & 0xFF) << 8;
  if (!isChordPrefix(HotKey)) {
    SetHotKey(HotKey);
    return;
  }
  if (!SupportsComplexHotKeys) {
    SetHotKey(0);
    return;
  }
  SetHotKey(HotKey);
  // The trailing comma shows that a second key is expected.
  SetText(GetText() + ", ");
  WaitingForSecondKey = true;
  CaretToEnd();
}

void THotKey::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: RecordKey(M); return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // No key was recorded, so the text falls back to the modifiers still held, or to NoneText
      // once the last is released.
      if (!WaitingForSecondKey && isModifier(static_cast<WORD>(M.WParam)) && HotKey == 0) {
        const std::string held = ModifierText(heldModifiers());
        SetText(held.empty() ? NoneText : held);
        CaretToEnd();
      }
      break;
    case WM_SYSCHAR: M.Result = 1; return;
    case WM_GETDLGCODE:
      TEdit::Dispatch(M);
      // Added after the inherited answer, so that Tab reaches RecordKey instead of moving the
      // focus.
      M.Result |= DLGC_WANTTAB;
      return;
    case WM_KILLFOCUS:
      // A chord left half entered is discarded whole, not kept as its first stroke.
      if (WaitingForSecondKey) {
        HotKey = 0;
        WaitingForSecondKey = false;
      }
      // Also removes a leftover such as "Ctrl+" when the focus leaves with a modifier down.
      if (HotKey == 0) SetText(NoneText);
      break;
    default: break;
  }
  TEdit::Dispatch(M);
}
