// E-books: the lengths and codes they are made of, and books written from
// small RTF documents, read back from their zip: the package files, the
// chapter division and merging, the NCX, lists, links, notes, pictures,
// small capitals, tables, the size passes and the document left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "codecs/images/PictureClasses.h"
#include "formats/web/Epub.h"
#include "codecs/zip/Zip.h"
#include "operations/ListNumbering.h"
#include "platform/nls/CodePages.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/web/WriterServices.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace docformatstest;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// The e-book options as a test starts them, restored afterwards.
struct TEbookOptionsScope {
  // Copied before the constructor body runs, so it holds the options as they were before the test.
  // Being the whole LoadSave record, it also undoes what a test sets later, such as
  // EbookFntEmbedEx.
  TLoadSaveOptions Saved = Options.LoadSave;
  TEbookOptionsScope() {
    // Clears just these three bits and leaves the other flags alone; a test that needs one sets it
    // again after this scope is built. The cast is there because the bit operations yield an int.
    Options.LoadSave.Flags = static_cast<std::uint16_t>(Options.LoadSave.Flags & ~(lsEbookPageMargins | lsEbookContinuousNotes | lsEbookEncloseNoteRefs));
    Options.LoadSave.EbookFntSave = 1;
    Options.LoadSave.EbookForceManualLists = 0;
    Options.LoadSave.Ebook300KB = 1;
    // A fixed identifier makes the package file and the NCX predictable, so tests can compare the
    // whole text, which carries it after the prefix QLR-.
    EbookHooks().MakeGuid = [] { return std::string("00000000-1111-2222-3333-444444444444"); };
  }
  ~TEbookOptionsScope() {
    Options.LoadSave = Saved;
    // The hook is emptied, not put back to an earlier value, so a hook set before this scope does
    // not survive it.
    EbookHooks().MakeGuid = nullptr;
  }
};

using TBook = std::map<std::string, std::string>;

// The files of a written book by their names in the archive.
TBook readBook(const std::string& FileName) {
  const std::string image = ReadFile(FileName);
  TUnpackedZip zip(image, "/book");
  TBook book;
  for (std::int32_t i = 0; i < zip.Count; ++i) {
    std::string data;
    const std::string path = zip.Get(i);
    // EXPECT is used because an ASSERT cannot leave a function that returns a value; an entry that
    // fails to read marks the test as failed and the loop goes on.
    EXPECT_TRUE(ReadZipEntry(zip, path, data));
    // Entries are listed under the root given to the unpacker, so the six characters of "/book/"
    // are cut off: "/book/Ops/001.html" gets the key "Ops/001.html".
    book[path.substr(std::string("/book/").size())] = data;
  }
  return book;
}

// Parses RTF text into a document. A failed load is reported here, but the document is still
// returned, so the caller carries on with what it got.
std::unique_ptr<TDoc> load(const std::string& Rtf) {
  TQuietScope quiet;
  bool ok = false;
  auto doc = LoadBytes(Rtf, dfRtf, &ok);
  EXPECT_TRUE(ok);
  return doc;
}

// Saves the document and reads the book back into memory, so the result does not depend on the
// file once this returns. It takes the document by reference, which lets a caller dump it before
// and after the save.
TBook bookOf(TDoc& Doc, const TSaveDocAsEbook_Options& Meta = {}) {
  const std::string file = (TempDir("epub-book") / "book.epub").string();
  TSaveDocAsEbook_Options meta = Meta;
  // The caller's options are copied so that an empty title can be filled in; a test that cares
  // about the title passes its own.
  if (meta.Title.empty()) meta.Title = u"Book";
  TWriterServicesScope services;
  SaveAsEbook(Doc, file, meta);
  return readBook(file);
}

// For tests that need just the book: the document loaded here lives until the save is done and is
// then dropped.
TBook bookOf(const std::string& Rtf, const TSaveDocAsEbook_Options& Meta = {}) {
  auto doc = load(Rtf);
  return bookOf(*doc, Meta);
}

// The body lines of a chapter.
std::string bodyOf(const std::string& Chapter) {
  // Eight is the length of the body tag with its CR LF, so the result starts at the first body
  // line. The search for the closing tag runs from the end and takes the last one.
  const std::size_t start = Chapter.find("<body>\r\n") + 8;
  return Chapter.substr(start, Chapter.rfind("</body>") - start);
}

bool contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// The outer RTF group is left open here and closed by rtf(). The style sheet gives \s1 and \s2 the
// heading names that the chapter tests rely on; \s0 is the plain text.
const char* const Head =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Symbol;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}";

// The body goes inside the group opened by Head, so its own braces must balance. A list table can
// come first in it, since it then directly follows the style sheet.
std::string rtf(const std::string& Body) { return Head + Body + "}"; }

}  // namespace

