// Quick personalization: which steps are shown, the highlight frame's rings,
// and the wizard on the started program: Cancel puts back every choice made
// live, the new-document counter comes back in both outcomes, the rulers'
// box greys with one ruler, a crowded window gets no sample documents and
// the demonstration never types into the user's document.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/pictures/Raster.h"
#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/options/Personalize.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/HighlightFrame.h"
#include "ui/shell/MainForm.h"

namespace {

// The optional step is number 8. It joins the nine others only when Basic is true and the scheme
// is empty or its file name is "Basic.qsn". The folder does not count, so "/a/b/Basic.qsn" also
// gives ten, while the same name with Basic false gives nine.
TEST(PersonalizeSteps, TheSoundsStepNeedsTheBasicScheme) {
  struct {
    bool Basic;
    const char* Scheme;
    std::size_t Count;
  } cases[] = {{false, "", 9}, {true, "", 10}, {true, "Basic.qsn", 10}, {true, "/a/b/Basic.qsn", 10},
               {true, "Loud.qsn", 9}, {false, "Basic.qsn", 9}};
  for (const auto& c : cases) {
    const std::vector<std::int32_t> steps = PersonalizeSteps(c.Basic, c.Scheme);
    EXPECT_EQ(steps.size(), c.Count) << c.Basic << " " << c.Scheme;
    // Ties the extra entry to step 8 itself: ten steps must hold it exactly once, nine must not
    // hold it at all.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 8), c.Count == 10 ? 1 : 0);
  }
}

// The ring count grows more slowly than the text: 13 gives 4, but twice that height, 26, gives 7
// and not 8.
TEST(HighlightFrame, RingsFollowTheTextHeight) {
  const std::int32_t saved = GetInterfaceTextHeight();
  struct {
    std::int32_t TextHeight, Rings;
  } cases[] = {{13, 4}, {16, 5}, {26, 7}};
  for (const auto& c : cases) {
    SetInterfaceTextHeight(c.TextHeight);
    EXPECT_EQ(HighlightFrameRings(), c.Rings) << c.TextHeight;
  }
  // The text height is shared by the whole program, so it goes back for later tests. The checks
  // above are EXPECT, which do not return early, so this line is reached even when one fails.
  SetInterfaceTextHeight(saved);
}

// The frame drawn into a bitmap the size of a control at the screen's origin:
// red rings from the edge inwards, nothing inside them.
TEST_F(ShellTest, TheHighlightFrameRingsTheControl) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::int32_t saved = GetInterfaceTextHeight();
  auto* panel = new TPanel(nullptr);
  panel->SetBounds(0, 0, 40, 30);
  struct {
    std::int32_t TextHeight, Rings;
  } cases[] = {{13, 4}, {16, 5}};
  for (const auto& c : cases) {
    SetInterfaceTextHeight(c.TextHeight);
    TBitmap bitmap;
    bitmap.SetSize(40, 30);
    TCanvas& canvas = *bitmap.GetCanvas();
    // White ground: a pixel the frame leaves alone has blue and green at 255 and so cannot pass
    // for red.
    canvas.Brush->WriteColor(0xFFFFFF);
    canvas.FillRect(RECT{0, 0, 40, 30});
    DrawHighlightFrame(*panel, panel->ClientToScreenPoint(POINT{0, 0}), canvas);
    const TRaster raster = bitmap.ToRaster();
    const auto red = [&](std::int32_t X, std::int32_t Y) {
      // The pixel size comes from the raster's own depth, so the offset holds for three or four
      // bytes a pixel.
      const std::uint8_t* p = raster.Row(Y) + raster.BitsPerPixel / 8 * X;
      return p[0] == 0 && p[1] == 0 && p[2] == 255;  // blue, green, red
    };
    // k counts from the edge inwards. With 4 rings on the 40 by 30 bitmap that means columns 0 to
    // 3 and 39 to 36, and rows 29 to 26.
    for (std::int32_t k = 0; k < c.Rings; ++k) {
      EXPECT_TRUE(red(k, 15)) << c.TextHeight << " ring " << k;
      EXPECT_TRUE(red(39 - k, 15)) << c.TextHeight << " ring " << k;
      EXPECT_TRUE(red(20, 29 - k)) << c.TextHeight << " ring " << k;
    }
    // The first column past the last ring, column 4 with 4 rings, catches a frame drawn too thick.
    EXPECT_FALSE(red(c.Rings, 15)) << c.TextHeight;
    EXPECT_FALSE(red(20, 15)) << c.TextHeight;
  }
  SetInterfaceTextHeight(saved);
  panel->Free();
}

