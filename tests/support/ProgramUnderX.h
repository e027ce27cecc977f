#pragma once
// What the tests that drive the real program under Xvfb share: running
// commands and the program, waiting for it, and reading screenshots.
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScreenCapture.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace testsupport {

// A home of its own for one run of the program (runtime, configuration, data
// and cache folders under Dir: the cache holds the safe copies a program that
// was killed leaves, which the next start offers to restore); returns the
// folder screenshots go to:
// QUILLORA_SCREENSHOT_DIR/Name when that is set, else Dir.
inline std::filesystem::path PrepareHome(const std::filesystem::path& Dir, const std::string& Name) {
  namespace fs = std::filesystem;
  const fs::path runtime = Dir / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const fs::path home = Dir / "home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  fs::path shots = Dir;
  if (const char* keep = std::getenv("QUILLORA_SCREENSHOT_DIR")) {
    shots = fs::path(keep) / Name;
    fs::create_directories(shots);
  }
  return shots;
}

// What a shell command prints, without its closing line breaks.
inline std::string Output(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Starts a program; its error output goes to ErrorFile when given. The
// process id, or -1.
inline pid_t StartProgram(const std::string& Program, const std::vector<std::string>& Args,
                          const std::string& ErrorFile = "") {
  std::vector<std::string> copy{Program};
  copy.insert(copy.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!ErrorFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? pid : -1;
}

// The exit status, or -1 when the process did not end in time (it is then killed).
inline int WaitFor(pid_t Pid, int Seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(Pid, &status, WNOHANG) == Pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, &status, 0);
  return -1;
}

// A fixed pause, lengthened by QUILLORA_PAUSE_SCALE (the sanitizer build's
// test environment sets it: the program runs several times slower there).
// New steps wait for what they need to see instead (the waits below).
inline int PauseScale() {
  static const int scale = [] {
    const char* v = std::getenv("QUILLORA_PAUSE_SCALE");
    const int n = v ? std::atoi(v) : 1;
    return n >= 1 && n <= 20 ? n : 1;
  }();
  return scale;
}

inline void Pause(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms) * PauseScale()); }

// Asks Ready every 100 ms until it holds or Seconds have passed; false when
// it never held. On a busy machine a step waits for what it needs to see
// rather than for a fixed time.
template <class TReady>
bool WaitUntil(TReady Ready, int Seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (!Ready()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// How many windows of the program Pid are on the screen, its pop-ups (a
// drop-down list, a menu) included. A search that meets a window closing
// under it fails and counts none: ask more than once.
inline int VisibleWindows(pid_t Pid) {
  const std::string ids = Output("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " 2>/dev/null");
  int n = 0;
  std::istringstream lines(ids);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ++n;
  return n;
}

// Turns off the stored switch Name (a value 1) in the settings a first run
// stored under ConfigHome ($XDG_CONFIG_HOME). False when there was nothing
// to turn off.
inline bool SwitchStoredValueOff(const std::filesystem::path& ConfigHome, const std::string& Name) {
  const std::filesystem::path file = ConfigHome / "quillora" / "registry";
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  std::string settings = text.str();
  const std::string on = "\"" + Name + "\"=d:00000001", off = "\"" + Name + "\"=d:00000000";
  const std::size_t at = settings.find(on);
  if (at == std::string::npos) return false;
  settings.replace(at, on.size(), off);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << settings;
  return true;
}

// The program opens its first document window maximized. Tests that need
// several windows in view turn that off.
inline bool OpenWindowsNormal(const std::filesystem::path& ConfigHome) {
  return SwitchStoredValueOff(ConfigHome, "Maximize");
}

// A picture's pixels, 0xRRGGBB.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
  bool Has(int X, int Y) const { return X >= 0 && Y >= 0 && X < Width && Y < Height; }
};

inline TPicture ReadPng(const std::filesystem::path& File) {
  TPicture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(File.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    p.Width = cairo_image_surface_get_width(s);
    p.Height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    p.Pixels.resize(static_cast<std::size_t>(p.Width) * p.Height);
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x)
        p.Pixels[static_cast<std::size_t>(y) * p.Width + x] =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return p;
}

// Writes a picture as a PNG file.
inline void WritePng(const TPicture& Picture, const std::filesystem::path& File) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Picture.Width, Picture.Height);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < Picture.Height; ++y)
      for (int x = 0; x < Picture.Width; ++x)
        reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] = Picture.At(x, y);
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, File.c_str());
  }
  cairo_surface_destroy(s);
}

