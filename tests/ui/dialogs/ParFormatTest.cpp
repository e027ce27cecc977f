// The Paragraph Format dialog on the headless back end, driven through its
// controls: the shown left position with outdents, the first-line kinds,
// automatic spacing, the line spacing kinds, the fixed outline level and
// the format clipboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/RecordingHost.h"
#include "ui/dialogs/format/ParFormat.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Gives each test a fresh headless interface at the design text height, measuring in inches, with
// a page whose margins leave 9360 twips of text width. A test builds a form from a known format,
// types or picks in its controls and reads the form's Format at once, without pressing OK. Lengths
// are in twips: 1440 to the inch, 20 to the point, 240 to a single line.
class ParFormatDialog : public ::testing::Test {
 protected:
  // Takes the place of the real message boxes and keeps their texts in Shown, so a test can read
  // what the user would have been told.
  testsupport::TRecordingHost Host;
  TMessageBoxHost* Previous = nullptr;
  std::uint8_t SavedUnit = 0;
  TPageParams Page{};

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    // These heights are global and the form layouts follow them, so values left by a test at
    // another height are reset before any form is made.
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Previous = SetMessageBoxHost(&Host);
    SavedUnit = Options.General.Measurements;
    Options.General.Measurements = 1;  // inches
    Page.PageWidth = 12240;
    Page.PageHeight = 15840;
    Page.LeftMargin = Page.RightMargin = 1440;
    Page.TextWidth = 9360;
    ParFormatClipboard.Valid = 0;
  }
  // A failed ASSERT leaves a test before its own Free, so forms still open are freed here. That
  // comes first, while the controls module and the recording host are still in place.
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    Options.General.Measurements = SavedUnit;
    ParFormatClipboard.Valid = 0;
    SetMessageBoxHost(Previous);
    DoneControlsModule();
  }
  // A neutral start: no indents or spacing, single line spacing (240 with LineMultiple 1) and
  // outline level 9, body text. Tests change only the fields they are about.
  static TParFormat plain() {
    TParFormat f = DefaultParFormat;
    f.FirstIndent = 0;
    f.LeftIndent = 0;
    f.RightIndent = 0;
    f.LineSpacing = 240;
    f.LineMultiple = 1;
    f.SpaceBefore = f.SpaceAfter = 0;
    f.OutlineLevel = 9;
    return f;
  }
  // The handle is created before Setup fills the controls. The Options parameter hides the global
  // Options inside this method, and the caller frees the form.
  TParFormatForm* make(const TParFormat& Format, std::int32_t Options = 0) {
    auto* form = CreateForm<TParFormatForm>(nullptr);
    form->GetHandle();
    form->Setup(Format, Page, Options);
    return form;
  }
  // Stands for a pick by the user: Change is called by hand after the index is set, so that the
  // form carries the choice into Format.
  static void choose(TComboBox* Box, std::int32_t Index) {
    Box->SetItemIndex(Index);
    Box->Change();
  }
};

TEST_F(ParFormatDialog, LeftShowsTheFirstLineOfAnOutdent) {
  TParFormat f = plain();
  f.FirstIndent = -360;
  f.LeftIndent = 1080;
  auto* form = make(f);
  // The edit shows where the first line starts, not LeftIndent: 1080 - 360 = 720 twips, or 0.5".
  // The outdent itself is shown without its sign.
  EXPECT_EQ(form->LIUpDnEdt->GetText(), "0.5\"");
  EXPECT_EQ(form->FICmbBx->GetItemIndex(), 2);
  EXPECT_EQ(form->FIUpDnEdt->GetText(), "0.25\"");
  // A new left position keeps the outdent: the other lines follow.
  form->LIUpDnEdt->SetText("1");
  // The typed inch is the new first-line position, so the other lines go to 1440 + 360 = 1800.
  EXPECT_EQ(form->Format.LeftIndent, 1800);
  EXPECT_EQ(form->Format.FirstIndent, -360);
  form->Free();
}

