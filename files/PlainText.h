#pragma once
// Plain text: the reader that the load driver calls for it and the writer
// that the save driver calls for it. Files are read as UTF-16 (little-endian)
// or UTF-8 when they are that, else as 8-bit text; they are written as UTF-8,
// or as UTF-16 when they were read so. Memory holds 8-bit or UTF-16 text.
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

// The characters of a range that the document's text file cannot hold (each
// once, in order of appearance), for the format-loss warning: a text file is
// UTF-8 or, when it was read so, UTF-16, so only half of a surrogate pair
// left alone is lost, in UTF-8.
std::u16string TextCharactersLost(TDoc& Doc, const TFragment& Range);
