// Word document detection over the shared corpus of .doc files: which files
// pass the test is pinned in tests/fixtures/doc-detection/corpus.txt, so a
// change to the container walk shows up as a changed line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/DocFormats.h"
#include "tests/support/Corpus.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

TEST(DocDetectionCorpus, EveryDocFileKeepsItsVerdict) {
  const fs::path corpus = testsupport::SharedDir() / "corpus" / "doc";
  SKIP_WITHOUT_CORPUS(corpus);
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".doc") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::ostringstream got;
  for (const fs::path& p : files) {
    const std::string bytes = testsupport::ReadFile(p);
    TFormatProbe probe;
    probe.Head = std::string_view(bytes).substr(0, std::min<std::size_t>(bytes.size(), 4096));
    probe.FileSize = static_cast<std::int64_t>(bytes.size());
    probe.Whole = bytes;
    got << p.filename().string() << ' ' << (IsWordDocument(probe) ? "word" : "no") << '\n';
  }
  const std::string expected =
      testsupport::ReadFile(testsupport::SourceDir() / "tests/fixtures/doc-detection/corpus.txt");
  if (std::getenv("QUILLORA_PRINT_DETECTION")) std::cout << got.str();
  EXPECT_EQ(got.str(), expected);
}
