// Editing time under a fake clock, the writing-data entry, the main
// language and the word and phrase frequencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/settings/OptionsHolder.h"
#include "document/model/Doc.h"
#include "operations/WritingStatistics.h"
#include "tests/document/TextDocFixture.h"

namespace {

std::int32_t clockNow = 0;
std::vector<TWritingDataEntry> writingData;
int progressRuns = 0, progressEnds = 0;
bool escPressed = false;

class WritingStatistics : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = WritingStatisticsServices();
    auto& s = WritingStatisticsServices();
    s.TickCount = [] { return clockNow; };
    s.WritingData = [] { return &writingData; };
    s.Today = [] { return 738000; };
    s.BeginProgress = [](const std::string&, std::int32_t) { ++progressRuns; };
    s.EndProgress = [] { ++progressEnds; };
    s.Cancelled = [] { return escPressed; };
    writingData.clear();
    progressRuns = progressEnds = 0;
    escPressed = false;
  }
  void TearDown() override { WritingStatisticsServices() = saved; }

  static std::vector<std::u16string> Listed(const TDoc& doc) { return doc.WordList ? doc.WordList->Items : std::vector<std::u16string>{}; }
  static std::int32_t Occurrences(const TDoc& doc, const std::u16string& item) {
    const auto& items = doc.WordList->Items;
    const auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) return 0;
    const std::int32_t group = doc.WordList->Groups[static_cast<std::size_t>(it - items.begin())];
    return reinterpret_cast<const std::int32_t*>(doc.WordList->Occurrences.Data + group)[4];
  }

 private:
  TWritingStatisticsServices saved;
};

}  // namespace

TEST_F(WritingStatistics, EditingTimeCountsPausesAsOneSecond) {
  struct TStep {
    std::int32_t At;
    double Total;
  };
  // The first edit counts a second; 20 s later the 20 s count; a gap of
  // exactly 30 s counts fully; 40 s count one second.
  const TStep steps[] = {{100000, 1000}, {120000, 21000}, {150000, 51000}, {190000, 52000}};
  TTextDoc t;
  t.Add("text");
  for (const TStep& s : steps) {
    clockNow = s.At;
    AccumulateEditingTime(t.doc);
    EXPECT_EQ(t.doc.EditingTime, s.Total) << s.At;
  }
}

TEST_F(WritingStatistics, SavingRecordsSecondsKeystrokesAndTheDay) {
  TTextDoc t;
  t.Add("text");
  t.doc.FileName = "/tmp/letter.rtf";
  t.doc.EditingTime = 2500;  // halves go to even: 2 s
  t.doc.Keystrokes = 17;
  StoreWritingData(t.doc);
  ASSERT_EQ(writingData.size(), 1u);
  EXPECT_EQ(writingData[0].FileName, "/tmp/letter.rtf");
  EXPECT_EQ(writingData[0].WritingTime, 2);
  EXPECT_EQ(writingData[0].Value2, 17);
  EXPECT_EQ(writingData[0].LastUpdate, 738000);
  // The same file updates its entry.
  t.doc.EditingTime = 3600;
  StoreWritingData(t.doc);
  ASSERT_EQ(writingData.size(), 1u);
  EXPECT_EQ(writingData[0].WritingTime, 4);
}

TEST_F(WritingStatistics, TheMainLanguageOnATieIsTheOneNearestTheStart) {
  constexpr std::int32_t english = 1033, french = 1036;
  struct TCase {
    std::vector<std::int32_t> Languages;
    std::int32_t Want;
  };
  const TCase cases[] = {
      {{english, english, french, french}, english},
      {{french, french, english, english}, french},
      // French's last paragraph is the document's last: English ends nearer the start.
      {{french, english, english, french}, english},
      {{french, english, french, english, french}, french},
  };
  for (const TCase& c : cases) {
    TTextDoc t;
    for (std::int32_t language : c.Languages) t.Add("words here", TParEnd::Mark, StoryMain, language);
    EXPECT_EQ(GetMainLanguage(t.doc), c.Want);
  }
}

TEST_F(WritingStatistics, WordFrequenciesKeepWordsAndRepeatedPhrasesOnly) {
  TTextDoc t;
  // "quick fox" comes twice; "the quick" twice but ends with... begins with "the";
  // "lazy dog" once.
  t.Add("The quick fox jumps.", TParEnd::Mark, StoryMain, 1033);
  t.Add("A quick fox sleeps near the lazy dog.", TParEnd::Mark, StoryMain, 1033);
  RetrieveWordFrequencies(t.doc);
  ASSERT_TRUE(t.doc.WordList);
  const std::vector<std::u16string> items = Listed(t.doc);
  auto has = [&](const std::u16string& s) { return std::find(items.begin(), items.end(), s) != items.end(); };
  EXPECT_TRUE(has(u"quick fox"));
  EXPECT_EQ(Occurrences(t.doc, u"quick fox"), 2);
  EXPECT_TRUE(has(u"dog")) << "a word met once stays";
  EXPECT_FALSE(has(u"lazy dog")) << "a phrase met once goes";
  EXPECT_FALSE(has(u"near the")) << "an English phrase ending with \"the\" goes";
  EXPECT_EQ(Occurrences(t.doc, u"quick"), 2);
  EXPECT_EQ(progressRuns, 1);

  // Asked again without an edit, nothing is built again.
  RetrieveWordFrequencies(t.doc);
  EXPECT_EQ(progressRuns, 1);

  // Esc during the retrieval leaves no list and ends the progress display.
  t.doc.WordListStamp[0] = 0x7FFFFFFF;  // as after an edit
  escPressed = true;
  const int ends = progressEnds;
  RetrieveWordFrequencies(t.doc);
  EXPECT_FALSE(t.doc.WordList);
  EXPECT_EQ(progressEnds, ends + 1);
}
