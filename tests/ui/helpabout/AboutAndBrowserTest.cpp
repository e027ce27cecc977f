// The About box and the pop-up string browser on the headless back end:
// the About text and picture; the browser's sizes with and without
// navigation buttons, its button states, remembered selection, typing,
// auto-repeat and placing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/dialogs/about/About.h"
#include "ui/dialogs/strings/BrowseStringList.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

namespace {

class HelpDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    Headless = backend.get();
    SetBackend(std::move(backend));
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    ForgetStringBrowserPlace();
  }
  void TearDown() override {
    PumpPendingMessages();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    DoneControlsModule();
  }
  static std::vector<std::string> Numbered(int N) {
    std::vector<std::string> out;
    for (int i = 0; i < N; ++i) out.push_back("Bookmark" + std::to_string(1000 + i));
    return out;
  }
  std::uint32_t Pixel(TForm* Form, int X, int Y) {
    PumpPendingMessages();
    cairo_surface_t* s = GetWindowPixels(Form->Handle);
    if (!s) return 0xFFFFFFFF;
    cairo_surface_flush(s);
    RECT wr;
    GetWindowRect(Form->Handle, &wr);
    const POINT p = Form->ClientToScreenPoint(POINT{X, Y});
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                  static_cast<std::ptrdiff_t>(p.y - wr.top) *
                                                      cairo_image_surface_get_stride(s));
    return row[p.x - wr.left] & 0xFFFFFF;
  }
  static std::uint32_t Rgb(int SysColor) {
    const DWORD c = GetSysColor(SysColor);  // 0x00BBGGRR
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  THeadlessBackend* Headless = nullptr;
};

TEST_F(HelpDialogs, AboutShowsNameVersionCipherAndPicture) {
  auto* form = CreateForm<TAboutForm>(nullptr);
  EXPECT_EQ(form->GetText(), "About Quillora Word Processor");
  EXPECT_EQ(form->GetClientWidth(), 424);
  EXPECT_EQ(form->GetClientHeight(), 319);
  ASSERT_TRUE(form->Lbl);
  EXPECT_EQ(form->Lbl->GetText().rfind("Quillora Word Processor (version 3.2.14.0)\rCipher strength: 256-bit\r", 0), 0u);
  form->Show();
  // The picture at (10, 10): white round the paper, the paper's text lines.
  EXPECT_EQ(Pixel(form, 12, 12), 0xFFFFFFu);
  EXPECT_NE(Pixel(form, 10 + 40, 10 + 41), 0xFFFFFFu);
  EXPECT_EQ(Pixel(form, 10 + 140, 10 + 64), Rgb(COLOR_WINDOW));  // beside it, the window colour
  form->Free();
}

TEST(StringBrowserLayout, ShortAndTallLists) {
  // Three rows fit: no buttons, three rows high.
  TStringBrowserLayout small = LayoutStringBrowser(3, 20, 100, 1280, 1024);
  EXPECT_FALSE(small.Scrolling);
  EXPECT_EQ(small.VisibleRows, 3);
  EXPECT_EQ(small.Height, 66);
  EXPECT_EQ(small.Width, 140);
  EXPECT_EQ(small.ListRect.left, 3);
  EXPECT_EQ(small.ListRect.top, 3);
  EXPECT_EQ(small.ListRect.right, 3 + 134);
  // 100 rows of 20 do not fit into 768: (768 - 6) / 20 = 38 lines, 36 rows.
  TStringBrowserLayout tall = LayoutStringBrowser(100, 20, 100, 1280, 1024);
  EXPECT_TRUE(tall.Scrolling);
  EXPECT_EQ(tall.VisibleRows, 36);
  EXPECT_EQ(tall.Height, 38 * 20 + 6);
  EXPECT_EQ(tall.ListRect.top, 23);
  EXPECT_EQ(tall.ListRect.bottom, 23 + 36 * 20);
  // The top row: two squares and the rest up to W + 37; the bottom row the
  // other way round, both as wide as the list.
  EXPECT_EQ(tall.ButtonRects[0].left, 3);
  EXPECT_EQ(tall.ButtonRects[1].left, 23);
  EXPECT_EQ(tall.ButtonRects[2].right, 137);
  EXPECT_EQ(tall.ButtonRects[3].top, tall.Height - 23);
  EXPECT_EQ(tall.ButtonRects[3].right - tall.ButtonRects[3].left, 100 - 40 + 34);
  EXPECT_EQ(tall.ButtonRects[5].right, 137);
  // Wide texts are held to two thirds of the screen.
  EXPECT_EQ(LayoutStringBrowser(3, 20, 5000, 1200, 1000).Width, 840);
}

