// The sound server's device (see PulseDevice.h).
#include "platform/sound/PulseDevice.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/sound/RingSoundBuffer.h"
#include "platform/sound/WaveFile.h"

namespace {

constexpr const char* ApplicationName = "Quillora";
// Bytes handed to the server at a time: about 10 ms.
constexpr DWORD ChunkMilliseconds = 10;
// The server keeps about this much queued ahead of what is heard.
constexpr DWORD TargetLatencyMs = 50;

// Samples of 8 bits are unsigned and wider ones signed little-endian, as in wave files.
bool sampleSpecOf(const WAVEFORMATEX& F, pa_sample_spec& Spec) {
  if (!IsPlayableWaveFormat(F)) return false;
  switch (F.wBitsPerSample) {
    case 8: Spec.format = PA_SAMPLE_U8; break;
    case 16: Spec.format = PA_SAMPLE_S16LE; break;
    case 24: Spec.format = PA_SAMPLE_S24LE; break;
    case 32: Spec.format = PA_SAMPLE_S32LE; break;
    default: return false;
  }
  Spec.channels = static_cast<std::uint8_t>(F.nChannels);
  Spec.rate = F.nSamplesPerSec;
  return pa_sample_spec_valid(&Spec) != 0;
}

pa_simple* openStream(const WAVEFORMATEX& F, const char* Name) {
  pa_sample_spec spec{};
  if (!sampleSpecOf(F, spec)) return nullptr;
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  // The queue length in bytes: 50 ms at 176400 bytes a second is 8820. The fields set to -1 leave
  // the value to the server.
  attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(TargetLatencyMs * 1000ull, &spec));
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  return pa_simple_new(nullptr, ApplicationName, PA_STREAM_PLAYBACK, nullptr, Name, &spec, nullptr, &attr, &error);
}

// One buffer: the ring, its cursor, and while it plays the thread that feeds
// the server from the cursor.
class TPulseBuffer : public TRingSoundBuffer {
 public:
  TPulseBuffer(const WAVEFORMATEX& Format, DWORD Bytes) : TRingSoundBuffer(Format, Bytes) {}
  // The feeding thread uses this object's members, so it must be joined before they are destroyed.
  ~TPulseBuffer() override { Stop(); }

