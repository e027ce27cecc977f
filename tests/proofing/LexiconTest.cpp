// Compressed and text lexicons: decoding, the checks of an untrusted file,
// lookups through both cases of a letter, the wildcard match and the
// converter's read-back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/utils/Utils.h"
#include "proofing/Lexicon.h"
#include "proofing/LexiconConverter.h"

namespace {

// Lowest byte first, whatever the machine's byte order: 1033, which is 0x0409, becomes the bytes
// 09 04 00 00.
void Put32(std::string& Out, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) Out += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// A lexicon file of a hand-made body with the header's counts given.
std::string FileOf(const std::string& Body, std::uint32_t Words, std::uint32_t TextSize, std::int64_t BodySize = -1,
                   bool Extras = false) {
  // The body is compressed whole, then cut to the length that compress2 reports in n. The counts
  // in the header come from the arguments and need not agree with the body, which is how the
  // damaged files are made.
  uLongf n = compressBound(static_cast<uLong>(Body.size()));
  std::string packed(n, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(Body.data()),
            static_cast<uLong>(Body.size()), 9);
  packed.resize(n);
  std::string out;
  Put32(out, CompressedLexiconSignature);
  Put32(out, Words);
  // A negative BodySize stands for the true size; another value is written as it is, to declare a
  // wrong one.
  Put32(out, BodySize < 0 ? static_cast<std::uint32_t>(Body.size()) : static_cast<std::uint32_t>(BodySize));
  Put32(out, TextSize);
  Put32(out, 1033);
  out += static_cast<char>(Extras);
  // Three bytes of padding bring the header to 24 bytes: five 32-bit numbers, the flag byte and
  // these. Other tests rely on this layout when they cut the file at 24 or read the body size at
  // offset 8.
  out.append(3, '\0');
  return out + packed;
}

std::vector<std::string> EntriesOf(const TSpellcheckLexicon& L) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < L.WordCount; ++i) out.emplace_back(L.Entry(i));
  return out;
}

// Returns the entries FindEntries reports for W, or an empty list when it finds none. The range is
// inclusive at both ends. Text lexicons keep their entries in Words, compressed ones give them
// through Entry.
std::vector<std::string> Found(const TSpellcheckLexicon& L, const std::string& W) {
  std::int32_t first = 0, last = -1;
  std::vector<std::string> out;
  if (L.FindEntries(W, first, last))
    for (std::int32_t i = first; i <= last; ++i) out.emplace_back(L.IsText ? L.Words.Ref(i) : std::string(L.Entry(i)));
  return out;
}

}  // namespace

TEST(Lexicon, CaseToggleAndMergedRanges) {
  // "aachen" with a case toggle, then "apple" sharing its "a".
  TSpellcheckLexicon l;
  // The length 14 is given because the body contains a zero byte, where a plain literal would end.
  // That zero capitalises the first letter of "aachen", 0x7F ends the entry, and 0x01 takes one
  // letter from the entry before, the small "a", to which "pple" is added. The text size 13 counts
  // each decoded entry with one byte for its end: 7 + 6.
  ASSERT_EQ(l.LoadCompressed(FileOf(std::string("aachen\0\x7F\x01pple\x7F", 14), 2, 13)),
            TSpellcheckLexicon::TLoad::Loaded);
  EXPECT_EQ(EntriesOf(l), (std::vector<std::string>{"Aachen", "apple"}));
  for (const char* w : {"aachen", "AACHEN", "Aachen"}) EXPECT_EQ(Found(l, w), std::vector<std::string>{"Aachen"}) << w;
  EXPECT_EQ(Found(l, "Apple"), std::vector<std::string>{"apple"});
  EXPECT_TRUE(Found(l, "apples").empty());
  EXPECT_TRUE(Found(l, "banana").empty());
  // Entry 0 starts with a capital and entry 1 with a small letter, yet the range of 'a' starts at
  // 0 and that of 'A' ends at 1. Both cases share one range, so a lookup in either case sees both
  // entries.
  EXPECT_EQ(l.FirstIndex['a'], 0);
  EXPECT_EQ(l.LastIndex['A'], 1);
  std::string alphabet;
  for (std::int32_t i = 0; i < l.Alphabet.Count; ++i) alphabet += l.Alphabet.Ref(i);
  // Each character of the two entries once, the two cases counted apart. The order is the
  // locale's, with "a" before "A"; by byte the capital would come first.
  EXPECT_EQ(alphabet, "aAcehlnp");
}

