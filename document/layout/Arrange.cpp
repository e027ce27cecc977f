// Page arrangement: the laid-out pages in rows on the view surface (zoomed
// pixels), estimates for the pages not laid out yet, the scroll extent, the
// visible pages and view scrolling.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/settings/Options.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"

namespace {

// Zoomed pixels between pages and at both edges of a row: three pages 200 wide need (200 + 10) * 3
// + 10 = 640.
constexpr std::int32_t pageGap = 10;
constexpr std::uint16_t voCentredDraft = 0x0002, voHideWhiteSpace = 0x0008;
// The stride of PendingPageRects. Records are copied by the size of TPageRect but addressed and
// bounds-checked by this, so the two must agree.
constexpr std::int32_t rectBytes = 16;

bool hideWhiteSpace(const TDoc& Doc) {
  return Doc.ViewMode == vmPrintLayout && (Options.View.Flags & voHideWhiteSpace) != 0;
}

// The index is the page number, so slots of pages already laid out stay unused. Growth doubles: P
// = 4 needs 80 bytes and gets 128, and P = 0 still gets its 16 through the max. New bytes are
// zeroed so that a slot not written yet reads as an empty rectangle.
void setEstimate(TDoc& Doc, std::int32_t P, const TPageRect& R) {
  TMemory& m = Doc.PendingPageRects;
  const std::int32_t need = (P + 1) * rectBytes;
  if (m.Size < need) {
    const std::int32_t old = m.Size;
    m.SetSize(std::max(need, 2 * P * rectBytes));
    std::fill(m.Data + old, m.Data + m.Size, std::uint8_t{0});
  }
  std::memcpy(m.Data + P * rectBytes, &R, sizeof R);
  Doc.PendingPageLast = P;
}

std::int32_t rowTop(const TDoc& Doc, std::int32_t R) { return static_cast<std::int32_t>(Doc.RowTops->GetInt(R)); }

// The row whose top is at most Y and whose next row's top is at least Y; -1 when none.
std::int32_t findRow(const TDoc& Doc, std::int32_t Y) {
  // A LastRow of -1 skips the loop and gives -1, as does a Y above the first row. A Y equal to a
  // row's top fits two rows and the probe order decides: tops 10 and 220 give row 0 for Y = 220,
  // and with a third row at 430 row 1.
  std::int32_t lo = 0, hi = Doc.LastRow;
  while (lo <= hi) {
    const std::int32_t r = lo + (hi - lo) / 2;
    if (rowTop(Doc, r) > Y) {
      hi = r - 1;
    } else if (r < Doc.LastRow && rowTop(Doc, r + 1) < Y) {
      lo = r + 1;
    } else {
      return r;
    }
  }
  return -1;
}

// Moving the direct children is enough, because pixel bounds are relative to the parent. It must
// follow UpdatePixelCoords, which rebuilds these bounds; otherwise the shifts would add up.
void shiftChildren(TBox* Page, std::int32_t DY) {
  for (std::int32_t i = 0; i < Page->ChildCount(); ++i) {
    TBox* c = Page->Child(i);
    c->PixelBounds.Top -= DY;
    c->PixelBounds.Bottom -= DY;
  }
}

}  // namespace

void ArrangePages(TDoc& Doc) { ArrangePagesFrom(Doc, 0); }