  // The play cursor is what the server has played: the bytes handed to it
  // less those it still holds.
  HRESULT GetCurrentPosition(DWORD* PlayCursor, DWORD* WriteCursor) override {
    std::lock_guard<std::mutex> guard(lock_);
    const DWORD size = static_cast<DWORD>(data_.size());
    const DWORD queued = std::min<DWORD>(queued_, size);
    // size is added before subtracting because the type is unsigned: cursor 100 with 300 queued in
    // a ring of 1000 gives 800.
    if (PlayCursor) *PlayCursor = (cursor_ + size - queued) % size;
    if (WriteCursor) *WriteCursor = cursor_;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD Position) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (Position >= data_.size()) return DSERR_INVALIDPARAM;
    cursor_ = Position;
    queued_ = 0;
    return DS_OK;
  }
  HRESULT Lock(DWORD Offset, DWORD Bytes, void** Region1, DWORD* Bytes1, void** Region2, DWORD* Bytes2,
               DWORD) override {
    if (!LockFits(Offset, Bytes, Region1, Bytes1)) return DSERR_INVALIDPARAM;
    // The mutex stays held after a successful return, until Unlock. Unlock must come from the same
    // thread, with no call in between that takes lock_, such as GetCurrentPosition. Keep the gap
    // short, as the server has only about 50 ms queued.
    lock_.lock();
    if (locked_) {
      lock_.unlock();
      return DSERR_INVALIDPARAM;
    }
    locked_ = true;
    SplitLock(Offset, Bytes, Region1, Bytes1, Region2, Bytes2);
    // The feeding thread waits while the program writes the regions.
    return DS_OK;
  }
  HRESULT Unlock(void*, DWORD, void*, DWORD) override {
    if (!locked_) return DSERR_INVALIDPARAM;
    locked_ = false;
    lock_.unlock();
    return DS_OK;
  }
  HRESULT Play(DWORD, DWORD, DWORD Flags) override {
    std::lock_guard<std::mutex> control(control_);
    {
      std::lock_guard<std::mutex> guard(lock_);
      // The feeding thread reads this under lock_, so a Play during playback can change the
      // looping without restarting the stream.
      looping_ = (Flags & DSBPLAY_LOOPING) != 0;
    }
    if (thread_.joinable()) return DS_OK;
    pa_simple* stream = openStream(format_, "Event sound");
    if (!stream) return DSERR_NODRIVER;
    // Must be cleared before the thread starts, or after an earlier Stop feed would leave its loop
    // at once.
    stop_ = false;
    thread_ = std::thread([this, stream] { feed(stream); });
    return DS_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> control(control_);
    // The flag is set before joining, and feed looks at it between chunks. lock_ is not taken
    // here, because feed needs it to finish its round; control_ alone keeps Play and Stop apart.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return DS_OK;
  }

 private:
  // Runs on the feeding thread and owns Stream, which it frees at the end.
  void feed(pa_simple* Stream) {
    const DWORD block = std::max<WORD>(1, format_.nBlockAlign);
    DWORD chunk = format_.nAvgBytesPerSec * ChunkMilliseconds / 1000;
    // Rounds down to whole blocks, but to one block at least: 441 bytes become 440 with 2-byte
    // blocks, and 1 byte becomes 2.
    chunk = std::max<DWORD>(block, chunk - chunk % block);
    std::vector<std::uint8_t> out(chunk);
    bool ended = false;
    while (!stop_ && !ended) {
      std::size_t n = 0;
      {
        // Only the copy is done under the lock. The write to the server can block, and must not
        // hold up the program's calls meanwhile.
        std::lock_guard<std::mutex> guard(lock_);
        const DWORD size = static_cast<DWORD>(data_.size());
        // A chunk may cross the ring's end: from 900 in a ring of 1000, 440 bytes are taken as 100
        // and then 340. Without looping it ends short, after the 100.
        while (n < chunk) {
          const DWORD take = std::min<DWORD>(chunk - static_cast<DWORD>(n), size - cursor_);
          std::memcpy(out.data() + n, data_.data() + cursor_, take);
          n += take;
          cursor_ += take;
          if (cursor_ >= size) {
            cursor_ = 0;
            if (!looping_) {
              ended = true;
              break;
            }
          }
        }
      }
      int error = 0;
      if (n && pa_simple_write(Stream, out.data(), n, &error) < 0) break;
      const pa_usec_t latency = pa_simple_get_latency(Stream, &error);
      // When the latency is not known, the last queued count stands.
      if (latency != static_cast<pa_usec_t>(-1)) {
        // Microseconds to bytes: 50000 at 176400 bytes a second is 8820.
        std::uint64_t bytes = latency * format_.nAvgBytesPerSec / 1000000;
        bytes -= bytes % block;
        std::lock_guard<std::mutex> guard(lock_);
        queued_ = static_cast<DWORD>(std::min<std::uint64_t>(bytes, data_.size()));
      }
    }
    int error = 0;
    // A stop drops what the server still holds, so the sound ends promptly; a natural end waits
    // until it has been heard.
    if (stop_) pa_simple_flush(Stream, &error);
    else pa_simple_drain(Stream, &error);
    pa_simple_free(Stream);
  }

  std::mutex lock_;     // the ring and the cursor
  std::mutex control_;  // Play and Stop
  DWORD cursor_ = 0;
  DWORD queued_ = 0;  // bytes handed to the server that it has not played yet
  bool looping_ = false, locked_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class TPulseDevice : public IDirectSound {
 public:
  // Making a buffer opens no stream; that happens in Play, which can therefore still fail with
  // DSERR_NODRIVER.
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* Desc, std::shared_ptr<IDirectSoundBuffer>* Buffer) override {
    if (!Desc || !Buffer || !Desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!IsPlayableWaveFormat(*Desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (Desc->dwBufferBytes == 0 || Desc->dwBufferBytes > (64u << 20)) return DSERR_INVALIDPARAM;
    *Buffer = std::make_shared<TPulseBuffer>(*Desc->lpwfxFormat, Desc->dwBufferBytes);
    return DS_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
};

// The wave PlaySoundA plays in the background.
struct TBackgroundWave {
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> playing{false};
  // Destroying a std::thread that is still joinable ends the program, so the wave is stopped and
  // joined at exit.
  ~TBackgroundWave() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};
TBackgroundWave& background() {
  static TBackgroundWave w;
  return w;
}

// Plays the whole image on the calling thread. Stop may be null, and then nothing cuts the
// playback short; being stopped still counts as success.
bool playImage(const std::vector<std::uint8_t>& Image, const std::atomic<bool>* Stop) {
  TWaveLayout layout;
  const auto read = [&](std::uint64_t Offset, void* Buffer, std::size_t Count) -> std::size_t {
    if (Offset >= Image.size()) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(Count, Image.size() - Offset));
    std::memcpy(Buffer, Image.data() + Offset, n);
    return n;
  };
  if (!ReadWaveLayout(read, Image.size(), layout) || !layout.Riff || !layout.Playable() || !layout.HasData)
    return false;
  pa_simple* stream = openStream(layout.Format, "Sound");
  if (!stream) return false;
  const std::uint8_t* p = Image.data() + layout.DataOffset;
  // An incomplete block at the end of the data is left out.
  std::uint64_t left = layout.DataSize - layout.DataSize % layout.Format.nBlockAlign;
  const std::size_t chunk = std::max<std::size_t>(layout.Format.nBlockAlign, layout.Format.nAvgBytesPerSec / 50);
  int error = 0;
  bool ok = true;
  while (left && !(Stop && *Stop)) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk - chunk % layout.Format.nBlockAlign));
    if (pa_simple_write(stream, p, n, &error) < 0) {
      ok = false;
      break;
    }
    p += n;
    left -= n;
  }
  if (Stop && *Stop) pa_simple_flush(stream, &error);
  else pa_simple_drain(stream, &error);
  pa_simple_free(stream);
  return ok;
}

}  // namespace

