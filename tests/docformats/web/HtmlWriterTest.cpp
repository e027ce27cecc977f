// Web pages: the lengths and escaping the page is made of, golden snippets of
// the cases that matter in documents read from small RTF fixtures, tables as
// a grid, picture files beside the page and their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocFormats.h"
#include "files/SaveDriver.h"
#include "codecs/images/PictureClasses.h"
#include "formats/web/HtmlWriter.h"
#include "platform/nls/CodePages.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/web/WriterServices.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace docformatstest;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// The page of a document read from RTF, written into memory.
std::string pageOf(TDoc* doc, bool Clipboard = false) {
  // Control passes through the process-wide WebPage() settings as well as through the options, so
  // the two calls to SaveDocument here differ by more than their arguments. Failures are reported
  // with EXPECT, since ASSERT can't be used in a function that returns a value; a failed save
  // still returns whatever bytes were written.
  TQuietScope quiet;
  TWriterServicesScope services;
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &out;
  o.Flags = soHtml | soCopy;
  o.Format = dfText;
  // The range runs to the end of the last paragraph of the main story. Its start is left as the
  // options construct it, and the end offset is that paragraph's own length, so the text is
  // covered to its last character.
  const std::int32_t last = doc->GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = doc->GetPar(last)->GetLength();
  // The flag is global, so it is set just before the save and cleared right after. It is cleared
  // to false, not put back to its earlier value: a test that sets Clipboard itself finds it off
  // after calling this helper.
  WebPage().Clipboard = Clipboard;
  EXPECT_EQ(SaveDocument(*doc, o), 0);
  WebPage().Clipboard = false;
  // The bytes are copied out with their explicit size, so no terminator is needed, and the string
  // outlives the memory block, which goes away on return.
  return std::string(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size));
}

// Loads the RTF and hands the raw pointer to the overload above; the local doc stays the owner
// until the page has been copied into the result.
std::string pageOf(const std::string& Rtf, bool Clipboard = false) {
  TQuietScope quiet;
  bool ok = false;
  auto doc = LoadBytes(Rtf, dfRtf, &ok);
  EXPECT_TRUE(ok);
  return pageOf(doc.get(), Clipboard);
}

// The body between the body tags.
std::string pageBody(const std::string& Page) {
  // Looks for the end of the body tag from the tag's start, so attributes on it are skipped, then
  // steps over the three characters of the bracket and line break. The page must contain a body
  // tag followed by a line break. The closing tag is sought from the end of the page.
  const std::size_t start = Page.find(">\r\n", Page.find("<body")) + 3;
  return Page.substr(start, Page.rfind("</body>") - start);
}

// What an HTML parser reads back from escaped text: the five entities and
// the no-break space.
std::string unescape(std::string S) {
  // The ampersand comes last on purpose. The escaped form "&amp;lt;" stands for the text "&lt;";
  // were the ampersand decoded first, the next pass would turn that into "<" and the read-back
  // value would be wrong.
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  // Each replacement is shorter than its entity, so restarting the search from the front still
  // comes to an end.
  for (const auto& [from, to] : entities)
    for (std::size_t at; (at = S.find(from)) != std::string::npos;) S.replace(at, std::string(from).size(), to);
  return S;
}

}  // namespace

TEST(HtmlPieces, LengthsAndNumbers) {
  // Twenty twips make a point, shown to one decimal with halves rounded away from zero: 283 / 20 =
  // 14.15 gives 14.2, 1 / 20 = 0.05 gives 0.1, and the negative length mirrors the positive one.
  // Whole values drop the decimal.
  const std::pair<std::int32_t, const char*> cases[] = {
      {240, "12pt"}, {283, "14.2pt"}, {0, "0pt"}, {-283, "-14.2pt"}, {1, "0.1pt"}, {3, "0.2pt"}};
  for (const auto& [twips, css] : cases) EXPECT_EQ(TwipsToCss(twips), css) << twips;
  EXPECT_EQ(CssNumber(1.5), "1.5");
  EXPECT_EQ(CssNumber(12), "12");
}

