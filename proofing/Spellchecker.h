#pragma once
// The spelling checker of one language: its definition file (".asc"), its
// lexicons (shipped, user dictionaries and private lists) or the system's
// spelling engine, the user-dictionary commands, and the word check with its
// suggestions (WordCheck.cpp).
//
// Definition file, an INI text:
//   [General]            Language (locale id; 0: not used), Engine ("hunspell":
//                        the outside engine), UTF (0: the engine takes the
//                        language's code page instead of UTF-8),
//                        PowerTypeCollectsWords (0: typed words are not
//                        collected for word completion)
//   [Fixed Lexicons]     Count, Lexicon1..LexiconN
//   [Editable Lexicons]  Count, Lexicon1..LexiconN (the user dictionaries)
// Only the file-name part of a lexicon counts. It is looked up in the user's
// Spellcheck folder, then the shipped one, and for an engine definition among
// the system's engine dictionaries. A shipped definition that changes is saved
// into the user's folder and read from there afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/containers/StringList.h"
#include "proofing/Lexicon.h"

class TDoc;
class TSpellStepBudget;
struct TTextSpan;
struct Hunhandle;

// Results of a word check.
inline constexpr int wcCorrect = 0;
inline constexpr int wcChangeAll = 1;
inline constexpr int wcMisspelt = 2;

// Words a checker found correct (byte-exact), looked up for each word of a
// text. Kept in hash tables each made large enough at once and never grown:
// when one is full, a new one twice as large takes the words that follow (a
// table grown in place rehashes all its words at once, a pause of
// milliseconds in the middle of a background step once it holds tens of
// thousands).
class TKnownWords {
 public:
  bool Contains(const std::string& Word) const;
  void Insert(const std::string& Word);
  void Clear() { tables.clear(); }

 private:
  std::vector<std::unordered_set<std::string>> tables;
};

class TSpellchecker {
 public:
  std::int32_t ContextWords = 3;
  bool UTF = true;
  std::string DefinitionPath;
  bool DefinitionLoaded = false;
  bool LexiconsLoaded = false;
  bool DefinitionModified = false;
  std::int32_t Language = 0;
  bool UsesEngine = false;
  Hunhandle* EngineHandle = nullptr;
  // Full paths, each with its TSpellcheckLexicon (or none) as object.
  TStringList FixedLexicons;
  TStringList EditableLexicons;
  // The lexicons the word check searches, in order.
  std::vector<TSpellcheckLexicon*> LexiconsInUse;
  // Private word lists.
  std::unique_ptr<TSpellcheckLexicon> IgnoredWords;
  std::unique_ptr<TSpellcheckLexicon> AutocorrectExceptions;
  std::unique_ptr<TSpellcheckLexicon> AutocorrectMisspellings;  // objects: indexes into MisspellingPairs
  std::vector<std::pair<std::string, std::u16string>> MisspellingPairs;
  std::unique_ptr<TSpellcheckLexicon> ChangeAllPairs;  // case-sensitive; objects: indexes into its Replacements
  std::int32_t SelectedUserLexicon = -1;
  TKnownWords KnownWords;
  TStringList WholeCompoundWords, SplitCompoundWords;
  TStringList WordChars;  // one-character strings of the language's word characters
  bool PowerTypeCollectsWords = true;
  std::string CachePath;
  TStringList CompletionWords, CompletionPhrases;  // objects: counts
  TStringList NonSecondWords, PreferredSpellings;
  std::int32_t PreferredGeneration = 0;
  TStringList SingularDeterminers, PluralDeterminers;

  explicit TSpellchecker(const std::string& DefinitionPath);
  ~TSpellchecker();
  TSpellchecker(const TSpellchecker&) = delete;
  TSpellchecker& operator=(const TSpellchecker&) = delete;

