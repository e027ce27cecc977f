// The column routines and the Columns dialog over loaded sections: patterns,
// the count edit, the rows and their scroll bar, the fitting of explicit
// widths on OK, and the "Apply to" choices.
#include <string>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "document/model/Section.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/dialogs/columns/Columns.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/ValidationEdits.h"

using namespace dlgtest;

namespace {

// The text width is written after InitPageParams, so the width asked for holds whatever defaults
// that call puts there.
TPageParams pageOfTextWidth(std::int32_t Width) {
  TPageParams p{};
  InitPageParams(p);
  p.TextWidth = Width;
  return p;
}

// Each pair is a column's width and the gap after it, in twips and in column order. EqualColumns
// is cleared so that these entries count instead of the common spacing. The list must fit the
// Columns array, because the index is not checked against its size.
TSectFormat explicitColumns(std::initializer_list<std::pair<std::int32_t, std::int32_t>> Columns) {
  TSectFormat f = DefaultSectFormat;
  f.EqualColumns = 0;
  f.ColumnCount = static_cast<std::int32_t>(Columns.size());
  std::size_t i = 0;
  for (auto [width, gap] : Columns) f.Columns[i++] = TColumnExtent{0, width, gap, 0, 0};
  return f;
}

// The unit of measurement lives in the global Options and decides how the edits print and read
// numbers. The whole General record is therefore saved before the unit changes and put back before
// the base fixture shuts the controls down.
class ColumnsDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedGeneral = Options.General;
    Options.General.Measurements = muPoint;  // 20 twips a point: values read exactly
  }
  void TearDown() override {
    Options.General = savedGeneral;
    TDialogTest::TearDown();
  }
  // A columns form on the open document, to be freed by the caller.
  TColumnEditForm* Form(bool SectionsOnly = false) {
    auto* form = CreateForm<TColumnEditForm>(nullptr);
    form->Setup(*doc, SectionsOnly);
    return form;
  }
  // Setting the text stands in for typing: the tests read the form's Format straight afterwards,
  // so the form has to take the value during this call.
  static void Type(TValidationEdit* Edit, const std::string& Text) { Edit->SetText(Text); }
  // What the rows show: "label width spacing" per visible row, "-" for a hidden spacing.
  static std::string Rows(TColumnEditForm& F) {
    std::string out;
    for (int i = 0; i < TColumnEditForm::RowCount; ++i) {
      // Hidden rows are skipped, so the number of parts in the result also tells how many rows are
      // visible. One column gives the single part "1: 432 pt -".
      if (!F.WidthEdits[i]->Visible) continue;
      if (!out.empty()) out += " | ";
      out += F.RowLabels[i]->GetText() + " " + F.WidthEdits[i]->GetText() + " " +
             (F.SpacingEdits[i]->Visible ? F.SpacingEdits[i]->GetText() : "-");
    }
    return out;
  }

 private:
  TGeneralOptions savedGeneral;
};

}  // namespace

