/*
 * Turns raw key events into the key and character messages a window receives. Translate is the
 * main path: it picks a virtual key through VirtualKeyFromKeysym, updates the 256-byte State
 * table, appends key messages to Keys, and for a press also works out what belongs in Chars. State
 * and the pending dead key carry over from one call to the next, so events must be fed in the
 * order they happened, releases included. The lookup functions at the top hold no state, and the
 * keyboard layout code uses some of them as well.
 */
#include "platform/window/Keyboard.h"

#include "platform/backend/Backend.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace {

struct TVkEntry {
  std::uint32_t Keysym;
  int Vk;
};

// Keys that are the same on every layout.
constexpr TVkEntry fixedKeys[] = {
    {XKB_KEY_BackSpace, VK_BACK},     {XKB_KEY_Tab, VK_TAB},           {XKB_KEY_ISO_Left_Tab, VK_TAB},
    {XKB_KEY_Return, VK_RETURN},      {XKB_KEY_KP_Enter, VK_RETURN},   {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_space, VK_SPACE},        {XKB_KEY_Pause, VK_PAUSE},       {XKB_KEY_Caps_Lock, VK_CAPITAL},
    {XKB_KEY_Prior, VK_PRIOR},        {XKB_KEY_Next, VK_NEXT},         {XKB_KEY_End, VK_END},
    {XKB_KEY_Home, VK_HOME},          {XKB_KEY_Left, VK_LEFT},         {XKB_KEY_Up, VK_UP},
    {XKB_KEY_Right, VK_RIGHT},        {XKB_KEY_Down, VK_DOWN},         {XKB_KEY_Print, VK_SNAPSHOT},
    {XKB_KEY_Insert, VK_INSERT},      {XKB_KEY_Delete, VK_DELETE},     {XKB_KEY_Help, VK_HELP},
    {XKB_KEY_Super_L, VK_LWIN},       {XKB_KEY_Super_R, VK_RWIN},      {XKB_KEY_Menu, VK_APPS},
    {XKB_KEY_KP_Multiply, VK_MULTIPLY}, {XKB_KEY_KP_Add, VK_ADD},      {XKB_KEY_KP_Separator, VK_SEPARATOR},
    {XKB_KEY_KP_Subtract, VK_SUBTRACT}, {XKB_KEY_KP_Decimal, VK_DECIMAL}, {XKB_KEY_KP_Delete, VK_DELETE},
    {XKB_KEY_KP_Divide, VK_DIVIDE},   {XKB_KEY_KP_Insert, VK_INSERT},  {XKB_KEY_KP_End, VK_END},
    {XKB_KEY_KP_Down, VK_DOWN},       {XKB_KEY_KP_Next, VK_NEXT},      {XKB_KEY_KP_Left, VK_LEFT},
    {XKB_KEY_KP_Begin, VK_CLEAR},     {XKB_KEY_KP_Right, VK_RIGHT},    {XKB_KEY_KP_Home, VK_HOME},
    {XKB_KEY_KP_Up, VK_UP},           {XKB_KEY_KP_Prior, VK_PRIOR},    {XKB_KEY_Num_Lock, VK_NUMLOCK},
    {XKB_KEY_Scroll_Lock, VK_SCROLL}, {XKB_KEY_Shift_L, VK_SHIFT},     {XKB_KEY_Shift_R, VK_SHIFT},
    {XKB_KEY_Control_L, VK_CONTROL},  {XKB_KEY_Control_R, VK_CONTROL}, {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},         {XKB_KEY_Meta_L, VK_MENU},       {XKB_KEY_ISO_Level3_Shift, VK_MENU},
    // Punctuation of the US layout.
    {XKB_KEY_semicolon, VK_OEM_1},    {XKB_KEY_colon, VK_OEM_1},       {XKB_KEY_equal, VK_OEM_PLUS},
    {XKB_KEY_plus, VK_OEM_PLUS},      {XKB_KEY_comma, VK_OEM_COMMA},   {XKB_KEY_minus, VK_OEM_MINUS},
    {XKB_KEY_period, VK_OEM_PERIOD},  {XKB_KEY_slash, VK_OEM_2},       {XKB_KEY_grave, VK_OEM_3},
    {XKB_KEY_bracketleft, VK_OEM_4},  {XKB_KEY_backslash, VK_OEM_5},   {XKB_KEY_bracketright, VK_OEM_6},
    {XKB_KEY_apostrophe, VK_OEM_7},   {XKB_KEY_less, VK_OEM_102},      {XKB_KEY_numbersign, VK_OEM_2},
    // Letters and dead keys of the common European layouts, as their
    // Windows layouts number them.
    {XKB_KEY_udiaeresis, VK_OEM_1},   {XKB_KEY_odiaeresis, VK_OEM_3},  {XKB_KEY_adiaeresis, VK_OEM_7},
    {XKB_KEY_ssharp, VK_OEM_4},       {XKB_KEY_dead_circumflex, VK_OEM_5}, {XKB_KEY_dead_acute, VK_OEM_6},
    {XKB_KEY_dead_grave, VK_OEM_3},   {XKB_KEY_dead_diaeresis, VK_OEM_7}, {XKB_KEY_dead_tilde, VK_OEM_3},
    {XKB_KEY_eacute, '2'},            {XKB_KEY_egrave, '7'},           {XKB_KEY_ccedilla, '9'},
    {XKB_KEY_agrave, '0'},            {XKB_KEY_ugrave, VK_OEM_3},      {XKB_KEY_section, VK_OEM_2},
    {XKB_KEY_ntilde, VK_OEM_3},       {XKB_KEY_aring, VK_OEM_6},       {XKB_KEY_oslash, VK_OEM_3},
    {XKB_KEY_ae, VK_OEM_7},
};

