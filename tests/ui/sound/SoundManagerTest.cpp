// The sound manager on the null device: the event table, custom sounds and
// their mapping, muting, the six-stream limit, held keys, schemes (later
// sounds win, names are case-sensitive, corrupted ones ask and are dropped),
// the message beeps without a scheme, the settings in the store, and a
// scheme reloaded while its sounds play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/settings/Settings.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Sound.h"
#include "platform/system/SystemTime.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/sound/SoundTestSupport.h"
#include "ui/shell/sound/Sounds.h"

using namespace soundtest;

namespace {

// Plays events by number through the fixture's sound manager and checks what the null device
// recorded: buffers made, PlaySound calls, beeps and messages. Most cases first write a scheme
// file or set a custom file in the manager's settings, then call PlaySoundEvent. Time moves only
// through AdvanceFakeClock, and the tests call Update on the playing streams afterwards so that
// they notice their sound has ended. The event table and the settings are tested on their own,
// without a manager. This 300 ms wave is shared by the cases that need just some valid sound.
const std::string Short = WaveImage(22050, 16, 1, Pcm16(300, 1000));

TEST(SoundEvents, TheTableHas108SortedNames) {
  const auto& rows = SoundEventNames();
  ASSERT_EQ(rows.size(), 108u);
  // Compares by plain byte order, so the table has to be sorted by the exact upper-case names and
  // not by event number.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const TEventName& A, const TEventName& B) {
    return A.Name < B.Name;
  }));
  // The sort check accepts equal neighbours; only the set shows that no name occurs twice.
  std::set<std::string> names;
  for (const auto& r : rows) names.insert(r.Name);
  EXPECT_EQ(names.size(), 108u);
  // Letters and digits count up from a base: F is 12100 + 5 and 9 is 12200 + 9. Lower case, the
  // empty name and a bare "TYPE_KEY_" are not in the table and give -1.
  const struct {
    const char* Name;
    std::int32_t Number;
  } cases[] = {{"ABOUT", 9000},         {"WRITINGTARGET", 15000}, {"BOLD", 4200},           {"TYPE_KEY_A", 12100},
               {"TYPE_KEY_F", 12105},   {"TYPE_KEY_Z", 12125},    {"TYPE_KEY_0", 12200},    {"TYPE_KEY_9", 12209},
               {"TYPE_SPACE", 12300},   {"TYPE_ENDOFLINE_WARNING", 12500},                  {"bold", -1},
               {"", -1},                {"TYPE_KEY_", -1},        {"ZZZ", -1}};
  for (const auto& c : cases) EXPECT_EQ(LookupSoundEventId(c.Name), c.Number) << c.Name;
}

// A custom file set for 12000 also answers for keys such as 12105, 12300 and 12450, but stops
// before 12460, 12470 and 12500. In the same way 13000 answers for 13100. An event outside both
// families gets an empty name.
TEST(SoundSettingsTest, CustomSoundsServeTheirFamilies) {
  TSoundSettings s;
  s.SetOverride(12000, "key.wav");
  s.SetOverride(13000, "click.wav");
  const struct {
    std::int32_t Event;
    const char* File;
  } cases[] = {{12000, "key.wav"}, {12105, "key.wav"}, {12300, "key.wav"}, {12450, "key.wav"},
               {12460, ""},        {12470, ""},        {12500, ""},        {13000, "click.wav"},
               {13100, "click.wav"}, {2300, ""}};
  for (const auto& c : cases) EXPECT_EQ(s.GetOverride(c.Event), c.File) << c.Event;
}

