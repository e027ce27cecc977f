// The Windows Write reader on files built from the layout, on the corpus and
// on hostile files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/text/FontManager.h"
#include "document/model/DocObjects.h"
#include "document/model/Tabs.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/write/WriBuilder.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"

using namespace docformatstest;
using namespace writest;

namespace {

// With QUILLORA_DUMP_WRI set to a folder, each built file is also written
// there under the test's name, for checking with another reader
// (tests/fixtures/wri-text/README.md).
std::string built(const TWriBuilder& b) {
  const std::string bytes = b.Build();
  if (const char* dump = std::getenv("QUILLORA_DUMP_WRI")) {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ofstream(std::filesystem::path(dump) / (name + ".wri"), std::ios::binary) << bytes;
  }
  return bytes;
}

std::unique_ptr<TDoc> loadWri(const TWriBuilder& b, bool* ok = nullptr) {
  return LoadBytes(built(b), dfWindowsWrite, ok);
}

std::vector<std::int32_t> tabStops(std::int32_t table) {
  std::vector<std::int32_t> out;
  if (const TTabTable* t = GetTabManager()->GetTable(table))
    for (std::int32_t i = 0; i < t->Count(); ++i) out.push_back(t->GetStop(i));
  return out;
}

}  // namespace

TEST(WriReader, DefaultRecordsGiveLeftAlignedSingleSpacedParagraphs) {
  TQuietScope quiet;
  TWriBuilder b;
  b.Text = "First line\r\nSecond\tline\x0C\r\n";
  bool ok = false;
  auto doc = loadWri(b, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"First line<2>", "Second<9>line<8><2>"}));
  for (std::int32_t i = 0; i < doc->GetParCount(); ++i) {
    const TParFormat& f = doc->GetPar(i)->ParFormat();
    EXPECT_EQ(f.Alignment, 0);
    EXPECT_EQ(f.LineSpacing, 240);
    EXPECT_EQ(f.TabTable, -1);
  }
  EXPECT_EQ(FormatAt(*doc, 0, 0).Size, 24);
  EXPECT_EQ(FormatAt(*doc, 0, 0).Bold, 0);
}

TEST(WriReader, ParagraphPropertiesAndTabStops) {
  TQuietScope quiet;
  TWriBuilder b;
  b.Text = "centred\r\nzero tab\r\nfourteen\r\nlast\r\n";
  std::vector<std::pair<int, int>> fourteen;
  for (int i = 1; i <= 14; ++i) fourteen.push_back({i * 360, i % 2});
  b.ParRuns = {{9, ParRecord(1, 100, 720, -360, 360)},
               {19, ParRecord(3, 0, 0, 0, 240, {{0, 0}, {720, 0}})},
               {29, ParRecord(2, 0, 0, 0, 480, fourteen)},
               {35, {}}};
  bool ok = false;
  auto doc = loadWri(b, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(doc->GetParCount(), 4);
  const TParFormat& p0 = doc->GetPar(0)->ParFormat();
  EXPECT_EQ(p0.Alignment, 1);
  EXPECT_EQ(p0.RightIndent, 100);
  EXPECT_EQ(p0.LeftIndent, 720);
  EXPECT_EQ(p0.FirstIndent, -360);
  EXPECT_EQ(p0.LineSpacing, 360);
  // A first stop at 0 leaves the default tabs.
  EXPECT_EQ(doc->GetPar(1)->ParFormat().Alignment, 3);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().TabTable, -1);
  // All fourteen stops; odd kinds are decimal.
  const TParFormat& p2 = doc->GetPar(2)->ParFormat();
  EXPECT_EQ(p2.Alignment, 2);
  EXPECT_EQ(p2.LineSpacing, 480);
  const auto stops = tabStops(p2.TabTable);
  ASSERT_EQ(stops.size(), 14u);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(TabStopPosition(stops[static_cast<std::size_t>(i)]), (i + 1) * 360);
    EXPECT_EQ(TabStopAlignment(stops[static_cast<std::size_t>(i)]), (i + 1) % 2 ? taDecimal : taLeft);
  }
  EXPECT_EQ(doc->GetPar(3)->ParFormat().Alignment, 0);
}