// Spacing is the character shown when the dead key stands alone; Combining is the mark handed to
// Compose once a letter follows.
struct TDeadEntry {
  std::uint32_t Keysym;
  WCHAR Spacing;
  WCHAR Combining;
};

constexpr TDeadEntry deadKeys[] = {
    {XKB_KEY_dead_grave, u'`', 0x0300},      {XKB_KEY_dead_acute, 0x00B4, 0x0301},
    {XKB_KEY_dead_circumflex, u'^', 0x0302}, {XKB_KEY_dead_tilde, u'~', 0x0303},
    {XKB_KEY_dead_macron, 0x00AF, 0x0304},   {XKB_KEY_dead_breve, 0x02D8, 0x0306},
    {XKB_KEY_dead_abovedot, 0x02D9, 0x0307}, {XKB_KEY_dead_diaeresis, 0x00A8, 0x0308},
    {XKB_KEY_dead_abovering, 0x02DA, 0x030A}, {XKB_KEY_dead_doubleacute, 0x02DD, 0x030B},
    {XKB_KEY_dead_caron, 0x02C7, 0x030C},    {XKB_KEY_dead_cedilla, 0x00B8, 0x0327},
    {XKB_KEY_dead_ogonek, 0x02DB, 0x0328},
};

const TDeadEntry* FindDead(std::uint32_t keysym) {
  for (const auto& d : deadKeys)
    if (d.Keysym == keysym) return &d;
  return nullptr;
}

// The character of a key symbol for WM_CHAR, or 0 (function keys, Delete).
char32_t KeysymChar(std::uint32_t keysym) {
  // These keys must be answered before the range test below: their key symbols lie in 0xFE00 to
  // 0xFFFF, and would otherwise be dropped as function keys.
  switch (keysym) {
    case XKB_KEY_BackSpace: return 0x08;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return 0x09;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return 0x0D;
    case XKB_KEY_Escape: return 0x1B;
    default: break;
  }
  // Rejects the function, modifier and dead key symbols, and Delete (0xFFFF), but lets the keypad
  // block through. The next two lines then remove the keypad's navigation keys, so that its
  // operators and digits still give characters.
  if (keysym >= 0xFE00 && keysym <= 0xFFFF && !(keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9)) return 0;
  if (keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Begin) return 0;  // keypad navigation
  if (keysym == XKB_KEY_KP_Insert || keysym == XKB_KEY_KP_Delete) return 0;
  return xkb_keysym_to_utf32(keysym);
}

