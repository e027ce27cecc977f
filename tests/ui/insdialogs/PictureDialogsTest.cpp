// The picture and horizontal line dialogs: scales and sizes of one or more
// pictures, the facts about their data, the line's width modes, its height,
// the default line and the option that skips the dialog, and the commands
// that run them.
#include <string>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "document/model/DocObjects.h"
#include "codecs/images/Png.h"
#include "operations/LoadServices.h"
#include "operations/PictureFormat.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/ViewInsertDialogs.h"
#include "ui/dialogs/pictures/HR.h"
#include "ui/dialogs/pictures/ObjFrmat.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"

using namespace dlgtest;

namespace {

// A Width x Height PNG picture group of one colour.
std::string picture(std::int32_t Width, std::int32_t Height) {
  TRaster r;
  // 24 bits a pixel are three bytes, which is why the inner loop runs to Width * 3.
  r.Reset(Width, Height, 24, 1 << 24);
  for (std::int32_t y = 0; y < Height; ++y)
    for (std::int32_t x = 0; x < Width * 3; ++x) r.Row(y)[x] = 200;
  const std::string png = WritePng(r);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // A char may be signed, so each byte is made unsigned before the shift. The first PNG byte,
  // 0x89, gives 8 and 9; as a negative number it would index before the table.
  for (char c : png) {
    hex += digits[static_cast<std::uint8_t>(c) >> 4];
    hex += digits[static_cast<std::uint8_t>(c) & 15];
  }
  // The space ends the \pich control word. Without it, leading digits of the data would be read as
  // part of the height.
  return "{\\pict\\pngblip\\picw" + std::to_string(Width) + "\\pich" + std::to_string(Height) + " " + hex + "}";
}

// A picture without image data that the fHorizRule property turns into a horizontal line. It names
// no width percentage, so the line starts with the reader's own value.
const std::string horizontalLine = "{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}}\\picwgoal100\\pichgoal10}";

// Width and height are in twips, 20 to the point, so 1440 is 72 pt; the scale is a percentage used
// for both directions.
TDocObjFormatParams pictureParams(std::int32_t Width, std::int32_t Height, std::int32_t Scale = 100) {
  TDocObjFormatParams p;
  p.Width = Width;
  p.Height = Height;
  p.ScaleX = p.ScaleY = Scale;
  return p;
}

// Common ground for the picture and line tests: it registers the workers, services and commands
// the dialogs need and restores the changed options. Forms made by PictureForm and LineForm belong
// to the test, which frees them.
class PictureDialogs : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedGeneral = Options.General;
    savedInternal = Options.Internal;
    // The expected texts are in points, so the unit must not depend on the options found at the
    // start.
    Options.General.Measurements = muPoint;
    RegisterColorPalComboBox();
    RegisterPictureFormatWorkers();
    InstallDocumentLoadServices();
    PlugObjectCommands(Commands());
    PlugInsertionCommands(Commands());
    InstallViewAndInsertDialogs();
  }
  void TearDown() override {
    Options.General = savedGeneral;
    Options.Internal = savedInternal;
    TDialogTest::TearDown();
  }
  // Setup reads the parameters through the pointers, and the test later passes the same ones to
  // Store, which writes the results into them. They must outlive the form.
  TObjectFormatForm* PictureForm(std::vector<TDocObjFormatParams*> Params) {
    auto* form = CreateForm<TObjectFormatForm>(nullptr);
    form->Setup({}, Params);
    return form;
  }
  // The line dialog changes the caller's parameters while it is open, without a Store call, so
  // Params must outlive the form. Available is the text width in twips.
  THRForm* LineForm(TDocObjFormatParams& Params, std::int32_t Available) {
    auto* form = CreateForm<THRForm>(nullptr);
    form->Setup(Params, Available);
    return form;
  }
  TDocObject& Object(std::int32_t I) { return *doc->Objects->Get<TDocObject>(I); }

 private:
  TGeneralOptions savedGeneral;
  TInternalOptions savedInternal;
};

}  // namespace

