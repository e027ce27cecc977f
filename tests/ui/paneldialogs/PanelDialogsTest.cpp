// The small dialogs of the panels on the headless back end, driven as their
// controls drive them: the status bar's items, the default language, the
// clip library options, and the favourites (in a temporary Favorites folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/text/Languages.h"
#include "document/history/Dispatcher.h"
#include "document/model/DocServices.h"
#include "platform/shell/Shell.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/findform/PanelWindowFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/panels/AddToFav.h"
#include "ui/panels/CustomizeStatBar.h"
#include "ui/panels/DefLangFrm.h"
#include "ui/panels/OrganizeClipLibFrm.h"
#include "ui/panels/OrganizeFavorites.h"

namespace fs = std::filesystem;

namespace {

// The InvalidateUI hook is a plain function pointer, so the lambda put there cannot capture
// anything and the count has to live outside the fixture.
std::int32_t InterfaceUpdates = 0;

// The dialogs write straight into the process-wide options. The fixture copies each value the
// tests touch and puts it back afterwards, so that no test sees another's choices.
class PanelDialogs : public paneltest::TPanelWindowTest {
 protected:
  void SetUp() override {
    TPanelWindowTest::SetUp();
    savedPanels = Options.View.SBarPanels3;
    savedClipFolder = Options.ClipLib.Folder;
    savedClipFlags = Options.ClipLib.Flags;
    savedFavorites = Options.Internal.FavoritesFolder;
    savedLastFav = Options.Internal.LastFavSubfolder;
    savedInvalidate = DocServices().InvalidateUI;
    InterfaceUpdates = 0;
    DocServices().InvalidateUI = [] { ++InterfaceUpdates; };
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the hook and the options go back while the base
    // fixture is still up.
    DocServices().InvalidateUI = savedInvalidate;
    Options.View.SBarPanels3 = savedPanels;
    Options.ClipLib.Folder = savedClipFolder;
    Options.ClipLib.Flags = savedClipFlags;
    Options.Internal.FavoritesFolder = savedFavorites;
    Options.Internal.LastFavSubfolder = savedLastFav;
    TPanelWindowTest::TearDown();
  }
  std::uint32_t savedPanels = 0;
  std::string savedClipFolder, savedFavorites, savedLastFav;
  std::uint8_t savedClipFlags = 0;
  void (*savedInvalidate)() = nullptr;
};

// ---- the status bar's items ------------------------------------------------------------

TEST_F(PanelDialogs, StatusBarItemsChangeAtOnceAndCancelPutsThemBack) {
  // Row i of the list stands for bit i of the set, so the slider in row 17 is bit 17. It is set in
  // 0x7C075, whose bits are 0, 2, 4, 5, 6 and 14 to 18.
  constexpr std::uint32_t zoomSlider = 1u << 17;
  Options.View.SBarPanels3 = 0x7C075;
  auto* form = CreateForm<TCustomizeStatusBar>(nullptr);
  form->GetHandle();
  ASSERT_EQ(form->ChkLstBx->Items->GetCount(), StatusBarItemCount);
  EXPECT_EQ(form->ChkLstBx->Items->Get(17), "Zoom slider");
  for (std::int32_t i = 0; i < StatusBarItemCount; ++i)
    EXPECT_EQ(form->ChkLstBx->GetChecked(i) != 0, ((0x7C075u >> i) & 1) != 0) << i;
  // Plays the user's click on a checked row, so the bit must be cleared in the option before any
  // button is pressed.
  form->ChkLstBx->ToggleCheck(17);
  EXPECT_EQ(Options.View.SBarPanels3 & zoomSlider, 0u) << "hidden at once";
  EXPECT_GT(InterfaceUpdates, 0);
  // Taken before Cancel, so that the later comparison proves a refresh by Cancel itself and not
  // the one from the toggle.
  const std::int32_t updates = InterfaceUpdates;
  form->Buttons->ButtonsByKind[dbCancel]->Click();
  EXPECT_EQ(Options.View.SBarPanels3, 0x7C075u);
  EXPECT_GT(InterfaceUpdates, updates);
  form->Free();

  // Everything unchecked: the empty set, kept by OK.
  form = CreateForm<TCustomizeStatusBar>(nullptr);
  form->GetHandle();
  // Only checked rows are toggled, as a toggle of an unchecked one would switch its item on.
  for (std::int32_t i = 0; i < StatusBarItemCount; ++i)
    if (form->ChkLstBx->GetChecked(i)) form->ChkLstBx->ToggleCheck(i);
  EXPECT_EQ(Options.View.SBarPanels3, 0u);
  form->Buttons->ButtonsByKind[dbOK]->Click();
  EXPECT_EQ(Options.View.SBarPanels3, 0u);
  form->Free();
}

// ---- the default language ------------------------------------------------------------

class DefaultLanguage : public PanelDialogs {
 protected:
  // Finds the row by the language number stored in the item's object pointer, not by its caption.
  // The search goes from the top, so the first of two rows for one language wins; -1 if there is
  // none.
  std::int32_t Row(std::int32_t Lang) const {
    for (std::int32_t i = 0; i < form->LangCmbBx->Items->GetCount(); ++i)
      if (static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(form->LangCmbBx->Items->GetObject(i))) == Lang)
        return i;
    return -1;
  }
  std::int32_t SelectedLanguage() const {
    // No selection gives -1 and not 0, because 0 is the document's value for having no language.
    const std::int32_t row = form->LangCmbBx->GetItemIndex();
    return row < 0 ? -1 : static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(form->LangCmbBx->Items->GetObject(row)));
  }
  // Returns a copy, so a list taken before OK can be compared with the one after it.
  std::vector<std::int32_t> History() const {
    std::vector<std::int32_t> h;
    for (std::int32_t i = 0; i < GetLangManager()->History.Count; ++i) h.push_back(GetLangManager()->HistoryItem(i));
    return h;
  }
  // The window is created first, then Setup fills it from the document as it is at that moment.
  // The pointer is overwritten here, so a test frees the form before it calls Make again.
  void Make() {
    form = CreateForm<TDefLangForm>(nullptr);
    form->GetHandle();
    form->Setup(*doc);
  }
  TDefLangForm* form = nullptr;
};

