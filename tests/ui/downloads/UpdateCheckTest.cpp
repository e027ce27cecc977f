// The update check's logic: the information file, versions, the monthly due
// date, the package's name, and the migration after an update.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/utils/DateTime.h"
#include "tests/support/TestSupport.h"
#include "ui/shell/UpdateCheck.h"

namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first, so tests can name nested paths directly. Binary mode
// keeps the \r\n endings as given, and inserting a std::string writes its full length, so the zero
// bytes of a stamp survive. The temporary stream closes at the end of the statement, so the file
// is complete before anything reads it.
void writeFile(const fs::path& Path, const std::string& Text) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

// The stamp as its raw eight bytes in the machine's own byte order, which is also the whole
// content of an install_stamp file.
std::string stampBytes(double Stamp) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &Stamp, 8);
  return s;
}

// A section header of the update log: "*" and the stamp's bytes in memory order, two hex digits
// each, high half first. On a little-endian machine 100.0 gives "*0000000000005940".
std::string stampHeader(double Stamp) {
  static const char digits[] = "0123456789ABCDEF";
  std::string h = "*";
  // The bytes must be unsigned: 150.0 contains the byte C0, which as a signed char would shift to
  // -4 and index before the table.
  for (unsigned char b : stampBytes(Stamp)) {
    h += digits[b >> 4];
    h += digits[b & 15];
  }
  return h;
}

TEST(UpdateCheckTest, VersionsCompareInSixtyFourBits) {
  EXPECT_EQ(VersionNumber("3.2.14.0"), 30214000);
  EXPECT_EQ(VersionNumber("3.2.14.1"), 30214001);
  EXPECT_EQ(VersionNumber("999.999.999.999"), 999LL * 10000000 + 999LL * 100000 + 999LL * 1000 + 999);
  EXPECT_GT(VersionNumber("999.999.999.999"), VersionNumber("3.2.14.0"));
  EXPECT_EQ(VersionNumber("3.x.14"), 30014000);
  EXPECT_EQ(VersionNumber(""), 0);
}