TEST(Lexicon, EntriesEqualButForCaseAreAllFound) {
  // "Pole" and "polishes" are close neighbours that must stay outside the range found for
  // "polish".
  const std::vector<std::string> words = {"Polish", "polish", "polishes", "Pole"};
  std::vector<std::string> sorted = words;
  SortLexiconEntries(sorted, 1033);
  TSpellcheckLexicon l;
  ASSERT_EQ(l.LoadCompressed(WriteCompressedLexicon(sorted, 1033, false)), TSpellcheckLexicon::TLoad::Loaded);
  auto hits = Found(l, "polish");
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<std::string>{"Polish", "polish"}));
}

// A lookup remembers what it found only for the entries read so far and for
// the lexicon read last.
TEST(Lexicon, LookupsFollowTheEntriesRead) {
  std::vector<std::string> words = {"apple", "banana", "cherry"};
  SortLexiconEntries(words, 1033);
  const std::string file = WriteCompressedLexicon(words, 1033, false);
  TSpellcheckLexicon l;
  TCompressedLexiconReader reader(l, file);
  // A limit of 1 makes the reader stop before the end and return false. The lexicon can already be
  // searched at this point, but only among the entries read so far.
  EXPECT_FALSE(reader.Read(1));
  EXPECT_EQ(Found(l, "apple"), std::vector<std::string>{"apple"});
  // This miss must not be remembered for good: the same lookup has to succeed once the remaining
  // entries are read.
  EXPECT_TRUE(Found(l, "cherry").empty());
  while (!reader.Read(1)) {
  }
  EXPECT_EQ(Found(l, "cherry"), std::vector<std::string>{"cherry"});
  EXPECT_EQ(Found(l, "Cherry"), std::vector<std::string>{"cherry"});

  std::vector<std::string> others = {"avocado", "cherry", "damson", "elder"};
  SortLexiconEntries(others, 1033);
  // Loading into the same object replaces its entries. "cherry" moves from index 2 to index 1, so
  // a remembered position would now point at "damson".
  ASSERT_EQ(l.LoadCompressed(WriteCompressedLexicon(others, 1033, false)), TSpellcheckLexicon::TLoad::Loaded);
  EXPECT_TRUE(Found(l, "apple").empty());
  std::int32_t first = -1, last = -1;
  ASSERT_TRUE(l.FindEntries("cherry", first, last));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 1);
}

TEST(Lexicon, KnownMisspellings) {
  // A tab after the word marks a known misspelling, and further tabs separate its replacements.
  // "recieve" has the tab but nothing after it.
  std::vector<std::string> entries = {"the", "teh\tthe", "wierd\tweird\twired", "weird", "recieve\t"};
  SortLexiconEntries(entries, 1033);
  TSpellcheckLexicon l;
  ASSERT_EQ(l.LoadCompressed(WriteCompressedLexicon(entries, 1033, true)), TSpellcheckLexicon::TLoad::Loaded);
  std::int32_t first = 0, last = 0;
  ASSERT_TRUE(l.FindEntries("wierd", first, last));
  EXPECT_TRUE(l.HasReplacements(first));
  EXPECT_EQ(l.EntryReplacements(first), (std::vector<std::string_view>{"weird", "wired"}));
  ASSERT_TRUE(l.FindEntries("recieve", first, last));
  // A misspelling without a suggestion yields one empty replacement, not an empty list, and so
  // differs from a correct word such as "the".
  EXPECT_EQ(l.EntryReplacements(first), std::vector<std::string_view>{""});
  ASSERT_TRUE(l.FindEntries("the", first, last));
  EXPECT_FALSE(l.HasReplacements(first));
}

