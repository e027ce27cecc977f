// The menu rules' questions about the target document, answered from a
// small document: notes, fields and links at the selection, the caret's
// note story, section break, paragraph spacing and pictures.
#include "document/layout/Layout.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/MenuBinding.h"
#include "ui/shell/MainMenus.h"

using cmdtest::TCommandTest;

namespace {

class MenuQueryAnswersTest : public TCommandTest {
 protected:
  void SetUp() override {
    TCommandTest::SetUp();
    FillDocumentMenuQueries(q);
  }
  void CaretTo(std::int32_t Par, std::int32_t Offset) {
    Caret(Par, Offset);
    MoveCaretTo(*doc, Par, Offset, PlaceCaretCollapse, 0);
  }
  TMenuQueries q;
};

// Paragraph 0: "a" with a footnote, a link "link", a DATE field, spaced 240
// before and 120 after, then a section break; paragraph 1 "end"; the note's
// paragraph follows the main story.
const char* const fixture =
    "\\pard\\sb240\\sa120 a{\\chftn{\\footnote \\chftn the note}} "
    "{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt link}} "
    "{\\field{\\*\\fldinst DATE}{\\fldrslt today}}\\sect\\pard end";

TEST_F(MenuQueryAnswersTest, AnswersFollowTheSelectionAndTheCaret) {
  Open(fixture);
  // Nothing selected at the start: no note, link or field.
  CaretTo(1, 1);
  EXPECT_EQ(q.NotesAtSelection(false), 0);
  EXPECT_EQ(q.HyperlinksAtSelection(), 0);
  std::int32_t count = -1;
  EXPECT_EQ(q.FieldAtSelection(count), "");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(q.FirstFieldCode(), -1);
  EXPECT_EQ(q.SectionBreakKind(), -1);  // "end" ends in no section break
  // The whole first paragraph.
  Select(0, 0, 0, doc->GetPar(0)->GetLength() - 1);
  EXPECT_EQ(q.NotesAtSelection(false), 1);
  EXPECT_EQ(q.NotesAtSelection(true), 0);
  EXPECT_EQ(q.HyperlinksAtSelection(), 1);
  q.FieldAtSelection(count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(q.FirstFieldCode(), ftHyperlink);  // the link comes first
  EXPECT_EQ(q.ObjectsSelected(false), 0);
  // The caret's paragraph: its spacing and the break it ends in.
  CaretTo(0, 0);
  std::int32_t before = 0, after = 0;
  q.ParagraphSpacing(before, after);
  EXPECT_EQ(before, 240);
  EXPECT_EQ(after, 120);
  auto* section = dynamic_cast<TSection*>(doc->GetPar(0)->GetSectionBreak());
  ASSERT_NE(section, nullptr);
  for (std::uint8_t kind : {bkContinuous, bkEvenPage}) {
    section->SectFormat.BreakKind = kind;
    EXPECT_EQ(q.SectionBreakKind(), kind);
  }
  // In the note, and not in an endnote.
  EXPECT_FALSE(q.CaretInNote(false));
  const std::int32_t notePar = doc->GetParCount() - 1;
  ASSERT_EQ(doc->GetStoryOfPar(notePar), StoryFootnotes);
  CaretTo(notePar, 1);
  EXPECT_TRUE(q.CaretInNote(false));
  EXPECT_FALSE(q.CaretInNote(true));
  // Without a document every answer is the empty one.
  Close();
  EXPECT_EQ(q.NotesAtSelection(false), 0);
  EXPECT_FALSE(q.CaretInNote(false));
  EXPECT_EQ(q.TableSelectionKind(), 0);
  EXPECT_EQ(q.SectionBreakKind(), -1);
}

}  // namespace