TEST(HtmlPieces, TextEscaping) {
  // In a run of blanks all but the last become no-break spaces, so the run keeps its width in a
  // browser and the line can still break at its end: three blanks give two entities and one plain
  // space. The lone surrogate is built with a constructor because a literal can't name one; it
  // comes out as U+FFFD.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"a  b", "a&nbsp; b"},
      {u"a   b", "a&nbsp;&nbsp; b"},
      {u"<b> & \"q\"", "&lt;b&gt; &amp; &quot;q&quot;"},
      {u"\u201Equote\u201C", "&bdquo;quote&ldquo;"},
      {u"\u00E9", "\xC3\xA9"},
      // Beyond U+FFFF: one four-byte sequence, not two halves.
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      // A lone half is no character.
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
  };
  for (const auto& [text, html] : cases) {
    EXPECT_EQ(EscapeHtmlText(text), html);
    EXPECT_TRUE(IsValidUtf8(EscapeHtmlText(text)));
  }
}

TEST(HtmlPieces, AttributesReadBackToTheirValues) {
  const std::u16string values[] = {u"http://x.org/?a=1&b=\"2\"", u"<script>", u"Font \"Bold\" & <Co>",
                                   u"smile \U0001F600"};
  // Two things are needed of an attribute: no raw quote or angle bracket that could end it or open
  // a tag, and no loss, so decoding the entities must give back the UTF-8 of the original value.
  for (const std::u16string& value : values) {
    const std::string attr = EscapeHtmlAttribute(value);
    EXPECT_EQ(attr.find('"'), std::string::npos);
    EXPECT_EQ(attr.find('<'), std::string::npos);
    EXPECT_TRUE(IsValidUtf8(attr));
    EXPECT_EQ(unescape(attr), WideToUtf8(value));
  }
}

TEST(HtmlPieces, ParagraphAndCharacterCss) {
  // Starting from the unset format means that just the fields assigned below reach the CSS; a
  // field left unset must add no declaration.
  TParFormat p = UnsetParFormat;
  p.FirstIndent = 283;
  p.LeftIndent = 720;
  // With LineMultiple 1 the spacing counts in 240ths of a line, so 360 gives the plain factor 1.5.
  // The second case below has LineMultiple 0 and a negative value, and its size is written as a
  // length: 240 twips, 12pt.
  p.LineSpacing = 360;
  p.LineMultiple = 1;
  p.Alignment = 3;
  p.SpaceAfter = 240;
  EXPECT_EQ(ParFormatToCss(p), "text-indent:14.2pt;margin-left:36pt;line-height:1.5;text-align:justify;margin-bottom:12pt");
  p = UnsetParFormat;
  p.LineSpacing = -240;
  p.LineMultiple = 0;
  p.PageBreakBefore = 1;
  EXPECT_EQ(ParFormatToCss(p), "line-height:12pt;page-break-before: always");

  TCharFormat c = UnsetCharFormat;
  c.Bold = 1;
  c.Underline = 1;
  c.Script = 1;
  // The red component sits in the low byte, so 0x563412 is written as #123456, and 0x0000FF
  // further down is red.
  c.Color = 0x563412;
  std::string open, close;
  // The closing tags must mirror the opening ones in reverse. The superscript gets an inner span
  // with a reduced size: read as half-points, 24 is 12pt, and 9.6pt is four fifths of it.
  CharFormatToHtml(c, 24, open, close);
  EXPECT_EQ(open, "<span style=\"color:#123456\"><b><u><sup><span style=\"font-size:9.6pt;\">");
  EXPECT_EQ(close, "</span></sup></u></b></span>");
  c = UnsetCharFormat;
  c.Color = 0x0000FF;
  // Shadow has no markup of its own here and shows as bold, though Bold itself is left unset.
  c.Shadow = 1;
  EXPECT_EQ(CharFormatToCss(c), "font-weight:bold;color:red");
}

TEST(HtmlWriter, EmptyParagraphBlanksAndBreaks) {
  // In these fixtures the first blank after a control word is its delimiter and not text, so this
  // paragraph is empty. It gets a no-break space because a browser would otherwise give an empty
  // paragraph no height.
  EXPECT_EQ(pageBody(pageOf("{\\rtf1\\ansi \\par}")), "<p>&nbsp;</p>\r\n");
  EXPECT_EQ(pageBody(pageOf("{\\rtf1\\ansi a  b\\par}")), "<p>a&nbsp; b</p>\r\n");
  // Four blanks in the source are three in the text. At the start of a paragraph all of them
  // become no-break spaces, as a browser drops a plain leading blank; the same holds after a line
  // break, in the last case.
  EXPECT_EQ(pageBody(pageOf("{\\rtf1\\ansi    x\\par}")), "<p>&nbsp;&nbsp;&nbsp;x</p>\r\n");
  // A break at the very end of a paragraph shows no new line in a browser unless something follows
  // it, hence the entity after it.
  EXPECT_EQ(pageBody(pageOf("{\\rtf1\\ansi x\\line\\par}")), "<p>x<br>&nbsp;</p>\r\n");
  EXPECT_EQ(pageBody(pageOf("{\\rtf1\\ansi x\\line   y\\par}")), "<p>x<br>&nbsp;&nbsp;y</p>\r\n");
}

