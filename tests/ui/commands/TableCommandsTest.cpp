// The table commands: enabled answers and reasons, the dialogs' choices as
// the options keep them, and the effects on the document with undo.
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/TableRows.h"
#include "tests/support/TableHelpers.h"
#include "tests/ui/commands/ObjectCommandTestSupport.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/TableCommands.h"

using namespace cmdtest;

namespace {

// Three rows of three cells, then "after": cell (r, c) is paragraph 4r + c,
// the row ends are paragraphs 3, 7 and 11, "after" is 12.
const std::string table = "\\pard " + testsupport::RtfTableRow({"a", "b", "c"}, 1000) +
                          testsupport::RtfTableRow({"d", "e", "f"}, 1000) +
                          testsupport::RtfTableRow({"g", "h", "i"}, 1000) + "\\pard after\\par ";
// A row takes four paragraphs, three cells and the row end, hence the factor 4: cell(2, 1) is
// paragraph 9.
std::int32_t cell(std::int32_t r, std::int32_t c) { return 4 * r + c; }

// The commands store dialog choices in the global options, so those are saved after the base
// set-up and restored before the base tear-down.
class TTableCommands : public TObjectCommandTest {
 protected:
  void SetUp() override {
    TObjectCommandTest::SetUp();
    savedInternal = Options.Internal;
    savedViewFlags = Options.View.Flags;
  }
  void TearDown() override {
    Options.Internal = savedInternal;
    Options.View.Flags = savedViewFlags;
    TObjectCommandTest::TearDown();
  }
  // Any paragraph of the row will do, its row end included, but it must be in a table because the
  // result is dereferenced.
  const TTableRow& RowOf(std::int32_t Par) const { return *GetTableRow(*doc, Par); }
  bool IsHeader(std::int32_t Par) const { return RowOf(Par).Values[trHeaderRow] != 0; }

