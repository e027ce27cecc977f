// The help pages with a recording spawner and the fake clock: the page a
// context opens, the 3-second guard against repeated requests, the start
// page, the sound; the pages that come with the program opened as files
// without the security question, and what help says without them. The pages
// the build made: every page of the index there with its anchor, each with a
// title and text, every link between them resolving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/containers/StringList.h"
#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "formats/resources/ResourceData.h"
#include "ui/commands/CommandManager.h"
#include "tests/support/TestSupport.h"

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

// Only an https site is opened, else the pages beside the program; without
// either every way in says so and nothing is started.
TEST_F(Help, WithoutPagesOrAnHttpsSiteHelpSaysSo) {
  const std::string saved = GetProgramInstallFolder();
  const auto dir = testsupport::TempDir("help-none");
  SetProgramInstallFolder(dir.string());
  for (const char* base : {"", "http://help.example.org/en/help/", "https://", "https://a b/", "file:///tmp/"}) {
    WebAddresses()[HelpBaseAddressCommand] = base;
    EXPECT_EQ(HelpBaseAddress(), "") << base;
    EXPECT_TRUE(FrameworkHooks().ShowHelpContext(24000)) << base;
    CommandRunners().ShowHelpContents();
    HotKeyHooks().ShowHelpContext(24000);
  }
  SetProgramInstallFolder(saved);
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(Sounds.empty());
  EXPECT_EQ(Host.Shown.size(), 15u);
  EXPECT_EQ(Host.Shown.front(), HelpNotAvailableMessage);
}

// The pages in the program data folder's "Help/" open as file addresses,
// without the question file links ask; a file link outside it still asks.
TEST_F(Help, ThePagesBesideTheProgramOpenWithoutAQuestion) {
  const std::string saved = GetProgramInstallFolder();
  const auto dir = testsupport::TempDir("help pages");  // a blank to escape
  SetProgramInstallFolder(dir.string());
  std::string data;
  GetProgramFolder(0, data);
  std::filesystem::create_directories(data + "Help");
  for (const char* page : {"index.htm", "_font_format.htm", "_general_settings.htm"})
    std::ofstream(data + "Help/" + page) << "<p>text</p>";
  std::ofstream(dir / "outside.htm") << "<p>text</p>";
  WebAddresses()[HelpBaseAddressCommand] = "";
  InstallHelp();
  const std::string base = HelpBaseAddress();
  ASSERT_EQ(base.rfind("file://", 0), 0u) << base;
  EXPECT_NE(base.find("help%20pages"), std::string::npos) << base;

  GetHelpManager().ShowContext(9000);
  AdvanceFakeClock(3000);
  GetHelpManager().ShowContext(24550);
  AdvanceFakeClock(3000);
  CommandRunners().ShowHelpContents();
  EXPECT_EQ(Opened, (std::vector<std::string>{base + "_font_format.htm", base + "_general_settings.htm#Measurements",
                                              base + "index.htm"}));
  EXPECT_TRUE(Host.Shown.empty());

  // Leaving the folder by "..", or a file outside it, asks first (answered No).
  Opened.clear();
  OpenHyperlink(base + "../../outside.htm");
  OpenHyperlink("file://" + (dir / "outside.htm").string());
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(Host.Shown.size(), 2u);
  SetProgramInstallFolder(saved);
}

// Technical Support and Tips open their help pages while the program has no
// web addresses for them.
TEST_F(Help, SupportAndTipsOpenTheirPages) {
  TCommandManager commands;
  PlugHelpCommands(commands);
  ASSERT_TRUE(commands.IsEnabled(101125));
  commands.Execute(101125);
  AdvanceFakeClock(3000);
  ASSERT_TRUE(commands.IsEnabled(100090));
  commands.Execute(100090);
  EXPECT_EQ(Opened, (std::vector<std::string>{std::string(Base) + "tips.htm", std::string(Base) + "support.htm"}));
}

std::string ReadPage(const std::filesystem::path& Path) {
  std::ifstream in(Path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The pages the build made for the program: every page name of the index
// with its anchor; a title and a paragraph on each; every link resolving.
TEST(HelpPages, EveryPageOfTheIndexIsShippedAndEveryLinkResolves) {
  const std::filesystem::path folder = QUILLORA_HELP_PAGES;
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("HELPINDEX", "HELPINDEX", data, size);
  ASSERT_NE(data, nullptr);
  TStringList names;
  LoadIndexedStrings(data, size, names);
  ASSERT_GT(names.GetCount(), 100);
  auto hasAnchor = [&](const std::string& Text, const std::string& Anchor) {
    return Text.find("id=\"" + Anchor + "\"") != std::string::npos;
  };
  for (int i = 0; i < names.GetCount(); ++i) {
    const std::string target = names.Get(i);
    const std::string page = target.substr(0, target.find('#'));
    ASSERT_TRUE(std::filesystem::is_regular_file(folder / page)) << target;
    if (target.find('#') != std::string::npos)
      EXPECT_TRUE(hasAnchor(ReadPage(folder / page), target.substr(target.find('#') + 1))) << target;
  }
  const std::regex link("href=\"([^\"]*)\"");
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".htm") continue;
    ++pages;
    const std::string text = ReadPage(entry.path());
    const std::string name = entry.path().filename().string();
    EXPECT_NE(text.find("<title>"), std::string::npos) << name;
    EXPECT_NE(text.find("<p>"), std::string::npos) << name;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string href = (*it)[1];
      const std::string file = href.substr(0, href.find('#'));
      const std::filesystem::path to = folder / (file.empty() ? name : file);
      ASSERT_TRUE(std::filesystem::is_regular_file(to)) << name << " links to " << href;
      if (href.find('#') != std::string::npos)
        EXPECT_TRUE(hasAnchor(ReadPage(to), href.substr(href.find('#') + 1))) << name << " links to " << href;
    }
  }
  EXPECT_GT(pages, 130);
}

}  // namespace
