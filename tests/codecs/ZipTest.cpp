/*
 * Tests the zip writer and the zip reader against each other, against archives with single fields
 * patched, and against archives kept as fixtures. Writing goes through TZipFile in the order Open,
 * AddFile or AddData, Close, or through ZipFolder for a whole directory. Reading builds a
 * TUnpackedZip and hands the paths from its Ref to ExtractZipEntry or ReadZipEntry. Small helpers
 * read and overwrite little-endian header fields at fixed offsets, so a test can check the layout
 * or damage exactly one value. Limits, hooks and the MIME type are globals of the library, so the
 * fixture resets them around the tests.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/Exceptions.h"
#include "codecs/zip/Zip.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Reads a little-endian 16-bit value: bytes 34 12 (hex) give 0x1234. The casts to uint8_t matter
// where char is signed, since a byte of 0x80 or more would otherwise be sign-extended and spoil
// the upper bits. There is no bounds check, so at + 1 must lie inside the string.
std::uint16_t Get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8));
}
std::uint32_t Get32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(Get16(s, at)) | (static_cast<std::uint32_t>(Get16(s, at + 2)) << 16);
}
void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half first and then the high half, the reverse of Get32. Like Put16 it overwrites
// bytes in place and never grows the string, so offsets computed before a patch stay valid after
// it.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// Offsets of the central directory records of an archive without a comment.
std::vector<std::size_t> CentralRecords(const std::string& zip) {
  // The end record is 22 bytes when no comment follows it, so it starts that far from the end. It
  // holds the entry count at +10 and the directory offset at +16. With a trailing comment this
  // would point into the wrong bytes.
  const std::size_t end = zip.size() - 22;
  std::vector<std::size_t> out;
  std::size_t pos = Get32(zip, end + 16);
  for (int i = 0; i < Get16(zip, end + 10); ++i) {
    out.push_back(pos);
    // A central record is 46 fixed bytes followed by name, extra field and comment, whose lengths
    // stand at +28, +30 and +32. A record with a 5-byte name and neither of the others takes 51
    // bytes.
    pos += 46 + Get16(zip, pos + 28) + Get16(zip, pos + 30) + Get16(zip, pos + 32);
  }
  return out;
}

void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
  // A fixed time, so that archives come out byte for byte the same.
  struct utimbuf times {946729800, 946729800};  // 2000-01-01 12:30:00 UTC
  ::utime(path.c_str(), &times);
}

// Extracts each listed entry to its own path and maps the path relative to target to the contents
// read from disk. The empty last argument means no separate destination. Being a map, the result
// says nothing about the order of the entries.
std::map<std::string, std::string> ReadBack(TUnpackedZip& zip, const fs::path& target) {
  std::map<std::string, std::string> out;
  for (std::int32_t i = 0; i < zip.Count; ++i) {
    const std::string path = zip.Ref(i);
    EXPECT_TRUE(ExtractZipEntry(zip, path, ""));
    out[fs::path(path).lexically_relative(target).generic_string()] = testsupport::ReadFile(path);
  }
  return out;
}

// Gives the same bytes for the same n, so a test can build the expected contents again instead of
// keeping them. The i / 13 term shifts the sequence every 13 bytes: byte 12 is 84, byte 13 is 91 +
// 1 = 92.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 13) & 0xFF);
  return s;
}

class ZipTest : public testing::Test {
 protected:
  void SetUp() override {
    // Zip time stamps carry no time zone, so the zone is pinned to keep the stored times the same
    // on every machine; the golden comparison depends on it. tzset makes the C library take up the
    // new value.
    setenv("TZ", "UTC", 1);
    tzset();
    ZipProgress = true;
    ZipMimeType.clear();
    ZipUiHooks = {};
    errors.clear();
    ZipUiHooks.ShowError = [](const std::string& m) { errors.push_back(m); };
  }
  void TearDown() override {
    // These globals outlive a test, so a lowered limit or a hook left in place would change the
    // tests that run after it. The limits go back to 1 GiB per entry and 4 GiB in total; the
    // 64-bit type is needed because 4 << 30 does not fit in a 32-bit int.
    ZipUiHooks = {};
    ZipMimeType.clear();
    ZipMaxEntrySize = std::int64_t{1} << 30;
    ZipMaxTotalUnpacked = std::int64_t{4} << 30;
  }
  // Static so that the ShowError lambda can reach it without capturing the fixture object. SetUp
  // clears it, which lets a test count just its own messages.
  static std::vector<std::string> errors;
};
std::vector<std::string> ZipTest::errors;

}  // namespace

TEST_F(ZipTest, Crc32IsZipsOwn) {
  EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
  // Passing an earlier result as the first argument continues the checksum, so two pieces must
  // give the same value as the whole string. An empty piece leaves the start value of 0 unchanged.
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, "12345", 5), "6789", 4), 0xCBF43926u);
  EXPECT_EQ(UpdateCrc32(0, "", 0), 0u);
}

TEST_F(ZipTest, WriteAndReadBack) {
  const fs::path dir = testsupport::TempDir("zip-roundtrip");
  const std::map<std::string, std::string> files = {
      {"plain.txt", "hello, world\n"},
      {"big.bin", Pattern(100000)},
      {"sub/deeper/café.xml", "<a/>"},
      {"sub/日本.txt", "non-OEM name"},
  };
  TZipFile zip;
  ASSERT_TRUE(zip.Open((dir / "out.zip").string()));
  for (const auto& [name, data] : files) {
    WriteFile(dir / "src" / name, data);
    EXPECT_TRUE(zip.AddFile((dir / "src" / name).string(), name));
  }
  WriteFile(dir / "src" / "empty.txt", "");
  EXPECT_TRUE(zip.AddFile((dir / "src" / "empty.txt").string(), "empty.txt"));
  // Store affects the entries added after it is set, so the files above are deflated and only
  // stored.txt is written uncompressed.
  zip.Store = 1;
  WriteFile(dir / "src" / "stored.txt", "stored bytes");
  EXPECT_TRUE(zip.AddFile((dir / "src" / "stored.txt").string(), "stored.txt"));
  ASSERT_TRUE(zip.Close());

  const std::string bytes = testsupport::ReadFile(dir / "out.zip");
  const auto records = CentralRecords(bytes);
  // Four files from the map, the empty one and the stored one make six records. The empty file
  // does get a record in the archive, although the reader does not list it. stored.txt was added
  // last and so is records[5].
  ASSERT_EQ(records.size(), 6u);
  // In a local header the flags stand at +6 and the method at +8, and the first local header
  // starts at byte 0. In a central record the same two fields are at +8 and +10, which is why the
  // offsets below differ.
  EXPECT_EQ(Get16(bytes, 6), 2);  // first entry deflated: flags 2
  EXPECT_EQ(Get16(bytes, 8), 8);
  EXPECT_EQ(Get16(bytes, records[5] + 10), 0);  // stored
  EXPECT_EQ(Get16(bytes, records[5] + 8), 0);
  EXPECT_EQ(Get32(bytes, records[5] + 38), 0x20u);  // archive attribute

  const fs::path target = dir / "unpacked";
  const int fd = ::open((dir / "out.zip").c_str(), O_RDONLY);
  // The descriptor is closed before any entry is extracted, so the read-back works only if the
  // constructor has already taken in all it needs.
  TUnpackedZip unpacked(fd, target.string());
  ::close(fd);
  auto expected = files;
  expected["stored.txt"] = "stored bytes";  // the empty file is not listed
  EXPECT_EQ(ReadBack(unpacked, target), expected);
}

TEST_F(ZipTest, EntriesFromMemoryThroughASink) {
  std::string archive;
  TZipFile zip;
  ASSERT_TRUE(zip.Open([&](const void* Data, std::size_t Count) {
    archive.append(static_cast<const char*>(Data), Count);
    return true;
  }));
  const std::string big = Pattern(200000);
  EXPECT_TRUE(zip.AddData("<a/>", 4, "word/a.xml"));
  // An entry given in pieces is the pieces one after the other.
  EXPECT_TRUE(zip.AddData({std::string_view(big).substr(0, 1000), std::string_view(big).substr(1000)}, "big.bin"));
  EXPECT_TRUE(zip.AddData("", 0, "empty.xml"));
  zip.Store = 1;
  EXPECT_TRUE(zip.AddData("stored", 6, "stored.txt"));
  ASSERT_TRUE(zip.Close());
  EXPECT_EQ(CentralRecords(archive).size(), 4u);
  // With an empty target the entries are looked up below by their bare archive names, such as
  // word/a.xml.
  TUnpackedZip unpacked(std::string_view(archive), "");
  std::string data;
  ASSERT_TRUE(ReadZipEntry(unpacked, "word/a.xml", data));
  EXPECT_EQ(data, "<a/>");
  ASSERT_TRUE(ReadZipEntry(unpacked, "big.bin", data));
  EXPECT_EQ(data, big);
  ASSERT_TRUE(ReadZipEntry(unpacked, "stored.txt", data));
  EXPECT_EQ(data, "stored");
}

TEST_F(ZipTest, AFailingSinkFailsTheArchive) {
  int calls = 0;
  TZipFile zip;
  // Calls 1 to 3 succeed and every later one fails, so the second entry hits the failure. If the
  // writer split or joined its writes differently, the limit of 3 would have to change with it.
  ASSERT_TRUE(zip.Open([&](const void*, std::size_t) { return ++calls <= 3; }));  // the first entry takes three writes
  EXPECT_TRUE(zip.AddData("first", 5, "a.txt"));
  EXPECT_FALSE(zip.AddData("second", 6, "b.txt"));
  EXPECT_TRUE(zip.Failed);
  // The failure sticks: Close reports false for the whole archive even though the first entry was
  // added without trouble.
  EXPECT_FALSE(zip.Close());
}

TEST_F(ZipTest, DuplicateNamesAreNumbered) {
  const fs::path dir = testsupport::TempDir("zip-dup");
  WriteFile(dir / "a.txt", "x");
  TZipFile zip;
  ASSERT_TRUE(zip.Open((dir / "dup.zip").string()));
  // Names are compared without regard to case, so A.TXT counts as the third a.txt and becomes "A
  // (3).TXT", keeping its own spelling. The number goes before the extension, or at the end when
  // there is none, as in "noext (2)".
  for (const char* name : {"a.txt", "a.txt", "A.TXT", "noext", "noext", "dir\\b.txt", "dir\\b.txt"})
    EXPECT_TRUE(zip.AddFile((dir / "a.txt").string(), name));
  ASSERT_TRUE(zip.Close());
  const std::string bytes = testsupport::ReadFile(dir / "dup.zip");
  std::vector<std::string> names;
  for (std::size_t r : CentralRecords(bytes)) names.push_back(bytes.substr(r + 46, Get16(bytes, r + 28)));
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "a (2).txt", "A (3).TXT", "noext", "noext (2)", "dir\\b.txt",
                                             "b (2).txt"}));
}

TEST_F(ZipTest, FolderWithMimeTypeFirstAndStored) {
  const fs::path dir = testsupport::TempDir("zip-folder");
  WriteFile(dir / "book" / "OEBPS" / "content.opf", "<package/>");
  WriteFile(dir / "book" / "META-INF" / "container.xml", "<container/>");
  WriteFile(dir / "book" / "OEBPS" / "Text" / "ch1.xhtml", "<html/>");
  ZipMimeType = "application/epub+zip";
  ASSERT_TRUE(ZipFolder((dir / "book").string() + "/", (dir / "book.epub").string()));
  const std::string bytes = testsupport::ReadFile(dir / "book.epub");
  // A local header has 30 fixed bytes, so the name starts at 30 and its 8 characters end at 38.
  // Finding the MIME type at 38 also proves that the entry has no extra field in between. Flags
  // and method are both 0, so the 20 characters stand there unchanged.
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(Get16(bytes, 6), 0);
  EXPECT_EQ(Get16(bytes, 8), 0);
  EXPECT_EQ(bytes.substr(38, 20), "application/epub+zip");
  std::vector<std::string> names;
  for (std::size_t r : CentralRecords(bytes)) names.push_back(bytes.substr(r + 46, Get16(bytes, r + 28)));
  // The expected order is not plain byte order, in which "Text" would come before "content.opf"
  // because T is 0x54 and c is 0x63. A change in how the folder is walked shows up here.
  EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                             "OEBPS/Text/ch1.xhtml"}));
  // No temporary file is left beside the archive or in the folder.
  int count = 0;
  for (auto& e : fs::recursive_directory_iterator(dir)) count += e.is_regular_file();
  // Three source files and book.epub itself make four.
  EXPECT_EQ(count, 4);
}

TEST_F(ZipTest, FailuresLeaveNoArchive) {
  const fs::path dir = testsupport::TempDir("zip-fail");
  WriteFile(dir / "ok.txt", "fine");
  {
    TZipFile zip;
    ASSERT_TRUE(zip.Open((dir / "a.zip").string()));
    EXPECT_TRUE(zip.AddFile((dir / "ok.txt").string(), "ok.txt"));
    EXPECT_FALSE(zip.AddFile((dir / "missing.txt").string(), "missing.txt"));
    EXPECT_EQ(zip.Failed, 1);
    EXPECT_FALSE(zip.Close());
  }
  // Only the failed AddFile reports an error; the failing Close adds no second message. The check
  // for a.zip comes after the block, so the destructor of TZipFile has run by then too.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Cannot open file \"" + (dir / "missing.txt").string() + "\".");
  EXPECT_FALSE(fs::exists(dir / "a.zip"));

  // An existing archive of that name stays as it was.
  WriteFile(dir / "keep.zip", "old contents");
  {
    TZipFile zip;
    ASSERT_TRUE(zip.Open((dir / "keep.zip").string()));
    EXPECT_FALSE(zip.AddFile((dir / "nothing").string(), "x"));
    EXPECT_FALSE(zip.Close());
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "keep.zip"), "old contents");

  // A file that disappears while the folder is zipped fails the whole archive.
  WriteFile(dir / "pkg" / "a.txt", "a");
  WriteFile(dir / "pkg" / "b.txt", "b");
  static fs::path victim;
  victim = dir / "pkg" / "b.txt";
  // EndProgress fires once a.txt is done, which removes b.txt before its turn. The test therefore
  // needs a.txt to be zipped first and b.txt to be already on the list of files. victim is static
  // so that the lambda needs no capture.
  ZipUiHooks.EndProgress = [](bool) { fs::remove(victim); };
  EXPECT_FALSE(ZipFolder((dir / "pkg").string(), (dir / "pkg.zip").string()));
  EXPECT_FALSE(fs::exists(dir / "pkg.zip"));
  ZipUiHooks.EndProgress = nullptr;

  TZipFile notOpen;
  // A TZipFile that was never opened refuses both calls by returning false. The Open below fails
  // because the parent folder does not exist and is not created.
  EXPECT_FALSE(notOpen.AddFile((dir / "ok.txt").string(), "ok.txt"));
  EXPECT_FALSE(notOpen.Close());
  TZipFile badFolder;
  EXPECT_FALSE(badFolder.Open((dir / "no" / "such" / "folder.zip").string()));
}

TEST_F(ZipTest, ProgressIsReported) {
  const fs::path dir = testsupport::TempDir("zip-progress");
  WriteFile(dir / "p.bin", Pattern(40000));
  static std::vector<std::string> log;
  log.clear();
  ZipUiHooks.BeginProgress = [](std::int64_t max, const std::string& text) {
    log.push_back("begin " + std::to_string(max) + " " + text);
  };
  ZipUiHooks.SetProgress = [](std::int64_t pos) { log.push_back("at " + std::to_string(pos)); };
  ZipUiHooks.EndProgress = [](bool complete) { log.push_back(complete ? "end complete" : "end"); };
  TZipFile zip;
  ASSERT_TRUE(zip.Open((dir / "p.zip").string()));
  EXPECT_TRUE(zip.AddFile((dir / "p.bin").string(), "p.bin"));
  // Turned off between two additions of the same file, so the log must hold the lines of p.bin and
  // nothing of q.bin. SetUp turns it on again for the next test.
  ZipProgress = false;
  EXPECT_TRUE(zip.AddFile((dir / "p.bin").string(), "q.bin"));
  EXPECT_TRUE(zip.Close());
  // Progress is reported after each block of 16384 bytes and gives the running total, so 40000
  // bytes make two full blocks and a last one of 7232.
  EXPECT_EQ(log, (std::vector<std::string>{"begin 40000 Zipping file \"p.bin\" ...", "at 16384", "at 32768", "at 40000",
                                           "end complete"}));
}

namespace {
// An archive made by our writer from name -> contents.
std::string MakeArchive(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& entries,
                        bool store = false) {
  TZipFile zip;
  EXPECT_TRUE(zip.Open((dir / "made.zip").string()));
  zip.Store = store;
  int n = 0;
  for (const auto& [name, data] : entries) {
    const fs::path src = dir / ("src" + std::to_string(n++));
    WriteFile(src, data);
    EXPECT_TRUE(zip.AddFile(src.string(), name));
  }
  EXPECT_TRUE(zip.Close());
  return testsupport::ReadFile(dir / "made.zip");
}

// Returns the listed paths relative to target in the order of Ref, without extracting anything, so
// order and duplicates stay visible, unlike in ReadBack.
std::vector<std::string> Listed(const TUnpackedZip& zip, const fs::path& target) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < zip.Count; ++i)
    out.push_back(fs::path(zip.Ref(i)).lexically_relative(target).generic_string());
  return out;
}
}  // namespace

TEST_F(ZipTest, HostileNamesAreNotListed) {
  const fs::path dir = testsupport::TempDir("zip-slip");
  const std::string bytes = MakeArchive(dir, {{"../evil.txt", "x"},
                                              {"/abs.txt", "x"},
                                              {"C:/drive.txt", "x"},
                                              {"a/../../up.txt", "x"},
                                              {"..\\back.txt", "x"},
                                              {"ok/fine.txt", "good"},
                                              {"dots..name.txt", "good"},
                                              {"folder/", "x"}});
  const fs::path target = dir / "target";
  TUnpackedZip zip(bytes, target.string());
  // The list is expected sorted by name, not in archive order, where ok/fine.txt came first.
  // "folder/" is left out although it was given a byte of data.
  EXPECT_EQ(Listed(zip, target), (std::vector<std::string>{"dots..name.txt", "ok/fine.txt"}));
  for (std::int32_t i = 0; i < zip.Count; ++i) ExtractZipEntry(zip, zip.Ref(i), "");
  // Nothing was written outside the target folder.
  std::vector<std::string> outside;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path() != target && e.path().filename().string().rfind("src", 0) != 0 && e.path().filename() != "made.zip")
      outside.push_back(e.path().filename().string());
  EXPECT_TRUE(outside.empty());

  struct Case {
    const char* name;
    bool safe;
  };
  // Only a whole component of ".." is refused, so "a..b/c" and "..." pass. Backslashes count as
  // separators as well, and a colon, a leading separator or an empty name is refused.
  const Case cases[] = {{"a.txt", true},        {"a/b/c.txt", true}, {"..", false},       {"a/..", false},
                        {"../a", false},        {"a\\..\\..\\b", false}, {"/a", false},    {"\\a", false},
                        {"c:a", false},         {"", false},         {"a..b/c", true},    {"...", true},
                        {"./a", true}};
  for (const auto& c : cases) EXPECT_EQ(IsSafeZipEntryName(c.name), c.safe) << c.name;
  // The length is given explicitly because a plain C string would end at the NUL, and the check
  // would see only "a".
  EXPECT_FALSE(IsSafeZipEntryName(std::string_view("a\0/../x", 7)));
}

TEST_F(ZipTest, EntriesListedOrSkipped) {
  const fs::path dir = testsupport::TempDir("zip-list");
  const fs::path target = dir / "t";
  // An empty file is not listed.
  EXPECT_TRUE(Listed(TUnpackedZip(MakeArchive(dir, {{"e.txt", ""}, {"f.txt", "f"}}), target.string()), target) ==
              std::vector<std::string>{"f.txt"});
  // An encrypted first entry: nothing.
  std::string enc = MakeArchive(dir, {{"a.txt", "a"}, {"b.txt", "b"}});
  // Bit 0 of the flags at +8 marks an encrypted entry; 3 sets it and keeps the 2 that the writer
  // uses for deflated data. The walk stops at such an entry rather than skipping it, so the
  // readable b.txt is not listed either.
  Put16(enc, CentralRecords(enc)[0] + 8, 3);
  EXPECT_EQ(TUnpackedZip(enc, target.string()).Count, 0);
  // An encrypted second entry: the first stays.
  enc = MakeArchive(dir, {{"a.txt", "a"}, {"b.txt", "b"}});
  Put16(enc, CentralRecords(enc)[1] + 8, 1);
  EXPECT_EQ(TUnpackedZip(enc, target.string()).Count, 1);
  // Unknown method ends the walk.
  std::string method = MakeArchive(dir, {{"a.txt", "a"}});
  // The method at +10 is neither 0 for stored nor 8 for deflated, the two that the writer
  // produces.
  Put16(method, CentralRecords(method)[0] + 10, 12);
  EXPECT_EQ(TUnpackedZip(method, target.string()).Count, 0);
  // Not a zip, empty, or too short.
  for (const std::string& junk : {std::string(), std::string("PK\x03\x04"), std::string("hello world, not a zip at all")})
    EXPECT_EQ(TUnpackedZip(junk, target.string()).Count, 0);
  // A comment after the end record is allowed.
  std::string commented = MakeArchive(dir, {{"a.txt", "a"}});
  // The last two bytes of the end record give the comment length, 7 for "comment". This must be
  // patched before the text is appended, while size() - 2 still points at that field.
  Put16(commented, commented.size() - 2, 7);
  commented += "comment";
  EXPECT_EQ(TUnpackedZip(commented, target.string()).Count, 1);
}

TEST_F(ZipTest, ArchivesAreReadFromADescriptorsPosition) {
  const fs::path dir = testsupport::TempDir("zip-descriptor");
  const fs::path target = dir / "t";
  const std::string archive = MakeArchive(dir, {{"a.txt", Pattern(3000)}, {"b/c.txt", "c"}});
  const std::string lead = "bytes before the archive";
  WriteFile(dir / "led.bin", lead + archive);
  auto check = [&](TUnpackedZip& Zip, const char* How) {
    EXPECT_EQ(Listed(Zip, target), (std::vector<std::string>{"a.txt", "b/c.txt"})) << How;
    std::string data;
    ASSERT_GT(Zip.Count, 0) << How;
    EXPECT_TRUE(ReadZipEntry(Zip, Zip.Ref(0), data)) << How;
    EXPECT_TRUE(data == Pattern(3000)) << How;
  };
  // A file, from the position the descriptor stands at.
  const int file = ::open((dir / "led.bin").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  // Offsets inside the archive count from its own first byte, which stands at 24 in this file. The
  // reader must start at the current position; starting from 0 would put every offset 24 bytes
  // off.
  ASSERT_EQ(::lseek(file, static_cast<off_t>(lead.size()), SEEK_SET), static_cast<off_t>(lead.size()));
  TUnpackedZip fromFile(file, target.string());
  ::close(file);
  check(fromFile, "file");
  // A pipe, whose size is unknown until it ends.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Everything is written before anything reads, so the archive must fit in the pipe's buffer or
  // this call would block for ever. Keep the entries small. Closing the write end afterwards is
  // what lets the reader see the end of the data.
  ASSERT_EQ(::write(fds[1], archive.data(), archive.size()), static_cast<ssize_t>(archive.size()));
  ::close(fds[1]);
  TUnpackedZip fromPipe(fds[0], target.string());
  ::close(fds[0]);
  check(fromPipe, "pipe");
}

TEST_F(ZipTest, OffsetsAndSizesAreChecked) {
  const fs::path dir = testsupport::TempDir("zip-bounds");
  const fs::path target = dir / "t";
  const std::string good = MakeArchive(dir, {{"a.txt", Pattern(3000)}, {"b.txt", Pattern(5000)}});
  const auto records = CentralRecords(good);
  // One damaged field: value is written at offset at in 2 or 4 bytes, and listed is the number of
  // entries that must remain. Damage to the second entry leaves the first one listed, giving 1,
  // while damage to the first leaves 0.
  struct Patch {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;
    int listed;
  };
  const std::size_t end = good.size() - 22;
  const Patch patches[] = {
      {"central offset past the end", end + 16, 0xFFFFFF00u, 4, 0},
      {"entry count larger than the directory", end + 10, 50, 2, 2},
      {"local offset past the directory", records[1] + 42, 0x7FFFFFF0u, 4, 1},
      {"packed size past the directory", records[0] + 20, 0xFFFFFFF0u, 4, 0},
      {"name length past the end", records[1] + 28, 0xFFFF, 2, 1},
      {"local name length past the data", 26, 0xFFFF, 2, 0},
      {"bad local signature", 0 + Get32(good, records[1] + 42), 0x12345678u, 4, 1},
  };
  for (const auto& p : patches) {
    std::string bad = good;
    if (p.width == 2) Put16(bad, p.at, p.value);
    else Put32(bad, p.at, p.value);
    TUnpackedZip zip(bad, target.string());
    EXPECT_EQ(zip.Count, p.listed) << p.what;
    for (std::int32_t i = 0; i < zip.Count; ++i) {
      // Entries that survived may extract or be refused with an EQuilloraError. Any other
      // exception escapes the loop and fails the test.
      try {
        ExtractZipEntry(zip, zip.Ref(i), "");
      } catch (const EQuilloraError&) {
      }
    }
  }
}

TEST_F(ZipTest, BombsAndLiesFailCleanly) {
  const fs::path dir = testsupport::TempDir("zip-bomb");
  const fs::path target = dir / "t";
  const std::string zeros(1 << 20, '\0');
  // Declared smaller than the data: refused, no file left.
  std::string lie = MakeArchive(dir, {{"z.bin", zeros}});
  // The unpacked size stands at +24 of the central record. The data really holds 1048576 bytes,
  // but the entry is still listed, because the difference only shows once the data is inflated.
  Put32(lie, CentralRecords(lie)[0] + 24, 1000);
  {
    TUnpackedZip zip(lie, target.string());
    ASSERT_EQ(zip.Count, 1);
    EXPECT_THROW(ExtractZipEntry(zip, zip.Ref(0), ""), EFormatError);
    EXPECT_FALSE(fs::exists(zip.Ref(0)));
  }
  // Declared larger than the data.
  Put32(lie, CentralRecords(lie)[0] + 24, 2 << 20);
  {
    TUnpackedZip zip(lie, target.string());
    EXPECT_THROW(ExtractZipEntry(zip, zip.Ref(0), ""), EFormatError);
    EXPECT_FALSE(fs::exists(zip.Ref(0)));
  }
  // Above the caps.
  const std::string honest = MakeArchive(dir, {{"z.bin", zeros}, {"y.bin", zeros}});
  ZipMaxEntrySize = 1000;
  {
    TUnpackedZip zip(honest, target.string());
    EXPECT_THROW(ExtractZipEntry(zip, zip.Ref(0), ""), EFormatError);
  }
  // Raised again so that only the total limit can refuse something below. The first entry uses
  // 1048576 of the 1048586 bytes allowed, which leaves 10, far too few for the second.
  ZipMaxEntrySize = 1 << 30;
  ZipMaxTotalUnpacked = (1 << 20) + 10;
  {
    TUnpackedZip zip(honest, target.string());
    EXPECT_TRUE(ExtractZipEntry(zip, zip.Ref(0), ""));
    EXPECT_THROW(ExtractZipEntry(zip, zip.Ref(1), ""), EFormatError);
  }
  // Entries that share their data (the overlapping-file bomb): none is listed.
  std::string overlap = MakeArchive(dir, {{"a.bin", zeros}, {"b.bin", zeros}});
  const auto recs = CentralRecords(overlap);
  // Both central records now point to the first local header. Unlike a bad offset in the second
  // entry alone, this empties the whole list.
  Put32(overlap, recs[1] + 42, Get32(overlap, recs[0] + 42));
  EXPECT_EQ(TUnpackedZip(overlap, target.string()).Count, 0);
  // A damaged deflate stream.
  std::string damaged = MakeArchive(dir, {{"d.bin", Pattern(20000)}});
  // The local header and the 5-byte name end at byte 35, so this range lies in the entry's
  // contents. The directory stays intact, which is why the entry is listed and fails only when
  // extracted.
  for (std::size_t i = 40; i < 60; ++i) damaged[i] = '\xFF';
  {
    TUnpackedZip zip(damaged, target.string());
    ASSERT_EQ(zip.Count, 1);
    EXPECT_THROW(ExtractZipEntry(zip, zip.Ref(0), ""), EFormatError);
    EXPECT_FALSE(fs::exists(zip.Ref(0)));
  }
}

TEST_F(ZipTest, ExtractOnceAndToATarget) {
  const fs::path dir = testsupport::TempDir("zip-extract");
  const fs::path target = dir / "t";
  TUnpackedZip zip(MakeArchive(dir, {{"word/document.xml", "<w:document/>"}}), target.string() + "/");
  const std::string entry = (target / "word" / "document.xml").string();
  ASSERT_EQ(zip.Count, 1);
  // The slash at the end of the target must not be doubled in the entry paths.
  EXPECT_EQ(zip.Ref(0), entry);
  EXPECT_FALSE(ExtractZipEntry(zip, (target / "missing.xml").string(), ""));
  EXPECT_TRUE(ExtractZipEntry(zip, entry, ""));
  fs::remove(entry);
  EXPECT_TRUE(ExtractZipEntry(zip, entry, ""));  // already extracted: not written again
  EXPECT_FALSE(fs::exists(entry));
  const fs::path copy = dir / "copies" / "doc.xml";
  // An explicit destination is written even though the entry already counts as extracted, and the
  // missing "copies" folder is created on the way.
  EXPECT_TRUE(ExtractZipEntry(zip, entry, copy.string()));
  EXPECT_EQ(testsupport::ReadFile(copy), "<w:document/>");
  // Entry paths are found without regard to case.
  EXPECT_TRUE(ExtractZipEntry(zip, (target / "Word" / "Document.xml").string(), copy.string()));
}

// Archives made by other programs (see tests/fixtures/formats/README.md).
TEST_F(ZipTest, ArchivesOfOtherProgramsReadBack) {
  const fs::path fixtures = testsupport::SourceDir() / "tests" / "fixtures" / "formats";
  const fs::path dir = testsupport::TempDir("zip-foreign");
  struct Case {
    const char* file;
    std::map<std::string, std::string> entries;
  };
  const std::string lorem = testsupport::ReadFile(fixtures / "src" / "lorem.txt");
  const Case cases[] = {
      {"infozip.zip", {{"src/lorem.txt", lorem}, {"src/café.txt", "café\n"}}},
      {"infozip-stream.zip", {{"-", lorem}}},
      {"python-stream.zip", {{"mimetype", "application/vnd.oasis.opendocument.text"},
                             {"content.xml", "<office:document-content/>"},
                             {"Pictures/日本.txt", "日本\n"},
                             {"big.txt", lorem}}},
  };
  for (const auto& c : cases) {
    // Each archive gets a target folder of its own, so that a file left by one case cannot stand
    // in for an entry of another.
    const fs::path target = dir / c.file;
    const std::string image = testsupport::ReadFile(fixtures / c.file);
    TUnpackedZip zip(image, target.string());
    EXPECT_EQ(ReadBack(zip, target), c.entries) << c.file;
  }
}

// Our writer's output, byte for byte as committed with the results of
// "unzip -t" and Python's zipfile (tests/fixtures/formats/README.md).
TEST_F(ZipTest, OutputMatchesTheCheckedGolden) {
  const fs::path fixtures = testsupport::SourceDir() / "tests" / "fixtures" / "formats";
  const fs::path dir = testsupport::TempDir("zip-golden");
  WriteFile(dir / "pkg" / "[Content_Types].xml", "<Types/>");
  WriteFile(dir / "pkg" / "word" / "document.xml", testsupport::ReadFile(fixtures / "src" / "lorem.txt"));
  WriteFile(dir / "pkg" / "word" / "media" / "café.bin", Pattern(5000));
  WriteFile(dir / "pkg" / "word" / "日本.txt", "non-OEM name\n");
  ZipMimeType = "application/epub+zip";
  ASSERT_TRUE(ZipFolder((dir / "pkg").string() + "/", (dir / "ours.zip").string()));
  std::string made = testsupport::ReadFile(dir / "ours.zip");
  // With this variable set, even to an empty value, the golden file is replaced by the output just
  // made and then read back. The comparison in such a run is of the output with itself, so a new
  // golden has to be checked with other tools.
  if (std::getenv("QUILLORA_WRITE_GOLDEN")) std::ofstream(fixtures / "ours.zip", std::ios::binary) << made;
  std::string golden = testsupport::ReadFile(fixtures / "ours.zip");
  ASSERT_EQ(made.size(), golden.size());
  // The "mimetype" entry carries the time it was made at.
  for (std::string* s : {&made, &golden}) {
    // Time and date take four bytes, at +10 in the local header and +12 in the central record.
    // Only the first entry is cleared, since the others come from files whose time WriteFile has
    // fixed.
    Put32(*s, 10, 0);
    Put32(*s, CentralRecords(*s)[0] + 12, 0);
  }
  EXPECT_TRUE(made == golden);
}
