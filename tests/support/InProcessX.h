#pragma once
// What the tests that show the program's own windows in the test process on
// the GTK back end share: pumping the loop while waiting, running xdotool in
// another thread while this one keeps answering the display, and where
// screenshots go.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"

namespace testsupport {

// Pumps messages until Done holds or Ms milliseconds passed; Done's last answer.
inline bool PumpUntil(const std::function<bool()>& Done, int Ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    PumpPendingMessages();
    if (Done()) return true;
    CurrentBackend().WaitForEvents(20);
  }
  PumpPendingMessages();
  return Done();
}

// What a shell command prints.
inline std::string Shell(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Runs a command in another thread while this one keeps answering the X
// server (the program's clipboard and windows are served from the loop).
inline std::string RunWhilePumping(const std::string& Command) {
  auto result = std::async(std::launch::async, [Command] { return Shell(Command); });
  PumpUntil([&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 15000);
  return result.get();
}

inline void Xdotool(const std::string& Args) {
  RunWhilePumping("xdotool " + Args);
  PumpUntil([] { return false; }, 200);
}

// Where a screenshot of that name goes ($QUILLORA_SCREENSHOT_DIR, else the temporary folder).
inline std::string ShotPath(const char* Name) {
  const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR");
  return (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / Name).string();
}

}  // namespace testsupport
