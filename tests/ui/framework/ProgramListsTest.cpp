// The program's list controls: the list box's own bar at the row limit and
// under the wheel, the scroll bar's 32-bit thumb tracking, the check list's
// toggling, the tree view's events and height, and the combo box's keys and
// cancelled selections.
#include "platform/controls/ListBoxes.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/AdvComboBox.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/ProgramLists.h"

namespace {

// Drives the list controls by sent messages, queued pointer and key input and direct calls, then
// reads back positions, states and event counts. The builders give the tests lists with an exact
// number of rows and a small tree of known shape. Tree tests change nodes first and then call
// Rebuild, which makes the lines, links, height and bars follow; the rows and offsets scrolled to
// come back through variables that the test owns. Handlers and hooks that capture a test's locals
// must not be called after that test ends.
TListBoxEx* MakeList(TForm* Form, int Rows, int Count, int Columns = 0) {
  auto* list = new TListBoxEx(Form);
  list->SetParent(Form);
  list->Columns = Columns;
  const int h = list->ReadItemHeight();
  // The height is a whole multiple of the item height, so the bar's page can be compared with Rows
  // exactly.
  list->SetBounds(10, 10, 150, Rows * h);
  for (int i = 0; i < Count; ++i) list->Items->Add("item " + std::to_string(i));
  return list;
}

}  // namespace

