/*
 * Feeds key presses to THotKeyManager and checks which command, symbol, parameter or Alt code
 * comes out. The fixture plugs a recorder into the commands of the default table, so a key that
 * finds its command leaves an id in ran, while messages and Alt codes arrive through hooks in
 * vectors of their own. Keys enter either through HandleKey, with the modifiers given, or as
 * window messages through the WM and CN handlers. The hooks are shared by the process: SetUp fills
 * them, tests replace single ones afterwards, and TearDown clears them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/settings/Settings.h"
#include "document/model/Doc.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/registry/Registry.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/Messages.h"

namespace {

// The keypad digits have consecutive key codes, so digit n is VK_NUMPAD0 + n.
constexpr int VK_NUMPAD5 = VK_NUMPAD0 + 5;
// Bit 29 of a key message's LPARAM, which Windows sets while Alt is held down.
constexpr LPARAM AltContext = 0x20000000;

// A manager with the default table, one open document and every command
// plugged in as a recorder.
struct THotKeyTest : ::testing::Test {
  // Declared before keys, which is constructed from it.
  TCommandManager commands;
  THotKeyManager keys{commands};
  TDoc doc{true};
  // Ids in the order they ran, so a test can check both which commands ran and how often.
  std::vector<TCommandId> ran;
  std::vector<std::string> messages, altCodes;
  bool fullScreen = false;

  void SetUp() override {
    // Both hook sets start from empty values, so nothing set by another test can answer here.
    CommandHooks() = TCommandHooks{};
    CommandHooks().ActiveDoc = [this] { return &doc; };
    TCommandHandler recorder;
    recorder.Execute = [this](TCommandManager&, TCommandId Id) { ran.push_back(Id); };
    // The prefix entries have id 0 and no command, so they are skipped. An id with two keys is
    // simply plugged twice with the same recorder.
    for (TCommandId id : keys.DefaultIds)
      if (id) commands.Plug(id, recorder);
    auto& h = HotKeyHooks();
    h = THotKeyHooks{};
    h.ShowOptionalMessage = [this](std::int32_t N, const std::string& T) {
      EXPECT_EQ(N, DisabledCommandMessage);
      messages.push_back(T);
    };
    h.InsertAltCode = [this](const std::string& C) { altCodes.push_back(C); };
    h.HasActiveDoc = [] { return true; };
    h.ActiveDocCanUpdate = [] { return true; };
    h.IsFullScreen = [this] { return fullScreen; };
    // Fixed answers for NumLock and AltGr keep the results independent of the real keyboard's
    // state.
    h.NumLockOn = [] { return true; };
    h.AltGrDown = [] { return false; };
  }
  // The hooks capture this, so they must be gone before the fixture is destroyed.
  void TearDown() override {
    CommandHooks() = TCommandHooks{};
    HotKeyHooks() = THotKeyHooks{};
  }

  // Calls the handler directly, with no window or message queue; Alt is conveyed by the context
  // bit alone.
  void SysKeyDown(std::uint32_t Key) {
    TMessage m{WM_SYSKEYDOWN, Key, AltContext, 0};
    keys.WMSysKeyDown(m);
  }
  void SysKeyUp(std::uint32_t Key) {
    TMessage m{WM_SYSKEYUP, Key, AltContext, 0};
    keys.WMSysKeyUp(m);
  }
};

TEST_F(THotKeyTest, DefaultTableIsSortedWithThePrefixesFirst) {
  // The sizes are asserted because the checks below index the first entries.
  ASSERT_EQ(keys.DefaultKeys.size(), 168u);
  ASSERT_EQ(keys.DefaultIds.size(), 168u);
  EXPECT_EQ(keys.DefaultKeys[0], MakeHotKey(hkCtrl, 'K'));
  EXPECT_EQ(keys.DefaultKeys[1], MakeHotKey(hkCtrl | hkShift, 'K'));
  EXPECT_EQ(keys.DefaultKeys[2], MakeHotKey(hkShift | hkAlt, 'K'));
  // Only the three prefixes have id 0, which is why sorting by id puts them in front.
  EXPECT_EQ(std::count(keys.DefaultIds.begin(), keys.DefaultIds.end(), 0), 3);
  EXPECT_TRUE(std::is_sorted(keys.DefaultIds.begin(), keys.DefaultIds.end()));
  // Equal ids keep the table's order: Ctrl+S before F2.
  EXPECT_EQ(keys.GetDefaultHotKeys(180), (std::vector<THotKeyCode>{MakeHotKey(hkCtrl, 'S'), MakeHotKey(0, VK_F2)}));
  // Both forms of Alt+equals run 4120.
  EXPECT_EQ(keys.CommandOfHotKey(MakeHotKey(hkAlt, 61)), 4120);
  // 61 is the character '=', as a system character message delivers it; 0xBB is the virtual key of
  // the same key, as a key-down delivers it.
  EXPECT_EQ(keys.CommandOfHotKey(MakeHotKey(hkAlt, 0xBB)), 4120);
  EXPECT_EQ(keys.GetDefaultHotKeys(90113), std::vector<THotKeyCode>{MakeHotKey(hkAlt, '9')});
}

TEST_F(THotKeyTest, TwoStrokeKeys) {
  // The prefix counts as handled although nothing runs yet; it waits in PendingKey for the second
  // stroke.
  EXPECT_TRUE(keys.HandleKey(hkCtrl, 'K'));
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(keys.HandleKey(hkShift, VK_SHIFT));  // Shift alone leaves the chord pending
  EXPECT_EQ(keys.PendingKey, MakeHotKey(hkCtrl, 'K'));
  EXPECT_TRUE(keys.HandleKey(hkShift, 'Y'));  // the second stroke's modifiers do not count
  EXPECT_EQ(ran, std::vector<TCommandId>{3280});
  // The finished chord must clear the pending key, or the next key would be read as another second
  // stroke.
  EXPECT_EQ(keys.PendingKey, 0u);

  // An unknown chord is swallowed; the next Q is not a hot key and gets typed.
  ran.clear();
  EXPECT_TRUE(keys.HandleKey(hkCtrl, 'K'));
  EXPECT_TRUE(keys.HandleKey(0, 'Q'));
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(keys.HandleKey(0, 'Q'));
}

TEST_F(THotKeyTest, KeypadFiveAndClear) {
  // The digit row and the keypad are told apart: Ctrl+5 runs 9200, while Ctrl with keypad 5 runs
  // 3740. VK_CLEAR is what that keypad key sends when it isn't producing a digit, so both of its
  // codes must lead to the same command.
  const struct {
    std::uint8_t Shift;
    std::uint32_t Key;
    TCommandId Id;
  } cases[] = {{hkCtrl, '5', 9200}, {hkCtrl, VK_NUMPAD5, 3740}, {hkCtrl, VK_CLEAR, 3740}, {hkAlt, VK_CLEAR, 4220}};
  for (const auto& c : cases) {
    ran.clear();
    EXPECT_TRUE(keys.HandleKey(c.Shift, c.Key)) << c.Key;
    EXPECT_EQ(ran, std::vector<TCommandId>{c.Id}) << c.Key;
  }
}

TEST_F(THotKeyTest, OverridesReplaceTheDefaults) {
  const THotKeyCode ctrlB = MakeHotKey(hkCtrl, 'B');
  EXPECT_EQ(keys.CommandOfHotKey(ctrlB), 12120);
  // Removing the last key leaves an override with an empty list. That differs from having no
  // override, which would bring the default Ctrl+B back.
  keys.RemoveCommandHotKey(12120, ctrlB);
  EXPECT_EQ(keys.CommandOfHotKey(ctrlB), -1);
  EXPECT_TRUE(keys.GetCommandHotKeys(12120).empty());
  // False tells the caller that the key was not used and may be processed further.
  EXPECT_FALSE(keys.HandleKey(hkCtrl, 'B'));
  EXPECT_TRUE(ran.empty());

  // Another command takes the key; the defaults come back with the record gone.
  keys.AddCommandHotKey(12140, ctrlB);
  EXPECT_EQ(keys.CommandOfHotKey(ctrlB), 12140);
  // Both records have to go: with only 12140's deleted, the empty record of 12120 would still hide
  // its default.
  keys.DeleteOverride(12120);
  keys.DeleteOverride(12140);
  EXPECT_EQ(keys.CommandOfHotKey(ctrlB), 12120);
  EXPECT_TRUE(keys.GetOverrides().empty());
}

// Stored overrides are settings data: a record whose keys run past the end
// ends the walk, and a trailing 0 is allowed.
TEST_F(THotKeyTest, OverridesWithBrokenRecords) {
  // A record is a run of 32-bit little-endian words: command id, number of keys, then the keys.
  // For example, 12140 is 0x2F6C and is written as the bytes 6C 2F 00 00.
  std::string bytes;
  auto put = [&bytes](std::uint32_t V) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(V >> (8 * i));
  };
  put(12140), put(1), put(MakeHotKey(hkCtrl, 'B'));
  // The count claims far more keys than the single one that follows. Multiplied by 4 bytes it is 2
  // to the 32nd, which wraps to 0 in 32 bits, so a length check done in that width would let it
  // through.
  put(12120), put(0x40000000), put(MakeHotKey(hkCtrl, 'I'));
  keys.SetOverrides(bytes);
  EXPECT_EQ(keys.CommandOfHotKey(MakeHotKey(hkCtrl, 'B')), 12140);
  EXPECT_EQ(keys.CommandOfHotKey(MakeHotKey(hkCtrl, 'I')), -1);  // 12140's own record dropped it
  // The broken record is not applied, so 12120 still lists its default, even though the valid
  // record gives that key to 12140.
  EXPECT_EQ(keys.GetCommandHotKeys(12120), std::vector<THotKeyCode>{MakeHotKey(hkCtrl, 'B')});
  // Twelve bytes are the three words of the first record; the 0 then stands where another id would
  // begin.
  bytes.resize(12);
  put(0);
  keys.SetOverrides(bytes);
  EXPECT_EQ(keys.CommandOfHotKey(MakeHotKey(hkCtrl, 'B')), 12140);
}

TEST_F(THotKeyTest, AltKeypadCodes) {
  // Keypad digits typed while Alt is held are collected as text, and releasing Alt delivers them
  // as one code.
  for (std::uint32_t k : {VK_NUMPAD0 + 2, VK_NUMPAD0 + 3, VK_NUMPAD0 + 4}) SysKeyDown(k);
  SysKeyUp(VK_MENU);
  // A leading X makes the code hexadecimal, so letters count as digits: X, 2, 0, A, C gives
  // "X20AC", which is the euro sign.
  for (std::uint32_t k : {std::uint32_t{'X'}, std::uint32_t{VK_NUMPAD0 + 2}, std::uint32_t{VK_NUMPAD0}, std::uint32_t{'A'},
                          std::uint32_t{'C'}})
    SysKeyDown(k);
  SysKeyUp(VK_MENU);
  EXPECT_EQ(altCodes, (std::vector<std::string>{"234", "X20AC"}));
  // Keys collected for a code must not also run Alt hot keys.
  EXPECT_TRUE(ran.empty());
  // The flag has to drop when Alt is released, or later Alt keys would be taken for code digits.
  EXPECT_FALSE(keys.AltCodeActive);
}

TEST_F(THotKeyTest, EscapeLeavesFullScreen) {
  // Plugged here so that the test doesn't depend on 7000 having a key in the default table.
  commands.Plug(7000, TCommandHandler{[this](TCommandManager&, TCommandId Id) { ran.push_back(Id); }, nullptr, nullptr, nullptr});
  fullScreen = true;
  TMessage m{0xBD00, VK_ESCAPE, 0, 0};
  keys.CNKeyDown(m);
  // Result 1 reports the key as handled.
  EXPECT_EQ(m.Result, 1);
  EXPECT_EQ(ran, std::vector<TCommandId>{7000});
}

TEST_F(THotKeyTest, DisabledCommandSaysWhy) {
  // The key still maps to 12120, but the command no longer has a handler to run.
  commands.Unplug(12120, 12120);
  HotKeyHooks().CommandName = [](TCommandId Id) { return Id == 12120 ? std::string("Bold") : std::string(); };
  // The key is still used up, so it doesn't reach the document as typing.
  EXPECT_TRUE(keys.HandleKey(hkCtrl, 'B'));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The \"Bold\" command is currently unavailable because it is not available in this version yet.");
  commands.Unplug(3840, 3840);  // undo fails silently
  EXPECT_TRUE(keys.HandleKey(hkCtrl, 'Z'));
  // Still the one message from Ctrl+B; Ctrl+Z added none.
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(THotKeyTest, KeyTexts) {
  EXPECT_EQ(THotKeyManager::HotKeyToText(MakeHotKey(hkCtrl, 'K', 'Y')), "Ctrl+K, Y");
  EXPECT_EQ(THotKeyManager::HotKeyToText(MakeHotKey(hkAlt, VK_NUMPAD0 + 7)), "Alt+7 (NumPad)");
  // Modifiers are written in the fixed order Ctrl, Shift, Alt. F1 is 0x70, so 0x74 is F5.
  EXPECT_EQ(THotKeyManager::HotKeyToText(MakeHotKey(hkCtrl | hkShift | hkAlt, 0x74)), "Ctrl+Shift+Alt+F5");
  // VK_CLEAR comes from the 5 on the keypad, so it is named after that key.
  EXPECT_EQ(THotKeyManager::HotKeyToText(MakeHotKey(0, VK_CLEAR)), "5 (NumPad)");
  EXPECT_EQ(THotKeyManager::HotKeyToText(MakeHotKey(hkShift, VK_BACK)), "Shift+BkSp");
  // A tab separates the key from the caption, and the ampersand of the caption is kept.
  EXPECT_EQ(keys.AppendHotKeyText(12120, "&Bold"), "&Bold\tCtrl+B");
  EXPECT_EQ(keys.AppendHotKeyText(50000, "Nothing"), "Nothing");
}

TEST_F(THotKeyTest, ReservedAndFreeKeys) {
  EXPECT_TRUE(IsReservedHotKey(MakeHotKey(hkCtrl | hkShift, VK_HOME)));
  // The modifiers decide, not the key alone: Home is reserved with Ctrl+Shift but not with Alt.
  EXPECT_FALSE(IsReservedHotKey(MakeHotKey(hkAlt, VK_HOME)));
  EXPECT_TRUE(IsReservedHotKey(MakeHotKey(hkAlt, 0x73)));                 // Alt+F4
  EXPECT_TRUE(IsReservedHotKey(MakeHotKey(hkCtrl, 'K', 0x75)));          // Ctrl+K then F6 as Ctrl+F6
  const auto free = keys.ListFreeHotKeys(true);
  EXPECT_EQ(std::find(free.begin(), free.end(), MakeHotKey(hkCtrl, 'B')), free.end());
  EXPECT_EQ(std::find(free.begin(), free.end(), MakeHotKey(hkCtrl, 'K', 'Y')), free.end());
  // Two-stroke keys are offered as well, as long as the whole chord is unused; Ctrl+K, Y is taken
  // but Ctrl+K, Q is not.
  EXPECT_NE(std::find(free.begin(), free.end(), MakeHotKey(hkCtrl, 'K', 'Q')), free.end());
  EXPECT_EQ(free.front(), MakeHotKey(0, 0x73));  // F4: the first F-key without a command
}

// Symbol keys insert their character; invalid lines (code 31, a lone
// surrogate, no font) are dropped as the walk from the end meets them.
TEST_F(THotKeyTest, SymbolKeys) {
  const THotKeyCode key = MakeHotKey(hkCtrl | hkShift | hkAlt, 'S');
  // The good line comes first, so a walk from the end meets the four bad ones before it. 55296 is
  // 0xD800, the first surrogate, and the Arial line fails because its key "x" is not a number.
  keys.SymbolHotKeys = {"Symbol\t169\t" + std::to_string(key), "Symbol\t31\t1", "Symbol\t55296\t2", "\t65\t3",
                        "Arial\t8364\tx"};
  std::vector<std::int32_t> inserted;
  HotKeyHooks().InsertSymbol = [&](std::int32_t Code, const std::string& Font) {
    EXPECT_EQ(Font, "Symbol");
    inserted.push_back(Code);
  };
  EXPECT_TRUE(keys.HandleKey(hkCtrl | hkShift | hkAlt, 'S'));
  EXPECT_EQ(inserted, std::vector<std::int32_t>{169});
  // Checked after the key press, since it is the lookup that drops the bad lines.
  EXPECT_EQ(keys.SymbolHotKeys.size(), 1u);
}

TEST_F(THotKeyTest, ParamKeysRunFontAndSize) {
  std::vector<std::pair<TCommandId, std::string>> params;
  TCommandHandler h;
  // A font arrives as text and a size as a number, so the recorder turns both into text for a
  // single comparison.
  h.ExecuteWithParam = [&](TCommandManager&, TCommandId Id, const TCommandParam* P) {
    params.emplace_back(Id, Id == 212100 ? P->Text : std::to_string(P->Value));
  };
  commands.Plug(212100, h);
  commands.Plug(212200, h);
  keys.AddParamHotKey(phFont, "Liberation Serif", MakeHotKey(hkCtrl | hkShift | hkAlt, 'L'));
  keys.AddParamHotKey(phSize, "21", MakeHotKey(hkCtrl | hkShift | hkAlt, 'T'));
  // The value is stored as given; whether it parses matters only when the key is pressed.
  keys.AddParamHotKey(phSize, "bad", MakeHotKey(hkCtrl | hkShift | hkAlt, 'U'));
  int index = 0;
  // Returns the key and puts its place within the list of that kind in index. The font added
  // earlier is in another list, so "21" is at 0.
  EXPECT_EQ(keys.FindParamHotKey(phSize, "21", index), MakeHotKey(hkCtrl | hkShift | hkAlt, 'T'));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(keys.HandleKey(hkCtrl | hkShift | hkAlt, 'L'));
  EXPECT_TRUE(keys.HandleKey(hkCtrl | hkShift | hkAlt, 'T'));
  EXPECT_TRUE(keys.HandleKey(hkCtrl | hkShift | hkAlt, 'U'));  // a size that does not parse does nothing
  EXPECT_EQ(params, (std::vector<std::pair<TCommandId, std::string>>{{212100, "Liberation Serif"}, {212200, "21"}}));
}

// The user's keys survive both settings stores.
TEST_F(THotKeyTest, SettingsRoundTrip) {
  // The directory is changed before the user hive is unloaded, so the registry store works in a
  // temporary place rather than in the user's settings.
  setenv("XDG_CONFIG_HOME", testsupport::TempDir("config-hotkeys").c_str(), 1);
  RegUnloadUserHive();
  // One change of each sort follows: a default removed, a key added, parameters as text and as a
  // colour number, and symbol lines.
  keys.RemoveCommandHotKey(12120, MakeHotKey(hkCtrl, 'B'));
  keys.AddCommandHotKey(3280, MakeHotKey(hkCtrl | hkShift | hkAlt, 'Y'));
  keys.AddParamHotKey(phFont, "Liberation Sans", MakeHotKey(hkCtrl | hkShift | hkAlt, 'L'));
  keys.AddParamHotKey(phHighlight, std::to_string(ParamColorAuto), MakeHotKey(hkCtrl | hkShift | hkAlt, 'H'));
  keys.SymbolHotKeys = {"Symbol\t169\t1234", "Arial\t8364\t5678"};
  const std::string ini = (testsupport::TempDir("hotkeys-ini") / "Quillora.ini").string();
  // Each factory opens its store for writing or reading. The registry one ignores the flag, while
  // the ini one passes it on as the open mode.
  std::vector<std::pair<std::string, std::function<std::unique_ptr<TSettingsStorage>(bool)>>> stores = {
      {"registry",
       [](bool) {
         auto s = std::make_unique<TRegistryEx>();
         s->Prefix = "\\Software\\QuilloraTest\\HotKeys\\";
         return std::unique_ptr<TSettingsStorage>(std::move(s));
       }},
      {"ini", [ini](bool Write) {
         auto s = std::make_unique<TIniFile>(ini, Write ? 1 : 0);
         s->Prefix = "\\Software\\QuilloraTest\\";
         return std::unique_ptr<TSettingsStorage>(std::move(s));
       }}};
  for (const auto& [name, make] : stores) {
    {
      // The writer lives in its own block, so it is flushed and destroyed before the reader opens
      // the same store.
      auto w = make(true);
      keys.SaveSettings(*w);
      w->Flush();
    }
    // A fresh manager knows only the defaults, so whatever matches below must have come from the
    // store.
    THotKeyManager back(commands);
    auto r = make(false);
    back.LoadSettings(*r);
    EXPECT_EQ(back.GetOverrides(), keys.GetOverrides()) << name;
    EXPECT_EQ(back.ParamHotKeys, keys.ParamHotKeys) << name;
    EXPECT_EQ(back.SymbolHotKeys, keys.SymbolHotKeys) << name;
    // The override without keys must survive as well; if it were lost in saving, Ctrl+B would run
    // 12120 again.
    EXPECT_EQ(back.CommandOfHotKey(MakeHotKey(hkCtrl, 'B')), -1) << name;
  }
}

}  // namespace

namespace {

// Alt with the equals sign arrives as a system character; one that follows
// a key-down that already acted is ignored.
TEST_F(THotKeyTest, SystemCharacters) {
  // No key-down comes before this character, so the character itself has to find the command.
  TMessage ch{WM_SYSCHAR, '=', AltContext, 0};
  keys.WMSysChar(ch);
  EXPECT_EQ(ch.Result, 1);
  EXPECT_EQ(ran, std::vector<TCommandId>{4120});
  SysKeyDown('1');  // Alt+1 activates document 1
  EXPECT_EQ(ran.back(), 90105);
  TMessage again{WM_SYSCHAR, '1', AltContext, 0};
  keys.WMSysChar(again);
  // The count stays at 2, one run for each press: 4120 from the equals sign and 90105 from the
  // key-down of Alt+1.
  EXPECT_EQ(ran.size(), 2u);
}

}  // namespace

namespace {

// F1 opens the help page of the tool tip shown now; elsewhere it is the Help
// command. Ctrl with a digit first tries a remembered location.
TEST_F(THotKeyTest, HelpKeyAndRememberedLocations) {
  std::vector<std::int32_t> pages;
  HotKeyHooks().ShowHelpContext = [&](std::int32_t C) { pages.push_back(C); };
  // A value other than 0 stands for a tool tip with a help page, and F1 then goes to the hook
  // instead of the command.
  keys.HelpContext = 204000;
  EXPECT_TRUE(keys.HandleKey(0, VK_F1));
  EXPECT_EQ(pages, std::vector<std::int32_t>{204000});
  EXPECT_TRUE(ran.empty());
  keys.HelpContext = 0;
  EXPECT_TRUE(keys.HandleKey(0, VK_F1));
  EXPECT_EQ(ran, std::vector<TCommandId>{100000});

  std::vector<int> digits;
  // The hook's result tells whether the digit had a location. True ends the handling, and false
  // lets the key go on to its ordinary command.
  HotKeyHooks().GoToRememberedSelection = [&](int D) {
    digits.push_back(D);
    return D == 3;
  };
  EXPECT_TRUE(keys.HandleKey(hkCtrl, '3'));
  // Still only the Help command from before; Ctrl+3 was used up by the hook.
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_TRUE(keys.HandleKey(hkCtrl, '5'));  // nothing remembered: 1.5 line spacing
  EXPECT_EQ(ran.back(), 9200);
  // The hook was asked for both digits, so it comes before the command lookup even when it finds
  // nothing.
  EXPECT_EQ(digits, (std::vector<int>{3, 5}));
}

}  // namespace
