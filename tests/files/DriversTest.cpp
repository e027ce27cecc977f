/*
 * Runs text, RTF and container files through the load and save drivers, using real files in a
 * temporary folder and a host that records message boxes. Small builders make the input bytes. A
 * typical test writes a file, loads it, and looks at the paragraphs or at the format the driver
 * reports back; the save tests then write it out and compare bytes. Answers to questions must be
 * set before the call that asks. The host, the file services and the write hook are global, so the
 * fixture resets them between tests. The import service tests call their functions directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocFormats.h"
#include "core/text/Languages.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "files/PlainText.h"
#include "files/SaveDriver.h"
#include "codecs/zip/Zip.h"
#include "platform/files/Files.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// SetUp gives each test a recording host, fresh file services and a folder of its own, so files
// and hooks do not mix between tests. The load and save helpers are static and work on the
// document passed in.
class Drivers : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host{mrNo};
  TMessageBoxHost* previous = nullptr;
  fs::path dir;
  void SetUp() override {
    host.CancelWhenOffered = true;  // unanswered messages: Cancel where offered, else No
    previous = SetMessageBoxHost(&host);
    ClearOptionalMessageStates();
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    dir = testsupport::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // Cleared here and not only in the test that sets it, because a failed ASSERT leaves that test
    // early and later saves would then still go through the hook.
    SaveWriteHook = nullptr;
    SetMessageBoxHost(previous);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    // Binary mode keeps line breaks and NULs as given. Writing the same name again replaces the
    // old content, which the looping tests rely on.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static bool load(TDoc& doc, const std::string& file, TDocFormat format = dfDetect) {
    // Set before the load, since the reader works on the document as it finds it.
    doc.EnsureFinalMark = 1;
    TDocOpeningOptions o;
    o.FileName = file;
    o.Format = format;
    const bool ok = LoadDocument(doc, o);
    // The driver writes the format it settled on back into the options. Keeping it here lets a
    // test see dfRefused or a detected format even when the load fails.
    lastFormat = o.Format;
    return ok;
  }
  static std::int32_t saveAs(TDoc& doc, const std::string& file, TDocFormat format = dfText) {
    TDocSavingOptions o;
    o.Format = format;
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    o.Range.EndPos.Par = last;
    o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
    // The save takes its target from the document, so this also renames a document that was loaded
    // from another file.
    doc.FileName = file;
    return SaveDocument(doc, o);
  }
  static std::vector<std::string> texts(TDoc& doc) {
    std::vector<std::string> out;
    // The texts include the closing paragraph mark, which is why the expected strings end in \x02.
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out.emplace_back(doc.GetPar(i)->CharText().View());
    return out;
  }
  static inline TDocFormat lastFormat = 0;
};

// Gives the low byte of each unit first, so U+20AC becomes AC 20. A character beyond U+FFFF is
// already two units in the literal and yields four bytes.
std::string le16(std::u16string_view s) {
  std::string out;
  for (char16_t u : s) out += static_cast<char>(u & 0xFF), out += static_cast<char>(u >> 8);
  return out;
}

// Overwrites bytes in place and does not grow the string: at + 1 must lie inside it.
void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, static_cast<std::uint16_t>(v));
  put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A compound file of 512-byte sectors: FAT in sector 0, directory in 1, a
// 4096-byte "WordDocument" stream in sectors 2-9 starting with Magic.
std::string compoundFile(std::uint16_t magic, std::uint16_t version) {
  // One 512-byte header and ten sectors make 5632 bytes. Sector n therefore starts at 512 * (n +
  // 1), which gives the offsets 512, 1024 and 1536 used below.
  std::string f(512 + 10 * 512, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), sig, 8);
  put16(f, 0x1A, 3);
  put16(f, 0x1C, 0xFFFE);
  // The sector size is stored as a power of two: 1 << 9 is 512, and the 6 below gives small
  // sectors of 64 bytes.
  put16(f, 0x1E, 9);
  put16(f, 0x20, 6);
  put32(f, 0x2C, 1);
  put32(f, 0x30, 1);
  // Streams shorter than this go into the small-sector area. The "WordDocument" stream is exactly
  // 4096 bytes long, so it stays in ordinary sectors and no small-sector table is needed.
  put32(f, 0x38, 4096);
  put32(f, 0x3C, 0xFFFFFFFE);
  put32(f, 0x44, 0xFFFFFFFE);
  // The list of FAT sectors names sector 0 and nothing else; the other 108 places are marked
  // unused.
  put32(f, 0x4C, 0);
  for (int i = 1; i < 109; ++i) put32(f, 0x4C + 4 * static_cast<std::size_t>(i), 0xFFFFFFFF);
  const std::size_t fat = 512;
  for (int i = 0; i < 128; ++i) put32(f, fat + 4 * static_cast<std::size_t>(i), 0xFFFFFFFF);
  put32(f, fat + 0, 0xFFFFFFFD);
  put32(f, fat + 4, 0xFFFFFFFE);
  // Each entry names the next sector of the stream, 2 to 3 and so on up to 8 to 9. The entry for
  // sector 9, at byte 36 of the table, ends the chain.
  for (int s = 2; s < 9; ++s) put32(f, fat + 4 * static_cast<std::size_t>(s), static_cast<std::uint32_t>(s + 1));
  put32(f, fat + 36, 0xFFFFFFFE);
  const std::size_t dirs = 1024;
  // Writes one 128-byte directory entry into space that is already zero, so the name needs no
  // explicit terminator.
  auto entry = [&](std::size_t at, std::u16string_view name, std::uint8_t type, std::uint32_t start, std::uint32_t size) {
    for (std::size_t i = 0; i < name.size(); ++i) put16(f, at + 2 * i, name[i]);
    // The name length is counted in bytes and includes the terminator: "WordDocument" has 12
    // characters, so 26 is stored.
    put16(f, at + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
    f[at + 0x42] = static_cast<char>(type);
    put32(f, at + 0x44, 0xFFFFFFFF);
    put32(f, at + 0x48, 0xFFFFFFFF);
    // Only the root, type 5, has a child: entry 1, the stream. The sibling links above stay unset
    // because there is just one stream.
    put32(f, at + 0x4C, type == 5 ? 1 : 0xFFFFFFFF);
    put32(f, at + 0x74, start);
    put32(f, at + 0x78, size);
  };
  entry(dirs, u"Root Entry", 5, 0xFFFFFFFE, 0);
  entry(dirs + 128, u"WordDocument", 2, 2, 4096);
  // Byte 1536 is the start of sector 2, the first of the stream. The magic and the version at its
  // start are what set the Word 97, Word 95 and foreign cases apart.
  put16(f, 1536, magic);
  put16(f, 1538, version);
  return f;
}

// Pads the header with spaces to the wanted size, for tests of minimum lengths. Size should not be
// below the header's length, or the result comes out longer than asked.
std::string writeFile(const std::string& header, std::size_t size) {
  std::string f(size, '\x20');
  f.replace(0, header.size(), header);
  return f;
}

// A Write header: the page count at byte 96, the end of the text at byte 14
// and the first paragraph-property page at byte 18.
std::string windowsWrite(std::size_t size, std::uint16_t pageCount = 1, std::uint32_t textEnd = 0x78787878,
                         std::uint16_t parPage = 0x7878) {
  // The filler 'x' is 0x78, so the default textEnd and parPage write the same bytes as the
  // filling. Those values lie far past the end of a small file, yet the case with page count 1 and
  // 256 bytes is still detected.
  std::string f(size, 'x');
  put16(f, 0, 0xBE31);
  put16(f, 2, 0);
  put16(f, 4, 0xAB00);
  put32(f, 14, textEnd);
  // With pages of 128 bytes, page 3 covers bytes 384 to 511 and just fits a file of 512 bytes,
  // while page 4 would start at its end.
  put16(f, 18, parPage);
  put16(f, 0x60, pageCount);
  return f;
}

// A zip with the given entries, made in Folder.
std::string makeZip(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& entries,
                    const std::string& mime = "") {
  const fs::path src = folder / "zipsrc";
  // Entries left from an earlier call would otherwise be packed into this zip too.
  fs::remove_all(src);
  fs::create_directories(src);
  for (const auto& [name, data] : entries) {
    fs::create_directories((src / name).parent_path());
    std::ofstream(src / name, std::ios::binary) << data;
  }
  const fs::path out = folder / "made.zip";
  // The MIME type is a global of the zip code. It is set for this one call and cleared afterwards,
  // so that the next package is made without it.
  ZipMimeType = mime;
  ZipProgress = false;
  EXPECT_TRUE(ZipFolder(src.string(), out.string()));
  ZipMimeType.clear();
  // The bytes are returned instead of the path because the next call in the same folder uses the
  // same output name.
  return testsupport::ReadFile(out);
}

}  // namespace

TEST_F(Drivers, DetectionTable) {
  // The entry for content.xml comes first and has a different type, so detection has to find the
  // entry whose path is "/" and cannot simply take the first media type.
  auto manifest = [](const std::string& Type) {
    return "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
           "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
           "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" + Type + "\"/></manifest:manifest>";
  };
  const std::string docxTypes =
      "<Types><Override ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  struct Case {
    const char* what;
    std::string bytes;
    TDocFormat detected;
  };
  // The load checks after the loop pick rows by position: 6 is the Word 97 storage and 9 the DOCX
  // package, so new rows must go after those or the indexes must change. Many rows come in pairs
  // on both sides of a limit, such as 58 and 59 bytes for the encrypted signature or a text end of
  // 512 and 513 in a 512-byte file.
  const std::vector<Case> cases = {
      {"5-byte rtf signature", "{\\rtf", dfText},
      {"6-byte mixed-case rtf", "{\\Rtf1", dfRtf},
      {"58-byte encrypted signature", writeFile("987D Ttcad", 58), dfText},
      {"59-byte encrypted signature", writeFile("987D Ttcad", 59), dfEncrypted},
      {"Windows Write, 256 bytes", windowsWrite(256), dfWindowsWrite},
      {"Windows Write, 257 bytes", windowsWrite(257), dfText},
      {"Word 97 storage", compoundFile(0xA5EC, 193), dfDoc},
      {"Word 95 storage", compoundFile(0xA5DC, 100), dfText},
      {"compound file of another kind", compoundFile(0x1234, 193), dfText},
      {"DOCX package", makeZip(dir, {{"[Content_Types].xml", docxTypes}, {"word/document.xml", "<w/>"}}), dfDocx},
      {"ODT package", makeZip(dir, {{"content.xml", "<o/>"}}, "application/vnd.oasis.opendocument.text"), dfOdt},
      {"other zip", makeZip(dir, {{"readme.txt", "hello"}}), dfText},
      // Without "mimetype" the manifest's entry for the package says what it is.
      {"ODT package without mimetype",
       makeZip(dir, {{"content.xml", "<o/>"}, {"META-INF/manifest.xml", manifest("application/vnd.oasis.opendocument.text")}}),
       dfOdt},
      {"spreadsheet package without mimetype",
       makeZip(dir, {{"content.xml", "<o/>"},
                     {"META-INF/manifest.xml", manifest("application/vnd.oasis.opendocument.spreadsheet")}}),
       dfText},
      {"ODT manifest without content",
       makeZip(dir, {{"META-INF/manifest.xml", manifest("application/vnd.oasis.opendocument.text")}}), dfText},
      {"plain text", "Hello\r\n", dfText},
      // A page count of 0 (plain Write 3.x) needs the text and the first
      // paragraph page inside the file.
      {"Write, page count 0", windowsWrite(512, 0, 300, 3), dfWindowsWrite},
      {"Write, page count 0, text to the end", windowsWrite(512, 0, 512, 3), dfWindowsWrite},
      {"Write, page count 0, text past the end", windowsWrite(512, 0, 513, 3), dfText},
      {"Write, page count 0, text before page 1", windowsWrite(512, 0, 127, 3), dfText},
      {"Write, page count 0, paragraph page past the end", windowsWrite(512, 0, 300, 4), dfText},
      {"Write, page count 0, 511 bytes", windowsWrite(511, 0, 300, 3), dfText},
  };
  for (const Case& c : cases) {
    // The complete bytes serve both as the head and as the whole file. They belong to the case and
    // outlive the probe.
    TFormatProbe probe{c.bytes, static_cast<std::int64_t>(c.bytes.size()), c.bytes};
    EXPECT_EQ(DetectFormat(probe), c.detected) << c.what;
    // A format named by the caller is checked by the same test.
    if (c.detected != dfText) {
      // dfText is left out because it is the result when nothing else matches, as with the zip
      // that holds only a readme.
      EXPECT_TRUE(CheckFormat(c.detected, probe)) << c.what;
    }
  }
  // Through the load driver: containers are recognised from a file read in
  // memory, and formats without a reader fail with a message, never silently.
  const std::string docx = write("a.docx", cases[9].bytes);
  TDoc doc(true);
  EXPECT_FALSE(load(doc, docx));
  // The format is reported although the load failed, which shows that detection worked and only
  // the reader was absent.
  EXPECT_EQ(lastFormat, dfDocx);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_NE(host.Shown.back().find("cannot be read yet"), std::string::npos);
  TDoc doc2(true);
  EXPECT_FALSE(load(doc2, write("a.doc", cases[6].bytes)));
  EXPECT_EQ(lastFormat, dfDoc);
  // RTF has its reader.
  TDoc doc3(true);
  EXPECT_TRUE(load(doc3, write("a.rtf", "{\\rtf1 hi}")));
  EXPECT_EQ(lastFormat, dfRtf);
  // The RTF has no \par, yet the loaded text still ends with a paragraph mark.
  EXPECT_EQ(texts(doc3), (std::vector<std::string>{"hi\x02"}));
}

// An encrypted document reaches the decipher step, which gives its RTF; without
// that step the load says why it cannot open the file and changes nothing.
namespace {
// Stands in for the decipher hook. Its members are static because the hook is a plain function;
// the test sets Give and resets Calls before each load.
struct TDecipherProbe {
  static inline int Calls = 0;
  static inline std::string SeenName;
  static inline std::int64_t SeenSize = 0;
  static inline bool Give = false;
  static bool Step(TLoadContext& Context, std::string& Plain) {
    ++Calls;
    SeenName = Context.OpenedName;
    SeenSize = Context.FileSize;
    if (!Give) return false;  // the step told the user (cancelled, wrong password)
    // The step hands over RTF source, not finished text, so the driver still has to run it through
    // the RTF reader.
    Plain += "{\\rtf1\\ansi secret {\\b text}\\par}";
    return true;
  }
};
}  // namespace

TEST_F(Drivers, EncryptedDocumentsGoThroughTheDecipherStep) {
  const std::string bytes = writeFile("987D Ttcad", 200);
  struct Case {
    const char* what;
    bool hook, give;
    TDocFormat requested;
    bool loaded;
    const char* message;  // a part of the driver's own message, or nullptr
  };
  // The first two rows differ only in whether the format is detected or named by the caller, and
  // both must end in the same message.
  const Case cases[] = {
      {"no decipher step, detected", false, false, dfDetect, false, "cannot decipher encrypted documents"},
      {"no decipher step, format named", false, false, dfEncrypted, false, "cannot decipher encrypted documents"},
      {"the step gives up", true, false, dfDetect, false, nullptr},
      {"the step gives the RTF", true, true, dfDetect, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write("secret.cod", bytes);
    FileServices().DecipherDocument = c.hook ? &TDecipherProbe::Step : nullptr;
    TDecipherProbe::Calls = 0;
    TDecipherProbe::Give = c.give;
    host.Shown.clear();
    TDoc doc(true);
    EXPECT_EQ(load(doc, file, c.requested), c.loaded);
    // The step runs exactly once when present, also when it gives up: the driver does not try
    // again.
    EXPECT_EQ(TDecipherProbe::Calls, c.hook ? 1 : 0);
    if (c.hook) {
      EXPECT_EQ(TDecipherProbe::SeenName, file);
      EXPECT_EQ(TDecipherProbe::SeenSize, 200);
    }
    if (c.message) {
      ASSERT_EQ(host.Shown.size(), 1u);
      EXPECT_NE(host.Shown[0].find(c.message), std::string::npos) << host.Shown[0];
      EXPECT_NE(host.Shown[0].find("secret.cod"), std::string::npos);
    } else {
      // The driver adds no message of its own when the step gives up, so the user is not told
      // twice.
      EXPECT_TRUE(host.Shown.empty());
    }
    if (c.loaded) {
      // The text came from the RTF reader, but the document keeps the format of the file on disk.
      EXPECT_EQ(doc.Format, dfEncrypted);
      EXPECT_EQ(texts(doc), (std::vector<std::string>{"secret text\x02"}));
    }
    EXPECT_EQ(testsupport::ReadFile(file), bytes);
  }
  FileServices().DecipherDocument = nullptr;
}

TEST_F(Drivers, BinaryLookingFilesAskOrAreRefused) {
  const std::string zip = write("other.zip", makeZip(dir, {{"readme.txt", "hello"}}));
  {
    TDoc doc(true);
    // The answers are used for the questions of the next load, so they are set just before it.
    host.Answers = {mrNo};
    EXPECT_FALSE(load(doc, zip));
    EXPECT_EQ(lastFormat, dfRefused);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_NE(host.Shown[0].find("does not seem to be a valid text document"), std::string::npos);
  }
  {
    TDoc doc(true);
    FileServices().OpenFlags = ofRefuseBinary;
    EXPECT_FALSE(load(doc, zip));
    EXPECT_EQ(lastFormat, dfRefused);
    EXPECT_EQ(host.Shown.size(), 1u);  // refused without asking
    // The flag is global, and the load below has to ask again.
    FileServices().OpenFlags = 0;
  }
  {
    // Accepted: 8-bit text up to the first NUL.
    TDoc doc(true);
    host.Answers = {mrYes};
    // The explicit length 7 keeps the bytes after the NUL in the string. Of a, b, 0x01, c, NUL, d,
    // e the control byte is dropped and reading stops at the NUL, which leaves "abc".
    ASSERT_TRUE(load(doc, write("nul.txt", std::string("ab\x01" "c\0de", 7))));
    EXPECT_EQ(texts(doc), (std::vector<std::string>{"abc\x02"}));
  }
  {
    // A wrongly named format: the user declines detection.
    TDoc doc(true);
    host.Answers = {mrNo};
    // The content has no RTF signature, so the driver asks instead of quietly reading the file as
    // text.
    EXPECT_FALSE(load(doc, write("x.rtf", "plain"), dfRtf));
    EXPECT_EQ(lastFormat, dfRefused);
    EXPECT_NE(host.Shown.back().find("is not a valid file in format \"Rich Text Format\""), std::string::npos);
  }
}

TEST_F(Drivers, ReaderBreaksAndCharacters) {
  struct Case {
    std::string in;
    std::vector<std::string> pars;
  };
  // In "a\r\r\nb" the first \r ends a paragraph and the following \r\n counts as one break, giving
  // an empty paragraph between a and b. A break at the very end adds no empty paragraph. The
  // fourth row maps the vertical tab, form feed, both dashes and the no-break space to the
  // document's own special characters.
  const std::vector<Case> cases = {
      {"a\r\r\nb", {"a\x02", "\x02", "b\x02"}},
      {"a\n\nb", {"a\x02", "\x02", "b\x02"}},
      {"a\r\n", {"a\x02"}},
      {"a\tb\x0b" "c\x0c" "d\x96\x97\xA0", {"a\tb\x07" "c\x08" "d\x0f\x0e\x0c\x02"}},
      {"x\x01y", {"xy\x02"}},
  };
  for (const Case& c : cases) {
    TDoc doc(true);
    // A control byte such as 0x01 can make the driver ask whether the file is text; the answer is
    // ready for every row.
    host.Answers = {mrYes};
    ASSERT_TRUE(load(doc, write("r.txt", c.in))) << c.in << " " << (host.Shown.empty() ? "" : host.Shown.back());
    EXPECT_EQ(texts(doc), c.pars) << c.in;
    CloseDocumentFile(doc);
  }
  // The last paragraph of a text without a final break is kept.
  TDoc doc(true);
  ASSERT_TRUE(load(doc, write("r.txt", "one\r\ntwo")));
  EXPECT_EQ(doc.StoryParCounts[StoryMain], 2);
}

// Text files come back as they were, in UTF-8 or UTF-16; other 8-bit text
// comes back as UTF-8, and a UTF-8 file loses its byte-order mark.
TEST_F(Drivers, PlainTextRoundTripsByteIdentically) {
  struct TCase {
    const char* What;
    std::string Bytes;
    std::string Saved;  // empty: Bytes
  };
  // An empty Saved means that the output must equal the input. This also holds for the row with no
  // bytes at all, where both are empty. In the 8-bit row 0x80 is the euro sign, which comes back
  // as E2 82 AC.
  const std::vector<TCase> cases = {
      {"crlf", "one\r\ntwo\r\n\r\nthree\r\n", ""},
      {"lf", "one\ntwo\n\nthree\n", ""},
      {"cr", "one\rtwo\r\rthree\r", ""},
      {"no final break", "one\ntwo", ""},
      {"two final breaks", "one\n\n", ""},
      {"empty", "", ""},
      {"utf-8", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x94 \xC2\xA0\xD0\xB6 \xE2\x9C\x93 \xF0\x9F\x98\x80\r\n", ""},
      {"utf-8 with bom", "\xEF\xBB\xBF\xCE\xB1\xCE\xB2\n", "\xCE\xB1\xCE\xB2\n"},
      {"8-bit", "caf\xe9 \x80 \x96 \x97\r\n", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x94\r\n"},
      {"utf-16 with bom", "\xFF\xFE" + le16(u"Gr\u00FC\u00DFe \u20AC \U0001F600\r\nzwei\r\n"), ""},
      {"utf-16 without bom", le16(u"\u0391\u03B2\u03B3 abc\nnext\n"), ""},
      {"utf-16 without final break", "\xFF\xFE" + le16(u"a\r\nb"), ""},
  };
  for (const TCase& c : cases) {
    const std::string in = write("in.txt", c.Bytes);
    TDoc doc(true);
    ASSERT_TRUE(load(doc, in)) << c.What;
    // Saving under a second name keeps the input file out of the comparison, so a save that wrote
    // nothing could not pass.
    const std::string out = (dir / "out.txt").string();
    ASSERT_EQ(saveAs(doc, out), 0) << c.What;
    EXPECT_EQ(testsupport::ReadFile(out), c.Saved.empty() ? c.Bytes : c.Saved) << c.What;
    // A loaded document holds its file open, and the next pass writes the same names again.
    CloseDocumentFile(doc);
  }
}

// A UTF-8 file is read as its characters; a file that is not UTF-8 as 8-bit
// text; a UTF-8 sequence cut by the end of the first read buffer is whole.
TEST_F(Drivers, Utf8TextIsReadAsItsCharacters) {
  struct TCase {
    const char* What;
    std::string Bytes;
    std::u16string Text;
  };
  // With one byte less than the buffer size in front, C3 is the last byte of the first buffer and
  // A9 the first byte of the next.
  std::string longLine(ReadBufferData - 1, 'x');
  // The third row ends in a lone C3, which is not valid UTF-8, so the whole text is read as 8-bit
  // and its bytes become U+00E9 and U+00C3.
  const std::vector<TCase> cases = {
      {"utf-8", "caf\xC3\xA9 \xD0\xBF\xD1\x80\xCE\xB1 \xF0\x9F\x98\x80", u"café пр\u03B1 😀"},
      {"with a mark", "\xEF\xBB\xBFna\xC3\xAFve", u"naïve"},
      {"not utf-8", "caf\xE9 \xC3", u"caf\u00E9 \u00C3"},
      {"cut by the buffer", longLine + "\xC3\xA9", std::u16string(longLine.begin(), longLine.end()) + u"é"},
  };
  for (const TCase& c : cases) {
    TDoc doc(true);
    ASSERT_TRUE(load(doc, write("u.txt", c.Bytes))) << c.What;
    // Only the front part is compared, because the paragraph's text goes on with its paragraph
    // mark.
    EXPECT_EQ(doc.GetPar(0)->GetWideText().substr(0, c.Text.size()), c.Text) << c.What;
    CloseDocumentFile(doc);
  }
}

TEST_F(Drivers, FinalNewlineRuleAndMemory) {
  // A document made in memory: saving to a file writes no break after the
  // last paragraph; saving to memory does.
  const std::string text = "alpha\rbeta";
  TDoc doc(true);
  doc.EnsureFinalMark = 1;
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfText;
  o.Data = text.data();
  o.Size = static_cast<std::int32_t>(text.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  // The paragraph count is passed back in the options, like the format.
  EXPECT_EQ(o.ParCount, 2);
  EXPECT_EQ(text, "alpha\rbeta");  // the caller's bytes are untouched
  const std::string file = (dir / "f.txt").string();
  ASSERT_EQ(saveAs(doc, file), 0);
  // The lone \r of the input is written as \r\n here: this text came from memory, not from a file
  // whose breaks are to be kept.
  EXPECT_EQ(testsupport::ReadFile(file), "alpha\r\nbeta");

  TMemory mem;
  TDocSavingOptions so;
  so.ToMemory = 1;
  so.Target = &mem;
  so.Format = dfText;
  // Paragraph 1, "beta", is the last one. The range includes its mark, and saving to memory turns
  // that into the final break.
  so.Range.EndPos.Par = 1;
  so.Range.EndPos.Offset = doc.GetPar(1)->GetLength();
  ASSERT_EQ(SaveDocument(doc, so), 0);
  EXPECT_EQ(std::string(mem.View()), "alpha\r\nbeta\r\n");
  // UTF-16 to memory, and one-line mode.
  mem.Clear();
  // The flags are assigned, not added, so the one-line save further down is 8-bit again. There
  // each paragraph mark becomes a space, the last one included.
  so.Flags = soUnicode;
  ASSERT_EQ(SaveDocument(doc, so), 0);
  EXPECT_EQ(std::string(mem.View()), le16(u"alpha\r\nbeta\r\n"));
  mem.Clear();
  so.Flags = soOneLine;
  ASSERT_EQ(SaveDocument(doc, so), 0);
  EXPECT_EQ(std::string(mem.View()), "alpha beta ");

  // UTF-16 input from memory, stopping at a NUL unit.
  const std::string wide = le16(u"x\u20ACy") + std::string("\0\0z\0", 4);
  TDoc w(true);
  w.UnicodeTextInput = 1;
  w.EnsureFinalMark = 1;
  TDocOpeningOptions wo;
  wo.FromMemory = 1;
  wo.Format = dfText;
  wo.Data = wide.data();
  wo.Size = static_cast<std::int32_t>(wide.size());
  ASSERT_TRUE(LoadDocument(w, wo));
  // The character text shows \x12 for each of the three wide characters, so this line proves only
  // their number. The save below shows which characters they are.
  EXPECT_EQ(texts(w), (std::vector<std::string>{"\x12\x12\x12\x02"}));
  // Saved as 8-bit text, the euro sign is kept (code page 1252 has it).
  mem.Clear();
  TDocSavingOptions wso;
  wso.ToMemory = 1;
  wso.Target = &mem;
  wso.Format = dfText;
  // Offset 3 stops before the paragraph mark, so the output has no line break.
  wso.Range.EndPos.Offset = 3;
  ASSERT_EQ(SaveDocument(w, wso), 0);
  EXPECT_EQ(std::string(mem.View()), "x\x80y");
  EXPECT_TRUE(TextCharactersLost(w, wso.Range).empty());
}

TEST_F(Drivers, WriteFailureMidSaveLeavesTheOriginalIntact) {
  std::string big;
  // The text must be long enough to need more than one write, so that the failure comes when part
  // of the file has already been written.
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\r\n";
  const std::string file = write("big.txt", big);
  TDoc doc(true);
  ASSERT_TRUE(load(doc, file));
  // Change the document so that a successful save would differ.
  doc.GetPar(0)->Content.Insert("X", 0, 1);
  doc.GetPar(0)->RebuildCharText();
  doc.SetModified(true);
  // A static, because the hook lambda captures nothing.
  static int writes;
  writes = 0;
  // The first write succeeds and the second fails. Retry leads to a third write, which fails too,
  // and Cancel then ends the save: three calls in all.
  SaveWriteHook = [](std::int64_t, std::int32_t) { return ++writes < 2; };
  host.Answers = {mrRetry, mrCancel};  // the retry fails as well
  TDocSavingOptions o;
  o.Format = dfText;
  o.Range.EndPos.Par = doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Offset = doc.GetPar(o.Range.EndPos.Par)->GetLength();
  EXPECT_NE(SaveDocument(doc, o), 0);
  EXPECT_EQ(writes, 3);
  // Since the old bytes are still complete after a partial write, the save cannot have been
  // writing over the original file.
  EXPECT_EQ(testsupport::ReadFile(file), big);
  EXPECT_TRUE(doc.Modified);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_NE(host.Shown[0].find("Error writing file"), std::string::npos);
  // Nothing is left beside the file.
  int entries = 0;
  // Counts whatever is in the folder besides big.txt, such as a temporary file left by the failed
  // save.
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() == "big.txt" ? 0 : 1;
  EXPECT_EQ(entries, 0);
  // Without the failure the same save replaces the file, and the document
  // holds the new file.
  SaveWriteHook = nullptr;
  EXPECT_EQ(SaveDocument(doc, o), 0);
  EXPECT_EQ(testsupport::ReadFile(file), "X" + big);
  EXPECT_FALSE(doc.Modified);
  EXPECT_GT(doc.FileHandle, 0);
  CloseDocumentFile(doc);
}

TEST_F(Drivers, SavingThroughALinkReplacesItsTarget) {
  const std::string target = write("target.txt", "old\n");
  const fs::path link = dir / "link.txt";
  fs::create_symlink(target, link);
  TDoc doc(true);
  ASSERT_TRUE(load(doc, link.string()));
  doc.GetPar(0)->Content.Insert("n", 0, 1);
  doc.GetPar(0)->RebuildCharText();
  ASSERT_EQ(saveAs(doc, link.string()), 0);
  // Putting the new file in place of the link itself would leave an ordinary file here and the old
  // text in the target.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testsupport::ReadFile(target), "nold\n");
  CloseDocumentFile(doc);
}

TEST_F(Drivers, FileInUseIsReadFromACopy) {
  const std::string file = write("busy.txt", "busy\r\n");
  DWORD err = 0;
  // The holder has write access and shares reading only, so the driver cannot open the file in its
  // usual way but its content can still be copied.
  const int holder = OpenSharedFile(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, &err);
  ASSERT_GE(holder, 0);
  {
    TDoc doc(true);
    EXPECT_FALSE(load(doc, file));  // the question is answered No
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_NE(host.Shown[0].find("is used by another program. Make a copy?"), std::string::npos);
  }
  {
    TDoc doc(true);
    // With the question switched off the copy is made at once, and the message count stays at 1.
    doc.NoCopyQuestion = 1;
    ASSERT_TRUE(load(doc, file));
    EXPECT_EQ(host.Shown.size(), 1u);
    EXPECT_TRUE(doc.OpenedFromCopy);
    // A document read from a copy holds no handle on the original, so it does not lock it.
    EXPECT_EQ(doc.FileHandle, 0);
    EXPECT_EQ(doc.Props.FileSize, 0);
    EXPECT_EQ(texts(doc), (std::vector<std::string>{"busy\x02"}));
  }
  CloseSharedFile(holder);
  // A document that holds its file makes the next opener ask.
  TDoc first(true);
  ASSERT_TRUE(load(first, file));
  EXPECT_GT(first.FileHandle, 0);
  TDoc second(true);
  // No answer is set, so the host falls back to declining, and the load fails after a second
  // question.
  EXPECT_FALSE(load(second, file));
  EXPECT_EQ(host.Shown.size(), 2u);
  CloseDocumentFile(first);
  // A document that goes away lets go of its file and its lock.
  {
    auto held = std::make_unique<TDoc>(true);
    ASSERT_TRUE(load(*held, file));
    EXPECT_GT(held->FileHandle, 0);
  }
  // Share mode 0 succeeds only if nobody else has the file open, which proves that destroying the
  // document released it.
  const int exclusive = OpenSharedFile(file, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, &err);
  EXPECT_GE(exclusive, 0);
  if (exclusive >= 0) CloseSharedFile(exclusive);
}

TEST_F(Drivers, DevicesAndMissingFilesAreNotOpened) {
  TDoc doc(true);
  // This device never comes to an end, so it has to be refused before any reading starts.
  EXPECT_FALSE(load(doc, "/dev/zero"));
  TDoc doc2(true);
  EXPECT_FALSE(load(doc2, (dir / "missing.txt").string()));
  EXPECT_NE(host.Shown.back().find("Cannot open file"), std::string::npos);
}

TEST(ImportServices, SwitchWordsLanguagesPathsAndCells) {
  const std::vector<std::pair<std::u16string, std::u16string>> words = {
      {u"FORMATVERBINDEN", u"MERGEFORMAT"}, {u"fusionformat", u"MERGEFORMAT"}, {u"Ar\u00E1bigo", u"ARABIC"},
      {u"MERGEFORMAT", u"MERGEFORMAT"},     {u"Other", u"Other"}};
  // The pair is taken by value, because the function changes its argument in place.
  for (auto [in, out] : words) {
    NormalizeFieldSwitchWord(in);
    EXPECT_EQ(in, out);
  }
  // A bare primary language gets a default region: 1033 is 0x0409, whose low part is 9. A full
  // identifier passes unchanged, and 0 stands for the user's own language.
  EXPECT_EQ(LanguageFromPrimary(9), 1033);
  EXPECT_EQ(LanguageFromPrimary(1033), 1033);
  EXPECT_EQ(LanguageFromPrimary(0), UserDefaultLanguage());
  std::string path = "a/b\\\\c//d";
  NormalizePathSeparators(path);
  // Both kinds of slash become backslashes, and a run of them shrinks to one.
  EXPECT_EQ(path, "a\\b\\c\\d");
  TImportedCellFormat cell{};
  // Filled with 7 first, so the values checked below can only come from the reset.
  cell.fill(7);
  ResetImportedCellFormat(cell);
  EXPECT_EQ(cell[0], FormatUnset);
  EXPECT_EQ(cell[1], 0);
  EXPECT_EQ(cell[9], AutoColor);
  EXPECT_EQ(cell[34], 8);
}

TEST(ImportServices, StyleInheritanceAndToggles) {
  TDoc doc(true);
  TStyleList& styles = *doc.Styles;
  while (styles.Count() < 4) styles.Styles.Add(new TStyle(&styles));
  // Every style starts with no parent and nothing set, so the results depend only on the lines
  // that follow.
  for (std::int32_t i = 0; i < 4; ++i) {
    styles.GetStyle(i)->BasedOn = -1;
    styles.GetStyle(i)->CharFormat = UnsetCharFormat;
  }
  styles.GetStyle(0)->BasedOn = 0;  // itself
  styles.GetStyle(1)->CharFormat.Bold = 1;
  styles.GetStyle(2)->BasedOn = 1;
  styles.GetStyle(2)->CharFormat.Bold = 129;  // not bold under a bold style
  styles.GetStyle(3)->CharFormat.Italic = 129;  // italic: the default is not italic
  // A value of 129 turns the inherited one around. Style 2 inherits bold 1 from style 1 and ends
  // at 0; style 3 has no parent, takes the default italic 0 and ends at 1. The style based on
  // itself loses its parent, as following that link would not end.
  ResolveStyleInheritance(styles);
  EXPECT_EQ(styles.GetStyle(0)->BasedOn, -1);
  EXPECT_EQ(styles.GetStyle(2)->CharFormat.Bold, 0);
  EXPECT_EQ(styles.GetStyle(3)->CharFormat.Italic, 1);
}

TEST_F(Drivers, TextFilesTakeTheTemplatesStylesAndZoom) {
  static TDoc* made = nullptr;
  FileServices().LoadTemplate = [](std::int32_t Format, bool& Owned) -> TDoc* {
    Owned = false;
    // Only text files get a template here, so the zoom and the style checked below also show which
    // format the driver asked for.
    if (Format != dfText) return nullptr;
    made = new TDoc(true);
    made->SetZoom(150);
    made->Styles->Styles.Add(new TStyle(made->Styles));
    made->Styles->GetStyle(made->Styles->Count() - 1)->Name = "From template";
    return made;
  };
  TDoc doc(true);
  ASSERT_TRUE(load(doc, write("t.txt", "text\n")));
  EXPECT_EQ(doc.Zoom, 150);
  // The position is not fixed, since the template adds its style after whatever styles a new
  // document already has.
  EXPECT_GE(doc.Styles->IndexOfName("From template"), 0);
  CloseDocumentFile(doc);
}
