// The hyphenation module made at build time from the Debian pattern files:
// every line of each file is kept or accounted for, the module holds what
// the files say in the form the engine's rule wants, and the indexed pattern
// pass equals a literal walk of every pattern over every word of the
// language's word list.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/utils/Locale.h"
#include "proofing/Hyphenation.h"
#include "proofing/HyphenationConverter.h"
#include "proofing/HyphenationModule.h"
#include "proofing/WordCase.h"

namespace {

struct TSource {
  std::int32_t Lang;
  const char* Patterns;
  const char* Words;
};
constexpr TSource Sources[] = {
    {9, "/usr/share/hyphen/hyph_en_US.dic", "/usr/share/dict/american-english"},
    {7, "/usr/share/hyphen/hyph_de_DE.dic", "/usr/share/dict/ngerman"},
    {12, "/usr/share/hyphen/hyph_fr.dic", "/usr/share/dict/french"},
    {10, "/usr/share/hyphen/hyph_es_ES.dic", "/usr/share/dict/spanish"},
};

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build's program data: app/Quillora/ beside the tests.
std::string ShippedModule() {
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / "app" /
          "Quillora" / "Hyphenation.dat")
      .string();
}

// The pattern pass walked literally: each pattern at every place it
// matches ("?" any letter), every digit written where greater. A pattern
// without "?" is only looked for when the word holds its first three letters
// (or all of fewer).
class TLiteralPass {
 public:
  explicit TLiteralPass(const std::vector<std::string>& Patterns) : patterns_(Patterns) {
    for (const std::string& p : Patterns) {
      std::string letters;
      for (char c : p)
        if (c < '0' || c > '9') letters += c;
      letters_.push_back(letters);
    }
  }
  std::vector<std::int8_t> Values(const std::string& W) {
    ++word_;
    for (std::size_t k = 0; k < W.size(); ++k) {
      single_[static_cast<std::uint8_t>(W[k])] = word_;
      if (k + 1 < W.size()) pairs_[pairKey(W[k], W[k + 1])] = word_;
      if (k + 2 < W.size()) triples_[tripleKey(W[k], W[k + 1], W[k + 2])] = word_;
    }
    std::vector<std::int8_t> v(W.size(), -1);
    auto write = [&](std::size_t N, std::size_t At) {
      std::size_t gap = At;
      for (char c : patterns_[N]) {
        if (c >= '0' && c <= '9') {
          if (gap < v.size() && c - '0' > v[gap]) v[gap] = static_cast<std::int8_t>(c - '0');
        } else {
          ++gap;
        }
      }
    };
    for (std::size_t n = 0; n < patterns_.size(); ++n) {
      const std::string& letters = letters_[n];
      if (letters.empty()) continue;
      if (letters.find('?') != std::string::npos) {
        for (std::size_t s = 0; s + letters.size() <= W.size(); ++s) {
          std::size_t k = 0;
          while (k < letters.size() && (letters[k] == '?' ? W[s + k] != '.' : letters[k] == W[s + k])) ++k;
          if (k == letters.size()) write(n, s);
        }
        continue;
      }
      if (letters.size() == 1 ? single_[static_cast<std::uint8_t>(letters[0])] != word_
          : letters.size() == 2 ? pairs_[pairKey(letters[0], letters[1])] != word_
                                : triples_[tripleKey(letters[0], letters[1], letters[2])] != word_)
        continue;
      for (std::size_t s = W.find(letters); s != std::string::npos; s = W.find(letters, s + 1)) write(n, s);
    }
    return v;
  }

 private:
  static std::size_t pairKey(char A, char B) {
    return static_cast<std::size_t>(static_cast<std::uint8_t>(A)) << 8 | static_cast<std::uint8_t>(B);
  }
  static std::size_t tripleKey(char A, char B, char C) { return (pairKey(A, B) << 8 | static_cast<std::uint8_t>(C)) % 65521; }
  const std::vector<std::string>& patterns_;
  std::vector<std::string> letters_;
  std::vector<std::uint32_t> single_ = std::vector<std::uint32_t>(256, 0), pairs_ = std::vector<std::uint32_t>(65536, 0),
                             triples_ = std::vector<std::uint32_t>(65536, 0);
  std::uint32_t word_ = 0;
};

}  // namespace

