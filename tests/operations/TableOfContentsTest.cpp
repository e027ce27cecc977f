// Tables of contents built from the headings below the caret: entries in the
// TOC styles linked to bookmarks on the headings, page numbers as laid out,
// the table's own field and bookmark, rebuilding in place; every build undone
// and redone exactly.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "files/DocDump.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/StyleOperations.h"
#include "operations/TableOfContents.h"
#include "operations/TocStyles.h"

using namespace edittest;

namespace {

class TableOfContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterStyleWorkers();
    InstallFieldWorkers();
    RegisterFieldResultWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    FileServices().LoadTemplate = nullptr;
    FileServices().LoadNamedTemplate = nullptr;
  }
};

// Headings 1-4 of the style sheet and a body text style.
void loadTocRtf(TDoc& doc, const std::string& body) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}"
      "{\\s2 heading 2;}{\\s3 heading 3;}{\\s4 heading 4;}}" +
      body + "}";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
}

// Runs kind 38; undo must give the dump of before and redo that of after.
std::int32_t buildToc(TDoc& doc, TGenerateTOC_Options options, bool regenerate = false) {
  const std::string before = DumpWithFieldIndex(doc);
  std::uint8_t again = regenerate ? 1 : 0;
  const std::int32_t serial = doc.GetLastOperationSerial();
  doc.PerformOperation(okTableOfContents, {&options, &again});
  const std::string after = DumpWithFieldIndex(doc);
  if (doc.GetLastOperationSerial() == serial) {
    EXPECT_EQ(after, before);
    return 0;
  }
  const TTextPos caret = doc.Caret;
  doc.UndoStep(true);
  EXPECT_EQ(DumpWithFieldIndex(doc), before);
  doc.RedoStep();
  EXPECT_EQ(DumpWithFieldIndex(doc), after);
  doc.Caret = caret;
  return 1;
}

std::vector<std::string> parTexts(TDoc& doc, std::int32_t from, std::int32_t to) {
  std::vector<std::string> out;
  for (std::int32_t p = from; p <= to; ++p) {
    std::string t = Text(doc, p);
    for (char& c : t)
      if (c == '\t' || c == 9) c = '>';
    out.push_back(t);
  }
  return out;
}

std::vector<TField*> fieldsOf(TDoc& doc, std::uint8_t kind, std::uint8_t type) {
  doc.UpdateFieldIndex();
  std::vector<TField*> out;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind == kind && (kind != FieldKindCode || f->FieldType == type)) out.push_back(f);
  }
  return out;
}

std::int32_t builtInId(TDoc& doc, std::int32_t par) {
  const TStyle* s = doc.Styles->GetStyle(doc.GetPar(par)->ParFormat().StyleIndex);
  return s ? s->BuiltInId : -1;
}

// The page number (1-based) of a paragraph as laid out.
std::int32_t pageOf(TDoc& doc, std::int32_t par) {
  TTextPos pos{par, 0, 0, 0};
  LocatePos(doc, pos, false);
  return pos.Page + 1;
}

}  // namespace

TEST_F(TableOfContentsTest, EntriesFollowTheHeadingsWithTheirPages) {
  TDoc doc(false);
  loadTocRtf(doc,
          "\\pard\\s0 Preface\\par"
          "\\pard\\s1 Intro\\par"
          "\\pard\\s0 body\\par"
          "\\pard\\s2 Details\\tab more\\line end\\par"
          "\\pard\\s4 Too deep\\par"
          "\\pard\\s1\\par"
          "\\pard\\s0\\page Second page\\par"
          "\\pard\\s3 Last one\\par");
  doc.Caret = TTextPos{0, 0, 0, 0};
  TGenerateTOC_Options options;
  options.RightAlign = 1;
  options.TabLeader = 1;
  ASSERT_EQ(buildToc(doc, options), 1);
  // The table opens at the caret; the text it stood before follows an empty paragraph.
  EXPECT_EQ(parTexts(doc, 0, 3), (std::vector<std::string>{"Intro>1", "Details more end>1", "Last one>2", ""}));
  EXPECT_EQ(Text(doc, 4), "Preface");
  EXPECT_EQ(builtInId(doc, 0), bsToc1);
  EXPECT_EQ(builtInId(doc, 1), bsToc1 + 1);
  EXPECT_EQ(builtInId(doc, 2), bsToc1 + 2);
  // The page numbers are those of the laid-out headings.
  const std::int32_t intro = 5, last = 11;
  ASSERT_EQ(Text(doc, intro), "Intro");
  ASSERT_EQ(Text(doc, last), "Last one");
  EXPECT_EQ(pageOf(doc, intro), 1);
  EXPECT_EQ(pageOf(doc, last), 2);
  // One TOC field with its instruction and bookmark; each entry a link to its heading's bookmark.
  const std::vector<TField*> tocs = fieldsOf(doc, FieldKindCode, ftToc);
  ASSERT_EQ(tocs.size(), 1u);
  std::u16string instruction;
  BuildTocInstruction(options, instruction);
  EXPECT_EQ(tocs[0]->Instruction, instruction);
  EXPECT_NE(FindBookmark(doc, u"_Table_Of_Contents"), nullptr);
  const std::vector<TField*> links = fieldsOf(doc, FieldKindCode, ftHyperlink);
  ASSERT_EQ(links.size(), 3u);
  std::u16string target, bookmark, tip;
  ParseHyperlinkInstruction(links[0]->Instruction, target, bookmark, tip);
  const TField* mark = FindBookmark(doc, bookmark);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Range.StartPos.Par, intro);
  EXPECT_EQ(fieldsOf(doc, FieldKindCode, ftPageRef).size(), 3u);
  // The right tab of the page numbers, with the leader asked for.
  for (std::int32_t p = 0; p <= 2; ++p) EXPECT_FALSE(TocEntryNeedsTab(*doc.GetPar(p), 0x7FFFFF, 1)) << p;
}

