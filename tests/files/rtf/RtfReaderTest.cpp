// The RTF reader: the tokenizer and group parser, Unicode and code pages, and
// the control words by group, on small hand-written documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "document/model/AutoList.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/Tabs.h"
#include "tests/files/rtf/RtfTestSupport.h"

using namespace rtftest;

namespace {

// The space after \ansi ends that control word. Without it a body such as "x" would be read as the
// word \ansix; with it the body's first character is untouched. The closing brace ends the group,
// so a body must balance its own braces.
std::string wrapRtf(const std::string& body) { return "{\\rtf1\\ansi " + body + "}"; }
// Spells a content record as Stream, Streams and Content print it: rec(23, 2) gives "<23:2>", a
// paragraph end. It serves mostly where the value is an id known only at run time.
std::string rec(int code, std::int32_t value) { return "<" + std::to_string(code) + ":" + std::to_string(value) + ">"; }
const std::string autoColor = std::to_string(AutoColor);

// One table-driven check: the body goes through wrapRtf, and streams holds one string for each
// paragraph expected, in document order. The text in what is printed when the check fails.
struct Case {
  const char* what;
  std::string body;
  std::vector<std::string> streams;
};

// A document that does not load ends this function at once, so the cases after it are not tried,
// while the calling test goes on. A wrong stream is only noted and the next case still runs.
void expectStreams(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto doc = Load(wrapRtf(c.body));
    ASSERT_TRUE(doc) << c.what;
    EXPECT_EQ(Streams(*doc), c.streams) << c.what;
  }
}

// The host is a member, so the pointer handed to SetMessageBoxHost is good only as long as the
// fixture lives. TearDown also runs after a failed ASSERT and puts the earlier host back before
// the member is destroyed.
class RtfReader : public ::testing::Test {
 protected:
  TQuietHost host;
  TMessageBoxHost* previous = nullptr;
  void SetUp() override { previous = SetMessageBoxHost(&host); }
  void TearDown() override { SetMessageBoxHost(previous); }
};

}  // namespace

TEST_F(RtfReader, TextBreaksAndControlSymbols) {
  // Code 23 is a special character and its value tells which: 2 paragraph end, 6 column break, 7
  // line break, 8 page break, 9 tab, 12 no-break space, 13 and 16 the two hyphens, 14 em dash, 15
  // en dash. Literals are split after "\x96" and "\x97" because a C++ hex escape takes every hex
  // digit that follows, and b and c are such digits.
  expectStreams({
      {"a paragraph end opens a paragraph the driver drops again", "Hello\\par ", {"Hello" + rec(23, 2)}},
      {"tab byte and tab word; line break bytes give nothing", "a\tb\\tab c\r\nd", {"a<23:9>b<23:9>cd"}},
      {"backslash before a line break ends a paragraph", "a\\\nb", {"a<23:2>", "b"}},
      {"hex escapes: a text byte, a tab, a dropped control byte", "\\'e9\\'09\\'01x", {"\xe9<23:9>x"}},
      {"bytes 150, 151 and 160 are special characters", "a\x96" "b\x97" "c\xa0", {"a<23:15>b<23:14>c<23:12>"}},
      {"escaped braces and backslash", "\\{\\}\\\\", {"{}\\"}},
      {"control symbols for spaces and hyphens", "\\~\\-\\_", {"<23:12><23:16><23:13>"}},
      {"special words", "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote",
       {"<23:14><23:15>\x95\x91\x92\x93\x94"}},
      {"breaks", "a\\line b\\page c\\column d", {"a<23:7>b<23:8>c<23:6>d"}},
      {"an unknown control symbol is dropped", "a\\|b\\:c", {"abc"}},
      {"a starred group with an unknown word leaves no trace", "{\\*\\unknownword text}after", {"after"}},
      {"a group that starts with an unknown word keeps its text", "{\\unknownword text}after", {"textafter"}},
      {"a broken hex escape drops the backslash and quote", "a\\'zzb", {"azzb"}},
      {"deleted text stores nothing", "a{\\deleted gone\\par}b", {"ab"}},
      {"Macintosh text bytes are converted", "\\mac \\'8a\x8a", {"\xe4\xe4"}},
  });
}

