// Recording a list definition change or a new list definition.
#include "operations/ListDefinitions.h"

#include "document/history/FormatSteps.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"

namespace {

// A list definition added to the document (and taken out again on undo);
// the step owns it while it is out.
class TAddListDefinitionStep : public TSubOperation {
 public:
  TAddListDefinitionStep(TDoc* ADoc, TAutoList* AList) : TSubOperation(ADoc), List(AList) {}
  ~TAddListDefinitionStep() override {
    if (!InDoc) {
      Doc->Refs.Remove(Doc->Refs.IdOf(List));
      delete List;
    }
  }
  TAutoList* List;
  bool InDoc = false;
  void Undo() override {
    if (InDoc) {
      Doc->Lists->RemoveItem(List);
    } else {
      Doc->Lists->Add(List);
      if (!Doc->Refs.IdOf(List)) Doc->Refs.Add(List);
    }
    InDoc = !InDoc;
    Doc->SetFlag(mfListNumberingStale, true);
  }
  std::int64_t MemorySize() const override { return sizeof(*this) + sizeof(TAutoList); }
};

}  // namespace

void AddListDefinition(TDoc& Doc, TAutoList* List) {
  auto* step = new TAddListDefinitionStep(&Doc, List);
  RunStep(Doc, step);
}

void ChangeListDefinition(TDoc& Doc, TAutoList* List, TAutoList* NewDefinition) {
  auto* step = new TFormatAutoListOperation(&Doc, List, NewDefinition);
  RunStep(Doc, step);
  Doc.GetPostActions().CaretPos = Doc.Caret;
}
