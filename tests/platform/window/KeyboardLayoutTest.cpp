/*
 * Checks, for three configured layouts, which key types a character, which character a key gives,
 * and how the current layout is switched. The steps of the single test depend on their order: the
 * layout handles read first are passed to the later calls, and one key-state array serves the
 * translation checks, each setting or clearing what it needs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/Keyboard.h"

namespace {
HKL Hkl(std::uint32_t v) { return reinterpret_cast<HKL>(static_cast<std::uintptr_t>(v)); }
}  // namespace

TEST(KeyboardLayouts, CharactersAndKeysPerLayout) {
  // The order here fixes the handles below: us, de and ru become list[0] to list[2], and the first
  // starts as the current layout.
  setenv("XKB_DEFAULT_LAYOUT", "us,de,ru", 1);
  SetBackend(std::make_unique<THeadlessBackend>());
  HKL list[8];
  ASSERT_EQ(GetKeyboardLayoutList(8, list), 3);
  EXPECT_EQ(list[0], Hkl(0x04090409));
  EXPECT_EQ(list[1], Hkl(0x04070407));
  EXPECT_EQ(list[2], Hkl(0x04190419));
  EXPECT_EQ(GetKeyboardLayout(0), Hkl(0x04090409));
  HKL us = list[0], de = list[1], ru = list[2];

  struct Scan {
    char16_t Char;
    HKL Layout;
    SHORT Expected;
  };
  // Expected holds the virtual key in the low byte and the modifiers in the high one: 1 Shift, 2
  // Ctrl, 4 Alt. So '@' on the German layout is 0x600 | 'Q', Ctrl+Alt+Q; -1 means that no key
  // types the character.
  const Scan scans[] = {
      {u'a', us, 'A'},         {u'A', us, 0x100 | 'A'}, {u'!', us, 0x100 | '1'},
      {u'@', us, 0x100 | '2'}, {u'@', de, 0x600 | 'Q'}, {u'z', de, 'Z'},
      {u'y', de, 'Y'},         {u'\u00FC', de, VK_OEM_1}, {u'\u0444', ru, 'A'},
      {u'\u20AC', us, -1},     {u'\r', us, VK_RETURN},  {u'\x03', us, 0x200 | 'C'},
  };
  for (const auto& s : scans)
    EXPECT_EQ(VkKeyScanExW(s.Char, s.Layout), s.Expected) << std::hex << unsigned(s.Char);

  // In this array 0x80 marks a key as held and 0x01 a lock as switched on.
  BYTE state[256] = {};
  WCHAR out[4];
  EXPECT_EQ(ToUnicodeEx('A', 0, state, out, 4, 0, us), 1);
  EXPECT_EQ(out[0], u'a');
  state[VK_SHIFT] = 0x80;
  EXPECT_EQ(ToUnicodeEx('A', 0, state, out, 4, 0, ru), 1);
  EXPECT_EQ(out[0], u'\u0424');
  state[VK_SHIFT] = 0;
  state[VK_CAPITAL] = 0x01;
  EXPECT_EQ(ToUnicodeEx('A', 0, state, out, 4, 0, us), 1);
  EXPECT_EQ(out[0], u'A');  // Caps Lock
  EXPECT_EQ(ToUnicodeEx('1', 0, state, out, 4, 0, us), 1);
  EXPECT_EQ(out[0], u'1');  // ...only for letters
  state[VK_CAPITAL] = 0;
  state[VK_CONTROL] = state[VK_MENU] = 0x80;
  EXPECT_EQ(ToUnicodeEx('Q', 0, state, out, 4, 0, de), 1);
  EXPECT_EQ(out[0], u'@');  // AltGr
  state[VK_CONTROL] = state[VK_MENU] = 0;
  EXPECT_EQ(ToUnicodeEx(VK_OEM_6, 0, state, out, 4, 0, de), -1);  // the dead acute key
  EXPECT_EQ(out[0], u'\u00B4');
  EXPECT_EQ(ToUnicodeEx(VK_F5, 0, state, out, 4, 0, us), 0);
  WORD ansi = 0;
  EXPECT_EQ(ToAsciiEx('A', 0, state, &ansi, 0, ru), 1);
  EXPECT_EQ(ansi, 0xF4);  // code page 1251

  // Switching layouts.
  EXPECT_EQ(ActivateKeyboardLayout(HKL_NEXT, 0), us);
  // Activation returns the layout it replaces, so us came back although de is current now.
  EXPECT_EQ(GetKeyboardLayout(0), de);
  EXPECT_EQ(VkKeyScanExW(u'z', nullptr), 'Z');
  EXPECT_EQ(ActivateKeyboardLayout(ru, 0), de);
  EXPECT_EQ(GetKeyboardLayout(0), ru);
  EXPECT_EQ(ActivateKeyboardLayout(Hkl(0x04110411), 0), nullptr);  // not set up
  unsetenv("XKB_DEFAULT_LAYOUT");
}
