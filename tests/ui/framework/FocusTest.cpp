// Tab order, focus and the path of a key.
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/FrameworkHooks.h"

namespace {

TTestEdit* AddEdit(TWinControl* Parent, const char* Name, int Top) {
  auto* e = new TTestEdit(Parent->Owner ? Parent->Owner : Parent);
  e->Name = Name;
  e->SetBounds(10, Top, 80, 20);
  e->SetParent(Parent);
  return e;
}

void SetKeys(std::initializer_list<int> Down) {
  BYTE keys[256] = {};
  for (int k : Down) keys[k] = 0x80;
  SetKeyboardState(keys);
}

}  // namespace

TEST_F(FrameworkTest, TabOrderWrapsAndSkipsWhatCannotTakeTheFocus) {
  TForm* form = MakeForm();
  TTestEdit* a = AddEdit(form, "a", 10);
  auto* panel = new TTestPanel(form);
  panel->SetBounds(100, 0, 150, 150);
  panel->SetParent(form);
  TTestEdit* b = AddEdit(panel, "b", 10);
  TTestEdit* c = AddEdit(panel, "c", 40);
  TTestEdit* d = AddEdit(form, "d", 70);
  // The tab-order list is depth first: a, panel, b, c, d.
  std::vector<TWinControl*> list;
  form->GetTabOrderList(list);
  EXPECT_EQ(list, (std::vector<TWinControl*>{a, panel, b, c, d}));
  struct TCase {
    TWinControl* From;
    bool Forward;
    TWinControl* Expected;
  } cases[] = {{a, true, b}, {c, true, d}, {d, true, a}, {a, false, d}, {b, false, a}, {nullptr, true, a},
               {nullptr, false, d}};
  for (const auto& t : cases)
    EXPECT_EQ(form->FindNextControl(t.From, t.Forward, true, false, false), t.Expected)
        << (t.From ? t.From->Name : "nil") << (t.Forward ? " forward" : " back");
  // Hidden, disabled and no-tab-stop controls are skipped.
  b->Hide();
  c->WriteEnabled(false);
  EXPECT_EQ(form->FindNextControl(a, true, true, false, false), d);
  d->WriteTabStop(false);
  EXPECT_EQ(form->FindNextControl(a, true, true, false, false), a);
  EXPECT_EQ(form->FindNextControl(a, true, false, false, false), panel);
  // Nothing focusable: the search ends where it began.
  a->WriteEnabled(false);
  EXPECT_EQ(form->FindNextControl(a, true, true, false, false), nullptr);
  // TabOrder moves a control within its parent's list, clamped.
  a->WriteEnabled(true);
  d->WriteTabOrder(0);
  EXPECT_EQ(d->ReadTabOrder(), 0);
  EXPECT_EQ(a->ReadTabOrder(), 1);
  d->WriteTabOrder(99);
  EXPECT_EQ(d->ReadTabOrder(), 2);
}

TEST_F(FrameworkTest, FocusFirstEditableSkipsWhatCannotBeEdited) {
  TForm* form = MakeForm();
  TTestEdit* readOnly = AddEdit(form, "readonly", 10);
  TTestEdit* list = AddEdit(form, "list", 40);
  readOnly->Editable = false;
  form->FocusFirstEditable();
  EXPECT_EQ(form->ActiveControl, list);
  list->Editable = false;
  form->WriteActiveControl(nullptr);
  form->FocusFirstEditable();
  EXPECT_EQ(form->ActiveControl, readOnly);  // the second search takes any tab stop
}

TEST_F(FrameworkTest, FocusMovesWithEnterAndExitNotifications) {
  TForm* form = MakeForm();
  std::vector<std::string> log;
  auto* left = new TTestPanel(form);
  left->Name = "left";
  left->SetParent(form);
  auto* right = new TTestPanel(form);
  right->Name = "right";
  right->SetBounds(150, 0, 100, 100);
  right->SetParent(form);
  left->Log = right->Log = &log;
  TTestEdit* a = AddEdit(left, "a", 10);
  TTestEdit* b = AddEdit(right, "b", 10);
  a->OnEnter = [&](TObject*) { log.push_back("enter:a"); };
  a->OnExit = [&](TObject*) { log.push_back("exit:a"); };
  b->OnEnter = [&](TObject*) { log.push_back("enter:b"); };
  form->SetFocus();
  a->SetFocus();
  Pump();
  EXPECT_TRUE(a->IsFocused());
  EXPECT_EQ(form->ActiveControl, a);
  EXPECT_EQ(App->FocusedControl, a);
  EXPECT_EQ(App->ActiveForm, form);
  log.clear();
  b->SetFocus();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"exit:a", "exit:left", "enter:right", "enter:b"}));
  EXPECT_EQ(form->ActiveControl, b);
  // Removing the focused control's parent leaves the bookkeeping consistent.
  right->Free();
  EXPECT_EQ(form->ActiveControl, nullptr);
  EXPECT_NE(App->FocusedControl, static_cast<TWinControl*>(b));
  EXPECT_NE(form->FocusedControl, static_cast<TWinControl*>(right));
}

