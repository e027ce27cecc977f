/*
 * Translates virtual keys into characters, characters back into keys, and scan codes to and from
 * both, using layouts that xkbcommon compiles and this code flattens into tables. One process-wide
 * state holds the layouts, the active one and a waiting dead key. Functions that use it take its
 * mutex first and load the layouts on first need, while the helpers in the unnamed namespace
 * expect the lock to be held already. Layout names come from the program's list, an environment
 * variable, the live display or the system's configuration, in that order. Reloading destroys the
 * Layout objects, so pointers to them must not outlive the lock.
 */
#include "platform/keyboard/Keyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"

namespace {

// ---- physical keys -----------------------------------------------------------

struct TypingKey {
  // The key's name on a US keyboard, which serves as its position. Its name on a given layout is
  // Layout::vkOf[vk].
  BYTE vk;
  BYTE evdev;  // Linux input key code; on a PC keyboard the set-1 scan code as well
};

// The keys that type characters, in the order VkKeyScanEx searches them: the
// main block row by row, Space, the editing keys, then the numeric pad.
constexpr TypingKey kTypingKeys[] = {
    {VK_OEM_3, 41},     {'1', 2},           {'2', 3},         {'3', 4},       {'4', 5},
    {'5', 6},           {'6', 7},           {'7', 8},         {'8', 9},       {'9', 10},
    {'0', 11},          {VK_OEM_MINUS, 12}, {VK_OEM_PLUS, 13},
    {'Q', 16},          {'W', 17},          {'E', 18},        {'R', 19},      {'T', 20},
    {'Y', 21},          {'U', 22},          {'I', 23},        {'O', 24},      {'P', 25},
    {VK_OEM_4, 26},     {VK_OEM_6, 27},     {VK_OEM_5, 43},
    {'A', 30},          {'S', 31},          {'D', 32},        {'F', 33},      {'G', 34},
    {'H', 35},          {'J', 36},          {'K', 37},        {'L', 38},      {VK_OEM_1, 39},
    {VK_OEM_7, 40},
    {'Z', 44},          {'X', 45},        {'C', 46},      {'V', 47},
    {'B', 48},          {'N', 49},          {'M', 50},        {VK_OEM_COMMA, 51},
    {VK_OEM_PERIOD, 52}, {VK_OEM_2, 53},      {VK_OEM_102, 86},
    {VK_SPACE, 57},
    {VK_TAB, 15},       {VK_RETURN, 28},    {VK_BACK, 14},    {VK_ESCAPE, 1},
    {0x67, 71},         {0x68, 72},         {0x69, 73},       {0x64, 75},     {0x65, 76},
    {0x66, 77},         {0x61, 79},         {0x62, 80},       {0x63, 81},     {VK_NUMPAD0, 82},
    {VK_DECIMAL, 83},   {VK_DIVIDE, 98},    {VK_MULTIPLY, 55}, {VK_SUBTRACT, 74}, {VK_ADD, 78},
};

// Keys worked while a keymap is read. An xkb keycode is the evdev code plus 8, so Left Shift is 50
// there.
constexpr BYTE kEvdevLeftShift = 42;
constexpr BYTE kEvdevRightAlt = 100;
constexpr BYTE kEvdevCapsLock = 58;
constexpr BYTE kEvdevNumLock = 69;

// The pad's divide key is the one typing key whose evdev code, 98, is not its scan code. It shares
// the low byte 0x35 with the main slash key and differs by the 0xE0 prefix.
UINT ScanOf(const TypingKey& key) { return key.vk == VK_DIVIDE ? 0xE035u : key.evdev; }

// VK_SEPARATOR lies inside this range, but no entry of kTypingKeys has it.
bool IsNumpad(BYTE vk) { return (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) && vk != VK_SEPARATOR; }
bool IsEditingKey(BYTE vk) { return vk == VK_TAB || vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE; }

// Scan codes of the other keys, for MapVirtualKeyEx (0xE0 in the high byte: extended).
struct ScanKey {
  BYTE vk;
  WORD scan;
};
// Modifiers are listed by side only; MapVirtualKeyExW turns VK_SHIFT, VK_CONTROL and VK_MENU into
// the left key before it searches here.
constexpr ScanKey kOtherKeys[] = {
    {VK_LSHIFT, 0x2A},   {VK_RSHIFT, 0x36},    {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0xE01D},
    {VK_LMENU, 0x38},    {VK_RMENU, 0xE038},   {VK_CAPITAL, 0x3A},  {VK_NUMLOCK, 0x45},
    {VK_SCROLL, 0x46},   {VK_HOME, 0xE047},    {VK_UP, 0xE048},     {VK_PRIOR, 0xE049},
    {VK_LEFT, 0xE04B},   {VK_RIGHT, 0xE04D},   {VK_END, 0xE04F},    {VK_DOWN, 0xE050},
    {VK_NEXT, 0xE051},   {VK_INSERT, 0xE052},  {VK_DELETE, 0xE053}, {VK_LWIN, 0xE05B},
    {VK_RWIN, 0xE05C},   {VK_APPS, 0xE05D},    {VK_SNAPSHOT, 0xE037},
    {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40},
    {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58},
};

// English names of the keys that type no character (GetKeyNameText), by
// scan code; extended keys have 0xE0 in the high byte.
struct KeyName {
  WORD scan;
  const char16_t* name;
};
// Num Lock is named under the extended code 0xE045 and 0x45 is Pause, while kOtherKeys gives
// VK_NUMLOCK the code 0x45. A name lookup therefore needs the extended bit to find Num Lock.
constexpr KeyName kKeyNames[] = {
    {0x01, u"Esc"},         {0x0E, u"Backspace"},   {0x0F, u"Tab"},           {0x1C, u"Enter"},
    {0x1D, u"Ctrl"},        {0x2A, u"Shift"},       {0x36, u"Right Shift"},   {0x37, u"Num *"},
    {0x38, u"Alt"},         {0x39, u"Space"},       {0x3A, u"Caps Lock"},     {0x3B, u"F1"},
    {0x3C, u"F2"},          {0x3D, u"F3"},          {0x3E, u"F4"},            {0x3F, u"F5"},
    {0x40, u"F6"},          {0x41, u"F7"},          {0x42, u"F8"},            {0x43, u"F9"},
    {0x44, u"F10"},         {0x45, u"Pause"},       {0x46, u"Scroll Lock"},   {0x47, u"Num 7"},
    {0x48, u"Num 8"},       {0x49, u"Num 9"},       {0x4A, u"Num -"},         {0x4B, u"Num 4"},
    {0x4C, u"Num 5"},       {0x4D, u"Num 6"},       {0x4E, u"Num +"},         {0x4F, u"Num 1"},
    {0x50, u"Num 2"},       {0x51, u"Num 3"},       {0x52, u"Num 0"},         {0x53, u"Num Del"},
    {0x54, u"Sys Req"},     {0x57, u"F11"},         {0x58, u"F12"},
    {0xE01C, u"Num Enter"}, {0xE01D, u"Right Ctrl"}, {0xE035, u"Num /"},      {0xE037, u"Prnt Scrn"},
    {0xE038, u"Right Alt"}, {0xE045, u"Num Lock"},  {0xE046, u"Break"},       {0xE047, u"Home"},
    {0xE048, u"Up"},        {0xE049, u"Page Up"},   {0xE04B, u"Left"},        {0xE04D, u"Right"},
    {0xE04F, u"End"},       {0xE050, u"Down"},      {0xE051, u"Page Down"},   {0xE052, u"Insert"},
    {0xE053, u"Delete"},    {0xE05B, u"Left Windows"}, {0xE05C, u"Right Windows"}, {0xE05D, u"Application"},
};

// ---- dead keys -----------------------------------------------------------------

struct DeadKey {
  xkb_keysym_t sym;
  char32_t spacing;    // what the key types alone or before a space
  char32_t combining;  // the mark it puts on the next letter
};
// Spacing characters must stay unique: a layout stores only that character for a dead key, and
// FindDeadBySpacing gets back to the entry from it. Some entries, such as dead_belowdot, use the
// combining mark itself as the spacing form.
constexpr DeadKey kDeadKeys[] = {
    {XKB_KEY_dead_grave, U'`', 0x0300},        {XKB_KEY_dead_acute, 0x00B4, 0x0301},
    {XKB_KEY_dead_circumflex, U'^', 0x0302},   {XKB_KEY_dead_tilde, U'~', 0x0303},
    {XKB_KEY_dead_macron, 0x00AF, 0x0304},     {XKB_KEY_dead_breve, 0x02D8, 0x0306},
    {XKB_KEY_dead_abovedot, 0x02D9, 0x0307},   {XKB_KEY_dead_diaeresis, 0x00A8, 0x0308},
    {XKB_KEY_dead_abovering, 0x02DA, 0x030A},  {XKB_KEY_dead_doubleacute, 0x02DD, 0x030B},
    {XKB_KEY_dead_caron, 0x02C7, 0x030C},      {XKB_KEY_dead_cedilla, 0x00B8, 0x0327},
    {XKB_KEY_dead_ogonek, 0x02DB, 0x0328},     {XKB_KEY_dead_iota, 0x037A, 0x0345},
    {XKB_KEY_dead_belowdot, 0x0323, 0x0323},   {XKB_KEY_dead_hook, 0x0309, 0x0309},
    {XKB_KEY_dead_horn, 0x031B, 0x031B},       {XKB_KEY_dead_abovecomma, 0x0313, 0x0313},
    {XKB_KEY_dead_abovereversedcomma, 0x0314, 0x0314}, {XKB_KEY_dead_doublegrave, 0x030F, 0x030F},
    {XKB_KEY_dead_belowring, 0x0325, 0x0325},  {XKB_KEY_dead_belowmacron, 0x02CD, 0x0331},
    {XKB_KEY_dead_belowcomma, 0x0326, 0x0326}, {XKB_KEY_dead_invertedbreve, 0x0311, 0x0311},
};

// Null means the symbol is an ordinary one, to be converted to a character.
const DeadKey* FindDeadKey(xkb_keysym_t sym) {
  for (const auto& d : kDeadKeys)
    if (d.sym == sym) return &d;
  return nullptr;
}
const DeadKey* FindDeadBySpacing(char32_t spacing) {
  for (const auto& d : kDeadKeys)
    if (d.spacing == spacing) return &d;
  return nullptr;
}

// ---- compiled layouts ------------------------------------------------------------

// Shift levels of a key: bit 0 Shift, bit 1 AltGr, bit 2 Caps Lock.
struct KeyLevels {
  // Zero means the key types nothing at that level. Shift with Caps Lock is index 1 + 4 = 5. Where
  // dead is set, ch holds the accent's spacing form.
  std::array<char32_t, 8> ch{};
  std::array<bool, 8> dead{};
};

// The present and keys tables are indexed by US position while being filled, and by the layout's
// own virtual keys once AssignLetterKeys has run. Without AltGr, levels 2, 3, 6 and 7 stay zero.
struct Layout {
  // Set at the end of Load, because it depends on the languages of the layouts before this one.
  HKL handle = nullptr;
  XkbLayoutName name;
  WORD lang = 0x0409;
  UINT codePage = 1252;
  bool hasAltGr = false;
  // Whether the keyboard has the key at all; a present key can still type nothing at some levels.
  std::array<bool, 256> present{};
  std::array<KeyLevels, 256> keys{};
  // The virtual key of each typing key on this layout, by the key's position
  // (its virtual key on a US keyboard); identity until AssignLetterKeys.
  std::array<BYTE, 256> vkOf = IdentityVks();

