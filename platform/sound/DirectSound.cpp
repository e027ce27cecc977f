// Streaming sound output: the device choice, the null device and PlaySoundA
// (see DirectSound.h). The sound server's streaming device is in
// PulseDevice.cpp.
#include "platform/sound/DirectSound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/files/Files.h"
#include "platform/sound/PulseDevice.h"
#include "platform/sound/RingSoundBuffer.h"
#include "platform/sound/WaveFile.h"
#include "platform/system/SystemTime.h"

namespace {

// A buffer holds at most this many bytes (the manager's 8192 ms of
// 192 kHz, 8 channels of 32 bits fit).
constexpr DWORD MaxBufferBytes = 64u << 20;
// The null device keeps the recordings of this many buffers.
constexpr std::size_t MaxRecordedBuffers = 256;
// The limit for one buffer's recording. Past it the cursor still moves, but no more bytes are
// kept.
constexpr std::size_t MaxRecordedBytes = 64u << 20;

// Process-wide overrides set by the functions in namespace sound. The two are independent: failing
// makes device creation fail whichever device is forced.
struct TDeviceChoice {
  std::mutex lock;
  int forced = -1;  // -1 default, 0 the server's, 1 null
  bool failing = false;
};
TDeviceChoice& choice() {
  static TDeviceChoice c;
  return c;
}

// The first answer wins: a forced choice, then QUILLORA_SOUND, then QUILLORA_BACKEND, then the
// running back end. The lock covers only the forced choice and is released before the back end is
// asked.
bool nullChosen() {
  TDeviceChoice& c = choice();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.forced >= 0) return c.forced == 1;
  }
  const char* env = std::getenv("QUILLORA_SOUND");
  if (env && std::strcmp(env, "null") == 0) return true;
  // Headless runs (tests, the back end chosen or about to be) never reach a sound server.
  const char* backend = std::getenv("QUILLORA_BACKEND");
  if (backend && std::strcmp(backend, "headless") == 0) return true;
  return HasBackend() && std::strcmp(CurrentBackend().Name(), "headless") == 0;
}

bool failing() {
  std::lock_guard<std::mutex> guard(choice().lock);
  return choice().failing;
}

// ---- the null device ---------------------------------------------------------

class TNullBuffer : public TRingSoundBuffer {
 public:
  TNullBuffer(const WAVEFORMATEX& Format, DWORD Bytes) : TRingSoundBuffer(Format, Bytes) {}

  HRESULT GetCurrentPosition(DWORD* PlayCursor, DWORD* WriteCursor) override {
    std::lock_guard<std::mutex> guard(lock_);
    advance();
    // Nothing is queued ahead of a null device, so both cursors are the same position.
    const DWORD pos = ringPos(recorded_);
    if (PlayCursor) *PlayCursor = pos;
    if (WriteCursor) *WriteCursor = pos;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD Position) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (Position >= data_.size()) return DSERR_INVALIDPARAM;
    // Bytes passed so far must be recorded from the old position before rebase changes how counts
    // map to the ring.
    advance();
    rebase(Position);
    return DS_OK;
  }
  HRESULT Lock(DWORD Offset, DWORD Bytes, void** Region1, DWORD* Bytes1, void** Region2, DWORD* Bytes2,
               DWORD) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (locked_ || !LockFits(Offset, Bytes, Region1, Bytes1)) return DSERR_INVALIDPARAM;
    // Records the bytes already passed before the program overwrites them; otherwise the recording
    // would show the new data in place of what was played.
    advance();
    SplitLock(Offset, Bytes, Region1, Bytes1, Region2, Bytes2);
    locked_ = true;
    return DS_OK;
  }
  HRESULT Unlock(void*, DWORD, void*, DWORD) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!locked_) return DSERR_INVALIDPARAM;
    locked_ = false;
    return DS_OK;
  }
  HRESULT Play(DWORD, DWORD, DWORD Flags) override {
    std::lock_guard<std::mutex> guard(lock_);
    advance();
    // Playing continues from the present position, also when the buffer was already playing. The
    // position has to be taken before rebase resets the origin it is computed from.
    const DWORD pos = ringPos(recorded_);
    playing_ = true;
    looping_ = (Flags & DSBPLAY_LOOPING) != 0;
    rebase(pos);
    return DS_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> guard(lock_);
    advance();
    const DWORD pos = ringPos(recorded_);
    playing_ = false;
    rebase(pos);
    return DS_OK;
  }

  sound::TPlayedBuffer Recording() {
    std::lock_guard<std::mutex> guard(lock_);
    advance();
    sound::TPlayedBuffer r;
    r.Format = format_;
    r.BufferBytes = static_cast<DWORD>(data_.size());
    r.Played = played_;
    r.Playing = playing_;
    return r;
  }

 private:
  // The bytes the cursor passed since the last rebase, by the clock.
  std::uint64_t cursorNow() const {
    if (!playing_) return recorded_;
    const std::uint64_t elapsed = SystemTickCount64() - baseTick_;
    // At 44100 bytes a second, 15 ms gives 661 bytes, cut to 660 for 2-byte blocks, so the cursor
    // stays on a whole sample frame.
    std::uint64_t bytes = elapsed * format_.nAvgBytesPerSec / 1000;
    bytes -= bytes % std::max<WORD>(1, format_.nBlockAlign);
    std::uint64_t now = base_ + bytes;
    // Without looping the cursor stops at the ring's end: from position 900 in a ring of 1000 it
    // can pass 100 bytes at most.
    if (!looping_) now = std::min<std::uint64_t>(now, base_ + (data_.size() - basePos_));
    return now;
  }
  // Turns a running byte count into a ring offset. With a ring of 1000, basePos_ 900 and base_
  // 5000, the count 5150 gives (900 + 150) % 1000 = 50.
  DWORD ringPos(std::uint64_t Absolute) const {
    return static_cast<DWORD>((basePos_ + (Absolute - base_)) % data_.size());
  }
  // There is no playing thread: each call that needs the cursor catches up here. A looping buffer
  // left alone for several rounds records the ring's present contents that many times. The caller
  // holds lock_.
  void advance() {
    const std::uint64_t now = cursorNow();
    for (std::uint64_t k = recorded_; k < now; ++k)
      if (played_.size() < MaxRecordedBytes) played_.push_back(data_[ringPos(k)]);
    recorded_ = now;
    // Offset 0 means the end was reached only if bytes were passed; now > base_ tells that from a
    // buffer just started at 0. The position is then 0, so the next Play starts from the
    // beginning.
    if (playing_ && !looping_ && ringPos(now) == 0 && now > base_) playing_ = false;
  }
  // Starts a new stretch at Position from the current tick. Call advance first, because bytes not
  // yet recorded would be lost from the count.
  void rebase(DWORD Position) {
    base_ = recorded_;
    basePos_ = Position;
    baseTick_ = SystemTickCount64();
  }

  std::mutex lock_;
  std::vector<std::uint8_t> played_;
  bool playing_ = false, looping_ = false, locked_ = false;
  // base_ and recorded_ are running byte counts that go on growing across rebases; base_ is the
  // count at which the current stretch began, baseTick_ its tick.
  std::uint64_t base_ = 0, recorded_ = 0, baseTick_ = 0;
  DWORD basePos_ = 0;
};

