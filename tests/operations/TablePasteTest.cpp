// Pasting into tables: copied rows above the caret's row, copied text spread
// over selected cells; each paste undone and redone gives the dumps of
// before and after.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "EditTestSupport.h"
#include "core/containers/List.h"
#include "core/ui/MessageBox.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "operations/Paste.h"
#include "operations/TableCreation.h"
#include "operations/TablePaste.h"
#include "operations/TableRows.h"
#include "tests/document/layout/PageDocFixture.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"

using namespace edittest;

namespace {

// Drives okPaste on small tables and checks the cells, row ends, widths and formats that result. A
// test fills a document, puts a table in it, places the caret or a selection, and hands RTF to
// Paste, which runs the operation and leaves the document in its redone state for the checks.
// Tests of a refused paste, and the one reading a file, perform the operation themselves.
// Paragraph numbers carry the layout: an unsplit cell is one paragraph and each row adds one for
// its end, so a 2 x 2 table at 1 has cells 1, 2, 4, 5 and row ends 3, 6.
class TablePaste : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is a member of the fixture, so the previous one is kept and put back in TearDown;
    // otherwise the global pointer would outlive the object it points to.
    previousHost = SetMessageBoxHost(&host);
    RegisterEditingWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
  }
  void TearDown() override {
    SetMessageBoxHost(previousHost);
    // Workers are registered globally by kind. Clearing every slot keeps a later test from
    // depending on what this one registered.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }

  // Inserts at offset 0, so text already in the paragraph ends up behind the new text. Text
  // without line breaks leaves the paragraph numbers as they were, which lets the tests fill
  // several cells using the numbers of the fresh table.
  static void PutText(TDoc& doc, std::int32_t par, const std::string& text) {
    TMemory m;
    m.AppendString(text);
    doc.BeginOperation(nullptr);
    InsertPlainText(doc, m, TTextPos{par, 0, 0, 0}, 0);
    doc.EndOperation();
  }
  static void Paste(TDoc& doc, const std::string& rtf, std::int32_t mode) {
    const std::string before = DumpDocument(doc, true);
    TPasteData data;
    data.Kind = pkRtf;
    data.Mode = mode;
    data.Data.AppendString(rtf);
    doc.PerformOperation(okPaste, {&data});
    const std::string after = DumpDocument(doc, true);
    // A paste that changes nothing fails here, so this helper does not suit the refusal tests. The
    // assertion returns from the helper only; the calling test still runs its own checks.
    ASSERT_NE(after, before);
    // Just one step is undone before the dumps are compared, so the whole paste, with any cells
    // and rows it added, has to be a single entry in the history.
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, true), before);
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, true), after);
  }
  testsupport::TRecordingHost host;
  TMessageBoxHost* previousHost = nullptr;
  static std::vector<std::string> Texts(TDoc& doc) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out.push_back(Text(doc, i));
    return out;
  }
};

// The texts of the cells of each row of the table at Par.
std::vector<std::vector<std::string>> cellTexts(TDoc& doc, std::int32_t par) {
  TFragment table;
  GetTableRange(doc, par, table);
  // Starts with one open row; a row end opens the next.
  std::vector<std::vector<std::string>> out(1);
  for (std::int32_t p = table.StartPos.Par; p <= table.EndPos.Par; ++p) {
    if (IsRowEndPar(doc, p)) {
      // The table's last row end opens no further row, or the result would close with an empty
      // one. In a 2 x 2 table at 1, the row end at 3 opens the second row and the one at 6 does
      // not.
      if (p < table.EndPos.Par) out.emplace_back();
      continue;
    }
    // Collects paragraphs, not cells: a cell holding two paragraphs contributes two entries to its
    // row.
    out.back().push_back(Text(doc, p));
  }
  return out;
}

}  // namespace

