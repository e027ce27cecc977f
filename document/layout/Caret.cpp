// The caret: placing it on a located line, its shape and point, the system
// caret of the document's window, scrolling it into view and moving it while
// a selection is extended.
#include <algorithm>
#include <cstdlib>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "platform/gdi/Gdi.h"

// The table is a function-local static, built on the first call and shared by all documents. Its
// entries are optional: code here tests a function for null before calling it.
TViewServices& ViewServices() {
  static TViewServices services;
  return services;
}

namespace {

// SystemParametersInfo action of the caret width.
constexpr UINT spiGetCaretWidth = 0x2006;
// Spotlight settings: centre the spotlight vertically.
constexpr std::uint16_t slCentre = 0x0040;
// Edit options: anticipatory scrolling.
constexpr std::int32_t eoAnticipatoryScrolling = 0x40;

// Zero means not read yet. ReadSystemCaretWidth stores a positive value, so the system is not
// asked again on later calls.
std::int32_t caretWidth = 0;

// Reads LayoutState directly instead of calling GetDocLayout, which would create the state just to
// answer the question.
bool hasView(const TDoc& Doc) {
  const TDocLayout* s = Doc.LayoutState.get();
  return s && s->ClientWidth > 0 && s->ClientHeight > 0;
}

// GetFocus returns null when no window of the calling thread has the focus, so a null Window must
// be ruled out first or the two nulls would compare equal.
bool windowHasFocus(const TDoc& Doc) {
  const TDocLayout* s = Doc.LayoutState.get();
  return s && s->Window && GetFocus() == s->Window;
}

bool spotlightCentres(const TDoc& Doc) {
  return Doc.IsSpotlightOn() && (Options.View.Spotlight & slCentre) != 0;
}

// The located line of the caret, nil when it has none.
TLine* caretLine(TDoc& Doc) {
  // The stored caret may name a paragraph or line that no longer exists, for instance after lines
  // were dropped, so both indexes are checked before use.
  const TTextPos& c = Doc.Caret;
  if (c.Par < 0 || c.Par >= Doc.GetParCount()) return nullptr;
  TPar* p = Doc.GetPar(c.Par);
  if (c.Line < 0 || c.Line >= p->GetLineCount()) return nullptr;
  return p->GetLine(c.Line);
}

bool isTrailingMark(std::uint8_t C) { return C >= 2 && C <= 8; }

// Returns 0 outside the paragraph. As 0 is not a trailing mark, a backward scan ends there.
std::uint8_t charAt(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const TPar* p = Doc.GetPar(Par);
  return Offset >= 0 && Offset < p->GetLength() ? p->CharAt(Offset) : 0;
}

// The caret's paragraph lies in a table, in the cell that starts with paragraph Cell.
bool caretInCell(const TDoc& Doc, std::int32_t Cell) {
  const std::int32_t par = Doc.Caret.Par;
  if (par < 0 || par >= Doc.GetParCount() || !IsParInTable(Doc, par)) return false;
  TFragment cell;
  GetCellRange(Doc, par, cell);
  return cell.StartPos.Par == Cell;
}

// Skips paragraphs of vertically merged continuation cells.
void skipMergedCells(const TDoc& Doc, std::int32_t& Par, std::int32_t& Offset) {
  // The offset belonged to the paragraph being left, so it restarts at 0 with each step. The last
  // paragraph is kept even if it is merged, so Par stays a valid index.
  while (Par + 1 < Doc.GetParCount() && IsInMergedCell(Doc, Par)) {
    ++Par;
    Offset = 0;
  }
}

// The toolbar rule: the part of the text area an auto-hiding toolbar band
// covers when it slides out.
std::int32_t toolbarCover(TDoc& Doc) {
  if (Options.View.Toolbars != 2 || Options.View.ToolbarAlign != 0 || Doc.Flag(mfIgnoreToolbarBand)) return 0;
  std::int32_t band = 0, top = 0;
  auto* f = ViewServices().AutoHideToolbarBand;
  if (!f || !f(Doc, band, top)) return 0;
  return std::max(0, band - top);
}

}  // namespace

std::int32_t SystemCaretWidth() {
  if (caretWidth <= 0) ReadSystemCaretWidth();
  return caretWidth;
}