TEST(SoundSettingsTest, SettingsRoundTripThroughTheStore) {
  const std::string path = (testsupport::TempDir("soundsettings") / "Quillora.ini").string();
  TSoundSettings s;
  s.SchemeFile = "Basic.qsn";
  s.DisabledEvents = {12000, 2300};
  s.SetOverride(4200, "/tmp/bold.wav");
  s.SetOverride(13000, "/tmp/click.wav");
  {
    TIniFile ini(path, 1);
    ini.Prefix = "\\Software\\Quillora Word Processor\\";
    s.Save(ini);
    // Save works in sections of its own below the caller's prefix and has to put that prefix back,
    // since the caller may go on writing with the same store.
    EXPECT_EQ(ini.Prefix, "\\Software\\Quillora Word Processor\\");
    ini.Flush();
  }
  // A second object on the same path, made after the first was flushed and destroyed, so the
  // values below come from the file and not from memory.
  TIniFile ini(path, 0);
  TSoundSettings back;
  back.Load(ini);
  EXPECT_EQ(back.SchemeFile, "Basic.qsn");
  EXPECT_EQ(back.DisabledEvents, s.DisabledEvents);
  ASSERT_EQ(back.Overrides.size(), 2u);
  EXPECT_EQ(back.GetOverride(4200), "/tmp/bold.wav");
  // Asks for 13100 although 13000 was stored, which shows that the family rule still holds for
  // loaded settings.
  EXPECT_EQ(back.GetOverride(13100), "/tmp/click.wav");
}

// Writes the store's layout by hand: a count, then for each entry the event number under its index
// and the file under "Wav" and the index. Entry 1 has an empty file, so two stored entries load as
// one.
TEST(SoundSettingsTest, AnEmptyCustomFileDropsItsEntry) {
  const std::string path = (testsupport::TempDir("soundsettings") / "Empty.ini").string();
  {
    TIniFile ini(path, 1);
    ini.Prefix = "\\Software\\Quillora Word Processor\\Sounds\\";
    ini.OpenSection("Overrides");
    ini.WriteInteger("Count", 2);
    ini.WriteInteger("0", 4200);
    ini.WriteString("Wav0", "/tmp/bold.wav");
    ini.WriteInteger("1", 4220);
    ini.WriteString("Wav1", "");
    ini.Flush();
  }
  TIniFile ini(path, 0);
  TSoundSettings s;
  s.Load(ini);
  ASSERT_EQ(s.Overrides.size(), 1u);
  EXPECT_EQ(s.Overrides[0].Event, 4200);
}

// Muting nests. After two disables the first enable leaves one outstanding, so the second play is
// silent too, and only the third makes a buffer.
TEST_F(SoundTest, MutedTwiceSoundsAgainAfterTwoEnables) {
  Manager().Settings.SchemeFile = WriteScheme("mute.qsn", {SoundElement("BOLD", Short)});
  Manager().DisableSounds();
  Manager().DisableSounds();
  PlaySoundEvent(4200);
  Manager().EnableSounds();
  PlaySoundEvent(4200);
  EXPECT_EQ(BuffersMade(), 0u);
  Manager().EnableSounds();
  PlaySoundEvent(4200);
  EXPECT_EQ(BuffersMade(), 1u);
}

