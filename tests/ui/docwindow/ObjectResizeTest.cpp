// Pictures by mouse: a click selects one, its handles are found under the
// point, and a handle dragged resizes it within 5 and 1000 percent as one
// undo step.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "core/pictures/Raster.h"
#include "document/history/Dispatcher.h"
#include "document/model/DocObjects.h"
#include "codecs/images/Png.h"
#include "operations/PictureFormat.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/docwindow/HitTest.h"

namespace {

TEST(ObjectHandleTest, TheHandleUnderThePointAndTheHigherOneOnATie) {
  const RECT big{100, 100, 200, 180};
  const RECT tiny{0, 0, 10, 10};
  const struct {
    RECT Rect;
    POINT Point;
    std::uint8_t Handle;
  } cases[] = {
      {big, {96, 96}, 1},    // the top-left corner, reaching outside the picture
      {big, {150, 100}, 2},  // the top middle
      {big, {198, 96}, 3},   // the top-right corner
      {big, {100, 140}, 4},  // the middle of the left side
      {big, {195, 140}, 5},  // the middle of the right side
      {big, {100, 180}, 6},
      {big, {149, 182}, 7},
      {big, {199, 179}, 8},
      {big, {150, 140}, 0},  // the middle of the picture
      {big, {120, 120}, 0},
      {big, {93, 100}, 0},   // beside the corner's square
      {tiny, {3, 0}, 3},     // nearest to the centres of 2 and 3 alike: the higher number
  };
  for (const auto& c : cases)
    EXPECT_EQ(ObjectHandleAt(c.Rect, c.Point, 6), c.Handle) << c.Point.x << "," << c.Point.y;
}

class ObjectResizeTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    RegisterPictureFormatWorkers();
  }
  void TearDown() override {
    SetOperationWorker(okFormatPictures, nullptr);
    EditingWindowTest::TearDown();
  }
  // A grey 40 x 40 picture between "ab" and "cd".
  void OpenPicture() {
    TRaster r;
    r.Reset(40, 40, 24, 1 << 24);
    for (std::int32_t y = 0; y < 40; ++y)
      for (std::int32_t x = 0; x < 120; ++x) r.Row(y)[x] = 160;
    std::string hex;
    for (char c : WritePng(r)) {
      static const char digits[] = "0123456789abcdef";
      hex += digits[static_cast<std::uint8_t>(c) >> 4];
      hex += digits[static_cast<std::uint8_t>(c) & 15];
    }
    OpenText({"ab{\\pict\\pngblip\\picw40\\pich40 " + hex + "}cd"});
  }
  TDocObject* Picture() { return GetObjectAt(*DocPtr, TTextPos{0, 2, 0, 0}); }
  // The picture's rectangle in client pixels, from the hit test at its middle.
  RECT ClientRect() {
    const POINT before = PointOf(0, 2), after = PointOf(0, 3);
    TDocHitInfo hit;
    DocPtr->Form->HitTest((before.x + after.x) / 2, before.y, hit, 0);
    EXPECT_TRUE(hit.OnObject);
    POINT a, b;
    DocPtr->Form->DocToClient(POINT{hit.ObjectRect.left, hit.ObjectRect.top}, a);
    DocPtr->Form->DocToClient(POINT{hit.ObjectRect.right, hit.ObjectRect.bottom}, b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  void Drag(POINT From, POINT To) {
    Mouse(From, TPointerButton::Left, true);
    Mouse(POINT{(From.x + To.x) / 2, (From.y + To.y) / 2}, TPointerButton::None, false);
    Mouse(To, TPointerButton::None, false);
    Mouse(To, TPointerButton::Left, false);
  }
  void Scale(std::int32_t& X, std::int32_t& Y) { Picture()->GetScale(X, Y); }
};

TEST_F(ObjectResizeTest, AClickSelectsThePictureAndAHandleDragScalesIt) {
  OpenPicture();
  const RECT r = ClientRect();
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 40);
  Caret(0, 4);
  Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_EQ(Sel(), "0:2-0:3") << "a click selects the picture";
  // The bottom-right handle, 40 pixels right and 20 down: twice as wide, and
  // as the picture keeps its proportions, twice as high.
  ASSERT_NE(Picture()->Params->GetProp(spLockAspectRatio), 0);
  Headless->AdvanceClock(1000);
  const std::int32_t history = DocPtr->HistoryIndex;
  Drag(POINT{r.right - 2, r.bottom - 2}, POINT{r.right + 38, r.bottom + 18});
  std::int32_t sx = 0, sy = 0;
  Scale(sx, sy);
  EXPECT_EQ(sx, 200);
  EXPECT_EQ(sy, 200);
  EXPECT_EQ(DocPtr->HistoryIndex, history + 1) << "one undo step";
  EXPECT_EQ(Sel(), "0:2-0:3") << "the picture stays selected";
  EXPECT_EQ(DocPtr->Form->State & dwsObjectResize, 0u);
  DocPtr->UndoStep(true);
  Scale(sx, sy);
  EXPECT_EQ(sx, 100);
  EXPECT_EQ(sy, 100);
  // Free proportions: the same drag makes it twice as wide and half as high again.
  Picture()->Params->SetProp(spLockAspectRatio, 0);
  Headless->AdvanceClock(1000);
  Drag(POINT{r.right - 2, r.bottom - 2}, POINT{r.right + 38, r.bottom + 18});
  Scale(sx, sy);
  EXPECT_EQ(sx, 200);
  EXPECT_EQ(sy, 150);
}

