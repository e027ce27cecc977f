// The form bases: clipboard messages of a command form, the dialog button
// row, the close box as Cancel, help by topic, floating tool windows and
// self-freeing pop-ups.
#include <algorithm>
#include <string>
#include <vector>

#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "tests/support/RecordingHost.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/forms/FormBases.h"

namespace {

class FormBasesTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    PreviousHost = SetMessageBoxHost(&Host);
  }
  void TearDown() override {
    FrameworkHooks().HandleClipboardMessage = nullptr;
    FrameworkHooks().ShowHelpContext = nullptr;
    FrameworkHooks().PlaceFormAtBottom = nullptr;
    SetMessageBoxHost(PreviousHost);
    ScreenLeft = ScreenTop = 0;
    ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    FrameworkTest::TearDown();
  }
  testsupport::TRecordingHost Host;
  TMessageBoxHost* PreviousHost = nullptr;
};

// The command system sees every message first; the clipboard ones it takes
// come back to the sender as handled, the others still reach the form.
TEST_F(FormBasesTest, CommandFormOffersEveryMessageToTheClipboardFilter) {
  std::vector<UINT> seen;
  FrameworkHooks().HandleClipboardMessage = [&](TMessage& M) {
    seen.push_back(M.Msg);
    if (M.Msg == WM_CUT || M.Msg == WM_COPY || M.Msg == WM_PASTE || M.Msg == WM_CLEAR) M.Result = 1;
  };
  auto* form = new TCommandForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  form->Show();
  Pump();
  for (UINT msg : {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR}) {
    seen.clear();
    EXPECT_EQ(SendMessageW(form->Handle, msg, 0, 0), 1) << msg;
    EXPECT_EQ(seen, std::vector<UINT>{msg});
  }
  seen.clear();
  SetWindowTextW(form->Handle, u"Report");
  EXPECT_NE(std::find(seen.begin(), seen.end(), UINT(WM_SETTEXT)), seen.end());
  EXPECT_EQ(form->GetText(), "Report");
  form->Free();
}

// Without a command system the messages go on as on any form.
TEST_F(FormBasesTest, CommandFormWithoutCommandSystemIsAPlainForm) {
  auto* form = new TCommandForm(nullptr);
  form->Show();
  Pump();
  EXPECT_EQ(SendMessageW(form->Handle, WM_COPY, 0, 0), 0);
  form->Free();
}

// ---- the button row ---------------------------------------------------------------

struct TRowCase {
  std::int32_t TextHeight;
  const char* Indexes;
  // Expected left edges by position, then the common top, width and height.
  std::vector<std::int32_t> Lefts;
  std::int32_t Top, Width, Height;
};

TEST_F(FormBasesTest, ButtonRowIsRightAlignedAndScaledOnce) {
  // Client area 300 by 200. At text height 16 the sizes 74, 22, 8, 8, 6
  // become 91, 27, 10, 10, 7.
  const TRowCase cases[] = {
      {13, "01", {300 - 162, 300 - 82}, 200 - 30, 74, 22},
      {13, "012", {300 - 242, 300 - 162, 300 - 82}, 200 - 30, 74, 22},
      {16, "01", {300 - 10 - 91 - 7 - 91, 300 - 10 - 91}, 200 - 10 - 27, 91, 27},
  };
  for (const TRowCase& c : cases) {
    SCOPED_TRACE(std::string(c.Indexes) + " at " + std::to_string(c.TextHeight));
    SetInterfaceTextHeight(c.TextHeight);
    auto* form = new TStdDlgForm(nullptr);
    form->SetClientSize(300, 200);
    form->Buttons->ButtonIndexes = c.Indexes;
    form->Buttons->RebuildButtons();
    ASSERT_EQ(form->Buttons->ButtonsByKind[dbOK] != nullptr, true);
    for (std::size_t i = 0; i < c.Lefts.size(); ++i) {
      TDlgButton* b = form->Buttons->ButtonsByKind[static_cast<std::size_t>(c.Indexes[i] - '0')];
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Parent, form);
      EXPECT_EQ(b->Left, c.Lefts[i]) << i;
      EXPECT_EQ(b->Top, c.Top);
      EXPECT_EQ(b->Width, c.Width);
      EXPECT_EQ(b->Height, c.Height);
    }
    // Rebuilding does not scale again and leaves no old buttons behind.
    form->Buttons->RebuildButtons();
    EXPECT_EQ(form->Buttons->ButtonsByKind[dbOK]->Width, c.Width);
    EXPECT_EQ(form->GetControlCount(), static_cast<std::int32_t>(c.Lefts.size()));
    form->Free();
  }
}