TEST_F(SoundTest, CustomSoundsPlayForTheirFamiliesOnly) {
  const std::string key = WriteFile("key.wav", Short);
  // Eight bits where the key sound has sixteen, so the format of the buffer tells which custom
  // file was played. 2205 bytes at 22050 a second last 100 ms.
  const std::string click = WriteFile("click.wav", WaveImage(22050, 8, 1, std::string(2205, '\x90')));
  Manager().Settings.SetOverride(12000, key);
  Manager().Settings.SetOverride(13000, click);
  const struct {
    std::int32_t Event;
    bool Plays;
    std::uint16_t Bits;
  } cases[] = {{12105, true, 16}, {12300, true, 16}, {12460, false, 0}, {12470, false, 0},
               {12500, false, 0}, {13100, true, 8}};
  for (const auto& c : cases) {
    // Empties the record so that each case counts its own buffers only.
    sound::ResetNullDevice();
    PlaySoundEvent(c.Event);
    const auto buffers = sound::NullDeviceBuffers();
    ASSERT_EQ(buffers.size(), c.Plays ? 1u : 0u) << c.Event;
    if (c.Plays) {
      EXPECT_EQ(buffers[0].Format.wBitsPerSample, c.Bits) << c.Event;
    }
    // One second is longer than either wave, so no sound of this case is still running when the
    // next one starts.
    AdvanceFakeClock(1000);
  }
  // Switching the keystroke off is for the callers to ask: the key still plays.
  Manager().Settings.DisabledEvents = {12000};
  // The question says off, yet the play below still makes a buffer: PlaySoundEvent does not look
  // at the disabled events, so a caller has to ask first.
  EXPECT_FALSE(Manager().IsKeystrokeSoundOn());
  sound::ResetNullDevice();
  PlaySoundEvent(12105);
  EXPECT_EQ(BuffersMade(), 1u);
  // A custom file that is gone is silent.
  Manager().Settings.SetOverride(4200, "/nowhere/bold.wav");
  sound::ResetNullDevice();
  PlaySoundEvent(4200);
  EXPECT_EQ(BuffersMade(), 0u);
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(SoundTest, SixPlayingStreamsLetOnlyUrgentEventsStart) {
  const std::string long_ = WaveImage(22050, 16, 1, Pcm16(2000, 500));
  Manager().Settings.SchemeFile =
      WriteScheme("six.qsn", {SoundElement("TYPE_DEFAULTKEY", long_), SoundElement("BOLD", Short),
                              SoundElement("AUTOCORRECT", Short)});
  // The clock stands still during the loop, so none of the 2000 ms sounds can end and all six stay
  // in the count.
  for (int i = 0; i < 6; ++i) PlaySoundEvent(12000);
  EXPECT_EQ(Manager().PlayingCount(), 6);
  PlaySoundEvent(4200);
  // Still six: with the limit reached, event 4200 is dropped without a message, whereas 2200 below
  // starts as a seventh.
  EXPECT_EQ(BuffersMade(), 6u);
  PlaySoundEvent(2200);
  EXPECT_EQ(BuffersMade(), 7u);
  // Once the long ones ended, BOLD starts again.
  AdvanceFakeClock(2100);
  // The streams do not see the new time by themselves. 2100 ms is past the 2000 ms of the long
  // waves, and Update lets each one find that it has finished.
  for (auto& s : Manager().Playing) s->Stream->Update();
  PlaySoundEvent(4200);
  EXPECT_EQ(BuffersMade(), 8u);
}

TEST_F(SoundTest, AHeldDeleteDoesNotRestartItsSound) {
  Manager().Settings.SchemeFile = WriteScheme("delete.qsn", {SoundElement("DELETE", Short)});
  PlaySoundEvent(2300);
  AdvanceFakeClock(60);
  Manager().NoRestartEvent = 2300;  // the document window saw the key repeat
  PlaySoundEvent(2300);
  EXPECT_EQ(BuffersMade(), 1u);
  // A refused restart does not use up the mark; it stays until someone sets it back.
  EXPECT_EQ(Manager().NoRestartEvent, 2300);
  // Without the repeat it overlaps.
  Manager().NoRestartEvent = 0;
  PlaySoundEvent(2300);
  EXPECT_EQ(BuffersMade(), 2u);
  // The manager asks the active window itself for Delete, copy, paste and Enter.
  bool repeating = true;
  // The flag is captured by reference, so changing it below changes the answer the manager gets
  // without setting the callback again.
  Manager().KeyRepeating = [&] { return repeating; };
  PlaySoundEvent(2300);
  EXPECT_EQ(BuffersMade(), 2u);
  // Released: once the sounds that played ended, Delete sounds again.
  repeating = false;
  // 400 ms is more than the 300 ms of the wave, so both overlapping sounds have ended. Without
  // this step the next play would not show that the ended sounds no longer hold it back.
  AdvanceFakeClock(400);
  for (auto& s : Manager().Playing) s->Stream->Update();
  PlaySoundEvent(2300);
  EXPECT_EQ(BuffersMade(), 3u);
}

TEST_F(SoundTest, TheLaterOfTwoSoundsPlaysAndNamesAreCaseSensitive) {
  const std::string first = WaveImage(22050, 16, 1, Pcm16(100, 111));
  // Half the rate of the first wave, so the sample rate of the buffer shows which of the two was
  // kept.
  const std::string second = WaveImage(11025, 16, 1, std::string(2205 * 2, '\x22'));
  Manager().Settings.SchemeFile =
      WriteScheme("two.qsn", {SoundElement("BOLD", first), SoundElement("BOLD", second),
                              SoundElement("italic", Short), Element("OTHER", "ignored")});
  PlaySoundEvent(4200);
  auto buffers = sound::NullDeviceBuffers();
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0].Format.nSamplesPerSec, 11025u);
  // The scheme has only "italic" in lower case, which does not match the table's name for 4220.
  // The element that is not a SOUND is passed over without making the scheme corrupted.
  EXPECT_FALSE(Manager().HasSound(4220));
  PlaySoundEvent(4220);
  EXPECT_EQ(BuffersMade(), 1u);
  EXPECT_TRUE(Manager().HasSound(4200));
}

