// The Spellcheck dialog on the headless back end: while it asks about a word
// the hints stay longer (their pauses slowed), and afterwards they are as
// they were; its suggestions are listed in the character set of their
// language; it stands centred at the main window's bottom.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "proofing/SpellcheckSession.h"
#include "tests/proofing/SpellcheckTestSupport.h"
#include "ui/dialogs/spelling/SpellcheckForms.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

namespace {

class SpellcheckDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
  }
  // Shows the dialog for the request; once its modal loop runs, Look sees
  // the form, then Cancel closes it.
  static int AskAndLook(TSpellcheckDialogRequest& Request, const std::function<void(TSpellcheckForm&)>& Look) {
    auto* window = new TForm(nullptr);
    window->WindowProc = [&, window, old = window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != window) {
        KillTimer(window->Handle, 1);
        if (auto* form = dynamic_cast<TSpellcheckForm*>(App->ActiveForm)) {
          Look(*form);
          form->CancelBtn->Click();
        }
        return;
      }
      old(M);
    };
    SetTimer(window->GetHandle(), 1, 10, nullptr);
    const int answer = ShowSpellcheckDialog(Request);
    window->Free();
    return answer;
  }
};

}  // namespace

TEST_F(SpellcheckDialog, HintsStayLongerWhileItAsks) {
  App->HintShowDelay = 500;
  App->HintSwitchDelay = 50;
  App->HintHideDelay = 15000;
  std::int32_t show = 0, shortPause = 0;
  std::uint32_t hide = 0;
  // Once the dialog's modal loop runs: note the pauses, then Cancel.
  auto* window = new TForm(nullptr);
  window->WindowProc = [&, old = window->WindowProc](TMessage& M) {
    if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != window) {
      KillTimer(window->Handle, 1);
      show = App->HintShowDelay, shortPause = App->HintSwitchDelay, hide = App->HintHideDelay;
      if (auto* form = dynamic_cast<TSpellcheckForm*>(App->ActiveForm)) form->CancelBtn->Click();
      return;
    }
    old(M);
  };
  SetTimer(window->GetHandle(), 1, 10, nullptr);
  TSpellcheckDialogRequest request;
  request.Lang = 1033;
  request.Word = "wrd";
  request.Replacement = "word";
  EXPECT_EQ(ShowSpellcheckDialog(request), sdCancel);
  window->Free();
  EXPECT_EQ(show, 1500);
  EXPECT_EQ(shortPause, 150);
  EXPECT_EQ(hide, 60000u);
  EXPECT_EQ(App->HintShowDelay, 500);
  EXPECT_EQ(App->HintSwitchDelay, 50);
  EXPECT_EQ(App->HintHideDelay, 15000u);
}

TEST_F(SpellcheckDialog, SuggestionsAreListedInTheCharacterSetOfTheirLanguage) {
  struct TCase {
    std::int32_t Lang;
    std::uint8_t Charset;
  } cases[] = {{1049, 204}, {1032, 161}, {1033, 0}};
  for (const TCase& c : cases) {
    TSpellcheckDialogRequest request;
    request.Lang = c.Lang;
    request.Word = "wrd";
    std::uint8_t charset = 255;
    EXPECT_EQ(AskAndLook(request, [&](TSpellcheckForm& Form) { charset = Form.SuggestLstBx->Font->ReadCharset(); }),
              sdCancel);
    EXPECT_EQ(charset, c.Charset) << c.Lang;
  }
}

TEST_F(SpellcheckDialog, ItStandsAtTheBottomOfTheMainWindow) {
  auto* main = new TForm(nullptr);
  App->MainForm = main;
  main->SetBounds(100, 50, 900, 700);
  main->Show();
  RECT window{};
  GetWindowRect(main->GetHandle(), &window);
  POINT clientBottom{0, main->GetClientHeight()};
  ClientToScreen(main->GetHandle(), &clientBottom);
  TSpellcheckDialogRequest request;
  request.Lang = 1033;
  request.Word = "wrd";
  RECT placed{};
  AskAndLook(request, [&](TSpellcheckForm& Form) { GetWindowRect(Form.GetHandle(), &placed); });
  EXPECT_NEAR((placed.left + placed.right) / 2, (window.left + window.right) / 2, 1);
  EXPECT_LE(placed.bottom, clientBottom.y + 40);  // its frame may reach below its bounds
  EXPECT_GT(placed.top, window.top + (window.bottom - window.top) / 3);
  App->MainForm = nullptr;
  main->Free();
}