TEST(UpdateCheckTest, InformationFileListsTheLatestFirst) {
  const fs::path dir = testsupport::TempDir("updinfo");
  struct TCase {
    const char* Name;
    const char* Text;
    bool Newer;
    const char* Latest;
    bool Beta;
  };
  const TCase cases[] = {
      {"none", "[General]\r\nUpdate_Count=0\r\n", false, "", false},
      {"three",
       "[General]\r\nUpdate_Count=3\r\nUpdate_URL=files/setup.tar.gz\r\n"
       "[Update_1]\r\nVersion=3.2.13.0\r\nRelease_Date=20250101\r\nDetails=old\r\n"
       "[Update_2]\r\nVersion=3.2.15.0\r\nRelease_Date=20260301\r\nDetails=fix one||fix two\r\n"
       "[Update_3]\r\nVersion=3.2.16.0\r\nRelease_Date=20260401\r\nDetails=new\r\n",
       true, "3.2.16.0", false},
      {"beta asks", "[General]\r\nUpdate_Count=0\r\nBeta_Version=3.2.14.1\r\n", false, "", true},
      {"own beta", "[General]\r\nUpdate_Count=0\r\nBeta_Version=3.2.14.0\r\n", false, "", false},
      {"count beyond sections", "[General]\r\nUpdate_Count=2147483647\r\n", false, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = dir / "info.tmp";
    writeFile(file, c.Text);
    const TUpdateFindings f = EvaluateUpdateInformation(ReadUpdateInformation(file.string()));
    EXPECT_EQ(f.Newer, c.Newer);
    EXPECT_EQ(f.Latest, c.Latest);
    EXPECT_EQ(f.BetaNewer, c.Beta);
    if (std::string(c.Name) == "three") {
      const std::size_t at16 = f.Details.find("Version 3.2.16.0"), at15 = f.Details.find("Version 3.2.15.0");
      ASSERT_NE(at16, std::string::npos);
      ASSERT_NE(at15, std::string::npos);
      EXPECT_LT(at16, at15);
      EXPECT_EQ(f.Details.find("3.2.13.0"), std::string::npos);
      EXPECT_NE(f.Details.find("fix one\r\nfix two"), std::string::npos);
    }
  }
}

TEST(UpdateCheckTest, MonthlyCheckCountsRealDays) {
  // From 12 December to 10 January is 19 + 10 = 29 days, one short of due; from 11 December it is
  // 30.
  const std::int32_t newYear = DateToDayCount(2027, 1, 10);
  struct TCase {
    std::int32_t Last;
    bool Flag;
    bool Due;
  };
  for (const TCase c : {TCase{DateToDayCount(2026, 12, 12), true, false},  // 29 days
                        TCase{DateToDayCount(2026, 12, 11), true, true},   // 30 days, across New Year
                        TCase{DateToDayCount(2026, 12, 11), false, false},
                        TCase{DateToDayCount(2027, 6, 1), true, false}}) {  // a day after today
    EXPECT_EQ(IsUpdateCheckDue(c.Flag, c.Last, newYear), c.Due) << c.Last;
  }
}

TEST(UpdateCheckTest, PackageNamesStayInTheirFolder) {
  const fs::path dir = testsupport::TempDir("updpkg");
  EXPECT_EQ(UpdatePackageTarget("files/setup.tar.gz", dir.string()), (dir / "setup.tar.gz").string());
  writeFile(dir / "setup.tar.gz", "x");
  // With the first name taken, the number goes before the last extension only, hence "setup.tar
  // (1).gz".
  EXPECT_EQ(UpdatePackageTarget("files/setup.tar.gz", dir.string()), (dir / "setup.tar (1).gz").string());
  // An empty name, "..", a leading dot and a control character each give an empty target instead
  // of a path.
  for (const char* bad : {"files/", "files/..", "a/.hidden", "x/\x01name"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(UpdatePackageTarget(bad, dir.string()), "");
  }
}

// Builds a common and a user tree in a temporary folder. A test fills the public folder, sets both
// stamps and writes the log before it calls MigrateAfterUpdate, then looks at what reached the
// user's documents.
class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = testsupport::TempDir("migration");
    F.LogFolder = (Root / "common").string();
    F.Hidden = (Root / "common/Hidden").string();
    F.Public = (Root / "common/Public").string();
    F.UserData = (Root / "user/data").string();
    F.UserDocs = (Root / "user/docs").string();
    for (const std::string& d : {F.Hidden, F.Public, F.UserData, F.UserDocs}) fs::create_directories(d);
  }
  void Stamps(double User, double Common) {
    writeFile(fs::path(F.UserData) / "install_stamp", stampBytes(User));
    writeFile(fs::path(F.Hidden) / "install_stamp", stampBytes(Common));
  }
  void Log(const std::string& Text) { writeFile(fs::path(F.LogFolder) / "Update.log", Text); }
  bool InDocs(const std::string& Relative) const { return fs::exists(fs::path(F.UserDocs) / Relative); }
  std::string Docs(const std::string& Relative) const {
    return testsupport::ReadFile(fs::path(F.UserDocs) / Relative);
  }

  fs::path Root;
  TMigrationFolders F;
};

TEST_F(MigrationTest, OnlyLaterSectionsAreApplied) {
  writeFile(fs::path(F.Public) / "Templates/a.rtf", "A");
  writeFile(fs::path(F.Public) / "b.rtf", "B");
  Stamps(100, 200);
  // The section stamped 100 equals the user's stamp and counts as already applied; 150 lies
  // between 100 and 200, so only b.rtf is copied.
  Log(stampHeader(100) + "\r\n" + F.Public + "/Templates/a.rtf\r\n\r\n" + stampHeader(150) + "\r\n" + F.Public +
      "/b.rtf\r\n");
  MigrateAfterUpdate(F);
  EXPECT_FALSE(InDocs("Templates/a.rtf"));
  EXPECT_EQ(Docs("b.rtf"), "B");
  // The hidden tree came over: the user's stamp is now the common one, and a
  // second start changes nothing.
  EXPECT_EQ(ReadInstallStamp(F.UserData), 200);
  // With the copy removed, a migration that ran again would show by bringing it back.
  fs::remove(fs::path(F.UserDocs) / "b.rtf");
  MigrateAfterUpdate(F);
  EXPECT_FALSE(InDocs("b.rtf"));
}

