// RTF text of other programs that reads as its own characters and structure:
// the code page the header names for fonts without a character set (OEM code
// pages too), hidden destinations whose mark a damaged file lost, double-
// byte text without a Unicode form, nested tables, text boxes and rows whose
// cells lack \intbl (tests/fixtures/rtf-text); each keeps its text through a
// round trip through the writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/layout/PageSummary.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "files/SaveDriver.h"
#include "platform/nls/CodePages.h"
#include "tests/files/rtf/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// The main text as UTF-8, one line a paragraph; tabs and cell ends as tabs.
std::string mainText(TDoc& Doc) {
  std::u16string out;
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  for (std::int32_t p = 0; p <= last; ++p) {
    TPar* par = Doc.GetPar(p);
    const std::u16string wide = par->GetWideText();
    const auto* text = reinterpret_cast<const std::uint8_t*>(par->CharText().Data);
    for (std::size_t i = 0; i < wide.size() && i < static_cast<std::size_t>(par->GetLength()); ++i) {
      const std::uint8_t b = text[i];
      if (b >= 32 || b == ctWideChar)
        out += wide[i];
      else if (b == scTab || b == ctCellEnd)
        out += u'\t';
    }
    out += u'\n';
  }
  return WideToUtf8(out);
}

std::string saveRtf(TDoc& Doc) {
  TMemory m;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &m;
  o.Format = dfRtf;
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  o.Range.StartPos = {0, 0, 0, 0};
  o.Range.EndPos = {last, Doc.GetPar(last)->GetLength(), 0, 0};
  EXPECT_EQ(SaveDocument(Doc, o), 0);
  return std::string(m.View());
}

}  // namespace

TEST(RtfText, FilesOfOtherProgramsReadAsTheirCharacters) {
  struct Case {
    const char* file;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"cyrillic-ansicpg.rtf", "Привет, мир\nДа\n"},
      {"oem-pca.rtf", "┌─┐ café Ångström ð\n"},
      {"oem-pc.rtf", "± ≥ ≤ ß café\n"},
      // Destinations newer writers hide behind "\*", in a file that lost the
      // marks: none of them shows its text.
      {"unstarred-destinations.rtf", "Visible text\n"},
      {"greek-fcharset.rtf", "Καλημέρα\n"},
      {"japanese-sjis.rtf", "日本語のテキスト ソ表\n"},
      // A table inside a cell: each of its rows one line, its cells apart by tabs.
      {"nested-table.rtf", "Outer A\t\nInner 1\tInner 2\nInner 3\tInner 4\nOuter B end\t\n\nAfter\n"},
      {"text-box.rtf", "BeforeBox line one\nBox line two\nAfter\n"},  // the box's text continues its paragraph
      {"row-without-intbl.rtf", "A1\t\nA2\t\n\n"},
  };
  for (const Case& c : cases) {
    const std::string rtf = testsupport::ReadFile(testsupport::SourceDir() / "tests" / "fixtures" / "rtf-text" / c.file);
    auto doc = rtftest::Load(rtf);
    ASSERT_TRUE(doc) << c.file;
    EXPECT_EQ(mainText(*doc), c.text) << c.file;
    auto again = rtftest::Load(saveRtf(*doc));
    ASSERT_TRUE(again) << c.file;
    EXPECT_EQ(mainText(*again), c.text) << c.file << " after a round trip";
  }
}

TEST(RtfText, CellsWithoutIntblAreOneRowOfTheTable) {
  auto doc = rtftest::Load(testsupport::ReadFile(testsupport::SourceDir() / "tests/fixtures/rtf-text/row-without-intbl.rtf"));
  ASSERT_TRUE(doc);
  ASSERT_GE(doc->GetParCount(), 3);
  for (std::int32_t p = 0; p < 3; ++p) EXPECT_EQ(doc->GetPar(p)->ParFormat().InTable, 1) << p;
  EXPECT_EQ(doc->TableRows->Count, 1);
  EXPECT_EQ(SummarizePages(*doc).size(), 1u);
}

// A row end whose cells are not in the table fits on no page: pagination
// stops without leaving empty pages behind.
TEST(RtfText, AnInconsistentRowMakesNoEmptyPages) {
  auto doc = rtftest::Load("{\\rtf1\\ansi\\trowd\\cellx3000\\cellx6000 A1\\cell A2\\cell\\row}");
  ASSERT_TRUE(doc);
  doc->GetPar(0)->EditParFormat().InTable = 0;
  doc->GetPar(1)->EditParFormat().InTable = 0;
  const auto pages = SummarizePages(*doc);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(pages[0].Lines, 0);
}

TEST(RtfText, HeaderCodePageLeavesSymbolFontsAndExplicitSetsAlone) {
  // \ansicpg1251: the Cyrillic bytes of a font without a set read as Cyrillic;
  // a font with \fcharset0 keeps Latin letters.
  auto doc = rtftest::Load(
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Arial;}}\\f0 \\'c4\\'e0\\f1 \\'c4\\'e0}");
  ASSERT_TRUE(doc);
  EXPECT_EQ(mainText(*doc), "ДаÄà\n");
}

// Double-byte text in a destination (the title): the two bytes of a character
// are read together though a line break splits their escapes.
TEST(RtfText, DoubleByteTextOfADestinationKeepsItsPairs) {
  auto doc = rtftest::Load(
      "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 MS Mincho;}}{\\info{\\title \\'93\\'fa\\'96\\'7b\r\n\\'8c\\'ea x\\'82\r\n\\'a0}}\\f0 t}");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Props.Title, u"日本語 xあ");
}

TEST(RtfText, DoubleByteIndexEntryKeepsItsPairs) {
  auto doc = rtftest::Load("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 MS Mincho;}}\\f0 {\\xe \\'82\r\n\\'a0\\'82\\'a2}t}");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Fields->Count, 1);
  EXPECT_EQ(doc->Fields->Get<TField>(0)->Instruction, u"XE \"あい\"");
}
