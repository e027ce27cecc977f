// The Word 97 writer's choices seen in the file it writes: 8-bit or UTF-16
// text, the file information block, the story lengths, the style sheet, the
// property lists of the edge cases, large paragraph lists, index entries,
// bookmarks of every story, tables that end the text,
// row selections, property pages, and saves that fail half way.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/containers/List.h"
#include "core/text/Units.h"
#include "document/history/StructSteps.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "files/DocDump.h"
#include "files/FileServices.h"
#include "formats/word/WordWriterState.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/word/WordWriterSupport.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"

using docformatstest::LoadBytes;
using wordwritertest::SaveDoc;
using wordwritertest::TWrittenDoc;

namespace {

class WordWriter : public ::testing::Test {
 protected:
  docformatstest::TQuietScope scope;
  void SetUp() override {
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
  }
  void TearDown() override { SaveWriteHook = nullptr; }
  static std::unique_ptr<TDoc> rtf(const std::string& Body) {
    bool ok = false;
    auto doc = LoadBytes("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset204 Arial;}}" +
                             Body + "}",
                         dfRtf, &ok);
    EXPECT_TRUE(ok);
    return doc;
  }
  // A whole save read back.
  static std::unique_ptr<TDoc> reread(const std::string& Bytes) {
    bool ok = false;
    auto doc = LoadBytes(Bytes, dfDoc, &ok);
    EXPECT_TRUE(ok);
    return doc;
  }
  // The modifier bytes of a property list as "code:operand" words.
  static bool has(const std::string& Grpprl, std::uint16_t Code, const std::string& Operand) {
    std::string needle;
    needle += static_cast<char>(Code & 0xFF);
    needle += static_cast<char>(Code >> 8);
    return Grpprl.find(needle + Operand) != std::string::npos;
  }
};

}  // namespace

