/*
 * Paints a tree of layout boxes at given pixel positions, and can instead report the bands that a
 * repaint of some fragments touches. PaintBox makes a painter and starts Paint at the root; Paint
 * narrows the clip, lays out header or footer text for the page if needed, paints children or text
 * lines, then adds borders, rules and page decorations and puts the clip back. AddFragmentBands
 * walks the same tree through AddBands, so the rules for skipped boxes and repeated header rows
 * must agree in both. Table borders are gathered in file-level containers that hold one table at a
 * time, which works because nested tables are finished before the outer table's borders begin.
 */
#include "document/paint/BoxPaint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/graphics/Palettes.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/Units.h"
#include "core/texts/UITexts.h"
#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Box.h"
#include "document/layout/BoxFormat.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/ViewServices.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"

namespace {

// View options.
constexpr std::uint16_t voGridlines = 0x0004, voHideWhiteSpace = 0x0008, voMarginBorders = 0x0020;
// Colours are COLORREF values with red in the low byte, so 0x0000FF is red.
constexpr std::int32_t silver = 0xC0C0C0, grey = 0x808080, red = 0x0000FF;
constexpr DWORD outCharacterPrecis = 2;

// Falls back to 0, black, when no palette is active. Index is not checked.
std::int32_t paletteColor(int Index) {
  const TColorPalette* p = GetColorManager()->ActivePalette;
  return p ? p->Entries[Index].Color : 0;
}

// Both ends are inclusive, so a fragment that only touches the range counts: characters 10 to 20
// meet a fragment that starts at 20. An empty fragment can meet a line the same way.
bool fragmentsMeet(const TCompoundFragment& F, std::int32_t Par, std::int32_t From, std::int32_t To) {
  const TTextPos a{Par, From, 0, 0}, b{Par, To, 0, 0};
  for (std::int32_t i = 0; i < F.GetCount(); ++i) {
    const TFragment& f = *F.GetItem(i);
    if (CompareTextPos(a, f.EndPos) <= 0 && CompareTextPos(b, f.StartPos) >= 0) return true;
  }
  return false;
}

// The box lies in a cell whose end mark one of the fragments holds.
bool inSelectedCell(TBox& Box, const TCompoundFragment* Fragments) {
  if (!Fragments || Fragments->IsEmpty()) return false;
  TBox* cell = Box.FindCellBox();
  if (!cell) return false;
  // Testing the end mark means that a selection of only some text in the cell does not count as
  // selecting the cell.
  const TTextPos end = static_cast<TCellBox*>(cell)->CellRange.EndPos;
  for (std::int32_t i = 0; i < Fragments->GetCount(); ++i)
    if (PosInFragmentInclusive(end, *Fragments->GetItem(i))) return true;
  return false;
}

// ---- Table borders ----------------------------------------------------------

struct TBorderLine {
  TCellBorder B;
  // Read only when this line crosses the end of another segment; it then decides how far that
  // segment reaches into the corner.
  std::int32_t Shared = 0;
};

// Start and End run along the line and Position across it, in pixels from the table box's corner.
// End is exclusive.
struct TSegment {
  std::int32_t Start = 0, End = 0;
  TBorderLine Border;
  std::uint8_t Direction = 0;  // 0 horizontal, 1 vertical
  std::int32_t Position = 0;
};

// Shared is left out: it has done its part once addSegment has worked out the ends.
bool sameBorder(const TBorderLine& A, const TBorderLine& B) {
  return A.B.Width == B.B.Width && A.B.Style == B.B.Style && A.B.Color == B.B.Color;
}

bool styleNone(std::int32_t Style) { return Style == 255 || Style == 0; }

// Lines of segments, one map per direction from the line's position; kept
// between paints so that their storage is reused.
std::map<std::int32_t, std::vector<TSegment>> segmentLines[2];
// The merged segments of the table being painted, from the weakest border to the strongest.
std::vector<TSegment> drawOrder;

class TBoxPainter {
 public:
  TBoxPainter(TBox& Root, TPaintPass& Pass);
  void Paint(TBox& B, std::int32_t X, std::int32_t Y, const TCompoundFragment* Fragments);
  // Adds to Region the bands Paint adds to the fragment region, painting nothing.
  void AddBands(TBox& B, std::int32_t X, std::int32_t Y, const TCompoundFragment& Fragments, HRGN Region);

 private:
  TDoc& D;
  TPaintPass& P;
  TLayoutContext& C;
  // Both are read once in the constructor. Device sends fills to the DC even when there is a
  // bitmap; Preview hides editing aids.
  bool Device, Preview;

  // pxH is for horizontal distances and pxV for vertical ones; keep them apart wherever the two
  // resolutions can differ.
  std::int32_t pxH(std::int32_t T) const { return D.TwipsToPixelsY(T); }
  std::int32_t pxV(std::int32_t T) const { return D.TwipsToPixelsX(T); }
  bool onScreen() const { return !Device; }
  bool hfEdited() const { return D.EditedHeaderFooter != nullptr; }
  std::int32_t textColor() const { return paletteColor(scAutoText); }
  void fill(const RECT& R, std::int32_t Color);
  void hDots(std::int32_t X1, std::int32_t X2, int Pattern, std::int32_t Color, std::int32_t Y);
  void vDots(std::int32_t X, std::int32_t Y1, int Pattern, std::int32_t Color, std::int32_t Y2);

