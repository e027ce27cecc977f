// The hyphenation engine on small pattern sets worked by hand, the module
// file (written, read back, damaged), the user's words in the settings and
// the messages of a missing or wrong module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/ui/MessageBox.h"
#include "proofing/Hyphenation.h"
#include "proofing/HyphenationModule.h"
#include "tests/proofing/SpellcheckTestSupport.h"

namespace {

constexpr std::int32_t PrimaryEnglish = 9, PrimaryGerman = 7;

TLangHyphData LangWith(std::int32_t Lang, std::vector<std::string> Patterns,
                       std::vector<std::pair<std::string, std::uint32_t>> Exceptions = {}) {
  TLangHyphData data(Lang);
  data.SetModuleData({std::move(Patterns), std::move(Exceptions)});
  data.HasModuleData = true;
  return data;
}

std::vector<std::int32_t> HyphenateWith(TLangHyphData& Data, const std::string& Word) {
  std::vector<std::int32_t> positions;
  Data.Hyphenate(Word, positions);
  return positions;
}

// A private folder with a module file and a settings store of user words.
class HyphenationFiles : public ::testing::Test {
 protected:
  std::filesystem::path Root;
  testsupport::TInstalledHost Messages;
  std::uint8_t savedFlags = OptionsHolder().Flags;

  void SetUp() override {
    Root = std::filesystem::temp_directory_path() / ("hyphenation-" + std::to_string(getpid()));
    std::filesystem::remove_all(Root);
    std::filesystem::create_directories(Root);
    ClearQueuedMessages();
    UseSettings({});
  }
  void TearDown() override {
    ClearQueuedMessages();
    OptionsHolder().Flags = savedFlags;
    OptionsHolder().SetStorage(std::make_unique<TSettingsStorage>());
    std::filesystem::remove_all(Root);
  }
  std::string Write(const std::string& Name, const std::string& Bytes) {
    const std::string path = (Root / Name).string();
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }
  // Stored user words: (language, text with "||").
  void UseSettings(const std::vector<std::pair<std::int32_t, std::string>>& Words) {
    const std::string path = (Root / "settings.ini").string();
    {
      TIniFile ini(path, 1);
      ini.Prefix = std::string(SettingsPrefix) + HyphenationSettingsKey;
      for (const auto& [lang, text] : Words) ini.WriteLongString(std::to_string(lang), text);
      ini.Flush();
    }
    auto store = std::make_unique<TIniFile>(path, 0);
    store->Prefix = SettingsPrefix;
    OptionsHolder().SetStorage(std::move(store));
  }
  // The texts of the queued messages, shown one after another.
  std::vector<std::string> QueuedTexts() {
    Messages.Shown.clear();
    while (ShowNextQueuedMessage()) {
    }
    return Messages.Shown;
  }
};

}  // namespace

TEST(HyphenationSyllables, WorkedByHand) {
  struct TCase {
    std::int32_t Lang;
    const char* Word;
    const char* Expected;
  } cases[] = {
      {PrimaryEnglish, "dog", "dog"},                  // three letters or fewer
      {PrimaryEnglish, "water", "wa-ter"},
      {PrimaryEnglish, "happen", "hap-pen"},
      {PrimaryEnglish, "string", "string"},            // "st-ring": no break before the first vowel
      {PrimaryEnglish, "fenster", "fens-ter"},         // one consonant goes with the next syllable
      {PrimaryGerman, "fenster", "fen-ster"},          // a consonant cluster goes with it
      {PrimaryGerman, "kinder", "kin-der"},
      {PrimaryGerman, "gardinen", "gar-di-nen"},
      {PrimaryGerman, "sprache", "sprache"},           // the cluster reaches the first letter
      {PrimaryEnglish, "undertake", "un-der-take"},    // prefix, then the rest
      {PrimaryEnglish, "under", "un-der"},             // no longer than "under": "un" fits
      {PrimaryEnglish, "rewater", "re-wa-ter"},
      {PrimaryEnglish, "reading", "re-ading"},
      {PrimaryGerman, "reading", "rea-ding"},          // no prefixes outside English
  };
  for (const TCase& c : cases) {
    TLangHyphData data(c.Lang);
    EXPECT_EQ(data.SyllableBreaks(c.Word), c.Expected) << c.Word << " in " << c.Lang;
  }
}

