// Safe copies across runs: a run that is killed while a document has
// unsaved changes leaves its safe copy, which the next start offers and
// restores; a copy that a running instance holds is neither offered nor
// touched. Each run is this test program started again in a phase of its
// own, with one home shared between the runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/SaveCommands.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StartupOpening.h"
#include "ui/shell/passes/PassHooks.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* phaseVariable = "QUILLORA_SAFE_COPY_PHASE";
constexpr const char* homeVariable = "QUILLORA_SAFE_COPY_HOME";
constexpr const char* question = "Quillora has found Safe Copies (1). Restore documents?";

std::string documentText(TDoc& Doc) {
  std::string out;
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) out += std::string(Doc.GetPar(i)->CharText().View()) + "|";
  return out;
}

std::vector<fs::path> safeCopiesIn(const fs::path& Folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".qad") out.push_back(it->path());
  return out;
}

// One run of the program, as a phase of this test.
class SafeCopyRun : public ShellTest {
 protected:
  std::string phase, home;
  void SetUp() override {
    ShellTest::SetUp();
    const char* p = std::getenv(phaseVariable);
    const char* h = std::getenv(homeVariable);
    if (!p || !h) GTEST_SKIP() << "a phase of SafeCopies.AKilledRunLeavesItsCopyForTheNextStart";
    phase = p;
    home = h;
    // The home of every run is the shared one; the instance socket stays
    // the run's own, so that no run hands its files to another.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ResetProgramFolders();
  }
  THeadlessBackend& backend() { return *HeadlessBackend(); }
  void key(std::uint32_t Keysym) {
    App->Active = true;
    TDoc* doc = GetActiveDoc();
    SetFocus(doc && doc->Form ? doc->Form->Handle : GetMainForm()->Handle);
    const auto s = SurfaceOfWindow(GetMainForm()->Handle);
    backend().PostKey(s, Keysym, true, 0);
    backend().PostKey(s, Keysym, false, 0);
    while (App->ProcessMessage()) {
    }
    Pump();
  }
};

TEST_F(SafeCopyRun, Phase) {
  const std::string file = home + "/letter.rtf";
  if (phase == "write") {
    // Types into the file's document until its safe copy is written, says
    // so and waits to be killed.
    ASSERT_TRUE(Start({"-dss", file}));
    Options.LoadSave.AutoSave = 1;
    PumpUntil([] { return false; }, 300);
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    for (char ch : std::string("typed ")) key(ch == ' ' ? XKB_KEY_space : XKB_KEY_a + (ch - 'a'));
    ASSERT_TRUE(doc->Modified);
    // The clock moves on past the AutoSave minute; the main window's timer writes the copy.
    static std::int32_t offset = 0;
    PassHooks().Now = [] { return GetPositiveTickCount() + offset; };
    backend().AdvanceClock(1000);
    Pump();
    offset = 2 * 60000;
    for (int i = 0; i < 300 && !doc->HasSafeCopy; ++i) {
      backend().AdvanceClock(1000);
      Pump();
    }
    ASSERT_TRUE(doc->HasSafeCopy);
    std::ofstream(home + "/written") << doc->SafeCopyName;
    PumpUntil([] { return false; }, 120000);
    FAIL() << "the writing run was not killed";
  } else if (phase == "held") {
    // Another instance holds the copy: nothing is asked, the copy stays.
    ASSERT_TRUE(Start({"-dss", "-n"}));
    EXPECT_TRUE(Host.Shown.empty()) << Host.Shown.front();
    EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  } else if (phase == "restore") {
    Host.Answers = {mrYes};
    ASSERT_TRUE(Start({"-dss", "-n"}));
    ASSERT_EQ(Host.Shown.size(), 1u);
    EXPECT_EQ(Host.Shown[0], question);
    ASSERT_EQ(GetDocDispatcher()->Count(), 1);
    TDoc* doc = GetDocDispatcher()->Get(0);
    EXPECT_EQ(documentText(*doc), "typed World\x02|");
    EXPECT_EQ(doc->FileName, file) << "the document keeps its own name";
    EXPECT_TRUE(doc->FromSafeCopy);
    EXPECT_TRUE(doc->Modified);
    EXPECT_EQ(TDocDispatcher::DocumentCaption(*doc), file + " (restored)");
    // The restored document holds the copy as its own while it is open.
    EXPECT_TRUE(IsFileLockedOrMissing(doc->SafeCopyName));
  } else {
    FAIL() << "unknown phase " << phase;
  }
}

