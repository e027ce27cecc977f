// Converting notes between the two note stories, and the note texts kept in
// the order of their references.
#include <gtest/gtest.h>

#include <string>

#include "EditTestSupport.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/Notes.h"

using namespace edittest;

namespace {

class NotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallFieldWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
  }
};

void loadRtf(TDoc& doc, const std::string& body) {
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + body + "}";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
}

// The texts of a note story, in story order.
std::string storyTexts(TDoc& doc, std::int32_t story) {
  std::string out;
  if (doc.StoryParCounts[story] == 0) return out;
  for (std::int32_t p = doc.GetStoryFirstPar(story); p <= doc.GetStoryLastPar(story); ++p)
    for (char c : (out.empty() ? "" : "|") + Text(doc, p)) out += c == '\x11' ? '#' : c;
  return out;
}

TField* noteWithText(TDoc& doc, const std::string& text) {
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindNoteText && Text(doc, f->Range.StartPos.Par).find(text) != std::string::npos) return f;
  }
  return nullptr;
}

}  // namespace

TEST_F(NotesTest, ConvertedNotesChangeStoryStyleAndFollowTheirReferences) {
  TDoc doc(false);
  // Footnote a, endnote b, footnote c, in this order in the text.
  loadRtf(doc,
          "\\pard One{\\chftn{\\footnote\\pard{\\chftn} a}} two{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} b}} "
          "three{\\chftn{\\footnote\\pard{\\chftn} c}} end\\par");
  ASSERT_EQ(storyTexts(doc, StoryFootnotes), "# a|# c");
  ASSERT_EQ(storyTexts(doc, StoryEndnotes), "# b");
  TField* b = noteWithText(doc, " b");
  ASSERT_NE(b, nullptr);
  TList notes;
  notes.Add(b);
  const std::string before = DumpDocument(doc);
  doc.PerformOperation(okConvertNotes, {&notes});
  const std::string after = DumpDocument(doc);
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "# a|# b|# c");
  EXPECT_EQ(storyTexts(doc, StoryEndnotes), "");
  EXPECT_EQ(b->IsEndnote, 0);
  const TStyle* style = doc.Styles->GetStyle(doc.GetPar(b->Range.StartPos.Par)->ParFormat.StyleIndex);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(doc.Styles->IndexOfBuiltIn(bsFootnoteText), doc.GetPar(b->Range.StartPos.Par)->ParFormat.StyleIndex);
  EXPECT_EQ(doc.Caret.Par, b->Range.StartPos.Par);
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc), before);
  EXPECT_EQ(b->IsEndnote, 1);
  doc.RedoStep();
  EXPECT_EQ(DumpDocument(doc), after);

  // Both footnotes the other way: the endnotes story keeps text order.
  TList two;
  two.Add(noteWithText(doc, " a"));
  two.Add(noteWithText(doc, " c"));
  doc.PerformOperation(okConvertNotes, {&two});
  EXPECT_EQ(storyTexts(doc, StoryFootnotes), "# b");
  EXPECT_EQ(storyTexts(doc, StoryEndnotes), "# a|# c");
}