 private:
  TInternalOptions savedInternal;
  std::uint16_t savedViewFlags = 0;
};

// Records the arguments of the stand-in workers.
struct TSeen {
  std::vector<std::int32_t> Ints;
  int Runs = 0;
};
// The recorders are plain functions without captures, so they write to a global. Tests clear it
// before a run to tell a new call from an old one.
TSeen seen;
void recordInts(TDoc&, TOperationArgs& a) {
  ++seen.Runs;
  seen.Ints.clear();
  // An argument passed as null is recorded as -1, so the number and order of arguments stay
  // visible.
  for (std::int32_t i = 0; i < a.Count; ++i) seen.Ints.push_back(a.Arg(i) ? a.Int(i) : -1);
}
void recordByte(TDoc&, TOperationArgs& a) {
  ++seen.Runs;
  seen.Ints = {a.Count > 0 ? a.Byte(0) : -1};
}

TEST_F(TTableCommands, EnabledAnswersInAndOutOfATable) {
  Open(table);
  // Inserting a table needs its dialog hook to be available. The dialogs for cells, splitting,
  // properties and converting are left unset here, which gives the "na" answers below.
  CommandRunners().InsertTableDialog = [](TDoc&, TInsertTableChoice&) { return false; };
  struct TCase {
    TCommandId Id;
    // "on" means enabled; otherwise the text is the number of the reason for being disabled.
    std::string Outside, Inside;
  };
  const std::string na = std::to_string(NotAvailableReason);
  // Commands waiting on a dialog (cells, splitting, converting) answer that
  // they are not available.
  const TCase cases[] = {
      {15900, "on", "13"}, {15910, "86", "on"}, {15911, "86", "on"}, {15920, "86", "on"}, {15921, "86", "on"},
      {15930, "86", na},   {15940, "86", "on"}, {15950, "86", "on"}, {15951, "86", "on"}, {15954, "86", "on"},
      {16000, "86", na},   {16110, "86", "49"}, {16111, "86", na},   {16112, "86", "on"}, {16150, "86", na},
      {16155, "86", "on"}, {16160, "86", na},   {16120, "86", "on"}, {16170, "86", "on"}, {16180, "86", "on"},
      {16190, "86", "on"}, {16119, "on", "on"}, {16100, "on", "on"},
  };
  for (const TCase& c : cases) {
    At(12, 0);
    EXPECT_EQ(Answer(c.Id), c.Outside) << c.Id << " outside";
    At(cell(0, 0), 0);
    EXPECT_EQ(Answer(c.Id), c.Inside) << c.Id << " inside";
  }
  // Merging needs several cells.
  Range(cell(0, 0), 0, cell(0, 0), 1);
  EXPECT_EQ(Answer(16110), "49");
  Range(cell(0, 0), 0, cell(0, 1), 1);
  EXPECT_EQ(Answer(16110), "on");
  // A row end: splitting, shading and aligning cells need more than row ends.
  At(3, 0);
  for (TCommandId id : {16111, 16120, 16180, 16110}) EXPECT_EQ(Answer(id), std::to_string(ReasonRowEndsOnly)) << id;
  // A selection reaching from a table into the text after it keeps Insert table off.
  Range(cell(2, 2), 0, 12, 3);
  EXPECT_EQ(Answer(15900), "13");
  // Print preview is switched off again at once, because the last check needs the normal view.
  doc->SetPrintPreview(true);
  EXPECT_EQ(Answer(16100), "26");
  doc->SetPrintPreview(false);
  // A kind without its worker is not available.
  SetOperationWorker(okColumnsLeft, nullptr);
  At(cell(0, 0), 0);
  EXPECT_EQ(Answer(15920), na);
}

TEST_F(TTableCommands, InsertTableStoresTheDialogsChoiceAndInserts) {
  Open("before\\par after");
  TInsertTableChoice shown;
  CommandRunners().InsertTableDialog = [&](TDoc&, TInsertTableChoice& c) {
    // The values are copied before they are changed, so the test sees both what was offered and
    // what was chosen: 4 by 6 offered, 3 by 2 stored and inserted.
    shown = c;
    c.Columns = 3;
    c.Rows = 2;
    return true;
  };
  Options.Internal.InsTableCols = 4;
  Options.Internal.InsTableRows = 6;
  At(1, 0);
  RunUndoable(cmInsertTable);
  // With only a caret there is no text to convert, so the dialog opens for a new table.
  EXPECT_FALSE(shown.Converting);
  EXPECT_EQ(shown.Columns, 4);
  EXPECT_EQ(shown.Rows, 6);
  EXPECT_EQ(Options.Internal.InsTableCols, 3);
  EXPECT_EQ(Options.Internal.InsTableRows, 2);
  ASSERT_TRUE(IsParInTable(*doc, 1));
  TFragment range;
  GetTableRange(*doc, 1, range);
  // Row numbers start at 0, so the last row of a two-row table is number 1.
  EXPECT_EQ(GetRowNumber(*doc, range.EndPos.Par), 1);
  EXPECT_EQ(GetTableRowCellCount(RowOf(1)), 3);
}

TEST_F(TTableCommands, InsertTableRefusesMultipleSelectionsAndConvertsWithItsSeparator) {
  Open("one two\\par three\\par four");
  int dialogs = 0;
  std::int32_t separator = 0;
  CommandRunners().InsertTableDialog = [&](TDoc&, TInsertTableChoice& c) {
    ++dialogs;
    EXPECT_TRUE(c.Converting);
    c.Separator = separator;
    return true;
  };
  Range(0, 0, 0, 3);
  // A second fragment that does not touch the first. The command refuses before showing its
  // dialog, which the count of 0 proves.
  AddRange(2, 0, 2, 4);
  const std::string before = Dump();
  // The recorder stays in place for the rest of the test, so the conversions below report their
  // arguments and leave the text as it is.
  StandIn(79, recordInts);
  Run(cmInsertTable);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0].rfind("Currently, a number of non-contiguous fragments are selected", 0), 0u);

  // A selection that cuts a bookmark running over paragraphs is refused too.
  Open("one {\\*\\bkmkstart b}two\\par three{\\*\\bkmkend b}\\par four");
  // The bookmark starts at "two" and ends in the next paragraph. The range to offset 6 takes in
  // its start but not its end.
  Range(0, 0, 0, 6);
  Run(cmInsertTable);
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(host.Shown.size(), 2u);
  EXPECT_EQ(host.Shown[1], "This operation cannot be applied to a selection containing complex bookmarks and fields.");

  // "Other" left empty, or a control character, separates at paragraph ends.
  Open("one two\\par three\\par four");
  // Pairs of the dialog's answer and what the worker gets: 0 and 1 both become 2, while tab,
  // comma, semicolon and 2 itself are passed on unchanged.
  const std::pair<std::int32_t, std::int32_t> separators[] = {{0, 2}, {1, 2}, {9, 9}, {44, 44}, {';', ';'}, {2, 2}};
  for (const auto& [given, used] : separators) {
    separator = given;
    Range(0, 0, 1, 5);
    seen = {};
    Run(cmInsertTable);
    ASSERT_EQ(seen.Ints.size(), 3u);
    // The separator is the worker's third argument.
    EXPECT_EQ(seen.Ints[2], used) << given;
  }
}

