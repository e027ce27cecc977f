#pragma once
// The save step of dfDoc: writes a document (or the save's range) as a
// Word 97 binary file.
#include <cstdint>

struct TSaveContext;

// 0 when written, 2 when the file could not be made; the document is left as
// it was in either case.
std::int32_t WriteDoc(TSaveContext& Context);
