/*
 * Checks the keyboard layer from both ends: texts that name layouts are parsed into lists, and the
 * installed layouts then turn keys into characters, characters into keys, and scan codes into keys
 * and names. Most translation tests are tables run through one loop, with Type and KeyState
 * building the ToUnicodeEx call. The installed list, the active layout, a waiting dead key and the
 * display's layouts are shared by the whole process, not held in a test object. So the order of
 * calls inside a test matters, and tests without the fixture set the layouts they need themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard/Keyboard.h"

namespace {

HKL Handle(std::uintptr_t value) { return reinterpret_cast<HKL>(value); }

// Both words hold the language, here 0x0409 for "us", because each is the first layout of its
// language in the list. A further layout of the same language gets a different high word;
// HandlesOfSeveralLayoutsOfOneLanguage shows the numbers.
const HKL kUs = Handle(0x04090409);
const HKL kDe = Handle(0x04070407);
const HKL kFr = Handle(0x040C040C);
const HKL kRu = Handle(0x04190419);

// The layouts outlive a test, so each one installs the same four again whatever the last one left
// behind. The order counts: tests expect "us" first and active, and "ru" last.
class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { SetKeyboardLayouts("us,de,fr,ru"); }
};

// Bits for KeyState only. They are not the shift bits VkKeyScanExW returns, where 2 is Ctrl and 4
// is Alt: "@" on kDe is AltGr here but a high byte of 6 there.
enum Mods : unsigned { None = 0, Shift = 1, AltGr = 2, Caps = 4, Ctrl = 8 };

// Builds the 256-byte array ToUnicodeEx reads, one byte for each virtual key: 0x80 marks a key
// held down, 0x01 one switched on. Both the general and the left or right key are set, so a lookup
// of either finds it.
std::vector<BYTE> KeyState(unsigned mods) {
  std::vector<BYTE> state(256, 0);
  if (mods & Shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
  // AltGr arrives as Ctrl plus right Alt, so it presses Control too. Only VK_MENU tells it from
  // plain Ctrl, and AltGr | Ctrl gives the same state as AltGr alone.
  if (mods & (AltGr | Ctrl)) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
  if (mods & AltGr) state[VK_MENU] = state[VK_RMENU] = 0x80;
  // Caps Lock counts by its toggle bit, not by being held, hence 0x01 and not 0x80.
  if (mods & Caps) state[VK_CAPITAL] = 0x01;
  return state;
}

// The text a key types and ToUnicodeEx's answer.
std::pair<int, std::u16string> Type(HKL layout, UINT vk, unsigned mods, UINT flags = 0) {
  // Without TOUNICODE_NOSTATECHANGE in flags the call also uses up or leaves behind a waiting dead
  // key, so the result can depend on the Type call before it.
  auto state = KeyState(mods);
  WCHAR buffer[8] = {};
  int n = ToUnicodeEx(vk, 0, state.data(), buffer, 8, flags, layout);
  // A dead key answers -1 yet writes one unit, its accent, so a negative count is read as length
  // 1. The raw count is returned beside the text to let callers tell a dead key from an ordinary
  // character.
  return {n, std::u16string(buffer, static_cast<std::size_t>(n < 0 ? 1 : n))};
}

}  // namespace

TEST_F(Keyboard, InstalledLayoutsAndActivation) {
  // With no buffer the call only reports how many layouts there are.
  ASSERT_EQ(GetKeyboardLayoutList(0, nullptr), 4);
  HKL list[8] = {};
  ASSERT_EQ(GetKeyboardLayoutList(8, list), 4);
  EXPECT_EQ(list[0], kUs);
  EXPECT_EQ(list[1], kDe);
  EXPECT_EQ(list[2], kFr);
  EXPECT_EQ(list[3], kRu);
  HKL two[2] = {};
  // A buffer that is too short gets the first entries, and the answer is the number copied, not
  // the four installed.
  EXPECT_EQ(GetKeyboardLayoutList(2, two), 2);
  EXPECT_EQ(two[1], kDe);

  EXPECT_EQ(GetKeyboardLayout(0), kUs);
  // The answer is the layout that was active before, so each check of it is paired with
  // GetKeyboardLayout for the new one.
  EXPECT_EQ(ActivateKeyboardLayout(kRu, 0), kUs);
  EXPECT_EQ(GetKeyboardLayout(0), kRu);
  EXPECT_EQ(ActivateKeyboardLayout(HKL_NEXT, 0), kRu);  // wraps to the first
  EXPECT_EQ(GetKeyboardLayout(0), kUs);
  // Going back from the first layout wraps to the last, "ru".
  EXPECT_EQ(ActivateKeyboardLayout(HKL_PREV, 0), kUs);
  EXPECT_EQ(GetKeyboardLayout(0), kRu);
  EXPECT_EQ(ActivateKeyboardLayout(Handle(0x04110411), 0), nullptr);  // not installed
  EXPECT_EQ(GetKeyboardLayout(0), kRu);
  // Without a handle the active layout translates.
  EXPECT_EQ(VkKeyScanW(u'\u0439'), 'Q');
}

TEST_F(Keyboard, HandlesOfSeveralLayoutsOfOneLanguage) {
  // Mixes the two spellings of a variant, "us(dvorak)" and "us+intl", with spaces around an entry.
  SetKeyboardLayouts("us, us(dvorak) ,gb,us+intl");
  HKL list[4] = {};
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 4);
  EXPECT_EQ(list[0], Handle(0x04090409));
  // The second layout of language 0x0409 takes 0xF001 as its high word. "gb" has a language of its
  // own and does not move the count on, so "us+intl" becomes 0xF002.
  EXPECT_EQ(list[1], Handle(0xF0010409));
  EXPECT_EQ(list[2], Handle(0x08090809));
  EXPECT_EQ(list[3], Handle(0xF0020409));
  EXPECT_EQ(KeyboardLayoutXkbName(list[1]), (XkbLayoutName{"us", "dvorak"}));
  // Dvorak's keys are named by the letters they type: "o" is VK_O, where US has S.
  EXPECT_EQ(VkKeyScanExW(u'o', list[1]), 'O');
  EXPECT_EQ(MapVirtualKeyExW('O', MAPVK_VK_TO_VSC, list[1]), 0x1Fu);
}

TEST_F(Keyboard, UnknownOrUnsafeNamesAreSkipped) {
  SetKeyboardLayouts("nosuchlayout, ../../etc/passwd, ru(nosuchvariant), ru");
  HKL list[4] = {};
  // Of the four entries only the last is installed: a bad one drops out by itself and does not
  // void the rest of the list.
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 1);
  EXPECT_EQ(list[0], kRu);
  // Nothing usable: the US layout remains.
  SetKeyboardLayouts("nosuchlayout");
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 1);
  EXPECT_EQ(list[0], kUs);
}

TEST(KeyboardConfig, LayoutLists) {
  using L = std::vector<XkbLayoutName>;
  struct Case {
    std::string list;
    L expected;
  };
  // The parser judges the form of a name, not whether such a layout exists. Spaces are trimmed,
  // names lowered, and empty or repeated entries dropped; an unclosed parenthesis or a stray
  // character costs just that entry, so "us;rm -rf,ru" still yields "ru".
  const Case cases[] = {
      {"us,ru", {{"us", ""}, {"ru", ""}}},
      {" de(nodeadkeys) , FR ", {{"de", "nodeadkeys"}, {"fr", ""}}},
      {"us+intl,,us+intl", {{"us", "intl"}}},
      {"de(nodeadkeys", {}},
      {"us;rm -rf,ru", {{"ru", ""}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseKeyboardLayoutList(c.list), c.expected) << c.list;
  std::string many;
  // The names l0 to l99 all differ, so the 32 left come from the limit on the list's length and
  // not from dropping duplicates.
  for (int i = 0; i < 100; ++i) many += "l" + std::to_string(i) + ",";
  EXPECT_EQ(ParseKeyboardLayoutList(many).size(), 32u);

  // Variants pair with layouts by position: two empty places leave "us" and "ru" plain and give
  // "nodeadkeys" to the third, "de".
  EXPECT_EQ(ParseXkbLayoutLists("us,ru,de", ",,nodeadkeys"), (L{{"us", ""}, {"ru", ""}, {"de", "nodeadkeys"}}));
  EXPECT_EQ(ParseXkbLayoutLists("us,ru", ""), (L{{"us", ""}, {"ru", ""}}));
  EXPECT_EQ(ParseKeyboardConfigFile("# KEYBOARD CONFIGURATION FILE\n"
                                    "XKBMODEL=\"pc105\"\n"
                                    "XKBLAYOUT=\"us,ru\"\n"
                                    "XKBVARIANT=\",phonetic\"\n"
                                    "XKBOPTIONS=\"grp:alt_shift_toggle\"\n"),
            (L{{"us", ""}, {"ru", "phonetic"}}));
  // Values count with or without quotes, and a missing variant line leaves the variant empty.
  EXPECT_EQ(ParseKeyboardConfigFile("XKBLAYOUT=de\n"), (L{{"de", ""}}));
  // A file that names no layout gives an empty list; the parser does not put in US itself.
  EXPECT_EQ(ParseKeyboardConfigFile("BACKSPACE=guess\n"), L{});

  // The two lists pair by position, as above, and other keys such as DisplayNames are passed over.
  EXPECT_EQ(ParseKdeKeyboardConfig("[Layout]\nDisplayNames=,\nLayoutList=us,de\nUse=true\nVariantList=,nodeadkeys\n"),
            (L{{"us", ""}, {"de", "nodeadkeys"}}));
  // Use=false empties the result even though a LayoutList is present.
  EXPECT_EQ(ParseKdeKeyboardConfig("[Layout]\nLayoutList=us,de\nUse=false\n"), L{});
  EXPECT_EQ(ParseKdeKeyboardConfig("[Other]\nLayoutList=us,de\n"), L{});
  EXPECT_EQ(ParseXorgKeyboardConfig("Section \"InputClass\"\n"
                                    "        Identifier \"system-keyboard\"\n"
                                    "        MatchIsKeyboard \"on\"\n"
                                    "        Option \"XkbLayout\" \"us,fr\"\n"
                                    "        Option \"XkbVariant\" \",oss\"\n"
                                    "EndSection\n"),
            (L{{"us", ""}, {"fr", "oss"}}));
}

TEST(KeyboardConfig, EnvironmentWhenNoSettingIsGiven) {
  ::setenv("QUILLORA_KEYBOARD_LAYOUTS", "ru,us", 1);
  SetKeyboardLayouts("");
  HKL list[4] = {};
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 2);
  EXPECT_EQ(list[0], kRu);
  // The first layout of the variable's list becomes active, here "ru" although "us" is installed
  // too.
  EXPECT_EQ(GetKeyboardLayout(0), kRu);
  // The program's setting comes first.
  SetKeyboardLayouts("de");
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 1);
  EXPECT_EQ(list[0], kDe);
  ::unsetenv("QUILLORA_KEYBOARD_LAYOUTS");
}

TEST(KeyboardConfig, DisplayLayoutsAndGroup) {
  using L = std::vector<XkbLayoutName>;
  using namespace std::string_view_literals;
  // The root window property: rules, model, layouts, variants, options.
  EXPECT_EQ(ParseXkbRulesNames("evdev\0pc105\0us,ru\0,\0grp:alt_shift_toggle\0"sv), (L{{"us", ""}, {"ru", ""}}));
  // Fields are parted by NUL characters, which is why the literals end in sv: a plain string would
  // stop at the first one. The last field needs no closing NUL, and one variant for two layouts
  // leaves the second plain.
  EXPECT_EQ(ParseXkbRulesNames("evdev\0pc105\0de,us\0nodeadkeys"sv), (L{{"de", "nodeadkeys"}, {"us", ""}}));
  // Two fields end before the layouts, so there is nothing to list.
  EXPECT_EQ(ParseXkbRulesNames("evdev\0pc105"sv), L{});
  EXPECT_EQ(ParseXkbRulesNames(""sv), L{});

  HKL list[4] = {};
  SetKeyboardLayouts("");
  // The display's layouts are used here because neither the program nor the environment names
  // others.
  SetDisplayKeyboardLayouts({{"us", ""}, {"ru", ""}});
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 2);
  EXPECT_EQ(list[1], kRu);
  // The active layout follows the display's group; groups it does not have
  // change nothing.
  SetDisplayKeyboardGroup(1);
  EXPECT_EQ(GetKeyboardLayout(0), kRu);
  // With two layouts the groups are 0 and 1, so 2 and -1 are both out of range.
  SetDisplayKeyboardGroup(2);
  SetDisplayKeyboardGroup(-1);
  EXPECT_EQ(GetKeyboardLayout(0), kRu);
  // The same list again keeps the active layout.
  SetDisplayKeyboardLayouts({{"us", ""}, {"ru", ""}});
  EXPECT_EQ(GetKeyboardLayout(0), kRu);
  SetDisplayKeyboardGroup(0);
  EXPECT_EQ(GetKeyboardLayout(0), kUs);

  // The program's setting and the environment come before the display, and
  // then the display's group is not followed.
  SetKeyboardLayouts("de,ru");
  // This list is remembered although "de,ru" outranks it: it comes into use further down, once the
  // setting and the variable are gone.
  SetDisplayKeyboardLayouts({{"us", ""}, {"fr", ""}});
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 2);
  EXPECT_EQ(list[0], kDe);
  SetDisplayKeyboardGroup(1);
  // Group 1 would be "ru" in the program's list, but "de" stays active.
  EXPECT_EQ(GetKeyboardLayout(0), kDe);
  ::setenv("QUILLORA_KEYBOARD_LAYOUTS", "ru", 1);
  SetKeyboardLayouts("");
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 1);
  EXPECT_EQ(list[0], kRu);
  ::unsetenv("QUILLORA_KEYBOARD_LAYOUTS");
  SetKeyboardLayouts("");
  // The display's "us,fr" from before now applies without being sent again.
  ASSERT_EQ(GetKeyboardLayoutList(4, list), 2);
  EXPECT_EQ(list[0], kUs);

  // Clears the remembered display list as well as the setting, so that neither reaches later
  // tests.
  SetDisplayKeyboardLayouts({});
  SetKeyboardLayouts("us");
}

TEST(KeyboardConfig, LanguagesOfLayouts) {
  struct Case {
    XkbLayoutName name;
    WORD lang;
  };
  // The low ten bits of a value are the language and the upper six the country's form of it:
  // 0x100C is 0x0C, French, with 4 above it, for Swiss French. So a variant can change the
  // language, as in "ch(fr)" and "ca(eng)", or leave it, as in "us(dvorak)". An unknown layout
  // counts as US English.
  const Case cases[] = {
      {{"us", ""}, 0x0409},      {{"us", "dvorak"}, 0x0409}, {{"gb", ""}, 0x0809},
      {{"de", ""}, 0x0407},      {{"ch", ""}, 0x0807},       {{"ch", "fr"}, 0x100C},
      {{"fr", ""}, 0x040C},      {{"ru", ""}, 0x0419},       {{"ua", ""}, 0x0422},
      {{"ca", "eng"}, 0x1009},   {{"ca", ""}, 0x0C0C},       {{"gr", ""}, 0x0408},
      {{"zz", ""}, 0x0409},
  };
  for (const auto& c : cases) EXPECT_EQ(XkbLayoutLanguage(c.name), c.lang) << c.name.Layout << "(" << c.name.Variant << ")";
}

TEST_F(Keyboard, KeysOfCharacters) {
  struct Case {
    HKL layout;
    char16_t ch;
    // The low byte is the virtual key and the high byte the modifiers: 1 Shift, 2 Ctrl, 4 Alt. "@"
    // on kDe is 0x651, so 0x51 is the Q key and 6 is Ctrl + Alt, that is AltGr. The value -1 means
    // no key types the character.
    SHORT expected;
  };
  // Tab, Enter and Esc have keys of their own and need no Ctrl, while "\n" is Ctrl + Enter (0x20D)
  // and 0x01 is Ctrl + A (0x241), also on the Russian layout, which has no Latin "a". A character
  // on a dead key is found too, such as "^" on kDe.
  const Case cases[] = {
      // US: plain, Shift, control characters, characters it lacks.
      {kUs, u'a', 0x041},     {kUs, u'A', 0x141},     {kUs, u'@', 0x132},     {kUs, u'~', 0x1C0},
      {kUs, u'/', 0x0BF},     {kUs, u' ', 0x020},     {kUs, u'\t', 0x009},    {kUs, u'\r', 0x00D},
      {kUs, u'\n', 0x20D},    {kUs, u'\x01', 0x241},  {kUs, u'\x1B', 0x01B},  {kUs, u'\u00E9', -1},
      {kUs, u'\u0439', -1},   {kUs, u'\0', -1},
      // German: the letter keys are named by their letters (Z where US has Y), AltGr
      // (Ctrl+Alt), a dead key.
      {kDe, u'z', 0x05A},     {kDe, u'y', 0x059},     {kDe, u'\u00DF', 0x0BD}, {kDe, u'\u00FC', 0x0DB},
      {kDe, u'@', 0x651},     {kDe, u'\u20AC', 0x645}, {kDe, u'\\', 0x6BD},   {kDe, u'|', 0x6E2},
      {kDe, u'^', 0x0C0},     {kDe, u'"', 0x132},
      // French: letters and digits of AZERTY; a letter key's name is its letter.
      {kFr, u'a', 0x041},     {kFr, u'q', 0x051},     {kFr, u'&', 0x031},     {kFr, u'1', 0x131},
      {kFr, u'\u00E9', 0x032}, {kFr, u'm', 0x04D},    {kFr, u'^', 0x639},     {kFr, u'@', 0x630},
      // Russian.
      {kRu, u'\u0439', 0x051}, {kRu, u'\u0419', 0x151}, {kRu, u'\u0451', 0x0C0}, {kRu, u'.', 0x0BF},
      {kRu, u',', 0x1BF},     {kRu, u'\u2116', 0x133}, {kRu, u'a', -1},       {kRu, u'\x01', 0x241},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VkKeyScanExW(c.ch, c.layout), c.expected)
        << "layout " << c.layout << " char U+" << std::hex << static_cast<unsigned>(c.ch);
  EXPECT_EQ(VkKeyScanExW(u'a', Handle(0x04110411)), -1);  // not installed

  // 8-bit characters are in the layout's code page: 0xE9 is Cyrillic short i
  // in 1251 and e acute in 1252.
  EXPECT_EQ(VkKeyScanExA('\xE9', kRu), 0x051);
  EXPECT_EQ(VkKeyScanExA('\xE9', kFr), 0x032);
  // The byte is e acute for US as well, but that layout has no key for it.
  EXPECT_EQ(VkKeyScanExA('\xE9', kUs), -1);
  EXPECT_EQ(VkKeyScanExA('a', kUs), 0x041);
}

TEST_F(Keyboard, CharactersOfKeys) {
  struct Case {
    HKL layout;
    UINT vk;
    unsigned mods;
    std::u16string expected;
  };
  // Caps Lock acts on keys that type letters, whatever their virtual key: it turns VK_OEM_4 on kDe
  // into a capital but leaves "2" alone, and Shift undoes it. Ctrl with a letter key gives the
  // control character even on kRu, and Ctrl + 1 gives nothing.
  const Case cases[] = {
      {kUs, 'Q', None, u"q"},          {kUs, 'Q', Shift, u"Q"},         {kUs, 'Q', Caps, u"Q"},
      {kUs, 'Q', Caps | Shift, u"q"},  {kUs, '2', Shift, u"@"},         {kUs, '2', Caps, u"2"},
      {kUs, 'Q', AltGr, u""},          {kUs, 'A', Ctrl, u"\x01"},       {kUs, 'A', Ctrl | Shift, u"\x01"},
      {kUs, VK_OEM_4, Ctrl, u"\x1B"},  {kUs, '1', Ctrl, u""},           {kUs, VK_RETURN, None, u"\r"},
      {kUs, VK_RETURN, Ctrl, u"\n"},   {kUs, VK_BACK, None, u"\b"},     {kUs, VK_TAB, Shift, u"\t"},
      {kUs, VK_SPACE, Shift, u" "},    {kUs, VK_NUMPAD0 + 5, None, u"5"}, {kUs, VK_DECIMAL, None, u"."},
      {kUs, VK_MULTIPLY, None, u"*"},  {kUs, VK_F1, None, u""},         {kUs, VK_LEFT, None, u""},
      {kDe, 'Z', None, u"z"},          {kDe, 'Y', Shift, u"Y"},         {kDe, 'Q', AltGr, u"@"},
      {kDe, 'E', AltGr, u"\u20AC"},    {kDe, VK_OEM_4, Caps, u"\u00DC"}, {kDe, VK_OEM_MINUS, AltGr, u"\\"},
      {kDe, '2', Shift, u"\""},        {kDe, VK_DECIMAL, None, u","},   {kDe, 'A', Ctrl, u"\x01"},
      {kFr, '1', None, u"&"},          {kFr, '1', Shift, u"1"},         {kFr, '0', AltGr, u"@"},
      {kFr, 'A', None, u"a"},          {kFr, 'M', None, u"m"},     {kFr, '2', None, u"\u00E9"},
      {kRu, 'Q', None, u"\u0439"},     {kRu, 'Q', Shift, u"\u0419"},    {kRu, 'Q', Caps, u"\u0419"},
      {kRu, VK_OEM_2, None, u"."},     {kRu, VK_OEM_2, Shift, u","},    {kRu, '3', Shift, u"\u2116"},
      {kRu, 'Q', AltGr, u""},          {kRu, 'A', Ctrl, u"\x01"},
  };
  for (const auto& c : cases) {
    auto [n, text] = Type(c.layout, c.vk, c.mods);
    // No case here is a dead key, so the count must equal the length of the text, with 0 for keys
    // that type nothing.
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << "layout " << c.layout << " vk " << c.vk << " mods " << c.mods;
    EXPECT_EQ(text, c.expected) << "layout " << c.layout << " vk " << c.vk << " mods " << c.mods;
  }
  // A released key types nothing.
  auto state = KeyState(None);
  WCHAR buffer[4];
  // Bit 15 of the scan code marks a release: 0x8010 is key 0x10 let go.
  EXPECT_EQ(ToUnicodeEx('Q', 0x8010, state.data(), buffer, 4, 0, kUs), 0);
  // Without a key state there is nothing to translate by, and the answer is 0.
  EXPECT_EQ(ToUnicodeEx('Q', 0x10, nullptr, buffer, 4, 0, kUs), 0);
}

TEST_F(Keyboard, DeadKeys) {
  struct Case {
    HKL layout;
    UINT deadVk;
    unsigned deadMods;
    UINT vk;
    unsigned mods;
    // The count for the second key: 1 when accent and letter merge or Space asks for the accent
    // alone, 2 when they do not combine and both are typed, as in "^x".
    int expected;
    std::u16string text;
  };
  const Case cases[] = {
      {kDe, VK_OEM_3, None, 'E', None, 1, u"\u00EA"},           // ^ e
      {kDe, VK_OEM_PLUS, None, 'E', Shift, 1, u"\u00C9"},       // acute E
      {kDe, VK_OEM_PLUS, Shift, 'A', None, 1, u"\u00E0"},       // grave a
      {kDe, VK_OEM_3, None, VK_SPACE, None, 1, u"^"},           // the accent alone
      {kDe, VK_OEM_3, None, 'X', None, 2, u"^x"},               // no composition
      {kDe, VK_OEM_3, None, VK_OEM_3, None, 2, u"^^"},          // the dead key twice
      {kFr, VK_OEM_4, None, 'E', None, 1, u"\u00EA"},           // fr ^ e
      {kFr, VK_OEM_4, Shift, 'U', None, 1, u"\u00FC"},          // fr diaeresis u
      {kFr, VK_OEM_4, None, 'A', Shift, 1, u"\u00C2"},          // fr ^ A
  };
  for (const auto& c : cases) {
    auto [n, accent] = Type(c.layout, c.deadVk, c.deadMods);
    EXPECT_EQ(n, -1) << "dead vk " << c.deadVk;
    EXPECT_EQ(accent.size(), 1u);
    // Must directly follow the dead key, since the accent waits for just this call.
    auto [m, text] = Type(c.layout, c.vk, c.mods);
    EXPECT_EQ(m, c.expected) << "dead vk " << c.deadVk << " then " << c.vk;
    EXPECT_EQ(text, c.text) << "dead vk " << c.deadVk << " then " << c.vk;
    // Nothing waits afterwards.
    EXPECT_EQ(Type(c.layout, 'X', None).second, u"x");
  }
  // The spacing accents the dead keys give.
  struct Accent {
    UINT vk;
    unsigned mods;
    std::u16string accent;
  };
  const Accent accents[] = {
      {VK_OEM_3, None, u"^"}, {VK_OEM_PLUS, None, u"\u00B4"}, {VK_OEM_PLUS, Shift, u"`"},
      {VK_OEM_4, AltGr, u"\u00A8"}, {VK_OEM_7, Shift | AltGr, u"\u02C7"},
  };
  for (const auto& a : accents) {
    // The dead key itself reports the spacing accent. The Space after it types that accent and
    // also ends the wait, so the next pair starts afresh.
    EXPECT_EQ(Type(kDe, a.vk, a.mods), std::make_pair(-1, a.accent)) << a.vk;
    EXPECT_EQ(Type(kDe, VK_SPACE, None).second, a.accent);
  }

  // Modifier keys and keys without a character keep the dead key waiting.
  Type(kDe, VK_OEM_3, None);
  // Pressing Shift answers 0 and leaves "^" waiting; otherwise a capital with an accent could not
  // be typed.
  EXPECT_EQ(Type(kDe, VK_SHIFT, Shift).first, 0);
  EXPECT_EQ(Type(kDe, 'O', Shift).second, u"\u00D4");

  // Without a state change the dead key is reported but does not wait, and a
  // waiting dead key neither acts nor goes.
  EXPECT_EQ(Type(kDe, VK_OEM_3, None, TOUNICODE_NOSTATECHANGE).first, -1);
  EXPECT_EQ(Type(kDe, 'E', None).second, u"e");
  Type(kDe, VK_OEM_3, None);
  // The flag gives a plain "e" although "^" is waiting, and the same key without the flag then
  // still composes.
  EXPECT_EQ(Type(kDe, 'E', None, TOUNICODE_NOSTATECHANGE).second, u"e");
  EXPECT_EQ(Type(kDe, 'E', None).second, u"\u00EA");

  // A control character after a dead key drops the accent.
  Type(kDe, VK_OEM_3, None);
  EXPECT_EQ(Type(kDe, VK_RETURN, None).second, u"\r");
  EXPECT_EQ(Type(kDe, 'E', None).second, u"e");
}

TEST_F(Keyboard, AnsiCharactersOfKeys) {
  auto state = KeyState(None);
  WORD chars[2] = {};
  // The typed character is turned into the layout's code page, so 0xE9 stands for different
  // letters on kRu and kFr.
  EXPECT_EQ(ToAsciiEx('Q', 0, state.data(), chars, 0, kRu), 1);
  EXPECT_EQ(chars[0], 0xE9);  // Cyrillic short i in 1251
  EXPECT_EQ(ToAsciiEx('2', 0, state.data(), chars, 0, kFr), 1);
  EXPECT_EQ(chars[0], 0xE9);  // e acute in 1252
  EXPECT_EQ(ToAsciiEx('Q', 0, state.data(), chars, 0, kUs), 1);
  EXPECT_EQ(chars[0], 'q');
  // A dead key gives its accent; the next key composes.
  EXPECT_EQ(ToAsciiEx(VK_OEM_PLUS, 0, state.data(), chars, 0, kDe), -1);
  // The acute accent in 1252. It waits across ToAsciiEx calls as it does for ToUnicodeEx, so "E"
  // next gives e acute.
  EXPECT_EQ(chars[0], 0xB4);
  EXPECT_EQ(ToAsciiEx('E', 0, state.data(), chars, 0, kDe), 1);
  EXPECT_EQ(chars[0], 0xE9);
  // A character the code page lacks is not written.
  auto altGr = KeyState(AltGr);
  EXPECT_EQ(ToAsciiEx(VK_OEM_3, 0, altGr.data(), chars, 0, kDe), 0);  // U+2032 prime
}

TEST_F(Keyboard, ScanCodesAndKeys) {
  struct Case {
    // mapType decides whether code is a virtual key or a scan code.
    UINT code, mapType;
    HKL layout;
    UINT expected;
  };
  // Only the _EX types keep left and right or extended keys apart: right Ctrl is 0xE01D with the
  // prefix but 0x1D without, and scan code 0x36 is VK_RSHIFT or plain VK_SHIFT. In the character
  // map the top bit marks a dead key, so 0x8000005E is a dead "^". Unknown scan codes and map
  // types give 0.
  const Case cases[] = {
      {'Q', MAPVK_VK_TO_VSC, kUs, 0x10},           {VK_SHIFT, MAPVK_VK_TO_VSC, kUs, 0x2A},
      {VK_RCONTROL, MAPVK_VK_TO_VSC_EX, kUs, 0xE01D}, {VK_RCONTROL, MAPVK_VK_TO_VSC, kUs, 0x1D},
      {VK_DIVIDE, MAPVK_VK_TO_VSC_EX, kUs, 0xE035}, {VK_F1, MAPVK_VK_TO_VSC, kUs, 0x3B},
      {0x36, MAPVK_VSC_TO_VK, kUs, VK_SHIFT},      {0x36, MAPVK_VSC_TO_VK_EX, kUs, VK_RSHIFT},
      {0x10, MAPVK_VSC_TO_VK, kRu, 'Q'},           {0x56, MAPVK_VSC_TO_VK, kDe, VK_OEM_102},
      {'A', MAPVK_VK_TO_CHAR, kUs, 'A'},           {'A', MAPVK_VK_TO_CHAR, kFr, 'A'},
      // Letter keys are named by the letter they type: fr "a" is left of Z, de "z" where US has Y.
      {'A', MAPVK_VK_TO_VSC, kFr, 0x10},           {0x10, MAPVK_VSC_TO_VK, kFr, 'A'},
      {'Q', MAPVK_VK_TO_VSC, kFr, 0x1E},           {'M', MAPVK_VK_TO_VSC, kFr, 0x27},
      {'Z', MAPVK_VK_TO_VSC, kDe, 0x15},           {0x2C, MAPVK_VSC_TO_VK, kDe, 'Y'},
      {VK_OEM_2, MAPVK_VK_TO_CHAR, kUs, '/'},      {VK_OEM_3, MAPVK_VK_TO_CHAR, kDe, 0x8000005E},
      {'Q', MAPVK_VK_TO_CHAR, kRu, 0x0439},        {VK_F1, MAPVK_VK_TO_CHAR, kUs, 0},
      {0x7F, MAPVK_VSC_TO_VK, kUs, 0},             {'Q', 9, kUs, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapVirtualKeyExW(c.code, c.mapType, c.layout), c.expected)
        << "code " << std::hex << c.code << " type " << c.mapType;
}

TEST_F(Keyboard, KeyNames) {
  struct Case {
    HKL active;
    LONG keyData;
    std::u16string name;
  };
  // keyData is laid out like the lParam of a key message: scan code from bit 16, bit 24 for
  // extended keys, bit 25 for not caring about left or right. Scan code 0x1D with bit 24 is "Right
  // Ctrl", and with bit 25 as well just "Ctrl".
  constexpr LONG kExtended = 1 << 24, kEitherSide = 1 << 25;
  const Case cases[] = {
      {kUs, 0x10 << 16, u"Q"},       {kRu, 0x10 << 16, u"\u0419"},  {kFr, 0x10 << 16, u"A"},
      {kUs, 0x35 << 16, u"/"},       {kDe, 0x29 << 16, u"^"},        {kDe, 0x1A << 16, u"\u00DC"},
      {kUs, 0x01 << 16, u"Esc"},     {kUs, 0x39 << 16, u"Space"},    {kUs, 0x1C << 16, u"Enter"},
      {kUs, 0x47 << 16, u"Num 7"},   {kUs, 0x53 << 16, u"Num Del"},  {kUs, (0x47 << 16) | kExtended, u"Home"},
      {kUs, (0x35 << 16) | kExtended, u"Num /"}, {kUs, (0x1D << 16) | kExtended, u"Right Ctrl"},
      {kUs, (0x1D << 16) | kExtended | kEitherSide, u"Ctrl"}, {kUs, 0x36 << 16, u"Right Shift"},
      {kUs, (0x36 << 16) | kEitherSide, u"Shift"}, {kUs, 0x3B << 16, u"F1"}, {kUs, 0x7F << 16, u""},
      {kUs, 0, u""},
  };
  for (const auto& c : cases) {
    // GetKeyNameTextW takes no layout and names keys by the active one, so scan code 0x10 is "Q",
    // a Cyrillic letter or "A" in turn.
    ActivateKeyboardLayout(c.active, 0);
    WCHAR buffer[32];
    int n = GetKeyNameTextW(c.keyData, buffer, 32);
    EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(n)), c.name) << std::hex << c.keyData;
    // The count leaves out the closing zero, which is written even for an empty name.
    EXPECT_EQ(buffer[n], 0);
  }
  WCHAR small[4];
  // A size of 3 holds two characters and the closing zero, so "Esc" becomes "Es".
  EXPECT_EQ(GetKeyNameTextW(0x01 << 16, small, 3), 2);  // cut to the buffer
  EXPECT_EQ(std::u16string(small), u"Es");
}

TEST(KeyboardConfig, BuiltInUsLayoutWithoutLayoutData) {
  // The characters of the US layout as the layout data gives them.
  SetKeyboardLayouts("us");
  // Recorded while the layout data can still be found, as the reference for the built-in layout:
  // 256 keys with 5 modifier sets, 1280 texts.
  std::vector<std::u16string> expected;
  // Plain, Shift, Caps Lock, both and Ctrl.
  for (UINT vk = 0; vk < 256; ++vk)
    for (unsigned mods : {0u, 1u, 4u, 5u, 8u}) expected.push_back(Type(kUs, vk, mods).second);

  ::setenv("XKB_CONFIG_ROOT", "/nonexistent", 1);
  // The data directory is looked up during this call, so the variable can be removed again right
  // after it.
  SetKeyboardLayouts("us,ru");
  ::unsetenv("XKB_CONFIG_ROOT");
  HKL list[2] = {};
  // "ru" cannot be loaded without the data and drops out; "us" stays because it is built in.
  ASSERT_EQ(GetKeyboardLayoutList(2, list), 1);
  EXPECT_EQ(list[0], kUs);
  std::size_t i = 0;
  // Must walk keys and modifiers in the same order as the recording loop, because expected is
  // matched by running index alone.
  for (UINT vk = 0; vk < 256; ++vk)
    for (unsigned mods : {0u, 1u, 4u, 5u, 8u})
      EXPECT_EQ(Type(kUs, vk, mods).second, expected[i++]) << "vk " << vk << " mods " << mods;
}
