#pragma once
// The language data of the overused-words tools, one object per primary
// language: the built-in groups of inflected forms and of homophones (word
// lists the program carries, the English inflected forms also kept in a
// cache file "infl<lang>.tmp" in the user's data folder), the user's own
// groups, ignored pairs and unwanted words and phrases (kept in the settings
// as "LangCustomData") and the remembered results of the inflected-forms
// test. Objects are made on the first request for their language and live
// until the program ends.
//
// A group line is forms joined by commas ("bad,worse,worst"); an index holds
// one (form, line number) entry per form and line, sorted, so that the lines
// holding a form lie next to each other.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/StringList.h"

class TOverusedWords_LangData : public TObject {
 public:
  explicit TOverusedWords_LangData(std::int32_t Lang);

  std::int32_t Language = 0;  // primary language
  TStringList InflectedLines;
  TStringList InflectedIndex;
  TStringList HomophoneIndex;  // the built-in homophone lines are not kept
  TStringList CustomInflected;
  TStringList CustomHomophones;
  TStringList CustomInflectedIndex;
  TStringList CustomHomophoneIndex;
  TStringList IgnoredPairs;  // "word1,word2"
  TStringList UnwantedWords;
  // "A/B" → 1 or 0 (nullptr): AreRelatedWords' answer for the ordered pair.
  TStringList FormsTestCache;
  std::string DefaultIgnoredPairs;

  // Both custom indexes made again from the custom lines; custom inflection
  // lines that share a form are merged into the earlier one.
  void IndexUserGroups();
  // Equal ignoring case under the language's comparison rules.
  bool SameWord(const std::string& A, const std::string& B) const;
  // The word's collation key under the same rules: two words are the same
  // word exactly when their keys are equal.
  std::string WordKey(const std::string& Word) const;
  // IgnoredPairs holds "A,B" or "B,A".
  bool IsIgnoredPair(const std::string& A, const std::string& B) const;
  // Nothing of the user's: no custom groups or unwanted words, and the
  // ignored pairs are the shipped ones.
  bool HoldsOnlyDefaults() const;
  // The built-in groups loaded (from the cache file when it is usable).
  void LoadBuiltInData();
};

// The data of the primary language of Lang, made on first request; the stored
// custom data is parsed at the first call, whatever the language.
TOverusedWords_LangData& GetOverusedWordsData(std::int32_t Lang);
// Some language's data was asked for during this run (word completion reads
// the groups only then).
bool OverusedWordsDataLoaded();
// Every language's data dropped and the stored custom data taken as not yet
// parsed (tests; the program keeps the data to its end).
void FreeOverusedWordsData();

// One language's record of "LangCustomData": the language, then the custom
// inflection lines, the custom homophone lines, the ignored pairs and the
// unwanted words and phrases, each a text of CR LF separated lines stored
// after its length (32-bit little-endian numbers).
struct TLangCustomRecord {
  std::int32_t Lang = 0;
  std::string Texts[4];
};
// The complete records of Raw (uncompressed), in order: a record whose
// lengths run past the end, and everything after it, is dropped.
std::vector<TLangCustomRecord> ReadLangCustomRecords(const std::vector<std::uint8_t>& Raw);
void WriteLangCustomRecord(std::vector<std::uint8_t>& Out, const TLangCustomRecord& Record);
// Data's user lists from a record; the custom indexes are left to
// IndexUserGroups (LoadBuiltInData makes them).
void ApplyLangCustomRecord(TOverusedWords_LangData& Data, const TLangCustomRecord& Record);

// The records of "LangCustomData" (uncompressed) for every language whose
// data holds more than the defaults.
std::vector<std::uint8_t> PackLangCustomData();
// Makes the data of every complete record of Raw (uncompressed).
void ParseLangCustomData(const std::vector<std::uint8_t>& Raw);

// When Index holds Word, the forms of the line the found entry names (Word
// among them) are appended to Dest with Tag as object; true when it did.
bool CollectWordGroup(const TOverusedWords_LangData& Data, const std::string& Word, TStringObject Tag,
                      TStrings& Dest, const TStringList& Index, const TStringList& Lines);
// Some line of Index holds both words.
bool InSameWordGroup(const TOverusedWords_LangData& Data, const std::string& Word1, const std::string& Word2,
                     const TStringList& Index);
// The lines of the group list ResourceName, their forms added to Index (the
// cache file CacheFileName in the user's data folder is read instead of the
// resource when usable, and written when it was not; empty: no cache).
std::unique_ptr<TStringList> LoadWordForms(TStringList& Index, const std::string& ResourceName,
                                           const std::string& CacheFileName);
// The cache's content (inflated) read into Lines and Index; false, with both
// cleared, when its counts or lengths run past its end.
bool ReadWordFormsCache(const std::vector<std::uint8_t>& Data, TStringList& Lines, TStringList& Index);
std::vector<std::uint8_t> WriteWordFormsCache(const TStringList& Lines, const TStringList& Index);

// Hands the groups to the word helpers, the unwanted words to the frequency
// retrieval and the custom data to the settings writer.
void InstallOverusedWordsData();