TEST(StringBrowserLayout, ScrollingByButton) {
  // 100 rows, 10 shown, top at 50.
  const struct {
    std::int32_t Button, Top, Expected;
  } cases[] = {{bbFirstPage, 50, 0}, {bbPageUp, 50, 41}, {bbPageUp, 5, 0},    {bbLineUp, 50, 49},
               {bbLineUp, 0, 0},     {bbLineDown, 50, 51}, {bbLineDown, 90, 90}, {bbPageDown, 50, 59},
               {bbPageDown, 85, 90}, {bbLastPage, 0, 90},  {bbNone, 50, 50}};
  for (const auto& c : cases) EXPECT_EQ(ScrollByButton(c.Button, c.Top, 10, 100), c.Expected) << c.Button;
}

TEST(StringBrowserLayout, PlacingKeepsThePopupOnTheWorkArea) {
  const RECT work{0, 0, 1000, 800};
  const struct {
    POINT At;
    POINT Expected;
  } cases[] = {{{100, 100}, {100, 100}},  // fits
               {{950, 100}, {800, 100}},  // moved left
               {{-30, 100}, {0, 100}},    // moved to 0
               {{100, 700}, {100, 400}},  // opens above the point
               {{100, 250}, {100, 250}},
               {{100, 790}, {100, 490}}};
  for (const auto& c : cases) {
    const POINT p = PlaceStringBrowser(c.At, SIZE{200, 300}, work);
    EXPECT_EQ(p.x, c.Expected.x) << c.At.x << "," << c.At.y;
    EXPECT_EQ(p.y, c.Expected.y) << c.At.x << "," << c.At.y;
  }
  // No room above: aligned to the bottom.
  const POINT p = PlaceStringBrowser(POINT{10, 500}, SIZE{200, 600}, work);
  EXPECT_EQ(p.y, 200);
}

TEST_F(HelpDialogs, ThreeBookmarksOpenWithoutButtons) {
  TBrowseStrListForm* form = ShowStringBrowser({"Intro", "Middle", "End"}, POINT{100, 100}, nullptr);
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->Layout.Scrolling);
  EXPECT_EQ(form->Layout.VisibleRows, 3);
  EXPECT_EQ(form->Height, 3 * form->RowHeight + 6);
  for (int b = 0; b < 6; ++b) EXPECT_FALSE(form->ButtonEnabled(b));
  // The selected first row in the highlight colour.
  EXPECT_EQ(Pixel(form, 5, 4), Rgb(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(form, 5, 4 + form->RowHeight), Rgb(COLOR_WINDOW));
  EXPECT_EQ(ShowStringBrowser({}, POINT{100, 100}, nullptr), nullptr);
}

TEST_F(HelpDialogs, ATallListShowsTheButtonsDisabledAtTheTop) {
  TBrowseStrListForm* form = ShowStringBrowser(Numbered(300), POINT{CenterOverMainWindow, 0}, nullptr);
  ASSERT_TRUE(form);
  ASSERT_TRUE(form->Layout.Scrolling);
  EXPECT_EQ(form->TopRow, 0);
  for (int b = 0; b < 3; ++b) EXPECT_FALSE(form->ButtonEnabled(b)) << b;
  for (int b = 3; b < 6; ++b) EXPECT_TRUE(form->ButtonEnabled(b)) << b;
  // The glyphs' middles: line up drawn in the disabled colour, line down in the text colour.
  const auto middle = [&](int b) {
    const RECT& r = form->Layout.ButtonRects[static_cast<std::size_t>(b)];
    const int size = ScaleUI(16);
    return POINT{r.left + (r.right - r.left - size) / 2 + size / 2, r.top + (r.bottom - r.top - size) / 2 + size / 2};
  };
  POINT up = middle(bbLineUp), down = middle(bbLineDown);
  EXPECT_EQ(Pixel(form, up.x, up.y), Rgb(COLOR_GRAYTEXT));
  EXPECT_EQ(Pixel(form, down.x, down.y), Rgb(COLOR_WINDOWTEXT));
  // At the end the other way round.
  form->KeyDown(VK_END);
  EXPECT_EQ(form->TopRow, 300 - form->Layout.VisibleRows);
  EXPECT_TRUE(form->ButtonEnabled(bbFirstPage));
  EXPECT_FALSE(form->ButtonEnabled(bbLastPage));
}

