#pragma once
// TTableRow: the definition of one table row, kept in the document's
// TableRows and referred to by the row-end records (code 27) of the content
// stream. It is a fixed record of 2324 signed 32-bit values that the history
// compares and exchanges value by value; what each value means belongs to
// table layout and editing.
#include <array>
#include <cstdint>

#include "document/model/RefTable.h"

constexpr int TableRowValueCount = 2324;

class TTableRow : public TDocRefObject {
 public:
  std::array<std::int32_t, TableRowValueCount> Values{};
  std::uint8_t LayoutStale = 0;
};
