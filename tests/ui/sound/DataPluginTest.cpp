// The data plugin container on small files written by the test: signatures,
// chains that end exactly at or one byte past their range, empty and
// duplicate names, case-sensitive look-ups, sizes smaller than an element's
// header, nested ranges, and where a plugin named in the settings is found.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/shell/sound/DataPlugin.h"

namespace {

// These tests write small binary files into a temporary folder, open them with TDataPlugin and
// compare the element list, or the messages shown, with what the bytes should give. A file is the
// four-byte signature followed by a chain of elements, and the helpers below build either honest
// elements or ones whose size field lies. The fixture puts a recording message host in place, so
// an error question is answered by the test and its text can be compared. Nested chains are read
// by building a TDPElementList on an element of the outer list.
constexpr std::uint32_t Signature = 0xAFE54C04;

// Puts the lowest byte first on any host: 0x12345678 becomes 78 56 34 12. The cast to unsigned
// keeps the shifts well defined for negative sizes, so -6 becomes FA FF FF FF.
std::string Int32(std::int32_t V) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(V) >> (8 * i)) & 0xFF);
  return s;
}

// An element with its size computed, or given (to break it).
std::string Element(const std::string& Name, const std::string& Data, std::uint8_t Kind = 1) {
  // The size counts the kind byte, the name length byte, the name and the data, but not its own
  // four bytes. Element("A", "x") therefore stores 2 + 1 + 1 = 4 and takes 8 bytes in the file.
  // The name length is a single byte, so a name must stay within 255 characters.
  return Int32(static_cast<std::int32_t>(2 + Name.size() + Data.size())) + static_cast<char>(Kind) +
         static_cast<char>(Name.size()) + Name + Data;
}
// Writes the given size unchecked, while the name length and the data stay true, so only the chain
// arithmetic is broken.
std::string ElementWithSize(std::int32_t Size, const std::string& Name, const std::string& Data) {
  return Int32(Size) + '\1' + static_cast<char>(Name.size()) + Name + Data;
}

class DataPlugin : public ::testing::Test {
 protected:
  // The earlier host is kept because Host is a member of the fixture: TearDown has to put the old
  // one back before Host is destroyed.
  void SetUp() override { Previous = SetMessageBoxHost(&Host); }
  void TearDown() override { SetMessageBoxHost(Previous); }
  std::string Write(const std::string& Name, const std::string& Bytes) {
    // Static, so one folder serves every call in the run, and writing the same name again replaces
    // the earlier file.
    static const std::filesystem::path folder = testsupport::TempDir("dataplugin");
    const std::string path = (folder / Name).string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the caller opens the path.
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }
  testsupport::TRecordingHost Host{mrCancel};
  TMessageBoxHost* Previous = nullptr;
};

// Covers the smallest legal inputs: a chain of no elements, and an element of size 2, which is
// just the kind byte and a zero name length.
TEST_F(DataPlugin, ChainsThatFitTheirRangeOpen) {
  const struct {
    const char* Case;
    std::string Bytes;
    std::size_t Elements;
  } cases[] = {
      {"signature only", Int32(Signature), 0},
      {"one element", Int32(Signature) + Element("Name", "Basic"), 1},
      {"ends exactly at the end", Int32(Signature) + Element("A", "x") + Element("B", "yy"), 2},
      {"empty name, no data", Int32(Signature) + ElementWithSize(2, "", ""), 1},
  };
  for (const auto& c : cases) {
    TDataPlugin plugin;
    ASSERT_TRUE(plugin.Open(Write("ok.qsn", c.Bytes), Signature)) << c.Case;
    ASSERT_TRUE(plugin.Elements) << c.Case;
    EXPECT_EQ(plugin.Elements->Items.size(), c.Elements) << c.Case;
  }
  // Checked once after the loop: none of the good files may have caused a message.
  EXPECT_TRUE(Host.Shown.empty());
}

// Each case breaks one rule of the chain. Size 5 for "A" and "x" claims one byte more than the 4
// present, and size 2 for "Name" is less than the 2 + 4 its header and name need. The undersized
// and negative cases are followed by a whole element B, so the file does not simply end behind the
// bad size.
TEST_F(DataPlugin, BrokenFilesAreNotValidPlugins) {
  const struct {
    const char* Case;
    std::string Bytes;
  } cases[] = {
      {"empty file", ""},
      {"shorter than the signature", Int32(Signature).substr(0, 3)},
      {"wrong signature", Int32(0x12345678) + Element("A", "x")},
      {"last element one byte past the end", Int32(Signature) + ElementWithSize(5, "A", "x")},
      {"size below 2 + name length", Int32(Signature) + ElementWithSize(2, "Name", "") + Element("B", "")},
      {"negative size", Int32(Signature) + ElementWithSize(-6, "", "") + Element("B", "")},
      {"size 0", Int32(Signature) + ElementWithSize(0, "", "") + Element("B", "")},
      {"header cut short", Int32(Signature) + Element("A", "x") + std::string("\x02\0\0", 3)},
  };
  for (const auto& c : cases) {
    // The comparison below expects exactly one message, so those of the earlier cases have to go
    // first.
    Host.Shown.clear();
    const std::string path = Write("bad.qsn", c.Bytes);
    TDataPlugin plugin;
    EXPECT_FALSE(plugin.Open(path, Signature)) << c.Case;
    EXPECT_FALSE(plugin.Elements) << c.Case;
    EXPECT_EQ(Host.Shown, (std::vector<std::string>{"File \"" + path + "\" is not a valid data plugin"})) << c.Case;
  }
}

