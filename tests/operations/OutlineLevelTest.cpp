// Outline levels through heading styles (brought in when missing), sibling
// styles or the level alone.
#include <gtest/gtest.h>

#include "FormatTestSupport.h"
#include "document/model/DocServices.h"
#include "files/FileServices.h"
#include "operations/DocumentSettings.h"
#include "operations/Formatting.h"

using namespace edittest;
using formattest::UndoesAndRedoes;

namespace {

// Sets the outline level of the first paragraph in small documents and checks the style and level
// it ends up with. The tests build styles with addStyle, then run setLevel, which wraps
// SetOutlineLevel in an operation, through UndoesAndRedoes. The change is in place when that
// helper returns, so the checks after it read the new state. SetUp fills process-wide worker
// tables, and TearDown empties them for the next test.
class OutlineLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    SetApplyStyleWorker(nullptr);
    DocServices() = TDocServices{};
    SectionServices() = TSectionServices{};
    // Cleared here too, because a failed ASSERT leaves the import test before its own reset, and
    // the loader would keep returning a pointer to a destroyed document.
    FileServices().LoadTemplate = nullptr;
  }
};

// The new style goes last, so callers take Count() - 1 as its index. Levels count from 0 but
// heading ids from 1: "heading 3" has id 3 and level 2.
TStyle* addStyle(TDoc& doc, const std::string& name, std::int32_t builtIn, std::int32_t level) {
  auto* s = new TStyle(doc.Styles);
  s->Name = s->DisplayName = name;
  s->BasedOn = 0;
  s->BuiltInId = builtIn;
  s->ParFormat.OutlineLevel = level;
  doc.Styles->Add(s);
  doc.Styles->RenumberStyles();
  return s;
}

// The level set inside an operation of its own, as the outline commands do.
void setLevel(TDoc& doc, std::int32_t first, std::int32_t last, std::int32_t level) {
  auto* op = new TOperation(&doc, unFormatParagraph);
  doc.BeginOperation(op);
  SetOutlineLevel(doc, first, last, level);
  doc.EndOperation();
  // An empty operation is deleted here and leaves no undo step; one with content is handed to
  // CommitOperation.
  if (op->IsEmpty()) {
    delete op;
  } else {
    doc.CommitOperation(op);
  }
}

// The LoadTemplate lambda captures nothing, so it reaches the test's local template through this
// variable.
TDoc* templateDoc = nullptr;

}  // namespace

// A missing heading style comes from the template when it has one, else
// from the built-in styles; undo takes it out again.
TEST_F(OutlineLevel, MissingHeadingStyleIsImported) {
  for (bool fromTemplate : {false, true}) {
    SCOPED_TRACE(fromTemplate ? "from the template" : "built in");
    TDoc templ(false);
    Fill(templ, {"t"});
    TStyle* t3 = addStyle(templ, "heading 3", 3, 2);
    // Tells the two sources apart: the built-in heading 3 leaves its size at FormatUnset.
    t3->CharFormat.Size = 40;
    templateDoc = &templ;
    if (fromTemplate)
      FileServices().LoadTemplate = [](std::int32_t, bool& shared) {
        shared = true;
        return templateDoc;
      };
    TDoc doc(false);
    Fill(doc, {"title", "body"});
    addStyle(doc, "heading 1", 1, 0);
    doc.GetPar(0)->EditParFormat().StyleIndex = doc.Styles->Count() - 1;
    const std::int32_t styles = doc.Styles->Count();
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { setLevel(doc, 0, 0, 2); }));
    ASSERT_EQ(doc.Styles->Count(), styles + 1);
    const std::int32_t h3 = doc.Styles->IndexOfBuiltIn(3);
    ASSERT_GE(h3, 0);
    EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, h3);
    EXPECT_EQ(doc.GetPar(0)->ParFormat().OutlineLevel, 2);
    EXPECT_EQ(doc.Styles->GetStyle(h3)->CharFormat.Size, fromTemplate ? 40 : FormatUnset);
    doc.UndoStep(true);
    EXPECT_EQ(doc.Styles->Count(), styles);
    FileServices().LoadTemplate = nullptr;
  }
}

TEST_F(OutlineLevel, SiblingStylesAndLevelsAlone) {
  struct Case {
    const char* Name;
    bool SiblingExists;
    std::int32_t SiblingLevel;
    bool WantSibling;
  };
  const Case cases[] = {
      {"sibling with the level", true, 1, true},
      {"sibling with another level", true, 4, false},
      {"no sibling", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    Fill(doc, {"point", "body"});
    addStyle(doc, "Point 1", -1, 0);
    const std::int32_t one = doc.Styles->Count() - 1;
    if (c.SiblingExists) addStyle(doc, "Point 2", -1, c.SiblingLevel);
    doc.GetPar(0)->EditParFormat().StyleIndex = one;
    doc.GetPar(0)->EditParFormat().OutlineLevel = 0;
    EXPECT_TRUE(UndoesAndRedoes(doc, [&] { setLevel(doc, 0, 0, 1); }));
    EXPECT_EQ(doc.GetPar(0)->ParFormat().OutlineLevel, 1);
    // Level 1 is wanted: "Point 2" is taken when its own level is 1, but at level 4 the paragraph
    // stays in "Point 1" and only its level changes.
    EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, c.WantSibling ? doc.Styles->IndexOfName("Point 2") : one);
  }
}

TEST_F(OutlineLevel, BodyTextLeavesTheHeadingStyle) {
  TDoc doc(false);
  Fill(doc, {"title", "body"});
  addStyle(doc, "heading 1", 1, 0);
  doc.GetPar(0)->EditParFormat().StyleIndex = doc.Styles->Count() - 1;
  doc.GetPar(0)->EditParFormat().OutlineLevel = 0;
  // Level 9 is body text, so the paragraph drops back to style 0.
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { setLevel(doc, 0, 0, 9); }));
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, 0);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().OutlineLevel, 9);
}
