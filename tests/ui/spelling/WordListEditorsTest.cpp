// The word-list editors of spelling on the headless back end: a user
// dictionary edited through the Spellcheck dialogs' hook, and the Zovuv Avaz
// list with its options panel, whose options Cancel puts back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "ui/commands/PowerTypePanel.h"
#include "ui/commands/ToolCommands.h"
#include "ui/dialogs/spelling/PowerTypeList.h"
#include "ui/dialogs/spelling/SpellcheckForms.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// The same language id stands in the "Language=1033" line of the definition that SetUp writes, so
// the manager finds that checker by it.
constexpr std::int32_t English = 1033;

// Runs Step once the modal loop of the next dialog is running.
class TFormDriver {
 public:
  // The driver has to exist before the call that opens the dialog, since that call does not return
  // until the dialog closes. Its hidden window then gets a timer message every 10 ms.
  explicit TFormDriver(std::function<void(TForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    // Other messages still reach the old window procedure, captured here by value. Ticks that come
    // before another form is active fall through to it too, and the timer goes on.
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window) {
        // Stopping the timer before Step keeps Step to one run, even if it pumps messages itself.
        KillTimer(Window->Handle, 1);
        Step(*App->ActiveForm);
        return;
      }
      old(M);
    };
    SetTimer(Window->GetHandle(), 1, 10, nullptr);
  }
  // The hook holds this driver's address, so the window goes with the driver.
  ~TFormDriver() { Window->Free(); }

 private:
  std::function<void(TForm&)> Step;
  TForm* Window = nullptr;
};

class WordListEditors : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  // Both copies are taken when the fixture is constructed, before a test changes the global
  // Options; TearDown puts them back.
  TEditOptions savedEdit = Options.Edit;
  std::uint16_t savedSpell = Options.Spellcheck.Flags2;

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    ClearOptionalMessageStates();
    // Two sources of words: the shipped list knows "the" and "cat", the user's mine.tlx only
    // "pear". The definition joins them, with mine.tlx as its one user dictionary, index 0.
    TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"the", "cat"});
    TSpellcheckFolder::Write(folder.User, "mine.tlx", "pear\r\n");
    folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {"mine.tlx"}, true);
    InstallSpellcheckDialogs();
    InstallPowerTypeList();
  }
  void TearDown() override {
    // The checkers go first, while the folder with their files still exists: members of the
    // fixture are destroyed after TearDown. The forms follow, then the controls module they depend
    // on.
    FreeSpellcheckGlobals();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
    Options.Edit = savedEdit;
    Options.Spellcheck.Flags2 = savedSpell;
  }
  TSpellchecker& Checker() { return *GetSpellcheckManager().GetChecker(English, true); }
  bool Correct(const char* Word) { return Checker().CheckWord(Word, nullptr, false, nullptr, English) == wcCorrect; }
};

TEST_F(WordListEditors, AUserDictionaryTakesTheEditedWordsOnOk) {
  // Cancel runs first, so both passes start from a list with "pear" alone; OK leaves "Zebrafish"
  // behind.
  for (bool ok : {false, true}) {
    StrLstEditInitialText = u"Zebrafish";
    std::string caption;
    std::vector<std::string> rows;
    TFormDriver driver([&](TForm& Form) {
      auto& editor = dynamic_cast<TStrLstEditForm&>(Form);
      caption = editor.GetText();
      editor.AddBtnClick(editor.AddBtn);  // the word given to the editor
      editor.SetEntryText(u"#note");      // a comment line is no word
      EXPECT_FALSE(editor.AddBtn->ReadEnabled());
      editor.SetEntryText(std::u16string());
      // Copied out while the form is alive. If the step had not run, rows would be empty and the
      // comparison after the dialog would fail.
      rows = editor.Rows();
      // A modal result ends the dialog's loop: 1 is OK, 2 is Cancel.
      editor.ModalResult = ok ? 1 : 2;
    });
    EXPECT_EQ(Checker().EditUserLexicon(0), ok);
    EXPECT_EQ(caption, "Dictionary \"mine.tlx\"");
    EXPECT_EQ(rows, (std::vector<std::string>{"pear", "Zebrafish"}));
    // The same checker must know the word right after OK, without being reloaded, and must not
    // know it after Cancel.
    EXPECT_EQ(Correct("Zebrafish"), ok);
    EXPECT_TRUE(Correct("pear"));
  }
}

TEST_F(WordListEditors, ZovuvAvazListKeepsCountsAndCancelRestoresTheOptions) {
  // Off at the start, so that ticking the box is a real change and Cancel has something to put
  // back.
  Options.Edit.Flags &= ~(PowerTypeOnFlag | PowerTypeExcludeEncryptedFlag);
  Options.Edit.PowerType_SuggAddedLength = 2;
  Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag;
  // Collecting a word again raises its count: "kitten" ends at 2, "cathedral" at 1.
  for (const char* w : {"kitten", "kitten", "cathedral"}) Checker().CollectCompletionWord(w);
  for (bool ok : {false, true}) {
    Checker().PowerTypeCollectsWords = true;
    std::string caption;
    TFormDriver driver([&](TForm& Form) {
      auto& editor = dynamic_cast<TStrLstEditForm&>(Form);
      caption = editor.GetText();
      EXPECT_EQ(editor.EntryEdt->ReadMaxLength(), 63u);
      // The panel's controls act at once.
      std::vector<TCheckBox*> boxes;
      for (TComponent* c : Form.Components())
        if (auto* b = dynamic_cast<TCheckBox*>(c)) boxes.push_back(b);
      // An ASSERT would leave the step without a modal result and the dialog would stay open, so
      // the failure is recorded and the dialog cancelled by hand.
      if (boxes.size() != 3u) {
        ADD_FAILURE() << boxes.size() << " check boxes";
        editor.ModalResult = 2;
        return;
      }
      boxes[0]->WriteChecked(true);   // Zovuv Avaz on
      boxes[1]->WriteChecked(false);  // collecting off
      EXPECT_TRUE(Options.Edit.Flags & PowerTypeOnFlag);
      EXPECT_FALSE(Checker().PowerTypeCollectsWords);
      editor.SetEntryText(u"catnap");
      editor.AddBtnClick(editor.AddBtn);
      editor.SetEntryText(u"kitten");
      editor.DelBtnClick(editor.DelBtn);
      editor.ModalResult = ok ? 1 : 2;
    });
    // Returns after the step has set the modal result.
    EXPECT_EQ(EditPowerTypeList(English), ok);
    EXPECT_NE(caption.find("Zovuv Avaz - "), std::string::npos);
    EXPECT_EQ((Options.Edit.Flags & PowerTypeOnFlag) != 0, ok);
    EXPECT_EQ(Checker().PowerTypeCollectsWords, !ok);
    // A word's count is stored as an integer in the object slot of its list entry, hence the cast.
    // The list is in alphabetical order: "cathedral" comes before "kitten", though it was
    // collected later.
    std::vector<std::pair<std::string, std::intptr_t>> words;
    const TStringList& list = Checker().CompletionWords;
    for (std::int32_t i = 0; i < list.Count; ++i)
      words.emplace_back(list.Ref(i), reinterpret_cast<std::intptr_t>(list.GetObject(i)));
    if (ok)
      EXPECT_EQ(words, (std::vector<std::pair<std::string, std::intptr_t>>{{"cathedral", 1}, {"catnap", 1}}));
    else
      EXPECT_EQ(words, (std::vector<std::pair<std::string, std::intptr_t>>{{"cathedral", 1}, {"kitten", 2}}));
  }
}

}  // namespace