TEST(HtmlWriter, HeadStatesTheBodyDefaultsOnce) {
  const std::string page = pageOf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 one\\par two\\par}");
  // A reverse search limited to position 0 that returns 0 means "starts with": nothing may come
  // before the html tag.
  EXPECT_EQ(page.rfind("<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", 0), 0u);
  EXPECT_NE(page.find("font-family:Arial;font-size:10pt"), std::string::npos) << page;
  // The address comes from the program's resources.
  EXPECT_NE(page.find("<meta name=Generator content=\"Quillora Word Processor 3.2.14.0, https://quillora.org/\">"),
            std::string::npos) << page;
  // Both paragraphs match the font and size stated for the body (fs20 is 20 half-points, 10pt), so
  // neither repeats them in a style or span.
  EXPECT_EQ(pageBody(page), "<p>one</p>\r\n<p>two</p>\r\n");
  // The two closing tags with the line break between them are 7 + 2 + 7 = 16 characters, so this
  // also checks that nothing follows the end of the page.
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\r\n</html>");
}

TEST(HtmlWriter, ColoursNamedAndHex) {
  // The colour table opens with an empty entry, index 0, so cf1 is the red and cf2 is 18, 52, 86,
  // which is 12, 34, 56 in hexadecimal. A colour with a CSS name is written by name, the other as
  // hex.
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;\\red18\\green52\\blue86;}plain {\\cf1 red} {\\cf2 hex}\\par}"));
  EXPECT_NE(body.find("<span style=\"color:red\">red</span>"), std::string::npos) << body;
  EXPECT_NE(body.find("<span style=\"color:#123456\">hex</span>"), std::string::npos) << body;
}

TEST(HtmlWriter, LinksEndWithTheirParagraph) {
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}{\\fldrslt one\\par two}} after\\par}"));
  // The field result spans two paragraphs. An anchor can't cross a paragraph's end in HTML, so it
  // must close before the first one does, and the second paragraph gets no link at all.
  const std::size_t firstEnd = body.find("</p>");
  EXPECT_NE(body.find("<a href=\"http://x.org/\""), std::string::npos) << body;
  EXPECT_LT(body.find("</a>"), firstEnd) << body;
  EXPECT_EQ(body.find("<a", firstEnd), std::string::npos) << body;
}

TEST(HtmlWriter, LinkTargetsAreEscapedAndScriptIsDropped) {
  std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://x.org/a b?q=<1>&r\"}{\\fldrslt x}}\\par}"));
  EXPECT_NE(body.find("href=\"http://x.org/a%20b?q=&lt;1&gt;&amp;r\""), std::string::npos) << body;
  body = pageBody(pageOf("{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"www.example.com\"}{\\fldrslt x}}\\par}"));
  EXPECT_NE(body.find("href=\"http://www.example.com\""), std::string::npos) << body;
  body = pageBody(pageOf("{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt x}}\\par}"));
  // The search covers the whole body and not just an href, so the script address may not turn up
  // in any other form either.
  EXPECT_EQ(body.find("javascript"), std::string::npos) << body;
}

TEST(HtmlWriter, PageRefLinksOnlyWithTheSwitch) {
  const char* const bookmark = "{\\*\\bkmkstart mark}here{\\*\\bkmkend mark}\\par ";
  // The bookmark is written as an empty anchor whether or not something links to it. Without the
  // switch the page number stays plain text, so no href may appear in the body.
  std::string body = pageBody(pageOf(std::string("{\\rtf1\\ansi ") + bookmark +
                                   "{\\field{\\*\\fldinst PAGEREF mark}{\\fldrslt 1}}\\par}"));
  EXPECT_NE(body.find("<a id=\"mark\"></a>"), std::string::npos) << body;
  EXPECT_EQ(body.find("href"), std::string::npos) << body;
  // Four backslashes in the literal are two in the RTF, where a doubled backslash is one in the
  // field's text: the instruction reads "PAGEREF mark \h".
  body = pageBody(pageOf(std::string("{\\rtf1\\ansi ") + bookmark +
                       "{\\field{\\*\\fldinst PAGEREF mark \\\\h}{\\fldrslt 1}}\\par}"));
  EXPECT_NE(body.find("<a href=\"#mark\""), std::string::npos) << body;
}

