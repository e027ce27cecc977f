// The string list editor on the headless back end: what Add, Delete and
// Delete All allow, lines loaded from a file, the file the rows are saved
// to, the question OK asks about a string typed but not added, and the
// runner's OK and Cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "core/containers/StringList.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/files/Files.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Answers every message with Answer and keeps their texts.
// Runs Step once the modal loop of the next dialog is running.
class TModalDriver {
 public:
  explicit TModalDriver(std::function<void(TForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window) {
        KillTimer(Window->Handle, 1);
        Step(*App->ActiveForm);
        return;
      }
      old(M);
    };
    SetTimer(Window->GetHandle(), 1, 10, nullptr);
  }
  ~TModalDriver() { Window->Free(); }

 private:
  std::function<void(TForm&)> Step;
  TForm* Window = nullptr;
};

std::vector<std::string> Lines(const TStrings& S) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < S.GetCount(); ++i) out.push_back(S.Get(i));
  return out;
}

class StrListEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Previous = SetMessageBoxHost(&Host);
    ClearOptionalMessageStates();
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    ClearOptionalMessageStates();
    SetMessageBoxHost(Previous);
    DoneControlsModule();
  }
  TStrLstEditForm* Open(std::initializer_list<const char*> Rows, TStrLstValidateProc Validate = nullptr,
                        const TStrings* Predefined = nullptr) {
    TStringList list;
    for (const char* r : Rows) list.Add(r);
    auto* form = CreateForm<TStrLstEditForm>(nullptr);
    form->Setup(list, Predefined, "Overused: Words", std::move(Validate), true, 0, 0, "&Words:");
    return form;
  }
  void Type(TStrLstEditForm* F, const std::u16string& Text) { F->SetEntryText(Text); }
  // Presses OK; true when the dialog would close.
  bool PressOk(TStrLstEditForm* F) {
    F->ModalResult = 1;
    F->DlgButtonClick(F->Buttons->ButtonsByKind[dbOK]);
    return F->ModalResult == 1;
  }
  testsupport::TRecordingHost Host{mrYes};
  TMessageBoxHost* Previous = nullptr;
};

}  // namespace

