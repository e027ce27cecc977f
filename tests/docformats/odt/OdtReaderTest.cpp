// The OpenDocument reader on packages that the tests zip from hand-written
// parts: values, styles, paragraphs and text, lists, notes, fields, frames,
// sections, master pages, tables; and on hostile packages.
#include <gtest/gtest.h>

#include <map>

#include "core/graphics/Picture.h"
#include "core/text/FontManager.h"
#include "core/settings/Options.h"
#include "document/model/AutoList.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/rtf/RtfPictureConversions.h"
#include "codecs/images/Png.h"
#include "formats/odt/OdtReaderState.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/odt/OdtPackage.h"
#include "tests/support/TestSupport.h"

using namespace docformatstest;
using namespace odttest;

namespace {

// Names dfOdt as the format, so these tests do not depend on the format being detected. The
// parameter hides odttest::Package inside this function, which is why packages are built by the
// callers.
std::unique_ptr<TDoc> loadOdt(const std::string& Package, bool* Ok = nullptr) {
  return LoadBytes(Package, dfOdt, Ok);
}

// Automatic goes into content.xml. Automatic styles that headers or page layouts need belong in
// StylesXml instead, through the second argument of Styles. With StylesXml empty the package has
// no styles.xml at all.
std::unique_ptr<TDoc> loadBody(const std::string& Body, const std::string& Automatic = "",
                               const std::string& StylesXml = "", bool* Ok = nullptr) {
  return loadOdt(Package(Content(Body, Automatic), StylesXml), Ok);
}

// The sizes are chosen to test relative values: "Bigger" is 150% of the 20 points of its parent
// "Big", so 30 points, while "Heading 2" is 130% of a parent that states no size and so falls back
// on the default of 12 points.
const char* const commonStyles =
    "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
    "<style:style style:name=\"Heading 2\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
    "<style:text-properties fo:font-size=\"130%\" fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"Big\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
    "<style:text-properties fo:font-size=\"20pt\"/></style:style>"
    "<style:style style:name=\"Bigger\" style:family=\"paragraph\" style:parent-style-name=\"Big\">"
    "<style:text-properties fo:font-size=\"150%\"/></style:style>"
    "<style:style style:name=\"Strong\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
    "</style:style>";

// The page layout "pm1" is only named here. A test that checks page sizes or margins has to define
// it among the automatic styles of the same styles.xml.
const char* const standardMaster =
    "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>";

// How many fields of each kind the document lists once its field index is
// rebuilt from the text (a field whose marks are gone is no longer listed).
std::map<std::int32_t, int> fieldKindsAfterRebuild(TDoc& Doc) {
  // Marking the index stale first makes the update rebuild it from the text, so the counts below
  // show what the text itself still bears out and not what the reader happened to put in the list.
  Doc.SetFlag(mfFieldIndexStale, true);
  Doc.UpdateFieldIndex();
  // Callers read the map with operator[], which gives 0 for a kind that is missing, so a lost
  // field shows up as a failed count.
  std::map<std::int32_t, int> kinds;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) ++kinds[Doc.Fields->Get<TField>(i)->Kind];
  return kinds;
}

// Makes an all-white picture in PNG form. The raster has 24 bits a pixel, so the inner loop runs
// over Width * 3 bytes of each row rather than over pixels.
std::string png(int Width, int Height) {
  EnsurePictureCodecs();
  TRaster r;
  r.Reset(Width, Height, 24, 1 << 20);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width * 3; ++x) r.Row(y)[x] = 255;
  return WritePng(r);
}

}  // namespace

// Checks the value parsers directly, without a package or a document.
TEST(OdtValues, LengthsColoursAndNumberLetters) {
  struct TCase {
    const char16_t* text;
    std::int32_t twips;
  };
  // Lengths come out in twips, 1440 to the inch: 10px is 150 at 96 pixels to the inch, and 0.1cm
  // is 56.7, rounded to 57. A percentage keeps its bare number, so the caller has to tell it from
  // a length. Text that is no number, and empty text, give 0.
  const TCase lengths[] = {{u"1in", 1440},   {u"2.54cm", 1440}, {u"12pt", 240}, {u"25.4mm", 1440},
                           {u"1pc", 240},    {u"10px", 150},    {u"-0.5in", -720}, {u"150%", 150},
                           {u"0.1cm", 57},   {u"abc", 0},       {u"", 0}};
  for (const TCase& c : lengths) EXPECT_EQ(odt::ReadOdtLength(c.text), c.twips) << WideToUtf8(c.text);
  // Colours keep red in the low byte, the reverse of the order in the XML: #FF0000 becomes
  // 0x0000FF. One bad digit, or a word in place of the digits, gives AutoColor and not a partly
  // read colour.
  EXPECT_EQ(odt::ReadOdtColour(u"#FF0000"), 0x0000FF);
  EXPECT_EQ(odt::ReadOdtColour(u"#0000ff"), 0xFF0000);
  EXPECT_EQ(odt::ReadOdtColour(u"#12345G"), AutoColor);
  EXPECT_EQ(odt::ReadOdtColour(u"transparent"), AutoColor);
  // The format letters map to 0 for "1", 1 for "a", 2 for "A", 3 for "i" and 4 for "I", so case
  // matters: it separates lower from upper letters and numerals.
  EXPECT_EQ(odt::ReadOdtNumberLetter(u"A"), 2);
  EXPECT_EQ(odt::ReadOdtNumberLetter(u"I"), 4);
  EXPECT_EQ(odt::ReadOdtNumberLetter(u"a"), 1);
  EXPECT_EQ(odt::ReadOdtNumberLetter(u"i"), 3);
  EXPECT_EQ(odt::ReadOdtNumberLetter(u"1"), 0);
  // Halves are rounded away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Plain integer
  // division would give 2 and -2, and adding a half before dividing would treat negative indents
  // differently from positive ones.
  EXPECT_EQ(odt::MulDivRound(5, 1, 2), 3);
  EXPECT_EQ(odt::MulDivRound(-5, 1, 2), -3);
}