TEST_F(DefaultLanguage, OpeningShowsTheDocumentsLanguageOrTheUsersAndAppendsAnUnlistedOne) {
  // A language the system has no name for is appended and selected.
  OpenRtf("\\deflang9999 text");
  ASSERT_EQ(doc->DocCharFormat.Language, 9999);
  Make();
  EXPECT_TRUE(form->DefLangChkBx->ReadChecked());
  EXPECT_TRUE(form->LangCmbBx->Enabled);
  EXPECT_EQ(SelectedLanguage(), 9999);
  // The last row shows that the language was appended, not found among the listed ones.
  EXPECT_EQ(form->LangCmbBx->GetItemIndex(), form->LangCmbBx->Items->GetCount() - 1);
  // A missing row fails here too, since Row's -1 is below any count of recent languages.
  EXPECT_GE(Row(LangNone), form->RecentCount) << "\"<none>\" after the recent languages";
  form->Free();
  // Without a language: unchecked, the list disabled, the user's language selected.
  std::int32_t none = 0;
  // The operation takes its argument by address; a language of 0 clears the document's default.
  doc->PerformOperation(okDefaultLanguage, {&none});
  ASSERT_EQ(doc->DocCharFormat.Language, 0);
  Make();
  EXPECT_FALSE(form->DefLangChkBx->ReadChecked());
  EXPECT_FALSE(form->LangCmbBx->Enabled);
  EXPECT_EQ(SelectedLanguage(), UserDefaultLanguage());
  // The choice follows the check box: the list still shows the user's language, yet the form
  // answers 0.
  EXPECT_EQ(form->ChosenLanguage(), 0);
  form->Free();
}

