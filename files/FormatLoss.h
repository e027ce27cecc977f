#pragma once
// The question asked before a save in a format that cannot keep everything
// the document holds: what would be lost (paragraph and font formatting,
// Unicode characters, pictures) for plain text, and the refusal of formats
// that are read but not written.
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"
#include "files/DocFormats.h"

class TDoc;

// The lines of what a save of Range (the whole document when null) in Format
// would lose, each preceded by CR LF; empty when nothing is lost.
std::string ListLostFormatting(const TDoc& Doc, const TFragment* Range, TDocFormat Format);

// True when the user must choose another format: the format is not written,
// or the user answered No to the loss question. For the whole document the
// question is asked once (until a Save As is cancelled).
bool ConfirmLossyFormat(TDoc& Doc, const TFragment* Range, TDocFormat Format);
