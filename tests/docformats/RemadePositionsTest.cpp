// Lines far from the view give their character positions up and make them
// again when read: in every document of the corpus and the fixtures, each
// line laid out makes exactly the positions it was built with, and each
// paragraph that gives up its character text makes exactly that text again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> documents() {
  std::vector<fs::path> files;
  for (const fs::path& root : {testsupport::SharedDir() / "corpus", testsupport::SourceDir() / "tests/fixtures"}) {
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".rtf" || ext == ".doc" || ext == ".docx" || ext == ".odt" || ext == ".wri") files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::int32_t> values(const TLinePositions& P) { return {P.begin(), P.end()}; }

// Calls Each with every document of the corpus and the fixtures that loads.
template <class TEach>
void forEachDocument(TEach Each) {
  docformatstest::TQuietScope scope;
  FileServices() = TFileServices{};
  FileServices().Quiet = true;
  for (const fs::path& file : documents()) {
    bool ok = false;
    auto doc = docformatstest::LoadFile(file.string(), &ok);
    if (ok) Each(file, *doc);
  }
}

// Many were made again, and none differs (the first 20 that do are named).
void expectAllSame(std::int64_t Remade, const std::vector<std::string>& Differing, const std::string& Heading) {
  EXPECT_GT(Remade, 10000);
  std::string list;
  for (const std::string& d : Differing) list += d + "\n";
  EXPECT_TRUE(Differing.empty()) << Heading << ":\n" << list;
}

}  // namespace

TEST(RemadePositions, EveryLineOfTheCorpusMakesItsPositionsAgain) {
  SKIP_WITHOUT_CORPUS(testsupport::SharedDir() / "corpus");
  std::int64_t remade = 0;
  std::vector<std::string> differing;
  forEachDocument([&](const fs::path& file, TDoc& doc) {
    // Pagination gives each paragraph its width (and gives up the positions
    // of the lines far from the start); each paragraph is then laid out
    // again at that width so that its lines hold what they were built with.
    PaginateIfNeeded(doc);
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
      TPar* par = doc.GetPar(p);
      if (par->GetLineCount() == 0) continue;
      LayoutParOfDoc(doc, *par, par->GetLine(0)->Width());
      for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
        TLine* line = par->GetLine(i);
        const std::vector<std::int32_t> built = values(line->HeldPositions());
        line->DropPositions();
        if (!(line->Flags & lnPositionsGivenUp)) continue;
        EXPECT_TRUE(line->HeldPositions().empty());
        ++remade;
        const std::vector<std::int32_t> again = values(line->Positions());
        EXPECT_FALSE(line->Flags & lnPositionsGivenUp);
        if (again != built && differing.size() < 20)
          differing.push_back(file.filename().string() + " paragraph " + std::to_string(p) + " line " +
                              std::to_string(i));
      }
    }
  });
  expectAllSame(remade, differing, "lines whose remade positions differ");
}

TEST(RemadePositions, EveryParagraphOfTheCorpusMakesItsTextAgain) {
  SKIP_WITHOUT_CORPUS(testsupport::SharedDir() / "corpus");
  std::int64_t remade = 0;
  std::vector<std::string> differing;
  forEachDocument([&](const fs::path& file, TDoc& doc) {
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
      TPar* par = doc.GetPar(p);
      const std::string built(par->CharText().View());
      const std::int32_t lastCaret = par->GetLastCaretOffset();
      par->DropCharText();  // debug builds check the held text against the content here
      ++remade;
      bool same = par->GetLength() == static_cast<std::int32_t>(built.size()) && par->GetLastCaretOffset() == lastCaret;
      if (!built.empty()) same = same && par->CharAt(static_cast<std::int32_t>(built.size()) - 1) == static_cast<std::uint8_t>(built.back());
      same = same && par->CharText().View() == built;
      if (!same && differing.size() < 20)
        differing.push_back(file.filename().string() + " paragraph " + std::to_string(p));
    }
  });
  expectAllSame(remade, differing, "paragraphs whose remade text differs");
}

// The RTF reader gives each paragraph's text up as it finishes the paragraph
// (held from the load on, a long document's text left holes among its
// contents): after a load no paragraph holds it, and what is read then is
// what the content says.
TEST(RemadePositions, ALoadedDocumentHoldsNoParagraphTextUntilItIsRead) {
  docformatstest::TQuietScope scope;
  FileServices() = TFileServices{};
  FileServices().Quiet = true;
  bool ok = false;
  auto doc = docformatstest::LoadBytes(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 One {\b bold} word\par)"
                                       R"(\trowd\cellx2000\cellx4000 A\cell B\cell\row Two\tab end\par})",
                                       dfRtf, &ok);
  ASSERT_TRUE(ok);
  std::int32_t withText = 0;
  for (std::int32_t p = 0; p < doc->GetParCount(); ++p) {
    TPar* par = doc->GetPar(p);
    if (par->GetLength() == 0) continue;
    ++withText;
    EXPECT_FALSE(par->HoldsCharText()) << p;
  }
  EXPECT_EQ(withText, 5);
  // Read, the text is the content's.
  std::vector<std::string> texts;
  for (std::int32_t p = 0; p < doc->GetParCount(); ++p) texts.push_back(docformatstest::ParText(doc->GetPar(p)));
  EXPECT_EQ(texts.front(), "One bold word<2>");
  EXPECT_EQ(texts.back(), "Two<9>end<2>");
  EXPECT_TRUE(doc->GetPar(0)->HoldsCharText());
}
