// The one-line name prompt on the headless back end: the check routine that
// keeps it open, and the greatest length each caller gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/Scaling.h"
#include "core/utils/Locale.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/dialogs/format/StrEdit.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Drives the one-line prompt through its objects: make sets caption, start text and length limit,
// a test puts text into the edit, and click presses a button and returns the modal result. The
// form is not run modally, so one form can take OK and then Cancel. The optional Check callback
// stands between OK and the result: when it returns false, the result stays 0 and the prompt
// remains open. Text crosses between UTF-8 strings on the form's side and UTF-16 in the edit.
class StrEditPrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
  }
  // Forms are freed before the controls module is shut down; Free must take the form off
  // App->Forms for the loop to end.
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
  }
  static TStrEditForm* make(const std::string& Text, std::int32_t MaxLength) {
    auto* form = CreateForm<TStrEditForm>(nullptr);
    form->GetHandle();
    form->Setup("Format Name", Text, MaxLength);
    return form;
  }
  static int click(TStrEditForm* Form, std::uint8_t Kind) {
    // Reset so that a refused OK reads as 0, whatever an earlier click left.
    Form->ModalResult = 0;
    Form->Buttons->ButtonsByKind[Kind]->Click();
    return Form->ModalResult;
  }
};

TEST_F(StrEditPrompt, TheCheckDecidesWhetherOkCloses) {
  struct Case {
    const char* what;
    std::u16string typed;
    bool withCheck;
    int result;
  };
  // An empty text passes without a check, so refusing blanks is the task of the caller's callback
  // and not of the prompt.
  const Case cases[] = {
      {"no check, empty text", u"", false, 1},
      {"no check, any text", u"Heading 1", false, 1},
      {"check refuses", u"Bad", true, 0},
      {"check accepts", u"Good name", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The callback below holds this by reference; the form is freed at the end of the same pass,
    // before the vector goes.
    std::vector<std::string> asked;
    auto* form = make("start", 0);
    EXPECT_EQ(form->GetText(), "Format Name");
    if (c.withCheck)
      form->Check = [&](std::string& Text) {
        asked.push_back(Text);
        return Text != "Bad";
      };
    form->StrEdt->SetTextW(c.typed);
    EXPECT_EQ(click(form, dbOK), c.result);
    if (c.withCheck) {
      ASSERT_EQ(asked.size(), 1u);
      std::string typed;
      // The callback receives UTF-8, so the typed UTF-16 text is converted before the two are
      // compared.
      WideToUtf8(c.typed, typed);
      EXPECT_EQ(asked[0], typed);
    }
    // Cancel never asks.
    asked.clear();
    EXPECT_EQ(click(form, dbCancel), 2);
    EXPECT_TRUE(asked.empty());
    form->Free();
  }
}

TEST_F(StrEditPrompt, MaxLengthLimitsTypingAndZeroLiftsIt) {
  const std::u16string fifty(50, u'x');
  auto* limited = make("", 40);
  // ReplaceSelW inserts as typing does and so obeys the limit: of 50 characters 40 stay. With a
  // limit of 0 below, all 50 do.
  limited->StrEdt->ReplaceSelW(fifty);
  EXPECT_EQ(limited->StrEdt->GetTextW().size(), 40u);
  limited->Free();
  auto* open = make("", 0);
  open->StrEdt->ReplaceSelW(fifty);
  EXPECT_EQ(open->StrEdt->GetTextW().size(), 50u);
  open->Free();
}

// Goes from UTF-8 to UTF-16 and back: the text is 16 bytes but 13 UTF-16 units, so a byte-wise
// copy would fail one of the two checks.
TEST_F(StrEditPrompt, KeepsNonAsciiText) {
  auto* form = make("Überschrift ✓", 0);
  EXPECT_EQ(form->StrEdt->GetTextW(), u"Überschrift ✓");
  EXPECT_EQ(form->EditText(), "Überschrift ✓");
  form->Free();
}

}  // namespace
