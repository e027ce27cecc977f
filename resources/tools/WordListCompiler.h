#pragma once
// The word-list part of the resource compiler: a list's kind by its name and
// the sorting and front coding of its lines (already in code page 1252).
// Shared with the tests, which decode what it writes.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

enum class TListKind { Items, Pairs, Groups, Plain };

inline TListKind ListKindOfName(std::string Name) {
  for (char& c : Name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto starts = [&](const char* p) { return Name.rfind(p, 0) == 0; };
  if (starts("RPLCTXT_")) return TListKind::Pairs;
  if (starts("HOMOPHONES_") || starts("INFLECTEDFORMS_")) return TListKind::Groups;
  if (starts("ORDINALS_")) return TListKind::Plain;
  return TListKind::Items;
}

// Text against its model: a coding byte and the rest when at least two
// characters repeat (18 at most), else the text as it is.
inline std::string FrontCode(const std::string& Text, const std::string& Model) {
  std::size_t n = 0;
  while (n < 18 && n < Text.size() && n < Model.size() && Text[n] == Model[n]) ++n;
  if (n < 2) return Text;
  return static_cast<char>(13 + n) + Text.substr(n);
}

// The lines sorted by byte, duplicates dropped, front-coded by the kind and
// ended by LF each.
inline std::string CompileWordListLines(TListKind Kind, std::vector<std::string> Lines) {
  const TListKind kind = Kind;
  auto& lines = Lines;
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  std::string out, modelKey, modelValue;
  for (const std::string& l : lines) {
    switch (kind) {
      case TListKind::Plain: out += l; break;
      case TListKind::Items:
        out += FrontCode(l, modelKey);
        modelKey = l;
        break;
      case TListKind::Pairs: {
        const auto tab = l.find('\t');
        const std::string key = l.substr(0, tab);
        const std::string value = tab == std::string::npos ? std::string() : l.substr(tab + 1);
        out += FrontCode(key, modelKey);
        if (tab != std::string::npos) out += '\t' + FrontCode(value, modelValue);
        modelKey = key;
        modelValue = value;
        break;
      }
      case TListKind::Groups: {
        std::size_t start = 0;
        for (bool first = true;; first = false) {
          const auto comma = l.find(',', start);
          const std::string item = l.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
          if (!first) out += ',';
          out += FrontCode(item, modelKey);
          modelKey = item;
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
        break;
      }
    }
    out += '\n';
  }
  return out;
}
