#pragma once
// The search pattern language of Find and Replace and its compiler.
//
// A pattern text is compiled into a tree of TToken elements: the root is a
// sequence, its elements are characters, sets, back references, word and
// paragraph boundaries, or groups (sequences one level deep). The same tokens
// carry the state the matcher (Matcher.h) keeps while it tries a match.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/model/Formats.h"

// What an element matches.
enum TTokenKind : std::uint8_t {
  tkSequence = 0,   // its Elements one after the other (the root, or a group)
  tkChar = 1,       // one character equal to Code
  tkSet = 2,        // one character inside one of Ranges
  tkNotSet = 3,     // one character inside none of Ranges
  tkBackRef = 4,    // the text that group GroupIndex matched
  tkWordStart = 5,  // the empty string at the start of a word
  tkWordEnd = 6,    // the empty string at the end of a word
  tkParStart = 7,   // the empty string at the start of a paragraph
};

// Pattern codes below 32 (codes of 32 and above are characters).
namespace PatternCode {
constexpr std::uint16_t ParagraphMark = 2;
constexpr std::uint16_t SectionBreak = 3;
constexpr std::uint16_t CellEnd = 4;  // document characters only
constexpr std::uint16_t RowEnd = 5;   // document characters only
constexpr std::uint16_t ColumnBreak = 6;
constexpr std::uint16_t LineBreak = 7;
constexpr std::uint16_t PageBreak = 8;
constexpr std::uint16_t Tab = 9;
constexpr std::uint16_t Object = 10;
constexpr std::uint16_t NoBreakSpace = 12;
constexpr std::uint16_t NoBreakHyphen = 13;
constexpr std::uint16_t EmDash = 14;
constexpr std::uint16_t EnDash = 15;
constexpr std::uint16_t OptionalHyphen = 16;
constexpr std::uint16_t NoteMark = 17;
constexpr std::uint16_t EnSpace = 19;
constexpr std::uint16_t EmSpace = 20;
constexpr std::uint16_t QuarterEmSpace = 21;
constexpr std::uint16_t AnyChar = 22;
constexpr std::uint16_t AnyDigit = 23;
constexpr std::uint16_t AnyLetter = 24;
constexpr std::uint16_t AnyUpper = 25;
constexpr std::uint16_t AnyLower = 26;
constexpr std::uint16_t WhiteSpace = 27;
constexpr std::uint16_t FootnoteMark = 28;
constexpr std::uint16_t EndnoteMark = 29;
constexpr std::uint16_t FoundText = 30;
constexpr std::uint16_t ClipboardText = 31;
}  // namespace PatternCode

constexpr std::int32_t TokenUnbounded = 2147483647;
constexpr std::int32_t NoBar = static_cast<std::int32_t>(0x80000000u);

// Matcher snapshots (see Matcher.cpp).
struct TTokenSavedA {
  std::int32_t Count = 0, Limit = 0, StartPar = 0, StartOffset = 0, EndPar = 0, EndOffset = 0;
};
struct TTokenSavedB {
  std::int32_t Count = 0, StartPar = 0, StartOffset = 0, EndPar = 0, EndOffset = 0;
};

class TToken {
 public:
  TTokenKind Kind = tkSequence;
  std::int32_t Count = 0;
  std::int32_t Min = 1;
  std::int32_t Max = 1;
  bool Greedy = false;
  std::int32_t Limit = TokenUnbounded;
  bool Exhausted = false;
  std::int32_t StartPar = 0, StartOffset = 0;
  std::int32_t EndPar = 0, EndOffset = 0;
  std::vector<std::unique_ptr<TToken>> Elements;  // owned, pattern order
  std::vector<TToken*> Groups;                    // root only: closed groups, not owned
  std::uint16_t Code = 0;
  bool Special = false;
  std::vector<std::uint32_t> Ranges;  // low 16 bits first code, high 16 bits last code
  std::vector<bool> RangeSpecial;     // parallel to Ranges
  std::int32_t GroupIndex = 0;
  bool CaptureWanted = false;
  bool Placed = false;
  std::int32_t FirstBar = 0;
  std::int32_t SecondBar = 0;
  TTokenSavedA SavedA;
  TTokenSavedB SavedB;

