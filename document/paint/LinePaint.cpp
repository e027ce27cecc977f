/*
 * Draws one laid-out line of a paragraph onto a device context: highlights and field shading
 * first, then the characters, then bar tabs, underlines and spelling marks, while selected
 * stretches are gathered as regions in the pass. PaintLine builds a short-lived painter whose
 * Paint fills the x positions, display text and current format that the later steps read. RunLoop
 * walks the line's content records, batches characters of one look into runs and flushes the
 * pending run before its format changes. A list label is painted by a second painter that takes
 * its height, space before and dimming from the first. Fonts are selected lazily, so code that
 * changes a font-shaping format field must also mark the font dirty.
 */
#include "document/paint/LinePaint.h"

#include <algorithm>
#include <cstdlib>

#include "core/graphics/Palettes.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "document/layout/LayoutFonts.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/paint/LinePainter.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

// One instance is shared by all callers and made at the first call. RunLoop tests the PaintObject
// hook before using it, so pictures and objects are left out while no hook is set.
TLinePaintServices& LinePaintServices() {
  static TLinePaintServices services;
  return services;
}

std::int32_t LinePaintHeight(const TDoc& Doc, const TLine& Line, const TLineBox& Box) {
  std::int32_t h = Doc.ZoomValue(Line.Height);
  if (Box.NextLineTop != NoNextLine) h = std::max(h, Doc.TwipsToPixelsX(Box.NextLineTop - Line.Top));
  return std::max(1, h);
}

void AddSelectionRect(TPaintPass& Pass, int SelectionPass, const RECT& Rect) {
  // A pass without a region collects nothing, so the caller chooses the passes by the regions it
  // supplies.
  if (SelectionPass < 0 || SelectionPass >= SelectionPassCount || !Pass.SelectionRegions[SelectionPass]) return;
  RECT r = Rect;
  if (Pass.Bitmap) {
    const RECT& c = Pass.Bitmap->ClipRect;
    r.left = std::max(r.left, c.left);
    r.top = std::max(r.top, c.top);
    r.right = std::min(r.right, c.right);
    r.bottom = std::min(r.bottom, c.bottom);
  }
  // The empty test must stay between clipping and widening. Otherwise a rectangle clipped to left
  // 10 and right 9 would be widened to 8 and 11 and show as a sliver.
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (Pass.WidenSelection && SelectionPass == spSelection) {
    r.left -= 2;
    r.right += 2;
    r.top -= 1;
    r.bottom += 2;
  }
  // CombineRgn copies the shape into the pass's region, so the piece is still owned here and has
  // to be deleted, or a GDI handle would leak for each rectangle.
  HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  CombineRgn(Pass.SelectionRegions[SelectionPass], Pass.SelectionRegions[SelectionPass], piece, RGN_OR);
  DeleteObject(piece);
}

void PaintLine(TLine& Line, TLayoutContext& Context, TPaintPass& Pass, const TLineBox& Box, std::int32_t X,
               std::int32_t Y) {
  // The painter's constructor dereferences the paragraph and its document, so both are tested
  // before it is built. The null owner passed below marks a text line as opposed to a list label.
  if (!Line.Par || !Line.Par->Doc || !Pass.DC) return;
  linepaint::TLinePainter(Line, Context, Pass, Box, X, Y, nullptr).Paint();
}

