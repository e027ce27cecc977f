// The AutoCorrect options and spacing-rules dialogs on the headless back end:
// the buttons that follow the switches and the typed pair, the character
// map's place beside the With box, the pair list, and a sign chosen from the
// map; the pop-up's exception and options buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/keyboard/VirtualKeys.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"
#include "proofing/SpellcheckManager.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/support/RecordingHost.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/dialogs/autocorrect/AutocorrectDialogs.h"
#include "ui/dialogs/autocorrect/AutocorrectOptionsForm.h"
#include "ui/dialogs/autocorrect/AutocorrectPopup.h"
#include "ui/dialogs/autocorrect/AutocorrectRules.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandBar.h"

namespace {

class AutocorrectDialogs : public ::testing::Test {
 protected:
  std::uint16_t savedFlags = Options.Autocorrect.Flags;

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    OptionsHolder().SetStorage(std::make_unique<TSettingsStorage>());
    CreateAutocorrectManager();
    Options.Autocorrect.Flags = 0x1BFF;
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    FreeAutocorrectManager();
    OptionsHolder().SetStorage(nullptr);
    Options.Autocorrect.Flags = savedFlags;
    DoneControlsModule();
  }
};

}  // namespace

TEST_F(AutocorrectDialogs, ButtonsFollowTheSwitchesAndTheTypedPair) {
  auto* form = CreateForm<TAutocorrectOptionsForm>(nullptr);
  form->Setup(AutocorrectLangOptions(1033), u"");
  EXPECT_TRUE(form->CapSentExceptBtn->ReadEnabled());
  EXPECT_TRUE(form->OtherExBtn->ReadEnabled());
  EXPECT_TRUE(form->FileExtsBtn->ReadEnabled());
  Options.Autocorrect.Flags &= static_cast<std::uint16_t>(~acfSentenceCaps);
  form->Sync();
  EXPECT_FALSE(form->CapSentExceptBtn->ReadEnabled()) << "exceptions only while sentences are capitalised";
  // Replace only for a key that exists with another replacement.
  form->RplcEdt->SetTextW(u"teh");
  form->WithEdt->SetTextW(u"the");
  form->Sync();
  EXPECT_FALSE(form->AddBtn->ReadEnabled());
  EXPECT_FALSE(form->RplcBtn->ReadEnabled());
  form->WithEdt->SetTextW(u"them");
  form->Sync();
  EXPECT_TRUE(form->RplcBtn->ReadEnabled());
  // The character map ends where the list ends; the With box 3 pixels before it.
  EXPECT_EQ(form->CharMapBtn->Left + form->CharMapBtn->Width, form->RplcLstBx->Left + form->RplcLstBx->Width);
  EXPECT_EQ(form->WithEdt->Left + form->WithEdt->Width + ScaleUI(3), form->CharMapBtn->Left);
  EXPECT_EQ(form->CharMapBtn->Hint, "Character map");
}

// Each switch's caption stays on one line inside its box (a box one line
// high cuts a second line off), in the dialog's font and in wider ones such
// as a desktop's own: a column widens, the controls at its right move along
// and the dialog grows; no two controls overlap and none leaves the dialog.
// The quote styles keep a gap between each sign and the next style's circle.
// English has its own ordinals (no Ordinals button), German takes them from
// the settings and shows the button among the switches.
TEST_F(AutocorrectDialogs, TheSwitchesHoldTheirCaptionsOnOneLine) {
  for (const std::int32_t lang : {1033, 1031}) {
    auto* form = CreateForm<TAutocorrectOptionsForm>(nullptr);
    form->Setup(AutocorrectLangOptions(lang), u"");
    EXPECT_EQ(form->OrdinalBtn->ReadVisible(), lang == 1031) << lang;
    constexpr std::int32_t glyph = 13 + 4;  // the box and the gap before the caption
    for (const std::int32_t size : {0, 9, 11}) {
      std::vector<TControl*> shown;
      for (std::int32_t i = 0; i < form->GetControlCount(); ++i)
        if (form->GetControl(i)->ReadVisible()) shown.push_back(form->GetControl(i));
      if (size) {
        for (TControl* c : shown)
          if (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c)) c->Font->WriteSize(size);
        form->FitCaptions();
      }
      for (TControl* c : shown) {
        if (auto* box = dynamic_cast<TCheckBox*>(c)) {
          EXPECT_GE(box->Width, glyph + form->CaptionWidth(*box)) << box->Name << " at size " << size;
        }
        if (auto* radio = dynamic_cast<TRadioButton*>(c)) {
          EXPECT_GE(radio->Width, glyph + form->CaptionWidth(*radio) + ScaleUI(4))
              << radio->Name << " at size " << size;
        }
        EXPECT_LE(c->Left + c->Width, form->ReadClientWidth()) << c->Name << " at size " << size;
      }
      TCheckBox* quotes = form->RplcQuotesChkBx;
      EXPECT_GE(form->QuoteRadios[0]->Left, quotes->Left + glyph + form->CaptionWidth(*quotes) + ScaleUI(4)) << size;
      if (lang == 1031) {
        // Under the ordinals switch; the overlap check below keeps it off its neighbours.
        const TControl* box = form->FlagBoxes[6];
        EXPECT_EQ(form->OrdinalBtn->Left, box->Left) << size;
        EXPECT_GE(form->OrdinalBtn->Top, box->Top + box->Height) << size;
      }
      // A label's box takes the line's leading below its text: labels aside.
      std::erase_if(shown, [](TControl* c) { return dynamic_cast<TLabel*>(c) != nullptr; });
      for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
          const TControl& x = *shown[a];
          const TControl& y = *shown[b];
          const bool apart = x.Left + x.Width <= y.Left || y.Left + y.Width <= x.Left || x.Top + x.Height <= y.Top ||
                             y.Top + y.Height <= x.Top;
          EXPECT_TRUE(apart) << x.Name << " and " << y.Name << " at size " << size;
        }
    }
    // The character map still ends where the list ends.
    EXPECT_EQ(form->CharMapBtn->Left + form->CharMapBtn->Width, form->RplcLstBx->Left + form->RplcLstBx->Width);
    form->Free();
  }
}

