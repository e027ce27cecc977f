#pragma once
// The word lists of a paragraph for the word-frequency analysis: every word
// of every sentence and every phrase of two to 33 consecutive words, with a
// record each, and a sorted copy for look-ups.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "core/containers/StringList.h"

class TDoc;

// One entry of Words.
struct TWordRecord {
  std::int32_t Value;     // the caller's paragraph number (set by every CollectWords)
  std::int32_t Position;  // character offset of the first word
  std::int32_t Length;    // characters up to the end of the last word
  std::uint8_t Flags;     // wrNumber, wrDate
};
constexpr std::uint8_t wrNumber = 1, wrDate = 2;

struct TParWordLists {
  TWideStringList Words;        // words and phrases; object: the sentence number
  TWideStringList SortedWords;  // the same, sorted; object: the index in Words
  TMemory WordRecords;          // of TWordRecord, one per entry of Words
  std::int32_t SentenceCounter = 0;

  std::int32_t RecordCount() const { return WordRecords.Size / static_cast<std::int32_t>(sizeof(TWordRecord)); }
  const TWordRecord& Record(std::int32_t I) const { return reinterpret_cast<const TWordRecord*>(WordRecords.Data)[I]; }
  TWordRecord& Record(std::int32_t I) { return reinterpret_cast<TWordRecord*>(WordRecords.Data)[I]; }
};

// The word and phrase frequencies of a document, as the overused-words panel
// shows them: the distinct words and phrases, sorted, each with the byte
// position in Occurrences of its group of occurrence records.
struct TWordFrequencies {
  std::vector<std::u16string> Items;
  std::vector<std::int32_t> Groups;
  // Five int32 a record: paragraph, start and end offset, flags (second byte
  // 1: a phrase; third byte 1: in the language's list of overused words)
  // and, in a group's first record, the number of records in the group.
  TMemory Occurrences;
};
constexpr std::uint32_t wfPhrase = 0x100, wfListed = 0x10000;

// What the word lists ask of the proofing services. Unset: only the
// apostrophes 39, 96, 145 (U+2018) and 146 (U+2019) are apostrophes, no
// language joins words with them, the checker accepts every word and every
// word is its own preferred spelling.
struct TWordListServices {
  bool (*IsApostropheChar)(char16_t Char, std::int32_t Language) = nullptr;
  bool (*JoinsWithApostrophes)(std::int32_t Language) = nullptr;
  bool (*CheckerAccepts)(TDoc* Doc, const std::u16string& Word, std::int32_t Language) = nullptr;
  void (*PreferredSpelling)(TDoc* Doc, const std::u16string& Word, std::int32_t Language,
                            std::u16string& Result) = nullptr;
};
TWordListServices& WordListServices();
