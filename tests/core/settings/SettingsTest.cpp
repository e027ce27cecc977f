/*
 * Round-trips settings through two kinds of store, a registry and an ini file, and checks the file
 * lists and integer parsing that go with them. Tests that use Backends fill a store from "writer",
 * flush and destroy it, then read through a second store from "reader", so values must pass
 * through their stored form. OpenSection picks the section that plain reads and writes use, and
 * reading a long string or binary value moves it to that value's own section, so call order
 * matters. The loaded hive, XDG_CONFIG_HOME, the portable path context and the file size limit
 * belong to the whole process, so tests set them up or put them back around their use.
 */
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/settings/Settings.h"
#include "core/utils/Utils.h"
#include "platform/nls/CodePages.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Section names are appended to this as they stand, so it must end in a backslash: "General"
// becomes "\Software\Quillora Word Processor\General".
const std::string kProgramKey = "\\Software\\Quillora Word Processor\\";

// Writes with one store and reads with a fresh one, as two runs of the program
// would: the registry (its hive unloaded in between) and the ini file.
struct StoreBackend {
  // Tests also compare this text to pick expectations that hold for one store alone, so renaming a
  // backend silently turns those branches off.
  const char* name;
  std::function<std::unique_ptr<TSettingsStorage>()> writer;
  std::function<std::unique_ptr<TSettingsStorage>()> reader;
};

// The test name goes into the folders and the registry key, so each caller needs a name of its
// own. The hive is unloaded before the config folder changes, so that a hive loaded for an earlier
// test is not carried into this one.
std::vector<StoreBackend> Backends(const std::string& test) {
  // The registry file of this test process only.
  RegUnloadUserHive();
  setenv("XDG_CONFIG_HOME", testsupport::TempDir("config-" + test).c_str(), 1);
  const std::string ini = (testsupport::TempDir("settings-" + test) / "Quillora.ini").string();
  const std::string key = "Software\\QuilloraTest\\" + test;
  RegDeleteTreeW(HKEY_CURRENT_USER, AnsiToWide(key).c_str());
  // Captures by value, because the returned functions run after this function's locals are gone.
  auto reg = [key]() {
    auto s = std::make_unique<TRegistryEx>();
    s->Prefix = "\\" + key + "\\";
    return std::unique_ptr<TSettingsStorage>(std::move(s));
  };
  return {
      {"registry", reg,
       [reg]() {
         // Without this unload the reader could be served from the hive the writer left in memory,
         // and the test would prove nothing about what was stored.
         RegUnloadUserHive();
         return reg();
       }},
      {"ini",
       [ini]() {
         // A store opened with 1 writes its file on Flush or when destroyed. The reader passes 0,
         // so it leaves the file alone.
         auto s = std::make_unique<TIniFile>(ini, 1);
         s->Prefix = kProgramKey;
         return std::unique_ptr<TSettingsStorage>(std::move(s));
       },
       [ini]() {
         auto s = std::make_unique<TIniFile>(ini, 0);
         s->Prefix = kProgramKey;
         return std::unique_ptr<TSettingsStorage>(std::move(s));
       }},
  };
}

}  // namespace

