// The overused-words searches and the frequency report on small English
// documents: repetitions with their phrases, ignored pairs, inflected forms
// and homophones, the distance, overlong sentences, and the report's
// filters, grouping, sorting, unwanted marks and clipboard text.
#include <gtest/gtest.h>

#include "core/settings/Options.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/Formatting.h"
#include "proofing/OverusedHooks.h"
#include "proofing/OverusedReport.h"
#include "proofing/OverusedRepetitions.h"
#include "proofing/OverusedWords.h"
#include "tests/operations/EditTestSupport.h"

namespace {

// Runs the overused-words searches and the frequency report on short documents and checks what
// they select, count and say. A test fills a document through Start, sets the options, calls a
// search or a refresh, and reads the outcome from the selection, the report's items or the texts
// collected by the hooks. Options, hooks and language data are global, so the fixture resets them
// around each test. Searches go on from the shown hit or from the caret, so a test that wants a
// fresh search moves the caret first.
constexpr std::int32_t AnalysedLanguage = 1033;

class OverusedAnalysis : public ::testing::Test {
 protected:
  std::vector<std::string> messages, status;

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallOverusedWordsData();
    // Drops language data loaded by an earlier test in the same process. Otherwise a pair added to
    // the ignored ones there, or a word marked unwanted, could change the results here.
    FreeOverusedWordsData();
    Options.OverusedWords = TOverusedWordsOptions{};
    TOverusedWordsHooks& h = OverusedWordsHooks();
    // Both hooks hold this fixture's address, so TearDown must replace them before the fixture is
    // destroyed.
    h.ShowInformation = [this](const std::string& t) { messages.push_back(t); };
    h.StatusMessage = [this](std::int32_t, const std::string& t) { status.push_back(t); };
  }
  void TearDown() override {
    OverusedWordsHooks() = TOverusedWordsHooks{};
    FreeOverusedWordsData();
    Options.OverusedWords = TOverusedWordsOptions{};
  }

  // The paragraphs in English, the caret at the start.
  static void Start(TDoc& doc, const std::vector<std::string>& Pars) {
    edittest::Fill(doc, Pars);
    const std::int32_t last = doc.GetParCount() - 1;
    TCharFormat f = UnsetCharFormat;
    f.Language = AnalysedLanguage;
    // Runs to the end of the last paragraph: for "cat cat dog bird dog" and "fish one fish", last
    // is 1 and the end offset 13, the length of the second text.
    const TFragment all{TTextPos{0, 0, 0, 0}, TTextPos{last, doc.GetPar(last)->GetLength(), 0, 0}};
    doc.BeginOperation(nullptr);
    ApplyCharFormat(doc, nullptr, &all, f, 1);
    doc.EndOperation();
    doc.ClearUndoHistory();
    doc.Caret = TTextPos{};
    SetSelection(doc, 0, 0, 0, 0, 0);
    doc.CurrentCharFormat.Language = AnalysedLanguage;
  }
  // The selected texts joined by "|".
  static std::string Selected(TDoc& doc) {
    std::string out;
    if (doc.Selection->IsEmpty()) return out;
    for (std::int32_t k = 0; k < doc.Selection->GetCount(); ++k) {
      std::string t;
      GetFragmentText8(doc, *doc.Selection->GetItem(k), t);
      out += (k ? "|" : "") + t;
    }
    return out;
  }
};

}  // namespace

TEST_F(OverusedAnalysis, RepetitionsForward) {
  struct TCase {
    const char* Text;
    std::uint8_t Flags;  // bits 0 (inflected forms) and 1 (homophones)
    const char* Want;    // the two selected phrases, "" none
  } cases[] = {
      {"The cat saw the dog.", 0, ""},  // the,the is a default ignored pair
      {"The cat saw a cat.", 0, "cat|cat"},
      {"I walk home and walked back.", 0, ""},
      {"I walk home and walked back.", 1, "walk|walked"},
      {"I saw an eye there.", 0, ""},
      {"I saw an eye there.", 2, "I|eye"},
      {"We like green apples. They like green apples too.", 0, "like green apples|like green apples"},
      // The ignored pair and the number before the repeated words are not part of the phrases.
      {"Look at the red car and the red car.", 0, "red car|red car"},
      {"Page 12 red car or 12 red car.", 0, "red car|red car"},
      // A number never starts a repetition.
      {"In 1999 and 1999 alone.", 0, ""},
      // Quotes and apostrophes around a word do not count.
      {"Say 'hello' and hello.", 0, "hello|hello"},
      {"", 0, ""},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Start(doc, {c.Text});
    Options.OverusedWords.Flags = static_cast<std::uint8_t>((0x5B & ~3) | c.Flags);
    messages.clear();
    const bool found = FindRepetition(doc, false);
    EXPECT_EQ(Selected(doc), c.Want) << c.Text;
    EXPECT_EQ(found, *c.Want != 0) << c.Text;
    EXPECT_EQ(doc.RepetitionShown != 0, found) << c.Text;
    if (!found) { EXPECT_EQ(messages, (std::vector<std::string>{"No word repetitions."})) << c.Text; }
  }
}

