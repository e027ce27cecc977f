#pragma once
// The word-completion list editor (Tools | Zovuv Avaz): the typed words and
// phrases of a language's checker in the string list editor, with the
// options panel below the list. The options act at once and are put back
// when the editor is cancelled.
#include <cstdint>

// Edits the list of the checker of Lang; true on OK.
bool EditPowerTypeList(std::int32_t Lang);
// Fills the list editor's runner and the options panel's hooks.
void InstallPowerTypeList();