TEST_F(WordWriter, TextIs8BitUnlessACharacterNeedsUTF16) {
  const struct {
    const char* Body;
    bool Wide;
    const char* Text;
  } cases[] = {
      {"Plain text\\par", false, "Plain text"},
      {"caf\\'e9 in code page 1252\\par", false, "caf\xC3\xA9 in code page 1252"},
      {"A euro \\'80\\par", true, "A euro \xE2\x82\xAC"},
      {"{\\f1 \\'c4\\'e0}\\par", true, "\xD0\x94\xD0\xB0"},  // Cyrillic under a font of code page 1251
      {"A \\u8364? sign\\par", true, "A \xE2\x82\xAC sign"},
      // The ring above: a character that marks code page 1252 without being in it.
      {"A ring \\u730?\\par", true, "A ring \xCB\x9A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    auto doc = rtf(c.Body);
    const TWrittenDoc w(SaveDoc(*doc));
    ASSERT_TRUE(w.Ok);
    // One piece: fc 1536 for UTF-16, 3072 with the 8-bit flag for 8-bit text.
    const std::string clx = w.TableAt(0x1A2);
    ASSERT_EQ(clx.size(), 21u);
    EXPECT_EQ(static_cast<std::uint8_t>(clx[0]), 2);
    EXPECT_EQ(TWrittenDoc::U32(clx, 5), 0u);
    EXPECT_EQ(TWrittenDoc::U32(clx, 9), w.Fib32(0x4C));
    EXPECT_EQ(TWrittenDoc::U32(clx, 15), c.Wide ? 1536u : (3072u | 0x40000000u));
    EXPECT_EQ(w.Fib32(0x1C) - 1536, w.Fib32(0x4C) * (c.Wide ? 2 : 1));
    auto copy = reread(w.Image);
    EXPECT_EQ(copy->GetPar(0)->GetWideText(), Utf8ToWide(c.Text) + u"\x02");
  }
}

TEST_F(WordWriter, FileInformationBlockConstants) {
  auto doc = rtf("Text\\par");
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  EXPECT_EQ(w.Fib16(0x00), 0xA5ECu);
  EXPECT_EQ(w.Fib16(0x02), 0xC1u);
  EXPECT_EQ(w.Fib16(0x0A) & 0x1200u, 0x1200u);
  EXPECT_EQ(w.Fib16(0x98), 0xA4u);
  EXPECT_EQ(w.Fib16(0x3FA), 2u);
  EXPECT_EQ(w.Fib16(0x3FC), 0xD9u);
  EXPECT_EQ(w.Fib16(0x5BA), 2u);
  EXPECT_EQ(w.Fib16(0x5BC), 0x010Cu);
  EXPECT_EQ(w.Fib32(0x40), w.Word.size());
  EXPECT_EQ(w.Fib32(0x196), 500u);  // the DOP
  // Without notes or headers: no other story and no final extra mark.
  EXPECT_EQ(w.Fib32(0x50), 0u);
  EXPECT_EQ(w.Fib32(0x54), 0u);
  EXPECT_EQ(w.Fib32(0x60), 0u);
  EXPECT_EQ(w.Fib32(0x4C), 5u);
  EXPECT_EQ(TWrittenDoc::U32(w.TableAt(0x1A2), 9), 5u);
  EXPECT_EQ(w.Fib32(0xF6), 0u);  // no header PLC
}

TEST_F(WordWriter, StyleSheetHasFifteenEntriesWithEmptyOnesBetween) {
  auto doc = rtf("{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\\pard\\s1 Title\\par\\pard\\s0 Body\\par");
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  const std::string sheet = w.TableAt(0xA2);
  EXPECT_EQ(w.Fib32(0xA2) % 512, 0u);
  ASSERT_EQ(TWrittenDoc::U16(sheet, 0), 20u);
  EXPECT_EQ(TWrittenDoc::U16(sheet, 2), 15u);  // cstd
  std::vector<std::uint32_t> sizes;
  for (std::size_t at = 22; at + 2 <= sheet.size();) {
    sizes.push_back(TWrittenDoc::U16(sheet, at));
    at += 2 + sizes.back();
  }
  ASSERT_EQ(sizes.size(), 15u);
  for (std::size_t istd = 0; istd < 15; ++istd) {
    const bool present = istd <= 1 || (istd >= 10 && istd <= 12);
    EXPECT_EQ(sizes[istd] != 0, present) << istd;
  }
  auto copy = reread(w.Image);
  EXPECT_EQ(copy->Styles->GetStyle(copy->GetPar(0)->ParFormat().StyleIndex)->BuiltInId, 1);
}

TEST_F(WordWriter, PropertyListsOfTheEdgeCases) {
  auto doc = rtf("Text\\par");
  TSaveContext context;
  context.Doc = doc.get();
  context.Options.Range = wordwritertest::MainText(*doc);
  CollectUsedResources(context);
  TWordWriter writer(context);
  writer.NumberFonts();
  writer.NumberStyles();
  const std::string red = std::string(1, '\x06');
  // A palette colour as background is a highlight; any other is shading.
  TCharFormat f = UnsetCharFormat;
  f.Highlight = HighlightPalette[6];
  std::string chpx;
  writer.BuildChpx(f, chpx);
  EXPECT_EQ(chpx, std::string("\x0C\x2A\x06", 3));
  f.Highlight = 0x123456;
  chpx.clear();
  writer.BuildChpx(f, chpx);
  EXPECT_TRUE(has(chpx, 0xCA71, std::string("\x0A\x00\x00\x00\xFF\x56\x34\x12\x00\x00\x00", 11)));
  // Automatic space before: 280 and the automatic flag.
  TParFormat p = UnsetParFormat;
  p.SpaceBefore = -20;
  std::string papx;
  writer.BuildPapx(p, p, DefaultParFormat, false, 0, papx);
  EXPECT_TRUE(has(papx, 0xA413, std::string("\x18\x01", 2)));
  EXPECT_TRUE(has(papx, 0x245B, "\x01"));
  // Landscape with page numbers restarting at 5.
  TSection section(doc.get());
  section.SetDefaults();
  section.PageParams.Landscape = 1;
  section.PageNumberStart = 5;
  std::string sepx;
  writer.BuildSepx(section, nullptr, sepx);
  EXPECT_TRUE(has(sepx, 0x301D, "\x02"));
  EXPECT_TRUE(has(sepx, 0x3011, "\x01"));
  EXPECT_TRUE(has(sepx, 0x501C, std::string("\x05\x00", 2)));
  // A list level with two tab stops: length byte 8, nothing deleted, two added.
  TTabTable tabs;
  tabs.AddStop(MakeTabStop(720, 0, 0));
  tabs.AddStop(MakeTabStop(1440, 2, 1));
  p = UnsetParFormat;
  p.TabTable = GetTabManager()->FindOrAddTable(tabs);
  std::string level;
  writer.BuildLevelTabs(p, level);
  EXPECT_EQ(level, std::string("\x15\xC6\x08\x00\x02\xD0\x02\xA0\x05\x00\x0A", 11));
}

TEST_F(WordWriter, LargeParagraphListsMoveIntoTheDataStreamOnce) {
  auto doc = rtf("Text\\par");
  TSaveContext context;
  context.Doc = doc.get();
  context.Options.Range = wordwritertest::MainText(*doc);
  TWordWriter writer(context);
  const std::string small = std::string("\x01\x00", 2) + std::string(478, '\x11');
  EXPECT_EQ(writer.StorePapx(small), small);  // 480 bytes stay on the page
  const std::string large = std::string("\x01\x00", 2) + std::string(479, '\x22');
  const std::string stored = writer.StorePapx(large);
  EXPECT_EQ(stored, std::string("\x01\x00\x46\x66\x00\x00\x00\x00", 8));
  const std::string& data = writer.DataStream();
  ASSERT_EQ(data.size(), 2u + 479u);
  EXPECT_EQ(TWrittenDoc::U16(data, 0), 479u);
  // The same list again reuses what is stored; another goes after it.
  EXPECT_EQ(writer.StorePapx(large), stored);
  const std::string other = std::string("\x02\x00", 2) + std::string(500, '\x33');
  EXPECT_EQ(TWrittenDoc::U32(writer.StorePapx(other), 4), 481u);
}

TEST_F(WordWriter, IndexEntriesHaveNoFieldEntriesAndAHiddenInstruction) {
  auto doc = rtf("Word{\\field{\\*\\fldinst XE \"entry\"}{\\fldrslt }} here and {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par");
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  // Only the page field is listed: start, separator, end.
  const std::string plc = w.TableAt(0x11A);
  ASSERT_EQ(plc.size(), 4u * 4 + 2 * 3);
  auto copy = reread(w.Image);
  std::vector<std::uint8_t> types;
  for (std::int32_t i = 0; i < copy->Fields->Count; ++i) types.push_back(copy->Fields->Get<TField>(i)->FieldType);
  EXPECT_EQ(types, (std::vector<std::uint8_t>{FieldTypeIndexEntry, doc->Fields->Get<TField>(1)->FieldType}));
  EXPECT_EQ(docformatstest::ParText(copy->GetPar(0)).substr(0, 4), "Word");
}

TEST_F(WordWriter, ARowsSelectionEndsWithOneMoreMark) {
  auto doc = rtf(testsupport::RtfTableRows({{"A", "B"}}, 2000) + "\\pard After\\par");
  ASSERT_GE(doc->GetParCount(), 4);
  // The whole row: its two cells and the row's end.
  TFragment rows{};
  rows.EndPos = {2, doc->GetPar(2)->GetLength()};
  std::uint32_t text[2] = {};
  for (const std::uint8_t kind : {0, 2}) {
    TMemory out;
    TDocSavingOptions o;
    o.ToMemory = 1;
    o.Target = &out;
    o.Format = dfDoc;
    o.Range = rows;
    o.CopyingSelection = true;
    o.TableSelectionKind = kind;
    ASSERT_EQ(SaveDocument(*doc, o), 0);
    const TWrittenDoc w(std::string(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size)));
    ASSERT_TRUE(w.Ok);
    text[kind ? 1 : 0] = w.Fib32(0x4C);
  }
  EXPECT_EQ(text[1], text[0] + 1);
}