TEST_F(RtfReader, GroupsSaveAndRestoreTheCharacterFormat) {
  auto doc = Load(wrapRtf("{\\b bold} plain"));
  ASSERT_TRUE(doc);
  // Field 2 is bold. The group's end shows as a record that sets it back to 0 before the next
  // text. The space after the brace is text, since only a space right after a control word is
  // swallowed.
  EXPECT_EQ(Stream(doc->GetPar(0)), "<2:1>bold<2:0> plain");
  // Paragraph formats belong to the group: the paragraph after it gets the saved one.
  doc = Load(wrapRtf("{\\qc centred\\par}left\\par "));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetParCount(), 2);
  // The \par stands inside the group, so the paragraph ends while \qc is in force and keeps
  // alignment 1. The text "left" comes after the brace and has the alignment from before it, 0.
  EXPECT_EQ(doc->GetPar(0)->ParFormat().Alignment, 1);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().Alignment, 0);
  // Also within one paragraph: the group's end brings the saved format back.
  doc = Load(wrapRtf("\\qc a{\\ql b}c\\par {\\qc d}\\par {\\ql\\qc e}{\\qr f}\\par "));
  ASSERT_TRUE(doc);
  ASSERT_GE(doc->GetParCount(), 3);
  // What counts is the format in force at the \par, not the one the text was read under. No \pard
  // follows the outer \qc, so each of the three \par words, standing outside the inner groups,
  // still finds alignment 1, whatever \ql or \qr did within them.
  EXPECT_EQ(doc->GetPar(0)->ParFormat().Alignment, 1);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().Alignment, 1);
  EXPECT_EQ(doc->GetPar(2)->ParFormat().Alignment, 1);
  // Character formatting is carried into the next paragraph.
  doc = Load(wrapRtf("\\i a\\par b"));
  ASSERT_TRUE(doc);
  // Each paragraph's stream states its own formatting from the start, so the italic record <3:1>
  // is expected again before b although no second \i is read.
  EXPECT_EQ(Streams(*doc), (std::vector<std::string>{"<3:1>a<23:2>", "<3:1>b"}));
}

TEST_F(RtfReader, UnicodeCharacters) {
  // Code 24 is a 16-bit character. A negative parameter has 65536 added: -4064 gives 61472, and
  // the pair -10179 and -8704 gives 55357 and 56832. By default one fallback character is skipped.
  // In the case with a group and \b in the fallback, the question mark is the one counted, and y
  // follows with no bold record, so \b had no effect either.
  expectStreams({
      {"a character of code page 1252 in a 1252 font is its byte", "\\u8364?", {"\x80"}},
      {"negative values are the characters above 32767", "\\u-4064?", {"<24:61472>"}},
      {"a character no code page holds is a 16-bit character", "\\u20013?x", {"<24:20013>x"}},
      {"with uc 0 nothing is skipped", "\\uc0\\u20013 x", {"<24:20013>x"}},
      {"uc 2 skips two fallback characters, hex escapes counting one",
       "\\uc2\\u20013\\'81\\'82x", {"<24:20013>x"}},
      {"a closing brace ends the fallback", "{\\u8364}x", {"\x80x"}},
      {"groups and words in the fallback count nothing", "\\u20013{\\i junk}\\b ?y", {"<24:20013>y"}},
      {"the two halves of a pair stay a pair", "\\u-10179?\\u-8704?", {"<24:55357><24:56832>"}},
      {"characters that are special characters", "\\u8209?\\u8195?", {"<23:13><23:20>"}},
      {"en dash (no code page) is the special character", "\\u8211?", {"<23:15>"}},
  });
}

TEST_F(RtfReader, UnicodeCharacterOfAnotherCodePageSwitchesTheFont) {
  auto doc = Load(wrapRtf("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0 \\u1040?b"));
  ASSERT_TRUE(doc);
  TFontManager* fm = GetFontManager();
  // Font records hold ids of the font manager, so the test asks the manager for them instead of
  // writing numbers. The second and third ids belong to the same face in character sets 0 and 204.
  const std::int32_t arial = fm->FindOrAddFont("Arial", 0, true);
  const std::int32_t current = fm->GetFontForCharset(fm->GetFont(arial)->FaceId, 0);
  const std::int32_t cyrillic = fm->GetFontForCharset(fm->GetFont(arial)->FaceId, 204);
  // The font table makes Arial current; for the one Cyrillic byte the font
  // switches to Arial in the Cyrillic character set and back.
  EXPECT_EQ(Stream(doc->GetPar(0)), rec(0, current) + rec(0, arial) + rec(0, cyrillic) + "\xc0" + rec(0, arial) + "b");
}

