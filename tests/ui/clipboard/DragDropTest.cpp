// Several ranges dragged at once go through the clipboard manager's working
// copy, as a copy of them does: one paragraph for each range.
#include <gtest/gtest.h>

#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Selection.h"
#include "operations/DragDrop.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "tests/ui/clipboard/ClipboardTestSupport.h"

using namespace cliptest;

TEST_F(ClipboardTest, DraggingTwoRangesCopiesThemAsACopyDoes) {
  auto doc = Load("\\pard the alpha one\\par\\pard beta two\\par\\pard end\\par");
  SetSelection(*doc, 0, 4, 0, 9, 0);
  TFragment second;
  MakeFragment(1, 0, 1, 4, second);
  doc->Selection->Insert(1, second);
  TTextPos start{0, 4, 0, 0}, end{1, 4, 0, 0}, drop{2, 0, 0, 0};
  std::uint16_t flags = 0;
  doc->PerformOperation(okDropContent, {doc->Selection, &start, &end, &drop, &flags});
  std::vector<std::string> pars;
  for (std::int32_t p = 0; p <= doc->GetStoryLastPar(StoryMain); ++p) pars.push_back(Text(*doc, p));
  EXPECT_EQ(pars, (std::vector<std::string>{"the alpha one", "beta two", "alpha", "betaend"}));
  doc->UndoStep(true);
  EXPECT_EQ(Text(*doc, 2), "end");
}
