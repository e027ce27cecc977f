#pragma once
// The sound server's device: PulseAudio, reached through its simple API.
// Each playing buffer is a playback stream fed by a thread of its own that
// reads the buffer's ring at the play cursor and advances the cursor by what
// the server took; a whole wave for PlaySoundA is one stream too.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/DirectSound.h"

// Whether a sound server accepts a playback stream (asked once per run).
bool PulseServerAnswers();
// A device on the server; nil when no server answers.
std::shared_ptr<IDirectSound> CreatePulseDevice();
// Plays a RIFF WAVE image to its end, or in the background when Async; with
// NoStop nothing is interrupted (false while one plays), else a playing one
// is stopped first. False when the image cannot be played.
bool PlayPulseWave(std::vector<std::uint8_t> Image, bool Async, bool NoStop);
// Stops the wave PlayPulseWave plays in the background.
void StopPulseWave();
