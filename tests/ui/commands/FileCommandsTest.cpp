// Close All and Save All over documents the test makes, with the shell's
// side scripted through the file-command hooks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FileCommands.h"

namespace {

// Runs the file commands against three documents with no real windows or dialogs. The fixture owns
// the documents in docs, while open holds plain pointers that stand for the shell's list; the
// close hook moves a pointer from open to closed, so a test can read both what is left and the
// order of closing. The ctrl and hotKey flags script the keyboard state. The hooks are global and
// their handlers capture the fixture, so they are set before each test and emptied after it.
struct FileCommands : ::testing::Test {
  TCommandManager m;
  std::vector<std::unique_ptr<TDoc>> docs;
  std::vector<TDoc*> open, closed;
  bool ctrl = false, hotKey = false;

  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      docs.push_back(std::make_unique<TDoc>(true));
      open.push_back(docs.back().get());
    }
    CommandHooks().ActiveDoc = [this] { return open.empty() ? nullptr : open[1]; };
    auto& h = FileCommandHooks();
    // Starting from an empty set leaves hooks that a test does not fill, such as NewDocument,
    // unset.
    h = TFileCommandHooks{};
    // The list is returned by value, so a caller's copy stays intact while CloseDocument erases
    // from open.
    h.OpenDocuments = [this] { return open; };
    h.QueryClose = [](TDoc*) { return true; };
    h.CloseDocument = [this](TDoc* D, bool) {
      closed.push_back(D);
      std::erase(open, D);
    };
    h.CtrlDown = [this] { return ctrl; };
    h.FromHotKey = [this] { return hotKey; };
    PlugFileCommands(m);
  }
  void TearDown() override {
    FileCommandHooks() = TFileCommandHooks{};
    CommandHooks() = TCommandHooks{};
  }
};

TEST_F(FileCommands, CloseAllWithCtrlFromTheMenuKeepsTheTargetButNotFromItsHotKey) {
  struct TCase {
    bool Ctrl, HotKey;
    // How many documents remain open. Ctrl spares the target when the command comes from the menu,
    // but when a hot key started it Ctrl is just part of the key, so nothing is spared.
    std::size_t Left;
  } cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
  for (const TCase& c : cases) {
    // The previous case emptied or shortened the list. The documents themselves still live in
    // docs, so it can be refilled.
    open = {docs[0].get(), docs[1].get(), docs[2].get()};
    closed.clear();
    ctrl = c.Ctrl;
    hotKey = c.HotKey;
    m.Execute(CmdCloseAllDocuments);
    ASSERT_EQ(open.size(), c.Left) << c.Ctrl << c.HotKey;
    if (c.Left) { EXPECT_EQ(open[0], docs[1].get()); }
    // Closed from the last to the first.
    EXPECT_EQ(closed.back(), docs[0].get());
  }
}

TEST_F(FileCommands, ARefusalClosesNothingAndAModifiedDocumentWithoutAWindowStays) {
  int asked = 0;
  // The first document agrees and the second refuses. Two questions and no closed document show
  // that the asking is finished before the closing begins, and that the third is not asked after a
  // refusal.
  FileCommandHooks().QueryClose = [&](TDoc*) { return ++asked != 2; };
  m.Execute(CmdCloseAllDocuments);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(closed.empty());
  // With no hook to ask the user, one modified document is enough to keep all three open.
  FileCommandHooks().QueryClose = nullptr;
  docs[0]->SetModified(true);
  m.Execute(CmdCloseAllDocuments);
  EXPECT_TRUE(closed.empty());
}

TEST_F(FileCommands, SaveNeedsADocumentThatNeedsSaving) {
  EXPECT_FALSE(m.IsEnabled(CmdSaveDocument));
  EXPECT_EQ(m.GetDisabledReasonText(), "the active document doesn't require saving");
  EXPECT_FALSE(m.IsEnabled(CmdSaveAllDocuments));
  EXPECT_EQ(m.GetDisabledReasonText(), "none of the open documents require saving");
  // docs[2] is not the active document, so Save All must look through the whole open list.
  docs[2]->SetModified(true);
  EXPECT_TRUE(m.IsEnabled(CmdSaveAllDocuments));
  // An empty list makes the ActiveDoc hook return null. Save As is then refused, while Open and
  // New stay available.
  open.clear();
  EXPECT_FALSE(m.IsEnabled(CmdSaveDocumentAs));
  EXPECT_EQ(m.GetDisabledReasonText(), "there is no active document");
  EXPECT_TRUE(m.IsEnabled(CmdOpenDocument));
  EXPECT_TRUE(m.IsEnabled(CmdNewDocument));
}

}  // namespace

namespace {

TEST(ZipNames, OneDocumentGivesItsNameSeveralTheirNumber) {
  TDoc a(true), b(true), c(true);
  // The name has two dots, and just the last extension gives way to .zip.
  a.FileName = "/docs/Report.final.rtf";
  b.FileName = "/docs/Notes.txt";
  EXPECT_EQ(ZipNameFor({&a}, &a, false), "Report.final.zip");
  // The list holds b but the target is a, and with the last argument true the target's name wins.
  // For several documents the same argument selects the shorter "_docs" form.
  EXPECT_EQ(ZipNameFor({&b}, &a, true), "Report.final.zip") << "mailing one: the target's name";
  EXPECT_EQ(ZipNameFor({&a, &b, &c}, &a, false), "3_Documents.zip");
  EXPECT_EQ(ZipNameFor({&a, &b, &c}, &a, true), "3_docs.zip");
}

}  // namespace

TEST_F(FileCommands, NewStartsFromAChosenTemplateWhileTheTemplatesWindowOptionIsOn) {
  const std::uint8_t savedFlags = Options.General.Flags;
  const std::string savedTemplate = Options.Internal.LastUsedDocTemplate;
  std::vector<std::string> made;  // "new" or the template's name
  std::vector<std::string> titles;
  auto& h = FileCommandHooks();
  h.NewDocument = [&](std::int32_t) {
    made.push_back("new");
    return true;
  };
  h.ChooseTemplateFile = [&](std::string& Name, const std::string& Title) {
    titles.push_back(Title);
    Name = "Letters/Memo.rtf";
    return true;
  };
  h.NewDocumentFromTemplate = [&](const std::string& Template) {
    made.push_back(Template);
    return true;
  };
  for (const bool on : {false, true}) {
    // Just bit 0x02 is switched, so the user's other flags survive both passes. The cast is needed
    // because the bit operations yield an int.
    Options.General.Flags = static_cast<std::uint8_t>(on ? savedFlags | 0x02 : savedFlags & ~0x02);
    m.Execute(CmdNewDocument);
  }
  EXPECT_EQ(made, (std::vector<std::string>{"new", "Letters/Memo.rtf"}));
  // A single title for two runs shows that the chooser stays closed while the option is off.
  EXPECT_EQ(titles, std::vector<std::string>{"Create Document From Template"});
  Options.General.Flags = savedFlags;
  Options.Internal.LastUsedDocTemplate = savedTemplate;
}
