/*
 * Feeds X key symbols into a TKeyTranslator and checks the key and character messages, the key
 * data bits and the key-state table it produces. The first test plays strokes through Type, which
 * turns the messages into a short string to compare; the second mostly calls Translate directly,
 * because it needs the raw bits and the state between calls. A translator remembers held keys,
 * locks and a pending dead key, so the order of calls matters and separate scenarios use separate
 * translators.
 */
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/backend/Backend.h"
#include "platform/window/Keyboard.h"

namespace {

// Base is the symbol the same key gives without modifiers, such as a for A or 1 for an exclamation
// mark. Mods is the modifier state passed with the event; in the cases below, a modifier's own
// press does not yet include itself.
struct TStroke {
  std::uint32_t Keysym;
  std::uint32_t Base;  // 0: same as Keysym
  std::uint32_t Mods;
};

// Presses and releases the strokes in order (a stroke with a modifier key
// symbol stays down until the end) and returns "vk/char" notes of every
// key-down and character.
std::string Type(const std::vector<TStroke>& strokes, bool hasFocus = true) {
  // Each call starts with a new translator, so no held key or waiting accent leaks from one case
  // into the next.
  TKeyTranslator t;
  std::string out;
  std::vector<TStroke> held;
  // Writes the key-downs before the characters and skips key-ups. S marks a system key and a
  // trailing e an extended one, so Alt+F reads "S12 S46 s:0066".
  auto note = [&](const TKeyTranslation& tr) {
    for (const auto& k : tr.Keys) {
      if (k.Message != WM_KEYDOWN && k.Message != WM_SYSKEYDOWN) continue;
      char buf[48];
      std::snprintf(buf, sizeof buf, "%s%02X%s ", k.Message == WM_SYSKEYDOWN ? "S" : "", unsigned(k.VirtualKey),
                    (k.KeyData & KF_EXTENDED_BIT) ? "e" : "");
      out += buf;
    }
    for (const auto& c : tr.Chars) {
      char buf[48];
      // c is a character, d a dead one, s a system character; whatever remains is noted as sd.
      const char* kind = c.Message == WM_CHAR ? "c" : c.Message == WM_DEADCHAR ? "d" : c.Message == WM_SYSCHAR ? "s" : "sd";
      std::snprintf(buf, sizeof buf, "%s:%04X ", kind, unsigned(c.Char));
      out += buf;
    }
  };
  for (const auto& s : strokes) {
    // Only these four symbols stay held. Another modifier, such as the right Shift, would be
    // released at once and would not affect the strokes after it.
    bool modifier = s.Keysym == XKB_KEY_Shift_L || s.Keysym == XKB_KEY_Control_L || s.Keysym == XKB_KEY_Alt_L ||
                    s.Keysym == XKB_KEY_ISO_Level3_Shift;
    // Only presses are noted; what the releases return is dropped, though they must still be made
    // to keep the translator's state right.
    note(t.Translate(true, s.Keysym, s.Base, 0, s.Mods, hasFocus));
    if (modifier)
      held.push_back(s);
    else
      t.Translate(false, s.Keysym, s.Base, 0, s.Mods, hasFocus);
  }
  // The last modifier pressed is released first.
  for (auto it = held.rbegin(); it != held.rend(); ++it) t.Translate(false, it->Keysym, it->Base, 0, it->Mods, hasFocus);
  // Each note ends with a space. The check is needed because pop_back on an empty string is
  // undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

TEST(KeyTranslation, KeysymsToVirtualKeysAndCharacters) {
  struct Case {
    const char* What;
    std::vector<TStroke> Strokes;
    std::string Expected;
  };
  const std::uint32_t shift = MOD_SHIFT_DOWN, ctrl = MOD_CONTROL_DOWN, alt = MOD_ALT_DOWN, altgr = MOD_ALTGR_DOWN;
  // One stroke can give several notes: AltGr alone yields 11 and 12e, Control and the extended
  // Alt. An accent that does not compose comes out before the next character, as in c:00B4 c:0071.
  // The last symbol is 0x01000000 plus the code point U+1F600, which needs two UTF-16 units, D83D
  // and DE00, after a single key-down.
  const Case cases[] = {
      {"letter", {{XKB_KEY_a, 0, 0}}, "41 c:0061"},
      {"shifted letter", {{XKB_KEY_Shift_L, 0, 0}, {XKB_KEY_A, XKB_KEY_a, shift}}, "10 41 c:0041"},
      {"shifted digit", {{XKB_KEY_Shift_L, 0, 0}, {XKB_KEY_exclam, XKB_KEY_1, shift}}, "10 31 c:0021"},
      {"function key", {{XKB_KEY_F5, 0, 0}}, "74"},
      {"F10 is a system key", {{XKB_KEY_F10, 0, 0}}, "S79"},
      {"delete gives no character", {{XKB_KEY_Delete, 0, 0}}, "2Ee"},
      {"arrows are extended", {{XKB_KEY_Left, 0, 0}}, "25e"},
      {"return", {{XKB_KEY_Return, 0, 0}}, "0D c:000D"},
      {"keypad enter", {{XKB_KEY_KP_Enter, 0, 0}}, "0De c:000D"},
      {"keypad digit", {{XKB_KEY_KP_7, 0, 0}}, "67 c:0037"},
      {"keypad home without num lock", {{XKB_KEY_KP_Home, 0, 0}}, "24"},
      {"backspace", {{XKB_KEY_BackSpace, 0, 0}}, "08 c:0008"},
      {"control letter", {{XKB_KEY_Control_L, 0, 0}, {XKB_KEY_c, 0, ctrl}}, "11 43 c:0003"},
      {"control backspace", {{XKB_KEY_Control_L, 0, 0}, {XKB_KEY_BackSpace, 0, ctrl}}, "11 08 c:007F"},
      {"control digit gives nothing", {{XKB_KEY_Control_L, 0, 0}, {XKB_KEY_5, 0, ctrl}}, "11 35"},
      {"alt letter", {{XKB_KEY_Alt_L, 0, 0}, {XKB_KEY_f, 0, alt}}, "S12 S46 s:0066"},
      {"dead acute then e", {{XKB_KEY_dead_acute, 0, 0}, {XKB_KEY_e, 0, 0}}, "DD d:00B4 45 c:00E9"},
      {"dead circumflex then space", {{XKB_KEY_dead_circumflex, 0, 0}, {XKB_KEY_space, 0, 0}},
       "DC d:005E 20 c:005E"},
      {"dead acute then q does not compose", {{XKB_KEY_dead_acute, 0, 0}, {XKB_KEY_q, 0, 0}},
       "DD d:00B4 51 c:00B4 c:0071"},
      {"dead diaeresis on a capital", {{XKB_KEY_dead_diaeresis, 0, 0}, {XKB_KEY_Shift_L, 0, 0},
                                       {XKB_KEY_U, XKB_KEY_u, shift}},
       "DE d:00A8 10 55 c:00DC"},
      {"two dead keys", {{XKB_KEY_dead_grave, 0, 0}, {XKB_KEY_dead_grave, 0, 0}}, "C0 d:0060 C0 c:0060 c:0060"},
      {"AltGr is control and right alt", {{XKB_KEY_ISO_Level3_Shift, 0, 0}, {XKB_KEY_at, XKB_KEY_q, altgr}},
       "11 12e 51 c:0040"},
      {"AltGr euro sign", {{XKB_KEY_ISO_Level3_Shift, 0, 0}, {XKB_KEY_EuroSign, XKB_KEY_e, altgr}},
       "11 12e 45 c:20AC"},
      {"German u umlaut key", {{XKB_KEY_udiaeresis, 0, 0}}, "BA c:00FC"},
      {"French e acute key", {{XKB_KEY_eacute, 0, 0}}, "32 c:00E9"},
      {"US punctuation", {{XKB_KEY_bracketleft, 0, 0}, {XKB_KEY_apostrophe, 0, 0}}, "DB c:005B DE c:0027"},
      {"Cyrillic letter without a Latin key", {{XKB_KEY_Cyrillic_ef, 0, 0}}, "E7 c:0444"},
      {"character outside the BMP", {{0x0101F600, 0, 0}}, "E7 c:D83D c:DE00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Type(c.Strokes), c.Expected) << c.What;
}

TEST(KeyTranslation, KeyDataAndStateTable) {
  TKeyTranslator t;
  // The fourth argument is the scan code, which must reappear in bits 16 to 23 of the key data.
  auto down = t.Translate(true, XKB_KEY_Next, 0, 0x51, 0, true);
  ASSERT_EQ(down.Keys.size(), 1u);
  LPARAM d = down.Keys[0].KeyData;
  EXPECT_EQ(d & 0xFFFF, 1);                  // repeat count
  EXPECT_EQ((d >> 16) & 0xFF, 0x51);         // scan code
  EXPECT_TRUE(d & KF_EXTENDED_BIT);          // extended key
  EXPECT_FALSE(d & (LPARAM{1} << 30));       // was up
  // A second press with no release between is what makes a repeat; bit 30 then reports that the
  // key was already down.
  auto repeat = t.Translate(true, XKB_KEY_Next, 0, 0x51, 0, true);
  EXPECT_TRUE(repeat.Keys[0].KeyData & (LPARAM{1} << 30));  // auto-repeat: was down
  EXPECT_TRUE(t.State[VK_NEXT] & 0x80);
  auto up = t.Translate(false, XKB_KEY_Next, 0, 0x51, 0, true);
  EXPECT_EQ(up.Keys[0].Message, WM_KEYUP);
  // Bit 31 marks a release.
  EXPECT_TRUE(up.Keys[0].KeyData & (LPARAM{1} << 31));
  EXPECT_FALSE(t.State[VK_NEXT] & 0x80);
  // Caps Lock toggles.
  t.Translate(true, XKB_KEY_Caps_Lock, 0, 0, 0, true);
  t.Translate(false, XKB_KEY_Caps_Lock, 0, 0, 0, true);
  // Exactly 0x01: the release cleared the held bit, while the toggle set by the press stays.
  EXPECT_EQ(t.State[VK_CAPITAL], 0x01);
  // Right shift and left shift are told apart.
  t.Translate(true, XKB_KEY_Shift_R, 0, 0, 0, true);
  EXPECT_TRUE(t.State[VK_RSHIFT] & 0x80);
  EXPECT_FALSE(t.State[VK_LSHIFT] & 0x80);
  EXPECT_TRUE(t.State[VK_SHIFT] & 0x80);
  // Alt key data carry the context bit; the Alt release is a system key.
  TKeyTranslator a;
  // The right Shift is still held in t, so the Alt checks use a translator of their own.
  a.Translate(true, XKB_KEY_Alt_L, 0, 0x38, 0, true);
  auto x = a.Translate(true, XKB_KEY_x, 0, 0x2D, MOD_ALT_DOWN, true);
  EXPECT_EQ(x.Keys[0].Message, WM_SYSKEYDOWN);
  EXPECT_TRUE(x.Keys[0].KeyData & (LPARAM{1} << 29));
  // No modifiers are passed with this release, yet it still counts as a system key.
  auto altUp = a.Translate(false, XKB_KEY_Alt_L, 0, 0x38, 0, true);
  EXPECT_EQ(altUp.Keys[0].Message, WM_SYSKEYUP);
  // Ctrl+Alt+F is no system key, but its data still say that Alt is held
  // (without it, the hot key Ctrl+Alt+F ran Ctrl+F).
  TKeyTranslator ca;
  // The modifier state grows with each press: nothing, then Control, then Control and Alt.
  ca.Translate(true, XKB_KEY_Control_L, 0, 0x1D, 0, true);
  ca.Translate(true, XKB_KEY_Alt_L, 0, 0x38, MOD_CONTROL_DOWN, true);
  auto f = ca.Translate(true, XKB_KEY_f, 0, 0x21, MOD_CONTROL_DOWN | MOD_ALT_DOWN, true);
  EXPECT_EQ(f.Keys[0].Message, WM_KEYDOWN);
  EXPECT_TRUE(f.Keys[0].KeyData & (LPARAM{1} << 29));
  // Without a focus window every key is a system key.
  EXPECT_EQ(Type({{XKB_KEY_a, 0, 0}}, false), "S41 s:0061");
}