// Covers the inline elements of a paragraph: those that turn into characters, those whose content
// is kept, and those that leave nothing in the text.
TEST(OdtReader, ParagraphsHeadingsAndText) {
  TQuietScope quiet;
  const std::string body =
      "<text:h text:outline-level=\"2\">Title</text:h>"
      "<text:p text:outline-level=\"12\">Deep</text:p>"
      "<text:p>a<text:s text:c=\"3\"/>b<text:s text:c=\"0\"/>c<text:s/>d<text:tab/>e<text:line-break/>f</text:p>"
      "<text:p><text:span text:style-name=\"Strong\">bold</text:span> plain</text:p>"
      "<text:p>seq <text:sequence text:name=\"Figure\">7</text:sequence> "
      "<text:user-field-get text:name=\"x\">value</text:user-field-get> "
      "<text:meta>kept</text:meta> <text:ruby><text:ruby-base>base</text:ruby-base>"
      "<text:ruby-text>note</text:ruby-text></text:ruby> "
      "<text:soft-page-break/><office:annotation><text:p>comment</text:p></office:annotation>end</text:p>"
      "<text:p>&#x4E2D;&#x6587; caf\u00e9</text:p>";
  bool ok = false;
  auto doc = loadBody(body, "", Styles(commonStyles, "", standardMaster), &ok);
  ASSERT_TRUE(ok);
  // StoryTexts shows control characters as their codes: <2> ends a paragraph, <9> is a tab and <7>
  // a line break. A text:s with a count of 3 gives three blanks, with 0 none, and without a count
  // one. Of a ruby only the base stays, and the annotation's comment and the soft page break add
  // nothing.
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"Title<2>", "Deep<2>", "a   bc d<9>e<7>f<2>",
                                                         "bold plain<2>", "seq 7 value kept base end<2>",
                                                         "\u4E2D\u6587 caf\u00e9<2>"}));
  // A text:h of level 2 without a style takes "Heading 2"; a text:p is body text.
  const TParFormat& h = doc->GetPar(0)->ParFormat();
  // Outline levels count from 0 in the model, so level 2 of the file is 1 here, and 9 marks body
  // text.
  EXPECT_EQ(h.OutlineLevel, 1);
  EXPECT_EQ(doc->Styles->GetStyle(h.StyleIndex)->Name, "Heading 2");
  EXPECT_EQ(FormatAt(*doc, 0, 0).Bold, 1);
  // Sizes are in half points: 130% of 24 is 31.2, kept as 31.
  EXPECT_EQ(FormatAt(*doc, 0, 0).Size, 31);  // 130 % of 12 points
  // "Deep" claims level 12, but an outline level on a text:p does not make it a heading.
  EXPECT_EQ(doc->GetPar(1)->ParFormat().OutlineLevel, 9);
  EXPECT_EQ(doc->GetPar(2)->ParFormat().OutlineLevel, 9);
  // Offset 0 lies in the span and offset 5 is the "p" of "plain", so the bold of the text style
  // ends with the span.
  EXPECT_EQ(FormatAt(*doc, 3, 0).Bold, 1);
  EXPECT_EQ(FormatAt(*doc, 3, 5).Bold, 0);
}

// Both parts define an automatic style "P1" with different formatting. The names are local to
// their part: a reader with one table for both would let one definition overwrite the other and
// format the body like the header, or the reverse.
TEST(OdtReader, StylesResolvePercentagesAndAutomaticStylesPerPart) {
  TQuietScope quiet;
  const std::string automaticBody =
      "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Bigger\">"
      "<style:paragraph-properties fo:text-align=\"center\" fo:margin-left=\"1in\"/></style:style>";
  const std::string automaticStyles =
      "<style:style style:name=\"P1\" style:family=\"paragraph\">"
      "<style:paragraph-properties fo:text-align=\"end\"/><style:text-properties fo:font-style=\"italic\"/>"
      "</style:style><style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
      "fo:page-height=\"11in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\" fo:margin-top=\"0.5in\" "
      "fo:margin-bottom=\"0.5in\"/><style:header-style><style:header-footer-properties fo:min-height=\"0.2in\" "
      "fo:margin-bottom=\"0.1in\"/></style:header-style></style:page-layout>";
  // The header's paragraph sits in styles.xml, so its "P1" is the right-aligned italic one and not
  // the centred one of content.xml.
  const std::string masters =
      "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
      "<style:header><text:p text:style-name=\"P1\">head</text:p></style:header></style:master-page>";
  bool ok = false;
  auto doc = loadBody("<text:p text:style-name=\"P1\">body</text:p>", automaticBody,
                      Styles(commonStyles, automaticStyles, masters), &ok);
  ASSERT_TRUE(ok);
  // Story 3 holds the header text. Its paragraph count has to be right before GetStoryFirstPar(3)
  // can be used to find the header's paragraph.
  ASSERT_EQ(doc->StoryParCounts[3], 1);
  TPar* body = doc->GetPar(0);
  TPar* header = doc->GetPar(doc->GetStoryFirstPar(3));
  EXPECT_EQ(ParText(header), "head<2>");
  // Each part's "P1" gives its own formatting.
  EXPECT_EQ(body->ParFormat().Alignment, 1);
  // The indent of 1in is 1440 twips. Alignment is 1 for centre and 2 for the right side, which
  // "end" stands for here.
  EXPECT_EQ(body->ParFormat().LeftIndent, 1440);
  EXPECT_EQ(header->ParFormat().Alignment, 2);
  EXPECT_EQ(FormatAt(*doc, doc->GetStoryFirstPar(3), 0).Italic, 1);
  EXPECT_EQ(FormatAt(*doc, 0, 0).Italic, 0);
  // 150 % of the parent's 20 points; the paragraph carries its parent's style.
  EXPECT_EQ(FormatAt(*doc, 0, 0).Size, 60);
  // "P1" adds no style to the model under its own name: its properties become direct formatting on
  // top of "Bigger".
  EXPECT_EQ(doc->Styles->GetStyle(body->ParFormat().StyleIndex)->Name, "Bigger");
  // Header spacing: the header sits at the top margin, the text below it.
  const TSection* s = doc->Sections->Get<TSection>(0);
  // The page's top margin of 0.5in is 720 twips and becomes the distance of the header from the
  // edge.
  EXPECT_EQ(s->PageParams.HeaderDistance, 720);
  // The text starts lower by the header's minimum height of 0.2in, 288 twips. The 0.1in below the
  // header, 144 twips, is not added to that.
  EXPECT_EQ(s->PageParams.TopMargin, 720 + 288);
  EXPECT_EQ(s->PageParams.PageWidth, 12240);
  ASSERT_NE(s->HeadersFooters[hfOddHeader], nullptr);
}

// Producers encode what a style name may not hold ("_20_" for a blank), and
// the name is UTF-8: the model keeps the name as it is shown.
TEST(OdtReader, StyleNamesAreDecoded) {
  TQuietScope quiet;
  // Each code is a hexadecimal character number between underscores. "A_28_b_29__5f_c" is read as
  // A, "(" from 28, b, ")" from 29, "_" from 5f, and c, giving "A(b)_c". The double underscore is
  // the end of one code and the start of the next, so replacing underscores one by one would break
  // the name.
  const std::string styles =
      "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
      "<style:style style:name=\"Heading_20_2\" style:family=\"paragraph\"/>"
      "<style:style style:name=\"Titre_20_centr\xC3\xA9\" style:display-name=\"Titre centr\xC3\xA9\" "
      "style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/></style:style>"
      "<style:style style:name=\"A_28_b_29__5f_c\" style:family=\"paragraph\"/>";
  bool ok = false;
  // The paragraphs refer to their styles by the encoded names, so the lookup has to work with
  // these even though the model stores the decoded ones.
  auto doc = loadBody("<text:p text:style-name=\"Heading_20_2\">one</text:p>"
                      "<text:p text:style-name=\"Titre_20_centr\xC3\xA9\">two</text:p>"
                      "<text:p text:style-name=\"A_28_b_29__5f_c\">three</text:p>",
                      "", Styles(styles), &ok);
  ASSERT_TRUE(ok);
  // Style names are single-byte text in the model: the two bytes C3 A9 of the file's UTF-8 become
  // the one byte E9. The styles without a display name of their own show the decoded name.
  const std::pair<const char*, const char*> expected[] = {
      {"Heading 2", "Heading 2"}, {"Titre centr\xE9", "Titre centr\xE9"}, {"A(b)_c", "A(b)_c"}};
  for (std::int32_t p = 0; p < 3; ++p) {
    const TStyle* style = doc->Styles->GetStyle(doc->GetPar(p)->ParFormat().StyleIndex);
    ASSERT_NE(style, nullptr) << p;
    EXPECT_EQ(style->Name, expected[p].first) << p;
    EXPECT_EQ(style->DisplayName, expected[p].second) << p;
  }
  // The centring comes from the style, which shows that the paragraph found the definition itself
  // and not just a style of the right name.
  EXPECT_EQ(doc->GetPar(1)->ParFormat().Alignment, 1);
}

