// Copying the running program to another place: the copy lists of both
// directions, the worker (its question, Ignore, Retry and Abort, a pause),
// the install log and what the uninstaller makes of the launcher and desktop
// entries an installation wrote; when the uninstaller refuses.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "platform/window/SingleInstance.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/shell/InstallTo.h"
#include "ui/shell/Uninstall.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made on the way, so a test can name a deep path directly. The stream is a
// temporary that closes at the end of its statement, so the bytes are on disk before the path is
// returned for use as a copy source.
std::string write(const fs::path& Path, const std::string& Bytes = "x") {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Bytes;
  return Path.string();
}

std::string read(const fs::path& Path) { return testsupport::ReadFile(Path); }

// (source, destination) pairs relative to the given roots.
std::vector<std::pair<std::string, std::string>> pairs(const TInstallCopyLists& L, const std::string& From,
                                                       const std::string& To) {
  std::vector<std::pair<std::string, std::string>> out;
  // A path under Root loses that prefix: with Root "/r/stick/", "/r/stick/Quillora/Normal.rtf"
  // becomes "Quillora/Normal.rtf". A path outside Root stays whole, so a file sent to the wrong
  // place shows in full when the comparison fails.
  auto cut = [](const std::string& S, const std::string& Root) {
    return S.compare(0, Root.size(), Root) == 0 ? S.substr(Root.size()) : S;
  };
  // Sources and Destinations run in parallel: entry i of one belongs to entry i of the other.
  for (std::size_t i = 0; i < L.Count(); ++i) out.emplace_back(cut(L.Sources[i], From), cut(L.Destinations[i], To));
  return out;
}

// Waits until the worker's state is one of States.
TInstallState waitFor(TInstallThreadStatus& S, std::initializer_list<TInstallState> States) {
  std::unique_lock<std::mutex> lock(S.Lock);
  // The state is tested under the lock before any sleeping, so a change made before this call is
  // not missed. There is no time limit, so callers should also list the end states the worker
  // could reach instead of the one they hope for.
  S.Changed.wait(lock, [&] { return std::find(States.begin(), States.end(), S.State) != States.end(); });
  return S.State;
}

class InstallCopy : public ::testing::Test {
 protected:
  fs::path Root = testsupport::TempDir("install-copy");
  // Makes the folder and returns it with a trailing slash, because the tests append file names to
  // it by plain concatenation.
  std::string Dir(const std::string& Name) {
    fs::create_directories(Root / Name);
    return (Root / Name).string() + "/";
  }
};

TEST_F(InstallCopy, PortableToComputerTakesTreesAndLooseFilesButNotTheExcludedOnes) {
  const std::string data = Dir("stick/Quillora"), docs = Dir("docs/Quillora"), dest = Dir("app");
  const std::string program = write(Root / "stick/quillora");
  write(fs::path(data) / "Spellcheck/en.asc");
  write(fs::path(data) / "Spellcheck/mine.tlx");
  fs::create_directories(fs::path(data) / "Templates");  // empty: made, not lost
  write(fs::path(data) / "Help/index.htm");
  // Both spellings of the settings file and of the ".tmp" ending are here to show that letter case
  // does not matter for exclusion. The loose "quillora" inside the data folder is not the program;
  // the one that gets copied lies a level higher.
  for (const char* loose : {"Normal.rtf", "Quillora.ini", "QUILLORA.INI", "old.tmp", "a.TMP", "Hyphenation.dat",
                            "License.txt", "quillora"})
    write(fs::path(data) / loose);
  const TInstallCopyLists lists = BuildPortableToComputerLists(program, data, docs, dest);
  using P = std::pair<std::string, std::string>;
  const std::string stick = (Root / "stick").string() + "/";
  // Sources are cut at the stick and destinations at Root, which keeps "app/" and "docs/" visible.
  // The order counts too: subfolders with their files first, then loose documents, the program,
  // and the hyphenation file. Help goes beside the program, while Spellcheck, Templates and
  // Normal.rtf go to the documents folder.
  EXPECT_EQ(pairs(lists, stick, Root.string() + "/"),
            (std::vector<P>{{"Quillora/Help/index.htm", "app/Quillora/Help/index.htm"},
                            {"Quillora/Spellcheck/en.asc", "docs/Quillora/Spellcheck/en.asc"},
                            {"Quillora/Spellcheck/mine.tlx", "docs/Quillora/Spellcheck/mine.tlx"},
                            {"Quillora/Templates/", "docs/Quillora/Templates/"},
                            {"Quillora/Normal.rtf", "docs/Quillora/Normal.rtf"},
                            {"quillora", "app/quillora"},
                            {"Quillora/Hyphenation.dat", "app/Quillora/Hyphenation.dat"}}));
}