TEST_F(ObjectResizeTest, TheScaleStaysWithin5And1000PercentAndAReleaseInPlaceChangesNothing) {
  OpenPicture();
  Picture()->Params->SetProp(spLockAspectRatio, 0);
  RECT r = ClientRect();
  Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  ASSERT_EQ(Sel(), "0:2-0:3");
  std::int32_t sx = 0, sy = 0;
  // The right side's handle far to the right: 1000 % of the width, the height as it was.
  Headless->AdvanceClock(1000);
  Drag(POINT{r.right - 2, (r.top + r.bottom) / 2}, POINT{r.right + 800, (r.top + r.bottom) / 2 + 30});
  Scale(sx, sy);
  EXPECT_EQ(sx, 1000);
  EXPECT_EQ(sy, 100);
  // The top-left handle far past the opposite corner: 5 % both ways.
  r = ClientRect();
  Headless->AdvanceClock(1000);
  Drag(POINT{r.left + 1, r.top + 1}, POINT{r.right + 300, r.bottom + 300});
  Scale(sx, sy);
  EXPECT_EQ(sx, 5);
  EXPECT_EQ(sy, 5);
  // Pressed and released on a handle: no operation.
  const std::int32_t history = DocPtr->HistoryIndex;
  r = ClientRect();
  Headless->AdvanceClock(1000);
  Drag(POINT{r.right - 1, r.bottom - 1}, POINT{r.right - 1, r.bottom - 1});
  EXPECT_EQ(DocPtr->HistoryIndex, history);
}

TEST_F(ObjectResizeTest, ADoubleClickOnThePictureOpensItsFormatDialog) {
  OpenPicture();
  const RECT r = ClientRect();
  std::vector<std::string> ran;
  TCommandHandler recorder;
  recorder.Execute = [&](TCommandManager&, TCommandId Id) { ran.push_back(std::to_string(Id) + " " + Sel()); };
  recorder.IsEnabled = [](TCommandManager&, TCommandId) { return true; };
  CommandManager().Plug(15000, recorder);
  Caret(0, 4);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  Click(middle);
  Click(middle);
  CommandManager().Unplug(15000, 15000);
  EXPECT_EQ(ran, std::vector<std::string>{"15000 0:2-0:3"}) << "on the picture, selected";
  EXPECT_EQ(Sel(), "0:2-0:3");
}

}  // namespace
