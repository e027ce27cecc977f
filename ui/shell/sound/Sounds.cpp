// Sound events, settings, schemes and the manager (see Sounds.h).
#include "ui/shell/sound/Sounds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "codecs/inflate/Inflater.h"
#include "core/Exceptions.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"
#include "platform/sound/Sound.h"
#include "platform/system/SystemTime.h"
#include "ui/commands/EditCommands.h"
#include "document/model/Doc.h"
#include "ui/docwindow/DocDragDrop.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Startup.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {

// The events that may start while six streams play.
constexpr std::int32_t UrgentEvents[] = {2065, 2180, 2190, 2200, 12500};
// Once this many streams are left after the sweep in playThroughDevice, only the urgent events may
// add another.
constexpr std::size_t MaxStreams = 6;
// An asynchronous PlaySoundA call that takes at least this long marks playback as slow
// (SlowPlayback).
constexpr std::uint32_t SlowCallMs = 100;
constexpr std::size_t InflateChunk = 16384;

// The one manager lives here. The pointer stays null until CreateSoundManager and again after
// FreeSoundManager, which is why the callers below test it.
std::unique_ptr<TSoundManager>& instance() {
  static std::unique_ptr<TSoundManager> manager;
  return manager;
}

bool isRegularFile(const std::string& Path) {
  struct stat st{};
  return !Path.empty() && stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<TEventName> makeEventNames() {
  std::vector<TEventName> rows = {
      {"ABOUT", 9000},
      {"ACTIVATEDOC", 4400},
      {"AUTOCORRECT", 2200},
      {"AUTOSAVE", 2065},
      {"AUTOSAVEDDOCSFOUND", 2070},
      {"AUTOSAVEDDOCSRESTORED", 2075},
      {"BOLD", 4200},
      {"BULLET", 4100},
      {"CALCULATE", 2660},
      {"CENTER", 4001},
      {"CLICK_URL", 10140},
      {"CLIPPYBANK_APPEND", 2380},
      {"CLIPPYBANK_CLEAR", 2400},
      {"CLIPPYBANK_CUT", 2385},
      {"CLIPPYBANK_PASTE", 2420},
      {"CLOSEDOC", 2040},
      {"CONFIRMATIONMSG", 1003},
      {"COPY", 2320},
      {"CUT", 2360},
      {"DATETIME", 2460},
      {"DELETE", 2300},
      {"DRAGDROP", 10020},
      {"EMAILDOC", 2120},
      {"ERRORMSG", 1001},
      {"EXIT", 220},
      {"FORMATBYTEMPLATE", 10080},
      {"HANDCAPTURE", 10040},
      {"HANDRELEASE", 10060},
      {"HELP", 8300},
      {"HIDEALL", 3020},
      {"INFORMATIONMSG", 1002},
      {"INS", 2520},
      {"ITALIC", 4220},
      {"JUSTIFY", 4003},
      {"LEFT", 4000},
      {"MAGNGLASS_ENLARGE", 10120},
      {"MAGNGLASS_SHRINK", 10100},
      {"MISSPELLEDWORD", 2180},
      {"MOUSE_CLICK", 13000},
      {"MOUSE_DOUBLECLICK", 13100},
      {"NEWDOC", 2000},
      {"OPENDOC", 2020},
      {"PASTE", 2340},
      {"POWERTYPE", 2190},
      {"PRINTDOC", 2080},
      {"PRINTPREVIEW", 2100},
      {"REDO", 2560},
      {"RIGHT", 4002},
      {"RULER_CHANGEMARGIN", 11020},
      {"RULER_DRAGBOX", 11040},
      {"RULER_DRAGTABSTOP", 11080},
      {"RULER_PLACETABSTOP", 11060},
      {"SAVEDOC", 2060},
      {"START", 200},
      {"STARTDRAG", 10000},
      {"STATISTICS", 2160},
      {"TAB_SWITCH", 11000},
      {"TEXTFOUND", 2500},
      {"TIPS", 8500},
      {"TOOLBAR_COMBOBOX_LISTDROP", 410},
      {"TOOLBAR_DROPDOWNMENU_DROP", 400},
      {"TYPE_BREAK", 12400},
      {"TYPE_CAPSLOCK", 12420},
      {"TYPE_CAPS_NUM_LOCK_WARNING", 12470},
      {"TYPE_DEFAULTKEY", 12000},
      {"TYPE_ENDOFLINE_WARNING", 12500},
      {"TYPE_NUMLOCK", 12430},
      {"TYPE_SPACE", 12300},
      {"UNDERLINE", 4240},
      {"UNDO", 2540},
      {"WARNINGMSG", 1000},
      {"WRITINGTARGET", 15000},
  };
  // The letter and digit keys get consecutive numbers: TYPE_KEY_A is 12100, TYPE_KEY_C 12102 and
  // TYPE_KEY_Z 12125, while TYPE_KEY_0 to TYPE_KEY_9 are 12200 to 12209.
  for (int i = 0; i < 26; ++i) rows.push_back({std::string("TYPE_KEY_") + static_cast<char>('A' + i), 12100 + i});
  for (int i = 0; i < 10; ++i) rows.push_back({std::string("TYPE_KEY_") + static_cast<char>('0' + i), 12200 + i});
  // LookupSoundEventId searches by halving, so the rows must be in the same byte order that its
  // compare uses. The key rows appended above would break that order without this sort.
  std::sort(rows.begin(), rows.end(), [](const TEventName& A, const TEventName& B) { return A.Name < B.Name; });
  return rows;
}

// Inflates a zlib stream read from Element into Out, at most Limit bytes;
// false when the output would pass Limit. A damaged stream ends where it
// fails, keeping what came before.
bool inflateElement(const TDPElement& Element, std::uint64_t Limit, std::vector<std::uint8_t>& Out) {
  TInflater inflater;
  if (!inflater.Ready()) return false;
  std::vector<std::uint8_t> in(InflateChunk), out(InflateChunk);
  std::int64_t offset = 0;
  TInflateStep step = TInflateStep::Going;
  while (step == TInflateStep::Going) {
    // New input is read only when the inflater has used up the last piece, because SetInput hands
    // it the same buffer that the next read overwrites.
    if (inflater.InputLeft() == 0) {
      const std::int64_t n = Element.ReadDataAt(offset, in.data(), static_cast<std::int64_t>(in.size()));
      if (n <= 0) break;
      offset += n;
      inflater.SetInput(in.data(), static_cast<std::size_t>(n));
    }
    std::size_t produced = 0;
    step = inflater.Step(out.data(), out.size(), produced);
    // The limit is tested before the piece is appended, so Out never grows past Limit, however far
    // a small stream would expand.
    if (Out.size() + produced > Limit) return false;
    Out.insert(Out.end(), out.data(), out.data() + produced);
    // A stall with input still left cannot be cured by reading more, so the loop ends there. A
    // stall with no input left only means that the next piece is due.
    if (step == TInflateStep::Stalled && inflater.InputLeft() != 0) break;
    if (step == TInflateStep::Stalled) step = TInflateStep::Going;  // wants more input
  }
  return true;
}

// Only the four message events have a system beep; any other event without a sound of its own
// stays silent.
void beepFor(TSoundManager& M, std::int32_t Event) {
  unsigned type = 0;
  switch (Event) {
    case 1000: type = MB_ICONEXCLAMATION; break;
    case 1001: type = MB_ICONHAND; break;
    case 1002: type = MB_ICONASTERISK; break;
    case 1003: type = MB_ICONQUESTION; break;
    default: return;
  }
  if (M.SystemSound) M.SystemSound(type);
}

}  // namespace