TEST_F(FormBasesTest, ButtonKindsCarryCaptionResultAndRole) {
  auto* form = new TStdDlgForm(nullptr);
  form->Buttons->ButtonIndexes = "012";
  form->Buttons->RebuildButtons();
  TDlgButton* ok = form->Buttons->ButtonsByKind[dbOK];
  TDlgButton* cancel = form->Buttons->ButtonsByKind[dbCancel];
  TDlgButton* apply = form->Buttons->ButtonsByKind[dbApply];
  EXPECT_EQ(ok->GetText(), "OK");
  EXPECT_TRUE(ok->Default);
  EXPECT_EQ(ok->ModalResult, 1);
  EXPECT_EQ(cancel->GetText(), "Cancel");
  EXPECT_TRUE(cancel->Cancel);
  EXPECT_EQ(cancel->ModalResult, 2);
  EXPECT_EQ(apply->GetText(), "Apply");
  EXPECT_FALSE(apply->Default || apply->Cancel);
  EXPECT_EQ(apply->ModalResult, 1);
  EXPECT_EQ(form->Buttons->ClickedKind, dbNoneClicked);
  form->Free();
}

// A form definition may hold a row of its own: it is scaled and built once
// the form is read, at the form's size.
class TRowForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TFormEx::TFormEx;
};

const TClassInfo& TRowForm::StaticClass() {
  static const TClassInfo info{"TRowForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TEST_F(FormBasesTest, RowReadFromADefinitionIsBuiltAfterLoading) {
  FormTextHeight = DesignTextHeight;
  Define("TRowForm",
         "TRowForm {\n"
         "  ClientWidth = 260\n"
         "  ClientHeight = 120\n"
         "  TDlgButtons Row {\n"
         "    ButtonIndexes = \"10\"\n"
         "  }\n"
         "}\n");
  TRowForm* form = CreateForm<TRowForm>(nullptr);
  auto* row = form->FindComponentAs<TDlgButtons>("Row");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->ButtonsByKind[dbCancel], nullptr);
  EXPECT_EQ(row->ButtonsByKind[dbCancel]->Left, 260 - 162);
  EXPECT_EQ(row->ButtonsByKind[dbOK]->Left, 260 - 82);
  EXPECT_EQ(row->ButtonsByKind[dbOK]->Top, 120 - 30);
  form->Free();
}

// ---- closing a dialog ------------------------------------------------------------

class TAskingDialog : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  std::vector<int> Kinds;  // the kinds the handler saw; -1: not a row button
  int Refusals = 0;        // Cancel clicks still to refuse
  void DlgButtonClick(TObject* Sender) override {
    auto* b = dynamic_cast<TDlgButton*>(Sender);
    Kinds.push_back(b ? b->Kind : -1);
    if (b && b->Kind == dbCancel && Refusals > 0) {
      --Refusals;
      ModalResult = 0;
      return;
    }
    TStdDlgForm::DlgButtonClick(Sender);
  }
};

