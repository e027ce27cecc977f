// The table templates read from the user's "Default Table.rtf".
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/ui/Folders.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/TableGeometry.h"
#include "files/LoadDriver.h"
#include "operations/TableTemplates.h"
#include "tests/support/TestSupport.h"

namespace {

// Two tables; only the first one's rows are templates.
const char* const twoTables =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n"
    "\\pard Intro\\par\n"
    "\\trowd\\cellx2000\\cellx5000\n"
    "\\pard\\intbl\\qc{\\b A}\\cell\\pard\\intbl B\\cell\\row\n"
    "\\trowd\\cellx2000\\cellx5000\n"
    "\\pard\\intbl C\\cell\\pard\\intbl D\\cell\\row\n"
    "\\pard Between\\par\n"
    "\\trowd\\cellx1000\n"
    "\\pard\\intbl X\\cell\\row\n"
    "\\pard After\\par}";

// Points the program's folders at a temporary directory through the portable installation setting,
// so the loader looks for "Default Table.rtf" where the test writes it. A test therefore writes
// its file before it loads the templates.
class TableTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testsupport::TempDir("table-templates");
    SetPortableInstallation(true, folder.string());
  }
  void TearDown() override {
    SetPortableInstallation(false, "");
    // Drops the whole service table, because one test installs a lookup that returns a document
    // living on that test's stack.
    DocServices() = TDocServices{};
  }
  void write(const std::string& Name, const std::string& Text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(folder / Name, std::ios::binary) << Text;
  }
  std::filesystem::path folder;
};

TEST_F(TableTemplates, RowsAndCellFormatsOfTheFirstTable) {
  write("Default Table.rtf", twoTables);
  TTableTemplates t;
  LoadTableTemplates(t, true);
  ASSERT_EQ(t.Rows.size(), 2u);
  EXPECT_EQ(t.Rows[0]->Values[trCellCount], 2);
  EXPECT_EQ(TableCellValue(*t.Rows[0], 1, tcRight), 5000);
  ASSERT_EQ(t.CellFormats.size(), 2u);
  ASSERT_EQ(t.CellFormats[0].size(), 2u);
  ASSERT_EQ(t.CellFormats[1].size(), 2u);
  // Indexed by row, then cell: [0][0] is "A" with its centring and bold, [0][1] is "B" after a new
  // \pard and outside the bold group, so neither carries over.
  EXPECT_EQ(t.CellFormats[0][0].CharFormat.Bold, 1);
  EXPECT_EQ(t.CellFormats[0][0].ParFormat.Alignment, 1);  // centred
  EXPECT_EQ(t.CellFormats[0][1].CharFormat.Bold, 0);
  EXPECT_EQ(t.CellFormats[0][1].ParFormat.Alignment, 0);

  // Without cell formats only the rows are read.
  LoadTableTemplates(t, false);
  // The same object is loaded twice: rows are replaced rather than appended (2, not 4), and the
  // formats of the first load go.
  EXPECT_EQ(t.Rows.size(), 2u);
  EXPECT_TRUE(t.CellFormats.empty());
}

TEST_F(TableTemplates, NoFileOrNoTableGivesNoRows) {
  // The null entry writes no file; the last one breaks off inside a row definition, before any
  // cell.
  for (const char* content : {static_cast<const char*>(nullptr), "", "plain text, no table", "{\\rtf1 \\trowd"}) {
    std::filesystem::remove(folder / "Default Table.rtf");
    if (content) write("Default Table.rtf", content);
    TTableTemplates t;
    LoadTableTemplates(t, true);
    EXPECT_TRUE(t.Rows.empty()) << (content ? content : "(no file)");
    EXPECT_TRUE(t.CellFormats.empty());
  }
}

TEST_F(TableTemplates, AnOpenDocumentOfThatNameIsUsedAsItIs) {
  static TDoc* open;
  write("elsewhere.rtf", twoTables);
  TDoc doc(true);
  TDocOpeningOptions o;
  o.FileName = (folder / "elsewhere.rtf").string();
  ASSERT_TRUE(LoadDocument(doc, o));
  CloseDocumentFile(doc);
  open = &doc;
  static std::string asked;
  DocServices().FindOpenDocument = [](const std::string& Name) -> TDoc* {
    asked = Name;
    return open;
  };
  TTableTemplates t;
  LoadTableTemplates(t, false);  // no file of that name exists
  EXPECT_EQ(t.Rows.size(), 2u);
  // The rows can have come only from the document the lookup returned.
  EXPECT_EQ(std::filesystem::path(asked).filename(), "Default Table.rtf");
}

}  // namespace