void ReadSystemCaretWidth() {
  // If the call fails or reports 0, the width is 2 pixels.
  UINT w = 0;
  caretWidth = SystemParametersInfoW(spiGetCaretWidth, 0, &w, 0) && w > 0 ? static_cast<std::int32_t>(w) : 2;
}

// ---- Placing the caret ------------------------------------------------------

void PlaceCaret(TDoc& Doc, const TTextPos& Pos, std::int32_t Flags) {
  // Pos is expected to be located already: its Line is used as given, and LocatePos runs here only
  // if the offset is moved off trailing marks.
  TDocLayout& s = GetDocLayout(Doc);
  const TViewServices& vs = ViewServices();
  // 1.
  if (!Doc.Flag(mfKeepLabelSelection)) Doc.SetFlag(mfLabelSelection, false);
  // 2.
  const TTextPos old = Doc.Caret;
  Doc.Caret = Pos;
  // Dropping the collapse flag when nothing is selected also lets the light path below be taken,
  // since that path is refused while the flag is set.
  if (!HasSelection(Doc)) {
    Flags &= ~PlaceCaretCollapse;
  } else if (Flags & PlaceCaretCollapse) {
    CollapseSelection(Doc, 0);
  }
  if (Flags & PlaceCaretCollapse) Doc.SelectionAnchor = Doc.Caret;
  // 3. Off trailing marks: the caret never stands after a paragraph mark or a
  // break on the same line.
  if (!(Flags & PlaceCaretOnMarks) && Doc.Caret.Par >= 0 && Doc.Caret.Par < Doc.GetParCount() &&
      (!HasSelection(Doc) || (vs.WindowSelecting && vs.WindowSelecting(Doc)))) {
    if (const TLine* line = caretLine(Doc)) {
      const std::int32_t start = Doc.Caret.Offset;
      // With marks at offsets 14 and 15, a caret at 16 goes back to 14. FirstChar stops the walk,
      // so the caret cannot slip onto the line above.
      while (Doc.Caret.Offset > line->FirstChar && isTrailingMark(charAt(Doc, Doc.Caret.Par, Doc.Caret.Offset - 1)))
        --Doc.Caret.Offset;
      if (Doc.Caret.Offset != start) LocatePos(Doc, Doc.Caret, false);
    }
  }
  // 4.
  const bool focus = windowHasFocus(Doc);
  // The light path is for a caret that stays at the same paragraph, line and offset. It skips
  // steps 4.1 to 4.7, so formats, shape and system caret are left alone.
  bool light = (Flags & PlaceCaretLight) && Doc.Caret.Line == old.Line && !(Flags & PlaceCaretCollapse) &&
               !Doc.Flag(mfCaretOwnFormat) && Doc.Caret.Par == old.Par && Doc.Caret.Offset == old.Offset;
  // The point is computed afresh even for an unchanged position, because layout may have moved the
  // line. If the caret is then not fully in view, the full path runs and scrolls.
  if (light) {
    UpdateCaretPoint(Doc);
    light = IsCaretVisible(Doc);
  }
  if (!light) {
    // 4.1
    if (!HasSelection(Doc) && Doc.Caret.Par >= 0 && Doc.Caret.Par < Doc.GetParCount()) {
      Doc.CurrentParFormat = Doc.GetPar(Doc.Caret.Par)->ParFormat();
      if (!Doc.Flag(mfKeepCurrentCharFormat)) {
        GetCharFormatAt(Doc, Doc.Caret, Doc.CurrentCharFormat);
        Doc.SetFlag(mfCaretOwnFormat, false);
      }
    }
    // 4.2
    if (focus) {
      // Windows fixes a caret's size and image when it is created, so a new shape needs a new
      // caret. It is destroyed before UpdateCaretShape because that may resize and redraw the
      // bitmap the caret uses.
      HideCaret(s.Window);
      DestroyCaret();
    }
    // 4.3 (flag 37: the refresh keeps the caret's shape)
    if (!Doc.Flag(mfRefreshRaised37)) UpdateCaretShape(Doc);
    // 4.4
    if (focus) CreateDocCaret(Doc);
    // 4.5
    UpdateCaretPoint(Doc);
    // Remembers the horizontal origin before scrolling. The clamped origin is applied only if its
    // X differs from this value.
    const std::int32_t x = Doc.ViewOrigin.X;
    ScrollCaretIntoView(Doc, Doc.Flag(mfSingleTypingStep) ? ScrollAfterTypingUndo : ScrollOrdinary);
    TDocPoint origin = Doc.ViewOrigin;
    Doc.ClampViewOrigin(origin);
    if (origin.X != x) Doc.ScrollTo(origin);
    // 4.6
    if (focus) {
      // Must follow the scrolling, since the window position is computed from ViewOrigin. A newly
      // created caret is hidden until ShowCaret.
      SetDocCaretPos(Doc);
      if (!(Doc.IsSpotlightOn() && (Options.View.Spotlight & 0x0100))) ShowCaret(s.Window);
    }
    // 4.7
    if (auto* f = DocServices().InvalidateUI) f();
  }
  // The document is repainted only when the spotlight range differs from the one last shown, or
  // when the spotlight covers part of a column.
  if (!Doc.Flag(mfNoScrollToCaret) && IsSpotlightShown(Doc)) {
    TFragment range;
    GetSpotlightRange(Doc, range);
    if (!FragmentsEqual(range, s.SpotlightShown) || s.SpotlightColumnPart) RepaintDocument(Doc);
  }
  // 5.
  if (vs.CaretMoved) vs.CaretMoved(Doc);
  // 6. (flag 36 is read by the input-language choice)
  Doc.SetFlag(mfUntouchedNew, false);
  // Find and Replace returns to the whole document, unless it moves the caret itself.
  if (!Doc.Flag(mfFindRunning)) Doc.SearchScopeMode = 0;
  // The remembered cell is identified by its first paragraph and is forgotten as soon as the caret
  // stands outside it.
  if (Doc.MergeNavCell != NoIndex && !caretInCell(Doc, Doc.MergeNavCell)) Doc.MergeNavCell = NoIndex;
}

