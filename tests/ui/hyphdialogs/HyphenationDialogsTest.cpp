// The hyphenation dialogs: the settings with "No limit" and the Manual door,
// the user words dropped by a Cancel, the customize dialog's patterns, and
// the manual dialog's box (its click rule, the allowed gaps, its layout).
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "document/model/Doc.h"
#include "operations/Hyphenation.h"
#include "proofing/Hyphenation.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ToolCommands.h"
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"
#include "ui/dialogs/hyphenation/HyphenationText.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

// The fixture fetches the engine's data under this language id and the dialogs are opened with the
// same one, so both work on the same user words.
constexpr std::int32_t english = 1033;

// The engine's user words and the hooks outlive a test, so the fixture saves them, gives each test
// one known word, "com-bi-na-tion", and puts the old state back afterwards.
class HyphenationDialogs : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedHooks = HyphenationHooks();
    data = GetHyphManager().GetLangData(english);
    savedKeys = data->UserHyphKeys;
    savedForms = data->UserHyphForms;
    // The key is the form without its hyphens, as HyphPatternKey gives it. Keys and forms belong
    // together and have to be replaced as a pair.
    data->UserHyphKeys = {{"combination", 0}};
    data->UserHyphForms = {"com-bi-na-tion"};
    // Starts false so that the Cancel test can tell whether the dialog left a modification behind.
    data->UserWordsModified = false;
    // The tests look at the last message shown, or at whether there was one, so earlier messages
    // must be gone.
    host.Shown.clear();
  }
  void TearDown() override {
    data->UserHyphKeys = savedKeys;
    data->UserHyphForms = savedForms;
    HyphenationHooks() = savedHooks;
    // A test may have installed a ChooseFile lambda that refers to its local variables. Those are
    // gone by now, so the hook must not stay.
    HyphenationDialogHooks() = {};
    TDialogTest::TearDown();
  }
  TLangHyphData* data = nullptr;
  THyphKeys savedKeys;
  std::vector<std::string> savedForms;
  THyphenationHooks savedHooks;
};

// The cast to a reference throws when another form is up, so a test cannot go on with the wrong
// dialog.
TCustomizeHyphForm& customize(TForm& F) { return dynamic_cast<TCustomizeHyphForm&>(F); }
// The tests read the Add button and the list's selection right after this call, so they rely on
// the dialog reacting to SetText at once.
void type(TCustomizeHyphForm& F, const std::string& Text) { F.PatternEdt->SetText(Text); }
std::vector<std::string> items(TCustomizeHyphForm& F) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < F.PatternLstBx->Items->GetCount(); ++i) out.push_back(F.PatternLstBx->Items->Get(i));
  return out;
}

}  // namespace

