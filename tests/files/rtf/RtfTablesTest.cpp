// The RTF reader's shared tables (fonts, styles, lists, old-style numbering)
// and its destinations with content (fields, bookmarks, index entries,
// pictures, objects, notes, headers and footers, document information).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "core/utils/DateTime.h"
#include "document/model/AutoList.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "codecs/images/Png.h"
#include "tests/files/rtf/RtfTestSupport.h"

using namespace rtftest;

namespace {

std::string rtfOf(const std::string& body) { return "{\\rtf1\\ansi " + body + "}"; }
std::string recordText(int code, std::int32_t value) { return "<" + std::to_string(code) + ":" + std::to_string(value) + ">"; }

// A Width x Height PNG as the hex digits of a picture group.
std::string pngHex(std::int32_t width, std::int32_t height) {
  TRaster r;
  r.Reset(width, height, 24, 1 << 24);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width * 3; ++x) r.Row(y)[x] = static_cast<std::uint8_t>(x + y);
  const std::string png = WritePng(r);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < png.size(); ++i) {
    hex += digits[static_cast<std::uint8_t>(png[i]) >> 4];
    hex += digits[static_cast<std::uint8_t>(png[i]) & 15];
    if (i % 40 == 39) hex += "\r\n";
  }
  return hex;
}

const TField* field(const TDoc& doc, std::int32_t i) { return doc.Fields->Get<TField>(i); }
std::int32_t idOf(const TDoc& doc, const TDocRefObject* o) { return doc.Refs.IdOf(o); }

class RtfTables : public ::testing::Test {
 protected:
  TQuietHost host;
  TMessageBoxHost* previous = nullptr;
  void SetUp() override { previous = SetMessageBoxHost(&host); }
  void TearDown() override { SetMessageBoxHost(previous); }
};

}  // namespace

// ---- fonts, colours, styles -------------------------------------------------------------------------

TEST_F(RtfTables, FontTables) {
  TFontManager* fm = GetFontManager();
  // A symbol font listed first becomes the current font as it is.
  auto doc = Load(rtfOf("{\\fonttbl{\\f0\\froman\\fcharset2 Symbol;}{\\f1\\fswiss\\fcharset0 Arial;}}x"));
  ASSERT_TRUE(doc);
  const std::int32_t symbol = fm->FindOrAddFont("Symbol", 2, true);
  EXPECT_EQ(Stream(doc->GetPar(0)), recordText(0, symbol) + "x");
  // Arial in the Cyrillic set first: the current font is Arial in character set 0.
  doc = Load(rtfOf("{\\fonttbl{\\f3\\fswiss\\fcharset204 Arial;}{\\f1 Courier New;}}\\f1 x\\plain y"));
  ASSERT_TRUE(doc);
  const std::int32_t arial204 = fm->FindOrAddFont("Arial", 204, true);
  const std::int32_t arial0 = fm->GetFontForCharset(fm->GetFont(arial204)->FaceId, 0);
  const std::int32_t courier = fm->FindOrAddFont("Courier New", AnyCharset, true);
  // \plain goes back to the first font listed (the default font entry).
  EXPECT_EQ(Stream(doc->GetPar(0)),
            recordText(0, arial0) + recordText(0, courier) + "x" + recordText(0, arial204) + recordText(22, DefaultCharFormat.Language) + "y");
  // An old-style table (entries without braces) and a name in hex escapes.
  doc = Load(rtfOf("{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Times New Roman;{\\f2\\fcharset0 \\'41rial Black;}}"
                 "\\f1 a\\f2 b"));
  ASSERT_TRUE(doc);
  const std::string s = Stream(doc->GetPar(0));
  EXPECT_NE(s.find(recordText(0, fm->FindOrAddFont("Times New Roman", AnyCharset, true)) + "a"), std::string::npos) << s;
  EXPECT_NE(s.find(recordText(0, fm->FindOrAddFont("Arial Black", 0, true)) + "b"), std::string::npos) << s;
  // Without a font table, f falls back to the initial Times New Roman entry.
  doc = Load(rtfOf("\\f5 x"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(Stream(doc->GetPar(0)), recordText(0, DefaultCharFormat.Font) + "x");
}

TEST_F(RtfTables, StyleSheets) {
  auto doc = Load(rtfOf("{\\stylesheet{\\ql\\fs20 Normal;}{\\s3\\sbasedon0\\snext0\\b\\keepn Heading 3;}"
                      "{\\s4 Heading 3;}{\\*\\cs10\\ul Hyperlink;}{\\s5\\sbasedon3\\snext5\\i\\tx720 Custom;}"
                      "{\\s6{\\*\\keycode \\shift\\ctrl \\fn5}Hot;}{\\s7\\b{\\*\\stloverrides\\i}Over;}"
                      "{\\s8\\sbasedon8 Self;}{\\s9}stray text}"
                      "\\s5 x\\par\\s77 y"));
  ASSERT_TRUE(doc);
  const TStyleList& styles = *doc->Styles;
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < styles.Count(); ++i) names.push_back(styles.GetStyle(i)->Name);
  // Normal is merged into the first style, never added twice; s4 has a name
  // already in the list; the character style stays out; s9 has no name and
  // is named "Style 1".
  EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Heading 3", "Custom", "Hot", "Over", "Self", "Style 1"}));
  const TStyle& normal = *styles.GetStyle(0);
  EXPECT_EQ(normal.CharFormat.Size, 20);
  EXPECT_EQ(normal.BasedOn, -1);
  const TStyle& heading = *styles.GetStyle(1);
  EXPECT_EQ(heading.FileNumber, 3);
  EXPECT_EQ(heading.CharFormat.Bold, 1);
  EXPECT_EQ(heading.ParFormat.KeepWithNext, 1);
  EXPECT_EQ(heading.BasedOn, 0);
  EXPECT_EQ(heading.NextStyle, 0);
  EXPECT_EQ(heading.ParFormat.StyleIndex, 1);
  const TStyle& custom = *styles.GetStyle(2);
  EXPECT_EQ(custom.BasedOn, 1);
  EXPECT_EQ(custom.NextStyle, 2);
  EXPECT_NE(custom.ParFormat.TabTable, -1);
  EXPECT_EQ(styles.GetStyle(3)->HotKey, (1 | 4) | (116 << 8));
  const TStyle& over = *styles.GetStyle(4);
  EXPECT_EQ(over.CharFormat.Bold, FormatUnset);
  EXPECT_EQ(over.CharFormat.Italic, 1);
  EXPECT_EQ(styles.GetStyle(5)->BasedOn, -1);  // based on itself: on nothing
  // The body: s5 names the style by its number; an unknown number gives Normal.
  EXPECT_EQ(doc->GetPar(0)->ParFormat().StyleIndex, 2);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().StyleIndex, 0);
  // The style sheet's stray text does not reach the text.
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"x\x02", "y"}));
}

