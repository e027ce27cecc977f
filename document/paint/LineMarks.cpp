// The drawings that line painting adds to the text: underlines, tab arrows
// and leaders, break labels, the line-break arrow, optional-hyphen marks,
// note marks, bookmark brackets and index-entry marks, the pagination
// marker, bar tabs and spelling marks.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/graphics/DrawingUtils.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "document/layout/LayoutFonts.h"
#include "document/layout/Line.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/Tabs.h"
#include "document/paint/LinePainter.h"
#include "platform/nls/CodePages.h"

namespace linepaint {

namespace {

// Gives a remainder in 0..M-1 even when V is negative, where % alone would go below zero:
// positiveMod(-3, 8) is 5. The dash and zigzag phases depend on that. M must be positive. V is 64
// bits wide so that callers can add two 32-bit positions first without overflow.
std::int32_t positiveMod(std::int64_t V, std::int32_t M) {
  std::int64_t r = V % M;
  if (r < 0) r += M;
  return static_cast<std::int32_t>(r);
}

// Indexed by the Kind passed to DrawBreakLabel, which rejects values outside 0..5 and also picks
// the rule style by this order.
const char* const breakLabels[6] = {"Page Break",
                                    "Column Break",
                                    "Section Break (Continuous)",
                                    "Section Break (Next Page)",
                                    "Section Break (Even Page)",
                                    "Section Break (Odd Page)"};

}  // namespace

// ---------------------------------------------------------------------------
// The mark font

bool TLinePainter::FontCovers(std::int32_t FontNumber, std::uint8_t Display) {
  // The font number sits above the eight bits of the character. Going through uint32 first keeps a
  // negative font number from filling the upper half of the key with sign bits.
  const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(FontNumber)) << 8 | Display;
  auto it = CoverCache.find(key);
  if (it != CoverCache.end()) return it->second;
  const char b = static_cast<char>(Display);
  WCHAR w = 0;
  bool covers = false;
  // The byte is read as code page 1252 and its code point is looked up in the font's list. A
  // failed conversion counts as not covered. Both answers are cached, because the search runs
  // through the list from its start.
  if (MultiByteToWideChar(1252, 0, &b, 1, &w, 1) == 1) {
    const auto& codes = GetFontManager()->GetCharCodes(FontNumber);
    covers = std::find(codes.begin(), codes.end(), static_cast<std::uint32_t>(w)) != codes.end();
  }
  CoverCache.emplace(key, covers);
  return covers;
}

// Keeps the current font only if it is registered, has no symbol charset and contains the
// character; otherwise the font of MarkFormat is used.
std::int32_t TLinePainter::MarkFontFor(std::uint8_t Display) {
  const TRegFont* reg = GetFontManager()->GetFont(Cur.Font);
  if (reg && reg->Charset != SYMBOL_CHARSET && FontCovers(Cur.Font, Display)) return Cur.Font;
  return MarkFormat().Font;
}

// The format of labels and marks: the font of the document's first style at 8 points.
TCharFormat TLinePainter::MarkFormat() const {
  // Without styles, or without a first style, the default character format supplies the font. Only
  // the font is taken from the style; its other attributes don't reach the marks.
  TCharFormat f = DefaultCharFormat;
  if (D.Styles) {
    if (const TStyle* first = D.Styles->GetStyle(0)) ResolveStyleFormat(*first, &f, nullptr, 0);
  }
  TCharFormat mark = DefaultCharFormat;
  mark.Font = f.Font;
  // Sizes are in half points, so 16 is 8 points.
  mark.Size = 16;
  return mark;
}

// Replays the line's content from its start format up to character Index, which counts from the
// start of the line. Text counts one per byte, a character record counts as one and other records
// only change the format. With "ab", a format record and "c", Index 1 stops inside the first text,
// while Index 2 passes the record and includes its change.
TCharFormat TLinePainter::FormatAt(std::int32_t Index) const {
  TCharFormat f = DefaultCharFormat;
  C.FetchFormat(f, L.StartFormat());
  const std::int32_t end = std::min(L.StreamEnd(), Par.Content.Size);
  std::int32_t ci = 0;
  for (TContentCursor k(Par.Content.Data, end, L.StreamPos()); !k.AtEnd() && ci <= Index; k.Next()) {
    if (k.AtText()) {
      const auto n = static_cast<std::int32_t>(k.Text().size());
      if (Index - ci < n) break;
      ci += n;
    } else if (k.IsCharRecord()) {
      if (ci == Index) break;
      ++ci;
    } else {
      ApplyFormatRecord(f, k.Code(), k.Value());
    }
  }
  return f;
}

// ---------------------------------------------------------------------------
// Underlines

