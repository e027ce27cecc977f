// The built-in scheme "Basic.qsn": written to the program's documents folder
// when missing (and left alone when there), it loads, and every one of its
// sounds plays its wave into the recording device.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/ui/Folders.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/SystemTime.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/sound/SoundTestSupport.h"
#include "ui/shell/sound/Sounds.h"

namespace {

TEST_F(SoundTest, BasicSchemeIsWrittenWhenMissingAndEverySoundPlays) {
  std::string folder;
  GetProgramFolder(4, folder);
  const std::string path = folder + BasicSchemeName;
  std::remove(path.c_str());
  ASSERT_TRUE(WriteBasicSchemeWhenMissing());
  const std::string written = testsupport::ReadFile(path);
  EXPECT_EQ(written, testsupport::ReadFile(testsupport::SourceDir() / "resources/data/SOUNDSCHEME/BASIC.qsn"));
  // A file the user has is kept.
  std::ofstream(path, std::ios::binary | std::ios::app) << "x";
  ASSERT_TRUE(WriteBasicSchemeWhenMissing());
  EXPECT_EQ(testsupport::ReadFile(path).size(), written.size() + 1);
  std::remove(path.c_str());
  ASSERT_TRUE(WriteBasicSchemeWhenMissing());

  Manager().Settings.SchemeFile = BasicSchemeName;  // found in the documents folder
  Manager().LoadScheme();
  ASSERT_TRUE(Host.Shown.empty());
  const TSoundScheme& scheme = *Manager().Scheme;
  ASSERT_GE(scheme.Samples.size(), 30u);
  for (const auto& sample : scheme.Samples) {
    ASSERT_GE(sample->EventId, 0) << sample->EventName;
    ASSERT_TRUE(sample->WaveData) << sample->EventName;
    // Far apart in time, so that each plays alone.
    AdvanceFakeClock(5000);
    for (auto& s : Manager().Playing) s->Stream->Update();
    sound::ResetNullDevice();
    PlaySoundEvent(sample->EventId);
    AdvanceFakeClock(1000);
    const auto buffers = sound::NullDeviceBuffers();
    ASSERT_EQ(buffers.size(), 1u) << sample->EventName;
    EXPECT_EQ(buffers[0].Format.nSamplesPerSec, 22050u);
    EXPECT_EQ(buffers[0].Format.wBitsPerSample, 16u);
    EXPECT_EQ(buffers[0].Format.nChannels, 1u);
    // The wave's data (after its 44-byte header) is what began to play.
    const auto& wave = *sample->WaveData;
    const std::size_t n = std::min<std::size_t>(wave.size() - 44, buffers[0].Played.size());
    ASSERT_GT(n, 0u) << sample->EventName;
    EXPECT_EQ(std::memcmp(buffers[0].Played.data(), wave.data() + 44, n), 0) << sample->EventName;
  }
}

}  // namespace