// Limits apply when reading, not when writing: 99 is stored as it is and becomes 30 when read with
// the range 0 to 30. A default is returned untouched, so an absent value with default 99 gives 99
// under the same range.
TEST(Settings, IntegersAreClampedAndDefaultsKept) {
  for (const auto& b : Backends("ints")) {
    {
      // The inner block destroys the writer before the reader is made, here and in the tests
      // below.
      auto w = b.writer();
      w->OpenSection("General");
      w->WriteInteger("Big", 99);
      w->WriteInteger("Small", -3);
      w->WriteInteger("Inside", 17);
      w->WriteInteger("Min", INT32_MIN);
      w->WriteBool("Yes", true);
      w->WriteBool("No", false);
      w->WriteString("Text", "abc");
      w->WriteInteger("AtDefault", 50);
      w->Flush();
    }
    auto r = b.reader();
    ASSERT_TRUE(r->SectionExists("General")) << b.name;
    EXPECT_FALSE(r->SectionExists("Nope")) << b.name;
    r->OpenSection("General");
    struct Case {
      const char* name;
      std::int32_t min, max, dflt, expected;
    };
    const Case cases[] = {
        {"Absent", 0, 30, 5, 5},      {"Big", 0, 30, 5, 30},        {"Small", 0, 30, 5, 0},
        {"Inside", 0, 30, 5, 17},     {"Min", -10, 10, 0, -10},     {"Absent", 0, 30, 99, 99},  // default unclamped
    };
    for (const auto& c : cases) EXPECT_EQ(r->ReadInteger(c.name, c.min, c.max, c.dflt), c.expected) << b.name << " " << c.name;
    EXPECT_TRUE(r->ReadBool("Yes", false)) << b.name;
    EXPECT_FALSE(r->ReadBool("No", true)) << b.name;
    EXPECT_TRUE(r->ReadBool("Absent", true)) << b.name;
    EXPECT_EQ(r->ReadString("Text", "x"), "abc") << b.name;
    EXPECT_EQ(r->ReadString("Absent", "x"), "x") << b.name;
    // The ini file keeps integers as text, so "abc" has to fail conversion and give the default.
    // The stored 50 is above the maximum of 30 but comes back whole because it equals the default.
    if (std::string(b.name) == "ini") {
      EXPECT_EQ(r->ReadInteger("Text", 0, 30, 5), 5);        // not a number
      EXPECT_EQ(r->ReadInteger("AtDefault", 0, 30, 50), 50);  // equal to the default: not clamped
    }
  }
}

// A long string gets a section of its own, holding "Count" and pieces named "0", "1" and so on.
// Without blanks, pieces are cut at 512 characters: 1300 gives 512, 512 and 276.
TEST(Settings, LongStringsAndPieces) {
  std::string noBlanks(1300, 'x');
  // The letters repeat every 26 characters, which does not divide 512, so the pieces start with
  // "a", "s" and "k". Swapped or repeated pieces would therefore show up in the comparison.
  for (size_t i = 0; i < noBlanks.size(); ++i) noBlanks[i] = static_cast<char>('a' + i % 26);
  // The 512th character (index 511) is a blank: the first piece runs on to
  // end between two characters above code 32 ("c" and "d").
  std::string blanks = std::string(511, 'a') + "  b c" + std::string(100, 'd');
  for (const auto& b : Backends("long")) {
    {
      auto w = b.writer();
      w->WriteLongString("NoBlanks", noBlanks);
      w->WriteLongString("Blanks", blanks);
      w->WriteLongString("Empty", "");
      w->WriteLongString("Short", "one piece");
      w->Flush();
    }
    auto r = b.reader();
    EXPECT_EQ(r->ReadLongString("NoBlanks", "dflt"), noBlanks) << b.name;
    // The default of -1 lies outside the range and is not clamped, so a missing "Count" could not
    // pass for a stored number.
    EXPECT_EQ(r->ReadInteger("Count", 0, 100, -1), 3) << b.name;  // the section stays open
    EXPECT_EQ(r->ReadString("0", "").size(), 512u);
    EXPECT_EQ(r->ReadString("1", "").size(), 512u);
    EXPECT_EQ(r->ReadString("2", "").size(), 276u);
    EXPECT_EQ(r->ReadLongString("Blanks", "dflt"), blanks) << b.name;
    EXPECT_EQ(r->ReadString("0", ""), std::string(511, 'a') + "  b c") << b.name;
    EXPECT_EQ(r->ReadString("1", ""), std::string(100, 'd')) << b.name;
    EXPECT_EQ(r->ReadLongString("Empty", "dflt"), "") << b.name;
    // An empty string is stored as a count of 0, which sets it apart from an absent one: the first
    // reads as "", the second as the default.
    EXPECT_EQ(r->ReadInteger("Count", -1, 100, -1), 0) << b.name;
    EXPECT_EQ(r->ReadLongString("Short", "dflt"), "one piece") << b.name;
    EXPECT_EQ(r->ReadLongString("Absent", "dflt"), "dflt") << b.name;
  }
}

