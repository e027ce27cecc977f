// "Spellcheckers & Dictionaries" on the headless back end with a private
// Spellcheck folder: uninstalling and its Cancel (in the dialog, then in the
// Options dialog after the dialog's OK, in a nested opening), a lexicon two
// spellcheckers share, a shipped spellchecker, new and added user
// dictionaries, and a file that cannot be put back.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "proofing/SpellcheckBackup.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "ui/dialogs/options/OptEdFrm.h"
#include "ui/dialogs/spelling/SpellcheckEdit.h"
#include "ui/dialogs/spelling/SpellcheckForms.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/ColorPalette.h"

namespace fs = std::filesystem;

namespace {

using TChooser = THeadlessBackend::TScriptedChooser;

// Runs Step on the dialog once its modal loop runs.
class TModalDriver {
 public:
  explicit TModalDriver(std::function<void(TSpellcheckEditForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window) {
        KillTimer(Window->Handle, 1);
        if (auto* form = dynamic_cast<TSpellcheckEditForm*>(App->ActiveForm)) Step(*form);
        else ADD_FAILURE() << "not the spellcheckers dialog";
        return;
      }
      old(M);
    };
    SetTimer(Window->GetHandle(), 1, 10, nullptr);
  }
  ~TModalDriver() { Window->Free(); }

 private:
  std::function<void(TSpellcheckEditForm&)> Step;
  TForm* Window = nullptr;
};

std::vector<std::string> rows(TListBox* L) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < L->Items->GetCount(); ++i) out.push_back(L->Items->Get(i));
  return out;
}

class SpellcheckersDialog : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  testsupport::TInstalledHost messages;
  THeadlessBackend* backend = nullptr;

  void SetUp() override {
    auto b = std::make_unique<THeadlessBackend>();
    backend = b.get();
    SetBackend(std::move(b));
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    InstallSpellcheckDialogs();
    // Two spellcheckers sharing "common.zlx"; English has a user dictionary
    // and a completion cache.
    TSpellcheckFolder::Lexicon(folder.User, "common.zlx", {"ok"});
    TSpellcheckFolder::Lexicon(folder.User, "en.zlx", {"the", "cat"});
    TSpellcheckFolder::Lexicon(folder.User, "de.zlx", {"der", "hund"}, 1031);
    TSpellcheckFolder::Write(folder.User, "mine.tlx", "pear\r\n");
    TSpellcheckFolder::Write(folder.User, "en.cache", "cache bytes");
    folder.Definition("en.asc", "Language=1033", {"common.zlx", "en.zlx"}, {"mine.tlx"});
    folder.Definition("de.asc", "Language=1031", {"common.zlx", "de.zlx"});
    GetSpellcheckManager().LoadDefinitions();
  }
  void TearDown() override {
    EndSpellcheckersBackup();
    FreeSpellcheckGlobals();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
  }

  std::string User(const std::string& Name) const { return (folder.User / Name).string(); }
  bool Exists(const std::string& Name) const { return fs::exists(folder.User / Name); }
  // The snapshot of every file of the user's folder (name, bytes).
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder.User))
      if (e.is_regular_file()) out[e.path().filename().string()] = TSpellcheckFolder::Read(e.path().string());
    return out;
  }
  // Selects the row named Name and uninstalls it, answering Yes.
  void Uninstall(TSpellcheckEditForm& Form, const std::string& Name) {
    const auto names = rows(Form.SystemLstBx);
    const auto at = std::find(names.begin(), names.end(), Name);
    ASSERT_NE(at, names.end()) << Name;
    Form.SystemLstBx->WriteItemIndex(static_cast<std::int32_t>(at - names.begin()));
    Form.SystemLstBxClick(nullptr);
    messages.Answers = {mrYes};
    Form.UninstallBtnClick(nullptr);
  }
  void Run(const std::function<void(TSpellcheckEditForm&)>& Step) {
    TModalDriver driver(Step);
    ShowSpellcheckersDialog();
  }
};

TEST_F(SpellcheckersDialog, ListsSpellcheckersAndTheirDictionaries) {
  Run([&](TSpellcheckEditForm& F) {
    EXPECT_EQ(rows(F.SystemLstBx).size(), 2u);
    F.SystemLstBx->WriteItemIndex(1);  // en.asc comes after de.asc
    F.SystemLstBxClick(nullptr);
    EXPECT_EQ(rows(F.MainLexLstBx), (std::vector<std::string>{"common.zlx", "en.zlx"}));
    EXPECT_EQ(rows(F.UsrLexLstBx), (std::vector<std::string>{"mine.tlx"}));
    EXPECT_TRUE(F.RmvUsrLexBtn->ReadEnabled());
    F.SystemLstBx->WriteItemIndex(0);
    F.SystemLstBxClick(nullptr);
    EXPECT_TRUE(rows(F.UsrLexLstBx).empty());
    EXPECT_TRUE(F.AddUsrLexBtn->ReadEnabled());
    EXPECT_FALSE(F.RmvUsrLexBtn->ReadEnabled());
    EXPECT_FALSE(F.EdtLexBtn->ReadEnabled());
    F.ModalResult = 2;
  });
}

