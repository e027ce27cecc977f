// The word-completion cache: lists round-trip through it; a short, foreign,
// truncated, damaged or size-lying file leaves both lists empty; a checker
// reads its cache on a thread of its own and gets the lists once it ends,
// while the main thread goes on checking typed words.
#include <gtest/gtest.h>

#include "proofing/CompletionCache.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

const TCompletionEntries words{{"computer", 3}, {"power", 1}, {"spelling", 7}};
const TCompletionEntries phrases{{"a computer", 2}, {"the power", 1}};

void set32(std::string& B, std::size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
}

std::uint32_t le32Of(const std::string& B, std::size_t At) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + i])) << (8 * i);
  return v;
}

TEST(CompletionCache, ListsRoundTrip) {
  const std::string bytes = WriteCompletionCache(words, phrases);
  TCompletionEntries w, p;
  ASSERT_TRUE(ReadCompletionCache(bytes, w, p));
  EXPECT_EQ(w, words);
  EXPECT_EQ(p, phrases);
  // Nothing is written while a list is empty.
  EXPECT_TRUE(WriteCompletionCache(words, {}).empty());
  EXPECT_TRUE(WriteCompletionCache({}, phrases).empty());
}

TEST(CompletionCache, BadFilesLeaveBothListsEmpty) {
  const std::string good = WriteCompletionCache(words, phrases);
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"20 bytes", good.substr(0, 20)},
      {"empty", ""},
      {"other signature", "\x05" + good.substr(1)},
      {"truncated stream", good.substr(0, good.size() - 6)},
      {"damaged stream", good.substr(0, 30) + std::string(8, '\x7F') + good.substr(38)},
      {"words text larger than said", [&] { std::string b = good; set32(b, 4, 0x7FFFFFF0u); return b; }()},
      {"counts not a multiple of 4", [&] { std::string b = good; set32(b, 8, 11); return b; }()},
      {"fewer counts than lines", [&] { std::string b = good; set32(b, 8, 8); set32(b, 12, 24 + 4); return b; }()},
      {"sizes beyond the cap", [&] { std::string b = good; set32(b, 16, 0xFFFFFFFCu); return b; }()},
  };
  for (const Case& c : cases) {
    TCompletionEntries w{{"x", 1}}, p{{"y", 1}};
    EXPECT_FALSE(ReadCompletionCache(c.Bytes, w, p)) << c.Name;
    EXPECT_TRUE(w.empty() && p.empty()) << c.Name;
  }
}

TEST(CompletionCache, ACheckerReadsItsCacheInTheBackground) {
  TSpellcheckFolder folder;
  InstallCompletionCache();
  TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"the", "power"});
  const std::string definition = folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
  TSpellcheckFolder::Write(folder.Shipped, "en.cache", WriteCompletionCache(words, phrases));
  {
    TSpellchecker checker(definition);
    ASSERT_TRUE(checker.LoadDefinition());
    checker.WaitForPowerTypeCache();
    EXPECT_FALSE(CompletionCacheLoading(checker));
    ASSERT_EQ(checker.CompletionWords.Count, 3);
    EXPECT_EQ(checker.CompletionWords.Get(2), "spelling");
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(checker.CompletionWords.GetObject(2)), 7);
    EXPECT_EQ(checker.CompletionPhrases.Count, 2);
    // A learned word goes back into the cache with the checker.
    checker.CollectCompletionWord("zebra");
    checker.SaveDefinition();
  }
  TSpellchecker again(folder.User.string() + "/en.asc");
  ASSERT_TRUE(again.LoadDefinition());
  again.WaitForPowerTypeCache();
  EXPECT_EQ(again.CompletionWords.Count, 4);
  // A damaged cache: the loader ends with both lists empty.
  TSpellcheckFolder::Write(folder.User, "en.cache", WriteCompletionCache(words, phrases).substr(0, 30));
  TSpellchecker damaged(folder.User.string() + "/en.asc");
  ASSERT_TRUE(damaged.LoadDefinition());
  damaged.WaitForPowerTypeCache();
  EXPECT_EQ(damaged.CompletionWords.Count, 0);
  EXPECT_EQ(damaged.CompletionPhrases.Count, 0);
  SpellcheckHooks() = {};
}

// A cache large enough that the main thread works on while it is read: the
// checker offers nothing until the loader has ended, then holds the file's
// lists or, for a bad file, none.
TEST(CompletionCache, TheLoaderEndsWhileTheMainThreadTypes) {
  TCompletionEntries manyWords, manyPhrases;
  for (int i = 0; i < 40000; ++i) {
    std::string w = "w" + std::to_string(100000 + i);
    manyWords.emplace_back(w, i % 50 + 1);
    if (i % 4 == 0) manyPhrases.emplace_back("the " + w, 1);
  }
  const std::string good = WriteCompletionCache(manyWords, manyPhrases);
  std::string damaged = good;
  for (std::size_t i = good.size() - 200; i < good.size() - 100; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  std::string lying = good;
  set32(lying, 4, le32Of(good, 4) + 64);
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Loads;
  } cases[] = {
      {"whole", good, true},
      {"truncated", good.substr(0, good.size() / 2), false},
      {"damaged", damaged, false},
      {"size-lying", lying, false},
  };
  TSpellcheckFolder folder;
  InstallCompletionCache();
  TSpellcheckFolder::Lexicon(folder.Shipped, "en.zlx", {"the", "power", "word"});
  const std::string definition = folder.Definition("en.asc", "Language=1033", {"en.zlx"}, {}, true);
  for (const Case& c : cases) {
    TSpellcheckFolder::Write(folder.Shipped, "en.cache", c.Bytes);
    TSpellchecker checker(definition);
    ASSERT_TRUE(checker.LoadDefinition()) << c.Name;
    ASSERT_TRUE(checker.LoadLexicons()) << c.Name;
    // Typing: words checked and completions asked for while the loader
    // runs; then the lists are needed, which waits for it.
    for (int typed = 0; typed < 2000 && CompletionCacheLoading(checker); ++typed)
      EXPECT_EQ(checker.CheckWord(typed % 2 ? "power" : "wrod", nullptr, false, nullptr, 1033),
                typed % 2 ? wcCorrect : wcMisspelt);
    checker.WaitForPowerTypeCache();
    EXPECT_FALSE(CompletionCacheLoading(checker)) << c.Name;
    if (c.Loads) {
      EXPECT_EQ(checker.CompletionWords.Count, static_cast<std::int32_t>(manyWords.size())) << c.Name;
      EXPECT_EQ(checker.CompletionPhrases.Count, static_cast<std::int32_t>(manyPhrases.size())) << c.Name;
    } else {
      EXPECT_EQ(checker.CompletionWords.Count, 0) << c.Name;
      EXPECT_EQ(checker.CompletionPhrases.Count, 0) << c.Name;
    }
  }
  SpellcheckHooks() = {};
}

}  // namespace
