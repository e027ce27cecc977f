// The load driver's caret, view and template steps, and the save driver's
// rules for the clip library, the clipboard history, print preview and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "tests/files/rtf/RtfTestSupport.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using rtftest::Load;

namespace {

// The message box host, the file services and the DOC writer are shared by the whole process.
// SetUp installs a quiet host and fresh services, and TearDown puts back the earlier host, default
// services and no DOC writer, so a hook set by one test is not called in the next.
class DriverSteps : public ::testing::Test {
 protected:
  rtftest::TQuietHost host;
  TMessageBoxHost* previous = nullptr;
  fs::path dir;
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    dir = testsupport::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    recent.clear();
  }
  void TearDown() override {
    FileServices() = TFileServices{};
    SetDocWriter(dfDoc, nullptr);
    SetMessageBoxHost(previous);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    // The name may contain a folder, as "clips/.keep" does, so the parent folder is made first.
    fs::create_directories(p.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // Static because addRecent is called as a plain function without a fixture object. The list
  // therefore outlives a test, and SetUp empties it.
  static inline std::vector<std::string> recent;
  static void addRecent(const std::string& name) { recent.push_back(name); }
  // Saves the whole main text as plain text into File.
  static std::int32_t saveText(TDoc& doc, const std::string& file, std::int32_t flags = 0) {
    TDocSavingOptions o;
    o.Format = dfText;
    o.Flags = flags;
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    // Only the end of the range is set: the last paragraph of the main story, at its full length.
    // The start keeps its default.
    o.Range.EndPos.Par = last;
    o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
    doc.FileName = file;
    return SaveDocument(doc, o);
  }
};

// Builds a one-paragraph document without a reader. The text is followed by a paragraph mark
// record, and RebuildCharText then brings the character text in line with the content. Modified is
// set so that a save that clears it can be told from one that leaves it.
std::unique_ptr<TDoc> textDoc(const char* text) {
  auto doc = std::make_unique<TDoc>(true);
  TPar* par = doc->GetPar(0);
  par->Content.AppendString(text);
  AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
  par->RebuildCharText();
  doc->Modified = 1;
  return doc;
}

}  // namespace

// A stored caret outside the text is pulled back into it. The text has paragraphs 0 and 1, so
// paragraph 9 becomes 1; "One" has three characters, so offset 99 becomes 3, just before the
// paragraph mark.
TEST_F(DriverSteps, CaretIsRestoredWithinTheTextAndPagesAreReset) {
  FileServices().RestoreCursor = true;
  // This is a format string for snprintf: the two %d take the paragraph and the offset of each
  // case.
  const std::string rtf = "{\\rtf1\\ansi\\dskparnr%d\\dskcharnr%d One\\par Two\\par}";
  struct Case {
    int par, offset, wantPar, wantOffset;
  } cases[] = {{1, 2, 1, 2}, {9, 0, 1, 0}, {0, 99, 0, 3}};
  for (const Case& k : cases) {
    char text[200];
    std::snprintf(text, sizeof text, rtf.c_str(), k.par, k.offset);
    auto doc = Load(text);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Caret.Par, k.wantPar) << k.par << "," << k.offset;
    EXPECT_EQ(doc->Caret.Offset, k.wantOffset) << k.par << "," << k.offset;
    EXPECT_GT(doc->PageExtent[peWidth], 0);  // the pages were reset
  }
  // With the option off, a stored position that lies inside the text is ignored as well, and the
  // caret stays at the start.
  FileServices().RestoreCursor = false;
  auto doc = Load("{\\rtf1\\ansi\\dskparnr1\\dskcharnr2 One\\par Two\\par}");
  EXPECT_EQ(doc->Caret.Par, 0);
  EXPECT_EQ(doc->Caret.Offset, 0);
}

TEST_F(DriverSteps, ProgressShowsTheShortenedName) {
  static std::string shown;
  shown.clear();
  // SetUp makes the services quiet; this test needs the progress hook to be called, so it turns
  // that off again.
  FileServices().Quiet = false;
  FileServices().BeginProgress = [](std::int64_t, const std::string& Text) { shown = Text; };
  FileServices().ShortenFileName = [](const std::string&) { return std::string("...\\short.txt"); };
  TDoc doc(true);
  TDocOpeningOptions o;
  o.FileName = write("a-long-name.txt", "text");
  ASSERT_TRUE(LoadDocument(doc, o));
  CloseDocumentFile(doc);
  EXPECT_EQ(shown, "Loading document \"...\\short.txt\" ...");
}

