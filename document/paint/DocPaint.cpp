// Painting of the document view: the workspace, the visible pages
// (paginated on demand) and their frames into the service bitmap, then the
// spotlight and the selection blends over the finished picture, and one copy
// to the window. Also the general refresh requests and the visibility test of
// a range.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/ViewServices.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/paint/BoxPaint.h"
#include "document/paint/DocPaint.h"
#include "platform/gdi/Gdi.h"

namespace {

// The spotlight settings' bits.
constexpr std::uint16_t slBlur = 0x0001, slEffects = 0x001F, slParagraph = 0x0020, slCentre = 0x0040;

// Painting runs once at a time for all documents (the dispatcher's painting flag).
bool painting = false;

// Returns 0 when no palette is active, so callers needn't test for one; Index itself is not
// checked and must be a valid palette entry.
std::int32_t activePaletteColor(int Index) {
  const TColorPalette* p = GetColorManager()->ActivePalette;
  return p ? p->Entries[Index].Color : 0;
}

// The rectangles of a region.
std::vector<RECT> regionRects(HRGN Region) {
  // A null region, or a GetRegionData call that fails, gives an empty list, as an empty region
  // does, so callers can loop over the result without testing the handle.
  std::vector<RECT> rects;
  if (!Region) return rects;
  // The first call passes no buffer and yields the number of bytes needed; the second fills a
  // buffer of that size. A header is followed by nCount packed RECTs, which are copied out as they
  // are.
  const DWORD size = GetRegionData(Region, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) return rects;
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(Region, size, data) < sizeof(RGNDATAHEADER)) return rects;
  rects.resize(data->rdh.nCount);
  if (!rects.empty()) std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(RECT));
  return rects;
}

