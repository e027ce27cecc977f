// Editing time under a fake clock, the writing-data entry, the main
// language and the word and phrase frequencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/containers/StringList.h"
#include "core/settings/OptionsHolder.h"
#include "document/model/Doc.h"
#include "document/model/WordLists.h"
#include "operations/WritingStatistics.h"
#include "platform/nls/Nls.h"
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

// A phrase in the language's list of overused words stays though met once,
// flagged as listed on its group's first record, with its own offsets.
TEST_F(WritingStatistics, ListedPhrasesStayWhenMetOnce) {
  WritingStatisticsServices().IsListedWord = [](std::int32_t, const std::u16string& w) {
    return w == u"lazy dog" || w == u"quick";
  };
  TTextDoc t;
  t.Add("The quick fox jumps.", TParEnd::Mark, StoryMain, 1033);
  t.Add("A quick fox sleeps near the lazy dog.", TParEnd::Mark, StoryMain, 1033);
  RetrieveWordFrequencies(t.doc);
  ASSERT_TRUE(t.doc.WordList);
  const auto& items = t.doc.WordList->Items;
  const auto it = std::find(items.begin(), items.end(), u"lazy dog");
  ASSERT_NE(it, items.end());
  const auto* record = reinterpret_cast<const std::int32_t*>(
      t.doc.WordList->Occurrences.Data + t.doc.WordList->Groups[static_cast<std::size_t>(it - items.begin())]);
  EXPECT_EQ(record[0], 1);                        // the second paragraph
  EXPECT_EQ(record[1], 28);                       // "lazy" starts here
  EXPECT_EQ(record[2], 36);                       // and "dog" ends here
  EXPECT_EQ(record[3], 0x100 | 0x10000);          // a phrase, listed
  EXPECT_EQ(record[4], 1);
  EXPECT_EQ(Occurrences(t.doc, u"quick"), 2);
  EXPECT_EQ(Occurrences(t.doc, u"quick fox"), 2);
}

