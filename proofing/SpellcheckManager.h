#pragma once
// The part of the spellcheck manager that a spelling checker reads: the
// generation of spelling results, the lookup flags, the scratch suggestion
// list, the spellcheck options, the store of shared lexicon files and the
// Spellcheck folders; and what the checker asks of the rest of the program
// (AutoCorrect, word completion, the active document), unset until those
// parts install themselves. The manager's commands, the checker per language
// and the background check are built on top of this.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/StringList.h"
#include "document/model/TextPos.h"

class TDoc;
class TSpellchecker;

// Manager flags.
inline constexpr std::uint32_t smWildcardMode = 1u << 1;       // lookups treat LexiconPlaceholder as any letter
inline constexpr std::uint32_t smLigaturesExpanded = 1u << 3;  // the checked word had ligatures expanded

// Spellcheck option bits read by the word check.
inline constexpr std::uint16_t soIgnoreCapitalised = 0x01;
inline constexpr std::uint16_t soIgnoreAllCaps = 0x02;
inline constexpr std::uint16_t soIgnoreNumbers = 0x04;
inline constexpr std::uint16_t soIgnoreMixedCase = 0x08;
inline constexpr std::uint16_t soCaseMatching = 0x20;
inline constexpr std::uint16_t soSkipAddresses = 0x10;
inline constexpr std::uint16_t soDoubledWords = 0x40;

// The word a spell check looks at: a span of one paragraph (Length 0: none),
// and whether it is a web or e-mail address or a file path (never checked).
struct TSpellWordSpan {
  TTextSpan Span;
  std::uint8_t IsAddress = 0;
};

// The word at the caret as the spelling pop-up and the spelling commands see it.
struct TMisspeltWordAtCaretPos {
  TSpellWordSpan Span;  // Length 0: no word
  TSpellchecker* Checker = nullptr;  // nil when its language has none
  std::string Word;                  // in the checker's code page
  std::string DoubledPair;           // a doubled word: the two words and the spaces between
  std::int32_t Lang = 0;
  bool IsMisspelt = false, IsDoubled = false, NoChecker = false;
  TStringList Suggestions;  // in the checker's order
};

struct TSpellcheckManager {
  // Moves on whenever spelling results may have changed.
  std::int32_t Generation = 1;
  std::uint32_t Flags = 0;
  // Option bits held off for the length of a check (SpellcheckFlags leaves them out).
  std::uint16_t SuspendedFlags = 0;
  // Passed as a suggestion list: the raw candidates are wanted, unordered.
  TStringList ScratchSuggestions;
  // Full paths, sorted, each with its TSpellcheckLexicon; a file is loaded once.
  TStringList SharedLexicons;

  // One checker per language definition, in the order of
  // ListSpellcheckDefinitions; each reads its definition and lexicons when
  // first asked for.
  std::vector<std::unique_ptr<TSpellchecker>> Checkers;
  // While set, every word is checked with this checker whatever its language.
  TSpellchecker* ForcedChecker = nullptr;
  // Languages met without a checker that a spellchecker exists for, each once.
  std::vector<std::int32_t> MissingLanguages;
  // How many of MissingLanguages were offered for download.
  std::size_t OfferedLanguages = 0;
  TMisspeltWordAtCaretPos WordAtCaret;
  // The document whose word is being checked with suggestions (the span
  // given to the check lies in it); nil otherwise.
  TDoc* CheckedDoc = nullptr;

  TSpellcheckManager();
  ~TSpellcheckManager();
  // The spellcheck options word (CaseMatching always on).
  std::uint16_t SpellcheckFlags() const;
  bool WildcardMode() const { return (Flags & smWildcardMode) != 0; }

  // A checker for every definition whose Language is not 0 (CheckerList.cpp).
  // Made again when the Spellcheck folders change.
  void LoadDefinitions();
  // LoadDefinitions unless the checkers were made from the current folders.
  void EnsureDefinitions();
  bool DefinitionsCurrent() const;
  // Some checker serves the language (lexicons are not loaded).
  bool HasChecker(std::int32_t Lang);
  // The checker for a language, with the variant remapping and the fallback
  // to the primary language; Load loads its lexicons, and a checker that
  // fails to load is dropped for the rest of the run. Nil when none serves.
  TSpellchecker* GetChecker(std::int32_t Lang, bool Load);
  // Spelling results may have changed: moves the generation on, restarts the
  // background check of the open documents and empties the checkers' caches.
  void ResetSpellcheck();

