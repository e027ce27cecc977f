// Alignment of children: the five passes, nested aligned controls, ties and
// parents too small for their aligned children.
#include "tests/ui/framework/FrameworkFixture.h"

namespace {

struct TChild {
  TAlign Align;
  int Width, Height;
  RECT Expected;  // left, top, right, bottom after alignment
};

struct TAlignCase {
  const char* Name;
  std::vector<TChild> Children;
};

TTestPanel* AddPanel(TWinControl* Parent, TAlign Align, int W, int H) {
  auto* p = new TTestPanel(Parent);
  p->SetBounds(0, 0, W, H);
  p->SetParent(Parent);
  p->WriteAlign(Align);
  return p;
}

RECT BoundsOf(TControl* C) { return C->GetBoundsRect(); }

}  // namespace

TEST_F(FrameworkTest, AlignmentPassesPlaceChildrenInOrder) {
  const TAlignCase cases[] = {
      {"all five",
       {{alTop, 10, 40, {0, 0, 300, 40}},
        {alBottom, 10, 30, {0, 170, 300, 200}},
        {alLeft, 50, 10, {0, 40, 50, 170}},
        {alRight, 60, 10, {240, 40, 300, 170}},
        {alClient, 10, 10, {50, 40, 240, 170}}}},
      // Top and bottom take more than the height: left and right keep their
      // own height, the client child is not placed at all.
      {"over-full",
       {{alTop, 10, 120, {0, 0, 300, 120}},
        {alBottom, 10, 120, {0, 80, 300, 200}},
        {alLeft, 50, 77, {0, 120, 50, 197}},
        {alRight, 60, 66, {240, 120, 300, 186}},
        {alClient, 33, 44, {0, 0, 33, 44}}}},
      // Each new child is the control whose change realigns: it wins the tie
      // with a child already at the edge.
      {"a new top child goes above",
       {{alTop, 10, 25, {0, 35, 300, 60}}, {alTop, 10, 35, {0, 0, 300, 35}}, {alNone, 70, 80, {0, 0, 70, 80}}}},
      {"left and right share the width",
       {{alRight, 100, 10, {200, 0, 300, 200}}, {alLeft, 120, 10, {30, 0, 150, 200}},
        {alLeft, 30, 10, {0, 0, 30, 200}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm* form = MakeForm(300, 200);
    std::vector<TControl*> made;
    for (const auto& child : c.Children) made.push_back(AddPanel(form, child.Align, child.Width, child.Height));
    for (std::size_t i = 0; i < made.size(); ++i) {
      RECT r = BoundsOf(made[i]);
      const RECT& e = c.Children[i].Expected;
      EXPECT_TRUE(EqualRect(&r, &e)) << "child " << i << ": " << r.left << "," << r.top << "," << r.right << ","
                                     << r.bottom;
    }
    form->Free();
  }
}

TEST_F(FrameworkTest, NestedAlignedControlsFollowTheirParent) {
  TForm* form = MakeForm(300, 200);
  AddPanel(form, alTop, 10, 40);
  TTestPanel* middle = AddPanel(form, alClient, 10, 10);
  TTestPanel* inner = AddPanel(middle, alLeft, 70, 10);
  TTestPanel* innerClient = AddPanel(middle, alClient, 10, 10);
  auto* box = new TTestBox(form);
  box->SetParent(innerClient);
  box->WriteAlign(alBottom);
  RECT r = BoundsOf(middle);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.bottom, 200);
  r = BoundsOf(inner);
  RECT e{0, 0, 70, 160};
  EXPECT_TRUE(EqualRect(&r, &e));
  r = BoundsOf(innerClient);
  e = RECT{70, 0, 300, 160};
  EXPECT_TRUE(EqualRect(&r, &e));
  r = BoundsOf(box);
  e = RECT{0, 140, 230, 160};
  EXPECT_TRUE(EqualRect(&r, &e));
  // Resizing the form realigns all the way down.
  form->SetClientSize(400, 300);
  Pump();
  r = BoundsOf(box);
  e = RECT{0, 240, 330, 260};
  EXPECT_TRUE(EqualRect(&r, &e));
  // Hiding a child frees its place.
  inner->Hide();
  r = BoundsOf(innerClient);
  e = RECT{0, 0, 400, 260};
  EXPECT_TRUE(EqualRect(&r, &e));
}

TEST_F(FrameworkTest, AlignmentTieGoesToTheControlThatChanged) {
  TForm* form = MakeForm(300, 200);
  TTestPanel* a = AddPanel(form, alNone, 10, 40);
  TTestPanel* b = AddPanel(form, alNone, 10, 30);
  // Both at the top: the one earlier in the child list stays above...
  form->DisableAlign();
  a->WriteAlign(alTop);
  b->WriteAlign(alTop);
  form->EnableAlign();
  EXPECT_EQ(a->Top, 0);
  EXPECT_EQ(b->Top, 40);
  // ...unless the later one is the control whose change caused the realignment.
  b->WriteTop(0);
  EXPECT_EQ(b->Top, 0);
  EXPECT_EQ(a->Top, 30);
}

TEST_F(FrameworkTest, AlignmentChangeExchangesWidthAndHeight) {
  struct TCase {
    TAlign From, To;
    bool KeepSize;
    SIZE Expected;
  } cases[] = {
      {alTop, alLeft, false, {30, 200}},  {alLeft, alBottom, false, {30, 200}}, {alNone, alLeft, false, {200, 30}},
      {alTop, alClient, false, {200, 30}}, {alTop, alBottom, false, {200, 30}}, {alTop, alRight, true, {200, 30}},
  };
  for (const auto& c : cases) {
    auto* box = new TTestBox(nullptr);
    box->Align = c.From;
    box->SetBounds(0, 0, 200, 30);
    if (c.KeepSize) box->ControlState |= stKeepSizeOnAlign;
    box->WriteAlign(c.To);
    EXPECT_EQ(box->Width, c.Expected.cx) << int(c.From) << "->" << int(c.To);
    EXPECT_EQ(box->Height, c.Expected.cy) << int(c.From) << "->" << int(c.To);
    box->Free();
  }
}

TEST_F(FrameworkTest, AlignmentWaitsWhileHeldAndForAWindow) {
  auto* form = new TForm(nullptr);
  auto* p = new TTestPanel(form);
  p->SetParent(form);
  p->WriteAlign(alTop);
  // No window yet: nothing is placed.
  EXPECT_EQ(p->Width, 100);
  form->SetBounds(0, 0, 320, 240);
  form->GetHandle();
  EXPECT_EQ(p->Width, form->GetClientWidth());
  // Held: a new aligned child waits until alignment is released.
  form->DisableAlign();
  auto* q = new TTestPanel(form);
  q->SetParent(form);
  q->WriteAlign(alBottom);
  EXPECT_TRUE(form->ControlState & stAlignPending);
  EXPECT_EQ(q->Width, 100);
  form->EnableAlign();
  EXPECT_FALSE(form->ControlState & stAlignPending);
  EXPECT_EQ(q->Width, form->GetClientWidth());
  EXPECT_EQ(q->Top + q->Height, form->GetClientHeight());
  form->Free();
}
