/*
 * Packs tab stops into 32-bit values, keeps each distinct stop table once in a shared manager, and
 * works out the stops that apply to a paragraph. FindOrAddTable gives the index by which a
 * paragraph format refers to a table. BuildTabs turns such an index into the list Working, the
 * table's own stops followed by default ones. AddStop only appends, so a table has to be sorted
 * before NextStop searches it or SameStops compares it.
 */
#include "document/model/Tabs.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/model/Par.h"

std::int32_t MaxTabStops = 50;
const char* const TooManyTabStopsMessage = "The Number of Tab Positions in a Tab Table cannot exceed %d.";

namespace {
constexpr std::int32_t MinStopPosition = 15;
constexpr std::int32_t NoStopPosition = 0xFFFFFF;
}  // namespace

std::int32_t MakeTabStop(std::int32_t Position, std::int32_t Alignment, std::int32_t Leader) {
  if (Position < 16) Position = MinStopPosition;
  if (Position > NoStopPosition) Position = NoStopPosition;
  // Packing in unsigned arithmetic lets a leader of 8 or more reach bit 31. Position 720,
  // alignment 2 and leader 1 give 0x120002D0.
  const std::uint32_t packed = (static_cast<std::uint32_t>(Position) & 0xFFFFFFu) |
                               (static_cast<std::uint32_t>(Alignment) & 0xFu) << 24 |
                               (static_cast<std::uint32_t>(Leader) & 0xFu) << 28;
  return static_cast<std::int32_t>(packed);
}

void UnpackTabStop(std::int32_t Packed, std::int32_t& Position, std::int32_t& Alignment, std::int32_t& Leader) {
  Position = TabStopPosition(Packed);
  Alignment = TabStopAlignment(Packed);
  Leader = TabStopLeader(Packed);
}

std::int32_t TTabTable::IndexOfPosition(std::int32_t Position) const {
  // Stops at one position can differ in alignment or leader, since AddStop rejects only an
  // identical packed value. Searching from the end finds the last of them, and RemoveStopAt
  // deletes just that one.
  for (std::int32_t i = Stops.Count - 1; i >= 0; --i)
    if (TabStopPosition(GetStop(i)) == Position) return i;
  return -1;
}

void TTabTable::Assign(const TTabTable& Source) { Stops.CopyFrom(Source.Stops); }

void TTabTable::AddStop(std::int32_t Packed) {
  if (Stops.Count >= MaxTabStops) return;
  if (TabStopPosition(Packed) < MinStopPosition)
    Packed = static_cast<std::int32_t>((static_cast<std::uint32_t>(Packed) & 0xFF000000u) | MinStopPosition);
  for (std::int32_t i = 0; i < Stops.Count; ++i)
    if (GetStop(i) == Packed) return;
  Stops.AddInt(Packed);
}

void TTabTable::RemoveStopAt(std::int32_t Position) {
  const std::int32_t i = IndexOfPosition(Position);
  if (i != -1) Stops.DeleteAt(i);
}

void TTabTable::Sort() {
  std::vector<std::int32_t> v(static_cast<std::size_t>(Stops.Count));
  for (std::int32_t i = 0; i < Stops.Count; ++i) v[static_cast<std::size_t>(i)] = GetStop(i);
  std::stable_sort(v.begin(), v.end(),
                   [](std::int32_t a, std::int32_t b) { return TabStopPosition(a) < TabStopPosition(b); });
  for (std::int32_t i = 0; i < Stops.Count; ++i) Stops.PutInt(i, v[static_cast<std::size_t>(i)]);
}

// Takes the first match in list order, so it is the nearest stop only when the list is ascending.
std::int32_t TTabTable::NextStop(std::int32_t X, bool Inclusive) const {
  for (std::int32_t i = 0; i < Stops.Count; ++i) {
    const std::int32_t s = GetStop(i);
    if (TabStopAlignment(s) == taBar) continue;
    const std::int32_t p = TabStopPosition(s);
    if (p > X || (Inclusive && p == X)) return s;
  }
  return NoStopPosition;  // position 0xFFFFFF, left, no leader
}

bool TTabTable::SameStops(const TTabTable& Other) const {
  if (Stops.Count != Other.Stops.Count) return false;
  for (std::int32_t i = 0; i < Stops.Count; ++i)
    if (GetStop(i) != Other.GetStop(i)) return false;
  return true;
}

TTabManager::TTabManager() = default;

TTabManager::~TTabManager() { Tables.FreeEachItem(); }

TTabTable* TTabManager::GetTable(std::int32_t Index) const {
  return Index >= 0 && Index < Tables.Count ? Tables.Get<TTabTable>(Index) : nullptr;
}

// Order counts in SameStops, so the same stops in another order become a second table. A new table
// is stored as a copy, and Table stays the caller's.
std::int32_t TTabManager::FindOrAddTable(const TTabTable& Table) {
  if (Table.Count() == 0) return -1;
  for (std::int32_t i = 0; i < Tables.Count; ++i)
    if (Tables.Get<TTabTable>(i)->SameStops(Table)) return i;
  auto copy = std::make_unique<TTabTable>();
  copy->Assign(Table);
  Tables.Add(copy.release());
  return Tables.Count - 1;
}

void TTabManager::BuildParagraphTabs(const TPar& Par, std::int32_t DefaultInterval) {
  BuildTabs(Par.ParFormat().TabTable, Par.ParFormat().RightIndent, DefaultInterval);
}

void TTabManager::BuildTabs(std::int32_t TabTable, std::int32_t RightIndent, std::int32_t DefaultInterval) {
  if (CachedTable != NoCachedTable && CachedTable == TabTable && CachedInterval == DefaultInterval) return;
  Working.Stops.Clear();
  CachedTable = TabTable;
  CachedInterval = DefaultInterval;
  if (RightIndent == NoCachedTable) RightIndent = 0;
  const std::int64_t limit = static_cast<std::int64_t>(TabLimitTwips) - RightIndent;
  std::int64_t last = 0;
  if (const TTabTable* table = GetTable(TabTable)) {
    for (std::int32_t i = 0; i < table->Count(); ++i) {
      const std::int32_t s = table->GetStop(i);
      if (TabStopAlignment(s) == taBar) continue;
      // A stop at or past the limit is kept only while Working is still empty; after that it ends
      // the list.
      if (TabStopPosition(s) >= limit && Working.Count() > 0) break;
      Working.Stops.AddInt(s);  // the stop limit does not hold while building
      last = TabStopPosition(s);
    }
  }
  if (DefaultInterval > 0) {
    // Default stops begin strictly after the last own stop: with an interval of 720, a last stop
    // at 1000 gives 1440, and one at 1440 gives 2160.
    std::int64_t next = (last / DefaultInterval + 1) * DefaultInterval;
    for (; next <= limit; next += DefaultInterval) Working.Stops.AddInt(MakeTabStop(static_cast<std::int32_t>(next), taLeft, 0));
    // When the limit lies below the first default stop and the table gave none, that one stop is
    // added all the same, so Working is not left empty.
    if (Working.Count() == 0) Working.Stops.AddInt(MakeTabStop(static_cast<std::int32_t>(next), taLeft, 0));
  }
}

TTabManager* GetTabManager() {
  static TTabManager manager;
  return &manager;
}
