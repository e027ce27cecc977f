// Document projects and reopening: the project file's entries and their
// relocation, opening a project in the running program, writing it only
// when it changed, the project commands and the reload list.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FileCommands.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocProject.h"
#include "ui/shell/MainForm.h"

namespace fs = std::filesystem;

namespace {

TEST(ProjectEntries, AreDecodedPlacedAndMovedToTheProjectsDisk) {
  struct TCase {
    const char* Name;
    std::string Text;
    // The names the predicate reports as present; an entry outside this set is still returned, as
    // gone.rtf in the last case shows.
    std::set<std::string> Existing;
    std::vector<std::string> Expected;  // "*" marks the one to activate
  } cases[] = {
      {"all there", "/media/u/OLD/a.rtf\r\n*/media/u/OLD/b.rtf", {"/media/u/OLD/a.rtf", "/media/u/OLD/b.rtf"},
       {"/media/u/OLD/a.rtf", "*/media/u/OLD/b.rtf"}},
      {"moved with its documents", "/media/u/OLD/a.rtf\r\n*/media/u/OLD/sub/b.rtf",
       {"/media/u/NEW/a.rtf", "/media/u/NEW/sub/b.rtf"}, {"/media/u/NEW/a.rtf", "*/media/u/NEW/sub/b.rtf"}},
      {"one not moved along", "/media/u/OLD/a.rtf\r\n/media/u/OLD/b.rtf", {"/media/u/NEW/a.rtf"},
       {"/media/u/OLD/a.rtf", "/media/u/OLD/b.rtf"}},
      {"a bare name lies beside the project", "c.rtf\r\n\r\n", {}, {"/media/u/NEW/p/c.rtf"}},
      {"LF alone and a missing active line", "/x/a.rtf\n*/x/gone.rtf", {"/x/a.rtf"}, {"/x/a.rtf", "*/x/gone.rtf"}},
  };
  for (const TCase& c : cases) {
    const auto entries = ReadProjectEntries(c.Text, "/media/u/NEW/p/proj.qdpr", "/media/u/NEW",
                                            [&](const std::string& F) { return c.Existing.count(F) > 0; });
    std::vector<std::string> got;
    for (const TProjectEntry& e : entries) got.push_back((e.Activate ? "*" : "") + e.FileName);
    EXPECT_EQ(got, c.Expected) << c.Name;
  }
  // Only the first hundred lines count.
  std::string many;
  // The names run from /d/0.rtf to /d/149.rtf and the predicate accepts them all, so the drop from
  // 150 to 100 can come only from the limit.
  for (int i = 0; i < 150; ++i) many += "/d/" + std::to_string(i) + ".rtf\r\n";
  EXPECT_EQ(ReadProjectEntries(many, "/d/p.qdpr", "/", [](const std::string&) { return true; }).size(), 100u);
}

TEST(ProjectEntries, RelocationAndProjectText) {
  // Only the mount part is exchanged: /media/u/OLD gives way to /media/u/NEW and the rest,
  // /a/b.rtf, is kept.
  EXPECT_EQ(GetProjectRelocatedName("/media/u/OLD/a/b.rtf", "/media/u/NEW"), "/media/u/NEW/a/b.rtf");
  EXPECT_EQ(GetProjectRelocatedName("/media/u/OLD/a/b.rtf", "/"), "/media/u/OLD/a/b.rtf");
  EXPECT_EQ(GetProjectRelocatedName("/a.rtf", "/media/u/NEW"), "/a.rtf");
  EXPECT_TRUE(IsProjectText(""));
  EXPECT_TRUE(IsProjectText("/a b.rtf\r\n*%c.rtf"));
  EXPECT_FALSE(IsProjectText("/a.rtf\t"));
  // The length is given because the constructor would otherwise stop at the null character and
  // leave the valid name /a.rtf; 7 is its six characters and the null.
  EXPECT_FALSE(IsProjectText(std::string("/a.rtf\0", 7)));
  EXPECT_EQ(ProjectDisplayName("/x/My project.qdpr"), "My project");
}

// Runs the program against files in a temporary folder. The helpers that take a name only write
// the file and return its full name; nothing is opened until a test passes that name on.
class DocProjectTest : public ShellTest {
 protected:
  fs::path dir;
  void SetUp() override {
    ShellTest::SetUp();
    dir = testsupport::TempDir("doc-project");
  }
  // The stream is a temporary that is closed at the end of the statement, so the file is complete
  // on disk when its name is returned.
  std::string document(const std::string& Name, const std::string& Text) {
    const std::string file = (dir / Name).string();
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi " << Text << "\\par}";
    return file;
  }
  std::string project(const std::string& Name, const std::string& Text) {
    const std::string file = (dir / Name).string();
    std::ofstream(file, std::ios::binary) << Text;
    return file;
  }
  static std::vector<std::string> openNames() {
    std::vector<std::string> out;
    TDocDispatcher* d = GetDocDispatcher();
    for (std::int32_t i = 0; i < d->Count(); ++i) out.push_back(ExtractFileName(d->Get(i)->FileName));
    return out;
  }
};