const TClassInfo& TAskingDialog::StaticClass() {
  static const TClassInfo info{"TAskingDialog", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEST_F(FormBasesTest, CloseBoxRunsTheCancelButtonsLogic) {
  auto* dialog = new TAskingDialog(nullptr);
  dialog->SetClientSize(300, 200);
  dialog->Refusals = 1;
  int closes = 0;
  dialog->WindowProc = [&, old = dialog->WindowProc](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      // The first close is refused by the handler, the second goes ahead.
      if (++closes == 2) dialog->StopTimer(1);
      PostMessageW(dialog->Handle, WM_CLOSE, 0, 0);
      return;
    }
    old(m);
  };
  dialog->StartTimer(1, 10);
  EXPECT_EQ(dialog->RunModal(), 2);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(dialog->Kinds, (std::vector<int>{dbCancel, dbCancel}));
  EXPECT_EQ(dialog->Buttons->ClickedKind, dbCancel);
  dialog->Free();
}

TEST_F(FormBasesTest, ButtonsAndOtherSendersCloseTheDialogOnce) {
  struct TCase {
    const char* Name;
    int Kind;  // the row button clicked, or -1 for another sender
    TModalResultValue Result;
  };
  for (const TCase& c : {TCase{"OK", dbOK, 1}, TCase{"Cancel", dbCancel, 2}, TCase{"list", -1, 1}}) {
    SCOPED_TRACE(c.Name);
    auto* dialog = new TAskingDialog(nullptr);
    TObject list;
    dialog->WindowProc = [&, old = dialog->WindowProc](TMessage& m) {
      if (m.Msg == WM_TIMER) {
        dialog->StopTimer(1);
        if (c.Kind >= 0) dialog->Buttons->ButtonsByKind[static_cast<std::size_t>(c.Kind)]->Click();
        else dialog->DlgButtonClick(&list);
        return;
      }
      old(m);
    };
    dialog->StartTimer(1, 10);
    EXPECT_EQ(dialog->RunModal(), c.Result);
    // The Cancel button's own click is not repeated by the close query.
    EXPECT_EQ(dialog->Kinds, std::vector<int>{c.Kind});
    dialog->Free();
  }
}

TEST_F(FormBasesTest, ExecuteDialogClassIsTrueOnlyForOK) {
  // A dialog answered through its row: OK gives true, Cancel false.
  for (int kind : {int(dbOK), int(dbCancel)}) {
    bool result = false;
    auto* other = MakeForm(100, 80, true);
    other->WindowProc = [&, old = other->WindowProc](TMessage& m) {
      if (m.Msg == WM_TIMER) {
        other->StopTimer(1);
        for (TForm* f : App->Forms)
          if (auto* d = dynamic_cast<TAskingDialog*>(f)) d->Buttons->ButtonsByKind[static_cast<std::size_t>(kind)]->Click();
        return;
      }
      old(m);
    };
    other->StartTimer(1, 10);
    result = ExecuteDialogClass<TAskingDialog>();
    EXPECT_EQ(result, kind == dbOK);
    EXPECT_TRUE(std::none_of(App->Forms.begin(), App->Forms.end(),
                             [](TForm* f) { return dynamic_cast<TAskingDialog*>(f) != nullptr; }));
    other->Free();
  }
}

// ---- help ------------------------------------------------------------------------

TEST_F(FormBasesTest, HelpOpensTheFormsTopic) {
  std::vector<std::int32_t> opened;
  FrameworkHooks().ShowHelpContext = [&](std::int32_t Context) {
    opened.push_back(Context);
    return true;
  };
  auto* form = new TFormEx(nullptr);
  form->Show();
  Pump();
  SendMessageW(form->Handle, WM_HELP, 0, 0);
  EXPECT_TRUE(opened.empty());  // no topic: nothing happens
  EXPECT_FALSE(form->BorderIcons & biHelp);
  form->SetHelpId(500);
  EXPECT_TRUE(form->BorderIcons & biHelp);
  SendMessageW(form->Handle, WM_HELP, 0, 0);
  // The caption's help button opens the topic at once.
  SendMessageW(form->Handle, WM_SYSCOMMAND, SC_CONTEXTHELP | 2, 0);
  EXPECT_EQ(opened, (std::vector<std::int32_t>{500, 500}));
  EXPECT_TRUE(Host.Shown.empty());
  form->Free();
}

// The topic of a dialog with pages is its HelpId plus the active page's
// index, from the first page control among the form's children.
TEST_F(FormBasesTest, HelpTopicFollowsTheActivePage) {
  std::vector<std::int32_t> opened;
  FrameworkHooks().ShowHelpContext = [&](std::int32_t Context) {
    opened.push_back(Context);
    return true;
  };
  auto* form = new TFormEx(nullptr);
  form->SetBounds(100, 100, 400, 300);
  form->SetHelpId(500);
  auto* panel = new TTestPanel(form);
  panel->SetParent(form);
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  pages->SetBounds(0, 0, 300, 200);
  std::vector<TTabSheet*> sheets;
  for (const char* caption : {"General", "View", "Edit"}) {
    auto* sheet = new TTabSheet(form);
    sheet->SetText(caption);
    sheet->SetPageControl(pages);
    sheets.push_back(sheet);
  }
  auto* other = new TPageControl(form);  // a later page control does not count
  other->SetParent(form);
  form->Show();
  Pump();
  pages->WriteActivePage(sheets[2]);
  EXPECT_EQ(GetActivePageIndexOfForm(form), 2);
  SendMessageW(form->Handle, WM_HELP, 0, 0);
  pages->WriteActivePage(sheets[0]);
  SendMessageW(form->Handle, WM_HELP, 0, 0);
  EXPECT_EQ(opened, (std::vector<std::int32_t>{502, 500}));
  form->Free();
}

TEST_F(FormBasesTest, HelpWithoutAHelpViewerSaysSo) {
  auto* form = new TFormEx(nullptr);
  form->SetHelpId(42);
  form->Show();
  Pump();
  SendMessageW(form->Handle, WM_HELP, 0, 0);
  EXPECT_EQ(Host.Shown, std::vector<std::string>{"Help is not available in this version yet."});
  form->Free();
}

TEST_F(FormBasesTest, ShowingAFormResetsItsKeyboardCues) {
  auto* form = new TFormEx(nullptr);
  std::vector<WPARAM> changes;
  form->WindowProc = [&, old = form->WindowProc](TMessage& m) {
    if (m.Msg == WM_CHANGEUISTATE) changes.push_back(m.WParam);
    old(m);
  };
  form->Show();
  Pump();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL));
  form->Free();
}

