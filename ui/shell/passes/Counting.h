#pragma once
// Background counting of words and characters for the status bar and the
// writing target: in slices of about 10 ms, from the last paragraph down,
// each paragraph counted once and kept in a cache that only a change of its
// text makes stale, so that one edited paragraph is all that is counted
// again.
#include <cstdint>

class TDoc;

struct TCounts {
  std::int32_t CharsNoSpaces = 0;
  std::int32_t CharsWithSpaces = 0;
  std::int32_t Words = 0;
};

struct TCountingInfo {
  // The paragraph the count continues from (MaxInt: start again, below 0: done).
  std::int32_t Position = 0;
  // The counts of the selection (or of the document without one) and of the whole document.
  TCounts Counts, DocumentCounts;
  // The writing target's progress (MaxInt once reached).
  std::int32_t TargetProgress = 0;
  // Paragraphs counted one by one since the document was first counted.
  std::int64_t ParagraphsCounted = 0;
};

// The counting state of a document (made on first use, dropped with ForgetCounting).
TCountingInfo& CountingOf(TDoc& Doc);
void ForgetCounting(TDoc* Doc);
// Counting starts again from the end (after a change or a new selection).
void RestartCounting(TDoc& Doc);
// The counting step of the idle pass: one document per slice, at least 50 ms apart.
void CountingStep();