// FromPage limits only the work per page. The slots are walked from 0 whatever its value, so row
// tops and page rectangles are rebuilt from the first page on.
void ArrangePagesFrom(TDoc& Doc, std::int32_t FromPage) {
  // 1.
  if (Doc.Flag(mfHidden)) return;
  TDocLayout& s = GetDocLayout(Doc);
  const bool print = Doc.ViewMode == vmPrintLayout;
  const bool preview = Doc.PrintPreview != 0;
  const bool hide = hideWhiteSpace(Doc) && !preview;
  // 2.
  ComputePageExtents(Doc);
  const std::int32_t wp = Doc.PageExtent[peWidthZoomed];
  // Taken before the extent is replaced: while layout is incomplete it tells how far down
  // estimates go and keeps the extent from shrinking.
  const TDocPoint oldExtent = Doc.Extent;
  const std::int32_t clientW = s.ClientWidth, clientH = s.ClientHeight;
  const std::int32_t count = Doc.Pages->Count;
  // 3.
  std::int32_t perRow;
  // Only print layout with a free zoom packs pages by width: a client width of 1000 and pages of
  // 300 give 990 / 310 = 3, at most the page count. The outer max matters because perRow is a
  // divisor below.
  if (!print || Doc.ZoomMode == zmPageWidth || Doc.ZoomMode == zmTextWidth || Doc.ZoomMode == zmWholePage)
    perRow = 1;
  else if (Doc.ZoomMode == zmTwoPages)
    perRow = 2;
  else
    perRow = std::max(1, std::min(count, (clientW - pageGap) / (wp + pageGap)));
  s.PagesPerRow = perRow;
  // 4.
  const std::int32_t t = (print && Doc.ZoomMode == zmTwoPages) ? 1 : 0;
  // With an offset of 1 slot 0 stays blank: page p sits in slot p + 1, so page 0 stands alone in
  // row 0 and pages 1 and 2 share row 1.
  s.TwoPageOffset = t;
  const bool complete = Doc.Flag(mfLayoutComplete);
  // 5.
  std::int32_t draftMargin = 0, draftText = 0;
  if (!print) GetDraftMetrics(Doc, draftMargin, draftText);
  const std::int32_t draftWidthPx = Doc.TwipsToPixelsY(2 * draftMargin + draftText);
  std::int32_t extentW = print ? (wp + pageGap) * perRow + pageGap : draftWidthPx;
  extentW = std::max(extentW, clientW);
  // 6.
  const std::int32_t half = s.SpotlightCentred && Doc.IsSpotlightOn() ? s.ScreenHeight / 2 : 0;
  // A row of -1 means that none is open, so the first slot opens row 0. The half screen put above
  // the first row here is added again below the last one in step 8.
  std::int32_t y = half, rowH = 0, row = -1, x = 0, extentH = 0;
  Doc.RowTops->Count = 0;
  // A page laid out before FromPage keeps its place when the last
  // arrangement placed it with the same measures; the page just before
  // FromPage is arranged again, as composing the next page may take lines
  // from it, and so are all pages while white space is hidden (that strips
  // their header and footer areas).
  const std::vector<std::int64_t> measures{Doc.ViewMode,
                                           Options.View.Flags,
                                           preview,
                                           Doc.ZoomMode,
                                           wp,
                                           clientW,
                                           perRow,
                                           t,
                                           draftMargin,
                                           draftText,
                                           extentW,
                                           half,
                                           Doc.TwipsToPixelsX(1440000),
                                           Doc.TwipsToPixelsY(1440000),
                                           Doc.GetParCount() > 0 && Doc.GetPar(0)->ParFormat().InTable};
  const std::uint64_t previous = s.ArrangeSerial;
  // A FromPage of 5 gives 4: pages 0 to 3 may keep their pixels, page 4 is redone. A previous
  // serial of 0 must not count, as AllocPage gives new pages that same value and they would seem
  // arranged.
  const std::int32_t kept = !hide && previous != 0 && measures == s.ArrangedWith ? FromPage - 1 : 0;
  const std::uint64_t serial = ++s.ArrangeSerial;
  s.ArrangedWith = measures;
  // 7.
  for (std::int32_t slot = 0;; ++slot) {
    const std::int32_t p = slot - t;
    // A complete layout ends with its last page. An incomplete one runs on with estimated pages
    // until a row passes the bottom of the old extent.
    if (complete && p >= count) break;
    if (count == 0 && p > 0) break;
    // 7.1
    std::int32_t h = 0, o = 0;
    TPage* page = nullptr;
    bool laidOut = false;
    if (p == -1) {
      h = 0;
    } else if (count == 0) {
      const auto* first = Doc.Sections->Count ? Doc.Sections->Get<TSection>(0) : nullptr;
      h = Doc.TwipsToPixelsX(first ? first->PageParams.PageHeight : 15840);
    } else {
      // A page not laid out yet borrows the height of the last real one, or of the one before it
      // when the last is still empty: with 5 pages, page 7 is measured by page 4 or page 3.
      std::int32_t shown = std::min(p, count - 1);
      if (p >= count && count > 1 && Doc.Pages->Get<TPage>(count - 1)->IsEmpty()) shown = count - 2;
      page = Doc.Pages->Get<TPage>(shown);
      laidOut = p < count;
      const bool keep = laidOut && p < kept && page->ArrangedSerial == previous;
      // Kept pages take the new serial too, after the comparison above; without it they would fail
      // that test next time.
      if (laidOut) page->ArrangedSerial = serial;
      if (laidOut && !keep) {
        page->UpdatePixelCoords();
        ++s.PagesArranged;
      }
      bool pixels = false;
      if (keep) {
        // Its height in pixels, as its last arrangement gave it.
        h = page->PixelBounds.Height();
        // This height was converted before and, in draft, is already one pixel short; a second
        // conversion would shrink or enlarge it again.
        pixels = true;
      } else if (!print) {
        if (page->ChildCount() > 0) {
          const TBox* first = page->Child(0);
          const TBox* last = page->LastChild();
          // Draft shows only the content. A first child at 0 with a top margin of 1440 and a last
          // one ending at 15840 with a bottom margin of 1440 give o = 1440 and h = 12960.
          o = first->Bounds.Top + first->Margins.Top;
          h = last->Bounds.Bottom - last->Margins.Bottom - o;
        }
      } else if (!hide) {
        h = page->Height();
      } else if (page->ChildCount() == 0 || page->IsEmpty()) {
        // Cancels the 2 pixels added between rows when white space is hidden, so a row of empty
        // pages takes no height. It is in pixels already and must escape the conversion.
        h = -2;
        pixels = true;
      } else {
        // RemoveChild releases the box even when it is not among the children, hence the index
        // test. The pointers are cleared afterwards because the pool may hand the boxes out again.
        if (page->HeaderBox && page->IndexOfChild(page->HeaderBox) >= 0) page->RemoveChild(page->HeaderBox);
        if (page->FooterBox && page->IndexOfChild(page->FooterBox) >= 0) page->RemoveChild(page->FooterBox);
        page->HeaderBox = page->FooterBox = nullptr;
        if (page->ChildCount() == 0 || page->IsEmpty()) {
          h = -2;
          pixels = true;
        } else {
          const TBox* first = page->Child(0);
          const TBox* last = page->LastChild();
          // Keeps 100 twips around the content, within the page: text from 1440 to 14400 gives a
          // bottom of 14500, o = 1340 and a height of 13160. The last page of a complete layout
          // reaches down to its full height instead.
          h = std::min(last->Bounds.Bottom - last->Margins.Bottom + 100, page->Height());
          o = std::max(0, first->Bounds.Top + first->Margins.Top - 100);
          h -= o;
          if (complete && shown == count - 1) h = std::max(h, page->Height() - o);
        }
      }
      if (!pixels && h > 0) {
        h = Doc.TwipsToPixelsX(h);
        if (!print) {
          --h;
          if (laidOut) --page->PixelBounds.Bottom;
        }
      }
      // Brings the content up by the part cut off at the top, so that it starts at the page's new
      // upper edge.
      if (laidOut && o != 0) shiftChildren(page, Doc.TwipsToPixelsX(o));
    }
    // 7.2
    if (slot / perRow == row) {
      rowH = std::max(rowH, h);
    } else {
      if (!print) {
        x = (Doc.ViewMode == vmDraftWrapped || (Options.View.Flags & voCentredDraft))
                ? (extentW - draftWidthPx) / 2
                : Doc.TwipsToPixelsY(draftMargin);
        if (row < 0) {
          // The table test also decides a start offset, which is why it is among the measures
          // compared above.
          const bool firstInTable = Doc.GetParCount() > 0 && Doc.GetPar(0)->ParFormat().InTable;
          y += firstInTable ? 20 : 10;
        } else {
          y += rowH;
        }
      } else {
        // Centres the row: an extent of 1000 with three pages of 300 leaves (1000 - 900 - 20) / 2
        // = 40 on the left.
        x = (extentW - perRow * wp - (perRow - 1) * pageGap) / 2;
        if (hide)
          y += rowH + 2 + (row < 0 ? 3 : 0);
        else
          y += rowH + pageGap;
      }
      rowH = h;
      ++row;
      if (Doc.RowTops->Count <= row) Doc.RowTops->Resize(row + 1);
      Doc.RowTops->PutInt(row, y);
    }
    // 7.3
    if (!complete && row >= 0 && p >= count && y + rowH + pageGap > oldExtent.Y) break;
    // 7.4
    if (p >= 0 && p < count && page) {
      const std::int32_t w = page->PixelBounds.Width();
      std::int32_t left = x;
      // A page narrower than the common width is centred by itself when it has the row alone: 400
      // in a client width of 800 starts at 190.
      if (print && perRow == 1 && w < wp && w < clientW - 20) left = (clientW - 20 - w) / 2;
      // View coordinates, unlike the bounds of the boxes below the page. The height stored here is
      // what the next arrangement reads for a kept page.
      page->PixelBounds = {left, y, left + w, y + h};
    } else if (p >= count) {
      setEstimate(Doc, p, TPageRect{x, y, x + wp, y + h});
    }
    // 7.5
    x += wp + pageGap;
    extentH = y + rowH;
    if (count == 0 && p >= 0) break;
  }
  Doc.LastRow = row;
  // 8.
  extentH += hide ? 5 : pageGap;
  extentW = std::max(extentW, clientW);
  extentH = std::max(extentH, clientH) + half;
  // Until layout is complete the extent does not shrink, or the clamping below could pull the view
  // back while pages are still coming.
  if (!complete) extentH = std::max(extentH, oldExtent.Y);
  Doc.Extent = {extentW, extentH};
  // 9.
  TDocPoint origin = Doc.ViewOrigin;
  origin.X = std::max(0, std::min(origin.X, extentW - clientW));
  origin.Y = std::max(0, std::min(origin.Y, extentH - clientH));
  if ((origin.X != Doc.ViewOrigin.X || origin.Y != Doc.ViewOrigin.Y) && !Doc.Flag(mfViewSwitchRulers)) {
    // The flag must be up during the assignment and down right after it, so push and pop stay
    // paired.
    Doc.PushFlag(mfStoreScrollOnly);
    Doc.ViewOrigin = origin;
    Doc.PopFlag();
  }
}

