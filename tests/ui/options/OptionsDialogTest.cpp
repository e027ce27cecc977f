// The Options dialog on the headless back end: every flag box round-trips
// its bit on the working copy, the words' other bits stay, colour schemes
// are matched, saved and deleted, Cancel puts the live colours back exactly,
// spell checking as you type takes effect on OK, the word-completion rule,
// and the working copy saved to an ini file.
#include <gtest/gtest.h>

#include <memory>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/text/Colors.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "files/FileServices.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ToolCommands.h"
#include "ui/dialogs/options/OptEdFrm.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"

namespace {

// Gives each test a headless back end, default options and a message box host that records what is
// shown and answers it. Tests open the real dialog, drive its controls in code, and then compare
// the dialog's working copy (form->Work) with the live Options.
class OptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterColorPalComboBox();
    // The host installed before is kept for TearDown: Host is a member of the fixture, so it must
    // be unhooked before the fixture is destroyed.
    Previous = SetMessageBoxHost(&Host);
    ClearOptionalMessageStates();
    Options.Reset();
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    // A test may have stored a lambda here that captures its own local counter by reference; it
    // must not outlive that test.
    CommandRunners().ResetSpellcheck = nullptr;
    ClearOptionalMessageStates();
    Options.Reset();
    // Comes after the Reset, so that the colour manager receives the default scheme. The dialog
    // previews schemes live, and a preview would otherwise carry over into the next test.
    GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
    SetMessageBoxHost(Previous);
    DoneControlsModule();
  }
  TOptionsEditorForm* Open() { return CreateForm<TOptionsEditorForm>(nullptr); }
  TCheckBox* Box(TOptionsEditorForm* F, const char* Name) { return F->FindComponentAs<TCheckBox>(Name); }
  // ModalResult is set to 1 first, and a refused OK shows as a value other than 1 afterwards.
  // Setting it on each call lets a test press OK again after a refusal. Tests that look at the
  // live settings call ApplyOk themselves after this.
  bool PressOk(TOptionsEditorForm* F) {
    F->ModalResult = 1;
    F->DlgButtonClick(F->Buttons->ButtonsByKind[dbOK]);
    return F->ModalResult == 1;
  }
  testsupport::TRecordingHost Host{mrYes};
  TMessageBoxHost* Previous = nullptr;
};

// Picks the word of the working copy that a row of OptionFlagBoxes refers to, so one loop can
// check boxes whose bits lie in different option groups.
std::uint32_t word(const TOptionsWorkingCopy& C, TOptionFlagWord W) {
  switch (W) {
    case TOptionFlagWord::General: return C.General.Flags;
    case TOptionFlagWord::View: return C.View.Flags;
    case TOptionFlagWord::SpecSymb: return C.View.SpecSymbTypesEx;
    case TOptionFlagWord::FullScreen: return C.View.FS_GUI;
    case TOptionFlagWord::Edit: return static_cast<std::uint32_t>(C.Edit.Flags);
    case TOptionFlagWord::LoadSave: return C.LoadSave.Flags;
    case TOptionFlagWord::Spellcheck: return C.Spellcheck.Flags2;
  }
  // Reached only with a value outside the enumerators, since each case returns.
  return 0;
}

}  // namespace

