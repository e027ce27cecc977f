/*
 * Fills process-wide 256-entry tables that classify or translate 8-bit character codes, so a
 * lookup is one array read. InitCharClasses assigns the tables, and a static initialiser calls it
 * once with 1033 so that they are usable before the user's language is known. The apostrophe
 * switches then patch the two word separator tables in place, and a later InitCharClasses undoes
 * that patch. CharClassByte turns a UTF-16 character into the byte by which these tables are
 * indexed.
 */
#include "core/text/CharClasses.h"

#include <initializer_list>
#include <string_view>

TCharClass WordSeparators;
TCharClass WordSeparatorsNoSpace;
TCharClass HardBreakChars;
TCharClass LineBreakChars;
TCharClass SentenceEndChars;
TCharClass WhiteSpaceChars;
TCharClass DigitChars;
TCharClass QuoteChars;
TCharClass InvertedMarks;
TCharClass UrlChars;
TCharClass UrlTrimChars;
TCharClass PathTrimChars;
TCharClass FileNameBreakChars;
TCharClass PlainTextChars;
TCharClass LabelEndChars;
TCharClass DefaultSepL;
TCharClass DefaultSepR;
TCharClass DefaultSepLFrench;
TCharClass DefaultSepRFrench;
TCharMap LetterMap;
TCharMap SpecialCharCodes;
TCharMap FormattingMarkChars;

namespace {

constexpr std::uint8_t apostrophes[] = {39, 96, 145, 146};
constexpr std::int32_t spanish = 10;

// Members given as printable characters and as codes; Ranges as [from, to] pairs.
TCharClass makeClass(std::string_view chars, std::initializer_list<int> codes,
                     std::initializer_list<std::pair<int, int>> ranges = {}) {
  TCharClass c{};
  for (char ch : chars) c[static_cast<std::uint8_t>(ch)] = 1;
  for (int code : codes) c[static_cast<size_t>(code)] = 1;
  for (auto [from, to] : ranges)
    for (int code = from; code <= to; ++code) c[static_cast<size_t>(code)] = 1;
  return c;
}

// Takes the class by value, so the caller's table stays as it was and the reduced copy is
// returned.
TCharClass allBut(TCharClass members, std::string_view chars, std::initializer_list<int> codes) {
  for (char ch : chars) members[static_cast<std::uint8_t>(ch)] = 0;
  for (int code : codes) members[static_cast<size_t>(code)] = 0;
  return members;
}

}  // namespace