class PersonalizeWizard : public ShellTest {
 protected:
  // The form has no owner, so each test ends it itself, with Finish first and Free after.
  TPersonalizeForm* open() {
    auto* form = CreateForm<TPersonalizeForm>(nullptr);
    form->Begin();
    Pump();
    return form;
  }
  // Only radio buttons are switched on here. For check boxes and lists the tests write the new
  // state first and then call ControlChange, passing the control that changed.
  void press(TPersonalizeForm* Form, TControl* Control) {
    if (auto* r = dynamic_cast<TRadioButton*>(Control)) r->WriteChecked(true);
    Form->ControlChange(Control);
  }
};

TEST_F(PersonalizeWizard, CancelPutsBackEveryLiveChoice) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  // These are copies, not references, and must be taken before the wizard opens, because its
  // choices change the same global settings while it runs.
  const TViewOptions view = Options.View;
  const TToolbarSettings bands = ToolbarLayouts().Bands;
  const TColorScheme scheme = Options.Colors.Scheme;
  const std::int32_t counter = Options.NewDoc.NewDoc_Index;
  const std::int32_t docs = GetDocDispatcher()->Count();
  // Without the sound scheme in the documents folder.
  std::string documents;
  GetProgramFolder(4, documents);
  // The result is ignored because a file that was never there serves as well. It has to go before
  // open(), since the step count is checked right after.
  std::remove((documents + "/Basic.qsn").c_str());
  TPersonalizeForm* form = open();
  EXPECT_EQ(form->Steps.size(), 9u) << "no Basic.qsn in the documents folder";
  EXPECT_EQ(form->CurrentStep(), 0);
  // Step 0 to 2: the classic style, large buttons, the document bar hidden.
  press(form, form->ClassicRdBtn);
  EXPECT_EQ(Options.View.ToolbarStyle, 1);
  press(form, form->BandsRdBtn);
  form->NextClick();
  press(form, form->SizeRdBtns[2]);
  EXPECT_EQ(CurrentToolbarSettings().ButtonSize, 2);
  form->NextClick();
  EXPECT_EQ(form->CurrentStep(), 2);
  EXPECT_GT(GetDocDispatcher()->Count(), docs) << "sample documents for the document bar";
  form->DocBarChkBx->WriteChecked(false);
  form->ControlChange(form->DocBarChkBx);
  EXPECT_EQ(Options.View.DocBar, 0);
  // Steps 3 to 7: auto-hide, no Control Board, a dark swatch, rulers, a scheme.
  form->NextClick();
  form->AutoHideChkBx->WriteChecked(true);
  form->ControlChange(form->AutoHideChkBx);
  EXPECT_EQ(Options.View.Toolbars, 2);
  form->NextClick();
  form->BoardChkBx->WriteChecked(false);
  form->ControlChange(form->BoardChkBx);
  form->NextClick();
  form->SwatchClick(13);
  EXPECT_EQ(CurrentToolbarSettings().BackgroundColor, 0x202020u);
  form->NextClick();
  EXPECT_EQ(form->CurrentStep(), 6);
  // Writes the opposite of the present state, so there is a real change to put back whichever way
  // the rulers started.
  form->RulersChkBx->WriteState(Options.View.Ruler ? cbUnchecked : cbChecked);
  form->ControlChange(form->RulersChkBx);
  form->NextClick();
  form->SchemeLstBx->WriteItemIndex(3);
  form->ControlChange(form->SchemeLstBx);
  // Ends the wizard as Cancel directly, without passing through QueryClose and its question.
  form->Finish(false);
  form->Free();
  Pump();

  EXPECT_EQ(Options.View.ToolbarStyle, view.ToolbarStyle);
  EXPECT_EQ(Options.View.DocBar, view.DocBar);
  EXPECT_EQ(Options.View.Toolbars, view.Toolbars);
  EXPECT_EQ(Options.View.ControlBoard, view.ControlBoard);
  EXPECT_EQ(Options.View.Ruler, view.Ruler);
  EXPECT_EQ(Options.View.VerRuler, view.VerRuler);
  EXPECT_EQ(ToolbarLayouts().Bands.ButtonSize, bands.ButtonSize);
  EXPECT_EQ(ToolbarLayouts().Bands.BackgroundColor, bands.BackgroundColor);
  EXPECT_EQ(ToolbarLayouts().Bands.Customized, bands.Customized);
  EXPECT_TRUE(TColorManager::SchemesEqual(Options.Colors.Scheme, scheme));
  EXPECT_EQ(Options.NewDoc.NewDoc_Index, counter);
  EXPECT_EQ(GetDocDispatcher()->Count(), docs) << "the sample documents closed";
  EXPECT_EQ(PersonalizeHighlight(), 0);
}

