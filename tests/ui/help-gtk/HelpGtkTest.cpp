// Help in the program under an X server, as a user asks for it: F1 in the
// document window opens the start page, Shift+F1 the hot keys, F1 in the Font
// dialog and in the Print dialog their pages. A stand-in for xdg-open first
// on the program's PATH records each address; every one is a page of the
// help that came with the program, with text. QUILLORA_SCREENSHOT_DIR keeps
// the screenshots.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;

std::string ReadFile(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> out;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The file of a file: address, its fragment and escapes taken off.
fs::path FileOf(const std::string& Address) {
  std::string path = Address.substr(7, Address.find('#') == std::string::npos ? std::string::npos
                                                                              : Address.find('#') - 7);
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

class HelpGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testsupport::TempDir("help-gtk");
    Shots = testsupport::PrepareHome(Dir, "help-gtk");
    const fs::path bin = Dir / "bin";
    fs::create_directories(bin);
    Record = Dir / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Record.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }

  // The address the next help request hands to xdg-open: waits for a new
  // line of the record; "" when none comes.
  std::string NextOpened() {
    std::string address;
    testsupport::WaitUntil(
        [&] {
          const auto lines = Lines(ReadFile(Record));
          if (lines.size() <= Seen) return false;
          address = lines[Seen];
          return true;
        },
        20);
    if (!address.empty()) {
      ++Seen;
      LastOpened = std::chrono::steady_clock::now();
    }
    return address;
  }

  // Help opens one page for requests that follow each other within three
  // seconds of the program's own clock, and nothing shows when that time
  // is over: the next request waits out what is left of it.
  void WaitOutRepeatInterval() const {
    std::this_thread::sleep_until(LastOpened + std::chrono::milliseconds(3500) * testsupport::PauseScale());
  }

  // The address opens a shipped page (named Page) with a title and text.
  void ExpectPage(const std::string& Address, const std::string& Page) {
    ASSERT_EQ(Address.rfind("file://", 0), 0u) << "opened: " << ReadFile(Record);
    const fs::path file = FileOf(Address);
    EXPECT_EQ(file.filename().string(), Page) << Address;
    EXPECT_EQ(file.parent_path().filename().string(), "Help") << Address;
    const std::string text = ReadFile(file);
    EXPECT_NE(text.find("<title>"), std::string::npos) << Address;
    EXPECT_NE(text.find("<p>"), std::string::npos) << Address;
  }

  fs::path Dir, Shots, Record;
  std::size_t Seen = 0;
  std::chrono::steady_clock::time_point LastOpened;
};

}  // namespace

TEST_F(HelpGtk, F1InTheWindowAndInDialogsOpensTheirPages) {
  const auto run = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {});
  ASSERT_GT(run.Pid, 0);
  ASSERT_FALSE(run.Window.empty()) << "no main window";

  // F1: the start page; Shift+F1 the hot keys.
  Output("xdotool key F1");
  const std::string start = NextOpened();
  testsupport::Screen(Shots, "help-start");
  ExpectPage(start, "index.htm");
  WaitOutRepeatInterval();
  Output("xdotool key shift+F1");
  ExpectPage(NextOpened(), "hotkeys.htm");

  // The Font dialog (Ctrl+D), F1 in it, then closed.
  Output("xdotool key ctrl+d");
  const std::string font = testsupport::WaitForDialog(run.Pid, "Font Format");
  ASSERT_FALSE(font.empty()) << "no Font Format dialog";
  WaitOutRepeatInterval();
  Output("xdotool windowfocus --sync " + font + " key F1");
  ExpectPage(NextOpened(), "_font_format.htm");
  testsupport::Screen(Shots, "help-font-dialog");
  Output("xdotool windowfocus --sync " + font + " key Escape");
  ASSERT_TRUE(testsupport::WaitForWindowGone(run.Pid, "Font Format"));

  // The Print dialog (Ctrl+P), F1 in it, then closed.
  Output("xdotool windowfocus --sync " + run.Window + " key ctrl+p");
  const std::string print = testsupport::WaitForDialog(run.Pid, "Print");
  ASSERT_FALSE(print.empty()) << "no Print dialog";
  WaitOutRepeatInterval();
  Output("xdotool windowfocus --sync " + print + " key F1");
  ExpectPage(NextOpened(), "_print.htm");
  Output("xdotool windowfocus --sync " + print + " key Escape");
  ASSERT_TRUE(testsupport::WaitForWindowGone(run.Pid, "Print"));

  kill(run.Pid, SIGTERM);
  testsupport::WaitFor(run.Pid, 20);
}
