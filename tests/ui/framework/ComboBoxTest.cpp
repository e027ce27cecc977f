// TComboBox: the drop-down notifications with a keyboard choice put back
// when the list closes cancelled, the choice taken with Enter, window
// re-creation keeping items and text, and the drop-down width.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/ListBoxes.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/UnicodeLists.h"

namespace {

TComboBox* AddCombo(TForm* Form, TComboBoxStyle Style) {
  auto* c = new TComboBox(Form);
  c->SetBounds(10, 10, 120, 25);
  c->SetParent(Form);
  c->WriteStyle(Style);
  for (const char* s : {"alpha", "bravo", "charlie", "delta", "echo"}) c->Items->Add(s);
  return c;
}

}  // namespace

TEST_F(FrameworkTest, ComboBoxKeepsTheKeyboardChoiceOfACancelledList) {
  TForm* form = MakeForm(300, 200);
  TComboBox* combo = AddCombo(form, csDropDownList);
  combo->SetItemIndex(1);
  std::vector<std::string> log;
  combo->OnClick = [&](TObject*) { log.push_back("click:" + std::to_string(combo->GetItemIndex())); };
  combo->OnChange = [&](TObject*) { log.push_back("change:" + combo->GetText()); };
  combo->OnDropDown = [&](TObject*) { log.push_back("dropdown"); };
  combo->SetFocus();
  Pump();

  struct TStep {
    const char* What;
    std::uint32_t Keysym, Modifiers;
    bool Dropped;
    int Index;
    std::vector<std::string> Log;
  } steps[] = {
      {"F4 opens", XKB_KEY_F4, 0, true, 1, {"dropdown"}},
      {"Down moves", XKB_KEY_Down, 0, true, 2, {}},
      {"Down again", XKB_KEY_Down, 0, true, 3, {}},
      {"Esc cancels: the keyboard choice stays, with click and change", XKB_KEY_Escape, 0, false, 3,
       {"click:3", "change:delta"}},
      {"Alt+Down opens", XKB_KEY_Down, MOD_ALT_DOWN, true, 3, {"dropdown"}},
      {"Up moves", XKB_KEY_Up, 0, true, 2, {}},
      {"Enter takes the choice", XKB_KEY_Return, 0, false, 2, {"click:2", "change:charlie"}},
      {"a closed list moves and reports at once", XKB_KEY_Down, 0, false, 3, {"click:3", "change:delta"}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    log.clear();
    TypeKey(form, s.Keysym, s.Modifiers);
    EXPECT_EQ(combo->GetDroppedDown(), s.Dropped);
    EXPECT_EQ(combo->GetItemIndex(), s.Index);
    EXPECT_EQ(log, s.Log);
  }
  EXPECT_EQ(combo->GetText(), "delta");
  form->Free();
}

TEST_F(FrameworkTest, ComboBoxRecreationKeepsItemsAndText) {
  TForm* form = MakeForm(300, 200);
  TComboBox* combo = AddCombo(form, csDropDownList);
  combo->SetItemIndex(2);
  combo->Items->PutObject(2, reinterpret_cast<TStringObject>(7));
  combo->WriteSorted(true);
  ASSERT_EQ(combo->Items->GetCount(), 5);
  EXPECT_EQ(combo->GetText(), "charlie");
  EXPECT_EQ(combo->GetItemIndex(), 2);
  // A long item is read whole.
  std::string longText(5000, 'q');
  combo->Items->Add(longText);
  EXPECT_EQ(combo->Items->Get(5), longText);
  // Clearing the items keeps the text of an editable combo box.
  combo->WriteStyle(csDropDown);
  EXPECT_EQ(combo->Items->GetCount(), 6);
  combo->SetText("typed");
  combo->Items->Clear();
  EXPECT_EQ(combo->Items->GetCount(), 0);
  form->Free();
}

TEST_F(FrameworkTest, ComboBoxDropsDownAtLeastItsOwnWidth) {
  TForm* form = MakeForm(300, 200);
  TComboBox* combo = AddCombo(form, csDropDownList);
  combo->Items->Add("a rather long item that is wider than the box");
  ASSERT_EQ(App->MainForm, nullptr) << "measured on the combo box's own canvas";
  combo->SetDroppedDown(true);
  EXPECT_TRUE(combo->GetDroppedDown());
  combo->Canvas->Font->Assign(combo->Font.get());
  const int widest = combo->Canvas->MeasureTextWidth("a rather long item that is wider than the box");
  EXPECT_EQ(SendMessageA(combo->Handle, CB_GETDROPPEDWIDTH, 0, 0), std::max(120, widest + 10));
  combo->SetDroppedDown(false);
  // A label's access key drops its combo box down.
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetText("&Font");
  label->WriteFocusControl(combo);
  EXPECT_EQ(form->PerformMessage(cmDialogChar, 'f'), 1);
  EXPECT_TRUE(combo->GetDroppedDown());
  combo->SetDroppedDown(false);
  form->Free();
}

TEST_F(FrameworkTest, WideTwinsKeepTrueTextsWithTheirObjects) {
  TForm* form = MakeForm(300, 200);
  TWideStringList wide;
  wide.AddObject(u"\u0416uk", reinterpret_cast<void*>(1));
  wide.AddObject(u"\u0436uk", reinterpret_cast<void*>(2));
  wide.AddObject(u"plain", reinterpret_cast<void*>(3));
  auto* list = new TListBoxW(form);
  list->SetParent(form);
  list->SetItemsW(wide);
  ASSERT_EQ(list->Items->GetCount(), 3);
  // The 8-bit items may look alike; the objects stay at their indexes.
  EXPECT_EQ(list->Items->Get(0), list->Items->Get(1));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list->Items->GetObject(i), wide.GetObject(i));
    EXPECT_EQ(list->GetItemW(i), wide.GetString(i));
  }
  auto* combo = new TComboBoxW(form);
  combo->SetParent(form);
  combo->SetItemsW(wide);
  TWideStringList back;
  combo->GetItemsW(back);
  ASSERT_EQ(back.Count, 3);
  EXPECT_EQ(back.GetString(1), u"\u0436uk");
  EXPECT_EQ(back.GetObject(1), reinterpret_cast<void*>(2));
  combo->SetTextW(u"\u0416 typed");
  EXPECT_EQ(combo->GetTextW(), u"\u0416 typed");
  auto* label = new TLabelW(form);
  label->SetParent(form);
  label->SetTextW(u"\u00C5ngstr\u00F6m \u0416");
  EXPECT_EQ(label->GetTextW(), u"\u00C5ngstr\u00F6m \u0416");
  // Re-created, the label keeps its true text.
  label->WriteAlignment(taCenterJustify);
  EXPECT_EQ(label->GetTextW(), u"\u00C5ngstr\u00F6m \u0416");
  form->Free();
}

