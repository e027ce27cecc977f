// The corpus of Word documents written by other programs: every file opens
// or is refused with a message, never a crash, and the main text of each
// file that another word processor reads equals the text it gives, except
// where this reader is known to differ (named per file below).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "tests/docformats/docx/DocxTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Why a file's text differs from the outside converter's.
const std::map<std::string, const char*> knownDifferences = {
    {"poi__footnote", "note marks are not text"},
    {"poi__endingnote", "note marks are not text"},
    {"poi__test-fields", "note marks are not text"},
    {"poi__lists-margins", "list labels are not text"},
    {"poi__simple-list", "list labels are not text"},
    {"poi__Lists", "list labels are not text"},
    {"poi__TestShiftJIS", "list labels are not text"},
    {"poi__AIOOB-Tap", "list labels are not text"},
    {"poi__FloatingPictures", "list labels are not text"},
    {"poi__Bug33519", "list labels are not text"},
    {"poi__o_kurs", "list labels are not text"},
    {"tika__testMSEquation-govdocs-863534", "list labels are not text"},
    {"tika__testControlCharacters", "list labels are not text"},
    {"tika__testWORD_override_list_numbering", "list labels are not text"},
    {"tika__testWORD_various", "list labels and note marks are not text"},
    {"poi__MarkAuthorsTable", "deleted revisions are not loaded; list labels are not text"},
    {"tika__testOptionalHyphen", "an optional hyphen is no character of the text"},
    {"poi__innertable", "a table inside a cell keeps each row on one line, its cells apart by tabs"},
    {"tika__testWORD_phonetic", "field results are kept as stored (the phonetic guide's field stores none)"},
};

// Non-empty lines without their outer blanks; line and page breaks end lines.
std::vector<std::string> lines(const std::string& text) {
  // Works in two passes: cut the text into pieces, then clean each and drop the empty ones, so
  // "a|b" gives two lines and "  x# \r" gives "x". Stray carriage returns go as well, so line
  // ending styles do not matter.
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line, '\n')) {
    std::string piece;
    for (char ch : line) {
      // Both texts compared pass through here, so a bar or caret that is really in the text splits
      // both sides alike.
      if (ch == '|' || ch == '^' || ch == '\f' || ch == '\v') {
        out.push_back(piece);
        piece.clear();
      } else {
        piece += ch;
      }
    }
    out.push_back(piece);
  }
  std::vector<std::string> kept;
  for (const std::string& line : out) {
    // Pictures and note marks are no text in the converter's output.
    std::string l;
    for (char ch : line)
      if (ch != '@' && ch != '#') l += ch;
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.pop_back();
    std::size_t i = 0;
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    if (i < l.size()) kept.push_back(l.substr(i));
  }
  return kept;
}

class WordCorpus : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host{mrCancel};
  // The host in force before the test, put back by TearDown.
  TMessageBoxHost* previous = nullptr;
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    // Starts from default services, so that settings left by another test have no effect.
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    RegisterDocumentFormats();
  }
  // The recording host dies with the fixture, so it must not stay installed.
  void TearDown() override { SetMessageBoxHost(previous); }
};

// Asks for dfDoc whatever the file holds. A refused file comes back as false, which the test
// accepts.
bool loadFile(TDoc& Doc, const fs::path& File) {
  TDocOpeningOptions o;
  o.FileName = File.string();
  o.Format = dfDoc;
  Doc.QuietFormatMismatch = 1;
  return LoadDocument(Doc, o);
}

}  // namespace

// Compares line lists, so differences in blank lines and outer blanks do not count. A file is
// compared only if it loads, has an expected text and is not among the known differences.
TEST_F(WordCorpus, TextEqualsTheConvertersText) {
  const fs::path corpus = testsupport::SharedDir() / "corpus" / "doc";
  const fs::path expected = testsupport::SourceDir() / "tests" / "fixtures" / "doc-corpus-lo";
  SKIP_WITHOUT_CORPUS(corpus);
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".doc") continue;
    const std::string name = entry.path().stem().string();
    TDoc doc(true);
    // Loading comes before any of the checks that skip a file, so that even files without a text
    // to compare are opened and a crash in them shows.
    const bool loaded = loadFile(doc, entry.path());
    const fs::path text = expected / (name + ".txt");
    if (!loaded || !fs::exists(text)) continue;
    if (knownDifferences.count(name)) continue;
    std::string want = testsupport::ReadFile(text);
    // A UTF-8 byte order mark would otherwise become part of the first line and make it differ.
    if (want.rfind("\xEF\xBB\xBF", 0) == 0) want.erase(0, 3);
    const std::vector<std::string> got = lines(docxtest::StoryText(doc, 0));
    // With this variable set to an existing folder, the cleaned lines are written there, one file
    // a document. It happens before the comparison, so matching and differing texts are both there
    // to look at.
    if (const char* dump = std::getenv("QUILLORA_DUMP_DOC_TEXT")) {
      std::ofstream out(fs::path(dump) / (name + ".txt"));
      for (const std::string& l : got) out << l << '\n';
    }
    EXPECT_EQ(got, lines(want)) << name;
    ++compared;
  }
  // Without this the test would pass when nothing was compared, say because the expected texts
  // were not found. At least 41 files must get as far as the comparison; known differences do not
  // count.
  EXPECT_GT(compared, 40);
}