// Base letter with a combining mark, composed when Unicode has the letter.
char32_t Compose(char32_t base, WCHAR combining) {
  // composePair gives a negative value when the pair has no single composed letter. That becomes
  // 0, which tells Translate to send the two characters separately: e with 0x0301 gives 0xE9,
  // while x with 0x0301 gives 0.
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return 0;
  UChar32 composed = nfc->composePair(static_cast<UChar32>(base), combining);
  return composed < 0 ? 0 : static_cast<char32_t>(composed);
}

// WCHAR holds 16 bits, so a character above 0xFFFF goes out as two messages of the same kind, high
// surrogate first. For 0x1F600 the remainder is 0xF600, which gives 0xD83D and then 0xDE00.
void AppendChar(std::vector<TCharMessage>& out, UINT msg, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back({msg, static_cast<WCHAR>(0xD800 + (c >> 10))});
    out.push_back({msg, static_cast<WCHAR>(0xDC00 + (c & 0x3FF))});
  } else {
    out.push_back({msg, static_cast<WCHAR>(c)});
  }
}

}  // namespace

int VirtualKeyFromKeysym(std::uint32_t Keysym) {
  // Letter and digit key codes equal their upper-case ASCII values, and the key symbols of A to Z
  // and 0 to 9 do too, so only the small letters need shifting: XKB_KEY_c gives 'A' + 2, which is
  // 'C'.
  if (Keysym >= XKB_KEY_a && Keysym <= XKB_KEY_z) return static_cast<int>('A' + (Keysym - XKB_KEY_a));
  if (Keysym >= XKB_KEY_A && Keysym <= XKB_KEY_Z) return static_cast<int>(Keysym);
  if (Keysym >= XKB_KEY_0 && Keysym <= XKB_KEY_9) return static_cast<int>(Keysym);
  if (Keysym >= XKB_KEY_KP_0 && Keysym <= XKB_KEY_KP_9) return VK_NUMPAD0 + static_cast<int>(Keysym - XKB_KEY_KP_0);
  if (Keysym >= XKB_KEY_F1 && Keysym <= XKB_KEY_F24) return VK_F1 + static_cast<int>(Keysym - XKB_KEY_F1);
  // The first match wins, so a key symbol should stand in the table once. Several symbols may
  // share one key code, as both Shift keys do.
  for (const auto& e : fixedKeys)
    if (e.Keysym == Keysym) return e.Vk;
  // Another letter: its upper-case Latin form if it has one.
  std::uint32_t upper = xkb_keysym_to_upper(Keysym);
  if (upper >= XKB_KEY_A && upper <= XKB_KEY_Z) return static_cast<int>(upper);
  return 0;
}

// Cursor block and keypad navigation keys share virtual keys, for example VK_HOME for both Home
// and KP_Home. This bit is what lets a receiver tell them apart, so of the keypad only Enter and
// Divide are listed.
bool IsExtendedKeysym(std::uint32_t Keysym) {
  switch (Keysym) {
    case XKB_KEY_Control_R:
    case XKB_KEY_Alt_R:
    case XKB_KEY_ISO_Level3_Shift:
    case XKB_KEY_Insert:
    case XKB_KEY_Delete:
    case XKB_KEY_Home:
    case XKB_KEY_End:
    case XKB_KEY_Prior:
    case XKB_KEY_Next:
    case XKB_KEY_Left:
    case XKB_KEY_Right:
    case XKB_KEY_Up:
    case XKB_KEY_Down:
    case XKB_KEY_KP_Enter:
    case XKB_KEY_KP_Divide:
    case XKB_KEY_Num_Lock:
    case XKB_KEY_Print:
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
    case XKB_KEY_Menu: return true;
    default: return false;
  }
}

WCHAR DeadKeySpacingChar(std::uint32_t Keysym) {
  const TDeadEntry* d = FindDead(Keysym);
  return d ? d->Spacing : 0;
}

TKeyTranslator::TKeyTranslator() { Reset(); }

// Clears the toggle bits of the lock keys along with the down bits, and forgets a waiting dead
// key. The constructor relies on it, as State has no initializer of its own.
void TKeyTranslator::Reset() {
  std::memset(State, 0, sizeof State);
  PendingDead = PendingSpacing = 0;
}

