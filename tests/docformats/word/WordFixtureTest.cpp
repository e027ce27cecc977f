// A Word document written by another program from a short source with one
// of each kind of content: its text, styles, notes, headers and footers,
// fields, bookmarks, lists, table rows and sections.
#include <gtest/gtest.h>

#include <string>

#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "files/FileServices.h"
#include "tests/docformats/DocFormatsTestSupport.h"
#include "tests/docformats/docx/DocxTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class WordFixture : public ::testing::Test {
 protected:
  docformatstest::TQuietScope scope;
  std::unique_ptr<TDoc> doc;
  void SetUp() override {
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    bool ok = false;
    doc = docformatstest::LoadFile((testsupport::SourceDir() / "tests/fixtures/doc-lo/features.doc").string(), &ok);
    ASSERT_TRUE(ok);
  }
  const TField* fieldOf(std::int32_t Kind, std::uint8_t Type = 255) const {
    for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
      const auto* f = doc->Fields->Get<TField>(i);
      if (f->Kind == Kind && (Type == 255 || f->FieldType == Type)) return f;
    }
    return nullptr;
  }
};

}  // namespace

TEST_F(WordFixture, TextAsTheOtherProgramGivesIt) {
  // features.txt less the list labels ("1. ") and the note mark ("note1"). The
  // other program wrote the symbol field as its result and the symbol's
  // character (U+F061), which its own text export leaves out.
  EXPECT_EQ(docxtest::StoryText(*doc, 0),
            "Styles and formatting\n"
            "Plain, bold, italic, underlined, red and Arial text.\n"
            "A quoted paragraph.\n"
            "Bookmarked words and a note# here.\n"
            "First item\n"
            "Second item\n"
            "A1\t\nB1\t\nC1\t\n\n"
            "A2\t\n\t\nC2\t\n\n"
            "Before the section break.\n"
            "A symbol: a\xEF\x81\xA1 and a date field 2026.\n");
  EXPECT_EQ(docxtest::StoryText(*doc, 1), "# The note's text.\n");
}

TEST_F(WordFixture, Structure) {
  ASSERT_EQ(doc->Sections->Count, 2);
  for (std::int32_t s = 0; s < 2; ++s) {
    const TSection* section = doc->Sections->Get<TSection>(s);
    EXPECT_NE(section->HeadersFooters[hfOddHeader], nullptr) << s;
    EXPECT_NE(section->HeadersFooters[hfOddFooter], nullptr) << s;
  }
  bool quote = false;
  for (std::int32_t i = 0; i < doc->Styles->Count(); ++i) quote = quote || doc->Styles->GetStyle(i)->Name == "Quote";
  EXPECT_TRUE(quote);
  const TField* mark = fieldOf(FieldKindBookmark);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Instruction, u"mark");
  const TField* note = fieldOf(FieldKindNoteReference);
  ASSERT_NE(note, nullptr);
  ASSERT_NE(note->NoteText, nullptr);
  EXPECT_NE(fieldOf(FieldKindCode, ftPage), nullptr);
  EXPECT_NE(fieldOf(FieldKindCode, ftDate), nullptr);
  ASSERT_EQ(doc->TableRows->Count, 2);
  const auto* first = doc->TableRows->Get<TTableRow>(0);
  const auto* second = doc->TableRows->Get<TTableRow>(1);
  EXPECT_EQ(GetTableRowCellCount(*first), 3);
  EXPECT_EQ(GetTableCellMerge(*first, 1), cmMergedFirst);
  EXPECT_EQ(GetTableCellMerge(*second, 1), cmMergedContinue);
  EXPECT_NE(doc->GetPar(4)->ParFormat().List, 0);
  EXPECT_EQ(doc->GetPar(4)->ParFormat().List, doc->GetPar(5)->ParFormat().List);
}