TEST_F(OptionsDialog, EveryBoxRoundTripsItsBitAndLeavesTheOthers) {
  // Bits no box owns, set in the live settings: they must survive.
  Options.General.Flags = 0xC0 | 0x01;
  // 0x95BF already contains 0x1000, so only 0x200 is new and the word becomes 0x97BF.
  Options.Edit.Flags = 0x95BF | 0x1000 | 0x200;
  Options.LoadSave.Flags = 0x1AB3 | 0x0400;
  // 0x20 is cleared on purpose, giving 0xC34C. The check for 0xC220 further down then proves that
  // the dialog sets 0x20 itself and did not merely keep it.
  Options.Spellcheck.Flags2 = 0xC36C & ~0x20;
  auto* form = Open();
  for (const TOptionFlagBox& box : OptionFlagBoxes) {
    TCheckBox* c = Box(form, box.Control);
    ASSERT_NE(c, nullptr) << box.Control;
    // The underline box is enabled only while spell checking as you type is on. If that box was
    // unchecked earlier in the loop, the default Yes answer moved Edit bit 0x1000 to 0x2000;
    // checking it again moves the bit back, which the 0x1200 check below needs.
    if (std::string(box.Control) == "UnderlineChkBx") Box(form, "AsYouTypeChkBx")->WriteChecked(true);
    // Unchecked comes last, so the loop leaves the boxes off; the 0x80 expected of the special
    // symbols below depends on this order.
    for (bool checked : {true, false}) {
      c->WriteChecked(checked);
      const bool bitSet = (word(form->Work, box.Word) & box.Bit) != 0;
      // For a plain box, checked means the bit is set. For an inverted one, checked gives true !=
      // true, so the bit must be clear.
      EXPECT_EQ(bitSet, checked != box.Inverted) << box.Control << " checked " << checked;
    }
  }
  EXPECT_EQ(form->Work.General.Flags & 0xC0, 0xC0);
  EXPECT_EQ(form->Work.Edit.Flags & 0x1200, 0x1200);
  EXPECT_EQ(form->Work.LoadSave.Flags & 0x0400, 0x0400);
  EXPECT_EQ(form->Work.Spellcheck.Flags2 & 0xC220, 0xC220);  // kept bits, and 0x20 always set
  // Every special symbol unchecked still leaves 0x80; "All" sets them again.
  EXPECT_EQ(form->Work.View.SpecSymbTypesEx, 0x80);
  EXPECT_FALSE(Box(form, "ViewAllSymbChkBx")->ReadChecked());
  Box(form, "ViewAllSymbChkBx")->WriteChecked(true);
  EXPECT_EQ(form->Work.View.SpecSymbTypesEx, 0xFF);
  // Nothing reached the live settings.
  EXPECT_EQ(Options.General.Flags, 0xC1);
  form->Free();
}

TEST_F(OptionsDialog, TheOptionsFollowTheDefaultsOnOpening) {
  auto* form = Open();
  EXPECT_EQ(form->GetText(), "Options");
  EXPECT_TRUE(Box(form, "NewDocChkBx")->ReadChecked());
  EXPECT_FALSE(Box(form, "TmplWndChkBx")->ReadChecked());
  EXPECT_TRUE(Box(form, "HiliteInstChkBx")->ReadChecked());  // inverted bit clear
  EXPECT_FALSE(Box(form, "FSTaskbarChkBx")->ReadChecked());  // 128: the taskbar stays
  EXPECT_TRUE(Box(form, "FSMenuChkBx")->ReadChecked());
  EXPECT_EQ(form->HistUpDnEdt->ReadValue(), 10);
  EXPECT_EQ(form->AutoSaveUpDnEdt->ReadValue(), 3);
  // No user scheme exists yet, so these are the built-in ones at indexes 0 to 16. The first scheme
  // a user saves therefore gets index 17.
  EXPECT_EQ(form->ColSchemeCmbBx->Items->GetCount(), 17);
  EXPECT_EQ(form->ColSchemeCmbBx->GetItemIndex(), 0);  // "Standard": all default
  EXPECT_EQ(form->ColItemLstBx->Items->GetCount(), 14);
  // Switching the safeguard off empties the minutes; on gives 3.
  form->AutoSaveChkBx->WriteChecked(false);
  EXPECT_EQ(form->Work.LoadSave.AutoSave, 0);
  EXPECT_TRUE(form->AutoSaveUpDnEdt->ReadEmpty());
  form->AutoSaveChkBx->WriteChecked(true);
  EXPECT_EQ(form->Work.LoadSave.AutoSave, 3);
  form->Free();
}