TEST(HtmlWriter, NotesSectionLinksBothWays) {
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} first}} more{\\super\\chftn{\\footnote\\pard{\\super\\chftn} second}}\\par}"));
  const std::size_t rule = body.find("<p>&nbsp;</p>\r\n<hr align=\"left\" size=\"1\" width=\"33%\">\r\n");
  ASSERT_NE(rule, std::string::npos) << body;
  // Each reference carries an anchor and links to its note; each note's mark
  // links back to the anchor of its reference.
  for (const char* number : {">1<", ">2<"}) {
    // The first match must lie before the rule, as the reference in the text; the search that
    // starts at the rule then finds the mark of the same number in the notes.
    const std::size_t ref = body.find(number);
    ASSERT_NE(ref, std::string::npos) << body;
    EXPECT_LT(ref, rule);
    const std::size_t back = body.find(number, rule);
    ASSERT_NE(back, std::string::npos) << body;
    // Searching backwards from the number finds the nearest anchor and link before it, which are
    // those of this very reference and not of an earlier one.
    const std::size_t refAnchor = body.rfind("<a id=\"_", ref);
    const std::size_t refLink = body.rfind("<a href=\"#_", ref);
    const std::size_t noteLink = body.rfind("<a href=\"#_", back);
    // The offsets 8 and 11 are the lengths of the two search strings, so each id is taken from
    // after its underscore up to the closing quote.
    const std::string ownId = body.substr(refAnchor + 8, body.find('"', refAnchor + 8) - refAnchor - 8);
    const std::string noteId = body.substr(refLink + 11, body.find('"', refLink + 11) - refLink - 11);
    // The closing quote is compared too, so that an id that merely starts with the expected one,
    // such as 12 for 1, doesn't pass.
    EXPECT_EQ(body.substr(noteLink + 11, ownId.size() + 1), ownId + "\"") << body;
    EXPECT_NE(body.find("<a id=\"_" + noteId + "\"></a>", rule), std::string::npos) << body;
  }
}

TEST(HtmlWriter, ClipboardFragmentMarkers) {
  const std::string page = pageOf("{\\rtf1\\ansi x\\par}", true);
  EXPECT_EQ(pageBody(page), "<!--StartFragment-->\r\n\r\n<p>x</p>\r\n\r\n<!--EndFragment-->\r\n");
}

// A clipboard copy is written without laying the copy out into pages: its
// spacing is the formats' own, which the reader collapses as margins; a saved
// page is laid out first and gives the spacing as it shows.
TEST(HtmlWriter, OnlyASavedPageIsPaginated) {
  // The first paragraph has 240 twips (12pt) after it and the second has 240 before it.
  // Unpaginated, the second states its own 12pt top margin; after layout that margin is left out
  // of its style.
  const std::string rtf = "{\\rtf1\\ansi\\pard\\sa240 one\\par\\pard\\sb240 two\\par}";
  const std::pair<bool, const char*> cases[] = {
      {false, "<p>one</p>\r\n<p style=\"margin-bottom:0pt\">two</p>"},
      {true, "<p>one</p>\r\n<p style=\"margin-top:12pt;margin-bottom:0pt\">two</p>"},
  };
  for (const auto& [skip, paragraphs] : cases) {
    TQuietScope quiet;
    bool ok = false;
    auto doc = LoadBytes(rtf, dfRtf, &ok);
    ASSERT_TRUE(ok);
    // SkipPagination is a setting apart from Clipboard. The helper resets just the latter, so this
    // one has to be reset here or it would carry over into the tests that follow.
    WebPage().SkipPagination = skip;
    const std::string body = pageBody(pageOf(doc.get(), skip));
    WebPage().SkipPagination = false;
    // The layout flag on the document shows directly whether pages were made, independently of the
    // markup checked next.
    EXPECT_EQ(doc->Flag(mfLayoutComplete), !skip) << skip;
    EXPECT_NE(body.find(paragraphs), std::string::npos) << body;
  }
}