// ---- events ----------------------------------------------------------------------

const std::vector<TEventName>& SoundEventNames() {
  static const std::vector<TEventName> rows = makeEventNames();
  return rows;
}

// Halves the range between low and high until the name is met or the range is empty. The
// comparison is exact: "TYPE_KEY_C" gives 12102 and "type_key_c" gives -1.
std::int32_t LookupSoundEventId(const std::string& Name) {
  const auto& rows = SoundEventNames();
  std::int32_t low = 0, high = static_cast<std::int32_t>(rows.size()) - 1;
  while (low <= high) {
    const std::int32_t middle = (low + high) / 2;
    const int c = rows[static_cast<std::size_t>(middle)].Name.compare(Name);
    if (c < 0) low = middle + 1;
    else if (c > 0) high = middle - 1;
    else return rows[static_cast<std::size_t>(middle)].Number;
  }
  return -1;
}

// ---- settings --------------------------------------------------------------------

bool TSoundSettings::IsDisabled(std::int32_t Event) const {
  // Compares the exact number. Unlike GetOverride, it does not fold double clicks into clicks or
  // single keys into seKeystroke.
  return std::find(DisabledEvents.begin(), DisabledEvents.end(), Event) != DisabledEvents.end();
}

std::string TSoundSettings::GetOverride(std::int32_t Event) const {
  // The event is folded before the search, so a file meant for typing must be stored under 12000
  // to be found. Event 12102 finds the file of 12000, while 12470 and 12500 lie outside the range
  // and are looked up as themselves.
  if (Event == seDoubleClick) Event = seMouseClick;
  else if (Event >= 12000 && Event <= 12450) Event = seKeystroke;
  for (const TSoundOverride& o : Overrides)
    if (o.Event == Event) return o.FileName;
  return {};
}