// Blanks and tabs go, also inside the word, as do hyphens at either end, and a doubled hyphen
// becomes one. Because the text is passed over once, three hyphens in "a---b" still leave two.
TEST(HyphenationText, TypedPatternsAreNormalised) {
  const struct {
    const char* Typed;
    const char* Pattern;
  } cases[] = {
      {" com--bi-na-tion- ", "com-bi-na-tion"},
      {"--draught", "draught"},
      {"a---b", "a--b"},  // one pass over the text
      {" - - ", ""},
      {"ex-am\tple", "ex-ample"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeHyphPattern(c.Typed), c.Pattern) << c.Typed;
  EXPECT_EQ(HyphPatternKey("com-bi-na-tion"), "combination");
}

TEST_F(HyphenationDialogs, TheSettingsDialogShowsAndGivesTheSettings) {
  // The same unit is given to TwipsToUnits100 below; with another one the zone typed would not
  // come back as 720 twips.
  Options.General.Measurements = 1;
  THyphenationSettings settings;
  // Each of the four settings starts at a value other than the one the driver enters, so a setting
  // that is not written back fails its check.
  settings.Auto = 0;
  settings.Capitals = 1;
  settings.Zone = 360;
  settings.ConsecutiveLimit = 0;
  std::string limitShown, zeroShown;
  bool lowerCaseNoLimit = false;
  // The Show call returns only when the dialog is closed, so the driver must exist before it. Its
  // lambda works on the open form and keeps what it reads in locals that are checked afterwards.
  TModalDriver driver([&](TForm& F) {
    auto& form = dynamic_cast<THyphOptForm&>(F);
    limitShown = form.ConsecHyphLimitUpDnEdt->GetText();
    form.ConsecHyphLimitUpDnEdt->SetText("no LIMIT");
    lowerCaseNoLimit = form.ConsecHyphLimitUpDnEdt->IsValid() && form.ConsecHyphLimitUpDnEdt->ReadValue() == 0;
    // The other direction: the number 0 is turned into the words at once, while any case of the
    // words reads as 0.
    form.ConsecHyphLimitUpDnEdt->SetText("0");
    zeroShown = form.ConsecHyphLimitUpDnEdt->GetText();
    form.ConsecHyphLimitUpDnEdt->SetText("2");
    form.AutoChkBx->WriteChecked(true);
    form.CapsChkBx->WriteChecked(false);
    form.HyphZoneUpDnEdt->WriteValue(TwipsToUnits100(720, 1));
    ClickRow(F, dbOK);
  });
  // The result tells how the dialog ended: 0 for OK, 1 for Cancel and 2 for the Manual button.
  EXPECT_EQ(ShowHyphenationOptionsDialog(settings, english), 0);
  EXPECT_EQ(limitShown, "No limit");
  EXPECT_TRUE(lowerCaseNoLimit);
  EXPECT_EQ(zeroShown, "No limit");
  EXPECT_EQ(settings.Auto, 1);
  EXPECT_EQ(settings.Capitals, 0);
  EXPECT_EQ(settings.Zone, 720);
  EXPECT_EQ(settings.ConsecutiveLimit, 2);
}

TEST_F(HyphenationDialogs, AZoneOutOfRangeKeepsTheDialogOpen) {
  THyphenationSettings settings;
  bool stayed = false;
  TModalDriver driver([&](TForm& F) {
    auto& form = dynamic_cast<THyphOptForm&>(F);
    form.HyphZoneUpDnEdt->SetText("0");
    ClickRow(F, dbOK);
    // A refused OK leaves ModalResult at 0, so the dialog goes on running and the Cancel after it
    // is needed to end the test.
    stayed = F.ModalResult == 0;
    ClickRow(F, dbCancel);
  });
  EXPECT_EQ(ShowHyphenationOptionsDialog(settings, english), 1);
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(host.Shown.empty());
  // rfind from position 0 checks only how the message begins; the limits that follow are left out
  // of the check.
  EXPECT_EQ(host.Shown.back().rfind("The number must be between", 0), 0u) << host.Shown.back();
}

TEST_F(HyphenationDialogs, ManualWithAutomaticHyphenationTickedAsksFirst) {
  THyphenationSettings settings;
  settings.Auto = 1;
  bool stayedTicked = false;
  std::string question;
  TModalDriver driver([&](TForm& F) {
    auto& form = dynamic_cast<THyphOptForm&>(F);
    // The question is answered during Click, so the answer must be set before it. No leaves the
    // dialog open with the box still ticked; Yes ends it with result 2 and Auto cleared.
    host.Answer = mrNo;
    form.ManualBtn->Click();
    stayedTicked = F.ModalResult == 0 && form.AutoChkBx->ReadChecked();
    question = host.Shown.empty() ? "" : host.Shown.back();
    host.Answer = mrYes;
    form.ManualBtn->Click();
  });
  EXPECT_EQ(ShowHyphenationOptionsDialog(settings, english), 2);
  EXPECT_TRUE(stayedTicked);
  EXPECT_EQ(question.rfind("Manual and Automatic hyphenation cannot be run concurrently.", 0), 0u);
  EXPECT_EQ(settings.Auto, 0);
}

TEST_F(HyphenationDialogs, CancelDropsTheWordsAddedThroughCustomize) {
  THyphenationSettings settings;
  std::vector<std::string> duringDialog;
  TModalDriver driver([&](TForm& F) {
    // The customize dialog opens on top of the settings dialog, so its driver is made inside the
    // outer one. The Click on CustomizeBtn returns once the inner dialog is closed.
    TModalDriver inner([&](TForm& C) {
      type(customize(C), "draught");
      customize(C).AddBtn->Click();
      customize(C).FindComponentAs<TButton>("OKBtn")->Click();
    });
    F.FindComponentAs<TButton>("CustomizeBtn")->Click();
    // OK in the customize dialog has already changed the engine's list here, before the settings
    // are confirmed. It must be read before the Cancel, which takes "draught" out again.
    duringDialog = GetHyphManager().GetLangData(english)->UserHyphForms;
    ClickRow(F, dbCancel);
  });
  EXPECT_EQ(ShowHyphenationOptionsDialog(settings, english), 1);
  EXPECT_EQ(duringDialog, (std::vector<std::string>{"com-bi-na-tion", "draught"}));
  EXPECT_EQ(data->UserHyphForms, (std::vector<std::string>{"com-bi-na-tion"}));
  EXPECT_FALSE(data->UserWordsModified);
}

TEST_F(HyphenationDialogs, CustomizeAddsReplacesAndDeletes) {
  THyphKeys keys = data->UserHyphKeys;
  std::vector<std::string> forms = data->UserHyphForms;
  struct TSeen {
    bool ExactDisablesAdd = false;
    std::string CaseOnlyCaption;
    // -2 is neither an item nor the -1 of an empty selection, so a value that was never read
    // cannot pass for a result.
    std::int32_t CaseOnlySelected = -2;
    std::vector<std::string> AfterReplace, AfterAdds;
    std::int32_t AfterDeletingLast = -2;
    std::string EditAfterDeletingLast;
  } seen;
  TModalDriver driver([&](TForm& F) {
    auto& c = customize(F);
    // Normalised, this is the word already in the list, so there is nothing to add and the button
    // is disabled.
    type(c, " com--bi-na-tion- ");
    seen.ExactDisablesAdd = !c.AddBtn->ReadEnabled();
    // A pattern that differs only in case selects the listed item and turns Add into Replace, so
    // the list keeps one entry for the word.
    type(c, "Com-bi-na-tion");
    seen.CaseOnlyCaption = c.AddBtn->GetText();
    seen.CaseOnlySelected = c.PatternLstBx->ReadItemIndex();
    c.AddBtn->Click();
    seen.AfterReplace = items(c);
    // The list sorts without regard to case: "ab-surd" comes before "Com-bi-na-tion", although a
    // capital C has the lower character code.
    for (const char* word : {"draught", "ab-surd"}) {
      type(c, word);
      c.AddBtn->Click();
    }
    seen.AfterAdds = items(c);
    // Item 2 is "draught", the last one. After the delete the selection moves to the new last
    // item, 1, and the edit takes its text.
    c.PatternLstBx->WriteItemIndex(2);
    c.FindComponentAs<TButton>("DeleteBtn")->Click();
    seen.AfterDeletingLast = c.PatternLstBx->ReadItemIndex();
    seen.EditAfterDeletingLast = c.PatternEdt->GetText();
    // With the edit empty, OK has no pattern left over to ask about.
    type(c, "");
    c.FindComponentAs<TButton>("OKBtn")->Click();
  });
  ASSERT_TRUE(ShowCustomizeHyphenationDialog(keys, forms, english, ""));
  EXPECT_TRUE(seen.ExactDisablesAdd);
  EXPECT_EQ(seen.CaseOnlyCaption, "&Replace");
  EXPECT_EQ(seen.CaseOnlySelected, 0);
  EXPECT_EQ(seen.AfterReplace, (std::vector<std::string>{"Com-bi-na-tion"}));
  EXPECT_EQ(seen.AfterAdds, (std::vector<std::string>{"ab-surd", "Com-bi-na-tion", "draught"}));
  EXPECT_EQ(seen.AfterDeletingLast, 1);
  EXPECT_EQ(seen.EditAfterDeletingLast, "Com-bi-na-tion");
  EXPECT_EQ(forms, (std::vector<std::string>{"ab-surd", "Com-bi-na-tion"}));
  // Guards the access to keys[1] below.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].first, "combination");  // the engine's lookup form
  // The engine finds the word through the keys the dialog gave back.
  data->UserHyphKeys = keys;
  data->UserHyphForms = forms;
  std::vector<std::int32_t> positions;
  data->Hyphenate("COMBINATION", positions);
  // Each position counts the letters before a hyphen: "com" is 3, "combi" 5 and "combina" 7. The
  // word in capitals is found because the key is in lower case.
  EXPECT_EQ(positions, (std::vector<std::int32_t>{3, 5, 7}));
}

TEST_F(HyphenationDialogs, DeletingTheOnlyItemLeavesTheEditAsItWas) {
  THyphKeys keys = data->UserHyphKeys;
  std::vector<std::string> forms = data->UserHyphForms;
  std::int32_t selected = -2;
  std::string edit;
  bool deleteEnabled = true;
  TModalDriver driver([&](TForm& F) {
    auto& c = customize(F);
    c.PatternLstBx->WriteItemIndex(0);
    type(c, "com-bi");
    // Typing can move the selection, so the item is selected again before the delete. Neither step
    // writes into the edit, which therefore still holds "com-bi".
    c.PatternLstBx->WriteItemIndex(0);
    c.FindComponentAs<TButton>("DeleteBtn")->Click();
    selected = c.PatternLstBx->ReadItemIndex();
    edit = c.PatternEdt->GetText();
    deleteEnabled = c.FindComponentAs<TButton>("DeleteBtn")->ReadEnabled();
    // Set directly because OK would ask about the pattern in the edit.
    F.ModalResult = mrCancel;
  });
  EXPECT_FALSE(ShowCustomizeHyphenationDialog(keys, forms, english, ""));
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(edit, "com-bi");
  EXPECT_FALSE(deleteEnabled);
  EXPECT_EQ(forms, (std::vector<std::string>{"com-bi-na-tion"}));  // Cancel leaves them
}

TEST_F(HyphenationDialogs, OkWithAPatternNotAddedAsksFirst) {
  THyphKeys keys = data->UserHyphKeys;
  std::vector<std::string> forms = data->UserHyphForms;
  bool stayed = false;
  TModalDriver driver([&](TForm& F) {
    auto& c = customize(F);
    type(c, "draught");
    host.Answer = mrNo;
    c.FindComponentAs<TButton>("OKBtn")->Click();
    stayed = F.ModalResult == 0;
    // Yes closes the dialog and drops the typed pattern: the result is true, yet the list stays as
    // it was.
    host.Answer = mrYes;
    c.FindComponentAs<TButton>("OKBtn")->Click();
  });
  EXPECT_TRUE(ShowCustomizeHyphenationDialog(keys, forms, english, ""));
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(),
            "Are you sure that you want to close this dialog without adding the \"draught\" pattern?");
  EXPECT_EQ(forms, (std::vector<std::string>{"com-bi-na-tion"}));
}