// A length in twips is divided by the font size in half-points, each worth 10 twips: 180 / (22 *
// 10) = 0.81818 gives .818em. The zero before the point is dropped, a length of 0 has no unit, and
// a tiny value keeps one more decimal: 3 / 220 = 0.013636 gives .0136em.
TEST(EpubPieces, LengthsRelativeToTheFontSize) {
  const struct {
    std::int32_t Twips, Size;
    const char* Css;
  } cases[] = {
      {180, 22, ".818em"}, {0, 22, "0"},      {240, 24, "1em"},     {-55, 22, "-.25em"},
      {2716, 22, "12.345em"}, {3, 22, ".0136em"}, {220, 22, "1em"},
  };
  for (const auto& c : cases) EXPECT_EQ(EpubLength(c.Twips, c.Size), c.Css) << c.Twips << "/" << c.Size;
}

// The low ten bits of a Windows language identifier are the primary language: 1031 is 0x0407 and
// gives 7, German; 0x041A gives 26; 0x0400 gives 0 and falls back to English.
TEST(EpubPieces, LanguageCodesAndAuthorNames) {
  EXPECT_STREQ(EpubLanguageCode(1031), "de");
  EXPECT_STREQ(EpubLanguageCode(0x041A), "hr");  // 26 is read as Croatian, the first match
  EXPECT_STREQ(EpubLanguageCode(1033), "en");
  EXPECT_STREQ(EpubLanguageCode(0x0400), "en");  // no language
  // The last word moves to the front, followed by a comma. A single word stays, a name that
  // already has a comma is taken as inverted, and surplus spaces vanish.
  const std::pair<std::u16string, std::u16string> names[] = {
      {u"Anonymous", u"Anonymous"}, {u"John Smith", u"Smith, John"}, {u"Mary Ann Evans", u"Evans, Mary Ann"},
      {u"Smith, John", u"Smith, John"}, {u" Jane  Doe ", u"Doe, Jane"}};
  for (const auto& [name, inverted] : names) EXPECT_EQ(InvertAuthorName(name), inverted);
}

// Saves directly instead of through bookOf(), because the first part of the test looks at the raw
// bytes of the archive, which the map of unpacked files no longer shows.
TEST(EpubPackage, MimetypeFirstAndStoredThenContainerAndMetadataDefaults) {
  TEbookOptionsScope options;
  const std::string dir = TempDir("epub-package").string();
  auto doc = load("{\\rtf1\\ansi\\deflang1031{\\fonttbl{\\f0 Arial;}}\\pard Text\\par}");
  TSaveDocAsEbook_Options meta;
  meta.Title = u"Titel";
  TWriterServicesScope services;
  SaveAsEbook(*doc, dir + "/b.epub", meta);
  const std::string zip = ReadFile(dir + "/b.epub");
  // A zip local header takes 30 bytes, then come the 8 of the name and the 20 of the content, 58
  // in all. The assertion stops the test before substr() could start past the end of a shorter
  // file.
  ASSERT_GT(zip.size(), 58u);
  EXPECT_EQ(zip.substr(30, 8), "mimetype");
  // Offset 8 of the local header holds the compression method, and 0 means stored. Content
  // starting at 38, right behind the name, also shows that the header has no extra field.
  EXPECT_EQ(zip[8], 0) << "stored";
  EXPECT_EQ(zip.substr(38, 20), "application/epub+zip");

  const TBook book = readBook(dir + "/b.epub");
  EXPECT_EQ(book.at("META-INF/container.xml"),
            "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
            "<rootfiles><rootfile full-path=\"Ops/content.opf\" media-type=\"application/oebps-package+xml\"/>"
            "</rootfiles></container>");
  const std::string& opf = book.at("Ops/content.opf");
  EXPECT_TRUE(contains(opf, "<dc:creator opf:file-as=\"Anonymous\" opf:role=\"aut\">Anonymous</dc:creator>"));
  // With no identifier in the options, the generated one is used; the next test gives an ISBN and
  // finds that in its place.
  EXPECT_TRUE(contains(opf, "<dc:identifier id=\"BookId\">QLR-00000000-1111-2222-3333-444444444444</dc:identifier>"));
  EXPECT_TRUE(contains(opf, "<dc:language>de</dc:language>"));
  // Empty options must leave no element behind. These are plain substring searches over the whole
  // package file, so the words may not turn up in it in another role either.
  for (const char* absent : {"dc:subject", "dc:description", "dc:publisher", "dc:date", "dc:coverage", "dc:rights", "price", "guide"})
    EXPECT_FALSE(contains(opf, absent)) << absent;
  // The NCX has to carry the same identifier as the package file, since reading systems match the
  // two.
  EXPECT_TRUE(contains(book.at("Ops/toc.ncx"), "<meta name=\"dtb:uid\" content=\"QLR-00000000-1111-2222-3333-444444444444\"/>"));
  // The only chapter is named by the book.
  EXPECT_TRUE(contains(book.at("Ops/001.html"), "<title>Titel</title>"));
}

