#pragma once
// What the document window's spelling pop-up asks of the spellchecker: the
// word at the caret with its suggestions, the user lexicons, the recent
// languages, and the actions of the pop-up's items. The proofing subsystem
// fills the record; until it does, there is no spellchecker, no word is
// misspelled and a right click shows the context menu.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

// The language id of text whose language is not set.
constexpr std::int32_t NoLanguage = 1024;

struct TCheckedWord {
  std::string Word;
  bool Misspelled = false;
  bool Doubled = false;         // the word repeats the word before it
  bool NoSpellchecker = false;  // no spellchecker exists for its language
  std::int32_t Language = NoLanguage;
  std::vector<std::string> Suggestions;
  // Where the word lies: its paragraph (-1 none found), start offset and length.
  std::int32_t Par = -1;
  std::int32_t Offset = 0;
  std::int32_t Length = 0;
};

struct TSpellcheckQuery {
  // Checks the word at Doc's caret; false when there is no word or no spellchecker.
  std::function<bool(TDoc& Doc, TCheckedWord& Word)> WordAtCaret;
  // The file names of the current spellchecker's user lexicons.
  std::function<std::vector<std::string>()> Lexicons;
  // The recently used languages, most recent first (up to eight).
  std::function<std::vector<std::int32_t>()> RecentLanguages;
  std::function<std::string(std::int32_t Language)> LanguageName;
  std::function<void(std::int32_t Lexicon)> AddWord;
  std::function<void(std::int32_t Lexicon)> EditLexicon;
  std::function<void(std::int32_t Suggestion)> Replace;
  // Adds the pair misspelled word, suggestion to AutoCorrect, then replaces.
  std::function<void(std::int32_t Suggestion)> AutoCorrect;
  std::function<void(std::int32_t Language)> SetLanguage;
  // Checks the word that was being typed in Doc, before a click moves the caret away from it.
  std::function<void(TDoc& Doc)> CheckPendingWord;
};
TSpellcheckQuery& SpellcheckQuery();
