#pragma once
// The idle pass: what the message loop runs whenever no message waits. Code
// anywhere only sets a deferred flag (PassState) or marks the interface
// dirty; the pass carries the work out in its fixed order, each step bounded
// (a flag consumed, a slice of 10 or 100 ms, or one item per pass).
#include <cstdint>

class TDoc;

void RunIdlePass();

// The find-instances scan of a document: the next paragraph (below 0 not
// scanning, -2 finished), the tick of the last step, the animation.
struct TFindScan {
  std::int32_t NextPar = -1;
  std::int32_t LastStepTick = 0;
  bool LastStepSet = false;
  std::int32_t AnimationTick = 0;
  bool AnimationSet = false;
  std::int32_t AnimationStep = 0;
  std::int32_t Highlighted = 0;  // instances highlighted so far
};
TFindScan& FindScanOf(TDoc& Doc);
void ForgetFindScan(TDoc* Doc);
