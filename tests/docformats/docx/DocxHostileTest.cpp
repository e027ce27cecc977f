// Hostile and damaged packages: each gives an error or a document, never a
// crash or a hang, and nothing is read from outside the package.
#include <gtest/gtest.h>

#include <string>

#include "codecs/zip/Zip.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/FileServices.h"
#include "formats/docx/DocxPackage.h"
#include "formats/docx/DocxReaderState.h"
#include "tests/docformats/docx/DocxTestSupport.h"
#include "tests/support/RecordingHost.h"

using namespace docxtest;

namespace {

// Message boxes are answered with Cancel by a recording host, so a damaged file cannot stop the
// run with a question. The host lives in the fixture, which is why the earlier one is put back
// before the fixture ends.
class DocxHostile : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host{mrCancel};
  TMessageBoxHost* previous = nullptr;
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
  }
  void TearDown() override { SetMessageBoxHost(previous); }
};

// A paragraph with one run. The text goes in unescaped, so entities and markup in it reach the
// reader as they are.
std::string p(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

}  // namespace

// Part names use "/" and carry no leading slash; "." and empty components vanish, and ".." removes
// the component before it. For "/word/./x/../a.png" that leaves word and a.png. In
// "word/../../etc/passwd" the second ".." has nothing left to remove, and the whole name becomes
// empty instead of stopping at the root.
TEST(DocxPackagePaths, ResolvedInsideThePackage) {
  struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"word/media/a.png", "word/media/a.png"}, {"/word/./x/../a.png", "word/a.png"},
      {"word\\media\\a.png", "word/media/a.png"}, {"../a.png", ""},
      {"word/../../etc/passwd", ""},           {"a//b", "a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(TDocxPackage::NormalizePartName(c.name), c.expected) << c.name;
}

// Each case states whether the load must succeed. Oversized numbers, style cycles and targets
// outside the package still give a document, while a broken package or excessive nesting must
// fail.
TEST_F(DocxHostile, PackagesGiveAnErrorOrADocument) {
  std::string deep;
  for (int i = 0; i < 1025; ++i) deep += "<w:r>";
  // Each level repeats the one below ten times, so lol3 would come to 100 copies of "lol", 300
  // characters. The document must load all the same.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\"><!ENTITY lol3 "
      "\"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><w:document " +
      std::string(Namespaces) + "><w:body><w:p><w:r><w:t>&lol3;</w:t></w:r></w:p></w:body></w:document>";
  // A is based on B and B on A, so following basedOn without a stop would never end. A table has
  // to use the style for the chain to matter.
  const std::string cycleStyles =
      std::string("<w:styles ") + Namespaces +
      "><w:style w:type=\"table\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"B\"><w:basedOn w:val=\"A\"/></w:style></w:styles>";
  // Declares the added styles part in the content types.
  const char* stylesOverride =
      "<Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>";
  struct {
    const char* name;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"empty content types", MakeZip({{"[Content_Types].xml", ""}, {"word/document.xml", "<x/>"}}), false},
      {"content types without children", MakeZip({{"[Content_Types].xml", "<Types/>"}}), false},
      {"not a zip", "PK\x03\x04 not really", false},
      {"XML nested 1,025 deep", MakeDocx("<w:p>" + deep + "</w:p>"), false},
      {"entities are not expanded", MakeZip({{"[Content_Types].xml", "<Types><Default/></Types>"},
                                             {"word/document.xml", laughs}}),
       true},
      {"table-style cycle",
       MakeDocx("<w:tbl><w:tblPr><w:tblStyle w:val=\"A\"/></w:tblPr><w:tr><w:tc>" + p("x") + "</w:tc></w:tr></w:tbl>",
                {{"word/styles.xml", cycleStyles}}, {}, stylesOverride),
       true},
      {"list number 10^9",
       MakeDocx("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1000000000\"/><w:numId w:val=\"1000000000\"/></w:numPr>"
                "</w:pPr></w:p>"),
       true},
      {"gridSpan 10^9",
       MakeDocx("<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:gridSpan "
                "w:val=\"1000000000\"/></w:tcPr>" +
                p("x") + "</w:tc><w:tc>" + p("y") + "</w:tc></w:tr></w:tbl>"),
       true},
      {"header outside the package",
       MakeDocx("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/></w:sectPr>" + p("x"), {},
                "<Relationship Id=\"h\" Target=\"../../../../etc/passwd\"/>"),
       true},
      {"absolute picture target",
       MakeDocx("<w:p><w:r><w:pict><v:shape><v:imagedata r:id=\"i\"/></v:shape></w:pict></w:r></w:p>", {},
                "<Relationship Id=\"i\" Target=\"/etc/passwd\"/>"),
       true},
      {"entry names that climb", MakeZip({{"[Content_Types].xml", "<Types><Default/></Types>"},
                                           {"../word/document.xml", "<w:document/>"},
                                           {"/word/document.xml", "<w:document/>"}}),
       false},
  };
  // A new document per case keeps one damaged load from influencing the next.
  for (const auto& c : cases) {
    TDoc doc(true);
    EXPECT_EQ(LoadDocxBytes(doc, c.bytes), c.loads) << c.name;
  }
}

