// Recording a list definition change.
#include "operations/ListDefinitions.h"

#include "document/history/FormatSteps.h"
#include "document/model/AutoList.h"

void ChangeListDefinition(TDoc& Doc, TAutoList* List, TAutoList* NewDefinition) {
  auto* step = new TFormatAutoListOperation(&Doc, List, NewDefinition);
  step->Redo();
  Doc.AddSubOperation(step);
  Doc.GetPostActions().CaretPos = Doc.Caret;
}