// Uninstalling removes the spellchecker's own files but keeps a lexicon the
// other one lists; Cancel in the dialog, or the Options dialog's Cancel after
// the dialog's OK, brings everything back; OK in both keeps the change.
TEST_F(SpellcheckersDialog, UninstallIsUndoneByEitherCancel) {
  const auto before = Files();
  const std::string english = SpellcheckerRowName(*GetSpellcheckManager().Checkers[1]);
  struct TCase {
    const char* Name;
    bool DialogOk, OptionsOk;
  };
  for (const TCase& c : {TCase{"dialog cancel", false, false}, TCase{"options cancel", true, false},
                         TCase{"both ok", true, true}}) {
    SCOPED_TRACE(c.Name);
    Run([&](TSpellcheckEditForm& F) {
      Uninstall(F, english);
      EXPECT_FALSE(Exists("en.asc"));
      EXPECT_FALSE(Exists("en.zlx"));
      EXPECT_FALSE(Exists("mine.tlx"));
      EXPECT_FALSE(Exists("en.cache"));
      EXPECT_TRUE(Exists("common.zlx"));  // German still lists it
      EXPECT_EQ(rows(F.SystemLstBx).size(), 1u);
      F.ModalResult = c.DialogOk ? 1 : 2;
    });
    EXPECT_NE(messages.Shown.back().find(english), std::string::npos);
    if (c.OptionsOk) {
      EndSpellcheckersBackup();
      EXPECT_FALSE(Exists("en.asc"));
      EXPECT_EQ(GetSpellcheckManager().Checkers.size(), 1u);
    } else {
      RestoreSpellcheckersOnCancel();
      EndSpellcheckersBackup();
      EXPECT_EQ(Files(), before);
      EXPECT_EQ(GetSpellcheckManager().Checkers.size(), 2u);
    }
    EXPECT_FALSE(SpellcheckBackupActive());
  }
}

TEST_F(SpellcheckersDialog, ANestedOpeningUndoesOnlyItsOwnChanges) {
  const auto before = Files();
  // The first opening removes English and is confirmed: its backup stays
  // for the Options dialog.
  Run([&](TSpellcheckEditForm& F) {
    Uninstall(F, SpellcheckerRowName(*GetSpellcheckManager().Checkers[1]));
    F.ModalResult = 1;
  });
  ASSERT_TRUE(SpellcheckBackupActive());
  // The second removes German and is cancelled: only German comes back.
  Run([&](TSpellcheckEditForm& F) {
    ASSERT_EQ(rows(F.SystemLstBx).size(), 1u);
    Uninstall(F, rows(F.SystemLstBx)[0]);
    EXPECT_FALSE(Exists("common.zlx"));  // no one lists it now
    F.ModalResult = 2;
  });
  EXPECT_TRUE(Exists("de.asc"));
  EXPECT_TRUE(Exists("common.zlx"));
  EXPECT_FALSE(Exists("en.asc"));
  ASSERT_TRUE(SpellcheckBackupActive());
  // The Options dialog's Cancel then undoes the first.
  RestoreSpellcheckersOnCancel();
  EXPECT_EQ(Files(), before);
}

// A spellchecker the program ships is hidden, not deleted; Cancel shows it again.
TEST_F(SpellcheckersDialog, AShippedSpellcheckerIsHiddenAndShippedFilesStay) {
  TSpellcheckFolder::Lexicon(folder.Shipped, "fr.zlx", {"chat"}, 1036);
  const std::string shipped = folder.Definition("fr.asc", "Language=1036", {"fr.zlx"}, {}, true);
  GetSpellcheckManager().LoadDefinitions();
  ASSERT_EQ(GetSpellcheckManager().Checkers.size(), 3u);
  const std::string french = SpellcheckerRowName(*GetSpellcheckManager().Checkers[2]);
  // The shipped files are never written, not even to put them back on Cancel
  // (an installed program's folder is read-only; a copy cut short would
  // damage the installation).
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const fs::path& p : {fs::path(shipped), folder.Shipped / "fr.zlx"}) fs::last_write_time(p, old);
  for (bool ok : {false, true}) {
    Run([&](TSpellcheckEditForm& F) {
      Uninstall(F, french);
      EXPECT_EQ(rows(F.SystemLstBx).size(), 2u);
      F.ModalResult = ok ? 1 : 2;
    });
    EXPECT_TRUE(fs::exists(shipped));
    EXPECT_TRUE(fs::exists(folder.Shipped / "fr.zlx"));
    for (const fs::path& p : {fs::path(shipped), folder.Shipped / "fr.zlx"})
      EXPECT_EQ(fs::last_write_time(p), old) << p;
    EndSpellcheckersBackup();
    GetSpellcheckManager().LoadDefinitions();
    EXPECT_EQ(Exists("fr.asc"), ok);
    EXPECT_EQ(GetSpellcheckManager().Checkers.size(), ok ? 2u : 3u);
  }
}

