// The Field dialog behind Insert Field (3630) and Modify Properties of
// fields (4930) on the headless back end: a page count inserted and undone,
// a note reference that makes "_Ref1" over the note's mark, two page
// references that keep their own bookmarks, and OK disabled without a note.
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "operations/Bookmarks.h"
#include "operations/DocumentSettings.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/dialogs/fields/FieldDialogs.h"
#include "ui/dialogs/fields/FieldFrm.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"

using namespace dlgtest;

namespace {

// Runs the field commands from command id to finished document. Each test opens an RTF text,
// creates a TModalDriver whose callback plays the user, and then runs the command. The driver has
// to exist first, because the command does not return while the modal form is open. Afterwards the
// results are read from the document's own field index through instructions().
constexpr TCommandId InsertField = 3630, ModifyField = 4930;
constexpr std::int32_t RowPageCount = 15, NoteRefRow = 24;

class FieldDialog : public TDialogTest {
 protected:
  // The tests reach the dialog only through command ids, so the workers, the commands and the
  // dialogs are all registered before a test body starts.
  void SetUp() override {
    TDialogTest::SetUp();
    RegisterBookmarkWorkers();
    RegisterFieldResultWorkers();
    RegisterDocumentSettingsWorkers();
    PlugInsertionCommands(Commands());
    PlugNavigationCommands(Commands());
    InstallFieldDialogs();
  }
  // The code fields of the document with their instructions.
  std::vector<std::u16string> instructions(std::uint8_t Type) {
    // The index is brought up to date first, since the command has just changed the text it
    // describes.
    doc->UpdateFieldIndex();
    std::vector<std::u16string> out;
    for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
      const TField* f = doc->Fields->Get<TField>(i);
      // The kind is tested along with the type, so that only code fields contribute an
      // instruction.
      if (f->Kind == FieldKindCode && f->FieldType == Type) out.push_back(f->Instruction);
    }
    return out;
  }
};

// A cast to a reference throws when another form is shown, so a wrong dialog cannot pass
// unnoticed.
TFieldForm& fieldForm(TForm& F) { return dynamic_cast<TFieldForm&>(F); }

// Sets the index and then calls the click handler by hand, which brings the option lists and the
// OK button in line with the row.
void chooseRow(TFieldForm& Form, std::int32_t Row) {
  Form.FieldLstBx->WriteItemIndex(Row);
  Form.FieldLstBxClick(nullptr);
}

}  // namespace

TEST_F(FieldDialog, InsertsAPageCountAsOneUndoStep) {
  Open("text");
  ASSERT_TRUE(Enabled(InsertField));
  TModalDriver driver([](TForm& F) {
    auto& form = fieldForm(F);
    chooseRow(form, RowPageCount);
    EXPECT_TRUE(form.NumFmtLstBx->ReadVisible());
    EXPECT_FALSE(form.StyleLstBx->ReadVisible());
    ClickRow(F, dbOK);
  });
  RunUndoable(InsertField);
  // This row has no default numbering entry, so the untouched first format is written out as "\*
  // Arabic".
  EXPECT_EQ(instructions(ftNumPages), std::vector<std::u16string>{u"NUMPAGES \\* Arabic \\* MERGEFORMAT"});
}

