// The Overused Words window on the headless back end: the option buttons and
// the report they rebuild or re-sort, the step commands, a label too long
// for the list with its hint, and the list editors' line rules.
#include <gtest/gtest.h>

#include <utility>

#include "core/settings/Options.h"
#include "document/model/CompoundFragment.h"
#include "document/model/TextAccess.h"
#include "proofing/OverusedHooks.h"
#include "proofing/OverusedWords.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/overused/OverusedWordsForm.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"

using namespace dlgtest;

namespace {

class OverusedWordsWindow : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    FreeOverusedWordsData();
    Options.OverusedWords = TOverusedWordsOptions{};
    InstallOverusedWordsData();
    InstallOverusedWordsWindow();
    OverusedWordsHooks().ShowInformation = [this](const std::string& t) { messages.push_back(t); };
  }
  void TearDown() override {
    OverusedWordsHooks() = TOverusedWordsHooks{};
    FreeOverusedWordsData();
    Options.OverusedWords = TOverusedWordsOptions{};
    TDialogTest::TearDown();
  }
  std::vector<std::string> messages;

  TOverusedWordsForm& Window() {
    TOverusedWordsForm& w = CreateOverusedWordsWindow();
    return w;
  }
  static std::vector<std::string> Listed(TOverusedWordsForm& W) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < W.WordLstBx->Items->GetCount(); ++i) out.push_back(W.WordLstBx->Items->Get(i));
    return out;
  }
  // A control's caption measured in its font, as the window measures it.
  static std::int32_t TextWidth(TOverusedWordsForm& W, TControl* C) {
    TControlCanvas* canvas = W.GetCanvas();
    canvas->Font->Assign(C->Font.get());
    canvas->EnsureSelected(csHandleValid | csFontValid);
    const std::u16string text = AnsiToWide(StripAccelerators(C->GetText()));
    RECT r{0, 0, 0, 0};
    DrawTextW(canvas->Handle, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()), &r, DT_CALCRECT);
    return r.right - r.left;
  }
  std::string Selected() {
    std::string out;
    if (doc->Selection->IsEmpty()) return out;
    for (std::int32_t k = 0; k < doc->Selection->GetCount(); ++k) {
      std::string t;
      GetFragmentText8(*doc, *doc->Selection->GetItem(k), t);
      out += (k ? "|" : "") + t;
    }
    return out;
  }
};

}  // namespace

TEST_F(OverusedWordsWindow, OptionButtonsRebuildOrResortTheReport) {
  Open("\\lang1033 cat cat cat dog dog bird. A big red house, a big red house.\\par");
  TOverusedWordsForm& w = Window();
  w.ShowFloating();
  w.PgCtrl->WriteActivePage(w.StatsTabSheet);
  Options.OverusedWords.Flags = 0x5B & ~0x10;  // no grouping
  w.RefreshFrequencies(false);
  auto byFrequency = Listed(w);
  ASSERT_GE(byFrequency.size(), 3u);
  EXPECT_EQ(byFrequency[0], "cat");
  EXPECT_TRUE(w.OptionButtons[1]->Down);  // "Sort by frequency"
  EXPECT_FALSE(w.OptionButtons[0]->Down);
  // Pressing the pressed button changes nothing.
  w.OptionButtons[1]->Click();
  EXPECT_EQ(Listed(w), byFrequency);
  // Alphabetical: a re-sort of the same report.
  w.OptionButtons[0]->Click();
  EXPECT_TRUE(Options.OverusedWords.Flags & 4);
  EXPECT_TRUE(w.OptionButtons[0]->Down);
  EXPECT_EQ(Listed(w).front(), "a");
  // Phrases toggled: the report's key changed, it is built again without them.
  const auto withPhrases = Listed(w);
  EXPECT_NE(std::find(withPhrases.begin(), withPhrases.end(), "big red house"), withPhrases.end());
  w.OptionButtons[5]->Click();
  EXPECT_FALSE(Options.OverusedWords.Flags & 64);
  const auto without = Listed(w);
  EXPECT_EQ(std::find(without.begin(), without.end(), "big red house"), without.end());
  // Buttons follow the report.
  EXPECT_TRUE(w.SelAllBtn->Enabled);
  w.WordLstBx->WriteItemIndex(0);
  w.SelAllBtnClick(nullptr);
  EXPECT_EQ(Selected(), "A|a");
}

