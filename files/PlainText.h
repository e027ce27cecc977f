#pragma once
// Plain text, 8-bit or UTF-16 little-endian: the reader that the load driver
// calls for it and the writer that the save driver calls for it.
#include <cstdint>
#include <string>

struct TLoadContext;
struct TSaveContext;
class TDoc;
struct TFragment;

bool ReadText(TLoadContext& Context);
// 0 on success, 2 after an exception (a cancelled write error included).
std::int32_t WriteText(bool Unicode, TSaveContext& Context);
// Writes characters From to To of one paragraph.
void WriteTextPiece(std::int32_t Par, std::int32_t From, std::int32_t To, TSaveContext& Context);

// The characters of a range that 8-bit text in code page 1252 cannot hold
// (each once, in order of appearance), for the format-loss warning.
std::u16string TextCharactersLost(TDoc& Doc, const TFragment& Range);
