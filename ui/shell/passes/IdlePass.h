#pragma once
// The idle pass: what the message loop runs whenever no message waits. Code
// anywhere only sets a deferred flag (PassState) or marks the interface
// dirty; the pass carries the work out in its fixed order, each step bounded
// (a flag consumed, a slice of 10 or 100 ms, or one item per pass).
#include <cstdint>

class TDoc;

void RunIdlePass();