struct TNullRecords {
  std::mutex lock;
  // Shared ownership keeps a recording readable after the program has released its buffer.
  std::vector<std::shared_ptr<TNullBuffer>> buffers;
  std::vector<sound::TPlaySoundCall> calls;
};
TNullRecords& records() {
  static TNullRecords r;
  return r;
}

class TNullDevice : public IDirectSound {
 public:
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* Desc, std::shared_ptr<IDirectSoundBuffer>* Buffer) override {
    if (!Desc || !Buffer || !Desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!IsPlayableWaveFormat(*Desc->lpwfxFormat)) return DSERR_BADFORMAT;
    const DWORD bytes = Desc->dwBufferBytes;
    if (bytes == 0 || bytes > MaxBufferBytes) return DSERR_INVALIDPARAM;
    auto buffer = std::make_shared<TNullBuffer>(*Desc->lpwfxFormat, bytes);
    {
      TNullRecords& r = records();
      std::lock_guard<std::mutex> guard(r.lock);
      // The oldest buffer makes room for the new one.
      if (r.buffers.size() >= MaxRecordedBuffers) r.buffers.erase(r.buffers.begin());
      r.buffers.push_back(buffer);
    }
    *Buffer = buffer;
    return DS_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
};

// The RIFF size of a wave image in memory: 8 + the RIFF chunk's size.
std::size_t imageSize(const char* Image) {
  const auto* b = reinterpret_cast<const unsigned char*>(Image);
  // The 0 for anything but a RIFF image makes PlayWaveImage refuse it.
  if (std::memcmp(b, "RIFF", 4) != 0) return 0;
  const std::uint32_t size = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
  // Widened before adding 8, so that where size_t has 64 bits a size near the 32-bit limit does
  // not wrap to a small one.
  return std::min<std::size_t>(static_cast<std::size_t>(size) + 8, MaxBufferBytes);
}

bool playableImage(const std::vector<std::uint8_t>& Image) {
  TWaveLayout layout;
  const auto read = [&](std::uint64_t Offset, void* Buffer, std::size_t Count) -> std::size_t {
    // Reads past the end return 0, and reads across it return only the bytes that are there.
    if (Offset >= Image.size()) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(Count, Image.size() - Offset));
    std::memcpy(Buffer, Image.data() + Offset, n);
    return n;
  };
  return ReadWaveLayout(read, Image.size(), layout) && layout.Riff && layout.Playable() && layout.DataSize > 0;
}

}  // namespace