TEST_F(DocProjectTest, OpeningAProjectReplacesTheDocumentsAndShowsItsName) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string a = document("a.rtf", "Alpha"), b = document("b.rtf", "Beta"), c = document("c.rtf", "Gamma");
  TDocDispatcher* d = GetDocDispatcher();
  // Opened first so that the project has something to replace; its absence from openNames() below
  // shows that it was closed.
  ASSERT_TRUE(d->OpenFile(c));
  // b is written by its bare name, beside the project; a is active.
  const std::string file = project("Work.qdpr", "*" + a + "\r\nb.rtf");
  EXPECT_TRUE(d->OpenFile(file));
  EXPECT_EQ(openNames(), (std::vector<std::string>{"a.rtf", "b.rtf"}));
  ASSERT_NE(GetActiveDoc(), nullptr);
  EXPECT_EQ(ExtractFileName(GetActiveDoc()->FileName), "a.rtf");
  ASSERT_NE(d->Project, nullptr);
  EXPECT_EQ(GetMainForm()->GetText(), GetMainForm()->BaseCaption + " - [Project \"Work\"]");
  // The same project again: nothing happens.
  EXPECT_FALSE(d->OpenFile(file));
  EXPECT_EQ(d->Count(), 2);
  // Written, the list holds full names and marks the active one.
  d->ActivateDocument(d->Get(1));
  EXPECT_TRUE(d->WriteProject());
  EXPECT_EQ(testsupport::ReadFile(file), EncodeFolderPath(a) + "\r\n*" + EncodeFolderPath(b));
  // Unchanged, the file is not written again.
  const auto earlier = fs::last_write_time(file) - std::chrono::hours(1);
  // Dating the file back an hour makes a rewrite visible however coarse the disk's time stamps
  // are: writing would set the present time.
  fs::last_write_time(file, earlier);
  EXPECT_TRUE(d->WriteProject());
  EXPECT_EQ(fs::last_write_time(file), earlier);
  EXPECT_TRUE(Host.Shown.empty()) << Host.Shown.front();
}

TEST_F(DocProjectTest, AFileWithControlCharactersIsNoProjectAndADocumentThatStaysKeepsTheOldOnes) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string a = document("a.rtf", "Alpha");
  TDocDispatcher* d = GetDocDispatcher();
  ASSERT_TRUE(d->OpenFile(a));
  // The name in the text is a good one; the single control character is enough to have the whole
  // file refused.
  EXPECT_FALSE(d->OpenFile(project("Bin.qdpr", a + "\x01")));
  EXPECT_EQ(d->Project, nullptr);
  EXPECT_TRUE(Host.Shown.empty()) << "nothing is said";
  // A document that refuses to close (its close query cancelled) keeps everything.
  FileCommandHooks().QueryClose = [](TDoc*) { return false; };
  EXPECT_FALSE(d->OpenFile(project("Other.qdpr", a)));
  EXPECT_EQ(d->Project, nullptr);
  EXPECT_EQ(openNames(), std::vector<std::string>{"a.rtf"});
}

