// The compound-file reader on built files of both versions, on hostile
// variants of them, and the summary-information property set.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"
#include "tests/platform/storage/CompoundFileBuilder.h"

using cfbtest::BuildCompoundFile;
using cfbtest::TBuiltFile;

namespace {

std::string pattern(std::size_t n, int salt) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + salt + i / 251) & 0xFF);
  return s;
}

TBuiltFile sample(int version) {
  return BuildCompoundFile(version, {{u"Small", pattern(100, 1)}, {u"Big", pattern(5000, 2)}, {u"Empty", ""}});
}

}  // namespace

TEST(CompoundFile, ReadsStreamsOfBothVersions) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const TBuiltFile built = sample(version);
    TCompoundFile file;
    ASSERT_TRUE(file.Open(built.Image)) << file.Error();
    EXPECT_EQ(file.Children(CompoundRoot).size(), 3u);
    const auto small = file.OpenStream(CompoundRoot, u"Small");
    const auto big = file.OpenStream(CompoundRoot, u"bIG");  // names compare without case
    const auto empty = file.OpenStream(CompoundRoot, u"Empty");
    ASSERT_TRUE(small && big && empty);
    EXPECT_EQ(small->ReadAll(), pattern(100, 1));
    EXPECT_EQ(big->ReadAll(), pattern(5000, 2));
    EXPECT_EQ(empty->Size(), 0u);
    // Reads across sector boundaries, and reads that end past the stream.
    char buf[300];
    ASSERT_TRUE(big->ReadAt(400, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, sizeof buf), pattern(5000, 2).substr(400, 300));
    ASSERT_TRUE(small->ReadAt(50, buf, 50));
    EXPECT_EQ(std::string(buf, 50), pattern(100, 1).substr(50));
    EXPECT_FALSE(small->ReadAt(51, buf, 50));
    EXPECT_FALSE(big->ReadAt(~0ull - 4, buf, 10));
    EXPECT_FALSE(file.OpenStream(CompoundRoot, u"Missing"));
    EXPECT_FALSE(file.OpenStorage(CompoundRoot, u"Small"));  // a stream is no storage
  }
}

TEST(CompoundFile, ReadsALinkPastTheDirectoryAsNoLink) {
  TBuiltFile built = sample(3);
  built.Put32(built.EntryOffset(1) + 0x44, 4000);
  TCompoundFile file;
  ASSERT_TRUE(file.Open(built.Image)) << file.Error();
  EXPECT_EQ(file.Children(CompoundRoot).size(), 3u);
}

TEST(CompoundFile, FindsStreamsInsideStorages) {
  TBuiltFile built = BuildCompoundFile(3, {{u"ObjectPool", ""}, {u"Inner", pattern(70, 3)}});
  // Entry 1 becomes a storage whose child is entry 2.
  built.Image[built.EntryOffset(1) + 0x42] = 1;
  built.Put32(built.EntryOffset(1) + 0x48, 0xFFFFFFFF);
  built.Put32(built.EntryOffset(1) + 0x4C, 2);
  TCompoundFile file;
  ASSERT_TRUE(file.Open(built.Image)) << file.Error();
  EXPECT_FALSE(file.OpenStream(CompoundRoot, u"Inner"));
  const auto pool = file.OpenStorage(CompoundRoot, u"ObjectPool");
  ASSERT_TRUE(pool);
  const auto inner = file.OpenStream(*pool, u"Inner");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->ReadAll(), pattern(70, 3));
}

struct Damage {
  const char* name;
  std::function<void(TBuiltFile&)> damage;
};

// A damaged stream does not open (entry 1 "Small" in the mini stream, entry 2
// "Big" in sectors), while the others still do.
TEST(CompoundFile, RefusesDamagedStreams) {
  const Damage cases[] = {
      {"stream chain loops", [](TBuiltFile& f) { f.SetFat(f.Starts[1], f.Starts[1]); }},
      {"stream chain ends early", [](TBuiltFile& f) { f.SetFat(f.Starts[1], 0xFFFFFFFE); }},
      {"stream sector outside the file", [](TBuiltFile& f) { f.Put32(f.EntryOffset(2) + 0x74, 0x00FFFFFF); }},
      {"stream size beyond the file", [](TBuiltFile& f) { f.Put32(f.EntryOffset(2) + 0x78, 0x7FFFFFFF); }},
      {"stream size of 4 GB", [](TBuiltFile& f) { f.Put32(f.EntryOffset(2) + 0x78, 0xFFFFFFFF); }},
      {"mini chain loops", [](TBuiltFile& f) { f.SetMiniFat(f.Starts[0], f.Starts[0]); }},
      {"mini sector outside the mini stream", [](TBuiltFile& f) { f.SetMiniFat(f.Starts[0], 5000); }},
  };
  for (int version : {3, 4}) {
    for (const Damage& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
      TBuiltFile built = sample(version);
      c.damage(built);
      TCompoundFile file;
      ASSERT_TRUE(file.Open(built.Image)) << file.Error();
      const bool smallOk = file.OpenStream(CompoundRoot, u"Small").has_value();
      EXPECT_EQ(smallOk, file.StreamError().empty());
      const bool bigOk = file.OpenStream(CompoundRoot, u"Big").has_value();
      EXPECT_EQ(bigOk, file.StreamError().empty());
      EXPECT_FALSE(smallOk && bigOk);
      EXPECT_TRUE(smallOk || bigOk);  // the other one is untouched
    }
  }
}