TEST(HtmlTables, GridWithSpansFillersAndBorders) {
  // Row one: one cell over both columns with a height; row two: two cells.
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi "
      "\\trowd\\trqc\\trrh400\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx2000"
      "\\pard\\intbl wide\\cell\\row "
      "\\trowd\\trqc\\clbrdrl\\brdrdb\\brdrw10\\cellx1000\\cellx2000"
      "\\pard\\intbl a\\cell b\\cell\\row "
      "\\pard after\\par}"));
  EXPECT_NE(body.find("<table style=\"border-spacing:0;border-collapse:collapse;width:100pt;margin-left:auto;margin-right:auto\">"),
            std::string::npos) << body;
  EXPECT_NE(body.find("<tr style=\"height:20pt\">"), std::string::npos) << body;
  EXPECT_NE(body.find("colspan=\"2\""), std::string::npos) << body;
  // Four equal borders: one declaration; otherwise left, right, top, bottom.
  EXPECT_NE(body.find("border:0.5pt solid black;"), std::string::npos) << body;
  EXPECT_NE(body.find("border-left:0.5pt double black;border-right:none;border-top:none;border-bottom:none;"),
            std::string::npos) << body;
  // The second row has a boundary at every column edge: no hidden row.
  EXPECT_EQ(body.find("height:0;border:none"), std::string::npos) << body;
  EXPECT_NE(body.find("</table>\r\n<p>after</p>"), std::string::npos) << body;
}

TEST(HtmlTables, HiddenRowSetsColumnsWhenNoRowHasAllEdges) {
  // The rows end their cells at 1000, 3000 and at 2000, 3000. Together that makes edges at 1000,
  // 2000 and 3000, hence three columns of 1000 twips, 50pt each. Neither row has all three edges,
  // so a hidden row states the widths.
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi "
      "\\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row "
      "\\trowd\\cellx2000\\cellx3000\\pard\\intbl c\\cell d\\cell\\row "
      "\\pard\\par}"));
  EXPECT_NE(body.find("<tr style=\"height:0;border:none\">\r\n<td style=\"width:50pt;border:none\"></td>\r\n"
                      "<td style=\"width:50pt;border:none\"></td>\r\n<td style=\"width:50pt;border:none\"></td>\r\n</tr>"),
            std::string::npos) << body;
}

TEST(HtmlTables, VerticalMergeWithHeightGetsTheExtraColumn) {
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi "
      "\\trowd\\trrh300\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row "
      "\\trowd\\trrh300\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl \\cell c\\cell\\row "
      "\\pard\\par}"));
  EXPECT_NE(body.find("rowspan=\"2\""), std::string::npos) << body;
  std::size_t extra = 0, at = 0;
  // Stepping one character past each match keeps the loop from finding it again. One zero-width
  // cell is expected in each of the two rows, carrying that row's height of 300 twips, 15pt.
  while ((at = body.find("<td style=\"width:0;height:15pt;border:none\"></td>", at)) != std::string::npos) {
    ++extra;
    ++at;
  }
  EXPECT_EQ(extra, 2u) << body;
}

TEST(WebPagePictures, NamesSkipExistingFilesAndUseTheFilesFolder) {
  const fs::path dir = TempDir("web-names");
  fs::create_directories(dir / "report_files");
  std::ofstream(dir / "report_files" / "Img000001.png") << "x";
  WebPage().FilesFolder = "report_files/";
  // The counter is carried from call to call. Number 1 is taken on disk, so the first name is 2;
  // the second call goes on to 3 although no .jpg file exists, so pictures of different types
  // don't share a number.
  std::int32_t counter = 1;
  EXPECT_EQ(MakePictureName(dir.string(), counter, ".png"), "report_files/Img000002.png");
  EXPECT_EQ(MakePictureName(dir.string(), counter, ".jpg"), "report_files/Img000003.jpg");
  // With no folder set, names are sought beside the page itself, where number 1 is free; the file
  // made above lies in the subfolder and doesn't count.
  WebPage().FilesFolder.clear();
  counter = 1;
  EXPECT_EQ(MakePictureName(dir.string(), counter, ".png"), "Img000001.png");
  WebPage().Clipboard = true;
  // A fixed clock makes the clipboard name predictable: the tick count 42, then the six-digit
  // counter.
  WebPage().TickCount = [] { return std::uint32_t{42}; };
  counter = 1;
  EXPECT_EQ(MakePictureName(dir.string(), counter, ".png"), "Img42000001.png");
  WebPage().Clipboard = false;
  WebPage().TickCount = nullptr;
}

