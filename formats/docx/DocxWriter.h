#pragma once
// The save step of dfDocx: the document, or the range the save driver gives,
// written as an Office Open XML package into the driver's output.
#include <cstdint>

struct TSaveContext;

// 0 when written; 2 when the package could not be made.
std::int32_t WriteDocx(TSaveContext& Context);