  static std::array<BYTE, 256> IdentityVks() {
    std::array<BYTE, 256> a{};
    for (int i = 0; i < 256; ++i) a[static_cast<size_t>(i)] = static_cast<BYTE>(i);
    return a;
  }
};

// Names the letter keys by the Latin letter they type, as layouts do: on an
// AZERTY keyboard the key left of Z types "a" and is VK_A. A key whose
// position name went to another key takes a name no key uses. Layouts without
// Latin letters keep the US names.
void AssignLetterKeys(Layout& l) {
  // target is indexed by position and holds the new name, or -1 while there is none; taken is
  // indexed by name. Setting both together keeps two keys from getting the same name.
  std::array<int, 256> target;
  target.fill(-1);
  std::array<bool, 256> taken{};
  // Pad, editing and space keys are kept out of the letter pass, so they get their own names back
  // in the next one.
  auto typing = [](BYTE vk) { return !IsNumpad(vk) && !IsEditingKey(vk) && vk != VK_SPACE; };
  for (const auto& key : kTypingKeys) {
    if (!typing(key.vk) || !l.present[key.vk]) continue;
    const char32_t c = l.keys[key.vk].ch[0];
    if (c >= U'a' && c <= U'z') {
      const int letter = static_cast<int>(c - U'a') + 'A';
      // When two keys type the same letter, the earlier one in kTypingKeys gets it and the other
      // is named by the later passes.
      if (!taken[static_cast<size_t>(letter)]) {
        target[key.vk] = letter;
        taken[static_cast<size_t>(letter)] = true;
      }
    }
  }
  // Runs after the letters are handed out; otherwise a key could keep a US name that a later key's
  // letter needs.
  for (const auto& key : kTypingKeys)
    if (target[key.vk] < 0 && !taken[key.vk]) {
      target[key.vk] = key.vk;
      taken[key.vk] = true;
    }
  // Keys still unnamed take the first free name in table order. On AZERTY the key at the US M
  // position types a comma and VK_M has gone to the key at VK_OEM_1, so the comma key becomes
  // VK_OEM_1.
  std::size_t spare = 0;
  for (const auto& key : kTypingKeys) {
    if (target[key.vk] >= 0) continue;
    while (spare < std::size(kTypingKeys) && taken[kTypingKeys[spare].vk]) ++spare;
    // Names come from this same table, one per key, so a free one remains for each unnamed key;
    // this only bounds the search.
    if (spare == std::size(kTypingKeys)) break;
    target[key.vk] = kTypingKeys[spare].vk;
    taken[kTypingKeys[spare].vk] = true;
  }
  // Names can swap, as A and Q do on AZERTY. The loop reads the old tables and writes to copies,
  // since writing in place would overwrite an entry before it is read.
  std::array<bool, 256> present = l.present;
  std::array<KeyLevels, 256> keys = l.keys;
  for (const auto& key : kTypingKeys) {
    if (target[key.vk] < 0) continue;
    const auto vk = static_cast<BYTE>(target[key.vk]);
    l.vkOf[key.vk] = vk;
    present[vk] = l.present[key.vk];
    keys[vk] = l.keys[key.vk];
  }
  l.present = present;
  l.keys = keys;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Accepts 1 to 64 letters, digits, hyphens and underscores, which keeps paths and stray brackets
// in configuration text from reaching xkbcommon as layout names.
bool IsXkbName(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// Limit for one parsed list; AddName silently drops names beyond it.
constexpr std::size_t kMaxLayouts = 32;

// Invalid names are dropped without an error. The layout is lowercased before the duplicate check,
// so " US" and "us" give one entry, while the variant keeps its case. The first occurrence fixes
// the position.
void AddName(std::vector<XkbLayoutName>& out, std::string_view layout, std::string_view variant) {
  layout = Trim(layout);
  variant = Trim(variant);
  if (out.size() >= kMaxLayouts || !IsXkbName(layout) || (!variant.empty() && !IsXkbName(variant))) return;
  XkbLayoutName n{Lower(layout), std::string(variant)};
  for (const auto& e : out)
    if (e == n) return;
  out.push_back(std::move(n));
}

std::vector<std::string_view> SplitCommas(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Empty parts are kept, since layouts and variants are paired by position: "us,,ru" gives three
  // parts and an empty string gives one. The parts are views into the input, which must outlive
  // them.
  while (start <= s.size()) {
    std::size_t end = s.find(',', start);
    if (end == std::string_view::npos) end = s.size();
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Reads the symbols of one layout out of a compiled keymap.
void FillFromKeymap(Layout& l, xkb_keymap* keymap) {
  const xkb_keycode_t ralt = kEvdevRightAlt + 8;
  {
    // Only a Right Alt that produces the level-3 shift counts as AltGr. On other layouts it is a
    // plain Alt key, and the AltGr combinations below are skipped.
    const xkb_keysym_t* syms = nullptr;
    int n = xkb_keymap_key_get_syms_by_level(keymap, ralt, 0, 0, &syms);
    l.hasAltGr = n == 1 && syms[0] == XKB_KEY_ISO_Level3_Shift;
  }
  for (int combo = 0; combo < 8; ++combo) {
    if ((combo & 2) && !l.hasAltGr) continue;
    // A fresh state for each combination, so that locks and held modifiers from the previous one
    // do not carry over.
    std::unique_ptr<xkb_state, void (*)(xkb_state*)> state(xkb_state_new(keymap), xkb_state_unref);
    if (!state) continue;
    // A lock key stays in effect after its release, so a press and release switches it on. Shift
    // and AltGr are pressed below and left down while the symbols are read.
    auto tap = [&](BYTE evdev) {
      xkb_state_update_key(state.get(), evdev + 8, XKB_KEY_DOWN);
      xkb_state_update_key(state.get(), evdev + 8, XKB_KEY_UP);
    };
    // Num Lock must be on for the pad keys to give digits instead of cursor movements.
    tap(kEvdevNumLock);
    if (combo & 4) tap(kEvdevCapsLock);
    if (combo & 1) xkb_state_update_key(state.get(), kEvdevLeftShift + 8, XKB_KEY_DOWN);
    if (combo & 2) xkb_state_update_key(state.get(), ralt, XKB_KEY_DOWN);
    for (const auto& key : kTypingKeys) {
      const xkb_keycode_t code = key.evdev + 8;
      KeyLevels& levels = l.keys[key.vk];
      // Editing keys get fixed control characters whatever the keymap says, and nothing with
      // AltGr.
      if (IsEditingKey(key.vk)) {
        l.present[key.vk] = true;
        if (!(combo & 2))
          levels.ch[combo] = key.vk == VK_TAB ? U'\t' : key.vk == VK_RETURN ? U'\r' : key.vk == VK_BACK ? U'\b' : 0x1B;
        continue;
      }
      // An invalid group means the keymap does not have this key; it stays not present.
      xkb_layout_index_t group = xkb_state_key_get_layout(state.get(), code);
      if (group == XKB_LAYOUT_INVALID) continue;
      l.present[key.vk] = true;
      // Levels count from 0: plain, Shift, AltGr. A key without an AltGr level falls back to a
      // lower one, and without this check AltGr with it would type its ordinary character.
      if ((combo & 2) && xkb_state_key_get_level(state.get(), code, group) < 2) continue;  // no AltGr level
      if (IsNumpad(key.vk) && (combo & 1)) continue;  // shifted pad keys are the cursor keys
      xkb_keysym_t sym = xkb_state_key_get_one_sym(state.get(), code);
      if (sym == XKB_KEY_NoSymbol) continue;
      // Dead keys are recognised before conversion, because their symbols stand for an accent to
      // be held back and need the dead mark as well as a character.
      if (const DeadKey* d = FindDeadKey(sym)) {
        levels.ch[combo] = d->spacing;
        levels.dead[combo] = true;
      } else {
        char32_t c = xkb_keysym_to_utf32(sym);
        // Symbols without a character convert to 0, which this test drops along with control
        // characters and DEL.
        if (c >= 0x20 && c != 0x7F) levels.ch[combo] = c;
      }
    }
  }
  // Shifted pad keys type their digits as well when Num Lock is on.
  for (const auto& key : kTypingKeys)
    if (IsNumpad(key.vk))
      for (int combo : {1, 5}) l.keys[key.vk].ch[combo] = l.keys[key.vk].ch[combo & ~1];
}

// A US layout for a system without the layout data: the keys in the order of
// kTypingKeys, each with its plain and shifted character.
void FillBuiltInUs(Layout& l) {
  // Pairs of plain and shifted characters, taken two at a time by the keys that are neither
  // editing nor pad keys. The first pair is for VK_OEM_3 and the next, "1!", for the 1 key. The
  // string and the order of kTypingKeys must change together.
  static const char* const kRows = "`~1!2@3#4$5%6^7&8*9(0)-_=+qQwWeErRtTyYuUiIoOpP[{]}\\|aAsSdDfFgGhHjJkKlL;:'\"zZxXcCvVbBnNmM,<.>/?<>  ";
  std::size_t i = 0;
  for (const auto& key : kTypingKeys) {
    l.present[key.vk] = true;
    KeyLevels& levels = l.keys[key.vk];
    if (IsEditingKey(key.vk)) {
      // The levels without AltGr. hasAltGr stays false for this layout, so the other four are left
      // at zero.
      for (int combo : {0, 1, 4, 5})
        levels.ch[combo] = key.vk == VK_TAB ? U'\t' : key.vk == VK_RETURN ? U'\r' : key.vk == VK_BACK ? U'\b' : 0x1B;
      continue;
    }
    if (IsNumpad(key.vk)) {
      // The operators follow VK_MULTIPLY in this order: VK_DECIMAL is 4 after it and gives '.'.
      // The comma fills the slot of VK_SEPARATOR.
      char c = key.vk <= VK_NUMPAD9 ? static_cast<char>('0' + key.vk - VK_NUMPAD0)
                                    : "*+,-./"[key.vk - VK_MULTIPLY];
      for (int combo : {0, 1, 4, 5}) levels.ch[combo] = static_cast<unsigned char>(c);
      continue;
    }
    char32_t base = static_cast<unsigned char>(kRows[i]), shifted = static_cast<unsigned char>(kRows[i + 1]);
    i += 2;
    // Caps Lock swaps the two characters for letters only: with it on, Q types "Q" and Shift+Q
    // types "q", but the 1 key still types "1".
    bool letter = base >= 'a' && base <= 'z';
    levels.ch[0] = base;
    levels.ch[1] = shifted;
    levels.ch[4] = letter ? shifted : base;
    levels.ch[5] = letter ? base : shifted;
  }
}

// The mutex guards the other fields. After Load, layouts has at least one entry and active is a
// valid index into it, which the code that reads the active layout relies on without checking.
struct KeyboardState {
  std::mutex mutex;
  bool loaded = false;
  std::string setting;  // the program's own list; empty: the system's
  std::vector<XkbLayoutName> display;  // the live display's layouts
  bool fromDisplay = false;            // the layouts loaded are the display's
  std::vector<std::unique_ptr<Layout>> layouts;
  std::size_t active = 0;
  // The dead key waiting for the next key (its entry), or none.
  const DeadKey* pendingDead = nullptr;
};

// A function-local static is built on first use, and the language makes that safe between threads.
KeyboardState& State() {
  static KeyboardState state;
  return state;
}

// A configuration file of at most 64 KiB; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text(64 * 1024, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the buffer to what was read. A short file puts the stream in a failed state, but gcount
  // is still right; a longer one is cut at 65,536 bytes.
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

// The program's setting or QUILLORA_KEYBOARD_LAYOUTS; empty when neither
// names a layout.
std::vector<XkbLayoutName> ChosenLayoutNames(const KeyboardState& s) {
  // A setting that holds no valid name counts as unset, so the environment variable is tried next.
  std::vector<XkbLayoutName> names = ParseKeyboardLayoutList(s.setting);
  if (names.empty())
    if (const char* v = std::getenv("QUILLORA_KEYBOARD_LAYOUTS"); v && *v) names = ParseKeyboardLayoutList(v);
  return names;
}

// Sources are tried in turn and the first to give a valid name wins; they are not merged. The
// final "us" means the result is not empty.
std::vector<XkbLayoutName> SystemLayoutNames() {
  if (const char* v = std::getenv("XKB_DEFAULT_LAYOUT"); v && *v) {
    const char* variants = std::getenv("XKB_DEFAULT_VARIANT");
    auto names = ParseXkbLayoutLists(v, variants ? variants : "");
    if (!names.empty()) return names;
  }
  std::string configHome;
  // Only absolute paths count; with a relative XDG_CONFIG_HOME the search falls back to .config
  // under HOME.
  if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v == '/') configHome = v;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') configHome = std::string(home) + "/.config";
  if (!configHome.empty()) {
    auto names = ParseKdeKeyboardConfig(ReadSmallFile(configHome + "/kxkbrc"));
    if (!names.empty()) return names;
  }
  auto names = ParseXorgKeyboardConfig(ReadSmallFile("/etc/X11/xorg.conf.d/00-keyboard.conf"));
  if (!names.empty()) return names;
  names = ParseKeyboardConfigFile(ReadSmallFile("/etc/default/keyboard"));
  if (!names.empty()) return names;
  return {{"us", ""}};
}

// Rebuilds the layouts from the names in force. The first layout becomes active and a waiting dead
// key is forgotten. The caller must hold the mutex and drop any Layout pointer it has.
void Load(KeyboardState& s) {
  std::vector<XkbLayoutName> names = ChosenLayoutNames(s);
  // The display's layouts count only when nothing was chosen. The flag records this, since
  // SetDisplayKeyboardGroup may switch layouts only in that case.
  s.fromDisplay = names.empty() && !s.display.empty();
  if (s.fromDisplay) names = s.display;
  if (names.empty()) names = SystemLayoutNames();
  s.layouts.clear();
  s.active = 0;
  s.pendingDead = nullptr;
  // The flag keeps xkbcommon from filling in names from the environment; SystemLayoutNames reads
  // those variables itself, at their place in the order.
  std::unique_ptr<xkb_context, void (*)(xkb_context*)> context(
      xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), xkb_context_unref);
  if (context) xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
  for (const auto& name : names) {
    auto layout = std::make_unique<Layout>();
    layout->name = name;
    bool compiled = false;
    if (context) {
      xkb_rule_names rules{"evdev", "pc105", name.Layout.c_str(), name.Variant.c_str(), ""};
      if (xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
        // The order matters: AssignLetterKeys names keys by the plain characters that
        // FillFromKeymap has just read.
        FillFromKeymap(*layout, keymap);
        AssignLetterKeys(*layout);
        xkb_keymap_unref(keymap);
        compiled = true;
      }
    }
    if (!compiled) {
      // A layout that does not compile is left out, except plain "us", which the built-in table
      // can replace.
      if (name.Layout != "us" || !name.Variant.empty()) continue;
      FillBuiltInUs(*layout);
    }
    s.layouts.push_back(std::move(layout));
  }
  // Keeps the list from being empty when no name could be used.
  if (s.layouts.empty()) {
    auto layout = std::make_unique<Layout>();
    layout->name = {"us", ""};
    FillBuiltInUs(*layout);
    s.layouts.push_back(std::move(layout));
  }
  // Runs once the list is final, so skipped layouts do not count. The handle has the language in
  // its low word and normally again in its high word. For a repeated language the high word is
  // 0xF000 plus the number of earlier ones: two layouts of language 0x0409 get 0x04090409 and
  // 0xF0010409.
  for (std::size_t i = 0; i < s.layouts.size(); ++i) {
    Layout& l = *s.layouts[i];
    l.lang = XkbLayoutLanguage(l.name);
    l.codePage = LcidAnsiCodePage(l.lang);
    WORD device = l.lang;
    WORD sameLanguage = 0;
    for (std::size_t j = 0; j < i; ++j)
      if (s.layouts[j]->lang == l.lang) ++sameLanguage;
    if (sameLanguage > 0) device = static_cast<WORD>(0xF000 | sameLanguage);
    l.handle = reinterpret_cast<HKL>(static_cast<std::uintptr_t>(MAKELONG(l.lang, device)));
  }
  s.loaded = true;
}

// Call with the mutex held. Some callers ignore the result and need only the loading.
KeyboardState& Loaded() {
  KeyboardState& s = State();
  if (!s.loaded) Load(s);
  return s;
}

// The installed layout with that handle; the active one for nullptr.
Layout* Find(KeyboardState& s, HKL handle) {
  if (handle == nullptr) return s.layouts[s.active].get();
  for (auto& l : s.layouts)
    if (l->handle == handle) return l.get();
  return nullptr;
}

// The high bit of a state byte means the key is down. The generic, left and right codes are tested
// together, as a caller may set just one of them.
bool Down(const BYTE* keyState, BYTE a, BYTE b, BYTE c) {
  return ((keyState[a] | keyState[b] | keyState[c]) & 0x80) != 0;
}

struct KeyChar {
  char32_t ch = 0;
  bool dead = false;
};

// What a key types under a keyboard state, before a waiting dead key acts.
KeyChar CharOfKey(const Layout& l, UINT vk, const BYTE* keyState) {
  if (vk > 0xFF) return {};
  const bool shift = Down(keyState, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  const bool ctrl = Down(keyState, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  const bool alt = Down(keyState, VK_MENU, VK_LMENU, VK_RMENU);
  // The low bit is the toggle state, so this asks whether Caps Lock is on, not whether it is held.
  const bool caps = (keyState[VK_CAPITAL] & 1) != 0;
  // Ctrl without Alt gives control characters by virtual key, without looking at the layout's
  // tables: Ctrl+C is 'C' - 'A' + 1 = 3. Keys not listed type nothing.
  if (ctrl && !alt) {
    if (vk >= 'A' && vk <= 'Z') return {static_cast<char32_t>(vk - 'A' + 1)};
    switch (vk) {
      case VK_OEM_4: return {0x1B};
      case VK_OEM_6: return {0x1D};
      case VK_OEM_5:
      case VK_OEM_102: return {0x1C};
      case VK_BACK: return {0x7F};
      case VK_RETURN: return {0x0A};
      case VK_SPACE: return {U' '};
      case VK_ESCAPE: return {0x1B};
      case VK_CANCEL: return {0x03};
      case '6': return shift ? KeyChar{0x1E} : KeyChar{};
      case VK_OEM_MINUS: return shift ? KeyChar{0x1F} : KeyChar{};
      default: return {};
    }
  }
  if (!l.present[vk]) return {};
  int combo = (shift ? 1 : 0) | (caps ? 4 : 0);
  // Ctrl and Alt together mean AltGr, so a layout without AltGr types nothing for them. Alt alone
  // does not change the character.
  if (ctrl && alt) {
    if (!l.hasAltGr) return {};
    combo |= 2;
  }
  return {l.keys[vk].ch[combo], l.keys[vk].dead[combo]};
}

// Translates a key into the characters it types; -1 for a dead key.
int TranslateKey(KeyboardState& s, const Layout& l, UINT vk, UINT scanCode, const BYTE* keyState, UINT flags,
                 std::u32string& out) {
  out.clear();
  // Bit 15 of the scan code marks a key release, which types nothing. Returning here, or below for
  // a key without a character, leaves a waiting dead key in place, so pressing Shift does not lose
  // the accent.
  if (keyState == nullptr || (scanCode & 0x8000) != 0) return 0;
  KeyChar k = CharOfKey(l, vk, keyState);
  if (k.ch == 0) return 0;
  const bool keepState = (flags & TOUNICODE_NOSTATECHANGE) != 0;
  // With TOUNICODE_NOSTATECHANGE the waiting dead key is neither used nor changed; the key is
  // translated as if none were waiting.
  const DeadKey* pending = keepState ? nullptr : s.pendingDead;
  if (k.dead) {
    // A first dead key is remembered and reported with -1, along with its spacing form. A second
    // one gives both spacing forms as ordinary characters, and then none is waiting.
    if (pending == nullptr) {
      out.push_back(k.ch);
      if (!keepState) s.pendingDead = FindDeadBySpacing(k.ch);
      return -1;
    }
    out = {pending->spacing, k.ch};
  } else if (pending == nullptr || k.ch < 0x20) {
    // Control characters such as Enter come out alone, and the waiting accent is dropped below.
    out.push_back(k.ch);
  } else if (k.ch == U' ') {
    out.push_back(pending->spacing);
  } else {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Composes letter and mark into one character: "e" with 0x0301 gives U+00E9. A pair without a
    // composed form, such as acute and "x", gives the spacing accent followed by the letter.
    UChar32 composed = U_SUCCESS(status) ? nfc->composePair(static_cast<UChar32>(k.ch), pending->combining) : -1;
    if (composed > 0) out.push_back(static_cast<char32_t>(composed));
    else out = {pending->spacing, k.ch};
  }
  if (!keepState) s.pendingDead = nullptr;
  return static_cast<int>(out.size());
}

std::u16string ToUtf16(const std::u32string& chars) {
  std::u16string out;
  for (char32_t c : chars) {
    // Characters above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// The 8-bit form of a character in a code page; false when it has none.
bool ToCodePage(char32_t c, UINT codePage, char& out) {
  if (c >= 0x10000) return false;
  WCHAR w = static_cast<WCHAR>(c);
  char buffer[4];
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(codePage, 0, &w, 1, buffer, sizeof buffer, nullptr, &usedDefault);
  // Rejects characters that need more than one byte and those the code page could only replace
  // with its default character.
  if (n != 1 || usedDefault) return false;
  out = buffer[0];
  return true;
}

// Finds the key and modifiers that type a character. The low byte is the virtual key and the high
// byte the modifiers: 1 Shift, 2 Ctrl, 4 Alt. -1 means no key types it.
SHORT ScanFor(const Layout& l, char32_t ch) {
  if (ch == 0) return -1;
  // Control characters come from the editing keys or from Ctrl with a letter.
  switch (ch) {
    case U'\b': return VK_BACK;
    case U'\t': return VK_TAB;
    case U'\r': return VK_RETURN;
    case U'\n': return 0x0200 | VK_RETURN;
    case 0x1B: return VK_ESCAPE;
    case 0x1C: return 0x0200 | VK_OEM_5;
    case 0x1D: return 0x0200 | VK_OEM_6;
    case 0x1E: return 0x0300 | '6';
    case 0x1F: return 0x0300 | VK_OEM_MINUS;
    case 0x7F: return 0x0200 | VK_BACK;
    default: break;
  }
  // The rest are Ctrl with a letter: 3 gives 0x0243, Ctrl+C. The switch has to come first, or
  // Backspace (8) would be reported as Ctrl+H.
  if (ch < 0x20) return static_cast<SHORT>(0x0200 | ('A' + ch - 1));
  // Caps Lock levels are not searched, as the result has no bit for that key.
  static constexpr int kSearchLevels[] = {0, 1, 2, 3};
  // The first match in table order wins, so a digit is found on the main row before the pad. The
  // table goes by position, hence the step through vkOf to the layout's own name.
  for (const auto& key : kTypingKeys) {
    const BYTE vk = l.vkOf[key.vk];
    if (!l.present[vk]) continue;
    for (int combo : kSearchLevels) {
      if (l.keys[vk].ch[combo] != ch) continue;
      // AltGr is reported as Ctrl plus Alt, 2 + 4 = 6. On a German layout "@" is AltGr+Q, which
      // gives 0x0651.
      int shiftState = ((combo & 1) ? 1 : 0) | ((combo & 2) ? 6 : 0);
      return static_cast<SHORT>((shiftState << 8) | vk);
    }
  }
  return -1;
}

}  // namespace

// ---- configuration ------------------------------------------------------------

std::vector<XkbLayoutName> ParseKeyboardLayoutList(std::string_view list) {
  std::vector<XkbLayoutName> out;
  for (std::string_view part : SplitCommas(list)) {
    part = Trim(part);
    if (part.empty()) continue;
    std::string_view layout = part, variant;
    if (auto open = part.find('('); open != std::string_view::npos) {
      // An unclosed bracket drops the whole entry instead of loading the layout without its
      // variant.
      if (part.back() != ')') continue;
      layout = part.substr(0, open);
      // Takes the text between the brackets: "de(nodeadkeys)" has 14 characters and the bracket at
      // 2, so 14 - 2 - 2 = 10 characters from position 3.
      variant = part.substr(open + 1, part.size() - open - 2);
    } else if (auto plus = part.find('+'); plus != std::string_view::npos) {
      layout = part.substr(0, plus);
      variant = part.substr(plus + 1);
    }
    AddName(out, layout, variant);
  }
  return out;
}

std::vector<XkbLayoutName> ParseXkbLayoutLists(std::string_view layouts, std::string_view variants) {
  std::vector<XkbLayoutName> out;
  auto l = SplitCommas(layouts);
  auto v = SplitCommas(variants);
  // Variants are matched by position, and missing ones mean no variant. An empty layout is skipped
  // but still uses up its position: "us,,ru" with ",,phonetic" gives the variant to ru.
  for (std::size_t i = 0; i < l.size(); ++i)
    if (!Trim(l[i]).empty()) AddName(out, l[i], i < v.size() ? v[i] : std::string_view());
  return out;
}

std::vector<XkbLayoutName> ParseKeyboardConfigFile(std::string_view text) {
  std::string layouts, variants;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() == '#') continue;
    auto eq = s.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = Trim(s.substr(0, eq)), value = Trim(s.substr(eq + 1));
    // Removes quotes only as a matching pair; the length test keeps a single quote character from
    // being taken for both ends. A later assignment of the same key replaces an earlier one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (key == "XKBLAYOUT") layouts = value;
    else if (key == "XKBVARIANT") variants = value;
  }
  return ParseXkbLayoutLists(layouts, variants);
}

std::vector<XkbLayoutName> ParseKdeKeyboardConfig(std::string_view text) {
  std::string layouts, variants;
  // A file without a "Use" entry counts as in use. With "Use=false" the result is empty, so
  // SystemLayoutNames goes on to its next source.
  bool inLayout = false, used = true;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() == '#') continue;
    if (s.front() == '[') {
      // Each header switches this on or off, so keys of the same name in other groups are ignored.
      inLayout = s == "[Layout]";
      continue;
    }
    auto eq = s.find('=');
    if (!inLayout || eq == std::string_view::npos) continue;
    std::string_view key = Trim(s.substr(0, eq)), value = Trim(s.substr(eq + 1));
    if (key == "LayoutList") layouts = value;
    else if (key == "VariantList") variants = value;
    else if (key == "Use") used = value != "false";
  }
  if (!used) return {};
  return ParseXkbLayoutLists(layouts, variants);
}

std::vector<XkbLayoutName> ParseXorgKeyboardConfig(std::string_view text) {
  std::string layouts, variants;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // Option "XkbLayout" "us,ru"
    std::vector<std::string> quoted;
    std::size_t pos = 0;
    // Collects the first two quoted strings of the line, the option's name and its value. An
    // unclosed quote ends the search, and the line is then skipped.
    while (quoted.size() < 2) {
      std::size_t open = line.find('"', pos);
      if (open == std::string::npos) break;
      std::size_t close = line.find('"', open + 1);
      if (close == std::string::npos) break;
      quoted.push_back(line.substr(open + 1, close - open - 1));
      pos = close + 1;
    }
    // The text before the first quote must be just "Option" in any case, which also rules out
    // lines commented out with "#".
    std::string_view head = Trim(std::string_view(line).substr(0, line.find('"')));
    if (quoted.size() != 2 || Lower(head) != "option") continue;
    std::string option = Lower(quoted[0]);
    if (option == "xkblayout") layouts = quoted[1];
    else if (option == "xkbvariant") variants = quoted[1];
  }
  return ParseXkbLayoutLists(layouts, variants);
}

void SetKeyboardLayouts(std::string_view list) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An empty list hands the choice back to the environment, the display or the system. The reload
  // that follows happens even for an unchanged list and makes its first layout active.
  s.setting = std::string(Trim(list));
  Load(s);
}

