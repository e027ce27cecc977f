// The folder row of the document dialogs, with the scripted chooser: the
// list's commands, the jump to a history folder keeping the typed name, the
// history's growth after a choice, and its editor.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "core/settings/Settings.h"
#include "document/model/Doc.h"
#include "files/SaveCommands.h"
#include "files/SelectionSaves.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/FileCommands.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/WinControl.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/FileDialogsHistory.h"

namespace fs = std::filesystem;

namespace {

using TChooser = THeadlessBackend::TScriptedChooser;

// Drives the dialogs by a queue of lambdas: the chooser runs one step after another, and each step
// sees the state that the step before it left. A pick and the look at its result therefore stand
// in separate steps. The tests fill the dispatcher's list of folders first, run a dialog, and
// compare the row, the answer and the list afterwards. Values are copied to locals inside a step,
// so that the checks can run once the dialog has returned.
class FolderHistoryTest : public ShellTest {
 protected:
  // The base class is set up and the program started before anything asks for the backend or the
  // dispatcher. The three folders really exist and hold an a.rtf each, so that they can be
  // entered, a file can be selected in them, and Remove Obsolete keeps them.
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start({"-dss", "-n"}));
    Pump();
    Root = testsupport::TempDir("folder-history");
    for (const char* name : {"one", "two", "three"}) {
      fs::create_directories(Root / name);
      std::ofstream(Root / name / "a.rtf") << "{\\rtf1 a\\par}";
    }
  }
  THeadlessBackend& backend() { return *HeadlessBackend(); }
  // Returns a reference, so that a test's changes to Items and Locked reach the very list the
  // dialog works on.
  TFileList& openHistory() { return GetDocDispatcher()->RecentLists[TDocDispatcher::OpenDocFolders]; }
  // History entries end in a slash while the chooser's State.Folder has none; checks that compare
  // the two must add it.
  std::string folder(const char* Name) { return (Root / Name).string() + "/"; }
  // Leaves the list unlocked and in the order given, so index 0 is the first name; a test that
  // needs a lock sets it afterwards.
  void fillHistory(std::initializer_list<const char*> Names) {
    openHistory().Items.Clear();
    openHistory().Locked = 0;
    for (const char* n : Names) openHistory().Items.Add(folder(n));
  }
  // Runs the Open dialog through Steps; whether it was confirmed.
  bool runOpen(std::initializer_list<THeadlessBackend::TChooserStep> Steps) {
    // Steps are appended to the script, not put in place of what it holds. An empty list adds
    // nothing, which is enough for a test that only looks at the request.
    for (const auto& s : Steps) backend().FileChooserScript.push_back(s);
    TOpenChoice choice;
    return RunOpenDocumentDialog(choice);
  }
  fs::path Root;
};

TEST_F(FolderHistoryTest, TheListHoldsTheFoldersAndItsCommands) {
  struct TCase {
    std::initializer_list<const char*> Folders;
    std::size_t Items;
  };
  // With no folders only the editor command is left, 1 item. Three folders give 3 + 1 dashed line
  // + 3 commands = 7.
  for (const TCase& c : {TCase{{}, 1}, TCase{{"one", "two", "three"}, 7}}) {
    fillHistory(c.Folders);
    runOpen({});
    const auto& items = backend().LastFileChooser()->Request.ComboItems;
    // The indexes used below rest on this size, so a wrong one ends the test here.
    ASSERT_EQ(items.size(), c.Items);
    EXPECT_EQ(items.back(), u"Edit History List...");
    EXPECT_EQ(backend().LastFileChooser()->Request.ComboLabel, u"&Folders:");
    if (c.Items == 7) {
      EXPECT_EQ(items[3].find_first_not_of(u'-'), std::u16string::npos) << "a dashed line";
      EXPECT_EQ(items[4], u"Remove Obsolete");
      EXPECT_EQ(items[5], u"Remove All");
    }
  }
}

TEST_F(FolderHistoryTest, TheDashedLineSelectsNothingAndStaysInTheFolder) {
  fillHistory({"one", "two", "three"});
  std::string folderAfter;
  // Starts at a value other than the expected -1, so the check fails if the last step is never
  // reached.
  int indexAfter = 0;
  // Enters a known folder first, to tell staying there from a jump. With three folders at 0 to 2,
  // index 3 is the dashed line.
  runOpen({[&](TChooser& c) { c.ChangeFolder((Root / "two").string()); },
           [&](TChooser& c) { c.PickCombo(3); },
           [&](TChooser& c) {
             folderAfter = c.State.Folder;
             indexAfter = c.State.ComboIndex;
           }});
  EXPECT_EQ(folderAfter, (Root / "two").string());
  EXPECT_EQ(indexAfter, -1);
}

