// The message dialog: its answers, default and Esc buttons, remembered
// answers of optional messages, the explanation that grows the dialog, the
// layout without an icon, and how it looks.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <functional>
#include <string>

#include "core/texts/UITexts.h"
#include "core/ui/Scaling.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/boxes/RichViewer.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/forms/MessageDlg.h"

namespace {

// Puts the message dialog in place as the message box host for one test and gives back the former
// host afterwards. Remembered answers are cleared on both sides, because one left behind would let
// an optional message return without any dialog.
class MessageDlgTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Read before the install, so that TearDown can hand back the host that was there before this
    // test.
    Previous = GetMessageBoxHostPointer();
    InstallMessageDialog();
    ClearOptionalMessageStates();
  }
  void TearDown() override {
    // An idle action whose dialog never came is still queued here; it captures the fixture and
    // often the test's locals by reference, so it must not outlive the test.
    App->OnIdle = nullptr;
    SetMessageBoxHost(Previous);
    ClearOptionalMessageStates();
    FrameworkTest::TearDown();
  }
  static TMessageBoxHost* GetMessageBoxHostPointer() {
    // The setter returns the former host, so reading it means swapping in null and putting the
    // result straight back.
    TMessageBoxHost* current = SetMessageBoxHost(nullptr);
    SetMessageBoxHost(current);
    return current;
  }
  // Runs Action on the dialog once it waits for the user.
  void WhenShown(std::function<void(TMessageDlgForm*)> Action) {
    // Must be queued before the call that shows the dialog, since that call returns only once the
    // dialog is answered. While no visible message dialog is found, the handler stays set and
    // tries again at the next idle.
    App->OnIdle = [this, Action]() {
      for (TForm* f : App->Forms)
        if (auto* d = dynamic_cast<TMessageDlgForm*>(f); d && d->Visible) {
          const auto action = Action;  // clearing OnIdle frees this lambda
          // Cleared before the action runs, so the action happens once even if it leads to further
          // idle calls. The return after it also ends the walk over App->Forms, which the action
          // may have changed.
          App->OnIdle = nullptr;
          action(d);
          return;
        }
    };
  }
  TButton* ButtonOf(TMessageDlgForm* Dialog, TMsgButtonKind Kind) {
    for (TButton* b : Dialog->Buttons)
      if (b->Tag == Kind) return b;
    return nullptr;
  }
  // Clicks the middle of the button. Kind must be among the dialog's buttons, because ButtonOf
  // gives null for one that is not.
  void ClickButton(TMessageDlgForm* Dialog, TMsgButtonKind Kind) {
    TButton* b = ButtonOf(Dialog, Kind);
    ClickAt(Dialog, b->Left + b->Width / 2, b->Top + b->Height / 2);
  }
  TMessageBoxHost* Previous = nullptr;
};

TEST_F(MessageDlgTest, ClosingWithoutAnAnswerGivesTheSafeOne) {
  struct TCase {
    const char* Name;
    TMsgButtons Buttons;
    bool CloseBox;  // else Esc
    TModalResult Result;
  };
  // Without an explicit answer the result is Cancel where that button exists, else No, else OK.
  const TCase cases[] = {
      {"Yes/No/Cancel by the close box", mbYesNoCancel, true, mrCancel},
      {"Yes/No by Esc", mbYesNo, false, mrNo},
      {"OK by Esc", mbOKOnly, false, mrOk},
      {"Yes/No by the close box", mbYesNo, true, mrNo},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WhenShown([&](TMessageDlgForm* d) {
      // Posted rather than sent, so the idle handler returns first and the dialog's own loop then
      // takes the message.
      if (c.CloseBox) PostMessageW(d->Handle, WM_CLOSE, 0, 0);
      else TypeKey(d, XKB_KEY_Escape);
    });
    EXPECT_EQ(ShowMessageBox("Save the changes?", mkConfirmation, c.Buttons), c.Result);
  }
}