TEST_F(DefaultLanguage, OkAppliesTheChoiceInOneStepAndAnUncheckedBoxGivesNone) {
  OpenRtf("\\deflang1033 text");
  Make();
  const std::vector<std::int32_t> history = History();
  form->DefLangChkBx->WriteChecked(false);
  form->Buttons->ButtonsByKind[dbOK]->Click();
  EXPECT_EQ(doc->DocCharFormat.Language, 0);
  EXPECT_EQ(History(), history) << "no language: the recent list stays";
  // A freshly opened document has no undo steps, so the single one here comes from OK.
  EXPECT_EQ(doc->History->Count, 1);
  form->Free();

  Make();
  form->DefLangChkBx->WriteChecked(true);
  // The handler is called directly after the box is set, so that the form reacts as to a click
  // before a language is picked.
  form->DefLangChkBxClick(form->DefLangChkBx);
  form->LangCmbBx->SetItemIndex(Row(1036));
  form->Buttons->ButtonsByKind[dbOK]->Click();
  EXPECT_EQ(doc->DocCharFormat.Language, 1036);
  // A language that was really chosen goes to the front of the recent list, unlike the empty
  // choice above.
  EXPECT_EQ(History().front(), 1036);
  EXPECT_EQ(doc->History->Count, 2);
  // Takes back the second OK alone, so the language returns to 0 and not to the 1033 the document
  // was opened with.
  doc->UndoStep(true);
  EXPECT_EQ(doc->DocCharFormat.Language, 0);
  form->Free();
}

TEST_F(DefaultLanguage, DefaultAnsweredNoChangesNothingAndOkStillApplies) {
  OpenRtf("\\deflang1033 text");
  Make();
  // Differs from the document's 1033, so a change made in spite of the refusal would show.
  form->LangCmbBx->SetItemIndex(Row(1031));
  // The refusal is queued before the click, as the question is asked and answered inside
  // DefBtnClick.
  host.Answers = {false};
  form->DefBtnClick(nullptr);
  ASSERT_FALSE(host.Shown.empty());
  // rfind from position 0 tests for a prefix; the message may go on after the question.
  EXPECT_EQ(host.Shown.front().rfind(DefaultLanguageQuestion, 0), 0u) << host.Shown.front();
  EXPECT_EQ(doc->DocCharFormat.Language, 1033);
  EXPECT_EQ(doc->History->Count, 0);
  // The refusal left the selection in the list alone, so OK still finds 1031 there.
  form->Buttons->ButtonsByKind[dbOK]->Click();
  EXPECT_EQ(doc->DocCharFormat.Language, 1031);
  form->Free();
}

// ---- the clip library options ------------------------------------------------------------

TEST_F(PanelDialogs, ClipLibraryOptionsMakeAndOpenTheFolderAndSwitchReplacingAtOnce) {
  const fs::path dir = testsupport::TempDir("cliplib-options");
  // Neither "docs" nor the folder in it is made by the test, so the button has to create both
  // levels.
  Options.ClipLib.Folder = (dir / "docs" / "Clip Library").string();
  // Other bits are set beforehand to show that the check box changes its own bit only: 3 gains
  // ClipLibReplaceNames and then returns to exactly 3.
  Options.ClipLib.Flags = 3;
  std::vector<std::vector<std::string>> spawned;
  // Records the command line instead of starting a program.
  TShellSpawner previous = SetShellSpawner([&](const std::vector<std::string>& Argv, const std::string&) {
    spawned.push_back(Argv);
    return 0;
  });
  auto* form = CreateForm<TOrganizeClipLibForm>(nullptr);
  form->GetHandle();
  EXPECT_EQ(form->FldrEdt->GetText(), Options.ClipLib.Folder);
  EXPECT_FALSE(form->RplcChkBx->ReadChecked());
  form->ViewFldrBtnClick(nullptr);
  EXPECT_TRUE(fs::is_directory(Options.ClipLib.Folder));
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].back().find("Clip Library") != std::string::npos, true) << spawned[0].back();
  form->RplcChkBx->WriteChecked(true);
  form->RplcChkBxClick(form->RplcChkBx);
  EXPECT_EQ(Options.ClipLib.Flags, 3 | ClipLibReplaceNames);
  form->RplcChkBx->WriteChecked(false);
  form->RplcChkBxClick(form->RplcChkBx);
  EXPECT_EQ(Options.ClipLib.Flags, 3);
  form->Free();
  // The recording spawner refers to the local vector, so the previous one must be back before the
  // test returns.
  SetShellSpawner(previous);
  fs::remove_all(dir);
}

