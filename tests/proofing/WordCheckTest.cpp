// The word check: option bits, Roman numerals, endings, forbidden words,
// AutoCorrect's misspellings, case fit, variants and the suggestions.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings/Options.h"
#include "core/text/ProofingHooks.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "tests/document/TextDocFixture.h"

namespace {

// These tests judge single words and their suggestions against one small English checker that the
// fixture builds anew for each test. SetUp clears the global option bits, writes a lexicon and a
// user dictionary and loads both; Check and Suggest then go through CheckWord with language 1033.
// TearDown releases the checker while its folder still exists and puts the option bits back. Hooks
// are not restored by the fixture, so a test that sets one clears it itself.
class WordCheck : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  std::unique_ptr<TSpellchecker> checker;
  // The initializer runs before SetUp clears the bits, so it captures the value that was in force
  // before the test.
  std::uint16_t savedFlags = Options.Spellcheck.Flags2;

  void SetUp() override {
    Options.Spellcheck.Flags2 = 0;
    // An entry with a tab holds a misspelling and its replacement, here wierd and weird. The
    // helper sees the tab and writes the lexicon with its extras.
    TSpellcheckFolder::Lexicon(folder.User, "words.zlx",
                               {"the", "cat", "cats", "John", "Paris", "McDonald", "NASA", "Polish", "polish", "house",
                                "walk", "walked", "colour", "word", "words", "abacus", "big", "apple", "pie", "happy",
                                "unhappy", "hope", "hopeful", "wierd\tweird", "weird", "a", "lot", "photo", "elephant",
                                "stop", "stopped", "ate", "tea", "eat"});
    // The leading minus forbids a word, and this outweighs the entry for colour in words.zlx. New
    // York is stored as one phrase; neither half is a word of its own here.
    TSpellcheckFolder::Write(folder.User, "mine.tlx", "-colour\r\nNew York\r\n");
    checker = std::make_unique<TSpellchecker>(folder.Definition("en.asc", "Language=1033", {"words.zlx"}, {"mine.tlx"}));
    ASSERT_TRUE(checker->LoadLexicons());
  }
  void TearDown() override {
    checker.reset();
    Options.Spellcheck.Flags2 = savedFlags;
  }
  int Check(const std::string& W, TStringList* S = nullptr) { return checker->CheckWord(W, nullptr, false, S, 1033); }
  // The verdict is dropped and the list is returned in the checker's order, so front() is the best
  // suggestion.
  std::vector<std::string> Suggest(const std::string& W) {
    TStringList s;
    Check(W, &s);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < s.Count; ++i) out.push_back(s.Get(i));
    return out;
  }
};

bool Has(const std::vector<std::string>& V, const std::string& S) { return std::find(V.begin(), V.end(), S) != V.end(); }

}  // namespace

TEST_F(WordCheck, Judgements) {
  // Each row gives a word, the option bits in force and the verdict. Roman numerals need capitals
  // and have a limit: MCMXCIX (1999) passes and MMDI (2501) does not. Capitals stored in the
  // lexicon are required, so Nasa and paris fail, while extra capitals may pass, as in McDONALD.
  // The ending must fit the word's case: JOHN'S and John's pass, John'S does not.
  struct Case {
    const char* Word;
    std::uint16_t Flags;
    int Want;
  } cases[] = {
      {"MCMXCIX", 0, wcCorrect},        {"MMDI", 0, wcMisspelt},       {"&", 0, wcCorrect},
      {"xiv", 0, wcMisspelt},           {"Xqzt", soIgnoreCapitalised, wcCorrect},
      {"Xqzt", 0, wcMisspelt},          {"XQZT", soIgnoreAllCaps, wcCorrect},
      {"12.5-3", 0, wcCorrect},         {"abc1", 0, wcMisspelt},       {"abc1", soIgnoreNumbers, wcCorrect},
      {"xQzt", soIgnoreMixedCase, wcCorrect}, {"xQzt", 0, wcMisspelt},
      {"JOHN'S", 0, wcCorrect},         {"John's", 0, wcCorrect},      {"John\x92s", 0, wcCorrect},
      {"John'S", 0, wcMisspelt},        {"cats'", 0, wcCorrect},       {"O'cat", 0, wcMisspelt},
      {"paris", 0, wcMisspelt},         {"PARIS", 0, wcCorrect},       {"Paris", 0, wcCorrect},
      {"Nasa", 0, wcMisspelt},          {"NASA", 0, wcCorrect},        {"The", 0, wcCorrect},
      {"McDONALD", 0, wcCorrect},       {"polish", 0, wcCorrect},      {"Polish", 0, wcCorrect},
      {"wierd", 0, wcMisspelt},         {"colour", 0, wcMisspelt},     {"new york", 0, wcMisspelt},
      {"New York", 0, wcCorrect},
  };
  for (const Case& c : cases) {
    // The bits are set afresh for each row, so no row depends on the one before it.
    Options.Spellcheck.Flags2 = c.Flags;
    EXPECT_EQ(Check(c.Word), c.Want) << c.Word << " with " << c.Flags;
  }
}