// The whole screen, or the window of that id, kept as Dir/Name.png. Read in
// this process (see ScreenCapture.h); by ImageMagick's import when that
// cannot read it.
inline TPicture Screen(const std::filesystem::path& Dir, const std::string& Name, const std::string& Window = "root") {
  const std::filesystem::path file = Dir / (Name + ".png");
  TPicture p;
  if (CaptureWindow(Window, p.Width, p.Height, p.Pixels)) {
    WritePng(p, file);
    return p;
  }
  std::error_code gone;
  std::filesystem::remove(file, gone);
  Output("import -window " + Window + " " + file.string() + " 2>/dev/null");
  return ReadPng(file);
}


// ---- Waiting for what the program shows, rather than for fixed times: a
// window of a title, the screen changed by a step and done painting, a file
// written. A slow run (a busy machine, the sanitizer build) then takes longer
// instead of failing; a quick one does not wait for nothing. Each wait has a
// deadline and says whether what it waited for came.

// The deadlines: a window or a screen state, and the end of a program. The
// sanitizer build runs the program several times slower than the release one.
constexpr int StateSeconds = 60;
constexpr int ExitSeconds = 90;

// The first visible window of the program Pid whose whole title matches the
// regular expression Title; "" when there is none. (xdotool's search takes a
// window that meets any one of its conditions unless told --all: without it
// every window of the program would do.)
inline std::string WindowOf(pid_t Pid, const std::string& Title) {
  return Output("xdotool search --all --onlyvisible --pid " + std::to_string(Pid) + " --name '^" + Title +
                "$' 2>/dev/null | head -1");
}

// Waits until the program Pid shows a window of that title; its id, or "".
inline std::string WaitForWindow(pid_t Pid, const std::string& Title, int Seconds = StateSeconds) {
  std::string window;
  WaitUntil([&] { return !(window = WindowOf(Pid, Title)).empty(); }, Seconds);
  return window;
}

// Waits until the program Pid shows no window of that title; false when one stays.
inline bool WaitForWindowGone(pid_t Pid, const std::string& Title, int Seconds = StateSeconds) {
  return WaitUntil([&] { return WindowOf(Pid, Title).empty(); }, Seconds);
}

// The window that has the keyboard focus ("" when none of a client has it).
inline std::string FocusedWindow() { return Output("xdotool getwindowfocus 2>/dev/null"); }

// Waits until Window has the keyboard focus; false when it never gets it.
// Keys sent before then would reach the window that had it.
inline bool WaitForFocus(const std::string& Window, int Seconds = StateSeconds) {
  if (Window.empty()) return false;
  if (WaitUntil([&] { return FocusedWindow() == Window; }, Seconds)) return true;
  std::fprintf(stderr, "window %s did not take the focus in %d s\n", Window.c_str(), Seconds);
  return false;
}

// Waits until the program Pid shows a window of that title and the window
// takes the keys (a dialog opened by the step before): when the program has
// not given it the focus within a few seconds, it is given it. Its id, or "".
inline std::string WaitForDialog(pid_t Pid, const std::string& Title, int Seconds = StateSeconds) {
  const std::string window = WaitForWindow(Pid, Title, Seconds);
  if (!window.empty() && !WaitForFocus(window, 5)) Output("xdotool windowfocus --sync " + window + " 2>/dev/null");
  return window;
}

// Answers the dialog of the program Pid titled Title with Key (sent to the
// dialog itself) and waits until it has gone; a key that came before the
// dialog took keys is sent again. False when it stayed.
inline bool DismissDialog(pid_t Pid, const std::string& Title, const std::string& Key = "Return") {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string dialog = WindowOf(Pid, Title);
    if (dialog.empty()) return true;
    Output("xdotool windowfocus --sync " + dialog + " key " + Key + " 2>/dev/null");
    if (WaitForWindowGone(Pid, Title, 8 * PauseScale())) return true;
  }
  return WindowOf(Pid, Title).empty();
}

// A new user's first run of the program Pid: the first-run question
// answered "later" (Escape) and the note that follows closed (Return). A key
// can reach the question before it takes keys: it is sent again while no
// note follows. Only the program's own windows count, looked for again and
// again (a search that meets another window closing under it finds nothing).
// The main window, or "" with the step that failed in Failure.
inline std::string AnswerFirstRunQuestions(pid_t Pid, std::string& Failure) {
  const std::string question = WaitForDialog(Pid, "Confirm");
  if (question.empty()) {
    Failure = "no first-run question";
    return "";
  }
  std::string note;
  for (int attempt = 0; attempt < 4 && note.empty(); ++attempt) {
    Output("xdotool windowfocus --sync " + question + " key Escape 2>/dev/null");
    note = WaitForDialog(Pid, "Information", 8);
  }
  if (note.empty()) {
    Failure = "no note after the first-run question";
    return "";
  }
  if (!DismissDialog(Pid, "Information")) {
    Failure = "the note after the first-run question stayed";
    return "";
  }
  const std::string main = WaitForWindow(Pid, "Quillora Word Processor - .*");
  if (main.empty()) Failure = "no main window after the first-run questions";
  return main;
}