// Sizes in points can be edited only if all the pictures share one usable original size. Scales do
// not need one, so they work for mixed sizes and for a width of 0.
TEST_F(PictureDialogs, SizesNeedOneOriginalSizeAndTheLockMovesBothScales) {
  struct TCase {
    const char* Name;
    std::vector<TDocObjFormatParams> Pictures;
    bool Lock;
    // A pointer to a member, so that each row can name the edit it types into.
    TUpDownEdit* TObjectFormatForm::*Edit;
    const char* Typed;
    bool SizeUsable;
    std::int32_t ScaleX, ScaleY;  // percent after OK
  };
  // The lock is on unless the property turns it off: the plain parameters of the first case are
  // expected to be locked.
  auto unlocked = [](TDocObjFormatParams p) {
    p.SetProp(spLockAspectRatio, 0);
    return p;
  };
  // A width of 1440 twips is 72 pt, so typing 36 gives a scale of 50%. With the lock the height
  // scale follows to 50; without it, it stays at 100.
  const TCase cases[] = {
      {"half the width, locked", {pictureParams(1440, 2880)}, true, &TObjectFormatForm::WidthEdt, "36", true, 50, 50},
      {"half the width, free", {unlocked(pictureParams(1440, 2880))}, false, &TObjectFormatForm::WidthEdt, "36", true,
       50, 100},
      {"a scale of 50, locked", {pictureParams(1440, 2880)}, true, &TObjectFormatForm::ZoomWidthEdt, "50", true, 50,
       50},
      {"different sizes: scales still work", {pictureParams(1440, 1440), pictureParams(2880, 1440)}, true,
       &TObjectFormatForm::ZoomHeightEdt, "50", false, 50, 50},
      {"no original width (damaged file)", {pictureParams(0, 1440)}, true, &TObjectFormatForm::ZoomWidthEdt, "200",
       false, 200, 200},
  };
  for (const TCase& c : cases) {
    // Store writes through the pointers, so it gets copies and the table stays unchanged. The
    // addresses are taken once the vector has its final size.
    std::vector<TDocObjFormatParams> copies = c.Pictures;
    std::vector<TDocObjFormatParams*> params;
    for (auto& p : copies) params.push_back(&p);
    TObjectFormatForm* form = PictureForm(params);
    EXPECT_EQ(form->LockAspectChkBx->ReadChecked(), c.Lock) << c.Name;
    EXPECT_EQ(form->WidthEdt->Enabled, c.SizeUsable) << c.Name;
    // With no common original size, the width edit is empty as well as disabled.
    if (!c.SizeUsable) {
      EXPECT_EQ(form->WidthEdt->GetText(), "") << c.Name;
    }
    (form->*c.Edit)->SetText(c.Typed);
    form->Store(params);
    for (const TDocObjFormatParams* p : params) {
      EXPECT_EQ(p->ScaleX, c.ScaleX) << c.Name;
      EXPECT_EQ(p->ScaleY, c.ScaleY) << c.Name;
    }
    // The edit typed in keeps its text; the other scale shows the new value.
    if (c.Edit != &TObjectFormatForm::ZoomHeightEdt) {
      EXPECT_EQ(form->ZoomHeightEdt->GetText(), std::to_string(c.ScaleY) + "%") << c.Name;
    }
    // The caption counts the pictures only when there are several.
    if (copies.size() > 1) {
      EXPECT_EQ(form->GetText(), "Pictures (2)");
    }
    form->Free();
  }
}