// Every row end names the table's indent: the smallest left edge plus left
// padding over its rows (the default padding where a cell has none of its own).
TEST_F(WordWriter, RowsCarryTheTablesSmallestIndent) {
  auto doc = rtf("\\trowd\\trgaph108\\trleft1000\\cellx3000\\pard\\intbl a\\cell\\row"
                 "\\trowd\\trgaph108\\trleft200\\clpadl50\\clpadfl3\\cellx3000\\pard\\intbl b\\cell\\row\\pard after\\par");
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  const std::string sprm("\x61\xF6\x03\xFA\x00", 5);  // 200 + 50
  std::size_t found = 0;
  for (std::size_t at = w.Word.find(sprm); at != std::string::npos; at = w.Word.find(sprm, at + 1)) ++found;
  EXPECT_EQ(found, 2u);
}

TEST_F(WordWriter, ManyRunsFillSeveralPropertyPages) {
  std::string body;
  for (int i = 0; i < 400; ++i)
    body += "Run " + std::to_string(i) + " {\\b bold}{\\i\\fs" + std::to_string(16 + i % 40) + " sized} \\par\n";
  auto doc = rtf(body);
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  EXPECT_GT(w.Fib32(0x74), 2u);  // CHPX pages
  EXPECT_GT(w.Fib32(0x80), 1u);  // PAPX pages
  auto copy = reread(w.Image);
  ASSERT_EQ(copy->GetParCount(), doc->GetParCount());
  // The same text in the same formats (the reader states the defaults at
  // each paragraph's start as well).
  for (std::int32_t p = 0; p < doc->GetParCount(); p += 37) {
    ASSERT_EQ(docformatstest::ParText(copy->GetPar(p)), docformatstest::ParText(doc->GetPar(p))) << p;
    for (std::int32_t o = 0; o < doc->GetPar(p)->GetLength(); ++o) {
      const TCharFormat a = docformatstest::FormatAt(*doc, p, o), b = docformatstest::FormatAt(*copy, p, o);
      for (const int f : {cfBold, cfItalic, cfSize, cfFont}) ASSERT_EQ(a.Field(f), b.Field(f)) << p << ":" << o;
    }
  }
}

