// Page numbering of sections: which sections take the style and first
// number, and that one undo gives the old ones back.
#include <gtest/gtest.h>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "files/LoadDriver.h"
#include "operations/FieldResults.h"
#include "operations/PageNumbers.h"

namespace {

// Applies a page number format and first number through okPageNumbers and compares the numbering
// of every section before and after, then across undo and redo. Each case loads the same
// three-section document from RTF in memory, places the caret or a selection, and runs the
// operation. The workers sit in a process-wide table, so TearDown clears every slot.
class PageNumbersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPageNumbersWorker();
    RegisterFieldResultWorkers();  // the page fields are updated after the change
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }
};

// Fills a document owned by the caller, since the ASSERT macros only work in a function returning
// void.
void loadThreeSections(TDoc& doc) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\pard one\\par\\sect\\sectd\\pard two\\par\\pard two b\\par"
      "\\sect\\sectd\\pard three\\par}";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  // Points into rtf, which therefore has to outlive the LoadDocument call.
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
  doc.UpdateSectionBounds();
  ASSERT_EQ(doc.Sections->Count, 3);
}

std::vector<std::pair<int, int>> numbering(TDoc& doc) {
  // Brings the section bounds up to date before the list is read, also after an undo or redo.
  doc.UpdateSectionBounds();
  std::vector<std::pair<int, int>> out;
  for (std::int32_t i = 0; i < doc.Sections->Count; ++i) {
    const auto* s = doc.Sections->Get<TSection>(i);
    out.emplace_back(s->PageNumberFormat, s->PageNumberStart);
  }
  return out;
}

}  // namespace

TEST_F(PageNumbersTest, TheCaretsSectionOrTheSelectedSectionsTakeTheNumbering) {
  struct TCase {
    const char* Name;
    TFragment Selection;  // empty: the caret at its start
    std::vector<std::pair<int, int>> Expected;
  };
  const TCase cases[] = {
      {"caret in the second section", {{2, 1, 0, 0}, {2, 1, 0, 0}}, {{0, -1}, {2, 5}, {0, -1}}},
      {"selection over the first two", {{0, 1, 0, 0}, {2, 2, 0, 0}}, {{2, 5}, {2, 5}, {0, -1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    loadThreeSections(doc);
    doc.Caret = c.Selection.StartPos;
    // A case whose start equals its end sets the caret alone.
    if (!IsFragmentEmpty(c.Selection))
      doc.Selection->SetFragment(c.Selection.StartPos.Par, c.Selection.StartPos.Offset, c.Selection.EndPos.Par,
                                 c.Selection.EndPos.Offset);
    const auto before = numbering(doc);
    std::int32_t settings[2] = {2, 5};
    doc.PerformOperation(okPageNumbers, {settings});
    // Each section touched gets format 2 and starts at 5 itself; the numbering does not run on
    // from the first one. The others keep 0 and -1.
    EXPECT_EQ(numbering(doc), c.Expected);
    doc.UndoStep(true);
    EXPECT_EQ(numbering(doc), before);
    doc.RedoStep();
    EXPECT_EQ(numbering(doc), c.Expected);
  }
}