  void paintText(TBox& B, std::int32_t X, std::int32_t Y, const TCompoundFragment* Fragments);
  // Marks the lines of text box B painted for Fragments (each line that meets
  // one and three lines either side); with Region, adds the band of each line
  // that meets one (from the line above's top to the line below's bottom).
  std::vector<std::uint8_t> markLines(TBox& B, std::int32_t X, std::int32_t Y, const TCompoundFragment& Fragments,
                                      HRGN Region);
  // The table box whose header rows a continuing table repeats at its top.
  TTableBox* headerRowsSource(TTableBox& Table);
  void cellFill(TBox& B, const RECT& R);
  void noteSeparator(TBox& B, std::int32_t X, std::int32_t Y);
  void columnRules(TBox& B, std::int32_t X, std::int32_t Y);
  void pageDecorations(TPage& Page, std::int32_t X, std::int32_t Y);
  void marginGuides(TPage& Page, std::int32_t X, std::int32_t Y);
  void areaFrames(TPage& Page, std::int32_t X, std::int32_t Y);
  void tableHandles(TPage& Page, std::int32_t X, std::int32_t Y);
  void tableBorders(TTableBox& T, std::int32_t X, std::int32_t Y);
  void addSegment(const TBorderLine& B, std::uint8_t Direction, std::int32_t Pos, std::int32_t S, std::int32_t E,
                  const TBorderLine& A, const TBorderLine& Cs, bool Gridlines);
  void drawSegment(const TSegment& S, TTableBox& T, std::int32_t X, std::int32_t Y, std::int32_t BorderColor,
                   std::int32_t GridColor, bool Dimmed);
};

// Takes the document from Root without a check, so callers must make sure that it has one.
TBoxPainter::TBoxPainter(TBox& Root, TPaintPass& Pass)
    : D(*Root.Doc()), P(Pass), C(GetDocLayoutContext(*Root.Doc())), Device(Root.Doc()->Flag(mfRenderingPreview)),
      Preview(Root.Doc()->PrintPreview != 0) {}

void TBoxPainter::fill(const RECT& R, std::int32_t Color) {
  // An empty or inverted rectangle draws nothing, so callers need not check small sizes
  // themselves.
  if (R.right <= R.left || R.bottom <= R.top) return;
  if (P.Bitmap && !Device) {
    P.Bitmap->FillRect(R, Color);
    return;
  }
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(Color & 0xFFFFFF));
  FillRect(P.DC, &R, b);
  DeleteObject(b);
}

// Dots exist only on the bitmap. Without one, or on a device, nothing is drawn, which is why
// drawSegment sets its own pixels for device gridlines.
void TBoxPainter::hDots(std::int32_t X1, std::int32_t X2, int Pattern, std::int32_t Color, std::int32_t Y) {
  if (P.Bitmap && !Device) P.Bitmap->DrawPatternHLine(X1, X2, Pattern, Color, Y);
}

void TBoxPainter::vDots(std::int32_t X, std::int32_t Y1, int Pattern, std::int32_t Color, std::int32_t Y2) {
  if (P.Bitmap && !Device) P.Bitmap->DrawPatternVLine(X, Y1, Pattern, Color, Y2);
}

// X and Y are the box's top left corner in target pixels. The early returns come before the clip
// is saved; after that point each path must reach the restore at the end.
void TBoxPainter::Paint(TBox& B, std::int32_t X, std::int32_t Y, const TCompoundFragment* Fragments) {
  // 1.
  if (B.Flags & bfMergeContent) return;
  const RECT r{X, Y, X + B.PixelBounds.Width(), Y + B.PixelBounds.Height()};
  if (onScreen() && P.Clip && !RectInRegion(P.Clip, &r)) return;
  // The body text hidden while a header or footer is edited.
  if (onScreen() && D.BodyTextHidden && hfEdited() && B.Kind != bxPage && B.StoryKind != StoryHeadersFooters) return;
  TPage* page = B.Kind == bxPage ? static_cast<TPage*>(&B) : B.Page;

  // 2. The clip.
  HRGN savedClip = CreateRectRgn(0, 0, 0, 0);
  // A result other than 1 means the DC had no clip region. The end of Paint must then remove the
  // clip instead of selecting the empty region made here.
  const bool hadClip = GetClipRgn(P.DC, savedClip) == 1;
  RECT clip = r;
  if (B.Kind == bxPage && onScreen() && Preview && page && page->Section) {
    RECT m{0, 0, 0, 0};
    // In preview the page is clipped to what the printer can reach. If there is no such service,
    // or it returns false, the full page stays.
    if (auto* f = ViewServices().PrinterMinMargins; f && f(page->Section->PageParams, m)) {
      clip.left += pxH(m.left);
      clip.top += pxV(m.top);
      clip.right -= pxH(m.right);
      clip.bottom -= pxV(m.bottom);
    }
  }
  IntersectClipRect(P.DC, clip.left, clip.top, clip.right, clip.bottom);
  RECT savedBounds{0, 0, 0, 0};
  // The bitmap keeps a clip rectangle of its own, so it is narrowed along with the DC's.
  if (P.Bitmap) {
    savedBounds = P.Bitmap->ClipRect;
    RECT& c = P.Bitmap->ClipRect;
    c.left = std::max(c.left, clip.left);
    c.top = std::max(c.top, clip.top);
    // Keeps the rectangle from turning inside out: with a clip of 0 to 100 and a box of 150 to
    // 200, left and right both become 150 and nothing is drawn.
    c.right = std::max(c.left, std::min(c.right, clip.right));
    c.bottom = std::max(c.top, std::min(c.bottom, clip.bottom));
  }

  // 3. Header and footer text, laid out for this page.
  TField* field = nullptr;
  bool footer = false;
  // Only a full paint lays the text out again; a fragment paint uses the lines already there. The
  // box must be the page's header or footer box itself, not one inside it.
  if (B.StoryKind == StoryHeadersFooters && !Fragments && page) {
    if (&B == page->HeaderBox) {
      field = page->HeaderField;
    } else if (&B == page->FooterBox) {
      field = page->FooterField;
      footer = true;
    }
    // The page where this header or footer is being edited keeps its live layout.
    if (field && D.EditedHeaderFooter == field && D.EditedPage == page->PageIndex) field = nullptr;
  }
  std::unique_ptr<TParSavedState[]> savedStates;
  TFragment range{};
  if (field) {
    range = field->Range;
    // The same paragraphs are being edited on another page, and laying them out here would
    // overwrite their state, so it is saved first and put back after painting.
    if (D.EditedHeaderFooter == field) {
      savedStates = std::make_unique<TParSavedState[]>(static_cast<size_t>(std::max(0, range.EndPos.Par - range.StartPos.Par + 1)));
      for (std::int32_t p = range.StartPos.Par; p <= range.EndPos.Par; ++p)
        D.GetPar(p)->SaveState(savedStates[static_cast<size_t>(p - range.StartPos.Par)]);
    }
    D.PushFlag(mfNoPostActionNotes);
    // Page numbers start at 1, so page index 2 gives 3.
    D.FieldPageNumber = page->PageIndex + 1;
    UpdateHeaderFooterFields(D, page->PageIndex, field->Range);
    // Updated fields can change the text's length, so the range is read again before formatting.
    range = field->Range;
    B.ReleaseChildren();
    // A copy goes to FormatBox so that range stays whole for the restore below.
    TFragment rest = range;
    FormatBox(&B, rest);
    D.PopFlag();
    // A footer sits at the bottom of its area and a header at the top. Pixel coordinates are
    // worked out only after this move.
    if (footer)
      B.AlignBottom();
    else
      B.AlignTop();
    B.UpdatePixelCoords();
  }

  // 4. Content.
  if (!(B.Flags & bfText)) {
    // The background comes before the children, or it would cover their text.
    if (B.Kind == bxCell) cellFill(B, r);
    auto* table = B.Kind == bxTable ? static_cast<TTableBox*>(&B) : nullptr;
    std::int32_t borrowed = 0, shiftTwips = 0, shiftPixels = 0;
    if (table) {
      // Header rows repeated from the table's first page.
      if (TTableBox* first = headerRowsSource(*table)) {
        // Lines the repeated cells up with this table's left margin. Twips and pixels have
        // separate shifts, so that taking them back restores the exact values without rounding.
        shiftTwips = table->Margins.Left - first->Margins.Left;
        shiftPixels = table->PixelMargins().Left - first->PixelMargins().Left;
        // Runs backwards because each cell goes in at the front: inserting 2, 1, 0 leaves them as
        // 0, 1, 2.
        for (std::int32_t i = first->ChildCount() - 1; i >= 0; --i) {
          auto* c = static_cast<TCellBox*>(first->Child(i));
          // Only unmerged cells of rows that end within the header rows are repeated. AddBands
          // uses the same test, so change both together.
          if (c->Kind != bxCell || (c->Flags & bfMergeContent) || c->RowRange.EndPos.Par > table->HeaderEndPar)
            continue;
          c->Bounds.Left += shiftTwips;
          c->Bounds.Right += shiftTwips;
          c->PixelBounds.Left += shiftPixels;
          c->PixelBounds.Right += shiftPixels;
          table->InsertChild(0, c);
          ++borrowed;
        }
      }
    }
    for (std::int32_t i = 0; i < B.ChildCount(); ++i) {
      TBox* c = B.Child(i);
      // A child's pixel bounds are relative to its parent, so the offsets add up on the way down.
      Paint(*c, X + c->PixelBounds.Left, Y + c->PixelBounds.Top, Fragments);
    }
    if (table) {
      // After the cells, so that their backgrounds do not cover the borders, and before the
      // borrowed cells go, so that the header rows get borders too.
      tableBorders(*table, X, Y);
      // Always takes child 0, since removing a cell brings the next borrowed one to the front. The
      // shifts are undone because the first table uses the same cell objects.
      for (std::int32_t i = 0; i < borrowed; ++i) {
        TBox* c = table->Child(0);
        table->DeleteChildAt(0);
        c->Bounds.Left -= shiftTwips;
        c->Bounds.Right -= shiftTwips;
        c->PixelBounds.Left -= shiftPixels;
        c->PixelBounds.Right -= shiftPixels;
      }
    }
  } else {
    paintText(B, X, Y, Fragments);
  }

  // 5.
  if (field) {
    // The lines made for this page go before the saved states return.
    B.ReleaseChildren();
    if (savedStates) {
      for (std::int32_t p = range.StartPos.Par; p <= range.EndPos.Par; ++p)
        D.GetPar(p)->RestoreState(savedStates[static_cast<size_t>(p - range.StartPos.Par)]);
      // The results computed for this page are gone again: so are their lengths.
      RelocateFieldMarks(D, range.StartPos.Par, range.EndPos.Par);
      D.UpdateFieldIndex();
    }
  }
  // 6, 7.
  noteSeparator(B, X, Y);
  columnRules(B, X, Y);
  // 8.
  if (B.Kind == bxPage && onScreen()) pageDecorations(*static_cast<TPage*>(&B), X, Y);
  // 9.
  if (P.Bitmap) P.Bitmap->ClipRect = savedBounds;
  // SelectClipRgn uses a copy of the region, so the handle can be deleted right after.
  SelectClipRgn(P.DC, hadClip ? savedClip : nullptr);
  DeleteObject(savedClip);
}

