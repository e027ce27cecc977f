// fuzz-deps: quillora_shell
// Reads arbitrary bytes as a RIFF WAVE image and streams it on the null
// device with the fake clock: the header walk, the buffer, the first fill
// and a few refills, and restarts at odd positions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/DirectSound.h"
#include "platform/system/SystemTime.h"
#include "ui/shell/sound/AudioStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::shared_ptr<IDirectSound> device = [] {
    sound::UseNullSoundDevice(true);
    StartFakeClock(1'700'000'000'000, 1'000'000);
    std::shared_ptr<IDirectSound> d;
    DirectSoundCreate(nullptr, &d, nullptr);
    return d;
  }();
  auto image = std::make_shared<std::vector<std::uint8_t>>(data, data + size);
  TAudioStream stream(device);
  stream.LoadFromMemory(image);
  if (stream.HasBuffer() && stream.Size() > 0) {
    // The steps Play takes, without the notification thread.
    stream.Playing = true;
    if (stream.Restart(size % 7)) {
      for (int i = 0; i < 4 && stream.Playing; ++i) {
        AdvanceFakeClock(50 + 97 * i);
        stream.Update();
      }
    }
    stream.Playing = false;
    stream.Restart(size * 13);
  }
  sound::ResetNullDevice();
  return 0;
}