// A package without its "mimetype" member, as some converters write it: the
// manifest says what it is, and it opens as a text document.
TEST(OdtReader, APackageWithoutMimetypeOpens) {
  TQuietScope quiet;
  // Loads through LoadDocument from a file and sets no format in the options, unlike loadOdt, so
  // that the reader has to find out the type by itself.
  TDoc doc(true);
  doc.EnsureFinalMark = 1;
  TDocOpeningOptions o;
  // The package comes from the source tree, so the test needs the fixtures at hand when it runs.
  o.FileName = (testsupport::SourceDir() / "tests/fixtures/held-out/no-mimetype.odt").string();
  ASSERT_TRUE(LoadDocument(doc, o));
  EXPECT_EQ(doc.Format, dfOdt);
  // ParText gives UTF-8, hence the two bytes for the accented letter here and the single byte E9
  // in the style name below.
  EXPECT_EQ(ParText(doc.GetPar(0)), "Un titre centr\xC3\xA9<2>");
  const TStyle* style = doc.Styles->GetStyle(doc.GetPar(0)->ParFormat().StyleIndex);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->DisplayName, "Titre centr\xE9");
  EXPECT_EQ(doc.GetPar(0)->ParFormat().Alignment, 1);
}

// Three kinds of note mark: an automatic number, a label given by the file, and an empty label on
// a note whose body is empty too.
TEST(OdtReader, NotesWithAutomaticNumbersAndLabels) {
  TQuietScope quiet;
  const std::string body =
      "<text:p>One<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
      "<text:note-body><text:p>first note</text:p></text:note-body></text:note>"
      " two<text:note text:note-class=\"endnote\"><text:note-citation text:label=\"*\">*</text:note-citation>"
      "<text:note-body><text:p>second</text:p></text:note-body></text:note>"
      " three<text:note text:note-class=\"footnote\"><text:note-citation text:label=\"\"/>"
      "<text:note-body/></text:note></text:p>";
  bool ok = false;
  auto doc = loadBody(body, "", "", &ok);
  ASSERT_TRUE(ok);
  // Story 0 is the main text, 1 the footnotes and 2 the endnotes. An automatic number is the
  // character <17>, while a label stands in the text as written. The empty label turns into "?",
  // so that the reference still has a character to hold on to.
  EXPECT_EQ(StoryTexts(*doc, 0), (std::vector<std::string>{"One<17> two* three?<2>"}));
  // A note without any content still gets a paragraph of its own, with its mark and a closing
  // paragraph mark; the third reference would otherwise have no text to lead to.
  EXPECT_EQ(StoryTexts(*doc, 1), (std::vector<std::string>{"<17>first note<2>", "? <2>"}));
  EXPECT_EQ(StoryTexts(*doc, 2), (std::vector<std::string>{"*second<2>"}));
  int automatic = 0, references = 0;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
    const auto* f = doc->Fields->Get<TField>(i);
    if (f->Kind != FieldKindNoteReference) continue;
    ++references;
    // Only the first note counts as numbered automatically. The presence of text:label decides
    // this, even when the label is empty, and not whether the citation looks like a number.
    if (f->NoteFlags & nfAutoNumbered) ++automatic;
    // Each reference in the main text has to be tied to the field of its note text, whatever its
    // kind of mark.
    ASSERT_NE(f->NoteText, nullptr);
  }
  EXPECT_EQ(references, 3);
  EXPECT_EQ(automatic, 1);
  // Offset 3 is the note's mark just after "One" and is raised; the blank at offset 4 is back to
  // normal, so the raised script must not leak into the text that follows.
  EXPECT_EQ(FormatAt(*doc, 0, 3).Script, 1);
  EXPECT_EQ(FormatAt(*doc, 0, 4).Script, 0);
}

