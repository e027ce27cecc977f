// The Tabs dialog's tab table (see TabStopList.h).
#include "ui/dialogs/format/TabStopList.h"

#include "core/Exceptions.h"
#include "document/model/Tabs.h"

// Edits a private copy of a tab table, so the manager's shared table stays as it was until the
// result is committed. Rows are addressed by index into the sorted stops, and an edit that adds a
// position sorts again, so a row number may mean another stop afterwards.
TTabStopList::TTabStopList() : table(std::make_unique<TTabTable>()) {}
TTabStopList::~TTabStopList() = default;

void TTabStopList::Load(const TTabManager& Manager, std::int32_t Index) {
  table->Stops.Clear();
  if (const TTabTable* shared = Manager.GetTable(Index)) table->Assign(*shared);
}

std::int32_t TTabStopList::Count() const { return table->Count(); }
std::int32_t TTabStopList::Stop(std::int32_t I) const { return table->GetStop(I); }
std::int32_t TTabStopList::Position(std::int32_t I) const { return TabStopPosition(Stop(I)); }
std::int32_t TTabStopList::Alignment(std::int32_t I) const { return TabStopAlignment(Stop(I)); }
std::int32_t TTabStopList::Leader(std::int32_t I) const { return TabStopLeader(Stop(I)); }
bool TTabStopList::IsBar(std::int32_t I) const { return Alignment(I) == taBar; }
std::int32_t TTabStopList::IndexOfPosition(std::int32_t Position) const { return table->IndexOfPosition(Position); }
bool TTabStopList::Full() const { return Count() >= MaxTabStops; }
std::string TTabStopList::FullMessage() { return FormatMessage(TooManyTabStopsMessage, MaxTabStops); }

void TTabStopList::Add(std::int32_t Position) {
  if (table->HasStopAt(Position)) return;
  table->AddStop(MakeTabStop(Position, taLeft, 0));
  table->Sort();
}

// The position stays the same, so the row can be overwritten in place without sorting.
void TTabStopList::Change(std::int32_t I, std::int32_t Alignment, std::int32_t Leader) {
  table->Stops.PutInt(I, static_cast<std::intptr_t>(
                             MakeTabStop(Position(I), Alignment, Alignment == taBar ? 0 : Leader)));
}

void TTabStopList::Move(std::int32_t I, std::int32_t Position) {
  const std::int32_t old = Stop(I);
  table->RemoveStopAt(TabStopPosition(old));
  if (table->HasStopAt(Position)) return;
  table->AddStop(MakeTabStop(Position, TabStopAlignment(old), TabStopLeader(old)));
  table->Sort();
}

void TTabStopList::Delete(std::int32_t I) { table->RemoveStopAt(Position(I)); }

std::int32_t TTabStopList::Commit(TTabManager& Manager) const { return Manager.FindOrAddTable(*table); }

std::int32_t PackTabStop(std::int32_t Position, std::int32_t Alignment, std::int32_t Leader) {
  return MakeTabStop(Position, Alignment, Leader);
}

TTabManager& ProgramTabManager() { return *GetTabManager(); }
