// The converter from hyphenation pattern files to the module's blocks.
#include "proofing/HyphenationConverter.h"

#include <algorithm>

#include "core/utils/Locale.h"
#include "platform/nls/CodePages.h"
#include "proofing/WordCase.h"

namespace {

constexpr UINT ModuleCodePage = 1252;

std::vector<std::string_view> splitAllLines(std::string_view Text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < Text.size()) {
    std::size_t end = Text.find('\n', at);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::string_view trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  return S;
}

// Into Windows-1252; false when a character has no place there.
bool toModuleCodePage(std::u16string_view Wide, std::string& Out) {
  Out.clear();
  WideToAnsiCP(Wide, ModuleCodePage, Out);
  std::u16string back;
  AnsiToWideCP(Out, ModuleCodePage, back);
  return back == Wide;
}

bool isOptionLine(std::string_view Line) {
  static constexpr std::string_view Options[] = {"LEFTHYPHENMIN", "RIGHTHYPHENMIN", "COMPOUNDLEFTHYPHENMIN",
                                                 "COMPOUNDRIGHTHYPHENMIN", "NOHYPHEN", "NEXTLEVEL"};
  const std::string_view word = Line.substr(0, Line.find_first_of(" \t"));
  return std::find(std::begin(Options), std::end(Options), word) != std::end(Options);
}

}  // namespace

bool ConvertHyphPatterns(std::string_view FileText, std::vector<std::string>& Patterns,
                         THyphConversionReport& Report, std::string& Error) {
  Patterns.clear();
  Report = {};
  const std::vector<std::string_view> lines = splitAllLines(FileText);
  Report.Lines = static_cast<std::int32_t>(lines.size());
  if (lines.empty()) return true;
  const std::string_view encoding = trim(lines[0]);
  const bool utf8 = encoding == "UTF-8";
  if (!utf8 && encoding != "ISO8859-1") {
    Error = "unknown encoding \"" + std::string(encoding) + "\"";
    return false;
  }
  Report.Encoding = 1;
  const bool twoLevels = std::any_of(lines.begin() + 1, lines.end(),
                                     [](std::string_view l) { return trim(l) == "NEXTLEVEL"; });
  bool ordinaryLevel = !twoLevels;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string_view line = trim(lines[n]);
    if (line.empty()) {
      ++Report.Blank;
    } else if (line[0] == '%' || line[0] == '#') {
      ++Report.Comments;
    } else if (isOptionLine(line)) {
      ++Report.Options;
      if (line == "NEXTLEVEL") ordinaryLevel = true;
    } else if (!ordinaryLevel) {
      ++Report.OtherLevel;
    } else if (line.find_first_of("/=") != std::string_view::npos) {
      ++Report.NonStandard;
    } else {
      std::u16string wide;
      if (utf8) {
        if (!IsValidUtf8(line)) {
          Error = "line " + std::to_string(n + 1) + " is not UTF-8";
          return false;
        }
        wide = Utf8ToWide(line);
      } else {
        for (char c : line) wide += static_cast<char16_t>(static_cast<std::uint8_t>(c));
      }
      std::string converted;
      if (!toModuleCodePage(wide, converted)) {
        ++Report.Unconvertible;
        continue;
      }
      Patterns.push_back(std::move(converted));
      ++Report.Kept;
    }
  }
  return true;
}

bool ConvertHyphExceptions(std::string_view ListText, std::vector<std::pair<std::string, std::uint32_t>>& Exceptions,
                           std::string& Error) {
  Exceptions.clear();
  for (std::string_view line : splitAllLines(ListText)) {
    line = trim(line);
    if (line.empty()) continue;
    std::string converted;
    if (!IsValidUtf8(line) || !toModuleCodePage(Utf8ToWide(line), converted)) {
      Error = "cannot convert \"" + std::string(line) + "\"";
      return false;
    }
    std::string word;
    std::uint32_t mask = 0;
    for (char c : converted) {
      if (c == '-') {
        if (!word.empty() && word.size() < 32) mask |= 1u << word.size();
      } else {
        word += c;
      }
    }
    if (word.size() > 32) {
      Error = "\"" + std::string(line) + "\" is longer than 32 letters";
      return false;
    }
    Exceptions.emplace_back(LowerCase8(word), mask);
  }
  std::sort(Exceptions.begin(), Exceptions.end());
  return true;
}
