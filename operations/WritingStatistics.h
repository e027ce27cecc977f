#pragma once
// A document's writing statistics: its editing time and keystrokes (kept per
// file name in the dispatcher's writing-data list when it is saved), its
// main language, and the word and phrase frequencies the overused-words
// panel lists. None of them changes the document.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
struct TWritingDataEntry;

// What the statistics ask of the program around them.
struct TWritingStatisticsServices {
  // Milliseconds of a clock that only goes forward. Unset: GetPositiveTickCount.
  std::int32_t (*TickCount)() = nullptr;
  // The dispatcher's writing-data list. Unset: nothing is stored.
  std::vector<TWritingDataEntry>* (*WritingData)() = nullptr;
  // Today's day number (DateToDayCount). Unset: the system's date.
  std::int32_t (*Today)() = nullptr;
  // The status-bar progress of the word-frequency retrieval.
  void (*BeginProgress)(const std::string& Text, std::int32_t Max) = nullptr;
  void (*Progress)(std::int32_t Position) = nullptr;
  void (*EndProgress)() = nullptr;
  // Handles pending messages (so that Esc is seen) and answers whether the
  // command manager's cancel flag is set.
  void (*ProcessMessages)() = nullptr;
  bool (*Cancelled)() = nullptr;
  // The overused-words data of a language lists Word. Unset: nothing is listed.
  bool (*IsListedWord)(std::int32_t Language, const std::u16string& Word) = nullptr;
  // Some listed entry is a phrase: only then are phrases met once kept for
  // IsListedWord to judge. Unset: they are kept whenever IsListedWord is set.
  bool (*AnyListedPhrase)() = nullptr;
};
TWritingStatisticsServices& WritingStatisticsServices();

// An editing keystroke or command: the time since the last one counts,
// a pause of more than 30 seconds (or the first edit) counts one second.
void AccumulateEditingTime(TDoc& Doc);
// Records the editing seconds, keystrokes and today's day number under the
// document's file name in the dispatcher's writing-data list.
void StoreWritingData(TDoc& Doc);
// The language of most paragraphs of the main text and the notes, by the
// format at each paragraph's start; on a tie, the language whose last
// paragraph lies nearest the document's start.
std::int32_t GetMainLanguage(TDoc& Doc);
// Builds Doc.WordList: every word and phrase with its occurrences, phrases
// met once, English phrases that begin or end with a function word and
// phrases that a longer one always covers left out. Nothing happens when the
// history has not changed since the last retrieval; a cancel (Esc) leaves no list.
void RetrieveWordFrequencies(TDoc& Doc);
