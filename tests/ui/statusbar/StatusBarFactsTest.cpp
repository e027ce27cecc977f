// What the status bar reads of a document: the caret's line on its page or
// in the document, the language at the caret or of a selection, bookmarks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/shell/StatusBarHooks.h"

namespace {

class StatusBarFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    RegisterDocumentFormats();
    FileServices().Quiet = true;
  }
  // Wraps Body in a minimal RTF document with font 0 defined, loads it from memory and lays it
  // out. The caret facts need the pages, so a document without pagination would be no use to the
  // tests.
  std::unique_ptr<TDoc> Load(const std::string& Body) {
    const std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + Body + "}";
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    // Points into the local text, which therefore has to live until LoadDocument has returned.
    o.Data = text.data();
    o.Size = static_cast<std::int32_t>(text.size());
    o.Format = dfRtf;
    EXPECT_TRUE(LoadDocument(*doc, o));
    PaginateIfNeeded(*doc);
    return doc;
  }
};

// Each paragraph is short enough for one line, so paragraph index n is line n + 1 of the text; 120
// of them at 12 points run past the first page.
std::string paragraphs(int Count) {
  std::string s;
  for (int i = 0; i < Count; ++i) s += "\\pard\\f0\\fs24 Line " + std::to_string(i) + "\\par ";
  return s;
}

}  // namespace

TEST_F(StatusBarFactsTest, TheCaretLineCountsOnItsPageOrFromTheStart) {
  auto doc = Load(paragraphs(120));
  doc->ViewMode = vmPrintLayout;
  std::int32_t top = 0, onPage = 0, inDoc = 0;
  MoveCaretTo(*doc, 0, 0, 0, 0);
  CaretLineFacts(*doc, top, onPage, inDoc);
  EXPECT_EQ(onPage, 1);
  EXPECT_NEAR(top, doc->GetSectionOfPar(0)->PageParams.TopMargin, 20);
  MoveCaretTo(*doc, 3, 0, 0, 0);
  CaretLineFacts(*doc, top, onPage, inDoc);
  EXPECT_EQ(onPage, 4);
  // The first paragraph of the second page is its line 1.
  std::int32_t second = -1;
  // Caret.Page counts from 0, so 1 is the second page. The loop ends without another move, which
  // leaves the caret on the paragraph found for the check below.
  for (std::int32_t p = 0; p < doc->GetParCount() && second < 0; ++p) {
    MoveCaretTo(*doc, p, 0, 0, 0);
    if (doc->Caret.Page == 1) second = p;
  }
  ASSERT_GT(second, 0);
  CaretLineFacts(*doc, top, onPage, inDoc);
  EXPECT_EQ(onPage, 1);
  MoveCaretTo(*doc, second + 2, 0, 0, 0);
  CaretLineFacts(*doc, top, onPage, inDoc);
  EXPECT_EQ(onPage, 3);

  // Draft views count from the start of the text.
  doc->ViewMode = vmDraft;
  CaretLineFacts(*doc, top, onPage, inDoc);
  EXPECT_EQ(inDoc, second + 3);
}

TEST_F(StatusBarFactsTest, LanguageAndBookmarks) {
  // 1031 is German and 1033 English (United States). The test compares the names only with each
  // other, not with fixed texts.
  auto doc = Load("\\pard\\f0\\lang1031 Guten Tag\\par\\pard\\lang1033 Good day\\par");
  MoveCaretTo(*doc, 0, 2, 0, 0);
  const std::string german = CaretLanguageName(*doc);
  MoveCaretTo(*doc, 1, 2, 0, 0);
  const std::string english = CaretLanguageName(*doc);
  EXPECT_FALSE(german.empty());
  EXPECT_FALSE(english.empty());
  EXPECT_NE(german, english);
  // A selection over both languages names none.
  doc->Selection->SetFragment(0, 1, 1, 3);
  EXPECT_EQ(CaretLanguageName(*doc), "");
  EXPECT_FALSE(DocHasBookmarks(*doc));

  auto marked = Load("\\pard {\\*\\bkmkstart here}Text{\\*\\bkmkend here}\\par");
  EXPECT_TRUE(DocHasBookmarks(*marked));
}