TEST_F(WordWriter, AFailedWriteLeavesTheFileAndTheDocumentAsTheyWere) {
  const auto dir = testsupport::TempDir("WordWriterFailure");
  const std::string file = (dir / "kept.doc").string();
  std::ofstream(file, std::ios::binary) << "the old file";
  std::string body;
  for (int i = 0; i < 3000; ++i) body += "A paragraph long enough to need several buffers of output. \\par";
  auto doc = rtf(body);
  const std::string before = DumpDocument(*doc);
  doc->FileName = file;
  SaveWriteHook = [](std::int64_t Offset, std::int32_t) { return Offset < 65536; };
  TDocSavingOptions o;
  o.Format = dfDoc;
  o.Range = wordwritertest::MainText(*doc);
  EXPECT_NE(SaveDocument(*doc, o), 0);
  SaveWriteHook = nullptr;
  EXPECT_EQ(testsupport::ReadFile(file), "the old file");
  EXPECT_EQ(DumpDocument(*doc), before);
  ASSERT_FALSE(scope.Host.Shown.empty());
  EXPECT_NE(scope.Host.Shown.back().find("Error writing file"), std::string::npos);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() == "kept.doc" ? 0 : 1;
  EXPECT_EQ(entries, 0);
  // Without the failure the same save replaces the file.
  ASSERT_EQ(SaveDocument(*doc, o), 0);
  const TWrittenDoc w(testsupport::ReadFile(file));
  EXPECT_TRUE(w.Ok);
  CloseDocumentFile(*doc);
}

// A save that fails inside the header story (here the progress display throws
// at the first header paragraph) fails as a whole and gives back every list it
// took from the pool.
TEST_F(WordWriter, AWriteThatFailsInAHeaderGivesBackTheListsItTook) {
  const auto dir = testsupport::TempDir("WordWriterHeaderFailure");
  auto doc = rtf("{\\header Head.\\par}One\\par Two\\par");
  ASSERT_EQ(doc->StoryParCounts[StoryHeadersFooters], 1);
  doc->FileName = (dir / "header.doc").string();
  static std::int64_t mainPars = 0;
  mainPars = doc->GetStoryLastPar(StoryMain) + 1;
  FileServices().Quiet = false;
  FileServices().SetProgress = [](std::int64_t Written) {
    if (Written > mainPars) throw std::runtime_error("the header's paragraph");
  };
  // Spare lists in the pool, so each list the save takes comes from it.
  std::vector<TList*> lists;
  for (int i = 0; i < 8; ++i) lists.push_back(AcquireList());
  for (TList* l : lists) l->Release();
  const std::int32_t spare = SpareListCount();
  TDocSavingOptions o;
  o.Format = dfDoc;
  o.Range = wordwritertest::MainText(*doc);
  EXPECT_NE(SaveDocument(*doc, o), 0);
  EXPECT_EQ(SpareListCount(), spare);
  EXPECT_FALSE(std::filesystem::exists(doc->FileName));
  FileServices().SetProgress = nullptr;
  FileServices().Quiet = true;
}