// Every damage to the container gives an error, never a loop or a read
// outside the image.
TEST(CompoundFile, RefusesHostileFiles) {
  const Damage cases[] = {
      {"not a compound file", [](TBuiltFile& f) { f.Image[0] = 'X'; }},
      {"sector shift 30", [](TBuiltFile& f) { f.Put16(0x1E, 30); }},
      {"FAT sector outside the file", [](TBuiltFile& f) { f.Put32(0x4C, 99999); }},
      {"directory start outside the file", [](TBuiltFile& f) { f.Put32(0x30, 0xFFFFF0); }},
      {"directory cycle through a sibling", [](TBuiltFile& f) { f.Put32(f.EntryOffset(3) + 0x48, 1); }},
      {"directory cycle through the root", [](TBuiltFile& f) { f.Put32(f.EntryOffset(1) + 0x44, 0); }},
      {"root of the wrong type", [](TBuiltFile& f) { f.Image[f.EntryOffset(0) + 0x42] = 1; }},
      {"DIFAT chain loops",
       [](TBuiltFile& f) {
         for (int i = 0; i < 109; ++i) f.Put32(0x4C + 4 * i, 0);
         f.Put32(0x44, f.MiniStreamSector);
         f.Put32(0x48, 1000);
         f.Put32(f.SectorOffset(f.MiniStreamSector) + f.SectorSize - 4, f.MiniStreamSector);
       }},
      {"DIFAT sector outside the file",
       [](TBuiltFile& f) {
         for (int i = 0; i < 109; ++i) f.Put32(0x4C + 4 * i, 0);
         f.Put32(0x44, 77777);
         f.Put32(0x48, 1);
       }},
  };
  for (int version : {3, 4}) {
    for (const Damage& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
      TBuiltFile built = sample(version);
      c.damage(built);
      TCompoundFile file;
      EXPECT_FALSE(file.Open(built.Image));
      EXPECT_FALSE(file.Error().empty());
    }
  }
}

// Containers whose directory, mini FAT or mini stream chain breaks off are
// read as far as the chain is sound, as other readers do, and say what is
// wrong; the small stream inside the sound part still reads.
TEST(CompoundFile, DamagedContainerChainsReadAsFarAsTheyAreSound) {
  const Damage cases[] = {
      {"directory chain loops", [](TBuiltFile& f) { f.SetFat(f.DirSector, f.DirSector); }},
      {"mini FAT chain loops", [](TBuiltFile& f) { f.SetFat(f.MiniFatSector, f.MiniFatSector); }},
      {"mini stream longer than its chain", [](TBuiltFile& f) { f.Put32(f.EntryOffset(0) + 0x78, 100000); }},
  };
  for (int version : {3, 4}) {
    for (const Damage& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
      TBuiltFile built = sample(version);
      c.damage(built);
      TCompoundFile file;
      ASSERT_TRUE(file.Open(built.Image)) << file.Error();
      EXPECT_FALSE(file.Damage().empty());
      const auto small = file.OpenStream(CompoundRoot, u"Small");
      ASSERT_TRUE(small) << file.StreamError();
      EXPECT_EQ(small->ReadAll(), pattern(100, 1));
    }
  }
}

// A stream whose chain breaks off does not open, but can be recovered: the
// part before the break reads, the rest is counted as lost.
TEST(CompoundFile, RecoveredStreamsGiveTheirSoundPart) {
  struct Case {
    const char* name;
    std::function<void(TBuiltFile&)> damage;
    std::uint64_t readable;  // of "Big" (5000 bytes in 512-byte sectors)
  };
  const Case cases[] = {
      {"chain ends after two sectors", [](TBuiltFile& f) { f.SetFat(f.Starts[1] + 1, 0xFFFFFFFE); }, 1024},
      {"chain loops back after three", [](TBuiltFile& f) { f.SetFat(f.Starts[1] + 2, f.Starts[1]); }, 1536},
      {"chain leaves the file after one", [](TBuiltFile& f) { f.SetFat(f.Starts[1], 0x00FFFFFF); }, 512},
      {"whole", [](TBuiltFile&) {}, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBuiltFile built = sample(3);
    c.damage(built);
    TCompoundFile file;
    ASSERT_TRUE(file.Open(built.Image)) << file.Error();
    EXPECT_EQ(file.OpenStream(CompoundRoot, u"Big").has_value(), c.readable == 5000);
    const auto big = file.RecoverStream(CompoundRoot, u"Big");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->Size(), 5000u);
    EXPECT_EQ(big->Lost(), 5000 - c.readable);
    EXPECT_EQ(file.StreamError().empty(), c.readable == 5000);
    const std::string gaps = big->ReadWithGaps();
    EXPECT_EQ(gaps.substr(0, c.readable), pattern(5000, 2).substr(0, c.readable));
    EXPECT_EQ(gaps.substr(c.readable), std::string(5000 - c.readable, '\0'));
    char buf[16];
    EXPECT_EQ(big->ReadAt(c.readable - 16, buf, 16), true);
    EXPECT_FALSE(big->ReadAt(c.readable - 15, buf, 16));  // past the readable part
    EXPECT_EQ(big->ReadAll().empty(), c.readable < 5000);
  }
  // A damaged stream that claims more than the file holds is cut to the
  // file's size: its lost part never needs more memory than the file.
  TBuiltFile built = sample(3);
  built.Put32(built.EntryOffset(2) + 0x78, 0xF0000000);
  TCompoundFile file;
  ASSERT_TRUE(file.Open(built.Image)) << file.Error();
  const auto big = file.RecoverStream(CompoundRoot, u"Big");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->Size(), built.Image.size());
  EXPECT_EQ(big->ReadWithGaps().substr(0, 5000), pattern(5000, 2));
}