// Text straight in a note body, outside any text:p, still follows the note's
// mark and ends with a paragraph mark; the note keeps all its fields.
TEST(OdtReader, TextStraightInANoteBodyKeepsTheMark) {
  TQuietScope quiet;
  // The words stand directly in text:note-body, so no text:p is there to open the note's paragraph
  // or close it.
  const std::string body =
      "<text:p>One<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
      "<text:note-body>loose text</text:note-body></text:note> two</text:p>";
  bool ok = false;
  auto doc = loadBody(body, "", "", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(StoryTexts(*doc, 1), (std::vector<std::string>{"<17>loose text<2>"}));
  // A note is made of three fields: the reference in the main text, and in the note story the mark
  // and the text. The rebuild keeps a field only while its mark is in the text, so a count of 1
  // for each shows that the note is complete.
  std::map<std::int32_t, int> kinds = fieldKindsAfterRebuild(*doc);
  EXPECT_EQ(kinds[FieldKindNoteReference], 1);
  EXPECT_EQ(kinds[FieldKindNoteText], 1);
  EXPECT_EQ(kinds[FieldKindNoteMark], 1);
}

// Checks which paragraphs share one list object, and how the level definitions of a list style are
// translated.
TEST(OdtReader, ListsContinueAndBuildTheirLevels) {
  TQuietScope quiet;
  // The levels are written in the order 1, 3, 2, 4 on purpose: text:level decides the slot, not
  // the position in the file. Level 1 uses the newer label alignment, while level 3 uses the older
  // spacing.
  const std::string automatic =
      "<text:list-style style:name=\"L1\">"
      "<text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" style:num-format=\"1\">"
      "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
      "<style:list-level-label-alignment text:label-followed-by=\"space\" fo:margin-left=\"0.5in\" "
      "fo:text-indent=\"-0.25in\"/></style:list-level-properties></text:list-level-style-number>"
      "<text:list-level-style-number text:level=\"3\" style:num-format=\"a\" text:display-levels=\"3\" "
      "text:start-value=\"4\"><style:list-level-properties text:space-before=\"1in\"/>"
      "</text:list-level-style-number>"
      "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"\u2022\"/>"
      "<text:list-level-style-image text:level=\"4\" xlink:href=\"Pictures/dot.png\"/>"
      "</text:list-style>";
  // The inner list names no style and takes that of the list around it. Of the later lists, one
  // continues the numbering, one continues the list "a" by its id, and the last names "L1" again
  // without asking to continue anything.
  const std::string body =
      "<text:list xml:id=\"a\" text:style-name=\"L1\"><text:list-item><text:p>one</text:p>"
      "<text:list><text:list-item><text:p>bullet</text:p></text:list-item></text:list></text:list-item>"
      "<text:list-header><text:p>header</text:p></text:list-header></text:list>"
      "<text:p>between</text:p>"
      "<text:list text:continue-numbering=\"true\" text:style-name=\"L1\"><text:list-item><text:p>two</text:p>"
      "</text:list-item></text:list>"
      "<text:list text:continue-list=\"a\"><text:list-item><text:p>three</text:p></text:list-item></text:list>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:list><text:list-item><text:list><text:list-item>"
      "<text:p>deep</text:p></text:list-item></text:list></text:list-item></text:list></text:list-item></text:list>";
  bool ok = false;
  auto doc = loadOdt(Package(Content(body, automatic), "", {{"Pictures/dot.png", png(4, 4)}}), &ok);
  ASSERT_TRUE(ok);
  // The paragraphs in order are one, bullet, header, between, two, three and deep; the indexes
  // below rely on this.
  ASSERT_EQ(doc->GetParCount(), 7);
  const TAutoList* first = doc->GetPar(0)->GetList();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(doc->GetPar(0)->ParFormat().ListLevel, 0);
  EXPECT_EQ(doc->GetPar(0)->ParFormat().LeftIndent, 720);
  EXPECT_EQ(doc->GetPar(0)->ParFormat().FirstIndent, -360);
  // A nested list is not a list of its own but a deeper level of the same object, so "bullet"
  // shares the list and has level 1, counted from 0.
  EXPECT_EQ(doc->GetPar(1)->GetList(), first);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().ListLevel, 1);
  EXPECT_EQ(doc->GetPar(2)->GetList(), nullptr);  // the list header takes no list
  EXPECT_EQ(doc->GetPar(3)->GetList(), nullptr);
  EXPECT_EQ(doc->GetPar(4)->GetList(), first);  // continued numbering
  EXPECT_EQ(doc->GetPar(5)->GetList(), first);  // continued list
  const TAutoList* other = doc->GetPar(6)->GetList();
  ASSERT_NE(other, nullptr);
  // Using the same style is not enough to continue a list: without one of the two attributes a new
  // list begins, with its own numbering.
  EXPECT_NE(other, first);
  // "deep" sits three lists down, with no text at the two outer levels, and still lands on level
  // 2.
  EXPECT_EQ(doc->GetPar(6)->ParFormat().ListLevel, 2);
  // The older positioning mode adds its indent to the paragraph's.
  EXPECT_EQ(doc->GetPar(6)->ParFormat().LeftIndent, 1440);
  const TListLevel& l1 = first->LevelDefs[0];
  // In LevelText a character with a value from 0 up stands for the number of that level, and the
  // others are literal. Level 0 is thus a NUL, so the expected string needs its length given:
  // without it the constructor would stop at once and compare with an empty string.
  EXPECT_EQ(l1.LevelText, std::u16string(u"\u0000.", 2));
  EXPECT_EQ(l1.Follow, ListFollowSpace);
  const TListLevel& l2 = first->LevelDefs[1];
  // LevelDefs[1] is the bullet, although it was the third level in the file.
  EXPECT_EQ(l2.NumberStyle, nsFirstBullet);
  EXPECT_EQ(l2.LevelText, u"\u2022");
  const TListLevel& l3 = first->LevelDefs[2];
  EXPECT_EQ(l3.NumberStyle, nsLowerLetter);
  // Showing three levels joins the numbers of levels 0, 1 and 2 with dots, five characters in all.
  // The style gives no suffix here, so nothing follows the last number.
  EXPECT_EQ(l3.LevelText, std::u16string(u"\u0000.\u0001.\u0002", 5));
  EXPECT_EQ(l3.StartAt, 4);
  const TListLevel& l4 = first->LevelDefs[3];
  // A picture level has both: a reference to the picture, and a bullet character as its text.
  EXPECT_NE(l4.PictureBullet, 0);
  EXPECT_EQ(l4.LevelText, u"\uF0B7");
}

// Two things are checked together: the indents of the older positioning mode, and that blanks and
// line ends in meta.xml do not end up in the text.
TEST(OdtReader, BulletsOfTheOlderModeHangAndMetadataAddsNoParagraph) {
  TQuietScope quiet;
  // The label starts 0.25 inches in and takes 0.25 inches: the text, and its
  // wrapped lines, start at 0.5 inches, the label's tab reaching them.
  const std::string automatic =
      "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" "
      "text:bullet-char=\"\u2022\"><style:list-level-properties text:space-before=\"0.25in\" "
      "text:min-label-width=\"0.25in\"/></text:list-level-style-bullet></text:list-style>";
  const std::string body =
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>one</text:p><text:p>more of one</text:p>"
      "</text:list-item><text:list-item><text:p>two</text:p></text:list-item></text:list>";
  // A meta part written with line ends and indents, as most programs write it.
  const std::string meta = std::string("<?xml version=\"1.0\"?>\n<office:document-meta") + Namespaces +
                           ">\n  <office:meta>\n    <dc:title>Bullets</dc:title>\n  </office:meta>\n"
                           "</office:document-meta>\n";
  bool ok = false;
  // meta.xml goes in as a stored entry beside the deflated content.xml, so the package mixes both
  // methods.
  auto doc = loadOdt(Package(Content(body, automatic), "", {{"meta.xml", meta}}), &ok);
  ASSERT_TRUE(ok);
  // The line ends and indents around dc:title would show here as additional paragraphs if the text
  // of the metadata were taken for body text.
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"one<2>", "more of one<2>", "two<2>"}));
  EXPECT_EQ(doc->Props.Title, u"Bullets");
  const TAutoList* list = doc->GetPar(0)->GetList();
  ASSERT_NE(list, nullptr);
  // This mode has no attribute saying what follows the label, and the expected answer is a tab.
  EXPECT_EQ(list->LevelDefs[0].Follow, ListFollowTab);
  // Left is 0.25in + 0.25in = 720 twips, and the first line goes back by the label's width, 360.
  struct {
    std::int32_t par, left, first;
  } indents[] = {{0, 720, -360}, {1, 720, 0}, {2, 720, -360}};  // a second paragraph of an item has no label
  for (const auto& c : indents) {
    EXPECT_EQ(doc->GetPar(c.par)->ParFormat().LeftIndent, c.left) << c.par;
    EXPECT_EQ(doc->GetPar(c.par)->ParFormat().FirstIndent, c.first) << c.par;
  }
}