void SetDisplayKeyboardLayouts(const std::vector<XkbLayoutName>& names) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A repeated report of the same layouts must not reload, as that would reset the active layout
  // and the waiting dead key.
  if (names == s.display) return;
  s.display = names;
  // Loaded afresh only when the display decides, so that the active layout of
  // a chosen list stays.
  if (!s.loaded || s.fromDisplay || ChosenLayoutNames(s).empty()) Load(s);
}

void SetDisplayKeyboardGroup(int group) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Loaded for its effect: fromDisplay has no meaning before the first Load.
  Loaded();
  if (!s.fromDisplay || group < 0 || group >= static_cast<int>(s.display.size())) return;
  // A layout that xkeyboard-config could not compile is missing from the
  // installed ones, so the group's layout is found by its name.
  const XkbLayoutName& name = s.display[static_cast<std::size_t>(group)];
  for (std::size_t i = 0; i < s.layouts.size(); ++i)
    if (s.layouts[i]->name == name) {
      // Reporting the group that is already active keeps a waiting accent; a real change drops it,
      // as it belongs to the old layout.
      if (i != s.active) s.pendingDead = nullptr;
      s.active = i;
      return;
    }
}

std::vector<XkbLayoutName> ParseXkbRulesNames(std::string_view property) {
  std::string_view fields[5];
  // The property is a run of fields ended by NUL: rules, model, layouts, variants, options. Only
  // the third and fourth are used, and fields that are missing stay empty. The view must carry its
  // full length, since the text has NULs inside.
  for (std::size_t i = 0; i < 5 && !property.empty(); ++i) {
    const std::size_t end = property.find('\0');
    fields[i] = property.substr(0, end);
    property = end == std::string_view::npos ? std::string_view() : property.substr(end + 1);
  }
  return ParseXkbLayoutLists(fields[2], fields[3]);
}