namespace {

// The frequencies spelled out the plain way: every entry's text, sorted
// under the comparison locale, equal neighbours of equal length grouped,
// then filtered from the last group. Items with their occurrence counts.
std::vector<std::pair<std::u16string, std::int32_t>> PlainFrequencies(TDoc& doc) {
  struct TItem {
    std::u16string Text;
    std::int32_t Par, Entry;
    std::vector<std::pair<std::int32_t, TWordRecord>> Group;  // by position
    bool Head = false, Dropped = false;
  };
  auto compare = [](const std::u16string& a, const std::u16string& b) {
    return CompareStringW(static_cast<LCID>(CompareLocale), NORM_IGNORECASE | SORT_STRINGSORT, a, b) - 2;
  };
  std::vector<TItem> items;
  const std::int32_t last = doc.StoryParCounts[StoryMain] - 1;
  for (std::int32_t p = last; p >= 0; --p) {
    TParWordLists& l = *doc.GetPar(p)->GetWordLists();
    for (std::int32_t e = l.RecordCount() - 1; e >= 0; --e) items.push_back({l.Text(e), p, e, {}});
  }
  std::stable_sort(items.begin(), items.end(), [&](const TItem& a, const TItem& b) { return compare(a.Text, b.Text) < 0; });
  for (std::size_t i = 0; i < items.size();) {
    std::size_t j = i;
    for (; j < items.size() && (j == i || (items[j].Text.size() == items[i].Text.size() && compare(items[j].Text, items[i].Text) == 0)); ++j)
      items[i].Group.emplace_back(items[j].Par, doc.GetPar(items[j].Par)->GetWordLists()->Record(items[j].Entry));
    std::sort(items[i].Group.begin(), items[i].Group.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.Position < b.second.Position;
    });
    items[i].Head = true;
    i = j;
  }
  auto headOf = [&](const std::u16string& text) -> const TItem* {
    for (const TItem& item : items)
      if (item.Head && item.Text.size() == text.size() && compare(item.Text, text) == 0) return item.Dropped ? nullptr : &item;
    return nullptr;
  };
  for (auto i = static_cast<std::int32_t>(items.size()) - 1; i >= 0; --i) {
    TItem& item = items[static_cast<std::size_t>(i)];
    if (!item.Head || item.Text.find(u' ') == std::u16string::npos) continue;
    const std::u16string lower = [&] {
      std::u16string s = item.Text;
      for (char16_t& c : s) c = c < 128 ? static_cast<char16_t>(std::tolower(c)) : c;
      return s;
    }();
    auto endsWith = [&](const std::u16string& w) { return lower.size() > w.size() && lower.compare(lower.size() - w.size(), w.size(), w) == 0 && lower[lower.size() - w.size() - 1] == u' '; };
    auto startsWith = [&](const std::u16string& w) { return lower.compare(0, w.size(), w) == 0 && lower[w.size()] == u' '; };
    bool function = false;
    for (const std::u16string w : {u"a", u"and", u"or", u"that", u"the", u"to"}) {
      const bool infinitive = w == u"to" && std::count(lower.begin(), lower.end(), u' ') >= 2;
      function = function || endsWith(w) || (!infinitive && startsWith(w));
    }
    if (item.Group.size() == 1 || function) {
      item.Dropped = true;
      continue;
    }
    const auto& [par, mine] = item.Group.front();
    TParWordLists& l = *doc.GetPar(par)->GetWordLists();
    for (std::int32_t e = 0; e < l.RecordCount() && !item.Dropped; ++e) {
      const TWordRecord& r = l.Record(e);
      if (r.Position != mine.Position || r.Position + r.Length <= mine.Position + mine.Length) continue;
      const TItem* longer = headOf(l.Text(e));
      if (!longer || longer->Group.size() < item.Group.size()) continue;
      bool inside = false;
      for (std::size_t k = 0; k < item.Group.size(); ++k) {
        const TWordRecord& a = longer->Group[k].second;
        const TWordRecord& b = item.Group[k].second;
        inside = inside || (a.Position > b.Position && a.Position + a.Length < b.Position + b.Length);
      }
      item.Dropped = !inside;
    }
  }
  std::vector<std::pair<std::u16string, std::int32_t>> out;
  for (const TItem& item : items)
    if (item.Head && !item.Dropped) out.emplace_back(item.Text, static_cast<std::int32_t>(item.Group.size()));
  return out;
}

}  // namespace

// Random paragraphs of a small vocabulary (so that phrases repeat and cover
// one another), with case, commas, hyphens, brackets and sentence ends: the
// retrieval lists what the plain way lists, in its order, with its counts.
TEST_F(WritingStatistics, WordFrequenciesEqualThePlainWay) {
  const char* const pieces[] = {"the", "The", "cat", "Cat", "sat", "on", "mat", "red", "go", "to"};
  const char* const gaps[] = {" ", " ", " ", " ", " ", " ", ", ", " - ", "-", " (", ") ", ". ", "  "};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    TTextDoc t;
    const int paragraphs = 1 + static_cast<int>(random() % 6);
    for (int p = 0; p < paragraphs; ++p) {
      std::string text;
      const int words = 1 + static_cast<int>(random() % 40);
      for (int w = 0; w < words; ++w) {
        if (w) text += gaps[random() % std::size(gaps)];
        text += pieces[random() % std::size(pieces)];
      }
      t.Add(text + ".", TParEnd::Mark, StoryMain, 1033);
    }
    RetrieveWordFrequencies(t.doc);
    ASSERT_TRUE(t.doc.WordList);
    std::vector<std::pair<std::u16string, std::int32_t>> got;
    for (std::size_t i = 0; i < t.doc.WordList->Items.size(); ++i)
      got.emplace_back(t.doc.WordList->Items[i],
                       reinterpret_cast<const std::int32_t*>(t.doc.WordList->Occurrences.Data + t.doc.WordList->Groups[i])[4]);
    EXPECT_EQ(got, PlainFrequencies(t.doc)) << "seed " << seed;
  }
}
