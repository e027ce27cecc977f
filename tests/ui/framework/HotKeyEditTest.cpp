// Recording key combinations in the hot-key edit: what is taken, what is
// left alone, two-stroke chords, and the dialog keys it keeps from the form.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/HotKeyEdit.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

constexpr std::uint32_t CtrlK = 0x04 | 'K' << 8;

class HotKeyEditTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Form = MakeForm(300, 120);
    Edit = new THotKey(Form);
    Edit->SetBounds(10, 10, 150, 21);
    Edit->SetParent(Form);
    Other = new TButton(Form);
    Other->SetBounds(10, 40, 75, 25);
    Other->SetParent(Form);
    Cancel = new TButton(Form);
    Cancel->SetBounds(100, 40, 75, 25);
    Cancel->SetParent(Form);
    Cancel->Cancel = true;
    Cancel->OnClick = [this](TObject*) { ++CancelClicks; };
    Form->WriteActiveControl(Edit);
    Pump();
  }
  void TearDown() override {
    FrameworkHooks().IsChordPrefix = nullptr;
    FrameworkHooks().HotKeyToText = nullptr;
    FrameworkTest::TearDown();
  }
  TForm* Form = nullptr;
  THotKey* Edit = nullptr;
  TButton* Other = nullptr;
  TButton* Cancel = nullptr;
  int CancelClicks = 0;
};

}  // namespace

TEST_F(HotKeyEditTest, TakesCombinationsAndLeavesTypingAlone) {
  EXPECT_EQ(Edit->GetText(), "(None)");
  struct TCase {
    const char* What;
    std::uint32_t Keysym, Modifiers;
    std::uint32_t HotKey;  // what is recorded; the text is the one before when nothing is
    const char* Text;
  } cases[] = {
      {"a plain letter", XKB_KEY_a, 0, 0, "(None)"},
      {"Shift and a letter", XKB_KEY_A, MOD_SHIFT_DOWN, 0, "(None)"},
      {"a plain space", XKB_KEY_space, 0, 0, "(None)"},
      {"Ctrl+Shift+A", XKB_KEY_A, MOD_CONTROL_DOWN | MOD_SHIFT_DOWN, 0x05 | 'A' << 8, "Ctrl+Shift+A"},
      {"a letter after it changes nothing", XKB_KEY_b, 0, 0x05 | 'A' << 8, "Ctrl+Shift+A"},
      {"Ctrl+Space", XKB_KEY_space, MOD_CONTROL_DOWN, 0x04 | 0x20 << 8, "Ctrl+Space"},
      {"Alt and a letter", XKB_KEY_x, MOD_ALT_DOWN, 0x02 | 'X' << 8, "Alt+X"},
      {"a function key alone", XKB_KEY_F5, 0, 0x74 << 8, "F5"},
      {"Tab stays in the edit", XKB_KEY_Tab, MOD_CONTROL_DOWN, 0x04 | 0x09 << 8, "Ctrl+Tab"},
      {"Escape records nothing", XKB_KEY_Escape, 0, 0, "(None)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TypeKey(Form, c.Keysym, c.Modifiers);
    EXPECT_EQ(Edit->HotKey, c.HotKey);
    EXPECT_EQ(Edit->GetText(), c.Text);
    EXPECT_EQ(Form->ActiveControl, Edit);
  }
  EXPECT_EQ(CancelClicks, 0) << "Escape in the edit does not click the Cancel button";
  // Outside the edit, Escape clicks it as usual.
  Other->SetFocus();
  Pump();
  TypeKey(Form, XKB_KEY_Escape);
  EXPECT_EQ(CancelClicks, 1);
}

TEST_F(HotKeyEditTest, ChordsWaitForTheirSecondKey) {
  FrameworkHooks().IsChordPrefix = [](std::uint32_t Key) { return Key == CtrlK; };
  TypeKey(Form, XKB_KEY_k, MOD_CONTROL_DOWN);
  EXPECT_TRUE(Edit->WaitingForSecondKey);
  EXPECT_EQ(Edit->GetText(), "Ctrl+K, ");
  TypeKey(Form, XKB_KEY_b);  // a plain letter completes a chord
  EXPECT_FALSE(Edit->WaitingForSecondKey);
  EXPECT_EQ(Edit->HotKey, CtrlK | 'B' << 16);
  EXPECT_EQ(Edit->GetText(), "Ctrl+K, B");

  // The hot-key manager's names, once it gives them.
  FrameworkHooks().HotKeyToText = [](std::uint32_t Key) { return "key " + std::to_string(Key); };
  Edit->SetHotKey(CtrlK);
  EXPECT_EQ(Edit->GetText(), "key " + std::to_string(CtrlK));
  FrameworkHooks().HotKeyToText = nullptr;

  // Leaving after the first stroke drops the chord.
  TypeKey(Form, XKB_KEY_k, MOD_CONTROL_DOWN);
  ASSERT_TRUE(Edit->WaitingForSecondKey);
  Other->SetFocus();
  Pump();
  EXPECT_FALSE(Edit->WaitingForSecondKey);
  EXPECT_EQ(Edit->HotKey, 0u);
  EXPECT_EQ(Edit->GetText(), "(None)");

  // Without chords, a chord's first key is refused.
  Edit->SetFocus();
  Pump();
  Edit->SupportsComplexHotKeys = false;
  TypeKey(Form, XKB_KEY_F2);
  EXPECT_EQ(Edit->GetText(), "F2");
  TypeKey(Form, XKB_KEY_k, MOD_CONTROL_DOWN);
  EXPECT_FALSE(Edit->WaitingForSecondKey);
  EXPECT_EQ(Edit->HotKey, 0u);
  EXPECT_EQ(Edit->GetText(), "(None)");
}

TEST_F(HotKeyEditTest, LockKeysAndModifiersAloneRecordNothing) {
  for (std::uint32_t key : {0x14u, 0x1Bu, 0x90u, 0x91u}) {  // Caps Lock, Escape, Num Lock, Scroll Lock
    SCOPED_TRACE(key);
    Edit->SetHotKey(0x04 | key << 8);
    EXPECT_EQ(Edit->HotKey, 0u);
    EXPECT_EQ(Edit->GetText(), "(None)");
  }
  EXPECT_EQ(THotKey::ModifierText(ssShift | ssAlt | ssCtrl), "Ctrl+Shift+Alt+");
  // Ctrl pressed and let go: nothing stays recorded.
  TypeKey(Form, XKB_KEY_Control_L);
  EXPECT_EQ(Edit->HotKey, 0u);
  EXPECT_EQ(Edit->GetText(), "(None)");
}