// "New..." proposes the first free name and creates the file; a Cancel
// deletes the new file again. "Add..." refuses a file outside the folder and
// asks again.
TEST_F(SpellcheckersDialog, NewAndAddedUserDictionaries) {
  TSpellcheckFolder::Write(folder.User, "My Dictionary 1.tlx", "");
  const fs::path outside = folder.Root / "elsewhere.tlx";
  TSpellcheckFolder::Write(folder.Root, "elsewhere.tlx", "x\r\n");
  TSpellcheckFolder::Write(folder.User, "inside.tlx", "y\r\n");
  Run([&](TSpellcheckEditForm& F) {
    F.SystemLstBx->WriteItemIndex(1);
    F.SystemLstBxClick(nullptr);
    backend->FileChooserScript = {[](TChooser& c) { c.Accept(); }};
    F.NewUsrLexBtnClick(nullptr);
    const TChooser* chooser = backend->LastFileChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->Request.Save);
    EXPECT_EQ(chooser->Request.FileName, "My Dictionary 2.tlx");
    EXPECT_TRUE(Exists("My Dictionary 2.tlx"));
    EXPECT_EQ(rows(F.UsrLexLstBx), (std::vector<std::string>{"mine.tlx", "My Dictionary 2.tlx"}));
    EXPECT_EQ(F.UsrLexLstBx->ReadItemIndex(), 1);

    const std::size_t shown = messages.Shown.size();
    backend->FileChooserScript = {[&](TChooser& c) { c.Select({outside.string()}); }, [](TChooser& c) { c.Accept(); },
                                  [&](TChooser& c) { c.Select({User("inside.tlx")}); },
                                  [](TChooser& c) { c.Accept(); }};
    F.AddUsrLexBtnClick(nullptr);
    ASSERT_EQ(messages.Shown.size(), shown + 1);
    EXPECT_EQ(messages.Shown.back(),
              "Spellchecker files should be stored under this folder:\r\r" + folder.User.string() + "/");
    EXPECT_EQ(rows(F.UsrLexLstBx).back(), "inside.tlx");
    EXPECT_EQ(F.UsrLexLstBx->ReadItemIndex(), 2);

    F.RmvUsrLexBtnClick(nullptr);  // takes it out of the list; the file stays
    EXPECT_EQ(rows(F.UsrLexLstBx).size(), 2u);
    EXPECT_TRUE(Exists("inside.tlx"));
    F.ModalResult = 2;
  });
  EXPECT_FALSE(Exists("My Dictionary 2.tlx"));
  GetSpellcheckManager().EnsureDefinitions();
  EXPECT_EQ(GetSpellcheckManager().Checkers[1]->EditableLexicons.Count, 1);
}

// The Options dialog's button opens the dialog; the Options dialog's Cancel
// undoes what the dialog's OK kept.
TEST_F(SpellcheckersDialog, TheOptionsDialogOpensItAndItsCancelUndoesIt) {
  const auto before = Files();
  RegisterColorPalComboBox();
  auto* options = CreateForm<TOptionsEditorForm>(nullptr);
  auto* button = options->FindComponentAs<TButton>("SpellersBtn");
  ASSERT_TRUE(button->ReadEnabled());
  bool shown = false;
  {
    TModalDriver driver([&](TSpellcheckEditForm& F) {
      shown = true;
      Uninstall(F, SpellcheckerRowName(*GetSpellcheckManager().Checkers[1]));
      F.ModalResult = 1;
    });
    button->Click();
  }
  EXPECT_TRUE(shown);
  EXPECT_FALSE(Exists("en.asc"));
  options->RestoreOnCancel();
  EXPECT_EQ(Files(), before);
  options->Free();
}

TEST_F(SpellcheckersDialog, AFileThatCannotBePutBackIsReported) {
  Run([&](TSpellcheckEditForm& F) {
    Uninstall(F, SpellcheckerRowName(*GetSpellcheckManager().Checkers[1]));
    // Something else takes the definition's place meanwhile.
    fs::create_directory(folder.User / "en.asc");
    TSpellcheckFolder::Write(folder.User / "en.asc", "keep", "");
    F.ModalResult = 2;
  });
  ASSERT_FALSE(messages.Shown.empty());
  EXPECT_NE(messages.Shown.back().find("could not be put back"), std::string::npos);
  EXPECT_NE(messages.Shown.back().find(User("en.asc")), std::string::npos);
  // The rest came back.
  EXPECT_TRUE(Exists("en.zlx"));
  EXPECT_TRUE(Exists("mine.tlx"));
}

}  // namespace