TEST(Lexicon, UntrustedFiles) {
  // The cases are variations of the last one, which is sound: two entries of two letters, each
  // with its end, make a body of 6 bytes and a text of 6. NotCompressed is for files that do not
  // start as a compressed lexicon; once the signature fits, a fault gives Damaged. The literals
  // are split after \x7F because a following "c" would be read as part of the hex number.
  struct Case {
    const char* What;
    std::string Bytes;
    TSpellcheckLexicon::TLoad Want;
  } cases[] = {
      {"short", std::string("\x02\x4C\xE5\xBF", 4), TSpellcheckLexicon::TLoad::NotCompressed},
      {"another signature", std::string(40, 'x'), TSpellcheckLexicon::TLoad::NotCompressed},
      {"prefix longer than the entry before", FileOf(std::string("ab\x7F\x05x\x7F", 6), 2, 6),
       TSpellcheckLexicon::TLoad::Damaged},
      {"more entries than declared", FileOf("ab\x7F" "cd\x7F", 1, 3), TSpellcheckLexicon::TLoad::Damaged},
      {"fewer entries than declared", FileOf("ab\x7F" "cd\x7F", 3, 6), TSpellcheckLexicon::TLoad::Damaged},
      {"more text than declared", FileOf("ab\x7F" "cd\x7F", 2, 5), TSpellcheckLexicon::TLoad::Damaged},
      {"body longer than its size", FileOf("ab\x7F" "cd\x7F", 2, 6, 3), TSpellcheckLexicon::TLoad::Damaged},
      {"body shorter than its size", FileOf("ab\x7F" "cd\x7F", 2, 6, 9), TSpellcheckLexicon::TLoad::Damaged},
      {"entry without its end", FileOf("ab\x7F" "cd", 2, 6), TSpellcheckLexicon::TLoad::Damaged},
      {"sizes above 64 MB", FileOf("ab\x7F", 1, 0x7FFFFFFF), TSpellcheckLexicon::TLoad::Damaged},
      {"not zlib", std::string(FileOf("ab\x7F", 1, 3).substr(0, 24)) + "garbage", TSpellcheckLexicon::TLoad::Damaged},
      {"sound", FileOf("ab\x7F" "cd\x7F", 2, 6), TSpellcheckLexicon::TLoad::Loaded},
  };
  for (const Case& c : cases) {
    TSpellcheckLexicon l;
    EXPECT_EQ(l.LoadCompressed(c.Bytes), c.Want) << c.What;
    // In several cases "ab" is decoded correctly before the fault is met. A refused file must
    // still leave nothing to be found.
    if (c.Want == TSpellcheckLexicon::TLoad::Damaged) {
      EXPECT_TRUE(Found(l, "ab").empty()) << c.What;
    }
  }
}

TEST(Lexicon, WildcardMatch) {
  std::vector<std::string> entries = {"cat", "cart", "Cot", "cut", "cute", "dog", "cxt\tcat", "bat", "hat"};
  SortLexiconEntries(entries, 1033);
  TSpellcheckLexicon l;
  ASSERT_EQ(l.LoadCompressed(WriteCompressedLexicon(entries, 1033, true)), TSpellcheckLexicon::TLoad::Loaded);
  // Candidate holds the placeholder in place of one letter, and its position is passed along. The
  // empty list shows that a compressed lexicon needs no alphabet from the caller. The results are
  // sorted by byte, which puts "Cot" before "cat".
  auto match = [&](const std::string& Candidate) {
    std::vector<std::string> out;
    TStringList none;
    l.MatchWildcard(Candidate, Candidate.find(LexiconPlaceholder), none, [&](const std::string& e) { out.push_back(e); });
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(match("c\x01t"), (std::vector<std::string>{"Cot", "cat", "cut"}));  // not the misspelling cxt
  // With the placeholder in front the first letter is unknown, so the matches come from the ranges
  // of several letters.
  EXPECT_EQ(match("\x01" "at"), (std::vector<std::string>{"bat", "cat", "hat"}));
  // The placeholder stands for exactly one letter, neither none nor several: "cat" is too short to
  // match.
  EXPECT_EQ(match("ca\x01t"), std::vector<std::string>{"cart"});
  EXPECT_TRUE(match("zz\x01").empty());
  // A text lexicon is searched whole with the given alphabet.
  TSpellcheckLexicon t;
  t.Words.Lang = 1033;
  for (const char* w : {"cat", "cot", "cut", "c9t"}) t.Words.Add(w);
  t.Words.SetSorted(true);
  // Only the letters listed here are tried in the gap, so "c9t" is not offered although it is in
  // the lexicon.
  TStringList alphabet;
  for (const char* a : {"a", "o", "u"}) alphabet.Add(a);
  alphabet.SetSorted(true);
  std::vector<std::string> out;
  t.MatchWildcard("c\x01t", 1, alphabet, [&](const std::string& e) { out.push_back(e); });
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{"cat", "cot", "cut"}));
}