TEST(EpubPackage, MetadataIsEscapedAndWrittenInOrder) {
  TEbookOptionsScope options;
  // The values fill the options in the order their fields are declared, so a field inserted or
  // moved there would shift the texts below.
  TSaveDocAsEbook_Options meta{u"A <b> & \"c\"", u"Jane Doe", u"Subj", u"Desc", u"Pub", u"ISBN 1", u"World", u"None", u"USD 2.99", u"2012-07"};
  const TBook book = bookOf(rtf("\\pard Text\\par"), meta);
  const std::string& opf = book.at("Ops/content.opf");
  // In element text the angle brackets and the ampersand are escaped while the quotation marks
  // stay as they are.
  EXPECT_TRUE(contains(opf, "<dc:title>A &lt;b&gt; &amp; \"c\"</dc:title>"));
  EXPECT_TRUE(contains(opf, "opf:file-as=\"Doe, Jane\""));
  // Each search starts where the previous element was found, so an element written too early is
  // missed. After a miss the position is npos, and the elements behind it are reported as well.
  std::size_t at = 0;
  for (const char* element : {"dc:title", "dc:creator", "dc:subject", "dc:description", "dc:publisher", "dc:date",
                              "dc:identifier id=\"BookId\">ISBN 1<", "dc:language", "dc:coverage", "dc:rights",
                              "<meta name=\"price\" content=\"USD 2.99\"/>"}) {
    const std::size_t next = opf.find(element, at);
    EXPECT_NE(next, std::string::npos) << element;
    at = next;
  }
}

TEST(EpubChapters, TitlePageLabelAndHeadingsInOneChapterWithNestedNavPoints) {
  TEbookOptionsScope options;
  // Builds its own header instead of using rtf(), because the label of the text before the first
  // heading follows the document language: 1031 gives the German "Titelblatt".
  const std::string doc = "{\\rtf1\\ansi\\deff0\\deflang1031{\\fonttbl{\\f0 Times New Roman;}}"
                          "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}"
                          "\\pard\\plain Intro\\par"
                          "\\pard\\plain\\s1 First\\par\\pard\\plain\\s2 Sub\\par\\pard\\plain Body one\\par"
                          "\\pard\\plain\\s1\\pagebb Second\\par\\pard\\plain Body two\\par}";
  const TBook book = bookOf(doc);
  const std::string& ncx = book.at("Ops/toc.ncx");
  // The text before the first heading takes the first navPoint and links to the file itself,
  // without an anchor. That is why the second heading, with anchor ncx2, is navpoint-3.
  EXPECT_TRUE(contains(ncx, "<navLabel>\r\n<text>Titelblatt</text>\r\n</navLabel>\r\n<content src=\"001.html\"/>"));
  // Heading 2 right after Heading 1: one chapter, the navPoint nested and pointing into it.
  EXPECT_TRUE(contains(ncx, "<text>First</text>\r\n</navLabel>\r\n<content src=\"001.html#ncx1\"/>\r\n"
                            "<navPoint id=\"navpoint-3\" playOrder=\"3\">\r\n<navLabel>\r\n<text>Sub</text>\r\n"
                            "</navLabel>\r\n<content src=\"001.html#ncx2\"/>\r\n</navPoint>\r\n</navPoint>"));
  EXPECT_TRUE(contains(ncx, "<meta name=\"dtb:depth\" content=\"2\"/>"));
  EXPECT_EQ(bodyOf(book.at("Ops/001.html")),
            "<p class=\"p0\">Intro</p>\r\n<h1 class=\"h10\"><a id=\"ncx1\"></a>First</h1>\r\n"
            "<h2 class=\"h20\"><a id=\"ncx2\"></a>Sub</h2>\r\n<p class=\"p0\">Body one</p>\r\n");
  // A page break before is a hard start: its own file.
  EXPECT_TRUE(contains(book.at("Ops/002.html"), "<h1 class=\"h10\">Second</h1>"));
  // Two files in all: the heading with the page break before it starts the second, while "First"
  // shares a file with the intro.
  EXPECT_EQ(book.count("Ops/003.html"), 0u);
}