TEST_F(PictureDialogs, MixedValuesStayUnsetAndFittingLocksTheSize) {
  // The original sizes agree, but at 100% and 200% the widths would be 72 pt and 144 pt. Neither
  // the scale nor the width has one value to show, so both edits are empty.
  TDocObjFormatParams a = pictureParams(1440, 1440, 100), b = pictureParams(1440, 1440, 200);
  b.ZoomToFitPage = 1;
  std::vector<TDocObjFormatParams*> params{&a, &b};
  TObjectFormatForm* form = PictureForm(params);
  EXPECT_EQ(form->ZoomWidthEdt->GetText(), "");
  EXPECT_EQ(form->WidthEdt->GetText(), "");
  EXPECT_EQ(form->FitPageChkBx->ReadState(), cbGrayed);
  // A mixed fit box already blocks the scales; clearing it for all the pictures makes them
  // editable again.
  EXPECT_FALSE(form->ZoomWidthEdt->Enabled);
  form->FitPageChkBx->WriteState(cbUnchecked);
  EXPECT_TRUE(form->ZoomWidthEdt->Enabled);
  EXPECT_TRUE(form->WidthEdt->Enabled);
  // OK keeps each picture's own scale while it stays mixed.
  form->Store(params);
  EXPECT_EQ(a.ScaleX, 100);
  EXPECT_EQ(b.ScaleX, 200);
  // The fit box was given a definite state, so that is written to both pictures, unlike the scale
  // edits, which were left empty.
  EXPECT_EQ(b.ZoomToFitPage, 0);
  form->Free();
}

TEST_F(PictureDialogs, TheInfoTellsFormatsFileSizesAndPixels) {
  Open("a" + picture(2, 3) + "b" + picture(4, 4) + "c");
  TDocObject* first = &Object(0);
  TDocObject* second = &Object(1);
  const TPictureFacts one = GatherPictureFacts({first});
  EXPECT_EQ(one.Formats, "Graphic format: PNG");
  // Only the beginning is compared, because the size itself depends on how the PNG was compressed.
  EXPECT_EQ(one.FileSize.rfind("Graphic file size: ", 0), 0u);
  EXPECT_TRUE(one.PixelSizeKnown);
  EXPECT_EQ(one.PixelWidth, 2);
  EXPECT_EQ(one.PixelHeight, 3);
  const TPictureFacts two = GatherPictureFacts({first, second});
  EXPECT_EQ(two.FileSize.rfind("Total graphic file size: ", 0), 0u);
  EXPECT_FALSE(two.PixelSizeKnown);  // different pixel sizes
  // Only the label is changed, to get two formats for the wording; the data is still PNG. The
  // counts come with JPEG first although the PNG picture comes first in the text.
  second->Image->ImageKind = ikJpeg;
  EXPECT_EQ(GatherPictureFacts({first, second}).Formats, "Graphic formats: JPEG (1), PNG (1)");
  second->Image->ImageKind = ikPng;
}

TEST_F(PictureDialogs, PictureFormatScalesTheSelectedPictureInOneStep) {
  Open("a" + picture(2, 2) + "b");
  // The picture takes up one position, right after the "a", so the selection from 1 to 2 holds
  // just that.
  Select(0, 1, 0, 2);
  ASSERT_TRUE(Enabled(15000));
  TModalDriver driver([](TForm& Form) {
    // Only the width scale is typed; the lock, on by default, carries it over to the height, hence
    // 50,50 in the dump.
    dynamic_cast<TObjectFormatForm&>(Form).ZoomWidthEdt->SetText("50");
    ClickRow(Form, dbOK);
  });
  const std::string after = RunUndoable(15000);
  EXPECT_NE(after.find("scale=50,50"), std::string::npos) << after;
}