TEST(ShippedHyphenation, EveryLineOfThePackagesIsAccountedFor) {
  for (const TSource& source : Sources) {
    if (!std::filesystem::exists(source.Patterns)) GTEST_SKIP() << source.Patterns << " is not installed";
    std::vector<std::string> patterns;
    THyphConversionReport report;
    std::string error;
    ASSERT_TRUE(ConvertHyphPatterns(ReadFile(source.Patterns), patterns, report, error)) << error;
    EXPECT_EQ(report.Counted(), report.Lines) << source.Patterns;
    EXPECT_EQ(static_cast<std::int32_t>(patterns.size()), report.Kept);
    EXPECT_GT(report.Kept, 500) << source.Patterns;
    EXPECT_EQ(report.NonStandard, 0) << source.Patterns;
    for (const std::string& p : patterns) ASSERT_EQ(p.find_first_of("/= \t"), std::string::npos) << p;
    if (source.Lang == 9) { EXPECT_GT(report.Unconvertible, 0); }  // the ligatures
    if (source.Lang == 7) { EXPECT_GT(report.OtherLevel, 0); }     // the compound level
  }
}

TEST(ShippedHyphenation, ConverterCountsWhatItLeavesOut) {
  const std::string file =
      "UTF-8\nLEFTHYPHENMIN 2\n% note\n\n1a\nNEXTLEVEL\n.ab1c\nc1k/k=k\nx\xEF\xAC\x81" "2\n\xC3\xA9" "1t\r\n";
  std::vector<std::string> patterns;
  THyphConversionReport r;
  std::string error;
  ASSERT_TRUE(ConvertHyphPatterns(file, patterns, r, error));
  EXPECT_EQ(patterns, (std::vector<std::string>{".ab1c", "\xE9" "1t"}));
  EXPECT_EQ(r.Lines, 10);
  EXPECT_EQ(r.Options, 2);
  EXPECT_EQ(r.Comments, 1);
  EXPECT_EQ(r.Blank, 1);
  EXPECT_EQ(r.OtherLevel, 1);
  EXPECT_EQ(r.NonStandard, 1);
  EXPECT_EQ(r.Unconvertible, 1);
  EXPECT_EQ(r.Counted(), r.Lines);
  EXPECT_EQ(r.LeftHyphenMin, 2);
  EXPECT_EQ(r.RightHyphenMin, 2);  // not given
  EXPECT_FALSE(ConvertHyphPatterns("KOI8-R\n.a1b\n", patterns, r, error));
  EXPECT_FALSE(ConvertHyphPatterns("UTF-8\nRIGHTHYPHENMIN x\n.a1b\n", patterns, r, error));
  ASSERT_TRUE(ConvertHyphPatterns("UTF-8\nRIGHTHYPHENMIN 3\n.a1b\n", patterns, r, error));
  EXPECT_EQ(r.RightHyphenMin, 3);
  // Exception lists become lower-case words with masks.
  std::vector<std::pair<std::string, std::uint32_t>> words;
  ASSERT_TRUE(ConvertHyphExceptions("hy-phen-ation\nTa-ble\n\xC3\xA9-t\xC3\xA9\n", words, error));
  EXPECT_EQ(words, (std::vector<std::pair<std::string, std::uint32_t>>{
                       {"hyphenation", (1u << 2) | (1u << 6)}, {"table", 1u << 2}, {"\xE9t\xE9", 1u << 1}}));
}