TEST(EpubChapters, SmallBookIsWrittenAgainWithoutALimitAndLargeChaptersStayApart) {
  TEbookOptionsScope options;
  std::string small;
  // Four level-1 headings with a line of text each and no page breaks, so the boundaries between
  // them are soft ones that may be given up.
  for (int i = 1; i <= 4; ++i) small += "\\pard\\plain\\s1 Part " + std::to_string(i) + "\\par\\pard\\plain Text\\par";
  TBook book = bookOf(rtf(small));
  EXPECT_EQ(LastEbookReport().Passes, 2);
  // The largest signed 32-bit value stands for no limit. The second pass runs with it, which
  // merges the four parts into one file.
  EXPECT_EQ(LastEbookReport().ChapterLimit, 0x7FFFFFFF);
  EXPECT_EQ(book.count("Ops/002.html"), 0u) << "soft boundaries are gone";
  // Counts by file ending rather than by chapter number, so a notes file would be noticed too; a
  // book without notes has none.
  EXPECT_EQ(std::count_if(book.begin(), book.end(), [](const auto& f) { return f.first.ends_with(".html"); }), 1);

  // Large chapters: the limit keeps them apart.
  std::string large;
  const std::string words(1000, 'x');
  for (int i = 1; i <= 3; ++i) {
    large += "\\pard\\plain\\s1 Part " + std::to_string(i) + "\\par";
    // 120 paragraphs of 1000 characters make 120,000 characters a part and 360,000 for the three,
    // before markup. At that size the first pass stands, which the pass count of 1 below confirms.
    for (int p = 0; p < 120; ++p) large += "\\pard\\plain " + words + "\\par";
  }
  book = bookOf(rtf(large));
  EXPECT_TRUE(book.count("Ops/003.html"));
  EXPECT_EQ(LastEbookReport().Passes, 1);
}

// A paragraph is 20 times 57 characters, 1140, and a heading comes every 900 paragraphs. Each
// headed part thus holds about 1,026,000 characters, over four times the limit, so the writer also
// has to divide the text between headings.
TEST(EpubChapters, EveryChapterOfABigBookStaysUnder250000Bytes) {
  TEbookOptionsScope options;
  std::string body;
  const std::string words = "Lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
  std::string par;
  for (int i = 0; i < 20; ++i) par += words;
  for (int p = 0; p < 2700; ++p) {
    if (p % 900 == 0) body += "\\pard\\plain\\s1 Chapter " + std::to_string(p / 900) + "\\par";
    body += "\\pard\\plain " + par + (p % 2 ? "{\\b bold}" : "") + "\\par";
  }
  const TBook book = bookOf(rtf(body));
  std::int64_t total = 0;
  for (const auto& [name, data] : book)
    if (name.ends_with(".html")) {
      EXPECT_LE(data.size(), 250000u) << name;
      total += static_cast<std::int64_t>(data.size());
    }
  // 2700 paragraphs of 1140 characters are 3,078,000, so this floor shows that the small files
  // were not reached by losing text.
  EXPECT_GT(total, 3000000);
  EXPECT_LE(LastEbookReport().MaxFileSize, 250000);
}

// A level-1 heading whose first letter is struck out goes to the table of contents and not into
// the text. Its navigation anchor and its bookmark still need a place, so they move to the start
// of the next paragraph.
TEST(EpubChapters, NavigationOnlyHeadingGivesANavPointButNoText) {
  TEbookOptionsScope options;
  const TBook book = bookOf(rtf("\\pard\\plain\\s1 Start\\par\\pard\\plain Text\\par"
                                "\\pard\\plain\\s1{\\strike H}idden{\\*\\bkmkstart mark}{\\*\\bkmkend mark}\\par"
                                "\\pard\\plain After\\par"));
  const std::string body = bodyOf(book.at("Ops/001.html"));
  // Searches for "idden" because the struck-out H is a run of its own, and markup between the two
  // could hide the full word from the search.
  EXPECT_FALSE(contains(body, "idden"));
  EXPECT_TRUE(contains(body, "<p class=\"p0\"><a id=\"ncx2\"></a><a id=\"a0\"></a>After</p>")) << body;
  EXPECT_TRUE(contains(book.at("Ops/toc.ncx"), "<text>Hidden</text>\r\n</navLabel>\r\n<content src=\"001.html#ncx2\"/>"));
}

// The level text is a two-character string, the number of level 0 and a point, giving labels such
// as "1." in decimal numbering from 1. An unbroken run of items can leave the counting to the
// reader's ol element.
TEST(EpubLists, EligibleListIsOneOlAndAnInterruptedListKeepsItsLabels) {
  TEbookOptionsScope options;
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
  const std::string item = "\\pard\\plain\\fi-360\\li720\\ls1 ";
  TBook book = bookOf(rtf(lists + item + "One\\par" + item + "Two\\par" + item + "Three\\par\\pard\\plain After\\par"));
  std::string body = bodyOf(book.at("Ops/001.html"));
  EXPECT_TRUE(contains(body, "<ol>\r\n<li class=\"li0\">One</li>\r\n<li class=\"li0\">Two</li>\r\n<li class=\"li0\">Three</li>\r\n</ol>\r\n"))
      << body;
  EXPECT_TRUE(contains(book.at("Ops/style.css"), ".li0{list-style-type:decimal;"));
  EXPECT_TRUE(contains(book.at("Ops/style.css"), "ol,ul{margin:0}\r\nli{"));

  // The paragraph between the items breaks the run, and a new ol would count from 1 again. So the
  // whole list, including its first three items, becomes paragraphs with the labels as text, and
  // the last keeps its 4.
  book = bookOf(rtf(lists + item + "One\\par" + item + "Two\\par" + item + "Three\\par\\pard\\plain Between\\par" + item +
                    "Four\\par"));
  body = bodyOf(book.at("Ops/001.html"));
  EXPECT_FALSE(contains(body, "<ol>"));
  EXPECT_TRUE(contains(body, ">1. One</p>")) << body;
  EXPECT_TRUE(contains(body, ">4. Four</p>")) << body;
}