// A table of four columns with a cell spanning two columns and one spanning two rows, so that cell
// indexes and grid columns differ between the rows.
TEST(OdtReader, TablesKeepTheirCellsBackgroundsBordersAndSpans) {
  TQuietScope quiet;
  // Four columns of 1in make up the 4in of the table, so the column widths and the table width
  // agree and no scaling blurs the expected edges.
  const std::string automatic =
      "<style:style style:name=\"T\" style:family=\"table\"><style:table-properties style:width=\"4in\" "
      "table:align=\"center\"/></style:style>"
      "<style:style style:name=\"T.A\" style:family=\"table-column\"><style:table-column-properties "
      "style:column-width=\"1in\"/></style:style>"
      "<style:style style:name=\"T.R\" style:family=\"table-row\"><style:table-row-properties "
      "style:min-row-height=\"0.5in\"/></style:style>"
      "<style:style style:name=\"T.red\" style:family=\"table-cell\"><style:table-cell-properties "
      "fo:background-color=\"#ff0000\" fo:border=\"0.5pt solid #000000\" fo:padding=\"0.1in\"/></style:style>"
      "<style:style style:name=\"T.blue\" style:family=\"table-cell\"><style:table-cell-properties "
      "fo:background-color=\"#0000ff\" fo:border-bottom=\"1.5pt double #00ff00\" fo:border-top=\"none\" "
      "style:vertical-align=\"middle\"/></style:style>";
  const std::string body =
      "<text:p>before</text:p>"
      "<table:table table:style-name=\"T\"><table:table-column table:style-name=\"T.A\" "
      "table:number-columns-repeated=\"4\"/>"
      "<table:table-header-rows><table:table-row table:style-name=\"T.R\">"
      "<table:table-cell table:style-name=\"T.red\"><text:p>A1</text:p></table:table-cell>"
      "<table:table-cell table:style-name=\"T.blue\" table:number-columns-spanned=\"2\"><text:p>B1</text:p>"
      "</table:table-cell><table:covered-table-cell/>"
      "<table:table-cell table:number-rows-spanned=\"2\"><text:p>D1</text:p></table:table-cell>"
      "</table:table-row></table:table-header-rows>"
      "<table:table-row><table:table-cell/><table:table-cell table:number-columns-repeated=\"2\"><text:p>x</text:p>"
      "</table:table-cell><table:covered-table-cell/></table:table-row>"
      "</table:table><text:p>after</text:p>";
  bool ok = false;
  auto doc = loadBody(body, automatic, "", &ok);
  ASSERT_TRUE(ok);
  // <4> ends a cell and <5> a row. The covered cell beside "B1" gives no cell, since the spanning
  // cell takes its place. The covered cell below "D1" does give an empty one, because a span over
  // rows is kept as one cell per row. The repeated cell is written out twice.
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"before<2>", "A1<4>", "B1<4>", "D1<4>", "<5>", "<4>", "x<4>",
                                                       "x<4>", "<4>", "<5>", "after<2>"}));
  ASSERT_EQ(doc->TableRows->Count, 2);
  const auto& head = *doc->TableRows->Get<TTableRow>(0);
  const auto& second = *doc->TableRows->Get<TTableRow>(1);
  // Three cells for four columns in the first row, as "B1" takes two of them; the second row has
  // all four.
  ASSERT_EQ(GetTableRowCellCount(head), 3);
  ASSERT_EQ(GetTableRowCellCount(second), 4);
  // The header flag comes from the table:table-header-rows around the row and not from the row's
  // style. The height of 0.5in is 720 twips, and 1 is centred alignment.
  EXPECT_EQ(head.Values[trHeaderRow], 1);
  EXPECT_EQ(head.Values[trHeight], 720);
  EXPECT_EQ(head.Values[trAlignment], 1);
  // Cell edges follow the columns, the spanned cell taking two.
  const std::int32_t headRights[] = {1440, 4320, 5760}, secondRights[] = {1440, 2880, 4320, 5760};
  // Edges are measured from the row's own left, because a centred table does not start at the
  // text's margin.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetTableCellRight(head, i) - GetTableRowLeft(head), headRights[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetTableCellRight(second, i) - GetTableRowLeft(second), secondRights[i]) << i;
  // The colours are in the model's order with red in the low byte, so the red cell gives 0x0000FF
  // and the blue one 0xFF0000.
  EXPECT_EQ(TableCellValue(head, 0, tcBackground), 0x0000FF);
  EXPECT_EQ(TableCellValue(head, 1, tcBackground), 0xFF0000);
  // A padding of 0.1in is 144 twips.
  EXPECT_EQ(TableCellValue(head, 0, tcPadLeft), 144);
  EXPECT_EQ(TableCellValue(head, 1, tcVertAlign), 1);
  // A cell holds its borders as consecutive records of BorderRecordSize values from tcBorders on,
  // one for each side. Side 1 is the top and side 3 the bottom, as the checks on the blue cell
  // show.
  auto border = [](const TTableRow& Row, int Cell, int Side, int Field) {
    return TableCellValue(Row, Cell, tcBorders + Side * BorderRecordSize + Field);
  };
  EXPECT_EQ(border(head, 0, 3, brStyle), 1);
  // Border widths are in twips too: 0.5pt is 10 and 1.5pt is 30.
  EXPECT_EQ(border(head, 0, 3, brWidth), 10);
  EXPECT_EQ(border(head, 1, 3, brWidth), 30);
  EXPECT_EQ(border(head, 1, 3, brColor), 0x00FF00);
  // A border given as "none" is stored as style 255, so it stays a statement of its own.
  EXPECT_EQ(border(head, 1, 1, brStyle), 255);
  // The cell spanning two rows goes on as a merged cell below.
  EXPECT_EQ(GetTableCellMerge(head, 2), cmMergedFirst);
  // The merged cell is index 2 above and index 3 here: both lie in the fourth column, but the row
  // above has one cell fewer because of its column span.
  EXPECT_EQ(GetTableCellMerge(second, 3), cmMergedContinue);
  // Paragraphs 1 to 9 are the cell and row ends of both rows; 0 and 10 are "before" and "after",
  // and the last one must have left the table again.
  for (std::int32_t i = 1; i <= 9; ++i) EXPECT_EQ(doc->GetPar(i)->ParFormat().InTable, 1) << i;
  EXPECT_EQ(doc->GetPar(10)->ParFormat().InTable, 0);
}

// Fields keep the result text that the file gives and gain an instruction, so the test looks at
// both.
TEST(OdtReader, FieldsHyperlinksAndBookmarks) {
  TQuietScope quiet;
  // The parts of a date style become the picture of the DATE instruction in the order they stand
  // in, literal text included: a long day gives "dd", and the point and the blank are carried over
  // as they are.
  const std::string automatic =
      "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/><number:text>.</number:text>"
      "<number:month number:textual=\"true\"/><number:text> </number:text><number:year/></number:date-style>";
  const std::string body =
      "<text:p><text:bookmark-start text:name=\"b1\"/>Page <text:page-number style:num-format=\"i\">iv</text:page-number>"
      " of <text:page-count/> <text:date style:data-style-name=\"N1\">1.May 2020</text:date>"
      "<text:bookmark-end text:name=\"b1\"/> <text:a xlink:href=\"http://example.org/x#frag\">link</text:a>"
      "<text:bookmark text:name=\"here\"/></text:p>";
  bool ok = false;
  auto doc = loadBody(body, automatic, "", &ok);
  ASSERT_TRUE(ok);
  // Three blanks follow "of": one on each side of the page count, and one that stands for the
  // empty field itself, so that a field without a stored result still has a character.
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"Page iv of   1.May 2020 link<2>"}));
  std::vector<std::u16string> instructions, bookmarks;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
    const auto* f = doc->Fields->Get<TField>(i);
    if (f->Kind == FieldKindCode) instructions.push_back(f->Instruction);
    if (f->Kind == FieldKindBookmark) bookmarks.push_back(f->Instruction);
  }
  // The number format "i" turns into the roman switch. The address is split at its "#", the first
  // part becoming the target and the rest the \l argument.
  EXPECT_EQ(instructions, (std::vector<std::u16string>{u"PAGE \\* roman", u"NUMPAGES", u"DATE \\@ \"dd.MMMM yyyy\"",
                                                       u"HYPERLINK \"http://example.org/x\" \\l \"frag\""}));
  // The pair of start and end elements gives one bookmark, and so does the single text:bookmark
  // that marks just a point.
  EXPECT_EQ(bookmarks, (std::vector<std::u16string>{u"b1", u"here"}));
  // The link takes the options' hyperlink look; the text after it does not.
  const std::int32_t link = static_cast<std::int32_t>(StoryTexts(*doc)[0].find("link"));
  EXPECT_EQ(FormatAt(*doc, 0, link).Underline, Options.Edit.HLinkULine);
  // The expected look is read from Options and not written as constants, so the test holds for
  // other settings as well.
  EXPECT_EQ(FormatAt(*doc, 0, link).Color, Options.Edit.HLinkColor);
  EXPECT_EQ(FormatAt(*doc, 0, 0).Underline, 0);
}

