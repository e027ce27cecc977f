// Every OpenDocument file of the shared corpus opens, and its main text is
// LibreOffice's text of it (tests/fixtures/odt-corpus-lo) but for the
// differences named below.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "document/model/Field.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace docformatstest;

namespace {

// Blanks, line ends and no-break spaces taken out.
std::string squeeze(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b <= 32) continue;
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    if (b == 0xEF && s.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      i += 2;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The main text, dashes as the characters they are, other special
// characters left out.
std::string mainText(TDoc& Doc) {
  std::string out;
  if (Doc.StoryParCounts[0] == 0) return out;
  for (std::int32_t i = Doc.GetStoryFirstPar(0); i <= Doc.GetStoryLastPar(0); ++i) {
    TPar* p = Doc.GetPar(i);
    const std::u16string wide = p->GetWideText();
    std::u16string text;
    for (std::size_t k = 0; k < wide.size(); ++k) {
      const auto b = static_cast<std::uint8_t>(p->CharText.Data[k]);
      if (b == scEmDash) text += u'\u2014';
      else if (b == scEnDash) text += u'\u2013';
      else if (b == scNonBreakingHyphen) text += u'-';
      else if (b >= 32 || b == ctWideChar) text += wide[k];
    }
    out += WideToUtf8(text) + "\n";
  }
  return out;
}

}  // namespace

TEST(OdtCorpus, EveryFileOpensWithLibreOfficesText) {
  TQuietScope quiet;
  const auto folder = testsupport::SharedDir() / "corpus" / "odt";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no corpus";
  const auto expected = testsupport::SourceDir() / "tests" / "fixtures" / "odt-corpus-lo";
  // Files that the detection does not hand to the reader.
  const std::set<std::string> notOdt = {
      "tika__testODTnotaZipFile",  // a text file under the name
  };
  // Files that the reader refuses with its error.
  const std::set<std::string> refused = {
      "tika__testODTEncrypted",  // its parts are encrypted
  };
  // Files whose main text differs from LibreOffice's by what the reader does
  // on purpose.
  const char* const labels = "list labels and outline numbers are made at layout, not text of the paragraph";
  const char* const notes = "note marks are numbered at layout";
  const std::map<std::string, const char*> differs = {
      {"odfdo__base_text", labels},
      {"odfdo__list", labels},
      {"odfdo__table", labels},
      {"odfpy__definitionlists", labels},
      {"odfpy__twolevellist", labels},
      {"odfpy__userfields_ooo3", labels},
      {"pandoc__listBlocks", labels},
      {"pandoc__listContinueNumbering", labels},
      {"pandoc__orderedListMixed", labels},
      {"pandoc__orderedListRoman", labels},
      {"pandoc__referenceAllInOne", labels},
      {"odfdo__planes", "list labels; the caption in a text box is read as a paragraph of its own"},
      {"odfpy__imageslabels", "the text in a text box is read as a paragraph of its own"},
      {"odfdo__note", notes},
      {"odfdo__text2", notes},
      {"pandoc__endnote", notes},
      {"pandoc__footnote", notes},
      {"odfdo__tracked_changes", "deleted text (text:tracked-changes) is skipped"},
      {"pandoc__trackedChanges", "deleted text (text:tracked-changes) is skipped"},
      {"tika__testODFwithOOo3", "note marks, list labels, deleted text and a bibliography index are not text"},
  };
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".odt") continue;
    const std::string name = entry.path().stem().string();
    ++seen;
    bool ok = false;
    auto doc = LoadFile(entry.path().string(), &ok);
    if (notOdt.count(name)) {
      EXPECT_NE(doc->Format, dfOdt) << name;
      continue;
    }
    EXPECT_EQ(doc->Format, dfOdt) << name;
    if (refused.count(name)) {
      EXPECT_FALSE(ok) << name;
      EXPECT_FALSE(quiet.Host.Shown.empty()) << name;
      continue;
    }
    ASSERT_TRUE(ok) << name;
    const auto txt = expected / (name + ".txt");
    if (!std::filesystem::exists(txt) || differs.count(name)) continue;
    EXPECT_EQ(squeeze(mainText(*doc)), squeeze(testsupport::ReadFile(txt))) << name;
  }
  EXPECT_GT(seen, 0);
}
