// What the rest of the program reaches through the sound hooks: typing's
// questions and switches, muting around a drop, the exit sound played to its
// end, and the settings written with the options.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/SystemTime.h"
#include "tests/ui/sound/SoundTestSupport.h"
#include "ui/commands/EditCommands.h"
#include "ui/docwindow/DocDragDrop.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/shell/Startup.h"
#include "ui/shell/sound/Sounds.h"

using namespace soundtest;

namespace {

class SoundHooks : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    SavedDocForm = DocFormHooks();
    SavedDrop = DocDropHooks();
    SavedStartup = StartupHooks();
    SavedFramework = FrameworkHooks();
    SavedOptions = OptionsHooks();
    SavedEdit = EditCommandHooks();
    InstallSounds();
    Manager().Settings.SchemeFile =
        WriteScheme("hooks.qsn", {SoundElement("TYPE_DEFAULTKEY", WaveImage(22050, 16, 1, Pcm16(100, 9))),
                                  SoundElement("EXIT", WaveImage(22050, 16, 1, Pcm16(100, 7)))});
  }
  void TearDown() override {
    DocFormHooks() = SavedDocForm;
    DocDropHooks() = SavedDrop;
    StartupHooks() = SavedStartup;
    FrameworkHooks() = SavedFramework;
    OptionsHooks() = SavedOptions;
    EditCommandHooks() = SavedEdit;
    SoundTest::TearDown();
  }
  TDocFormHooks SavedDocForm;
  TDocDropHooks SavedDrop;
  TStartupHooks SavedStartup;
  TFrameworkHooks SavedFramework;
  TOptionsHooks SavedOptions;
  TEditCommandHooks SavedEdit;
};

TEST_F(SoundHooks, TypingAsksAndSwitchesThroughTheHooks) {
  TDocFormHooks& d = DocFormHooks();
  EXPECT_TRUE(d.KeystrokeSoundOn());
  EXPECT_TRUE(EditCommandHooks().KeystrokeSoundsOn());
  EXPECT_TRUE(d.HasSound(12000));
  EXPECT_FALSE(d.HasSound(12105));
  EXPECT_TRUE(d.SoundsOverlap());
  d.PlaySoundEvent(12000);
  EXPECT_EQ(BuffersMade(), 1u);
  // A held key: the next keystroke does not start again while it plays.
  d.DontRestartSound(12000);
  d.PlaySoundEvent(12000);
  EXPECT_EQ(BuffersMade(), 1u);
  // Muted around a drop.
  DocDropHooks().MuteSounds(true);
  d.PlaySoundEvent(12000);
  DocDropHooks().MuteSounds(false);
  EXPECT_EQ(BuffersMade(), 1u);
  // Once the held key's sound ended, the key sounds again.
  AdvanceFakeClock(200);
  for (auto& s : Manager().Playing) s->Stream->Update();
  d.PlaySoundEvent(12000);
  EXPECT_EQ(BuffersMade(), 2u);
  // The answer to the slow-sound question: keystrokes and deletions off.
  d.SwitchSoundsOff(false);
  EXPECT_FALSE(d.KeystrokeSoundOn());
  EXPECT_TRUE(Manager().Settings.IsDisabled(2300));
  EXPECT_FALSE(Manager().Settings.IsDisabled(4200));
  d.SwitchSoundsOff(true);
  EXPECT_TRUE(Manager().Settings.IsDisabled(4200));
  EXPECT_TRUE(Manager().Settings.IsDisabled(12460));
}

TEST_F(SoundHooks, TheExitSoundPlaysToItsEnd) {
  StartupHooks().PlaySoundEvent(220);
  const auto calls = sound::NullDevicePlaySoundCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Flags & SND_ASYNC, 0u);
  EXPECT_EQ(BuffersMade(), 0u);
  EXPECT_TRUE(Manager().Async);
  // Messages sound through the framework's hook: without a sound of their own, the beep.
  FrameworkHooks().PlaySoundEvent(1001);
  EXPECT_EQ(Beeps, (std::vector<unsigned>{0x10}));
}

TEST_F(SoundHooks, TheSettingsAreSavedWithTheOptions) {
  Manager().Settings.SchemeFile = "Basic.qsn";
  Manager().Settings.DisabledEvents = {12000};
  ASSERT_TRUE(OptionsHooks().SaveSounds);
  // A store that keeps what it is given.
  struct TKeeping : TSettingsStorage {
    std::map<std::string, std::string> Values;
    std::string Section;
    void OpenSection(const std::string& Name) override { Section = Prefix + Name; }
    void WriteInteger(const std::string& Name, std::int32_t Value) override {
      Values[Section + "/" + Name] = std::to_string(Value);
    }
    void WriteString(const std::string& Name, const std::string& Value) override { Values[Section + "/" + Name] = Value; }
  } store;
  store.Prefix = SettingsPrefix;
  OptionsHooks().SaveSounds(store);
  EXPECT_EQ(store.Values["\\Software\\Quillora Word Processor\\Sounds\\General Settings/SoundScheme"], "Basic.qsn");
  EXPECT_EQ(store.Values["\\Software\\Quillora Word Processor\\Sounds\\Disabled Events/0"], "12000");
  EXPECT_EQ(store.Prefix, SettingsPrefix);
}

}  // namespace