TEST_F(InstallCopy, ToRemovableCopiesProgramDocumentsAndSettings) {
  const std::string data = Dir("share/Quillora"), docs = Dir("docs/Quillora"), dest = Dir("stick/Q");
  const std::string program = write(Root / "bin/quillora");
  const std::string ini = write(Root / "tmp/settings.ini");
  write(fs::path(data) / "Hyphenation.dat");
  write(fs::path(data) / "License.txt");
  write(fs::path(data) / "Spellcheck/english.zlx");  // shipped spellcheckers travel too
  write(fs::path(docs) / "Spellcheck/mine.tlx");
  write(fs::path(docs) / "Normal.rtf");
  const TInstallCopyLists lists = BuildToRemovableLists(program, data, docs, ini, dest);
  std::vector<std::string> to;
  // Relies on each destination starting with dest. Files from data and docs end up in the same
  // "Quillora" folder on the stick, and License.txt is included, unlike in the other direction.
  for (const std::string& d : lists.Destinations) to.push_back(d.substr(dest.size()));
  EXPECT_EQ(to, (std::vector<std::string>{"quillora", "Quillora/Spellcheck/english.zlx", "Quillora/Hyphenation.dat",
                                          "Quillora/License.txt", "Quillora/Spellcheck/mine.tlx",
                                          "Quillora/Normal.rtf", "Quillora/Quillora.ini"}));
  // The last source pairs with the last destination, so the temporary settings.ini arrives under
  // the name Quillora.ini.
  EXPECT_EQ(lists.Sources.back(), ini);
}

// The worker copies every entry, makes folders, skips a missing source; a
// file that cannot be written asks, and Ignore, Retry and Abort do what they say.
TEST_F(InstallCopy, TheWorkerAsksAboutAFileItCannotWrite) {
  const std::string src = Dir("src"), dst = Dir("dst");
  write(fs::path(src) / "a", "A");
  write(fs::path(src) / "b", "B");
  struct TCase {
    const char* Name;
    std::int32_t Answer;
    TInstallState End;
    bool BWritten;
  };
  for (const TCase& c : {TCase{"ignore", mrIgnore, isDone, false}, TCase{"retry", mrRetry, isDone, true},
                         TCase{"abort", mrAbort, isAborted, false}}) {
    SCOPED_TRACE(c.Name);
    // The cases share dst, so what an earlier case copied must go first, or the checks on "one/a"
    // and "blocked/b" could pass on old files.
    fs::remove_all(dst);
    // A file stands where "b"'s folder would be made.
    write(fs::path(dst) / "blocked", "not a folder");
    TInstallCopyLists lists;
    // The order sets the numbers checked below: "a" and the missing source come before the blocked
    // "b", so two entries are counted when the question comes up.
    lists.Add(src + "a", dst + "one/a");
    lists.Add(src + "missing", dst + "missing");
    lists.Add(src + "b", dst + "blocked/b");
    // An empty source with a destination ending in a slash asks for a folder only. Being last, it
    // shows whether the worker went on past the question.
    lists.Add("", dst + "made/");
    // Declared before the worker so that it is destroyed after it; the worker thread and the test
    // share this object.
    TInstallThreadStatus status;
    TInstallThread worker(lists, status);
    // The end states are listed too, so a worker that never asks fails the assertion instead of
    // leaving the test waiting.
    ASSERT_EQ(waitFor(status, {isAsking, isDone, isAborted}), isAsking);
    {
      std::lock_guard<std::mutex> lock(status.Lock);
      EXPECT_EQ(status.Msg, "Error writing file \"" + dst + "blocked/b\".");
      EXPECT_EQ(status.Copied, 2u);
    }
    if (c.Answer == mrRetry) {
      // The obstacle has to be gone before the answer is given, since the worker may try the file
      // again at once.
      fs::remove(fs::path(dst) / "blocked");
      AnswerInstallQuestion(status, mrRetry);
    } else {
      AnswerInstallQuestion(status, c.Answer);
    }
    worker.Join();
    // After Join the worker no longer runs, so the status is read without its lock.
    EXPECT_EQ(status.State, c.End);
    EXPECT_EQ(read(fs::path(dst) / "one/a"), "A");
    EXPECT_FALSE(fs::exists(fs::path(dst) / "missing"));
    EXPECT_EQ(fs::exists(fs::path(dst) / "blocked/b"), c.BWritten);
    EXPECT_EQ(fs::is_directory(fs::path(dst) / "made"), c.End == isDone);
    // Ignore still counts the entry: the progress reaches its end.
    EXPECT_EQ(status.Copied, c.End == isDone ? 4u : 2u);
  }
}

