#pragma once
// Revealed formatting: a selection taken apart into the formatting values it
// uses and the places where each applies. TRevealedFormatting is one table
// of (property, value) entries, each with the fragments where that property
// has that value; TRevealState is the document's set of three tables (the
// character format, the paragraph format, the special characters) with the
// tables, fields and broken references met. operations/RevealFormatting
// fills them; the reveal page and similar-format selection read them.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/containers/List.h"

class TCompoundFragment;

class TRevealedFormatting {
 public:
  struct TEntry {
    std::int32_t Property;  // field number of TCharFormat or TParFormat, or the special character
    std::int32_t Value;
    // Paragraph properties 1 and 2 only: the first-line indent or line-spacing
    // rule of the entry's first paragraph (FormatUnset otherwise).
    std::int32_t Pair;
    // The paragraph style of the entry's last paragraph.
    std::int32_t LastStyle;
    TCompoundFragment* Places;  // from the pool, owned
  };

  TRevealedFormatting() = default;
  ~TRevealedFormatting();
  TRevealedFormatting(const TRevealedFormatting&) = delete;
  TRevealedFormatting& operator=(const TRevealedFormatting&) = delete;

  std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }
  const TEntry& Entry(std::int32_t I) const { return Entries[static_cast<std::size_t>(I)]; }
  TEntry& Entry(std::int32_t I) { return Entries[static_cast<std::size_t>(I)]; }
  // The entries of a property and value, in the order they were added.
  const std::vector<std::int32_t>& Find(std::int32_t Property, std::int32_t Value) const;
  // A new entry whose places are Start..End; returns its index.
  std::int32_t Add(std::int32_t Property, std::int32_t Value, std::int32_t Pair, std::int32_t Style,
                   std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar, std::int32_t EndOffset);
  void Clear();

 private:
  static std::uint64_t key(std::int32_t Property, std::int32_t Value) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(Property)) << 32 | static_cast<std::uint32_t>(Value);
  }
  std::vector<TEntry> Entries;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> Index;
};

// Tables of TRevealState::Tables.
constexpr int RevealCharTable = 0, RevealParTable = 1, RevealSpecialTable = 2;

// Codes of the revealed special characters that are not special-character
// records: a section break, an object or picture, a horizontal rule.
constexpr std::int32_t RevealSectionBreak = 3, RevealObject = 10, RevealHorizontalRule = 232;

struct TRevealState {
  TRevealState();
  ~TRevealState();
  TRevealState(const TRevealState&) = delete;
  TRevealState& operator=(const TRevealState&) = delete;

  TRevealedFormatting Tables[3];
  TCompoundFragment* TableRanges = nullptr;  // the tables touched (one empty fragment: none)
  TList Fields;                              // of TField: every field that meets the fragments
  TList BrokenReferences;                    // of TField: references to a missing bookmark
};
