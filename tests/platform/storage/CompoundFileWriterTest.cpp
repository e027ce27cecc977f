// Compound files we write, read back through our reader: streams on both
// sides of the mini-stream cut-off, a FAT long enough for DIFAT sectors,
// storages with many children in a sound red-black tree, and the
// summary-information property set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/storage/CompoundFile.h"
#include "platform/storage/CompoundFileWriter.h"
#include "platform/storage/PropertySet.h"

namespace {

std::string payload(std::size_t n, int salt) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + salt + i / 509) & 0xFF);
  return s;
}

std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(s[at + k]);
  return v;
}

// Checks the red-black rules of one storage's sibling tree as written:
// ordered names (by length, then upper case), no red child of a red node,
// the same number of black nodes on every path. Gives the black height.
int blackHeight(const std::string& image, std::uint32_t id, std::uint8_t parentColour) {
  if (id == 0xFFFFFFFF) return 1;
  const std::size_t e = 512 * (1 + get32(image, 0x30)) + 128 * std::size_t(id);
  const auto colour = static_cast<std::uint8_t>(image[e + 0x43]);
  EXPECT_FALSE(colour == 0 && parentColour == 0) << "red under red at entry " << id;
  const int left = blackHeight(image, get32(image, e + 0x44), colour);
  const int right = blackHeight(image, get32(image, e + 0x48), colour);
  EXPECT_EQ(left, right) << "entry " << id;
  return left + (colour == 1 ? 1 : 0);
}

}  // namespace

TEST(CompoundFileWriter, StreamsOnBothSidesOfTheCutOffReadBack) {
  TCompoundFileWriter w;
  const struct {
    const char16_t* Name;
    std::size_t Size;
  } streams[] = {{u"Empty", 0}, {u"One", 1}, {u"Mini", 4095}, {u"Cutoff", 4096}, {u"Big", 70000}, {u"Odd", 513}};
  for (int i = 0; const auto& s : streams) w.Data(w.AddStream(TCompoundFileWriter::Root, s.Name)) = payload(s.Size, i++);
  const std::string image = w.Image();
  EXPECT_EQ(image.size(), w.FileSize());
  EXPECT_EQ(image.size() % 512, 0u);
  TCompoundFile file;
  ASSERT_TRUE(file.Open(image)) << file.Error();
  EXPECT_EQ(file.MajorVersion(), 3);
  for (int i = 0; const auto& s : streams) {
    SCOPED_TRACE(std::string(s.Name, s.Name + std::char_traits<char16_t>::length(s.Name)));
    const auto stream = file.OpenStream(CompoundRoot, s.Name);
    ASSERT_TRUE(stream) << file.StreamError();
    EXPECT_EQ(stream->ReadAll(), payload(s.Size, i++));
  }
  blackHeight(image, file.Entry(CompoundRoot).Child, 1);
}

TEST(CompoundFileWriter, LongFatIsListedByDifatSectors) {
  // More than 109 FAT sectors: 109 × 128 sectors of 512 bytes is about 7 MB.
  TCompoundFileWriter w;
  w.Data(w.AddStream(TCompoundFileWriter::Root, u"Large")) = payload(8'000'000, 5);
  w.Data(w.AddStream(TCompoundFileWriter::Root, u"Small")) = payload(300, 6);
  const std::string image = w.Image();
  EXPECT_GT(get32(image, 0x2C), 109u);  // FAT sectors
  EXPECT_GE(get32(image, 0x48), 1u);     // DIFAT sectors
  TCompoundFile file;
  ASSERT_TRUE(file.Open(image)) << file.Error();
  const auto large = file.OpenStream(CompoundRoot, u"Large");
  ASSERT_TRUE(large) << file.StreamError();
  EXPECT_EQ(large->ReadAll(), payload(8'000'000, 5));
  EXPECT_EQ(file.OpenStream(CompoundRoot, u"Small")->ReadAll(), payload(300, 6));
}