// The links of a table of contents point at "#__RefHeading__..." names that no bookmark in this
// body carries, so the reader has to connect them with the headings itself.
TEST(OdtReader, TableOfContentsLinksToHeadingsAndChapterFields) {
  TQuietScope quiet;
  const std::string styles =
      "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
      "<style:style style:name=\"Heading 1\" style:family=\"paragraph\" style:default-outline-level=\"1\"/>";
  const std::string body =
      "<text:table-of-content><text:table-of-content-source text:outline-level=\"2\"/><text:index-body>"
      "<text:p><text:a xlink:href=\"#__RefHeading__1_1|outline\">First</text:a></text:p>"
      "<text:p><text:a xlink:href=\"#__RefHeading__2_2|outline\">Second</text:a></text:p>"
      "</text:index-body></text:table-of-content>"
      "<text:h text:style-name=\"Heading 1\" text:outline-level=\"1\">First</text:h><text:p>text "
      "<text:chapter text:display=\"name\" text:outline-level=\"1\">First</text:chapter></text:p>"
      "<text:h text:style-name=\"Heading 1\" text:outline-level=\"1\">Second</text:h>";
  bool ok = false;
  auto doc = loadBody(body, "", Styles(styles), &ok);
  ASSERT_TRUE(ok);
  std::vector<std::u16string> instructions;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
    const auto* f = doc->Fields->Get<TField>(i);
    if (f->Kind == FieldKindCode) instructions.push_back(f->Instruction);
  }
  // The links lead to bookmarks "h1" and "h2", which the reader makes for the headings. The
  // chapter field becomes a STYLEREF to "Heading 1", the style whose default outline level is the
  // field's level 1.
  EXPECT_EQ(instructions, (std::vector<std::u16string>{u"TOC \\h \\o \"1-9\"", u"HYPERLINK \\l \"h1\"",
                                                       u"HYPERLINK \\l \"h2\"", u"STYLEREF \"Heading 1\""}));
  // A link instruction alone is not enough: the bookmarks it names have to be in the document, or
  // the link would lead nowhere.
  EXPECT_NE(FindBookmark(*doc, u"h1"), nullptr);
  EXPECT_NE(FindBookmark(*doc, u"h2"), nullptr);
}

// Names of bookmarks are looked up while the notes and the links of a table
// of contents are read, before the note stories join the document: that must
// not rebuild the field index, which would drop the fields of the notes (and,
// inside a note, those of the main text) from the document's list.
TEST(OdtReader, NotesKeepTheirFieldsBesideBookmarksAndContentsLinks) {
  TQuietScope quiet;
  const std::string styles =
      "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
      "<style:style style:name=\"Heading 1\" style:family=\"paragraph\" style:default-outline-level=\"1\"/>";
  // Brings together what looks up bookmark names: a contents link read before its heading, an
  // ordinary link, and a bookmark inside a note body while that note is still being read.
  const std::string body =
      "<text:table-of-content><text:index-body>"
      "<text:p><text:a xlink:href=\"#__RefHeading__1_1|outline\">First</text:a></text:p>"
      "</text:index-body></text:table-of-content>"
      "<text:h text:style-name=\"Heading 1\" text:outline-level=\"1\">First</text:h>"
      "<text:p>see <text:a xlink:href=\"https://example.org/\">here</text:a> and a note"
      "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
      "<text:p>noted<text:bookmark text:name=\"inside\"/></text:p></text:note-body></text:note></text:p>";
  bool ok = false;
  auto doc = loadBody(body, "", Styles(styles), &ok);
  ASSERT_TRUE(ok);
  // The counts are taken after a rebuild, so a field passes only when its marks are in the text
  // and its story belongs to the document.
  std::map<std::int32_t, int> kinds = fieldKindsAfterRebuild(*doc);
  EXPECT_EQ(kinds[FieldKindNoteReference], 1);
  EXPECT_EQ(kinds[FieldKindNoteText], 1);
  EXPECT_EQ(kinds[FieldKindNoteMark], 1);
  EXPECT_EQ(kinds[FieldKindBookmark], 2);  // "inside" and the heading's "h1"
  EXPECT_EQ(kinds[FieldKindCode], 3);      // TOC and two links
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
    const auto* f = doc->Fields->Get<TField>(i);
    // The reference holds a pointer to the field of its note text. That field must still be in the
    // document's list; a matching count alone would not show that it is the same one.
    if (f->Kind == FieldKindNoteReference) { EXPECT_TRUE(doc->Fields->ContainsItem(f->NoteText)); }
  }
  EXPECT_NE(FindBookmark(*doc, u"inside"), nullptr);
  EXPECT_NE(FindBookmark(*doc, u"h1"), nullptr);
}

// One document with a picture, a text box, a table that breaks the page and a section in columns,
// since the breaks between them depend on one another.
TEST(OdtReader, FramesTablesSectionsAndMasterPages) {
  TQuietScope quiet;
  const std::string automatic =
      "<style:style style:name=\"Sect1\" style:family=\"section\"><style:section-properties>"
      "<style:columns fo:column-count=\"2\" fo:column-gap=\"0.5in\"><style:column style:rel-width=\"1*\"/>"
      "<style:column style:rel-width=\"3*\"/></style:columns></style:section-properties></style:style>"
      "<style:style style:name=\"T1\" style:family=\"table\"><style:table-properties fo:break-before=\"page\"/>"
      "</style:style>";
  const std::string body =
      "<text:p>picture <draw:frame svg:width=\"10px\" svg:height=\"1px\"><draw:image "
      "xlink:href=\"Pictures/a.png\"/></draw:frame><draw:frame svg:width=\"1in\" svg:height=\"1in\">"
      "<draw:text-box><text:p>boxed</text:p></draw:text-box></draw:frame></text:p>"
      "<table:table table:style-name=\"T1\"><table:table-column/><table:table-row><table:table-cell>"
      "<text:p>cell 1</text:p></table:table-cell><table:table-cell><text:p>cell 2</text:p></table:table-cell>"
      "</table:table-row></table:table>"
      "<text:section text:name=\"S\" text:style-name=\"Sect1\"><text:p>in section</text:p></text:section>";
  const std::string pageLayout =
      "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
      "fo:page-height=\"11in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\"/></style:page-layout>";
  bool ok = false;
  auto doc = loadOdt(Package(Content(body, automatic), Styles("", pageLayout, standardMaster),
                             {{"Pictures/a.png", png(1, 1)}}),
                     &ok);
  ASSERT_TRUE(ok);
  // The table is a row of two cells; the empty paragraph after it holds the
  // break before the text section, which a row end cannot hold.
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"picture <10><2>", "boxed<3>", "cell 1<4>", "cell 2<4>", "<5>",
                                                       "<3>", "in section<2>"}));
  // Only the picture is an object. The text box gives none: its text becomes a paragraph of its
  // own after the one that held the frame.
  ASSERT_EQ(doc->Objects->Count, 1);
  const auto* picture = doc->Objects->Get<TDocObject>(0);
  // Scales are in percent of the picture's own size: one pixel shown 10px wide is 1000, and 1px
  // high is 100. The frame's size decides, not the picture's.
  EXPECT_EQ(picture->Params->ScaleX, 1000);
  EXPECT_EQ(picture->Params->ScaleY, 100);
  // The table's page break starts "Standard" again; the section ends the
  // document without a final break or an empty paragraph.
  ASSERT_EQ(doc->Sections->Count, 3);
  // A break kind is that of the break closing its section: the page break
  // before the table, then no break before the text section.
  EXPECT_EQ(doc->Sections->Get<TSection>(0)->SectFormat.BreakKind, bkNewPage);
  EXPECT_EQ(doc->Sections->Get<TSection>(1)->SectFormat.BreakKind, bkContinuous);
  const TSection* columns = doc->Sections->Get<TSection>(2);
  // The last section is closed by the end of the document and no break, and its kind is
  // bkContinuous as well.
  EXPECT_EQ(columns->SectFormat.BreakKind, bkContinuous);
  EXPECT_EQ(columns->SectFormat.ColumnCount, 2);
  // 9360 twips of text: widths 1:3, less half the gap between them.
  EXPECT_EQ(columns->SectFormat.Columns[0].Width, 2340 - 360);
  EXPECT_EQ(columns->SectFormat.Columns[1].Width, 7020 - 360);
}

