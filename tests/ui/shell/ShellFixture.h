#pragma once
// The program started headless, per test: the start-up body runs with the
// given arguments on a fresh headless back end, and the test's messages are
// answered by a recording message-box host. The test leaves the hook
// records, the working folder and the settings store as it found them, so
// the tests of the binary run in any order in one process.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/RecordingHost.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the program with Args (true when it went on to the loop).
  bool Start(const std::vector<std::string>& Args = {"-dss"});
  // Handles the messages waiting in the queue.
  void Pump();
  // Handles messages (also those other threads send) until Done is true or
  // the time is up; answers Done().
  bool PumpUntil(const std::function<bool()>& Done, int Ms = 20000);
  // Starts the program's executable with Args and Environment changes
  // ("NAME=value" sets, "NAME" removes); its process id.
  int Spawn(const std::vector<std::string>& Args, const std::vector<std::string>& Environment);
  // Pumps until the spawned process ended; its exit status, -1 when it had to be killed.
  int PumpUntilExit(int Pid, int Ms = 30000);
  void Stop();
  // Records every message shown; a question (a message with a Yes button)
  // takes the next of its answers, No when none is left, and a notice OK.
  testsupport::TRecordingHost Host{mrNo};
  bool Started = false;
  std::string RuntimeDir, HomeDir;

 private:
  // What the test found and gives back: the hook records the start-up
  // fills and the working folder it moves to.
  std::vector<std::function<void()>> restorers_;
  std::string workingDir_;
};