TEST_F(PersonalizeWizard, OkKeepsTheChoicesButNotTheDocumentCounter) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  // A draft view is shown in print layout meanwhile and comes back after.
  ASSERT_TRUE(GetDocDispatcher()->NewDocument(nullptr, -1, false));
  Pump();
  CommandManager().Execute(8100);
  Pump();
  ASSERT_NE(GetActiveDoc(), nullptr);
  ASSERT_EQ(GetActiveDoc()->ViewMode, vmDraft);
  // Read after the test's own new document, so that only numbers used up by the wizard's samples
  // could make a difference.
  const std::int32_t counter = Options.NewDoc.NewDoc_Index;
  const std::uint16_t flags2 = Options.Spellcheck.Flags2;
  // An open tool window steps aside meanwhile.
  InstallInsertSymbolWindow();
  CommandRunners().ShowSymbolsWindow();
  Pump();
  TForm* symbols = InsertSymbolWindow();
  ASSERT_NE(symbols, nullptr);
  ASSERT_TRUE(symbols->Visible);
  TPersonalizeForm* form = open();
  EXPECT_EQ(Options.LoadSave.AutoSave, 0) << "no safeguarding while the wizard runs";
  EXPECT_FALSE(symbols->Visible);
  // Cancel (or the title bar's close) asks first; No keeps the wizard open.
  form->FirstRun = true;
  Host.Answers = {mrNo};
  // Sets the result a Cancel would leave, then asks whether the form may close. The single queued
  // No makes QueryClose refuse.
  form->ModalResult = 2;
  EXPECT_FALSE(form->QueryClose());
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back(),
            "Are you sure that you want to cancel the personalization of Quillora? In this case, the default settings "
            "of Quillora will be used.");
  // Clears the refused Cancel before the wizard goes on.
  form->ModalResult = 0;
  form->NextClick();
  press(form, form->SizeRdBtns[1]);
  form->NextClick();
  EXPECT_EQ(GetActiveDoc()->ViewMode, vmPrintLayout);
  // OK keeps the button size, yet everything changed only for the wizard's run must still be put
  // back: view mode, counter, spelling flags, automatic saving and the tool window.
  form->Finish(true);
  form->Free();
  EXPECT_EQ(GetActiveDoc()->ViewMode, vmDraft);
  EXPECT_EQ(CurrentToolbarSettings().ButtonSize, 1);
  EXPECT_EQ(Options.NewDoc.NewDoc_Index, counter);
  EXPECT_EQ(Options.Spellcheck.Flags2, flags2);
  EXPECT_NE(Options.LoadSave.AutoSave, 0);
  EXPECT_TRUE(symbols->Visible) << "the tool window is back";
  // The size was kept on purpose, so it is reset here to keep it out of later tests.
  ToolbarLayouts().Bands.Reset();
}