// Escape during the rebuild leaves the aborted panel in the list's place
// with the list's buttons disabled, also through later refreshes; Resume
// builds the report.
TEST_F(OverusedWordsWindow, EscapeAbortsTheReportAndResumeBuildsIt) {
  Open("\\lang1033 cat cat dog.\\par");
  TOverusedWordsForm& w = Window();
  w.PgCtrl->WriteActivePage(w.StatsTabSheet);
  bool escape = true;
  OverusedWordsHooks().TakeCancelRequest = [&] { return std::exchange(escape, false); };
  for (int refresh = 0; refresh < 2; ++refresh) {
    w.RefreshFrequencies(false);
    EXPECT_TRUE(Listed(w).empty()) << refresh;
    for (TButton* b : {w.SelAllBtn, w.UnwantedBtn}) EXPECT_FALSE(b->Enabled) << b->Name << " " << refresh;
  }
  w.ResumeBtn->Click();
  const auto listed = Listed(w);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), "cat");
  EXPECT_TRUE(w.UnwantedBtn->Enabled);
}

TEST_F(OverusedWordsWindow, EmptyDocumentDisablesTheButtons) {
  Open("\\par");
  TOverusedWordsForm& w = Window();
  w.PgCtrl->WriteActivePage(w.StatsTabSheet);
  w.RefreshFrequencies(false);
  EXPECT_TRUE(Listed(w).empty());
  for (TButton* b : {w.PrevOccurBtn, w.NextOccurBtn, w.SelAllBtn, w.AddToUnwantedBtn, w.RmvFromUnwantedBtn})
    EXPECT_FALSE(b->Enabled) << b->Name;
  EXPECT_TRUE(w.UnwantedBtn->Enabled);
}

// The option captions of the Repetitions page are whole in the font in use:
// the boxes and the distance label hold their text, and nothing they pushed
// aside runs into its neighbour or into the search buttons.
TEST_F(OverusedWordsWindow, RepetitionOptionsHoldTheirCaptions) {
  Open("\\par");
  TOverusedWordsForm& w = Window();
  auto* minDist = w.FindComponentAs<TLabel>("MinDistLbl");
  auto* words = w.FindComponentAs<TLabel>("WordsLbl");
  ASSERT_TRUE(minDist && words);
  const std::int32_t box = GetSystemMetrics(SM_CXMENUCHECK);
  auto textWidth = [&](TControl* c) { return TextWidth(w, c); };
  for (TCheckBox* c : {w.InflectChkBx, w.HomophoneChkBx}) EXPECT_GE(c->Width, box + textWidth(c)) << c->Name;
  EXPECT_GE(minDist->Width, textWidth(minDist));
  auto right = [](TControl* c) { return c->Left + c->Width; };
  EXPECT_LT(right(w.InflectChkBx), w.InflectBtn->Left);
  EXPECT_LT(right(w.HomophoneChkBx), w.HomophoneBtn->Left);
  EXPECT_LT(right(minDist), w.MinDistUpDnEdt->Left);
  EXPECT_LT(right(w.MinDistUpDnEdt), words->Left);
  for (TControl* c : std::initializer_list<TControl*>{w.InflectBtn, w.HomophoneBtn, words})
    EXPECT_LT(right(c), w.PrevBtn->Left) << c->Name;
}

// The occurrence buttons of the Frequencies page hold their captions inside
// the push button's inset, side by side without overlapping, after the list;
// Select All spans both. A wider font (as under a desktop's own) takes width
// from the other button first, then from the gap after the list.
TEST_F(OverusedWordsWindow, OccurrenceButtonsHoldTheirCaptions) {
  Open("\\par");
  TOverusedWordsForm& w = Window();
  const std::int32_t inset = 2 * TOverusedWordsForm::OccurrenceCaptionInset;
  auto right = [](TControl* c) { return c->Left + c->Width; };
  const std::int32_t rowRight = right(w.NextOccurBtn);
  for (const std::int32_t size : {0, 9}) {
    if (size) {
      w.PrevOccurBtn->Font->WriteSize(size);
      w.FitOccurrenceButtons();
    }
    for (TButton* b : {w.PrevOccurBtn, w.NextOccurBtn})
      EXPECT_GE(b->Width, inset + TextWidth(w, b)) << b->Name << " at size " << size;
    EXPECT_LT(right(w.PrevOccurBtn), w.NextOccurBtn->Left);
    EXPECT_EQ(right(w.NextOccurBtn), rowRight);
    EXPECT_GT(w.PrevOccurBtn->Left, right(w.WordLstBx));
    EXPECT_EQ(w.SelAllBtn->Left, w.PrevOccurBtn->Left);
    EXPECT_EQ(right(w.SelAllBtn), rowRight);
    EXPECT_EQ(w.UnwantedBtn->Left, w.PrevOccurBtn->Left);
  }
}