XkbLayoutName KeyboardLayoutXkbName(HKL layout) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loaded();
  // Null gives an empty name here, though Find would take it as the active layout.
  Layout* l = layout ? Find(s, layout) : nullptr;
  return l ? l->name : XkbLayoutName{};
}

// ---- layouts ------------------------------------------------------------------------

int GetKeyboardLayoutList(int count, HKL* list) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loaded();
  // Without room for handles the total is returned, so a caller can ask for the size first.
  if (count <= 0 || list == nullptr) return static_cast<int>(s.layouts.size());
  int n = 0;
  for (; n < count && n < static_cast<int>(s.layouts.size()); ++n) list[n] = s.layouts[n]->handle;
  return n;
}

// The thread argument is ignored, as one active layout serves the whole process.
HKL GetKeyboardLayout(DWORD) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Loaded().layouts[s.active]->handle;
}

HKL ActivateKeyboardLayout(HKL layout, UINT) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loaded();
  HKL previous = s.layouts[s.active]->handle;
  const std::size_t n = s.layouts.size();
  if (layout == HKL_NEXT) {
    s.active = (s.active + 1) % n;
  } else if (layout == HKL_PREV) {
    // Adding n first keeps the unsigned index from going below zero: from 0 with three layouts, (0
    // + 3 - 1) % 3 is 2.
    s.active = (s.active + n - 1) % n;
  } else {
    std::size_t i = 0;
    while (i < n && s.layouts[i]->handle != layout) ++i;
    // An unknown handle returns null and leaves the active layout as it was.
    if (i == n) return nullptr;
    s.active = i;
  }
  // Compared by handle, so with a single layout HKL_NEXT comes back to the same one and a waiting
  // accent survives.
  if (s.layouts[s.active]->handle != previous) s.pendingDead = nullptr;
  return previous;
}

