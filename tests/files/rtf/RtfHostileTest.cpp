// Hostile and damaged RTF gives an error or a document, never a crash; files
// read through the driver's buffer read as the same bytes from memory do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "document/model/Section.h"
#include "files/DocFormats.h"
#include "tests/files/rtf/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace rtftest;
namespace fs = std::filesystem;

namespace {

std::string rtf(const std::string& body) { return "{\\rtf1\\ansi " + body + "}"; }

// A document that uses most of the reader: the prefixes of it are cut-off files.
const std::string richDocument = rtf(
    "{\\fonttbl{\\f0\\froman\\fcharset0 Times;}{\\f1\\fcharset204 Arial;}{\\f2\\fcharset2 Symbol;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\b{\\*\\keycode \\ctrl a}Heading 1;}{\\*\\cs2\\i Emphasis;}}"
    "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}\\fi-360\\li720}\\listid5}}"
    "{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}"
    "{\\info{\\title T\\'e9}{\\creatim\\yr2001\\mo2\\dy3}}"
    "\\paperw12240\\margl1440 {\\header \\pard header\\par}"
    "\\pard\\s1\\qc Title\\par\\pard\\ls1 item \\u1040?\\'e9\\tab x\\par"
    "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}{\\*\\bkmkstart b}m{\\*\\bkmkend b}"
    "a\\chftn{\\footnote\\pard\\chftn note}\\par"
    "\\trowd\\cellx2000\\cellx4000\\intbl c1\\cell c2\\cell\\row\\pard"
    "{\\pict\\pngblip\\picwgoal100\\pichgoal100 89504e470d0a1a0a}"
    "{\\xe entry}{\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\sect\\sectd last\\par");

}  // namespace

TEST(RtfHostile, DeepNestingHugeNumbersAndBinaryData) {
  TQuietHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  // 100,000 nested groups: groups beyond the reader's depth are skipped.
  const std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "x" + std::string(100000, '}') + "b}";
  auto doc = Load(deep);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"ab"}));
  // Deep nesting through destinations (fields in results, notes in notes).
  std::string fields = "{\\rtf1 ";
  for (int i = 0; i < 20000; ++i) fields += "{\\field{\\*\\fldinst PAGE}{\\fldrslt ";
  fields += "x}}";
  EXPECT_TRUE(Load(fields));
  std::string notes = "{\\rtf1 a";
  for (int i = 0; i < 20000; ++i) notes += "{\\footnote {\\header {\\xe {\\pict {\\object ";
  EXPECT_TRUE(Load(notes));
  // A number that does not fit in 32 bits takes the nearest one that does:
  // the file reads, as other words than the one are.
  for (const char* body : {"\\fs4294967296 x", "\\fs99999999999 x", "\\u-9999999999 ?x", "\\expnd999999999 x",
                           "{\\stylesheet{\\s1\\sb99999999999 S;}}\\s1 x"}) {
    doc = Load(rtf(body));
    ASSERT_TRUE(doc) << body;
    EXPECT_EQ(Texts(*doc).back().back(), 'x') << body;
  }
  // Binary data is stepped over exactly, braces and all, also in skipped groups.
  doc = Load(rtf("a\\bin5 }}}{{b{\\*\\unknown \\bin3 }}}}c\\bin-4 d"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"abcd"}));
  doc = Load(rtf("a\\bin999999 b"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"a"}));
  // Counts that take memory of their own are bounded.
  std::string sections;
  for (int i = 0; i < 12000; ++i) sections += "\\sect ";
  doc = Load(rtf(sections));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Sections->Count, 10000);
  // Empty and cut-off input.
  EXPECT_TRUE(Load(""));
  EXPECT_TRUE(Load("{\\rtf"));
  EXPECT_TRUE(Load("{\\rtf1 \\'"));
  EXPECT_TRUE(Load("{\\rtf1 \\u"));
  EXPECT_TRUE(Load("{\\rtf1 }}}}} after"));
  SetMessageBoxHost(previous);
}

TEST(RtfHostile, EveryCutOffPrefixReads) {
  TQuietHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  ASSERT_TRUE(Load(richDocument));
  for (std::size_t n = 0; n < richDocument.size(); ++n) {
    auto doc = Load(richDocument.substr(0, n));
    // A cut-off document is read as far as it goes.
    EXPECT_TRUE(doc) << n;
  }
  SetMessageBoxHost(previous);
}

TEST(RtfHostile, FilesReadThroughTheBufferAsFromMemory) {
  TQuietHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  // Enough text, escapes, Unicode characters, words and picture data that
  // every kind of token meets the end of the driver's 64 KiB buffer.
  std::string body = "{\\fonttbl{\\f0 Times;}{\\f1\\fcharset204 Arial;}}";
  std::string hex;
  for (int i = 0; i < 50000; ++i) hex += "0123456789abcdef"[i % 16];
  for (int i = 0; i < 3000; ++i) {
    body += "\\pard\\fi" + std::to_string(i % 700) + " Paragraph " + std::to_string(i) + " \\'e9\\'e8\\u1040?\\u20013?";
    body += "{\\b bold}\\f1 \\'c0\\f0  \\tab end\\par\n";
    if (i % 500 == 0) body += "{\\pict\\emfblip\\picwgoal100\\pichgoal100 " + hex + "}";
  }
  const std::string text = rtf(body);
  const fs::path file = testsupport::TempDir("rtf-buffer") / "big.rtf";
  std::ofstream(file, std::ios::binary) << text;
  auto fromMemory = Load(text);
  ASSERT_TRUE(fromMemory);
  TDoc fromFile(true);
  TDocOpeningOptions o;
  o.FileName = file.string();
  o.Format = dfDetect;
  ASSERT_TRUE(LoadDocument(fromFile, o));
  EXPECT_EQ(Streams(fromFile), Streams(*fromMemory));
  EXPECT_EQ(fromFile.Objects->Count, 6);
  SetMessageBoxHost(previous);
}

TEST(RtfHostile, NothingOfTheListTableReachesTheText) {
  // Fields, notes and index entries in the list table are made nowhere, also
  // where a word inside turns the reading of text back on (a list picture,
  // "deleted" turned off); the leak checker of sanitized builds sees any that
  // were made and lost.
  for (const char* table : {"{\\*\\listtable\\deleted0{\\*\\fldinst PAGE}}",
                            "{\\*\\listtable{\\listpicture{\\*\\fldinst PAGE}}}",
                            "{\\*\\listtable{\\listpicture{\\field{\\*\\fldinst PAGE}{\\fldrslt r}}}}",
                            "{\\*\\listtable{\\listpicture{\\footnote x}{\\xe y}}}"}) {
    auto doc = Load(rtf(std::string(table) + "a"));
    ASSERT_TRUE(doc) << table;
    EXPECT_EQ(Texts(*doc), (std::vector<std::string>{"a"})) << table;
    EXPECT_EQ(doc->Fields->Count, 0) << table;
  }
}

TEST(RtfHostile, ParagraphEndInsideOldStyleNumbering) {
  // A paragraph that ends inside "\pn" leaves the numbering to the next one
  // (the ended paragraph's format record is shared, and may be freed, then).
  auto doc = Load(rtf("{\\pn\\pnlvl3{\\pntxta\\par)}}x\\par"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetParCount(), 2);
  EXPECT_EQ(doc->GetPar(0)->ParFormat().List, 0);
  EXPECT_NE(doc->GetPar(1)->ParFormat().List, 0);
  EXPECT_EQ(doc->GetPar(1)->ParFormat().ListLevel, 2);
}