TEST_F(TTableCommands, InsertingRowsAndSelectingParts) {
  Open(table);
  At(cell(1, 1), 0);
  RunUndoable(15910);
  TFragment range;
  GetTableRange(*doc, 0, range);
  // One row more: four rows, the last numbered 3. The undo that follows restores the three-row
  // layout the next cases rely on.
  EXPECT_EQ(GetRowNumber(*doc, range.EndPos.Par), 3);
  doc->UndoStep(true);

  struct TCase {
    TCommandId Id;
    std::int32_t StartPar;
    std::uint8_t Kind;
  };
  // All start from the middle cell, paragraph 5. Selecting cells begins there, selecting rows
  // begins at paragraph 4, and selecting the table begins at 0.
  const TCase cases[] = {{15951, cell(1, 1), tskCells}, {15953, cell(1, 0), tskRows}, {15954, 0, tskTable}};
  for (const TCase& c : cases) {
    At(cell(1, 1), 0);
    Run(c.Id);
    EXPECT_EQ(doc->Selection->GetItem(0)->StartPos.Par, c.StartPar) << c.Id;
    EXPECT_EQ(GetTableSelectionKind(*doc), c.Kind) << c.Id;
  }
  // A column: the middle cell of every row.
  At(cell(1, 1), 0);
  Run(15952);
  std::vector<std::int32_t> pars;
  // A column is not one stretch of text, so it is selected as a separate fragment for each row,
  // here at paragraphs 1, 5 and 9.
  for (std::int32_t i = 0; i < doc->Selection->GetCount(); ++i) pars.push_back(doc->Selection->GetItem(i)->StartPos.Par);
  EXPECT_EQ(pars, (std::vector<std::int32_t>{cell(0, 1), cell(1, 1), cell(2, 1)}));
  EXPECT_EQ(GetTableSelectionKind(*doc), tskColumns);
}

TEST_F(TTableCommands, SplitCellsOneByOneChangesNothingAndOffersTwoColumnsNext) {
  Open(table);
  StandIn(okSplitCells, recordInts);
  StandIn(okDistributeRows, [](TDoc&, TOperationArgs&) {});
  std::vector<std::pair<std::int32_t, std::int32_t>> shown;
  // One column by one row would leave the cell as it is, so the worker must not run for this
  // answer.
  std::pair<std::int32_t, std::int32_t> answer{1, 1};
  CommandRunners().SplitCellsDialog = [&](TDoc&, std::int32_t& c, std::int32_t& r) {
    shown.emplace_back(c, r);
    c = answer.first;
    r = answer.second;
    return true;
  };
  At(cell(0, 0), 0);
  seen = {};
  Run(16111);
  EXPECT_EQ(seen.Runs, 0);
  answer = {3, 2};
  Run(16111);
  EXPECT_EQ(seen.Runs, 1);
  // The dialog offered two columns both times: the answer of 1 by 1 was not offered again, since
  // it would do nothing.
  EXPECT_EQ(shown, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 1}, {2, 1}}));
  EXPECT_EQ(Options.Internal.SplitCellsCols, 3);
  EXPECT_EQ(Options.Internal.SplitCellsRows, 2);
}

