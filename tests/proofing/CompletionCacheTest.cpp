// The word-completion cache: lists round-trip through it; a short, foreign,
// truncated, damaged or size-lying file leaves both lists empty; a checker
// reads its cache on a thread of its own and gets the lists once it ends.
#include <gtest/gtest.h>

#include "proofing/CompletionCache.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

const TCompletionEntries words{{"computer", 3}, {"power", 1}, {"spelling", 7}};
const TCompletionEntries phrases{{"a computer", 2}, {"the power", 1}};

void set32(std::string& B, std::size_t At, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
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

}  // namespace
