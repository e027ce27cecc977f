// The status bar's panel geometry, zoom slider, progress cells, texts and hints.
#include "ui/shell/StatusPanels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/text/Units.h"
#include "core/texts/UITexts.h"
#include "core/utils/Utils.h"

// Works out where everything on the status bar lies and what each panel says, and draws nothing
// itself. The set of shown panels and their widths goes first through HiddenStatusPanels, whose
// result StatusPanelRect and StatusPanelAt take, so that drawing and mouse hits can agree. The
// slider's rectangles are built from its panel's rectangle and then serve to find the part under
// the mouse and to turn a position back into a zoom. Texts, hints and popups are chosen by panel
// number, so renumbering a panel means changing those switches together with this table and the
// bit masks.
const std::array<std::int32_t, StatusPanelCount> StatusPanelDefaultWidths = {
    40, 40, 40, 20, 53, 50, 33, 30, 30, 30, 30, 50, 50, 100, 24, 24, 24, 150, 40};

namespace {

bool Has(std::uint32_t Set, int I) { return (Set >> I) & 1u; }

// A panel's share of the bar: its width and, left of the right group, the separator.
std::int32_t Extent(int I, const TPanelWidths& W) { return W[I] + (I < FirstRightPanel + 1 ? 1 : 0); }

// The arguments pass through C varargs: they must match the pattern's types, and strings go in as
// c_str(). Output beyond 159 characters is cut off.
std::string Format(const char* Pattern, auto... Args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, Pattern, Args...);
  return buf;
}

// Rounds to the nearest multiple of Step, halves upward: with Step 10, 304 gives 300 and 305 gives
// 310. V must not be negative, because the remainder would then be negative too.
std::int32_t RoundToStep(std::int32_t V, std::int32_t Step) {
  const std::int32_t r = V % Step;
  return r * 2 >= Step ? V - r + Step : V - r;
}

}  // namespace

std::uint32_t DefaultStatusPanelsForWidth(std::int32_t Width) {
  std::uint32_t panels = DefaultStatusPanels;
  if (Width >= 1200) panels |= 0x2 | 0x8 | 0x200;
  if (Width >= 1400) panels |= 0x800 | 0x1000;
  return panels;
}

// Drops left panels from the highest number down until the rest fits. With the default panels and
// widths the sum is 484; on a bar of 400, panel 6 goes (450), then panel 5 (399), and the result
// is 0x60. If the right group alone is too wide, the left panels are all hidden and the sum still
// exceeds the bar.
std::uint32_t HiddenStatusPanels(std::uint32_t Shown, const TPanelWidths& Widths, std::int32_t BarWidth) {
  std::int64_t sum = 0;
  for (int i = 0; i < StatusPanelCount; ++i)
    if (Has(Shown, i)) sum += Extent(i, Widths);
  std::uint32_t hidden = 0;
  for (int i = FirstRightPanel - 1; i >= 0 && sum > BarWidth; --i) {
    if (!Has(Shown, i)) continue;
    hidden |= 1u << i;
    // Takes back exactly what Extent added for a panel below 14; the two must change together.
    sum -= Widths[i] + 1;
  }
  return hidden;
}

// Walks the visible panels once to find both the panel's left edge and the total width. With the
// default panels and widths, panel 14 starts at 221 and the panels end at 483; on a bar of 600 the
// right group moves by 117, so panel 14 starts at 338 and panel 18 ends at 600.
RECT StatusPanelRect(int Panel, std::uint32_t Shown, std::uint32_t Hidden, const TPanelWidths& Widths,
                     std::int32_t BarWidth, std::int32_t BarHeight) {
  const std::uint32_t visible = Shown & ~Hidden;
  if (Panel < 0 || Panel >= StatusPanelCount || !Has(visible, Panel)) return RECT{0, 0, 0, 0};
  // Starting at -1 puts the first left panel at 0, since its separator pixel is added before its
  // position is taken.
  std::int32_t x = -1, left = 0;
  for (int i = 0; i < StatusPanelCount; ++i) {
    if (!Has(visible, i)) continue;
    // Panels 0-14 have a separator pixel before them, as in Extent; 15-18 follow without a gap.
    if (i <= FirstRightPanel) ++x;
    if (i == Panel) left = x;
    x += Widths[i];
  }
  // The right group moves over by the free width so that it ends at the right edge.
  if (Panel >= FirstRightPanel) left += std::max<std::int32_t>(BarWidth - x, 0);
  return RECT{left, 1, left + Widths[Panel], BarHeight};
}