// Searches from the end of the application's form list, where null means that no such form is
// there.
TOrganizeClipLibForm* RunningClipOptions() {
  for (auto it = App->Forms.rbegin(); it != App->Forms.rend(); ++it)
    if (auto* f = dynamic_cast<TOrganizeClipLibForm*>(*it)) return f;
  return nullptr;
}

// Runs from the dialog's own message loop. The timer is killed first so that it fires once only,
// and a nonzero ModalResult then ends the modal loop.
void closeClipOptions(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  if (TOrganizeClipLibForm* f = RunningClipOptions()) f->ModalResult = 1;
}

TEST_F(PanelDialogs, ClosingClipLibraryOptionsAsksForARescan) {
  std::int32_t rescans = 0;
  CommandRunners().RefreshClipLibrary = [&] { ++rescans; };
  // Started beforehand, because the next call does not return until the dialog is closed.
  SetTimer(nullptr, 0, 10, closeClipOptions);
  ShowClipLibraryOptionsDialog();
  EXPECT_EQ(rescans, 1);
}

// ---- favourites ------------------------------------------------------------------------

class Favorites : public PanelDialogs {
 protected:
  void SetUp() override {
    PanelDialogs::SetUp();
    dir = testsupport::TempDir("favorites-dialogs");
    root = dir / "Favorites";
    fs::create_directories(root);
    Options.Internal.FavoritesFolder = root.string();
    // Cleared so that a cmfFavoritesChanged seen later was set by the test's own action.
    CommandManagerFlags = 0;
  }
  void TearDown() override {
    // A chooser installed by a test may refer to that test's locals, so it must not outlive the
    // test.
    FavoritesDocumentChooser() = nullptr;
    fs::remove_all(dir);
    PanelDialogs::TearDown();
  }
  void Write(const fs::path& File) {
    fs::create_directories(File.parent_path());
    std::ofstream(File) << "x";
  }
  // The target need not exist, which lets a test make a link to a document that is gone. The
  // target's folder is passed as the link's working folder.
  void Link(const fs::path& LinkFile, const fs::path& Target) {
    fs::create_directories(LinkFile.parent_path());
    ASSERT_TRUE(CreateShortcut(LinkFile.string(), Target.string(), "", Target.parent_path().string(), ""));
  }
  fs::path dir, root;
};

TEST_F(Favorites, TheFolderListIsDepthFirstAndIndentedByDepth) {
  // The empty string is the Favorites folder itself, so the list has one entry even without
  // subfolders.
  EXPECT_EQ(GetFavoritesList(), std::vector<std::string>{""});
  fs::create_directories(root / "Work" / "Old");
  fs::create_directories(root / "Home");
  // A link back up the tree is no folder of the list and ends the walk.
  fs::create_directory_symlink(root, root / "Work" / "Loop");
  const std::vector<std::string> folders = GetFavoritesList();
  // Home was made last and is still listed first: siblings come by name, and a parent comes before
  // its children.
  EXPECT_EQ(folders, (std::vector<std::string>{"", "Home", "Work", "Work/Old"}));
  auto* form = CreateForm<TAddToFavFrm>(nullptr);
  form->GetHandle();
  // Setup reads the remembered subfolder to select a row, so it is set before the call.
  Options.Internal.LastFavSubfolder = "Work";
  form->Setup(folders);
  ASSERT_EQ(form->LstBx->Items->GetCount(), 4);
  EXPECT_EQ(form->LstBx->Items->Get(0), "Favorites");
  // Each level adds five spaces and only the last part of the path is shown: "Work" gets five, and
  // "Work/Old" becomes "Old" after ten.
  EXPECT_EQ(form->LstBx->Items->Get(2), "     Work");
  EXPECT_EQ(form->LstBx->Items->Get(3), "          Old");
  // The answer is the relative path from the folder list, not the indented caption.
  EXPECT_EQ(form->Chosen(), "Work");
  // A remembered subfolder that is gone: the first item.
  Options.Internal.LastFavSubfolder = "Gone";
  form->Setup(folders);
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 0);
  form->Free();
}

