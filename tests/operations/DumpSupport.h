#pragma once
// The document dump with its fields as a set: the order of the document's
// field list is the field index's business, not the text's.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "files/DocDump.h"

namespace edittest {

inline std::string DumpWithFieldSet(TDoc& doc, unsigned Extras = ddEditState) {
  std::istringstream in(DumpDocument(doc, Extras));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("fields ", 0) != 0) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].rfind("  field ", 0) == 0) {
      lines[j] = lines[j].substr(lines[j].find(' ', 8));
      ++j;
    }
    std::sort(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.begin() + static_cast<std::ptrdiff_t>(j));
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace edittest