TEST_F(OptionsDialog, SpellcheckAsYouTypeAndTheDriversSettingsTakeEffectOnOkOnly) {
  // Starts from off, so that checking the box is a real change and OK has a reason to reset the
  // spell checker.
  Options.Spellcheck.Flags2 &= static_cast<std::uint16_t>(~SpellAsYouTypeFlag);
  int resets = 0;
  CommandRunners().ResetSpellcheck = [&] { ++resets; };
  auto* form = Open();
  EXPECT_FALSE(form->UnderlineChkBx->ReadEnabled());
  form->AsYouTypeChkBx->WriteChecked(true);
  Box(form, "UndoAfterSaveChkBx")->WriteChecked(false);
  Box(form, "SaveCursorChkBx")->WriteChecked(true);
  // Set to the opposite of the box unchecked above, so the check after OK passes only if the
  // dialog's value was really written.
  FileServices().KeepUndoAfterSave = true;
  EXPECT_TRUE(form->UnderlineChkBx->ReadEnabled());
  EXPECT_FALSE(Options.Spellcheck.Flags2 & SpellAsYouTypeFlag);
  ASSERT_TRUE(PressOk(form));
  form->ApplyOk();
  EXPECT_TRUE(Options.Spellcheck.Flags2 & SpellAsYouTypeFlag);
  EXPECT_EQ(resets, 1);
  // The load and save drivers follow the new settings.
  EXPECT_FALSE(FileServices().KeepUndoAfterSave);
  EXPECT_TRUE(FileServices().RestoreCursor);
  // TearDown does not touch the file services, so the changed value is put back here.
  FileServices().RestoreCursor = false;
  form->Free();
}

TEST_F(OptionsDialog, AnInvalidNumberKeepsTheDialogOpen) {
  auto* form = Open();
  form->HistUpDnEdt->SetText("99");
  EXPECT_FALSE(PressOk(form));
  // One refusal shows exactly one message.
  EXPECT_EQ(Host.Shown.size(), 1u);
  form->HistUpDnEdt->SetText("12");
  EXPECT_TRUE(PressOk(form));
  EXPECT_EQ(form->Work.General.DocsToKeep, 12);
  form->Free();
}

TEST_F(OptionsDialog, TheWordCompletionRuleAsksOnlyWhenItMatters) {
  // Edit bit 0x1000 means word completion is on; 0x2000 records that it went off together with
  // spell checking as you type. Yes when switching off turns 0x1000 into 0x2000, and Yes when
  // switching on turns it back. No when switching off cancels the whole change, while No when
  // switching on still checks the box and leaves completion off.
  struct TCase {
    const char* Name;
    std::int32_t EditBits;
    bool Uncheck;
    TModalResult Answer;
    std::size_t Asked;
    bool Checked;
    std::int32_t EditAfter;
  } cases[] = {
      {"off without completion asks nothing", 0, true, mrYes, 0, false, 0},
      {"off with completion, Yes", 0x1000, true, mrYes, 1, false, 0x2000},
      {"off with completion, No", 0x1000, true, mrNo, 1, true, 0x1000},
      {"on after both went off, Yes", 0x2000, false, mrYes, 1, true, 0x1000},
      {"on after both went off, No", 0x2000, false, mrNo, 1, true, 0x2000},
      {"on, completion never off", 0, false, mrYes, 0, true, 0},
  };
  for (const TCase& c : cases) {
    // Clears both completion bits before setting the case's own, because Options carries over from
    // one case to the next.
    Options.Edit.Flags = (Options.Edit.Flags & ~0x3000) | c.EditBits;
    // The starting state is the opposite of what the case asks for, so that WriteChecked below
    // changes the box.
    if (c.Uncheck) Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag;
    else Options.Spellcheck.Flags2 &= static_cast<std::uint16_t>(~SpellAsYouTypeFlag);
    auto* form = Open();
    // Cleared after opening, so that only questions raised by the click are counted.
    Host.Shown.clear();
    Host.Answer = c.Answer;
    form->AsYouTypeChkBx->WriteChecked(!c.Uncheck);
    // In the case where No puts the check mark back, a count of 1 also shows that restoring the
    // box does not ask a second time.
    EXPECT_EQ(Host.Shown.size(), c.Asked) << c.Name;
    EXPECT_EQ(form->AsYouTypeChkBx->ReadChecked(), c.Checked) << c.Name;
    EXPECT_EQ(form->Work.Edit.Flags & 0x3000, c.EditAfter) << c.Name;
    EXPECT_EQ((form->Work.Spellcheck.Flags2 & SpellAsYouTypeFlag) != 0, c.Checked) << c.Name;
    form->Free();
  }
}

