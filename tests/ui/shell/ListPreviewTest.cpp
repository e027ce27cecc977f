// List previews in the started program: the preview button follows the item
// under the mouse of a registered list, not while the mouse is captured; its
// click opens the full-size window that the list paints, kept on the
// monitor, and a key closes it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/ListPreview.h"
#include "ui/shell/MainForm.h"

TEST(ListPreviewPlace, TheWindowStaysInsideTheWorkArea) {
  const RECT work{0, 0, 1280, 984};
  struct {
    POINT Button;
    SIZE Extent;
    std::int32_t Offset;
    RECT Expected;
  } const cases[] = {
      {{200, 300}, {300, 100}, 10, {199, 289, 501, 391}},     // room enough
      {{1250, 300}, {300, 100}, 10, {978, 289, 1280, 391}},  // shifted left at the right edge
      {{200, 950}, {300, 100}, 0, {199, 882, 501, 984}},     // shifted up at the bottom
      {{10, 5}, {2000, 100}, 30, {0, 0, 2002, 102}},         // never past the left or top
  };
  for (const auto& c : cases) {
    TListPreviewItem item;
    item.Button = c.Button;
    item.Extent = c.Extent;
    item.ItemOffset = c.Offset;
    const RECT r = PlaceListPreview(item, work);
    EXPECT_EQ(r.left, c.Expected.left);
    EXPECT_EQ(r.top, c.Expected.top);
    EXPECT_EQ(r.right, c.Expected.right);
    EXPECT_EQ(r.bottom, c.Expected.bottom);
  }
}

TEST_F(ShellTest, TheListPreviewButtonOpensAFullSizePreviewOfTheItemUnderTheMouse) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  THeadlessBackend* headless = HeadlessBackend();
  // A narrow list of 20-pixel items at the screen's right edge.
  auto* form = new TForm(GetMainForm());
  form->BorderStyle = bsNone;
  form->SetBounds(1100, 100, 150, 300);
  auto* list = new TCustomControl(form);
  list->Align = alClient;
  list->SetParent(form);
  form->Show();
  Pump();
  std::vector<std::int32_t> painted;
  TListPreviewHost host;
  host.Control = list;
  host.Hit = [](POINT Mouse, TListPreviewItem& Item) {
    Item.Data = (Mouse.y - 100) / 20;
    Item.Button = POINT{1250, 100 + Item.Data * 20};
    Item.Extent = SIZE{300, 120};
    Item.ItemOffset = 4;
    return true;
  };
  host.Paint = [&painted](TForm&, const TListPreviewItem& Item) { painted.push_back(Item.Data); };
  AddListPreviewHost(host);
  auto moveTo = [&](int X, int Y) {
    RECT frame{};
    GetWindowRect(form->Handle, &frame);
    headless->PostMouse(SurfaceOfWindow(form->Handle), X - frame.left, Y - frame.top);
    while (App->ProcessMessage()) {
    }
    Pump();
  };

  moveTo(1150, 165);  // item 3
  TrackListPreview();
  TFullListPreviewButtonForm* button = GetListPreviewButton();
  ASSERT_TRUE(button && button->Visible);
  EXPECT_EQ(button->Left, 1250);
  EXPECT_EQ(button->Top, 160);
  EXPECT_EQ(button->Item.Data, 3);

  // Not while the mouse is captured (a drag in the list).
  moveTo(1150, 225);
  SetCapture(list->Handle);
  TrackListPreview();
  EXPECT_EQ(button->Top, 160) << "the button stays with the old item";
  ReleaseCapture();

  // Its click opens the preview, shifted left to stay on the monitor.
  TrackListPreview();
  EXPECT_EQ(button->Top, 220);
  button->Button->Click();
  Pump();
  TFullListPreviewForm* preview = GetListPreviewWindow();
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(button->Visible);
  EXPECT_EQ(preview->Left, 1280 - 302);
  EXPECT_EQ(preview->Top, 220 - 4 - 1);
  EXPECT_EQ(preview->Width, 302);
  EXPECT_EQ(preview->Height, 122);
  preview->Repaint();
  Pump();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), 6);
  // While it is open the button stays away; a key closes it.
  TrackListPreview();
  EXPECT_FALSE(button->Visible);
  preview->PerformMessage(WM_KEYDOWN, 'A', 0);
  Pump();
  EXPECT_EQ(GetListPreviewWindow(), nullptr);
  RemoveListPreviewHost(list);
  form->Free();
}
