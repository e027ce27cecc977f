// The password dialogs on the headless back end: the checks of the saving
// dialog, the remembered passwords, the check boxes' bits and "Close".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "tests/platform/controls/GoldenImages.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "files/Encryption.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/RecordingHost.h"
#include "ui/dialogs/password/PasswordDialogs.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Drives the saving and the opening password dialog without a screen: a test fills the edits,
// clicks the row's buttons through their objects, then reads the modal result, the edit texts, the
// recorded messages and the passwords the encryption manager holds. The forms are not run modally
// here, so ModalResult is the sole sign that a click would have closed one, and a form can be
// clicked again afterwards. Options and the encryption manager outlive a test, so SetUp clears the
// reuse bits and both passwords. A form from make lives until Free, and TearDown frees those a
// failed assertion left behind.
class PasswordDialogs : public ::testing::Test {
 protected:
  testsupport::TRecordingHost Host;
  TMessageBoxHost* Previous = nullptr;
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    // The earlier host is kept for TearDown, because Host is part of the fixture and the global
    // pointer would dangle once the test object is gone.
    Previous = SetMessageBoxHost(&Host);
    Options.LoadSave.ReuseEncPass = 0;
    GetEncryptionManager().SetSuggestedSavingPassword(u"");
    GetEncryptionManager().SetLastOpeningPassword(u"");
  }
  // Forms go first, while the recording host and the controls module are still in place. The loop
  // relies on Free taking the form off App->Forms, otherwise it would not end.
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    SetMessageBoxHost(Previous);
    DoneControlsModule();
    Options.LoadSave.ReuseEncPass = 0;
  }
  template <class T>
  static T* make() {
    T* form = CreateForm<T>(nullptr);
    form->GetHandle();
    return form;
  }
  // Clicks a button of the row; the modal result it leaves (0: stays open).
  static int click(TStdDlgForm* form, std::uint8_t kind) {
    // Cleared first so that a click that keeps the dialog open reads as 0 and not as the result of
    // an earlier click on the same form.
    form->ModalResult = 0;
    form->Buttons->ButtonsByKind[kind]->Click();
    return form->ModalResult;
  }
};

