// The Font Format dialog on the headless back end, driven through its
// controls: the undefined protocol, the couplings of the check boxes, the
// unit conversions of size and spacing, the font name check on OK, the
// format clipboard and the record the runner hands back.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"

namespace {

// In a record a colour is 0x00BBGGRR; white has equal channels, so it reads the same in the pixel
// order of the preview test.
constexpr std::int32_t White = 0xFFFFFF;

// Every test here runs against a fresh headless back end with its message channels redirected into
// the fixture: message boxes go to Host, the font manager's notices to Informed and its yes/no
// questions to Asked. A test builds a record with plain(), opens the form on it with make(), works
// the controls and reads form->Format directly, without a modal loop. The exceptions are the
// runner test, which goes through ShowFontFormatDialog, and the preview test, which opens no form.
class FontFormatDialog : public ::testing::Test {
 protected:
  testsupport::TRecordingHost Host;
  // Not owned: SetBackend takes the back end over, and this pointer stays behind so that a test
  // can post keys to it.
  THeadlessBackend* Headless = nullptr;
  TMessageBoxHost* Previous = nullptr;
  // These hold what the font manager's hooks report. The complaints about invalid numbers arrive
  // in Host.Shown instead.
  std::vector<std::string> Informed, Asked;
  // The reply to AskOptional, read at the moment of the question, so a test may change it between
  // two clicks on OK.
  bool Answer = false;
  // The font manager's index for "Liberation Serif", which is what a record's Font field holds.
  std::int32_t Serif = 0;

  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    // Taken before the move, after which the local pointer is null.
    Headless = backend.get();
    SetBackend(std::move(backend));
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterColorPalComboBox();
    Previous = SetMessageBoxHost(&Host);
    TFontManager& fonts = *GetFontManager();
    Serif = fonts.FindOrAddFont("Liberation Serif", 0, false);
    // Both hooks capture this fixture, so TearDown has to clear them before it is destroyed.
    fonts.ShowInformation = [this](const std::string& Text) { Informed.push_back(Text); };
    fonts.AskOptional = [this](const std::string& Text, int) {
      Asked.push_back(Text);
      return Answer;
    };
    // The copied flag lives outside the fixture. It is cleared here and again in TearDown, so that
    // Paste starts out disabled whatever test ran before.
    SetFontFormatCopied(false);
  }
  // A failed ASSERT leaves a test before its own Free, so any forms still open are freed here,
  // newest first, while the hooks and the message host are still in place. The loop ends because a
  // freed form drops out of App->Forms.
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    TFontManager& fonts = *GetFontManager();
    fonts.ShowInformation = nullptr;
    fonts.AskOptional = nullptr;
    // Host is a member of the fixture and must not stay installed beyond its life.
    SetMessageBoxHost(Previous);
    DoneControlsModule();
    SetFontFormatCopied(false);
  }
  // The base record: the default format with a known font, automatic colours and a size of 24
  // half-points, which is 12 pt. The emboss cases depend on the text colour starting out
  // automatic.
  TCharFormat plain() const {
    TCharFormat f = DefaultCharFormat;
    f.Font = Serif;
    f.Size = 24;
    f.Color = AutoColor;
    f.Highlight = AutoColor;
    return f;
  }
  // Opens the form without showing it or running it modally; the window handle is created before
  // Setup fills the controls. The caller frees the form.
  TFontFormatForm* make(const TCharFormat& Format, std::int32_t Options) {
    auto* form = CreateForm<TFontFormatForm>(nullptr);
    form->GetHandle();
    form->Setup(Format, Options);
    return form;
  }
  // Returns 1 when OK was accepted and 0 when a check refused it. The result is zeroed first,
  // because a test may click several times on one form and a refusal would otherwise read as the
  // earlier success.
  static int clickOk(TFontFormatForm* Form) {
    Form->ModalResult = 0;
    Form->Buttons->ButtonsByKind[dbOK]->Click();
    return Form->ModalResult;
  }
  // Sets the index and then calls Change itself, so that the form reacts as it does to a user's
  // pick.
  static void choose(TComboBox* Box, std::int32_t Index) {
    Box->SetItemIndex(Index);
    Box->Change();
  }
};

