// The format criteria of the Find / Replace window: the four buttons under
// each box, their hints, the dialogs they open on the window's format records
// (scripted dialog runners), a search by format through them, and the
// "Style" chooser of the style button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/StringList.h"
#include "core/text/Languages.h"
#include "document/model/Styles.h"
#include "platform/window/WinUser.h"
#include "tests/ui/findform/PanelWindowFixture.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/panels/FindForm.h"
#include "ui/panels/StyleNameFrm.h"
#include "ui/panels/find/Pattern.h"
#include "ui/shell/CommandBar.h"

namespace {

// Runs the window's format criteria against FindWindowState, whose FindFormats[0] belongs to the
// Find box and FindFormats[1] to the Replace box. A test replaces the dialog entries of
// CommandRunners() with lambdas, runs a FindCriteria command for one side, then reads the result
// from the records, the bar hints or the document's selection. Every test starts with a newly
// created form and an empty state.
class FindCriteria : public paneltest::TPanelWindowTest {
 protected:
  void SetUp() override {
    TPanelWindowTest::SetUp();
    // The state is global, so a format left by another test would show up in this one's hints and
    // searches. It is emptied before the form is created.
    FindWindowState = TFindWindowState{};
    InstallFindWindowServices();
    CreateFindReplaceForm();
    form = FindReplaceForm;
    // A fatal failure here keeps the test body from running, so the tests use form without
    // checking it again.
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    // The form goes first, while the state it reads and the base fixture's environment are still
    // there.
    FreeFindReplaceForm();
    FindWindowState = TFindWindowState{};
    TPanelWindowTest::TearDown();
  }
  // "More" with the Format boxes checked, on the Replace page.
  void ShowFormatBars() {
    form->MoreOptions = 1;
    form->ActivePage = 1;
    form->FindFmtChkBx->WriteChecked(true);
    form->RplcFmtChkBx->WriteChecked(true);
    // The bars follow the fields set above only once the layout is updated, so this call comes
    // last.
    form->UpdateLayout(true);
  }
  static std::vector<std::string> BarHints(TCommandBar* Bar) {
    std::vector<std::string> hints;
    // Hints come in button order: 0 font, 1 paragraph, 2 style, 3 language. The tests index the
    // result by these positions.
    for (TControl* c : Bar->Items) hints.push_back(c->Hint);
    return hints;
  }

