/*
 * Turns a beep type or event name into a sound file and plays it. MessageBeep maps the type to a
 * registry event, SchemeSound takes the user's choice from the registry or falls back to
 * FindThemeSound, and PlaySoundFile hands the path to the installed player or to libcanberra.
 * Theme lookup walks a chain of inherited themes across the base folders, rereading the index
 * files on each search. The settings, the player and the libcanberra context share one state
 * behind a mutex that is not recursive, so a function here must release it before calling another
 * that takes it.
 */
#include "platform/sound/Sound.h"

#include <canberra.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/files/Files.h"
#include "platform/registry/Registry.h"

namespace sound {
namespace {

// The named theme has depth 0, so parents down to depth 8 are searched and those at depth 9 are
// dropped.
constexpr int kMaxInheritDepth = 8;
// Counted in whole lines: the line that crosses the limit is still parsed, the next one is not.
constexpr std::size_t kMaxIndexFile = 64 * 1024;

// The lock guards every other field. The context is owned here and destroyed with the state.
struct TState {
  std::mutex lock;
  std::string themeName = "freedesktop";
  bool enabled = true;
  std::vector<std::string> folders;  // empty: the XDG default
  TSoundPlayer player;
  ca_context* context = nullptr;
  ~TState() {
    if (context) ca_context_destroy(context);
  }
};

TState& State() {
  static TState state;
  return state;
}

bool IsFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Splits at sep, trims blanks and drops empty items: "stereo, ,5.1" at ',' gives "stereo" and
// "5.1". The loop ends because start becomes text.size() + 1 after the last item.
std::vector<std::string> SplitList(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r')) item.pop_back();
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.erase(0, 1);
    if (!item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

// A theme or file name taken from settings or an index file must stay one
// name: no separators, no "." or "..".
bool IsPlainName(const std::string& name) {
  // A NUL is refused too, since c_str() would end the path there and a different file would be
  // looked up.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The "[Sound Theme]" group of a theme's index.theme: what it inherits and
// the subfolders that hold its sounds (stereo ones first).
struct TThemeIndex {
  std::vector<std::string> inherits;
  std::vector<std::string> folders;
};

// Folders come back filtered to plain names, but inherited names are returned unchecked;
// ThemeChain filters those. Without an index both lists are empty, and FindInTheme then looks only
// in the theme's root.
TThemeIndex ReadIndex(const std::vector<std::string>& bases, const std::string& theme) {
  TThemeIndex index;
  for (const auto& base : bases) {
    std::ifstream in(base + "/" + theme + "/index.theme");
    if (!in) continue;
    std::string line;
    bool inGroup = false;
    std::size_t read = 0;
    while (std::getline(in, line) && read < kMaxIndexFile) {
      // The extra one stands for the newline that getline removes.
      read += line.size() + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.front() == '[') {
        inGroup = line == "[Sound Theme]";
        continue;
      }
      if (!inGroup) continue;
      auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = line.substr(0, eq);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      std::string value = line.substr(eq + 1);
      if (key == "Inherits") index.inherits = SplitList(value, ',');
      else if (key == "Directories") index.folders = SplitList(value, ',');
    }
    break;  // the first index found describes the theme
  }
  // Two passes put "stereo" first and keep the index's own order for the rest.
  std::vector<std::string> ordered;
  for (const auto& f : index.folders)
    if (IsPlainName(f) && f == "stereo") ordered.push_back(f);
  for (const auto& f : index.folders)
    if (IsPlainName(f) && f != "stereo") ordered.push_back(f);
  index.folders = ordered;
  return index;
}

// The themes to search, the named one first, each once, "freedesktop" last.
std::vector<std::string> ThemeChain(const std::vector<std::string>& bases, const std::string& first) {
  std::vector<std::string> chain;
  std::vector<std::pair<std::string, int>> todo{{first, 0}};
  // Breadth first: parents join the back of the queue, so direct parents come before grandparents.
  // If A inherits B and C, and B inherits D, the order is A, B, C, D. Skipping names already in
  // the chain is what ends inheritance loops.
  while (!todo.empty()) {
    auto [name, depth] = todo.front();
    todo.erase(todo.begin());
    if (!IsPlainName(name) || depth > kMaxInheritDepth) continue;
    bool seen = false;
    for (const auto& c : chain) seen = seen || c == name;
    if (seen) continue;
    chain.push_back(name);
    for (const auto& parent : ReadIndex(bases, name).inherits) todo.emplace_back(parent, depth + 1);
  }
  // When a theme inherits "freedesktop" itself, it keeps the place where it was met and is not
  // added again.
  bool hasFallback = false;
  for (const auto& c : chain) hasFallback = hasFallback || c == "freedesktop";
  if (!hasFallback) chain.push_back("freedesktop");
  return chain;
}

// Looks for one name in one theme: "" when absent, "-" when switched off.
std::string FindInTheme(const std::vector<std::string>& bases, const std::string& theme, const std::string& name) {
  // The order matters: ".disabled" is tried first, so within one folder it wins over a sound of
  // the same name.
  static const char* const kExtensions[] = {".disabled", ".oga", ".ogg", ".wav"};
  const TThemeIndex index = ReadIndex(bases, theme);
  for (const auto& base : bases) {
    const std::string root = base + "/" + theme;
    // A theme may be spread over several bases. The one index found applies to its folder in each
    // of them, and the theme's root is searched after the listed subfolders.
    if (!IsFolder(root)) continue;
    std::vector<std::string> places;
    for (const auto& f : index.folders) places.push_back(root + "/" + f);
    places.push_back(root);
    for (const auto& place : places)
      for (const char* ext : kExtensions) {
        const std::string file = place + "/" + name + ext;
        if (!IsFile(file)) continue;
        return std::string(ext) == ".disabled" ? "-" : file;
      }
  }
  return {};
}

// The caller must hold the lock. A failed creation is not remembered, so the next sound tries
// again.
ca_context* Context(TState& s) {
  if (s.context) return s.context;
  ca_context* c = nullptr;
  if (ca_context_create(&c) != CA_SUCCESS) return nullptr;
  ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "Quillora", CA_PROP_APPLICATION_ID, "quillora", nullptr);
  s.context = c;
  return c;
}

// libcanberra plays in the background and returns at once.
bool PlayWithCanberra(TState& s, const std::string& file, const std::string& eventId) {
  ca_context* c = Context(s);
  if (!c) return false;
  return ca_context_play(c, 0, CA_PROP_MEDIA_FILENAME, file.c_str(), CA_PROP_EVENT_ID,
                         eventId.empty() ? "bell" : eventId.c_str(), CA_PROP_MEDIA_ROLE, "event", nullptr) ==
         CA_SUCCESS;
}

}  // namespace

void SetSoundTheme(const std::string& Name, bool EventSoundsEnabled) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The name becomes part of a path, so one that is not plain is replaced by the fallback theme.
  s.themeName = IsPlainName(Name) ? Name : "freedesktop";
  s.enabled = EventSoundsEnabled;
}

std::string SoundThemeName() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.themeName;
}