// Rectangles that don't meet give one of zero width or height, never a negative one: 0..10 and
// 20..30 become 20..20. Callers therefore test right > left, or let a loop over the result run
// zero times.
RECT intersect(const RECT& A, const RECT& B) {
  RECT r{std::max(A.left, B.left), std::max(A.top, B.top), std::min(A.right, B.right), std::min(A.bottom, B.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// One paint of one document: PaintDocument builds it, calls Run once and drops it. The pages are
// drawn into the service bitmap B, the pixel effects are applied there, and copyToWindow brings
// the finished picture to the screen. With Direct set the pages go straight into DC, B stays null,
// and the spotlight, the blends and the copy are skipped.
class TDocPainter {
 public:
  TDocPainter(TDoc& Doc, HDC DC, const TCompoundFragment* Fragments)
      : D(Doc), S(GetDocLayout(Doc)), DC(DC), Fragments(Fragments), Direct(Doc.Flag(mfRenderingPreview)) {}
  // True when the whole view is to be painted again (the spotlight moved the view).
  bool Run();

 private:
  TDoc& D;
  TDocLayout& S;
  // May be null unless Direct is set; copyToWindow then fetches the window's own context.
  HDC DC;
  const TCompoundFragment* Fragments;
  bool Direct;
  TServiceBitmap* B = nullptr;
  RECT Area{0, 0, 0, 0};  // the text area in window (service bitmap) coordinates
  // The text area, narrowed by the layout's UpdateRegion if there is one. It limits both the
  // drawing and the copy.
  HRGN Clip = nullptr;
  // Created empty in Run, handed to the page paint through TPaintPass, and blended one by one over
  // the picture afterwards.
  HRGN Regions[SelectionPassCount] = {};
  // Exists only for a partial paint. PaintBox adds the bands it paints to it, and these bands then
  // bound the spotlight effect and the copy to the window.
  HRGN FragmentRegion = nullptr;
  TFragment Spotlight{};
  bool SpotlightShown = false;
  // Set by drawSpotlight when it has scrolled the view. The picture just painted then belongs to
  // the old position, so Run neither blends nor copies it.
  bool NewPaint = false;

  // Added to a document pixel, these offsets give a window pixel. With TextAreaX 20 and
  // ViewOrigin.X 100, dx is -80, and a page whose left edge is at 150 is painted at 70.
  std::int32_t dx() const { return S.TextAreaX - D.ViewOrigin.X; }
  std::int32_t dy() const { return S.TextAreaY - D.ViewOrigin.Y; }
  void fill(HDC Target, const RECT& R, std::int32_t Color);
  void paintPages(HDC Target, TPaintPass& Pass);
  // Fills with the page background the part inside Bounds of the bands the
  // page's partial paint will add to the fragment region.
  void fillBands(HDC Target, TPage& Page, TPaintPass& Pass, const RECT& Bounds);
  void blend(HRGN Region, int Pass);
  // A location preview of mode 3 or 5 frames the selection it shows.
  bool framedPreview() const { return (S.LocationPreviewMode == 3 || S.LocationPreviewMode == 5) && !Direct; }
  void frameRegion(HRGN Region);
  void drawSpotlight();
  void copyToWindow();
};

void TDocPainter::fill(HDC Target, const RECT& R, std::int32_t Color) {
  if (!Direct) {
    B->FillRect(R, Color);
    return;
  }
  // The high byte of a COLORREF selects palette forms of a colour, so just the 24 colour bits are
  // passed on.
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(Color & 0xFFFFFF));
  FillRect(Target, &R, brush);
  DeleteObject(brush);
}

bool TDocPainter::Run() {
  const TViewServices& vs = ViewServices();
  // 1.
  SpotlightShown = IsSpotlightShown(D);
  // Tests whether the spotlight is on, not whether it is shown: step 6 stores this range in the
  // layout even while the spotlight is suppressed.
  if (D.IsSpotlightOn()) GetSpotlightRange(D, Spotlight);
  S.SpotlightColumnPart = false;
  for (auto& r : Regions) r = CreateRectRgn(0, 0, 0, 0);
  Area = RECT{S.TextAreaX, S.TextAreaY, S.TextAreaX + S.ClientWidth, S.TextAreaY + S.ClientHeight};
  Clip = CreateRectRgn(Area.left, Area.top, Area.right, Area.bottom);
  if (S.UpdateRegion) CombineRgn(Clip, Clip, S.UpdateRegion, RGN_AND);
  if (D.PrintPreview)
    GetColorManager()->UsePrintColors();
  else
    GetColorManager()->UseScreenColors();
  if (vs.ApplyViewOptions) vs.ApplyViewOptions(&D);
  HDC target = DC;
  if (!Direct) {
    CreateServiceBitmaps();
    B = ServiceBitmap;
    // The bitmap uses window coordinates, so it has to reach the right and bottom edges of the
    // text area, not merely be as large as the area.
    B->EnsureSize(Area.right, Area.bottom);
    // The pattern origin is the reverse of dx() and dy(): added to a bitmap pixel, it gives the
    // document pixel.
    B->PatternOriginX = D.ViewOrigin.X - S.TextAreaX;
    B->PatternOriginY = D.ViewOrigin.Y - S.TextAreaY;
    // Cutting the area to the bitmap's real size matters beyond drawing: blend writes to B->Bits
    // directly and relies on ClipRect to stay inside them.
    B->ClipRect = intersect(Area, RECT{0, 0, B->Width, B->Height});
    target = B->DC;
  }
  const bool print = D.ViewMode == vmPrintLayout;
  const bool plain = !print || S.PlainWorkspace;
  // 2.
  // A partial paint clears only the bands it copies, page by page (paintPages).
  if (!Fragments || SpotlightShown)
    if (target) fill(target, Area, activePaletteColor(plain ? scPageBackground : scInterpageSpace));
  if (Fragments) FragmentRegion = CreateRectRgn(0, 0, 0, 0);
  // 3.
  if (S.Window) HideCaret(S.Window);
  if (vs.RemoveWindowFeedback) vs.RemoveWindowFeedback(D);
  // Off during the paint; the matching PopFlag must come before step 6, which reads this flag
  // again to decide about the caret.
  D.PushFlagOff(mfRulersFollow);
  // Painting can paginate further pages; step 6 compares the counts to find out whether the
  // interface needs an update.
  const std::int32_t pagesBefore = D.Pages->Count;
  // 4.
  if (target) {
    TPaintPass pass;
    pass.DC = target;
    pass.Bitmap = B;
    pass.Clip = Clip;
    for (int i = 0; i < SelectionPassCount; ++i) pass.SelectionRegions[i] = Regions[i];
    pass.FragmentRegion = FragmentRegion;
    pass.WidenSelection = framedPreview();
    pass.Spotlight = SpotlightShown && !IsFragmentEmpty(Spotlight) ? &Spotlight : nullptr;
    pass.ChangeCounter = D.GetLastOperationSerial();
    // The caller's clip region is saved and put back after the pages. GetClipRgn returns 1 only if
    // a region was set; otherwise selecting null removes ours again. SelectClipRgn works with a
    // copy, so Clip stays ours to delete.
    HRGN savedClip = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(target, savedClip) == 1;
    SelectClipRgn(target, Clip);
    paintPages(target, pass);
    SelectClipRgn(target, hadClip ? savedClip : nullptr);
    DeleteObject(savedClip);
  }
  // 5.
  if (!Direct && B) {
    // The order counts: the spotlight turns pixels grey, so it has to run before the selection
    // colours are blended in, and it may set NewPaint, which makes the blends and the copy
    // pointless.
    if (SpotlightShown && !IsFragmentEmpty(Spotlight)) drawSpotlight();
    if (!NewPaint) {
      blend(Regions[spSelection], spSelection);
      if (framedPreview()) frameRegion(Regions[spSelection]);
      if (HasLockedSelectionToPaint(D) && !D.IsHidden()) blend(Regions[spLocked], spLocked);
      if (vs.CanSwapOccurrenceSelection && vs.CanSwapOccurrenceSelection(D)) blend(Regions[spOccurrences], spOccurrences);
      copyToWindow();
    }
    // The service bitmap is shared and outlives this painter, so the clip set for this document is
    // opened up again.
    B->ClipRect = RECT{0, 0, B->Width, B->Height};
  }
  // 6.
  D.PopFlag();
  // A run that asks for a new paint skips all this. The full paint that follows it resets the view
  // options and records what was shown.
  if (!NewPaint) {
    if (vs.ApplyViewOptions) vs.ApplyViewOptions(nullptr);
    if (D.Flag(mfRulersFollow) && S.Window && GetFocus() == S.Window) {
      if (!(D.IsSpotlightOn() && (Options.View.Spotlight & 0x0100))) ShowCaret(S.Window);
      if (D.Pages->Count != pagesBefore)
        if (auto* f = DocServices().UpdateUI) f();
    }
    S.Painted = true;
    S.SpotlightShown = D.IsSpotlightOn() ? Spotlight : TFragment{};
  }
  // 7.
  for (auto& r : Regions) DeleteObject(r);
  if (FragmentRegion) DeleteObject(FragmentRegion);
  DeleteObject(Clip);
  return NewPaint;
}

// Pages this far before the first or after the last page in view keep
// the screen widths and the character positions of their lines no longer,
// nor the text of their paragraphs (the caret's paragraph keeps its
// positions and its text).
constexpr std::int32_t keptMeasuredPages = 2;

// Walks the whole subtree, since lines can hang from boxes at any depth of a page.
void releaseScreenWidths(TBox& Box) {
  for (std::int32_t i = 0; i < Box.LineCount(); ++i) Box.Line(i)->ReleaseScreenWidths();
  for (std::int32_t i = 0; i < Box.ChildCount(); ++i) releaseScreenWidths(*Box.Child(i));
}

// Notes the pages just painted and releases the widths of those far from them.
void keepMeasuredPagesNear(TDoc& Doc, TDocLayout& S, std::int32_t First, std::int32_t Last) {
  // The list names the pages that may still hold measured widths. Pages outside the kept range are
  // released and leave the list, and the pages just painted join it.
  std::vector<std::int32_t>& kept = S.MeasuredPages;
  // The paragraphs of a page left behind keep their text while a line of
  // them is on a page kept, or near the caret's.
  const std::int32_t caretPage = Doc.Caret.Page;
  // With pages 10 to 11 painted and the caret on page 40, text is kept for pages 8 to 13 and 38 to
  // 42. A negative caret page switches the second range off.
  auto keepsText = [&](std::int32_t Page) {
    return (Page >= First - keptMeasuredPages && Page <= Last + keptMeasuredPages) ||
           (caretPage >= 0 && Page >= caretPage - keptMeasuredPages && Page <= caretPage + keptMeasuredPages);
  };
  // The list is compacted in place: n never passes the element being read, so nothing unread is
  // overwritten.
  std::size_t n = 0;
  for (std::int32_t p : kept) {
    if (p >= First - keptMeasuredPages && p <= Last + keptMeasuredPages) {
      kept[n++] = p;
    } else if (p < Doc.Pages->Count) {
      // An index at or beyond the page count refers to a page that is gone since; it just drops
      // out of the list.
      TPage& page = *Doc.Pages->Get<TPage>(p);
      releaseScreenWidths(page);
      page.DropLinePositions(Doc.Caret.Par);
      DropFarParagraphText(page, Doc.Caret.Par, keepsText);
    }
  }
  kept.resize(n);
  // The last page in view can lie beyond the final page of the document, hence the second limit.
  // The search keeps a page from being listed twice.
  for (std::int32_t p = First; p <= Last && p < Doc.Pages->Count; ++p)
    if (std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
}

void TDocPainter::paintPages(HDC Target, TPaintPass& Pass) {
  const bool print = D.ViewMode == vmPrintLayout;
  const bool plain = !print || S.PlainWorkspace;
  // The range in view is only a first estimate: pages may not exist yet, and the loop below makes
  // them as it reaches them.
  std::int32_t first = GetFirstVisiblePage(D);
  // A page whose bottom is at the view's top is not visible.
  while (first + 1 < D.Pages->Count && D.Pages->Get<TPage>(first)->PixelBounds.Bottom <= D.ViewOrigin.Y) ++first;
  std::int32_t last = S.SinglePage ? first : GetLastVisiblePage(D);
  for (std::int32_t p = first; p <= last; ++p) {
    // Pages are made when the loop runs past the existing ones. With 3 pages and last at 4,
    // reaching p = 3 paginates 3 to 4. The new pages can change what is in view, so last is read
    // again. If pagination yields no page p, the loop ends.
    if (p >= D.Pages->Count) {
      if (D.Flag(mfLayoutComplete)) break;
      PaginateRange(D, D.Pages->Count, last);
      last = S.SinglePage ? first : GetLastVisiblePage(D);
      if (!Direct)
        if (auto* f = DocServices().InvalidateUI) f();
      if (p >= D.Pages->Count) break;
    }
    TPage* page = D.Pages->Get<TPage>(p);
    const TBoxRect& b = page->PixelBounds;
    const RECT r{b.Left + dx(), b.Top + dy(), b.Right + dx(), b.Bottom + dy()};
    if (Fragments && !SpotlightShown) {
      // Only the bands the partial paint copies need their background:
      // the page's in print layout, the view's in the other views.
      if (!plain)
        fillBands(Target, *page, Pass, r);
      else if (!Direct && !print)
        fillBands(Target, *page, Pass, Area);
    } else if (!plain) {
      fill(Target, r, activePaletteColor(scPageBackground));
    }
    // The backgrounds must already be filled here, because the page's content is drawn over them.
    PaintBox(*page, Pass, r.left, r.top, Fragments);
    if (!plain && (!Fragments || SpotlightShown)) {
      // The frame lies one pixel outside the page. A partial paint omits it, since the bands it
      // clears are cut to the page and leave the frame alone.
      const RECT frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
      if (!Direct) {
        B->FrameRect(frame, activePaletteColor(scPageBorder));
      } else {
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(activePaletteColor(scPageBorder)));
        FrameRect(Target, &frame, brush);
        DeleteObject(brush);
      }
    }
  }
  // Comes after the loop, when first and last are final.
  keepMeasuredPagesNear(D, S, first, last);
}

// Needs Fragments. The bands are computed in advance because the background has to be down before
// PaintBox paints the lines, while FragmentRegion gets its bands only during that painting.
void TDocPainter::fillBands(HDC Target, TPage& Page, TPaintPass& Pass, const RECT& Bounds) {
  const TBoxRect& b = Page.PixelBounds;
  HRGN bands = CreateRectRgn(0, 0, 0, 0);
  AddFragmentBands(Page, Pass, b.Left + dx(), b.Top + dy(), *Fragments, bands);
  const std::int32_t color = activePaletteColor(scPageBackground);
  for (const RECT& piece : regionRects(bands)) {
    const RECT r = intersect(piece, Bounds);
    if (r.right > r.left && r.bottom > r.top) fill(Target, r, color);
  }
  DeleteObject(bands);
}

// Selection blends: white turns into the selection colour; over a dark
// colour dark text turns light, over a light one it stays dark.
void TDocPainter::blend(HRGN Region, int Pass) {
  // The main selection uses the palette colour as it is. The others use a paler one, with each
  // component raised by a third of its distance to 255 and to at least 208: 0 becomes 208, 240
  // becomes 245. They thus always take the light branch below.
  std::int32_t color = activePaletteColor(scSelection);
  std::int32_t c[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};  // R, G, B
  if (Pass != spSelection)
    for (auto& v : c) v = std::max(208, (255 - v) / 3 + v);
  const bool dark = (c[0] + c[1] + c[2]) / 3 < 128;
  // GDI may still hold batched drawing calls; they must reach the bitmap before its pixels are
  // read and written directly.
  GdiFlush();
  // Remembers the last pixel value and its result. The result depends on the pixel and on values
  // fixed for the call, so runs of equal pixels, such as blank paper, are computed once.
  std::uint32_t lastIn = 0, lastOut = 0;
  bool cached = false;
  for (const RECT& piece : regionRects(Region)) {
    const RECT r = intersect(piece, B->ClipRect);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      std::uint32_t* row = B->Bits + static_cast<std::ptrdiff_t>(y) * B->Width;
      const std::int32_t docY = y - S.TextAreaY + D.ViewOrigin.Y;
      for (std::int32_t x = r.left; x < r.right; ++x) {
        if (Pass != spSelection) {
          // The pattern follows document coordinates, so it scrolls with the text. Adding 6 and
          // taking the remainder again keeps m in 0..5 for negative sums: -1 gives 5. The locked
          // pass colours diagonals 0 and 1 of every six, the occurrences pass the odd ones, a
          // checkerboard.
          const std::int64_t sum = static_cast<std::int64_t>(x) - S.TextAreaX + D.ViewOrigin.X + docY;
          const std::int64_t m = ((sum % 6) + 6) % 6;
          if (Pass == spLocked ? m > 1 : (m % 2) == 0) continue;
        }
        const std::uint32_t in = row[x];
        if (cached && in == lastIn) {
          row[x] = lastOut;
          continue;
        }
        // The pixel is 0x00RRGGBB in memory order B, G, R.
        const std::int32_t p[3] = {static_cast<std::int32_t>((in >> 16) & 0xFF),
                                   static_cast<std::int32_t>((in >> 8) & 0xFF), static_cast<std::int32_t>(in & 0xFF)};
        std::int32_t o[3];
        // White gives exactly the selection colour c in both formulas. Over a dark colour black
        // becomes 255, and a pixel of 200 with c = 100 becomes 155. Over a light one black becomes
        // c - 170, so c = 240 gives 70.
        for (int k = 0; k < 3; ++k)
          o[k] = dark ? std::min(255, c[k] + 255 - p[k]) : std::max(0, c[k] - (255 - p[k]) * 2 / 3);
        const std::uint32_t out = (in & 0xFF000000u) | (static_cast<std::uint32_t>(o[0]) << 16) |
                                  (static_cast<std::uint32_t>(o[1]) << 8) | static_cast<std::uint32_t>(o[2]);
        row[x] = out;
        lastIn = in;
        lastOut = out;
        cached = true;
      }
    }
  }
}

// A frame two pixels wide just inside the region's outline.
void TDocPainter::frameRegion(HRGN Region) {
  // A pixel stays in inner only if the pixels two steps to its left, right, top and bottom are in
  // the region too. What is left over is the frame: a rectangle 10 wide keeps columns 2 to 7 as
  // inner. One four pixels wide or less has no inner part and is filled completely.
  HRGN inner = CreateRectRgn(0, 0, 0, 0);
  HRGN moved = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(inner, Region, nullptr, RGN_COPY);
  for (const POINT d : {POINT{-2, 0}, POINT{2, 0}, POINT{0, -2}, POINT{0, 2}}) {
    CombineRgn(moved, Region, nullptr, RGN_COPY);
    OffsetRgn(moved, d.x, d.y);
    CombineRgn(inner, inner, moved, RGN_AND);
  }
  CombineRgn(moved, Region, inner, RGN_DIFF);
  const std::int32_t color = activePaletteColor(scRulerNewTabPosition);
  for (const RECT& r : regionRects(moved)) B->FillRect(r, color);
  DeleteObject(moved);
  DeleteObject(inner);
}

// Finds the band to keep bright, recentres the view on it if that is asked for, and turns the
// pixels around it grey. It runs after the pages are painted because it needs their lines and
// boxes in place.
void TDocPainter::drawSpotlight() {
  const std::uint16_t bits = Options.View.Spotlight;
  const bool recentre = D.Flag(mfSpotlightRepaint) || S.SpotlightDeferredScroll;
  if (!(bits & slEffects) && !recentre) return;
  // 1. The lines of the two ends.
  auto lineOf = [&](const TTextPos& Pos) -> TLine* {
    if (Pos.Par < 0 || Pos.Par >= D.GetParCount()) return nullptr;
    TPar* par = D.GetPar(Pos.Par);
    const std::int32_t n = par->GetLineCount();
    if (n == 0) return nullptr;
    const TLine* lastLine = par->GetLine(n - 1);
    if (Pos.Offset > lastLine->FirstChar + lastLine->CharCount()) return nullptr;
    const std::int32_t i = par->FindLine(Pos.Offset, 0, false);
    return i < 0 ? nullptr : par->GetLine(i);
  };
  TLine* firstLine = lineOf(Spotlight.StartPos);
  TLine* lastLine = lineOf(Spotlight.EndPos);
  // Leaving here, or in step 2, keeps the recentring request set, since it is cleared only in step
  // 5; a later paint can still carry it out.
  if (!firstLine || !lastLine || !firstLine->Box || !lastLine->Box) return;
  auto frameOf = [](TLine* L) {
    TBox* cell = L->Box->FindCellBox();
    return cell ? cell : L->Box->FindTextFrame();
  };
  // 2.
  if (firstLine != lastLine && D.ViewMode == vmPrintLayout) {
    if (D.GetStoryOfPar(firstLine->Par->Index) != D.GetStoryOfPar(lastLine->Par->Index)) return;
    TBox* c1 = firstLine->Box->FindColumnBox();
    TBox* c2 = lastLine->Box->FindColumnBox();
    // One band can't cover two columns. The spotlight goes on only for a single paragraph in
    // paragraph mode, cut to the column holding the selection or, without one, the caret; a
    // selection that itself ends in another column gets none.
    if (c1 != c2) {
      if (!(bits & slParagraph) || Spotlight.StartPos.Par != Spotlight.EndPos.Par) return;
      TLine* at = nullptr;
      if (HasSelection(D)) {
        TFragment bounds;
        D.Selection->GetBounds(bounds);
        TLine* a = lineOf(bounds.StartPos);
        TLine* e = lineOf(bounds.EndPos);
        if (!a || !e || !a->Box || !e->Box || a->Box->FindColumnBox() != e->Box->FindColumnBox()) return;
        at = e;
      } else {
        at = lineOf(D.Caret);
      }
      if (!at || !at->Box || at->Par != firstLine->Par) return;
      TBox* column = at->Box->FindColumnBox();
      TPar* par = at->Par;
      std::int32_t lo = at->Index, hi = at->Index;
      while (lo > 0 && par->GetLine(lo - 1)->Box && par->GetLine(lo - 1)->Box->FindColumnBox() == column) --lo;
      while (hi + 1 < par->GetLineCount() && par->GetLine(hi + 1)->Box &&
             par->GetLine(hi + 1)->Box->FindColumnBox() == column)
        ++hi;
      firstLine = par->GetLine(lo);
      lastLine = par->GetLine(hi);
      S.SpotlightColumnPart = true;
    }
  }
  // 3. The bright band (window coordinates).
  auto lineTop = [&](TLine* L) {
    std::int32_t x = 0, y = 0;
    L->Box->GetAbsolutePos(0, L->Box->PixelMargins().Top, x, y);
    return y + D.TwipsToPixelsX(L->Top) + dy();
  };
  RECT band{Area.left, lineTop(firstLine) - 1, Area.right, lineTop(lastLine) + PaintHeight(lastLine, D) + 1};
  const bool inTable1 = IsParInTable(D, firstLine->Par->Index), inTable2 = IsParInTable(D, lastLine->Par->Index);
  // The band is narrowed to the cell or text frame of its ends only in print layout, and only if
  // both ends are outside tables or both in the same table. Otherwise it spans the text area.
  bool wholeWidth = D.ViewMode != vmPrintLayout || inTable1 != inTable2;
  if (inTable1 && inTable2) {
    TFragment t1, t2;
    GetTableRange(D, firstLine->Par->Index, t1);
    GetTableRange(D, lastLine->Par->Index, t2);
    wholeWidth = wholeWidth || !FragmentsEqual(t1, t2);
  }
  if (!wholeWidth) {
    TBox* f1 = frameOf(firstLine);
    TBox* f2 = frameOf(lastLine);
    if (f1 && f2) {
      std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      f1->GetAbsolutePos(0, 0, x1, y1);
      f2->GetAbsolutePos(f2->PixelBounds.Width(), 0, x2, y2);
      band.left = x1 + dx();
      band.right = x2 + dx();
    }
  }
  // 4.
  const std::int32_t minHeight = Options.View.SpotlightH;
  // A band lower than the minimum grows evenly, the odd pixel going to the bottom: 25 high with a
  // minimum of 40 grows by 15, 7 above and 8 below.
  if (minHeight > 0 && band.bottom - band.top < minHeight) {
    const std::int32_t grow = minHeight - (band.bottom - band.top);
    band.top -= grow / 2;
    band.bottom += grow - grow / 2;
  }
  // 5.
  if (recentre) {
    // The request is cleared before the scroll, so the new paint that follows doesn't find it
    // still set and recentre once more.
    D.SetFlag(mfSpotlightRepaint, false);
    S.SpotlightDeferredScroll = false;
    if (bits & slCentre) {
      // The band's middle is turned back into a document coordinate; half the client height is
      // then subtracted to get the new top. A middle at 900 in a view 600 high asks for 600.
      const std::int32_t middle = (band.top + band.bottom) / 2 - S.TextAreaY + D.ViewOrigin.Y;
      const TDocPoint before = D.ViewOrigin;
      D.PushFlag(mfStoreScrollOnly);
      D.ScrollToY(middle - S.ClientHeight / 2);
      D.PopFlag();
      // The scroll may leave the view where it was; the picture is then still right and the paint
      // simply goes on.
      if (D.ViewOrigin.X != before.X || D.ViewOrigin.Y != before.Y) {
        NewPaint = true;
        return;
      }
    }
  }
  // 6.
  if (!(bits & slEffects)) return;
  // The highest bit set decides: 0x09 gives level 3, and the blur bit alone gives level 0.
  const std::int32_t level = (bits & 0x10) ? 4 : (bits & 0x08) ? 3 : (bits & 0x04) ? 2 : (bits & 0x02) ? 1 : 0;
  RECT rows = Area;
  // Only the bands of a partial paint are copied later, so greying rows and columns outside their
  // bounding box would be wasted work.
  if (FragmentRegion) {
    RECT box;
    GetRgnBox(FragmentRegion, &box);
    rows = intersect(rows, box);
  }
  rows = intersect(rows, RECT{0, 0, B->Width, B->Height});
  GdiFlush();
  const bool blur = (bits & slBlur) != 0;
  const std::int32_t width = rows.right - rows.left;
  std::vector<std::int32_t> sums(static_cast<size_t>(std::max(0, width)));
  auto sumOf = [](std::uint32_t P) {
    return static_cast<std::int32_t>(((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF));
  };
  for (std::int32_t y = rows.bottom - 1; y >= rows.top; --y) {
    std::uint32_t* row = B->Bits + static_cast<std::ptrdiff_t>(y) * B->Width + rows.left;
    const bool rowInBand = y >= band.top && y < band.bottom;
    auto outside = [&](std::int32_t i) {
      const std::int32_t x = rows.left + i;
      return !rowInBand || x < band.left || x >= band.right;
    };
    auto grey = [](std::int32_t G) {
      const auto g = static_cast<std::uint32_t>(std::clamp(G, 0, 255));
      return (g << 16) | (g << 8) | g;
    };
    // At level 0 the factor is 6/18, the plain average of the three components. Higher levels
    // darken: white, with a sum of 765, becomes 85 at level 4.
    if (!blur) {
      for (std::int32_t i = 0; i < width; ++i)
        if (outside(i)) row[i] = grey((6 - level) * sumOf(row[i]) / 18);
      continue;
    }
    // The row's sums are taken before any pixel changes, because the loop below overwrites row[i]
    // while later steps still need the original values behind it.
    for (std::int32_t i = 0; i < width; ++i) sums[static_cast<size_t>(i)] = sumOf(row[i]);
    std::int64_t sum = 6 * 765;
    for (std::int32_t i = 0; i < 5; ++i) sum += i < width ? sums[static_cast<size_t>(i)] : 765;
    for (std::int32_t i = 0; i < width; ++i) {
      sum -= i < 5 ? 765 : sums[static_cast<size_t>(i - 5)];
      sum += i + 5 < width ? sums[static_cast<size_t>(i + 5)] : 765;
      if (outside(i)) row[i] = grey(static_cast<std::int32_t>((6 - level) * sum / 198));
    }
  }
}

// The bitmap and the window share coordinates, so source and target positions are equal. A context
// fetched here is released here; one from the caller is left alone.
void TDocPainter::copyToWindow() {
  HDC target = DC;
  bool fetched = false;
  if (!target && S.Window) {
    target = GetDC(S.Window);
    fetched = target != nullptr;
  }
  if (!target) return;
  GdiFlush();
  for (const RECT& piece : regionRects(FragmentRegion ? FragmentRegion : Clip)) {
    RECT r = intersect(piece, Area);
    // A band may reach outside the clip, where the page drawing was cut off in the bitmap, so each
    // band is copied only where it meets a rectangle of the clip.
    if (FragmentRegion) {
      std::vector<RECT> clipRects = regionRects(Clip);
      for (const RECT& c : clipRects) {
        const RECT k = intersect(r, c);
        if (k.right > k.left && k.bottom > k.top)
          BitBlt(target, k.left, k.top, k.right - k.left, k.bottom - k.top, B->DC, k.left, k.top, SRCCOPY);
      }
      continue;
    }
    if (r.right > r.left && r.bottom > r.top)
      BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, B->DC, r.left, r.top, SRCCOPY);
  }
  if (fetched) ReleaseDC(S.Window, target);
}

// The document has a view to paint: a window's text area, or a caller's
// context for a direct-painting document.
bool hasView(TDoc& Doc, HDC DC) {
  if (Doc.Flag(mfNoView)) return false;
  const TDocLayout* s = Doc.LayoutState.get();
  if (!s || s->ClientWidth <= 0 || s->ClientHeight <= 0) return false;
  if (Doc.Flag(mfRenderingPreview)) return DC != nullptr;
  return !Doc.IsHidden();
}

}  // namespace

