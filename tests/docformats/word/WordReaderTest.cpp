// The Word document reader on small documents built for each case: the
// container and its table streams, pieces, the stories, formatting, styles,
// sections, fields, bookmarks and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/Tabs.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/word/WordReader.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/docx/DocxTestSupport.h"
#include "tests/docformats/word/WordBuilder.h"
#include "tests/support/TestSupport.h"

using namespace wordtest;
namespace fs = std::filesystem;

namespace {

// Builds small Word files in memory, loads them through the document loader and checks the
// paragraphs, formats, fields, lists, tables and messages that come out. A test fills a TWordFile
// with text, runs and raw table bytes; BuildWordFile turns it into an image, which goes to load
// directly or to loadFile through the disk. Positions count UTF-16 units of the text, and the
// stories follow one another in it, so the runs of a later story start at the sum of the lengths
// before it. The helpers write little tables by hand, and their lengths and offsets must agree
// with the text. The scope member lives as long as the test and collects the messages that the
// refusal and damage tests read.
class WordReader : public ::testing::Test {
 protected:
  docformatstest::TQuietScope scope;
  void SetUp() override {
    // The assignment must come first: it replaces the whole global object, so a Quiet set before
    // it would be lost. Replacing it also keeps settings made by an earlier test from reaching
    // this one.
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
  }

  // Ok may be left null by tests that check only the resulting model. The format is given as
  // dfDoc, so recognising the format by content plays no part here.
  std::unique_ptr<TDoc> load(const TWordFile& F, bool* Ok = nullptr) {
    return docformatstest::LoadBytes(BuildWordFile(F), dfDoc, Ok);
  }
  // Through a file, so that messages are shown.
  std::unique_ptr<TDoc> loadFile(const std::string& Bytes, bool* Ok) {
    const fs::path path = testsupport::TempDir("word-reader") / "test.doc";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadDocument opens the same path. Binary mode keeps bytes that look like line ends from
    // being changed on platforms that translate them.
    std::ofstream(path, std::ios::binary) << Bytes;
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = path.string();
    o.Format = dfDoc;
    *Ok = LoadDocument(*doc, o);
    // The document is handed back after a failed load too, so a caller has to look at Ok before
    // relying on its contents.
    return doc;
  }
  // Story 0 is the main text. The tests below ask StoryText for story 1 to read footnotes and for
  // story 3 to read headers.
  static std::string text(TDoc& Doc) { return docxtest::StoryText(Doc, 0); }
};

// A PLC of positions and records.
std::string plc(const std::vector<std::uint32_t>& Cps, const std::vector<std::string>& Records = {}) {
  // All positions come first and the records after them. A table with n records needs n + 1
  // positions, the last being the end of the final range; this is not checked here, so callers
  // must keep the counts in step. For example, plc({0, 2}, {r}) is 8 bytes of positions followed
  // by r.
  std::string s;
  for (std::uint32_t cp : Cps) put32(s, cp);
  for (const std::string& r : Records) s += r;
  return s;
}

// Section descriptors ending at the given positions, without properties of their own.
std::string seds(const std::vector<std::uint32_t>& Ends) {
  // The first section starts at 0 and each given end is also the start of the next one: seds({4,
  // 8}) writes the positions 0, 4, 8 and two records.
  std::vector<std::uint32_t> cps{0};
  std::vector<std::string> records;
  for (std::uint32_t e : Ends) {
    cps.push_back(e);
    // A descriptor is 2 + 4 + 6 = 12 bytes. The middle four are the file offset of the section's
    // properties, and all ones there means that it has none.
    records.push_back(u16s(0) + u32s(0xFFFFFFFFu) + std::string(6, '\0'));
  }
  return plc(cps, records);
}

}  // namespace

TEST_F(WordReader, TableStreamsAndTextPieces) {
  // A TableStream of -1 writes no table stream. That is an error for the Word 97 layout, but Word
  // 6/95 files keep their tables in the main stream, so the last two cases load without one.
  struct TCase {
    const char* Name;
    bool Word97;
    bool Complex;
    bool EightBit;
    int TableStream;
    bool Loads;
  } cases[] = {
      {"1Table", true, true, false, 1, true},
      {"0Table", true, true, false, 0, true},
      {"no table stream", true, true, false, -1, false},
      {"8-bit piece at half its offset", true, true, true, 1, true},
      {"Word 6/95 without pieces, from fcMin", false, false, false, -1, true},
      {"Word 6/95 with a piece table", false, true, false, -1, true},
  };
  for (const TCase& k : cases) {
    TWordFile f;
    f.Word97 = k.Word97;
    f.Complex = k.Complex;
    f.EightBit = k.EightBit;
    f.TableStream = k.TableStream;
    f.Text = u"Hello Word\rSecond\r";
    bool ok = false;
    auto doc = load(f, &ok);
    EXPECT_EQ(ok, k.Loads) << k.Name;
    // After a refused load only the result is checked; the text is compared just for the cases
    // that must load.
    if (k.Loads) {
      EXPECT_EQ(text(*doc), "Hello Word\nSecond\n") << k.Name;
    }
  }
}

TEST_F(WordReader, PiecesInFileOrderAndHalfOffsets) {
  TWordFile f;
  f.Text = u"abcXYZ\r";
  // The text bytes: "abc" as UTF-16 at TextAt, then "XYZ\r" placed as 8-bit
  // bytes after the pages.
  f.WordExtra = "XYZ\r";
  // An 8-bit piece stores twice its byte offset with bit 30 set, so the reader has to clear the
  // bit and halve the rest. A UTF-16 piece stores its offset as it is, as the second entry does.
  // Together the pieces cover characters 0 to 3 and 3 to 7 without a gap.
  f.Pieces = {{3, 7, (f.WordExtraAt() * 2) | 0x40000000u}, {0, 3, TextAt}};
  // Pieces are given in character order.
  std::swap(f.Pieces[0], f.Pieces[1]);
  auto doc = load(f);
  EXPECT_EQ(text(*doc), "abcXYZ\n");
}

// A paragraph whose text begins in one piece and ends in another (as fast
// saves leave them) takes the properties found at its mark, not at its start.
TEST_F(WordReader, AParagraphAcrossPiecesTakesTheFormatAtItsMark) {
  TWordFile f;
  // Stored: "Lef" of a left paragraph, then a centred one, a centred one
  // whose start is read with a left one's end.
  f.Text = u"Lef\rCentred\rCen\rLeft\r";
  const std::string centred = sprm(0x2403, u8s(1));
  // These runs follow the stored characters, not the document's: "Lef\r" is 0 to 4, "Centred\r" 4
  // to 12, "Cen\r" 12 to 16 and "Left\r" 16 to 21.
  f.ParRuns = {{0, 4, 0, ""}, {4, 12, 0, centred}, {12, 16, 0, centred}, {16, 21, 0, ""}};
  // The pieces leave out the stored marks at 3 and 15. The first paragraph is "Lef" plus
  // "Centred\r", with its mark in a centred run; the second is "Cen" plus "Left\r", with its mark
  // in a left one. Taking the format at the start would swap the two alignments.
  f.Pieces = {{0, 3, f.FcOf(0)}, {3, 11, f.FcOf(4)}, {11, 14, f.FcOf(12)}, {14, 19, f.FcOf(16)}};
  // The text stored is 21 characters long, but the pieces use only 3 + 8 + 3 + 5 = 19 of them, so
  // the length of the main story is set by hand.
  f.Ccp[0] = 19;
  auto doc = load(f);
  ASSERT_EQ(text(*doc), "LefCentred\nCenLeft\n");
  EXPECT_EQ(doc->GetPar(0)->ParFormat().Alignment, 1);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().Alignment, 0);
}

