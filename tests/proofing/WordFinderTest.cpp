// The word a spell check looks at around a position (compounds, abbreviations,
// sentence ends, elisions, quotes, fields, addresses) and the checker the
// manager picks for a language.
#include <gtest/gtest.h>

#include "core/settings/Options.h"
#include "document/model/Field.h"
#include "document/model/TextAccess.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "tests/document/TextDocFixture.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

constexpr std::int32_t EnglishId = 1033, FrenchId = 1036;

class WordFinder : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  std::uint16_t savedFlags = Options.Spellcheck.Flags2;

  void SetUp() override {
    Options.Spellcheck.Flags2 = 0;
    TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx",
                               {"the", "cat", "well", "known", "word", "wrong", "this", "is", "page", "see", "here",
                                "next", "tea", "time", "a", "house", "tea-time"});
    TSpellcheckFolder::Lexicon(folder.Shipped, "fr.zlx", {"homme", "le", "la", "maison"}, FrenchId);
    folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
    folder.Definition("fr.asc", "Language=1036", {"fr.zlx"}, {}, true);
  }
  void TearDown() override {
    FreeSpellcheckGlobals();
    Options.Spellcheck.Flags2 = savedFlags;
  }

  // The text of the word found at Offset of the document's first paragraph
  // ("" for none).
  static std::string Find(TTextDoc& D, std::int32_t Offset, TSpellWordSpan* Out = nullptr) {
    TSpellWordSpan w;
    std::int32_t lang = 0;
    GetSpellcheckManager().FindWordToCheck(D.doc, TTextPos{0, Offset, 0, 0}, w, lang);
    if (Out) *Out = w;
    std::string s;
    GetSpanText8(D.doc, w.Span, s);
    return s;
  }
};

TEST_F(WordFinder, TheWordAroundAPosition) {
  struct Case {
    const char* Text;
    std::int32_t Lang;
    std::int32_t Offset;
    const char* Want;
  } cases[] = {
      {"a tea-time cat", EnglishId, 4, "tea-time"},         // a known compound is one word
      {"a well-known cat", EnglishId, 4, "well"},           // else correct parts are checked apart
      {"a wel-known cat", EnglishId, 3, "wel"},             // one wrong part: the part at the position
      {"a wel-known cat", EnglishId, 8, "known"},
      {"a wel-knwn cat", EnglishId, 8, "wel-knwn"},         // two wrong parts: whole
      {"see e.g. here", EnglishId, 5, "e.g."},              // abbreviations keep their periods
      {"see U.S.A. here", EnglishId, 5, "U.S.A."},
      {"a wrod. next", EnglishId, 3, "wrod"},               // a sentence end loses the period
      {"a word... next", EnglishId, 3, "word"},             // an ellipsis is no part of the word
      {"a wrod... next", EnglishId, 3, "wrod"},
      {"\"wrng\" here", EnglishId, 0, ""},                  // on the stripped quote: no word
      {"\"wrng\" here", EnglishId, 2, "wrng"},
      {"l'homme", FrenchId, 4, "homme"},                    // elision: the piece at the position
      {"l'homme", FrenchId, 0, "l"},
      {"l'homme", EnglishId, 4, "l'homme"},                 // English keeps the apostrophe inside
      {"the cat(s) here", EnglishId, 5, "cat"},             // a bracketed plural stays apart
      {"a tea,time here", EnglishId, 3, "tea,time"},        // joined across a comma
      {"see xiv here", EnglishId, 5, "xiv"},                // a Roman numeral in plain text is a word
      {"see 1234 here", EnglishId, 5, "1234"},
      {"a -- b", EnglishId, 2, ""},                         // hyphens only: no word
  };
  for (const Case& c : cases) {
    TTextDoc d;
    d.Add(c.Text, TParEnd::Mark, StoryMain, c.Lang);
    EXPECT_EQ(Find(d, c.Offset), c.Want) << c.Text << " at " << c.Offset;
  }
}

TEST_F(WordFinder, CompoundJudgementsAreRemembered) {
  TTextDoc d;
  d.Add("a wel-knwn well-known wel-known", TParEnd::Mark, StoryMain, EnglishId);
  Find(d, 3);
  Find(d, 12);
  Find(d, 23);
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(EnglishId, true);
  ASSERT_NE(checker, nullptr);
  EXPECT_GE(checker->WholeCompoundWords.IndexOf("wel-knwn"), 0);
  EXPECT_GE(checker->SplitCompoundWords.IndexOf("wel-known"), 0);
  GetSpellcheckManager().ResetSpellcheck();
  EXPECT_EQ(checker->WholeCompoundWords.Count, 0);
  EXPECT_EQ(checker->SplitCompoundWords.Count, 0);
}

TEST_F(WordFinder, TheWordBeingTypedIsNotSplit) {
  TTextDoc d;
  d.Add("a wel-known", TParEnd::Mark, StoryMain, EnglishId);
  d.doc.TypingWord = 1;
  d.doc.Caret = TTextPos{0, 11, 0, 0};
  EXPECT_EQ(Find(d, 11), "wel-known");
  d.doc.TypingWord = 0;
  d.doc.PendingWordSet = 1;
  d.doc.PendingWord = TTextSpan{{0, 2, 0, 0}, 9};
  EXPECT_EQ(Find(d, 11), "wel-known");
  d.doc.PendingWordSet = 0;
  EXPECT_EQ(Find(d, 11), "known");
}