TEST_F(FrameworkTest, ListBoxExShowsItsBarFromOneItemBeyondTheRows) {
  TForm* form = MakeForm(300, 300);
  struct TCase {
    const char* What;
    int Rows, Count, Columns;
    bool Bar;
  } cases[] = {{"as many items as rows", 5, 5, 0, false},
               {"one more", 5, 6, 0, true},
               {"several columns", 5, 30, 2, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TListBoxEx* list = MakeList(form, c.Rows, c.Count, c.Columns);
    // This answer looks at items against rows alone: 30 items in 5 rows need a bar even with two
    // columns, although the bar then stays hidden.
    EXPECT_EQ(list->NeedsScrollBar(), c.Count > c.Rows);
    list->Repaint();
    Pump();
    EXPECT_EQ(list->ScrollBar->Visible, c.Bar);
    if (c.Bar) {
      EXPECT_EQ(list->ScrollBar->Max, c.Count);
      EXPECT_EQ(list->ScrollBar->PageSize, c.Rows);
      // The bar is a sibling of the list and not its child, so hiding the list does not hide it by
      // itself; the check after Hide covers that.
      EXPECT_EQ(list->ScrollBar->Parent, form);
      // Half the difference between outer and client width is one border. With a client width of
      // 146 in a list 150 wide, the bar would end at 10 + 150 - 2 = 158.
      EXPECT_EQ(list->ScrollBar->Left + list->ScrollBar->Width, list->Left + list->Width - (list->Width - list->GetClientWidth()) / 2);
      EXPECT_EQ(GetWindowLongA(list->Handle, GWL_STYLE) & WS_VSCROLL, 0) << "no system bar";
    }
    list->Hide();
    EXPECT_FALSE(list->ScrollBar->Visible);
    list->Free();
  }
  form->Free();
}

TEST_F(FrameworkTest, ListBoxExScrollsByItsBarAndTheWheel) {
  TForm* form = MakeForm(300, 300);
  TListBoxEx* list = MakeList(form, 5, 40);
  list->Repaint();
  Pump();
  ASSERT_TRUE(list->ScrollBar->Visible);
  list->ScrollBar->SetPosition(10);
  EXPECT_EQ(list->GetTopIndex(), 10);
  // The wheel messages below carry no position of their own, so the pointer is first put over the
  // list.
  PointerTo(form, 30, 20);
  // The wheel distance is the signed high word of wParam, hence the cast. One notch of -120 moves
  // three rows down, from 10 to 13, and +120 takes them back.
  SendMessageA(list->Handle, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(list->ScrollBar->Position, 13);
  EXPECT_EQ(list->GetTopIndex(), 13);
  SendMessageA(list->Handle, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(120)), 0);
  EXPECT_EQ(list->GetTopIndex(), 10);
  form->Free();
}

TEST_F(FrameworkTest, ScrollBar95TracksTheThumbBeyond16Bits) {
  TForm* form = MakeForm(300, 100);
  auto* bar = new TScrollBar95(form);
  bar->SetParent(form);
  bar->SetBounds(10, 10, 200, 16);
  bar->SetParams(0, 0, 200000);
  bar->WritePageSize(20000);
  Pump();
  // Only the page is asked for, to show that the window itself holds the 32-bit value and not just
  // the object.
  SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(bar->Handle, SB_CTL, &si);
  EXPECT_EQ(si.nPage, 20000u);
  int scrolls = 0;
  bar->OnScroll = [&](TObject*, TScrollCode, std::int32_t&) { ++scrolls; };
  // Drag the thumb from its start to the far end: the bar follows the
  // press in a loop of its own, so the whole gesture is queued first.
  auto post = [&](int X, TPointerButton B, bool Down) {
    // 18 is the middle of the bar's height, which runs from 10 to 26.
    POINT s = form->ClientToScreenPoint(POINT{X, 18});
    RECT wr;
    GetWindowRect(form->Handle, &wr);
    Backend().PostMouse(SurfaceOfWindow(form->Handle), s.x - wr.left, s.y - wr.top, B, Down);
  };
  // At position 0 the thumb begins right after the arrow button, so the press is placed 3 pixels
  // beyond that button.
  post(10 + 16 + 3, TPointerButton::Left, true);
  post(10 + 120, TPointerButton::None, false);
  // Two pixels short of the bar's right end at 210, which is beyond where the thumb can follow.
  post(10 + 200 - 2, TPointerButton::None, false);
  post(10 + 200 - 2, TPointerButton::Left, false);
  Pump();
  // A scroll message has just 16 bits for the position, so a value above 65535 shows that tracking
  // does not rely on it.
  EXPECT_GT(bar->Position, 65535);
  EXPECT_LE(bar->Position, 200000);
  EXPECT_EQ(scrolls, 0) << "this bar fires no OnScroll";
  // Line and page steps keep to Min .. Max.
  bar->SetParams(5, 0, 200000);
  bar->SmallChange = 10;
  // 5 - 10 would give -5, which is held at Min.
  bar->PerformMessage(cnHScroll, scLineUp, 0);
  EXPECT_EQ(bar->Position, 0);
  // The bottom is Max itself, not Max less the page of 20000.
  bar->PerformMessage(cnHScroll, scBottom, 0);
  EXPECT_EQ(bar->Position, 200000);
  form->Free();
}

TEST_F(FrameworkTest, CheckListBoxTogglesBySpaceClickAndRightClick) {
  TForm* form = MakeForm(300, 200);
  auto* list = new TCheckListBox(form);
  list->SetParent(form);
  list->SetBounds(10, 10, 200, 150);
  for (const char* s : {"one", "two", "three"}) list->Items->Add(s);
  int checks = 0;
  list->OnClickCheck = [&](TObject*) { ++checks; };
  Pump();
  EXPECT_NE(GetWindowLongA(list->Handle, GWL_STYLE) & LBS_OWNERDRAWFIXED, 0);
  // The list has three items, so asking for a state beyond them must give unchecked and not fail.
  EXPECT_EQ(list->GetChecked(5), 0) << "states grow on demand";

  // A space with no selected item does nothing; with one, it toggles it.
  list->SetFocus();
  TypeKey(form, ' ');
  EXPECT_EQ(checks, 0);
  list->WriteItemIndex(1);
  TypeKey(form, ' ');
  EXPECT_EQ(list->GetChecked(1), 1);
  // A greyed item becomes unchecked.
  list->SetChecked(2, 2);
  list->ToggleCheck(2);
  EXPECT_EQ(list->GetChecked(2), 0);
  // Left and right clicks in the check strip toggle; a click on the text does not.
  RECT r = list->ItemRect(0);
  // ItemRect is relative to the list's client area, so the list's top of 10 and its 2 pixel frame
  // are added to reach form coordinates.
  const int y = 10 + 2 + (r.top + r.bottom) / 2;
  ClickAt(form, 10 + 2 + r.left + 3, y);
  EXPECT_EQ(list->GetChecked(0), 1);
  // Lets time pass so that the next click at this spot is not joined with the last one into a
  // double click.
  Backend().AdvanceClock(1000);
  POINT s = form->ClientToScreenPoint(POINT{10 + 2 + r.left + 3, y});
  RECT wr;
  GetWindowRect(form->Handle, &wr);
  Backend().PostMouse(SurfaceOfWindow(form->Handle), s.x - wr.left, s.y - wr.top, TPointerButton::Right, true);
  Backend().PostMouse(SurfaceOfWindow(form->Handle), s.x - wr.left, s.y - wr.top, TPointerButton::Right, false);
  Pump();
  EXPECT_EQ(list->GetChecked(0), 0);
  Backend().AdvanceClock(1000);
  // Beyond CheckWidth the click lands on the item's text, so the state must stay as the right
  // click left it.
  ClickAt(form, 10 + 2 + r.left + list->CheckWidth + 20, y);
  EXPECT_EQ(list->GetChecked(0), 0);
  // Values are kept in 7 bits.
  list->SetChecked(1, 0x81);
  EXPECT_EQ(list->GetChecked(1), 1);
  form->Free();
}

namespace {

// A tree: 1 { 2 { 4 }, 3 }, 5; Data as given.
TTreeNodeEx* Node(TTreeNodeEx* Parent, int Data, const char* Text) {
  auto* n = new TTreeNodeEx();
  n->Data = Data;
  n->Text = Text;
  // Handing the added node back lets MakeTree use it as the parent of the next level.
  return Parent->Add(n);
}

// TopRow is kept by address, so the caller's variable must outlive the tree. The nodes are added
// before Rebuild because the lines are made from them, and the height of 50 set here is replaced
// by one that fits the rows.
TTreeViewEx* MakeTree(TForm* Form, std::int32_t* TopRow) {
  auto* tree = new TTreeViewEx(Form);
  tree->SetParent(Form);
  tree->SetBounds(10, 10, 200, 50);
  tree->MaxHeight = 400;
  tree->TopRowVar = TopRow;
  TTreeNodeEx* one = Node(tree->Root, 1, "One");
  TTreeNodeEx* two = Node(one, 2, "Two");
  Node(two, 4, "Four");
  Node(one, 3, "Three");
  Node(tree->Root, 5, "Five");
  tree->Rebuild();
  return tree;
}

// Clicks the link with the given id.
void ClickLink(TTreeViewEx* Tree, int Id, bool Double = false) {
  for (auto& l : Tree->HyperBox->Links)
    if (l->Id == Id) {
      // Leaves the loop at once, since a click can collapse a node and change the links that are
      // being walked.
      Tree->LinkClick(l.get(), POINT{0, 0}, Double);
      return;
    }
  ADD_FAILURE() << "no link " << Id;
}

}  // namespace

TEST_F(FrameworkTest, TreeViewSelectsTogglesAndActivates) {
  TForm* form = MakeForm(300, 450);
  std::int32_t top = 0;
  TTreeViewEx* tree = MakeTree(form, &top);
  std::vector<std::string> log;
  tree->OnSelect = [&](TObject*) { log.push_back("select " + std::to_string(tree->Selected)); };
  tree->OnToggle = [&](TObject*) { log.push_back("toggle"); };
  tree->OnActivate = [&](TObject*) { log.push_back("activate"); };
  EXPECT_EQ(tree->HyperBox->Lines.size(), 5u);
  // With everything expanded the rows run 1, 2, 4, 3, 5, so node 4 has index 2 counted from zero.
  EXPECT_EQ(tree->VisibleIndexOf(4), 2);
  EXPECT_EQ(tree->Root->FindByData(4)->Text, "Four");
  EXPECT_EQ(tree->Root->FindByData(4)->ParentNode->Data, 2);
  // A top-level node reports no parent, although it was added to Root.
  EXPECT_EQ(tree->Root->FindByData(1)->ParentNode, nullptr);

  ClickLink(tree, 4);
  EXPECT_EQ(log, std::vector<std::string>{"select 4"});
  log.clear();
  // Double-clicking the selected node activates without selecting again.
  ClickLink(tree, 4, true);
  EXPECT_EQ(log, std::vector<std::string>{"activate"});
  log.clear();
  // Collapsing the parent of the selected node selects that parent and toggles.
  ClickLink(tree, -(2 + 1));
  // The selection moves from node 4 to node 2 without a select event; the toggle is all that is
  // reported.
  EXPECT_EQ(log, std::vector<std::string>{"toggle"});
  EXPECT_EQ(tree->Selected, 2);
  EXPECT_TRUE(tree->Root->FindByData(2)->Collapsed);
  EXPECT_EQ(tree->VisibleIndexOf(4), -1);
  EXPECT_EQ(tree->HyperBox->Lines.size(), 4u);
  // ExpandParents opens the way to a node.
  tree->Root->FindByData(4)->ExpandParents();
  // Opening the parents changes the nodes alone; the lines follow when the tree is rebuilt.
  tree->Rebuild();
  EXPECT_EQ(tree->VisibleIndexOf(4), 2);
  form->Free();
}

TEST_F(FrameworkTest, TreeViewGrowsWithItsRowsUpToMaxHeight) {
  TForm* form = MakeForm(300, 450);
  std::int32_t top = 0;
  TTreeViewEx* tree = MakeTree(form, &top);
  const int r = tree->HyperBox->GetLineHeight(), m = tree->HyperBox->TopMargin;
  // Five rows, a margin above and below, and 2 for the frame.
  EXPECT_EQ(tree->Height, 5 * r + m + m + 2) << "rows plus the frame";
  EXPECT_FALSE(tree->VertBar->Visible);
  // Room for exactly eight rows: the seven rows that follow fit without a bar, the seventeen after
  // them do not.
  tree->MaxHeight = 2 * m + 2 + 8 * r;
  for (int i = 0; i < 2; ++i) Node(tree->Root, 10 + i, "More");
  tree->Rebuild();
  EXPECT_EQ(tree->Height, 7 * r + 2 * m + 2);
  EXPECT_FALSE(tree->VertBar->Visible);
  for (int i = 0; i < 10; ++i) Node(tree->Root, 20 + i, "Yet more");
  tree->Rebuild();
  EXPECT_TRUE(tree->VertBar->Visible);
  EXPECT_LE(tree->Height, tree->MaxHeight);
  EXPECT_EQ(tree->VertBar->Max, 17);
  EXPECT_EQ(tree->VertBar->PageSize, 8);
  // Scrolling by the bar moves the first row, and a node is brought into view.
  tree->MakeNodeVisible(29);
  // Node 29 is the last of 17 rows, so with 8 in view the first row becomes 9. The value arrives
  // through the variable given to MakeTree.
  EXPECT_EQ(top, 17 - 8);
  tree->MakeNodeVisible(1);
  EXPECT_EQ(top, 0);
  form->Free();
}

TEST_F(FrameworkTest, TreeViewMarkupKeepsNodeNamesFromForgingCodes) {
  TForm* form = MakeForm(300, 450);
  std::int32_t top = 0;
  TTreeViewEx* tree = MakeTree(form, &top);
  // The literal is split after \x02 because a hex escape would otherwise swallow the digits 77.
  // The length of 10 covers the four letters, three control characters, two digits and the final
  // x.
  tree->Root->FindByData(5)->Text = std::string("Evil\x01\x02" "77\x03" "x", 10);
  tree->Rebuild();
  for (auto& l : tree->HyperBox->Links) EXPECT_NE(l->Id, 77);
  EXPECT_EQ(tree->HyperBox->Links.size(), 5u + 2u);  // five nodes and two expanders
  form->Free();
}

TEST_F(FrameworkTest, TreeViewLooksGolden) {
  TForm* form = MakeForm(300, 450);
  std::int32_t top = 0;
  TTreeViewEx* tree = MakeTree(form, &top);
  // Selects a node so that the image also covers the look of a selected row.
  ClickLink(tree, 4);
  Pump();
  cairo_surface_t* image = golden::Crop(form->Handle, tree->Handle);
  golden::Expect(image, "treeview.png");
  // The cropped surface belongs to the test, which has to release it after the comparison.
  cairo_surface_destroy(image);
  form->Free();
}

TEST_F(FrameworkTest, AdvComboBoxOpensByArrowsAndIgnoresCancelledSelections) {
  TForm* form = MakeForm(300, 200);
  auto* combo = new TAdvComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(10, 10, 150, 24);
  for (const char* s : {"Arial", "Courier", "Times"}) combo->Items->Add(s);
  std::vector<int> sounds;
  // The hook is shared by the program and captures a local, so it is cleared before the test ends.
  FrameworkHooks().PlaySoundEvent = [&](int E) { sounds.push_back(E); };
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  Pump();
  combo->SetText("typed");
  // Setting the text may already have counted as a change, so the count starts afresh.
  changes = 0;
  combo->PerformMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_TRUE(combo->GetDroppedDown());
  EXPECT_EQ(combo->GetItemIndex(), -1) << "the arrow opened the list instead of moving";
  EXPECT_EQ(sounds, std::vector<int>{DropDownSoundEvent});
  // A cancelled selection: the text and the change event stay untouched.
  combo->PerformMessage(cnCommand, MAKEWPARAM(0, CBN_SELENDCANCEL), 0);
  // Text and selection change arrive after the cancel, as though Courier had been picked; both
  // must be dropped for the typed text to survive.
  combo->PerformMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Courier"));
  combo->PerformMessage(cnCommand, MAKEWPARAM(0, CBN_SELCHANGE), 0);
  EXPECT_EQ(combo->GetText(), "typed");
  EXPECT_EQ(changes, 0);
  FrameworkHooks().PlaySoundEvent = nullptr;
  form->Free();
}

TEST_F(FrameworkTest, ComboBoxHintGoesBesideTheListOrBeforeItAtTheScreenEdge) {
  // The screen limits are globals that other tests use too, so they are saved and put back. The
  // checks between are EXPECT, which carries on after a failure and so still reaches the restoring
  // lines.
  const int oldLeft = ScreenLeft, oldWidth = ScreenWidth;
  ScreenLeft = 0;
  ScreenWidth = 1000;
  // The hint starts at 100 + 180 = 280, level with the bottom of the box, and ends at 510, within
  // the screen's 1000.
  POINT right = TComboBoxHint::Placement(RECT{100, 50, 250, 74}, 180, 230);
  EXPECT_EQ(right.x, 280);
  EXPECT_EQ(right.y, 74);
  // On the right it would run from 880 to 1110, past 1000, so it goes before the box and ends at
  // its left edge: 700 - 230 = 470.
  POINT left = TComboBoxHint::Placement(RECT{700, 50, 850, 74}, 180, 230);
  EXPECT_EQ(left.x, 700 - 230);
  ScreenLeft = oldLeft;
  ScreenWidth = oldWidth;
}

TEST_F(FrameworkTest, ComboBoxHintRunsBeforeTheIdleHandlerWhileTheListIsOpen) {
  TForm* form = MakeForm(300, 200);
  auto* combo = new TAdvComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(10, 10, 150, 24);
  for (const char* s : {"Arial", "Courier", "Times"}) combo->Items->Add(s);
  Pump();
  std::vector<int> painted;
  auto* hint = new TComboBoxHint(combo, 230, 50,
                                 [&](TObject*, TCanvas*, std::int32_t Index, RECT) { painted.push_back(Index); });
  int idles = 0;
  // Must be set before the list opens, since the hint puts itself in front of the handler it finds
  // at that moment.
  App->OnIdle = [&] { ++idles; };
  combo->OnDropDown(combo);
  ASSERT_TRUE(hint->Shown);
  EXPECT_EQ(hint->Width, 230);
  EXPECT_EQ(hint->Height, 50);
  combo->SetItemIndex(1);
  App->OnIdle();
  EXPECT_EQ(idles, 1) << "the previous idle handler still runs";
  EXPECT_EQ(hint->LastIndex, 1);
  // The selection has not changed since the last idle call, so the hint paints nothing new while
  // the earlier handler counts again.
  App->OnIdle();
  EXPECT_EQ(painted, std::vector<int>{1}) << "painted once per change of the selection";
  combo->OnCloseUp(combo);
  EXPECT_FALSE(hint->Shown);
  // Third idle call in all: the earlier handler runs once more after closing, and the hint keeps
  // its last index.
  App->OnIdle();
  EXPECT_EQ(idles, 3);
  EXPECT_EQ(hint->LastIndex, 1);
  // The handler captures a local counter, so the application must not keep it beyond this test.
  App->OnIdle = nullptr;
  form->Free();
}

TEST_F(FrameworkTest, TreeViewScrollsSidewaysWhenItsLinesAreWide) {
  TForm* form = MakeForm(300, 450);
  std::int32_t top = 0, offset = 0;
  TTreeViewEx* tree = MakeTree(form, &top);
  tree->HorzOffsetVar = &offset;
  tree->Root->FindByData(5)->Text = "A node with a name far wider than the view can show";
  tree->SetBounds(10, 10, 120, tree->Height);
  tree->Rebuild();
  ASSERT_TRUE(tree->HorzBar->Visible);
  // The indent counts on both sides of the widest line, so the end of that line can be scrolled
  // fully into view.
  EXPECT_EQ(tree->HorzBar->Max, tree->HyperBox->MaxLineWidth + 2 * THyperBox::TextIndent());
  EXPECT_EQ(tree->HorzBar->PageSize, tree->HyperBox->Width);
  tree->HorzBar->SetPosition(40);
  // The offset is the bar's position negated, as scrolling right moves the text left.
  EXPECT_EQ(offset, -40);
  EXPECT_EQ(tree->HyperBox->HorzOffset, -40);
  // Widening the view clamps the offset back.
  tree->SetBounds(10, 10, 700, tree->Height);
  tree->Rebuild();
  EXPECT_FALSE(tree->HorzBar->Visible);
  // The wider view leaves nothing to scroll, so the old -40 must not remain in the caller's
  // variable and keep the text shifted.
  EXPECT_EQ(offset, 0);
  form->Free();
}
