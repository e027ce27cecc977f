// The tables of revealed formatting.
#include "document/model/RevealedFormatting.h"

#include "document/model/CompoundFragment.h"

TRevealedFormatting::~TRevealedFormatting() { Clear(); }

const std::vector<std::int32_t>& TRevealedFormatting::Find(std::int32_t Property, std::int32_t Value) const {
  // Shared result for a miss, so a reference can be returned and the lookup adds no key to Index.
  static const std::vector<std::int32_t> none;
  const auto it = Index.find(key(Property, Value));
  return it == Index.end() ? none : it->second;
}

std::int32_t TRevealedFormatting::Add(std::int32_t Property, std::int32_t Value, std::int32_t Pair, std::int32_t Style,
                                      std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar,
                                      std::int32_t EndOffset) {
  TCompoundFragment* places = AllocCompoundFragment();
  places->SetFragment(StartPar, StartOffset, EndPar, EndOffset);
  // The number is the entry's position in Entries, taken before the push; Index stores it, so
  // entries must not be reordered or erased singly.
  const auto n = static_cast<std::int32_t>(Entries.size());
  Entries.push_back({Property, Value, Pair, Style, places});
  Index[key(Property, Value)].push_back(n);
  return n;
}

void TRevealedFormatting::Clear() {
  // Add allocated these fragments; they go back before the entries pointing to them are dropped.
  for (TEntry& e : Entries) ReleaseCompoundFragment(e.Places);
  Entries.clear();
  Index.clear();
}

// Allocated here and held until the destructor releases it.
TRevealState::TRevealState() : TableRanges(AllocCompoundFragment()) {}

TRevealState::~TRevealState() { ReleaseCompoundFragment(TableRanges); }