// A safe copy and a backup, both written to a temporary file, keep the caret
// and the writing target in bookmarks; another copy keeps neither.
TEST_F(WordWriter, ASafeCopyKeepsTheCaretInABookmark) {
  auto doc = rtf("One\\par Two\\par Three\\par Four is longer\\par");
  doc->Caret = {3, 7};
  doc->WritingTarget = 500;
  doc->WritingTargetType = 1;
  doc->WritingTargetRelTo = 0;
  auto utf16 = [](std::u16string_view Name) {
    std::string bytes;
    for (const char16_t ch : Name) bytes += {static_cast<char>(ch), '\0'};
    return bytes;
  };
  struct TCase {
    const char* Name;
    std::uint8_t TDoc::*Flag;
    bool Kept;
  };
  const TCase cases[] = {{"copy", nullptr, false},
                         {"safe copy", &TDoc::SavingSafeCopy, true},
                         {"backup", &TDoc::CreatingBackup, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Flag) (*doc).*c.Flag = 1;
    TMemory out;
    TDocSavingOptions o;
    o.ToMemory = 1;
    o.Target = &out;
    o.Format = dfDoc;
    o.Range = wordwritertest::MainText(*doc);
    o.Flags = soCopy;
    ASSERT_EQ(SaveDocument(*doc, o), 0);
    if (c.Flag) (*doc).*c.Flag = 0;
    const TWrittenDoc w(std::string(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size)));
    ASSERT_TRUE(w.Ok);
    const std::string names = w.TableAt(0x142);
    EXPECT_EQ(names.find(utf16(u"_CursorPos_3_7")) != std::string::npos, c.Kept);
    EXPECT_EQ(names.find(utf16(u"_WritingTarget_1_500_0")) != std::string::npos, c.Kept);
  }
  doc->WritingTarget = 0;
  // While a header is edited, the caret kept is the one left in the text.
  auto withHeader = rtf("{\\header Head.\\par}One\\par Two\\par");
  withHeader->EditedHeaderFooter = withHeader->GetSectionOfPar(0)->HeadersFooters[hfOddHeader];
  ASSERT_NE(withHeader->EditedHeaderFooter, nullptr);
  withHeader->HeaderFooterCaret = {1, 2};
  withHeader->Caret = {0, 3};
  withHeader->SavingSafeCopy = 1;
  const TWrittenDoc w(SaveDoc(*withHeader));
  withHeader->SavingSafeCopy = 0;
  withHeader->EditedHeaderFooter = nullptr;
  ASSERT_TRUE(w.Ok);
  std::string bytes;
  for (const char16_t ch : std::u16string(u"_CursorPos_1_2")) bytes += {static_cast<char>(ch), '\0'};
  EXPECT_NE(w.TableAt(0x142).find(bytes), std::string::npos);
  doc->SavingSafeCopy = 0;
}

// Picture bullets travel as hidden pictures in a bookmark at the start of the
// text; each level names its picture by number, and the reader gives the
// pictures back to the levels and takes them out of the text.
TEST_F(WordWriter, PictureBulletsComeBackToTheirLevels) {
  auto doc = rtf(
      "{\\*\\listtable{\\*\\listpicture{\\pict\\pngblip\\picwgoal200\\pichgoal200 89504e47}"
      "{\\pict\\pngblip\\picwgoal400\\pichgoal400 89504e47}}"
      "{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelpicture1{\\leveltext\\'01\\u8226 ?;}"
      "\\fi-360\\li720}\\listid10}"
      "{\\list\\listtemplateid2\\listsimple{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}\\fi-360\\li720}\\listid20}"
      "{\\list\\listtemplateid3\\listsimple{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\u8226 ?;}"
      "\\fi-360\\li720}\\listid30}}"
      "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}{\\listoverride\\listid20\\ls2}"
      "{\\listoverride\\listid30\\ls3}}"
      "\\pard\\ls1 First\\par\\pard\\ls2 Second\\par\\pard\\ls3 Third\\par");
  auto widthOfBullet = [](TDoc& Doc, std::int32_t Par) -> std::int32_t {
    const auto* list = Doc.Refs.GetAs<TAutoList>(Doc.GetPar(Par)->ParFormat().List);
    if (!list) return -1;
    const auto* picture = Doc.Refs.GetAs<TDocObject>(list->LevelDefs[0].PictureBullet);
    return picture ? picture->Params->Width : 0;
  };
  ASSERT_EQ(widthOfBullet(*doc, 0), 400);
  ASSERT_EQ(widthOfBullet(*doc, 2), 200);
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  std::string name;
  for (const char16_t ch : std::u16string(u"_PictureBullets")) name += {static_cast<char>(ch), '\0'};
  EXPECT_NE(w.TableAt(0x142).find(name), std::string::npos);
  auto copy = reread(w.Image);
  EXPECT_EQ(widthOfBullet(*copy, 0), 400);
  EXPECT_EQ(widthOfBullet(*copy, 1), 0);
  EXPECT_EQ(widthOfBullet(*copy, 2), 200);
  EXPECT_EQ(docformatstest::ParText(copy->GetPar(0)), docformatstest::ParText(doc->GetPar(0)));
  EXPECT_EQ(FindBookmark(*copy, u"_PictureBullets"), nullptr);
  // The document saved is left as it was.
  EXPECT_EQ(FindBookmark(*doc, u"_PictureBullets"), nullptr);
}