void TBoxPainter::paintText(TBox& B, std::int32_t X, std::int32_t Y, const TCompoundFragment* Fragments) {
  const std::int32_t n = B.LineCount();
  if (n == 0) return;
  TPage* page = B.Page;
  TLineBox lb;
  lb.LeftMargin = B.PixelMargins().Left;
  lb.PixelWidth = B.PixelBounds.Width();
  lb.CellBackground = GetCellShading(B);
  lb.HeaderFooter = B.StoryKind == StoryHeadersFooters;
  if (lb.HeaderFooter && page && D.EditedHeaderFooter && D.EditedPage == page->PageIndex) {
    // Text may sit in a table cell inside the header, so the search climbs to the box directly
    // under the page before comparing.
    TBox* area = &B;
    while (area->Parent && area->Parent != page) area = area->Parent;
    lb.HeaderFooterEdited = (area == page->HeaderBox && page->HeaderField == D.EditedHeaderFooter) ||
                            (area == page->FooterBox && page->FooterField == D.EditedHeaderFooter);
  }
  // A selected cell is highlighted whole by its cell box.
  lb.CellSelected = onScreen() && inSelectedCell(B, D.Selection);
  // Line tops count from below the box's top margin.
  const std::int32_t top = Y + B.PixelMargins().Top;
  std::vector<std::uint8_t> marked;
  // Painting also adds the bands to the pass's region; on a full paint the lines are not marked at
  // all.
  if (Fragments) marked = markLines(B, X, Y, *Fragments, P.FragmentRegion);
  for (std::int32_t i = 0; i < n; ++i) {
    TLine* l = B.Line(i);
    if (!l || (Fragments && !marked[static_cast<size_t>(i)])) continue;
    lb.NextLineTop = NoNextLine;
    // Line slots can be null, so the next line that exists is looked for. The last one keeps
    // NoNextLine.
    for (std::int32_t k = i + 1; k < n; ++k)
      if (B.Line(k)) {
        lb.NextLineTop = B.Line(k)->Top;
        break;
      }
    PaintLine(*l, C, P, lb, X, top + pxV(l->Top));
  }
}

