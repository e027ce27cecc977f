// The program's own scroll bar: layout by length and allowed parts, the
// position's range, auto-repeat under the fake clock, thumb dragging and the
// extra buttons.
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/ScrollBarEx.h"

namespace {

// Checks a scroll bar built from eight numbered parts, first as bare geometry and then under
// simulated mouse input. The layout tests write the range, page and allowed parts straight into
// the fields and then call CalcLayout, which has to follow those writes for the part rectangles to
// match them. The input tests put the bar on a form, press, move and release at pixel positions
// taken from that layout, and read back the position, the pressed part and the event counts.
constexpr int B = 16;  // the headless system's scroll-bar thickness

// One expected part: its number and its left and right edges in pixels, the right one exclusive.
struct TSpan {
  int Part, Start, End;
};

// Writes the shown parts in ascending order, for example "0:0-16 3:4-20 " for two arrows
// overlapping in a length of 20. It reads left and right, so it suits horizontal bars.
std::string Describe(const TScrollBarEx& Bar) {
  std::string s;
  for (int part = 0; part < 8; ++part) {
    if (!Bar.IsShown(static_cast<std::uint8_t>(part))) continue;
    const RECT& r = Bar.PartRects[part];
    s += std::to_string(part) + ":" + std::to_string(r.left) + "-" + std::to_string(r.right) + " ";
  }
  return s;
}

// Must give the same format as Describe, trailing space included, and the spans must be listed by
// ascending part number for the strings to match.
std::string Expect(std::initializer_list<TSpan> Spans) {
  std::string s;
  for (const TSpan& p : Spans) s += std::to_string(p.Part) + ":" + std::to_string(p.Start) + "-" + std::to_string(p.End) + " ";
  return s;
}

}  // namespace