// A font that only a symbol field names is in the font table, after the used
// fonts that come before it in the registry.
TEST_F(WordWriter, FontsNamedBySymbolFieldsAreWritten) {
  auto doc = rtf("{\\field{\\*\\fldinst SYMBOL 74 \\\\f \"Wingdings\" \\\\s 12}{\\fldrslt J}} tick\\par");
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  std::string name;
  for (const char16_t ch : std::u16string(u"Wingdings")) name += {static_cast<char>(ch), '\0'};
  EXPECT_NE(w.TableAt(0x112).find(name), std::string::npos);
  // Without the field the font has no place in the file.
  auto plain = rtf("tick\\par");
  const TWrittenDoc p(SaveDoc(*plain));
  ASSERT_TRUE(p.Ok);
  EXPECT_EQ(p.TableAt(0x112).find(name), std::string::npos);
}


// Saving some cells of a row: the row's end comes with them, its definition
// holds only those cells, moved to the row's left edge, and a mark outside the
// table closes the text. A selection of columns or of the whole table gets no
// row end; a range that ends before the cell's end is no cell selection.
TEST_F(WordWriter, SomeCellsOfARowAreSavedAsARowOfTheirOwn) {
  auto doc = rtf("\\trowd\\trleft100\\cellx1000\\cellx2000\\cellx3500\\intbl A\\cell B\\cell C\\cell\\row\\pard After\\par");
  ASSERT_TRUE(IsRowEndPar(*doc, 3));
  auto save = [&](TFragment Range, std::uint8_t Kind) {
    TMemory out;
    TDocSavingOptions o;
    o.ToMemory = 1;
    o.Target = &out;
    o.Format = dfDoc;
    o.Range = Range;
    o.CopyingSelection = true;
    o.TableSelectionKind = Kind;
    EXPECT_EQ(SaveDocument(*doc, o), 0);
    return std::string(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size));
  };
  // Cells B and C.
  const TFragment cells{{1, 0}, {2, doc->GetPar(2)->GetLength()}};
  auto copy = reread(save(cells, tskCells));
  ASSERT_EQ(copy->GetParCount(), 4);
  EXPECT_EQ(docformatstest::ParText(copy->GetPar(0)), "B<4>");
  EXPECT_EQ(docformatstest::ParText(copy->GetPar(1)), "C<4>");
  ASSERT_TRUE(IsRowEndPar(*copy, 2));
  const TTableRow* row = GetTableRow(*copy, 0);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(GetTableRowCellCount(*row), 2);
  EXPECT_EQ(GetTableRowLeft(*row), 100);
  EXPECT_EQ(GetTableCellRight(*row, 0), 1100);
  EXPECT_EQ(GetTableCellRight(*row, 1), 2600);
  EXPECT_NE(copy->GetPar(3)->ParFormat().InTable, 1);
  // The same cells as a selection of columns, or as the end of a selection of
  // the whole table: no row end.
  const std::uint32_t cellsText = TWrittenDoc(save(cells, tskCells)).Fib32(0x4C);
  for (const std::uint8_t kind : {tskColumns, tskTable})
    EXPECT_EQ(TWrittenDoc(save(cells, kind)).Fib32(0x4C), cellsText - 2) << int(kind);
  // A range that ends inside cell C's text.
  const TWrittenDoc part(save({{1, 0}, {2, 0}}, tskCells));
  EXPECT_EQ(part.Fib32(0x4C), 3u);  // "B", its cell end and the closing mark
}