// ---- characters and keys ------------------------------------------------------------

SHORT VkKeyScanExW(WCHAR ch, HKL layout) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loaded();
  Layout* l = Find(s, layout);
  // Half of a surrogate pair is not a character, so no key can type it.
  if (l == nullptr || (ch >= 0xD800 && ch <= 0xDFFF)) return -1;
  return ScanFor(*l, ch);
}

SHORT VkKeyScanExA(char ch, HKL layout) {
  UINT codePage;
  {
    // The block releases the lock before VkKeyScanExW takes it again; std::mutex is not recursive,
    // so holding it across that call would hang or worse.
    KeyboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    Loaded();
    Layout* l = Find(s, layout);
    if (l == nullptr) return -1;
    codePage = l->codePage;
  }
  WCHAR w = 0;
  if (MultiByteToWideChar(codePage, 0, &ch, 1, &w, 1) != 1) return -1;
  return VkKeyScanExW(w, layout);
}

SHORT VkKeyScanW(WCHAR ch) { return VkKeyScanExW(ch, nullptr); }
SHORT VkKeyScanA(char ch) { return VkKeyScanExA(ch, nullptr); }

int ToUnicodeEx(UINT virtKey, UINT scanCode, const BYTE* keyState, WCHAR* buffer, int bufferSize, UINT flags,
                HKL layout) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loaded();
  Layout* l = Find(s, layout);
  if (l == nullptr) return 0;
  std::u32string chars;
  int result = TranslateKey(s, *l, virtKey, scanCode, keyState, flags, chars);
  std::u16string text = ToUtf16(chars);
  int written = 0;
  // Text that does not fit is cut off and no terminator is written. The dead key state has already
  // changed by then, and a dead key returns -1 whatever was written.
  for (; buffer != nullptr && written < bufferSize && written < static_cast<int>(text.size()); ++written)
    buffer[written] = text[static_cast<std::size_t>(written)];
  return result < 0 ? -1 : written;
}