TEST_F(HyphenationDialogs, PatternsAreSavedToAndLoadedFromTextFiles) {
  const std::filesystem::path dir = testsupport::TempDir("hyphpatterns");
  std::string proposed;
  const std::filesystem::path saved = dir / "mine.txt";
  // Stands in for the file dialog. Path comes in holding the proposed name and goes out holding
  // the chosen file; true means that a file was chosen.
  HyphenationDialogHooks().ChooseFile = [&](bool Save, std::string& Path) {
    if (Save) {
      proposed = Path;
      Path = saved.string();
    } else {
      Path = (dir / "load.txt").string();
    }
    return true;
  };
  {
    // The block closes the stream, so the file is completely written before the dialog loads it.
    // Binary mode keeps the \r\n line ends as they are.
    std::ofstream f(dir / "load.txt", std::ios::binary);
    f << "zy-gote\r\nab-surd\r\nCom-bi-na-tion\r\n";
  }
  THyphKeys keys = data->UserHyphKeys;
  std::vector<std::string> forms = data->UserHyphForms;
  std::vector<std::string> loaded;
  TModalDriver driver([&](TForm& F) {
    auto& c = customize(F);
    // Saving comes first, so the saved file holds only the fixture's word and not the loaded ones.
    c.FindComponentAs<TButton>("SaveBtn")->Click();
    c.FindComponentAs<TButton>("LoadBtn")->Click();
    loaded = items(c);
    c.FindComponentAs<TButton>("OKBtn")->Click();
  });
  EXPECT_TRUE(ShowCustomizeHyphenationDialog(keys, forms, english, ""));
  EXPECT_EQ(std::filesystem::path(proposed),
            std::filesystem::path(GetInitialDocFolder()) / "Hyphenation Patterns 1.txt");
  std::ifstream in(saved);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "com-bi-na-tion\n");
  // The file's order gives way to the list's sorting, and "Com-bi-na-tion" takes the place of
  // "com-bi-na-tion" instead of standing beside it.
  EXPECT_EQ(loaded, (std::vector<std::string>{"ab-surd", "Com-bi-na-tion", "zy-gote"}));
  EXPECT_EQ(forms, loaded);
}

