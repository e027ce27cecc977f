// The language word helpers: apostrophes, the lexicon form of a word, word
// forms, parenthesised plurals and case classes.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text/ProofingHooks.h"
#include "core/utils/Locale.h"
#include "document/model/WordLists.h"
#include "proofing/ProofingServices.h"
#include "proofing/WordCase.h"
#include "proofing/WordHelpers.h"
#include "tests/document/TextDocFixture.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

// Returns what GetWordForms puts into the list, in list order and with repeats kept, so a test can
// check which form comes first as well as which forms are there.
std::vector<std::string> Forms(const std::string& Word, std::int32_t Lang) {
  TStringList list;
  GetWordForms(Word, Lang, nullptr, list);
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < list.Count; ++i) out.push_back(list.Get(i));
  return out;
}

bool Contains(const std::vector<std::string>& V, const std::string& S) { return std::find(V.begin(), V.end(), S) != V.end(); }

}  // namespace

TEST(WordHelpers, NormalizeSpellWord) {
  struct Case {
    const char* Word;
    std::int32_t Lang;
    // Governs only the cutting of endings. The cases with false still have apostrophes, the
    // carriage return and ligatures rewritten.
    bool Strip;
    // An expanded ligature takes its case from the letter after it: byte 8C gives "Oe" before
    // "uvre" but "OE" before "UVRE".
    const char* Want;
  } cases[] = {
      {"John's", 1033, true, "John"},
      {"they'll", 1033, true, "they"},
      {"JOHN'S", 1033, true, "JOHN"},
      {"dogs'", 1033, true, "dogs"},
      {"It's", 1033, false, "It's"},
      {"'s", 1033, true, "'s"},          // two characters: never cut
      {"auto's", 1043, true, "auto"},    // Dutch: only 's
      {"zo'n", 1043, true, "zo'n"},
      {"they'll", 1043, true, "they'll"},
      {"John's", 1036, true, "John's"},  // French keeps its endings
      {"can\x92t", 1033, false, "can't"},
      {"can\xB4t", 1033, false, "can't"},
      {"well\rknown", 1033, false, "well-known"},
      {"\x8Cuvre", 1033, false, "Oeuvre"},
      {"\x8CUVRE", 1033, false, "OEUVRE"},
      {"c\x9Cur", 1036, false, "coeur"},
      {"\xC6on", 1033, false, "Aeon"},
      {"\xE6on", 1033, false, "aeon"},
      {"c\x9Cur", 1031, false, "c\x9Cur"},  // German keeps the ligature
  };
  for (const Case& c : cases) {
    // NormalizeSpellWord rewrites its argument in place, so each case works on its own copy.
    std::string w = c.Word;
    NormalizeSpellWord(w, c.Lang, c.Strip);
    EXPECT_EQ(w, c.Want) << c.Word << " in " << c.Lang;
  }
}

TEST(WordHelpers, ApostrophesQuotesAndElision) {
  // The straight apostrophe, the backtick and the two curly single quotes of code page 1252.
  for (const std::uint8_t c : {39, 96, 145, 146}) EXPECT_TRUE(IsApostropheChar(c, 1033)) << int(c);
  EXPECT_FALSE(IsApostropheChar('"', 1033));
  EXPECT_FALSE(IsApostropheChar(147, 1033));
  // The acute accent counts only where both code pages hold it as one byte.
  const UINT saved = DefaultCodePage;
  DefaultCodePage = 1252;
  EXPECT_TRUE(IsApostropheChar(180, 1033));
  EXPECT_FALSE(IsApostropheChar(180, 1049));  // 180 is another letter in code page 1251
  // With 1251 as the default, byte 180 fails for English too: the language's own code page is not
  // enough.
  DefaultCodePage = 1251;
  EXPECT_FALSE(IsApostropheChar(180, 1033));
  // DefaultCodePage is global, so it has to be put back for the tests that follow.
  DefaultCodePage = saved;
  // Each quote is replaced one for one: low, curly and angle double quotes become the straight
  // double quote, single ones the straight apostrophe.
  EXPECT_EQ(NormalizeQuotes("\x84x\x93y\x94\xABz\xBB \x91q\x92", 1033), "\"x\"y\"\"z\" 'q'");
  EXPECT_TRUE(IsElisionLang(1036));
  EXPECT_TRUE(IsElisionLang(2064));  // Italian (Switzerland)
  EXPECT_FALSE(IsElisionLang(1033));
  EXPECT_FALSE(IsElisionLang(3082));
}

TEST(WordHelpers, HooksOfTheLowerLayers) {
  TProofingHooksKept kept;
  InstallProofingServices();
  // The hooks take a UTF-16 character where the helper above takes a byte, so U+2019 here
  // corresponds to byte 146 there.
  EXPECT_TRUE(WordListServices().IsApostropheChar(u'\u2019', 1033));
  EXPECT_TRUE(WordListServices().IsApostropheChar(u'`', 1049));
  EXPECT_FALSE(WordListServices().IsApostropheChar(u'x', 1033));
  EXPECT_FALSE(WordListServices().IsApostropheChar(u'\u0491', 1049));  // byte 180 of code page 1251
  EXPECT_TRUE(WordListServices().JoinsWithApostrophes(1033));
  EXPECT_FALSE(WordListServices().JoinsWithApostrophes(1036));
  EXPECT_TRUE(ProofingIsElisionLang(1040));
  EXPECT_FALSE(ProofingIsElisionLang(1031));
}