int ToAsciiEx(UINT virtKey, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags, HKL layout) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loaded();
  Layout* l = Find(s, layout);
  if (l == nullptr) return 0;
  std::u32string typed;
  int result = TranslateKey(s, *l, virtKey, scanCode, keyState, flags, typed);
  int written = 0;
  // Characters without a one-byte form in the layout's code page are left out, so the count can be
  // lower than what was typed. At most two are stored.
  for (char32_t c : typed) {
    char byte;
    if (written < 2 && chars != nullptr && ToCodePage(c, l->codePage, byte))
      chars[written++] = static_cast<unsigned char>(byte);
  }
  return result < 0 ? -1 : written;
}

UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL layout) {
  KeyboardState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  Loaded();
  Layout* l = Find(s, layout);
  if (l == nullptr) return 0;
  auto scanOfVk = [&](UINT vk) -> UINT {
    // The tables know only the sided modifiers, so the generic ones stand for the left key.
    if (vk == VK_SHIFT) vk = VK_LSHIFT;
    if (vk == VK_CONTROL) vk = VK_LCONTROL;
    if (vk == VK_MENU) vk = VK_LMENU;
    // Compares the layout's names but returns the position's scan code: on AZERTY, VK_A gives 16,
    // the key at the US Q position.
    for (const auto& key : kTypingKeys)
      if (l->vkOf[key.vk] == vk) return ScanOf(key);
    for (const auto& key : kOtherKeys)
      if (key.vk == vk) return key.scan;
    return 0;
  };
  auto vkOfScan = [&](UINT scan, bool distinguishSides) -> UINT {
    // Only plain codes and those with the 0xE0 prefix are known.
    if ((scan & 0xFF00) != 0 && (scan & 0xFF00) != 0xE000) return 0;
    for (const auto& key : kTypingKeys)
      if (ScanOf(key) == scan) return l->vkOf[key.vk];
    for (const auto& key : kOtherKeys) {
      if (key.scan != scan) continue;
      // Without this distinction left and right modifiers are reported as the generic key.
      if (distinguishSides) return key.vk;
      switch (key.vk) {
        case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU: case VK_RMENU: return VK_MENU;
        default: return key.vk;
      }
    }
    return 0;
  };
  switch (mapType) {
    // Dropping the prefix gives VK_DIVIDE the code 0x35, the same as the main slash key; the
    // extended form below keeps 0xE035.
    case MAPVK_VK_TO_VSC: return scanOfVk(code) & 0xFF;
    case MAPVK_VK_TO_VSC_EX: return scanOfVk(code);
    case MAPVK_VSC_TO_VK: return vkOfScan(code, false);
    case MAPVK_VSC_TO_VK_EX: return vkOfScan(code, true);
    case MAPVK_VK_TO_CHAR: {
      if (code > 0xFF || !l->present[code]) return 0;
      char32_t c = l->keys[code].ch[0];
      if (c == 0) return 0;
      // The unshifted character is reported in capitals for a to z only. In the result, bit 31
      // marks a dead key.
      if (c >= 'a' && c <= 'z') c -= 32;
      return static_cast<UINT>(c) | (l->keys[code].dead[0] ? 0x80000000u : 0u);
    }
    default: return 0;
  }
}