std::vector<std::uint8_t> TBoxPainter::markLines(TBox& B, std::int32_t X, std::int32_t Y,
                                                 const TCompoundFragment& Fragments, HRGN Region) {
  const std::int32_t n = B.LineCount();
  std::vector<std::uint8_t> marked(static_cast<size_t>(n), 0);
  const std::int32_t marginTop = B.PixelMargins().Top;
  const std::int32_t top = Y + marginTop;
  // The box's lower edge counted from the text's top, the same origin as the line tops.
  const std::int32_t limit = B.PixelBounds.Height() - marginTop;
  for (std::int32_t i = 0; i < n; ++i) {
    TLine* l = B.Line(i);
    if (!l || !l->Par) continue;
    if (!fragmentsMeet(Fragments, l->Par->Index, l->FirstChar, l->FirstChar + l->CharCount())) continue;
    for (std::int32_t k = std::max(0, i - 3); k <= std::min(n - 1, i + 3); ++k) marked[static_cast<size_t>(k)] = 1;
    if (!Region) continue;
    const TLine* prev = i > 0 && B.Line(i - 1) ? B.Line(i - 1) : l;
    // Three extra pixels, but not past the box's edge. The next line's bottom below is not held to
    // that limit.
    std::int32_t bottom = std::min(pxV(l->Top) + PaintHeight(l, D) + 3, limit);
    if (i + 1 < n && B.Line(i + 1)) {
      const TLine* next = B.Line(i + 1);
      bottom = std::max(bottom, pxV(next->Top) + PaintHeight(next, D));
    }
    HRGN band = CreateRectRgn(X, top + pxV(prev->Top), X + B.PixelBounds.Width(), top + bottom);
    CombineRgn(Region, Region, band, RGN_OR);
    DeleteObject(band);
  }
  return marked;
}

// Goes from the table's first paragraph through its first line to the box holding it. Returns null
// for the part that starts the table, for a table without header height, and while that first line
// has no box.
TTableBox* TBoxPainter::headerRowsSource(TTableBox& Table) {
  if ((Table.Flags & bfTableStarts) || Table.HeaderHeight <= 0) return nullptr;
  if (Table.TableFirstPar < 0 || Table.TableFirstPar >= D.GetParCount()) return nullptr;
  TPar* fp = D.GetPar(Table.TableFirstPar);
  if (fp->GetLineCount() == 0 || !fp->GetLine(0)->Box) return nullptr;
  TBox* t = fp->GetLine(0)->Box->FindTableBox();
  if (!t || t == &Table || !(t->Flags & bfTableStarts)) return nullptr;
  return static_cast<TTableBox*>(t);
}

// Follows Paint's walk: the boxes it skips add nothing, and a continuing
// table adds the bands of the header rows it repeats where Paint puts them.
void TBoxPainter::AddBands(TBox& B, std::int32_t X, std::int32_t Y, const TCompoundFragment& Fragments,
                           HRGN Region) {
  if (B.Flags & bfMergeContent) return;
  if (B.Flags & bfText) {
    if (B.LineCount() > 0) markLines(B, X, Y, Fragments, Region);
    return;
  }
  if (B.Kind == bxTable) {
    auto& table = static_cast<TTableBox&>(B);
    if (TTableBox* first = headerRowsSource(table)) {
      // The shift is added to the position passed down; unlike Paint, this leaves the cells
      // themselves unchanged.
      const std::int32_t shift = table.PixelMargins().Left - first->PixelMargins().Left;
      for (std::int32_t i = 0; i < first->ChildCount(); ++i) {
        auto* c = static_cast<TCellBox*>(first->Child(i));
        if (c->Kind != bxCell || (c->Flags & bfMergeContent) || c->RowRange.EndPos.Par > table.HeaderEndPar) continue;
        AddBands(*c, X + c->PixelBounds.Left + shift, Y + c->PixelBounds.Top, Fragments, Region);
      }
    }
  }
  for (std::int32_t i = 0; i < B.ChildCount(); ++i) {
    TBox* c = B.Child(i);
    AddBands(*c, X + c->PixelBounds.Left, Y + c->PixelBounds.Top, Fragments, Region);
  }
}

void TBoxPainter::cellFill(TBox& B, const RECT& R) {
  if (onScreen()) {
    TPage* page = B.Page;
    auto* cell = static_cast<TCellBox*>(&B);
    bool allowed = true;
    if (B.StoryKind == StoryHeadersFooters) {
      // A cell of a header or footer: only on the edited page, inside the edited range.
      auto* edited = dynamic_cast<TField*>(D.EditedHeaderFooter);
      allowed = edited && page && D.EditedPage == page->PageIndex &&
                CompareTextPos(cell->CellRange.StartPos, edited->Range.StartPos) >= 0 &&
                CompareTextPos(cell->CellRange.EndPos, edited->Range.EndPos) <= 0;
    }
    if (allowed) {
      if (inSelectedCell(B, D.Selection)) AddSelectionRect(P, spSelection, R);
      // The locked range is not marked in print preview.
      if (!Preview && D.LockedSelection && !D.LockedSelection->IsEmpty() && inSelectedCell(B, D.LockedSelection))
        AddSelectionRect(P, spLocked, R);
      if (D.OccurrenceSelection && inSelectedCell(B, D.OccurrenceSelection)) AddSelectionRect(P, spOccurrences, R);
    }
  }
  const std::int32_t shading = GetCellShading(B);
  // AutoColor means no shading, so whatever lies beneath stays visible.
  if (shading != AutoColor) fill(R, shading);
}

void TBoxPainter::noteSeparator(TBox& B, std::int32_t X, std::int32_t Y) {
  if (B.StoryKind != StoryFootnotes && B.StoryKind != StoryEndnotes) return;
  // The line needs room in the notes' top margin, so without one nothing is drawn.
  if (!B.Parent || !(B.Parent->Flags & bfColumn) || B.Margins.Top <= 0) return;
  // Bit 1 turns the line on for footnotes, bit 2 for endnotes.
  if (!(D.NoteSeparator & (B.StoryKind == StoryFootnotes ? 1 : 2))) return;
  const std::int32_t thickness = std::max(1, pxV(16));
  const TBoxRect margins = B.PixelMargins();
  // 2880 twips are two inches; a narrower column shortens the line to the width between the
  // margins.
  const std::int32_t length = std::min(pxH(2880), B.PixelBounds.Width() - margins.Left - margins.Right);
  const std::int32_t left = X + margins.Left;
  // Centred in the top margin: a margin of 21 pixels and a thickness of 1 put it 10 pixels down.
  const std::int32_t top = Y + (margins.Top - thickness) / 2;
  fill(RECT{left, top, left + length, top + thickness}, Device || Preview ? textColor() : silver);
}

void TBoxPainter::columnRules(TBox& B, std::int32_t X, std::int32_t Y) {
  const TColumnBox* set = B.AsColumn();
  if (!(B.Flags & bfColumnSet) || !set || set->RuleHeight <= 0) return;
  const std::int32_t h = pxV(set->RuleHeight);
  // Stops one short of the last column, as a rule stands only between two columns.
  for (std::int32_t i = 0; i + 1 < B.ChildCount(); ++i) {
    const TBox* col = B.Child(i);
    const std::int32_t edge = X + B.Child(i + 1)->PixelBounds.Left;
    const std::int32_t top = Y + col->PixelBounds.Top;
    if (Device) {
      // Centred on the next column's left edge: a width of 3 covers edge - 1 to edge + 2. On
      // screen it is one pixel just left of that edge.
      const std::int32_t w = std::max(1, pxH(16));
      fill(RECT{edge - w / 2, top, edge - w / 2 + w, top + h}, textColor());
    } else {
      fill(RECT{edge - 1, top, edge, top + h},
           hfEdited() && !Preview ? ContrastTextColor(silver, AutoColor) : textColor());
    }
  }
}

