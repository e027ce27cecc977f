// Associating extensions with the program on the desktop and giving them
// back, with the real xdg-mime and MIME database tools in a private home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <algorithm>

#include "core/settings/Settings.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/dialogs/update/Associate.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "platform/shell/Shell.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/shell/FileAssociations.h"

namespace fs = std::filesystem;

namespace {

// The shell is asked because "command -v" is built into it: it exits with 0 and prints something
// only for a name it can run.
bool toolThere(const char* Name) {
  std::string out;
  return RunProgramWithOutput({"sh", "-c", std::string("command -v ") + Name}, out) == 0 && !out.empty();
}

// The exit status is not looked at: a type without a default gives an empty string. The line end
// is cut off so that the result compares equal to a plain name such as "quillora.desktop".
std::string queryDefault(const std::string& Type) {
  std::string out;
  RunProgramWithOutput({"xdg-mime", "query", "default", Type}, out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The two markers tell a missing key from a missing value, and both from a value that is empty.
// Closing NULs of the stored data are cut off before the comparison.
std::string registryValue(const std::string& Key, const std::string& Name) {
  TRegistry reg;
  if (!reg.OpenKey("\\Software\\Quillora Word Processor\\Internal" + Key, false)) return "<no key>";
  std::string data;
  if (!reg.ReadData(Name, data)) return "<none>";
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

// Each test starts in an emptied private home where fake.desktop owns application/msword, so that
// a test can see both the taking over and the giving back of a type that had an owner.
class FileAssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once and the test body does not run, so nothing below, the
    // saving of the environment included, has happened then.
    for (const char* tool : {"xdg-mime", "update-mime-database", "update-desktop-database"})
      if (!toolThere(tool)) GTEST_SKIP() << tool << " is needed";
    Home = testsupport::TempDir("assoc-home");
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
      const char* old = std::getenv(v);
      Saved.emplace_back(v, old ? old : "");
    }
    // The desktop tools run as child processes and inherit these variables, so they must be set
    // before the first tool that changes an association.
    setenv("HOME", Home.c_str(), 1);
    setenv("XDG_DATA_HOME", (Home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Home / "config").c_str(), 1);
    fs::create_directories(Home / "data/applications");
    fs::create_directories(Home / "config");
    // xdg-mime takes an entry only when its program exists.
    Program = (Home / "bin/quillora").string();
    fs::create_directories(Home / "bin");
    std::ofstream(Program) << "#!/bin/sh\n";
    // Gives the owner the execute bit, which a newly written file lacks.
    fs::permissions(Program, fs::perms::owner_all);
    // The MIME database need not reach the disk.
    setenv("PKGSYSTEM_ENABLES_FSYNC", "0", 1);
    UnassociateAll();
    // Another program is the default for Word documents.
    std::ofstream(Home / "data/applications/fake.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake\nExec=true %f\nMimeType=application/msword;\n";
    std::string out;
    RunProgramWithOutput({"xdg-mime", "default", "fake.desktop", "application/msword"}, out);
    // A fatal failure here keeps the test body from running: without this owner in place, a test
    // of giving the type back would prove nothing.
    ASSERT_EQ(queryDefault("application/msword"), "fake.desktop");
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, when Saved is empty and the private home was not
    // set.
    if (IsSkipped()) return;
    // The clean-up comes before the environment is put back, so that it still works on the private
    // home.
    UnassociateAll();
    UnregisterDocumentTypes();
    for (const auto& [name, value] : Saved) setenv(name.c_str(), value.c_str(), 1);
  }
  fs::path Home;
  std::string Program;
  std::vector<std::pair<std::string, std::string>> Saved;
};

// The second association finds quillora.desktop as the default. Were that stored as the former
// owner, dissociating would give the type back to the program itself; Quillora_Save must therefore
// still hold fake.desktop.
TEST_F(FileAssociationsTest, AssociatingTwiceKeepsTheFirstOwnerAndDissociatingGivesItBack) {
  AssociateFileTypes("doc", Program);
  EXPECT_EQ(queryDefault("application/msword"), "quillora.desktop");
  // Capitals name the same extension, so the list below holds ".doc " once.
  AssociateFileTypes("DOC", Program);
  EXPECT_EQ(AssociatedExtensionList(), ".doc ");
  EXPECT_EQ(registryValue("\\FileAssoc\\doc", "Quillora_Save"), "fake.desktop");
  EXPECT_EQ(registryValue("\\FileAssoc\\doc", "Quillora_Last"), "quillora.desktop");
  const std::string entry = testsupport::ReadFile(Home / "data/applications/quillora.desktop");
  EXPECT_NE(entry.find("Exec=" + Program + " %F"), std::string::npos);
  EXPECT_NE(entry.find("application/msword;"), std::string::npos);

  UnassociateExtension("doc");
  EXPECT_EQ(queryDefault("application/msword"), "fake.desktop");
  EXPECT_EQ(AssociatedExtensionList(), "");
  EXPECT_EQ(registryValue("\\FileAssoc\\doc", "Quillora_Save"), "<none>");
}

// The default is given back only while it is still ours. Here fake.desktop was saved, but
// other.desktop is the default by the time of dissociating, and restoring the saved one would undo
// the user's later choice.
TEST_F(FileAssociationsTest, AnExtensionAnotherProgramTookOverStaysWithIt) {
  AssociateFileTypes("doc", Program);
  std::ofstream(Home / "data/applications/other.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=application/msword;\n";
  std::string out;
  RunProgramWithOutput({"xdg-mime", "default", "other.desktop", "application/msword"}, out);
  UnassociateExtension(".doc");
  EXPECT_EQ(queryDefault("application/msword"), "other.desktop");
  // The saved owner is dropped even though it was not restored.
  EXPECT_EQ(registryValue("\\FileAssoc\\doc", "Quillora_Save"), "<none>");
}

// An empty list of extensions stands for the program's own three types. An extension without a
// known type, such as xyz, gets one built from its name, and the MIME package must carry a pattern
// for it.
TEST_F(FileAssociationsTest, OwnTypesAndMadeUpTypes) {
  AssociateFileTypes("", Program);
  EXPECT_EQ(AssociatedExtensionList(), ".rtf .cod .qdpr ");
  EXPECT_EQ(MimeTypeOfExtension("cod"), "application/x-quillora-encrypted");
  EXPECT_EQ(queryDefault("application/x-quillora-encrypted"), "quillora.desktop");
  EXPECT_EQ(queryDefault("application/x-quillora-project"), "quillora.desktop");
  EXPECT_EQ(queryDefault(MimeTypeOfExtension("rtf")), "quillora.desktop");

  AssociateFileTypes("xyz", Program);
  EXPECT_EQ(registryValue("\\FileAssoc\\xyz", "Quillora_Mime"), "application/x-extension-xyz");
  EXPECT_EQ(queryDefault("application/x-extension-xyz"), "quillora.desktop");
  EXPECT_NE(testsupport::ReadFile(Home / "data/mime/packages/quillora.xml").find("*.xyz"), std::string::npos);
}

TEST_F(FileAssociationsTest, NothingOfOursRemainsAfterDissociatingAllAndUnregistering) {
  AssociateFileTypes("doc_xyz", Program);
  UnassociateAll();
  UnregisterDocumentTypes();
  EXPECT_FALSE(fs::exists(Home / "data/applications/quillora.desktop"));
  EXPECT_FALSE(fs::exists(Home / "data/mime/packages/quillora.xml"));
  std::string mimeapps;
  // The file may be absent once no association is left; the text then stays empty and the search
  // below finds nothing, as it should.
  if (fs::exists(Home / "config/mimeapps.list")) mimeapps = testsupport::ReadFile(Home / "config/mimeapps.list");
  EXPECT_EQ(mimeapps.find("quillora"), std::string::npos) << mimeapps;
  EXPECT_EQ(queryDefault("application/msword"), "fake.desktop");
}

// An extension is in one of the two lists at a time: in the list box while it is associated,
// otherwise among those the combo box offers.
TEST_F(FileAssociationsTest, TheDialogListsOnlyWhatIsStillOurs) {
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  AssociateFileTypes("doc", Program);
  auto items = [](TStrings& Strings) {
    std::vector<std::string> v;
    for (std::int32_t i = 0; i < Strings.GetCount(); ++i) v.push_back(Strings.Get(i));
    return v;
  };
  auto* form = CreateForm<TAssociateForm>(nullptr);
  // The dialog shows the bare name, whereas AssociatedExtensionList gives ".doc ".
  EXPECT_EQ(items(*form->ExtLstBx->Items), std::vector<std::string>{"doc"});
  const auto offered = items(*form->ExtCmbBx->Items);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "doc"), 0);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "docx"), 1);

  // Another program took ".doc" over: it is dropped and offered again.
  std::ofstream(Home / "data/applications/other.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=application/msword;\n";
  std::string out;
  RunProgramWithOutput({"xdg-mime", "default", "other.desktop", "application/msword"}, out);
  // The default changed behind the open form, so its lists are read again only through this call.
  form->Refresh();
  EXPECT_TRUE(items(*form->ExtLstBx->Items).empty());
  const auto again = items(*form->ExtCmbBx->Items);
  EXPECT_EQ(std::count(again.begin(), again.end(), "doc"), 1);
  form->Free();
  DoneControlsModule();
}

