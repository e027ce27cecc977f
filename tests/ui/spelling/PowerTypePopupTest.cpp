// The word-completion pop-up on the headless back end: its list takes the
// font of the text at the caret (zoomed, at least 8 points), and above the
// caret line the best candidate comes last, next to the text.
#include <gtest/gtest.h>

#include <memory>

#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/ui/Scaling.h"
#include "document/layout/DocLayout.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCompletion.h"
#include "tests/document/TextDocFixture.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "ui/dialogs/spelling/PowerTypeForm.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

namespace {

// Each test gets a headless back end, a private dictionary folder and a checker that has already
// collected two words starting with "pow". The tests can then ask for completions and inspect the
// pop-up's list without a real display.
class PowerTypePopup : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  // Both flag words are global, so they are copied when the fixture is constructed, before SetUp
  // changes them, and TearDown writes them back for later tests.
  std::int32_t savedEdit = Options.Edit.Flags;
  std::uint16_t savedSpell = Options.Spellcheck.Flags2;

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Options.Spellcheck.Flags2 = 0x80 | 0x100;
    Options.Edit.Flags |= 0x1000;
    // The lexicon and the definition naming it are written before the checker is requested.
    // Language 1033 must match the paragraph's language in the test.
    TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"power", "powder"});
    folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
    TSpellchecker* checker = GetSpellcheckManager().GetChecker(1033, true);
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_NE(checker, nullptr);
    checker->CollectCompletionWord("power");
    // "powder" is collected three times against once for "power", which makes it the best
    // candidate although it comes second in the lexicon.
    for (int i = 0; i < 3; ++i) checker->CollectCompletionWord("powder");
  }
  void TearDown() override {
    HidePowerTypePopup();
    FreeSpellcheckGlobals();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
    Options.Edit.Flags = savedEdit;
    Options.Spellcheck.Flags2 = savedSpell;
  }
  // Finds the pop-up by its type among the application's forms; null means none has been created.
  static TPowerTypeForm* Popup() {
    for (TForm* f : App->Forms)
      if (auto* p = dynamic_cast<TPowerTypeForm*>(f)) return p;
    return nullptr;
  }
  static std::vector<std::string> Items(TListBox* List) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < List->Items->GetCount(); ++i) out.push_back(List->Items->Get(i));
    return out;
  }
};

}  // namespace

TEST_F(PowerTypePopup, TheListTakesTheCaretsFontAndIsReversedAboveTheLine) {
  TTextDoc d;
  d.Add("a pow", TParEnd::Mark, StoryMain, 1033);
  // Offset 5 is the end of "a pow", so the prefix to complete is "pow".
  d.doc.Caret = TTextPos{0, 5, 0, 0};
  d.doc.CurrentCharFormat.Size = 48;  // 24 points
  d.doc.CurrentCharFormat.Bold = 1;
  d.doc.CurrentCharFormat.Italic = 0;
  ASSERT_TRUE(SuggestCompletion(d.doc, false));
  ShowPowerTypePopup(d.doc);
  TPowerTypeForm* popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->LstBx->Font->ReadHeight(), d.doc.FontSizeToPixelHeight(48));
  EXPECT_EQ(popup->LstBx->Font->ReadStyle(), fsBold);
  EXPECT_EQ(Items(popup->LstBx), (std::vector<std::string>{"powder", "power"}));
  EXPECT_EQ(popup->LstBx->ReadItemIndex(), 0);
  HidePowerTypePopup();

  // A small size is shown at 8 points; at the screen's bottom the list goes
  // above the line, the best candidate last and selected.
  d.doc.CurrentCharFormat.Size = 10;
  d.doc.CurrentCharFormat.Bold = 0;
  // Ten pixels above the screen's bottom leaves no room for the list below the line.
  GetDocLayout(d.doc).CaretY = GetSystemMetrics(SM_CYSCREEN) - 10;
  ASSERT_TRUE(SuggestCompletion(d.doc, false));
  ShowPowerTypePopup(d.doc);
  // Sizes count half points: 10 is 5 points, which is raised to 8 points, or 16.
  EXPECT_EQ(popup->LstBx->Font->ReadHeight(), d.doc.FontSizeToPixelHeight(16));
  EXPECT_EQ(Items(popup->LstBx), (std::vector<std::string>{"power", "powder"}));
  EXPECT_EQ(popup->LstBx->ReadItemIndex(), 1);
  // The candidates are reversed together with the rows, so selected row 1 means "powder" in both.
  EXPECT_EQ(CompletionState().Candidates.back().Text, "powder") << "the candidates in the list's order";
  EXPECT_LT(popup->Top, GetSystemMetrics(SM_CYSCREEN) - 10);
}