TEST_F(FontFormatDialog, AllUndefinedUnderOptionOneComesBackUndefined) {
  auto* form = make(UnsetCharFormat, ffoUndefined);
  EXPECT_EQ(form->FontEdt->GetText(), "");
  EXPECT_EQ(form->FontSizeEdt->GetText(), "");
  EXPECT_EQ(form->KernEdt->GetText(), "");
  EXPECT_EQ(form->FontLstBx->ReadItemIndex(), -1);
  EXPECT_EQ(form->FontSizeLstBx->ReadItemIndex(), -1);
  EXPECT_EQ(form->UStyleCmbBx->GetItemIndex(), -1);
  EXPECT_EQ(form->IntervalTypeCmbBx->GetItemIndex(), -1);
  // One box from each of several groups: a plain attribute, one of the script pair, one of the
  // relief effects, and kerning.
  for (TCheckBox* box : {form->BChkBx, form->SubChkBx, form->EmbossChkBx, form->KernChkBx})
    EXPECT_EQ(box->ReadState(), cbGrayed) << box->Name;
  EXPECT_EQ(form->ColorCmbBx->ReadCurrentColor(), static_cast<std::uint32_t>(FormatUnset));
  EXPECT_EQ(clickOk(form), 1);
  // An empty name passes OK silently here because the font itself is undefined. With a defined
  // font the same empty name is refused, as FontNameChecksOnOk shows.
  EXPECT_TRUE(Informed.empty());
  EXPECT_TRUE(Asked.empty());
  for (int i = 0; i < CharFormatFieldCount; ++i) EXPECT_EQ(form->Format.Field(i), FormatUnset) << "field " << i;
  form->Free();
}

