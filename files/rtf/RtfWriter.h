#pragma once
// The RTF writer: a document, or a range of it, as RTF through the save
// driver's output services. Native mode (compact files, encrypted documents,
// safe copies) writes pictures as PNG or JPEG data and 8-bit text raw;
// interchange mode writes pictures as Windows metafiles and escapes every
// byte above 127.
#include <cstdint>

struct TSaveContext;

// 0 when written, 2 when an exception ended the writing (what was written
// stays; the save driver handles the failure).
std::int32_t WriteRtf(TSaveContext& Context);

// The program's name in the generator group.
constexpr const char* RtfGeneratorText = "Quillora Word Processor 3.2.14.0;";
