// The check for text marked with a wrong language after the background
// check: measured with every checker while the user is idle, asked once per
// document, and the answer Yes re-marks the text in one undoable step.
#include <gtest/gtest.h>

#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "operations/DocumentSettings.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/LanguageCheck.h"
#include "proofing/SpellcheckManager.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

constexpr std::int32_t UsEnglish = 1033, StandardGerman = 1031, NoLanguage = 1024;
// The three hooks below are plain function pointers, so their lambdas cannot capture anything. The
// clock and the idle state therefore live at namespace scope, and SetUp resets both for each test.
std::int64_t fakeClockMs = 0;
bool idle = true;

// SetUp gives each test its own lexicon folder and a clock that moves only when the test moves it,
// so the timing does not depend on the machine.
class LanguageCheck : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  // These four members copy the global settings and hooks while the fixture is constructed, before
  // SetUp overwrites them. TearDown puts them back so that other tests in the same program see the
  // real ones.
  std::uint16_t savedFlags = Options.Spellcheck.Flags2;
  std::int64_t (*savedClock)() = SpellcheckClock;
  std::int64_t (*savedMicroseconds)() = SpellcheckMicroseconds;
  bool (*savedIdle)(std::int32_t) = SpellcheckIdleFor;
  std::unique_ptr<TDoc> doc;

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterDocumentSettingsWorkers();
    Options.Spellcheck.Flags2 = 0x80 | 0x100;
    // The two word lists have no word in common, so a German sentence is misspelled in every word
    // under the English checker and correct in every word under the German one.
    TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"the", "cat", "is", "on", "a", "mat", "and", "dog"});
    TSpellcheckFolder::Lexicon(folder.Shipped, "de.zlx",
                               {"der", "die", "das", "Hund", "Katze", "ist", "auf", "einer", "Matte", "und"}, StandardGerman);
    folder.Definition("de.asc", "Language=1031", {"de.zlx"}, {}, true);
    folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
    fakeClockMs = 100000;
    idle = true;
    SpellcheckClock = [] { return fakeClockMs; };
    // Both clocks come from the same counter, 100000 ms being 100000000 microseconds. No time
    // passes inside a step, only between the steps in Run.
    SpellcheckMicroseconds = [] { return fakeClockMs * 1000; };
    SpellcheckIdleFor = [](std::int32_t) { return idle; };
    // The state of optional message 50 is global and one test sets it to switched off. It is reset
    // here and in TearDown so that no answer is carried into another test.
    SetOptionalMessageState(50, 0);
  }
  void TearDown() override {
    FreeSpellcheckGlobals();
    Options.Spellcheck.Flags2 = savedFlags;
    SpellcheckClock = savedClock;
    SpellcheckMicroseconds = savedMicroseconds;
    SpellcheckIdleFor = savedIdle;
    SetOptionalMessageState(50, 0);
  }
  // Paragraphs marked with Lang (the last one, when Last is set, with LastLang).
  void Fill(const std::vector<std::string>& Pars, std::int32_t Lang, std::int32_t LastLang = 0) {
    doc = std::make_unique<TDoc>(false);
    edittest::Fill(*doc, Pars);
    doc->SetFlag(mfHidden, false);
    // Marks whole paragraphs From to To. The format starts as UnsetCharFormat and only Language is
    // filled in.
    auto mark = [&](std::int32_t From, std::int32_t To, std::int32_t L) {
      TFragment r{{From, 0, 0, 0}, {To, doc->GetPar(To)->GetLength() - 1, 0, 0}};
      TCharFormat f = UnsetCharFormat;
      f.Language = L;
      std::uint8_t flags = 0;
      doc->PerformOperation(okCharFormat, {nullptr, &r, &f, &flags});
    };
    const auto last = static_cast<std::int32_t>(Pars.size()) - 1;
    mark(0, last, Lang);
    // The last paragraph was already marked with Lang above; this second operation overrides it.
    // Zero in LastLang means that no paragraph differs.
    if (LastLang) mark(last, last, LastLang);
    // The marking itself went through the history. Clearing it leaves the re-marking as the step
    // that a later UndoStep takes back.
    doc->ClearUndoHistory();
  }
  // The background check to its end, then timer steps while the language check wants them.
  void Run(int Steps = 2000) {
    RestartBackgroundSpellcheck(*doc);
    // The loop ends when the pass is over and no language check is wanted. The step limit keeps a
    // check that never gets its turn from looping for ever; 2000 steps are 20 seconds of the fake
    // clock.
    for (int i = 0; i < Steps && (doc->SpellState == 5 || doc->LanguageCheckWanted); ++i) {
      fakeClockMs += 10;
      BackgroundSpellStep(*doc);
    }
  }
  static std::vector<std::string> GermanText() {
    std::vector<std::string> pars;
    // Thirteen words per paragraph, none of them in the English lexicon: three paragraphs marked
    // English already give 39 misspellings.
    for (int i = 0; i < 4; ++i) pars.push_back("der Hund ist auf einer Matte und die Katze ist auf der Matte");
    return pars;
  }
};