void MoveCaretTo(TDoc& Doc, std::int32_t Par, std::int32_t Offset, std::int32_t Flags, std::int32_t Line) {
  if (Doc.GetParCount() == 0) return;
  Par = std::clamp(Par, 0, Doc.GetParCount() - 1);
  // Skipping merged cells can change both paragraph and offset, so the offset is clamped
  // afterwards, against the paragraph finally chosen.
  skipMergedCells(Doc, Par, Offset);
  Offset = std::clamp(Offset, 0, Doc.GetPar(Par)->GetLength());
  TTextPos pos{Par, Offset, 0, Line};
  LocatePos(Doc, pos, false);
  PlaceCaret(Doc, pos, Flags);
}

// Mode 1 moves the caret and collapses the selection, mode 2 moves it and leaves the selection as
// it is, and other modes extend the selection from its anchor to Pos.
void MoveCaretExtending(TDoc& Doc, TTextPos Pos, std::int32_t Mode, std::int32_t Key) {
  if (Doc.GetParCount() == 0) return;
  TDocLayout& s = GetDocLayout(Doc);
  const TViewServices& vs = ViewServices();
  // 1.
  TFragment before{};
  // The spotlight range is taken before the caret moves, so that step 6 can tell whether it really
  // changed.
  const bool spotlight = IsSpotlightShown(Doc);
  if (spotlight) GetSpotlightRange(Doc, before);
  Doc.RequestSpotlightUpdate();
  // Pushed flags are popped in step 6 without being named, so pushes and pops must stay balanced:
  // a return in between would leave the flag set.
  Doc.PushFlag(mfIgnoreToolbarBand);
  Pos.Par = std::clamp(Pos.Par, 0, Doc.GetParCount() - 1);
  skipMergedCells(Doc, Pos.Par, Pos.Offset);
  Pos.Offset = std::clamp(Pos.Offset, 0, Doc.GetPar(Pos.Par)->GetLength());
  // 2.
  const bool anticipate = (Options.Edit.Flags & eoAnticipatoryScrolling) && Key >= 35 && Key <= 40;
  if (anticipate) Doc.PushFlag(mfAnticipatoryScroll);
  // 3.
  LocatePos(Doc, Pos, vs.WindowAtLineEnd && vs.WindowAtLineEnd(Doc));
  // 4.
  if (Mode == 1 || Mode == 2) {
    PlaceCaret(Doc, Pos, Mode == 1 ? PlaceCaretLight | PlaceCaretCollapse : PlaceCaretLight);
  } else {
    // 5.
    const bool had = HasSelection(Doc);
    const TTextPos anchor = had ? Doc.SelectionAnchor : Doc.Caret;
    TTextPos end = Pos;
    // A selection reaching the very start of a later paragraph ends at the end of the one before.
    // With the anchor in paragraph 2 and Pos at paragraph 5, offset 0, it ends in paragraph 4,
    // while the caret still goes to paragraph 5.
    if (end.Offset == 0 && end.Par > anchor.Par) {
      end.Par -= 1;
      end.Offset = Doc.GetPar(end.Par)->GetLength();
    }
    SetSelection(Doc, anchor.Par, anchor.Offset, end.Par, end.Offset, 0);
    // Written back because the selection was set with plain start and end positions, while the
    // next extension must grow from the same anchor.
    Doc.SelectionAnchor = anchor;
    const bool has = HasSelection(Doc);
    // If an existing selection has shrunk to nothing, the caret returns to the anchor instead of
    // Pos. The anchor is located again first, because PlaceCaret relies on its line.
    if (!had || has) {
      PlaceCaret(Doc, Pos, PlaceCaretLight);
    } else {
      TTextPos back = anchor;
      LocatePos(Doc, back, false);
      PlaceCaret(Doc, back, PlaceCaretLight);
    }
    if (had != has)
      if (auto* f = DocServices().InvalidateUI) f();
  }
  // 6.
  if (anticipate) Doc.PopFlag();
  Doc.PopFlag();
  if (Doc.Flag(mfSpotlightRepaint)) {
    TFragment after{};
    // Without a spotlight both ranges keep their initial values and compare equal, so the pending
    // repaint is dropped unless a column part is shown.
    if (spotlight) GetSpotlightRange(Doc, after);
    if (FragmentsEqual(before, after) && !s.SpotlightColumnPart)
      Doc.SetFlag(mfSpotlightRepaint, false);
    else
      RepaintDocument(Doc);
  }
  if (vs.RememberOccurrenceText) vs.RememberOccurrenceText(Doc);
}