// Right and bottom edges are exclusive, so a point on a separator pixel or in the free space
// before the right group belongs to no panel.
std::uint8_t StatusPanelAt(POINT P, std::uint32_t Shown, std::uint32_t Hidden, const TPanelWidths& Widths,
                           std::int32_t BarWidth, std::int32_t BarHeight) {
  for (int i = StatusPanelCount - 1; i >= 0; --i) {
    const RECT r = StatusPanelRect(i, Shown, Hidden, Widths, BarWidth, BarHeight);
    if (r.right > r.left && P.x >= r.left && P.x < r.right && P.y >= r.top && P.y < r.bottom)
      return static_cast<std::uint8_t>(i);
  }
  return NoStatusPanel;
}

TSliderRects StatusSliderRects(const RECT& Panel, std::int32_t Zoom, std::int32_t LineHeight, std::int32_t Unit,
                               std::int32_t Inset) {
  std::int32_t b = LineHeight + 2 * Unit;
  // Keeps b - Unit even, so that a mark Unit thick can sit exactly in the middle of the square
  // button. With Unit 1, a line height of 14 gives 16, raised to 17.
  if ((b & 1) != (Unit & 1)) ++b;
  const std::int32_t top = Panel.top + (Panel.bottom - Panel.top - b) / 2;
  TSliderRects r;
  r.ZoomOut = RECT{Panel.left + Inset, top, Panel.left + Inset + b, top + b};
  r.ZoomIn = RECT{Panel.right - Inset - b, top, Panel.right - Inset, top + b};
  // The gap of 4 units leaves room for the half of the thumb, 2 units, that sticks out beyond the
  // track at either end of the range.
  r.Track = RECT{r.ZoomOut.right + 4 * Unit, top + 3 * Unit, r.ZoomIn.left - 4 * Unit, top + b - 3 * Unit};
  const std::int32_t half = (r.Track.right - r.Track.left) / 2;
  // Each half of the track has its own scale, and both meet at 100 in the centre. With half = 90,
  // zoom 55 lies 45 pixels from the track's left end and zoom 300 lies 135 pixels from it.
  const std::int32_t centre = r.Track.left + half +
                              (Zoom >= 100 ? MulDiv(half, Zoom - 100, 400) : MulDiv(half, Zoom - 10, 90) - half);
  r.Thumb = RECT{centre - 2 * Unit, top, centre + 2 * Unit, top + b};
  return r;
}

TSliderPart StatusSliderPartAt(const TSliderRects& R, POINT P) {
  auto in = [&](const RECT& Rc) { return P.x >= Rc.left && P.x < Rc.right && P.y >= Rc.top && P.y < Rc.bottom; };
  if (in(R.ZoomOut)) return spZoomOut;
  if (in(R.ZoomIn)) return spZoomIn;
  if (in(R.Thumb)) return spThumb;
  // The track answers over the buttons' height so that a thin track is easy to hit.
  if (P.x >= R.Track.left && P.x < R.Track.right && P.y >= R.ZoomOut.top && P.y < R.ZoomOut.bottom) return spTrack;
  return spNone;
}

// The inverse of the thumb placement in StatusSliderRects, apart from rounding. With half = 90, a
// point 43 pixels into the track gives 53, rounded to 55; one at 135 gives 304, rounded to 300.
std::int32_t ZoomAtX(const TSliderRects& R, std::int32_t X, std::int32_t Unit) {
  const std::int32_t half = (R.Track.right - R.Track.left) / 2;
  // A panel too narrow for a track would otherwise lead to a division by zero below.
  if (half <= 0) return 100;
  const std::int32_t rel = X - R.Track.left;
  // Within half a thumb's width of the centre the zoom snaps to 100, which would be hard to hit
  // exactly.
  if (std::abs(rel - half) <= 2 * Unit) return 100;
  if (rel < half) return RoundToStep(std::max(ZoomSliderMin, MulDiv(rel, 90, half) + 10), 5);
  // The track's right edge is exclusive; the + 1 lets its last pixel still reach 500.
  return RoundToStep(std::min(ZoomSliderMax, MulDiv(rel - half + 1, 400, half) + 100), 10);
}

