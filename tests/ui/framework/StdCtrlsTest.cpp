// Buttons and the dialog keys, check boxes, radio buttons, the list box with
// its items across window re-creation, the scroll-bar control, labels and
// the group box.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/Buttons.h"
#include "platform/controls/ListBoxes.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

// A control that records every key, standing in for the hot-key edit.
class THotKey : public TTestEdit {
  // The macro supplies the declaration of StaticClass, which is defined below.
  QUILLORA_COMPONENT_CLASS()

 public:
  using TTestEdit::TTestEdit;
};

// The info points to TTestEdit's as its parent, and the name "THotKey" tells this class from other
// edits. The local static is built on the first call and lives to the end of the program, so the
// reference stays valid.
const TClassInfo& THotKey::StaticClass() {
  static const TClassInfo info{"THotKey", &TTestEdit::StaticClass(), nullptr, {}};
  return info;
}

// Creates a control on Parent, with its bounds set first and its caption last. The owner is
// Parent's owner when it has one, otherwise Parent itself, so a control in a group box belongs to
// the form and goes with it. A null Caption leaves the text alone, as for edits and lists.
template <class T>
T* Add(TWinControl* Parent, const char* Caption, int X, int Y, int W = 75, int H = 25) {
  auto* c = new T(Parent->Owner ? Parent->Owner : Parent);
  c->SetBounds(X, Y, W, H);
  c->SetParent(Parent);
  if (Caption) c->SetText(Caption);
  return c;
}

}  // namespace