TEST_F(RtfReader, DoubleByteCodePages) {
  // Shift-JIS text (a font in character set 128) becomes 16-bit characters:
  // pairs in hex escapes, a raw lead byte with an escaped trail byte (0x7B is a
  // brace), a lead byte 0x96 that is no en dash here, half-width katakana and ASCII.
  auto doc = Load(wrapRtf("{\\fonttbl{\\f0\\fcharset0 Times;}{\\f1\\fcharset128 MS Mincho;}}"
                      "\\f1 \\'82\\'a0\\'93\\'fa\x96\\'7b\\'b1a\\bullet\\f0 \\'e9"));
  ASSERT_TRUE(doc);
  // The pairs 82 A0, 93 FA and 96 7B give 12354, 26085 and 26412, and the single byte B1 gives
  // 65393. The \bullet, a plain byte 0x95 in a Western font, is a 16-bit 8226 here. After \f0 the
  // escape is one byte again. Content shows no font records, though \f1 and \f0 change the font.
  EXPECT_EQ(Content(doc->GetPar(0)), "<24:12354><24:26085><24:26412><24:65393>a<24:8226>\xe9");
}

TEST_F(RtfReader, CharacterWords) {
  // \plain writes the language even where it has not changed, so the last case needs the default
  // language's number.
  const std::string lang = std::to_string(DefaultCharFormat.Language);
  expectStreams({
      {"fs takes 2-2000 only", "\\fs1 a\\fs2 b\\fs2000 c\\fs2001 d", {"a<1:2>b<1:2000>cd"}},
      {"striked without a parameter switches off", "\\strike x\\striked1 y\\striked z", {"<4:1>x<5:1>y<5:0>z"}},
      {"up and dn in half points", "\\up7 a\\dn7 b", {"<20:3>a<20:-3>b"}},
      {"underline kinds", "\\ul a\\ul0 b\\uldb c\\ulthldash d\\ulnone e", {"<6:1>a<6:0>b<6:3>c<6:55>d<6:0>e"}},
      {"a toggle equal to the current value is left alone", "\\b\\b x\\b2 y", {"<2:1>x<2:2>y"}},
      {"caps to engrave", "\\scaps\\caps\\shad\\outl\\embo\\impr x",
       {"<9:1><10:1><11:1><12:1><13:1><14:1>x"}},
      {"script", "\\super a\\sub b\\nosupersub c", {"<17:1>a<17:2>b<17:0>c"}},
      {"scale 1-600", "\\charscalex0 a\\charscalex600 b", {"a<18:600>b"}},
      {"spacing in quarter points and twips", "\\expnd4 a\\expndtw-3 b", {"<19:20>a<19:-3>b"}},
      {"kerning and character style", "\\kerning16\\cs5 x", {"<21:16><8:5>x"}},
      {"a colour beyond the table is automatic", "\\cf9 x", {"<15:" + autoColor + ">x"}},
      {"lang: primary language ids", "\\lang9 x\\lang1036 y", {"<22:1033>x<22:1036>y"}},
      {"plain resets fields 1-21 and writes the language", "\\b\\i\\fs30 a\\plain b",
       {"<2:1><3:1><1:30>a<1:24><2:0><3:0><22:" + lang + ">b"}},
  });
}

TEST_F(RtfReader, ColourTableAndShading) {
  const std::string table = "{\\colortbl;\\red255\\green0\\blue0;\\red300;}";
  // A colour keeps red in its low byte, so \red255 is 255, and \red300 is 300 - 256 = 44. In the
  // \chcbpat case a gets nothing because shading is 5000, b gets the colour once shading is 0, and
  // c keeps it because the pattern colour blocks the new one. In the last case entry 2 was never
  // closed, so \cf2 points beyond the table.
  expectStreams({
      {"automatic first entry, red, red 300 taken modulo 256", table + "\\cf0 a\\cf1 b\\cf2 c",
       {"<15:" + autoColor + ">a<15:255>b<15:44>c"}},
      {"chcbpat only without shading and pattern colour",
       table + "\\chshdng5000\\chcbpat1 a\\chshdng0\\chcbpat1 b\\chcfpat1\\chcbpat2 c", {"a<16:255>bc"}},
      {"highlight", table + "\\highlight1 x", {"<16:255>x"}},
      {"an entry without its ; is lost", "{\\colortbl;\\red255;\\green255}\\cf2 x", {"<15:" + autoColor + ">x"}},
  });
}

