#pragma once
// The program's answers to the layers below that only the whole program can
// give: the fonts of a portable copy and the word that fonts changed; the
// languages of the spellcheckers for a first language history, the ignored
// words behind "Clear Ignored Words", the checkers' preferred spellings for
// the word helpers.
void InstallProgramSeams();
