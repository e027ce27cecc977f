/*
 * Builds small documents in memory, saves them as RTF and compares the words written, mostly
 * character for character. A test fills a TBuiltDoc with content records, attaches fields,
 * sections, lists or pictures, and saves through SaveToMemory, SaveToFile or SaveDocument itself;
 * Body then gives the part of the output behind the header. Records refer to objects by the ids
 * that registration returns, so an object is registered before the text that names it. Expected
 * strings fix the order of the words as well as their presence. Two tests change global state, the
 * load and save options and the write hook, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/utils/DateTime.h"
#include "document/model/AutoList.h"
#include "document/model/DocObjects.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/Tabs.h"
#include "files/rtf/RtfWords.h"
#include "files/rtf/RtfWriter.h"
#include "tests/files/rtf/RtfWriterTestSupport.h"

using namespace rtftest;

namespace {

// Red is the low byte and blue the high one: 0x0000FF is written as red 255, green 0, blue 0.
// 0x404080 is red 128, green 64, blue 64.
constexpr std::int32_t Red = 0x0000FF, Yellow = 0x00FFFF, Teal = 0x404080;

// A PNG of one green pixel, and its bytes in hexadecimal.
const std::vector<std::uint8_t> onePixelPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9,
    0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// Must stay equal to the array above, in lower case as the writer prints it; the two literals join
// into one string.
const char* const onePixelPngHex =
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc0000003010100c9"
    "fe92ef0000000049454e44ae426082";

// Asks the font manager for the face name, so the expected header does not depend on which font
// the machine gives.
std::string fontName(std::int32_t Font) {
  std::string name;
  GetRegFontFaceName(GetFontManager()->GetFont(Font), name);
  return name;
}

}  // namespace

using RtfWriter = RtfWriterFixture;

// ---- Header -----------------------------------------------------------------------------------

TEST_F(RtfWriter, HeaderHoldsTheUsedFontsColoursAndGenerator) {
  TBuiltDoc b;
  // The colour is the only one in the document, so it gets index 1 in the colour table, behind the
  // empty first entry that stands for the automatic colour; the body then says \cf1.
  b.Add(TContent().Rec(cfColor, Red).Text("red").Mark());
  const std::string rtf = SaveToMemory(b);
  const std::string f0 = fontName(0);
  // An empty name would make the header comparison below pass or fail for the wrong reason.
  ASSERT_FALSE(f0.empty());
  // rfind with position 0 compares at the start only, so a result of 0 means that the text begins
  // with this string. Other tests here use the same form.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deflang1033{\\fonttbl{\\f0\\fcharset0 " + f0 + ";}}", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\generator Quillora Word Processor 3.2.14.0;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\htmautsp\\useltbaln\\alntblind"), std::string::npos);
  // The last brace closes the whole file; nothing may follow it.
  EXPECT_EQ(rtf.back(), '}');
  EXPECT_EQ(Body(rtf), "\\cf1 red\\par\r\n");
}

TEST_F(RtfWriter, StyleSheetWritesResolvedFormattingOverridesAndNoteStyles) {
  TBuiltDoc b;
  auto* heading = new TStyle(b.doc.Styles);
  heading->BuiltInId = 1;
  heading->Name = "Heading 1";
  // Index 0 is Normal, which the heading is based on and which follows it; the output names it in
  // \sbasedon0 and \snext0.
  heading->BasedOn = 0;
  heading->NextStyle = 0;
  heading->CharFormat.Bold = 1;
  // The format's own style index equals the place the style gets in the list, which is also the
  // number in \s1.
  heading->ParFormat.StyleIndex = 1;
  heading->ParFormat.OutlineLevel = 0;
  // The high byte holds the key code and the low bits the modifiers. 116 is F5, so the writer
  // prints \fn5, with \shift for 1 and \ctrl for 4.
  heading->HotKey = (116 << 8) | 1 | 4;  // Ctrl+Shift+F5
  b.doc.Styles->Add(heading);
  b.Add("x");
  const std::string rtf = SaveToMemory(b);
  const std::size_t at = rtf.find("{\\s1{\\*\\keycode \\shift\\ctrl \\fn5}\\sbasedon0\\snext0");
  // Stops the test when the style is missing, because substr below would throw on npos.
  ASSERT_NE(at, std::string::npos) << rtf;
  // Font, size, indents and alignment always (Normal's 10 points), then
  // bold; the heading's outline level is dropped.
  EXPECT_EQ(rtf.substr(at, rtf.find(";}", at) + 2 - at),
            "{\\s1{\\*\\keycode \\shift\\ctrl \\fn5}\\sbasedon0\\snext0\\f0\\fs20\\b\\fi0\\li0\\ri0\\ql"
            "{\\*\\stloverrides\\b} heading 1;}");
  // The character styles for notes are written although the document defines none. They take the
  // numbers after the last paragraph style: with the heading at 1 they are 2, 3 and 4.
  EXPECT_NE(rtf.find("{\\*\\cs2\\additive Default Paragraph Font;}{\\*\\cs3\\additive\\sbasedon2\\super Footnote "
                     "Reference;}{\\*\\cs4\\additive\\sbasedon2\\super Endnote Reference;}}"),
            std::string::npos)
      << rtf;
}

TEST_F(RtfWriter, InformationAndSettings) {
  TBuiltDoc b;
  b.doc.Props.Title = u"Caf\u00e9";
  b.doc.Props.Author = u"Ann";
  b.doc.Props.LastModifiedBy = u"Bob";
  // The parts are written as plain numbers without leading zeros: month 3 becomes \mo3.
  b.doc.Props.Created = EncodeDateTime(2021, 3, 4, 5, 6, 7);
  b.doc.Zoom = 150;
  b.doc.ZoomMode = zmWholePage;
  b.doc.DefaultTabWidth = 360;
  b.doc.Hyphenation.Auto = 1;
  b.doc.Hyphenation.Capitals = 0;
  // Changes only \deflangcoding; \deflang stays at 1033.
  b.doc.NewTextLanguage = 1036;
  // The three writing target values go into the information group, not among the document
  // settings.
  b.doc.WritingTarget = 500;
  b.doc.WritingTargetType = 2;
  b.doc.WritingTargetRelTo = 100;
  b.Add("x");
  const std::string rtf = SaveToMemory(b);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deflang1033\\deflangcoding1036{\\fonttbl", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("{\\info{\\operator Bob}{\\creatim\\yr2021\\mo3\\dy4\\hr5\\min6\\sec7}"
                     "{\\upr{\\title Caf\\'e9}{\\*\\ud{\\title Caf\\u233?}}}{\\author Ann}"
                     "\\wrttargtype2\\wrttarg500\\wrttargrelto100}"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("\\viewscale150\\viewzk1\\deftab360\\htmautsp"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\hyphauto1\\hyphcaps0"), std::string::npos) << rtf;
}

TEST_F(RtfWriter, ListTableWritesLevelsOverridesAndListTabs) {
  TBuiltDoc b;
  auto* list = new TAutoList;
  list->SingleLevel = 1;
  // The character 0 is the placeholder for the number of level 0. The text is two characters long,
  // so it is written as the length 2, the placeholder and the dot, and \levelnumbers gives the
  // placeholder's position, 1.
  list->LevelDefs[0].LevelText = std::u16string(1, u'\0') + u".";
  list->LevelDefs[0].LevelParFormat.FirstIndent = -360;
  list->LevelDefs[0].LevelParFormat.LeftIndent = 720;
  b.doc.Lists->Add(list);
  // The paragraph names its list by this id, not by the list's position. The body writes \ls1, the
  // number of the override, while \listid carries a separate value.
  const std::int32_t id = b.doc.Refs.Add(list);
  TParFormat pf = DefaultParFormat;
  pf.List = id;
  // The paragraph repeats the level's indents, and the writer prints them in the body even though
  // the level has the same ones.
  pf.FirstIndent = -360;
  pf.LeftIndent = 720;
  b.Add(TContent().Text("item").Mark(), StoryMain, &pf);
  const std::string rtf = SaveToMemory(b);
  EXPECT_NE(rtf.find("{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelstartat1\\levelnfc0\\leveljc0"
                     "{\\leveltext \\'02\\'00.;}{\\levelnumbers \\'01;}\\levelfollow0\\fi-360\\li720}"
                     "\\listid65536}}{\\*\\listoverridetable{\\listoverride\\listid65536\\listoverridecount0\\ls1}}"),
            std::string::npos)
      << rtf;
  // The hanging paragraph gets a list tab at its left indent.
  EXPECT_EQ(Body(rtf), "\\fi-360\\li720\\jclisttab\\tx720\\ls1 item\\par\r\n");
}

// ---- Text and character formatting --------------------------------------------------------------

TEST_F(RtfWriter, TextIsEscapedByMode) {
  TBuiltDoc b;
  // Holds the three characters that RTF reserves and one high byte, so both modes show what they
  // escape and what they leave alone.
  b.Add("a\\b{c}\xe9");
  b.doc.Props.Title = u"t";
  EXPECT_EQ(Body(SaveToMemory(b)), "a\\\\b\\{c\\}\\'e9\\par\r\n");
  // Files written compact keep high bytes and end paragraphs with a backslash
  // and a carriage return, without line breaks.
  EXPECT_EQ(Body(SaveToFile(b, "raw.rtf")), " a\\\\b\\{c\\}\xe9\\\r");
}

TEST_F(RtfWriter, SpecialCharactersAndWideCharacters) {
  TBuiltDoc b;
  TContent c;
  // An "x" behind each character shows how it is separated: a word such as \tab needs a space
  // before the letter, while a symbol such as \~ needs none.
  for (std::int32_t k : {scTab, scLineBreak, scPageBreak, scColumnBreak, scNonBreakingSpace, scNonBreakingHyphen,
                         scEmDash, scEnDash, scOptionalHyphen, scEnSpace})
    c.Special(k).Text("x");
  // 0x3A9 is 937. 0xFFFF is written as 65535, not as -1. The question mark is the one-character
  // fallback for readers without Unicode; for the en space above, the fallback is itself a space,
  // hence two spaces there.
  c.Rec(ccWideChar, 0x3A9).Rec(ccWideChar, 0xFFFF).Text("y").Mark();
  b.Add(c);
  EXPECT_EQ(Body(SaveToMemory(b)),
            "\\tab x\\line x\\page x\\column x\\~x\\_x\\emdash x\\endash x\\-x\\u8194  x\\u937?\\u65535?y\\par\r\n");
}

TEST_F(RtfWriter, CharacterFormatFieldsAsWords) {
  struct TCase {
    // An int rather than a byte, so that a failure message prints the field's number and not a
    // character.
    int Field;
    std::int32_t Value;
    const char* Written;
  };
  // Units differ between the field and the word. A spacing of 30 gives 6 in \expnd, which counts
  // quarter points, and 30 in \expndtw, which counts twips. A raise of -3 becomes \dn6, in half
  // points. Yellow is written with \highlight and the shading words set to 0, Teal as a background
  // shading.
  const TCase cases[] = {
      {cfSpacing, 30, "\\expnd6\\expndtw30"},
      {cfRaise, -3, "\\dn6"},
      {cfRaise, 2, "\\up4"},
      {cfHighlight, Yellow, "\\chshdng0\\chcfpat0\\chcbpat0\\highlight1"},
      {cfHighlight, Teal, "\\chshdng0\\chcfpat0\\chcbpat1"},
      {cfUnderline, 3, "\\uldb"},
      {cfUnderline, 5, "\\ulthldash"},
      {cfDoubleStrike, 1, "\\striked1"},
      {cfScript, 2, "\\sub"},
      {cfScale, 150, "\\charscalex150"},
      {cfEngrave, 1, "\\impr"},
      {cfLanguage, 1036, "\\lang1036"},
  };
  for (const TCase& t : cases) {
    // A new document for each case, so that formatting does not carry over and a colour gets index
    // 1 each time.
    TBuiltDoc b;
    b.Add(TContent().Rec(static_cast<std::uint8_t>(t.Field), t.Value).Text("x").Mark());
    EXPECT_EQ(Body(SaveToMemory(b)), std::string(t.Written) + " x\\par\r\n") << "field " << t.Field;
  }
}

TEST_F(RtfWriter, TemporaryFormattingBecomesALocalGroup) {
  TBuiltDoc b;
  // Bold is switched on and back off around "two" with nothing else changed, so a group can hold
  // it and closing the group restores the old state.
  b.Add(TContent().Text("one ").Rec(cfBold, 1).Text("two").Rec(cfBold, 0).Text(" three").Mark());
  // Formatting that is not set back exactly stays as words.
  b.Add(TContent().Text("a ").Rec(cfBold, 1).Text("b").Rec(cfBold, 0).Rec(cfItalic, 1).Text("c").Mark());
  // Formatting at the paragraph's start is written as words.
  b.Add(TContent().Rec(cfBold, 1).Text("d").Rec(cfBold, 0).Text("e").Mark());
  // The second paragraph ends in italics and nothing switches them off, so the third, which sets
  // only bold, has to start with \i0 as well.
  EXPECT_EQ(Body(SaveToMemory(b)),
            "one {\\b two} three\\par\r\n"
            "a \\b b\\b0\\i c\\par\r\n"
            "\\b\\i0 d\\b0 e\\par\r\n");
}

// ---- Paragraph formatting -----------------------------------------------------------------------

TEST_F(RtfWriter, ParagraphFormatIsWrittenAsDifferencesOrAfterPard) {
  TBuiltDoc b;
  TParFormat plain = DefaultParFormat;
  TParFormat keep = plain;
  keep.KeepWithNext = 1;
  TParFormat centred = plain;
  centred.Alignment = 1;
  // A negative value stands for automatic spacing: -20 is written as \sb280 with \sbauto1, not as
  // a negative distance.
  centred.SpaceBefore = -20;
  b.Add(TContent().Text("a").Mark(), StoryMain, &plain);
  b.Add(TContent().Text("b").Mark(), StoryMain, &keep);
  b.Add(TContent().Text("c").Mark(), StoryMain, &centred);
  b.Add(TContent().Text("d").Mark(), StoryMain, &plain);
  // "b" only adds a property to the format before it, so a single word is enough. "c" drops
  // KeepWithNext and "d" drops the centring, and there the writer resets with \pard and then lists
  // what differs from the defaults.
  EXPECT_EQ(Body(SaveToMemory(b)),
            "a\\par\r\n"
            "\\keepn b\\par\r\n"
            "\\pard\\qc\\sb280\\sbauto1 c\\par\r\n"
            "\\pard d\\par\r\n");
}

TEST_F(RtfWriter, ParagraphWordsOfEveryField) {
  TBuiltDoc b;
  // Paragraph formats do not hold tab stops themselves: the table is given to the tab manager
  // below, and the format keeps what FindOrAddTable returns.
  TTabTable tabs;
  tabs.AddStop(MakeTabStop(1440, taCenter, 1));
  tabs.AddStop(MakeTabStop(2880, taBar, 0));
  TParFormat pf = DefaultParFormat;
  pf.FirstIndent = 100;
  pf.RightIndent = 50;
  pf.LineSpacing = 360;
  // Written as \nowidctlpar followed by \widctlpar; the order matters, since the later word
  // decides.
  pf.WidowControl = 1;
  pf.NoHyphenation = 1;
  pf.SpaceAfter = 120;
  pf.ContextualSpacing = 1;
  pf.OutlineLevel = 2;
  pf.TabTable = GetTabManager()->FindOrAddTable(tabs);
  b.Add(TContent().Text("x").Mark(), StoryMain, &pf);
  // No \pard comes first, because this first paragraph is compared with the defaults. The words
  // follow the writer's own order, not that of the assignments: \sl stands before \ri.
  EXPECT_EQ(Body(SaveToMemory(b)),
            "\\fi100\\sl360\\slmult1\\ri50\\nowidctlpar\\widctlpar\\hyphpar0\\sa120\\contextualspace"
            "\\outlinelevel2\\tqc\\tldot\\tx1440\\tb2880 x\\par\r\n");
}

// ---- Sections -----------------------------------------------------------------------------------

TEST_F(RtfWriter, SectionBreaksWriteTheNextSectionsDifferences) {
  TBuiltDoc b;
  // Differs from the first section in width, orientation, columns and page numbering, so each of
  // these has to show up behind \sectd.
  auto* second = new TSection(&b.doc);
  second->PageParams.PageWidth = 16838;
  second->PageParams.Landscape = 1;
  second->SectFormat.ColumnCount = 2;
  second->PageNumberStart = 5;
  // The sense is inverted in the output: \endnhere is written for the first section, which lacks
  // this flag, and is missing from the second.
  second->NoEndnotesHere = 1;
  // A section needs an entry in Refs, which gives it an id, and one in each of the two section
  // lists.
  b.doc.Refs.Add(second);
  b.doc.Sections->Add(second);
  b.doc.SectionsByStart->Add(second);
  auto* first = b.doc.Sections->Get<TSection>(0);
  // The kind of break is kept by the section that ends, yet \sbkodd is written among the words of
  // the section that follows.
  first->SectFormat.BreakKind = bkOddPage;
  // The break record takes the place of the paragraph mark and names the section it closes.
  b.Add(TContent().Text("one").Rec(ccSectionBreak, b.doc.Refs.IdOf(first)));
  b.Add("two");
  const std::string rtf = SaveToMemory(b);
  // The first section's page size and margins are written as document words ahead of the body.
  EXPECT_NE(rtf.find("\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440\\endnhere\\pgndec\\pgncont"),
            std::string::npos)
      << rtf;
  // The second section starts from \sectd, so only its width is given and its height, equal to the
  // default, is left out.
  EXPECT_EQ(Body(rtf),
            "one\\sect\\sectd\\pgwsxn16838\\lndscpsxn\\pgndec\\pgnrestart\\pgnstarts5\\cols2\\sftnbj\\sftnstart1"
            "\\sftnrstcont\\sftnnar\\saftnstart1\\saftnrstcont\\saftnnrlc\\sectfullsaved\\sbkodd\r\n"
            "two\\par\r\n");
}

TEST_F(RtfWriter, HeadersAreWrittenWithTheFirstSection) {
  TBuiltDoc b;
  b.Add("body");
  std::int32_t id = 0;
  // AddField fills id, and the story text below uses it to say which header it belongs to; the
  // order of the two calls matters.
  TField* header = b.AddField(FieldKindHeaderFooter, id);
  b.AddStoryText("head", StoryHeadersFooters, id);
  // The section finds its header through this slot.
  b.doc.Sections->Get<TSection>(0)->HeadersFooters[hfOddHeader] = header;
  const std::string rtf = SaveToMemory(b);
  // The header group stands in the middle of the section words, between \pgncont and \sftnbj, and
  // starts from \pard\plain so that no body formatting reaches it.
  EXPECT_NE(rtf.find("\\pgncont{\\header\\pard\\plain\\f0\\fs24 head\\par\r\n}\\sftnbj"), std::string::npos) << rtf;
}

// ---- Tables -------------------------------------------------------------------------------------

namespace {

// A row of three cells 1000 twips wide from 0, with borders on cell 0.
TTableRow* addRow(TBuiltDoc& B, const std::vector<std::string>& Cells) {
  // Adds one paragraph for each cell and one for the row end. Three cells thus take paragraphs 0
  // to 2 and the row end takes 3, which matters to tests that save a range of paragraphs.
  auto* row = new TTableRow;
  auto& v = row->Values;
  v[trCellCount] = static_cast<std::int32_t>(Cells.size());
  v[trPadLeft] = v[trPadRight] = 108;
  v[trBackground] = AutoColor;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(Cells.size()); ++i) {
    // Right edges are measured from the row's start, not from the cell before: the cells end at
    // 1000, 2000 and 3000.
    TableCellValue(*row, i, tcRight) = 1000 * (i + 1);
    // An unset padding leaves the row's 108 in force. Zero would not do, since it counts as a
    // padding of its own.
    for (int pad = tcPadTop; pad <= tcPadBottom; ++pad) TableCellValue(*row, i, pad) = FormatUnset;
    TableCellValue(*row, i, tcBackground) = AutoColor;
  }
  // Border record 1 is the top edge and record 3 the bottom one, as \clbrdrt and \clbrdrb in the
  // expected text show.
  TableCellValue(*row, 0, tcBorders + 1 * BorderRecordSize + brStyle) = 1;
  TableCellValue(*row, 0, tcBorders + 1 * BorderRecordSize + brWidth) = 10;
  TableCellValue(*row, 0, tcBorders + 1 * BorderRecordSize + brColor) = AutoColor;
  // Style 255 is an explicit absence of a border and is written as \brdrnone, unlike the untouched
  // edges, which give no words at all.
  TableCellValue(*row, 0, tcBorders + 3 * BorderRecordSize + brStyle) = 255;
  B.doc.TableRows->Add(row);
  // The row end record carries this id, so the row must be registered before its text is added.
  const std::int32_t id = B.doc.Refs.Add(row);
  TParFormat pf = DefaultParFormat;
  // Set for the cells and for the row end paragraph alike.
  pf.InTable = 1;
  for (const auto& text : Cells) B.Add(TContent().Text(text).Rec(ccCellEnd, 0), StoryMain, &pf);
  B.Add(TContent().Rec(ccRowEnd, id), StoryMain, &pf);
  return row;
}

}  // namespace

TEST_F(RtfWriter, TableRowsWriteTheirDefinition) {
  TBuiltDoc b;
  addRow(b, {"a", "b", "c"});
  b.Add("after");
  // The definition is written before the first cell, although in the document the row hangs on the
  // record at its end. The 3 in words such as \trpaddfl3 says that the padding is in twips.
  const std::string rowDef =
      "\\trowd\\trgaph108\\trleft0\\trpaddfb3\\trpaddb0\\trpaddfl3\\trpaddl108\\trpaddfr3\\trpaddr108\\trpaddft3"
      "\\trpaddt0\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrnone\\cellx1000\\cellx2000\\cellx3000\r\n";
  // \intbl appears once, because paragraph formatting carries on from cell to cell until the \pard
  // after the row.
  EXPECT_EQ(Body(SaveToMemory(b)), rowDef +
                                       "\\intbl a\\cell\r\n"
                                       "b\\cell\r\n"
                                       "c\\cell\r\n"
                                       "\\row\r\n"
                                       "\\pard after\\par\r\n");
}

TEST_F(RtfWriter, CellPaddingsThatAreSetAreWrittenEachAlone) {
  TBuiltDoc b;
  TTableRow* row = addRow(b, {"a", "b"});
  TableCellValue(*row, 0, tcPadLeft) = 200;
  // Zero is a value that has been set, so it must be written as \clpadr0 and not be taken for an
  // unset one.
  TableCellValue(*row, 0, tcPadRight) = 0;
  TableCellValue(*row, 1, tcPadTop) = 100;
  const std::string body = Body(SaveToMemory(b));
  EXPECT_NE(body.find("\\clpadl200\\clpadfl3\\clpadr0\\clpadfr3\\cellx1000\\clpadt100\\clpadft3\\cellx2000"),
            std::string::npos)
      << body;
  // An unset padding that slipped through would be printed as this number.
  EXPECT_EQ(body.find("-2147483648"), std::string::npos) << body;
}

TEST_F(RtfWriter, PartOfARowWritesOnlyItsCells) {
  TBuiltDoc b;
  addRow(b, {"a", "b", "c"});
  b.Add("after");
  // From the second cell to the end of the third cell's text.
  TFragment r;
  // Starts at the second cell's paragraph. The end offset 2 in paragraph 2 covers the "c" and its
  // cell end, but the row end in paragraph 3 stays outside.
  r.StartPos.Par = 1;
  r.EndPos.Par = 2;
  r.EndPos.Offset = 2;
  const std::string body = Body(SaveToMemory(b, 0, &r));
  EXPECT_NE(body.find("\\trleft0\\trpaddfb3"), std::string::npos) << body;
  // The remaining cells move to the left edge: those that ended at 2000 and 3000 now end at 1000
  // and 2000. The top border belonged to the first cell and goes with it. \row\pard\par completes
  // the row although its end was not in the range.
  EXPECT_NE(body.find("\\trpaddt0\\cellx1000\\cellx2000\r\n\\intbl b\\cell\r\nc\\cell\\row\\pard\\par"),
            std::string::npos)
      << body;
  // Copied into the clipboard history: no paragraph end after the cut row.
  TMemory copied;
  // Calls the driver directly, because CopyingSelection has to be set in the options.
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &copied;
  o.Range = r;
  o.CopyingSelection = true;
  ASSERT_EQ(SaveDocument(b.doc, o), 0);
  const std::string history(copied.View());
  EXPECT_NE(history.find("c\\cell\\row\\pard\r\n"), std::string::npos) << history;
  EXPECT_NE(history.find("\\tblseltype255"), std::string::npos);
  // A paste that carries the range: no row end at all.
  EXPECT_NE(Body(SaveToMemory(b, soNoRowEnd, &r)).find("c\\cell\r\n"), std::string::npos);
}

// ---- Fields and notes ---------------------------------------------------------------------------

TEST_F(RtfWriter, CodeFieldsAndBookmarks) {
  TBuiltDoc b;
  std::int32_t fid = 0, bid = 0, hid = 0;
  TField* field = b.AddField(FieldKindCode, fid);
  // The backslash of the field switch is doubled in the output, as in ordinary text.
  field->Instruction = u"PAGE \\* roman";
  TField* mark = b.AddField(FieldKindBookmark, bid);
  mark->Instruction = u"n\u00e9";
  TField* hidden = b.AddField(FieldKindBookmark, hid);
  hidden->Instruction = u"_hidden";
  // A bookmark with this flag leaves no trace in the output, neither a start nor an end.
  hidden->NoteFlags = nfPrivateBookmark;
  // Bold begins inside the field but ends only behind both bookmarks, so the formatting and the
  // nested ranges cross each other.
  b.Add(TContent()
            .Text("p ")
            .Rec(ccFieldStart, bid)
            .Rec(ccFieldStart, hid)
            .Rec(ccFieldStart, fid)
            .Rec(cfBold, 1)
            .Text("iv")
            .Rec(ccFieldEnd, fid)
            .Rec(ccFieldEnd, hid)
            .Rec(ccFieldEnd, bid)
            .Rec(cfBold, 0)
            .Text(" q")
            .Mark());
  // Bold is lifted out to a group around the whole field. Closing that group ends it, so \b has to
  // be written again before the bookmark's end, and \b0 follows where the document switches bold
  // off. Of the two spaces before "q", one ends the word and one is text.
  EXPECT_EQ(Body(SaveToMemory(b)),
            "p {\\*\\bkmkstart n\\u233?}{\\b{\\field{\\*\\fldinst{\\f0  PAGE \\\\* roman }}{\\fldrslt{\\f0 iv}}}}"
            "\\b{\\*\\bkmkend n\\u233?}\\b0  q\\par\r\n");
  // Dragged as text: no field or bookmark groups.
  EXPECT_EQ(Body(SaveToMemory(b, soFieldsAsText)), "p \\b iv\\b0  q\\par\r\n");
}

TEST_F(RtfWriter, NotesFollowTheirReferenceCharacter) {
  TBuiltDoc b;
  // A footnote takes three fields: the reference in the body, the range of the note's text, and
  // the mark that repeats the number inside that text.
  std::int32_t refId = 0, textId = 0, markId = 0;
  TField* ref = b.AddField(FieldKindNoteReference, refId);
  TField* text = b.AddField(FieldKindNoteText, textId);
  b.AddField(FieldKindNoteMark, markId);
  // The writer gets from the reference in the body to the note's text through this link.
  ref->NoteText = text;
  text->Reference = ref;
  b.Add(TContent().Text("see").Rec(ccFieldStart, refId).Special(scNoteReference).Rec(ccFieldEnd, refId).Text(".").Mark());
  // The italics come after the last letter, so they apply to the paragraph mark alone. They are
  // still written, as \i just before the group closes.
  b.Add(TContent()
            .Rec(ccFieldStart, textId)
            .Rec(ccFieldStart, markId)
            .Special(scNoteReference)
            .Rec(ccFieldEnd, markId)
            .Text(" note")
            .Rec(cfItalic, 1)
            .Mark()
            .Rec(ccFieldEnd, textId),
        StoryFootnotes);
  const std::string rtf = SaveToMemory(b);
  // Both separators are written with their standard characters when the document does not hide
  // them.
  EXPECT_NE(rtf.find("{\\*\\ftnsep\\pard\\plain\\chftnsep\\par}{\\*\\ftnsepc\\pard\\plain\\chftnsepc\\par}"),
            std::string::npos);
  // The note's last paragraph end has no \par; the closing brace ends it. Without a heading style
  // the numbers are one lower than in the style sheet test: 1 is the default font style and 2 the
  // footnote reference. \cs1 leads back to ordinary text after each mark.
  EXPECT_EQ(Body(rtf),
            "see\\cs2\\chftn{\\footnote\\pard\\plain\\f0\\fs24\\cs2\\chftn\\cs1  note\r\n"
            "\\i}\\cs1 .\\par\r\n");
}

// ---- Pictures and objects -----------------------------------------------------------------------

namespace {

// Makes a picture of 1440 by 720 twips at full scale and returns it, so that a test can go on
// changing its parameters. Id receives the number that a picture record must carry.
TDocObject* addPicture(TBuiltDoc& B, std::uint8_t Kind, const std::vector<std::uint8_t>& Bytes, std::int32_t& Id) {
  auto* obj = new TDocPicture(&B.doc);
  // The size fields live in this separate object, which has to exist before they are set.
  obj->Params = std::make_unique<TDocObjFormatParams>();
  obj->Params->Width = 1440;
  obj->Params->Height = 720;
  obj->Params->ScaleX = obj->Params->ScaleY = 100;
  obj->Image = std::make_unique<TDocObjectImage>(obj);
  obj->Image->ImageKind = Kind;
  obj->Image->StoreData("", Bytes.data(), Bytes.size());
  Id = AttachObject(B.doc, obj);
  return obj;
}

}  // namespace

TEST_F(RtfWriter, NativePicturesKeepTheirBytes) {
  TBuiltDoc b;
  std::int32_t id = 0;
  addPicture(b, ikPng, onePixelPng, id);
  b.Add(TContent().Rec(ccPicture, id).Mark());
  // The size is written twice: 1440 twips are one inch, which is 2540 hundredths of a millimetre
  // in \picw. The data equals the input byte for byte.
  EXPECT_EQ(Body(SaveToMemory(b)),
            std::string("{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 ") + onePixelPngHex +
                "}\\par\r\n");
}

// Pictures for other programs are Windows metafiles, and a memory target
// carries a JPEG's own bytes beside its metafile; compact files hold a
// metafile as its PNG rendering. A picture that cannot be decoded keeps its
// kind and bytes rather than be lost or fail the save.
TEST_F(RtfWriter, PicturesAreConvertedToTheKindOfTheMode) {
  // Reads a fixture as raw bytes; the name is relative to tests/fixtures.
  const auto fixture = [](const char* Name) {
    const std::string s = testsupport::ReadFile(testsupport::SourceDir() / "tests" / "fixtures" / Name);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  const std::vector<std::uint8_t> jpeg = fixture("core/pictures/rgb.jpg");
  const std::vector<std::uint8_t> emf = fixture("metafiles/ours/ours.emf");
  // BytesToHex writes into memory that must already be there, so the string is given two
  // characters for each byte first.
  std::string jpegHex(jpeg.size() * 2, ' ');
  BytesToHex(jpeg.data(), jpegHex.data(), static_cast<std::int32_t>(jpeg.size()));
  const std::string wmfStart = "010009000003";  // a Windows metafile's header: in memory, version 3
  const std::string pngStart = "89504e470d0a1a0a";
  struct TCase {
    const char* Name;
    std::uint8_t Kind;
    std::vector<std::uint8_t> Bytes;
    bool Compact;
    std::string Word;  // the picture's kind word
    std::string Data;  // how what follows the size words starts
  };
  // Where the expected data ends in a brace, the picture group must close right after the original
  // bytes, so nothing was added or converted. The JPEG case expects the complete original data in
  // front of the metafile.
  const TCase cases[] = {
      {"JPEG for other programs", ikJpeg, jpeg, false, "wmetafile8", "{\\*\\jpegdata " + jpegHex + "}" + wmfStart},
      {"EMF for other programs", ikMetafile, emf, false, "wmetafile8", wmfStart},
      {"EMF compact", ikMetafile, emf, true, "pngblip", pngStart},
      {"broken JPEG for other programs", ikJpeg, {0xFF, 0xD8, 0xFF}, false, "jpegblip", "ffd8ff}"},
      {"broken EMF compact", ikMetafile, {1, 0, 0, 0}, true, "emfblip", "01000000}"},
  };
  // The options are global, so the flags are kept here and put back after the loop. The loop uses
  // only EXPECT checks, since a failed ASSERT would return before that.
  const std::uint16_t saved = Options.LoadSave.Flags;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Bit 0 of the flags selects compact output. It is set or cleared in each round, whatever the
    // user's settings were, and the other bits stay as they are.
    Options.LoadSave.Flags = static_cast<std::uint16_t>(c.Compact ? (saved | 1) : (saved & ~1u));
    TBuiltDoc b;
    std::int32_t id = 0;
    addPicture(b, c.Kind, c.Bytes, id);
    b.Add(TContent().Rec(ccPicture, id).Mark());
    const std::string rtf = SaveToMemory(b);
    // Word and Data surround the same size words in each case, so the conversion must not change
    // the picture's displayed size.
    EXPECT_NE(rtf.find("{\\pict\\" + c.Word + "\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 " + c.Data),
              std::string::npos)
        << rtf.substr(0, 600);
  }
  Options.LoadSave.Flags = saved;
}

// ---- The save driver ----------------------------------------------------------------------------

TEST_F(RtfWriter, SavesThroughTheDriverAndReportsWriteErrors) {
  TBuiltDoc b;
  b.Add("hello");
  // Also supplies the reference for the end of the test: the file must still hold exactly this
  // text after the failed save.
  const std::string rtf = SaveToFile(b, "a.rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_EQ(Body(rtf), " hello\\\r");
  // A write that fails and is cancelled leaves the old file.
  SaveWriteHook = [](std::int64_t, std::int32_t) { return false; };
  // Changes the text so that a file overwritten by mistake would differ from the first one.
  b.doc.GetPar(0)->Content.Clear();
  b.doc.GetPar(0)->Content.AppendString("changed");
  // Clear removed the paragraph mark too, so it is added again; the character text is then rebuilt
  // from the finished content.
  AppendContentRecord(b.doc.GetPar(0)->Content, ccSpecialChar, scParagraphMark);
  b.doc.GetPar(0)->RebuildCharText();
  // No memory target is set, so this save goes to the document's file.
  TDocSavingOptions o;
  o.Range = b.MainRange();
  // The driver answers 2 for a save that failed; 0 is success.
  EXPECT_EQ(SaveDocument(b.doc, o), 2);
  // The hook is global and would make later saves fail as well.
  SaveWriteHook = nullptr;
  EXPECT_EQ(testsupport::ReadFile(b.doc.FileName), rtf);
}

// ---- More of the body ---------------------------------------------------------------------------

TEST_F(RtfWriter, ListLabelsAndPictureBullets) {
  TBuiltDoc b;
  std::int32_t pic = 0;
  // The picture is attached first because the list level refers to it by id.
  addPicture(b, ikPng, onePixelPng, pic);
  auto* list = new TAutoList;
  list->SingleLevel = 1;
  list->LevelDefs[0].NumberStyle = nsFirstBullet;
  list->LevelDefs[0].LevelText = u"\u2022";
  // Holds the picture's id, while the output has \levelpicture0, its position in the list picture
  // table counted from 0.
  list->LevelDefs[0].PictureBullet = pic;
  b.doc.Lists->Add(list);
  const std::int32_t id = b.doc.Refs.Add(list);
  TParFormat pf = DefaultParFormat;
  pf.List = id;
  // Add returns the paragraph's index, needed below to attach the label.
  const std::int32_t p = b.Add(TContent().Text("item").Mark(), StoryMain, &pf);
  // The rendered label: the picture bullet and its tab.
  TPar* label = AllocPar(&b.doc, &b.doc.Refs);
  // The label is put together by hand here, with the character text rebuilt after the records are
  // in place.
  AppendContentRecord(label->Content, ccPicture, pic);
  AppendContentRecord(label->Content, ccSpecialChar, scTab);
  label->RebuildCharText();
  b.doc.GetPar(p)->LabelPar = label;
  const std::string rtf = SaveToMemory(b);
  // The bullet's picture is native in the list table whatever the mode, and
  // the level names it by its place there.
  EXPECT_NE(rtf.find(std::string("{\\*\\listpicture{\\*\\shppict{\\pict\\pngblip\\picw2540\\pich1270\\picwgoal1440"
                                 "\\pichgoal720 ") +
                     onePixelPngHex + "}}}{\\list\\listsimple{\\listlevel\\levelstartat1\\levelnfc23\\levelpicture0\\leveljc0"
                     "{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers ;}"),
            std::string::npos)
      << rtf;
  // The label is written as the bullet character from the level's text and a tab, not as the
  // picture, so programs that do not know lists still show something fitting.
  EXPECT_EQ(Body(rtf), "{\\listtext\\pard\\plain\\f0\\fs24\\u8226?\\tab}\\ls1 item\\par\r\n");
}

TEST_F(RtfWriter, EndnotesAndHiddenSeparators) {
  TBuiltDoc b;
  // Hides the line above endnotes only: the \aftnsep groups hold an empty paragraph, while the
  // \ftnsep groups keep their \chftnsep.
  b.doc.NoteSeparator = 1;
  std::int32_t refId = 0, textId = 0;
  TField* ref = b.AddField(FieldKindNoteReference, refId);
  TField* text = b.AddField(FieldKindNoteText, textId);
  // An endnote is written as a \footnote group with \ftnalt, and its reference uses the endnote
  // style, 3, in place of the footnote's 2.
  text->IsEndnote = 1;
  ref->NoteText = text;
  // This note has no mark field inside its text, so the group holds only "end" and no second
  // \chftn.
  b.Add(TContent().Text("x").Rec(ccFieldStart, refId).Special(scNoteReference).Rec(ccFieldEnd, refId).Mark());
  b.AddStoryText("end", StoryEndnotes, textId);
  const std::string rtf = SaveToMemory(b);
  EXPECT_NE(rtf.find("\\fet1{\\*\\ftnsep\\pard\\plain\\chftnsep\\par}{\\*\\ftnsepc\\pard\\plain\\chftnsepc\\par}"
                     "{\\*\\aftnsep\\pard\\plain\\par}{\\*\\aftnsepc\\pard\\plain\\par}"),
            std::string::npos)
      << rtf;
  EXPECT_EQ(Body(rtf), "x\\cs3\\chftn{\\footnote\\ftnalt\\pard\\plain\\f0\\fs24 end\r\n}\\cs1\\par\r\n");
}

TEST_F(RtfWriter, SymbolFieldsDateLanguagesAndFieldsAcrossSections) {
  TBuiltDoc b;
  std::int32_t sym = 0, date = 0;
  TField* s = b.AddField(FieldKindCode, sym);
  // The type is set by hand besides the instruction, since the field is built directly and not
  // read from a file.
  s->FieldType = ftSymbol;
  s->Instruction = u"SYMBOL 183 \\f \"Symbol\"";
  TField* d = b.AddField(FieldKindCode, date);
  d->FieldType = ftDate;
  d->Instruction = u"DATE";
  auto* second = new TSection(&b.doc);
  b.doc.Refs.Add(second);
  b.doc.Sections->Add(second);
  b.doc.SectionsByStart->Add(second);
  auto* first = b.doc.Sections->Get<TSection>(0);
  // A continuous break appears as \sbknone in the section words below.
  first->SectFormat.BreakKind = bkContinuous;
  // The date field starts before the section break and ends in the next paragraph, so its groups
  // are still open when \sect is written.
  b.Add(TContent()
            .Rec(ccFieldStart, sym)
            .Text("\xb7")
            .Rec(ccFieldEnd, sym)
            .Rec(ccFieldStart, date)
            .Rec(cfLanguage, 1036)
            .Text("1")
            .Rec(ccSectionBreak, b.doc.Refs.IdOf(first)));
  // The field ends here, in the second section. The language set inside the field is not reset in
  // the document, yet \lang1033 is written before the "2".
  b.Add(TContent().Text("2").Rec(ccFieldEnd, date).Mark());
  const std::string body = Body(SaveToMemory(b));
  // The symbol's result is not written; the date's instruction keeps the
  // result's language.
  EXPECT_EQ(body.rfind("{{\\field{\\*\\fldinst{\\f0  SYMBOL 183 \\\\f \"Symbol\" }}{\\fldrslt{\\f0}}}}"
                       "{\\lang1036{\\field{\\*\\fldinst{\\f0\\lang1036  DATE }}{\\fldrslt{\\f0 1\\sect\\sectd",
                       0),
            0u)
      << body;
  // Ending in the next section, the field's groups close there and that
  // section is described again, with the break of the one it began in.
  EXPECT_NE(body.find("\\sbknone\r\n\\lang1033 2}}}}\\sectd\\endnhere\\pgndec"), std::string::npos) << body;
  // The repeated section description has to come out complete and stand directly before the
  // paragraph end.
  EXPECT_NE(body.rfind("\\sectfullsaved\\sbknone\\par\r\n"), std::string::npos) << body;
}

TEST_F(RtfWriter, RulesAndObjects) {
  TBuiltDoc b;
  std::int32_t rule = 0;
  TDocObject* r = addPicture(b, ikPng, onePixelPng, rule);
  // Makes the picture a horizontal rule, whose height is no longer the 720 twips of addPicture: it
  // is written as 30 twips, which round to 53 hundredths of a millimetre. The property itself goes
  // into \picprop.
  r->Params->SetProp(spDxHeightHR, 1);
  auto* ole = new TDocOLEObject(&b.doc);
  ole->Params = std::make_unique<TDocObjFormatParams>();
  ole->Params->Width = ole->Params->Height = 1440;
  // Only the scale that differs from 100 is written, as \picscalex50; the size words keep the
  // unscaled 1440.
  ole->Params->ScaleX = 50;
  ole->Params->ScaleY = 100;
  ole->Image = std::make_unique<TDocObjectImage>(ole);
  ole->Image->ImageKind = ikPng;
  ole->Image->StoreData("", onePixelPng.data(), onePixelPng.size());
  // Written in hexadecimal as \objdata. The image is stored apart from it and becomes the \result,
  // which a reader can show without the object's program.
  ole->Data = {0xAB, 0xCD};
  // The kind picks the word: a linked object is written with \objlink.
  ole->ObjectKind = okLinked;
  ole->ClassName = "Paint.Picture";
  const std::int32_t obj = AttachObject(b.doc, ole);
  b.Add(TContent().Rec(ccPicture, rule).Rec(ccObject, obj).Mark());
  const std::string png = onePixelPngHex;
  EXPECT_EQ(Body(SaveToMemory(b)),
            "{\\pict{\\*\\picprop{\\sp{\\sn dxHeightHR}{\\sv 1}}}\\pngblip\\picw2540\\pich53\\picwgoal1440\\pichgoal30 " + png +
                "}{\\object\\objlink{\\*\\objclass Paint.Picture}{\\*\\objdata abcd}{\\result{\\pict\\pngblip\\picw2540\\pich2540\\picwgoal1440"
                "\\pichgoal1440\\picscalex50 " +
                png + "}}}\\par\r\n");
}

TEST_F(RtfWriter, HeadersOfBothSidesUnequalColumnsAndSafeCopies) {
  TBuiltDoc b;
  // Adds the original name, the original format and the caret position to the information group.
  b.doc.SavingSafeCopy = 1;
  b.doc.Caret.Par = 0;
  // Comes back as \dskcharnr3.
  b.doc.Caret.Offset = 3;
  TSection* s = b.doc.Sections->Get<TSection>(0);
  s->SectFormat.ColumnCount = 2;
  // With unequal columns each one is described by its own \colno and \colw. The gap is written for
  // the first column only, as nothing follows the second.
  s->SectFormat.EqualColumns = 0;
  s->SectFormat.Columns[0].Width = 3000;
  s->SectFormat.Columns[0].Gap = 500;
  s->SectFormat.Columns[1].Width = 4000;
  b.Add("body");
  std::int32_t id = 0;
  TField* right = b.AddField(FieldKindHeaderFooter, id);
  b.AddStoryText("odd", StoryHeadersFooters, id);
  // AddField overwrites id, so the text of the odd header had to be added before this line.
  TField* left = b.AddField(FieldKindHeaderFooter, id);
  b.AddStoryText("even", StoryHeadersFooters, id);
  // The odd pages' header is written as \headerr, for right-hand pages, and the even pages' as
  // \headerl.
  s->HeadersFooters[hfOddHeader] = right;
  s->HeadersFooters[hfEvenHeader] = left;
  TMemory m;
  // Leftover content that must be gone after the save.
  m.AppendString("old content");
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &m;
  o.Range = b.MainRange();
  o.DocumentName = "/home/a/letter.docx";
  // The format the document came from, reported as DOCX; the copy itself is still written as RTF.
  b.doc.Format = dfDocx;
  ASSERT_EQ(SaveDocument(b.doc, o), 0);
  const std::string rtf(m.View());
  // The target is emptied first.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("{\\info{\\*\\autosavedorigname /home/a/letter.docx}{\\*\\autosavedorigfmt DOCX}\\dskcharnr3}"),
            std::string::npos)
      << rtf;
  // Column widths as the section keeps them (spread over the text width).
  const TSectFormat& sf = s->SectFormat;
  EXPECT_NE(rtf.find("\\cols2\\colno1\\colw" + std::to_string(sf.Columns[0].Width) + "\\colsr500\\colno2\\colw" +
                     std::to_string(sf.Columns[1].Width) + "{\\headerr\\pard\\plain\\f0\\fs24 odd\\par\r\n}"
                     "{\\headerl\\pard\\plain\\f0\\fs24 even\\par\r\n}\\sftnbj"),
            std::string::npos)
      << rtf;
}

TEST_F(RtfWriter, SelectionsSavedAsFilesEndWithAParagraphEnd) {
  TBuiltDoc b;
  b.Add("one");
  b.Add("two");
  // Half of the second paragraph, to a file.
  TFragment r;
  // The range runs from the start of the document to behind "tw", so it leaves out the last letter
  // and the paragraph mark.
  r.EndPos.Par = 1;
  r.EndPos.Offset = 2;
  const auto dir = testsupport::TempDir("SelectionsSavedAsFiles");
  // The driver writes to the document's file name, so it has to be set before the save.
  b.doc.FileName = (dir / "part.rtf").string();
  TDocSavingOptions o;
  o.Range = r;
  o.Flags = soCopy;
  ASSERT_EQ(SaveDocument(b.doc, o), 0);
  // The cut paragraph still gets an end, although its mark lies outside the range.
  EXPECT_EQ(Body(testsupport::ReadFile(b.doc.FileName)), " one\\\rtw\\\r");
  // Saved as a selection: no section properties, and a paragraph end.
  o.SavingSelection = true;
  // Passed on as the number in \tblseltype2.
  o.TableSelectionKind = 2;
  ASSERT_EQ(SaveDocument(b.doc, o), 0);
  const std::string rtf = testsupport::ReadFile(b.doc.FileName);
  // Page sizes belong to the section, so their absence shows that the section properties were left
  // out.
  EXPECT_EQ(rtf.find("\\paperw"), std::string::npos);
  EXPECT_NE(rtf.find("\\tblseltype2"), std::string::npos);
  EXPECT_EQ(Body(rtf), " one\\\rtw\\\r");
}

TEST_F(RtfWriter, ARangeOutsideTheDocumentFailsAndWritesNothing) {
  TBuiltDoc b;
  b.Add("only");
  TFragment r;
  // The document has only paragraph 0, so an end in paragraph 3 does not exist.
  r.EndPos.Par = 3;
  TMemory m;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &m;
  o.Range = r;
  // The same result as for a write that failed.
  EXPECT_EQ(SaveDocument(b.doc, o), 2);
  // Not even the header may have been written: the target stays empty.
  EXPECT_EQ(m.Size, 0);
}
