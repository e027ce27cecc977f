#pragma once
// Sound events, the user's sound settings, sound schemes and the one sound
// manager. Any part of the program asks for an event by number
// (PlaySoundEvent); the manager decides by the settings (the scheme chosen,
// events switched off, a custom file per event) and the loaded scheme what
// plays. Sounds stream through the device's buffers so that several overlap
// (AudioStream.h); without a device they go through PlaySoundA.
//
// A scheme (".qsn") is a data plugin with the signature 0xAFE54C04 whose
// top-level "SOUND" elements hold an "EVENT" name (SoundEventNames) and a
// zlib-compressed RIFF WAVE image "WAVE". Waves are inflated when the scheme
// loads, each to at most MaxWaveBytes and all together to at most
// MaxSchemeBytes; a larger one makes the scheme corrupted. Streams share the
// inflated images, so unloading a scheme while its sounds play frees nothing
// they read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell/sound/AudioStream.h"
#include "ui/shell/sound/DataPlugin.h"

class TSettingsStorage;

constexpr std::uint32_t SoundSchemeSignature = 0xAFE54C04;
constexpr std::uint64_t MaxWaveBytes = 16u << 20;
constexpr std::uint64_t MaxSchemeBytes = 64u << 20;
// At most this many switched-off events and custom sounds are read from the settings.
constexpr std::int32_t MaxStoredSoundEntries = 4096;
// The scheme built into the program, written to the program's documents folder.
constexpr const char* BasicSchemeName = "Basic.qsn";

// Event numbers the manager treats specially.
constexpr std::int32_t seKeystroke = 12000, seMouseClick = 13000, seDoubleClick = 13100, seAutoSave = 2065;

struct TEventName {
  std::string Name;
  std::int32_t Number;
};
// The 108 event names, sorted by name in byte order.
const std::vector<TEventName>& SoundEventNames();
// The number of a name (case counts); -1 when absent.
std::int32_t LookupSoundEventId(const std::string& Name);

struct TSoundOverride {
  std::string FileName;
  std::int32_t Event = 0;
};

// The user's choices.
class TSoundSettings {
 public:
  std::string SchemeFile;  // a full path or a bare file name; empty: none
  std::vector<std::int32_t> DisabledEvents;
  std::vector<TSoundOverride> Overrides;

  void Assign(const TSoundSettings& Other) { *this = Other; }
  bool IsDisabled(std::int32_t Event) const;
  // The custom file of an event ("" none): 13100 is looked up as 13000, and
  // 12000-12450 as 12000.
  std::string GetOverride(std::int32_t Event) const;
  // Sets (or with an empty name removes) the custom file of Event itself.
  void SetOverride(std::int32_t Event, const std::string& FileName);
  // "\Software\Quillora Word Processor\Sounds\" of the store; an empty custom
  // file drops its entry when reading.
  void Load(TSettingsStorage& Storage);
  void Save(TSettingsStorage& Storage) const;
};

class TSoundScheme;

// One SOUND element of a scheme.
class TSoundSample {
 public:
  std::unique_ptr<TDPElementList> Elements;
  const TDPElement* WaveElement = nullptr;
  TWaveImage WaveData;  // the inflated wave
  std::string EventName;
  std::int32_t EventId = -1;  // -1: never plays
  // Lists the SOUND's chain and inflates its wave; false when the chain
  // overruns or the wave is larger than the bounds allow (Budget is what the
  // scheme may still inflate, reduced by this wave).
  bool Load(const TDPElement& Sound, std::uint64_t& Budget);
};

class TSoundScheme {
 public:
  // An empty name makes an empty, loaded scheme.
  explicit TSoundScheme(const std::string& FileName);
  std::vector<std::unique_ptr<TSoundSample>> Samples;
  std::unique_ptr<TDataPlugin> Plugin;
  bool Loaded = false;
  // The last sample for Event; -1 when none.
  std::int32_t IndexOfEvent(std::int32_t Event) const;
  bool HasEvent(std::int32_t Event) const { return Loaded && IndexOfEvent(Event) >= 0; }
  // The inflated wave of Event; nil when none.
  TWaveImage GetWave(std::int32_t Event) const;
};

class TSoundManager {
 public:
  // Reads the settings from the options' store unless "dls" is given.
  TSoundManager();
  ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  std::int32_t MuteCount = 0;
  std::vector<std::unique_ptr<TDXSound>> Playing;
  bool SchemeLoaded = false;
  std::unique_ptr<TSoundScheme> Scheme;
  TSoundSettings Settings;
  bool Async = true;
  bool NoInterrupt = false;
  bool SlowPlayback = false;
  std::int32_t NoRestartEvent = 0;
  // The streaming device may be used (cleared for the run when it fails).
  bool DeviceUsable = false;
  std::shared_ptr<IDirectSound> Device;
  // The system's beep of a message kind (MessageBeep unless a test records).
  std::function<void(unsigned Type)> SystemSound;
  // The active document's window sees a held key repeating (more than one
  // key-down since the last key-up); false until the shell answers.
  std::function<bool()> KeyRepeating;

  void LoadScheme();
  void UnloadScheme();
  void DisableSounds() { ++MuteCount; }
  void EnableSounds() { --MuteCount; }
  void PlayEvent(std::int32_t Event);
  bool HasSound(std::int32_t Event);
  bool IsKeystrokeSoundOn() const { return !Settings.IsDisabled(seKeystroke); }
  // Plays a file (FileName not empty) or a wave image; Event 0 for the
  // sound dialog's Play button. False when nothing could be played.
  bool PlaySound(const std::string& FileName, const TWaveImage& Data, std::int32_t Event);
  // The streams that still play.
  std::int32_t PlayingCount() const;

 private:
  bool playThroughDevice(const std::string& FileName, const TWaveImage& Data, std::int32_t Event, bool& Done);
  bool playThroughPlaySound(const std::string& FileName, const TWaveImage& Data);
};

// The manager (nil before start-up made it and after shutdown freed it).
TSoundManager* GetSoundManager();
void CreateSoundManager();
void FreeSoundManager();
// Plays an event when the manager exists; never raises.
void PlaySoundEvent(std::int32_t Event);

// Writes the built-in "Basic.qsn" into the program's documents folder when it
// is not there; false when it could not.
bool WriteBasicSchemeWhenMissing();

// Fills the sound hooks of start-up, the framework, the document windows,
// the commands, the passes and the options writer.
void InstallSounds();