TEST_F(ParFormatDialog, FirstLineKinds) {
  struct Case {
    const char* what;
    std::int32_t first, left;
    std::int32_t kind;
    std::int32_t expectFirst, expectLeft;
  };
  // Kinds are 0 none, 1 indent and 2 outdent. The shown left stays put through each change:
  // 360/720 turned into an outdent becomes -360/1080, and 1080 - 360 is still 720. With no
  // first-line value to reuse, the size defaults to 720.
  const Case cases[] = {
      {"outdent to none keeps the shown left", -360, 1080, 0, 0, 720},
      {"outdent on nothing", 0, 0, 2, -720, 720},
      {"indent on nothing", 0, 0, 1, 720, 0},
      {"outdent to indent keeps the magnitude", -360, 1080, 1, 360, 720},
      {"indent to outdent", 360, 720, 2, -360, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TParFormat f = plain();
    f.FirstIndent = c.first;
    f.LeftIndent = c.left;
    auto* form = make(f);
    choose(form->FICmbBx, c.kind);
    EXPECT_EQ(form->Format.FirstIndent, c.expectFirst);
    EXPECT_EQ(form->Format.LeftIndent, c.expectLeft);
    form->Free();
  }
}

TEST_F(ParFormatDialog, TypingTheFirstLine) {
  auto* form = make(plain());
  form->FIUpDnEdt->SetText("0.25");  // with "(none)": an indent
  EXPECT_EQ(form->Format.FirstIndent, 360);
  EXPECT_EQ(form->FICmbBx->GetItemIndex(), 1);
  choose(form->FICmbBx, 2);
  EXPECT_EQ(form->Format.FirstIndent, -360);
  EXPECT_EQ(form->Format.LeftIndent, 360);
  form->FIUpDnEdt->SetText("0.5");  // a deeper outdent keeps the first line where it was
  EXPECT_EQ(form->Format.FirstIndent, -720);
  EXPECT_EQ(form->Format.LeftIndent, 720);
  EXPECT_EQ(form->LIUpDnEdt->GetText(), "0\"");
  // Clearing the edit removes the outdent and returns the kind to none. The left falls from 720 to
  // 0, where the first line already was.
  form->FIUpDnEdt->SetText("");
  EXPECT_EQ(form->Format.FirstIndent, 0);
  EXPECT_EQ(form->Format.LeftIndent, 0);
  EXPECT_EQ(form->FICmbBx->GetItemIndex(), 0);
  form->Free();
}

TEST_F(ParFormatDialog, AutomaticSpacing) {
  struct Case {
    const char* typed;
    std::int32_t twips;
  };
  // -20 is the stored mark for automatic spacing, not a length: "-0.5" would be -10 twips if it
  // were converted. Ordinary values are points times 20, so 6 gives 120 and 1.5 gives 30.
  const Case cases[] = {{"auto", -20}, {"AUTO", -20}, {"-0.5", -20}, {"0", 0}, {"6", 120}, {"1.5 pt", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto* form = make(plain());
    form->SpaceBeforeUpDnEdt->SetText(c.typed);
    EXPECT_EQ(form->Format.SpaceBefore, c.twips);
    form->Free();
  }
  TParFormat f = plain();
  // The other direction: the stored mark is shown as a word, not as -1 pt.
  f.SpaceAfter = -20;
  auto* form = make(f);
  EXPECT_EQ(form->SpaceAfterUpDnEdt->GetText(), "Auto");
  form->Free();
}

TEST_F(ParFormatDialog, LineSpacingKinds) {
  auto* form = make(plain());
  EXPECT_EQ(form->LineSpacingCmbBx->GetItemIndex(), lsSingle);
  EXPECT_EQ(form->LineSpacingValUpDnEdt->GetText(), "");
  choose(form->LineSpacingCmbBx, lsMultiple);
  // Multiple starts at three lines, 3 * 240 = 720, and LineMultiple 1 marks the value as a number
  // of lines.
  EXPECT_EQ(form->Format.LineSpacing, 720);
  EXPECT_EQ(form->Format.LineMultiple, 1);
  EXPECT_EQ(form->LineSpacingValUpDnEdt->GetText(), "3");
  form->LineSpacingValUpDnEdt->SetText("1.5");
  EXPECT_EQ(form->Format.LineSpacing, 360);
  EXPECT_EQ(form->LineSpacingCmbBx->GetItemIndex(), lsMultiple);
  choose(form->LineSpacingCmbBx, lsExactly);
  // Exactly is stored as a negative height and At least as a positive one, both with LineMultiple
  // 0. The edit shows the height without the sign.
  EXPECT_EQ(form->Format.LineSpacing, -240);
  EXPECT_EQ(form->Format.LineMultiple, 0);
  EXPECT_EQ(form->LineSpacingValUpDnEdt->GetText(), "12 pt");
  form->LineSpacingValUpDnEdt->SetText("18");
  EXPECT_EQ(form->Format.LineSpacing, -360);
  choose(form->LineSpacingCmbBx, lsAtLeast);
  // Changing the kind starts again from 12 pt; the 18 pt typed for Exactly is not carried over.
  EXPECT_EQ(form->Format.LineSpacing, 240);
  choose(form->LineSpacingCmbBx, lsDouble);
  EXPECT_EQ(form->Format.LineSpacing, 480);
  EXPECT_EQ(form->LineSpacingValUpDnEdt->GetText(), "");
  form->Free();
  // Undefined: no kind, an empty edit.
  TParFormat f = plain();
  // LineSpacing still holds 240 here, so one unset field of the pair is enough to leave the kind
  // undefined.
  f.LineMultiple = FormatUnset;
  auto* undefined = make(f, pfoUndefined);
  EXPECT_EQ(undefined->LineSpacingCmbBx->GetItemIndex(), -1);
  EXPECT_EQ(undefined->LineSpacingValUpDnEdt->GetText(), "");
  undefined->Free();
}

TEST_F(ParFormatDialog, FixedOutlineLevelComesBackUnchanged) {
  TParFormat f = plain();
  f.OutlineLevel = 2;
  auto* form = make(f, pfoFixedOutline);
  EXPECT_FALSE(form->OutlineLvlCmbBx->Enabled);
  // The list begins with "Body text", so a level sits one place further down: level 2 is item 3,
  // named "Level 3".
  EXPECT_EQ(form->OutlineLvlCmbBx->GetItemIndex(), 3);
  EXPECT_EQ(form->OutlineLvlCmbBx->Items->Get(3), "Level 3");
  // The pick is forced on the disabled box to show that Format keeps its level even if a change
  // arrives.
  choose(form->OutlineLvlCmbBx, 0);
  EXPECT_EQ(form->Format.OutlineLevel, 2);
  form->Free();
  auto* free = make(f);
  choose(free->OutlineLvlCmbBx, 0);
  EXPECT_EQ(free->Format.OutlineLevel, 9);  // "Body text"
  free->Free();
}

TEST_F(ParFormatDialog, UndefinedStateAndChecks) {
  TParFormat f = plain();
  f.KeepWithNext = FormatUnset;
  f.FirstIndent = -360;
  f.LeftIndent = 1080;
  auto* form = make(f, pfoUndefined);
  EXPECT_EQ(form->KeepWithNextChkBx->ReadState(), cbGrayed);
  form->KeepWithNextChkBx->WriteState(cbChecked);
  EXPECT_EQ(form->Format.KeepWithNext, 1);
  // Undefining an outdent's first line keeps the left where it was shown.
  form->SetUndefined(form->FICmbBx);
  EXPECT_EQ(form->Format.FirstIndent, FormatUnset);
  // The shown left was 1080 - 360 = 720. Without a first-line value to add, that position becomes
  // LeftIndent itself.
  EXPECT_EQ(form->Format.LeftIndent, 720);
  form->SetUndefined(form->LineSpacingCmbBx);
  // Spacing and its multiple flag describe one setting, so they become undefined together.
  EXPECT_EQ(form->Format.LineSpacing, FormatUnset);
  EXPECT_EQ(form->Format.LineMultiple, FormatUnset);
  // With pfoUndefined an emptied left edit means no value. In TypingTheFirstLine, without that
  // option, emptying the first-line edit gave 0.
  form->LIUpDnEdt->SetText("");
  EXPECT_EQ(form->Format.LeftIndent, FormatUnset);
  form->Free();
}

TEST_F(ParFormatDialog, InvalidNumbersKeepTheDialogOpen) {
  auto* form = make(plain());
  // The limit is the text width, 9360 / 1440 = 6.5 inches either way.
  form->RIUpDnEdt->SetText("99");
  // Set to 0 beforehand, so that finding 0 after the click shows OK was refused.
  form->ModalResult = 0;
  form->Buttons->ButtonsByKind[dbOK]->Click();
  EXPECT_EQ(form->ModalResult, 0);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "The number must be between -6.5\" and 6.5\".");
  form->Free();
}

TEST_F(ParFormatDialog, PasteKeepsTheParagraphsOwnFields) {
  TParFormat source = plain();
  source.Alignment = 3;
  source.SpaceBefore = 240;
  source.OutlineLevel = 0;
  auto* copier = make(source);
  // SetUp emptied the format clipboard, so there is nothing to paste until Copy is clicked.
  EXPECT_FALSE(copier->PasteBtn->Enabled);
  copier->CopyBtn->Click();
  EXPECT_TRUE(copier->PasteBtn->Enabled);
  copier->Free();
  TParFormat target = plain();
  // Level and style differ from the source's, so the checks after the paste can tell kept fields
  // from copied ones.
  target.OutlineLevel = 4;
  target.StyleIndex = 7;
  auto* form = make(target);
  form->PasteBtn->Click();
  EXPECT_EQ(form->Format.Alignment, 3);
  EXPECT_EQ(form->Format.SpaceBefore, 240);
  EXPECT_EQ(form->Format.OutlineLevel, 4);
  EXPECT_EQ(form->Format.StyleIndex, 7);
  // The controls must follow the paste as well as Format: 240 twips show as 12 pt.
  EXPECT_EQ(form->AlignCmbBx->GetItemIndex(), 3);
  EXPECT_EQ(form->SpaceBeforeUpDnEdt->GetText(), "12 pt");
  form->Free();
}

}  // namespace
