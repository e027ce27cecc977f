// What the small table dialogs look like, on the headless back end with the
// pinned fonts, compared with reviewed images (QUILLORA_UPDATE_GOLDEN=1
// writes them anew).
#include <functional>

#include "core/settings/Options.h"
#include "operations/TableConversion.h"
#include "operations/TableMerging.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/TableCommands.h"
#include "ui/dialogs/tables/DelCells.h"
#include "ui/dialogs/tables/InsCells.h"
#include "ui/dialogs/tables/InsTable.h"
#include "ui/dialogs/tables/SplitCells.h"
#include "ui/dialogs/tables/TableDialogs.h"
#include "ui/dialogs/tables/TableToText.h"
#include "tests/support/TableHelpers.h"

using namespace dlgtest;

namespace {

class TableFormImages : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedInternal = Options.Internal;
    RegisterTableConversionWorkers();
    RegisterTableMergingWorkers();
    PlugObjectCommands(Commands());
    InstallTableDialogs();
    Open("\\pard" + testsupport::RtfTableRow({"a", "b"}, 2000) + "\\pard after\\par ");
  }
  void TearDown() override {
    Options.Internal = savedInternal;
    TDialogTest::TearDown();
  }

 private:
  TInternalOptions savedInternal;
};

}  // namespace

TEST_F(TableFormImages, EachFormLooksAsReviewed) {
  struct TCase {
    const char* Image;
    std::function<void()> Show;
  };
  // Each entry opens one dialog through its Show function with fixed starting values, such as 2
  // columns and 1 row or a tab (9) as separator, so the picture does not hang on remembered
  // choices.
  const TCase cases[] = {
      {"insert-table-dialog.png",
       [this] {
         TInsertTableChoice choice;
         ShowInsertTableDialog(*doc, choice);
       }},
      {"split-cells-dialog.png",
       [this] {
         std::int32_t columns = 2, rows = 1;
         ShowSplitCellsDialog(*doc, columns, rows);
       }},
      {"table-to-text-dialog.png",
       [] {
         std::int32_t separator = 9;
         ShowTableToTextDialog(separator);
       }},
      {"insert-cells-dialog.png",
       [] {
         bool down = true;
         ShowInsertCellsDialog(down);
       }},
      {"delete-cells-dialog.png",
       [] {
         bool left = true;
         ShowDeleteCellsDialog(left);
       }},
  };
  for (const TCase& c : cases) {
    // The comparison runs only inside the driver's callback. If Show returned without opening a
    // dialog, nothing would be compared and the case would pass unnoticed; this flag makes it
    // fail.
    bool looked = false;
    TModalDriver driver([&](TForm& Form) {
      ExpectLooks(Form, c.Image);
      looked = true;
      // Cancel ends the modal dialog so that Show returns, and leaves the document as it was for
      // the next case.
      ClickRow(Form, dbCancel);
    });
    c.Show();
    EXPECT_TRUE(looked) << c.Image << " showed no dialog";
  }
}