// Cancel puts back everything the dialog changed: a switch, the quote style,
// an added pair, the user's own pair that Restore Default (answered Yes)
// dropped, and a sign that its rules dialog gave a space before it.
TEST_F(AutocorrectDialogs, CancelPutsBackEverythingTheDialogChanged) {
  testsupport::TRecordingHost yes{mrYes};
  TMessageBoxHost* previousHost = SetMessageBoxHost(&yes);
  TAutocorrectLangOptions& lang = AutocorrectLangOptions(1033);
  SetPair(lang, "qqq", u"Quillora");
  const std::int32_t pairs = lang.RplcTxt.GetCount();
  const std::int32_t quotes = lang.Quotes;
  const std::uint16_t flags = Options.Autocorrect.Flags;
  ASSERT_EQ(lang.SepR[','], 1);
  std::unique_ptr<dlgtest::TModalDriver> rules;
  bool changed = false;
  dlgtest::TModalDriver driver([&](TForm& F) {
    auto& form = dynamic_cast<TAutocorrectOptionsForm&>(F);
    form.FlagBoxes[1]->WriteChecked(false);
    form.QuoteRadios[2]->WriteChecked(true);
    form.RplcEdt->SetTextW(u"qqzx");
    form.WithEdt->SetTextW(u"quiz");
    form.AddBtn->Click();
    form.FindComponentAs<TButton>("DefaultBtn")->Click();
    rules = std::make_unique<dlgtest::TModalDriver>([](TForm& R) {
      auto& rulesForm = dynamic_cast<TAutocorrectRulesForm&>(R);
      rulesForm.RightAdjEdt->SetText(rulesForm.RightAdjEdt->GetText() + " ,");
      dlgtest::ClickRow(R, dbOK);
    });
    form.RulesBtn->Click();
    changed = Options.Autocorrect.Flags != flags && lang.Quotes == 2 && FindPair(lang, "qqq") < 0 &&
              lang.SepR[','] == 0;
    dlgtest::ClickRow(F, dbCancel);
  });
  ShowAutocorrectOptionsDialog(1033, u"");
  SetMessageBoxHost(previousHost);
  EXPECT_TRUE(changed) << "the dialog made every change";
  EXPECT_EQ(Options.Autocorrect.Flags, flags);
  EXPECT_EQ(lang.Quotes, quotes);
  EXPECT_EQ(lang.RplcTxt.GetCount(), pairs);
  EXPECT_GE(FindPair(lang, "qqq"), 0);
  EXPECT_LT(FindPair(lang, "qqzx"), 0);
  EXPECT_EQ(lang.SepR[','], 1);
}

// OK hands the edited pairs and exceptions to the spelling checkers at once:
// spelling results start over; Cancel leaves them as they were.
TEST_F(AutocorrectDialogs, OkReloadsTheSpellingLexicons) {
  for (const bool ok : {true, false}) {
    const std::int32_t generation = GetSpellcheckManager().Generation;
    dlgtest::TModalDriver driver([&](TForm& F) { dlgtest::ClickRow(F, ok ? dbOK : dbCancel); });
    ShowAutocorrectOptionsDialog(1033, u"");
    EXPECT_EQ(GetSpellcheckManager().Generation != generation, ok) << (ok ? "OK" : "Cancel");
  }
}