// The box's click rule on letters 10 pixels wide (boundaries 0, 10, ... 60):
// the nearer letter edge, nothing left of the first letter, never the gap
// after the last one; then Select keeps the gap in the allowed range.
TEST_F(HyphenationDialogs, TheBoxPicksTheNearerLetterEdge) {
  auto* box = new THyphenationBox(nullptr);
  box->Word = u"hyphen";
  // Six letters need seven boundaries, one more than the letters; gap n lies after n letters.
  box->Boundaries = {0, 10, 20, 30, 40, 50, 60};
  const struct {
    // The letters start at x 4. So x 9 is 5 pixels in, halfway, and stays at gap 0, while x 10 is
    // 6 in and goes to gap 1. At x 63 the nearest edge is 6, the word's end, which is held back to
    // 5.
    int X, Gap;
  } clicks[] = {{0, -1}, {3, -1}, {4, 0}, {8, 0}, {9, 0}, {10, 1}, {14, 1}, {19, 1}, {20, 2}, {38, 3}, {53, 5}, {63, 5}, {99, 5}};
  for (const auto& c : clicks) EXPECT_EQ(box->GapAt(c.X), c.Gap) << "x " << c.X;
  // With 2 and 2 the six letters allow the gaps from 2 + 1 = 3 to 6 - 2 = 4. Other gaps move to
  // the nearer end of that range, and -1 stays no gap.
  box->Before = 2;
  box->After = 2;
  const struct {
    int Asked, Selected;
  } selections[] = {{1, 3}, {3, 3}, {4, 4}, {6, 4}, {-1, -1}, {0, 3}};
  for (const auto& s : selections) {
    box->Select(s.Asked);
    EXPECT_EQ(box->Selected, s.Selected) << "asked " << s.Asked;
  }
  box->Free();
}

