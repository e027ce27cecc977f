// The document window's decisions without a window: cascade placement, the
// arrangement of rulers, bars and view, the close question, Alt codes.
#include <gtest/gtest.h>

#include "document/history/Dispatcher.h"
#include "ui/docwindow/DocFormRules.h"

namespace {

TEST(CascadeTest, StepsDownAndRightAndRestartsNearTheEdges) {
  // Step 12 (frame 4 + caption button 8), an area of 400 x 300, minimum 100.
  TCascadeState s;
  struct Case {
    bool Only;
    // The last two numbers are a size, not edges: they stay at 388 and 288, the area less one step
    // of 12, while the first two move from window to window.
    RECT Expected;
  };
  const Case cases[] = {
      {true, {6, 6, 388, 288}},   {false, {18, 18, 388, 288}}, {false, {30, 30, 388, 288}},
      {false, {42, 42, 388, 288}}, {false, {54, 54, 388, 288}}, {false, {66, 66, 388, 288}},
      {false, {78, 78, 388, 288}}, {false, {90, 90, 388, 288}}, {false, {102, 102, 388, 288}},
      // y + 200 >= 300: back to the first place.
      {false, {6, 6, 388, 288}},  {false, {18, 18, 388, 288}},
      // The only window always starts again.
      {true, {6, 6, 388, 288}}};
  int i = 0;
  // The rows form one sequence: s carries the last place from call to call, so a row added or
  // moved can shift the places expected after it.
  for (const Case& c : cases) {
    const RECT r = NextCascadeRect(s, c.Only, 12, 400, 300, 100, 100);
    EXPECT_TRUE(r == c.Expected) << "window " << i << ": " << r.left << "," << r.top << "," << r.right << ","
                                 << r.bottom;
    ++i;
  }
  // A narrow area restarts on the width.
  TCascadeState narrow{90, 0};
  // Height cannot force the restart here, with 1000 to spare, so the return to 6 comes from the
  // width of 300 alone.
  EXPECT_EQ(NextCascadeRect(narrow, false, 12, 300, 1000, 100, 100).left, 6);
}

TEST(ViewLayoutTest, RulersBarsAndViewRectPerViewModeAndScrollBarOption) {
  // Client 500 x 400; ruler 20 high, vertical ruler 18 wide, bars 17.
  struct Case {
    const char* Name;
    // ScrollBars 3 allows both bars, 1 just the horizontal one and 0 neither. ViewMode 0 is the
    // only mode in the table with a vertical ruler, and mode 2 drops the horizontal ruler too.
    std::uint8_t ViewMode, ZoomMode, ScrollBars;
    // Page width to fit. Print layout has 483 - 18 = 465 pixels between the vertical ruler and the
    // vertical bar, so 900 needs a horizontal bar and 300 does not; ZoomMode 1 goes without one
    // even at 900.
    std::int32_t Needed;
    bool HasRange;
    bool Ruler, VerRuler, HBar, VBar;
    // Edges in client pixels. In the first row the view runs from 18, 20 to 500 - 17 = 483 and 400
    // - 17 = 383, while the horizontal bar starts at 0, below the vertical ruler.
    RECT View, HBarBounds;
  };
  const Case cases[] = {
      {"print layout, both bars, wide page", 0, 0, 3, 900, true, true, true, true, true,
       {18, 20, 483, 383}, {0, 383, 483, 400}},
      {"print layout, both bars, narrow page", 0, 0, 3, 300, true, true, true, false, true,
       {18, 20, 483, 400}, {0, 0, 0, 0}},
      {"print layout fitted to the page width: no horizontal bar", 0, 1, 3, 900, true, true, true, false, true,
       {18, 20, 483, 400}, {0, 0, 0, 0}},
      {"draft: no vertical ruler", 1, 0, 3, 900, true, true, false, true, true, {0, 20, 483, 383}, {0, 383, 483, 400}},
      {"draft wrapped to the window: no rulers", 2, 0, 3, 900, true, false, false, true, true,
       {0, 0, 483, 383}, {0, 383, 483, 400}},
      // Option 1: only the horizontal bar, across the whole width.
      {"option 1", 1, 0, 1, 900, true, true, false, true, false, {0, 20, 500, 383}, {0, 383, 500, 400}},
      // Option 3 with a document no taller than its page: the vertical bar is
      // hidden, yet the horizontal bar leaves its room at the right.
      {"option 3 without vertical range", 1, 0, 3, 900, false, true, false, true, false,
       {0, 20, 500, 383}, {0, 383, 483, 400}},
      {"option 0", 0, 0, 0, 900, true, true, true, false, false, {18, 20, 500, 400}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TViewLayoutInput in;
    in.Client = {0, 0, 500, 400};
    in.ViewMode = c.ViewMode;
    in.ZoomMode = c.ZoomMode;
    in.ScrollBars = c.ScrollBars;
    // Both rulers are switched on for each row, so one that is missing in the result was dropped
    // because of the view mode.
    in.RulerOption = in.VerRulerOption = true;
    in.RulerHeight = 20;
    in.VerRulerWidth = 18;
    in.VBarWidth = in.HBarHeight = 17;
    in.NeededWidth = c.Needed;
    in.VBarHasRange = c.HasRange;
    const TViewLayout out = PlanViewLayout(in);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(out.RulerVisible, c.Ruler);
    EXPECT_EQ(out.VerRulerVisible, c.VerRuler);
    EXPECT_EQ(out.HBarShown, c.HBar);
    EXPECT_EQ(out.VBarShown, c.VBar);
    EXPECT_TRUE(out.ViewRect == c.View) << out.ViewRect.left << "," << out.ViewRect.top << ","
                                        << out.ViewRect.right << "," << out.ViewRect.bottom;
    // Rows without a horizontal bar carry zeros as filler, so the bounds are compared just when
    // the bar is expected.
    if (c.HBar) { EXPECT_TRUE(out.HBarBounds == c.HBarBounds) << out.HBarBounds.right; }
    // The corner needs both bars: in the row without vertical range it stays off, although the
    // horizontal bar ends at 483 and leaves that room free.
    EXPECT_EQ(out.CornerEnabled, c.HBar && c.VBar);
  }
}

TEST(ViewLayoutTest, FullScreenAndRenderOnly) {
  TViewLayoutInput in;
  in.Client = {0, 0, 300, 200};
  in.RulerOption = in.VerRulerOption = true;
  in.RulerHeight = 20;
  in.VerRulerWidth = 18;
  in.VBarWidth = in.HBarHeight = 17;
  in.NeededWidth = 1000;
  in.VBarHasRange = true;
  in.HideRulers = in.HideScrollBars = true;
  TViewLayout out = PlanViewLayout(in);
  EXPECT_FALSE(out.RulerVisible || out.VerRulerVisible || out.HBarShown || out.VBarShown);
  EXPECT_TRUE(out.ViewRect == (RECT{0, 0, 300, 200}));
  // A window that only renders into a bitmap uses the whole rectangle.
  EXPECT_TRUE(ComputeViewRectFor({0, 0, 300, 200}, true, true, 20, true, 18, true, 17, true, 17) ==
              (RECT{0, 0, 300, 200}));
}

TEST(CloseQueryTest, AsksOnlyForRealUnsavedChanges) {
  struct Case {
    const char* Name;
    TCloseFacts Facts;
    TCloseAnswer Expected;
  };
  // first and last name the oldest and newest history entries, -1 for none, and since counts those
  // made after the last save. With since at 1, a last entry of unLockSelection closes without
  // asking; at 2 something else was done as well, so the answer is Ask.
  auto facts = [](bool modified, int count, int first, int since, int last) {
    TCloseFacts f;
    f.Modified = modified;
    f.HistoryCount = count;
    f.FirstUndoName = first;
    f.DoneSinceSave = since;
    f.LastUndoName = last;
    return f;
  };
  // This and the two below repeat the facts of the row "typed", which gives Ask, so the one flag
  // each adds is what changes the answer.
  TCloseFacts customizing = facts(true, 1, unTextInput, 1, unTextInput);
  customizing.CustomizationMode = true;
  TCloseFacts driveGone = facts(true, 1, unTextInput, 1, unTextInput);
  driveGone.DriveRemovalClose = true;
  TCloseFacts clippy = facts(true, 1, unTextInput, 1, unTextInput);
  clippy.IsClippyBank = true;
  const Case cases[] = {
      {"unchanged", facts(false, 0, -1, 0, -1), TCloseAnswer::Close},
      {"typed", facts(true, 1, unTextInput, 1, unTextInput), TCloseAnswer::Ask},
      {"only a header edit", facts(true, 1, unHeaderFooter, 1, unHeaderFooter), TCloseAnswer::Close},
      {"header edit and more", facts(true, 2, unHeaderFooter, 2, unTextInput), TCloseAnswer::Ask},
      {"a lone lock/unlock since saving", facts(true, 3, unTextInput, 1, unLockSelection), TCloseAnswer::Close},
      {"a lone fast navigation since saving", facts(true, 3, unTextInput, 1, unFastNavigation), TCloseAnswer::Close},
      {"lock/unlock and typing", facts(true, 3, unTextInput, 2, unLockSelection), TCloseAnswer::Ask},
      {"toolbar customization", customizing, TCloseAnswer::Refuse},
      {"drive removed", driveGone, TCloseAnswer::Close},
      {"Didora Vozo", clippy, TCloseAnswer::Close},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideCloseQuery(c.Facts), c.Expected) << c.Name;
}

TEST(AltCodeTest, CodesAndWhatTheyInsert) {
  struct Case {
    const char* Digits;
    // Where this is false the loop moves on at the empty result, so the Char and Mode of that row
    // are filler and never compared.
    bool Inserts;
    char32_t Char;
    TAltCodeMode Mode;
  };
  // The spelling picks the mode, not just the value: X41 and X0041 are both 65, yet the first is
  // an OEM code and the second a Unicode one. Hexadecimal 20AC is 8364, so 08364 and X20AC give
  // the same euro sign.
  const Case cases[] = {
      {"65", true, U'A', TAltCodeMode::Oem},
      {"0169", true, U'\u00A9', TAltCodeMode::Ansi},
      {"08364", true, U'\u20AC', TAltCodeMode::Unicode},
      {"X20AC", true, U'\u20AC', TAltCodeMode::Unicode},
      {"X0041", true, U'A', TAltCodeMode::Unicode},
      {"X41", true, U'A', TAltCodeMode::Oem},
      {"3", true, U'\u2665', TAltCodeMode::Oem},
      {"31", true, U'\u25BC', TAltCodeMode::Oem},
      {"130", true, U'\u00E9', TAltCodeMode::Oem},
      {"0", false, 0, TAltCodeMode::Oem},
      {"00", false, 0, TAltCodeMode::Oem},
      {"", false, 0, TAltCodeMode::Oem},
      {"X", false, 0, TAltCodeMode::Oem},
      {"65534", false, 0, TAltCodeMode::Oem},
      {"65533", true, U'\uFFFD', TAltCodeMode::Unicode},
      {"XD800", false, 0, TAltCodeMode::Oem},
      {"XDFFF", false, 0, TAltCodeMode::Oem},
      {"031", false, 0, TAltCodeMode::Oem},   // below 32 in ANSI mode
      {"0031", false, 0, TAltCodeMode::Oem},  // below 32 in Unicode mode
      {"12a", false, 0, TAltCodeMode::Oem},
      {"XZZ", false, 0, TAltCodeMode::Oem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Digits);
    const auto code = ParseAltCode(c.Digits);
    ASSERT_EQ(code.has_value(), c.Inserts);
    if (!code) continue;
    EXPECT_EQ(code->Mode, c.Mode);
    const auto ch = AltCodeCharacter(*code);
    ASSERT_TRUE(ch.has_value());
    EXPECT_EQ(ch->Char, c.Char);
  }
  // The ANSI character keeps the current font; the others look for one.
  EXPECT_TRUE(AltCodeCharacter(*ParseAltCode("0169"))->CurrentFont);
  EXPECT_FALSE(AltCodeCharacter(*ParseAltCode("08364"))->CurrentFont);
  // OEM 240 is the soft hyphen in code page 850 but not in 437; OEM 255 is the no-break space.
  const auto nbsp = AltCodeCharacter(*ParseAltCode("255"));
  EXPECT_EQ(nbsp->Char, U'\u00A0');
  // OEM 255 keeps the current font too, unlike the Unicode code 08364 above.
  EXPECT_TRUE(nbsp->CurrentFont);
}

}  // namespace