TEST_F(OverusedAnalysis, RepetitionDistance) {
  // Fewer than three words may lie between the two. In the first text dog is word 0 and word 3,
  // with two between, and is found; in the second it is word 0 and word 4, with three between, and
  // is not.
  Options.OverusedWords.MinDistance = 3;
  {
    TDoc doc(false);
    Start(doc, {"dog one two dog"});  // MinDistance - 1 words between
    EXPECT_TRUE(FindRepetition(doc, false));
    EXPECT_EQ(Selected(doc), "dog|dog");
  }
  {
    TDoc doc(false);
    Start(doc, {"dog one two three dog"});  // MinDistance words between
    EXPECT_FALSE(FindRepetition(doc, false));
  }
}

TEST_F(OverusedAnalysis, NextAndPreviousStepThroughRepetitions) {
  TDoc doc(false);
  Start(doc, {"cat cat dog bird dog", "fish one fish"});
  Options.OverusedWords.Flags = 0x58;
  ASSERT_TRUE(FindRepetition(doc, false));
  EXPECT_EQ(Selected(doc), "cat|cat");
  // The caret is not touched between these calls: the search goes on from the pair it has shown,
  // and across the paragraph border to fish.
  ASSERT_TRUE(FindRepetition(doc, false));
  EXPECT_EQ(Selected(doc), "dog|dog");
  ASSERT_TRUE(FindRepetition(doc, false));
  EXPECT_EQ(Selected(doc), "fish|fish");
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 1);
  messages.clear();
  EXPECT_FALSE(FindRepetition(doc, false));
  EXPECT_EQ(messages.size(), 1u);
  // Previous from the shown pair: the nearest pair whose first word lies before it.
  ASSERT_TRUE(FindRepetition(doc, true));
  // dog and not fish: the failed search forward left the fish pair as the starting point for going
  // back.
  EXPECT_EQ(Selected(doc), "dog|dog");
  // Back from the caret at the end.
  doc.Caret = TTextPos{1, 13, 0, 0};
  SetSelection(doc, 1, 13, 1, 13, 0);
  // A new selection ends the shown state, so the next search starts at the caret. Going back from
  // offset 13, the end of the text, therefore finds fish itself.
  EXPECT_FALSE(doc.RepetitionShown);
  ASSERT_TRUE(FindRepetition(doc, true));
  EXPECT_EQ(Selected(doc), "fish|fish");
  ASSERT_TRUE(FindRepetition(doc, true));
  EXPECT_EQ(Selected(doc), "dog|dog");
  // Quiet: nothing said.
  OverusedWordsHooks().Quiet = [] { return true; };
  // From the end of the document there is no pair ahead, so this search fails like the earlier
  // one, and the empty message list shows the effect of Quiet alone.
  doc.Caret = TTextPos{1, 13, 0, 0};
  SetSelection(doc, 1, 13, 1, 13, 0);
  messages.clear();
  EXPECT_FALSE(FindRepetition(doc, false));
  EXPECT_TRUE(messages.empty());
}

TEST_F(OverusedAnalysis, AlwaysIgnoreAddsThePairAndTheSearchPassesIt) {
  TDoc doc(false);
  Start(doc, {"The problem is a problem here."});
  ASSERT_TRUE(FindRepetition(doc, false));
  AlwaysIgnoreShownRepetition(doc);
  EXPECT_TRUE(doc.Selection->IsEmpty());
  EXPECT_FALSE(doc.RepetitionShown);
  // The text is marked 1033 and the data is asked for under 9, the low ten bits of 1033; both lead
  // to the same object.
  EXPECT_TRUE(GetOverusedWordsData(9).IsIgnoredPair("problem", "problem"));
  // From the start the search meets both words again, so a false result means the pair was passed
  // over.
  doc.Caret = TTextPos{};
  EXPECT_FALSE(FindRepetition(doc, false));
}

