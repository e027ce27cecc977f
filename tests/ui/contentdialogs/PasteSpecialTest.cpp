// The Paste Special dialog over the program's clipboard on the headless back
// end: the list follows the clipboard while the dialog is open, the viewer
// after it in the chain still hears of every change, OK needs something to
// paste, and the chosen format is remembered and pasted by command 3400.
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "platform/window/Clipboard.h"
#include "tests/ui/clipboard/ClipboardTestSupport.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/ClipboardCommands.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/dialogs/ContentDialogs.h"
#include "ui/dialogs/paste/PasteSpecial.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/clipboard/ClipboardManager.h"

using cliptest::hexBytes;
using cliptest::RedPngHex;

namespace {

// A viewer that joined the chain before the dialog (as the main window does).
int drawClipboardSeen = 0;
// Counts clipboard notices and leaves every message to the default handling. Once the dialog has
// joined in front of this window, a rising count shows that the dialog passed the notice on.
LRESULT viewerProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_DRAWCLIPBOARD) ++drawClipboardSeen;
  return DefWindowProcW(Wnd, Msg, W, L);
}

// Gives each test an empty clipboard, fixed text heights and no remembered format, then undoes
// this in TearDown. Tests put data on the clipboard with Foreign and call
// GetClipboardSequenceNumber so that the change is noticed before they look at a form.
class PasteSpecial : public cliptest::ClipboardTest {
 protected:
  void SetUp() override {
    ClipboardTest::SetUp();
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    // The remembered format is a program-wide setting that pasting changes, so it is kept here and
    // put back afterwards. Zero stands for none remembered.
    savedFormat = Options.Internal.PasteSpec_Fmt;
    Options.Internal.PasteSpec_Fmt = 0;
    // Nothing on the clipboard to start with.
    if (OpenClipboard(Window)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    // Comes after the loop that frees the remaining forms, including those a failed ASSERT left
    // open, so that no form outlives the controls module.
    DoneControlsModule();
    Options.Internal.PasteSpec_Fmt = savedFormat;
    ClipboardTest::TearDown();
  }
  static std::vector<std::string> Items(TPasteSpecialForm& Form) {
    std::vector<std::string> items;
    for (std::int32_t i = 0; i < Form.FmtLstBx->Items->GetCount(); ++i) items.push_back(Form.FmtLstBx->Items->Get(i));
    return items;
  }
  static bool OkEnabled(TPasteSpecialForm& Form) { return Form.Buttons->ButtonsByKind[dbOK]->ReadEnabled(); }

 private:
  std::int32_t savedFormat = 0;
};

}  // namespace

TEST_F(PasteSpecial, AnEmptyClipboardListsNothingAndDisablesOk) {
  auto* form = CreateForm<TPasteSpecialForm>(nullptr);
  form->JoinClipboardChain();
  EXPECT_TRUE(Items(*form).empty());
  EXPECT_FALSE(OkEnabled(*form));
  // With no item to select, the chosen format is 0.
  EXPECT_EQ(form->ChosenFormat(), 0u);
  form->Free();
}

