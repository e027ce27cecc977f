// Dependencies point down: no source file of a subsystem includes a header of
// a subsystem listed after it in the root CMakeLists.txt (QUILLORA_SUBSYSTEMS,
// lowest first). A lower subsystem reaches a higher one only through a hook
// record that the higher one fills.
//
// Which subsystem a file belongs to: the listed folder that is the longest
// prefix of its path ("formats/documents/x.cpp" belongs to formats/documents,
// "formats/html/HtmlNames.cpp" to formats). A subsystem also owns the folders that its
// library is built from besides its own, the MORE folders of the
// quillora_library call in its CMakeLists.txt: formats/word, formats/docx,
// formats/odt and formats/write belong to formats/documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TSubsystems {
  // Folders in the order of the list, each with the rank of its subsystem.
  std::vector<std::pair<std::string, int>> Folders;
  std::vector<std::string> Names;

  // The rank of the subsystem that owns Path, -1 when none does.
  int RankOf(const std::string& Path) const {
    int rank = -1;
    std::size_t best = 0;
    for (const auto& [folder, r] : Folders)
      if (Path.size() > folder.size() && Path.compare(0, folder.size(), folder) == 0 &&
          Path[folder.size()] == '/' && folder.size() > best) {
        best = folder.size();
        rank = r;
      }
    return rank;
  }
};

std::string readText(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The words of a CMake call that starts with Head ("set(QUILLORA_SUBSYSTEMS"),
// up to its closing parenthesis; comments are dropped.
std::vector<std::string> callWords(const std::string& Text, const std::string& Head) {
  std::vector<std::string> words;
  const std::size_t at = Text.find(Head);
  if (at == std::string::npos) return words;
  std::istringstream in(Text.substr(at + Head.size()));
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const std::size_t close = line.find(')');
    std::istringstream ws(line.substr(0, close));
    for (std::string w; ws >> w;) words.push_back(w);
    if (close != std::string::npos) break;
  }
  return words;
}

TSubsystems readSubsystems(const fs::path& Root) {
  TSubsystems s;
  s.Names = callWords(readText(Root / "CMakeLists.txt"), "set(QUILLORA_SUBSYSTEMS");
  for (std::size_t i = 0; i < s.Names.size(); ++i) {
    const int rank = static_cast<int>(i);
    s.Folders.emplace_back(s.Names[i], rank);
    const fs::path lists = Root / s.Names[i] / "CMakeLists.txt";
    if (!fs::exists(lists)) continue;
    const std::vector<std::string> call = callWords(readText(lists), "quillora_library(");
    const auto more = std::find(call.begin(), call.end(), "MORE");
    for (auto w = more == call.end() ? more : more + 1; w != call.end(); ++w) {
      if (std::all_of(w->begin(), w->end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; })) break;
      s.Folders.emplace_back(*w, rank);
    }
  }
  return s;
}

struct TScan {
  int Files = 0;
  std::vector<std::string> Faults;
};

// Every #include "..." of every source file under the subsystems' folders.
TScan scanIncludes(const fs::path& Root, const TSubsystems& Subsystems) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  static const std::vector<std::string> sourceExts = {".h", ".hpp", ".c", ".cpp", ".inc"};
  TScan scan;
  std::set<std::string> seen;
  for (const auto& [folder, ignored] : Subsystems.Folders) {
    if (!fs::is_directory(Root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(Root / folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (std::find(sourceExts.begin(), sourceExts.end(), ext) == sourceExts.end()) continue;
      const std::string path = fs::relative(entry.path(), Root).generic_string();
      if (!seen.insert(path).second) continue;
      ++scan.Files;
      const int own = Subsystems.RankOf(path);
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const int target = Subsystems.RankOf(m[1].str());
        if (target > own)
          scan.Faults.push_back(path + ":" + std::to_string(n) + " (" + Subsystems.Names[own] + ") includes \"" +
                                m[1].str() + "\" of " + Subsystems.Names[target] + ", which is listed later");
      }
    }
  }
  return scan;
}

std::string joined(const std::vector<std::string>& Lines) {
  std::string s;
  for (const auto& l : Lines) s += l + "\n";
  return s;
}

TEST(IncludeOrder, NoSubsystemIncludesAHeaderOfALaterOne) {
  const fs::path root = testsupport::SourceDir();
  const TSubsystems subsystems = readSubsystems(root);
  ASSERT_GE(subsystems.Names.size(), 6u) << "QUILLORA_SUBSYSTEMS not found in " << root / "CMakeLists.txt";
  EXPECT_EQ(subsystems.Names.front(), "platform");
  // The rule of the extra folders, as the document-format library states it.
  EXPECT_EQ(subsystems.RankOf("formats/word/x.cpp"), subsystems.RankOf("formats/documents/x.cpp"));
  EXPECT_LT(subsystems.RankOf("codecs/xml/Xml.cpp"), subsystems.RankOf("files/x.cpp"));
  const TScan scan = scanIncludes(root, subsystems);
  EXPECT_GT(scan.Files, 100);  // the tree was found
  EXPECT_TRUE(scan.Faults.empty()) << joined(scan.Faults);
}

// The scan on a small tree: which includes it reports.
TEST(IncludeOrder, ReportsExactlyTheUpwardIncludes) {
  const fs::path root = testsupport::TempDir("include-order");
  auto write = [&](const std::string& Name, const std::string& Text) {
    fs::create_directories((root / Name).parent_path());
    std::ofstream(root / Name) << Text;
  };
  write("CMakeLists.txt", "set(QUILLORA_SUBSYSTEMS\n  low  # the base\n  mid\n  mid/top\n  app)\n");
  write("mid/top/CMakeLists.txt", "quillora_library(q_top mid/top\n  MORE mid/extra\n  DEPS q_mid)\n");
  struct Case {
    const char* File;
    const char* Include;
    bool Fault;
  };
  const Case cases[] = {
      {"low/a.cpp", "low/b.h", false},
      {"low/c.cpp", "mid/m.h", true},
      {"low/d.h", "mid/top/t.h", true},
      {"mid/e.cpp", "low/b.h", false},
      {"mid/f.cpp", "mid/top/t.h", true},   // the longer folder is a later subsystem
      {"mid/g.cpp", "mid/extra/x.h", true},  // an extra folder of mid/top
      {"mid/extra/h.cpp", "mid/m.h", false},
      {"mid/top/i.cpp", "mid/extra/x.h", false},
      {"mid/top/j.cpp", "app/w.h", true},
      {"mid/top/k.cpp", "Local.h", false},
      {"mid/top/l.cpp", "tests/support/TestSupport.h", false},
  };
  for (const Case& c : cases) write(c.File, std::string("// a file\n#include <vector>\n  #  include \"") + c.Include + "\"\n");
  const TScan scan = scanIncludes(root, readSubsystems(root));
  EXPECT_EQ(scan.Files, static_cast<int>(std::size(cases)));
  std::vector<std::string> expected;
  for (const Case& c : cases)
    if (c.Fault) expected.push_back(c.File);
  std::vector<std::string> found;
  for (const std::string& f : scan.Faults) {
    found.push_back(f.substr(0, f.find(':')));
    EXPECT_NE(f.find(":3 "), std::string::npos) << f;
  }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected) << joined(scan.Faults);
}

}  // namespace
