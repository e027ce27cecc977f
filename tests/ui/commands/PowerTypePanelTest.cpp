// The Zovuv Avaz options panel on a bare form standing in for the word-list
// dialog: where its controls go, what each one changes at once, the question
// when spellchecking as you type is off, and the length check on OK.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/PowerTypePanel.h"
#include "ui/commands/ToolCommands.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Builds the panel on a real form over the headless backend. Options, runners, hooks and the
// message host are global, so they are saved or reset around each test.
class PowerTypePanelTest : public ::testing::Test {
 protected:
  testsupport::TRecordingHost Host{mrYes};
  TMessageBoxHost* Previous = nullptr;
  TEditOptions SavedEdit;
  std::uint16_t SavedSpell = 0;
  TCommandRunners SavedRunners;
  TForm* Dialog = nullptr;
  TListBox* List = nullptr;
  TButton* Ok = nullptr;
  std::unique_ptr<TPowerTypePanel> Panel;
  // Counts the spellchecker resets the panel asks for; switching on as-you-type checking should
  // cause exactly one.
  int Resets = 0;
  bool Collects = false;

  void SetUp() override {
    // The backend has to be in place before the controls module starts and before a form is made.
    SetBackend(std::make_unique<THeadlessBackend>());
    // Fixes the interface scale before the form is laid out, since the tests compare positions
    // both through ScaleUI and with plain design numbers such as 138.
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Previous = SetMessageBoxHost(&Host);
    SavedEdit = Options.Edit;
    SavedSpell = Options.Spellcheck.Flags2;
    SavedRunners = CommandRunners();
    CommandRunners().ResetSpellcheck = [this] { ++Resets; };
    PowerTypePanelHooks().CollectsWords = [this] { return Collects; };
    PowerTypePanelHooks().SetCollectsWords = [this](bool On) { Collects = On; };
    Dialog = new TForm(nullptr);
    Dialog->SetClientSize(300, 170);
    List = new TListBox(Dialog);
    // The list ends at 128 and the button begins at 138, so the panel has to make its own room
    // around them.
    List->SetBounds(8, 8, 284, 120);
    List->SetParent(Dialog);
    Ok = new TButton(Dialog);
    Ok->SetBounds(217, 138, 75, 23);
    Ok->SetParent(Dialog);
  }
  void TearDown() override {
    // The panel goes before the form that holds its controls, and the forms go before the controls
    // module is shut down. The loop ends because freeing a form takes it out of App->Forms.
    Panel.reset();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    SetMessageBoxHost(Previous);
    DoneControlsModule();
    Options.Edit = SavedEdit;
    Options.Spellcheck.Flags2 = SavedSpell;
    CommandRunners() = SavedRunners;
    PowerTypePanelHooks() = TPowerTypePanelHooks{};
  }
  // The panel reads the options while it is built, so a test sets them before calling this.
  void Build() { Panel.reset(BuildPowerTypePanel(*Dialog, List)); }
};

TEST_F(PowerTypePanelTest, TheControlsGoAboveAndBelowTheListAndTheDialogGrows) {
  Options.Edit.Flags |= PowerTypeOnFlag;
  Options.Edit.PowerType_SuggAddedLength = 3;
  // The window is made before the height is read, so the growth measured later comes from Build
  // alone.
  Dialog->GetHandle();
  const std::int32_t height = Dialog->GetClientHeight();
  Build();
  EXPECT_EQ(Panel->EnableBox->Top, ScaleUI(8));
  EXPECT_EQ(Panel->EnableBox->ReadTabOrder(), 0);
  EXPECT_GT(List->Top, Panel->EnableBox->Top + Panel->EnableBox->Height);
  EXPECT_EQ(Panel->CollectBox->Top, List->Top + List->Height + ScaleUI(7));
  // The indent shows that excluding encrypted documents depends on the box above it.
  EXPECT_EQ(Panel->ExcludeBox->Left, Panel->CollectBox->Left + ScaleUI(20));
  EXPECT_GE(Ok->Top, Panel->LengthEdit->Top + Panel->LengthEdit->Height);
  EXPECT_EQ(Dialog->GetClientHeight() - height, Ok->Top - 138);  // it grew by as much as the button moved
  EXPECT_EQ(Panel->LengthEdit->ReadValue(), 3);
  EXPECT_TRUE(Panel->EnableBox->ReadChecked());
}

