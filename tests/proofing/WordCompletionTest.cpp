// Word completion: which candidates the typed text gets, in which case and
// order, and what taking one teaches the lists.
#include <gtest/gtest.h>

#include "core/settings/Options.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/OverusedWords.h"
#include "proofing/WordCompletion.h"
#include "tests/document/TextDocFixture.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

constexpr std::int32_t CompletionLanguage = 1033;

class WordCompletion : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  std::uint16_t savedSpell = Options.Spellcheck.Flags2;
  std::int32_t savedEdit = Options.Edit.Flags;
  TSpellchecker* checker = nullptr;

  void SetUp() override {
    Options.Spellcheck.Flags2 = 0x80 | 0x100;
    Options.Edit.Flags |= 0x1000;
    TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx",
                               {"the", "a", "these", "power", "powder", "computer", "computers", "mouse", "mice"});
    folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
    checker = GetSpellcheckManager().GetChecker(CompletionLanguage, true);
    ASSERT_NE(checker, nullptr);
    for (auto [w, n] : std::initializer_list<std::pair<const char*, int>>{
             {"power", 1}, {"powder", 4}, {"powe", 9}, {"computer", 2}, {"computers", 1}, {"mouse", 1}})
      for (int i = 0; i < n; ++i) checker->CollectCompletionWord(w);
    for (int i = 0; i < 5; ++i) checker->CountCompletionPhrase("the power");
  }
  void TearDown() override {
    FreeSpellcheckGlobals();
    Options.Spellcheck.Flags2 = savedSpell;
    Options.Edit.Flags = savedEdit;
  }
  // The candidates for Text typed at a paragraph's end.
  std::vector<std::string> Offered(const std::string& Text) {
    TTextDoc d;
    d.Add(Text, TParEnd::Mark, StoryMain, CompletionLanguage);
    d.doc.Caret = TTextPos{0, static_cast<std::int32_t>(Text.size()), 0, 0};
    std::vector<std::string> out;
    if (SuggestCompletion(d.doc, false))
      for (const auto& c : CompletionState().Candidates) out.push_back(c.Text);
    return out;
  }
};

TEST_F(WordCompletion, CandidatesForTheTypedText) {
  using V = std::vector<std::string>;
  struct Case {
    const char* Typed;
    V Want;
  } cases[] = {
      {"Po", {}},                       // two characters: nothing
      {"a pow", {"powder", "power"}},   // by how often each was typed
      {"the pow", {"power", "powder"}},  // the word before counts most
      {"Pow", {"Powder", "Power"}},     // the typed case
      {"POW", {"POWDER", "POWER"}},
      {"a powde", {}},                  // "powder" adds too little
      {"a pow ", {}},                   // after a separator
      {"a xyz", {}},
      {"these comp", {"computer", "computers"}},  // the plural beside a known singular
      {"a comp", {"computer"}},                   // a known plural as the singular
      {"these mou", {"mouse"}},                   // no plural the checker accepts
  };
  for (const Case& c : cases) EXPECT_EQ(Offered(c.Typed), c.Want) << c.Typed;
}

// Inside a word only when the word is wrong and the rest is a word.
TEST_F(WordCompletion, InsideAWord) {
  struct Case {
    const char* Text;
    std::int32_t Caret;
    bool Offers;
  } cases[] = {
      {"a powthe", 5, true},    // "powthe" is wrong, "the" is a word
      {"a powxq", 5, false},    // "xq" is no word
      {"a powder", 5, false},   // "powder" is right as it stands
  };
  for (const Case& c : cases) {
    TTextDoc d;
    d.Add(c.Text, TParEnd::Mark, StoryMain, CompletionLanguage);
    d.doc.Caret = TTextPos{0, c.Caret, 0, 0};
    EXPECT_EQ(SuggestCompletion(d.doc, false), c.Offers) << c.Text;
  }
}