TEST_F(PasteSpecial, TheListFollowsTheClipboardAndTheNextViewerStillHearsOfIt) {
  WNDCLASSEXW wc{};
  // Windows uses this size to recognise the structure, and registration fails without it.
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = viewerProc;
  wc.lpszClassName = u"PasteSpecialTestViewer";
  RegisterClassExW(&wc);
  HWND viewer = CreateWindowExW(0, u"PasteSpecialTestViewer", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(viewer, nullptr);
  // The viewer joins before the dialog does, which puts the dialog at the head of the chain with
  // this window next. The former head is kept for leaving the chain later.
  const HWND before = SetClipboardViewer(viewer);

  auto* form = CreateForm<TPasteSpecialForm>(nullptr);
  form->JoinClipboardChain();
  EXPECT_EQ(form->NextViewer, viewer);
  // Joining the chain can itself send WM_DRAWCLIPBOARD, so counting starts only now. From here
  // each change must add exactly one.
  drawClipboardSeen = 0;

  Foreign({{"text/plain;charset=utf-8", "from elsewhere"}});
  GetClipboardSequenceNumber();  // the message loop's look at the clipboard
  // One UTF-8 text from another program is offered as two formats, plain and Unicode.
  EXPECT_EQ(Items(*form), (std::vector<std::string>{"Plain Text", "Plain UNICODE Text"}));
  EXPECT_TRUE(OkEnabled(*form));
  EXPECT_EQ(drawClipboardSeen, 1);

  Foreign({{"image/png", hexBytes(RedPngHex)}});
  GetClipboardSequenceNumber();
  EXPECT_EQ(Items(*form), std::vector<std::string>{"Bitmap"});
  EXPECT_EQ(drawClipboardSeen, 2);

  // Closing gives the chain back to the viewer that was there.
  form->Free();
  EXPECT_EQ(GetClipboardViewer(), viewer);
  // The window leaves the chain while it still exists. Destroying it first would leave a dead
  // handle among the viewers.
  ChangeClipboardChain(viewer, before);
  DestroyWindow(viewer);
}

TEST_F(PasteSpecial, TheRememberedFormatIsPreselected) {
  Foreign({{"text/plain;charset=utf-8", "words"}, {"text/rtf", "{\\rtf1 words}"}});
  GetClipboardSequenceNumber();
  const struct {
    std::int32_t Remembered;
    const char* Selected;
  } cases[] = {
      {0, "Plain Text"},                         // none yet: the first
      {CF_UNICODETEXT, "Plain UNICODE Text"},
      {static_cast<std::int32_t>(Manager->RichTextFormat), "Rich Text Format"},
      {CF_ENHMETAFILE, "Plain Text"},            // not offered now: the first
  };
  for (const auto& c : cases) {
    // Set before the form is created, since the preselection is already read right after the form
    // joins the chain.
    Options.Internal.PasteSpec_Fmt = c.Remembered;
    auto* form = CreateForm<TPasteSpecialForm>(nullptr);
    form->JoinClipboardChain();
    const std::int32_t i = form->FmtLstBx->ReadItemIndex();
    // Stops the test when nothing is selected, as -1 would not be a usable index for the next
    // line.
    ASSERT_GE(i, 0);
    EXPECT_EQ(form->FmtLstBx->Items->Get(i), c.Selected) << c.Remembered;
    form->Free();
  }
}

TEST_F(PasteSpecial, TheChosenFormatIsKeptAndPasted) {
  Foreign({{"text/plain;charset=utf-8", "pasted"}, {"text/rtf", "{\\rtf1 {\\b rich}}"}});
  GetClipboardSequenceNumber();
  auto doc = Load("\\pard ab\\par");
  MoveCaretTo(*doc, 0, 1, PlaceCaretCollapse, 0);
  // The hooks and runners are global, and the ActiveDoc set below refers to this test's local
  // document. Both copies are put back at the end so that no later test calls into a document that
  // is gone.
  const TCommandHooks savedHooks = CommandHooks();
  const TCommandRunners savedRunners = CommandRunners();
  CommandHooks().ActiveDoc = [&doc] { return doc.get(); };
  PlugClipboardCommands(CommandManager());
  InstallContentDialogs();
  CommandManager().SetFlags(0x01, true);
  ASSERT_TRUE(CommandManager().IsEnabled(3400));
  dlgtest::TModalDriver driver([](TForm& Form) {
    auto& paste = dynamic_cast<TPasteSpecialForm&>(Form);
    // Rich text is on the clipboard as well, with the different word "rich", so the result shows
    // which format was pasted.
    paste.FmtLstBx->WriteItemIndex(1);  // "Plain UNICODE Text"
    dlgtest::ClickRow(Form, dbOK);
  });
  CommandManager().Execute(3400);
  EXPECT_EQ(Text(*doc, 0), "a pasted b");  // the plain text, spaced as words
  EXPECT_EQ(Options.Internal.PasteSpec_Fmt, static_cast<std::int32_t>(CF_UNICODETEXT));
  // One step removes the pasted word together with the spaces added around it.
  doc->UndoStep(true);
  EXPECT_EQ(Text(*doc, 0), "ab");
  CommandHooks() = savedHooks;
  CommandRunners() = savedRunners;
}

TEST_F(PasteSpecial, LooksAsReviewedWithTextAndRichText) {
  Foreign({{"text/plain;charset=utf-8", "words"}, {"text/rtf", "{\\rtf1 words}"}});
  GetClipboardSequenceNumber();
  Options.Internal.PasteSpec_Fmt = 0;
  auto* form = CreateForm<TPasteSpecialForm>(nullptr);
  form->JoinClipboardChain();
  form->Show();
  dlgtest::ExpectLooks(*form, "paste-special-dialog.png");
  form->Free();
}