// The option buttons of the Frequencies page end at the list's right edge,
// side by side, and keep clear of the "Words & phrases:" label at their
// left, also in a wider font (as a desktop's own): the gaps between them
// close first.
TEST_F(OverusedWordsWindow, OptionButtonsKeepClearOfTheListLabel) {
  Open("\\par");
  TOverusedWordsForm& w = Window();
  auto* label = w.FindComponentAs<TLabel>("WordLstLbl");
  ASSERT_TRUE(label);
  for (const std::int32_t size : {0, 9, 10}) {
    if (size) {
      label->Font->WriteSize(size);
      w.PlaceOptionButtons();
    }
    EXPECT_LT(label->Left + TextWidth(w, label), w.OptionButtons[0]->Left) << "at size " << size;
    for (std::size_t k = 1; k < w.OptionButtons.size(); ++k)
      EXPECT_LE(w.OptionButtons[k - 1]->Left + w.OptionButtons[k - 1]->Width, w.OptionButtons[k]->Left) << k;
    EXPECT_EQ(w.OptionButtons.back()->Left + w.OptionButtons.back()->Width, w.WordLstBx->Left + w.WordLstBx->Width);
  }
}

TEST_F(OverusedWordsWindow, StepCommandsAndAlwaysIgnore) {
  Open("\\lang1033 The problem is a problem. This sentence is long enough to count here.\\par");
  CommandRunners().StepOverusedWords(0, false);
  EXPECT_EQ(Selected(), "problem|problem");
  TOverusedWordsForm& w = *::OverusedWordsWindow();
  EXPECT_TRUE(w.IgnoreBtn->Enabled);
  w.IgnoreBtnClick(nullptr);
  EXPECT_FALSE(w.IgnoreBtn->Enabled);
  EXPECT_TRUE(GetOverusedWordsData(9).IsIgnoredPair("problem", "problem"));
  w.SentSizeEdt->WriteValue(8);
  CommandRunners().StepOverusedWords(1, false);
  EXPECT_EQ(Selected().substr(0, 13), "This sentence");
  // A number out of range is reported by the edit; nothing is searched.
  w.SentSizeEdt->SetText("1");
  doc->Caret = TTextPos{};
  SetSelection(*doc, 0, 0, 0, 0, 0);
  host.Shown.clear();
  CommandRunners().StepOverusedWords(1, false);
  EXPECT_EQ(Selected(), "");
  EXPECT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(Options.OverusedWords.SentSize, 8);
}

TEST(OverusedWordsWindowParts, ListEditorLineRules) {
  struct TCase {
    std::int32_t Tag;
    const char* Line;
    bool Accepted;
  } cases[] = {
      {0, "problem,problematic", true}, {0, "a,b,c", false},  {1, "a,b,c", true},  {2, "I,eye", true},
      {1, "alone", false},              {1, "a,b,", false},   {1, "a,,b", false},  {0, "", false},
      {1, "a, ,b", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(ValidateGroupLine(c.Tag, c.Line), c.Accepted) << c.Tag << " " << c.Line;

  TStringList lines;
  lines.SetTextStr(" close , closing \r\nalone\r\nbad ,worse,, worst\r\n , x");
  TidyGroupLines(lines);
  ASSERT_EQ(lines.Count, 2);
  EXPECT_EQ(lines.Ref(0), "close,closing");
  EXPECT_EQ(lines.Ref(1), "bad,worse,worst");
}

TEST(OverusedWordsWindowParts, LongLabelsAreShortened) {
  // A label fits when it has at most ten characters.
  auto fits = [](const std::string& s) { return s.size() <= 10; };
  EXPECT_EQ(ShortenedLabel("walk", fits), "walk");
  EXPECT_EQ(ShortenedLabel("walk / walked / walking", fits), "walk / ...");
  EXPECT_EQ(ShortenedLabel("abcdefghijkl", [](const std::string&) { return false; }), "...");
}
