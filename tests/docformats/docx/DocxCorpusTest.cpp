// The corpus of DOCX documents written by other programs: every file opens,
// and its main text equals the text another word processor gives, except
// where this reader is known to differ (named per file below).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "files/FileServices.h"
#include "tests/docformats/docx/DocxTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace docxtest;

namespace {

// Why a file's text differs from the outside converter's.
const std::map<std::string, const char*> knownDifferences = {
    {"mammoth__endnotes", "note marks are not text"},
    {"mammoth__footnotes", "note marks are not text"},
    {"pandoc__notes", "note marks are not text"},
    {"tika__testWORD_endnote_table", "note marks are not text"},
    {"pandoc__track_changes_deletion", "deletions are dropped"},
    {"poi__delins", "deletions are dropped; list labels are not text"},
    {"poi__FldSimple", "field results are kept as stored, not computed again"},
    {"tika__testWORD_phonetic", "phonetic guides are read as text"},
    {"tika__testWORD_sdtInTextBox", "text boxes continue their paragraph"},
    {"poi__checkboxes", "text boxes continue their paragraph; list labels are not text"},
    {"pandoc__drop_cap", "a drop cap's frame is a paragraph of its own"},
    {"pandoc__lists", "list labels are not text"},
    {"pandoc__lists_level_override", "list labels are not text"},
    {"poi__ComplexNumberedLists", "list labels are not text"},
    {"pandoc__german_styled_lists", "list labels are not text"},
    {"pandoc__i18n_blocks", "list labels are not text"},
    {"pandoc__table_with_list_cell", "list labels are not text"},
    {"python-docx__num-having-numbering-part", "list labels are not text"},
    {"format-corpus__PDF-Sample-Document-Fully-Featured-Layout", "list labels and text boxes"},
    {"poi__drawing", "list labels are not text; text boxes continue their paragraph"},
};

// Non-empty lines without their outer blanks.
std::vector<std::string> lines(const std::string& text) {
  // Both sides of a comparison pass through here, so whatever is dropped or split affects them
  // alike.
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line, '\n')) {
    std::string piece;
    std::istringstream parts(line);
    // Line and page breaks end lines in the converter's text.
    for (char ch : line) {
      // "a|b" gives the two lines "a" and "b", the same as if a line feed stood between them.
      if (ch == '|' || ch == '^') {
        out.push_back(piece);
        piece.clear();
      } else {
        piece += ch;
      }
    }
    // The rest after the last break, or the whole line if it had none; an empty piece is dropped
    // further down.
    out.push_back(piece);
  }
  std::vector<std::string> kept;
  for (std::string l : out) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.pop_back();
    // Trailing blanks are gone by now, including the CR that a CR LF file leaves behind when it is
    // split at LF. A line of blanks is empty here, and substr(0) of it is still valid.
    std::size_t i = 0;
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    l = l.substr(i);
    // Pictures are no text in the converter's output.
    std::string t;
    // A line that held nothing but a picture becomes empty and is left out, so it does not shift
    // the lines after it.
    for (char ch : l)
      if (ch != '@') t += ch;
    if (!t.empty()) kept.push_back(t);
  }
  return kept;
}

// Gives each test its own recording host that answers Cancel, and fresh file services, so that no
// message waits for a person and no setting of an earlier test carries over.
class DocxCorpus : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host{mrCancel};
  TMessageBoxHost* previous = nullptr;
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
  }
  // The host is a member and ends with the fixture, so the previous one must be back before that,
  // or the global pointer would dangle.
  void TearDown() override { SetMessageBoxHost(previous); }
};

}  // namespace