TEST_F(FolderHistoryTest, AHistoryFolderIsEnteredAndTheTypedNameComesBack) {
  fillHistory({"one", "two"});
  // Save As keeps a list of its own, and fillHistory fills only the one for opening, hence the
  // copy.
  GetDocDispatcher()->RecentLists[TDocDispatcher::SaveDocAsFolders].Items.Assign(openHistory().Items);
  std::string folderAfter, nameAfter;
  int indexAfter = -1;
  // The name is typed in "three" before the jump, since the jump is what could lose it. Accepting
  // is a step of its own, after the state has been read.
  backend().FileChooserScript = {[&](TChooser& c) {
                                   c.ChangeFolder((Root / "three").string());
                                   c.Type("Report.rtf");
                                 },
                                 [&](TChooser& c) { c.PickCombo(1); },
                                 [&](TChooser& c) {
                                   folderAfter = c.State.Folder;
                                   nameAfter = c.NameField;
                                   indexAfter = c.State.ComboIndex;
                                 },
                                 [](TChooser& c) { c.Accept(); }};
  TSaveDialogRequest request;
  request.Title = "Save As";
  request.FileName = (Root / "three" / "Report.rtf").string();
  request.Format = 0;
  TDoc doc(true);
  ASSERT_TRUE(RunSaveDocumentDialog(doc, request));
  EXPECT_EQ(folderAfter + "/", folder("two"));
  EXPECT_EQ(nameAfter, "Report.rtf");
  EXPECT_EQ(indexAfter, 1) << "the row shows the folder it jumped to";
  // The request came in with a path in "three"; the answer joins the folder jumped to with the
  // name typed.
  EXPECT_EQ(request.FileName, (Root / "two" / "Report.rtf").string());
  // "two" stood at index 1 before the choice and is now first.
  EXPECT_EQ(GetDocDispatcher()->RecentLists[TDocDispatcher::SaveDocAsFolders].Items.Get(0), folder("two"));
}

TEST_F(FolderHistoryTest, EditHistoryListOpensTheEditorWhoseChangesTheRowShows) {
  fillHistory({"one", "two", "three"});
  // The chooser's next step comes while the editor waits for the user.
  TEdtFldrHistoryLstFrm* editor = nullptr;
  std::vector<std::string> listed;
  std::size_t itemsAfter = 0;
  runOpen({[&](TChooser& c) { c.PickCombo(6); },  // Edit History List... (of 7)
           [&](TChooser&) {
             // Any other active window makes the cast give null; the step then returns, and the
             // assertion after the dialog reports it.
             editor = dynamic_cast<TEdtFldrHistoryLstFrm*>(FindControl(GetActiveWindow()));
             if (!editor) return;
             for (std::int32_t i = 0; i < editor->LstBx->Items->GetCount(); ++i)
               listed.push_back(editor->LstBx->Items->Get(i));
             // Deleting works on the selected entry, so one is selected first.
             editor->LstBx->WriteItemIndex(0);
             editor->DelBtnClick(nullptr);
             editor->LockChkBx->WriteChecked(true);
             // Ends the editor's modal wait with a confirming result; until then the chooser's
             // pick has not finished.
             editor->ModalResult = 1;
           },
           [&](TChooser& c) { itemsAfter = c.Request.ComboItems.size(); }});
  // Only the pointer's value is tested here; the editor's contents were copied to listed while it
  // was open.
  ASSERT_NE(editor, nullptr) << "the editor is the active window";
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(itemsAfter, 6u) << "two folders, the dashed line and the three commands";
  EXPECT_EQ(openHistory().Items.GetCount(), 2);
  EXPECT_EQ(openHistory().Locked, 1);
}

TEST_F(FolderHistoryTest, RemoveAllAndRemoveObsoleteActAlsoOnALockedHistory) {
  fillHistory({"one", "two", "three"});
  // No such directory was created, which makes this the one obsolete entry.
  openHistory().Items.Add(folder("gone"));
  openHistory().Locked = 1;
  std::size_t itemsAfterObsolete = 0, itemsAfterAll = 0;
  // Four folders give 8 items: 0 to 3 folders, 4 the dashed line, 5 Remove Obsolete. Once "gone"
  // is removed everything below moves up by one, so the same index 5 then means Remove All.
  runOpen({[&](TChooser& c) { c.PickCombo(5); },  // Remove Obsolete (of 8)
           [&](TChooser& c) { itemsAfterObsolete = c.Request.ComboItems.size(); },
           [&](TChooser& c) { c.PickCombo(5); },  // Remove All (of 7)
           [&](TChooser& c) { itemsAfterAll = c.Request.ComboItems.size(); }});
  EXPECT_EQ(itemsAfterObsolete, 7u);
  EXPECT_EQ(itemsAfterAll, 1u);
  EXPECT_EQ(openHistory().Items.GetCount(), 0);
}

