// The tab strip and the page control: sheets read from a form definition,
// hidden tabs, Ctrl+Tab and Ctrl+Shift+Tab, the focus as the page changes,
// tab clicks, re-created windows, long tab texts and freed sheets.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "core/Exceptions.h"
#include "platform/controls/CommonControls.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"

namespace {

class TPagesForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPagesForm(TComponent* AOwner) : TForm(AOwner) {
    RegisterMethod("PagesChange", TNotifyEvent([this](TObject*) { ++Changes; }));
  }
  int Changes = 0;
};

const TClassInfo& TPagesForm::StaticClass() {
  static const TClassInfo info{"TPagesForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

class PageControlTest : public FrameworkTest {
 protected:
  TPagesForm* Form = nullptr;
  TPageControl* Pages = nullptr;
  TTabSheet* Sheet[4] = {};
  void SetUp() override {
    FrameworkTest::SetUp();
    Define("TPagesForm",
           "TPagesForm {\n"
           "  ClientWidth = 320\n  ClientHeight = 220\n"
           "  TPageControl Pages {\n    Left = 10\n    Top = 10\n    Width = 300\n    Height = 170\n"
           "    ActivePage = General\n    OnChange = PagesChange\n"
           "    TTabSheet General {\n      Caption = \"&General\"\n"
           "      TButton Apply {\n        Left = 10\n        Top = 10\n        Caption = \"Apply\"\n      }\n"
           "      TEdit Name {\n        Left = 10\n        Top = 40\n      }\n    }\n"
           "    TTabSheet Editing {\n      Caption = \"Editing\"\n"
           "      TEdit Width {\n        Left = 10\n        Top = 10\n      }\n    }\n"
           "    TTabSheet Hidden {\n      Caption = \"Hidden\"\n      TabVisible = false\n    }\n"
           "    TTabSheet Saving {\n      Caption = \"Saving\"\n"
           "      TButton Browse {\n        Left = 10\n        Top = 10\n        Caption = \"Browse\"\n      }\n    }\n"
           "  }\n"
           "  TButton Ok {\n    Left = 10\n    Top = 190\n    Caption = \"OK\"\n  }\n"
           "}\n");
    Form = CreateForm<TPagesForm>(nullptr);
    Form->Show();
    Pump();
    Pages = Form->FindComponentAs<TPageControl>("Pages");
    ASSERT_TRUE(Pages);
    const char* names[] = {"General", "Editing", "Hidden", "Saving"};
    for (int i = 0; i < 4; ++i) Sheet[i] = Form->FindComponentAs<TTabSheet>(names[i]);
  }
  void TearDown() override {
    if (Form) Form->Free();
    FrameworkTest::TearDown();
  }
  void CtrlTab(bool Back) {
    TypeKey(Form, XKB_KEY_Tab, MOD_CONTROL_DOWN | (Back ? MOD_SHIFT_DOWN : 0));
  }
};

}  // namespace

TEST_F(PageControlTest, SheetsKeepTheirPlaceWhileTheirTabsComeAndGo) {
  ASSERT_EQ(Pages->PageCount(), 4);
  EXPECT_EQ(Pages->Tabs->GetCount(), 3);
  EXPECT_EQ(Pages->Tabs->GetTextStr(), "&General\r\nEditing\r\nSaving");
  EXPECT_EQ(Pages->ActivePage, Sheet[0]);
  EXPECT_TRUE(Sheet[0]->Visible);
  EXPECT_FALSE(Sheet[1]->Visible);
  EXPECT_EQ(Sheet[2]->TabIndex(), -1);
  EXPECT_EQ(Sheet[3]->TabIndex(), 2);
  EXPECT_EQ(Sheet[3]->ReadPageIndex(), 3);
  // The sheet fills the display area inside the frame.
  const RECT display = Pages->DisplayRect();
  EXPECT_EQ(Sheet[0]->Left, display.left);
  EXPECT_EQ(Sheet[0]->Top, display.top);
  EXPECT_EQ(Sheet[0]->Width, display.right - display.left);
  // Narrowed until the tabs take two rows, the sheet moves down below them.
  const int oneRowTop = Sheet[0]->Top;
  Pages->SetBounds(Pages->Left, Pages->Top, 120, Pages->Height);
  Pump();
  ASSERT_EQ(SendMessageA(Pages->Handle, TCM_GETROWCOUNT, 0, 0), 2);
  EXPECT_GT(Sheet[0]->Top, oneRowTop);
  EXPECT_EQ(Sheet[0]->Top, Pages->DisplayRect().top);
  Pages->SetBounds(Pages->Left, Pages->Top, 300, Pages->Height);
  Pump();
  EXPECT_EQ(Sheet[0]->Top, oneRowTop);

  // Hiding a tab keeps the sheet; the tabs after it move down by one.
  Sheet[1]->WriteTabVisible(false);
  EXPECT_EQ(Pages->PageCount(), 4);
  EXPECT_EQ(Pages->Tabs->GetCount(), 2);
  EXPECT_EQ(Sheet[3]->TabIndex(), 1);
  EXPECT_EQ(Pages->Tabs->GetObject(1), Sheet[3]);
  Sheet[2]->WriteTabVisible(true);
  EXPECT_EQ(Sheet[2]->TabIndex(), 1);
  EXPECT_EQ(Sheet[3]->TabIndex(), 2);
  EXPECT_EQ(Pages->Tabs->GetTextStr(), "&General\r\nHidden\r\nSaving");

  // A caption change reaches the tab.
  Sheet[3]->SetText("Files");
  EXPECT_EQ(Pages->Tabs->Get(2), "Files");

  // The tabs and their sheets come back with a re-created window.
  Pages->RecreateWindow();
  Pump();
  EXPECT_EQ(Pages->Tabs->GetTextStr(), "&General\r\nHidden\r\nFiles");
  EXPECT_EQ(Pages->Tabs->GetObject(2), Sheet[3]);

  // A freed sheet leaves the pages and its tab.
  Sheet[2]->Free();
  EXPECT_EQ(Pages->PageCount(), 3);
  EXPECT_EQ(Pages->Tabs->GetTextStr(), "&General\r\nFiles");
  EXPECT_EQ(Pages->ActivePage, Sheet[0]);
}

TEST_F(PageControlTest, CtrlTabStepsThroughVisibleTabsBothWays) {
  struct TCase {
    const char* What;
    bool Back;
    int Active;
  } cases[] = {
      {"Ctrl+Shift+Tab from the first goes round to the last", true, 3},
      {"Ctrl+Shift+Tab skips the sheet without a tab", true, 1},
      {"Ctrl+Shift+Tab to the first", true, 0},
      {"Ctrl+Tab forward", false, 1},
      {"Ctrl+Tab skips the hidden tab", false, 3},
      {"Ctrl+Tab from the last goes round to the first", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const int before = Form->Changes;
    CtrlTab(c.Back);
    EXPECT_EQ(Pages->ActivePage, Sheet[c.Active]);
    EXPECT_EQ(Pages->GetTabIndex(), Sheet[c.Active]->TabIndex());
    EXPECT_EQ(Form->Changes, before + 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Sheet[i]->Visible, i == c.Active) << i;
  }
  // With one visible tab there is nowhere to go.
  Sheet[1]->WriteTabVisible(false);
  Sheet[3]->WriteTabVisible(false);
  const int before = Form->Changes;
  CtrlTab(false);
  EXPECT_EQ(Pages->ActivePage, Sheet[0]);
  EXPECT_EQ(Form->Changes, before);
}

TEST_F(PageControlTest, TheFocusMovesWithThePage) {
  auto* name = Form->FindComponentAs<TEdit>("Name");
  auto* width = Form->FindComponentAs<TEdit>("Width");
  auto* browse = Form->FindComponentAs<TButton>("Browse");
  auto* ok = Form->FindComponentAs<TButton>("Ok");
  name->SetFocus();
  Pump();
  ASSERT_EQ(Form->ActiveControl, name);
  // The focus was on the page: it goes to the first editable control of the next.
  CtrlTab(false);
  EXPECT_EQ(Pages->ActivePage, Sheet[1]);
  EXPECT_EQ(Form->ActiveControl, width);
  // No editable control there: the first tab stop.
  CtrlTab(false);
  EXPECT_EQ(Pages->ActivePage, Sheet[3]);
  EXPECT_EQ(Form->ActiveControl, browse);
  // The focus outside the pages stays where it is.
  ok->SetFocus();
  Pump();
  CtrlTab(false);
  EXPECT_EQ(Pages->ActivePage, Sheet[0]);
  EXPECT_EQ(Form->ActiveControl, ok);
  EXPECT_FALSE(Sheet[3]->Visible);
}

TEST_F(PageControlTest, AClickOnATabShowsItsPage) {
  RECT r{};
  SendMessageA(Pages->Handle, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  ClickAt(Form, Pages->Left + (r.left + r.right) / 2, Pages->Top + (r.top + r.bottom) / 2 + 2);
  EXPECT_EQ(Pages->ActivePage, Sheet[3]);
  EXPECT_EQ(Form->Changes, 1);
  // The program's own choice of page fires nothing.
  Pages->WriteActivePage(Sheet[1]);
  EXPECT_EQ(Pages->GetTabIndex(), 1);
  EXPECT_EQ(Form->Changes, 1);
  // A sheet of another page control is not taken.
  auto* stray = new TTabSheet(Form);
  Pages->WriteActivePage(stray);
  EXPECT_EQ(Pages->ActivePage, Sheet[1]);
}

TEST_F(FrameworkTest, TabStripReadsLongTabTextsWhole) {
  TForm* form = MakeForm(300, 100);
  auto* tabs = new TTabControl(form);
  tabs->SetBounds(0, 0, 300, 100);
  tabs->SetParent(form);
  const std::string longText(10000, 'x');
  tabs->Tabs->Add("Short");
  tabs->Tabs->Add(longText);
  EXPECT_EQ(tabs->Tabs->Get(1), longText);
  EXPECT_EQ(tabs->GetTabIndex(), 0);
  int changes = 0;
  tabs->OnChange = [&](TObject*) { ++changes; };
  tabs->SetTabIndex(1);
  EXPECT_EQ(changes, 0);
  EXPECT_THROW(tabs->Tabs->Get(5), EQuilloraError);
}