namespace linepaint {

namespace {

bool isEndMark(std::uint8_t C) { return C == scParagraphMark || C == ctCellEnd || C == ctRowEnd; }

// Fonts whose 8-bit text is measured and drawn through UTF-16: every
// character set but the symbol and ANSI ones.
bool needsWideText(const TSharedFont* Font) {
  // Without a font or its registered entry the text counts as ANSI and is output as bytes.
  const TRegFont* reg = Font ? Font->RegFont() : nullptr;
  const std::int32_t charset = reg ? reg->Charset : ANSI_CHARSET;
  return charset != SYMBOL_CHARSET && charset != ANSI_CHARSET;
}

// Puts the text colour back at the end of the scope, so that DrawText can paint shadow, outline
// and relief copies in other colours without disturbing the colour RunLoop has set for the text.
struct TColorSaver {
  HDC DC;
  COLORREF Saved;
  explicit TColorSaver(HDC DC) : DC(DC), Saved(GetTextColor(DC)) {}
  ~TColorSaver() { SetTextColor(DC, Saved); }
};

}  // namespace

TLinePainter::TLinePainter(TLine& Line, TLayoutContext& Context, TPaintPass& Pass, const TLineBox& Box,
                           std::int32_t X, std::int32_t Y, const TLinePainter* Owner)
    : L(Line), C(Context), P(Pass), Box(Box), D(*Line.Par->Doc), Par(*Line.Par), Owner(Owner), DC(Pass.DC), X(X),
      Y(Y), M(Box.LeftMargin) {}

// ---------------------------------------------------------------------------
// Geometry and colours

std::int32_t TLinePainter::XOf(std::int32_t I) const {
  // Clamping lets callers pass the index just past a run. Xs must already be filled, which Paint
  // does before any drawing step; its last entry is the right edge of the last character.
  I = std::clamp<std::int32_t>(I, 0, static_cast<std::int32_t>(Xs.size()) - 1);
  return Xs[static_cast<size_t>(I)];
}

std::int32_t TLinePainter::Width(std::int32_t I) const {
  return I >= 0 && I < static_cast<std::int32_t>(L.ScreenWidths().size()) ? L.ScreenWidths()[static_cast<size_t>(I)] : 0;
}

std::int32_t TLinePainter::PaletteColor(int Index) const {
  const TColorPalette* palette = GetColorManager()->ActivePalette;
  return palette ? palette->Entries[Index].Color : 0;
}

bool TLinePainter::SchemeHasSymbolColor() const {
  // A scheme entry left at its default means that marks have no colour of their own and take that
  // of the surrounding text.
  return Options.Colors.Scheme.Colors[scSpecialSymbol] != DefaultSchemeColor;
}

std::int32_t TLinePainter::TextColor(const TCharFormat& F) const {
  // Dimmed text loses its own colour. It turns silver, or grey on a silver highlight, where silver
  // would vanish. This is why RunLoop tracks highlight changes in dimmed lines.
  if (Dimmed) return F.Highlight == Silver ? Grey : Silver;
  // Automatic colour contrasts with the cell's background if there is one, else it comes from the
  // palette. An explicit colour is adjusted only where the cell has no background; on a coloured
  // cell it is used as it is.
  if (F.Color == AutoColor) return CellBg != AutoColor ? ContrastTextColor(0, CellBg) : PaletteColor(scAutoText);
  return CellBg == AutoColor ? ContrastTextColor(F.Color, AutoColor) : F.Color;
}

std::int32_t TLinePainter::MarkColor() const {
  if (Dimmed || !SchemeHasSymbolColor()) return TextColor(Cur);
  return PaletteColor(scSpecialSymbol);
}

// The baseline of text of format F, in zoomed pixels below Y.
std::int32_t TLinePainter::Baseline(const TCharFormat& F) const {
  const TParFormat& pf = Par.ParFormat();
  const std::int32_t spacing = pf.LineSpacing;
  if (spacing >= 0) {
    // The sum is in eighths of a layout pixel, and dividing by 800 removes both the eighths and
    // the percent of the zoom. With 10 pixels of space before, a raw ascent of 96, no raise and a
    // zoom of 150, it is (80 + 96) * 150 / 800 = 33.
    const std::int64_t offset = C.TwipsToLayoutPixels(ScaleLayoutY(F.Raise * 20));
    std::int32_t b = static_cast<std::int32_t>((8LL * SpaceBefore + L.RawAscent() - offset) * C.Zoom.Vertical / 800);
    // Spacing below single, where 240 is one line, pulls the text up by the missing share of the
    // ascent: 180 moves it up by a quarter of TextAscent.
    if (pf.LineMultiple && spacing < 240) b -= D.ZoomValue(L.TextAscent * (240 - spacing) / 240);
    return b;
  }
  // Negative spacing is an exact height in twips, with the baseline four fifths of the way down:
  // -300 puts it 240 twips below the space before. A raise in points becomes twips by the factor
  // 20.
  return D.ZoomValue(SpaceBefore) + D.TwipsToPixelsX(std::abs(spacing) * 4 / 5 - F.Raise * 20);
}

std::int32_t TLinePainter::CellTop(const TCharFormat& F, std::int32_t Ascent, std::int32_t Descent) const {
  const std::int32_t b = Baseline(F) + Y;
  if (F.Script == 1) {
    // The reduced text's top meets the full-size text's top; in small
    // capitals that of a full-size small capital.
    std::int32_t a = Ascent * 100 / 65;
    // Ascent is that of the reduced font, so dividing by 65 percent recovers the full size: 13
    // gives 20. For small capitals the 80 percent reduction is undone first: 52 gives 65
    // unreduced, then 100 - 13 = 87 as the distance from baseline to top.
    if (F.SmallCaps) {
      const std::int32_t unreduced = Ascent * 10 / 8;
      a = unreduced * 100 / 65 - (unreduced - Ascent);
    }
    return b - a;
  }
  // Lowered text ends where full-size text ends. With an ascent of 40 and a descent of 13 the top
  // is b - 33, so the 53-pixel cell reaches b + 20, the full-size descent.
  if (F.Script == 2) return b - Ascent - Descent + Descent * 100 / 65;
  return b - Ascent;
}

void TLinePainter::SelectPaintFont() {
  // The font is looked up again only after FontDirty was set, so a change to size, weight, script
  // or another font field that does not set it would go on drawing with the old font and old
  // ascent.
  if (!FontDirty && Font) return;
  std::int32_t size = Cur.Size;
  const bool script = Cur.Script == 1 || Cur.Script == 2;
  // Both reductions together give 80 percent of 65 percent, hence 52. A size of 24 becomes 12 with
  // both, 19 for small capitals alone and 15 for script alone.
  if (Cur.SmallCaps && script)
    size = size * 52 / 100;
  else if (Cur.SmallCaps)
    size = size * 80 / 100;
  else if (script)
    size = size * 65 / 100;
  // Strike-through and underlines are drawn here, never by the font.
  TCharFormat key = Cur;
  key.Strike = key.DoubleStrike = key.Underline = 0;
  Font = GetFontManager()->SelectSharedFont(key, D.FontSizeToPixelHeight(size), DC, true, true);
  FontAscent = Font ? Font->Ascent : 0;
  FontDescent = Font ? Font->Descent : 0;
  FontDirty = false;
}

bool TLinePainter::InClip(std::int32_t X, std::int32_t Y) const {
  if (!P.Bitmap) return true;
  const RECT& c = P.Bitmap->ClipRect;
  return X >= c.left && X < c.right && Y >= c.top && Y < c.bottom;
}

// Fills written straight into the surface when there is one, else through GDI.
void TLinePainter::Fill(const RECT& R, std::int32_t Color) {
  // Direct output goes through GDI even if the pass has a bitmap.
  if (P.Bitmap && !Direct) {
    P.Bitmap->FillRect(R, Color);
    return;
  }
  FillSolid(R, Color);
}

void TLinePainter::FillSolid(const RECT& R, std::int32_t Color) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  // The mask drops the high byte of the colour, which GDI would read as a palette flag and not as
  // part of the RGB value.
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(Color) & 0xFFFFFF);
  ::FillRect(DC, &R, brush);
  DeleteObject(brush);
}

void TLinePainter::Pixel(std::int32_t X, std::int32_t Y, std::int32_t Color) {
  if (P.Bitmap && !Direct) {
    // Writing into the bitmap bypasses GDI's clipping, so the clip rectangle has to be tested
    // here.
    if (InClip(X, Y)) P.Bitmap->SetPixel(X, Y, Color);
    return;
  }
  SetPixelV(DC, X, Y, static_cast<COLORREF>(Color) & 0xFFFFFF);
}

TField* TLinePainter::FieldOf(std::int32_t Id) const {
  // Returns null if the paragraph has no reference table, so callers have to test the result.
  return Par.Refs ? Par.Refs->GetAs<TField>(Id) : nullptr;
}

// ---------------------------------------------------------------------------
// Entry