// Moves one character back, across paragraph borders. From offset 0 of paragraph 3, with 12
// characters in paragraph 2, it gives paragraph 2, offset 11; an empty paragraph gives offset 0.
// At the document start it returns false and leaves Pos unchanged.
bool StepBack(const TDoc& Doc, TTextPos& Pos) {
  if (Pos.Offset > 0) {
    --Pos.Offset;
    return true;
  }
  if (Pos.Par <= 0) return false;
  --Pos.Par;
  Pos.Offset = std::max(0, Doc.GetPar(Pos.Par)->GetLength() - 1);
  return true;
}

// ---- Shape and point ---------------------------------------------------------

void UpdateCaretShape(TDoc& Doc) {
  TDocLayout& s = GetDocLayout(Doc);
  // 1. (flag 114: the refresh takes the caret's shape from the format at the caret)
  if (HasSelection(Doc) || (Doc.Flag(mfRefreshing) && !Doc.Flag(mfKeepCurrentCharFormat)))
    GetCharFormatAt(Doc, Doc.Caret, Doc.CaretShapeFormat);
  else
    Doc.CaretShapeFormat = Doc.CurrentCharFormat;
  const TCharFormat& f = Doc.CaretShapeFormat;
  // A hidden document shows no caret.
  if (Doc.IsHidden()) return;
  // 2.
  TLayoutContext& c = GetDocLayoutContext(Doc);
  SelectLayoutFont(c, f, lfZoomedHeight | lfSmallCaps | lfScript);
  // These are the metrics of the font as selected, already reduced for small caps or script.
  // UpdateCaretPoint scales them back up when it places the caret.
  s.CaretAscent = c.Font ? c.Font->Ascent : 0;
  s.CaretDescent = c.Font ? c.Font->Descent : 0;
  c.Font = nullptr;  // the next line selects its own font
  // 3.
  const bool smallCaps = f.SmallCaps != 0 && f.SmallCaps != FormatUnset;
  std::int32_t h = s.CaretAscent + s.CaretDescent;
  // Small caps get the height of full capitals: 16 pixels become 20.
  if (smallCaps) h = h * 100 / 80;
  // Without a font the height would be 0, so at least one pixel is kept.
  h = std::max(1, h);
  const std::int32_t system = SystemCaretWidth();
  std::int32_t w = system;
  // 4.
  const bool italic = f.Italic != 0 && f.Italic != FormatUnset;
  if (italic) {
    // One step per started 4 pixels of height. For h = 18, a descent of 4 and a system width of 2
    // there are 5 steps, the width is 2 + 4 = 6 and the X offset is 2, which makes the slant meet
    // the character position near the baseline.
    s.CaretSteps = (h + 3) / 4;
    w += s.CaretSteps - 1;
    s.CaretXOffset = (s.CaretDescent + 3) / 4 + 1;
  } else {
    // Zero steps mark an upright caret; CreateDocCaret and DrawCaret then use a plain rectangle
    // instead of the bitmap.
    s.CaretSteps = 0;
    s.CaretXOffset = 1;
  }
  s.CaretWidth = w;
  s.CaretHeight = h;
  // 5. The slanted caret's image: white bars of the caret width, 4 pixels
  // high, leaning right by one pixel every 4 pixels upward, on black.
  if (italic) {
    CreateServiceBitmaps();
    CaretBitmap->SetSize(w, h);
    if (CaretBitmap->DC && CaretBitmap->Bitmap) {
      SelectObject(CaretBitmap->DC, CaretBitmap->Bitmap);
      PatBlt(CaretBitmap->DC, 0, 0, w, h, BLACKNESS);
      // Bars are drawn from the bottom up. With h = 18 the fifth starts at 18 - 20 = -2 and is
      // clipped at the top edge. White pixels invert the screen and black ones leave it unchanged.
      for (std::int32_t k = 0; k < s.CaretSteps; ++k) PatBlt(CaretBitmap->DC, k, h - 4 * (k + 1), system, 4, WHITENESS);
    }
  }
}