TEST_F(MessageDlgTest, DefaultAndEscButtons) {
  struct TCase {
    TMsgButtons Buttons;
    TMsgButtonKind Default, Cancel;
  };
  const TCase cases[] = {
      {mbYesNo, mbYes, mbNo},
      {mbYesNoCancel, mbYes, mbCancel},
      {mbOKOnly, mbOK, mbOK},
      {MsgButton(mbRetry) | MsgButton(mbCancel), mbRetry, mbCancel},
      {MsgButton(mbAbort) | MsgButton(mbIgnore), mbCancel, mbOK},  // neither exists
  };
  for (const TCase& c : cases) {
    MessageRequest.Text = "Question";
    MessageRequest.Kind = mkConfirmation;
    MessageRequest.Buttons = c.Buttons;
    auto* d = new TMessageDlgForm(nullptr);
    // A missing button is reported as mbCancel here and as mbOK on the next line. The Abort/Ignore
    // row has neither of these, so there the expected values can only come from null pointers.
    EXPECT_EQ(d->DefaultButton ? d->DefaultButton->Tag : int(mbCancel), c.Default) << c.Buttons;
    EXPECT_EQ(d->CancelButton ? d->CancelButton->Tag : int(mbOK), c.Cancel) << c.Buttons;
    if (d->DefaultButton) { EXPECT_TRUE(d->DefaultButton->Default); }
    d->Free();
  }
  // A caller may pick the default and put one button last.
  MessageRequest.Buttons = mbYesNoCancel;
  // With No as default and Yes held back, the order becomes No, Cancel, Yes. Both choices are back
  // at 255 after construction, so they hold for one dialog only, and Cancel does not appear in
  // ButtonNames.
  MessageRequest.DefaultButton = mbNo;
  MessageRequest.SecondPassButton = mbYes;
  auto* d = new TMessageDlgForm(nullptr);
  EXPECT_EQ(d->DefaultButton->Tag, mbNo);
  ASSERT_EQ(d->Buttons.size(), 3u);
  EXPECT_EQ(d->Buttons[0]->Tag, mbNo);
  EXPECT_EQ(d->Buttons[2]->Tag, mbYes);
  EXPECT_LT(d->Buttons[0]->Left, d->Buttons[2]->Left);
  EXPECT_EQ(MessageRequest.DefaultButton, 255);
  EXPECT_EQ(MessageRequest.SecondPassButton, 255);
  EXPECT_EQ(d->ButtonNames, (std::vector<std::string>{"No", "Yes"}));
  d->Free();
}

TEST_F(MessageDlgTest, TickedBoxRemembersTheAnswer) {
  constexpr std::uint8_t question = 9;  // Yes and No
  constexpr std::uint8_t questionWithCancel = 6;
  struct TCase {
    const char* Name;
    std::uint8_t Index;
    int Click;            // the button clicked with the mouse, or -1
    std::uint32_t Key;    // else the key typed
    TModalResult Result;
    std::uint8_t Remembered;
  };
  // The box is ticked in each row, yet only a chosen Yes or No is stored: 0x80 for Yes, 0x81 for
  // No. Esc also returns mrNo but leaves 0, as does Cancel.
  const TCase cases[] = {
      {"No by the mouse", question, mbNo, 0, mrNo, 0x81},
      {"Esc", question, -1, XKB_KEY_Escape, mrNo, 0},
      {"Cancel", questionWithCancel, mbCancel, 0, mrCancel, 0},
      {"Yes by its access key", question, -1, XKB_KEY_y, mrYes, 0x80},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Three rows share one index; the 0x81 left by the first would answer the Esc row without a
    // dialog.
    ClearOptionalMessageStates();
    WhenShown([&](TMessageDlgForm* d) {
      ASSERT_NE(d->CheckBox, nullptr);
      EXPECT_EQ(d->CheckBox->GetText(), "Do not a&sk again");
      d->CheckBox->WriteChecked(true);
      if (c.Click >= 0) ClickButton(d, static_cast<TMsgButtonKind>(c.Click));
      else TypeKey(d, c.Key);
    });
    EXPECT_EQ(ShowOptionalMessage("Add the style?", mkConfirmation, c.Index), c.Result);
    EXPECT_EQ(GetOptionalMessageState(c.Index), c.Remembered);
  }
  // Switched off: the remembered answer comes back without a dialog.
  ClearOptionalMessageStates();
  SetOptionalMessageState(question, 0x81);
  bool shown = false;
  // This action should never run; it stays queued until TearDown drops it.
  WhenShown([&](TMessageDlgForm*) { shown = true; });
  EXPECT_EQ(ShowOptionalMessage("Add the style?", mkConfirmation, question), mrNo);
  EXPECT_FALSE(shown);
}

