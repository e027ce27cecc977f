// What the view and insertion dialogs look like, on the headless back end
// with the pinned fonts: each form as its command opens it, compared with a
// reviewed image (QUILLORA_UPDATE_GOLDEN=1 writes them anew).
#include <functional>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "document/model/DocObjects.h"
#include "document/model/Section.h"
#include "operations/FieldResults.h"
#include "operations/PageNumbers.h"
#include "operations/PictureFormat.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/dialogs/ViewInsertDialogs.h"
#include "ui/dialogs/columns/Columns.h"
#include "ui/dialogs/pagenumbers/PageNumFrm.h"
#include "ui/dialogs/pagenumbers/PgnFmtFrm.h"
#include "ui/dialogs/pictures/HR.h"
#include "ui/dialogs/pictures/ObjFrmat.h"
#include "ui/dialogs/symbols/CharMap.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/dialogs/symbols/LargePreview.h"
#include "ui/dialogs/zoom/DefZoom.h"
#include "ui/dialogs/zoom/ScaleFont.h"
#include "ui/dialogs/zoom/Zoom.h"
#include "ui/shell/ColorPalette.h"

using namespace dlgtest;

namespace {

// The dialogs read global settings, favourites and section services, so these are saved before the
// test and put back after it. Otherwise an image could depend on the tests that ran earlier, and
// later tests would inherit the values pinned here.
class FormImages : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedGeneral = Options.General;
    savedInternal = Options.Internal;
    savedPageNum = Options.PageNum;
    savedView = Options.View;
    savedServices = SectionServices();
    // The favourites are copied before the list is cleared; the other way round there would be
    // nothing to restore.
    savedFavorites = HotKeyManager().FavoriteSymbols;
    HotKeyManager().FavoriteSymbols.clear();
    // The unit, the decimal codes and the starting symbol are pinned because they can appear in
    // the images.
    Options.General.Measurements = muPoint;
    Options.Internal.Flags &= ~HexCharCodesFlag;
    Options.Internal.InsertSymbol = {"DejaVu Sans", 0x41};
    RegisterColorPalComboBox();
    RegisterPictureFormatWorkers();
    RegisterPageNumbersWorker();
    RegisterFieldResultWorkers();
    PlugObjectCommands(Commands());
    PlugInsertionCommands(Commands());
    PlugParamCommands(Commands());
    InstallViewAndInsertDialogs();
    Open("one\\par two");
  }
  void TearDown() override {
    Options.General = savedGeneral;
    Options.Internal = savedInternal;
    Options.PageNum = savedPageNum;
    Options.View = savedView;
    SectionServices() = savedServices;
    HotKeyManager().FavoriteSymbols = savedFavorites;
    TDialogTest::TearDown();
  }

 private:
  TGeneralOptions savedGeneral;
  TInternalOptions savedInternal;
  TPageNumOptions savedPageNum;
  TViewOptions savedView;
  TSectionServices savedServices;
  std::vector<std::string> savedFavorites;
};

}  // namespace

// Each modal form as its function shows it, looked at before Cancel.
TEST_F(FormImages, TheModalFormsLookAsReviewed) {
  struct TCase {
    const char* Image;
    std::function<void()> Show;
  };
  const TCase cases[] = {
      {"zoom-dialog.png", [] { ShowZoomDialog(); }},
      {"default-zoom-dialog.png", [] { ShowDefaultZoomDialog(); }},
      {"font-scaling-dialog.png",
       [] {
         std::int32_t percentage = 120;
         ShowScaleFontDialog(percentage);
       }},
      {"columns-dialog.png", [this] { ShowColumnsDialog(*doc); }},
      {"page-numbers-dialog.png",
       [this] {
         TPageNumberOptions options;
         ShowPageNumbersDialog(*doc, options);
       }},
      {"page-number-format-dialog.png",
       [] {
         TPageNumFormat format;
         ShowPageNumberingFormatDialog(format);
       }},
      {"horizontal-line-dialog.png",
       [] {
         TDocObjFormatParams line;
         line.Width = 9000;
         line.Height = 40;
         line.ScaleX = line.ScaleY = 100;
         ShowHorizontalLineDialog(line, 9000);
       }},
      {"picture-format-dialog.png",
       [] {
         TDocObjFormatParams picture;
         picture.Width = 2880;
         picture.Height = 1440;
         picture.ScaleX = picture.ScaleY = 100;
         // The dialog gets pointers to the record, which lives in this lambda and so outlasts the
         // modal call.
         std::vector<TDocObjFormatParams*> params{&picture};
         ShowPictureFormatDialog({}, params);
       }},
  };
  for (const TCase& c : cases) {
    bool looked = false;
    // A driver acts once and then stops its timer, so each case makes its own, before Show blocks
    // in the dialog's loop. The image is compared first, since Cancel ends that loop and lets Show
    // return.
    TModalDriver driver([&](TForm& Form) {
      ExpectLooks(Form, c.Image);
      looked = true;
      ClickRow(Form, dbCancel);
    });
    c.Show();
    // A form that never opened would otherwise pass unnoticed, because the comparison sits inside
    // the driver's step.
    EXPECT_TRUE(looked) << c.Image << " showed no dialog";
  }
}

// The Insert Symbol window with the magnifier over a pressed cell, and the
// chooser that offers only some characters of one font.
TEST_F(FormImages, TheSymbolWindowItsMagnifierAndTheChooser) {
  // This window is not modal: Run returns with it open, so the test works on it directly without a
  // driver.
  Run(3580);
  TInsertSymbolForm* w = InsertSymbolWindow();
  ASSERT_NE(w, nullptr);
  w->SelectSymbol("DejaVu Sans", 0x41);
  TCharMapGrid& map = *w->CharMap;
  // The point lies five pixels inside the cell at column 2, row 1 of the view. With 16 columns
  // that is the 18th cell after the first one shown.
  map.MouseDown(mbLeft, {}, 2 * map.CellWidth + 5, map.CellHeight + 5);
  ASSERT_TRUE(w->Magnifier->Visible);
  // Both images are taken while the button is still down, because the press is what brings up the
  // magnifier.
  ExpectLooks(*w, "insert-symbol-window.png");
  ExpectLooks(*w->Magnifier, "insert-symbol-magnifier.png");
  // The release ends the mouse capture and frees the confined pointer before the chooser opens.
  map.MouseUp(mbLeft, {}, 2 * map.CellWidth + 5, map.CellHeight + 5);

  // The codes are not in ascending order, so the image also fixes the order in which the grid lays
  // out an allowed list.
  const std::vector<std::uint16_t> allowed{0x2022, 0x25CF, 0xA7, 0x2013, 0x2192};
  bool looked = false;
  TModalDriver driver([&](TForm& Form) {
    // The cast to a reference throws if some other form is active, so a wrong window cannot be
    // compared by mistake.
    auto& chooser = dynamic_cast<TInsertSymbolForm&>(Form);
    ExpectLooks(chooser, "symbol-chooser-allowed-list.png");
    looked = true;
    // Closing the chooser ends its modal loop; without this ChooseSymbol would not return.
    chooser.CloseBtnClick(nullptr);
  });
  std::string font = "DejaVu Sans";
  // The starting code 0x2022 is in the allowed list, so the chooser opens with a symbol it can
  // really select.
  ChooseSymbol(font, 0x2022, &allowed, 2);
  EXPECT_TRUE(looked);
}