void UpdateCaretPoint(TDoc& Doc) {
  if (Doc.IsHidden()) return;
  TDocLayout& s = GetDocLayout(Doc);
  TLine* line = caretLine(Doc);
  // Without a laid-out line in a box the previous point is kept.
  if (!line || !line->Box) return;
  TLayoutContext& c = GetDocLayoutContext(Doc);
  std::int32_t bx = 0, by = 0;
  line->Box->GetAbsolutePos(line->Box->PixelMargins().Left, line->Box->PixelMargins().Top, bx, by);
  const std::int32_t index = std::clamp(Doc.Caret.Offset - line->FirstChar, 0, line->CharCount());
  // The point is in zoomed document pixels, not window pixels; ViewOrigin is subtracted only when
  // the caret is shown or drawn.
  s.CaretX = Doc.ZoomValue(line->GetCharX(c, index)) + bx - s.CaretXOffset;
  // The baseline, as line painting places it.
  const TParFormat& pf = line->Par->ParFormat();
  const std::int32_t spacing = pf.LineSpacing;
  const std::int32_t spaceBefore = line->SpaceBefore(c);
  std::int32_t y = by + Doc.TwipsToPixelsX(line->Top);
  if (spacing >= 0) {
    // RawAscent counts in eighths of the unit of spaceBefore, so both are summed in eighths and
    // rounded once. With spaceBefore 5, RawAscent 120 and zoom 150, (40 + 120) * 150 / 800 = 30.
    // The 64-bit product avoids overflow.
    y += static_cast<std::int32_t>((8LL * spaceBefore + line->RawAscent()) * c.Zoom.Vertical / 800);
    // A multiple below 240 pulls the baseline up by the missing share of the ascent: with spacing
    // 180 and TextAscent 16 that is 16 * 60 / 240 = 4, before zoom.
    if (pf.LineMultiple && spacing < 240) y -= Doc.ZoomValue(line->TextAscent * (240 - spacing) / 240);
  } else {
    // Negative spacing is a fixed line height with the baseline four fifths of the way down: -300
    // puts it 240 twips below the space before.
    y += Doc.ZoomValue(spaceBefore) + Doc.TwipsToPixelsX(std::abs(spacing) * 4 / 5);
  }
  const TCharFormat& f = Doc.CaretShapeFormat;
  std::int32_t a = s.CaretAscent, d = s.CaretDescent;
  if (f.SmallCaps != 0 && f.SmallCaps != FormatUnset) {
    a = a * 100 / 80;
    d = d * 100 / 80;
  }
  // From the baseline y moves to the caret's top. For script 1 the top is at the full-size ascent:
  // an ascent of 13 moves it up 20. For script 2 the bottom is at the full-size descent: with 13
  // and 4, y changes by 6 - 17 = -11, so the caret ends 6 below the baseline.
  if (f.Script == 1)
    y -= a * 100 / 65;
  else if (f.Script == 2)
    y += d * 100 / 65 - a - d;
  else
    y -= a;
  if (f.Raise != FormatUnset) y -= Doc.TwipsToPixelsX(f.Raise * 20);
  s.CaretY = y;
}

