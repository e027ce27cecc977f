// PlaySoundEvent of a keystroke, which runs on every key, on the null device
// and the headless back end (aim under 0.2 ms a call):
// - with six sounds playing (the keystroke is refused after the sweep);
// - with five playing, so that the keystroke starts a stream of its own: the
//   wave is read and the 8192 ms buffer filled (the stream is stopped and
//   swept by the next call).
//   build/release/bench/bench_SoundEvents
//
// Figures of this version, release build, a machine under load: 0.2 us with
// six playing; 150 us when the sixth starts (most of it filling the buffer).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/utils/Utils.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/SystemTime.h"
#include "ui/shell/sound/Sounds.h"

#include "bench/RunFolder.h"

namespace {

std::string int32(std::uint32_t V) { return std::string{char(V), char(V >> 8), char(V >> 16), char(V >> 24)}; }

std::string element(const std::string& Name, const std::string& Data) {
  return int32(static_cast<std::uint32_t>(2 + Name.size() + Data.size())) + '\0' + char(Name.size()) + Name + Data;
}

// A scheme whose keystroke is 2 s of 22050 Hz 16-bit mono.
std::string schemeFile() {
  const std::string data(88200, '\x10');
  const std::string fmt = std::string("\x01\x00\x01\x00", 4) + int32(22050) + int32(44100) + std::string("\x02\x00\x10\x00", 4);
  const std::string body = "WAVEfmt " + int32(16) + fmt + "data" + int32(static_cast<std::uint32_t>(data.size())) + data;
  const std::string wave = "RIFF" + int32(static_cast<std::uint32_t>(body.size())) + body;
  uLongf size = compressBound(static_cast<uLong>(wave.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(wave.data()),
            static_cast<uLong>(wave.size()), 6);
  packed.resize(size);
  const std::string path = bench::RunTempPath("quillora-bench-sounds.qsn").string();
  std::ofstream(path, std::ios::binary) << int32(SoundSchemeSignature)
                                        << element("SOUND", element("EVENT", "TYPE_DEFAULTKEY") + element("WAVE", packed));
  return path;
}

TSoundManager& setUp() {
  static bool done = false;
  if (!done) {
    SetBackend(std::make_unique<THeadlessBackend>());
    SetCommandLineArgs({"-dls"});
    sound::UseNullSoundDevice(true);
    StartFakeClock(1'700'000'000'000, 1'000'000);
    CreateSoundManager();
    GetSoundManager()->Settings.SchemeFile = schemeFile();
    GetSoundManager()->LoadScheme();
    done = true;
  }
  return *GetSoundManager();
}

void fillTo(TSoundManager& M, int Count) {
  for (auto& s : M.Playing) s->Stream->Stop();
  M.Playing.clear();
  for (int i = 0; i < Count; ++i) PlaySoundEvent(12000);
}

void BM_KeystrokeWithSixPlaying(benchmark::State& State) {
  TSoundManager& m = setUp();
  fillTo(m, 6);
  for (auto _ : State) PlaySoundEvent(12000);
  fillTo(m, 0);
  sound::ResetNullDevice();
}
BENCHMARK(BM_KeystrokeWithSixPlaying)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeStartingTheSixth(benchmark::State& State) {
  TSoundManager& m = setUp();
  fillTo(m, 5);
  for (auto _ : State) {
    PlaySoundEvent(12000);
    State.PauseTiming();
    m.Playing.back()->Stream->Stop();
    m.Playing.pop_back();
    sound::ResetNullDevice();
    State.ResumeTiming();
  }
  fillTo(m, 0);
}
BENCHMARK(BM_KeystrokeStartingTheSixth)->Unit(benchmark::kMicrosecond);

}  // namespace