TEST_F(HyphenationDialogs, AWordWithoutAnAllowedSuggestionOpensWithNoGapChosen) {
  struct TSeen {
    std::int32_t Selected = 0;
    bool HyphenateEnabled = true, DontIsDefault = false, HyphenateDefaultAfterClick = false;
    std::int32_t AfterSilverClick = 0;
  } seen;
  TModalDriver driver([&](TForm& F) {
    auto& m = dynamic_cast<TManualHyphForm&>(F);
    seen.Selected = m.Box->Selected;
    seen.HyphenateEnabled = m.HyphenateBtn->ReadEnabled();
    seen.DontIsDefault = m.DontHyphenateBtn->ReadDefault();
    // A click on the last letters (silver: after the last allowed gap).
    const std::int32_t x = m.Box->Boundaries[7] + 4 + 2;
    // SendMessageW returns after the box has handled the click, so Selected can be read straight
    // away.
    SendMessageW(m.Box->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    SendMessageW(m.Box->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    seen.AfterSilverClick = m.Box->Selected;
    seen.HyphenateDefaultAfterClick = m.HyphenateBtn->ReadDefault() && m.HyphenateBtn->ReadEnabled();
    m.HyphenateBtn->Click();
  });
  std::int32_t choice = -2;
  // hy-phen-a-tion with only gaps 3 to 5 allowed: none of 2, 6, 7.
  EXPECT_TRUE(ShowManualHyphenationDialog(u"hyphenation", english, {2, 6, 7}, 2, 6, choice));
  EXPECT_EQ(seen.Selected, -1);
  EXPECT_FALSE(seen.HyphenateEnabled);
  EXPECT_TRUE(seen.DontIsDefault);
  EXPECT_EQ(seen.AfterSilverClick, 5);
  EXPECT_TRUE(seen.HyphenateDefaultAfterClick);
  EXPECT_EQ(choice, 5);
}

TEST_F(HyphenationDialogs, TheManualDialogChoosesTheLastAllowedSuggestion) {
  const struct {
    std::vector<std::int32_t> Suggestions;
    TModalResult Button;
    bool Result;
    std::int32_t Choice;
  } cases[] = {
      {{2, 6, 7}, mrYes, true, 6},
      {{2, 6, 7}, mrNo, true, -1},
      {{2, 6, 7}, mrCancel, false, -2},
  };
  for (const auto& c : cases) {
    TModalDriver driver([&](TForm& F) { F.ModalResult = c.Button; });
    std::int32_t choice = -2;
    EXPECT_EQ(ShowManualHyphenationDialog(u"hyphenation", english, c.Suggestions, 0, 5, choice), c.Result);
    EXPECT_EQ(choice, c.Choice);
  }
}

TEST_F(HyphenationDialogs, WithoutSuggestionsTheButtonsMoveUpUnderTheBox) {
  // Positions are read while the dialog is open, and each call has its own driver for its one
  // dialog.
  const auto layout = [](const std::vector<std::int32_t>& Suggestions, bool& Lbl2Shown, std::int32_t& ButtonsTop,
                         std::int32_t& BoxBottom) {
    TModalDriver driver([&](TForm& F) {
      auto& m = dynamic_cast<TManualHyphForm&>(F);
      Lbl2Shown = m.Lbl2->ReadVisible();
      ButtonsTop = m.CancelBtn->Top;
      BoxBottom = m.Box->Top + m.Box->Height;
      F.ModalResult = mrCancel;
    });
    std::int32_t choice = 0;
    ShowManualHyphenationDialog(u"word", english, Suggestions, 0, 0, choice);
  };
  bool withShown = false, withoutShown = true;
  std::int32_t withTop = 0, withoutTop = 0, boxBottom = 0;
  layout({2}, withShown, withTop, boxBottom);
  layout({}, withoutShown, withoutTop, boxBottom);
  EXPECT_TRUE(withShown);
  EXPECT_FALSE(withoutShown);
  EXPECT_LT(withoutTop, withTop);
  // boxBottom was overwritten by the second call, so it belongs to the same dialog as withoutTop.
  EXPECT_EQ(withoutTop, boxBottom + ScaleUI(20));
}

// Command 870: OK stores the settings in the document; "&Manual..." starts the
// pass with them.
TEST_F(HyphenationDialogs, TheCommandAppliesTheSettingsOrStartsTheManualPass) {
  PlugToolCommands(Commands());
  InstallHyphenationDialogs();
  Open("\\pard hyphenation\\par ");
  ASSERT_TRUE(Enabled(870));
  {
    TModalDriver driver([&](TForm& F) {
      dynamic_cast<THyphOptForm&>(F).AutoChkBx->WriteChecked(true);
      ClickRow(F, dbOK);
    });
    RunUndoable(870);
    EXPECT_EQ(doc->Hyphenation.Auto, 1);
  }
  bool manual = false;
  // Starts at 1, so the 0 checked below must come from the settings handed to the pass.
  std::uint8_t autoForPass = 1;
  CommandRunners().HyphenateManually = [&](TDoc&, const THyphenationSettings& S) {
    manual = true;
    autoForPass = S.Auto;
  };
  // The OK above left Auto at 1 in the document, so the dialog opens with the box ticked and
  // Manual asks its question first.
  host.Answer = mrYes;
  TModalDriver driver([&](TForm& F) { dynamic_cast<THyphOptForm&>(F).ManualBtn->Click(); });
  Run(870);
  EXPECT_TRUE(manual);
  EXPECT_EQ(autoForPass, 0);
}

// The box painted: silver before the first and after the last allowed gap,
// the suggestions as red lines, the chosen suggestion marked in blue.
TEST_F(HyphenationDialogs, TheBoxLooksGolden) {
  cairo_surface_t* image = nullptr;
  TModalDriver driver([&](TForm& F) {
    auto& m = dynamic_cast<TManualHyphForm&>(F);
    m.Box->Invalidate();
    // Paints the box now rather than at some later message, so the crop shows it finished. The
    // crop must be taken before ModalResult closes the form.
    UpdateWindow(m.Box->GetHandle());
    PumpPendingMessages();
    image = golden::Crop(F.GetHandle(), m.Box->GetHandle());
    F.ModalResult = mrCancel;
  });
  std::int32_t choice = 0;
  // Eleven letters with 2 and 2 allow gaps 3 to 9. Both suggestions lie inside, and the last one,
  // 6, is chosen.
  ShowManualHyphenationDialog(u"hyphenation", english, {3, 6}, 2, 2, choice);
  ASSERT_TRUE(image);
  golden::Expect(image, "hyphenation-box.png");
  // The cropped surface belongs to the test, which has to release it.
  cairo_surface_destroy(image);
}