// A phrase is not offered below its own first word.
TEST_F(WordCompletion, APhraseGivesWayToItsFirstWord) {
  for (int i = 0; i < 3; ++i) checker->CollectCompletionWord("mouse");
  checker->CollectCompletionWord("mouse trap");
  checker->CollectCompletionWord("mousetrap");
  EXPECT_EQ(Offered("a mou"), (std::vector<std::string>{"mouse", "mousetrap"}));
}

// Words nearby count: a phrase met in the text above outranks its first
// word, which the phrase's use there does not count for.
TEST_F(WordCompletion, APhraseNearbyOutranksItsFirstWord) {
  checker->CollectCompletionWord("power plant");
  auto offered = [&](const std::string& Above) {
    TTextDoc d;
    d.Add(Above, TParEnd::Mark, StoryMain, CompletionLanguage);
    d.Add("a pow", TParEnd::Mark, StoryMain, CompletionLanguage);
    d.doc.Caret = TTextPos{1, 5, 0, 0};
    std::vector<std::string> out;
    if (SuggestCompletion(d.doc, false))
      for (const auto& c : CompletionState().Candidates) out.push_back(c.Text);
    return out;
  };
  // Without it the phrase gives way to its first word.
  EXPECT_EQ(offered("Nothing here."), (std::vector<std::string>{"powder", "power"}));
  EXPECT_EQ(offered("The power plant hums."), (std::vector<std::string>{"powder", "power plant", "power"}));
}

TEST_F(WordCompletion, TakingACandidateCountsIt) {
  ASSERT_EQ(Offered("a pow"), (std::vector<std::string>{"powder", "power"}));
  std::u16string text;
  TTextPos start;
  ASSERT_TRUE(AcceptCompletion(1, text, start));
  EXPECT_EQ(text, u"power");
  EXPECT_EQ(start.Offset, 2);
  // Chosen twice more, "power" comes first.
  AcceptCompletion(1, text, start);
  EXPECT_EQ(Offered("a pow"), (std::vector<std::string>{"power", "powder"}));
}

TEST_F(WordCompletion, NothingWithoutTheOptionOrWhileOverwriting) {
  TTextDoc d;
  d.Add("a pow", TParEnd::Mark, StoryMain, CompletionLanguage);
  d.doc.Caret = TTextPos{0, 5, 0, 0};
  EXPECT_FALSE(SuggestCompletion(d.doc, true));
  Options.Edit.Flags &= ~0x1000;
  EXPECT_FALSE(SuggestCompletion(d.doc, false));
}

}  // namespace

namespace {

// A US document with a UK checker that learned more: the UK words are offered
// only when the US checker accepts them.
TEST(WordCompletionVariants, UkWordsInUsTextOnlyWhenTheUsCheckerAcceptsThem) {
  TSpellcheckFolder folder;
  const std::uint16_t savedSpell = Options.Spellcheck.Flags2;
  const std::int32_t savedEdit = Options.Edit.Flags;
  Options.Spellcheck.Flags2 = 0x80 | 0x100;
  Options.Edit.Flags |= 0x1000;
  TSpellcheckFolder::Lexicon(folder.Shipped, "us.zlx", {"a", "color", "colonel", "colonial"});
  TSpellcheckFolder::Lexicon(folder.Shipped, "uk.zlx", {"a", "colour", "colonel", "colonial"}, 2057);
  folder.Definition("us.asc", "Language=1033", {"us.zlx"}, {}, true);
  folder.Definition("uk.asc", "Language=2057", {"uk.zlx"}, {}, true);
  TSpellchecker* us = GetSpellcheckManager().GetChecker(1033, true);
  TSpellchecker* uk = GetSpellcheckManager().GetChecker(2057, true);
  ASSERT_TRUE(us && uk && us != uk);
  for (const char* w : {"color", "colonel"}) us->CollectCompletionWord(w);
  for (auto [w, n] : std::initializer_list<std::pair<const char*, int>>{{"colour", 3}, {"colonial", 2}, {"colonel", 1}})
    for (int i = 0; i < n; ++i) uk->CollectCompletionWord(w);
  TTextDoc d;
  d.Add("a col", TParEnd::Mark, StoryMain, 1033);
  d.doc.Caret = TTextPos{0, 5, 0, 0};
  ASSERT_TRUE(SuggestCompletion(d.doc, false));
  std::vector<std::string> offered;
  for (const auto& c : CompletionState().Candidates) offered.push_back(c.Text);
  EXPECT_EQ(offered, (std::vector<std::string>{"colonial", "color", "colonel"}));
  FreeSpellcheckGlobals();
  Options.Spellcheck.Flags2 = savedSpell;
  Options.Edit.Flags = savedEdit;
}

}  // namespace