TEST_F(SoundTest, WithoutASchemeOnlyMessagesBeep) {
  // Only the four message events beep, in the order played; 4200 and 12000 stay silent because
  // there is no scheme to supply them.
  for (std::int32_t e : {1000, 1001, 1002, 1003, 4200, 12000}) PlaySoundEvent(e);
  EXPECT_EQ(Beeps, (std::vector<unsigned>{0x30, 0x10, 0x40, 0x20}));
  EXPECT_EQ(BuffersMade(), 0u);
  EXPECT_TRUE(sound::NullDevicePlaySoundCalls().empty());
}

TEST_F(SoundTest, ACorruptedSchemeAsksAndNoDropsIt) {
  // A SOUND whose chain overruns its element.
  const std::string broken = Element("SOUND", Element("EVENT", "BOLD") + Int32(400) + "\0\3WAVE", 1);
  const struct {
    const char* Case;
    std::string Bytes;
    TModalResult Answer;
    bool Kept;
  } cases[] = {{"nested overrun, No", Int32(static_cast<std::int32_t>(SoundSchemeSignature)) + broken, mrNo, false},
               {"nested overrun, Yes", Int32(static_cast<std::int32_t>(SoundSchemeSignature)) + broken, mrYes, true},
               {"not a plugin", "not a scheme", mrNo, false}};
  for (const auto& c : cases) {
    Host.Shown.clear();
    Host.Answers = {c.Answer};
    const std::string path = WriteFile("broken.qsn", c.Bytes);
    Manager().Settings.SchemeFile = path;
    PlaySoundEvent(4200);
    ASSERT_FALSE(Host.Shown.empty()) << c.Case;
    // Searching backwards from position 0 makes this a test of the beginning only, so the question
    // that follows the text is not compared.
    EXPECT_EQ(Host.Shown.back().rfind("File \"" + path + "\" is corrupted, or is not a valid data plugin.", 0), 0u)
        << c.Case;
    // No clears the scheme from the settings and Yes keeps its name. In both cases the scheme then
    // counts as loaded with no samples.
    EXPECT_EQ(Manager().Settings.SchemeFile, c.Kept ? path : "") << c.Case;
    EXPECT_TRUE(Manager().SchemeLoaded) << c.Case;
    EXPECT_TRUE(Manager().Scheme->Samples.empty()) << c.Case;
    // Every case writes to the same file name, so the scheme has to be dropped for the next play
    // to read the new bytes.
    Manager().UnloadScheme();
  }
}

TEST_F(SoundTest, OversizedWavesMakeTheSchemeCorrupted) {
  // 17 MiB of zeros compresses to little and inflates past the bound.
  const std::string big = WaveImage(22050, 16, 1, std::string(17u << 20, '\0'));
  Manager().Settings.SchemeFile = WriteScheme("big.qsn", {SoundElement("BOLD", big)});
  PlaySoundEvent(4200);
  // One question is enough: the play that loads the scheme reports it and then stays silent.
  EXPECT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(BuffersMade(), 0u);
}