TEST_F(FolderHistoryTest, ChoosingAFileMovesItsFolderUpUnlessTheHistoryIsLocked) {
  // The limit on the list's length. The 2 + 12 = 14 entries below exceed it on purpose, to show
  // that a locked list is not even shortened.
  Options.General.DocsToKeep = 10;
  fillHistory({"one", "two"});
  for (int i = 0; i < 12; ++i) openHistory().Items.Add(folder("x") + std::to_string(i) + "/");
  openHistory().Locked = 1;
  // Enters the folder and selects its file in one step, then accepts in the next; returns whether
  // the dialog was confirmed.
  const auto pick = [&](const char* Name) {
    return runOpen({[&, Name](TChooser& c) {
                      c.ChangeFolder((Root / Name).string());
                      c.Select({"a.rtf"});
                    },
                    [](TChooser& c) { c.Accept(); }});
  };
  ASSERT_TRUE(pick("three"));
  EXPECT_EQ(openHistory().Items.GetCount(), 14) << "locked: unchanged";
  EXPECT_EQ(openHistory().Items.Get(0), folder("one"));
  openHistory().Locked = 0;
  // The new folder goes in front and the list is cut from the end to 10: three, one, two, then
  // x/0/ to x/6/.
  ASSERT_TRUE(pick("three"));
  EXPECT_EQ(openHistory().Items.GetCount(), 10);
  EXPECT_EQ(openHistory().Items.Get(0), folder("three"));
  // "two" is at index 2 by now; it comes to the front and pushes "three" to 1.
  ASSERT_TRUE(pick("two"));
  EXPECT_EQ(openHistory().Items.Get(0), folder("two"));
  EXPECT_EQ(openHistory().Items.Get(1), folder("three"));
  EXPECT_EQ(openHistory().Items.GetCount(), 10);
}

TEST_F(FolderHistoryTest, TheEditorSortsAddsRemovesAndLocks) {
  fillHistory({"two", "one", "three"});
  auto* form = CreateForm<TEdtFldrHistoryLstFrm>(nullptr);
  // Setup fills the box in sorted order, one, three, two, although the history itself is not
  // sorted.
  form->Setup(openHistory());
  ASSERT_EQ(form->LstBx->Items->GetCount(), 3);
  EXPECT_EQ(form->LstBx->Items->Get(0), folder("one"));
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 0);
  EXPECT_TRUE(form->DelBtn->ReadEnabled());
  EXPECT_FALSE(form->LockChkBx->ReadChecked());

  // Add: the folder picker starts in the current folder; a folder already
  // listed is only selected.
  backend().FolderAnswer = (Root / "four").string();
  form->AddBtnClick(nullptr);
  EXPECT_EQ(form->LstBx->Items->GetCount(), 4);
  EXPECT_EQ(form->LstBx->Items->Get(form->LstBx->ReadItemIndex()), folder("four"));
  EXPECT_EQ(backend().FolderTitle, u"Choose a folder to add to the history list:");
  // This answer ends in a slash and the earlier one had none; both match entries written with it.
  backend().FolderAnswer = folder("one");
  form->AddBtnClick(nullptr);
  EXPECT_EQ(form->LstBx->Items->GetCount(), 4);
  EXPECT_EQ(form->LstBx->Items->Get(form->LstBx->ReadItemIndex()), folder("one"));

  // Remove the last: the one before it is selected; removing all disables the button.
  form->LstBx->WriteItemIndex(3);
  form->DelBtnClick(nullptr);
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 2);
  form->LockChkBx->WriteChecked(true);
  // Writes the box back in its sorted order: after "two" was deleted, that is four, one, three.
  form->Apply(openHistory());
  ASSERT_EQ(openHistory().Items.GetCount(), 3);
  EXPECT_EQ(openHistory().Items.Get(0), folder("four"));
  EXPECT_EQ(openHistory().Items.Get(1), folder("one"));
  EXPECT_EQ(openHistory().Locked, 1);
  while (form->LstBx->Items->GetCount() > 0) form->DelBtnClick(nullptr);
  EXPECT_FALSE(form->DelBtn->ReadEnabled());
  form->Free();
}

}  // namespace

namespace {

// The picture chooser is titled by its caller: Save Picture As unless told
// otherwise (Add To Clip Library names its own).
TEST_F(FolderHistoryTest, ThePictureChooserTakesItsCallersTitle) {
  for (const char* title : {"Save Picture As", "Add To Clip Library"}) {
    // Forgets the choosers of earlier rounds, so that the count of 1 below stands for this round
    // alone.
    HeadlessBackend()->FileChoosers.clear();
    backend().FileChooserScript = {[](TChooser& c) { c.Cancel(); }};
    TPictureDialogRequest request;
    // For the first title the request is left untouched, which tests its default.
    if (std::string(title) != "Save Picture As") request.Title = title;
    request.FileName = (Root / "one" / "Clip 1.bmp").string();
    EXPECT_FALSE(RunSavePictureDialog(request));
    ASSERT_EQ(backend().FileChoosers.size(), 1u);
    // Widens the title char by char, which is right for plain ASCII only.
    EXPECT_EQ(backend().FileChoosers[0]->Request.Title, std::u16string(title, title + std::strlen(title)));
  }
}

}  // namespace