TEST_F(RtfTables, HyperlinkStyleFormattingInsideContentsResults) {
  // In a table of contents' result, what the Hyperlink character style gives
  // is not stored again as direct formatting.
  auto doc = Load(rtfOf("{\\colortbl;\\red0\\green0\\blue255;}{\\stylesheet{\\*\\cs15\\ul\\cf1 Hyperlink;}}"
                      "{\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt {\\cs15\\ul\\cf1\\b Entry}}}"
                      "{\\cs15\\ul\\cf1 outside}"));
  ASSERT_TRUE(doc);
  const std::string s = Content(doc->GetPar(0));
  const std::string full = Stream(doc->GetPar(0));
  const std::size_t entry = full.find("Entry");
  ASSERT_NE(entry, std::string::npos);
  const std::string beforeEntry = full.substr(0, entry);
  EXPECT_EQ(beforeEntry.find("<6:1>"), std::string::npos) << full;
  EXPECT_NE(beforeEntry.find("<2:1>"), std::string::npos) << full;
  const std::string beforeOutside = full.substr(0, full.find("outside"));
  EXPECT_NE(beforeOutside.rfind("<6:1>"), std::string::npos) << full;
}

// ---- lists ---------------------------------------------------------------------------------------

namespace {
const std::string listTable =
    "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1\\leveljc5"
    "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\f3\\fi-360\\li720 text of the table}\\listid100}"
    "{\\list\\listtemplateid2{\\listlevel\\levelnfc0\\levelfollow1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc4{\\leveltext\\'03\\'00.\\'01;}}\\listid200}}";
}