TEST_F(FontFormatDialog, CheckBoxesAndTheirCouplings) {
  struct Step {
    // A pointer to member, since the table is built before the form exists; each case applies it
    // to its own form.
    TCheckBox* TFontFormatForm::*Box;
    TCheckBoxState State;
  };
  struct Case {
    const char* what;
    std::int32_t options;
    std::vector<std::pair<int, std::int32_t>> start;  // fields set before opening
    std::vector<Step> steps;
    // Just the fields named here are compared; a case says nothing about the others.
    std::vector<std::pair<int, std::int32_t>> expected;
  };
  using F = TFontFormatForm;
  // Each case opens a new form on plain() with the start fields changed, then applies its steps in
  // order. In cfScript 1 is superscript and 2 subscript. Kerning copies the size in half-points,
  // so 21 gives 21, and an undefined size falls back to 20, which is 10 pt. Emboss and engrave
  // share white text: moving from one to the other keeps white, while dropping emboss or choosing
  // shadow brings the automatic colour back.
  const Case cases[] = {
      {"mixed bold: checked", 0, {{cfBold, FormatUnset}}, {{&F::BChkBx, cbChecked}}, {{cfBold, 1}}},
      {"mixed bold: unchecked", 0, {{cfBold, FormatUnset}}, {{&F::BChkBx, cbChecked}, {&F::BChkBx, cbUnchecked}},
       {{cfBold, 0}}},
      {"mixed bold: grayed again",
       0,
       {{cfBold, FormatUnset}},
       {{&F::BChkBx, cbChecked}, {&F::BChkBx, cbUnchecked}, {&F::BChkBx, cbGrayed}},
       {{cfBold, FormatUnset}}},
      {"subscript after superscript", 0, {}, {{&F::SupChkBx, cbChecked}, {&F::SubChkBx, cbChecked}},
       {{cfScript, 2}}},
      {"superscript off", 0, {{cfScript, 1}}, {{&F::SupChkBx, cbUnchecked}}, {{cfScript, 0}}},
      {"double strikeout clears strikeout", 0, {{cfStrike, 1}}, {{&F::DblStrikeChkBx, cbChecked}},
       {{cfStrike, 0}, {cfDoubleStrike, 1}}},
      {"all caps clears small caps", 0, {{cfSmallCaps, 1}}, {{&F::AllCapsChkBx, cbChecked}},
       {{cfSmallCaps, 0}, {cfAllCaps, 1}}},
      {"grayed small caps takes all caps along", ffoUndefined, {{cfAllCaps, 1}}, {{&F::SmallCapsChkBx, cbGrayed}},
       {{cfSmallCaps, FormatUnset}, {cfAllCaps, FormatUnset}}},
      {"emboss turns automatic white", 0, {{cfShadow, 1}}, {{&F::EmbossChkBx, cbChecked}},
       {{cfEmboss, 1}, {cfShadow, 0}, {cfColor, White}}},
      {"emboss off turns white automatic", 0, {}, {{&F::EmbossChkBx, cbChecked}, {&F::EmbossChkBx, cbUnchecked}},
       {{cfEmboss, 0}, {cfColor, AutoColor}}},
      {"engrave clears emboss", 0, {{cfEmboss, 1}, {cfColor, White}}, {{&F::EngraveChkBx, cbChecked}},
       {{cfEmboss, 0}, {cfEngrave, 1}, {cfColor, White}}},
      {"shadow on white: automatic", 0, {{cfEngrave, 1}, {cfColor, White}}, {{&F::ShadChkBx, cbChecked}},
       {{cfShadow, 1}, {cfEngrave, 0}, {cfColor, AutoColor}}},
      {"kerning takes the size", 0, {{cfSize, 21}}, {{&F::KernChkBx, cbChecked}}, {{cfKerning, 21}}},
      {"kerning of an undefined size", ffoUndefined, {{cfSize, FormatUnset}}, {{&F::KernChkBx, cbChecked}},
       {{cfKerning, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCharFormat start = plain();
    for (auto [field, value] : c.start) start.Field(field) = value;
    auto* form = make(start, c.options);
    // Writing the state is enough to run the form's coupling code; the record is compared straight
    // afterwards, with no click on OK.
    for (const Step& s : c.steps) (form->*s.Box)->WriteState(s.State);
    for (auto [field, value] : c.expected) EXPECT_EQ(form->Format.Field(field), value) << "field " << field;
    form->Free();
  }
}

TEST_F(FontFormatDialog, CheckBoxesShowTheRecordAfterEachChange) {
  TCharFormat start = plain();
  start.Bold = FormatUnset;
  auto* form = make(start, 0);
  // A mixed bold may be clicked through all three states.
  EXPECT_EQ(form->BChkBx->ReadState(), cbGrayed);
  // The cycle runs grayed, checked, unchecked, grayed, so this toggle and the two below come back
  // to the undefined state.
  form->BChkBx->Toggle();
  EXPECT_EQ(form->BChkBx->ReadState(), cbChecked);
  form->BChkBx->Toggle();
  form->BChkBx->Toggle();
  EXPECT_EQ(form->BChkBx->ReadState(), cbGrayed);
  EXPECT_EQ(form->Format.Bold, FormatUnset);
  // Italic started defined: two states only.
  EXPECT_FALSE(form->IChkBx->AllowGrayed);
  form->SupChkBx->WriteState(cbChecked);
  form->SubChkBx->WriteState(cbChecked);
  EXPECT_EQ(form->SupChkBx->ReadState(), cbUnchecked);
  EXPECT_EQ(form->SubChkBx->ReadState(), cbChecked);
  form->EmbossChkBx->WriteState(cbChecked);
  // The coupling must reach the controls as well as the record: the colour box shows white
  // although nobody touched it.
  EXPECT_EQ(form->ColorCmbBx->ReadCurrentColor(), static_cast<std::uint32_t>(White));
  form->Free();
}

TEST_F(FontFormatDialog, NumbersAreConvertedBetweenTheirUnits) {
  struct Case {
    const char* what;
    // Picks the edit out of the form. The lambdas below capture nothing, which lets them convert
    // to this plain function pointer.
    TValidationEdit* (*Edit)(TFontFormatForm*);
    const char* typed;
    int field;
    std::int32_t stored;
    // The text expected once a change in another control has made the form fill its edits again.
    const char* shownAfterRefill;
  };
  using F = TFontFormatForm;
  // The return type is spelled out so that all five lambdas have the same signature, whatever
  // class each edit is declared with.
  auto size = [](F* f) -> TValidationEdit* { return f->FontSizeEdt; };
  auto spacing = [](F* f) -> TValidationEdit* { return f->IntervalValUpDnEdt; };
  auto scale = [](F* f) -> TValidationEdit* { return f->CharScaleUpDnEdt; };
  auto raise = [](F* f) -> TValidationEdit* { return f->LocatValUpDnEdt; };
  auto kern = [](F* f) -> TValidationEdit* { return f->KernEdt; };
  // Size and kerning are stored in half-points: 10.3 doubles to 20.6, rounds to 21 and is shown as
  // 10.5. Spacing is stored in twentieths of a point: 1.25 becomes 25, shown with one decimal as
  // 1.3 pt, and -2 becomes -40. Scale and raise are stored as typed.
  const Case cases[] = {
      {"size rounds to half-points", size, "10.3", cfSize, 21, "10.5"},
      {"size on a half-point", size, "7.5", cfSize, 15, "7.5"},
      {"spacing 1.25 pt", spacing, "1.25", cfSpacing, 25, "1.3 pt"},
      // A text that reads as the value stays as typed.
      {"compressed spacing", spacing, "-2", cfSpacing, -40, "-2"},
      {"scale", scale, "150", cfScale, 150, "150"},
      {"raised", raise, "-4", cfRaise, -4, "-4"},
      {"kerning threshold", kern, "12.3", cfKerning, 25, "12.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* form = make(plain(), 0);
    c.Edit(form)->SetText(c.typed);
    EXPECT_EQ(form->Format.Field(c.field), c.stored);
    // The edit being typed into keeps its text until another control changes.
    EXPECT_EQ(c.Edit(form)->GetText(), c.typed);
    // Bold has no bearing on the number; toggling it merely makes the form refill.
    form->BChkBx->Toggle();
    EXPECT_EQ(c.Edit(form)->GetText(), c.shownAfterRefill);
    form->Free();
  }
}

TEST_F(FontFormatDialog, SpacingAndLocationKinds) {
  auto* form = make(plain(), 0);
  EXPECT_EQ(form->IntervalTypeCmbBx->Items->GetCount(), 3) << form->IntervalTypeCmbBx->Items->GetTextStr();
  EXPECT_EQ(form->Format.Spacing, 0);
  EXPECT_EQ(form->IntervalTypeCmbBx->GetItemIndex(), 0);
  EXPECT_EQ(form->IntervalValUpDnEdt->GetText(), "");
  // An expanded kind needs a distance, so zero is replaced by 1 pt, stored as 20 twentieths.
  choose(form->IntervalTypeCmbBx, 1);  // "Expanded" on 0: 1 pt
  EXPECT_EQ(form->Format.Spacing, 20);
  EXPECT_EQ(form->IntervalValUpDnEdt->GetText(), "1 pt");
  form->IntervalValUpDnEdt->SetText("1.25");
  EXPECT_EQ(form->Format.Spacing, 25);
  choose(form->IntervalTypeCmbBx, 2);  // "Compressed" keeps the magnitude
  EXPECT_EQ(form->Format.Spacing, -25);
  // A number without a minus sign wins over the chosen "Compressed": 3 pt is stored as +60 and the
  // box moves back to "Expanded".
  form->IntervalValUpDnEdt->SetText("3");  // the kind follows the sign
  EXPECT_EQ(form->Format.Spacing, 60);
  EXPECT_EQ(form->IntervalTypeCmbBx->GetItemIndex(), 1);
  choose(form->IntervalTypeCmbBx, 0);
  EXPECT_EQ(form->Format.Spacing, 0);
  EXPECT_EQ(form->IntervalValUpDnEdt->GetText(), "");
  // The raise is stored in whole points with the sign giving the direction, unlike spacing with
  // its twentieths.
  choose(form->LocatTypeCmbBx, 2);  // "Lower" on 0: 3 points down
  EXPECT_EQ(form->Format.Raise, -3);
  EXPECT_EQ(form->LocatValUpDnEdt->GetText(), "-3 pt");
  form->Free();
}

TEST_F(FontFormatDialog, SizeListAndUnderline) {
  auto* form = make(plain(), 0);
  const std::int32_t i = form->FontSizeLstBx->Items->IndexOf("14");
  ASSERT_GE(i, 0);
  form->FontSizeLstBx->WriteItemIndex(i);
  // The form's handler is called directly with the list as its sender, standing in for a click.
  form->ControlChange(form->FontSizeLstBx);
  EXPECT_EQ(form->Format.Size, 28);
  EXPECT_EQ(form->FontSizeEdt->GetText(), "14");
  // The underline colour box waits for an underline.
  EXPECT_FALSE(form->UColorCmbBx->Enabled);
  ASSERT_EQ(form->UStyleCmbBx->Items->GetCount(), UnderlineKindCount);
  // The position in the box is not the stored value: entry 1 stores 2 and entry 17 stores 43, so
  // the form has to map between them.
  choose(form->UStyleCmbBx, 1);
  EXPECT_EQ(form->Format.Underline, 2);  // words only
  EXPECT_TRUE(form->UColorCmbBx->Enabled);
  choose(form->UStyleCmbBx, 17);
  EXPECT_EQ(form->Format.Underline, 43);  // double wave
  form->Free();
}

TEST_F(FontFormatDialog, UndefinedStateFromThePopupAndEmptiedControls) {
  auto* form = make(plain(), ffoUndefined);
  // The control passed in decides which field becomes undefined.
  form->SetUndefined(form->FontLstBx);
  EXPECT_EQ(form->Format.Font, FormatUnset);
  EXPECT_EQ(form->FontEdt->GetText(), "");
  form->SetUndefined(form->IntervalTypeCmbBx);
  EXPECT_EQ(form->Format.Spacing, FormatUnset);
  // Undefined spacing selects nothing (-1), which differs from entry 0, the kind for a spacing of
  // zero.
  EXPECT_EQ(form->IntervalTypeCmbBx->GetItemIndex(), -1);
  form->FontSizeEdt->SetText("");
  EXPECT_EQ(form->Format.Size, FormatUnset);
  form->Free();
  // Without option 1 an emptied edit changes nothing.
  auto* strict = make(plain(), 0);
  strict->FontSizeEdt->SetText("");
  EXPECT_EQ(strict->Format.Size, 24);
  strict->Free();
}

TEST_F(FontFormatDialog, TypedNamesMoveTheListAndListClicksSetTheFont) {
  // Registered before the form is made, because the test looks the name up in the form's list.
  const std::int32_t sans = GetFontManager()->FindOrAddFont("Liberation Sans", 0, false);
  auto* form = make(plain(), 0);
  // A partial name moves the list to a font that begins with it, but leaves the record's font
  // alone.
  form->FontEdt->SetText("Liberation Sa");
  EXPECT_EQ(form->FontName, "Liberation Sa");
  ASSERT_GE(form->FontLstBx->ReadItemIndex(), 0);
  EXPECT_EQ(form->FontLstBx->Items->Get(form->FontLstBx->ReadItemIndex()), "Liberation Sans");
  EXPECT_EQ(form->Format.Font, Serif);  // resolved only on OK
  form->FontLstBx->WriteItemIndex(form->FontLstBx->Items->IndexOf("Liberation Sans"));
  form->ControlChange(form->FontLstBx);
  EXPECT_EQ(form->FontEdt->GetText(), "Liberation Sans");
  EXPECT_EQ(form->Format.Font, sans);
  form->Free();
}

TEST_F(FontFormatDialog, NavigationKeysInTheEditsMoveTheirLists) {
  GetFontManager()->FindOrAddFont("Liberation Sans", 0, false);
  auto* form = make(plain(), 0);
  // The form has to be shown here, as the keys are posted to its surface rather than handed to a
  // control.
  form->Show();
  // Keys typed into an edit, through the application's loop as the user's are.
  auto press = [&](TEdit* Edit, std::uint32_t Keysym) {
    // The surface receives the key and the focus decides which edit gets it.
    Edit->SetFocus();
    const auto surface = SurfaceOfWindow(form->Handle);
    Headless->PostKey(surface, Keysym, true, 0);
    Headless->PostKey(surface, Keysym, false, 0);
    App->ProcessPendingMessages();
  };
  // The name edit: Down moves from "Liberation Serif" to the next name and sets it.
  const std::int32_t serif = form->FontLstBx->Items->IndexOf("Liberation Serif");
  ASSERT_GE(serif, 0);
  // Down needs a name to move to. Which one follows depends on the installed fonts, so it is read
  // from the list further on.
  ASSERT_LT(serif + 1, form->FontLstBx->Items->GetCount());
  ASSERT_EQ(form->FontLstBx->ReadItemIndex(), serif);
  press(form->FontEdt, XKB_KEY_Down);
  EXPECT_EQ(form->FontLstBx->ReadItemIndex(), serif + 1);
  const std::string next = form->FontLstBx->Items->Get(serif + 1);
  EXPECT_EQ(form->FontEdt->GetText(), next);
  EXPECT_EQ(form->FontName, next);
  press(form->FontEdt, XKB_KEY_Up);
  EXPECT_EQ(form->FontLstBx->ReadItemIndex(), serif);
  EXPECT_EQ(form->Format.Font, Serif);
  // The size edit: 12 pt, Down gives the next size of the list.
  const std::int32_t twelve = form->FontSizeLstBx->Items->IndexOf("12");
  ASSERT_GE(twelve, 0);
  ASSERT_EQ(form->FontSizeLstBx->ReadItemIndex(), twelve);
  press(form->FontSizeEdt, XKB_KEY_Down);
  EXPECT_EQ(form->FontSizeLstBx->ReadItemIndex(), twelve + 1);
  // Each entry of the size list carries its size in half-points in the object slot, as an integer
  // cast to a pointer.
  EXPECT_EQ(form->Format.Size,
            static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(form->FontSizeLstBx->Items->GetObject(twelve + 1))));
  // How far a page goes depends on the height of the list, so the two page keys are checked
  // against bounds and not exact rows.
  press(form->FontSizeEdt, XKB_KEY_Next);
  EXPECT_GT(form->FontSizeLstBx->ReadItemIndex(), twelve + 1);
  press(form->FontSizeEdt, XKB_KEY_Prior);
  EXPECT_LE(form->FontSizeLstBx->ReadItemIndex(), twelve + 1);
  form->Free();
}

TEST_F(FontFormatDialog, FontNameChecksOnOk) {
  // A typed face that is not installed: No keeps the dialog and the name.
  auto* form = make(plain(), 0);
  form->FontEdt->SetText("Qzx Nonexistent Face");
  Answer = false;
  EXPECT_EQ(clickOk(form), 0);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], "The \"Qzx Nonexistent Face\" font is unavailable on this system. Use this font anyway?");
  EXPECT_EQ(form->FontEdt->GetText(), "Qzx Nonexistent Face");
  EXPECT_EQ(form->Format.Font, Serif);
  // Yes registers it.
  Answer = true;
  // The question is asked again on this click, and the record's font then becomes the index of the
  // newly registered face.
  EXPECT_EQ(clickOk(form), 1);
  const TRegFont* font = GetFontManager()->GetFont(form->Format.Font);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Name, "Qzx Nonexistent Face");
  // An emptied name with a defined font is refused.
  form->FontEdt->SetText("");
  // This refusal is a notice through ShowInformation, with no question to answer.
  EXPECT_EQ(clickOk(form), 0);
  EXPECT_EQ(Informed, std::vector<std::string>{"Font name cannot be blank."});
  form->Free();
}