TEST_F(OptionsDialog, SchemesFollowTheColoursAndCancelRestoresThem) {
  Options.Colors.SmrtClrs = 1;
  Options.Colors.Scheme.Colors[scSelection] = 0x123456;
  // Copied before the dialog opens, because previews write straight into Options.Colors.
  TColorScheme before;
  before.Assign(Options.Colors.Scheme);
  auto* form = Open();
  // The selection colour set above matches no scheme, so nothing is selected and there is nothing
  // to delete.
  EXPECT_EQ(form->ColSchemeCmbBx->GetItemIndex(), -1);
  EXPECT_FALSE(form->DelColSchemeBtn->ReadEnabled());
  // A scheme chosen is previewed live.
  form->ColSchemeCmbBx->SetItemIndex(1);
  form->ColSchemeCmbBxChange(form->ColSchemeCmbBx);
  TColorScheme deepBlue;
  deepBlue.LoadFromText(std::string(BuiltInColorSchemes[1].Colors));
  EXPECT_TRUE(TColorManager::SchemesEqual(Options.Colors.Scheme, deepBlue));
  // Delete is enabled for a built-in scheme too; the refusal comes only when it is clicked.
  EXPECT_TRUE(form->DelColSchemeBtn->ReadEnabled());
  // An item colour set back to the default: "Standard" once all are default.
  for (int i = 0; i < SchemeColorCount; ++i) {
    form->SelectColorItem(i);
    form->ColorCmbBx->WriteCurrentColor(0xFFFFFFFFu);
    form->ControlChange(form->ColorCmbBx);
  }
  EXPECT_EQ(form->ColSchemeCmbBx->GetItemIndex(), 0);
  // A colour no scheme has leaves the combo empty and Delete disabled.
  form->SelectColorItem(2);
  form->ColorCmbBx->WriteCurrentColor(0x010203);
  form->ControlChange(form->ColorCmbBx);
  EXPECT_EQ(form->ColSchemeCmbBx->GetItemIndex(), -1);
  EXPECT_FALSE(form->DelColSchemeBtn->ReadEnabled());
  EXPECT_EQ(Options.Colors.Scheme.Colors[2], 0x010203);
  form->SmrtClrsChkBx->WriteChecked(false);
  EXPECT_EQ(Options.Colors.SmrtClrs, 0);
  // Dropping the working copy would not be enough here: the scheme and the SmrtClrs switch were
  // both changed live and have to be written back.
  form->RestoreOnCancel();
  EXPECT_TRUE(TColorManager::SchemesEqual(Options.Colors.Scheme, before));
  EXPECT_EQ(Options.Colors.SmrtClrs, 1);
  form->Free();
}

