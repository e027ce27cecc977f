// Removing an installed copy: only what the install log names inside the
// installation folder, links themselves and never their targets, folders
// only when empty, and nothing without a log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"
#include "ui/shell/Uninstall.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made first, because an ofstream does not create them and would fail without a
// word.
void touch(const fs::path& P, const std::string& Text = "x") {
  fs::create_directories(P.parent_path());
  std::ofstream(P) << Text;
}

TEST(UninstallTest, OnlyLoggedPathsInsideTheInstallationGo) {
  const fs::path root = testsupport::TempDir("uninstall");
  const fs::path inst = root / "inst";
  // This file and the Quillora folder below differ only in case, so the test needs a
  // case-sensitive file system.
  touch(inst / "quillora");
  touch(inst / "Quillora/Templates/Normal.rtf");
  touch(inst / "Quillora/user-added.rtf");  // not logged: stays, and so does its folder
  touch(root / "outside.txt");
  touch(root / "target.txt");
  fs::create_symlink(root / "target.txt", inst / "link.txt");
  // Through this link, inst/up/outside.txt starts with the installation's path as text yet names
  // root/outside.txt, so comparing prefixes alone would let it through.
  fs::create_directory_symlink(root, inst / "up");
  // The temporary stream closes at the end of the statement, so the log is complete before it is
  // read. Folders are logged ahead of their contents, so removing in log order would find
  // Templates still full.
  std::ofstream(inst / "Install.log")
      << "Made Dir: " << inst.string() << "/Quillora\r\n"
      << "Made Dir: " << inst.string() << "/Quillora/Templates\r\n"
      << "File Copy: " << inst.string() << "/quillora\r\n"
      << "File Copy: " << inst.string() << "/Quillora/Templates/Normal.rtf\r\n"
      << "File Copy: " << inst.string() << "/link.txt\r\n"
      << "File Copy: " << root.string() << "/outside.txt\r\n"
      << "File Copy: " << inst.string() << "/../outside.txt\r\n"
      << "File Copy: " << inst.string() << "/up/outside.txt\r\n"
      << "File Copy: " << inst.string() << "/gone.txt\r\n"
      << "Something else\r\n";
  std::vector<std::string> skipped;
  ASSERT_TRUE(RemoveInstalledFiles(inst.string(), &skipped));
  EXPECT_FALSE(fs::exists(inst / "quillora"));
  EXPECT_FALSE(fs::exists(inst / "Quillora/Templates"));
  EXPECT_TRUE(fs::exists(inst / "Quillora/user-added.rtf"));
  // symlink_status looks at the link itself; plain exists would follow it to target.txt.
  EXPECT_FALSE(fs::exists(fs::symlink_status(inst / "link.txt")));
  EXPECT_TRUE(fs::exists(root / "target.txt"));
  EXPECT_TRUE(fs::exists(root / "outside.txt"));
  EXPECT_FALSE(fs::exists(inst / "Install.log"));
  // The three are the entries reaching outside.txt: directly, through .. and through up. The
  // missing gone.txt adds nothing.
  EXPECT_EQ(skipped.size(), 3u);
}

TEST(UninstallTest, NoLogTouchesNothing) {
  const fs::path inst = testsupport::TempDir("uninstall-nolog");
  touch(inst / "quillora");
  EXPECT_FALSE(RemoveInstalledFiles(inst.string()));
  EXPECT_TRUE(fs::exists(inst / "quillora"));
}

}  // namespace
