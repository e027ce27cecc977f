// The help pages with a recording spawner and the fake clock: the page a
// context opens, the 3-second guard against repeated requests, the start
// page, the sound, and what help says without an https site.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "platform/shell/Shell.h"
#include "platform/system/SystemTime.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HelpCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/shell/Help.h"

namespace {

constexpr const char* Base = "https://help.example.org/en/help/";

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    SavedAddresses = WebAddresses();
    SavedFramework = FrameworkHooks();
    SavedHotKeys = HotKeyHooks();
    SavedRunners = CommandRunners();
    WebAddresses()[HelpBaseAddressCommand] = Base;
    PreviousHost = SetMessageBoxHost(&Host);
    SetShellSpawner([this](const std::vector<std::string>& Argv, const std::string&) {
      Opened.push_back(Argv.empty() ? std::string() : Argv.back());
      return 0;
    });
    FrameworkHooks().PlaySoundEvent = [this](int Event) { Sounds.push_back(Event); };
    StartFakeClock(1'700'000'000'000, 100'000);
    FreeHelpManager();
    InstallHelp();
  }
  void TearDown() override {
    FreeHelpManager();
    StopFakeClock();
    SetShellSpawner(nullptr);
    SetMessageBoxHost(PreviousHost);
    WebAddresses() = SavedAddresses;
    FrameworkHooks() = SavedFramework;
    HotKeyHooks() = SavedHotKeys;
    CommandRunners() = SavedRunners;
  }
  std::vector<std::string> Opened;
  std::vector<int> Sounds;
  testsupport::TRecordingHost Host;
  TMessageBoxHost* PreviousHost = nullptr;
  std::map<TCommandId, std::string> SavedAddresses;
  TFrameworkHooks SavedFramework;
  THotKeyHooks SavedHotKeys;
  TCommandRunners SavedRunners;
};

TEST(HelpIndex, ContextsFindTheirPages) {
  THelpManager help;
  const struct {
    std::int32_t Context;
    const char* Page;
  } cases[] = {{24005, "_spellcheck_settings.htm"},
               {24550, "_general_settings.htm#Measurements"},
               {2500, "_doc_formats.htm"},
               {15010, "lists_2.htm#_2_3"},
               {300000, "hotkeys_cursor.htm"},
               {23001, ""},
               {0, ""},
               {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(help.PageOf(c.Context), c.Page) << c.Context;
}

TEST_F(Help, AContextOpensItsPageAndPlaysTheSound) {
  GetHelpManager().ShowContext(24005);
  AdvanceFakeClock(5000);
  GetHelpManager().ShowContext(24550);
  EXPECT_EQ(Opened, (std::vector<std::string>{std::string(Base) + "_spellcheck_settings.htm",
                                              std::string(Base) + "_general_settings.htm#Measurements"}));
  EXPECT_EQ(Sounds, (std::vector<int>{HelpPageSound, HelpPageSound}));
}

TEST_F(Help, AnUnknownContextOpensNothingAndPlaysNothing) {
  GetHelpManager().ShowContext(23001);
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Sounds.empty());
  // Nor does it count as a request: the next one opens at once.
  GetHelpManager().ShowContext(23000);
  EXPECT_EQ(Opened, (std::vector<std::string>{std::string(Base) + "_sound_settings.htm"}));
}

TEST_F(Help, RequestsWithinThreeSecondsOpenOnePage) {
  GetHelpManager().ShowContext(24000);
  AdvanceFakeClock(1000);
  GetHelpManager().ShowContext(24001);
  AdvanceFakeClock(1999);
  GetHelpManager().ShowContents();
  EXPECT_EQ(Opened.size(), 1u);
  AdvanceFakeClock(1);  // 3000 ms after the first
  GetHelpManager().ShowContext(24001);
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[1], std::string(Base) + "_view_settings.htm");
}

TEST_F(Help, ContentsOpenTheBaseItself) {
  GetHelpManager().ShowContents();
  EXPECT_EQ(Opened, (std::vector<std::string>{Base}));
}

// The hooks: F1 in a form, F1 of the hot-key manager and the Help menu's
// commands all reach the manager.
TEST_F(Help, HooksReachTheManager) {
  ASSERT_TRUE(FrameworkHooks().ShowHelpContext);
  EXPECT_TRUE(FrameworkHooks().ShowHelpContext(24002));
  AdvanceFakeClock(3000);
  HotKeyHooks().ShowHelpContext(100070);
  AdvanceFakeClock(3000);
  CommandRunners().ShowHelpContents();
  EXPECT_EQ(Opened, (std::vector<std::string>{std::string(Base) + "_edit_settings.htm",
                                              std::string(Base) + "hotkeys.htm", Base}));
  EXPECT_TRUE(Host.Shown.empty());
}

// Only an https site is opened; without one every way in says so and
// nothing is started.
TEST_F(Help, WithoutAnHttpsSiteHelpIsNotAvailable) {
  for (const char* base : {"", "http://help.example.org/en/help/", "https://", "https://a b/", "file:///tmp/"}) {
    WebAddresses()[HelpBaseAddressCommand] = base;
    EXPECT_EQ(HelpBaseAddress(), "") << base;
    EXPECT_FALSE(FrameworkHooks().ShowHelpContext(24000)) << base;
    CommandRunners().ShowHelpContents();
    HotKeyHooks().ShowHelpContext(24000);
  }
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Sounds.empty());
  EXPECT_EQ(Host.Shown.size(), 10u);
  EXPECT_EQ(Host.Shown.front(), HelpNotAvailableMessage);
}

}  // namespace