void InitCharClasses(std::int32_t DefaultLanguage) {
  // The low ten bits of a language id are its primary language: 1034 and 3082 both give 10, while
  // 1033 gives 9.
  const bool isSpanish = (DefaultLanguage & 0x3FF) == spanish;
  WordSeparators = makeClass("!#$%()*+,-./:;<=>?[\\]^_{|}~", {17, 32, 34, 64, 128, 130, 132, 133, 147, 148, 153, 169,
                                                              171, 174, 187},
                             {{2, 15}, {19, 21}});
  DefaultSepL = makeClass("#$(*+-/=[^_{~", {32, 64, 128, 132, 147, 171}, {{2, 9}, {12, 13}, {19, 21}});
  if (isSpanish) {
    WordSeparators[161] = WordSeparators[191] = 1;
    DefaultSepL[161] = DefaultSepL[191] = 1;
  }
  // Copied after the Spanish marks are added, so the two tables differ in the space (32) alone.
  WordSeparatorsNoSpace = WordSeparators;
  WordSeparatorsNoSpace[32] = 0;
  HardBreakChars = makeClass("", {}, {{2, 8}});
  LineBreakChars = makeClass("-", {9, 14, 15, 16, 19, 20, 21, 32});
  SentenceEndChars = makeClass("!.?", {});
  WhiteSpaceChars = makeClass("", {12, 32}, {{2, 9}, {19, 21}});
  DigitChars = makeClass("0123456789", {});
  QuoteChars = makeClass("", {34, 39, 96, 132, 145, 146, 147, 148, 171, 187});
  InvertedMarks = makeClass("", {161, 191});
  UrlChars = allBut(makeClass("", {}, {{33, 255}}), "[]^{|}", {96, 127, 132, 147, 148, 171, 187});
  UrlTrimChars = makeClass("!%&()+,-.:;<>?", {34, 64, 130});
  PathTrimChars = makeClass("!#$%&()*+,-.:;<=>?[]^{|}", {34, 39, 64, 96, 132, 145, 146, 147, 148, 171, 187});
  FileNameBreakChars = makeClass("*/:<>?[\\]{|}", {34, 132, 147, 148, 171, 187});
  PlainTextChars = allBut(makeClass("", {}, {{32, 255}}), "\\{}", {150, 151, 160});
  LabelEndChars = makeClass(").", {});
  DefaultSepR = makeClass("!%)*+,-./:;?]^_}~", {17, 32, 64, 130, 148, 187}, {{2, 9}, {12, 13}, {19, 21}});
  DefaultSepLFrench = makeClass("#(*+-/=[^_{~", {32, 64, 132, 147}, {{2, 9}, {12, 13}, {19, 21}});
  DefaultSepRFrench = makeClass(")*+,-./;=]^_}~", {17, 32, 64, 130, 148}, {{2, 9}, {12, 13}, {19, 21}});

  // Letters map to their lower case, 'A' (65) to 97, and all other codes to 0, so a nonzero entry
  // also tells that the code is an ASCII letter.
  LetterMap.fill(0);
  for (int c = 'A'; c <= 'Z'; ++c) LetterMap[static_cast<size_t>(c)] = static_cast<std::uint8_t>(c + 32);
  for (int c = 'a'; c <= 'z'; ++c) LetterMap[static_cast<size_t>(c)] = static_cast<std::uint8_t>(c);

  SpecialCharCodes.fill(0);
  SpecialCharCodes[9] = 9;
  SpecialCharCodes[11] = 7;
  SpecialCharCodes[12] = 8;
  SpecialCharCodes[15] = 6;
  SpecialCharCodes[16] = 13;
  SpecialCharCodes[31] = 16;
  SpecialCharCodes[150] = 15;
  SpecialCharCodes[151] = 14;
  SpecialCharCodes[160] = 12;

  // A repeated call starts again from zero here, which discards what was changed in this map since
  // the last one.
  FormattingMarkChars.fill(0);
  FormattingMarkChars[2] = 182;
  FormattingMarkChars[4] = 164;
  FormattingMarkChars[5] = 164;
  FormattingMarkChars[12] = 176;
  FormattingMarkChars[13] = 150;
  FormattingMarkChars[14] = 151;
  FormattingMarkChars[15] = 150;
  FormattingMarkChars[16] = '-';
}

namespace {
// The tables above have no initialisers of their own that could run later and wipe this result.
// Initialisers in other source files may still run before it and would then see zeros.
const bool charClassesReady = (InitCharClasses(1033), true);
}  // namespace

void DisableApostropheWordChars() {
  // Both tables change together; otherwise the variant without the space would disagree about
  // apostrophes.
  for (std::uint8_t c : apostrophes) WordSeparators[c] = WordSeparatorsNoSpace[c] = 1;
}

void EnableApostropheWordChars() {
  for (std::uint8_t c : apostrophes) WordSeparators[c] = WordSeparatorsNoSpace[c] = 0;
}

void GetDefaultSeparators(std::int32_t LangId, std::int32_t UserLocale, const TCharClass*& SepL,
                          const TCharClass*& SepR) {
  // LangId is reduced to its primary language, but UserLocale is compared whole: 1036 with locale
  // 1036 gives the French pair, 1036 with locale 3084 the general one.
  const bool french = (LangId & 0x3FF) == 12 && UserLocale != 3084;
  SepL = french ? &DefaultSepLFrench : &DefaultSepL;
  SepR = french ? &DefaultSepRFrench : &DefaultSepR;
}

std::uint8_t CharClassByte(char16_t C) {
  // Codes 128 to 159 are control characters in Unicode but punctuation in Windows-1252, so they
  // must not pass through unchanged.
  if (C < 128 || (C >= 160 && C < 256)) return static_cast<std::uint8_t>(C);
  switch (C) {
    case u'\u20AC': return 128;
    case u'\u201A': return 130;
    case u'\u201E': return 132;
    case u'\u2026': return 133;
    case u'\u2018': return 145;
    case u'\u2019': return 146;
    case u'\u201C': return 147;
    case u'\u201D': return 148;
    case u'\u2013': return 150;
    case u'\u2014': return 151;
    case u'\u2122': return 153;
    // No class built above has 0 as a member, so an unlisted character tests false in each of
    // them.
    default: return 0;
  }
}