void TLinePainter::Paint() {
  L.Flags |= lnPainting;
  IsLabel = Owner != nullptr;
  Direct = D.Flag(mfRenderingPreview);
  SpaceBefore = Owner ? Owner->SpaceBefore : L.SpaceBefore(C);
  H = Owner ? Owner->H : LinePaintHeight(D, L, Box);
  ViewOriginX = Direct ? 0 : D.ViewOrigin.X;
  // Clears the painting flag on every way out of Paint, including the early return for a line
  // outside the clip region.
  struct TFlagsOff {
    TLine& Line;
    ~TFlagsOff() { Line.Flags &= ~static_cast<std::uint32_t>(lnPainting); }
  } flagsOff{L};

  // The band is widened by 5 pixels on each side, so ink that overhangs the line's box is still
  // repainted. A label skips the test because its line has already passed it. Returning here is
  // cheap: nothing has been measured and the device context is untouched.
  if (!Direct && P.Clip && !Owner) {
    const RECT band{X - 5, Y - 5, X - 5 + Box.PixelWidth + 10, Y - 5 + H + 10};
    if (!RectInRegion(P.Clip, &band)) return;
  }
  Specials = (Options.View.Flags & 0x40) != 0 && !D.PrintPreview;
  SymbolKinds = Options.View.SpecSymbTypesEx;
  // The widths must be measured before the positions and runs below use them.
  L.MeasureForScreen(C);
  const std::int32_t count = L.CharCount();
  Xs.resize(static_cast<size_t>(count) + 1);
  // There is one entry more than there are characters, so that XOf(i + 1) is the right edge of
  // character i, the last one included.
  for (std::int32_t i = 0; i <= count; ++i) Xs[static_cast<size_t>(i)] = X + M + D.ZoomValue(L.GetCharX(C, i));

  if (Owner) {
    Dimmed = Owner->Dimmed;
  } else if (!Direct && !D.PrintPreview) {
    // A line is dimmed if its paragraph lies outside the active story or if it lies wholly outside
    // the spotlight fragment. A line holding offsets 10 to 20 is dimmed by a spotlight that starts
    // at 20 in the same paragraph, but not by one that starts at 19.
    Dimmed = !D.IsParInActiveStory(Par.Index);
    if (!Dimmed && P.Spotlight) {
      const TFragment& s = *P.Spotlight;
      const std::int32_t from = L.FirstChar, to = L.FirstChar + L.CharCount();
      Dimmed = Par.Index < s.StartPos.Par || Par.Index > s.EndPos.Par ||
               (Par.Index == s.StartPos.Par && to <= s.StartPos.Offset) ||
               (Par.Index == s.EndPos.Par && from >= s.EndPos.Offset);
    }
  }

  // CellTop yields the top of the character cell, so text has to be aligned by left and top. The
  // transparent mode keeps the highlights painted earlier visible behind the characters. The
  // caller's settings are put back at the end.
  const UINT savedAlign = SetTextAlign(DC, TA_LEFT | TA_TOP);
  const int savedMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF savedColor = GetTextColor(DC);

  if (!Owner && L.ShowsListLabel()) PaintLabel();
  CellBg = Box.CellBackground;
  Cur = DefaultCharFormat;
  C.FetchFormat(Cur, L.StartFormat());
  FontDirty = true;
  if (L.Flags & lnHighlight) PaintHighlights();
  // The stamp tells whether the line was already examined at this change counter. If it was and no
  // shading was found, the flag is off and the walk through all fields is skipped; a line with
  // shading repeats it at each paint.
  if (D.Fields && D.Fields->Count > 0 && ((L.Flags & lnFieldShading) || L.ScreenWidths().PaintStamp() != P.ChangeCounter) &&
      !IsLabel && !Direct &&
      ((Options.View.FldShading == 2 && !D.PrintPreview) || (Options.View.FldShading == 1 && Specials)))
    ShadeFields();
  if (!Direct) CollectSelection();

  // The characters as drawn: marks of the special-symbols view become their
  // display characters, other special characters their substitutes.
  Text.assign(static_cast<size_t>(count), ' ');
  for (std::int32_t i = 0; i < count; ++i) Text[static_cast<size_t>(i)] = L.CharAt(i);
  const bool showMarks = Specials && !Direct;
  const bool spaces = showMarks && (SymbolKinds & ssSpaces);
  // Only the display bytes change here. L.CharAt still gives the real codes, which the end-mark
  // tests rely on, and RunLoop decides whether a mark is drawn at all.
  for (auto& c : Text) {
    switch (c) {
      case scParagraphMark: c = 182; break;
      case ctCellEnd: case ctRowEnd: c = 164; break;
      case scNonBreakingSpace: c = showMarks ? 176 : ' '; break;
      case scNonBreakingHyphen: c = showMarks ? 150 : '-'; break;
      case scEmDash: c = 151; break;
      case scEnDash: c = 150; break;
      case scOptionalHyphen: c = '-'; break;
      case ' ': if (spaces) c = 183; break;
      case scEnSpace: case scEmSpace: case scQuarterEmSpace: c = spaces ? 149 : ' '; break;
      default: break;
    }
  }
  if (showMarks) DrawPaginationMarker();

  // RunLoop applies only the format changes recorded inside the line, so it has to begin with the
  // format in force at the line's start.
  Cur = DefaultCharFormat;
  C.FetchFormat(Cur, L.StartFormat());
  SetTextColor(DC, static_cast<COLORREF>(TextColor(Cur)));
  FontDirty = true;
  RunLoop();
  // The last run has no format change after it to push it out.
  Flush();

  if (!IsLabel && Par.ParFormat().TabTable >= 0) DrawBarTabs();
  // Underlines wait until all runs are drawn, so that the segments collected from the whole line
  // are at hand together.
  if (!Segments.empty()) DrawUnderlines();
  if (!Direct && !IsLabel) DrawSpellingMarks();

  SetTextColor(DC, savedColor);
  SetBkMode(DC, savedMode);
  SetTextAlign(DC, savedAlign);
}

// ---------------------------------------------------------------------------
// Runs

void TLinePainter::AddCharToRun(std::int32_t I) {
  // Byte and wide characters cannot share a run, since a run is output either from Text or from
  // WideRun.
  if (RunWide) Flush();
  if (RunLength == 0) RunStart = I;
  ++RunLength;
}

void TLinePainter::Flush() {
  // Callers flush without checking for pending text, so an empty run is normal and just resets the
  // state.
  if (RunLength <= 0) {
    RunLength = 0;
    RunWide = false;
    WideRun.clear();
    return;
  }
  TRun run;
  run.First = RunStart;
  run.Length = RunLength;
  run.Count = RunLength;
  if (RunWide)
    run.Wide = WideRun.data();
  else
    run.Bytes = Text.data() + RunStart;
  // The run points into Text, WideRun and the screen widths without copying. None of them may be
  // resized before DrawRun returns, which is why WideRun is cleared only afterwards.
  run.Advances = L.ScreenWidths().data() + RunStart;
  DrawRun(run);
  RunStart += RunLength;
  RunLength = 0;
  RunWide = false;
  WideRun.clear();
}