// The list follows what is typed: the Replace box scrolls it to the key, the
// With box (Replace empty) to the pair whose replacement starts alike; the
// list keys in the Replace box select the pair it names.
TEST_F(AutocorrectDialogs, TheListFollowsTheReplaceAndWithBoxes) {
  TAutocorrectLangOptions& lang = AutocorrectLangOptions(1033);
  SetPair(lang, "qqq", u"Quillorax");
  auto* form = CreateForm<TAutocorrectOptionsForm>(nullptr);
  form->Setup(lang, u"");
  const std::int32_t pair = FindPair(lang, "qqq");
  ASSERT_GE(pair, 0);
  form->WithEdt->SetTextW(u"Quillor");
  EXPECT_EQ(form->RplcLstBx->GetTopIndex(), pair) << "scrolled by the With box";
  form->WithEdt->SetTextW(u"");
  form->RplcEdt->SetTextW(u"teh");
  const std::int32_t teh = FindPair(lang, "teh");
  EXPECT_EQ(form->RplcLstBx->GetTopIndex(), teh);
  EXPECT_EQ(form->RplcLstBx->ReadItemIndex(), -1);
  WORD key = VK_DOWN;
  form->RplcEdt->OnKeyDown(form->RplcEdt, key, TShiftState{});
  EXPECT_EQ(key, 0) << "swallowed";
  EXPECT_EQ(form->RplcLstBx->ReadItemIndex(), teh);
  key = VK_DOWN;
  form->RplcEdt->OnKeyDown(form->RplcEdt, key, TShiftState{});
  EXPECT_EQ(key, VK_DOWN) << "already selected: the key goes on";
  form->Free();
}

// The list shows every pair (it keeps only their number: each row is drawn
// from the language's pairs), a letter typed in it selects the next pair
// whose key starts with it, and adding or deleting a pair keeps it in step.
TEST_F(AutocorrectDialogs, ThePairListFollowsThePairs) {
  auto* form = CreateForm<TAutocorrectOptionsForm>(nullptr);
  TAutocorrectLangOptions& lang = AutocorrectLangOptions(1033);
  form->Setup(lang, u"");
  EXPECT_EQ(form->RplcLstBx->Items->GetCount(), lang.RplcTxt.GetCount());
  EXPECT_EQ(form->RplcLstBx->ReadItemIndex(), -1);
  auto startsWithT = [&](std::int32_t i) {
    return i >= 0 && i < lang.RplcTxt.GetCount() && (lang.RplcTxt.Ref(i)[0] | 0x20) == 't';
  };
  char key = 'T';
  form->RplcLstBx->OnKeyPress(form->RplcLstBx, key);
  EXPECT_EQ(key, 0);
  const std::int32_t first = form->RplcLstBx->ReadItemIndex();
  ASSERT_TRUE(startsWithT(first));
  EXPECT_FALSE(startsWithT(first - 1)) << "the first such pair";
  EXPECT_EQ(form->Key(), PairKey(lang.RplcTxt.Ref(first))) << "shown in the Replace box";
  key = 't';
  form->RplcLstBx->OnKeyPress(form->RplcLstBx, key);
  if (startsWithT(first + 1)) { EXPECT_EQ(form->RplcLstBx->ReadItemIndex(), first + 1); }
  const std::int32_t before = lang.RplcTxt.GetCount();
  form->RplcEdt->SetTextW(u"qqzx");
  form->WithEdt->SetTextW(u"quiz");
  form->AddBtn->Click();
  EXPECT_EQ(form->RplcLstBx->Items->GetCount(), before + 1);
  ASSERT_GE(FindPair(lang, "qqzx"), 0);
  EXPECT_EQ(form->RplcLstBx->ReadItemIndex(), FindPair(lang, "qqzx"));
  form->DelBtn->Click();
  EXPECT_EQ(form->RplcLstBx->Items->GetCount(), before);
  EXPECT_LT(FindPair(lang, "qqzx"), 0);
}

