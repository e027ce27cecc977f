/*
 * Checks where the program keeps its files, in normal and portable installations, and the folder
 * helpers for listing, copying, moving and deleting. The tests work on real files in temporary
 * folders and point HOME and the XDG variables there, so that lookups stay away from the user's
 * own folders. The install folder, the portable mode and the computed program folders are state of
 * the whole process. A test that changes them therefore puts them back at its end, and one that
 * needs fresh paths calls ResetProgramFolders first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/Folders.h"
#include "core/utils/Utils.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the length of a scope. Guards on the same name nest, because
// locals are destroyed in reverse order: the inner one puts back the outer one's value, then the
// outer one the original.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The value is copied before setenv runs, since the pointer from getenv may not survive a
    // change of the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that did not exist is removed again rather than left behind empty.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// Makes missing parent folders and replaces an existing file. The stream is a temporary, closed at
// the end of its statement, so the content is on file when the function returns.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path& p) { return testsupport::ReadFile(p); }

std::string slash(const fs::path& p) { return p.string() + "/"; }

}  // namespace

TEST(ProgramFolders, NormalInstallationFollowsXdg) {
  // The variables are set before the first lookup because the folders are computed once and then
  // kept.
  auto home = testsupport::TempDir("folders-home");
  ScopedEnv h("HOME", home.string());
  ScopedEnv c("XDG_CONFIG_HOME", (home / ".config").string());
  ScopedEnv d("XDG_DATA_HOME", (home / ".local/share").string());
  fs::create_directories(home / "opt" / "bin");
  // "$HOME" has to be expanded, and the slash at the end of "Papers/" must not show up doubled in
  // the results.
  write(home / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\n");
  SetProgramInstallFolder((home / "opt" / "bin").string());
  SetPortableInstallation(false, "");

  std::string f;
  // Kinds 0 to 2 lie in the "share" folder next to the program's "bin", 3 follows XDG_DATA_HOME,
  // and 4 and 5 follow the documents folder from user-dirs.dirs.
  const std::pair<int, fs::path> expected[] = {
      {0, home / "opt/share/Quillora"},
      {1, home / "opt/share/Quillora/Hidden"},
      {2, home / "opt/share/Quillora/Public"},
      {3, home / ".local/share/Quillora"},
      {4, home / "Papers/Quillora"},
      {5, home / "Papers/Quillora/Spellcheck"},
  };
  for (const auto& [kind, path] : expected) {
    GetProgramFolder(kind, f);
    EXPECT_EQ(f, slash(path)) << kind;
    // Nothing above made these folders, so the lookup itself must create them.
    EXPECT_TRUE(fs::is_directory(path)) << kind;
  }
  // f still holds the path of kind 5 here, so an unknown kind has to clear it and not just leave
  // it alone.
  GetProgramFolder(6, f);
  EXPECT_EQ(f, "");
  GetProgramFolder(-1, f);
  EXPECT_EQ(f, "");

  // Computed once: a changed environment is seen only after a reset.
  ScopedEnv d2("XDG_DATA_HOME", (home / "elsewhere").string());
  GetProgramFolder(3, f);
  EXPECT_EQ(f, slash(home / ".local/share/Quillora"));
  ResetProgramFolders();
  GetProgramFolder(3, f);
  EXPECT_EQ(f, slash(home / "elsewhere/Quillora"));

  SetProgramInstallFolder("");
  // Without a set folder, the folder of the running program file.
  EXPECT_EQ(GetProgramInstallFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(ProgramFolders, CommonDataFallsBackToDocumentsWhenItCannotBeMade) {
  auto home = testsupport::TempDir("folders-fallback");
  ScopedEnv h("HOME", home.string());
  ScopedEnv c("XDG_CONFIG_HOME", (home / ".config").string());
  // The program lies in a folder whose "share" sibling is a file.
  fs::create_directories(home / "prefix" / "bin");
  // A plain file in the way stops the folder from being made even for root, whom permission bits
  // would not stop.
  write(home / "prefix" / "share", "not a folder");
  SetProgramInstallFolder((home / "prefix" / "bin").string());
  // Without this the lookup could return a path computed by an earlier test in the same process.
  ResetProgramFolders();
  std::string f;
  GetProgramFolder(0, f);
  // No user-dirs.dirs: the documents folder is the home folder.
  EXPECT_EQ(f, slash(home / "Quillora"));
  // Later tests must not see an install folder or computed paths inside this test's temporary
  // folder.
  SetProgramInstallFolder("");
  ResetProgramFolders();
}

TEST(ProgramFolders, PortableRunKeepsEverythingBesideTheProgram) {
  auto stick = testsupport::TempDir("folders-portable");
  auto home = testsupport::TempDir("folders-portable-home");
  ScopedEnv h("HOME", home.string());
  ScopedEnv c("XDG_CONFIG_HOME", (home / ".config").string());
  ScopedEnv d("XDG_DATA_HOME", (home / ".local/share").string());
  SetProgramInstallFolder(stick.string());
  SetPortableInstallation(true, (stick / "Data").string());
  EXPECT_TRUE(IsPortableInstallation());
  std::string f;
  // Kinds 0, 3 and 4, which are apart in a normal installation, share the data folder itself here.
  const std::pair<int, fs::path> expected[] = {
      {0, stick / "Data"},         {1, stick / "Data/Hidden"}, {2, stick / "Data/Public"},
      {3, stick / "Data"},         {4, stick / "Data"},        {5, stick / "Data/Spellcheck"},
  };
  for (const auto& [kind, path] : expected) {
    GetProgramFolder(kind, f);
    EXPECT_EQ(f, slash(path)) << kind;
  }
  // Temporary files stay on the medium too.
  EXPECT_EQ(ComputeTempFolder(), slash(stick / "Data/Temp"));
  EXPECT_TRUE(fs::is_directory(stick / "Data/Temp"));
  // Nothing was made on the host.
  EXPECT_FALSE(fs::exists(home / "Quillora"));
  EXPECT_FALSE(fs::exists(home / ".local"));
  SetPortableInstallation(false, "");
  // Leaving portable mode takes effect at once, with no reset in between.
  EXPECT_NE(ComputeTempFolder(), slash(stick / "Data/Temp"));
  // Start-up takes a program on a removable drive for a portable one, with
  // the "Quillora" folder beside it (where a copy installed there keeps its
  // data and settings); on a fixed drive nothing changes.
  EXPECT_FALSE(DetectPortableInstallation([](const std::string&) { return false; }));
  EXPECT_FALSE(IsPortableInstallation());
  // Being static, it can be written by the lambda below without a capture.
  static std::string asked;
  EXPECT_TRUE(DetectPortableInstallation([](const std::string& Path) {
    asked = Path;
    return true;
  }));
  // The question about the drive is asked for the install folder.
  EXPECT_EQ(asked, stick.string());
  EXPECT_TRUE(IsPortableInstallation());
  // Kind 4 was looked up above as "Data". The new place must come through without a call to
  // ResetProgramFolders.
  GetProgramFolder(4, f);
  EXPECT_EQ(f, slash(stick / "Quillora"));
  SetPortableInstallation(false, "");
  SetProgramInstallFolder("");
}

TEST(FolderUtilities, PathsAndEmptiness) {
  std::string p = "/a/b";
  // Adds a slash, despite the name, and only if none is there. An empty path stays empty, since a
  // slash alone would make it the root folder.
  AddTrailingBackslash(p);
  EXPECT_EQ(p, "/a/b/");
  AddTrailingBackslash(p);
  EXPECT_EQ(p, "/a/b/");
  std::string empty;
  AddTrailingBackslash(empty);
  EXPECT_EQ(empty, "");

  // The old content must go, and the slashes at both ends must not produce empty parts.
  std::vector<std::string> parts = {"stale"};
  SplitFolderPath("/home/user/Quillora/", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"home", "user", "Quillora"}));
  SplitFolderPath("", parts);
  EXPECT_TRUE(parts.empty());

  auto dir = testsupport::TempDir("folder-utils");
  std::string deep = (dir / "x/y/z/").string();
  EXPECT_TRUE(ForceFolders(deep));
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_FALSE(FolderExists((dir / "nope").string()));
  write(dir / "file", "x");
  // A file in the middle of the path makes the call return false.
  EXPECT_FALSE(ForceFolders((dir / "file/sub").string()));
  EXPECT_TRUE(IsFolderEmpty((dir / "x/y/z").string()));
  // A subfolder alone makes a folder count as not empty, while a missing folder counts as empty.
  EXPECT_FALSE(IsFolderEmpty((dir / "x").string()));
  EXPECT_TRUE(IsFolderEmpty((dir / "missing").string()));

  fs::create_directories(dir / "r/empty1");
  fs::create_directories(dir / "r/full");
  write(dir / "r/full/f", "1");
  RemoveEmptySubfolders((dir / "r").string());
  EXPECT_FALSE(fs::exists(dir / "r/empty1"));
  EXPECT_TRUE(fs::exists(dir / "r/full/f"));

  // The one file holds a single byte, so a multiple of 512 shows that disk blocks are counted, not
  // content.
  auto size = GetFolderDiskSize((dir / "r").string());
  EXPECT_GT(size, 0);
  EXPECT_EQ(size % 512, 0);
  DeleteFolderTree((dir / "r").string());
  EXPECT_FALSE(fs::exists(dir / "r"));
}

TEST(FolderUtilities, FindFilesRecursiveListsSubfoldersFirst) {
  auto dir = testsupport::TempDir("find-files");
  write(dir / "a.txt", "");
  write(dir / "B.TXT", "");
  write(dir / "c.rtf", "");
  write(dir / "sub/d.txt", "");
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "norhyme/deeper");
  write(dir / "norhyme/e.rtf", "");
  std::vector<std::string> list;
  FindFilesRecursive(dir.string(), "*.txt", list, true);
  // The pattern ignores case, so B.TXT matches, and it sorts before a.txt because capitals come
  // first in byte order. Folders with nothing in them are listed with a trailing slash. "norhyme"
  // is not listed itself: it has no matching file but is not empty.
  EXPECT_EQ(list, (std::vector<std::string>{slash(dir / "empty"), slash(dir / "norhyme/deeper"),
                                            (dir / "sub/d.txt").string(), (dir / "B.TXT").string(),
                                            (dir / "a.txt").string()}));
  list.clear();
  FindFilesRecursive((dir / "empty").string(), "*.*", list, true);
  EXPECT_TRUE(list.empty());  // never the starting folder itself
}

TEST(CopyFolderTree, IntoItsOwnSubfolderCopiesWhatWasThere) {
  auto dir = testsupport::TempDir("copy-tree");
  write(dir / "src/one.txt", "1");
  write(dir / "src/inner/two.txt", "2");
  // The target lies inside the source, so the list of what to copy must be fixed before the target
  // appears, or the copy would go on into itself.
  ASSERT_TRUE(CopyFolderTree((dir / "src").string(), (dir / "src/inner/copy").string(), false, false));
  EXPECT_EQ(read(dir / "src/inner/copy/one.txt"), "1");
  EXPECT_EQ(read(dir / "src/inner/copy/inner/two.txt"), "2");
  EXPECT_FALSE(fs::exists(dir / "src/inner/copy/inner/copy"));
}

TEST(CopyFolderTree, MoveNeverDropsASourceThatWasNotCopied) {
  auto dir = testsupport::TempDir("move-tree");
  write(dir / "src/new.txt", "new");
  write(dir / "src/same.txt", "same");
  write(dir / "src/differs.txt", "mine");
  write(dir / "dst/same.txt", "same");
  write(dir / "dst/differs.txt", "older");
  // The third argument allows overwriting and the fourth removes copied sources. The result is
  // false because differs.txt could not be moved, although the other two files were dealt with.
  EXPECT_FALSE(CopyFolderTree((dir / "src").string(), (dir / "dst").string(), false, true));
  EXPECT_EQ(read(dir / "dst/new.txt"), "new");
  EXPECT_FALSE(fs::exists(dir / "src/new.txt"));
  EXPECT_FALSE(fs::exists(dir / "src/same.txt"));   // the destination holds the same file
  EXPECT_EQ(read(dir / "src/differs.txt"), "mine");  // kept: not copied
  EXPECT_EQ(read(dir / "dst/differs.txt"), "older");

  // With overwriting allowed, the one file left from the first call is moved as well.
  EXPECT_TRUE(CopyFolderTree((dir / "src").string(), (dir / "dst").string(), true, true));
  EXPECT_EQ(read(dir / "dst/differs.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir / "src/differs.txt"));
}

TEST(FolderUtilities, ShellFoldersAndTheRecycleBin) {
  auto home = testsupport::TempDir("shell-folders");
  ScopedEnv h("HOME", home.string());
  ScopedEnv c("XDG_CONFIG_HOME", (home / ".config").string());
  ScopedEnv d("XDG_DATA_HOME", (home / ".local/share").string());
  std::string folder;
  GetShellFolderPath(0x001A, folder);  // CSIDL_APPDATA, made when missing
  // Unlike the results of GetProgramFolder, this path has no slash at its end.
  EXPECT_EQ(folder, (home / ".config").string());
  EXPECT_TRUE(fs::is_directory(folder));
  GetShellFolderPath(0x7777, folder);
  EXPECT_EQ(folder, "");

  // Deleting to the recycle bin moves the file into the desktop's trash.
  write(home / "doc" / "old.rtf", "{\\rtf1 old}");
  // The desktop trash keeps the file under "files" and a record under "info". XDG_DATA_HOME, set
  // above, decides where that trash is.
  ASSERT_TRUE(DeleteToRecycleBin((home / "doc" / "old.rtf").string()));
  EXPECT_FALSE(fs::exists(home / "doc" / "old.rtf"));
  EXPECT_EQ(read(home / ".local/share/Trash/files/old.rtf"), "{\\rtf1 old}");
  EXPECT_TRUE(fs::exists(home / ".local/share/Trash/info/old.rtf.trashinfo"));
  // What cannot go there stays where it is.
  EXPECT_FALSE(DeleteToRecycleBin((home / "doc" / "missing.rtf").string()));
  EXPECT_FALSE(DeleteToRecycleBin(""));
}