TEST_F(FieldDialog, ANoteReferenceBookmarksTheNotesMark) {
  Open("a{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} A rather long note text that goes on}b");
  Caret(0, 0);
  TModalDriver driver([](TForm& F) {
    auto& form = fieldForm(F);
    chooseRow(form, NoteRefRow);
    // An ASSERT in the callback leaves only the callback, not the test. It guards the reading of
    // item 0 below.
    ASSERT_EQ(form.FootnoteLstBx->Items->GetCount(), 1);
    // rfind with position 0 tests for a prefix. The page note that follows is left out of the
    // comparison.
    EXPECT_EQ(form.FootnoteLstBx->Items->Get(0).rfind("A rather long note text ...", 0), 0u)
        << form.FootnoteLstBx->Items->Get(0);
    // Without a chosen note OK waits.
    form.FootnoteLstBx->WriteItemIndex(-1);
    // The row stays the same. The handler is called again only to work out anew whether OK is
    // enabled.
    form.FieldLstBxClick(nullptr);
    EXPECT_FALSE(form.Buttons->ButtonsByKind[dbOK]->ReadEnabled());
    form.FootnoteLstBx->WriteItemIndex(0);
    form.FieldLstBxClick(nullptr);
    ClickRow(F, dbOK);
  });
  Run(InsertField);
  ASSERT_NE(FindBookmark(*doc, u"_Ref1"), nullptr);
  // "\f" is there because formatting is on by default, while "\h" would need the link option.
  EXPECT_EQ(instructions(ftNoteRef), std::vector<std::u16string>{u"NOTEREF \"_Ref1\" \\f \\* MERGEFORMAT"});
}

TEST_F(FieldDialog, TwoPageReferencesKeepTheirOwnBookmarks) {
  // Four backslashes in the literal are two in the RTF, which reads them as one, so the
  // instruction holds "\* MERGEFORMAT".
  Open("{\\*\\bkmkstart First}x{\\*\\bkmkend First} {\\*\\bkmkstart Second}y{\\*\\bkmkend Second} "
       "{\\field{\\*\\fldinst PAGEREF \"First\" \\\\* MERGEFORMAT}{\\fldrslt 1}} "
       "{\\field{\\*\\fldinst PAGEREF \"Second\" \\\\* MERGEFORMAT}{\\fldrslt 1}} end");
  Select(0, 0, 0, doc->GetPar(0)->GetLength() - 1);
  // Fills the faRequested list with the page references in the selection. It runs before
  // ModifyField is checked and started, and the count of 2 proves that both fields were caught.
  CollectFieldsAtSelection(*doc, ftPageRef);
  ASSERT_EQ(doc->FieldLists[faRequested]->Count, 2) << Dump();
  ASSERT_TRUE(Enabled(ModifyField));
  TModalDriver driver([](TForm& F) {
    auto& form = fieldForm(F);
    EXPECT_EQ(form.FieldLstBx->ReadItemIndex(), 21);
    EXPECT_EQ(form.BookmarkLstBx->ReadItemIndex(), -1);  // they differ
    // One change in the dialog reaches both fields, while the unchosen bookmark leaves each its
    // own name: "First" and "Second" both gain "\h".
    form.HyperlinkChkBx->WriteChecked(true);
    ClickRow(F, dbOK);
  });
  Run(ModifyField);
  EXPECT_EQ(instructions(ftPageRef), (std::vector<std::u16string>{u"PAGEREF \"First\" \\h \\* MERGEFORMAT",
                                                                 u"PAGEREF \"Second\" \\h \\* MERGEFORMAT"}));
}

TEST_F(FieldDialog, TheDateStyleAndNoteReferenceRowsLookAsReviewed) {
  Open("One{\\chftn{\\footnote \\chftn A note}} two");
  // The creation date's row shows the document's own date, not today's.
  constexpr std::int32_t RowDate = 10, RowStyleRef = 22;
  // A fixed value keeps the picture the same from one day to the next.
  doc->Props.Created = 43904.5;  // 14 March 2020, noon
  const struct {
    std::int32_t Row;
    const char* Image;
  } cases[] = {{RowDate, "field-dialog-date.png"},
               {RowStyleRef, "field-dialog-style-reference.png"},
               {NoteRefRow, "field-dialog-note-reference.png"}};
  for (const auto& c : cases) {
    // Each case gets a driver of its own, which ends with the loop pass. Capturing by reference
    // works because Run returns before c goes out of scope.
    TModalDriver driver([&](TForm& F) {
      chooseRow(fieldForm(F), c.Row);
      ExpectLooks(F, c.Image);
      // Cancel inserts nothing, so the next case starts from the same document.
      ClickRow(F, dbCancel);
    });
    Run(InsertField);
  }
}