bool PulseServerAnswers() {
  // The probe runs once and its answer is kept for the whole run, so a server that starts or goes
  // away later does not change it.
  static const bool answers = [] {
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    pa_simple* s = openStream(f, "Probe");
    if (!s) return false;
    pa_simple_free(s);
    return true;
  }();
  return answers;
}

std::shared_ptr<IDirectSound> CreatePulseDevice() {
  if (!PulseServerAnswers()) return nullptr;
  return std::make_shared<TPulseDevice>();
}

void StopPulseWave() {
  TBackgroundWave& w = background();
  std::lock_guard<std::mutex> guard(w.lock);
  w.stop = true;
  // Joining with the lock held cannot deadlock, since the playing thread uses only the atomic
  // flags and never the lock.
  if (w.thread.joinable()) w.thread.join();
  w.playing = false;
}

bool PlayPulseWave(std::vector<std::uint8_t> Image, bool Async, bool NoStop) {
  TBackgroundWave& w = background();
  // Only a background wave sets playing, so that is all SND_NOSTOP gives way to.
  if (NoStop && w.playing) return false;
  // Must come before the lock below, which it takes itself, and before a new thread is assigned,
  // as assigning over a joinable one ends the program.
  StopPulseWave();
  if (!Async) return playImage(Image, nullptr);
  if (!PulseServerAnswers()) return false;
  std::lock_guard<std::mutex> guard(w.lock);
  w.stop = false;
  // Set before the thread starts; set afterwards, it could overwrite the false of a wave that
  // ended at once and leave playing stuck.
  w.playing = true;
  // The thread owns the image's bytes, and w is a static object, so both outlive this call. True
  // means the thread was started; the result of playImage is not reported.
  w.thread = std::thread([&w, image = std::move(Image)] {
    playImage(image, &w.stop);
    w.playing = false;
  });
  return true;
}