// A face that is not installed shows as one of the kind its declaration
// gives (a serif header stays serif); an installed face keeps its own.
TEST(OdtReader, FacesNotInstalledShowAsTheKindTheyAreDeclared) {
  TQuietScope quiet;
  // Three declarations: serif with variable pitch, monospaced with fixed pitch, and one without
  // either hint. The names are made up, since the test needs faces that are not installed.
  const std::string fonts =
      "<office:font-face-decls>"
      "<style:font-face style:name=\"Nowhere Serif\" svg:font-family=\"'Nowhere Serif'\" "
      "style:font-family-generic=\"roman\" style:font-pitch=\"variable\"/>"
      "<style:font-face style:name=\"Nowhere Mono\" svg:font-family=\"'Nowhere Mono'\" "
      "style:font-family-generic=\"modern\" style:font-pitch=\"fixed\"/>"
      "<style:font-face style:name=\"Nowhere Plain\" svg:font-family=\"'Nowhere Plain'\"/>"
      "</office:font-face-decls>";
  std::string stylesXml = Styles(
      "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
      "<style:style style:name=\"Serif\" style:family=\"text\"><style:text-properties style:font-name=\"Nowhere Serif\"/></style:style>"
      "<style:style style:name=\"Mono\" style:family=\"text\"><style:text-properties style:font-name=\"Nowhere Mono\"/></style:style>"
      "<style:style style:name=\"Plain\" style:family=\"text\"><style:text-properties style:font-name=\"Nowhere Plain\"/></style:style>");
  // Styles has no place for font declarations, so they are inserted: replacing 0 characters
  // removes nothing. Should the marker be absent, find gives npos and replace throws, so a change
  // to the Styles helper cannot silently drop the fonts from the test.
  stylesXml.replace(stylesXml.find("<office:styles>"), 0, fonts);
  bool ok = false;
  auto doc = loadBody("<text:p><text:span text:style-name=\"Serif\">s</text:span><text:span text:style-name=\"Mono\">m"
                      "</text:span><text:span text:style-name=\"Plain\">p</text:span></text:p>",
                      "", stylesXml, &ok);
  ASSERT_TRUE(ok);
  // Each span is a single letter, so the offsets 0, 1 and 2 pick one face each. Only fixed pitch
  // adds a bit to the expected kind; variable pitch leaves the family alone, and a face declared
  // without hints gives 0.
  const struct {
    std::int32_t Offset;
    const char* Face;
    BYTE Kind;
  } cases[] = {{0, "Nowhere Serif", FF_ROMAN}, {1, "Nowhere Mono", FF_MODERN | FIXED_PITCH}, {2, "Nowhere Plain", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Face);
    const TCharFormat f = FormatAt(*doc, 0, c.Offset);
    TRegFont* reg = GetFontManager()->GetFont(f.Font);
    ASSERT_NE(reg, nullptr);
    // The missing face keeps its own name in the model. Only the LOGFONT made for display carries
    // the hint from which Windows can choose a similar face.
    EXPECT_EQ(reg->Name, c.Face);
    LOGFONTW lf;
    CharFormatToLogFont(TSharedFontKey::Of(f), lf);
    EXPECT_EQ(lf.lfPitchAndFamily, c.Kind);
  }
}

// A master page's first-page header and footer are the title page's; a page
// that goes on in the style of the page before (a page break, or the style
// named again) is no first page; a first header that is not shown is none. A
// master page followed by another is a first page: its header is the title
// page's, the next one's runs on.
TEST(OdtReader, FirstPageHeadersAndFootersMakeATitlePage) {
  TQuietScope quiet;
  // Each of these styles starts a page in another way: "Break" only breaks, "Restart" names the
  // same master page again, and "Plain" and "Cover" go over to another one.
  const std::string common =
      "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
      "<style:style style:name=\"Break\" style:family=\"paragraph\"><style:paragraph-properties "
      "fo:break-before=\"page\"/></style:style>"
      "<style:style style:name=\"Restart\" style:family=\"paragraph\" style:master-page-name=\"Standard\"/>"
      "<style:style style:name=\"Plain\" style:family=\"paragraph\" style:master-page-name=\"Plain\"/>"
      "<style:style style:name=\"Cover\" style:family=\"paragraph\" style:master-page-name=\"Cover\"/>";
  // "Plain" has a first header that is switched off, and "Cover" has no first header but a next
  // style, which makes its ordinary header serve for one page only.
  const std::string masters =
      "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
      "<style:header><text:p>running head</text:p></style:header>"
      "<style:header-first><text:p>title head</text:p></style:header-first>"
      "<style:footer-first><text:p>title foot</text:p></style:footer-first></style:master-page>"
      "<style:master-page style:name=\"Plain\" style:page-layout-name=\"pm1\">"
      "<style:header><text:p>plain head</text:p></style:header>"
      "<style:header-first style:display=\"false\"><text:p>hidden</text:p></style:header-first></style:master-page>"
      "<style:master-page style:name=\"Cover\" style:page-layout-name=\"pm1\" style:next-style-name=\"Standard\">"
      "<style:header><text:p>cover head</text:p></style:header></style:master-page>";
  const std::string body =
      "<text:p>one</text:p><text:p text:style-name=\"Break\">two</text:p>"
      "<text:p text:style-name=\"Restart\">three</text:p><text:p text:style-name=\"Plain\">four</text:p>"
      "<text:p text:style-name=\"Cover\">five</text:p>";
  bool ok = false;
  auto doc = loadBody(body, "", Styles(common, "", masters), &ok);
  ASSERT_TRUE(ok);
  // One section for each of the five paragraphs, as each starts a page.
  ASSERT_EQ(doc->Sections->Count, 5);
  // Gives the first paragraph of the header or footer in a slot. "(none)" means the slot has no
  // field, which differs from "<2>", a header that is there but empty.
  auto slotText = [&](const TSection* S, int Slot) {
    const TField* f = S->HeadersFooters[static_cast<std::size_t>(Slot)];
    return f ? ParText(doc->GetPar(f->Range.StartPos.Par)) : std::string("(none)");
  };
  const struct {
    std::uint8_t TitlePage;
    const char* Head;
    const char* FirstHead;
    const char* FirstFoot;
  } cases[] = {
      {1, "running head<2>", "title head<2>", "title foot<2>"},
      {0, "running head<2>", "title head<2>", "title foot<2>"},  // after a page break only
      {0, "running head<2>", "title head<2>", "title foot<2>"},  // the style named again
      {0, "plain head<2>", "<2>", "<2>"},                         // emptied: the style before had them
      {1, "running head<2>", "cover head<2>", "<2>"},             // a first page style and its next
  };
  // The second and third sections keep the texts of the first-page slots, but their TitlePage is
  // 0, so the flag and the slots have to be checked separately. In the last one "cover head" sits
  // in the first-page slot, while the running slot already holds the header of "Standard", the
  // next style.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const TSection* s = doc->Sections->Get<TSection>(static_cast<std::int32_t>(i));
    EXPECT_EQ(s->PageParams.TitlePage, cases[i].TitlePage);
    EXPECT_EQ(slotText(s, hfOddHeader), cases[i].Head);
    EXPECT_EQ(slotText(s, hfFirstHeader), cases[i].FirstHead);
    EXPECT_EQ(slotText(s, hfFirstFooter), cases[i].FirstFoot);
  }
}