TEST_F(TablePaste, CopiedRowsGoAboveTheCaretsRow) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 2, 2);  // rows at 1-3 and 4-6
  PutText(doc, 1, "t1");
  PutText(doc, 4, "t2");
  doc.Caret = TTextPos{4, 0, 0, 0};
  doc.Selection->Clear();
  Paste(doc, testsupport::RtfTableDocument({{"a", "b"}, {"c", "d"}, {"e", "f"}}, 1000, "\\pard\\par"), pmPasteNewRows);
  // Three copied rows of two cells add 3 * 3 = 9 paragraphs, so "t2" moves from 4 to 13 and its
  // row end from 6 to 15.
  const std::vector<std::string> expected = {"x", "t1", "", "", "a", "b", "", "c", "d", "", "e", "f", "", "t2", "", "", ""};
  EXPECT_EQ(Texts(doc), expected);
  for (std::int32_t p : {6, 9, 12, 15}) EXPECT_TRUE(IsRowEndPar(doc, p)) << p;
  EXPECT_TRUE(IsParInTable(doc, 4));
}

TEST_F(TablePaste, TabSeparatedTextFillsTheSelectedCellsAndRepeats) {
  // With three cells the fields fit exactly; with five they start over, so the fourth and fifth
  // cells get "a" and "b" again.
  for (const std::int32_t cells : {3, 5}) {
    TDoc doc(false);
    Fill(doc, {"x", ""});
    testsupport::InsertTableAt(doc, 1, 1, cells);  // cells at 1..cells, row end after them
    PutText(doc, 2, "old");
    // The end offset 1 lies one past the empty text of the last cell, so the selection reaches
    // over that cell's end as well.
    doc.Selection->SetFragment(1, 0, cells, 1);
    Paste(doc, "{\\rtf1\\ansi a\\tab b\\tab c}", pmPasteIntoSelectedCells);
    std::vector<std::string> got;
    for (std::int32_t p = 1; p <= cells; ++p) got.push_back(Text(doc, p));
    const std::vector<std::string> expected =
        cells == 3 ? std::vector<std::string>{"a", "b", "c"} : std::vector<std::string>{"a", "b", "c", "a", "b"};
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(IsRowEndPar(doc, cells + 1));
  }
}

TEST_F(TablePaste, TwoCopiedCellsOverFourCellsFillThemTwice) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 2, 2);  // cells 1, 2 and 4, 5
  // The selection runs across the row end at 3, which takes no copied cell: "p" and "q" fill 1 and
  // 2, then 4 and 5.
  doc.Selection->SetFragment(1, 0, 5, 1);
  Paste(doc, testsupport::RtfTableDocument({{"p", "q"}}, 1000, "\\pard\\par"), pmPasteIntoSelectedCells);
  EXPECT_EQ(Text(doc, 1), "p");
  EXPECT_EQ(Text(doc, 2), "q");
  EXPECT_EQ(Text(doc, 4), "p");
  EXPECT_EQ(Text(doc, 5), "q");
}

TEST_F(TablePaste, CopiedCellsOverwriteFromTheCaretAndAddCellsAndRows) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 2, 3);  // cells 1-3, row end 4; cells 5-7, row end 8
  for (std::int32_t p : {1, 2, 3, 5, 6, 7}) PutText(doc, p, "t" + std::to_string(p));
  testsupport::FixCellWidths(doc, 1);
  doc.Caret = TTextPos{2, 0, 0, 0};
  doc.Selection->Clear();
  Paste(doc, testsupport::RtfTableDocument({{"a", "b", "c"}, {"d"}, {"e"}}, 500, "\\pard\\par"), pmPasteCells);
  using TRows = std::vector<std::vector<std::string>>;
  // Column two receives the first copied cell of each row. "a", "b", "c" need columns two to four,
  // so the first row grows by a cell; "d" replaces "t6" alone; "e" needs a third row, whose other
  // cells stay empty.
  EXPECT_EQ(cellTexts(doc, 1), (TRows{{"t1", "a", "b", "c"}, {"t5", "d", "t7"}, {"", "e", ""}}));
  EXPECT_EQ(GetTableRowCellCount(*GetTableRow(doc, 1)), 4);
  // The first row now takes paragraphs 1 to 4 and its end 5, so the second row begins at 6. It
  // keeps three cells, as only the row that ran out of room is widened.
  EXPECT_EQ(GetTableRowCellCount(*GetTableRow(doc, 6)), 3);
}