TEST_F(DriverSteps, TextTakesTheTemplatesLanguage) {
  // The hook lambda captures nothing, so the language for the current pass reaches it through a
  // static.
  static std::int32_t language = 0;
  FileServices().LoadTemplate = [](std::int32_t, bool& Owned) -> TDoc* {
    Owned = false;
    auto* t = new TDoc(true);
    t->DocCharFormat.Language = language;
    return t;
  };
  const std::string file = write("t.txt", "text");
  // The second pass, with language 0, is the counter-check: the paragraph must then hold no
  // <22:1036> record. Comparing two booleans below tests presence and absence with one line.
  for (std::int32_t lang : {1036, 0}) {
    language = lang;
    TDoc doc(true);
    TDocOpeningOptions o;
    o.FileName = file;
    ASSERT_TRUE(LoadDocument(doc, o));
    CloseDocumentFile(doc);
    EXPECT_EQ(doc.DocCharFormat.Language, lang);
    const std::string stream = rtftest::Stream(doc.GetPar(0));
    EXPECT_EQ(stream.find("<22:1036>") != std::string::npos, lang == 1036) << stream;
  }
}

TEST_F(DriverSteps, ClipLibraryAndClipboardHistorySaves) {
  FileServices().AddRecentFile = addRecent;
  static std::string library, own;
  // The folder name ends with a slash, so that a file name can be appended to it directly.
  library = (dir / "clips").string() + "/";
  own = (dir / "history.rtf").string();
  FileServices().ClipLibraryFolder = [] { return library; };
  FileServices().ClippyBankFileName = [] { return own; };
  // Writing a file inside "clips" is what creates the library folder; the empty history.rtf
  // likewise makes the history's own file exist before the save.
  write("clips/.keep", "");
  write("history.rtf", "");

  // Into the clip library: saved, but the document stays untitled and off the recent list.
  auto clip = textDoc("clip");
  ASSERT_EQ(saveText(*clip, library + "c.txt"), 0);
  EXPECT_EQ(clip->Untitled, 1);
  EXPECT_EQ(clip->Modified, 0);
  EXPECT_TRUE(recent.empty());
  // Anywhere else: titled and remembered.
  auto plain = textDoc("plain");
  ASSERT_EQ(saveText(*plain, (dir / "p.txt").string()), 0);
  EXPECT_EQ(plain->Untitled, 0);
  ASSERT_EQ(recent.size(), 1u);

  // The clipboard history to its own file: saved state, not remembered.
  recent.clear();
  auto history = textDoc("history");
  history->IsClippyBank = 1;
  // Saved with soCopy in both history cases, so the target name alone decides: its own file clears
  // Modified, while another file leaves it set and goes on the recent list.
  ASSERT_EQ(saveText(*history, own, soCopy), 0);
  EXPECT_EQ(history->Modified, 0);
  EXPECT_TRUE(recent.empty());
  // ... to another file: remembered, still modified.
  history->Modified = 1;
  ASSERT_EQ(saveText(*history, (dir / "other.txt").string(), soCopy), 0);
  EXPECT_EQ(history->Modified, 1);
  EXPECT_EQ(recent.size(), 1u);
}

TEST_F(DriverSteps, PrintPreviewIsWrittenWithTheNormalZoom) {
  static std::int32_t seen = 0;
  // The writer produces nothing and only notes the zoom the document has at the moment of writing.
  SetDocWriter(dfDoc, [](TSaveContext& c) {
    seen = c.Doc->Zoom;
    return 0;
  });
  DocServices().PreviewZoom = [](std::int32_t& Zoom, std::int32_t& Mode) {
    Zoom = 40;
    Mode = zmFixed;
  };
  auto doc = textDoc("x");
  doc->Zoom = 40;
  // SavedZoom holds the zoom from before the preview. The writer must see 120, and after the save
  // the document must be back at the preview's 40.
  doc->SavedZoom[0] = 120;
  doc->SavedZoom[1] = zmFixed;
  doc->PrintPreview = 1;
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &out;
  o.Format = dfDoc;
  o.Range.EndPos.Offset = doc->GetPar(0)->GetLength();
  EXPECT_EQ(SaveDocument(*doc, o), 0);
  // TearDown resets the file services but not the document services, so this hook has to be
  // removed here.
  DocServices().PreviewZoom = nullptr;
  EXPECT_EQ(seen, 120);
  EXPECT_EQ(doc->Zoom, 40);
}