TEST_F(TTableCommands, MergeAndSplitRunTheRealWorkers) {
  Open(table);
  // Merging the first row's first two cells leaves two cells in that row.
  Range(cell(0, 0), 0, cell(0, 1), 1);
  RunUndoable(16110);
  EXPECT_EQ(GetTableRowCellCount(RowOf(3)), 2);
  // Splitting the caret's cell into three columns gives the row two more.
  CommandRunners().SplitCellsDialog = [](TDoc&, std::int32_t& c, std::int32_t& r) {
    c = 3;
    r = 1;
    return true;
  };
  At(cell(1, 0), 0);
  RunUndoable(16111);
  // One of three cells becomes three, which makes five. They take paragraphs 4 to 8, so the row
  // end is now paragraph 9.
  EXPECT_EQ(GetTableRowCellCount(RowOf(9)), 5);
}

TEST_F(TTableCommands, DeleteCellsAsksOnlyForCells) {
  Open(table);
  int asked = 0;
  bool answerLeft = true;
  CommandRunners().DeleteCellsDialog = [&](bool& left) {
    ++asked;
    // Reached only in the second half, where the flag has been cleared first, so the dialog has to
    // open with false.
    EXPECT_FALSE(left);  // the remembered choice
    left = answerLeft;
    return true;
  };
  // Whole rows go without the dialog.
  Range(cell(1, 0), 0, 7, 1);
  ASSERT_EQ(GetTableSelectionKind(*doc), tskRows);
  RunUndoable(16150);
  EXPECT_EQ(asked, 0);
  TFragment range;
  GetTableRange(*doc, 0, range);
  // Two rows are left, so the last one has number 1.
  EXPECT_EQ(GetRowNumber(*doc, range.EndPos.Par), 1);
  doc->UndoStep(true);

  // A cell: the dialog, and its choice is passed on and remembered.
  StandIn(okDeleteCells, recordByte);
  Options.Internal.Flags &= ~0x2000;
  At(cell(1, 1), 0);
  seen = {};
  Run(16150);
  EXPECT_EQ(asked, 1);
  // The choice reaches the worker as a byte, 1 for left, and sets bit 0x2000 for the next time.
  EXPECT_EQ(seen.Ints, std::vector<std::int32_t>{1});
  EXPECT_NE(Options.Internal.Flags & 0x2000, 0);
  // A cancelled dialog must stop the command before the worker is called.
  CommandRunners().DeleteCellsDialog = [&](bool&) { return false; };
  seen = {};
  Run(16150);
  EXPECT_EQ(seen.Runs, 0);
}

TEST_F(TTableCommands, InsertCellsPassesAndRemembersTheShift) {
  Open(table);
  StandIn(okInsertCells, recordByte);
  bool down = false;
  CommandRunners().InsertCellsDialog = [&](bool& d) {
    EXPECT_EQ(d, !down);  // the choice of the time before
    d = down;
    return true;
  };
  // The remembered choice starts as down, the opposite of the first answer. The second answer
  // differs from the first again, so the dialog can meet the expected value only if each choice
  // was stored.
  Options.Internal.Flags |= 0x4000;
  At(cell(1, 1), 0);
  for (bool choice : {false, true}) {
    down = choice;
    seen = {};
    Run(15930);
    EXPECT_EQ(seen.Ints, std::vector<std::int32_t>{choice ? 1 : 0});
    EXPECT_EQ((Options.Internal.Flags & 0x4000) != 0, choice);
  }
}

TEST_F(TTableCommands, DistributingRowsNeedsAdjacentWholeRows) {
  Open(table);
  StandIn(okDistributeRows, recordInts);
  struct TCase {
    std::int32_t StartPar, StartOffset, EndPar, EndOffset;
    std::string Answer;
  };
  const TCase cases[] = {
      {cell(0, 0), 0, 7, 1, "on"},           // rows 1 and 2
      {cell(0, 0), 0, 3, 1, "52"},           // one row
      {cell(0, 0), 0, cell(0, 1), 1, "51"},  // part of a row
  };
  for (const TCase& c : cases) {
    Range(c.StartPar, c.StartOffset, c.EndPar, c.EndOffset);
    EXPECT_EQ(Answer(16155), c.Answer) << c.StartPar << "-" << c.EndPar;
  }
  // Rows 1 and 3 are not adjacent.
  Range(cell(0, 0), 0, 3, 1);
  // Both rows are selected whole, yet the gap between them gives the same reason as a partly
  // selected row.
  AddRange(cell(2, 0), 0, 11, 1);
  EXPECT_EQ(Answer(16155), "51");
  Open("\\pard " + testsupport::RtfTableRow({"a", "b", "c"}, 1000) + "\\pard after\\par ");
  // With only a caret the whole table counts, and a single row has nothing to share its height
  // with. That reason differs from the one for one selected row.
  At(0, 0);
  EXPECT_EQ(Answer(16155), "53");
}