TEST(HyphenationPatterns, MoveOrVetoSyllableBreaks) {
  struct TCase {
    std::int32_t Lang;
    const char* Word;
    std::vector<std::string> Patterns;
    const char* Expected;
  } cases[] = {
      // No even value: the syllable pass stands; odd values add nothing.
      {PrimaryGerman, "kinder", {"i1n", "n3d", "e5r"}, "kin-der"},
      {PrimaryGerman, "dog", {"d1o", "o1g"}, "dog"},
      // d: an odd value after the gap moves the break right ...
      {PrimaryGerman, "fenster", {"n2s", "s5t"}, "fens-ter"},
      // ... else it goes (i = 3 is too early to move left).
      {PrimaryGerman, "fenster", {"n2s"}, "fenster"},
      // a: an odd value one gap to the left takes it.
      {PrimaryGerman, "gardinen", {"i2n", "d5i"}, "gar-d-inen"},
      // d: no odd value near: left when that gap is not even.
      {PrimaryGerman, "gardinen", {"i2n", "r5d"}, "gar-d-inen"},
      {PrimaryGerman, "gardinen", {"i2n", "d2i"}, "gar-dinen"},
      // c: English moves right over a consonant ...
      {PrimaryEnglish, "happen", {"p2p"}, "happ-en"},
      // ... not when the next gap is even; i = 3 cannot move left: removed.
      {PrimaryEnglish, "happen", {"p2p", "p2e"}, "happen"},
      // A pattern counts wherever it matches: "2ne" sets the gap before
      // the second "ne" too, which vetoes the break there.
      {PrimaryGerman, "nennen", {"2ne"}, "nennen"},
      {PrimaryGerman, "nennen", {"n2ne"}, "nennen"},
      // "?" stands for any one letter.
      {PrimaryGerman, "gardinen", {"?2d"}, "gardi-nen"},
      {PrimaryGerman, "gardinen", {"d?2n"}, "gar-d-inen"},
  };
  for (const TCase& c : cases) {
    TLangHyphData data = LangWith(c.Lang, c.Patterns);
    EXPECT_EQ(data.PatternHyphenate(c.Word), c.Expected) << c.Word << " with " << c.Patterns.front();
  }
}

TEST(HyphenationWords, UserWordsThenExceptionsThenPatterns) {
  TLangHyphData data = LangWith(PrimaryEnglish, {"p2p"}, {{"abcdefgh", 0x12}, {"abcdefghi", 0x104}});
  data.SetUserWordsText("draught||Com-bi-na-tion||");
  EXPECT_EQ(HyphenateWith(data, "draught"), std::vector<std::int32_t>{});  // no hyphen: never
  EXPECT_EQ(HyphenateWith(data, "COMBINATION"), (std::vector<std::int32_t>{3, 5, 7}));
  EXPECT_EQ(HyphenateWith(data, "abcdefgh"), (std::vector<std::int32_t>{1, 4}));
  EXPECT_EQ(HyphenateWith(data, "Abcdefghi"), (std::vector<std::int32_t>{2, 8}));
  EXPECT_EQ(HyphenateWith(data, "happen"), std::vector<std::int32_t>{4});
  EXPECT_EQ(HyphenateWith(data, "undertake"), (std::vector<std::int32_t>{2, 5}));
  EXPECT_EQ(HyphenateWith(data, "dog"), std::vector<std::int32_t>{});
  // The keys are sorted, each with its form.
  ASSERT_EQ(data.UserHyphKeys.size(), 2u);
  EXPECT_EQ(data.UserHyphKeys[0].first, "combination");
  EXPECT_EQ(data.UserHyphForms[0], "Com-bi-na-tion");
  // Without module data only the user's words count.
  TLangHyphData userOnly(PrimaryEnglish);
  userOnly.SetUserWordsText("hap-pen");
  EXPECT_EQ(HyphenateWith(userOnly, "happen"), std::vector<std::int32_t>{3});
  EXPECT_EQ(HyphenateWith(userOnly, "water"), std::vector<std::int32_t>{});
}