// One character drawn as a run of its own: with its byte replaced by Byte,
// in the mark font, and in the special-symbol colour when the scheme sets one.
void TLinePainter::DrawSingle(std::int32_t I, std::uint8_t Byte, bool UseMarkFont, bool MarkColored) {
  // Pending characters go out first, because the font and colour are about to change under them.
  Flush();
  const std::int32_t savedFont = Cur.Font;
  if (UseMarkFont) {
    // The middle dot, 183, uses the mark font found for 176.
    const std::int32_t font = MarkFontFor(Byte == 183 ? 176 : Byte);
    if (font != Cur.Font) {
      Cur.Font = font;
      FontDirty = true;
    }
  }
  std::int32_t savedColor = 0;
  const bool colored = MarkColored && SchemeHasSymbolColor() && !Dimmed;
  if (colored) savedColor = static_cast<std::int32_t>(SetTextColor(DC, static_cast<COLORREF>(PaletteColor(scSpecialSymbol))));
  std::uint8_t byte = Byte;
  TRun run;
  run.First = I;
  run.Length = 1;
  run.Bytes = &byte;
  run.Count = 1;
  run.Advances = L.ScreenWidths().data() + I;
  DrawRun(run);
  if (colored) SetTextColor(DC, static_cast<COLORREF>(savedColor));
  if (Cur.Font != savedFont) {
    Cur.Font = savedFont;
    FontDirty = true;
  }
  // The next run starts after this character; otherwise it would be drawn a second time.
  RunStart = I + 1;
  RunLength = 0;
}

void TLinePainter::DrawRun(const TRun& Run) {
  if (Run.Length <= 0) return;
  SelectPaintFont();
  const std::int32_t top = CellTop();
  // The segment keeps a copy of the format and the font's measures, since both may have changed by
  // the time underlines are drawn. The closing mark of a paragraph, cell or row is cut off, so the
  // underline stops at the text.
  if (Cur.Underline && Run.Underline) {
    std::int32_t end = Run.First + Run.Length;
    if (!IsLabel && L.IsLastOfParagraph() && end == L.CharCount() && isEndMark(L.CharAt(end - 1))) --end;
    if (end > Run.First) Segments.push_back(TUnderlineSegment{Run.First, end, top, FontAscent, FontDescent, Cur});
  }
  const std::int32_t asc = FontAscent, desc = FontDescent;
  // A picture or object passes through here as a one-character run that has no glyph to draw, but
  // still gets its underline and strike.
  if (!ObjectInProgress) {
    const std::int32_t height = asc + desc;
    if (Cur.Shadow) {
      // The offset is 4 percent of the cell height, at least 1: 50 pixels give 2, and an outline
      // adds 1 because it makes the letters a pixel wider on each side.
      const std::int32_t d = std::max(1, height * 4 / 100) + (Cur.Outline ? 1 : 0);
      DrawText(Run, d, d, true, Silver, NoteOffset);
    }
    if (Cur.Outline) {
      // Eight copies shifted by one pixel form the contour, then a copy in the page colour hollows
      // out the middle. The order matters, since the later copy covers the earlier ones.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) DrawText(Run, dx, dy, false, 0, NoteOffset);
      DrawText(Run, 0, 0, true, PaletteColor(scPageBackground), NoteOffset);
    } else if (Cur.Emboss || Cur.Engrave) {
      DrawText(Run, 0, 0, true, Grey, NoteOffset);
      // The grey copy lies beneath; the text itself is shifted up and left for emboss, down and
      // right for engrave.
      const std::int32_t d = (Cur.Emboss ? -1 : 1) * std::max(1, height * 2 / 100);
      DrawText(Run, d, d, false, 0, NoteOffset);
    } else {
      DrawText(Run, 0, 0, false, 0, NoteOffset);
    }
  }
  const bool onlyMark = Run.Length == 1 && isEndMark(L.CharAt(Run.First));
  if ((Cur.Strike || Cur.DoubleStrike) && !onlyMark) {
    std::int32_t color = TextColor(Cur);
    // White relief text would get a white strike, so the automatic colour is used for the line
    // instead.
    if ((Cur.Emboss || Cur.Engrave) && (color & 0xFFFFFF) == 0xFFFFFF) {
      TCharFormat automatic = Cur;
      automatic.Color = AutoColor;
      color = TextColor(automatic);
    }
    // With an ascent of 40 a bar is 2 pixels thick. A single strike starts 28 below the cell's
    // top; a double one fills 24 to 26 and 28 to 30, leaving a gap of one thickness.
    const std::int32_t t = std::max(1, asc * 7 / 100);
    const std::int32_t x1 = XOf(Run.First) + NoteOffset, x2 = XOf(Run.First + Run.Length) + NoteOffset;
    if (Cur.DoubleStrike) {
      const std::int32_t y1 = top + asc * 60 / 100;
      FillSolid(RECT{x1, y1, x2, y1 + t}, color);
      FillSolid(RECT{x1, y1 + 2 * t, x2, y1 + 3 * t}, color);
    } else {
      const std::int32_t y1 = top + asc * 70 / 100;
      FillSolid(RECT{x1, y1, x2, y1 + t}, color);
    }
  }
  // A SYMBOL field's font lasts for one run. The font in force before it, or one set by a font
  // record in the meantime, takes over again here.
  if (SymbolOverride) {
    SymbolOverride = false;
    Cur.Font = SymbolRestoreFont;
    FontDirty = true;
  }
}

void TLinePainter::OutputText(std::int32_t X, std::int32_t Y, const std::uint8_t* Bytes, const char16_t* Wide,
                              std::int32_t Count, const std::int32_t* Advances) {
  if (Count <= 0) return;
  if (Wide) {
    ExtTextOutW(DC, X, Y, 0, nullptr, reinterpret_cast<const WCHAR*>(Wide), static_cast<UINT>(Count), Advances);
    return;
  }
  if (needsWideText(Font)) {
    // Each byte is converted by itself, so that character i still matches Advances[i]. A byte that
    // the code page cannot convert stays a space.
    std::u16string wide(static_cast<size_t>(Count), u' ');
    const std::uint32_t codePage = CodePageOfFont(Cur.Font);
    for (std::int32_t i = 0; i < Count; ++i) {
      const char b = static_cast<char>(Bytes[i]);
      WCHAR w = 0;
      if (MultiByteToWideChar(codePage, 0, &b, 1, &w, 1) == 1) wide[static_cast<size_t>(i)] = static_cast<char16_t>(w);
    }
    ExtTextOutW(DC, X, Y, 0, nullptr, reinterpret_cast<const WCHAR*>(wide.data()), static_cast<UINT>(Count),
                Advances);
    return;
  }
  ExtTextOutA(DC, X, Y, 0, nullptr, reinterpret_cast<const char*>(Bytes), static_cast<UINT>(Count), Advances);
}