  bool LoadDefinition();
  // The language's priority words, which rank suggestions, in the list's
  // order. Sorting them takes a while, so they are sorted when suggestions
  // first need them, not with the definition.
  const TStringList& PriorityWords();
  // Writes the definition (a shipped one into the user's folder); throws
  // EFileError when it cannot be written.
  void SaveDefinition();
  bool LoadLexicons();
  // Reads the fixed lexicons not loaded yet ahead of LoadLexicons, a portion
  // at a time while Step leaves room; LoadLexicons takes them as read. True
  // when this call read some, false when nothing is left to read.
  bool ReadLexiconsAhead(TSpellStepBudget& Step);
  void ReloadLexicons();
  void UnloadLexicons();
  void ClearWordCaches();
  void WaitForPowerTypeCache();

  // Lexicon store.
  void LoadLexicon(TStringList& List, std::int32_t Index, bool Editable);
  void ReleaseLexicon(TSpellcheckLexicon* Lexicon);
  // Kind 0 fixed, 1 editable, 2 editable and created empty when missing.
  void AddLexicon(const std::string& FileName, int Kind);
  void RemoveLexicon(std::int32_t Index, bool Editable);

  // User-dictionary commands.
  void IgnoreAll(const std::string& Word);
  bool AddWord(const std::string& Word, std::int32_t Index);
  // The words of user dictionary Index (-1: a new one first) in the word-list
  // editor; true when they were changed (OK).
  bool EditUserLexicon(std::int32_t Index);
  void UpdateContextWords(const std::string& Line);
  void CollectCompletionWord(const std::string& Word);
  void CountCompletionPhrase(const std::string& Phrase);
  // The completion words become Words (the list editor's rows): a word kept
  // keeps its count, a new one counts 1.
  void ReplaceCompletionWords(const TStrings& Words);

  std::u16string ToWide(std::string_view Text) const;
  std::string FromWide(std::u16string_view Text) const;

  // The word check (WordCheck.cpp). Lang is the word's language.
  int CheckWord(const std::string& Word, const TTextSpan* Range, bool UseCache, TStringList* Suggestions,
                std::int32_t Lang);
  void LookupWord(const std::string& Word, const TTextSpan* Range, int& Result, TStringList* Suggestions,
                  std::int32_t Lang);
  int CheckWordInContext(TDoc& Doc, const TTextSpan& Span, std::int32_t Lang, TStringList* Suggestions,
                         const std::string& Word);
  void GetPreferredSpelling(const std::string& Word, std::string& Result);

  // The outside engine's judgement and suggestions of 8-bit words.
  bool EngineSpell(const std::string& Word) const;
  std::vector<std::string> EngineSuggest(const std::string& Word) const;

 private:
  // The lexicons read ahead: the one being read, those finished and those
  // left to LoadLexicons (not compressed, unreadable or damaged: it reports them).
  struct TReadAhead;
  std::unique_ptr<TReadAhead> readAhead;
  std::unique_ptr<TSpellcheckLexicon> takeReadAhead(const std::string& Path);
  TStringList priorityWords;
  bool priorityWordsReady = false;
  struct TLookup;
  bool lookupInLexicons(const std::string& Word, TLookup& L);
  bool lookupVariants(const std::string& Word, TLookup& L);
  bool capitalAccentVariants(std::string& Word, std::size_t From, int Vowels, TLookup& L);
  bool found(const std::string& Word, TLookup& L);
  void makeSuggestions(const std::string& Word, TLookup& L);
  void englishPrefixSplit(const std::string& Word, std::size_t Len, TLookup& L, std::size_t& SkipAt);
  void orderSuggestions(const std::string& Word, TLookup& L);
  void rebuildMisspellings(std::int32_t Lang);
  TSpellcheckLexicon* newPrivateLexicon(bool CaseSensitive) const;
};

// The first free "My Dictionary N.tlx" in the user's Spellcheck folder.
std::string MakeUserLexiconName();
// The full path of a lexicon named in a definition (its file-name part only).
std::string ResolveLexiconPath(const std::string& Name, bool Engine);
// The 8-bit text of a span as a checker of the language sees it.
std::string GetSpanText(TDoc& Doc, const TTextSpan& Span, std::int32_t Lang);
