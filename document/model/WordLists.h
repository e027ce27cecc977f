#pragma once
// The word lists of a paragraph for the word-frequency analysis: every word
// of every sentence and every phrase of two to 33 consecutive words, with a
// record each, and a sorted index of them for look-ups.
//
// Only the words are stored. A paragraph of n words has some 30 n phrases,
// so a phrase is neither spelled out nor given a record of its own: the
// entries are numbered (per sentence its words, then its phrases by start
// word and length), each word knows the number of the first phrase it starts
// and how many it starts, and Entry(), Record() and Text() work an entry out
// from the words it spans.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "platform/nls/Nls.h"

class TDoc;

// One entry's record.
struct TWordRecord {
  std::int32_t Value;     // the caller's paragraph number (set by every CollectWords)
  std::int32_t Position;  // character offset of the first word
  std::int32_t Length;    // characters up to the end of the last word
  std::uint8_t Flags;     // wrNumber, wrDate
};
constexpr std::uint8_t wrNumber = 1, wrDate = 2;

// One word of a sentence, as the analysis spells it, and what follows it up
// to the next word (runs of spaces made one, quotes made '"').
struct TWordToken {
  std::u16string Text;
  std::u16string SeparatorAfter;
  std::int32_t Start = 0, End = 0;  // character offsets of the word
  std::int32_t Sentence = 0;
  std::int32_t WordEntry = 0;    // the entry of the word alone
  std::int32_t FirstPhrase = 0;  // the entry of the shortest phrase it starts
  std::uint8_t Phrases = 0;      // how many phrases it starts (at most 32)
  std::uint8_t Flags = 0;        // wrNumber, wrDate
  bool EndsPhrases = false;      // a phrase may end at it (no hyphen follows)
};

// One entry: the words First to Last (a word alone when they are equal).
// Entries that start at the same word share First, the start key.
struct TWordEntry {
  std::int32_t First;
  std::int32_t Last;
  std::int32_t Sentence;
};

struct TParWordLists {
  std::vector<TWordToken> Tokens;  // the paragraph's words in text order
  std::int32_t SentenceCounter = 0;
  std::int32_t Value = 0;          // the caller's paragraph number (set by every CollectWords)

  std::int32_t RecordCount() const { return Count; }
  TWordEntry Entry(std::int32_t I) const;
  TWordRecord Record(std::int32_t I) const;
  // The entry's words with the separators between them.
  std::u16string Text(std::int32_t Entry) const;
  // Words First to Last with the separators between them.
  std::u16string SpanText(std::int32_t First, std::int32_t Last) const;
  // Entry numbers in the order of their texts under the comparison locale
  // (string sort, case ignored); made on first use.
  const std::vector<std::int32_t>& SortedIndex();
  void Clear();

 private:
  friend class TPar;
  struct TSentence {
    std::int32_t FirstEntry, FirstToken, Tokens;
  };
  std::vector<TSentence> Sentences;  // those with words
  std::int32_t Count = 0;
  std::vector<std::int32_t> Sorted;
  bool SortedCurrent = false;
};

// The word and phrase frequencies of a document, as the overused-words panel
// shows them: the distinct words and phrases, sorted, each with the byte
// position in Occurrences of its group of occurrence records.
struct TWordFrequencies {
  std::vector<std::u16string> Items;
  std::vector<std::int32_t> Groups;
  // Each item's collation key under KeyLocale with WordFrequencyKeyFlags
  // (CollationSortKey): the items are in the order of their keys, and whoever
  // sorts them again under the same collation need not make the keys again.
  std::vector<std::string> Keys;
  std::int32_t KeyLocale = 0;
  // Five int32 a record: paragraph, start and end offset, flags (second byte
  // 1: a phrase; third byte 1: in the language's list of overused words)
  // and, in a group's first record, the number of records in the group.
  TMemory Occurrences;
};
constexpr std::uint32_t wfPhrase = 0x100, wfListed = 0x10000;
// The collation flags of the items' order: case ignored, string sort.
constexpr std::uint32_t WordFrequencyKeyFlags = NORM_IGNORECASE | SORT_STRINGSORT;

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