void TSoundSettings::SetOverride(std::int32_t Event, const std::string& FileName) {
  // Every earlier entry of the event goes first, so after this call the event has at most one
  // file. GetOverride returns the first match, and a leftover entry would hide the new one.
  Overrides.erase(std::remove_if(Overrides.begin(), Overrides.end(),
                                 [&](const TSoundOverride& o) { return o.Event == Event; }),
                  Overrides.end());
  if (!FileName.empty()) Overrides.push_back({FileName, Event});
}

void TSoundSettings::Load(TSettingsStorage& S) {
  // The storage object is the caller's, so its prefix is put back at the end; otherwise later
  // reads would go to the Sounds branch.
  const std::string saved = S.Prefix;
  S.Prefix = std::string(SettingsPrefix) + "Sounds\\";
  S.OpenSection("General Settings");
  SchemeFile = S.ReadString("SoundScheme", "");
  S.OpenSection("Disabled Events");
  DisabledEvents.clear();
  // The stored count is capped, so a damaged value cannot keep the loop going: a Count of 1000000
  // reads 4096 entries.
  const std::int32_t disabled = std::min(S.ReadInteger("Count", 0, 2147483647, 0), MaxStoredSoundEntries);
  for (std::int32_t i = 0; i < disabled; ++i) {
    // A missing entry reads as -1 and is skipped, so gaps in the numbering do no harm.
    const std::int32_t e = S.ReadInteger(std::to_string(i), 0, 2147483647, -1);
    if (e >= 0) DisabledEvents.push_back(e);
  }
  S.OpenSection("Overrides");
  Overrides.clear();
  const std::int32_t count = std::min(S.ReadInteger("Count", 0, 2147483647, 0), MaxStoredSoundEntries);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t e = S.ReadInteger(std::to_string(i), -2147483647 - 1, 2147483647, -1);
    const std::string file = S.ReadString("Wav" + std::to_string(i), "");
    if (!file.empty()) Overrides.push_back({file, e});
  }
  S.Prefix = saved;
}

// Writes the layout that Load reads: a Count, then entries named "0", "1" and so on, with the file
// of override 0 under "Wav0". A name changed here must change in Load too.
void TSoundSettings::Save(TSettingsStorage& S) const {
  const std::string saved = S.Prefix;
  S.Prefix = std::string(SettingsPrefix) + "Sounds\\";
  S.OpenSection("General Settings");
  S.WriteString("SoundScheme", SchemeFile);
  S.OpenSection("Disabled Events");
  S.WriteInteger("Count", static_cast<std::int32_t>(DisabledEvents.size()));
  for (std::size_t i = 0; i < DisabledEvents.size(); ++i) S.WriteInteger(std::to_string(i), DisabledEvents[i]);
  S.OpenSection("Overrides");
  S.WriteInteger("Count", static_cast<std::int32_t>(Overrides.size()));
  for (std::size_t i = 0; i < Overrides.size(); ++i) {
    S.WriteInteger(std::to_string(i), Overrides[i].Event);
    S.WriteString("Wav" + std::to_string(i), Overrides[i].FileName);
  }
  S.Prefix = saved;
}