TEST_F(RtfReader, ParagraphWords) {
  struct ParCase {
    const char* what;
    std::string body;
    TParFormat expected;
  };
  // Builds the expected format from the default, so a case names only the fields its words change
  // and the others are expected at their default values.
  auto with = [](auto change) {
    TParFormat f = DefaultParFormat;
    change(f);
    return f;
  };
  // A negative \sl means exact spacing, which is why \slmult1 is dropped there. Numbers too large
  // are cut to the limit: outline level 12 to 9, list level 20 to 8. In the list tab case
  // \jclisttab uses up the \tx720 that follows. In the last case \pard takes away the centring but
  // brings in the document's widow control.
  const std::vector<ParCase> cases = {
      {"sl 0 is single spacing", "\\sl0 a", with([](TParFormat& f) { f.LineSpacing = 240; f.LineMultiple = 0; })},
      {"exact spacing keeps no multiple flag", "\\sl-300\\slmult1 a",
       with([](TParFormat& f) { f.LineSpacing = -300; f.LineMultiple = 0; })},
      {"multiple spacing", "\\sl360\\slmult1 a", with([](TParFormat& f) { f.LineSpacing = 360; f.LineMultiple = 1; })},
      {"indents, alignment, keeps, spacing", "\\fi-360\\li720\\ri100\\qj\\keepn\\keep\\pagebb\\sb120\\sa240 a",
       with([](TParFormat& f) {
         f.FirstIndent = -360; f.LeftIndent = 720; f.RightIndent = 100; f.Alignment = 3; f.KeepWithNext = 1;
         f.KeepTogether = 1; f.PageBreakBefore = 1; f.SpaceBefore = 120; f.SpaceAfter = 240;
       })},
      {"automatic spacing and its end", "\\sbauto1\\saauto1\\saauto0 a",
       with([](TParFormat& f) { f.SpaceBefore = -20; f.SpaceAfter = 0; })},
      {"hyphpar 0 forbids hyphenation", "\\hyphpar0 a", with([](TParFormat& f) { f.NoHyphenation = 1; })},
      {"outline level and list level are bounded", "\\outlinelevel12\\ilvl20 a",
       with([](TParFormat& f) { f.OutlineLevel = 9; f.ListLevel = 8; })},
      {"contextual spacing and widow control", "\\contextualspace\\widctlpar a",
       with([](TParFormat& f) { f.ContextualSpacing = 1; f.WidowControl = 1; })},
      {"a list tab adds no stop", "\\jclisttab\\tx720 a", DefaultParFormat},
      {"pard takes the document's widow control", "\\widowctrl\\qc\\pard a",
       with([](TParFormat& f) { f.WidowControl = 1; })},
  };
  for (const ParCase& c : cases) {
    auto doc = Load(wrapRtf(c.body));
    ASSERT_TRUE(doc) << c.what;
    EXPECT_TRUE(ParFormatsEqual(doc->GetPar(0)->ParFormat(), c.expected)) << c.what;
  }
  // Tab stops: sorted, right with dots and a bar tab.
  auto doc = Load(wrapRtf("\\tqr\\tldot\\tx720\\tb360 a"));
  ASSERT_TRUE(doc);
  // The paragraph format holds only the id of a tab table; the stops themselves are kept by the
  // tab manager.
  const TTabTable* tabs = GetTabManager()->GetTable(doc->GetPar(0)->ParFormat().TabTable);
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->Count(), 2);
  // The bar tab at 360 is read second but comes first in the table. \tqr and \tldot are used up by
  // the \tx720 they precede, so the bar tab has no leader.
  EXPECT_EQ(tabs->GetStop(0), MakeTabStop(360, taBar, 0));
  EXPECT_EQ(tabs->GetStop(1), MakeTabStop(720, taRight, 1));
}