TEST(WebPagePictures, PicturesAreWrittenBesideThePage) {
  TQuietScope quiet;
  RegisterCodecPictureFormats();
  const fs::path dir = TempDir("web-page");
  // A 1x1 PNG.
  const char* png =
      "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763f8cfc0000003010100"
      "c9fe92ef0000000049454e44ae426082";
  std::string rtf = "{\\rtf1\\ansi see {\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300 ";
  rtf += png;
  rtf += "} here\\par}";
  bool ok = false;
  auto doc = LoadBytes(rtf, dfRtf, &ok);
  ASSERT_TRUE(ok);
  const std::uint8_t savedSepFldr = Options.SaveAsWeb.SepFldr;
  // With this option on, pictures go into a folder named after the page with "_files" added. On
  // disk the name keeps its blank; in the src attribute it becomes %20. The goal size of 300 twips
  // is 15pt, or 20 pixels at 96 per inch.
  Options.SaveAsWeb.SepFldr = 1;
  ASSERT_EQ(WriteWebPage(*doc, (dir / "my page.htm").string()), 0);
  Options.SaveAsWeb.SepFldr = savedSepFldr;
  const std::string page = ReadFile(dir / "my page.htm");
  EXPECT_NE(page.find("<img border=\"0\" src=\"my%20page_files/Img000001.png\" width=\"20\" height=\"20\">"),
            std::string::npos) << page;
  EXPECT_TRUE(fs::exists(dir / "my page_files" / "Img000001.png"));
  // Writing a web page must not make that page the document's own file.
  EXPECT_TRUE(doc->FileName.empty());

  // A page written into memory for a document without a file has nowhere to
  // put picture files: none is written, into the current folder or anywhere.
  const fs::path saved = fs::current_path();
  // The current folder is moved into the test's own directory, so a picture wrongly written to it
  // would land where the check below looks, and is moved back before anything is checked.
  fs::current_path(dir);
  const std::string memoryPage = pageOf(rtf);
  fs::current_path(saved);
  EXPECT_EQ(memoryPage.find("<img"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "Img000001.png"));
}

TEST(HtmlWriter, HorizontalRules) {
  const std::string png =
      "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763f8cfc0000003010100"
      "c9fe92ef0000000049454e44ae426082";
  struct TCase {
    const char* Props;
    const char* Style;
  };
  // The percent is in tenths: 500 is 50%, and centring splits the remaining half into margins of
  // 25% each. With percent 0 the width in twips counts (2880 is 144pt), and without that the rule
  // is 100% wide. A height of 40 gives 2pt, while 1 and 40000 both come out as 1.5pt. The fill has
  // red in its low byte, so 255 is red; 8421504 is 0x808080, gray.
  const TCase cases[] = {
      {"{\\sp{\\sn pctHR}{\\sv 500}}{\\sp{\\sn alignHR}{\\sv 1}}{\\sp{\\sn dxHeightHR}{\\sv 40}}{\\sp{\\sn fillColor}{\\sv 255}}",
       "width:50%;margin-left:25%;margin-right:25%;height:2pt;background:red;border:0"},
      {"{\\sp{\\sn pctHR}{\\sv 0}}{\\sp{\\sn dxWidthHR}{\\sv 2880}}{\\sp{\\sn alignHR}{\\sv 0}}{\\sp{\\sn dxHeightHR}{\\sv 1}}"
       "{\\sp{\\sn fillColor}{\\sv 8421504}}",
       "width:144pt;height:1.5pt;background:gray;border:0;text-align:left;margin-left:0"},
      {"{\\sp{\\sn pctHR}{\\sv 0}}{\\sp{\\sn alignHR}{\\sv 2}}{\\sp{\\sn dxHeightHR}{\\sv 40000}}{\\sp{\\sn fillColor}{\\sv 0}}",
       "width:100%;height:1.5pt;background:black;border:0;text-align:right;margin-right:0"},
  };
  for (const TCase& c : cases) {
    const std::string body = pageBody(pageOf(std::string("{\\rtf1\\ansi a{\\pict{\\*\\picprop") + c.Props +
                                           "}\\pngblip\\picw1\\pich1 " + png + "}b\\par}"));
    EXPECT_EQ(body, std::string("<p>a<hr style=\"") + c.Style + "\">b</p>\r\n");
  }
}

