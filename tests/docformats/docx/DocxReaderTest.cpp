// The DOCX reader on small packages: values, paragraphs and runs, fields,
// notes, headers, tables, pictures and sections.
#include <gtest/gtest.h>

#include <string>

#include "codecs/images/Png.h"
#include "codecs/xml/Xml.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/Tabs.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/rtf/RtfPictureConversions.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/DocxReaderState.h"
#include "platform/nls/CodePages.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/docx/DocxTestSupport.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

using namespace docxtest;

namespace {

// Builds a paragraph of one run. Both arguments go into the markup as they stand, so text with an
// ampersand or an angle bracket must come already escaped. The xml:space attribute keeps spaces at
// the ends of the text, which the reader otherwise trims, and an empty pPr leaves the properties
// element out altogether.
std::string para(const std::string& text, const std::string& pPr = {}) {
  return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + "<w:r><w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r></w:p>";
}
// Wraps style definitions in a styles root that declares the prefixes the tests use. The result is
// meant for "word/styles.xml" and has to travel with stylesOverride, which gives that part its
// content type.
std::string styles(const std::string& inside) {
  return std::string("<?xml version=\"1.0\"?><w:styles ") + Namespaces + ">" + inside + "</w:styles>";
}
// Passed as the last argument of MakeDocx beside the part it describes. PartName starts with a
// slash while the package entry, "word/styles.xml", has none; the two have to change together.
const char* const stylesOverride =
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>";
const char* const settingsOverride =
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
const char* const numberingOverride =
    "<Override PartName=\"/word/numbering.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>";
// Declares the footnotes part for the Notes test, whose references find their notes in it by w:id.
const char* const footnotesOverride =
    "<Override PartName=\"/word/footnotes.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>";

// A 10 x 10 PNG picture (150 twips square at 96 pixels an inch).
std::string tinyPng() {
  // The codecs have to be registered before WritePng can be used. No pixel is set after Reset,
  // because the tests look at the size and scale of the picture and not at its content.
  EnsurePictureCodecs();
  TRaster raster;
  raster.Reset(10, 10, 24, 1 << 20);
  return WritePng(raster);
}

// Puts a recording message box host in place of the current one and starts from fresh file
// services, so a load raises no real dialog and takes over no setting from an earlier test. Both
// are process-wide, which is why a fixture that overrides SetUp or TearDown has to call these as
// well.
class DocxReader : public ::testing::Test {
 protected:
  // The host that was current before the test, as SetMessageBoxHost returns it. It must be put
  // back in TearDown: the recording host is a member and dies with the fixture, which would leave
  // the global pointer dangling.
  TMessageBoxHost* previous = nullptr;
  testsupport::TRecordingHost host{mrCancel};
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    // Assigning a default object clears whatever an earlier test left in the shared services.
    // Quiet has to be set after this line, or the assignment would reset it.
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
  }
  void TearDown() override { SetMessageBoxHost(previous); }
};

// The property readers on one element, outside a load.
class DocxProperties : public DocxReader {
 protected:
  // The reader is built from the context and the package, and the context points at the document.
  // Members are destroyed in reverse order of declaration, so these have to stay declared before
  // the reader that uses them.
  TDoc doc{true};
  TLoadContext context;
  std::unique_ptr<TDocxPackage> package;
  std::unique_ptr<TDocxReader> reader;
  // The tree of the latest parse, owned by the fixture through a raw pointer. It is freed by the
  // next parse or by TearDown, and null means that nothing has been parsed yet.
  TXML* tree = nullptr;
  void SetUp() override {
    DocxReader::SetUp();
    // The context needs its document before the reader is made from it. The package is made from
    // an empty string and brings no parts, so the formats read here come from the element under
    // test.
    context.Doc = &doc;
    package = std::make_unique<TDocxPackage>(std::string_view());
    reader = std::make_unique<TDocxReader>(context, *package);
  }
  void TearDown() override {
    // A test may end without having parsed anything, hence the check for null. The reader goes
    // before the base class restores the message box host.
    if (tree) tree->FreeTree();
    reader.reset();
    DocxReader::TearDown();
  }
  // Parses one element inside a wrapper that declares the namespace prefixes, since a bare "w:"
  // element would use an undeclared prefix. The returned pointer lies inside the tree, so it is
  // valid until the next call, which frees that tree first.
  const TXML* parse(const std::string& element) {
    if (tree) tree->FreeTree();
    tree = ParseXmlText(std::string("<x ") + Namespaces + ">" + element + "</x>");
    return tree->Child(0);
  }
  // Reads run properties into a format whose fields start out unset. A field that still holds
  // FormatUnset afterwards therefore shows that the reader refused the value or did not meet it,
  // which is how the cases of RunValues test rejected input.
  TCharFormat run(const std::string& rPr, bool inStyle = false) {
    TCharFormat f = UnsetCharFormat;
    reader->ReadCharFormat(parse("<w:rPr>" + rPr + "</w:rPr>"), f, inStyle);
    return f;
  }
  // The paragraph counterpart of run: it starts from an unset format, so a property missing from
  // pPr or refused by the reader remains FormatUnset in the result.
  TParFormat par(const std::string& pPr) {
    TParFormat f = UnsetParFormat;
    reader->ReadParFormat(parse("<w:pPr>" + pPr + "</w:pPr>"), f, true);
    return f;
  }
};

}  // namespace

// Colours are written as RRGGBB but stored with red in the low byte, so FF8000 becomes 0x0080FF.
// Sizes are accepted from 2 to 2000 and a fraction is dropped, 24.5 giving 24, while scales end at
// 600; a value outside is refused, not clamped. Bold switched on in a style reads as 129, that is
// 128 + 1, but as 1 on a run, and switched off it is 0 in both. Solid shading takes its pattern
// colour and clear shading its fill.
TEST_F(DocxProperties, RunValues) {
  struct {
    const char* rPr;
    bool inStyle;
    int field;
    std::int32_t expected;
  } cases[] = {
      {"<w:b/>", true, cfBold, 129},
      {"<w:b/>", false, cfBold, 1},
      {"<w:b w:val=\"0\"/>", true, cfBold, 0},
      {"<w:b w:val=\"0\"/>", false, cfBold, 0},
      {"<w:i w:val=\"true\"/>", false, cfItalic, 1},
      {"<w:sz w:val=\"1\"/>", false, cfSize, FormatUnset},
      {"<w:sz w:val=\"2\"/>", false, cfSize, 2},
      {"<w:sz w:val=\"24.5\"/>", false, cfSize, 24},
      {"<w:sz w:val=\"24x\"/>", false, cfSize, FormatUnset},
      {"<w:sz w:val=\"2000\"/>", false, cfSize, 2000},
      {"<w:sz w:val=\"2001\"/>", false, cfSize, FormatUnset},
      {"<w:w w:val=\"0\"/>", false, cfScale, FormatUnset},
      {"<w:w w:val=\"600\"/>", false, cfScale, 600},
      {"<w:w w:val=\"601\"/>", false, cfScale, FormatUnset},
      {"<w:color w:val=\"FF8000\"/>", false, cfColor, 0x0080FF},
      {"<w:color w:val=\"auto\"/>", false, cfColor, AutoColor},
      {"<w:color w:val=\"xyz\"/>", false, cfColor, AutoColor},
      {"<w:highlight w:val=\"darkYellow\"/>", false, cfHighlight, 0x008080},
      {"<w:highlight w:val=\"purple\"/>", false, cfHighlight, AutoColor},
      {"<w:shd w:val=\"solid\" w:color=\"0000FF\" w:fill=\"00FF00\"/>", false, cfHighlight, 0xFF0000},
      {"<w:shd w:val=\"clear\" w:color=\"0000FF\" w:fill=\"00FF00\"/>", false, cfHighlight, 0x00FF00},
      {"<w:u w:val=\"wavyDouble\"/>", false, cfUnderline, 43},
      {"<w:u w:val=\"bogus\"/>", false, cfUnderline, FormatUnset},
      {"<w:vertAlign w:val=\"subscript\"/>", false, cfScript, 2},
      {"<w:position w:val=\"-5\"/>", false, cfRaise, -2},
      {"<w:lang w:val=\"fr-FR\"/>", false, cfLanguage, 1036},
      {"<w:noProof/>", false, cfLanguage, 1024},
      {"<qlr:hilite>255</qlr:hilite>", false, cfHighlight, 255},
  };
  for (const auto& c : cases) {
    const TCharFormat f = run(c.rPr, c.inStyle);
    // Field reads a member by its cf index, which lets one loop check different properties. The
    // message repeats the markup because the rows have no names.
    EXPECT_EQ(f.Field(c.field), c.expected) << c.rPr << (c.inStyle ? " in a style" : "");
  }
}

