// Damaged and hostile Word documents: each gives the error or a document,
// never a crash, a hang or a read outside the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TableGeometry.h"
#include "files/FileServices.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/word/WordBuilder.h"

using namespace wordtest;

namespace {

// Each test starts from default file services, made quiet, so that no setting carries over from
// another test.
class WordHostile : public ::testing::Test {
 protected:
  docformatstest::TQuietScope scope;
  void SetUp() override {
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
  }
};

// A picture record in "Data": the header (68 bytes) with mapping mode Mm,
// then Body; Lcb overrides the stored length when not 0.
std::string pictureRecord(std::int16_t Mm, const std::string& Body, std::uint32_t Lcb = 0) {
  std::string p(68, '\0');
  set32(p, 0, Lcb ? Lcb : static_cast<std::uint32_t>(68 + Body.size()));
  set16(p, 4, 68);
  set16(p, 6, static_cast<std::uint16_t>(Mm));
  set16(p, 28, 1440);
  set16(p, 30, 1440);
  set16(p, 32, 1000);
  set16(p, 34, 1000);
  return p + Body;
}

// Writes an eight-byte header (two bytes, two bytes, four bytes of length) and the body. The
// default Length stands for the body's true size; any other value is stored as given, so a record
// can claim more than it holds.
std::string record(std::uint16_t VerInst, std::uint16_t Type, const std::string& Body, std::uint32_t Length = 0xFFFFFFFFu) {
  return u16s(VerInst) + u16s(Type) + u32s(Length == 0xFFFFFFFFu ? static_cast<std::uint32_t>(Body.size()) : Length) + Body;
}

// A BSE with a PNG blip after it; BlipLength overrides the blip record's length.
std::string bseWithPng(std::uint32_t BlipLength) {
  // Only the PNG signature is real; the 40 bytes after it are filler.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x');
  const std::string blip = record(0x6E00, 0xF01E, std::string(16, '\1') + u8s(0xFF) + png, BlipLength);
  std::string fbse(36, '\0');
  // This size is the true one: 8 + 16 + 1 + 48 = 73 bytes. Only the length inside the blip's own
  // header can be false, so a reader gets past the outer records before it meets the bad value.
  set32(fbse, 20, static_cast<std::uint32_t>(blip.size()));
  return record(0x0062, 0xF007, fbse + blip);
}

}  // namespace