// Forms of one word follow one another once the overused-words data is loaded.
TEST(WordCompletionGrouping, FormsOfAWordFollowEachOther) {
  auto texts = [](const std::vector<TCompletionCandidate>& C) {
    std::vector<std::string> out;
    for (const auto& c : C) out.push_back(c.Text);
    return out;
  };
  const std::vector<TCompletionCandidate> offered = {
      {"walked", 0, 9}, {"water", 1, 8}, {"walking", 2, 7}, {"wall", 3, 6}, {"Walks", 4, 5}};
  FreeOverusedWordsData();
  std::vector<TCompletionCandidate> c = offered;
  GroupByWordForms(c, CompletionLanguage);
  EXPECT_EQ(texts(c), texts(offered)) << "not before the data is loaded";
  GetOverusedWordsData(CompletionLanguage);
  c = offered;
  GroupByWordForms(c, CompletionLanguage);
  // "Walks" is of another case class.
  EXPECT_EQ(texts(c), (std::vector<std::string>{"walked", "walking", "water", "wall", "Walks"}));
  c.resize(2);
  GroupByWordForms(c, CompletionLanguage);
  EXPECT_EQ(texts(c), (std::vector<std::string>{"walked", "walking"}));
  FreeOverusedWordsData();
}

// French and Italian elide with an apostrophe: "l'ordi" gets what "un ordi"
// gets; English does not split at apostrophes.
TEST(WordCompletionElision, AWordAfterAnElidedArticleIsCompleted) {
  TSpellcheckFolder folder;
  const std::uint16_t savedSpell = Options.Spellcheck.Flags2;
  const std::int32_t savedEdit = Options.Edit.Flags;
  Options.Spellcheck.Flags2 = 0x80 | 0x100;
  Options.Edit.Flags |= 0x1000;
  TSpellcheckFolder::Lexicon(folder.Shipped, "fr.zlx", {"un", "le", "ordinateur"}, 1036);
  folder.Definition("fr.asc", "Language=1036", {"fr.zlx"}, {}, true);
  TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"the", "ordinal"}, 1033);
  folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
  struct TCase {
    std::int32_t Lang;
    const char* Typed;
    const char* Word;
    std::vector<std::string> Want;
  } cases[] = {
      {1036, "un ordi", "ordinateur", {"ordinateur"}},
      {1036, "l'ordi", "ordinateur", {"ordinateur"}},
      {1036, "l\x92ordi", "ordinateur", {"ordinateur"}},  // the typographic apostrophe
      {1033, "o'ordi", "ordinal", {}},
  };
  for (const TCase& c : cases) {
    TSpellchecker* checker = GetSpellcheckManager().GetChecker(c.Lang, true);
    ASSERT_NE(checker, nullptr);
    for (int i = 0; i < 3; ++i) checker->CollectCompletionWord(c.Word);
    TTextDoc d;
    d.Add(c.Typed, TParEnd::Mark, StoryMain, c.Lang);
    d.doc.Caret = TTextPos{0, static_cast<std::int32_t>(std::string(c.Typed).size()), 0, 0};
    std::vector<std::string> offered;
    if (SuggestCompletion(d.doc, false))
      for (const auto& cand : CompletionState().Candidates) offered.push_back(cand.Text);
    EXPECT_EQ(offered, c.Want) << c.Typed;
  }
  FreeSpellcheckGlobals();
  Options.Spellcheck.Flags2 = savedSpell;
  Options.Edit.Flags = savedEdit;
}