  TFindReplaceForm* form = nullptr;
};

TEST_F(FindCriteria, TheBarsShowWithTheirFormatBoxesAndTellTheFormatInTheirHints) {
  Open({"text"});
  form->ActivePage = 1;
  form->UpdateLayout(true);
  // Either outcome passes: the bar was not created yet, or it exists and is hidden.
  EXPECT_TRUE(form->FindFmtBar == nullptr || !form->FindFmtBar->Visible) << "no bars without More";
  ShowFormatBars();
  ASSERT_NE(form->FindFmtBar, nullptr);
  ASSERT_NE(form->RplcFmtBar, nullptr);
  EXPECT_TRUE(form->FindFmtBar->Visible);
  EXPECT_TRUE(form->RplcFmtBar->Visible);
  std::vector<TCommandId> ids;
  for (TControl* c : form->FindFmtBar->Items) ids.push_back(static_cast<TCommandId>(c->Tag));
  for (TControl* c : form->RplcFmtBar->Items) ids.push_back(static_cast<TCommandId>(c->Tag));
  // The Find bar's four ids come first, then the Replace bar's in the same button order. Each
  // Replace id is its Find counterpart plus one, such as 9001 and 9002.
  EXPECT_EQ(ids, (std::vector<TCommandId>{12001, 9001, 9301, 12441, 12002, 9002, 9302, 12442}));
  EXPECT_EQ(BarHints(form->FindFmtBar),
            (std::vector<std::string>{"No font format specified to search for",
                                      "No paragraph format specified to search for", "No style specified to search for",
                                      "No language specified to search for"}));
  EXPECT_EQ(BarHints(form->RplcFmtBar),
            (std::vector<std::string>{"No font format specified to format found text with",
                                      "No paragraph format specified to format found text with",
                                      "No style specified to apply to found text",
                                      "No language specified to mark found text with"}));

  // A set format in each part; the language is left out of the font's
  // words, and the paragraph's style and list fields out of its own.
  for (TFindFormat& f : FindWindowState.FindFormats) {
    // The loop variable is a reference, so both sides get the same format and their hints can be
    // compared below.
    f.CharFormat.Bold = 1;
    f.CharFormat.Language = 1031;
    f.ParFormat.Alignment = 1;
    f.ParFormat.StyleIndex = 3;
    f.ParFormat.ListLevel = 2;
    f.StyleName = u"Heading 1";
  }
  // Writing to the records does not touch the buttons; the hints are read again only after this
  // update.
  form->UpdateLayout(false);
  const std::string language = GetLangManager()->GetLanguageName(1031);
  const std::vector<std::string> find = BarHints(form->FindFmtBar);
  const std::vector<std::string> replace = BarHints(form->RplcFmtBar);
  ASSERT_EQ(find.size(), 4u);
  ASSERT_EQ(replace.size(), 4u);
  EXPECT_EQ(find[0], "Search for bold");
  EXPECT_EQ(find[0].find(language), std::string::npos) << find[0];
  EXPECT_EQ(find[1], "Search for centered alignment");
  // A comma would mean that a second property, such as the style index or list level set above,
  // had got into the words.
  EXPECT_EQ(find[1].find(','), std::string::npos) << "only the alignment: " << find[1];
  EXPECT_EQ(find[2], "Search for \"Heading 1\" style");
  EXPECT_EQ(find[3], "Search for text marked with the \"" + language + "\" language");
  EXPECT_EQ(replace[0].substr(0, 23), "Format found text with ");
  // "Format found text with " has 23 characters and "Search for " has 11, so cutting them off
  // leaves only the format's description. Both sides must give the same one, here "bold".
  EXPECT_EQ(replace[0].substr(23), find[0].substr(11));
  EXPECT_EQ(replace[1].substr(23), find[1].substr(11));
  EXPECT_EQ(replace[2], "Apply \"Heading 1\" style to found text");
  EXPECT_EQ(replace[3], "Mark found text with the \"" + language + "\" language");

  // Unchecking a Format box hides its bar and empties its format.
  form->FindFmtChkBx->WriteChecked(false);
  // The handler is called directly after the check is written, standing in for the user's click.
  form->FmtChkBxClick(form->FindFmtChkBx);
  EXPECT_FALSE(form->FindFmtBar->Visible);
  EXPECT_TRUE(FindWindowState.FindFormats[0].IsEmpty());
  // The Replace side still holds its format, which shows that only the unchecked box's record was
  // emptied.
  EXPECT_FALSE(FindWindowState.FindFormats[1].IsEmpty());
}

TEST_F(FindCriteria, EachButtonOpensItsDialogOnItsSideAndAnOkRefreshesTheHints) {
  Open({"text"});
  ShowFormatBars();
  struct Call {
    std::string dialog;
    std::int32_t options, help;
  };
  std::vector<Call> calls;
  bool accept = true;
  // Each scripted dialog logs its arguments, edits the format it was handed and answers with
  // accept. That flag is captured by reference, so changing it later turns all three dialogs into
  // cancelled ones.
  CommandRunners().FontFormatDialog = [&](TCharFormat& F, std::int32_t Options, std::int32_t Help) {
    calls.push_back({"font", Options, Help});
    // The dialog never reports a language.
    F.Bold = 1;
    F.Language = FormatUnset;
    return accept;
  };
  CommandRunners().ParagraphFormatDialog = [&](TParFormat& F, const TPageParams&, std::int32_t Mode,
                                               std::int32_t Help) {
    calls.push_back({"paragraph", Mode, Help});
    F.Alignment = 2;
    // Like the font dialog's unset language, this would wipe out the style index if the command
    // copied the dialog's result back whole.
    F.StyleIndex = FormatUnset;
    return accept;
  };
  CommandRunners().ChooseLanguage = [&](std::int32_t& L, std::int32_t Options, const std::string&,
                                        std::int32_t Help) {
    calls.push_back({"language", Options, Help});
    L = 1036;
    return accept;
  };
  // Values that the dialogs unset are seeded on the Find side only, so the checks below can tell
  // whether they survive an OK.
  FindWindowState.FindFormats[0].CharFormat.Language = 1031;
  FindWindowState.FindFormats[0].ParFormat.StyleIndex = 4;
  // The calls are logged as 0 Find font, 1 Find paragraph, 2 Replace font, 3 Replace paragraph;
  // the language call after the loop is 4.
  for (bool replace : {false, true}) {
    CommandRunners().FindCriteriaFont(replace);
    CommandRunners().FindCriteriaParagraphFormat(replace);
  }
  CommandRunners().FindCriteriaLanguage(true);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].options, 9) << "the find side offers any highlight";
  EXPECT_EQ(calls[0].help, 9000);
  EXPECT_EQ(calls[1].options, 1) << "search mode of the paragraph dialog";
  EXPECT_EQ(calls[1].help, 10000);
  EXPECT_EQ(calls[2].options, 1);
  EXPECT_EQ(calls[4].dialog, "language");
  EXPECT_EQ(calls[4].options, 1);
  // These are references into the live state, not copies.
  const TFindFormat& find = FindWindowState.FindFormats[0];
  const TFindFormat& replace = FindWindowState.FindFormats[1];
  EXPECT_EQ(find.CharFormat.Bold, 1);
  EXPECT_EQ(find.CharFormat.Language, 1031) << "the font dialog keeps the language";
  EXPECT_EQ(find.ParFormat.Alignment, 2);
  EXPECT_EQ(find.ParFormat.StyleIndex, 4) << "the paragraph dialog keeps the style";
  EXPECT_EQ(replace.CharFormat.Bold, 1);
  EXPECT_EQ(replace.CharFormat.Language, 1036);
  EXPECT_EQ(BarHints(form->RplcFmtBar)[3],
            "Mark found text with the \"" + GetLangManager()->GetLanguageName(1036) + "\" language");
  EXPECT_NE(BarHints(form->FindFmtBar)[0], "No font format specified to search for");

  // Cancel leaves the format as it was.
  accept = false;
  // The record starts empty, and the scripted dialogs still write bold and a language before they
  // return false. It stays empty only if a cancelled dialog's edits are dropped.
  FindWindowState.FindFormats[0].Clear();
  EXPECT_FALSE(CommandRunners().FindCriteriaFont(false));
  EXPECT_FALSE(CommandRunners().FindCriteriaLanguage(false));
  EXPECT_TRUE(FindWindowState.FindFormats[0].IsEmpty());
}