bool EventSoundsEnabled() {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.enabled;
}

void SetSoundThemeFolders(std::vector<std::string> Folders) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.folders = std::move(Folders);
}

std::vector<std::string> SoundThemeFolders() {
  {
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.folders.empty()) return s.folders;
  }
  std::vector<std::string> out{XdgDataHome() + "/sounds"};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  // Relative entries are skipped. SplitList returns no empty items, so front() has a character to
  // read.
  for (const auto& d : SplitList(list, ':'))
    if (d.front() == '/') out.push_back(d + "/sounds");
  return out;
}

std::string FindThemeSound(std::string_view EventId) {
  std::string name(EventId);
  if (!IsPlainName(name)) return {};
  const auto bases = SoundThemeFolders();
  const auto chain = ThemeChain(bases, SoundThemeName());
  // The whole theme chain is tried before the id is shortened: "dialog-warning-auth", then
  // "dialog-warning", then "dialog". A "-" from any theme ends the search at once, so neither
  // later themes nor shorter ids can bring back a sound that was switched off.
  while (!name.empty()) {
    for (const auto& theme : chain) {
      std::string found = FindInTheme(bases, theme, name);
      if (found == "-") return {};
      if (!found.empty()) return found;
    }
    auto dash = name.rfind('-');
    if (dash == std::string::npos) break;
    name.resize(dash);
  }
  return {};
}

