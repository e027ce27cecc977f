#pragma once
// What the document model reads of laid-out lines. The line builder and the
// rest of a line's layout state belong to layout and join this header there.
#include <cstdint>

#include "core/containers/Object.h"

class TPar;
class TBox;

class TLine : public TObject {
 public:
  TPar* Par = nullptr;
  std::int32_t FirstChar = 0;  // offset of the line's first character in its paragraph
  std::int32_t Length = 0;     // characters
  TBox* Box = nullptr;         // the box that holds the line; nil until placed on a page
  std::uint32_t Flags = 0;
};

// A line from the line pool (or a new one) that continues the previous line
// of the paragraph, linked to the paragraph; the caller appends it to the
// paragraph's line list.
TLine* AllocLine(TPar* Par);
// Back to the pool.
void ReleaseLine(TLine* Line);
// True when the last character of the line is a column, line or page break.
bool EndsWithBreak(const TLine* Line);
