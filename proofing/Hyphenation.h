#pragma once
// The hyphenation engine: the module's patterns and exception words of one
// primary language and the user's own hyphenated words (TLangHyphData), and
// the program-wide manager that opens "Hyphenation.dat" and hands out each
// language's data (THyphManager).
//
// Words are 8-bit text in the language's code page. A position p means a
// hyphen may stand after the first p letters of the word.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proofing/HyphenationModule.h"

class TSettingsStorage;

// The settings key of the user's words (under the settings root), one long
// string per primary language, named by its id in decimal.
constexpr const char* HyphenationSettingsKey = "Hyphenation\\";
// The primary languages whose stored words a full save carries over.
constexpr std::int32_t HyphCarryOverLastLang = 146;
constexpr std::int32_t PrimaryLangEnglish = 9;

bool IsHyphVowel(std::uint8_t C);

class TLangHyphData {
 public:
  std::int32_t Language = 0;  // primary id
  std::vector<std::string> HyphPatterns;
  // Sorted; the mask's bit k allows a hyphen after the first k letters.
  std::vector<std::pair<std::string, std::uint32_t>> HyphExceptions;
  // Sorted user words without hyphens, with the line of the stored text
  // each came from; UserHyphForms[n] is the hyphenated form of key n.
  std::vector<std::pair<std::string, std::int32_t>> UserHyphKeys;
  std::vector<std::string> UserHyphForms;
  bool HasModuleData = false;
  bool UserWordsModified = false;

  explicit TLangHyphData(std::int32_t Lang) : Language(Lang) {}
  // Takes over a module block (patterns in order, exceptions sorted).
  void SetModuleData(THyphBlock Block);
  // The user's words from their stored text (one per line, "||" for line
  // breaks) and back.
  void SetUserWordsText(std::string_view Text);
  std::string UserWordsText() const;

  // The allowed positions of Word, ascending.
  void Hyphenate(std::string_view Word, std::vector<std::int32_t>& Positions);

  // The two passes, on a lower-case word; results are the word with hyphens.
  std::string SyllableBreaks(std::string_view W) const;
  std::string PatternHyphenate(std::string_view W);
  // The pattern values of ".W.": one per character, -1 where no pattern
  // gives a value (a pattern counts wherever it matches, values combine by
  // maximum).
  std::vector<std::int8_t> PatternValues(std::string_view DottedWord);

 private:
  // A pattern's digits as (gap from its first letter, value); its points
  // are Points[First, First + Count).
  struct TPoint {
    std::uint8_t Gap;
    std::int8_t Value;
  };
  struct TPattern {
    std::string Letters;
    std::uint32_t First = 0, Count = 0;
  };
  // Where a pattern with "?" can match: "." only matches a word edge, and
  // "?" alone matches any letter.
  enum class TWildcardPlace : std::uint8_t { Anywhere, AtStart, AtEnd, AnyLetters };
  struct TWildcard {
    std::int32_t Pattern;
    TWildcardPlace Place;
  };
  struct TNode {
    std::int32_t FirstChild = -1, Next = -1, Patterns = -1;  // Patterns: index into ends_
    char Ch = 0;
  };
  void buildIndex();
  void apply(std::int32_t Pattern, std::size_t At, std::vector<std::int8_t>& V) const;
  void patternValues(std::string_view DottedWord, std::vector<std::int8_t>& V);

  bool indexed_ = false;
  std::vector<TPattern> patterns_;
  std::vector<TPoint> points_;
  std::vector<TNode> nodes_;
  std::int32_t rootChild_[256];  // the first letters, looked up directly
  std::vector<std::vector<std::int32_t>> ends_;
  std::vector<TWildcard> wildcards_;  // patterns with "?"
  std::string dotted_;              // scratch of PatternHyphenate
  std::vector<std::int8_t> values_;
};

// For each hyphen of a hyphenated word, the number of letters before it.
std::vector<std::int32_t> HyphenPositions(std::string_view Hyphenated);

class THyphManager {
 public:
  bool Loaded = false;  // the module passed the version check

  // Opens the module at Path (nothing with the "ShutDown" switch).
  explicit THyphManager(const std::string& Path);
  ~THyphManager();
  THyphManager(const THyphManager&) = delete;
  THyphManager& operator=(const THyphManager&) = delete;

  // The data of the primary language of Lang; never null.
  TLangHyphData* GetLangData(std::int32_t Lang);
  // Writes the user's words into Storage (the settings writer calls it).
  void Save(TSettingsStorage& Storage);
  const std::vector<THyphDirEntry>& Directory() const { return directory_; }

 private:
  std::unique_ptr<TLangHyphData> makeLangData(std::int32_t Lang, const THyphDirEntry* Entry);
  void queueUnsupported(std::int32_t Lang);

  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t fileSize_ = 0;
  std::vector<THyphDirEntry> directory_;
  std::vector<std::unique_ptr<TLangHyphData>> languages_;
};

// The program's manager, reading "Hyphenation.dat" from the program data
// folder; made on first use.
THyphManager& GetHyphManager();
// Frees the program's manager (at exit, and for tests).
void FreeHyphManager();
// The module's path in the program data folder.
std::string HyphenationModulePath();