void TLinePainter::DrawText(const TRun& Run, std::int32_t Dx, std::int32_t Dy, bool HasColor, std::int32_t Color,
                            std::int32_t XOffset) {
  SelectPaintFont();
  TColorSaver saver(DC);
  if (HasColor) {
    TCharFormat f = Cur;
    f.Color = Color;
    // AutoColor is no real colour value and must be resolved through TextColor before it reaches
    // GDI.
    SetTextColor(DC, static_cast<COLORREF>(Color == AutoColor ? TextColor(f) : Color));
  }
  const std::int32_t x0 = XOf(Run.First) + XOffset + Dx;
  const bool caps = (Cur.AllCaps || Cur.SmallCaps) && !Run.Wide && Run.Bytes;
  std::string upper;
  if (caps) {
    const std::string_view original(reinterpret_cast<const char*>(Run.Bytes), static_cast<size_t>(Run.Count));
    upper.assign(original);
    // One byte is replaced by one byte, so the advances still fit the capitals. The copy leaves
    // Text unchanged for the lower-case test below.
    for (char& c : upper) c = static_cast<char>(CapitalOf(Cur.Language, static_cast<std::uint8_t>(c)));
  }
  const auto* bytes = caps ? reinterpret_cast<const std::uint8_t*>(upper.data()) : Run.Bytes;
  if (!Cur.SmallCaps || Run.Wide || !Run.Bytes) {
    OutputText(x0, CellTop() + Dy, bytes, Run.Wide, Run.Count, Run.Advances);
  } else {
    // Lower-case pieces in reduced capitals, the others at full size.
    std::int32_t x = x0;
    std::int32_t i = 0;
    while (i < Run.Count) {
      // Case is tested on the original bytes, since the capitals no longer show it. "Abc" gives
      // "A" at full size and "BC" reduced.
      const bool lower = IsLowerCaseChar(Cur.Language, Run.Bytes[i]);
      std::int32_t j = i + 1;
      while (j < Run.Count && IsLowerCaseChar(Cur.Language, Run.Bytes[j]) == lower) ++j;
      const std::int32_t want = lower ? 1 : 0;
      // SelectPaintFont and CellTop read the size from Cur, so SmallCaps is switched for each
      // piece. CellTop is worked out again after that, which puts both sizes on one baseline.
      if (Cur.SmallCaps != want) {
        Cur.SmallCaps = want;
        FontDirty = true;
      }
      SelectPaintFont();
      OutputText(x, CellTop() + Dy, bytes + i, nullptr, j - i, Run.Advances + i);
      for (std::int32_t k = i; k < j; ++k) x += Run.Advances[k];
      i = j;
    }
    // Restores the format for the next copy of the same run and for DrawRun, which goes on using
    // it.
    Cur.SmallCaps = 1;
    FontDirty = true;
    SelectPaintFont();
  }
  // The hyphen of a broken word is not in the text, so the run that ends the line adds it, with
  // its right edge at the line's end. Comparing the advances limits this to runs that use the
  // line's own widths. Shadow and outline copies get the hyphen too, as each goes through here.
  if ((L.Flags & lnHyphenated) && Run.First + Run.Length == L.CharCount() && Run.Advances == L.ScreenWidths().data() + Run.First) {
    SIZE size{};
    GetTextExtentPoint32A(DC, "-", 1, &size);
    TextOutA(DC, XOf(L.CharCount()) + Dx - size.cx, CellTop() + Dy, "-", 1);
  }
}

// ---------------------------------------------------------------------------
// The run loop