TEST(EpubLinks, WebAddressesLinkAndFilesDoNot) {
  TEbookOptionsScope options;
  // Builds a HYPERLINK field around the target. The target is read first as RTF and then as a
  // field argument, so backslashes and quotes are doubled up: the third link arrives with the
  // address holding "q" in quotation marks.
  const auto link = [](const std::string& Target) {
    return "{\\field{\\*\\fldinst HYPERLINK \"" + Target + "\"}{\\fldrslt here}}";
  };
  const TBook book = bookOf(rtf("\\pard " + link("www.example.org") + " " + link("C:\\\\docs\\\\a.doc") + " " +
                                link("http://x.org/?a=1&b=\\\\\"q\\\\\"") + " " + link("javascript:alert('@')") + "\\par"));
  const std::string body = bodyOf(book.at("Ops/001.html"));
  EXPECT_TRUE(contains(body, "<a href=\"http://www.example.org\">here</a>")) << body;
  EXPECT_FALSE(contains(body, "a.doc"));
  EXPECT_FALSE(contains(body, "javascript"));
  // A quotation mark or bracket from a target that broke out of its attribute could upset this
  // balance of opening and closing brackets.
  EXPECT_EQ(std::count(body.begin(), body.end(), '<') - std::count(body.begin(), body.end(), '>'), 0);
  EXPECT_TRUE(IsValidUtf8(body));
}

TEST(EpubNotes, EnclosedNumbersAndBackLinks) {
  TEbookOptionsScope options;
  // Has to come after the scope is built, because its constructor clears this flag.
  Options.LoadSave.Flags |= lsEbookEncloseNoteRefs;
  const TBook book = bookOf(rtf("\\pard Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note text\\par}} more\\par"));
  const std::string body = bodyOf(book.at("Ops/001.html"));
  EXPECT_TRUE(contains(body, "<a href=\"notes.html#a")) << body;
  // The link holds the run: spans never cross it.
  EXPECT_TRUE(contains(body, "<a href=\"notes.html#a1\"><span class=\"t1\">{1}</span></a>")) << body;
  const std::string notes = bodyOf(book.at("Ops/notes.html"));
  // The way back: the number in the notes file links to an anchor in the chapter that holds the
  // reference, just as the reference links to an anchor in the notes file.
  EXPECT_TRUE(contains(notes, "<a href=\"001.html#a")) << notes;
  EXPECT_TRUE(contains(notes, "{1}</a>")) << notes;
  EXPECT_TRUE(contains(notes, "Note text"));
  EXPECT_TRUE(contains(book.at("Ops/content.opf"), "<item id=\"idnotes\" href=\"notes.html\""));
}

TEST(EpubText, SmallCapitalsAndEntities) {
  TEbookOptionsScope options;
  const TBook book = bookOf(rtf("\\pard Plain {\\scaps Small Caps} a  b \\u8220?q\\u8221? \\u-10179?\\u-8704? &<\\par"));
  const std::string body = bodyOf(book.at("Ops/001.html"));
  const std::string css = book.at("Ops/style.css");
  // Capitals in the full size (no class), lower-case letters upper-cased in the 80 % class.
  EXPECT_TRUE(contains(body, "S<span class=\"t")) << body;
  EXPECT_TRUE(contains(body, "\">MALL</span> C<span class=\"t")) << body;
  // The RTF default size is 24 half-points; 80 % of it is 19.2, taken as 19, and 19 / 24 = 0.79167
  // is written as .792em.
  EXPECT_TRUE(contains(css, "{font-size:.792em}")) << css << body;  // 19 of 24 half-points
  // The first of two spaces becomes a no-break space so that both survive in HTML. RTF writes
  // UTF-16 units as signed numbers: -10179 and -8704 are 0xD83D and 0xDE00, a surrogate pair that
  // must come out as one four-byte UTF-8 character.
  EXPECT_TRUE(contains(body, "a&#160; b &#8220;q&#8221; \xF0\x9F\x98\x80 &amp;&lt;")) << body;
}