// What other programs need to read two tables apart: the cell definitions'
// length counts the bytes after it and one more (22 per cell and 4), and the
// paragraph between the tables does not state "not in a table".
TEST_F(WordWriter, TablesAfterOtherParagraphsReadAsTables) {
  auto doc = rtf(testsupport::RtfTableRows({{"a", "b"}}, 1000) + "\\pard between\\par" +
                 testsupport::RtfTableRows({{"c", "d", "e"}}, 1000) + "\\pard after\\par");
  const TWrittenDoc w(SaveDoc(*doc));
  ASSERT_TRUE(w.Ok);
  for (const std::uint32_t cells : {2u, 3u}) {
    std::string defTable("\x08\xD6", 2);
    defTable += {static_cast<char>(22 * cells + 4), '\0', static_cast<char>(cells)};
    EXPECT_NE(w.Word.find(defTable), std::string::npos) << cells;
  }
  EXPECT_EQ(w.Word.find(std::string("\x16\x24\x00", 3)), std::string::npos);
  auto copy = reread(w.Image);
  ASSERT_EQ(copy->GetParCount(), doc->GetParCount());
  for (std::int32_t p = 0; p < doc->GetParCount(); ++p)
    EXPECT_EQ(IsParInTable(*copy, p), IsParInTable(*doc, p)) << p;
  EXPECT_EQ(GetTableRowCellCount(*GetTableRow(*copy, 4)), 3);
}

// A cell's last paragraph that lost its in-table flag (as some Word files
// load) still ends its cell: the file keeps it in its row with its mark.
TEST_F(WordWriter, CellEndWithoutTheTableFlagStaysInItsRow) {
  for (const std::int32_t unflagged : {1, 2}) {
    SCOPED_TRACE(unflagged);
    auto doc = rtf("Before\\par" + testsupport::RtfTableRows({{"a", "b"}, {"c", "d"}}, 2000) + "\\pard After\\par");
    ASSERT_EQ(doc->GetParCount(), 8);
    TParFormat format = doc->GetPar(unflagged)->ParFormat();
    format.InTable = 0;
    doc->GetPar(unflagged)->SetParFormat(format);
    const TWrittenDoc w(SaveDoc(*doc));
    ASSERT_TRUE(w.Ok);
    auto copy = reread(w.Image);
    ASSERT_EQ(copy->GetParCount(), doc->GetParCount());
    for (std::int32_t p = 0; p < doc->GetParCount(); ++p) {
      EXPECT_EQ(docformatstest::ParText(copy->GetPar(p)), docformatstest::ParText(doc->GetPar(p))) << p;
      EXPECT_EQ(IsParInTable(*copy, p), p >= 1 && p <= 6) << p;
    }
    for (const std::int32_t rowEnd : {3, 6}) {
      ASSERT_TRUE(IsRowEndPar(*copy, rowEnd));
      EXPECT_EQ(GetTableRowCellCount(*GetTableRow(*copy, rowEnd)), 2) << rowEnd;
    }
  }
}

// The text's last mark closes the document and no row: a table that ends the
// text gets a mark after its last row (other readers drop the closing mark,
// and a row end in its place takes the row with it); a table followed by a
// paragraph of its own gets none.
TEST_F(WordWriter, ATableThatEndsTheTextIsFollowedByAMark) {
  struct TCase {
    std::string Body;
    const char* TextEnd;  // the main text's last characters
  };
  const std::string table = testsupport::RtfTableRows({{"a", "b"}}, 2000);
  const TCase cases[] = {
      {table, "b\x07\x07\x0D"},
      {table + "\\pard After\\par", "\x07" "After\x0D"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    auto doc = rtf(c.Body);
    const TWrittenDoc w(SaveDoc(*doc));
    ASSERT_TRUE(w.Ok);
    const std::string end(c.TextEnd);
    const std::uint32_t ccpText = w.Fib32(0x4C);
    ASSERT_GE(ccpText, end.size());
    EXPECT_EQ(w.Word.substr(1536 + ccpText - end.size(), end.size()), end);
    auto copy = reread(w.Image);
    const std::int32_t last = copy->GetStoryLastPar(StoryMain);
    EXPECT_FALSE(IsParInTable(*copy, last));
    ASSERT_TRUE(IsRowEndPar(*copy, 2));
    EXPECT_EQ(GetTableRowCellCount(*GetTableRow(*copy, 2)), 2);
  }
}

// Bookmarks of every story go into the file's bookmark tables, in the order
// of their positions: one cut by the end of the written range ends there,
// before the bookmarks of the stories after the main text.
// A header or footer of one paragraph reads back as that paragraph: the
// story's closing paragraph that the file adds is no blank line of it.
TEST_F(WordWriter, OneParagraphHeadersReadBackWithoutABlankParagraph) {
  auto doc = rtf("{\\header Head.\\par}{\\footer Foot\\par}Body\\par");
  ASSERT_EQ(doc->StoryParCounts[StoryHeadersFooters], 2);
  auto copy = reread(SaveDoc(*doc));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->StoryParCounts[StoryHeadersFooters], 2);
  const std::int32_t first = copy->GetStoryFirstPar(StoryHeadersFooters);
  EXPECT_EQ(copy->GetPar(first)->GetWideText(), u"Head.\x02");
  EXPECT_EQ(copy->GetPar(first + 1)->GetWideText(), u"Foot\x02");
}

