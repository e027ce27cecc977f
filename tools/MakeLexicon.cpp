// Build tool: writes a compressed lexicon (".zlx") from UTF-8 word lists and
// fails unless every word can be found in it again.
//
//   quillora_mklexicon OUTPUT.zlx LCID WORDS [--also-in LIST]... [--not-in LIST]...
//                      [--add LIST]... [--extras FILE]
//
// The words of WORDS that are in every --also-in list and in no --not-in
// list become the entries, and with them every word of an --add list (words
// the lists lack, written by hand); an extras file holds
// "misspelling<TAB>correction" lines (known misspellings). Words the language's code page cannot hold are
// dropped and counted.
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "core/utils/Utils.h"
#include "proofing/Lexicon.h"
#include "proofing/LexiconConverter.h"

namespace {

bool readLines(const std::string& Path, std::vector<std::string>& Lines) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) Lines.push_back(line);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: quillora_mklexicon OUTPUT.zlx LCID WORDS [--also-in LIST]... [--not-in LIST]... "
                 "[--add LIST]... [--extras FILE]\n";
    return 2;
  }
  const std::string output = argv[1];
  const auto lcid = static_cast<std::uint32_t>(std::stoul(argv[2]));
  std::vector<std::string> words;
  if (!readLines(argv[3], words)) {
    std::cerr << "quillora_mklexicon: cannot read " << argv[3] << "\n";
    return 1;
  }
  TLexiconSource source;
  std::vector<std::string> added;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    std::vector<std::string> other;
    if (option == "--extras") {
      if (!readLines(argv[i + 1], other)) {
        std::cerr << "quillora_mklexicon: cannot read " << argv[i + 1] << "\n";
        return 1;
      }
      for (const std::string& l : other) {
        const auto tab = l.find('\t');
        if (tab != std::string::npos) source.Replacements.emplace_back(l.substr(0, tab), l.substr(tab + 1));
      }
      continue;
    }
    if (option == "--add") {
      if (!readLines(argv[i + 1], other)) {
        std::cerr << "quillora_mklexicon: cannot read " << argv[i + 1] << "\n";
        return 1;
      }
      added.insert(added.end(), other.begin(), other.end());
      continue;
    }
    if (option != "--also-in" && option != "--not-in") {
      std::cerr << "quillora_mklexicon: unknown option " << option << "\n";
      return 2;
    }
    if (!readLines(argv[i + 1], other)) {
      std::cerr << "quillora_mklexicon: cannot read " << argv[i + 1] << "\n";
      return 1;
    }
    const std::set<std::string> set(other.begin(), other.end());
    const bool keep = option == "--also-in";
    std::vector<std::string> kept;
    for (const std::string& w : words)
      if (static_cast<bool>(set.count(w)) == keep) kept.push_back(w);
    words.swap(kept);
  }
  words.insert(words.end(), added.begin(), added.end());
  source.Words = words;
  // A possessive goes when its base is an entry of this same lexicon: every
  // checker that has the one has the other.
  TLexiconReport report;
  const std::vector<std::string> entries = PrepareLexiconEntries(source, words, lcid, report);
  const std::string bytes = WriteCompressedLexicon(entries, lcid, !source.Replacements.empty());
  const std::int32_t missing = CountUnreachableWords(bytes, entries);
  if (missing != 0) {
    std::cerr << "quillora_mklexicon: " << output << ": " << missing << " words cannot be found again\n";
    return 1;
  }
  try {
    SaveTextToFile(output, bytes);
  } catch (const std::exception& e) {
    std::cerr << "quillora_mklexicon: " << e.what() << "\n";
    return 1;
  }
  std::cout << output << ": " << entries.size() << " entries; dropped " << report.Unconvertible
            << " outside the code page, " << report.Duplicates << " duplicates, " << report.Possessives
            << " possessives\n";
  return 0;
}