TEST(EpubTables, MergedFirstColumnWithHeightAndCellClasses) {
  TEbookOptionsScope options;
  // \clvmgf opens a vertical merge and \clvmrg in the second row continues it, so the first cell
  // gets rowspan 2 and the second row writes no cell for that column. The height of 400 twips over
  // 220 twips an em gives 1.818em.
  const std::string row1 = "\\trowd\\trrh400\\clvmgf\\clbrdrl\\brdrs\\clbrdrt\\brdrs\\clbrdrr\\brdrs\\clbrdrb\\brdrs\\cellx2000"
                           "\\clbrdrb\\brdrs\\cellx4000\\pard\\intbl A\\cell B\\cell\\row";
  const std::string row2 = "\\trowd\\trrh400\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl \\cell C\\cell\\row";
  const TBook book = bookOf(rtf(row1 + row2 + "\\pard After\\par"));
  const std::string body = bodyOf(book.at("Ops/001.html"));
  EXPECT_TRUE(contains(body, "<table style=\"border-spacing:0;border-collapse:collapse\">\r\n<tr style=\"height:1.818em\">\r\n"
                             "<td valign=\"top\" rowspan=\"2\" class=\"td0\">\r\n<p class=\"p0\">A</p>\r\n</td>"))
      << body;
  // Every row ends with the zero-width cell that carries its height.
  const std::string css = book.at("Ops/style.css");
  EXPECT_TRUE(contains(css, "{width:0;height:1.818em;border:none}")) << css;
  // Two lines for the table tags, nine for the first row (its tags, three for each of two cells,
  // one for the height cell), six for the second with its single cell, and one for the last
  // paragraph make 18. A cell written for the merged column would change the count.
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 18) << body << css;
  // Four equal borders are folded into the short form; the cell with a bottom border alone,
  // checked next, names each side.
  EXPECT_TRUE(contains(css, ".td0{padding:0;border:solid}")) << css;
  EXPECT_TRUE(contains(css, "border-left:none;border-right:none;border-top:none;border-bottom:solid")) << css;
}

TEST(EpubPictures, IdenticalPicturesAreStoredOnce) {
  TEbookOptionsScope options;
  RegisterCodecPictureFormats();
  // A 1 by 1 PNG.
  const std::string png =
      "89504e470d0a1a0a0000000d49484452000000010000000108020000009077"
      "53de0000000c4944415408d763f8cfc000000301010018dd8db00000000049454e44ae426082";
  // The goal size is in twips: 300 twips are 15 points, or 20 pixels at 96 to the inch, which is
  // the width and height expected in the img element.
  const std::string pict = "{\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300 " + png + "}";
  const TBook book = bookOf(rtf("\\pard A" + pict + " B" + pict + "\\par"));
  EXPECT_EQ(book.count("Ops/images/img1.png"), 1u);
  EXPECT_EQ(book.count("Ops/images/img2.png"), 0u);
  const std::string body = bodyOf(book.at("Ops/001.html"));
  // Looks for a second use after the first: both places in the text must point to the one stored
  // file.
  EXPECT_EQ(body.find("images/img1.png", body.find("images/img1.png") + 1) != std::string::npos, true) << body;
  const std::string& opf = book.at("Ops/content.opf");
  EXPECT_EQ(opf.find("img1.png"), opf.rfind("img1.png"));
  EXPECT_TRUE(contains(body, "width=\"20\" height=\"20\" alt=\"img1.png\"/>")) << body;
}

TEST(EpubPackage, TheDocumentIsLeftAsItWas) {
  TEbookOptionsScope options;
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
  // Brings together what the writer has to work around in a document: headings, a page break
  // inside a paragraph, a footnote and a numbered list.
  auto doc = load(rtf(lists + "\\pard\\plain\\s1 Title\\par\\pard Text\\page More{\\super\\chftn{\\footnote\\pard{\\super\\chftn} N\\par}}\\par"
                      "\\pard\\fi-360\\li720\\ls1 Item\\par\\pard\\plain\\s1 Two\\par\\pard End\\par"));
  RenumberLists(*doc);  // as the program's load numbers lists
  // Taken after the numbering, so the list numbers belong to the state compared and cannot show up
  // as a change made by the save.
  const std::string before = DumpDocument(*doc, true);
  bookOf(*doc);
  EXPECT_EQ(DumpDocument(*doc, true), before);
}

TEST(EpubPackage, AFailedBookLeavesTheOldFile) {
  TEbookOptionsScope options;
  RegisterCodecPictureFormats();
  const std::string dir = TempDir("epub-failed").string();
  const std::string file = dir + "/old.epub";
  { std::ofstream(file) << "old"; }
  // A metafile that cannot be drawn stops the book.
  auto doc = load(rtf("\\pard A{\\pict\\emfblip\\picw10\\pich10\\picwgoal300\\pichgoal300 0102030405060708}\\par"));
  TSaveDocAsEbook_Options meta;
  meta.Title = u"T";
  TWriterServicesScope services;
  // The eight bytes load as a picture but cannot be drawn, so the error comes in the middle of the
  // save. The old content below shows that the target is not replaced until a book is complete.
  EXPECT_THROW(SaveAsEbook(*doc, file, meta), std::exception);
  EXPECT_EQ(ReadFile(file), "old");
}