void TBoxPainter::pageDecorations(TPage& Page, std::int32_t X, std::int32_t Y) {
  if (D.ViewMode == vmPrintLayout && !Preview && !Page.IsEmpty()) {
    if (Options.View.Flags & voMarginBorders) marginGuides(Page, X, Y);
    if (hfEdited()) areaFrames(Page, X, Y);
  }
  // Called in each view mode; tableHandles makes its own choice about the move handle.
  tableHandles(Page, X, Y);
}

void TBoxPainter::marginGuides(TPage& Page, std::int32_t X, std::int32_t Y) {
  TSection* s = Page.GetSection();
  if (!s) return;
  const TPageParams& pp = s->PageParams;
  const std::int32_t color = paletteColor(scPageMarginBorder);
  const std::int32_t w = Page.PixelBounds.Width(), h = Page.PixelBounds.Height();
  std::int32_t left = 0, right = 0;
  GetPageMargins(pp, Page.PageIndex, left, right);
  // Each guide lies just outside the text: the left one on the last pixel of the margin, the right
  // one on the first pixel after the text.
  const std::int32_t x1 = X + pxH(left) - 1, x2 = X + w - pxH(right);
  // While a header or footer is edited, areaFrames draws the horizontal lines instead.
  if (!(Options.View.Flags & voHideWhiteSpace) && !hfEdited()) {
    // A page without a header or footer box falls back on the section's margins.
    const std::int32_t bodyTop = Page.HeaderBox ? Page.HeaderBox->PixelBounds.Bottom : pxV(pp.TopMargin);
    const std::int32_t bodyBottom = Page.FooterBox ? Page.FooterBox->PixelBounds.Top : h - pxV(pp.BottomMargin);
    hDots(X, X + w - 1, ptPairsOfEight, color, Y + bodyTop - 1);
    hDots(X, X + w - 1, ptPairsOfEight, color, Y + bodyBottom);
  }
  vDots(x1, Y, ptPairsOfEight, color, Y + h - 1);
  vDots(x2, Y, ptPairsOfEight, color, Y + h - 1);
}