TEST_F(DocxProperties, FontsNamedForACharacterSetAreTheirFamily) {
  // "Times New Roman Cyr" is Times New Roman (measured as its serif twin,
  // not the sans fallback of an unknown face); "Arial Black" is a face of
  // its own and keeps its name.
  struct {
    const char* Name;
    const char* Family;  // the installed family it is bound to, or nullptr
  } cases[] = {{"Times New Roman Cyr", "Times New Roman"}, {"Arial CE", "Arial"}, {"Calibri", "Calibri"},
               {"Arial Black", nullptr}};
  TFontManager* fm = GetFontManager();
  for (const auto& c : cases) {
    // The font is named by w:ascii alone, so the test does not cover how the other attributes of
    // rFonts are weighed.
    const TCharFormat f = run(std::string("<w:rFonts w:ascii=\"") + c.Name + "\"/>");
    const TRegFont* font = fm->GetFont(f.Font);
    // The font is dereferenced in both branches below, so a missing one has to end the test here
    // instead of crashing it.
    ASSERT_NE(font, nullptr) << c.Name;
    // A null Family marks a face that must stay unbound under its own name. The loop then goes on
    // to the next row, because font->Family leads to a family only for a bound font.
    if (!c.Family) {
      EXPECT_FALSE(font->Bound) << c.Name;
      EXPECT_EQ(font->Name, c.Name);
      continue;
    }
    ASSERT_TRUE(font->Bound) << c.Name;
    EXPECT_EQ(fm->GetFamily(font->Family)->Name, c.Family) << c.Name;
  }
}

TEST_F(DocxProperties, ParagraphValues) {
  // A hanging indent is stored as a negative first-line indent: 240 becomes -240, measured from
  // the left indent of 720, and the firstLine value of 360 given beside it is ignored.
  TParFormat f = par("<w:ind w:left=\"720\" w:firstLine=\"360\" w:hanging=\"240\"/>");
  EXPECT_EQ(f.LeftIndent, 720);
  EXPECT_EQ(f.FirstIndent, -240);  // the hanging indent wins
  f = par("<w:ind w:start=\"360\" w:end=\"180\"/><w:jc w:val=\"end\"/>");  // the later editions' names
  EXPECT_EQ(f.LeftIndent, 360);
  EXPECT_EQ(f.RightIndent, 180);
  EXPECT_EQ(f.Alignment, 2);
  // A line value of zero is read as single spacing: 240 with LineMultiple 1, the multiple being
  // counted in 240ths of a line. Taken literally it would give lines without height.
  f = par("<w:spacing w:line=\"0\"/>");
  EXPECT_EQ(f.LineSpacing, 240);
  EXPECT_EQ(f.LineMultiple, 1);
  // The sign of LineSpacing tells the two fixed rules apart: an exact height of 300 is stored as
  // -300, while "atLeast" below keeps it as +300. LineMultiple is 0 because the value is a height
  // and not a multiple.
  f = par("<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>");
  EXPECT_EQ(f.LineSpacing, -300);
  EXPECT_EQ(f.LineMultiple, 0);
  f = par("<w:spacing w:line=\"300\" w:lineRule=\"atLeast\" w:before=\"120\" w:afterAutospacing=\"1\" w:after=\"80\"/>");
  EXPECT_EQ(f.LineSpacing, 300);
  EXPECT_EQ(f.SpaceBefore, 120);
  // Automatic spacing beats the explicit w:after of 80 and is stored as the marker -20, not as a
  // distance.
  EXPECT_EQ(f.SpaceAfter, -20);
  f = par("<w:jc w:val=\"both\"/><w:keepNext/><w:widowControl w:val=\"0\"/>");
  EXPECT_EQ(f.Alignment, 3);
  EXPECT_EQ(f.KeepWithNext, 1);
  EXPECT_EQ(f.WidowControl, 0);
  // Tab stops: "start" and "end" are the later editions' names of left and right stops.
  f = par("<w:tabs><w:tab w:val=\"start\" w:pos=\"100\"/><w:tab w:val=\"end\" w:pos=\"200\"/>"
          "<w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"5000\"/><w:tab w:val=\"left\" w:pos=\"300\"/>"
          "<w:tab w:val=\"bogus\" w:pos=\"400\"/></w:tabs>");
  // The format holds an id and not the stops themselves; the table is looked up in the shared tab
  // manager. Of the five stops written four remain, since the one of unknown kind is dropped, and
  // they come back sorted by position: the stop at 5000 is written third but is found last.
  const TTabTable* tabs = GetTabManager()->GetTable(f.TabTable);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 4);
  const std::int32_t positions[] = {100, 200, 300, 5000}, aligns[] = {0, 2, 0, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TabStopPosition(tabs->GetStop(i)), positions[i]) << i;
    EXPECT_EQ(TabStopAlignment(tabs->GetStop(i)), aligns[i]) << i;
  }
  EXPECT_EQ(TabStopLeader(tabs->GetStop(3)), 1);
  // When the last usable stop is gone no empty table is made. The field stays unset, as if the
  // paragraph had no tabs element.
  f = par("<w:tabs><w:tab w:val=\"bogus\" w:pos=\"100\"/></w:tabs>");
  EXPECT_EQ(f.TabTable, FormatUnset);
}