// A failed association must be reported as such, leave no registry key and keep the typed
// extension in the box.
TEST_F(FileAssociationsTest, TheDialogReportsAnAssociationThatFailed) {
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  // Yes to every message lets the association go ahead after the first one; the second tells how
  // it ended.
  testsupport::TRecordingHost host{mrYes};
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  // The MIME folder cannot be made: a file stands in its place.
  fs::remove_all(Home / "data/mime");
  // A plain file in the way stops the making of the folder even for root, whom missing permissions
  // would not stop.
  std::ofstream(Home / "data/mime") << "not a folder";
  auto* form = CreateForm<TAssociateForm>(nullptr);
  form->ExtCmbBx->SetText("docx");
  form->AssocBtnClick(nullptr);
  // Fatal, since the lines below read the second message.
  ASSERT_EQ(host.Shown.size(), 2u);
  EXPECT_EQ(host.Shown[1].find("File association complete"), std::string::npos) << host.Shown[1];
  EXPECT_NE(host.Shown[1].find("failed"), std::string::npos) << host.Shown[1];
  EXPECT_EQ(form->ExtCmbBx->GetText(), "docx") << "the typed extension stays for another try";
  EXPECT_EQ(registryValue("\\FileAssoc\\docx", "Quillora_Mime"), "<no key>");
  form->Free();
  // The host is a local variable, so the previous one must be back before this test returns.
  SetMessageBoxHost(previous);
  fs::remove(Home / "data/mime");
  DoneControlsModule();
}

// An accepted name comes back in lower case with one leading dot, whether or not it was given one.
// An empty name, a lone dot, or one with a blank, a slash or a semicolon gives an empty string.
TEST(ExtensionNames, Normalized) {
  EXPECT_EQ(NormalizeExtension("DOC"), ".doc");
  EXPECT_EQ(NormalizeExtension(".Rtf"), ".rtf");
  for (const char* bad : {"", ".", "a b", "../x", "x;y"}) EXPECT_EQ(NormalizeExtension(bad), "") << bad;
}

}  // namespace