void TLinePainter::DrawUnderlines() {
  // Adjacent segments are joined before drawing, so an underline that runs across a change of font
  // or size is one stroke at one height instead of a staircase.
  std::vector<TUnderlineSegment> merged;
  for (const TUnderlineSegment& s : Segments) {
    if (!merged.empty()) {
      TUnderlineSegment& m = merged.back();
      const TCharFormat& a = m.Format;
      const TCharFormat& b = s.Format;
      // Text that isn't raised can share a line whatever its Raise value; raised text joins only
      // text raised by the same amount.
      const bool raiseFits = (a.Raise <= 0 && b.Raise <= 0) || (a.Raise > 0 && a.Raise == b.Raise);
      if (s.First == m.End && a.Underline == b.Underline && a.UnderlineColor == b.UnderlineColor &&
          a.Color == b.Color && (a.Script == 2) == (b.Script == 2) && raiseFits) {
        // Has to be read before the assignment below, because a refers to m.Format. The joined
        // stroke is bold only if its parts all are.
        const bool bold = a.Bold && b.Bold;
        // The part with the larger ascent decides cell, position and thickness for the whole
        // stroke, so the line fits the biggest font in it.
        if (s.Ascent > m.Ascent) {
          m.CellTop = s.CellTop;
          m.Ascent = s.Ascent;
          m.Descent = s.Descent;
          const std::int32_t end = m.End;
          m.Format = s.Format;
          m.End = end;
        }
        m.End = s.End;
        m.Format.Bold = bold ? 1 : 0;
        continue;
      }
    }
    merged.push_back(s);
  }
  for (const TUnderlineSegment& s : merged) DrawSegment(s);
}

void TLinePainter::DrawSegment(const TUnderlineSegment& S) {
  const TCharFormat& f = S.Format;
  const std::int32_t height = S.Ascent + S.Descent;
  TCharFormat colored = f;
  // The underline's own colour is put in place of the text colour and still goes through
  // TextColor, so it gets the same adjustments as text.
  if (f.UnderlineColor != AutoColor) colored.Color = f.UnderlineColor;
  const std::int32_t color = TextColor(colored);
  // Words only: a single underline under each stretch of characters other
  // than spaces and control codes.
  std::vector<std::pair<std::int32_t, std::int32_t>> pieces;
  std::int32_t kind = f.Underline;
  // Kind 2 is split into pieces and then drawn as kind 1: "ab cd" starting at character 0 gives
  // the pieces 0..2 and 3..5, ends excluded. A segment of spaces alone gives no piece and draws
  // nothing.
  if (kind == 2) {
    kind = 1;
    std::int32_t i = S.First;
    while (i < S.End) {
      auto word = [&](std::int32_t k) {
        const std::uint8_t c = L.CharAt(k);
        return c != ' ' && c >= 13;
      };
      while (i < S.End && !word(i)) ++i;
      const std::int32_t start = i;
      while (i < S.End && word(i)) ++i;
      if (i > start) pieces.emplace_back(start, i);
    }
  } else {
    pieces.emplace_back(S.First, S.End);
  }
  for (const auto& [from, to] : pieces) {
    const std::int32_t x1 = XOf(from), x2 = XOf(to);
    if (f.Shadow) {
      // The shadow is shifted by 4 percent of the cell height, at least one pixel, plus one for
      // outlined text: height 50 gives 2. It is painted first so that the real stroke lies on top.
      const std::int32_t d = std::max(1, height * 4 / 100) + (f.Outline ? 1 : 0);
      DrawUnderlineShape(S, kind, x1 + d, x2 + d, d, Silver);
    }
    if (f.Emboss || f.Engrave) {
      DrawUnderlineShape(S, kind, x1, x2, 0, Grey);
      // The coloured stroke is shifted over a grey one left in place, up and left for emboss, down
      // and right for engrave. The shift is one pixel until the height reaches 100.
      const std::int32_t d = (f.Emboss ? -1 : 1) * std::max(1, height * 2 / 100);
      DrawUnderlineShape(S, kind, x1 + d, x2 + d, d, color);
    } else {
      DrawUnderlineShape(S, kind, x1, x2, 0, color);
    }
  }
}

