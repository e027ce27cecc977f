#pragma once
// Streaming sound output in the shape of the calls the sound manager makes:
// a device made by DirectSoundCreate, sound buffers made by the device, each
// a ring of PCM bytes that plays from its play cursor, looping, while the
// program refills the part already played (two-region Lock/Unlock); and
// PlaySoundA, which plays a whole wave file or image on the same device.
//
// Devices: the null device (the headless back end, or QUILLORA_SOUND=null)
// plays nothing: its play cursors follow the tick count (the fake clock in
// tests) and it records what each buffer played and each PlaySoundA call.
// Otherwise the sound server's device, when one answers; DirectSoundCreate
// fails when none does (the manager then falls back to PlaySoundA).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/window/WinUser.h"

using HRESULT = std::int32_t;
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The fields of a wave format (read field by field, never as a block).
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  const WAVEFORMATEX* lpwfxFormat;
  std::uint8_t guid3DAlgorithm[16];
};
struct DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
};

constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr DWORD DSBPLAY_LOOPING = 1;
constexpr DWORD DSSCL_EXCLUSIVE = 3;

// A sound buffer: BufferBytes of PCM in the buffer's format, played from the
// play cursor. Calls come from one thread (the program's main thread).
class IDirectSoundBuffer {
 public:
  virtual ~IDirectSoundBuffer() = default;
  virtual HRESULT GetCaps(DSBCAPS* Caps) = 0;
  virtual HRESULT GetFormat(WAVEFORMATEX* Format, DWORD SizeAllocated, DWORD* SizeWritten) = 0;
  virtual HRESULT GetCurrentPosition(DWORD* PlayCursor, DWORD* WriteCursor) = 0;
  virtual HRESULT SetCurrentPosition(DWORD Position) = 0;
  // Bytes bytes from Offset: the part up to the ring's end in the first
  // region, the rest from its start in the second. One lock at a time.
  virtual HRESULT Lock(DWORD Offset, DWORD Bytes, void** Region1, DWORD* Bytes1, void** Region2, DWORD* Bytes2,
                       DWORD Flags) = 0;
  virtual HRESULT Unlock(void* Region1, DWORD Bytes1, void* Region2, DWORD Bytes2) = 0;
  virtual HRESULT Play(DWORD Reserved, DWORD Priority, DWORD Flags) = 0;
  virtual HRESULT Stop() = 0;
};

class IDirectSound {
 public:
  virtual ~IDirectSound() = default;
  // Refuses a format that is not plain PCM (tag 1) of 1-8 channels, 8/16/24/32 bits,
  // 1-192000 Hz with a consistent block alignment and byte rate, and a size
  // of 0 or above 64 MiB.
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* Desc, std::shared_ptr<IDirectSoundBuffer>* Buffer) = 0;
  virtual HRESULT SetCooperativeLevel(HWND Window, DWORD Level) = 0;
};

// Whether a sound device can be asked for at all (no device is made).
bool SoundDeviceAvailable();
HRESULT DirectSoundCreate(const void* DeviceGuid, std::shared_ptr<IDirectSound>* Device, void* Outer);

// A wave format the devices play (see CreateSoundBuffer).
bool IsPlayableWaveFormat(const WAVEFORMATEX& Format);

// PlaySoundA flags.
constexpr DWORD SND_SYNC = 0;
constexpr DWORD SND_ASYNC = 0x1;
constexpr DWORD SND_NODEFAULT = 0x2;
constexpr DWORD SND_MEMORY = 0x4;
constexpr DWORD SND_NOSTOP = 0x10;
constexpr DWORD SND_FILENAME = 0x20000;
constexpr DWORD SND_NOWAIT = 0x2000;
// Plays a wave file (SND_FILENAME) or a wave image in memory (SND_MEMORY,
// Sound points at it; the image's RIFF size bounds it) to its end, or in the
// background with SND_ASYNC; a null Sound stops what plays. With SND_NOSTOP
// nothing is interrupted: FALSE while a sound plays.
BOOL PlaySoundA(const char* Sound, void* Module, DWORD Flags);
// PlaySoundA of a wave image of Size bytes (SND_MEMORY implied): what the
// program plays from memory, where the image's own RIFF size is not trusted.
BOOL PlayWaveImage(const void* Image, std::size_t Size, DWORD Flags);

namespace sound {

// ---- the null device, for tests ----------------------------------------------
// Forces the null device (true) or the default choice (false).
void UseNullSoundDevice(bool On);
// Forces the sound server's device (true), even on the headless back end.
void UseServerSoundDevice(bool On);
bool UsingNullSoundDevice();
// Makes DirectSoundCreate and PlaySoundA fail (a device that is gone) while On.
void FailSoundDevice(bool On);

// What one buffer of the null device played, in its format.
struct TPlayedBuffer {
  WAVEFORMATEX Format{};
  DWORD BufferBytes = 0;
  std::vector<std::uint8_t> Played;  // the bytes the play cursor passed, in order
  bool Playing = false;
};
// Every buffer made since the last reset (brings the recordings up to the
// play cursors first).
std::vector<TPlayedBuffer> NullDeviceBuffers();
// What PlaySoundA was asked to play: the file name or the image's bytes.
struct TPlaySoundCall {
  std::string FileName;
  std::vector<std::uint8_t> Image;
  DWORD Flags = 0;
};
std::vector<TPlaySoundCall> NullDevicePlaySoundCalls();
void ResetNullDevice();

}  // namespace sound