TEST_F(PictureDialogs, TheLineWidthModes) {
  struct TCase {
    const char* Name;
    std::int32_t Pct, Dx, Available;
    const char* Mode;  // the "Measure in" text
    const char* Shown;
    std::int32_t SwitchedDx, BackPct;  // after switching to the unit and back
  };
  // Percentages are kept in tenths: 500 is 50%, and 9000 * 500 / 1000 = 4500 twips. A width of
  // 4000 twips is 200 pt and goes back to 4000 * 1000 / 9000 = 444. One of 40000 is longer than
  // the text and shows as 100%. A negative text width still gives a positive line.
  const TCase cases[] = {
      {"50% of 9000", 500, 0, 9000, "Percent", "50%", 4500, 500},
      {"an absolute width beyond the longest", 0, 40000, 9000, "Percent", "100%", 9000, 1000},
      {"an absolute width", 0, 4000, 9000, "Points", "200 pt", -1, 444},
      {"indents wider than the text", 500, 0, -200, "Percent", "50%", 158, 500},
  };
  for (const TCase& c : cases) {
    TDocObjFormatParams line;
    line.SetProp(spPctHR, c.Pct);
    line.SetProp(spDxWidthHR, c.Dx);
    THRForm* form = LineForm(line, c.Available);
    EXPECT_EQ(form->WCmbBx->Items->Get(form->WCmbBx->GetItemIndex()), c.Mode) << c.Name;
    EXPECT_EQ(form->WEdt->GetText(), c.Shown) << c.Name;
    // -1 marks the row that starts in points, where there is nothing to switch before going to
    // percent.
    if (c.SwitchedDx >= 0) {
      form->WCmbBx->SetItemIndex(1);
      form->WCmbBxChange(form->WCmbBx);
      // A percentage of 0 marks an absolute width, so the switch has to clear it when it sets the
      // twips.
      EXPECT_EQ(line.GetProp(spPctHR), 0) << c.Name;
      EXPECT_EQ(line.GetProp(spDxWidthHR), c.SwitchedDx) << c.Name;
    }
    form->WCmbBx->SetItemIndex(0);
    form->WCmbBxChange(form->WCmbBx);
    EXPECT_EQ(line.GetProp(spPctHR), c.BackPct) << c.Name;
    form->Free();
  }
}

TEST_F(PictureDialogs, TheLineHeightColourAlignmentAndDefault) {
  TDocObjFormatParams line;
  line.SetProp(spDxHeightHR, 50000);  // beyond the tallest line: shown as 30 twips
  line.SetProp(spPctHR, 800);
  THRForm* form = LineForm(line, 9000);
  // 30 twips / 20 = 1.5 pt.
  EXPECT_EQ(form->HEdt->GetText(), "1.5 pt");
  form->HEdt->SetText("3");
  // 3 pt * 20 = 60 twips, already in the parameters while the dialog is open.
  EXPECT_EQ(line.GetProp(spDxHeightHR), 60);
  form->RBtn->WriteChecked(true);
  EXPECT_EQ(line.GetProp(spAlignHR), 2);
  // The default is stored only after a question, which the host answers with yes.
  host.Answer = mrYes;
  form->DefBtnClick(nullptr);
  // The default line is kept as RTF shape properties, in this order. The width is a percentage
  // here, so no absolute width is written.
  EXPECT_EQ(Options.Internal.HRProps,
            "{\\sp{\\sn pctHR}{\\sv 800}}{\\sp{\\sn alignHR}{\\sv 2}}{\\sp{\\sn dxHeightHR}{\\sv 60}}");
  // A bad height is refused before asking.
  form->HEdt->SetText("0.01");
  // Drops the messages of the first click, so the count below covers only the refused one.
  host.Shown.clear();
  form->DefBtnClick(nullptr);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "The number must be between 0.1 pt and 1584 pt.");
  form->Free();
}

TEST_F(PictureDialogs, TheSkipOptionSaysHowToComeBack) {
  TDocObjFormatParams line;
  THRForm* form = LineForm(line, 9000);
  // Cleared first, so that the flag found below was set by the box. It is written at once, without
  // waiting for OK.
  Options.Internal.Flags &= ~0x08;
  form->OmitBox->WriteChecked(true);
  EXPECT_NE(Options.Internal.Flags & 0x08, 0);
  ASSERT_EQ(host.Shown.size(), 1u);
  // Only the beginning of the message is compared.
  EXPECT_EQ(host.Shown[0].rfind("From now on Quillora will not display dialogs", 0), 0u);
  form->OmitBox->WriteChecked(false);
  EXPECT_EQ(Options.Internal.Flags & 0x08, 0);
  form->Free();
  // With the option set, inserting a line asks nothing.
  Open("text");
  Options.Internal.Flags |= 0x08;
  // No driver is set up here, since no dialog is expected to open.
  const std::string after = RunUndoable(3590);
  EXPECT_NE(after.find("picture rule"), std::string::npos) << after;
}