int GetKeyNameTextW(LONG keyData, WCHAR* buffer, int bufferSize) {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  // Reads the layout of a key message's lParam: scan code in bits 16 to 23, bit 24 for an extended
  // key, bit 25 when left and right need not be told apart.
  const UINT scanCode = (static_cast<UINT>(keyData) >> 16) & 0xFF;
  const bool extended = (keyData & (1 << 24)) != 0;
  const bool eitherSide = (keyData & (1 << 25)) != 0;
  std::u16string name;
  WORD scan = static_cast<WORD>(scanCode | (extended ? 0xE000 : 0));
  // Turns the right-hand modifiers into the left ones, so 0x36 is named "Shift" and not "Right
  // Shift".
  if (eitherSide) {
    if (scan == 0x36) scan = 0x2A;
    if (scan == 0xE01D) scan = 0x1D;
    if (scan == 0xE038) scan = 0x38;
  }
  for (const auto& k : kKeyNames)
    if (k.scan == scan) name = k.name;
  // Keys not in the table are named by what they type on the active layout, so only this branch
  // needs the lock. An extended key that is not in the table has no name and the result is 0.
  if (name.empty() && !extended) {
    KeyboardState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Layout& l = *Loaded().layouts[s.active];
    for (const auto& key : kTypingKeys) {
      if (key.evdev != scanCode || IsNumpad(key.vk) || IsEditingKey(key.vk) || key.vk == VK_SPACE) continue;
      char32_t c = l.keys[l.vkOf[key.vk]].ch[0];
      if (c == 0) break;
      icu::UnicodeString upper(static_cast<UChar32>(c));
      // The root locale keeps the name independent of the user's language, so "i" becomes "I" even
      // in Turkish. Capitals can be longer than the letter: a key typing U+00DF is named "SS".
      upper.toUpper(icu::Locale::getRoot());
      name.assign(upper.getBuffer(), static_cast<std::size_t>(upper.length()));
      break;
    }
  }
  // Leaves room for the terminator, which the returned length does not count. A buffer of one
  // character receives just the terminator.
  const int n = std::min(static_cast<int>(name.size()), bufferSize - 1);
  for (int i = 0; i < n; ++i) buffer[i] = name[static_cast<std::size_t>(i)];
  buffer[n] = 0;
  return n;
}