TEST_F(FrameworkTest, ScrollBarExLaysOutItsPartsByLengthAndAllowedParts) {
  const TScrollBarExParts arrows = PartBit(0) | PartBit(1) | PartBit(2) | PartBit(3);
  const TScrollBarExParts extras = PartBit(4) | PartBit(5) | PartBit(6);
  struct TCase {
    const char* What;
    TScrollBarExParts Allowed;
    // For the length 2 * B + 2 * B + 10 = 74, two arrows and two extras take 64 pixels and the
    // track keeps 10, which the thumb then fills at 16-26.
    int Length;
    std::string Shown;
  } cases[] = {
      {"arrows, track and thumb", arrows, 200, Expect({{0, 0, 16}, {1, 16, 184}, {2, 16, 32}, {3, 184, 200}})},
      {"shorter than two buttons: arrows only", arrows, 20, Expect({{0, 0, 16}, {3, 4, 20}})},
      {"one arrow allowed brings the others", PartBit(0), 100, Expect({{0, 0, 16}, {1, 16, 84}, {2, 16, 32}, {3, 84, 100}})},
      {"no arrows: no track either", static_cast<TScrollBarExParts>(extras | PartBit(7)), 200,
       Expect({{4, 136, 152}, {5, 152, 168}, {6, 168, 184}, {7, 184, 200}})},
      {"room for two extra buttons: 4 and 6", static_cast<TScrollBarExParts>(arrows | extras), 2 * B + 2 * B + 10,
       Expect({{0, 0, 16}, {1, 16, 26}, {2, 16, 26}, {3, 26, 42}, {4, 42, 58}, {6, 58, 74}})},
      {"all extras and the end piece", static_cast<TScrollBarExParts>(0xFF), 200,
       Expect({{0, 0, 16}, {1, 16, 120}, {2, 16, 32}, {3, 120, 136}, {4, 136, 152}, {5, 152, 168}, {6, 168, 184},
               {7, 184, 200}})},
      {"not all extras: the end piece alone", static_cast<TScrollBarExParts>(arrows | PartBit(7)), 100,
       Expect({{0, 0, 16}, {1, 16, 68}, {2, 16, 32}, {3, 68, 84}, {7, 84, 100}})},
      {"the first extra that does not fit ends the search", static_cast<TScrollBarExParts>(arrows | PartBit(5)), 40,
       Expect({{0, 0, 16}, {1, 16, 24}, {2, 16, 24}, {3, 24, 40}})},
  };
  auto* form = MakeForm();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto* bar = new TScrollBarEx(form);
    bar->Max = 100;
    bar->PartsAllowed = c.Allowed;
    // The bar has no parent here, so the length is passed in; the tests with a placed bar pass 0
    // and get the layout for its own size.
    bar->CalcLayout(c.Length);
    EXPECT_EQ(Describe(*bar), c.Shown);
    bar->Free();
  }
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarExThumbFollowsPositionAndPage) {
  auto* form = MakeForm();
  auto* bar = new TScrollBarEx(form);
  bar->Max = 100;
  bar->PageSize = 50;
  struct TCase {
    // The track runs from 16 to 200, and a page of 50 in a range of 100 makes the thumb half of
    // it, 92 pixels. Position 25 of 50 puts it 46 pixels in, at 62; 51 is past the last page and
    // leaves it at the end.
    int Position, Near, Far;
  } cases[] = {{0, 16, 108}, {25, 62, 154}, {50, 108, 200}, {51, 108, 200}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Position);
    bar->Position = c.Position;
    bar->CalcLayout(216);
    EXPECT_EQ(bar->PartRects[sbpThumb].left, c.Near);
    EXPECT_EQ(bar->PartRects[sbpThumb].right, c.Far);
  }
  // A full page: the thumb stops one pixel short of the track's end.
  bar->Position = 0;
  bar->PageSize = 100;
  bar->CalcLayout(216);
  EXPECT_EQ(bar->PartRects[sbpThumb].left, 16);
  EXPECT_EQ(bar->PartRects[sbpThumb].right, 199);
  // The range is normalised: a page larger than the range shrinks to it.
  bar->PageSize = 500;
  bar->CalcLayout(216);
  // CalcLayout writes the corrected page back to the field: 500 becomes Max - Min = 100.
  EXPECT_EQ(bar->PageSize, 100);
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarExPositionReachesOneBeyondTheLastPage) {
  auto* form = MakeForm();
  auto* bar = new TScrollBarEx(form);
  bar->SetParent(form);
  bar->SetBounds(0, 0, 200, B);
  bar->Max = 20;
  bar->PageSize = 10;
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  bar->SetPosition(100);
  // The limit is Max - PageSize + 1 = 20 - 10 + 1.
  EXPECT_EQ(bar->Position, 11);
  // Writing the position the bar already has fires no OnChange.
  bar->SetPosition(11);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(-5);
  EXPECT_EQ(bar->Position, 0);
  EXPECT_EQ(changes, 2);
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarExRepeatsAHeldArrowAfterTenTicks) {
  auto* form = MakeForm();
  auto* bar = new TScrollBarEx(form);
  bar->SetParent(form);
  bar->SetBounds(0, 0, 200, B);
  bar->Max = 100;
  bar->CalcLayout(0);
  bar->SetPosition(50);
  int releases = 0;
  bar->OnRelease = [&](TObject*) { ++releases; };
  LeftButton(form, 5, 5, true);
  EXPECT_EQ(bar->Position, 49) << "one step at once";
  EXPECT_EQ(bar->PressedPart, sbpStartArrow);
  // Nine intervals pass here without a step. The pump after an advance lets that tick be handled
  // before the next one.
  for (int tick = 2; tick <= 10; ++tick) {
    Backend().AdvanceClock(TScrollBarEx::RepeatIntervalMs);
    Pump();
  }
  EXPECT_EQ(bar->Position, 49) << "no repetition for the first 500 ms";
  Backend().AdvanceClock(TScrollBarEx::RepeatIntervalMs);
  Pump();
  // The tenth interval brings the first repeated step; from there one interval is one step.
  EXPECT_EQ(bar->Position, 48);
  Backend().AdvanceClock(TScrollBarEx::RepeatIntervalMs);
  Pump();
  EXPECT_EQ(bar->Position, 47);
  // Held over the end arrow, the repetition steps forward.
  PointerTo(form, 195, 5);
  Backend().AdvanceClock(TScrollBarEx::RepeatIntervalMs);
  Pump();
  EXPECT_EQ(bar->Position, 48);
  LeftButton(form, 195, 5, false);
  EXPECT_EQ(bar->PressedPart, sbpNone);
  EXPECT_EQ(releases, 1);
  // Ten intervals would be enough for a repeat to show if the timer were still running.
  Backend().AdvanceClock(10 * TScrollBarEx::RepeatIntervalMs);
  Pump();
  EXPECT_EQ(bar->Position, 48) << "the timer stopped with the release";
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarExTrackPressStepsAPageTowardsThePointer) {
  auto* form = MakeForm();
  auto* bar = new TScrollBarEx(form);
  bar->SetParent(form);
  bar->SetBounds(0, 0, 216, B);
  bar->Max = 100;
  bar->PageSize = 50;
  bar->LargeChange = 10;
  bar->CalcLayout(0);
  LeftButton(form, 150, 5, true);
  // The thumb covers 16-108, so 150 is track beyond it; the step is LargeChange, not PageSize.
  EXPECT_EQ(bar->Position, 10);
  LeftButton(form, 150, 5, false);
  bar->SetPosition(40);
  // At position 40 the thumb has moved about 73 pixels, so 20 is now track in front of it.
  LeftButton(form, 20, 5, true);
  EXPECT_EQ(bar->Position, 30);
  LeftButton(form, 20, 5, false);
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarExDragsItsThumbWithinTheRange) {
  auto* form = MakeForm(400, 200);
  auto* bar = new TScrollBarEx(form);
  bar->SetParent(form);
  bar->SetBounds(0, 0, 216, B);
  bar->Min = 5;
  bar->Max = 105;
  bar->PageSize = 50;
  bar->CalcLayout(0);
  // The drag arithmetic below rests on this layout: a 184-pixel track less a 92-pixel thumb leaves
  // 92 free.
  ASSERT_EQ(bar->PartRects[sbpThumb].left, 16);
  ASSERT_EQ(bar->FreeTrack(), 92);
  int thumbs = 0;
  bar->OnThumb = [&](TObject*) { ++thumbs; };
  LeftButton(form, 20, 5, true);
  EXPECT_EQ(bar->PressedPart, sbpThumb);
  EXPECT_EQ(thumbs, 1);
  PointerTo(form, 66, 5);  // 46 pixels: half the free track
  // Half of the 50 steps between the first and the last page is 25, added to Min = 5.
  EXPECT_EQ(bar->Position, 30);
  EXPECT_EQ(thumbs, 2);
  PointerTo(form, 390, 5);  // far past the end, still captured
  EXPECT_EQ(bar->Position, 56) << "at most Max - PageSize + 1";
  PointerTo(form, 12, 5);  // before the track
  EXPECT_EQ(bar->Position, 5);
  LeftButton(form, 12, 5, false);
  EXPECT_EQ(bar->PressedPart, sbpNone);
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarExClicksAnExtraButtonOnlyWhenReleasedOnIt) {
  auto* form = MakeForm();
  auto* bar = new TScrollBarEx(form);
  bar->SetParent(form);
  bar->SetBounds(0, 0, 200, B);
  bar->PartsAllowed = 0xFF;
  bar->Max = 100;
  bar->CalcLayout(0);
  std::vector<int> clicks;
  int releases = 0;
  bar->OnButtonClick = [&](TObject*, std::uint8_t part) {
    // The press is over before the handler runs, so the handler sees no pressed part.
    EXPECT_EQ(bar->PressedPart, sbpNone);
    clicks.push_back(part);
  };
  bar->OnRelease = [&](TObject*) { ++releases; };
  LeftButton(form, 140, 5, true);  // part 4
  LeftButton(form, 175, 5, false);  // released on part 6
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(releases, 1);
  ClickAt(form, 160, 5);  // part 5
  EXPECT_EQ(clicks, std::vector<int>{5});
  EXPECT_EQ(releases, 2);
  // The end piece takes no press.
  LeftButton(form, 190, 5, true);
  EXPECT_EQ(bar->PressedPart, sbpNone);
  EXPECT_EQ(GetCapture(), nullptr);
  LeftButton(form, 190, 5, false);
  // A cancel ends a press and reports the release.
  LeftButton(form, 5, 5, true);
  bar->PerformMessage(WM_CANCELMODE);
  EXPECT_EQ(bar->PressedPart, sbpNone);
  EXPECT_EQ(GetCapture(), nullptr);
  // Two more than after the click on part 5: the press and release over the end piece add one, the
  // cancel the other.
  EXPECT_EQ(releases, 4);
  form->Free();
}

