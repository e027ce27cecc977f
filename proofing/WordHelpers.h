#pragma once
// The small pieces of language knowledge that the spelling checker, word
// completion, AutoCorrect and the overused-words analysis share: apostrophes
// and quotes, the form in which lexicons store a word, elision, the candidate
// base forms of a word (affix tables) and whether two words are forms of one
// another. Words are 8-bit text in the language's ANSI code page; languages
// are locale identifiers (the primary language is the low ten bits).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/containers/StringList.h"

class TDoc;
struct TTextSpan;

enum TCaseClass : std::uint8_t { ccLower = 0, ccCapitalised = 1, ccOther = 2, ccUpper = 3 };

// While set, GetWordForms strips no prefixes (word completion sets it while
// it asks for word forms).
extern bool SkipPrefixStripping;

inline std::int32_t PrimaryLanguage(std::int32_t Lang) { return Lang & 0x3FF; }

// French and Italian.
bool IsElisionLang(std::int32_t Lang);
// 39, 96, 145 and 146; 180 (acute accent) when it is the same character in
// the language's code page and in the system's one.
bool IsApostropheChar(std::uint8_t Ch, std::int32_t Lang);
// Double quotes (132, 147, 148, 171, 187) become 34, apostrophes 39.
std::string NormalizeQuotes(std::string_view Text, std::int32_t Lang);
// English and French: the ligatures 140, 156, 198 and 230 written as two
// letters ("Oe" for a capital first letter before a lower-case rest). True
// when anything changed. Runs under the language's comparison locale.
bool ExpandLigatures(std::string& Word, std::int32_t Lang);
// The form in which lexicons are searched: CR becomes a hyphen, apostrophes
// 39; with StripEndings English and Dutch drop a possessive or contracted
// ending ("John's" gives "John"; Dutch only "'s"); English and French expand
// ligatures.
void NormalizeSpellWord(std::string& Word, std::int32_t Lang, bool StripEndings);
// The word Span (its characters Text) is the ending of a form such as
// "word(s)" (English s or es) or "ami(e)" (French e or s).
bool IsParenthesisedPlural(TDoc& Doc, const TTextSpan& Span, std::string_view Text, std::int32_t Lang);
// Appends the word (lower-cased) and its candidate base forms to List, each
// with Obj as object; forms shorter than four characters and the language's
// built-in inflected forms are left out. Duplicates may occur.
void GetWordForms(std::string_view Word, std::int32_t Lang, TStringObject Obj, TStrings& List);
// Every word reachable from Word through the groups of inflected forms and
// GetWordForms, the word itself last.
void CollectRelatedForms(const std::string& Word, std::int32_t Lang, TStrings& List);
// Whether two words are forms of one another (cached per language).
bool AreRelatedWords(const std::string& A, const std::string& B, std::int32_t Lang);
// Under the language's comparison locale: ccLower, else ccUpper, else
// ccCapitalised when a part is capitalised, else ccOther.
TCaseClass GetCaseClass(std::string_view Word, std::int32_t Lang);

// What the helpers read of the overused-words data of a language and of its
// spelling checker. Unset: no groups of inflected forms, no cache and no
// checker.
struct TWordHelperServices {
  // Adds the forms of the word's group (Custom: the user's groups, else the
  // built-in ones) to List; false when the word is in no group.
  bool (*CollectWordGroup)(bool Custom, const std::string& Word, std::int32_t Lang, TStrings& List) = nullptr;
  // The line of the word's group, -1 when the word is in none.
  std::int32_t (*GroupLine)(bool Custom, const std::string& Word, std::int32_t Lang) = nullptr;
  // The language's cache of AreRelatedWords results (keys "A/B", object 1
  // for true); nullptr for none.
  TStringList* (*FormsTestCache)(std::int32_t Lang) = nullptr;
  // The preferred spelling of the word by the language's checker (loaded on
  // demand); false when the language has no checker.
  bool (*PreferredSpelling)(const std::string& Word, std::int32_t Lang, std::string& Result) = nullptr;
};
TWordHelperServices& WordHelperServices();