  // Fills WordAtCaret for the caret of Doc: a caret right after a word (and
  // its spaces) refers to that word (WordAtCaret.cpp).
  void CheckWordAtCaret(TDoc& Doc);
  // The word to check at or around Pos and the language that judges it
  // (WordFinder.cpp).
  void FindWordToCheck(TDoc& Doc, const TTextPos& Pos, TSpellWordSpan& Word, std::int32_t& Lang);
};
TSpellcheckManager& GetSpellcheckManager();
// The code that names the spellchecker download of a language ("en", "de_new",
// "no_bokmal"); nil when there is none.
const char* SpellcheckerDownloadCode(std::int32_t Lang);
// The preferred spelling of a word by the checker of its language (the word
// itself without a checker; empty for an empty word).
void GetSpellingCorrection(const std::string& Word, std::int32_t Lang, std::string& Result);
// At shutdown: the checkers go (user dictionaries are written back).
void FreeSpellcheckGlobals();

// Where spelling data lies. User: the user's Spellcheck folder (user
// dictionaries, changed definitions, caches); Shipped: the program data's
// Spellcheck folder; Engine: the system's folders of engine dictionaries.
// Folders end with "/".
struct TSpellcheckFolders {
  std::string User;
  std::string Shipped;
  std::vector<std::string> Engine;
};
const TSpellcheckFolders& SpellcheckFolders();
// Start-up and tests may set them; otherwise they come from the program folders.
void SetSpellcheckFolders(const TSpellcheckFolders& Folders);
// Moves on with every SetSpellcheckFolders.
int SpellcheckFoldersGeneration();

// The language definitions checkers are made of: every "*.asc" of the user's
// Spellcheck folder, then those of the shipped folder whose file name the
// user's folder does not hold (a changed definition is the user's copy);
// full paths, each folder's in name order.
std::vector<std::string> ListSpellcheckDefinitions();

// What a checker asks of parts built above it. Unset: nothing happens, no
// language has AutoCorrect exceptions or replacement pairs, the user keeps
// the case of an added word, the program's drive is present and no typed
// word is being collected.
struct TSpellcheckHooks {
  void (*ResetSpellcheck)() = nullptr;
  // Restarts the background check of every open document that started one.
  void (*RestartOpenDocuments)() = nullptr;
  // Repaints the spelling marks of the active document.
  void (*RepaintSpellMarks)() = nullptr;
  // Lets the user adjust the capitalisation of a word about to be added;
  // false when the user cancels.
  bool (*AdjustWordCase)(std::string& Word, std::int32_t Lang) = nullptr;
  bool (*ProgramDriveRemoved)() = nullptr;
  // The AutoCorrect "CapSentEx" and "OtherEx" lists of the language.
  void (*AutocorrectExceptions)(std::int32_t Lang, TStrings& CapSentEx, TStrings& OtherEx) = nullptr;
  // When the language's replacement pairs changed since the last call, fills
  // Pairs (typed text, replacement) and returns true.
  bool (*TakeReplacementPairs)(std::int32_t Lang, std::vector<std::pair<std::string, std::u16string>>& Pairs) = nullptr;
  // Gives back the ligatures of a word that the check expanded (AutoCorrect's rule).
  void (*RestoreLigatures)(std::string& Word, std::int32_t Lang) = nullptr;
  // The span is the active document's pending word being checked (its
  // typed word is collected for word completion).
  bool (*IsCollectingTypedWord)(const TTextSpan* Range) = nullptr;
  // The opening and closing quote of the language's AutoCorrect quote style
  // when AutoCorrect turns straight quotes and the text around the word being
  // checked has no straight quote; false otherwise.
  bool (*TypographicQuotes)(std::int32_t Lang, std::uint8_t& Open, std::uint8_t& Close) = nullptr;
  // The completion cache of a checker: its loader (started by the
  // definition's loading), the wait for it, and its writer.
  void (*StartCompletionCacheLoader)(TSpellchecker& Checker) = nullptr;
  void (*WaitForCompletionCache)(TSpellchecker& Checker) = nullptr;
  void (*SaveCompletionCache)(TSpellchecker& Checker) = nullptr;
  // The Spellcheck dialog's Change All of Word (the checker's code page) by
  // Replacement: AutoCorrect adds the pair to the language's replacements
  // when its option to take the spellchecker's Change All pairs is on.
  void (*AddChangeAllPair)(std::int32_t Lang, const std::string& Word, const std::u16string& Replacement) = nullptr;
  // The spelling pop-up's AutoCorrect items: the pair word, suggestion added
  // to the language's AutoCorrect replacements.
  void (*AddAutocorrectPair)(std::int32_t Lang, const std::string& Word, const std::u16string& Replacement) = nullptr;
  // The word-list editor over a user dictionary's words (the checker's code
  // page), titled Caption; Words holds the edited list on OK (true).
  bool (*EditWordList)(TStringList& Words, const std::string& Caption, const std::string& Label,
                       std::int32_t Lang) = nullptr;
};
TSpellcheckHooks& SpellcheckHooks();