TEST_F(WordReader, EncryptedDocumentsAreRefusedWithAMessage) {
  TWordFile f;
  f.Encrypted = true;
  f.Text = u"Secret\r";
  bool ok = true;
  loadFile(BuildWordFile(f), &ok);
  EXPECT_FALSE(ok);
  // This has to be an ASSERT: calling back() on an empty container is undefined, so the test must
  // stop here if no message was shown.
  ASSERT_FALSE(scope.Host.Shown.empty());
  EXPECT_NE(scope.Host.Shown.back().find("does not support MS Word encrypted documents"), std::string::npos);
}

// The same input is refused in the first test when loaded from memory. Here it goes through a file
// to check that the user is also told.
TEST_F(WordReader, AMissingTableStreamIsAnErrorMessage) {
  TWordFile f;
  f.TableStream = -1;
  f.Text = u"x\r";
  bool ok = true;
  loadFile(BuildWordFile(f), &ok);
  EXPECT_FALSE(ok);
  ASSERT_FALSE(scope.Host.Shown.empty());
  EXPECT_NE(scope.Host.Shown.back().find("Error opening document"), std::string::npos);
}

TEST_F(WordReader, CharactersBecomeSpecialsAndWideRecords) {
  TWordFile f;
  // The literal is split after \x1E and \x1F because a hexadecimal escape takes in every hex digit
  // that follows; unsplit, the d and the e would become part of the character numbers.
  f.Text = u"a\tb\vc\x1E" u"d\x1F" u"e\u2013\u6771\u00A0\x0E\r";
  auto doc = load(f);
  EXPECT_EQ(docformatstest::ParText(doc->GetPar(0)),
            "a<9>b<7>c<13>d<16>e<15>\xE6\x9D\xB1<12><6><2>");
  // The ideograph is a 16-bit character record.
  EXPECT_EQ(static_cast<std::uint8_t>(doc->GetPar(0)->CharText().Data[10]), ctWideChar);
}

TEST_F(WordReader, ATrailingSectionBreakLeavesNoEmptySection) {
  TWordFile f;
  // The breaks stand at 3 and 7, so the sections end at 4 and 8. The second break is also the end
  // of the text: it closes the last paragraph with an ordinary end (<2>) instead of a section end
  // (<3>), and no third section follows.
  f.Text = u"One\x0CTwo\x0C";
  f.Tables[tPlcfsed] = seds({4, 8});
  auto doc = load(f);
  EXPECT_EQ(doc->Sections->Count, 2);
  EXPECT_EQ(docformatstest::ParText(doc->GetPar(0)), "One<3>");
  EXPECT_EQ(docformatstest::ParText(doc->GetPar(1)), "Two<2>");
}

TEST_F(WordReader, ZoomFromTheDocumentProperties) {
  struct TCase {
    std::uint32_t Scale, Kind;
    std::int32_t Zoom;
    std::uint8_t Mode;
  } cases[] = {  // the scale has nine bits: 510 is the largest above 500
      {150, 0, 150, zmFixed}, {5, 0, 100, zmFixed}, {510, 0, 100, zmFixed}, {100, 1, 100, zmWholePage},
               {100, 2, 100, zmPageWidth}};
  for (const TCase& k : cases) {
    TWordFile f;
    f.Text = u"z\r";
    std::string dop(500, '\0');
    // The scale takes bits 3 to 11 and the kind starts at bit 12. A scale of 100 with kind 2 is
    // stored as 800 + 8192 = 8992. Scales of 5 and 510 are out of range and read as 100.
    set16(dop, 0x52, k.Scale << 3 | k.Kind << 12);
    f.Tables[tDop] = dop;
    TDoc doc(true);
    // The document is made here and not by the fixture's load because NoViewSetup has to be set on
    // it before loading.
    doc.NoViewSetup = 1;
    TDocOpeningOptions o;
    const std::string bytes = BuildWordFile(f);
    o.FromMemory = 1;
    o.Format = dfDoc;
    // The options hold only a pointer into bytes, so the string is a named local that outlives the
    // load.
    o.Data = bytes.data();
    o.Size = static_cast<std::int32_t>(bytes.size());
    ASSERT_TRUE(LoadDocument(doc, o));
    EXPECT_EQ(doc.Zoom, k.Zoom) << k.Scale << " " << k.Kind << " mode " << int(doc.ZoomMode);
    EXPECT_EQ(doc.ZoomMode, k.Mode) << k.Kind;
  }
}

TEST_F(WordReader, CharacterTogglesAndUnderlineAgainstTheStyle) {
  // Normal is bold; runs give bold 129, bold 128, underline 5 and italic 1.
  struct TCase {
    // Toggle values 0 and 1 are absolute, while 128 takes the style's value and 129 its opposite.
    // As the style is bold, 129 gives 0 and 128 gives 1; the same bytes would give 1 and 0 over a
    // style that is not bold.
    std::string Grpprl;
    std::int32_t Bold, Underline, Italic;
  } cases[] = {
      {sprm(0x0835, u8s(129)), 0, 0, 0},
      {sprm(0x0835, u8s(128)), 1, 0, 0},
      {sprm(0x2A3E, u8s(5)), 1, 1, 0},
      {sprm(0x2A3E, u8s(3)), 1, 3, 0},
      {sprm(0x0836, u8s(1)), 1, 0, 1},
  };
  for (const TCase& k : cases) {
    TWordFile f;
    f.Text = u"xy\r";
    // A base of 0x0FFF means that the style has no base. The last two strings of an entry are its
    // paragraph and its character properties, so bold is set here for the text of the style.
    f.Tables[tStshf] = BuildStyleSheet(true, {{0, 1, 0x0FFF, 0, u"Normal", "", sprm(0x0835, u8s(1))}});
    // The second run has no properties of its own, so character 1 shows what the style alone
    // gives. It is the control for the changed character 0.
    f.CharRuns = {{0, 1, k.Grpprl}, {1, 3, ""}};
    auto doc = load(f);
    const TCharFormat first = docformatstest::FormatAt(*doc, 0, 0);
    EXPECT_EQ(first.Bold, k.Bold);
    EXPECT_EQ(first.Underline, k.Underline);
    EXPECT_EQ(first.Italic, k.Italic);
    EXPECT_EQ(docformatstest::FormatAt(*doc, 0, 1).Bold, 1);
    EXPECT_EQ(first.Size, 20);  // a chain without a size reads as 10 points
  }
}

TEST_F(WordReader, TheFirstParagraphKeepsValuesOfZeroAsEveryOtherDoes) {
  // Black (0) differs from the automatic colour the default format holds:
  // the first paragraph once started from a format of zeros and lost it.
  struct TCase {
    const char* Name;
    std::string Grpprl;
    int Field;
    std::int32_t Want;
  } cases[] = {
      {"black text", sprm(0x6870, u32s(0)), cfColor, 0},
      {"black underline", sprm(0x2A3E, u8s(1)) + sprm(0x6877, u32s(0)), cfUnderlineColor, 0},
  };
  for (const TCase& k : cases) {
    TWordFile f;
    f.Text = u"a\rb\r";
    // Both paragraphs get the same properties from runs of their own, so a difference between them
    // can come only from being first.
    f.CharRuns = {{0, 2, k.Grpprl}, {2, 4, k.Grpprl}};
    auto doc = load(f);
    ASSERT_EQ(doc->GetParCount(), 2) << k.Name;
    for (std::int32_t par = 0; par < 2; ++par)
      EXPECT_EQ(docformatstest::FormatAt(*doc, par, 0).Field(k.Field), k.Want) << k.Name << ", paragraph " << par;
  }
}