// Runs Command (an xdotool command line: a click, keys) that opens a pop-up
// of the program Pid (a menu, a drop-down list) and waits until one more
// window of it shows; false when none did. Keys for the pop-up can follow at once.
inline bool CommandOpeningPopup(pid_t Pid, const std::string& Command, int Seconds = StateSeconds) {
  const int before = VisibleWindows(Pid);
  Output(Command);
  if (WaitUntil([&] { return VisibleWindows(Pid) > before; }, Seconds)) return true;
  std::fprintf(stderr, "no pop-up after %s in %d s\n", Command.c_str(), Seconds);
  return false;
}

// Presses Keys (xdotool key names) that open a pop-up of the program Pid (see
// CommandOpeningPopup).
inline bool KeysOpeningPopup(pid_t Pid, const std::string& Keys, int Seconds = StateSeconds) {
  return CommandOpeningPopup(Pid, "xdotool key " + Keys, Seconds);
}

// Opens a pop-up of the program Pid (a menu, a drop-down list) with
// OpenKeys, picks in it with PickKeys and waits until it has gone (keys sent
// while it shows would go to it); false when it did not open or stayed.
inline bool PickFromPopup(pid_t Pid, const std::string& OpenKeys, const std::string& PickKeys,
                          int Seconds = StateSeconds) {
  int windows = 0;
  WaitUntil([&] { return (windows = VisibleWindows(Pid)) > 0; }, Seconds);
  if (!KeysOpeningPopup(Pid, OpenKeys, Seconds)) return false;
  Output("xdotool key " + PickKeys);
  if (WaitUntil([&] { return VisibleWindows(Pid) == windows; }, Seconds)) return true;
  std::fprintf(stderr, "the pop-up after %s stayed after %s\n", OpenKeys.c_str(), PickKeys.c_str());
  return false;
}

// Whether the process Pid has ended (it may still wait for WaitFor to reap it).
inline bool Ended(pid_t Pid) {
  std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'Z';
}

// Alt+F4 on the program's Window; a question that comes ("Confirm": whether
// to save) is answered with Key. The exit status, or -1 when it did not end.
inline int CloseAnswering(pid_t Pid, const std::string& Window, const std::string& Key = "n") {
  Output("xdotool windowfocus --sync " + Window + " key alt+F4");
  WaitUntil([&] { return Ended(Pid) || !WindowOf(Pid, "Confirm").empty(); }, StateSeconds);
  if (!Ended(Pid) && !WaitForDialog(Pid, "Confirm").empty()) Output("xdotool key " + Key);
  return WaitFor(Pid, ExitSeconds);
}

// When File was last written (the epoch's start when it is not there).
inline std::filesystem::file_time_type WrittenAt(const std::filesystem::path& File) {
  std::error_code error;
  const auto at = std::filesystem::last_write_time(File, error);
  return error ? std::filesystem::file_time_type{} : at;
}

// Runs Command (by default Ctrl+S to the focused window) and waits until File
// is written anew and its bytes stay the same for a moment; false when it
// was not written.
inline bool SaveAndWait(const std::filesystem::path& File, const std::string& Command = "xdotool key ctrl+s",
                        int Seconds = StateSeconds) {
  const auto before = WrittenAt(File);
  Output(Command);
  if (!WaitUntil([&] { return WrittenAt(File) != before; }, Seconds)) return false;
  auto at = WrittenAt(File);
  std::string bytes = ReadFile(File);
  return WaitUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const auto nowAt = WrittenAt(File);
        std::string now = ReadFile(File);
        const bool calm = nowAt == at && now == bytes;
        at = nowAt;
        bytes = std::move(now);
        return calm;
      },
      Seconds);
}

// The pixels that differ between two pictures of one size, and where.
struct TPictureDifference {
  int Differing = 0;
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  // Nothing, or no more than a caret: one strip at most 3 pixels wide.
  bool OnlyCaret() const { return Differing == 0 || (Right - Left < 3 && Bottom - Top < 60); }
};

