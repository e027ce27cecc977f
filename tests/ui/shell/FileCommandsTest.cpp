// The file commands in the running program (headless): Ctrl+O with the
// scripted chooser, typing, Ctrl+S, Save As with the loss question, the close
// question's Yes, Close All and Save All.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/settings/Options.h"
#include "core/utils/Utils.h"

#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "platform/backend/FileChooser.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FileCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocumentSending.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/MainForm.h"

namespace fs = std::filesystem;

namespace {

using TChooser = THeadlessBackend::TScriptedChooser;

class FileCommandsTest : public ShellTest {
 protected:
  THeadlessBackend& backend() { return *HeadlessBackend(); }
  void script(std::initializer_list<THeadlessBackend::TChooserStep> Steps) {
    for (const auto& s : Steps) backend().FileChooserScript.push_back(s);
  }
  // The application's loop handles what is waiting (keys become hot keys there).
  void run() {
    while (App->ProcessMessage()) {
    }
    Pump();
  }
  // The keys go to the active document's window, else to the main window.
  static void focus() {
    App->Active = true;
    TDoc* doc = GetActiveDoc();
    SetFocus(doc && doc->Form ? doc->Form->Handle : GetMainForm()->Handle);
  }
  void key(std::uint32_t Keysym, std::uint32_t Mods = 0) {
    focus();
    const auto s = SurfaceOfWindow(GetMainForm()->Handle);
    if (Mods & MOD_CONTROL_DOWN) backend().PostKey(s, XKB_KEY_Control_L, true, Mods);
    backend().PostKey(s, Keysym, true, Mods);
    backend().PostKey(s, Keysym, false, Mods);
    if (Mods & MOD_CONTROL_DOWN) backend().PostKey(s, XKB_KEY_Control_L, false, 0);
    run();
  }
  // Types lower-case letters and spaces as key presses.
  void typeKeys(const std::string& Text) {
    for (char ch : Text) key(ch == ' ' ? XKB_KEY_space : XKB_KEY_a + static_cast<std::uint32_t>(ch - 'a'));
  }
};

TEST(OpenFilterIndexes, OpenTheirFormatOrDetect) {
  const std::int32_t expected[] = {dfDetect, dfRtf, dfDoc, dfDocx, dfOdt, dfEncrypted, dfWindowsWrite, dfText,
                                   dfDetect, dfDetect};
  for (std::int32_t index = 0; index <= 9; ++index)
    EXPECT_EQ(FormatOfOpenFilterIndex(index), expected[index]) << index;
}

TEST_F(FileCommandsTest, CtrlOOpensAFileInCapitalsAndCtrlSSavesWhatWasTyped) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-open");
  const std::string file = (dir / "A.RTF").string();
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi World\\par}";
  script({[&](TChooser& c) {
            c.ChangeFolder(dir.string());
            c.ChangeType(0);  // the RTF filter
            c.Select({"A.RTF"});
          },
          [](TChooser& c) { c.Accept(); }});
  key(XKB_KEY_o, MOD_CONTROL_DOWN);
  TChooser* chooser = backend().LastFileChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_FALSE(chooser->Request.Save);
  EXPECT_TRUE(chooser->Request.MultiSelect);
  ASSERT_GE(chooser->Request.Filters.size(), 9u);
  EXPECT_TRUE(FileFilterMatches(chooser->Request.Filters[0].Patterns, "A.RTF"));
  EXPECT_FALSE(chooser->Request.CheckLabel.empty()) << "the read-only box";
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(fs::path(doc->FileName).filename(), "A.RTF");
  EXPECT_EQ(doc->Format, dfRtf);
  EXPECT_EQ(Options.Internal.OpenDocDlgFilter, 1) << "the settings keep the filter for the next run";

  typeKeys("hi ");
  EXPECT_TRUE(doc->NeedsSave());
  EXPECT_TRUE(CommandManager().IsEnabled(CmdSaveDocument));
  key(XKB_KEY_s, MOD_CONTROL_DOWN);
  EXPECT_FALSE(doc->Modified);
  EXPECT_FALSE(CommandManager().IsEnabled(CmdSaveDocument));
  EXPECT_EQ(CommandManager().GetDisabledReasonText(), "the active document doesn't require saving");
  EXPECT_NE(testsupport::ReadFile(file).find("hi World"), std::string::npos);
  EXPECT_EQ(backend().FileChoosers.size(), 1u) << "a save in place asks no name";
}

TEST_F(FileCommandsTest, SavingAsPlainTextAsksTheLossQuestion) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-saveas");
  const std::string file = (dir / "Styled.rtf").string();
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Left\\par\\qc Centred\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file, dfDetect, 0));
  Pump();
  Host.Shown.clear();
  Host.Answers = {mrYes};  // save as plain text anyway
  std::string renamed;
  script({[&](TChooser& c) {
            c.ChangeFolder(dir.string());
            c.ChangeType(4);  // the fifth writable format: plain text
          },
          [&](TChooser& c) { renamed = c.NameField; },
          [](TChooser& c) { c.Accept(); }});
  CommandManager().Execute(CmdSaveDocumentAs);
  TChooser* chooser = backend().LastFileChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->Request.Save);
  EXPECT_EQ(renamed, "Styled.txt") << "the type change renames the extension";
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("* Paragraph formatting."), std::string::npos);
  TDoc* doc = GetActiveDoc();
  EXPECT_EQ(doc->Format, dfText);
  EXPECT_EQ(fs::path(doc->FileName).filename(), "Styled.txt");
  EXPECT_EQ(testsupport::ReadFile(dir / "Styled.txt"), "Left\r\nCentred");
}