TEST_F(RtfReader, TableRowsAreMadeConsistent) {
  // Two cell definitions, three cell ends: a third cell 720 twips wider.
  auto doc = Load(wrapRtf("\\trowd\\trleft-100\\trgaph108\\cellx1000\\cellx2000\\intbl a\\cell b\\cell c\\cell\\row "));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->TableRows->Count, 1);
  const TTableRow& row = *doc->TableRows->Get<TTableRow>(0);
  ASSERT_EQ(GetTableRowCellCount(row), 3);
  // The third cell has no \cellx, so its right edge is the last defined one plus the added width:
  // 2000 + 720 = 2720.
  EXPECT_EQ(GetTableCellRight(row, 2), 2720);
  EXPECT_EQ(row.Values[trLeft], -100);
  // \trgaph is one number for both sides, so it sets left and right padding alike.
  EXPECT_EQ(row.Values[trPadLeft], 108);
  EXPECT_EQ(row.Values[trPadRight], 108);
  const std::int32_t rowId = doc->Refs.IdOf(&row);
  // Each \cell ends a paragraph with record 26, and the row end, record 27, stands in a paragraph
  // of its own. Its value is the row's reference id, which links the text to the row's settings.
  EXPECT_EQ(Streams(*doc), (std::vector<std::string>{"a<26:0>", "b<26:0>", "c<26:0>", rec(27, rowId)}));
  EXPECT_EQ(doc->GetPar(0)->ParFormat().InTable, 1);
  EXPECT_EQ(doc->HasTables, 1);
  // Three cell definitions, one cell end: two cell ends before the row end.
  doc = Load(wrapRtf("\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell\\row "));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetParCount(), 2);
  // Three cells are defined and one is ended, so 3 - 1 = 2 cell ends are added. They share the
  // last paragraph with the row end, hence two paragraphs in all.
  EXPECT_EQ(Content(doc->GetPar(1)), "<26:0><26:0>" + rec(27, doc->Refs.IdOf(doc->TableRows->Get<TTableRow>(0))));
}

TEST_F(RtfReader, TableRowAndCellSettings) {
  auto doc = Load(wrapRtf("{\\colortbl;\\red0\\green0\\blue255;}"
                      "\\trowd\\trqc\\trrh-400\\trhdr\\trkeep\\trftswidth2\\trwwidth2500\\trcbpat1\\trshdng20000"
                      "\\trbrdrt\\brdrs\\brdrw10\\brdrcf1"
                      "\\clvmgf\\clvertalc\\clpadl50\\clcbpat1\\clshdng500\\clbrdrl\\brdrdb\\brdrw20\\cellx1000"
                      "\\clvmrg\\clrltvwdth\\clbrdrb\\brdrnone\\cellx99999"
                      "\\intbl a\\cell b\\cell\\row "));
  ASSERT_TRUE(doc);
  const TTableRow& row = *doc->TableRows->Get<TTableRow>(0);
  // Row words such as \trqc and \trrh come before the first \cellx. The border words \brdrs,
  // \brdrw and \brdrcf apply to the side named last, here the top by \trbrdrt. Cell words belong
  // to the cell that the next \cellx closes.
  EXPECT_EQ(row.Values[trAlignment], 1);
  EXPECT_EQ(row.Values[trHeight], -400);
  EXPECT_EQ(row.Values[trHeaderRow], 1);
  EXPECT_EQ(row.Values[trKeepTogether], 1);
  EXPECT_EQ(row.Values[trPreferredWidth], 2500);
  // The table's only colour is blue 255, and blue is the high byte of a colour value, hence
  // 0xFF0000.
  EXPECT_EQ(row.Values[trBackground], 0xFF0000);
  EXPECT_EQ(row.Values[trShading], FormatUnset);  // out of range: left alone
  // Borders lie one after another, BorderRecordSize values each. These checks use record 0 for
  // left, 1 for top and 3 for bottom; cells follow the same layout from tcBorders.
  const std::int32_t* top = &row.Values[trBorders + 1 * BorderRecordSize];
  EXPECT_EQ(top[brStyle], 1);
  EXPECT_EQ(top[brWidth], 10);
  EXPECT_EQ(top[brColor], 0xFF0000);
  // The left border was not named in the row, so it keeps the automatic colour although \brdrcf1
  // was given for the top.
  EXPECT_EQ(row.Values[trBorders + 0 * BorderRecordSize + brColor], AutoColor);
  EXPECT_EQ(TableCellValue(row, 0, tcMerge), cmMergedFirst);
  EXPECT_EQ(TableCellValue(row, 0, tcVertAlign), 1);
  EXPECT_EQ(TableCellValue(row, 0, tcPadLeft), 50);
  // \clpadl sets the left padding alone; the other sides stay unset.
  EXPECT_EQ(TableCellValue(row, 0, tcPadTop), FormatUnset);
  EXPECT_EQ(TableCellValue(row, 0, tcBackground), 0xFF0000);
  EXPECT_EQ(TableCellValue(row, 0, tcShading), 500);
  EXPECT_EQ(TableCellValue(row, 0, tcBorders + brStyle), 3);
  EXPECT_EQ(TableCellValue(row, 0, tcBorders + brWidth), 20);
  EXPECT_EQ(TableCellValue(row, 1, tcMerge), cmMergedContinue);
  EXPECT_EQ(TableCellValue(row, 1, tcRelativeWidth), 1);
  // An explicit \brdrnone is stored as style 255.
  EXPECT_EQ(TableCellValue(row, 1, tcBorders + 3 * BorderRecordSize + brStyle), 255);
  // The edge 99999 is cut to the limit of 31680, unlike the row shading above, which is ignored
  // when out of range.
  EXPECT_EQ(GetTableCellRight(row, 1), 31680);
  // Cell settings start afresh after each \cellx: the background of the first cell does not carry
  // over to the second.
  EXPECT_EQ(TableCellValue(row, 1, tcBackground), AutoColor);
}

