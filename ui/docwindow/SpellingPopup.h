#pragma once
// The spelling pop-up of the document window: for a misspelled word, a
// doubled word or a word without spellchecker, the matching menu with the
// suggestions, AutoCorrect pairs, lexicons and languages as items.
#include <cstdint>

#include "platform/window/WinUser.h"

class TComponent;
class TDoc;
class TDocForm;
class TMenuItem;
class TPopupMenu;
struct TCheckedWord;
struct TTextPos;

// How many recent languages the pop-up offers before the word's own.
constexpr int SpellingPopupLanguages = 6;

// The menu's name for Word.
const char* SpellingMenuName(const TCheckedWord& Word);
// Fills Root (items owned by Owner) for Word; WithClipboard adds the
// clipboard commands (text is selected).
void BuildSpellingPopup(TMenuItem* Root, TComponent* Owner, const TCheckedWord& Word, bool WithClipboard);
// After the spelling items: what else lies at the caret, as the context
// menu would offer it: a separator and the items of "FIELD", "HLINK", "TOC"
// and "INDEX" that apply (no separators between them), a separator and the
// note menu, a separator and the list menu of the caret's paragraph.
void AppendFieldNoteListItems(TMenuItem* Root, TComponent* Owner, TDoc& Doc);
// True when the right click on Doc should open the spelling pop-up: the word
// at the caret is misspelled, doubled or without spellchecker, its language
// is set and it holds the caret. Word receives it.
bool IsOnMisspelledWord(TDoc& Doc, TCheckedWord& Word);
// The same for a right click on selected text: the one selected fragment is
// exactly a misspelled word or one without spellchecker (the caret then
// stands at its end). Only while misspellings are checked as you type and
// underlined.
bool IsSelectionOnMisspelledWord(TDoc& Doc, TCheckedWord& Word);
// Spell checking as you type and the underlining of misspellings are both on.
bool SpellingMarksShown();
// Builds and shows the pop-up for Word just below the word's end, never
// covering the word's lines (Click, a client point, when the word cannot be
// placed). The fields, notes and list items are those at At, the text
// position of the click; the caret and the selection stay as they were.
void ShowSpellingPopup(TDocForm& Form, const TCheckedWord& Word, POINT Click, const TTextPos& At);
// The pop-up shown last (nil before the first).
TPopupMenu* SpellingPopupMenu();