// ---- schemes ---------------------------------------------------------------------

bool TSoundSample::Load(const TDPElement& Sound, std::uint64_t& Budget) {
  try {
    Elements = std::make_unique<TDPElementList>(Sound);
  } catch (const EAbort&) {
    Elements.reset();
    return false;
  }
  EventName = Elements->ReadText("EVENT", "");
  EventId = LookupSoundEventId(EventName);
  if (EventId < 0) return true;
  // WaveElement points into Elements, so it is good only as long as that list is kept.
  WaveElement = Elements->Find("WAVE");
  if (!WaveElement) {
    EventId = -1;
    return true;
  }
  auto wave = std::make_shared<std::vector<std::uint8_t>>();
  // The tighter of the two bounds applies. With 64 MiB for the scheme and 16 MiB for each wave,
  // four waves of full size leave a Budget of 0, and a fifth that yields even one byte fails.
  if (!inflateElement(*WaveElement, std::min(MaxWaveBytes, Budget), *wave)) return false;
  Budget -= wave->size();
  WaveData = std::move(wave);
  return true;
}

TSoundScheme::TSoundScheme(const std::string& FileName) {
  // Without a file name there is no Plugin, so IndexOfEvent finds nothing. LoadScheme uses this
  // form as its fallback.
  if (FileName.empty()) {
    Loaded = true;
    return;
  }
  Plugin = std::make_unique<TDataPlugin>();
  // Returning here leaves Loaded false, which LoadScheme takes as the sign of a bad scheme. Open
  // has by then shown its own message.
  if (!Plugin->Open(ResolveDataPluginFileName(FileName), SoundSchemeSignature) || !Plugin->Elements) return;
  std::uint64_t budget = MaxSchemeBytes;
  for (const auto& element : Plugin->Elements->Items) {
    if (element->Name != "SOUND") continue;
    auto sample = std::make_unique<TSoundSample>();
    const bool ok = sample->Load(*element, budget);
    Samples.push_back(std::move(sample));
    // One bad sample ends the loading and leaves Loaded false, even though the samples read so far
    // stay in the list.
    if (!ok) return;
  }
  Loaded = true;
}

std::int32_t TSoundScheme::IndexOfEvent(std::int32_t Event) const {
  if (!Plugin) return -1;
  // Searches from the end, so when two samples name the same event, the later one in the file
  // plays.
  for (std::size_t i = Samples.size(); i-- > 0;)
    if (Samples[i]->EventId == Event) return static_cast<std::int32_t>(i);
  return -1;
}

TWaveImage TSoundScheme::GetWave(std::int32_t Event) const {
  const std::int32_t i = IndexOfEvent(Event);
  // The caller gets a share of the image, which therefore outlives the scheme if a stream still
  // holds it.
  return i < 0 ? nullptr : Samples[static_cast<std::size_t>(i)]->WaveData;
}

// ---- the manager -----------------------------------------------------------------

TSoundManager::TSoundManager() : SystemSound([](unsigned Type) { MessageBeep(Type); }) {
  // With this switch the settings keep their defaults: no scheme, no disabled events and no custom
  // files.
  if (!IsSwitchPresent(swDontLoadSettings)) Settings.Load(OptionsHolder().GetStorage());
  DeviceUsable = SoundDeviceAvailable();
}

TSoundManager::~TSoundManager() {
  // The streams are stopped and released before the device they were made on, and the scheme goes
  // last.
  for (auto& s : Playing)
    if (s->Stream) s->Stream->Stop();
  Playing.clear();
  Device.reset();
  UnloadScheme();
}

void TSoundManager::UnloadScheme() {
  if (!Scheme) return;
  // A sound started through PlaySoundA may still be reading the scheme's image from memory, so it
  // is stopped before the scheme is released.
  if (SchemeLoaded) PlaySoundA(nullptr, nullptr, SND_SYNC);
  Scheme.reset();
  SchemeLoaded = false;
}