// ---- floating tool windows and pop-ups -------------------------------------------

TEST_F(FormBasesTest, FloatingFormIsPlacedOnceOnTheMainWindowsMonitor) {
  // The main window sits on a second monitor to the right of the first.
  ScreenLeft = 1920;
  ScreenTop = 0;
  ScreenWidth = 1280;
  ScreenHeight = 1024;
  auto* form = new TFloatingNonModalForm(nullptr);
  form->SetBounds(0, 0, 200, 150);
  form->SavedLeft = 3100;  // runs off the monitor's right edge
  form->SavedTop = -40;
  form->ShowFloating();
  EXPECT_TRUE(form->Visible);
  EXPECT_EQ(form->Left, 1920 + 1280 - 200);
  EXPECT_EQ(form->Top, 0);
  form->ShowFloating();  // already visible: nothing
  EXPECT_EQ(form->ShowCount, 1);
  form->Hide();
  form->SetBounds(50, 60, 200, 150);
  form->ShowFloating();
  EXPECT_EQ(form->Left, 50);  // later showings keep where the user put it
  EXPECT_EQ(form->Top, 60);
  EXPECT_EQ(form->ShowCount, 2);
  form->Free();

  // On the left part of the same monitor a stored position inside it stays.
  form = new TFloatingNonModalForm(nullptr);
  form->SetBounds(0, 0, 200, 150);
  form->SavedLeft = 2000;
  form->SavedTop = 300;
  form->ShowFloating();
  EXPECT_EQ(form->Left, 2000);
  EXPECT_EQ(form->Top, 300);
  form->Free();
}

TEST_F(FormBasesTest, FloatingFormWithoutStoredPositionAsksTheMainWindow) {
  std::vector<int> asked;
  FrameworkHooks().PlaceFormAtBottom = [&](TForm* Form, std::uint8_t Lines) {
    asked.push_back(Lines);
    Form->SetBounds(10, 20, Form->Width, Form->Height);
  };
  auto* form = new TFloatingNonModalForm(nullptr);
  form->BottomLines = 2;
  form->ShowFloating();
  EXPECT_EQ(asked, std::vector<int>{2});
  EXPECT_EQ(form->Left, 10);
  form->Free();
}

TEST_F(FormBasesTest, PopupFormFreesItselfWhenItLosesTheActivation) {
  for (UINT msg : {UINT(WM_ACTIVATE), UINT(WM_CANCELMODE)}) {
    auto* popup = new TPopupStayOnTopForm(nullptr);
    popup->Show();
    Pump();
    ASSERT_NE(std::find(App->Forms.begin(), App->Forms.end(), popup), App->Forms.end());
    SendMessageW(popup->Handle, msg, msg == WM_ACTIVATE ? WA_INACTIVE : 0, 0);
    Pump();
    EXPECT_EQ(std::find(App->Forms.begin(), App->Forms.end(), popup), App->Forms.end()) << msg;
  }
}

}  // namespace
