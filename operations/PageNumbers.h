#pragma once
// Page numbering of sections: the number style and the first number that
// the sections of the edited range get, as one undoable step.
#include <cstdint>

class TDoc;

// Worker of okPageNumbers. The sections are those of the page whose header
// or footer is being edited, else those the first selected range touches,
// else the caret's section. Start -1 continues from the section before.
void FormatPageNumbers(TDoc& Doc, std::int32_t Style, std::int32_t Start);

void RegisterPageNumbersWorker();
