/*
 * Moves two files of the same name and a folder into a trash below a temporary XDG_DATA_HOME, then
 * checks what lands there. Each item should arrive under "files", with a matching ".trashinfo"
 * record under "info" that keeps its old path. The variable is process-wide, so it is set before
 * the first trash call and put back at the end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/shell/Trash.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

TEST(MoveToTrash, KeepsARecordToRestoreFrom) {
  auto root = testsupport::TempDir("trash");
  // An unset variable and an empty one both become "" here, and both end up unset at the end.
  std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", (root / "data").string().c_str(), 1);

  fs::create_directories(root / "docs" / "folder");
  std::ofstream(root / "docs" / "my file.rtf") << "text";
  std::ofstream(root / "docs" / "folder" / "inner.txt") << "x";
  ASSERT_EQ(TrashFolderFor((root / "docs" / "my file.rtf").string()), (root / "data" / "Trash").string());

  ASSERT_EQ(MoveToTrash((root / "docs" / "my file.rtf").string()), 0);
  EXPECT_FALSE(fs::exists(root / "docs" / "my file.rtf"));
  EXPECT_EQ(testsupport::ReadFile(root / "data/Trash/files/my file.rtf"), "text");
  std::string info = testsupport::ReadFile(root / "data/Trash/info/my file.rtf.trashinfo");
  // The first 18 characters are "[Trash Info]" and its newline (13) plus "Path=" (5).
  EXPECT_EQ(info.substr(0, 18), "[Trash Info]\nPath=");
  EXPECT_NE(info.find("/docs/my%20file.rtf\nDeletionDate="), std::string::npos);
  // The trash holds private files, so group and others get no permission bits at all.
  EXPECT_EQ(fs::status(root / "data/Trash").permissions() & fs::perms::all, fs::perms::owner_all);

  // A second file of the same name gets a name of its own; folders go whole.
  std::ofstream(root / "docs" / "my file.rtf") << "second";
  ASSERT_EQ(MoveToTrash((root / "docs" / "my file.rtf").string()), 0);
  // The number follows the whole name, extension included, and the record uses the same numbered
  // name.
  EXPECT_EQ(testsupport::ReadFile(root / "data/Trash/files/my file.rtf.2"), "second");
  EXPECT_TRUE(fs::exists(root / "data/Trash/info/my file.rtf.2.trashinfo"));
  ASSERT_EQ(MoveToTrash((root / "docs" / "folder").string()), 0);
  EXPECT_TRUE(fs::exists(root / "data/Trash/files/folder/inner.txt"));

  EXPECT_EQ(MoveToTrash((root / "docs" / "missing").string()), ENOENT);
  EXPECT_EQ(MoveToTrash(""), ENOENT);

  if (oldData.empty()) {
    ::unsetenv("XDG_DATA_HOME");
  } else {
    ::setenv("XDG_DATA_HOME", oldData.c_str(), 1);
  }
}
