#pragma once
// What the sound tests build: PCM wave images, sound scheme files and a
// fixture on the null device with the fake clock, a recording message host
// and a recording system beep.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/MessageBox.h"
#include "tests/support/RecordingHost.h"

namespace soundtest {

std::string Int32(std::int32_t V);
std::string Int16(std::int16_t V);
// A RIFF WAVE image: Extra chunks go before "fmt ".
std::string WaveImage(std::uint32_t Rate, std::uint16_t Bits, std::uint16_t Channels, const std::string& Data,
                      const std::string& Extra = "");
// Ms milliseconds of 22050 Hz 16-bit mono with every sample Value.
std::string Pcm16(int Ms, std::int16_t Value);
std::string Element(const std::string& Name, const std::string& Data, std::uint8_t Kind = 0);
// A SOUND element for an event name with a wave image (compressed here).
std::string SoundElement(const std::string& Event, const std::string& Wave);
// A scheme file of the SOUND elements, written to a fresh file; its path.
std::string WriteScheme(const std::string& Name, const std::vector<std::string>& Sounds);
std::string WriteFile(const std::string& Name, const std::string& Bytes);

}  // namespace soundtest

class TSoundManager;

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The manager made for the test (settings not read).
  TSoundManager& Manager();
  // Bytes the null device played so far, over every buffer.
  std::size_t BuffersMade() const;
  testsupport::TRecordingHost Host{mrNo};
  std::vector<unsigned> Beeps;

 private:
  TMessageBoxHost* previous_ = nullptr;
};