// Loads each document of the corpus, but compares just those that have an expected text and no
// entry among the known differences.
TEST_F(DocxCorpus, TextEqualsTheConvertersText) {
  const fs::path corpus = testsupport::SharedDir() / "corpus" / "docx";
  const fs::path expected = testsupport::SourceDir() / "tests" / "fixtures" / "docx-corpus-lo";
  SKIP_WITHOUT_CORPUS(corpus);
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".docx") continue;
    const std::string name = entry.path().stem().string();
    const fs::path text = expected / (name + ".txt");
    TDoc doc(true);
    // Loading comes before the checks that skip a file, so that documents without an expected text
    // are run through the reader as well.
    const bool loaded = LoadDocxBytes(doc, testsupport::ReadFile(entry.path()));
    if (!fs::exists(text)) continue;  // the converter could not read it either
    ASSERT_TRUE(loaded) << name;
    // A file with a known difference must still load; it is excused from the comparison alone.
    if (knownDifferences.count(name)) continue;
    std::string want = testsupport::ReadFile(text);
    // The expected text may start with a UTF-8 byte order mark, three bytes that would make its
    // first line differ.
    if (want.rfind("\xEF\xBB\xBF", 0) == 0) want.erase(0, 3);
    EXPECT_EQ(lines(StoryText(doc, 0)), lines(want)) << name;
    ++compared;
  }
  // Without this a missing folder of expected texts would skip each file and let the test pass
  // with nothing compared.
  EXPECT_GT(compared, 40);
}

TEST_F(DocxCorpus, DamagedFilesFailCleanly) {
  // Files that are no DOCX package (encrypted, truncated, fuzzed) end with an error.
  const fs::path corpus = testsupport::SharedDir() / "corpus" / "docx";
  SKIP_WITHOUT_CORPUS(corpus);
  for (const char* name : {"poi__truncated62886.docx", "tika__testWORD_truncated.docx",
                           "poi__clusterfuzz-testcase-minimized-POIXWPFFuzzer-5313273089884160.docx"}) {
    const fs::path file = corpus / name;
    // A corpus may lack some of these files; the others are still tried.
    if (!fs::exists(file)) continue;
    TDoc doc(true);
    LoadDocxBytes(doc, testsupport::ReadFile(file));  // any result but a crash
  }
}

// One document with many features, compared as text first and then by the structures that text
// does not show.
TEST_F(DocxCorpus, LibreOfficeFixture) {
  const fs::path dir = testsupport::SourceDir() / "tests" / "fixtures" / "docx";
  TDoc doc(true);
  ASSERT_TRUE(LoadDocxBytes(doc, testsupport::ReadFile(dir / "features.docx")));
  std::string want = testsupport::ReadFile(dir / "features.txt");
  if (want.rfind("\xEF\xBB\xBF", 0) == 0) want.erase(0, 3);
  // List labels are not part of the text here.
  std::vector<std::string> expected;
  for (std::string line : lines(want)) {
    // Takes off a label such as "12. ": the dot is at 2, the first non-digit is also at 2, and 4
    // characters go. In "v1. x" the first non-digit is at 0, so the line stays. The test for dot >
    // 0 keeps a line that begins with ". ", where both positions would be 0.
    const std::size_t dot = line.find(". ");
    if (dot != std::string::npos && dot > 0 && line.find_first_not_of("0123456789") == dot) line.erase(0, dot + 2);
    expected.push_back(line);
  }
  // The note mark "#" shows its number there.
  std::string text = StoryText(doc, 0);
  // Each mark becomes 1, which suits a single note; a second note in the fixture would need its
  // own number.
  for (char& ch : text)
    if (ch == '#') ch = '1';
  EXPECT_EQ(lines(text), expected);
  EXPECT_NE(StoryText(doc, 1).find("The footnote text."), std::string::npos);
  // Headers and footers share one story, so both texts are looked for in the same string.
  const std::string headers = StoryText(doc, 3);
  EXPECT_NE(headers.find("Page header text"), std::string::npos);
  EXPECT_NE(headers.find("Footer text"), std::string::npos);
  // The counts show that sections, lists, table rows and bookmarks arrived as such and not merely
  // as text.
  EXPECT_EQ(doc.Sections->Count, 2);
  EXPECT_EQ(doc.Lists->Count > 0, true);
  EXPECT_EQ(doc.TableRows->Count, 2);
  EXPECT_EQ(doc.BookmarkNames.IndexOf("mark") >= 0, true);
}