TEST_F(PowerTypePanelTest, EachControlChangesItsOptionAtOnceAndTheOthersFollowTheFeature) {
  Options.Spellcheck.Flags2 |= SpellAsYouTypeFlag;
  // Both flags are cleared so that the later checks can only pass through the panel's own changes.
  Options.Edit.Flags &= ~(PowerTypeOnFlag | PowerTypeExcludeEncryptedFlag);
  Build();
  // Off: only the enabling box can be used.
  EXPECT_FALSE(Panel->CollectBox->ReadEnabled());
  EXPECT_FALSE(Panel->ExcludeBox->ReadEnabled());
  EXPECT_FALSE(Panel->LengthEdit->ReadEnabled());
  // Changing the box in code runs the same handler as a click, so the option is set without
  // waiting for OK.
  Panel->EnableBox->WriteChecked(true);
  EXPECT_TRUE(Options.Edit.Flags & PowerTypeOnFlag);
  EXPECT_TRUE(Host.Shown.empty());  // spellchecking as you type is on: no question
  EXPECT_TRUE(Panel->CollectBox->ReadEnabled());
  EXPECT_TRUE(Panel->LengthEdit->ReadEnabled());
  EXPECT_FALSE(Panel->ExcludeBox->ReadEnabled());  // not while words are not collected
  Panel->CollectBox->WriteChecked(true);
  EXPECT_TRUE(Collects);
  EXPECT_TRUE(Panel->ExcludeBox->ReadEnabled());
  Panel->ExcludeBox->WriteChecked(true);
  EXPECT_TRUE(Options.Edit.Flags & PowerTypeExcludeEncryptedFlag);
  // The new length is stored at once as well; the range is checked separately when OK is pressed.
  Panel->LengthEdit->WriteValue(7);
  EXPECT_EQ(Options.Edit.PowerType_SuggAddedLength, 7);
  Panel->EnableBox->WriteChecked(false);
  EXPECT_FALSE(Options.Edit.Flags & PowerTypeOnFlag);
  EXPECT_FALSE(Panel->CollectBox->ReadEnabled());
}

TEST_F(PowerTypePanelTest, SwitchingOnWithoutSpellcheckingAsYouTypeAsksFirst) {
  Options.Spellcheck.Flags2 &= ~SpellAsYouTypeFlag;
  Options.Edit.Flags &= ~PowerTypeOnFlag;
  Build();
  // After No the box goes back to unchecked and neither option changes.
  Host.Answer = mrNo;
  Panel->EnableBox->WriteChecked(true);
  // Exactly one message: putting the box back by program must not ask the question again.
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("needs Spellcheck-As-You-Type"), std::string::npos);
  EXPECT_FALSE(Panel->EnableBox->ReadChecked());
  EXPECT_FALSE(Options.Edit.Flags & PowerTypeOnFlag);
  EXPECT_FALSE(Options.Spellcheck.Flags2 & SpellAsYouTypeFlag);
  EXPECT_EQ(Resets, 0);
  // After Yes both features are switched on, and the spellchecker is reset once so that the new
  // setting takes effect.
  Host.Answer = mrYes;
  Panel->EnableBox->WriteChecked(true);
  EXPECT_TRUE(Panel->EnableBox->ReadChecked());
  EXPECT_TRUE(Options.Edit.Flags & PowerTypeOnFlag);
  EXPECT_TRUE(Options.Spellcheck.Flags2 & SpellAsYouTypeFlag);
  EXPECT_EQ(Resets, 1);
}

TEST_F(PowerTypePanelTest, OkWantsAValidLength) {
  Options.Edit.Flags |= PowerTypeOnFlag;
  Build();
  struct TCase {
    const char* Text;
    bool Valid;
  } cases[] = {{"1", true}, {"20", true}, {"0", false}, {"21", false}, {"many", false}};
  // Lengths from 1 to 20 are accepted. The cases take both ends, the values just outside them and
  // text that is no number.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Host.Shown.clear();
    // Setting the text directly puts in what a user could type, including words that WriteValue
    // could not express.
    Panel->LengthEdit->SetText(c.Text);
    EXPECT_EQ(ValidatePowerTypePanel(*Panel), c.Valid);
    // A message appears exactly when the check fails, so the list of shown messages is empty for
    // valid text.
    EXPECT_EQ(Host.Shown.empty(), c.Valid);
  }
}

}  // namespace
