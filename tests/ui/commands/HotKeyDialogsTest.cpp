// The hot-key dialogs on the headless back end: the Hot Keys dialog's lists
// and buttons over the real key data, Cancel and OK through its runner, the
// small Hot Key dialog's checks, the free-key list, the assigned-key list
// and its copy, and how the Hot Keys dialog looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/window/WindowExtras.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/framework/controls/HotKeyEdit.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Drives the hot-key dialogs without a screen, by setting list selections and clicking buttons in
// code, and checks the outcome in the shared HotKeyManager(). Because that manager, the font sizes
// and the hooks are global, the fixture saves or clears them around each test. Most tests create a
// form directly and read its ModalResult; those that go through a runner need TModalDriver, since
// the runner does not return until the dialog is closed. Questions go to a recording host, whose
// Answer a test sets beforehand and whose Shown list it reads afterwards.
constexpr THotKeyCode F1 = MakeHotKey(0, VK_F1);
constexpr THotKeyCode CtrlB = MakeHotKey(hkCtrl, 'B');
constexpr TCommandId BoldId = 12120, HelpId = 100000, GlobalId = 845;

// Runs Step once the modal loop of the next dialog is running: a timer of a
// hidden window of its own reaches it through the active form.
class TModalDriver {
 public:
  // Must be constructed before the runner is called, as nothing after that call executes until the
  // dialog closes. The window procedure captures this, so the driver has to stay in place until
  // the runner has returned.
  explicit TModalDriver(std::function<void(TForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    // The old procedure is kept and still gets all other messages, including timer ticks that come
    // before a dialog is active.
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window) {
        // The timer stops before Step runs. Step may show further messages or close the dialog,
        // and a tick arriving meanwhile would start it a second time.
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

class HotKeyDialogs : public ::testing::Test {
 protected:
  // Answers Yes unless a test changes Answer, and keeps the text of each question.
  testsupport::TRecordingHost Host{mrYes};
  TMessageBoxHost* Previous = nullptr;
  std::string SavedOverrides;
  std::array<std::vector<std::string>, 4> SavedParams;
  std::vector<std::string> SavedSymbols;
  std::vector<std::int32_t> SavedSizes;

  void SetUp() override {
    // The back end comes first, because the controls module and the forms are built on it.
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    // Fixes the interface scale, on which the measured item heights and the golden picture depend.
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    InstallHotKeyDialogs();
    Previous = SetMessageBoxHost(&Host);
    THotKeyManager& keys = HotKeyManager();
    SavedOverrides = keys.GetOverrides();
    SavedParams = keys.ParamHotKeys;
    SavedSymbols = keys.SymbolHotKeys;
    SavedSizes = Options.General.FontSizes;
    // In half points: 16 is 8 pt and 21 is 10.5 pt. A known list makes the Font Sizes category
    // predictable.
    Options.General.FontSizes = {16, 18, 20, 21, 24};
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    SetMessageBoxHost(Previous);
    DoneControlsModule();
    THotKeyManager& keys = HotKeyManager();
    // The tests change the keys of the one shared manager, so a key moved in one test would
    // otherwise still be moved in the next.
    keys.SetOverrides(SavedOverrides);
    keys.ParamHotKeys = SavedParams;
    keys.SymbolHotKeys = SavedSymbols;
    Options.General.FontSizes = SavedSizes;
    // Several hooks capture locals of a test by reference and must not outlive it.
    HotKeyDialogHooks() = THotKeyDialogHooks{};
  }
  template <class T>
  static T* make() {
    T* form = CreateForm<T>(nullptr);
    // Asking for the handle creates the window without showing the form. The caller owns the form
    // and frees it; TearDown frees those left after a failed assertion.
    form->GetHandle();
    return form;
  }
  static std::vector<std::string> texts(TListBox* List) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < List->Items->GetCount(); ++i) out.push_back(List->Items->Get(i));
    return out;
  }
  static std::int32_t indexOfObject(TListBox* List, std::intptr_t Object) {
    // List items carry their category, command id or half-point size as a number in the object
    // pointer, so tests find them without relying on names or positions.
    return List->Items->IndexOfObject(reinterpret_cast<void*>(Object));
  }
  // Selects the category with that object, then the item with that object.
  static void select(THotKeysFrm* Form, std::intptr_t Category, std::intptr_t Item) {
    Form->SelectCategory(indexOfObject(Form->CategoryLstBx, Category));
    const std::int32_t i = indexOfObject(Form->CmdLstBx, Item);
    // A failed ASSERT leaves just this helper. The calling test goes on with the former selection,
    // and its later failures follow from that.
    ASSERT_GE(i, 0) << "item " << Item;
    Form->SelectItem(i);
  }
  static bool assign(THotKeysFrm* Form, THotKeyCode Key) {
    Form->HotKey->SetHotKey(Key);
    // False means that the dialog did not offer Assign for the key. True says only that the button
    // was clicked; the key may still have been refused by a message.
    if (!Form->AssignBtn->ReadEnabled()) return false;
    Form->AssignBtn->Click();
    return true;
  }
  static int click(TStdDlgForm* Form, std::uint8_t Kind) {
    // Reset first, so that 0 afterwards means the dialog stayed open. OK gives 1 and Cancel gives
    // 2.
    Form->ModalResult = 0;
    Form->Buttons->ButtonsByKind[Kind]->Click();
    return Form->ModalResult;
  }
};

TEST(FitWithEllipsis, CutsAtTheWidthAndDropsTrailingBlanksAndPunctuation) {
  // Every character is 10 wide.
  auto measure = [](const std::string& s) { return static_cast<std::int32_t>(s.size()) * 10; };
  // The dots take 30 of the width. "Bolder" needs 60, so at 50 there is room for two letters,
  // "Bo". At 100 seven characters remain, "Insert " with its blank, which is then dropped. At 20
  // not even the dots fit, but they are shown all the same.
  struct TCase {
    const char* Text;
    std::int32_t Width;
    const char* Shown;
    bool Cut;
  } cases[] = {
      {"Bold", 40, "Bold", false},
      {"Bolder", 50, "Bo...", true},
      {"Insert Page Break", 100, "Insert...", true},  // "Insert " loses its blank
      {"Save, Close and Exit", 90, "Save...", true},  // "Save, " loses the blank and the comma
      {"Undo", 20, "...", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    bool cut = false;
    EXPECT_EQ(FitWithEllipsis(c.Text, c.Width, measure, &cut), c.Shown);
    EXPECT_EQ(cut, c.Cut);
  }
}

TEST_F(HotKeyDialogs, CategoriesAndWhatEachLists) {
  auto* form = make<THotKeysFrm>();
  const auto categories = texts(form->CategoryLstBx);
  // Seven general categories, nineteen more, All Commands and the four with parameters make 31.
  // All Commands therefore sits at index 7 + 19 = 26 and Highlight Colors, the last, at 30.
  ASSERT_EQ(categories.size(), 7u + 19u + 1u + 4u);
  EXPECT_EQ(categories[26], "All Commands");
  EXPECT_EQ(std::vector<std::string>(categories.end() - 4, categories.end()),
            (std::vector<std::string>{"Fonts", "Font Sizes", "Font Colors", "Highlight Colors"}));
  // A carriage return must not reach the list texts.
  for (const std::string& c : categories) EXPECT_EQ(c.find('\r'), std::string::npos) << c;
  EXPECT_EQ(indexOfObject(form->CategoryLstBx, AllCommandsCategory), 26);
  EXPECT_EQ(indexOfObject(form->CategoryLstBx, 7), -1);  // categories 7-9 are not offered
  EXPECT_EQ(indexOfObject(form->CategoryLstBx, ParamCategory(phHighlight)), 30);
  // The joined item is taller.
  std::int32_t plain = 0, all = 0;
  form->CategoryLstBxMeasureItem(form->CategoryLstBx, 0, plain);
  form->CategoryLstBxMeasureItem(form->CategoryLstBx, 26, all);
  EXPECT_EQ(plain, ScaleUI(13));
  EXPECT_EQ(all, ScaleUI(25));
  EXPECT_EQ(form->CategoryLstBx->Height, form->CmdLstBx->Height);

  // The first category is chosen and its first command selected.
  EXPECT_EQ(form->CategoryLstBx->ReadItemIndex(), 0);
  EXPECT_EQ(form->CmdLstBx->ReadItemIndex(), 0);
  EXPECT_GT(form->CmdLstBx->Items->GetCount(), 0);

  // All Commands: each command once, sorted by name, no parameterised ids.
  form->SelectCategory(26);
  const auto names = texts(form->CmdLstBx);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  std::vector<std::intptr_t> ids;
  // The ids are gathered apart from the names, because the list is in name order. Sorting them
  // brings equal ids together, where adjacent_find would see a command listed twice.
  for (std::int32_t i = 0; i < form->CmdLstBx->Items->GetCount(); ++i)
    ids.push_back(reinterpret_cast<std::intptr_t>(form->CmdLstBx->Items->GetObject(i)));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // Ids from 200000 up would be the parameterised commands, which have categories of their own.
  EXPECT_LT(ids.back(), 200000);
  EXPECT_NE(std::find(ids.begin(), ids.end(), BoldId), ids.end());

  // Font sizes in points, half points as objects; the colours begin with their "no colour" item.
  form->SelectCategory(indexOfObject(form->CategoryLstBx, ParamCategory(phSize)));
  EXPECT_EQ(texts(form->CmdLstBx), (std::vector<std::string>{"8 pt", "9 pt", "10 pt", "10.5 pt", "12 pt"}));
  // Selecting a category also selects its first item, and the parameter is the size in half
  // points: 8 pt gives "16".
  EXPECT_EQ(form->SelectedTarget().Param, "16");
  form->SelectCategory(indexOfObject(form->CategoryLstBx, ParamCategory(phFontColor)));
  EXPECT_EQ(form->CmdLstBx->Items->Get(0), "Auto");
  form->SelectCategory(indexOfObject(form->CategoryLstBx, ParamCategory(phHighlight)));
  EXPECT_EQ(form->CmdLstBx->Items->Get(0), "(None)");
  // The "(None)" item stands for 0xFF000000, which as a signed 32-bit number is written -16777216.
  EXPECT_EQ(form->SelectedTarget().Param, std::to_string(static_cast<std::int32_t>(0xFF000000u)));
  form->Free();
}

TEST_F(HotKeyDialogs, AnEmptyListDisablesTheKeyControls) {
  // Cleared before the form is made, so that the dialog never sees the sizes from SetUp.
  Options.General.FontSizes.clear();
  auto* form = make<THotKeysFrm>();
  form->SelectCategory(indexOfObject(form->CategoryLstBx, ParamCategory(phSize)));
  EXPECT_FALSE(form->CmdLstBx->ReadEnabled());
  // The single "(None)" line is a placeholder and not a key, which is why the list is disabled.
  EXPECT_EQ(texts(form->AssignedLstBx), std::vector<std::string>{"(None)"});
  EXPECT_FALSE(form->AssignedLstBx->ReadEnabled());
  EXPECT_EQ(form->AssignedLstBx->ReadColor(), clBtnFace);
  // The element type is spelled out because the controls are of different classes and the compiler
  // could not deduce a common pointer type.
  for (TControl* c : std::initializer_list<TControl*>{form->RmvBtn, form->HotKey, form->ChooseBtn, form->RestoreBtn,
                                                       form->AssignBtn})
    EXPECT_FALSE(c->ReadEnabled()) << c->Name;
  form->Free();
}

TEST_F(HotKeyDialogs, KeysOfACommandAndTheAssignButton) {
  auto* form = make<THotKeysFrm>();
  select(form, AllCommandsCategory, BoldId);
  const auto defaults = HotKeyManager().GetDefaultHotKeys(BoldId);
  ASSERT_FALSE(defaults.empty());
  // Holds because nothing has changed Bold's keys yet, so the assigned keys and the defaults are
  // the same list.
  EXPECT_EQ(form->AssignedLstBx->Items->Get(0), THotKeyManager::HotKeyToText(defaults[0]));
  EXPECT_TRUE(form->AssignedLstBx->ReadEnabled());
  EXPECT_EQ(form->AssignedLstBx->ReadItemIndex(), 0);
  EXPECT_EQ(texts(form->OriginalLstBx), texts(form->AssignedLstBx));
  // The original keys are there to be read, so their list stays disabled even when it is filled.
  EXPECT_FALSE(form->OriginalLstBx->ReadEnabled());
  EXPECT_FALSE(form->RestoreBtn->ReadEnabled());  // the keys are the defaults
  EXPECT_TRUE(form->HotKey->ReadEnabled());
  EXPECT_EQ(form->HotKey->HotKey, 0u);
  EXPECT_FALSE(form->AssignBtn->ReadEnabled());
  // A key the command has already does not enable Assign; another does.
  form->HotKey->SetHotKey(defaults[0]);
  EXPECT_FALSE(form->AssignBtn->ReadEnabled());
  form->HotKey->SetHotKey(MakeHotKey(hkCtrl | hkAlt, 'Q'));
  EXPECT_TRUE(form->AssignBtn->ReadEnabled());
  // Removing the first key makes Restore possible.
  form->RmvBtn->Click();
  EXPECT_EQ(HotKeyManager().GetCommandHotKeys(BoldId).size(), defaults.size() - 1);
  EXPECT_TRUE(form->RestoreBtn->ReadEnabled());
  form->RestoreBtn->Click();
  // Compares the whole list, so the restored keys must also be back in their old order.
  EXPECT_EQ(HotKeyManager().GetCommandHotKeys(BoldId), defaults);
  EXPECT_FALSE(form->RestoreBtn->ReadEnabled());
  form->Free();
}

TEST_F(HotKeyDialogs, RefusedAndReassignedKeys) {
  auto* form = make<THotKeysFrm>();
  // A two-stroke key for the command that works everywhere: refused, the prefixes listed.
  select(form, AllCommandsCategory, GlobalId);
  // The helper returns true since Assign is enabled for this key; the refusal comes in the click,
  // as a message.
  ASSERT_TRUE(assign(form, MakeHotKey(hkCtrl, 'K', 'A')));
  ASSERT_EQ(Host.Shown.size(), 1u);
  // The message has to name the first three default keys, in the same text form as the lists use.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NE(Host.Shown[0].find(THotKeyManager::HotKeyToText(HotKeyManager().DefaultKeys[i])), std::string::npos);
  EXPECT_NE(HotKeyManager().CommandOfHotKey(MakeHotKey(hkCtrl, 'K', 'A')), GlobalId);
  EXPECT_EQ(form->HotKey->HotKey, 0u);  // the lists are read again, the edit cleared
  EXPECT_FALSE(form->AssignBtn->ReadEnabled());

  // F1 belongs to help: No leaves it there, Yes moves it.
  ASSERT_EQ(HotKeyManager().CommandOfHotKey(F1), HelpId);
  select(form, AllCommandsCategory, BoldId);
  Host.Answer = mrNo;
  ASSERT_TRUE(assign(form, F1));
  EXPECT_EQ(HotKeyManager().CommandOfHotKey(F1), HelpId);
  Host.Answer = mrYes;
  ASSERT_TRUE(assign(form, F1));
  EXPECT_NE(Host.Shown.back().find("is already assigned to"), std::string::npos);
  EXPECT_EQ(HotKeyManager().CommandOfHotKey(F1), BoldId);
  // A newly assigned key goes to the end of the command's list.
  EXPECT_EQ(texts(form->AssignedLstBx).back(), "F1");
  EXPECT_EQ(form->HotKey->HotKey, 0u);  // the edit is cleared for the next key

  // Help now has no key; restoring its originals takes F1 back.
  select(form, AllCommandsCategory, HelpId);
  EXPECT_EQ(texts(form->AssignedLstBx), std::vector<std::string>{"(None)"});
  EXPECT_FALSE(form->AssignedLstBx->ReadEnabled());
  EXPECT_FALSE(form->RmvBtn->ReadEnabled());
  ASSERT_TRUE(form->RestoreBtn->ReadEnabled());
  // Restoring one command can take a key from another: Bold must lose F1 when help gets it back,
  // so that the key has one owner.
  form->RestoreBtn->Click();
  EXPECT_EQ(HotKeyManager().CommandOfHotKey(F1), HelpId);
  const auto bold = HotKeyManager().GetCommandHotKeys(BoldId);
  EXPECT_EQ(std::count(bold.begin(), bold.end(), F1), 0);
  form->Free();
}

TEST_F(HotKeyDialogs, AFontSizeKeepsItsNewestKeyAndRestoreAllKeepsSymbols) {
  // A symbol line holds the font, the character code and the key as a decimal number, separated by
  // tabs.
  HotKeyManager().SymbolHotKeys = {"Symbol\t169\t" + std::to_string(MakeHotKey(hkCtrl | hkAlt, 'C'))};
  auto* form = make<THotKeysFrm>();
  // Item 20 is the size in half points, that is 10 pt.
  select(form, ParamCategory(phSize), 20);
  ASSERT_TRUE(assign(form, MakeHotKey(hkCtrl | hkAlt, '1')));
  // A command collects keys, but a size has one: the second key replaces the first, leaving one
  // line in ParamHotKeys.
  ASSERT_TRUE(assign(form, MakeHotKey(hkCtrl | hkAlt, '2')));
  EXPECT_EQ(texts(form->AssignedLstBx), std::vector<std::string>{THotKeyManager::HotKeyToText(
                                            MakeHotKey(hkCtrl | hkAlt, '2'))});
  EXPECT_EQ(HotKeyManager().ParamHotKeys[phSize].size(), 1u);
  // Remove on a parameter deletes its line.
  form->RmvBtn->Click();
  EXPECT_TRUE(HotKeyManager().ParamHotKeys[phSize].empty());

  // A size gets a key and Bold loses one, so Restore All has both an addition and a removal to
  // reverse.
  ASSERT_TRUE(assign(form, MakeHotKey(hkCtrl | hkAlt, '3')));
  select(form, AllCommandsCategory, BoldId);
  form->RmvBtn->Click();
  Host.Answer = mrNo;
  form->FindComponentAs<TButton>("RestoreAllBtn")->Click();
  // After No the size key must still be there; the same button with Yes then removes it.
  EXPECT_EQ(HotKeyManager().ParamHotKeys[phSize].size(), 1u);
  Host.Answer = mrYes;
  form->FindComponentAs<TButton>("RestoreAllBtn")->Click();
  EXPECT_TRUE(HotKeyManager().ParamHotKeys[phSize].empty());
  EXPECT_EQ(HotKeyManager().GetCommandHotKeys(BoldId), HotKeyManager().GetDefaultHotKeys(BoldId));
  // Symbol keys have no defaults in this dialog to go back to, so the line set at the start must
  // survive.
  EXPECT_EQ(HotKeyManager().SymbolHotKeys.size(), 1u);
  EXPECT_EQ(texts(form->AssignedLstBx), texts(form->OriginalLstBx));  // the list follows
  form->Free();
}

TEST_F(HotKeyDialogs, OkWithAKeyNotYetAssignedAsksFirst) {
  auto* form = make<THotKeysFrm>();
  select(form, AllCommandsCategory, BoldId);
  // The key is typed but Assign is not clicked, which is the state in which OK could lose it
  // unnoticed.
  form->HotKey->SetHotKey(MakeHotKey(hkCtrl | hkAlt, 'Q'));
  Host.Answer = mrNo;
  // No returns to the dialog, so the result stays 0 and the key can still be assigned.
  EXPECT_EQ(click(form, dbOK), 0);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("without assigning the \"Ctrl+Alt+Q\" hot key to the \"" +
                               form->CmdLstBx->Items->Get(form->CmdLstBx->ReadItemIndex()) + "\" command?"),
            std::string::npos);
  Host.Answer = mrYes;
  EXPECT_EQ(click(form, dbOK), 1);
  // Nothing typed: no question.
  form->HotKey->SetHotKey(0);
  EXPECT_EQ(click(form, dbOK), 1);
  // One question for the No and one for the Yes; the third OK, with an empty edit, added none.
  EXPECT_EQ(Host.Shown.size(), 2u);
  form->Free();
}

TEST_F(HotKeyDialogs, TheRunnerUndoesOnCancelAndRebindsOnOk) {
  int changed = 0;
  HotKeyDialogHooks().HotKeysChanged = [&] { ++changed; };
  ASSERT_TRUE(CommandRunners().RunHotKeysDialog);
  const auto defaults = HotKeyManager().GetCommandHotKeys(BoldId);
  // The test removes Ctrl+B by name, so Bold must have it at the start.
  ASSERT_NE(std::find(defaults.begin(), defaults.end(), CtrlB), defaults.end());
  // The keys that work everywhere are let go while the dialog shows.
  HotKeyManager().SetCommandHotKeys(GlobalId, {MakeHotKey(hkCtrl | hkAlt | hkShift, 'G')});
  HotKeyManager().RegisterGlobalHotKeys(GlobalHotKeyCommands.data(), 0);
  ASSERT_EQ(HotKeyManager().GlobalIds, std::vector<TCommandId>{GlobalId});
  // Filled from inside the dialog, once for the Cancel run and once for the OK run.
  std::vector<std::size_t> globalWhileShown;
  auto removeCtrlB = [&](TForm& Form, std::uint8_t Button) {
    // A cast to a reference throws if some other form is active, instead of going on with a wrong
    // one.
    auto& form = dynamic_cast<THotKeysFrm&>(Form);
    globalWhileShown.push_back(HotKeyManager().GlobalIds.size());
    select(&form, AllCommandsCategory, BoldId);
    // Found by its text, because the position of Ctrl+B among Bold's keys is not fixed here.
    form.AssignedLstBx->WriteItemIndex(form.AssignedLstBx->Items->IndexOf("Ctrl+B"));
    form.RmvBtn->Click();
    // This click ends the modal loop. The two runs below differ in this button alone.
    form.Buttons->ButtonsByKind[Button]->Click();
  };
  {
    TModalDriver driver([&](TForm& Form) { removeCtrlB(Form, dbCancel); });
    CommandRunners().RunHotKeysDialog();
  }
  // Remove had already changed the shared manager while the dialog was open, so Cancel has to put
  // the former keys back.
  EXPECT_EQ(HotKeyManager().GetCommandHotKeys(BoldId), defaults);
  EXPECT_EQ(changed, 0);
  {
    TModalDriver driver([&](TForm& Form) { removeCtrlB(Form, dbOK); });
    CommandRunners().RunHotKeysDialog();
  }
  const auto after = HotKeyManager().GetCommandHotKeys(BoldId);
  EXPECT_EQ(std::count(after.begin(), after.end(), CtrlB), 0);
  // Still 1 after both runs: OK reports a change, Cancel does not.
  EXPECT_EQ(changed, 1);
  // ... and registered again after it.
  EXPECT_EQ(globalWhileShown, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(HotKeyManager().GlobalIds, std::vector<TCommandId>{GlobalId});
  // The registration is not part of what TearDown restores, so it is released here.
  HotKeyManager().UnregisterGlobalHotKeys();
}

TEST_F(HotKeyDialogs, TheSmallDialogChecksTheKeyOnOk) {
  auto* form = make<THotKeyForm>();
  // The last argument decides whether two-stroke keys are accepted; with false the edit takes
  // single ones.
  form->Setup(MakeHotKey(hkCtrl | hkAlt, 'Z'), "Heading 1", false);
  EXPECT_EQ(form->HotKey->GetText(), "Ctrl+Alt+Z");
  EXPECT_FALSE(form->HotKey->SupportsComplexHotKeys);
  EXPECT_EQ(form->ActiveControl, form->HotKey);
  // The key it came with, or none, closes without a question.
  EXPECT_EQ(click(form, dbOK), 1);
  form->FindComponentAs<TButton>("ClearBtn")->Click();
  EXPECT_EQ(form->HotKey->HotKey, 0u);
  EXPECT_EQ(click(form, dbOK), 1);
  EXPECT_TRUE(Host.Shown.empty());
  // A reserved key keeps it open.
  form->HotKey->SetHotKey(MakeHotKey(hkShift, VK_F10));
  // Here OK is refused outright, with a message, whereas a key owned by a command leaves the
  // choice to the user.
  EXPECT_EQ(click(form, dbOK), 0);
  EXPECT_NE(Host.Shown.back().find("is reserved"), std::string::npos);
  // A command's key: No keeps it open, Yes takes the key and closes.
  form->HotKey->SetHotKey(CtrlB);
  Host.Answer = mrNo;
  EXPECT_EQ(click(form, dbOK), 0);
  EXPECT_NE(Host.Shown.back().find("to the \"Heading 1\" command?"), std::string::npos);
  EXPECT_EQ(HotKeyManager().CommandOfHotKey(CtrlB), BoldId);
  Host.Answer = mrYes;
  EXPECT_EQ(click(form, dbOK), 1);
  // Yes takes the key from Bold in the manager straight away. The dialog itself merely returns the
  // key for the "Heading 1" item.
  EXPECT_NE(HotKeyManager().CommandOfHotKey(CtrlB), BoldId);
  // Cancel asks nothing.
  form->HotKey->SetHotKey(MakeHotKey(hkShift, VK_F10));
  const std::size_t asked = Host.Shown.size();
  // The edit holds the same reserved key that OK refused, so the unchanged question count shows
  // that Cancel skips the check.
  EXPECT_EQ(click(form, dbCancel), 2);
  EXPECT_EQ(Host.Shown.size(), asked);
  form->Free();
}

TEST_F(HotKeyDialogs, ChoosingAFreeKey) {
  // The list is read from the manager with the same argument as Fill below, so entries can be
  // compared by position.
  const auto free = HotKeyManager().ListFreeHotKeys(false);
  ASSERT_FALSE(free.empty());
  auto* form = make<TChooseHotKeyFrm>();
  form->Fill(false);
  ASSERT_EQ(form->LstBx->Items->GetCount(), static_cast<std::int32_t>(free.size()));
  EXPECT_EQ(form->LstBx->Items->Get(0), THotKeyManager::HotKeyToText(free[0]));
  EXPECT_EQ(form->SelectedKey(), free[0]);
  form->LstBx->WriteItemIndex(1);
  form->ModalResult = 0;
  // A double click chooses the selected line and closes, just as OK would.
  form->LstBxDblClick(form->LstBx);
  EXPECT_EQ(form->ModalResult, 1);
  form->Free();

  // Through its runner, by a double click.
  THotKeyCode key = 0;
  {
    TModalDriver driver([](TForm& Form) {
      auto& choose = dynamic_cast<TChooseHotKeyFrm&>(Form);
      choose.LstBx->WriteItemIndex(2);
      choose.LstBxDblClick(choose.LstBx);
    });
    EXPECT_TRUE(RunChooseHotKey(key, false));
  }
  // The driver picked index 2, so the runner must hand back the third free key through its
  // argument.
  EXPECT_EQ(key, free[2]);
}

TEST_F(HotKeyDialogs, AssignedKeysAreListedAndCopied) {
  HotKeyManager().SymbolHotKeys = {"Symbol\t169\t" + std::to_string(MakeHotKey(hkCtrl | hkAlt, 'C'))};
  // Palette items reach the list through this hook, so one invented item is enough to check how
  // such a line reads.
  HotKeyDialogHooks().PaletteItems = [] {
    return std::vector<std::pair<std::string, THotKeyCode>>{{"Red title", MakeHotKey(hkCtrl | hkAlt, 'R')}};
  };
  std::vector<std::string> copied;
  // Catches the text in place of the real clipboard and reports success.
  HotKeyDialogHooks().PutTextOnClipboard = [&](const std::string& Text) {
    copied.push_back(Text);
    return true;
  };
  auto* form = make<TAssignedHotKeysForm>();
  const auto lines = texts(form->LstBx);
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Ctrl+Alt+C\t'Symbol' symbol #169"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Ctrl+Alt+R\tFormat Palette item (Red title)"), lines.end());
  // A single Close button, the default and the cancel one.
  TDlgButton* close = form->Buttons->ButtonsByKind[dbCancel];
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(form->Buttons->ButtonsByKind[dbOK], nullptr);
  EXPECT_EQ(close->GetText(), "Close");
  EXPECT_TRUE(close->Default);
  EXPECT_TRUE(close->Cancel);
  form->FindComponentAs<TButton>("CopyBtn")->Click();
  ASSERT_EQ(copied.size(), 1u);
  std::string joined;
  // Lines are joined with CR LF between them and none after the last, so pasted text has no empty
  // line at its end.
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
  EXPECT_EQ(copied[0], joined);
  form->Free();
}

// How the Hot Keys dialog looks with Bold chosen among all commands: a
// stand-in glyph cell, the command list with its light-blue selection, the
// key lists and the disabled original list; names cut with "..." show whole
// as the hint.
TEST_F(HotKeyDialogs, TheHotKeysDialogLooksGolden) {
  HotKeyDialogHooks().DrawCommandGlyph = [](TCommandId Id, TCanvas& Canvas, const RECT& Cell) {
    // Odd ids get no glyph, so the picture shows rows with and without one. Bold, 12120, is even
    // and is drawn with a filled cell.
    if (Id % 2) return false;
    Canvas.Brush->WriteColor(0x3050C0);
    Canvas.FillRect(Cell);
    return true;
  };
  auto* form = make<THotKeysFrm>();
  select(form, AllCommandsCategory, BoldId);
  form->HotKey->SetHotKey(MakeHotKey(hkCtrl | hkAlt, 'Q'));
  form->Show();
  // Messages are pumped once for showing the form and again after the repaint, so that the pixels
  // read below are complete.
  PumpPendingMessages();
  form->Repaint();
  PumpPendingMessages();
  cairo_surface_t* pixels = GetWindowPixels(form->Handle);
  ASSERT_NE(pixels, nullptr);
  golden::Expect(pixels, "hotkeys-dialog.png");

  // A name the drawing cut shows whole as the list's hint; a whole one none.
  std::int32_t cut = -1, whole = -1;
  const std::int32_t top = form->CmdLstBx->GetTopIndex();
  // Looks just at the first eight rows from the top one, which the repaint above has drawn; the
  // hint depends on what the drawing cut.
  for (std::int32_t i = top; i < form->CmdLstBx->Items->GetCount() && i < top + 8; ++i) {
    const std::string name = form->CmdLstBx->Items->Get(i);
    // Length stands in for width: a name over 20 characters is taken to be cut and one under 10 to
    // fit. If neither kind is among these rows, the assertions below stop the test.
    if (cut < 0 && name.size() > 20) cut = i;
    if (whole < 0 && name.size() < 10) whole = i;
  }
  ASSERT_GE(cut, 0);
  ASSERT_GE(whole, 0);
  auto hover = [&](std::int32_t Index) {
    const RECT r = form->CmdLstBx->ItemRect(Index);
    // The point is 40 to the right of the row's left edge and halfway down it, so the move falls
    // inside this row.
    form->CmdLstBxMouseMove(form->CmdLstBx, 0, r.left + 40, (r.top + r.bottom) / 2);
    return form->CmdLstBx->Hint;
  };
  EXPECT_EQ(hover(cut), form->CmdLstBx->Items->Get(cut));
  EXPECT_EQ(hover(whole), "");
  form->Free();
}

}  // namespace