TEST_F(WordCheck, Suggestions) {
  EXPECT_EQ(Suggest("xiv").front(), "XIV");
  // The 's is set aside while the name is corrected and put back on each suggestion, so the whole
  // list has to end in it.
  const auto johnn = Suggest("Johnn's");
  ASSERT_FALSE(johnn.empty());
  for (const auto& s : johnn) EXPECT_EQ(s.substr(s.size() - 2), "'s") << s;
  EXPECT_TRUE(Has(johnn, "John's"));
  EXPECT_EQ(Suggest("John'S").front(), "John's");
  EXPECT_EQ(Suggest("John\x92S").front(), "John\x92s");  // the typed apostrophe comes back
  EXPECT_EQ(Suggest("wierd").front(), "weird");          // a known misspelling's replacement
  EXPECT_TRUE(Has(Suggest("huose"), "house"));             // transposition
  EXPECT_TRUE(Has(Suggest("housse"), "house"));            // deletion
  EXPECT_TRUE(Has(Suggest("hose"), "house"));              // insertion
  EXPECT_TRUE(Has(Suggest("hoxse"), "house"));             // replacement
  EXPECT_TRUE(Has(Suggest("elefant"), "elephant"));        // f for ph
  EXPECT_TRUE(Has(Suggest("alot"), "a lot"));              // two words
  EXPECT_TRUE(Has(Suggest("apple.pie"), "apple. Pie"));    // two sentences
  EXPECT_TRUE(Has(Suggest("apple,pie"), "apple, pie"));    // punctuation
  EXPECT_TRUE(Has(Suggest("Huose"), "House"));             // the word's capital
  EXPECT_TRUE(Has(Suggest("HUOSE"), "HOUSE"));
  EXPECT_TRUE(Has(Suggest("paris"), "Paris"));
  // Both spellings that differ in case are kept.
  const auto polish = Suggest("poliSh");
  EXPECT_TRUE(Has(polish, "Polish"));
  EXPECT_TRUE(Has(polish, "polish"));
  // Never more than six.
  const auto many = Suggest("aet");
  EXPECT_LE(many.size(), 6u);
  // The scratch list gets the raw candidates, unordered and uncapped.
  TStringList& scratch = GetSpellcheckManager().ScratchSuggestions;
  checker->CheckWord("aet", nullptr, false, &scratch, 1033);
  EXPECT_GE(scratch.Count, static_cast<std::int32_t>(many.size()));
  scratch.Clear();
}

TEST_F(WordCheck, ForbiddenWordsAreNeverOffered) {
  const auto s = Suggest("colour");
  EXPECT_FALSE(Has(s, "colour"));
  EXPECT_FALSE(Has(s, "-colour"));
  // The plural is in no lexicon, and it is not derived from the listed singular.
  EXPECT_EQ(Check("colours"), wcMisspelt);
}

TEST_F(WordCheck, AutocorrectMisspellings) {
  // The hook hands over the replacement pairs of a language and returns true when it has filled
  // them in. The pairs are fetched during a word check, so the hook has to be in place before the
  // first Suggest.
  SpellcheckHooks().TakeReplacementPairs = [](std::int32_t, std::vector<std::pair<std::string, std::u16string>>& P) {
    P = {{"teh", u"the"}, {"(c)", u"\u00A9"}, {"walkd", u"^^walked"}, {"cat", u"dog"}};
    return true;
  };
  EXPECT_EQ(Suggest("teh").front(), "the");
  SpellcheckHooks().TakeReplacementPairs = nullptr;  // the pairs stay until they change
  // The pair is stored in small letters only. The replacement takes the case of the typed word:
  // Teh gives The and TEH gives THE.
  EXPECT_EQ(Suggest("Teh").front(), "The");
  EXPECT_EQ(Suggest("TEH").front(), "THE");
  // There is a pair from cat to dog, but a word found in a lexicon is correct before the pairs
  // matter.
  EXPECT_EQ(Check("cat"), wcCorrect);  // a lexicon has it
  EXPECT_EQ(Check("walkd"), wcMisspelt);
}