TEST_F(DataPlugin, NamesAreFoundExactlyAndFirst) {
  // The nameless element stands between the two called "Sound", so it must be stepped over
  // correctly for the second one to be listed. The checks by index below rely on this order.
  const std::string bytes = Int32(Signature) + Element("Sound", "first") + ElementWithSize(2, "", "") +
                            Element("Sound", "second") + Element("Empty", "");
  TDataPlugin plugin;
  ASSERT_TRUE(plugin.Open(Write("names.qsn", bytes), Signature));
  const TDPElementList& list = *plugin.Elements;
  ASSERT_EQ(list.Items.size(), 4u);
  EXPECT_EQ(list.Items[1]->Name, "");
  EXPECT_EQ(list.Items[1]->DataSize(), 0);
  // Filled beforehand to show that reading an element without data clears the string and does not
  // leave or extend the old text.
  std::string text = "stale";
  list.Items[1]->ReadText(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(list.ReadText("Sound", "-"), "first");  // duplicates: the first
  EXPECT_EQ(list.ReadText("SOUND", "-"), "-");      // case counts
  EXPECT_EQ(list.ReadText("sound", "none"), "none");
  // An element that exists but holds nothing gives the empty string; the fallback is for names
  // that are not found.
  EXPECT_EQ(list.ReadText("Empty", "-"), "");
  EXPECT_EQ(list.Find("Missing"), nullptr);
  EXPECT_EQ(list.Items[0]->Kind, 1);
}

TEST_F(DataPlugin, NestedChainsAreListedOnRequest) {
  const std::string inner = Element("Name", "Click") + Element("Wav", "RIFF....");
  // Claims 40 bytes where only 2 + 3 + 4 = 9 follow, so this inner chain runs past the end of its
  // element.
  const std::string broken = Element("Name", "Click") + ElementWithSize(40, "Wav", "RIFF");
  const std::string bytes = Int32(Signature) + Element("Event", inner) + Element("Bad", broken);
  TDataPlugin plugin;
  // Opening succeeds although "Bad" is broken inside: only the outer chain is walked here, and its
  // sizes are right.
  ASSERT_TRUE(plugin.Open(Write("nested.qsn", bytes), Signature));
  TDPElementList events(*plugin.Elements->Find("Event"));
  ASSERT_EQ(events.Items.size(), 2u);
  EXPECT_EQ(events.ReadText("Name", ""), "Click");
  // Exactly as long as the data of "Wav", with no room for a terminating zero, so the string below
  // is built with an explicit length.
  char wave[8];
  EXPECT_EQ(events.Find("Wav")->ReadData(wave), 8);
  EXPECT_EQ(std::string(wave, 4), "RIFF");
  // Reads come in any order: each seeks on its own.
  EXPECT_EQ(events.ReadText("Wav", ""), "RIFF....");
  EXPECT_EQ(events.ReadText("Name", ""), "Click");
  // A nested overrun is the reader's to report.
  EXPECT_THROW(TDPElementList(*plugin.Elements->Find("Bad")), EAbort);
}

TEST_F(DataPlugin, AMissingFileAsksRetryOrCancel) {
  const std::string path = (testsupport::TempDir("dataplugin") / "missing.qsn").string();
  // The first failure is answered with Retry and the second with Cancel, so the file is tried
  // twice and the same question is recorded twice.
  Host.Answers = {mrRetry, mrCancel};
  TDataPlugin plugin;
  EXPECT_FALSE(plugin.Open(path, Signature));
  EXPECT_EQ(Host.Shown, (std::vector<std::string>(2, "Cannot open file \"" + path + "\".")));
  // Retry after the file appeared opens it.
  TDataPlugin again;
  int asked = 0;
  testsupport::TRecordingHost writer{mrRetry};
  // Runs while the question is being asked, so the file exists by the time Retry is answered and
  // the second attempt finds it. One call to it proves that a single retry was enough.
  writer.OnAsk = [&] {
    ++asked;
    std::ofstream(path, std::ios::binary) << Int32(Signature);
  };
  SetMessageBoxHost(&writer);
  EXPECT_TRUE(again.Open(path, Signature));
  EXPECT_EQ(asked, 1);
  // The writer is a local object, so the fixture's host has to be back before the test returns.
  SetMessageBoxHost(&Host);
}

TEST_F(DataPlugin, SchemesNamedInTheSettingsAreFoundInTheDocumentsFolder) {
  std::string folder;
  GetProgramFolder(4, folder);
  ASSERT_FALSE(folder.empty());
  // The name is appended directly, so the folder must come back with its separator at the end.
  const std::string inFolder = folder + "Resolve-test.qsn";
  std::ofstream(inFolder, std::ios::binary) << Int32(Signature);
  const std::string elsewhere = Write("Elsewhere.qsn", Int32(Signature));
  const struct {
    std::string Name, Expected;
  } cases[] = {
      {elsewhere, elsewhere},                                   // an existing file stays
      {"Resolve-test.qsn", inFolder},                           // a bare name
      {"/gone/away/Resolve-test.qsn", inFolder},                // a path that no longer exists
      {"C:\\Old\\Resolve-test.qsn", inFolder},                  // a stored Windows-style path
      {"/gone/away/Unknown.qsn", "/gone/away/Unknown.qsn"},     // nowhere: unchanged
      {"/gone/away/", "/gone/away/"},
  };
  // A name that exists is returned as it stands. Otherwise the part after the last slash or
  // backslash is looked for in the folder, and if that fails too the name comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(ResolveDataPluginFileName(c.Name), c.Expected) << c.Name;
  // This file lies outside the test's temporary folder, so it is removed by hand. The checks above
  // are EXPECT, which lets a failed case still reach this line.
  std::remove(inFolder.c_str());
}

}  // namespace