TEST_F(TableOfContentsTest, NothingBelowTheCaretChangesNothing) {
  TDoc doc(false);
  loadTocRtf(doc, "\\pard\\s1 Title\\par\\pard\\s0 body\\par\\pard\\s0 end\\par");
  doc.Caret = TTextPos{1, 2, 0, 0};
  EXPECT_EQ(buildToc(doc, TGenerateTOC_Options{}), 0);
}

TEST_F(TableOfContentsTest, ABookmarkedHeadingKeepsItsBookmarkAndAnotherTableLimitsTheScan) {
  TDoc doc(false);
  loadTocRtf(doc,
          "\\pard\\s0 top\\par"
          "\\pard\\s1 {\\*\\bkmkstart mine}One{\\*\\bkmkend mine}\\par"
          "\\pard\\s0 middle\\par"
          "\\pard\\s1 Two\\par");
  // A table at "middle" takes "Two" only; one at the top then stops before it.
  doc.Caret = TTextPos{2, 0, 0, 0};
  TGenerateTOC_Options options;
  options.PageNum = 0;
  ASSERT_EQ(buildToc(doc, options), 1);
  EXPECT_EQ(Text(doc, 2), "Two");
  doc.Caret = TTextPos{0, 0, 0, 0};
  ASSERT_EQ(buildToc(doc, options), 1);
  EXPECT_EQ(parTexts(doc, 0, 1), (std::vector<std::string>{"One", ""}));
  const std::vector<TField*> links = fieldsOf(doc, FieldKindCode, ftHyperlink);
  ASSERT_EQ(links.size(), 2u);
  std::u16string target, bookmark, tip;
  ParseHyperlinkInstruction(links[0]->Instruction, target, bookmark, tip);
  EXPECT_EQ(bookmark, u"mine");
  EXPECT_NE(FindBookmark(doc, u"_Table_Of_Contents"), nullptr);
  EXPECT_NE(FindBookmark(doc, u"_Table_Of_Contents_2"), nullptr);
}

TEST_F(TableOfContentsTest, RebuildingKeepsTheInstructionAndTakesNewHeadings) {
  TDoc doc(false);
  loadTocRtf(doc, "\\pard\\s0 top\\par\\pard\\s1 One\\par\\pard\\s2 Sub\\par\\pard\\s0 end\\par");
  doc.Caret = TTextPos{0, 0, 0, 0};
  TGenerateTOC_Options options;
  options.Levels = 1;
  ASSERT_EQ(buildToc(doc, options), 1);
  EXPECT_EQ(parTexts(doc, 0, 1), (std::vector<std::string>{"One 1", ""}));
  // Rebuilt with other options: the old instruction stands (one level, numbers after a space).
  doc.Caret = TTextPos{0, 1, 0, 0};
  TGenerateTOC_Options other;
  other.Levels = 2;
  other.PageNum = 0;
  ASSERT_EQ(buildToc(doc, other, true), 1);
  const std::vector<TField*> tocs = fieldsOf(doc, FieldKindCode, ftToc);
  ASSERT_EQ(tocs.size(), 1u);
  std::u16string instruction;
  BuildTocInstruction(options, instruction);
  EXPECT_EQ(tocs[0]->Instruction, instruction);
  EXPECT_EQ(parTexts(doc, 0, 2), (std::vector<std::string>{"One 1", "", "top"}));
  EXPECT_EQ(FindBookmark(doc, u"_Table_Of_Contents_2"), nullptr);
}

namespace {

// A document of the given style sheet only.
std::unique_ptr<TDoc> styleDoc(const std::string& sheet, const std::string& body = "\\pard x\\par") {
  auto doc = std::make_unique<TDoc>(false);
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}" + sheet + "}" + body + "}";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  EXPECT_TRUE(LoadDocument(*doc, o));
  return doc;
}

std::int32_t leftIndentOf(TDoc& doc, std::int32_t builtIn) {
  const TStyle* s = doc.Styles->GetStyle(doc.Styles->IndexOfBuiltIn(builtIn));
  if (!s) return -1;
  TParFormat f;
  ResolveStyleFormat(*s, nullptr, &f, 0);
  return f.LeftIndent;
}

TDoc* namedTemplate = nullptr;
TDoc* defaultTemplate = nullptr;

}  // namespace