// Each case damages a fresh file whose text is "abc", and some replace the text as well. Further
// cases need only a name and a function that changes the TWordFile.
TEST_F(WordHostile, DamagedTablesGiveTheErrorOrADocument) {
  struct TCase {
    const char* Name;
    std::function<void(TWordFile&)> Damage;
  } cases[] = {
      {"character page offset past the page", [](TWordFile& f) { f.CharRuns = {{0, 3, std::string(200, '\x35')}}; }},
      {"paragraph property list longer than its page",
       [](TWordFile& f) { f.ParRuns = {{0, 3, 0, std::string(400, '\0')}}; }},
      {"piece table past the table stream",
       [](TWordFile& f) { f.Tables[tClx] = u8s(2) + u32s(0x7FFFFFF0u) + u32s(0); }},
      {"piece past the text", [](TWordFile& f) { f.Pieces = {{0, 3, 0x7FFFFF00u}}; }},
      {"pieces that go backwards", [](TWordFile& f) { f.Pieces = {{2, 1, TextAt}, {1, 3, TextAt}}; }},
      {"style sheet with more styles than bytes",
       [](TWordFile& f) { f.Tables[tStshf] = u16s(18) + u16s(60000) + u16s(10) + std::string(14, '\0'); }},
      {"font table with more fonts than bytes",
       [](TWordFile& f) { f.Tables[tSttbfffn] = u16s(5000) + u16s(0) + u8s(200) + std::string(10, 'a'); }},
      {"section descriptor pointing past the stream",
       [](TWordFile& f) { f.Tables[tPlcfsed] = u32s(0) + u32s(3) + u16s(0) + u32s(0x7FFFFFFFu) + std::string(6, '\0'); }},
      {"bookmark tables of different lengths",
       [](TWordFile& f) {
         // Three starts refer to ends number 7, 60000 and 1, but the table of ends holds only two
         // positions. Positions 5 and 9 also lie past the three characters of text.
         f.Tables[tPlcfbkf] = u32s(0) + u32s(1) + u32s(2) + u32s(9) + u16s(7) + u16s(0) + u16s(60000) + u16s(0) + u16s(1) + u16s(0);
         f.Tables[tPlcfbkl] = u32s(5) + u32s(1);
       }},
      {"note text without a reference",
       [](TWordFile& f) {
         // Ccp splits the nine characters into 3 of main text and 6 of footnotes, while no
         // tPlcffndRef table is given.
         f.Text = u"ab\rnote\r\r";
         f.Ccp = {3, 6, 0, 0, 0, 0, 0};
         f.Tables[tPlcffndTxt] = u32s(0) + u32s(5) + u32s(6);
       }},
      {"list tables cut short",
       [](TWordFile& f) {
         // The counts claim 40 lists and 70000 overrides, with 10 and 8 bytes behind them.
         f.Tables[tPlcfLst] = u16s(40) + std::string(10, '\0');
         f.Tables[tPlfLfo] = u32s(70000) + std::string(8, '\0');
       }},
      {"huge paragraph property list in Data",
       [](TWordFile& f) {
         // The modifier's operand 0 points to the start of Data, where a length of 0xFFFF is
         // followed by only 10 bytes.
         f.HasData = true;
         f.Data = u16s(0xFFFF) + std::string(10, '\0');
         f.ParRuns = {{0, 3, 0, sprm(0x6646, u32s(0))}};
       }},
      {"table definition beyond the row",
       [](TWordFile& f) {
         // The definition claims 100 cells but brings just 30 bytes for them, and the modifiers
         // after it use cell numbers up to 255 in a row that has one cell.
         f.Text = u"a\x07\x07";
         f.ParRuns = {{0, 2, 0, sprm(0x2416, u8s(1))},
                      {2, 3, 0, sprm(0x2416, u8s(1)) + sprm(0x2417, u8s(1)) +
                                    sprm(0xD608, u16s(200) + u8s(100) + std::string(30, '\0')) +
                                    sprm(0x5622, u8s(10) + u8s(200)) + sprm(0x7621, u8s(250) + u8s(250) + u16s(100)) +
                                    sprm(0x7623, u8s(0) + u8s(255) + u16s(0x7FFF))}};
       }},
      {"picture lengths 0 and 2^31",
       [](TWordFile& f) {
         f.HasData = true;
         // The first record is a bare header of 68 bytes, so the second, with the stored length of
         // 2^31, begins at 68, the offset given to the second character below.
         f.Data = pictureRecord(8, "", 0) + pictureRecord(8, "", 0x80000000u);
         f.Text = u"\x01\x01\r";
         f.CharRuns = {{0, 1, sprm(0x0855, u8s(1)) + sprm(0x6A03, u32s(0))},
                       {1, 2, sprm(0x0855, u8s(1)) + sprm(0x6A03, u32s(68))},
                       {2, 3, ""}};
       }},
      {"blip longer than its record",
       [](TWordFile& f) {
         f.HasData = true;
         f.Data = pictureRecord(100, bseWithPng(0x7FFFFFF0u));
         f.Text = u"\x01\r";
         f.CharRuns = {{0, 1, sprm(0x0855, u8s(1)) + sprm(0x6A03, u32s(0))}, {1, 2, ""}};
       }},
      {"drawing records that claim more than they hold",
       [](TWordFile& f) {
         f.Text = u"\x08\r";
         f.CharRuns = {{0, 1, sprm(0x0855, u8s(1))}, {1, 2, ""}};
         f.Tables[tPlcspaMom] = u32s(0) + u32s(1) + u32s(1025) + std::string(22, '\0');
         // The outer record claims 0x40000000 bytes and holds 12. The one inside it has four
         // bytes, too few for another record header.
         f.Tables[tDggInfo] = record(0x000F, 0xF002, record(0x000F, 0xF004, std::string(4, '\0')), 0x40000000u);
       }},
  };
  for (const TCase& k : cases) {
    TWordFile f;
    f.Text = u"abc";
    k.Damage(f);
    bool ok = false;
    auto doc = docformatstest::LoadBytes(BuildWordFile(f), dfDoc, &ok);
    // ok is not checked, since refusing the file is as good as loading it; either way there must
    // be a document with at least one paragraph.
    ASSERT_NE(doc, nullptr) << k.Name;
    EXPECT_GE(doc->Pars->Count, 1) << k.Name;
  }
}

TEST_F(WordHostile, ARowOfMoreThan63CellsKeeps63) {
  TWordFile f;
  std::u16string text;
  // Two characters a cell and one closing mark for the row make 141, so the row's own properties
  // go on character 140 alone.
  for (int i = 0; i < 70; ++i) text += u"c\x07";
  text += u"\x07";
  f.Text = text;
  std::string bounds;
  // 70 cells need 71 edges, 0 to 7000 in steps of 100.
  for (int i = 0; i <= 70; ++i) bounds += u16s(100 * i);
  const std::string def = u8s(70) + bounds;
  const auto n = static_cast<std::uint32_t>(text.size());
  f.ParRuns = {{0, n - 1, 0, sprm(0x2416, u8s(1))},
               {n - 1, n, 0, sprm(0x2416, u8s(1)) + sprm(0x2417, u8s(1)) +
                                 sprm(0xD608, u16s(static_cast<std::uint32_t>(def.size() + 1)) + def)}};
  bool ok = false;
  auto doc = docformatstest::LoadBytes(BuildWordFile(f), dfDoc, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(doc->TableRows->Count, 1);
  const auto* row = doc->TableRows->Get<TTableRow>(0);
  EXPECT_EQ(GetTableRowCellCount(*row), 63);
  // Cell 62 is the 63rd, and its right edge stays at 63 * 100: the cells dropped after it do not
  // widen it to 7000.
  EXPECT_EQ(GetTableCellRight(*row, 62), 6300);
  // Cells past the 63rd end paragraphs.
  std::int32_t cellEnds = 0;
  for (std::int32_t i = 0; i < doc->Pars->Count; ++i) {
    const TPar* p = doc->GetPar(i);
    // The size is tested first because an empty paragraph has no last byte to read.
    if (p->CharText().Size > 0 && static_cast<std::uint8_t>(p->CharText().Data[p->CharText().Size - 1]) == ctCellEnd) ++cellEnds;
  }
  EXPECT_EQ(cellEnds, 63);
}