TEST_F(DocxReader, SettingsAndStyles) {
  // The default tab width is clamped and not refused: 5 is raised to 15 and 40000 lowered to 31680
  // twips, which is 22 inches. Text that is not a number falls back to 720, half an inch.
  struct {
    const char* value;
    std::int32_t expected;
  } tabCases[] = {{"5", 15}, {"40000", 31680}, {"abc", 720}, {"500", 500}};
  for (const auto& c : tabCases) {
    TDoc doc(true);
    const std::string settings = std::string("<w:settings ") + Namespaces + "><w:defaultTabStop w:val=\"" + c.value +
                                 "\"/></w:settings>";
    ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx(para("x"), {{"word/settings.xml", settings}}, {}, settingsOverride)));
    EXPECT_EQ(doc.DefaultTabWidth, c.expected) << c.value;
  }
  // A style whose next style names nothing is its own next style; bold of a
  // style reaches the text of its paragraphs, a run's "b" "0" turns it off.
  TDoc doc(true);
  // Id and name differ on purpose: pStyle refers to the style by its id "Strong", whereas the
  // document finds it by its name "Strong Para". The dangling w:next must end as the style's own
  // index and not as an invalid one.
  const std::string s = styles(
      "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Strong\"><w:name w:val=\"Strong Para\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:next w:val=\"Missing\"/><w:rPr><w:b/></w:rPr></w:style>");
  ASSERT_TRUE(LoadDocxBytes(
      doc, MakeDocx("<w:p><w:pPr><w:pStyle w:val=\"Strong\"/></w:pPr><w:r><w:t>A</w:t></w:r><w:r><w:rPr><w:b "
                    "w:val=\"0\"/></w:rPr><w:t>B</w:t></w:r></w:p>",
                    {{"word/styles.xml", s}}, {}, stylesOverride)));
  const std::int32_t strong = doc.Styles->IndexOfName("Strong Para");
  ASSERT_GE(strong, 0);
  EXPECT_EQ(doc.Styles->GetStyle(strong)->NextStyle, strong);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, strong);
  TCharFormat a, b;
  // Position n gives the format of the nth character, so 1 is "A" and 2 is "B". The bold that
  // reaches the text is a plain 1, without the 128 that RunValues sees when bold is read inside a
  // style.
  GetCharFormatInPar(doc, 0, 1, a);
  GetCharFormatInPar(doc, 0, 2, b);
  EXPECT_EQ(a.Bold, 1);
  EXPECT_EQ(b.Bold, 0);
}

TEST_F(DocxReader, TheFirstParagraphStartsFromTheDefaultFormatAsEveryOtherDoes) {
  // Black text by the document's defaults: the automatic colour of the
  // default format differs from it in every paragraph, the first included
  // (its format was once compared with memory never set).
  TDoc doc(true);
  // Neither Normal nor the two paragraphs name a colour, so a colour of 0 in the text can come
  // from rPrDefault alone.
  const std::string s = styles(
      "<w:docDefaults><w:rPrDefault><w:rPr><w:color w:val=\"000000\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>");
  ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx(para("one") + para("two"), {{"word/styles.xml", s}}, {}, stylesOverride)));
  ASSERT_GE(doc.GetParCount(), 2);
  for (std::int32_t par = 0; par < 2; ++par) {
    TCharFormat f;
    GetCharFormatInPar(doc, par, 1, f);
    EXPECT_EQ(f.Color, 0) << "paragraph " << par;
  }
}

TEST_F(DocxReader, ListLevelText) {
  TDoc doc(true);
  // The paragraph reaches its level in two steps: numId 7 names the w:num, and that refers to
  // abstract definition 3. The ids differ from each other and from the list's index 0, so mixing
  // them up would show.
  const std::string numbering = std::string("<w:numbering ") + Namespaces +
                                "><w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                                "w:val=\"lowerRoman\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
                                "<w:lvl w:ilvl=\"1\"><w:start w:val=\"4\"/><w:lvlText w:val=\"%1.%5)\"/>"
                                "<w:pPr><w:ind w:left=\"1440\"/></w:pPr></w:lvl></w:abstractNum>"
                                "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"3\"/></w:num></w:numbering>";
  ASSERT_TRUE(LoadDocxBytes(
      doc, MakeDocx(para("item", "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"7\"/></w:numPr>"),
                    {{"word/numbering.xml", numbering}}, {}, numberingOverride)));
  ASSERT_EQ(doc.Lists->Count, 1);
  const auto* list = doc.Lists->Get<TAutoList>(0);
  // A placeholder %n is stored as the character with code n - 1, so "%1." becomes U+0000 and a
  // full stop. The explicit length is needed because a string built from the literal alone would
  // end at that zero character.
  EXPECT_EQ(list->LevelDefs[0].LevelText, std::u16string(u"\u0000.", 2));
  EXPECT_EQ(list->LevelDefs[0].NumberStyle, nsLowerRoman);
  // A level can show its own number and those above it, so a placeholder for a deeper level is
  // limited to the level itself: in level 1, %5 would be code 4 and becomes 1. The result has four
  // characters, two codes and two literals.
  EXPECT_EQ(list->LevelDefs[1].LevelText, std::u16string(u"\u0000.\u0001)", 4));
  EXPECT_EQ(list->LevelDefs[1].StartAt, 4);
  const TPar* par = doc.GetPar(0);
  // The paragraph refers to its list by the id the document's reference table gives it, not by
  // pointer or by index in Lists.
  EXPECT_EQ(par->ParFormat().List, doc.Refs.IdOf(list));
  EXPECT_EQ(par->ParFormat().ListLevel, 1);
  // The paragraph has no indent of its own; 1440 comes from the pPr of the list level.
  EXPECT_EQ(par->ParFormat().LeftIndent, 1440);
}