void TLinePainter::DrawUnderlineShape(const TUnderlineSegment& S, std::int32_t Kind, std::int32_t X1,
                                      std::int32_t X2, std::int32_t Dy, std::int32_t Color) {
  if (X2 <= X1) return;
  const TCharFormat& f = S.Format;
  const std::int32_t a = S.Ascent;
  // Distances and thicknesses are shares of the ascent, so underlines scale with the font. The
  // minimums applied to them keep a stroke visible where the integer division gives 0.
  auto pct = [a](std::int32_t p) { return a * p / 100; };
  const bool bold = f.Bold != 0;
  // Moves the underline down by the largest extent among the active effects, so that it clears the
  // glyphs' shadow, outline or relief.
  const std::int32_t e = std::max({f.Shadow ? 1 : 0, f.Outline ? pct(4) : 0, (f.Emboss || f.Engrave) ? pct(2) : 0});
  const std::int32_t y0 = S.CellTop + a + Dy + e;
  auto bar = [&](std::int32_t Left, std::int32_t Right, std::int32_t Y, std::int32_t T) {
    // Clips each piece to X1..X2, since a pattern usually starts before X1 and may run past X2.
    FillSolid(RECT{std::max(Left, X1), Y, std::min(Right, X2), Y + T}, Color);
  };
  // Repeating pieces (offset, length) of a period, in step with the document.
  auto pattern = [&](std::int32_t Period, std::initializer_list<std::pair<std::int32_t, std::int32_t>> Pieces,
                     std::int32_t Y, std::int32_t T) {
    // Guards the modulo below and a loop that would not advance.
    if (Period <= 0) return;
    // The phase is tied to the document position, so dashes stay put when the view scrolls and a
    // partial repaint meets what is already there. With X1 10, ViewOriginX 25 and period 8, the
    // remainder is 3 and the first period starts at 7. When painting directly, the sum is 0 and
    // the pattern starts at X1.
    const std::int32_t origin = Direct ? -X1 : ViewOriginX;
    for (std::int32_t x = X1 - positiveMod(static_cast<std::int64_t>(X1) + origin, Period); x < X2; x += Period)
      for (const auto& [offset, length] : Pieces) bar(x + offset, x + offset + length, Y, T);
  };
  switch (Kind) {
    case 1:
      // For ascent 20 the bar starts 2 pixels below y0 and is 1 pixel thick, or 2 when bold.
      bar(X1, X2, y0 + std::max(1, pct(12)), std::max(1, pct(bold ? 11 : 7)));
      return;
    case 3: {
      const std::int32_t t = std::max(1, a * (bold ? 53 : 33) / 1000);
      const std::int32_t y = y0 + std::max(1, a * 68 / 1000);
      bar(X1, X2, y, t);
      // The second bar is offset from the top of the first. For ascent 20, not bold, the bars
      // start 1 and 4 pixels below y0, each 1 pixel thick.
      bar(X1, X2, y + std::max(2, a * (bold ? 163 : 155) / 1000), t);
      return;
    }
    case 6:
      bar(X1, X2, y0 + std::max(1, pct(7)), std::max(2, pct(12)));
      return;
    case 11: case 27: case 43: {
      const bool twice = Kind == 43;
      std::int32_t w = std::max(4, pct(twice ? 20 : 18));
      // The wave width is kept even: ascent 28 gives 5, which becomes 6.
      if (w % 2) ++w;
      const std::int32_t amplitude = std::max(1, pct(twice ? 4 : 6));
      const std::int32_t t = Kind == 27 ? std::max(2, pct(bold ? 6 : 5)) : std::max(1, pct(bold ? 4 : 3));
      const std::int32_t y = y0 + pct(twice ? 10 : 12);
      const std::int32_t phase = Direct ? 0 : ViewOriginX;
      DrawWavyLine(DC, X1, X2, static_cast<COLORREF>(Color), t, amplitude, w, phase, y);
      if (twice) DrawWavyLine(DC, X1, X2, static_cast<COLORREF>(Color), t, amplitude, w, phase, y + std::max(2, pct(10)));
      return;
    }
    default: break;
  }
  const bool heavy = Kind == 20 || Kind == 23 || Kind == 25 || Kind == 26 || Kind == 55;
  const bool light = Kind == 4 || Kind == 7 || Kind == 9 || Kind == 10 || Kind == 39;
  if (!heavy && !light) return;  // other kinds draw nothing
  const std::int32_t y = heavy ? y0 + std::max(1, pct(8)) : y0 + std::max(1, pct(12));
  const std::int32_t t = heavy ? std::max(2, pct(bold ? 13 : 11)) : std::max(1, pct(bold ? 9 : 7));
  const bool longDash = Kind == 39 || Kind == 55;
  // For ascent 20 the short dash is 12 with a gap of 3, the long one 26 with a gap of 7.
  const std::int32_t dash = longDash ? std::max(18, pct(130)) : std::max(7, pct(60));
  const std::int32_t gap = longDash ? std::max(5, pct(35)) : std::max(2, pct(15));
  const std::int32_t v = std::max(2, pct(12));
  switch (Kind) {
    case 4: case 20: {
      const std::int32_t u = std::max(2, pct(4));
      pattern(2 * u, {{0, u}}, y, t);
      break;
    }
    case 7: case 23: case 39: case 55: pattern(dash + gap, {{0, dash}}, y, t); break;
    // A dash, a space, a dot and a space, the last three v wide each. With ascent 20, dash is 12
    // and v is 2, so the period is 18 with pieces at 0..12 and 14..16. The next case adds another
    // dot and space.
    case 9: case 25: pattern(dash + 3 * v, {{0, dash}, {dash + v, v}}, y, t); break;
    case 10: case 26: pattern(dash + 5 * v, {{0, dash}, {dash + v, v}, {dash + 3 * v, v}}, y, t); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Tabs, breaks and marks

void TLinePainter::PatternLine(std::int32_t X1, std::int32_t X2, int Pattern, std::int32_t Color, std::int32_t Y) {
  // The bitmap draws the pattern itself when there is one and painting isn't direct; otherwise it
  // is set pixel by pixel, in step with the view origin. X2 is included in the pixel loop.
  if (P.Bitmap && !Direct) {
    P.Bitmap->DrawPatternHLine(X1, X2, Pattern, Color, Y);
    return;
  }
  // Distance between repeats, indexed by Pattern. Pattern 3 has a second pixel 3 after the first
  // in its period of 8.
  static constexpr std::int32_t periods[4] = {2, 3, 5, 8};
  if (Pattern < 0 || Pattern > 3) return;
  const std::int32_t period = periods[Pattern];
  for (std::int32_t x = X1 - positiveMod(static_cast<std::int64_t>(X1) + ViewOriginX, period); x <= X2; x += period) {
    // The loop may begin left of X1 to keep the phase, so both pixels need their own range test.
    if (x >= X1) Pixel(x, Y, Color);
    if (Pattern == 3 && x + 3 >= X1 && x + 3 <= X2) Pixel(x + 3, Y, Color);
  }
}

void TLinePainter::DrawTab(std::int32_t I, std::uint8_t Extra) {
  // Extra packs two values: 0x31 is alignment 1 with leader 3.
  const std::int32_t alignment = Extra & 0x0F, leader = Extra >> 4;
  SelectPaintFont();
  const std::int32_t left = XOf(I), right = XOf(I + 1);
  const std::int32_t top = CellTop(), height = FontAscent;
  // The arrow has a fixed pixel size and doesn't replace the leader; a tab can show both.
  if (Specials && !Direct && (SymbolKinds & ssTabs)) {
    const std::int32_t color = MarkColor();
    const std::int32_t l = left + (right - left - 10) / 2, t = top + (height - 5) / 2;
    Fill(RECT{l, t + 2, l + 6, t + 3}, color);
    Fill(RECT{l + 6, t, l + 8, t + 5}, color);
    Fill(RECT{l + 8, t + 1, l + 10, t + 4}, color);
    Fill(RECT{l + 9, t + 2, l + 12, t + 3}, color);
  }
  if (leader < 1 || leader > 3 || right <= left) return;
  // Small caps are switched off for the leader's characters. FontDirty must be set on both
  // changes, or SelectPaintFont would keep using the font selected before.
  const std::int32_t savedSmallCaps = Cur.SmallCaps;
  if (savedSmallCaps) {
    Cur.SmallCaps = 0;
    FontDirty = true;
    SelectPaintFont();
  }
  const char ch = ".-_"[leader - 1];
  // No font means advance 0, which skips the leader and the division by it.
  const std::int32_t advance = Font ? Font->Widths[static_cast<std::uint8_t>(ch)] : 0;
  if (advance > 0) {
    const std::int32_t width = right - left;
    std::int32_t n = width / advance;
    const std::int32_t rest = width % advance;
    const std::int32_t cellTop = CellTop();
    if (ch == '_') {
      // About a fifth more underscores than fit are drawn and clipped to the tab, so the line
      // reaches the right edge without a gap: width 100 and advance 9 give 11, then 13.
      n += std::max(1, n * 20 / 100);
      const std::string line(static_cast<size_t>(n), '_');
      const RECT band{left, cellTop, right, cellTop + FontAscent + FontDescent};
      ExtTextOutA(DC, left, cellTop, ETO_CLIPPED, &band, line.data(), static_cast<UINT>(n), nullptr);
    } else if (n > 0) {
      // Dots and hyphens keep whole advances and the leftover goes in front, so leaders ending at
      // the same tab stop line up at the right. Width 50 and advance 8 give 6 characters and a
      // rest of 2: the start is left + 2, or left + 1 for a centred tab.
      const std::int32_t start = left + (alignment == taCenter ? rest / 2 : rest);
      const std::string dots(static_cast<size_t>(n), ch);
      const std::vector<std::int32_t> advances(static_cast<size_t>(n), advance);
      ExtTextOutA(DC, start, cellTop, 0, nullptr, dots.data(), static_cast<UINT>(n), advances.data());
    }
  }
  if (savedSmallCaps) {
    Cur.SmallCaps = savedSmallCaps;
    FontDirty = true;
  }
}

void TLinePainter::DrawBreakLabel(std::int32_t I, std::int32_t Kind) {
  if (Kind < 0 || Kind > 5) return;
  const char* text = breakLabels[Kind];
  const std::int32_t length = static_cast<std::int32_t>(std::char_traits<char>::length(text));
  const TCharFormat mark = MarkFormat();
  TSharedFont* font = GetFontManager()->SelectSharedFont(mark, D.FontSizeToPixelHeight(mark.Size), DC, true, true);
  // The label font was put into DC without SelectPaintFont knowing, so the text font has to be
  // selected again afterwards. This is set before the null test so that it also holds when
  // selection fails.
  FontDirty = true;
  if (!font) return;
  SIZE size{};
  GetTextExtentPoint32A(DC, text, length, &size);
  const std::int32_t left = XOf(I);
  // The label is given at least 30 pixels more than its text, even if the break's own cell is
  // narrower, so there is room for rules on both sides.
  const std::int32_t d = std::max(Width(I), static_cast<std::int32_t>(size.cx) + 30);
  const std::int32_t labelLeft = left + (d - size.cx) / 2;
  // Puts the label's baseline on the baseline of the current format, though the two fonts differ
  // in ascent.
  const std::int32_t labelTop = Y + Baseline(Cur) - font->Ascent;
  const std::int32_t color = MarkColor();
  const COLORREF saved = SetTextColor(DC, static_cast<COLORREF>(color));
  TextOutA(DC, labelLeft, labelTop, text, length);
  SetTextColor(DC, saved);
  if (size.cx < d - 2) {
    const std::int32_t middle = labelTop + (font->Ascent + font->Descent) / 2;
    // With a text 60 wide and d 100, the label starts at 20, the left rule covers 0..17 and the
    // right one 82..99, all relative to left. The ends are inclusive, as PatternLine expects.
    const std::int32_t leftEnd = labelLeft - 3, rightStart = labelLeft + size.cx + 2, rightEnd = left + d - 1;
    auto rules = [&](int Pattern, std::int32_t Y) {
      if (leftEnd >= left) PatternLine(left, leftEnd, Pattern, color, Y);
      if (rightEnd >= rightStart) PatternLine(rightStart, rightEnd, Pattern, color, Y);
    };
    // Page and column breaks get a single rule of different density; the four section breaks get a
    // double one around the middle.
    if (Kind == 0) {
      rules(ptEverySecond, middle);
    } else if (Kind == 1) {
      rules(ptEveryThird, middle);
    } else {
      rules(ptEveryThird, middle - 1);
      rules(ptEveryThird, middle + 1);
    }
  }
}

void TLinePainter::DrawLineBreakArrow(std::int32_t I) {
  SelectPaintFont();
  const std::int32_t color = MarkColor();
  // The arrow keeps its pixel size at any zoom and is only centred in the zoomed space, so the
  // horizontal offset turns negative when that space is narrower than 11.
  const std::int32_t l = XOf(I) + (D.ZoomValue(11) - 11) / 2, t = CellTop() + (FontAscent - 7) / 2;
  Fill(RECT{l, t + 4, l + 9, t + 5}, color);
  Fill(RECT{l + 1, t + 3, l + 3, t + 6}, color);
  Fill(RECT{l + 2, t + 2, l + 4, t + 7}, color);
  Fill(RECT{l + 9, t, l + 10, t + 4}, color);
}

void TLinePainter::DrawOptionalHyphenMark(std::int32_t I) {
  SelectPaintFont();
  const std::int32_t color = MarkColor();
  const std::int32_t x = XOf(I) + Width(I) / 2;
  // The stem is at least one pixel tall, even for a font so small that the 4 pixels of margin use
  // up its height.
  const std::int32_t top = CellTop() + 2, bottom = top + std::max(1, FontAscent + FontDescent - 4);
  Fill(RECT{x, top, x + 1, bottom}, color);
  Fill(RECT{x + 1, top - 1, x + 4, top}, color);
  Fill(RECT{x - 3, bottom, x, bottom + 1}, color);
}

// Searches backwards from the mark's record, through records only, and stops at text or a
// character record. The first note field that yields text wins, with its own text before that of
// its reference. Reference is set even if that text is empty, and stays null if nothing matches.
// The result is never empty: the last resort is a question mark.
std::string TLinePainter::NoteMarkText(std::int32_t RecordPos, const TField** Reference) const {
  *Reference = nullptr;
  // The records directly before the mark's own record.
  for (TContentCursor k(Par.Content, RecordPos); k.Prev() && k.AtRecord();) {
    if (k.IsCharRecord()) break;
    if (k.Code() != ccFieldStart) continue;
    const TField* f = FieldOf(k.Value());
    if (!f || (f->Kind != FieldKindNoteReference && f->Kind != FieldKindNoteMark)) continue;
    // A mark field leads to its reference through f->Reference, which may be null.
    const TField* ref = f->Kind == FieldKindNoteReference ? f : f->Reference;
    *Reference = ref;
    if (!f->MarkText.empty()) return f->MarkText;
    if (ref && !ref->MarkText.empty()) return ref->MarkText;
  }
  // A note's own mark with no mark field around it: the number of the note's
  // reference, as the line builder measured it.
  if (const TField* note = Par.NoteTextAtStart(); note && note->Reference && !note->Reference->MarkText.empty()) {
    *Reference = note->Reference;
    return note->Reference->MarkText;
  }
  return "?";
}

// The whole mark occupies one character cell of the line, however long its text. Each byte is
// drawn as a separate run at the same index I, and NoteOffset moves it along inside the cell.
void TLinePainter::DrawNoteMark(std::int32_t I, std::int32_t RecordPos) {
  const TField* reference = nullptr;
  const std::string text = NoteMarkText(RecordPos, &reference);
  SelectPaintFont();
  const std::int32_t width = Width(I);
  const std::int32_t n = static_cast<std::int32_t>(text.size());
  std::vector<std::int32_t> widths(static_cast<size_t>(n), 0);
  bool symbols = false;
  // The numbering style comes from the section that holds the reference, not from the paragraph
  // being painted. It matters only for marks of several characters.
  if (n > 1 && reference) {
    if (TSection* section = D.GetSectionOfPar(reference->Range.StartPos.Par)) {
      const TNoteSettings& s = reference->IsEndnote ? section->EndnoteSettings : section->FootnoteSettings;
      symbols = s.NumberingStyle == nnSymbols;
    }
  }
  // Symbols share the cell's width evenly, with the remainder given to the first ones: width 20
  // for 3 symbols gives 7, 7 and 6. Other marks use the font's widths, or 0 without a font.
  for (std::int32_t k = 0; k < n; ++k)
    widths[static_cast<size_t>(k)] = symbols ? width / n + (k < width % n ? 1 : 0)
                                             : (Font ? Font->Widths[static_cast<std::uint8_t>(text[static_cast<size_t>(k)])] : 0);
  if (Specials && !Direct && (SymbolKinds & ssNoteMarks)) {
    const std::int32_t top = CellTop();
    const RECT r{XOf(I), top, XOf(I + 1), top + FontAscent + FontDescent};
    // Text and background colours are exchanged just for the focus rectangle and put back, because
    // the runs below draw with the same DC.
    const COLORREF text = GetTextColor(DC), back = GetBkColor(DC);
    SetTextColor(DC, back);
    SetBkColor(DC, text);
    DrawFocusRect(DC, &r);
    SetTextColor(DC, text);
    SetBkColor(DC, back);
  }
  // One segment is queued for the whole cell, for DrawUnderlines to draw later. The runs below
  // have Underline off so that the mark isn't underlined once per character.
  if (Cur.Underline) Segments.push_back(TUnderlineSegment{I, I + 1, CellTop(), FontAscent, FontDescent, Cur});
  NoteOffset = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    TRun run;
    run.First = I;
    run.Length = 1;
    run.Bytes = reinterpret_cast<const std::uint8_t*>(text.data()) + k;
    run.Count = 1;
    run.Advances = widths.data() + k;
    run.Underline = false;
    DrawRun(run);
    NoteOffset += widths[static_cast<size_t>(k)];
  }
  // Must return to zero, or the shift would carry over to runs drawn after the mark.
  NoteOffset = 0;
}

// The vertical extent of bookmark and index-entry marks.
void TLinePainter::MarkBand(std::int32_t& Top, std::int32_t& Bottom) const {
  const TParFormat& pf = Par.ParFormat();
  Top = Y + D.ZoomValue(SpaceBefore);
  // Negative spacing is an exact height whose baseline lies four fifths down, and the ascent is
  // taken back from there. A multiple below 240 pulls the band up by the missing share of the text
  // ascent: 180 takes off a quarter.
  if (pf.LineSpacing < 0)
    Top += D.TwipsToPixelsX(std::abs(pf.LineSpacing) * 4 / 5) - D.ZoomValue(L.Ascent);
  else if (pf.LineMultiple && pf.LineSpacing < 240)
    Top -= D.ZoomValue(L.TextAscent * (240 - pf.LineSpacing) / 240);
  Bottom = Top + D.ZoomValue(L.Ascent + L.Descent);
}

void TLinePainter::DrawBookmarkMark(std::int32_t I, bool Start, bool Marker) {
  std::int32_t top, bottom;
  MarkBand(top, bottom);
  const std::int32_t x = XOf(I);
  // A marker is a plain bar of two pixels, coloured to stand out from the cell's background; Start
  // has no effect on it.
  if (Marker) {
    Fill(RECT{x, top, x + 2, bottom}, ContrastTextColor(Red, CellBg));
    return;
  }
  const std::int32_t color =
      Dimmed ? TextColor(Cur) : PaletteColor(SchemeHasSymbolColor() ? scSpecialSymbol : scAutoText);
  // Both brackets are five pixels wide, and their stems cover the same two columns, x - 1 and x.
  // Only the arms differ: they point right at the start and left at the end.
  const std::int32_t l = Start ? x - 1 : x - 4;
  Fill(RECT{l, top, l + 5, top + 2}, color);
  if (Start)
    Fill(RECT{l, top, l + 2, bottom}, color);
  else
    Fill(RECT{l + 3, top, l + 5, bottom}, color);
  Fill(RECT{l, bottom - 2, l + 5, bottom}, color);
}

void TLinePainter::DrawIndexEntryMark(std::int32_t I) {
  std::int32_t top, bottom;
  MarkBand(top, bottom);
  const std::int32_t x = XOf(I);
  const std::int32_t color =
      Dimmed ? TextColor(Cur) : PaletteColor(SchemeHasSymbolColor() ? scSpecialSymbol : scAutoText);
  const std::int32_t l = x - 4;
  // Two strokes move towards each other by one pixel per row, from l and l + 6 until both are at l
  // + 3, which is where the stem begins below them.
  for (std::int32_t k = 0; k < 4; ++k) {
    Fill(RECT{l + k, top + k, l + k + 2, top + k + 1}, color);
    Fill(RECT{l + 6 - k, top + k, l + 8 - k, top + k + 1}, color);
  }
  // The stem runs from 4 below the top to 2 above the bottom, so it has no height unless the band
  // is taller than 6.
  if (bottom - top > 6) Fill(RECT{x - 1, top + 4, x + 1, bottom - 2}, color);
  Fill(RECT{l, bottom - 2, l + 8, bottom}, color);
}

void TLinePainter::DrawPaginationMarker() {
  const TParFormat& pf = Par.ParFormat();
  // Only the first line of a paragraph carries the marker, only if one of the three pagination
  // settings is on, and never when a list label is being painted.
  if (IsLabel || L.Index != 0 || !(pf.KeepWithNext || pf.KeepTogether || pf.PageBreakBefore)) return;
  const std::int32_t n = std::max(1, D.TwipsToPixelsX(60));
  std::int32_t start = L.GetCharX(C, 0);
  if (L.ShowsListLabel() && Par.LabelPar && Par.LabelPar->GetLineCount() > 0) {
    TLine* label = Par.LabelPar->GetLine(0);
    // Moves the start left by the width of the list label, so the square stands before the label
    // and not on it.
    start -= label->GetCharX(C, label->CharCount()) - label->GetCharX(C, 0);
  }
  // The square goes 2 * n left of the text, following a start below 0 but not a positive one. The
  // outer maximum keeps it inside the line's left edge: with n 4 and start 0, M 20 gives X + 12,
  // while M 6 would give -2 and is held at X + 2.
  const std::int32_t x = X + std::max(std::max(2, n / 3), D.ZoomValue(std::min(0, start)) + M - 2 * n);
  const std::int32_t y = Y + D.ZoomValue(SpaceBefore) + (D.ZoomValue(L.Ascent + L.Descent) - n) / 2;
  const std::int32_t color = Dimmed ? ContrastTextColor(Silver, AutoColor) : PaletteColor(scSpecialSymbol);
  Fill(RECT{x, y, x + n, y + n}, color);
}

void TLinePainter::DrawBarTabs() {
  const TTabTable* tabs = GetTabManager()->GetTable(Par.ParFormat().TabTable);
  if (!tabs) return;
  const std::int32_t w = std::max(1, D.TwipsToPixelsY(20));
  for (std::int32_t i = 0; i < tabs->Count(); ++i) {
    std::int32_t position = 0, alignment = 0, leader = 0;
    UnpackTabStop(tabs->GetStop(i), position, alignment, leader);
    if (alignment != taBar) continue;
    const std::int32_t x = X + M + D.TwipsToPixelsY(position);
    const RECT r{x, Y, x + w, Y + H};
    // Inverting shows on any background, but a second pass over the same pixels removes the bar,
    // so this may run only once for each painting of the line.
    InvertRect(DC, &r);
  }
}

// ---------------------------------------------------------------------------
// Spelling marks

std::int32_t TLinePainter::SpellingBaseline(std::int32_t First) const {
  const TParFormat& pf = Par.ParFormat();
  // Here the baseline depends on the character format, so the format at First is worked out. The
  // cases below use one baseline for the whole line.
  if (Par.Flags & ParRaised) return Baseline(FormatAt(First));
  if (pf.LineSpacing < 0) return D.ZoomValue(SpaceBefore) + D.TwipsToPixelsX(std::abs(pf.LineSpacing) * 4 / 5);
  const std::int32_t v = SpaceBefore + L.Ascent;
  const std::int32_t vz = C.Zoom.Vertical;
  std::int32_t b = D.ZoomValue(v);
  const std::int32_t rest = positiveMod(static_cast<std::int64_t>(v) * vz, 100);
  // Takes one pixel off when the ascent's fraction is at least a half but smaller than the
  // descent's. At vz 125, v 22 gives 2750 and a rest of 50, and a descent of 3 gives 375 and 75,
  // so b drops by one.
  if (rest >= 50 && rest < positiveMod(static_cast<std::int64_t>(L.Descent) * vz, 100)) --b;
  if (pf.LineMultiple && pf.LineSpacing < 240) b -= D.ZoomValue(L.TextAscent * (240 - pf.LineSpacing) / 240);
  return b;
}

// Checks the line on demand if needed, then draws the marks stored in the paragraph. Missing
// services count as 0 for the flags and the generation, but without SpellingStatus nothing is
// drawn.
void TLinePainter::DrawSpellingMarks() {
  const TLinePaintServices& s = LinePaintServices();
  const std::uint16_t flags = Options.Spellcheck.Flags2;
  const std::int32_t managerFlags = s.SpellcheckFlags ? s.SpellcheckFlags() : 0;
  const bool background = (managerFlags & 4) != 0;
  if (!(flags & 0x100) || !((flags & 0x80) || background)) return;
  if (!s.SpellingStatus || s.SpellingStatus(&D) == 1) return;
  if (D.PrintPreview || Dimmed) return;
  const std::int32_t generation = s.SpellcheckGeneration ? s.SpellcheckGeneration() : 0;
  const std::int32_t from = L.FirstChar, to = L.FirstChar + L.CharCount();
  // With background checking on, painting never starts a check itself. Otherwise the line's range
  // is checked once per generation, so repainting unchanged text costs no new check.
  if (!background && s.SpellcheckRange && !Par.IsRangeSpellChecked(from, to, generation)) {
    if (Box.HeaderFooter) Par.ForgetSpellCheck();
    // Both flags are set only during the check. PopFlags(2) has to match the two pushes, so no
    // return may come between them.
    D.PushFlag(mfOperationRunning);
    D.PushFlag(mfSpellcheckInPaint);
    const bool changed = s.SpellcheckRange(&D, TFragment{{Par.Index, from}, {Par.Index, to}});
    D.PopFlags(2);
    if (changed && DocServices().InvalidateUI) DocServices().InvalidateUI();
  }
  // Marks stored under another generation are out of date and are not drawn.
  if (Par.Spell().Stamp != generation || Par.GetSpellMarkCount() == 0) return;
  static constexpr std::int32_t zigzag[4] = {-1, 0, 1, 0};
  for (std::int32_t k = 0; k < Par.GetSpellMarkCount(); ++k) {
    const TSpellMark& mark = Par.GetSpellMark(k);
    if (mark.Kind == SpellMarkOther || mark.From >= to || mark.To <= from) continue;
    const std::int32_t a = std::max(0, mark.From - from), b = std::min(mark.To - from, L.CharCount());
    if (b <= a) continue;
    const std::int32_t y = Y + SpellingBaseline(a) + 2;
    // The low 24 bits of Kind hold the mark's colour, which is then adjusted to the cell's
    // background.
    const std::int32_t color = ContrastTextColor(mark.Kind & 0xFFFFFF, CellBg);
    // One pixel per column, one above, on or below y. The phase follows the view origin, so the
    // zigzag stays joined when only part of the view is repainted.
    for (std::int32_t x = XOf(a); x < XOf(b); ++x)
      Pixel(x, y + zigzag[positiveMod(static_cast<std::int64_t>(x) + ViewOriginX, 4)], color);
  }
}

}  // namespace linepaint
