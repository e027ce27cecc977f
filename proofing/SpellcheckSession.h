#pragma once
// The interactive spell check: the Spellcheck command walks the selection or
// the document word by word and stops at every misspelt or doubled word with
// the Spellcheck dialog, where the user changes, ignores or adds the word;
// then it offers the rest of the document and the headers and footers, and
// reports the changes made. The replacement of a word (also the spelling
// pop-up's suggestions), "Show next misspelling", and the commands of the
// spelling pop-up that act on the word at the caret live here too.
//
// The dialogs belong to the program's windows: SpellcheckSessionHooks()
// reaches them (and the header and footer commands); tests script them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/StringList.h"
#include "document/model/TextPos.h"

class TDoc;
class TSpellchecker;

// Undo name of the replacements of a session (one undo step).
inline constexpr std::uint8_t SpellcheckUndoName = 38;
// Manager flag: Change All in one-word mode asked to check the whole document.
inline constexpr std::uint32_t smWholeDocumentRequested = 1u << 0;
// Manager flag: background checking is paused while a message box is open.
inline constexpr std::uint32_t smPausedForMessage = 1u << 2;

// What the Spellcheck dialog is asked about one word.
struct TSpellcheckDialogRequest {
  TSpellchecker* Checker = nullptr;
  std::int32_t Lang = 0;
  std::string Word;         // checker's code page; a doubled word: both words and the spaces
  std::string Replacement;  // in: the first suggestion (or the first word); out: the replacement
  TStringList* Suggestions = nullptr;
  bool Doubled = false;
  bool OneWord = false;  // the pop-up's "Spellcheck Dialog": no Ignore, Change All asks for the whole document
};
// The dialog's answers.
inline constexpr int sdCancel = 0, sdChange = 1, sdLeave = 2;

// The dialog's Change All: later occurrences of the word in this session are
// replaced without asking (and, when AutoCorrect takes the spellchecker's
// Change All pairs, the pair goes to AutoCorrect too). In one-word mode it
// asks to check the whole document instead: false, the dialog then closes
// as cancelled.
bool SpellcheckChangeAll(const TSpellcheckDialogRequest& Request, const std::string& Replacement);

struct TSpellcheckSessionHooks {
  // The Spellcheck dialog (the buttons Change All, Ignore All and Add act on
  // the checker themselves); sdCancel stops the session.
  std::function<int(TSpellcheckDialogRequest& Request)> AskWord;
  // The language chooser for a document without any language (true: chosen).
  std::function<bool(std::int32_t& Lang)> ChooseLanguage;
  // Header and footer editing: 7200 switches it on or off, 7401 goes to the next one.
  std::function<void(TDoc& Doc, std::int32_t Command)> RunCommand;
  // "Spellchecking ..." in the status bar: Position of Total paragraphs;
  // Total 0 ends it (Filled: drawn to its end first).
  std::function<void(std::int32_t Position, std::int32_t Total)> Progress;
  // The offer to download the spellcheckers of the languages met without
  // one; true when the program must close.
  std::function<bool()> OfferDownloads;
};
TSpellcheckSessionHooks& SpellcheckSessionHooks();

// The session on Doc (the selection, else from the caret on and then the
// part before it). OneWord: the pop-up's dialog on the selected word.
// Returns the number of changes made.
std::int32_t RunSpellcheckSession(TDoc& Doc, bool OneWord);
// Replaces the selection by Text as a spell-check change ("spellcheck");
// Join adds it to the undo step of the change before.
void ReplaceSpellcheckWord(TDoc& Doc, const std::u16string& Text, bool Join);

// "Show next misspelling": Mode 3 moves the caret to the end of the next
// misspelt or doubled word after the caret (wrapping to the start), Mode 4 to
// the next word whose language has no checker. True when one was found.
bool FindNextMisspelling(TDoc& Doc, int Mode);
// The pending request of "Show next misspelling" on the active document:
// true when the caret now stands on a word to show in the spelling pop-up.
bool SpellcheckIdleStep(TDoc& Doc);

// The commands of the spelling pop-up on the word last examined
// (CheckWordAtCaret): its text (a doubled word: the pair) in UTF-16.
std::u16string ExaminedWordText();
// Ignore All of a word by the checker of a language; the marks are redone.
void IgnoreAllWords(std::int32_t Lang, const std::u16string& Word);
// Forgets every checker's ignored words.
void ClearIgnoredWords();
// The user dictionaries of a language's checker: whether one exists, a new
// one, adding a word to the selected one (Index -1) or to Index.
bool HasUserDictionary(std::int32_t Lang);
bool CreateUserDictionary(std::int32_t Lang);
bool AddWordToUserDictionary(std::int32_t Lang, const std::u16string& Word, std::int32_t Index = -1);
// The file names of the user dictionaries of the checker of the word last examined.
std::vector<std::string> ExaminedWordDictionaries();

// Lexicons changed on disk or in the options: every checker reloads them,
// the spelling results start over and the active document's marks are redone.
void ReloadLexicons();

// The capitalisation a word is added to a dictionary in: the three forms the
// user may choose from (all lower, capitalised, all upper), and whether the
// user must be asked at all (a word of one letter, all lower or of mixed
// case is taken as it stands).
struct TWordCaseForms {
  std::string Lower, Capitalised, Upper;
  bool AllUpper = false;
};
bool WordCaseNeedsChoice(const std::string& Word, std::int32_t Lang, TWordCaseForms& Forms);