TEST_F(WordReader, StyleNamesAliasesAndBaseStyles) {
  TWordFile f;
  f.Text = u"q\r";
  // Only the part of a style name before the first comma becomes the name; "Q" and "Zitat" are
  // aliases and are dropped from it. The third value of an entry is the index of the base style,
  // so style 1 stands on 0 and style 2 on 1.
  f.Tables[tStshf] = BuildStyleSheet(true, {{0, 1, 0x0FFF, 0, u"Normal", "", ""},
                                            {0x0FFE, 1, 0, 1, u"Quote,Q,Zitat", sprm(0x2403, u8s(1)), ""},
                                            {0x0FFE, 1, 1, 2, u"Loop", "", ""}});
  // The third value of a paragraph run is its style index. The run adds no properties, so the
  // alignment of 1 checked below can only have come through style 1.
  f.ParRuns = {{0, 2, 1, ""}};
  auto doc = load(f);
  ASSERT_GE(doc->Styles->Count(), 3);
  EXPECT_EQ(doc->Styles->GetStyle(1)->Name, "Quote");
  EXPECT_EQ(doc->Styles->GetStyle(1)->BasedOn, 0);
  EXPECT_EQ(doc->Styles->GetStyle(2)->BasedOn, 1);
  EXPECT_EQ(doc->GetPar(0)->ParFormat().StyleIndex, 1);
  EXPECT_EQ(doc->GetPar(0)->ParFormat().Alignment, 1);
}

TEST_F(WordReader, TabsAddedWithJustification6AreOnlyRemoved) {
  TWordFile f;
  f.Text = u"t\r";
  // Add 720 (left) and 1440 (jc 6): only 720 stays.
  const std::string tabs = u8s(1 + 1 + 2 * 2 + 2) + u8s(0) + u8s(2) + u16s(720) + u16s(1440) + u8s(0) + u8s(6);
  // The operand begins with its length, 1 + 1 + 2 * 2 + 2 = 8: a count of removed tabs (0), a
  // count of added ones (2), two positions of two bytes and one type byte for each. The types
  // follow after all the positions, so they pair up by index: 720 with 0, 1440 with 6.
  f.ParRuns = {{0, 2, 0, sprm(0xC60D, tabs)}};
  auto doc = load(f);
  const TTabTable* table = GetTabManager()->GetTable(doc->GetPar(0)->ParFormat().TabTable);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Count(), 1);
  EXPECT_EQ(TabStopPosition(table->GetStop(0)), 720);
}

TEST_F(WordReader, SectionPropertiesAndColumnCounts) {
  TWordFile f;
  f.Text = u"s\r";
  // The column value is stored as one less than the number of columns, so 99 asks for 100, which
  // is cut to the 64 expected below. The page width is larger than the height, in keeping with the
  // landscape setting.
  const std::string sepx = sprm(0x500B, u16s(99)) + sprm(0x301D, u8s(2)) + sprm(0xB01F, u16s(15840)) +
                           sprm(0xB020, u16s(12240));
  // The section properties lie in the main stream behind a two-byte length. The descriptor's
  // offset points at that length, not at the first property.
  f.WordExtra = u16s(static_cast<std::uint32_t>(sepx.size())) + sepx;
  f.Tables[tPlcfsed] = plc({0, 2}, {u16s(0) + u32s(f.WordExtraAt()) + std::string(6, '\0')});
  auto doc = load(f);
  const TSection* s = doc->Sections->Get<TSection>(0);
  EXPECT_EQ(s->SectFormat.ColumnCount, 64);
  EXPECT_EQ(s->PageParams.Landscape, 1);
  EXPECT_EQ(s->PageParams.PageWidth, 15840);
}

TEST_F(WordReader, FieldsWithAndWithoutSeparators) {
  // Fields is the number of field codes the document should hold. A field nested in an instruction
  // adds none, and an unknown field leaves only its result.
  struct TCase {
    const char* Name;
    std::u16string Text;
    const char* Want;
    std::int32_t Fields;
  } cases[] = {
      {"result kept", u"a\x13 PAGE \x14" u"7\x15z\r", "a7z\n", 1},
      {"empty result gets a space", u"a\x13 PAGE \x14\x15z\r", "a z\n", 1},
      {"no separator: an index entry made at its end", u"a\x13 XE \"b\" \x15z\r", "az\n", 1},
      {"nested instruction: one field", u"\x13 IF \x13 PAGE \x14" u"1\x15 = 1 \"y\" \x14y\x15\r", "y\n", 1},
      {"unknown field keeps its result as text", u"\x13 NOSUCHFIELD \x14r\x15\r", "r\n", 0},
  };
  for (const TCase& k : cases) {
    TWordFile f;
    f.Text = k.Text;
    // Field marks are special characters.
    std::vector<TCharRun> runs;
    // start is the first character not yet covered by a run. For the first case the marks are at
    // 1, 8 and 10, which gives the runs 0-1, 1-2, 2-8, 8-9, 9-10, 10-11 and 11-13, with each mark
    // alone in its run.
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < f.Text.size(); ++i) {
      const char16_t ch = f.Text[i];
      if (ch != 0x13 && ch != 0x14 && ch != 0x15) continue;
      // Two marks in a row, such as \x14\x15 in the second case, leave nothing between them; the
      // test keeps an empty run from being written.
      if (i > start) runs.push_back({start, i, ""});
      runs.push_back({i, i + 1, sprm(0x0855, u8s(1))});
      start = i + 1;
    }
    // The remainder is never empty, since each case's text ends in a paragraph mark after its last
    // field mark.
    runs.push_back({start, static_cast<std::uint32_t>(f.Text.size()), ""});
    f.CharRuns = runs;
    auto doc = load(f);
    EXPECT_EQ(text(*doc), k.Want) << k.Name;
    std::int32_t code = 0;
    // The list can hold entries of other kinds as well, so only the field codes are counted.
    for (std::int32_t i = 0; i < doc->Fields->Count; ++i)
      if (doc->Fields->Get<TField>(i)->Kind == FieldKindCode) ++code;
    EXPECT_EQ(code, k.Fields) << k.Name;
  }
}

TEST_F(WordReader, BookmarkEndingAtAParagraphStartEndsInThePreviousParagraph) {
  TWordFile f;
  f.Text = u"ab\rcd\r";
  // The bookmark starts at 1, before "b", and ends at 3, which is already the first character of
  // "cd". The first value of the record is the index of its end in the table of ends.
  f.Tables[tPlcfbkf] = plc({1, 6}, {u16s(0) + u16s(0)});
  f.Tables[tPlcfbkl] = plc({3, 6});
  // 0xFFFF announces 16-bit strings; then come the count, the size of extra data and one string of
  // four characters. The length 8 is passed because the literal contains zero bytes and would
  // otherwise stop after "m".
  f.Tables[tSttbfbkmk] = u16s(0xFFFF) + u16s(1) + u16s(0) + u16s(4) + std::string("m\0a\0r\0k\0", 8);
  auto doc = load(f);
  ASSERT_EQ(doc->Fields->Count, 1);
  const TField* mark = doc->Fields->Get<TField>(0);
  EXPECT_EQ(mark->Instruction, u"mark");
  // The end code must be found in the first paragraph and not in the second, or the bookmark would
  // seem to reach into a paragraph of which it covers nothing.
  EXPECT_EQ(docformatstest::Stream(doc->GetPar(1)).find("<31:"), std::string::npos);
  EXPECT_NE(docformatstest::Stream(doc->GetPar(0)).find("<31:"), std::string::npos);
}

TEST_F(WordReader, ManyBookmarksLoad) {
  TWordFile f;
  const std::uint32_t n = 100000;
  f.Text = std::u16string(200, u'x') + u"\r";
  std::vector<std::uint32_t> starts, ends;
  std::vector<std::string> bkfs;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Positions run through 0 to 199, so each one carries 100000 / 200 = 500 bookmarks.
    starts.push_back(i % 200);
    ends.push_back(i % 200);
    bkfs.push_back(u16s(i) + u16s(0));
  }
  // Positions in such a table must ascend, while the loop produced them in repeating cycles. The
  // closing position 201, the length of the text, is added only after sorting.
  std::sort(starts.begin(), starts.end());
  std::sort(ends.begin(), ends.end());
  starts.push_back(201);
  ends.push_back(201);
  f.Tables[tPlcfbkf] = plc(starts, bkfs);
  f.Tables[tPlcfbkl] = plc(ends);
  bool ok = false;
  auto doc = load(f, &ok);
  EXPECT_TRUE(ok);
  // Every bookmark must be kept, although many share a position and no name table is given.
  EXPECT_EQ(doc->Fields->Count, static_cast<std::int32_t>(n));
}