TEST_F(FrameworkTest, KeysTakeTheirPathThroughControlAndForm) {
  TForm* form = MakeForm();
  TTestEdit* a = AddEdit(form, "a", 10);
  TTestEdit* b = AddEdit(form, "b", 40);
  form->SetFocus();
  a->SetFocus();
  Pump();
  ASSERT_TRUE(a->IsFocused());
  auto key = [&](UINT vk) {
    PostMessageA(GetFocus(), WM_KEYDOWN, vk, 1);
    App->ProcessPendingMessages();
    PostMessageA(GetFocus(), WM_KEYUP, vk, 0xC0000001);
    App->ProcessPendingMessages();
  };
  // Tab is a dialog key: the form moves the focus; the control never sees it.
  key(VK_TAB);
  EXPECT_TRUE(b->IsFocused());
  EXPECT_TRUE(a->Keys.empty());
  // Shift+Tab goes back.
  SetKeys({VK_SHIFT});
  key(VK_TAB);
  SetKeys({});
  EXPECT_TRUE(a->IsFocused());
  // A control that wants Tab keeps it.
  a->Keys.clear();
  a->DialogCode = DLGC_WANTTAB;
  key(VK_TAB);
  EXPECT_TRUE(a->IsFocused());
  EXPECT_EQ(a->Keys, (std::vector<std::string>{"down:9", "up:9"}));
  // Esc always goes to the form as a dialog key, even to a control that wants all keys.
  a->DialogCode = DLGC_WANTALLKEYS;
  a->WantSpecialKeys = true;
  int dialogKeys = 0;
  form->WindowProc = [form, &dialogKeys, old = form->WindowProc](TMessage& m) {
    if (m.Msg == cmDialogKey && m.WParam == VK_ESCAPE) ++dialogKeys;
    old(m);
  };
  a->Keys.clear();
  key(VK_ESCAPE);
  EXPECT_EQ(dialogKeys, 1);
  // OnKeyDown that clears the key keeps it from the window's own handling.
  a->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
    if (k == 'X') k = 0;
  };
  int defaultSeen = 0;
  a->WindowProc = [a, &defaultSeen, old = a->WindowProc](TMessage& m) {
    old(m);
    if (m.Msg == WM_KEYDOWN && m.WParam != 0) ++defaultSeen;
  };
  key('X');
  EXPECT_EQ(defaultSeen, 0);
  key('Y');
  EXPECT_EQ(defaultSeen, 1);
  // Arrows move among the siblings without regard to tab stops.
  a->DialogCode = 0;
  a->WantSpecialKeys = false;
  b->WriteTabStop(false);
  key(VK_DOWN);
  EXPECT_TRUE(b->IsFocused());
}

TEST_F(FrameworkTest, KeysPassedToHotKeysExceptEnterAndDelete) {
  TForm* form = MakeForm();
  TTestEdit* a = AddEdit(form, "a", 10);
  a->PassKeysToHotKeys = true;
  std::vector<WPARAM> passed;
  FrameworkHooks().CNKeyDown = [&](TMessage& m) {
    passed.push_back(m.WParam);
    m.Result = 1;
  };
  for (WPARAM k : {WPARAM('A'), WPARAM(VK_RETURN), WPARAM(VK_DELETE), WPARAM(VK_F5)})
    SendMessageA(a->GetHandle(), cnKeyDown, k, 0);
  EXPECT_EQ(passed, (std::vector<WPARAM>{'A', VK_F5}));
  FrameworkHooks().CNKeyDown = nullptr;
}

TEST_F(FrameworkTest, CharactersOfferedToTheFormUnlessWanted) {
  TForm* form = MakeForm();
  TTestEdit* a = AddEdit(form, "a", 10);
  std::vector<WPARAM> offered;
  form->WindowProc = [form, &offered, old = form->WindowProc](TMessage& m) {
    if (m.Msg == cmDialogChar) {
      offered.push_back(m.WParam);
      m.Result = m.WParam == 'k';
      return;
    }
    old(m);
  };
  EXPECT_EQ(SendMessageA(a->GetHandle(), cnChar, 'k', 0), 1);
  EXPECT_EQ(SendMessageA(a->GetHandle(), cnChar, 'j', 0), 0);
  a->DialogCode = DLGC_WANTCHARS;
  EXPECT_EQ(SendMessageA(a->GetHandle(), cnChar, 'k', 0), 0);
  EXPECT_EQ(offered, (std::vector<WPARAM>{'k', 'j'}));
}