TEST(WordHelpers, WordForms) {
  const auto hopefully = Forms("Hopefully", 1033);
  // The word itself comes first, in lower case.
  EXPECT_EQ(hopefully.front(), "hopefully");
  EXPECT_TRUE(Contains(hopefully, "hopeful"));
  EXPECT_TRUE(Contains(hopefully, "hope"));
  // "cat" is too short; the word itself may come more than once.
  for (const std::string& f : Forms("cats", 1033)) EXPECT_EQ(f, "cats");
  EXPECT_EQ(Forms("hopefully", 1031), std::vector<std::string>{"hopefully"});  // no affix table
  // A word that is too short yields an empty list, not even itself.
  EXPECT_TRUE(Forms("cat", 1031).empty());
  // The English repairs of a stem.
  struct Case {
    const char* Word;
    const char* Form;
  } cases[] = {{"stopping", "stop"},   {"panicked", "panic"}, {"agreed", "agree"},  {"wolves", "wolf"},
               {"knives", "knife"},  {"abolition", "abolish"}, {"happiness", "happy"}, {"unhappy", "happy"},
               {"policemen", "policeman"}, {"photograph", "fotograf"}, {"countries", "country"}};
  // Only membership is checked, as a word can yield further forms besides the one named here.
  for (const Case& c : cases) EXPECT_TRUE(Contains(Forms(c.Word, 1033), c.Form)) << c.Word << " -> " << c.Form;
  EXPECT_TRUE(Contains(Forms("amies", 1036), "amie"));
  // Without prefix stripping "unhappy" keeps its prefix.
  SkipPrefixStripping = true;
  EXPECT_FALSE(Contains(Forms("unhappy", 1033), "happy"));
  // The switch is global and would otherwise stay on for later calls, where "unhappy" would no
  // longer give "happy".
  SkipPrefixStripping = false;
  // Every form carries the caller's object.
  TStringList list;
  int tag = 0;
  GetWordForms("hoping", 1033, &tag, list);
  // The object is compared by address: each entry must point to the local tag itself.
  for (std::int32_t i = 0; i < list.Count; ++i) EXPECT_EQ(list.GetObject(i), &tag);
}

TEST(WordHelpers, RelatedWords) {
  // Neither word is the stem of the other, so two inflected forms must be recognised as related.
  EXPECT_TRUE(AreRelatedWords("walked", "walking", 1033));
  EXPECT_TRUE(AreRelatedWords("hope", "hopefully", 1033));
  EXPECT_FALSE(AreRelatedWords("table", "chair", 1033));
  TStringList related;
  CollectRelatedForms("walking", 1033, related);
  // Must stop the test when it fails, because the next line reads entry Count - 1.
  ASSERT_GT(related.Count, 0);
  // Here the word itself comes last, whereas GetWordForms puts it first.
  EXPECT_EQ(related.Get(related.Count - 1), "walking");
  EXPECT_GE(related.IndexOf("walk"), 0);
}

TEST(WordHelpers, ParenthesisedPlurals) {
  TTextDoc d;
  d.Add("word(s) ami(e) word(s (s) x(es)");
  d.Add("(s)");
  struct Case {
    // The span covers only the letters between the brackets: in "word(s)" the bracket is at 4 and
    // the "s" at 5. The brackets and the word before them have to be read from the document. The
    // "(s)" at 23 follows a space and still counts, while the one that opens paragraph 1 does not.
    std::int32_t Par, Offset, Length;
    const char* Text;
    std::int32_t Lang;
    bool Want;
  } cases[] = {
      {0, 5, 1, "s", 1033, true},   {0, 5, 1, "s", 1031, false}, {0, 12, 1, "e", 1036, true},
      {0, 12, 1, "e", 1033, false}, {0, 20, 1, "s", 1033, false},  // word(s without ")"
      {0, 23, 1, "s", 1033, true},  {0, 28, 2, "es", 1033, true},  {0, 28, 2, "es", 1036, false},
      {1, 1, 1, "s", 1033, false},  // no word before the bracket
  };
  for (const Case& c : cases) {
    TTextSpan span;
    span.Pos.Par = c.Par;
    span.Pos.Offset = c.Offset;
    span.Length = c.Length;
    EXPECT_EQ(IsParenthesisedPlural(d.doc, span, c.Text, c.Lang), c.Want) << c.Par << ":" << c.Offset << " " << c.Lang;
  }
}

TEST(WordHelpers, CaseClasses) {
  struct Case {
    const char* Word;
    // A word without letters, such as "123", counts as lower case. A capital after a hyphen or an
    // apostrophe keeps a word capitalised, but one inside a part, as in "McDonald", makes it
    // ccOther.
    TCaseClass Want;
  } cases[] = {{"NASA", ccUpper},      {"Paris", ccCapitalised}, {"iPhone", ccOther},      {"123", ccLower},
               {"paris", ccLower},     {"New-York", ccCapitalised}, {"McDonald", ccOther}, {"\xC9T\xC9", ccUpper},
               {"\xE9t\xE9", ccLower}, {"O'Neil", ccCapitalised}};
  for (const Case& c : cases) EXPECT_EQ(GetCaseClass(c.Word, 1033), c.Want) << c.Word;
  // The calls below take no language argument, unlike GetCaseClass, so the locale is set for the
  // rest of the test.
  TCompareLocaleScope scope(1033);
  EXPECT_TRUE(IsMixedCase("McDonald"));
  EXPECT_TRUE(IsMixedCase("iPhone"));
  EXPECT_FALSE(IsMixedCase("Paris"));
  EXPECT_FALSE(IsMixedCase("NASA"));
  // M, D, O, N, A, L and D are counted; only the "c" is not.
  EXPECT_EQ(CountUpperChars("McDONALD"), 7);
}