// A paused worker copies nothing until it is let go; an abort while paused
// ends it before its next file.
TEST_F(InstallCopy, APausedWorkerWaits) {
  const std::string src = Dir("src"), dst = Dir("dst");
  TInstallCopyLists lists;
  // The twenty sources are written once, outside dst, so emptying dst for the second round leaves
  // them in place.
  for (int i = 0; i < 20; ++i) lists.Add(write(fs::path(src) / std::to_string(i)), dst + std::to_string(i));
  for (bool resume : {true, false}) {
    fs::remove_all(dst);
    TInstallThreadStatus status;
    // The pause is set before the worker exists; set afterwards, it could come too late to stop
    // the first files.
    PauseInstall(status);
    TInstallThread worker(lists, status);
    // Gives a worker that ignored the pause time to copy something. Without the wait, the checks
    // could pass merely because the thread had not started yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(InstallState(status), isPaused);
    EXPECT_EQ(status.Copied, 0u);
    EXPECT_FALSE(fs::exists(dst + "0"));
    if (resume) ResumeInstall(status);
    else AbortInstall(status);
    worker.Join();
    EXPECT_EQ(status.State, resume ? isDone : isAborted);
    EXPECT_EQ(status.Copied, resume ? 20u : 0u);
  }
}

TEST_F(InstallCopy, ASecondInstallationKeepsTheLogAndAddsNoDuplicate) {
  const std::string dest = Dir("app");
  // One known line with a Windows line ending and one line in no known form: both must survive,
  // the first with a plain newline.
  write(fs::path(dest) / InstallLogName, "File Copy: /old/line\r\nsomething of an older version\n");
  const std::vector<TInstallLogEntry> entries = {{TInstallLogEntry::File, dest + "quillora"},
                                                 {TInstallLogEntry::Shortcut, "/home/u/.local/bin/quillora"}};
  ASSERT_TRUE(AddToInstallLog(dest, entries));
  // The same entries again. The whole file is compared below, so a repeated line would show.
  // Neither logged path exists on disk, so logging does not depend on the files being there.
  ASSERT_TRUE(AddToInstallLog(dest, entries));
  EXPECT_EQ(read(fs::path(dest) / InstallLogName), "File Copy: /old/line\nsomething of an older version\nFile Copy: " +
                                                       dest + "quillora\nShortcut: /home/u/.local/bin/quillora\n");
}

TEST_F(InstallCopy, HandOverStartsTheNewCopyWithTheSettingsFile) {
  // The space in the settings path needs no quoting, because each argument is an element of its
  // own.
  EXPECT_EQ(SettingsHandOverArgs("/x/quillora", "/t/s 1.ini"),
            (std::vector<std::string>{"/x/quillora", "-lsi", "-sfn", "/t/s 1.ini", "-ssr", "-sd"}));
}

// The launcher and desktop entries go with the installation; a launcher that
// by now starts something else stays.
TEST_F(InstallCopy, TheUninstallerRemovesTheShortcutsItsInstallationWrote) {
  const std::string dest = Dir("app"), bin = Dir("bin"), apps = Dir("applications"), desk = Dir("Desktop");
  const std::string program = write(fs::path(dest) / "quillora");
  const std::vector<std::string> written = CreateInstallShortcuts(program, bin, apps, desk);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(fs::read_symlink(bin + "quillora"), program);
  std::string target;
  ResolveShortcut(written[1], target);
  EXPECT_EQ(target, program);
  // Something else took a launcher's name since.
  const std::string other = Dir("bin2") + "quillora";
  fs::create_symlink("/bin/sh", other);
  std::vector<TInstallLogEntry> entries{{TInstallLogEntry::File, program}};
  for (const std::string& w : written) entries.push_back({TInstallLogEntry::Shortcut, w});
  entries.push_back({TInstallLogEntry::Shortcut, other});
  // The uninstaller works from this log, so the foreign link has to be listed as well; otherwise
  // its survival would prove nothing.
  ASSERT_TRUE(AddToInstallLog(dest, entries));
  std::vector<std::string> skipped;
  ASSERT_TRUE(RemoveInstalledFiles(dest, &skipped));
  // symlink_status looks at the link itself. A plain exists follows it, and would report a
  // leftover launcher as gone once its program is deleted.
  for (const std::string& w : written) EXPECT_FALSE(fs::exists(fs::symlink_status(w))) << w;
  EXPECT_FALSE(fs::exists(program));
  EXPECT_TRUE(fs::is_symlink(other));
  EXPECT_EQ(skipped, std::vector<std::string>{other});
}