TEST_F(FontFormatDialog, InvalidNumberKeepsTheDialogOpen) {
  auto* form = make(plain(), 0);
  form->CharScaleUpDnEdt->SetText("900");
  // 900 lies outside 1 to 600, so the record keeps its 100 while the edit still holds the bad text
  // for OK to find.
  EXPECT_EQ(form->Format.Scale, 100);
  EXPECT_EQ(clickOk(form), 0);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "The number must be between 1% and 600%.");
  form->CharScaleUpDnEdt->SetText("abc");
  // Emptied so that the next comparison sees the second message alone.
  Host.Shown.clear();
  EXPECT_EQ(clickOk(form), 0);
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"The specified number is invalid."});
  form->Free();
}

TEST_F(FontFormatDialog, CopyAndPasteThroughTheFormatClipboard) {
  auto* form = make(plain(), 0);
  EXPECT_FALSE(form->PasteBtn->Enabled);
  form->BChkBx->WriteState(cbChecked);
  form->FontSizeEdt->SetText("15");
  form->CopyBtn->Click();
  EXPECT_TRUE(FontFormatWasCopied());
  EXPECT_TRUE(form->PasteBtn->Enabled);
  // The brush format is the clipboard itself: Copy writes the edited record there, with 15 pt
  // stored as 30.
  EXPECT_EQ(GetBrushCharFormat().Bold, 1);
  EXPECT_EQ(GetBrushCharFormat().Size, 30);
  form->Free();
  // A second form on the plain record, so that bold and 15 pt can have come from the paste alone.
  auto* other = make(plain(), 0);
  EXPECT_TRUE(other->PasteBtn->Enabled);
  other->PasteBtn->Click();
  EXPECT_EQ(other->Format.Bold, 1);
  EXPECT_EQ(other->BChkBx->ReadState(), cbChecked);
  EXPECT_EQ(other->FontSizeEdt->GetText(), "15");
  EXPECT_EQ(other->FontEdt->GetText(), "Liberation Serif");
  other->Free();
}