TEST_F(FrameworkTest, ScrollBarExLooksGolden) {
  struct TCase {
    const char* Name;
    bool Vertical;
    TScrollBarExParts Allowed;
    int PressX, PressY;  // -1: no press
  } cases[] = {
      {"scrollbarex-horizontal.png", false, PartBit(0), -1, -1},
      {"scrollbarex-extras.png", false, 0xFF, -1, -1},
      {"scrollbarex-pressed.png", false, 0xFF, 5, 5},
      {"scrollbarex-vertical.png", true, PartBit(0) | PartBit(4) | PartBit(5) | PartBit(6), -1, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm* form = MakeForm(260, 220);
    auto* bar = new TScrollBarEx(form);
    bar->SetParent(form);
    bar->Vertical = c.Vertical;
    if (c.Vertical) bar->SetBounds(10, 10, B, 200);
    else bar->SetBounds(10, 10, 200, B);
    bar->PartsAllowed = c.Allowed;
    bar->Max = 100;
    bar->PageSize = 30;
    bar->CalcLayout(0);
    bar->SetPosition(40);
    if (c.PressX >= 0) LeftButton(form, 10 + c.PressX, 10 + c.PressY, true);
    Pump();
    cairo_surface_t* image = golden::Crop(form->Handle, bar->Handle);
    golden::Expect(image, c.Name);
    cairo_surface_destroy(image);
    // The button is let go after the picture is taken, so the press does not outlast the form.
    if (c.PressX >= 0) LeftButton(form, 10 + c.PressX, 10 + c.PressY, false);
    form->Free();
  }
}