TEST_F(WordReader, SymbolCharactersBecomeSymbolFields) {
  TWordFile f;
  f.Text = u"(\r";
  std::string ffn;
  // One font: "Wingdings", symbol character set.
  std::string name;
  // Names in the font table are 16-bit and end in a zero character. Nine letters and the end take
  // 9 * 2 + 2 = 20 bytes.
  for (char ch : std::string("Wingdings")) name += std::string(1, ch) + std::string(1, '\0');
  name += std::string(2, '\0');
  std::string rec(39, '\0');
  // Byte 3 of the record, counted after its length byte, is the character set, and 2 is the symbol
  // set.
  rec[3] = 2;
  rec += name;
  // The table is a count, the size of extra data and then the records. The length byte does not
  // count itself: 39 + 20 = 59 here.
  ffn = u16s(1) + u16s(0) + u8s(static_cast<std::uint32_t>(rec.size())) + rec;
  f.Tables[tSttbfffn] = ffn;
  // The property names font 0 and character 0xF0A7. The "(" in the text is only a placeholder,
  // which the last check shows to be replaced by that character.
  f.CharRuns = {{0, 1, sprm(0x6A09, u16s(0) + u16s(0xF0A7))}, {1, 2, ""}};
  auto doc = load(f);
  ASSERT_EQ(doc->Fields->Count, 1);
  const TField* field = doc->Fields->Get<TField>(0);
  EXPECT_EQ(field->FieldType, ftSymbol);
  EXPECT_NE(field->Instruction.find(u"Wingdings"), std::u16string::npos);
  EXPECT_EQ(doc->GetPar(0)->GetWideText()[0], u'\xF0A7');
}

TEST_F(WordReader, DatesPackAndUnpack) {
  // From the low end the fields are minute, hour, day, month and year since 1900, so this is 15
  // June 2010, 14:30. The bits for the weekday stay zero, and packing must give back the same
  // number.
  const double when = UnpackDttm(30u | 14u << 6 | 15u << 11 | 6u << 16 | 110u << 20);
  EXPECT_EQ(PackDttm(when), 30u | 14u << 6 | 15u << 11 | 6u << 16 | 110u << 20);
  // Zero stands for no date in both directions, and a day that does not exist unpacks to it as
  // well.
  EXPECT_EQ(UnpackDttm(0), 0);
  EXPECT_EQ(PackDttm(0), 0u);
  EXPECT_EQ(UnpackDttm(31u << 11 | 2u << 16 | 100u << 20), 0);  // 31 February
}

TEST_F(WordReader, NotesHeadersAndTextBoxesBecomeTheirStories) {
  TWordFile f;
  const std::u16string main = u"x\x08y\x02z\r", foot = u"\x02 note\r\r", head = u"Head\r\r", box = u"Box\r\r";
  f.Text = main + foot + head + box;
  // The lengths are 6, 8, 6 and 5, and the stories are joined above in the order in which the
  // counts are listed. Changing one text moves the start of all those after it.
  f.Ccp = {static_cast<std::int32_t>(main.size()), static_cast<std::int32_t>(foot.size()),
           static_cast<std::int32_t>(head.size()), 0, 0, static_cast<std::int32_t>(box.size()), 0};
  const auto m = static_cast<std::uint32_t>(main.size());
  // The anchor (1), the reference mark (3) and the note's own mark are special characters.
  f.CharRuns = {{0, 1, ""}, {1, 2, sprm(0x0855, u8s(1))}, {2, 3, ""}, {3, 4, sprm(0x0855, u8s(1))},
                {4, m, ""}, {m, m + 1, sprm(0x0855, u8s(1))}, {m + 1, static_cast<std::uint32_t>(f.Text.size()), ""}};
  // The reference is at 3 in the main text. A record of 1 marks it as numbered automatically,
  // which the last check of the test reads back as nfAutoNumbered.
  f.Tables[tPlcffndRef] = plc({3, 6}, {u16s(1)});
  // These positions are relative to the footnote story. The note takes 0 to 7, including its own
  // mark and paragraph end, and the paragraph mark at 7 closes the story.
  f.Tables[tPlcffndTxt] = plc({0, 7, 8});
  // The first six ranges belong to the note separators; then come the section's even header, odd
  // header and the rest. Only the eighth range, 0 to 5, holds text, so "Head" is the odd header,
  // and the empty range before it leaves the even header null.
  f.Tables[tPlcfhdd] = plc({0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 6});
  f.Tables[tPlcftxbxTxt] = plc({0, 4, 5}, {std::string(22, '\0'), std::string(22, '\0')});
  f.Tables[tPlcspaMom] = plc({1, 5}, {u32s(1025) + std::string(22, '\0')});
  // A drawing record is an eight-byte header, with version and instance, type and body length,
  // followed by its body. Containers are built by passing finished records as the body, so the
  // lengths come out right from the inside outwards.
  auto rec = [](std::uint16_t VerInst, std::uint16_t Type, const std::string& Body) {
    return u16s(VerInst) + u16s(Type) + u32s(static_cast<std::uint32_t>(Body.size())) + Body;
  };
  // The shape's id 1025 is the one the anchor gives, and property 128 ties the shape to the first
  // text box through the 1 in its upper half. If either link were absent, the box text could not
  // be placed at its anchor.
  const std::string shape = rec(0x0002, 0xF00A, u32s(1025) + u32s(0)) + rec(0x0013, 0xF00B, u16s(128) + u32s(0x10000));
  f.Tables[tDggInfo] = rec(0x000F, 0xF002, rec(0x000F, 0xF004, shape));
  bool ok = false;
  auto doc = load(f, &ok);
  ASSERT_TRUE(ok);
  // The text box stands at its anchor; the note mark is no text.
  EXPECT_EQ(text(*doc), "xBox\ny#z\n");
  EXPECT_EQ(docxtest::StoryText(*doc, 1), "# note\n");
  EXPECT_EQ(docxtest::StoryText(*doc, 3), "Head\n");
  const TSection* section = doc->Sections->Get<TSection>(0);
  ASSERT_NE(section->HeadersFooters[hfOddHeader], nullptr);
  EXPECT_EQ(section->HeadersFooters[hfEvenHeader], nullptr);
  TField* reference = nullptr;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i)
    if (doc->Fields->Get<TField>(i)->Kind == FieldKindNoteReference) reference = doc->Fields->Get<TField>(i);
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(reference->NoteText, nullptr);
  // The link has to work both ways: the reference knows its note text, and that text points back
  // to the same field.
  EXPECT_EQ(reference->NoteText->Reference, reference);
  EXPECT_TRUE(reference->NoteFlags & nfAutoNumbered);
}