TEST_F(StrListEdit, AddAndDeleteFollowTheEntry) {
  auto* form = Open({"beta", "alpha"}, [](const std::string& S) { return S.find(' ') == std::string::npos; });
  EXPECT_EQ(form->Rows(), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(form->LstBx->ReadItemIndex(), -1);
  struct {
    const char16_t* Typed;
    bool Add, Delete;
  } cases[] = {
      {u"", false, false},         // nothing typed
      {u"beta", false, true},      // already listed
      {u"Beta", true, false},      // case counts
      {u"gamma", true, false},     // new
      {u"two words", false, false} // refused by the caller's check
  };
  for (const auto& c : cases) {
    Type(form, c.Typed);
    EXPECT_EQ(form->AddBtn->ReadEnabled(), c.Add) << std::string(c.Typed, c.Typed + std::char_traits<char16_t>::length(c.Typed));
    EXPECT_EQ(form->DelBtn->ReadEnabled(), c.Delete);
    EXPECT_TRUE(form->DelAllBtn->ReadEnabled());
  }
  Type(form, u"gamma");
  form->AddBtnClick(form->AddBtn);
  EXPECT_EQ(form->Rows(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 2);
  EXPECT_FALSE(form->AddBtn->ReadEnabled());
  // Deleting the middle row selects the row that takes its place.
  Type(form, u"beta");
  form->DelBtnClick(form->DelBtn);
  EXPECT_EQ(form->Rows(), (std::vector<std::string>{"alpha", "gamma"}));
  EXPECT_EQ(form->LstBx->ReadItemIndex(), 1);
  EXPECT_EQ(form->EntryEdt->GetTextW(), u"gamma");
  // Delete All asks; No keeps the rows, Yes empties the list.
  Host.Answer = mrNo;
  form->DelAllBtnClick(form->DelAllBtn);
  EXPECT_EQ(form->Rows().size(), 2u);
  Host.Answer = mrYes;
  form->DelAllBtnClick(form->DelAllBtn);
  EXPECT_TRUE(form->Rows().empty());
  EXPECT_FALSE(form->DelAllBtn->ReadEnabled());
  ASSERT_EQ(Host.Shown.size(), 2u);
  EXPECT_EQ(Host.Shown[0], "Are you sure that you want to delete all items in this list?");
  form->Free();
}

TEST_F(StrListEdit, LoadedLinesAreSortedWithoutEmptyRefusedOrRepeatedLines) {
  auto* form = Open({"old"}, [](const std::string& S) { return S != "refused"; });
  form->LoadRowsFromText("b\r\na\nb\n\nrefused\nB\n");
  EXPECT_EQ(form->Rows(), (std::vector<std::string>{"a", "B", "b"}));  // the list sorts without case
  // Through a file, and back out to one.
  const std::string folder = testsupport::TempDir("strlistedit").string();
  const std::string file = folder + "/words.txt";
  {
    std::ofstream(file) << "b\na\nb\n\n";
  }
  EXPECT_TRUE(form->LoadRowsFromFile(file));
  EXPECT_EQ(form->Rows(), (std::vector<std::string>{"a", "b"}));
  const std::string saved = folder + "/saved.txt";
  EXPECT_TRUE(form->SaveRowsToFile(saved));
  EXPECT_EQ(testsupport::ReadFile(saved), "a\r\nb\r\n");
  // A file that cannot be read is reported and the rows stay.
  EXPECT_FALSE(form->LoadRowsFromFile(folder + "/missing.txt"));
  EXPECT_EQ(form->Rows().size(), 2u);
  EXPECT_EQ(Host.Shown.size(), 1u);
  // The proposed file name is the caption without what a file name cannot hold.
  EXPECT_EQ(form->SuggestedFileName(), "Overused Words.txt");
  form->Free();
}

TEST_F(StrListEdit, OkAsksAboutATypedStringThatWasNotAdded) {
  auto* form = Open({"alpha"});
  Type(form, u"beta");
  Host.Answer = mrNo;
  EXPECT_FALSE(PressOk(form));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Are you sure that you want close this dialog without adding \"beta\" to the list?");
  Host.Answer = mrYes;
  EXPECT_TRUE(PressOk(form));
  // Switched off with the answer Yes, the question is not asked again.
  SetOptionalMessageState(OptMsgCloseWithoutAdding, OptMsgSwitchedOff | mbYes);
  Host.Shown.clear();
  EXPECT_TRUE(PressOk(form));
  EXPECT_TRUE(Host.Shown.empty());
  // A listed string asks nothing; the caller's check may keep the dialog open.
  Type(form, u"alpha");
  int asked = 0;
  form->CheckOK = [&](TStrLstEditForm&) { return ++asked > 1; };
  EXPECT_FALSE(PressOk(form));
  EXPECT_TRUE(PressOk(form));
  form->Free();
}

TEST_F(StrListEdit, TheChooserAddsOnlyPredefinedStrings) {
  TStringList fonts;
  for (const char* f : {"Arial", "Courier", "Verdana"}) fonts.Add(f);
  auto* form = Open({"Courier"}, nullptr, &fonts);
  EXPECT_TRUE(form->UsesChooser());
  EXPECT_FALSE(form->EntryEdt->ReadVisible());
  EXPECT_FALSE(form->AddBtn->ReadEnabled());
  form->ChooserCmbBx->SetItemIndex(1);
  form->ChooserCmbBxChange(form->ChooserCmbBx);
  EXPECT_FALSE(form->AddBtn->ReadEnabled());  // Courier is listed
  form->ChooserCmbBx->SetItemIndex(2);
  form->ChooserCmbBxChange(form->ChooserCmbBx);
  EXPECT_TRUE(form->AddBtn->ReadEnabled());
  form->AddBtnClick(form->AddBtn);
  EXPECT_EQ(form->Rows(), (std::vector<std::string>{"Courier", "Verdana"}));
  EXPECT_TRUE(form->DelBtn->ReadEnabled());
  form->DelBtnClick(form->DelBtn);
  EXPECT_EQ(form->Rows(), (std::vector<std::string>{"Courier"}));
  form->Free();
}

TEST_F(StrListEdit, TheRunnerReplacesTheListOnlyOnOk) {
  for (bool ok : {true, false}) {
    TStringList list;
    list.Add("one");
    StrLstEditInitialText = u"two";
    bool setUp = false;
    TModalDriver driver([ok](TForm& Form) {
      auto& editor = dynamic_cast<TStrLstEditForm&>(Form);
      editor.AddBtnClick(editor.AddBtn);
      editor.ModalResult = ok ? 1 : 2;
    });
    EXPECT_EQ(ShowStrLstEditDialog(list, nullptr, "Words", [&](TStrLstEditForm&) { setUp = true; }, nullptr,
                                   nullptr, false, 20010, 0, "Typed &words and phrases:"),
              ok);
    EXPECT_TRUE(setUp);
    EXPECT_TRUE(StrLstEditInitialText.empty());
    EXPECT_EQ(Lines(list), ok ? (std::vector<std::string>{"one", "two"}) : (std::vector<std::string>{"one"}));
  }
}