RECT GetCaretRect(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  // The caret with 14 pixels of room on the left and right and 2 above and below, in document
  // pixels. CaretX 100 and width 2 give 86 to 116.
  return RECT{s.CaretX - 14, s.CaretY - 2, s.CaretX - 14 + s.CaretWidth + 28, s.CaretY - 2 + s.CaretHeight + 4};
}

bool IsCaretVisible(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  const RECT r = GetCaretRect(Doc);
  // The padded rectangle must fit completely, so a caret within 14 pixels of the left or right
  // edge counts as not visible.
  return r.left >= Doc.ViewOrigin.X && r.top >= Doc.ViewOrigin.Y && r.right <= Doc.ViewOrigin.X + s.ClientWidth &&
         r.bottom <= Doc.ViewOrigin.Y + s.ClientHeight;
}

// ---- The system caret ----------------------------------------------------------

void CreateDocCaret(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  if (!s.Window) return;
  // Given a bitmap, CreateCaret takes the size from it and ignores the width and height passed; a
  // null image gives a solid caret of that size.
  const HBITMAP image = s.CaretSteps > 0 && CaretBitmap ? CaretBitmap->Bitmap : nullptr;
  CreateCaret(s.Window, image, s.CaretWidth, s.CaretHeight);
}

void SetDocCaretPos(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  if (!s.Window) return;
  SetCaretPos(s.TextAreaX + s.CaretX - Doc.ViewOrigin.X, s.TextAreaY + s.CaretY - Doc.ViewOrigin.Y);
}

// Paints by inverting, so drawing a second time at the same place removes the caret again.
void DrawCaret(TDoc& Doc, HDC DC) {
  const TDocLayout& s = GetDocLayout(Doc);
  if (!DC) return;
  const std::int32_t x = s.TextAreaX + s.CaretX - Doc.ViewOrigin.X, y = s.TextAreaY + s.CaretY - Doc.ViewOrigin.Y;
  if (s.CaretSteps > 0 && CaretBitmap && CaretBitmap->DC) {
    BitBlt(DC, x, y, s.CaretWidth, s.CaretHeight, CaretBitmap->DC, 0, 0, SRCINVERT);
  } else {
    const RECT r{x, y, x + s.CaretWidth, y + s.CaretHeight};
    InvertRect(DC, &r);
  }
}

// ---- Scrolling ---------------------------------------------------------------------