TEST(HyphenationModuleFile, BlocksReadBackWithTheirMasks) {
  THyphBlock block{{".ab1c", "x2y", "3z."},
                   {{"abcdefgh", 0x80}, {"abcdefghi", 0x100}, {"abcdefghijklmnopq", 0x10000},
                    {"abcdefghijklmnopqrstuvwxyz", 0x80000000u}, {"zz", 2}}};
  THyphBlock back;
  const std::string text = PackHyphBlockText(block);
  ASSERT_TRUE(UnpackHyphBlockText(text, back));
  EXPECT_EQ(back.Patterns, block.Patterns);
  EXPECT_EQ(back.Exceptions, block.Exceptions);
  // Masks: 1 byte up to 8 letters, 2 for 9, 3 for 17, 4 beyond 24.
  const std::size_t masks = 1 + 2 + 3 + 4 + 1;
  EXPECT_EQ(static_cast<std::uint8_t>(text[text.size() - masks]), 0x80);
  EXPECT_EQ(HyphMaskSize(8), 1);
  EXPECT_EQ(HyphMaskSize(9), 2);
  EXPECT_EQ(HyphMaskSize(24), 3);
  EXPECT_EQ(HyphMaskSize(25), 4);
  // Every cut of the text is refused rather than read past its end.
  for (std::size_t cut = 0; cut < text.size(); ++cut)
    EXPECT_FALSE(UnpackHyphBlockText(std::string_view(text).substr(0, cut), back)) << cut;
  // A front-coding count beyond the previous word.
  THyphBlock one{{}, {{"ab", 1}}};
  std::string bad = PackHyphBlockText(one);
  bad[bad.find("0ab")] = '3';
  EXPECT_FALSE(UnpackHyphBlockText(bad, back));
  // Inflating stops at its limit.
  std::string inflated;
  const std::string packed = DeflateHyphBlock(std::string(100000, 'a'));
  EXPECT_FALSE(InflateHyphBlock(packed, inflated, 99999));
  EXPECT_TRUE(InflateHyphBlock(packed, inflated, 100000));
  EXPECT_FALSE(InflateHyphBlock(std::string_view(packed).substr(0, packed.size() - 5), inflated));
}

TEST_F(HyphenationFiles, ModuleLanguagesAndMessages) {
  const std::string module = WriteHyphModule({{PrimaryEnglish, {{"p2p"}, {{"abcdefghi", 0x104}}}}, {PrimaryGerman, {}}});
  THyphManager manager(Write("Hyphenation.dat", module));
  ASSERT_TRUE(manager.Loaded);
  TLangHyphData* english = manager.GetLangData(PrimaryEnglish | (1 << 10));  // United States
  EXPECT_TRUE(english->HasModuleData);
  EXPECT_EQ(manager.GetLangData(PrimaryEnglish | (2 << 10)), english);
  EXPECT_EQ(HyphenateWith(*english, "happen"), std::vector<std::int32_t>{4});
  EXPECT_EQ(HyphenateWith(*english, "abcdefghi"), (std::vector<std::int32_t>{2, 8}));
  EXPECT_TRUE(QueuedTexts().empty());
  // An empty block and a language without one: user words only, and a note.
  EXPECT_FALSE(manager.GetLangData(PrimaryGerman)->HasModuleData);
  EXPECT_FALSE(manager.GetLangData(12)->HasModuleData);
  const std::vector<std::string> texts = QueuedTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("does not support the \""), std::string::npos);
  EXPECT_NE(texts[1].find("French"), std::string::npos);
}