TEST_F(TablePaste, CellsBeyondTheColumnLimitAreRefusedAndNothingChanges) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 1, 30);
  doc.Caret = TTextPos{30, 0, 0, 0};  // the last of the 30 cells
  doc.Selection->Clear();
  const std::string before = DumpDocument(doc, true);
  TPasteData data;
  data.Kind = pkRtf;
  data.Mode = pmPasteCells;
  // One row of 40 cells. From the thirtieth cell on, the row would need 29 + 40 = 69 cells.
  data.Data.AppendString(testsupport::RtfTableDocument({std::vector<std::string>(40, "z")}, 500, "\\pard\\par"));
  doc.PerformOperation(okPaste, {&data});
  EXPECT_EQ(DumpDocument(doc, true), before);
  // The refusal is reported exactly once, through the recording host.
  EXPECT_EQ(host.Shown.size(), 1u);
}

TEST_F(TablePaste, CopiedRowsAsColumnsGoBeforeTheCaretsColumnAndAddRows) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 2, 2);  // cells 1, 2 (row end 3); 4, 5 (row end 6)
  for (std::int32_t p : {1, 2, 4, 5}) PutText(doc, p, "t" + std::to_string(p));
  testsupport::FixCellWidths(doc, 1);
  doc.Caret = TTextPos{2, 0, 0, 0};
  doc.Selection->Clear();
  Paste(doc, testsupport::RtfTableDocument({{"a"}, {"b"}, {"c"}}, 500, "\\pard\\par"), pmPasteNewColumns);
  using TRows = std::vector<std::vector<std::string>>;
  // Each copied row supplies one cell of the new column. The table has two rows for three copied
  // cells, so a third row is added with empty cells on both sides of "c".
  EXPECT_EQ(cellTexts(doc, 1), (TRows{{"t1", "a", "t2"}, {"t4", "b", "t5"}, {"", "c", ""}}));
  const TTableRow& first = *GetTableRow(doc, 1);
  ASSERT_EQ(GetTableRowCellCount(first), 3);
  // Right edges are measured from the row's start: the first cell ends at 1000, the new one at
  // 1000 + 500, and the old second cell, still 1000 wide, moves to 2500.
  EXPECT_EQ(TableCellValue(first, 1, tcRight), 1500);  // the copied cell's 500 twips
  EXPECT_EQ(TableCellValue(first, 2, tcRight), 2500);
}

TEST_F(TablePaste, FortyCellsAsColumnsIntoThirtyAreRefused) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 1, 30);
  doc.Caret = TTextPos{1, 0, 0, 0};
  doc.Selection->Clear();
  const std::string before = DumpDocument(doc, true);
  TPasteData data;
  data.Kind = pkRtf;
  data.Mode = pmPasteNewColumns;
  data.Data.AppendString(testsupport::RtfTableDocument({std::vector<std::string>(40, "z")}, 500, "\\pard\\par"));
  // The columns are inserted rather than written over, so all 30 present cells count: 30 + 40 =
  // 70.
  doc.PerformOperation(okPaste, {&data});
  EXPECT_EQ(DumpDocument(doc, true), before);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "This operation would exceed the maximum number of columns in a table row.");
}