// A call made while any document is being painted returns at once and is not queued. A Fragments
// that is empty paints nothing, whereas null means the whole view.
void PaintDocument(TDoc& Doc, HDC DC, const TCompoundFragment* Fragments) {
  if (painting || !hasView(Doc, DC)) return;
  if (Fragments && Fragments->IsEmpty()) return;
  painting = true;
  ++GetDocLayout(Doc).PaintRuns;
  bool again = false;
  try {
    again = TDocPainter(Doc, DC, Fragments).Run();
  } catch (...) {
    // Without this reset an exception would leave the flag set, and no document could be painted
    // again.
    painting = false;
    throw;
  }
  painting = false;
  // The flag must be clear by now, or the nested call would return at once. It paints the full
  // view, since after a scroll the fragment bands no longer suffice. The abandoned run hid the
  // caret without showing it, which is made up for here.
  if (again) {
    PaintDocument(Doc, DC, nullptr);
    TDocLayout& s = GetDocLayout(Doc);
    if (s.Window && GetFocus() == s.Window) {
      CreateDocCaret(Doc);
      SetDocCaretPos(Doc);
      ShowCaret(s.Window);
    }
  }
}

// Passes no context, so the picture goes to the document's own window. The rulers are updated even
// if PaintDocument had nothing to paint.
void RepaintDocument(TDoc& Doc) {
  PaintDocument(Doc, nullptr, nullptr);
  if (!Doc.Flag(mfPaintingSuspended))
    if (auto* f = ViewServices().UpdateRulers) f(Doc);
}