TEST_F(HyphenationFiles, MissingWrongAndDamagedModules) {
  {
    THyphManager manager((Root / "absent.dat").string());
    EXPECT_FALSE(manager.Loaded);
    EXPECT_FALSE(manager.GetLangData(PrimaryEnglish)->HasModuleData);
    const std::vector<std::string> texts = QueuedTexts();
    ASSERT_EQ(texts.size(), 1u);  // not installed; no note per language
    EXPECT_NE(texts[0].find("not installed"), std::string::npos);
  }
  {
    // Being made while the settings are written: nothing queued.
    OptionsHolder().Flags = 1;
    THyphManager manager((Root / "absent.dat").string());
    OptionsHolder().Flags = savedFlags;
    EXPECT_EQ(QueuedMessageCount(), 0u);
  }
  {
    std::string module = WriteHyphModule({{PrimaryEnglish, {{"p2p"}, {}}}});
    module[0] ^= 1;
    const std::string path = Write("wrong.dat", module);
    Messages.Shown.clear();
    THyphManager manager(path);
    EXPECT_FALSE(manager.Loaded);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].find("of a wrong version"), std::string::npos);
    EXPECT_NE(Messages.Shown[0].find(path), std::string::npos);
    EXPECT_FALSE(manager.GetLangData(PrimaryEnglish)->HasModuleData);
  }
  {
    // A broken block counts as absent; the others stay usable.
    std::string module = WriteHyphModule({{PrimaryEnglish, {{"p2p"}, {}}}, {PrimaryGerman, {{"n2s"}, {}}}});
    std::vector<THyphDirEntry> dir;
    ASSERT_TRUE(ReadHyphModuleDirectory(module, dir));
    module[static_cast<std::size_t>(dir[0].Offset) + 3] ^= 0x55;
    THyphManager manager(Write("broken.dat", module));
    ASSERT_TRUE(manager.Loaded);
    EXPECT_FALSE(manager.GetLangData(PrimaryEnglish)->HasModuleData);
    EXPECT_TRUE(manager.GetLangData(PrimaryGerman)->HasModuleData);
  }
  {
    // Directory entries that point outside the blocks, and an oversized
    // directory.
    std::string module = WriteHyphModule({{PrimaryEnglish, {{"p2p"}, {}}}});
    const std::size_t entry = module.size() - 16;
    module[entry + 8] = 0x7F;  // packed size beyond the file
    std::vector<THyphDirEntry> dir;
    ASSERT_TRUE(ReadHyphModuleDirectory(module, dir));
    EXPECT_EQ(dir[0].Size, -1);
    module[module.size() - 1] = 0x7F;
    EXPECT_FALSE(ReadHyphModuleDirectory(module, dir));
    Messages.Shown.clear();
    THyphManager manager(Write("oversized.dat", module));
    EXPECT_FALSE(manager.Loaded);
    EXPECT_EQ(Messages.Shown.size(), 1u);
  }
}

TEST_F(HyphenationFiles, UserWordsFromTheSettingsAndCarriedOver) {
  UseSettings({{PrimaryEnglish, "hap-pen||draught"}, {PrimaryGerman, "Fens-ter"}, {12, "ba-teau"}});
  THyphManager manager(Write("Hyphenation.dat", WriteHyphModule({{PrimaryEnglish, {{"p2p"}, {}}}})));
  TLangHyphData* english = manager.GetLangData(PrimaryEnglish);
  EXPECT_EQ(HyphenateWith(*english, "happen"), std::vector<std::int32_t>{3});
  EXPECT_EQ(HyphenateWith(*english, "draught"), std::vector<std::int32_t>{});
  EXPECT_EQ(HyphenateWith(*manager.GetLangData(PrimaryGerman), "fenster"), std::vector<std::int32_t>{4});
  ClearQueuedMessages();
  english->UserHyphForms.push_back("wa-ter");
  english->UserHyphKeys.emplace_back("water", 2);
  english->UserWordsModified = true;
  const std::string key = std::string(SettingsPrefix) + HyphenationSettingsKey;
  {
    // A save to the usual store writes the changed languages only.
    TIniFile out((Root / "out.ini").string(), 1);
    out.Prefix = SettingsPrefix;
    manager.Save(out);
    EXPECT_EQ(out.Prefix, SettingsPrefix);
    out.Flush();
  }
  {
    TIniFile out((Root / "out.ini").string(), 0);
    out.Prefix = key;
    EXPECT_EQ(out.ReadLongString("9", "?"), "draught||hap-pen||wa-ter");
    EXPECT_EQ(out.ReadLongString("7", "?"), "?");
  }
  {
    // A save to an ini file of its own carries every stored language over.
    OptionsHolder().Flags = 3;
    TIniFile out((Root / "own.ini").string(), 1);
    out.Prefix = SettingsPrefix;
    manager.Save(out);
    OptionsHolder().Flags = savedFlags;
    out.Flush();
  }
  {
    TIniFile out((Root / "own.ini").string(), 0);
    out.Prefix = key;
    EXPECT_EQ(out.ReadLongString("9", "?"), "draught||hap-pen||wa-ter");
    EXPECT_EQ(out.ReadLongString("7", "?"), "Fens-ter");
    EXPECT_EQ(out.ReadLongString("12", "?"), "ba-teau");
  }
  EXPECT_EQ(QueuedMessageCount(), 0u);  // French has no block: the note stays quiet
}