TEST_F(PasswordDialogs, SavingChecksItsFieldsInOrder) {
  // One row is one press of OK: the two texts typed, the modal result, the message expected (null
  // for none) and what the edits hold afterwards. The after columns differ on purpose: a missing
  // retype keeps the password so that only the second edit has to be filled, while the other
  // refusals empty both.
  struct Case {
    const char* what;
    std::u16string password, retyped;
    int result;
    const char* message;
    std::u16string passwordAfter, retypedAfter;
  };
  // The first row fills only the retype edit, so the blank password must be reported before any
  // mismatch. The last row has three pairs and four letters, which is 7 characters but 10 UTF-16
  // units, so a count of units would wrongly let it pass the least length of 8.
  const Case cases[] = {
      {"empty", u"", u"whatever1", 0, "Please specify a non-blank password.", u"", u""},
      {"seven characters", u"1234567", u"1234567", 0, "The password cannot be shorter than 8 characters.", u"", u""},
      {"eight characters", u"12345678", u"12345678", 1, nullptr, u"12345678", u"12345678"},
      {"no retype", u"12345678", u"", 0, "Please reenter password.", u"12345678", u""},
      {"differs in case", u"Password", u"password", 0, "Both password entries must match.", u"", u""},
      // Characters, not UTF-16 units: a pair counts once.
      {"astral characters", u"\U0001F511\U0001F511\U0001F511abcd", u"\U0001F511\U0001F511\U0001F511abcd", 0,
       "The password cannot be shorter than 8 characters.", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Host lasts for the whole test, so messages of the case before would spoil the count.
    Host.Shown.clear();
    auto* form = make<TEncPswdForSavingForm>();
    form->PasswordEdt->SetTextW(c.password);
    form->RetypePasswordEdt->SetTextW(c.retyped);
    EXPECT_EQ(click(form, dbOK), c.result);
    if (c.message) {
      // Asserted, not expected, because the next line indexes the vector.
      ASSERT_EQ(Host.Shown.size(), 1u);
      EXPECT_EQ(Host.Shown[0], c.message);
    } else {
      EXPECT_TRUE(Host.Shown.empty());
      // The reuse bits are 0 here, so an accepted password is stored even with the box unchecked;
      // the box decides only whether the next dialog is filled from it.
      EXPECT_EQ(GetEncryptionManager().SuggestedSavingPassword(), c.password);
    }
    EXPECT_EQ(form->PasswordEdt->GetTextW(), c.passwordAfter);
    EXPECT_EQ(form->RetypePasswordEdt->GetTextW(), c.retypedAfter);
    form->Free();
  }
}

// Checks the limit and the mask as properties of the edits; nothing is typed, so cutting off
// longer text is not covered here.
TEST_F(PasswordDialogs, EditsTakeAtMostSixtyFourCharacters) {
  auto* form = make<TEncPswdForSavingForm>();
  for (TEditW* edit : {form->PasswordEdt, form->RetypePasswordEdt}) {
    EXPECT_EQ(edit->MaxLength, 64u);
    EXPECT_EQ(edit->PasswordChar, '*');
  }
  form->Free();
  auto* opening = make<TEncPswdForOpeningForm>();
  EXPECT_EQ(opening->PasswordEdt->MaxLength, 64u);
  opening->Free();
}

TEST_F(PasswordDialogs, SuggestedPasswordFillsTheNextSavingDialog) {
  GetEncryptionManager().SetSuggestedSavingPassword(u"kept secret");
  // Without bit 1 the dialog opens empty.
  auto* plain = make<TEncPswdForSavingForm>();
  EXPECT_EQ(plain->PasswordEdt->GetTextW(), u"");
  EXPECT_FALSE(plain->MemChkBx->ReadChecked());
  plain->Free();
  // The value 2 is bit 1 alone, the bit that belongs to the saving dialog's box. It is set before
  // make because the edits are filled while the form is being set up.
  Options.LoadSave.ReuseEncPass = 2;
  auto* form = make<TEncPswdForSavingForm>();
  EXPECT_TRUE(form->MemChkBx->ReadChecked());
  EXPECT_EQ(form->PasswordEdt->GetTextW(), u"kept secret");
  EXPECT_EQ(form->RetypePasswordEdt->GetTextW(), u"kept secret");
  // Both edits were filled alike, so OK passes the length and match checks without any typing.
  EXPECT_EQ(click(form, dbOK), 1);
  form->Free();
}

TEST_F(PasswordDialogs, CheckingTheBoxMakesCancelAClosingThatRemembers) {
  // A password is stored beforehand so that the empty text found after the cancel proves it was
  // overwritten and not merely never set.
  GetEncryptionManager().SetSuggestedSavingPassword(u"old one!");
  auto* form = make<TEncPswdForSavingForm>();
  form->MemChkBx->Toggle();  // as a click of the user
  ASSERT_TRUE(form->MemChkBx->ReadChecked());
  // The option changes at the toggle itself, before any button is clicked, and the check at the
  // end shows that cancelling does not take it back.
  EXPECT_EQ(Options.LoadSave.ReuseEncPass & 2, 2);
  EXPECT_EQ(form->Buttons->ButtonsByKind[dbCancel]->GetText(), "Close");
  // Even an empty text is remembered, and the caller sees a cancel.
  EXPECT_EQ(click(form, dbCancel), 2);
  EXPECT_EQ(GetEncryptionManager().SuggestedSavingPassword(), u"");
  form->Free();
  EXPECT_EQ(Options.LoadSave.ReuseEncPass & 2, 2);
}

TEST_F(PasswordDialogs, OpeningRemembersAndRefusesOnlyEmpty) {
  auto* form = make<TEncPswdForOpeningForm>();
  // The edit is still empty because nothing was remembered, so OK is refused and the same form is
  // used again below.
  EXPECT_EQ(click(form, dbOK), 0);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Please specify a non-blank password.");
  form->PasswordEdt->SetTextW(u"abc");  // no least length when opening
  EXPECT_EQ(click(form, dbOK), 1);
  EXPECT_EQ(GetEncryptionManager().LastOpeningPassword(), u"abc");
  form->Free();
  // Cancel without "Close" remembers nothing.
  auto* other = make<TEncPswdForOpeningForm>();
  other->PasswordEdt->SetTextW(u"other");
  // The result is 2 here as well as for "Close", so only the stored password tells the two apart.
  EXPECT_EQ(click(other, dbCancel), 2);
  EXPECT_EQ(GetEncryptionManager().LastOpeningPassword(), u"abc");
  other->Free();
}

// How the two dialogs look as they open (the saving one filled in, its
// characters masked).
TEST_F(PasswordDialogs, BothDialogsLookGolden) {
  // The first pump handles what Show queued, the second what Repaint queued, so the pixels are
  // read after painting. A failed ASSERT leaves only this lambda, and the test goes on to free the
  // form.
  auto shot = [](TForm* form, const std::string& name) {
    form->Show();
    PumpPendingMessages();
    form->Repaint();
    PumpPendingMessages();
    cairo_surface_t* pixels = GetWindowPixels(form->Handle);
    ASSERT_NE(pixels, nullptr);
    golden::Expect(pixels, name);
  };
  auto* saving = make<TEncPswdForSavingForm>();
  // The texts have 12 and 6 characters, so the two masked rows differ in length in the picture.
  saving->PasswordEdt->SetTextW(u"secret words");
  saving->RetypePasswordEdt->SetTextW(u"secret");
  shot(saving, "password-saving-dialog.png");
  saving->Free();
  auto* opening = make<TEncPswdForOpeningForm>();
  shot(opening, "password-opening-dialog.png");
  opening->Free();
}

}  // namespace