TEST_F(AutocorrectDialogs, ASignFromTheCharacterMapGoesAtTheEndOnce) {
  auto* form = CreateForm<TAutocorrectRulesForm>(nullptr);
  form->Show();
  // The map offers the signs of the spacing tables, the dashes among them.
  auto offered = [&](char16_t c) { return std::find(form->Signs.begin(), form->Signs.end(), c) != form->Signs.end(); };
  EXPECT_TRUE(offered(u','));
  EXPECT_TRUE(offered(u'\u2014'));
  EXPECT_FALSE(offered(u'a'));
  form->RightAdjEdt->SetText("! ?");
  form->AddSign(form->RightAdjEdt, ',');
  EXPECT_EQ(form->RightAdjEdt->GetText(), "! ? ,");
  EXPECT_EQ(form->RightAdjEdt->GetSelStart(), 4);
  EXPECT_EQ(form->RightAdjEdt->GetSelLength(), 1);
  form->AddSign(form->RightAdjEdt, '!');
  EXPECT_EQ(form->RightAdjEdt->GetText(), "! ? ,") << "a sign already there is only selected";
  EXPECT_EQ(form->RightAdjEdt->GetSelStart(), 0);
  form->AddSign(form->RightAdjEdt, ' ');
  EXPECT_EQ(form->RightAdjEdt->GetText(), "! ? ,");
  form->LeftAdjEdt->SetText("");
  form->AddSign(form->LeftAdjEdt, '(');
  EXPECT_EQ(form->LeftAdjEdt->GetText(), "(");
}

// The pop-up's two small buttons sit on the Accept row at the right of the
// answers, and the exception button puts the changed word into the
// language's "don't correct" list once and rejects the change.
TEST_F(AutocorrectDialogs, ThePopupAddsTheWordToTheExceptionsAndRejects) {
  auto* form = CreateForm<TAutocorrectForm>(nullptr);
  const TControl* bevel = form->FindComponentAs<TControl>("CorrectBevel");
  const TButton* accept = form->Answers[0];
  const TButton* cancel = form->Answers[5];
  for (const TCommandBarButton* b : {form->ExceptionBtn, form->OptionsBtn}) {
    EXPECT_EQ(b->Width, b->Height);
    EXPECT_GE(b->Width, std::max(ScaleUI(20), accept->Height));
    EXPECT_EQ(b->Top + b->Height / 2, accept->Top + accept->Height / 2);
  }
  EXPECT_EQ(form->OptionsBtn->Left + form->OptionsBtn->Width, bevel->Left + bevel->Width);
  EXPECT_EQ(form->ExceptionBtn->Left + form->ExceptionBtn->Width + ScaleUI(3), form->OptionsBtn->Left);
  EXPECT_LT(cancel->Left + cancel->Width, form->ExceptionBtn->Left) << "no answer under the small buttons";
  EXPECT_EQ(form->OptionsBtn->Hint, "AutoCorrect options");

  TStringList& exceptions = AutocorrectLangOptions(1033).OtherEx;
  const std::int32_t before = exceptions.Count;
  form->QuestionLang = 1033;
  form->QuestionWord = "qwz";
  for (int click = 0; click < 2; ++click) {
    form->Result = 0;
    form->ExceptionBtn->OnClick(form->ExceptionBtn);
    EXPECT_EQ(form->Result, acaReject);
  }
  EXPECT_EQ(exceptions.Count, before + 1);
  EXPECT_GE(exceptions.IndexOf("qwz"), 0);
}

// The main window's busy flag holds back the timers while the document pass
// runs and asks; it is cleared at the end, also after a Cancel, and one an
// outer operation had set stays set.
TEST_F(AutocorrectDialogs, TheDocumentPassKeepsTheMainWindowBusy) {
  RegisterEditingWorkers();
  InstallAutocorrectWorkers();
  InstallAutocorrectDialogs();
  const auto savedView = Options.View.Flags;
  Options.View.Flags |= 0x40;  // nonprinting symbols shown: no view command around the pass
  struct TCase {
    bool BusyBefore;
    std::int32_t Answer;
  } cases[] = {{false, acaAccept}, {false, acaCancel}, {true, acaAccept}};
  for (const TCase& c : cases) {
    TDoc doc(false);
    edittest::Fill(doc, {"I saw teh cat."});
    doc.CurrentCharFormat.Language = 1033;
    if (c.BusyBefore) CommandManagerFlags |= cmfLongOperation;
    std::vector<bool> busyWhileAsked;
    AutocorrectPassHooks().Ask = [&](TDoc&, const std::string&, const std::string&, std::int32_t, bool Waiting) {
      busyWhileAsked.push_back((CommandManagerFlags & cmfLongOperation) != 0);
      return Waiting ? std::int32_t(acaNone) : c.Answer;
    };
    AutocorrectPassHooks().Inform = [](const std::string&) {};
    AutoCorrectCommand(doc);
    ASSERT_FALSE(busyWhileAsked.empty());
    for (bool b : busyWhileAsked) EXPECT_TRUE(b) << c.Answer;
    EXPECT_EQ((CommandManagerFlags & cmfLongOperation) != 0, c.BusyBefore) << c.Answer;
    CommandManagerFlags &= ~cmfLongOperation;
  }
  AutocorrectPassHooks() = TAutocorrectPassHooks{};
  Options.View.Flags = savedView;
}
