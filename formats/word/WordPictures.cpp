// The Word document reader's pictures: picture records in the "Data"
// stream, drawn objects through their anchors and the drawing group.
#include "formats/word/WordReaderState.h"

void TWordReader::ReadPictureAt(std::uint32_t) {}

void TWordReader::ReadDrawnObject(std::int64_t) {}