// The engine keeps a break unless the largest value at its gap is even;
// TeX allows one only where it is odd. Raised above the base of 2, every
// value keeps its parity and an allowing value never outranks a forbidding
// one above it, whichever values a language uses.
TEST(ShippedHyphenation, RaisedValuesKeepTheVerdictOfEveryGap) {
  for (std::uint32_t set = 0; set < 512; ++set) {
    std::array<bool, 10> used{};
    for (std::int32_t v = 1; v <= 9; ++v) used[v] = (set >> (v - 1)) & 1;
    const std::array<std::uint8_t, 10> map = HyphValueMap(used);
    for (std::int32_t a = 0; a <= 9; ++a) {
      ASSERT_GE(map[a], 2);
      ASSERT_LE(map[a], 9);
      ASSERT_EQ(map[a] % 2, a % 2) << a;
      for (std::int32_t b = a + 1; b <= 9; ++b) {
        if (!used[b] || (a > 0 && !used[a])) continue;
        if (a % 2 == 1 && b % 2 == 0) { ASSERT_LT(map[a], map[b]) << a << " under " << b << " in set " << set; }
      }
    }
  }
  // Where the values used leave room their order stays (English: 1..5, 8,
  // 9); the German ones (1..9) lose only a 7 over a 6.
  std::array<bool, 10> english{false, true, true, true, true, true, false, false, true, true};
  EXPECT_EQ(HyphValueMap(english), (std::array<std::uint8_t, 10>{2, 3, 4, 5, 6, 7, 8, 9, 8, 9}));
  std::array<bool, 10> all{};
  all.fill(true);
  EXPECT_EQ(HyphValueMap(all), (std::array<std::uint8_t, 10>{2, 3, 4, 5, 6, 7, 8, 7, 8, 9}));

  // A 9 outranks the 8s of the shortest parts: it stays only where the
  // pattern shows its gap far enough from both word edges.
  std::vector<std::string> patterns{"a1b2c3d4e5f", ".x8y9z", "9q.", "q9rs", "rs9tuv"};
  AdaptHyphPatternsToRule(patterns, 2, 3);
  EXPECT_EQ(patterns, (std::vector<std::string>{"a3b4c5d6e7f", ".x8y7z", "8q.", "q7rs", "rs9tuv", "2?", ".?8", "8?.",
                                                "8??."}));
}

TEST(ShippedHyphenation, ModuleHoldsThePackagesPatterns) {
  std::ifstream in(ShippedModule(), std::ios::binary);
  if (!in) GTEST_SKIP() << "no hyphenation module was made";
  const std::string module = ReadFile(ShippedModule());
  std::vector<THyphDirEntry> dir;
  ASSERT_TRUE(ReadHyphModuleDirectory(module, dir));
  for (const TSource& source : Sources) {
    if (!std::filesystem::exists(source.Patterns)) continue;
    auto entry = std::find_if(dir.begin(), dir.end(), [&](const THyphDirEntry& e) { return e.Lang == source.Lang; });
    ASSERT_NE(entry, dir.end()) << source.Lang;
    std::string text;
    THyphBlock block;
    ASSERT_TRUE(InflateHyphBlock(module.substr(entry->Offset, entry->Size), text));
    ASSERT_TRUE(UnpackHyphBlockText(text, block));
    std::vector<std::string> patterns;
    THyphConversionReport report;
    std::string error;
    ConvertHyphPatterns(ReadFile(source.Patterns), patterns, report, error);
    AdaptHyphPatternsToRule(patterns, report.LeftHyphenMin, report.RightHyphenMin);
    EXPECT_EQ(block.Patterns, patterns) << source.Lang;
    EXPECT_TRUE(block.Exceptions.empty());
  }
}

TEST(ShippedHyphenation, IndexedPassEqualsTheLiteralWalk) {
  THyphManager manager(ShippedModule());
  if (!manager.Loaded) GTEST_SKIP() << "no hyphenation module was made";
  // The literal walk tries every pattern on every word (over a minute for
  // the four lists): every tenth word by default, every word with
  // QUILLORA_EVERY_WORD=1, fewer under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
  std::size_t Step = 97;
#else
  std::size_t Step = 10;
#endif
  if (const char* every = std::getenv("QUILLORA_EVERY_WORD"); every && std::string(every) == "1") Step = 1;
  for (const TSource& source : Sources) {
    if (!std::filesystem::exists(source.Words)) continue;
    TLangHyphData* data = manager.GetLangData(source.Lang);
    ASSERT_TRUE(data->HasModuleData) << source.Lang;
    TLiteralPass literal(data->HyphPatterns);
    std::ifstream words(source.Words);
    std::string line;
    std::size_t n = 0, compared = 0;
    while (std::getline(words, line)) {
      if (n++ % Step) continue;
      std::u16string wide;
      Utf8ToWide(line, wide);
      std::string word;
      WideToAnsiCP(wide, 1252, word);
      const std::string dotted = "." + LowerCase8(word) + ".";
      ASSERT_EQ(data->PatternValues(dotted), literal.Values(dotted)) << line;
      ++compared;
    }
    EXPECT_GT(compared, 100u) << source.Words;
  }
}
