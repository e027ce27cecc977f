// The offer to download missing spellcheckers, as the program installs it,
// against a local download site: each language met without a checker is
// offered once; an accepted one is saved in the download folder and the user
// told where, and the program goes on running.
#include "tests/app/SpellcheckerDownloadTest.h"

#if QUILLORA_TEST_HTTPS

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ProgramHooks.h"
#include "app/SpellcheckerDownloads.h"
#include "core/utils/Locale.h"
#include "proofing/SpellcheckManager.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/downloads/LocalHttpsServer.h"
#include "tests/ui/shell/ShellFixture.h"
#include "files/DocFormats.h"
#include "proofing/SpellcheckSession.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

namespace fs = std::filesystem;

class SpellcheckerDownloadTest : public ShellTest {
 protected:
  void SetUp() override {
    if (!TestCertificate().Made) GTEST_SKIP() << "the openssl tool is needed to make a certificate";
    ShellTest::SetUp();
    InstallProgram();
    ASSERT_TRUE(Server.Running());
    SetSpellcheckerDownloadSite(Server.Url("/"));
    const fs::path config = testsupport::TempDir("spelldlconfig");
    Downloads = testsupport::TempDir("spelldldownloads");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << Downloads.string() << "\"\n";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    SavedConfig = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SetSpellcheckerDownloadSite("");
    setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
    FreeSpellcheckGlobals();
    ShellTest::TearDown();
  }
  TTrustTestCertificate Trust;
  TLocalHttpsServer Server;
  fs::path Downloads;
  std::string SavedConfig;
};

std::string read(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(SpellcheckerDownloadTest, EachMissingLanguageIsOfferedOnceAndAnAcceptedOneSaved) {
  TServedFile german;
  german.Body = "the German spellchecker";
  Server.Serve("/download/spellcheck/quillora_spellcheck_de_new.exe", german);
  // No checkers at all: German and Russian text ask for theirs; a language
  // without a download (Japanese) is never queued.
  TSpellcheckFolder folder;
  TSpellcheckManager& manager = GetSpellcheckManager();
  manager.LoadDefinitions();
  for (const std::int32_t lang : {1031, 1049, 1041, 1031}) EXPECT_EQ(manager.GetChecker(lang, false), nullptr);
  ASSERT_EQ(manager.MissingLanguages, (std::vector<std::int32_t>{1031, 1049}));

  // Yes to German, No to Russian.
  Host.Answers = {mrYes, mrNo};
  const auto offer = PassHooks().OfferSpellcheckerDownloads;
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer()) << "the program never closes for a download";
  ASSERT_EQ(Host.Shown.size(), 3u);
  EXPECT_NE(Host.Shown[0].find("No spellchecker is installed for language German"), std::string::npos)
      << Host.Shown[0];
  EXPECT_NE(Host.Shown[0].find("Would you like to download and install it now?"), std::string::npos);
  const fs::path saved = Downloads / "quillora_spellcheck_de_new.exe";
  EXPECT_NE(Host.Shown[1].find(saved.string()), std::string::npos) << Host.Shown[1];
  EXPECT_NE(Host.Shown[2].find("language Russian"), std::string::npos) << Host.Shown[2];
  EXPECT_EQ(read(saved), german.Body);
  EXPECT_TRUE(PendingProgramPath.empty()) << "nothing downloaded is run";
  ASSERT_EQ(Server.Seen().size(), 1u);
  EXPECT_EQ(Server.Seen()[0].Path, "/download/spellcheck/quillora_spellcheck_de_new.exe");

  // Offered languages are not asked about again; a new one is.
  Host.Shown.clear();
  EXPECT_FALSE(offer());
  EXPECT_TRUE(Host.Shown.empty());
  EXPECT_EQ(manager.GetChecker(1036, false), nullptr);
  Host.Answers = {mrYes};  // Yes to French, which the site does not have
  EXPECT_FALSE(offer());
  ASSERT_GE(Host.Shown.size(), 2u);
  EXPECT_NE(Host.Shown[0].find("language French"), std::string::npos) << Host.Shown[0];
  EXPECT_NE(Host.Shown[1].find("could not be downloaded"), std::string::npos) << Host.Shown[1];
  EXPECT_FALSE(fs::exists(Downloads / "quillora_spellcheck_fr.exe"));
}

// The Spellcheck command meets German text without a checker: the first
// session offers the download, a later one only warns.
TEST_F(SpellcheckerDownloadTest, TheSpellcheckCommandOffersTheDownloadThenWarns) {
  TSpellcheckFolder folder;
  const std::string file = (fs::path(HomeDir) / "german.rtf").string();
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\pard\\plain\\lang1031 Guten Tag\\par}";
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.OpenDocument(file, dfDetect, 0));
  TDoc* doc = d.FindDocument(file, true);
  ASSERT_NE(doc, nullptr);
  Host.Shown.clear();
  Host.Answers = {mrNo};  // not now
  RunSpellcheckSession(*doc, false);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_NE(Host.Shown[0].find("Would you like to download and install it now?"), std::string::npos)
      << Host.Shown[0];
  for (const std::string& m : Host.Shown)
    EXPECT_NE(m, "No spellchecker is installed for language German (Germany).") << "the offer, not the warning";
  Host.Shown.clear();
  RunSpellcheckSession(*doc, false);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown[0], "No spellchecker is installed for language German (Germany).");
}

#endif
