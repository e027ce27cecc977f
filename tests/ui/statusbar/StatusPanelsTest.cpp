// The status bar apart from its window: panel layout and hiding, the zoom
// slider, the progress cells, the panel texts and the hints.
#include <gtest/gtest.h>

#include "core/utils/Utils.h"
#include "ui/shell/StatusPanels.h"

namespace {

// The functions under test take the widths as an argument, so the tests pass the defaults and need
// no settings.
TPanelWidths DefaultWidths() {
  TPanelWidths w{};
  for (int i = 0; i < StatusPanelCount; ++i) w[i] = StatusPanelDefaultWidths[i];
  return w;
}

// Bit n stands for panel n, in the masks of shown panels and of hidden ones alike.
constexpr std::uint32_t AllPanels = (1u << StatusPanelCount) - 1;

// The full width that all 19 default panels take: widths plus a separator for 0-14.
std::int32_t FullWidth() {
  std::int32_t sum = 0;
  for (int i = 0; i < StatusPanelCount; ++i) sum += StatusPanelDefaultWidths[i] + (i < 15 ? 1 : 0);
  return sum;
}

}  // namespace

// Panels give way one at a time, from 13 down to 0, until the rest fits. Panels 14 to 18 stay even
// at width 0, where the mask is just bits 0 to 13. One pixel less than the full width already
// costs panel 13. That frees 101 pixels, its 100 and a separator, so full - 101 still fits and
// full - 102 takes panel 12 as well.
TEST(StatusPanelsTest, ANarrowBarHidesFromPanel13DownAndKeepsTheRightGroup) {
  const TPanelWidths w = DefaultWidths();
  const std::int32_t full = FullWidth();
  struct Case {
    std::int32_t Width;
    std::uint32_t Hidden;
  } cases[] = {
      {full, 0},
      {full - 1, 1u << 13},
      {full - 101, 1u << 13},
      {full - 102, (1u << 13) | (1u << 12)},
      {0, (1u << 14) - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(HiddenStatusPanels(AllPanels, w, c.Width), c.Hidden) << c.Width;

  // A hidden panel of 0-13 that is not shown is not counted twice.
  EXPECT_EQ(HiddenStatusPanels(AllPanels & ~(1u << 13), w, full - 101), 0u);

  // Panels 14-18 end at the right edge whatever is hidden.
  const std::int32_t bar = 500;
  const std::uint32_t hidden = HiddenStatusPanels(AllPanels, w, bar);
  // The right group is placed from the bar's end: panel 18 ends at 500 and is 40 wide, so the
  // slider panel ends at 460 and, being 150 wide, starts at 310.
  EXPECT_EQ(StatusPanelRect(18, AllPanels, hidden, w, bar, 20).right, bar);
  const RECT zoomSlider = StatusPanelRect(17, AllPanels, hidden, w, bar, 20);
  EXPECT_EQ(zoomSlider.right, bar - 40);
  EXPECT_EQ(zoomSlider.right - zoomSlider.left, 150);
  // A right edge of 0 is how a panel without a rectangle is told, whether it is hidden or not
  // shown at all.
  EXPECT_EQ(StatusPanelRect(13, AllPanels, hidden, w, bar, 20).right, 0) << "hidden panels have no rectangle";
}

// Wide screens show more panels by default (the settings still decide).
TEST(StatusPanelsTest, WideScreensShowMorePanelsByDefault) {
  // The limits 1200 and 1400 belong to the wider set. The narrow mask has panels 0, 2, 4, 5, 6 and
  // 14 to 18; from 1200 on 1, 3 and 9 join, from 1400 on 11 and 12. Screens up to 2560 get no more
  // than that.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {
      {1024, 0x7C075}, {1199, 0x7C075}, {1200, 0x7C27F}, {1399, 0x7C27F}, {1400, 0x7DA7F}, {2560, 0x7DA7F}};
  for (const auto& [width, panels] : cases) EXPECT_EQ(DefaultStatusPanelsForWidth(width), panels) << width;
}

TEST(StatusPanelsTest, PanelsStartOnePixelApartFromTheLeftEdge) {
  const TPanelWidths w = DefaultWidths();
  const std::uint32_t shown = DefaultStatusPanels;  // 0, 2, 4, 5, 6, 14-18
  const RECT p0 = StatusPanelRect(0, shown, 0, w, 1000, 22);
  // Panel 0 covers x 0 to 39 and its separator is x 40, so panel 2 starts at 41. Panel 1 is not
  // shown and takes no room, not even a separator. Panel 2 is 40 wide too, which puts panel 4 at
  // 41 + 40 + 1 = 82.
  EXPECT_EQ(p0.left, 0);
  EXPECT_EQ(p0.right, 40);
  // The topmost pixel row of the bar belongs to no panel, which is why the hit test at y 0 below
  // finds none.
  EXPECT_EQ(p0.top, 1);
  EXPECT_EQ(p0.bottom, 22);
  EXPECT_EQ(StatusPanelRect(2, shown, 0, w, 1000, 22).left, 41);
  EXPECT_EQ(StatusPanelRect(4, shown, 0, w, 1000, 22).left, 82);
  EXPECT_EQ(StatusPanelRect(1, shown, 0, w, 1000, 22).right, 0);

  // The hit test answers the panel under the point and 255 on a separator.
  EXPECT_EQ(StatusPanelAt({10, 5}, shown, 0, w, 1000, 22), 0);
  // The right edge is exclusive: x 40 is already the separator, while x 999 is the last pixel of
  // panel 18 in a bar of 1000.
  EXPECT_EQ(StatusPanelAt({40, 5}, shown, 0, w, 1000, 22), NoStatusPanel);
  EXPECT_EQ(StatusPanelAt({999, 5}, shown, 0, w, 1000, 22), 18);
  EXPECT_EQ(StatusPanelAt({999, 0}, shown, 0, w, 1000, 22), NoStatusPanel);
}

TEST(StatusPanelsTest, TheZoomSliderMapsTheTrackTo10Through500) {
  const RECT panel{600, 1, 750, 22};
  const std::int32_t unit = 1;
  const TSliderRects r = StatusSliderRects(panel, 100, 13, unit, 6);
  // Both halves of the track have the same length in whole pixels, though they cover very
  // different ranges: 10 to 100 on the left, 100 to 500 on the right.
  const std::int32_t half = (r.Track.right - r.Track.left) / 2;
  const std::int32_t centre = r.Track.left + half;
  // Keeps the test points apart: the thumb at the centre must not reach the point near the track's
  // left end that is probed below.
  ASSERT_GT(half, 20);
  // The thumb sits at the centre at 100%, at the ends at 10% and 500%.
  EXPECT_EQ((r.Thumb.left + r.Thumb.right) / 2, centre);
  // The thumb's middle lies 2 pixels right of its left edge, so left + 2 is the position it marks.
  EXPECT_EQ((StatusSliderRects(panel, 10, 13, unit, 6).Thumb.left + 2), r.Track.left);
  // Measured as twice the half and not from Track.right, since halving an odd length loses a
  // pixel: for a track of 101 the half is 50 and the thumb stops at left + 100.
  EXPECT_EQ((StatusSliderRects(panel, 500, 13, unit, 6).Thumb.left + 2), r.Track.left + 2 * half);

  // Two pixels either side of the centre still give 100, so the normal zoom is easy to hit. Points
  // beyond the track give the limit on their side, as when a drag leaves it.
  struct Case {
    std::int32_t X, Zoom;
  } cases[] = {
      {centre, 100},           {centre - 2, 100}, {centre + 2, 100},   {r.Track.left - 30, 10},
      {r.Track.left, 10},      {r.Track.right + 30, 500},              {r.Track.right, 500},
  };
  for (const Case& c : cases) EXPECT_EQ(ZoomAtX(r, c.X, unit), c.Zoom) << c.X;
  // Left of the centre in steps of 5, right of it in steps of 10, growing with x.
  std::int32_t last = 0;
  // Starts and ends 5 pixels outside the track to take in the clamped ends. Since last starts at
  // 0, the first value passes, and from then on the zoom may stay the same from one pixel to the
  // next but not fall.
  for (std::int32_t x = r.Track.left - 5; x <= r.Track.right + 5; ++x) {
    const std::int32_t z = ZoomAtX(r, x, unit);
    EXPECT_EQ(z % (z <= 100 ? 5 : 10), 0) << x;
    EXPECT_GE(z, last) << x;
    last = z;
  }
  // The parts under the mouse.
  EXPECT_EQ(StatusSliderPartAt(r, {r.ZoomOut.left + 1, r.ZoomOut.top + 1}), spZoomOut);
  EXPECT_EQ(StatusSliderPartAt(r, {r.ZoomIn.right - 1, r.ZoomIn.top + 1}), spZoomIn);
  // The rectangles were made for 100%, so the thumb is at the centre and lies over the track; the
  // thumb has to win there.
  EXPECT_EQ(StatusSliderPartAt(r, {centre, r.ZoomOut.top + 1}), spThumb);
  EXPECT_EQ(StatusSliderPartAt(r, {r.Track.left + 2, r.ZoomOut.top + 1}), spTrack);
  EXPECT_EQ(StatusSliderPartAt(r, {panel.left + 1, r.ZoomOut.top + 1}), spNone);
}

// A step at a limit returns the limit itself, so a button that is held down can go on repeating
// the call without harm.
TEST(StatusPanelsTest, HeldZoomButtonsStopAtTheLimits) {
  std::int32_t zoom = 480;
  zoom = SteppedZoom(zoom, true);
  EXPECT_EQ(zoom, 490);
  zoom = SteppedZoom(zoom, true);
  EXPECT_EQ(zoom, 500);
  EXPECT_EQ(SteppedZoom(zoom, true), 500);
  EXPECT_EQ(SteppedZoom(15, false), 10);
  EXPECT_EQ(SteppedZoom(10, false), 10);
}

// Panel 0 leads to "Section" only when the flag is set and there is more than one section; one of
// the two is not enough. Panel 1 answers "Section" even with the flag off and a single section.
TEST(StatusPanelsTest, PanelZeroGoesToThePageInAOneSectionDocument) {
  EXPECT_STREQ(StatusGoToPlace(0, false, 1), "Page");
  EXPECT_STREQ(StatusGoToPlace(0, true, 1), "Page");
  EXPECT_STREQ(StatusGoToPlace(0, true, 3), "Section");
  EXPECT_STREQ(StatusGoToPlace(0, false, 3), "Page");
  EXPECT_STREQ(StatusGoToPlace(1, false, 1), "Section");
}

// SetPosition answers whether the number of lit cells has changed, which tells the caller to
// repaint. With a range of 1000 the first cell lights at 25, yet 60 lights no second one, so the
// cells do not come in even steps of 25.
TEST(StatusPanelsTest, ProgressRepaintsOnlyWhenALitCellChanges) {
  TStatusProgress p;
  p.Minimum = 0;
  p.Maximum = 1000;
  EXPECT_FALSE(p.SetPosition(0));
  EXPECT_FALSE(p.SetPosition(24));  // still no cell lit
  EXPECT_TRUE(p.SetPosition(25));
  EXPECT_FALSE(p.SetPosition(25));
  EXPECT_FALSE(p.SetPosition(60));
  EXPECT_TRUE(p.SetPosition(5000));  // clamped to the maximum
  // Position holds the clamped value, not the 5000 or -5 passed in.
  EXPECT_EQ(p.Position, 1000);
  EXPECT_EQ(p.LitCells(), ProgressCells);
  EXPECT_TRUE(p.SetPosition(-5));
  EXPECT_EQ(p.Position, 0);
  // A range that does not start at 0 never lights more than all cells.
  TStatusProgress q;
  q.Minimum = 100;
  q.Maximum = 200;
  // Set directly so that the bar starts at its own minimum; the lit part is then measured from
  // 100, not from 0.
  q.Position = 100;
  q.SetPosition(200);
  EXPECT_EQ(q.LitCells(), ProgressCells);
  // An empty range lights nothing.
  TStatusProgress e;
  // Maximum minus Minimum is 0 here, so a share of the range cannot be computed by dividing; the
  // answer has to be 0 cells.
  e.Minimum = e.Maximum = 7;
  e.Position = 7;
  EXPECT_EQ(e.LitCells(), 0);
}

// The facts are changed step by step and carry over, so each group of checks builds on the fields
// set before it.
TEST(StatusPanelsTest, PanelTexts) {
  TStatusFacts f;
  f.HasDocument = true;
  // Already counted from 1, unlike Offset, which is 6 here and shown as "Col 7".
  f.CaretPage = 1;
  f.PageCount = 3;
  f.Unit = 1;  // inches
  // In twips, 1440 to the inch, hence "At 1\"".
  f.LineTop = 1440;
  f.LineOnPage = 4;
  f.LineInDocument = 40;
  f.Offset = 6;
  f.CharsNoSpaces = 1234567;
  f.Words = 12;
  f.Zoom = 150;
  EXPECT_EQ(StatusPanelText(0, f), "Page 1/3   Sec 1/1");
  EXPECT_EQ(StatusPanelText(1, f), "At 1\"  Line 4  Col 7");
  EXPECT_EQ(StatusPanelText(3, f), "Ins");
  EXPECT_EQ(StatusPanelText(2, f), "");
  // Thousands are set apart by spaces, in the character count as in the file size further down.
  EXPECT_EQ(StatusPanelText(7, f), "Chars: 1 234 567");
  EXPECT_EQ(StatusPanelText(9, f), "Words: 12");
  EXPECT_EQ(StatusPanelText(10, f), "") << "no file";
  EXPECT_EQ(StatusPanelText(18, f), "150%");
  EXPECT_EQ(StatusPanelText(13, f), "") << "no target";

  // Pagination beyond 1000 pages.
  f.CaretPage = 12;
  // The open count replaces PageCount, which is still 3 here, by "1000+".
  f.PageCountOpen = true;
  EXPECT_EQ(StatusPanelText(0, f), "Page 12/1000+    Sec 1/1");

  // The draft views.
  f.ViewMode = 1;
  f.SectionCount = 2;
  EXPECT_EQ(StatusPanelText(0, f), "Sec 1/2");
  EXPECT_EQ(StatusPanelText(1, f), "Line 40   Col 7");

  f.Modified = true;
  f.Overwrite = true;
  // Without this flag the size panel stays empty whatever FileSize holds.
  f.HasFile = true;
  f.FileSize = 20480;
  EXPECT_EQ(StatusPanelText(2, f), "Modified");
  EXPECT_EQ(StatusPanelText(3, f), "Ovr");
  EXPECT_EQ(StatusPanelText(10, f), "20 480 bytes");

  // No document: no text at all.
  EXPECT_EQ(StatusPanelText(3, TStatusFacts{}), "");
}

// The speed is characters times 60000 divided by the milliseconds: 500 in 15000 ms make 2000 a
// minute. It is left blank below 15 seconds or when nothing was typed. The time is cut to whole
// seconds, so 14999 ms show as 14; 3723000 ms are 3600 + 120 + 3 seconds, 01:02:03.
TEST(StatusPanelsTest, WritingTimeSpeedAndTarget) {
  TStatusFacts f;
  f.HasDocument = true;
  struct Case {
    std::int64_t TimeMs, Chars;
    const char* Time;
    const char* Speed;
  } cases[] = {
      {14999, 500, "00:00:14", ""},
      {15000, 500, "00:00:15", "2000 chars/min"},
      {15000, 0, "00:00:15", ""},
      {3723000, 0, "01:02:03", ""},
      // Ten million characters in ten minutes: far beyond 32-bit products.
      {600000, 10000000, "00:10:00", "1000000 chars/min"},
  };
  for (const Case& c : cases) {
    f.WritingTimeMs = c.TimeMs;
    f.CharsTyped = c.Chars;
    EXPECT_EQ(StatusPanelText(11, f), c.Time);
    EXPECT_EQ(StatusPanelText(12, f), c.Speed) << c.TimeMs << " " << c.Chars;
  }

  // Kind 1 counts words, kind 2 characters. Progress is held between 0 and the target for display:
  // -30 shows as 0 and a huge value as 500 of 500.
  f.TargetKind = 1;
  f.Target = 500;
  f.TargetProgress = 120;
  EXPECT_EQ(StatusPanelText(13, f), "   120 of 500 words   ");
  f.TargetProgress = -30;
  EXPECT_EQ(StatusPanelText(13, f), "   0 of 500 words   ");
  f.TargetKind = 2;
  f.TargetProgress = 0x7FFFFFFF;  // reached
  EXPECT_EQ(StatusPanelText(13, f), "   500 of 500 chars   ");
}

TEST(StatusPanelsTest, EachPanelHasItsHint) {
  // Default facts first: no bookmarks, nothing modified, no speed to show. The second half sets
  // them and expects the same panels to answer differently.
  THintFacts h;
  struct Case {
    int Panel;
    const char* Hint;
  } plain[] = {
      {0, "Caret position in document.\r\rClick to go to another document location."},
      {1, "Caret position in document.\r\rClick to go to another document location."},
      {2, "Modified/Unmodified"},
      {3, "Insert/Overwrite mode.\r\rClick to toggle."},
      {4, ""},
      {5, "Current language.\r\rClick to change.\r\rRight-click for options."},
      {6, "Automatic spellchecking disabled.\r\rRight-click for options."},
      {7, "Number of characters (without spaces) in document.\r\rClick to open the dialog with detailed statistics."},
      {8, "Number of characters (with spaces) in document.\r\rClick to open the dialog with detailed statistics."},
      {9, "Number of words in document.\r\rClick to open the dialog with detailed statistics."},
      {10, "Document file size.\r\rClick to open the dialog with detailed statistics."},
      {11, "Writing time (Hours:Minutes:Seconds).\r\rRight-click for options."},
      {12, "Writing speed.\r\rType more text to make this information available.\r\rRight-click for options."},
      {13, "Writing target.\r\rClick to specify the amount of words or characters that you want to add to this "
           "document."},
      {17, ""},
      {18, "Zoom level.\r\rClick to open the Zoom dialog."},
  };
  for (const Case& c : plain) EXPECT_EQ(StatusPanelHint(c.Panel, h), c.Hint) << c.Panel;

  h.HasBookmarks = true;
  h.Modified = true;
  // Says what the numbers were counted over: 2 gives the wording for a selection, 1, set further
  // down, that for several selected documents.
  h.CountSource = 2;
  h.SpeedShown = true;
  h.TargetNegative = true;
  h.SpellState = 5;
  EXPECT_EQ(StatusPanelHint(0, h),
            "Caret position in document.\r\rClick to go to another document location.\r\rRight-click to go to a "
            "bookmarked location.");
  EXPECT_EQ(StatusPanelHint(2, h), "Modified/Unmodified.\r\rClick to save changes.");
  EXPECT_EQ(StatusPanelHint(6, h), "Automatic spellchecking in progress.\r\rRight-click for options.");
  EXPECT_EQ(StatusPanelHint(9, h), "Number of words in selection.\r\rClick to open the dialog with detailed statistics.");
  EXPECT_EQ(StatusPanelHint(12, h), "Writing speed.\r\rRight-click for options.");
  EXPECT_NE(StatusPanelHint(13, h).find("you removed more text than added."), std::string::npos);
  // Exclusion goes before the state: SpellState is still 5, yet the hint is empty.
  h.SpellExcluded = true;
  EXPECT_EQ(StatusPanelHint(6, h), "");
  h.CountSource = 1;
  EXPECT_EQ(StatusPanelHint(10, h), "Combined file size of selected documents.\r\rClick to open the dialog with detailed statistics.");

  // The status icons answer by the slot under the mouse among the icons shown.
  h.Restored = true;
  h.Encrypted = true;
  // Slots count only the icons shown. With two of them, slot 0 is the restored mark, slot 1 the
  // encrypted one, and slot 2 lies past the end and has no hint.
  h.IconSlot = 0;
  EXPECT_EQ(StatusPanelHint(4, h), "Restored from Safe Copy");
  h.IconSlot = 1;
  EXPECT_EQ(StatusPanelHint(4, h), "Encrypted");
  h.IconSlot = 2;
  EXPECT_EQ(StatusPanelHint(4, h), "");

  // The slider's parts.
  const std::pair<TSliderPart, const char*> slider[] = {
      {spZoomOut, "Zoom out"}, {spZoomIn, "Zoom in"}, {spThumb, "Zoom"}, {spTrack, "Zoom 250%"}};
  // Only the track names this value; over the buttons and the thumb the hint is fixed.
  h.ZoomAtMouse = 250;
  for (const auto& [part, text] : slider) {
    h.SliderPart = part;
    EXPECT_EQ(StatusPanelHint(17, h), text);
  }
  h.CommandHint = "Print Layout View (Ctrl+Alt+P)";
  EXPECT_EQ(StatusPanelHint(16, h), "Print Layout View (Ctrl+Alt+P)");
}

// Bookmarks matter for panels 0 and 1 and languages for panel 5 alone: panel 0 without bookmarks
// gets the general menu though there are languages. Panels 11 and 12 ignore the flags, and a click
// outside the panels gets the general menu too.
TEST(StatusPanelsTest, ARightClickOpensThePanelsPopup) {
  struct Case {
    std::uint8_t Panel;
    bool Bookmarks, Languages, SpellExcluded;
    TStatusPopupKind Kind;
    std::string Menu;
  } cases[] = {
      {0, true, true, false, TStatusPopupKind::Bookmarks, ""},
      {1, true, false, false, TStatusPopupKind::Bookmarks, ""},
      {0, false, true, false, TStatusPopupKind::Menu, "STATBAR"},
      {5, false, true, false, TStatusPopupKind::Languages, ""},
      {5, false, false, false, TStatusPopupKind::Menu, "STATBAR"},
      {6, false, false, false, TStatusPopupKind::Menu, "STATBAR_SPLCHCK"},
      {6, false, false, true, TStatusPopupKind::Menu, "STATBAR"},
      {11, false, false, false, TStatusPopupKind::Menu, "STATBAR_WRITINGDATA"},
      {12, true, true, false, TStatusPopupKind::Menu, "STATBAR_WRITINGDATA"},
      {18, true, true, false, TStatusPopupKind::Menu, "STATBAR"},
      {NoStatusPanel, false, false, false, TStatusPopupKind::Menu, "STATBAR"},
  };
  for (const Case& c : cases) {
    const TStatusPopup p = StatusPopupFor(c.Panel, c.Bookmarks, c.Languages, c.SpellExcluded);
    EXPECT_EQ(p.Kind, c.Kind) << int(c.Panel);
    EXPECT_EQ(std::string(p.Menu), c.Menu) << int(c.Panel);
  }
}

TEST(StatusPanelsTest, TheContextMessageCountsTheInstancesWithItsLinks) {
  // An octal escape takes at most three digits, so \0022 is the character \002 followed by the
  // digit 2. A link is written as \001\002, its number, \003, its text and \001. Links 2 to 4
  // stand here; link 1 is the count itself.
  const std::string links = "        \001\0022\003[\f...\f]\001   \001\0023\003[\f?\f]\001   \001\0024\003[\fX\f]\001";
  struct TCase {
    // In order: search running, search done, instances found, steps taken, header or footer
    // active. The steps change the text only during the search: 9 of them leave the finished
    // message for 12345 as it is.
    TContextPanelFacts Facts;
    std::string Message;  // without the three links that follow every message
  } cases[] = {
      {{}, ""},
      {{false, true, 0, 0, false}, ""},
      {{false, true, 1, 0, false}, "The document contains \f1\f instance of the selected text."},
      {{false, true, 12345, 9, false},
       "The document contains \001\0021\003\f" + FormatWithThousands(12345) + "\f instances\001 of the selected text."},
      {{false, true, 3, 0, true}, "The active header/footer contains \001\0021\003\f3\f instances\001 of the selected text."},
      // While the search runs the count is no link, and after two steps its end moves.
      {{true, false, 4, 2, false}, "The document contains \f4\f instances of the selected text."},
      {{true, false, 4, 5, false}, "The document contains \f4.. \f instances of the selected text."},
  };
  for (const TCase& c : cases) {
    // With no message there are no links either; the expected text is wholly empty, not the links
    // alone.
    const std::string got = StatusContextMessage(c.Facts);
    EXPECT_EQ(got, c.Message.empty() ? "" : c.Message + links) << c.Message;
  }
}

TEST(StatusPanelsTest, TheContextPanelFillsTheGapOrMovesLeftOverThePanels) {
  // Panels left at zero count as absent, as they do in the layout. The four that are set leave a
  // gap from 200 to 500 between panels 9 and 17.
  std::array<RECT, StatusPanelCount> panels{};
  panels[0] = RECT{0, 0, 100, 20};
  panels[9] = RECT{100, 0, 200, 20};
  panels[17] = RECT{500, 0, 600, 20};
  panels[18] = RECT{600, 0, 650, 20};
  // The panel tries its places in turn. Up to 300 wide it starts at 200. At 400 it ends at 500 and
  // so starts at 100. At 640 that would start below 0, so it ends at 650 and starts at 10. At 700
  // it is wider than the bar and is cut to it.
  struct TCase {
    std::int32_t Width;
    RECT Expected;
  } cases[] = {
      {250, RECT{200, 0, 450, 20}},  // in the gap after panel 9
      {300, RECT{200, 0, 500, 20}},  // exactly the gap
      {400, RECT{100, 0, 500, 20}},  // ends before panel 17, over panel 9
      {640, RECT{10, 0, 650, 20}},   // ends at the bar's end
      {700, RECT{0, 0, 650, 20}},    // nothing fits: the whole bar
  };
  for (const TCase& c : cases) {
    const RECT r = StatusContextRect(panels, c.Width, 650, 0, 20);
    // Only the horizontal edges are compared; top and bottom are not checked.
    EXPECT_TRUE(r.left == c.Expected.left && r.right == c.Expected.right) << c.Width << ": " << r.left << "-" << r.right;
  }
}
