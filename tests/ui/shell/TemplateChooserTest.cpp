// The template commands with the scripted chooser: a new document from a
// chosen template, a template opened for editing, and a file outside the
// templates folder refused until one inside is chosen.
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FileCommands.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Templates.h"

namespace fs = std::filesystem;

namespace {

using TChooser = THeadlessBackend::TScriptedChooser;

// Runs the template commands from start to end while a script plays the user in the file chooser.
// SetUp starts the program and leaves one template inside the templates folder and one file
// outside it. Each test then fills the script, executes a command, and checks the choosers that
// were opened, the messages shown and the active document. The script has to be in place before
// the command, because the chooser is worked through while the command runs.
class TemplateChooserTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start({"-dss", "-n"}));
    Pump();
    ASSERT_TRUE(EnsureTemplatesFolder());
    // The path ends with a slash, so names are simply appended to it.
    Folder = GetTemplatesFolder();
    // An output stream creates a file but no folder, so the subfolder has to exist first.
    fs::create_directories(Folder + "Letters");
    std::ofstream(Folder + "Letters/Memo.rtf") << "{\\rtf1\\ansi Memo template\\par}";
    Outside = testsupport::TempDir("template-outside");
    std::ofstream(Outside / "Stray.rtf") << "{\\rtf1\\ansi Stray\\par}";
  }
  THeadlessBackend& backend() { return *HeadlessBackend(); }
  std::string Folder;
  fs::path Outside;
};

TEST_F(TemplateChooserTest, ANewDocumentComesFromATemplateChosenInsideTheFolder) {
  // With no template remembered, the chooser has to start in the templates folder itself.
  Options.Internal.LastUsedDocTemplate.clear();
  Host.Shown.clear();
  std::string firstFolder;
  // The first two steps accept the stray file. It is refused with a message and a second chooser
  // opens, in which the last two steps accept Memo.rtf.
  backend().FileChooserScript = {[&](TChooser& c) {
                                   firstFolder = c.State.Folder;
                                   c.ChangeFolder(Outside.string());
                                   c.Select({"Stray.rtf"});
                                 },
                                 [](TChooser& c) { c.Accept(); },
                                 [&](TChooser& c) {
                                   c.ChangeFolder(Folder + "Letters");
                                   c.Select({"Memo.rtf"});
                                 },
                                 [](TChooser& c) { c.Accept(); }};
  const std::int32_t before = GetDocDispatcher()->Count();
  CommandManager().Execute(CmdNewFromTemplate);
  ASSERT_EQ(backend().FileChoosers.size(), 2u) << "the stray file brought the dialog back";
  EXPECT_EQ(backend().FileChoosers[0]->Request.Title, u"Create Document From Template");
  // The chooser reports its folder without the closing slash, so one is added for the comparison.
  EXPECT_EQ(firstFolder + "/", Folder);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("Document templates should be stored under this folder"), std::string::npos);
  // The template is remembered relative to the templates folder, with its subfolder.
  EXPECT_EQ(Options.Internal.LastUsedDocTemplate, "Letters/Memo.rtf");
  ASSERT_EQ(GetDocDispatcher()->Count(), before + 1);
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->FileName.empty() || doc->FileName.find("Memo") == std::string::npos) << "a new, untitled document";
  EXPECT_NE(std::string(doc->GetPar(0)->CharText().View()).find("Memo template"), std::string::npos);
}

TEST_F(TemplateChooserTest, ATemplateOpensForEditingProposedFromLastTime) {
  // The remembered subfolder should be where the chooser starts. The script relies on this: it
  // selects Memo.rtf without changing the folder.
  Options.Internal.LastUsedDocTemplate = "Letters/Memo.rtf";
  std::string proposedFolder;
  backend().FileChooserScript = {[&](TChooser& c) {
                                   proposedFolder = c.State.Folder;
                                   c.Select({"Memo.rtf"});
                                 },
                                 [](TChooser& c) { c.Accept(); }};
  CommandManager().Execute(CmdDocumentTemplates);
  ASSERT_EQ(backend().FileChoosers.size(), 1u);
  EXPECT_EQ(backend().FileChoosers[0]->Request.Title, u"Choose Document Template");
  EXPECT_EQ(proposedFolder + "/", Folder + "Letters/");
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  // Here the document is the template file itself, unlike a new document made from it, which must
  // not carry its name.
  EXPECT_EQ(fs::path(doc->FileName), fs::path(Folder + "Letters/Memo.rtf"));
  const TStringList& recent = GetDocDispatcher()->RecentLists[TDocDispatcher::RecentDocs].Items;
  // A template opened for editing must not turn up among the recent documents; an empty list
  // passes too.
  for (std::int32_t i = 0; i < recent.GetCount(); ++i) EXPECT_EQ(recent.Get(i).find("Memo.rtf"), std::string::npos);
}

}  // namespace
