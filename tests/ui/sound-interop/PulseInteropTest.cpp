// A scheme sound played through the PulseAudio device reaches a sound server
// of the test's own (a private runtime folder, a null sink): parec records
// the sink's monitor and sox measures the sound's length and level, which
// must be the wave's within tolerance. Skipped where pulseaudio, parec or
// sox is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/sound/DirectSound.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/sound/SoundTestSupport.h"
#include "ui/shell/sound/AudioStream.h"

extern char** environ;

namespace {

bool onPath(const std::string& Tool) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string file = list.substr(start, end - start) + "/" + Tool;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Starts Argv with extra environment entries, its output to Output.
pid_t spawn(const std::vector<std::string>& Argv, const std::vector<std::string>& Env, const std::string& Output) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const auto& e : Env) env.push_back(e);
  std::vector<char*> argv, envp;
  for (const auto& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void stop(pid_t Pid) {
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  int status = 0;
  waitpid(Pid, &status, 0);
}

// A number after Label in sox's "stat" report; NAN when absent.
double statValue(const std::string& Report, const std::string& Label) {
  const std::size_t at = Report.find(Label);
  if (at == std::string::npos) return NAN;
  return std::atof(Report.c_str() + Report.find(':', at) + 1);
}

TEST(PulseInterop, ASchemeSoundReachesTheServer) {
  for (const char* tool : {"pulseaudio", "parec", "sox"})
    if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string dir = testsupport::TempDir("pulse").string();
  mkdir((dir + "/pulse").c_str(), 0700);
  const std::string socket = dir + "/pulse/native";
  const pid_t server = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                              "--disable-shm=yes", "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                              "-L", "module-null-sink sink_name=qnull"},
                             {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir}, dir + "/server.log");
  ASSERT_GT(server, 0);
  struct stat st{};
  for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(stat(socket.c_str(), &st), 0) << "the server did not start";
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  const std::string recording = dir + "/recording.raw";
  const pid_t recorder = spawn({"parec", "-d", "qnull.monitor", "--raw", "--format=s16le", "--rate=22050", "--channels=1"},
                               {"PULSE_SERVER=unix:" + socket}, recording);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // 0.5 s of a 440 Hz sine at half scale, as a scheme's wave.
  std::string pcm;
  for (int i = 0; i < 11025; ++i)
    pcm += soundtest::Int16(static_cast<std::int16_t>(std::lround(16384 * std::sin(2 * M_PI * 440 * i / 22050.0))));
  const std::string wave = soundtest::WaveImage(22050, 16, 1, pcm);
  SetBackend(std::make_unique<THeadlessBackend>());
  sound::UseServerSoundDevice(true);
  {
    std::shared_ptr<IDirectSound> device;
    ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
    TAudioStream stream(device);
    stream.LoadFromMemory(std::make_shared<std::vector<std::uint8_t>>(wave.begin(), wave.end()));
    ASSERT_TRUE(stream.Play());
    const auto start = std::chrono::steady_clock::now();
    while (stream.Playing && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      MSG m;
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // answers the refill requests
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(stream.Playing);
    // It ends once the server has played it: after the sound and the
    // server's latency (the null sink's is long).
    EXPECT_GE(took, 0.45);
    EXPECT_LE(took, 3.0);
  }
  sound::UseServerSoundDevice(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop(recorder);
  stop(server);
  unsetenv("PULSE_SERVER");

  // The sound without the silence around it.
  const std::string command = "sox -t raw -r 22050 -e signed-integer -b 16 -c 1 '" + recording +
                              "' -n silence 1 0.002 1% reverse silence 1 0.002 1% reverse stat 2>&1";
  std::string report;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) report += buffer;
    pclose(p);
  }
  const double length = statValue(report, "Length (seconds)");
  const double rms = statValue(report, "RMS     amplitude");
  // The recorder may miss the first few milliseconds while the sink starts.
  EXPECT_NEAR(length, 0.5, 0.06) << report;
  EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.04) << report;
}

}  // namespace
