// The Spellcheck command's walk through the headers and footers with the
// program's own commands: every header and then every footer is checked, from
// the first section's on, whether the session began in the body or in a
// later section's header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ProgramHooks.h"
#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckSession.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/DocDispatcher.h"

namespace {

class HeaderFooterSpellcheckTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
    savedFlags = Options.Spellcheck.Flags2;
  }
  void TearDown() override {
    SpellcheckSessionHooks().AskWord = savedAsk;
    FreeSpellcheckGlobals();
    Options.Spellcheck.Flags2 = savedFlags;
    ShellTest::TearDown();
  }
  // Opens a document of two sections, each with a header and a footer that
  // hold one misspelt word; the words the session asks about are recorded.
  TDoc* OpenTwoSections() {
    TSpellcheckFolder::Lexicon(folder.User, "en.zlx", {"body", "one", "two", "header", "footer"});
    folder.Definition("en.asc", "Language=1033", {"en.zlx"});
    Options.Spellcheck.Flags2 = 0x20;
    const std::string file = (std::filesystem::path(HomeDir) / "sections.rtf").string();
    std::ofstream(file, std::ios::binary)
        << "{\\rtf1\\ansi\\deflang1033\\plain\\lang1033"
           "{\\header\\pard\\plain\\lang1033 header one hdrone\\par}{\\footer\\pard\\plain\\lang1033 footer one ftrone\\par}"
           "\\pard\\plain\\lang1033 body one\\par\\sect\\sectd"
           "{\\header\\pard\\plain\\lang1033 header two hdrtwo\\par}{\\footer\\pard\\plain\\lang1033 footer two ftrtwo\\par}"
           "\\pard\\plain\\lang1033 body two\\par}";
    if (!Start({"-dss", "-n"})) return nullptr;
    TDocDispatcher& d = *GetDocDispatcher();
    if (!d.OpenDocument(file, dfDetect, 0)) return nullptr;
    savedAsk = SpellcheckSessionHooks().AskWord;
    SpellcheckSessionHooks().AskWord = [this](TSpellcheckDialogRequest& Q) {
      Asked.push_back(Q.Word);
      return sdLeave;
    };
    return d.FindDocument(file, true);
  }
  TSpellcheckFolder folder;
  std::vector<std::string> Asked;
  std::function<int(TSpellcheckDialogRequest&)> savedAsk;
  std::uint16_t savedFlags = 0;
};

}  // namespace

TEST_F(HeaderFooterSpellcheckTest, FromTheBodyEveryHeaderThenEveryFooter) {
  TDoc* doc = OpenTwoSections();
  ASSERT_NE(doc, nullptr);
  Host.Answers = {mrYes};  // the headers and footers too
  RunSpellcheckSession(*doc, false);
  EXPECT_EQ(Asked, (std::vector<std::string>{"hdrone", "hdrtwo", "ftrone", "ftrtwo"}));
  EXPECT_EQ(doc->EditedHeaderFooter, nullptr) << "header and footer editing is off again";
}

TEST_F(HeaderFooterSpellcheckTest, FromALaterHeaderTheEarlierOnesAreCheckedToo) {
  TDoc* doc = OpenTwoSections();
  ASSERT_NE(doc, nullptr);
  // Into the second section's header.
  CommandManager().Execute(7200);
  ASSERT_NE(doc->EditedHeaderFooter, nullptr);
  CommandManager().Execute(7401);
  Host.Answers = {mrYes};  // the other headers and footers
  RunSpellcheckSession(*doc, false);
  EXPECT_EQ(Asked, (std::vector<std::string>{"hdrtwo", "hdrone", "ftrone", "ftrtwo"}));
}