TEST_F(DocxReader, ParagraphsRunsAndFields) {
  // In the expected text "|" is a line break, "^" a page break and "\n" the end of a paragraph. An
  // empty hyperlink or field result is kept as one space. The first paragraph of a text box runs
  // on from the text before it, and its last one ends before the text after it resumes, hence
  // "beforebox1\nbox2\nafter\n". A box that holds no paragraph, like the one with a bookmark,
  // breaks nothing.
  struct {
    const char* name;
    std::string body;
    std::string text;
  } cases[] = {
      {"breaks and specials",
       "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type=\"page\"/><w:noBreakHyphen/>"
       "<w:t xml:space=\"preserve\"> d\u00a0\u2013</w:t></w:r></w:p>",
       "a\tb|c^\u2011 d\u00a0\u2013\n"},
      {"trimmed text", "<w:p><w:r><w:t>  x  </w:t></w:r></w:p>", "x\n"},
      {"nested p skipped", "<w:p><w:r><w:t>out</w:t></w:r><w:p><w:r><w:t>in</w:t></w:r></w:p></w:p>", "out\n"},
      {"empty hyperlink", "<w:p><w:hyperlink w:anchor=\"x\"></w:hyperlink></w:p>", " \n"},
      {"empty simple field", "<w:p><w:fldSimple w:instr=\"PAGE\"/></w:p>", " \n"},
      {"complex field",
       "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       "7\n"},
      {"field without separate",
       "<w:p><w:r><w:t>a</w:t><w:fldChar w:fldCharType=\"begin\"/><w:instrText>NUM</w:instrText>"
       "<w:instrText>PAGES</w:instrText><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       "a \n"},
      {"insertions, smart tags, content controls",
       "<w:p><w:ins><w:r><w:t>a</w:t></w:r></w:ins><w:smartTag><w:r><w:t>b</w:t></w:r></w:smartTag>"
       "<w:sdt><w:sdtContent><w:r><w:t>c</w:t></w:r></w:sdtContent></w:sdt>"
       "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>",
       "abc\n"},
      {"symbol", "<w:p><w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/></w:r></w:p>", "\uf0b7\n"},
      {"character beyond U+FFFF", "<w:p><w:r><w:t>\xF0\x9F\x98\x80</w:t></w:r></w:p>", "\xF0\x9F\x98\x80\n"},
      {"text box continues its paragraph",
       "<w:p><w:r><w:t>before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice/><mc:Fallback><w:pict><v:shape>"
       "<v:textbox><w:txbxContent><w:p><w:r><w:t>box1</w:t></w:r></w:p><w:p><w:r><w:t>box2</w:t></w:r></w:p>"
       "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
       "<w:r><w:t>after</w:t></w:r></w:p>",
       "beforebox1\nbox2\nafter\n"},
      {"text box of a VML shape",
       "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:pict><v:shape style=\"width:100pt;height:50pt\"><v:textbox>"
       "<w:txbxContent><w:p><w:r><w:t>box1</w:t></w:r></w:p><w:p><w:r><w:t>box2</w:t></w:r></w:p></w:txbxContent>"
       "</v:textbox></v:shape></w:pict></w:r><w:r><w:t>b</w:t></w:r></w:p>",
       "abox1\nbox2\nb\n"},
      {"text boxes of a group of VML shapes",
       "<w:p><w:r><w:t>a</w:t><w:pict><v:group><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>one</w:t></w:r>"
       "</w:p></w:txbxContent></v:textbox></v:shape><v:group><v:rect><v:textbox><w:txbxContent><w:p><w:r>"
       "<w:t>two</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></v:group></v:group></w:pict></w:r></w:p>",
       "aone\ntwo\n\n"},
      {"text box of a DrawingML shape without a fallback",
       "<w:p><w:r><w:t>a</w:t><w:drawing><wp:anchor><wp:extent cx=\"1\" cy=\"1\"/><a:graphic><a:graphicData>"
       "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
       "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing><w:t>b</w:t></w:r></w:p>",
       "abox\nb\n"},
      {"text box with a bookmark only",
       "<w:p><w:r><w:t>a</w:t><mc:AlternateContent><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>"
       "<w:bookmarkStart w:id=\"1\" w:name=\"bm\"/><w:bookmarkEnd w:id=\"1\"/></w:txbxContent></v:textbox>"
       "</v:shape></w:pict></mc:Fallback></mc:AlternateContent><w:t>b</w:t></w:r></w:p>",
       "ab\n"},
  };
  for (const auto& c : cases) {
    // A new document for each case keeps paragraphs and fields of one load out of the next
    // comparison.
    TDoc doc(true);
    ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx(c.body))) << c.name;
    EXPECT_EQ(StoryText(doc), c.text) << c.name;
  }
  // The field's instruction is complete when it had no "separate".
  TDoc doc(true);
  // Index 6 is the row "field without separate". It is picked by position, so a row inserted above
  // it needs this number changed too.
  ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx(cases[6].body)));
  ASSERT_GE(doc.Fields->Count, 1);
  // The instruction arrives in two pieces, "NUM" and "PAGES", which have to be joined without a
  // space. With no "separate" mark, it is the "end" mark that completes it.
  EXPECT_EQ(doc.Fields->Get<TField>(0)->Instruction, u"NUMPAGES");
}

TEST_F(DocxReader, HyperlinksAndBookmarks) {
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(
      doc, MakeDocx("<w:p><w:bookmarkStart w:id=\"1\" w:name=\"mark\"/><w:hyperlink r:id=\"rId5\" "
                    "w:tooltip=\"tip\"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:bookmarkEnd w:id=\"1\"/>"
                    "<w:bookmarkStart w:id=\"2\" w:name=\"mark\"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd "
                    "w:id=\"2\"/></w:p>",
                    {},
                    "<Relationship Id=\"rId5\" Type=\"hyperlink\" Target=\"http://example.com/a\" "
                    "TargetMode=\"External\"/>")));
  EXPECT_EQ(StoryText(doc), "linkx\n");
  int bookmarks = 0;
  const TField* link = nullptr;
  // Bookmarks and code fields share the Fields list and are told apart by Kind. The loop counts
  // the bookmarks and picks out the link in one pass, since the order of the entries is not part
  // of the test.
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const auto* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark) ++bookmarks;
    if (f->Kind == FieldKindCode && f->FieldType == ftHyperlink) link = f;
  }
  EXPECT_EQ(bookmarks, 1);  // a repeated name makes no second bookmark
  ASSERT_NE(link, nullptr);
  // The instruction is put together from two places: the address is the target of relationship
  // rId5, and the tooltip follows as the \o switch.
  EXPECT_EQ(link->Instruction, u"HYPERLINK \"http://example.com/a\" \\o \"tip\"");
}

TEST_F(DocxReader, Notes) {
  // The note of type "separator" is no note text: it adds nothing to the note story and shows up
  // as the low bit of NoteSeparator. Note 1 has an automatic number, note 2 brings its own mark.
  const std::string notes = std::string("<w:footnotes ") + Namespaces +
                            "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
                            "</w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/><w:t "
                            "xml:space=\"preserve\"> Note text.</w:t></w:r></w:p></w:footnote>"
                            "<w:footnote w:id=\"2\"><w:p><w:r><w:t>Starred.</w:t></w:r></w:p></w:footnote></w:footnotes>";
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(
      doc, MakeDocx("<w:p><w:r><w:t>A</w:t><w:footnoteReference w:id=\"1\"/><w:t>B</w:t>"
                    "<w:footnoteReference w:customMarkFollows=\"1\" w:id=\"2\"/><w:t>*</w:t><w:t>C</w:t></w:r></w:p>",
                    {{"word/footnotes.xml", notes}}, {}, footnotesOverride)));
  // "#" stands for an automatically numbered mark. The custom mark appears as the literal "*" that
  // follows its reference in the run.
  EXPECT_EQ(StoryText(doc, 0), "A#B*C\n");
  // The notes share story 1, one after the other in a paragraph each. The first keeps its number
  // mark because its text has a footnoteRef; the second has none and starts with its words.
  EXPECT_EQ(StoryText(doc, 1), "# Note text.\nStarred.\n");
  EXPECT_EQ(doc.NoteSeparator & 1, 1);
  const TField* custom = nullptr;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const auto* f = doc.Fields->Get<TField>(i);
    // Both notes are fields of the same kind, and the missing nfAutoNumbered flag singles out the
    // one with a mark of its own.
    if (f->Kind == FieldKindNoteReference && !(f->NoteFlags & nfAutoNumbered)) custom = f;
  }
  ASSERT_NE(custom, nullptr);
  // The field covers exactly one character, "*". A longer range would have swallowed the "C" of
  // the next text element, and an empty one would have left the mark as ordinary text.
  EXPECT_EQ(custom->Range.EndPos.Offset - custom->Range.StartPos.Offset, 1);  // the mark is "*"
}