// An existing program of another kind under the launcher's name is not replaced.
TEST_F(InstallCopy, ALauncherNameTakenByAnotherProgramIsLeft) {
  const std::string dest = Dir("app"), bin = Dir("bin");
  const std::string program = write(fs::path(dest) / "quillora");
  write(fs::path(bin) / "quillora", "#!/bin/sh\n");
  // The empty folder names yield no entries, and the refused launcher is not reported either. An
  // installer that logs the returned list therefore does not claim the foreign script for later
  // removal.
  const std::vector<std::string> written = CreateInstallShortcuts(program, bin, "", "");
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(read(fs::path(bin) / "quillora"), "#!/bin/sh\n");
}

// The uninstaller touches nothing and says why while another copy of the
// program runs (something listens on the instance socket), and when its log
// cannot be read.
TEST_F(InstallCopy, UninstallingRefusesWithAnotherCopyRunningOrWithoutALog) {
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  // Copied into a string because the pointer from getenv may not survive the setenv calls below.
  const std::string savedRuntime = oldRuntime ? oldRuntime : "";
  struct TCase {
    bool OtherCopy;
    bool Log;
    std::vector<std::string> Said;
  };
  const std::string app = Dir("app");
  // Said is the exact sequence of messages. A running copy is reported before the confirmation is
  // asked, while the missing log only comes to light after the Yes.
  const TCase cases[] = {
      {true, true,
       {"There are running instances of Quillora Word Processor on your computer.\rPlease close them first."}},
      {false, false,
       {"Are you sure that you want to completely remove Quillora Word Processor from your computer?",
        "Cannot open install log file (\"" + app + "Install.log\").\rUnable to uninstall."}},
  };
  int runtimes = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.OtherCopy ? "another copy runs" : "no log");
    // A runtime folder of its own: only the copy this case starts is found.
    const std::string runtime = Dir("runtime" + std::to_string(++runtimes));
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string program = write(fs::path(app) / "quillora");
    if (c.Log) {
      ASSERT_TRUE(AddToInstallLog(app, {{TInstallLogEntry::File, program}}));
    } else {
      // Both cases use the same app folder, so the log written by the first one has to be deleted
      // here.
      fs::remove(fs::path(app) / "Install.log");
    }
    int listening = -1;
    if (c.OtherCopy) {
      listening = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(listening, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Asked for only after XDG_RUNTIME_DIR is set, so the socket lies in this case's own folder.
      const std::string path = InstanceSocketPath();
      // Strictly less, since the copy below takes one byte more than the path's length for the
      // closing null.
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      // Nothing ever accepts. A listening Unix socket lets a client connect through its backlog,
      // which is enough to look like a running copy.
      ASSERT_EQ(listen(listening, 4), 0);
    }
    testsupport::TRecordingHost host{mrYes};
    TMessageBoxHost* previous = SetMessageBoxHost(&host);
    SetProgramInstallFolder(app);
    UninstallProgram();
    SetProgramInstallFolder("");
    // The previous host goes back before the local one leaves scope at the end of this round, so
    // no pointer to a destroyed object stays registered.
    SetMessageBoxHost(previous);
    if (listening >= 0) close(listening);
    EXPECT_EQ(host.Shown, c.Said);
    // Neither refusal may cost a file: the program stays in both cases, and the log is there
    // exactly when the case wrote one.
    EXPECT_TRUE(fs::exists(program));
    EXPECT_EQ(fs::exists(fs::path(app) / "Install.log"), c.Log);
  }
  setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

}  // namespace