void RelayoutDocument(TDoc& Doc) {
  TDocLayout& s = GetDocLayout(Doc);
  // Sent, not posted, so that mouse capture and similar modes of the window have ended before the
  // pages they may depend on are cleared.
  if (s.Window) SendMessageW(s.Window, WM_CANCELMODE, 0, 0);
  InvalidateAllLines(Doc);
  ClearPages(Doc);
  // With the flag off, pages are made again on demand by the calls below and by painting.
  Doc.SetFlag(mfLayoutComplete, false);
  LocatePos(Doc, Doc.Caret, false);
  // Suspended only around placing the caret; the flag must be back before RepaintDocument, which
  // skips the rulers while it is set.
  Doc.PushFlag(mfPaintingSuspended);
  PlaceCaret(Doc, Doc.Caret, 0);
  Doc.PopFlag();
  Doc.RequestSpotlightUpdate();
  RepaintDocument(Doc);
}

bool IsRangeVisible(TDoc& Doc, const TFragment& Fragment) {
  // Without a view every range counts as shown: there is nothing to scroll.
  const TDocLayout* s = Doc.LayoutState.get();
  if (!s || s->ClientWidth <= 0 || s->ClientHeight <= 0 || Doc.IsHidden()) return true;
  // 1.
  const std::int32_t first = GetFirstVisiblePage(Doc);
  std::int32_t last = GetLastVisiblePage(Doc);
  // Lays out one page beyond the last in view, then asks again, as the new pages can change which
  // one is last.
  if (!Doc.Flag(mfLayoutComplete) && Doc.Pages->Count <= last + 1) {
    PaginateRange(Doc, Doc.Pages->Count, last + 1);
    last = GetLastVisiblePage(Doc);
  }
  TLayoutContext& c = GetDocLayoutContext(Doc);
  const RECT view{Doc.ViewOrigin.X, Doc.ViewOrigin.Y, Doc.ViewOrigin.X + s->ClientWidth,
                  Doc.ViewOrigin.Y + s->ClientHeight};
  // 2.
  std::vector<TBox*> stack;
  for (std::int32_t p = first; p <= last && p < Doc.Pages->Count; ++p) {
    stack.assign(1, Doc.Pages->Get<TPage>(p));
    while (!stack.empty()) {
      TBox* b = stack.back();
      stack.pop_back();
      for (std::int32_t i = 0; i < b->ChildCount(); ++i) stack.push_back(b->Child(i));
      for (std::int32_t i = b->LineCount() - 1; i >= 0; --i) {
        TLine* l = b->Line(i);
        if (!l || !l->Par) continue;
        const std::int32_t par = l->Par->Index;
        if (par < Fragment.StartPos.Par || par > Fragment.EndPos.Par) continue;
        const std::int32_t from = par == Fragment.StartPos.Par ? Fragment.StartPos.Offset : 0;
        const std::int32_t to = par == Fragment.EndPos.Par ? Fragment.EndPos.Offset : 0x7FFFFFFF;
        const std::int32_t lineEnd = l->FirstChar + l->CharCount();
        // Ranges are half-open, so one that ends where the line starts doesn't meet it. An empty
        // range counts at both ends of a line: offset 10 meets a line of 0 to 10 as well as one of
        // 10 to 20.
        const bool meets = from == to ? (from >= l->FirstChar && from <= lineEnd) : (from < lineEnd && to > l->FirstChar);
        if (!meets) continue;
        const std::int32_t a = std::clamp(from - l->FirstChar, 0, l->CharCount());
        const std::int32_t e = std::clamp(to - l->FirstChar, 0, l->CharCount());
        std::int32_t bx = 0, by = 0;
        b->GetAbsolutePos(b->PixelMargins().Left, b->PixelMargins().Top, bx, by);
        RECT r{bx + Doc.ZoomValue(l->GetCharX(c, a)), by + Doc.TwipsToPixelsX(l->Top),
               bx + Doc.ZoomValue(l->GetCharX(c, e)), by + Doc.TwipsToPixelsX(l->Top) + PaintHeight(l, Doc)};
        // The rectangle is shrunk so that a mere sliver in view doesn't count as visible. One 100
        // by 20 loses 10 at each side and 4 at top and bottom; one 30 wide loses 6 at each side.
        const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
        const std::int32_t insetX = std::min(10, w / 5), insetY = h / 5;
        r.left += insetX;
        r.right -= insetX;
        r.top += insetY;
        r.bottom -= insetY;
        // 3.
        if (r.left < view.right && r.right > view.left && r.top < view.bottom && r.bottom > view.top) return true;
      }
    }
  }
  return false;
}