// "Count" comes from stored data and may be nonsense. Neither a huge nor a negative count may be
// taken at its word, even when piece "0" exists; the whole value then reads as the default.
TEST(Settings, AbsurdLongStringCountReadsAsAbsent) {
  for (const auto& b : Backends("absurd")) {
    {
      auto w = b.writer();
      w->OpenSection("Huge");
      w->WriteInteger("Count", INT32_MAX);
      w->WriteString("0", "piece");
      w->OpenSection("Negative");
      w->WriteInteger("Count", -7);
      w->Flush();
    }
    auto r = b.reader();
    EXPECT_EQ(r->ReadLongString("Huge", "dflt"), "dflt") << b.name;
    EXPECT_EQ(r->ReadLongString("Negative", "dflt"), "dflt") << b.name;
  }
}

// Bytes are stored as lower-case hex digits, two to a byte, in numbered pieces like those of a
// long string. The optional second argument of ReadBinary receives how many bytes were really
// decoded, which can be less than the size of the result.
TEST(Settings, BinaryAndWideValues) {
  const std::uint8_t two[] = {0x0A, 0xFF};
  std::vector<std::uint8_t> big(700);
  // 7 is odd, so the products modulo 256 pass through all 256 byte values within the first 256
  // entries.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  // Mixes scripts that no single Windows ANSI code page covers, and U+1F600 takes two UTF-16
  // units, so a surrogate pair has to survive too.
  const std::u16string wide = u"Gr\u00FC\u00DFe \u0416 \U0001F600 \u4E2D";
  for (const auto& b : Backends("binary")) {
    {
      auto w = b.writer();
      w->WriteBinary("Two", two, 2);
      w->WriteBinary("Big", big.data(), static_cast<std::int32_t>(big.size()));
      w->OpenSection("General");
      w->WriteWideString("Wide", wide);
      w->WriteWideString("EmptyWide", u"");
      w->OpenSection("Broken");
      w->WriteInteger("Count", 1);
      // Six characters make a result of three bytes. "0a" decodes, "Z" stops the work, and the
      // valid "11" after it is not picked up again, so the count is 1.
      w->WriteString("0", "0aZZ11");
      w->Flush();
    }
    auto r = b.reader();
    r->OpenSection("Two");
    std::int32_t decoded = -1;
    EXPECT_EQ(r->ReadBinary("Two", &decoded), std::vector<std::uint8_t>({0x0A, 0xFF})) << b.name;
    EXPECT_EQ(decoded, 2);
    EXPECT_EQ(r->ReadString("0", ""), "0aff") << b.name;
    EXPECT_EQ(r->ReadInteger("Count", 0, 9, -1), 1) << b.name;
    EXPECT_EQ(r->ReadBinary("Big"), big) << b.name;
    // Read from "Big", the section ReadBinary has just left open. 700 bytes split into 256, 256
    // and 188.
    EXPECT_EQ(r->ReadInteger("Count", 0, 9, -1), 3) << b.name;  // 256 bytes per piece
    // Decoding stops at the first character that is not a hex digit; the rest is 0.
    EXPECT_EQ(r->ReadBinary("Broken", &decoded), std::vector<std::uint8_t>({0x0A, 0, 0})) << b.name;
    EXPECT_EQ(decoded, 1);
    EXPECT_TRUE(r->ReadBinary("Absent").empty());
    // The binary reads have moved the current section, so it must be opened again before plain
    // values are read.
    r->OpenSection("General");
    EXPECT_EQ(r->ReadWideString("Wide", u"d"), wide) << b.name;
    EXPECT_EQ(r->ReadWideString("EmptyWide", u"d"), u"") << b.name;
    EXPECT_EQ(r->ReadWideString("AbsentWide", u"d"), u"d") << b.name;
  }
}

TEST(Settings, EveryByteOfAStringSurvives) {
  std::string all;
  // Starts at 1, leaving out the zero byte. The range takes in line ends, "=", "%" and the escape
  // mark, which mean something in an ini file.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  for (const auto& b : Backends("bytes")) {
    {
      auto w = b.writer();
      w->OpenSection("General");
      w->WriteString("All", all);
      // Text that already looks escaped must come back letter for letter: "%41" may not turn into
      // "A".
      w->WriteString("Mark", std::string(1, TIniFile::EscapeMark) + "x%41");
      // Holds a CR LF pair, a lone LF and a lone CR at the end, so turning one kind of line end
      // into another would be noticed.
      w->WriteString("Lines", "a\r\nb\nc\r");
      w->Flush();
    }
    auto r = b.reader();
    r->OpenSection("General");
    EXPECT_EQ(r->ReadString("All", ""), all) << b.name;
    EXPECT_EQ(r->ReadString("Mark", ""), std::string(1, TIniFile::EscapeMark) + "x%41") << b.name;
    EXPECT_EQ(r->ReadString("Lines", ""), "a\r\nb\nc\r") << b.name;
  }
}