TEST_F(RtfReader, RowsWithoutTablesAndCellLimits) {
  // Content pasted into cells: no rows, a cell end is a paragraph end.
  auto doc = Load(wrapRtf("\\trowd\\cellx1000\\intbl a\\cell\\row b"), [](TDoc& d) { d.SetFlag(mfTablesExcluded, true); });
  ASSERT_TRUE(doc);
  // With mfTablesExcluded set, the row words make no row and \row itself leaves nothing in the
  // text.
  EXPECT_EQ(doc->TableRows->Count, 0);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"a\x02", "b"}));
  // A row holds at most 63 cells; cell ends beyond become paragraph ends.
  std::string many = "\\trowd";
  // Both counts go past the limit: 70 definitions with edges from 100 to 7000, and 64 cell ends.
  for (int i = 1; i <= 70; ++i) many += "\\cellx" + std::to_string(i * 100);
  for (int i = 0; i < 64; ++i) many += "\\intbl x\\cell ";
  many += "\\row ";
  doc = Load(wrapRtf(many));
  ASSERT_TRUE(doc);
  const TTableRow& row = *doc->TableRows->Get<TTableRow>(0);
  EXPECT_EQ(GetTableRowCellCount(row), 63);
  // Paragraphs 0 to 62 hold the 63 cells. Paragraph 63 is the 64th, and its \cell has become the
  // paragraph end, byte 2.
  EXPECT_EQ(doc->GetPar(63)->CharText().View(), "x\x02");
}

TEST_F(RtfReader, TextOfShapesAndDrawingObjectsContinuesItsParagraph) {
  TFontManager* fm = GetFontManager();
  // The bodies below have no font table, and Hebrew characters are expected in Arial's font for
  // character set 177. Each Hebrew byte is framed by this record and <0:0>, which switches back.
  const std::string hebrew = rec(0, fm->GetFontForCharset(fm->GetFont(fm->FindOrAddFont("Arial", 0, true))->FaceId, 177));
  // The string leaves the \shp group open on purpose: a case either closes it with one more brace
  // or adds a \shprslt group first.
  const std::string shape = "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard in box\\par}}";
  // Box text is joined to the paragraph around the shape, and the \par inside the box ends that
  // joined paragraph, so " after" starts a new one. Only \shptxt and \dptxbxtext groups give text;
  // a \shprslt after a shape's own text gives none, or "in box" would appear twice.
  expectStreams({
      {"shape text", "before" + shape + "} after", {"beforein box<23:2>", " after"}},
      {"a shape's result repeats its text box as a drawing object, read once",
       "before" + shape + "{\\shprslt{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext \\pard in box\\par}}}} after",
       {"beforein box<23:2>", " after"}},
      {"shape text marked as optional", "a{\\shp{\\*\\shpinst{\\*\\shptxt \\pard b\\par}}}c", {"ab<23:2>", "c"}},
      {"a drawing object's text box",
       "a{\\*\\do\\dobxcolumn\\dobypara\\dptxbx\\dptxbxmar0{\\dptxbxtext\\pard one\\par two\\par}"
       "\\dpx0\\dpy0\\dpxsize2000\\dpysize1000}b",
       {"aone<23:2>", "two<23:2>", "b"}},
      {"right-to-left text in a drawing object's text box",
       "a{\\*\\do\\dptxbx{\\dptxbxtext\\pard\\rtlpar\\uc1\\u1513?\\u1500?\\par}}",
       {"a" + hebrew + "\xF9<0:0>" + hebrew + "\xEC<0:0><23:2>"}},  // in the Hebrew code page of the font
      {"other groups of a drawing object are no text", "a{\\*\\do\\dptxbx{\\dpx x}{\\*\\dpy y}}b", {"ab"}},
  });
}