TEST_F(OptionsDialog, SavingASchemeReplacesAUserSchemeAndRefusesBuiltInNames) {
  // The function returns the message to show, and an empty string when the name can be used.
  EXPECT_EQ(TOptionsEditorForm::SchemeNameProblem(""), "Please specify name for the color scheme.");
  EXPECT_EQ(TOptionsEditorForm::SchemeNameProblem("Deep Blue"),
            "\"Deep Blue\" is the name of a built-in color scheme of Quillora.\rYou cannot modify built-in color "
            "schemes.");
  EXPECT_EQ(TOptionsEditorForm::SchemeNameProblem("deep blue"), "");  // names compare with their case
  auto* form = Open();
  form->SelectColorItem(0);
  form->ColorCmbBx->WriteCurrentColor(0x0000FF);
  form->ControlChange(form->ColorCmbBx);
  // With no scheme selected a numbered name is proposed; once "Mine" is saved and selected, its
  // own name is proposed, ready for replacing it.
  EXPECT_EQ(form->ProposedSchemeName(), "Color Scheme 1");
  form->SaveSchemeAs("Mine");
  EXPECT_EQ(form->ColSchemeCmbBx->Items->GetCount(), 18);
  EXPECT_EQ(form->ColSchemeCmbBx->GetItemIndex(), 17);
  EXPECT_EQ(form->ProposedSchemeName(), "Mine");
  // The same name again takes the new colours and adds no entry.
  form->ColorCmbBx->WriteCurrentColor(0x00FF00);
  form->ControlChange(form->ColorCmbBx);
  form->SaveSchemeAs("Mine");
  EXPECT_EQ(form->ColSchemeCmbBx->Items->GetCount(), 18);
  // Schemes runs parallel to the combo box, so index 17 is the same user scheme in both.
  EXPECT_EQ(form->Schemes[17]->Colors[0], 0x00FF00);
  // A built-in scheme cannot be deleted; a user scheme can.
  form->ColSchemeCmbBx->SetItemIndex(3);
  form->DelColSchemeBtnClick(nullptr);
  EXPECT_EQ(Host.Shown.back(), "The built-in color schemes of Quillora cannot be deleted.");
  EXPECT_EQ(form->Schemes.size(), 18u);
  form->ColSchemeCmbBx->SetItemIndex(17);
  form->DelColSchemeBtnClick(nullptr);
  EXPECT_EQ(form->Schemes.size(), 17u);
  // OK keeps the user's schemes: save one again, then apply.
  form->SaveSchemeAs("Kept");
  ASSERT_TRUE(PressOk(form));
  form->ApplyOk();
  // Only the user's scheme reaches the options, not the 17 built-in ones listed beside it.
  ASSERT_EQ(Options.Colors.UserSchemes.size(), 1u);
  EXPECT_EQ(Options.Colors.UserSchemes[0]->Name, "Kept");
  form->Free();
}

TEST_F(OptionsDialog, SaveToFileWritesTheWorkingCopy) {
  auto* form = Open();
  Box(form, "IgnCapChkBx")->WriteChecked(true);
  const std::string file = (testsupport::TempDir("optionsini") / "Saved.ini").string();
  ASSERT_TRUE(form->SaveWorkingCopyToIni(file));
  EXPECT_FALSE(Options.Spellcheck.Flags2 & 0x0001);  // the live settings stay as they were
  TIniFile ini(file, 0);
  // The prefix is set before the lookup, so that the section can be asked for by its short name.
  ini.Prefix = SettingsPrefix;
  ASSERT_TRUE(ini.SectionExists("Spellcheck"));
  ini.OpenSection("Spellcheck");
  // Zero is the fallback, so a missing entry fails the check as well.
  EXPECT_EQ(ini.ReadInteger("Flags2", 0, 0xFFFF, 0) & 0x0001, 0x0001);
  // A file that cannot be written is reported, not taken for saved.
  EXPECT_FALSE(form->SaveWorkingCopyToIni(file + ".missing/Saved.ini"));
  // A count of one also shows that the successful save above displayed no message.
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("Cannot create file"), std::string::npos);
  EXPECT_FALSE(Options.Spellcheck.Flags2 & 0x0001);
  form->Free();
}

TEST_F(OptionsDialog, OkKeepsTheBarsForTheDocumentWindows) {
  const TBarsChoice saved = OptionsHolder().WindowBars;
  // Both bars start opposite to what the working copy gets below, so each has to be written by OK
  // to pass.
  OptionsHolder().WindowBars.VerRuler = 0;
  OptionsHolder().WindowBars.StatusBar = 1;
  auto* form = Open();
  form->Work.View.VerRuler = 1;
  form->Work.View.StatusBar = 0;
  ASSERT_TRUE(PressOk(form));
  form->ApplyOk();
  // With no document in print preview, the document windows' bars take them.
  EXPECT_EQ(OptionsHolder().WindowBars.VerRuler, 1);
  EXPECT_EQ(OptionsHolder().WindowBars.StatusBar, 0);
  form->Free();
  OptionsHolder().WindowBars = saved;
}