// A footnote story whose last note ends with an empty paragraph: the rule
// that drops a paragraph following the last note keeps it, as the note's end
// mark closes it.
TEST_F(WordReader, ANotesOwnEmptyLastParagraphStays) {
  TWordFile f;
  const std::u16string main = u"x\x02z\r", foot = u"\x02 note\r\r\r";
  f.Text = main + foot;
  f.Ccp = {static_cast<std::int32_t>(main.size()), static_cast<std::int32_t>(foot.size()), 0, 0, 0, 0, 0};
  const auto m = static_cast<std::uint32_t>(main.size());
  f.CharRuns = {{0, 1, ""}, {1, 2, sprm(0x0855, u8s(1))}, {2, m, ""}, {m, m + 1, sprm(0x0855, u8s(1))},
                {m + 1, static_cast<std::uint32_t>(f.Text.size()), ""}};
  f.Tables[tPlcffndRef] = plc({1, 4}, {u16s(1)});
  // The note runs from 0 to 8 and so includes the empty paragraph at 7; the mark at 8 only closes
  // the story. The expected text therefore has two line ends.
  f.Tables[tPlcffndTxt] = plc({0, 8, 9});
  bool ok = false;
  auto doc = loadFile(BuildWordFile(f), &ok);
  // The file goes through loadFile so that, if the load fails, the last message shown can be
  // printed with the failure.
  ASSERT_TRUE(ok) << (scope.Host.Shown.empty() ? std::string() : scope.Host.Shown.back());
  EXPECT_EQ(docxtest::StoryText(*doc, 1), "# note\n\n");
  // The fields are counted after the index has been brought up to date, to see that the note text
  // is still there exactly once.
  doc->SetFlag(mfFieldIndexStale, true);
  doc->UpdateFieldIndex();
  int notes = 0;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i)
    if (doc->Fields->Get<TField>(i)->Kind == FieldKindNoteText) ++notes;
  EXPECT_EQ(notes, 1);
}

TEST_F(WordReader, ListOverridesShareOrMakeLists) {
  TWordFile f;
  f.Text = u"a\rb\rc\r";
  // The list has id 7. The 18 bytes of 0xFF are nine style indexes, none of them linked to a
  // style, and the 1 after them marks a list with a single level, so only one level description
  // follows.
  std::string lstf = u32s(7) + u32s(0) + std::string(18, '\xFF') + u8s(1) + u8s(0);
  std::string lvl = u32s(1) + u8s(0) + u8s(0) + std::string(9, '\0') + u8s(0) + u32s(0) + u32s(0) + u8s(0) + u8s(0) +
                    u8s(0) + u8s(0);
  // The level text has two characters: 0 stands for the number of the first level, then comes the
  // full stop.
  lvl += u16s(2) + u16s(0) + u16s('.');
  f.Tables[tPlcfLst] = u16s(1) + lstf + lvl;
  std::string lfo;
  // All three overrides point at list 7, but only the third announces one changed level. The
  // changes themselves do not stand here but after all the overrides.
  for (int i = 0; i < 3; ++i) lfo += u32s(7) + u32s(0) + u32s(0) + u8s(i == 2 ? 1 : 0) + std::string(3, '\0');
  // The count of overrides comes first. After them each has a four-byte field of ones, and the
  // third is followed by its change: a start value of 5, with the flag 0x10 saying that the start
  // applies to level 0.
  lfo = u32s(3) + lfo + u32s(0xFFFFFFFFu) + u32s(0xFFFFFFFFu) + u32s(0xFFFFFFFFu) + u32s(5) + u8s(0x10) +
        std::string(3, '\0');
  f.Tables[tPlfLfo] = lfo;
  // Paragraphs name an override counted from 1, not a list id. The first two overrides change
  // nothing and share one list; the third needs a copy that starts at 5, which makes two lists in
  // all.
  f.ParRuns = {{0, 2, 0, sprm(0x460B, u16s(1))}, {2, 4, 0, sprm(0x460B, u16s(2))}, {4, 6, 0, sprm(0x460B, u16s(3))}};
  auto doc = load(f);
  ASSERT_EQ(doc->Lists->Count, 2);
  const std::int32_t first = doc->GetPar(0)->ParFormat().List, second = doc->GetPar(1)->ParFormat().List,
                     third = doc->GetPar(2)->ParFormat().List;
  EXPECT_NE(first, 0);
  EXPECT_EQ(first, second);
  EXPECT_NE(third, first);
  const auto* restarted = doc->Refs.GetAs<TAutoList>(third);
  ASSERT_NE(restarted, nullptr);
  EXPECT_EQ(restarted->LevelDefs[0].StartAt, 5);
  // The length is given because the text begins with a zero character; without it the string would
  // be empty.
  EXPECT_EQ(restarted->LevelDefs[0].LevelText, std::u16string(u"\0.", 2));
}

TEST_F(WordReader, DefaultNoteSeparatorsClearTheSeparatorFlags) {
  struct TCase {
    std::uint32_t FootSeparator, EndSeparator;
    std::uint8_t Flags;
  } cases[] = {{2, 3, 2}, {3, 2, 1}, {2, 2, 0}, {3, 3, 3}};
  for (const TCase& k : cases) {
    TWordFile f;
    const std::u16string main = u"m\r";
    // A separator two characters long counts as the default one, a longer one as custom. By the
    // cases, a custom footnote separator sets bit 1 and a custom endnote separator bit 2.
    std::u16string head = std::u16string(k.FootSeparator, u'-') + u"x" + std::u16string(k.EndSeparator, u'=') + u"\r";
    f.Text = main + head;
    f.Ccp = {2, 0, static_cast<std::int32_t>(head.size()), 0, 0, 0, 0};
    // For 2 and 3 this gives a = 2, b = 3 and e = 6. The footnote separator is 0 to a, its
    // continuation "x" is a to b, the empty range b to b follows, and the endnote separator is b
    // to e. The final position e + 1 = 7 is the length of the story.
    const std::uint32_t a = k.FootSeparator, b = a + 1, e = b + k.EndSeparator;
    f.Tables[tPlcfhdd] = plc({0, a, b, b, e, e, e, e, e, e, e, e, e, e + 1});
    auto doc = load(f);
    EXPECT_EQ(doc->NoteSeparator, k.Flags) << k.FootSeparator << " " << k.EndSeparator;
  }
}

TEST_F(WordReader, PicturesTakeTheirSizeScaleAndUniformScaling) {
  TWordFile f;
  f.Text = u"\x01\x01\r";
  auto picture = [](std::uint32_t Brcl) {
    const std::string wmf(40, '\x01');
    std::string p(68, '\0');
    // The header is 68 bytes and the length at 0 covers header and image, 68 + 40 = 108. The size
    // at 28 and 30 is in twips, and the scales at 32 and 34 are in tenths of a percent, so 500
    // reads as 50.
    set32(p, 0, static_cast<std::uint32_t>(68 + wmf.size()));
    set16(p, 4, 68);
    set16(p, 6, 8);
    set16(p, 28, 2880);
    set16(p, 30, 1440);
    set16(p, 32, 500);
    set16(p, 34, 20000);
    set16(p, 44, Brcl);
    return p + wmf;
  };
  f.HasData = true;
  f.Data = picture(1) + picture(0);
  const std::string special = sprm(0x0855, u8s(1));
  // Each picture character is a special one that gives the offset of its picture in the data
  // stream. The second picture starts where the first ends, at 108.
  f.CharRuns = {{0, 1, special + sprm(0x6A03, u32s(0))}, {1, 2, special + sprm(0x6A03, u32s(108))}, {2, 3, ""}};
  auto doc = load(f);
  ASSERT_EQ(doc->Objects->Count, 2);
  const auto* uniform = doc->Objects->Get<TDocObject>(0);
  EXPECT_EQ(uniform->Params->Width, 2880);
  EXPECT_EQ(uniform->Params->Height, 1440);
  EXPECT_EQ(uniform->Params->ScaleX, 50);
  EXPECT_EQ(uniform->Params->ScaleY, 1000);  // 2000 % is more than a picture may be scaled
  // The two pictures differ only in the value at 44: a 1 there locks the proportions and a 0
  // leaves them free.
  EXPECT_EQ(uniform->Params->GetProp(spLockAspectRatio), 1);
  EXPECT_NE(doc->Objects->Get<TDocObject>(1)->Params->GetProp(spLockAspectRatio), 1);
  EXPECT_EQ(uniform->Image->ImageKind, ikMetafile);
}