TEST_F(RtfReader, SectionsAndPages) {
  auto doc = Load(wrapRtf("\\paperw12000\\paperh15000\\margl1000\\margr1100\\margt1200\\margb1300\\landscape"
                      "\\sbkodd\\cols2\\colsx400\\headery500\\footery600\\titlepg\\pgnucrm\\pgnstarts5"
                      "\\ftnbj\\ftnnruc\\ftnrestart\\ftnstart0\\aenddoc\\aftnnalc\\aftnstart20000"
                      " a\\sect\\sectd\\sbkeven\\cols3\\colno2\\colw2000\\linebetcol\\endnhere b"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Sections->Count, 2);
  const TSection& first = *doc->Sections->Get<TSection>(0);
  const TSection& second = *doc->Sections->Get<TSection>(1);
  EXPECT_EQ(first.PageParams.PageWidth, 12000);
  EXPECT_EQ(first.PageParams.PageHeight, 15000);
  EXPECT_EQ(first.PageParams.LeftMargin, 1000);
  EXPECT_EQ(first.PageParams.BottomMargin, 1300);
  EXPECT_EQ(first.PageParams.Landscape, 1);
  EXPECT_EQ(first.PageParams.HeaderDistance, 500);
  EXPECT_EQ(first.PageParams.TitlePage, 1);
  EXPECT_EQ(first.SectFormat.ColumnCount, 2);
  EXPECT_EQ(first.SectFormat.ColumnSpacing, 400);
  EXPECT_EQ(first.PageNumberFormat, pnUpperRoman);
  EXPECT_EQ(first.PageNumberStart, 5);
  EXPECT_EQ(first.FootnoteSettings.Position, 1);
  EXPECT_EQ(first.FootnoteSettings.NumberingStyle, 1);
  EXPECT_EQ(first.FootnoteSettings.Restart, nrEachSection);
  // Start numbers are held within 1 to 16383: \ftnstart0 is raised to 1, and \aftnstart20000 below
  // is cut to 16383.
  EXPECT_EQ(first.FootnoteSettings.StartNumber, 1);
  EXPECT_EQ(first.EndnoteSettings.Position, npEndOfDocument);
  EXPECT_EQ(first.EndnoteSettings.NumberingStyle, 4);
  EXPECT_EQ(first.EndnoteSettings.StartNumber, 16383);
  // The field is the reverse of \endnhere: 1 here, where the word is missing, and 0 in the second
  // section, which has it.
  EXPECT_EQ(first.NoEndnotesHere, 1);
  // sbkodd in the first section is ignored; sbkeven in the second is the first one's break.
  EXPECT_EQ(first.SectFormat.BreakKind, bkEvenPage);
  // sectd resets the second section but keeps the first's paper and margins.
  EXPECT_EQ(second.PageParams.PageWidth, 12000);
  EXPECT_EQ(second.PageParams.LeftMargin, 1000);
  EXPECT_EQ(second.PageParams.Landscape, 0);
  EXPECT_EQ(second.SectFormat.ColumnCount, 3);
  // \colno counts from 1 and the array from 0, so \colno2 is Columns[1]. Giving a width of its own
  // to one column also turns equal columns off, as the next check shows.
  EXPECT_EQ(second.SectFormat.Columns[1].Width, 2000);
  EXPECT_EQ(second.SectFormat.EqualColumns, 0);
  EXPECT_EQ(second.SectFormat.LineBetween, 1);
  EXPECT_EQ(second.FootnoteSettings.NumberingStyle, 1);  // notes are kept
  EXPECT_EQ(second.NoEndnotesHere, 0);
  // The \sect takes the place of the paragraph end: record 25 with the id of the section that ends
  // there.
  EXPECT_EQ(Content(doc->GetPar(0)), "a" + rec(25, doc->Refs.IdOf(&first)));
  // A first section of its own size (section words) leaves the document's
  // paper and margins to the sections that sectd resets.
  doc = Load(wrapRtf("\\paperw11906\\paperh16838\\margl1440"
                     "\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\marglsxn720 a"
                     "\\sect\\sectd b\\sect\\sectd\\pgwsxn8391 c"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Sections->Count, 3);
  // One line for each section. The second has only \sectd and shows the document's 11906 by 16838
  // with margin 1440. The third changes the width alone, to 8391, and takes the rest from the
  // document.
  const struct {
    std::int32_t width, height, left, landscape;
  } sizes[] = {{16838, 11906, 720, 1}, {11906, 16838, 1440, 0}, {8391, 16838, 1440, 0}};
  for (std::int32_t i = 0; i < 3; ++i) {
    const TPageParams& page = doc->Sections->Get<TSection>(i)->PageParams;
    EXPECT_EQ(page.PageWidth, sizes[i].width) << i;
    EXPECT_EQ(page.PageHeight, sizes[i].height) << i;
    EXPECT_EQ(page.LeftMargin, sizes[i].left) << i;
    EXPECT_EQ(page.Landscape, sizes[i].landscape) << i;
  }
  // A section end inside a table or a paste that forbids sections is a paragraph end.
  doc = Load(wrapRtf("\\intbl a\\sect b"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Sections->Count, 1);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"a\x02", "b"}));
  doc = Load(wrapRtf("a\\sect b\\page c"), [](TDoc& d) { d.SetFlag(mfNoSectionStructure, true); });
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Sections->Count, 1);
  // The \sect turns into a paragraph end, but \page still gives its break, byte 7. The literal is
  // split because c would otherwise be read as part of the hex escape.
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"a\x02", "b\x07" "c"}));
}

