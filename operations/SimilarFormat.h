#pragma once
// Similar-format selection: selects, as a multiple selection, every place of
// the main text and notes (or of the header or footer being edited) whose
// character format, paragraph format or both match the current selection's,
// and tells how many fragments it found. The document does not change.
#include <cstdint>

class TDoc;

void SelectSimilarFormatting(TDoc& Doc, bool ByCharacter, bool ByParagraph);