inline TPictureDifference Difference(const TPicture& A, const TPicture& B) {
  TPictureDifference d;
  if (A.Width != B.Width || A.Height != B.Height) {
    d.Differing = std::max(A.Width * A.Height, B.Width * B.Height);
    d.Left = d.Top = 0;
    d.Right = std::max(A.Width, B.Width);
    d.Bottom = std::max(A.Height, B.Height);
    return d;
  }
  for (int y = 0; y < A.Height; ++y)
    for (int x = 0; x < A.Width; ++x) {
      if (A.At(x, y) == B.At(x, y)) continue;
      ++d.Differing;
      d.Left = std::min(d.Left, x);
      d.Top = std::min(d.Top, y);
      d.Right = std::max(d.Right, x);
      d.Bottom = std::max(d.Bottom, y);
    }
  return d;
}

// How long a picture must stay the same to count as done painting (longer
// by QUILLORA_PAUSE_SCALE: the sanitizer build can leave a window unpainted
// for seconds).
constexpr int CalmMs = 1000;

// A window (or the whole screen, "root") once the program is done painting
// it: pictures 200 ms apart until they have differed by no more than a
// blinking caret for CalmMs, kept as Dir/Name.png. After Seconds, the last
// one taken (Settled false).
inline TPicture SettledWindow(const std::filesystem::path& Dir, const std::string& Name, const std::string& Window,
                              int Seconds = StateSeconds, bool* Settled = nullptr) {
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::seconds(Seconds);
  TPicture last = Screen(Dir, Name, Window);
  auto calmSince = clock::now();
  bool calm = false;
  while (!calm && clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TPicture next = Screen(Dir, Name, Window);
    if (!Difference(last, next).OnlyCaret()) calmSince = clock::now();
    last = std::move(next);
    calm = clock::now() - calmSince >= std::chrono::milliseconds(CalmMs) * PauseScale();
  }
  if (Settled) *Settled = calm;
  if (!calm) std::fprintf(stderr, "the picture %s did not settle in %d s\n", Name.c_str(), Seconds);
  return last;
}

// The screen once the program is done painting (see SettledWindow).
inline TPicture SettledScreen(const std::filesystem::path& Dir, const std::string& Name, int Seconds = StateSeconds,
                              bool* Settled = nullptr) {
  return SettledWindow(Dir, Name, "root", Seconds, Settled);
}

// A window (or the whole screen, "root") after a step that changes it: waits
// until it differs from Before by more than a caret, then until it settles.
// False in Changed when nothing changed within Seconds (the settled picture
// is returned anyway).
inline TPicture WindowAfterChange(const std::filesystem::path& Dir, const std::string& Name, const std::string& Window,
                                  const TPicture& Before, int Seconds = StateSeconds, bool* Changed = nullptr) {
  const bool changed =
      WaitUntil([&] { return !Difference(Before, Screen(Dir, Name, Window)).OnlyCaret(); }, Seconds);
  if (Changed) *Changed = changed;
  return SettledWindow(Dir, Name, Window, Seconds);
}

// The screen after a step that changes it (see WindowAfterChange).
inline TPicture ScreenAfterChange(const std::filesystem::path& Dir, const std::string& Name, const TPicture& Before,
                                  int Seconds = StateSeconds, bool* Changed = nullptr) {
  return WindowAfterChange(Dir, Name, "root", Before, Seconds, Changed);
}

// Waits until File's bytes differ from Before; false when they stay.
inline bool WaitForFileChange(const std::filesystem::path& File, const std::string& Before, int Seconds = StateSeconds) {
  return WaitUntil([&] { return ReadFile(File) != Before; }, Seconds);
}

// The program as a returning user starts it: a first run that shuts down at
// once stores the settings, so that no first-run question stands in the way,
// then Program runs with Args. Its process id (-1 when a run failed) and its
// main window, focused and done painting ("" when none showed).
struct TProgramWindow {
  pid_t Pid = -1;
  std::string Window;
};
inline TProgramWindow StartPastFirstRun(const std::string& Program, const std::vector<std::string>& Args) {
  const pid_t first = StartProgram(Program, {"-sd", "-n"});
  if (first <= 0 || WaitFor(first, 60) != 0) return {};
  TProgramWindow run;
  run.Pid = StartProgram(Program, Args);
  if (run.Pid <= 0) return run;
  run.Window = WaitForWindow(run.Pid, "Quillora Word Processor.*");
  if (!run.Window.empty()) {
    Output("xdotool windowfocus --sync " + run.Window);
    SettledScreen(TempDir("program-start"), "started");
  }
  return run;
}

