#pragma once
// Tab-stop tables. A stop is packed into 32 bits: bits 0-23 the position in
// twips, 24-27 the alignment, 28-31 the leader. Paragraph formats refer to a
// table of the one tab manager by index (TabTable, -1 for none); the manager
// keeps each distinct table once and never removes one during the run.
#include <cstdint>

#include "core/containers/List.h"
#include "core/containers/Object.h"

class TPar;

// Alignments of a stop; a bar tab draws a line and never stops text.
constexpr std::int32_t taLeft = 0, taCenter = 1, taRight = 2, taDecimal = 3, taBar = 4;

// The most stops a table holds.
extern std::int32_t MaxTabStops;
// What the tabs dialog and the ruler say when a table is full (with MaxTabStops).
extern const char* const TooManyTabStopsMessage;

// The farthest a tab stop reaches: 22 inches.
constexpr std::int32_t TabLimitTwips = 31680;
// The key of an empty cache.
constexpr std::int32_t NoCachedTable = static_cast<std::int32_t>(0x80000000u);

std::int32_t MakeTabStop(std::int32_t Position, std::int32_t Alignment, std::int32_t Leader);
void UnpackTabStop(std::int32_t Packed, std::int32_t& Position, std::int32_t& Alignment, std::int32_t& Leader);
inline std::int32_t TabStopPosition(std::int32_t Packed) { return Packed & 0xFFFFFF; }
inline std::int32_t TabStopAlignment(std::int32_t Packed) { return (Packed >> 24) & 0xF; }
inline std::int32_t TabStopLeader(std::int32_t Packed) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(Packed) >> 28) & 0xF);
}

class TTabTable : public TObject {
 public:
  TTabTable() = default;
  TTabTable(const TTabTable&) = delete;
  TTabTable& operator=(const TTabTable&) = delete;

  TList Stops;  // packed stops (values)

  std::int32_t Count() const { return Stops.Count; }
  std::int32_t GetStop(std::int32_t I) const { return static_cast<std::int32_t>(Stops.GetInt(I)); }
  std::int32_t IndexOfPosition(std::int32_t Position) const;
  bool HasStopAt(std::int32_t Position) const { return IndexOfPosition(Position) != -1; }
  void Assign(const TTabTable& Source);
  void AddStop(std::int32_t Packed);
  void RemoveStopAt(std::int32_t Position);
  void Sort();
  std::int32_t NextStop(std::int32_t X, bool Inclusive) const;
  // Same stops in the same order.
  bool SameStops(const TTabTable& Other) const;
};

class TTabManager : public TObject {
 public:
  TTabManager();
  ~TTabManager() override;
  TTabManager(const TTabManager&) = delete;
  TTabManager& operator=(const TTabManager&) = delete;

  TList Tables;  // of TTabTable, owned
  TTabTable Working;
  std::int32_t CachedTable = NoCachedTable;
  std::int32_t CachedInterval = NoCachedTable;

  // The table at Index, nil for -1 or an index the manager does not have.
  TTabTable* GetTable(std::int32_t Index) const;
  std::int32_t FindOrAddTable(const TTabTable& Table);
  // Fills Working with the stops that apply to a paragraph: its own table's
  // stops and then default stops at DefaultInterval (the document's default
  // tab width) up to 31680 twips less its right indent.
  void BuildParagraphTabs(const TPar& Par, std::int32_t DefaultInterval);
  void BuildTabs(std::int32_t TabTable, std::int32_t RightIndent, std::int32_t DefaultInterval);
  // Working no longer answers for any table (page or tab settings changed).
  void ForgetCachedTable() { CachedTable = CachedInterval = NoCachedTable; }
};

// The one tab manager of the run, made on first use.
TTabManager* GetTabManager();