TEST(CompoundFile, TruncatedFileFailsOnlyWhereBytesAreMissing) {
  const TBuiltFile built = sample(3);
  for (std::size_t cut : {0, 100, 511, 600}) {
    SCOPED_TRACE(cut);
    TCompoundFile file;
    EXPECT_FALSE(file.Open(std::string_view(built.Image).substr(0, cut)));
  }
  // Without the end of the large stream, the rest still reads.
  TCompoundFile cutFile;
  ASSERT_TRUE(cutFile.Open(std::string_view(built.Image).substr(0, built.Image.size() - 600)));
  EXPECT_FALSE(cutFile.OpenStream(CompoundRoot, u"Big"));
  EXPECT_TRUE(cutFile.OpenStream(CompoundRoot, u"Small"));
  // The last stream's last sector may be cut after its last byte.
  TBuiltFile exact = BuildCompoundFile(3, {{u"Big", pattern(5000, 2)}});
  exact.Image.resize(exact.Image.size() - (512 - 5000 % 512));
  TCompoundFile file;
  ASSERT_TRUE(file.Open(exact.Image)) << file.Error();
  EXPECT_EQ(file.OpenStream(CompoundRoot, u"Big")->ReadAll(), pattern(5000, 2));
  // But not a sector in the middle of a chain: start the chain at that cut
  // sector and end it one sector earlier.
  const std::uint32_t first = exact.Starts[0], last = first + 9;
  exact.Put32(exact.EntryOffset(1) + 0x74, last);
  exact.SetFat(last, first);
  exact.SetFat(last - 1, 0xFFFFFFFE);
  TCompoundFile rewired;
  ASSERT_TRUE(rewired.Open(exact.Image)) << rewired.Error();
  EXPECT_FALSE(rewired.OpenStream(CompoundRoot, u"Big"));
}

TEST(SummaryInformation, ReadsCodePageAndStrings) {
  const std::string set = cfbtest::BuildSummaryInformation(
      65001, {{PIDSI_TITLE, "Title"}, {PIDSI_AUTHOR, "Ann \xC3\xA9"}, {PIDSI_LASTAUTHOR, ""}});
  const TBuiltFile built = BuildCompoundFile(3, {{u"\x0005SummaryInformation", set}});
  TCompoundFile file;
  ASSERT_TRUE(file.Open(built.Image)) << file.Error();
  TSummaryInformation info;
  ASSERT_TRUE(ReadSummaryInformation(file, info));
  EXPECT_TRUE(info.HasCodePage);
  EXPECT_EQ(info.CodePage, 65001);
  EXPECT_EQ(info.Strings.at(PIDSI_TITLE), "Title");
  EXPECT_EQ(info.Strings.at(PIDSI_AUTHOR), "Ann \xC3\xA9");
  EXPECT_EQ(info.Strings.at(PIDSI_LASTAUTHOR), "");
  EXPECT_EQ(info.Strings.count(PIDSI_SUBJECT), 0u);
}

TEST(SummaryInformation, SkipsPropertiesThatDoNotFit) {
  std::string set = cfbtest::BuildSummaryInformation(1252, {{PIDSI_TITLE, "Title"}, {PIDSI_SUBJECT, "Subject"}});
  // The title's length runs past the section; its offset table entry sits
  // after the code page's (header 48 bytes, section size and count 8).
  const std::size_t titleOffset = 48 + static_cast<std::uint8_t>(set[48 + 8 + 8 + 4]);
  set[titleOffset + 4] = '\x7F';
  set[titleOffset + 7] = '\x7F';
  TSummaryInformation info;
  ASSERT_TRUE(ParseSummaryInformation(set, info));
  EXPECT_EQ(info.CodePage, 1252);
  EXPECT_EQ(info.Strings.count(PIDSI_TITLE), 0u);
  EXPECT_EQ(info.Strings.at(PIDSI_SUBJECT), "Subject");
  // Cut anywhere, the set never reads past its bytes.
  for (std::size_t cut = 0; cut < set.size(); ++cut) ParseSummaryInformation(std::string_view(set).substr(0, cut), info);
  EXPECT_FALSE(ParseSummaryInformation("", info));
}
