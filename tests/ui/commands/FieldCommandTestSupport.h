#pragma once
// Helpers of the command tests on documents with fields: the document's
// field list is kept in order lazily, so dumps that compare it bring the
// field index up to date first.
#include <string>

#include "document/layout/Layout.h"
#include "tests/ui/commands/CommandTestSupport.h"

namespace cmdtest {

class TFieldCommandTest : public TCommandTest {
 protected:
  // Collapses the selection and places the caret.
  void CaretTo(std::int32_t Par, std::int32_t Offset) {
    Caret(Par, Offset);
    MoveCaretTo(*doc, Par, Offset, PlaceCaretCollapse, 0);
  }
  std::string IndexedDump() {
    doc->UpdateFieldIndex();
    return Dump();
  }
  // RunUndoable over indexed dumps.
  std::string RunUndoableIndexed(TCommandId Id) {
    const std::string before = IndexedDump();
    Run(Id);
    const std::string after = IndexedDump();
    EXPECT_NE(after, before) << "command " << Id << " changed nothing";
    if (after == before) return after;
    doc->UndoStep(true);
    EXPECT_EQ(IndexedDump(), before) << "undo of command " << Id;
    doc->RedoStep();
    EXPECT_EQ(IndexedDump(), after) << "redo of command " << Id;
    return after;
  }
  // The selection's first range as "par:off-par:off", the caret as "par:off".
  std::string Selected() const {
    const TFragment& f = *doc->Selection->GetItem(0);
    return std::to_string(f.StartPos.Par) + ":" + std::to_string(f.StartPos.Offset) + "-" +
           std::to_string(f.EndPos.Par) + ":" + std::to_string(f.EndPos.Offset);
  }
  std::string CaretAt() const { return std::to_string(doc->Caret.Par) + ":" + std::to_string(doc->Caret.Offset); }
};

}  // namespace cmdtest