TEST(ColumnRoutines, PatternsComparisonExpansionAndFitting) {
  const TPageParams page = pageOfTextWidth(8640);
  TColumnPresets presets{};
  SetColumnPresets(presets, page);
  // "Left" and "Right" split the text width less the gap one to two.
  EXPECT_EQ(presets[cpLeft].Columns[0].Width, 2640);
  EXPECT_EQ(presets[cpLeft].Columns[1].Width, 5280);
  // "Right" mirrors the widths, but the gap stays in the first entry, since it is the space after
  // that column.
  EXPECT_EQ(presets[cpRight].Columns[0].Width, 5280);
  EXPECT_EQ(presets[cpRight].Columns[0].Gap, 720);
  EXPECT_EQ(presets[cpThree].ColumnCount, 3);

  struct TSameCase {
    const char* Name;
    TSectFormat A, B;
    bool Same;
  };
  TSectFormat twoEqual = DefaultSectFormat;
  twoEqual.ColumnCount = 2;
  TSectFormat twoEqualOtherEntries = twoEqual;
  // Equal columns take their layout from the count and the common spacing, so a stray width in an
  // entry must not make two formats differ.
  twoEqualOtherEntries.Columns[0].Width = 99;  // not used by equal columns
  TSectFormat twoWide = twoEqual;
  twoWide.ColumnSpacing = 1080;
  const TSameCase same[] = {
      {"two equal at 720 is the Two pattern", presets[cpTwo], twoEqual, true},
      {"entries of equal columns do not count", twoEqual, twoEqualOtherEntries, true},
      {"the spacing counts", presets[cpTwo], twoWide, false},
      {"explicit widths count", explicitColumns({{3000, 720}, {4920, 0}}), explicitColumns({{3000, 720}, {4921, 0}}),
       false},
      {"explicit gaps count", explicitColumns({{3000, 720}, {4920, 0}}), explicitColumns({{3000, 700}, {4920, 0}}),
       false},
      {"Left is itself", presets[cpLeft], presets[cpLeft], true},
  };
  for (const TSameCase& c : same) EXPECT_EQ(SameColumns(c.A, c.B), c.Same) << c.Name;

  // Expansion writes the equal layout into the entries and keeps the flag.
  TSectFormat three = DefaultSectFormat;
  three.ColumnCount = 3;
  // Two gaps lie between three columns: (8640 - 2 * 720) / 3 = 2400. The third entry gets the gap
  // of 720 as well, although no column follows it.
  ExpandColumnWidths(three, page);
  EXPECT_EQ(three.EqualColumns, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(three.Columns[i].Width, 2400) << i;
    EXPECT_EQ(three.Columns[i].Gap, 720) << i;
  }

  struct TFitCase {
    const char* Name;
    TSectFormat Format;
    std::int32_t First, Second;
  };
  // In the first case the widths must fill 8640 - 720 = 7920, so 3000 + 3000 is scaled by 1.32 to
  // 3960 each. The last column's gap of 500 is left out; counting it would give 3710. The second
  // case already adds up, 2000 + 720 + 5920 = 8640. In the third the widths sum to zero, so there
  // is no ratio to scale by and they stay zero.
  const TFitCase fits[] = {
      {"3000 and 3000 with 720 on 8640", explicitColumns({{3000, 720}, {3000, 500}}), 3960, 3960},
      {"already fitting", explicitColumns({{2000, 720}, {5920, 0}}), 2000, 5920},
      {"no widths to scale", explicitColumns({{0, 720}, {0, 0}}), 0, 0},
  };
  // The case is taken by value because NormalizeColumnWidths rewrites the format in place and the
  // table is const.
  for (TFitCase c : fits) {
    NormalizeColumnWidths(c.Format, page);
    EXPECT_EQ(c.Format.Columns[0].Width, c.First) << c.Name;
    EXPECT_EQ(c.Format.Columns[1].Width, c.Second) << c.Name;
  }
}

