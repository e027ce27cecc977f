// Build tool: the English groups of inflected forms that the overused-words
// analysis and word completion read ("INFLECTEDFORMS_9"). The words of a word
// list are grouped by their stem as the hunspell dictionary gives it; every
// stem with two or more forms in the list becomes one line, its forms joined
// by commas, the stem first when the list holds it. A word and a stem that
// differ in the case of their first letter are not grouped.
//
//   quillora_mkinflections WORDS AFF DIC OUTPUT.list
//
// Words with an apostrophe (possessives, contractions) are left out. The
// output is UTF-8, one group a line, for the resource compiler; it is only
// rewritten when its text changes.
#include <hunspell/hunspell.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: quillora_mkinflections WORDS AFF DIC OUTPUT.list\n";
    return 2;
  }
  std::ifstream words(argv[1]);
  if (!words) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  Hunhandle* h = Hunspell_create(argv[2], argv[3]);
  if (!h) {
    std::cerr << argv[2] << ": the dictionary cannot be loaded\n";
    return 1;
  }
  std::map<std::string, std::set<std::string>> groups;
  std::set<std::string> listed;
  std::string word;
  while (std::getline(words, word)) {
    while (!word.empty() && (word.back() == '\r' || word.back() == ' ')) word.pop_back();
    if (word.empty() || word.find('\'') != std::string::npos || word.find(',') != std::string::npos) continue;
    listed.insert(word);
    char** stems = nullptr;
    const int n = Hunspell_stem(h, &stems, word.c_str());
    for (int i = 0; i < n; ++i) {
      const std::string stem = stems[i];
      if (stem.empty() || stem.find(',') != std::string::npos) continue;
      // A capitalised word goes only with a capitalised stem and the other
      // way round: the dictionary stems names case-blind ("Walker" is no form
      // of "walk").
      if (std::isupper(static_cast<unsigned char>(stem[0])) != std::isupper(static_cast<unsigned char>(word[0]))) continue;
      groups[stem].insert(word);
    }
    if (n > 0) Hunspell_free_list(h, &stems, n);
  }
  Hunspell_destroy(h);

  std::ostringstream out;
  for (const auto& [stem, forms] : groups) {
    if (forms.size() < 2) continue;
    std::string line;
    if (forms.count(stem)) line = stem;
    for (const std::string& f : forms) {
      if (f == stem) continue;
      if (!line.empty()) line += ',';
      line += f;
    }
    out << line << '\n';
  }
  const std::string text = out.str();
  {
    std::ifstream old(argv[4], std::ios::binary);
    std::ostringstream have;
    have << old.rdbuf();
    if (old && have.str() == text) return 0;
  }
  std::ofstream file(argv[4], std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) {
    std::cerr << argv[4] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
