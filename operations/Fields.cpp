#include "operations/Fields.h"

#include "document/history/Dispatcher.h"

void CollectFieldsAtSelection(TDoc&, std::uint8_t) {
  throw EOperationUnavailable("The fields at the selection cannot be collected yet.");
}

void UpdateIndexEntryList(TDoc&) { throw EOperationUnavailable("The index entries cannot be listed yet."); }

void BuildIndex(TDoc&, const std::u16string&, TList&) {
  throw EOperationUnavailable("An index cannot be built yet.");
}

void InstallFieldWorkers() {
  TFieldWorkers& w = FieldWorkers();
  w.CollectFieldsAtSelection = CollectFieldsAtSelection;
  w.UpdateIndexEntryList = UpdateIndexEntryList;
  w.BuildIndex = BuildIndex;
}