TEST_F(PersonalizeWizard, RulersBoxGreysWithOneRulerAndCrowdedWindowsGetNoSamples) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  while (d.Count() < 12) ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  Pump();
  // One ruler shown, through the ruler commands.
  if (!Options.View.Ruler) CommandManager().Execute(6060);
  // Each command runs only when its ruler is in the wrong state, which gives the same mixed start
  // whatever the settings were.
  if (Options.View.VerRuler) CommandManager().Execute(6065);
  Pump();
  ASSERT_EQ(Options.View.Ruler, 1);
  ASSERT_EQ(Options.View.VerRuler, 0);
  TPersonalizeForm* form = open();
  form->ShowStep(1);
  // Step 2 is entered through Next, the same way that opens samples when few documents are open.
  form->NextClick();
  EXPECT_EQ(form->CurrentStep(), 2);
  EXPECT_EQ(d.Count(), 12) << "no sample documents with 12 open";
  form->ShowStep(6);
  EXPECT_EQ(form->CurrentStep(), 6);
  ASSERT_EQ(Options.View.Ruler, 1);
  ASSERT_EQ(Options.View.VerRuler, 0);
  EXPECT_EQ(form->RulersChkBx->ReadState(), cbGrayed);
  // Checked, both rulers show.
  form->RulersChkBx->WriteState(cbChecked);
  form->ControlChange(form->RulersChkBx);
  EXPECT_EQ(Options.View.Ruler, 1);
  EXPECT_EQ(Options.View.VerRuler, 1);
  form->Finish(false);
  form->Free();
  // The box had switched on the second ruler, and Cancel must bring back the mixed state, not just
  // both or none.
  EXPECT_EQ(Options.View.VerRuler, 0);
}

TEST_F(PersonalizeWizard, TheDemonstrationTypesOnlyIntoItsOwnDocument) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDocDispatcher& d = *GetDocDispatcher();
  ASSERT_TRUE(d.NewDocument(nullptr, -1, false));
  Pump();
  TDoc* user = GetActiveDoc();
  ASSERT_NE(user, nullptr);
  TPersonalizeForm* form = open();
  // The sounds step, as when "Basic.qsn" is there.
  form->Steps = {0, 7, 8, 9};
  // ShowStep takes a position in Steps, not a step number: position 1 is step 7 here, so the Next
  // below lands on step 8.
  form->ShowStep(1);
  d.ActivateDocument(user);
  Pump();
  // Noted before the sounds step is entered, so that any edit the demonstration made in this
  // document would show as a different index.
  const std::int32_t undo = user->HistoryIndex;
  form->NextClick();
  EXPECT_EQ(form->CurrentStep(), 8);
  // Also guards the back() call further down, which needs at least one document.
  ASSERT_FALSE(form->OwnDocs.empty());
  // With the user's document in front nothing is typed.
  d.ActivateDocument(user);
  Pump();
  // The time is handed in, so nothing waits: ten ticks, from 10000 to 19000, must leave the count
  // at zero.
  for (std::uint32_t t = 10000; t < 20000; t += 1000) form->Tick(t);
  EXPECT_EQ(form->DemoChars, 0);
  // In the wizard's own document the text is typed, then undone on leaving.
  TDoc* own = form->OwnDocs.back();
  d.ActivateDocument(own);
  Pump();
  // Starts later than the first round so that time never runs backwards. Ten more ticks bring the
  // count to 10.
  for (std::uint32_t t = 30000; t < 40000; t += 1000) form->Tick(t);
  EXPECT_EQ(form->DemoChars, 10);
  // The highlight is a set of bits, so only this one is tested.
  EXPECT_TRUE(PersonalizeHighlight() & hlDemoTyped);
  form->BackClick();
  EXPECT_EQ(PersonalizeHighlight(), 0);
  // An index of -1 means that no edit is left applied in the sample document.
  EXPECT_EQ(own->HistoryIndex, -1) << "the demonstration was undone";
  EXPECT_EQ(user->HistoryIndex, undo) << "the user's document is untouched";
  form->Finish(true);
  form->Free();
  Pump();
  // Compares addresses only. After Finish the sample may be gone, so own must not be dereferenced
  // here.
  for (std::int32_t i = 0; i < d.Count(); ++i) EXPECT_NE(d.Get(i), own) << "the sample document closed";
}

}  // namespace
