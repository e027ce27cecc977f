// The selection and text commands: what each unit selects, going back to
// the last change, the paragraph commands' rules, sorting, and the options
// of highlighted instances.
#include "ui/commands/SelectionCommands.h"

#include "tests/ui/commands/EditCommandTestSupport.h"
#include "ui/commands/UndoCommands.h"
#include "tests/support/TableHelpers.h"

using namespace cmdtest;

namespace {

// Adds the selection and undo commands to the manager of the base fixture, which also supplies the
// document, the message host and the Run helpers.
class TSelectionCommandsTest : public TEditCommandTest {
 protected:
  void SetUp() override {
    TEditCommandTest::SetUp();
    PlugSelectionCommands(Commands());
    PlugUndoCommands(Commands());
  }
  // Returns a copy of the first fragment, so it stays usable after the selection changes. The
  // selection must have at least one fragment.
  TFragment Selected() const { return *doc->Selection->GetItem(0); }
};

// Builds a fragment from paragraph and offset pairs; the other two fields of each position stay 0,
// as in plain text outside special parts.
TFragment F(std::int32_t P1, std::int32_t O1, std::int32_t P2, std::int32_t O2) {
  return TFragment{{P1, O1, 0, 0}, {P2, O2, 0, 0}};
}

::testing::AssertionResult SameFragment(const TFragment& A, const TFragment& B) {
  // A custom result is used so that a failure prints both ranges instead of only "false".
  if (FragmentsEqual(A, B)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << A.StartPos.Par << "," << A.StartPos.Offset << ")-(" << A.EndPos.Par
                                       << "," << A.EndPos.Offset << ") instead of (" << B.StartPos.Par << ","
                                       << B.StartPos.Offset << ")-(" << B.EndPos.Par << "," << B.EndPos.Offset << ")";
}

}  // namespace

TEST_F(TSelectionCommandsTest, EachUnitSelectsWhatItNames) {
  struct TCase {
    // In paragraph 1 "two" takes offsets 6 to 9, the second sentence 11 to 22, and the mark is at
    // 22. A sentence therefore ends at 22, while a paragraph or line includes the mark and ends at
    // 23.
    TCommandId Id;
    std::int32_t Par, Offset;
    TFragment Expected;
  };
  // Paragraph 1 is "first two. Second one." with its mark.
  const TCase cases[] = {
      {CmdSelectWord, 1, 7, F(1, 6, 1, 9)},
      {CmdSelectWord, 1, 22, F(1, 18, 1, 21)},  // at the paragraph's end: the word before it
      {CmdSelectParagraph, 1, 3, F(1, 0, 1, 23)},
      {CmdSelectSentence, 1, 13, F(1, 11, 1, 22)},
      {CmdSelectLine, 1, 3, F(1, 0, 1, 23)},
      {CmdSelectSection, 2, 1, F(0, 0, 2, 4)},
  };
  for (const TCase& c : cases) {
    Open("zero\\par first two. Second one.\\par last");
    PutCaret(c.Par, c.Offset);
    Run(c.Id);
    EXPECT_TRUE(SameFragment(Selected(), c.Expected)) << c.Id;
    // The caret moves to the start of what was selected, not to its end.
    EXPECT_TRUE(TextPosEqual(doc->Caret, c.Expected.StartPos)) << c.Id;
  }
}

TEST_F(TSelectionCommandsTest, SelectAllTakesTheStoryAndTheMouseToolActsOnIt) {
  int applied = 0;
  // Counts how often the active mouse tool is offered a new selection; both commands below must do
  // so once.
  EditCommandHooks().ApplyMouseToolToSelection = [&](TDoc&) { ++applied; };
  Open("one\\par two");
  Run(CmdSelectAll);
  // The story's selection ends after "two", at offset 3, without the last paragraph's mark.
  EXPECT_TRUE(SameFragment(Selected(), F(0, 0, 1, 3)));
  PutCaret(0, 1);
  Run(CmdSelectWord);
  EXPECT_EQ(applied, 2);
}

TEST_F(TSelectionCommandsTest, GoBackToTheLastChange) {
  Open("one\\par two\\par three");
  // Deletes the "t" of "two", so the last change is at paragraph 1, offset 0. The caret is then
  // moved elsewhere to prove that the command brings it back.
  SelectRange(1, 0, 1, 1);
  std::uint16_t flags = 0;
  doc->PerformOperation(okDeleteText, {doc->Selection, nullptr, nullptr, &flags});
  PutCaret(2, 3);
  Run(CmdGoToLastChange);
  EXPECT_EQ(doc->Caret.Par, 1);
  EXPECT_EQ(doc->Caret.Offset, 0);
}

TEST_F(TSelectionCommandsTest, SortingOrdersTheSelectedParagraphs) {
  Open("c\\par a\\par b\\par");
  // Offset 2 lies past the one letter and its mark, so the third paragraph is selected whole.
  SelectRange(0, 0, 2, 2);
  RunUndoable(CmdSortAscending);
  EXPECT_EQ(Text(0), "a");
  EXPECT_EQ(Text(1), "b");
  EXPECT_EQ(Text(2), "c");
  // The range is selected again because the paragraphs have moved since the first sort.
  SelectRange(0, 0, 2, 2);
  RunUndoable(CmdSortDescending);
  EXPECT_EQ(Text(0), "c");
}

TEST_F(TSelectionCommandsTest, EnabledAnswersAndReasons) {
  // "first" is paragraph 0, the two cells are 1 and 2, the row end is 3 and "last" is 4. A range
  // from 1 to 2 thus crosses a cell border without leaving the table.
  const std::string tableRtf = "first\\par " + testsupport::RtfTableRows({{"a", "b"}}, 1000) + "\\pard last";
  const char* table = tableRtf.c_str();
  struct TCase {
    const char* Body;
    TFragment Selection;
    TCommandId Id;
    bool Enabled;
    // Compared only when the command is disabled; 0 in the enabled cases is a filler.
    std::uint8_t Reason;
  };
  const char* three = "c\\par a\\par b";
  const char* broken = "c\\par a\\page\\par b";
  const TCase cases[] = {
      {three, F(0, 0, 0, 0), CmdJoinParagraphs, false, ReasonNothingSelected},
      {three, F(0, 0, 0, 1), CmdJoinParagraphs, false, ReasonSingleParagraph},
      {table, F(1, 0, 2, 1), CmdJoinParagraphs, false, ReasonSelectionHasTables},  // into the next cell
      {table, F(0, 0, 1, 1), CmdJoinParagraphs, false, ReasonSelectionHasTables},  // into the table
      {three, F(0, 0, 2, 1), CmdJoinParagraphs, true, 0},
      {three, F(0, 0, 2, 1), CmdSortAscending, true, 0},
      {table, F(1, 0, 2, 1), CmdSortAscending, false, ReasonSelectionHasTables},
      {broken, F(0, 0, 2, 1), CmdSortAscending, false, ReasonSelectionHasBreaks},
      {three, F(0, 0, 0, 0), CmdUppercase, false, ReasonNothingSelected},
      {three, F(0, 0, 0, 1), CmdUppercase, true, 0},
      {three, F(0, 0, 0, 1), CmdChangeCase, true, 0},
      {three, F(0, 0, 0, 0), CmdMoveParagraphsUp, true, 0},
      {three, F(0, 0, 0, 0), CmdSelectPage, true, 0},
  };
  for (const TCase& c : cases) {
    Open(c.Body);
    SelectRange(c.Selection.StartPos.Par, c.Selection.StartPos.Offset, c.Selection.EndPos.Par,
                c.Selection.EndPos.Offset);
    EXPECT_EQ(Enabled(c.Id), c.Enabled) << c.Id << " " << c.Body;
    if (!c.Enabled) { EXPECT_EQ(Reason(), c.Reason) << c.Id << " " << c.Body; }
  }
  Open(three);
  // Pages exist for selection only in print layout, so draft view refuses the page command but
  // still allows selecting a section.
  doc->ViewMode = vmDraft;
  EXPECT_FALSE(Enabled(CmdSelectPage));
  EXPECT_EQ(Reason(), ReasonNotPrintLayout);
  EXPECT_TRUE(Enabled(CmdSelectSection));
}

TEST_F(TSelectionCommandsTest, TheInstanceOptionsToggleAndShowTheirChecks) {
  Open("text");
  // With these bits clear, highlighting and previews show as checked but exact match does not. The
  // first and third options are therefore stored as "off" bits.
  Options.Edit.Flags &= ~0xF0000;
  int refreshed = 0;
  EditCommandHooks().RefreshOpenDocuments = [&] { ++refreshed; };
  EXPECT_EQ(Commands().GetCheckState(CmdHighlightInstances), csChecked);
  EXPECT_EQ(Commands().GetCheckState(CmdInstancesExactMatch), csUnchecked);
  EXPECT_EQ(Commands().GetCheckState(CmdInstancePreviews), csChecked);
  Run(CmdHighlightInstances);
  EXPECT_EQ(Commands().GetCheckState(CmdHighlightInstances), csUnchecked);
  EXPECT_EQ(host.Shown, (std::vector<std::string>{InstancesOffMessage}));
  // Switching highlighting back on shows no message, so the count stays at one.
  Run(CmdHighlightInstances);
  EXPECT_EQ(host.Shown.size(), 1u);
  Run(CmdInstancesExactMatch);
  Run(CmdInstancePreviews);
  EXPECT_EQ(Commands().GetCheckState(CmdInstancesExactMatch), csChecked);
  EXPECT_EQ(Commands().GetCheckState(CmdInstancePreviews), csUnchecked);
  // Four commands ran but only three refreshed the documents, so one of them changes its option
  // without a redraw.
  EXPECT_EQ(refreshed, 3);
}