// A name typed without an extension takes the type chosen in the dialog and
// its extension; Save As of a document that has a file starts in its folder
// (also with the option to use the documents folder, which serves new ones).
TEST_F(FileCommandsTest, SaveAsStartsInTheDocumentsFolderAndANameWithoutExtensionTakesTheChosenType) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const std::uint16_t flags = Options.LoadSave.Flags;
  Options.LoadSave.Flags = static_cast<std::uint16_t>((flags | 0x0080) & ~0x0006);  // documents folder, no questions
  const fs::path dir = testsupport::TempDir("file-commands-by-type");
  const std::string file = (dir / "Letter.rtf").string();
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Letter\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file, dfDetect, 0));
  Pump();
  std::string startFolder;
  script({[&](TChooser& c) {
            startFolder = c.State.Folder;
            c.ChangeType(2);  // the third writable format: DOCX
            c.Type("noext3");
          },
          [](TChooser& c) { c.Accept(); }});
  CommandManager().Execute(CmdSaveDocumentAs);
  Options.LoadSave.Flags = flags;
  EXPECT_EQ(fs::path(startFolder).lexically_normal(), dir.lexically_normal()) << startFolder;
  TDoc* doc = GetActiveDoc();
  EXPECT_EQ(fs::path(doc->FileName).filename(), "noext3.docx");
  EXPECT_EQ(doc->Format, dfDocx);
  EXPECT_TRUE(fs::exists(dir / "noext3.docx"));
  EXPECT_FALSE(fs::exists(dir / "noext3.rtf"));
  EXPECT_EQ(testsupport::ReadFile(dir / "noext3.docx").substr(0, 2), "PK");
}

// A new document saved under a name is like any saved one: Save has nothing
// to do until it changes, and its statistics give the file's size.
TEST_F(FileCommandsTest, ANewDocumentOnceSavedNeedsNoSave) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-new-saved");
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  typeKeys("new text");
  EXPECT_TRUE(doc->NeedsSave());
  script({[&](TChooser& c) {
            c.ChangeFolder(dir.string());
            c.ChangeType(0);  // RTF
            c.Type("fresh");
          },
          [](TChooser& c) { c.Accept(); }});
  key(XKB_KEY_s, MOD_CONTROL_DOWN);
  ASSERT_TRUE(fs::exists(dir / "fresh.rtf"));
  EXPECT_FALSE(doc->NeedsSave());
  EXPECT_FALSE(doc->Flag(mfNeverSaved));
  EXPECT_FALSE(CommandManager().IsEnabled(CmdSaveDocument));
  typeKeys(" more");
  EXPECT_TRUE(CommandManager().IsEnabled(CmdSaveDocument));
  doc->SetModified(false);
}

// The Open Picture dialog starts with the type chosen last, across runs
// through the settings.
TEST_F(FileCommandsTest, OpenPictureRemembersItsType) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-picture-type");
  std::ofstream(dir / "red.png", std::ios::binary) << "not really a picture";
  script({[&](TChooser& c) {
            c.ChangeFolder(dir.string());
            c.ChangeType(5);  // Portable Network Graphics
            c.Select({"red.png"});
          },
          [](TChooser& c) { c.Accept(); }});
  std::vector<std::string> files;
  ASSERT_TRUE(RunOpenPictureDialog(dir.string(), files));
  EXPECT_EQ(Options.Internal.OpenPictDlgFilter, 6);
  script({[](TChooser& c) { c.Cancel(); }});
  RunOpenPictureDialog(dir.string(), files);
  TChooser* chooser = backend().LastFileChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Request.FilterIndex, 5);
}

// A zip that cannot be written says so (a folder that does not exist).
TEST_F(FileCommandsTest, AZipThatCannotBeWrittenSaysSo) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-zip-fails");
  std::ofstream(dir / "One.rtf", std::ios::binary) << "{\\rtf1\\ansi One\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument((dir / "One.rtf").string(), dfDetect, 0));
  Pump();
  Host.Shown.clear();
  const std::string zip = (dir / "missing" / "folder" / "docs.zip").string();
  std::vector<TDoc*> docs{GetActiveDoc()};
  EXPECT_FALSE(SaveDocumentsAsZip(docs, zip));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Cannot create file \"" + zip + "\".");
  EXPECT_FALSE(fs::exists(zip));
}

TEST_F(FileCommandsTest, YesToTheCloseQuestionSaves) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-close");
  const std::string file = (dir / "Note.rtf").string();
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Note\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file, dfDetect, 0));
  Pump();
  typeKeys("my ");
  Host.Answers = {mrYes};
  CommandManager().Execute(CmdCloseDocument);
  Pump();
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  EXPECT_NE(testsupport::ReadFile(file).find("my Note"), std::string::npos);
}