TEST_F(WordReader, OldListDescriptionsMakeListsOfTheirOwn) {
  TWordFile f;
  f.Word97 = false;
  f.Complex = false;
  f.TableStream = -1;
  f.Text = u"one\rtwo\r";
  // A description: decimal, no text before, "." after.
  std::string anld = u8s(0) + u8s(0) + u8s(1) + u8s(0) + u8s(0) + u8s(0) + u16s(0) + u16s(0) + u16s(3) +
                     std::string(8, '\0') + std::string(".") + std::string(31, '\0') + std::string(32, '\0');
  // Property codes of this older layout are one byte wide, so they are written directly. The
  // description has a variable length and is preceded by its size, 20 + 32 + 32 = 84.
  std::string old = u8s(13) + u8s(10) + u8s(12) + u8s(static_cast<std::uint32_t>(anld.size())) + anld;
  f.ParRuns = {{0, 8, 0, old}};
  bool ok = false;
  auto doc = load(f, &ok);
  ASSERT_TRUE(ok);
  const auto* list = doc->Refs.GetAs<TAutoList>(doc->GetPar(0)->ParFormat().List);
  ASSERT_NE(list, nullptr);
  // The start value is the third 16-bit number of the description. The suffix is cut from the text
  // area by the two length bytes near the front: nothing before the number and one character after
  // it.
  EXPECT_EQ(list->LevelDefs[0].StartAt, 3);
  EXPECT_EQ(list->LevelDefs[0].Suffix, u".");
  EXPECT_EQ(text(*doc), "one\ntwo\n");
}