void TLinePainter::RunLoop() {
  const std::int32_t end = std::min(L.StreamEnd(), Par.Content.Size);
  TContentCursor k(Par.Content.Data, end, L.StreamPos());  // the line's items only
  // ci counts characters, while the cursor moves over records. Format and field records leave ci
  // unchanged, and each character record adds one even if nothing is drawn, or the positions of
  // the rest of the line would shift.
  std::int32_t ci = 0;
  const bool showMarks = Specials && !Direct;
  RunStart = 0;
  RunLength = 0;
  // The equality lets records behind the last character still take effect, such as a bookmark's
  // end; a further character ends the loop.
  while (!k.AtEnd() && ci <= L.CharCount()) {
    if (k.AtText()) {
      bool lineFull = false;
      for (const char c : k.Text()) {
        if (ci >= L.CharCount()) {
          lineFull = true;
          break;
        }
        auto symbolFont = [&] {
          const TRegFont* reg = GetFontManager()->GetFont(Cur.Font);
          return reg && reg->Charset == SYMBOL_CHARSET;
        };
        // A space shown as a mark is drawn alone: in another font than a
        // symbol font, or in the scheme's special-symbol colour.
        if (c == ' ' && showMarks && (SymbolKinds & ssSpaces) &&
            (symbolFont() || (GetColorManager()->ActivePalette == GetColorManager()->ScreenPalette.get() &&
                              SchemeHasSymbolColor() && !Dimmed))) {
          DrawSingle(ci, Text[static_cast<size_t>(ci)], true, true);
        } else {
          AddCharToRun(ci);
        }
        ++ci;
      }
      if (lineFull) break;
      k.Next();
      continue;
    }
    // The position is taken before the cursor moves on, because DrawNoteMark needs that of the
    // note's own record.
    const std::int32_t recordPos = k.Pos();
    const TContentRecord rec = k.Record();
    k.Next();
    const std::int32_t value = rec.GetValue();
    const std::uint8_t code = rec.Code;
    if (code <= ccLastFormat) {
      switch (code) {
        case cfFont:
          // Flushing first draws pending text in its old font and, if there was any, ends a SYMBOL
          // override. An override that has not yet drawn anything keeps its font, and the new one
          // is saved for afterwards.
          Flush();
          if (SymbolOverride)
            SymbolRestoreFont = value;
          else
            Cur.Font = value;
          FontDirty = true;
          break;
        case cfSize: case cfBold: case cfItalic: case cfSmallCaps: case cfAllCaps: case cfScript: case cfScale:
          Flush();
          Cur.Field(code) = value;
          FontDirty = true;
          break;
        // These do not affect which font is selected, so the run is flushed but the font stays.
        case cfStrike: case cfDoubleStrike: case cfUnderline: case cfUnderlineColor: case cfShadow: case cfOutline:
        case cfEmboss: case cfEngrave: case cfRaise:
          Flush();
          Cur.Field(code) = value;
          break;
        case cfColor:
          Flush();
          Cur.Color = value;
          SetTextColor(DC, static_cast<COLORREF>(TextColor(Cur)));
          break;
        case cfHighlight:
          // The highlight itself was painted before the text; here it matters only for the choice
          // between silver and grey.
          if (Dimmed) {
            Flush();
            Cur.Highlight = value;
            SetTextColor(DC, static_cast<COLORREF>(TextColor(Cur)));
          }
          break;
        case cfLanguage:
          // Capitals are made under the language of their text.
          if (value != Cur.Language) {
            if (Cur.AllCaps || Cur.SmallCaps) Flush();
            Cur.Language = value;
          }
          break;
        default: break;  // character style, spacing and kerning are not painted
      }
      continue;
    }
    if (code == ccFieldStart || code == ccFieldEnd) {
      // A SYMBOL field's font covers its own text only: the text after any
      // field mark is another run, as the line builder measured it.
      if (SymbolOverride && RunLength > 0) Flush();
      TField* field = FieldOf(value);
      if (!field) continue;
      if (field->Kind == FieldKindBookmark && !Direct) {
        const bool marker = (field->NoteFlags & 0x04) != 0;
        if ((marker && D.Flag(mfMultiOvertype) && code == ccFieldStart) ||
            (!(field->NoteFlags & nfPrivateBookmark) && showMarks && (SymbolKinds & ssBookmarks)))
          DrawBookmarkMark(ci, code == ccFieldStart, marker);
      } else if (field->Kind == FieldKindCode && code == ccFieldStart) {
        if (field->FieldType == ftIndexEntry && showMarks && (SymbolKinds & ssIndexEntries)) {
          DrawIndexEntryMark(ci);
        } else if (field->FieldType == ftSymbol) {
          std::u16string face;
          ParseSymbolInstruction(field->Instruction, face);
          if (!face.empty()) {
            Flush();
            std::string name;
            // The font lookup takes a byte string, so characters outside ASCII become question
            // marks.
            for (char16_t ch : face) name += ch < 0x80 ? static_cast<char>(ch) : '?';
            SymbolRestoreFont = Cur.Font;
            Cur.Font = GetFontManager()->FindOrAddFont(name, DEFAULT_CHARSET, false);
            FontDirty = true;
            SymbolOverride = true;
          }
        }
      }
      continue;
    }
    if (!IsCharCode(code)) continue;
    if (ci >= L.CharCount()) break;
    if (code == ccWideChar) {
      // A run of bytes ends here, but wide characters that follow each other are collected into
      // one run.
      if (RunLength > 0 && !RunWide) Flush();
      char16_t w = static_cast<char16_t>(value & 0xFFFF);
      if (w == u' ' && showMarks && (SymbolKinds & ssSpaces)) w = 0x00B7;
      if (RunLength == 0) RunStart = ci;
      RunWide = true;
      WideRun += w;
      ++RunLength;
      ++ci;
      continue;
    }
    if (code == ccPicture || code == ccObject) {
      Flush();
      auto* object = Par.Refs ? Par.Refs->GetAs<TDocObject>(value) : nullptr;
      if (object && object->Params) {
        std::int32_t sx = 100, sy = 100;
        object->GetScale(sx, sy);
        if (code == ccPicture && (Par.Flags & ParIsLabel)) sx = sy = Par.ListState().LabelPictureScale;
        const TDocObjFormatParams& fp = *object->Params;
        // The divisor is 1440 twips per inch times 100 percent. A width of 1440 at 96 pixels per
        // inch and a scale of 50 gives 48 pixels.
        const std::int32_t w = static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(fp.Width) * D.ZoomedPpiX * sx, 144000));
        const std::int32_t h = static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(fp.Height) * D.ZoomedPpiY * sy, 144000));
        const std::int32_t layoutH = static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(fp.Height) * D.LayoutPpi * sy, 144000));
        std::int32_t raise = Cur.Raise;
        // A positive raise is scaled by the line's ascent over its raw ascent, which is in
        // eighths, hence the factor 8. A raise of 6 with an ascent of 30 and a raw ascent of 120
        // becomes 12. The test for zero protects the division.
        if (raise > 0 && L.RawAscent() > 0) raise = raise * 8 * L.Ascent / L.RawAscent();
        const std::int32_t offset = -D.TwipsToPixelsX(raise * 20);
        const std::int32_t x = XOf(ci);
        // The object's bottom stands on the line's ascent, moved up or down by the raise.
        const std::int32_t y = Y + D.ZoomValue(SpaceBefore + L.Ascent - layoutH) + offset;
        std::int32_t flags = Dimmed ? 2 : 0;
        if (D.Selection && D.Selection->GetCount() > 0) {
          const TFragment& f = *D.Selection->GetItem(0);
          // The object counts as selected only if the selection starts at this very character, and
          // in a header or footer only while that is being edited.
          const bool holds = IsObjectSelected(D) && f.StartPos.Par == Par.Index && f.StartPos.Offset >= L.FirstChar &&
                             f.EndPos.Offset <= L.FirstChar + L.CharCount();
          if (holds && f.StartPos.Offset == L.FirstChar + ci && (!Box.HeaderFooter || Box.HeaderFooterEdited))
            flags |= 1;
        }
        if (LinePaintServices().PaintObject) {
          // The object painter may select its own font, pens and colours; the
          // rest of the line goes on with the context as it was.
          const int saved = SaveDC(DC);
          LinePaintServices().PaintObject(object, DC, RECT{x, y, x + w, y + h}, CellBg, flags);
          RestoreDC(DC, saved);
        }
      }
      // Sends the object through DrawRun as one character, so that underline and strike run across
      // it like across text.
      ObjectInProgress = true;
      RunStart = ci;
      RunLength = 1;
      Flush();
      ObjectInProgress = false;
      ++ci;
      continue;
    }
    std::uint8_t ch;
    if (code == ccSpecialChar)
      ch = static_cast<std::uint8_t>(value & 0xFF);
    else
      ch = code == ccSectionBreak ? ctSectionBreak : code == ccCellEnd ? ctCellEnd : ctRowEnd;
    switch (ch) {
      case scParagraphMark: case ctCellEnd: case ctRowEnd:
        if (showMarks && (SymbolKinds & ssParagraphMarks)) {
          const std::uint8_t display = Text[static_cast<size_t>(ci)];
          // The mark can join the current run if it needs neither another font nor another colour;
          // otherwise it is drawn alone.
          if (SchemeHasSymbolColor() || MarkFontFor(display) != Cur.Font)
            DrawSingle(ci, display, true, true);
          else
            AddCharToRun(ci);
        } else {
          Flush();
          RunStart = ci + 1;
        }
        break;
      case ctSectionBreak: case scColumnBreak: case scPageBreak:
        Flush();
        if (Specials) {
          std::int32_t kind = ch == scPageBreak ? 0 : ch == scColumnBreak ? 1 : 2;
          if (ch == ctSectionBreak) {
            auto* section = Par.Refs ? Par.Refs->GetAs<TSection>(value) : nullptr;
            // Kind 0 is a page break, 1 a column break and 2 to 5 the section breaks by their
            // BreakKind. A section that cannot be found counts as BreakKind 1, so it gives 3.
            kind = 2 + (section ? std::clamp<std::int32_t>(section->SectFormat.BreakKind, 0, 3) : 1);
          }
          DrawBreakLabel(ci, kind);
        }
        RunStart = ci + 1;
        break;
      case scLineBreak:
        Flush();
        if (Specials) DrawLineBreakArrow(ci);
        RunStart = ci + 1;
        break;
      case scTab:
        Flush();
        DrawTab(ci, rec.Spare);
        // A tab does not go through DrawRun, so it adds its own underline segment. The font must
        // be selected first to give a valid ascent and descent.
        if (Cur.Underline) {
          SelectPaintFont();
          Segments.push_back(TUnderlineSegment{ci, ci + 1, CellTop(), FontAscent, FontDescent, Cur});
        }
        RunStart = ci + 1;
        break;
      case scNonBreakingSpace: case scNonBreakingHyphen: case scEmDash: case scEnDash: case scEnSpace:
      case scEmSpace: case scQuarterEmSpace:
        DrawSingle(ci, Text[static_cast<size_t>(ci)], showMarks, showMarks);
        break;
      case scOptionalHyphen:
        // Inside the line it has no layout width (the screen measure may
        // still give it a pixel of the rounding error); at the line end it
        // has the width of a hyphen.
        if (L.Positions()[static_cast<size_t>(ci) + 1] <= L.Positions()[static_cast<size_t>(ci)]) {
          Flush();
          if (showMarks && (SymbolKinds & ssOptionalHyphens)) DrawOptionalHyphenMark(ci);
          RunStart = ci + 1;
        } else if (showMarks && (SymbolKinds & ssOptionalHyphens)) {
          Flush();
          DrawOptionalHyphenMark(ci);
          RunStart = ci + 1;
        } else {
          DrawSingle(ci, '-', false, false);
        }
        break;
      case scNoteReference:
        Flush();
        DrawNoteMark(ci, recordPos);
        RunStart = ci + 1;
        break;
      default:
        // Other characters draw nothing but still keep their place in the line.
        Flush();
        RunStart = ci + 1;
        break;
    }
    ++ci;
  }
}

