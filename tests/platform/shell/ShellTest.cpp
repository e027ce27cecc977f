#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shell/Shell.h"
#include "tests/support/TestSupport.h"

namespace {

struct Launch {
  std::vector<std::string> argv;
  std::string directory;
};

// Records launches instead of running anything.
class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = SetShellSpawner([this](const std::vector<std::string>& argv, const std::string& dir) {
      launches.push_back({argv, dir});
      return result;
    });
    dir = testsupport::TempDir("shell-execute");
  }
  void TearDown() override { SetShellSpawner(previous); }
  std::string makeFile(const std::string& name) {
    std::ofstream((dir / name).string()) << "x";
    return (dir / name).string();
  }

  std::vector<Launch> launches;
  int result = 0;
  TShellSpawner previous;
  std::filesystem::path dir;
};

}  // namespace

TEST_F(ShellExecuteTest, HandsTheTargetToXdgOpenAsOneArgument) {
  std::string odd = makeFile("a;b $(touch x) `y` 'q' \"z\".txt");
  makeFile("page.htm");
  struct Case {
    std::string target, passedAs;
  };
  const Case cases[] = {
      {"https://example.com/?q=a&b=c", "https://example.com/?q=a&b=c"},
      {"MAILTO:someone@example.com", "MAILTO:someone@example.com"},
      {odd, odd},
      // A "file:" URL of an existing file, with escapes and the local host.
      {"file://localhost" + dir.string() + "/a%3Bb%20%24(touch%20x)%20%60y%60%20'q'%20%22z%22.txt",
       "file://localhost" + dir.string() + "/a%3Bb%20%24(touch%20x)%20%60y%60%20'q'%20%22z%22.txt"},
      {"file://otherhost/x", "file://otherhost/x"},
      // The fragment and query of a page's address are not part of its file.
      {"file://" + odd.substr(0, odd.rfind('/')) + "/page.htm#Measurements",
       "file://" + odd.substr(0, odd.rfind('/')) + "/page.htm#Measurements"},
      {"file://" + odd.substr(0, odd.rfind('/')) + "/page.htm?a=1", "file://" + odd.substr(0, odd.rfind('/')) + "/page.htm?a=1"},
  };
  for (const Case& c : cases) {
    launches.clear();
    EXPECT_GT(ShellExecuteA(nullptr, "open", c.target.c_str(), nullptr, nullptr, 1), 32) << c.target;
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"xdg-open", c.passedAs}));
  }
}

TEST_F(ShellExecuteTest, RelativeNamesComeFromTheWorkingFolder) {
  makeFile("-rf");
  std::string folder = dir.string();
  EXPECT_GT(ShellExecuteA(nullptr, nullptr, "-rf", "", folder.c_str(), 1), 32);
  ASSERT_EQ(launches.size(), 1u);
  // A leading "-" would be taken for an option of the launcher.
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"xdg-open", "./-rf"}));
  EXPECT_EQ(launches[0].directory, folder);
}

TEST_F(ShellExecuteTest, Failures) {
  std::string file = makeFile("doc.rtf");
  std::string missing = (dir / "missing.rtf").string();
  EXPECT_EQ(ShellExecuteA(nullptr, "open", missing.c_str(), nullptr, nullptr, 1), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, 1), SE_ERR_FNF);
  std::string missingURL = "file://" + missing;
  EXPECT_EQ(ShellExecuteA(nullptr, "open", missingURL.c_str(), nullptr, nullptr, 1), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteA(nullptr, "print", file.c_str(), nullptr, nullptr, 1), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteA(nullptr, "open", file.c_str(), "--extra", nullptr, 1), SE_ERR_NOASSOC);
  EXPECT_TRUE(launches.empty());
  result = ENOENT;  // no xdg-open on the machine
  EXPECT_EQ(ShellExecuteA(nullptr, "OPEN", file.c_str(), nullptr, nullptr, 1), SE_ERR_NOASSOC);
}

TEST(ShellTargetHasScheme, SchemesAndDriveLetters) {
  EXPECT_TRUE(ShellTargetHasScheme("https://x"));
  EXPECT_TRUE(ShellTargetHasScheme("mailto:a@b"));
  EXPECT_TRUE(ShellTargetHasScheme("svn+ssh://x"));
  EXPECT_FALSE(ShellTargetHasScheme("C:\\x"));
  EXPECT_FALSE(ShellTargetHasScheme("/home/u/a:b"));
  EXPECT_FALSE(ShellTargetHasScheme("1ab:x"));
}

TEST(SpawnDetached, StartsWithAnArgumentVector) {
  EXPECT_EQ(SpawnDetached({"true", "; false"}, ""), 0);
  EXPECT_EQ(SpawnDetached({"quillora-no-such-program"}, ""), ENOENT);
  EXPECT_EQ(SpawnDetached({}, ""), EINVAL);
}

// A launched program must not hold our descriptors (open documents, sockets):
// the pipe's write end is ours alone, so the read end sees its end at once
// although the launched program still runs.
TEST(SpawnDetached, LaunchedProgramInheritsNoDescriptors) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // deliberately without close-on-exec
  ASSERT_EQ(SpawnDetached({"sleep", "1"}, ""), 0);
  ::close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 500), 1) << "the launched program kept the pipe open";
  char c;
  EXPECT_EQ(::read(fds[0], &c, 1), 0);
  ::close(fds[0]);
}