TEST(IniFile, FileFormat) {
  const fs::path dir = testsupport::TempDir("ini-format");
  const std::string file = (dir / "Quillora.ini").string();
  {
    TIniFile w(file, 1);
    w.Prefix = kProgramKey;
    w.OpenSection("General");
    w.WriteInteger("Zoom", 100);
    w.WriteBool("Flag", true);
    w.OpenSection("View");
    w.WriteString("Name", "a=b");
    w.WriteString("Addr", "1 Main St\r\nTown");
    w.Flush();
    // A blank line separates sections and nothing follows the last value. "a=b" needs no escape,
    // since the name ends at the first "=", while a line break makes the value start with the mark
    // byte and turns into %0D%0A. The literal is split after \x01 because the "1" of the address
    // would otherwise be read as part of the hex escape.
    EXPECT_EQ(w.GetText(),
              "[\\Software\\Quillora Word Processor\\General]\r\nZoom=100\r\nFlag=1\r\n\r\n"
              "[\\Software\\Quillora Word Processor\\View]\r\nName=a=b\r\nAddr=\x01" "1 Main St%0D%0ATown");
  }
  EXPECT_EQ(testsupport::ReadFile(file).substr(0, 47), "[\\Software\\Quillora Word Processor\\General]\r\nZo");

  // Reading: short lines dropped, repeated sections joined, lines without "=" dropped.
  std::ofstream(file, std::ios::binary) << "x=1\n[S]\na=1\nb\n[T]\r\nqq=\r\n[s]\nc=2\n==\n[Ux\nk = v \n";
  TIniFile r(file, 0);
  ASSERT_EQ(r.Sections.GetCount(), 3);
  EXPECT_EQ(r.Sections.Get(0), "S");
  EXPECT_EQ(r.Sections.Get(1), "T");
  EXPECT_EQ(r.Sections.Get(2), "U");  // the last character is dropped whatever it is
  r.OpenSection("S");
  ASSERT_NE(r.Current, nullptr);
  EXPECT_EQ(r.Current->Names.GetCount(), 2);
  EXPECT_EQ(r.ReadString("A", ""), "1");  // names ignore case
  EXPECT_EQ(r.ReadString("c", ""), "2");
  EXPECT_EQ(r.ReadString("b", "none"), "none");
  r.OpenSection("T");
  EXPECT_EQ(r.ReadString("qq", "none"), "");
  r.OpenSection("U");
  EXPECT_EQ(r.ReadString("k ", ""), " v ");  // nothing is trimmed
  r.OpenSection("Missing");
  EXPECT_EQ(r.Current, nullptr);
  EXPECT_EQ(r.ReadString("a", "d"), "d");

  // A missing file is an empty store.
  TIniFile none((dir / "none.ini").string(), 0);
  EXPECT_EQ(none.Sections.GetCount(), 0);
}

// A failed Flush must throw EFileError and leave the earlier file as it was, byte for byte.
TEST(IniFile, FailedWriteKeepsTheOldFileAndReports) {
  const fs::path dir = testsupport::TempDir("ini-fail");
  const std::string file = (dir / "Quillora.ini").string();
  {
    TIniFile w(file, 1);
    w.OpenSection("S");
    w.WriteString("a", "old");
  }  // written when destroyed
  const std::string before = testsupport::ReadFile(file);
  EXPECT_EQ(before, "[S]\r\na=old");
  {
    TIniFile w(file, 1);
    w.OpenSection("S");
    w.WriteString("a", std::string(100000, 'n'));
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the store can report.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowers the soft limit alone, since an unprivileged process could not raise a lowered hard
    // limit again. 4096 bytes is far below the 100000 being written.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(w.Flush(), EFileError);
    // This has to come before the block ends: with the limit lifted again, the destructor could
    // write the new text over the file compared below.
    w.Mode = 0;  // leave nothing for the destructor to write
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(testsupport::ReadFile(file), before);
  // A folder that cannot hold the file.
  TIniFile w((dir / "missing" / "x.ini").string(), 1);
  w.OpenSection("S");
  try {
    w.Flush();
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("x.ini"), std::string::npos);
  }
  // The folder is still missing, so the destructor must not try the write again.
  w.Mode = 0;
}