TEST_F(OverusedAnalysis, OverlongSentences) {
  TDoc doc(false);
  Start(doc, {"Short one here. This sentence has exactly seven words now. Tiny.", "Two words."});
  // The limit is inclusive. The sentences have 3, 7, 1 and 2 words, so at 7 just the second is
  // reported and at 8 none is, even after the caret is put back to the start.
  Options.OverusedWords.SentSize = 7;
  ASSERT_TRUE(FindOverlongSentence(doc, false));
  EXPECT_EQ(Selected(doc).substr(0, 22), "This sentence has exac");
  EXPECT_EQ(status, (std::vector<std::string>{"Words in sentence: 7"}));
  messages.clear();
  EXPECT_FALSE(FindOverlongSentence(doc, false));
  EXPECT_EQ(messages, (std::vector<std::string>{"No overlong sentences."}));
  Options.OverusedWords.SentSize = 8;
  doc.Caret = TTextPos{};
  SetSelection(doc, 0, 0, 0, 0, 0);
  EXPECT_FALSE(FindOverlongSentence(doc, false));
}

namespace {

std::vector<std::pair<std::string, std::int32_t>> Listed(const TOverusedReport& r) {
  std::vector<std::pair<std::string, std::int32_t>> out;
  for (std::int32_t i = 0; i < r.Items.Count; ++i) out.emplace_back(r.Items.Ref(i), r.Count(i));
  return out;
}

}  // namespace

TEST_F(OverusedAnalysis, FrequencyReportFiltersSortsAndGroups) {
  TDoc doc(false);
  Start(doc, {"Dogs walked far. A dog walks, 12 dogs walk 12 miles.", "We walking dog."});
  TOverusedReport report;
  Options.OverusedWords.Flags = 0x08;  // by frequency, no grouping, numerals or phrases
  ASSERT_EQ(report.Refresh(doc, false), TOverusedReport::rfBuilt);
  auto listed = Listed(report);
  ASSERT_FALSE(listed.empty());
  // Without grouping, dog is counted apart from dogs: once in each paragraph gives 2, where a
  // joined item would have 4.
  EXPECT_EQ(listed[0], (std::pair<std::string, std::int32_t>{"dog", 2}));
  // 12 stands twice in the text, as often as dog, so it is missing because of the numeral setting
  // and not for its frequency.
  for (const auto& [label, count] : listed) EXPECT_NE(label, "12");
  // Nothing changed: the report is current.
  EXPECT_EQ(report.Refresh(doc, false), TOverusedReport::rfCurrent);

  Options.OverusedWords.Flags = 0x08 | 0x20;  // numerals
  ASSERT_EQ(report.Refresh(doc, false), TOverusedReport::rfBuilt);
  bool numeral = false;
  for (const auto& [label, count] : Listed(report)) numeral = numeral || label == "12";
  EXPECT_TRUE(numeral);

  // Grouped: the forms of walk make one item in the order of their line,
  // counted together, starting at the earliest occurrence.
  Options.OverusedWords.Flags = 0x08 | 0x10 | 0x04;
  ASSERT_EQ(report.Refresh(doc, false), TOverusedReport::rfBuilt);
  std::int32_t walk = -1;
  // rfind with position 0 is a prefix test, so the item is found wherever the sort puts it. If
  // there is none, walk stays -1 and the ASSERT stops the test before it serves as an index.
  for (std::int32_t i = 0; i < report.Items.Count; ++i)
    if (report.Items.Ref(i).rfind("walk", 0) == 0) walk = i;
  ASSERT_GE(walk, 0);
  EXPECT_EQ(report.Items.Ref(walk), "walk / walked / walking / walks");
  EXPECT_EQ(report.Count(walk), 4);
  // true steps forward and false back, in document order and not in the order of the label:
  // walked, walks, walk, walking. SelectAll below follows the same order.
  report.GoToOccurrence(doc, walk, true);
  EXPECT_EQ(Selected(doc), "walked");
  EXPECT_EQ(doc.Selection->GetItem(0)->StartPos.Par, 0);
  report.GoToOccurrence(doc, walk, true);
  EXPECT_EQ(Selected(doc), "walks");
  report.GoToOccurrence(doc, walk, false);
  EXPECT_EQ(Selected(doc), "walked");
  report.GoToOccurrence(doc, walk, false);  // before the first: the last
  EXPECT_EQ(Selected(doc), "walking");
  report.SelectAll(doc, walk);
  EXPECT_EQ(Selected(doc), "walked|walks|walk|walking");
  // Alphabetical order.
  for (std::int32_t i = 1; i < report.Items.Count; ++i) {
    // Neighbours are compared under the rules of the analysed language, which this scope sets, and
    // not by byte values.
    TCompareLocaleScope scope(AnalysedLanguage);
    EXPECT_LE(LocaleCompareText(report.Items.Ref(i - 1), report.Items.Ref(i)), 0);
  }
}

