// The language data of the overused-words tools: the objects per language,
// the stored custom data, the group lists with their cache file and the group
// tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/Folders.h"
#include "proofing/OverusedWords.h"
#include "proofing/WordHelpers.h"

namespace {

// Checks the per-language data behind the overused-words tools: which object a language id leads
// to, how stored custom data is unpacked and packed again, and how word groups are indexed, cached
// and queried. The first GetOverusedWordsData call does the loading, so a test prepares the stored
// block or the cache file before it, and FreeOverusedWordsData makes the next call load afresh.
// Small helpers build raw records byte by byte and turn string lists into plain vectors for
// comparison.
std::vector<std::string> Items(const TStringList& L) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < L.Count; ++i) out.push_back(L.Ref(i));
  return out;
}

// The object slot of an index entry holds a line number cast to a pointer, not an address to
// follow; casting back gives the number.
std::vector<std::pair<std::string, std::intptr_t>> Entries(const TStringList& L) {
  std::vector<std::pair<std::string, std::intptr_t>> out;
  for (std::int32_t i = 0; i < L.Count; ++i)
    out.emplace_back(L.Ref(i), reinterpret_cast<std::intptr_t>(L.GetObject(i)));
  return out;
}

// Appends the value low byte first: 1000000, or 0xF4240, becomes 40 42 0F 00.
void PutInt(std::vector<std::uint8_t>& Out, std::int32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(V) >> (8 * i)));
}