TEST(HtmlTables, CentredPercentTableGivesPercentWidths) {
  // The table's preferred width is in fiftieths of a percent, so 2500 is 50%. The cells are 3000
  // and 6000 wide out of 9000, which gives 33.33% and 66.67% of the table.
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi \\trowd\\trqc\\trftsWidth2\\trwWidth2500\\cellx3000\\cellx9000\\pard\\intbl a\\cell b\\cell\\row "
      "\\pard\\par}"));
  EXPECT_NE(body.find("<table style=\"border-spacing:0;border-collapse:collapse;width:50%;margin-left:auto;margin-right:auto\">"),
            std::string::npos) << body;
  EXPECT_NE(body.find("style=\"width:33.33%;"), std::string::npos) << body;
  EXPECT_NE(body.find("style=\"width:66.67%;"), std::string::npos) << body;
}

TEST(WebPagePictures, ClipboardSourcesAreAbsoluteFileUrls) {
  TQuietScope quiet;
  RegisterCodecPictureFormats();
  const fs::path dir = TempDir("web-clip");
  std::string rtf = "{\\rtf1\\ansi {\\pict\\pngblip\\picw1\\pich1\\picwgoal300\\pichgoal300 "
                    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763f8cfc0000003010100"
                    "c9fe92ef0000000049454e44ae426082}\\par}";
  bool ok = false;
  auto doc = LoadBytes(rtf, dfRtf, &ok);
  ASSERT_TRUE(ok);
  WebPage().Clipboard = true;
  WebPage().TickCount = [] { return std::uint32_t{7}; };
  // The page's background stays out of the clipboard's copy.
  const TSaveAsWebOptions savedWeb = Options.SaveAsWeb;
  Options.SaveAsWeb.SepFldr = 0;
  Options.SaveAsWeb.BkClr = 0x0000FF;
  { std::ofstream((dir / "back.png").string(), std::ios::binary) << "not read"; }
  Options.SaveAsWeb.BkImg = (dir / "back.png").string();
  // The result is kept so that the global clipboard settings can be reset before the assertion,
  // which would leave the test at once on failure.
  const std::int32_t result = WriteWebPage(*doc, (dir / "clip.htm").string());
  WebPage().Clipboard = false;
  WebPage().TickCount = nullptr;
  ASSERT_EQ(result, 0);
  const std::string page = ReadFile(dir / "clip.htm");
  EXPECT_NE(page.find("<!--StartFragment-->"), std::string::npos);
  EXPECT_NE(page.find("src=\"file://" + HtmlUrlPath((dir / "Img7000001.png").string()) + "\""), std::string::npos)
      << page;
  EXPECT_EQ(page.find("bgcolor"), std::string::npos) << page;
  EXPECT_EQ(page.find("background="), std::string::npos) << page;
  // A saved page has both.
  ASSERT_EQ(WriteWebPage(*doc, (dir / "saved.htm").string()), 0);
  Options.SaveAsWeb = savedWeb;
  const std::string saved = ReadFile(dir / "saved.htm");
  EXPECT_NE(saved.find("<body bgcolor=red background=\"Img000001.png\">"), std::string::npos) << saved.substr(0, 600);
}

TEST(HtmlWriter, FontAndBookmarkNamesCannotInjectMarkup) {
  const std::string page = pageOf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1 Bad\"\\}</style><script>x;}}"
      "\\f0 plain text here {\\f1 odd}{\\*\\bkmkstart a\"b<c>}m{\\*\\bkmkend a\"b<c>}\\par}");
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  // The page's own style end isn't followed directly by another tag, so this sequence could come
  // just from the font's name. In the RTF the escaped brace belongs to that name, which runs up to
  // the semicolon.
  EXPECT_EQ(page.find("</style><"), std::string::npos) << page;
  EXPECT_NE(page.find("<a id=\"a&quot;b&lt;c&gt;\"></a>"), std::string::npos) << page;
  EXPECT_TRUE(IsValidUtf8(page));
}

TEST(HtmlWriter, LinksTakeTheirLookFromTheEditingOptions) {
  const std::string rtf = "{\\rtf1\\ansi{\\colortbl;\\red0\\green128\\blue0;}"
                          "{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}{\\fldrslt {\\cf1\\ul one}}}\\par}";
  const TEditOptions saved = Options.Edit;
  // Blue and underlined links: a green underlined one states its colour.
  EXPECT_NE(pageBody(pageOf(rtf)).find("<a href=\"http://x.org/\" style=\"color:green;\">"), std::string::npos);
  Options.Edit.HLinkColor = 0x008000;
  const std::string body = pageBody(pageOf(rtf));
  Options.Edit = saved;
  EXPECT_NE(body.find("<a href=\"http://x.org/\">one</a>"), std::string::npos) << body;
}