TEST_F(LanguageCheck, GermanMarkedAsEnglishIsOfferedOnceAndRemarkedInOneStep) {
  Fill(GermanText(), UsEnglish, NoLanguage);
  testsupport::TInstalledHost messages;
  messages.Answers = {mrYes};
  Run();
  EXPECT_EQ(doc->SpellState, 4);
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_NE(messages.Shown[0].find("exclusively to the following language/dialect:\r\r" +
                                   GetLangManager()->GetLanguageName(StandardGerman)),
            std::string::npos);
  EXPECT_TRUE(doc->LanguageCheckAsked);
  EXPECT_FALSE(doc->LanguageCheckWanted);
  // Text of no language keeps it; the rest and the default become German.
  EXPECT_EQ(GetLanguageAt(*doc, 0, 3), StandardGerman);
  EXPECT_EQ(GetLanguageAt(*doc, 2, 10), StandardGerman);
  EXPECT_EQ(GetLanguageAt(*doc, 3, 3), NoLanguage);
  EXPECT_EQ(doc->DocCharFormat.Language, StandardGerman);
  EXPECT_EQ(std::string(OperationNames[doc->GetOperation(doc->HistoryIndex)->UndoName]), "change default language");
  // A single undo must bring back both the text's language and the document's default, which shows
  // that they were changed in one step.
  doc->UndoStep(true);
  EXPECT_EQ(GetLanguageAt(*doc, 0, 3), UsEnglish);
  EXPECT_NE(doc->DocCharFormat.Language, StandardGerman);
  // Asked once per document.
  Run();
  // The undo made the text German marked as English again, so the same misspellings are there, yet
  // the count of messages stays at one.
  EXPECT_EQ(messages.Shown.size(), 1u);
}

// The answer Yes is ready in each case. A message shown by mistake would therefore also re-mark
// the text, and the second expectation would notice it.
TEST_F(LanguageCheck, WhenItIsNotAsked) {
  struct Case {
    const char* Name;
    std::vector<std::string> Pars;
    std::int32_t Lang;
    std::uint8_t Message50;
  } cases[] = {
      {"English text marked English", {"the cat is on a mat and the dog is on a mat"}, UsEnglish, 0},
      {"fewer than ten misspellings", {"der Hund ist auf einer Matte"}, UsEnglish, 0},
      {"switched off with No", GermanText(), UsEnglish, OptMsgSwitchedOff | mbNo},
      // Only one checker fits the text's language: nothing else to measure.
      {"German marked German", GermanText(), StandardGerman, 0},
  };
  for (const Case& c : cases) {
    // Fill makes a new document for each case, so a LanguageCheckAsked left by one case cannot
    // silence the next.
    Fill(c.Pars, c.Lang);
    SetOptionalMessageState(50, c.Message50);
    testsupport::TInstalledHost messages;
    messages.Answers = {mrYes};
    Run();
    EXPECT_TRUE(messages.Shown.empty()) << c.Name;
    EXPECT_EQ(GetLanguageAt(*doc, 0, 1), c.Lang) << c.Name;
  }
}

TEST_F(LanguageCheck, WaitsForTheUserAndStopsWhenTheTextChanges) {
  Fill(GermanText(), UsEnglish);
  testsupport::TInstalledHost messages;
  messages.Answers = {mrYes};
  idle = false;
  // With the user busy the check stays wanted, so here it is the step limit that ends the loop,
  // after 5000 ms of the fake clock.
  Run(500);
  EXPECT_TRUE(doc->LanguageCheckWanted);  // nothing measured while the user works
  EXPECT_EQ(doc->LanguageCheckPar, LanguageCheckNotStarted);
  // A new pass (an edit) stops it; the pass's end decides again.
  RestartBackgroundSpellcheck(*doc);
  fakeClockMs += 10;
  BackgroundSpellStep(*doc);
  EXPECT_TRUE(messages.Shown.empty());
  idle = true;
  Run();
  EXPECT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(GetLanguageAt(*doc, 1, 1), StandardGerman);
}

}  // namespace