// The runner: OK hands back the edited record with the language undefined.
TFontFormatForm* RunningForm() {
  // Searches from the newest form back, and gives null when no Font Format dialog is open.
  for (auto it = App->Forms.rbegin(); it != App->Forms.rend(); ++it)
    if (auto* f = dynamic_cast<TFontFormatForm*>(*it)) return f;
  return nullptr;
}

void pressOk(HWND, UINT, UINT_PTR Id, DWORD) {
  // Stopped first, so the timer fires once even if the click below lets further messages run.
  KillTimer(nullptr, Id);
  if (TFontFormatForm* form = RunningForm()) {
    form->BChkBx->WriteState(cbChecked);
    form->Buttons->ButtonsByKind[dbOK]->Click();
  }
}

TEST_F(FontFormatDialog, RunnerReturnsTheLanguageUndefined) {
  TCharFormat format = plain();
  // A defined language going in, so that FormatUnset coming out shows that the runner cleared it.
  format.Language = 1031;
  // Set before the call because the runner blocks until the dialog closes; its modal loop delivers
  // the timer, and pressOk then acts on the open form. With no window given, the system chooses
  // the timer's id and passes it to the callback.
  SetTimer(nullptr, 0, 10, pressOk);
  ASSERT_TRUE(ShowFontFormatDialog(format, 0, 9000));
  EXPECT_EQ(format.Bold, 1);
  EXPECT_EQ(format.Language, FormatUnset);
  EXPECT_EQ(format.Font, Serif);
}

TEST_F(FontFormatDialog, PreviewDrawsTheSampleAndKeepsAnUnderlineVisible) {
  TServiceBitmap surface;
  surface.Width = 300;
  surface.Height = 60;
  // The size has to be set first, since the pixel buffer is allocated from it.
  surface.AllocateBits();
  TCharFormat big = plain();
  big.Size = 144;  // 72 pt: taller than the preview
  big.Underline = 1;
  big.Color = 0x0000FF;  // red, as 0x00BBGGRR
  big.UnderlineColor = 0x0000FF;
  DrawFontPreview(surface, big, u"Ag");
  // The underline is a red row near the bottom.
  bool redNearBottom = false;
  // Scans rows 40 to 58 of 60 and columns 100 to 199. The pixels are 0xRRGGBB, so the record's red
  // 0x0000FF turns up as 0xFF0000, and the mask drops the top byte.
  for (std::int32_t y = surface.Height - 20; y < surface.Height - 1; ++y)
    for (std::int32_t x = 100; x < 200; ++x)
      if ((surface.Bits[y * surface.Width + x] & 0xFFFFFF) == 0xFF0000) redNearBottom = true;
  EXPECT_TRUE(redNearBottom);
}

}  // namespace