TEST_F(RtfTables, ListTablesAndOverrides) {
  auto doc = Load(rtfOf(listTable +
                      "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
                      "{\\listoverride\\listid200\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls2}"
                      "{\\listoverride\\listid100\\ls3}{\\listoverride\\listid999\\ls4}}"
                      "\\pard\\ls1 bullet\\par\\pard\\ls2\\ilvl1 numbered\\par\\pard\\ls3 again\\par\\pard\\ls4 none\\par "));
  ASSERT_TRUE(doc);
  // ls1 and ls3 share one list; ls2 has an override of its own; ls4 names no list.
  ASSERT_EQ(doc->Lists->Count, 2);
  const TAutoList& bullets = *doc->Lists->Get<TAutoList>(0);
  EXPECT_EQ(bullets.ListId, 100);
  EXPECT_EQ(bullets.SingleLevel, 1);
  ASSERT_EQ(bullets.Overrides->Count, 2);
  EXPECT_EQ(bullets.Overrides->GetInt(0), 1);
  EXPECT_EQ(bullets.Overrides->GetInt(1), 3);
  const TListLevel& b0 = bullets.LevelDefs[0];
  EXPECT_EQ(b0.NumberStyle, 23);
  EXPECT_EQ(b0.LabelAlignment, 2);  // leveljc clamped to 0-2
  EXPECT_EQ(b0.LevelText, u"\u2022");
  EXPECT_EQ(b0.LevelParFormat.FirstIndent, -360);
  EXPECT_EQ(b0.LevelParFormat.LeftIndent, 720);
  EXPECT_NE(b0.LabelCharFormat.Font, FormatUnset);
  const TAutoList& numbers = *doc->Lists->Get<TAutoList>(1);
  EXPECT_EQ(numbers.ListId, 200);
  EXPECT_EQ(numbers.LevelDefs[0].StartAt, 5);
  EXPECT_EQ(numbers.LevelDefs[0].Follow, 1);
  EXPECT_EQ(numbers.LevelDefs[0].LevelText, std::u16string(u"\0.", 2));
  EXPECT_EQ(numbers.LevelDefs[1].NumberStyle, 4);
  EXPECT_EQ(numbers.LevelDefs[1].LevelText, std::u16string(u"\0.\1", 3));
  EXPECT_EQ(doc->GetPar(0)->ParFormat().List, idOf(*doc, &bullets));
  EXPECT_EQ(doc->GetPar(1)->ParFormat().List, idOf(*doc, &numbers));
  EXPECT_EQ(doc->GetPar(1)->ParFormat().ListLevel, 1);
  EXPECT_EQ(doc->GetPar(2)->ParFormat().List, idOf(*doc, &bullets));
  EXPECT_EQ(doc->GetPar(3)->ParFormat().List, 0);
  // Nothing of the list table reaches the text.
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"bullet\x02", "numbered\x02", "again\x02", "none\x02"}));
  // listoverridestartat always makes a list of its own.
  doc = Load(rtfOf(listTable +
                 "{\\*\\listoverridetable{\\listoverride\\listid100\\ls1}{\\listoverride\\listid100"
                 "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat3}\\ls2}}x"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Lists->Count, 2);
  EXPECT_EQ(doc->Lists->Get<TAutoList>(1)->LevelDefs[0].StartAt, 3);
  EXPECT_EQ(doc->Lists->Get<TAutoList>(0)->LevelDefs[0].StartAt, 1);
}

TEST_F(RtfTables, ContentInsideAListTableMakesNothing) {
  // What would make a note, a field, a bookmark, an index entry, a section
  // or a table row is skipped with the rest of the list table (a note there
  // once left its reference unowned and its text a note without reference).
  const char* const contents[] = {
      "{\\footnote abc}",
      "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}",
      "{\\*\\bkmkstart b}x{\\*\\bkmkend b}",
      "{\\*\\bkmkstart open}x",
      "{\\*\\xe{entry}}",
      "x\\sect y",
      "\\trowd\\cellx100\\intbl a\\cell\\row",
  };
  for (const char* inside : contents) {
    auto doc = Load(rtfOf(std::string("{\\*\\listtable{\\list ") + inside + "{\\listlevel\\levelnfc0}\\listid5}}"
                        "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}\\pard\\ls1 text\\par"));
    ASSERT_TRUE(doc) << inside;
    EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"text\x02"})) << inside;
    EXPECT_EQ(doc->Fields->Count, 0) << inside;
    EXPECT_EQ(doc->BookmarkNames.Count, 0) << inside;
    EXPECT_EQ(doc->Sections->Count, 1) << inside;
    EXPECT_EQ(doc->TableRows->Count, 0) << inside;
    EXPECT_EQ(doc->StoryParCounts[1], 0) << inside;
    ASSERT_EQ(doc->Lists->Count, 1) << inside;  // the list itself is read
  }
}

TEST_F(RtfTables, OldStyleParagraphNumbering) {
  auto doc = Load(rtfOf("{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
                      "\\pard\\fi-360\\li720{\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}bullet\\par"
                      "\\pard{\\pn\\pnlvl3\\pnstart4\\pnprev{\\pntxta .}{\\pntxtb (}}number\\par"
                      "\\pard{\\pn\\pnlvl1}plain\\par "));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Lists->Count, 2);
  const TAutoList& bullet = *doc->Lists->Get<TAutoList>(0);
  EXPECT_EQ(bullet.SingleLevel, 1);
  EXPECT_EQ(bullet.LevelDefs[0].NumberStyle, nsFirstBullet);
  // The load moves a symbol font's bullet into the private-use range.
  EXPECT_EQ(bullet.LevelDefs[0].LevelText, u"\xF0B7");
  EXPECT_EQ(bullet.LevelDefs[0].LevelParFormat.FirstIndent, -360);
  EXPECT_EQ(bullet.LevelDefs[0].LevelParFormat.LeftIndent, 720);
  EXPECT_EQ(bullet.LevelDefs[0].LabelCharFormat.Font, GetFontManager()->FindOrAddFont("Symbol", 2, true));
  EXPECT_EQ(doc->GetPar(0)->ParFormat().List, idOf(*doc, &bullet));
  const TAutoList& number = *doc->Lists->Get<TAutoList>(1);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().ListLevel, 2);
  EXPECT_EQ(number.LevelDefs[2].StartAt, 4);
  EXPECT_EQ(number.LevelDefs[2].Prefix, u"(");
  EXPECT_EQ(number.LevelDefs[2].Suffix, u".");
  // The load builds the text of every level of the now multi-level list,
  // the levels above with "." after their numbers.
  EXPECT_EQ(number.SingleLevel, 0);
  EXPECT_EQ(number.LevelDefs[2].LevelText, std::u16string(u"\0.\x01.(\x02.", 7));
  EXPECT_EQ(number.LevelDefs[2].IncludePrevious, 1);
  // Without text before or after nothing is made.
  EXPECT_EQ(doc->GetPar(2)->ParFormat().List, 0);
}