// Adds or takes 10 without aligning to a multiple: 95 goes to 105, while 495 stops at 500.
std::int32_t SteppedZoom(std::int32_t Zoom, bool ZoomIn) {
  return ZoomIn ? std::min(ZoomSliderMax, Zoom + 10) : std::max(ZoomSliderMin, Zoom - 10);
}

const char* StatusGoToPlace(std::uint8_t ViewMode, bool RightHalf, std::int32_t SectionCount) {
  return ViewMode != 0 || (RightHalf && SectionCount > 1) ? "Section" : "Page";
}

// MulDiv rounds to the nearest cell, so in the range 0-100 the first cell lights at 3 and the last
// already at 98. An empty or reversed range lights none, which also avoids dividing by zero.
std::int32_t TStatusProgress::LitCells() const {
  if (Maximum <= Minimum) return 0;
  return std::clamp(MulDiv(Position - Minimum, ProgressCells, Maximum - Minimum), 0, ProgressCells);
}

bool TStatusProgress::SetPosition(std::int32_t NewPosition) {
  // Ordering the two bounds first keeps std::clamp valid even when Maximum lies below Minimum.
  NewPosition = std::clamp(NewPosition, std::min(Minimum, Maximum), std::max(Minimum, Maximum));
  if (NewPosition == Position) return false;
  // Has to be counted before Position changes. From 3 to 7 one cell stays lit and no repaint is
  // needed, though the position is stored; at 8 the second one lights.
  const std::int32_t before = LitCells();
  Position = NewPosition;
  return LitCells() != before;
}