TEST_F(OverusedAnalysis, UnwantedItemsFirstAndTheClipboardText) {
  TDoc doc(false);
  Start(doc, {"cat cat cat dog dog bird"});
  std::vector<TDoc*> docs{&doc};
  OverusedWordsHooks().OpenDocuments = [&] { return docs; };
  TOverusedReport report;
  Options.OverusedWords.Flags = 0x08;
  report.Refresh(doc, false);
  EXPECT_EQ(Listed(report), (std::vector<std::pair<std::string, std::int32_t>>{{"cat", 3}, {"dog", 2}, {"bird", 1}}));
  // Item 2 is bird in the list just checked. The next refresh returns rfSorted and not rfBuilt:
  // the existing items are reordered, and bird leads although its count is the lowest.
  report.SetUnwanted(2, true);
  EXPECT_EQ(report.Refresh(doc, true), TOverusedReport::rfSorted);
  EXPECT_EQ(report.Items.Ref(0), "bird");
  EXPECT_TRUE(report.IsUnwanted(0));
  EXPECT_EQ(GetOverusedWordsData(9).UnwantedWords.IndexOf("bird"), 0);
  // A tab parts label and count; CR LF stands between the lines but not after the last one.
  EXPECT_EQ(report.ClipboardText(), "bird\t1\r\ncat\t3\r\ndog\t2");
  EXPECT_EQ(report.ClipboardTextWide(), u"bird\t1\r\ncat\t3\r\ndog\t2");
  // The document's index carries the mark too: a rebuild keeps it.
  InvalidateFrequencyIndexes();
  report.Refresh(doc, false);
  EXPECT_EQ(report.Items.Ref(0), "bird");
  // Positions follow the current order, so bird is now item 0. Once the mark is gone the frequency
  // decides again, and bird, with 1, returns to place 2.
  report.SetUnwanted(0, false);
  report.Refresh(doc, true);
  EXPECT_EQ(report.Items.Ref(2), "bird");
  EXPECT_EQ(GetOverusedWordsData(9).UnwantedWords.Count, 0);
}

TEST_F(OverusedAnalysis, EmptyDocumentAndEscape) {
  TDoc doc(false);
  Start(doc, {""});
  TOverusedReport report;
  EXPECT_EQ(report.Refresh(doc, false), TOverusedReport::rfBuilt);
  EXPECT_EQ(report.Items.Count, 0);
  EXPECT_EQ(report.ClipboardText(), "");
  // Escape during the rebuild: aborted, and the next refresh builds again.
  TDoc other(false);
  Start(other, {"one two two"});
  bool escape = true;
  // std::exchange returns the old value and stores false, so the first call reports a cancel
  // request and later ones do not. That lets the second refresh run to its end.
  OverusedWordsHooks().TakeCancelRequest = [&] { return std::exchange(escape, false); };
  EXPECT_EQ(report.Refresh(other, false), TOverusedReport::rfAborted);
  EXPECT_TRUE(report.Aborted);
  EXPECT_EQ(report.Items.Count, 0);
  // Same document and same options, yet not rfCurrent: an aborted build does not pass for a
  // current one.
  EXPECT_EQ(report.Refresh(other, false), TOverusedReport::rfBuilt);
  EXPECT_FALSE(report.Aborted);
  EXPECT_EQ(report.Items.Ref(0), "two");
}