// Takes the selection if there is one, otherwise the caret's line or, in paragraph mode, its whole
// paragraph.
void GetSpotlightRange(TDoc& Doc, TFragment& Range) {
  const bool paragraph = (Options.View.Spotlight & slParagraph) != 0;
  if (HasSelection(Doc)) {
    // 1.
    Doc.Selection->GetBounds(Range);
    if (paragraph) {
      Range.StartPos.Offset = 0;
      Range.EndPos.Offset = Doc.GetPar(Range.EndPos.Par)->GetLength();
    }
    const bool in1 = IsParInTable(Doc, Range.StartPos.Par), in2 = IsParInTable(Doc, Range.EndPos.Par);
    bool sameCell = false;
    if (in1 && in2) {
      TFragment c1, c2;
      GetCellRange(Doc, Range.StartPos.Par, c1);
      GetCellRange(Doc, Range.EndPos.Par, c2);
      sameCell = FragmentsEqual(c1, c2);
    }
    // Unless both ends are in one cell, an end inside a table moves to the edge of its row. A
    // selection from the middle of a row to text below the table starts at that row's start and
    // keeps its end.
    if ((in1 || in2) && !sameCell) {
      TFragment row;
      if (in1) {
        GetRowRange(Doc, Range.StartPos.Par, row);
        Range.StartPos = row.StartPos;
      }
      if (in2) {
        GetRowRange(Doc, Range.EndPos.Par, row);
        Range.EndPos = row.EndPos;
      }
    }
    return;
  }
  // 2.
  const std::int32_t par = std::clamp(Doc.Caret.Par, 0, std::max(0, Doc.GetParCount() - 1));
  TPar* p = Doc.GetPar(par);
  MakeFragment(par, 0, par, p->GetLength(), Range);
  // If the caret's line number doesn't fit the paragraph's present lines, the whole paragraph set
  // above remains the range.
  if (!paragraph && Doc.Caret.Line >= 0 && Doc.Caret.Line < p->GetLineCount()) {
    const TLine* l = p->GetLine(Doc.Caret.Line);
    MakeFragment(par, l->FirstChar, par, l->FirstChar + l->CharCount(), Range);
  }
}