bool IsPlayableWaveFormat(const WAVEFORMATEX& F) {
  if (F.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (F.nChannels < 1 || F.nChannels > 8) return false;
  if (F.wBitsPerSample != 8 && F.wBitsPerSample != 16 && F.wBitsPerSample != 24 && F.wBitsPerSample != 32)
    return false;
  if (F.nSamplesPerSec < 1 || F.nSamplesPerSec > 192000) return false;
  const std::uint32_t align = F.nChannels * (F.wBitsPerSample / 8u);
  // Both derived fields must agree with the others: 44100 Hz stereo at 16 bits needs a block of 4
  // and 176400 bytes a second.
  return F.nBlockAlign == align && F.nAvgBytesPerSec == F.nSamplesPerSec * align;
}

bool SoundDeviceAvailable() {
  if (failing()) return false;
  return nullChosen() || PulseServerAnswers();
}

HRESULT DirectSoundCreate(const void*, std::shared_ptr<IDirectSound>* Device, void*) {
  if (!Device) return DSERR_INVALIDPARAM;
  // Cleared first, so the caller holds no old device after a failure.
  Device->reset();
  if (failing()) return DSERR_NODRIVER;
  if (nullChosen()) {
    *Device = std::make_shared<TNullDevice>();
    return DS_OK;
  }
  *Device = CreatePulseDevice();
  return *Device ? DS_OK : DSERR_NODRIVER;
}

namespace {

// Plays a file or an image (exactly one of them given; neither: stop).
BOOL playSound(const std::string& File, std::vector<std::uint8_t> Image, bool Stop, DWORD Flags) {
  // Stopping still succeeds on a failed device; only playing reports the failure.
  if (failing()) return Stop ? TRUE : FALSE;
  if (nullChosen()) {
    if (Stop) return TRUE;
    // What a device could not play fails here too.
    if (!File.empty()) {
      std::string bytes;
      if (!ReadWholeFile(File, bytes, nullptr, MaxBufferBytes)) return FALSE;
      if (!playableImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) return FALSE;
    } else if (!playableImage(Image)) {
      return FALSE;
    }
    TNullRecords& r = records();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.calls.size() >= MaxRecordedBuffers) r.calls.erase(r.calls.begin());
    // A file is recorded by name with an empty image, an image by its bytes with an empty name.
    r.calls.push_back(sound::TPlaySoundCall{File, std::move(Image), Flags});
    return TRUE;
  }
  if (Stop) {
    StopPulseWave();
    return TRUE;
  }
  if (!File.empty()) {
    std::string bytes;
    if (!ReadWholeFile(File, bytes, nullptr, MaxBufferBytes)) return FALSE;
    Image.assign(bytes.begin(), bytes.end());
  }
  return PlayPulseWave(std::move(Image), (Flags & SND_ASYNC) != 0, (Flags & SND_NOSTOP) != 0) ? TRUE : FALSE;
}

}  // namespace

BOOL PlaySoundA(const char* Sound, void*, DWORD Flags) {
  // A null Sound means stop whatever the flags say, so it is tested before them.
  if (!Sound) return playSound(std::string(), {}, true, Flags);
  if (Flags & SND_MEMORY) return PlayWaveImage(Sound, imageSize(Sound), Flags);
  if (Flags & SND_FILENAME) return playSound(Sound, {}, false, Flags);
  return FALSE;  // named system sounds are not played this way
}

BOOL PlayWaveImage(const void* Image, std::size_t Size, DWORD Flags) {
  if (!Image || Size < 12 || Size > MaxBufferBytes) return FALSE;
  const auto* bytes = static_cast<const std::uint8_t*>(Image);
  // The bytes are copied, so the caller may free its image as soon as the call returns, even with
  // SND_ASYNC.
  return playSound(std::string(), std::vector<std::uint8_t>(bytes, bytes + Size), false, Flags | SND_MEMORY);
}

namespace sound {

// Shares one setting with UseServerSoundDevice: the last call wins, and false from either returns
// to the default choice.
void UseNullSoundDevice(bool On) {
  std::lock_guard<std::mutex> guard(choice().lock);
  choice().forced = On ? 1 : -1;
}

void UseServerSoundDevice(bool On) {
  std::lock_guard<std::mutex> guard(choice().lock);
  choice().forced = On ? 0 : -1;
}

bool UsingNullSoundDevice() { return nullChosen(); }

void FailSoundDevice(bool On) {
  std::lock_guard<std::mutex> guard(choice().lock);
  choice().failing = On;
}

std::vector<TPlayedBuffer> NullDeviceBuffers() {
  std::vector<std::shared_ptr<TNullBuffer>> buffers;
  {
    TNullRecords& r = records();
    std::lock_guard<std::mutex> guard(r.lock);
    buffers = r.buffers;
  }
  std::vector<TPlayedBuffer> out;
  // Recording takes each buffer's own lock, so it runs on a copy of the list after the records'
  // lock is released.
  for (auto& b : buffers) out.push_back(b->Recording());
  return out;
}

std::vector<TPlaySoundCall> NullDevicePlaySoundCalls() {
  TNullRecords& r = records();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.calls;
}

void ResetNullDevice() {
  TNullRecords& r = records();
  std::lock_guard<std::mutex> guard(r.lock);
  // Buffers the program still holds keep working, but are no longer listed.
  r.buffers.clear();
  r.calls.clear();
}

}  // namespace sound