// The load has to succeed too, so a reader that refused the document type would not pass; what is
// checked is that the entity's value does not get into the text.
TEST_F(DocxHostile, TheEntityIsNotExpanded) {
  const std::string doc1 = std::string("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"expanded\">]><w:document ") +
                           Namespaces + "><w:body>" + p("a&e;b") + "</w:body></w:document>";
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(doc, MakeZip({{"[Content_Types].xml", "<Types><Default/></Types>"},
                                          {"word/document.xml", doc1}})));
  EXPECT_EQ(StoryText(doc).find("expanded"), std::string::npos);
}

TEST_F(DocxHostile, ZipBomb) {
  // 64 MB of zeros deflate to some 64 KB; the limits stop it before it is unpacked.
  const std::int64_t entryBefore = ZipMaxEntrySize;
  // Lowered to 16 MB so that an entry of 64 MB is four times the limit.
  ZipMaxEntrySize = 16 << 20;
  const std::string zeros(64 << 20, '\0');
  TDoc doc(true);
  const bool loaded = LoadDocxBytes(
      doc, MakeZip({{"[Content_Types].xml", "<Types><Default/></Types>"}, {"word/document.xml", zeros}}, true));
  // The limit is global; put back late or not at all, it would also apply to the tests that
  // follow.
  ZipMaxEntrySize = entryBefore;
  EXPECT_FALSE(loaded);
}

TEST_F(DocxHostile, ManyReferencesToOneNote) {
  // 100,000 references to one footnote: every reference copies the note, and
  // the copies are held to the text cap (lowered here from its 256 MB).
  const std::int64_t capBefore = DocxMaxContentBytes;
  // The lowered cap ends the load sooner. The copies come to 400,000,000 bytes of text and would
  // pass the usual 256 MB as well, but much later.
  DocxMaxContentBytes = 16 << 20;
  std::string refs;
  // Each reference is 31 bytes, so the markup is about 3.1 MB and stays below the cap by itself;
  // it is the copied notes that exceed it.
  for (int i = 0; i < 100000; ++i) refs += "<w:footnoteReference w:id=\"1\"/>";
  std::string note = "<w:footnote w:id=\"1\">";
  // 20 paragraphs of 200 characters are 4,000 bytes of text for each copy, so 16,777,216 bytes are
  // passed after some 4,200 references.
  for (int i = 0; i < 20; ++i) note += "<w:p><w:r><w:t>" + std::string(200, 'n') + "</w:t></w:r></w:p>";
  note += "</w:footnote>";
  const std::string notes = std::string("<w:footnotes ") + Namespaces + ">" + note + "</w:footnotes>";
  TDoc doc(true);
  const bool loaded = LoadDocxBytes(
      doc, MakeDocx("<w:p><w:r>" + refs + "</w:r></w:p>", {{"word/footnotes.xml", notes}}, {},
                    "<Override PartName=\"/word/footnotes.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>"));
  // Restored before the result is checked, since the cap applies to each later load in the
  // process.
  DocxMaxContentBytes = capBefore;
  // 100,000 copies of 4 KB pass the cap: the load ends with its error.
  EXPECT_FALSE(loaded);
}
