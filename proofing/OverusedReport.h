#pragma once
// The frequency report of the overused-words tools: the words and phrases of
// a document with their numbers of occurrences, taken from the document's
// frequency index, without numerals or phrases unless asked for, with the
// inflected forms of a word grouped into one item when asked for, sorted
// alphabetically or by frequency, unwanted items first when asked for. From
// an item the user moves to its occurrences, selects all of them, marks it
// unwanted in every open document or copies the report to the clipboard.
// The options are bits 2-6 of Options.OverusedWords.Flags.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/containers/StringList.h"
#include "platform/nls/Nls.h"

class TDoc;
class TOverusedWords_LangData;

// One occurrence, as the document's frequency index keeps it.
struct TOverusedOccurrence {
  std::int32_t Par = 0, Start = 0, End = 0;
  std::int32_t Flags = 0;  // wrNumber, wfPhrase, wfListed (unwanted)
  std::int32_t Count = 0;  // in an item's first record: the item's number of records
};

class TOverusedReport {
 public:
  enum TRefresh { rfCurrent, rfBuilt, rfSorted, rfAborted };

  // The labels (8-bit, the index language's code page); object: the index in
  // Records of the item's first record.
  TStringList Items;
  std::vector<TOverusedOccurrence> Records;
  TOverusedWords_LangData* Data = nullptr;
  std::int32_t Language = 0;  // the index's language
  bool Building = false;
  bool Aborted = false;

  // Brings the report up to date with the document: nothing when it is
  // current (and SortOnly is false), else a full rebuild (unless SortOnly),
  // then the sort.
  TRefresh Refresh(TDoc& Doc, bool SortOnly);
  // The report no longer stands for any document.
  void Invalidate() { key_ = TKey{}; }
  bool IsCurrent(const TDoc& Doc) const;

  std::int32_t Count(std::int32_t Item) const;
  bool IsUnwanted(std::int32_t Item) const;
  bool IsPhrase(std::int32_t Item) const;

  // The item's next occurrence after the caret (the first when none), or its
  // previous one before it, selected.
  void GoToOccurrence(TDoc& Doc, std::int32_t Item, bool Next);
  // Every occurrence of the item selected.
  void SelectAll(TDoc& Doc, std::int32_t Item);
  // Each part of the item's label added to (removed from) the unwanted words
  // and marked so in every open document's index and in the report.
  void SetUnwanted(std::int32_t Item, bool Unwanted);
  // "label<TAB>count" lines joined by CR LF, in both forms.
  std::string ClipboardText() const;
  std::u16string ClipboardTextWide() const;

 private:
  struct TKey {
    std::int32_t Serial = 0;
    std::int32_t Stamps[2] = {0, 0};
    std::uint8_t Bits = 0;
  } key_;
  // Each item's collation key, in the order of Items, and the collation
  // they were made under: a later sort makes them again only when that
  // changed.
  std::vector<std::string> sortKeys_;
  std::optional<TCollationKeys> sortCollation_;
  TCollationKeys collation() const;
  void rebuild(TDoc& Doc);
  void sort();
};

// The labels of a grouped item are its forms joined by this.
inline constexpr const char* GroupSeparator = " / ";

// In every open document's frequency index (OverusedWordsHooks().OpenDocuments),
// the entry Text of the language gets the unwanted mark or loses it; a phrase
// met once loses its entry with its mark.
void MarkUnwantedInAllDocs(const std::string& Text, std::int32_t Language, bool Unwanted);
// Every open document's frequency index is made again at its next use.
void InvalidateFrequencyIndexes();