TEST(EpubPackage, EmbeddedFontsAreCopiedOnceAndNamedInTheStyleSheet) {
  TEbookOptionsScope options;
  // The scope starts tests with 1; this test needs 2, the setting under which font files go into
  // the book.
  Options.LoadSave.EbookFntSave = 2;
  const TBook book = bookOf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\f0 Plain {\\b bold} plain\\par}");
  std::vector<std::string> fonts;
  for (const auto& [name, data] : book)
    if (name.starts_with("Ops/fonts/")) {
      fonts.push_back(name);
      EXPECT_EQ(name.find(' '), std::string::npos);
      EXPECT_GT(data.size(), 1000u);
    }
  // Ends the test here, including the exception check below, which would prove nothing without the
  // font: a missing font also leaves no font files.
  if (fonts.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // The plain face is used on both sides of the bold word but stored once.
  EXPECT_EQ(fonts.size(), 2u);  // regular and bold
  const std::string& css = book.at("Ops/style.css");
  EXPECT_TRUE(contains(css, "@font-face{font-family:\"DejaVu Sans\";font-style:normal;font-weight:normal;src:url(fonts/")) << css;
  EXPECT_TRUE(contains(css, "font-weight:bold;src:url(fonts/")) << css;
  EXPECT_TRUE(contains(book.at("Ops/content.opf"), "<item id=\"idfont1\" href=\"fonts/")) << book.at("Ops/content.opf");

  // An exception is never embedded.
  Options.LoadSave.EbookFntEmbedEx = "Other||dejavu sans";
  // The exception list has the name in lower case and as its second entry, so the match must
  // ignore case and look past the first.
  const TBook without = bookOf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\f0 Plain\\par}");
  EXPECT_EQ(std::count_if(without.begin(), without.end(), [](const auto& f) { return f.first.starts_with("Ops/fonts/"); }), 0);
}

TEST(EpubNotes, ContinuousNumbersRunThroughTheBook) {
  TEbookOptionsScope options;
  Options.LoadSave.Flags |= lsEbookContinuousNotes;
  const std::string note = "{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note\\par}}";
  // One note in the first section and two in the second show the count crossing the break.
  // \sbknone keeps both sections in one chapter, so all three numbers are looked for in 001.html.
  const TBook book = bookOf(rtf("\\ftnrstcont\\pard A" + note + "\\par\\sect\\sectd\\sbknone\\pard B" + note + " C" + note + "\\par"));
  const std::string body = bodyOf(book.at("Ops/001.html"));
  for (const char* number : {">1</", ">2</", ">3</"}) EXPECT_TRUE(contains(body, number)) << number << body;
  const std::string notes = bodyOf(book.at("Ops/notes.html"));
  EXPECT_TRUE(contains(notes, ">3</")) << notes;
}

TEST(EpubChapters, OnlyPageStartingSectionBreaksStartAChapter) {
  TEbookOptionsScope options;
  // In RTF a section's \\sbk word says how it starts after the break before it.
  EXPECT_EQ(bookOf(rtf("\\pard A\\par\\sect\\sectd\\sbknone\\pard B\\par")).count("Ops/002.html"), 0u);
  // Without an \sbk word, \sectd leaves the section at the RTF default, a start on a new page,
  // which begins a second chapter file.
  EXPECT_EQ(bookOf(rtf("\\pard A\\par\\sect\\sectd\\pard B\\par")).count("Ops/002.html"), 1u);
}

// Symbol-font characters are pictures of the book, each distinct one stored once.
TEST(EpubPictures, SymbolCharactersArePictures) {
  TEbookOptionsScope options;
  RegisterCodecPictureFormats();
  // Of the characters a, b, a the third is the same as the first: two pictures are stored, and the
  // text refers to them in the order 1, 2, 1.
  const TBook book = bookOf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}\\pard x{\\f1 aba}y\\par}");
  ASSERT_EQ(book.count("Ops/images/img1.png"), 1u);
  ASSERT_EQ(book.count("Ops/images/img2.png"), 1u);
  EXPECT_EQ(book.count("Ops/images/img3.png"), 0u);
  // Skips the first byte of the PNG signature, which is not a letter, and compares the three that
  // follow.
  EXPECT_EQ(book.at("Ops/images/img1.png").substr(1, 3), "PNG");
  const std::string body = bodyOf(book.at("Ops/001.html"));
  // The pictures stand between the spans: the one around x closes before the first picture and
  // another opens for y after the last.
  EXPECT_TRUE(contains(body, "</span><img src=\"images/img1.png\" alt=\"img1.png\"/><img src=\"images/img2.png\" "
                             "alt=\"img2.png\"/><img src=\"images/img1.png\" alt=\"img1.png\"/><span"))
      << body;
  EXPECT_TRUE(contains(book.at("Ops/content.opf"), "<item id=\"img2\" href=\"images/img2.png\" media-type=\"image/png\"/>"));
}