TEST_F(MessageDlgTest, TickingTheBoxOfAQuestionShowsTheExplanation) {
  MessageRequest = TMessageDlgInfo{};
  MessageRequest.Text = "Add the style?";
  MessageRequest.Kind = mkConfirmation;
  MessageRequest.Buttons = mbYesNo;
  MessageRequest.OptionalIndex = 9;
  auto* d = new TMessageDlgForm(nullptr);
  ASSERT_NE(d->Viewer, nullptr);
  EXPECT_FALSE(d->Viewer->Visible);
  EXPECT_NE(d->Viewer->Text.find("(^bYes^d or ^bNo^d)"), std::string::npos);
  const std::int32_t before = d->GetClientHeight();
  // The hidden explanation is already laid out just below the client area, so growing the dialog
  // uncovers it.
  EXPECT_EQ(d->Viewer->Top, before);
  EXPECT_EQ(d->Viewer->Height, d->Viewer->TextHeight());
  d->CheckBox->WriteChecked(true);
  d->CheckBoxClick(d->CheckBox);
  EXPECT_TRUE(d->Viewer->Visible);
  EXPECT_TRUE(d->Bevel->Visible);
  // For example, a client height of 120 with a viewer of 60 and a scaled gap of 8 grows to 188.
  EXPECT_EQ(d->GetClientHeight(), before + d->Viewer->Height + ScaleUI(8));
  RECT work;
  GetWorkArea(work);
  EXPECT_LE(d->Top + d->Height, work.bottom);
  d->CheckBox->WriteChecked(false);
  d->CheckBoxClick(d->CheckBox);
  EXPECT_EQ(d->GetClientHeight(), before);
  EXPECT_FALSE(d->Viewer->Visible);
  d->Free();

  // A dialog near the bottom of the work area moves up as it grows.
  MessageRequest.OptionalIndex = 9;
  MessageRequest.Buttons = mbYesNo;
  d = new TMessageDlgForm(nullptr);
  // The bottom edge starts exactly on the limit, so the whole growth has to be taken off Top.
  d->SetBounds(d->Left, work.bottom - d->Height, d->Width, d->Height);
  d->CheckBox->WriteChecked(true);
  d->CheckBoxClick(d->CheckBox);
  EXPECT_EQ(d->Top + d->Height, work.bottom);
  d->Free();
  // The request is shared by all dialogs and SetUp does not reset it, so the test leaves it blank
  // for the next one.
  MessageRequest = TMessageDlgInfo{};
}

TEST_F(MessageDlgTest, PlainMessageHasNoIconAndItsOwnCaption) {
  MessageRequest = TMessageDlgInfo{};
  MessageRequest.Text = "Done.";
  MessageRequest.Kind = mkPlain;
  MessageRequest.Buttons = mbOKOnly;
  MessageRequest.Caption = "Word count";
  auto* d = new TMessageDlgForm(nullptr);
  EXPECT_EQ(d->Icon, nullptr);
  EXPECT_EQ(d->Text->Left, ScaleUI(15));
  EXPECT_EQ(d->GetText(), "Word count");
  EXPECT_TRUE(MessageRequest.Caption.empty());
  d->Free();
  // The first dialog used up the caption, so this one takes its title from the kind.
  MessageRequest.Kind = mkWarning;
  d = new TMessageDlgForm(nullptr);
  ASSERT_NE(d->Icon, nullptr);
  // Margin, icon, margin: with a margin of 15 and an icon 32 wide the text starts at 62.
  EXPECT_EQ(d->Text->Left, ScaleUI(15) * 2 + GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(d->GetText(), "Warning");
  // Centred on the main window's monitor.
  EXPECT_EQ(d->Left, ScreenLeft + ScreenWidth / 2 - d->Width / 2);
  d->Free();
  MessageRequest = TMessageDlgInfo{};
}

TEST_F(MessageDlgTest, QuestionWithItsExplanationOpenLooksGolden) {
  MessageRequest = TMessageDlgInfo{};
  MessageRequest.Text = "Style with name \"Quote\" is absent from the document style list.\rAdd as new style to the "
                        "document style list using the formatting of the selected text?";
  MessageRequest.Kind = mkConfirmation;
  MessageRequest.Buttons = mbYesNo;
  MessageRequest.OptionalIndex = 9;
  auto* d = new TMessageDlgForm(nullptr);
  // Shown without waiting for an answer, so the test itself can tick the box and pump messages.
  d->Show();
  d->CheckBox->WriteChecked(true);
  d->CheckBoxClick(d->CheckBox);
  Pump();
  // The first pump settles the showing and the growth; the repaint then draws the final layout
  // before its pixels are read.
  d->Repaint();
  Pump();
  cairo_surface_t* pixels = GetWindowPixels(d->Handle);
  ASSERT_NE(pixels, nullptr);
  // Compared before the dialog is freed, while the window behind the pixels still exists.
  golden::Expect(pixels, "message-dialog-explanation.png");
  d->Free();
  MessageRequest = TMessageDlgInfo{};
}

}  // namespace
