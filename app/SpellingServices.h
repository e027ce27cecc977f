#pragma once
// Spell checking in the program: the word finder for the operations, the
// background check and the word being typed, the status bar's state, the
// spelling pop-up and its items, the Spellcheck command and its dialogs,
// "Show next misspelling" and the reload of lexicons.
void InstallSpelling();
