// The zoom, default zoom and font scaling dialogs over a loaded document:
// live zoom and its restore on Cancel, the kinds a draft view refuses, the
// default zoom's values and the remembered scaling factor.
#include <string>

#include "core/settings/Options.h"
#include "files/FileServices.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/dialogs/zoom/DefZoom.h"
#include "ui/dialogs/zoom/ScaleFont.h"
#include "ui/dialogs/zoom/Zoom.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

// Tests the zoom, default zoom and font scaling dialogs over a two-paragraph document. Most tests
// set up a TModalDriver that works the controls and closes the dialog; the others create a form
// directly and read which buttons are enabled or checked. The zoom dialog changes the document
// while it is open, whereas the default zoom and the scaling factor end up in the options on OK.
// The fixture restores the view and internal options and clears the default zoom kept by the file
// services.
class ZoomDialogs : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedView = Options.View;
    savedInternal = Options.Internal;
    PlugParamCommands(Commands());
    Open("one\\par two");
  }
  void TearDown() override {
    Options.View = savedView;
    Options.Internal = savedInternal;
    // OK in the default zoom dialog sets this too. Left in place, it would give the documents of
    // later tests another zoom.
    FileServices().DefaultZoom = 0;
    TDialogTest::TearDown();
  }

 private:
  TViewOptions savedView;
  TInternalOptions savedInternal;
};

}  // namespace

TEST_F(ZoomDialogs, EachChoiceZoomsAtOnceAndCancelPutsTheZoomBack) {
  struct TCase {
    const char* Name;
    std::function<void(TZoomForm&)> Choose;
    std::int32_t Percent;
    std::uint8_t Kind;
  };
  // The percentage for page width depends on the window, so -1 means that only the kind is
  // compared. The refused 5 expects 90, the zoom each case starts from.
  const TCase cases[] = {
      {"page width", [](TZoomForm& F) { F.BtnPage->WriteChecked(true); }, -1, zmPageWidth},
      {"200%", [](TZoomForm& F) { F.Btn200->WriteChecked(true); }, 200, zmFixed},
      {"typed 150", [](TZoomForm& F) { F.Edt->SetText("150"); }, 150, zmFixed},
      {"typed 5 is refused", [](TZoomForm& F) { F.Edt->SetText("5"); }, 90, zmFixed},
  };
  for (const TCase& c : cases) {
    // Each case starts from a fixed 90%, which is also what Cancel has to bring back.
    doc->ZoomMode = zmFixed;
    doc->SetZoom(90);
    bool changedLive = false;
    std::int32_t livePercent = 0;
    TModalDriver driver([&](TForm& Form) {
      auto& zoom = dynamic_cast<TZoomForm&>(Form);
      c.Choose(zoom);
      // Taken before any button is pressed, so it shows that the choice took effect with the
      // dialog still open.
      changedLive = doc->ZoomMode == c.Kind && (c.Percent < 0 || doc->Zoom == c.Percent);
      livePercent = doc->Zoom;
      // The edit follows the document; a refused number stays as typed.
      if (c.Percent != 90) {
        EXPECT_EQ(zoom.Edt->ReadValue(), doc->Zoom) << c.Name;
      }
      ClickRow(Form, dbCancel);
    });
    // The result tells OK from Cancel; the two checks on the document below show that kind and
    // percentage were both restored.
    EXPECT_FALSE(ShowZoomDialog()) << c.Name;
    EXPECT_TRUE(changedLive) << c.Name << " zoomed to " << livePercent;
    EXPECT_EQ(doc->ZoomMode, zmFixed) << c.Name;
    EXPECT_EQ(doc->Zoom, 90) << c.Name;
  }
  // OK keeps the choice; the 100% button is then the one checked.
  TModalDriver driver([](TForm& Form) {
    auto& zoom = dynamic_cast<TZoomForm&>(Form);
    zoom.BTn100->WriteChecked(true);
    EXPECT_TRUE(zoom.BTn100->ReadChecked());
    EXPECT_FALSE(zoom.Btn200->ReadChecked());
    ClickRow(Form, dbOK);
  });
  EXPECT_TRUE(ShowZoomDialog());
  EXPECT_EQ(doc->Zoom, 100);
}

TEST_F(ZoomDialogs, DraftViewsRefuseTheKindsTheyCannotShow) {
  struct TCase {
    // A draft view has no pages, so page width, whole page and two pages are refused. The wrapped
    // draft also refuses text width, because its lines follow the window.
    std::uint8_t ViewMode;
    bool Page, Text;
  } cases[] = {{vmPrintLayout, true, true}, {vmDraft, false, true}, {vmDraftWrapped, false, false}};
  for (const TCase& c : cases) {
    // Set before Setup, which decides from the document's view which buttons to enable.
    doc->ViewMode = c.ViewMode;
    auto* form = CreateForm<TZoomForm>(nullptr);
    form->Setup(*doc);
    EXPECT_EQ(form->BtnPage->Enabled, c.Page) << int(c.ViewMode);
    EXPECT_EQ(form->BtnWhole->Enabled, c.Page) << int(c.ViewMode);
    EXPECT_EQ(form->BtnTwo->Enabled, c.Page) << int(c.ViewMode);
    EXPECT_EQ(form->BtnText->Enabled, c.Text) << int(c.ViewMode);
    form->Free();
  }
}