// The TOC styles: the chosen template's replace the document's, the default
// template only adds what is missing, and what no source holds follows the
// level above it, 240 twips further in.
TEST_F(TableOfContentsTest, TocStylesComeFromTheTemplatesThenFromTheLevelAbove) {
  auto chosen = styleDoc("{\\s1\\li720 toc 1;}");
  auto fallback = styleDoc("{\\s1\\li50 toc 1;}{\\s2\\li1000 toc 2;}");
  namedTemplate = chosen.get();
  defaultTemplate = fallback.get();
  FileServices().LoadNamedTemplate = [](const std::string& name, bool& shared) {
    shared = true;
    return name == "Mine.rtf" ? namedTemplate : nullptr;
  };
  FileServices().LoadTemplate = [](std::int32_t, bool& shared) {
    shared = true;
    return defaultTemplate;
  };
  auto made = styleDoc("{\\s1 heading 1;}{\\s2 heading 2;}{\\s3 heading 3;}{\\s9\\li100 toc 1;}",
                       "\\pard caret\\par\\pard\\s1 One\\par\\pard\\s2 Two\\par\\pard\\s3 Three\\par");
  TDoc& doc = *made;
  doc.ClearUndoHistory();
  ASSERT_EQ(leftIndentOf(doc, bsToc1), 100);
  TGenerateTOC_Options options;
  options.Template = "Mine.rtf";
  options.ShowTitle = 1;
  options.Title = u"Contents";
  ASSERT_EQ(buildToc(doc, options), 1);
  EXPECT_EQ(leftIndentOf(doc, bsToc1), 720);       // the chosen template's, replacing the document's
  EXPECT_EQ(leftIndentOf(doc, bsToc1 + 1), 1000);  // the default template's
  EXPECT_EQ(leftIndentOf(doc, bsToc1 + 2), 1240);  // made: the level above, further in
  const TStyle* title = doc.Styles->GetStyle(doc.Styles->IndexOfBuiltIn(bsTocTitle));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->CharFormat.Bold, 1);  // the built-in title
  EXPECT_EQ(doc.Styles->IndexOfBuiltIn(bsToc1 + 3), -1) << "only the levels taken";
}

TEST(TocStyles, ADefaultLevelFollowsTheLevelAboveOrTheFirstStyle) {
  auto doc = styleDoc("");
  TStyleList& sheet = *doc->Styles;
  sheet.GetStyle(0)->ParFormat.LeftIndent = 360;
  AddDefaultTocStyle(sheet, bsToc1 + 2);  // level 3 without level 2
  AddDefaultTocStyle(sheet, bsToc1 + 3);  // level 4 after level 3
  const std::int32_t three = sheet.IndexOfBuiltIn(bsToc1 + 2), four = sheet.IndexOfBuiltIn(bsToc1 + 3);
  ASSERT_GE(three, 0);
  ASSERT_GE(four, 0);
  EXPECT_EQ(leftIndentOf(*doc, bsToc1 + 2), 2 * 240 + 360);
  EXPECT_EQ(leftIndentOf(*doc, bsToc1 + 3), 3 * 240 + 360);
  EXPECT_EQ(sheet.GetStyle(three)->BasedOn, 0);
  EXPECT_EQ(sheet.GetStyle(four)->BasedOn, 0);
  EXPECT_EQ(sheet.GetStyle(three)->NextStyle, three);
  EXPECT_EQ(sheet.GetStyle(four)->NextStyle, four);
}

// Header and footer styles made from the built-in list get a centred stop at
// half and a right stop at the whole text width; a template's are taken as
// they are.
TEST_F(TableOfContentsTest, HeaderAndFooterStylesGetTheTextWidthsStops) {
  auto fallback = styleDoc("{\\s1\\li77 header;}");
  defaultTemplate = fallback.get();
  FileServices().LoadTemplate = [](std::int32_t, bool& shared) {
    shared = true;
    return defaultTemplate;
  };
  TDoc doc(false);
  loadTocRtf(doc, "\\paperw12240\\margl1800\\margr1440\\pard text\\par");
  ASSERT_EQ(doc.Styles->IndexOfBuiltIn(bsHeader), -1);
  auto* op = new TOperation(&doc, 0);
  doc.BeginOperation(op);
  EnsureHeaderFooterStyles(doc);
  doc.EndOperation();
  doc.CommitOperation(op);
  EXPECT_EQ(leftIndentOf(doc, bsHeader), 77);
  const TStyle* footer = doc.Styles->GetStyle(doc.Styles->IndexOfBuiltIn(bsFooter));
  ASSERT_TRUE(footer);
  const TTabTable* tabs = GetTabManager()->GetTable(footer->ParFormat.TabTable);
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_EQ(TabStopPosition(tabs->GetStop(0)), 4500);
  EXPECT_EQ(TabStopAlignment(tabs->GetStop(0)), taCenter);
  EXPECT_EQ(TabStopPosition(tabs->GetStop(1)), 9000);
  EXPECT_EQ(TabStopAlignment(tabs->GetStop(1)), taRight);
  EXPECT_EQ(TabStopLeader(tabs->GetStop(1)), 0);
}
