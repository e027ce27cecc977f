// The command line: files and switches, the start-up mode and the switches a
// relaunch would pass.
#include <filesystem>

#include "tests/ui/shell/ShellFixture.h"
#include "ui/shell/CommandLine.h"

namespace {
std::string Abs(const std::string& Name) { return std::filesystem::absolute(Name).lexically_normal().string(); }
}  // namespace

TEST(CommandLine, SplitsFilesFromSwitchesAndFixesTheStartUpMode) {
  struct TCase {
    std::vector<std::string> Args;
    std::vector<std::string> Files;
    std::uint8_t Mode;
    std::string Relaunch;
  };
  const TCase cases[] = {
      {{}, {}, smNothing, ""},
      {{"a.rtf", "b.doc"}, {Abs("a.rtf"), Abs("b.doc")}, smOpen, ""},
      {{"-p", "a", "b"}, {Abs("a"), Abs("b")}, smPrint, " -p"},
      {{"-Print", "a"}, {Abs("a")}, smPrint, " -Print"},
      // "PrintTo": the document and the printer, nothing else is parsed.
      {{"-pt", "doc", "printer"}, {Abs("doc")}, smPrint, ""},
      {{"-pt"}, {}, smNothing, ""},
      {{"-dss", "-pt", "doc", "printer"}, {Abs("doc")}, smPrint, ""},
      // A value switch at the end has no value; one before an empty argument swallows it.
      {{"a", "-assoc"}, {Abs("a")}, smOpen, " -assoc"},
      {{"-sfn", "", "a"}, {Abs("a")}, smOpen, " -sfn"},
      {{"-sfn", "my.ini", "-dss"}, {}, smNothing, " -sfn \"my.ini\" -dss"},
      // Switches begin with "-" only: an absolute path is a file.
      {{"/home/user/p"}, {"/home/user/p"}, smOpen, ""},
      {{"-n", "/tmp/x.rtf"}, {"/tmp/x.rtf"}, smOpen, " -n"},
      // An unknown switch is passed on and takes no value.
      {{"-zz", "a"}, {Abs("a")}, smOpen, " -zz"},
  };
  for (const TCase& c : cases) {
    std::string shown;
    for (const auto& a : c.Args) shown += "[" + a + "]";
    TCommandLine line = ParseCommandLine(c.Args);
    EXPECT_EQ(line.StartupFiles, c.Files) << shown;
    EXPECT_EQ(line.StartupMode, c.Mode) << shown;
    EXPECT_EQ(line.RelaunchSwitches, c.Relaunch) << shown;
  }
  EXPECT_EQ(ParseCommandLine({"-pt", "doc", "Office Printer"}).PrintToPrinter, "Office Printer");
}

TEST(CommandLine, FileNamesAreShortenedToHalfTheScreenWithinLimits) {
  EXPECT_EQ(FileNameShorteningWidth(400), 300);
  EXPECT_EQ(FileNameShorteningWidth(1280), 640);
  EXPECT_EQ(FileNameShorteningWidth(3840), 800);
}