TEST_F(WordWriter, BookmarksOfHeadersAndFootersAreWritten) {
  auto doc = rtf("{\\header Head.\\par}{\\footer Foot text\\par}"
                 "One {\\*\\bkmkstart main}two\\sect Three{\\*\\bkmkend main}\\par");
  ASSERT_EQ(doc->GetStoryLastPar(StoryMain), 1);
  // Our readers leave out the bookmarks of headers and footers; the editor
  // puts them there.
  auto bookmark = [&](std::int32_t Par, std::int32_t From, std::int32_t To, std::u16string Name) {
    auto* f = new TField(FieldKindBookmark);
    f->Instruction = std::move(Name);
    doc->Refs.Add(f);
    TInsDelFieldOperation step(doc.get(), 0, f);  // its Redo inserts the marks
    step.StartPar = step.EndPar = Par;
    step.StartOffset = From;
    step.EndOffset = To;
    step.Redo();
    MakeFragment(Par, From, Par, To, f->Range);
  };
  bookmark(2, 0, 4, u"head");
  bookmark(3, 5, 9, u"foot");
  // The range ends inside the main bookmark, after the end of the section
  // with the headers.
  const TWrittenDoc w(SaveDoc(*doc, TFragment{{0, 0}, {1, 2}}));
  ASSERT_TRUE(w.Ok);
  const std::string names = w.TableAt(0x142), starts = w.TableAt(0x14A), ends = w.TableAt(0x152);
  ASSERT_EQ(TWrittenDoc::U16(names, 2), 3u);
  std::u16string read[3];
  for (std::size_t i = 0, at = 6; i < 3; ++i) {
    const std::uint32_t n = TWrittenDoc::U16(names, at);
    for (std::uint32_t k = 0; k < n; ++k) read[i] += static_cast<char16_t>(TWrittenDoc::U16(names, at + 2 + 2 * k));
    at += 2 + 2 * n;
  }
  EXPECT_EQ(read[0], u"main");
  EXPECT_EQ(read[1], u"head");
  EXPECT_EQ(read[2], u"foot");
  ASSERT_EQ(starts.size(), 4u * 4 + 3 * 4);
  ASSERT_EQ(ends.size(), 4u * 4);
  const std::uint32_t ccpText = w.Fib32(0x4C), ccpHdd = w.Fib32(0x54);
  ASSERT_GT(ccpHdd, 0u);
  const std::string headers = w.Word.substr(1536 + ccpText, ccpHdd);
  std::uint32_t start[3], end[3];
  for (std::size_t i = 0; i < 3; ++i) {
    start[i] = TWrittenDoc::U32(starts, 4 * i);
    end[i] = TWrittenDoc::U32(ends, 4 * TWrittenDoc::U32(starts, 16 + 4 * i));
  }
  EXPECT_EQ(start[0], 4u);
  EXPECT_EQ(end[0], ccpText);
  for (std::size_t i = 1; i < 3; ++i) {
    ASSERT_GE(start[i], ccpText);
    ASSERT_LE(end[i], ccpText + ccpHdd);
    EXPECT_EQ(headers.substr(start[i] - ccpText, end[i] - start[i]), i == 1 ? "Head" : "text") << i;
  }
  for (std::size_t i = 0; i + 1 < 3; ++i) {
    EXPECT_LT(start[i], start[i + 1]);
    EXPECT_LT(end[i], end[i + 1]);
  }
}