TEST_F(WordReader, AssociatedStringsGiveTheDocumentProperties) {
  struct TCase {
    bool Word97, Wide;
  } cases[] = {{true, true}, {true, false}, {false, false}};
  for (const TCase& k : cases) {
    TWordFile f;
    f.Word97 = k.Word97;
    f.TableStream = k.Word97 ? 1 : -1;
    f.Text = u"p\r";
    std::string strings;
    // The place in the list decides the meaning: index 2 is the title and index 6 the author. The
    // empty strings must stay to keep these two in position.
    const char* values[] = {"", "", "The title", "", "", "", "An author"};
    for (const char* v : values) {
      const std::string s(v);
      if (k.Wide) {
        strings += u16s(static_cast<std::uint32_t>(s.size()));
        // The cast to an unsigned byte keeps a character above 127 from being widened as a
        // negative number.
        for (char ch : s) strings += u16s(static_cast<std::uint8_t>(ch));
      } else {
        strings += u8s(static_cast<std::uint32_t>(s.size())) + s;
      }
    }
    // The older table starts with its size in bytes, which includes the two bytes of the size
    // itself: 7 length bytes and 18 characters give 25, so 27 is written. The newer ones start
    // with the count 7, and a leading 0xFFFF tells 16-bit strings from 8-bit ones.
    if (!k.Word97) f.Tables[tSttbfAssoc] = u16s(static_cast<std::uint32_t>(strings.size() + 2)) + strings;
    else if (k.Wide) f.Tables[tSttbfAssoc] = u16s(0xFFFF) + u16s(7) + u16s(0) + strings;
    else f.Tables[tSttbfAssoc] = u16s(7) + u16s(0) + strings;
    bool ok = false;
    auto doc = load(f, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(doc->Props.Title, u"The title") << k.Word97 << k.Wide;
    EXPECT_EQ(doc->Props.Author, u"An author") << k.Word97 << k.Wide;
  }
}

TEST_F(WordReader, ABookmarkWithoutItsEndEndsWithTheStory) {
  TWordFile f;
  f.Text = u"ab\rcd\r";
  f.Tables[tPlcfbkf] = plc({1, 99}, {u16s(0) + u16s(0)});
  // The end at 50 lies far beyond the six characters of text. The bookmark must still be kept and
  // closed inside the story.
  f.Tables[tPlcfbkl] = plc({50, 99});
  auto doc = load(f);
  ASSERT_EQ(doc->Fields->Count, 1);
  // Either of the last two paragraphs may hold the end code, so both are searched.
  const std::string last = docformatstest::Stream(doc->GetPar(doc->Pars->Count - 1)) +
                           docformatstest::Stream(doc->GetPar(doc->Pars->Count - 2));
  EXPECT_NE(last.find("<31:"), std::string::npos);
}

TEST_F(WordReader, AnEmptyMainTextStillHasAParagraph) {
  TWordFile f;
  f.Text = u"";
  bool ok = false;
  auto doc = load(f, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(doc->StoryParCounts[0], 1);
  EXPECT_EQ(doc->Pars->Count, 1);
}

TEST_F(WordReader, DeeplyNestedFieldsKeepTheirBalance) {
  TWordFile f;
  // Nesting this deep would strain a reader that calls itself once for each level, and every one
  // of the 100000 starts has to meet its end.
  const std::size_t depth = 100000;
  f.Text = std::u16string(depth, u'\x13') + u" PAGE \x14" u"9" + std::u16string(depth, u'\x15') + u"after\r";
  // This is the position just after the last end mark: depth starts, six characters of " PAGE ",
  // one separator, the "9" and depth ends.
  const auto marks = static_cast<std::uint32_t>(2 * depth + 8);
  f.CharRuns = {{0, static_cast<std::uint32_t>(depth), sprm(0x0855, u8s(1))},
                {static_cast<std::uint32_t>(depth), static_cast<std::uint32_t>(depth) + 6, ""},
                {static_cast<std::uint32_t>(depth) + 6, static_cast<std::uint32_t>(depth) + 7, sprm(0x0855, u8s(1))},
                {static_cast<std::uint32_t>(depth) + 7, static_cast<std::uint32_t>(depth) + 8, ""},
                {static_cast<std::uint32_t>(depth) + 8, marks, sprm(0x0855, u8s(1))},
                {marks, static_cast<std::uint32_t>(f.Text.size()), ""}};
  bool ok = false;
  auto doc = load(f, &ok);
  ASSERT_TRUE(ok);
  // If starts and ends got out of step, the text after the fields could be swallowed by an
  // instruction or a result, so only its survival is checked.
  EXPECT_NE(text(*doc).find("after"), std::string::npos);
}

namespace {

// A 4-byte border: width in eighths of a point, style.
std::string brc80(std::uint32_t Eighths, std::uint32_t Style) { return u8s(Eighths) + u8s(Style) + u8s(0) + u8s(0); }

// The table row modifiers of a row of two cells (boundaries 0, 2000, 4000)
// whose cells carry the given borders (top, left, bottom, right).
std::string twoCells(const std::string& Cell0, const std::string& Cell1) {
  // A row definition is the cell count, one boundary more than there are cells, and then 20 bytes
  // for each cell: two 16-bit values and four borders. Both arguments must therefore be exactly 16
  // bytes long.
  const std::string d = u8s(2) + u16s(0) + u16s(2000) + u16s(4000) + u16s(0) + u16s(0) + Cell0 + u16s(0) + u16s(0) + Cell1;
  // The length word is one more than the number of bytes that follow it: 1 + 6 + 20 + 20 = 47 is
  // written as 48.
  return sprm(0xD608, u16s(static_cast<std::uint32_t>(d.size() + 1)) + d);
}

// Side counts in the order of the model, left, top, right, bottom, which is not the top, left,
// bottom, right of the file. The const_cast is needed because TableCellValue takes a row that is
// not const.
std::int32_t cellBorderStyle(const TTableRow& Row, std::int32_t Cell, int Side) {
  return TableCellValue(const_cast<TTableRow&>(Row), Cell, tcBorders + Side * BorderRecordSize + brStyle);
}

}  // namespace

// Cells without borders of their own take the table's: the outer ones at the
// table's edges (the bottom one in the last row only), the inside ones
// between; a border the cell gives, or sets to none, stays.
TEST_F(WordReader, CellsTakeTheTableBordersWhereTheyHaveNoneOfTheirOwn) {
  TWordFile f;
  f.Text = u"a\x07" u"b\x07\x07" u"c\x07" u"d\x07\x07" u"after\r";
  const std::string none = std::string(16, '\0');
  const std::string ownLeft = brc80(4, 0) + brc80(4, 9) + brc80(0, 0) + brc80(0, 0);  // left 9 (top zero)
  // Top 1, left 2, bottom 3, right 5, inside horizontal 6, inside vertical 7.
  const std::string table = sprm(0xD605, u8s(24) + brc80(4, 1) + brc80(4, 2) + brc80(4, 3) + brc80(4, 5) +
                                             brc80(4, 6) + brc80(4, 7));
  const std::string cell = sprm(0x2416, u8s(1));
  // The row's properties sit on the row end mark. The table's borders are given again for each
  // row, so both rows can fill in from them.
  const std::string rowEnd = cell + sprm(0x2417, u8s(1)) + table;
  // The second row's second cell: its right border set to none.
  const std::string noRight = sprm(0xD620, u8s(7) + u8s(1) + u8s(2) + u8s(8) + brc80(0, 0));
  // The change that removes a border has 7 bytes: first cell 1, limit 2, which is not included,
  // the side bit 8 for right and a border of four zero bytes. It follows the row definition
  // because it changes a cell that the definition has set up.
  f.ParRuns = {{0, 2, 0, cell},
               {2, 4, 0, cell},
               {4, 5, 0, rowEnd + twoCells(ownLeft, none)},
               {5, 7, 0, cell},
               {7, 9, 0, cell},
               {9, 10, 0, rowEnd + twoCells(none, none) + noRight},
               {10, 16, 0, ""}};
  auto doc = load(f);
  ASSERT_EQ(doc->TableRows->Count, 2);
  // Sides: left, top, right, bottom.
  const std::int32_t want[2][2][4] = {{{9, 1, 7, 6}, {7, 1, 5, 6}}, {{2, 6, 7, 3}, {7, 6, 255, 3}}};
  // In the first row, cell 0 keeps its own left border 9, takes 1 from the table's top and has the
  // inside ones 7 and 6 towards its neighbours. In the last row, cell 1 has the removed right
  // border, which reads as 255 and not as the table's 5, and the table's bottom 3.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      for (int side = 0; side < 4; ++side)
        EXPECT_EQ(cellBorderStyle(*doc->TableRows->Get<TTableRow>(r), c, side), want[r][c][side])
            << "row " << r << " cell " << c << " side " << side;
}

// A table in a text box stays a table where the box stands outside a table,
// apart from the anchor's text before it; in a cell, where tables do not
// nest, the box's cells and row end are paragraphs of the cell; a box never
// placed leaves no row behind.
TEST_F(WordReader, TablesInTextBoxesStayTablesOutsideTables) {
  const std::u16string box = u"a\x07" u"b\x07\x07" u"\r\r";
  const std::string cell = sprm(0x2416, u8s(1));
  const std::string none(16, '\0');
  const std::string rowEnd = cell + sprm(0x2417, u8s(1)) + twoCells(brc80(4, 1) + none.substr(4), none);
  auto rec = [](std::uint16_t VerInst, std::uint16_t Type, const std::string& Body) {
    return u16s(VerInst) + u16s(Type) + u32s(static_cast<std::uint32_t>(Body.size())) + Body;
  };
  const std::string shape = rec(0x0002, 0xF00A, u32s(1025) + u32s(0)) + rec(0x0013, 0xF00B, u16s(128) + u32s(0x10000));
  const struct {
    const char* Name;
    std::u16string Main;
    // An anchor equal to the length of the main text, such as 9 in the last case, means that there
    // is none.
    std::uint32_t Anchor;
    std::vector<TParRun> MainRuns;
    const char* Text;
    std::int32_t Rows;
  } cases[] = {
      {"outside a table", u"Acme \x08 end\r", 5, {}, "Acme \na\t\nb\t\n\n\n end\n", 1},
      {"in a cell", u"x\x08\x07\x07" u"after\r", 1, {{0, 3, 0, cell}, {3, 4, 0, rowEnd}}, "xa\nb\n\n\n\t\n\nafter\n", 1},
      // A box no drawn object places goes, and its table's row with it.
      {"never placed", u"Acme end\r", 9, {}, "Acme end\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWordFile f;
    f.Text = c.Main + box;
    const auto m = static_cast<std::uint32_t>(c.Main.size());
    f.Ccp = {static_cast<std::int32_t>(m), 0, 0, 0, 0, static_cast<std::int32_t>(box.size()), 0};
    f.CharRuns = {{0, c.Anchor, ""}, {c.Anchor, c.Anchor + 1, sprm(0x0855, u8s(1))},
                  {c.Anchor + 1, static_cast<std::uint32_t>(f.Text.size()), ""}};
    // Without an anchor no character is special, so a single plain run replaces the three set
    // above, whose second one would lie outside the main text.
    if (c.Anchor >= m) f.CharRuns = {{0, static_cast<std::uint32_t>(f.Text.size()), ""}};
    f.ParRuns = c.MainRuns;
    // The rest of the main text gets a plain run starting where the case's own runs stop: at 0
    // when there are none, at 4 for the cell case. The box's runs then follow at m.
    const std::uint32_t mainParsEnd = c.MainRuns.empty() ? 0 : c.MainRuns.back().CpEnd;
    f.ParRuns.push_back({mainParsEnd, m, 0, ""});
    f.ParRuns.push_back({m, m + 2, 0, cell});
    f.ParRuns.push_back({m + 2, m + 4, 0, cell});
    f.ParRuns.push_back({m + 4, m + 5, 0, rowEnd});
    f.ParRuns.push_back({m + 5, m + 7, 0, ""});
    f.Tables[tPlcftxbxTxt] = plc({0, 6, 7}, {std::string(22, '\0'), std::string(22, '\0')});
    // Without these two tables nothing links the box to a place in the main text. Its story is
    // still in the file, which is how the last case gets a box that is never placed.
    if (c.Anchor < m) {
      f.Tables[tPlcspaMom] = plc({c.Anchor, m}, {u32s(1025) + std::string(22, '\0')});
      f.Tables[tDggInfo] = rec(0x000F, 0xF002, rec(0x000F, 0xF004, shape));
    }
    bool ok = false;
    auto doc = load(f, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(text(*doc), c.Text);
    ASSERT_EQ(doc->TableRows->Count, c.Rows);
  }
}

// A table inside a cell: each of its rows is one line of the outer cell, its
// cells apart by tabs; the outer table keeps its rows.
TEST_F(WordReader, RowsOfATableInsideACellStayLines) {
  TWordFile f;
  // Outer cell "x", then inner rows 1|2 and 3|4 with their row marks, then the outer cell's end.
  f.Text = u"x\x07" u"1\r2\r\r3\r4\r\r\x07\x07" u"after\r";
  const std::string outer = sprm(0x2416, u8s(1));
  // The value 2 is the nesting depth, which sets the paragraphs of the inner table apart from
  // those of the outer cell around them.
  const std::string inner = outer + sprm(0x6649, u32s(2));
  // Inner cells and rows end in ordinary paragraph marks, not in \x07. Only these properties tell
  // that a mark ends an inner cell, or in the next line an inner row.
  const std::string innerCell = inner + sprm(0x244B, u8s(1));
  const std::string innerRow = innerCell + sprm(0x244C, u8s(1));
  const std::string rowEnd = outer + sprm(0x2417, u8s(1)) + twoCells(std::string(16, '\0'), std::string(16, '\0'));
  f.ParRuns = {{0, 2, 0, outer},      {2, 4, 0, innerCell}, {4, 6, 0, innerCell}, {6, 7, 0, innerRow},
               {7, 9, 0, innerCell},  {9, 11, 0, innerCell}, {11, 12, 0, innerRow}, {12, 13, 0, outer},
               {13, 14, 0, rowEnd},   {14, 20, 0, ""}};
  auto doc = load(f);
  EXPECT_EQ(text(*doc), "x\t\n1\t2\n3\t4\n\t\n\nafter\n");
  // Only the outer row counts; the two inner rows have become the lines "1\t2" and "3\t4".
  EXPECT_EQ(doc->TableRows->Count, 1);
}

// Text whose styles name no font is in the style sheet's standard font; a
// face whose name only adds a weight keeps its own name.
TEST_F(WordReader, FontsOfTheStyleSheetAndTheFontTable) {
  auto ffn = [](const std::string& Name) {
    std::string rec(39, '\0');
    for (char ch : Name) rec += std::string(1, ch) + std::string(1, '\0');
    rec += std::string(2, '\0');
    return u8s(static_cast<std::uint32_t>(rec.size())) + rec;
  };
  // A face of the default font's family (kept by its own name whether installed or not).
  TFontManager* fm = GetFontManager();
  // The name is built from the default font's, so the font is a heavier face of that family
  // whatever the default is. Matching by family alone would replace it.
  const std::string black = fm->GetFont(DefaultCharFormat.Font)->Name + " Black";
  TWordFile f;
  f.Text = u"plain\rblack\r";
  f.Tables[tSttbfffn] = u16s(3) + u16s(0) + ffn("Times New Roman") + ffn("Symbol") + ffn(black);
  std::string sheet = BuildStyleSheet(true, {{0, 1, 0x0FFF, 0, u"Normal", "", ""}});
  // The offset skips the two-byte length of the style sheet header and 12 bytes within it. The
  // value is an index into the font table above, not a font of the model.
  set16(sheet, 2 + 12, 0);  // the standard font: Times New Roman
  f.Tables[tStshf] = sheet;
  // The first paragraph has no font property and falls back on the standard font; the second names
  // entry 2, the heavier face.
  f.CharRuns = {{0, 6, ""}, {6, 12, sprm(0x4A4F, u16s(2))}};
  auto doc = load(f);
  EXPECT_EQ(fm->GetFont(docformatstest::FormatAt(*doc, 0, 0).Font)->Name, "Times New Roman");
  EXPECT_EQ(fm->GetFont(docformatstest::FormatAt(*doc, 1, 0).Font)->Name, black);
}

namespace {

// Cuts the FAT chain of a stream after Keep sectors, as a damaged file has
// it (the file's FAT is its first listed FAT sector; the stream's entry is
// in the directory's first sector).
void cutChain(std::string& Image, const std::u16string& Name, std::uint32_t Keep) {
  // Reads a little-endian number. Each byte is made unsigned before it is shifted, and the top one
  // is widened to 32 bits first so that a value from 0x80 upwards does not run into the sign bit
  // of an int.
  auto get32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(Image[at]) | static_cast<std::uint8_t>(Image[at + 1]) << 8 |
                                      static_cast<std::uint8_t>(Image[at + 2]) << 16 |
                                      static_cast<std::uint32_t>(static_cast<std::uint8_t>(Image[at + 3])) << 24);
  };
  // The header stores the sector size as a power of two: 9 means 512 bytes and 12 means 4096.
  const std::size_t ss = std::size_t{1} << (static_cast<std::uint8_t>(Image[0x1E]));
  // Sector 0 begins after the header, which takes the room of one sector, hence the + 1 in both
  // offsets.
  const std::size_t fat = (get32(0x4C) + 1) * ss, dir = (get32(0x30) + 1) * ss;
  for (std::size_t e = dir; e + 128 <= dir + ss; e += 128) {
    std::u16string n;
    // Only the low byte of each name character is compared, which is enough for the plain Latin
    // names of these streams. The loop stops at the closing zero.
    for (std::size_t k = 0; k + 2 <= 64 && Image[e + k] != 0; k += 2) n += static_cast<char16_t>(static_cast<std::uint8_t>(Image[e + k]));
    if (n != Name) continue;
    std::uint32_t s = get32(e + 0x74);
    // The first sector is already one of those kept, so Keep - 1 steps lead to the last one. With
    // 2, one step is taken and the second sector's entry becomes the end mark. Keep must be at
    // least 1 and no more than the length of the chain.
    for (std::uint32_t k = 1; k < Keep; ++k) s = get32(fat + 4 * std::size_t(s));
    set32(Image, fat + 4 * std::size_t(s), 0xFFFFFFFE);
    return;
  }
  // FAIL leaves only the function it stands in and needs one that returns void, as this does.
  FAIL() << "no stream to cut";
}

}  // namespace

// A file whose text stream's chain breaks off is still found to be a Word
// document; the text before the break reads and a message says what is lost.
TEST_F(WordReader, ADamagedChainGivesTheReadableTextAndAMessage) {
  TWordFile f;
  for (int i = 0; i < 800; ++i) {
    f.Text += u"Paragraph ";
    for (char ch : std::to_string(i)) f.Text += static_cast<char16_t>(ch);
    f.Text += u'\r';
  }
  // The image has to be finished before it is cut, since the builder would write a whole chain.
  // The directory still gives the full length of the stream, so the reader can tell that something
  // is lost.
  std::string image = BuildWordFile(f);
  cutChain(image, u"WordDocument", 2);  // 8192 bytes of the text stream are left
  const fs::path path = testsupport::TempDir("word-reader") / "damaged.doc";
  std::ofstream(path, std::ios::binary) << image;
  TDoc doc(true);
  TDocOpeningOptions o;
  o.FileName = path.string();  // the format found by its content
  ASSERT_TRUE(LoadDocument(doc, o));
  EXPECT_EQ(doc.Format, dfDoc);
  const std::string t = text(doc);
  // Searching backwards from position 0 can match only at the very start, so this checks what the
  // text begins with.
  EXPECT_EQ(t.rfind("Paragraph 0\nParagraph 1\n", 0), 0u) << t.substr(0, 80);
  // Paragraphs take 12, 13 or 14 characters by the digits of their number. Paragraph 200 ends
  // after 120 + 1170 + 1414 = 2704 characters, or 5408 bytes, inside the 8192 kept. Paragraph 700
  // starts 19380 bytes in, well past the break.
  EXPECT_NE(t.find("Paragraph 200\n"), std::string::npos);
  EXPECT_EQ(t.find("Paragraph 700"), std::string::npos);
  ASSERT_FALSE(scope.Host.Shown.empty());
  EXPECT_NE(scope.Host.Shown.back().find("is damaged"), std::string::npos) << scope.Host.Shown.back();
  EXPECT_NE(scope.Host.Shown.back().find("of the text could not be read"), std::string::npos) << scope.Host.Shown.back();
}

// A file whose chains end in the free-sector mark instead of the end mark and
// whose summary stream claims more than its chain holds (other programs read
// it): its text and its properties are read.
TEST_F(WordReader, ChainsEndingInTheFreeMarkAndAShortSummaryAreRead) {
  TDoc doc(true);
  TDocOpeningOptions o;
  // This file is read from the source tree instead of being built. No format is given, so the
  // check of dfDoc also covers recognising a file with such chains.
  o.FileName = (testsupport::SourceDir() / "tests/fixtures/held-out/broken-chains.doc").string();
  ASSERT_TRUE(LoadDocument(doc, o));
  EXPECT_EQ(doc.Format, dfDoc);
  EXPECT_EQ(text(doc), "The text of a document whose allocation chains end in the free mark.\nSecond paragraph.\n");
  EXPECT_EQ(doc.Props.Title, u"Broken chains");
  EXPECT_EQ(doc.Props.Author, u"Someone");
}