TEST_F(RtfReader, DocumentSettings) {
  auto doc = Load(wrapRtf("\\deftab0\\widowctrl\\hyphauto\\hyphcaps0\\hyphhotz200\\hyphconsec3\\viewscale150\\viewzk2"
                      "\\deflang1031\\deflangcoding1036\\tblseltype2\\wrttargtype1\\wrttarg500\\wrttargrelto100"
                      "\\dskparnr0\\dskcharnr1\\clippybank x"));
  ASSERT_TRUE(doc);
  // A tab width of 0 is not taken and the width stays 720; the last load of this test shows that
  // 360 is.
  EXPECT_EQ(doc->DefaultTabWidth, 720);
  EXPECT_EQ(doc->WidowControl, 1);
  // The paragraph has the document's widow control without any \pard or \widctlpar of its own.
  EXPECT_EQ(doc->GetPar(0)->ParFormat().WidowControl, 1);
  EXPECT_EQ(doc->Hyphenation.Auto, 1);
  EXPECT_EQ(doc->Hyphenation.Capitals, 0);
  EXPECT_EQ(doc->Hyphenation.Zone, 200);
  EXPECT_EQ(doc->Hyphenation.ConsecutiveLimit, 3);
  EXPECT_EQ(doc->Zoom, 150);
  EXPECT_EQ(doc->ZoomMode, zmPageWidth);
  // The two language words go to different places: \deflang to the document's default character
  // format, \deflangcoding to the language of new text.
  EXPECT_EQ(doc->DocCharFormat.Language, 1031);
  EXPECT_EQ(doc->NewTextLanguage, 1036);
  EXPECT_EQ(doc->TableSelectionKind, 2);
  EXPECT_EQ(doc->WritingTarget, 500);
  EXPECT_EQ(doc->WritingTargetRelTo, 100);
  EXPECT_EQ(doc->WritingTargetType, 1);
  // The history mark counts only when the history document is loaded as such.
  EXPECT_EQ(doc->IsClippyBank, 0);
  doc = Load(wrapRtf("\\clippybank\\dskparnr0\\dskcharnr1 xy"), [](TDoc& d) { d.LoadingClippyBank = 1; });
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->IsClippyBank, 1);
  // \dskparnr0 and \dskcharnr1 put the caret in the first paragraph after one character, between x
  // and y.
  EXPECT_EQ(doc->Caret.Offset, 1);
  doc = Load(wrapRtf("\\deftab360 x"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->DefaultTabWidth, 360);
}
