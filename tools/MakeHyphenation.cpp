// Build tool: writes the hyphenation module ("Hyphenation.dat") from pattern
// files of the TeX kind, one block per primary language, and fails unless the
// module reads back with the same patterns and exception words.
//
//   quillora_mkhyphenation OUTPUT LANG PATTERNS [LANG PATTERNS]...
//                          [--exceptions LANG LIST]...
//
// LANG is a primary language id; an exception list holds hyphenated words
// ("hy-phen-ation"), one per line. Every line of a pattern file is kept or
// counted under the reason it was left out. The patterns are written as the
// engine's rule wants them (AdaptHyphPatternsToRule): TeX's values raised
// above a base of 2 at every gap, and the file's shortest first and last
// parts kept.
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "proofing/HyphenationConverter.h"
#include "proofing/HyphenationModule.h"

namespace {

bool readFile(const std::string& Path, std::string& Text) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool sameBlock(const THyphBlock& A, const THyphBlock& B) {
  return A.Patterns == B.Patterns && A.Exceptions == B.Exceptions;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: quillora_mkhyphenation OUTPUT LANG PATTERNS [LANG PATTERNS]... [--exceptions LANG LIST]...\n";
    return 2;
  }
  const std::string output = argv[1];
  std::vector<std::pair<std::int32_t, THyphBlock>> blocks;
  std::map<std::int32_t, std::size_t> blockOf;
  auto blockFor = [&](std::int32_t Lang) -> THyphBlock& {
    auto it = blockOf.find(Lang);
    if (it == blockOf.end()) {
      it = blockOf.emplace(Lang, blocks.size()).first;
      blocks.emplace_back(Lang, THyphBlock{});
    }
    return blocks[it->second].second;
  };
  for (int i = 2; i < argc;) {
    const std::string arg = argv[i];
    const bool exceptions = arg == "--exceptions";
    if (exceptions) ++i;
    if (i + 1 >= argc) {
      std::cerr << "quillora_mkhyphenation: missing language or file\n";
      return 2;
    }
    const auto lang = static_cast<std::int32_t>(std::stol(argv[i]) & 0x3FF);
    const std::string path = argv[i + 1];
    i += 2;
    std::string text, error;
    if (!readFile(path, text)) {
      std::cerr << "quillora_mkhyphenation: cannot read " << path << "\n";
      return 1;
    }
    THyphBlock& block = blockFor(lang);
    if (exceptions) {
      if (!ConvertHyphExceptions(text, block.Exceptions, error)) {
        std::cerr << "quillora_mkhyphenation: " << path << ": " << error << "\n";
        return 1;
      }
      continue;
    }
    THyphConversionReport report;
    if (!ConvertHyphPatterns(text, block.Patterns, report, error)) {
      std::cerr << "quillora_mkhyphenation: " << path << ": " << error << "\n";
      return 1;
    }
    if (report.Counted() != report.Lines) {
      std::cerr << "quillora_mkhyphenation: " << path << ": lines unaccounted for\n";
      return 1;
    }
    AdaptHyphPatternsToRule(block.Patterns, report.LeftHyphenMin, report.RightHyphenMin);
    std::cout << path << ": " << report.Lines << " lines, " << report.Kept << " patterns kept; left out: "
              << report.Options << " options, " << report.Comments << " comments, " << report.Blank << " blank, "
              << report.OtherLevel << " of the compound level, " << report.Unconvertible
              << " outside Windows-1252, " << report.NonStandard << " in the \"/\" \"=\" notation; parts of at least " << report.LeftHyphenMin
              << " and " << report.RightHyphenMin << " letters\n";
  }
  const std::string module = WriteHyphModule(blocks);
  std::vector<THyphDirEntry> dir;
  if (!ReadHyphModuleDirectory(module, dir) || dir.size() != blocks.size()) {
    std::cerr << "quillora_mkhyphenation: the module's directory does not read back\n";
    return 1;
  }
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::string inflated;
    THyphBlock back;
    const THyphDirEntry& e = dir[b];
    if (e.Lang != blocks[b].first || e.Size <= 0 ||
        !InflateHyphBlock(std::string_view(module).substr(static_cast<std::size_t>(e.Offset), static_cast<std::size_t>(e.Size)), inflated) ||
        !UnpackHyphBlockText(inflated, back) || !sameBlock(back, blocks[b].second)) {
      std::cerr << "quillora_mkhyphenation: language " << blocks[b].first << " does not read back\n";
      return 1;
    }
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(module.data(), static_cast<std::streamsize>(module.size()));
  out.close();
  if (!out) {
    std::cerr << "quillora_mkhyphenation: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