TEST_F(SoundTest, TruncatedWavesWhileTypingRaiseNothing) {
  // The first 30 bytes end inside the "fmt " chunk: 12 bytes of RIFF header, 8 of chunk header and
  // 10 of the 16 format bytes.
  std::string cut = Short.substr(0, 30);
  // The header takes 44 bytes, so 16 bytes of samples are left before the second "data". The first
  // data chunk still claims 440 bytes although only 26 follow it.
  const std::string lying = WaveImage(22050, 16, 1, Pcm16(10, 5)).substr(0, 60) + "data" + Int32(1 << 30) + "xx";
  Manager().Settings.SchemeFile =
      WriteScheme("cut.qsn", {SoundElement("TYPE_DEFAULTKEY", cut), SoundElement("TYPE_SPACE", lying),
                              SoundElement("BOLD", "RIFF")});
  // The list comes back to 12000, so a sound that already failed once is tried again as well.
  for (std::int32_t e : {12000, 12300, 4200, 12000}) EXPECT_NO_THROW(PlaySoundEvent(e)) << e;
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(SoundTest, ReloadingTheSchemeWhileItsSoundsPlayIsClean) {
  const std::string long_ = WaveImage(22050, 16, 1, Pcm16(9000, 700));  // longer than the ring: refilled
  Manager().Settings.SchemeFile = WriteScheme("reload.qsn", {SoundElement("BOLD", long_)});
  PlaySoundEvent(4200);
  ASSERT_EQ(Manager().PlayingCount(), 1);
  // Loaded twice, first from the same file and then with no file at all. The stream that is
  // playing must keep its samples through both, which the byte comparison below proves.
  Manager().LoadScheme();
  Manager().Settings.SchemeFile.clear();
  Manager().LoadScheme();
  // Twenty steps of 500 ms make 10 seconds, more than the 9 of the wave. The steps are small
  // because the ring is refilled in Update; one big jump would skip the refills.
  for (int i = 0; i < 20; ++i) {
    AdvanceFakeClock(500);
    for (auto& s : Manager().Playing) s->Stream->Update();
  }
  const auto buffers = sound::NullDeviceBuffers();
  ASSERT_EQ(buffers.size(), 1u);
  // Every byte played came from the wave (700 = 0x02BC), then silence.
  const auto& played = buffers[0].Played;
  // At 22050 samples of two bytes, a second takes 44100 bytes, so 9000 ms make 396900.
  ASSERT_GE(played.size(), 9000u * 44100 / 1000);
  for (std::size_t i = 0; i < 9000u * 44100 / 1000; i += 2) {
    ASSERT_EQ(played[i], 0xBC) << i;
    ASSERT_EQ(played[i + 1], 0x02) << i;
  }
}

TEST_F(SoundTest, WithoutADeviceSoundsGoThroughPlaySound) {
  Manager().DeviceUsable = false;  // as when no device answered at start-up
  Manager().Settings.SchemeFile = WriteScheme("fallback.qsn", {SoundElement("BOLD", Short)});
  const std::string file = WriteFile("custom.wav", Short);
  Manager().Settings.SetOverride(4220, file);
  PlaySoundEvent(4200);
  PlaySoundEvent(4220);
  const auto calls = sound::NullDevicePlaySoundCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Flags, SND_NODEFAULT | SND_ASYNC | SND_MEMORY);
  // The scheme holds the wave compressed, but PlaySound is given the complete unpacked image,
  // header included.
  EXPECT_EQ(std::string(calls[0].Image.begin(), calls[0].Image.end()), Short);
  // A custom sound is passed by its file name and not as an image in memory.
  EXPECT_EQ(calls[1].Flags, SND_NODEFAULT | SND_ASYNC | SND_FILENAME);
  EXPECT_EQ(calls[1].FileName, file);
  // A sound that must not be interrupted.
  Manager().NoInterrupt = true;
  PlaySoundEvent(4200);
  EXPECT_EQ(sound::NullDevicePlaySoundCalls().back().Flags,
            SND_NODEFAULT | SND_ASYNC | SND_MEMORY | SND_NOSTOP | SND_NOWAIT);
  // The request holds for one sound: the play above added the two flags and cleared it.
  EXPECT_FALSE(Manager().NoInterrupt);
}

TEST_F(SoundTest, ADeviceThatFailsIsGivenUpForTheRun) {
  Manager().Settings.SchemeFile =
      WriteScheme("giveup.qsn", {SoundElement("BOLD", WaveImage(22050, 12, 1, std::string(100, 'x'))),
                                 SoundElement("ITALIC", Short)});
  PlaySoundEvent(4200);  // a format the device refuses: silent
  // One refused format, here 12 bits, switches the device off for later sounds as well. The
  // refused sound itself is not passed on to PlaySound.
  EXPECT_FALSE(Manager().DeviceUsable);
  EXPECT_TRUE(sound::NullDevicePlaySoundCalls().empty());
  // From then on sounds go through PlaySoundA.
  PlaySoundEvent(4220);
  EXPECT_EQ(sound::NullDevicePlaySoundCalls().size(), 1u);
  EXPECT_EQ(BuffersMade(), 0u);
}

}  // namespace