TEST_F(DocProjectTest, ClosingTheProjectAndTheLastDocument) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string a = document("a.rtf", "Alpha"), b = document("b.rtf", "Beta");
  const std::string file = project("Work.qdpr", a + "\r\n" + b);
  TDocDispatcher* d = GetDocDispatcher();
  ASSERT_TRUE(d->OpenFile(file));
  EXPECT_TRUE(CommandManager().IsEnabled(CmdSaveProject));
  // "Close document project, but leave documents open", not saved: the
  // project goes, the documents stay.
  Host.Answers = {mrNo};
  CommandManager().Execute(CmdCloseProjectOnly);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Would you like to save the active document project \"Work\" before closing?");
  EXPECT_EQ(d->Project, nullptr);
  EXPECT_EQ(d->Count(), 2);
  EXPECT_EQ(GetMainForm()->GetText(), GetMainForm()->BaseCaption);
  EXPECT_FALSE(CommandManager().IsEnabled(CmdSaveProject));
  // Read straight after the IsEnabled call that was refused, since it gives the reason for that
  // refusal.
  EXPECT_EQ(CommandManager().GetDisabledReasonText(), "there is no active document project");

  // Closing the last document of a project offers to close the project;
  // Yes, then No to saving it, closes it.
  ASSERT_TRUE(d->OpenFile(file));
  Host.Shown.clear();
  // Answers are taken in the order the questions come: mrYes goes to closing the project, mrNo to
  // saving it.
  Host.Answers = {mrYes, mrNo};
  CommandManager().Execute(CmdCloseAllDocuments);
  EXPECT_EQ(d->Count(), 0);
  ASSERT_EQ(Host.Shown.size(), 2u);
  EXPECT_EQ(Host.Shown[0], "Would you like to close the active document project \"Work\"?");
  EXPECT_EQ(d->Project, nullptr);
}

TEST_F(DocProjectTest, CloseProjectAnsweredNoStillAsksBeforeDroppingChanges) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string a = document("a.rtf", "Alpha"), b = document("b.rtf", "Beta");
  TDocDispatcher* d = GetDocDispatcher();
  ASSERT_TRUE(d->OpenFile(project("Work.qdpr", a + "\r\n" + b)));
  // Only b is changed, so of the two documents just one asks, and two questions are expected in
  // all.
  d->Get(1)->SetModified(true);
  // No to saving the project, and No to saving the changed document, which
  // its own close query asks before its changes go.
  Host.Answers = {mrNo, mrNo};
  CommandManager().Execute(CmdCloseProject);
  EXPECT_EQ(d->Project, nullptr);
  ASSERT_EQ(Host.Shown.size(), 2u);
  EXPECT_NE(Host.Shown[1].find("b.rtf"), std::string::npos) << Host.Shown[1];
  EXPECT_EQ(d->Count(), 0);
}

TEST_F(DocProjectTest, SaveAllWritesTheProjectAfterTheDocuments) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string a = document("a.rtf", "Alpha");
  // Starts empty, so whatever the file holds at the end was written by SaveAllDocuments().
  const std::string file = project("Work.qdpr", "");
  TDocDispatcher* d = GetDocDispatcher();
  ASSERT_TRUE(d->OpenFile(a));
  // An empty project made current, as "New document project" makes it.
  FileCommandHooks().SetProject(file);
  GetActiveDoc()->SetModified(true);
  EXPECT_TRUE(SaveAllDocuments());
  EXPECT_FALSE(GetActiveDoc()->Modified);
  // The list is made from the open documents, not from what the file held; the star is there
  // because the sole document is the active one.
  EXPECT_EQ(testsupport::ReadFile(file), "*" + EncodeFolderPath(a));
}