TEST(HtmlWriter, TabFillsFollowTheLaidOutWidth) {
  auto dots = [](std::int32_t Stop) {
    const std::string body = pageBody(pageOf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\pard\\tldot\\tx" +
                                           std::to_string(Stop) + " A\\tab B\\par}"));
    // The first capital A and B in the body must be the text's own, so the fixture's markup may
    // not contain either letter earlier. The dots between them are the tab's fill.
    const std::size_t a = body.find('A'), b = body.find('B');
    EXPECT_NE(b, std::string::npos) << body;
    return static_cast<std::int32_t>(std::count(body.begin() + static_cast<std::ptrdiff_t>(a), body.begin() + static_cast<std::ptrdiff_t>(b), '.'));
  };
  const std::int32_t near = dots(1440), far = dots(4320);
  // An inch less an "A", in dots of a quarter em at 12 points: about 21.
  EXPECT_GE(near, 15);
  EXPECT_LE(near, 30);
  // Three times the stop, about three times the dots (less the "A").
  EXPECT_GT(far, 2 * near + near / 2);
  EXPECT_LT(far, 4 * near);
}

TEST(HtmlWriter, ListLabelsAreWrittenAsLaidOut) {
  // The level text is two characters long: the number of level 0, then a dot. The label hangs 360
  // twips left of the text at 720, and what is left of that gap after the label is filled with
  // no-break spaces.
  const std::string body = pageBody(pageOf(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
      "\\pard\\fi-360\\li720\\ls1 One\\par\\pard\\fi-360\\li720\\ls1 Two\\par}"));
  // The number, then the tab to the text as blanks of its width.
  EXPECT_NE(body.find(">1.&nbsp;"), std::string::npos) << body;
  EXPECT_NE(body.find(">2.&nbsp;"), std::string::npos) << body;
  EXPECT_NE(body.find("&nbsp;Two</p>"), std::string::npos) << body;
}

// Characters of a symbol font become pictures beside the page, one file for
// each distinct character and format, named with the clock and a counter; a
// page written into memory keeps them as text.
TEST(WebPagePictures, SymbolCharactersArePicturesDrawnOnce) {
  TQuietScope quiet;
  RegisterCodecPictureFormats();
  const fs::path dir = TempDir("web-symbols");
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1\\fcharset2 Symbol;}}"
      "\\pard x{\\f1 ab}y{\\f1 a}{\\f1\\b a}\\par}";
  bool ok = false;
  auto doc = LoadBytes(rtf, dfRtf, &ok);
  ASSERT_TRUE(ok);
  const std::uint8_t savedSepFldr = Options.SaveAsWeb.SepFldr;
  Options.SaveAsWeb.SepFldr = 0;
  // Without its top bit the value is 0x1000, or 4096, and the counter starts at 1, so the files
  // are numbered from 4097.
  WebPage().TickCount = [] { return 0x80001000u; };  // the top bit is cleared
  ASSERT_EQ(WriteWebPage(*doc, (dir / "sym.htm").string()), 0);
  WebPage().TickCount = nullptr;
  Options.SaveAsWeb.SepFldr = savedSepFldr;
  const std::string page = ReadFile(dir / "sym.htm");
  auto count = [&](const std::string& Part) {
    std::size_t n = 0;
    for (auto at = page.find(Part); at != std::string::npos; at = page.find(Part, at + 1)) ++n;
    return n;
  };
  // The plain "a" occurs twice and shares one file; "b" takes the next number, and the bold "a" a
  // third, since the format is part of what makes a picture distinct. No fourth file may exist.
  EXPECT_EQ(count("<img border=\"0\" src=\"symbol4097.png\">"), 2u) << page;
  EXPECT_EQ(count("<img border=\"0\" src=\"symbol4098.png\">"), 1u) << page;
  EXPECT_EQ(count("<img border=\"0\" src=\"symbol4099.png\">"), 1u) << page;  // the bold one
  for (const char* name : {"symbol4097.png", "symbol4098.png", "symbol4099.png"}) {
    const std::string png = ReadFile(dir / name);
    ASSERT_GT(png.size(), 8u) << name;
    // A PNG file starts with an eight-byte signature whose second to fourth bytes are these
    // letters; the size check above asks for more than the signature alone.
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
  EXPECT_FALSE(fs::exists(dir / "symbol4100.png"));

  const std::string memoryPage = pageBody(pageOf(rtf));
  EXPECT_EQ(memoryPage.find("<img"), std::string::npos) << memoryPage;
}