TEST_F(FindCriteria, ABoldCriterionFindsOnlyTheBoldWord) {
  // The text reads "one word, word and word bold". Its bold runs are the second "word" at 10-14
  // and " bold" at 23-28, whose leading space is bold too.
  OpenRtf("one word, {\\b word} and word{\\b  bold}");
  ShowFormatBars();
  // ShowFormatBars leaves the Replace page active; this search belongs to the Find page.
  form->ActivePage = 0;
  CommandRunners().FontFormatDialog = [](TCharFormat& F, std::int32_t, std::int32_t) {
    F.Bold = 1;
    return true;
  };
  ASSERT_TRUE(CommandRunners().FindCriteriaFont(false));
  form->FindCmbBx->SetTextW(u"word");
  form->FindNext();
  EXPECT_EQ(Selected(), "0:10-0:14");
  // The plain "word" at 19-23 matches the text but not the format, so nothing is left to find.
  form->FindNext();
  EXPECT_EQ(LastMessage(), "No (other) instance of the search item could be found.");
  // By format alone: the bold runs, one after the other.
  form->FindCmbBx->SetTextW(u"");
  // The earlier run left its own start position behind. Moving the caret and resetting that start
  // lets the format-only search begin at the top.
  Caret(0, 0);
  doc->ResetSearchStart();
  form->FindNext();
  EXPECT_EQ(Selected(), "0:10-0:14");
  form->FindNext();
  EXPECT_EQ(Selected(), "0:23-0:28");
}

// ---- the "Style" chooser ---------------------------------------------------------------

class StyleChooser : public paneltest::TPanelWindowTest {
 protected:
  void SetUp() override {
    TPanelWindowTest::SetUp();
    // The styles are declared out of alphabetical order, so a list row and its style's index
    // differ.
    OpenRtf("{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}{\\s2\\i Quote;}{\\s3 Body Text;}}text");
    form = CreateForm<TStyleNameForm>(nullptr);
    form->GetHandle();
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < form->LstBx->Items->GetCount(); ++i) names.push_back(form->LstBx->Items->Get(i));
    return names;
  }
  // Gives the chosen row's text, or "-" when no row is chosen. It hides the inherited Selected(),
  // which reports the document's selection.
  std::string Selected() const {
    const std::int32_t row = form->LstBx->ReadItemIndex();
    return row < 0 ? "-" : form->LstBx->Items->Get(row);
  }
  int ClickOk() {
    // Cleared first, so a 0 afterwards means that this click was refused and not that an older
    // result remained.
    form->ModalResult = 0;
    form->Buttons->ButtonsByKind[dbOK]->Click();
    return form->ModalResult;
  }

  TStyleNameForm* form = nullptr;
};

