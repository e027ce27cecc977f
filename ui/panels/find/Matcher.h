#pragma once
// The pattern matcher and the search scan over a text view.
//
// MatchPattern decides whether a compiled pattern (Pattern.h) matches at one
// position, backtracking over repetitions, sets, formats, back references and
// word boundaries in the program's own search order: lazy elements take their
// minimum first and grow one repetition at a time; greedy ones take the most
// and give back one repetition per failure. ScanText tries a match at every
// position from a start, forward or backward, and returns the first.
//
// A long scan lets the program process its messages through the Pump of the
// context, called before every check for a cancellation, so that Escape can
// cancel it (the pump's owner keeps the document from changing meanwhile); a
// cancellation is seen between positions and makes a match in progress fail.
#include <atomic>
#include <cstdint>
#include <functional>

#include "ui/panels/find/Pattern.h"
#include "ui/panels/find/SearchText.h"

// The context of one scan, read by the matcher.
struct TSearchContext {
  ISearchText* Text = nullptr;
  TToken* Root = nullptr;  // the compiled Find pattern
  bool Exact = false;      // "Exact match"
  bool Backward = false;
  // Format conditions: the Find format's character part, and its paragraph
  // part with field 14 holding the index of the Find format's style in the
  // document (-1 when the name is not there).
  bool HasCharFormat = false;
  TCharFormat CharFormat = UnsetCharFormat;
  bool HasParFormat = false;
  TParFormat ParFormat = UnsetParFormat;
  // Indents compare at the precision of the user's measurement unit; null
  // compares twips.
  std::function<std::int32_t(std::int32_t)> TwipsToUnits100;
  // The search scope: the paragraphs scanned, and, when Confined, the test of
  // a position against the scope's fragments (ends included).
  std::int32_t FirstPar = 0;
  std::int32_t LastPar = 2147483647;
  bool Confined = false;
  std::function<bool(const TSearchPos&)> InSearchScope;
  // Set from outside (Escape); read between positions and by the matcher.
  const std::atomic<bool>* Cancel = nullptr;
  // A further source of cancellation (the command manager's cancel flag).
  bool (*CancelWhen)() = nullptr;
  // Called before each check for a cancellation; it processes the program's
  // pending messages when they are due (null: never).
  std::function<void()> Pump;
  // The status bar's progress: called as the scan enters a paragraph with the
  // paragraphs scanned from the scope's first (backward: ProgressBase less them).
  void (*Progress)(std::int32_t Position) = nullptr;
  std::int32_t ProgressBase = 0;

  // A match tried at one position gives up after this many steps, so that no
  // pattern can hold the program however its repetitions nest.
  std::int64_t StepBudget = 4000000;

  // Scan state.
  TSearchPos ScanPos;
  TSearchPos Limit;
  std::int64_t Steps = 0;
};

struct TFindResult {
  bool Found = false;
  std::int32_t StartPar = 0, StartOffset = 0, EndPar = 0, EndOffset = 0;
};

// Builds a context from the Find format of the window state.
void SetSearchFormats(TSearchContext& Search, const TFindFormat& Format, std::int32_t StyleIndex);

bool MatchPattern(TToken& Token, TSearchPos Pos, bool Retry, bool InContext, std::int32_t Depth,
                  TSearchContext& Search);

// Codes 28 and 29 (note marks) need a position: this form answers them for a
// note reference mark (17) only.
bool CharMatches(std::uint16_t PatternCode, char16_t DocChar, bool Exact);

bool ParFormatMatches(TSearchContext& Search, std::int32_t Par, bool InContext);
bool CharFormatMatches(TSearchContext& Search, std::int32_t Par, std::int32_t Offset, bool InContext);

// Scans from From towards Limit (backward: no element may start at or after
// Limit) and returns the first match: Result is the text to select (the
// context marks left out), WholeMatch, when given, the whole match.
bool ScanText(TSearchContext& Search, TSearchPos From, TSearchPos Limit, TFindResult& Result,
              TFindResult* WholeMatch = nullptr);