TEST_F(ColumnsDialog, ThreeColumnsOnOneGiveEqualExplicitEntries) {
  Open("one\\par two");
  TColumnEditForm* form = Form();
  EXPECT_EQ(Rows(*form), "1: 432 pt -");  // one column: the text width, no spacing
  EXPECT_FALSE(form->EqualWidthChkBx->Visible);
  // The new count spreads the text width of 8640 twips: three columns of 2400 (120 pt) with gaps
  // of 720 (36 pt). The last row shows no spacing, as nothing follows its column.
  Type(form->ColCountUpDnEdt, "3");
  EXPECT_EQ(form->Format.ColumnCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form->Format.Columns[i].Width, 2400) << i;
  EXPECT_EQ(Rows(*form), "1: 120 pt 36 pt | 2: 120 pt 36 pt | 3: 120 pt -");
  // Equal widths: only the first row is editable.
  EXPECT_TRUE(form->WidthEdits[0]->Enabled);
  EXPECT_FALSE(form->WidthEdits[1]->Enabled);
  // The entries already hold the equal layout, so clearing the box leaves the numbers alone and
  // just opens the other rows for editing.
  form->EqualWidthChkBx->WriteChecked(false);
  EXPECT_EQ(form->Format.EqualColumns, 0);
  EXPECT_EQ(Rows(*form), "1: 120 pt 36 pt | 2: 120 pt 36 pt | 3: 120 pt -");
  EXPECT_TRUE(form->WidthEdits[2]->Enabled);
  // Typing a width now changes that column only.
  Type(form->WidthEdits[1], "100");
  // 100 pt is 2000 twips. The neighbours are not rebalanced while typing, so the columns and gaps
  // now add up to 8240 rather than 8640; fitting them to the page waits for OK.
  EXPECT_EQ(form->Format.Columns[1].Width, 2000);
  EXPECT_EQ(form->Format.Columns[0].Width, 2400);
  // A count of 1 is the "One" pattern, keeping "Line between".
  form->LineBetweenChkBx->WriteChecked(true);
  Type(form->ColCountUpDnEdt, "1");
  EXPECT_TRUE(SameColumns(form->Format, form->Presets[cpOne]));
  EXPECT_EQ(form->Format.LineBetween, 1);
  EXPECT_EQ(Rows(*form), "1: 432 pt -");
  form->Free();
}

TEST_F(ColumnsDialog, TheEqualWidthEditSetsTheCommonSpacing) {
  Open("one\\par two");
  TColumnEditForm* form = Form();
  form->PresetClick(form->PresetLists[cpTwo]);
  // Two columns of 200 pt (4000 twips) on 8640 leave 640 between them.
  Type(form->WidthEdits[0], "200");
  EXPECT_EQ(form->Format.ColumnSpacing, 640);
  // This edit writes the common spacing directly, 18 * 20 = 360 twips, in place of the 640 worked
  // out from the width.
  Type(form->SpacingEdits[0], "18");
  EXPECT_EQ(form->Format.ColumnSpacing, 360);
  form->Free();
}

TEST_F(ColumnsDialog, FiveColumnsScrollThreeAtATime) {
  Open("one\\par two");
  TColumnEditForm* form = Form();
  Type(form->ColCountUpDnEdt, "5");
  EXPECT_TRUE(form->ScrlBar->Visible);
  EXPECT_FALSE(form->ScrlBar->Enabled);  // equal widths: nothing to scroll to
  form->EqualWidthChkBx->WriteChecked(false);
  ASSERT_TRUE(form->ScrlBar->Enabled);
  // Five columns on three rows leave 5 - 3 = 2 further positions. The position is the number of
  // columns scrolled past, so position 2 shows columns 3 to 5.
  EXPECT_EQ(form->ScrlBar->Max, 2);
  const char* const shown[] = {"1: 2: 3:", "2: 3: 4:", "3: 4: 5:"};
  for (int position = 0; position < 3; ++position) {
    form->ScrlBar->WritePosition(position);
    // The form is told of the new position by hand, so the labels are read after it has handled
    // the change.
    form->ControlChanged(form->ScrlBar);
    std::string labels;
    for (auto* label : form->RowLabels) labels += (labels.empty() ? "" : " ") + label->GetText();
    EXPECT_EQ(labels, shown[position]);
  }
  // The last row's column has nothing after it.
  EXPECT_FALSE(form->SpacingEdits[2]->Visible);
  form->Free();
}

TEST_F(ColumnsDialog, TheTwoPatternIsTheCurrentOneOfTwoEqualColumns) {
  Open("\\sectd\\cols2\\colsx720 one\\par two");
  TColumnEditForm* form = Form();
  // Comparing with p == cpTwo also proves that no other pattern matches these columns.
  for (int p = 0; p < ColumnPresetCount; ++p)
    EXPECT_EQ(SameColumns(form->Presets[p], form->Format), p == cpTwo) << p;
  form->Free();
}