// The offer at start-up, in this process.
class SafeCopyOffer : public ShellTest {
 protected:
  void SetUp() override {
    if (std::getenv(phaseVariable)) GTEST_SKIP();
    ShellTest::SetUp();
    setenv("XDG_CACHE_HOME", (HomeDir + "/cache").c_str(), 1);
  }
};

TEST_F(SafeCopyOffer, NoDeletesTheCopiesAndAnEmptyOneGoesUnasked) {
  const std::string folder = GetTempFolder();
  ASSERT_FALSE(folder.empty());
  // Made at its first use in this process, the folder may have gone with an earlier test's home.
  fs::create_directories(folder);
  const std::string empty = folder + "~Qul1.qad", left = folder + "~Qul2.qad", other = folder + "~Qul3.tmp";
  std::ofstream(empty, std::ios::binary).flush();
  std::ofstream(left, std::ios::binary) << "{\\rtf1\\ansi{\\info{\\*\\autosavedorigname /nowhere/a.rtf}}Left\\par}";
  std::ofstream(other, std::ios::binary) << "not a safe copy";
  Host.Answers = {mrNo};
  ASSERT_TRUE(Start({"-dss", "-n"}));
  ASSERT_EQ(Host.Shown.size(), 1u) << "the empty copy is not counted";
  EXPECT_EQ(Host.Shown[0], question);
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_FALSE(fs::exists(left)) << "No deletes the copies; they are not offered again";
  EXPECT_TRUE(fs::exists(other));
}

class SafeCopies : public ::testing::Test {
 protected:
  fs::path home;
  void SetUp() override {
    if (std::getenv(phaseVariable)) GTEST_SKIP();
    home = testsupport::TempDir("safe-copies-home");
    fs::create_directories(home / "config");
    std::ofstream(home / "letter.rtf", std::ios::binary) << "{\\rtf1\\ansi World\\par}";
  }
  // This program again, in Phase; its process id.
  int spawn(const std::string& Phase) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (entry.rfind(std::string(phaseVariable) + "=", 0) != 0 && entry.rfind(std::string(homeVariable) + "=", 0) != 0)
        env.push_back(entry);
    }
    env.push_back(std::string(phaseVariable) + "=" + Phase);
    env.push_back(std::string(homeVariable) + "=" + home.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SafeCopyRun.Phase";
    char* argv[] = {self.data(), filter.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execve(self.c_str(), argv, envp.data());
      ::_exit(127);
    }
    return pid;
  }
  static int wait(int Pid) {
    int status = 0;
    if (::waitpid(Pid, &status, 0) != Pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST_F(SafeCopies, AKilledRunLeavesItsCopyForTheNextStart) {
  const int writer = spawn("write");
  ASSERT_GT(writer, 0);
  const fs::path written = home / "written";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!fs::exists(written) && std::chrono::steady_clock::now() < end) {
    if (::waitpid(writer, &status, WNOHANG) == writer) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!fs::exists(written)) {
    ::kill(writer, SIGKILL);
    wait(writer);
    FAIL() << "no safe copy was written";
  }
  std::string copy;
  std::ifstream(written) >> copy;
  const fs::path folder = fs::path(copy).parent_path();
  ASSERT_EQ(safeCopiesIn(folder).size(), 1u);
  EXPECT_NE(testsupport::ReadFile(copy).find("typed World"), std::string::npos);
  EXPECT_TRUE(IsFileLockedOrMissing(copy)) << "the living run holds its copy";

  // While the writer lives, a second start leaves its copy alone.
  EXPECT_EQ(wait(spawn("held")), 0);
  EXPECT_EQ(safeCopiesIn(folder).size(), 1u);

  ::kill(writer, SIGKILL);
  EXPECT_EQ(wait(writer), 128 + SIGKILL);
  EXPECT_FALSE(IsFileLockedOrMissing(copy)) << "the killed run's lock is gone";
  EXPECT_EQ(testsupport::ReadFile((home / "letter.rtf").string()), "{\\rtf1\\ansi World\\par}");

  // The next start offers it and restores the typed text; the restored
  // document's end removes the copy.
  EXPECT_EQ(wait(spawn("restore")), 0);
  EXPECT_TRUE(safeCopiesIn(folder).empty());
}

}  // namespace