TEST_F(Favorites, RemoveObsoleteDeletesOnlyLinksToDocumentsThatAreGone) {
  // The documents lie beside the Favorites folder, not in it, so only links are found there.
  const fs::path docs = dir / "docs";
  Write(docs / "kept.rtf");
  Link(root / "kept.rtf.lnk", docs / "kept.rtf");
  // This document is never written but its folder exists, which is what marks a link as obsolete.
  // Lying in a subfolder, it also shows that the search goes below the top level.
  Link(root / "Work" / "gone.rtf.lnk", docs / "gone.rtf");
  Link(root / "unmounted.rtf.lnk", dir / "no-such-drive" / "unmounted.rtf");
  // One letter of plain text under a link's extension, so there is no target to be read from it.
  Write(root / "broken.lnk");
  auto* form = CreateForm<TOrgFavForm>(nullptr);
  form->GetHandle();
  EXPECT_EQ(form->FldrEdt->GetText(), root.string());
  EXPECT_TRUE(form->RmvBtn->Enabled);
  form->RmvBtnClick(nullptr);
  EXPECT_TRUE(fs::exists(root / "kept.rtf.lnk"));
  EXPECT_FALSE(fs::exists(root / "Work" / "gone.rtf.lnk"));
  EXPECT_TRUE(fs::exists(root / "unmounted.rtf.lnk")) << "its folder is missing, not the document";
  EXPECT_TRUE(fs::exists(root / "broken.lnk")) << "no readable link: left alone";
  // With the obsolete link gone the button has nothing left to do, though two links without a
  // reachable document remain.
  EXPECT_FALSE(form->RmvBtn->Enabled);
  EXPECT_TRUE(CommandManagerFlags & cmfFavoritesChanged);
  EXPECT_GT(InterfaceUpdates, 0);
  form->Free();
}

TEST_F(Favorites, AddDocumentsRunsTheAddCommandPerFileIntoTheChosenFolder) {
  std::vector<std::pair<std::string, std::string>> added;
  TCommandHandler handler;
  // Stands in for the real command: it notes the file and the folder it is given and writes no
  // shortcut.
  handler.ExecuteWithParam = [&](TCommandManager&, TCommandId, const TCommandParam* P) {
    added.emplace_back(P->Text, P->Folder);
  };
  CommandManager().Plug(200600, handler);
  std::string title;
  // Returning true means the user confirmed, and Files then holds the choice.
  FavoritesDocumentChooser() = [&](const std::string& Title, std::vector<std::string>& Files) {
    title = Title;
    Files = {"/docs/a.rtf", "/docs/b.docx"};
    return true;
  };
  auto* form = CreateForm<TOrgFavForm>(nullptr);
  form->GetHandle();
  // Without subfolders nothing is asked: into the Favorites folder itself.
  form->AddBtnClick(nullptr);
  EXPECT_EQ(title, "Add Documents To Favorites");
  // One call for each file, in the chooser's order, with the empty folder name standing for the
  // Favorites folder itself.
  EXPECT_EQ(added, (std::vector<std::pair<std::string, std::string>>{{"/docs/a.rtf", ""}, {"/docs/b.docx", ""}}));
  // A cancelled chooser adds nothing.
  added.clear();
  FavoritesDocumentChooser() = [](const std::string&, std::vector<std::string>&) { return false; };
  form->AddBtnClick(nullptr);
  EXPECT_TRUE(added.empty());
  form->Free();
}

}  // namespace