TEST_F(TTableCommands, DistributingColumnsWaitsForTheLayoutAndNeedsMatchingMergedRows) {
  // The first cell is merged down through both rows, but the second row has an extra cell edge at
  // 1500. The merged rows do not match, which gives reason 55.
  const std::string merged = "\\pard \\trowd\\clvmgf\\cellx1000\\cellx2000 a\\cell b\\cell\\row "
                             "\\trowd\\clvmrg\\cellx1000\\cellx1500\\cellx2000 \\cell c\\cell d\\cell\\row \\pard after\\par ";
  // Two rows of one column each: there is no second column to even out, which gives reason 57.
  const std::string single =
      "\\pard " + testsupport::RtfTableRow({"a"}, 3000) + testsupport::RtfTableRow({"b"}, 3000) + "\\pard after\\par ";
  const std::pair<std::string, std::string> cases[] = {{table, "on"}, {merged, "55"}, {single, "57"}};
  for (const auto& [rtf, answer] : cases) {
    Open(rtf);
    At(0, 0);
    // Before layout all three tables give the same reason, so this check comes ahead of those on
    // the table's shape.
    EXPECT_EQ(Answer(16156), std::to_string(ReasonTableNotLaidOut));
    EXPECT_EQ(Commands().GetDisabledReasonText(), "the table is not laid out yet");
    // Lays out the document to its last paragraph, after which the answer depends on the table
    // itself.
    PaginateThroughPar(*doc, doc->GetParCount() - 1);
    EXPECT_EQ(Answer(16156), answer) << rtf;
  }
}

TEST_F(TTableCommands, RepeatAsHeaderRowRunsFromTheTop) {
  Open(table);
  // Rows 2-3 while row 1 is no header row.
  Range(cell(1, 0), 0, cell(2, 1), 1);
  EXPECT_EQ(Answer(cmRepeatHeaderRow), "93");
  Range(cell(0, 0), 0, cell(1, 1), 1);
  EXPECT_EQ(Commands().GetCheckState(cmRepeatHeaderRow), csUnchecked);
  RunUndoable(cmRepeatHeaderRow);
  EXPECT_TRUE(IsHeader(0));
  EXPECT_TRUE(IsHeader(cell(1, 0)));
  EXPECT_FALSE(IsHeader(cell(2, 0)));
  EXPECT_EQ(Commands().GetCheckState(cmRepeatHeaderRow), csChecked);
  // Row 3 follows a header row now; rows 2-3 are mixed.
  Range(cell(1, 0), 0, cell(2, 1), 1);
  EXPECT_EQ(Answer(cmRepeatHeaderRow), "on");
  // The second row is now a header row and the third is not, so the check is neither on nor off.
  EXPECT_EQ(Commands().GetCheckState(cmRepeatHeaderRow), csMixed);
  // Used again on rows 1-2: off.
  Range(cell(0, 0), 0, cell(1, 1), 1);
  // When every selected row is already a header row, the command clears the flag instead of
  // setting it.
  Run(cmRepeatHeaderRow);
  EXPECT_FALSE(IsHeader(0));
  EXPECT_FALSE(IsHeader(cell(1, 0)));
}