TEST(WriReader, CharacterPropertiesAndHighFontCodes) {
  TQuietScope quiet;
  TWriBuilder b;
  for (int i = 0; i < 70; ++i) b.Fonts.push_back(i == 66 ? "DejaVu Serif" : i == 1 ? "DejaVu Sans Mono" : "DejaVu Sans");
  b.Text = "plain bold sup sub mono serif\r\n";
  b.CharRuns = {{6, {}},
                {11, CharRecord(true, true, 0, 28, true, 0)},
                {15, CharRecord(false, false, 0, 24, false, 12)},
                {19, CharRecord(false, false, 0, 24, false, -12)},
                {24, CharRecord(false, false, 1, 20, false, 0)},
                {31, CharRecord(false, false, 66, 24, false, 0)}};
  bool ok = false;
  auto doc = loadWri(b, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"plain bold sup sub mono serif<2>"}));
  const TCharFormat bold = FormatAt(*doc, 0, 6);
  EXPECT_EQ(bold.Bold, 1);
  EXPECT_EQ(bold.Italic, 1);
  EXPECT_EQ(bold.Size, 28);
  EXPECT_EQ(bold.Underline, 1);
  EXPECT_EQ(FormatAt(*doc, 0, 11).Script, 1);
  EXPECT_EQ(FormatAt(*doc, 0, 15).Script, 2);
  EXPECT_EQ(FormatAt(*doc, 0, 0).Script, 0);
  TFontManager* fm = GetFontManager();
  EXPECT_EQ(FormatAt(*doc, 0, 19).Font, fm->IndexOfFont("DejaVu Sans Mono"));
  EXPECT_EQ(FormatAt(*doc, 0, 19).Size, 20);
  // Code 66 needs the high bits of byte 4.
  EXPECT_EQ(FormatAt(*doc, 0, 24).Font, fm->IndexOfFont("DejaVu Serif"));
}

TEST(WriReader, RunningHeadsAreSkippedAndMetafilesBecomePictures) {
  TQuietScope quiet;
  TWriBuilder b;
  const std::string bits("\x01\x00\x09\x00\x00\x03\x0C\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00", 22);
  const std::string head = "Running head\r\n";
  const std::string picture = MetafilePicture(8, 2880, 1440, 500, 2000, bits) + "\r\n";
  const std::string bitmap = MetafilePicture(227, 100, 100, 1000, 1000, "xx") + "\r\n";
  b.Text = head + "Body\r\n" + picture + bitmap + "End\r\n";
  const auto e1 = static_cast<std::uint32_t>(head.size());
  const auto e2 = e1 + 6;
  const auto e3 = e2 + static_cast<std::uint32_t>(picture.size());
  const auto e4 = e3 + static_cast<std::uint32_t>(bitmap.size());
  b.ParRuns = {{e1, ParRecord(0, 0, 0, 0, 240, {}, 0x02)},
               {e2, {}},
               {e3, ParRecord(0, 0, 0, 0, 240, {}, 0x10)},
               {e4, ParRecord(0, 0, 0, 0, 240, {}, 0x10)},
               {e4 + 5, {}}};
  bool ok = false;
  auto doc = loadWri(b, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"Body<2>", "<10>End<2>"}));
  ASSERT_EQ(doc->Objects->Count, 1);
  auto* pic = doc->Objects->Get<TDocObject>(0);
  EXPECT_EQ(pic->Params->Width, 2880);
  EXPECT_EQ(pic->Params->Height, 1440);
  EXPECT_EQ(pic->Params->ScaleX, 50);
  EXPECT_EQ(pic->Params->ScaleY, 200);
  EXPECT_EQ(pic->Image->ImageKind, ikMetafile);
  EXPECT_EQ(pic->Image->FromWmf, 1);
  EXPECT_EQ(pic->Image->MapMode, 8);
  EXPECT_EQ(pic->Image->ReadData().size(), 22u);
}