void SetZoomMode(TDoc& Doc, std::uint8_t Mode) {
  const bool changed = Doc.ZoomMode != Mode;
  Doc.ZoomMode = Mode;
  const std::int32_t z = Doc.CalcAutoZoom();
  // A changed mode counts even at the same zoom, since the mode alone alters the pages per row.
  if (changed || z != Doc.Zoom) Doc.SetZoom(z);
}

// A scroll of the view, small or large, goes through the document's own
// scrolling: the origin is kept within the extent, the view repainted and the
// window told that it moved.
void ScrollViewY(TDoc& Doc, std::int32_t NewY) { Doc.ScrollTo({Doc.ViewOrigin.X, NewY}); }

void ScrollViewX(TDoc& Doc, std::int32_t NewX) { Doc.ScrollTo({NewX, Doc.ViewOrigin.Y}); }

std::int32_t GetFirstVisiblePage(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  const std::int32_t r = findRow(Doc, Doc.ViewOrigin.Y);
  if (r < 0) return 0;
  // Undoes the slot offset: in two-page mode row 2 starts with page 2 * 2 - 1 = 3, and row 0 would
  // give -1, hence the max.
  return std::max(0, r * s.PagesPerRow - s.TwoPageOffset);
}

std::int32_t GetLastVisiblePage(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  if (Doc.LastRow < 0) return Doc.Pages->Count > 0 ? Doc.Pages->Count - 1 : 0;
  std::int32_t r = findRow(Doc, Doc.ViewOrigin.Y);
  if (r < 0) r = 0;
  while (r < Doc.LastRow && rowTop(Doc, r + 1) < Doc.ViewOrigin.Y + s.ClientHeight) ++r;
  // May lie past the last laid-out page when the row is not full or holds estimates; GetPageRect
  // copes with such indexes. In two-page mode row 1 ends with page 2 * 2 - 1 - 1 = 2.
  std::int32_t last = (r + 1) * s.PagesPerRow - 1;
  if (s.TwoPageOffset && (r + 1) * s.PagesPerRow >= 2) --last;
  return last;
}

