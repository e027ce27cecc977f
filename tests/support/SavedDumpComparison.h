#pragma once
// What the round-trip tests of the writers take out of a document's dump
// before comparing the document loaded from a save with the original:
// - character style numbers (format records {8:n});
// - the list table's lines (only the lists in use are written);
// - a note's own mark bracketed by a note number mark field (kind 4), which a
//   load that finds the writer's note reference styles adds;
// - the numbers of the field lines, and the count they give;
// - the ids of fonts, sections, rows, objects, fields and lists, renumbered by
//   their first appearance, since the writers number them in writing order.
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <utility>

namespace testsupport {

inline std::string ComparableSavedDump(std::string Dump) {
  Dump = std::regex_replace(Dump, std::regex(R"(\{8:-?[0-9]+\})"), "");
  Dump = std::regex_replace(Dump, std::regex(R"((^|\n)lists [0-9]+(?=\n))"), "$1");
  Dump = std::regex_replace(Dump, std::regex(R"(\n  list [0-9]+ id=-?[0-9]+ kind=-?[0-9]+)"), "");
  Dump = std::regex_replace(Dump, std::regex(R"(\{30:(-?[0-9]+)\}\{23:17\}\{31:\1\})"), "{23:17}");
  Dump = std::regex_replace(Dump, std::regex(R"(\n  field [0-9]+ kind=4(?=\n))"), "");
  Dump = std::regex_replace(Dump, std::regex(R"(\n  field [0-9]+ kind=)"), "\n  field kind=");
  const std::regex fieldLine(R"(\n  field kind=)");
  const auto fields = std::distance(std::sregex_iterator(Dump.begin(), Dump.end(), fieldLine), std::sregex_iterator());
  Dump = std::regex_replace(Dump, std::regex(R"((^|\n)fields [0-9]+(?=\n))"), "$1fields " + std::to_string(fields));
  std::map<std::pair<std::string, std::string>, int> seen;
  std::map<std::string, int> count;
  auto canon = [&](const std::string& kind, const std::string& id) {
    auto [it, added] = seen.try_emplace({kind, id}, 0);
    if (added) it->second = ++count[kind];
    return std::to_string(it->second);
  };
  const std::regex handle(R"(\{(0|2[5-9]|3[01]):(-?[0-9]+)\}| p17=(-?[0-9]+))");
  std::string out;
  auto from = Dump.cbegin();
  for (std::sregex_iterator it(Dump.begin(), Dump.end(), handle), end; it != end; ++it) {
    const std::smatch& m = *it;
    out.append(from, m[0].first);
    if (m[3].matched) {
      out += " p17=" + (m[3].str() == "0" ? std::string("0") : canon("list", m[3].str()));
    } else {
      const std::string code = m[1].str();
      const std::string kind = code == "30" || code == "31" ? "field" : code == "29" ? "28" : code;
      out += "{" + code + ":" + canon(kind, m[2].str()) + "}";
    }
    from = m[0].second;
  }
  out.append(from, Dump.cend());
  return out;
}

}  // namespace testsupport