TEST_F(WordCheck, FrenchUnaccentedCapitals) {
  // The bytes are Windows-1252, where 0xE9 is é. The first literal is split because the d of
  // dition is a hex digit and would otherwise be read as part of the escape.
  TSpellcheckFolder::Lexicon(folder.User, "fr.zlx", {"\xE9" "dition", "caf\xE9", "th\xE9", "\xE9l\xE8ve"}, 1036);
  TSpellchecker fr(folder.Definition("fr.asc", "Language=1036", {"fr.zlx"}));
  ASSERT_TRUE(fr.LoadLexicons());
  EXPECT_EQ(fr.CheckWord("EDITION", nullptr, false, nullptr, 1036), wcMisspelt);
  // The same word was misspelt one line earlier, so the changed verdict comes from this hook
  // alone. It must stay set until the last suggestion call that needs forms without accents.
  ProofingHooks().AcceptsUnaccentedUppercase = [](std::int32_t) { return true; };
  EXPECT_EQ(fr.CheckWord("EDITION", nullptr, false, nullptr, 1036), wcCorrect);
  EXPECT_EQ(fr.CheckWord("\xC9" "DITION", nullptr, false, nullptr, 1036), wcCorrect);
  TStringList s;
  // Suggestions for a capital word come with and without accents.
  fr.CheckWord("\xC9" "DITON", nullptr, false, &s, 1036);
  std::vector<std::string> got;
  for (std::int32_t i = 0; i < s.Count; ++i) got.push_back(s.Get(i));
  EXPECT_TRUE(Has(got, "\xC9" "DITION"));
  EXPECT_TRUE(Has(got, "EDITION"));
  // Only the capital loses its accent: "Élève" also as "Elève", never "Eleve".
  fr.CheckWord("\xC9l\xE8vve", nullptr, false, &s, 1036);
  ProofingHooks().AcceptsUnaccentedUppercase = nullptr;
  got.clear();
  for (std::int32_t i = 0; i < s.Count; ++i) got.push_back(s.Get(i));
  EXPECT_TRUE(Has(got, "\xC9l\xE8ve"));
  EXPECT_TRUE(Has(got, "El\xE8ve"));
  EXPECT_FALSE(Has(got, "Eleve"));
  // French vowels: "cafe" finds "cafÃ©".
  fr.CheckWord("cafe", nullptr, false, &s, 1036);
  // The hook is already cleared here, so finding the accented vowel for a plain one does not
  // depend on it.
  EXPECT_GE(s.IndexOf("caf\xE9"), 0);
}

TEST_F(WordCheck, PreferredSpelling) {
  std::string r;
  checker->GetPreferredSpelling("Paris", r);
  EXPECT_EQ(r, "Paris");
  checker->GetPreferredSpelling("paris", r);
  EXPECT_EQ(r, "Paris");
  checker->GetPreferredSpelling("House", r);
  EXPECT_EQ(r, "house");
  // An unknown word comes back as typed. The capital form is asked first on purpose: the next call
  // shows that it does not replace a later spelling with fewer capitals.
  checker->GetPreferredSpelling("ZEBRAFISH", r);
  EXPECT_EQ(r, "ZEBRAFISH");
  checker->GetPreferredSpelling("Zebrafish", r);
  EXPECT_EQ(r, "Zebrafish");  // fewer capitals win
}

TEST_F(WordCheck, WordInContext) {
  TTextDoc d;
  d.Add("He lives in New York now. Take word(s) here.");
  // The span starts at character 16 of the first paragraph and is 4 long, which is York. The word
  // alone is in no lexicon; it passes because the text before it completes the phrase New York.
  TTextSpan york{{0, 16}, 4};
  EXPECT_EQ(checker->CheckWordInContext(d.doc, york, 1033, nullptr, "York"), wcCorrect);
  TTextSpan lives{{0, 3}, 5};
  EXPECT_EQ(checker->CheckWordInContext(d.doc, lives, 1033, nullptr, "lives"), wcMisspelt);
  // Character 36 is the s between the brackets of word(s). It is judged as a word of its own and
  // fails, although words is in the lexicon.
  TTextSpan s{{0, 36}, 1};
  TStringList suggestions;
  EXPECT_EQ(checker->CheckWordInContext(d.doc, s, 1033, &suggestions, "s"), wcMisspelt);
}