// A FAT whose list of sectors in the header ends early: the FAT marks its
// own sectors, so the missing ones are found and every stream reads.
TEST(CompoundFileWriter, AFatListThatEndsEarlyIsCompletedFromTheFatsMarks) {
  TCompoundFileWriter w;
  w.Data(w.AddStream(TCompoundFileWriter::Root, u"Large")) = payload(300'000, 7);
  w.Data(w.AddStream(TCompoundFileWriter::Root, u"Small")) = payload(300, 8);
  std::string image = w.Image();
  const std::uint32_t fatSectors = get32(image, 0x2C);
  ASSERT_GE(fatSectors, 4u);
  for (std::uint32_t k : {fatSectors - 1, fatSectors - 2})
    for (int b = 0; b < 4; ++b) image[0x4C + 4 * k + b] = '\xFF';
  TCompoundFile file;
  ASSERT_TRUE(file.Open(image)) << file.Error();
  EXPECT_FALSE(file.Damage().empty());
  const auto large = file.OpenStream(CompoundRoot, u"Large");
  ASSERT_TRUE(large) << file.StreamError();
  EXPECT_EQ(large->ReadAll(), payload(300'000, 7));
  EXPECT_EQ(file.OpenStream(CompoundRoot, u"Small")->ReadAll(), payload(300, 8));
}

TEST(CompoundFileWriter, StoragesKeepChildrenInASoundTree) {
  for (int count : {1, 2, 3, 7, 8, 20, 64}) {
    SCOPED_TRACE(count);
    TCompoundFileWriter w;
    const std::uint32_t storage = w.AddStorage(TCompoundFileWriter::Root, u"ObjectPool");
    for (int i = 0; i < count; ++i) {
      // Names of different lengths and cases, added out of order.
      const std::string name = std::string(static_cast<std::size_t>(1 + (i * 7) % 5), 'a' + static_cast<char>(i % 26)) +
                               std::to_string(count - i);
      w.Data(w.AddStream(storage, std::u16string(name.begin(), name.end()))) = payload(10 + static_cast<std::size_t>(i), i);
    }
    const std::string image = w.Image();
    TCompoundFile file;
    ASSERT_TRUE(file.Open(image)) << file.Error();
    const auto pool = file.OpenStorage(CompoundRoot, u"objectpool");
    ASSERT_TRUE(pool);
    const auto children = file.Children(*pool);
    ASSERT_EQ(children.size(), static_cast<std::size_t>(count));
    // In-order walk gives the format's order of names.
    for (std::size_t k = 1; k < children.size(); ++k) {
      const auto& a = file.Entry(children[k - 1]).Name;
      const auto& b = file.Entry(children[k]).Name;
      EXPECT_TRUE(a.size() < b.size() || (a.size() == b.size() && a < b));
    }
    blackHeight(image, file.Entry(*pool).Child, 1);
  }
}

TEST(CompoundFileWriter, RefusesBadNames) {
  TCompoundFileWriter w;
  w.AddStream(TCompoundFileWriter::Root, u"WordDocument");
  EXPECT_THROW(w.AddStream(TCompoundFileWriter::Root, u"worddocument"), std::invalid_argument);
  EXPECT_THROW(w.AddStream(TCompoundFileWriter::Root, u""), std::invalid_argument);
  EXPECT_THROW(w.AddStream(TCompoundFileWriter::Root, std::u16string(32, u'x')), std::invalid_argument);
  EXPECT_THROW(w.AddStream(1, u"Inner"), std::invalid_argument);  // a stream holds no children
}

TEST(CompoundFileWriter, SummaryInformationReadsBack) {
  TCompoundFileWriter w;
  w.Data(w.AddStream(TCompoundFileWriter::Root, u"\x0005SummaryInformation")) =
      BuildSummaryInformation(65001, {{PIDSI_TITLE, "Über"}, {PIDSI_AUTHOR, "Ann"}, {PIDSI_LASTAUTHOR, ""},
                                      {PIDSI_APPNAME, "odd length"}});
  TCompoundFile file;
  const std::string image = w.Image();
  ASSERT_TRUE(file.Open(image)) << file.Error();
  TSummaryInformation info;
  ASSERT_TRUE(ReadSummaryInformation(file, info));
  EXPECT_TRUE(info.HasCodePage);
  EXPECT_EQ(info.CodePage, 65001);
  EXPECT_EQ(info.Strings[PIDSI_TITLE], "Über");
  EXPECT_EQ(info.Strings[PIDSI_AUTHOR], "Ann");
  EXPECT_EQ(info.Strings[PIDSI_LASTAUTHOR], "");
  EXPECT_EQ(info.Strings[PIDSI_APPNAME], "odd length");
}