TEST_F(HelpDialogs, TheFifthChoiceIsSelectedOnReopening) {
  const std::vector<std::string> names = {"a1", "b2", "c3", "d4", "e5", "f6"};
  std::vector<std::int32_t> chosen;
  TBrowseStrListForm* form = ShowStringBrowser(names, POINT{50, 50}, [&](std::int32_t i) { chosen.push_back(i); });
  for (int i = 0; i < 4; ++i) form->KeyDown(VK_DOWN);
  form->KeyDown(VK_RETURN);
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{4}));
  PumpPendingMessages();
  EXPECT_EQ(CurrentStringBrowser(), nullptr);  // released
  form = ShowStringBrowser(names, POINT{50, 50}, nullptr);
  EXPECT_EQ(form->Selection, 4);
  form->KeyDown(VK_ESCAPE);
  PumpPendingMessages();
  // A changed list starts at the top.
  form = ShowStringBrowser({"a1", "b2", "c3", "d4", "x5"}, POINT{50, 50}, nullptr);
  EXPECT_EQ(form->Selection, 0);
}

TEST_F(HelpDialogs, TypingFindsAStringAndAnUnmatchedLetterBeeps) {
  TBrowseStrListForm* form = ShowStringBrowser({"Apple", "Banana", "Blueberry", "Cherry"}, POINT{50, 50}, nullptr);
  form->TypeChar('b');
  EXPECT_EQ(form->Selection, 1);
  form->TypeChar('L');
  EXPECT_EQ(form->Selection, 2);
  EXPECT_EQ(form->Typed, "bL");
  const int beeps = Headless->Beeps;
  form->TypeChar('z');
  EXPECT_EQ(form->Typed, "");
  EXPECT_EQ(form->Selection, 2);
  EXPECT_EQ(Headless->Beeps, beeps + 1);
}

TEST_F(HelpDialogs, HeldLineDownScrollsEachTickFromTheSecond) {
  TBrowseStrListForm* form = ShowStringBrowser(Numbered(300), POINT{0, 0}, nullptr);
  ASSERT_TRUE(form->Layout.Scrolling);
  const RECT r = form->Layout.ButtonRects[bbLineDown];
  const int x = r.left + 2, y = r.top + 2;
  // A click scrolls once.
  form->MouseDown(x, y);
  form->MouseUp(x, y);
  EXPECT_EQ(form->TopRow, 1);
  // Held: nothing at the first tick, one row a tick from the second, and
  // nothing more at the release.
  form->MouseDown(x, y);
  form->RepeatTick(x, y);
  EXPECT_EQ(form->TopRow, 1);
  form->RepeatTick(x, y);
  EXPECT_EQ(form->TopRow, 2);
  form->RepeatTick(x, y);
  EXPECT_EQ(form->TopRow, 3);
  form->RepeatTick(x - 1000, y);  // pointer outside: no step
  EXPECT_EQ(form->TopRow, 3);
  form->MouseUp(x, y);
  EXPECT_EQ(form->TopRow, 3);
  EXPECT_EQ(form->PressedButton, bbNone);
  // Page down and first page are single steps.
  form->MouseDown(form->Layout.ButtonRects[bbPageDown].left + 1, y);
  form->MouseUp(form->Layout.ButtonRects[bbPageDown].left + 1, y);
  EXPECT_EQ(form->TopRow, 3 + form->Layout.VisibleRows - 1);
}

TEST_F(HelpDialogs, AClickInTheListChoosesTheRowUnderThePointer) {
  std::vector<std::int32_t> chosen;
  TBrowseStrListForm* form =
      ShowStringBrowser({"one", "two", "three"}, POINT{50, 50}, [&](std::int32_t i) { chosen.push_back(i); });
  const int x = form->Layout.ListRect.left + 5;
  const int y = form->Layout.ListRect.top + form->RowHeight * 2 + 1;
  form->MouseMove(x, form->Layout.ListRect.top + form->RowHeight + 1);
  EXPECT_EQ(form->Selection, 1);
  form->MouseDown(x, y);
  form->MouseUp(x, y);
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{2}));
  // Nothing after the release.
  form->KeyDown(VK_RETURN);
  EXPECT_EQ(chosen.size(), 1u);
}

}  // namespace