TEST_F(WordFinder, FieldResults) {
  struct Case {
    const char* Text;
    std::uint8_t FieldType;
    std::int32_t From, To;  // the field's result
    std::int32_t Offset;
    const char* Want;
  } cases[] = {
      {"page xiv", ftPage, 5, 8, 6, ""},       // a page number in Roman numerals
      {"page xiv", ftAuthor, 5, 8, 6, ""},     // any field result is left out
      {"see abcdef", ftAuthor, 7, 10, 5, "abc"},  // a word running into a field is cut at its start
  };
  for (const Case& c : cases) {
    TTextDoc d;
    d.Add(c.Text, TParEnd::Mark, StoryMain, EnglishId);
    TField field{FieldKindCode};
    field.FieldType = c.FieldType;
    MakeFragment(0, c.From, 0, c.To, field.Range);
    d.doc.Fields->Add(&field);
    EXPECT_EQ(Find(d, c.Offset), c.Want) << c.Text;
    d.doc.Fields->Clear();
  }
}

TEST_F(WordFinder, AddressesAreLeftOutWhenAsked) {
  for (const char* text : {"see www.example.com here", "see bob@example.com here"}) {
    TTextDoc d;
    d.Add(text, TParEnd::Mark, StoryMain, EnglishId);
    TSpellWordSpan w;
    Options.Spellcheck.Flags2 = soSkipAddresses;
    EXPECT_EQ(Find(d, 6, &w), std::string(text).substr(4, 15)) << text;
    EXPECT_EQ(w.IsAddress, 1) << text;
    Options.Spellcheck.Flags2 = 0;
    Find(d, 6, &w);
    EXPECT_EQ(w.IsAddress, 0) << text;
  }
}

// The checker the manager picks for a language, and the languages queued as missing.
class CheckerChoice : public ::testing::Test {
 protected:
  TSpellcheckFolder folder;
  void TearDown() override { FreeSpellcheckGlobals(); }
  void Define(const std::string& Name, std::int32_t Lang) {
    TSpellcheckFolder::Lexicon(folder.Shipped, Name + ".zlx", {"word"}, Lang);
    folder.Definition(Name + ".asc", "Language=" + std::to_string(Lang), {Name + ".zlx"}, {}, true);
  }
  static std::int32_t Pick(std::int32_t Lang) {
    TSpellchecker* c = GetSpellcheckManager().GetChecker(Lang, true);
    return c ? c->Language : 0;
  }
  static bool Missing(std::int32_t Lang) {
    const auto& m = GetSpellcheckManager().MissingLanguages;
    return std::find(m.begin(), m.end(), Lang) != m.end();
  }
};

TEST_F(CheckerChoice, VariantsAndFallbacks) {
  Define("us", 1033);
  Define("uk", 2057);
  Define("hr", 1050);
  Define("sr", 3098);
  Define("nb", 1044);
  folder.Definition("none.asc", "Language=0", {"us.zlx"}, {}, true);
  folder.Definition("nolang.asc", "Engine=", {"us.zlx"}, {}, true);
  struct Case {
    std::int32_t Lang, Want;
  } cases[] = {
      {3081, 2057},   // English (Australia): the UK checker
      {13321, 1033},  // English (Philippines): the US one
      {1033, 1033},   {2057, 2057},
      {2074, 1050},   // Serbian (Latin): Croatian
      {7194, 3098},   // Serbian (Cyrillic, Bosnia)
      {1044, 1044},   {2068, 0},  // Nynorsk is not checked with Bokmål
      {1031, 0},      {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Pick(c.Lang), c.Want) << c.Lang;
  EXPECT_EQ(GetSpellcheckManager().Checkers.size(), 5u);
  EXPECT_TRUE(GetSpellcheckManager().HasChecker(2074));
  EXPECT_FALSE(GetSpellcheckManager().HasChecker(2068));
  EXPECT_TRUE(Missing(2068));
  EXPECT_TRUE(Missing(1031));
  EXPECT_FALSE(Missing(1033));
  EXPECT_FALSE(Missing(3081));
}

TEST_F(CheckerChoice, AnotherEnglishStandsInAndTheLanguageIsStillQueued) {
  Define("uk", 2057);
  EXPECT_EQ(Pick(1033), 2057);
  EXPECT_TRUE(Missing(1033));
  EXPECT_EQ(Pick(1041), 0);  // no spellchecker exists for Japanese: never queued
  EXPECT_FALSE(Missing(1041));
}

TEST_F(CheckerChoice, ACheckerThatFailsToLoadIsDropped) {
  folder.Definition("broken.asc", "Language=1033\r\nEngine=hunspell", {"absent.dic"}, {}, true);
  testsupport::TInstalledHost messages;
  EXPECT_EQ(Pick(1033), 0);
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_NE(messages.Shown[0].find("Error initializing the"), std::string::npos);
  EXPECT_TRUE(GetSpellcheckManager().Checkers.empty());
  EXPECT_TRUE(std::filesystem::exists(folder.Shipped / "broken.asc"));
}

}  // namespace
