#include "operations/Paragraphs.h"

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"

namespace {

void sortWorker(TDoc& doc, TOperationArgs& a) { a.Sorted = SortParagraphs(doc, a.Int(0), a.Int(1), a.Byte(2)); }

}  // namespace

bool SortParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last, std::uint8_t Order) {
  if (First < 0 || Last >= Doc.GetParCount() || First > Last || Doc.GetStoryOfPar(First) != Doc.GetStoryOfPar(Last))
    throw EQuilloraError("Invalid paragraph range.");
  if (First == Last) return false;
  auto* step = new TSortParsOperation(&Doc, First, Last, Order ? 1 : 0);
  step->Redo();
  if (step->Swaps->Count == 0) {
    delete step;
    return false;
  }
  Doc.AddSubOperation(step);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
  return true;
}

void RegisterParagraphWorkers() { SetOperationWorker(okSortPars, sortWorker); }