// A record is the language followed by texts, each after its four-byte length, so an empty text is
// four zero bytes. The stored custom data has four texts in fixed order: inflections, homophones,
// ignored pairs, unwanted words.
std::vector<std::uint8_t> Record(std::int32_t Lang, const std::vector<std::string>& Texts) {
  std::vector<std::uint8_t> out;
  PutInt(out, Lang);
  for (const std::string& t : Texts) {
    PutInt(out, static_cast<std::int32_t>(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

std::string CachePath() {
  std::string folder;
  GetProgramFolder(3, folder);
  return folder + "infl9.tmp";
}

// Each test keeps its cache file in a data folder of its own: the tests run as
// parallel processes, and one that removes or damages the shared cache would
// change what another reads back.
class OverusedWordsData : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    DataFolder = std::filesystem::path(::testing::TempDir()) /
                 ("overused-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::create_directories(DataFolder);
    // Must come before the first data request of the test, since that request may read or write
    // the cache file in this folder.
    SetPortableInstallation(true, DataFolder.string() + "/");
    FreeOverusedWordsData();
    Options.OverusedWords = TOverusedWordsOptions{};
  }
  void TearDown() override {
    FreeOverusedWordsData();
    Options.OverusedWords = TOverusedWordsOptions{};
    SetPortableInstallation(false, "");
    std::error_code ec;
    // With an error code remove_all reports a failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::filesystem::remove_all(DataFolder, ec);
  }
  std::filesystem::path DataFolder;
};

}  // namespace

TEST_F(OverusedWordsData, OneObjectPerPrimaryLanguageWithItsDefaults) {
  // The low ten bits of a language id select the object: 1033 and 2057 (0x409 and 0x809) both give
  // 9, and 1036 (0x40C) gives 12.
  TOverusedWords_LangData& english = GetOverusedWordsData(1033);
  EXPECT_EQ(&english, &GetOverusedWordsData(9));
  EXPECT_EQ(&english, &GetOverusedWordsData(2057));
  EXPECT_EQ(english.Language, 9);
  EXPECT_EQ(Items(english.IgnoredPairs),
            (std::vector<std::string>{"a,a", "a,an", "an,an", "as,as", "of,of", "the,the", "to,to"}));
  // The list holds this pair as a,an, so the lookup does not depend on the order of the words.
  EXPECT_TRUE(english.IsIgnoredPair("an", "a"));
  EXPECT_TRUE(english.HoldsOnlyDefaults());
  TOverusedWords_LangData& french = GetOverusedWordsData(1036);
  EXPECT_EQ(french.IgnoredPairs.Count, 0);
  EXPECT_TRUE(french.DefaultIgnoredPairs.empty());
  EXPECT_EQ(french.InflectedIndex.Count, 0);
  EXPECT_TRUE(OverusedWordsDataLoaded());
}

// The repetition search compares collation keys instead of asking the
// locale for each pair: a key pair is equal exactly when SameWord says so.
TEST_F(OverusedWordsData, WordKeysAreEqualExactlyForTheSameWord) {
  // In code page 1252 the bytes E9 and C9 are the small and capital e acute, and 9C is the oe
  // ligature. Case is ignored, while accents, apostrophes, hyphens and the ligature against two
  // letters make words differ.
  const struct {
    std::int32_t Lang;
    const char *A, *B;
    bool Same;
  } cases[] = {
      {1033, "the", "The", true},           {1033, "THE", "the", true},
      {1033, "the", "then", false},         {1033, "don't", "dont", false},
      {1033, "don't", "DON'T", true},       {1033, "co-op", "coop", false},
      {1036, "caf\xe9", "CAF\xc9", true},   {1036, "caf\xe9", "cafe", false},
      {1036, "c\x9cur", "coeur", false},    {1033, "", "", true},
      {1033, "a", "", false},
  };
  for (const auto& c : cases) {
    const TOverusedWords_LangData& d = GetOverusedWordsData(c.Lang);
    EXPECT_EQ(d.SameWord(c.A, c.B), c.Same) << c.A << " / " << c.B;
    EXPECT_EQ(d.WordKey(c.A) == d.WordKey(c.B), c.Same) << c.A << " / " << c.B;
  }
}

TEST_F(OverusedWordsData, EnglishGroupsFromTheProgramsLists) {
  TOverusedWords_LangData& d = GetOverusedWordsData(9);
  ASSERT_GT(d.InflectedLines.Count, 1000);
  TStringList forms;
  ASSERT_TRUE(CollectWordGroup(d, "walked", nullptr, forms, d.InflectedIndex, d.InflectedLines));
  EXPECT_NE(forms.IndexOf("walk"), -1);
  EXPECT_NE(forms.IndexOf("walking"), -1);
  EXPECT_FALSE(CollectWordGroup(d, "xyzzyq", nullptr, forms, d.InflectedIndex, d.InflectedLines));
  // Homophones, case ignored; "read" lies in two lines.
  EXPECT_TRUE(InSameWordGroup(d, "Their", "they're", d.HomophoneIndex));
  EXPECT_TRUE(InSameWordGroup(d, "I", "eye", d.HomophoneIndex));
  // Membership does not carry over from line to line: read shares one line with reed and another
  // with red, but red and reed share none.
  EXPECT_TRUE(InSameWordGroup(d, "reed", "read", d.HomophoneIndex));
  EXPECT_TRUE(InSameWordGroup(d, "read", "red", d.HomophoneIndex));
  EXPECT_FALSE(InSameWordGroup(d, "red", "reed", d.HomophoneIndex));
  EXPECT_FALSE(InSameWordGroup(d, "walk", "walked", d.HomophoneIndex));
  // Every built-in line holds two or more forms.
  for (std::int32_t i = 0; i < d.InflectedLines.Count; ++i)
    ASSERT_NE(d.InflectedLines.Ref(i).find(','), std::string::npos) << d.InflectedLines.Ref(i);
}

TEST_F(OverusedWordsData, CustomInflectionLinesSharingAFormAreMerged) {
  TOverusedWords_LangData& d = GetOverusedWordsData(12);
  d.CustomInflected.SetTextStr("close,closing\r\nbon,meilleur\r\nclosed,close\r\nx,y\r\nclosing,closes");
  d.IndexUserGroups();
  EXPECT_EQ(Items(d.CustomInflected), (std::vector<std::string>{"close,closing,closed,close,closing,closes",
                                                                "bon,meilleur", "x,y"}));
  for (const char* w : {"closes", "closed", "close"}) {
    std::int32_t at = 0;
    ASSERT_TRUE(d.CustomInflectedIndex.Find(w, at)) << w;
    EXPECT_EQ(d.CustomInflectedIndex.GetObject(at), nullptr) << w;  // line 0
  }
  std::int32_t at = 0;
  ASSERT_TRUE(d.CustomInflectedIndex.Find("y", at));
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(d.CustomInflectedIndex.GetObject(at)), 2);
  d.CustomHomophones.SetTextStr("pair,pear\r\npear,pare");
  d.IndexUserGroups();
  EXPECT_EQ(d.CustomHomophones.Count, 2);  // homophone lines are not merged
  EXPECT_TRUE(InSameWordGroup(d, "pare", "PEAR", d.CustomHomophoneIndex));
  EXPECT_FALSE(InSameWordGroup(d, "pare", "pair", d.CustomHomophoneIndex));
}

TEST_F(OverusedWordsData, StoredCustomDataParsedAtTheFirstRequestAndPackedBack) {
  std::vector<std::uint8_t> raw = Record(9, {"bad,worse,worst", "I,eye", "problem,problematic", "very\r\nin order to"});
  const std::vector<std::uint8_t> french = Record(12, {"", "", "", "vraiment"});
  raw.insert(raw.end(), french.begin(), french.end());
  Options.OverusedWords.LangCustomData = CompressBlock(raw);
  // Asked first for a language without a record.
  TOverusedWords_LangData& german = GetOverusedWordsData(7);
  EXPECT_EQ(german.UnwantedWords.Count, 0);
  EXPECT_TRUE(Options.OverusedWords.Unpacked);
  EXPECT_TRUE(Options.OverusedWords.LangCustomData.empty());
  TOverusedWords_LangData& english = GetOverusedWordsData(1033);
  EXPECT_EQ(Items(english.CustomInflected), (std::vector<std::string>{"bad,worse,worst"}));
  // Stored pairs replace the defaults and are not added to them: the seven English ones are gone
  // from this list.
  EXPECT_EQ(Items(english.IgnoredPairs), (std::vector<std::string>{"problem,problematic"}));
  EXPECT_EQ(Items(english.UnwantedWords), (std::vector<std::string>{"in order to", "very"}));
  // The defaults remain as one text beside the list: the seven pairs have 34 characters, and a
  // two-character line break after each adds 14.
  EXPECT_EQ(english.DefaultIgnoredPairs.size(), 48u);
  EXPECT_TRUE(InSameWordGroup(english, "eye", "I", english.CustomHomophoneIndex));
  EXPECT_EQ(Items(GetOverusedWordsData(12).UnwantedWords), (std::vector<std::string>{"vraiment"}));
  // German holds only its defaults and is left out; the others come back as stored
  // (the unwanted words sorted).
  std::vector<std::uint8_t> want = Record(9, {"bad,worse,worst", "I,eye", "problem,problematic", "in order to\r\nvery"});
  want.insert(want.end(), french.begin(), french.end());
  EXPECT_EQ(PackLangCustomData(), want);
}

TEST_F(OverusedWordsData, StoredCustomDataUpToItsLastCompleteRecord) {
  std::vector<std::uint8_t> raw = Record(10, {"", "", "", "muy"});
  std::vector<std::uint8_t> broken = Record(12, {"", "", "", "vraiment"});
  // vraiment takes the last 8 bytes and its length the 4 before them, so this is the top byte of
  // the length: 8 becomes 0x7F000008. The French record is dropped, while the Spanish one before
  // it stays.
  broken[broken.size() - 9] = 0x7F;  // the last length runs far past the end
  raw.insert(raw.end(), broken.begin(), broken.end());
  Options.OverusedWords.LangCustomData = CompressBlock(raw);
  EXPECT_EQ(Items(GetOverusedWordsData(10).UnwantedWords), (std::vector<std::string>{"muy"}));
  EXPECT_EQ(GetOverusedWordsData(12).UnwantedWords.Count, 0);
  // Not a zlib stream at all: nothing, and no failure.
  FreeOverusedWordsData();
  Options.OverusedWords.LangCustomData = {1, 2, 3};
  EXPECT_EQ(GetOverusedWordsData(10).UnwantedWords.Count, 0);
  // The Spanish object exists by now but holds just its defaults, so it gives no record.
  EXPECT_TRUE(PackLangCustomData().empty());
}

TEST_F(OverusedWordsData, SecondRunFromTheCacheEqualsTheFirst) {
  std::filesystem::remove(CachePath());
  const TOverusedWords_LangData& first = GetOverusedWordsData(9);
  // Copies are needed: FreeOverusedWordsData below ends the life of the object that first refers
  // to.
  const auto lines = Items(first.InflectedLines);
  const auto index = Entries(first.InflectedIndex);
  ASSERT_TRUE(std::filesystem::exists(CachePath()));
  FreeOverusedWordsData();
  const TOverusedWords_LangData& second = GetOverusedWordsData(9);
  EXPECT_EQ(Items(second.InflectedLines), lines);
  EXPECT_EQ(Entries(second.InflectedIndex), index);
  EXPECT_TRUE(second.InflectedIndex.Sorted);
}

TEST_F(OverusedWordsData, DamagedCacheIsIgnoredAndRewritten) {
  std::filesystem::remove(CachePath());
  GetOverusedWordsData(9);
  const auto lines = Items(GetOverusedWordsData(9).InflectedLines);
  FreeOverusedWordsData();
  // A cache whose line count runs past its data.
  std::vector<std::uint8_t> lying;
  PutInt(lying, 0);
  // Claims a million lines where a single one follows, with its length 3 in two bytes, low byte
  // first.
  PutInt(lying, 1000000);
  lying.push_back(3);
  lying.push_back(0);
  for (char c : std::string("a,b")) lying.push_back(static_cast<std::uint8_t>(c));
  {
    // The block is compressed properly, so the refusal has to come from checking its content. The
    // stream closes at the end of this scope, before the next request opens the file.
    const auto packed = CompressBlock(lying);
    std::ofstream f(CachePath(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  }
  EXPECT_EQ(Items(GetOverusedWordsData(9).InflectedLines), lines);
  FreeOverusedWordsData();
  std::ifstream f(CachePath(), std::ios::binary);
  std::vector<std::uint8_t> packed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> raw;
  ASSERT_TRUE(DecompressBlock(packed, raw));
  TStringList l, i;
  ASSERT_TRUE(ReadWordFormsCache(raw, l, i));
  EXPECT_EQ(Items(l), lines);
}

TEST_F(OverusedWordsData, CacheReaderRefusesEntriesPastItsData) {
  TStringList lines, index;
  // Built here: a number, the line count 1, a line with a two-byte length, the index count 1, and
  // an entry made of a one-byte length, the word a and a four-byte line number.
  std::vector<std::uint8_t> data;
  PutInt(data, 0);
  PutInt(data, 1);
  data.insert(data.end(), {3, 0, 'a', ',', 'b'});
  PutInt(data, 1);
  data.insert(data.end(), {1, 'a'});
  PutInt(data, 5);  // line 5 of one line
  EXPECT_FALSE(ReadWordFormsCache(data, lines, index));
  // A refusal leaves both lists empty, although the line itself was well formed.
  EXPECT_EQ(lines.Count + index.Count, 0);
  // Replaces the line number 5 with 0, the one valid number when there is a single line, and the
  // rest of the data is accepted unchanged.
  data.resize(data.size() - 4);
  PutInt(data, 0);
  EXPECT_TRUE(ReadWordFormsCache(data, lines, index));
  data.resize(data.size() - 2);  // cut inside the last entry
  EXPECT_FALSE(ReadWordFormsCache(data, lines, index));
}

TEST_F(OverusedWordsData, WordHelpersReadTheGroupsOnceLoaded) {
  InstallOverusedWordsData();
  TStringList forms;
  // Asking through the helper does not load the data: the same call fails here and succeeds once
  // GetOverusedWordsData has run.
  EXPECT_FALSE(WordHelperServices().CollectWordGroup(false, "walked", 9, forms));  // not loaded yet
  GetOverusedWordsData(9);
  EXPECT_TRUE(WordHelperServices().CollectWordGroup(false, "walked", 9, forms));
  EXPECT_TRUE(AreRelatedWords("walk", "walked", 1033));
  EXPECT_FALSE(AreRelatedWords("walk", "talk", 1033));
  // The answer for walk and walked is kept under the two words joined by a slash.
  EXPECT_GE(GetOverusedWordsData(9).FormsTestCache.IndexOf("walk/walked"), 0);
  // The services are global and TearDown does not reset them, so this test takes its installed
  // ones out itself.
  WordHelperServices() = TWordHelperServices{};
}