std::string SchemeEventOfBeep(UINT Type) {
  switch (Type) {
    case MB_ICONEXCLAMATION: return "SystemExclamation";
    case MB_ICONHAND: return "SystemHand";
    case MB_ICONASTERISK: return "SystemAsterisk";
    case MB_ICONQUESTION: return "SystemQuestion";
    default: return {};
  }
}

// Keep these cases in step with SchemeEventOfBeep: SchemeSound goes from event name to type
// through that function and on to the theme id through this one.
std::string ThemeEventOfBeep(UINT Type) {
  switch (Type) {
    case MB_ICONEXCLAMATION: return "dialog-warning";
    case MB_ICONHAND: return "dialog-error";
    case MB_ICONASTERISK: return "dialog-information";
    case MB_ICONQUESTION: return "dialog-question";
    default: return {};
  }
}

std::string SchemeSound(std::string_view Event) {
  std::string name(Event);
  const std::string path = "AppEvents\\Schemes\\Apps\\.Default\\" + name + "\\.Current";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    std::string value;
    DWORD type = 0, size = 0;
    // The first query learns type and size, the second fetches the bytes. Another type, an empty
    // value or more than 4096 bytes leaves the result empty, and as the key exists the theme is
    // not consulted.
    if (RegQueryValueExA(key, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size <= 4096) {
      value.resize(size);
      if (RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
        size = 0;
      // The second call may report a smaller size, or 0 is set on failure. The stored terminator
      // counts in the size, so trailing NULs are removed next.
      value.resize(size);
      while (!value.empty() && value.back() == '\0') value.pop_back();
    }
    RegCloseKey(key);
    return value;
  }
  // Finds the type by its event name: "SystemHand" gives MB_ICONHAND, hence "dialog-error". Other
  // events have no theme sound.
  for (UINT type : {MB_ICONEXCLAMATION, MB_ICONHAND, MB_ICONASTERISK, MB_ICONQUESTION})
    if (SchemeEventOfBeep(type) == name) return FindThemeSound(ThemeEventOfBeep(type));
  return {};
}

TSoundPlayer SetSoundPlayer(TSoundPlayer Player) {
  auto& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // The swap leaves the previous player in the parameter, so a caller can put it back later.
  std::swap(s.player, Player);
  return Player;
}

bool PlaySoundFile(const std::string& File, const std::string& EventId) {
  auto& s = State();
  TSoundPlayer player;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // The player is copied and called without the lock, so it may itself use functions here that
    // take it.
    player = s.player;
  }
  if (player) return player(File, EventId);
  // The default path keeps the lock while playing, so two threads cannot both create the context.
  std::lock_guard<std::mutex> guard(s.lock);
  return PlayWithCanberra(s, File, EventId);
}

}  // namespace sound

// The result is TRUE in every case, even when nothing could be played. An empty file name means
// silence, not the bell.
BOOL MessageBeep(UINT Type) {
  if (!sound::EventSoundsEnabled()) return TRUE;
  const std::string event = sound::SchemeEventOfBeep(Type);
  if (event.empty()) {
    if (HasBackend()) CurrentBackend().Beep();
    return TRUE;
  }
  const std::string file = sound::SchemeSound(event);
  if (!file.empty()) sound::PlaySoundFile(file, sound::ThemeEventOfBeep(Type));
  return TRUE;
}