// The toggle bit flips only when the key was up before, so auto-repeat leaves it alone. From 0x00
// a press gives 0x81, repeats keep 0x81, release gives 0x01, the next press 0x80 and its release
// 0x00. Codes outside 1 to 255 are ignored, which keeps the index inside State.
void TKeyTranslator::SetKey(int Vk, bool Down) {
  if (Vk <= 0 || Vk > 255) return;
  if (Down) {
    if (!(State[Vk] & 0x80)) State[Vk] ^= 0x01;
    State[Vk] |= 0x80;
  } else {
    State[Vk] &= static_cast<BYTE>(~0x80);
  }
}

TKeyTranslation TKeyTranslator::Translate(bool Down, std::uint32_t Keysym, std::uint32_t BaseKeysym,
                                          std::uint32_t ScanCode, std::uint32_t Modifiers, bool HasFocus) {
  TKeyTranslation out;
  // The base symbol picks the virtual key and Keysym picks the character; with no base symbol,
  // Keysym serves for both.
  if (!BaseKeysym) BaseKeysym = Keysym;
  // Packs the key data: repeat count 1 in the low word, scan code from bit 16, Alt held in bit 29,
  // key down before in bit 30, release in bit 31. With scan code 0x1C a first press gives
  // 0x001C0001 and the release 0xC01C0001.
  auto keyData = [&](int vk, std::uint32_t scan, bool ext, bool wasDown, bool up, bool alt) {
    LPARAM data = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (ext) data |= KF_EXTENDED_BIT;
    if (alt) data |= LPARAM{1} << 29;
    if (wasDown || up) data |= LPARAM{1} << 30;
    if (up) data |= LPARAM{1} << 31;
    (void)vk;
    return data;
  };
  auto emit = [&](int vk, std::uint32_t scan, bool ext, bool down) {
    // The three old states must be read before SetKey changes the table. wasDown marks
    // auto-repeat, and the other two are needed when the released key is Alt or Ctrl itself.
    bool wasDown = State[vk] & 0x80;
    bool altBefore = State[VK_MENU] & 0x80;
    bool ctrlBefore = State[VK_CONTROL] & 0x80;
    SetKey(vk, down);
    // The left and right forms of the modifiers.
    if (vk == VK_SHIFT) SetKey(scan == 0x36 ? VK_RSHIFT : VK_LSHIFT, down);
    if (vk == VK_CONTROL) SetKey(ext ? VK_RCONTROL : VK_LCONTROL, down);
    if (vk == VK_MENU) SetKey(ext ? VK_RMENU : VK_LMENU, down);
    // Releasing Alt has already cleared its bit here, so the state before the release counts as
    // well; otherwise the release of Alt alone would go out as WM_KEYUP instead of WM_SYSKEYUP.
    bool alt = (State[VK_MENU] & 0x80) || (!down && altBefore);
    bool ctrl = down ? (State[VK_CONTROL] & 0x80) : ctrlBefore;
    bool sys = (alt && !ctrl) || vk == VK_F10 || !HasFocus;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The context bit says Alt is held, also beside Ctrl (then the key is no
    // system key): hot keys such as Ctrl+Alt+F read it.
    out.Keys.push_back({msg, static_cast<WPARAM>(vk), keyData(vk, scan, ext, wasDown, !down, alt)});
  };

  // AltGr arrives as the left Control and the right Alt, as on Windows.
  if (Keysym == XKB_KEY_ISO_Level3_Shift || BaseKeysym == XKB_KEY_ISO_Level3_Shift ||
      Keysym == XKB_KEY_Mode_switch) {
    // Control goes down first and comes up last, so it is held whenever Alt changes. With the
    // focus in a window, emit then sees Alt together with Ctrl and sends plain key messages, not
    // system ones.
    if (Down) {
      emit(VK_CONTROL, 0x1D, false, true);
      emit(VK_MENU, 0x38, true, true);
    } else {
      emit(VK_MENU, 0x38, true, false);
      emit(VK_CONTROL, 0x1D, false, false);
    }
    return out;
  }

  // Using the unshifted symbol first keeps the virtual key the same whatever modifiers are held,
  // so a press and its release match even if Shift changed in between.
  int vk = VirtualKeyFromKeysym(BaseKeysym);
  if (!vk) vk = VirtualKeyFromKeysym(Keysym);
  if (!vk && KeysymChar(Keysym)) vk = 0xE7;  // a character without a key of its own
  if (!vk) return out;
  bool ext = IsExtendedKeysym(BaseKeysym);
  std::uint32_t scan = ScanCode;
  // emit tells the right Shift from the left by scan code 0x36, so an event without a scan code
  // gets one from its key symbol.
  if (vk == VK_SHIFT && !scan) scan = BaseKeysym == XKB_KEY_Shift_R ? 0x36 : 0x2A;
  if (vk == VK_CONTROL && BaseKeysym == XKB_KEY_Control_R) ext = true;
  emit(vk, scan, ext, Down);
  // F1 alone asks for help, also where the focused control keeps every key
  // it is given to itself.
  if (vk == VK_F1 && Down && !(State[VK_SHIFT] & 0x80) && !(State[VK_CONTROL] & 0x80) && !(State[VK_MENU] & 0x80))
    out.Keys.push_back({WM_KEYF1, 0, 0});
  if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) return out;
  if (!Down) return out;

  // Characters for TranslateMessage.
  bool altGr = (Modifiers & MOD_ALTGR_DOWN) || ((State[VK_RMENU] & 0x80) && (State[VK_LCONTROL] & 0x80));
  bool ctrl = (State[VK_CONTROL] & 0x80) && !altGr;
  bool alt = (State[VK_MENU] & 0x80) && !altGr;
  UINT charMsg = ((alt && !ctrl) || !HasFocus) ? WM_SYSCHAR : WM_CHAR;
  UINT deadMsg = ((alt && !ctrl) || !HasFocus) ? WM_SYSDEADCHAR : WM_DEADCHAR;
  if (const TDeadEntry* dead = FindDead(Keysym)) {
    if (ctrl) return out;
    // Pressing a dead circumflex twice gives one dead-key message and then two characters, "^^",
    // with nothing left waiting.
    if (PendingDead) {
      // Two dead keys: both stand as themselves.
      AppendChar(out.Chars, charMsg, PendingSpacing);
      AppendChar(out.Chars, charMsg, dead->Spacing);
      PendingDead = PendingSpacing = 0;
      return out;
    }
    // The mark waits here for a later key-down; until then only the dead-key message goes out.
    PendingDead = dead->Combining;
    PendingSpacing = dead->Spacing;
    out.Chars.push_back({deadMsg, dead->Spacing});
    return out;
  }
  char32_t c = KeysymChar(Keysym);
  // Keys without a character leave a waiting dead key in place. That is what lets Shift be pressed
  // between the accent and a capital: circumflex, Shift, E still composes to one letter.
  if (!c) return out;
  // Ctrl+C gives 3, from 'c' - 'a' + 1. Characters with no control form, digits for example,
  // produce no message and leave a waiting dead key untouched; those that have one cancel it.
  if (ctrl) {
    // Control characters as Windows gives them.
    if (c >= U'a' && c <= U'z') c = c - U'a' + 1;
    else if (c >= U'A' && c <= U'Z') c = c - U'A' + 1;
    else if (c == U'[') c = 0x1B;
    else if (c == U'\\') c = 0x1C;
    else if (c == U']') c = 0x1D;
    else if (c == 0x08) c = 0x7F;
    else if (c == 0x0D) c = 0x0A;
    else if (c == 0x1B || c == 0x09 || c == U' ') {
    } else
      return out;
    PendingDead = PendingSpacing = 0;
    AppendChar(out.Chars, charMsg, c);
    return out;
  }
  // After a dead acute, e gives the single letter 0xE9, a space gives the accent itself, and x
  // gives the accent followed by x. The spacing form is copied first because the last case still
  // needs it after the pending state is cleared.
  if (PendingDead) {
    WCHAR spacing = PendingSpacing;
    char32_t composed = c == U' ' ? spacing : Compose(c, PendingDead);
    PendingDead = PendingSpacing = 0;
    if (composed) {
      AppendChar(out.Chars, charMsg, composed);
    } else {
      AppendChar(out.Chars, charMsg, spacing);
      AppendChar(out.Chars, charMsg, c);
    }
    return out;
  }
  AppendChar(out.Chars, charMsg, c);
  return out;
}