TEST_F(MigrationTest, NothingWhenTheCommonStampIsNotLater) {
  writeFile(fs::path(F.Public) / "b.rtf", "B");
  Stamps(200, 200);
  // The section is later than both stamps, so only the equal stamps keep it from being applied.
  Log(stampHeader(300) + "\n" + F.Public + "/b.rtf\n");
  MigrateAfterUpdate(F);
  EXPECT_FALSE(InDocs("b.rtf"));
}

TEST_F(MigrationTest, MarkedLinesCopyOnlyMissingFiles) {
  writeFile(fs::path(F.Public) / "kept.txt", "new");
  writeFile(fs::path(F.Public) / "fresh.txt", "new");
  writeFile(fs::path(F.Public) / "replaced.txt", "new");
  writeFile(fs::path(F.UserDocs) / "kept.txt", "mine");
  writeFile(fs::path(F.UserDocs) / "replaced.txt", "mine");
  Stamps(1, 2);
  // A section stamped the same as the common stamp is still applied. " !" after a path protects
  // the user's own file; the unmarked replaced.txt is overwritten.
  Log(stampHeader(2) + "\n" + F.Public + "/kept.txt !\n" + F.Public + "/fresh.txt !\n" + F.Public +
      "/replaced.txt\n");
  MigrateAfterUpdate(F);
  EXPECT_EQ(Docs("kept.txt"), "mine");
  EXPECT_EQ(Docs("fresh.txt"), "new");
  EXPECT_EQ(Docs("replaced.txt"), "new");
}

TEST_F(MigrationTest, PathsOutsideThePublicFolderAreRefused) {
  writeFile(Root / "secret.txt", "secret");
  writeFile(fs::path(F.Public) / "ok.txt", "ok");
  fs::create_symlink(Root / "secret.txt", fs::path(F.Public) / "link.txt");
  fs::create_directories(fs::path(F.Public) / "sub");
  // By name sub/up/secret.txt lies in the public folder, but the link leads back to the root, so
  // it resolves to the secret file outside.
  fs::create_directory_symlink(Root, fs::path(F.Public) / "sub/up");
  // A folder whose name begins as the public folder's does.
  writeFile(Root / "common/PublicX/x.txt", "x");
  Stamps(1, 2);
  // The one acceptable path comes last, which also shows that a refused line does not end the
  // section.
  Log(stampHeader(2) + "\n" + F.Public + "/../secret.txt\n" + Root.string() + "/secret.txt\n" + F.Public +
      "/link.txt\n" + F.Public + "/sub/up/secret.txt\n" + F.Public + "X/x.txt\n" + "relative/ok.txt\n" +
      F.Public + "/ok.txt\n");
  MigrateAfterUpdate(F);
  std::vector<std::string> copied;
  for (const auto& e : fs::recursive_directory_iterator(F.UserDocs))
    if (e.is_regular_file()) copied.push_back(fs::relative(e.path(), F.UserDocs).string());
  // Comparing the whole list catches a stray file under whatever name or subfolder it was copied
  // to.
  EXPECT_EQ(copied, std::vector<std::string>{"ok.txt"});
}

TEST(UpdateLogTest, MalformedHeadersSkipTheirLines) {
  // A path before the first header, one under a header with too few digits and one under 16
  // characters that are not hex are all dropped. The valid header then starts a section whose
  // blank line and \r leave no trace.
  const auto sections = ParseUpdateLog("/before/header\n*12\n/x\n*" + std::string(16, 'G') + "\n/y\n" +
                                       stampHeader(5) + "\r\n\r\n/z\r\n");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].Stamp, 5);
  EXPECT_EQ(sections[0].Files, std::vector<std::string>{"/z"});
}

}  // namespace