std::string StatusPanelText(int Panel, const TStatusFacts& F) {
  if (!F.HasDocument) return {};
  const bool layout = F.ViewMode == 0;
  switch (Panel) {
    case 0: {
      if (!layout) return Format("Sec %d/%d", F.CaretSection, F.SectionCount);
      const std::string pages = F.PageCountOpen ? std::string("1000+ ") : std::to_string(F.PageCount);
      return Format("Page %d/%s   Sec %d/%d", F.CaretPage, pages.c_str(), F.CaretSection, F.SectionCount);
    }
    case 1:
      if (!layout) return Format("Line %d   Col %d", F.LineInDocument, F.Offset + 1);
      return Format("At %s  Line %d  Col %d", FormatTwips(F.LineTop, F.Unit).c_str(), F.LineOnPage, F.Offset + 1);
    case 2: return F.Modified ? "Modified" : "";
    case 3: return std::string(InsOvrStatusTexts[F.Overwrite ? 1 : 0]);
    case 5: return F.Language;
    case 7: return "Chars: " + FormatWithThousands(F.CharsNoSpaces);
    case 8: return "Chars: " + FormatWithThousands(F.CharsWithSpaces);
    case 9: return "Words: " + FormatWithThousands(F.Words);
    case 10: return F.HasFile ? FormatWithThousands(F.FileSize) + " bytes" : "";
    case 11: {
      // A negative time counts as zero. Hours are not wrapped into days: 3,725,000 ms shows as
      // 01:02:05, and 100 hours take three digits.
      const std::int64_t s = std::max<std::int64_t>(F.WritingTimeMs, 0) / 1000;
      return Format("%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                    static_cast<long long>(s % 60));
    }
    case 12:
      // In 64 bits: characters x 60000 leaves 32 bits after some 35,800 characters.
      if (F.CharsTyped <= 0 || F.WritingTimeMs < 15000) return {};
      // The 15-second minimum above also keeps the divisor from being zero. 300 characters in
      // 90,000 ms give 200.
      return Format("%lld chars/min", static_cast<long long>(F.CharsTyped * 60000 / F.WritingTimeMs));
    case 13: {
      if (F.TargetKind == 0) return {};
      // The count shown stays between 0 and the target: for a target of 500, progress 620 shows
      // 500 and -30 shows 0.
      const std::int32_t shown = F.TargetProgress >= F.Target ? F.Target : std::max(F.TargetProgress, 0);
      return Format(F.TargetKind == 1 ? "   %d of %d words   " : "   %d of %d chars   ", shown, F.Target);
    }
    case 18: return std::to_string(F.Zoom) + "%";
    default: return {};
  }
}

std::string StatusPanelHint(int Panel, const THintFacts& F) {
  // Opens with the period that ends the text before it, so the count and file size hints must come
  // without one.
  static const char* const clickStats = ".\r\rClick to open the dialog with detailed statistics.";
  switch (Panel) {
    case 0:
    case 1:
      return std::string("Caret position in document.\r\rClick to go to another document location.") +
             (F.HasBookmarks ? "\r\rRight-click to go to a bookmarked location." : "");
    case 2: return std::string("Modified/Unmodified") + (F.Modified ? ".\r\rClick to save changes." : "");
    case 3: return "Insert/Overwrite mode.\r\rClick to toggle.";
    case 4: {
      const std::pair<bool, const char*> icons[] = {
          {F.SafeCopy, "Safe Copy created"}, {F.Restored, "Restored from Safe Copy"}, {F.Encrypted, "Encrypted"}};
      // The slot advances only past icons that are shown. With Restored and Encrypted set, slot 0
      // is Restored and slot 1 Encrypted. The order must match StatusIconGlyphs, or the hint would
      // describe the wrong icon.
      std::int32_t slot = 0;
      for (const auto& [shown, text] : icons)
        if (shown && slot++ == F.IconSlot) return text;
      return {};
    }
    case 5: return "Current language.\r\rClick to change.\r\rRight-click for options.";
    case 6: {
      if (F.SpellExcluded) return {};
      static const char* const states[] = {
          "Automatic spellchecking disabled",
          "Click to start automatic spellchecking",
          "Automatic spellchecking complete. No misspelling to report",
          "Automatic spellchecking complete. Some words have no identifiable language (<none> marking)\ror belong "
          "to a language with no installed spellchecker.\r\rClick to move on to the next item",
          "Automatic spellchecking complete. Potential misspellings detected.\r\rClick to move on to the next item",
          "Automatic spellchecking in progress"};
      // States above 5 are read as 5, as in SpellStatusGlyph, so that the index stays inside the
      // table.
      return std::string(states[std::min<std::uint8_t>(F.SpellState, 5)]) + ".\r\rRight-click for options.";
    }
    case 7:
    case 8:
    case 9: {
      const auto& hints = Panel == 7 ? CharsNoSpacesHints : Panel == 8 ? CharsWithSpacesHints : WordCountHints;
      return std::string(hints[std::min<std::uint8_t>(F.CountSource, 2)]) + clickStats;
    }
    case 10:
      // Only selected documents have a text of their own here; a selection shares the document's.
      return std::string(FileSizeHints[F.CountSource == 1 ? 1 : 0]) + clickStats;
    case 11: return "Writing time (Hours:Minutes:Seconds).\r\rRight-click for options.";
    case 12:
      return std::string("Writing speed") +
             (F.SpeedShown ? "" : ".\r\rType more text to make this information available") +
             ".\r\rRight-click for options.";
    case 13:
      return std::string("Writing target.\r\rClick to specify the amount of words or characters that you want to add "
                         "to this document.") +
             (F.TargetNegative ? "\r\rNote: after setting the writing target, you removed more text than added." : "");
    case 14:
    case 15:
    case 16: return F.CommandHint;
    case 17:
      switch (F.SliderPart) {
        case spZoomOut: return "Zoom out";
        case spZoomIn: return "Zoom in";
        case spThumb: return "Zoom";
        case spTrack: return Format("Zoom %d%%", F.ZoomAtMouse);
        default: return {};
      }
    case 18: return "Zoom level.\r\rClick to open the Zoom dialog.";
    default: return {};
  }
}

// A panel whose condition fails, such as panel 0 without bookmarks, matches no later branch and
// keeps the general menu. So does NoStatusPanel.
TStatusPopup StatusPopupFor(std::uint8_t Panel, bool HasBookmarks, bool HasLanguages, bool SpellExcluded) {
  TStatusPopup p;
  if (Panel <= 1 && HasBookmarks) p.Kind = TStatusPopupKind::Bookmarks;
  else if (Panel == 5 && HasLanguages) p.Kind = TStatusPopupKind::Languages;
  else if (Panel == 6 && !SpellExcluded) p.Menu = "STATBAR_SPLCHCK";
  else if (Panel == 11 || Panel == 12) p.Menu = "STATBAR_WRITINGDATA";
  // Menu names a resource only when Kind is Menu; a caller has to look at Kind first.
  if (p.Kind != TStatusPopupKind::Menu) p.Menu = "";
  return p;
}

std::string StatusContextMessage(const TContextPanelFacts& F) {
  if (!F.Scanning && !(F.Finished && F.Count >= 1)) return {};
  const char* where = F.HeaderFooter ? "The active header/footer contains " : "The document contains ";
  std::string text = where;
  const std::string count = FormatWithThousands(F.Count);
  if (F.Finished && F.Count == 1) {
    text += "\f1\f instance of the selected text.";
  } else {
    // While the search runs the count's end moves, after its first two steps.
    static const char* const frames[4] = {"...", ".. ", ".  ", "   "};
    // Each frame is three characters long, so the message keeps its length while the dots move:
    // step 4 shows three dots, step 5 two, step 6 one and step 7 none.
    const std::string moving = F.Scanning && F.Steps > 2 ? frames[F.Steps % 4] : "";
    // The count becomes a link only once the search has finished. An octal escape ends after three
    // digits, so \0021 is the byte 2 followed by the character 1.
    const std::string open = F.Finished ? "\001\0021\003" : "", close = F.Finished ? "\001" : "";
    text += open + "\f" + count + moving + "\f instances" + close + " of the selected text.";
  }
  text += "        \001\0022\003[\f...\f]\001   \001\0023\003[\f?\f]\001   \001\0024\003[\fX\f]\001";
  return text;
}

// Tries the gap between the groups first. For a width of 300 with the left panels ending at 220
// and panel 14 starting at 338, the gap of 118 is too small, so the panel goes to 38-338, over
// left panels.
RECT StatusContextRect(const std::array<RECT, StatusPanelCount>& Panels, std::int32_t Width, std::int32_t Right,
                       std::int32_t Top, std::int32_t Bottom) {
  auto shown = [&](int I) { return Panels[static_cast<std::size_t>(I)].right > Panels[static_cast<std::size_t>(I)].left; };
  std::int32_t left = 0;
  for (int i = 0; i <= 13; ++i)
    if (shown(i)) left = std::max(left, static_cast<std::int32_t>(Panels[static_cast<std::size_t>(i)].right));
  std::vector<std::int32_t> ends;
  for (int i = 14; i < StatusPanelCount; ++i)
    if (shown(i)) ends.push_back(Panels[static_cast<std::size_t>(i)].left);
  // The bar's end closes the list, so front() is valid even when no right panel is shown.
  ends.push_back(Right);
  if (ends.front() - left >= Width) return RECT{left, Top, left + Width, Bottom};
  // The ends rise from left to right, so the first one with enough room covers the fewest right
  // panels.
  for (std::int32_t end : ends)
    if (end - Width >= 0) return RECT{end - Width, Top, end, Bottom};
  return RECT{0, Top, Right, Bottom};
}

// The position in the result is the icon's slot, so a missing icon moves the later ones left.
std::vector<int> StatusIconGlyphs(const TStatusIcons& Icons) {
  std::vector<int> glyphs;
  if (Icons.SafeCopy) glyphs.push_back(10);
  if (Icons.Restored) glyphs.push_back(11);
  if (Icons.Encrypted) glyphs.push_back(12);
  return glyphs;
}

// States 0-4 give glyphs 21-25. State 5 takes 26-31 by cycle, so cycle 3 gives 29.
int SpellStatusGlyph(const TSpellSnapshot& Spelling) {
  if (Spelling.Excluded) return -1;
  const int state = std::min<int>(Spelling.State, 5);
  return 21 + state + (state == 5 ? std::clamp(Spelling.Cycle, 0, 5) : 0);
}