void TBoxPainter::areaFrames(TPage& Page, std::int32_t X, std::int32_t Y) {
  TSection* s = Page.GetSection();
  if (!s) return;
  const TPageParams& pp = s->PageParams;
  const std::int32_t w = Page.PixelBounds.Width();
  const std::int32_t color = paletteColor(scSpecialSymbol);
  const std::int32_t points = D.Zoom <= 50 ? PercentOf(8, 85) : 8;
  // A negative height asks GDI for the character height without internal leading. At 96 pixels per
  // inch, 8 points give 11 pixels.
  HFONT font = CreateFontW(-MulDiv(points, D.LayoutPpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                           outCharacterPrecis, 0, 0, 0, u"Arial");
  HGDIOBJ oldFont = SelectObject(P.DC, font);
  const COLORREF oldColor = SetTextColor(P.DC, static_cast<COLORREF>(textColor()));
  const int oldMode = SetBkMode(P.DC, TRANSPARENT);
  // Labels keep 10 pixels from the page's edges, or from the margin guides when those are shown.
  std::int32_t left = 10, right = w - 10;
  if (Options.View.Flags & voMarginBorders) {
    std::int32_t ml = 0, mr = 0;
    GetPageMargins(pp, Page.PageIndex, ml, mr);
    left = pxH(ml) + 10;
    right = w - pxH(mr) - 10;
  }
  for (int i = 0; i < 2; ++i) {
    TBox* area = i == 0 ? Page.HeaderBox : Page.FooterBox;
    if (!area) continue;
    const TBoxRect& a = area->PixelBounds;
    hDots(X, X + w - 1, ptPairsOfEight, color, Y + a.Top - 1);
    hDots(X, X + w - 1, ptPairsOfEight, color, Y + a.Bottom);
    // The header's label stands above its area and the footer's below, two pixels clear of it, and
    // the vertical alignment pulls each towards the area.
    RECT band = i == 0 ? RECT{X + left, Y, X + right, Y + a.Top - 2}
                       : RECT{X + left, Y + a.Bottom + 2, X + right, Y + Page.PixelBounds.Height()};
    // GDI may queue its drawing; flushing keeps it in order with what is drawn straight into the
    // bitmap.
    if (P.Bitmap) GdiFlush();
    const std::u16string label = Utf8ToWide(GetAreaLabel(Page, i == 1));
    const UINT vertical = i == 0 ? DT_BOTTOM : DT_TOP;
    DrawTextW(P.DC, reinterpret_cast<const WCHAR*>(label.c_str()), static_cast<int>(label.size()), &band,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | vertical);
    if (AreaSameAsPrevious(Page, i == 1)) {
      const std::u16string same = u"Same as Previous";
      DrawTextW(P.DC, reinterpret_cast<const WCHAR*>(same.c_str()), static_cast<int>(same.size()), &band,
                DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX | vertical);
    }
  }
  SetBkMode(P.DC, oldMode);
  SetTextColor(P.DC, oldColor);
  // The font must be out of the DC before it is deleted.
  SelectObject(P.DC, oldFont);
  DeleteObject(font);
}

void TBoxPainter::tableHandles(TPage& Page, std::int32_t X, std::int32_t Y) {
  TDocLayout& s = GetDocLayout(D);
  TTableBox* current = s.CurrentTable;
  if (!current) return;
  // The current table's box on this page.
  TTableBox* here = nullptr;
  // Searches the page's boxes with a stack of its own. A table split over pages has one box on
  // each, so boxes are matched by the table's first paragraph and not by pointer.
  std::vector<TBox*> stack{&Page};
  while (!stack.empty() && !here) {
    TBox* b = stack.back();
    stack.pop_back();
    if (b->Kind == bxTable && static_cast<TTableBox*>(b)->TableFirstPar == current->TableFirstPar)
      here = static_cast<TTableBox*>(b);
    for (std::int32_t i = 0; i < b->ChildCount(); ++i) stack.push_back(b->Child(i));
  }
  if (!here) return;
  const std::int32_t handle = ContrastTextColor(red, AutoColor);
  std::int32_t tx = 0, ty = 0;
  here->GetOffsetTo(X, Y, &Page, tx, ty);
  if (s.TableHandleMode == 0) {
    // The move handle belongs to the part where the table starts, the size handle to the part
    // where it ends. A table on one page shows both.
    if ((here->Flags & bfTableStarts) && D.ViewMode == vmPrintLayout) {
      const TBoxRect& m = here->MoveHandleRect;
      const RECT r{tx + m.Left, ty + m.Top, tx + m.Right, ty + m.Bottom};
      // The sign inside the handle is one horizontal bar at mid height and two upright bars near
      // the sides.
      const std::int32_t mid = (r.top + r.bottom) / 2;
      fill(RECT{r.left + 2, mid, r.right - 2, mid + 1}, handle);
      fill(RECT{r.left + 3, r.top + 3, r.left + 4, r.bottom - 3}, handle);
      fill(RECT{r.right - 4, r.top + 3, r.right - 3, r.bottom - 3}, handle);
      if (P.Bitmap && !Device) P.Bitmap->FrameRect(r, handle);
    }
    if (here->Flags & bfTableEnds) {
      const TBoxRect& m = here->SizeHandleRect;
      const RECT r{tx + m.Left, ty + m.Top, tx + m.Right, ty + m.Bottom};
      if (P.Bitmap && !Device) P.Bitmap->FrameRect(r, handle);
    }
  }
  if (s.MarkerMode == 0 || !P.Bitmap || Device) return;
  // The boundary markers of a dragged border; the clip is lifted meanwhile.
  const RECT saved = P.Bitmap->ClipRect;
  // The marker may lie outside the box being painted. No return may come between here and the
  // restore at the end.
  P.Bitmap->ClipRect = RECT{0, 0, P.Bitmap->Width, P.Bitmap->Height};
  RECT m = s.MarkerRect;
  OffsetRect(&m, s.TextAreaX - D.ViewOrigin.X, s.TextAreaY - D.ViewOrigin.Y);
  fill(m, paletteColor(scPageBackground));
  P.Bitmap->FrameRect(m, handle);
  // A second frame one pixel further in makes the outline two pixels thick.
  RECT inner = m;
  InflateRect(&inner, -1, -1);
  P.Bitmap->FrameRect(inner, handle);
  const bool vertical = m.bottom - m.top > m.right - m.left;
  auto marker = [&](std::int32_t at) {
    // A red band, a band of the page background, a red band, 2 pixels each.
    for (int k = 0; k < 3; ++k) {
      // For a boundary at 100 the bands cover 97 to 99, 99 to 101 and 101 to 103, which centres
      // the mark on the boundary.
      const std::int32_t color = k == 1 ? paletteColor(scPageBackground) : handle;
      if (vertical)
        fill(RECT{m.left, at - 3 + 2 * k, m.right, at - 1 + 2 * k}, color);
      else
        fill(RECT{at - 3 + 2 * k, m.top, at - 1 + 2 * k, m.bottom}, color);
    }
  };
  // The two ticks at the marker's ends.
  if (vertical) {
    fill(RECT{m.left - 3, m.top, m.left, m.top + 1}, handle);
    fill(RECT{m.left - 3, m.bottom - 1, m.left, m.bottom}, handle);
  } else {
    fill(RECT{m.left, m.top - 3, m.left + 1, m.top}, handle);
    fill(RECT{m.right - 1, m.top - 3, m.right, m.top}, handle);
  }
  for (std::int32_t i = 0; i < here->ChildCount(); ++i) {
    auto* c = static_cast<TCellBox*>(here->Child(i));
    if (!c->IsPlainCell()) continue;
    if (s.MarkerMode == 1) {
      // The column boundaries of the current row (the row of the first cell on the page).
      if (c->Row != static_cast<TCellBox*>(here->Child(0))->Row) continue;
      marker(vertical ? ty + c->PixelBounds.Bottom : tx + c->PixelBounds.Right);
    } else if (s.MarkerMode == 2) {
      std::int32_t left = 0, right = 0;
      c->GetCellExtent(left, right);
      // A small difference still counts as the same boundary: for a marker position of 1000, right
      // edges from 997 to 1003 match.
      if (std::abs(right - s.MarkerPosition) < 4) marker(vertical ? tx + c->PixelBounds.Right : ty + c->PixelBounds.Top);
    }
  }
  P.Bitmap->ClipRect = saved;
}

// ---- Table borders ----------------------------------------------------------

void TBoxPainter::addSegment(const TBorderLine& B, std::uint8_t Direction, std::int32_t Pos, std::int32_t S,
                             std::int32_t E, const TBorderLine& A, const TBorderLine& Cs, bool Gridlines) {
  // Without gridlines, an edge with no border leaves no segment. A is the line crossing the
  // segment's end and Cs the one crossing its start.
  if (styleNone(B.B.Style) && !Gridlines) return;
  auto widthOf = [&](const TBorderLine& X, bool Along) {
    // Along: the thickness lies across the segment's direction.
    if (styleNone(X.B.Style) || X.B.Style == BoundaryUnset) return 0;
    // The segment's own thickness is converted across its direction. The crossing line is
    // perpendicular, so its shared width uses the other axis.
    return Along ? (Direction == 0 ? pxV(X.B.Width) : pxH(X.B.Width)) : (Direction == 0 ? pxH(X.Shared) : pxV(X.Shared));
  };
  const std::int32_t t = widthOf(B, true), ta = widthOf(A, false), tc = widthOf(Cs, false);
  TSegment seg;
  // Reaches half the crossing line's shared width into the corner, but no more than half its own
  // thickness. With t = 4 and tc = 6 the start moves back by 2.
  seg.Start = S - std::min(t, tc) / 2;
  // The end takes the larger half, again limited by the thinner line: with t = 3 and ta = 5 it
  // moves out by 2. A gridline has t = 0 and ends at E.
  seg.End = std::min(E + t - t / 2, E + ta - ta / 2);
  seg.Border = B;
  seg.Direction = Direction;
  seg.Position = Pos;
  if (seg.End <= seg.Start) return;
  std::vector<TSegment>& line = segmentLines[Direction][Pos];
  // Keep the line sorted and disjoint; overlaps take the new border only
  // where it ranks above the one there.
  std::vector<TSegment> out;
  out.reserve(line.size() + 3);
  // Everything in the new segment before cursor is already in out. This relies on the old segments
  // being sorted.
  std::int32_t cursor = seg.Start;
  for (const TSegment& old : line) {
    // Segments that only touch do not overlap, as End is exclusive.
    if (old.End <= seg.Start || old.Start >= seg.End) {
      out.push_back(old);
      continue;
    }
    // On equal rank the border already there stays, so the order in which tableBorders adds the
    // cells decides ties.
    const bool wins = CompareBorders(seg.Border.B, old.Border.B, false, false) > 0;
    // With an old segment from 0 to 10 and a stronger new one from 4 to 14, the line becomes old 0
    // to 4, new 4 to 10, and new 10 to 14 from the rest after the loop.
    if (old.Start < seg.Start) {
      TSegment head = old;
      head.End = seg.Start;
      out.push_back(head);
    }
    const std::int32_t from = std::max(old.Start, seg.Start), to = std::min(old.End, seg.End);
    if (cursor < from) {
      TSegment gap = seg;
      gap.Start = cursor;
      gap.End = from;
      out.push_back(gap);
    }
    TSegment mid = wins ? seg : old;
    mid.Start = from;
    mid.End = to;
    out.push_back(mid);
    cursor = to;
    if (old.End > seg.End) {
      TSegment tail = old;
      tail.Start = seg.End;
      out.push_back(tail);
    }
  }
  if (cursor < seg.End) {
    TSegment rest = seg;
    rest.Start = cursor;
    out.push_back(rest);
  }
  // The rest is added last even when old segments further along are already in out, so the order
  // has to be made again.
  std::sort(out.begin(), out.end(), [](const TSegment& a, const TSegment& b) { return a.Start < b.Start; });
  line.swap(out);
}

void TBoxPainter::tableBorders(TTableBox& T, std::int32_t X, std::int32_t Y) {
  // 1.
  const bool dimmed = !D.IsParInActiveStory(T.TableFirstPar);
  const std::int32_t greyText = ContrastTextColor(silver, AutoColor);
  const std::int32_t borderColor = Device || Preview || !dimmed ? textColor() : greyText;
  // The layout's own Gridlines setting shows them on a device and in preview too; the view option
  // works only on the normal screen.
  const bool gridlines = ((Options.View.Flags & voGridlines) && !Device && !Preview) || GetDocLayout(D).Gridlines;
  const std::int32_t gridColor = ContrastTextColor(grey, AutoColor);
  const bool print = D.ViewMode == vmPrintLayout;
  // 2.
  segmentLines[0].clear();
  segmentLines[1].clear();
  // From the last cell to the first: where two cells share an edge with borders of equal rank, the
  // later cell's border was there first and stays.
  for (std::int32_t i = T.ChildCount() - 1; i >= 0; --i) {
    auto* c = static_cast<TCellBox*>(T.Child(i));
    if (c->Kind != bxCell || !c->IsPlainCell() || !c->Row || c->CellDef < 0) continue;
    const TTableRow& row = *c->Row;
    const TTableCellLayout& cl = c->Row->CellLayout[static_cast<size_t>(std::min(c->CellDef, TableRowMaxCells - 1))];
    TBorderLine b[4];
    // The sides run left, top, right, bottom, as the addSegment calls below use them.
    for (int side = 0; side < 4; ++side) {
      b[side].B.Width = TableCellValue(row, c->CellDef, tcBorders + side * BorderRecordSize + brWidth);
      b[side].B.Style = TableCellValue(row, c->CellDef, tcBorders + side * BorderRecordSize + brStyle);
      b[side].B.Color = TableCellValue(row, c->CellDef, tcBorders + side * BorderRecordSize + brColor);
      if (b[side].B.Style == 0) b[side].B.Style = 255;  // style 0 draws no border either
      b[side].Shared = cl.Shared[side];
    }
    const TBoxRect& p = c->PixelBounds;
    // Edges of neighbouring cells at the same position meet in one line of segments, where
    // addSegment settles which border is seen.
    addSegment(b[0], 1, p.Left, p.Top, p.Bottom, b[3], b[1], gridlines);
    addSegment(b[2], 1, p.Right, p.Top, p.Bottom, b[3], b[1], gridlines);
    // Outside print layout a top border needs the cell's real start, and in a page's first row
    // also the table's start, so a row merely continuing on a new page gets no line there.
    if (print || ((c->Flags & bfCellStarts) && (!(c->Flags & bfFirstRowOnPage) || (T.Flags & bfTableStarts))))
      addSegment(b[1], 0, p.Top, p.Left, p.Right, b[2], b[0], gridlines);
    if (print || (c->Flags & bfCellEnds)) addSegment(b[3], 0, p.Bottom, p.Left, p.Right, b[2], b[0], gridlines);
  }
  // 4, 5.
  drawOrder.clear();
  for (auto& lines : segmentLines)
    for (auto& [pos, line] : lines) {
      for (const TSegment& s : line) {
        // Joins touching pieces with the same look, 0 to 10 and 10 to 20 into 0 to 20, so that a
        // device gridline's dots do not start afresh at each cell.
        if (!drawOrder.empty() && drawOrder.back().Direction == s.Direction && drawOrder.back().Position == pos &&
            drawOrder.back().End == s.Start && sameBorder(drawOrder.back().Border, s.Border))
          drawOrder.back().End = s.End;
        else
          drawOrder.push_back(s);
      }
    }
  // Stronger borders are drawn later and so lie on top where lines cross. On equal rank horizontal
  // lines stay before vertical ones.
  std::stable_sort(drawOrder.begin(), drawOrder.end(), [](const TSegment& a, const TSegment& b) {
    return CompareBorders(a.Border.B, b.Border.B, false, false) < 0;
  });
  for (const TSegment& s : drawOrder)
    if (s.Start < s.End) drawSegment(s, T, X, Y, borderColor, gridColor, dimmed);
}

void TBoxPainter::drawSegment(const TSegment& S, TTableBox& T, std::int32_t X, std::int32_t Y,
                              std::int32_t BorderColor, std::int32_t GridColor, bool Dimmed) {
  const TCellBorder& b = S.Border.B;
  const bool horizontal = S.Direction == 0;
  const bool unset = b.Style == BoundaryUnset;
  std::int32_t thickness;
  if (unset)
    thickness = 0;
  else
    thickness = std::max(1, horizontal ? pxV(b.Style == 255 ? 10 : b.Width) : pxH(b.Style == 255 ? 10 : b.Width));
  // Along the segment: clipped to the table box; across: inside it.
  const std::int32_t along = horizontal ? T.PixelBounds.Width() : T.PixelBounds.Height();
  std::int32_t across = horizontal ? T.PixelBounds.Height() : T.PixelBounds.Width();
  if (horizontal && D.ViewMode != vmPrintLayout && T.Page) {
    std::int32_t px = 0, py = 0;
    T.GetPagePos(0, 0, px, py);
    // Outside print layout a horizontal line may go below the table box, down to the bottom of the
    // page.
    across = T.Page->PixelBounds.Height() - py;
  }
  const std::int32_t start = std::max(0, S.Start), end = std::min(along, S.End);
  if (start >= end) return;
  // Centres the bar on the edge and then moves it inside: in a box 100 high, a bar 3 thick at
  // position 100 would cover 99 to 102 and ends up at 97 to 100.
  std::int32_t a = S.Position - thickness / 2;
  if (a < 0) a = 0;
  if (a + thickness > across) a = std::max(0, across - thickness);
  // Turns along and across into a rectangle, so the code below need not tell the two directions
  // apart.
  auto rect = [&](std::int32_t Across, std::int32_t Thick, std::int32_t From, std::int32_t To) {
    return horizontal ? RECT{X + From, Y + Across, X + To, Y + Across + Thick}
                      : RECT{X + Across, Y + From, X + Across + Thick, Y + To};
  };
  if (Device) {
    if (b.Style == 255) {
      // As on screen, a gridline on the box's far edge moves inside the box.
      const std::int32_t at = std::clamp(S.Position, 0, std::max(0, across - 1));
      for (std::int32_t k = start; k < end; k += 5) {
        const RECT r = rect(at, 1, k, k + 1);
        SetPixelV(P.DC, r.left, r.top, static_cast<COLORREF>(GridColor));
      }
    } else if (unset) {
      // An unset boundary becomes nine one-pixel lines, from grey 228 in the middle to 252 at four
      // pixels either side. The bytes are equal, so the colour is neutral.
      for (std::int32_t off = -4; off <= 4; ++off) {
        const std::int32_t g = 228 + 6 * std::abs(off);
        fill(rect(S.Position + off, 1, start, end), g | (g << 8) | (g << 16));
      }
    } else {
      fill(rect(a, thickness, start, end), b.Color == AutoColor ? textColor() : b.Color);
    }
    return;
  }
  if (b.Style == 255) {
    // A gridline on the box's far edge (the last row's bottom) moves inside the box, as a bar does.
    const RECT r = rect(std::clamp(S.Position, 0, std::max(0, across - 1)), 1, start, end);
    if (horizontal)
      hDots(r.left, r.right - 1, ptEveryFifth, GridColor, r.top);
    else
      vDots(r.left, r.top, ptEveryFifth, GridColor, r.bottom - 1);
    return;
  }
  // Only unset boundaries have no thickness, and on screen they are not drawn.
  if (thickness <= 0) return;
  fill(rect(a, thickness, start, end), b.Color == AutoColor || Dimmed ? BorderColor : b.Color);
}

}  // namespace