void TSoundManager::LoadScheme() {
  UnloadScheme();
  // The message boxes below may ask for sounds of their own. SchemeLoaded is false at this point,
  // so without the mute PlayEvent would enter LoadScheme again.
  DisableSounds();
  Scheme = std::make_unique<TSoundScheme>(Settings.SchemeFile);
  if (!Scheme->Loaded) {
    const TModalResult answer = ShowMessageBox(
        FormatMessage("File \"%s\" is corrupted, or is not a valid data plugin.\rDo you wish to retain this data "
                      "plugin and make another attempt later?",
                      Settings.SchemeFile),
        mkWarning, mbYesNo);
    // Any answer but Yes forgets the file name, so the next load does not try that file again.
    // With Yes the name stays in the settings and only this run goes on without the scheme.
    if (answer != mrYes) Settings.SchemeFile.clear();
    Scheme = std::make_unique<TSoundScheme>(std::string());
  }
  EnableSounds();
  // Set even when the empty scheme took over; otherwise each event would load the file and show
  // the message again.
  SchemeLoaded = true;
}

void TSoundManager::PlayEvent(std::int32_t Event) {
  // These tests come before the loading, so a muted or switched-off event does not read the scheme
  // file.
  if (MuteCount != 0 || Settings.IsDisabled(Event) || IsSwitchPresent(swShutDown)) return;
  // The scheme is loaded by the first event that needs it, not when the manager is created.
  if (!SchemeLoaded) LoadScheme();
  if (!SchemeLoaded) return;
  const std::string file = Settings.GetOverride(Event);
  // A custom file wins over the scheme and ends the search. If that file cannot be played, the
  // event is silent; neither the scheme's wave nor the beep steps in.
  if (!file.empty()) {
    PlaySound(file, nullptr, Event);
    return;
  }
  if (TWaveImage wave = Scheme ? Scheme->GetWave(Event) : nullptr) {
    PlaySound(std::string(), wave, Event);
    return;
  }
  // The system beep is the last resort, for an event with neither a custom file nor a wave in the
  // scheme.
  beepFor(*this, Event);
}

// May load the scheme, and so may show its messages, even for an event that turns out to be
// switched off.
bool TSoundManager::HasSound(std::int32_t Event) {
  if (!SchemeLoaded) LoadScheme();
  if (Settings.IsDisabled(Event)) return false;
  if (!Settings.GetOverride(Event).empty()) return true;
  return Scheme && Scheme->HasEvent(Event);
}

// Finished streams stay in the list until playThroughDevice next sweeps it, so the length of
// Playing alone would count too many.
std::int32_t TSoundManager::PlayingCount() const {
  std::int32_t n = 0;
  for (const auto& s : Playing)
    if (s->Stream && s->Stream->Playing) ++n;
  return n;
}

