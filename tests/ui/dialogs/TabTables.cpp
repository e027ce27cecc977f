// Tab tables for the dialog tests (see TabTables.h).
#include "tests/ui/dialogs/TabTables.h"

#include "document/model/Tabs.h"

// Wraps the tab manager and its tables in functions that speak only of integers and vectors, so
// callers need no complete tab types. That is why the owner carries its own deleter: the delete
// has to be compiled here, where TTabManager is complete.
std::unique_ptr<TTabManager, void (*)(TTabManager*)> MakeTestTabManager() {
  return {new TTabManager(), [](TTabManager* M) { delete M; }};
}

// Sorted before the lookup, so the order of Stops does not matter and an equal table yields its
// existing index.
std::int32_t AddTestTabTable(TTabManager& Manager, const std::vector<std::int32_t>& Stops) {
  TTabTable t;
  for (std::int32_t s : Stops) t.AddStop(s);
  t.Sort();
  return Manager.FindOrAddTable(t);
}

std::int32_t TestTabTableCount(const TTabManager& Manager) { return Manager.Tables.Count; }
std::int32_t TestMaxTabStops() { return MaxTabStops; }

std::vector<std::int32_t> ProgramTabTableStops(std::int32_t Index) {
  std::vector<std::int32_t> stops;
  if (const TTabTable* t = GetTabManager()->GetTable(Index))
    for (std::int32_t i = 0; i < t->Count(); ++i) stops.push_back(t->GetStop(i));
  return stops;
}
