/*
 * Checks how a sound id or a system event becomes a sound file, and when MessageBeep plays it. The
 * fixture writes small themes into temporary folders, points the sound code at them and swaps the
 * player for one that notes each file and id. Registry values written by SetSchemeValue take part
 * in the event lookup ahead of the theme. Theme, folders, player and user hive are shared by the
 * whole process, so the fixture sets them before each test and resets them after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/registry/Registry.h"
#include "platform/sound/Sound.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The parent folders are made first because an ofstream creates only the file, and would fail
// silently without them.
void Touch(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Three states can be set up: a path, an empty string (stored as its terminator alone, size 1),
// and with null a key that exists but has no default value.
void SetSchemeValue(const std::string& event, const char* value) {
  const std::string path = "AppEvents\\Schemes\\Apps\\.Default\\" + event + "\\.Current";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value)
    RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
}

// Two theme folders (a user's and the system's) with a small theme that
// inherits another, and a recording player.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    RegUnloadUserHive();
    setenv("XDG_CONFIG_HOME", testsupport::TempDir("config").c_str(), 1);
    user = testsupport::TempDir("sounds-user");
    system = testsupport::TempDir("sounds-system");
    // Both roots start out empty, so nothing left in them can answer a lookup; Touch makes them
    // again.
    fs::remove_all(user);
    fs::remove_all(system);
    Touch(user / "mine/index.theme", "[Sound Theme]\nName=Mine\nInherits=base\nDirectories=mono,stereo\n");
    Touch(user / "mine/stereo/dialog-warning.oga");
    // The ".disabled" file must end the search here: "base" does hold a dialog-question.wav, and
    // it would be found if the lookup went on to the inherited theme.
    Touch(user / "mine/stereo/dialog-question.disabled");
    Touch(system / "base/index.theme", "[Sound Theme]\nInherits=mine\nDirectories=stereo\n");  // a loop
    Touch(system / "base/stereo/dialog-error.ogg");
    Touch(system / "base/stereo/dialog-question.wav");
    Touch(system / "freedesktop/index.theme", "[Sound Theme]\nName=Default\nDirectories=stereo\n");
    Touch(system / "freedesktop/stereo/bell.oga");
    Touch(system / "freedesktop/stereo/dialog-information.oga");
    // The folders and the theme must be in place before a test looks anything up; the second
    // argument of SetSoundTheme turns event sounds on.
    sound::SetSoundThemeFolders({user.string(), system.string()});
    sound::SetSoundTheme("mine", true);
    previous = sound::SetSoundPlayer([this](const std::string& file, const std::string& id) {
      played.emplace_back(file, id);
      return true;
    });
  }
  void TearDown() override {
    sound::SetSoundPlayer(previous);
    sound::SetSoundThemeFolders({});
    sound::SetSoundTheme("freedesktop", true);
    RegUnloadUserHive();
  }
  fs::path user, system;
  sound::TSoundPlayer previous;
  std::vector<std::pair<std::string, std::string>> played;
};

}  // namespace

// The search goes through "mine", then the inherited "base", then "freedesktop". An id without a
// file of its own loses its last dash-separated parts: "bell-window-system" ends at "bell". Since
// "base" inherits "mine" again, an id found nowhere also shows that the loop ends.
TEST_F(Sound, ThemeLookupFollowsInheritanceFallbacksAndSwitchedOffSounds) {
  struct Case {
    const char* id;
    std::string expected;
  } cases[] = {
      {"dialog-warning", (user / "mine/stereo/dialog-warning.oga").string()},
      {"dialog-error", (system / "base/stereo/dialog-error.ogg").string()},         // inherited
      {"dialog-information", (system / "freedesktop/stereo/dialog-information.oga").string()},  // the fallback theme
      {"dialog-question", ""},                                                     // switched off in "mine"
      {"dialog-warning-urgent", (user / "mine/stereo/dialog-warning.oga").string()},  // shortened id
      {"bell-window-system", (system / "freedesktop/stereo/bell.oga").string()},
      {"no-such-sound", ""},
      {"../base/stereo/dialog-error", ""},  // a name, never a path
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sound::FindThemeSound(c.id), c.expected) << c.id;
}

TEST_F(Sound, AThemeNameThatIsAPathFallsBackToTheDefaultTheme) {
  sound::SetSoundTheme("../user/mine", true);
  EXPECT_EQ(sound::SoundThemeName(), "freedesktop");
  // The default theme has no dialog-warning, so an empty result shows that "mine" is no longer
  // searched.
  EXPECT_EQ(sound::FindThemeSound("dialog-warning"), "");
}

TEST_F(Sound, TheUsersSchemeInTheRegistryComesBeforeTheTheme) {
  EXPECT_EQ(sound::SchemeSound("SystemExclamation"), (user / "mine/stereo/dialog-warning.oga").string());
  SetSchemeValue("SystemExclamation", "/home/me/ding.wav");
  EXPECT_EQ(sound::SchemeSound("SystemExclamation"), "/home/me/ding.wav");
  // Without this value the event would get dialog-error.ogg from "base", so the empty string has
  // to count as an answer and not as a missing entry.
  SetSchemeValue("SystemHand", "");  // the user chose no sound
  EXPECT_EQ(sound::SchemeSound("SystemHand"), "");
  SetSchemeValue("SystemAsterisk", nullptr);  // a key without a value
  EXPECT_EQ(sound::SchemeSound("SystemAsterisk"), "");
  EXPECT_EQ(sound::SchemeSound("SystemQuestion"), "");  // off in the theme
  EXPECT_EQ(sound::SchemeSound("SomethingElse"), "");
}

TEST_F(Sound, MessageBeepPlaysTheSchemeSoundOrRingsTheBell) {
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  MessageBeep(MB_ICONHAND);
  MessageBeep(MB_ICONQUESTION);  // no sound: nothing
  // Three beeps reach the player only twice, as the question sound is switched off; the indexes
  // below depend on that.
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].second, "dialog-warning");
  EXPECT_EQ(played[1].first, (system / "base/stereo/dialog-error.ogg").string());
  EXPECT_EQ(played[1].second, "dialog-error");

  sound::SetSoundTheme("mine", false);  // the desktop plays no event sounds
  MessageBeep(MB_ICONEXCLAMATION);
  EXPECT_EQ(played.size(), 2u);
}
