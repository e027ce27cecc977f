// Text dragged and dropped inside a document: moved or copied to the drop
// point through RTF in memory, one undo step each.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "document/model/DocServices.h"
#include "files/DocDump.h"
#include "operations/DragDrop.h"
#include "operations/EditingServices.h"
#include "operations/Formatting.h"

using namespace edittest;

namespace {

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  // Workers and service tables live outside the fixture, so they outlast a test. Every slot is set
  // to null and both tables go back to their defaults, or the next test would start with what this
  // one registered.
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    EditingServices() = TEditingServices{};
  }
};

}  // namespace

TEST_F(DragDropTest, MovesAndCopiesTheDraggedTextToTheDropPoint) {
  struct TCase {
    const char* Name;
    std::int32_t From, To, Drop;
    bool Move;
    std::vector<std::string> Expected;
  };
  // The text is 14 characters long, and all offsets count in it as it stands before the drop. In
  // "move forward" the range 0 to 4 is "one " and 14 is the end of the text, so the result is "two
  // three " followed by "one ". In "move onto itself" the drop point 6 lies inside the range 4 to
  // 8, and the text must stay as it was.
  const TCase cases[] = {
      {"move forward", 0, 4, 14, true, {"two three one ", "end"}},
      {"move backward", 8, 14, 0, true, {"three one two ", "end"}},
      {"move onto itself", 4, 8, 6, true, {"one two three ", "end"}},
      {"copy", 0, 4, 14, false, {"one two three one ", "end"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"one two three ", "end"});
    doc.Selection->SetFragment(0, c.From, 0, c.To);
    TTextPos start{0, c.From, 0, 0}, end{0, c.To, 0, 0}, drop{0, c.Drop, 0, 0};
    std::uint16_t flags = ddSelectDropped | (c.Move ? ddMove : 0);
    const std::string before = DumpDocument(doc);
    const std::int32_t history = doc.HistoryIndex;
    doc.PerformOperation(okDropContent, {doc.Selection, &start, &end, &drop, &flags});
    std::vector<std::string> pars;
    for (std::int32_t p = 0; p < doc.GetParCount(); ++p) pars.push_back(Text(doc, p));
    EXPECT_EQ(pars, c.Expected);
    // With the history index unmoved there is no new step to undo or redo.
    if (doc.HistoryIndex == history) continue;
    const std::string after = DumpDocument(doc);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc), before);
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc), after);
    // The dropped text is selected, and no marker is left behind.
    ASSERT_FALSE(doc.Selection->IsEmpty());
    // Comparing offsets alone is enough, because range and drop point share one paragraph.
    TFragment selected = *doc.Selection->GetItem(0);
    EXPECT_EQ(selected.EndPos.Offset - selected.StartPos.Offset, c.To - c.From);
    doc.UpdateFieldIndex();
    // The filled text has no fields, so one found here would come from the drop.
    EXPECT_EQ(doc.Fields->Count, 0);
  }
}