TEST_F(DocxReader, HeadersAndSections) {
  // The header holds a page break and a bookmark, two things the reader accepts in the body but
  // must not carry over from a header.
  const std::string header = std::string("<w:hdr ") + Namespaces +
                             "><w:p><w:r><w:t>Head</w:t><w:br w:type=\"page\"/><w:t>er</w:t></w:r>"
                             "<w:bookmarkStart w:id=\"9\" w:name=\"inHeader\"/></w:p></w:hdr>";
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(
      doc,
      MakeDocx(para("one", "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/>"
                        "<w:pgMar w:top=\"-1000\" w:bottom=\"900\" w:left=\"1000\" w:right=\"1000\"/></w:sectPr>") +
                   para("two") +
                   "<w:sectPr><w:type w:val=\"continuous\"/><w:cols w:num=\"2\" w:space=\"300\"/>"
                   "<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/></w:sectPr>",
               {{"word/header1.xml", header}},
               "<Relationship Id=\"rH\" Type=\"header\" Target=\"header1.xml\"/>")));
  // A sectPr inside a paragraph's properties closes the section that ends with that paragraph, and
  // the one at the end of the body describes the last section. That makes two sections out of one
  // break.
  ASSERT_EQ(doc.Sections->Count, 2);
  const auto* first = doc.Sections->Get<TSection>(0);
  const auto* second = doc.Sections->Get<TSection>(1);
  EXPECT_EQ(first->PageParams.TopMargin, 1000);  // the absolute value
  // The type "continuous" is written in the last sectPr, but it is the first section that holds
  // it: the model keeps the kind of a break with the section before the break.
  EXPECT_EQ(first->SectFormat.BreakKind, bkContinuous);
  EXPECT_EQ(second->SectFormat.ColumnCount, 2);
  EXPECT_EQ(second->PageParams.Landscape, 1);
  ASSERT_NE(first->HeadersFooters[hfOddHeader], nullptr);
  // Story 3 is where the text of this header is found. Its page break has become a line break,
  // shown as "|".
  EXPECT_EQ(StoryText(doc, 3), "Head|er\n");  // no page break in a header
  EXPECT_EQ(doc.BookmarkNames.Count, 0);       // nor bookmarks
}

// A table in a text box (an invoice's date and number in a box of its
// header) stays a table with its borders, apart from the text before the box;
// in a table's cell, where tables do not nest, its cells are paragraphs.
TEST_F(DocxReader, TablesInTextBoxesStayTablesOutsideTables) {
  // A table of two columns with a top border and a vertical rule between its cells, followed by
  // the empty paragraph that closes the box. Both cases below place this same run, so the
  // differences in their texts come from its surroundings.
  const std::string boxTable =
      "<w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" "
      "w:sz=\"8\"/><w:insideV w:val=\"single\" w:sz=\"8\"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol "
      "w:w=\"1500\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Date</w:t></w:r></w:p>"
      "</w:tc><w:tc><w:p><w:r><w:t>May 1</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:txbxContent>"
      "</v:textbox></v:shape></w:pict></w:r>";
  // In the expected text a cell ends with a tab and a newline, and a row adds one more newline.
  // Outside a table "Acme" is closed first and "Date" and "May 1" are cells. In a cell they end
  // with plain newlines, and the one tab there belongs to the outer cell. Each case has one row:
  // the box's own in the first, the outer table's in the second.
  const struct {
    const char* Name;
    std::string Body;
    const char* Text;
    std::int32_t Rows;
  } cases[] = {
      {"outside a table", "<w:p><w:r><w:t>Acme</w:t></w:r>" + boxTable + "<w:r><w:t>end</w:t></w:r></w:p>",
       "Acme\nDate\t\nMay 1\t\n\n\nend\n", 1},
      {"in a cell",
       "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Acme</w:t></w:r>" +
           boxTable + "</w:p></w:tc></w:tr></w:tbl><w:p/>",
       "AcmeDate\nMay 1\n\n\t\n\n\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(true);
    ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx(c.Body)));
    EXPECT_EQ(StoryText(doc), c.Text);
    ASSERT_EQ(doc.TableRows->Count, c.Rows);
  }
  TDoc doc(true);
  // The documents of the loop are gone, so the first case is loaded again to look at its
  // paragraphs and borders.
  ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx(cases[0].Body)));
  EXPECT_EQ(doc.GetPar(0)->ParFormat().InTable, 0);  // "Acme" stays out of the first cell
  EXPECT_EQ(doc.GetPar(1)->ParFormat().InTable, 1);
  const TTableRow& row = *doc.TableRows->Get<TTableRow>(0);
  EXPECT_EQ(GetTableRowCellCount(row), 2);
  // The table's top and the line between its cells.
  EXPECT_EQ(TableCellValue(const_cast<TTableRow&>(row), 0, tcBorders + 1 * BorderRecordSize + brStyle), 1);
  // Side 2 is the right border. The rule between the columns, given once as insideV, is stored on
  // the first cell as its right side.
  EXPECT_EQ(TableCellValue(const_cast<TTableRow&>(row), 0, tcBorders + 2 * BorderRecordSize + brStyle), 1);
}

TEST_F(DocxReader, Tables) {
  const std::string s = styles(
      "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblPr><w:tblBorders><w:top w:val=\"double\" w:sz=\"8\" "
      "w:color=\"FF0000\"/></w:tblBorders></w:tblPr><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr>"
      "</w:tblStylePr></w:style>");
  // One row gathers the awkward cells: a page break in the first, a span wider than the grid, a
  // section break and a nested table in the second, and a third without any paragraph.
  const std::string body =
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol "
      "w:w=\"2000\"/></w:tblGrid>"
      "<w:tr><w:trPr><w:cnfStyle w:val=\"100000000000\"/><w:trHeight w:val=\"400\" w:hRule=\"exact\"/></w:trPr>"
      "<w:tc><w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/></w:r></w:p></w:tc>"
      "<w:tc><w:tcPr><w:gridSpan w:val=\"3\"/></w:tcPr><w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc>"
      "<w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr></w:tc></w:tr></w:tbl>" +
      para("after");
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx(body, {{"word/styles.xml", s}}, {}, stylesOverride)));
  // The page break in the cell turns into a line break. The nested table leaves its text as a
  // further paragraph of the second cell and adds no row, which is why the row count below is 1.
  EXPECT_EQ(StoryText(doc), "a|\t\nb\nnested\t\n\nafter\n");
  ASSERT_EQ(doc.TableRows->Count, 1);
  const auto* row = doc.TableRows->Get<TTableRow>(0);
  EXPECT_EQ(GetTableRowCellCount(*row), 2);  // the cell without a paragraph adds no cell
  // As with line spacing, an exact row height is stored negative: 400 with the rule "exact"
  // becomes -400.
  EXPECT_EQ(row->Values[trHeight], -400);
  EXPECT_EQ(GetTableCellRight(*row, 0), 1000);
  EXPECT_EQ(GetTableCellRight(*row, 1), 1000 + 2000 + 2 * 180);  // two columns past the grid
  // The style's double top border (8 eighths of a point), as the model draws it, in every cell of the row.
  EXPECT_EQ(TableCellValue(*row, 1, tcBorders + 1 * BorderRecordSize + brStyle), 1);
  // Border widths come in eighths of a point and are stored in twips: 8 eighths are one point, or
  // 20. The colour FF0000 is turned round to 0x0000FF, red being in the low byte.
  EXPECT_EQ(TableCellValue(*row, 1, tcBorders + 1 * BorderRecordSize + brWidth), 20);
  EXPECT_EQ(TableCellValue(*row, 1, tcBorders + 1 * BorderRecordSize + brColor), 0x0000FF);
  EXPECT_EQ(doc.Sections->Count, 1);  // no section break inside a cell
  TCharFormat f;
  GetCharFormatInPar(doc, 0, 1, f);
  EXPECT_EQ(f.Bold, 1);  // the first row's condition of the table style
  EXPECT_EQ(doc.GetPar(0)->ParFormat().InTable, 1);
  // The last paragraph is "after", which follows the table and must not be drawn into it.
  EXPECT_EQ(doc.GetPar(doc.Pars->Count - 1)->ParFormat().InTable, 0);
}