void GetPageRect(TDoc& Doc, std::int32_t PageIndex, TPageRect& Rect) {
  if (PageIndex < Doc.Pages->Count) {
    const TBoxRect& b = Doc.Pages->Get<TPage>(PageIndex)->PixelBounds;
    Rect = {b.Left, b.Top, b.Right, b.Bottom};
    return;
  }
  Rect = {};
  // A page beyond the last estimate gets that last estimate, and with nothing stored the rectangle
  // stays zero. PageIndex must not be negative.
  const std::int32_t i = std::min(PageIndex, Doc.PendingPageLast);
  if (i < 0 || (i + 1) * rectBytes > Doc.PendingPageRects.Size) return;
  std::memcpy(&Rect, Doc.PendingPageRects.Data + i * rectBytes, sizeof Rect);
}

std::int32_t GetMostVisiblePage(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  const std::int32_t first = GetFirstVisiblePage(Doc), last = GetLastVisiblePage(Doc);
  const std::int32_t top = Doc.ViewOrigin.Y, bottom = Doc.ViewOrigin.Y + s.ClientHeight;
  std::int32_t best = -1;
  std::int64_t bestD = 0;
  for (std::int32_t p = first; p <= last; ++p) {
    TPageRect r;
    GetPageRect(Doc, p, r);
    // The score is how far the page's edges lie from the view's. For a view from 1000 to 1800, a
    // page from 600 to 1400 scores 800 and one from 1410 to 2210 scores 820, so the first wins. On
    // a tie the earlier page stays.
    const std::int64_t d = std::abs(static_cast<std::int64_t>(r.Top) - top) + std::abs(static_cast<std::int64_t>(r.Bottom) - bottom);
    if (best < 0 || d < bestD) {
      best = p;
      bestD = d;
      // A page wholly inside the view ends the search, but only once it has beaten the pages
      // before it.
      if (r.Top >= top && r.Bottom < bottom) return p;
    }
  }
  return best < 0 ? first : best;
}