  // The matcher's own memo of character comparisons for this element (not
  // part of the compiled description), valid for the comparison options and
  // locale it was made under (MatchMemoKey).
  std::vector<std::uint8_t> MatchMemo;
  std::int64_t MatchMemoKey = -1;

  TToken() = default;
  TToken(const TToken&) = delete;
  TToken& operator=(const TToken&) = delete;

  std::int32_t ElementCount() const { return static_cast<std::int32_t>(Elements.size()); }
  TToken& Element(std::int32_t I) const { return *Elements[static_cast<std::size_t>(I)]; }
  bool IsWordBoundary() const { return Kind >= tkWordStart && Kind <= tkParStart; }
  std::uint16_t RangeLow(std::size_t I) const { return static_cast<std::uint16_t>(Ranges[I] & 0xFFFF); }
  std::uint16_t RangeHigh(std::size_t I) const { return static_cast<std::uint16_t>(Ranges[I] >> 16); }
};

// The format record of a search or a replacement: a character format, a
// paragraph format (an unset field is no condition) and a style's display name.
struct TFindFormat {
  TCharFormat CharFormat = UnsetCharFormat;
  TParFormat ParFormat = UnsetParFormat;
  std::u16string StyleName;

  void Clear() {
    CharFormat = UnsetCharFormat;
    ParFormat = UnsetParFormat;
    StyleName.clear();
  }
  bool CharPartSet() const;
  bool ParPartSet() const;
  bool IsEmpty() const { return !CharPartSet() && !ParPartSet() && StyleName.empty(); }
};

// FindTextFlags bits.
constexpr std::uint8_t ftfExactMatch = 0x01;
constexpr std::uint8_t ftfWholeWords = 0x02;
constexpr std::uint8_t ftfBackward = 0x04;
constexpr std::uint8_t ftfWildcards = 0x08;

// What the compiler and the matcher read of the Find and Replace window: its
// option flags and its two format records ([0] to find, [1] to give).
struct TFindWindowState {
  std::uint8_t FindTextFlags = 0;
  TFindFormat FindFormats[2];
};
extern TFindWindowState FindWindowState;

// Module state of the find module.
extern std::unique_ptr<TToken> FindPattern;
extern std::unique_ptr<TToken> ReplacePattern;
extern std::string PatternError;  // UTF-8; empty when the compiler failed without a message
extern bool FormatOnlySearch;
extern bool SkipOptionalHyphens;

// Compiles Text from Pos (1-based) into Token, which becomes a tkSequence.
// Depth 0 compiles a whole pattern into a root. On return Pos is on the last
// character consumed. False: the pattern is invalid and PatternError holds the
// message, or is empty.
bool CompilePattern(TToken& Token, std::u16string_view Text, std::int32_t& Pos, std::int32_t Depth,
                    bool IsReplace, bool Wildcards);

// The first character of the user's list separator: besides , - : ; it may
// separate the two counts of a repetition.
char16_t UserListSeparator();

// Codes 22 to 26, or a code above 32 that is a letter or digit.
bool IsPatternWordChar(std::uint16_t Code);

// After the Replace pattern compiled: marks on FindPattern the groups whose
// text the Replace pattern uses (and the root for "^&").
void MarkWantedCaptures(TToken& Find, const TToken& Replace);

// The letters of the '^' sequences allowed in the Find box (or the Replace
// box), in the order of the special-symbol menu.
std::u16string SpecialSymbolLetters(bool IsReplace);

// The texts the find window shows for an invalid pattern (the first line; the
// detail in PatternError follows after two line breaks when it is not empty).
std::string InvalidPatternMessage(bool IsReplace);