TEST_F(TTableCommands, CellAlignmentSetsTheVerticalAlignmentOfTheTouchedCells) {
  Open(table);
  // Selects the second and third cells; the first is left out to show that it keeps its alignment
  // of 0.
  Range(cell(0, 1), 0, cell(0, 2), 1);
  RunUndoable(16125);  // centred vertically, right-aligned
  const TTableRow& r = RowOf(0);
  EXPECT_EQ(TableCellValue(r, 0, tcVertAlign), 0);
  EXPECT_EQ(TableCellValue(r, 1, tcVertAlign), 1);
  EXPECT_EQ(TableCellValue(r, 2, tcVertAlign), 1);
  // The horizontal part of the choice goes to the paragraph, not to the cell; 2 is right-aligned.
  EXPECT_EQ(doc->GetPar(cell(0, 1))->ParFormat().Alignment, 2);
}

TEST_F(TTableCommands, TablePropertiesAndConvertingToText) {
  Open(table);
  // The dialog gets every row of the caret's table, so that centring the
  // table centres all of it.
  std::size_t given = 0;
  CommandRunners().TablePropertiesDialog = [&](TDoc&, TFormatRowsRequest& r) {
    // Three rows arrive although there is only a caret in the middle one.
    given = r.Rows.size();
    for (TRowData& d : r.NewRows) d[trAlignment] = 1;
    return true;
  };
  At(cell(1, 1), 0);
  RunUndoable(16000);
  EXPECT_EQ(given, 3u);
  for (std::int32_t r = 0; r < 3; ++r) EXPECT_EQ(RowOf(cell(r, 0)).Values[trAlignment], 1) << "row " << r;

  // Table to text: an empty "Other" field or a control character stores tabs.
  StandIn(okTableToText, recordInts);
  std::int32_t choice = 0;
  CommandRunners().TableToTextDialog = [&](std::int32_t& s) {
    s = choice;
    return true;
  };
  // Here 0 and 5 fall back to 9, a tab, whereas 2 is kept although it is a control character,
  // because it stands for paragraph ends.
  const std::pair<std::int32_t, std::int32_t> stored[] = {{0, 9}, {5, 9}, {2, 2}, {44, 44}, {'#', '#'}};
  for (const auto& [given, kept] : stored) {
    choice = given;
    Run(16160);
    EXPECT_EQ(Options.Internal.TableToText_CellSep, kept) << given;
  }
}

TEST_F(TTableCommands, GridlinesSwitchTheViewOption) {
  Open(table);
  int relaid = 0;
  // Gridlines change how every document is drawn, so each switch must ask for a new layout: two
  // runs, two calls.
  ObjectCommandHooks().RelayoutAll = [&] { ++relaid; };
  Options.View.Flags &= ~0x04;
  EXPECT_EQ(Commands().GetCheckState(cmGridlines), csUnchecked);
  Run(cmGridlines);
  EXPECT_EQ(Commands().GetCheckState(cmGridlines), csChecked);
  Run(cmGridlines);
  EXPECT_EQ(Options.View.Flags & 0x04, 0);
  EXPECT_EQ(relaid, 2);
}

TEST_F(TTableCommands, EditingTheDefaultTableDocumentGivesItATable) {
  Open("text");
  // The test owns this document and the hook only lends it, so it must live until the commands are
  // done.
  std::unique_ptr<TDoc> defaults = std::make_unique<TDoc>(true);
  defaults->InitNewDocument();
  std::string opened;
  ObjectCommandHooks().OpenDefaultTableDocument = [&](const std::string& name, bool) {
    opened = name;
    return defaults.get();
  };
  // As the dialog answers it: "Edit" closes it as Cancel does.
  CommandRunners().InsertTableDialog = [](TDoc&, TInsertTableChoice& c) {
    c.EditDefault = true;
    // The command has to look at EditDefault before it treats false as a plain cancel.
    return false;
  };
  Run(cmInsertTable);
  EXPECT_NE(opened.find("Default Table.rtf"), std::string::npos);
  ASSERT_TRUE(IsParInTable(*defaults, 0));
  TFragment range;
  GetTableRange(*defaults, 0, range);
  // A table of ten rows and ten columns; the last row has number 9.
  EXPECT_EQ(GetRowNumber(*defaults, range.EndPos.Par), 9);
  EXPECT_EQ(GetTableRowCellCount(*GetTableRow(*defaults, 0)), 10);
  TFragment bounds;
  defaults->Selection->GetBounds(bounds);
  // The selection reaches the last row end, so the whole new table is ready for the properties
  // command named in the message.
  EXPECT_EQ(bounds.EndPos.Par, range.EndPos.Par);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0].rfind("Use the \"Table | Table Properties...\" menu command", 0), 0u);
  // The document that was active gets no table of its own.
  EXPECT_FALSE(IsParInTable(*doc, 0));

  // Inside the default table document its "Default Properties" button is off.
  bool offered = true;
  CommandRunners().InsertTableDialog = [&](TDoc&, TInsertTableChoice& c) {
    offered = c.DefaultPropertiesEnabled;
    return false;
  };
  Run(cmInsertTable);
  EXPECT_TRUE(offered);
  // The document is recognised by its file name, so giving it the default table's path is enough
  // to switch the button off.
  doc->FileName = opened;
  Run(cmInsertTable);
  EXPECT_FALSE(offered);
}

}  // namespace