void PaintBox(TBox& Box, TPaintPass& Pass, std::int32_t X, std::int32_t Y, const TCompoundFragment* Fragments) {
  // Checked before the painter is made, because its constructor uses the document at once.
  if (!Box.Doc() || !Pass.DC) return;
  TBoxPainter(Box, Pass).Paint(Box, X, Y, Fragments);
}

void AddFragmentBands(TBox& Box, TPaintPass& Pass, std::int32_t X, std::int32_t Y, const TCompoundFragment& Fragments,
                      HRGN Region) {
  // No DC is needed, as nothing is painted. Region must already exist, since the bands are
  // combined into it.
  if (!Box.Doc() || !Region) return;
  TBoxPainter(Box, Pass).AddBands(Box, X, Y, Fragments, Region);
}

// Returns AutoColor when there is no shading to paint: outside a cell, in a row end, or with no
// row data for the cell.
std::int32_t GetCellShading(TBox& Box) {
  TBox* cell = Box.FindCellBox();
  if (!cell || (cell->Flags & bfRowEnd) || cell->Kind != bxCell) return AutoColor;
  auto* c = static_cast<TCellBox*>(cell);
  if (!c->Row || c->CellDef < 0) return AutoColor;
  const std::int32_t color = TableCellValue(std::as_const(*c->Row), c->CellDef, tcBackground);
  if (color == AutoColor) return AutoColor;
  // Cells outside the story being edited get a lighter shade, in keeping with their dimmed
  // borders.
  if (Box.Doc() && !Box.Doc()->IsParInActiveStory(c->CellRange.StartPos.Par))
    return static_cast<std::int32_t>(LightenColor(static_cast<std::uint32_t>(color)));
  return color;
}