// ---------------------------------------------------------------------------
// List label, highlights, field shading, selection

void TLinePainter::PaintLabel() {
  // Only the label's first line is painted; a label without lines is skipped.
  TPar* label = Par.LabelPar;
  if (!label || label->GetLineCount() == 0) return;
  TLine* ll = label->GetLine(0);
  label->SetParFormat(Par.ParFormat());
  label->EditParFormat().Alignment = 0;
  // The label's line borrows the text line's measures, so that both share one baseline and height.
  // The originals are saved here and must be restored below, as the line belongs to the label
  // paragraph.
  const std::int32_t a = ll->Ascent, d = ll->Descent, t = ll->TextAscent, raw = ll->RawAscent(), h = ll->Height;
  ll->Box = L.Box;
  ll->Index = L.Index;
  ll->SetBoxIndex(L.BoxIndex());
  ll->Ascent = L.Ascent;
  ll->Descent = L.Descent;
  ll->TextAscent = L.TextAscent;
  ll->SetRawAscent(L.RawAscent());
  ll->Height = L.Height;
  if (!ll->Par) ll->Par = label;
  if (!label->Doc) label->Doc = &D;
  // Moves the label so that its end meets the first character of the text: with the text at 40 and
  // the label ending at 25, the shift is 15.
  const std::int32_t shift = L.GetCharX(C, 0) - ll->GetCharX(C, ll->CharCount());
  {
    TLinePainter labelPainter(*ll, C, P, Box, X + D.ZoomValue(shift), Y, this);
    labelPainter.Paint();
  }
  // In label selection mode the label alone is marked, for paragraphs whose start lies in a
  // selected fragment. One rectangle is enough, hence the break. CollectSelection skips the normal
  // selection in this mode.
  if (D.Flag(mfLabelSelection) && !Direct && D.Selection) {
    const TTextPos start{Par.Index, 0};
    for (std::int32_t i = 0; i < D.Selection->GetCount(); ++i) {
      const TFragment& f = *D.Selection->GetItem(i);
      if (PosInFragmentInclusive(start, f)) {
        const std::int32_t right = X + M + D.ZoomValue(L.GetCharX(C, 0));
        const std::int32_t width = D.ZoomValue(ll->GetCharX(C, ll->CharCount()) - ll->GetCharX(C, 0));
        AddSelectionRect(P, spSelection, RECT{right - width, Y, right, Y + H});
        break;
      }
    }
  }
  ll->Ascent = a;
  ll->Descent = d;
  ll->TextAscent = t;
  ll->SetRawAscent(raw);
  ll->Height = h;
  ll->Box = nullptr;
}

// The vertical extent of highlight and shading fills.
void TLinePainter::HighlightBand(std::int32_t& Top, std::int32_t& Bottom) const {
  // Single-spaced lines are filled to the full height, so that highlights of neighbouring lines
  // join. With other spacing, or beside space before or after the paragraph, the fill ends with
  // the text. An exact height larger than the text puts the band at the bottom of the line.
  const TParFormat& pf = Par.ParFormat();
  const std::int32_t sb = D.ZoomValue(SpaceBefore);
  const std::int32_t text = D.ZoomValue(L.TextAscent + L.Descent);
  const bool single = pf.LineMultiple == 1 && pf.LineSpacing == 240;
  Top = Y + sb;
  if (!single || (L.Index == 0 && pf.SpaceBefore > 0) || (L.IsLastOfParagraph() && pf.SpaceAfter > 0))
    Bottom = Y + std::min(H, D.ZoomValue(SpaceBefore + L.TextAscent + L.Descent));
  else
    Bottom = Y + H;
  if (pf.LineSpacing < 0 && H - sb > text) {
    Top = Y + H - text;
    Bottom = Y + H;
  }
}

void TLinePainter::PaintHighlights() {
  std::int32_t top, bottom;
  HighlightBand(top, bottom);
  auto fillSpan = [&](std::int32_t From, std::int32_t To, std::int32_t Color) {
    if (Color == AutoColor || To <= From) return;
    std::int32_t c = Color;
    if (Dimmed)
      c = static_cast<std::int32_t>(LightenColor(static_cast<std::uint32_t>(c)));
    else if (CellBg == AutoColor)
      c = ContrastTextColor(c, AutoColor);
    const RECT r{X + M + D.ZoomValue2(L.GetCharX(C, From)), top, X + M + D.ZoomValue2(L.GetCharX(C, To)), bottom};
    Fill(r, c);
  };
  TCharFormat f = DefaultCharFormat;
  C.FetchFormat(f, L.StartFormat());
  std::int32_t color = f.Highlight, from = 0, ci = 0;
  const std::int32_t end = std::min(L.StreamEnd(), Par.Content.Size);
  for (TContentCursor k(Par.Content.Data, end, L.StreamPos()); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      ci += static_cast<std::int32_t>(k.Text().size());
    } else if (k.Code() == cfHighlight) {
      // A record that repeats the current colour does not split the span, so adjoining stretches
      // are filled as one.
      if (k.Value() != color) {
        fillSpan(from, ci, color);
        from = ci;
        color = k.Value();
      }
    } else if (k.IsCharRecord()) {
      const std::uint8_t ch = CharTextOfRecord(k.Code(), k.Value());
      if (ch >= 2 && ch <= 8) break;  // ends and breaks end the fills
      ++ci;
    }
  }
  // Closes the span still open at the end. The limit keeps it within the line's characters.
  fillSpan(from, std::min(ci, L.CharCount()), color);
}