TEST_F(TablePaste, CopiedCellsOverSelectedCellsRepeatAndKeepTheTargetWidths) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 2, 2);  // cells 1, 2 and 4, 5
  testsupport::FixCellWidths(doc, 1);
  doc.Selection->SetFragment(1, 0, 5, 1);
  Paste(doc, testsupport::RtfTableDocument({{"p", "q"}}, 500, "\\pard\\par"), pmPasteIntoSelectedRows);
  using TRows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(cellTexts(doc, 1), (TRows{{"p", "q"}, {"p", "q"}}));
  // Two target cells of 1000 twips still end at 2000; taking over the copied widths would give
  // 1000.
  EXPECT_EQ(TableCellValue(*GetTableRow(doc, 1), 1, tcRight), 2000);
}

TEST_F(TablePaste, TextAsCellContentsBecomesParagraphsOfTheCell) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 1, 2);  // cells 1, 2, row end 3
  PutText(doc, 2, "old");
  doc.Caret = TTextPos{2, 0, 0, 0};
  doc.Selection->Clear();
  Paste(doc, "{\\rtf1\\ansi one\\par two}", pmPasteAsCellContents);
  EXPECT_EQ(Text(doc, 2), "one");
  // The copy has no paragraph end after "two", so that text joins the paragraph at the caret,
  // ahead of "old". Only "one" becomes a new paragraph, which moves the row end from 3 to 4.
  EXPECT_EQ(Text(doc, 3), "twoold");
  EXPECT_TRUE(IsParInTable(doc, 2));
  EXPECT_FALSE(IsCellEndPar(doc, 2));
  EXPECT_TRUE(IsCellEndPar(doc, 3));
  EXPECT_TRUE(IsRowEndPar(doc, 4));
}

TEST_F(TablePaste, EachFragmentAndEachSelectedCellGetsTheCopy) {
  TDoc doc(false);
  Fill(doc, {"one two three", ""});
  testsupport::InsertTableAt(doc, 1, 1, 2);  // cells 1, 2, row end 3
  PutText(doc, 1, "c1");
  PutText(doc, 2, "c2");
  // Three fragments, inserted in document order: "one" at 0 to 3, "three" at 8 to 13, and both
  // cells. The last one counts per cell, so "X" is pasted four times in all.
  doc.Selection->SetFragment(0, 0, 0, 3);
  TFragment second;
  MakeFragment(0, 8, 0, 13, second);
  doc.Selection->Insert(1, second);
  TFragment cells;
  MakeFragment(1, 0, 2, 3, cells);
  doc.Selection->Insert(2, cells);
  Paste(doc, "{\\rtf1\\ansi X}", pmPasteIntoEachFragment);
  EXPECT_EQ(Text(doc, 0), "X two X");
  EXPECT_EQ(Text(doc, 1), "X");
  EXPECT_EQ(Text(doc, 2), "X");
  EXPECT_TRUE(IsCellEndPar(doc, 1));
  EXPECT_TRUE(IsCellEndPar(doc, 2));
  EXPECT_TRUE(IsRowEndPar(doc, 3));
}

TEST_F(TablePaste, AColumnBlockAtTheLastLineAddsTheMissingLines) {
  TPageDoc d(10, false);
  d.AddText("abcd");
  d.AddText("efgh");
  d.PaginateAll();
  RegisterEditingWorkers();
  d.doc.Caret = TTextPos{0, 2, 0, 0};
  d.doc.Selection->Clear();
  Paste(d.doc, "{\\rtf1\\ansi X\\par Y\\par Z}", pmPasteColumnBlock);
  // Each copied line at the same place in its line; the third one is new.
  ASSERT_EQ(d.doc.GetParCount(), 3);
  EXPECT_EQ(Text(d.doc, 0), "abXcd");
  EXPECT_EQ(Text(d.doc, 1), "efYgh");
  // The added line starts directly with "Z"; it is not filled up to the column of the caret.
  EXPECT_EQ(Text(d.doc, 2), "Z");
}