TEST_F(FrameworkTest, DialogKeysClickTheDefaultAndCancelButtons) {
  TForm* form = MakeForm(300, 200);
  auto* edit = Add<TTestEdit>(form, nullptr, 10, 10, 80, 20);
  auto* ok = Add<TButton>(form, "OK", 10, 100);
  ok->WriteDefault(true);
  ok->ModalResult = 1;
  auto* cancel = Add<TButton>(form, "Cancel", 100, 100);
  // Cancel marks the button that Escape clicks; ModalResult is what its click writes to the form.
  cancel->Cancel = true;
  cancel->ModalResult = 2;
  auto* other = Add<TButton>(form, "&Other", 190, 100);  // ModalResult 0
  std::vector<std::string> clicks;
  // The handlers capture b by value, as the loop variable is gone when they run.
  for (TButton* b : {ok, cancel, other})
    b->OnClick = [&clicks, b](TObject*) { clicks.push_back(b->GetText()); };
  form->WriteActiveControl(edit);
  Pump();
  EXPECT_TRUE(ok->ShownAsDefault);
  EXPECT_EQ(GetWindowLongW(ok->Handle, GWL_STYLE) & 0xF, static_cast<LONG>(BS_DEFPUSHBUTTON));

  struct TCase {
    const char* What;
    TWinControl* Focus;
    std::uint32_t Keysym, Modifiers;
    const char* Clicked;  // nullptr: none
    std::int32_t ModalResult;
  } cases[] = {
      {"Enter in an edit clicks the default button", edit, XKB_KEY_Return, 0, "OK", 1},
      {"Escape clicks the Cancel button", edit, XKB_KEY_Escape, 0, "Cancel", 2},
      {"Enter with Ctrl held clicks nothing", edit, XKB_KEY_Return, MOD_CONTROL_DOWN, nullptr, -1},
      {"a focused button takes the default look: Enter clicks it", cancel, XKB_KEY_Return, 0, "Cancel", 2},
      {"a button with ModalResult 0 still writes 0", other, XKB_KEY_Return, 0, "&Other", 0},
      {"Space presses the focused button", other, XKB_KEY_space, 0, "&Other", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Focus->SetFocus();
    Pump();
    // Cleared after the focus has moved, so what is compared comes from the key.
    clicks.clear();
    // No button here has -1 as its result, so a written 0 can be told from no write.
    form->ModalResult = -1;
    TypeKey(form, c.Keysym, c.Modifiers);
    EXPECT_EQ(clicks, c.Clicked ? std::vector<std::string>{c.Clicked} : std::vector<std::string>{});
    EXPECT_EQ(form->ModalResult, c.ModalResult);
  }
  // Focus on a button moves the default look to it and back.
  cancel->SetFocus();
  EXPECT_TRUE(cancel->ShownAsDefault);
  EXPECT_FALSE(ok->ShownAsDefault);
  // The window style has to follow the flag: the default button loses BS_DEFPUSHBUTTON while
  // another button has the focus.
  EXPECT_EQ(GetWindowLongW(ok->Handle, GWL_STYLE) & 0xF, static_cast<LONG>(BS_PUSHBUTTON));
  edit->SetFocus();
  EXPECT_TRUE(ok->ShownAsDefault);
  EXPECT_FALSE(cancel->ShownAsDefault);
  // An access key clicks its button.
  clicks.clear();
  // The lower-case letter matches "&Other"; "OK" has no marked letter and is passed over. The
  // result 1 means that a control took the key.
  EXPECT_EQ(form->PerformMessage(cmDialogChar, 'o'), 1);
  EXPECT_EQ(clicks, std::vector<std::string>{"&Other"});
  form->ModalResult = 0;
  form->Free();
}

TEST_F(FrameworkTest, AHotKeyEditKeepsEscapeAndAccessKeys) {
  TForm* form = MakeForm(300, 200);
  auto* hot = Add<THotKey>(form, nullptr, 10, 10, 80, 20);
  auto* cancel = Add<TButton>(form, "&Cancel", 100, 100);
  cancel->Cancel = true;
  cancel->ModalResult = 2;
  auto* check = Add<TCheckBox>(form, "&Check", 10, 150, 100, 17);
  int clicks = 0;
  cancel->OnClick = [&](TObject*) { ++clicks; };
  hot->SetFocus();
  form->ModalResult = 0;
  // The button is marked for Escape, yet the focused hot-key edit keeps the key, so there is no
  // click and no modal result.
  TypeKey(form, XKB_KEY_Escape);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(form->ModalResult, 0);
  // Both "&Cancel" and "&Check" carry this letter; 0 tells that no control took it.
  EXPECT_EQ(form->PerformMessage(cmDialogChar, 'c'), 0);
  EXPECT_EQ(check->State, cbUnchecked);
  form->Free();
}

TEST_F(FrameworkTest, CheckBoxesToggleByMouseSpaceAndAccessKey) {
  TForm* form = MakeForm(300, 200);
  auto* box = Add<TCheckBox>(form, "&Wrap", 10, 10, 100, 17);
  box->AllowGrayed = true;
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  Pump();
  // With AllowGrayed the box starts unchecked and goes through grayed, checked and unchecked in
  // turn.
  const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked, cbGrayed};
  for (TCheckBoxState expected : cycle) {
    ClickAt(form, 20, 18);
    EXPECT_EQ(box->State, expected);
    // The window's own check state uses the same numbers as TCheckBoxState and must agree with the
    // field after a click.
    EXPECT_EQ(static_cast<TCheckBoxState>(SendMessageA(box->Handle, BM_GETCHECK, 0, 0)), expected);
  }
  EXPECT_EQ(clicks, 4);
  EXPECT_TRUE(box->IsFocused());
  TypeKey(form, XKB_KEY_space);
  EXPECT_EQ(box->State, cbChecked);
  box->AllowGrayed = false;
  form->PerformMessage(cmDialogChar, 'w');
  EXPECT_EQ(box->State, cbUnchecked);
  // Setting the state from code writes the window and clicks.
  box->WriteChecked(true);
  EXPECT_EQ(SendMessageA(box->Handle, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  // Four mouse clicks, Space, the access key and the write from code: 4 + 1 + 1 + 1.
  EXPECT_EQ(clicks, 7);
  form->Free();
}

TEST_F(FrameworkTest, ACheckBoxThatCannotTakeTheFocusIsNotToggled) {
  TForm* form = MakeForm(300, 200);
  auto* edit = Add<TTestEdit>(form, nullptr, 10, 10, 80, 20);
  auto* box = Add<TCheckBox>(form, "Box", 10, 50, 100, 17);
  edit->SetFocus();
  // Leaving the edit puts the focus back on it.
  edit->OnExit = [&](TObject*) { edit->SetFocus(); };
  // The click first tries to move the focus; the handler takes it back, and the box then leaves
  // its state as it was.
  ClickAt(form, 20, 58);
  EXPECT_EQ(box->State, cbUnchecked);
  EXPECT_TRUE(edit->IsFocused());
  // Taken off before the form is freed, so that an exit during the teardown cannot call SetFocus
  // on the edit.
  edit->OnExit = nullptr;
  form->Free();
}

TEST_F(FrameworkTest, RadioButtonsOfAParentExcludeEachOther) {
  TForm* form = MakeForm(300, 200);
  auto* group = Add<TGroupBox>(form, "Align", 10, 10, 200, 120);
  TRadioButton* radios[3];
  for (int i = 0; i < 3; ++i) radios[i] = Add<TRadioButton>(group, "r", 10, 25 + 25 * i, 100, 17);
  auto* outside = Add<TRadioButton>(form, "o", 220, 10, 60, 17);
  // Checked before the group's buttons are touched, so that clearing across parents would show at
  // the end.
  outside->WriteChecked(true);
  int clicks = 0;
  for (auto* r : radios) r->OnClick = [&](TObject*) { ++clicks; };
  radios[0]->WriteChecked(true);
  Pump();
  // Gives one character for a button: T for checked with a tab stop, x for checked without one, -
  // for unchecked. An x would mean that the tab stop did not follow the check.
  auto checked = [&] {
    std::string s;
    for (auto* r : radios) s += r->Checked ? (r->TabStop ? "T" : "x") : "-";
    return s;
  };
  EXPECT_EQ(checked(), "T--");
  // A click checks the radio button; the others of its parent are cleared.
  POINT p = radios[1]->ClientToScreenPoint(POINT{5, 8});
  // ClickAt takes points in the form's client area, so the radio button's point is turned into
  // screen coordinates and the form's origin is subtracted.
  POINT c = form->ClientToScreenPoint(POINT{0, 0});
  ClickAt(form, p.x - c.x, p.y - c.y);
  EXPECT_EQ(checked(), "-T-");
  for (auto* r : radios)
    EXPECT_EQ(SendMessageA(r->Handle, BM_GETCHECK, 0, 0) != 0, r->Checked);
  radios[2]->WriteChecked(true);
  EXPECT_EQ(checked(), "--T");
  EXPECT_TRUE(outside->Checked) << "radio buttons of another parent stay";
  // A button that becomes checked clicks, the one it clears does not: two writes and one mouse
  // click give 3.
  EXPECT_EQ(clicks, 3);
  form->Free();
}

TEST_F(FrameworkTest, LabelsSizeToTheirCaptionAndFocusTheirControl) {
  TForm* form = MakeForm(300, 200);
  // Made without a caption, so that SetText is what brings about the sizing.
  auto* label = Add<TLabel>(form, nullptr, 10, 10, 10, 10);
  label->SetText("Save &as");
  HDC dc = ScreenDC();
  // The text is measured with the label's own font, and the old font goes back into the device
  // context afterwards.
  HGDIOBJ old = SelectObject(dc, label->Font->GetHandle());
  SIZE size{};
  // Seven characters: the & is left out, as it takes no room in the label.
  GetTextExtentPoint32A(dc, "Save as", 7, &size);
  SelectObject(dc, old);
  EXPECT_EQ(label->Width, size.cx + 4 * GetSystemMetrics(SM_CXBORDER));
  EXPECT_EQ(label->Height, size.cy + 4 * GetSystemMetrics(SM_CYBORDER));
  // A doubled & becomes one, and a single & goes away.
  EXPECT_EQ(StripAccelerators("a&&b&c"), "a&bc");
  // Without AutoSize the bounds stay.
  label->WriteAutoSize(false);
  label->SetText("Save &as and more");
  // Still the width of "Save as"; the 4 stands for four borders of one pixel.
  EXPECT_EQ(label->Width, size.cx + 4);
  // The access key focuses the focus control, and never reaches other controls.
  auto* edit = Add<TTestEdit>(form, nullptr, 10, 50, 80, 20);
  auto* button = Add<TButton>(form, "&Apply", 100, 50);
  int buttonClicks = 0;
  button->OnClick = [&](TObject*) { ++buttonClicks; };
  label->WriteFocusControl(edit);
  // The label and "&Apply" share this letter. The label takes it and passes the focus on, so the
  // button gets no click.
  EXPECT_EQ(form->PerformMessage(cmDialogChar, 'a'), 1);
  EXPECT_TRUE(edit->IsFocused());
  EXPECT_EQ(buttonClicks, 0);
  // A freed focus control is forgotten.
  edit->Free();
  EXPECT_EQ(label->FocusControl, nullptr);
  // A label that shows "&" as it is gets SS_NOPREFIX.
  auto* plain = Add<TNonDlgLabel>(form, "A & B", 10, 100, 10, 10);
  EXPECT_TRUE(GetWindowLongW(plain->GetHandle(), GWL_STYLE) & SS_NOPREFIX);
  form->Free();
}

TEST_F(FrameworkTest, ListBoxItemsSurviveWindowRecreation) {
  TForm* form = MakeForm(300, 200);
  auto* list = Add<TListBox>(form, nullptr, 10, 10, 120, 100);
  list->ItemHeight = 16;
  for (const char* s : {"delta", "Alpha", "charlie", "bravo"}) list->Items->Add(s);
  // The 42 is a mark to look for after the sort, not an address; it is compared and not followed.
  list->Items->PutObject(2, reinterpret_cast<TStringObject>(42));
  list->WriteItemIndex(2);
  EXPECT_EQ(list->Items->Get(2), "charlie");
  // Sorting re-creates the window: items, objects and the selection are kept.
  list->WriteSorted(true);
  ASSERT_EQ(list->Items->GetCount(), 4);
  EXPECT_EQ(list->Items->Get(0), "Alpha");
  EXPECT_EQ(list->Items->Get(2), "charlie");
  EXPECT_EQ(list->Items->GetObject(2), reinterpret_cast<TStringObject>(42));
  EXPECT_EQ(list->ReadItemIndex(), 2);
  EXPECT_TRUE(GetWindowLongW(list->Handle, GWL_STYLE) & LBS_SORT);
  // A long item is read whole.
  std::string longText(5000, 'z');
  // The z sorts behind "delta", so the long item lands at 4.
  list->Items->Add(longText);
  EXPECT_EQ(list->Items->Get(4), longText);
  // Replacing an item keeps the selection.
  list->Items->Put(2, "Charlie");
  EXPECT_EQ(list->ReadItemIndex(), 2);
  form->Free();
}

TEST_F(FrameworkTest, MultiSelectListBoxItemIndex) {
  TForm* form = MakeForm(300, 200);
  auto* list = Add<TListBox>(form, nullptr, 10, 10, 120, 100);
  list->WriteMultiSelect(true);
  for (const char* s : {"a", "b", "c", "d"}) list->Items->Add(s);
  list->SetSelected(1, true);
  list->SetSelected(3, true);
  EXPECT_EQ(list->GetSelCount(), 2);
  // Writing the index selects exactly that item.
  list->WriteItemIndex(2);
  EXPECT_EQ(list->GetSelCount(), 1);
  EXPECT_TRUE(list->GetSelected(2));
  // The current item with nothing selected is selected when written again.
  list->SetSelected(2, false);
  // The current item outlives its selection, and that is the state the next write starts from.
  ASSERT_EQ(list->ReadItemIndex(), 2);
  // The index does not change here, so WriteItemIndex must not stop on finding it equal.
  list->WriteItemIndex(2);
  EXPECT_TRUE(list->GetSelected(2));
  // Ctrl+A selects every item when asked to.
  list->CtrlASelectsAll = true;
  // Counting starts here, so the selections made from code above do not matter.
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  list->SetFocus();
  TypeKey(form, XKB_KEY_a, MOD_CONTROL_DOWN);
  EXPECT_EQ(list->GetSelCount(), 4);
  // However many items it selects, Ctrl+A clicks the list once.
  EXPECT_EQ(clicks, 1);
  // A user's change of the selection clicks the list.
  ClickAt(form, 20, 14);
  EXPECT_EQ(clicks, 2);
  form->Free();
}

TEST_F(FrameworkTest, ListBoxGeometryAndOwnerDrawing) {
  TForm* form = MakeForm(300, 200);
  auto* list = Add<TListBox>(form, nullptr, 10, 10, 120, 84);
  // Style and measuring handler come before the items, as a list box of this style asks for an
  // item's height when the item is inserted.
  list->WriteStyle(lbOwnerDrawVariable);
  list->OnMeasureItem = [](TWinControl*, std::int32_t index, std::int32_t& h) { h = index == 1 ? 30 : 16; };
  std::vector<std::int32_t> drawn;
  list->OnDrawItem = [&](TWinControl*, std::int32_t index, RECT, TOwnerDrawState) { drawn.push_back(index); };
  for (int i = 0; i < 10; ++i) list->Items->Add("item " + std::to_string(i));
  RECT r = list->ItemRect(2);
  // Item 0 takes 16 pixels and item 1 takes 30, so item 2 runs from 46 to 62.
  EXPECT_EQ(r.top, 46);
  EXPECT_EQ(r.bottom, 62);
  RECT after = list->ItemRect(10);
  RECT last = list->ItemRect(9);
  EXPECT_EQ(after.top, last.bottom) << "one past the last item lies under it";
  RECT none = list->ItemRect(11);
  // With ten items, index 10 still has a place under the last one, but 11 gives an empty
  // rectangle.
  EXPECT_TRUE(IsRectEmpty(&none));
  // The y of 20 falls in item 1, which covers 16 to 46.
  EXPECT_EQ(list->ItemAtPos(POINT{5, 20}), 1);
  // The x of 500 is outside the list, which gives -1 although the y would fit an item.
  EXPECT_EQ(list->ItemAtPos(POINT{500, 20}), -1);
  UpdateWindow(form->Handle);
  Pump();
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 0);
  form->Free();

  // The least scrolling that shows an item.
  form = MakeForm(300, 200);
  auto* plain = Add<TListBox>(form, nullptr, 10, 10, 120, 84);
  for (int i = 0; i < 20; ++i) plain->Items->Add("line " + std::to_string(i));
  // Whole rows that fit; the division drops a partly visible one.
  const std::int32_t rows = plain->GetClientRect().bottom / plain->ItemHeight;
  plain->SetTopIndex(5);
  // With the top at 5, a row above it becomes the new top. The first row below the view needs a
  // scroll of one, to 6, and a visible row leaves the top at 5.
  EXPECT_EQ(plain->TopIndexToShow(2), 2);
  EXPECT_EQ(plain->TopIndexToShow(5 + rows), 6);
  EXPECT_EQ(plain->TopIndexToShow(6), 5);
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarControlFollowsItsRangeAndKind) {
  TForm* form = MakeForm(300, 200);
  auto* bar = Add<TScrollBar>(form, nullptr, 10, 10, 100, 17);
  EXPECT_EQ(bar->SmallChange, 1);
  EXPECT_EQ(bar->LargeChange, 1);
  EXPECT_EQ(bar->Max, 100);
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  bar->WritePosition(150);
  // The range ends at Max itself, with no page taken off.
  EXPECT_EQ(bar->Position, 100);
  EXPECT_EQ(GetScrollPos(bar->GetHandle(), SB_CTL), 100);
  bar->WriteMax(50);
  EXPECT_EQ(bar->Position, 50);
  // The write of 150 and the drop from 100 to 50 count as one change each.
  EXPECT_EQ(changes, 2);
  // A click on the start arrow steps back; OnScroll may change the position.
  std::vector<int> codes;
  // The handler gets the proposed position by reference: a step back from 50 proposes 49, and the
  // handler makes it 39.
  bar->OnScroll = [&](TObject*, TScrollCode code, std::int32_t& pos) {
    codes.push_back(code);
    if (code == scLineUp) pos -= 10;
  };
  ClickAt(form, 15, 18);
  EXPECT_EQ(bar->Position, 39);
  // The line step is followed by the end code, which leaves the position alone.
  EXPECT_EQ(codes, (std::vector<int>{scLineUp, scEndScroll}));
  // Changing the kind outside loading turns the bar.
  bar->WriteKind(sbVertical);
  EXPECT_EQ(bar->Width, 17);
  EXPECT_EQ(bar->Height, 100);
  EXPECT_TRUE(GetWindowLongW(bar->GetHandle(), GWL_STYLE) & SBS_VERT);
  // The position is carried over to the turned bar's window.
  EXPECT_EQ(GetScrollPos(bar->Handle, SB_CTL), 39);
  form->Free();
}

TEST_F(FrameworkTest, GroupBoxAlignsChildrenBelowItsCaption) {
  TForm* form = MakeForm(300, 200);
  auto* group = Add<TGroupBox>(form, "Options", 10, 10, 200, 120);
  auto* inside = new TTestPanel(form);
  inside->SetParent(group);
  inside->WriteAlign(alClient);
  // The canvas gets the group's font first, so that LineHeight() measures the line in the
  // caption's font.
  group->Canvas->Font->Assign(group->Font.get());
  const int h = group->Canvas->LineHeight();
  // A border of 2 applies on the four sides, with the caption's line added at the top. For h = 13
  // the child starts at 15 and is 103 high, which leaves 2 of the 120 below it.
  EXPECT_EQ(inside->Top, h + 2);
  EXPECT_EQ(inside->Left, 2);
  EXPECT_EQ(inside->Width, 200 - 4);
  EXPECT_EQ(inside->Height, 120 - h - 4);
  form->Free();
}

TEST_F(FrameworkTest, AnEditSteersItsAttachedList) {
  TForm* form = MakeForm(300, 200);
  auto* edit = new TEdit(form);
  edit->SetBounds(10, 10, 120, 25);
  edit->SetParent(form);
  auto* list = Add<TListBox>(form, nullptr, 10, 40, 120, 16 * 4 + 4);
  list->WriteItemHeight(16);
  for (int i = 0; i < 10; ++i) list->Items->Add("item " + std::to_string(i));
  // The page and top-row numbers in the steps hold for four visible rows.
  ASSERT_EQ(list->GetClientRect().bottom / list->ItemHeight, 4);
  edit->WriteAttachedList(list);
  int clicks = 0;
  list->OnClick = [&](TObject*) {
    ++clicks;
    // The first step expects "item 0" with no click, so that text comes from the edit and not from
    // here.
    edit->SetText(list->Items->Get(list->ReadItemIndex()));
  };
  edit->SetFocus();
  struct TStep {
    const char* What;
    std::uint32_t Keysym, Modifiers;
    int Index, Top, Clicks;
    const char* Text;
  } steps[] = {
      {"nothing selected: the top visible item", XKB_KEY_Down, 0, 0, 0, 0, "item 0"},
      {"Down moves", XKB_KEY_Down, 0, 1, 0, 1, "item 1"},
      {"Page Down moves a page less one and shows it at the top", XKB_KEY_Next, 0, 4, 4, 2, "item 4"},
      {"Up moves", XKB_KEY_Up, 0, 3, 3, 3, "item 3"},
      {"Ctrl+Home goes to the first item", XKB_KEY_Home, MOD_CONTROL_DOWN, 0, 0, 4, "item 0"},
      {"Home alone is the edit's", XKB_KEY_Home, 0, 0, 0, 4, "item 0"},
      {"Ctrl+End goes to the last item", XKB_KEY_End, MOD_CONTROL_DOWN, 9, 6, 5, "item 9"},
      {"Shift+Up is the edit's", XKB_KEY_Up, MOD_SHIFT_DOWN, 9, 6, 5, "item 9"},
  };
  // The steps build on one another, so their order matters. Page Down goes from 1 to 1 + 4 - 1 =
  // 4, and Ctrl+End shows item 9 in the last row, with the top at 10 - 4 = 6.
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    TypeKey(form, s.Keysym, s.Modifiers);
    EXPECT_EQ(list->ReadItemIndex(), s.Index);
    EXPECT_EQ(list->GetTopIndex(), s.Top);
    EXPECT_EQ(clicks, s.Clicks);
    EXPECT_EQ(edit->GetText(), s.Text);
  }
  // A typed text that names another item: Down selects it first, without moving.
  edit->SetText("ITEM 7");
  TypeKey(form, XKB_KEY_Down);
  // The match ignores case, and selecting the named item does not click the list.
  EXPECT_EQ(list->ReadItemIndex(), 7);
  EXPECT_EQ(clicks, 5);
  TypeKey(form, XKB_KEY_Down);
  EXPECT_EQ(list->ReadItemIndex(), 8);
  EXPECT_EQ(clicks, 6);
  // A selection scrolled out of view: Down selects the top visible row.
  list->SetTopIndex(0);
  TypeKey(form, XKB_KEY_Down);
  // Item 8 is out of sight, so Down picks row 0 instead of moving on to 9, and the list is not
  // clicked.
  EXPECT_EQ(list->ReadItemIndex(), 0);
  EXPECT_EQ(edit->GetText(), "item 0");
  EXPECT_EQ(clicks, 6);
  // The whole edit text ends selected.
  EXPECT_EQ(edit->GetSelStart(), 0);
  EXPECT_EQ(edit->GetSelLength(), 6);
  list->Free();
  // The list goes before the edit here, so the edit must drop its pointer to it.
  EXPECT_EQ(edit->AttachedList, nullptr);
  form->Free();
}