// ---- For the window, symbol, index and file chooser tests under X: a
// step whose result the next step does not need painted in full waits for
// the change alone; a window just shown waits until it has painted.

// Waits until Window (or the whole screen, "root") differs from Before by
// more than a caret, without waiting for it to settle; the picture then,
// kept as Dir/Name.png. False in Changed when it stayed the same.
inline TPicture ChangedWindow(const std::filesystem::path& Dir, const std::string& Name, const std::string& Window,
                              const TPicture& Before, bool* Changed = nullptr, int Seconds = StateSeconds) {
  TPicture now;
  const bool changed =
      WaitUntil([&] { return !Difference(Before, now = Screen(Dir, Name, Window)).OnlyCaret(); }, Seconds);
  if (Changed) *Changed = changed;
  return now;
}

// Window once it has painted something and is done painting: a window just
// mapped shows one colour for a while (for seconds in the sanitizer build),
// and a picture of it that stays the same is not yet a painted one.
inline TPicture PaintedWindow(const std::filesystem::path& Dir, const std::string& Name, const std::string& Window,
                              int Seconds = StateSeconds) {
  WaitUntil(
      [&] {
        const TPicture now = Screen(Dir, Name, Window);
        return std::any_of(now.Pixels.begin(), now.Pixels.end(),
                           [&](std::uint32_t Pixel) { return Pixel != now.Pixels.front(); });
      },
      Seconds);
  return SettledWindow(Dir, Name, Window, Seconds);
}

// ---- For the toolbar, style and status bar tests: a picture taken once
// what the test looks for shows in it (a pop-up opened, a selection drawn, a
// zoom).

// The first picture of the window (or the whole screen, "root") of which
// Ready holds, kept as Dir/Name.png, taken without waiting for the painting
// to end: for a state the test checks no further than Ready does. When Ready
// never held within Seconds, Held is false and the last picture taken is
// returned.
template <class TReady>
TPicture WindowShowing(const std::filesystem::path& Dir, const std::string& Name, const std::string& Window,
                       TReady Ready, int Seconds = StateSeconds, bool* Held = nullptr) {
  TPicture last;
  const bool held = WaitUntil([&] { return Ready(last = Screen(Dir, Name, Window)); }, Seconds);
  if (Held) *Held = held;
  if (!held) std::fprintf(stderr, "the picture %s did not show what was waited for in %d s\n", Name.c_str(), Seconds);
  return last;
}

// The screen once Ready holds of it (see WindowShowing).
template <class TReady>
TPicture ScreenShowing(const std::filesystem::path& Dir, const std::string& Name, TReady Ready,
                       int Seconds = StateSeconds, bool* Held = nullptr) {
  return WindowShowing(Dir, Name, "root", Ready, Seconds, Held);
}

// The window (or the whole screen, "root") once Ready holds of its picture
// and it is done painting (see SettledWindow): for a picture the test
// measures further or compares later ones with. When Ready never held, as
// WindowShowing.
template <class TReady>
TPicture WindowWhen(const std::filesystem::path& Dir, const std::string& Name, const std::string& Window, TReady Ready,
                    int Seconds = StateSeconds, bool* Held = nullptr) {
  bool held = false;
  TPicture last = WindowShowing(Dir, Name, Window, Ready, Seconds, &held);
  if (Held) *Held = held;
  return held ? SettledWindow(Dir, Name, Window, Seconds) : last;
}

// The screen once Ready holds of it and it is done painting (see WindowWhen).
template <class TReady>
TPicture ScreenWhen(const std::filesystem::path& Dir, const std::string& Name, TReady Ready, int Seconds = StateSeconds,
                    bool* Held = nullptr) {
  return WindowWhen(Dir, Name, "root", Ready, Seconds, Held);
}

// ---- The desktop's own dialogs (GTK's file and folder choosers, shown by
// the print, open and batch-conversion tests). xdotool does not see the
// keyboard focus such a window holds (WaitForFocus would wait for nothing).

// Waits until the program Pid shows GTK's chooser of that title and gives
// it the keyboard focus; its id, or "".
inline std::string WaitForChooser(pid_t Pid, const std::string& Title, int Seconds = StateSeconds) {
  const std::string window = WaitForWindow(Pid, Title, Seconds);
  if (!window.empty()) Output("xdotool windowfocus --sync " + window + " 2>/dev/null");
  return window;
}

}  // namespace testsupport
