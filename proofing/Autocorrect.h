#pragma once
// The AutoCorrect engine: the correction rules applied to the text just
// before a position of a paragraph. It runs inside an operation its caller
// opened (AutocorrectPass.h) and changes the document only through the
// editing workers, so one Undo takes a correction back.
//
// Rules, by number (bit n of a rule set selects rule n):
//   0 replacement pairs        1 two initial capitals    2 accidental Caps Lock
//   3 sentence capital         4 typographic quotes      5 spare spaces
//   6 missing spaces           7 nonbreaking spaces      8 ordinal endings
//   9 fractions               10 hyperlinks             11 automatic lists
//  12-14 the language's switches (French ligatures and thousands, Spanish ordinals)
//  15 text table line         16 hyphens to a horizontal line
#include <array>
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"

class TAutoList;
class TDoc;

constexpr std::int32_t AutocorrectRuleCount = 17;
constexpr std::uint32_t RuleBit(std::int32_t Rule) { return 1u << Rule; }

// Modes of a pass: a document or range pass, or typing.
constexpr std::int32_t acModeRange = 1, acModeTyping = 2;

// What the last pass changed, for the document pass and its report.
struct TAutocorrectRecord {
  std::int32_t MatchIndex = -1;
  std::u16string MatchKey;
  std::string MatchReplacement;  // the stored replacement
  std::u16string FinalText, TypedText;
  std::int32_t MatchStart = 0, MatchEnd = 0;
  std::int32_t SuperStart = -1, SuperEnd = -1;
  std::string ReportWord;
  std::uint8_t QuoteTyped = 0, QuoteWritten = 0;
  std::int32_t SpaceStart = 0, SpaceEnd = 0;
  bool SpaceBeforeAdded = false, SpaceAfterAdded = false;
  bool TablesCreated = false;
  std::int32_t LastRule = -1;  // the rule that made the last change
};
TAutocorrectRecord& LastAutocorrect();

// Rule answers of a document pass: 0 ask, 1 accept all, 2 reject all. The
// engine skips a rule whose entry is 2.
std::array<std::uint8_t, AutocorrectRuleCount>& AutocorrectRunState();

// What the engine asks of parts it cannot reach itself. Unset: no word
// counts as correctly spelt and Caps Lock reads as off.
struct TAutocorrectEngineHooks {
  bool (*IsCorrectlySpelled)(const std::string& Word, std::int32_t Lang) = nullptr;
  bool (*CapsLockOn)() = nullptr;
  // Switches Caps Lock off (unset: the word alone is corrected).
  void (*SwitchCapsLockOff)() = nullptr;
  // The list gallery's current entry of a kind (0 bulleted, 1 numbered);
  // unset or nil: no automatic lists.
  const TAutoList* (*GalleryList)(std::int32_t Kind) = nullptr;
  // The word spell checking finds at Pos and its language (unset: none).
  void (*WordToCheckAt)(TDoc& Doc, const TTextPos& Pos, TTextSpan& Word, std::int32_t& Lang) = nullptr;
};
TAutocorrectEngineHooks& AutocorrectEngineHooks();

// Runs the rules of Rules in order at Pos (moved by the changes before it)
// in the options of the language Lang. True when the document changed.
bool AutoCorrectText(TDoc& Doc, TTextPos& Pos, std::uint32_t Rules, std::int32_t Lang, std::int32_t Mode);

// The pop-up text of the change that rule Rule just made (8-bit, Windows-1252).
std::string DescribeCorrection(std::int32_t Rule, std::int32_t Lang);