TEST_F(ZoomDialogs, OkNeedsAValidPercentage) {
  TModalDriver driver([](TForm& Form) {
    auto& zoom = dynamic_cast<TZoomForm&>(Form);
    zoom.Edt->SetText("abc");
    ClickRow(Form, dbOK);
    // A result of 0 means that the dialog is still open, so the driver can go on to the next bad
    // value. The final Cancel ends the modal call.
    EXPECT_EQ(Form.ModalResult, 0);
    zoom.Edt->SetText("600");
    ClickRow(Form, dbOK);
    EXPECT_EQ(Form.ModalResult, 0);
    ClickRow(Form, dbCancel);
  });
  EXPECT_FALSE(ShowZoomDialog());
  // One message for each refused OK, in the order typed: "abc" is no number, and 600 is over the
  // limit of 500. Cancel adds none.
  ASSERT_EQ(host.Shown.size(), 2u);
  EXPECT_EQ(host.Shown[0], "The specified number is invalid.");
  EXPECT_EQ(host.Shown[1], "The number must be between 10% and 500%.");
}

TEST_F(ZoomDialogs, TheDefaultZoomShowsAndSetsTheOption) {
  struct TCase {
    std::int32_t Stored;
    const char* Edit;
    bool On;
    const char* Checked;  // the button checked, "" none
  } cases[] = {{0, "", false, ""}, {150, "150%", true, ""}, {100, "100%", true, "BTn100"},
               {-3, "", true, "BtnWhole"}, {-1, "", true, "BtnPage"}};
  for (const TCase& c : cases) {
    auto* form = CreateForm<TDefZoomForm>(nullptr);
    form->Value = c.Stored;
    // The value is assigned directly, so the controls have to be brought up to date by hand.
    form->Refresh();
    EXPECT_EQ(form->ChkBx->ReadChecked(), c.On) << c.Stored;
    EXPECT_EQ(form->Edt->GetText(), c.Edit) << c.Stored;
    EXPECT_EQ(form->Edt->Enabled, c.On) << c.Stored;
    EXPECT_EQ(form->BtnTwo->Enabled, c.On) << c.Stored;
    // All seven buttons are checked each time, so an old mark left beside the right one would be
    // found.
    for (const char* name : {"Btn200", "BTn100", "Btn75", "BtnPage", "BtnText", "BtnWhole", "BtnTwo"})
      EXPECT_EQ(form->FindComponentAs<TRadioButton>(name)->ReadChecked(), std::string(name) == c.Checked)
          << c.Stored << " " << name;
    form->Free();
  }
  // The check box turns the option on at 100 and off again; a kind button
  // sets its negative value; OK stores it for the documents opened next.
  Options.View.DefZoom = 0;
  TModalDriver driver([](TForm& Form) {
    auto& def = dynamic_cast<TDefZoomForm&>(Form);
    def.ChkBx->WriteChecked(true);
    EXPECT_EQ(def.Value, 100);
    def.Edt->SetText("250");
    EXPECT_EQ(def.Value, 250);
    // The kind replaces the 250 typed just before: the value holds either a percentage or a kind,
    // not both.
    def.BtnTwo->WriteChecked(true);
    EXPECT_EQ(def.Value, -4);
    ClickRow(Form, dbOK);
  });
  EXPECT_TRUE(ShowDefaultZoomDialog());
  EXPECT_EQ(Options.View.DefZoom, -4);
  EXPECT_EQ(FileServices().DefaultZoom, -4);
}

TEST_F(ZoomDialogs, ScalingBy100ChangesNothingButIsRemembered) {
  struct TCase {
    const char* Typed;
    bool Ok;
    bool Result;
    std::int32_t Remembered;
  } cases[] = {{"150", true, true, 150}, {"100", true, false, 100}, {"300", false, false, 100}};
  for (const TCase& c : cases) {
    std::int32_t startedWith = 0;
    TModalDriver driver([&](TForm& Form) {
      auto& scale = dynamic_cast<TScaleFontForm&>(Form);
      startedWith = scale.PercentageUpDnEdt->ReadValue();
      scale.PercentageUpDnEdt->SetText(c.Typed);
      ClickRow(Form, c.Ok ? dbOK : dbCancel);
    });
    std::int32_t percentage = 0;
    // Read before the call, since OK overwrites it; the edit must have opened with this value.
    const std::int32_t before = Options.Internal.LastFntScaleFactor;
    EXPECT_EQ(ShowScaleFontDialog(percentage), c.Result) << c.Typed;
    EXPECT_EQ(startedWith, before) << c.Typed;
    EXPECT_EQ(Options.Internal.LastFntScaleFactor, c.Remembered) << c.Typed;
  }
}

TEST_F(ZoomDialogs, FontScalingScalesTheSelectionInOneStep) {
  // \fs counts half points, so 20 is 10 pt.
  Open("\\fs20 one\\par two");
  PlugFontCommands(Commands());
  // The command reaches the dialog through this runner, so it is set before the command is run.
  CommandRunners().ScaleFontDialog = ShowScaleFontDialog;
  Select(0, 0, 0, 3);
  ASSERT_TRUE(Enabled(12300));
  TModalDriver driver([](TForm& Form) {
    dynamic_cast<TScaleFontForm&>(Form).PercentageUpDnEdt->SetText("150");
    ClickRow(Form, dbOK);
  });
  const std::string after = RunUndoable(12300);
  // The dump also counts in half points: 20 * 150 / 100 = 30.
  EXPECT_NE(after.find("1:30"), std::string::npos) << after;  // 10 pt became 15 pt
}

TEST_F(ZoomDialogs, TheZoomCommandOpensTheDialog) {
  PlugViewCommands(Commands());
  CommandRunners().ShowZoomDialog = ShowZoomDialog;
  ASSERT_TRUE(Enabled(6200));
  TModalDriver driver([](TForm& Form) {
    dynamic_cast<TZoomForm&>(Form).Btn75->WriteChecked(true);
    ClickRow(Form, dbOK);
  });
  // The command itself opens the dialog through the runner set above, and the driver then picks
  // 75%.
  Run(6200);
  EXPECT_EQ(doc->Zoom, 75);
}