TEST_F(StyleChooser, TheListIsSortedAndTheEditSteersItAndTheDescription) {
  form->Setup(doc.get(), u"");
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), static_cast<std::size_t>(doc->Styles->Count()));
  // The comparison is strict, so two equal names would fail as well as two in the wrong order.
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(LocaleCompareText(names[i - 1], names[i]), 0);
  // Each row carries its style's index.
  for (std::int32_t row = 0; row < form->LstBx->Items->GetCount(); ++row) {
    form->LstBx->WriteItemIndex(row);
    EXPECT_EQ(doc->Styles->GetStyle(form->SelectedStyle())->DisplayName, names[static_cast<std::size_t>(row)]);
  }
  // Case is ignored in the match: "quote" picks the "Quote" row. One letter more, as in "quotes"
  // below, matches nothing and clears both the row and the description.
  form->Edt->SetTextW(u"quote");
  EXPECT_EQ(Selected(), "Quote");
  std::string description;
  doc->Styles->GetStyle(form->SelectedStyle())->GetDescription(true, description);
  EXPECT_FALSE(description.empty());
  EXPECT_EQ(form->DescMemo->GetText(), description);
  form->Edt->SetTextW(u"quotes");
  EXPECT_EQ(Selected(), "-");
  EXPECT_EQ(form->DescMemo->GetText(), "");
  // The list's click gives the edit its name; the arrow keys move in the list.
  form->LstBx->WriteItemIndex(0);
  form->LstBxClick(form->LstBx);
  EXPECT_EQ(form->Edt->GetTextW(), u"Body Text");
  WORD key = VK_DOWN;
  form->EdtKeyDown(form->Edt, key, {});
  // The handler takes the key by reference and sets it to 0 once the list has moved from row 0 to
  // row 1, which marks the key as used.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Selected(), names[1]);
}

TEST_F(StyleChooser, OkTakesAListedOrAnEmptyNameAndRefusesAnUnknownOne) {
  form->Setup(doc.get(), u"Nowhere");
  EXPECT_EQ(Selected(), "-");
  EXPECT_EQ(ClickOk(), 0);
  EXPECT_EQ(LastMessage(),
            "The \"Nowhere\" style is not present in the active document.\r\rPlease choose a style from the list, or "
            "clear the \"Style\" box.");
  form->Edt->SetTextW(u"");
  EXPECT_EQ(ClickOk(), 1);
  form->Edt->SetTextW(u"Body Text");
  EXPECT_EQ(ClickOk(), 1);
  form->Free();
}

TStyleNameForm* RunningChooser() {
  // Goes from the last form in the list to the first, so with several choosers the one added last
  // is returned, and null if there is none.
  for (auto it = App->Forms.rbegin(); it != App->Forms.rend(); ++it)
    if (auto* f = dynamic_cast<TStyleNameForm*>(*it)) return f;
  return nullptr;
}

// A timer callback is a plain function and can't capture anything, so the text to type reaches it
// through this variable.
std::u16string TypedName;
void typeAndOk(HWND, UINT, UINT_PTR Id, DWORD) {
  // Stops the timer before anything else, so it fires once. If no chooser is up at that moment,
  // nothing is typed.
  KillTimer(nullptr, Id);
  if (TStyleNameForm* f = RunningChooser()) {
    f->Edt->SetTextW(TypedName);
    f->Buttons->ButtonsByKind[dbOK]->Click();
  }
}

TEST_F(StyleChooser, TheStyleButtonsFillTheirSideThroughTheChooser) {
  // The fixture's own chooser is removed, so RunningChooser can only find the one that the command
  // opens.
  form->Free();
  form = nullptr;
  InstallFindWindowServices();
  CreateFindReplaceForm();
  FindWindowState = TFindWindowState{};
  struct Case {
    std::u16string typed;
    bool replace;
    std::u16string stored;
  };
  // A typed name takes the style's own spelling; an empty one is no style.
  const Case cases[] = {{u"quote", false, u"Quote"}, {u"body text", true, u"Body Text"}, {u"", false, u""}};
  for (const Case& c : cases) {
    TypedName = c.typed;
    // Set before the command, because that call returns only after the chooser closes. The
    // callback runs from the chooser's message loop, types the name and clicks OK.
    SetTimer(nullptr, 0, 10, typeAndOk);
    EXPECT_TRUE(CommandRunners().FindCriteriaStyle(c.replace));
    EXPECT_EQ(FindWindowState.FindFormats[c.replace ? 1 : 0].StyleName, c.stored);
  }
  // This fixture has no TearDown of its own, so the test removes the window and the state it set
  // up.
  FreeFindReplaceForm();
  FindWindowState = TFindWindowState{};
}

}  // namespace