// The text a list label group holds (\listtext, \pntext) is the label that
// other readers show, and a \pntxtb or \pntxta text is the label itself: the
// paragraph never gets it, whatever words stand in the group; each item of
// a bulleted list in a table cell has one bullet.
TEST_F(RtfTables, ListLabelTextsStayOutOfTheParagraph) {
  const std::string pn = "{\\*\\pn\\pnlvlblt\\pnindent431{\\pntxtb\\bullet}}";
  const struct {
    const char* Name;
    std::string Item;    // the groups before the item's text
    std::u16string Label;  // the label without its tab
  } cases[] = {
      {"listtext with paragraph words", "{\\listtext\\pard\\fi-431\\li720\\bullet \\tab}" + pn, u"\u2022"},
      {"pntext with plain", "{\\pntext\\pard\\plain\\bullet\\tab}" + pn, u"\u2022"},
      {"no label text", pn, u"\u2022"},
      {"quotes and a tab", "{\\*\\pn\\pnlvlblt{\\pntxtb\\lquote\\tab\\rquote}}", u"\u2018\u2019"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(rtfOf("\\trowd\\cellx4000\\pard\\intbl " + c.Item + "\\fi-431\\li720 one\\par " + c.Item +
                          "\\intbl\\fi-431\\li720 two\\cell\\row\\pard after\\par "));
    ASSERT_TRUE(doc);
    const std::vector<std::string> texts = Texts(*doc);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(0, 4), std::string("one") + texts[0][3]) << texts[0];
    EXPECT_EQ(texts[1].substr(0, 3), "two") << texts[1];
    for (std::int32_t par : {0, 1}) {
      const TParFormat& format = doc->GetPar(par)->ParFormat();
      const auto* list = doc->Refs.GetAs<TAutoList>(format.List);
      ASSERT_NE(list, nullptr) << par;
      EXPECT_EQ(list->LevelDefs[static_cast<std::size_t>(format.ListLevel)].LevelText, c.Label) << par;
    }
  }
}

// ---- fields, bookmarks, index entries ---------------------------------------------------------------