void ScrollCaretIntoView(TDoc& Doc, std::int32_t Mode) {
  // 1.
  if (Doc.Flag(mfNoScrollToCaret) || !hasView(Doc)) return;
  TDocLayout& s = GetDocLayout(Doc);
  // A centring spotlight decides the vertical position itself, so the request is only noted here.
  if (spotlightCentres(Doc)) {
    s.SpotlightDeferredScroll = true;
    return;
  }
  const std::int32_t W = s.ClientWidth, H = s.ClientHeight;
  // 2.
  RECT r = GetCaretRect(Doc);
  // Keeps the rectangle as it was before the mode enlarges it; step 3 measures from the caret's
  // own bottom.
  const RECT k = r;
  const std::int32_t h = r.bottom - r.top;
  switch (Mode) {
    case ScrollRequested:
      r.top -= 2 * h;
      r.bottom += 2 * h;
      break;
    case ScrollRoomAbove:
      // The room is capped so that the rectangle is no taller than the view: with H = 100 and h =
      // 24, 76 is added instead of 144.
      r.top -= std::min(H - h, 6 * h);
      break;
    case ScrollRoomBelow:
      r.bottom += std::min(H - h, 6 * h);
      break;
    case ScrollWindowAbove:
      r.top = r.bottom - H;
      break;
    default:
      r.bottom += 4 + (ViewServices().CaretScrollMargin ? ViewServices().CaretScrollMargin() : 0);
      break;
  }
  // 3. Room for the whole ascent of the caret's line.
  TLine* line = caretLine(Doc);
  // Wants 110% of the zoomed ascent above the caret's bottom, but at most 90% of the view height,
  // so a huge line cannot demand more than the view can show.
  if (line) r.top = std::min<std::int32_t>(r.top, k.bottom - std::min(Doc.ZoomValue(line->Ascent) * 110 / 100, H * 90 / 100));
  // 4. The list label stays in view at the start of a numbered paragraph.
  if (line && Doc.Caret.Offset == 0 && line->Index == 0 && line->ShowsListLabel()) {
    TPar* label = line->Par->LabelPar;
    if (label && label->GetLineCount() > 0) {
      TLayoutContext& c = GetDocLayoutContext(Doc);
      TLine* ll = label->GetLine(0);
      const std::int32_t width = Doc.ZoomValue(ll->GetCharX(c, ll->CharCount()) - ll->GetCharX(c, 0));
      // Widens the rectangle to the left by the label's width, at most 90% of the view, so that
      // scrolling to the caret brings the label in too.
      r.left -= std::min(W * 90 / 100, std::max(0, width));
    }
  }
  // 5.
  r.top -= toolbarCover(Doc);
  // 6.
  const bool inside = r.left >= Doc.ViewOrigin.X && r.top >= Doc.ViewOrigin.Y && r.right <= Doc.ViewOrigin.X + W &&
                      r.bottom <= Doc.ViewOrigin.Y + H;
  // The half-way and near-top modes want the caret at a certain height, so they are applied even
  // when it is already in view. The last argument is false because the toolbar's cover was already
  // taken off in step 5 and would count twice.
  if (Mode == ScrollHalfWay || Mode == ScrollNearTop || !inside) Doc.ScrollTo(ScrollPosForRect(Doc, r, Mode, false));
}

// Only computes the new origin; the caller does the scrolling.
TDocPoint ScrollPosForRect(TDoc& Doc, const RECT& Rect, std::int32_t Mode, bool AvoidToolbar) {
  TDocPoint o = Doc.ViewOrigin;
  if (spotlightCentres(Doc)) return o;
  const TDocLayout& s = GetDocLayout(Doc);
  const std::int32_t W = s.ClientWidth, H = s.ClientHeight;
  const std::int32_t vl = o.X, vt = o.Y, vr = o.X + W, vb = o.Y + H;
  const bool margin = Mode == ScrollAfterTypingUndo && Doc.ZoomMode != zmTextWidth;
  // 1.
  if (Rect.left < vl) {
    o.X = Rect.left - (margin ? W * 20 / 100 : 0);
  } else if (Rect.right > vr) {
    // A rectangle that fits is scrolled just far enough to show its right edge; a wider one is
    // aligned at its left, so its beginning is seen.
    if (Rect.right - Rect.left < W)
      o.X += Rect.right - vr + (margin ? W * 20 / 100 : 0);
    else
      o.X = Rect.left;
  }
  // 2.
  RECT r = Rect;
  if (AvoidToolbar) r.top -= toolbarCover(Doc);
  const std::int32_t rh = r.bottom - r.top;
  // 3.
  if (r.top < vt) {
    o.Y = r.top;
  } else if (Mode == ScrollHalfWay || Mode == ScrollNearTop) {
    // With vt = 1000 and H = 800 the half-way target is 1400, so a bottom at 1500 moves the origin
    // to 1100. The near-top target is at least the rectangle's own height, which keeps its top in
    // view.
    const std::int32_t target = Mode == ScrollHalfWay ? vt + H * 50 / 100 : vt + std::max(H * 5 / 100, rh);
    if (r.bottom > target) o.Y += r.bottom - target;
    o.Y = std::max(o.Y, vt);
  } else if (r.bottom > vb) {
    if (rh < H)
      o.Y += r.bottom - vb;
    else
      o.Y = r.top;
  }
  // 4.
  if (Doc.Flag(mfAnticipatoryScroll)) {
    // Anticipatory scrolling goes a third of the free height further in the direction of travel:
    // 250 pixels for H = 800 and a rectangle of 50.
    const std::int32_t free = H - rh;
    if (free > 0) {
      if (o.Y < vt)
        o.Y -= free / 3;
      else if (r.bottom >= vb)
        o.Y += free / 3;
    }
  }
  // 5.
  o.X = std::max(0, std::min(o.X, Doc.Extent.X - W));
  o.Y = std::max(0, std::min(o.Y, Doc.Extent.Y - H));
  return o;
}
