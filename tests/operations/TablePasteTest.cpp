// Pasting into tables: copied rows above the caret's row, copied text spread
// over selected cells; each paste undone and redone gives the dumps of
// before and after.
#include <gtest/gtest.h>

#include <functional>

#include "EditTestSupport.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "operations/Paste.h"
#include "operations/TableCreation.h"
#include "operations/TablePaste.h"
#include "operations/TableRows.h"

using namespace edittest;

namespace {

class TablePaste : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }

  static void InsertTable(TDoc& doc, std::int32_t par, std::int32_t rows, std::int32_t cols) {
    doc.Caret = TTextPos{par, 0, 0, 0};
    std::uint8_t join = 0;
    doc.PerformOperation(okInsertTable, {&rows, &cols, &join, nullptr});
  }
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
    ASSERT_NE(after, before);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, true), before);
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, true), after);
  }
  static std::vector<std::string> Texts(TDoc& doc) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out.push_back(Text(doc, i));
    return out;
  }
};

std::string rowsRtf(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
  for (const auto& [a, b] : rows)
    rtf += "\\trowd\\cellx1000\\cellx2000\\pard\\intbl " + a + "\\cell " + b + "\\cell\\row";
  return rtf + "\\pard\\par}";
}

}  // namespace

TEST_F(TablePaste, CopiedRowsGoAboveTheCaretsRow) {
  TDoc doc(false);
  Fill(doc, {"x", ""});
  InsertTable(doc, 1, 2, 2);  // rows at 1-3 and 4-6
  PutText(doc, 1, "t1");
  PutText(doc, 4, "t2");
  doc.Caret = TTextPos{4, 0, 0, 0};
  doc.Selection->Clear();
  Paste(doc, rowsRtf({{"a", "b"}, {"c", "d"}, {"e", "f"}}), pmPasteNewRows);
  const std::vector<std::string> expected = {"x", "t1", "", "", "a", "b", "", "c", "d", "", "e", "f", "", "t2", "", "", ""};
  EXPECT_EQ(Texts(doc), expected);
  for (std::int32_t p : {6, 9, 12, 15}) EXPECT_TRUE(IsRowEndPar(doc, p)) << p;
  EXPECT_TRUE(IsParInTable(doc, 4));
}

TEST_F(TablePaste, TabSeparatedTextFillsTheSelectedCellsAndRepeats) {
  for (const std::int32_t cells : {3, 5}) {
    TDoc doc(false);
    Fill(doc, {"x", ""});
    InsertTable(doc, 1, 1, cells);  // cells at 1..cells, row end after them
    PutText(doc, 2, "old");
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
  InsertTable(doc, 1, 2, 2);  // cells 1, 2 and 4, 5
  doc.Selection->SetFragment(1, 0, 5, 1);
  Paste(doc, rowsRtf({{"p", "q"}}), pmPasteIntoSelectedCells);
  EXPECT_EQ(Text(doc, 1), "p");
  EXPECT_EQ(Text(doc, 2), "q");
  EXPECT_EQ(Text(doc, 4), "p");
  EXPECT_EQ(Text(doc, 5), "q");
}
