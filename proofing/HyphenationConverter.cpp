// The converter from hyphenation pattern files to the module's blocks.
#include "proofing/HyphenationConverter.h"

#include <algorithm>

#include "core/utils/Locale.h"
#include "platform/nls/CodePages.h"
#include "proofing/WordCase.h"

namespace {

// Turns pattern files and exception lists into the 8-bit texts and masks that the engine works
// with. ConvertHyphPatterns filters a file line by line and counts in a report what it kept or
// skipped, and ConvertHyphExceptions makes a word and a bit mask of each list line.
// AdaptHyphPatternsToRule then changes a finished pattern list, with digits from HyphValueMap, so
// that it suits an engine that starts from syllable breaks. It needs the complete list, because
// the digit map depends on all digits in use.
constexpr UINT ModuleCodePage = 1252;

// The lines are views into Text, which must outlive them. A line break at the very end adds no
// empty line: "a\nb\n" gives two lines.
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
  // The conversion may put a substitute for a character the code page lacks; converting back and
  // comparing reveals that.
  Out.clear();
  WideToAnsiCP(Wide, ModuleCodePage, Out);
  std::u16string back;
  AnsiToWideCP(Out, ModuleCodePage, back);
  return back == Wide;
}

bool isOptionLine(std::string_view Line) {
  static constexpr std::string_view Options[] = {"LEFTHYPHENMIN", "RIGHTHYPHENMIN", "COMPOUNDLEFTHYPHENMIN",
                                                 "COMPOUNDRIGHTHYPHENMIN", "NOHYPHEN", "NEXTLEVEL"};
  // The whole first word is compared, so a pattern that merely begins like an option is not taken
  // for one.
  const std::string_view word = Line.substr(0, Line.find_first_of(" \t"));
  return std::find(std::begin(Options), std::end(Options), word) != std::end(Options);
}

}  // namespace

// An empty file succeeds with no patterns. On failure Error is set, and Patterns may already hold
// the lines converted before the bad one.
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
  // In a file with NEXTLEVEL, patterns before that line belong to the other level and are only
  // counted; without it, all lines are ordinary.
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
      const std::string_view name = line.substr(0, line.find_first_of(" \t"));
      if (name == "LEFTHYPHENMIN" || name == "RIGHTHYPHENMIN") {
        const std::string_view value = trim(line.substr(name.size()));
        // Exactly one digit is accepted, so "0", "10" and a missing number stop the conversion.
        // The COMPOUND options are counted, but their values are not read.
        if (value.size() != 1 || value[0] < '1' || value[0] > '9') {
          Error = "line " + std::to_string(n + 1) + ": " + std::string(name) + " wants a number from 1 to 9";
          return false;
        }
        (name == "LEFTHYPHENMIN" ? Report.LeftHyphenMin : Report.RightHyphenMin) = value[0] - '0';
      }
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
        // ISO 8859-1 bytes equal their Unicode code points; the unsigned cast keeps bytes from 128
        // up from turning negative.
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
        // "ta-ble" meets its hyphen after 2 letters and sets bit 2, so the mask is 4. The size
        // test avoids a shift by 32, which is undefined for a 32-bit mask.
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

// With 1 and 2 in use, 0 goes to 2, 1 to 3 and 2 to 4: parity and order hold, and the results
// start above the base.
std::array<std::uint8_t, 10> HyphValueMap(const std::array<bool, 10>& Used) {
  // Each value used goes to the least engine value above the one before it
  // with the same parity as itself; 0 (no break, as no value) is the base.
  std::array<std::uint8_t, 10> map{};
  std::int32_t last = 2;
  bool fits = true;
  for (std::int32_t v = 0; v <= 9; ++v) {
    if (v == 0) {
      map[0] = 2;
      continue;
    }
    std::int32_t image = last + 1;
    if ((image & 1) != (v & 1)) ++image;
    // A value not used only needs its parity.
    map[v] = static_cast<std::uint8_t>(image > 9 ? 8 + (v & 1) : image);
    if (!Used[v]) continue;
    if (image > 9) fits = false;
    last = image;
  }
  // With 1 to 8 all in use, 8 would need 10, which is no digit. The fixed map keeps parity, but 5
  // and 7 then share 7, and 6 and 8 share 8.
  if (!fits) {
    for (std::int32_t v = 0; v <= 6; ++v) map[v] = static_cast<std::uint8_t>(v + 2);
    for (std::int32_t v = 7; v <= 9; ++v) map[v] = static_cast<std::uint8_t>(v);
  }
  return map;
}

// Run it once per list: a second run would map the changed digits again.
void AdaptHyphPatternsToRule(std::vector<std::string>& Patterns, std::int32_t LeftMin, std::int32_t RightMin) {
  std::array<bool, 10> used{};
  for (const std::string& p : Patterns)
    for (char c : p)
      if (c >= '0' && c <= '9') used[static_cast<std::size_t>(c - '0')] = true;
  const std::array<std::uint8_t, 10> map = HyphValueMap(used);
  for (std::string& p : Patterns) {
    const bool fromStart = !p.empty() && p.front() == '.', toEnd = !p.empty() && p.back() == '.';
    std::int32_t letters = 0;
    for (char c : p)
      if (c != '.' && (c < '0' || c > '9')) ++letters;
    std::int32_t before = 0;  // the pattern's letters before the gap
    for (char& c : p) {
      if (c == '.') continue;
      if (c < '0' || c > '9') {
        ++before;
        continue;
      }
      c = static_cast<char>('0' + map[static_cast<std::size_t>(c - '0')]);
      // Only a 9 outranks the 8s of the shortest parts: it stays where the
      // pattern shows the gap far enough from both word edges. Within a
      // shortest part at a dotted end it becomes 8; where the pattern cannot
      // tell, 7.
      if (c != '9') continue;
      const std::int32_t after = letters - before;
      // With both minimums at 2, a 9 in ".a9b" becomes 8, because one letter stands before it at
      // the word's start. In "a9b" it becomes 7, and in "ab9cd" it stays.
      if ((fromStart && before < LeftMin) || (toEnd && after < RightMin)) c = '8';
      else if ((!fromStart && before < LeftMin) || (!toEnd && after < RightMin)) c = '7';
    }
  }
  // The engine keeps a syllable break where a gap has no value. This pattern gives at least 2 to
  // the gap before every letter, so breaks need an odd value to stay.
  Patterns.push_back("2?");
  for (std::int32_t k = 1; k < LeftMin; ++k) Patterns.push_back("." + std::string(static_cast<std::size_t>(k), '?') + "8");
  for (std::int32_t k = 1; k < RightMin; ++k) Patterns.push_back("8" + std::string(static_cast<std::size_t>(k), '?') + ".");
}