// "$" and "0x" both start a hex number, and hex may fill all 32 bits, so $FFFFFFFF is -1, while
// decimal 2147483648 is one too large and fails. Blanks are accepted in front but not behind.
TEST(IniFile, IntegerConversion) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"42", true, 42},       {"-42", true, -42},     {"+7", true, 7},           {"  5", true, 5},
      {"$1F", true, 31},      {"0x10", true, 16},     {"$FFFFFFFF", true, -1},   {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"5 ", false, 0}, {"", false, 0},
      {"abc", false, 0},      {"-", false, 0},        {"1e3", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    // After a failed conversion the content of v is left unchecked, so callers should not rely on
    // it.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// The base class works as a store that keeps nothing: writes are dropped, reads give the default
// and Flush still reports success.
TEST(Settings, NullStoreGivesDefaults) {
  TSettingsStorage s;
  s.OpenSection("General");
  s.WriteInteger("X", 3);
  EXPECT_FALSE(s.SectionExists("General"));
  EXPECT_EQ(s.ReadInteger("X", 0, 10, 7), 7);
  EXPECT_EQ(s.ReadLongString("L", "d"), "d");
  EXPECT_EQ(s.ReadWideString("W", u"w"), u"w");
  EXPECT_TRUE(s.Flush());
}

TEST(FileList, LoadSaveAndAdd) {
  for (const auto& b : Backends("filelist")) {
    {
      auto w = b.writer();
      w->OpenSection("Recent");
      // Larger than the 30 entries that follow, to show that Load stops at 30 whatever the stored
      // count says.
      w->WriteInteger("Count", 40);
      // Only "A" to "^" exist: registry names ignore case, so "a" would be "A".
      // "[" and "]" are names too, which the ini file must not take for sections.
      for (int i = 0; i < 30; ++i) {
        std::string name(1, static_cast<char>('A' + i));
        w->WriteString(name, i == 3 ? "" : "/docs/f" + std::to_string(i) + ".rtf");
      }
      w->Flush();
    }
    auto r = b.reader();
    r->OpenSection("Recent");
    TFileList list(false);
    list.Load(*r);
    // 30 entries are read, the empty one skipped.
    ASSERT_EQ(list.Items.GetCount(), 29) << b.name;
    EXPECT_EQ(list.Items.Get(0), "/docs/f0.rtf");
    // Entry "D" was empty, so later files sit one place lower: f4 is at index 3 and f29 at index
    // 28.
    EXPECT_EQ(list.Items.Get(3), "/docs/f4.rtf");
    EXPECT_EQ(list.Items.Get(25), "/docs/f26.rtf");  // stored as "["
    EXPECT_EQ(list.Items.Get(28), "/docs/f29.rtf");  // stored as "^"
  }
  TFileList list(false);
  for (const char* f : {"/a/3.rtf", "/a/2.rtf", "/a/1.rtf"}) list.Items.Add(f);
  // Paths are matched without regard to case, and the entry takes the new spelling as it moves to
  // the front.
  list.AddFile("/A/2.RTF", 3);  // present: moves up, nothing cut
  ASSERT_EQ(list.Items.GetCount(), 3);
  EXPECT_EQ(list.Items.Get(0), "/A/2.RTF");
  EXPECT_EQ(list.Items.Get(1), "/a/3.rtf");
  // The list is 2, 3, 1 at this point. Cutting it to two drops "/a/1.rtf", which leaves room for
  // the new file within the limit of 3.
  list.AddFile("/a/new.rtf", 3);  // new: cut to 2 first
  ASSERT_EQ(list.Items.GetCount(), 3);
  EXPECT_EQ(list.Items.Get(0), "/a/new.rtf");
  EXPECT_EQ(list.Items.Get(2), "/a/3.rtf");
  // A limit of 0 also clears the entries already there.
  list.AddFile("/a/other.rtf", 0);  // "DocsToKeep" 0: nothing is added
  EXPECT_EQ(list.Items.GetCount(), 0);
  list.Items.Add("/x");
  // While the list is locked, neither AddFile nor Truncate changes it.
  list.Locked = 1;
  list.AddFile("/y", 10);
  list.Truncate(0);
  EXPECT_EQ(list.Items.GetCount(), 1);
}

TEST(FileList, SaveReplacesOldEntriesAndEncodesPaths) {
  const fs::path dir = testsupport::TempDir("filelist-save");
  // Paths inside this folder are stored relative to it, so docs/sub becomes "%sub". The setting
  // outlives the test and is therefore reset at the end.
  SetPortablePathContext((dir / "docs").string(), "");
  fs::create_directories(dir / "docs" / "sub");
  for (const auto& b : Backends("filelist-save")) {
    {
      auto w = b.writer();
      w->OpenSection("Folders");
      // Five old entries against two new ones: those past the new end must not remain after Save.
      for (char c = 'A'; c <= 'E'; ++c) w->WriteString(std::string(1, c), "stale");
      TFileList list(true);
      list.Items.Add((dir / "docs" / "sub").string());
      list.Items.Add("/elsewhere/gone");
      // The lock does not prevent saving, and it is stored with the list, as the reader finds it
      // set again after Load.
      list.Locked = 1;
      list.Save(*w);
      // Right after Save the registry writer gives back the encoded path, while the ini writer
      // gives an empty string. The ini entries are checked through the reader instead.
      EXPECT_EQ(w->ReadString("A", ""), b.name == std::string("ini") ? "" : "%sub");
      w->Flush();
    }
    auto r = b.reader();
    r->OpenSection("Folders");
    EXPECT_EQ(r->ReadInteger("Count", 0, 30, -1), 2) << b.name;
    if (b.name == std::string("registry")) {
      EXPECT_EQ(r->ReadString("E", "gone"), "gone");
    }
    TFileList list(true);
    list.Load(*r);
    ASSERT_EQ(list.Items.GetCount(), 2) << b.name;
    EXPECT_EQ(list.Items.Get(0), (dir / "docs" / "sub").string());
    EXPECT_EQ(list.Locked, 1);
    // Works on a locked list too. The folder created above stays and "/elsewhere/gone" is dropped.
    list.RemoveMissing();
    EXPECT_EQ(list.Items.GetCount(), 1) << b.name;
  }
  SetPortablePathContext("", "");
}

// One run of the program writes its settings and ends; the next reads them.
TEST(Settings, NextRunReadsWhatThisRunWrote) {
  // Unloading before the fork keeps both processes from starting with a hive loaded earlier, so
  // the parent has to load what the child has written.
  RegUnloadUserHive();
  setenv("XDG_CONFIG_HOME", testsupport::TempDir("config-runs").c_str(), 1);
  const std::u16string wide = u"caf\u00E9 \U0001F600";
  std::vector<std::uint8_t> binary(1000);
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<std::uint8_t>(i * 31);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first run: the store is never freed; the registry is written at exit.
    auto* store = new TRegistryEx();
    store->Prefix = kProgramKey;
    store->OpenSection("Internal");
    store->WriteInteger("RunCount", 1);
    store->WriteInteger("LastRunVer", 30214000);
    store->WriteWideString("TitleW", wide);
    store->WriteBinary("Blob", binary.data(), static_cast<std::int32_t>(binary.size()));
    store->OpenSection("General");
    store->WriteBool("Maximized", true);
    // std::exit runs the exit handlers, where the registry gets written. _exit would skip them,
    // and returning would let the child carry on with the parent's checks.
    std::exit(0);
  }
  int status = 0;
  // The parent must wait before it opens the store, or it could read before the child has written.
  // The next two checks tell a crash from a normal end.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  TRegistryEx store;
  store.Prefix = kProgramKey;
  store.OpenSection("Internal");
  EXPECT_EQ(store.ReadInteger("RunCount", 0, 1000, 0), 1);
  EXPECT_EQ(store.ReadInteger("LastRunVer", 0, INT32_MAX, 0), 30214000);
  EXPECT_EQ(store.ReadWideString("TitleW", u""), wide);
  EXPECT_EQ(store.ReadBinary("Blob"), binary);
  store.OpenSection("General");
  EXPECT_TRUE(store.ReadBool("Maximized", false));
}