TEST_F(ColumnsDialog, OkFitsExplicitWidthsAndAppliesThemInOneStep) {
  Open("one\\par two");
  PlugObjectCommands(Commands());
  CommandRunners().ColumnsDialog = [](TDoc& D) { return ShowColumnsDialog(D); };
  ASSERT_TRUE(Enabled(15600));
  // The driver has to exist before Run, which does not return until the modal dialog closes; its
  // timer then acts from inside the dialog's own loop.
  TModalDriver driver([](TForm& Form) {
    auto& columns = dynamic_cast<TColumnEditForm&>(Form);
    Type(columns.ColCountUpDnEdt, "2");
    // Equal widths must go before the widths are typed: with them on, the second row is disabled
    // and the first width edit changes the common spacing instead.
    columns.EqualWidthChkBx->WriteChecked(false);
    Type(columns.WidthEdits[0], "150");  // 3000 twips
    Type(columns.SpacingEdits[0], "36");
    Type(columns.WidthEdits[1], "150");
    ClickRow(Form, dbOK);
  });
  // The dump does not show columns: the section's record is compared instead.
  const TSectFormat before = doc->Sections->Get<TSection>(0)->SectFormat;
  // The typed widths of 3000 twips each are short of the 7920 that the gap leaves, so OK stretches
  // both to 3960 and keeps the gap of 720.
  Run(15600);
  const TSectFormat f = doc->Sections->Get<TSection>(0)->SectFormat;
  EXPECT_EQ(f.ColumnCount, 2);
  EXPECT_EQ(f.EqualColumns, 0);
  EXPECT_EQ(f.Columns[0].Width, 3960);
  EXPECT_EQ(f.Columns[1].Width, 3960);
  EXPECT_EQ(f.Columns[0].Gap, 720);
  // A single undo must bring the old columns back, which shows that the count, widths and gap went
  // in as one step.
  doc->UndoStep(true);
  EXPECT_TRUE(SameColumns(doc->Sections->Get<TSection>(0)->SectFormat, before));
  doc->RedoStep();
  EXPECT_TRUE(SameColumns(doc->Sections->Get<TSection>(0)->SectFormat, f));
  // Read last, so print layout must also have outlived the undo and the redo.
  EXPECT_EQ(doc->ViewMode, vmPrintLayout);
}

TEST_F(ColumnsDialog, OkRefusesABadNumberAndCancelChangesNothing) {
  Open("one\\par two");
  const std::string before = Dump();
  TModalDriver driver([](TForm& Form) {
    auto& columns = dynamic_cast<TColumnEditForm&>(Form);
    Type(columns.ColCountUpDnEdt, "2");
    Type(columns.SpacingEdits[0], "x");
    ClickRow(Form, dbOK);
    // A modal result of 0 means the refused OK left the dialog open. Cancel is then needed to end
    // the loop, or ShowColumnsDialog would not return. It adds no message of its own: one is
    // expected in total.
    EXPECT_EQ(Form.ModalResult, 0);
    ClickRow(Form, dbCancel);
  });
  EXPECT_FALSE(ShowColumnsDialog(*doc));
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "The specified number is invalid.");
}

TEST_F(ColumnsDialog, FromTheSectionsPageOnlyThisSectionIsOffered) {
  // Two sections give the dialog a real choice of where to apply the columns, which the sections
  // page then narrows to one fixed entry.
  Open("one\\sect two");
  for (bool sectionsOnly : {false, true}) {
    TColumnEditForm* form = Form(sectionsOnly);
    TStrings& items = *form->ApplyToCmbBx->Items;
    if (sectionsOnly) {
      ASSERT_EQ(items.GetCount(), 1);
      EXPECT_EQ(form->ApplyTo(), atThisSection);
      EXPECT_FALSE(form->ApplyToCmbBx->Enabled);
    } else {
      EXPECT_GT(items.GetCount(), 1);
      EXPECT_TRUE(form->ApplyToCmbBx->Enabled);
    }
    form->Free();
  }
}