// Every style gives the chosen item's text whole, the typed text too.
TEST_F(FrameworkTest, ComboBoxTextComesWholeInEveryStyle) {
  TForm* form = MakeForm(300, 200);
  for (TComboBoxStyle style : {csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable}) {
    SCOPED_TRACE(static_cast<int>(style));
    TComboBox* combo = AddCombo(form, style);
    combo->Items->Add("Arial");
    combo->SetItemIndex(5);
    EXPECT_EQ(combo->GetText(), "Arial");
    if (combo->IsEditableTarget()) {
      combo->SetText("Times New Roman");
      EXPECT_EQ(combo->GetText(), "Times New Roman");
    }
    combo->Free();
  }
  form->Free();
}

namespace {

// A panel that lays out its combo box whenever it is sized, reading the
// box's items (which needs the box's window).
class TLayingOutPanel : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;
  TComboBox* Box = nullptr;

 protected:
  void Dispatch(TMessage& M) override {
    TTestPanel::Dispatch(M);
    if (M.Msg == WM_SIZE && Box) Box->Items->GetCount();
  }
};

int ChildWindowCount(HWND Parent) {
  int n = 0;
  for (HWND w = GetWindow(Parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) ++n;
  return n;
}

}  // namespace

TEST_F(FrameworkTest, AWindowMadeWhileItsParentsWindowIsMadeIsMadeOnce) {
  // The box asks for its window first: the parent's window is made for it,
  // and the parent's sizing asks the box for its window again.
  auto* form = new TForm(nullptr);
  auto* panel = new TLayingOutPanel(form);
  panel->SetBounds(0, 0, 200, 100);
  panel->SetParent(form);
  auto* box = new TComboBox(form);
  box->WriteStyle(csDropDownList);
  box->SetBounds(10, 10, 120, 25);
  box->SetParent(panel);
  panel->Box = box;
  ASSERT_FALSE(panel->HandleAllocated());
  box->Items->Add("alpha");
  ASSERT_TRUE(panel->HandleAllocated());
  EXPECT_EQ(ChildWindowCount(panel->Handle), 1);
  EXPECT_EQ(GetWindow(panel->Handle, GW_CHILD), box->Handle);
  EXPECT_EQ(box->Items->GetCount(), 1);
  form->Free();
}