namespace {

// Returns the bytes of a stored package from the source tree, ready to be handed to LoadDocxBytes.
std::string fixture(const char* Name) {
  return testsupport::ReadFile(testsupport::SourceDir() / "tests" / "fixtures" / "docx" / Name);
}

// Reads one value of a cell's border. A cell keeps one record of BorderRecordSize values for each
// side, starting at tcBorders: side 0 is left, 1 top, 2 right and 3 bottom. Field is the offset
// within the record, such as brStyle or brWidth.
std::int32_t cellBorder(const TTableRow& Row, std::int32_t Cell, int Side, int Field) {
  return TableCellValue(Row, Cell, tcBorders + Side * BorderRecordSize + Field);
}

}  // namespace

TEST_F(DocxReader, TableStylesConditionsFollowTheTablesLook) {
  // The table's look asks for the first and last rows' conditions: the style's
  // last-row rules and bold reach the total; the subtotal keeps its own rule.
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(doc, fixture("table-style-rules.docx")));
  ASSERT_EQ(doc.TableRows->Count, 6);
  // The expected widths are in twips, 0 meaning that the side has no line. Row 5, the last one,
  // has to show 20 above and 30 below. Row 2 is not checked.
  struct {
    std::int32_t row, topWidth, bottomWidth;
  } rules[] = {{0, 0, 0}, {1, 0, 0}, {3, 10, 0}, {4, 0, 0}, {5, 20, 30}};
  for (const auto& r : rules) {
    const auto& row = *doc.TableRows->Get<TTableRow>(r.row);
    for (std::int32_t cell = 0; cell < 2; ++cell) {
      // The width counts only when the style says that there is a line. A side without one is
      // compared as 0, whatever its width field holds.
      const bool top = cellBorder(row, cell, 1, brStyle) == 1, bottom = cellBorder(row, cell, 3, brStyle) == 1;
      EXPECT_EQ(top ? cellBorder(row, cell, 1, brWidth) : 0, r.topWidth) << "row " << r.row << " cell " << cell;
      EXPECT_EQ(bottom ? cellBorder(row, cell, 3, brWidth) : 0, r.bottomWidth) << "row " << r.row << " cell " << cell;
    }
  }
  // Finds the first paragraph that begins with the given text and returns the bold value of its
  // first character. The -1 for no match equals neither 0 nor 1, so a missing paragraph fails the
  // check instead of passing as not bold.
  auto boldAt = [&](const std::string& Text) {
    for (std::int32_t i = 0; i < doc.Pars->Count; ++i)
      if (WideToUtf8(doc.GetPar(i)->GetWideText()).rfind(Text, 0) == 0) {
        TCharFormat f;
        GetCharFormatInPar(doc, i, 1, f);
        return f.Bold;
      }
    return -1;
  };
  EXPECT_EQ(boldAt("Item"), 1);
  EXPECT_EQ(boldAt("Sales"), 0);
  EXPECT_EQ(boldAt("Total"), 1);
  // The first edition's look is a hexadecimal "val": first row (0x20) and
  // banded rows; the rows after the first alternate the bands' shading.
  const std::string style = styles(
      "<w:style w:type=\"table\" w:styleId=\"Bands\"><w:tblStylePr w:type=\"band1Horz\"><w:tcPr>"
      "<w:shd w:val=\"clear\" w:fill=\"C0C0C0\"/></w:tcPr></w:tblStylePr><w:tblStylePr w:type=\"firstRow\">"
      "<w:tcPr><w:tcBorders><w:bottom w:val=\"single\" w:sz=\"8\"/><w:end w:val=\"single\" w:sz=\"8\"/>"
      "</w:tcBorders></w:tcPr></w:tblStylePr></w:style>");
  std::string rows;
  for (const char* t : {"head", "one", "two", "three"})
    rows += std::string("<w:tr><w:tc>") + para(t) + "</w:tc></w:tr>";
  TDoc banded(true);
  ASSERT_TRUE(LoadDocxBytes(banded, MakeDocx("<w:tbl><w:tblPr><w:tblStyle w:val=\"Bands\"/><w:tblLook "
                                             "w:val=\"0020\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
                                             "</w:tblGrid>" + rows + "</w:tbl>",
                                             {{"word/styles.xml", style}}, {}, stylesOverride)));
  ASSERT_EQ(banded.TableRows->Count, 4);
  // The bands are counted from the row after the header: "one" and "three" fall into the shaded
  // first band, "two" into the second, for which the style has no rule. The header row itself
  // stays out of the bands.
  const std::int32_t shading[] = {AutoColor, 0xC0C0C0, AutoColor, 0xC0C0C0};
  for (std::int32_t r = 0; r < 4; ++r)
    EXPECT_EQ(TableCellValue(*banded.TableRows->Get<TTableRow>(r), 0, tcBackground), shading[r]) << r;
  const auto& head = *banded.TableRows->Get<TTableRow>(0);
  EXPECT_EQ(cellBorder(head, 0, 3, brWidth), 20);
  EXPECT_EQ(cellBorder(head, 0, 2, brWidth), 20);  // "end" is the right border
}

