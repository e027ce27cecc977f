// The language chooser: recent languages first, the neutral entry, the
// unset language, OK without a change, and command 12440 through it.
#include "core/text/Languages.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/FontCommands.h"
#include "ui/dialogs/document/DocumentDialogs.h"
#include "ui/dialogs/language/ChooseLang.h"

using namespace dlgtest;

namespace {

// Checks the language chooser both as a bare form and through the calls that show it modally. The
// list carries a language id with each row, so tests look rows up by id and not by their displayed
// names. The recent languages come from the program-wide language manager, so the fixture swaps in
// a known history and puts the old one back afterwards. For modal runs a driver is set up first,
// and its callback picks a row and presses OK.
std::int32_t itemLang(TChooseLangForm& F, std::int32_t Index) {
  // The id itself is stored in the object slot as a number, not as a pointer to anything, so it
  // must not be dereferenced.
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(F.LangLstBx->Items->GetObject(Index)));
}

// Returns the first match. A recent language can appear a second time further down, and this finds
// its upper row; -1 means the list does not hold it.
std::int32_t indexOf(TChooseLangForm& F, std::int32_t Lang) {
  for (std::int32_t i = 0; i < F.LangLstBx->Items->GetCount(); ++i)
    if (itemLang(F, i) == Lang) return i;
  return -1;
}

class ChooseLangDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    TLangManager& m = *GetLangManager();
    savedHistory.AppendList(m.History);
    m.History.Clear();
    // The latest addition goes to the front, so 1031 is recent row 0 and 1036 row 1.
    m.AddToHistory(1036);
    m.AddToHistory(1031);
  }
  void TearDown() override {
    // Cleared before the saved entries are appended, or the test's languages would stay ahead of
    // them.
    GetLangManager()->History.Clear();
    GetLangManager()->History.AppendList(savedHistory);
    Commands().Unplug(12000, 14999);
    TDialogTest::TearDown();
  }
  // Only sets the form up without running it, so the caller has to free it.
  TChooseLangForm* Form(std::int32_t Lang, std::int32_t Options) {
    auto* form = CreateForm<TChooseLangForm>(nullptr);
    form->Setup(Lang, Options);
    return form;
  }
  TList savedHistory;
};

}  // namespace

TEST_F(ChooseLangDialog, RecentLanguagesComeFirstThenTheNeutralEntry) {
  TChooseLangForm* form = Form(1036, cloNeutral);
  ASSERT_GT(form->LangLstBx->Items->GetCount(), 4);
  EXPECT_EQ(form->RecentCount, 2);
  EXPECT_EQ(itemLang(*form, 0), 1031);
  EXPECT_EQ(itemLang(*form, 1), 1036);
  EXPECT_EQ(itemLang(*form, 2), LangNone);
  // The given language is selected where it first appears.
  EXPECT_EQ(form->LangLstBx->ReadItemIndex(), 1);
  form->Free();
  form = Form(1036, 0);
  // Without cloNeutral the row after the two recent languages is an ordinary one.
  EXPECT_NE(itemLang(*form, 2), LangNone);
  form->Free();
}

TEST_F(ChooseLangDialog, UnsetAndUnlistedLanguages) {
  TChooseLangForm* form = Form(LangNotSet, 0);
  EXPECT_EQ(form->LangLstBx->ReadItemIndex(), -1);
  // With no row selected the chooser reports LangNotSet and does not fall back to the first row.
  EXPECT_EQ(form->Chosen(), LangNotSet);
  form->Free();
  // A language the list does not hold is appended and selected.
  form = Form(0x7ABC, 0);
  const std::int32_t last = form->LangLstBx->Items->GetCount() - 1;
  EXPECT_EQ(itemLang(*form, last), 0x7ABC);
  EXPECT_EQ(form->LangLstBx->ReadItemIndex(), last);
  form->Free();
}

TEST_F(ChooseLangDialog, OkCountsOnlyAChange) {
  struct Case {
    std::int32_t Given;
    std::int32_t Pick;  // LangNotSet: no selection
    std::int32_t Options;
    bool Result;
    std::int32_t After;
  };
  // OK on the given language counts as no change unless cloAlwaysChanged is set, but clearing a
  // given language does count. The order matters for the last check: 1031 is the last language
  // picked, and the two rows after it select nothing, so it still heads the history.
  const Case cases[] = {
      {1036, 1036, 0, false, 1036},
      {1036, 1036, cloAlwaysChanged, true, 1036},
      {1036, 1031, 0, true, 1031},
      {LangNotSet, LangNotSet, 0, false, LangNotSet},
      {1036, LangNotSet, 0, true, LangNotSet},
  };
  for (const Case& c : cases) {
    // Created before the dialog is shown, since that call returns only after the callback has
    // pressed OK.
    TModalDriver driver([&c](TForm& F) {
      auto& form = dynamic_cast<TChooseLangForm&>(F);
      form.LangLstBx->WriteItemIndex(c.Pick == LangNotSet ? -1 : indexOf(form, c.Pick));
      ClickRow(F, dbOK);
    });
    // Passed by reference: it brings in the given language and takes the chosen one, so it needs a
    // fresh copy in each case.
    std::int32_t lang = c.Given;
    EXPECT_EQ(ShowChooseLangDialog(lang, c.Options, "Language", 16000), c.Result) << c.Given << " " << c.Pick;
    EXPECT_EQ(lang, c.After);
  }
  // The chosen language heads the recent ones.
  EXPECT_EQ(GetLangManager()->HistoryItem(0), 1031);
}

TEST_F(ChooseLangDialog, CommandSetsTheSelectionsLanguage) {
  InstallDocumentDialogs();
  // The command must be plugged before it can be enabled or run; TearDown unplugs the range it
  // lies in.
  PlugFontCommands(Commands());
  // The text starts as 1033, so finding 1036 at the end proves that the command changed it.
  Open("\\lang1033 abcd");
  Select(0, 0, 0, 4);
  ASSERT_TRUE(Enabled(12440)) << int(Reason());
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TChooseLangForm&>(F);
    EXPECT_EQ(form.GetText(), "Language");
    EXPECT_EQ(form.ReadHelpId(), 16000);
    form.LangLstBx->WriteItemIndex(indexOf(form, 1036));
    ClickRow(F, dbOK);
  });
  // The command opens the chooser itself, so the driver above has to be in place by now to answer
  // it.
  RunUndoable(12440);
  TCharFormat format;
  GetCharFormatInPar(*doc, 0, 1, format);
  EXPECT_EQ(format.Language, 1036);
}