TEST_F(TablePaste, CopiedCellsKeepTheirPicturesFieldsAndFormats) {
  // One copied cell: a picture, a hyperlink field and bold text.
  const std::string png =
      "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000000f49444154789c636038c10042100a0015ee"
      "0321a8b217dc0000000049454e44ae426082";
  // The picture comes first in the cell, so the check below can expect it at the first character
  // of the cell's text.
  const std::string rtf = testsupport::RtfTableDocument(
      {{"{\\pict\\pngblip\\picw2\\pich2 " + png +
        "}{\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}{\\fldrslt link}}{\\b strong}"}},
      1000, "\\pard\\par");
  struct TCase {
    const char* Name;
    std::int32_t Mode;
  };
  for (const TCase& c : {TCase{"cells from the caret", pmPasteCells}, TCase{"over selected cells", pmPasteIntoSelectedRows}}) {
    TDoc doc(false);
    Fill(doc, {"x", ""});
    testsupport::InsertTableAt(doc, 1, 1, 2);  // cells 1, 2, row end 3
    testsupport::FixCellWidths(doc, 1);
    doc.Caret = TTextPos{1, 0, 0, 0};
    doc.Selection->Clear();
    if (c.Mode == pmPasteIntoSelectedRows) doc.Selection->SetFragment(1, 0, 2, 1);
    Paste(doc, rtf, c.Mode);
    std::vector<std::int32_t> cellsWithCopy;
    for (std::int32_t p = 1; p <= 2; ++p) {
      const std::string text = Text(doc, p);
      // Only cells that received the copy are examined; their number is checked after the loop.
      if (text.find("strong") == std::string::npos) continue;
      cellsWithCopy.push_back(p);
      EXPECT_EQ(static_cast<std::uint8_t>(text[0]), ctPicture) << c.Name;
      EXPECT_NE(text.find("link"), std::string::npos) << c.Name;
      TCharFormat strong;
      doc.GetRawCharFormatAt(p, static_cast<std::int32_t>(text.find("strong")), strong);
      EXPECT_NE(strong.Bold, 0) << c.Name;
    }
    // Selected cells repeat the one copied cell, each with its own picture and field.
    const std::size_t copies = c.Mode == pmPasteIntoSelectedRows ? 2 : 1;
    EXPECT_EQ(cellsWithCopy.size(), copies) << c.Name;
    doc.UpdateFieldIndex();
    std::int32_t links = 0;
    for (std::int32_t i = 0; i < doc.Fields->Count; ++i)
      if (doc.Fields->Get<TField>(i)->FieldType == ftHyperlink) ++links;
    EXPECT_EQ(links, static_cast<std::int32_t>(copies)) << c.Name;
    // One object per copy: the repeated cell gets a picture of its own, and the undo and redo
    // inside Paste leave no extra ones behind.
    EXPECT_EQ(doc.Objects->Count, static_cast<std::int32_t>(copies)) << c.Name;
  }
}

