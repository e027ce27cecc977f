#pragma once
// Streaming one wave sound: a wave (a file, or an image in memory shared with
// the scheme that inflated it) plays through a device buffer that holds
// 8192 ms of its format. The first fill copies as much as fits and silence
// after it; every 50 ms a notification thread hands a refill to the main
// thread, which copies what the play cursor has passed, until the wave's
// data have been played once. Then the stream stops.
//
// TWaveStream reads the data chunk of a RIFF WAVE source whose header walk
// (platform/sound/WaveFile.h) trusts none of its sizes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/DirectSound.h"
#include "platform/sound/WaveFile.h"

using TWaveImage = std::shared_ptr<const std::vector<std::uint8_t>>;

// The data chunk of a RIFF WAVE source (a file or an image in memory).
class TWaveStream {
 public:
  // Over an image in memory (shared, not copied).
  explicit TWaveStream(TWaveImage Image);
  // Over a file, opened for reading (others may read, not write); nil when
  // it cannot be opened.
  static std::unique_ptr<TWaveStream> OpenFile(const std::string& FileName);
  ~TWaveStream();
  TWaveStream(const TWaveStream&) = delete;
  TWaveStream& operator=(const TWaveStream&) = delete;

  // Walks the header; false when the source is shorter than the RIFF header.
  bool ReadHeader();
  TWaveLayout Layout;
  // The data's size: 0 when the source is not RIFF WAVE or has no data.
  std::uint64_t Size() const { return Layout.Riff && Layout.HasData ? Layout.DataSize : 0; }
  const WAVEFORMATEX& Format() const { return Layout.Format; }
  std::uint64_t Position = 0;
  // Origin 0 from the start, 1 from the position, 2 from the end; clamped to 0..Size.
  std::uint64_t Seek(std::int64_t Offset, int Origin);
  // Reads at most Size - Position bytes; the number read.
  std::size_t Read(void* Buffer, std::size_t Count);

 private:
  TWaveStream() = default;
  std::size_t readSource(std::uint64_t Offset, void* Buffer, std::size_t Count) const;
  TWaveImage Image;
  int Fd = -1;
  std::uint64_t SourceSize = 0;
};

// The device buffer of a stream with its capabilities, format and lock.
class TDirectSoundBuffer {
 public:
  std::shared_ptr<IDirectSoundBuffer> Buffer;
  DSBCAPS Caps{};
  WAVEFORMATEX Format{};
  bool CreateBuffer(IDirectSound& Device, const DSBUFFERDESC& Desc);
  DWORD GetPlayPosition();
  bool Lock(DWORD Offset, DWORD Count, void*& Region1, DWORD& Bytes1, void*& Region2, DWORD& Bytes2);
  void Unlock();
  void PlayLooping();

 private:
  void* region1_ = nullptr;
  void* region2_ = nullptr;
  DWORD bytes1_ = 0, bytes2_ = 0;
  int lockCount_ = 0;
};

class TAudioStream;

// Wakes every Interval milliseconds and has the main thread refill its
// stream, until the stream's data are played or it is stopped.
class TAudioStreamNotify {
 public:
  explicit TAudioStreamNotify(TAudioStream& Stream);
  // Signals the end and waits for the thread, answering its refill requests meanwhile.
  ~TAudioStreamNotify();
  void Signal();
  std::uint32_t Interval = 50;

 private:
  void run();
  TAudioStream& stream_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool signalled_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

class TAudioStream {
 public:
  explicit TAudioStream(std::shared_ptr<IDirectSound> Device);
  ~TAudioStream();
  TAudioStream(const TAudioStream&) = delete;
  TAudioStream& operator=(const TAudioStream&) = delete;

  // A wave image in memory; false when it is shorter than its header.
  bool LoadFromMemory(TWaveImage Image);
  // A wave file; false (and an empty wave) when it cannot be read.
  bool LoadFromFile(const std::string& FileName);
  // Takes the wave; with data, makes the device buffer for it.
  void SetWaveStream(std::unique_ptr<TWaveStream> Wave);
  std::uint64_t Size() const { return Wave ? Wave->Size() : 0; }
  bool HasBuffer() const { return Buffer.Buffer != nullptr; }

  // Starts from PlayedPosition; false when the first fill could not read the wave.
  bool Play();
  // Starts again at Position (rounded down to a whole block).
  bool Restart(std::uint64_t Position);
  void Stop();
  // The refill step (main thread).
  void Update();

  TDirectSoundBuffer Buffer;
  DWORD BufferLength = 8192;  // milliseconds
  DWORD BufferSize = 0;       // bytes
  DWORD WritePosition = 0;
  std::uint64_t PlayedPosition = 0;
  std::uint64_t ReadPosition = 0;
  std::unique_ptr<TWaveStream> Wave;
  std::unique_ptr<TAudioStreamNotify> Notify;
  bool Playing = false;
  // A read of the wave came short: the stream stopped.
  bool Failed = false;

 private:
  bool fill(DWORD Count);
  bool fillSilence(DWORD Count);
  bool fillData(DWORD Count);
  std::shared_ptr<IDirectSound> device_;
};

// One playing event of the sound manager.
class TDXSound {
 public:
  explicit TDXSound(std::shared_ptr<IDirectSound> Device);
  std::unique_ptr<TAudioStream> Stream;
  std::int32_t EventId = 0;
};