TEST_F(DocProjectTest, TheReloadListReopensTheDocumentsAndTheActiveOne) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string a = document("a.rtf", "Alpha"), b = document("b.rtf", "Beta");
  TDocDispatcher* d = GetDocDispatcher();
  ASSERT_TRUE(d->OpenFile(a));
  ASSERT_TRUE(d->OpenFile(b));
  ASSERT_TRUE(d->NewDocument(nullptr, -1, false));  // untitled: not listed
  d->ActivateDocument(d->Get(0));
  std::string list, active;
  Options.LoadSave.Flags |= 0x0040;
  ASSERT_TRUE(d->GetDocsToReload(list, active));
  EXPECT_EQ(list, ";" + EncodeFolderPath(a) + ";" + EncodeFolderPath(b));
  EXPECT_EQ(active, EncodeFolderPath(a));
  // The option off: nothing is kept.
  Options.LoadSave.Flags &= ~0x0040;
  // Both strings still hold the names from the call before, so finding them empty shows that the
  // call clears them.
  ASSERT_TRUE(d->GetDocsToReload(list, active));
  EXPECT_TRUE(list.empty() && active.empty());

  while (d->Count() > 0) d->CloseDocument(d->Get(0), true);
  // The list has an empty entry between the two semicolons as well as a missing file: two
  // documents are opened and only the missing file gives a message, so the empty entry is passed
  // over in silence.
  Options.LoadSave.DocsToReload = ";" + EncodeFolderPath(a) + ";;" + EncodeFolderPath(b) + ";/gone/c.rtf";
  Options.LoadSave.ReloadDoc_ToActivate = EncodeFolderPath(a);
  Host.Shown.clear();
  d->ReopenPreviousDocuments();
  EXPECT_EQ(openNames(), (std::vector<std::string>{"a.rtf", "b.rtf"}));
  ASSERT_NE(GetActiveDoc(), nullptr);
  EXPECT_EQ(ExtractFileName(GetActiveDoc()->FileName), "a.rtf");
  EXPECT_EQ(Host.Shown.size(), 1u) << "the missing file is reported and skipped";
}

TEST_F(DocProjectTest, TheReloadListKeepsTheCurrentProject) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::string a = document("a.rtf", "Alpha"), b = document("b.rtf", "Beta");
  const std::string file = project("Work.qdpr", EncodeFolderPath(a) + "\r\n*" + EncodeFolderPath(b));
  TDocDispatcher* d = GetDocDispatcher();
  ASSERT_TRUE(d->OpenFile(file));
  ASSERT_EQ(openNames(), (std::vector<std::string>{"a.rtf", "b.rtf"}));
  std::string list, active;
  Options.LoadSave.Flags |= 0x0040;
  ASSERT_TRUE(d->GetDocsToReload(list, active));
  // No leading semicolon and no document names: the documents come back through the project file,
  // while the active name is still kept apart.
  EXPECT_EQ(list, EncodeFolderPath(file)) << "the project's name alone";
  EXPECT_EQ(active, EncodeFolderPath(b));

  // The next start reopens the project with its documents.
  d->SetProject(nullptr);
  while (d->Count() > 0) d->CloseDocument(d->Get(0), true);
  ASSERT_EQ(d->Project, nullptr);
  Options.LoadSave.DocsToReload = list;
  Options.LoadSave.ReloadDoc_ToActivate = active;
  d->ReopenPreviousDocuments();
  EXPECT_EQ(openNames(), (std::vector<std::string>{"a.rtf", "b.rtf"}));
  ASSERT_NE(d->Project, nullptr);
  EXPECT_EQ(d->Project->FileName, file);
  ASSERT_NE(GetActiveDoc(), nullptr);
  EXPECT_EQ(ExtractFileName(GetActiveDoc()->FileName), "b.rtf");

  // Without documents open, the project is not kept.
  while (d->Count() > 0) d->CloseDocument(d->Get(0), true);
  // The option is still on and list still holds the project's name, so the empty result comes from
  // having no documents.
  ASSERT_TRUE(d->GetDocsToReload(list, active));
  EXPECT_TRUE(list.empty());
}

}  // namespace