TEST_F(DriverSteps, TableRangesFieldsAndCellBoundaries) {
  auto doc = Load(
      "{\\rtf1\\ansi\\paperw12240\\margl1440\\margr1440{\\*\\bkmkstart e}{\\*\\bkmkend e}\\par" +
      testsupport::RtfTableRows({{"A", "B{\\*\\bkmkstart b}x{\\*\\bkmkend b}"}}, 2000) + "}");
  ASSERT_TRUE(doc);
  std::int32_t cellPar = -1;
  for (std::int32_t p = 0; p < doc->GetParCount(); ++p)
    if (IsParInTable(*doc, p)) {
      cellPar = p;
      break;
    }
  // The empty paragraph with bookmark "e" comes before the table, so the first table paragraph
  // cannot be paragraph 0.
  ASSERT_GT(cellPar, 0);
  TFragment cell;
  GetCellRange(*doc, cellPar, cell);
  // Three ranges around one cell: within its text, from its start up to the cell's end position,
  // and from the paragraph before the table. Reaching the cell's end already counts as leaving it.
  TFragment inside{{cellPar, 0}, {cellPar, 1}};
  TFragment whole{{cellPar, 0}, cell.EndPos};
  TFragment outside{{0, 0}, {cellPar, 1}};
  EXPECT_FALSE(RangeLeavesCell(*doc, inside));
  EXPECT_TRUE(RangeLeavesCell(*doc, whole));
  EXPECT_TRUE(RangeLeavesCell(*doc, outside));

  std::vector<TField*> marks;
  for (std::int32_t i = 0; i < doc->Fields->Count; ++i) marks.push_back(doc->Fields->Get<TField>(i));
  ASSERT_EQ(marks.size(), 2u);
  // The order of the two fields in the list is not relied on; each is picked by its name.
  EXPECT_TRUE(FieldInEmptyParagraph(*doc, marks[0]->Instruction == u"e" ? marks[0] : marks[1]));
  EXPECT_FALSE(FieldInEmptyParagraph(*doc, marks[0]->Instruction == u"b" ? marks[0] : marks[1]));

  // A save spreads rows without boundaries over the text width.
  TTableRow* row = GetTableRow(*doc, cellPar);
  ASSERT_TRUE(row);
  TableCellValue(*row, 0, tcRight) = BoundaryUnset;
  TableCellValue(*row, 1, tcRight) = BoundaryUnset;
  // This writer reports success without writing, since the test looks at what the save does to the
  // row. The right edges must be set afterwards, with cell 1 ending to the right of cell 0.
  SetDocWriter(dfDoc, [](TSaveContext&) { return 0; });
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &out;
  o.Format = dfDoc;
  o.Range.EndPos.Par = doc->GetStoryLastPar(StoryMain);
  o.Range.EndPos.Offset = doc->GetPar(o.Range.EndPos.Par)->GetLength();
  ASSERT_EQ(SaveDocument(*doc, o), 0);
  EXPECT_NE(GetTableCellRight(*row, 0), BoundaryUnset);
  EXPECT_GT(GetTableCellRight(*row, 1), GetTableCellRight(*row, 0));
}

// Marks after the last paragraph mark open an empty paragraph that the load
// drops: a bookmark there ends the text before it (it was lost, and its field
// never freed).
TEST_F(DriverSteps, ABookmarkAfterTheLastParagraphMarkEndsTheText) {
  auto doc = Load("{\\rtf1 text\\par {\\*\\bkmkstart end}{\\*\\bkmkend end}}");
  ASSERT_EQ(doc->GetParCount(), 1);
  // Marking the index stale makes the update rebuild it, so the bookmark has to be found in the
  // paragraph itself.
  doc->SetFlag(mfFieldIndexStale, true);
  doc->UpdateFieldIndex();
  ASSERT_EQ(doc->Fields->Count, 1);
  const auto* bookmark = doc->Fields->Get<TField>(0);
  EXPECT_EQ(bookmark->Kind, FieldKindBookmark);
  EXPECT_EQ(FindBookmark(*doc, u"end"), bookmark);
  // The bookmark sits at the end of the text, before the paragraph mark.
  EXPECT_EQ(bookmark->Range.StartPos.Par, 0);
  // "text" fills offsets 0 to 3, so offset 4 is the place of the paragraph mark, shown as \x02 in
  // the character text.
  EXPECT_EQ(bookmark->Range.StartPos.Offset, 4);
  EXPECT_EQ(std::string(doc->GetPar(0)->CharText().View()), "text\x02");
}