std::string GetAreaLabel(TPage& Page, bool Footer) {
  TDoc& d = *Page.Doc();
  TSection* s = Page.GetSection();
  std::string text = Footer ? "Footer" : "Header";
  if (s) {
    const TPageParams& pp = s->PageParams;
    bool first = false;
    if (pp.TitlePage) {
      // The page's first body line is the first line of the section's first paragraph.
      TLine* line = nullptr;
      // Header and footer boxes are passed over so that only body text decides whether this is the
      // section's first page.
      for (std::int32_t i = 0; i < Page.ChildCount() && !line; ++i) {
        TBox* c = Page.Child(i);
        if (c != Page.HeaderBox && c != Page.FooterBox) line = c->FindFirstLine(1u << StoryMain);
      }
      first = line && line->Index == 0 && line->Par && line->Par->Index == s->FirstPar;
    }
    // The first-page name goes before odd and even. Page index 0 is page 1 and therefore odd.
    if (first)
      text = std::string(HeaderFooterKindNames[Footer ? hfFirstFooter : hfFirstHeader]);
    else if (pp.FacingPages)
      text = std::string(HeaderFooterKindNames[(Page.PageIndex + 1) % 2 ? (Footer ? hfOddFooter : hfOddHeader)
                                                                         : (Footer ? hfEvenFooter : hfEvenHeader)]);
    // The section number appears only when there is more than one section, as in "Section 2
    // Header".
    if (d.Sections->Count > 1) text = FormatMessage("Section %d %s", s->Number + 1, text.c_str());
  }
  return text;
}

// The page shows a field that is not among its section's own, so it must come from elsewhere.
// Without a section or a field the answer is false.
bool AreaSameAsPrevious(TPage& Page, bool Footer) {
  TSection* s = Page.GetSection();
  TField* field = Footer ? Page.FooterField : Page.HeaderField;
  if (!s || !field) return false;
  for (TField* own : s->HeadersFooters)
    if (own == field) return false;
  return true;
}