TEST_F(DocxReader, ConditionsRuleTheirRegionsWithTableAndInsideBorders) {
  // The ledger's first and last rows take their rules from the conditions'
  // table borders, the header's cells the rule between them from the row's
  // inside border; the second table has no look, so its rows take the bands
  // (of two rows), whose inside border rules the line within each shaded band.
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(doc, fixture("table-style-regions.docx")));
  ASSERT_EQ(doc.TableRows->Count, 10);
  // The width of one side in twips, or 0 when there is no line there, so that a width left in an
  // unused record does not count.
  auto width = [&](std::int32_t Row, std::int32_t Cell, int Side) {
    const auto& row = *doc.TableRows->Get<TTableRow>(Row);
    return cellBorder(row, Cell, Side, brStyle) == 1 ? cellBorder(row, Cell, Side, brWidth) : 0;
  };
  // The numbers after row and cell follow the side order 0 to 3: left, top, right, bottom. A rule
  // between two cells is expected on both of them: in row 0, cell 0 has 10 on its right and cell 1
  // has 10 on its left, while the outer edges have 0. Likewise the line inside a band is the
  // bottom of row 4 and the top of row 5.
  struct {
    std::int32_t row, cell, left, top, right, bottom;
  } cells[] = {{0, 0, 0, 30, 10, 20}, {0, 1, 10, 30, 10, 20}, {0, 2, 10, 30, 0, 20}, {1, 1, 0, 0, 0, 0},
               {3, 0, 0, 20, 0, 30},  {3, 2, 0, 20, 0, 30},   {4, 0, 0, 0, 0, 10},   {5, 2, 0, 10, 0, 0},
               {6, 1, 0, 0, 0, 0},    {7, 1, 0, 0, 0, 0},     {8, 1, 0, 0, 0, 10},   {9, 0, 0, 10, 0, 0}};
  for (const auto& c : cells) {
    const std::int32_t got[4] = {width(c.row, c.cell, 0), width(c.row, c.cell, 1), width(c.row, c.cell, 2),
                                 width(c.row, c.cell, 3)};
    EXPECT_EQ(got[0], c.left) << "row " << c.row << " cell " << c.cell;
    EXPECT_EQ(got[1], c.top) << "row " << c.row << " cell " << c.cell;
    EXPECT_EQ(got[2], c.right) << "row " << c.row << " cell " << c.cell;
    EXPECT_EQ(got[3], c.bottom) << "row " << c.row << " cell " << c.cell;
  }
  // The second table starts at row 4 of the document, hence the offset in the loop. Bands of two
  // rows shade its rows 0 and 1, leave 2 and 3 plain and shade 4 and 5.
  const std::int32_t shaded[6] = {1, 1, 0, 0, 1, 1};
  for (std::int32_t r = 0; r < 6; ++r)
    EXPECT_EQ(TableCellValue(*doc.TableRows->Get<TTableRow>(4 + r), 1, tcBackground), shaded[r] ? 0xD9D9D9 : AutoColor)
        << r;
  // The whole table's condition applies to every table, below the others:
  // its table borders rule the outer edges and the lines between the rows.
  const std::string style = styles(
      "<w:style w:type=\"table\" w:styleId=\"Whole\"><w:tblStylePr w:type=\"wholeTable\"><w:tblPr><w:tblBorders>"
      "<w:top w:val=\"single\" w:sz=\"16\"/><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
      "</w:tblStylePr><w:tblStylePr w:type=\"lastRow\"><w:tcPr><w:tcBorders><w:top w:val=\"single\" w:sz=\"8\"/>"
      "</w:tcBorders></w:tcPr></w:tblStylePr></w:style>");
  std::string rows;
  for (const char* t : {"one", "two", "three"}) rows += std::string("<w:tr><w:tc>") + para(t) + "</w:tc></w:tr>";
  TDoc whole(true);
  ASSERT_TRUE(LoadDocxBytes(whole, MakeDocx("<w:tbl><w:tblPr><w:tblStyle w:val=\"Whole\"/><w:tblLook w:lastRow=\"1\"/>"
                                            "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>" + rows +
                                            "</w:tbl>",
                                            {{"word/styles.xml", style}}, {}, stylesOverride)));
  ASSERT_EQ(whole.TableRows->Count, 3);
  // Sizes 16, 4 and 8 in eighths of a point give 40, 10 and 20 twips. The first row has the outer
  // top border, the second the inside rule, and the third the top of the lastRow condition, which
  // wins over the inside rule.
  const std::int32_t tops[3] = {40, 10, 20};  // the last row's own condition over the inside rule
  for (std::int32_t r = 0; r < 3; ++r) {
    const auto& row = *whole.TableRows->Get<TTableRow>(r);
    EXPECT_EQ(cellBorder(row, 0, 1, brWidth), tops[r]) << r;
    // The lower side of the first two rows takes the inside rule. That holds for the second row as
    // well, although the row below has a wider top of 20: the last row's condition does not reach
    // into its neighbour.
    if (r < 2) { EXPECT_EQ(cellBorder(row, 0, 3, brWidth), 10) << r; }
  }
}

TEST_F(DocxReader, ListsStartAgainFromTheirOverride) {
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(doc, fixture("list-restart.docx")));
  ASSERT_EQ(doc.Lists->Count, 3);
  // The start values expected for the document's three lists, in the order the document holds
  // them.
  const std::int32_t starts[] = {1, 1, 5};
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(doc.Lists->Get<TAutoList>(i)->LevelDefs[0].StartAt, starts[i]) << i;
  // Each list is its own: the second numbers from 1 again, the third from 5.
  EXPECT_NE(doc.GetPar(3)->GetList(), doc.GetPar(0)->GetList());
  EXPECT_EQ(doc.GetPar(6)->GetList()->LevelDefs[0].StartAt, 5);
}

TEST_F(DocxReader, VmlTextBoxesKeepTheirText) {
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(doc, fixture("vml-text-box.docx")));
  // The whole story is compared, so text of a box that gets lost, repeated or moved behind the
  // text around it fails here.
  EXPECT_EQ(StoryText(doc), "Cover Annual Report\nSecond line of the box\nanchored here\nSidebar Side one\nSide two\n\n"
                            "Closing text\n");
}

// A text box's fill is not kept: white text in it would vanish on the white
// page, so it takes the automatic colour; white text with a highlight behind
// it, coloured text and white text outside any box keep their colours.
TEST_F(DocxReader, WhiteTextOfATextBoxWhoseFillIsDroppedShows) {
  // The same white run properties are used inside the box and on the page, so a difference in the
  // result can come only from where the text stands.
  const std::string white = "<w:rPr><w:color w:val=\"FFFFFF\"/></w:rPr>";
  const std::string box =
      "<w:txbxContent><w:p><w:r>" + white + "<w:t>white</w:t></w:r><w:r><w:rPr><w:color w:val=\"F8F8F0\"/>"
      "<w:highlight w:val=\"black\"/></w:rPr><w:t>marked</w:t></w:r><w:r><w:rPr><w:color w:val=\"C00000\"/>"
      "</w:rPr><w:t>red</w:t></w:r><w:r><w:rPr><w:color w:val=\"FAFAF5\"/></w:rPr><w:t>pale</w:t></w:r></w:p>"
      "</w:txbxContent>";
  struct TCase {
    const char* Name;
    std::string Shape;
  };
  // Only the VML shape names a fill. The DrawingML one gives none, and its white text must turn
  // automatic just the same.
  const TCase cases[] = {
      {"VML text box", "<w:pict><v:shape fillcolor=\"#1F3864\"><v:textbox>" + box + "</v:textbox></v:shape></w:pict>"},
      {"DrawingML shape",
       "<w:drawing><wp:anchor><wp:extent cx=\"1\" cy=\"1\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>" + box +
           "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"},
  };
  for (const TCase& c : cases) {
    TDoc doc(true);
    ASSERT_TRUE(LoadDocxBytes(doc, MakeDocx("<w:p><w:r>" + white + "<w:t>page</w:t></w:r><w:r>" + c.Shape +
                                            "</w:r></w:p>")))
        << c.Name;
    // Checked with ASSERT because the positions below count characters of this text from 1: "page"
    // is 1 to 4, "white" 5 to 9, "marked" 10 to 15, "red" 16 to 18 and "pale" 19 to 22.
    ASSERT_EQ(StoryText(doc), "pagewhitemarkedredpale\n\n") << c.Name;
    EXPECT_EQ(docformatstest::FormatAt(doc, 0, 1).Color, 0xFFFFFF) << c.Name;
    EXPECT_EQ(docformatstest::FormatAt(doc, 0, 5).Color, AutoColor) << c.Name;
    // F8F8F0 is nearly white but has a highlight behind it, so it is kept and appears as 0xF0F8F8
    // with its bytes turned round. FAFAF5 of "pale" has no highlight and counts as white, although
    // it is not exactly FFFFFF.
    EXPECT_EQ(docformatstest::FormatAt(doc, 0, 10).Color, 0xF0F8F8) << c.Name;
    EXPECT_EQ(docformatstest::FormatAt(doc, 0, 16).Color, 0x0000C0) << c.Name;
    EXPECT_EQ(docformatstest::FormatAt(doc, 0, 19).Color, AutoColor) << c.Name;
  }
}