TEST(WriReader, RunsOverSeveralPagesAndLongRecordsCut) {
  TQuietScope quiet;
  TWriBuilder b;
  b.RunsPerPage = 3;
  for (int i = 0; i < 10; ++i) b.Text += "p" + std::to_string(i) + "\r\n";
  for (int i = 0; i < 10; ++i) {
    b.ParRuns.push_back({static_cast<std::uint32_t>(4 * (i + 1)), ParRecord(i % 4, 0, 0, 0, 240)});
    b.CharRuns.push_back({static_cast<std::uint32_t>(4 * (i + 1)), CharRecord(i % 2, false, 0, 24, false, 0)});
  }
  // A 100-byte record over a 6-byte default: the first six bytes count.
  std::vector<std::uint8_t> longRecord = CharRecord(true, true, 0, 40, false, 0);
  longRecord.resize(100, 0xEE);
  b.CharRuns[9].Record = longRecord;
  bool ok = false;
  auto doc = loadWri(b, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(doc->GetParCount(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(doc->GetPar(i)->ParFormat().Alignment, i % 4) << i;
    if (i < 9) {
      EXPECT_EQ(FormatAt(*doc, i, 0).Bold, i % 2) << i;
    }
  }
  EXPECT_EQ(FormatAt(*doc, 9, 0).Size, 40);
  EXPECT_EQ(FormatAt(*doc, 9, 0).Italic, 1);
}

namespace {

std::string patched(std::string s, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

// Every damaged file gives the error or a document; none crashes or hangs.
TEST(WriReader, HostileFilesEndWithTheErrorOrADocument) {
  TQuietScope quiet;
  TWriBuilder b;
  b.Fonts = {"DejaVu Sans", "DejaVu Serif"};
  for (int i = 0; i < 30; ++i) b.Text += "Paragraph " + std::to_string(i) + "\r\n";
  const std::string good = b.Build();
  const std::size_t charPage = (128 + b.Text.size() + 127) / 128 * 128;
  const std::uint32_t paraPage = static_cast<std::uint8_t>(good[18]) | static_cast<std::uint8_t>(good[19]) << 8;
  const std::uint32_t fontPage = static_cast<std::uint8_t>(good[28]) | static_cast<std::uint8_t>(good[29]) << 8;
  struct TCase {
    const char* name;
    std::string bytes;
    bool fails;
  };
  std::vector<TCase> cases = {
      {"end of text past the file", patched(good, 14, static_cast<std::uint32_t>(good.size() + 1), 4), true},
      {"end of text before the text", patched(good, 14, 5, 4), true},
      {"paragraph page past the file", patched(good, 18, 0x7FFF, 2), true},
      {"font page past the file", patched(patched(good, 28, 0x7000, 2), 96, 0x7FFF, 2), true},
      {"run end before the text", patched(good, charPage + 4, 100, 4), true},
      {"run end past the file", patched(good, charPage + 4, 0x7FFFFFFF, 4), true},
      {"record offset past the page", patched(good, charPage + 8, 200, 2), true},
      {"record length 255", patched(patched(good, charPage + 8, 6, 2), charPage + 10, 255, 1), true},
      {"too many runs on a page", patched(good, charPage + 127, 200, 1), true},
      {"paragraph run end before the text", patched(good, paraPage * 128 + 4, 0, 4), true},
      {"font table without end", [&] {
         std::string s = good;
         for (std::size_t i = fontPage * 128 + 2; i < s.size(); i += 2) {
           s[i] = '\xFF';
           s[i + 1] = '\xFF';
         }
         return s;
       }(), true},
      {"font entry past the file", patched(good, fontPage * 128 + 2, 0x7000, 2), true},
  };
  {
    // A picture whose data size runs past the file.
    TWriBuilder p;
    const std::string pic = MetafilePicture(8, 100, 100, 1000, 1000, "abcd") + "\r\n";
    p.Text = pic + "x\r\n";
    p.ParRuns = {{static_cast<std::uint32_t>(pic.size()), ParRecord(0, 0, 0, 0, 240, {}, 0x10)},
                 {static_cast<std::uint32_t>(pic.size() + 3), {}}};
    cases.push_back({"picture size past the file", patched(p.Build(), 128 + 32, 0x10000000, 4), true});
  }
  const auto folder = testsupport::TempDir("wri-hostile");
  for (const TCase& c : cases) {
    bool ok = true;
    auto doc = LoadBytes(c.bytes, dfWindowsWrite, &ok);
    EXPECT_EQ(ok, !c.fails) << c.name;
    // A file is read a window at a time; it fails the same way.
    const auto path = folder / "hostile.wri";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    ok = true;
    doc = LoadFile(path.string(), &ok);
    EXPECT_EQ(ok, !c.fails) << c.name << " (file)";
  }
  // Truncated at every page: an error or a document, never more.
  for (std::size_t n = 128; n < good.size(); n += 128) {
    bool ok = true;
    auto doc = LoadBytes(good.substr(0, n), dfWindowsWrite, &ok);
    EXPECT_FALSE(ok) << n;
  }
  bool ok = false;
  auto doc = LoadBytes(good, dfWindowsWrite, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(doc->GetParCount(), 30);
}

// A file is read through a window that moves along the text; a text much
// longer than the window, with a picture beyond its first position, reads as
// the same bytes in memory do.
TEST(WriReader, FileReadInPiecesGivesTheSameDocument) {
  TQuietScope quiet;
  TWriBuilder b;
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "Paragraph " + std::to_string(i) + " with\ta few words\r\n";
  const std::string pic = MetafilePicture(8, 100, 100, 1000, 1000, std::string(70000, 'p')) + "\r\n";
  b.Text = text + pic + "after\r\n";
  b.ParRuns = {{static_cast<std::uint32_t>(text.size()), {}},
               {static_cast<std::uint32_t>(text.size() + pic.size()), ParRecord(0, 0, 0, 0, 240, {}, 0x10)},
               {static_cast<std::uint32_t>(b.Text.size()), {}}};
  const std::string bytes = b.Build();
  const auto path = testsupport::TempDir("wri-pieces") / "long.wri";
  std::ofstream(path, std::ios::binary) << bytes;
  bool fromFile = false, fromMemory = false;
  auto file = LoadFile(path.string(), &fromFile);
  auto memory = LoadBytes(bytes, dfWindowsWrite, &fromMemory);
  ASSERT_TRUE(fromFile);
  ASSERT_TRUE(fromMemory);
  ASSERT_EQ(file->GetParCount(), memory->GetParCount());
  EXPECT_GT(file->GetParCount(), 4000);
  for (std::int32_t i = 0; i < file->GetParCount(); ++i) {
    const TPar* a = file->GetPar(i);
    const TPar* m = memory->GetPar(i);
    ASSERT_EQ(a->Content.View(), m->Content.View()) << i;
  }
  // The picture, larger than the window, and the text after it.
  EXPECT_EQ(ParText(file->GetPar(file->GetParCount() - 1)), "<10>after<2>");
}

TEST(WriReader, ErrorKeepsWhatWasReadAndNamesTheFile) {
  TQuietScope quiet;
  TWriBuilder b;
  b.RunsPerPage = 1;
  b.Text = "kept\r\nlost\r\n";
  b.ParRuns = {{6, {}}, {12, {}}};
  std::string bytes = b.Build();
  // The second paragraph page's run goes backwards.
  const std::uint32_t paraPage = static_cast<std::uint8_t>(bytes[18]) | static_cast<std::uint8_t>(bytes[19]) << 8;
  bytes = patched(bytes, (paraPage + 1) * 128 + 4, 100, 4);
  const auto path = testsupport::TempDir("wri-error") / "broken.wri";
  std::ofstream(path, std::ios::binary) << bytes;
  bool ok = true;
  auto doc = LoadFile(path.string(), &ok);
  EXPECT_FALSE(ok);
  ASSERT_FALSE(quiet.Host.Shown.empty());
  EXPECT_EQ(quiet.Host.Shown.back(), "Error opening document \"" + path.string() + "\".");
  EXPECT_EQ(ParText(doc->GetPar(0)), "kept<2>");
}

// The corpus files open; their text is what wps2text (libwps-tools) reads
// from them (tests/fixtures/wri-text/README.md), but for what the reader
// leaves out by design.
TEST(WriReader, CorpusFilesOpenWithTheirText) {
  TQuietScope quiet;
  const auto folder = testsupport::SharedDir() / "corpus" / "wri";
  SKIP_WITHOUT_CORPUS(folder);
  const auto expected = testsupport::SourceDir() / "tests" / "fixtures" / "wri-text";
  struct TCase {
    const char* name;
    bool opens;
    // The first place where the other reader's text differs by design, mended first.
    std::vector<std::pair<std::string, std::string>> replace;
  };
  const std::vector<TCase> cases = {
      {"format-corpus__testWindowsWrite", true, {}},
      // A Word for DOS file under the Write signature: its running head (the
      // table head of every page) is skipped, and its DOS code page byte 0xB1
      // is taken as the Windows character it is in Write files.
      {"tika__testMSWriteFile",
       true,
       {{"\t\t\nDocument\tDate of\n\t\t\t\tTitle\tRequestor\nNumber\tRequest\t\n\t\t\n", ""},
        {"\u2592588", "\u00B1588"}, {"\u2592588", "\u00B1588"}}},
      // A Word for DOS file whose paragraph bit 0x10 is no picture: the
      // picture size it gives runs past the file, so reading stops there
      // with the error.
      {"poi__MSWriteOld", false, {}},
  };
  auto squeeze = [](const std::string& s) {
    std::string out;
    for (char ch : s)
      if (static_cast<unsigned char>(ch) > 32) out += ch;
    return out;
  };
  for (const TCase& c : cases) {
    const auto file = folder / (std::string(c.name) + ".wri");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // All three leave the page count at byte 96 zero; they are recognised
    // by their text and paragraph pages lying inside the file.
    quiet.Host.Shown.clear();
    bool ok = false;
    auto doc = LoadFile(file.string(), &ok);
    EXPECT_EQ(doc->Format, dfWindowsWrite) << c.name;
    EXPECT_EQ(ok, c.opens) << c.name;
    if (!c.opens) {
      EXPECT_EQ(quiet.Host.Shown, std::vector<std::string>{"Error opening document \"" + file.string() + "\"."})
          << c.name;
      continue;
    }
    std::string ours;
    for (const std::string& p : StoryTexts(*doc)) {
      for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '<') {
          i = p.find('>', i);
          continue;
        }
        ours += p[i];
      }
    }
    std::string theirs = testsupport::ReadFile(expected / (std::string(c.name) + ".txt"));
    for (const auto& [from, to] : c.replace)
      if (const std::size_t at = theirs.find(from); at != std::string::npos) theirs.replace(at, from.size(), to);
    EXPECT_EQ(squeeze(ours), squeeze(theirs)) << c.name;
  }
}

// A file whose header leaves the page count at 0 is read as one of the
// whole file's pages: its font table, below that count, is read.
TEST(WriReader, PageCountZeroStandsForTheWholeFile) {
  TQuietScope quiet;
  TWriBuilder b;
  b.Fonts = {"DejaVu Sans", "DejaVu Serif"};
  b.Text = "Serif text\r\n";
  b.CharRuns = {{static_cast<std::uint32_t>(b.Text.size()), CharRecord(false, false, 1, 24, false, 0)}};
  b.PageCountZero = true;
  const auto path = testsupport::TempDir("wri-count") / "count0.wri";
  std::ofstream(path, std::ios::binary) << built(b);
  bool ok = false;
  auto doc = LoadFile(path.string(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(doc->Format, dfWindowsWrite);
  EXPECT_EQ(StoryTexts(*doc), std::vector<std::string>{"Serif text<2>"});
  EXPECT_EQ(FormatAt(*doc, 0, 0).Font, GetFontManager()->IndexOfFont("DejaVu Serif"));
}