// The width offered for a new line is the page width less the margins and the paragraph's indents.
// With 8640 twips between the margins, indents of 1440 and 720 leave 6480.
TEST_F(PictureDialogs, ANewLinesWidthLeavesOutTheParagraphsIndents) {
  // With the skip option on, the dialog would not open and there would be no width to read.
  Options.Internal.Flags &= ~0x08;
  // At the caret, then over a selection (the widest of its paragraphs).
  const struct {
    const char* Text;
    bool Select;
    std::int32_t Indents;
  } cases[] = {{"\\li1440\\ri720 text", false, 2160}, {"\\li-360 text", false, -360},
               {"\\li2000 one\\par\\pard\\li500\\ri100 two", true, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Open(c.Text);
    // Covers both paragraphs. Their indents add up to 2000 and to 500 + 100 = 600; the smaller sum
    // leaves the wider text, so 600 counts.
    if (c.Select) Select(0, 0, 1, 2);
    TPageParams page{};
    doc->GetCaretPageParams(page);
    std::int32_t available = 0;
    TModalDriver insert([&](TForm& Form) {
      // The driver only reads the width and cancels, so no line is inserted.
      available = dynamic_cast<THRForm&>(Form).AvailableWidth;
      ClickRow(Form, dbCancel);
    });
    Run(3590);
    EXPECT_EQ(available, page.PageWidth - page.LeftMargin - page.RightMargin - c.Indents);
  }
}

TEST_F(PictureDialogs, InsertingAndFormattingALineRunTheDialog) {
  Open("text");
  Options.Internal.Flags &= ~0x08;
  TModalDriver insert([](TForm& Form) {
    auto& line = dynamic_cast<THRForm&>(Form);
    // The edit is in percent and accepts the number without its sign; 25 is stored as 250 tenths.
    line.WEdt->SetText("25");
    ClickRow(Form, dbOK);
  });
  const std::string after = RunUndoable(3590);
  ASSERT_NE(after.find("picture rule"), std::string::npos) << after;
  TDocObject* rule = nullptr;
  // Looks through all the objects, because the new line's index is not fixed, and passes over
  // those marked as deleted.
  for (std::int32_t i = 0; i < doc->Objects->Count; ++i)
    if (doc->Objects->Get<TDocObject>(i)->IsHorizontalRule() && !doc->Objects->Get<TDocObject>(i)->Deleted)
      rule = doc->Objects->Get<TDocObject>(i);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->Params->GetProp(spPctHR), 250);
  EXPECT_EQ(rule->Params->GetProp(spFillColor), 8421504);  // the default line's grey

  // 15110 renews the line's properties through the picture formatting
  // operation, in one undoable step.
  Open("text\\par " + horizontalLine + "\\par end");
  // The line stands alone in the second paragraph, so positions 0 to 1 select exactly it.
  Select(1, 0, 1, 1);
  ASSERT_TRUE(Enabled(15110));
  // Read, not assumed, because the source text gives no percentage; the undo check needs the
  // starting value.
  const std::int32_t pctBefore = Object(0).Params->GetProp(spPctHR);
  TModalDriver format([](TForm& Form) {
    auto& line = dynamic_cast<THRForm&>(Form);
    line.CBtn->WriteChecked(true);
    line.WEdt->SetText("40");
    ClickRow(Form, dbOK);
  });
  Run(15110);
  // Fetched again after the command, as the checks after the undo do, so that no earlier reference
  // to the object is relied on.
  TDocObject& formatted = Object(0);
  EXPECT_EQ(formatted.Params->GetProp(spPctHR), 400);
  EXPECT_EQ(formatted.Params->GetProp(spAlignHR), 1);
  EXPECT_EQ(formatted.Params->GetProp(spStandardHR), 1);  // the fixed line properties
  doc->UndoStep(true);
  // One undo step takes back the width and the alignment together.
  EXPECT_EQ(Object(0).Params->GetProp(spPctHR), pctBefore);
  EXPECT_EQ(Object(0).Params->GetProp(spAlignHR), 0);
}