TEST_F(DocxReader, Pictures) {
  const std::string drawing =
      "<w:r><w:drawing><wp:inline><wp:extent cx=\"1828800\" cy=\"914400\"/><a:graphic><a:graphicData><pic:pic>"
      "<pic:blipFill><a:blip r:embed=\"rP\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
      "</w:drawing></w:r>";
  const std::string vml =
      "<w:r><w:pict><v:shape style=\"width:72pt\"><v:imagedata r:id=\"rP\"/></v:shape></w:pict></w:r>";
  const std::string external =
      "<w:r><w:pict><v:shape><v:imagedata r:id=\"rX\"/></v:shape></w:pict></w:r>";
  const std::string rule = "<w:r><w:pict><v:rect style=\"width:0;height:1.5pt\" o:hr=\"t\" o:hralign=\"center\" "
                           "fillcolor=\"#a0a0a0\"/></w:pict></w:r>";
  TDoc doc(true);
  // The target of rP takes a detour through "media/../media/./" and has to be reduced to
  // "word/media/p.png" before the part can be found. Two runs share this relationship, and one
  // picture part must serve both.
  ASSERT_TRUE(LoadDocxBytes(
      doc, MakeDocx("<w:p>" + drawing + vml + external + rule + "</w:p>", {{"word/media/p.png", tinyPng()}},
                    "<Relationship Id=\"rP\" Type=\"image\" Target=\"media/../media/./p.png\"/>"
                    "<Relationship Id=\"rX\" Type=\"image\" Target=\"file:///pictures/my%20photo.png\" "
                    "TargetMode=\"External\"/>")));
  // "@" stands for an object. The space between them is the external picture, which has no object
  // of its own and is kept as a field with an empty result, so three objects remain for four runs.
  EXPECT_EQ(StoryText(doc), "@@ @\n");
  ASSERT_EQ(doc.Objects->Count, 3);
  const auto* inlinePicture = doc.Objects->Get<TDocObject>(0);
  // 1828800 EMU = 2 inches = 2880 twips, of a picture 150 twips wide: clamped to 1000 percent.
  EXPECT_EQ(inlinePicture->Params->ScaleX, 1000);
  const auto* vmlPicture = doc.Objects->Get<TDocObject>(1);
  // A width without a height: 72 points of a picture 150 twips wide, in its own proportions.
  EXPECT_EQ(vmlPicture->Params->ScaleX, 960);
  // The style gives no height, so the vertical scale follows the horizontal one: 72 points are
  // 1440 twips, and 1440 / 150 gives 960 percent.
  EXPECT_EQ(vmlPicture->Params->ScaleY, 960);
  EXPECT_TRUE(doc.Objects->Get<TDocObject>(2)->IsHorizontalRule());
  const TField* include = nullptr;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
    if (doc.Fields->Get<TField>(i)->Instruction.rfind(u"INCLUDEPICTURE", 0) == 0) include = doc.Fields->Get<TField>(i);
  ASSERT_NE(include, nullptr);
  // The linked address goes into the instruction decoded, with "%20" turned back into a space; the
  // quotation marks hold the file name together.
  EXPECT_EQ(include->Instruction, u"INCLUDEPICTURE \"file:///pictures/my photo.png\"");
}

// The content types give a default for "xml" and no entry for the main part, and the package has
// no relationships either. The reader must still find the text in "word/document.xml".
TEST_F(DocxReader, MainPartWithoutOverride) {
  const std::string doc1 = std::string("<w:document ") + Namespaces + "><w:body>" + para("found") + "</w:body></w:document>";
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(
      doc, MakeZip({{"[Content_Types].xml", "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
                    {"word/document.xml", doc1}})));
  EXPECT_EQ(StoryText(doc), "found\n");
}

// A document that binds the word-processing namespace to another prefix, or
// makes it the default namespace, reads as one written with "w:".
TEST_F(DocxReader, WordNamespaceUnderAnotherPrefix) {
  const std::string uri = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  struct TCase {
    const char* declaration;
    const char* prefix;
  } cases[] = {{"xmlns:ns0", "ns0:"}, {"xmlns", ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.declaration);
    // The markup is put together by hand because para and the Namespaces constant are tied to the
    // usual prefixes. An empty prefix yields elements without one, which belong to the default
    // namespace.
    const std::string x = c.prefix;
    // Attributes keep a prefix: unprefixed ones belong to no namespace.
    const std::string a = x.empty() ? "q:" : x;
    const std::string attrNs = x.empty() ? " xmlns:q=\"" + uri + "\"" : "";
    const std::string document =
        "<?xml version=\"1.0\"?><" + x + "document " + c.declaration + "=\"" + uri + "\"" + attrNs + "><" + x +
        "body><" + x + "p><" + x + "pPr><" + x + "pStyle " + a + "val=\"Strong\"/></" + x + "pPr><" + x + "r><" + x +
        "t>Hello</" + x + "t></" + x + "r></" + x + "p><" + x + "p><" + x + "r><" + x + "t>world</" + x + "t></" + x +
        "r></" + x + "p></" + x + "body></" + x + "document>";
    // This local string hides the helper function of the same name for the rest of the loop body.
    // It holds a part of its own, so the other prefix is tested there as well as in the main
    // document.
    const std::string styles = "<?xml version=\"1.0\"?><" + x + "styles " + c.declaration + "=\"" + uri + "\"" +
                               attrNs + "><" + x + "style " + a + "type=\"paragraph\" " + a + "styleId=\"Strong\"><" +
                               x + "name " + a + "val=\"Strong Para\"/><" + x + "rPr><" + x + "b/></" + x +
                               "rPr></" + x + "style></" + x + "styles>";
    const std::string type = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const std::string package = MakeZip(
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"" + type + "document.main+xml\"/><Override PartName=\"/word/styles.xml\" ContentType=\"" +
              type + "styles+xml\"/></Types>"},
         {"word/document.xml", document},
         {"word/styles.xml", styles}});
    TDoc doc(true);
    ASSERT_TRUE(LoadDocxBytes(doc, package));
    EXPECT_EQ(StoryText(doc), "Hello\nworld\n");
    const std::int32_t strong = doc.Styles->IndexOfName("Strong Para");
    ASSERT_GE(strong, 0);
    EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, strong);
    TCharFormat format;
    GetCharFormatInPar(doc, 0, 1, format);
    // Bold is set in the styles part and nowhere else, so it arrives only if the elements and the
    // attributes of both parts were recognised under the other prefix.
    EXPECT_EQ(format.Bold, 1);
  }
}