TEST(Lexicon, TextLexiconDropsCommentLines) {
  const auto dir = std::filesystem::temp_directory_path() / ("lexicon-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "words.tlx").string();
  // The file mixes both kinds of line end, an empty line and comments begun with "#" and ";". The
  // stream is a temporary, so the file is closed at the end of this statement, before LoadText
  // opens it.
  std::ofstream(path, std::ios::binary) << "zebra\r\n# a comment\r\n\r\n;another\r\nNew York\napple\n-colour\n";
  TSpellcheckLexicon l;
  l.FileName = path;
  ASSERT_TRUE(l.LoadText(path, 1033));
  // By now the list differs from the file: the comments are gone and the order has changed.
  EXPECT_TRUE(l.Modified);
  std::vector<std::string> words;
  for (std::int32_t i = 0; i < l.Words.Count; ++i) words.push_back(l.Words.Ref(i));
  // Sorted by the locale, not by byte, or "New York" would come before "apple". A leading hyphen
  // and an inner space belong to the entry.
  EXPECT_EQ(words, (std::vector<std::string>{"-colour", "apple", "New York", "zebra"}));
  EXPECT_EQ(Found(l, "NEW YORK"), std::vector<std::string>{"New York"});
  l.SaveText();
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as the
  // declaration of a function.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "-colour\r\napple\r\nNew York\r\nzebra\r\n");
  std::filesystem::remove_all(dir);
}

TEST(Lexicon, ConverterReadBack) {
  TLexiconSource source;
  // The words are UTF-8. The accented letter and the euro sign exist in the code page of language
  // 1033, the Cyrillic letters do not.
  source.Words = {"colour", "Colour's", "colour's", "caf\xC3\xA9", "\xE2\x82\xAC" "uro", "\xD0\xB4\xD0\xB0", "apple",
                  "apple", "Aachen", "zoo"};
  TLexiconReport report;
  const auto entries = PrepareLexiconEntries(source, source.Words, 1033, report);
  EXPECT_EQ(report.Unconvertible, 1);  // Cyrillic
  EXPECT_EQ(report.Duplicates, 1);
  EXPECT_EQ(report.Possessives, 1);    // colour's; Colour's has no listed base
  // Ten words less one unconvertible, one duplicate and one possessive.
  EXPECT_EQ(entries.size(), 7u);
  EXPECT_EQ(CountUnreachableWords(WriteCompressedLexicon(entries, 1033, false), entries), 0);
  // Sorted by byte instead of the locale's order, words go missing.
  std::vector<std::string> byByte = entries;
  // By byte the capitals of "Aachen" and "Colour's" come before all small letters, which breaks
  // the order that lookups count on.
  std::sort(byByte.begin(), byByte.end());
  // The next check would mean nothing if both orders happened to agree for these words.
  ASSERT_NE(byByte, entries);
  EXPECT_GT(CountUnreachableWords(WriteCompressedLexicon(byByte, 1033, false), byByte), 0);
}

// A body inflated in several reads: entries run across their ends, capitals
// toggled among them.
TEST(Lexicon, ALargeBodyReadsBack) {
  // Each word is i * 7 written as six base-26 digits with "a" for zero, so no two are equal. For i
  // = 5, 35 is 1 * 26 + 9 and gives "aaaabj", then "Aaaabj" because every fifth word gets a
  // capital. The largest number, 279993, needs only four digits, so all words start with "aa" or
  // "Aa" and share a single first-letter range.
  TLexiconSource source;
  for (int i = 0; i < 40000; ++i) {
    std::string w;
    for (int k = i * 7, d = 0; d < 6; ++d, k /= 26) w.insert(w.begin(), static_cast<char>('a' + k % 26));
    if (i % 5 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    source.Words.push_back(w);
  }
  TLexiconReport report;
  const auto entries = PrepareLexiconEntries(source, source.Words, 1033, report);
  const std::string file = WriteCompressedLexicon(entries, 1033, false);
  // The declared body size is stored at offset 8, lowest byte first. Each byte is made unsigned
  // before it is shifted, since a negative char would spoil the sum.
  const auto bodySize = static_cast<std::uint8_t>(file[8]) | static_cast<std::uint8_t>(file[9]) << 8 |
                        static_cast<std::uint8_t>(file[10]) << 16;
  // Guards the purpose of the test: a body of 131072 bytes or less might not run across enough
  // reads.
  ASSERT_GT(bodySize, 2 * 65536);
  TSpellcheckLexicon l;
  ASSERT_EQ(l.LoadCompressed(file), TSpellcheckLexicon::TLoad::Loaded);
  EXPECT_EQ(EntriesOf(l), entries);
  EXPECT_EQ(CountUnreachableWords(file, entries), 0);
  // The expected alphabet is worked out independently, as the distinct characters of all entries.
  // Both strings are sorted by byte before they are compared, because the lexicon keeps its own in
  // the locale's order.
  std::string alphabet, letters;
  for (const std::string& e : entries) letters += e;
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  for (std::int32_t i = 0; i < l.Alphabet.Count; ++i) alphabet += l.Alphabet.Ref(i);
  std::sort(alphabet.begin(), alphabet.end());
  EXPECT_EQ(alphabet, letters);
}