void TLinePainter::ShadeFields() {
  // The flag is cleared and the stamp set before any field is examined, so a line without shading
  // is skipped until the change counter moves. The flag is set again only if something was filled.
  L.Flags &= ~static_cast<std::uint32_t>(lnFieldShading);
  L.EditScreenWidths().SetPaintStamp(P.ChangeCounter);
  D.UpdateFieldIndex();
  const std::int32_t from = L.FirstChar, to = L.FirstChar + L.CharCount();
  std::vector<TField*> meeting;
  for (std::int32_t i = 0; i < D.Fields->Count; ++i) {
    auto* f = static_cast<TField*>(D.Fields->Items[i]);
    if (!f || f->Kind != FieldKindCode) continue;
    const TFragment& r = f->Range;
    // Stopping here relies on the fields being ordered by their start paragraph. Ends are in no
    // such order, because fields can nest, so earlier ones are merely skipped.
    if (r.StartPos.Par > Par.Index) break;
    if (r.EndPos.Par < Par.Index) continue;
    const std::int32_t s = r.StartPos.Par < Par.Index ? 0 : r.StartPos.Offset;
    const std::int32_t e = r.EndPos.Par > Par.Index ? 0x7FFFFFFF : r.EndPos.Offset;
    if (e < from || s > to) continue;
    meeting.push_back(f);
  }
  std::int32_t top, bottom;
  HighlightBand(top, bottom);
  bool shaded = false;
  for (auto it = meeting.rbegin(); it != meeting.rend(); ++it) {
    const TField* f = *it;
    if (f->FieldType == ftSymbol || f->FieldType == ftHyperlink) continue;
    const TFragment& r = f->Range;
    // Offsets count from the paragraph's start and are made relative to the line, then clamped.
    // For a line holding 10 to 20, a field from 5 to 14 shades characters 0 to 4.
    const std::int32_t s =
        r.StartPos.Par < Par.Index ? 0 : std::clamp<std::int32_t>(r.StartPos.Offset - from, 0, L.CharCount());
    const std::int32_t e =
        r.EndPos.Par > Par.Index ? L.CharCount() : std::clamp<std::int32_t>(r.EndPos.Offset - from, 0, L.CharCount());
    if (e <= s) continue;
    std::int32_t color = Dimmed ? static_cast<std::int32_t>(LightenColor(Silver)) : Silver;
    color = ContrastTextColor(color, CellBg);
    Fill(RECT{XOf(s), top, XOf(e), bottom}, color);
    shaded = true;
  }
  if (shaded) L.Flags |= lnFieldShading;
}

void TLinePainter::CollectSelection() {
  if (IsLabel) return;
  // The position in this array is the pass number, and so also the index of the region that
  // receives the rectangles.
  const TCompoundFragment* selections[SelectionPassCount] = {D.Selection, D.LockedSelection, D.OccurrenceSelection};
  const std::int32_t lineFrom = L.FirstChar, lineTo = L.FirstChar + L.CharCount();
  const bool lastLine = L.IsLastOfParagraph();
  // The loops below leave through continue or break and not through return, so the flag is popped
  // again in all cases.
  D.PushFlag(mfRawCharFormat);
  for (int pass = 0; pass < SelectionPassCount; ++pass) {
    const TCompoundFragment* sel = selections[pass];
    if (!sel || sel->GetCount() == 0 || sel->IsEmpty()) continue;
    if (pass == spSelection && D.Flag(mfLabelSelection)) continue;
    if (Box.HeaderFooter && !Box.HeaderFooterEdited) continue;
    if (Box.CellSelected) continue;
    // A selected object within this line gets no selection rectangle, as RunLoop passes its
    // selected state to the object painter.
    if (pass == spSelection && IsObjectSelected(D)) {
      const TFragment& f = *sel->GetItem(0);
      if (f.StartPos.Par == Par.Index && f.StartPos.Offset >= lineFrom && f.EndPos.Offset <= lineTo) continue;
    }
    // The first fragment that does not end before this paragraph.
    std::int32_t lo = 0, hi = sel->GetCount();
    // The binary search relies on the fragments being in document order. With ends in paragraphs
    // 2, 5 and 9 and the line in paragraph 5, it stops at the second one.
    while (lo < hi) {
      const std::int32_t mid = (lo + hi) / 2;
      if (sel->GetItem(mid)->EndPos.Par < Par.Index)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (std::int32_t i = lo; i < sel->GetCount(); ++i) {
      const TFragment& f = *sel->GetItem(i);
      if (f.StartPos.Par > Par.Index) break;
      // A fragment that starts in an earlier paragraph or ends in a later one is treated as
      // reaching past this paragraph's edge; the clamps below cut it to the line.
      const std::int32_t s = f.StartPos.Par < Par.Index ? -1 : f.StartPos.Offset;
      const std::int32_t e = f.EndPos.Par > Par.Index ? 0x7FFFFFFF : f.EndPos.Offset;
      bool meets;
      // An empty fragment at a line's end belongs to the next line, so that it is not marked
      // twice. Only the paragraph's last line takes it, as no line follows there.
      if (f.StartPos.Par == f.EndPos.Par && s == e)
        meets = (s >= lineFrom && s < lineTo) || (s == lineTo && lastLine);
      else
        meets = s < lineTo && e > lineFrom;
      if (!meets) continue;
      const std::int32_t a = std::clamp<std::int32_t>(s - lineFrom, 0, L.CharCount());
      const std::int32_t b = std::clamp<std::int32_t>(e - lineFrom, 0, L.CharCount());
      const std::int32_t x1 = XOf(a);
      // The width is at least 2 pixels, so an empty fragment stays visible.
      AddSelectionRect(P, pass, RECT{x1, Y, std::max(x1 + 2, XOf(b)), Y + H});
    }
  }
  D.PopFlag();
}

}  // namespace linepaint