// Hostile packages end with the error or a document, never a crash or a hang.
TEST(OdtReader, HostilePackagesEndWithTheErrorOrADocument) {
  TQuietScope quiet;
  // The text sits inside 1025 spans, and the elements around them add to the depth. The nesting is
  // well formed, so the depth alone must lead to the error.
  std::string deep;
  for (int i = 0; i < 1025; ++i) deep += "<text:span>";
  deep += "x";
  for (int i = 0; i < 1025; ++i) deep += "</text:span>";
  // About 2.4 million characters of XML ask for 100,000 * 65,535 = 6,553,500,000 blanks, more than
  // a 32-bit count can hold. A limit on each element would not help, since each count is
  // acceptable by itself.
  std::string manyBlanks;
  for (int i = 0; i < 100000; ++i) manyBlanks += "<text:s text:c=\"65535\"/>";
  // Relative widths that add up to 0 would be the divisor when the text width is shared out, and a
  // column count of 10^9 would be the size of the column table if it were taken as it stands.
  const std::string zeroWidths =
      "<style:style style:name=\"S0\" style:family=\"section\"><style:section-properties><style:columns "
      "fo:column-count=\"1000000000\"><style:column style:rel-width=\"0*\"/><style:column style:rel-width=\"0*\"/>"
      "</style:columns></style:section-properties></style:style>";
  // The flag loads tells which end is expected: true for a document, false for the error.
  struct TCase {
    const char* name;
    std::string package;
    bool loads;
  };
  // The first entry holds 1 MiB of blanks but claims 0x7FFFFFFF bytes, just under 2 GiB. In the
  // DOCTYPE case, substr(38) takes off the XML declaration of Content, because one already stands
  // before the DOCTYPE and a second in the middle would be malformed. A package with nothing but
  // its mimetype is expected to load, while bytes that merely begin like a zip are not.
  const std::vector<TCase> cases = {
      {"zip bomb", MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                            {"content.xml", std::string(1 << 20, ' '), true, 0x7FFFFFFF}}),
       false},
      {"names with ../", MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                  {"../content.xml", Content("<text:p>x</text:p>")},
                                  {"content.xml", Content("<text:p>ok <draw:frame svg:width=\"1in\" svg:height=\"1in\">"
                                                          "<draw:image xlink:href=\"../../etc/passwd\"/></draw:frame>"
                                                          "</text:p>")}}),
       true},
      {"1,025-deep nesting", Package(Content("<text:p>" + deep + "</text:p>")), false},
      {"DOCTYPE with entities",
       Package("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">"
               "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>" +
               Content("<text:p>&b;&ext;</text:p>").substr(38)),
       true},
      {"column count of 10^9 and widths summing to 0",
       Package(Content("<text:p>a</text:p><text:section text:style-name=\"S0\"><text:p>b</text:p></text:section>"
                       "<text:p>c</text:p>",
                       zeroWidths)),
       true},
      {"100,000 blanks elements of 65,535", Package(Content("<text:p>" + manyBlanks + "</text:p>")), false},
      {"no content", MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"}}), true},
      {"not a zip", "PK\x03\x04 broken", false},
  };
  for (const TCase& c : cases) {
    bool ok = false;
    // The document is released at the end of each round, so freeing what a failed load left behind
    // is part of the test too.
    auto doc = loadOdt(c.package, &ok);
    EXPECT_EQ(ok, c.loads) << c.name;
  }
}

TEST(OdtReader, BookmarksEndInTheStoryTheyBeganIn) {
  TQuietScope quiet;
  // "across" begins in the main text and ends inside the note, while "open" begins in the note and
  // has no end at all. Either could give a range running from one story into another.
  const std::string body =
      "<text:p><text:bookmark-start text:name=\"across\"/>main<text:note text:note-class=\"footnote\">"
      "<text:note-citation>1</text:note-citation><text:note-body><text:p>in note"
      "<text:bookmark-end text:name=\"across\"/><text:bookmark-start text:name=\"open\"/></text:p>"
      "</text:note-body></text:note> text</text:p><text:p>last</text:p>";
  bool ok = false;
  auto doc = loadBody(body, "", "", &ok);
  ASSERT_TRUE(ok);
  for (const char16_t* name : {u"across", u"open"}) {
    const TField* mark = FindBookmark(*doc, name);
    ASSERT_NE(mark, nullptr);
    // A range is valid only within one story, so both ends are compared by the story of their
    // paragraph and not by exact positions.
    EXPECT_EQ(doc->GetStoryOfPar(mark->Range.StartPos.Par), doc->GetStoryOfPar(mark->Range.EndPos.Par))
        << WideToUtf8(name);
  }
  // For "across" the beginning decides: it stays in the main text, and the end met inside the note
  // does not pull it there.
  EXPECT_EQ(doc->GetStoryOfPar(FindBookmark(*doc, u"across")->Range.EndPos.Par), StoryMain);
}

// In a justified paragraph without tab stops a line break follows a tab
// (unless the paragraph has one), also at the paragraph's start.
TEST(OdtReader, LineBreaksInJustifiedParagraphs) {
  TQuietScope quiet;
  // The justified style sets no tab stops, which is one of the conditions for the added tab.
  const std::string automatic =
      "<style:style style:name=\"J\" style:family=\"paragraph\"><style:paragraph-properties "
      "fo:text-align=\"justify\"/></style:style>";
  bool ok = false;
  auto doc = loadBody("<text:p text:style-name=\"J\"><text:line-break/>a<text:line-break/>b</text:p>"
                      "<text:p text:style-name=\"J\">c<text:tab/>d<text:line-break/>e</text:p>"
                      "<text:p>f<text:line-break/>g</text:p>",
                      automatic, "", &ok);
  ASSERT_TRUE(ok);
  // In the first paragraph the break at the start gets a tab, and the second break gets none
  // because the paragraph then has one. The second paragraph brings its own tab, so its break is
  // left alone. The third is not justified and stays as written.
  EXPECT_EQ(StoryTexts(*doc), (std::vector<std::string>{"<9><7>a<7>b<2>", "c<9>d<7>e<2>", "f<7>g<2>"}));
}