// Being on and being shown differ: the optional hook can suppress a spotlight that stays switched
// on.
bool IsSpotlightShown(TDoc& Doc) {
  return Doc.IsSpotlightOn() && !(ViewServices().SpotlightSuppressed && ViewServices().SpotlightSuppressed());
}

// Turns the document's view into exactly this page and leaves it that way; nothing is restored. On
// failure the zoom, the view and both outputs are untouched, though pages may have been added.
bool ViewSinglePage(TDoc& Doc, std::int32_t PageIndex, std::int32_t Zoom, std::int32_t& Width,
                    std::int32_t& Height) {
  if (PageIndex < 0) return false;
  if (Doc.Pages->Count <= PageIndex && !Doc.Flag(mfLayoutComplete)) PaginateRange(Doc, Doc.Pages->Count, PageIndex);
  if (PageIndex >= Doc.Pages->Count) return false;
  Doc.PushFlag(mfNoRepaintAfterZoom);
  Doc.SetZoom(Zoom);
  Doc.PopFlag();
  TDocLayout& s = GetDocLayout(Doc);
  TPage* page = Doc.Pages->Get<TPage>(PageIndex);
  // Has to follow the zoom, since the width and height returned are pixels at the new zoom.
  page->UpdatePixelCoords();
  Width = page->PixelBounds.Width();
  Height = page->PixelBounds.Height();
  SetDocView(Doc, s.Window, Width, Height);
  s.TextAreaX = s.TextAreaY = 0;
  s.SinglePage = true;
  ArrangePages(Doc);
  // Read after ArrangePages, which sets the page's position. With the text area at 0, this origin
  // puts the page's corner at (0, 0) of the target.
  Doc.ViewOrigin = {page->PixelBounds.Left, page->PixelBounds.Top};
  return true;
}

bool RenderPage(TDoc& Doc, std::int32_t PageIndex, std::int32_t Zoom, TServiceBitmap& Surface) {
  std::int32_t w = 0, h = 0;
  if (!ViewSinglePage(Doc, PageIndex, Zoom, w, h)) return false;
  // A page rounded down to nothing still gets a bitmap of one pixel. The size must be set before
  // AllocateBits, and the DC is read after it.
  Surface.Width = std::max(1, w);
  Surface.Height = std::max(1, h);
  Surface.AllocateBits();
  PaintDocument(Doc, Surface.DC, nullptr);
  // True means that the page exists and the view was set; PaintDocument reports nothing back, even
  // when it returns early.
  return true;
}