TEST_F(TTableCommands, ColumnsAndConversionsRunTheirWorkers) {
  Open(table);
  At(cell(1, 1), 0);
  RunUndoable(15921);  // a column right of the caret's
  // Each row now has four cells and its end, five paragraphs in all. The second row therefore
  // starts at paragraph 5, with e at 6 and the new cell at 7.
  EXPECT_EQ(GetTableRowCellCount(RowOf(cell(0, 0))), 4);
  EXPECT_EQ(Text(7), "\x04") << "an empty cell after e, now paragraph 6";
  CommandRunners().TableToTextDialog = [](std::int32_t& s) {
    s = ';';
    return true;
  };
  RunUndoable(16160);
  EXPECT_FALSE(IsParInTable(*doc, 0));
  // The column added above is empty, which leaves two separators side by side between b and c.
  EXPECT_EQ(Text(0), "a;b;;c");

  Open("one,two\\par after");
  CommandRunners().InsertTableDialog = [](TDoc&, TInsertTableChoice& c) {
    c.Columns = 2;
    c.Rows = 1;
    c.Separator = ',';
    return true;
  };
  Range(0, 0, 0, 7);
  RunUndoable(cmInsertTable);
  EXPECT_TRUE(IsParInTable(*doc, 0));
  // Each piece of text now ends with the cell mark \x04 in place of the comma or the paragraph
  // mark.
  EXPECT_EQ(Text(0), "one\x04");
  EXPECT_EQ(Text(1), "two\x04");
}

// The shading colour of the toolbar's drop-down goes to the selected cells
// (the caret's cell without a selection) as one undoable step.
TEST_F(TTableCommands, CellShadingColoursTheSelectedCells) {
  // These commands are not part of the base set-up, so they are added to the same manager here and
  // unplugged by id range at the end.
  PlugParamCommands(Commands());
  Open(table);
  // The cells all start with the same background, so one value serves as the expectation for those
  // that must stay unchanged.
  const std::int32_t before = TableCellValue(RowOf(0), 0, tcBackground);
  TCommandParam yellow;
  // Red is the lowest byte of a colour here, so full red and green without blue, which is yellow,
  // reads 00FFFF.
  yellow.Value = 0x00FFFF;
  Range(cell(0, 1), 0, cell(0, 2), 1);
  const std::string start = Dump();
  Commands().ExecuteWithParam(215100, &yellow);
  for (std::int32_t c = 0; c < 3; ++c)
    EXPECT_EQ(TableCellValue(RowOf(cell(0, 0)), c, tcBackground), c == 0 ? before : 0x00FFFF) << c;
  EXPECT_EQ(TableCellValue(RowOf(cell(1, 0)), 1, tcBackground), before);
  // One undo must restore both cells together, and the dump comparison shows that nothing else was
  // changed either.
  doc->UndoStep(true);
  EXPECT_EQ(Dump(), start);
  // With only a caret, its own cell is coloured and the cell beside it is not.
  At(cell(2, 2), 0);
  Commands().ExecuteWithParam(215100, &yellow);
  EXPECT_EQ(TableCellValue(RowOf(cell(2, 0)), 2, tcBackground), 0x00FFFF);
  EXPECT_EQ(TableCellValue(RowOf(cell(2, 0)), 1, tcBackground), before);
  Commands().Unplug(200000, 217999);
}