TEST_F(TablePaste, TheOrdinaryPasteChoosesTheTableModeByCopyAndPlace) {
  using TRows = std::vector<std::vector<std::string>>;
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::function<void(TDoc&)> Place;  // caret or selection in the 2 x 3 table (cells 1-3, 5-7)
    TRows Expected;
    std::int32_t SecondRowFirstCellRight = 0;  // 0: not checked
  };
  // The inner lambda captures the paragraph by value, since it is called long after caretAt has
  // returned.
  const auto caretAt = [](std::int32_t par) {
    return [par](TDoc& doc) {
      doc.Selection->Clear();
      doc.Caret = TTextPos{par, 0, 0, 0};
    };
  };
  // The mode is pmPaste throughout, so copy and place decide the result. substr(11) drops the
  // leading "{\rtf1\ansi" of the table document, which is written anew with a \tblseltype mark:
  // unmarked, a table goes in as rows; with 0 it overwrites cells; with 2 it replaces the selected
  // rows.
  const TCase cases[] = {
      {"text at a caret in a cell goes into the cell", "{\\rtf1\\ansi one\\par two}", caretAt(2),
       TRows{{"t1", "one", "twot2", "t3"}, {"t5", "t6", "t7"}}},
      {"a whole table goes in as rows", testsupport::RtfTableDocument({{"a", "b"}}, 1000, "\\pard\\par"), caretAt(6),
       TRows{{"t1", "t2", "t3"}, {"a", "b"}, {"t5", "t6", "t7"}}},
      {"copied cells overwrite from the caret", "{\\rtf1\\ansi{\\info\\tblseltype0}" + testsupport::RtfTableDocument({{"a", "b"}}, 500, "\\pard\\par").substr(11),
       caretAt(6), TRows{{"t1", "t2", "t3"}, {"t5", "a", "b"}}},
      {"copied rows over selected whole rows replace them",
       "{\\rtf1\\ansi{\\info\\tblseltype2}" + testsupport::RtfTableDocument({{"a", "b", "c"}}, 500, "\\pard\\par").substr(11),
       [](TDoc& doc) {
         // Reaches to the full length of the row end paragraph 8, so the whole second row is
         // selected and not just its cells.
         doc.Selection->SetFragment(5, 0, 8, doc.GetPar(8)->GetLength());
         doc.Caret = TTextPos{8, 0, 0, 0};
       },
       TRows{{"t1", "t2", "t3"}, {"a", "b", "c"}}, 500},
      {"tab-separated text over whole cells fills them", "{\\rtf1\\ansi a\\tab b\\tab c}",
       [](TDoc& doc) {
         // Offset 3 is one past the two characters of "t3", so the third cell is covered whole.
         doc.Selection->SetFragment(1, 0, 3, 3);
         doc.Caret = TTextPos{3, 2, 0, 0};
       },
       TRows{{"a", "b", "c"}, {"t5", "t6", "t7"}}},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {"x", ""});
    testsupport::InsertTableAt(doc, 1, 2, 3);
    for (std::int32_t p : {1, 2, 3, 5, 6, 7}) PutText(doc, p, "t" + std::to_string(p));
    testsupport::FixCellWidths(doc, 1);
    c.Place(doc);
    Paste(doc, c.Rtf, pmPaste);
    // cellTexts shows each paragraph: the text case gives its cell two.
    EXPECT_EQ(cellTexts(doc, 1), c.Expected) << c.Name;
    // Replaced rows bring their own widths: the first cell ends at the copied 500 twips, unlike
    // cells pasted over selected cells, which keep the target's.
    if (c.SecondRowFirstCellRight) {
      TFragment table;
      TList rows;
      GetTableRows(doc, 1, rows, table);
      ASSERT_EQ(rows.Count, 2) << c.Name;
      EXPECT_EQ(TableCellValue(*rows.Get<TTableRow>(1), 0, tcRight), c.SecondRowFirstCellRight) << c.Name;
    }
  }
}

TEST_F(TablePaste, PlainTextFromAFileFillsTheSelectedCells) {
  const auto dir = testsupport::TempDir("table-paste-text");
  const auto file = dir / "fields.txt";
  // The stream is a temporary, destroyed at the end of this statement, so the text is written and
  // the file closed before the paste reads it.
  std::ofstream(file) << "a\tb\tc";
  TDoc doc(false);
  Fill(doc, {"x", ""});
  testsupport::InsertTableAt(doc, 1, 1, 3);  // cells 1-3, row end 4
  doc.Selection->SetFragment(1, 0, 3, 1);
  const std::string before = DumpDocument(doc, true);
  TPasteData data;
  data.Kind = pkFile;
  data.FileName = file.string();
  data.Mode = pmPasteIntoSelectedCells;
  doc.PerformOperation(okPaste, {&data});
  EXPECT_EQ((std::vector<std::string>{Text(doc, 1), Text(doc, 2), Text(doc, 3)}),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(IsRowEndPar(doc, 4));
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc, true), before);
}
