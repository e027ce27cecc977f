#pragma once
// TRingSoundBuffer: what the sound buffers of every device share: the wave
// format they were made for, their ring of PCM bytes, the capabilities they
// report and the two regions a lock of the ring covers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sound/DirectSound.h"

class TRingSoundBuffer : public IDirectSoundBuffer {
 public:
  TRingSoundBuffer(const WAVEFORMATEX& Format, DWORD Bytes) : format_(Format), data_(Bytes, 0) {}

  HRESULT GetCaps(DSBCAPS* Caps) override {
    if (!Caps) return DSERR_INVALIDPARAM;
    *Caps = DSBCAPS{sizeof(DSBCAPS), DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS |
                                         DSBCAPS_GETCURRENTPOSITION2,
                    static_cast<DWORD>(data_.size()), 0, 0};
    return DS_OK;
  }
  HRESULT GetFormat(WAVEFORMATEX* Format, DWORD SizeAllocated, DWORD* SizeWritten) override {
    if (SizeWritten) *SizeWritten = sizeof(WAVEFORMATEX);
    if (!Format) return DS_OK;
    if (SizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *Format = format_;
    return DS_OK;
  }

 protected:
  // A lock of Bytes from Offset fits the ring and has somewhere to report its first region.
  bool LockFits(DWORD Offset, DWORD Bytes, void** Region1, DWORD* Bytes1) const {
    return Region1 && Bytes1 && Offset < data_.size() && Bytes <= data_.size();
  }
  // The part up to the ring's end in the first region, the rest from its start in the second.
  void SplitLock(DWORD Offset, DWORD Bytes, void** Region1, DWORD* Bytes1, void** Region2, DWORD* Bytes2) {
    const DWORD first = std::min<DWORD>(Bytes, static_cast<DWORD>(data_.size()) - Offset);
    *Region1 = data_.data() + Offset;
    *Bytes1 = first;
    if (Region2) *Region2 = Bytes > first ? data_.data() : nullptr;
    if (Bytes2) *Bytes2 = Bytes - first;
  }

  WAVEFORMATEX format_;
  std::vector<std::uint8_t> data_;
};
