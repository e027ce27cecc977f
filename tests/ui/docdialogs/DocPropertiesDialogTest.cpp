// The Document Properties dialog behind command 240: the five texts shown,
// edited and undone as one step; Cancel changes nothing.
#include "operations/SectionOperations.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/FileCommands.h"
#include "ui/dialogs/document/DocPropFrm.h"
#include "ui/dialogs/document/DocumentDialogs.h"
#include "ui/framework/controls/UnicodeEdits.h"

using namespace dlgtest;

namespace {

// Each test starts from a document whose title, author and comment are filled. Keywords are left
// out of the text, so they begin empty and undo must make them empty again.
class DocPropertiesDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    RegisterSectionWorkers();
    PlugFileCommands(Commands());
    InstallDocumentDialogs();
    Open("{\\info{\\title Old title}{\\author Ann}{\\doccomm Line one}}Text");
  }
};

}  // namespace

TEST_F(DocPropertiesDialog, OkChangesThePropertiesAsOneUndoStep) {
  ASSERT_TRUE(Enabled(CmdDocumentProperties));
  // Created before Run, which returns only when the modal dialog has been closed by this lambda.
  TModalDriver driver([](TForm& F) {
    auto& form = dynamic_cast<TDocPropertiesForm&>(F);
    EXPECT_EQ(form.TitleEdt->GetTextW(), u"Old title");
    EXPECT_EQ(form.AuthorEdt->GetTextW(), u"Ann");
    EXPECT_EQ(form.CommentMemo->GetTextW(), u"Line one");
    form.TitleEdt->SetTextW(u"Neue \u00dcberschrift");
    form.KeywordsEdt->SetTextW(u"alpha, beta");
    ClickRow(F, dbOK);
  });
  Run(CmdDocumentProperties);
  EXPECT_EQ(doc->Props.Title, u"Neue \u00dcberschrift");
  EXPECT_EQ(doc->Props.Keywords, u"alpha, beta");
  // The author was shown but not edited, so OK must write it back unchanged.
  EXPECT_EQ(doc->Props.Author, u"Ann");
  // Two properties were changed but a single step is undone. Were each property its own step, one
  // of the new values would still be there.
  doc->UndoStep(true);
  EXPECT_EQ(doc->Props.Title, u"Old title");
  EXPECT_EQ(doc->Props.Keywords, u"");
}

TEST_F(DocPropertiesDialog, CancelKeepsTheProperties) {
  TModalDriver driver([](TForm& F) {
    dynamic_cast<TDocPropertiesForm&>(F).TitleEdt->SetTextW(u"Changed");
    ClickRow(F, dbCancel);
  });
  Run(CmdDocumentProperties);
  EXPECT_EQ(doc->Props.Title, u"Old title");
  // Cancel must not leave even an empty step behind, which the unchanged title alone would not
  // show.
  EXPECT_FALSE(doc->CanUndo());
}
