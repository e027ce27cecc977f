// What the sound tests build (see SoundTestSupport.h).
#include "tests/ui/sound/SoundTestSupport.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "core/utils/Utils.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/SystemTime.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "ui/shell/sound/Sounds.h"

namespace soundtest {

// Builds the test data from the inside out: integers low byte first, wave images and elements made
// from them, and scheme files made from compressed sounds. The fixture then puts the sound manager
// on the headless back end with the null device, a fake clock and recording hosts, and takes it
// all down again after each test.
std::string Int32(std::int32_t V) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(V) >> (8 * i)) & 0xFF);
  return s;
}

// Goes through the unsigned type so that a negative sample shifts without sign bits: -2 becomes FE
// FF.
std::string Int16(std::int16_t V) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(static_cast<std::uint16_t>(V) & 0xFF);
  s[1] = static_cast<char>(static_cast<std::uint16_t>(V) >> 8);
  return s;
}

std::string WaveImage(std::uint32_t Rate, std::uint16_t Bits, std::uint16_t Channels, const std::string& Data,
                      const std::string& Extra) {
  // Bytes per sample frame: one channel of 16 bits gives 2. The division drops the rest, so 12
  // bits give 1.
  const std::uint16_t align = static_cast<std::uint16_t>(Channels * Bits / 8);
  // Sixteen bytes, starting with format 1, plain PCM. For 22050 Hz, 16-bit mono, the bytes per
  // second are 22050 * 2 = 44100.
  std::string fmt = Int16(1) + Int16(static_cast<std::int16_t>(Channels)) + Int32(static_cast<std::int32_t>(Rate)) +
                    Int32(static_cast<std::int32_t>(Rate * align)) + Int16(static_cast<std::int16_t>(align)) +
                    Int16(static_cast<std::int16_t>(Bits));
  std::string body = "WAVE" + Extra + "fmt " + Int32(static_cast<std::int32_t>(fmt.size())) + fmt + "data" +
                     Int32(static_cast<std::int32_t>(Data.size())) + Data;
  // The RIFF size leaves out its own eight bytes: without extra chunks it is 36 plus the data.
  return "RIFF" + Int32(static_cast<std::int32_t>(body.size())) + body;
}

std::string Pcm16(int Ms, std::int16_t Value) {
  std::string out;
  // 300 ms give 6615 samples, or 13230 bytes. The product is an int, so Ms has to stay below about
  // 97000.
  for (int i = 0; i < 22050 * Ms / 1000; ++i) out += Int16(Value);
  return out;
}

std::string Element(const std::string& Name, const std::string& Data, std::uint8_t Kind) {
  return Int32(static_cast<std::int32_t>(2 + Name.size() + Data.size())) + static_cast<char>(Kind) +
         static_cast<char>(Name.size()) + Name + Data;
}

std::string SoundElement(const std::string& Event, const std::string& Wave) {
  // The bound is the worst case for this input. compress2 replaces it with the real length, and
  // the buffer is cut to that, since leftover bytes would count as part of the element.
  uLongf size = compressBound(static_cast<uLong>(Wave.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(Wave.data()),
            static_cast<uLong>(Wave.size()), 9);
  packed.resize(size);
  // The event name and the packed wave are themselves elements inside the SOUND element. The
  // unpacked length is not stored beside the wave.
  return Element("SOUND", Element("EVENT", Event) + Element("WAVE", packed), 1);
}

std::string WriteFile(const std::string& Name, const std::string& Bytes) {
  static const std::filesystem::path folder = testsupport::TempDir("sounds");
  const std::string path = (folder / Name).string();
  std::ofstream(path, std::ios::binary) << Bytes;
  return path;
}

std::string WriteScheme(const std::string& Name, const std::vector<std::string>& Sounds) {
  // The signature comes once, then the elements follow without gaps in the order given. That order
  // matters when two are for the same event.
  std::string bytes = Int32(static_cast<std::int32_t>(SoundSchemeSignature));
  for (const auto& s : Sounds) bytes += s;
  return WriteFile(Name, bytes);
}

}  // namespace soundtest

// The null device and the clock are chosen before the manager is created, so it starts on them. A
// manager left from earlier is freed first.
void SoundTest::SetUp() {
  SetBackend(std::make_unique<THeadlessBackend>());
  SetCommandLineArgs({"-dls"});
  previous_ = SetMessageBoxHost(&Host);
  sound::UseNullSoundDevice(true);
  sound::ResetNullDevice();
  StartFakeClock(1'700'000'000'000, 1'000'000);
  FreeSoundManager();
  CreateSoundManager();
  // The callback holds this fixture, so the manager must not outlive it.
  GetSoundManager()->SystemSound = [this](unsigned Type) { Beeps.push_back(Type); };
}

// The manager goes first, while the device and the clock it uses are still there. The failure
// switch is reset because a test may have left it on.
void SoundTest::TearDown() {
  FreeSoundManager();
  StopFakeClock();
  sound::FailSoundDevice(false);
  sound::ResetNullDevice();
  sound::UseNullSoundDevice(false);
  SetMessageBoxHost(previous_);
  SetCommandLineArgs({});
}

TSoundManager& SoundTest::Manager() { return *GetSoundManager(); }

// Counts what was made since the last reset, so a test that resets the null device starts again
// from 0.
std::size_t SoundTest::BuffersMade() const { return sound::NullDeviceBuffers().size(); }