TEST_F(RtfTables, FieldsAndTheirEmptyResults) {
  auto doc = Load(rtfOf("{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}}"
                      " {\\field{\\*\\fldinst { DATE \\\\@ \"d MMMM yyyy\"}}{\\fldrslt }}"
                      " {\\field{\\*\\fldinst PRIVATE data}{\\fldrslt }}"
                      " {\\field{\\*\\fldinst unknownword x}{\\fldrslt kept}}"
                      " {\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt }}"
                      " {\\field{\\*\\fldinst page \\\\* FORMATVERBINDEN}{\\fldrslt 3}}"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Fields->Count, 4);
  const TField& link = *field(*doc, 0);
  EXPECT_EQ(link.FieldType, ftHyperlink);
  EXPECT_EQ(link.Instruction, u"HYPERLINK \"http://example.com/\"");
  const TField& date = *field(*doc, 1);
  EXPECT_EQ(date.FieldType, ftDate);
  const TField& symbol = *field(*doc, 2);
  EXPECT_EQ(symbol.FieldType, ftSymbol);
  // A field word in another spelling and a German switch word.
  const TField& page = *field(*doc, 3);
  EXPECT_EQ(page.FieldType, ftPage);
  EXPECT_EQ(page.Instruction, u"PAGE \\* MERGEFORMAT");
  const std::int32_t symbolFont = GetFontManager()->FindOrAddFont("Symbol", TFontManager::DefaultCharset(), true);
  const auto id = [&](const TField& f) { return idOf(*doc, &f); };
  EXPECT_EQ(Stream(doc->GetPar(0)),
            recordText(30, id(link)) + "link" + recordText(31, id(link)) + " " +
                // An empty DATE result is "?".
                recordText(30, id(date)) + "?" + recordText(31, id(date)) + " " +
                // An empty PRIVATE field leaves nothing; an unknown word makes no field.
                " kept " +
                // An empty SYMBOL result is the character in its font.
                recordText(30, id(symbol)) + recordText(0, symbolFont) + "\xb7" + recordText(0, DefaultCharFormat.Font) +
                recordText(31, id(symbol)) + " " + recordText(30, id(page)) + "3" + recordText(31, id(page)));
}

TEST_F(RtfTables, FieldEndsAndNestedInstructions) {
  // A result that ends with a paragraph end: the end mark goes into the paragraph before.
  auto doc = Load(rtfOf("{\\field{\\*\\fldinst AUTHOR}{\\fldrslt Ann\\par}}next"));
  ASSERT_TRUE(doc);
  const std::int32_t f = idOf(*doc, field(*doc, 0));
  EXPECT_EQ(Streams(*doc), (std::vector<std::string>{recordText(30, f) + "Ann<23:2>" + recordText(31, f), "next"}));
  // A field inside an instruction is skipped; the instruction's tab is a tab character.
  doc = Load(rtfOf("{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\tab = 1 \"x\"}{\\fldrslt x}}"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Fields->Count, 1);
  EXPECT_EQ(field(*doc, 0)->Instruction, u"IF \t= 1 \"x\"");
  // Index entries and contents tables are not made inside headers and footers.
  doc = Load(rtfOf("{\\header {\\field{\\*\\fldinst TOC}{\\fldrslt t}}{\\xe entry}h\\par}x"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Fields->Count, 1);
  EXPECT_EQ(field(*doc, 0)->Kind, FieldKindHeaderFooter);
  // A field still open at the end is closed there.
  doc = Load(rtfOf("{\\field{\\*\\fldinst PAGE}{\\fldrslt 7"));
  ASSERT_TRUE(doc);
  const std::int32_t open = idOf(*doc, field(*doc, 0));
  EXPECT_EQ(Content(doc->GetPar(0)), recordText(30, open) + "7" + recordText(31, open));
}

TEST_F(RtfTables, ChpgnIsThePageNumberField) {
  // In a header, in the text, and (made nowhere) in the list table.
  auto doc = Load(rtfOf("{\\header page \\chpgn  of 7\\par}a\\chpgn b{\\*\\listtable\\deleted0\\chpgn}"));
  ASSERT_TRUE(doc);
  std::vector<std::int32_t> pages;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
    const TField* f = field(*doc, i);
    if (f->Kind != FieldKindCode) continue;
    EXPECT_EQ(f->FieldType, ftPage);
    EXPECT_EQ(f->Instruction, u"PAGE");
    pages.push_back(idOf(*doc, f));
  }
  ASSERT_EQ(pages.size(), 2u);
  const std::string header = Content(doc->GetPar(1));
  const std::string body = Content(doc->GetPar(0));
  const auto mark = [](std::int32_t id) { return recordText(30, id) + "?" + recordText(31, id); };
  EXPECT_TRUE(header.find("page " + mark(pages[0]) + " of 7") != std::string::npos ||
              header.find("page " + mark(pages[1]) + " of 7") != std::string::npos)
      << header;
  EXPECT_TRUE(body == "a" + mark(pages[0]) + "b" || body == "a" + mark(pages[1]) + "b") << body;
}

TEST_F(RtfTables, HyperlinkAroundAPicture) {
  const std::string picture = "{\\pict\\pngblip\\picwgoal200\\pichgoal100 " + pngHex(2, 1) + "}";
  auto doc = Load(rtfOf(picture + "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt }}"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Fields->Count, 1);
  const std::int32_t f = idOf(*doc, field(*doc, 0));
  const std::int32_t p = idOf(*doc, doc->Objects->Get<TDocObject>(0));
  EXPECT_EQ(Content(doc->GetPar(0)), recordText(30, f) + recordText(28, p) + recordText(31, f));
  // Text before the field: the hyperlink is removed.
  doc = Load(rtfOf(picture + "t{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt }}"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Fields->Count, 0);
  EXPECT_EQ(Content(doc->GetPar(0)), recordText(28, idOf(*doc, doc->Objects->Get<TDocObject>(0))) + "t");
}

TEST_F(RtfTables, Bookmarks) {
  auto doc = Load(rtfOf("text{\\*\\bkmkstart mark}more\\par {\\*\\bkmkend mark}next"
                      "{\\*\\bkmkstart mark}{\\*\\bkmkend nothing}\\par {\\*\\bkmkstart empty}{\\*\\bkmkend empty}x"));
  ASSERT_TRUE(doc);
  // The second "mark" is dropped; the end without a start does nothing.
  ASSERT_EQ(doc->Fields->Count, 2);
  const std::int32_t mark = idOf(*doc, field(*doc, 0));
  const std::int32_t empty = idOf(*doc, field(*doc, 1));
  EXPECT_EQ(field(*doc, 0)->Kind, FieldKindBookmark);
  EXPECT_EQ(field(*doc, 0)->Instruction, u"mark");
  // An end at the start of an empty paragraph goes to the end of the one before;
  // one that starts there stays.
  EXPECT_EQ(Streams(*doc), (std::vector<std::string>{"text" + recordText(30, mark) + "more<23:2>" + recordText(31, mark),
                                                      "next<23:2>", recordText(30, empty) + recordText(31, empty) + "x"}));
  EXPECT_EQ(doc->BookmarkNames.Count, 2);
}

TEST_F(RtfTables, IndexEntries) {
  auto doc = Load(rtfOf("{\\xe {\\bxe}\\ixe Main\\:Sub \"q\"{\\rxe bm}{\\txe see\\u1040?}}"
                      "{\\xe }after"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Fields->Count, 1);
  const TField& xe = *field(*doc, 0);
  EXPECT_EQ(xe.FieldType, FieldTypeIndexEntry);
  EXPECT_EQ(xe.Instruction, u"XE \"Main:Sub \\\"q\\\"\" \\r \"bm\" \\t \"see\u0410\" \\b \\i");
  const std::int32_t id = idOf(*doc, &xe);
  EXPECT_EQ(Stream(doc->GetPar(0)), recordText(30, id) + recordText(31, id) + "after");
}

// ---- pictures and objects -------------------------------------------------------------------------------

TEST_F(RtfTables, Pictures) {
  // Without goal sizes a picture takes its pixel size at 96 pixels per inch.
  auto doc = Load(rtfOf("{\\pict\\pngblip\\picw96\\pich48 " + pngHex(96, 48) + "}"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Objects->Count, 1);
  const TDocObject& natural = *doc->Objects->Get<TDocObject>(0);
  EXPECT_EQ(natural.Params->Width, 1440);
  EXPECT_EQ(natural.Params->Height, 720);
  EXPECT_EQ(natural.Image->ImageKind, ikPng);
  EXPECT_EQ(Content(doc->GetPar(0)), recordText(28, idOf(*doc, &natural)));
  EXPECT_EQ(doc->GetPar(0)->CharText().View(), "\x0a");
  // Goal sizes and scales; metafiles keep their bytes and kind; a picture
  // without data or kind is dropped.
  doc = Load(rtfOf("{\\pict\\wmetafile8\\picwgoal1000\\pichgoal500\\picscalex50\\picscaley2000 0102030\r\n405}"
                 "{\\pict\\emfblip\\picwgoal10\\pichgoal10 a}{\\pict\\picwgoal10\\pichgoal10 0102}"
                 "{\\pict\\emfblip\\picwgoal10\\pichgoal10 }"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Objects->Count, 1);
  const TDocObject& wmf = *doc->Objects->Get<TDocObject>(0);
  EXPECT_EQ(wmf.Image->ImageKind, ikMetafile);
  EXPECT_EQ(wmf.Image->FromWmf, 1);
  EXPECT_EQ(wmf.Image->MapMode, 8);
  EXPECT_EQ(wmf.Image->ReadData(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(wmf.Params->Width, 1000);
  EXPECT_EQ(wmf.Params->ScaleX, 50);
  EXPECT_EQ(wmf.Params->ScaleY, 1000);
  // The odd digit "a" of the EMF group makes no byte: that picture has no data.
  // A damaged PNG without goal sizes cannot be measured and is dropped alone.
  doc = Load(rtfOf("a{\\pict\\pngblip 89504e47}b"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Objects->Count, 0);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"ab"}));
  // JPEG data beside a metafile makes the picture a JPEG.
  doc = Load(rtfOf("{\\pict\\wmetafile8\\picwgoal10\\pichgoal10{\\*\\jpegdata ffd8ffe0}0102}"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Objects->Count, 1);
  EXPECT_EQ(doc->Objects->Get<TDocObject>(0)->Image->ImageKind, ikJpeg);
  EXPECT_EQ(doc->Objects->Get<TDocObject>(0)->Image->ReadData(), (std::vector<std::uint8_t>{0xff, 0xd8, 0xff, 0xe0}));
}

TEST_F(RtfTables, HorizontalRulesAndShapeProperties) {
  auto doc = Load(rtfOf("{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}{\\sp{\\sn fillColor}{\\sv 255}}"
                      "{\\sp{\\sn pctHR}{\\sv wide}}{\\sp{\\sn unknownProp}{\\sv 5}}}\\picwgoal100\\pichgoal10}"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Objects->Count, 1);
  const TDocObject& rule = *doc->Objects->Get<TDocObject>(0);
  EXPECT_TRUE(rule.IsHorizontalRule());
  EXPECT_EQ(rule.Params->GetProp(spFillColor), 255);
  EXPECT_EQ(rule.Params->GetProp(spPctHR), 1);  // not a number
  EXPECT_EQ(rule.Params->GetProp(spDxHeightHR), 30);
  EXPECT_EQ(rule.Params->GetProp(spStandardHR), 1);
  EXPECT_EQ(rule.Image->ImageKind, ikPng);
  EXPECT_FALSE(rule.Image->ReadData().empty());
}

TEST_F(RtfTables, ObjectsAndPictureBullets) {
  auto doc = Load(rtfOf("{\\object\\objemb\\objw100\\objh200{\\*\\objclass Paint.Picture}{\\*\\objname obj1}"
                      "{\\*\\objdata 0102\r\n03}{\\result {\\pict\\pngblip\\picwgoal100\\pichgoal200 " +
                      pngHex(1, 1) + "}}}{\\object\\objemb{\\*\\objdata 01}}"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Objects->Count, 1);
  const auto* object = dynamic_cast<const TDocOLEObject*>(doc->Objects->Get<TDocObject>(0));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->ObjectKind, okEmbedded);
  EXPECT_EQ(object->ClassName, "Paint.Picture");
  EXPECT_EQ(object->ObjectName, "obj1");
  EXPECT_EQ(object->Data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(object->Params->Width, 100);
  EXPECT_EQ(object->Params->Height, 200);
  EXPECT_EQ(object->Image->ImageKind, ikPng);
  EXPECT_EQ(Content(doc->GetPar(0)), recordText(29, idOf(*doc, object)));
  EXPECT_EQ(doc->GetPar(0)->CharText().View(), "\x0b");
  // Pictures of the list table's picture list are bullets, not text.
  doc = Load(rtfOf("{\\*\\listtable{\\*\\listpicture{\\pict\\pngblip\\picwgoal10\\pichgoal10 " + pngHex(1, 1) +
                 "}}{\\list\\listsimple{\\listlevel\\levelnfc23\\levelpicture0{\\leveltext\\'01\\u8226 ?;}}"
                 "{\\listlevel\\levelpicture5}\\listid7}}"
                 "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}\\ls1 x"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->Objects->Count, 1);
  ASSERT_EQ(doc->Lists->Count, 1);
  EXPECT_EQ(doc->Lists->Get<TAutoList>(0)->LevelDefs[0].PictureBullet, idOf(*doc, doc->Objects->Get<TDocObject>(0)));
  EXPECT_EQ(doc->Lists->Get<TAutoList>(0)->LevelDefs[1].PictureBullet, 0);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"x"}));
  // A picture number read before the pictures is kept for the load.
  doc = Load(rtfOf("{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelpicture2}\\listid7}}"
                 "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}x"));
  ASSERT_TRUE(doc);
  const TListLevel& pending = doc->Lists->Get<TAutoList>(0)->LevelDefs[0];
  EXPECT_EQ(pending.PendingPicture, 1);
  EXPECT_EQ(pending.PendingPictureNumber, 2);
}

// ---- notes, headers and footers, shape text --------------------------------------------------------

TEST_F(RtfTables, NotesGoToTheirStories) {
  auto doc = Load(rtfOf("a\\chftn{\\footnote\\pard\\plain\\chftn  foot}b{\\super\\chftn}{\\footnote\\ftnalt end\\par}c"
                      "*{\\footnote own mark}"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->StoryParCounts[StoryMain], 1);
  EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], 2);
  EXPECT_EQ(doc->StoryParCounts[StoryEndnotes], 2);
  auto ofKind = [&](std::int32_t kind) {
    std::vector<const TField*> out;
    for (std::int32_t i = 0; i < doc->Fields->Count; ++i)
      if (field(*doc, i)->Kind == kind) out.push_back(field(*doc, i));
    return out;
  };
  const std::vector<const TField*> refs = ofKind(FieldKindNoteReference);
  const std::vector<const TField*> notes = ofKind(FieldKindNoteText);
  ASSERT_EQ(refs.size(), 3u);
  ASSERT_EQ(notes.size(), 3u);
  // The field list is in the order of the start marks: the references in
  // the text order, then the note texts by story (footnotes, endnotes).
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(refs[i]->NoteText);
    EXPECT_EQ(refs[i]->NoteText->Reference, refs[i]);
  }
  EXPECT_EQ(refs[0]->NoteFlags & nfAutoNumbered, nfAutoNumbered);
  EXPECT_EQ(refs[2]->NoteFlags & nfAutoNumbered, 0);  // the mark is the text "*"
  EXPECT_EQ(refs[0]->NoteText->IsEndnote, 0);
  EXPECT_EQ(refs[1]->NoteText->IsEndnote, 1);  // ftnalt
  EXPECT_EQ(refs[2]->NoteText->IsEndnote, 0);
  // The reference marks enclose the reference character; the superscript
  // around the second is kept, and ends, outside the marks.
  const auto id = [&](const TField* f) { return idOf(*doc, f); };
  EXPECT_EQ(Stream(doc->GetPar(0)), "a" + recordText(30, id(refs[0])) + "<23:17>" + recordText(31, id(refs[0])) + "b<17:1>" +
                                        recordText(30, id(refs[1])) + "<23:17><17:0>" + recordText(31, id(refs[1])) + "c" +
                                        recordText(30, id(refs[2])) + "*" + recordText(31, id(refs[2])));
  // The note texts: start mark, text, a paragraph end and the end mark.
  const std::vector<std::string> texts = Texts(*doc);
  EXPECT_EQ(texts[1], "\x11 foot\x02");
  EXPECT_EQ(texts[2], "own mark\x02");
  EXPECT_EQ(texts[3], "end\x02");
  EXPECT_EQ(texts[4], "\x02");
  EXPECT_EQ(Content(doc->GetPar(1)), recordText(30, id(notes[0])) + "<23:17> foot<23:2>" + recordText(31, id(notes[0])));
}

TEST_F(RtfTables, HeadersAndFooters) {
  auto doc = Load(rtfOf("{\\header \\pard header text\\par}{\\footerf \\pard first\\par}"
                      "{\\headerl \\trowd\\cellx1000\\intbl a\\cell\\row\\pard\\par}body"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->StoryParCounts[StoryMain], 1);
  EXPECT_EQ(doc->StoryParCounts[StoryHeadersFooters], 5);
  const TSection& section = *doc->Sections->Get<TSection>(0);
  ASSERT_TRUE(section.HeadersFooters[hfOddHeader]);
  ASSERT_TRUE(section.HeadersFooters[hfFirstFooter]);
  ASSERT_TRUE(section.HeadersFooters[hfEvenHeader]);
  EXPECT_EQ(section.HeadersFooters[hfOddHeader]->Kind, FieldKindHeaderFooter);
  const std::int32_t h = idOf(*doc, section.HeadersFooters[hfOddHeader]);
  // The empty last paragraph is released; the paragraph end is not doubled.
  EXPECT_EQ(Content(doc->GetPar(1)), recordText(30, h) + "header text<23:2>" + recordText(31, h));
  const std::vector<std::string> texts = Texts(*doc);
  EXPECT_EQ(texts[2], "first\x02");
  // After a table the last paragraph stays (the one before it is in a table).
  EXPECT_EQ(texts[3], "a\x04");
  EXPECT_EQ(texts[4], "\x05");
  EXPECT_EQ(texts[5], "\x02");
  // A paste that forbids sections skips them.
  doc = Load(rtfOf("{\\header h\\par}x"), [](TDoc& d) { d.SetFlag(mfNoSectionStructure, true); });
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetParCount(), 1);
}

TEST_F(RtfTables, ShapeTextAndNoteSeparators) {
  auto doc = Load(rtfOf("\\intbl a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard inside\\par}}}\\cell"
                      "{\\*\\ftnsep \\chftnsep}{\\*\\aftnsep \\pard x\\par}"));
  ASSERT_TRUE(doc);
  // Shape text keeps the in-table flag of where the shape stands.
  ASSERT_GE(doc->GetParCount(), 2);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().InTable, 1);
  EXPECT_EQ(doc->NoteSeparator, 1);  // the endnote separator has no separator character
}

// ---- document information and Unicode pairs ------------------------------------------------------------

TEST_F(RtfTables, DocumentInformation) {
  auto doc = Load(rtfOf("{\\info{\\title My \\'e9t\\'e9}{\\author Ann}{\\operator Bob}{\\keywords k}{\\subject s}"
                      "{\\doccomm c}{\\company ignored}{\\creatim\\yr2020\\mo2\\dy29\\hr10\\min30\\sec5}"
                      "{\\revtim\\yr2021\\mo2\\dy29}{\\printim\\yr1999\\mo12\\dy31\\hr23\\min59}}"
                      "{\\upr{\\subject ascii}{\\*\\ud{\\subject \\u1040?\\u1041?}}}"
                      "{\\*\\autosavedorigname /tmp/x.rtf}{\\*\\autosavedorigfmt DOCX}x"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Props.Title, u"My \u00e9t\u00e9");
  EXPECT_EQ(doc->Props.Author, u"Ann");
  EXPECT_EQ(doc->Props.LastModifiedBy, u"Bob");
  EXPECT_EQ(doc->Props.Keywords, u"k");
  EXPECT_EQ(doc->Props.Subject, u"\u0410\u0411");
  EXPECT_EQ(doc->Props.Comments, u"c");
  EXPECT_DOUBLE_EQ(doc->Props.Created, EncodeDateTime(2020, 2, 29, 10, 30, 5));
  EXPECT_DOUBLE_EQ(doc->Props.LastPrinted, EncodeDateTime(1999, 12, 31, 23, 59));
  // 29 February 2021 does not exist: the date is the current one.
  EXPECT_LT(std::abs(doc->Props.LastModified - Now()), 1.0);
  // A file that is not a safe copy keeps its own name.
  EXPECT_EQ(doc->FileName, "");
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"x"}));
}