// A page break inside a paragraph starts a chapter and a rule inside one
// stands between paragraphs of its own, in the book only: the splits are
// taken back, leaving no undo or redo step.
TEST(EpubChapters, PageBreaksAndRulesInsideAParagraphSplitItForTheBook) {
  TEbookOptionsScope options;
  RegisterCodecPictureFormats();
  const std::string png =
      "89504e470d0a1a0a0000000d49484452000000010000000108020000009077"
      "53de0000000c4944415408d763f8cfc000000301010018dd8db00000000049454e44ae426082";
  // The pctHR property makes the picture a horizontal rule. With \page inside the first paragraph
  // and \pagebb on the last, three chapters are expected: "Before", then the text around the rule,
  // then "Last".
  auto doc = load(rtf("\\pard Before\\page After a{\\pict{\\*\\picprop{\\sp{\\sn pctHR}{\\sv 500}}}\\pngblip\\picw1\\pich1 " +
                      png + "}b\\par\\pard\\pagebb Last\\par"));
  const std::string before = DumpDocument(*doc, true);
  const TBook book = bookOf(*doc);
  EXPECT_EQ(DumpDocument(*doc, true), before);
  // The splits made for the book must not remain as steps the user could undo or redo, even though
  // the dump is the same.
  EXPECT_FALSE(doc->CanUndo());
  EXPECT_FALSE(doc->CanRedo());
  ASSERT_EQ(book.count("Ops/003.html"), 1u);
  EXPECT_EQ(book.count("Ops/004.html"), 0u);
  const std::string first = bodyOf(book.at("Ops/001.html")), second = bodyOf(book.at("Ops/002.html"));
  EXPECT_TRUE(contains(first, "Before")) << first;
  EXPECT_FALSE(contains(first, "After")) << first;
  // "After a", the rule and "b" are three lines of the second chapter.
  const std::size_t a = second.find("After a"), rule = second.find("<hr"), b = second.find(">b<");
  ASSERT_NE(a, std::string::npos) << second;
  ASSERT_NE(rule, std::string::npos) << second;
  ASSERT_NE(b, std::string::npos) << second;
  // A line end between the text and the rule, and another between the rule and b, prove separate
  // lines. The assertions above come first because comparing with npos would tell nothing.
  EXPECT_LT(second.find("\r\n", a), rule) << second;
  EXPECT_LT(second.find("\r\n", rule), b) << second;
  EXPECT_TRUE(contains(bodyOf(book.at("Ops/003.html")), "Last"));
}

TEST(EpubLists, LabelsWrittenAsTextKeepTheirFontAndPictures) {
  TEbookOptionsScope options;
  // Forces the labels to be written as text; the scope sets this to 0, so it must be set after it.
  Options.LoadSave.EbookForceManualLists = 1;
  RegisterCodecPictureFormats();
  const std::string png =
      "89504e470d0a1a0a0000000d49484452000000010000000108020000009077"
      "53de0000000c4944415408d763f8cfc000000301010018dd8db00000000049454e44ae426082";
  // Both lists have a one-character bullet, code B7. The first takes it from the Symbol font \f1,
  // the second names picture 0 of the list pictures by \levelpicture0, which must win over the
  // character.
  const std::string lists =
      "{\\*\\listpicture{\\pict\\pngblip\\picw1\\pich1\\picwgoal150\\pichgoal150 " + png + "}}"
      "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f1\\fi-360\\li720}\\listid1}"
      "{\\list\\listtemplateid2\\listsimple{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0\\levelpicture0"
      "{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\fi-360\\li720}\\listid2}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}}";
  const std::string head =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}";
  const TBook book = bookOf(head + lists + "\\pard\\plain\\fi-360\\li720\\ls1 Symbol item\\par"
                            "\\pard\\plain\\fi-360\\li720\\ls2 Picture item\\par}");
  const std::string body = bodyOf(book.at("Ops/001.html"));
  // The Symbol bullet is drawn in its font (a picture of the glyph), not a
  // private-use character in the text's font; the picture bullet is its picture.
  EXPECT_FALSE(contains(body, "\xEF\x82\xB7")) << body;
  const std::size_t symbolItem = body.find("Symbol item"), pictureItem = body.find("Picture item");
  ASSERT_NE(symbolItem, std::string::npos) << body;
  ASSERT_NE(pictureItem, std::string::npos) << body;
  const std::size_t firstImage = body.find("<img src=\"images/");
  EXPECT_LT(firstImage, symbolItem) << body;
  const std::size_t secondImage = body.find("<img src=\"images/", firstImage + 1);
  EXPECT_GT(secondImage, symbolItem) << body;
  // Together the checks fix the order: image, first item, image, second item. A missing second
  // image would be npos and pass the greater-than check above, but it fails here.
  EXPECT_LT(secondImage, pictureItem) << body;
}