TEST_F(FileCommandsTest, CloseAllStopsAtTheFirstRefusalAndSaveAllAtTheFirstUnsavedDocument) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-all");
  std::vector<std::string> files;
  for (const char* name : {"one.rtf", "two.rtf", "three.rtf"}) {
    files.push_back((dir / name).string());
    std::ofstream(files.back(), std::ios::binary) << "{\\rtf1\\ansi Text\\par}";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(files.back(), dfDetect, 0));
    Pump();
  }
  for (std::int32_t i = 0; i < 3; ++i) GetDocDispatcher()->Get(i)->SetModified(true);
  // The second document becomes untitled: its Save As is cancelled.
  GetDocDispatcher()->Get(1)->Untitled = 1;
  EXPECT_FALSE(SaveAllDocuments());
  EXPECT_FALSE(GetDocDispatcher()->Get(0)->Modified);
  EXPECT_TRUE(GetDocDispatcher()->Get(2)->Modified) << "the documents after it are left alone";

  // Close All: the first asks and is saved (Yes), the second's question is
  // cancelled (No to a Yes/No/Cancel answers No here: the host has no Cancel),
  // so the answers are scripted through the hook instead.
  int asked = 0;
  FileCommandHooks().QueryClose = [&](TDoc*) { return ++asked < 2; };
  CommandManager().Execute(CmdCloseAllDocuments);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(GetDocDispatcher()->Count(), 3) << "nothing is closed after a refusal";
  FileCommandHooks().QueryClose = [](TDoc*) { return true; };
  CommandManager().Execute(CmdCloseAllDocuments);
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
}

// Two documents of one name from two folders, one of them modified.
std::vector<std::string> openTwoNamesakes(const fs::path& dir, const std::string& name = "a.rtf") {
  // The run's temporary folder is fixed at its first use; an earlier test's
  // program may have removed it with its home.
  fs::create_directories(GetTempFolder());
  std::vector<std::string> files;
  for (const char* sub : {"x", "y"}) {
    fs::create_directories(dir / sub);
    files.push_back((dir / sub / name).string());
    std::ofstream(files.back(), std::ios::binary) << "{\\rtf1\\ansi On disk\\par}";
    EXPECT_TRUE(GetDocDispatcher()->OpenDocument(files.back(), dfDetect, 0));
  }
  return files;
}

std::string shellOutput(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The files below Folder whose names start with Prefix (tests running at
// the same time share the temporary folder).
std::vector<std::string> folderListing(const std::string& Folder, const std::string& Prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(Folder, ec))
    if (e.path().filename().string().rfind(Prefix, 0) == 0) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(FileCommandsTest, MailingTwoNamesakesAttachesTheSecondUnderANumber) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-mail");
  openTwoNamesakes(dir);
  Host.Shown.clear();
  // A mailer that records its arguments, first on the path.
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  const fs::path log = dir / "args.txt";
  std::ofstream(bin / "xdg-email") << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << log.string() << "'\n";
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  CommandManager().Execute(CmdSendAllByMail);
  setenv("PATH", path.c_str(), 1);
  std::vector<std::string> args;
  std::istringstream in(testsupport::ReadFile(log));
  for (std::string line; std::getline(in, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "--attach");
  EXPECT_EQ(fs::path(args[1]).filename(), "a.rtf");
  EXPECT_EQ(args[2], "--attach");
  EXPECT_EQ(fs::path(args[3]).filename(), "a (1).rtf");
  EXPECT_TRUE(Host.Shown.empty());

  // A mailer that cannot be started is reported.
  setenv("PATH", (dir / "nowhere").c_str(), 1);
  EXPECT_FALSE(SendFilesByMail({args[1]}, {args[1]}));
  setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Error launching mail client.");
}

TEST_F(FileCommandsTest, AZipHoldsTheCurrentTextOfModifiedDocumentsAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  const fs::path dir = testsupport::TempDir("file-commands-zip");
  openTwoNamesakes(dir, "zipped.rtf");
  typeKeys("new ");  // the active (second) document changes; its file does not
  const std::vector<std::string> before = folderListing(GetTempFolder(), "zipped");
  const std::string zip = (dir / "both.zip").string();
  std::vector<TDoc*> docs{GetDocDispatcher()->Get(0), GetDocDispatcher()->Get(1)};
  ASSERT_TRUE(SaveDocumentsAsZip(docs, zip));
  EXPECT_EQ(folderListing(GetTempFolder(), "zipped"), before);
  EXPECT_TRUE(GetDocDispatcher()->Get(1)->Modified) << "the document itself is not saved";
  if (shellOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is not installed";
  EXPECT_NE(shellOutput("unzip -t '" + zip + "'").find("No errors detected"), std::string::npos);
  EXPECT_NE(shellOutput("unzip -p '" + zip + "' 'zipped (2).rtf'").find("new On disk"), std::string::npos);
  EXPECT_NE(shellOutput("unzip -p '" + zip + "' zipped.rtf").find("On disk"), std::string::npos);
}

}  // namespace