// Done tells PlaySound whether the result is final. When it is false, the device could not be used
// and the sound goes on to PlaySoundA; when it is true, nothing else is tried, even if no sound
// started.
bool TSoundManager::playThroughDevice(const std::string& FileName, const TWaveImage& Data, std::int32_t Event,
                                      bool& Done) {
  Done = false;
  // The device is created by the first sound that needs it and then kept. A failure clears
  // DeviceUsable, so later sounds go straight to PlaySoundA.
  if (!Device) {
    std::shared_ptr<IDirectSound> device;
    if (DirectSoundCreate(nullptr, &device, nullptr) != DS_OK || !device) {
      DeviceUsable = false;
      NoRestartEvent = 0;
      return false;
    }
    Device = std::move(device);
  }
  // Sweep the finished streams; a held key's sound that still plays counts as played.
  for (std::size_t i = Playing.size(); i-- > 0;) {
    TAudioStream* stream = Playing[i]->Stream.get();
    if (!stream || !stream->Playing) {
      Playing.erase(Playing.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (NoRestartEvent != 0 && Playing[i]->EventId == NoRestartEvent) {
      Done = true;
      return true;
    }
  }
  // Only playing streams are left after the sweep. With six of them, an ordinary event such as
  // 2320 is dropped, while an urgent one such as 2180 becomes the seventh.
  if (Playing.size() >= MaxStreams &&
      std::find(std::begin(UrgentEvents), std::end(UrgentEvents), Event) == std::end(UrgentEvents)) {
    Done = true;
    return false;
  }
  auto sound = std::make_unique<TDXSound>(Device);
  if (FileName.empty()) sound->Stream->LoadFromMemory(Data);
  else sound->Stream->LoadFromFile(FileName);
  if (!sound->Stream->HasBuffer()) {
    // The device took no buffer for this wave: streaming is given up for the run.
    DeviceUsable = false;
    NoRestartEvent = 0;
    return false;
  }
  bool playing = false;
  // A wave with no samples to play is not passed on to PlaySoundA: Done is still set, and the
  // result is false.
  if (sound->Stream->Size() > 0) {
    playing = sound->Stream->Play();
    sound->EventId = Event;
  }
  if (playing) Playing.push_back(std::move(sound));
  NoRestartEvent = 0;
  Done = true;
  return playing;
}

bool TSoundManager::playThroughPlaySound(const std::string& FileName, const TWaveImage& Data) {
  // PlaySoundA plays one sound at a time, so the running one is cut first, unless NoInterrupt asks
  // to let it finish. In that case SND_NOSTOP makes the new sound fail while the old one plays.
  if (!NoInterrupt) PlaySoundA(nullptr, nullptr, SND_SYNC);
  DWORD flags = SND_NODEFAULT;
  if (Async) flags |= SND_ASYNC;
  if (NoInterrupt) flags |= SND_NOSTOP | SND_NOWAIT;
  // Tested before the pointer is used below, since Data may be null or empty when no file is
  // given.
  if (FileName.empty() && !(Data && !Data->empty())) return false;
  const std::uint64_t start = SystemTickCount64();
  // An image from memory is played with its real size, never the one its header claims.
  const BOOL ok = FileName.empty() ? PlayWaveImage(Data->data(), Data->size(), flags | SND_MEMORY)
                                   : PlaySoundA(FileName.c_str(), nullptr, flags | SND_FILENAME);
  // Measures the call, not the sound: an asynchronous call should return at once. In synchronous
  // mode the time is the length of the sound and says nothing, so the flag stays false.
  SlowPlayback = Async && SystemTickCount64() - start >= SlowCallMs;
  // NoInterrupt protects the running sound until another one has really started; a refused attempt
  // leaves it set.
  if (ok && NoInterrupt) NoInterrupt = false;
  return ok != FALSE;
}

bool TSoundManager::PlaySound(const std::string& FileName, const TWaveImage& Data, std::int32_t Event) {
  // A missing file is turned away before it reaches the device. There it would leave the stream
  // without a buffer, and that switches streaming off for the rest of the run.
  if (!FileName.empty() && !isRegularFile(FileName)) return false;
  // Only asynchronous sounds are streamed. With Async off, the call goes to PlaySoundA, which
  // returns when the sound has ended.
  if (DeviceUsable && Async) {
    bool done = false;
    const bool played = playThroughDevice(FileName, Data, Event, done);
    if (done) return played;
  }
  return playThroughPlaySound(FileName, Data);
}

TSoundManager* GetSoundManager() { return instance().get(); }

void CreateSoundManager() {
  if (!instance()) instance() = std::make_unique<TSoundManager>();
}

void FreeSoundManager() { instance().reset(); }

void PlaySoundEvent(std::int32_t Event) {
  TSoundManager* m = GetSoundManager();
  if (!m) return;
  // A held Delete, copy, paste or Enter does not start its sound again while it plays.
  const bool repeatable = Event == 2300 || Event == 2320 || Event == 2340 || Event == 12400;
  // The autosave sound is marked each time, the other four only while their key is held down.
  // playThroughDevice then finds the stream still playing and does not start a second one.
  if (Event == seAutoSave || (repeatable && m->KeyRepeating && m->KeyRepeating())) m->NoRestartEvent = Event;
  try {
    m->PlayEvent(Event);
  } catch (const std::exception&) {
    // A sound that cannot be read stays silent; the caller goes on.
  }
}

// ---- the built-in scheme ---------------------------------------------------------

bool WriteBasicSchemeWhenMissing() {
  std::string folder;
  GetProgramFolder(4, folder);
  if (folder.empty()) return false;
  const std::string path = folder + BasicSchemeName;
  // An existing file is left as it is, so a scheme changed by the user under this name is not
  // overwritten.
  if (isRegularFile(path)) return true;
  return SaveResourceToFile("BASIC", "SOUNDSCHEME", path);
}

// ---- hooks -----------------------------------------------------------------------

void InstallSounds() {
  const auto play = [](int Event) { PlaySoundEvent(Event); };
  StartupHooks().CreateSoundManager = [] {
    CreateSoundManager();
    GetSoundManager()->KeyRepeating = [] {
      TDoc* doc = GetActiveDoc();
      // The first key-down makes the count 1, so only a second one without a key-up in between
      // counts as repeating.
      return doc && doc->Form && doc->Form->KeyDownCount > 1;
    };
    // Writing the built-in scheme counts as saving, so the switch that forbids saving settings
    // also holds it back.
    if (!IsSwitchPresent(swDontSaveSettings)) WriteBasicSchemeWhenMissing();
  };
  StartupHooks().FreeSoundManager = FreeSoundManager;
  StartupHooks().PlaySoundEvent = [](int Event) {
    TSoundManager* m = GetSoundManager();
    if (!m) return;
    // The exit sound plays to its end before the program goes on.
    const bool exiting = Event == 220;
    // With Async off, PlaySound passes over the device and PlaySoundA blocks until the sound is
    // over.
    if (exiting) m->Async = false;
    PlaySoundEvent(Event);
    m->Async = true;
  };
  FrameworkHooks().PlaySoundEvent = play;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassHooks().PlaySoundEvent = play;
#endif
  TDocFormHooks& d = DocFormHooks();
  d.PlaySoundEvent = play;
  // The hooks stay installed for longer than the manager lives, so each of them looks it up anew
  // and answers false or does nothing without one.
  d.KeystrokeSoundOn = [] { return GetSoundManager() && GetSoundManager()->IsKeystrokeSoundOn(); };
  d.HasSound = [](std::int32_t Event) { return GetSoundManager() && GetSoundManager()->HasSound(Event); };
  d.DontRestartSound = [](std::int32_t Event) {
    if (TSoundManager* m = GetSoundManager()) m->NoRestartEvent = Event;
  };
  d.SoundsOverlap = [] { return GetSoundManager() && GetSoundManager()->DeviceUsable; };
  // Muting is counted, not switched, so calls may nest: after two calls with true, sounds return
  // only at the second call with false.
  d.MuteSounds = [](bool Muted) {
    if (TSoundManager* m = GetSoundManager()) Muted ? m->DisableSounds() : m->EnableSounds();
  };
  d.KeepPlayingSound = [] {
    if (TSoundManager* m = GetSoundManager()) m->NoInterrupt = true;
  };
  d.LastSoundSynchronous = [] { return GetSoundManager() && GetSoundManager()->SlowPlayback; };
  d.SwitchSoundsOff = [](bool All) {
    TSoundManager* m = GetSoundManager();
    if (!m) return;
    std::vector<std::int32_t> off;
    if (All) {
      for (const TEventName& e : SoundEventNames()) off.push_back(e.Number);
      // This number has no name in the table, so the loop above does not reach it.
      off.push_back(12460);
    } else {
      // The short list covers typing and Delete (2300) and leaves the other events on.
      off = {seKeystroke, 2300};
    }
    for (std::int32_t e : off)
      if (!m->Settings.IsDisabled(e)) m->Settings.DisabledEvents.push_back(e);
  };
  // These copy hooks assigned above, so they must come after them; copied earlier, they would take
  // whatever was there before.
  DocDropHooks().MuteSounds = d.MuteSounds;
  EditCommandHooks().KeystrokeSoundsOn = d.KeystrokeSoundOn;
  // The AutoCorrect sound plays out: the next keystroke does not cut it.
  EditCommandHooks().AutoCorrectActed = d.KeepPlayingSound;
  OptionsHooks().SaveSounds = [](TSettingsStorage& S) {
    if (TSoundManager* m = GetSoundManager()) m->Settings.Save(S);
  };
}
