// The hand-off to an outside e-book converter: only an installed one is
// started, with the book as one argument, through an argument vector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ui/Folders.h"
#include "formats/web/EbookConverter.h"
#include "platform/shell/Shell.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// A program folder and a data folder of the test's own, and a spawner that records.
struct TConverterScope {
  std::vector<std::vector<std::string>> Started;
  fs::path Program = TempDir("converter-program");
  fs::path Data = TempDir("converter-data");
  std::string SavedInstall = GetProgramInstallFolder();
  TConverterScope() {
    setenv("XDG_DATA_HOME", Data.c_str(), 1);
    SetProgramInstallFolder(Program.string());
    ResetProgramFolders();
    SetShellSpawner([this](const std::vector<std::string>& Argv, const std::string&) {
      Started.push_back(Argv);
      return 0;
    });
  }
  ~TConverterScope() {
    SetShellSpawner({});
    SetProgramInstallFolder(SavedInstall);
    unsetenv("XDG_DATA_HOME");
    ResetProgramFolders();
  }
  void Install(const fs::path& Folder) {
    fs::create_directories(Folder);
    std::ofstream(Folder / "kindlegen") << "#!/bin/sh\n";
    fs::permissions(Folder / "kindlegen", fs::perms::owner_all);
  }
};

}  // namespace

TEST(EbookConverter, ArgumentsKeepTheBookWhole) {
  const struct {
    const char* CmdLine;
    const char* Book;
    std::vector<std::string> Args;
  } cases[] = {
      {"\"%1\"", "/tmp/a b.epub", {"/tmp/a b.epub"}},
      {"%1", "/tmp/a \"b\" c.epub", {"/tmp/a \"b\" c.epub"}},
      {"-c1 \"%1\" -o out.mobi", "x y.epub", {"-c1", "x y.epub", "-o", "out.mobi"}},
      {"%1;rm -rf ~", "b.epub", {"b.epub;rm", "-rf", "~"}},  // no shell reads it
      {"", "b.epub", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(EbookConverterArguments(c.CmdLine, c.Book), c.Args) << c.CmdLine;
}

TEST(EbookConverter, OnlyAnInstalledConverterIsStarted) {
  TConverterScope scope;
  EXPECT_FALSE(RunKindleGen("/tmp/book.epub"));
  EXPECT_TRUE(scope.Started.empty()) << "nothing is started, nothing downloaded";

  // One the user put into the data folder.
  scope.Install(scope.Data / "Quillora");
  const std::string book = "/tmp/my \"best\" book; $(echo).epub";
  EXPECT_TRUE(RunKindleGen(book));
  ASSERT_EQ(scope.Started.size(), 1u);
  EXPECT_EQ(scope.Started[0], (std::vector<std::string>{(scope.Data / "Quillora" / "kindlegen").string(), book}));

  // The one beside the program comes first.
  scope.Install(scope.Program);
  EXPECT_TRUE(RunKindleGen(book));
  ASSERT_EQ(scope.Started.size(), 2u);
  EXPECT_EQ(scope.Started[1][0], (scope.Program / "kindlegen").string());
}
